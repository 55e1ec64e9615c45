#!/usr/bin/env bash
# Runs the libFuzzer targets of tests/fuzz: builds them with clang in build-fuzz/ (sanitizers on),
# then fuzzes each target named (all of them when none is) for the given seconds, one job at a
# time. The corpus grows in build-fuzz/corpus/<target>, seeded from tests/fuzz/corpus/<target>;
# MERGE=1 merges what it found back into the committed corpus afterwards (new coverage only).
# Findings (crash-*, leak-*, timeout-*, oom-*) land in build-fuzz/findings/<target>/.
#   scripts/fuzz.sh [target] [seconds]      e.g. scripts/fuzz.sh picture_gif 600
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD
target=${1:-}
seconds=${2:-60}
dir=build-fuzz

# Campaigns started side by side share the folder: one configures and builds while the others wait.
mkdir -p "$dir"
exec 9>"$dir/.build.lock"
flock 9
if [[ ! -f $dir/build.ninja ]]; then
    CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DORVEX_FUZZ=ON -DORVEX_BUILD_TESTS=OFF \
        -DORVEX_BUILD_BENCH=OFF -DORVEX_BUILD_EXAMPLES=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$dir" --parallel 2 --target fuzz_targets
flock -u 9

if [[ -n $target ]]; then
    targets=("$target")
else
    targets=()
    for path in "$dir"/fuzz_*; do
        [[ -x $path && -f $path ]] && targets+=("${path##*/fuzz_}")
    done
fi

for name in "${targets[@]}"; do
    binary=$root/$dir/fuzz_$name
    [[ -x $binary ]] || { echo "fuzz.sh: no target $name" >&2; exit 2; }
    # Absolute paths: the targets work in a temporary folder of their own.
    corpus=$root/$dir/corpus/$name
    findings=$root/$dir/findings/$name
    mkdir -p "$corpus" "$findings"
    seeds=()
    [[ -d tests/fuzz/corpus/$name ]] && seeds+=("$root/tests/fuzz/corpus/$name")
    [[ -d tests/fixtures/fuzz/$name ]] && seeds+=("$root/tests/fixtures/fuzz/$name")
    # One process, one job: the machine is shared.
    options=(-max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -artifact_prefix="$findings/"
        -print_final_stats=1)
    [[ -f tests/fuzz/dict/$name.dict ]] && options+=(-dict="$root/tests/fuzz/dict/$name.dict")
    echo "== $name: ${seconds}s"
    "$binary" "${options[@]}" "$corpus" "${seeds[@]}" 2>&1 | tee "$findings/log.txt" |
        grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^(stat::|==[0-9]+==ERROR|SUMMARY)' || true
    if [[ ${MERGE:-0} == 1 ]]; then
        "$binary" -merge=1 "$root/tests/fuzz/corpus/$name" "$corpus" >/dev/null 2>&1
    fi
done
