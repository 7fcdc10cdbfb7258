#!/usr/bin/env bash
# Installs what building and playing need (scripts/deps.sh) and what the
# tests add: the fuzzer's compiler, GoogleTest, a private X server and its
# tools, sound and picture tools, the checkers of the desktop files and
# manual pages, systemd's unit checker, PostgreSQL, Chromium and OCR,
# iproute2 for the probes and tests from network namespaces of their own, and
# wmctrl to maximise the game's window through the window manager.
set -euo pipefail
exec bash "$(dirname "$0")/deps.sh" \
  clang libclang-rt-14-dev libgtest-dev googletest \
  xvfb xauth xfonts-base xdotool x11-utils openbox wmctrl sox imagemagick librsvg2-bin python3 \
  desktop-file-utils appstream groff-base man-db systemd strace \
  libcpp-httplib-dev postgresql chromium tesseract-ocr iproute2
