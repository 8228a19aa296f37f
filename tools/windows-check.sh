#!/usr/bin/env bash
# Builds the whole Windows program with MinGW-w64, on its Win32 back end (no
# Qt), and runs its tests under Wine, the same tests for both widths:
#   1. the program, its tests and the benchmark programs for 32-bit Windows
#      (i686), the program's first target, and for 64-bit Windows (x86_64),
#      with warnings as errors;
#   2. both programs of each width checked, the window program and the
#      console program drovik-dllinfo.exe: system DLLs only, machine, the GUI
#      or the console subsystem, the oldest Windows in the header (Vista) and
#      every import known to exist there (tools/windows-imports.txt); the
#      window program's manifest and its 32-bit size;
#   3. the ZIP and the installer of each, and both programs, the help page
#      and the license (CR LF) in each ZIP;
#   4. for each width under a Wine of that width (wine64 for x86_64; for i686
#      Debian's i386 Wine run through user-mode QEMU, made once into a cache
#      folder by tools/wine32-setup.sh): ToolHelp on a child process of our
#      own, the services a process hosts (a service of our own in the
#      prefix's service manager), ShellExecuteW, version.dll, the text rules in several locales
#      (code pages and separators), our PE reader compared query by query with
#      version.dll on fixtures and on the DLLs Wine ships, the forms on the
#      Win32 back end and the program end to end (Xvfb, openbox), the console
#      program (its commands on a child of our own, beside version.dll, and
#      the program itself with Korean and Greek names), and the installer in
#      a fresh prefix: its files, uninstall entry and uninstaller.
# Installs nothing into the system: tools/setup.sh installs
# tools/apt-packages.txt first. The 32-bit Wine needs the network (Debian's
# archive and its backports suite) the first time.
#
#   tools/windows-check.sh [build folder]     (default: build/)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
builds="$(mkdir -p "${1:-$root/build}" && cd "${1:-$root/build}" && pwd)"
jobs="$(nproc)"

wine64="$(command -v wine64 || echo /usr/lib/wine/wine64)"
wineserver="$(command -v wineserver || echo /usr/lib/wine/wineserver)"
wine_dlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
for tool in "$wine64" "$wineserver"; do
    [[ -x "$tool" ]] || { echo "missing $tool: run tools/setup.sh (package wine64)" >&2; exit 1; }
done
[[ -d "$wine_dlls" ]] || { echo "missing $wine_dlls (package wine64)" >&2; exit 1; }
wine_fonts=/usr/share/wine/fonts
[[ -f "$wine_fonts/tahoma.ttf" ]] || { echo "missing $wine_fonts/tahoma.ttf (package fonts-wine)" >&2; exit 1; }

