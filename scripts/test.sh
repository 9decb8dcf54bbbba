#!/usr/bin/env bash
# Installs whatever is missing, builds everything and runs every test under
# Wine in a private prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/flavour.sh
build=build/test-$arch

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/$triple.cmake -DVHQ_WINEARCH="$arch"
cmake --build "$build"

# What ships is 32-bit; on a machine whose Wine is 64-bit only, the tests
# run the same sources built 64-bit, and the shipped build is still made.
release=$build
if [ "$arch" != win32 ]; then
  release=build/release
  cmake -S . -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake -DVHQ_TESTS=OFF
fi
cmake --build "$release" --target all release
# The release carries the program, both add-ins, the guide and the note.
contents=$(cmake -E tar tf "$release/VHQuilloras-1998.05.10.zip")
for file in VHQuillora.exe VHQ.dll VHQ64.dll Readme.doc INSTALL.txt; do
  grep -qx "$file" <<<"$contents" || { echo "The release zip lacks $file" >&2; exit 1; }
done
[ -f "$release/VHQuilloras-Setup-1998.05.10.exe" ] || { echo "The setup program was not made" >&2; exit 1; }

stop_wine() { "$build/wine-run" --stop-server >/dev/null 2>&1 || true; }
trap stop_wine EXIT
"$build/wine-run" --start-server
# One at a time: the whole-program tests share the prefix's registry, the
# clipboard and the single-instance rule.
ctest --test-dir "$build" --output-on-failure --timeout 600
