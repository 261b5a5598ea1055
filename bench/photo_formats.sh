#!/usr/bin/env bash
# A show of each photo format beside the built-in pictures, one after the other in one sitting:
# for every format a folder of two large photos (JPEG 24 megapixels, baseline; PNG, GIF, BMP, TIFF,
# WebP, HEIC and AVIF 12 megapixels, noise over gradients as a camera's) is shown by
# bench/show_run.sh, and a table gives, per format, the time from a page's tick to the first frame
# of its transition, the frame rate and CPU during transitions and the peak memory.
# Usage: bench/photo_formats.sh [BRELINDE] [SECONDS] [DIR]
#   SECONDS per run (default 40); DIR keeps the generated photos for a later run (made once).
set -euo pipefail
BIN=${1:-build/brelinde}
DURATION=${2:-40}
DIR=${3:-}
HERE=$(cd "$(dirname "$0")" && pwd)
[ -x "$BIN" ] || { echo "no program at $BIN (build first)"; exit 1; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/brelinde-formats-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
DIR=${DIR:-$WORK/photos}
FORMATS="jpg png gif bmp tif webp heic avif"

# Two photos per format, each of its own hues, so that no decode is the other's.
make_photos() {
  local f=$1 n size
  mkdir -p "$DIR/$f"
  for n in 0 1; do
    [ -s "$DIR/$f/photo$n.$f" ] && continue
    size=4000x3000
    [ "$f" = jpg ] && size=6000x4000
    convert -size "$size" "gradient:hsb($((n * 120 + 30)),80%,70%)-hsb($((n * 120 + 120)),60%,40%)" \
      -attenuate 0.2 +noise Gaussian "PNG24:$WORK/base.png"
    case $f in
      jpg) convert "$WORK/base.png" -quality 90 "$DIR/$f/photo$n.$f" ;;
      heic) heif-enc -q 80 "$WORK/base.png" -o "$DIR/$f/photo$n.$f" >/dev/null ;;
      # Debian 12's libaom asserts on heif-enc's default 4:2:0; 4:2:2 encodes.
      avif) heif-enc -A -p chroma=422 -q 80 "$WORK/base.png" -o "$DIR/$f/photo$n.$f" >/dev/null ;;
      *) convert "$WORK/base.png" "$DIR/$f/photo$n.$f" ;;
    esac
  done
}

# One run: the figures' lines of show_run.sh for this row.
run() {
  local name=$1 out
  out=$("$HERE/show_run.sh" "$BIN" "$DURATION" 23)
  printf '%s\t%s\t%s\t%s\t%s\n' "$name" \
    "$(sed -n 's/^from a page.s tick to its first frame: //p' <<<"$out")" \
    "$(sed -n 's/^frames per second during transitions: median \([0-9.]*\).*/\1/p' <<<"$out")" \
    "$(sed -n 's/^CPU during transitions: *\([0-9.]*\) %.*/\1 %/p' <<<"$out")" \
    "$(sed -n 's/^peak memory (VmHWM): //p' <<<"$out")"
}

for f in $FORMATS; do make_photos "$f"; done
echo "fade, $DURATION s a run, 1920 x 1080; load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
printf 'pictures\ttick to first frame\tframes per second\tCPU during transitions\tpeak memory\n'
run built-in
for f in $FORMATS; do BRELINDE_FOLDER="$DIR/$f" run "$f"; done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
