#!/usr/bin/env bash
# Builds the Windows side with MinGW-w64 and runs its tests under Wine:
#   1. every part without Qt for 32-bit Windows (i686), the program's target;
#   2. the same for 64-bit Windows (x86_64) with the tests, which run under
#      wine64: ToolHelp on a child process of our own, ShellExecuteW,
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

mapfile -t tests < <(find "$builds/win64/tests" -name 'test_*.exe' | sort)
if ((${#tests[@]} == 0)); then
    echo "FAIL no test programs (test_*.exe) in $builds/win64/tests" >&2
    exit 1
fi
# Wine keeps file names on the disk in the locale's character set, so the
# tests that name files in Korean and Greek need a UTF-8 locale; the ANSI code
# page of this one (1252) has neither.
for test in "${tests[@]}"; do
    run C.UTF-8 "$test" --gtest_brief=1
done
# Names outside the ANSI code page (Korean and Greek in a German one) must
# still pass the program's UTF-8 calls whole.
run de_DE.UTF-8 "$builds/win64/tests/windows/test_windows.exe" --gtest_brief=1
# The code page and the thousands separator follow the locale.
for locale in de_DE.UTF-8 ja_JP.UTF-8 ko_KR.UTF-8 zh_CN.UTF-8 zh_TW.UTF-8 fr_FR.UTF-8 ru_RU.UTF-8; do
    run "$locale" "$builds/win64/tests/windows/test_windows_text.exe" --gtest_brief=1
done
# The language entry our reader picks must be the one version.dll picks.
for locale in C.UTF-8 ko_KR.UTF-8 de_DE.UTF-8; do
    run "$locale" "$builds/win64/tests/windows/version_diff.exe" "Z:$fixtures" \
        "Z:$fixtures/버전-έκδοση" "Z:$wine_dlls"
done
# The language our reader takes from the locale must be Wine's, and so must
# the entry it picks: kernel32.dll carries its version resource in the
# languages below (most of them with a neutral sublanguage), and in English.
# Estonian and Latvian it lacks, so both must fall back to the same entry.
# Serbian names its script: Wine takes a bare sr_RS for English, where the
# reader takes the script glibc writes it in (Cyrillic).
for locale in ar_SA ca_ES ca_ES.UTF-8@valencia cs_CZ da_DK de_AT de_CH de_DE en_GB en_US es_ES \
    es_MX fi_FI fr_CA fr_FR he_IL hu_HU it_IT ja_JP ko_KR nl_NL nb_NO pl_PL pt_BR pt_PT ro_RO \
    ru_RU hr_HR sk_SK sv_SE tr_TR uk_UA sl_SI lt_LT si_LK zh_CN zh_TW sr_RS.UTF-8@cyrillic \
    sr_RS.UTF-8@latin sr_ME.UTF-8@latin et_EE lv_LV; do
    [[ "$locale" == *.* ]] || locale+=.UTF-8
    run "$locale" "$builds/win64/tests/windows/version_diff.exe" "Z:$wine_dlls/kernel32.dll"
done
echo "== windows: all passed"
