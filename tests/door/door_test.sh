#!/usr/bin/env bash
# Compiles each door probe with the engine's include path (the GPU door's probes also with the OS
# layer's and a game's): os_layer and *_gpu_subset must compile, every other probe must fail with
# the guard's message (not for any other reason).
#   door_test.sh BUILD_DIR PROBE...
set -uo pipefail
build=$1
shift
status=0
for probe in "$@"; do
    # Always compiled afresh, past the compiler cache too: an object or a cached result from a time
    # when a guard was missing would count as up to date, its recorded headers being the system's.
    find "$build" -path "*/door_$probe.dir/*" -name '*.o' -delete
    output=$(CCACHE_DISABLE=1 cmake --build "$build" --target "door_$probe" 2>&1)
    result=$?
    if [[ $probe == os_layer || $probe == *_gpu_subset ]]; then
        if ((result != 0)); then
            echo "FAIL: probe $probe, an interface every unit may include, does not compile:"
            echo "$output"
            status=1
        fi
    elif ((result == 0)); then
        echo "FAIL: probe $probe compiled: a library header is reachable outside its layer"
        status=1
    elif ! grep -qE 'may be included only by engine/(os|gpu)' <<<"$output"; then
        echo "FAIL: probe $probe failed for another reason than the door:"
        echo "$output"
        status=1
    else
        echo "ok: $probe refused"
    fi
done
exit $status
