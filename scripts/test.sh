#!/usr/bin/env bash
# Installs whatever is missing, builds both flavours with their tests and
# runs every test this machine can run under Wine, in private prefixes.
#
# What ships is 32-bit. Both flavours are compiled, tests included, on every
# machine, so that a 32/64-bit difference (a callback's calling convention)
# fails the build everywhere. Where the kernel runs 32-bit programs the whole
# suite runs on the 32-bit build, and the add-in's tests and the 32-bit
# setup on 64-bit Windows run in 64-bit processes as well; elsewhere the
# suite runs 64-bit and the 32-bit tests are only compiled.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/flavour.sh

b32=build/test-win32
b64=build/test-win64
setup32=$b32/VHQuilloras-Setup-1998.05.10.exe
shipped_setup=""
[ "$arch" = win32 ] && shipped_setup="Z:$(pwd -P | tr / '\\')\\${setup32//\//\\}"

cmake -S . -B "$b32" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake -DVHQ_WINEARCH=win32
cmake -S . -B "$b64" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake -DVHQ_WINEARCH=win64 \
  -DVHQ_SHIPPED_SETUP="$shipped_setup"
cmake --build "$b32" --target all release
cmake --build "$b64"

# The release carries the program, both add-ins, the guide and the note.
contents=$(cmake -E tar tf "$b32/VHQuilloras-1998.05.10.zip")
for file in VHQuillora.exe VHQ.dll VHQ64.dll Readme.doc INSTALL.txt; do
  grep -qx "$file" <<<"$contents" || { echo "The release zip lacks $file" >&2; exit 1; }
done
[ -f "$setup32" ] || { echo "The setup program was not made" >&2; exit 1; }

# Generated code is parsed by the public VBA grammar beside the clone; its
# first run installs its parser from npm, done here once rather than inside
# a test.
vbparse=../shared/tools/vbparse/vbparse
if [ -x "$vbparse" ]; then
  printf 'Private mlCount As Long\r\n' > "$b32/grammar-check.cls"
  if "$vbparse" --cls "$b32/grammar-check.cls" >/dev/null; then
    grammar="generated code parsed by the VBA grammar"
  else
    # Its parser could not be installed (no npm registry): said, not hidden.
    export VHQ_NO_GRAMMAR=1
    grammar="NOT parsed by a VBA grammar: $vbparse could not set itself up (those tests show as skipped)"
  fi
else
  grammar="NOT parsed by a VBA grammar: $vbparse is not beside this clone (those tests show as skipped)"
fi

stop_wine() {
  "$b32/wine-run" --stop-server >/dev/null 2>&1 || true
  "$b64/wine-run" --stop-server >/dev/null 2>&1 || true
}
trap stop_wine EXIT

# One at a time within a prefix: the whole-program tests share its
# registry, the clipboard and the single-instance rule.
if [ "$arch" = win32 ]; then
  echo "== This machine runs 32-bit programs: the whole suite on the shipped 32-bit build,"
  echo "== then the add-in's tests and the 32-bit setup on 64-bit Windows in 64-bit processes."
  "$b32/wine-run" --start-server
  ctest --test-dir "$b32" --output-on-failure
  "$b32/wine-run" --stop-server
  "$b64/wine-run" --start-server
  ctest --test-dir "$b64" --output-on-failure -R '^(addin_test|shipped_build_test|windows64_setup_test)$'
  echo "== Ran: every test 32-bit; the add-in's tests (VHQ64.dll) and the setup on 64-bit Windows 64-bit;"
  echo "== $grammar."
else
  echo "== This machine runs no 32-bit programs: the whole suite runs on the 64-bit build;"
  echo "== the 32-bit tests and the shipped 32-bit release are compiled, not run."
  "$b64/wine-run" --start-server
  ctest --test-dir "$b64" --output-on-failure
  echo "== Ran: every test 64-bit. Only compiled: the 32-bit build and its tests, and the 32-bit setup;"
  echo "== $grammar."
fi
