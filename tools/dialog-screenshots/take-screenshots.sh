#!/usr/bin/env bash
# Takes the README's pictures of the settings dialog under a real window manager: an Xvfb and
# openbox of their own, then dialog-screenshots.
#   take-screenshots.sh TOOL [FOLDER]    TOOL: the built dialog-screenshots; FOLDER: docs
set -u
TOOL=$1
FOLDER=${2:-docs}
# shellcheck source=tests/support/xvfb.sh
. "$(dirname "$0")/../../tests/support/xvfb.sh"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/brelinde-screenshots-XXXXXX")
WM_PID=
finish() {
  [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null && wait "$WM_PID" 2>/dev/null
  stop_xvfb
  rm -rf "$WORK"
}
trap finish EXIT
export XDG_CONFIG_HOME="$WORK/config" XDG_CACHE_HOME="$WORK/cache" XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -p "$XDG_CONFIG_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"

start_xvfb "$WORK" 1024x768

openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
WM_PID=$!
wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_until 10 wm_up || { echo "openbox did not start"; cat "$WORK/openbox.log"; exit 1; }

"$TOOL" "$FOLDER"
