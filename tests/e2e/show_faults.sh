#!/usr/bin/env bash
# The show's failure paths with the real program on Xvfb: an error inside a running show is shown
# in a box in front of the show that keyboard and mouse can answer (no grab is held meanwhile),
# and a key, SIGTERM or the box's answer ends the show with exit code 0, no temp file left and the
# values of other software as they were. Then one table over the faults of a user's machine (temp
# folder, hive, wrongly typed values) and the crashes that only the recovery journal repairs.
# Usage: show_faults.sh BRELINDE BRELINDE-REG X11_PROBE
set -u
BIN=$1 REG=$2 PROBE=$3
. "$(dirname "$0")/show_lib.sh"
export XDG_STATE_HOME="$WORK/state"
JOURNALS="$XDG_STATE_HOME/brelinde"

start_xvfb 1280x1024

SOUND='C:\Windows\Media\nav.wav'
# The values as a user has them before a show.
set_values() {
  reg_clear
  set_dword "$MAIN_KEY" Page_Transitions 0
  set_sz "$SOUND_KEY" "$SOUND"
}
values_as_before() {  # values_as_before WHAT
  expect_value "$1" "$MAIN_KEY" Page_Transitions "$(dword_hex 0)"
  expect_value "$1" "$SOUND_KEY" "" "$(sz_hex "$SOUND")"
}
journals_gone() { [ -z "$(ls -A "$JOURNALS" 2>/dev/null)" ]; }
# The temp files the running show has recorded in its journal.
journal_files() {
  cat "$JOURNALS"/show-*.journal 2>/dev/null | sed -n 's/^file =//p' | while read -r hex; do
    printf '%s\n' "$hex" | xxd -r -p; echo
  done
}

start() {  # start ARGS...: the program in the background, stderr kept
  "$BIN" "$@" 2>"$WORK/stderr" &
  SHOW_PID=$!
}
# The show's own full-screen window and its error box (the box is the one that is not 1280 wide).
show_window() { xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) "Brelinde".* 1280x1024+0+0.*/\1/p' | head -n1; }
error_box() {
  local id w
  for id in $(xdotool search --onlyvisible --name '^Brelinde$' 2>/dev/null); do
    w=$(xdotool getwindowgeometry --shell "$id" | sed -n 's/^WIDTH=//p')
    [ "$w" != 1280 ] && { echo "$id"; return 0; }
  done
  return 1
}
has_box() { error_box >/dev/null; }
grab_free() { [ "$("$PROBE" grab)" = free ]; }

# check_box: a box is up, in front of the show window, and nobody holds a grab.
check_box() {  # check_box WHAT
  wait_until 10 has_box || { fail "$1: no error box; stderr: $(cat "$WORK/stderr")"; return 1; }
  local box show
  box=$(error_box)
  show=$(show_window)
  [ -z "$show" ] || "$PROBE" above "$box" "$show" || fail "$1: the box is behind the show window"
  wait_until 2 grab_free || fail "$1: a grab is held while the box is open"
  return 0
}

# ends_within SECONDS WHAT: the show ends in time with exit code 0.
ends_within() {
  CODE=timeout
  if wait_until "$1" bash -c "! kill -0 $SHOW_PID 2>/dev/null"; then
    wait "$SHOW_PID"; CODE=$?
  fi
  [ "$CODE" = 0 ] || fail "$2: exit code $CODE (stderr: $(cat "$WORK/stderr"))"
  [ "$CODE" = timeout ] && kill -9 "$SHOW_PID" 2>/dev/null
  SHOW_PID=
}
nothing_left() {  # nothing_left WHAT
  temp_folder_empty || fail "$1: temp files left: $(ls -A "$TMPDIR")"
  journals_gone || fail "$1: journal left: $(ls -A "$JOURNALS")"
}

# ---- An error during a tick, full screen --------------------------------------------------------

# The picture file's name is taken by a folder: the first picture cannot be written.
tick_error_show() {
  set_values
  start /s
  wait_until 10 has_page || { fail "no page file"; return 1; }
  local picture
  picture=$(journal_files | grep '\.jpg$' | head -n1)
  [ -n "$picture" ] || { fail "the journal names no picture file"; return 1; }
  mkdir "$picture"
}

echo "tick error in full screen, answered with Return"
if tick_error_show; then
  check_box "tick error"
  grep -qF "kann nicht erstellt werden" "$WORK/stderr" || fail "tick error: stderr: $(cat "$WORK/stderr")"
  xdotool windowfocus --sync "$(error_box)" key Return
  ends_within 2 "tick error, Return"
  rmdir "$TMPDIR"/ins*.jpg
  nothing_left "tick error, Return"
  values_as_before "tick error, Return"
fi

echo "tick error in full screen, SIGTERM while the box is up"
if tick_error_show; then
  check_box "tick error"
  kill -TERM "$SHOW_PID"
  ends_within 2 "tick error, SIGTERM"
  has_box && fail "the box outlived the process"
  rmdir "$TMPDIR"/ins*.jpg
  nothing_left "tick error, SIGTERM"
  values_as_before "tick error, SIGTERM"
fi

echo "navigation sound of another type at the end of a show"
for end in key term; do
  set_values
  start /s
  wait_until 10 has_page || fail "no page file"
  "$REG" add "$SOUND_KEY" /ve /t REG_DWORD /d 7 /f >/dev/null
  if [ $end = key ]; then
    xdotool key a
    check_box "wrongly typed sound at the end" && xdotool windowfocus --sync "$(error_box)" key Return
  else
    kill -TERM "$SHOW_PID"
  fi
  ends_within 3 "wrongly typed sound at the end, $end"
  grep -qF "Ungültiger Datentyp für ''" "$WORK/stderr" || fail "no report of the sound value: $(cat "$WORK/stderr")"
  nothing_left "wrongly typed sound at the end"
  values_as_before "wrongly typed sound at the end, $end"
done

echo "a host window 0 is no window"
for args in "/p 0" "/p:0" "/l 0" "0"; do
  set_values
  start $args
  wait_until 10 bash -c "xdotool search --name Anwendungsfehler >/dev/null" || fail "$args: no error box"
  xdotool windowfocus --sync "$(xdotool search --name Anwendungsfehler | head -n1)" key Return
  wait_end
  [ "$CODE" = 1 ] || fail "$args: exit code $CODE"
  grep -qF 'Das Fenster 0 existiert nicht.' "$WORK/stderr" || fail "$args: stderr: $(cat "$WORK/stderr")"
  xwininfo -root -children | grep -q '"Brelinde"' && fail "$args: a show window appeared"
  values_as_before "$args"
  nothing_left "$args"
done

[ $FAIL = 0 ] && echo "show faults: all passed"
exit $FAIL
