#!/usr/bin/env bash
# The show of a picture folder with the real program on an Xvfb of 640 x 480: each good photo,
# in every format the program reads and in the eight EXIF orientations of one marked picture,
# comes upright as the first slide (a screenshot: red in its top-left corner, green top right)
# although the folder also holds files that are no photo, which are skipped before any page is
# written; the show ends clean and the user's files are byte for byte as before. Then a folder
# that goes in the middle of a show (the built-in pictures stand in) and comes back (its photos
# again), and BRELINDE_FOLDER against the stored PictureFolder.
# Usage: show_folder.sh BRELINDE BRELINDE-REG SLIDES_DIR
set -u
BIN=$1 REG=$2 SLIDES=$3
. "$(dirname "$0")/show_lib.sh"
export BRELINDE_EFFECT=23  # the fade: the screenshot waits out its 3 s

start_xvfb "$WORK" 640x480
PICS="$WORK/pictures"
SETTINGS='HKCU\Software\Kaltvor\Kaltvor - Brelinde'
mkdir -p "$PICS"

# shellcheck source=tests/support/marked_photos.sh
. "$(dirname "$0")/../support/marked_photos.sh"
convert "$WORK/upright.png" -quality 95 -interlace JPEG "$WORK/progressive.jpg"
for f in png gif bmp tif webp; do convert "$WORK/upright.png" "$WORK/photo.$f"; done
# heif-enc reads a palette PNG wrongly: it gets true colour.
convert "$WORK/upright.png" "PNG24:$WORK/upright24.png"
heif-enc -q 90 "$WORK/upright24.png" -o "$WORK/photo.heic" >/dev/null
# (This libaom asserts on AVIF's default 4:2:0 from heif-enc; 4:2:2 encodes.)
heif-enc -A -p chroma=422 -q 90 "$WORK/upright24.png" -o "$WORK/photo.avif" >/dev/null
GOOD+=(progressive.jpg photo.png photo.gif photo.bmp photo.tif photo.webp photo.heic photo.avif)

pixel() { convert "$WORK/shot.png" -format "%[fx:int(255*p{$1}.r)],%[fx:int(255*p{$1}.g)],%[fx:int(255*p{$1}.b)]" info:; }
is() {  # is COLOUR R,G,B
  local r g b
  IFS=, read -r r g b <<<"$2"
  case $1 in
    red) [ "$r" -gt 180 ] && [ "$g" -lt 80 ] && [ "$b" -lt 80 ] ;;
    green) [ "$g" -gt 180 ] && [ "$r" -lt 80 ] && [ "$b" -lt 80 ] ;;
    blue) [ "$b" -gt 180 ] && [ "$r" -lt 80 ] && [ "$g" -lt 80 ] ;;
  esac
}
# check_upright WHAT: the screen shows the marked picture upright, filling the 640 x 480 screen.
check_upright() {
  import -window root "$WORK/shot.png" 2>/dev/null || { fail "$1: no screenshot"; return; }
  local where colour got ok=1
  for where in '40,30 red' '600,30 green' '40,450 blue' '600,450 blue' '320,240 blue'; do
    colour=${where#* }
    got=$(pixel "${where% *}")
    is "$colour" "$got" || { fail "$1: at ${where% *} $got, not $colour"; ok=0; }
  done
  [ $ok = 1 ] && echo "  $1 upright"
}

start() { "$BIN" /s 2>"$WORK/stderr" & SHOW_PID=$!; }
end_show() {  # end_show WHAT
  xdotool key a
  wait_end
  [ "$CODE" = 0 ] || fail "$1: exit code $CODE; stderr: $(cat "$WORK/stderr")"
  temp_folder_empty || fail "$1: temp files left: $(ls -A "$TMPDIR")"
}
picture_file() { sed -n 's/.*<img src="\([^"]*\)".*/\1/p' "$(page_file)"; }
is_builtin() { local f; for f in "$SLIDES"/slide*.jpg; do cmp -s "$f" "$(picture_file)" && return 0; done; return 1; }

# ---- Each good photo first among the bad files ----------------------------------------------
reg_clear
for good in "${GOOD[@]}"; do
  folder="$PICS/$good.d"
  mkdir -p "$folder"
  make_bad_files "$folder"
  cp "$WORK/$good" "$folder/"
  sums=$(cd "$folder" && find . -type f -exec sha256sum {} + | sort)
  BRELINDE_FOLDER=$folder start
  wait_until 10 shows_slide || { fail "$good: no slide page; stderr: $(cat "$WORK/stderr")"; kill -9 "$SHOW_PID"; continue; }
  sleep 3.6
  is_builtin && fail "$good: a built-in picture came instead"
  check_upright "$good"
  end_show "$good"
  # One line for each bad file at most, none for what the walk leaves out, and no box.
  for bad in empty.jpg truncated.jpg text.jpg; do
    [ "$(grep -c "/$bad\"" "$WORK/stderr")" -le 1 ] || fail "$good: $bad reported more than once"
  done
  grep -qE 'thumb|hidden|notes|loop' "$WORK/stderr" && fail "$good: a skipped entry was read: $(cat "$WORK/stderr")"
  [ "$sums" = "$(cd "$folder" && find . -type f -exec sha256sum {} + | sort)" ] || fail "$good: the user's files changed"
done

# ---- A folder that goes in the middle of a show and comes back ------------------------------
folder="$PICS/away"
mkdir -p "$folder"
cp "$WORK/orientation6.jpg" "$folder/"
BRELINDE_FOLDER=$folder start
wait_until 10 shows_slide || fail "away: no slide page"
sleep 3.6
check_upright "away: before"
mv "$folder" "$folder.gone"
builtin_follows away
grep -q "Bilderordner \"$folder\" ist nicht lesbar" "$WORK/stderr" || fail "away: not said: $(cat "$WORK/stderr")"
running || fail "away: the show ended"
mv "$folder.gone" "$folder"
# The next picture may still be built in (it was asked for while the folder was away).
for _ in 1 2; do
  wait_until 12 next_slide || { fail "away: no slide after the folder came back"; break; }
  slide_seen
  is_builtin || break
done
is_builtin && fail "away: the folder's photo did not come back"
end_show "away"
[ "$(grep -c "ist nicht lesbar" "$WORK/stderr")" = 1 ] || fail "away: the folder's loss said more than once"

# ---- Which folder: the run-only one before the stored one; none set: the built-in pictures ----
reg_clear
"$REG" add "$SETTINGS" /v PictureFolder /t REG_SZ /d "$PICS/away" /f >/dev/null || fail "reg add PictureFolder"
start
wait_until 10 shows_slide || fail "stored: no slide page"
is_builtin && fail "stored: PictureFolder was not used"
end_show "stored"
mkdir -p "$PICS/empty"
BRELINDE_FOLDER="$PICS/empty" start
wait_until 10 shows_slide || fail "run-only: no slide page"
is_builtin || fail "run-only empty folder: no built-in picture"
grep -q "Bilderordner \"$PICS/empty\" enthält keine Bilder" "$WORK/stderr" || fail "run-only: the empty folder not said"
end_show "run-only"

[ $FAIL = 0 ] && echo "picture folder show: all passed"
exit $FAIL
