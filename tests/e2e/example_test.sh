#!/usr/bin/env bash
# End-to-end: one example program, in a temporary working folder beside the content's Data, on
# the X server in DISPLAY. It must open its window, draw something that is not black, end with
# exit code 0 when Escape is held, and leave XLOG.txt closed by the log's close line with no
# fatal error or guarded fault in it; each EXPECT is a text some log line must hold. With --click,
# the left button is clicked at window pixel X,Y until a log line holds TEXT, before Escape. Each
# --look is a pixel signature of what the example shows, a shot question and the least answer:
# "count X Y W H R G B T MIN" (at least MIN pixels of the rectangle near that colour) or
# "vivid X Y W H T MIN" (at least MIN pixels whose channels spread by more than T).
#   example_test.sh PROGRAM TITLE SHOT [--click X,Y TEXT] [--look SIGNATURE]... [EXPECT...]
set -euo pipefail
export LC_ALL=C

if [[ -z ${DISPLAY:-} ]]; then
    echo "SKIP: DISPLAY is not set; ./test.sh runs these tests on a private Xvfb."
    exit 77
fi
program=$1 title=$2 shot=$3
shift 3
click='' clicked=''
if [[ ${1:-} == --click ]]; then
    click=$2 clicked=$3
    shift 3
fi
looks=()
while [[ ${1:-} == --look ]]; do
    looks+=("$2")
    shift 2
done
expected=("$@")
here=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source=scripts/game.sh
source "$here/../../scripts/game.sh"
# shellcheck source=tests/e2e/xlog.sh
source "$here/xlog.sh"
GameTitle=$title
# shellcheck source=tests/e2e/workdir.sh
source "$here/workdir.sh"
workdir_init "$program" orvex-example
[[ -e $work/Data ]] || fail "no Data folder beside $program"
# Every example opens the audio device with its window: SDL's disk driver records the output to
# a file in the working folder instead of looking for a sound card. Without a session bus, an
# address that cannot connect keeps libdbus from trying to start one.
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/audio.raw
export DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-unix:path=/nonexistent}

game_start "$work" "./$(basename "$program")"
game_expect_window 60 "the example" || fail "$GameProblem"

log_has() {
    grep -qaF -- "$1" "$work/XLOG.txt" 2>/dev/null
}
wait_for 30 "$GamePid" log_has 'Engine  : Main Loop start' || fail "no \"Main Loop start\" in XLOG.txt within 30 s"

# Drawn: the mean of the window's channels is above black. The first frames may still be on their
# way, so the window is looked at until it shows something.
brightness=''
drawn() {
    local size
    "$shot" grab "$GameWindow" "$work/window.bmp" || return 1
    size=$("$shot" size "$work/window.bmp") || return 1
    read -r width height _ <<<"$size"
    brightness=$("$shot" mean "$work/window.bmp" 0 0 "$width" "$height" | awk '{ print ($1 + $2 + $3) / 3 }')
    awk -v b="$brightness" 'BEGIN { exit !(b > 4) }'
}
wait_for 30 "$GamePid" drawn || fail "the window stayed black (mean brightness ${brightness:-unknown})"

# The signatures: animation may move what they look for, so the window is looked at again until
# every one holds.
missing=''
looks_hold() {
    local look words answer
    "$shot" grab "$GameWindow" "$work/window.bmp" || return 1
    for look in "${looks[@]}"; do
        read -r -a words <<<"$look"
        answer=$("$shot" "${words[0]}" "$work/window.bmp" "${words[@]:1:${#words[@]}-2}") || return 1
        if ((answer < ${words[-1]})); then
            missing="$look (found $answer)"
            return 1
        fi
    done
}
if ((${#looks[@]} > 0)); then
    wait_for 30 "$GamePid" looks_hold || fail "the window does not show its signature: $missing"
fi

# A click: the press must be seen by a frame before the release ends it, and neither can be
# watched from here, so it is tried again (each press held a little longer) until the log shows
# what the click does.
if [[ -n $click ]]; then
    press=0.1
    click_once() {
        game_mouse_to "${click%,*}" "${click#*,}"
        game_hold_button 1
        sleep "$press"
        game_release_button 1
        press=$(awk -v p="$press" 'BEGIN { print (p < 1 ? p * 2 : p) }')
        wait_for 2 "$GamePid" log_has "$clicked"
    }
    wait_for 40 "$GamePid" click_once || fail "clicking at $click left no log line holding \"$clicked\""
fi

game_hold_key_until_exit Escape 20 || fail "the example did not end within 20 s of Escape being held"
((GameStatus == 0)) || fail "the example ended with exit code $GameStatus"

mapfile -t lines < <(sed -e 's/\r$//' -e 's/^\[[^]]*\] //' "$work/XLOG.txt")
((${#lines[@]} > 0)) || fail "XLOG.txt is empty"
last=${lines[${#lines[@]} - 1]}
[[ $last == '"Orvex 4.0.0" log close' ]] || fail "the log's last line is '$last', not the close line"
for line in "${lines[@]}"; do
    case $line in
    # A machine without an audio device runs silently; that is not the example's fault.
    'Sound   : Fatal Error "DirectSoundCreate"') ;;
    *'Fatal Error'* | *'Error in Proc'*) fail "the log has: $line" ;;
    esac
done
for text in "${expected[@]}"; do
    log_has "$text" || fail "no log line holds \"$text\""
done
echo "PASS: $title drew (brightness $brightness, ${#looks[@]} signatures)${click:+, answered a click at $click}, ended on Escape with exit code 0, log closed"
