#!/usr/bin/env bash
# shellcheck disable=SC2016  # the sh -c and awk programs are meant literally
# The settings dialog of the real program as a window manager frames it: openbox on an Xvfb of our
# own. The caption the manager is given, the decorations and functions the dialog asks for, the
# open transition list with its scroll bar, and the close command of the manager.
set -u
BIN=$1
REG=$2
GRAB=$3
. "$(dirname "$0")/show_lib.sh"
WM_PID=
HOST_PID=
end_all() {
  [ -n "$HOST_PID" ] && kill "$HOST_PID" 2>/dev/null && wait "$HOST_PID" 2>/dev/null
  [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null && wait "$WM_PID" 2>/dev/null
  cleanup
}
trap end_all EXIT
die() { echo "FAIL: $*"; exit 1; }
check() { if ! eval "$1"; then fail "$2"; fi; }

start_xvfb "$WORK" 1280x1024
export QT_QPA_PLATFORM=xcb XDG_CACHE_HOME="$WORK/cache"
key='HKCU\Software\Kaltvor\Kaltvor - Brelinde'

# The manager announces itself on the root window (EWMH); without it this run shows nothing.
openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
WM_PID=$!
wm_name() {
  local check
  check=$(xprop -root -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*# \(0x[0-9a-f]*\).*/\1/p')
  [ -n "$check" ] && xprop -id "$check" -notype _NET_WM_NAME 2>/dev/null | sed -n 's/^[^=]*= //p'
}
wm_running() { kill -0 "$WM_PID" 2>/dev/null && [ "$(wm_name)" = '"Openbox"' ]; }
wait_until 10 wm_running || die "openbox is not running: $(cat "$WORK/openbox.log")"
echo "window manager: $(wm_name)"

# prop WINDOW NAME: the property's value as xprop prints it, without its name.
prop() { xprop -id "$1" -notype "$2" 2>/dev/null | sed -n 's/^[^=]*= //p'; }

# Starts the program with ARGS, waits for a window whose name matches PATTERN; sets win.
start() {
  local pattern=$1; shift
  "$BIN" "$@" >"$WORK/out" 2>"$WORK/err" &
  SHOW_PID=$!
  win=$(wait_window 10 --onlyvisible --name "$pattern")
  [ -n "$win" ] || die "no window '$pattern' for '$*': $(cat "$WORK/err")"
  sleep 0.3  # let the manager frame it and give it the focus
}

# check_caption WINDOW TEXT: the caption in both the EWMH and the ICCCM property, exactly.
check_caption() {
  local w=$1 want="\"$2\""
  check '[ "$(prop "$w" _NET_WM_NAME)" = "$want" ]' "_NET_WM_NAME is $(prop "$w" _NET_WM_NAME), not $want"
  check '[ "$(prop "$w" WM_NAME)" = "$want" ]' "WM_NAME is $(prop "$w" WM_NAME), not $want"
}

# column_colours X Y HEIGHT: the colours of a one-pixel column of the screen, one "rrggbb" a line.
column_colours() {
  qt_tool "$GRAB" "$1" "$2" 1 "$3" "$WORK/column.ppm" || return 1
  tail -c $(($3 * 3)) "$WORK/column.ppm" | od -An -v -tx1 -w3 | tr -d ' '
}

# 1. Nothing stored: the caption of the product; title and border only, the dialog movable but
# not resizable, and the manager frames it with a title bar.
start '^Kaltvor - Brelinde$' /c
check_caption "$win" "Kaltvor - Brelinde"
# _MOTIF_WM_HINTS: flags (1 functions, 2 decorations), functions, decorations, input mode, status.
read -r flags functions decorations _ < <(prop "$win" _MOTIF_WM_HINTS | tr -d ',')
echo "_MOTIF_WM_HINTS: flags $flags functions $functions decorations $decorations"
check '[ $((flags & 3)) = 3 ]' "the hints do not set functions and decorations: flags $flags"
check '[ $((functions)) = 4 ]' "functions $functions are not MOVE alone (no resize, minimise, maximise, close)"
check '[ $((decorations)) = $((2 | 8)) ]' "decorations $decorations are not BORDER|TITLE (no menu, minimise, maximise, resize handles)"
extents=$(prop "$win" _NET_FRAME_EXTENTS)
check '[ -n "$extents" ] && [ "$(echo "$extents" | cut -d, -f3)" -gt 1 ]' "the manager put no title bar on the dialog: '$extents'"
actions=$(prop "$win" _NET_WM_ALLOWED_ACTIONS)
check '[[ "$actions" != *_NET_WM_ACTION_RESIZE* && "$actions" != *_NET_WM_ACTION_MAXIMIZE* ]]' \
  "the manager lets the dialog be resized or maximised: $actions"

# The transition list, opened: 20 of its 25 rows, and a vertical scroll bar for the other five.
xdotool mousemove --window "$win" 36 18 click 1  # the "Options" tab
sleep 0.2
xdotool mousemove --window "$win" 200 62 click 1  # opens the list
sleep 0.5
popup=
for w in $(find_windows --onlyvisible --pid "$SHOW_PID"); do
  [ "$w" != "$win" ] && [[ "$(xwininfo -id "$w")" == *"Width: 447"* ]] && popup=$w
done
if [ -z "$popup" ]; then
  fail "the list did not open"
else
  geometry=$(xwininfo -id "$popup")
  px=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$geometry")
  py=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$geometry")
  ph=$(sed -n 's/.*Height: *//p' <<<"$geometry")
  echo "open list: 447x$ph at $px,$py"
  check '[ "$ph" -ge $((20 * 13)) ] && [ "$ph" -lt $((21 * 13 + 8)) ]' "the open list is $ph pixels high, not 20 rows"
  # Between the arrow buttons, the strip along the right edge is the scroll bar; without one it
  # would show the list's background, the colour that fills the middle of the rows.
  h=$((ph - 40))
  background=$(column_colours $((px + 447 * 3 / 4)) $((py + 20)) $h | sort | uniq -c | sort -rn | awk 'NR==1{print $2}')
  same=$(column_colours $((px + 447 - 9)) $((py + 20)) $h | grep -c "^$background$")
  echo "list background #$background; right-hand strip: $same of $h pixels in it"
  check '[ -n "$background" ] && [ "$same" -lt $((h / 2)) ]' "the open list has no vertical scroll bar"
  xdotool key Escape
  sleep 0.2
fi
xdotool mousemove --window "$win" 465 380 click 1  # Abbrechen
wait_end
check '[ "$CODE" = 0 ]' "Abbrechen ended the program with $CODE"

# 2. However it is started (no argument, /c, /c with a host window), the manager is given a dialog
# of fixed size and so offers neither resize nor maximise. Openbox still offers minimise (its button
# and menu entry are on every titled window); the dialog refuses it: it is back at once, active,
# and so is a host the manager hid with it.
xmessage -name brelinde-host -title brelinde-host host >/dev/null 2>&1 &
HOST_PID=$!
host=$(wait_window 10 --onlyvisible --name '^brelinde-host$')
[ -n "$host" ] || die "no host window"
viewable() { [[ "$(xwininfo -id "$1" 2>/dev/null)" == *"Map State: IsViewable"* ]]; }
restored() {
  viewable "$win" && viewable "$host" && [[ "$(xprop -id "$win" WM_STATE)" == *"state: Normal"* ]] &&
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$win" ]
}
for args in "" /c "/c:$host"; do
  # shellcheck disable=SC2086  # no argument at all for the first
  start '^Kaltvor - Brelinde$' $args
  what="the dialog (${args:-no argument})"
  type=$(prop "$win" _NET_WM_WINDOW_TYPE)
  check '[[ "$type" == _NET_WM_WINDOW_TYPE_DIALOG* ]]' "$what is of type $type"
  size=$(xprop -id "$win" WM_NORMAL_HINTS)
  min=$(sed -n 's/.*minimum size: //p' <<<"$size")
  max=$(sed -n 's/.*maximum size: //p' <<<"$size")
  check '[ -n "$min" ] && [ "$min" = "$max" ]' "$what has no fixed size: minimum '$min', maximum '$max'"
  actions=$(prop "$win" _NET_WM_ALLOWED_ACTIONS)
  check '[[ "$actions" != *_NET_WM_ACTION_RESIZE* && "$actions" != *_NET_WM_ACTION_MAXIMIZE* ]]' \
    "$what may be resized or maximised: $actions"
  xdotool windowminimize "$win"
  sleep 0.3  # the manager has hidden it by now
  check 'wait_until 3 restored' "$what stays minimised: $(xwininfo -id "$win" | grep 'Map State'), \
host $(xwininfo -id "$host" | grep 'Map State'), active $(xdotool getactivewindow 2>&1)"
  xdotool mousemove --window "$win" 465 380 click 1  # Abbrechen
  wait_end
  check '[ "$CODE" = 0 ]' "Abbrechen on $what ended the program with $CODE"
done

# 3. "Effect" stored as a string: the error box, titled with the application's title, then the
# dialog with the caption of its form data. The manager's close command (Alt+F4) takes the
# Abbrechen way: the program ends with 0 and the bad value stays.
"$REG" add "$key" /v Effect /t REG_SZ /d 5 /f >/dev/null || die "reg add Effect"
start '^Brelinde$' /c
check_caption "$win" "Brelinde"
check 'grep -qF "Ungültiger Datentyp für '"'"'Effect'"'"'" "$WORK/err"' "no data type error: $(cat "$WORK/err")"
xdotool windowfocus --sync "$win" key Return
win=$(wait_window 10 --onlyvisible --name '^Vorlage$')
if [ -z "$win" ]; then
  fail "no dialog captioned Vorlage after the error box"
else
  check_caption "$win" "Vorlage"
  xdotool windowfocus --sync "$win"
  xdotool key alt+F4
fi
wait_end
check '[ "$CODE" = 0 ]' "Alt+F4 ended the program with $CODE"
expect_value "Alt+F4" "$key" Effect "$(sz_hex 5)"

check 'wm_running' "openbox stopped during the run: $(cat "$WORK/openbox.log")"
exit $FAIL
