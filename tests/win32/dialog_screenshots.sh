#!/bin/bash
# Pictures of the settings dialog's five pages under Wine, for the documentation:
#   dialog_screenshots.sh SCR OUT_DIR [DPI]
# writes OUT_DIR/windows-dialog-{tips,pictures,options,links,about,folder-missing}.png (the Bilder
# page with a stored folder, then with a folder typed that is not there), or with DPI (the
# desktop's scale: 144 for 150 %, 192 for 200 %) windows-dialog-{...}-DPIdpi.png. Runs in a fresh Wine prefix on an
# Xvfb of its own; Wine draws the window's frame itself (there is no window manager), as Windows
# does: a title bar without border icons.
set -u
SCR=$(realpath "$1") OUT=$(realpath -m "$2") DPI=${3:-}
# shellcheck source=cmake/windows/wine-loader.sh
. "$(dirname "$0")/../../cmake/windows/wine-loader.sh"
wine_loader "$SCR" > /dev/null || exit 1
mkdir -p "$OUT"
work=$(mktemp -d "${TMPDIR:-/tmp}/brelinde-shots-XXXXXX")
export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# shellcheck source=tests/support/xvfb.sh
. "$(dirname "$0")/../support/xvfb.sh"
cleanup() {
  wineserver -k 2>/dev/null
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
# A scaled desktop on a screen of the size Windows offers that scale for (a window not aware of
# the scale is placed on the screen shrunk by it).
screen=1024x768
[ -z "$DPI" ] || screen=1920x1080
start_xvfb "$work" "$screen"
wineboot --init > "$work/wineboot.log" 2>&1 && wineserver -w || { echo "wineboot failed"; exit 1; }
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f > /dev/null 2>&1
[ -z "$DPI" ] || wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$DPI" /f > /dev/null 2>&1
# The dialog's face as Windows has it: Debian's Wine does not look into the folder where fonts-wine
# puts its fonts, so the prefix gets MS Sans Serif (and Tahoma, the title bar's) in its own.
cp /usr/share/wine/fonts/sserife*.fon /usr/share/wine/fonts/tahoma*.ttf \
  "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || echo "no fonts-wine: the dialog uses a stand-in face"

# A picture folder stored, as the Bilder page shows it.
mkdir -p "$WINEPREFIX/drive_c/Fotos"
wine reg add 'HKCU\Software\Kaltvor\Kaltvor - Brelinde' /v PictureFolder /d 'C:\Fotos' /f > /dev/null 2>&1

wine "$SCR" /c:0 > /dev/null 2>&1 &
dialog=
for _ in $(seq 100); do
  dialog=$(find_windows --onlyvisible --name '^Kaltvor - Brelinde$' | head -n1)
  [ -n "$dialog" ] && break
  sleep 0.2
done
[ -n "$dialog" ] || { echo "no dialog"; exit 1; }
xdotool mousemove 0 0
sleep 1
shoot() {  # shoot NAME
  local shot geometry
  shot=$OUT/windows-dialog-$1${DPI:+-${DPI}dpi}.png
  # From the screen as it shows the window: at 192 dpi Wine's own frame does not come with the
  # window's contents when they are asked for alone.
  geometry=$(xwininfo -id "$dialog" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /  Width:/ { w = $NF } /  Height:/ { h = $NF } END { print w "x" h "+" x "+" y }')
  import -window root -crop "$geometry" +repage "$shot"
  echo "$shot"
}
# It opens on the Tips page; Ctrl+Tab goes on to Bilder, Options, Links and About.
for page in tips pictures options links about; do
  [ "$page" = tips ] || { xdotool windowfocus "$dialog"; xdotool key ctrl+Tab; }
  sleep 0.8
  shoot "$page"
done
# Back to Bilder (past Tips); from the page control the tab order reaches the list, then the
# field, where a sub-folder that is not there is typed.
xdotool windowfocus "$dialog"
xdotool key --delay 150 ctrl+Tab ctrl+Tab Tab Tab End
xdotool type --delay 80 '\Urlaub'
sleep 0.8
shoot folder-missing
# The dialog ends with the prefix's server.
