#!/bin/bash
# Brelinde.scr /s under Wine: a blank page, then a slide page for the window's size with a picture
# byte for byte one of the slides, both in Wine's %TEMP%; the registry values changed for the show
# and put back; a key ends the show, a mouse move of 10 pixels does, one of 5 does not.
#   show_saver.sh SCR SLIDES_DIR   (in the Wine prefix and on the display of the test run)
SCR=$1 SLIDES=$2
. "$(dirname "$0")/wine_show_lib.sh"
read -r W H < <(xdotool getdisplaygeometry)
set_user_values
# The stored effect as on a fresh install (another test may have stored one): the fade.
wine reg delete 'HKCU\Software\Kaltvor\Kaltvor - Brelinde' /v Effect /f >/dev/null 2>&1

FADE='<meta http-equiv=Page-Exit content=blendTrans(Duration=3)>'
BODY='</head><body oncontextmenu="return false;" style="margin-top:0;margin-left:0;margin-bottom:0;margin-right:0" bgcolor="#000000">'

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
