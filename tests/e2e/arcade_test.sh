#!/usr/bin/env bash
# End-to-end: the game under the arcade rules, played through its window as a player would, on
# small test levels written over Data/Levels/a1.txtx (and a2, a3) of the test's own copy. One
# case per run:
#   fall      Arcade is chosen in the options window (saved in settings.txt); on New the hero
#             walks left off his ledge, falls through the gap and lands on the floor below, where
#             the saved game finds him after Escape.
#   rope      driven by the scripted gamepad alone: the hero walks right off his ledge onto a
#             rope, along it hand over hand (still on its row), and down lets go: he lands on the
#             floor below.
#   chests    a chest walked into is taken: the log counts it, the heads-up text changes and the
#             chest is gone from the picture. Escape saves the game; the next run's Load shows the
#             chest still gone, and the last chest finishes the level: the next one comes.
#   best      three one-chest levels played through lead back to the menu; the best times are
#             kept in besttimes.txt and, in a second run in which the first level is played
#             slower, stay the first run's, as the log's line says and the menu shows.
#   arcade_test.sh CASE GAME SHOT
set -euo pipefail
export LC_ALL=C
mode=$1
# shellcheck source=tests/e2e/session.sh
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
session_init "$2" "$3"
# shellcheck source=tests/e2e/menu_gui.sh
source "$(dirname "${BASH_SOURCE[0]}")/menu_gui.sh"

# level_write FILE: the 22 lines of 32 cells on standard input ('.' empty, '#' brick, 'H' ladder,
# '~' rope, '@' start, '$' chest) as the level file's 704 bytes.
level_write() {
    tr -d '\n' | tr '.#=H~@$' '\000\001\002\003\004\005\011' >"$1"
    (($(stat -c %s "$1") == 704)) || fail "the test level $1 is not 704 bytes"
}

# The ledge level: the start on a ledge of three bricks in row 11, a gap on its left, a rope to
# its right in row 10 (columns 6 to 12), two chests on the floor (FLOOR, by default these).
ledge_level() {
    local row floor=${2:-'.....$.....$....................'}
    for row in $(seq 1 22); do
        case $row in
        10) echo '...@.~~~~~~~....................' ;;
        11) echo '..###...........................' ;;
        21) echo "$floor" ;;
        22) echo '################################' ;;
        *) echo '................................' ;;
        esac
    done | level_write "$1"
}

# One chest two cells to the right of the start, on the floor.
tiny_level() {
    local row
    for row in $(seq 1 22); do
        case $row in
        21) echo '..@.$...........................' ;;
        22) echo '################################' ;;
        *) echo '................................' ;;
        esac
    done | level_write "$1"
}

Levels=$Work/Data/Levels
case $mode in
fall | chests) ledge_level "$Levels/a1.txtx" ;;
# A wall on the floor and the chest out of the way: a hero that missed the rope cannot wander
# off, finish the level and change the picture.
rope) ledge_level "$Levels/a1.txtx" '.............#................$.' ;;
best) for n in 1 2 3; do tiny_level "$Levels/a$n.txtx"; done ;;
*) fail "unknown case '$mode'" ;;
esac

mkdir -p "$Config"
# The player chose Arcade in an earlier run (the fall case chooses it in the window instead).
if [[ $mode != fall ]]; then
    printf 'vexmire3d settings 1\nfullscreen 0\nmusic 0\nsounds 1\nmousespeed 1\nrules arcade\n' >"$Config/settings.txt"
fi

# cell_rect X Y: the middle of cell (X, Y) on the fixed view, where the hero's figure stands.
cell_rect() {
    local left top
    left=$(cell_left "$1") top=$(row_top "$2")
    echo "$((${left%.*} + 10)) $((${top%.*} + 6)) 12 20"
}
# hero_in REFERENCE X Y: the window now differs from REFERENCE (where cell (X, Y) is empty) in the
# middle of that cell as much as the hero's figure makes it.
hero_in() {
    local rect
    read -ra rect <<<"$(cell_rect "$2" "$3")"
    watch_grab now
    fp "$("$Shot" diff "$1" "$Pictures/now.bmp" "${rect[@]}") > 25"
}
# cell_same A B X Y, cell_differs A B X Y: cell (X, Y) in pictures A and B.
cell_diff() {
    local rect
    read -ra rect <<<"$(cell_rect "$3" "$4")"
    "$Shot" diff "$1" "$2" "${rect[@]}"
}

