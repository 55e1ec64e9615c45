#!/usr/bin/env bash
# End-to-end: the real game, in a temporary working folder, on the X server in DISPLAY (the
# private Xvfb of test.sh). It must open "Vexmire 3D" topmost with a 1024x768 client area at
# 0,0, end with exit code 0 when Escape is held (mode escape) or when asked to close the way a
# window manager asks (mode close), and leave XLOG.txt with exactly the expected lines.
#   game_test.sh escape|close GAME XCLOSE
set -euo pipefail
export LC_ALL=C

if [[ -z ${DISPLAY:-} ]]; then
    echo "SKIP: DISPLAY is not set; ./test.sh runs these tests on a private Xvfb."
    exit 77
fi
mode=$1 game=$2 xclose=$3
here=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source=scripts/game.sh
source "$here/../../scripts/game.sh"
# shellcheck source=tests/e2e/xlog.sh
source "$here/xlog.sh"
# shellcheck source=tests/e2e/workdir.sh
source "$here/workdir.sh"
workdir_init "$game" vexmire3d-e2e

game_start "$work" "./$(basename "$game")"
game_expect_window 60 "the game" || fail "$GameProblem"

# The mode is set before the main loop starts, and the log is flushed line by line.
log_has_main_loop() {
    grep -qF 'Engine  : Main Loop start' "$work/XLOG.txt" 2>/dev/null
}
wait_for 30 "$GamePid" log_has_main_loop || fail "no \"Main Loop start\" in XLOG.txt within 30 s"
# The window system may apply the size and place a moment after the game asked for them.
wait_for 5 "$GamePid" game_geometry_is '0 0 1024 768' ||
    fail "the client area is at x y width height = $(game_geometry), expected 0 0 1024 768"
# The game opens its window topmost: the window states it asks window managers for say so.
[[ $(xprop -id "$GameWindow" _NET_WM_STATE) == *_NET_WM_STATE_ABOVE* ]] ||
    fail "the window is not topmost: $(xprop -id "$GameWindow" _NET_WM_STATE)"

case $mode in
escape)
    game_hold_key_until_exit Escape 20 || fail "the game did not end within 20 s of Escape being held"
    ;;
close)
    "$xclose" -id "$GameWindow" || fail "xclose could not ask the window to close"
    game_wait_exit 20 || fail "the game did not end within 20 s of the close request"
    ;;
*)
    fail "unknown mode '$mode'"
    ;;
esac
((GameStatus == 0)) || fail "the game ended with exit code $GameStatus"

xlog_check "$work/XLOG.txt"
echo "PASS: topmost window 0 0 1024 768, exit code 0, XLOG.txt as expected (${#XlogExpected[@]} lines)"
