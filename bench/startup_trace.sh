#!/usr/bin/env bash
# Where the time from start to the first page on the screen goes: runs the full-screen show RUNS
# times on an Xvfb of its own at 1920 x 1080, each until its first page is painted, with
# BRELINDE_STARTUP_TRACE set, and prints for every step of start-up (the program's main, the
# journals replayed, the toolkit, the window, the settings read, the mirrors, the first page
# rendered and painted) the median time since the process was started, with each run's figure.
# Usage: bench/startup_trace.sh [PROGRAM] [RUNS]
#   PROGRAM defaults to build/brelinde; a Windows build's Brelinde.scr runs under Wine (a fresh
#   prefix in a temp folder, made before the first run; BENCH_WINEPREFIX=folder uses that one).
#   RUNS defaults to 5.
set -euo pipefail
BIN=${1:-build/brelinde}
RUNS=${2:-5}
[ -f "$BIN" ] || { echo "no program at $BIN (build first)"; exit 1; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/brelinde-startup-XXXXXX")
XVFB_PID='' SHOW_PID='' WINE=''
cleanup() {
  [ -n "$SHOW_PID" ] && kill -9 "$SHOW_PID" 2>/dev/null
  [ -n "$WINE" ] && wineserver -k 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
RUN=("$BIN")
case $BIN in
  *.scr)
    WINE=1
    # shellcheck source=cmake/windows/wine-loader.sh
    . "$(dirname "$0")/../cmake/windows/wine-loader.sh"
    LOADER=$(wine_loader "$BIN")
    export WINEPREFIX=${BENCH_WINEPREFIX:-$WORK/prefix} WINEARCH=win64 WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    RUN=("$LOADER" "$BIN")
    ;;
  *)
    export TMPDIR="$WORK/tmp" XDG_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state" XDG_RUNTIME_DIR="$WORK/runtime"
    mkdir -p "$TMPDIR" "$XDG_CONFIG_HOME"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    unset QT_QPA_PLATFORM
    ;;
esac

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$WORK/display" 2>/dev/null &
XVFB_PID=$!
for _ in $(seq 200); do [ -s "$WORK/display" ] && break; sleep 0.05; done
DISPLAY=":$(head -n1 "$WORK/display")"
export DISPLAY
if [ -n "$WINE" ]; then
  # The prefix's server stays for all runs, as it does on a desktop where Wine is in use.
  wineserver -k 2>/dev/null || true
  [ -d "$WINEPREFIX" ] || echo "making a Wine prefix in $WINEPREFIX"
  wineboot --init >/dev/null 2>&1
  wineserver -w
  wineserver -p
fi

painted() { tr -d '\r' <"$1" 2>/dev/null | grep -q ' first page painted$'; }
for run in $(seq "$RUNS"); do
  TRACE="$WORK/trace.$run"
  : >"$TRACE"
  echo "start $(date +%s%N)" >"$WORK/start.$run"
  BRELINDE_STARTUP_TRACE=1 "${RUN[@]}" /s 2>"$TRACE" >/dev/null &
  SHOW_PID=$!
  for _ in $(seq 600); do painted "$TRACE" && break; sleep 0.05; done
  painted "$TRACE" || { echo "run $run: no page painted in 30 s"; cat "$TRACE"; exit 1; }
  # A key ends the show in order, so that the next run finds nothing to replay.
  sleep 0.5
  xdotool key a
  for _ in $(seq 200); do kill -0 "$SHOW_PID" 2>/dev/null || break; sleep 0.05; done
  kill -9 "$SHOW_PID" 2>/dev/null || true
  wait "$SHOW_PID" 2>/dev/null || true
  SHOW_PID=
done

echo "start-up of $BIN, $RUNS runs: ms since the process was started (median; each run)"
for run in $(seq "$RUNS"); do
  cat "$WORK/start.$run"
  tr -d '\r' <"$WORK/trace.$run" | grep '^brelinde: start-up ' | cut -d' ' -f3-
  echo end
done | awk '
  $1 == "start" { start = $2; next }
  $1 == "end" { next }
  {
    step = $2; for (i = 3; i <= NF; i++) step = step " " $i
    if (!(step in n)) order[++steps] = step
    ms[step, ++n[step]] = ($1 - start) / 1e6
  }
  END {
    for (s = 1; s <= steps; s++) {
      step = order[s]; k = n[step]; list = ""
      for (i = 1; i <= k; i++) { v[i] = ms[step, i]; list = list sprintf(" %.0f", v[i]) }
      for (i = 2; i <= k; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
      median = k % 2 ? v[(k + 1) / 2] : (v[k / 2] + v[k / 2 + 1]) / 2
      printf "  %-22s %6.0f ms  (%s )\n", step, median, list
    }
  }'
