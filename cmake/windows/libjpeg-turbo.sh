#!/bin/sh
# libjpeg-turbo for the Windows builds, from Debian's own source package of the version the Linux
# build links (libjpeg62-turbo), cross-built with its own CMake.
#
#   libjpeg-turbo.sh fetch  DIR             fetch and unpack the source into DIR/src (once)
#   libjpeg-turbo.sh build  DIR TOOLCHAIN   build and install into DIR/<processor> (once)
#
# The source comes through a sources list of its own inside DIR (the system's mirrors and keyring,
# type deb-src): the machine's apt configuration and package lists stay untouched. apt checks the
# files against the signed index; dpkg-source then checks the .dsc's signature against the
# Debian keyring.
set -eu
what=$1 dir=$(realpath -m "$2")
version=$(dpkg-query -W -f='${source:Version}' "libjpeg62-turbo:$(dpkg --print-architecture)")
upstream=${version#*:}; upstream=${upstream%-*}
src=$dir/src/libjpeg-turbo-$upstream

fetch() {
  [ -f "$src/CMakeLists.txt" ] && return 0
  apt=$dir/apt
  rm -rf "$apt" "$dir/src"
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d" "$dir/src"
  # The system's own entries as source entries, in both of apt's formats.
  : > "$apt/sources.list"
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >> "$apt/sources.list"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" > "$apt/sources.list.d/$(basename "$f")"
  done
  set -- -o Dir::Etc::sourcelist="$apt/sources.list" -o Dir::Etc::sourceparts="$apt/sources.list.d" \
    -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache" -o APT::Sandbox::User=root
  apt-get "$@" -qq update
  (cd "$dir/src" && apt-get "$@" source --download-only "libjpeg-turbo=$version")
  dsc=$(ls "$dir/src"/libjpeg-turbo_*.dsc)
  (cd "$dir/src" && dpkg-source --require-valid-signature -x "$dsc" "$src")
}

build() {
  toolchain=$(realpath "$3")
  processor=$(sed -n 's/^set(BRELINDE_WIN_ARCH \(.*\))$/\1/p' "$toolchain")
  prefix=$dir/$processor
  [ -f "$prefix/lib/libjpeg.a" ] && return 0
  # SIMD with nasm; the log of the configure step says whether it was taken.
  cmake -S "$src" -B "$dir/build-$processor" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DENABLE_SHARED=OFF \
    -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=ON -DREQUIRE_SIMD=ON \
    -DCMAKE_C_COMPILER_LAUNCHER= > "$dir/build-$processor.log"
  grep -i "SIMD" "$dir/build-$processor.log" || true
  cmake --build "$dir/build-$processor" -j"${JOBS:-2}" --target jpeg-static > /dev/null
  # Only the static library and its headers: the project links nothing else of it.
  mkdir -p "$prefix/lib" "$prefix/include"
  cp "$dir/build-$processor/libjpeg.a" "$prefix/lib/"
  cp "$src/jpeglib.h" "$src/jerror.h" "$src/jmorecfg.h" "$dir/build-$processor/jconfig.h" \
    "$prefix/include/"
  echo "libjpeg-turbo $version for Windows $processor in $prefix"
}

case $what in
  fetch) fetch ;;
  build) build "$@" ;;
  *) echo "usage: $0 fetch DIR | build DIR TOOLCHAIN" >&2; exit 2 ;;
esac
