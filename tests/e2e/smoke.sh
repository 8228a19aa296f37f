#!/usr/bin/env bash
# End-to-end: the real program under Xvfb and openbox, driven with real X11
# input by keys only, so that no font or theme moves what it aims at.
#   smoke.sh <program>
# Runs itself again inside xvfb-run when no display is set.
set -euo pipefail
program="$1"

if [[ -z "${SMOKE_INNER:-}" ]]; then
    export SMOKE_INNER=1
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

pid="" wm="" holder=""
tmp="$(mktemp -d)"
cleanup() {
    for p in "$pid" "$holder" "$wm"; do [[ -n "$p" ]] && kill "$p" 2>/dev/null; done
    rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# Visible windows titled exactly $1, one id a line. A window that vanishes
# while xdotool walks the window tree makes it die of an X error (BadWindow),
# which is no answer: ask again.
windows() {
    local out
    for _ in $(seq 20); do
        if out="$(xdotool search --onlyvisible --name "^$1\$" 2>"$tmp/xerr")" ||
            ! grep -q "X Error" "$tmp/xerr"; then
            printf '%s' "$out"
            return 0
        fi
        sleep 0.05
    done
    return 1
}
# Waits up to 20 seconds for a visible window titled exactly $1; prints its id.
# (xdotool's own --sync wait dies of the same X error.)
window() {
    local ids
    for _ in $(seq 200); do
        ids="$(windows "$1")" && [[ -n "$ids" ]] && { head -n1 <<<"$ids"; return 0; }
        sleep 0.1
    done
    return 1
}
gone() {
    local ids
    for _ in $(seq 100); do
        ids="$(windows "$1")" && [[ -z "$ids" ]] && return 0
        sleep 0.1
    done
    return 1
}
key() { xdotool key --clearmodifiers "$@"; sleep 0.3; }
activate() { xdotool windowactivate --sync "$1"; }

# Menu access keys, Alt+F4 and window activation are the window manager's.
openbox --sm-disable 2>/dev/null & wm=$!
for _ in $(seq 300); do xdotool get_num_desktops >/dev/null 2>&1 && break; sleep 0.1; done
xdotool get_num_desktops >/dev/null 2>&1 || fail "openbox did not start"

# A process of our own to select by typing. The list's type-ahead forgets what
# was typed when the module list takes long to fill (thousands of processes on
# a busy machine), so one character must find it: no other program's name
# begins with "~". (Another run of this test may have one too; any process's
# modules serve.)
holdName="~e2eh$$"
cp "$(command -v sleep)" "$tmp/$holdName"
"$tmp/$holdName" 600 & holder=$!

"$program" & pid=$!
main="$(window "Drovik DLL Info")" || fail "the main window did not appear"
activate "$main"
echo "main window $main is shown"

# Without a selection the end-process command only says so; then F5 refreshes
# and the program still answers.
key F5
kill -0 "$pid" || fail "the program ended on F5"
key Delete
box="$(window "Information")" || fail "no message box for Delete without a selection"
activate "$box"; xdotool key --clearmodifiers Return
gone "Information" || fail "the message box stayed open"
echo "F5 and the no-selection message work"

activate "$main"
key Return
box="$(window "Information")" || fail "no message box for Enter without a module"
activate "$box"; xdotool key --clearmodifiers Escape
gone "Information" || fail "the message box stayed open on Escape"
echo "Enter without a module shows the message"

# The Tools menu by its access key, then its end-process item by its letter.
activate "$main"
key alt+t
key t
box="$(window "Information")" || fail "Alt+T, T did not run the end-process command"
activate "$box"; xdotool key --clearmodifiers Return
gone "Information" || fail "the message box stayed open"
echo "Alt+T opens the Tools menu and T runs its item"

# Alt gives the menu bar the keyboard; Right twice moves to Help, Enter opens
# it (instead of running the file-properties shortcut) and A runs About.
activate "$main"
key alt
key Right
key Right
key Return
key a
about="$(window "등록 정보")" || fail "Alt, Right, Right, Enter, A did not open the About box"
activate "$about"; xdotool key --clearmodifiers Return
gone "등록 정보" || fail "the About box stayed open"
[[ -z "$(windows "Information")" ]] || fail "Enter on the menu bar ran the window's shortcut"
echo "the menu bar keeps Enter; About opens from the Help menu and closes"

# Enter held on a module row: the first press opens the file-properties
# dialog, whose memo keeps the repeats; it stays the one dialog until closed.
activate "$main"
key F5
xdotool type "~"  # the process list's type-ahead selects it
sleep 0.3
key Tab    # the module list, filled for the selected process; its first row is current
key space  # and selected
xdotool keydown Return
dialog="$(window "속성")" || { xdotool keyup Return; fail "Enter on a module row opened no dialog"; }
sleep 1.5
xdotool keyup Return
sleep 0.5
open="$(windows "속성")"
[[ "$open" == "$dialog" ]] || fail "held Enter: expected dialog $dialog alone, found: ${open:-none}"
echo "a held Enter opens one dialog and leaves it open"

key alt+F4
gone "속성" || fail "Alt+F4 did not close the dialog"
sleep 0.5
[[ -z "$(windows "속성")" ]] || fail "a dialog came back after Alt+F4"
echo "Alt+F4 closes the dialog"

# Exit from the File menu by its access key and its item's letter.
activate "$main"
key alt+f
xdotool key --clearmodifiers x
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the program did not end on Alt+F, X"
wait "$pid" && status=0 || status=$?
pid=""
[[ "$status" -eq 0 ]] || fail "exit status $status"
echo "PASS: start, F5, messages, menus by their keys, About, the dialog and Exit under X11"
