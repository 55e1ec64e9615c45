#!/usr/bin/env bash
# CPU instructions of the game's play frame (frame_bench --callgrind: level l1, fixed camera,
# heads-up text, hero), counted by callgrind on the main thread inside DrawGameFrame only, after
# warm-up frames, and split by where they run: the engine and the game (everything linked into the
# benchmark program), the GL driver (Mesa's libraries and the code llvmpipe generates), and the
# system libraries (C and C++ libraries, SDL, X). Starts a private Xvfb when DISPLAY is unset.
#   bench/frame_callgrind.sh [BUILD_FOLDER [FRAMES [plain|ideal|full|menu]]]   (FRAMES 20 by default; a few minutes)
# "plain" counts the frame drawn call by call in immediate mode instead of the game's batches,
# "ideal" the ideal reference (one buffer of the level in world space, one draw per texture),
# "full" and "menu" the game's frame of the level with every cell filled and of the menu.
# With LP_NUM_THREADS=0 llvmpipe fills the pixels on the main thread too, so the count holds them.
set -euo pipefail
root=$(realpath "$(dirname "${BASH_SOURCE[0]}")/..")
build=$(realpath "${1:-$root/build}")
frames=${2:-20}
way=${3:-}
program=$build/frame_bench
[[ -x $program ]] || {
    echo "frame_callgrind: $program is missing; build first (scripts/build.sh normal)" >&2
    exit 1
}
command -v valgrind >/dev/null || {
    echo "frame_callgrind: valgrind is not installed (scripts/deps.sh installs it)" >&2
    exit 1
}

if [[ -z ${DISPLAY:-} ]]; then
    # shellcheck source=scripts/xvfb.sh
    source "$root/scripts/xvfb.sh"
    trap xvfb_stop EXIT
    xvfb_start
fi
export LIBGL_ALWAYS_SOFTWARE=1
unset WAYLAND_DISPLAY

out=$(mktemp "${TMPDIR:-/tmp}/frame-callgrind.XXXXXX")
trap 'rm -f "$out"; [[ -z ${XvfbPid:-} ]] || xvfb_stop' EXIT
echo "frame_callgrind: $frames frames under callgrind (slow)..."
valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no \
    --toggle-collect='*DrawGameFrame*' "$program" --callgrind "$frames" $way >/dev/null 2>&1 ||
    {
        echo "frame_callgrind: the benchmark failed under callgrind" >&2
        exit 1
    }

# Self costs per object from callgrind's file: "ob=(N) NAME", "fn=(N) NAME" and "cfn=(N) NAME"
# name an object or a function once, and "ob=(N)" and the like refer to it after; cost lines end
# in the instruction count. The cost line after "calls=" is the inclusive cost of one call site (to
# the object of the "cob=" before it, else the caller's own): not the caller's own cost, but what
# the C and C++ run time costs where the engine calls it itself (the driver calls it too). The
# benchmark's malloc, calloc, realloc and free only count and hand on, for the driver's calls as
# well: their cost is not the engine's.
awk -v program="$program" -v frames="$frames" '
    function object_of(line,    id, name) {
        id = line; sub(/^c?ob=\(/, "", id); sub(/\).*/, "", id)
        name = line; sub(/^c?ob=\([0-9]+\) ?/, "", name)
        if (name != "") objects[id] = name
        return objects[id]
    }
    function function_of(line,    id, name) {
        id = line; sub(/^c?fn=\(/, "", id); sub(/\).*/, "", id)
        name = line; sub(/^c?fn=\([0-9]+\) ?/, "", name)
        if (name != "") functions[id] = name
        return functions[id]
    }
    function runtime(name) { return name ~ /\/(libc|libm|libstdc\+\+|libgcc_s)\.so/ }
    /^ob=/ { current = object_of($0); callee = ""; next }
    /^cob=/ { callee = object_of($0); next }
    /^fn=/ {
        name = function_of($0); callee = ""
        ours = current == program && name !~ /^(malloc|calloc|realloc|free|\(below main\))$/
        next
    }
    /^cfn=/ { function_of($0); next }
    /^calls=/ { call = 1; next }
    /^[0-9+*-]/ {
        if (call) {
            if (ours && runtime(callee)) engine_runtime += $NF
            call = 0; callee = ""
            next
        }
        if (ours) engine += $NF
        else if (current ~ /\/dri\/|libGL|libglapi|libgallium|libLLVM|^\?\?\?$/) driver += $NF
        else others += $NF
        next
    }
    END {
        total = engine + driver + others
        printf "instructions per frame (main thread, in DrawGameFrame):\n"
        printf "  engine and game code             %12.0f\n", engine / frames
        printf "  C/C++ run time called by them    %12.0f\n", engine_runtime / frames
        printf "  other system libraries           %12.0f  (run time called by the driver, SDL, X)\n", (others - engine_runtime) / frames
        printf "  GL driver                        %12.0f  (Mesa, llvmpipe and its generated code)\n", driver / frames
        printf "  total                            %12.0f\n", total / frames
        printf "the engine outside the GL driver:  %12.0f  (its code and the run time it calls)\n", (engine + engine_runtime) / frames
    }' "$out"
