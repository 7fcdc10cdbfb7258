#!/usr/bin/env bash
# Installs the Debian packages that scripts/package.sh made, checks what they
# installed as a player's machine would use it, and purges them again,
# checking that no file of theirs is left. It installs into this machine, so
# it runs as root only (CI's machine is thrown away after the run); as anyone
# else, or where the packages are installed already, it says so and passes.
#
#   bash tests/package/install_test.sh [PACKAGE_DIR [BUILD_DIR]]
#
# PACKAGE_DIR holds the .deb files (default build-package); BUILD_DIR is a
# build of the tree (default build) for lily_wmclose and the packed BMPs the
# title page is checked against.
set -euo pipefail
cd "$(dirname "$0")/../.."
debs=${1:-build-package}
build=${2:-build}
if [ "$(id -u)" != 0 ]; then
  echo "install test: skipped, it installs packages and needs root"
  exit 0
fi
game_deb=$(ls "$debs"/lilyfling_*.deb)
server_deb=$(ls "$debs"/lilyfling-scores_*.deb)
version=$(dpkg-deb -f "$game_deb" Version)
# Packages installed already are someone's game (and maybe a configured score
# server, whose key a purge would take): the test leaves them alone and says
# what to do to run it, instead of failing the test command at its end.
# (Removed with its configuration files kept counts too: a purge takes them.)
installed=()
for p in lilyfling lilyfling-scores; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  if [ -n "$status" ] && [ "${status% not-installed}" = "$status" ]; then
    installed+=("$p $(dpkg-query -W -f='${Version}' "$p") (${status##* })")
  fi
done
if [ ${#installed[@]} -gt 0 ]; then
  echo "install test: skipped: installed on this machine already: $(IFS=,; echo "${installed[*]}" | sed 's/,/, /g')."
  echo "install test: it installs and purges the packages, which would take those away with their settings;"
  echo "install test: to run it, purge them first (apt-get purge lilyfling lilyfling-scores), then run it again."
  exit 0
fi

fail() { echo "install test: FAIL: $*" >&2; exit 1; }
purged=no
purge() {
  [ "$purged" = yes ] && return
  purged=yes
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq lilyfling lilyfling-scores >/dev/null
}
trap purge EXIT

export DEBIAN_FRONTEND=noninteractive
if ! dpkg -i "$game_deb" "$server_deb"; then
  apt-get install -f -y -qq --no-install-recommends
fi
dpkg-query -W -f='${Status}\n' lilyfling lilyfling-scores | grep -vq "install ok installed" &&
  fail "the packages did not install"
# What the packages hold, to check after the purge (directories may be shared).
owned=$(dpkg -L lilyfling lilyfling-scores | while read -r f; do if [ ! -d "$f" ]; then echo "$f"; fi; done)
[ -n "$owned" ] || fail "dpkg -L lists no files"
# Only what the packages installed, found as a player's session finds them
# (the game in /usr/games, the server in /usr/bin), not a build.
export PATH=/usr/sbin:/usr/bin:/sbin:/bin:/usr/games

got=$(lilyfling --version)
[ "$got" = "lilyfling $version" ] || fail "lilyfling --version says '$got', the package is $version"
for page in lilyfling lilyfling-scores; do
  MANPAGER=cat MANWIDTH=80 man "$page" 2>&1 | grep -q "^NAME" || fail "man $page shows no page"
done
MANPAGER=cat man lilyfling | grep -q "lilyfling $version" || fail "man lilyfling does not name version $version"
desktop-file-validate /usr/share/applications/lilyfling.desktop
[ -s /usr/share/icons/hicolor/scalable/apps/lilyfling.svg ] || fail "the icon is missing"
grep -q "^Icon=lilyfling$" /usr/share/applications/lilyfling.desktop || fail "the desktop entry names another icon"
appstreamcli validate --no-net /usr/share/metainfo/io.example.lilyfling.metainfo.xml
grep -q "<release version=\"$version\"" /usr/share/metainfo/io.example.lilyfling.metainfo.xml ||
  fail "the AppStream release is not $version"
lilyfling-scores --help | grep -q -- "--listen" || fail "lilyfling-scores --help does not list its options"
# The installed proof checker plays a recorded game to its end screen, with
# the installed fonts and nothing from the build folder.
/usr/lib/lilyfling-scores/lilyfling-proof-check < tests/replays/lost-in-round-1.rec.gz |
  grep -qx "end-screen 125 1 779259 0" || fail "the installed proof checker does not replay a recorded game"
unit=/lib/systemd/system/lilyfling-scores.service
# verify only warns about an unknown or misspelt setting: any word from it fails.
said=$(systemd-analyze verify "$unit" 2>&1) || fail "systemd-analyze verify: $said"
[ -z "$said" ] || fail "systemd-analyze verify: $said"
# The sandbox as systemd rates it, from 0 (tight) to 10 (open); this unit is
# about 1.2, and the test fails above 2.
systemd-analyze security --offline=true --threshold=20 "$unit" | tail -1 ||
  fail "the unit's exposure is above 2: $(systemd-analyze security --offline=true "$unit" | grep '✗')"
[ "$(stat -c %a /etc/lilyfling-scores/env)" = 600 ] || fail "/etc/lilyfling-scores/env is readable by others"
python3 tests/package/installed_title.py /usr/share/applications/lilyfling.desktop \
  --wmclose "$build/tools/wmclose/lily_wmclose" --bmp-dir "$build/assets/bmp"

purge
left=$(for f in $owned; do if [ -e "$f" ] || [ -L "$f" ]; then echo "$f"; fi; done)
[ -z "$left" ] || fail "files left after the purge: $left"
for d in /etc/lilyfling-scores /var/lib/lilyfling-scores; do
  [ ! -e "$d" ] || fail "$d left after the purge"
done
echo "install test: both packages installed, every installed file checked, purged without a trace"
