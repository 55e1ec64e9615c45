#!/usr/bin/env bash
# End-to-end: the player's settings and saved game survive whatever ends the real game, and what
# cannot be saved is said on the screen. One case per run, from this table:
#   fifo          named pipes in place of settings.txt and savegame.txt: the game starts (the
#                 settings pipe is refused with a log line), and "load" is refused at once too:
#                 the "No saved game yet" window appears and the game goes on.
#   display_lost  after "new" and a walk the X server closes the game's connection: exit code 4,
#                 and the saved game holds the walked position, written before the log closed.
#   signals       the same with SIGTERM, then SIGINT: each ends the game with exit code 0 and
#                 the walked position saved.
#   new_confirm   "new" with a saved game asks first: No brings the menu back and keeps the file
#                 as it was; Yes starts a new game, which replaces the file on quitting.
#   options_quit  Escape, and closing the window, with the options window open keep the settings
#                 the player chose there.
#   two_copies    two copies sharing the configuration folder, loaded and ended at the same
#                 moment, several times: the file is always one whole save, both copies say
#                 they saved, and no temporary file is left.
#   save_failed   no configuration folder can be made: OK in the options window shows why the
#                 settings were not saved, and closing the window during play shows a message box
#                 saying the game was not saved; both in the log too, exit code 0 once the box is
#                 closed.
#   saves_test.sh CASE GAME SHOT XCLOSE
set -euo pipefail
export LC_ALL=C
mode=$1
# shellcheck source=tests/e2e/session.sh
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
session_init "$2" "$3"
Xclose=$4
export DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-unix:path=/nonexistent}
# shellcheck source=tests/e2e/menu_gui.sh
source "$(dirname "${BASH_SOURCE[0]}")/menu_gui.sh"
# The new-game question at (250, 280), 420 by 180: Yes at (180, 138) and No at (300, 138) in it.
QuestionArea=(250 280 420 180)
QuestionYes=(482 432)
QuestionNo=(602 432)
# Level l1's start cell is column 3; a walk to the right leaves the hero beyond it.
StartX=3
SavedGame=$'vexmire3d savegame 1\nlevel 1\nherox 6.9\nheroy 17\ncamera 0'

run_start() {
    : >"$Work/XLOG.txt"
    session_start
    watch_settle menu 600 240 424 260
    menu=$Pictures/menu.bmp
}
# saved_x: the hero's column in the saved game.
saved_x() {
    sed -n 's/^herox //p' "$Config/savegame.txt"
}
# play_and_walk: "new" (no saved game yet), then Right held until the hero has moved.
play_and_walk() {
    level_changed() { differs "$menu" new 20 130 700 570; }
    menu_press 275 level_changed
    watch_settle new "${Scene[@]}"
    game_hold_key Right
    moved() {
        watch_grab walking
        fp "$("$Shot" diff "$Pictures/new.bmp" "$Pictures/walking.bmp" "${Scene[@]}") > 0.05"
    }
    wait_for 20 "$GamePid" moved || fail "the hero did not move while Right was held"
    sleep 0.3
    game_release_key Right
}
# saved_after_walk WHAT: the game saved a position right of the start cell before its log closed.
saved_after_walk() {
    log_has "Game    : Game saved to $Config/savegame.txt" || fail "$1: no \"Game saved\" in the log"
    local x
    x=$(saved_x)
    fp "${x:-0} > $StartX + 0.05" || fail "$1: the saved game holds herox '${x}', not the walked position"
    closing=$(tail -n 1 "$Work/XLOG.txt")
    [[ $closing == *'] "Orvex 4.0.0" log close'$'\r' ]] || fail "$1: the log's last line is $(xlog_quote "$closing")"
}

case $mode in
fifo)
    mkdir -p "$Config"
    mkfifo "$Config/settings.txt" "$Config/savegame.txt"
    run_start
    log_has "Game    : Settings file $Config/settings.txt is not a regular file: default settings" ||
        fail "the settings pipe was not refused with its log line"
    menu_press 325 differs "$menu" message "${MessageArea[@]}"
    wait_for 10 "$GamePid" log_has "Game    : Saved game $Config/savegame.txt is not a regular file: not loaded" ||
        fail "the saved-game pipe was not refused with its log line"
    gui_click "${MessageOk[@]}"
    wait_for 30 "$GamePid" menu_back || fail "OK did not bring the menu back after the refused load"
    game_hold_key_until_exit Escape 30 || fail "the game did not end within 30 s of Escape"
    ((GameStatus == 0)) || fail "exit code $GameStatus"
    [[ -p $Config/settings.txt && -p $Config/savegame.txt ]] || fail "the pipes were replaced"
    echo "PASS: pipes in place of both files were refused at once with log lines; the game played on"
    ;;
