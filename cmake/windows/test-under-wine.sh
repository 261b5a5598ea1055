#!/bin/bash
# The Windows builds' suites under Wine: a fresh prefix under ROOT, on an Xvfb of its own.
#   test-under-wine.sh ROOT BUILD_DIR...
set -u
root=$(realpath -m "$1"); shift
export WINEPREFIX=$root/wineprefix WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko installer prompts in a headless prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
work=$(mktemp -d "${TMPDIR:-/tmp}/brelinde-wine-XXXXXX")
xvfb=
cleanup() {
  wineserver -k 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY

start=$SECONDS
rm -rf "$WINEPREFIX"
wineboot --init > "$work/wineboot.log" 2>&1 && wineserver -w || {
  echo "wineboot failed"; cat "$work/wineboot.log"; exit 1; }
echo "Wine prefix $WINEPREFIX made in $((SECONDS - start)) s"

status=0
for build in "$@"; do
  echo "== $build (under $(wine --version))"
  (cd "$build" && ctest --output-on-failure -j"${JOBS:-2}") || status=1
done
exit $status