# saved FIELD: the value of FIELD in the saved game.
saved() { awk -v f="$1" '$1 == f { print $2 }' "$Config/savegame.txt"; }

run_start() {
    : >"$Work/XLOG.txt"
    session_start
    watch_settle menu 600 240 424 260
    menu=$Pictures/menu.bmp
}

run_end_escape() {
    game_hold_key_until_exit Escape 30 || fail "the game did not end within 30 s of Escape"
    ((GameStatus == 0)) || fail "the game ended with exit code $GameStatus after Escape"
}

# new_game NAME: "new", until the first level's begins in the log; its settled picture is NAME.
new_game() {
    menu_press 275 log_has 'Game    : Arcade level 1 begins'
    game_mouse_to 100 700
    watch_settle "$1" "${Scene[@]}"
}

case $mode in
fall)
    run_start
    menu_press 420 differs "$menu" options "${OptionsArea[@]}"
    options=$Pictures/options.bmp
    arcade_marked() { differs "$options" arcade 500 282 24 24; }
    gui_click 508 296
    wait_for 30 "$GamePid" arcade_marked || fail "a click on \"Arcade\" did not mark it"
    gui_click "${OptionsOk[@]}"
    wait_for 30 "$GamePid" log_has "Game    : Settings saved to $Config/settings.txt" || fail "OK did not save the settings"
    [[ $(cat "$Config/settings.txt") == *$'\nrules arcade' ]] || fail "settings.txt holds: $(cat "$Config/settings.txt")"
    wait_for 30 "$GamePid" menu_back || fail "OK in the options window did not bring the menu back"
    new_game start
    game_hold_key Left
    wait_for 20 "$GamePid" hero_in "$Pictures/start.bmp" 2 21 || fail "the hero did not land on the floor in cell (2, 21)"
    game_release_key Left
    run_end_escape
    # Left was held on after the landing, so he may have walked on a little, not back up.
    [[ $(saved heroy) == 21 ]] && fp "$(saved herox) >= 1 && $(saved herox) <= 2.4" ||
        fail "the saved game has the hero at $(saved herox), $(saved heroy), not on the floor below the gap"
    [[ $(head -n 1 "$Config/savegame.txt") == 'vexmire3d savegame 3' ]] || fail "the saved game is not an arcade one"
    echo "PASS: Arcade chosen in Options; the hero walked off the ledge, fell through the gap and landed on the floor (2, 21)"
    ;;

rope)
    Pad=$Work/pad.txt
    : >"$Pad"
    export ORVEX_TEST_GAMEPAD=$Pad
    pad_step() { printf '%s\n' "$@" >>"$Pad"; }
    pad_press() { pad_step "0 button $1 1" "150 button $1 0"; }
    run_start
    pad_press down # the highlight on "new"
    pad_press a
    wait_for 30 "$GamePid" log_has 'Game    : Arcade level 1 begins' || fail "A on \"new\" began no arcade level"
    watch_settle start "${Scene[@]}"
    start=$Pictures/start.bmp
    pad_step "0 button right 1"
    wait_for 20 "$GamePid" hero_in "$start" 9 10 || fail "the hero did not go along the rope to column 9"
    pad_step "0 button right 0"
    watch_settle along "${Scene[@]}"
    fp "$("$Shot" diff "$start" "$Pictures/along.bmp" "${Scene[@]}") < 1" || fail "the level on the screen changed"
    # Still on the rope's row: nothing below him in column 9 down to the floor.
    hero_in "$start" 9 10 || fail "the hero left the rope's row"
    for row in 11 15 21; do
        fp "$(cell_diff "$start" "$Pictures/along.bmp" 9 "$row") < 5" || fail "the hero is seen in row $row, not on the rope"
    done
    pad_press down
    wait_for 20 "$GamePid" hero_in "$start" 9 21 || fail "down on the rope did not drop the hero onto the floor (9, 21)"
    echo "PASS: the gamepad walked the hero onto the rope, along it to column 9, and down dropped him to the floor"
    ;;

