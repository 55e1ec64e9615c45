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

# Where things are on the screen. The fixed camera looks down -z from world (17, -10, 30) with a
# 45-degree field over 768 rows: 30.9 pixels a unit at the level's back (z 0). The hero figure
# stands about 0.6 in front of that, where a unit is 30.9 * 30 / 29.4 = 31.5 pixels; screen x of
# world x is 512 + (x - 17) * 31.5 and screen y of world y is 384 - (y + 10) * 31.5 there. Cell
# (x, y) spans world x..x+1 and -y..-y+1.
Unit=31.5
StartX=3
StartY=21
LadderX=6
cell_left() { awk -v x="$1" -v u=$Unit 'BEGIN { printf "%.1f\n", 512 + (x - 17) * u }'; }
row_top() { awk -v y="$1" -v u=$Unit 'BEGIN { printf "%.1f\n", 384 + (y - 11) * u }'; }
# Rows 20 to 22 around the hero's row, across the playing field: where it walks.
Walk=(20 "$(row_top 20 | cut -d. -f1)" 986 $((3 * 32)))
# Everything below the heads-up text, whose frame counter changes on its own.
Scene=(0 120 1024 648)

# A settled picture after "new" is the reference for the hero's walk: comparing a later picture
# with it shows two figures' worth of difference, where the hero was and where it is.
StartCentre=''

# walk_runs FRAME: the runs of columns in which FRAME differs from the picture after "new".
walk_runs() {
    "$Shot" runs "$Shots/new.bmp" "$1" x "${Walk[@]}" 40
}

