#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (tools/apt-packages.txt),
# asking apt only for those that are missing, then the runtime of the installed
# clang (fuzzing, libFuzzer). Uses sudo when not run as root.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

sudo=()
if [[ $(id -u) -ne 0 ]]; then
    sudo=(sudo)
fi
updated=""
install_missing() {
    local missing=() pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    ((${#missing[@]} == 0)) && return 0
    if ! command -v apt-get >/dev/null; then
        echo "These packages are missing and this is no Debian or Ubuntu system: ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    if [[ -z "$updated" ]]; then
        "${sudo[@]}" apt-get update -qq
        updated=1
    fi
    # Debian starts a package's service when it installs it; the tests start
    # the node exporter themselves, so no service runs for them: invoke-rc.d
    # and deb-systemd-invoke ask /usr/sbin/policy-rc.d, and 101 forbids,
    # for the length of the install; one that was there is put back.
    local policy=/usr/sbin/policy-rc.d kept=""
    if [[ -e "$policy" ]]; then
        kept="$("${sudo[@]}" mktemp /usr/sbin/policy-rc.d.kept.XXXXXX)"
        "${sudo[@]}" cp -p "$policy" "$kept"
    fi
    printf '#!/bin/sh\nexit 101\n' | "${sudo[@]}" tee "$policy" >/dev/null
    "${sudo[@]}" chmod 755 "$policy"
    local status=0
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" ||
        status=$?
    if [[ -n "$kept" ]]; then
        "${sudo[@]}" mv -f "$kept" "$policy"
    else
        "${sudo[@]}" rm -f "$policy"
    fi
    ((status == 0)) || exit "$status"
    # Nor do they start at the next boot: the packages enable them.
    for pkg in "${missing[@]}"; do
        case "$pkg" in
        prometheus | prometheus-node-exporter)
            if command -v systemctl >/dev/null; then
                "${sudo[@]}" systemctl disable "$pkg.service" >/dev/null 2>&1 || true
            fi
            ;;
        esac
    done
}

listed=()
while read -r pkg; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    listed+=("$pkg")
done < "$here/apt-packages.txt"
install_missing "${listed[@]}"

# The clang runtime's package carries clang's major version in its name, and
# only the one of the installed clang links with it.
major="$(clang --version | sed -nE '1s/.*clang version ([0-9]+)\..*/\1/p')"
if [[ -z "$major" ]]; then
    echo "Cannot tell the version of the installed clang from: $(clang --version | head -n1)" >&2
    exit 1
fi
install_missing "libclang-rt-$major-dev"
