#!/bin/bash
# Brelinde.scr /s on three monitors under Wine: the show window on the primary monitor, a mirror
# window on a smaller one that shows the same slide fitted to its own size, and one on a monitor
# of the primary's size that paints the show's own frames; every window repaints only what the
# frames of a wipe change (the frame log's painted areas); a key ends them all, and nothing is
# left. Wine (8) takes monitors from Xinerama when the X server has no RandR; Xvfb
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

# Three monitors side by side on one 2240 x 600 screen: 800 x 600 primary, 640 x 480 beside it,
# then another 800 x 600.
wineserver -k 2>/dev/null
start_xvfb "$WORK" 2240x600 -extension RANDR
export LD_LIBRARY_PATH="$WORK${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export BRELINDE_TEST_HEADS="800x600+0+0,640x480+800+0,800x600+1440+0"
export BRELINDE_FRAME_LOG="$WORK/frames.log"

. "$(dirname "$0")/wine_show_lib.sh"
trap '[ -n "$SHOW_PID" ] && kill -9 "$SHOW_PID" 2>/dev/null; cleanup_mirrors' EXIT
set_user_values
# A wipe: each frame changes a band.
wine reg add 'HKCU\Software\Kaltvor\Kaltvor - Brelinde' /v Effect /t REG_DWORD /d 6 /f >/dev/null 2>&1

geometries() {
  for w in $(find_windows --onlyvisible --name '^Brelinde$'); do
    (eval "$(xdotool getwindowgeometry --shell "$w")" && echo "${WIDTH}x$HEIGHT+$X+$Y")
  done | sort
}
three_windows() {
  [ "$(geometries | tr '\n' ' ')" = "640x480+800+0 800x600+0+0 800x600+1440+0 " ]
}
# The screen's part at GEOMETRY, scaled to 640 x 480, as raw pixels.
part() { convert "$WORK/screen.png" -crop "$1" +repage -resize '640x480!' -depth 8 "rgb:$2"; }
shot() { import -window root "$WORK/screen.png" 2>/dev/null; }
# The slide stands still (no transition plays) when two shots a moment apart agree.
still() {
  shot && cp "$WORK/screen.png" "$WORK/before.png" && sleep 0.3 && shot &&
    cmp -s <(convert "$WORK/before.png" rgb:-) <(convert "$WORK/screen.png" rgb:-)
}

start_show
wait_until 15 three_windows && echo "ok: the show on the primary monitor, a mirror on each other" ||
  fail "windows: $(geometries | tr '\n' ' ')"
wait_until 8 shows_slide || fail "no slide page"
sleep 3.5
# On a busy machine the first transition may end late: any still moment before the next counts.
wait_until 15 still || fail "the screen does not stand still"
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
part 800x600+1440+0 "$WORK/shared.rgb"
cmp -s "$WORK/show.rgb" "$WORK/shared.rgb" && echo "ok: the mirror of the show's size shows its frame" ||
  fail "the mirror of the show's size differs from the show"

# Lines "<ns> paint|mirror N <pixels painted>": a wipe's frames are bands, so nearly every paint
# of each window is small. (A whole window for each: the first paints and each new page.)
for who in paint 'mirror 1' 'mirror 2'; do
  read -r small large < <(awk -v who="$who" -v whole=307200 '
    { name = $2; area = $3; if ($2 == "mirror") { name = $2 " " $3; area = $4 } }
    name == who && area != "" { if (area * 4 <= whole) small++; else large++ }
    END { print small + 0, large + 0 }' "$WORK/frames.log")
  [ "$small" -ge 10 ] && [ "$small" -ge $((3 * large)) ] &&
    echo "ok: $who repaints what changed ($small small paints, $large large)" ||
    fail "$who: $small small paints, $large large"
done

xdotool key a
check_end "a key"
[ -z "$(geometries)" ] && echo "ok: no window left" || fail "left: $(geometries | tr '\n' ' ')"
exit $FAIL
