#!/bin/bash
# A Brelinde.scr /s killed hard under Wine (TerminateProcess: no code of the show runs) leaves its
# temp files, the changed registry values and its journal; the next start of the program, in any
# mode, puts the values back and deletes the files: a password change (/a 0) as well as a new
# show, which then restores the user's values and not the ones the dead show left.
#   show_recovery.sh SCR   (in the Wine prefix and on the display of the test run)
SCR=$1
. "$(dirname "$0")/wine_show_lib.sh"

# A show up to its first slide, then killed: its Windows process id is in its journal's name.
kill_show() {
  set_user_values
  start_show
  wait_until 8 shows_slide || fail "no slide page"
  values_are_the_shows || fail "the show did not change the values"
  local journal pid
  journal=$(journals | head -n1)
  [ -n "$journal" ] || { fail "no journal in $STATE_DIR while the show runs"; return 1; }
  pid=$(basename "$journal" | sed -n 's/^show-\([0-9]*\)_.*/\1/p')
  wine taskkill /f /pid "$pid" > /dev/null 2>&1 || fail "taskkill /f /pid $pid"
  wait_end
  [ "$CODE" != timeout ] || fail "the show outlived taskkill /f"
  [ "$(temp_count)" = 2 ] && values_are_the_shows && [ -n "$(journals)" ] &&
    echo "ok: the killed show left its 2 temp files, its values and its journal" ||
    fail "after the kill: temp '$(ls "$TEMP_DIR")', journal '$(journals)'"
}
check_recovered() {  # check_recovered HOW
  temp_empty && echo "ok: $1: temp files gone" || fail "$1: left in %TEMP%: $(ls "$TEMP_DIR")"
  check_user_values "$1"
  [ -z "$(journals)" ] && echo "ok: $1: no journal left" || fail "$1: journal left: $(journals)"
}

# A start that shows nothing: the password change without a window.
kill_show
timeout 30 wine "$SCR" /a 0 > /dev/null 2>&1
code=$?
[ "$code" = 0 ] && echo "ok: /a 0 ends with code 0" || fail "/a 0: exit code $code"
check_recovered "/a 0 after the kill"

# A new show: it finds the user's values again, so its own end restores them.
kill_show
start_show
wait_until 8 shows_slide || fail "no slide page in the new show"
[ "$(temp_count)" = 2 ] && echo "ok: the new show has only its own 2 files" ||
  fail "the new show beside the old files: $(ls "$TEMP_DIR")"
xdotool key a
wait_end
[ "$CODE" = 0 ] || fail "the new show: exit code $CODE"
check_recovered "a new show after the kill"
exit $FAIL
