#!/usr/bin/env bash
# End-to-end: the menu's load, save and options actions of the real game, over several runs that
# share one scratch configuration folder. Load before any game shows "No saved game yet" and the
# menu comes back; options opens the settings window, full screen changes the mode or is refused
# with a log line, a speed is chosen and OK saves the settings and brings the menu back; "new" and
# Escape save the game, and the next run's load puts the hero where it was; damaged settings and
# saved game are survived with log lines. SDL's disk audio driver records each run: the music
# plays from start-up, and with music off a menu press gives a click out of silence.
#   actions_test.sh GAME SHOT
set -euo pipefail
export LC_ALL=C
# shellcheck source=tests/e2e/session.sh
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
session_init "$1" "$2"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$Work/audio.raw
export DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-unix:path=/nonexistent}
# shellcheck source=tests/e2e/menu_gui.sh
source "$(dirname "${BASH_SOURCE[0]}")/menu_gui.sh"
FullScreenBox=(286 236)

# ---- Helpers -------------------------------------------------------------------------------
# audio_stats FROM COUNT: the peak and the RMS of the samples of COUNT recorded frames (16-bit
# stereo) from frame FROM.
audio_stats() {
    dd if="$SDL_DISKAUDIOFILE" bs=4 skip="$1" count="$2" status=none | od -An -v -td2 -w4 |
        awk '{ for (i = 1; i <= NF; i++) { v = $i < 0 ? -$i : $i; if (v > p) p = v; s += $i * $i; n++ } }
             END { printf "%d %.0f\n", p, n ? sqrt(s / n) : 0 }'
}
audio_frames() {
    echo $(($(stat -c %s "$SDL_DISKAUDIOFILE" 2>/dev/null || echo 0) / 4))
}

# run_start: a run of the game in the same working and configuration folders; the picture of
# its settled menu is "menu".
run_start() {
    rm -f "$SDL_DISKAUDIOFILE"
    : >"$Work/XLOG.txt"
    session_start
    watch_settle menu 600 240 424 260
    menu=$Pictures/menu.bmp
}

run_end_escape() {
    game_hold_key_until_exit Escape 30 || fail "the game did not end within 30 s of Escape"
    ((GameStatus == 0)) || fail "the game ended with exit code $GameStatus after Escape"
}

# ---- Run 1: load without a saved game, options, new, Escape --------------------------------
run_start
log_has "Game    : No settings file $Config/settings.txt: default settings" ||
    fail "the first run did not log that it has no settings file"
pressed_at=$(audio_frames)
read -r peak rms <<<"$(audio_stats 0 "$pressed_at")"
((pressed_at > 44100 && rms > 300)) ||
    fail "no music in the first $((pressed_at / 441))/100 s of audio (peak $peak, RMS $rms)"
echo "PASS: the music plays from start-up (RMS $rms over $((pressed_at / 441))/100 s of audio)"

menu_press 325 differs "$menu" message "${MessageArea[@]}"
! log_has 'Game    : Game loaded' || fail "load without a saved game loaded one"
gui_click "${MessageOk[@]}"
wait_for 30 "$GamePid" menu_back || fail "OK in the \"No saved game yet\" window did not bring the menu back"
echo "PASS: load without a saved game showed the message window, and OK brought the menu back"

menu_press 420 differs "$menu" options "${OptionsArea[@]}"
options=$Pictures/options.bmp
gui_click "${FullScreenBox[@]}"
mode_answered() { log_has 'Game    : Full screen' || log_has 'Game    : Windowed'; }
wait_for 30 "$GamePid" mode_answered || fail "a click on \"Full screen\" neither changed the mode nor was refused"
if log_has 'Game    : Full screen'; then
    echo "PASS: \"Full screen\" switched to full screen ($(game_geometry))"
    gui_click "${FullScreenBox[@]}"
    back_windowed() { log_has 'Game    : Windowed' && game_geometry_is '0 0 1024 768'; }
    wait_for 30 "$GamePid" back_windowed || fail "a second click on \"Full screen\" did not give the window back"
else
    log_has "Window  : Can't set video mode: 1024x768x32x100" ||
        fail "full screen was refused without the window's log line"
    box_clear() { same "$options" refused "${OptionsArea[@]}"; }
    wait_for 30 "$GamePid" box_clear || fail "the refused \"Full screen\" box stayed checked"
    echo "PASS: \"Full screen\" was refused with the log line, and its box stayed clear"
