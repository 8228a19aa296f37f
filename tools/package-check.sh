#!/usr/bin/env bash
# Checks the Debian package end to end on this machine:
#   1. a fresh Release build without tests, in its own build folder;
#   2. the desktop entry and the AppStream metadata through their validators;
#   3. cpack -G DEB, then the package installed with apt-get;
#   4. the installed program started once on Qt's offscreen platform, and the
#      package's file list (program, desktop entry, metadata, icons);
#   5. the package removed again, also when a step fails.
#
#   tools/package-check.sh [build folder]      (default build/package)
#
# Installs into the system, so it uses sudo when not run as root. DROVIK_JOBS
# sets the build's parallel jobs (default: the number of processors).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/package}"
jobs="${DROVIK_JOBS:-$(nproc)}"
package=drovik-dll-info
app_id=example.drovik.DrovikDLLInfo

sudo=()
if [[ $(id -u) -ne 0 ]]; then
    sudo=(sudo)
fi
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

echo "== package: build"
cmake --fresh -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDROVIK_BUILD_TESTS=OFF
cmake --build "$build" -j"$jobs"
build="$(cd "$build" && pwd)"

echo "== package: validate the desktop entry and the metadata"
desktop-file-validate "$build/packaging/linux/$app_id.desktop"
appstreamcli validate --no-net "$build/packaging/linux/$app_id.metainfo.xml"

echo "== package: cpack"
# A package left from an earlier run would make the name below ambiguous.
rm -f "$build/${package}_"*.deb
(cd "$build" && cpack -G DEB)
debs=("$build/${package}_"*.deb)
[[ ${#debs[@]} -eq 1 && -f "${debs[0]}" ]] || fail "expected one ${package}_*.deb in $build"
deb="${debs[0]}"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
# dpkg-shlibdeps adds the libraries; without it only the font would be there.
for needed in "fonts-noto-cjk | fonts-nanum" libqt6widgets6 libc6; do
    [[ "$depends" == *"$needed"* ]] || fail "the package does not depend on $needed"
done

echo "== package: install"
installed=""
pid=""
cleanup() {
    if [[ -n "$pid" ]]; then
        kill "$pid" 2>/dev/null || true
    fi
    if [[ -n "$installed" ]]; then
        echo "== package: remove"
        DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get remove -y -qq "$package"
    fi
}
trap cleanup EXIT
installed=1
# --reinstall: a copy of the same version left installed would otherwise stay.
(cd "$build" && DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --reinstall "./$(basename "$deb")")

echo "== package: start the installed program"
program=/usr/bin/DrovikDLLInfo
[[ -x "$program" ]] || fail "$program is not installed"
# The program has no way to say its main window is up; instead it has to live
# for a while with Qt Widgets loaded and no early exit.
QT_QPA_PLATFORM=offscreen "$program" &
pid=$!
# An ended child stays in /proc as a zombie until it is waited for, so its
# state is read rather than only whether its folder is there.
state() { awk '{ print $3 }' "/proc/$pid/stat" 2>/dev/null || echo gone; }
for _ in $(seq 30); do
    sleep 0.1
    case "$(state)" in
    Z | X | gone)
        wait "$pid" && status=0 || status=$?
        pid=""
        fail "the installed program ended early with status $status"
        ;;
    esac
done
grep -q '/libQt6Widgets\.so' "/proc/$pid/maps" || fail "the installed program has not loaded Qt Widgets"
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=""
echo "the installed program ran for 3 seconds with Qt Widgets loaded"

echo "== package: installed files"
files="$(dpkg -L "$package")"
expected=(
    "$program"
    "/usr/share/applications/$app_id.desktop"
    "/usr/share/metainfo/$app_id.metainfo.xml"
    "/usr/share/icons/hicolor/scalable/apps/$app_id.svg"
)
for size in 16 24 32 48 64 128 256; do
    expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
for file in "${expected[@]}"; do
    grep -qxF "$file" <<<"$files" || fail "the package does not list $file"
    [[ -f "$file" ]] || fail "$file is listed but not installed"
done
# The installed copies are the ones desktops read.
desktop-file-validate "/usr/share/applications/$app_id.desktop"
appstreamcli validate --no-net "/usr/share/metainfo/$app_id.metainfo.xml"
echo "PASS: the package builds, installs, starts and lists its files"
