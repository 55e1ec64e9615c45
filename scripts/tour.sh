#!/usr/bin/env bash
# The scripted tour: plays Vexmire 3D from build/ on the X display in DISPLAY without a person,
# as run.sh does where there is no screen. For now: the window opens, Escape is held, the game
# ends with exit code 0.
#   scripts/tour.sh [BUILD_FOLDER]
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source=scripts/game.sh
source "$here/game.sh"

build=${1:-$here/../build}
trap game_kill EXIT

game_start "$build" ./vexmire3d
if ! game_wait_window 60; then
    echo "tour: the window \"$GameTitle\" did not appear within 60 s" >&2
    exit 1
fi
echo "tour: the window \"$GameTitle\" is open ($(game_geometry | awk '{print $3 "x" $4 " at " $1 "," $2}'))"

echo "tour: holding Escape"
if ! game_hold_key_until_exit Escape 20; then
    echo "tour: the game did not end within 20 s of Escape" >&2
    exit 1
fi
if ((GameStatus != 0)); then
    echo "tour: the game ended with exit code $GameStatus" >&2
    exit 1
fi
echo "tour: the game ended with exit code 0"
