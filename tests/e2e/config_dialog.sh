#!/usr/bin/env bash
# The settings dialog of the real program on a real X display (its own Xvfb): the window as the
# window system sees it, real key presses and clicks, the exit code, and what lands in the hive
# (brelinde-reg shows the picture folder as a user would look it up).
# check() evaluates its expression later, so the expressions are single-quoted; end_all runs from
# the trap.
# shellcheck disable=SC2016,SC2317
set -u
BIN=$1
REG=$2
. "$(dirname "$0")/show_lib.sh"
host_pid=""
pid=""
# What this run started itself, then what show_lib.sh started.
end_all() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null
  cleanup
}
trap end_all EXIT
die() { echo "FAIL: $*"; exit 1; }
check() { if ! eval "$1"; then fail "$2"; fi; }

start_xvfb "$WORK" 1280x1024
export QT_QPA_PLATFORM=xcb
key='Software\Kaltvor\Kaltvor - Brelinde'
reg_key="HKCU\\$key"

# The values of the settings key, one "name=type:value" a line, sorted.
stored() {
  [ -f "$HIVE" ] || return 0
  sqlite3 "$HIVE" "SELECT name || '=' || type || ':' || hex(data) FROM vals WHERE key = '$key' ORDER BY name;"
}

# Starts the program with ARGS; sets pid and dialog (its window id, decimal).
start() {
  "$BIN" "$@" >"$WORK/out" 2>"$WORK/err" &
  pid=$!
  dialog=$(wait_window 10 --onlyvisible --name '^Kaltvor - Brelinde$')
  [ -n "$dialog" ] || die "no dialog window for '$*': $(cat "$WORK/err")"
  sleep 0.3  # let the window settle and take input
}

# Waits up to 5 s for the program to end; sets code to its exit code, or to "running". (In this
# shell, not a subshell: only the parent can reap the process and learn its code.)
ended() {
  code=running
  for _ in $(seq 50); do
    local state
    state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)
    if [ -z "$state" ] || [ "$state" = Z ]; then
      wait "$pid"
      code=$?
      pid=""
      return
    fi
    sleep 0.1
  done
}

# 1. No host window: centred, Escape leaves it open, Enter presses OK.
start
geometry=$(xwininfo -id "$dialog")
check '[[ "$geometry" == *"Width: 513"* && "$geometry" == *"Height: 401"* ]]' "client area is not 513x401: $geometry"
check '[[ "$geometry" == *"Absolute upper-left X:  383"* && "$geometry" == *"Absolute upper-left Y:  311"* ]]' \
  "not centred on the 1280x1024 screen: $geometry"
state=$(xprop -id "$dialog" _NET_WM_STATE)
check '[[ "$state" != *SKIP_TASKBAR* ]]' "without a host the dialog keeps its task-bar entry: $state"
xdotool windowfocus --sync "$dialog"
xdotool key Escape
sleep 0.5
ended
check '[ "$code" = running ]' "Escape closed the dialog"
check '[ -z "$(stored)" ]' "Escape stored: $(stored)"
xdotool key Return
ended
check '[ "$code" = 0 ]' "Enter did not end the program with 0"
check '[ "$(stored)" = "Effect=4:17000000" ]' "Enter (OK on the Tips page) stored: $(stored)"

# 2. A host window: the dialog is its transient without a task-bar entry; Abbrechen stores
# nothing and gives the host the input focus back.
xmessage -name brelinde-host -title brelinde-host "host" >/dev/null 2>&1 &
host_pid=$!
host=$(wait_window 10 --onlyvisible --name '^brelinde-host$')
[ -n "$host" ] || die "no host window"
start "/c:$host"
transient=$(xprop -id "$dialog" WM_TRANSIENT_FOR)
check '[[ "$transient" == *"$(printf "0x%x" "$host")"* ]]' "not transient for the host $host: $transient"
state=$(xprop -id "$dialog" _NET_WM_STATE)
check '[[ "$state" == *_NET_WM_STATE_SKIP_TASKBAR* ]]' "with a host the dialog has a task-bar entry: $state"
xdotool windowfocus --sync "$dialog"
xdotool mousemove --window "$dialog" 465 380 click 1  # Abbrechen
ended
check '[ "$code" = 0 ]' "Abbrechen did not end the program with 0"
check '[ "$(stored)" = "Effect=4:17000000" ]' "Abbrechen changed the store: $(stored)"
check '[ "$(xdotool getwindowfocus)" = "$host" ]' "the host did not get the focus back"

# 3. OK on the Options page after picking an entry with the keyboard.
start
xdotool windowfocus --sync "$dialog"
xdotool mousemove --window "$dialog" 36 18 click 1  # the "Options" tab
sleep 0.2
xdotool mousemove --window "$dialog" 200 62 click 1  # opens the list
sleep 0.3
xdotool key Home Return  # "Box in"
sleep 0.2
xdotool mousemove --window "$dialog" 373 380 click 1  # OK
ended
check '[ "$code" = 0 ]' "OK did not end the program with 0"
check '[ "$(stored)" = "$(printf "ActiveTabSheet=4:01000000\nEffect=4:00000000")" ]' "OK on Options stored: $(stored)"

