#!/usr/bin/env bash
# Makes the 32-bit Wine that runs the i686 programs here, once, into a cache
# folder, and prints the path of its `wine`. This machine's kernel runs no
# 32-bit code, so the tree is Debian's i386 Wine unpacked from its packages
# and started through user-mode QEMU (qemu-i386 from the backports suite: the
# release's own QEMU spends about a minute of CPU in each Wine process's start,
# in Wine's address-space reservation). Nothing is installed into the system,
# no package's maintainer script runs and no i386 code runs here; what those
# scripts would have done is done below. Installing wine32 or any :i386
# package into the system itself would break wine64.
#
# The tree's wineserver is the host's wineserver64, so the tree is of the
# host's Wine release; a tree of another release is removed and made anew.
#
#   tools/wine32-setup.sh      prints <cache>/root/usr/lib/wine/wine
#
# The cache is ${XDG_CACHE_HOME:-~/.cache}/drovik/wine32-<Wine release>, or
# DROVIK_WINE32_CACHE. It needs the network (Debian's archive) the first time.
set -euo pipefail

fail() { echo "wine32-setup: $*" >&2; exit 1; }

release="$(dpkg-query -W -f='${Version}' wine64 2>/dev/null)" ||
    fail "no wine64 package on this machine: run tools/setup.sh"
[[ -n "$release" ]] || fail "no wine64 package on this machine: run tools/setup.sh"
base="${XDG_CACHE_HOME:-$HOME/.cache}/drovik"
cache="${DROVIK_WINE32_CACHE:-$base/wine32-$release}"
root="$cache/root"
loader="$root/usr/lib/wine/wine"
if [[ -f "$cache/complete" ]]; then
    echo "$loader"
    exit 0
fi
# Test runs of several work trees share the cache: one makes it, the others
# wait for it.
mkdir -p "$(dirname "$cache")"
exec 9>"$cache.lock"
flock 9
if [[ -f "$cache/complete" ]]; then
    echo "$loader"
    exit 0
fi

# shellcheck disable=SC1091
. /etc/os-release
# Made and tried on Debian 12 only: elsewhere there is no Debian backports
# suite to take QEMU from, and no tree of the host's Wine release.
[[ "${ID:-}" == debian && -n "${VERSION_CODENAME:-}" ]] ||
    fail "the 32-bit Wine is made from Debian's packages and its backports suite;" \
        "this is ${PRETTY_NAME:-an unknown system}: the 32-bit Windows tests cannot run"
backports="$VERSION_CODENAME-backports"

# Trees of other Wine releases are of no more use: about a gigabyte each.
if [[ -z "${DROVIK_WINE32_CACHE:-}" && -d "$base" ]]; then
    find "$base" -maxdepth 1 -name 'wine32-*' ! -path "$cache" ! -path "$cache.lock" -exec rm -rf {} +
fi
rm -rf "$cache"
mkdir -p "$cache"
work="$cache/apt"
mkdir -p "$work"/{state/lists/partial,cache/archives/partial,etc/sources.list.d,etc/apt.conf.d,etc/preferences.d,debs}
touch "$work/state/status"

# apt of its own: the system's sources and the backports suite, no installed
# package (an empty status, so the whole i386 closure is fetched), i386 first
# and amd64 for QEMU. Nothing of it touches the system's apt state.
shopt -s nullglob
for source in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    cp "$source" "$work/etc/sources.list.d/"
done
shopt -u nullglob
if [[ -f /etc/apt/sources.list ]]; then
    cp /etc/apt/sources.list "$work/etc/sources.list"
else
    : >"$work/etc/sources.list"
fi
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
cat >"$work/etc/sources.list.d/drovik-backports.sources" <<EOF
Types: deb
URIs: http://deb.debian.org/debian
Suites: $backports
Components: main
Signed-By: $keyring
EOF
cat >"$work/apt.conf" <<EOF
Dir::State "$work/state";
Dir::State::status "$work/state/status";
Dir::Cache "$work/cache";
Dir::Etc::SourceList "$work/etc/sources.list";
Dir::Etc::SourceParts "$work/etc/sources.list.d";
Dir::Etc::Parts "$work/etc/apt.conf.d";
Dir::Etc::PreferencesParts "$work/etc/preferences.d";
Dir::Etc::Preferences "$work/etc/preferences";
APT::Architecture "i386";
APT::Architectures { "i386"; "amd64"; };
APT::Sandbox::User "root";
APT::Install-Recommends "false";
Debug::NoLocking "true";
EOF
export APT_CONFIG="$work/apt.conf"

