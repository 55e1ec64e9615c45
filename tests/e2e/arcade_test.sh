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

# The ledge level: the start on a ledge of three bricks in row 11 (columns 3 to 5) with gaps on
# both sides; ROPE is row 10 and FLOOR row 21.
ledge_level() {
    local row
    for row in $(seq 1 22); do
        case $row in
        10) echo "$2" ;;
        11) echo '..###...........................' ;;
        21) echo "$3" ;;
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
# Each test waits for the hero where he comes to rest with the key still held: against the
# field's left edge, or a brick on the floor.
fall) ledge_level "$Levels/a1.txtx" '...@............................' '..............................$.' ;;
# Chests on the way to the brick in column 10, and one to the left for the end of the level.
chests) ledge_level "$Levels/a1.txtx" '...@............................' '.$.....$.#......................' ;;
# A long rope (columns 6 to 20), a brick on the floor beyond it and the chest out of the way:
# a hero who missed the rope cannot wander off, finish the level and change the picture.
rope) ledge_level "$Levels/a1.txtx" '...@.~~~~~~~~~~~~~~~............' '......................#.......$.' ;;
best) for n in 1 2 3; do tiny_level "$Levels/a$n.txtx"; done ;;
*) fail "unknown case '$mode'" ;;
esac

mkdir -p "$Config"
# The player chose Arcade in an earlier run (the fall case chooses it in the window instead).
if [[ $mode != fall ]]; then
    printf 'vexmire3d settings 1\nfullscreen 0\nmusic 0\nsounds 1\nmousespeed 1\nrules arcade\n' >"$Config/settings.txt"
fi

# cell_rect X Y: the middle of cell (X, Y) on the fixed view, where a chest stands.
cell_rect() {
    local left top
    left=$(cell_left "$1") top=$(row_top "$2")
    echo "$((${left%.*} + 10)) $((${top%.*} + 6)) 12 20"
}
# hero_columns REFERENCE PICTURE ROW: the hero's column (in cells, with its fraction) for each run
# of columns in which PICTURE differs from REFERENCE across row ROW: the figure stands in the
# middle of the cell its place names, so a run centred at screen x is the hero at
# 17 - 0.5 + (x - 512) / 31.5.
hero_columns() {
    local top
    top=$(row_top "$3")
    "$Shot" runs "$1" "$2" x 20 $((${top%.*} + 4)) 986 20 40 |
        awk -v u=$HeroUnit '{ printf "%.2f\n", 16.5 + ($3 - 512) / u }'
}
# hero_in REFERENCE X Y [WITHIN]: the window now shows the hero in cell (X, Y), his place within
# WITHIN (0.3) of its middle, where REFERENCE does not.
hero_in() {
    watch_grab now
    hero_columns "$1" "$Pictures/now.bmp" "$3" |
        awk -v x="$2" -v d="${4:-0.3}" '$1 >= x - d && $1 <= x + d { found = 1 } END { exit !found }'
}
# hero_along REFERENCE ROW FIRST LAST: the window now shows the hero in row ROW between columns
# FIRST and LAST; HeroFound becomes his column.
HeroFound=''
hero_along() {
    watch_grab now
    HeroFound=$(hero_columns "$1" "$Pictures/now.bmp" "$2" | awk -v a="$3" -v b="$4" '$1 >= a && $1 <= b { print; exit }')
    [[ -n $HeroFound ]]
}
# cell_diff A B X Y: cell (X, Y) in pictures A and B.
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
    # At rest against the edge: a step (0.1) away from it is told apart.
    wait_for 20 "$GamePid" hero_in "$Pictures/start.bmp" 1 21 0.06 ||
        fail "the hero did not fall through the gap to the floor and walk on to its left end (1, 21)"
    game_release_key Left
    run_end_escape
    [[ $(saved heroy) == 21 && $(saved herox) == 1 ]] ||
        fail "the saved game has the hero at $(saved herox), $(saved heroy), not on the floor at 1, 21"
    [[ $(head -n 1 "$Config/savegame.txt") == 'vexmire3d savegame 3' ]] || fail "the saved game is not an arcade one"
    echo "PASS: Arcade chosen in Options; the hero walked off the ledge, fell through the gap and landed on the floor"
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
    wait_for 20 "$GamePid" hero_along "$start" 10 9 20 || fail "the hero did not go along the rope to column 9"
    pad_step "0 button right 0"
    watch_settle along "${Scene[@]}"
    fp "$("$Shot" diff "$start" "$Pictures/along.bmp" "${Scene[@]}") < 1" || fail "the level on the screen changed"
    log_has 'Game    : Chest taken' && fail "a chest was taken"
    # Still on the rope's row (the pad's release may come some steps late), and not
    # fallen to the floor.
    hero_along "$start" 10 9 20 || fail "the hero is not on the rope's row in columns 9 to 20"
    watch_grab along
    [[ -z $(hero_columns "$start" "$Pictures/along.bmp" 21) ]] || fail "the hero is seen on the floor"
    # Falling draws him to the middle of the column his place rounds to: within half a cell of
    # where he hung (and of the picture's reading of it; a place half-way between two columns
    # may round either way against that reading).
    pad_press down
    wait_for 20 "$GamePid" hero_in "$start" "$HeroFound" 21 0.7 ||
        fail "down on the rope did not drop the hero onto the floor below column $HeroFound (row 21)"
    echo "PASS: the gamepad walked the hero onto the rope, along it to column $HeroFound, and down dropped him to the floor"
    ;;

chests)
    run_start
    new_game start
    start=$Pictures/start.bmp
    hud=(0 20 600 100)
    watch_grab hud_before
    game_hold_key Right
    wait_for 20 "$GamePid" hero_in "$start" 9 21 || fail "the hero did not fall to the floor and walk to the brick in column 10"
    game_release_key Right
    log_has 'Game    : Chest taken in column 8, row 21: 1 of 2' || fail "the chest in column 8 was not taken"
    watch_settle taken "${Scene[@]}"
    taken=$Pictures/taken.bmp
    fp "$(cell_diff "$start" "$taken" 8 21) > 10" || fail "the chest is still to be seen in cell (8, 21)"
    fp "$(cell_diff "$start" "$taken" 2 21) < 1" || fail "the other chest changed"
    watch_grab hud_after
    fp "$("$Shot" diff "$Pictures/hud_before.bmp" "$Pictures/hud_after.bmp" "${hud[@]}") > 0.2" ||
        fail "the heads-up text did not change with the chest taken"
    echo "PASS: the chest in column 8 was taken: counted 1 of 2, gone from the picture, the heads-up text changed"
    run_end_escape
    [[ $(saved collected) == 8:21 ]] || fail "the saved game's chests are: $(saved collected)"

    run_start
    menu_press 325 log_has 'Game    : Game loaded from '
    watch_settle loaded "${Scene[@]}"
    fp "$(cell_diff "$taken" "$Pictures/loaded.bmp" 8 21) < 3" || fail "after Load the chest in cell (8, 21) is back"
    fp "$(cell_diff "$start" "$Pictures/loaded.bmp" 2 21) < 1" || fail "after Load the chest in cell (2, 21) is gone"
    echo "PASS: Save (Escape), quit and Load kept the chest taken"
    game_hold_key Left
    wait_for 20 "$GamePid" log_has 'Game    : Arcade level 1 finished in ' || fail "the last chest did not finish the level"
    game_release_key Left
    log_has 'Game    : Chest taken in column 2, row 21: 2 of 2' || fail "the log does not count the second chest"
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
