#!/usr/bin/env bash
# The show's failure paths with the real program on Xvfb: an error inside a running show is shown
# in a box in front of the show that keyboard and mouse can answer (no grab is held meanwhile),
# and a key, SIGTERM or the box's answer ends the show with exit code 0, no temp file left and the
# values of other software as they were. Then one table over the faults of a user's machine (temp
# folder, hive, wrongly typed values) and the crashes that only the recovery journal repairs.
# With a window manager (openbox or icewm), all of it under that manager, which stacks the boxes it
# manages below the unmanaged show: each box must be seen on the screen all the same.
# Usage: show_faults.sh BRELINDE BRELINDE-REG X11_PROBE [openbox|icewm]
set -u
BIN=$1 REG=$2 PROBE=$3 WM=${4:-}
. "$(dirname "$0")/show_lib.sh"
JOURNALS="$XDG_STATE_HOME/brelinde"

start_xvfb "$WORK" 1280x1024
WM_PID=
case $WM in
  openbox)
    export HOME="$WORK"  # the managers keep their files there
    start_openbox ;;
  icewm)
    export HOME="$WORK"
    icewm >"$WORK/icewm.log" 2>&1 &
    WM_PID=$!
    wait_until 10 bash -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" ||
      fail "icewm did not start: $(cat "$WORK/icewm.log")" ;;
esac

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

