#!/bin/bash
# Brelinde.scr's settings dialog under Wine, driven by real keys and clicks: the window as Windows
# sees it (config_probe look), the pages and the tab order by keyboard, Enter and Escape, what
# lands in the registry, the pages that links open, a host window that is disabled while the
# dialog is up and gets its input back afterwards, also after an error, and the picture folder
# with the system's folder chooser.
#   config_dialog.sh PROBE SCR PAGE_B PAGE_MAKER2   (in the Wine prefix and on the display of the
#   test run; PAGE_B is the page Image9 opens, PAGE_MAKER2 the one StaticText1 opens)
PROBE=$1 SCR=$2 PAGE_B=$3 PAGE_MAKER2=$4
# shellcheck source=cmake/windows/wine-loader.sh
. "$(dirname "$0")/../../cmake/windows/wine-loader.sh"
wine_require "$PROBE" "$SCR"
KEY='HKCU\Software\Kaltvor\Kaltvor - Brelinde'
FAIL=0
fail() { echo "FAIL: $*"; FAIL=1; }
ok() { echo "ok: $*"; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/brelinde-dialog-XXXXXX")
RUN_PID=
# Killing the wine command does not end a dialog that a host started: the probe ends those.
cleanup() {
  [ -n "$RUN_PID" ] && kill -9 "$RUN_PID" 2>/dev/null
  wine "$PROBE" end > /dev/null 2>&1
  wine reg delete 'HKCU\Software\Wine\WineBrowser' /v Browsers /f > /dev/null 2>&1
  rm -rf "$WORK"
}
trap cleanup EXIT
# shellcheck source=tests/support/xvfb.sh
. "$(dirname "$0")/../support/xvfb.sh"

# The settings key's values, "name=type:data" sorted, on one line.
stored() {
  wine reg query "$KEY" 2>/dev/null | tr -d '\r' | awk '$2 ~ /^REG_/ { print $1 "=" $2 ":" $3 }' |
    sort | paste -sd' '
}
# The value of one line of the probe's look at the dialog.
look() { wine "$PROBE" look 2>/dev/null | tr -d '\r' > "$WORK/look"; }
seen() { awk -v k="$1" '$1 == k { $1 = ""; sub(/^ +/, ""); sub(/ +$/, ""); print; exit }' "$WORK/look"; }
expect() {  # expect NAME VALUE WHAT (from the last look)
  local got
  got=$(seen "$1")
  [ "$got" = "$2" ] && ok "$3" || fail "$3: $1 is '$got', want '$2'"
}
find_window() {  # find_window TITLE: sets WINDOW to the X window titled so
  WINDOW=$(find_windows --onlyvisible --name "^$1\$" | head -n1)
  [ -n "$WINDOW" ]
}
# Real key presses into the dialog. No window manager here: the window is focused directly.
press() {
  xdotool windowfocus "$DIALOG" 2>/dev/null
  xdotool key --delay 150 "$@"
  sleep 0.4
}
running() { kill -0 "$RUN_PID" 2>/dev/null; }
box_gone() { ! find_window Brelinde; }
wait_end() {  # sets CODE to the exit code of the run, or "running" after 15 s
  CODE=running
  wait_until 15 bash -c "! kill -0 $RUN_PID 2>/dev/null" || return
  wait "$RUN_PID"; CODE=$?; RUN_PID=
}
start() {  # start TITLE COMMAND...: runs it, waits for the dialog titled TITLE
  "${@:2}" > "$WORK/out" 2> "$WORK/err" &
  RUN_PID=$!
  if ! wait_until 30 find_window "$1"; then
    fail "no dialog '$1' for ${*:2}: $(cat "$WORK/err")"
    exit 1
  fi
  DIALOG=$WINDOW
  sleep 0.5  # the window takes input once it is mapped and activated
}
host_result() {  # host_result NAME VALUE WHAT (from the host's report)
  local got
  got=$(tr -d '\r' < "$WORK/out" | awk -v k="$1" '$1 == k { print $2; exit }')
  [ "$got" = "$2" ] && ok "$3" || fail "$3: $1 is '$got', want '$2'"
}

wine "$PROBE" end > /dev/null 2>&1  # no dialog of an earlier run in the way
# The "browser" that Wine's shell starts for a web page: it notes the address.
# shellcheck disable=SC2016  # $1 is the browser script's own argument
printf '#!/bin/sh\necho "$1" >> "%s/opened"\n' "$WORK" > "$WORK/browser"
chmod +x "$WORK/browser"
wine reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /d "$WORK/browser" /f > /dev/null 2>&1
wine reg delete "$KEY" /f > /dev/null 2>&1
xdotool mousemove 0 0  # a pointer over the open list would choose its row

# 1. /c:0: no owner; the window as the form declares it, opened on the Tips page.
start 'Kaltvor - Brelinde' wine "$SCR" /c:0
look
expect title 'Kaltvor - Brelinde' "the title is the product's name"
expect client 513x401 "client area 513x401"
expect owner 0 "/c:0 has no owner"
expect sysmenu no "no system menu, so no border icons"
expect sizing no "a dialog frame that cannot be resized"
expect enabled yes "the dialog takes input"
expect centred yes "centred on the screen"
expect page 3 "opens on the Tips page"
expect selection 23 "with nothing stored the list shows Fade"
expect field 447x21 "the list's box is 447x21"
expect row 13 "the list's rows are 13 pixels"
expect focus SysTabControl32 "the page control has the focus"
state=$(xprop -id "$DIALOG" _NET_WM_STATE 2>/dev/null)
[[ $state != *SKIP_TASKBAR* ]] && ok "without an owner the dialog keeps its task-bar entry" ||
  fail "without an owner: $state"

# Each page's controls where the form puts them, in their parent's client area (the page, the
# panel); a group box's controls count from the box's corner; the memo's lines 13 and 16 lie
# under the two static texts.
places() {
  case $1 in
    0) cat <<'OPTIONS' ;;
Button 4,3 485x54 " Transition  "
ComboBox 14,23 447x21 ""
Button 4,60 485x261 " Info  "
BrelindeConfigPicture 16,74 445x241 ""
OPTIONS
    1) cat <<'LINKS' ;;
