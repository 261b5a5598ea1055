#!/usr/bin/env bash
# Makes a picture folder of COUNT photos for bench/show_run.sh: hard links of eight 12-megapixel
# JPEGs (4000 x 3000, noise over gradients, as a camera's) spread evenly over 200 sub-folders.
# Usage: bench/make_picture_folder.sh COUNT DIR
set -euo pipefail
COUNT=$1 DIR=$2
FOLDERS=200
mkdir -p "$DIR/.originals"
for i in 0 1 2 3 4 5 6 7; do
  [ -s "$DIR/.originals/$i.jpg" ] ||
    convert -size 4000x3000 "gradient:hsb($((i * 45)),80%,70%)-hsb($((i * 45 + 90)),60%,40%)" \
      -attenuate 0.2 +noise Gaussian -quality 90 "$DIR/.originals/$i.jpg"
done
# The first folder link by link, the others as hard-linked copies of it (one process each).
per_folder=$(((COUNT + FOLDERS - 1) / FOLDERS))
rm -rf "$DIR"/folder*
mkdir "$DIR/folder000"
for ((n = 0; n < per_folder; n++)); do ln "$DIR/.originals/$((n % 8)).jpg" "$DIR/folder000/photo$n.jpg"; done
for ((f = 1; f < FOLDERS && f * per_folder < COUNT; f++)); do
  cp -al "$DIR/folder000" "$DIR/$(printf 'folder%03d' "$f")"
done
echo "$(find "$DIR" -path "$DIR/.originals" -prune -o -name '*.jpg' -print | wc -l) photos in $DIR"
