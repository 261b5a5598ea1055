#!/usr/bin/env bash
# The direction gate: every #include "folder/..." of every tracked source must run down the floors
# of the table below (or stay in its own folder). A wrong one is named by file and line; the exit
# code is 1 when there is any. HACKING.md quotes the table; this one is the source.
# Usage: tools/check-includes.sh
set -u
cd "$(dirname "$0")/.." || exit 1

# folder          the folders it may include besides itself (* = any)
TABLE='
shells/qt         shells/wayland show config protocol pageview pictures platform platform/posix
shells/wayland    show config protocol pageview pictures platform platform/posix
shells/win32      show config protocol pageview pictures platform platform/win32
show              config protocol pageview pictures platform
config            protocol pageview pictures platform
protocol          platform
pageview          pictures platform
pictures          platform
platform          platform/posix platform/win32
platform/posix    platform
platform/win32    platform
tests             *
bench             *
fuzz              *
tools             *
desktop           *
'

git ls-files -z -- '*.cpp' '*.h' '*.c' '*.in' '*.rc' |
  xargs -0 grep -snE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*/' /dev/null |
  awk -v table="$TABLE" '
    BEGIN {
      n = split(table, rows, "\n")
      for (i = 1; i <= n; i++) {
        if (split(rows[i], f, " ") == 0) continue
        floors[f[1]] = 1
        for (j = 2; j in f; j++) allowed[f[1], f[j]] = 1
      }
    }
    # The floor of a path: the longest folder of the table that holds it.
    function floor_of(path,    best, d) {
      best = ""
      for (d in floors)
        if (index(path, d "/") == 1 && length(d) > length(best)) best = d
      return best
    }
    {
      file = $0; sub(/:.*/, "", file)
      line = $0; sub(/^[^:]*:/, "", line); sub(/:.*/, "", line)
      target = $0; sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
      from = floor_of(file); to = floor_of(target)
      if (to == "" || from == to || allowed[from, to] || allowed[from, "*"]) next
      printf "%s:%s: includes %s: %s may not include %s\n", file, line, target,
             (from == "" ? "the top folder" : from), to
      bad = 1
    }
    END { exit bad }'
