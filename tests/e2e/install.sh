#!/usr/bin/env bash
# Installs into a temporary prefix: every file is there and valid, and the installed XScreenSaver
# hack, started as the daemon starts it (a window of another process in $XSCREENSAVER_WINDOW),
# runs the show inside that window with the transition of its --effect, which it never stores, and
# ends cleanly on SIGTERM with nothing left behind.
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

exit $FAIL
