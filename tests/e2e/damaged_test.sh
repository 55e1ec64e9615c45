#!/usr/bin/env bash
# End-to-end: the real game with broken content keeps running and ends cleanly.
#   level   Data/Levels/l1.txtx is missing: "new" leaves the start-up level l0 on screen and puts
#           the hero on l0's start cell (31, 17). Loading a level reports nothing, so the log must
#           be exactly the normal one.
#   assets  the hero's mesh and the heads-up font are cut to half their length: the mesh manager
#           ("Scene   : ") and the 2D drawing ("Draw2D  : ") each log why they refused the file,
#           the game plays on to "new" on level l1, and the log ends with its close line.
# Either way Escape ends the game with exit code 0.
#   damaged_test.sh level|assets GAME SHOT
set -euo pipefail
export LC_ALL=C
mode=$1
# shellcheck source=tests/e2e/session.sh
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
session_init "$2" "$3"

# half FILE: cuts FILE to half its length.
half() {
    local size
    size=$(stat -c %s "$1")
    truncate -s $((size / 2)) "$1"
}

case $mode in
level) rm "$Work/Data/Levels/l1.txtx" ;;
assets)
    half "$Work/Data/Mesh/chel/chel.mxs"
    half "$Work/Data/Fonts/bb.fon"
    ;;
*) fail "unknown mode '$mode'" ;;
esac

session_start
watch_settle menu 600 240 424 260
rest=$Pictures/menu.bmp

# "new": the pointer is seen on the band first, then the press is held until the menu leaves.
face() { brightness "$1" 800 258 200 32; }
plain=$(face "$rest")
lit() {
    watch_grab lit
    fp "$(face "$Pictures/lit.bmp") > $plain + 15"
}
leaving() {
    watch_grab leaving
    fp "$("$Shot" diff "$Pictures/lit.bmp" "$Pictures/leaving.bmp" 780 250 244 250) > 5"
}
game_mouse_to 900 275
wait_for 20 "$GamePid" lit || fail "the \"new\" button did not light up under the pointer"
game_hold_button 1
wait_for 30 "$GamePid" leaving || fail "the menu did not leave after a click on \"new\""
game_release_button 1
watch_settle new 0 120 1024 648

case $mode in
level)
    # Left of the menu, the picture is the start-up level's, unchanged.
    change=$("$Shot" diff "$rest" "$Pictures/new.bmp" 20 130 740 610)
    fp "$change < 0.5" || fail "the level on screen changed (mean difference $change) although l1 is missing"
    # The hero appears on l0's start cell, in the open below the menu's bands.
    top=$(row_top 17)
    mapfile -t runs < <("$Shot" runs "$rest" "$Pictures/new.bmp" x 20 "${top%.*}" 986 32 40)
    ((${#runs[@]} == 1)) || fail "expected the hero alone to appear in row 17, the difference has ${#runs[@]} runs: ${runs[*]}"
    read -r _ _ centre _ <<<"${runs[0]}"
    left=$(cell_left 31) right=$(cell_left 32)
    fp "$centre >= $left && $centre <= $right" ||
        fail "the hero appeared at x $centre, not on l0's start cell (31, 17) at x $left..$right"
    echo "PASS: without l1, \"new\" left l0 on screen and put the hero on its start cell (31, 17)"
    ;;
assets)
    change=$("$Shot" diff "$rest" "$Pictures/new.bmp" 20 130 740 610)
    fp "$change > 5" || fail "the level on screen did not change after \"new\" (mean difference $change)"
    echo "PASS: with a damaged hero mesh and font the game played on to level l1"
    ;;
esac

game_hold_key_until_exit Escape 30 || fail "the game did not end within 30 s of Escape"
((GameStatus == 0)) || fail "the game ended with exit code $GameStatus"

case $mode in
level)
    xlog_without_saved_game "$Work/XLOG.txt" "$Work/XLOG-rest.txt" || exit 1
    xlog_check "$Work/XLOG-rest.txt" || exit 1
    echo "PASS: exit code 0; XLOG.txt exactly as in a normal run, and the game saved on quitting"
    ;;
assets)
    # The font's refusal reads "В файле шрифта("...") несоотвецтвует версия" in code page 1251.
    font_line=$(iconv -f UTF-8 -t CP1251 <<<'Draw2D  : В файле шрифта("Data\Fonts\bb.fon") несоотвецтвует версия')
    mesh_line='Scene   : Damaged mesh file ("Data\Mesh\chel\chel.mxs"): blocks reach past the end of the file'
    for line in "$font_line" "$mesh_line"; do
        (($(grep -caF "$line" "$Work/XLOG.txt") == 1)) || fail "XLOG.txt does not hold once the line: $(xlog_quote "$line")"
    done
    for line in $'Texture : Create #3\tData\\Fonts\\bb.fon' $'Scene   : Load  SID: 3\tData\\Mesh\\chel\\chel.mxs' \
        'Error in'; do
        ! log_has "$line" || fail "XLOG.txt holds $(xlog_quote "$line") although the file is damaged"
    done
    # Every line ends in CR LF; the close line is the last and comes once.
    closing=$(tail -n 1 "$Work/XLOG.txt")
    [[ $closing == *'] "Orvex 4.0.0" log close'$'\r' ]] || fail "the log's last line is $(xlog_quote "$closing")"
    (($(grep -caF '"Orvex 4.0.0" log close' "$Work/XLOG.txt") == 1)) || fail "the close line is in the log more than once"
    log_has 'Engine  : Main Loop stop' || fail "no \"Main Loop stop\" in the log"
    echo "PASS: exit code 0; the mesh manager and the 2D drawing logged their refusals; the close line is last"
    ;;
esac
