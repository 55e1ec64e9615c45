#!/usr/bin/env bash
# End-to-end: the game started on a machine without a sound card, with SDL on ALSA, the usual
# audio library of Linux desktops. ALSA's library reports each device it fails to open on standard
# error; the game must stay quiet there, note the missing device in its own log and play on.
#   no_sound_card_test.sh GAME
set -euo pipefail
export LC_ALL=C

if [[ -z ${DISPLAY:-} ]]; then
    echo "SKIP: DISPLAY is not set; ./test.sh runs these tests on a private Xvfb."
    exit 77
fi
# grep reads the whole list: with -q it would stop at the first match and ldconfig, still
# writing, die of SIGPIPE, which pipefail takes for a missing library.
if ! ldconfig -p | grep 'libasound\.so\.2 ' >/dev/null; then
    echo "SKIP: ALSA's library (libasound.so.2) is not installed, so it cannot report anything."
    exit 77
fi
if [[ -s /proc/asound/cards ]] && ! grep -q 'no soundcards' /proc/asound/cards; then
    echo "SKIP: this machine has a sound card; the test needs one without."
    exit 77
fi
game=$1
here=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source=scripts/game.sh
source "$here/../../scripts/game.sh"
# shellcheck source=tests/e2e/xlog.sh
source "$here/xlog.sh"
# shellcheck source=tests/e2e/workdir.sh
source "$here/workdir.sh"
workdir_init "$game" vexmire3d-nocard

export SDL_AUDIODRIVER=alsa
unset SDL_DISKAUDIOFILE
export DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-unix:path=/nonexistent}
game_start "$work" "./$(basename "$game")" 2>"$work/stderr.txt"

log_has() {
    grep -qaF -- "$1" "$work/XLOG.txt" 2>/dev/null
}
wait_for 60 "$GamePid" log_has 'Engine  : Main Loop start' || fail "no \"Main Loop start\" in XLOG.txt within 60 s"
log_has 'Sound   : Fatal Error "DirectSoundCreate"' ||
    fail "the log does not say that there is no audio device"
game_wait_window 30 || fail "no window \"$GameTitle\" within 30 s"
game_hold_key_until_exit Escape 20 || fail "the game did not end within 20 s of Escape being held"
((GameStatus == 0)) || fail "the game ended with exit code $GameStatus"

if grep -q 'ALSA lib' "$work/stderr.txt"; then
    echo "standard error:"
    cat "$work/stderr.txt"
    fail "ALSA's library wrote to standard error"
fi
echo "PASS: no ALSA lines on standard error, the missing device logged, exit code 0"