# hero_column FRAME: the hero's column in cells, from the run of difference farthest from where
# it started.
hero_column() {
    local centre
    centre=$(walk_runs "$1" | awk -v s="$StartCentre" '
        { d = $3 - s; if (d < 0) d = -d; if (d > best) { best = d; c = $3 } }
        END { if (best > 20) print c }')
    [[ -n $centre ]] || fail "the hero is not to be seen away from its start cell in ${1##*/}"
    awk -v c="$centre" -v s="$StartCentre" -v x0=$StartX -v u=$Unit 'BEGIN { printf "%.2f\n", x0 + (c - s) / u }'
}

# climb_rows REFERENCE FRAME X: how many rows apart the hero's head is in the two pictures, from
# the topmost rows of the highest and lowest runs of difference in the hero's column at pixel X.
climb_rows() {
    "$Shot" runs "$1" "$2" y $(($3 - 20)) 130 40 615 40 |
        awk -v u=$Unit 'NR == 1 { top = $1 } { bottom = $1; n++ } END { printf "%.2f\n", (n >= 2 ? (bottom - top) / u : 0) }'
}

# A screenshot0001.bmp that is already there must be left alone: F takes the first free number.
printf 'not a screenshot\n' >"$Work/screenshot0001.bmp"

session_start
settle menu 600 240 424 260
menu=$Shots/menu.bmp

# ---- New -----------------------------------------------------------------------------------
level_changed() {
    grab click
    fp "$("$Shot" diff "$menu" "$Shots/click.bmp" 20 130 700 570) > 5"
}
mouse_to 900 275
hold_button 1
wait_for 30 "$GamePid" level_changed || fail "the level on screen did not change after a click on \"new\""
release_button 1
# The menu slides out for good; the scene then stands still.
settle new "${Scene[@]}"

hold_key Right
held_from=$(now_ms)
moved_off_start() {
    grab walking
    [[ -n $(walk_runs "$Shots/walking.bmp") ]]
}
wait_for 20 "$GamePid" moved_off_start || fail "the hero did not move while Right was held"
# About a second of walking: the press is the stimulus, its length is measured, not assumed.
sleep_until=$((held_from + 1000))
while (($(now_ms) < sleep_until)); do sleep 0.05; done
release_key Right
held_ms=$(($(now_ms) - held_from))
settle right "${Walk[@]}"

mapfile -t runs < <(walk_runs "$Shots/right.bmp")
((${#runs[@]} == 2)) || fail "expected the hero at two places (start, now), the difference has ${#runs[@]} runs: ${runs[*]}"
read -r _ _ StartCentre _ <<<"${runs[0]}"
read -r _ _ start_y _ <<<"$("$Shot" runs "$Shots/new.bmp" "$Shots/right.bmp" y 20 500 100 268 40 | head -n 1)"
left=$(cell_left $StartX) right=$(cell_left $((StartX + 1)))
top=$(row_top $StartY) bottom=$(row_top $((StartY + 1)))
fp "$StartCentre >= $left && $StartCentre <= $right && $start_y >= $top && $start_y <= $bottom" ||
    fail "after \"new\" the hero stood at pixel ($StartCentre, $start_y), outside the start cell ($StartX, $StartY) at x $left..$right, y $top..$bottom"
echo "PASS: after \"new\" the hero stood on the start cell ($StartX, $StartY) of l1, at pixel ($StartCentre, $start_y)"

column=$(hero_column "$Shots/right.bmp")
# The update rate is 50 a second whatever the frame rate (the engine catches up), so the distance
# follows from how long the key was down; the game sees the press and the release up to a frame
# late, which the margin covers.
expected=$(awk -v ms="$held_ms" 'BEGIN { printf "%.2f\n", ms / 1000 * 5 }')
walked=$(awk -v c="$column" -v s=$StartX 'BEGIN { printf "%.2f\n", c - s }')
fp "$walked >= $expected - 2 && $walked <= $expected + 2" ||
    fail "Right held for $held_ms ms moved the hero $walked cells, expected about $expected (5 cells a second)"
echo "PASS: Right held for $held_ms ms moved the hero $walked cells (5 a second gives $expected)"

# ---- To the ladder -------------------------------------------------------------------------
# The hero climbs where its column rounds to the ladder's. Presses of a length that should cover
# most of the way, each followed by a look, bring it there whatever the frame rate.
scale=1
foot=$Shots/right.bmp
for attempt in 1 2 3 4 5 6 7 8; do
    off=$(awk -v c="$column" -v t=$LadderX 'BEGIN { printf "%.2f\n", c - t }')
    fp "$off >= -0.3 && $off <= 0.3" && break
    key=Right
    fp "$off > 0" && key=Left
    seconds=$(awk -v o="$off" -v f=$scale 'BEGIN { o = o < 0 ? -o : o; s = o / 5 * 0.8 * f; printf "%.2f\n", s < 0.1 ? 0.1 : s }')
    hold_key $key
    sleep "$seconds"
    release_key $key
    settle steer$attempt "${Walk[@]}"
    foot=$Shots/steer$attempt.bmp
    before=$column
    column=$(hero_column "$foot")
    # A press that fell between two updates moved nothing; the next one is longer.
    fp "$before == $column" && scale=$((scale * 2))
done
fp "$column >= $LadderX - 0.3 && $column <= $LadderX + 0.3" ||
    fail "could not bring the hero to the ladder's column $LadderX; it is at $column"
echo "hero at column $column, on the ladder"

# ---- Climbing ------------------------------------------------------------------------------
hero_x=$(awk -v c="$column" -v u=$Unit 'BEGIN { printf "%d\n", 512 + (c + 0.5 - 17) * u }')
climbed_to_top() {
    grab climbing
    fp "$(climb_rows "$foot" "$Shots/climbing.bmp" "$hero_x") >= 3.9"
}
hold_key Up
wait_for 30 "$GamePid" climbed_to_top || fail "Up on the ladder did not take the hero four rows up"
# Held on a while at the top, the hero must not climb any further.
sleep 0.6
release_key Up
settle top "${Scene[@]}"
rows=$(climb_rows "$foot" "$Shots/top.bmp" "$hero_x")
fp "$rows >= 3.85 && $rows <= 4.15" ||
    fail "Up held took the hero $rows rows up the ladder; expected 4 (rows 21 to 18 are ladder, out on top onto row 17)"
echo "PASS: Up climbed the hero $rows rows, out over the top of the ladder onto row 17"

down_far() {
    grab descending
    fp "$(climb_rows "$Shots/top.bmp" "$Shots/descending.bmp" "$hero_x") >= 3.3"
}
hold_key Down
wait_for 30 "$GamePid" down_far || fail "Down did not take the hero back down the ladder"
sleep 0.6
release_key Down
settle bottom "${Scene[@]}"
rows=$(climb_rows "$Shots/top.bmp" "$Shots/bottom.bmp" "$hero_x")
# Down needs a ladder in the row below the hero's rounded row: it stops once that row rounds to
# 21, at 20.5 or 20.6, above the floor row 22 of bricks.
fp "$rows >= 3.35 && $rows <= 3.75" ||
    fail "Down held took the hero $rows rows down; expected 3.5 to 3.6 (it stops where its row rounds to 21)"
echo "PASS: Down brought the hero $rows rows down the ladder, to where its row rounds to 21"

# ---- Cameras -------------------------------------------------------------------------------
# The fly camera starts where the fixed one stands and turns only with the mouse (a tenth of a
# degree a count), so the switch shows once the pointer moves: it is nudged right, 10 pixels at a
# time, while waiting.
fixed=$Shots/bottom.bmp
PointerX=300
mouse_to $PointerX 400
nudge() {
    PointerX=$((PointerX + 10))
    mouse_to $PointerX 400
}
turned_away() {
    nudge
    grab fly
    fp "$("$Shot" diff "$fixed" "$Shots/fly.bmp" "${Scene[@]}") > 1"
}
# A turn seen after Q is let go proves that the game has read the keyboard since, so the next
# press of Q is a new one.
turned_on() {
    nudge
    grab turned
    fp "$("$Shot" diff "$Shots/fly.bmp" "$Shots/turned.bmp" "${Scene[@]}") > 0.2"
}
view_back() {
    grab back
    fp "$("$Shot" diff "$fixed" "$Shots/back.bmp" "${Scene[@]}") < 0.5"
}
fly_view() {
    hold_key q
    wait_for 20 "$GamePid" turned_away || fail "after Q the view did not turn with the mouse: no fly camera"
    release_key q
    wait_for 20 "$GamePid" turned_on || fail "the fly camera stopped turning with the mouse"
}
fly_view
hold_key q
wait_for 20 "$GamePid" view_back ||
    fail "Q twice did not give back the fixed view (mean difference $("$Shot" diff "$fixed" "$Shots/back.bmp" "${Scene[@]}"))"
release_key q
echo "PASS: Q switched to the fly camera (it turned with the mouse) and back to the same fixed view"

# ---- Screenshot ----------------------------------------------------------------------------
hold_key f
wait_for 20 "$GamePid" log_has 'Game    : Screenshot saved to screenshot0002.bmp' ||
    fail "F logged no \"Screenshot saved to screenshot0002.bmp\""
release_key f
grab window
[[ $(cat "$Work/screenshot0001.bmp") == 'not a screenshot' ]] || fail "F overwrote screenshot0001.bmp"
saved=$Work/screenshot0002.bmp
size=$(stat -c %s "$saved")
((size == 54 + 1024 * 3 * 768)) || fail "screenshot0002.bmp has $size bytes, expected $((54 + 1024 * 3 * 768))"
[[ $("$Shot" size "$saved") == '1024 768 24' ]] || fail "screenshot0002.bmp is not a 1024x768 24-bit BMP: $("$Shot" size "$saved")"
# The same picture as the window, rows in the right order.
difference=$("$Shot" diff "$saved" "$Shots/window.bmp" "${Scene[@]}")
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
grep -vaF "$line" "$Work/XLOG.txt" >"$Work/XLOG-rest.txt"
xlog_check "$Work/XLOG-rest.txt" || exit 1
echo "PASS: Escape in the fly camera ended the game with exit code 0; XLOG.txt as expected"
