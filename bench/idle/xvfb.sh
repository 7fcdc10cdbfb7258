# Shared by the benchmark scripts: a private Xvfb and CPU readings from /proc.
# Source it; it sets DISPLAY and XVFB_PID and ends Xvfb when the script exits.

start_xvfb() {  # start_xvfb <width>x<height>x<depth>
    local fifo dir
    dir=$(mktemp -d)
    fifo="$dir/display"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$fifo" >"$dir/xvfb.log" 2>&1 &
    XVFB_PID=$!
    trap 'stop_children' EXIT
    local number
    if ! read -r -t 20 number <"$fifo"; then
        echo "Xvfb did not start:" >&2
        cat "$dir/xvfb.log" >&2
        exit 1
    fi
    rm -rf "$dir"
    export DISPLAY=":$number"
    unset WAYLAND_DISPLAY SDL_VIDEODRIVER
}

CHILDREN=()

stop_children() {
    local pid
    for pid in "${CHILDREN[@]}" ${XVFB_PID:+"$XVFB_PID"}; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    return 0
}

cpu_ticks() {  # cpu_ticks <pid>: user + system time in clock ticks, threads included
    awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"
}

# voluntary_switches <pid>: voluntary context switches of all its threads
# but SDL's audio thread (named SDLAudioP<n>), whose wakes the sound device's
# period sets, not the game.
voluntary_switches() {
    local task total=0 count
    for task in /proc/"$1"/task/*; do
        case "$(cat "$task/comm" 2>/dev/null)" in SDLAudio*) continue ;; esac
        count=$(awk '$1 == "voluntary_ctxt_switches:" { print $2 }' "$task/status" 2>/dev/null) || continue
        total=$((total + ${count:-0}))
    done
    echo "$total"
}

per_wall_second() {  # per_wall_second <ticks> <wall seconds>
    awk -v t="$1" -v w="$2" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.3f", t / hz / w }'
}
