#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# A build folder of its own: tools/test.sh builds with other options (tests,
# benchmarks, warnings as errors) in build/release, and one folder shared by
# both is left configured by whichever ran last.
build="${DROVIK_BUILD_DIR:-$root/build}/run"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "Drovik DLL Info is a desktop program and needs a graphical display, but neither" >&2
    echo "DISPLAY nor WAYLAND_DISPLAY is set. Run this from a desktop session (or, for a" >&2
    echo "virtual one: xvfb-run tools/run.sh)." >&2
    exit 2
fi
"$root/tools/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDROVIK_WITH_QT=ON \
    -DDROVIK_BUILD_TESTS=OFF -DDROVIK_SANITIZE=OFF -DDROVIK_BUILD_FUZZ=OFF >/dev/null
cmake --build "$build" --target DrovikDLLInfo
exec "$build/src/DrovikDLLInfo"
