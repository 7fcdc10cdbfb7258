#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build, run and test the game.
set -euo pipefail
packages=(
  build-essential cmake pkg-config clang libclang-rt-14-dev
  libsdl2-dev libfreetype-dev libfontconfig-dev fonts-liberation zlib1g-dev
  librsvg2-dev librsvg2-bin libgtest-dev googletest libsodium-dev
  xvfb xauth xfonts-base xdotool x11-utils openbox libx11-dev sox espeak-ng imagemagick python3
  desktop-file-utils appstream groff-base
  libcpp-httplib-dev libsqlite3-dev libpq-dev postgresql chromium tesseract-ocr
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