start() {  # start ARGS...: the program in the background, stderr kept (under FSIZE KiB, if set)
  if [ -n "${FSIZE:-}" ]; then
    (ulimit -f "$FSIZE" && exec "$BIN" "$@") 2>"$WORK/stderr" &
  else
    "$BIN" "$@" 2>"$WORK/stderr" &
  fi
  SHOW_PID=$!
}
# The show's own full-screen window and its error box (the box is the one that is not 1280 wide).
show_window() { xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) "Brelinde".* 1280x1024+0+0.*/\1/p' | head -n1; }
error_box() {
  local id w
  for id in $(find_windows --onlyvisible --name '^Brelinde$'); do
    w=$(xdotool getwindowgeometry --shell "$id" | sed -n 's/^WIDTH=//p')
    [ "$w" != 1280 ] && { echo "$id"; return 0; }
  done
  return 1
}
has_box() { error_box >/dev/null; }
grab_free() { [ "$("$PROBE" grab)" = free ]; }
# box_seen WHAT: the screen shows the box where the box lies.
box_seen() {
  local box geometry
  box=$(error_box) || { fail "$1: no box to look at"; return 1; }
  geometry=$(xwininfo -id "$box" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /  Width:/ { w = $NF } /  Height:/ { h = $NF } END { print w "x" h "+" x "+" y }')
  box_on_screen "$1" "$geometry"
}

# check_box: a box is up, in front of the show window, and nobody holds a grab.
check_box() {  # check_box WHAT
  wait_until 10 has_box || { fail "$1: no error box; stderr: $(cat "$WORK/stderr")"; return 1; }
  local box show
  box=$(error_box)
  show=$(show_window)
  # The show steps below the box at the next turn of the box's 100 ms watch, not at once.
  [ -z "$show" ] || wait_until 2 "$PROBE" above "$box" "$show" ||
    fail "$1: the box is behind the show window"
  wait_until 2 grab_free || fail "$1: a grab is held while the box is open"
  box_seen "$1"
  # The box took the focus: the full-screen show has ended (its journal is gone), the box stays.
  wait_until 3 journals_gone || fail "$1: the show did not end when the box took the focus"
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
  # shellcheck disable=SC2086  # the switch and the handle are two words, or one
  start $args
  box=$(wait_window 10 --name Anwendungsfehler) || fail "$args: no error box"
  xdotool windowfocus --sync "$box" key Return
  wait_end
  [ "$CODE" = 1 ] || fail "$args: exit code $CODE"
  grep -qF 'Das Fenster 0 existiert nicht.' "$WORK/stderr" || fail "$args: stderr: $(cat "$WORK/stderr")"
  xwininfo -root -children | grep -q '"Brelinde"' && fail "$args: a show window appeared"
  values_as_before "$args"
  nothing_left "$args"
done

# ---- Faults of a user's machine ------------------------------------------------------------------

ROOT=0
[ "$(id -u)" = 0 ] && ROOT=1
MOUNTS=()
# A small file system of our own at DIR (root only); it goes with the run.
mount_tmpfs() {  # mount_tmpfs DIR SIZE
  mkdir -p "$1" && mount -t tmpfs -o "size=$2,mode=700" tmpfs "$1" && MOUNTS+=("$1")
}
fill_up() { dd if=/dev/zero of="$1/filler" bs=4k 2>/dev/null; sync; }
unmount_all() { local m; for m in "${MOUNTS[@]}"; do umount "$m" 2>/dev/null; done; MOUNTS=(); }
stop_wm() { stop_openbox; [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null && wait "$WM_PID" 2>/dev/null; }
trap 'unmount_all; stop_wm; cleanup' EXIT

# A writer that holds the hive: another process inside a write transaction.
lock_hive() {
  coproc LOCKER { sqlite3 "$HIVE"; }
  echo "BEGIN IMMEDIATE; SELECT 'locked';" >&"${LOCKER[1]}"
  read -r -t 5 answer <&"${LOCKER[0]}"
  [ "$answer" = locked ] || fail "could not lock the hive"
}
unlock_hive() {
  [ -n "${LOCKER_PID:-}" ] || return 0
  echo "ROLLBACK;" >&"${LOCKER[1]}"
  eval "exec ${LOCKER[1]}>&-"
  wait "$LOCKER_PID" 2>/dev/null
}

# fault_on CASE / fault_off CASE: put the fault in place before the show, take it away after.
# A case whose fault needs root prints why it is skipped and answers 2.
fault_on() {
  case $1 in
    tmp-full)
      # Without root a file-size limit stands in: no file may grow past 2 KiB (the blank page
      # fits, a picture does not, nor a write of the hive).
      if [ $ROOT = 1 ]; then mount_tmpfs "$TMPDIR" 64k && fill_up "$TMPDIR"; else FSIZE=2; fi ;;
    tmp-readonly)
      if [ $ROOT = 1 ]; then mount_tmpfs "$TMPDIR" 64k && mount -o remount,ro "$TMPDIR"; else chmod 500 "$TMPDIR"; fi ;;
    tmp-unusable) rmdir "$TMPDIR" && touch "$TMPDIR" ;;
    hive-folder) reg_clear && mkdir "$HIVE" ;;
    hive-garbage) reg_clear && echo "no database at all" >"$HIVE" ;;
    hive-readonly)
      if [ $ROOT = 1 ]; then
        local cfg="$XDG_CONFIG_HOME/brelinde" copy="$WORK/hive-copy"
        cp -a "$cfg" "$copy" && mount_tmpfs "$cfg" 1m && cp -a "$copy"/. "$cfg"/ && mount -o remount,ro "$cfg"
      else
        chmod 500 "$XDG_CONFIG_HOME/brelinde" && chmod 400 "$HIVE"
      fi ;;
    hive-locked-before) lock_hive ;;
    hive-locked-during) ;;  # after the start, below
    hive-full)
      [ $ROOT = 1 ] || return 2
      local cfg="$XDG_CONFIG_HOME/brelinde" copy="$WORK/hive-copy"
      cp -a "$cfg" "$copy" && mount_tmpfs "$cfg" 256k && cp -a "$copy"/. "$cfg"/ && fill_up "$cfg" ;;
    sound-dword) "$REG" add "$SOUND_KEY" /ve /t REG_DWORD /d 7 /f >/dev/null ;;
    transitions-sz) "$REG" add "$MAIN_KEY" /v Page_Transitions /t REG_SZ /d 0 /f >/dev/null ;;
    effect-sz) "$REG" add 'HKCU\Software\Kaltvor\Kaltvor - Brelinde' /v Effect /t REG_SZ /d 3 /f >/dev/null ;;
  esac
}
fault_off() {
  case $1 in
    tmp-full | tmp-readonly | hive-readonly | hive-full)
      local m=$TMPDIR
      [[ $1 == hive-* ]] && m="$XDG_CONFIG_HOME/brelinde"
      [ $ROOT = 1 ] || { FSIZE=; chmod 700 "$m"; chmod 600 "$HIVE" 2>/dev/null; return; }
      # Whatever the show left on the file system counts.
      [[ $1 == tmp-* ]] && find "$m" -mindepth 1 ! -name filler -printf '%f\n' >"$WORK/left"
      umount "$m" ;;
    tmp-unusable) rm -f "$TMPDIR" && mkdir "$TMPDIR" ;;
    hive-folder | hive-garbage)
      # The file that is no hive stays exactly as it was; without it nothing is stored.
      { [ -d "$HIVE" ] && [ -z "$(ls -A "$HIVE")" ]; } || [ "$(cat "$HIVE")" = "no database at all" ] ||
        fail "$1: the file that is no hive was changed"
      rm -rf "$HIVE" "$HIVE-wal" "$HIVE-shm" ;;
    hive-locked-before | hive-locked-during) unlock_hive ;;
  esac
}

