#!/usr/bin/env bash
# End-to-end on Windows: the real DrovikDLLInfo.exe under Wine, on Xvfb with
# openbox, driven with real X11 keys; what it shows is read from outside, as a
# Windows tester would: window titles, and the list views' rows and the
# dialogs' texts through their own messages (probe.exe, of the program's width).
#   smoke.sh <DrovikDLLInfo.exe> <probe.exe>
# DROVIK_WINE names the wine to run them with (wine64 when unset); WINEARCH
# passes to it, so a 32-bit Wine gets a 32-bit prefix.
# Runs itself again inside xvfb-run when no display is set.
set -euo pipefail
[[ -n "${WINE_SMOKE_TRACE:-}" ]] && set -x
program="$1" probe="$2"

if [[ -z "${WINE_SMOKE_INNER:-}" ]]; then
    export WINE_SMOKE_INNER=1
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

wine="${DROVIK_WINE:-$(command -v wine64 || echo /usr/lib/wine/wine64)}"
wineserver="$(command -v wineserver || echo /usr/lib/wine/wineserver)"
export WINEPREFIX="$(mktemp -d)" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wm=""
cleanup() {
    "$wineserver" -k 2>/dev/null || true
    [[ -n "$wm" ]] && kill "$wm" 2>/dev/null
    rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
key() { xdotool key --clearmodifiers "$@"; sleep 0.4; }
# Visible windows titled exactly $1 (an X error while windows come and go is
# no answer: ask again).
windows() {
    local out
    for _ in $(seq 20); do
        if out="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null)" || [[ -z "$out" ]]; then
            printf '%s' "$out"
            return 0
        fi
        sleep 0.05
    done
}
window() { # waits up to 30 s for a window titled $1; prints its id
    local ids
    for _ in $(seq 300); do
        ids="$(windows "$1")"
        [[ -n "$ids" ]] && { head -n1 <<<"$ids"; return 0; }
        sleep 0.1
    done
    return 1
}
gone() {
    for _ in $(seq 100); do
        [[ -z "$(windows "$1")" ]] && return 0
        sleep 0.1
    done
    return 1
}
probe() { "$wine" "$probe" "$@" | tr -d '\r'; }
activate() { xdotool windowactivate --sync "$1" 2>/dev/null || true; sleep 0.3; }

openbox --sm-disable 2>/dev/null & wm=$!
for _ in $(seq 300); do xdotool get_num_desktops >/dev/null 2>&1 && break; sleep 0.1; done
"$wine" wineboot -i >/dev/null 2>&1

# A Windows process of our own to end: Wine's notepad.
"$wine" notepad >/dev/null 2>&1 &
window ".*Notepad" >/dev/null || fail "notepad did not start"

"$wine" "$program" >/dev/null 2>&1 & pid=$!
main="$(window "Drovik DLL Info")" || fail "the main window did not appear"
activate "$main"
echo "main window $main is shown"

processes="$(probe rows "Drovik DLL Info" 0)"
grep -q '^DrovikDLLInfo\.exe|' <<<"$processes" || fail "the program is not in its own process list: $processes"
grep -qi '^notepad\.exe|' <<<"$processes" || fail "notepad is not in the process list"
# The Path column holds the folder the system names for the executable.
grep -Eqi '^notepad\.exe\|.*\|[a-z]:\\([^|]*\\)?windows\\(system32\\)?$' <<<"$processes" ||
    fail "notepad's row names no folder: $(grep -i '^notepad' <<<"$processes")"
echo "the process list shows $(wc -l <<<"$processes") Windows processes, the program and notepad among them"

# The program's own row, by its first letter; its modules fill the lower list.
key d
sleep 1
modules="$(probe rows "Drovik DLL Info" 1)"
[[ "$(head -n1 <<<"$modules")" == DrovikDLLInfo.exe\|* ]] || fail "the .exe is not the first module: $(head -n1 <<<"$modules")"
grep -qi '^ntdll\.dll|' <<<"$modules" || fail "ntdll.dll is not among the modules"
grep -qi '^kernel32\.dll|' <<<"$modules" || fail "kernel32.dll is not among the modules"
echo "selecting the program lists its $(wc -l <<<"$modules") modules, the .exe first"

# kernel32.dll in the module list by typing its name; Enter shows its version.
key Tab
xdotool type --delay 80 "kernel32"
sleep 0.5
key Return
dialog="$(window "속성")" || fail "Enter on kernel32.dll opened no file-properties dialog"
report="$(probe edit "속성")"
grep -q '^\[ Normal Attributes \]' <<<"$report" || fail "no version report: $report"
grep -q 'File Description : Wine' <<<"$report" || fail "the report is not Wine's kernel32: $report"
# The memo keeps Enter; Tab moves to the OK button, whose Enter closes.
activate "$dialog"
key Return
[[ -n "$(windows "속성")" ]] || fail "Enter in the memo closed the dialog"
key Tab
key Return
gone "속성" || fail "the file-properties dialog stayed open after Enter on its button"
echo "Enter on kernel32.dll shows Wine's version report; the memo keeps Enter, the button's closes"

# notepad ended with Delete, after Yes.
activate "$main"
key shift+Tab
key n
key Delete
confirm="$(window "Confirm")" || fail "Delete opened no confirmation"
probe texts "Confirm" | grep -q "notepad.exe' 프로세스를 끝냅니다." || fail "the confirmation does not name notepad"
activate "$confirm"
key alt+y
done="$(window "Information")" || fail "no message after Yes"
probe texts "Information" | grep -q "정상적으로 끝냈습니다" || fail "the process was not reported ended: $(probe texts Information)"
activate "$done"
key Return
gone "Information" || fail "the message stayed open"
gone ".*Notepad" || fail "notepad's window is still there"
probe rows "Drovik DLL Info" 0 | grep -qi '^notepad\.exe|' && fail "notepad is still in the refreshed list"
echo "Delete and Yes end notepad; the list is refreshed without it"

# The About box from the Help menu by its access keys; Enter closes it.
activate "$main"
key alt+h
key a
about="$(window "등록 정보")" || fail "Alt+H, A did not open the About box"
activate "$about"
key Return
gone "등록 정보" || fail "the About box stayed open"
echo "the About box opens from the Help menu and closes"

# Alt+F4 ends the program.
activate "$main"
key alt+F4
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
gone "Drovik DLL Info" || fail "the main window is still there after Alt+F4"
echo "Alt+F4 ends the program"
echo "PASS"
