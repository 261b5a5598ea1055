#!/usr/bin/env bash
# Makes a picture folder of COUNT photos for bench/show_run.sh: hard links of eight 12-megapixel
# JPEGs (4000 x 3000, noise over gradients, as a camera's) spread over 200 sub-folders.
# Usage: bench/make_picture_folder.sh COUNT DIR
set -euo pipefail
COUNT=$1 DIR=$2
mkdir -p "$DIR/.originals"
for i in 0 1 2 3 4 5 6 7; do
  [ -s "$DIR/.originals/$i.jpg" ] ||
    convert -size 4000x3000 "gradient:hsb($((i * 45)),80%,70%)-hsb($((i * 45 + 90)),60%,40%)" \
      -attenuate 0.2 +noise Gaussian -quality 90 "$DIR/.originals/$i.jpg"
done
for ((n = 0; n < COUNT; n++)); do
  folder="$DIR/$(printf 'folder%03d' $((n % 200)))"
  [ -d "$folder" ] || mkdir "$folder"
  ln -f "$DIR/.originals/$((n % 8)).jpg" "$folder/photo$n.jpg"
done
echo "$COUNT photos in $DIR"