BrelindeConfigPicture 4,8 486x313 ""
BrelindeConfigPicture 8,16 289x65 ""
BrelindeConfigPicture 8,80 289x65 ""
BrelindeConfigPicture 8,144 289x65 ""
BrelindeConfigPicture 8,208 289x65 ""
BrelindeConfigPicture 8,272 289x22 ""
BrelindeConfigPicture 8,294 289x22 ""
BrelindeConfigPicture 296,16 193x305 ""
LINKS
    2) cat <<'ABOUT' ;;
BrelindeConfigPicture 4,8 486x310 ""
Edit 6,32 323x273 20 lines, line 13 at 201, line 16 at 240
BrelindeConfigPicture 344,100 100x100 ""
Button 344,229 100x25 "Donate..."
Static 124,201 89x17 "Kaltvor"
Static 124,240 89x17 "Kaltvor"
ABOUT
    3) cat <<'TIPS' ;;
BrelindeConfigPicture 4,8 486x313 ""
BrelindeConfigPicture 16,14 465x137 ""
BrelindeConfigPicture 16,176 217x137 ""
BrelindeConfigPicture 256,176 225x137 ""
TIPS
    4) cat <<'PICTURES' ;;
Button 4,3 485x110 " Bilder  "
ComboBox 14,23 447x21 ""
Edit 14,55 355x21 ""
Button 378,53 83x25 "Wählen..."
Static 14,83 447x17 ""
PICTURES
  esac
  cat <<'ALWAYS'
SysTabControl32 5,5 502x354 ""
BrelindeConfigPanel 0,360 513x41 ""
Button 332,8 83x25 "OK"
Button 424,8 83x25 "Abbrechen"
ALWAYS
}
check_places() {  # check_places PAGE
  local missing
  wine "$PROBE" controls 2>/dev/null | tr -d '\r' > "$WORK/controls"
  missing=$(places "$1" | grep -vxFf "$WORK/controls")
  [ -z "$missing" ] && ok "page $1: every control in its place" ||
    fail "page $1: not found: $missing; the dialog has: $(cat "$WORK/controls")"
}
check_places 3

# The five pages by keyboard, both ways round.
while read -r keys page; do
  press "$keys"
  look
  expect page "$page" "$keys shows page $page"
  [[ $keys == ctrl+Tab || $keys == ctrl+Next ]] && [ "$page" != 3 ] && check_places "$page"
done <<'PAGES'
ctrl+Tab 4
ctrl+Tab 0
ctrl+Tab 1
ctrl+Next 2
ctrl+Next 3
ctrl+shift+Tab 2
ctrl+Prior 1
ctrl+Prior 0
PAGES

