# shellcheck shell=bash
# Waiting without fixed sleeps: poll a condition until it holds or a deadline passes.
# Sourced by the Xvfb helpers, the game helpers and the end-to-end tests.

# True while process PID runs. kill -0 alone also succeeds for a child that has ended but has
# not been reaped yet, so the state letter decides (the name in parentheses may hold spaces).
alive() {
    local stat
    read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
    stat=${stat##*) }
    [[ ${stat%% *} != Z ]]
}

# Milliseconds since the epoch; EPOCHREALTIME's decimal point follows the locale, so drop it.
now_ms() {
    local micro=${EPOCHREALTIME//[!0-9]/}
    echo $((micro / 1000))
}

# wait_for SECONDS GUARD_PID COMMAND...: runs COMMAND every 50 ms until it succeeds (0), the
# deadline passes (1) or GUARD_PID, when not empty, has ended (2), whichever comes first.
wait_for() {
    local seconds=$1 guard=$2 deadline
    shift 2
    deadline=$(($(now_ms) + seconds * 1000))
    until "$@"; do
        if [[ -n $guard ]] && ! alive "$guard"; then
            # It may have done what we wait for just before it ended.
            "$@" && return 0
            return 2
        fi
        (($(now_ms) < deadline)) || return 1
        sleep 0.05
    done
}
