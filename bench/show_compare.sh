#!/usr/bin/env bash
# Runs bench/show_run.sh on two builds of the program, one after the other for each of a wipe, a
# box, a checkerboard, the dissolve and the fade, and prints the CPU of the program and of the X
# server during transitions side by side, with the reveal patterns' combined cost on each build (as a
# share of a core, and per frame shown).
# Usage: bench/show_compare.sh BEFORE AFTER [SECONDS]
#   BEFORE and AFTER are brelinde programs (each with its tools/brelinde-reg beside it, as a build
#   folder has them); SECONDS per run defaults to 30.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BEFORE=${1:?usage: show_compare.sh BEFORE AFTER [SECONDS]}
AFTER=${2:?usage: show_compare.sh BEFORE AFTER [SECONDS]}
DURATION=${3:-30}
OUT=$(mktemp -d "${TMPDIR:-/tmp}/brelinde-compare-XXXXXX")
trap 'rm -rf "$OUT"' EXIT

# Effect numbers of the settings: wipe right, box in, checkerboard across, random dissolve, fade.
EFFECTS=(6 0 10 12 23)
NAMES=("wipe right" "box in" "checkerboard across" "random dissolve" "fade")
for i in "${!EFFECTS[@]}"; do
  for build in before after; do
    bin=$BEFORE; [ "$build" = after ] && bin=$AFTER
    "$HERE/show_run.sh" "$bin" "$DURATION" "${EFFECTS[$i]}" >"$OUT/$build.$i"
    # The figures of the program and of the X server during transitions, and the frame rate.
    awk -v name="${NAMES[$i]}" -v build="$build" '
      /^CPU during transitions:/ { prog = $4 }
      /^X server CPU during transitions:/ { x = $6 }
      /^frames per second during transitions:/ { fps = $7 }
      /transitions$/ && /^show on/ { n = $(NF - 1) }
      END { printf "%s\t%s\t%s\t%s\t%s\t%s\n", name, build, prog, x, fps, n }' "$OUT/$build.$i" >>"$OUT/table"
  done
done

echo "CPU during transitions, % of one core (show on Xvfb 1920x1080, $DURATION s per run)"
awk -F'\t' '
{ key = $1; order[key] = order[key] ? order[key] : ++n_keys; names[order[key]] = key
  prog[key, $2] = $3; x[key, $2] = $4; fps[key, $2] = $5; count[key, $2] = $6 }
END {
  printf "%-22s %28s   %28s\n", "", "before: program  X server  fps", "after: program  X server  fps"
  for (i = 1; i <= n_keys; i++) {
    k = names[i]
    printf "%-22s %16.1f %9.1f %4.0f   %15.1f %9.1f %4.0f   (%s / %s transitions)\n", k, \
      prog[k, "before"], x[k, "before"], fps[k, "before"], prog[k, "after"], x[k, "after"], fps[k, "after"], \
      count[k, "before"], count[k, "after"]
    if (k != "fade") {
      before += prog[k, "before"] + x[k, "before"]; after += prog[k, "after"] + x[k, "after"]
      # CPU milliseconds per frame shown: the builds need not reach the same frame rate.
      if (fps[k, "before"] > 0) before_ms += (prog[k, "before"] + x[k, "before"]) * 10 / fps[k, "before"]
      if (fps[k, "after"] > 0) after_ms += (prog[k, "after"] + x[k, "after"]) * 10 / fps[k, "after"]
    }
  }
  printf "reveal patterns combined (program + X server): before %.1f, after %.1f", before, after
  if (after > 0) printf ", %.1fx lower", before / after
  printf "\n"
  printf "the same per frame shown (CPU ms per frame, summed): before %.2f, after %.2f", before_ms, after_ms
  if (after_ms > 0) printf ", %.1fx lower", before_ms / after_ms
  printf "\n"
}' "$OUT/table"
