#!/usr/bin/env bash
# Checks the Debian package without changing this machine:
#   1. a Release build without tests in its own build folder (kept between
#      runs, so a second run only builds what changed);
#   2. the desktop entry and the AppStream metadata through their validators;
#   3. cpack -G DEB, and the package through lintian: any error or warning fails;
#   4. the package unpacked into a throwaway folder: its file list, the
#      help page (UTF-8, the README's columns, no scripts), the
#      changelog's version, the manual pages through man's groff warnings,
#      the bash completion run on a table of command lines, its dependencies
#      resolved by apt-get --simulate, the unpacked program started on Qt's
#      offscreen platform and the unpacked console program run;
#   5. only where CI is set (a throwaway machine): the package installed with
#      apt-get, the installed programs started, their files checked, and the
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
# dpkg-shlibdeps adds the libraries (libssl for verify's digests); without it only
# the font would be there.
for needed in "fonts-noto-cjk | fonts-nanum" libqt6widgets6 libc6 libssl; do
    [[ "$depends" == *"$needed"* ]] || fail "the package does not depend on $needed"
done

echo "== package: lintian"
# Informational tags are listed but pass; errors and warnings fail.
lintian --display-info --fail-on error,warning "$deb" || fail "lintian reports errors or warnings"

scratch="$(mktemp -d)"
pid=""
probe=""
installed=""
cleanup() {
    local started
    for started in "$pid" "$probe"; do
        if [[ -n "$started" ]]; then
            kill "$started" 2>/dev/null || true
            wait "$started" 2>/dev/null || true
        fi
    done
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

# Runs the console program $1: --version must name the package's version, and
# processes, run in a shell that execs it so that its PID is known beforehand,
# must list the program itself under that PID.
run_console_program() {
    local program="$1" said listing
    [[ -x "$program" ]] || fail "$program is missing or not executable"
    said="$("$program" --version)" || fail "$program --version failed"
    [[ "$said" == "drovik-dllinfo $version" ]] ||
        fail "$program --version says \"$said\", not \"drovik-dllinfo $version\""
    listing="$(bash -c 'echo "$$"; exec "$0" --format csv processes' "$program")" ||
        fail "$program processes failed"
    awk -F, 'NR == 1 { pid = $0; next }
             NR == 2 { if ($0 != "pid,ppid,threads,priority,name,path,unit,container\r") exit 1; next }
             $1 == pid && $5 == "drovik-dllinfo" { found = 1 }
             END { exit !found }' <<<"$listing" ||
        fail "$program processes does not list itself (its PID came first):"$'\n'"$listing"
    echo "$said; its processes lists itself"
}

# The commands the console program's --help lists, one a line.
console_commands() {
    "$1" --help | awk '/^Subcommands:/ { on = 1; next } on && NF { print $1 } on && !NF { on = 0 }'
}

# The manual pages below $1 render without a groff warning, and the console
# program's page has an entry for every command and option its --help lists.
check_manual_pages() {
    local page warnings text commands options command option
    for page in "$1"/usr/share/man/man1/*.1.gz; do
        warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)"
        [[ -z "$warnings" ]] || fail "$page has groff warnings:"$'\n'"$warnings"
    done
    # Sections as variables: grep -q at the end of a pipe would end the
    # writer early, and pipefail would take that for a failure.
    text="$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$1/usr/share/man/man1/drovik-dllinfo.1.gz" | col -b)"
    commands="$(sed -n '/^COMMANDS$/,/^OPTIONS$/p' <<<"$text")"
    options="$(sed -n '/^OPTIONS$/,/^OUTPUT$/p' <<<"$text")"
    for command in $(console_commands "$2"); do
        grep -qE "^ {7}$command( |$)" <<<"$commands" ||
            fail "drovik-dllinfo(1) has no entry for the command $command"
    done
    for option in $("$2" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
        grep -qE -- "^ {7}(-[a-z], )?$option( |$)" <<<"$options" ||
            fail "drovik-dllinfo(1) has no entry for the option $option"
    done
    echo "the manual pages have no groff warnings; drovik-dllinfo(1) names every command and option"
}

# Completes the command line "$program WORD..." (the last word the one being
# typed) with the completion in $completion, as bash calls the function that
# file registers, in a child shell with none of this script's settings.
# Prints the candidates, one a line, sorted.
complete_line() {
    (
        set +euo pipefail
        # shellcheck source=/dev/null
        source "$completion"
        spec="$(complete -p drovik-dllinfo)" || exit 1
        [[ "$spec" =~ -F\ ([^ ]+) ]] || exit 1
        COMP_WORDS=("$program" "$@")
        COMP_CWORD=$#
        COMP_LINE="${COMP_WORDS[*]}"
        COMP_POINT=${#COMP_LINE}
        "${BASH_REMATCH[1]}" "$program" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        ((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]}"
    ) | LC_ALL=C sort
}

# expect_completion CANDIDATE... -- WORD...: the line completes to exactly
# these candidates (none when none are given).
expect_completion() {
    local -a want=()
    while [[ "$1" != "--" ]]; do
        want+=("$1")
        shift
    done
    shift
    local got wanted=""
    got="$(complete_line "$@")"
    ((${#want[@]} == 0)) || wanted="$(printf '%s\n' "${want[@]}" | LC_ALL=C sort)"
    [[ "$got" == "$wanted" ]] ||
        fail "completing \"drovik-dllinfo $*\" gives [${got//$'\n'/, }], not [${wanted//$'\n'/, }]"
}

# The completion file $1 with the console program $2, on a table of command
# lines; a process of its own with a blank in its name and a folder of its own
# with a blank in a file name are the fixtures.
check_completion() {
    local completion="$1" program="$2" files="$scratch/completion files"
    local -a commands
    bash -n "$completion" || fail "$completion is not valid bash"
    # The commands as the program lists them, so a command added without its
    # completion fails here.
    mapfile -t commands < <(console_commands "$program")
    ((${#commands[@]} > 0)) || fail "$program --help lists no commands"
    expect_completion "${commands[@]}" -- ""
    expect_completion who-uses -- w
    expect_completion --format --help --version -- --
    # --version belongs before the command.
    expect_completion --format --help -- modules --
    expect_completion csv json text -- --format ""
    expect_completion json -- -f j
    # Where "=" breaks words, as in bash's default COMP_WORDBREAKS, and where not.
    expect_completion json -- --format = j
    expect_completion csv json text -- --format =
    expect_completion --format=csv -- --format=c
    # A format's value is not the command, and options may follow the command.
    expect_completion processes -- -f json pro
    expect_completion csv -- version --format c
    expect_completion -- processes ""
    expect_completion -- stale ""

    mkdir -p "$files/a folder"
    touch "$files/a one.dll" "$files/a2.so" "$files/b.dll"
    expect_completion "$files/a folder" "$files/a one.dll" "$files/a2.so" -- who-uses "$files/a"
    expect_completion "$files/b.dll" -- version "$files/b"
    expect_completion --ca --format --help --untrusted -- verify --
    expect_completion --by-unit --format --help -- stale --
    expect_completion "$files/b.dll" -- verify --ca "$files/b"
    expect_completion "$files/b.dll" -- verify --untrusted "$files/b"
    expect_completion --format --help --output -- metrics --
    expect_completion "$files/b.dll" -- metrics --output "$files/b"
    expect_completion -- metrics ""

    cp "$(command -v sleep)" "$scratch/drovik probe"
    "$scratch/drovik probe" 60 &
    probe=$!
    # The name is the program's file name once the process has executed it.
    for _ in $(seq 50); do
        [[ "$(readlink "/proc/$probe/exe" 2>/dev/null)" == "$scratch/drovik probe" ]] && break
        sleep 0.1
    done
    expect_completion 'drovik\ probe' -- modules 'drovik\ '
    local got
    got="$(complete_line modules "$probe")"
    grep -qxF "$probe" <<<"$got" ||
        fail "completing \"drovik-dllinfo modules $probe\" does not offer that PID: [${got//$'\n'/, }]"
    # Before a digit is typed, names alone: PIDs would bury them.
    got="$(complete_line modules "")"
    grep -qxF 'drovik\ probe' <<<"$got" ||
        fail "completing \"drovik-dllinfo modules \" does not offer the name drovik\\ probe"
    grep -qxF "$probe" <<<"$got" && fail "completing \"drovik-dllinfo modules \" offers PIDs"
    kill "$probe"
    wait "$probe" 2>/dev/null || true
    probe=""
    echo "the bash completion completes ${#commands[@]} commands, --format, options, files and processes"
}

# The files a desktop, man, bash and apt look for, as paths below the root.
expected=(
    /usr/bin/DrovikDLLInfo
    /usr/bin/drovik-dllinfo
    /usr/share/man/man1/drovik-dllinfo.1.gz
    /usr/share/bash-completion/completions/drovik-dllinfo
    "/usr/share/applications/$app_id.desktop"
    "/usr/share/metainfo/$app_id.metainfo.xml"
    "/usr/share/icons/hicolor/scalable/apps/$app_id.svg"
    /usr/share/man/man1/DrovikDLLInfo.1.gz
    "/usr/share/doc/$package/copyright"
    "/usr/share/doc/$package/changelog.gz"
    # Where the program looks for its help, from /usr/bin.
    "/usr/share/doc/$package/DrovikDLLInfo.html"
    # The fleet playbook and the templates it writes its reports with.
    "/usr/share/doc/$package/ansible/drovik-report.yml"
    "/usr/share/doc/$package/ansible/drovik-report.json.j2"
    "/usr/share/doc/$package/ansible/drovik-report.csv.j2"
    # metrics for the node exporter: the units and the alerting rule.
    /usr/lib/systemd/system/drovik-dllinfo-metrics.service
    /usr/lib/systemd/system/drovik-dllinfo-metrics.timer
    "/usr/share/doc/$package/drovik-dllinfo.rules.yml"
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
    # The help page: UTF-8 with the Korean column names, and no scripts.
    local help="$2/usr/share/doc/$package/DrovikDLLInfo.html"
    grep -qF '<meta charset="utf-8">' "$help" || fail "$help does not say it is UTF-8"
    grep -qF '<td>이름</td>' "$help" || fail "$help lacks the lists' columns (이름)"
    grep -qF 'id="drovik-dllinfo.1-COMMANDS"' "$help" || fail "$help lacks drovik-dllinfo(1)"
    ! grep -qi '<script' "$help" || fail "$help has a script"
    desktop-file-validate "$2/usr/share/applications/$app_id.desktop"
    appstreamcli validate --no-net "$2/usr/share/metainfo/$app_id.metainfo.xml"
}
check_files "$(dpkg-deb -c "$deb" | awk '{ print substr($6, 2) }')" "$scratch/root"
gzip -dc "$scratch/root/usr/share/doc/$package/changelog.gz" >"$scratch/changelog"
changelog_version="$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)"
[[ "$changelog_version" == "$version" ]] ||
    fail "the changelog's latest entry is $changelog_version, the package is $version"

echo "== package: the unpacked console program, its manual page and its completion"
run_console_program "$scratch/root/usr/bin/drovik-dllinfo"
check_manual_pages "$scratch/root" "$scratch/root/usr/bin/drovik-dllinfo"
check_completion "$scratch/root/usr/share/bash-completion/completions/drovik-dllinfo" \
    "$scratch/root/usr/bin/drovik-dllinfo"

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

echo "== package: start the installed programs"
start_program /usr/bin/DrovikDLLInfo
run_console_program /usr/bin/drovik-dllinfo
# As a login shell finds it: by name, and its completion where bash looks.
check_completion /usr/share/bash-completion/completions/drovik-dllinfo drovik-dllinfo

echo "== package: installed files"
# The installed copies are the ones desktops read.
check_files "$(dpkg -L "$package")" ""
echo "PASS: the package builds, passes lintian, installs, starts, lists its files and is removed"
