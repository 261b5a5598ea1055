#!/usr/bin/env bash
# Builds the Debian package from a finished build: its name, its library dependencies, lintian
# without an error or warning, each file at its place; then the hack and the xsecurelock saver
# module from the unpacked package start the show inside a window of another process, as their
# hosts do, and end it cleanly on the signals those hosts send.
# Usage: package.sh BUILD_DIR HOST_WINDOW_TOOL
set -u
BUILD=$1 HOST_TOOL=$2
. "$(dirname "$0")/show_lib.sh"
. "$(dirname "$0")/host_start_lib.sh"

echo "the package builds"
(cd "$BUILD" && cpack -G DEB -B "$WORK/package") >"$WORK/cpack.log" 2>&1 || { cat "$WORK/cpack.log"; exit 1; }
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
DEB="$WORK/package/brelinde_${VERSION}_$(dpkg --print-architecture).deb"
[ -f "$DEB" ] || { fail "no $(basename "$DEB"): $(ls "$WORK/package")"; exit 1; }
depends=$(dpkg-deb -f "$DEB" Depends)
for lib in libqt6widgets6 libjpeg62-turbo libsqlite3-0 libx11-6 libwayland-client0; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: '$depends'"
done

echo "lintian"
mkdir "$WORK/lintian"
TMPDIR="$WORK/lintian" lintian --fail-on error,warning "$DEB" >"$WORK/lintian.log" 2>&1 ||
  fail "lintian: $(cat "$WORK/lintian.log")"
grep -E '^[EW]: ' "$WORK/lintian.log" && fail "lintian reports errors or warnings"

echo "each file at its place"
dpkg-deb -c "$DEB" | awk '{ print $1, $2, $6 }' >"$WORK/contents"
while read -r mode path; do
  grep -qxF -e "$mode root/root ./$path" "$WORK/contents" || fail "$path is not in the package as $mode"
done <<'LIST'
-rwxr-xr-x usr/bin/brelinde
-rwxr-xr-x usr/bin/brelinde-reg
-rwxr-xr-x usr/libexec/xscreensaver/brelinde
-rwxr-xr-x usr/libexec/xsecurelock/saver_brelinde
-rw-r--r-- usr/share/xscreensaver/config/brelinde.xml
-rw-r--r-- usr/share/applications/brelinde-settings.desktop
-rw-r--r-- usr/share/icons/hicolor/128x128/apps/brelinde.png
-rw-r--r-- usr/share/man/man1/brelinde.1.gz
-rw-r--r-- usr/share/man/man1/brelinde-reg.1.gz
-rw-r--r-- usr/share/doc/brelinde/copyright
-rw-r--r-- usr/share/doc/brelinde/changelog.gz
LIST
outside=$(awk '$3 !~ /^\.\/usr\// { print $3 }' "$WORK/contents")
[ -z "$outside" ] || fail "files outside /usr: $outside"
ROOT="$WORK/root"
dpkg-deb -x "$DEB" "$ROOT"
grep -q '^Files: pictures/slides/slide09.jpg' "$ROOT/usr/share/doc/brelinde/copyright" ||
  fail "the copyright file does not name the CC-BY-SA picture"

echo "the unpacked package as its hosts start it"
REG="$ROOT/usr/bin/brelinde-reg"
start_xvfb "$WORK" 1280x1024
set_dword "$SETTINGS_KEY" Effect 7
show_in_host_window "the XScreenSaver hack" 7 TERM "$ROOT/usr/libexec/xscreensaver/brelinde" --root
show_in_host_window "the xsecurelock module" 7 TERM "$ROOT/usr/libexec/xsecurelock/saver_brelinde"
# xsecurelock's reset request; the module's transition comes from BRELINDE_EFFECT.
show_in_host_window "the xsecurelock module with BRELINDE_EFFECT=3" 3 USR1 \
  env BRELINDE_EFFECT=3 "$ROOT/usr/libexec/xsecurelock/saver_brelinde"

exit $FAIL
