#!/usr/bin/env bash
# Formats every C++ file of the tree with the root .clang-format; --check formats nothing, prints
# where a file differs and fails if any does. The door's stand-in system headers stay as written.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -v '^cmake/door/')
if [[ ${1:-} == --check ]]; then
    if ! clang-format --dry-run --Werror "${files[@]}"; then
        echo "format.sh: files above are not formatted; scripts/format.sh formats them" >&2
        exit 1
    fi
    echo "format.sh: ${#files[@]} files formatted"
else
    clang-format -i "${files[@]}"
fi
