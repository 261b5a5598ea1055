#!/usr/bin/env bash
# Installs into a temporary prefix: every file is there and valid, and the installed XScreenSaver
# hack, started as the daemon starts it (a window of another process in $XSCREENSAVER_WINDOW),
# runs the show inside that window with the transition of its --effect, which it never stores, and
# ends cleanly on SIGTERM with nothing left behind; its --folder and XScreenSaver's imageDirectory.
# Usage: install.sh BUILD_DIR HOST_WINDOW_TOOL
set -u
BUILD=$1 HOST_TOOL=$2
PREFIX_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/brelinde-install-XXXXXX")
PREFIX="$PREFIX_ROOT/prefix"
REG="$PREFIX/bin/brelinde-reg" HACK="$PREFIX/libexec/xscreensaver/brelinde"
. "$(dirname "$0")/show_lib.sh"
. "$(dirname "$0")/host_start_lib.sh"
trap 'rm -rf "$PREFIX_ROOT"; cleanup' EXIT

cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1 || { cat "$WORK/install.log"; exit 1; }

echo "installed files"
for f in bin/brelinde bin/brelinde-reg libexec/xscreensaver/brelinde libexec/xsecurelock/saver_brelinde; do
  [ -x "$PREFIX/$f" ] || fail "$f is missing or not executable"
done
for f in share/xscreensaver/config/brelinde.xml share/applications/brelinde-settings.desktop \
         share/icons/hicolor/128x128/apps/brelinde.png share/man/man1/brelinde.1.gz \
         share/man/man1/brelinde-reg.1.gz share/doc/brelinde/copyright share/doc/brelinde/changelog.gz; do
  [ -s "$PREFIX/$f" ] || fail "$f is missing"
done

echo "settings description, launcher, manual pages"
XML="$PREFIX/share/xscreensaver/config/brelinde.xml"
xmllint --noout "$XML" || fail "xmllint"
[ "$(grep -c 'arg-set="--effect ' "$XML")" = 25 ] || fail "the transition list has not 25 entries"
grep -q '_label="Random bars vertical" arg-set="--effect 22"' "$XML" || fail "list order"
desktop-file-validate "$PREFIX/share/applications/brelinde-settings.desktop" || fail "desktop-file-validate"
for page in brelinde brelinde-reg; do
  out=$(MANWIDTH=80 man -l "$PREFIX/share/man/man1/$page.1.gz" 2>&1) || fail "man -l $page.1.gz: $out"
  grep -q '^NAME' <<<"$out" || fail "$page.1 renders no NAME section"
done

echo "the hack refuses what it does not know"
"$HACK" --bogus 2>/dev/null; [ $? = 2 ] || fail "an unknown option is not refused with exit code 2"
"$HACK" --effect 25 2>/dev/null; [ $? = 2 ] || fail "--effect 25 is not refused"
"$HACK" --window-id 2>/dev/null; [ $? = 2 ] || fail "--window-id without an id is not refused"
(unset XSCREENSAVER_WINDOW; "$PREFIX/libexec/xsecurelock/saver_brelinde" 2>/dev/null)
[ $? = 2 ] || fail "the saver module without XSCREENSAVER_WINDOW is not refused"

start_xvfb "$WORK" 1280x1024
set_dword "$SETTINGS_KEY" Effect 7
show_in_host_window "the hack with --effect 3" 3 TERM "$HACK" --root --effect 3

# hack_pictures WHAT FROM ARGS...: the hack's first picture comes from FROM, "folder" or
# "built-in" (in a 320 x 240 host a folder's photo is written shrunk to it, a slide as it is).
hack_pictures() {
  local what=$1 from=$2 host_id width got
  shift 2
  coproc HOST { "$HOST_TOOL" 320 240; }
  read -r -t 10 host_id <&"${HOST[0]}" || { fail "$what: no host window"; return; }
  XSCREENSAVER_WINDOW=$(printf '0x%x' "$host_id") "$HACK" "$@" 2>"$WORK/stderr" &
  SHOW_PID=$!
  wait_until 10 shows_slide || fail "$what: no picture within 10 s"
  width=$(identify -format %w "$(sed -n 's/.*<img src="\([^"]*\)".*/\1/p' "$(page_file)")")
  got=built-in
  [ "${width:-0}" -le 320 ] && got=folder
  [ "$got" = "$from" ] || fail "$what: the picture came from the $got, not the $from"
  echo "  $what: $got"
  kill -TERM "$SHOW_PID"
  wait_end
  [ "$CODE" = 0 ] || fail "$what: exit code $CODE; stderr: $(cat "$WORK/stderr")"
  # shellcheck disable=SC2153  # the coprocess sets HOST_PID
  local host_pid=$HOST_PID
  { echo destroy >&"${HOST[1]}"; } 2>/dev/null
  eval "exec ${HOST[1]}>&- ${HOST[0]}<&-"
  wait "$host_pid" 2>/dev/null
}
echo "the hack's picture folder"
mkdir -p "$WORK/photos" "$WORK/home"
convert -size 800x600 xc:teal "$WORK/photos/photo.jpg"
export HOME="$WORK/home"
hack_pictures "no folder" built-in --root
hack_pictures "--folder" folder --root --folder "$WORK/photos"
printf 'imageDirectory:\t%s\nchooseRandomImages:\tFalse\n' "$WORK/photos" >"$HOME/.xscreensaver"
hack_pictures "imageDirectory without random images" built-in --root
printf 'imageDirectory:\t~/../photos\nchooseRandomImages:\tTrue\n' >"$HOME/.xscreensaver"
hack_pictures "imageDirectory" folder --root
"$REG" add "$SETTINGS_KEY" /v PictureFolder /d "$WORK/home" /f >/dev/null
hack_pictures "the stored folder before imageDirectory (none in it)" built-in --root
"$HACK" --folder 2>/dev/null; [ $? = 2 ] || fail "--folder without a folder is not refused"

exit $FAIL
