#!/bin/bash
# Runs a Windows program of the build under Wine: the emulator CMake gives every test. The prefix
# and the display come from the caller (test-under-wine.sh); never the user's own ~/.wine. A
# 32-bit program on a machine that cannot run one ends as skipped (77), saying why.
[ -n "${WINEPREFIX:-}" ] || { echo "wine-run.sh: WINEPREFIX is not set" >&2; exit 2; }
export WINEDEBUG="${WINEDEBUG:--all}"
# shellcheck source=cmake/windows/wine-loader.sh
. "$(dirname "$0")/wine-loader.sh"
wine_require "$1"
exec "$(wine_loader "$1")" "$@"
