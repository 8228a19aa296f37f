#!/usr/bin/env bash
# Takes the README's screenshots of the real program under Xvfb, driven with
# real X11 input:
#   docs/screenshots/main-window.png      the main window with a process and
#                                         one of its modules selected
#   docs/screenshots/file-properties.png  the file-properties dialog of that module
#
#   tools/screenshots.sh [program]        (default build/release/src/DrovikDLLInfo)
#
# Needs xvfb-run, xdotool and ImageMagick's import (Debian packages xvfb,
# xdotool, imagemagick). Runs itself again inside xvfb-run, so it works with
# or without a display of its own.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="$(realpath -m "${1:-$root/build/release/src/DrovikDLLInfo}")"
out="$root/docs/screenshots"

if [[ -z "${SCREENSHOTS_INNER:-}" ]]; then
    [[ -x "$program" ]] || { echo "no program at $program; build it first" >&2; exit 1; }
    for tool in xvfb-run:xvfb xdotool:xdotool import:imagemagick; do
        command -v "${tool%%:*}" >/dev/null ||
            { echo "${tool%%:*} is missing: install the Debian package ${tool#*:}" >&2; exit 1; }
    done
    export SCREENSHOTS_INNER=1
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$program"
fi

pid=""
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# Only the program this script started is ended, on every way out.
cleanup() {
    if [[ -n "$pid" ]]; then
        kill "$pid" 2>/dev/null || true
    fi
}
trap cleanup EXIT

# Waits for a visible window whose title is exactly $1 and prints its id.
window() { timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" | head -n1; }
# Clicks at a point of the main window's client area.
click() {
    xdotool mousemove --window "$main" "$1" "$2" click 1
    sleep 0.5
}
shot() {
    # Let the last input's repaint reach the screen first.
    sleep 1
    import -window "$1" "$2" || fail "could not take $2"
    echo "wrote $2"
}

mkdir -p "$out"
"$program" &
pid=$!
main="$(window "Drovik DLL Info")" || fail "the main window did not appear"
xdotool windowfocus --sync "$main"

# Client rows from the top: menu bar 23 pixels, toolbar 24, the list's label
# 13, its header 20, then rows of 13. The upper pane is 186 high and followed
# by the splitter, so the lower list's first row sits at 281.
first_process_row=87
first_module_row=281
click 60 "$first_process_row"
# The first row is often a process whose modules only root may read, so the
# list's type-ahead moves on to this program's own row, which always can be.
xdotool type --delay 40 "$(basename "$program")"
sleep 1
click 60 "$first_module_row"
shot "$main" "$out/main-window.png"

xdotool windowfocus --sync "$main"
xdotool key --clearmodifiers Return
dialog="$(window "속성")" || {
    window "Information" >/dev/null && fail "no module was selected (the program says so)"
    fail "the file-properties dialog did not appear"
}
shot "$dialog" "$out/file-properties.png"
xdotool windowfocus --sync "$dialog"
xdotool key --clearmodifiers Escape
