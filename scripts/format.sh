#!/usr/bin/env bash
# Formats every C++ file of the repository with clang-format (the style is
# .clang-format).  With --check it changes nothing: it lists the files that
# differ from the style and fails if there are any.
set -euo pipefail
cd "$(dirname "$0")/.."
mode="${1:-}"
mapfile -d '' files < <(find . \( -path ./build -o -path './.*' \) -prune -o -type f \
  \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
if [ "$mode" = --check ]; then
  differ=0
  for f in "${files[@]}"; do
    if ! clang-format --style=file "$f" | cmp -s - "$f"; then
      echo "not formatted: ${f#./}"
      differ=$((differ + 1))
    fi
  done
  if [ "$differ" -ne 0 ]; then
    echo "$differ file(s) differ from clang-format; run scripts/format.sh"
    exit 1
  fi
  exit 0
fi
[ -z "$mode" ] || { echo "usage: scripts/format.sh [--check]" >&2; exit 2; }
clang-format --style=file -i "${files[@]}"
