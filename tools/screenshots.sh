#!/usr/bin/env bash
# Takes the README's screenshots of the real program under Xvfb, driven with
# real X11 input, on a Windows program run by Wine (its notepad):
#   docs/screenshots/main-window.png      the main window with notepad.exe
#                                         selected and its kernel32.dll
#   docs/screenshots/file-properties.png  the file-properties dialog of that DLL
# and then those of the Windows program under Wine (tools/screenshots-windows.sh).
#
#   tools/screenshots.sh [program [windows program]]
#       (default build/release/src/DrovikDLLInfo and build/win64/src/DrovikDLLInfo.exe)
#
# Needs xvfb-run, xdotool, ImageMagick's import and wine64 (Debian packages
# xvfb, xdotool, imagemagick, wine64). Runs itself again inside xvfb-run, so
# it works with or without a display of its own. Wine runs in a prefix of its
# own that is removed afterwards; its first start takes a while.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="$(realpath -m "${1:-$root/build/release/src/DrovikDLLInfo}")"
windows_program="$(realpath -m "${2:-$root/build/win64/src/DrovikDLLInfo.exe}")"
out="$root/docs/screenshots"

# Debian 12 keeps wine64 out of PATH unless the package wine is installed too.
wine_tool() {
    local name
    for name in "$@"; do
        command -v "$name" && return
        [[ -x "/usr/lib/wine/$name" ]] && { echo "/usr/lib/wine/$name"; return; }
    done
    return 0
}

if [[ -z "${SCREENSHOTS_INNER:-}" ]]; then
    [[ -x "$program" ]] || { echo "no program at $program; build it first" >&2; exit 1; }
    [[ -f "$windows_program" ]] ||
        { echo "no Windows program at $windows_program; build it with tools/windows-check.sh" >&2; exit 1; }
    for tool in xvfb-run:xvfb xdotool:xdotool import:imagemagick; do
        command -v "${tool%%:*}" >/dev/null ||
            { echo "${tool%%:*} is missing: install the Debian package ${tool#*:}" >&2; exit 1; }
    done
    [[ -n "$(wine_tool wine64 wine)" ]] ||
        { echo "wine is missing: install the Debian package wine64" >&2; exit 1; }
    export SCREENSHOTS_INNER=1
    xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$program"
    exec "$root/tools/screenshots-windows.sh" "$windows_program"
fi

pid=""
wine="$(wine_tool wine64 wine)"
wineserver="$(wine_tool wineserver)"
WINEPREFIX="$(mktemp -d)"
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# Only what this script started is ended, on every way out: the program, and
# the Wine processes of its own prefix through that prefix's wineserver.
cleanup() {
    if [[ -n "$pid" ]]; then
        kill "$pid" 2>/dev/null || true
    fi
    "$wineserver" -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

source "$root/tools/screenshot-common.sh"
# Clicks at a point of the main window's client area.
click() {
    xdotool mousemove --window "$main" "$1" "$2" click 1
    sleep 0.5
    settle
}
# Types into the list with the focus: its type-ahead selects the first row
# whose name starts with the text.
type_ahead() {
    xdotool type --delay 40 "$1"
    sleep 1
    settle
}
shot() {
    # Let the last input's repaint reach the screen first.
    sleep 1
    settle
    import -window "$1" "$2" || fail "could not take $2"
    echo "wrote $2"
}

mkdir -p "$out"
# A Windows program whose modules are DLLs with version resources. The first
# start of a new prefix sets it up first.
echo "starting notepad under $("$wine" --version)"
"$wine" notepad >/dev/null 2>&1 &
window "Untitled - Notepad" 180 >/dev/null || fail "Wine's notepad did not appear"

"$program" &
pid=$!
main="$(window "Drovik DLL Info")" || fail "the main window did not appear"
settle
xdotool windowfocus --sync "$main"

# Client rows from the top: menu bar 23 pixels, toolbar 24, the list's label
# 13, its header 20, then rows of 13. The upper pane is 186 high and followed
# by the splitter, so the lower list's first row sits at 281.
first_process_row=87
first_module_row=281
click 60 "$first_process_row"
# A Wine program is listed by the name Wine gives its process.
type_ahead notepad.exe
click 60 "$first_module_row"
type_ahead kernel32.dll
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
