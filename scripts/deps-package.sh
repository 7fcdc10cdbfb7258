#!/usr/bin/env bash
# Installs what building and playing need (scripts/deps.sh) and what making
# and checking the Debian packages adds.
set -euo pipefail
exec bash "$(dirname "$0")/deps.sh" debhelper dpkg-dev lintian
