#!/usr/bin/env bash
# End-to-end: playing the real game, seen through its window's pixels and its log. "new" puts the
# hero on level l1's start cell (3, 21); holding Right moves it 0.1 cell an update (5 cells a
# second); on the ladder of column 6 Up climbs it four rows and out over the top onto row 17,
# and Down brings it back until the row below its own is no longer a ladder; Q twice gives back
# the same view; F saves the frame as the first free screenshotNNNN.bmp and logs it; Escape in
# the fly camera ends the game with exit code 0 and the log as expected.
#   play_test.sh GAME SHOT
set -euo pipefail
export LC_ALL=C
# shellcheck source=tests/e2e/session.sh
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
session_init "$1" "$2"

# Where the hero is on the screen comes from scripts/watch.sh (cell_left, row_top, hero_*).
StartX=3
StartY=21
LadderX=6
# Everything below the heads-up text, whose frame counter changes on its own.
Scene=(0 120 1024 648)

# A screenshot0001.bmp that is already there must be left alone: F takes the first free number.
printf 'not a screenshot\n' >"$Work/screenshot0001.bmp"

session_start
watch_settle menu 600 240 424 260
menu=$Pictures/menu.bmp

# ---- New -----------------------------------------------------------------------------------
level_changed() {
    watch_grab click
    fp "$("$Shot" diff "$menu" "$Pictures/click.bmp" 20 130 700 570) > 5"
}
game_mouse_to 900 275
game_hold_button 1
wait_for 30 "$GamePid" level_changed || fail "the level on screen did not change after a click on \"new\""
game_release_button 1
# The menu slides out for good; the scene then stands still.
watch_settle new "${Scene[@]}"

# The picture after "new" is the reference for the hero's walk: comparing a later picture with
# it shows two figures' worth of difference, where the hero was and where it is. About two seconds
# of walking, and on until the hero is clear of its start: the press is the stimulus; its length is
# measured, not assumed.
hero_walk_begin "$Pictures/new.bmp" $StartX $StartY
hero_walk_clear 2000
held_ms=$HeroHeldMs
start_x=$HeroStartCentre start_y=$HeroStartMiddle
left=$(cell_left $StartX) right=$(cell_left $((StartX + 1)))
top=$(row_top $StartY) bottom=$(row_top $((StartY + 1)))
fp "$start_x >= $left && $start_x <= $right && $start_y >= $top && $start_y <= $bottom" ||
    fail "after \"new\" the hero stood at pixel ($start_x, $start_y), outside the start cell ($StartX, $StartY) at x $left..$right, y $top..$bottom"
echo "PASS: after \"new\" the hero stood on the start cell ($StartX, $StartY) of l1, at pixel ($start_x, $start_y)"

column=$(hero_column "$Pictures/right.bmp")
# The update rate is 50 a second whatever the frame rate (the engine catches up), so the distance
# follows from how long the key was down. The game reads the keyboard once a frame and then runs
# every update due since the last one, so it may count the press and the release each up to a frame
# early or late: the margin is half a cell (the measurement, the update step) and the walk of twice
# the longest wait seen between two different pictures.
expected=$(awk -v ms="$held_ms" 'BEGIN { printf "%.2f\n", ms / 1000 * 5 }')
margin=$(awk -v gap="$HeroFrameGapMs" 'BEGIN { printf "%.2f\n", 0.5 + 2 * gap / 1000 * 5 }')
walked=$(awk -v c="$column" -v s=$StartX 'BEGIN { printf "%.2f\n", c - s }')
fp "$walked >= $expected - $margin && $walked <= $expected + $margin" ||
    fail "Right held for $held_ms ms moved the hero $walked cells, expected $expected +- $margin (5 cells a second; frames up to $HeroFrameGapMs ms apart)"
echo "PASS: Right held for $held_ms ms moved the hero $walked cells (5 a second gives $expected +- $margin)"

# ---- To the ladder -------------------------------------------------------------------------
hero_walk_to $LadderX "$Pictures/right.bmp"
foot=$HeroFoot
echo "hero at column $HeroColumn, on the ladder"

# ---- Climbing ------------------------------------------------------------------------------
hero_x=$(hero_screen_x "$HeroColumn")
climbed_to_top() {
    watch_grab climbing
    fp "$(hero_climb_rows "$foot" "$Pictures/climbing.bmp" "$hero_x") >= 3.9"
}
game_hold_key Up
wait_for 30 "$GamePid" climbed_to_top ||
    fail "Up on the ladder took the hero $(hero_climb_rows "$foot" "$Pictures/climbing.bmp" "$hero_x") rows up, not 4"
# Held on a while at the top, the hero must not climb any further.
sleep 0.6
game_release_key Up
watch_settle top "${Scene[@]}"
rows=$(hero_climb_rows "$foot" "$Pictures/top.bmp" "$hero_x")
fp "$rows >= 3.85 && $rows <= 4.15" ||
    fail "Up held took the hero $rows rows up the ladder; expected 4 (rows 21 to 18 are ladder, out on top onto row 17)"
echo "PASS: Up climbed the hero $rows rows, out over the top of the ladder onto row 17"

