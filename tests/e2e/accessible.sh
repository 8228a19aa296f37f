#!/usr/bin/env bash
# End-to-end: what a screen reader reads of the real program through AT-SPI,
# under Xvfb and openbox in a D-Bus session of its own (the accessibility bus
# is started on demand there and ends with it): the toolbar's buttons with
# their tooltips, the count captions above the lists, and the About box's
# texts, links and picture, the box opened from the Help menu with real keys.
#   accessible.sh <program> <home page>
# Runs itself again inside xvfb-run and dbus-run-session when not there yet.
set -euo pipefail
program="$1" home="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

if [[ -z "${A11Y_INNER:-}" ]]; then
    export A11Y_INNER=1
    exec xvfb-run -a -s "-screen 0 1024x768x24" dbus-run-session -- "$0" "$@"
fi

pid="" wm=""
cleanup() {
    # The bus launcher the session started for the accessibility bus, and the
    # registry on that bus, leave with the session; the program and the window
    # manager are ours to end.
    for p in "$pid" "$wm"; do [[ -n "$p" ]] && kill "$p" 2>/dev/null; done
    wait 2>/dev/null || true
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
key() { xdotool key --clearmodifiers "$@"; sleep 0.3; }
window() { # waits up to 20 seconds for a visible window titled exactly $1
    local id
    for _ in $(seq 200); do
        id="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)" || true
        [[ -n "$id" ]] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

openbox --sm-disable 2>/dev/null & wm=$!
for _ in $(seq 300); do xdotool get_num_desktops >/dev/null 2>&1 && break; sleep 0.1; done
xdotool get_num_desktops >/dev/null 2>&1 || fail "openbox did not start"

# Qt serves AT-SPI only when it finds a screen reader asking, or when told.
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" & pid=$!
main="$(window "Drovik DLL Info")" || fail "the main window did not appear"
xdotool windowactivate --sync "$main"

/usr/bin/python3 "$here/accessible_tree.py" main || fail "the main window's tree"
echo "the toolbar's buttons have their names and tooltips; the count captions are texts"

# About from the Help menu, as a keyboard user opens it.
key alt
key Right
key Right
key Return
key a
about="$(window "등록 정보")" || fail "Alt, Right, Right, Enter, A did not open the About box"
/usr/bin/python3 "$here/accessible_tree.py" about "$home" || fail "the About box's tree"
echo "the About box's texts, links and picture are there"
xdotool windowactivate --sync "$about"
key Return
xdotool windowactivate --sync "$main"
key alt+F4
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the program did not end on Alt+F4"
wait "$pid" || fail "the program ended with status $?"
pid=""
echo "closed"
