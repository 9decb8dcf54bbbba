#!/usr/bin/env bash
# Installs whatever is missing, builds the program and starts it under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/flavour.sh
build=build/run-$arch
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/$triple.cmake -DVHQ_TESTS=OFF >/dev/null
cmake --build "$build" >/dev/null

if [ -z "${DISPLAY:-}" ]; then
  echo "VH Quilloras is a desktop program and needs a display, but DISPLAY is not set." >&2
  echo "Run this command from a desktop session, or under a virtual display: xvfb-run -a $0" >&2
  exit 1
fi

# The program keeps its settings in this Wine prefix's registry.
export VHQ_WINEPREFIX=${VHQ_WINEPREFIX:-$HOME/.local/share/vh-quilloras/wine-$arch}
export VHQ_WINEARCH=$arch VHQ_DISPLAY=x11
exec scripts/wine-run.sh "$build/dist/VHQuillora.exe"
