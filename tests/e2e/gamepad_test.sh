#!/usr/bin/env bash
# End-to-end: the real game played from start to exit with a gamepad alone, a virtual one that
# ORVEX_TEST_GAMEPAD attaches and drives from a script this test writes step by step (no key is
# pressed and no mouse button clicked). On the menu the d-pad moves a highlight over the buttons;
# A on "options" opens its window, where the d-pad moves a highlight, A chooses a box and B closes
# it (the settings saved); A on "new" starts play; the d-pad and the left stick walk the hero; Y switches to the fly
# camera, which the right stick turns, and Y again gives back the fixed view; Start brings the
# menu back, up wraps the highlight round to "exit", and A there ends the game with exit code 0,
# the game saved and the log as after any game.
#   gamepad_test.sh GAME SHOT
set -euo pipefail
export LC_ALL=C
# shellcheck source=tests/e2e/session.sh
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
session_init "$1" "$2"

StartX=3
StartY=21
Scene=(0 120 1024 648)

Pad=$Work/pad.txt
: >"$Pad"
export ORVEX_TEST_GAMEPAD=$Pad
# pad_step LINE...: appends steps to the script; the game plays each when its delay has passed.
pad_step() {
    printf '%s\n' "$@" >>"$Pad"
}
# pad_press BUTTON: a press of 150 ms.
pad_press() {
    pad_step "0 button $1 1" "150 button $1 0"
}

button_top() { echo $((250 + 50 * ($1 - 1))); }
face_brightness() {
    brightness "$1" 800 $(($(button_top "$2") + 8)) 200 32
}

session_start
watch_settle menu 600 240 424 260
rest=$Pictures/menu.bmp
for n in 1 2 3 4 5; do
    plain[n]=$(face_brightness "$rest" "$n")
done

# lit N: the menu's picture now shows button N lit and no other.
lit() {
    local n
    watch_grab lit
    for n in 1 2 3 4 5; do
        if ((n == $1)); then
            fp "$(face_brightness "$Pictures/lit.bmp" "$n") > ${plain[n]} + 15" || return 1
        else
            fp "$(face_brightness "$Pictures/lit.bmp" "$n") < ${plain[n]} + 5" || return 1
        fi
    done
}

# ---- The menu's highlight ------------------------------------------------------------------
pad_press down
wait_for 20 "$GamePid" lit 1 || fail "the d-pad's first press did not light \"new\" alone"
pad_press down
wait_for 20 "$GamePid" lit 2 || fail "down did not move the highlight from \"new\" to \"load\""
pad_press up
wait_for 20 "$GamePid" lit 1 || fail "up did not move the highlight back to \"new\""
echo "PASS: the d-pad moved the highlight over the menu: new, load, new"

# ---- The options window --------------------------------------------------------------------
# The window at (250, 180), 420 by 300: the highlight starts on OK (at 294, 252 in the window);
# up from there is the "Fast" radio box (its frame at 262, 170, the box at 268, 176), which A chooses; B closes the window,
# which saves the settings and brings the menu back.
Config=$XDG_CONFIG_HOME/vexmire3d
# highlighted X Y W H: the gamepad's orange frame shows along the top of that rectangle.
highlighted() {
    watch_grab window
    (($("$Shot" count "$Pictures/window.bmp" "$1" "$2" "$3" 2 255 153 0 40) >= $3 / 2))
}
window_open() {
    watch_grab window
    fp "$("$Shot" diff "$rest" "$Pictures/window.bmp" 250 180 420 300) > 10"
}
# From "new", three presses down.
pad_press down
pad_press down
pad_press down
wait_for 20 "$GamePid" lit 4 || fail "down did not move the highlight on to \"options\""
pad_press a
wait_for 30 "$GamePid" window_open || fail "A on \"options\" did not open the options window"
wait_for 20 "$GamePid" highlighted 544 432 116 40 || fail "the options window opened without the highlight on OK"
pad_press up
wait_for 20 "$GamePid" highlighted 512 350 100 28 || fail "up did not move the window's highlight to \"Fast\""
fast_marked() {
    watch_grab fast
    fp "$("$Shot" diff "$Pictures/window.bmp" "$Pictures/fast.bmp" 518 356 16 16) > 5"
}
pad_press a
wait_for 20 "$GamePid" fast_marked || fail "A did not choose the \"Fast\" radio box"
pad_press b
wait_for 30 "$GamePid" log_has "Game    : Settings saved to $Config/settings.txt" || fail "B did not close the options window"
[[ $(cat "$Config/settings.txt") == *$'\nmousespeed 2'* ]] || fail "the settings saved are: $(cat "$Config/settings.txt")"
menu_again() {
    watch_grab menu_again
    fp "$("$Shot" diff "$rest" "$Pictures/menu_again.bmp" 250 180 420 300) < 2"
}
wait_for 30 "$GamePid" menu_again || fail "the options window did not go after B"
watch_settle menu_again 600 240 424 260
pad_press up
pad_press up
pad_press up
wait_for 20 "$GamePid" lit 1 || fail "up three times did not bring the highlight from \"options\" back to \"new\""
echo "PASS: the options window with the pad: highlight on OK, up to \"Fast\", A chose it, B closed and saved"

