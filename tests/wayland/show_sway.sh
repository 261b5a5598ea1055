#!/usr/bin/env bash
# The full-screen show on Wayland, on a headless sway of its own: the black page, then the slide
# fitted on black on every output (grim screenshots against the slide scaled by ImageMagick); a key
# ends it with exit code 0 and nothing left; a pointer that appears under the show or moves
# 3 pixels does not, 10 pixels and a click do; the stop signals end it in order; an output added
# during the show gets a mirror, and one taken away takes its mirror alone; a second show on the same desktop exits at once, also without
# XDG_RUNTIME_DIR; swayidle starts it.
# Usage: show_sway.sh BRELINDE BRELINDE-REG SLIDES_DIR POINTER_TOOL
set -u
BIN=$1 REG=$2 SLIDES=$3 POINTER=$4
. "$(dirname "$0")/../e2e/show_lib.sh"
. "$(dirname "$0")/sway_lib.sh"
. "$(dirname "$0")/show_wayland_lib.sh"
unset DISPLAY
# A Wayland session has its runtime folder (the one-show lock lies beside sway's socket).
export XDG_RUNTIME_DIR="$WORK/session"
mkdir -m 700 "$XDG_RUNTIME_DIR"
JOURNALS="$XDG_STATE_HOME/brelinde"
SWAYIDLE_PID='' MOUSE_PID='' KEYBOARD_PID=''
trap 'stop_swayidle; stop_keyboard; stop_mouse; stop_sway; cleanup' EXIT
# alive PID: the process runs (not merely waits to be reaped).
alive() {
  local state
  state=$(ps -o stat= -p "$1") && [ "${state#Z}" = "$state" ]
}
# descendants PID: the processes below PID, the deepest first.
descendants() {
  local child
  for child in $(ps -o pid= --ppid "$1"); do
    descendants "$child"
    echo "$child"
  done
}
# no_own_show: swayidle has no show running below it (other runs on this machine may have theirs).
no_own_show() {
  local p
  for p in $(descendants "$SWAYIDLE_PID"); do
    [[ "$(ps -o args= -p "$p")" == "$BIN /s"* ]] && return 1
  done
  return 0
}
swayidle_gone() { ! alive "$SWAYIDLE_PID"; }
# swayidle -w waits for the show it started: one that did not end is ended for it.
stop_swayidle() {
  [ -n "$SWAYIDLE_PID" ] || return 0
  kill "$SWAYIDLE_PID" 2>/dev/null
  if ! wait_until 5 swayidle_gone; then
    local own
    mapfile -t own < <(descendants "$SWAYIDLE_PID")
    kill -9 "${own[@]}" "$SWAYIDLE_PID" 2>/dev/null
  fi
  wait "$SWAYIDLE_PID" 2>/dev/null
  SWAYIDLE_PID=
}

# The mouse: the pointer tool, plugged in for the whole run; pointer COMMAND waits for its "ok".
start_mouse() {
  coproc MOUSE { "$POINTER"; }
  local answer
  read -r -t 5 answer <&"${MOUSE[0]}" && [ "$answer" = ok ] || { echo "no virtual pointer"; exit 1; }
}
pointer() {
  local answer
  echo "$*" >&"${MOUSE[1]}"
  read -r -t 5 answer <&"${MOUSE[0]}" && [ "$answer" = ok ] || fail "pointer $*: $answer"
}
stop_mouse() {
  [ -n "$MOUSE_PID" ] && kill "$MOUSE_PID" 2>/dev/null && wait "$MOUSE_PID" 2>/dev/null
  MOUSE_PID=
}
# A keyboard plugged in for the whole run, as on a desktop: a wtype that only waits. Without it
# the seat has a keyboard only while a wtype runs, and a show that asks for the new keyboard too
# late for that wtype's key (a busy machine) never sees it.
start_keyboard() {
  wtype -s 3600000 &
  KEYBOARD_PID=$!
  wait_until 5 bash -c "swaymsg -t get_seats | grep -q '\"keyboard\"'" ||
    { echo "no virtual keyboard"; exit 1; }
}
stop_keyboard() {
  [ -n "$KEYBOARD_PID" ] && kill "$KEYBOARD_PID" 2>/dev/null && wait "$KEYBOARD_PID" 2>/dev/null
  KEYBOARD_PID=
}

# passes CHECK...: whether the check finds nothing wrong, quietly.
passes() {
  local FAIL=0
  "$@" >/dev/null
  [ "$FAIL" = 0 ]
}
# check_output_soon NAME W H X Y: as check_monitor, on fresh screenshots for up to 5 s (a new
# output may show grey for a while).
check_output_soon() {
  local end=$((SECONDS + 5))
  while [ $SECONDS -lt $end ]; do
    passes screenshot && passes check_monitor "$@" && break
  done
  screenshot && check_monitor "$@"
}

