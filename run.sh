#!/usr/bin/env bash
# Builds the engine and the game (installing missing packages first) and starts Vexmire 3D from
# build/, its working folder. Where no X display can be reached, it says so and runs the game on
# a private Xvfb through the scripted tour instead.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

scripts/deps.sh
scripts/build.sh game

if [[ -z ${DISPLAY:-} ]]; then
    echo "run.sh: DISPLAY is not set, so there is no screen to show the game on."
elif ! xdpyinfo >/dev/null 2>&1; then
    echo "run.sh: the X server in DISPLAY ($DISPLAY) cannot be reached."
else
    cd build
    exec ./vexmire3d
fi
echo "run.sh: playing the game on a private Xvfb with the scripted tour instead; its pictures go to build/tour/."
# shellcheck source=scripts/xvfb.sh
source scripts/xvfb.sh
trap xvfb_stop EXIT
xvfb_start
# Xvfb has no GPU: Mesa's llvmpipe renders. SDL stays on the private X server even where a Wayland
# compositor runs.
export LIBGL_ALWAYS_SOFTWARE=1
unset WAYLAND_DISPLAY
scripts/tour.sh build
