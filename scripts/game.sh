# shellcheck shell=bash disable=SC2034 # GameWindow and GameStatus are read by the sourcing scripts
# Driving Vexmire 3D on an X display from outside, as a player would: start it, find its window,
# hold keys, wait for it to end. Sourced by the tour of run.sh and by the end-to-end tests;
# needs DISPLAY, xdotool and xwininfo.

# shellcheck source=scripts/wait.sh
source "$(dirname "${BASH_SOURCE[0]}")/wait.sh"

GameTitle='Vexmire 3D'
GamePid=''
GameWindow=''
GameStatus=''

# game_start FOLDER PROGRAM: starts PROGRAM in the background with FOLDER as its working folder.
game_start() {
    GameWindow='' GameStatus=''
    # exec, so that $! is the game itself.
    (cd "$1" && exec "$2") &
    GamePid=$!
}

# Sets GameWindow to the game's mapped window; fails while there is none. --pid keeps a window of
# the same title from another program out.
game_find_window() {
    local ids
    ids=$(xdotool search --all --onlyvisible --pid "$GamePid" --name "^${GameTitle}\$" 2>/dev/null) || return 1
    GameWindow=${ids%%$'\n'*}
}

# game_wait_window SECONDS: waits for the window; fails at once if the game ends first.
game_wait_window() {
    wait_for "$1" "$GamePid" game_find_window
}

# game_expect_window SECONDS WHAT: game_wait_window; when no window came, sets GameProblem to why,
# naming the program as WHAT (an ended program has its exit code taken first), and fails.
GameProblem=''
game_expect_window() {
    local status=0
    game_wait_window "$1" || status=$?
    if ((status == 2)); then
        game_wait_exit 5
        GameProblem="$2 ended with exit code $GameStatus before its window \"$GameTitle\" appeared"
    elif ((status != 0)); then
        GameProblem="no window \"$GameTitle\" from $2 within $1 s"
    fi
    ((status == 0))
}

# Prints "X Y WIDTH HEIGHT" of the window's client area, X and Y in root coordinates.
game_geometry() {
    xwininfo -id "$GameWindow" | awk '
        /Absolute upper-left X:/ { x = $NF }
        /Absolute upper-left Y:/ { y = $NF }
        /^ *Width:/ { w = $NF }
        /^ *Height:/ { h = $NF }
        END { print x, y, w, h }'
}

# game_geometry_is "X Y WIDTH HEIGHT"
game_geometry_is() {
    [[ $(game_geometry) == "$1" ]]
}

# Makes sure keys reach the game: xdotool's keys (XTEST) go to the focused window. The game
# takes the focus when its window opens, but another client may have taken it since, and where
# focus follows the pointer the pointer decides; so both are set.
game_focus() {
    game_mouse_to 16 16
    xdotool windowfocus --sync "$GameWindow"
}

game_ended() {
    ! alive "$GamePid"
}

# game_wait_exit SECONDS: waits for the game to end and sets GameStatus to its exit code.
game_wait_exit() {
    wait_for "$1" '' game_ended || return 1
    GameStatus=0
    wait "$GamePid" || GameStatus=$?
    # Reaped: the number may now name some other process.
    GamePid=''
}

# Holding keys and mouse buttons. The engine reads the devices once an update, so whatever is
# pressed stays down until the game has shown that it saw it. A key left down would stay down for
# every later client of the server: game_release_all lets go of everything still held.
GameHeld=()
game_hold_key() {
    xdotool keydown "$1"
    GameHeld+=("key $1")
}
game_release_key() {
    xdotool keyup "$1"
    game_forget_held "key $1"
}
game_hold_button() {
    xdotool mousedown "$1"
    GameHeld+=("button $1")
}
game_release_button() {
    xdotool mouseup "$1"
    game_forget_held "button $1"
}
game_forget_held() {
    local i
    for i in "${!GameHeld[@]}"; do
        [[ ${GameHeld[i]} == "$1" ]] && unset 'GameHeld[i]'
    done
    GameHeld=("${GameHeld[@]}")
}
game_release_all() {
    local held
    for held in "${GameHeld[@]}"; do
        if [[ $held == key* ]]; then
            xdotool keyup "${held#key }" 2>/dev/null || true
        else
            xdotool mouseup "${held#button }" 2>/dev/null || true
        fi
    done
    GameHeld=()
}

# game_mouse_to X Y: the pointer to the game window's pixel X, Y. Without --sync: it waits for the
# pointer to move, and where the pointer is there already it waits about 15 s for nothing. The
# server handles the move before any later request, such as the game's next look at the pointer.
game_mouse_to() {
    xdotool mousemove --window "$GameWindow" "$1" "$2"
}

# game_hold_key_until_exit KEY SECONDS: holds KEY down until the game ends, then lets it go.
# The engine reads the keyboard state once an update, so a press must last at least one update;
# holding until the game reacts is as long as needed and no longer.
game_hold_key_until_exit() {
    local status=0
    game_focus
    xdotool keydown "$1"
    game_wait_exit "$2" || status=$?
    # A key left down would stay down for every later client of the server.
    xdotool keyup "$1"
    return "$status"
}

# Ends a game that is still running (a failed run): TERM, then KILL after 5 s.
game_kill() {
    game_release_all
    if [[ -n $GamePid ]] && alive "$GamePid"; then
        # A failed kill means it ended on its own meanwhile.
        kill "$GamePid" 2>/dev/null || return 0
        if ! wait_for 5 '' game_ended; then
            kill -KILL "$GamePid" 2>/dev/null || return 0
        fi
    fi
}
