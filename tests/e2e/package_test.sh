#!/usr/bin/env bash
# End-to-end: Orvex and Vexmire 3D as installed software, on the X server in DISPLAY.
#   package_test.sh install BUILD_DIR SOURCE_DIR
#     cmake --install into a scratch prefix; the out-of-tree game in tests/consumer built against
#     it with find_package(Orvex) and with one compiler command from pkg-config, each run for a
#     few frames and ended with Escape; then the installed vexmire3d started from another folder.
#   package_test.sh deb BUILD_DIR SOURCE_DIR
#     the Debian package built with CPack, unpacked into a scratch root with dpkg -x, and its game
#     started from another folder.
# Both check the content tools too: in the prefix's bin/, and in the package orvex-tools.
# A game started away from its Data must find it and keep its log in the user's state folder.
set -euo pipefail
export LC_ALL=C

if [[ -z ${DISPLAY:-} ]]; then
    echo "SKIP: DISPLAY is not set; ./test.sh runs these tests on a private Xvfb."
    exit 77
fi
mode=$1 build=$(realpath "$2") source=$(realpath "$3")
here=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source=scripts/game.sh
source "$here/../../scripts/game.sh"
# shellcheck source=tests/e2e/xlog.sh
source "$here/xlog.sh"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvex-package.XXXXXX")
log=''
cleanup() {
    game_kill
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    if [[ -n $log && -f $log ]]; then
        xlog_show "$log"
    fi
    exit 1
}
# Nothing of the user's own may be read or written: the state folder is the scratch one.
export HOME=$scratch/home XDG_STATE_HOME=$scratch/state
mkdir -p "$HOME"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
export DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-unix:path=/nonexistent}

log_has() {
    grep -qaF -- "$1" "$log" 2>/dev/null
}

