# shellcheck shell=bash
# How many jobs this machine runs at once, for the builds and for CTest: one a core, as far as its
# memory allows. The largest step of the builds (a compile of clang with AddressSanitizer, or gcc's
# biggest unit or link) stays under 0.5 GiB, and an end-to-end test with its X server and llvmpipe
# under that, so each job is given 1 GiB of the memory available. Sourced by scripts/build.sh
# and test.sh; CMAKE_BUILD_PARALLEL_LEVEL, where set, decides instead.

# machine_jobs: prints the number of jobs.
machine_jobs() {
    if [[ ${CMAKE_BUILD_PARALLEL_LEVEL:-} =~ ^[1-9][0-9]*$ ]]; then
        echo "$CMAKE_BUILD_PARALLEL_LEVEL"
        return
    fi
    local cores memory
    # nproc counts the cores this process may run on (taskset and cgroups included).
    cores=$(nproc)
    memory=$(awk '/^MemAvailable:/ { print int($2 / 1048576) }' /proc/meminfo 2>/dev/null)
    if [[ $memory =~ ^[0-9]+$ ]] && ((memory < cores)); then
        cores=$memory
    fi
    echo $((cores < 1 ? 1 : cores))
}