down_far() {
    watch_grab descending
    fp "$(hero_climb_rows "$Pictures/top.bmp" "$Pictures/descending.bmp" "$hero_x") >= 3.3"
}
game_hold_key Down
wait_for 30 "$GamePid" down_far ||
    fail "Down took the hero $(hero_climb_rows "$Pictures/top.bmp" "$Pictures/descending.bmp" "$hero_x") rows back down the ladder, not 3.5"
sleep 0.6
game_release_key Down
watch_settle bottom "${Scene[@]}"
rows=$(hero_climb_rows "$Pictures/top.bmp" "$Pictures/bottom.bmp" "$hero_x")
# Down needs a ladder in the row below the hero's rounded row: it stops once that row rounds to
# 21, at 20.5 or 20.6, above the floor row 22 of bricks.
fp "$rows >= 3.35 && $rows <= 3.75" ||
    fail "Down held took the hero $rows rows down; expected 3.5 to 3.6 (it stops where its row rounds to 21)"
echo "PASS: Down brought the hero $rows rows down the ladder, to where its row rounds to 21"

# ---- Cameras -------------------------------------------------------------------------------
# The fly camera starts where the fixed one stands and turns only with the mouse (a tenth of a
# degree a count), so the switch shows once the pointer moves: it is nudged right, 10 pixels at a
# time and back to the left once near the window's right edge, while waiting.
fixed=$Pictures/bottom.bmp
PointerX=300
game_mouse_to $PointerX 400
nudge() {
    PointerX=$((PointerX >= 990 ? 300 : PointerX + 10))
    game_mouse_to $PointerX 400
}
turned_away() {
    nudge
    watch_grab fly
    fp "$("$Shot" diff "$fixed" "$Pictures/fly.bmp" "${Scene[@]}") > 1"
}
# A turn seen after Q is let go proves that the game has read the keyboard since, so the next
# press of Q is a new one.
turned_on() {
    nudge
    watch_grab turned
    fp "$("$Shot" diff "$Pictures/fly.bmp" "$Pictures/turned.bmp" "${Scene[@]}") > 0.2"
}
view_back() {
    watch_grab back
    fp "$("$Shot" diff "$fixed" "$Pictures/back.bmp" "${Scene[@]}") < 0.5"
}
fly_view() {
    game_hold_key q
    wait_for 20 "$GamePid" turned_away || fail "after Q the view did not turn with the mouse: no fly camera"
    game_release_key q
    wait_for 20 "$GamePid" turned_on || fail "the fly camera stopped turning with the mouse"
}
fly_view
game_hold_key q
wait_for 20 "$GamePid" view_back ||
    fail "Q twice did not give back the fixed view (mean difference $("$Shot" diff "$fixed" "$Pictures/back.bmp" "${Scene[@]}"))"
game_release_key q
echo "PASS: Q switched to the fly camera (it turned with the mouse) and back to the same fixed view"

# ---- Screenshot ----------------------------------------------------------------------------
game_hold_key f
wait_for 20 "$GamePid" log_has 'Game    : Screenshot saved to screenshot0002.bmp' ||
    fail "F logged no \"Screenshot saved to screenshot0002.bmp\""
game_release_key f
watch_grab window
[[ $(cat "$Work/screenshot0001.bmp") == 'not a screenshot' ]] || fail "F overwrote screenshot0001.bmp"
saved=$Work/screenshot0002.bmp
size=$(stat -c %s "$saved")
((size == 54 + 1024 * 3 * 768)) || fail "screenshot0002.bmp has $size bytes, expected $((54 + 1024 * 3 * 768))"
[[ $("$Shot" size "$saved") == '1024 768 24' ]] || fail "screenshot0002.bmp is not a 1024x768 24-bit BMP: $("$Shot" size "$saved")"
# The same picture as the window, rows in the right order.
difference=$("$Shot" diff "$saved" "$Pictures/window.bmp" "${Scene[@]}")
fp "$difference < 0.5" || fail "screenshot0002.bmp differs from the window (mean difference $difference)"
echo "PASS: F saved the frame as screenshot0002.bmp (1024x768, 24-bit, as on screen) and logged it"

# ---- Escape --------------------------------------------------------------------------------
fly_view
game_hold_key_until_exit Escape 30 || fail "the game did not end within 30 s of Escape in the fly camera"
((GameStatus == 0)) || fail "the game ended with exit code $GameStatus after Escape"
line='Game    : Screenshot saved to screenshot0002.bmp'
mapfile -t found < <(grep -naF "$line" "$Work/XLOG.txt" | cut -d: -f1)
start=$(grep -naF 'Engine  : Main Loop start' "$Work/XLOG.txt" | cut -d: -f1)
stop=$(grep -naF 'Engine  : Main Loop stop' "$Work/XLOG.txt" | cut -d: -f1)
((${#found[@]} == 1 && found[0] > start && found[0] < stop)) ||
    fail "expected one screenshot line inside the main loop, found it on lines ${found[*]:-none}"
grep -vaF "$line" "$Work/XLOG.txt" >"$Work/XLOG-played.txt"
xlog_without_saved_game "$Work/XLOG-played.txt" "$Work/XLOG-rest.txt" || exit 1
xlog_check "$Work/XLOG-rest.txt" || exit 1
echo "PASS: Escape in the fly camera ended the game with exit code 0; XLOG.txt as expected"
