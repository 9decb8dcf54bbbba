# Sourced by the run, test and bench commands: installs what is missing and
# sets $arch (the Wine this machine runs: win32, the shipped flavour, when
# its kernel runs 32-bit programs, else win64) and $triple (the toolchain).
scripts/setup.sh
if /usr/lib/wine/wine --version >/dev/null 2>&1; then arch=win32; else arch=win64; fi
if [ "$arch" = win32 ]; then triple=i686-w64-mingw32; else triple=x86_64-w64-mingw32; fi
