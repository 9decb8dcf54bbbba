#!/usr/bin/env bash
# Prints which Wine this machine can run: win32 when its kernel runs 32-bit
# programs (the shipped flavour), else win64.
if /usr/lib/wine/wine --version >/dev/null 2>&1; then echo win32; else echo win64; fi
