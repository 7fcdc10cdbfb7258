#!/usr/bin/env bash
# Builds the Debian packages lilyfling and lilyfling-scores from a clean copy
# of the tree (the files git tracks, as they are in the work tree: no build
# folders, nothing ignored) and checks them with lintian, which must report
# no error and no warning. The .deb, .buildinfo and .changes files land in
# build-package/.
#
#   bash scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps-package.sh
git rev-parse --is-inside-work-tree >/dev/null 2>&1 ||
  { echo "package: the clean copy is made from git's files; run this in a git checkout" >&2; exit 1; }
root=$PWD
out="$root/build-package"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/lilyfling"
# A file deleted in the work tree but not yet in git is left out.
git ls-files -z | tar --null --ignore-failed-read -T - -cf - 2>/dev/null | tar -xf - -C "$work/lilyfling"

started=$(date +%s)
(cd "$work/lilyfling" && dpkg-buildpackage -us -uc -b --jobs-try="$(nproc)")
echo "package: dpkg-buildpackage took $(($(date +%s) - started)) s"

rm -rf "$out"
mkdir -p "$out"
mv "$work"/*.deb "$work"/*.buildinfo "$work"/*.changes "$out"/
# Informational tags are shown but do not fail; see debian/*.lintian-overrides
# for the few tags that are overridden and why.
lintian --fail-on error,warning --info "$out"/*.changes
ls -l "$out"
