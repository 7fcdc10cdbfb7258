#!/usr/bin/env bash
# The game's CPU share of one core over a minute of real play under a private
# Xvfb: past the intro and the title page, a frog thrown every few seconds,
# the round sign dismissed, and a new game from the end screen's play button
# when a round ends the game. Prints the game's and the X server's CPU
# seconds per wall second. On a screen of 1600 x 1200 or more the game
# enlarges the stage by the largest whole factor that fits, as players see it.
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
work=$(mktemp -d)
log="$work/debug.log"
SDL_AUDIODRIVER=dummy LILYFLING_TRACK_HOST=127.0.0.1 LILYFLING_LOG="$log" "$game" >"$work/game.out" 2>&1 &
game_pid=$!
CHILDREN+=("$game_pid")

alive() {
    kill -0 "$game_pid" 2>/dev/null || { echo "the game ended:" >&2; cat "$work/game.out" >&2; exit 1; }
    if xwininfo -root -children | grep -q '"Offical Application Error"'; then
        echo "the game stopped at a fatal error, so the figures mean nothing:" >&2
        cat "$work/game.out" >&2
        exit 1
    fi
}
started() {  # how many times the scene has started
    local n
    n=$(grep -c "Start of Scene $1:" "$log" 2>/dev/null || true)
    echo "${n:-0}"
}
wait_for_scene() {  # wait_for_scene <name> <count>
    for _ in $(seq 300); do
        [ "$(started "$1")" -ge "$2" ] && return 0
        alive
        sleep 0.1
    done
    echo "the $1 scene did not start" >&2
    exit 1
}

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
