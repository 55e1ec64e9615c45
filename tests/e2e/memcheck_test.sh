#!/usr/bin/env bash
# End-to-end under valgrind's memcheck: the real game starts, "new" is clicked, the hero walks a
# little, Escape ends it. Memcheck must find no invalid read or write, no use of uninitialised
# memory and no definite leak, apart from the noise of the GL driver and the system libraries
# named in memcheck.supp; the game must end with exit code 0 and its log's close line last.
#   memcheck_test.sh GAME SHOT
#
# Mesa's llvmpipe runs with LP_NO_RAST=1: it still takes every state change, texture upload and
# vertex (reading the engine's arrays) but fills no pixels, which under memcheck would take
# tens of seconds a frame. The window therefore stays black, so the session keeps time through
# the log instead: F saves a screenshot after the frame is drawn and logs it, which proves that
# an update has seen whatever else is held down.
set -euo pipefail
export LC_ALL=C
here=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source=tests/e2e/session.sh
source "$here/session.sh"
session_init "$1" "$2"
command -v valgrind >/dev/null || fail "valgrind is not installed (scripts/deps.sh installs it)"
# With SDL's HIDAPI gamepad driver on, the game under memcheck gets too slow to draw a frame in
# the session's time; the game's own pad code runs the same with SDL's other drivers (evdev,
# virtual), which stay on.
export SDL_JOYSTICK_HIDAPI=0

ErrorStatus=97
cat >"$Work/memcheck.sh" <<EOF
#!/bin/sh
exec valgrind --tool=memcheck --error-exitcode=$ErrorStatus --leak-check=full --show-leak-kinds=definite \\
    --errors-for-leak-kinds=definite --num-callers=40 --keep-debuginfo=yes --child-silent-after-fork=yes \\
    --suppressions="$(realpath "$here/memcheck.supp")" --log-file=memcheck.txt ./$Program
EOF
chmod +x "$Work/memcheck.sh"

show_report() {
    echo "--- memcheck's report:"
    cat "$Work/memcheck.txt" 2>/dev/null || true
}

export LP_NO_RAST=1
started=$(now_ms)
session_start 240 ./memcheck.sh
echo "main loop running after $((($(now_ms) - started) / 1000)) s"

ShotCount=0
# How long the last screenshot took from the press of F to its log line: at least one pass of the
# main loop. Letting go of F for twice as long lets an update see it up before the next press.
ShotMs=1000
LetGoUntil=0
let_go_long_enough() { (($(now_ms) >= LetGoUntil)); }
let_go_of_f() {
    game_release_key f
    LetGoUntil=$(($(now_ms) + 2 * ShotMs))
    wait_for $((2 * ShotMs / 1000 + 1)) "$GamePid" let_go_long_enough || true
}
# shoot_with KEY...: holds the keys and F until the game logs its next screenshot, then lets go.
# A press of F that the game took for the one before it is let go of and made again.
shoot_with() {
    local name attempt pressed
    ShotCount=$((ShotCount + 1))
    printf -v name 'screenshot%04d.bmp' "$ShotCount"
    for key in "$@"; do game_hold_key "$key"; done
    for attempt in 1 2 3; do
        pressed=$(now_ms)
        game_hold_key f
        if wait_for 60 "$GamePid" log_has "Game    : Screenshot saved to $name"; then
            ShotMs=$(($(now_ms) - pressed))
            let_go_of_f
            for key in "$@"; do game_release_key "$key"; done
            return 0
        fi
        alive "$GamePid" || break
        let_go_of_f
    done
    show_report
    fail "no \"Screenshot saved to $name\" while $* F were held"
}

game_mouse_to 900 275
game_hold_button 1
shoot_with
game_release_button 1
# The level switch runs in the first update after the click; the next screenshot comes after it.
shoot_with Right
shoot_with Up Right
shoot_with Left
echo "session played after $((($(now_ms) - started) / 1000)) s"
game_hold_key_until_exit Escape 240 || fail "the game did not end within 240 s of Escape"
echo "ended after $((($(now_ms) - started) / 1000)) s"

if ((GameStatus == ErrorStatus)); then
    show_report
    fail "memcheck found errors (above)"
fi
((GameStatus == 0)) || {
    show_report
    fail "the game ended with exit code $GameStatus"
}
grep -q 'ERROR SUMMARY: 0 errors' "$Work/memcheck.txt" || {
    show_report
    fail "memcheck's summary is not \"0 errors\""
}
closing=$(tail -n 1 "$Work/XLOG.txt")
[[ $closing == *'] "Orvex 4.0.0" log close'$'\r' ]] || fail "the log's last line is $(xlog_quote "$closing")"
grep -E 'ERROR SUMMARY|definitely lost|suppressed:' "$Work/memcheck.txt" | sed 's/^==[0-9]*== //'
echo "PASS: under memcheck no invalid access and no definite leak outside the driver noise; exit code 0"