display_lost)
    run_start
    play_and_walk
    xdotool windowkill "$GameWindow"
    game_wait_exit 30 || fail "the game did not end within 30 s of losing its display"
    ((GameStatus == 4)) || fail "exit code $GameStatus after losing the display, expected 4"
    saved_after_walk "display lost"
    lost=$(grep -naF 'Window  : Display lost' "$Work/XLOG.txt" | cut -d: -f1)
    saved=$(grep -naF 'Game    : Game saved to' "$Work/XLOG.txt" | cut -d: -f1)
    ((saved > lost)) || fail "the game was saved (line $saved) before the display was lost (line $lost)?"
    echo "PASS: a lost display saved the walked position (herox $(saved_x)) and ended with exit code 4"
    ;;
signals)
    for signal in TERM INT; do
        rm -f "$Config/savegame.txt"
        run_start
        play_and_walk
        kill -"$signal" "$GamePid"
        game_wait_exit 30 || fail "the game did not end within 30 s of SIG$signal"
        ((GameStatus == 0)) || fail "exit code $GameStatus after SIG$signal, expected 0"
        log_has "Engine  : Quit asked by SIG$signal" || fail "no line for SIG$signal in the log"
        saved_after_walk "SIG$signal"
        echo "PASS: SIG$signal saved the walked position (herox $(saved_x)) and ended with exit code 0"
    done
    ;;
new_confirm)
    mkdir -p "$Config"
    printf '%s\n' "$SavedGame" >"$Config/savegame.txt"
    run_start
    asked() { differs "$menu" question "${QuestionArea[@]}"; }
    menu_press 275 asked
    watch_settle question "${QuestionArea[@]}"
    gui_click "${QuestionNo[@]}"
    wait_for 30 "$GamePid" menu_back || fail "No did not bring the menu back"
    [[ $(cat "$Config/savegame.txt") == "$SavedGame" ]] || fail "No changed the saved game"
    echo "PASS: \"new\" with a saved game asked first, and No brought the menu back"
    menu_press 275 asked
    gui_click "${QuestionYes[@]}"
    # Left of the question's window: level l1 in place of the start-up level.
    level_changed() { differs "$menu" new 20 130 220 570; }
    wait_for 30 "$GamePid" level_changed || fail "Yes did not start a new game"
    [[ $(cat "$Config/savegame.txt") == "$SavedGame" ]] || fail "Yes changed the saved game before quitting"
    game_hold_key_until_exit Escape 30 || fail "the game did not end within 30 s of Escape"
    ((GameStatus == 0)) || fail "exit code $GameStatus"
    [[ $(saved_x) == "$StartX" ]] || fail "the new game did not replace the saved one: $(cat "$Config/savegame.txt")"
    echo "PASS: Yes started a new game, which replaced the saved one on quitting"
    ;;
options_quit)
    for ending in escape close; do
        rm -f "$Config/settings.txt"
        run_start
        menu_press 420 differs "$menu" options "${OptionsArea[@]}"
        options=$Pictures/options.bmp
        gui_click "${FastRadio[@]}"
        fast_marked() { differs "$options" fast 500 350 40 30; }
        wait_for 30 "$GamePid" fast_marked || fail "a click on \"Fast\" did not mark it"
        if [[ $ending == escape ]]; then
            game_hold_key_until_exit Escape 30 || fail "the game did not end within 30 s of Escape"
        else
            "$Xclose" -id "$GameWindow" || fail "xclose could not ask the window to close"
            game_wait_exit 30 || fail "the game did not end within 30 s of the close request"
        fi
        ((GameStatus == 0)) || fail "exit code $GameStatus"
        [[ $(cat "$Config/settings.txt" 2>/dev/null) == *'mousespeed 2'* ]] ||
            fail "quitting ($ending) with the options window open lost the chosen speed"
        echo "PASS: quitting ($ending) with the options window open kept the settings"
    done
    ;;
