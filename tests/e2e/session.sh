# shellcheck shell=bash
# What the end-to-end tests that play the game share: a temporary working folder holding a copy of
# the program and of its Data (so a test may damage files freely), starting the game there and
# waiting for its main loop, grabbing its window with shot and reading the pictures back, and
# failing with the log shown. Needs DISPLAY, xdotool and xwininfo; run with LC_ALL=C.
#   source session.sh; session_init GAME SHOT; ...; session_start

here=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source=scripts/game.sh
source "$here/../../scripts/game.sh"
# shellcheck source=tests/e2e/xlog.sh
source "$here/xlog.sh"

Work=''       # the game's working folder
Shots=''      # pictures taken by the test, inside Work
Shot=''       # the shot program
Program=''    # the game's file name inside Work
KeysDown=()   # keys and buttons held right now, let go on any exit

# session_init GAME SHOT: skips (exit 77) without a display; makes the working folder.
session_init() {
    if [[ -z ${DISPLAY:-} ]]; then
        echo "SKIP: DISPLAY is not set; ./test.sh runs these tests on a private Xvfb."
        exit 77
    fi
    Shot=$2
    Program=$(basename "$1")
    Work=$(mktemp -d "${TMPDIR:-/tmp}/vexmire3d-e2e.XXXXXX")
    Shots=$Work/shots
    mkdir "$Shots"
    trap session_cleanup EXIT
    cp "$1" "$Work/"
    local data
    data=$(dirname "$1")/Data
    [[ -d $data ]] || fail "no Data folder beside $1"
    cp -R "$data" "$Work/Data"
}

session_cleanup() {
    local status=$?
    session_release_all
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

# session_start [SECONDS [COMMAND]]: starts the game in Work (or COMMAND there, which must exec
# it) and waits up to SECONDS (60) each for its window and for its main loop.
session_start() {
    local seconds=${1:-60} command=${2:-./$Program} status=0
    game_start "$Work" "$command"
    game_wait_window "$seconds" || status=$?
    if ((status == 2)); then
        game_wait_exit 5
        fail "the game ended with exit code $GameStatus before its window \"$GameTitle\" appeared"
    elif ((status != 0)); then
        fail "no window \"$GameTitle\" within $seconds s"
    fi
    wait_for "$seconds" "$GamePid" log_has 'Engine  : Main Loop start' ||
        fail "no \"Main Loop start\" in XLOG.txt within $seconds s"
    wait_for 10 "$GamePid" game_geometry_is '0 0 1024 768' ||
        fail "the client area is at x y width height = $(game_geometry), expected 0 0 1024 768"
    game_focus
}

# Holding keys and mouse buttons. The engine reads the devices once an update, so whatever is
# pressed stays down until the game has shown that it saw it; session_release_all lets go of
# anything still held when a test fails, since a key left down stays down for the whole server.
hold_key() {
    xdotool keydown "$1"
    KeysDown+=("key $1")
}
release_key() {
    xdotool keyup "$1"
    session_forget "key $1"
}
hold_button() {
    xdotool mousedown "$1"
    KeysDown+=("button $1")
}
release_button() {
    xdotool mouseup "$1"
    session_forget "button $1"
}
session_forget() {
    local i
    for i in "${!KeysDown[@]}"; do
        [[ ${KeysDown[i]} == "$1" ]] && unset 'KeysDown[i]'
    done
    KeysDown=("${KeysDown[@]}")
}
session_release_all() {
    local held
    for held in "${KeysDown[@]}"; do
        if [[ $held == key* ]]; then
            xdotool keyup "${held#key }" 2>/dev/null || true
        else
            xdotool mouseup "${held#button }" 2>/dev/null || true
        fi
    done
    KeysDown=()
}

# mouse_to X Y: the pointer to window pixel X, Y.
mouse_to() {
    xdotool mousemove --sync --window "$GameWindow" "$1" "$2"
}

# grab NAME: the window as it is now, in $Shots/NAME.bmp.
grab() {
    "$Shot" grab "$GameWindow" "$Shots/$1.bmp" || fail "could not read the game's window"
}

# settle NAME X Y W H [SECONDS]: waits (up to SECONDS, 60 by default) until the rectangle has
# stopped changing for 1.5 s after the window was first drawn, and keeps the last picture as
# $Shots/NAME.bmp; every distinct picture on the way is in $Shots/NAME/ and listed in
# $Shots/NAME.list as "NUMBER MILLISECONDS".
settle() {
    local name=$1 x=$2 y=$3 w=$4 h=$5 seconds=${6:-60} last
    rm -rf "${Shots:?}/$name"
    mkdir "$Shots/$name"
    "$Shot" series "$GameWindow" "$Shots/$name" "$x" "$y" "$w" "$h" 1500 "$seconds" >"$Shots/$name.list" ||
        fail "the picture in x $x y $y w $w h $h did not settle within $seconds s"
    last=$(tail -n 1 "$Shots/$name.list")
    cp "$Shots/$name/${last%% *}.bmp" "$Shots/$name.bmp"
}

# The mean brightness (R + G + B) / 3 of a rectangle of a picture.
brightness() {
    "$Shot" mean "$1" "$2" "$3" "$4" "$5" | awk '{ printf "%.1f\n", ($1 + $2 + $3) / 3 }'
}

# Floating-point comparisons for the shell: fp 'A < B' is true when awk finds it so.
fp() {
    awk "BEGIN { exit !($1) }"
}
