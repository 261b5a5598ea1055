#!/bin/bash
# Brelinde.scr /s under Wine: a blank page, then a slide page for the window's size with a picture
# byte for byte one of the slides, both in Wine's %TEMP%; the registry values changed for the show
# and put back; a key ends the show, a mouse move of 10 pixels does, one of 5 does not.
#   show_saver.sh SCR SLIDES_DIR   (in the Wine prefix and on the display of the test run)
SCR=$1 SLIDES=$2
FAIL=0
fail() { echo "FAIL: $*"; FAIL=1; }
SHOW_PID=
trap '[ -n "$SHOW_PID" ] && kill -9 "$SHOW_PID" 2>/dev/null' EXIT
wait_until() {
  local end=$((SECONDS + $1)); shift
  while [ $SECONDS -le $end ]; do "$@" && return 0; sleep 0.05; done
  return 1
}

WIN_TEMP=$(wine cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')
TEMP_DIR=$(winepath -u "$WIN_TEMP" 2>/dev/null)
[ -d "$TEMP_DIR" ] || { echo "FAIL: no temp folder ($WIN_TEMP)"; exit 1; }
read -r W H < <(xdotool getdisplaygeometry)

SOUND_KEY='HKCU\AppEvents\Schemes\Apps\Explorer\Navigating\.current'
MAIN_KEY='HKCU\Software\Microsoft\Internet Explorer\Main'
reg_value() { wine reg query "$1" "${@:2}" 2>/dev/null | tr -d '\r' | awk 'NF >= 3 { print $NF }'; }
wine reg add "$SOUND_KEY" /ve /t REG_SZ /d 'navigate.wav' /f >/dev/null 2>&1
wine reg add "$MAIN_KEY" /v Page_Transitions /t REG_DWORD /d 0 /f >/dev/null 2>&1

FADE='<meta http-equiv=Page-Exit content=blendTrans(Duration=3)>'
BODY='</head><body oncontextmenu="return false;" style="margin-top:0;margin-left:0;margin-bottom:0;margin-right:0" bgcolor="#000000">'
page_file() { find "$TEMP_DIR" -maxdepth 1 -name 'ins*.htm' 2>/dev/null | head -n1; }
has_page() { [ -n "$(page_file)" ]; }
shows_slide() { [ -n "$(page_file)" ] && grep -q '<img src=' "$(page_file)"; }
temp_empty() { [ -z "$(ls -A "$TEMP_DIR")" ]; }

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
  [ "$(reg_value "$MAIN_KEY" /v Page_Transitions)" = 0x0 ] || fail "Page_Transitions not back"
  [ "$(reg_value "$SOUND_KEY" /ve)" = navigate.wav ] || fail "sound not back: $(reg_value "$SOUND_KEY" /ve)"
}

# Key: blank page first, the slide after about two seconds, side effects while it runs.
start_show
started=$SECONDS
blank="<html><head>$FADE$BODY</body></html>"
[ "$(cat "$(page_file)")" = "$blank" ] && echo "ok: blank page first" || fail "first page: $(cat "$(page_file)")"
wait_until 8 shows_slide || fail "no slide page"
echo "ok: slide page after about $((SECONDS - started)) s"
page=$(cat "$(page_file)")
win_picture=$(sed -n 's/.*<img src="\([^"]*\)".*/\1/p' <<<"$page")
picture=$(winepath -u "$win_picture" 2>/dev/null)
n=
for f in "$SLIDES"/slide*.jpg; do cmp -s "$f" "$picture" && { n=$(basename "$f" .jpg); break; }; done
[ -n "$n" ] && echo "ok: the picture is $n" || fail "picture $win_picture is none of the slides"
pw=1024
[ "$n" = slide02 ] || [ "$n" = slide12 ] && pw=576
if [ $(((2 * H * pw + 768) / (2 * 768))) -lt "$W" ]; then fit='height="100%"'; else fit='width="100%"'; fi
want=$(printf '<html><head>%s%s<table cellspacing="0" cellpadding="0" border="0" width="%d" height="%d" style="overflow:hidden"><tr><td width="%d" height="%d" style="overflow:hidden"><div align="center" style="overflow:hidden"><img src="%s" %s></div></td></tr></table></body></html>' \
  "$FADE" "$BODY" $((W + 1)) $((H + 1)) "$W" "$H" "$win_picture" "$fit")
[ "$page" = "$want" ] && echo "ok: slide page for ${W}x$H" || fail "slide page differs: $page"
[ "$(reg_value "$MAIN_KEY" /v Page_Transitions)" = 0x1 ] || fail "Page_Transitions not on during the show"
[ "$(reg_value "$SOUND_KEY" /ve)" = 'navigate.wav[deactivated]' ] || fail "sound not muted"
xdotool key a
check_end "a key"

# Mouse: 5 pixels stay within the threshold, 10 do not.
xdotool mousemove 400 400
start_show
sleep 0.5
xdotool mousemove 405 400
sleep 1
kill -0 "$SHOW_PID" 2>/dev/null && echo "ok: 5 pixels leave the show running" || fail "5 pixels ended the show"
xdotool mousemove 410 400
check_end "10 pixels"
exit $FAIL
