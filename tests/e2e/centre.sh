#!/usr/bin/env bash
# Centring under a real window manager: the main window and the About box, each
# with the frame the manager gives it, sit in the middle of the screen.
#   centre.sh <program>
# Runs itself again inside xvfb-run (with openbox) when no display is set.
set -euo pipefail
program="$1"

if [[ -z "${CENTRE_INNER:-}" ]]; then
    export CENTRE_INNER=1
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

fail() { echo "FAIL: $*" >&2; exit 1; }
cleanup() {
    [[ -n "${pid:-}" ]] && { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; } || true
    [[ -n "${wm:-}" ]] && kill "$wm" 2>/dev/null || true
    rm -f "${wm_log:-}"
}
trap cleanup EXIT

wm_log="$(mktemp)"
openbox --sm-disable 2>"$wm_log" & wm=$!
for _ in $(seq 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" ||
    fail "openbox did not start on $DISPLAY: $(cat "$wm_log")"

window() { timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" | head -n1; }

# Prints "left top right bottom" of the framed window: the client's absolute
# place and size widened by _NET_FRAME_EXTENTS (left, right, top, bottom).
framed() {
    local info extents x y w h l r t b
    info="$(xwininfo -id "$1")"
    x="$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")"
    y="$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")"
    w="$(sed -n 's/^ *Width: *//p' <<<"$info")"
    h="$(sed -n 's/^ *Height: *//p' <<<"$info")"
    extents="$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | tr -d ,)"
    [[ -n "$extents" ]] || return 1
    read -r l r t b <<<"$extents"
    echo "$((x - l)) $((y - t)) $((x + w + r)) $((y + h + b)) $t"
}

# Waits until the framed window of $2 is centred on the 1024x768 screen (to a
# pixel), or fails with where it is.
check_centred() {
    local name="$1" win="$2" where="" left top right bottom title
    for _ in $(seq 450); do
        if where="$(framed "$win")"; then
            read -r left top right bottom title <<<"$where"
            if ((title > 0)) && (( (left + right - 1024) ** 2 <= 1 )) &&
                (( (top + bottom - 768) ** 2 <= 1 )); then
                echo "$name is centred with its frame: $left,$top to $right,$bottom"
                return 0
            fi
        fi
        sleep 0.1
    done
    echo "what the window manager says of the window:" >&2
    xwininfo -id "$win" | sed -n 's/^ *\(Absolute\|Width\|Height\)/  \1/p' >&2
    xprop -id "$win" _NET_FRAME_EXTENTS WM_STATE _NET_WM_STATE >&2
    pgrep -a openbox >&2 || echo "  no openbox runs" >&2
    fail "$name is not centred with its frame (left top right bottom title: ${where:-no frame})"
}

"$program" & pid=$!
main="$(window "Drovik DLL Info")" || fail "the main window did not appear"
check_centred "the main window" "$main"

# The About box from its toolbar button (separator, three buttons, separator,
# Help, About; buttons 23 pixels wide, separators 8).
xdotool windowfocus --sync "$main"
xdotool mousemove --window "$main" 119 35 click 1
about="$(window "등록 정보")" || fail "the About box did not appear"
check_centred "the About box" "$about"
echo "PASS: centred with the frame under openbox"
