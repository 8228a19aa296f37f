#!/usr/bin/env bash
# Takes the README's pictures of the Windows program, the 64-bit
# DrovikDLLInfo.exe run by wine64 under Xvfb with openbox, driven with real
# X11 keys:
#   docs/screenshots/windows-main-window.png      the main window with Wine's
#                                                 notepad.exe selected and its
#                                                 kernel32.dll
#   docs/screenshots/windows-file-properties.png  the file-properties dialog
#                                                 of that DLL
#
#   tools/screenshots-windows.sh [program]   (default build/win64/src/DrovikDLLInfo.exe,
#                                             which tools/windows-check.sh builds)
#
# Needs xvfb-run, openbox, xdotool, ImageMagick's import, fontconfig's
# fc-match, the Noto Sans CJK fonts and wine64 (Debian packages xvfb, openbox,
# xdotool, imagemagick, fontconfig, fonts-noto-cjk, wine64). Runs itself again
# inside xvfb-run. Wine runs in a prefix of its own that is removed afterwards.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="$(realpath -m "${1:-$root/build/win64/src/DrovikDLLInfo.exe}")"
out="$root/docs/screenshots"
wine="$(command -v wine64 || echo /usr/lib/wine/wine64)"
wineserver="$(command -v wineserver || echo /usr/lib/wine/wineserver)"

if [[ -z "${WINDOWS_SCREENSHOTS_INNER:-}" ]]; then
    [[ -f "$program" ]] || { echo "no program at $program; build it with tools/windows-check.sh" >&2; exit 1; }
    for tool in xvfb-run:xvfb openbox:openbox xdotool:xdotool import:imagemagick fc-match:fontconfig; do
        command -v "${tool%%:*}" >/dev/null ||
            { echo "${tool%%:*} is missing: install the Debian package ${tool#*:}" >&2; exit 1; }
    done
    [[ -x "$wine" && -x "$wineserver" ]] || { echo "wine64 is missing: install the Debian package wine64" >&2; exit 1; }
    export WINDOWS_SCREENSHOTS_INNER=1
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$program"
fi

# One locale for every run: Wine rewrites its font links when the locale's
# code page changes.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
WINEPREFIX="$(mktemp -d)"
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wm="" pid=""
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# Only what this script started is ended: the window manager, and the Wine
# processes of its own prefix through that prefix's wine server.
cleanup() {
    "$wineserver" -k 2>/dev/null || true
    [[ -n "$wm" ]] && kill "$wm" 2>/dev/null
    rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

source "$root/tools/screenshot-common.sh"
key() {
    xdotool key --clearmodifiers "$@"
    sleep 0.4
    settle
}
shot() {
    # Let the last input's repaint reach the screen first.
    sleep 1
    settle
    import -window "$1" -strip -define png:compression-level=9 "$2" || fail "could not take $2"
    echo "wrote $2"
}

openbox --sm-disable >/dev/null 2>&1 &
wm=$!
for _ in $(seq 300); do xdotool get_num_desktops >/dev/null 2>&1 && break; sleep 0.1; done
echo "making a Wine prefix with $("$wine" --version)"
"$wine" wineboot -i >/dev/null 2>&1
"$wineserver" -w

# Wine's menu font (its own Tahoma) has no Hangul, so the menu bar's Korean
# captions would be boxes. Windows links CJK faces to its interface faces
# (FontLink\SystemLink), and Wine honours that key when it draws text: link
# the Korean face of Noto Sans CJK here as a Windows links Malgun Gothic.
cjk="$(fc-match -f '%{file}' 'Noto Sans CJK KR:lang=ko')"
[[ "$(fc-match -f '%{family}' 'Noto Sans CJK KR:lang=ko')" == *"Noto Sans CJK KR"* ]] ||
    fail "no Noto Sans CJK KR: install the Debian package fonts-noto-cjk"
link="HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink"
for face in Tahoma "MS Shell Dlg" "MS Shell Dlg 2" "Segoe UI"; do
    "$wine" reg add "$link" /v "$face" /t REG_MULTI_SZ /d "${cjk##*/},Noto Sans CJK KR" /f >/dev/null ||
        fail "could not link the Korean font to $face"
done
"$wineserver" -w

mkdir -p "$out"
# A Windows process to inspect: Wine's notepad, whose modules are Wine's DLLs.
"$wine" notepad >/dev/null 2>&1 &
notepad="$(window ".*Notepad")" || fail "Wine's notepad did not appear"
xdotool windowminimize --sync "$notepad"

# Wine starts a program in the process it is called as.
"$wine" "$program" >/dev/null 2>&1 &
pid=$!
main="$(window "Drovik DLL Info")" || fail "the main window did not appear"
xdotool windowactivate --sync "$main"
settle

# The process list has the focus: its type-ahead selects notepad.exe, whose
# modules fill the lower list; Tab moves there and the type-ahead selects
# kernel32.dll.
xdotool type --delay 80 notepad.exe
sleep 0.5
settle
key Tab
xdotool type --delay 80 kernel32.dll
sleep 0.5
settle
shot "$main" "$out/windows-main-window.png"

key Return
dialog="$(window "속성")" || {
    window "Information" 2 >/dev/null && fail "no module was selected (the program says so)"
    fail "the file-properties dialog did not appear"
}
xdotool windowactivate --sync "$dialog"
shot "$dialog" "$out/windows-file-properties.png"
key Escape
