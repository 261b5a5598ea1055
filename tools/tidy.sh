#!/usr/bin/env bash
# clang-tidy (.clang-tidy, and the .clang-tidy of a file's folders) over the tracked files of
# compile databases, one file at a time: the gate `make lint` runs after tools/lint.sh. Each
# finding names its file and line; the exit code is 1 when there is any. It stops starting files at
# its first finding, so a fault shows in seconds.
# Usage: tools/tidy.sh JOBS BUILD_DIR[:PATH,...]...
#   Each build folder gives its tracked files under the PATHs (all of them without PATHs) that no
#   folder before it gave. A cross build's database (MinGW-w64) is read with clang's --target of
#   the compiler's triple and the compiler's own C++ headers.
#   A stamp per file in BUILD_DIR/lint/: a file is checked again only when it, a project header it
#   includes, its compile command or a .clang-tidy that applies to it has changed.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
ROOT=$PWD
JOBS=${1:?usage: tools/tidy.sh JOBS BUILD_DIR[:PATH,...]...}
shift

# The stamp of a file: its compile command, then every file whose change calls for a new check.
# shellcheck disable=SC2094  # the stamp is only read and compared with
fresh() {  # fresh STAMP COMMAND
  local first dep
  [ -f "$1" ] || return 1
  {
    read -r first && [ "$first" = "$2" ] || return 1
    while read -r dep; do
      [ -e "$dep" ] && ! [ "$dep" -nt "$1" ] || return 1
    done
  } <"$1"
}

# The .clang-tidy files that apply to FILE: the top one and those of its folders.
configs() {
  local dir
  dir=$(dirname "$1")
  echo .clang-tidy
  while [ "$dir" != . ]; do
    [ -f "$dir/.clang-tidy" ] && echo "$dir/.clang-tidy"
    dir=$(dirname "$dir")
  done
}

# shellcheck disable=SC2317  # runs in the children xargs starts
tidy_one() {  # tidy_one FILE: checks it; writes its stamp when it has no findings, else exits 255
  local file=$1 stamp="$LINT/$1.ok" out rc extra=()
  [ -n "$EXTRA" ] && mapfile -t extra <<<"$EXTRA"
  out=$(mktemp "$LINT/tidy.XXXXXX")
  touch "$out.start"  # a file changed during the check is checked again next time
  # -H lists the headers the file includes (on stderr), which become its stamp's dependencies.
  clang-tidy -p "$BUILD" --quiet --extra-arg=-H "${extra[@]/#/--extra-arg=}" "$ROOT/$file" \
    >"$out" 2>"$out.err"
  rc=$?
  if [ "$rc" -eq 0 ] && ! grep -q 'warning:\|error:' "$out"; then
    {
      cat "$LINT/$file.cmd"
      echo "$file"
      configs "$file"
      sed -n "s|^\.\+ $ROOT/||p" "$out.err" | sort -u
    } >"$stamp.new"
    touch -r "$out.start" "$stamp.new"
    mv "$stamp.new" "$stamp"
  else
    rc=1
    # Findings and compiler errors, with paths from the top of the tree.
    { cat "$out"; grep -v '^\.\+ \|warnings\? generated\.$' "$out.err"; } | sed "s|$ROOT/||g"
  fi
  rm -f "$out" "$out.err" "$out.start"
  [ "$rc" -eq 0 ] || exit 255  # xargs starts no further file
}
export -f tidy_one configs
export ROOT

# cross_args COMPILER: for a MinGW-w64 compiler, clang's target and the compiler's C++ headers
# (clang does not find them under GCC's version folder, 12-posix), one argument a line.
cross_args() {
  local triple
  triple=$(basename "$1" | sed -n 's/^\([a-z0-9_]*-w64-mingw32\)-g++.*/\1/p')
  [ -n "$triple" ] || return 0
  echo "--target=$triple"
  echo "-nostdinc++"
  "$1" -E -x c++ - -v </dev/null 2>&1 |
    sed -n '/#include <...> search starts here:/,/End of search list/p' |
    sed -n 's|^ \(.*/c++.*\)$|-isystem\1|p'
}

tracked=$(git ls-files -- '*.cpp')
declare -A taken
status=0
for arg in "$@"; do
  BUILD=${arg%%:*}
  paths=()
  [ "$arg" != "$BUILD" ] && IFS=, read -r -a paths <<<"${arg#*:}"
  LINT="$BUILD/lint"
  [ -f "$BUILD/compile_commands.json" ] || { echo "tidy: no $BUILD/compile_commands.json"; exit 1; }
  mkdir -p "$LINT"
  compiler=$(sed -n 's/^  "command": "\([^ ]*\) .*/\1/p' "$BUILD/compile_commands.json" | head -n1)
  EXTRA=$(cross_args "$compiler")
  export BUILD LINT EXTRA

  stale=()
  total=0
  while IFS=$'\t' read -r file command; do
    file=${file#"$ROOT"/}
    grep -qxF -- "$file" <<<"$tracked" || continue  # generated sources stay out
    [ -z "${taken[$file]:-}" ] || continue
    if [ ${#paths[@]} -gt 0 ]; then
      under=
      for p in "${paths[@]}"; do [[ "$file" == "$p" || "$file" == "$p"/* ]] && under=1; done
      [ -n "$under" ] || continue
    fi
    taken[$file]=1
    total=$((total + 1))
    mkdir -p "$(dirname "$LINT/$file")"
    line=$command
    [ -n "$EXTRA" ] && line+=" $(paste -sd' ' <<<"$EXTRA")"
    printf '%s\n' "$line" >"$LINT/$file.cmd"
    fresh "$LINT/$file.ok" "$line" || stale+=("$file")
  done < <(awk '
    /^  "command": / { command = substr($0, 15) }
    /^  "file": / { file = substr($0, 12); sub(/",?$/, "", file); print file "\t" command }
  ' "$BUILD/compile_commands.json")

  started=$SECONDS
  # The files changed last go first: a new finding is most likely there.
  if [ ${#stale[@]} -gt 0 ]; then
    # shellcheck disable=SC2016  # $1 belongs to the child shell
    if ! stat -c '%Y %n' "${stale[@]}" | sort -rn | cut -d' ' -f2- | tr '\n' '\0' |
      xargs -0 -n 1 -P "$JOBS" bash -c 'tidy_one "$1"' _ 2>/dev/null; then
      echo "tidy: clang-tidy findings (files not reached yet are checked next time)"
      status=1
    fi
  fi
  echo "tidy: $BUILD: ${#stale[@]} of $total files to check; $((SECONDS - started)) s"
  [ "$status" = 0 ] || break
done
exit $status
