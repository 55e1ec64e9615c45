#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Orvex and Vexmire 3D need.
# Safe to run again: it asks dpkg what is there and calls apt-get only for what is missing.
set -euo pipefail

# The one list of what the project needs from the system.
packages=(
    # toolchain
    build-essential cmake ninja-build pkg-config git
    # window, input, audio device, music and pictures
    libsdl2-dev libsdl2-mixer-dev libsdl2-image-dev
    # OpenGL 1.1 + GLU; the DRI drivers carry llvmpipe, the software renderer tests use
    libgl-dev libglu1-mesa-dev libgl1-mesa-dri libx11-dev
    # system fonts for the engine's font atlas
    libfreetype-dev libfontconfig-dev fonts-dejavu-core
    # text in every script: shaping, bidirectional order, hb-shape (the tests' reference), and
    # fonts for Arabic and Devanagari (Noto) and for Chinese and Japanese (WenQuanYi Zen Hei)
    libharfbuzz-dev libharfbuzz-bin libfribidi-dev fonts-noto-core fonts-wqy-zenhei
    # picture decoders
    libjpeg62-turbo-dev libturbojpeg0-dev libpng-dev libgif-dev
    # unit tests and benchmarks; Pillow writes pictures for the decoder tests
    libgtest-dev libgmock-dev googletest libbenchmark-dev python3-pil
    # a headless X server and the tools the end-to-end tests and the tour drive it with
    xvfb xauth xdotool x11-utils
    # shot counts the frames the game draws through the X server's DAMAGE extension
    libxdamage-dev
    # the core X fonts SDL's message boxes draw their text with (without them no box appears)
    xfonts-base
    valgrind
    ccache # a compiler cache: rebuilds after a clean or a branch switch cost little (scripts/build.sh)
    # clang: the sanitizer build compiles with it (a second compiler beside gcc), and the fuzz targets
    # (scripts/fuzz.sh) with its libFuzzer
    clang libclang-rt-14-dev
    clang-format # the house style, checked by ./test.sh (scripts/format.sh --check)
    lintian file # lintian checks the game's Debian package; file tells its icons' sizes
    doxygen # the HTML reference of the public headers (target docs)
    # a comma-decimal locale (de_DE.UTF-8) for the test of the heads-up numbers
    locales
    # model import (orvex-import), its test corpus and the reference it is measured against
    libassimp-dev assimp-utils assimp-testmodels libseccomp-dev
    # Irrlicht 1.8, the engine the model benchmark draws the same model with (bench/irr_model.cpp)
    libirrlicht-dev
    # the web build (scripts/build.sh web): Emscripten, binaryen for its ASYNCIFY pass, acorn for its
    # JavaScript optimizer (NODE_PATH=/usr/share/nodejs), and Chromium to run it headless
    emscripten binaryen node-acorn nodejs chromium
)

missing=()
for package in "${packages[@]}"; do
    # A removed package can leave a "deinstall" record behind, so ask for the state, not the name.
    if [[ $(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null) != installed ]]; then
        missing+=("$package")
    fi
done

# The tests' comma-decimal locale, generated once; without root the test says it is missing and skips.
generate_locale() {
    # Not grep -q: it stops at the first match and the writer, killed by SIGPIPE, fails the pipeline.
    if locale -a 2>/dev/null | grep -ix 'de_DE.utf-\?8' >/dev/null; then
        return 0
    fi
    if ((EUID == 0)); then
        localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "deps.sh: could not generate the de_DE.UTF-8 locale" >&2
    elif command -v sudo >/dev/null; then
        sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "deps.sh: could not generate the de_DE.UTF-8 locale" >&2
    fi
}

if ((${#missing[@]} == 0)); then
    generate_locale
    exit 0
fi

if ((EUID == 0)); then
    as_root=()
elif command -v sudo >/dev/null; then
    as_root=(sudo)
else
    echo "deps.sh: these packages are missing and installing them needs root (no sudo here):" >&2
    echo "    apt-get install ${missing[*]}" >&2
    exit 1
fi
echo "deps.sh: installing ${missing[*]}"
# sudo drops the environment, so the non-interactive front end is passed through env.
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
generate_locale
