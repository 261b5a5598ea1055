#!/bin/bash
# shellcheck disable=SC2162  # "run read" asks the probe to read Effect; no shell read
# The settings store and the show's registry side effects on Wine's real registry, read and
# written with Wine's own reg: the same names, types and values both ways.
#   registry_round_trip.sh TOOL   (in the Wine prefix of the test run)
TOOL=$1
# shellcheck source=cmake/windows/wine-loader.sh
. "$(dirname "$0")/../../cmake/windows/wine-loader.sh"
wine_require "$TOOL"
FAIL=0
fail() { echo "FAIL: $*"; FAIL=1; }
# run STEP...: the tool's output (every step prints a line).
run() { wine_output "$TOOL" "$@"; }
reg() { wine reg "$@" 2>/dev/null | tr -d '\r'; }
# query KEY NAME: "TYPE VALUE" of one value as reg prints it; /ve for the default value.
query() {
  if [ "$2" = /ve ]; then
    reg query "$1" /ve | sed -n 's/^ *(Default) *\(REG_[A-Z_]*\) *\(.*\)$/\1 \2/p'
  else
    reg query "$1" /v "$2" | sed -n "s/^ *$2 *\(REG_[A-Z_]*\) *\(.*\)\$/\1 \2/p"
  fi
}
expect() {  # expect WHAT GOT WANT
  [ "$2" = "$3" ] && echo "ok: $1: $2" || fail "$1: got '$2', want '$3'"
}

SETTINGS='HKCU\Software\Kaltvor\Kaltvor - Brelinde'
SOUND='HKCU\AppEvents\Schemes\Apps\Explorer\Navigating\.current'
MAIN='HKCU\Software\Microsoft\Internet Explorer\Main'

# The store writes, reg reads.
run save 2 7 > /dev/null
expect "Effect written by the store" "$(query "$SETTINGS" Effect)" "REG_DWORD 0x7"
expect "ActiveTabSheet written by the store" "$(query "$SETTINGS" ActiveTabSheet)" "REG_DWORD 0x2"
run save 3 -1 > /dev/null
expect "Effect -1 written by the store" "$(query "$SETTINGS" Effect)" "REG_DWORD 0xffffffff"

# reg writes, the store reads.
reg add "$SETTINGS" /v Effect /t REG_DWORD /d 12 /f >/dev/null
expect "Effect 12 written by reg" "$(run read)" "12"
reg add "$SETTINGS" /v Effect /t REG_DWORD /d 0x80000000 /f >/dev/null
expect "Effect 0x80000000 written by reg" "$(run read)" "-2147483648"
reg add "$SETTINGS" /v Effect /t REG_SZ /d 23 /f >/dev/null
expect "Effect as text" "$(run read)" "ERegistryException: Ungültiger Datentyp für 'Effect'"
reg delete "$SETTINGS" /v Effect /f >/dev/null
expect "no Effect" "$(run read)" "23"

# The show's side effects on the other software's values, and back.
reg add "$SOUND" /ve /t REG_SZ /d 'C:\Windows\Media\Navigating.wav' /f >/dev/null
reg add "$MAIN" /v Page_Transitions /t REG_DWORD /d 0 /f >/dev/null
run show-start > /dev/null
expect "sound muted by the show" "$(query "$SOUND" /ve)" 'REG_SZ C:\Windows\Media\Navigating.wav[deactivated]'
expect "transitions on for the show" "$(query "$MAIN" Page_Transitions)" "REG_DWORD 0x1"
run show-end > /dev/null
expect "sound back" "$(query "$SOUND" /ve)" 'REG_SZ C:\Windows\Media\Navigating.wav'
expect "transitions off again" "$(query "$MAIN" Page_Transitions)" "REG_DWORD 0x0"

exit $FAIL
