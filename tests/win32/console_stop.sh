#!/bin/bash
# Console control events under Wine: the show's entry built for the console subsystem runs on a
# console of its own; Ctrl+C sent to that console ends the show in order (exit code 0, temp files
# gone, the user's values back), while without it the show runs on. The run without the event
# is ended hard and put right by the next start (/a 0).
#   console_stop.sh HOST CONSOLE_SHOW SCR   (in the Wine prefix and on the display of the test run)
HOST=$1 CONSOLE_SHOW=$2 SCR=$3
. "$(dirname "$0")/wine_show_lib.sh"
wine_require "$HOST" "$CONSOLE_SHOW"
WIN_SHOW=$(winepath -w "$CONSOLE_SHOW" 2>/dev/null)

while IFS='|' read -r how want; do
  set_user_values
  rm -rf "${TEMP_DIR:?}"/*
  got=$(timeout 90 wine "$HOST" "$WIN_SHOW" "$how" 2>/dev/null | tr -d '\r')
  [ "$got" = "$want" ] && echo "ok: $how: $got" || fail "$how: got '$got', want '$want'"
  if [ "$want" = "ended 0" ]; then
    temp_empty && echo "ok: $how: temp files gone" || fail "$how: left in %TEMP%: $(ls "$TEMP_DIR")"
    check_user_values "$how"
  else
    timeout 30 wine "$SCR" /a 0 >/dev/null 2>&1
    temp_empty && check_user_values "the start after the run" || fail "not put right after $how"
  fi
done <<'CASES'
c|ended 0
none|running
CASES
exit $FAIL
