#!/usr/bin/env bash
# Start-up time of the game and its CPU use during the intro, under a private
# 1024x768x24 Xvfb, over several runs.
#
# Method (lily_first_frame): the clock starts just before the game is
# executed. "start-up" is when the debug log (LILYFLING_LOG) first shows
# "Start of Scene Intro:", the end of the start-up sequence and of the first
# scene's start; "first frame" is when the 800 x 600 stage area of the screen
# first has a pixel that is not black (the stage and the screen around it are
# black until the logos are drawn; lily_first_frame -v names the pixel). Both
# are polled in turn every 5 ms, each look timed from its own beginning, so a
# figure is late by up to one round of looks (5 ms plus a screen read). Then,
# from the first frame on, the CPU time of the game and of the X server (all
# threads, from /proc/<pid>/task/*/schedstat) is taken over 1.8 s while the
# logos show, with the screen left alone, and divided by the wall time. The
# audio device is SDL's dummy driver. The first run also pays for cold caches.
#
# usage: bench/startup/startup.sh [build folder] [runs]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
runs=${2:-5}
game=$build/lilyfling
helper=$build/bench/startup/lily_first_frame
[ -x "$game" ] || { echo "no game at $game (build it first)" >&2; exit 1; }
[ -x "$helper" ] || { echo "no $helper (build the lily_first_frame target)" >&2; exit 1; }
source "$here/../idle/xvfb.sh"

start_xvfb 1024x768x24
work=$(mktemp -d)
results=()
echo "start-up of $game, $runs runs, 1024x768x24 Xvfb:"
for run in $(seq "$runs"); do
    rm -f "$work/debug.log"
    line=$(SDL_AUDIODRIVER=dummy LILYFLING_TRACK_HOST=127.0.0.1 LILYFLING_LOG="$work/debug.log" \
           "$helper" -r 112,84,800,600 -l "$work/debug.log" -e "$work/game.err" -c 1.8 -x "$XVFB_PID" -- "$game") || {
        echo "run $run failed; the game's output:" >&2
        cat "$work/game.err" >&2
        exit 1
    }
    echo "  run $run: $line"
    results+=("$line")
done
rm -rf "$work"

# Median, lowest and highest of each figure over the runs.
printf '%s\n' "${results[@]}" | awk '
    { for (i = 1; i < NF; i += 3) { name[i] = $i; unit[i] = $(i + 2); v[i, NR] = $(i + 1) } n = NR; f = NF }
    END {
        printf "median (lowest - highest):\n"
        for (i = 1; i < f; i += 3) {
            for (r = 1; r <= n; ++r) a[r] = v[i, r]
            for (r = 2; r <= n; ++r) for (s = r; s > 1 && a[s - 1] > a[s]; --s) { t = a[s]; a[s] = a[s - 1]; a[s - 1] = t }
            m = (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
            printf "  %-12s %8.3f %s  (%.3f - %.3f)\n", name[i], m, unit[i], a[1], a[n]
        }
    }'
