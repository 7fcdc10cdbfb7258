#!/usr/bin/env bash
# Every figure the game is held to, in one table:
#   - time from exec to the first frame on the window (bench/startup/startup.sh);
#   - the game's CPU share of one core on the title page, in play and on the
#     end screen, 60 s each, in one run of the real game at scale 1 under a
#     private Xvfb with SDL's dummy audio driver, driven by xdotool, and its
#     peak RSS; then in play again in a second run on 1920 x 1080 at fit;
#   - the voluntary context switches per second of the game's threads (SDL's
#     audio thread aside) in each of those three minutes;
#   - the copy of a play step and of a full redraw at scale 1 and at fit on
#     1920 x 1080 (bench/idle/lily_copy_bench);
#   - the cost of a Game scene step (bench/play/bench_play_step);
#   - how late the scene frames of that run ran after their due ticks: the
#     run records itself (LILYFLING_RECORD) and lily_replay --lateness reads
#     the ticks its steps ran at;
#   - the same figures of the step loop alone (bench/idle/lily_idle_steps):
#     the game's frame rate, the sound device open and silent as the game
#     has it between its sounds, and frames that do nothing. What it costs,
#     any frame of the game costs before it does anything: on a virtual
#     machine, where a wake is dear, that floor says how far the game's own
#     figures can come down.
# usage: bash bench/run.sh in a build folder (CMake puts a copy there), or
#        bash <source>/bench/run.sh BUILD_FOLDER. SECONDS_EACH=60 by default.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-.}" && pwd)
seconds=${SECONDS_EACH:-60}
game=$build/lilyfling
for program in lilyfling bench/startup/lily_first_frame bench/play/bench_play_step tools/replay/lily_replay \
    bench/idle/lily_copy_bench bench/idle/lily_idle_steps; do
    [ -x "$build/$program" ] || {
        echo "no $build/$program: build the lilyfling, lily_first_frame, bench_play_step, lily_replay," \
            "lily_copy_bench and lily_idle_steps targets" >&2
        exit 1
    }
done
command -v xdotool >/dev/null || { echo "xdotool is needed" >&2; exit 1; }
work=$(mktemp -d)

echo "exec to first frame (5 runs) ..." >&2
bash "$here/startup/startup.sh" "$build" 5 >"$work/startup.txt"
first_frame=$(awk '$1 == "first-frame" { print $2 }' "$work/startup.txt")

echo "Game scene step cost (300 s of game time) ..." >&2
"$build/bench/play/bench_play_step" 300 1 >"$work/step.txt"
step_median=$(awk '$1 == "median" { print $2 }' "$work/step.txt")
step_p999=$(awk '$1 == "99.9th" { print $2 }' "$work/step.txt")

echo "title page, play and end screen, $seconds s each ..." >&2
source "$here/idle/xvfb.sh"
start_xvfb 1024x768x24
source "$here/idle/game.sh"
recording="$work/game.rec.gz"
GAME_ARGS="--scale 1" start_game "$game" LILYFLING_RECORD="$recording"

# cpu_share <seconds> [action]: CPU seconds per wall second over the time,
# and the voluntary context switches per second, running the action (a shell
# function) until it is up.
cpu_share() {
    local before switches start end wall
    alive
    before=$(cpu_ticks "$game_pid")
    switches=$(voluntary_switches "$game_pid")
    start=$(date +%s.%N)
    end=$(awk -v s="$start" -v d="$1" 'BEGIN { printf "%.3f", s + d }')
    while awk -v e="$end" -v n="$(date +%s.%N)" 'BEGIN { exit !(n < e) }'; do
        if [ -n "${2:-}" ]; then "$2"; else sleep 1; fi
        alive
    done
    wall=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { print e - s }')
    echo "$(per_wall_second $(($(cpu_ticks "$game_pid") - before)) "$wall")" \
        "$(awk -v n=$(($(voluntary_switches "$game_pid") - switches)) -v w="$wall" 'BEGIN { printf "%.1f", n / w }')"
}
# The stage is centred on the screen; the end screen's play button is at
# (409, 453) on it, at (play_x, play_y) on the screen.
games=1
play_x=$((112 + 409)) play_y=$((84 + 453))
play_on() {
    if [ "$(started Exit)" -ge "$games" ]; then
        xdotool mousemove "$play_x" "$play_y" click 1
        games=$((games + 1))
        wait_for_scene Game "$games"
    fi
    # A throw when a frog is ready, the sign away when it shows; otherwise
    # the key does nothing.
    sleep "0.$((RANDOM % 9 + 1))"
    xdotool key space
    sleep 1.5
}

wait_for_scene Intro 1
xdotool key Return
wait_for_scene Game 1
sleep 1
read -r title_cpu title_switches < <(cpu_share "$seconds")
xdotool key space
read -r play_cpu play_switches < <(cpu_share "$seconds" play_on)
xdotool key Escape
wait_for_scene Exit "$games"
sleep 1
read -r end_cpu end_switches < <(cpu_share "$seconds")
peak_rss=$(awk '$1 == "VmHWM:" { printf "%.1f", $2 / 1024 }' "/proc/$game_pid/status")
xdotool key Escape
for _ in $(seq 100); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
wait "$game_pid" 2>/dev/null || true
lateness=$("$build/tools/replay/lily_replay" --lateness "$recording" 2>/dev/null | grep '^frame lateness') || {
    echo "the run's recording did not replay" >&2
    exit 1
}
read -r frames median p99 p999 worst < <(echo "$lateness" |
    sed -E 's/.* over ([0-9]+) frames: median ([-0-9]+) ms, 99th ([-0-9]+) ms, 99.9th ([-0-9]+) ms, max ([-0-9]+) ms/\1 \2 \3 \4 \5/')
