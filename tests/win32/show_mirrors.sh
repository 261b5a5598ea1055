#!/bin/bash
# Brelinde.scr /s on two monitors under Wine: the show window on the primary monitor, a mirror
# window on the other that shows the same slide fitted to its own size; a key ends both, and
# nothing is left. Wine (8) takes monitors from Xinerama when the X server has no RandR; Xvfb
# stacks its screens at one origin, so a small libXinerama stands in for the server's answer.
# The 32-bit Wine loads no Xinerama library at all (no i386 one is installed): it sees one
# monitor, and the test is skipped there (exit code 77).
#   show_mirrors.sh SCR PROCESSOR FAKE_XINERAMA_SOURCE   (in the Wine prefix of the test run)
SCR=$1 PROCESSOR=$2 FAKE_SOURCE=$3
# shellcheck source=cmake/windows/wine-loader.sh
. "$(dirname "$0")/../../cmake/windows/wine-loader.sh"
wine_require "$SCR"
[ "$PROCESSOR" = x86_64 ] || { echo "skip: the $PROCESSOR Wine has no Xinerama library"; exit 77; }
# shellcheck source=tests/support/xvfb.sh
. "$(dirname "$0")/../support/xvfb.sh"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/brelinde-mirrors-XXXXXX")
cleanup_mirrors() {
  # The prefix's processes ran on this display: the next test starts them on its own.
  wineserver -k 2>/dev/null
  # Not waited for: with Wine's clients just gone it may take long to go.
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup_mirrors EXIT
cc -shared -fPIC -O2 -o "$WORK/libXinerama.so.1" "$FAKE_SOURCE" ||
  { echo "FAIL: cannot build the Xinerama stand-in"; exit 1; }

# Two monitors side by side on one 1440 x 600 screen: 800 x 600 primary, 640 x 480 beside it.
wineserver -k 2>/dev/null
start_xvfb "$WORK" 1440x600 -extension RANDR
export LD_LIBRARY_PATH="$WORK${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export BRELINDE_TEST_HEADS="800x600+0+0,640x480+800+0"

. "$(dirname "$0")/wine_show_lib.sh"
trap '[ -n "$SHOW_PID" ] && kill -9 "$SHOW_PID" 2>/dev/null; cleanup_mirrors' EXIT
set_user_values

geometries() {
  for w in $(xdotool search --onlyvisible --name '^Brelinde$' 2>/dev/null); do
    (eval "$(xdotool getwindowgeometry --shell "$w")" && echo "${WIDTH}x$HEIGHT+$X+$Y")
  done | sort
}
two_windows() { [ "$(geometries | tr '\n' ' ')" = "640x480+800+0 800x600+0+0 " ]; }
# The screen's part at GEOMETRY, scaled to 640 x 480, as raw pixels.
part() { convert "$WORK/screen.png" -crop "$1" +repage -resize '640x480!' -depth 8 "rgb:$2"; }
shot() { import -window root "$WORK/screen.png" 2>/dev/null; }
# The slide stands still (no transition plays) when two shots a moment apart agree.
still() {
  shot && cp "$WORK/screen.png" "$WORK/before.png" && sleep 0.3 && shot &&
    cmp -s <(convert "$WORK/before.png" rgb:-) <(convert "$WORK/screen.png" rgb:-)
}

start_show
wait_until 15 two_windows && echo "ok: the show on the primary monitor, a mirror on the other" ||
  fail "windows: $(geometries | tr '\n' ' ')"
wait_until 8 shows_slide || fail "no slide page"
sleep 3.5
wait_until 6 still || fail "the screen does not stand still"
part 800x600+0+0 "$WORK/show.rgb"
part 640x480+800+0 "$WORK/mirror.rgb"
mean=$(convert "$WORK/screen.png" -crop 640x480+800+0 -format '%[fx:mean]' info:)
# The same slide, fitted to each monitor: alike up to the scaling's rounding.
diff=$(compare -metric RMSE -size 640x480 -depth 8 "rgb:$WORK/show.rgb" "rgb:$WORK/mirror.rgb" null: 2>&1 |
  sed -n 's/.*(\([0-9.e-]*\)).*/\1/p')
awk -v m="$mean" 'BEGIN { exit !(m > 0.05) }' && echo "ok: the mirror shows a picture" ||
  fail "the mirror is black (mean $mean)"
awk -v d="$diff" 'BEGIN { exit !(d != "" && d < 0.08) }' &&
  echo "ok: the mirror shows the show's slide (RMSE $diff)" || fail "mirror and show differ (RMSE $diff)"

xdotool key a
check_end "a key"
[ -z "$(geometries)" ] && echo "ok: no window left" || fail "left: $(geometries | tr '\n' ' ')"
exit $FAIL
