#!/bin/bash
# Brelinde.scr /s under Wine with a picture folder: each good photo (the eight EXIF orientations of
# one marked JPEG, PNG, GIF, BMP, a TIFF that says it is turned) comes upright as the first slide
# although its folder also holds files that are no photo, HEIC, WebP and AVIF (no codec in Wine)
# and a link back to the folder; each of those is skipped with one line in the log and no box, the
# show ends clean and the user's files are byte for byte as before; the last folder is named in
# Cyrillic and CJK and stored in the registry. Then a folder that goes in the middle of a show (the
# built-in pictures stand in, said once in the log).
#   show_folder.sh SCR SLIDES_DIR   (in the Wine prefix and on the display of the test run)
SCR=$1 SLIDES=$2
. "$(dirname "$0")/wine_show_lib.sh"
# Wine converts names and the environment by the locale: UTF-8 for the non-ASCII folder.
export LC_ALL=C.UTF-8
WORK=$(mktemp -d "${TMPDIR:-/tmp}/brelinde-folder-XXXXXX")
trap '[ -n "$SHOW_PID" ] && kill -9 "$SHOW_PID" 2>/dev/null; rm -rf "$WORK" "$PICS"' EXIT
SETTINGS='HKCU\Software\Kaltvor\Kaltvor - Brelinde'
PICS=$(winepath -u 'C:\brelinde-bilder' 2>/dev/null)
LOG=$STATE_DIR/Brelinde.log
export BRELINDE_EFFECT=23  # the fade: a screenshot waits out its 3 s
read -r W H < <(xdotool getdisplaygeometry)
rm -rf "$PICS" && mkdir -p "$PICS"
wine reg delete "$SETTINGS" /v PictureFolder /f >/dev/null 2>&1

# shellcheck source=tests/support/marked_photos.sh
. "$(dirname "$0")/../support/marked_photos.sh"
for f in png gif bmp; do convert "$WORK/upright.png" "$WORK/photo.$f"; done
# Stored turned, its Orientation tag (6, RightTop) says how to turn it back.
convert "$WORK/upright.png" -rotate -90 -orient RightTop -compress none "$WORK/turned.tif"
GOOD+=(photo.png photo.gif photo.bmp turned.tif)
# Wine has no codec for these: skipped like the files that are no photo.
for f in heic webp avif; do convert "$WORK/upright.png" "$WORK/photo.$f"; done
NO_CODEC=(photo.heic photo.webp photo.avif)
BAD=(empty.jpg truncated.jpg text.jpg text.png "${NO_CODEC[@]}")
# The files beside every good one, and what Wine has no codec for.
make_wine_bad_files() {  # make_wine_bad_files FOLDER
  make_bad_files "$1"
  echo 'Dies ist kein Bild.' >"$1/text.png"
  for f in "${NO_CODEC[@]}"; do cp "$WORK/$f" "$1/"; done
}
sums() { (cd "$1" && find . -type f -exec sha256sum {} + | sort); }

# colours FILE [CROP]: the colours at the marked picture's five places (top left, top right,
# bottom left, bottom right, middle) of FILE, or of its CROP: r, g, b or ? each.
colours() {
  convert "$1" ${2:+-crop "$2" +repage} -resize '64x48!' -depth 8 txt:- 2>/dev/null |
    awk -F'[ ,:()]+' '
      { c = "?" }
      $3 > 180 && $4 < 80 && $5 < 80 { c = "r" }
      $4 > 180 && $3 < 80 && $5 < 80 { c = "g" }
      $5 > 180 && $3 < 80 && $4 < 80 { c = "b" }
      { at[$1 "," $2] = c }
      END { print at["4,4"] at["60,4"] at["4,44"] at["60,44"] at["32,24"] }'
}
# Where a 4:3 picture lies on the screen, fitted, aspect kept.
if [ $((W * 3)) -gt $((H * 4)) ]; then
  PW=$((H * 4 / 3)) PH=$H
else
  PW=$W PH=$((W * 3 / 4))
