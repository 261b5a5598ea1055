#!/bin/bash
# Brelinde-Setup.exe under Wine, in a 64-bit prefix of its own: a silent install puts the build's
# Brelinde.scr into the 32-bit system folder and the entry into "Programs and Features"; the current
# screensaver changes only with /CURRENT=1; an upgrade leaves one entry and the new file; a running
# show keeps its file, the installer says so and the uninstaller leaves it to the restart; the
# uninstaller removes what was installed, resets the current screensaver only when it is ours and
# keeps the settings (the picture folder too) unless /REMOVESETTINGS; install and upgrade leave the
# settings alone.
#   installer.sh SETUP SCR VERSION PREFIX_DIR   (on the display of the test run)
SETUP=$(realpath "$1") SCR=$(realpath "$2") VERSION=$3
# shellcheck source=cmake/windows/wine-loader.sh
. "$(dirname "$0")/../../cmake/windows/wine-loader.sh"
wine_require "$SETUP" "$SCR"
WINEPREFIX=$(realpath -m "$4")
export WINEPREFIX WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
FAIL=0
fail() { echo "FAIL: $*"; FAIL=1; }
expect() {  # expect WHAT GOT WANT
  [ "$2" = "$3" ] && echo "ok: $1: $2" || fail "$1: got '$2', want '$3'"
}
SHOW_PID=
cleanup() {
  [ -n "$SHOW_PID" ] && kill -9 "$SHOW_PID" 2>/dev/null
  wineserver -k 2>/dev/null
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
# shellcheck source=tests/support/xvfb.sh
. "$(dirname "$0")/../support/xvfb.sh"

rm -rf "$WINEPREFIX"
wineboot --init > /dev/null 2>&1 && wineserver -w || { echo "FAIL: wineboot"; exit 1; }

ENTRY='HKLM\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall\Brelinde'
DESKTOP='HKCU\Control Panel\Desktop'
SETTINGS='HKCU\Software\Kaltvor\Kaltvor - Brelinde'
VENDOR='HKCU\Software\Kaltvor'
OTHER='C:\windows\system32\Other.scr'
# Where a 64-bit program (the screensaver host, Explorer) finds the 32-bit file.
SCR_WIN='C:\windows\SysWOW64\Brelinde.scr'
SYSWOW64=$WINEPREFIX/drive_c/windows/syswow64
winenv() { wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
TEMP_DIR=$(winepath -u "$(winenv TEMP)" 2>/dev/null)
STATE_DIR=$(winepath -u "$(winenv LOCALAPPDATA)\\Brelinde" 2>/dev/null)

reg() { wine reg "$@" 2>/dev/null | tr -d '\r'; }
# "TYPE DATA" of one value, empty when there is none.
query() { reg query "$1" /v "$2" | sed -n "s/^ *$2 *\(REG_[A-Z_]*\) *\(.*\)\$/\1 \2/p"; }
has_key() { wine reg query "$1" > /dev/null 2>&1; }
install() {  # install ARGS...: the exit code in CODE
  wine "$SETUP" /S "$@" > /dev/null 2>&1
  CODE=$?
}
# The uninstaller as "Programs and Features" runs it quietly: it copies itself to %TEMP% and starts
# that copy, so the wait is for every process of the prefix.
uninstall() {  # uninstall ARGS...
  local quiet exe
  quiet=$(query "$ENTRY" QuietUninstallString)
  quiet=${quiet#REG_SZ }
  exe=${quiet%\" /S}; exe=${exe#\"}
  [ "$quiet" = "\"$exe\" /S" ] || fail "QuietUninstallString: $quiet"
  wine "$exe" /S "$@" > /dev/null 2>&1
  CODE=$?
  wineserver -w
}
installed_dir() { winepath -u "$(query "$ENTRY" InstallLocation | sed 's/^REG_SZ //')" 2>/dev/null; }
same_file() { cmp -s "$SCR" "$SYSWOW64/Brelinde.scr"; }

# --- A first silent install: the file, the entry; the current screensaver left alone. ---
reg add "$DESKTOP" /v SCRNSAVE.EXE /t REG_SZ /d "$OTHER" /f > /dev/null
reg add "$DESKTOP" /v ScreenSaveActive /t REG_SZ /d 0 /f > /dev/null
# A picture folder stored before (an earlier install's, or a roaming profile's): kept as it is.
FOLDER='%USERPROFILE%\Bilder'
reg add "$SETTINGS" /v PictureFolder /t REG_EXPAND_SZ /d "$FOLDER" /f > /dev/null
install
expect "install exit code" "$CODE" 0
expect "PictureFolder after the install" "$(query "$SETTINGS" PictureFolder)" "REG_EXPAND_SZ $FOLDER"
same_file && echo "ok: syswow64\\Brelinde.scr is the build's" || fail "syswow64\\Brelinde.scr differs or is missing"
[ ! -e "$WINEPREFIX/drive_c/windows/system32/Brelinde.scr" ] && echo "ok: nothing in the 64-bit system32" ||
  fail "Brelinde.scr in the 64-bit system32"
dir='C:\Program Files (x86)\Brelinde'
unix_dir=$(winepath -u "$dir" 2>/dev/null)
[ -f "$unix_dir/Uninstall.exe" ] && echo "ok: $dir\\Uninstall.exe" || fail "no $dir\\Uninstall.exe"
bytes=$(($(stat -c %s "$SYSWOW64/Brelinde.scr") + $(stat -c %s "$unix_dir/Uninstall.exe") +
  $(stat -c %s "$unix_dir/copyright.txt")))
while IFS='|' read -r name want; do
  expect "entry $name" "$(query "$ENTRY" "$name")" "$want"
done <<VALUES
DisplayName|REG_SZ Brelinde
DisplayVersion|REG_SZ $VERSION
Publisher|REG_SZ Brelinde developers
DisplayIcon|REG_SZ $SCR_WIN,0
InstallLocation|REG_SZ $dir
UninstallString|REG_SZ "$dir\\Uninstall.exe"
QuietUninstallString|REG_SZ "$dir\\Uninstall.exe" /S
NoModify|REG_DWORD 0x1
NoRepair|REG_DWORD 0x1
EstimatedSize|REG_DWORD $(printf '0x%x' $(((bytes + 1023) / 1024)))
VALUES
[ "$(winepath -u "$SCR_WIN" 2>/dev/null)" -ef "$SYSWOW64/Brelinde.scr" ] &&
  echo "ok: the icon's path is the installed file" || fail "$SCR_WIN is not the installed file"
expect "SCRNSAVE.EXE without /CURRENT=1" "$(query "$DESKTOP" SCRNSAVE.EXE)" "REG_SZ $OTHER"
expect "ScreenSaveActive without /CURRENT=1" "$(query "$DESKTOP" ScreenSaveActive)" "REG_SZ 0"

# --- A bad option stops before anything changes. ---
printf 'old' > "$SYSWOW64/Brelinde.scr"
install /CURRENT=yes
expect "/CURRENT=yes exit code" "$CODE" 2
expect "the file after /CURRENT=yes" "$(cat "$SYSWOW64/Brelinde.scr")" old
expect "SCRNSAVE.EXE after /CURRENT=yes" "$(query "$DESKTOP" SCRNSAVE.EXE)" "REG_SZ $OTHER"

# --- An upgrade into another folder, made the current screensaver: one entry, the new file. ---
install /CURRENT=1 '/D=C:\Programme\Brelinde'
expect "upgrade exit code" "$CODE" 0
same_file && echo "ok: the upgrade wrote the new file" || fail "the upgrade left the old file"
expect "entries named Brelinde" \
  "$(reg query "${ENTRY%\\Brelinde}" | grep -ci '\\Uninstall\\Brelinde')" 1
expect "InstallLocation after the upgrade" "$(query "$ENTRY" InstallLocation)" 'REG_SZ C:\Programme\Brelinde'
[ ! -e "$unix_dir" ] && echo "ok: the old folder is gone" || fail "left in the old folder: $(ls "$unix_dir")"
[ -f "$(installed_dir)/Uninstall.exe" ] && echo "ok: the uninstaller in the new folder" ||
  fail "no uninstaller in the new folder"
expect "SCRNSAVE.EXE with /CURRENT=1" "$(query "$DESKTOP" SCRNSAVE.EXE)" "REG_SZ $SCR_WIN"
expect "ScreenSaveActive with /CURRENT=1" "$(query "$DESKTOP" ScreenSaveActive)" "REG_SZ 1"
expect "PictureFolder after the upgrade" "$(query "$SETTINGS" PictureFolder)" "REG_EXPAND_SZ $FOLDER"

# --- The screensaver host's start of the installed file; an install meanwhile fails and says so. ---
rm -rf "${TEMP_DIR:?}"/*
wine "$(query "$DESKTOP" SCRNSAVE.EXE | sed 's/^REG_SZ //')" /s > /dev/null 2>&1 &
SHOW_PID=$!
has_page() { [ -n "$(find "$TEMP_DIR" -maxdepth 1 -name 'ins*.htm' 2>/dev/null)" ]; }
wait_until 20 has_page && echo "ok: the installed Brelinde.scr shows its page" || fail "no show page"
install
expect "install over the running show: exit code" "$CODE" 2
same_file && echo "ok: the running file unharmed" || fail "the running file changed"
expect "the entry after the failed install" "$(query "$ENTRY" DisplayName)" "REG_SZ Brelinde"
# Uninstalled meanwhile, in place (_?= waits, and leaves the uninstaller itself): the file moves
# aside, to go at the next restart; its name is free for a new install at once.
dir=$(installed_dir)
wine "$dir/Uninstall.exe" /S "_?=$(query "$ENTRY" InstallLocation | sed 's/^REG_SZ //')" > /dev/null 2>&1
# 3010, of which wine passes on the low 8 bits.
expect "uninstall under the running show: exit code" "$?" $((3010 % 256))
has_key "$ENTRY" && fail "the entry is left" || echo "ok: the entry removed"
[ "$(ls "$dir")" = Uninstall.exe ] && rm -r "$dir" || fail "in $dir: $(ls "$dir")"
[ ! -e "$SYSWOW64/Brelinde.scr" ] && echo "ok: the name Brelinde.scr is free" ||
  fail "Brelinde.scr is still there"
PENDING='HKLM\System\CurrentControlSet\Control\Session Manager'
moved=$(query "$PENDING" PendingFileRenameOperations | grep -oi 'C:\\windows\\SysWOW64\\[^\\]*\.tmp')
moved_unix=$(winepath -u "$moved" 2>/dev/null)
[ -n "$moved" ] && cmp -s "$SCR" "$moved_unix" && echo "ok: $moved to go at the restart" ||
  fail "no moved Brelinde.scr marked for the restart"
install
expect "install before the restart: exit code" "$CODE" 0
xdotool key a
wait_until 10 bash -c "! kill -0 $SHOW_PID 2>/dev/null"
wait "$SHOW_PID"
expect "the show's exit code" "$?" 0
SHOW_PID=
wineserver -w
wineboot --restart > /dev/null 2>&1 && wineserver -w
[ ! -e "$moved_unix" ] && echo "ok: the moved file gone after the restart" || fail "$moved left"
same_file && echo "ok: the new install's file kept over the restart" || fail "the new file is gone"

# --- Uninstalls: the current screensaver reset only when it is ours; the settings on request. ---
while IFS='|' read -r install_args current uninstall_args current_after settings_after; do
  if [ "$install_args" != - ]; then install "$install_args"; else install; fi
  expect "install $install_args: exit code" "$CODE" 0
  case $current in
    other) reg add "$DESKTOP" /v SCRNSAVE.EXE /t REG_SZ /d "$OTHER" /f > /dev/null ;;
    # Ours in capitals, as the settings dialog may write its 8.3 form.
    capitals) reg add "$DESKTOP" /v SCRNSAVE.EXE /t REG_SZ /d "${SCR_WIN^^}" /f > /dev/null ;;
  esac
  before=$(query "$DESKTOP" SCRNSAVE.EXE)
  active=$(query "$DESKTOP" ScreenSaveActive)
  reg add "$SETTINGS" /v Effect /t REG_DWORD /d 5 /f > /dev/null
  reg add "$SETTINGS" /v PictureFolder /t REG_SZ /d 'C:\Fotos' /f > /dev/null
  mkdir -p "$STATE_DIR" && : > "$STATE_DIR/show-1.journal"
  # The show's log and a picture folder's catalogue: its own, gone with it in every uninstall.
  for f in Brelinde.log Brelinde.log.1 folder-0123456789abcdef.catalogue; do : > "$STATE_DIR/$f"; done
  dir=$(installed_dir)
  what=" (SCRNSAVE.EXE $before, uninstall $uninstall_args)"
  if [ "$uninstall_args" != - ]; then uninstall "$uninstall_args"; else uninstall; fi
  expect "uninstall exit code$what" "$CODE" 0
  [ ! -e "$SYSWOW64/Brelinde.scr" ] && echo "ok: Brelinde.scr removed" || fail "Brelinde.scr left$what"
  [ ! -e "$dir" ] && echo "ok: the program folder removed" || fail "left: $(ls "$dir")$what"
  has_key "$ENTRY" && fail "the entry is left$what" || echo "ok: the entry removed"
  case $current_after in
    none) want= ;;
    *) want=$before ;;
  esac
  expect "SCRNSAVE.EXE after the uninstall$what" "$(query "$DESKTOP" SCRNSAVE.EXE)" "$want"
  expect "ScreenSaveActive after the uninstall$what" "$(query "$DESKTOP" ScreenSaveActive)" "$active"
  left=$(find "$STATE_DIR" -mindepth 1 ! -name '*.journal' -printf '%f ' 2>/dev/null)
  [ -z "$left" ] && echo "ok: the log and the catalogues removed" || fail "left beside the journals: $left$what"
  if [ "$settings_after" = kept ]; then
    expect "Effect after the uninstall$what" "$(query "$SETTINGS" Effect)" "REG_DWORD 0x5"
    expect "PictureFolder after the uninstall$what" "$(query "$SETTINGS" PictureFolder)" 'REG_SZ C:\Fotos'
    [ -f "$STATE_DIR/show-1.journal" ] && echo "ok: the show's journal kept" || fail "journal gone$what"
  else
    has_key "$VENDOR" && fail "settings left$what" || echo "ok: the settings removed"
    [ ! -e "$STATE_DIR" ] && echo "ok: the journal folder removed" || fail "journal folder left$what"
  fi
done <<'CASES'
/CURRENT=1|installed|-|none|kept
-|other|/REMOVESETTINGS|kept|removed
-|capitals|-|none|kept
CASES

exit $FAIL
