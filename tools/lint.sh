#!/usr/bin/env bash
# The cheap gates `make lint` runs first (and `make test` before anything), in seconds: the include
# directions between the floors, the format of every tracked C++ file, and the shell scripts
# through shellcheck. Each finding names its file and line; the first failing gate ends the run
# with exit code 1. clang-tidy comes after them (tools/tidy.sh).
# Usage: tools/lint.sh
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1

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
