#!/usr/bin/env bash
# End-to-end: the real game meets damaged content or an unlucky machine, keeps running where it
# can, and ends the way the case says. One case per run, from this table:
#   level        Data/Levels/l1.txtx is missing: "new" is refused with a log line and a message
#                window, the start-up level l0 stays on screen without the hero, and OK brings the
#                menu back. No game began, so Escape saves none: the log is the normal one with
#                the refusal line and without a saved game; exit code 0.
#   assets       the hero's mesh and the heads-up font are cut to half their length: the mesh
#                manager ("Scene   : ") and the 2D drawing ("Draw2D  : ") each log why they
#                refused the file, the game plays on to "new" on level l1, and the log ends with
#                its close line. Escape: exit code 0.
#   full_disk    the working folder is a small file system with room for the log and not for a
#                screenshot: F logs the failure and its reason, leaves no file, and Escape ends
#                the game with exit code 0 (needs root to mount; skipped otherwise).
#   display_lost the X server closes the game's connection (xdotool windowkill): the game shuts
#                down in order, its log ends with the close line, exit code 4.
#   no_display   the display named in DISPLAY does not exist (a number held free for the test):
#                the log and stderr say why the window could not be made, exit code 3.
#   no_context   the window opens but no OpenGL context can be made on it (Mesa asked for an
#                indirect context, which the X server refuses, and told that its OpenGL ES goes no
#                further than 1.1, for a gles2 build's ES 2 context through EGL): exit code 3, the
#                reason in the log and on stderr, as without a display.
#   damaged_test.sh CASE GAME SHOT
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

# held_display: takes a display number that no X server has and none can take while the test
# runs: the test makes its lock file (a server refuses a number whose lock names a live process)
# and then finds no server answering there. Sets HeldDisplay; the caller removes the lock.
HeldDisplay=''
held_display() {
    local n
    for n in $(seq 4242 4341); do
        # noclobber: the lock is made only where there is none.
        if (set -o noclobber && printf '%10d\n' $$ >"/tmp/.X$n-lock") 2>/dev/null; then
            if ! DISPLAY=:$n xdpyinfo >/dev/null 2>&1; then
                HeldDisplay=$n
                return 0
            fi
            rm -f "/tmp/.X$n-lock"
        fi
    done
    return 1
}

