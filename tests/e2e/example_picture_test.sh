#!/usr/bin/env bash
# End-to-end: the picture of one frame of an example program, the same moment on every machine.
# ORVEX_TEST_SHOT makes the engine's clock move a fixed step a frame, save frame FRAME and end;
# the picture must show each --look signature (as example_test.sh reads them) and is kept in
# FRAMES as BACKEND-NAME.bmp. A build of another GPU backend than gl1 holds its picture to the gl1 build's
# of the same example (in GL1_FRAMES): on average at most one step in 255, and at most 0.5 % of
# the pixels more than 8 steps off in a channel. Without that picture the test is skipped.
#   example_picture_test.sh PROGRAM FRAME BACKEND FRAMES GL1_FRAMES SHOT [--look SIGNATURE]...
set -euo pipefail
export LC_ALL=C

if [[ -z ${DISPLAY:-} ]]; then
    echo "SKIP: DISPLAY is not set; ./test.sh runs these tests on a private Xvfb."
    exit 77
fi
program=$1 frame=$2 backend=$3 frames=$4 gl1_frames=$5 shot=$6
shift 6
looks=()
while [[ ${1:-} == --look ]]; do
    looks+=("$2")
    shift 2
done
(($# == 0)) || {
    echo "usage: example_picture_test.sh PROGRAM FRAME BACKEND FRAMES GL1_FRAMES SHOT [--look SIGNATURE]..." >&2
    exit 2
}
name=$(basename "$program")
here=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source=scripts/game.sh
source "$here/../../scripts/game.sh"
# shellcheck source=tests/e2e/xlog.sh
source "$here/xlog.sh"
# shellcheck source=tests/e2e/workdir.sh
source "$here/workdir.sh"
workdir_init "$program" orvex-picture
[[ -e $work/Data ]] || fail "no Data folder beside $program"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/audio.raw
export DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-unix:path=/nonexistent}
export ORVEX_TEST_SHOT="$frame $work/frame.bmp"

game_start "$work" "./$name"
# A few hundred frames of software rendering: seconds on a fast machine, minutes on a slow one.
game_wait_exit 240 || fail "$name did not end within 240 s of its start, asked for frame $frame"
((GameStatus == 0)) || fail "$name ended with exit code $GameStatus"
grep -qaF "OpenGL  : Frame $frame saved to $work/frame.bmp" "$work/XLOG.txt" ||
    fail "no log line says that frame $frame was saved"

# Kept before it is judged, so a failed picture can be looked at.
mkdir -p "$frames"
cp "$work/frame.bmp" "$frames/$backend-$name.bmp"
for look in "${looks[@]}"; do
    read -r -a words <<<"$look"
    answer=$("$shot" "${words[0]}" "$work/frame.bmp" "${words[@]:1:${#words[@]}-2}") ||
        fail "shot could not read the picture of frame $frame"
    ((answer >= ${words[-1]})) || fail "the picture of frame $frame does not show its signature: $look (found $answer)"
done
if [[ $backend == gl1 ]]; then
    echo "PASS: frame $frame of $name kept in $frames/$backend-$name.bmp, ${#looks[@]} signatures shown"
    exit 0
fi

reference=$gl1_frames/gl1-$name.bmp
if [[ ! -f $reference ]]; then
    echo "SKIP: no picture of the gl1 build in $reference"
    exit 77
fi
read -r mean share < <("$shot" apart "$reference" "$work/frame.bmp" 8) ||
    fail "shot could not compare $reference with the picture of frame $frame"
verdict="mean difference $mean steps, $share % of pixels off by more than 8"
awk -v m="$mean" -v s="$share" 'BEGIN { exit !(m <= 1 && s <= 0.5) }' ||
    fail "$backend draws frame $frame of $name unlike gl1: $verdict"
echo "PASS: $backend draws frame $frame of $name as gl1 does: $verdict"
