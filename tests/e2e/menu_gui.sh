# The game's menu and GUI windows for the end-to-end tests that press them (sourced after
# session.sh and session_init): where the windows and their buttons sit in the 1024x768 window,
# and the helpers that compare their pictures and press them.

Config=$XDG_CONFIG_HOME/vexmire3d
Scene=(0 120 1024 648)
# The windows: options at (250, 180) 420 by 300, messages at (250, 300) 420 by 140; each OK
# button is 104 by 28 at (300, 258) and (300, 98) inside its window.
OptionsArea=(250 180 420 300)
MessageArea=(250 300 420 140)
OptionsOk=(602 452)
MessageOk=(602 412)
FastRadio=(526 364)
MenuArea=(780 240 244 260)

# differs REFERENCE NAME X Y W H: grabs the window as NAME and compares the area with REFERENCE.
differs() {
    watch_grab "$2"
    fp "$("$Shot" diff "$1" "$Pictures/$2.bmp" "$3" "$4" "$5" "$6") > 3"
}
same() {
    watch_grab "$2"
    fp "$("$Shot" diff "$1" "$Pictures/$2.bmp" "$3" "$4" "$5" "$6") < 1"
}

# menu_press Y CHECK...: holds the left button on the menu band at Y until CHECK holds.
menu_press() {
    local y=$1
    shift
    game_mouse_to 900 "$y"
    game_hold_button 1
    wait_for 30 "$GamePid" "$@" || fail "pressing the menu at y $y: no $* within 30 s"
    game_release_button 1
}

# gui_click X Y: a click in a GUI window, pressed a few updates long; it ends on the release.
gui_click() {
    game_mouse_to "$1" "$2"
    game_hold_button 1
    sleep 0.15
    game_release_button 1
}

# menu_back: the menu picture "menu" is on the screen again, with no message window over it.
menu_back() {
    same "$menu" back "${MenuArea[@]}" && same "$menu" back "${MessageArea[@]}"
}
