# shellcheck shell=bash
# Sourced by the picture folder tests (Linux and Wine), with WORK set: the marked picture and its
# eight EXIF orientations in WORK, listed in GOOD, and the files that go beside every good photo.

# The marked picture as it should show: blue, red top left, green top right.
convert -size 640x480 xc:blue -fill red -draw 'rectangle 0,0 159,119' \
  -fill lime -draw 'rectangle 480,0 639,119' "$WORK/upright.png"
# The same picture yellow: what must never show (thumbnails, hidden files).
convert -size 640x480 xc:yellow "$WORK/wrong.jpg"

# with_orientation IN OUT N: IN's JPEG with an Exif segment (big-endian) that says orientation N.
with_orientation() {
  {
    printf '\xff\xd8\xff\xe1\x00\x22Exif\x00\x00MM\x00\x2a\x00\x00\x00\x08'
    printf '\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01\x00'
    printf '%b' "\\x0$3"
    printf '\x00\x00\x00\x00\x00\x00'
    tail -c +3 "$1"
  } >"$2"
}
# Stored so that orientation N turns it upright.
STORED=([1]='' [2]='-flop' [3]='-rotate 180' [4]='-flip' [5]='-transpose' [6]='-rotate -90'
  [7]='-transverse' [8]='-rotate 90')
GOOD=()
for n in 1 2 3 4 5 6 7 8; do
  # shellcheck disable=SC2086  # the operation is words
  convert "$WORK/upright.png" ${STORED[$n]} -quality 95 "$WORK/stored$n.jpg"
  with_orientation "$WORK/stored$n.jpg" "$WORK/orientation$n.jpg" "$n"
  GOOD+=("orientation$n.jpg")
done

# make_bad_files FOLDER: the files beside every good one; none of them may show or stop the show.
# A link back to the folder is walked once (Wine walks it as the folder it names).
make_bad_files() {
  mkdir -p "$1/@eaDir" "$1/.thumbnails" "$1/sub"
  : >"$1/empty.jpg"
  head -c 3000 "$WORK/stored1.jpg" >"$1/truncated.jpg"
  echo 'Dies ist kein Bild.' >"$1/text.jpg"
  cp "$WORK/wrong.jpg" "$1/@eaDir/thumb.jpg"
  cp "$WORK/wrong.jpg" "$1/.thumbnails/thumb.jpg"
  cp "$WORK/wrong.jpg" "$1/.hidden.jpg"
  cp "$WORK/wrong.jpg" "$1/notes.txt"
  ln -s .. "$1/sub/loop"
}

# slide_seen notes the page file's time; next_slide says whether a new page came since. Both use
# the caller's page_file.
SLIDE_AT=
slide_seen() { SLIDE_AT=$(stat -c %Y.%s "$(page_file)"); }
next_slide() { [ "$(stat -c %Y.%s "$(page_file)" 2>/dev/null)" != "$SLIDE_AT" ]; }

# builtin_follows WHAT: once the folder has gone, a built-in picture comes within the next two
# slides; each later picture comes 6.1 to 9 s after the one before, and the next photo was made
# ready before the folder went and may still come first. Uses the caller's page_file, is_builtin,
# wait_until and fail.
builtin_follows() {
  slide_seen
  for _ in 1 2; do
    wait_until 12 next_slide || { fail "$1: no slide after the folder went"; break; }
    slide_seen
    is_builtin && break
  done
  is_builtin || fail "$1: no built-in picture after the folder went"
}