# run_game FOLDER PROGRAM TITLE LOG EXPECT...: starts PROGRAM in FOLDER, waits for its window and
# for each EXPECT in LOG, holds Escape until it ends, and wants exit code 0 and the log closed.
run_game() {
    local folder=$1 program=$2 expect
    GameTitle=$3 log=$4
    shift 4
    game_start "$folder" "$program"
    game_expect_window 60 "$program" || fail "$GameProblem"
    for expect in 'Engine  : Main Loop start' "$@"; do
        wait_for 30 "$GamePid" log_has "$expect" || fail "no \"$expect\" in $log within 30 s"
    done
    game_hold_key_until_exit Escape 30 || fail "$program did not end within 30 s of Escape"
    ((GameStatus == 0)) || fail "$program ended with exit code $GameStatus"
    local last
    last=$(tail -n 1 "$log" | tr -d '\r')
    [[ ${last#*] } == '"Orvex 4.0.0" log close' ]] || fail "$log does not end with the close line: $last"
    echo "ok: $program"
}

# The installed game, started from an empty folder: content from the install, log in the state folder.
run_installed_game() {
    local game=$1 away=$scratch/away
    mkdir -p "$away"
    run_game "$away" "$game" 'Vexmire 3D' "$XDG_STATE_HOME/vexmire3d/XLOG.txt" \
        "Engine  : Data folder $(dirname "$game")" 'Texture : Loaded #'
    if log_has 'Texture : Load failed' || log_has 'Fatal'; then
        fail "the installed game did not load all its content"
    fi
    [[ -z $(ls -A "$away") ]] || fail "the game wrote into its working folder: $(ls -A "$away")"
}

# The content tools the build made (orvex-import only where it is built), each where it must be
# under ROOT/bin and answering --help with its usage; and the installed viewer drawing one of the
# installed game's meshes into a picture.
check_tools() {
    local root=$1 tool
    local tools=(orvex-view orvex-font orvex-guiskin orvex-sky)
    [[ -n $(find "$build" -maxdepth 2 -name orvex-import -type f) ]] && tools+=(orvex-import)
    for tool in "${tools[@]}"; do
        [[ -x $root/bin/$tool ]] || fail "no bin/$tool in $root"
        "$root/bin/$tool" --help >"$scratch/help.txt" 2>&1 || fail "$tool --help failed: $(cat "$scratch/help.txt")"
        grep -q "usage: $tool" "$scratch/help.txt" || fail "$tool --help shows no usage: $(cat "$scratch/help.txt")"
    done
    "$root/bin/orvex-view" --shot "$scratch/view.bmp" --size 160x120 "$2" >"$scratch/view.txt" 2>&1 ||
        fail "the installed orvex-view did not draw $2: $(cat "$scratch/view.txt")"
    # The BMP header's width and height (little-endian, at bytes 18 and 22).
    [[ $(od -An -tu4 -j18 -N8 "$scratch/view.bmp" 2>/dev/null | xargs) == '160 120' ]] ||
        fail "the installed orvex-view wrote no 160x120 picture"
    echo "ok: ${tools[*]}"
}

case $mode in
install)
    prefix=$scratch/prefix
    cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
    for file in include/orvex/orvex.h lib/cmake/Orvex/OrvexConfig.cmake lib/cmake/Orvex/OrvexConfigVersion.cmake \
        lib/pkgconfig/orvex.pc bin/vexmire3d share/vexmire3d/Data; do
        [[ -e $prefix/$file ]] || fail "the install holds no $file"
    done

    # find_package: configured and built with nothing of the source tree on its paths.
    cp -r "$source/tests/consumer" "$scratch/consumer"
    cmake -S "$scratch/consumer" -B "$scratch/consumer/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
        >"$scratch/configure.log" 2>&1 || { cat "$scratch/configure.log"; fail "find_package(Orvex) failed"; }
    cmake --build "$scratch/consumer/build" >"$scratch/build.log" 2>&1 ||
        { cat "$scratch/build.log"; fail "the consumer did not build with find_package(Orvex)"; }
    mkdir -p "$scratch/run1"
    run_game "$scratch/run1" "$scratch/consumer/build/consumer" 'Orvex consumer' "$scratch/run1/XLOG.txt" \
        'Consumer: 10 frames drawn'

    # pkg-config: one compiler command.
    flags=$(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --cflags --libs orvex) || fail "pkg-config knows no orvex"
    # shellcheck disable=SC2086 # the flags are words
    c++ -std=c++20 -o "$scratch/consumer-pc" "$scratch/consumer/main.cpp" $flags ||
        fail "the consumer did not build with pkg-config's flags: $flags"
    mkdir -p "$scratch/run2"
    run_game "$scratch/run2" "$scratch/consumer-pc" 'Orvex consumer' "$scratch/run2/XLOG.txt" \
        'Consumer: 10 frames drawn'

    run_installed_game "$prefix/bin/vexmire3d"
    check_tools "$prefix" "$prefix/share/vexmire3d/Data/Mesh/chel/chel.mxs"

    # A state folder that cannot be made (XDG_STATE_HOME names a file): the usual one under HOME
    # takes the log and screenshots, and the log says where they went.
    echo 'not a folder' >"$scratch/state-file"
    usual=$HOME/.local/state/vexmire3d
    XDG_STATE_HOME=$scratch/state-file run_game "$scratch/away" "$prefix/bin/vexmire3d" 'Vexmire 3D' "$usual/XLOG.txt" \
        "Engine  : State folder $scratch/state-file/vexmire3d cannot be made (Not a directory): the log and screenshots go to $usual"
    ;;
deb)
    cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack.log" 2>&1 ||
        { cat "$scratch/cpack.log"; fail "cpack failed"; }
    deb=$(find "$scratch/package" -maxdepth 1 -name 'vexmire3d_*.deb' | head -n 1)
    [[ -n $deb ]] || fail "cpack made no vexmire3d_*.deb"
    dpkg-deb --field "$deb" Depends | grep -q libsdl2 || fail "the package does not depend on SDL2"
    dpkg -x "$deb" "$scratch/root"
    [[ -x $scratch/root/usr/bin/vexmire3d && -d $scratch/root/usr/share/vexmire3d/Data ]] ||
        fail "the package holds no usr/bin/vexmire3d with usr/share/vexmire3d/Data"
    run_installed_game "$scratch/root/usr/bin/vexmire3d"
    tools_deb=$(find "$scratch/package" -maxdepth 1 -name 'orvex-tools_*.deb' | head -n 1)
    [[ -n $tools_deb ]] || fail "cpack made no orvex-tools_*.deb"
    dpkg-deb --field "$tools_deb" Depends | grep -q fonts-dejavu-core || fail "orvex-tools does not depend on its font"
    dpkg -x "$tools_deb" "$scratch/tools-root"
    check_tools "$scratch/tools-root/usr" "$scratch/root/usr/share/vexmire3d/Data/Mesh/chel/chel.mxs"
    ;;
*)
    echo "usage: package_test.sh install|deb BUILD_DIR SOURCE_DIR" >&2
    exit 2
    ;;
esac
