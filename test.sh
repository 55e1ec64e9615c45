#!/usr/bin/env bash
# Builds everything and runs every test: missing packages first, the format check, then the
# normal build (build/, warnings as errors) and the sanitizer build (build-asan/), then, on a
# private Xvfb, the sanitizer build's unit tests, every test of the normal build, the GL and picture
# tests of the gles2 backend's build (build-gles2/), and last the web tests: the web build
# (build-web/) in headless Chromium. CTest's summary of each run is its last line; any failure on the
# way ends the script non-zero.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

scripts/deps.sh
# shellcheck source=scripts/jobs.sh
source scripts/jobs.sh
# As many tests at once as the machine has cores (bounded by its memory): each end-to-end test has
# an X server of its own, and the tests that share something hold a RESOURCE_LOCK.
jobs=$(machine_jobs)
# Formatting first: it takes a second and needs no build.
scripts/format.sh --check
scripts/build.sh normal
scripts/build.sh asan
# The engine as a shared library only (e2e.package_shared installs it).
scripts/build.sh shared
# The gles2 GPU backend: its GL and picture tests run after build/'s, whose frames they compare with.
scripts/build.sh gles2
# The game for the web (Emscripten): its tests are the normal build's label web.
scripts/build.sh web

# shellcheck source=scripts/xvfb.sh
source scripts/xvfb.sh
trap xvfb_stop EXIT
xvfb_start
# Every GL context of the run renders with Mesa's llvmpipe, the same on every machine, and
# SDL stays on the private X server even where a Wayland compositor runs.
export LIBGL_ALWAYS_SOFTWARE=1
unset WAYLAND_DISPLAY

# LeakSanitizer stops the process's threads to scan them, which some sandboxes and debuggers
# forbid; it then fails every program. An empty program shows whether it can run here.
probe=build-asan/lsan-probe
printf 'int main(void) { return 0; }\n' | cc -x c -fsanitize=address -o "$probe" -
if ! "$probe" 2>/dev/null; then
    echo "test.sh: LeakSanitizer cannot run on this machine; the sanitizer tests run without leak checks."
    export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
fi
# A test that hangs fails after five minutes instead of holding the run; tests that set their
# own TIMEOUT keep it.
UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-asan -L unit --output-on-failure --no-tests=error \
    --timeout 300 -j "$jobs"

# CTest prints its timing lines and the tests that did not run after the summary; the summary
# moves to the end, where people and CI look for it. pipefail keeps CTest's exit code.
summary_last() {
    awk '/tests passed, [0-9]+ tests? failed out of/ { summary = $0; next }
        { print; fflush() }
        END { if (summary != "") print summary }'
}
ctest --test-dir build -LE web --output-on-failure --no-tests=error --timeout 300 -j "$jobs" | summary_last
# The GL tests and the examples' pictures on the gles2 GPU backend next: the game's frames and the
# examples' are held to the pictures of the same frames that the run above left in build/frames.
ctest --test-dir build-gles2 -L '^(gl|picture)$' --output-on-failure --no-tests=error --timeout 300 -j2 |
    summary_last
# The web tests after them: one compares the page's menu with the gles2 build's picture of it. Each
# runs Chromium with its CPU renderer, SwiftShader: two at a time.
ctest --test-dir build -L web --output-on-failure --no-tests=error --timeout 300 -j2 | summary_last
