#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and running the program
# need, and skips the install when everything is already there.
set -euo pipefail

packages=(cmake ninja-build mingw-w64 mingw-w64-tools googletest libwine-dev
          wine wine64 wine32:i386 fonts-wine xvfb xauth zip imagemagick nsis)

# The tests parse generated code with a VBA grammar that runs on Node.js
# (any install of node and npm will do).
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
