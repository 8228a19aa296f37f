#!/usr/bin/env bash
# Checks the Debian package without changing this machine:
#   1. a Release build without tests in its own build folder (kept between
#      runs, so a second run only builds what changed);
#   2. the desktop entry and the AppStream metadata through their validators;
#   3. cpack -G DEB, and the package through lintian: any error or warning fails;
#   4. the package unpacked into a throwaway folder: its file list, the
#      changelog's version, its dependencies resolved by apt-get --simulate,
#      and the unpacked program started on Qt's offscreen platform;
#   5. only where CI is set (a throwaway machine): the package installed with
#      apt-get, the installed program started, its files checked, and the
#      package removed again, also when a step fails.
#
#   tools/package-check.sh [build folder]      (default build/package)
#
# Only the CI step installs anything, and it uses sudo when not run as root.
# DROVIK_JOBS sets the build's parallel jobs (default: the number of processors).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/package}"
jobs="${DROVIK_JOBS:-$(nproc)}"
package=drovik-dll-info
app_id=example.drovik.DrovikDLLInfo

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

echo "== package: build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDROVIK_WITH_QT=ON -DDROVIK_BUILD_TESTS=OFF \
    -DDROVIK_BUILD_BENCH=OFF -DDROVIK_SANITIZE=OFF -DDROVIK_BUILD_FUZZ=OFF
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
version="$(dpkg-deb -f "$deb" Version)"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Version: $version"
echo "Depends: $depends"
# dpkg-shlibdeps adds the libraries; without it only the font would be there.
for needed in "fonts-noto-cjk | fonts-nanum" libqt6widgets6 libc6; do
    [[ "$depends" == *"$needed"* ]] || fail "the package does not depend on $needed"
done

echo "== package: lintian"
# Informational tags are listed but pass; errors and warnings fail.
lintian --display-info --fail-on error,warning "$deb" || fail "lintian reports errors or warnings"

scratch="$(mktemp -d)"
pid=""
installed=""
cleanup() {
    if [[ -n "$pid" ]]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    if [[ -n "$installed" ]]; then
        echo "== package: remove"
        DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get remove -y -qq "$package"
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT

# Starts $1 on the offscreen platform and checks that it lives for three
# seconds with Qt Widgets loaded, then ends it. The program has no way to say
# its main window is up.
start_program() {
    local program="$1"
    [[ -x "$program" ]] || fail "$program is missing or not executable"
    QT_QPA_PLATFORM=offscreen "$program" &
    pid=$!
    # An ended child stays in /proc as a zombie until it is waited for, so its
    # state is read rather than only whether its folder is there.
    local state status
    for _ in $(seq 30); do
        sleep 0.1
        state="$(awk '{ print $3 }' "/proc/$pid/stat" 2>/dev/null || echo gone)"
        case "$state" in
        Z | X | gone)
            wait "$pid" && status=0 || status=$?
            pid=""
            fail "$program ended early with status $status"
            ;;
        esac
    done
    grep -q '/libQt6Widgets\.so' "/proc/$pid/maps" || fail "$program has not loaded Qt Widgets"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=""
    echo "$program ran for 3 seconds with Qt Widgets loaded"
}

# The files a desktop, man and apt look for, as paths below the root.
expected=(
    /usr/bin/DrovikDLLInfo
    "/usr/share/applications/$app_id.desktop"
    "/usr/share/metainfo/$app_id.metainfo.xml"
    "/usr/share/icons/hicolor/scalable/apps/$app_id.svg"
    /usr/share/man/man1/DrovikDLLInfo.1.gz
    "/usr/share/doc/$package/copyright"
    "/usr/share/doc/$package/changelog.gz"
)
for size in 16 24 32 48 64 128 256; do
    expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done

echo "== package: unpacked into $scratch/root"
dpkg-deb -x "$deb" "$scratch/root"
# Every expected file is in the listing ($1) and present below the root ($2);
# the desktop entry and the metadata found there pass their validators.
check_files() {
    local file
    for file in "${expected[@]}"; do
        grep -qxF "$file" <<<"$1" || fail "$file is not listed"
        [[ -f "$2$file" ]] || fail "$file is listed but not present below ${2:-/}"
    done
    desktop-file-validate "$2/usr/share/applications/$app_id.desktop"
    appstreamcli validate --no-net "$2/usr/share/metainfo/$app_id.metainfo.xml"
}
check_files "$(dpkg-deb -c "$deb" | awk '{ print substr($6, 2) }')" "$scratch/root"
gzip -dc "$scratch/root/usr/share/doc/$package/changelog.gz" >"$scratch/changelog"
changelog_version="$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)"
[[ "$changelog_version" == "$version" ]] ||
    fail "the changelog's latest entry is $changelog_version, the package is $version"

echo "== package: dependencies (apt-get --simulate)"
# Resolves the Depends field against this machine's package lists, as an
# install would, and changes nothing.
simulation="$(apt-get install --simulate "$deb" 2>&1)" || {
    echo "$simulation" >&2
    fail "apt cannot resolve the package's dependencies"
}
grep -E "^(Inst|Conf) $package " <<<"$simulation" ||
    grep -q "$package is already the newest version" <<<"$simulation" ||
    fail "apt-get --simulate would not install $package: $simulation"

echo "== package: start the unpacked program"
# Its libraries are the system's Qt: the unpacked tree needs no library path.
start_program "$scratch/root/usr/bin/DrovikDLLInfo"

if [[ -z "${CI:-}" ]]; then
    echo "PASS: the package builds, passes lintian, unpacks, resolves and starts" \
        "(install and removal run only where CI is set)"
    exit 0
fi

echo "== package: install (CI)"
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    # Someone's copy: removing it afterwards is not this check's to do.
    echo "PASS: $package is installed on this machine already, so its install and removal" \
        "are not checked here"
    exit 0
fi
sudo=()
if [[ $(id -u) -ne 0 ]]; then
    sudo=(sudo)
fi
installed=1
(cd "$build" && DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "./$(basename "$deb")")

echo "== package: start the installed program"
start_program /usr/bin/DrovikDLLInfo

echo "== package: installed files"
# The installed copies are the ones desktops read.
check_files "$(dpkg -L "$package")" ""
echo "PASS: the package builds, passes lintian, installs, starts, lists its files and is removed"