press Escape
look
running && ok "Escape leaves the dialog open" || fail "Escape closed the dialog"
[ -z "$(stored)" ] && ok "Escape stores nothing" || fail "Escape stored: $(stored)"

# Links: the hot area over the Links page's right picture and the About page's first static text
# open their pages; the dialog stays open and stores nothing.
opened() { [ "$(tail -n1 "$WORK/opened" 2>/dev/null)" = "$1" ]; }
press ctrl+Tab
xdotool mousemove --window "$DIALOG" 401 195 click 1  # Image9: the page (9,27) + (296,16) + half
wait_until 10 opened "$PAGE_B" && ok "Image9 opens $PAGE_B" || fail "Image9 opened: $(cat "$WORK/opened")"
press ctrl+Tab
xdotool mousemove --window "$DIALOG" 173 236 click 1  # StaticText1: (9,27) + (124,201) + half
wait_until 10 opened "$PAGE_MAKER2" && ok "StaticText1 opens $PAGE_MAKER2" ||
  fail "StaticText1 opened: $(cat "$WORK/opened")"
xdotool mousemove 0 0
running && ok "after the links the dialog is still open" || fail "a link closed the dialog"
[ -z "$(stored)" ] && ok "links store nothing" || fail "links stored: $(stored)"
press ctrl+Prior ctrl+Prior

# The tab order on the Options page: the list, Abbrechen, OK, back to the page control.
while read -r focus; do
  press Tab
  look
  expect focus "$focus" "Tab reaches $focus"
done <<'ORDER'
ComboBox
Button Abbrechen
Button OK
SysTabControl32
ComboBox
ORDER

# An effect chosen in the open list: Enter there closes the list, the next Enter is OK.
press alt+Down
look
expect list 447x262 "the open list shows 20 rows of 13 pixels"
press Up Up Up Return
look
running && ok "Enter in the open list does not press OK" || fail "Enter in the open list ended the dialog"
expect selection 20 "three rows up from Fade: Strips right up"
press Return
wait_end
[ "$CODE" = 0 ] && ok "Enter presses OK, exit 0" || fail "Enter: exit $CODE"
want='ActiveTabSheet=REG_DWORD:0x1 Effect=REG_DWORD:0x14'
[ "$(stored)" = "$want" ] && ok "OK on Options stored $want" || fail "OK stored: $(stored)"

# 2. /c:HWND: the host is the owner and is disabled; Abbrechen stores nothing and gives it back.
before=$(stored)
start 'Kaltvor - Brelinde' wine "$PROBE" host "$SCR" handle
host=$(tr -d '\r' < "$WORK/out" | awk '$1 == "host" { print $2; exit }')
look
expect owner "$host" "/c:$host is owned by the host"
expect page 3 "opens on the Tips page again"
expect selection 20 "the stored effect is selected"
state=$(xprop -id "$DIALOG" _NET_WM_STATE 2>/dev/null)
[[ $state == *SKIP_TASKBAR* ]] && ok "with a host the dialog has no task-bar entry" ||
  fail "with a host: $state"
xdotool windowfocus "$DIALOG" 2>/dev/null
xdotool mousemove --window "$DIALOG" 465 380 click 1  # Abbrechen
wait_end
host_result disabled-while-open yes "the host is disabled while the dialog is up"
host_result enabled-after yes "Abbrechen: the host is enabled again"
host_result foreground-after yes "Abbrechen: the host is in the foreground again"
host_result exit 0 "Abbrechen: exit 0"
[ "$(stored)" = "$before" ] && ok "Abbrechen stores nothing" || fail "Abbrechen stored: $(stored)"
xdotool mousemove 0 0

# 3. The failure path: "Effect" of the wrong type, /c without a handle from the foreground host.
# The error is reported in a box; the dialog opens with the declared caption and no selection,
# OK replaces the value; the host is disabled throughout and enabled after.
wine reg add "$KEY" /v Effect /t REG_SZ /d abc /f > /dev/null 2>&1
wine "$PROBE" host "$SCR" foreground > "$WORK/out" 2> "$WORK/err" &
RUN_PID=$!
if wait_until 30 find_window Brelinde; then
  ok "the error box is up"
  box=$WINDOW
  # Once: a second Return, while the box is going, would press OK in the dialog behind it.
  for _ in $(seq 5); do
    xdotool windowfocus "$box" 2>/dev/null && xdotool key --window "$box" Return 2>/dev/null
    wait_until 8 box_gone && break
  done
