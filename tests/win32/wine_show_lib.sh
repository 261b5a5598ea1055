#!/bin/bash
# Helpers of the Brelinde.scr show scripts under Wine (sourced): the prefix's temp and state
# folders, the two registry values a show changes, the show's pages, a show started and ended.
# The caller sets SCR (the program) and runs in the prefix and on the display of the test run.
# shellcheck disable=SC2034  # the sourcing script exits with FAIL
# shellcheck source=cmake/windows/wine-loader.sh
. "$(dirname "$0")/../../cmake/windows/wine-loader.sh"
wine_require "$SCR"
FAIL=0
fail() { echo "FAIL: $*"; FAIL=1; }
SHOW_PID=
trap '[ -n "$SHOW_PID" ] && kill -9 "$SHOW_PID" 2>/dev/null' EXIT
# shellcheck source=tests/support/xvfb.sh
. "$(dirname "$0")/../support/xvfb.sh"

win_folder() { winepath -u "$(wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r')" 2>/dev/null; }
TEMP_DIR=$(win_folder TEMP)
[ -d "$TEMP_DIR" ] || { echo "FAIL: no temp folder"; exit 1; }
# Where a running show keeps its recovery journal.
STATE_DIR=$(win_folder LOCALAPPDATA)/Brelinde

SOUND_KEY='HKCU\AppEvents\Schemes\Apps\Explorer\Navigating\.current'
MAIN_KEY='HKCU\Software\Microsoft\Internet Explorer\Main'
reg_value() { wine reg query "$1" "${@:2}" 2>/dev/null | tr -d '\r' | awk 'NF >= 3 { print $NF }'; }
# The values as the user has them before a show: a sound, page transitions off.
set_user_values() {
  wine reg add "$SOUND_KEY" /ve /t REG_SZ /d 'navigate.wav' /f >/dev/null 2>&1
  wine reg add "$MAIN_KEY" /v Page_Transitions /t REG_DWORD /d 0 /f >/dev/null 2>&1
}
values_are_the_shows() {
  [ "$(reg_value "$MAIN_KEY" /v Page_Transitions)" = 0x1 ] &&
    [ "$(reg_value "$SOUND_KEY" /ve)" = 'navigate.wav[deactivated]' ]
}
check_user_values() {  # check_user_values WHEN
  [ "$(reg_value "$MAIN_KEY" /v Page_Transitions)" = 0x0 ] || fail "$1: Page_Transitions not back"
  [ "$(reg_value "$SOUND_KEY" /ve)" = navigate.wav ] ||
    fail "$1: sound not back: $(reg_value "$SOUND_KEY" /ve)"
}

page_file() { find "$TEMP_DIR" -maxdepth 1 -name 'ins*.htm' 2>/dev/null | head -n1; }
has_page() { [ -n "$(page_file)" ]; }
shows_slide() { [ -n "$(page_file)" ] && grep -q '<img src=' "$(page_file)"; }
temp_empty() { [ -z "$(ls -A "$TEMP_DIR")" ]; }
temp_count() { find "$TEMP_DIR" -mindepth 1 -maxdepth 1 | wc -l; }
journals() { find "$STATE_DIR" -maxdepth 1 -name 'show-*.journal' 2>/dev/null; }

start_show() {
  rm -rf "${TEMP_DIR:?}"/*
  wine "$SCR" /s > /dev/null 2>&1 &
  SHOW_PID=$!
  # The first page is written when the window is activated.
  wait_until 20 has_page || fail "no page in %TEMP%"
}
wait_end() {
  CODE=timeout
  wait_until 10 bash -c "! kill -0 $SHOW_PID 2>/dev/null" || return
  wait "$SHOW_PID"; CODE=$?; SHOW_PID=
}
check_end() {  # check_end HOW
  wait_end
  [ "$CODE" = 0 ] && echo "ok: $1 ends the show, exit 0" || fail "$1: exit code $CODE"
  temp_empty && echo "ok: temp files gone" || fail "left in %TEMP%: $(ls "$TEMP_DIR")"
  check_user_values "$1"
}