# A show that a failed case left running goes, with its files.
stop_stray_show() {
  [ -n "${SHOW_PID:-}" ] || return 0
  kill -9 "$SHOW_PID" 2>/dev/null
  wait "$SHOW_PID" 2>/dev/null
  SHOW_PID=
  rm -rf "${TMPDIR:?}"/*
}
start_show() {
  stop_stray_show
  set_values
  "$BIN" /s 2>"$WORK/stderr" &
  SHOW_PID=$!
}
# The first output black in a screenshot taken while the page is still the blank one.
black() {
  has_page && ! shows_slide && grim "$SHOT" && ! shows_slide && [ "$(region_max 1280x720+0+0)" = 0 ]
}

start_sway 'output HEADLESS-1 resolution 1280x720 position 0 0' \
  'output HEADLESS-2 resolution 1024x768 position 1280 0' \
  'output HEADLESS-3 resolution 800x600 position 2304 0'
start_mouse
start_keyboard

echo "one output: the black page, the slide, a key"
pointer to 640 360 1280x720
start_show
wait_until 10 has_page || fail "no page file"
wait_until 3 black || fail "the black page did not show"
if wait_until 10 shows_slide; then
  check_output_soon "HEADLESS-1" 1280 720 0 0
  # The pointer lay under the surface as it appeared: that alone is no input.
  still_running "the pointer under the new surface"
  wtype -s 150 a
  ended "a key"
else
  fail "no picture within 10 s"
fi

echo "the pointer: 3 pixels do not end the show, 10 do; a click does"
for case in "move 10 0" "click"; do
  start_show
  wait_until 10 shows_slide || fail "no picture within 10 s"
  pointer move 3 0
  pointer move 0 -3
  still_running "a move of 3 pixels"
  pointer "$case"
  ended "$case"
done

echo "the stop signals end the show in order"
for signal in TERM INT HUP; do
  start_show
  wait_until 10 has_page || fail "no page file"
  running || fail "$signal: the show did not start"
  kill -"$signal" "$SHOW_PID"
  ended "SIG$signal"
done

# The picture file's name is taken by a folder: the first picture cannot be written, and the
# error box comes up over the show, with the keyboard.
tick_error_show() {
  start_show
  wait_until 10 has_page || { fail "no page file"; return 1; }
  local picture
  picture=$(journal_files | grep '\.jpg$' | head -n1)
  [ -n "$picture" ] || { fail "the journal names no picture file"; return 1; }
  mkdir "$picture"
}
# The toolkit's box: a window of sway's titled as the application; seen when the middle of the
# first output, black under the show, is not.
has_box() { swaymsg -t get_tree | grep -q '"name": "Brelinde"'; }
box_seen() { grim "$SHOT" && [ "$(region_max 300x60+490+320)" != 0 ]; }

# Return reaches the box only when the show has let go of the keyboard; the show, which ends
# when its surface loses the keyboard, ends once the box is answered.
echo "an error in the show: the box over it, answered with Return or ended by SIGTERM"
for end in Return TERM; do
  tick_error_show || continue
  wait_until 10 has_box || { fail "$end: no error box; stderr: $(cat "$WORK/stderr")"; continue; }
  wait_until 3 box_seen || fail "$end: the box does not show over the show"
  grep -qF "kann nicht erstellt werden" "$WORK/stderr" || fail "$end: stderr: $(cat "$WORK/stderr")"
  if [ $end = Return ]; then wtype -s 150 -k Return; else kill -TERM "$SHOW_PID"; fi
  rmdir "$TMPDIR"/ins*.jpg 2>/dev/null
  wait_until 3 bash -c "! kill -0 $SHOW_PID 2>/dev/null"
  rmdir "$TMPDIR"/ins*.jpg 2>/dev/null
  ended "the error box, $end"
  has_box && fail "$end: the box outlived the show"
done

echo "a second show on the same desktop ends at once, with or without the runtime folder"
start_show
wait_until 10 has_page || fail "no page file"
# An idle daemon may start it without XDG_RUNTIME_DIR: the lock lies beside the socket.
for without in "" XDG_RUNTIME_DIR; do
  start_ns=$(date +%s%N)
  env ${without:+-u "$without"} timeout 10 "$BIN" /s 2>"$WORK/stderr2"
  code=$?
  [ "$code" = 0 ] || fail "the second show: exit code $code; $(cat "$WORK/stderr2")"
  [ -s "$WORK/stderr2" ] && fail "the second show: stderr: $(cat "$WORK/stderr2")"
  echo "  the second show${without:+ without $without} ended after $((($(date +%s%N) - start_ns) / 1000000)) ms"
done
running || fail "the first show ended"
wtype -s 150 a
ended "a key after the second show"

# What runs where the compositor offers no layer-shell: the toolkit's show through Qt's Wayland
# platform (reached here through the X11 choice with Qt told to use Wayland, as on a desktop whose
# DISPLAY is XWayland's): a full-screen window on the first output.
echo "the toolkit's show on Qt's Wayland platform, full screen"
start_xvfb "$WORK" 640x480
set_values
BRELINDE_PLATFORM=x11 QT_QPA_PLATFORM=wayland "$BIN" /s 2>"$WORK/stderr" &
SHOW_PID=$!
if wait_until 10 shows_slide; then
  wait_until 3 bash -c "swaymsg -t get_tree | grep -A12 '\"name\": \"Brelinde\"' | grep -q '\"fullscreen_mode\": 1'" ||
    fail "the toolkit's show is no full-screen window"
  check_output_soon "HEADLESS-1, the toolkit's window" 1280 720 0 0
  wtype -s 150 a
  ended "a key in the toolkit's show"
else
  fail "the toolkit's show: no picture within 10 s"
fi

echo "a compositor that cannot be reached: one line on stderr, the show on X11"
set_values
WAYLAND_DISPLAY="$WORK/no-compositor" "$BIN" /s 2>"$WORK/stderr" &
SHOW_PID=$!
wait_until 10 has_page || fail "no show on X11: $(cat "$WORK/stderr")"
grep -qF "Wayland-Compositor \"$WORK/no-compositor\" ist nicht erreichbar" "$WORK/stderr" ||
  fail "no line on stderr: $(cat "$WORK/stderr")"
wait_until 5 bash -c "xwininfo -root -children | grep -q '\"Brelinde\"'" || fail "no show window on X11"
xdotool key a
ended "a key in the X11 show"
stop_xvfb
unset DISPLAY

echo "two outputs, and one added during the show"
swaymsg create_output >/dev/null || fail "no second output"
pointer to 1500 300 2304x768
start_show
if wait_until 10 shows_slide; then
  check_output_soon "HEADLESS-1" 1280 720 0 0
  check_output_soon "HEADLESS-2, a mirror" 1024 768 1280 0
  swaymsg create_output >/dev/null || fail "no third output"
  check_output_soon "HEADLESS-3, added" 800 600 2304 0
  still_running "the outputs' changes"
  # A monitor switched off takes its mirror with it; the show and the other mirror go on.
  swaymsg output HEADLESS-3 disable >/dev/null || fail "HEADLESS-3 not disabled"
  still_running "an output taken away"
  check_output_soon "HEADLESS-1, after an output went" 1280 720 0 0
  check_output_soon "HEADLESS-2, after an output went" 1024 768 1280 0
  pointer move 10 0
  ended "a move over the mirror"
else
  fail "no picture within 10 s"
fi

echo "the dialog through Qt's Wayland platform; a preview says it needs an X server"
"$BIN" /c 2>"$WORK/stderr" &
DIALOG_PID=$!
wait_until 10 bash -c "swaymsg -t get_tree | grep -q '\"app_id\": \"brelinde\"'" ||
  fail "no dialog on sway: $(cat "$WORK/stderr")"
kill "$DIALOG_PID"
wait "$DIALOG_PID" 2>/dev/null
"$BIN" /p 123 2>"$WORK/stderr"
code=$?
[ "$code" = 1 ] || fail "/p without an X server: exit code $code"
grep -qF "X11-Fenster 123" "$WORK/stderr" || fail "/p without an X server: $(cat "$WORK/stderr")"

echo "swayidle starts the show"
stop_stray_show
reg_clear
swayidle -w timeout 2 "$BIN /s" >"$WORK/swayidle.log" 2>&1 &
SWAYIDLE_PID=$!
started=$SECONDS
wait_until 10 has_page || fail "swayidle did not start the show: $(cat "$WORK/swayidle.log")"
echo "  the show came after $((SECONDS - started)) s"
wait_until 3 black || fail "the black page did not show"
# On a busy machine the key can come before the new surface has the keyboard: it is typed again.
ended=
for _ in 1 2 3; do
  wtype -s 150 a
  wait_until 5 no_own_show && { ended=1; break; }
done
[ -n "$ended" ] || fail "a key did not end the show"
stop_swayidle
temp_folder_empty || { fail "swayidle: temp files left: $(ls "$TMPDIR")"; rm -rf "${TMPDIR:?}"/*; }

# A show that dies leaves its values and files to the next start of the program, whatever its
# mode: here a preview, which then says that it needs an X server.
next_start_puts_back() {
  "$BIN" /p 1 2>/dev/null
  temp_folder_empty || fail "$1: temp files left: $(ls "$TMPDIR")"
  values_as_before "$1"
}

echo "a show killed: the next start puts everything back"
start_show
wait_until 10 shows_slide || fail "no picture within 10 s"
kill -9 "$SHOW_PID"
wait "$SHOW_PID" 2>/dev/null
SHOW_PID=
expect_value "killed" "$MAIN_KEY" Page_Transitions "$(dword_hex 1)"
next_start_puts_back "after SIGKILL"

# The toolkit ends the process at once when its own connection breaks.
echo "the compositor gone during a show: the next start puts everything back"
start_show
wait_until 10 shows_slide || fail "no picture within 10 s"
stop_sway
wait_end
[ "$CODE" != timeout ] || fail "the compositor gone: the show runs on"
next_start_puts_back "the compositor gone"

[ $FAIL = 0 ] && echo "wayland show: all passed"
exit $FAIL
