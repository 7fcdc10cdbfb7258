#!/usr/bin/env bash
# Compares the two ways of presenting copies (window surface, streaming
# texture) under a private Xvfb: for each, no copies, a moving 100 x 100 area
# and the whole 800 x 600 stage, 67 copies a second. Prints the program's
# figures and the X server's CPU share for each run. Then the copies of a
# play step (the moving area) and of a full redraw (the stage) with the stage
# enlarged 1, 2 and 3 times, on a screen that holds it at every scale; and the
# same at scale 1 and at fit on 1920 x 1080.
# usage: bench/idle/copy_bench.sh [path to lily_copy_bench] [seconds per run]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-$here/../../build/bench/idle/lily_copy_bench}
seconds=${2:-10}
[ -x "$bench" ] || { echo "no benchmark at $bench (build lily_copy_bench first)" >&2; exit 1; }
source "$here/xvfb.sh"

run() {  # run <mode> <area> <scale>: one line of figures
    local xvfb_before start line wall xvfb
    xvfb_before=$(cpu_ticks "$XVFB_PID")
    start=$(date +%s.%N)
    line=$("$bench" "$1" "$2" "$seconds" "$3")
    wall=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { print e - s }')
    xvfb=$(per_wall_second $(($(cpu_ticks "$XVFB_PID") - xvfb_before)) "$wall")
    echo "  $line  X server $xvfb s/s"
}

start_xvfb 1024x768x24
echo "copies to the window, $seconds s per run, 1024x768x24 Xvfb:"
for mode in surface texture; do
    for area in none small stage; do
        run "$mode" "$area" 1
    done
done

kill "$XVFB_PID" && wait "$XVFB_PID" 2>/dev/null || true
start_xvfb 3840x2160x24
echo "copies of a play step (small) and a full redraw (stage) enlarged, $seconds s per run, 3840x2160x24 Xvfb:"
for scale in 1 2 3; do
    for area in small stage; do
        run surface "$area" "$scale"
    done
done

kill "$XVFB_PID" && wait "$XVFB_PID" 2>/dev/null || true
start_xvfb 1920x1080x24
echo "copies of a play step (small) and a full redraw (stage) at scale 1 and at fit (1440 x 1080, area-weighted), $seconds s per run, 1920x1080x24 Xvfb:"
for scale in 1 fit; do
    for area in small stage; do
        run surface "$area" "$scale"
    done
done
