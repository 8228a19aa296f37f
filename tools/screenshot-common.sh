# Shared by the screenshot scripts, sourced after they set `pid` (the program)
# and defined `fail`.

# Waits for a visible window whose title is exactly $1 and prints its id.
window() { timeout "${2:-30}" xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n1; }
# Waits until the program has used no processor time for half a second: a
# fill of a list (the module list reads the maps of every process) takes
# longer than any fixed pause on a busy machine, and a picture taken
# meanwhile shows stale rows.
settle() {
    local last="" now quiet=0
    for _ in $(seq 600); do
        now="$(awk '{ print $14 + $15 }' "/proc/$pid/stat" 2>/dev/null)" || fail "the program ended"
        if [[ "$now" == "$last" ]]; then
            ((++quiet >= 5)) && return 0
        else
            quiet=0
        fi
        last="$now"
        sleep 0.1
    done
    fail "the program stayed busy for a minute"
}
