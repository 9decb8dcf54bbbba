#!/usr/bin/env bash
# Builds the program and the benchmark in every flavour this machine runs
# (32-bit, the shipped one, where its kernel runs 32-bit programs; 64-bit
# always), runs each under Wine on a real X display (a virtual one, Xvfb,
# where none is set) and writes one run's table to docs/performance.md;
# then start-up and a generation once more under Wine's null display
# driver, and the add-in's module commands on the X display, each flavour
# its own rows.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
flavours=()
/usr/lib/wine/wine --version >/dev/null 2>&1 && flavours+=(win32)
flavours+=(win64)

# The sizes are those of the shipped 32-bit build.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake -DVHQ_TESTS=OFF >/dev/null
cmake --build build/release
shipped=$(pwd)/build/release/dist
out=$(pwd)/docs/performance.md

fresh=fresh
for arch in "${flavours[@]}"; do
  if [ "$arch" = win32 ]; then triple=i686-w64-mingw32 bits=32; else triple=x86_64-w64-mingw32 bits=64; fi
  build=build/bench-$arch
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/$triple.cmake -DVHQ_TESTS=ON -DVHQ_WINEARCH="$arch" >/dev/null
  cmake --build "$build" --target VHQuillora VHQ bench MinimalWindow SameControlsWindow module_bench

  # One prefix per display driver: switching a prefix's driver restarts
  # its server.
  x11=$(pwd)/$build/bench-x11 null=$(pwd)/$build/bench-null
  run() { VHQ_WINEPREFIX=$1 VHQ_WINEARCH=$arch scripts/wine-run.sh "${@:2}"; }
  trap 'run "$x11" --stop-server >/dev/null 2>&1 || true; run "$null" --stop-server >/dev/null 2>&1 || true' EXIT

  onX=(env VHQ_WINEPREFIX="$x11" VHQ_WINEARCH="$arch" VHQ_DISPLAY=x11 scripts/wine-run.sh
       "$build/bench/bench.exe" "Z:$out" "Z:$shipped" all " ($bits-bit)" $fresh)
  if [ -n "${DISPLAY:-}" ]; then "${onX[@]}"; else xvfb-run -a -s '-screen 0 1280x1024x24' "${onX[@]}"; fi
  fresh=""
  run "$null" --start-server
  run "$null" "$build/bench/bench.exe" "Z:$out" "Z:$shipped" stamp,start,generation " ($bits-bit, null display driver)"
  # The add-in's module commands through the stand-in host: a section of
  # their own per flavour, on the X display, since the preview is a window
  # whose painting counts.
  modulesOnX=(env VHQ_WINEPREFIX="$x11" VHQ_WINEARCH="$arch" VHQ_DISPLAY=x11 scripts/wine-run.sh
              "$build/bench/module_bench.exe" "Z:$out" 5 "$bits-bit")
  if [ -n "${DISPLAY:-}" ]; then "${modulesOnX[@]}"; else xvfb-run -a -s '-screen 0 1280x1024x24' "${modulesOnX[@]}"; fi
  run "$x11" --stop-server >/dev/null 2>&1 || true
  run "$null" --stop-server >/dev/null 2>&1 || true
done