fi
gui_click "${FastRadio[@]}"
fast_marked() { differs "$options" fast 500 350 40 30; }
wait_for 30 "$GamePid" fast_marked || fail "a click on \"Fast\" did not mark it"
gui_click "${OptionsOk[@]}"
wait_for 30 "$GamePid" log_has "Game    : Settings saved to $Config/settings.txt" || fail "OK did not save the settings"
wait_for 30 "$GamePid" menu_back || fail "OK in the options window did not bring the menu back"
settings=$(cat "$Config/settings.txt")
[[ $settings == $'vexmire3d settings 1\nfullscreen 0\nmusic 1\nsounds 1\nmousespeed 2' ]] ||
    fail "the settings file holds: $settings"
echo "PASS: options saved the settings (fast mouse) and brought the menu back"

level_changed() { differs "$menu" new 20 130 700 570; }
menu_press 275 level_changed
watch_settle new "${Scene[@]}"
game_hold_key Right
moved() {
    watch_grab walking
    fp "$("$Shot" diff "$Pictures/new.bmp" "$Pictures/walking.bmp" "${Scene[@]}") > 0.05"
}
wait_for 20 "$GamePid" moved || fail "the hero did not move while Right was held"
game_release_key Right
watch_settle played "${Scene[@]}"
played=$Pictures/played.bmp
run_end_escape
log_has "Game    : Game saved to $Config/savegame.txt" || fail "quitting from play did not save the game"
echo "PASS: Escape from play saved the game: $(tr '\n' ' ' <"$Config/savegame.txt")"

# ---- Run 2: load puts the hero where it was -------------------------------------------------
run_start
! log_has 'Game    : No settings file' || fail "the second run did not find the settings file"
loaded() { log_has 'Game    : Game loaded from'; }
menu_press 325 loaded
watch_settle loaded "${Scene[@]}"
difference=$("$Shot" diff "$played" "$Pictures/loaded.bmp" "${Scene[@]}")
fp "$difference < 0.5" || fail "after load the scene differs from where the game was left (mean difference $difference)"
echo "PASS: load put the hero where it was left, on level l1 (mean difference $difference)"
run_end_escape

# ---- Run 3: damaged settings and saved game -------------------------------------------------
printf 'vexmire3d settings 1\nfullscreen 7\n\0\377' >"$Config/settings.txt"
head -c 3000 /dev/urandom >"$Config/savegame.txt"
run_start
log_has "Game    : Settings file $Config/settings.txt is damaged: default settings" ||
    fail "the damaged settings file was not reported"
menu_press 325 differs "$menu" message "${MessageArea[@]}"
wait_for 10 "$GamePid" log_has "Game    : Saved game $Config/savegame.txt is damaged: not loaded" ||
    fail "the damaged saved game was not reported"
gui_click "${MessageOk[@]}"
wait_for 30 "$GamePid" menu_back || fail "after the damaged saved game the menu did not come back"
echo "PASS: a damaged settings file and saved game were reported, and the game went on"
exit_lit() { differs "$menu" exit 780 450 244 48; }
session_menu_exit exit_lit
grep -qaF 'Error in' "$Work/XLOG.txt" && fail "the log holds an error"

# ---- Run 4: a click out of silence ----------------------------------------------------------
printf 'vexmire3d settings 1\nfullscreen 0\nmusic 0\nsounds 1\nmousespeed 1\n' >"$Config/settings.txt"
run_start
before=$(audio_frames)
read -r peak _ <<<"$(audio_stats 0 "$before")"
((peak < 64)) || fail "with music off the game was not silent before any press (peak $peak)"
menu_press 375 differs "$menu" message "${MessageArea[@]}"
clicked() {
    read -r peak _ <<<"$(audio_stats "$before" $(($(audio_frames) - before)))"
    ((peak > 2000))
}
wait_for 20 "$GamePid" clicked || fail "no click in the audio after the press on \"save\" (peak $peak)"
echo "PASS: with music off the audio was silent (from $before frames) until the press on \"save\" clicked (peak $peak)"
gui_click "${MessageOk[@]}"
wait_for 30 "$GamePid" menu_back || fail "OK in the save message did not bring the menu back"
echo "PASS: save at the menu showed its message and brought the menu back"
run_end_escape