# no_display, no_context: the game never gets a window to play in, so it is run to its end here.
if [[ $mode == no_display || $mode == no_context ]]; then
    status=0
    if [[ $mode == no_display ]]; then
        held_display || fail "found no free display number to hold in 4242..4341"
        trap 'status=$?; rm -f "/tmp/.X$HeldDisplay-lock"; (exit $status); session_cleanup' EXIT
        (cd "$Work" && DISPLAY=:$HeldDisplay exec "./$Program") 2>"$Work/stderr.txt" || status=$?
        failure='Window  : Fatal Error "CreateWindoEx"'
    else
        (cd "$Work" && LIBGL_ALWAYS_INDIRECT=1 MESA_GLES_VERSION_OVERRIDE=1.1 exec timeout 60 "./$Program") \
            2>"$Work/stderr.txt" || status=$?
        failure='OpenGL  : Fatal Error "wglCreateContext"'
    fi
    ((status == 3)) || fail "the game ended with exit code $status ($mode), expected 3"
    # The display libraries may add lines of their own; the engine's is one line with the reason.
    mapfile -t errors < <(grep '^Orvex' "$Work/stderr.txt")
    ((${#errors[@]} == 1)) && [[ ${errors[0]} == 'Orvex: the window cannot be created: '?* ]] ||
        fail "stderr has not one line of the engine naming the reason: $(cat "$Work/stderr.txt")"
    mapfile -t lines < <(tr -d '\r' <"$Work/XLOG.txt" | sed 's/^\[[-0-9]*\] //')
    for i in "${!lines[@]}"; do
        [[ ${lines[i]} == "$failure" ]] && break
    done
    ((i + 1 < ${#lines[@]})) && [[ ${lines[i + 1]} == 'Window  : '?* && ${lines[i + 1]} != *Fatal* ]] ||
        fail "no reason on the line after \"$failure\""
    [[ ${lines[-1]} == '"Orvex 4.0.0" log close' ]] || fail "the log's last line is ${lines[-1]}"
    echo "PASS: $mode: exit code 3, one line on stderr (${errors[0]}), the reason in the log (${lines[i + 1]})"
    exit 0
fi

# full_disk: the game runs in a small file system of its own, with the Data it reads outside it.
if [[ $mode == full_disk ]]; then
    if ((EUID != 0)); then
        echo "SKIP: mounting a small file system needs root"
        exit 77
    fi
    mkdir "$Work/disk"
    mount -t tmpfs -o size=1m tmpfs "$Work/disk" || {
        echo "SKIP: cannot mount a tmpfs here"
        exit 77
    }
    # Unmounted before the folder goes; session_cleanup still sees the test's status.
    trap 'status=$?; umount -l "$Work/disk" 2>/dev/null; (exit $status); session_cleanup' EXIT
    ln -s ../Data "$Work/disk/Data"
    # Room for the log (a few kilobytes), none for a 2.3 MB screenshot.
    head -c $((1024 * 1024 - 96 * 1024)) /dev/zero >"$Work/disk/filler"
    ln -s disk/XLOG.txt "$Work/XLOG.txt"
    # The game's working folder is the small one; exec keeps the game's process id.
    printf '#!/bin/bash\ncd disk && exec ../%s\n' "$Program" >"$Work/in-disk"
    chmod +x "$Work/in-disk"
fi

case $mode in
full_disk | display_lost) ;;
level) rm "$Work/Data/Levels/l1.txtx" ;;
assets)
    half "$Work/Data/Mesh/chel/chel.mxs"
    half "$Work/Data/Fonts/bb.fon"
    ;;
*) fail "unknown mode '$mode'" ;;
esac

if [[ $mode == full_disk ]]; then
    session_start 60 ./in-disk
else
    session_start
fi

case $mode in
display_lost)
    xdotool windowkill "$GameWindow"
    game_wait_exit 30 || fail "the game did not end within 30 s of losing its display"
    ((GameStatus == 4)) || fail "the game ended with exit code $GameStatus after losing its display, expected 4"
    log_has 'Window  : Display lost' || fail "no \"Display lost\" in the log"
    ! log_has 'Fatal signal' || fail "the game died of a signal"
    closing=$(tail -n 1 "$Work/XLOG.txt")
    [[ $closing == *'] "Orvex 4.0.0" log close'$'\r' ]] || fail "the log's last line is $(xlog_quote "$closing")"
    log_has 'Window  : Destroy main window' || fail "the window's shut-down is not in the log"
    echo "PASS: a lost display ended the game in order with exit code 4"
    exit 0
    ;;
full_disk)
    game_hold_key f
    wait_for 30 "$GamePid" log_has 'Game    : Screenshot not saved: screenshot0001.bmp' ||
        fail "F did not report the failed screenshot"
    game_release_key f
    log_has 'OpenGL  : Can'"'"'t save screenshot "screenshot0001.bmp": No space left on device' ||
        fail "the log does not give the reason of the failure"
    ! log_has 'Screenshot saved' || fail "a screenshot was reported as saved on a full disk"
    leftover=$(find "$Work/disk" -name 'screenshot*')
    [[ -z $leftover ]] || fail "files were left behind: $leftover"
    game_hold_key_until_exit Escape 30 || fail "the game did not end within 30 s of Escape"
    ((GameStatus == 0)) || fail "the game ended with exit code $GameStatus"
    closing=$(tail -n 1 "$Work/XLOG.txt")
    [[ $closing == *'] "Orvex 4.0.0" log close'$'\r' ]] || fail "the log's last line is $(xlog_quote "$closing")"
    echo "PASS: on a full disk F said why it saved nothing, left no file, and the game ended normally"
    exit 0
    ;;
esac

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
    # shellcheck source=tests/e2e/menu_gui.sh
    source "$(dirname "${BASH_SOURCE[0]}")/menu_gui.sh"
    menu=$rest
    wait_for 30 "$GamePid" differs "$rest" message "${MessageArea[@]}" || fail "no message window after \"new\""
    refusal='Game    : Level file Data\Levels\l1.txtx is missing: not loaded'
    log_has "$refusal" || fail "the log does not say why the level was refused"
    # Left of the menu and of the window, the picture is the start-up level's, without the hero.
    change=$("$Shot" diff "$rest" "$Pictures/message.bmp" 20 130 220 610)
    fp "$change < 0.5" || fail "the level on screen changed (mean difference $change) although l1 is missing"
    gui_click "${MessageOk[@]}"
    wait_for 30 "$GamePid" menu_back || fail "OK in the message window did not bring the menu back"
    echo "PASS: without l1, \"new\" was refused with a log line and a window, and the menu came back"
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
    [[ ! -e $Config/savegame.txt ]] || fail "a game was saved although none began"
    (($(grep -caF "$refusal" "$Work/XLOG.txt") == 1)) || fail "the refusal is not in the log once"
    # The message window loads the GUI skin and its font, as any window of the game does.
    grep -vaF -e "$refusal" -e 'Data\Gui\skin.tga' -e 'Data\font.tga' "$Work/XLOG.txt" >"$Work/XLOG-rest.txt"
    xlog_check "$Work/XLOG-rest.txt" || exit 1
    echo "PASS: exit code 0; XLOG.txt as in a normal run with the refusal line, and no game saved"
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
