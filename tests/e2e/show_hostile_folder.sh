#!/usr/bin/env bash
# Picture folders that could trap the show, with the real program on an Xvfb of 640 x 480. In
# each: a picture is on the screen by 3 s, a key ends the show and the process within 1 s, the
# show's peak memory stays under 300 MB, it ends clean, and what could not be shown is said on a
# line of its own.
# Usage: show_hostile_folder.sh BRELINDE SLIDES_DIR MANY_SCANS
set -u
BIN=$1 SLIDES=$2 MANY_SCANS=$3
. "$(dirname "$0")/show_lib.sh"
export BRELINDE_EFFECT=4294967295  # a cut: the picture is whole at once

start_xvfb "$WORK" 640x480
PICS="$WORK/pictures"
mkdir -p "$PICS"
# shellcheck source=tests/support/marked_photos.sh
. "$(dirname "$0")/../support/marked_photos.sh"

start() {  # start FOLDER
  BRELINDE_FOLDER=$1 "$BIN" /s 2>"$WORK/stderr" &
  SHOW_PID=$!
}
peak_mb() { awk '/^VmHWM:/ { print int($2 / 1024) }' "/proc/$SHOW_PID/status" 2>/dev/null; }
picture_file() { sed -n 's/.*<img src="\([^"]*\)".*/\1/p' "$(page_file)"; }
is_builtin() { local f; for f in "$SLIDES"/slide*.jpg; do cmp -s "$f" "$(picture_file)" && return 0; done; return 1; }
# on_time WHAT: a picture (a photo or a built-in one standing in) is on the screen by 3 s of the
# show's start, its first (blank) page: the process's own start is not the show's.
on_time() {
  wait_until 10 has_page || { fail "$1: no page; stderr: $(cat "$WORK/stderr")"; return; }
  wait_until 3 shows_slide || fail "$1: no picture by 3 s; stderr: $(cat "$WORK/stderr")"
}
# end_quickly WHAT: the show's peak memory, then a key ends it and its process within 1 s.
end_quickly() {
  local peak started ended
  peak=$(peak_mb)
  [ -n "$peak" ] && [ "$peak" -lt 300 ] || fail "$1: peak memory ${peak:-?} MB"
  started=$(date +%s%N)
  xdotool key a
  wait_until 5 bash -c "! kill -0 $SHOW_PID 2>/dev/null"
  ended=$(date +%s%N)
  wait_end
  [ "$CODE" = 0 ] || fail "$1: exit code $CODE; stderr: $(cat "$WORK/stderr")"
  [ $(((ended - started) / 1000000)) -le 1000 ] ||
    fail "$1: the show took $(((ended - started) / 1000000)) ms to end after the key"
  temp_folder_empty || fail "$1: temp files left: $(ls -A "$TMPDIR")"
  echo "  $1: peak ${peak} MB, ended $(((ended - started) / 1000000)) ms after the key"
}
said() { grep -c "$1" "$WORK/stderr"; }

convert -size 320x240 xc:'#2040C0' "$WORK/blue.jpg"
convert -size 320x240 xc:'#E0C020' "$WORK/yellow.jpg"
mean_red() { convert "$(picture_file)" -format '%[fx:int(255*mean.r)]' info: 2>/dev/null; }

# ---- Photos that turn into a FIFO and a link to /dev/zero during the show -----------------------
folder="$PICS/swapped"
mkdir -p "$folder"
cp "$WORK/blue.jpg" "$folder/a.jpg"
cp "$WORK/blue.jpg" "$folder/b.jpg"
start "$folder"
on_time swapped
slide_seen
rm "$folder/a.jpg" "$folder/b.jpg"
mkfifo "$folder/a.jpg"
ln -s /dev/zero "$folder/b.jpg"
# The next two pictures: whatever was made ready before the swap, then the swapped files tried.
for _ in 1 2; do
  wait_until 12 next_slide || fail "swapped: the show stopped changing pictures"
  slide_seen
done
end_quickly swapped
[ "$(said 'keine gewöhnliche Datei')" -ge 1 ] || fail "swapped: not said: $(cat "$WORK/stderr")"

# ---- A JPEG of 10,000 scans beside a good photo: refused after its first 64 ----------------------
folder="$PICS/scans"
mkdir -p "$folder"
"$MANY_SCANS" "$folder/scans.jpg" 8000 8000 10000
cp "$WORK/blue.jpg" "$folder/good.jpg"
start "$folder"
on_time scans
wait_until 20 bash -c "grep -q 'scans.jpg.*mehr als 64 Durchgänge' '$WORK/stderr'" ||
  fail "scans: not refused: $(cat "$WORK/stderr")"
end_quickly scans
# Alone in its folder: a built-in picture stands in on the first tick, whether the decode still runs
# or has been refused; and a key while the decode runs ends the show without waiting for it.
rm "$folder/good.jpg"
start "$folder"
on_time "scans alone"
is_builtin || fail "scans alone: no built-in picture stood in"
end_quickly "scans alone"
start "$folder"
wait_until 5 has_page || fail "scans alone: no page"
end_quickly "scans alone, key while it decodes"

# ---- A sparse file of 2 GB beside a good photo: never read ---------------------------------------
folder="$PICS/sparse"
mkdir -p "$folder"
truncate -s 2G "$folder/big.jpg"
cp "$WORK/blue.jpg" "$folder/good.jpg"
start "$folder"
on_time sparse
wait_until 12 bash -c "grep -q 'big.jpg.*Bytes sind zu viele' '$WORK/stderr'" ||
  fail "sparse: not refused: $(cat "$WORK/stderr")"
end_quickly sparse

# ---- A GIF and a BMP cut short: never shown, one line each ---------------------------------------
folder="$PICS/cut"
mkdir -p "$folder"
for f in gif bmp; do
  convert "$WORK/yellow.jpg" "$WORK/whole.$f"
  head -c $(($(stat -c %s "$WORK/whole.$f") / 2)) "$WORK/whole.$f" >"$folder/cut.$f"
done
start "$folder"
on_time cut
is_builtin || fail "cut: a photo cut short was shown"
end_quickly cut
for f in gif bmp; do
  [ "$(said "cut.$f.*unvollständig")" = 1 ] || fail "cut: cut.$f not said once: $(cat "$WORK/stderr")"
done

# ---- Thousands of empty files: the lines stay bounded --------------------------------------------
folder="$PICS/empty"
mkdir -p "$folder"
(cd "$folder" && seq 1 2000 | sed 's/$/.jpg/' | xargs touch)
cp "$WORK/blue.jpg" "$folder/good.jpg"
start "$folder"
on_time empty
wait_until 10 bash -c "grep -q 'nicht mehr einzeln' '$WORK/stderr'" || fail "empty: no closing line"
end_quickly empty
lines=$(wc -l <"$WORK/stderr")
[ "$lines" -le 210 ] || fail "empty: $lines lines on stderr"

# ---- Photos added during the show join it -------------------------------------------------------
folder="$PICS/added"
mkdir -p "$folder"
cp "$WORK/blue.jpg" "$folder/first.jpg"
start "$folder"
on_time added
for n in 1 2 3 4 5; do cp "$WORK/yellow.jpg" "$folder/added$n.jpg"; done
joined=0
for _ in 1 2 3 4 5 6; do
  slide_seen
  wait_until 12 next_slide || break
  sleep 0.3
  [ "$(mean_red)" -gt 150 ] && { joined=1; break; }
done
[ $joined = 1 ] || fail "added: no added photo came"
end_quickly added

[ $FAIL = 0 ] && echo "hostile picture folders: all passed"
exit $FAIL
