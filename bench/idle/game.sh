# Shared by the benchmark scripts that drive the real game under their own
# Xvfb (source xvfb.sh first). start_game <program> [VAR=value...] starts it
# with SDL's dummy audio driver, the start-up request kept on this machine,
# its debug log in $log, the variables given and the options in $GAME_ARGS,
# in $work (made unless set);
# it sets game_pid. The others follow the game through its debug log.
start_game() {
    local program=$1
    shift
    work=${work:-$(mktemp -d)}
    log="$work/debug.log"
    # shellcheck disable=SC2086  # GAME_ARGS: the game's options, split at spaces
    env SDL_AUDIODRIVER=dummy LILYFLING_TRACK_HOST=127.0.0.1 LILYFLING_LOG="$log" "$@" "$program" ${GAME_ARGS:-} \
        >"$work/game.out" 2>&1 &
    game_pid=$!
    CHILDREN+=("$game_pid")
}

alive() {  # ends the script when the game has ended or stopped at a fatal error
    kill -0 "$game_pid" 2>/dev/null || { echo "the game ended:" >&2; cat "$work/game.out" >&2; exit 1; }
    if xwininfo -root -children | grep -q '"Offical Application Error"'; then
        echo "the game stopped at a fatal error, so the figures mean nothing:" >&2
        cat "$work/game.out" >&2
        exit 1
    fi
}

started() {  # started <scene>: how many times the scene has started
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
