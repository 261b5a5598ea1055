#!/usr/bin/env bash
# The full-screen show on two monitors under a real window manager: an Xvfb of 2944 x 1080 split
# with `xrandr --setmonitor` into 1920 x 1080 (primary) and 1024 x 768 at 1920,200, openbox, a
# panel that asks to stay above and another client's window on the second monitor. The show's
# windows are unmanaged and cover both monitors with the photograph fitted on black; a mouse
# move of 10 pixels on the second monitor ends the show; monitor changes during a show are
# followed. Then the Xinerama fallback, on an Xvfb without RandR.
# Usage: show_monitors.sh BRELINDE BRELINDE-REG SLIDES_DIR DESK_WINDOW_TOOL
set -u
BIN=$1 REG=$2 SLIDES=$3 DESK_TOOL=$4
. "$(dirname "$0")/show_lib.sh"

trap 'stop_openbox; close_desk; cleanup' EXIT

DESK_PIDS=() DESK_FDS=()
# desk_window X Y W H RRGGBB [panel]: another client's window; its id goes to DESK_ID. A map
# request made while openbox still starts up can stay unanswered: then the window is made again.
desk_window() {
  local fifo pid fd
  DESK_ID=
  for _ in 1 2 3; do
    fifo="$WORK/desk$RANDOM"
    mkfifo "$fifo"
    "$DESK_TOOL" "$@" <"$fifo" >"$fifo.id" &
    pid=$!
    exec {fd}>"$fifo"
    if wait_until 3 test -s "$fifo.id"; then
      DESK_PIDS+=("$pid") DESK_FDS+=("$fd")
      DESK_ID=$(head -n1 "$fifo.id")
      return 0
    fi
    exec {fd}>&-
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  fail "desk window $* did not map"
  return 1
}
close_desk() {
  local fd pid
  for fd in "${DESK_FDS[@]}"; do exec {fd}>&-; done
  for pid in "${DESK_PIDS[@]}"; do wait "$pid" 2>/dev/null; done
  DESK_FDS=() DESK_PIDS=()
}

# ---- Screens ----------------------------------------------------------------------------------

# show_windows: the show's top-level windows as "WxH+X+Y" lines, sorted.
show_windows() {
  xwininfo -root -children | sed -n 's/^ *0x[0-9a-f]* "Brelinde": ("brelinde" "Brelinde")  \([0-9x+]*\)  .*/\1/p' | sort
}
expect_windows() {  # expect_windows WHAT GEOMETRY...: exactly these, within 3 s
  local want; want=$(printf '%s\n' "${@:2}" | sort)
  wait_until 3 bash -c "[ \"\$(xwininfo -root -children | sed -n 's/^ *0x[0-9a-f]* \"Brelinde\": (\"brelinde\" \"Brelinde\")  \([0-9x+]*\)  .*/\1/p' | sort)\" = \"$want\" ]" ||
    fail "$1: show windows $(show_windows | tr '\n' ' '), expected $(tr '\n' ' ' <<<"$want")"
}

# ---- Two monitors under openbox ---------------------------------------------------------------

start_xvfb "$WORK" 2944x1080
xrandr --setmonitor first 1920/508x1080/286+0+0 screen >/dev/null
xrandr --setmonitor second 1024/270x768/203+1920+200 none >/dev/null
xrandr --output screen --primary
export HOME="$WORK"
start_openbox

echo "two monitors under openbox, with a panel and another window"
desk_window 0 0 1920 40 00FF01 panel
PANEL=${DESK_ID:-0}
desk_window 1920 200 1024 768 FF00FE
xdotool mousemove 2400 584
if start_show; then
  expect_windows "two monitors" 1920x1080+0+0 1024x768+1920+200
  # Unmanaged: children of the root, not of a frame of openbox, and override-redirect.
  for win in $(xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) "Brelinde": ("brelinde".*/\1/p'); do
    xwininfo -id "$win" -all | grep -q 'Override Redirect State: yes' || fail "window $win is managed"
  done
  xwininfo -id "$PANEL" -tree | grep -q 'Parent window id: 0x[0-9a-f]* (the root window)' &&
    fail "openbox did not manage the panel"
  screenshot
  check_monitor first 1920 1080 0 0
  check_monitor second 1024 768 1920 200
  [ "$(colour_count 1920x1080+0+0 00FF01)" = 0 ] || fail "the panel shows through"
  [ "$(colour_count 1024x768+1920+200 FF00FE)" = 0 ] || fail "the other window shows through"
  # A move of 10 pixels on the second monitor ends the show.
  xdotool mousemove 2410 584
  wait_end
  [ "$CODE" = 0 ] || fail "a mouse move on the second monitor: exit code $CODE"
  temp_folder_empty || fail "temp files left: $(ls "$TMPDIR")"
fi
close_desk

echo "monitor changes during the show"
xdotool mousemove 100 100
if start_show; then
  expect_windows "at the start" 1920x1080+0+0 1024x768+1920+200
  xrandr --delmonitor second
  expect_windows "the second monitor removed" 1920x1080+0+0
  # A monitor of another name with the same output takes the first one's place.
  xrandr --setmonitor resized 1600/423x900/238+0+0 screen >/dev/null
  expect_windows "the first monitor resized" 1600x900+0+0
  sleep 0.3
  screenshot
  check_monitor "first, resized" 1600 900 0 0
  xrandr --setmonitor third 1280/338x1024/270+1600+0 none >/dev/null
  expect_windows "a monitor added" 1600x900+0+0 1280x1024+1600+0
  sleep 0.3
  screenshot
  check_monitor "third, added" 1280 1024 1600 0
  # The next picture is built for the show window's new size.
  page=$(page_file)
  before=$(date -r "$page" +%s%N)
  wait_until 10 bash -c "[ \$(date -r '$page' +%s%N) != $before ]" || fail "no next picture"
  grep -q '<td width="1600" height="900"' "$(page_file)" || fail "the next page is not for 1600x900: $(cat "$(page_file)")"
  # All outputs off: no monitor at all; the show goes on at its last size.
  xrandr --delmonitor third
  xrandr --delmonitor resized
  expect_windows "back to the whole screen" 2944x1080+0+0
  xrandr --output screen --off 2>/dev/null
  xrandr --listmonitors | grep -q '^Monitors: 0' || fail "the output is not off: $(xrandr --listmonitors)"
  sleep 1.5
  expect_windows "no monitor" 2944x1080+0+0
  xrandr --output screen --auto
  running || fail "the show ended during the monitor changes"
  end_with_key
fi
stop_openbox
stop_xvfb

# Xvfb's Xinerama puts every screen at 0,0: the second head lies inside the first, so the show
# window covers the first and no mirror sits over it.
echo "Xinerama without RandR"
start_xvfb "$WORK" 1920x1080 +xinerama -extension RANDR -screen 1 1024x768x24
xdpyinfo -ext XINERAMA | grep -q 'head #1: 1024x768 @ 0,0' || fail "no second Xinerama head"
if start_show; then
  expect_windows "Xinerama" 1920x1080+0+0
  screenshot
  check_monitor "Xinerama head 0" 1920 1080 0 0
  end_with_key
fi

[ $FAIL = 0 ] && echo "monitors: all passed"
exit $FAIL
