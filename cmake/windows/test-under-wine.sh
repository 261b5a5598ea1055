#!/bin/bash
# The Windows builds' suites under Wine: a fresh prefix under ROOT, on an Xvfb of its own.
#   test-under-wine.sh ROOT BUILD_DIR...
# A build whose programs this machine cannot run (the 32-bit one where no 32-bit program runs)
# still goes through ctest: its suites report themselves skipped, and the closing line says why.
set -u
root=$(realpath -m "$1"); shift
export WINEPREFIX=$root/wineprefix WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko installer prompts in a headless prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
# shellcheck source=cmake/windows/wine-loader.sh
. "$(dirname "$0")/wine-loader.sh"
# shellcheck source=tests/support/xvfb.sh
. "$(dirname "$0")/../../tests/support/xvfb.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/brelinde-wine-XXXXXX")
cleanup() {
  wineserver -k 2>/dev/null
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb "$work" 1280x1024

start=$SECONDS
rm -rf "$WINEPREFIX"
wineboot --init > "$work/wineboot.log" 2>&1 && wineserver -w || {
  echo "wineboot failed"; cat "$work/wineboot.log"; exit 1; }
echo "Wine prefix $WINEPREFIX made in $((SECONDS - start)) s"
wine32_runs && echo "32-bit programs run here" ||
  echo "32-bit programs do not run here ($BRELINDE_WINE32): the 32-bit suites are skipped"

status=0 summary=
for build in "$@"; do
  echo "== $build (under $(wine --version))"
  (cd "$build" && ctest --output-on-failure -j"${JOBS:-2}") | tee "$work/ctest.log"
  [ "${PIPESTATUS[0]}" = 0 ] || status=1
  # "NN% tests passed, F tests failed out of T", and one line per skipped test.
  total=$(sed -n 's/.* tests failed out of \([0-9]*\).*/\1/p' "$work/ctest.log")
  failed=$(sed -n 's/.* \([0-9]*\) tests failed out of.*/\1/p' "$work/ctest.log")
  skipped=$(grep -c '\*\*\*Skipped' "$work/ctest.log")
  line="$(basename "$build") $((${total:-0} - ${failed:-0} - skipped)) of ${total:-0} passed"
  [ "${failed:-0}" = 0 ] || line+=", $failed failed"
  if [ "$skipped" != 0 ]; then
    line+=", $skipped skipped"
    wine_loader "$build/Brelinde.scr" > /dev/null 2>&1 ||
      line+=" (this machine cannot run 32-bit programs: $BRELINDE_WINE32)"
  fi
  summary+="${summary:+; }$line"
done
echo "Windows suites under Wine: $summary"
exit $status
