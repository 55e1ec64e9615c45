# shellcheck shell=bash
# What the end-to-end tests that play the game share: a temporary working folder holding a copy of
# the program and of its Data (so a test may damage files freely), starting the game there and
# waiting for its main loop, and failing with the log shown; watching the window comes from
# scripts/watch.sh. Needs DISPLAY, xdotool and xwininfo; run with LC_ALL=C.
#   source session.sh; session_init GAME SHOT; ...; session_start

here=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source=scripts/game.sh
source "$here/../../scripts/game.sh"
# shellcheck source=scripts/watch.sh
source "$here/../../scripts/watch.sh"
# shellcheck source=tests/e2e/xlog.sh
source "$here/xlog.sh"

Work=''    # the game's working folder; the test's pictures go to Work/pictures
Program='' # the game's file name inside Work

# session_init GAME SHOT: skips (exit 77) without a display; makes the working folder.
session_init() {
    if [[ -z ${DISPLAY:-} ]]; then
        echo "SKIP: DISPLAY is not set; ./test.sh runs these tests on a private Xvfb."
        exit 77
    fi
    Shot=$2
    Program=$(basename "$1")
    Work=$(mktemp -d "${TMPDIR:-/tmp}/vexmire3d-e2e.XXXXXX")
    Pictures=$Work/pictures
    mkdir "$Pictures"
    # The game's settings and saved game go to a scratch folder, never the user's own.
    export XDG_CONFIG_HOME=$Work/config
    trap session_cleanup EXIT
    cp "$1" "$Work/"
    local data
    data=$(dirname "$1")/Data
    [[ -d $data ]] || fail "no Data folder beside $1"
    cp -R "$data" "$Work/Data"
}

session_cleanup() {
    local status=$?
    game_kill
    # A failed run keeps its folder (pictures and log) for whoever looks into it.
    if ((status == 0)); then
        rm -rf "$Work"
    elif [[ -n $Work ]]; then
        echo "the working folder with the pictures and the log is kept: $Work"
    fi
}

fail() {
    echo "FAIL: $*"
    if [[ -f $Work/XLOG.txt ]]; then
        xlog_show "$Work/XLOG.txt"
    fi
    exit 1
}

log_has() {
    grep -qaF -- "$1" "$Work/XLOG.txt" 2>/dev/null
}

# session_menu_exit LIT: points at the menu's "exit" button, waits until LIT (a command) says it
# lit up under the pointer, so that the press lands on it and nowhere else, then clicks it; fails
# unless the game then ends with exit code 0.
session_menu_exit() {
    game_mouse_to 900 475
    wait_for 20 "$GamePid" "$1" || fail "the \"exit\" button did not light up under the pointer"
    game_hold_button 1
    game_wait_exit 30 || fail "the game did not end within 30 s of the click on \"exit\""
    game_release_button 1
    ((GameStatus == 0)) || fail "the game ended with exit code $GameStatus after \"exit\""
}

# session_start [SECONDS [COMMAND]]: starts the game in Work (or COMMAND there, which must exec
# it) and waits up to SECONDS (60) each for its window and for its main loop.
# shellcheck disable=SC2120 # both arguments are optional
session_start() {
    local seconds=${1:-60} command=${2:-./$Program}
    game_start "$Work" "$command"
    game_expect_window "$seconds" "the game" || fail "$GameProblem"
    wait_for "$seconds" "$GamePid" log_has 'Engine  : Main Loop start' ||
        fail "no \"Main Loop start\" in XLOG.txt within $seconds s"
    wait_for 10 "$GamePid" game_geometry_is '0 0 1024 768' ||
        fail "the client area is at x y width height = $(game_geometry), expected 0 0 1024 768"
    game_focus
}