rm -rf "$work"

# Play again on 1920 x 1080 at fit: the stage at 1440 x 1080 from x 240, the
# button at the centre of its stage pixel's area.
echo "play at fit on 1920x1080, $seconds s ..." >&2
kill "$XVFB_PID" && wait "$XVFB_PID" 2>/dev/null || true
start_xvfb 1920x1080x24
work=$(mktemp -d)
GAME_ARGS="--scale fit" start_game "$game"
games=1
play_x=$((240 + (2 * 409 + 1) * 1440 / 1600)) play_y=$(((2 * 453 + 1) * 1080 / 1200))
wait_for_scene Intro 1
xdotool key Return
wait_for_scene Game 1
sleep 1
xdotool key space
read -r fit_play_cpu fit_play_switches < <(cpu_share "$seconds" play_on)
kill "$game_pid" 2>/dev/null && wait "$game_pid" 2>/dev/null || true
rm -rf "$work"

# The step loop alone at the Game scene's 67 frames a second, measured like
# the title page; it ends by itself and prints its frames' lateness.
echo "the step loop alone, $seconds s ..." >&2
work=$(mktemp -d)
SDL_AUDIODRIVER=dummy "$build/bench/idle/lily_idle_steps" 67 --sound --seconds $((seconds + 2)) \
    >"$work/floor.out" 2>&1 &
game_pid=$!
CHILDREN+=("$game_pid")
sleep 2
alive() { kill -0 "$game_pid" 2>/dev/null || { echo "the step loop ended early:" >&2; cat "$work/floor.out" >&2; exit 1; }; }
read -r floor_cpu floor_switches < <(cpu_share "$((seconds - 1))")
wait "$game_pid" || { echo "the step loop failed:" >&2; cat "$work/floor.out" >&2; exit 1; }
read -r floor_p99 floor_p999 floor_worst < <(grep '^frame lateness' "$work/floor.out" |
    sed -E 's/.* 99th ([-0-9]+) ms, 99.9th ([-0-9]+) ms, max ([-0-9]+) ms/\1 \2 \3/')
rm -rf "$work"

# copy_cost <area> <scale>: microseconds per copy, wall and CPU, over 10 s of
# copies at 67 a second.
copy_cost() {
    "$build/bench/idle/lily_copy_bench" surface "$1" 10 "$2" |
        sed -E 's/.* per copy +([0-9.]+) us \(CPU +([0-9.]+) us\).*/\1 us (CPU \2 us)/'
}
echo "copies at scale 1 and at fit on 1920x1080, 10 s each ..." >&2
step_copy_1=$(copy_cost small 1)
step_copy_fit=$(copy_cost small fit)
redraw_copy_1=$(copy_cost stage 1)
redraw_copy_fit=$(copy_cost stage fit)

percent() { awk -v v="$1" 'BEGIN { printf "%.2f %%", v * 100 }'; }
echo
echo "Lilyfling benchmark, $(nproc) cores of $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), Xvfb 1024x768x24" \
    "(1920x1080x24 for the rows at fit), load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf '| %-44s | %-22s | %-10s |\n' "Figure" "Measured" "Target"
printf '|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..46})" "$(printf -- '-%.0s' {1..24})" "$(printf -- '-%.0s' {1..12})"
row() { printf '| %-44s | %-22s | %-10s |\n' "$1" "$2" "$3"; }
row "exec to first frame (median of 5)" "$first_frame ms" "< 100 ms"
row "CPU of one core, title page ($seconds s)" "$(percent "$title_cpu")" "< 1 %"
row "CPU of one core, in play ($seconds s)" "$(percent "$play_cpu")" "< 5 %"
row "CPU of one core, end screen ($seconds s)" "$(percent "$end_cpu")" "< 1 %"
row "context switches a second, title page" "$title_switches" "<= 90"
row "context switches a second, in play" "$play_switches" ""
row "context switches a second, end screen" "$end_switches" ""
row "CPU of one core, in play, 1920x1080 at fit" "$(percent "$fit_play_cpu")" \
    "< $(percent "$(awk -v p="$play_cpu" 'BEGIN { print p * 1.5 }')")"
row "copy of a play step (100 x 100), scale 1" "$step_copy_1" ""
row "copy of a play step, 1920x1080 at fit" "$step_copy_fit" ""
row "copy of a full redraw, scale 1" "$redraw_copy_1" ""
row "copy of a full redraw, 1920x1080 at fit" "$redraw_copy_fit" ""
row "peak RSS" "$peak_rss MB" "< 40 MB"
row "Game scene step, median" "$step_median us" ""
row "Game scene step, 99.9th percentile" "$step_p999 us" ""
row "frame lateness, median ($frames frames)" "$median ms" ""
row "frame lateness, 99th percentile" "$p99 ms" ""
row "frame lateness, 99.9th percentile" "$p999 ms" "< 2 ms"
row "frame lateness, maximum" "$worst ms" ""
row "step loop alone: CPU of one core" "$(percent "$floor_cpu")" ""
row "step loop alone: context switches a second" "$floor_switches" ""
row "step loop alone: frame lateness, 99th" "$floor_p99 ms" ""
row "step loop alone: frame lateness, 99.9th" "$floor_p999 ms" ""
row "step loop alone: frame lateness, maximum" "$floor_worst ms" ""
