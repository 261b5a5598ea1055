#!/bin/bash
# Brelinde.scr /s under Wine with the desktop scaled to 150 % and 200 % (LogPixels 144 and 192):
# the show works in device pixels: its slide page is for the screen's pixels, and a screenshot
# shows the slide fitted as ImageMagick fits it, pixel for pixel (no doubled pixels, no crop).
# Wine 8 stretches no window and gives a program without a manifest the whole screen too (a copy
# without it passes as well): what the manifest changes on Windows shows only there.
#   show_scaled.sh SCR SLIDES_DIR   (in the Wine prefix and on the display of the test run)
SCR=$1 SLIDES=$2
. "$(dirname "$0")/wine_show_lib.sh"
work=$(mktemp -d)
DPI_KEY='HKCU\Control Panel\Desktop'
SETTINGS_KEY='HKCU\Software\Kaltvor\Kaltvor - Brelinde'
# The prefix is the test run's: its DPI and stored effect go back to Wine's defaults.
trap '[ -n "$SHOW_PID" ] && kill -9 "$SHOW_PID" 2>/dev/null; rm -rf "$work"
  wine reg delete "$DPI_KEY" /v LogPixels /f >/dev/null 2>&1
  wine reg delete "$SETTINGS_KEY" /v Effect /f >/dev/null 2>&1' EXIT
read -r W H < <(xdotool getdisplaygeometry)
SHOT=$work/shot.png

set_user_values
# A cut between pictures, so a screenshot finds a still one.
wine reg add "$SETTINGS_KEY" /v Effect /t REG_DWORD /d 4294967295 /f >/dev/null 2>&1

# shellcheck source=tests/support/sharpness.sh
. "$(dirname "$0")/../support/sharpness.sh"

# The slide of the page shown: SLIDE and its size.
current_slide() {
  local picture f
  picture=$(winepath -u "$(sed -n 's/.*<img src="\([^"]*\)".*/\1/p' "$(page_file)")" 2>/dev/null)
  for f in "$SLIDES"/slide*.jpg; do
    cmp -s "$f" "$picture" && { SLIDE=$f SLIDE_SIZE=$(identify -format '%wx%h' "$f"); return 0; }
  done
  fail "the picture $picture is none of the slides"
  return 1
}

# screenshot: the root window half a second or more after the page was written, while it stays.
screenshot() {
  local page written
  for _ in 1 2 3; do
    page=$(page_file)
    written=$(date -r "$page" +%s%N)
    while [ $(($(date +%s%N) - written)) -lt 1000000000 ]; do sleep 0.1; done
    current_slide || return 1
    xwd -root -silent > "$work/shot.xwd"
    if [ "$(date -r "$page" +%s%N)" = "$written" ]; then
      convert xwd:"$work/shot.xwd" "$SHOT"
      return 0
    fi
  done
  fail "no still picture for a screenshot"
  return 1
}

# check_fitted NAME: the slide fills the screen's width or height, centred, and is the slide as
# ImageMagick fits it there, with hardly more doubled lines than that has of its own (slide13's
# flat sky enlarged repeats 12 % against ImageMagick's 2 %, at 96 dpi too; a factor of 1.5 doubles
# a third of the lines, 2 a half).
check_fitted() {
  local pw=${SLIDE_SIZE%x*} ph=${SLIDE_SIZE#*x} fw fh px py diff share own
  if [ $(((2 * H * pw + ph) / (2 * ph))) -lt "$W" ]; then
    fh=$H fw=$(((2 * H * pw + ph) / (2 * ph)))
  else
    fw=$W fh=$(((2 * W * ph + pw) / (2 * pw)))
  fi
  px=$(((W - fw) / 2)) py=$(((H - fh) / 2))
  convert "$SHOT" -crop "${fw}x${fh}+${px}+${py}" +repage "$work/shown.png"
  convert "$SLIDE" -resize "${fw}x${fh}!" "$work/fitted.png"
  diff=$(convert "$work/shown.png" "$work/fitted.png" -compose difference -composite \
    -colorspace gray -format '%[fx:mean]' info:)
  awk -v d="$diff" 'BEGIN { exit !(d < 0.03) }' ||
    fail "$1: the picture at ${fw}x${fh}+${px}+${py} is not $(basename "$SLIDE") (mean difference $diff)"
  share=$(doubled_lines "$work/shown.png") own=$(doubled_lines "$work/fitted.png")
  awk -v s="$share" -v o="$own" 'BEGIN { exit !(s < o + 0.15) }' ||
    fail "$1: pixels doubled: $share of the lines repeat (the slide fitted: $own)"
  echo "ok: $1: $(basename "$SLIDE") fitted at ${fw}x${fh}+${px}+${py}, mean difference $diff," \
    "doubled lines $share (the slide fitted: $own)"
}

for dpi in 144 192; do
  wine reg add "$DPI_KEY" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  start_show
  if wait_until 10 shows_slide; then
    # The page is laid out for the screen's own pixels: the table one pixel larger than the screen.
    grep -q "<table [^>]* width=\"$((W + 1))\" height=\"$((H + 1))\"" "$(page_file)" &&
      echo "ok: $dpi dpi: the slide page is for ${W}x$H" ||
      fail "$dpi dpi: the slide page is not for ${W}x$H: $(cat "$(page_file)")"
    screenshot && check_fitted "$dpi dpi"
  else
    fail "$dpi dpi: no slide within 10 s"
  fi
  xdotool key a
  check_end "$dpi dpi: a key"
done
exit $FAIL
