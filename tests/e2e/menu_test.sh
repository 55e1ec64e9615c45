#!/usr/bin/env bash
# End-to-end: the main menu of the real game, seen through its window's pixels. The five buttons
# slide in from the right, each from a different distance, and come to rest with their plates at
# x 770; the band under the pointer shows the brighter highlighted image and only that band; a
# click on "exit" ends the game with exit code 0 and a log exactly as after Escape.
#   menu_test.sh GAME SHOT
set -euo pipefail
export LC_ALL=C
# shellcheck source=tests/e2e/session.sh
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
session_init "$1" "$2"

# Button n is drawn 48 pixels high from y 250 + 50 (n - 1); its plate starts 3 pixels right of
# where the button is drawn (at rest, x 770), and its face spans the middle rows.
button_top() { echo $((250 + 50 * ($1 - 1))); }
RestLeft=770
PlateMargin=3

# plate_left FRAME REFERENCE N: where button N's plate begins in FRAME, found as the first column
# (from x 600) in which FRAME differs from REFERENCE, an earlier frame in which the plates were
# further right: the scene behind the menu stands still, so only the plate makes a difference.
plate_left() {
    local middle
    middle=$(($(button_top "$3") + 24))
    "$Shot" edge "$1" "$2" 600 1024 $((middle - 2)) $((middle + 3)) 40
}

face_brightness() {
    brightness "$1" 800 $(($(button_top "$2") + 8)) 200 32
}

session_start

# ---- Sliding in ----------------------------------------------------------------------------
# Grabbed as fast as possible from before the first frame: the buttons move every update, and the
# first frame, however long it takes to draw, shows them after the first update, far right of their
# rest; so whatever the speed of the renderer, at least one picture shows them on their way in.
watch_settle slide 600 240 424 260
frames=()
while read -r number _; do
    # The window shows black until the game's first frame.
    if fp "$(brightness "$Pictures/slide/$number.bmp" 0 0 1024 768) > 1"; then
        frames+=("$Pictures/slide/$number.bmp")
    fi
done <"$Pictures/slide.list"
((${#frames[@]} >= 2)) ||
    fail "no picture showed the buttons on their way in: ${#frames[@]} drawn (list: $(tr '\n' ' ' <"$Pictures/slide.list"))"
first=${frames[0]}
last=${frames[-1]}
echo "menu: ${#frames[@]} distinct frames until it stood still; where the plates of buttons 1 to 5"
echo "begin in each (-1: not in the window yet):"

# away_from_rest FRAME N: the first column (from x 600) in which button N's rows differ from the
# picture at rest; -1 where the button is at rest in FRAME.
away_from_rest() {
    plate_left "$1" "$last" "$2"
}
# Each button's reference is the first picture in which it is away from its rest: its plate is
# further right there (the buttons come in from the right), so against it the rest picture shows
# where the plate came to rest.
reference=()
for frame in "${frames[@]::${#frames[@]}-1}"; do
    for n in 1 2 3 4 5; do
        [[ -n ${reference[n]:-} ]] && continue
        away=$(away_from_rest "$frame" "$n")
        ((away < 0)) && continue
        # Nothing left of the rest position: a button on its way is right of it (buttons 1 and 4
        # pass 2 pixels left of it for one update).
        ((away >= RestLeft)) || fail "button $n reached x $away in ${frame##*/}, left of its rest at $RestLeft"
        reference[n]=$frame
    done
done
for n in 1 2 3 4 5; do
    [[ -n ${reference[n]:-} ]] || fail "no picture showed button $n on its way in; frames: ${frames[*]##*/}"
done

previous=()
for frame in "${frames[@]:1}"; do
    lefts=()
    for n in 1 2 3 4 5; do
        lefts+=("$(plate_left "$frame" "$first" "$n")")
    done
    echo "  ${frame##*/}: x ${lefts[*]}"
    for n in 1 2 3 4 5; do
        left=${lefts[n - 1]}
        ((left < 0)) && continue
        # Buttons 1 and 4 overshoot their rest by 2 pixels for one update and step back.
        if [[ -n ${previous[n]:-} ]] && ((left > previous[n] + 3)); then
            fail "button $n moved right, from x ${previous[n]} to $left, while sliding in"
        fi
        previous[n]=$left
    done
    if [[ $frame != "$last" ]] && ((lefts[0] > RestLeft + PlateMargin + 6)); then
        # While all five slide, they keep the 20 pixels between their starting distances.
        if ((lefts[4] >= 0)); then
            for n in 1 2 3 4; do
                step=$((lefts[n] - lefts[n - 1]))
                ((step >= 17 && step <= 23)) ||
                    fail "buttons $n and $((n + 1)) are $step pixels apart while sliding, expected 20"
            done
        fi
    fi
done
for n in 1 2 3 4 5; do
    left=$(plate_left "$last" "${reference[n]}" "$n")
    ((left >= RestLeft && left <= RestLeft + PlateMargin + 4)) ||
        fail "button $n came to rest with its plate at x $left, expected $((RestLeft + PlateMargin))"
done
echo "PASS: the buttons slid in from the right and rest with their plates at x $((RestLeft + PlateMargin))"

# ---- Hovering ------------------------------------------------------------------------------
rest=$last
plain2=$(face_brightness "$rest" 2)
lit_frame() {
    watch_grab hover
    fp "$(face_brightness "$Pictures/hover.bmp" 2) > $plain2 + 15"
}
# The middle of the "load" band (306 to 344).
game_mouse_to 900 325
wait_for 20 "$GamePid" lit_frame ||
    fail "the \"load\" button did not light up under the pointer (face brightness $plain2 before, $(face_brightness "$Pictures/hover.bmp" 2) now)"
for n in 1 3 4 5; do
    change=$("$Shot" diff "$rest" "$Pictures/hover.bmp" 780 "$(button_top "$n")" 244 48)
    fp "$change < 1" || fail "button $n changed (mean difference $change) while the pointer was over button 2"
done
echo "PASS: the band under the pointer is lit ($plain2 -> $(face_brightness "$Pictures/hover.bmp" 2)), the others are not"

unlit_frame() {
    watch_grab away
    fp "$("$Shot" diff "$rest" "$Pictures/away.bmp" 780 240 244 260) < 1"
}
game_mouse_to 600 600
wait_for 20 "$GamePid" unlit_frame || fail "the menu did not return to its unlit look once the pointer left it"
echo "PASS: with the pointer off the menu, no button is lit"

# ---- Exit ----------------------------------------------------------------------------------
plain5=$(face_brightness "$rest" 5)
exit_lit() {
    watch_grab exit
    fp "$(face_brightness "$Pictures/exit.bmp" 5) > $plain5 + 15"
}
session_menu_exit exit_lit
xlog_check "$Work/XLOG.txt" || exit 1
echo "PASS: \"exit\" ended the game with exit code 0; XLOG.txt as expected, its close line last"
