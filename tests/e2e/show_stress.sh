#!/usr/bin/env bash
# Ends of a running show at random moments, many times over, each checked for what it leaves:
#   STOPS     full-screen shows stopped by SIGTERM, SIGINT, SIGHUP, a key or a mouse button:
#             each ends with exit code 0 within 5 s, nothing left, the values as before
#   PREVIEWS  previews whose host window is destroyed: the same
#   KILLS     full-screen shows killed with SIGKILL: after the next start of the program the values
#             are exactly as before and no temp file is left
#   XKILLS    full-screen shows whose X server is killed: the same
# Prints one line per kind: "<kind>: <clean> of <runs> clean". The test suite runs a few of each;
# by hand: show_stress.sh BRELINDE BRELINDE-REG HOST_WINDOW_TOOL 50 20 10 5
# Usage: show_stress.sh BRELINDE BRELINDE-REG HOST_WINDOW_TOOL [STOPS PREVIEWS KILLS XKILLS]
set -u
BIN=$1 REG=$2 HOST_TOOL=$3
STOPS=${4:-6} PREVIEWS=${5:-3} KILLS=${6:-3} XKILLS=${7:-2}
. "$(dirname "$0")/show_lib.sh"
JOURNALS="$XDG_STATE_HOME/brelinde"

start_xvfb "$WORK" 1280x1024

SOUND='C:\Windows\Media\nav.wav'
set_values() {
  reg_clear
  set_dword "$MAIN_KEY" Page_Transitions 0
  set_sz "$SOUND_KEY" "$SOUND"
}
# Why a run is not clean, empty when it is.
leftovers() {
  local why=
  [ "$(value_hex "$MAIN_KEY" Page_Transitions)" = "$(dword_hex 0)" ] || why+=" Page_Transitions=$(value_hex "$MAIN_KEY" Page_Transitions)"
  [ "$(value_hex "$SOUND_KEY" "")" = "$(sz_hex "$SOUND")" ] || why+=" sound=$(value_hex "$SOUND_KEY" "")"
  temp_folder_empty || why+=" temp files: $(find "$TMPDIR" -mindepth 1 -printf '%f ')"
  [ -z "$(ls -A "$JOURNALS" 2>/dev/null)" ] || why+=" journal left"
  echo "$why"
}
random_wait() { sleep "$(awk -v r=$RANDOM 'BEGIN { printf "%.2f", r / 32768 * 3 }')"; }
next_start() { env -u DISPLAY "$BIN" /p none 2>/dev/null; }
# ended SECONDS: the show ended in time; its exit code goes to CODE.
ended() {
  CODE=timeout
  wait_until "$1" bash -c "! kill -0 $SHOW_PID 2>/dev/null" || { kill -9 "$SHOW_PID"; wait "$SHOW_PID" 2>/dev/null; SHOW_PID=; return 1; }
  wait "$SHOW_PID"; CODE=$?; SHOW_PID=
}
report() {  # report KIND CLEAN RUNS
  echo "$1: $2 of $3 clean"
  [ "$2" = "$3" ] || FAIL=1
}

# ---- Stops of a running full-screen show ------------------------------------------------------

clean=0
for i in $(seq "$STOPS"); do
  set_values
  xdotool mousemove 640 512
  "$BIN" /s 2>"$WORK/stderr" &
  SHOW_PID=$!
  wait_until 10 has_page || { echo "  stop $i: no page"; kill -9 "$SHOW_PID"; continue; }
  random_wait
  how=$(shuf -n1 -e TERM INT HUP key button)
  case $how in
    key) xdotool key space ;;
    button) xdotool click 1 ;;
    *) kill -"$how" "$SHOW_PID" ;;
  esac
  if ! ended 5; then echo "  stop $i ($how): still running after 5 s"; continue; fi
  why=$(leftovers)
  [ "$CODE" = 0 ] || why+=" exit code $CODE"
  if [ -z "$why" ]; then clean=$((clean + 1)); else echo "  stop $i ($how):$why"; fi
done
report "stops of a full-screen show (SIGTERM, SIGINT, SIGHUP, key, button)" $clean "$STOPS"

# ---- Previews whose host window is destroyed -------------------------------------------------

clean=0
for i in $(seq "$PREVIEWS"); do
  set_values
  coproc HOST { "$HOST_TOOL" 320 240; }
  read -r -t 10 HOST_ID <&"${HOST[0]}" || { echo "  preview $i: no host window"; continue; }
  "$BIN" /p "$HOST_ID" 2>"$WORK/stderr" &
  SHOW_PID=$!
  wait_until 10 has_page || echo "  preview $i: no page"
  random_wait
  echo destroy >&"${HOST[1]}"
  read -r -t 5 _ <&"${HOST[0]}"
  eval "exec ${HOST[1]}>&-"
  # shellcheck disable=SC2153  # the coprocess sets HOST_PID
  wait "$HOST_PID" 2>/dev/null
  if ! ended 5; then echo "  preview $i: still running after 5 s"; continue; fi
  why=$(leftovers)
  [ "$CODE" = 0 ] || why+=" exit code $CODE"
  if [ -z "$why" ]; then clean=$((clean + 1)); else echo "  preview $i:$why"; fi
done
report "previews whose host window is destroyed" $clean "$PREVIEWS"

# ---- SIGKILL, then the next start ----------------------------------------------------------------

clean=0
for i in $(seq "$KILLS"); do
  set_values
  "$BIN" /s 2>"$WORK/stderr" &
  SHOW_PID=$!
  wait_until 10 has_page || echo "  kill $i: no page"
  random_wait
  kill -KILL "$SHOW_PID"
  wait "$SHOW_PID" 2>/dev/null
  SHOW_PID=
  next_start
  why=$(leftovers)
  if [ -z "$why" ]; then clean=$((clean + 1)); else echo "  kill $i:$why"; fi
done
report "shows killed with SIGKILL, after the next start" $clean "$KILLS"

# ---- The X server killed, then the next start -------------------------------------------------------

clean=0
for i in $(seq "$XKILLS"); do
  set_values
  launch_xvfb "$WORK" 800x600 >/dev/null || { echo "  X kill $i: no X server"; continue; }
  xvfb2=$LAUNCHED_PID
  DISPLAY=$LAUNCHED_DISPLAY "$BIN" /s 2>"$WORK/stderr" &
  SHOW_PID=$!
  wait_until 10 has_page || echo "  X kill $i: no page"
  random_wait
  kill -KILL "$xvfb2"
  wait "$xvfb2" 2>/dev/null
  ended 5 || echo "  X kill $i: the show outlived its X server by 5 s"
  # What the show itself put back before it ended, then what the next start adds.
  own=$(leftovers)
  next_start
  why=$(leftovers)
  if [ -z "$why" ]; then clean=$((clean + 1)); else echo "  X kill $i:$why"; fi
  [ -n "$own" ] && echo "  X kill $i: the show's own end left:$own (put back by the next start)"
done
report "shows whose X server is killed, after the next start" $clean "$XKILLS"

exit $FAIL