chests)
    run_start
    new_game start
    start=$Pictures/start.bmp
    hud=(0 20 600 100)
    game_hold_key Left
    wait_for 20 "$GamePid" hero_in "$start" 2 21 || fail "the hero did not land on the floor"
    game_release_key Left
    watch_settle landed "${Scene[@]}"
    watch_grab hud_before
    game_hold_key Right
    wait_for 20 "$GamePid" hero_in "$start" 9 21 || fail "the hero did not walk to column 9"
    game_release_key Right
    log_has 'Game    : Chest taken in column 6, row 21: 1 of 2' || fail "the chest in column 6 was not taken"
    watch_settle taken "${Scene[@]}"
    taken=$Pictures/taken.bmp
    fp "$(cell_diff "$start" "$taken" 6 21) > 10" || fail "the chest is still to be seen in cell (6, 21)"
    fp "$(cell_diff "$start" "$taken" 12 21) < 1" || fail "the other chest changed"
    watch_grab hud_after
    fp "$("$Shot" diff "$Pictures/hud_before.bmp" "$Pictures/hud_after.bmp" "${hud[@]}") > 0.2" ||
        fail "the heads-up text did not change with the chest taken"
    echo "PASS: the chest in column 6 was taken: counted 1 of 2, gone from the picture, the heads-up text changed"
    run_end_escape
    [[ $(saved collected) == 6:21 ]] || fail "the saved game's chests are: $(saved collected)"

    run_start
    menu_press 325 log_has 'Game    : Game loaded from '
    watch_settle loaded "${Scene[@]}"
    fp "$(cell_diff "$taken" "$Pictures/loaded.bmp" 6 21) < 3" || fail "after Load the chest in cell (6, 21) is back"
    fp "$(cell_diff "$start" "$Pictures/loaded.bmp" 12 21) < 1" || fail "after Load the chest in cell (12, 21) is gone"
    echo "PASS: Save (Escape), quit and Load kept the chest taken"
    game_hold_key Right
    wait_for 20 "$GamePid" log_has 'Game    : Arcade level 1 finished in ' || fail "the last chest did not finish the level"
    game_release_key Right
    log_has 'Game    : Chest taken in column 12, row 21: 2 of 2' || fail "the log does not count the second chest"
    log_has 'Game    : Arcade level 2 begins' || fail "the next level did not begin"
    next_level() { differs "$start" next "${Scene[@]}"; }
    wait_for 20 "$GamePid" next_level || fail "the next level is not on the screen"
    echo "PASS: the level's last chest finished it and the next level came"
    run_end_escape
    ;;

best)
    run_start
    watch_grab menu_first
    new_game start
    game_hold_key Right
    wait_for 60 "$GamePid" log_has 'Game    : Every arcade level is finished' || fail "the three levels were not finished"
    game_release_key Right
    # Away from the buttons, which light under the pointer that pressed "new".
    game_mouse_to 100 700
    wait_for 30 "$GamePid" menu_back || fail "after the last level the menu did not come back"
    for n in 1 2 3; do
        log_has "Game    : Arcade level $n finished in " || fail "no time for level $n"
    done
    first=$(awk '$1 == "level1" { print $2 }' "$Config/besttimes.txt")
    [[ -n $first ]] || fail "besttimes.txt holds no time for level 1: $(cat "$Config/besttimes.txt")"
    echo "PASS: the three levels finished in turn led back to the menu; level 1's best time is $first ms"
    run_end_escape
    [[ ! -e $Config/savegame.txt ]] || fail "a game was saved although the last level ended it"

    run_start
    watch_grab menu_second
    # Below the buttons, the menu now lists the best times.
    fp "$("$Shot" diff "$Pictures/menu_first.bmp" "$Pictures/menu_second.bmp" 780 520 244 60) > 0.5" ||
        fail "the menu does not show the best times"
    new_game again
    sleep 2 # played slower than the first time
    game_hold_key Right
    wait_for 20 "$GamePid" log_has 'Game    : Arcade level 1 finished in ' || fail "level 1 was not finished again"
    game_release_key Right
    seconds=$(awk -v m="$first" 'BEGIN { printf "%d.%02d s", m / 1000, (m % 1000) / 10 }')
    line=$(grep -aF 'Game    : Arcade level 1 finished in ' "$Work/XLOG.txt" | tr -d '\r')
    [[ $line == *", best time $seconds" ]] || fail "the second run's line is \"$line\", not with the best time $seconds"
    [[ $(awk '$1 == "level1" { print $2 }' "$Config/besttimes.txt") == "$first" ]] ||
        fail "besttimes.txt changed: $(cat "$Config/besttimes.txt")"
    echo "PASS: after a restart the best time of level 1 was still the first run's ($seconds)"
    run_end_escape
    ;;
esac