fi
AREA="${PW}x$PH+$(((W - PW) / 2))+$(((H - PH) / 2))"
picture_file() { winepath -u "$(sed -n 's/.*<img src="\([^"]*\)".*/\1/p' "$(page_file)")" 2>/dev/null; }
is_builtin() {
  local f p
  p=$(picture_file)
  for f in "$SLIDES"/slide*.jpg; do cmp -s "$f" "$p" && return 0; done
  return 1
}
# check_upright WHAT [screen]: the show's picture (and with "screen" the screen once the fade is
# over) is the marked picture upright.
# (Read again for a moment: the page names its picture as the show writes it.)
picture_upright() { got=$(colours "$(picture_file)") && [ "$got" = rgbbb ]; }
check_upright() {
  local got
  wait_until 3 picture_upright || fail "$1: the show's picture reads '$got', not rgbbb"
  [ "${2:-}" = screen ] || return
  sleep 3.6
  import -window root "$WORK/shot.png" 2>/dev/null || { fail "$1: no screenshot"; return; }
  got=$(colours "$WORK/shot.png" "$AREA")
  [ "$got" = rgbbb ] && echo "ok: $1 upright on the screen" || fail "$1: the screen reads $got"
}
# No box beside the show: one visible window named Brelinde, the show's.
no_box() {
  [ "$(find_windows --onlyvisible --name '^Brelinde$' | wc -l)" = 1 ] ||
    fail "$1: a window beside the show (a box?)"
}
start() {  # start [FOLDER]: the show, with FOLDER for this run only
  rm -rf "${TEMP_DIR:?}"/* "$LOG" "$LOG.1"
  BRELINDE_FOLDER=${1:-} wine "$SCR" /s >/dev/null 2>&1 &
  SHOW_PID=$!
}
end_show() {  # end_show WHAT
  xdotool key a
  wait_end
  [ "$CODE" = 0 ] || fail "$1: exit code $CODE; log: $(cat "$LOG" 2>/dev/null)"
  temp_empty || fail "$1: left in %TEMP%: $(ls "$TEMP_DIR")"
}
logged() {
  local n
  n=$(grep -c -F "$1" "$LOG" 2>/dev/null)
  echo "${n:-0}"
}

# ---- Each good photo first among the bad files ------------------------------------------------
# The last one's folder is named in Cyrillic and CJK, and stored in the registry (wide) instead of
# given for the run.
for good in "${GOOD[@]}"; do
  folder="$PICS/$good.d"
  [ "$good" = turned.tif ] && folder="$PICS/Фото 写真"
  mkdir -p "$folder"
  make_wine_bad_files "$folder"
  cp "$WORK/$good" "$folder/"
  before=$(sums "$folder")
  if [ "$good" = turned.tif ]; then
    wine reg add "$SETTINGS" /v PictureFolder /t REG_SZ /d 'C:\brelinde-bilder\Фото 写真' /f \
      >/dev/null 2>&1 || fail "reg add PictureFolder"
    start
  else
    start "$(winepath -w "$folder" 2>/dev/null)"
  fi
  wait_until 20 shows_slide || { fail "$good: no slide page; log: $(cat "$LOG" 2>/dev/null)"; kill -9 "$SHOW_PID"; continue; }
  is_builtin && fail "$good: a built-in picture came instead; log: $(cat "$LOG" 2>/dev/null)"
  # The screen for WIC's formats and its TIFF orientation (our JPEG reader's is Linux's run's).
  case $good in photo.png | turned.tif) check_upright "$good" screen ;; *) check_upright "$good" ;; esac
  no_box "$good"
  end_show "$good"
  # One line for each bad file at most, none for what the walk leaves out.
  for bad in "${BAD[@]}"; do
    [ "$(logged "\\$bad\" wird nicht angezeigt")" -le 1 ] || fail "$good: $bad logged more than once"
  done
  grep -qE 'thumb|hidden|notes|loop' "$LOG" 2>/dev/null && fail "$good: a skipped entry was read: $(cat "$LOG")"
  [ "$before" = "$(sums "$folder")" ] || fail "$good: the user's files changed"
done
wine reg delete "$SETTINGS" /v PictureFolder /f >/dev/null 2>&1
echo "ok: ${#GOOD[@]} photos upright, the bad files beside them skipped, the last in a folder named in Cyrillic and CJK"

# ---- A folder that goes in the middle of a show -----------------------------------------------
# Beside its one photo the formats without a codec: each tried (a round draws every photo before
# the first comes again) and said once, as no reader for the format.
folder="$PICS/away"
mkdir -p "$folder"
cp "$WORK/orientation6.jpg" "$folder/"
for f in "${NO_CODEC[@]}"; do cp "$WORK/$f" "$folder/"; done
win_folder=$(winepath -w "$folder" 2>/dev/null)
start "$win_folder"
wait_until 20 shows_slide || fail "away: no slide page"
check_upright "away: before"
mv "$folder" "$folder.gone"
builtin_follows away
kill -0 "$SHOW_PID" 2>/dev/null || fail "away: the show ended"
no_box "away"
end_show "away"
[ "$(logged "Bilderordner \"$win_folder\" ist nicht lesbar")" = 1 ] ||
  fail "away: the folder's loss not said once: $(cat "$LOG" 2>/dev/null)"
echo "ok: a folder gone in the middle of the show, the built-in pictures in its place"
for f in "${NO_CODEC[@]}"; do
  [ "$(logged "\\$f\" wird nicht angezeigt: kein Leser für dieses Bildformat")" = 1 ] ||
    fail "no codec: $f not logged once: $(cat "$LOG" 2>/dev/null)"
done
grep -qE '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8} \[[0-9]+\] Bild ' "$LOG" ||
  fail "log lines without their time: $(head -n1 "$LOG")"
echo "ok: HEIC, WebP and AVIF skipped, each with one line in the log"

[ $FAIL = 0 ] && echo "picture folder show under Wine: all passed in $SECONDS s"
exit $FAIL
