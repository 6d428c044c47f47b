#!/usr/bin/env bash
# The C++ sources against .clang-format.
#   tools/format.sh            list the files that differ (fails when any does)
#   tools/format.sh fix        reformat them in place
#   tools/format.sh [fix] FILE...   only these files
# The files are those git tracks (every *.cpp and *.h below the tree when it
# is not a git checkout). The tree is formatted with clang-format 14 (Debian
# 12's package): CLANG_FORMAT names the program (default clang-format-14,
# else clang-format); any other major version is refused, as its output
# differs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

mode=check
if [ "${1:-}" = fix ]; then
  mode=fix
  shift
fi

program=${CLANG_FORMAT:-}
if [ -z "$program" ]; then
  for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null; then
      program=$candidate
      break
    fi
  done
fi
if [ -z "$program" ]; then
  echo "format.sh: clang-format 14 not found (apt-get install clang-format-14)" >&2
  exit 2
fi
version=$("$program" --version 2>/dev/null | sed -n 's/.*clang-format version \([0-9][0-9]*\)\..*/\1/p' | head -n 1)
if [ "$version" != 14 ]; then
  echo "format.sh: the tree is formatted with clang-format 14, but $program is version ${version:-unknown};" \
    "install clang-format-14 (apt-get install clang-format-14) or name it in CLANG_FORMAT" >&2
  exit 2
fi

files=()
if [ $# -gt 0 ]; then
  files=("$@")
elif git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  while IFS= read -r -d '' f; do
    [ -f "$root/$f" ] && files+=("$root/$f")
  done < <(git -C "$root" ls-files -z -- '*.cpp' '*.h')
else
  while IFS= read -r -d '' f; do
    files+=("$f")
  done < <(find "$root" -path "$root/build*" -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0)
fi
[ ${#files[@]} -eq 0 ] && exit 0

if [ "$mode" = fix ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 "$program" -i --style=file
  exit 0
fi

# Each file that differs, once, with the command that mends it.
status=0
messages=$(printf '%s\0' "${files[@]}" |
  xargs -0 -n 100 "$program" --dry-run -Werror --style=file 2>&1 >/dev/null) || status=$?
bad=$(printf '%s\n' "$messages" |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$bad" ]; then
  printf '%s\n' "$bad" | sed "s|^$root/||"
  echo "$(printf '%s\n' "$bad" | wc -l) file(s) not formatted; run: tools/format.sh fix" >&2
  exit 1
fi
if [ $status -ne 0 ]; then
  printf '%s\n' "$messages" >&2
  exit 2
fi
