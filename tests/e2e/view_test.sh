#!/usr/bin/env bash
# End-to-end: orvex-view on the X server in DISPLAY.
#   view_test.sh VIEWER SHOT DATA_DIR
# --shot on the game's meshes and on scenes made here from them: the picture has the asked size,
# the model covers a fair part of it, and a textured model shows its texture's colours (the
# model's mean colour has the texture's proportions of red, green and blue). Damaged, missing and
# unconvertible files: a non-zero exit, one line on standard error, no picture, no temporary
# folder left. Then the window itself: F shows the wireframe, a drag turns the model, the wheel
# zooms, Q gives the fly camera that W moves forward, and Escape ends it with exit code 0.
set -euo pipefail
export LC_ALL=C

if [[ -z ${DISPLAY:-} ]]; then
    echo "SKIP: DISPLAY is not set; ./test.sh runs these tests on a private Xvfb."
    exit 77
fi
viewer=$1 shot=$2 data=$3
here=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source=scripts/game.sh
source "$here/../../scripts/game.sh"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvex-view-test.XXXXXX")
cleanup() {
    game_kill
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
# The viewer's own temporary folders go here, so the test sees that none is left behind.
export TMPDIR=$scratch/tmp
mkdir -p "$TMPDIR"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
export DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-unix:path=/nonexistent}
# The viewer's clear colour, as the BMP holds it.
background='41 46 59'

