#!/bin/bash
# Brelinde.scr /s under Wine with a picture folder: each good photo (the eight EXIF orientations of
# one marked JPEG, PNG, GIF, BMP, a TIFF that says it is turned) comes upright as the first slide
# although its folder also holds files that are no photo, HEIC, WebP and AVIF (no codec in Wine)
# and a link back to the folder; each of those is skipped with one line in the log and no box, the
# show ends clean and the user's files are byte for byte as before; the last folder is named in
# Cyrillic and CJK and stored in the registry. Then a folder that goes in the middle of a show (the
# built-in pictures stand in, said once in the log). Last, photos that would hold the show up: a
# JPEG of 10,000 scans (a picture on the screen all the same, a key still ends the show at once)
# and a photo another program holds open without sharing (skipped with one line).
#   show_folder.sh SCR SLIDES_DIR MANY_SCANS LOCK_FILE
#   (in the Wine prefix and on the display of the test run; the last two are the test tools that
#   write the JPEG and hold the file)
SCR=$1 SLIDES=$2 MANY_SCANS=$3 LOCK_FILE=$4
. "$(dirname "$0")/wine_show_lib.sh"
# Wine converts names and the environment by the locale: UTF-8 for the non-ASCII folder.
export LC_ALL=C.UTF-8
WORK=$(mktemp -d "${TMPDIR:-/tmp}/brelinde-folder-XXXXXX")
LOCK_PID=
trap '[ -n "$SHOW_PID" ] && kill -9 "$SHOW_PID" 2>/dev/null
  [ -n "$LOCK_PID" ] && kill -9 "$LOCK_PID" 2>/dev/null
  wine reg delete "HKCU\Software\Wine\X11 Driver" /v Managed /f >/dev/null 2>&1
  rm -rf "$WORK" "$PICS"' EXIT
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

# ---- Photos that would hold the show up ------------------------------------------------------
ms_since() { echo $(((${EPOCHREALTIME/./} - ${1/./}) / 1000)); }  # ms_since EPOCHREALTIME_THEN
# The key ends the show: the process gone within 1 s, and 500 ms more for Wine's own part (the key
# through the X server into Wine's queue, the process's exit through wineserver; under 200 ms
# here, all of the show's end included, on a machine busy with other builds).
END_MS=1500
# Without a window manager on the display Wine waits 2 s for one to confirm that a full-screen
# window it hides has gone, at every end: these shows' windows are Wine's own (unmanaged) instead.
X11_DRIVER='HKCU\Software\Wine\X11 Driver'
key_ends() {  # key_ends WHAT
  local at=$EPOCHREALTIME ms
  xdotool key a
  while kill -0 "$SHOW_PID" 2>/dev/null && [ "$(ms_since "$at")" -lt 10000 ]; do sleep 0.01; done
  ms=$(ms_since "$at")
  if kill -0 "$SHOW_PID" 2>/dev/null; then
    fail "$1: the show still runs 10 s after the key"
    kill -9 "$SHOW_PID"
  fi
  wait "$SHOW_PID"
  CODE=$? SHOW_PID=
  [ "$ms" -le $END_MS ] && echo "ok: $1: the key ended the show in $ms ms" ||
    fail "$1: the key ended the show only after $ms ms"
  [ "$CODE" = 0 ] || fail "$1: exit code $CODE; log: $(cat "$LOG" 2>/dev/null)"
  temp_empty || fail "$1: left in %TEMP%: $(ls "$TEMP_DIR")"
}
stand_in_or_photo() { is_builtin || picture_upright; }
said() { [ "$(logged "$1")" -ge 1 ]; }  # said TEXT: a line of the log holds TEXT

# A progressive JPEG of 8000 x 8000 and 10,000 scans (a minute of libjpeg's time, were it all
# decoded) beside the marked photo. Whatever the worker is at, a picture (a built-in one while the
# worker is busy, or the photo) is on the screen by 4 s of the show's start (its first, blank page:
# Wine's start of a process, 1 to 6 s here, is not the show's) and the key ends the show at once;
# the JPEG is refused with one line. The key comes at the first picture (the worker likely inside
# that JPEG: the round has two photos) and again, in a show of its own folder (no catalogue that
# knows the JPEG), after the refusal.
scans="$PICS/scans.jpg"
wine "$MANY_SCANS" "$(winepath -w "$scans" 2>/dev/null)" 8000 8000 10000 >/dev/null 2>&1
[ "$(LC_ALL=C grep -aoP '\xff\xda' "$scans" 2>/dev/null | wc -l)" -ge 10000 ] ||
  fail "many scans: no JPEG of 10,000 scans made"