# ---- New -----------------------------------------------------------------------------------
level_changed() {
    watch_grab pressed
    fp "$("$Shot" diff "$rest" "$Pictures/pressed.bmp" 20 130 700 570) > 5"
}
pad_press a
wait_for 30 "$GamePid" level_changed || fail "the level on screen did not change after A on \"new\""
watch_settle new "${Scene[@]}"
echo "PASS: A on \"new\" started the game"

# ---- Walking -------------------------------------------------------------------------------
# Each walk is one step of the script held for 400 ms by the game's own clock, so its length does
# not depend on how quickly this test looks: 2 cells at 5 a second, a little more when a slow frame
# delays the release.
hero_walk_begin "$Pictures/new.bmp" $StartX $StartY
moved_off_start() {
    watch_grab walking
    [[ -n $(hero_walk_runs "$Pictures/walking.bmp") ]]
}
pad_step "0 button right 1" "400 button right 0"
wait_for 20 "$GamePid" moved_off_start || fail "the hero did not move while the d-pad's right was held"
watch_settle dpad "${HeroWalk[@]}"
hero_measure_start "$Pictures/dpad.bmp"
after_dpad=$(hero_column "$Pictures/dpad.bmp")
fp "$after_dpad > $StartX + 1 && $after_dpad < $StartX + 8" ||
    fail "the d-pad's right held for 400 ms took the hero from column $StartX to $after_dpad, expected about 2 cells"
echo "PASS: the d-pad's right walked the hero from column $StartX to $after_dpad"

pad_step "0 axis leftx 1" "400 axis leftx 0"
walked_on() {
    watch_grab stick
    fp "$(hero_column "$Pictures/stick.bmp") > $after_dpad + 1"
}
wait_for 20 "$GamePid" walked_on || fail "the hero did not walk on while the left stick was pushed right"
watch_settle stopped "${HeroWalk[@]}"
after_stick=$(hero_column "$Pictures/stopped.bmp")
fp "$after_stick < $after_dpad + 8" || fail "the left stick held for 400 ms took the hero on to column $after_stick"
echo "PASS: the left stick walked the hero on from column $after_dpad to $after_stick"

# ---- Cameras -------------------------------------------------------------------------------
fixed=$Pictures/stopped.bmp
turned() {
    watch_grab fly
    fp "$("$Shot" diff "$fixed" "$Pictures/fly.bmp" "${Scene[@]}") > 1"
}
view_back() {
    watch_grab back
    fp "$("$Shot" diff "$fixed" "$Pictures/back.bmp" "${Scene[@]}") < 0.5"
}
pad_press y
pad_step "0 axis rightx 1"
wait_for 20 "$GamePid" turned || fail "after Y the right stick did not turn the view: no fly camera"
pad_step "0 axis rightx 0"
pad_press y
wait_for 20 "$GamePid" view_back ||
    fail "Y again did not give back the fixed view (mean difference $("$Shot" diff "$fixed" "$Pictures/back.bmp" "${Scene[@]}"))"
echo "PASS: Y switched to the fly camera, the right stick turned it, and Y again gave back the fixed view"

# ---- Back to the menu, and exit ------------------------------------------------------------
menu_back() {
    watch_grab again
    fp "$("$Shot" diff "$fixed" "$Pictures/again.bmp" 780 240 244 260) > 5"
}
pad_press start
wait_for 30 "$GamePid" menu_back || fail "Start did not bring the menu back"
watch_settle again 600 240 424 260
# The highlight stayed on "new"; up wraps round to "exit". The menu stands over the play scene
# now, so the brightness of the faces is compared with this picture.
new_lit=$(face_brightness "$Pictures/again.bmp" 1)
exit_plain=$(face_brightness "$Pictures/again.bmp" 5)
fp "$new_lit > ${plain[1]} + 15" || fail "the menu came back without its highlight on \"new\""
exit_lit() {
    watch_grab exit
    fp "$(face_brightness "$Pictures/exit.bmp" 5) > $exit_plain + 15 && $(face_brightness "$Pictures/exit.bmp" 1) < $new_lit - 10"
}
pad_press up
wait_for 20 "$GamePid" exit_lit || fail "up from \"new\" did not wrap the highlight round to \"exit\""
pad_press a
game_wait_exit 30 || fail "the game did not end within 30 s of A on \"exit\""
((GameStatus == 0)) || fail "the game ended with exit code $GameStatus after A on \"exit\""
# Besides the saved game, the log holds what the options window made: its skin and glyph font,
# loaded when it opened and unloaded at the end, and the settings it saved.
(($(grep -caF -e 'Data\Gui\skin.tga' -e 'Data\font.tga' "$Work/XLOG.txt") == 4)) ||
    fail "expected the options window's skin and font loaded and unloaded once each"
grep -vaF -e "Game    : Settings saved to $Config/settings.txt" -e 'Data\Gui\skin.tga' -e 'Data\font.tga' \
    "$Work/XLOG.txt" >"$Work/XLOG-played.txt"
xlog_without_saved_game "$Work/XLOG-played.txt" "$Work/XLOG-rest.txt" || exit 1
xlog_check "$Work/XLOG-rest.txt" || exit 1
echo "PASS: Start, up and A on \"exit\" ended the game with exit code 0, saved; XLOG.txt as expected"
