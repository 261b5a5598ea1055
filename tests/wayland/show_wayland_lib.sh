# Shared by the Wayland show runs (sourced after tests/e2e/show_lib.sh): the values of other
# software as a user has them before a show, and the checks of a show's end.
# shellcheck shell=bash

SOUND='C:\Windows\Media\nav.wav'
set_values() {
  reg_clear
  set_dword "$MAIN_KEY" Page_Transitions 0
  set_sz "$SOUND_KEY" "$SOUND"
  # A cut between pictures: the screenshots need a still picture.
  set_dword 'HKCU\Software\Kaltvor\Kaltvor - Brelinde' Effect 4294967295
}
values_as_before() {
  expect_value "$1" "$MAIN_KEY" Page_Transitions "$(dword_hex 0)"
  expect_value "$1" "$SOUND_KEY" "" "$(sz_hex "$SOUND")"
}
# ended WHAT: the show ended with exit code 0, its files gone, the values as before.
ended() {
  wait_end
  [ "$CODE" = 0 ] || fail "$1: exit code $CODE; stderr: $(cat "$WORK/stderr")"
  temp_folder_empty || fail "$1: temp files left: $(ls "$TMPDIR")"
  values_as_before "$1"
}
# still_running WHAT: the show has not ended within a second.
still_running() {
  wait_until 1 bash -c "! kill -0 $SHOW_PID 2>/dev/null" && fail "$1 ended the show"
}
