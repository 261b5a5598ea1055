# shellcheck shell=bash
# Sourced by the scaled-screen tests (Linux and Wine): how sharp a fitted picture is.

# doubled_lines IMAGE: the share of columns (or rows, whichever is more) that equal their
# neighbour in at least 99.5 % of their pixels. A picture scaled up from fewer pixels by copying
# them has many, whole lines alike: every second column doubled at a factor of 2, every third at
# 1.5, every fifth at 1.25. A photograph fitted 1:1 has hardly any; a smooth one enlarged with a
# linear filter has lines that are alike over most of their length (slide13's sky: 17 % of its
# rows at 95 %), but hardly any alike over their whole length.
doubled_lines() {
  local w h across down
  w=$(identify -format %w "$1") h=$(identify -format %h "$1")
  across=$(convert "$1" \( +clone -roll -1+0 \) -compose difference -composite -colorspace gray \
    -threshold 0 -scale "${w}x1!" -threshold 0.5% -format '%[fx:1-mean]' info:)
  down=$(convert "$1" \( +clone -roll +0-1 \) -compose difference -composite -colorspace gray \
    -threshold 0 -scale "1x${h}!" -threshold 0.5% -format '%[fx:1-mean]' info:)
  awk -v a="$across" -v d="$down" 'BEGIN { print (a > d ? a : d) }'
}
