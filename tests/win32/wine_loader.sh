#!/bin/bash
# How the Windows runs start Wine (cmake/windows/wine-loader.sh) on a machine that runs no 32-bit
# programs and on one that does, whichever this is: the probe is pointed at a stand-in 32-bit
# loader that fails with "Exec format error", and at one that runs and notes what it was given.
# Without 32-bit programs the prefix's tools and this build's 64-bit programs still run under the
# 64-bit loader, and a 32-bit program ends its test as skipped (77) with one line saying why.
#   wine_loader.sh PROBE PROCESSOR   (PROBE: this build's win32_startup_probe; in the Wine prefix
#   of the test run)
PROBE=$1 PROCESSOR=$2
HERE=$(dirname "$0")
ROOT=$(cd "$HERE/../.." && pwd)
# shellcheck source=cmake/windows/wine-loader.sh
. "$ROOT/cmake/windows/wine-loader.sh"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/brelinde-loader-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
FAIL=0
fail() { echo "FAIL: $*"; FAIL=1; }
expect() {  # expect WHAT GOT WANT
  [ "$2" = "$3" ] && echo "ok: $1" || fail "$1: got '$2', want '$3'"
}

# A 32-bit loader this kernel cannot execute: an ELF program for another processor.
cp "$(type -P true)" "$WORK/enoexec"
printf '\267\000' | dd of="$WORK/enoexec" bs=1 seek=18 conv=notrunc status=none  # AArch64
# A 32-bit loader that runs: it answers the probe and notes every other start.
# shellcheck disable=SC2016  # $1 and $* are the stand-in's own
printf '#!/bin/sh\n[ "$1" = --version ] && exit 0\necho "$*" >> "%s/runs.log"\n' "$WORK" > "$WORK/runs"
chmod +x "$WORK/runs"
# The smallest file that is a 32-bit Windows program by its header (it is never run).
{ printf 'MZ'; head -c 58 /dev/zero; printf '\100\000\000\000PE\000\000\114\001'; } > "$WORK/other32.exe"
# A 32-bit program: this build's own where it is a 32-bit build.
PROGRAM32=$WORK/other32.exe
[ "$PROCESSOR" = x86_64 ] || PROGRAM32=$PROBE

# Each case in a process tree of its own, so the probe runs anew for the loader named.
under() {  # under LOADER COMMAND...: output and exit code, on one line
  local code
  env -u BRELINDE_WINE32 BRELINDE_WINE32_LOADER="$1" "${@:2}" > "$WORK/out" 2>&1
  code=$?
  echo "$(tr -d '\r' < "$WORK/out") [$code]"
}
# shellcheck disable=SC2016  # $1 is the child's own
probed=(bash -c '. "$1"; echo "$BRELINDE_WINE32"' - "$ROOT/cmake/windows/wine-loader.sh")
name32=$(basename "$PROGRAM32")
why="this machine cannot run 32-bit programs ($WORK/enoexec: Exec format error)"

# No 32-bit programs.
expect "the probe runs the loader and gives the kernel's reason" \
  "$(under "$WORK/enoexec" "${probed[@]}")" "$WORK/enoexec: Exec format error [0]"
expect "the prefix's own tools run under the 64-bit loader" \
  "$(under "$WORK/enoexec" wine cmd /c echo tools)" "tools [0]"
expect "winepath runs" "$(under "$WORK/enoexec" winepath -w /)" 'Z:\ [0]'
if [ "$PROCESSOR" = x86_64 ]; then
  expect "this build's program runs under the 64-bit loader" \
    "$(under "$WORK/enoexec" "$ROOT/cmake/windows/wine-run.sh" "$PROBE" /s)" "show 4 0 [0]"
fi
expect "a 32-bit suite ends as skipped, with the reason" \
  "$(under "$WORK/enoexec" "$ROOT/cmake/windows/wine-run.sh" "$PROGRAM32" /s)" \
  "skip: $name32 is a 32-bit program, and $why [77]"
expect "a 32-bit test script ends as skipped, with the reason" \
  "$(under "$WORK/enoexec" "$HERE/startup.sh" "$PROGRAM32")" \
  "skip: $name32 is a 32-bit program, and $why [77]"
expect "wine itself refuses a 32-bit program, saying why" \
  "$(under "$WORK/enoexec" wine "$PROGRAM32" /s)" "$name32 is a 32-bit program, and $why [126]"

# 32-bit programs run: they go to the 32-bit loader, everything else as before.
expect "the probe sees the loader run" "$(under "$WORK/runs" "${probed[@]}")" "runs [0]"
under "$WORK/runs" "$ROOT/cmake/windows/wine-run.sh" "$PROGRAM32" /s > /dev/null
under "$WORK/runs" wine "$PROGRAM32" /c:5 > /dev/null
expect "a 32-bit program is started by the 32-bit loader" \
  "$(paste -sd ';' "$WORK/runs.log")" "$PROGRAM32 /s;$PROGRAM32 /c:5"
expect "the prefix's own tools still run under the 64-bit loader" \
  "$(under "$WORK/runs" wine cmd /c echo tools)" "tools [0]"
if [ "$PROCESSOR" = x86_64 ]; then
  expect "a 64-bit program still runs under the 64-bit loader" \
    "$(under "$WORK/runs" wine "$PROBE" /s)" "show 4 0 [0]"
fi

# This machine, as the other Windows tests see it.
wine32_runs && echo "here: 32-bit programs run" || echo "here: no 32-bit programs ($BRELINDE_WINE32)"
exit $FAIL
