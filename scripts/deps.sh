#!/usr/bin/env bash
# Installs the Debian 12 packages that building and playing the game and its
# score server need (the Build-Depends of debian/control, and the font the
# game draws its text with). Packages named as arguments are installed too:
# scripts/deps-test.sh and scripts/deps-package.sh add theirs that way.
set -euo pipefail
packages=(
  build-essential cmake pkgconf
  libsdl2-dev libx11-dev libxext-dev libfreetype-dev libfontconfig-dev fonts-liberation zlib1g-dev libsodium-dev
  librsvg2-dev espeak-ng
  libmicrohttpd-dev libsqlite3-dev libpq-dev libcurl4-openssl-dev
  "$@"
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
