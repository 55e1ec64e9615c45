# shellcheck shell=bash
# A private Xvfb for the tests and for headless runs of the game. Source this file, then
# xvfb_start exports DISPLAY and XAUTHORITY for it and xvfb_stop ends it (put it in a trap).
# The server takes a free display number itself, listens on no TCP port, and admits only
# clients that hold its cookie.

# shellcheck source=scripts/wait.sh
source "$(dirname "${BASH_SOURCE[0]}")/wait.sh"

XvfbPid=''
XvfbDir=''
XvfbDisplay=''

# Reads the display number the server writes once it accepts connections; read fails until
# the whole line is there.
xvfb_read_display() {
    IFS= read -r XvfbDisplay <"$XvfbDir/display" && [[ $XvfbDisplay =~ ^[0-9]+$ ]]
}

# The screen is larger than the game's 1024x768 window, so the window at 0,0 is whole on it.
XvfbScreen=1280x1024x24

xvfb_start() {
    local cookie
    XvfbDir=$(mktemp -d "${TMPDIR:-/tmp}/orvex-xvfb.XXXXXX")
    cookie=$(mcookie)
    # Made before the server starts: the redirection below runs only after the job has forked.
    : >"$XvfbDir/display"
    # Empty files keep xauth from announcing that it creates them.
    : >"$XvfbDir/server.auth"
    : >"$XvfbDir/client.auth"
    # The server accepts each cookie in its file whatever display the entry names, so the
    # file can be written before the display number is known.
    xauth -q -f "$XvfbDir/server.auth" add :0 . "$cookie"
    # -displayfd: the server picks the first free display number itself (no race with
    # another server starting beside it) and reports it once it is ready; -noreset keeps
    # it from resetting between one test's last client and the next test's first.
    Xvfb -displayfd 3 -screen 0 "$XvfbScreen" -nolisten tcp -noreset -auth "$XvfbDir/server.auth" \
        3>"$XvfbDir/display" >"$XvfbDir/log" 2>&1 &
    XvfbPid=$!
    if ! wait_for 30 "$XvfbPid" xvfb_read_display; then
        echo "Xvfb did not start within 30 s:" >&2
        cat "$XvfbDir/log" >&2
        xvfb_stop
        return 1
    fi
    export DISPLAY=":$XvfbDisplay" XAUTHORITY="$XvfbDir/client.auth"
    xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie"
}

xvfb_stop() {
    if [[ -n $XvfbPid ]] && kill "$XvfbPid" 2>/dev/null; then
        # Reap it so no server outlives the script; ended by our signal, its status means nothing.
        wait "$XvfbPid" 2>/dev/null || [[ $? -ge 128 ]]
    fi
    if [[ -n $XvfbDir ]]; then
        rm -rf "$XvfbDir"
    fi
    XvfbPid='' XvfbDir=''
}
