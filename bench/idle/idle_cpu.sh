#!/usr/bin/env bash
# Runs the game under a private Xvfb for 20 seconds without touching it and
# prints the CPU seconds it (and the X server) used per wall second.
# usage: bench/idle/idle_cpu.sh [path to lilyfling or lily_idle_steps] [seconds]
# Until the game can idle past its intro, build/bench/idle/lily_idle_steps (the
# same step loop in an empty scene) is the program to measure.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
game=${1:-$here/../../build/lilyfling}
seconds=${2:-20}
[ -x "$game" ] || { echo "no game at $game (build it first)" >&2; exit 1; }
source "$here/xvfb.sh"

start_xvfb 1024x768x24
work=$(mktemp -d)
SDL_AUDIODRIVER=dummy LILYFLING_TRACK_HOST=127.0.0.1 "$game" >"$work/game.log" 2>&1 &
game_pid=$!
CHILDREN+=("$game_pid")

# Measure from the moment start-up is over (the window is shown) on.
for _ in $(seq 200); do
    xwininfo -root -children 2>/dev/null | grep -q '"Lily Heave"' && break
    kill -0 "$game_pid" 2>/dev/null || { echo "the game ended early:" >&2; cat "$work/game.log" >&2; exit 1; }
    sleep 0.1
done
game_before=$(cpu_ticks "$game_pid")
xvfb_before=$(cpu_ticks "$XVFB_PID")
start=$(date +%s.%N)
sleep "$seconds"
kill -0 "$game_pid" 2>/dev/null || { echo "the game ended during the run:" >&2; cat "$work/game.log" >&2; exit 1; }
# A fatal error box stops the steps, which would pass for a very idle game.
if xwininfo -root -children | grep -q '"Offical Application Error"'; then
    echo "the game stopped at a fatal error, so the figures mean nothing:" >&2
    cat "$work/game.log" >&2
    exit 1
fi
game_after=$(cpu_ticks "$game_pid")
xvfb_after=$(cpu_ticks "$XVFB_PID")
wall=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { print e - s }')
rm -rf "$work"

echo "idle game over $wall s (1024x768x24 Xvfb):"
echo "  game     $(per_wall_second $((game_after - game_before)) "$wall") CPU s per wall s"
echo "  X server $(per_wall_second $((xvfb_after - xvfb_before)) "$wall") CPU s per wall s"
