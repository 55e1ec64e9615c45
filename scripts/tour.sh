#!/usr/bin/env bash
# The scripted tour: plays Vexmire 3D from build/ on the X display in DISPLAY without a person, as
# run.sh does where there is no screen, and keeps pictures of it as PNG files in BUILD/tour/: the
# menu sliding in and at rest, a lit button, the hero after "new", walking and up a ladder, the fly
# camera, and a screenshot the game saves itself (F). Escape ends it with exit code 0. It watches
# the window with tools/shot and converts pictures with tools/bmp2png, both built with the game.
#   scripts/tour.sh [BUILD_FOLDER]
set -euo pipefail
export LC_ALL=C
here=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source=scripts/game.sh
source "$here/game.sh"
# shellcheck source=scripts/watch.sh
source "$here/watch.sh"

build=$(realpath "${1:-$here/../build}")
Shot=$build/tools/shot
converter=$build/tools/bmp2png
for program in "$build/vexmire3d" "$Shot" "$converter"; do
    if [[ ! -x $program ]]; then
        echo "tour: $program is missing; build first (scripts/build.sh game)" >&2
        exit 1
    fi
done
tour=$build/tour
Pictures=$(mktemp -d "${TMPDIR:-/tmp}/vexmire3d-tour.XXXXXX")
# The tour plays with settings and a saved game of its own, not the player's.
export XDG_CONFIG_HOME=$Pictures/config
trap 'game_kill; rm -rf "$Pictures"' EXIT

fail() {
    echo "tour: $*" >&2
    exit 1
}

Kept=0
# keep NAME PICTURE: PICTURE becomes tour/NN-NAME.png.
keep() {
    local name
    Kept=$((Kept + 1))
    printf -v name '%02d-%s.png' "$Kept" "$1"
    "$converter" "$2" "$tour/$name" || fail "could not write $tour/$name"
    echo "tour: $name"
}

log_has() {
    grep -qaF -- "$1" "$build/XLOG.txt" 2>/dev/null
}

rm -rf "$tour"
mkdir -p "$tour"

game_start "$build" ./vexmire3d
game_wait_window 60 || fail "the window \"$GameTitle\" did not appear within 60 s"
echo "tour: the window \"$GameTitle\" is open ($(game_geometry | awk '{print $3 "x" $4 " at " $1 "," $2}'))"
# The game empties XLOG.txt before its window opens, so an old log cannot answer this.
wait_for 60 "$GamePid" log_has 'Engine  : Main Loop start' || fail "the game's main loop did not start within 60 s"
game_focus

# The menu slides in from the right; one picture on the way, one at rest.
watch_settle menu 600 240 424 260
mapfile -t frames < <(awk '{ print $1 }' "$Pictures/menu.list")
drawn=()
for number in "${frames[@]}"; do
    fp "$(brightness "$Pictures/menu/$number.bmp" 0 0 1024 768) > 1" && drawn+=("$Pictures/menu/$number.bmp")
done
# Every drawn picture before the last shows the buttons on their way in.
if ((${#drawn[@]} >= 2)); then
    keep menu-sliding-in "${drawn[(${#drawn[@]} - 1) / 2]}"
fi
keep menu "$Pictures/menu.bmp"

# The "new" band lights up under the pointer.
plain=$(brightness "$Pictures/menu.bmp" 800 258 200 32)
lit() {
    watch_grab lit
    fp "$(brightness "$Pictures/lit.bmp" 800 258 200 32) > $plain + 15"
}
game_mouse_to 900 275
wait_for 20 "$GamePid" lit || fail "the \"new\" button did not light up under the pointer"
keep new-game-lit "$Pictures/lit.bmp"

# "new": level l1 with the hero on its start cell (3, 21).
level_changed() {
    watch_grab click
    fp "$("$Shot" diff "$Pictures/menu.bmp" "$Pictures/click.bmp" 20 130 700 570) > 5"
}
game_hold_button 1
wait_for 30 "$GamePid" level_changed || fail "the level did not change after a click on \"new\""
game_release_button 1
watch_settle new 0 120 1024 648
keep level-1 "$Pictures/new.bmp"

# A walk to the right, then to the ladder of column 6 and up it, out onto row 17.
hero_walk_begin "$Pictures/new.bmp" 3 21
hero_walk_clear 1000
keep walked-right "$Pictures/right.bmp"
hero_walk_to 6 "$Pictures/right.bmp"
hero_x=$(hero_screen_x "$HeroColumn")
climbed() {
    watch_grab climbing
    fp "$(hero_climb_rows "$HeroFoot" "$Pictures/climbing.bmp" "$hero_x") >= 3.9"
}
game_hold_key Up
wait_for 30 "$GamePid" climbed || fail "the hero did not climb the ladder"
game_release_key Up
watch_settle top 0 120 1024 648
keep climbed-the-ladder "$Pictures/top.bmp"

# Q: the fly camera. It starts where the fixed camera stands and turns with the mouse, a tenth of
# a degree a pixel counted from where the pointer was when the menu went (900, 275): the switch
# shows once the pointer moves. Then it turns right and down and flies forward with W.
fixed=$Pictures/top.bmp
PointerX=600
game_mouse_to $PointerX 300
# The pointer goes on moving, back and forth within the window, until the game shows the turn.
turned() {
    PointerX=$((PointerX >= 990 ? 600 : PointerX + 10))
    game_mouse_to $PointerX 300
    watch_grab fly
    fp "$("$Shot" diff "$fixed" "$Pictures/fly.bmp" 0 120 1024 648) > 1"
}
game_hold_key q
wait_for 20 "$GamePid" turned || fail "Q did not switch to the fly camera"
game_release_key q
game_mouse_to 1000 425
watch_settle aside 0 120 1024 648
# The camera flies a step each frame it draws, so W is held until it has come as far as the
# picture's change needs, however long a slow renderer takes.
game_hold_key w
flown() {
    watch_grab flying
    fp "$("$Shot" diff "$Pictures/aside.bmp" "$Pictures/flying.bmp" 0 120 1024 648) > 8"
}
wait_for 240 "$GamePid" flown ||
    fail "W did not move the fly camera (mean difference $("$Shot" diff "$Pictures/aside.bmp" "$Pictures/flying.bmp" 0 120 1024 648) within 240 s)"
game_release_key w
watch_settle flown 0 120 1024 648
keep fly-camera "$Pictures/flown.bmp"

# F: the game saves its frame itself, as the first free screenshotNNNN.bmp in its folder.
game_hold_key f
wait_for 20 "$GamePid" log_has 'Game    : Screenshot saved to ' || fail "F saved no screenshot"
game_release_key f
saved=$(grep -aF 'Game    : Screenshot saved to ' "$build/XLOG.txt" | tail -n 1 | tr -d '\r')
saved=${saved##* }
keep screenshot-by-the-game "$build/$saved"
# The picture is the tour's: it goes, its PNG stays.
rm -f "$build/$saved"

echo "tour: holding Escape"
game_hold_key_until_exit Escape 20 || fail "the game did not end within 20 s of Escape"
((GameStatus == 0)) || fail "the game ended with exit code $GameStatus"
echo "tour: the game ended with exit code 0; $Kept pictures of the tour are in $tour"
