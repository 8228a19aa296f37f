#!/usr/bin/env bash
# End-to-end: the real program under Xvfb, driven with real X11 input.
#   smoke.sh <program>
# Runs itself again inside xvfb-run when no display is set.
set -euo pipefail
program="$1"

if [[ -z "${SMOKE_INNER:-}" ]]; then
    export SMOKE_INNER=1
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

fail() { echo "FAIL: $*" >&2; [[ -n "${pid:-}" ]] && kill "$pid" 2>/dev/null; exit 1; }
# Waits for a visible window whose title is exactly $1 and prints its id.
window() { timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" | head -n1; }
gone() {
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    return 1
}
key() { xdotool key --clearmodifiers "$@"; sleep 0.3; }
# Clicks at a point of the main window's client area.
click() { xdotool mousemove --window "$main" "$1" "$2" click 1; sleep 0.5; }

"$program" & pid=$!
main="$(window "Drovik DLL Info")" || fail "the main window did not appear"
xdotool windowfocus --sync "$main"
echo "main window $main is shown"

# Without a selection the end-process command only says so; then F5 refreshes
# and the program still answers.
key F5
kill -0 "$pid" || fail "the program ended on F5"
key Delete
box="$(window "Information")" || fail "no message box for Delete without a selection"
xdotool windowfocus --sync "$box"; xdotool key --clearmodifiers Return
gone "Information" || fail "the message box stayed open"
echo "F5 and the no-selection message work"

xdotool windowfocus --sync "$main"
key Return
box="$(window "Information")" || fail "no message box for Enter without a module"
xdotool windowfocus --sync "$box"; xdotool key --clearmodifiers Escape
gone "Information" || fail "the message box stayed open on Escape"
echo "Enter without a module shows the message"

xdotool windowfocus --sync "$main"
# The About box from its toolbar button (the sixth place: separator, three
# buttons, separator, Help, About; buttons 23 pixels wide, separators 8).
click 119 35
about="$(window "등록 정보")" || fail "the About box did not appear"
xdotool windowfocus --sync "$about"; xdotool key --clearmodifiers Return
gone "등록 정보" || fail "the About box stayed open"
echo "the About box opens and closes"

# Exit from the File menu: open it on the menu bar, then its one item.
xdotool windowfocus --sync "$main"
click 20 11
click 40 35
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the program did not end on Exit"
wait "$pid" && status=0 || status=$?
[[ "$status" -eq 0 ]] || fail "exit status $status"
echo "PASS: start, F5, messages, About and Exit under X11"
