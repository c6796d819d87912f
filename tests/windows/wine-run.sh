#!/bin/sh
# Runs a Windows program under Wine in a 32-bit prefix of the build's own, made on first use:
#   wine-run.sh PREFIX PROGRAM [ARGUMENT ...]
# Quiet (no debugging channels, no installers for the .NET and HTML runtimes a console program
# never uses, no display) and in UTC, as the Linux reference runs. Exits with the program's status.
set -e
WINEPREFIX=$1
shift
export WINEPREFIX WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' TZ=UTC
unset DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot --init >/dev/null 2>&1 || true
  wineserver --wait
fi
exec wine "$@"
