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
#   leftovers     temporary files left by copies killed while saving (settings.txt.new-PID,
#                 savegame.txt.new-PID) are removed when a copy starts, with a log line each, and
#                 the one of a copy still running is kept.
#   shot_readonly the working folder cannot be written (a read-only mount; the log is a file
#                 mounted into it): F saves the screenshot in the user's state folder instead and
#                 logs where (needs root to mount; skipped otherwise).
#   save_failed   no configuration folder can be made: OK in the options window shows why the
#                 settings were not saved, and closing the window during play shows a message box
#                 saying the game was not saved; both in the log too, exit code 0 once the box is
#                 closed.
#   menu_in_play  during play, M calls the menu back with the pointer resting in its column, and it
#                 stays; the mouse presses "save" on it, whose message window stays over the play
#                 and gives the play back (no menu) when closed.
#   fly_view      "load" restores the fly camera's view that the saved game holds: quitting at once
#                 saves the same view again.
#   box_ends      the same message box, and the game ended while it is up: SIGTERM closes it and
#                 ends the game with exit code 0 and the signal in the log; after SIGKILL the
#                 box's own process (SDL forks one to show it) goes too. Either way no process of
#                 the game and no window of it or of its box is left on the display.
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

# no_place_to_save: neither the folder under XDG_CONFIG_HOME nor the usual one under HOME can be made.
no_place_to_save() {
    export HOME=$Work/home
    mkdir -p "$XDG_CONFIG_HOME" "$HOME/.config"
    echo 'not a folder' >"$Config"
    echo 'not a folder' >"$HOME/.config/vexmire3d"
}
# windows_named TITLE: prints the ids of the windows with that title. The box's title is a UTF-8
# WM_NAME, which xdotool's search does not read. All of xwininfo's output is read, so no pipe
# breaks under pipefail.
windows_named() {
    xwininfo -root -tree | awk -v title=" \"$1\": " 'index($0, title) { print $1 }'
}
# box_after_close: closes the game's window during play and waits for the "not saved" box, a
# window of this game's (any left by some earlier run are not), as BoxWindow.
box_after_close() {
    local earlier
    earlier=$(windows_named 'Vexmire 3D: not saved')
    box() {
        BoxWindow=$(windows_named 'Vexmire 3D: not saved' | grep -vxF -e "${earlier:-none}" | sed -n 1p)
        [[ -n $BoxWindow ]]
    }
    "$Xclose" -id "$GameWindow" || fail "xclose could not ask the window to close"
    wait_for 30 "$GamePid" box || fail "no message box after closing the window during play with no place to save"
}

if [[ $mode == shot_readonly ]]; then
    if ((EUID != 0)); then
        echo "SKIP: mounting a read-only folder needs root"
        exit 77
    fi
    Folder=$Work/share
    mkdir "$Folder"
    ln -s ../Data "$Folder/Data"
    : >"$Work/log.txt"
    : >"$Folder/XLOG.txt"
    ln -s log.txt "$Work/XLOG.txt"
    mount --bind "$Folder" "$Folder" && mount -o remount,bind,ro "$Folder" && mount --bind "$Work/log.txt" "$Folder/XLOG.txt" || {
        umount -l "$Folder" 2>/dev/null
        echo "SKIP: cannot mount a read-only folder here"
        exit 77
    }
    # Unmounted before the folder goes; session_cleanup still sees the test's status.
    trap 'status=$?; umount -l "$Folder/XLOG.txt" 2>/dev/null; umount -l "$Folder" 2>/dev/null; (exit $status); session_cleanup' EXIT
    export XDG_STATE_HOME=$Work/state
    # The game's working folder is the read-only one; exec keeps the game's process id.
    printf '#!/bin/bash\ncd share && exec ../%s\n' "$Program" >"$Work/in-share"
    chmod +x "$Work/in-share"
