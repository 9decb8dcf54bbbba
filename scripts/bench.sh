#!/usr/bin/env bash
# Builds the program and the benchmark, runs it under Wine (no display
# needed) and writes the table to docs/performance.md.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/flavour.sh
build=build/bench-$arch
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/$triple.cmake -DVHQ_TESTS=ON -DVHQ_WINEARCH="$arch" >/dev/null
cmake --build "$build" --target VHQuillora VHQ bench MinimalWindow SameControlsWindow

# The sizes are those of the shipped 32-bit build.
shipped=$build/dist
if [ "$arch" != win32 ]; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake -DVHQ_TESTS=OFF >/dev/null
  cmake --build build/release
  shipped=build/release/dist
fi

out=$(pwd)/docs/performance.md
trap '"$build/wine-run" --stop-server >/dev/null 2>&1 || true' EXIT
"$build/wine-run" --start-server
"$build/wine-run" "$build/bench/bench.exe" "Z:$out" "Z:$(pwd)/$shipped"