else
  fail "no error box: $(cat "$WORK/err")"
fi
grep -q "Ungültiger Datentyp für 'Effect'" "$WORK/err" && ok "the box says the type is wrong" ||
  fail "report: $(cat "$WORK/err")"
if wait_until 20 find_window Vorlage; then
  DIALOG=$WINDOW
  sleep 0.5
  host=$(tr -d '\r' < "$WORK/out" | awk '$1 == "host" { print $2; exit }')
  look
  expect title Vorlage "after the error the caption stays Vorlage"
  expect owner "$host" "/c without a handle is owned by the foreground window"
  expect selection -1 "no list entry is selected"
  press Return
else
  fail "no dialog after the error box"
fi
wait_end
host_result disabled-while-open yes "the host is disabled while the box and the dialog are up"
host_result enabled-after yes "after the error and OK the host is enabled again"
host_result foreground-after yes "after the error and OK the host is in the foreground again"
host_result exit 0 "exit 0"
want='ActiveTabSheet=REG_DWORD:0x1 Effect=REG_DWORD:0xffffffff'
[ "$(stored)" = "$want" ] && ok "OK on Tips replaced the bad value with -1, the page kept" ||
  fail "after the error OK stored: $(stored)"

# 4. No argument: the dialog without an owner; the keyboard's close command takes the way of
# Abbrechen.
before=$(stored)
start 'Kaltvor - Brelinde' wine "$SCR"
look
expect owner 0 "no argument: no owner"
xdotool windowfocus "$DIALOG" 2>/dev/null
xdotool keydown alt && sleep 0.2 && xdotool key F4 && sleep 0.2 && xdotool keyup alt
wait_end
[ "$CODE" = 0 ] && ok "Alt+F4 closes the dialog, exit 0" || fail "Alt+F4: exit $CODE"
[ "$(stored)" = "$before" ] && ok "Alt+F4 stores nothing" || fail "Alt+F4 stored: $(stored)"

# 5. An owner that does not exist stops start-up with its error box, exit code 1.
wine "$SCR" /c:2147483000 > /dev/null 2> "$WORK/err" &
RUN_PID=$!
if wait_until 30 find_window Anwendungsfehler; then
  box=$WINDOW
  for _ in $(seq 30); do
    running || break
    xdotool windowfocus "$box" 2>/dev/null && xdotool key --window "$box" Return 2>/dev/null
    sleep 0.5
  done
else
  fail "no start-up error box for a missing owner"
fi
wait_end
[ "$CODE" = 1 ] && ok "a missing owner: exit 1" || fail "a missing owner: exit $CODE"
grep -qF "Das Fenster 2147483000 existiert nicht." "$WORK/err" && ok "the report names the window" ||
  fail "report: $(cat "$WORK/err")"

