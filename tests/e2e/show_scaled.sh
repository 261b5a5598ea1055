#!/usr/bin/env bash
# The show on a scaled screen, as desktops set one up for the toolkit: QT_SCALE_FACTOR,
# QT_SCREEN_SCALE_FACTORS (whole and fractional factors) or the screen's DPI (Xft.dpi). The show
# works in device pixels all the same: its slide page is laid out for the screen's pixels, and a
# screenshot shows the slide fitted as ImageMagick fits it, pixel for pixel (no doubled pixels, no
# crop). The preview inside a host window likewise.
# Usage: show_scaled.sh BRELINDE BRELINDE-REG SLIDES_DIR HOST_WINDOW_TOOL
# {HOST[1]} names the host tool's input as the coprocess left it; the coprocess sets HOST_PID.
# shellcheck disable=SC1083,SC2093,SC2153
set -u
BIN=$1 REG=$2 SLIDES=$3 HOST_TOOL=$4
. "$(dirname "$0")/show_lib.sh"

start_xvfb "$WORK" 1920x1080

# shellcheck source=tests/support/sharpness.sh
. "$(dirname "$0")/../support/sharpness.sh"

# check_sharp NAME: hardly more doubled columns or rows in the fitted picture of the screenshot
# than in the slide as ImageMagick fits it: a flat sky enlarged has a few of its own (up to 6 % seen),
# a factor of 1.25 doubles a fifth of them, 2 a half.
check_sharp() {
  local share own
  convert "$SHOT" -crop "$FITTED" +repage "$WORK/shown.png"
  convert "$SLIDE" -resize "${FITTED%%+*}!" "$WORK/fitted.png"
  share=$(doubled_lines "$WORK/shown.png") own=$(doubled_lines "$WORK/fitted.png")
  awk -v s="$share" -v o="$own" 'BEGIN { exit !(s < o + 0.1) }' ||
    fail "$1: pixels doubled: $share of the lines repeat (the slide fitted: $own)"
  echo "  $1: doubled lines $share (the slide fitted: $own)"
}

# The desktops' ways of asking the toolkit for a scale: VARIABLE=VALUE, or Xft.dpi=DPI.
while read -r scale; do
  echo "full screen with $scale"
  if [[ $scale == Xft.dpi=* ]]; then
    echo "Xft.dpi: ${scale#*=}" | xrdb -merge
  else
    export "${scale?}"
  fi
  if start_show; then
    screenshot && check_monitor "$scale" 1920 1080 0 0 && check_sharp "$scale"
    end_with_key
  fi
  if [[ $scale == Xft.dpi=* ]]; then xrdb -remove; else unset "${scale%%=*}"; fi
done <<'SCALES'
QT_SCALE_FACTOR=2
QT_SCALE_FACTOR=1.25
QT_SCREEN_SCALE_FACTORS=1.5
Xft.dpi=192
SCALES

# The preview at a factor of 2: the page for the host window's pixels.
echo "preview with QT_SCALE_FACTOR=2"
reg_clear
coproc HOST { "$HOST_TOOL" 400 300 2>"$WORK/host.log"; }
if read -r -t 10 HOST_ID <&"${HOST[0]}"; then
  QT_SCALE_FACTOR=2 "$BIN" /p "$HOST_ID" 2>"$WORK/stderr" &
  SHOW_PID=$!
  wait_until 10 shows_slide || fail "preview: no picture within 10 s"
  check_slide 400 300 "$SLIDES"
  show_win=$(xwininfo -children -id "$HOST_ID" | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p' | head -n1)
  size=$(xwininfo -id "$show_win" | awk '/  Width:/ { w = $2 } /  Height:/ { h = $2 } END { print w "x" h }')
  [ "$size" = 400x300 ] || fail "preview: the show window is $size in a host of 400x300"
  echo destroy >&"${HOST[1]}"
  wait_end
  [ "$CODE" = 0 ] || fail "preview: exit code $CODE; stderr: $(cat "$WORK/stderr")"
  temp_folder_empty || fail "preview: temp files left: $(ls "$TMPDIR")"
  exec {HOST[1]}>&-  # the host tool ends with its input
  wait "$HOST_PID" 2>/dev/null
else
  fail "no host window"
fi

[ $FAIL = 0 ] && echo "scaled screens: all passed"
exit $FAIL
