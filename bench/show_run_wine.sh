#!/usr/bin/env bash
# Runs Brelinde.scr /s under Wine on an Xvfb of its own at 1920 x 1080 and prints what it costs,
# with the same figures as bench/show_run.sh (bench/show_figures.awk): frames per second during
# transitions, the CPU share of one core during and between transitions of the show, of the X
# server and of wineserver, the time to the blank page, the peak memory.
# Usage: bench/show_run_wine.sh SCR [SECONDS] [EFFECT] [MONITORS]
#   SCR is a Windows build's Brelinde.scr (build-windows/x86_64/Brelinde.scr), SECONDS 45 by
#   default (at least 30). A fresh Wine prefix is made in a temp folder (about half a minute);
#   BENCH_WINEPREFIX=folder uses that one instead. MONITORS as in show_run.sh (1, 2 or 3: 1024 x
#   768 beside, then another 1920 x 1080). Wine takes them from Xinerama where the X server has
#   no RandR: a stand-in library (tests/win32/fake_xinerama.c) gives the heads, which only the
#   64-bit Wine loads. BRELINDE_FOLDER=DIR (a Linux path) shows that picture folder, as in
#   show_run.sh; its catalogue stays in the prefix, so BENCH_WINEPREFIX gives a second start.
# `wine X.scr` would run the program through start.exe: the bench starts Wine's loader for the
# program's word size directly (cmake/windows/wine-loader.sh chooses it) and measures the process
# whose command line is the program.
set -euo pipefail
SCR=${1:?usage: show_run_wine.sh SCR [SECONDS] [EFFECT] [MONITORS]}
DURATION=${2:-45}
EFFECT=${3:-}
MONITORS=${4:-1}
case $MONITORS in
  1) SCREEN=1920x1080 HEADS= ;;
  2) SCREEN=2944x1080 HEADS=1920x1080+0+0,1024x768+1920+0 ;;
  3) SCREEN=4864x1080 HEADS=1920x1080+0+0,1024x768+1920+0,1920x1080+2944+0 ;;
  *) echo "MONITORS is 1, 2 or 3"; exit 1 ;;
esac
[ -f "$SCR" ] || { echo "no program at $SCR (make windows first)"; exit 1; }
[ "$DURATION" -ge 30 ] || { echo "run at least 30 s"; exit 1; }
# shellcheck source=cmake/windows/wine-loader.sh
. "$(dirname "$0")/../cmake/windows/wine-loader.sh"
[ -n "$(wine_machine "$SCR")" ] || { echo "$SCR is no Windows program"; exit 1; }
LOADER=$(wine_loader "$SCR")

WORK=$(mktemp -d "${TMPDIR:-/tmp}/brelinde-wine-bench-XXXXXX")
# shellcheck source=tests/support/xvfb.sh
. "$(dirname "$0")/../tests/support/xvfb.sh"
SHOW_PID='' LAUNCHER=''
# Every step goes on when the one before finds nothing to end (set -e holds in the trap too: a
# failed kill of a show that a key already ended left the server and the X server running).
cleanup() {
  [ -z "$SHOW_PID" ] || kill -9 "$SHOW_PID" 2>/dev/null || true
  [ -z "$LAUNCHER" ] || kill -9 "$LAUNCHER" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  [ -z "$XVFB_PID" ] || kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
export WINEPREFIX=${BENCH_WINEPREFIX:-$WORK/prefix} WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# The program under a name of this run: its process is found by its command line.
cp "$SCR" "$WORK/Brelinde.scr"

XVFB_ARGS=()
if [ -n "$HEADS" ]; then
  cc -shared -fPIC -O2 -o "$WORK/libXinerama.so.1" "$(dirname "$0")/../tests/win32/fake_xinerama.c"
  export LD_LIBRARY_PATH="$WORK${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" BRELINDE_TEST_HEADS=$HEADS
  XVFB_ARGS=(-extension RANDR)
fi
start_xvfb "$WORK" "$SCREEN" "${XVFB_ARGS[@]}"
# The prefix's server and its desktop on this display.
wineserver -k 2>/dev/null || true
[ -d "$WINEPREFIX" ] || echo "making a Wine prefix in $WINEPREFIX"
wineboot --init >/dev/null 2>&1
wineserver -w
# A server that stays for the run, so that it can be measured from the start.
wineserver -p
if [ -n "$EFFECT" ]; then
  wine reg add 'HKCU\Software\Kaltvor\Kaltvor - Brelinde' /v Effect /t REG_DWORD /d "$EFFECT" /f >/dev/null 2>&1
fi
SERVER_PID=
for p in $(pgrep -x 'wineserver(64)?' || true); do
  if { tr '\0' '\n' <"/proc/$p/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then SERVER_PID=$p; fi
done
[ -n "$SERVER_PID" ] || { echo "no wineserver for $WINEPREFIX"; exit 1; }

if [ -n "${BRELINDE_FOLDER:-}" ]; then
  BRELINDE_FOLDER=$(winepath -w "$BRELINDE_FOLDER" 2>/dev/null)
  export BRELINDE_FOLDER
fi
# The show's temp folder, where its page and picture files appear.
PAGES_DIR=$(winepath -u "$(wine cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')" 2>/dev/null)

LOG="$WORK/frames.log" SAMPLES="$WORK/cpu.samples"
: >"$LOG"
FRAME_LOG=$(winepath -w "$LOG")
[ -n "$FRAME_LOG" ] || { echo "winepath does not name $LOG"; exit 1; }
START=$(date +%s%N)
BRELINDE_FRAME_LOG=$FRAME_LOG "$LOADER" "$WORK/Brelinde.scr" /s >/dev/null 2>&1 &
LAUNCHER=$!
# Its command line names it by the Unix path given, or by the Windows one under start.exe.
NAME="$(basename "$WORK")(/|\\\\)Brelinde.scr /s"
for _ in $(seq 200); do
  SHOW_PID=$(pgrep -f "$NAME" | head -n1 || true)
  [ -n "$SHOW_PID" ] && break
  sleep 0.05
done
[ -n "$SHOW_PID" ] || { echo "the show's process did not start"; exit 1; }
echo "loader $LOADER; the show is process $SHOW_PID$([ "$SHOW_PID" = "$LAUNCHER" ] && echo ' (the loader itself)')"

# CPU time of the show, the X server and wineserver every 100 ms.
# shellcheck source=bench/show_sampling.sh
. "$(dirname "$0")/show_sampling.sh"
sample_show "$XVFB_PID" "$SERVER_PID"
# A key ends the show as a user would, so that it leaves no temp files or journal for the next run
# in a kept prefix (a killed show's files would be found at once by that run).
xdotool key a
for _ in $(seq 100); do kill -0 "$SHOW_PID" 2>/dev/null || break; sleep 0.05; done
kill -0 "$SHOW_PID" 2>/dev/null && echo "the show did not end on a key"
keep_samples
show_figures -v screen="$SCREEN" -v monitors="$MONITORS" -v server=wineserver
first_picture