# 6. The picture folder on the Bilder page. The field is set as typing sets it (config_probe type);
# the system's folder chooser opens at the field's folder, gives back the folder named in it
# ("Urlaub" there) and leaves the field alone when cancelled. A folder that is not there is said at
# once and OK neither stores it nor closes; Abbrechen stores nothing; OK stores the folder, names
# outside the ANSI code page too.
wine reg delete "$KEY" /f > /dev/null 2>&1
mkdir -p "$WORK/Fotos/Отпуск/Urlaub"
fotos=$(winepath -w "$WORK/Fotos" 2>/dev/null | tr -d '\r')
otpusk="$fotos\Отпуск"
# "TYPE DATA" of the stored folder, empty when none is stored (for an ASCII name).
folder_stored() {
  wine reg query "$KEY" /v PictureFolder 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *PictureFolder *\(REG_[A-Z_]*\) *\(.*\)$/\1 \2/p'
}
# The stored folder as the registry holds it, any name: reg export writes UTF-16.
folder_exported() {
  wine reg export "$KEY" "$WORK/key.reg" /y > /dev/null 2>&1 &&
    iconv -f UTF-16LE -t UTF-8 "$WORK/key.reg" | tr -d '\r' |
    sed -n 's/^"PictureFolder"="\(.*\)"$/\1/p' | sed 's/\\\\/\\/g'
}
# The folder's field and the sentence under it, as the probe lists them.
folder_page() { wine "$PROBE" controls 2>/dev/null | tr -d '\r' > "$WORK/controls"; }
field() { sed -n 's/^Edit 14,55 355x21 "\(.*\)"$/\1/p' "$WORK/controls"; }
said() { sed -n 's/^Static 14,83 447x17 "\(.*\)"$/\1/p' "$WORK/controls"; }
expect_folder() {  # expect_folder FIELD SAID WHAT
  folder_page
  [ "$(field)" = "$1" ] && ok "$3: the field holds '$1'" || fail "$3: the field holds '$(field)', want '$1'"
  [ "$(said)" = "$2" ] && ok "$3: said '$2'" || fail "$3: said '$(said)', want '$2'"
}
click() {  # click X Y: in the dialog's client area
  xdotool windowfocus "$DIALOG" 2>/dev/null
  xdotool mousemove --window "$DIALOG" "$1" "$2" click 1
  sleep 0.4
}
chooser() { find_window 'Bilderordner w.*hlen'; }
chooser_gone() { ! chooser; }
choose() {  # choose KEYS...: "Wählen...", then KEYS into the chooser, which must close
  click 428 92  # the page (9,27) + the box (4,3) + (374,50) + half
  if ! wait_until 15 chooser; then
    fail "no folder chooser"
    return
  fi
  ok "Wählen... opens the folder chooser"
  local window=$WINDOW
  sleep 0.5
  xdotool windowfocus "$window" 2>/dev/null
  xdotool key --delay 100 "$@"
  wait_until 10 chooser_gone && ok "the chooser closes after $*" || fail "the chooser stayed open after $*"
  sleep 0.3
}
ok_button() { click 373 380; }       # the panel (0,360) + (332,8) + half
cancel_button() { click 465 380; }   # the panel (0,360) + (424,8) + half
# A run that should have ended and did not is ended, so the next one starts alone.
end_run() {
  [ "$CODE" = running ] || return
  kill -9 "$RUN_PID" 2>/dev/null
  wine "$PROBE" end > /dev/null 2>&1
  RUN_PID=
}

start 'Kaltvor - Brelinde' wine "$SCR" /c:0
press ctrl+Tab
look
expect page 4 "the Bilder page follows Tips"
expect pictures 0 "with nothing stored: the built-in pictures"
expect_folder "" "" "nothing stored"
choose Escape
expect_folder "" "" "the chooser cancelled"
wine "$PROBE" type "$fotos\weg"
look
expect pictures 1 "typing a folder chooses a folder's pictures"
expect_folder "$fotos\weg" "Diesen Ordner gibt es nicht." "a folder that is not there"
ok_button
look
running && ok "OK over a folder that is not there leaves the dialog open" || fail "OK closed the dialog"
expect page 4 "the Bilder page stays in front"
[ -z "$(stored)" ] && ok "a folder that is not there: nothing stored" || fail "stored: $(stored)"
wine "$PROBE" type "$otpusk"
choose U r l a u b Return
expect_folder "$otpusk\Urlaub" "" "the chooser opened at the field's folder and gave back Urlaub"
cancel_button
wait_end
end_run
[ "$CODE" = 0 ] && ok "Abbrechen: exit 0" || fail "Abbrechen: exit $CODE"
[ -z "$(stored)" ] && ok "Abbrechen stores no folder" || fail "Abbrechen stored: $(stored)"

start 'Kaltvor - Brelinde' wine "$SCR" /c:0
press ctrl+Tab
wine "$PROBE" type "$fotos"
expect_folder "$fotos" "" "a folder that is there"
ok_button
wait_end
end_run
[ "$CODE" = 0 ] && ok "OK with a folder: exit 0" || fail "OK with a folder: exit $CODE"
[ "$(folder_stored)" = "REG_SZ $fotos" ] && ok "reg query shows the folder: REG_SZ $fotos" ||
  fail "stored: '$(folder_stored)', want 'REG_SZ $fotos'"

start 'Kaltvor - Brelinde' wine "$SCR" /c:0
press ctrl+Tab
look
expect pictures 1 "a stored folder: a folder's pictures"
expect_folder "$fotos" "" "the stored folder"
wine "$PROBE" type "$otpusk"
choose U r l a u b Return
ok_button
wait_end
end_run
[ "$CODE" = 0 ] && ok "OK with a chosen folder: exit 0" || fail "OK with a chosen folder: exit $CODE"
[ "$(folder_exported)" = "$otpusk\Urlaub" ] && ok "the chosen Cyrillic folder is stored whole" ||
  fail "stored: '$(folder_exported)', want '$otpusk\Urlaub'"
exit $FAIL