configure() { # build folder, toolchain ("" for this machine), options...
    local dir="$1" toolchain="$2"
    shift 2
    # Every option stated: a folder keeps what an earlier configure set.
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDROVIK_WITH_QT=OFF \
        -DDROVIK_BUILD_TESTS=ON -DDROVIK_BUILD_BENCH=OFF -DDROVIK_SANITIZE=OFF -DDROVIK_BUILD_FUZZ=OFF \
        ${toolchain:+-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$toolchain.cmake"} "$@" >/dev/null
}

echo "== windows: 32-bit build with tests (i686)"
configure "$builds/win32" mingw-i686 -DDROVIK_WERROR=ON
cmake --build "$builds/win32" -j"$jobs"

echo "== windows: 64-bit build with tests (x86_64)"
configure "$builds/win64" mingw-x86_64 -DDROVIK_WERROR=ON
cmake --build "$builds/win64" -j"$jobs"

echo "== windows: the programs"
# The only DLLs the program may need on a bare Windows: the system's own. A
# MinGW runtime DLL here (libstdc++, libgcc_s, libwinpthread) means the
# runtime was not linked in, and the program would not start.
system_dlls='^(kernel32|user32|gdi32|comctl32|comdlg32|shell32|shlwapi|version|advapi32|ole32|oleaut32|oleacc|uxtheme|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+)\.dll$'
pe_u16() { # file, offset from the PE signature: a 16-bit field, in hex
    local pe
    pe=$(od -An -t u4 -j 60 -N 4 "$1" | tr -d ' ')
    od -An -t x2 -j $((pe + $2)) -N 2 "$1" | tr -d ' '
}
check_program() { # program, machine (hex)[, subsystem: 2 GUI (default), 3 console]
    local exe="$1" machine="$2" subsystem="${3:-2}" dll kind
    [[ -f "$exe" ]] || { echo "FAIL no $exe" >&2; exit 1; }
    mapfile -t dlls < <(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
    ((${#dlls[@]} > 0)) || { echo "FAIL $exe: no import table" >&2; exit 1; }
    for dll in "${dlls[@]}"; do
        [[ "${dll,,}" =~ $system_dlls ]] || { echo "FAIL $exe imports $dll, no system DLL" >&2; exit 1; }
    done
    # The machine follows the signature and sits 4 bytes on; the subsystem is
    # at 68 in the optional header (PE32 and PE32+ alike), which starts at 24.
    [[ "$(pe_u16 "$exe" 4)" == "$machine" ]] ||
        { echo "FAIL $exe: machine 0x$(pe_u16 "$exe" 4), not 0x$machine" >&2; exit 1; }
    kind=GUI
    ((subsystem == 3)) && kind=console
    [[ "$(pe_u16 "$exe" 92)" == "000$subsystem" ]] ||
        { echo "FAIL $exe: subsystem $(pe_u16 "$exe" 92), not $subsystem ($kind)" >&2; exit 1; }
    echo "${exe#"$builds"/}: machine 0x$machine, $kind, imports ${dlls[*]}"
}
check_program "$builds/win32/src/DrovikDLLInfo.exe" 014c
check_program "$builds/win64/src/DrovikDLLInfo.exe" 8664
check_program "$builds/win32/src/cli/drovik-dllinfo.exe" 014c 3
check_program "$builds/win64/src/cli/drovik-dllinfo.exe" 8664 3

# The oldest Windows the program runs on is Vista (6.0), the _WIN32_WINNT the
# top CMakeLists.txt compiles for. Its header has to say so, so that an older
# Windows refuses to start it instead of failing on the first missing entry
# point, and every function it imports has to be one tools/windows-imports.txt
# lists as there by then: a list of what is allowed, so that an import nobody
# has looked up fails rather than passes (the list says why).
floor=6.0
declare -A came_with=([vista]=6.0 [7]=6.1 [8]=6.2 [8.1]=6.3 [10]=10.0)
declare -A allowed=()
while read -r dll function since _; do
    [[ -z "$dll" || "$dll" == \#* ]] && continue
    allowed["${dll,,} $function"]="${since:-xp}"
done <"$root/tools/windows-imports.txt"
newer_than_floor() { # major.minor
    local major="${1%.*}" minor="${1#*.}"
    ((major > ${floor%.*} || (major == ${floor%.*} && minor > ${floor#*.})))
}
imports() { # program: "dll function" per import, the DLL in lower case
    x86_64-w64-mingw32-objdump -p "$1" | awk '
        /^\tDLL Name: / { dll = tolower($3); next }
        /^$/ { dll = "" }
        dll != "" && /^\t[0-9a-f]+\t/ { print dll, ($3 == "<none>" ? "#" $2 : $3) }' | sort -u
}
check_floor() { # program
    local exe="$1" header field value want since problems=() count=0
    header="$(x86_64-w64-mingw32-objdump -p "$exe")"
    for field in MajorOSystemVersion MinorOSystemVersion MajorSubsystemVersion MinorSubsystemVersion; do
        value="$(awk -v field="$field" '$1 == field { print $2 }' <<<"$header")"
        want="${floor#*.}"
        [[ "$field" == Major* ]] && want="${floor%.*}"
        [[ "$value" == "$want" ]] || problems+=("header: $field ${value:-missing}, not $want")
    done
    while read -r dll function; do
        count=$((count + 1))
        since="${allowed["$dll $function"]:-}"
        if [[ -z "$since" ]]; then
            problems+=("$dll $function: not in tools/windows-imports.txt (look up the Windows it came with)")
        elif [[ "$since" != xp && -z "${came_with[$since]:-}" ]]; then
            problems+=("$dll $function: unknown Windows \"$since\" in tools/windows-imports.txt")
        elif [[ "$since" != xp ]] && newer_than_floor "${came_with[$since]}"; then
            problems+=("$dll $function: came with Windows $since, later than $floor")
        fi
    done < <(imports "$exe")
    ((count > 0)) || problems+=("no imports read")
    if ((${#problems[@]} > 0)); then
        echo "FAIL $exe does not keep to Windows $floor:" >&2
        printf '  %s\n' "${problems[@]}" >&2
        exit 1
    fi
    echo "${exe#"$builds"/}: header and $count imports within Windows $floor"
}
for exe in DrovikDLLInfo.exe cli/drovik-dllinfo.exe; do
    check_floor "$builds/win32/src/$exe"
    check_floor "$builds/win64/src/$exe"
done
# Notepad before Windows 10 (1809) shows a text with bare line feeds as one
# long line: the license goes out with CR LF at the end of every line.
check_crlf() { # text file, what it is
    local lines bare
    lines="$(tr -cd '\n' <"$1" | wc -c)"
    bare="$(grep -cv $'\r$' "$1" || true)"
    ((lines > 1 && bare == 0)) ||
        { echo "FAIL $2: $bare of its $lines lines do not end in CR LF" >&2; exit 1; }
    echo "$2: $lines lines, each ending in CR LF"
}
check_help() { # the help page, what it is
    grep -qF '<meta charset="utf-8">' "$1" || { echo "FAIL $2 does not say it is UTF-8" >&2; exit 1; }
    grep -qF '<td>이름</td>' "$1" || { echo "FAIL $2 lacks the lists' columns (이름)" >&2; exit 1; }
    ! grep -qi '<script' "$1" || { echo "FAIL $2 has a script" >&2; exit 1; }
    echo "$2: the help page, UTF-8 with the Korean column names"
}
# shell32 is loaded when a link is first opened: imported, it would come with
# shlwapi and shcore at every start, for a call most runs never make.
for exe in "$builds/win32/src/DrovikDLLInfo.exe" "$builds/win64/src/DrovikDLLInfo.exe"; do
    imports="$(x86_64-w64-mingw32-objdump -p "$exe")"
    if grep -qi 'DLL Name: shell32\.dll' <<<"$imports"; then
        echo "FAIL $exe imports shell32.dll: it is to be loaded on first use" >&2
        exit 1
    fi
done
# Without its manifest (resource 1 of type 24) Windows gives the program the
# common controls of version 5. It claims no DPI awareness: the forms are not
# rescaled, so Windows stretches their windows on a denser screen.
for exe in "$builds/win32/src/DrovikDLLInfo.exe" "$builds/win64/src/DrovikDLLInfo.exe"; do
    x86_64-w64-mingw32-windres -J coff -i "$exe" -O rc >"$exe.rc"
    grep -q '^1 24 ' "$exe.rc" && grep -q 'name=""Microsoft.Windows.Common-Controls"" version=""6.0.0.0""' "$exe.rc" &&
        ! grep -q 'dpiAware' "$exe.rc" ||
        { echo "FAIL $exe: no manifest for the common controls 6, or one that claims DPI awareness" >&2; exit 1; }
done
echo "both programs carry the manifest"
i686-w64-mingw32-strip -o "$builds/win32/DrovikDLLInfo-stripped.exe" "$builds/win32/src/DrovikDLLInfo.exe"
size="$(stat -c %s "$builds/win32/DrovikDLLInfo-stripped.exe")"
echo "32-bit program stripped: $size bytes (goal: at most 1048576)"
((size <= 1048576)) || { echo "FAIL the 32-bit program is over 1 MB" >&2; exit 1; }

echo "== windows: packages"
for build in win32 win64; do
    (cd "$builds/$build" && rm -f DrovikDLLInfo-*.zip DrovikDLLInfo-*.exe && cpack -G "ZIP;NSIS" >/dev/null)
    ls "$builds/$build"/DrovikDLLInfo-*-win*.{zip,exe}
done
check_program "$(ls "$builds"/win32/DrovikDLLInfo-*-win32.exe)" 014c
check_program "$(ls "$builds"/win64/DrovikDLLInfo-*-win64.exe)" 8664
# What the ZIP holds is what is run, so its program is checked as the built one.
for build in win32 win64; do
    zip="$(ls "$builds/$build"/DrovikDLLInfo-*-win*.zip)"
    unpacked="$builds/$build/zip-check"
    rm -rf "$unpacked" && mkdir -p "$unpacked" && unzip -q "$zip" -d "$unpacked"
    for file in DrovikDLLInfo.exe drovik-dllinfo.exe LICENSE.txt DrovikDLLInfo.html; do
        [[ -f "$(echo "$unpacked"/*/"$file")" ]] || { echo "FAIL $zip holds no $file" >&2; exit 1; }
    done
    check_help "$(echo "$unpacked"/*/DrovikDLLInfo.html)" "DrovikDLLInfo.html in ${zip##*/}"
    check_floor "$(echo "$unpacked"/*/DrovikDLLInfo.exe)"
    check_floor "$(echo "$unpacked"/*/drovik-dllinfo.exe)"
    check_crlf "$(echo "$unpacked"/*/LICENSE.txt)" "LICENSE.txt in ${zip##*/}"
done

echo "== windows: the 32-bit Wine"
# The i686 programs run under Debian's i386 Wine started through user-mode
# QEMU, since this machine's kernel runs no 32-bit code; the tree is made once
# into a cache folder. Without it the 32-bit tests cannot run, and that fails
# the check: the 32-bit program is the one that ships first.
started=$SECONDS
wine32="$("$root/tools/wine32-setup.sh")" ||
    { echo "FAIL no 32-bit Wine (see above): the 32-bit programs cannot be tested" >&2; exit 1; }
wine32_root="${wine32%/usr/lib/wine/wine}"
echo "$wine32 (ready in $((SECONDS - started)) s)"

# Prefixes of our own, without the desktop integration and the downloads
# (Mono, Gecko) that a console test never needs; their processes end with them.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
prefixes=()
cleanup() {
    for prefix in "${prefixes[@]}"; do
        WINEPREFIX="$prefix" "$wineserver" -k 2>/dev/null || true
        rm -rf "$prefix"
    done
}
trap cleanup EXIT
new_prefix() { # a fresh prefix of the width being tested (WINEARCH), made ready
    export WINEPREFIX="$(mktemp -d)"
    prefixes+=("$WINEPREFIX")
    LANG=C LC_ALL=C timeout 600 "$wine" wineboot -i >/dev/null 2>&1
    "$wineserver" -w
    # Wine's own faces (fonts-wine: Tahoma, the dialog face, and MS Sans
    # Serif), which this Wine does not load from its data folder: in the
    # prefix's font folder, as a Windows has its own, the forms are laid out
    # with them and not with whatever the host's fontconfig offers.
    cp "$wine_fonts"/*.ttf "$wine_fonts"/*.fon "$WINEPREFIX/drive_c/windows/Fonts/"
}
run() { # locale, program, arguments...
    local locale="$1" started=$SECONDS
    shift
    echo "-- LANG=$locale ${1#"$builds"/} ${*:2}"
    LANG="$locale" LC_ALL="$locale" timeout 600 "$wine" "$@"
    echo "   ($((SECONDS - started)) s)"
}

# The same tests for both widths: $1 is 64 or 32.
windows_tests() {
    local width="$1" build="$builds/win$1" dlls machine under started=$SECONDS
    if [[ "$width" == 64 ]]; then
        wine="$wine64" dlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows machine=8664
        under="$("$wine64" --version)"
        unset WINEARCH
    else
        wine="$wine32" dlls="$wine32_root/usr/lib/i386-linux-gnu/wine/i386-windows" machine=014c
        # The tree's loader runs with WINELOADERNOEXEC, with which it takes
        # --version for a program's name: the release is the host's.
        under="i386 $("$wine64" --version) through $("${wine32_root%/root}/qemu-i386" --version | head -n1)"
        export WINEARCH=win32
    fi
    [[ -d "$dlls" ]] || { echo "FAIL missing $dlls, Wine's $width-bit DLLs" >&2; exit 1; }

    echo "== windows: $width-bit tests under $under"
    # The PE builder writes files the POSIX way, so the fixtures are written here.
    local fixtures="$builds/win-fixtures/fixtures-$width"
    rm -rf "$fixtures" && mkdir -p "$fixtures"
    "$builds/win-fixtures/tests/windows/make_pe_fixtures" "$fixtures"
    cp "$build/tests/windows/rc_probe.exe" "$fixtures/"
    new_prefix

    # The forms' tests need a display; they run apart, below.
    mapfile -t tests < <(find "$build/tests" -name 'test_*.exe' ! -name 'test_forms_win32.exe' | sort)
    if ((${#tests[@]} == 0)); then
        echo "FAIL no test programs (test_*.exe) in $build/tests" >&2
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
    run de_DE.UTF-8 "$build/tests/windows/test_windows.exe" --gtest_brief=1
    run de_DE.UTF-8 "$build/tests/windows/test_cli_windows.exe" --gtest_brief=1
    # A Korean system's own messages are Korean: the console program's must
    # still be English throughout.
    run ko_KR.UTF-8 "$build/tests/windows/test_cli_windows.exe" --gtest_brief=1
    # The code page and the thousands separator follow the locale.
    for locale in de_DE.UTF-8 ja_JP.UTF-8 ko_KR.UTF-8 zh_CN.UTF-8 zh_TW.UTF-8 fr_FR.UTF-8 ru_RU.UTF-8; do
        run "$locale" "$build/tests/windows/test_windows_text.exe" --gtest_brief=1
    done
    # The language entry our reader picks must be the one version.dll picks.
    for locale in C.UTF-8 ko_KR.UTF-8 de_DE.UTF-8; do
        run "$locale" "$build/tests/windows/version_diff.exe" "Z:$fixtures" \
            "Z:$fixtures/버전-έκδοση" "Z:$dlls"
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
        run "$locale" "$build/tests/windows/version_diff.exe" "Z:$dlls/kernel32.dll"
    done

    echo "== windows: $width-bit, the forms on the Win32 back end (Xvfb, openbox)"
    # The same form tests as on Linux, on the system's own windows; a window
    # manager activates the windows as a desktop does.
    local forms="$build/tests/forms/test_forms_win32.exe"
    [[ -f "$forms" ]] || { echo "FAIL no $forms" >&2; exit 1; }
    # The prefix's desktop was made without a display for the console tests:
    # windows need one made anew, on this display.
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w 2>/dev/null || true
    local forms_started=$SECONDS
    LANG=C.UTF-8 LC_ALL=C.UTF-8 timeout 900 xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
        openbox --sm-disable >/dev/null 2>&1 & wm=$!
        for _ in $(seq 300); do xdotool get_num_desktops >/dev/null 2>&1 && break; sleep 0.1; done
        "$0" "$1" --gtest_brief=1; status=$?
        kill "$wm"; exit "$status"' "$wine" "$forms"
    echo "   ($((SECONDS - forms_started)) s)"

    echo "== windows: $width-bit, the program end to end under Wine"
    # Real keys on the real program; the lists and dialogs read from outside,
    # by a probe of the same width.
    local smoke_started=$SECONDS
    DROVIK_WINE="$wine" "$root/tests/e2e/wine/smoke.sh" "$build/src/DrovikDLLInfo.exe" "$build/tests/probe.exe"
    echo "   ($((SECONDS - smoke_started)) s)"

    echo "== windows: the $width-bit installer in a fresh prefix"
    # A prefix that has seen nothing else, so that what the installer leaves
    # behind cannot hide among the files of the tests.
    local installer_started=$SECONDS
    new_prefix
    local drive="$WINEPREFIX/drive_c"
    local folder="$drive/Program Files/Drovik DLL Info"
    local key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Drovik DLL Info'
    files() { (cd "$drive" && find . -type f | sort); }
    files >"$WINEPREFIX/before"
    # /S installs without a window; the installer and what it starts are done
    # when the prefix's wine server has no process left.
    timeout 600 "$wine" "$(ls "$build"/DrovikDLLInfo-*-win"$width".exe)" /S
    timeout 600 "$wineserver" -w
    files | comm -13 "$WINEPREFIX/before" - >"$WINEPREFIX/installed"
    echo "installed:" && sed 's/^/  /' "$WINEPREFIX/installed"
    for file in DrovikDLLInfo.exe drovik-dllinfo.exe LICENSE.txt DrovikDLLInfo.html Uninstall.exe; do
        [[ -f "$folder/$file" ]] || { echo "FAIL the installer put no $file into $folder" >&2; exit 1; }
    done
    grep -q '/Start Menu/Programs/.*/Drovik DLL Info\.lnk$' "$WINEPREFIX/installed" ||
        { echo "FAIL no Start-menu entry" >&2; exit 1; }
    check_program "$folder/DrovikDLLInfo.exe" "$machine"
    check_floor "$folder/DrovikDLLInfo.exe"
    check_program "$folder/drovik-dllinfo.exe" "$machine" 3
    check_floor "$folder/drovik-dllinfo.exe"
    check_crlf "$folder/LICENSE.txt" "the installed LICENSE.txt"
    check_help "$folder/DrovikDLLInfo.html" "the installed DrovikDLLInfo.html"
    run C "$build/tests/windows/check_file_version.exe" 'C:\Program Files\Drovik DLL Info\DrovikDLLInfo.exe'
    run C "$build/tests/windows/check_file_version.exe" 'C:\Program Files\Drovik DLL Info\drovik-dllinfo.exe'
    # The installed console program runs where it was put: it finds the
    # kernel32.dll it has loaded itself, and says nothing of a file nobody loads.
    local console='C:\Program Files\Drovik DLL Info\drovik-dllinfo.exe' status=0 found
    found="$(LANG=C timeout 600 "$wine" "$console" who-uses --format csv kernel32.dll | tr -d '\r')"
    grep -q ',drovik-dllinfo\.exe,c:\\windows\\system32\\kernel32\.dll,' <<<"${found,,}" ||
        { echo "FAIL the installed console program does not find its own kernel32.dll:" >&2; echo "$found" >&2; exit 1; }
    LANG=C timeout 600 "$wine" "$console" who-uses drovik-nobody-loads-this.dll >/dev/null || status=$?
    ((status == 1)) || { echo "FAIL the installed console program: status $status for a DLL nobody loads, not 1" >&2; exit 1; }
    echo "the installed console program finds its own kernel32.dll; status 1 for a DLL nobody loads"
    # "Programs and Features" lists what this key says.
    "$wine" reg query "$key" | tr -d '\r' >"$WINEPREFIX/key"
    sed 's/^/  /' "$WINEPREFIX/key"
    for value in DisplayName DisplayVersion Publisher UninstallString DisplayIcon; do
        grep -Eq "^ +$value +REG_SZ +[^ ]" "$WINEPREFIX/key" ||
            { echo "FAIL the uninstall key has no $value" >&2; exit 1; }
    done
    grep -Eq '^ +UninstallString +REG_SZ +"C:\\Program Files\\Drovik DLL Info\\Uninstall.exe"$' "$WINEPREFIX/key" ||
        { echo "FAIL the uninstall key names another uninstaller" >&2; exit 1; }
    # Windows reads these two as numbers (REG_DWORD), not as text.
    for value in NoModify NoRepair; do
        grep -Eq "^ +$value +REG_DWORD +0x1$" "$WINEPREFIX/key" ||
            { echo "FAIL the uninstall key's $value is not the number 1 (REG_DWORD)" >&2; exit 1; }
    done
    # The size "Programs and Features" shows, in KB: that of the installed files,
    # give or take the rounding of each file to whole KB.
    estimated="$(sed -nE 's/^ +EstimatedSize +REG_DWORD +0x([0-9a-fA-F]+)$/\1/p' "$WINEPREFIX/key")"
    [[ -n "$estimated" ]] || { echo "FAIL the uninstall key has no EstimatedSize (REG_DWORD)" >&2; exit 1; }
    estimated=$((16#$estimated))
    read -r bytes count < <(find "$folder" -type f -printf '%s\n' | awk '{ s += $1; n++ } END { print s, n }')
    echo "EstimatedSize: $estimated KB for $count files of $bytes bytes"
    ((estimated > 0 && estimated * 1024 >= bytes - count * 1024 && estimated * 1024 <= bytes + count * 1024)) ||
        { echo "FAIL EstimatedSize $estimated KB is not the size of the installed files ($bytes bytes)" >&2; exit 1; }

    # The installed program starts and shows its main window: on a display of its
    # own, as the Start-menu entry would start it. The prefix's wine server then
    # ends it, with everything else this check started in the prefix.
    echo "-- the installed program starts"
    # The console checks above ran in this prefix without a display, and what
    # they started can hold its desktop: the program's windows need one made
    # anew, on the display below, as for the form tests.
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w 2>/dev/null || true
    # Under QEMU a start has once shown nothing for two minutes on a CI machine
    # while it takes seconds here: what was running then is printed, and the
    # start is tried once more on a display and a wine server made anew.
    local attempt
    for attempt in 1 2; do
        if timeout 400 xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
            openbox --sm-disable >/dev/null 2>&1 & wm=$!
            for _ in $(seq 300); do xdotool get_num_desktops >/dev/null 2>&1 && break; sleep 0.1; done
            "$1" "C:\Program Files\Drovik DLL Info\DrovikDLLInfo.exe" & started=$SECONDS
            for _ in $(seq 360); do
                if window="$(xdotool search --onlyvisible --name "^Drovik DLL Info\$" 2>/dev/null)"; then
                    echo "main window $window after $((SECONDS - started)) s: $(xdotool getwindowgeometry "$window" | tr -s "\n " " ")"
                    "$2" -k; kill "$wm"
                    exit 0
                fi
                sleep 0.5
            done
            echo "FAIL the installed program showed no main window within 180 seconds" >&2
            echo "windows on the display:" >&2
            for w in $(xdotool search --onlyvisible --name "" 2>/dev/null); do
                echo "  $w \"$(xdotool getwindowname "$w" 2>/dev/null)\"" >&2
            done
            echo "processes (elapsed, CPU time):" >&2
            ps -eo pid,ppid,stat,etime,time,args | grep -E "wine|qemu|\.exe" | grep -v grep | cut -c1-220 >&2
            "$2" -k; kill "$wm"
            exit 1' _ "$wine" "$wineserver"; then
            break
        fi
        "$wineserver" -k 2>/dev/null || true
        "$wineserver" -w 2>/dev/null || true
        ((attempt == 1)) || exit 1
        echo "-- the installed program starts: once more"
    done
    "$wineserver" -w

    timeout 600 "$wine" 'C:\Program Files\Drovik DLL Info\Uninstall.exe' /S
    timeout 600 "$wineserver" -w
    if left="$(files | comm -12 "$WINEPREFIX/installed" -)" && [[ -n "$left" ]]; then
        echo "FAIL the uninstaller left files it installed:" >&2
        echo "$left" >&2
        exit 1
    fi
    for file in DrovikDLLInfo.exe drovik-dllinfo.exe; do
        [[ ! -e "$folder/$file" ]] || { echo "FAIL the uninstaller left $file" >&2; exit 1; }
    done
    [[ ! -e "$folder" ]] || { echo "FAIL the uninstaller left $folder" >&2; exit 1; }
    if "$wine" reg query "$key" >/dev/null 2>&1; then
        echo "FAIL the uninstaller left the key $key" >&2
        exit 1
    fi
    echo "uninstalled: no file and no uninstall key left"
    echo "   (installer: $((SECONDS - installer_started)) s)"
    echo "== windows: the $width-bit tests passed in $((SECONDS - started)) s"
}

echo "== windows: version fixtures"
configure "$builds/win-fixtures" "" -DDROVIK_WERROR=OFF
cmake --build "$builds/win-fixtures" -j"$jobs" --target make_pe_fixtures

windows_tests 64
windows_tests 32
echo "== windows: all passed"
