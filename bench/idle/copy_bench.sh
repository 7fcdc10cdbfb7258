#!/usr/bin/env bash
# Compares the two ways of presenting copies (window surface, streaming
# texture) under a private Xvfb: for each, no copies, a moving 100 x 100 area
# and the whole 800 x 600 stage, 67 copies a second. Prints the program's
# figures and the X server's CPU share for each run.
# usage: bench/idle/copy_bench.sh [path to lily_copy_bench] [seconds per run]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-$here/../../build/bench/idle/lily_copy_bench}
seconds=${2:-10}
[ -x "$bench" ] || { echo "no benchmark at $bench (build lily_copy_bench first)" >&2; exit 1; }
source "$here/xvfb.sh"

start_xvfb 1024x768x24
echo "copies to the window, $seconds s per run, 1024x768x24 Xvfb:"
for mode in surface texture; do
    for area in none small stage; do
        xvfb_before=$(cpu_ticks "$XVFB_PID")
        start=$(date +%s.%N)
        line=$("$bench" "$mode" "$area" "$seconds")
        wall=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { print e - s }')
        xvfb=$(per_wall_second $(($(cpu_ticks "$XVFB_PID") - xvfb_before)) "$wall")
        echo "  $line  X server $xvfb s/s"
    done
done
