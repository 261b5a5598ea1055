#!/bin/bash
# The one way every Windows run starts Wine (sourced by each script that does).
#
# Debian's `wine` wrapper, and wineboot and winepath behind it, take the 32-bit loader whenever
# wine32 is installed; on a kernel that runs no 32-bit programs that fails with "Exec format
# error" before any program starts. So the 64-bit loader is called directly for 64-bit programs
# and for the prefix's own tools (wineboot, reg, cmd, winepath), and the 32-bit loader only for
# 32-bit programs, where a probe has seen it run. wineserver needs nothing: Debian's wrapper
# already prefers the 64-bit server, the one the 64-bit loader talks to.
#
# Sourcing it puts wine-shims/ first on PATH, so that `wine`, `wineboot` and `winepath` (also
# under timeout or in a child script) go the same way, and defines:
#   wine_loader PROGRAM       prints the loader for PROGRAM; fails, saying why, if none runs it
#   wine_require PROGRAM...   in a test: ends the script as skipped (77) when one cannot run here
#   wine32_runs               true where 32-bit programs run; BRELINDE_WINE32 says why not
#   wine_output PROGRAM ARG...
#                             a test tool's stdout (carriage returns dropped); see below
#
# The probe runs the 32-bit loader once per process tree; its answer travels down in
# BRELINDE_WINE32 ("runs", or the reason). BRELINDE_WINE32_LOADER names another 32-bit loader:
# the probe's own test points it at a program this machine cannot execute.
WINE64_LOADER=/usr/lib/wine/wine64
WINE32_LOADER=${BRELINDE_WINE32_LOADER:-/usr/lib/wine/wine}
# The loader a Wine process starts the next program with; Wine drops the "64" for a 32-bit one.
export WINELOADER=$WINE64_LOADER
wine_shims=$(cd "$(dirname "${BASH_SOURCE[0]}")/wine-shims" && pwd)
case ":$PATH:" in
  *":$wine_shims:"*) ;;
  *) export PATH="$wine_shims:$PATH" ;;
esac

if [ -z "${BRELINDE_WINE32:-}" ]; then
  if [ ! -e "$WINE32_LOADER" ]; then
    BRELINDE_WINE32="$WINE32_LOADER is not installed"
  elif wine32_error=$("$WINE32_LOADER" --version 2>&1 >/dev/null); then
    BRELINDE_WINE32=runs
  else
    # The shell's own words ("...: cannot execute binary file: Exec format error"), the last part.
    BRELINDE_WINE32="$WINE32_LOADER: $(tail -n1 <<<"$wine32_error" | sed 's/.*: //')"
  fi
  export BRELINDE_WINE32
fi

wine32_runs() { [ "$BRELINDE_WINE32" = runs ]; }

# The machine a Windows program is built for, from its PE header: i386, x86_64, or nothing for
# anything else (a prefix tool by name, a Windows path).
wine_machine() {
  local pe
  [ -f "$1" ] && [ "$(head -c2 "$1" 2>/dev/null)" = MZ ] || return 0
  pe=$(od -An -tu4 --endian=little -j60 -N4 "$1" | tr -d ' ')
  [ -n "$pe" ] && [ "$(od -An -c -j"$pe" -N2 "$1" | tr -d ' ')" = PE ] || return 0
  case $(od -An -tx2 --endian=little -j$((pe + 4)) -N2 "$1" | tr -d ' ') in
    014c) echo i386 ;;
    8664) echo x86_64 ;;
  esac
}

wine_loader() {
  if [ "$(wine_machine "$1")" != i386 ]; then
    echo "$WINE64_LOADER"
  elif wine32_runs; then
    echo "$WINE32_LOADER"
  else
    echo "$(basename "$1") is a 32-bit program, and this machine cannot run 32-bit programs" \
      "($BRELINDE_WINE32)" >&2
    return 1
  fi
}

wine_require() {
  local program why
  for program in "$@"; do
    why=$(wine_loader "$program" 2>&1 >/dev/null) || { echo "skip: $why"; exit 77; }
  done
}

# A test tool that prints a line for every run and printed nothing was not started by Wine (it
# happens, rarely, under load): it is started once more, with a note and Wine's last words on
# stderr.
wine_output() {
  local out err
  err=$(mktemp)
  out=$(wine "$@" 2>"$err" | tr -d '\r')
  if [ -z "$out" ]; then
    echo "note: $(basename "$1") ${*:2}: did not run" \
      "(Wine: $(tail -c 400 "$err" | tr '\n' ' ')); once more" >&2
    out=$(wine "$@" 2>"$err" | tr -d '\r')
  fi
  rm -f "$err"
  printf '%s\n' "$out"
}