echo "wine32-setup: fetching the package lists ($backports among them)" >&2
apt-get update -qq >"$work/update.log" 2>&1 || {
    cat "$work/update.log" >&2
    fail "apt could not read the package lists (no network, or no $backports suite):" \
        "the 32-bit Windows tests cannot run"
}
# apt goes on without the lists it could not fetch, and says so only in warnings.
grep -h '^[EW]:' "$work/update.log" >&2 || true
if grep -Eq "^[EW]:.*/dists/($VERSION_CODENAME|$backports)/" "$work/update.log"; then
    fail "apt could not fetch the lists of $VERSION_CODENAME or $backports from Debian's archive" \
        "(no network?): the 32-bit Windows tests cannot run"
fi
policy="$(apt-cache policy qemu-user:amd64)"
grep -q "$backports" <<<"$policy" ||
    fail "no qemu-user in $backports: the 32-bit Windows tests cannot run without it"

echo "wine32-setup: downloading wine32 $release (i386) and qemu-user from $backports" >&2
# The same release as the host's wine64, whose wineserver the tree uses, and
# the faces the tests find on the host (tools/apt-packages.txt): the tree's
# fontconfig sees only the tree's fonts. Noto Sans CJK for the Korean texts,
# Comic Neue for the About box's Comic Sans MS.
apt-get install -qq --download-only -y "wine32:i386=$release" "libwine:i386=$release" \
    fonts-noto-cjk fonts-comic-neue >"$work/install.log" 2>&1 || {
    cat "$work/install.log" >&2
    fail "apt could not download wine32 $release for i386"
}
(cd "$work/debs" && apt-get download -qq "qemu-user:amd64/$backports") >"$work/download.log" 2>&1 || {
    cat "$work/download.log" >&2
    fail "apt could not download qemu-user from $backports"
}

echo "wine32-setup: unpacking" >&2
for deb in "$work"/cache/archives/*.deb; do
    dpkg-deb -x "$deb" "$root"
done
# Of QEMU's emulators (statically linked) only the i386 one is needed.
for deb in "$work"/debs/*.deb; do
    dpkg-deb -x "$deb" "$work/qemu"
done
qemu="$cache/qemu-i386"
[[ -x "$work/qemu/usr/bin/qemu-i386" ]] || fail "qemu-user has no qemu-i386"
mv "$work/qemu/usr/bin/qemu-i386" "$qemu"
[[ -x "$loader" ]] || fail "wine32 has no $loader"

# What the maintainer scripts would have done.
# The dynamic loader's cache: without it the i386 libraries Wine opens by name
# (FreeType among them) are not found, and Wine saves wrong font metrics into
# the prefix.
if [[ ! -f "$root/etc/ld.so.conf" ]]; then
    echo 'include /etc/ld.so.conf.d/*.conf' >"$root/etc/ld.so.conf"
fi
ldconfig -r "$root"
# Wine's built-in zlib1.dll is MinGW's zlib marked as built in, as libwine's
# own script makes it.
zlib="$(ls "$root"/usr/i686-w64-mingw32/lib/zlib*.dll)"
dlls="$root/usr/lib/i386-linux-gnu/wine/i386-windows"
[[ -f "$zlib" && -d "$dlls" ]] || fail "no MinGW zlib or no $dlls in the tree"
{
    head -c 64 "$zlib"
    printf 'Wine builtin DLL'
    head -c 16 /dev/zero
    tail -c +97 "$zlib"
} >"$dlls/$(basename "$zlib")"
# fontconfig writes its cache into the tree, not into the host's cache
# folders (QEMU's -L reads the tree's files first but writes new ones where
# the path points).
mkdir -p "$root/var/cache/fontconfig"
sed -i -e "s|<cachedir>/var/cache/fontconfig</cachedir>|<cachedir>$root/var/cache/fontconfig</cachedir>|" \
    -e "s|<cachedir[^>]*>fontconfig</cachedir>||" \
    -e "s|<cachedir>~/.fontconfig</cachedir>||" "$root/etc/fonts/fonts.conf"
grep -q "<cachedir>$root/var/cache/fontconfig</cachedir>" "$root/etc/fonts/fonts.conf" ||
    fail "could not point fontconfig's cache into the tree"
# The packages link their fontconfig rules into conf.d by absolute paths,
# which the kernel would follow on the host: into the tree instead.
for link in "$root"/etc/fonts/conf.d/*; do
    target="$(readlink "$link")" || continue
    if [[ "$target" == /* ]]; then
        ln -sfn "$root$target" "$link"
    fi
done

# Wine starts every Windows process by running its loader again, which the
# kernel refuses for i386: the loader becomes a script that runs it under QEMU.
# Debian's i386 Wine has no preloader, so the loader must not re-execute itself
# to reserve memory (WINELOADERNOEXEC).
mv "$loader" "$loader.elf"
cat >"$loader" <<EOF
#!/bin/sh
WINELOADERNOEXEC=1 exec "$qemu" -L "$root" -0 "$loader" "$loader.elf" "\$@"
EOF
chmod +x "$loader"

rm -rf "$work"
touch "$cache/complete"
echo "wine32-setup: made $cache ($(du -sh "$cache" | cut -f1))" >&2
echo "$loader"
