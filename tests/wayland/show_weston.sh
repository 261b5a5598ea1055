#!/usr/bin/env bash
# The full-screen show on a Wayland compositor without layer-shell: weston, on two outputs (its X11
# backend, each output a window of an Xvfb). The show says so on stderr and runs as full-screen
# windows of Qt's Wayland platform, the show window on the first output and a mirror on the
# second, each with the slide fitted on black; the compositor's handing of the keyboard to the
# mirror ends nothing; a 3-pixel move of the pointer does not end it, a 10-pixel one and a key do,
# with exit code 0, nothing left and the values as before.
# Usage: show_weston.sh BRELINDE BRELINDE-REG SLIDES_DIR
set -u
BIN=$1 REG=$2 SLIDES=$3
. "$(dirname "$0")/../e2e/show_lib.sh"
. "$(dirname "$0")/show_wayland_lib.sh"

WESTON_PID=
stop_weston() {
  [ -n "$WESTON_PID" ] && kill "$WESTON_PID" 2>/dev/null && wait "$WESTON_PID" 2>/dev/null
  WESTON_PID=
}
trap 'stop_weston; cleanup' EXIT

# The outputs: 1280 x 720 each, side by side on the Xvfb (the second window moved to x = 1300).
start_xvfb "$WORK" 2600x760
export XDG_RUNTIME_DIR="$WORK/session"
mkdir -m 700 "$XDG_RUNTIME_DIR"
weston --backend=x11-backend.so --output-count=2 --width=1280 --height=720 --use-pixman \
  --socket=wayland-brelinde --idle-time=0 >"$WORK/weston.log" 2>&1 &
WESTON_PID=$!
export WAYLAND_DISPLAY=wayland-brelinde
output_window() {
  xwininfo -root -children | sed -n "s/^ *\(0x[0-9a-f]*\) \"Weston Compositor - screen$1\".*/\1/p"
}
wait_until 10 test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ||
  { echo "weston did not start"; cat "$WORK/weston.log"; exit 1; }
second_output() { [ -n "$(output_window 1)" ]; }
wait_until 10 second_output || { echo "no second output"; exit 1; }
xdotool windowmove --sync "$(output_window 1)" 1300 0
# The pointer rests on the first output before the show: it is the way keys reach weston.
xdotool mousemove --sync 600 300

start_show() {
  set_values
  env -u DISPLAY "$BIN" /s 2>"$WORK/stderr" &
  SHOW_PID=$!
}

echo "two outputs, a move of 3 pixels and one of 10"
start_show
if wait_until 10 shows_slide; then
  grep -qF "wlr-layer-shell" "$WORK/stderr" || fail "no line on stderr: $(cat "$WORK/stderr")"
  screenshot && check_monitor "the first output, the show window" 1280 720 0 0
  screenshot && check_monitor "the second output, a mirror" 1280 720 1300 0
  running || fail "the show ended by itself: $(cat "$WORK/stderr")"
  xdotool mousemove_relative --sync 3 0
  still_running "a move of 3 pixels"
  xdotool mousemove_relative --sync 10 0
  ended "a move of 10 pixels"
else
  fail "no picture within 10 s: $(cat "$WORK/stderr")"
fi

echo "a key"
start_show
if wait_until 10 shows_slide; then
  running || fail "the show ended by itself: $(cat "$WORK/stderr")"
  xdotool key a
  ended "a key"
else
  fail "no picture within 10 s: $(cat "$WORK/stderr")"
fi

[ $FAIL = 0 ] && echo "weston show: all passed"
exit $FAIL
