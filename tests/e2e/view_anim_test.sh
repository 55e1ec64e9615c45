#!/usr/bin/env bash
# End-to-end: orvex-view on animated models of Debian's assimp-testmodels, on the X server in DISPLAY.
#   view_anim_test.sh VIEWER SHOT
# --shot --at at two times of a model's clip gives two different pictures, each with the model
# over a fair part of it; --clip names the clip to play, and a clip the model lacks is refused with
# one line naming the ones it has, no picture and no temporary folder left.
set -euo pipefail
export LC_ALL=C

if [[ -z ${DISPLAY:-} ]]; then
    echo "SKIP: DISPLAY is not set; ./test.sh runs these tests on a private Xvfb."
    exit 77
fi
viewer=$1 shot=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvex-view-anim-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
export TMPDIR=$scratch/tmp
mkdir -p "$TMPDIR"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
export DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-unix:path=/nonexistent}
background='41 46 59'
models=/usr/share/assimp/models
[[ -d $models ]] || fail "no $models: scripts/deps.sh installs assimp-testmodels"

# Model pixels of a BMP: those further than 6 from the background in some channel.
model_pixels() {
    local size
    read -r -a size < <("$shot" size "$1")
    echo $((size[0] * size[1] - $("$shot" count "$1" 0 0 "${size[0]}" "${size[1]}" $background 6)))
}

# file ; clip ('' for the first) ; two times ; least share of the picture the model covers (percent)
rows=(
    "glTF2/simple_skin/simple_skin.gltf;;0 1.25;8"
    "X/anim_test.x;cylinder_test;0 0.5;5"
    "FBX/huesitos.fbx;Armature|Action;0 0.7;3"
)
for row in "${rows[@]}"; do
    IFS=';' read -r file clip times least <<<"$row"
    read -r first second <<<"$times"
    pictures=()
    for at in $first $second; do
        picture=$scratch/$(basename "$file")_$at.bmp
        args=(--size 320x240 --shot "$picture" --at "$at")
        [[ -n $clip ]] && args+=(--clip "$clip")
        "$viewer" "${args[@]}" "$models/$file" >"$scratch/out" 2>"$scratch/err" ||
            fail "$file at $at s: exit $? ($(cat "$scratch/err"))"
        read -r -a size < <("$shot" size "$picture")
        [[ ${size[0]} == 320 && ${size[1]} == 240 ]] || fail "$file at $at s: picture of ${size[*]}"
        pixels=$(model_pixels "$picture")
        ((pixels * 100 >= 320 * 240 * least)) ||
            fail "$file at $at s: the model covers $pixels pixels, under $least% of the picture"
        pictures+=("$picture")
    done
    cmp -s "${pictures[0]}" "${pictures[1]}" && fail "$file: the pictures at $first s and $second s are the same"
    echo "ok: $file at $first s and $second s"
done

status=0
"$viewer" --shot "$scratch/none.bmp" --clip walk "$models/FBX/huesitos.fbx" 2>"$scratch/err" || status=$?
((status == 1)) || fail "a clip the model lacks: exit $status, not 1"
grep -c "^orvex-view: " "$scratch/err" | grep -qx 1 || fail "a clip the model lacks: not one line: $(cat "$scratch/err")"
grep -qF "no clip 'walk'" "$scratch/err" && grep -qF "'Armature|Action'" "$scratch/err" ||
    fail "a clip the model lacks: $(cat "$scratch/err")"
[[ -e $scratch/none.bmp ]] && fail "a clip the model lacks left a picture"
[[ -z $(ls -A "$TMPDIR") ]] || fail "temporary folders left: $(ls "$TMPDIR")"
echo "ok: a clip the model lacks is refused"
