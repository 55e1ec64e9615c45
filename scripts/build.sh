#!/usr/bin/env bash
# Configures and builds one of the project's build folders with Ninja and two jobs (these
# machines have two cores). The options of each folder live here, so run.sh and test.sh agree
# and neither forces the other to rebuild.
#   scripts/build.sh normal   build/: everything, warnings as errors
#   scripts/build.sh asan     build-asan/: AddressSanitizer + UndefinedBehaviorSanitizer
#   scripts/build.sh shared   build-shared/: the engine alone as a shared library (e2e.package_shared)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

case ${1:-} in
normal)
    dir=build
    options=(-DORVEX_WERROR=ON -DORVEX_SANITIZE=OFF -DORVEX_BUILD_TESTS=ON)
    targets=()
    ;;
asan)
    dir=build-asan
    options=(-DORVEX_SANITIZE=ON -DORVEX_BUILD_TESTS=ON -DORVEX_BUILD_BENCH=OFF -DORVEX_BUILD_EXAMPLES=OFF)
    # Only the unit tests run in this folder; the rest would double the build time for nothing.
    targets=(--target unit_tests content)
    ;;
shared)
    dir=build-shared
    # Only the engine and its process entry: what the package test installs and builds a game on.
    options=(-DBUILD_SHARED_LIBS=ON -DORVEX_WERROR=ON -DORVEX_BUILD_TESTS=OFF -DORVEX_BUILD_BENCH=OFF
        -DORVEX_BUILD_EXAMPLES=OFF -DORVEX_BUILD_GAME=OFF)
    targets=(--target orvex orvex_main)
    ;;
*)
    echo "usage: scripts/build.sh normal|asan|shared" >&2
    exit 2
    ;;
esac

cmake -S . -B "$dir" -G Ninja "${options[@]}"
cmake --build "$dir" --parallel 2 "${targets[@]}"
