# Shared by the end-to-end runs of the real program (sourced): an Xvfb of our own on a free display
# (tests/support/xvfb.sh), a temp folder and a hive of our own, the registry values, and the pages
# the show must write.
# Needs: REG (the hive editor) set by the caller, and SLIDES for the screenshots. FAIL, CODE and
# the key names are the callers'.
# shellcheck shell=bash disable=SC2034,SC2153  # the callers set SLIDES and read what is set here

# shellcheck source=tests/support/xvfb.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"

FAIL=0
fail() { echo "FAIL: $*"; FAIL=1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/brelinde-e2e-XXXXXX")
# Without XDG_RUNTIME_DIR, as on many a desktop, the toolkit makes its runtime folder in TMPDIR: the
# program must not leave it there (see cleanup). The test tools built on the toolkit get their own.
export TMPDIR="$WORK/tmp" XDG_CONFIG_HOME="$WORK/config" XDG_CACHE_HOME="$WORK/cache"
# The shows' journals too: a show killed by a test must not leave one for the next real show.
export XDG_STATE_HOME="$WORK/state"
unset XDG_RUNTIME_DIR
TOOL_RUNTIME="$WORK/runtime"
mkdir -p "$TMPDIR" "$XDG_CONFIG_HOME"
mkdir -m 700 "$TOOL_RUNTIME"
# qt_tool COMMAND...: a test tool that uses the toolkit, with a runtime folder of its own.
qt_tool() { XDG_RUNTIME_DIR="$TOOL_RUNTIME" "$@"; }
HIVE="$XDG_CONFIG_HOME/brelinde/registry.db"
unset QT_QPA_PLATFORM

# The leftovers every run checks at its end: the toolkit's runtime folder in the temp folder.
cleanup() {
  [ -n "${SHOW_PID:-}" ] && kill -9 "$SHOW_PID" 2>/dev/null
  stop_xvfb
  local left
  left=$(find "$TMPDIR" -maxdepth 1 -name 'runtime-*' -printf '%f ' 2>/dev/null)
  rm -rf "$WORK"
  if [ -n "$left" ]; then
    echo "FAIL: left in the temp folder: $left"
    exit 1
  fi
}
trap cleanup EXIT

# start_openbox / stop_openbox: the window manager openbox on our display, up once it announces
# itself on the root window. stop_openbox is also for the caller's EXIT trap.
OPENBOX_PID=
start_openbox() {
  openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
  OPENBOX_PID=$!
  wait_until 10 bash -c "xprop -root _OB_VERSION | grep -q '='" || fail "openbox did not start"
}
stop_openbox() {
  [ -n "$OPENBOX_PID" ] && kill "$OPENBOX_PID" 2>/dev/null && wait "$OPENBOX_PID" 2>/dev/null
  OPENBOX_PID=
}

# ---- Registry ----------------------------------------------------------------------------------

SOUND_KEY='HKCU\AppEvents\Schemes\Apps\Explorer\Navigating\.current'
MAIN_KEY='HKCU\Software\Microsoft\Internet Explorer\Main'

reg_clear() { rm -f "$HIVE" "$HIVE-wal" "$HIVE-shm"; }
set_dword() { "$REG" add "$1" /v "$2" /t REG_DWORD /d "$3" /f >/dev/null || fail "reg add $1 $2"; }
set_sz() { "$REG" add "$1" /ve /t REG_SZ /d "$2" /f >/dev/null || fail "reg add $1 (default)"; }
# value_hex KEYPATH NAME: "type:hexdata" as stored, empty when absent (key paths without HKCU\).
value_hex() {
  [ -f "$HIVE" ] || return 0
  local key=${1#HKCU\\}
  sqlite3 "$HIVE" "SELECT type || ':' || hex(data) FROM vals WHERE key = '${key//\'/\'\'}' COLLATE NOCASE AND name = '$2' COLLATE NOCASE"
}
dword_hex() { printf '4:%02X%02X%02X%02X' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }
sz_hex() { printf '1:'; printf '%s\0' "$1" | od -An -tx1 | tr -d ' \n' | tr a-f A-F; }
expect_value() {  # expect_value WHAT KEY NAME EXPECTED_HEX
  local got; got=$(value_hex "$2" "$3")
  [ "$got" = "$4" ] || fail "$1: $3 in $2 is '$got', expected '$4'"
}

# ---- Pages ---------------------------------------------------------------------------------

FADE='<meta http-equiv=Page-Exit content=blendTrans(Duration=3)>'
BODY='</head><body oncontextmenu="return false;" style="margin-top:0;margin-left:0;margin-bottom:0;margin-right:0" bgcolor="#000000">'
blank_page() { printf '<html><head>%s%s</body></html>' "$1" "$BODY"; }
# slide_page META W H PICTURE FIT
slide_page() {
  printf '<html><head>%s%s<table cellspacing="0" cellpadding="0" border="0" width="%d" height="%d" style="overflow:hidden"><tr><td width="%d" height="%d" style="overflow:hidden"><div align="center" style="overflow:hidden"><img src="%s" %s></div></td></tr></table></body></html>' \
    "$1" "$BODY" $(($2 + 1)) $(($3 + 1)) "$2" "$3" "$4" "$5"
}
# shellcheck disable=SC2012  # the show names its files ins<hex>.htm
page_file() { ls "$TMPDIR"/ins*.htm 2>/dev/null | head -n1; }
has_page() { [ -n "$(page_file)" ] && [ -s "$(page_file)" ]; }
shows_slide() { has_page && grep -q '<img src=' "$(page_file)"; }

# check_slide W H SLIDES_DIR: the page is the slide page for a window of W x H and its picture
# file, which is byte for byte one of the slides; the fit follows the picture's shape.
check_slide() {
  local page picture fit want n
  page=$(cat "$(page_file)")
  picture=$(sed -n 's/.*<img src="\([^"]*\)".*/\1/p' <<<"$page")
  [[ "$picture" == "$TMPDIR"/ins*.jpg ]] || { fail "picture file '$picture' is not a temp file"; return; }
  n=
  for f in "$3"/slide*.jpg; do
    if cmp -s "$f" "$picture"; then n=$(basename "$f" .jpg); break; fi
  done
  [ -n "$n" ] || { fail "the picture file is none of the slides"; return; }
  # Slides 02 and 12 are portrait (576 x 768); the others 1024 x 768.
  local pw=1024
  [ "$n" = slide02 ] || [ "$n" = slide12 ] && pw=576
  # FitAttribute: round(H / 768 * pw) < W gives height, else width (no exact halves here).
  if [ $(((2 * $2 * pw + 768) / (2 * 768))) -lt "$1" ]; then fit='height="100%"'; else fit='width="100%"'; fi
  want=$(slide_page "$FADE" "$1" "$2" "$picture" "$fit")
  [ "$page" = "$want" ] || fail "slide page differs: got $page"
  echo "  slide page for $n in $1x$2 ok"
}

# The temp files the running show has recorded in its journal (in the folder JOURNALS).
journal_files() {
  cat "$JOURNALS"/show-*.journal 2>/dev/null | sed -n 's/^file =//p' | while read -r hex; do
    # shellcheck disable=SC2001  # every pair of hex digits gets its own \x
    printf '%b\n' "$(sed 's/../\\x&/g' <<<"$hex")"
  done
}
temp_folder_empty() { [ -z "$(ls -A "$TMPDIR")" ]; }
running() { kill -0 "$SHOW_PID" 2>/dev/null; }
# wait_end: waits for the show to end (at most 10 s); its exit code goes to CODE.
wait_end() {
  CODE=timeout
  wait_until 10 bash -c "! kill -0 $SHOW_PID 2>/dev/null" || return
  wait "$SHOW_PID"
  CODE=$?
  SHOW_PID=
}

# ---- Screens ---------------------------------------------------------------------------------

# Screenshots of the show compared with the slide as ImageMagick fits it. SLIDES (the slides
# folder) is the caller's.

SHOT="$WORK/shot.png"
# The capture of the whole screen to stdout, quick, in ImageMagick's format SHOT_FORMAT: the root
# window of the X server (the Wayland runs take grim's PNG instead).
SCREEN_CAPTURE=(xwd -root -silent)
SHOT_FORMAT=xwd
# screenshot: the whole screen during a still picture, at least half a second after its page was
# written (the views have rendered it), and SLIDE set to that picture.
screenshot() {
  local page written
  for _ in 1 2 3; do
    page=$(page_file)
    written=$(date -r "$page" +%s%N)
    while [ $(($(date +%s%N) - written)) -lt 500000000 ]; do sleep 0.1; done
    if ! find_slide; then
      # The next slide came while the picture was read: its file is gone.
      [ "$(date -r "$page" +%s%N)" = "$written" ] || continue
      fail "the picture file is none of the slides"
      return 1
    fi
    "${SCREEN_CAPTURE[@]}" >"$WORK/shot.$SHOT_FORMAT" || { fail "${SCREEN_CAPTURE[0]} failed"; return 1; }
    if [ "$(date -r "$page" +%s%N)" = "$written" ]; then
      # The conversion may take seconds and comes after the check; a PNG capture already is the
      # screenshot.
      [ "$SHOT_FORMAT" = png ] || convert "$SHOT_FORMAT:$WORK/shot.$SHOT_FORMAT" "$SHOT"
      return 0
    fi
  done
  fail "no still picture for a screenshot"
}
# region_max GEOMETRY: the brightest value in that part of the screenshot (0: all black).
region_max() { convert "$SHOT" -crop "$1" +repage -colorspace gray -format '%[max]' info:; }
# colour_count GEOMETRY RRGGBB: pixels of exactly that colour there.
colour_count() {
  convert "$SHOT" -crop "$1" +repage -fill black +opaque "#$2" -fill white -opaque "#$2" \
    -colorspace gray -format '%[fx:round(mean*w*h)]' info:
}

# find_slide: SLIDE and SLIDE_SIZE of the slide shown, found by its picture file; false when it
# is none of the slides.
find_slide() {
  local picture f
  picture=$(sed -n 's/.*<img src="\([^"]*\)".*/\1/p' "$(page_file)")
  for f in "${SLIDES:?}"/slide*.jpg; do
    if cmp -s "$f" "$picture"; then
      SLIDE=$f
      SLIDE_SIZE=$(identify -format '%wx%h' "$f")
      return 0
    fi
  done
  return 1
}

# check_monitor NAME W H X Y: in the screenshot, the monitor at X,Y of W x H shows the slide
# fitted on black (the bars black, the picture the slide's) and nothing of the desktop. The
# picture's place goes to FITTED (WxH+X+Y).
check_monitor() {
  local name=$1 w=$2 h=$3 x=$4 y=$5 pw ph fw fh px py
  pw=${SLIDE_SIZE%x*} ph=${SLIDE_SIZE#*x}
  # Fitted to the height when the picture at the monitor's height is narrower than it.
  if [ $(((2 * h * pw + ph) / (2 * ph))) -lt "$w" ]; then
    fh=$h fw=$(((2 * h * pw + ph) / (2 * ph)))
  else
    fw=$w fh=$(((2 * w * ph + pw) / (2 * pw)))
  fi
  px=$((x + (w - fw) / 2)) py=$((y + (h - fh) / 2))
  FITTED="${fw}x${fh}+${px}+${py}"
  # The bars, two pixels away from the picture's edges.
  if [ "$fw" -lt "$w" ]; then
    [ "$(region_max "$((px - x - 2))x${h}+${x}+${y}")" = 0 ] || fail "$name: left bar not black"
    [ "$(region_max "$((x + w - px - fw - 2))x${h}+$((px + fw + 2))+${y}")" = 0 ] || fail "$name: right bar not black"
  fi
  if [ "$fh" -lt "$h" ]; then
    [ "$(region_max "${w}x$((py - y - 2))+${x}+${y}")" = 0 ] || fail "$name: top bar not black"
    [ "$(region_max "${w}x$((y + h - py - fh - 2))+${x}+$((py + fh + 2))")" = 0 ] || fail "$name: bottom bar not black"
  fi
  # The picture: the slide scaled to its place, give or take the scaling's rounding.
  local diff
  diff=$(convert "$SHOT" -crop "${fw}x${fh}+${px}+${py}" +repage \( "$SLIDE" -resize "${fw}x${fh}!" \) \
    -compose difference -composite -colorspace gray -format '%[fx:mean]' info:)
  awk -v d="$diff" 'BEGIN { exit !(d < 0.03) }' ||
    fail "$name: the picture at ${fw}x${fh}+${px}+${py} is not $(basename "$SLIDE") (mean difference $diff)"
  echo "  $name: $(basename "$SLIDE") fitted at ${fw}x${fh}+${px}+${py}, mean difference $diff"
}

# box_on_screen WHAT GEOMETRY: that part of the screen shows a message box: the light face of a
# box with dark text on it, not the show's black.
box_on_screen() {
  local mean dark
  import -window root -crop "$2" +repage -colorspace gray "$WORK/box.png"
  # The mean brightness, and the share of dark pixels (the text and the icon's outline).
  mean=$(convert "$WORK/box.png" -format '%[fx:mean]' info:)
  dark=$(convert "$WORK/box.png" -threshold 25% -negate -format '%[fx:mean]' info:)
  awk -v m="$mean" -v d="$dark" 'BEGIN { exit !(m > 0.5 && d > 0.002 && d < 0.3) }' ||
    { fail "$1: no box on the screen at $2 (brightness $mean, dark share $dark)"; return 1; }
  echo "  $1: box seen at $2 (brightness $mean, dark share $dark)"
}

# start_show: the full-screen show with a cut between pictures (screenshots need a still picture),
# up to its first picture.
start_show() {
  reg_clear
  "$REG" add 'HKCU\Software\Kaltvor\Kaltvor - Brelinde' /v Effect /t REG_DWORD /d 4294967295 /f >/dev/null
  "$BIN" /s 2>"$WORK/stderr" &
  SHOW_PID=$!
  wait_until 10 shows_slide || { fail "no picture within 10 s"; return 1; }
}

# end_with_key: a key ends the show cleanly.
end_with_key() {
  xdotool key a
  wait_end
  [ "$CODE" = 0 ] || fail "exit code $CODE; stderr: $(cat "$WORK/stderr")"
  temp_folder_empty || fail "temp files left: $(ls "$TMPDIR")"
}
