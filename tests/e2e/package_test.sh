#!/usr/bin/env bash
# End-to-end: Orvex and Vexmire 3D as installed software, on the X server in DISPLAY.
#   package_test.sh install BUILD_DIR SOURCE_DIR
#     cmake --install into a scratch prefix; the out-of-tree game in tests/consumer built against
#     it with find_package(Orvex) and with one compiler command from pkg-config, each run for a
#     few frames and ended with Escape; then the installed vexmire3d started from another folder.
#     A game's configure on a machine that misses one of the engine's dependencies finds no Orvex
#     (find_package(Orvex QUIET)) and goes on.
#   package_test.sh deb BUILD_DIR SOURCE_DIR
#     the Debian package built with CPack, checked by lintian (no error), unpacked into a scratch
#     root with dpkg -x, and its game started from another folder.
#   package_test.sh shared SHARED_BUILD_DIR SOURCE_DIR
#     the shared engine (scripts/build.sh shared) installed into a scratch prefix: it exports the
#     names of the public headers and nothing else, its orvex.pc hands a game none of the engine's
#     own include paths or defines, and the out-of-tree game builds against it both ways and runs.
#   package_test.sh dev BUILD_DIR SOURCE_DIR SHARED_BUILD_DIR
#     the engine's packages orvex-dev and liborvex4 built with CPack from both build folders,
#     checked by lintian, installed into the system with dpkg (as root; otherwise unpacked into a
#     scratch root), the out-of-tree game built on the installed engine static and shared, with
#     find_package and with pkg-config, each run; then both packages purged again.
# install and deb check the content tools too: in the prefix's bin/, and in the package orvex-tools.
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
# The packages this test installed into the system, purged again however it ends.
installed=()
cleanup() {
    game_kill
    if ((${#installed[@]} > 0)); then
        dpkg --purge "${installed[@]}" >/dev/null || echo "could not purge ${installed[*]}"
    fi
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

# Each build of the out-of-tree game gets a folder of its own; Consumer names the last program.
runs=0 Consumer=''
consumer_folder() {
    runs=$((runs + 1))
    [[ -d $scratch/consumer ]] || cp -r "$source/tests/consumer" "$scratch/consumer"
    mkdir -p "$scratch/run$runs"
}

# consumer_on PREFIX HOW [CMAKE_OPTION...]: tests/consumer configured with find_package(Orvex)
# against the engine installed in PREFIX (empty: where CMake looks by itself), built, and run until
# it has drawn its frames; HOW ends the build failure.
consumer_on() {
    local prefix=$1 how=$2
    shift 2
    consumer_folder
    local out=$scratch/run$runs/build
    cmake -S "$scratch/consumer" -B "$out" -G Ninja ${prefix:+"-DCMAKE_PREFIX_PATH=$prefix"} "$@" \
        >"$scratch/configure.log" 2>&1 || { cat "$scratch/configure.log"; fail "find_package(Orvex) failed $how"; }
    cmake --build "$out" >"$scratch/build.log" 2>&1 || { cat "$scratch/build.log"; fail "the consumer did not build $how"; }
    Consumer=$out/consumer
    run_game "$scratch/run$runs" "$Consumer" 'Orvex consumer' "$scratch/run$runs/XLOG.txt" 'Consumer: 10 frames drawn'
}

# consumer_pc PKG_CONFIG_DIR MODULE: tests/consumer built with one compiler command from
# pkg-config's flags for MODULE found in PKG_CONFIG_DIR (empty: pkg-config's own path), and run.
consumer_pc() {
    local flags
    flags=$(PKG_CONFIG_PATH=$1 pkg-config --cflags --libs "$2") || fail "pkg-config knows no $2"
    consumer_folder
    Consumer=$scratch/run$runs/consumer
    # shellcheck disable=SC2086 # the flags are words
    c++ -std=c++20 -o "$Consumer" "$scratch/consumer/main.cpp" $flags ||
        fail "the consumer did not build with pkg-config's flags for $2: $flags"
    run_game "$scratch/run$runs" "$Consumer" 'Orvex consumer' "$scratch/run$runs/XLOG.txt" 'Consumer: 10 frames drawn'
}

# lint DEB...: Debian's package checker; an error (or lintian itself failing) fails the test,
# warnings are shown.
lint() {
    local status=0
    lintian --no-cfg --fail-on error --tag-display-limit 0 "$@" >"$scratch/lintian.log" 2>&1 || status=$?
    cat "$scratch/lintian.log"
    ((status == 0)) || fail "lintian reports errors on $(basename -a "$@" | xargs) (exit code $status)"
}

# links_shared PROGRAM: whether PROGRAM loads the shared engine.
links_shared() {
    readelf -d "$1" | grep -qF '[liborvex.so.4]'
}

case $mode in
install)
    prefix=$scratch/prefix
    cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
    for file in include/orvex/orvex.h lib/cmake/Orvex/OrvexConfig.cmake lib/cmake/Orvex/OrvexConfigVersion.cmake \
        lib/pkgconfig/orvex.pc games/vexmire3d share/vexmire3d/Data; do
        [[ -e $prefix/$file ]] || fail "the install holds no $file"
    done

    # find_package: configured and built with nothing of the source tree on its paths.
    consumer_on "$prefix" "with find_package(Orvex)"

    # pkg-config: one compiler command.
    consumer_pc "$prefix/lib/pkgconfig" orvex

    # A machine without one of the engine's dependencies: Orvex is not found, with a message that
    # names it, and the configure goes on; with REQUIRED it stops there.
    mkdir -p "$scratch/quiet" "$scratch/no-pkgconfig"
    cat >"$scratch/quiet/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(quiet LANGUAGES CXX)
find_package(Orvex 4.0 ${ORVEX_MODE})
message(STATUS "Orvex_FOUND=[${Orvex_FOUND}] ${Orvex_NOT_FOUND_MESSAGE}")
CMAKE
    # configure_quiet NAME [cmake options...]: configures the project with ORVEX_MODE=QUIET.
    configure_quiet() {
        local name=$1
        shift
        rm -rf "$scratch/quiet/build"
        cmake -S "$scratch/quiet" -B "$scratch/quiet/build" -DCMAKE_PREFIX_PATH="$prefix" "$@" \
            >"$scratch/quiet-$name.log" 2>&1
    }
    configure_quiet present -DORVEX_MODE=QUIET || { cat "$scratch/quiet-present.log"; fail "configure failed"; }
    grep -q 'Orvex_FOUND=\[1\]' "$scratch/quiet-present.log" || fail "Orvex not found with every dependency present"
    configure_quiet no-x11 -DORVEX_MODE=QUIET -DCMAKE_DISABLE_FIND_PACKAGE_X11=ON ||
        { cat "$scratch/quiet-no-x11.log"; fail "find_package(Orvex QUIET) stopped the configure without X11"; }
    grep -q 'Orvex_FOUND=\[0\].*X11' "$scratch/quiet-no-x11.log" ||
        { cat "$scratch/quiet-no-x11.log"; fail "without X11, Orvex_FOUND is not false with a message naming X11"; }
    PKG_CONFIG_LIBDIR=$scratch/no-pkgconfig configure_quiet no-sdl2 -DORVEX_MODE=QUIET ||
        { cat "$scratch/quiet-no-sdl2.log"; fail "find_package(Orvex QUIET) stopped the configure without SDL2"; }
    grep -q 'Orvex_FOUND=\[0\].*sdl2' "$scratch/quiet-no-sdl2.log" ||
        { cat "$scratch/quiet-no-sdl2.log"; fail "without SDL2, Orvex_FOUND is not false with a message naming sdl2"; }
    if PKG_CONFIG_LIBDIR=$scratch/no-pkgconfig configure_quiet required -DORVEX_MODE=REQUIRED; then
        fail "find_package(Orvex REQUIRED) went on without SDL2"
    fi
    grep -q 'sdl2' "$scratch/quiet-required.log" || fail "the REQUIRED failure does not name sdl2"
    echo "ok: a missing dependency makes Orvex not found"

    run_installed_game "$prefix/games/vexmire3d"
    check_tools "$prefix" "$prefix/share/vexmire3d/Data/Mesh/chel/chel.mxs"

    # A state folder that cannot be made (XDG_STATE_HOME names a file): the usual one under HOME
    # takes the log and screenshots, and the log says where they went.
    echo 'not a folder' >"$scratch/state-file"
    usual=$HOME/.local/state/vexmire3d
    XDG_STATE_HOME=$scratch/state-file run_game "$scratch/away" "$prefix/games/vexmire3d" 'Vexmire 3D' "$usual/XLOG.txt" \
        "Engine  : State folder $scratch/state-file/vexmire3d cannot be made (Not a directory): the log and screenshots go to $usual"
    ;;
shared)
    [[ -f $build/CMakeCache.txt ]] || {
        echo "SKIP: no shared engine build in $build (scripts/build.sh shared makes it)"
        exit 77
    }
    prefix=$scratch/prefix
    cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install of the shared engine failed"
    library=$(find "$prefix" -name 'liborvex.so.*' -type f -print -quit)
    [[ -n $library ]] || fail "the shared install holds no liborvex.so"

    # Every exported name must be declared in the public headers. A symbol's name is its class or
    # function (demangled, before "::", "(" and an ABI tag, after a template function's return
    # type); the standard library's own templates, made inside the engine for its std::string and
    # std::function parameters and std::to_string, are the library's, and the linker marks the
    # ends of the data (_edata, __bss_start, _end).
    grep -ohE '\b[A-Za-z_][A-Za-z0-9_]*\b' "$prefix"/include/orvex/*.h | sort -u >"$scratch/public-names"
    nm -D --defined-only -C "$library" | cut -d' ' -f3- | sort -u >"$scratch/exported"
    stray=()
    while IFS= read -r symbol; do
        name=${symbol#vtable for }
        name=${name#typeinfo for }
        name=${name#typeinfo name for }
        name=${name%%(*}
        name=${name%%\[*}
        name=${name%%<*}
        name=${name%%::*}
        name=${name##* }
        [[ $name == std || $name == _edata || $name == __bss_start || $name == _end ]] && continue
        grep -qxF -- "$name" "$scratch/public-names" || stray+=("$symbol")
    done <"$scratch/exported"
    ((${#stray[@]} == 0)) || fail "liborvex.so exports names outside the public headers: $(printf '\n  %s' "${stray[@]}")"
    for name in 'OrvexRun(' 'OrvexStartup(' 'FileOpen(' 'GuiOnClick(' 'MeshValid(' 'TFileStream::Read('; do
        grep -qF -- "$name" "$scratch/exported" || fail "liborvex.so does not export $name"
    done
    echo "ok: liborvex.so exports $(wc -l <"$scratch/exported") names, all of the public headers"

    # pkg-config: the engine's include folder, and nothing of the libraries inside it.
    cflags=$(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --cflags orvex) || fail "pkg-config knows no orvex"
    for flag in $cflags; do
        [[ $flag == -I* && $(realpath -m "${flag#-I}") == $(realpath "$prefix/include") ]] ||
            fail "orvex.pc of the shared engine hands a game $flag (all: $cflags)"
    done

    consumer_on "$prefix" "on the shared engine"
    LD_LIBRARY_PATH=$prefix/lib consumer_pc "$prefix/lib/pkgconfig" orvex
    # A game draws through <orvex/gl.h>: the engine's GPU layer links OpenGL, the game does not.
    needed=$(readelf -d "$Consumer" | grep NEEDED)
    if [[ $needed =~ \[lib(GL|GLU|OpenGL|GLX)\.so ]]; then
        fail "the consumer links an OpenGL library itself: $needed"
    fi
    ;;
deb)
    cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package" -D 'CPACK_COMPONENTS_ALL=game;tools' \
        >"$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log"; fail "cpack failed"; }
    deb=$(find "$scratch/package" -maxdepth 1 -name 'vexmire3d_*.deb' -print -quit)
    [[ -n $deb ]] || fail "cpack made no vexmire3d_*.deb"
    tools_deb=$(find "$scratch/package" -maxdepth 1 -name 'orvex-tools_*.deb' -print -quit)
    [[ -n $tools_deb ]] || fail "cpack made no orvex-tools_*.deb"
    dpkg-deb --field "$deb" Depends | grep libsdl2 >/dev/null || fail "the package does not depend on SDL2"
    dpkg-deb --field "$deb" Maintainer | grep -E '<[^@ ]+@[^> ]+>' >/dev/null || fail "the package's maintainer has no e-mail address"
    lint "$deb" "$tools_deb"
    dpkg -x "$deb" "$scratch/root"
    [[ -x $scratch/root/usr/games/vexmire3d && -d $scratch/root/usr/share/vexmire3d/Data ]] ||
        fail "the package holds no usr/games/vexmire3d with usr/share/vexmire3d/Data"
    for size in 64 256; do
        icon=$scratch/root/usr/share/icons/hicolor/${size}x$size/apps/vexmire3d.png
        file -b "$icon" 2>/dev/null | grep "PNG image data, $size x $size" >/dev/null || fail "no ${size}x$size PNG icon at $icon"
    done
    grep -qx 'Icon=vexmire3d' "$scratch/root/usr/share/applications/vexmire3d.desktop" ||
        fail "the menu entry does not name the icon"
    head -n 1 "$scratch/root/usr/share/doc/vexmire3d/copyright" |
        grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        fail "the package holds no machine-readable usr/share/doc/vexmire3d/copyright"
    run_installed_game "$scratch/root/usr/games/vexmire3d"
    dpkg-deb --field "$tools_deb" Depends | grep fonts-dejavu-core >/dev/null || fail "orvex-tools does not depend on its font"
    [[ $(dpkg-deb --field "$tools_deb" Description | head -n 1) == 'Content tools of the Orvex game engine' ]] ||
        fail "orvex-tools does not carry its own description: $(dpkg-deb --field "$tools_deb" Description)"
    dpkg -x "$tools_deb" "$scratch/tools-root"
    check_tools "$scratch/tools-root/usr" "$scratch/root/usr/share/vexmire3d/Data/Mesh/chel/chel.mxs"
    ;;
dev)
    shared=${4:-}
    [[ -n $shared && -f $shared/CMakeCache.txt ]] || {
        echo "SKIP: no shared engine build in ${shared:-(none given)} (scripts/build.sh shared makes it)"
        exit 77
    }
    packages=(orvex-dev liborvex4)
    for package in "${packages[@]}"; do
        if [[ $(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null) == installed ]]; then
            echo "SKIP: $package is installed on this machine; this test would replace it and then remove it"
            exit 77
        fi
    done
    cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package" -D 'CPACK_COMPONENTS_ALL=dev;runtime' \
        >"$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log"; fail "cpack failed"; }
    dev_deb=$(find "$scratch/package" -maxdepth 1 -name 'orvex-dev_*.deb' -print -quit)
    lib_deb=$(find "$scratch/package" -maxdepth 1 -name 'liborvex4_*.deb' -print -quit)
    [[ -n $dev_deb && -n $lib_deb ]] || { cat "$scratch/cpack.log"; fail "cpack made no orvex-dev_*.deb and liborvex4_*.deb"; }
    lint "$dev_deb" "$lib_deb"

    # Who holds what: the versioned library and its SONAME link in liborvex4, the rest of what a
    # game is built with in orvex-dev, which needs the very same liborvex4.
    dpkg-deb --contents "$lib_deb" | awk '{ print $6 }' | sed 's,^\./,/,' >"$scratch/lib.files"
    dpkg-deb --contents "$dev_deb" | awk '{ print $6 }' | sed 's,^\./,/,' >"$scratch/dev.files"
    for file in /usr/lib/liborvex.so.4.0.0 /usr/lib/liborvex.so.4 /usr/share/doc/liborvex4/copyright; do
        grep -qxF "$file" "$scratch/lib.files" || fail "liborvex4 holds no $file"
    done
    [[ $(grep -c '^/usr/lib/.*\.\(a\|so\)' "$scratch/lib.files") == 2 ]] || fail "liborvex4 holds more than its library: $(xargs <"$scratch/lib.files")"
    for file in /usr/include/orvex/orvex.h /usr/include/orvex/version.h /usr/lib/liborvex.a /usr/lib/liborvex_os.a \
        /usr/lib/liborvex_main.a /usr/lib/liborvex.so /usr/lib/cmake/Orvex/OrvexConfig.cmake \
        /usr/lib/cmake/Orvex/OrvexStaticTargets.cmake /usr/lib/cmake/Orvex/OrvexSharedTargets.cmake \
        /usr/lib/pkgconfig/orvex.pc /usr/lib/pkgconfig/orvex-static.pc /usr/share/doc/orvex/examples/mesh.cpp \
        /usr/share/doc/orvex-dev/copyright /usr/share/doc/orvex-dev/changelog.gz; do
        grep -qxF "$file" "$scratch/dev.files" || fail "orvex-dev holds no $file"
    done
    if [[ -f $build/docs/html/index.html ]]; then
        grep -qxF /usr/share/doc/orvex/html/index.html "$scratch/dev.files" || fail "orvex-dev holds no reference, though the build made it"
    fi
    ! grep -q 'liborvex\.so\.' "$scratch/dev.files" || fail "orvex-dev holds the versioned library too"
    dpkg-deb --field "$dev_deb" Depends | grep -qF 'liborvex4 (= 4.0.0)' || fail "orvex-dev does not depend on its liborvex4"
    dpkg-deb --field "$lib_deb" Depends | grep -q libsdl2 || fail "liborvex4 does not depend on SDL2"
    dpkg-deb --ctrl-tarfile "$lib_deb" | tar -x -C "$scratch" --one-top-level=lib-control
    [[ $(cat "$scratch/lib-control/shlibs") == 'liborvex 4 liborvex4 (>= 4.0.0)' ]] ||
        fail "liborvex4's shlibs file is not 'liborvex 4 liborvex4 (>= 4.0.0)'"
    echo "ok: orvex-dev and liborvex4 hold what they must"

    # Installed into the system where the test runs as root (CI does), and found there without a
    # path; otherwise unpacked into a scratch root and found through it.
    if ((EUID == 0)); then
        root='' prefix=''
        installed=("${packages[@]}")
        dpkg -i "$lib_deb" "$dev_deb" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg -i failed"; }
        for package in "${packages[@]}"; do
            [[ $(dpkg-query -W -f='${db:Status-Status}' "$package") == installed ]] || fail "$package is not installed"
        done
        # The ldconfig trigger has run.
        ldconfig -p | grep -qF 'liborvex.so.4 ' || fail "liborvex.so.4 is not in the loader's cache after the install"
        echo "ok: installed with dpkg"
    else
        root=$scratch/root prefix=$scratch/root/usr
        echo "not root: the packages are unpacked into $root instead of installed"
        dpkg -x "$lib_deb" "$root"
        dpkg -x "$dev_deb" "$root"
        export LD_LIBRARY_PATH=$root/usr/lib
    fi

    # The shared engine by default, the static one when asked for: both ways each.
    consumer_on "$prefix" "with find_package(Orvex) on the installed package"
    links_shared "$Consumer" || fail "find_package(Orvex) without ORVEX_SHARED_LIBS did not link the shared engine"
    consumer_on "$prefix" "with find_package(Orvex), static" -DORVEX_SHARED_LIBS=OFF
    ! links_shared "$Consumer" || fail "find_package(Orvex) with ORVEX_SHARED_LIBS=OFF linked the shared engine"
    consumer_pc "${prefix:+$prefix/lib/pkgconfig}" orvex
    links_shared "$Consumer" || fail "pkg-config's orvex did not link the shared engine"
    consumer_pc "${prefix:+$prefix/lib/pkgconfig}" orvex-static
    ! links_shared "$Consumer" || fail "pkg-config's orvex-static linked the shared engine"

    if ((EUID == 0)); then
        dpkg --purge "${packages[@]}" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg --purge failed"; }
        installed=()
        for package in "${packages[@]}"; do
            [[ $(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null) != installed ]] || fail "$package is still installed"
        done
        [[ ! -e /usr/include/orvex && ! -e /usr/lib/liborvex.so.4 ]] || fail "the purge left the engine's files behind"
        ! ldconfig -p | grep -qF 'liborvex.so.4 ' || fail "liborvex.so.4 is still in the loader's cache after the purge"
        echo "ok: purged again"
    fi
    ;;
*)
    echo "usage: package_test.sh install|deb|shared|dev BUILD_DIR SOURCE_DIR [SHARED_BUILD_DIR]" >&2
    exit 2
    ;;
esac
