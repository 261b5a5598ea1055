#!/usr/bin/env bash
# Takes the README's pictures of the settings dialog under a real window manager: an Xvfb and
# openbox of their own, then dialog-screenshots.
#   take-screenshots.sh TOOL [FOLDER]    TOOL: the built dialog-screenshots; FOLDER: docs
set -u
TOOL=$1
FOLDER=${2:-docs}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/brelinde-screenshots-XXXXXX")
XVFB_PID=
WM_PID=
finish() {
  [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null && wait "$WM_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap finish EXIT
export XDG_CONFIG_HOME="$WORK/config" XDG_CACHE_HOME="$WORK/cache" XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -p "$XDG_CONFIG_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XVFB_PID=$!
for _ in $(seq 200); do
  [ -s "$WORK/display" ] && break
  sleep 0.05
done
[ -s "$WORK/display" ] || { echo "Xvfb did not start"; cat "$WORK/xvfb.log"; exit 1; }
DISPLAY=":$(head -n1 "$WORK/display")"
export DISPLAY

openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
WM_PID=$!
for _ in $(seq 200); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
  { echo "openbox did not start"; cat "$WORK/openbox.log"; exit 1; }

"$TOOL" "$FOLDER"
