#!/usr/bin/env bash
# Compiles each door probe with the engine's include path: os_layer must compile, every other
# probe must fail with the guard's message (not for any other reason).
#   door_test.sh BUILD_DIR PROBE...
set -uo pipefail
build=$1
shift
status=0
for probe in "$@"; do
    output=$(cmake --build "$build" --target "door_$probe" 2>&1)
    result=$?
    if [[ $probe == os_layer ]]; then
        if ((result != 0)); then
            echo "FAIL: the OS layer's interface does not compile from an engine unit:"
            echo "$output"
            status=1
        fi
    elif ((result == 0)); then
        echo "FAIL: probe $probe compiled: a library header is reachable outside engine/os"
        status=1
    elif ! grep -q 'may be included only by engine/os' <<<"$output"; then
        echo "FAIL: probe $probe failed for another reason than the door:"
        echo "$output"
        status=1
    else
        echo "ok: $probe refused"
    fi
done
exit $status