wine reg add "$X11_DRIVER" /v Managed /d N /f >/dev/null 2>&1 || fail "reg add Managed"
for when in "first picture" refused; do
  folder="$PICS/scans ${when// /-}"
  mkdir -p "$folder"
  cp "$scans" "$folder/many_scans.jpg"
  cp "$WORK/orientation1.jpg" "$folder/"
  line="\\many_scans.jpg\" wird nicht angezeigt: mehr als 64 Durchgänge"
  start "$(winepath -w "$folder" 2>/dev/null)"
  wait_until 20 has_page
  begun=$EPOCHREALTIME
  if ! wait_until 20 shows_slide; then
    fail "many scans ($when): no picture; log: $(cat "$LOG" 2>/dev/null)"
    kill -9 "$SHOW_PID"
    continue
  fi
  ms=$(ms_since "$begun")
  # Wine's first tick alone comes 2.3 to 2.4 s after the first page, without any folder, and later on
  # a busy machine: a second more than the Linux run's bound.
  [ "$ms" -le 4000 ] && echo "ok: many scans ($when): a picture $ms ms after the show's start" ||
    fail "many scans ($when): the first picture only $ms ms after the show's start"
  stand_in_or_photo || fail "many scans ($when): the picture is neither built in nor the photo"
  no_box "many scans ($when)"
  if [ "$when" = refused ]; then
    wait_until 30 said "$line" || fail "many scans: not refused; log: $(cat "$LOG" 2>/dev/null)"
  fi
  key_ends "many scans ($when)"
  n=$(logged "$line")
  [ "$n" -le 1 ] || fail "many scans ($when): refused in $n lines"
done
rm -f "$scans"
wine reg delete "$X11_DRIVER" /v Managed /f >/dev/null 2>&1

# A photo another program holds open without sharing, beside the marked photo: the photo comes,
# the held one (yellow, were it ever shown) is skipped with one line naming it, no box; two slides
# later (the round of two drew it again) still that one line, and the show ends clean.
folder="$PICS/held"
mkdir -p "$folder"
cp "$WORK/orientation1.jpg" "$folder/"
cp "$WORK/wrong.jpg" "$folder/held.jpg"
mkfifo "$WORK/hold"
wine "$LOCK_FILE" "$(winepath -w "$folder/held.jpg" 2>/dev/null)" <"$WORK/hold" >"$WORK/held.out" 2>&1 &
LOCK_PID=$!
# Its stdin: the tool keeps the file until this closes.
exec 4>"$WORK/hold"
line="\\held.jpg\" wird nicht angezeigt: "
if ! wait_until 20 grep -q '^locked' "$WORK/held.out"; then
  fail "held: the file was not locked: $(cat "$WORK/held.out")"
else
  # Not the tool's stdin: the show and what Wine starts for it would keep it open.
  start "$(winepath -w "$folder" 2>/dev/null)" 4>&-
  wait_until 20 shows_slide || fail "held: no slide page; log: $(cat "$LOG" 2>/dev/null)"
  is_builtin && fail "held: a built-in picture came instead; log: $(cat "$LOG" 2>/dev/null)"
  check_upright "held"
  wait_until 20 said "$line" ||
    fail "held: not skipped with a line; log: $(cat "$LOG" 2>/dev/null)"
  no_box "held"
  for _ in 1 2; do
    slide_seen
    wait_until 12 next_slide || fail "held: no next slide"
  done
  check_upright "held: two slides on"
  no_box "held: two slides on"
  end_show "held"
  [ "$(logged "$line")" = 1 ] || fail "held: not said once: $(cat "$LOG" 2>/dev/null)"
  echo "ok: a photo held by another program skipped with one line: $(grep -F "$line" "$LOG" | tr -d '\r')"
fi
exec 4>&-
wait_until 10 bash -c "! kill -0 $LOCK_PID 2>/dev/null" || kill -9 "$LOCK_PID"
wait "$LOCK_PID"
LOCK_PID=

[ $FAIL = 0 ] && echo "picture folder show under Wine: all passed in $SECONDS s"
exit $FAIL
