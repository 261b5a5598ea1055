# shellcheck shell=bash
# Shared by the install and package runs (sourced after show_lib.sh, with Xvfb started): starts an
# installed hack or saver module as XScreenSaver and xsecurelock do, with a window of another
# process named in $XSCREENSAVER_WINDOW. Needs HOST_TOOL (tests/e2e/host_window.cpp) and REG.
SETTINGS_KEY='HKCU\Software\Kaltvor\Kaltvor - Brelinde'

# show_in_host_window WHAT EFFECT SIGNAL COMMAND...: the show runs inside the host window with
# transition EFFECT, the stored Effect stays byte for byte as it was, and SIGNAL ends the show
# cleanly: exit code 0, the temp folder empty, the borrowed registry values put back.
show_in_host_window() {
  local what=$1 effect=$2 signal=$3 stored host_id
  shift 3
  echo "$what, ended with SIG$signal"
  set_dword "$MAIN_KEY" Page_Transitions 0
  set_sz "$SOUND_KEY" 'nav.wav'
  stored=$(value_hex "$SETTINGS_KEY" Effect)
  coproc HOST { "$HOST_TOOL" 320 240; }
  read -r -t 10 host_id <&"${HOST[0]}" || { fail "$what: no host window"; return; }
  XSCREENSAVER_WINDOW=$(printf '0x%x' "$host_id") "$@" 2>"$WORK/stderr" &
  SHOW_PID=$!
  wait_until 10 has_page || fail "$what: no page file"
  wait_until 8 shows_slide || fail "$what: no picture within 8 s"
  grep -q "revealTrans(Duration=3,transition=$effect)" "$(page_file)" 2>/dev/null ||
    fail "$what: the page does not carry effect $effect: $(cat "$(page_file)" 2>/dev/null)"
  wait_until 5 bash -c "xwininfo -children -id $host_id | grep -q '1 child'" ||
    fail "$what: the show is not inside the host window"
  kill -"$signal" "$SHOW_PID"
  wait_end
  [ "$CODE" = 0 ] || fail "$what: exit code $CODE after SIG$signal; stderr: $(cat "$WORK/stderr")"
  temp_folder_empty || fail "$what: temp files left: $(ls "$TMPDIR")"
  expect_value "$what" "$SETTINGS_KEY" Effect "$stored"
  expect_value "$what" "$MAIN_KEY" Page_Transitions "$(dword_hex 0)"
  expect_value "$what" "$SOUND_KEY" "" "$(sz_hex nav.wav)"
  # The host tool ends at the end of its input: close it, so the next run can start its own.
  # shellcheck disable=SC2153  # the coprocess sets HOST_PID
  local host_pid=$HOST_PID
  { echo destroy >&"${HOST[1]}"; } 2>/dev/null
  eval "exec ${HOST[1]}>&- ${HOST[0]}<&-"
  wait "$host_pid" 2>/dev/null
}
