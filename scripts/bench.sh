#!/usr/bin/env bash
# Builds the program and the benchmark, runs it under Wine on a real X
# display (a virtual one, Xvfb, where none is set) and writes the table to
# docs/performance.md; then start-up and a generation once more under Wine's
# null display driver, as a second set of rows.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/flavour.sh
build=build/bench-$arch
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/$triple.cmake -DVHQ_TESTS=ON -DVHQ_WINEARCH="$arch" >/dev/null
cmake --build "$build" --target VHQuillora VHQ bench MinimalWindow SameControlsWindow module_bench

# The sizes are those of the shipped 32-bit build.
shipped=$build/dist
if [ "$arch" != win32 ]; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake -DVHQ_TESTS=OFF >/dev/null
  cmake --build build/release
  shipped=build/release/dist
fi

out=$(pwd)/docs/performance.md
# One prefix per display driver: switching a prefix's driver restarts its
# server.
x11=$(pwd)/$build/bench-x11 null=$(pwd)/$build/bench-null
run() { VHQ_WINEPREFIX=$1 VHQ_WINEARCH=$arch scripts/wine-run.sh "${@:2}"; }
trap 'run "$x11" --stop-server >/dev/null 2>&1 || true; run "$null" --stop-server >/dev/null 2>&1 || true' EXIT

onX=(env VHQ_WINEPREFIX="$x11" VHQ_WINEARCH="$arch" VHQ_DISPLAY=x11 scripts/wine-run.sh
     "$build/bench/bench.exe" "Z:$out" "Z:$(pwd)/$shipped")
if [ -n "${DISPLAY:-}" ]; then "${onX[@]}"; else xvfb-run -a -s '-screen 0 1280x1024x24' "${onX[@]}"; fi
run "$null" --start-server
run "$null" "$build/bench/bench.exe" "Z:$out" "Z:$(pwd)/$shipped" start,generation " (null display driver)"
# The add-in's module commands through the stand-in host: their own section.
run "$null" "$build/bench/module_bench.exe" "Z:$out"
