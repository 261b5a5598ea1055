#!/bin/sh
# Runs a Windows program of the build under Wine: the emulator CMake gives every test. The prefix
# and the display come from the caller (test-under-wine.sh); never the user's own ~/.wine.
[ -n "${WINEPREFIX:-}" ] || { echo "wine-run.sh: WINEPREFIX is not set" >&2; exit 2; }
export WINEDEBUG="${WINEDEBUG:--all}"
exec wine "$@"
