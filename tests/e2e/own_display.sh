#!/usr/bin/env bash
# Runs one end-to-end test on an X server of its own: own_display.sh COMMAND [ARGUMENTS...].
# Keys go to whichever window has the focus and the tests find windows by title, so two tests on
# one display would disturb each other; each on its own Xvfb, they run side by side.
set -uo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source=scripts/xvfb.sh
source "$here/../../scripts/xvfb.sh"
trap xvfb_stop EXIT
xvfb_start || exit 1
unset WAYLAND_DISPLAY
"$@"
