#!/bin/bash
# Brelinde.scr /a under Wine against a stand-in MPR.DLL in the prefix's system folder (loaded as
# the native library for the program's run only): the entry gets "SCRSAVE", the handle of the
# command line and two zeros, and the library is freed after the call; an MPR.DLL without the
# entry, and none at all, show nothing and end with code 0. The prefix's own MPR.DLL is put back.
#   change_password.sh SCR FAKE_WITH_ENTRY FAKE_WITHOUT_ENTRY PROCESSOR
SCR=$1 WITH=$2 WITHOUT=$3 PROCESSOR=$4
# shellcheck source=cmake/windows/wine-loader.sh
. "$(dirname "$0")/../../cmake/windows/wine-loader.sh"
wine_require "$SCR"
FAIL=0
fail() { echo "FAIL: $*"; FAIL=1; }
# The 32-bit program's system folder is syswow64.
folder=system32
[ "$PROCESSOR" = x86_64 ] || folder=syswow64
# winepath itself is redirected: it names system32 through the Windows folder.
SYSDIR="$(winepath -u 'C:\windows' 2>/dev/null)/$folder"
[ -f "$SYSDIR/mpr.dll" ] || { echo "FAIL: no mpr.dll in $SYSDIR"; exit 1; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/brelinde-mpr-XXXXXX")
cp "$SYSDIR/mpr.dll" "$WORK/original.dll"
trap 'cp "$WORK/original.dll" "$SYSDIR/mpr.dll"; rm -rf "$WORK"' EXIT
LOG="$WORK/calls.log"
WIN_LOG=$(winepath -w "$LOG" 2>/dev/null)

# CASE|library|arguments|expected log (lines joined by ';')
while IFS='|' read -r name library args want; do
  case $library in
    with) cp "$WITH" "$SYSDIR/mpr.dll" ;;
    without) cp "$WITHOUT" "$SYSDIR/mpr.dll" ;;
    none) rm -f "$SYSDIR/mpr.dll" ;;
  esac
  : >"$LOG"
  # shellcheck disable=SC2086  # the arguments are split as written
  BRELINDE_TEST_MPR_LOG=$WIN_LOG WINEDLLOVERRIDES="mpr=n" timeout 60 wine "$SCR" $args >/dev/null 2>&1
  code=$?
  got=$(tr -d '\r' <"$LOG" | paste -sd ';')
  [ "$code" = 0 ] && [ "$got" = "$want" ] && echo "ok: $name: exit 0, '$got'" ||
    fail "$name: exit $code, log '$got', want '$want'"
done <<'CASES'
the entry gets the handle after a blank|with|/a 1234|SCRSAVE 1234 0 0;freed
the entry gets the handle after a colon|with|/a:0x10|SCRSAVE 16 0 0;freed
a negative handle reaches the entry's HWND sign-extended|with|/a -2|SCRSAVE -2 0 0;freed
a library without the entry is loaded and freed|without|/a 77|freed
no library: nothing happens|none|/a 77|
CASES
exit $FAIL