# 4. An owner that does not exist stops start-up, with the error box of start-up.
"$BIN" /c:2147483000 >/dev/null 2>"$WORK/err" &
pid=$!
box=$(wait_window 10 --onlyvisible --name '^Anwendungsfehler$')
check '[ -n "$box" ]' "no start-up error box"
[ -n "$box" ] && xdotool windowfocus --sync "$box" key Return
ended
check '[ "$code" = 1 ]' "a missing owner exited $code"
check 'grep -qF "Das Fenster 2147483000 existiert nicht." "$WORK/err"' "no window error: $(cat "$WORK/err")"

# 5. The picture folder on its own page: typed and stored with OK, as brelinde-reg shows it.
pictures="$WORK/Meine Bilder"
mkdir -p "$pictures/Urlaub"
# folder_stored: the stored picture folder as brelinde-reg lists it ("REG_SZ <folder>").
folder_stored() {
  "$REG" query "$reg_key" /v PictureFolder 2>/dev/null | sed -n 's/^ *PictureFolder *\(REG_[A-Z_]*\) *\(.*\)$/\1 \2/p'
}
# red_pixels: how much of the dialog is the red of the sentence under the folder's field.
red_pixels() {
  import -window "$dialog" "$WORK/dialog.png" 2>/dev/null
  convert "$WORK/dialog.png" -fuzz 20% -fill black +opaque '#C00000' -fill white -opaque '#C00000' \
    -colorspace gray -format '%[fx:round(mean*w*h)]' info:
}
chooser_gone() { ! find_windows --onlyvisible --name '^Bilderordner wählen$' >/dev/null; }
open_pictures_page() {
  start
  xdotool windowfocus --sync "$dialog"
  xdotool mousemove --window "$dialog" 241 18 click 1
  sleep 0.3
}
type_folder() {
  xdotool mousemove --window "$dialog" 200 93 click 1  # the folder's field
  xdotool key ctrl+a BackSpace
  xdotool type --delay 5 "$1"
  sleep 0.3
}
open_pictures_page
check '[ "$(red_pixels)" -lt 20 ]' "something is said under the empty field with the built-in pictures"
type_folder "$pictures"
check '[ "$(red_pixels)" -lt 20 ]' "a folder that is there is said to be wrong"
xdotool mousemove --window "$dialog" 373 380 click 1  # OK
ended
check '[ "$code" = 0 ]' "OK with a folder did not end the program with 0"
check '[ "$(folder_stored)" = "REG_SZ $pictures" ]' "OK stored the folder as: $(folder_stored)"

# 6. The desktop's folder chooser: the folder picked there is stored with OK, clicked once the
# field shows it, as a user would (on a busy machine the dialog takes its time to get there).
# field_pixels: a checksum of the folder's field as the screen shows it.
field_pixels() { import -window "$dialog" png:- 2>/dev/null | convert - -crop 350x18+22+86 rgb:- | md5sum; }
field_changed() { [ "$(field_pixels)" != "$field_before" ]; }
open_pictures_page
field_before=$(field_pixels)
xdotool mousemove --window "$dialog" 426 93 click 1  # Wählen...
chooser=$(wait_window 10 --onlyvisible --name '^Bilderordner wählen$')
check '[ -n "$chooser" ]' "no folder chooser"
if [ -n "$chooser" ]; then
  xdotool windowfocus --sync "$chooser"
  sleep 0.3
  xdotool key ctrl+a
  xdotool type --delay 5 "$pictures/Urlaub"
  xdotool key Return
  wait_until 5 chooser_gone || fail "the folder chooser stayed open"
  wait_until 5 field_changed || fail "the chosen folder did not come into the field"
fi
xdotool windowfocus --sync "$dialog"
xdotool mousemove --window "$dialog" 373 380 click 1  # OK
ended
check '[ "$code" = 0 ]' "OK after the chooser did not end the program with 0"
check '[ "$(folder_stored)" = "REG_SZ $pictures/Urlaub" ]' "the chosen folder was stored as: $(folder_stored)"

# 7. Abbrechen stores nothing of a folder typed.
open_pictures_page
type_folder "$pictures"
xdotool mousemove --window "$dialog" 465 380 click 1  # Abbrechen
ended
check '[ "$code" = 0 ]' "Abbrechen did not end the program with 0"
check '[ "$(folder_stored)" = "REG_SZ $pictures/Urlaub" ]' "Abbrechen changed the stored folder: $(folder_stored)"

# 8. A folder that is not there: said under the field at once, and OK neither stores nor closes.
open_pictures_page
type_folder "$WORK/nicht da"
check '[ "$(red_pixels)" -ge 20 ]' "nothing is said under a folder that is not there"
xdotool mousemove --window "$dialog" 373 380 click 1  # OK
sleep 0.5
ended
check '[ "$code" = running ]' "OK closed the dialog over a folder that is not there"
check '[ "$(folder_stored)" = "REG_SZ $pictures/Urlaub" ]' "OK stored a folder that is not there: $(folder_stored)"
xdotool mousemove --window "$dialog" 465 380 click 1  # Abbrechen
ended
check '[ "$code" = 0 ]' "Abbrechen after the missing folder did not end the program with 0"

exit $FAIL
