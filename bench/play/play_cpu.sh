#!/usr/bin/env bash
# The game's CPU share of one core over a minute of real play under a private
# Xvfb: past the intro and the title page, a frog thrown every few seconds,
# the round sign dismissed, and a new game from the end screen's play button
# when a round ends the game. Prints the game's and the X server's CPU
# seconds per wall second. The game runs with --scale auto: on a screen of
# 1600 x 1200 or more it enlarges the stage by the largest whole factor that
# fits (bench/run.sh measures play at fit).
# usage: bench/play/play_cpu.sh [path to lilyfling] [seconds] [screen, e.g. 2560x1440x24]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
game=${1:-$here/../../build/lilyfling}
seconds=${2:-60}
screen=${3:-1024x768x24}
[ -x "$game" ] || { echo "no game at $game (build it first)" >&2; exit 1; }
command -v xdotool >/dev/null || { echo "xdotool is needed" >&2; exit 1; }
source "$here/../idle/xvfb.sh"

start_xvfb "$screen"
source "$here/../idle/game.sh"
GAME_ARGS="--scale auto" start_game "$game"

# The stage (800 x 600 on a screen that holds it) is enlarged by the largest
# whole factor that fits, up to 4, and centred on the screen; the end
# screen's play button is at (409, 453) on it.
IFS=x read -r width height _ <<<"$screen"
scale=$(( width / 800 < height / 600 ? width / 800 : height / 600 ))
scale=$(( scale < 1 ? 1 : scale > 4 ? 4 : scale ))
[ "$width" -ge 800 ] && [ "$height" -ge 600 ] || { echo "the screen must hold the 800 x 600 stage" >&2; exit 1; }
play_again_x=$(( (width - 800 * scale) / 2 + 409 * scale + scale / 2 ))
play_again_y=$(( (height - 600 * scale) / 2 + 453 * scale + scale / 2 ))

wait_for_scene Intro 1
xdotool key Return
wait_for_scene Game 1
sleep 0.5
xdotool key space  # the title page

game_before=$(cpu_ticks "$game_pid")
xvfb_before=$(cpu_ticks "$XVFB_PID")
start=$(date +%s.%N)
end=$(awk -v s="$start" -v d="$seconds" 'BEGIN { printf "%.3f", s + d }')
games=1
throws=0
while awk -v e="$end" -v n="$(date +%s.%N)" 'BEGIN { exit !(n < e) }'; do
    alive
    if [ "$(started Exit)" -ge "$games" ]; then
        xdotool mousemove "$play_again_x" "$play_again_y" click 1
        games=$((games + 1))
        wait_for_scene Game "$games"
    fi
    # A throw when a frog is ready, the sign away when it shows; otherwise
    # the key does nothing.
    sleep "0.$((RANDOM % 9 + 1))"
    xdotool key space
    throws=$((throws + 1))
    sleep 1.5
done
alive
game_after=$(cpu_ticks "$game_pid")
xvfb_after=$(cpu_ticks "$XVFB_PID")
wall=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { print e - s }')
frogs=$(grep -c "StartPlayingSound for FrogCroak.wav" "$log" || true)
rm -rf "$work"

echo "play over $wall s ($screen Xvfb, scale $scale): $games games, $frogs frogs brought on, $throws Space presses"
echo "  game     $(per_wall_second $((game_after - game_before)) "$wall") CPU s per wall s"
echo "  X server $(per_wall_second $((xvfb_after - xvfb_before)) "$wall") CPU s per wall s"
