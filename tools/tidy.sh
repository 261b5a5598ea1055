#!/usr/bin/env bash
# The gates `make lint` runs (and `make test` first): the include directions between the floors,
# the format of every tracked C++ file, the shell scripts through shellcheck, and clang-tidy
# (.clang-tidy) over the toolkit-free core and its tests, one file at a time from the compile
# database of BUILD_DIR. Each finding names its file and line; the exit code is 1 when there is any.
# The cheap gates go first and a failing one ends the run, and clang-tidy stops starting files at
# its first finding, so a fault shows in seconds.
# Usage: tools/lint.sh BUILD_DIR [JOBS]
#   clang-tidy keeps a stamp per file in BUILD_DIR/lint/ and checks a file again only when the
#   file, a project header it includes, its compile command or .clang-tidy has changed.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
ROOT=$PWD
BUILD=${1:?usage: tools/lint.sh BUILD_DIR [JOBS]}
JOBS=${2:-$(nproc)}
LINT="$BUILD/lint"

# ---- Directions: every include runs down the floors (the table is in the script).
if ! tools/check-includes.sh; then
  echo "lint: includes against the floors (tools/check-includes.sh holds the table)"
  exit 1
fi

# ---- Format: the templates (*.in) hold placeholders and are no C++ until configured.
mapfile -d '' sources < <(git ls-files -z -- '*.cpp' '*.h')
if ! clang-format --dry-run -Werror "${sources[@]}"; then
  echo "lint: the format differs (make format applies it)"
  exit 1
fi

# ---- Shell scripts: *.sh (sourced helpers too) and whatever starts with a shell's #!.
mapfile -t scripts < <(
  {
    git ls-files -- '*.sh'
    git grep -lI '^#!' | while read -r f; do
      head -n1 "$f" | grep -qE '^#!.*[/ ](ba|da)?sh( |$)' && echo "$f"
    done
  } | sort -u
)
if ! shellcheck -f gcc "${scripts[@]}"; then
  echo "lint: shellcheck findings"
  exit 1
fi

# ---- clang-tidy over the tracked files of the compile database.
[ -f "$BUILD/compile_commands.json" ] || { echo "lint: no $BUILD/compile_commands.json"; exit 1; }
mkdir -p "$LINT"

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

# shellcheck disable=SC2317  # runs in the children xargs starts
tidy_one() {  # tidy_one FILE: checks it; writes its stamp when it has no findings, else exits 255
  local file=$1 stamp="$LINT/$1.ok" out rc
  out=$(mktemp "$LINT/tidy.XXXXXX")
  touch "$out.start"  # a file changed during the check is checked again next time
  # -H lists the headers the file includes (on stderr), which become its stamp's dependencies.
  clang-tidy -p "$BUILD" --quiet --extra-arg=-H "$ROOT/$file" >"$out" 2>"$out.err"
  rc=$?
  if [ "$rc" -eq 0 ] && ! grep -q 'warning:\|error:' "$out"; then
    {
      cat "$LINT/$file.cmd"
      echo "$file"
      echo .clang-tidy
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
export -f tidy_one
export ROOT BUILD LINT

tracked=$(git ls-files -- '*.cpp')
stale=()
total=0
while IFS=$'\t' read -r file command; do
  file=${file#"$ROOT"/}
  grep -qxF -- "$file" <<<"$tracked" || continue  # generated sources stay out
  total=$((total + 1))
  mkdir -p "$(dirname "$LINT/$file")"
  printf '%s\n' "$command" >"$LINT/$file.cmd"
  fresh "$LINT/$file.ok" "$command" || stale+=("$file")
done < <(awk '
  /^  "command": / { command = substr($0, 15) }
  /^  "file": / { file = substr($0, 12); sub(/",?$/, "", file); print file "\t" command }
' "$BUILD/compile_commands.json")

started=$SECONDS
status=0
# The files changed last go first: a new finding is most likely there.
if [ ${#stale[@]} -gt 0 ]; then
  # shellcheck disable=SC2016  # $1 belongs to the child shell
  if ! stat -c '%Y %n' "${stale[@]}" | sort -rn | cut -d' ' -f2- | tr '\n' '\0' |
    xargs -0 -n 1 -P "$JOBS" bash -c 'tidy_one "$1"' _ 2>/dev/null; then
    echo "lint: clang-tidy findings (files not reached yet are checked next time)"
    status=1
  fi
fi
echo "lint: clang-tidy had ${#stale[@]} of $total files to check; $((SECONDS - started)) s"
exit $status
