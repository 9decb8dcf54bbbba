#!/usr/bin/env bash
# Runs a Windows program under Wine in a private prefix (never ~/.wine).
#   VHQ_WINEPREFIX  the prefix (made on first use)
#   VHQ_WINEARCH    win32 or win64
#   VHQ_DISPLAY     "x11" for a real display; otherwise the prefix runs with
#                   Wine's null display driver: windows, controls, messages
#                   and the clipboard all work without one.
set -euo pipefail
: "${VHQ_WINEPREFIX:?VHQ_WINEPREFIX is not set}"
arch=${VHQ_WINEARCH:-win32}

export WINEPREFIX=$VHQ_WINEPREFIX WINEARCH=$arch
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=C.UTF-8 LC_ALL=C.UTF-8   # ANSI code page 1252 on every machine

if [ "$arch" = win64 ]; then
  loader=/usr/lib/wine/wine64; server=/usr/lib/wine/wineserver64
else
  loader=/usr/lib/wine/wine; server=/usr/lib/wine/wineserver32
fi
[ -x "$server" ] || server=wineserver
export WINESERVER=$server

driver=null
[ "${VHQ_DISPLAY:-}" = x11 ] && driver=x11

# A persistent server saves starting one for every test program; the
# prefix is made first, below.
[ "${1:-}" = --start-server ] && keep_server=1
if [ "${1:-}" = --stop-server ]; then
  # Stops the prefix's server (never -k9: that loses registry data).
  "$server" -k 2>/dev/null || true
  exit 0
fi

mkdir -p "$(dirname "$WINEPREFIX")"
(
  flock 9
  if [ ! -f "$WINEPREFIX/.vhq-ready" ]; then
    "$loader" wineboot -i >/dev/null 2>&1
    "$server" -w
    touch "$WINEPREFIX/.vhq-ready"
  fi
  if [ ! -f "$WINEPREFIX/.vhq-no-crash-box" ]; then
    # A crash ends the program with its exit code and a backtrace on
    # stderr, instead of Wine's crash box waiting for a person. (AeDebug's
    # Auto=0 is no help under Wine: it asks in a box of its own.)
    "$loader" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    touch "$WINEPREFIX/.vhq-no-crash-box"
  fi
  if [ "$(cat "$WINEPREFIX/.vhq-driver" 2>/dev/null)" != "$driver" ]; then
    "$loader" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d "$driver" /f >/dev/null 2>&1
    # Without a window manager Wine draws the window frames itself.
    "$loader" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    # The new driver takes effect once the server has gone.
    "$server" -k 2>/dev/null || true
    "$server" -w
    echo "$driver" > "$WINEPREFIX/.vhq-driver"
  fi
) 9>"$WINEPREFIX.lock"

if [ -n "${keep_server:-}" ]; then
  "$server" -p 2>/dev/null || true   # one may be running already
  # Start Wine's own services now, with no terminal or pipe of ours: a
  # service started by a test would inherit the test's output and keep
  # its reader waiting.
  "$loader" wineboot </dev/null >/dev/null 2>&1
  exit 0
fi
exec "$loader" "$@"
