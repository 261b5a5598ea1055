#!/bin/bash
# Pictures of the settings dialog's four pages under Wine, for the documentation:
#   dialog_screenshots.sh SCR OUT_DIR
# writes OUT_DIR/windows-dialog-{tips,options,links,about}.png. Runs in a fresh Wine prefix on an
# Xvfb of its own; Wine draws the window's frame itself (there is no window manager), as Windows
# does: a title bar without border icons.
set -u
SCR=$(realpath "$1") OUT=$(realpath -m "$2")
# shellcheck source=cmake/windows/wine-loader.sh
. "$(dirname "$0")/../../cmake/windows/wine-loader.sh"
wine_loader "$SCR" > /dev/null || exit 1
mkdir -p "$OUT"
work=$(mktemp -d "${TMPDIR:-/tmp}/brelinde-shots-XXXXXX")
export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
xvfb=
cleanup() {
  wineserver -k 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; exit 1; }
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY
wineboot --init > "$work/wineboot.log" 2>&1 && wineserver -w || { echo "wineboot failed"; exit 1; }
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f > /dev/null 2>&1
# The dialog's face as Windows has it: Debian's Wine does not look into the folder where fonts-wine
# puts its fonts, so the prefix gets MS Sans Serif (and Tahoma, the title bar's) in its own.
cp /usr/share/wine/fonts/sserife*.fon /usr/share/wine/fonts/tahoma*.ttf \
  "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || echo "no fonts-wine: the dialog uses a stand-in face"

wine "$SCR" /c:0 > /dev/null 2>&1 &
dialog=
for _ in $(seq 100); do
  dialog=$(xdotool search --onlyvisible --name '^Kaltvor - Brelinde$' 2>/dev/null | head -n1)
  [ -n "$dialog" ] && break
  sleep 0.2
done
[ -n "$dialog" ] || { echo "no dialog"; exit 1; }
xdotool mousemove 0 0
sleep 1
# It opens on the Tips page; Ctrl+Tab goes on to Options, Links and About.
for page in tips options links about; do
  [ "$page" = tips ] || { xdotool windowfocus "$dialog"; xdotool key ctrl+Tab; }
  sleep 0.8
  import -window "$dialog" "$OUT/windows-dialog-$page.png"
  echo "$OUT/windows-dialog-$page.png"
done
# The dialog ends with the prefix's server.
