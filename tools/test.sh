#!/usr/bin/env bash
# Installs the build and test dependencies that are missing (and nothing
# else), then builds and runs every test:
#   1. the normal build with warnings as errors, all tests (widget tests on the
#      offscreen platform, the two end-to-end tests under Xvfb and openbox);
#   2. the Debian package: built, validated, checked by lintian, unpacked into
#      a throwaway folder and started from there; installed, started and
#      removed again only where CI is set (tools/package-check.sh);
#   3. the whole program cross-built for 32- and 64-bit Windows with MinGW on
#      its Win32 back end (no Qt), with its tests and packages; for both widths
#      the tests, form tests, program and installer run under Wine (the 32-bit
#      ones under Debian's i386 Wine through QEMU, which tools/wine32-setup.sh
#      makes once into a cache folder; tools/windows-check.sh);
#   4. the same tests built with AddressSanitizer and UndefinedBehaviorSanitizer;
#   5. the fuzz targets: each stored corpus replayed, then a bounded fuzzing run.
# DROVIK_FUZZ_SECONDS sets the fuzzing time per target (default 60).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
builds="${DROVIK_BUILD_DIR:-$root/build}"
jobs="$(nproc)"

"$root/tools/setup.sh"

# Each build states every option it relies on: a cache variable left out keeps
# whatever an earlier configure of the same folder set, and a folder
# configured without tests keeps running the test programs it had, never
# rebuilt.
echo "== build and test"
cmake -S "$root" -B "$builds/release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDROVIK_WITH_QT=ON \
    -DDROVIK_BUILD_TESTS=ON -DDROVIK_BUILD_BENCH=ON -DDROVIK_WERROR=ON -DDROVIK_SANITIZE=OFF -DDROVIK_BUILD_FUZZ=OFF
cmake --build "$builds/release" -j"$jobs"
ctest --test-dir "$builds/release" --output-on-failure -j"$jobs"

echo "== package"
"$root/tools/package-check.sh" "$builds/package"

echo "== windows"
"$root/tools/windows-check.sh" "$builds"

echo "== sanitizers"
cmake -S "$root" -B "$builds/asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDROVIK_WITH_QT=ON \
    -DDROVIK_BUILD_TESTS=ON -DDROVIK_BUILD_BENCH=OFF -DDROVIK_WERROR=ON -DDROVIK_SANITIZE=ON -DDROVIK_BUILD_FUZZ=OFF
cmake --build "$builds/asan" -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$builds/asan" --output-on-failure -j"$jobs"

echo "== fuzz"
CXX=clang++ cmake -S "$root" -B "$builds/fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DDROVIK_WITH_QT=OFF -DDROVIK_BUILD_TESTS=OFF -DDROVIK_BUILD_BENCH=OFF -DDROVIK_SANITIZE=OFF -DDROVIK_BUILD_FUZZ=ON
cmake --build "$builds/fuzz" -j"$jobs"
seconds="${DROVIK_FUZZ_SECONDS:-60}"
for target in fuzz_proc fuzz_cgroup fuzz_version fuzz_bitmap fuzz_dpkg_list fuzz_dpkg_md5sums fuzz_dpkg_diversions fuzz_authenticode; do
    corpus="$root/fuzz/corpus/${target#fuzz_}"
    [[ -x "$builds/fuzz/fuzz/$target" ]] || { echo "missing fuzz target $target" >&2; exit 1; }
    echo "-- $target: replay $(ls "$corpus" | wc -l) stored inputs"
    "$builds/fuzz/fuzz/$target" -runs=0 "$corpus"
    echo "-- $target: fuzz for ${seconds}s"
    scratch="$(mktemp -d)"
    "$builds/fuzz/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 "$scratch" "$corpus" 2>&1 | tail -n 12
    rm -rf "$scratch"
done
echo "== all tests passed"
