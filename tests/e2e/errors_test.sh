#!/usr/bin/env bash
# End-to-end: what a game that goes wrong is told (errors_game.cpp), on the X server in DISPLAY.
#   errors_test.sh PROGRAM
# A texture loaded before the window: refused with one line, no crash. An update procedure that
# throws on every step: logged once with the exception's text, then counted. An exception that
# escapes GameMain: its text in the log and once on stderr, the normal shut-down, exit code 217.
set -euo pipefail
export LC_ALL=C

if [[ -z ${DISPLAY:-} ]]; then
    echo "SKIP: DISPLAY is not set; ./test.sh runs these tests on a private Xvfb."
    exit 77
fi
program=$(realpath "$1")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvex-errors.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
export DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-unix:path=/nonexistent}

fail() {
    echo "FAIL: $*"
    echo "--- XLOG.txt"
    tr -d '\r' <"$scratch/XLOG.txt" 2>/dev/null || true
    echo "--- stderr"
    cat "$scratch/stderr" 2>/dev/null || true
    exit 1
}

status=0
(cd "$scratch" && timeout 120 "$program" >"$scratch/stdout" 2>"$scratch/stderr") || status=$?
((status == 217)) || fail "exit code $status, not 217"

# The log without its time stamps.
mapfile -t lines < <(tr -d '\r' <"$scratch/XLOG.txt" | sed 's/^\[[-0-9]*\] //')
count() {
    local n=0 line
    for line in "${lines[@]}"; do [[ $line == "$1" ]] && n=$((n + 1)); done
    echo "$n"
}
expect_once() {
    [[ $(count "$1") == 1 ]] || fail "not exactly one line \"$1\" in the log"
}

expect_once 'Texture : ITex::LoadFromFile refused: no window yet (IWnd::Create has not succeeded)'
expect_once 'Game    : texture before the window: 0'
expect_once 'Engine  : Error in ProcUpdate'
expect_once 'Engine  : update failed'
updates=$(printf '%s\n' "${lines[@]}" | sed -n 's/^Game    : updates //p')
[[ $updates =~ ^[0-9]+$ ]] && ((updates > 1)) || fail "no count of updates in the log"
expect_once "Engine  : Error in ProcUpdate repeated $((updates - 1)) times"
expect_once 'Engine  : Error in GameMain'
expect_once 'Engine  : the level file is missing'
# The report of the escaped exception comes before the shut-down, which ends the log as usual.
[[ ${lines[-1]} == '"Orvex 4.0.0" log close' ]] || fail "the log does not end with its close line: ${lines[-1]}"
# SDL's disk audio driver announces itself there too; the engine's own lines start with "Orvex:".
[[ $(grep '^Orvex' "$scratch/stderr") == 'Orvex: an exception escaped GameMain: the level file is missing (exit code 217)' ]] ||
    fail "stderr does not hold exactly the one line about the escaped exception"
echo "ok: early load refused, update failures counted ($updates), GameMain's exception reported, exit code 217"
