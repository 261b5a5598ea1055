#!/bin/bash
# Brelinde.scr /p HWND under Wine, inside a 152 x 112 host window: the show window is the host's
# child of its size, a page and (after about two seconds) a slide are in %TEMP%, and when the host
# is destroyed the show ends with exit code 0 and leaves no file behind.
#   show_preview.sh HOST SCR   (in the Wine prefix and on the display of the test run)
HOST=$1 SCR=$2
FAIL=0
fail() { echo "FAIL: $*"; FAIL=1; }
TEMP_DIR=$(winepath -u "$(wine cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')" 2>/dev/null)
[ -d "$TEMP_DIR" ] || { echo "FAIL: no temp folder"; exit 1; }
rm -rf "${TEMP_DIR:?}"/*
OUT=$(mktemp)
trap 'rm -f "$OUT"' EXIT
wine "$HOST" "$SCR" 6 2>/dev/null | tr -d '\r' > "$OUT" &
host=$!
slide=
for _ in $(seq 160); do
  grep -qs '<img src=' "$TEMP_DIR"/ins*.htm && { slide=yes; break; }
  sleep 0.05
done
wait "$host"
cat "$OUT"
grep -qx 'child 152x112' "$OUT" && echo "ok: the show is the host's child, 152x112" || fail "no child of the host's size"
[ -n "$slide" ] && echo "ok: slide page written" || fail "no slide page in the preview"
grep -qx 'ended 0' "$OUT" && echo "ok: ends with the host, exit 0" || fail "did not end with exit 0"
[ -z "$(ls -A "$TEMP_DIR")" ] && echo "ok: temp files gone" || fail "left in %TEMP%: $(ls "$TEMP_DIR")"
exit $FAIL
