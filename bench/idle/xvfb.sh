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

per_wall_second() {  # per_wall_second <ticks> <wall seconds>
    awk -v t="$1" -v w="$2" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.3f", t / hz / w }'
}
