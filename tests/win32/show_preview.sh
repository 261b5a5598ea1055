#!/bin/bash
# Brelinde.scr /p HWND under Wine, inside a 152 x 112 host window: the show window is the host's
# child of its size and writes a slide page (after about two seconds) into %TEMP%; each stop (the
# host destroyed, WM_CLOSE, the session's end) ends the show with exit code 0 and leaves no file.
#   show_preview.sh HOST SCR   (in the Wine prefix and on the display of the test run)
HOST=$1 SCR=$2
# shellcheck source=cmake/windows/wine-loader.sh
. "$(dirname "$0")/../../cmake/windows/wine-loader.sh"
wine_require "$HOST" "$SCR"
FAIL=0
fail() { echo "FAIL: $*"; FAIL=1; }
TEMP_DIR=$(winepath -u "$(wine cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')" 2>/dev/null)
[ -d "$TEMP_DIR" ] || { echo "FAIL: no temp folder"; exit 1; }
OUT=$(mktemp) ERR=$(mktemp)
trap 'rm -f "$OUT" "$ERR"' EXIT
# What the host printed, its exit status and Wine's messages, for a failure's line.
said() { echo "$(cat "$OUT") [host exit $status; Wine: $(tail -c 600 "$ERR" | tr '\n' ' ')]"; }

# Runs the host for one way of stopping; slide is set when a slide page was written meanwhile.
run_host() {
  rm -rf "${TEMP_DIR:?}"/*
  wine "$HOST" "$SCR" 5 "$1" > "$OUT" 2> "$ERR" &
  local host=$!
  slide=
  for _ in $(seq 140); do
    grep -qs '<img src=' "$TEMP_DIR"/ins*.htm && { slide=yes; break; }
    sleep 0.05
  done
  wait "$host"
  status=$?
  sed -i 's/\r$//' "$OUT"
}

for how in destroy close endsession; do
  run_host "$how"
  # A host that did not say it runs never got as far as starting the show: Wine did not start it.
  if ! grep -qx 'host up' "$OUT"; then
    echo "note: $how: the host did not start: $(said); once more"
    run_host "$how"
  fi
  grep -qx 'child 152x112' "$OUT" && echo "ok: $how: the show is the host's child, 152x112" ||
    fail "$how: no child of the host's size: $(said)"
  [ -n "$slide" ] && echo "ok: $how: slide page written" || fail "$how: no slide page"
  grep -qx 'ended 0' "$OUT" && echo "ok: $how ends the show, exit 0" || fail "$how: $(said)"
  [ "$how" != endsession ] || grep -qx 'query yes' "$OUT" || fail "the session's end was refused"
  [ -z "$(ls -A "$TEMP_DIR")" ] && echo "ok: $how: temp files gone" || fail "$how: left in %TEMP%: $(ls "$TEMP_DIR")"
done
exit $FAIL
