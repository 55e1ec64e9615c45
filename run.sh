#!/usr/bin/env bash
# Builds the engine and the game (installing missing packages first) and starts Vexmire 3D from
# build/, its working folder. Where no X display can be reached, it says so and runs the game on
# a private Xvfb through the scripted tour instead.
#   ./run.sh --web   builds the game for the web (build-web/) and serves its page on 127.0.0.1
#                    (port 8080, or ORVEX_WEB_PORT); where no X display can be reached, it plays the
#                    page's tour in headless Chromium instead, its pictures in build-web/tour/.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

scripts/deps.sh
if [[ ${1:-} == --web ]]; then
    scripts/build.sh web
    if [[ -n ${DISPLAY:-} ]] && xdpyinfo >/dev/null 2>&1; then
        exec node scripts/serve.js --port "${ORVEX_WEB_PORT:-8080}" web build-web
    fi
    echo "run.sh: no X display to open a browser on; playing the page's tour in headless Chromium instead; its pictures go to build-web/tour/."
    exec node --experimental-websocket scripts/web_tour.js build-web
fi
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
