# shellcheck shell=bash
# Sourced by every script that runs programs on an X display of its own (the end-to-end and Wine
# tests, the benchmarks, the screenshot tools): the one way to start an Xvfb and to wait for a
# condition. The server is never reset (-noreset), so the last client that leaves does not take
# the display's state with it, and every wait polls: no fixed pause stands in for readiness.

# wait_until SECONDS COMMAND...: true as soon as the command succeeds (tried every 50 ms), false
# once SECONDS have passed.
wait_until() {
  local end=$((SECONDS + $1))
  shift
  while [ $SECONDS -le $end ]; do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}

# find_windows SEARCH...: the ids of the windows `xdotool search SEARCH...` finds, one a line; false
# when there are none. xdotool dies of an X error (BadWindow) when a window goes away while it
# walks the tree, and then exits 1 as if nothing matched, which made a closing dialog look gone
# while it still held the input: such a walk is taken again.
find_windows() {
  local found
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    found=$(xdotool search "$@" 2>&1)
    [[ "$found" == *"X Error"* ]] && continue
    found=$(grep -E '^[0-9]+$' <<<"$found")
    [ -n "$found" ] && printf '%s\n' "$found"
    [ -n "$found" ]
    return
  done
  return 1
}

# wait_window SECONDS SEARCH...: the first window find_windows finds, as soon as there is one;
# false when there is none after SECONDS.
wait_window() {
  local end=$((SECONDS + $1)) found
  shift
  while [ $SECONDS -le $end ]; do
    found=$(find_windows "$@") && { head -n1 <<<"$found"; return 0; }
    sleep 0.05
  done
  return 1
}

# launch_xvfb DIR WIDTHxHEIGHT [XVFB ARGUMENTS...]: an Xvfb of depth 24 that picks a free display
# and tells us which; its log and display file in DIR. Sets LAUNCHED_PID and LAUNCHED_DISPLAY
# (":N"); false, with the log on stdout, when it is not up within 10 s.
launch_xvfb() {
  local dir=$1 size=$2
  shift 2
  rm -f "$dir/xvfb.display"
  Xvfb -displayfd 3 -screen 0 "${size}x24" "$@" -nolisten tcp -noreset \
    3>"$dir/xvfb.display" 2>"$dir/xvfb.log" &
  LAUNCHED_PID=$!
  if ! wait_until 10 test -s "$dir/xvfb.display"; then
    echo "Xvfb did not start"
    cat "$dir/xvfb.log"
    kill "$LAUNCHED_PID" 2>/dev/null
    return 1
  fi
  LAUNCHED_DISPLAY=":$(head -n1 "$dir/xvfb.display")"
}

# start_xvfb DIR WIDTHxHEIGHT [XVFB ARGUMENTS...]: the display of the run, as launch_xvfb: exports
# DISPLAY and sets XVFB_PID; the script ends with exit code 1 when the server does not start.
# Sourced twice (a script and its helper), it keeps a server already started.
XVFB_PID=${XVFB_PID:-}
start_xvfb() {
  launch_xvfb "$@" || exit 1
  XVFB_PID=$LAUNCHED_PID
  export DISPLAY=$LAUNCHED_DISPLAY
}

# stop_xvfb: ends the run's server (for the caller's EXIT trap too).
stop_xvfb() {
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  XVFB_PID=
}