# The values a case starts from and must end with: the usual ones, or the wrongly typed one that
# the case put in place (the show changes nothing it cannot read).
snapshot() { sqlite3 "$HIVE" "SELECT key, name, type, hex(data) FROM vals ORDER BY key, name" 2>/dev/null; }

# One show with the fault in place, ended by $2 ("key" or "term"): it reports the fault, ends in
# time with exit code 0, holds no grab while a box is open, and leaves nothing; after the next
# start of the program (which replays what the show could not put back) the hive is as before.
fault_case() {  # fault_case CASE END REPORT
  local case=$1 end=$2 report=$3 before rc
  set_values
  rm -rf "${JOURNALS:?}"/*
  : >"$WORK/left"
  # Wrongly typed values are part of what the hive holds before; the others leave it as it is.
  [[ $case == *-sz || $case == *-dword ]] && fault_on "$case"
  before=$(snapshot)
  [[ $case == hive-folder || $case == hive-garbage ]] && before=
  [[ $case == *-sz || $case == *-dword ]] || fault_on "$case"
  rc=$?
  if [ $rc = 2 ]; then echo "  $case: skipped (needs root for a file system of its own)"; return; fi
  [ $rc = 0 ] || { fail "$case: the fault could not be put in place"; fault_off "$case"; return; }
  start /s
  sleep 1
  [ "$case" = hive-locked-during ] && lock_hive
  sleep 2  # past the first picture
  if has_box; then
    wait_until 2 grab_free || fail "$case: a grab is held while the box is open"
    box_seen "$case"
  fi
  if [ "$end" = key ]; then
    # A box that is up has the focus: the key answers it; else the key reaches the show.
    local box
    if box=$(error_box); then xdotool windowfocus --sync "$box" key Return; else xdotool key a; fi
    if wait_until 1 bash -c "! kill -0 $SHOW_PID 2>/dev/null"; then :; else
      # The answered box gave the show its turn: the key now reaches it.
      if box=$(error_box); then xdotool windowfocus --sync "$box" key Return; else xdotool key a; fi
    fi
  else
    kill -TERM "$SHOW_PID"
  fi
  ends_within 2 "$case, $end"
  grep -qE -- "$report" "$WORK/stderr" || fail "$case: no clear report ('$report'); stderr: $(cat "$WORK/stderr")"
  fault_off "$case"
  [ -s "$WORK/left" ] && fail "$case: left on its file system: $(cat "$WORK/left")"
  temp_folder_empty || fail "$case: temp files left: $(ls -A "$TMPDIR")"
  env -u DISPLAY "$BIN" /p none 2>/dev/null  # the next start of the program
  [ "$(snapshot)" = "$before" ] || fail "$case, $end: the hive changed: $(snapshot) (was $before)"
  journals_gone || fail "$case, $end: journal left after the next start: $(ls -A "$JOURNALS")"
  echo "  $case, ended by $end: ok"
}

echo "faults of a user's machine"
while IFS='|' read -r case report; do
  for end in key term; do fault_case "$case" "$end" "$report"; done
done <<'CASES'
tmp-full|kann nicht erstellt werden|Fehler beim Setzen der Daten
tmp-readonly|ist nicht verwendbar
tmp-unusable|ist nicht verwendbar
hive-folder|ist nicht verwendbar
hive-garbage|ist nicht verwendbar
hive-readonly|Registrierungsdatei
hive-locked-before|Fehler beim Setzen der Daten für ''
hive-locked-during|Fehler beim Setzen der Daten für ''
hive-full|Fehler beim Setzen der Daten für ''
sound-dword|Ungültiger Datentyp für ''
transitions-sz|Ungültiger Datentyp für 'Page_Transitions'
effect-sz|Ungültiger Datentyp für 'Effect'
CASES

[ $FAIL = 0 ] && echo "show faults: all passed"
exit $FAIL
