#!/usr/bin/env bash
# Configures and builds one of the project's build folders through the presets of
# CMakePresets.json (Ninja, as many jobs as the machine's cores and memory allow: scripts/jobs.sh).
# The options of each folder
# live there, so run.sh, test.sh and a developer's own cmake --preset agree and none forces the
# others to rebuild.
#   scripts/build.sh normal   build/: everything, warnings as errors
#   scripts/build.sh game     build/, same configuration: only the game, its content and the tour's tools
#   scripts/build.sh unit     build/, same configuration: only the unit tests and the content they read
#   scripts/build.sh asan     build-asan/: clang with AddressSanitizer + UndefinedBehaviorSanitizer,
#                             warnings as errors; only what the unit tests need
#   scripts/build.sh shared   build-shared/: the engine alone as a shared library (e2e.package_shared)
#   scripts/build.sh gles2    build-gles2/: everything on the gles2 GPU backend (its GL tests and frames)
#   scripts/build.sh web      build-web/: the engine and the game for the web with Emscripten
#                             (vexmire.js, .wasm, .data), the content made by build-web/host/
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

case ${1:-} in
normal | game | unit) configure=normal ;;
asan) configure=asan ;;
shared) configure=shared ;;
gles2) configure=gles2 ;;
web) configure=web ;;
*)
    echo "usage: scripts/build.sh normal|game|unit|asan|shared|gles2|web" >&2
    exit 2
    ;;
esac

# A compiler cache, where one is installed, makes a rebuild after a clean or a branch switch cheap.
if command -v ccache >/dev/null; then
    export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
    export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
fi

# shellcheck source=scripts/jobs.sh
source scripts/jobs.sh
cmake --preset "$configure"
cmake --build --preset "$1" --parallel "$(machine_jobs)"