two_copies)
    mkdir -p "$Config"
    printf '%s\n' "$SavedGame" >"$Config/savegame.txt"
    Second=$Work/second
    mkdir "$Second"
    ln -s ../Data "$Second/Data"
    cp "$Work/$Program" "$Second/"
    for round in 1 2 3; do
        run_start
        first=$GamePid first_window=$GameWindow
        loaded() { log_has 'Game    : Game loaded from'; }
        menu_press 325 loaded
        : >"$Second/XLOG.txt"
        game_start "$Second" "./$Program"
        game_expect_window 60 "the second copy" || fail "$GameProblem"
        second=$GamePid
        wait_for 60 "$second" grep -qaF 'Engine  : Main Loop start' "$Second/XLOG.txt" || fail "the second copy did not start"
        game_mouse_to 900 325
        game_hold_button 1
        wait_for 30 "$second" grep -qaF 'Game    : Game loaded from' "$Second/XLOG.txt" || fail "the second copy did not load"
        game_release_button 1
        kill -TERM "$first" "$second"
        GamePid=$first
        game_wait_exit 30 || fail "round $round: the first copy did not end"
        GamePid=$second
        game_wait_exit 30 || fail "round $round: the second copy did not end"
        for log in "$Work/XLOG.txt" "$Second/XLOG.txt"; do
            grep -qaF "Game    : Game saved to $Config/savegame.txt" "$log" || fail "round $round: $log has no \"Game saved\""
            ! grep -qaF 'not saved' "$log" || fail "round $round: $log says the game was not saved"
        done
        [[ $(cat "$Config/savegame.txt") == "$SavedGame" ]] ||
            fail "round $round: the saved game is not one whole save: $(od -c "$Config/savegame.txt" | sed -n 1,10p)"
        leftovers=$(find "$Config" -name 'savegame.txt.*')
        [[ -z $leftovers ]] || fail "round $round: temporary files were left: $leftovers"
        GameWindow=$first_window
        echo "PASS: round $round: both copies saved, and the file is one whole save"
    done
    ;;
save_failed)
    # Neither the folder under XDG_CONFIG_HOME nor the usual one under HOME can be made.
    export HOME=$Work/home
    mkdir -p "$XDG_CONFIG_HOME" "$HOME/.config"
    echo 'not a folder' >"$Config"
    echo 'not a folder' >"$HOME/.config/vexmire3d"
    run_start
    menu_press 420 differs "$menu" options "${OptionsArea[@]}"
    gui_click "${OptionsOk[@]}"
    wait_for 30 "$GamePid" log_has "Game    : Settings not saved to $Config/settings.txt: Not a directory" ||
        fail "the failed settings write is not in the log"
    shown() { differs "$menu" failed "${MessageArea[@]}" && ! same "$menu" failed "${MenuArea[@]}"; }
    wait_for 30 "$GamePid" shown || fail "the failed settings write was not shown in a window"
    gui_click "${MessageOk[@]}"
    wait_for 30 "$GamePid" menu_back || fail "OK did not bring the menu back after the failed write"
    echo "PASS: a failed settings write was shown in the message window and logged"
    play_and_walk
    # The box's title is a UTF-8 WM_NAME, which xdotool's search does not read; a box left on the
    # display by some earlier run is not this game's.
    boxes() { xwininfo -root -tree | awk '/ "Vexmire 3D: not saved": / { print $1 }'; }
    earlier=$(boxes)
    box() {
        BoxWindow=$(boxes | grep -vxF -e "${earlier:-none}" | sed -n 1p)
        [[ -n $BoxWindow ]]
    }
    "$Xclose" -id "$GameWindow" || fail "xclose could not ask the window to close"
    wait_for 30 "$GamePid" box || fail "no message box after closing the window during play with no place to save"
    log_has "Game    : Game not saved to $Config/savegame.txt: Not a directory" || fail "the failed save is not in the log"
    wait_for 10 "$GamePid" "$Shot" grab "$BoxWindow" "$Pictures/box.bmp" || fail "could not read the message box"
    read -r width height _ <<<"$("$Shot" size "$Pictures/box.bmp")"
    # SDL draws light text and a light button on a dark face.
    light=$("$Shot" count "$Pictures/box.bmp" 0 0 "$width" "$height" 210 210 210 60)
    ((width > 100 && height > 40 && light > 100)) || fail "the message box shows no text (${width}x$height, $light light pixels)"
    "$Xclose" -id "$BoxWindow" || fail "xclose could not ask the message box to close"
    game_wait_exit 30 || fail "the game did not end within 30 s of closing the message box"
    ((GameStatus == 0)) || fail "exit code $GameStatus"
    echo "PASS: a failed save was shown in a message box ($width x $height, $light light pixels) and logged"
    ;;
*) fail "unknown mode '$mode'" ;;
esac
