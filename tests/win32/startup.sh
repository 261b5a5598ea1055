#!/bin/bash
# The Windows entry under Wine: arguments from GetCommandLineA, split by the screensaver's rules;
# a handle that is no number ends in the "Anwendungsfehler" box and exit code 1.
#   startup.sh PROBE   (in the Wine prefix and on the display of the test run)
PROBE=$1
# shellcheck source=cmake/windows/wine-loader.sh
. "$(dirname "$0")/../../cmake/windows/wine-loader.sh"
wine_require "$PROBE"
ERR_FILE=$(mktemp)
trap 'rm -f "$ERR_FILE"' EXIT
FAIL=0
fail() { echo "FAIL: $*"; FAIL=1; }
# The probe prints a line for every run mode.
run() { wine_output "$PROBE" "$@"; }

while IFS='|' read -r want args; do
  eval "set -- $args"
  got=$(run "$@")
  [ "$got" = "$want" ] && echo "ok: $args -> $got" || fail "$args: got '$got', want '$want'"
done <<'CASES'
config 1 0|
show 4 0|/s
show 4 0|'  /S'
show 4 0|-Saver junk
show 3 1234|/p 1234
show 3 1234|/p:1234
show 3 -5|-5
show 3 255|/l 0xFF
password 2 77|/a 77
config 1 5678|/c:5678
config 0 0|/x 99
config 0 0|--
CASES

# The error box: its title, the report on stderr, exit code 1 once it is closed.
wine "$PROBE" /p abc > /dev/null 2> "$ERR_FILE" &
probe=$!
box=
for _ in $(seq 200); do
  box=$(xdotool search --name '^Anwendungsfehler$' 2>/dev/null | head -n1)
  [ -n "$box" ] && break
  sleep 0.1
done
[ -n "$box" ] && echo "ok: the box \"Anwendungsfehler\" is up" || fail "no box titled Anwendungsfehler"
# No window manager here: focus the box directly (activation would wait for one) and press Return,
# again until the program has ended (a key that comes before the box takes input is lost).
for _ in $(seq 60); do
  kill -0 "$probe" 2>/dev/null || break
  [ -n "$box" ] && xdotool windowfocus "$box" 2>/dev/null && xdotool key --window "$box" Return 2>/dev/null
  sleep 0.5
done
wait "$probe"
code=$?
[ "$code" = 1 ] && echo "ok: exit code 1" || fail "exit code $code, want 1"
grep -q "'abc' ist kein gültiger Integerwert" "$ERR_FILE" && echo "ok: report names the text" ||
  fail "report: $(cat "$ERR_FILE")"
# The code address is the raising code's, as the program file places it: the last function symbol
# at or before it (the file's symbols, as nm lists them) is the one that raised the error.
report=$(tr -d '\r' < "$ERR_FILE")
address=$(printf '%s\n' "$report" | sed -n 's/^Exception EConvertError in Modul .* bei \([0-9A-F]*\)\.$/\1/p')
case ${#address} in
  16) nm=x86_64-w64-mingw32-nm ;;
  8) nm=i686-w64-mingw32-nm ;;
  *) nm= ;;
esac
if [ -z "$nm" ]; then
  fail "report names no code address: $report"
else
  raiser=$("$nm" -C "$PROBE" | awk -v at="${address,,}" '$2 ~ /^[Tt]$/ && $3 !~ /^\./ && ($1 "") <= (at "")' |
    sort | tail -n1 | cut -d' ' -f3-)
  case $raiser in
    *StrToInt*) echo "ok: the address $address lies in $raiser" ;;
    *) fail "the address $address lies in '$raiser', not in StrToInt" ;;
  esac
fi
exit $FAIL
