#!/usr/bin/env bash
# Runs the full-screen show on an Xvfb of its own at 1920 x 1080 and prints what it costs: the
# CPU share of one core between transitions and during them (of the program, and of the X server
# that takes its frames), the frames per second during transitions (in every view), the time from
# start to the blank page on the screen, and the peak memory.
# Usage: bench/show_run.sh [BRELINDE] [SECONDS] [EFFECT] [MONITORS]
#   BRELINDE defaults to build/brelinde, SECONDS to 45 (at least 30), EFFECT to the stored default,
#   MONITORS to 1: 2 adds a monitor of 1024 x 768 to the right, 3 one more of 1920 x 1080 (the
#   size of the first: it shares the first one's frames). The screen is split with
#   `xrandr --setmonitor`.
# The page view's frames are counted through BRELINDE_FRAME_LOG (one line per painted frame).
# BRELINDE_FOLDER=DIR shows a picture folder instead of the built-in pictures; the catalogue of
# the folder goes to a fresh cache folder, or to BENCH_CACHE=DIR when set (a second start keeps it).
set -euo pipefail
BIN=${1:-build/brelinde}
DURATION=${2:-45}
EFFECT=${3:-}
MONITORS=${4:-1}
case $MONITORS in
  1) SCREEN=1920x1080 ;;
  2) SCREEN=2944x1080 ;;
  3) SCREEN=4864x1080 ;;
  *) echo "MONITORS is 1, 2 or 3"; exit 1 ;;
esac
[ -x "$BIN" ] || { echo "no program at $BIN (build first)"; exit 1; }
[ "$DURATION" -ge 30 ] || { echo "run at least 30 s"; exit 1; }
REG="$(dirname "$BIN")/tools/brelinde-reg/brelinde-reg"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/brelinde-bench-XXXXXX")
# shellcheck source=tests/support/xvfb.sh
. "$(dirname "$0")/../tests/support/xvfb.sh"
SHOW_PID=''
cleanup() {
  [ -n "$SHOW_PID" ] && kill -9 "$SHOW_PID" 2>/dev/null
  stop_xvfb
  rm -rf "$WORK"
}
trap cleanup EXIT
export TMPDIR="$WORK/tmp" XDG_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state" XDG_RUNTIME_DIR="$WORK/runtime"
export XDG_CACHE_HOME="${BENCH_CACHE:-$WORK/cache}"
mkdir -p "$TMPDIR" "$XDG_CONFIG_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

start_xvfb "$WORK" "$SCREEN"
if [ "$MONITORS" -gt 1 ]; then
  xrandr --setmonitor first 1920/508x1080/286+0+0 screen >/dev/null
  xrandr --setmonitor second 1024/270x768/203+1920+0 none >/dev/null
  [ "$MONITORS" -gt 2 ] && xrandr --setmonitor third 1920/508x1080/286+2944+0 none >/dev/null
  xrandr --output screen --primary
fi

if [ -n "$EFFECT" ]; then
  "$REG" add 'HKCU\Software\Kaltvor\Kaltvor - Brelinde' /v Effect /t REG_DWORD /d "$EFFECT" /f >/dev/null
fi

# shellcheck source=bench/show_sampling.sh
. "$(dirname "$0")/show_sampling.sh"
PAGES_DIR=$TMPDIR
measure_show "$XVFB_PID" -v screen="$SCREEN" -v monitors="$MONITORS" -v server=
first_picture
