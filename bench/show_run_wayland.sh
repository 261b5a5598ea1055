#!/usr/bin/env bash
# The running show on Wayland beside the one on X11, at the same size with the same transition:
# first bench/show_run.sh on Xvfb, then the show on a headless sway (pixman, one output of
# 1920 x 1080) with the CPU of the program and of sway, the frames per second during transitions
# (frames paced by the compositor's frame callbacks), the time to the blank page and the peak
# memory.
# Usage: bench/show_run_wayland.sh [BRELINDE] [SECONDS] [EFFECT]
#   as bench/show_run.sh; EFFECT defaults to 23 (the fade).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${1:-build/brelinde}
DURATION=${2:-45}
EFFECT=${3:-23}
[ -x "$BIN" ] || { echo "no program at $BIN (build first)"; exit 1; }
[ "$DURATION" -ge 30 ] || { echo "run at least 30 s"; exit 1; }
REG="$(dirname "$BIN")/tools/brelinde-reg/brelinde-reg"

echo "== X11"
"$HERE/show_run.sh" "$BIN" "$DURATION" "$EFFECT"
echo
echo "== Wayland"

set +eu
# shellcheck source=tests/e2e/show_lib.sh
. "$HERE/../tests/e2e/show_lib.sh"
# shellcheck source=tests/wayland/sway_lib.sh
. "$HERE/../tests/wayland/sway_lib.sh"
# shellcheck source=bench/cpu_ns.sh
. "$HERE/cpu_ns.sh"
set -eu
unset DISPLAY
trap 'stop_sway; cleanup' EXIT
start_sway 'output HEADLESS-1 resolution 1920x1080 position 0 0'
"$REG" add 'HKCU\Software\Kaltvor\Kaltvor - Brelinde' /v Effect /t REG_DWORD /d "$EFFECT" /f >/dev/null

LOG="$WORK/frames.log" SAMPLES="$WORK/cpu.samples"
: >"$LOG"
START=$(date +%s%N)
BRELINDE_FRAME_LOG="$LOG" "$BIN" /s 2>"$WORK/stderr" &
SHOW_PID=$!
END=$((START + DURATION * 1000000000))
while [ "$(date +%s%N)" -lt "$END" ] && kill -0 "$SHOW_PID" 2>/dev/null; do
  echo "$(date +%s%N) $(cpu_ns "$SHOW_PID") $(cpu_ns "$SWAY_PROC")" >>"$SAMPLES"
  sleep 0.1
done
PEAK_KB=$(awk '/^VmHWM:/ {print $2}' "/proc/$SHOW_PID/status")
kill -TERM "$SHOW_PID"
wait "$SHOW_PID" || true
SHOW_PID=
awk -f "$HERE/show_figures.awk" -v start="$START" -v peak_kb="$PEAK_KB" -v duration="$DURATION" \
  -v screen=1920x1080 -v monitors=1 -v server= -v compositor=sway "$LOG" "$SAMPLES"