# scene FILE HAS_TEXTURE MESH TEXTURE [HAS_TEXTURE MESH TEXTURE]...: a .mxss of those entries,
# names relative to the scene's folder.
scene() {
    local file=$1 name
    shift
    {
        printf -- '-\0\0\0'
        printf "\\x$(printf %02x $(($# / 3)))\\0\\0\\0"
        while (($#)); do
            printf "\\x$(printf %02x "$1")"
            for name in "$2" "$3"; do
                printf "\\x$(printf %02x ${#name})%s" "$name"
                head -c $((64 - ${#name})) /dev/zero
            done
            shift 3
        done
    } >"$file"
}

# Model pixels of a BMP: those further than 6 from the background in some channel.
model_pixels() {
    local size
    read -r -a size < <("$shot" size "$1")
    echo $((size[0] * size[1] - $("$shot" count "$1" 0 0 "${size[0]}" "${size[1]}" $background 6)))
}

# The model's share of red, green and blue in a BMP: the picture's mean without the background.
model_chroma() {
    local size mean
    read -r -a size < <("$shot" size "$1")
    read -r -a mean < <("$shot" mean "$1" 0 0 "${size[0]}" "${size[1]}")
    awk -v w="${size[0]}" -v h="${size[1]}" -v m="$(model_pixels "$1")" -v r="${mean[0]}" -v g="${mean[1]}" \
        -v b="${mean[2]}" -v bg="$background" 'BEGIN {
            split(bg, k, " "); n = w * h
            r = (r * n - k[1] * (n - m)) / m; g = (g * n - k[2] * (n - m)) / m; b = (b * n - k[3] * (n - m)) / m
            printf "%.3f %.3f %.3f\n", r / (r + g + b), g / (r + g + b), b / (r + g + b) }'
}
# The proportions of a whole picture (a texture).
picture_chroma() {
    local size
    read -r -a size < <("$shot" size "$1")
    "$shot" mean "$1" 0 0 "${size[0]}" "${size[1]}" | awk '{ s = $1 + $2 + $3; printf "%.3f %.3f %.3f\n", $1 / s, $2 / s, $3 / s }'
}
# chroma_near A B: every share within 0.05.
chroma_near() {
    awk -v a="$1" -v b="$2" 'BEGIN { split(a, x, " "); split(b, y, " ")
        for (i = 1; i <= 3; ++i) if (x[i] - y[i] > 0.05 || y[i] - x[i] > 0.05) exit 1 }'
}

# The fixtures: the chest with its gold texture, alone and beside the hero, in scenes.
cp "$data/Mesh/sunduk1/box.mxs" "$data/Mesh/sunduk1/Gold Bar.bmp" "$data/Mesh/chel/chel.mxs" "$scratch/"
scene "$scratch/chest.mxss" 1 box.mxs 'Gold Bar.bmp'
scene "$scratch/two.mxss" 1 box.mxs 'Gold Bar.bmp' 0 chel.mxs ''

# name | file | --size | least share of the picture the model covers (percent) | texture whose
# colours it shows ('' for none). Models that orvex-import converts are rows like any other.
shots=(
    "hero|$data/Mesh/chel/chel.mxs|320x240|8|"
    "ladder, tall picture|$data/Mesh/lest/Plane.mxs|240x320|5|"
    "rope|$data/Mesh/kanat/kanat.mxs|320x240|2|"
    "chest scene|$scratch/chest.mxss|320x240|15|$scratch/Gold Bar.bmp"
    "two meshes|$scratch/two.mxss|400x200|8|"
)
# Real models nobody here made (Debian's assimp-testmodels), converted by orvex-import on the way:
# one of each format the importer is held to; the duck shows its own texture's colours.
models=/usr/share/assimp/models
[[ -d $models ]] || fail "no $models: scripts/deps.sh installs assimp-testmodels"
/usr/bin/python3 -c 'import sys; from PIL import Image; Image.open(sys.argv[1]).convert("RGB").save(sys.argv[2])' \
    "$models/Collada/duckCM.tga" "$scratch/duck.bmp" || fail "the duck's texture cannot be read"
shots+=(
    "glTF 2.0 with its texture|$models/glTF2/BoxTextured-glTF/BoxTextured.gltf|320x240|10|"
    "binary glTF|$models/glTF2/BoxTextured-glTF-Binary/BoxTextured.glb|320x240|10|"
    "OBJ|$models/OBJ/WusonOBJ.obj|320x240|4|"
    "OBJ about 190 units across|$models/OBJ/spider.obj|320x240|4|"
    "3DS|$models/3DS/fels.3ds|320x240|4|"
    "Collada with its texture|$models/Collada/duck.dae|320x240|8|$scratch/duck.bmp"
    "PLY|$models/PLY/Wuson.ply|320x240|4|"
    "STL|$models/STL/Spider_binary.stl|320x240|4|"
    "FBX|$models/FBX/embedded_ascii/box.FBX|320x240|8|"
)
for row in "${shots[@]}"; do
    IFS='|' read -r name file size least texture <<<"$row"
    picture=$scratch/shot.bmp
    rm -f "$picture"
    "$viewer" --shot "$picture" --size "$size" "$file" >"$scratch/out.txt" 2>&1 ||
        fail "$name: exit code $? ($(cat "$scratch/out.txt"))"
    [[ $("$shot" size "$picture") == "${size/x/ } 24" ]] || fail "$name: the picture is not $size"
    covered=$(model_pixels "$picture")
    total=$((${size%x*} * ${size#*x}))
    ((covered * 100 >= least * total)) || fail "$name: the model covers $covered of $total pixels, under $least%"
    if [[ -n $texture ]]; then
        chroma_near "$(model_chroma "$picture")" "$(picture_chroma "$texture")" ||
            fail "$name: the model's colours $(model_chroma "$picture") are not its texture's $(picture_chroma "$texture")"
    fi
    echo "ok: $name covers $((covered * 100 / total))% of the picture"
done

# A TGA by its name, with the asked size in its header.
"$viewer" --shot "$scratch/shot.tga" --size 200x100 "$data/Mesh/chel/chel.mxs" || fail "TGA: exit code $?"
[[ $(od -An -tu2 -j12 -N4 "$scratch/shot.tga" | xargs) == '200 100' ]] || fail "the TGA is not 200x100"
echo "ok: TGA"

# Bounds on standard output, as the engine draws the model (y up): the hero's, standing 0.8 tall
# on the ground, and converted models' as orvex-import reported them.
"$viewer" --shot "$scratch/shot.bmp" "$data/Mesh/chel/chel.mxs" >"$scratch/out.txt" || fail "hero: exit code $?"
grep -qxF 'orvex-view: bounds: box (0.246834, 0, 0.435) to (0.753166, 0.8, 0.665), sphere at (0.5, 0.4, 0.55) radius 0.420981' \
    "$scratch/out.txt" || fail "the hero's bounds: $(cat "$scratch/out.txt")"
importer=$(dirname "$viewer")/orvex-import
for model in Collada/duck.dae 3DS/fels.3ds; do
    "$importer" "$models/$model" "$scratch/bounded/model.mxss" >"$scratch/import.txt" || fail "$model: orvex-import failed"
    "$viewer" --shot "$scratch/shot.bmp" "$scratch/bounded/model.mxss" >"$scratch/out.txt" || fail "$model: exit code $?"
    imported=$(sed -n 's/^orvex-import: bounds: //p' "$scratch/import.txt")
    [[ -n $imported && $(sed -n 's/^orvex-view: bounds: //p' "$scratch/out.txt") == "$imported" ]] ||
        fail "$model: the viewer's bounds ($(cat "$scratch/out.txt")) are not orvex-import's ($imported)"
    rm -rf "$scratch/bounded"
done
echo "ok: bounds"

# Refused: name | file | what the one line on standard error says.
head -c 100 "$data/Mesh/chel/chel.mxs" >"$scratch/short.mxs"
scene "$scratch/lost.mxss" 0 nowhere.mxs ''
scene "$scratch/notmesh.mxss" 0 'Gold Bar.bmp' ''
printf 'this is not a model\n' >"$scratch/words.glb"
refused=(
    "missing mesh|$scratch/missing.mxs|cannot read"
    "mesh cut short|$scratch/short.mxs|is not a mesh the engine loads"
    "scene naming a missing mesh|$scratch/lost.mxss|cannot read"
    "scene naming a picture as its mesh|$scratch/notmesh.mxss|is not a scene the engine loads"
    "folder|$scratch/tmp|cannot read"
    "text as a binary glTF|$scratch/words.glb|cannot convert"
)
for row in "${refused[@]}"; do
    IFS='|' read -r name file says <<<"$row"
    status=0
    "$viewer" --shot "$scratch/refused.bmp" "$file" >"$scratch/out.txt" 2>"$scratch/err.txt" || status=$?
    ((status != 0)) || fail "$name: exit code 0"
    [[ $(wc -l <"$scratch/err.txt") == 1 ]] || fail "$name: not one line on standard error: $(cat "$scratch/err.txt")"
    grep -q "^orvex-view: .*$says" "$scratch/err.txt" || fail "$name: \"$(cat "$scratch/err.txt")\" does not say \"$says\""
    [[ ! -e $scratch/refused.bmp ]] || fail "$name: a picture was written"
    [[ -z $(ls -A "$TMPDIR") ]] || fail "$name: left $(ls -A "$TMPDIR") in TMPDIR"
    echo "ok: refused $name (exit code $status)"
done
[[ -z $(ls -A "$TMPDIR") ]] || fail "the shots left $(ls -A "$TMPDIR") in TMPDIR"

# The window. Each step waits until the picture shows what the step did.
GameTitle='orvex-view: chel.mxs'
(cd "$scratch" && exec "$viewer" --size 400x300 "$data/Mesh/chel/chel.mxs") &
GamePid=$!
game_expect_window 60 orvex-view || fail "$GameProblem"
grab() {
    "$shot" grab "$GameWindow" "$scratch/$1.bmp"
}
# The model's pixels below the heads-up text (rows 50 and down).
model_below_text() {
    echo $((400 * 250 - $("$shot" count "$scratch/$1.bmp" 0 50 400 250 $background 6)))
}
# A window not drawn yet is black all over, which counts as model everywhere: the first frame
# shows the background round the model too.
drawn() {
    grab start && (($(model_below_text start) > 4000 && $(model_below_text start) < 400 * 250 * 9 / 10))
}
wait_for 30 "$GamePid" drawn || fail "the window shows no model"
# The first frames may come before the window has its size: the start view is the first that
# the next grab repeats.
steady() {
    grab now && awk -v d="$("$shot" diff "$scratch/start.bmp" "$scratch/now.bmp" 0 50 400 250)" 'BEGIN { exit !(d < 0.2) }' ||
        { cp "$scratch/now.bmp" "$scratch/start.bmp" && false; }
}
wait_for 30 "$GamePid" steady || fail "the window's picture does not settle"
start=$(model_below_text start)
# The rows below the text against the start view: mean channel difference above 2, or below 0.5.
changed() {
    grab "$1" && awk -v d="$("$shot" diff "$scratch/start.bmp" "$scratch/$1.bmp" 0 50 400 250)" 'BEGIN { exit !(d > 2) }'
}
fewer() { grab "$1" && (($(model_below_text "$1") * 2 < start)); }
more() { grab "$1" && (($(model_below_text "$1") > start * 3 / 2)); }
same() { grab "$1" && awk -v d="$("$shot" diff "$scratch/start.bmp" "$scratch/$1.bmp" 0 50 400 250)" 'BEGIN { exit !(d < 0.5) }'; }
press() {
    game_focus
    game_hold_key "$1"
    # Longer than one update step of 20 ms.
    sleep 0.15
    game_release_key "$1"
}
press f
wait_for 10 "$GamePid" fewer wire || fail "F showed no wireframe ($(model_below_text wire) model pixels, $start before)"
echo "ok: F shows the wireframe"
press f
wait_for 10 "$GamePid" same filled || fail "F again did not bring the filled model back"

game_mouse_to 200 150
game_hold_button 1
for x in 220 240 260 280 300; do
    game_mouse_to "$x" 150
done
game_release_button 1
wait_for 10 "$GamePid" changed turned || fail "a drag did not turn the model"
echo "ok: a drag turns the model"

game_mouse_to 200 150
for _ in 1 2 3 4 5; do
    xdotool click --window "$GameWindow" 4
done
wait_for 10 "$GamePid" more zoomed || fail "the wheel did not zoom in ($(model_below_text zoomed), $start before)"
echo "ok: the wheel zooms"

press q
# The fly camera starts at the framed view, whatever the orbit camera did.
wait_for 10 "$GamePid" same fly || fail "Q did not show the fly camera's start view"
game_focus
game_hold_key w
wait_for 10 "$GamePid" more forward || fail "W did not move the fly camera forward"
game_release_key w
echo "ok: Q gives the fly camera, W moves it forward"

game_hold_key_until_exit Escape 30 || fail "orvex-view did not end within 30 s of Escape"
((GameStatus == 0)) || fail "orvex-view ended with exit code $GameStatus"
[[ -z $(ls -A "$TMPDIR") ]] || fail "the window left $(ls -A "$TMPDIR") in TMPDIR"
echo "ok: Escape ends it"
