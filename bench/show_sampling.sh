# shellcheck shell=bash
# Sourced by the show runs (bench/show_run*.sh): the CPU samples of the show and of the processes
# that take its frames, and the figures of a run (bench/show_figures.awk). The caller sets WORK,
# DURATION and, for measure_show, BIN.
BENCH_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# cpu_ns PID prints the nanoseconds that all threads of process PID have spent on a core
# (schedstat), far finer than the clock ticks of stat, which are a tenth of a 100 ms sample step.
cpu_ns() {
  local sum=0 task ns _
  for task in /proc/"$1"/task/*/schedstat; do
    read -r ns _ <"$task" 2>/dev/null && sum=$((sum + ns))
  done
  echo "$sum"
}

# sample_show PID...: from START, every 100 ms for DURATION s or until the show (SHOW_PID) ends, a
# line "<ns> <show CPU ns> <CPU ns of each PID>" in SAMPLES (and on_sample called, where the caller
# defines it); then PEAK_KB is the show's peak memory.
sample_show() {
  local end=$((START + DURATION * 1000000000)) line pid
  while [ "$(date +%s%N)" -lt "$end" ] && kill -0 "$SHOW_PID" 2>/dev/null; do
    line="$(date +%s%N) $(cpu_ns "$SHOW_PID")"
    for pid in "$@"; do line+=" $(cpu_ns "$pid")"; done
    echo "$line" >>"$SAMPLES"
    on_sample
    sleep 0.1
  done
  PEAK_KB=$(awk '/^VmHWM:/ {print $2}' "/proc/$SHOW_PID/status")
}

# With PAGES_DIR set (the show's temp folder), BLANK_AT and PICTURE_AT are the times at which the
# first page file and the first picture file appeared there: the blank page, then the first
# picture's tick. first_picture prints the time between them.
BLANK_AT='' PICTURE_AT=''
on_sample() {
  [ -n "${PAGES_DIR:-}" ] || return 0
  if [ -z "$BLANK_AT" ] && compgen -G "$PAGES_DIR/ins*.htm" >/dev/null; then BLANK_AT=$(date +%s%N); fi
  if [ -z "$PICTURE_AT" ] && compgen -G "$PAGES_DIR/ins*.jpg" >/dev/null; then PICTURE_AT=$(date +%s%N); fi
  return 0
}
first_picture() {
  if [ -n "$BLANK_AT" ] && [ -n "$PICTURE_AT" ]; then
    echo "first picture after the blank page: $(((PICTURE_AT - BLANK_AT) / 1000000)) ms (polled every 100 ms)"
  fi
}

# BENCH_KEEP=folder keeps the frame log and the CPU samples there.
keep_samples() {
  [ -n "${BENCH_KEEP:-}" ] && cp "$LOG" "$SAMPLES" "$BENCH_KEEP"/ 2>/dev/null
  true
}

# show_figures AWK_ARGS...: the figures of the run (screen, monitors, server, compositor).
show_figures() {
  awk -f "$BENCH_DIR/show_figures.awk" -v start="$START" -v peak_kb="$PEAK_KB" \
    -v duration="$DURATION" "$@" "$LOG" "$SAMPLES"
}

# measure_show FRAMES_PID AWK_ARGS...: runs BIN /s with its frame log for DURATION s beside the
# process that takes its frames (the X server or the compositor), ends it with SIGTERM and prints
# the figures.
measure_show() {
  local frames_pid=$1
  shift
  LOG="$WORK/frames.log" SAMPLES="$WORK/cpu.samples"
  : >"$LOG"
  START=$(date +%s%N)
  BRELINDE_FRAME_LOG="$LOG" "$BIN" /s 2>"$WORK/stderr" &
  SHOW_PID=$!
  sample_show "$frames_pid"
  kill -TERM "$SHOW_PID"
  wait "$SHOW_PID" || true
  SHOW_PID=
  keep_samples
  show_figures "$@"
}