fi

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
        # The game loaded, and saves with the fly camera's view, which each copy's own mouse look
        # may have turned.
        whole=$'^vexmire3d savegame 2\nlevel 1\nherox 6.9\nheroy 17\ncamera 0(\nfly(x|y|z|yaw|pitch) -?[0-9]+(\\.[0-9]+)?){5}$'
        [[ $(cat "$Config/savegame.txt") =~ $whole ]] ||
            fail "round $round: the saved game is not one whole save: $(od -c "$Config/savegame.txt" | sed -n 1,10p)"
        leftovers=$(find "$Config" -name 'savegame.txt.*')
        [[ -z $leftovers ]] || fail "round $round: temporary files were left: $leftovers"
        GameWindow=$first_window
        echo "PASS: round $round: both copies saved, and the file is one whole save"
    done
    ;;
save_failed)
    no_place_to_save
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
    box_after_close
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
box_ends)
    no_place_to_save
    for signal in TERM KILL; do
        run_start
        play_and_walk
        box_after_close
        # The game's children: the box's process.
        children=$(cat /proc/"$GamePid"/task/*/children)
        [[ -n ${children// /} ]] || fail "SIG$signal: the box has no process of its own"
        kill -"$signal" "$GamePid"
        game_wait_exit 30 || fail "the game did not end within 30 s of SIG$signal while its box was up"
        if [[ $signal == TERM ]]; then
            ((GameStatus == 0)) || fail "exit code $GameStatus after SIGTERM with the box up, expected 0"
            log_has "Engine  : Quit asked by SIGTERM" || fail "no line for SIGTERM in the log"
            closing=$(tail -n 1 "$Work/XLOG.txt")
            [[ $closing == *'] "Orvex 4.0.0" log close'$'\r' ]] || fail "the log's last line is $(xlog_quote "$closing")"
        else
            ((GameStatus == 128 + 9)) || fail "exit code $GameStatus after SIGKILL"
        fi
        # nothing_left: no child of the game runs, and no window of it or of its box is left.
        nothing_left() {
            local child
            for child in $children; do
                ! alive "$child" || return 1
            done
            [[ -z $(windows_named 'Vexmire 3D: not saved') && -z $(windows_named 'Vexmire 3D') ]]
        }
        wait_for 30 '' nothing_left ||
            fail "SIG$signal with the box up: still left after 30 s: processes $(for c in $children; do alive "$c" && echo "$c"; done) windows $(windows_named 'Vexmire 3D: not saved') $(windows_named 'Vexmire 3D')"
        echo "PASS: SIG$signal with the \"not saved\" box up ended the game (exit code $GameStatus) and left no process or window"
    done
    ;;
menu_in_play)
    run_start
    play_and_walk
    # The pointer rests on "new" in the menu's column, no button held.
    game_mouse_to 900 270
    watch_settle play "${Scene[@]}"
    play=$Pictures/play.bmp
    menu_up() { differs "$play" up "${MenuArea[@]}"; }
    game_hold_key m
    wait_for 30 "$GamePid" menu_up || fail "M did not call the menu back during play"
    game_release_key m
    # Sliding in takes about a second; a menu that left again would settle without its buttons.
    watch_settle up "${MenuArea[@]}"
    fp "$("$Shot" diff "$play" "$Pictures/up.bmp" "${MenuArea[@]}") > 3" ||
        fail "the menu called back with the pointer in its column did not stay"
    echo "PASS: M called the menu back during play, and it stayed with the pointer in its column"
    menu_press 375 differs "$play" message "${MessageArea[@]}"
    watch_settle message "${MessageArea[@]}"
    fp "$("$Shot" diff "$play" "$Pictures/message.bmp" "${MessageArea[@]}") > 3" ||
        fail "the message window of \"save\" during play did not stay"
    gui_click "${MessageOk[@]}"
    play_back() { same "$play" back "${MessageArea[@]}" && same "$play" back "${MenuArea[@]}"; }
    wait_for 30 "$GamePid" play_back || fail "OK did not give the play back, without the menu"
    game_hold_key_until_exit Escape 30 || fail "the game did not end within 30 s of Escape"
    ((GameStatus == 0)) || fail "exit code $GameStatus"
    echo "PASS: the mouse pressed \"save\" on the menu called back, its window stayed, and OK gave the play back"
    ;;
fly_view)
    mkdir -p "$Config"
    view=$'flyx 9.5\nflyy -3.25\nflyz 6\nflyyaw -41.5\nflypitch 17.3'
    printf '%s\n' "vexmire3d savegame 2${SavedGame#vexmire3d savegame 1}" "$view" >"$Config/savegame.txt"
    sed -i 's/^camera 0$/camera 1/' "$Config/savegame.txt"
    saved=$(cat "$Config/savegame.txt")
    run_start
    # The pointer's way to "load" turns the fly camera; the button lit under it shows that a
    # frame has taken that turn, before the press loads the view.
    game_mouse_to 900 325
    wait_for 30 "$GamePid" differs "$menu" lit 780 300 244 50 || fail "\"load\" did not light up under the pointer"
    loaded() { log_has 'Game    : Game loaded from'; }
    game_hold_button 1
    wait_for 30 "$GamePid" loaded || fail "\"load\" did not load the saved game"
    game_release_button 1
    # Escape without moving the pointer, which would turn the fly camera.
    xdotool keydown Escape
    GameHeld+=("key Escape")
    game_wait_exit 30 || fail "the game did not end within 30 s of Escape"
    game_release_key Escape
    ((GameStatus == 0)) || fail "exit code $GameStatus"
    [[ $(cat "$Config/savegame.txt") == "$saved" ]] ||
        fail "the fly camera's view was not the loaded one: $(tr '\n' ' ' <"$Config/savegame.txt"), loaded $(tr '\n' ' ' <<<"$saved")"
    echo "PASS: \"load\" restored the fly camera's view, saved again unchanged: $(tail -n 5 "$Config/savegame.txt" | tr '\n' ' ')"
    ;;
leftovers)
    mkdir -p "$Config"
    Second=$Work/second
    mkdir "$Second"
    ln -s ../Data "$Second/Data"
    cp "$Work/$Program" "$Second/"
    # A process that has ended: its number names no copy of the game.
    bash -c 'exit 0' &
    ended=$!
    wait "$ended"
    run_start
    first=$GamePid first_window=$GameWindow
    gone=("savegame.txt.new-$ended" "settings.txt.new-$ended-2")
    for name in "${gone[@]}" "savegame.txt.new-$first"; do
        printf 'vexmire3d savegame 1\nlevel 1\n' >"$Config/$name"
    done
    : >"$Second/XLOG.txt"
    game_start "$Second" "./$Program"
    game_expect_window 60 "the second copy" || fail "$GameProblem"
    second=$GamePid
    wait_for 60 "$second" grep -qaF 'Engine  : Main Loop start' "$Second/XLOG.txt" || fail "the second copy did not start"
    for name in "${gone[@]}"; do
        [[ ! -e $Config/$name ]] || fail "$name, left by a process that has ended, is still there"
        grep -qaF "Game    : Removed $Config/$name, left by a copy of the game that ended while saving" "$Second/XLOG.txt" ||
            fail "no line for the removed $name in the second copy's log"
    done
    [[ -f $Config/savegame.txt.new-$first ]] || fail "the temporary file of the copy still running was removed"
    kill -TERM "$first" "$second"
    for GamePid in "$first" "$second"; do
        game_wait_exit 30 || fail "a copy did not end within 30 s of SIGTERM"
        ((GameStatus == 0)) || fail "exit code $GameStatus after SIGTERM"
    done
    GameWindow=$first_window
    echo "PASS: the temporary files of copies that ended were removed at the start, the running copy's kept"
    ;;
shot_readonly)
    : >"$Work/XLOG.txt"
    session_start 60 ./in-share
    shot=$XDG_STATE_HOME/vexmire3d/screenshot0001.bmp
    game_hold_key f
    wait_for 30 "$GamePid" log_has "Game    : Screenshot saved to $shot (the working folder cannot be written)" ||
        fail "F in a working folder that cannot be written did not save in the state folder"
    game_release_key f
    read -r width height _ <<<"$("$Shot" size "$shot")" || fail "the screenshot $shot cannot be read"
    [[ "$width $height" == "1024 768" ]] || fail "the screenshot is $width x $height"
    [[ -z $(find "$Folder" -name 'screenshot*') ]] || fail "a screenshot file is in the read-only folder"
    game_hold_key_until_exit Escape 30 || fail "the game did not end within 30 s of Escape"
    ((GameStatus == 0)) || fail "exit code $GameStatus"
    echo "PASS: F in a read-only working folder saved $shot ($width x $height)"
    ;;
*) fail "unknown mode '$mode'" ;;
esac
