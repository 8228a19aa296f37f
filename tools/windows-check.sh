#!/usr/bin/env bash
# Builds the Windows side with MinGW-w64 and runs its tests under Wine:
#   1. every part without Qt for 32-bit Windows (i686), the program's target;
#   2. the same for 64-bit Windows (x86_64) with the tests, which run under
#      wine64: ToolHelp on a child process of our own, ShellExecuteA,
#      version.dll, the text rules in several locales (code pages and
#      separators), and our PE reader compared query by query with version.dll
#      on fixtures and on the DLLs Wine ships.
# Installs nothing: tools/setup.sh installs tools/apt-packages.txt first.
#
#   tools/windows-check.sh [build folder]     (default: build/)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
builds="$(mkdir -p "${1:-$root/build}" && cd "${1:-$root/build}" && pwd)"
jobs="$(nproc)"

wine="$(command -v wine64 || echo /usr/lib/wine/wine64)"
wineserver="$(command -v wineserver || echo /usr/lib/wine/wineserver)"
wine_dlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
for tool in "$wine" "$wineserver"; do
    [[ -x "$tool" ]] || { echo "missing $tool: run tools/setup.sh (package wine64)" >&2; exit 1; }
done
[[ -d "$wine_dlls" ]] || { echo "missing $wine_dlls (package wine64)" >&2; exit 1; }

configure() { # build folder, toolchain ("" for this machine), options...
    local dir="$1" toolchain="$2"
    shift 2
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDROVIK_WITH_QT=OFF \
        ${toolchain:+-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$toolchain.cmake"} "$@" >/dev/null
}

# The tests are built for 32-bit too, so every program links there; only the
# 64-bit ones run, since wine64 alone runs no 32-bit programs.
echo "== windows: 32-bit build (i686)"
configure "$builds/win32" mingw-i686 -DDROVIK_WERROR=ON
cmake --build "$builds/win32" -j"$jobs"

echo "== windows: 64-bit build with tests (x86_64)"
configure "$builds/win64" mingw-x86_64 -DDROVIK_WERROR=ON
cmake --build "$builds/win64" -j"$jobs"

echo "== windows: version fixtures"
# The PE builder writes files the POSIX way, so the fixtures are written here.
configure "$builds/win-fixtures" ""
cmake --build "$builds/win-fixtures" -j"$jobs" --target make_pe_fixtures
fixtures="$builds/win-fixtures/fixtures"
rm -rf "$fixtures" && mkdir -p "$fixtures"
"$builds/win-fixtures/tests/windows/make_pe_fixtures" "$fixtures"
cp "$builds/win64/tests/windows/rc_probe.exe" "$fixtures/"

echo "== windows: tests under $("$wine" --version)"
# A prefix of our own, without the desktop integration and the downloads
# (Mono, Gecko) that a console test never needs; its processes end with it.
export WINEPREFIX="$(mktemp -d)" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
cleanup() {
    "$wineserver" -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
run() { # locale, program, arguments...
    local locale="$1"
    shift
    echo "-- LANG=$locale ${1#"$builds"/} ${*:2}"
    LANG="$locale" LC_ALL="$locale" timeout 600 "$wine" "$@"
}
LANG=C LC_ALL=C timeout 600 "$wine" wineboot -i >/dev/null 2>&1

while IFS= read -r test; do
    run C "$test" --gtest_brief=1
done < <(find "$builds/win64/tests" -name 'test_*.exe' | sort)
# The code page and the thousands separator follow the locale.
for locale in de_DE.UTF-8 ja_JP.UTF-8 ko_KR.UTF-8 zh_CN.UTF-8 zh_TW.UTF-8; do
    run "$locale" "$builds/win64/tests/windows/test_windows_text.exe" --gtest_brief=1
done
# The language entry our reader picks must be the one version.dll picks.
for locale in C ko_KR.UTF-8 de_DE.UTF-8; do
    run "$locale" "$builds/win64/tests/windows/version_diff.exe" "Z:$fixtures" "Z:$wine_dlls"
done
echo "== windows: all passed"
