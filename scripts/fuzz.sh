#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for a bounded time, seeded from
# the show's own files: tests/fuzz/NAME/seeds/ and the files of the default
# build that tests/fuzz/NAME/seeds.txt names (when that build is there).
# Eleven targets at 15 s keep the whole run under three minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-15}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzzers
shopt -s nullglob
for target in build/fuzz/tests/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name="$(basename "$target")"
  corpus="build/fuzz/corpus/$name"
  source="tests/fuzz/${name#fuzz_}"
  mkdir -p "$corpus"
  for seed in "$source"/seeds/*; do cp -n "$seed" "$corpus/"; done
  if [ -f "$source/seeds.txt" ]; then
    while read -r pattern; do
      # shellcheck disable=SC2086  # the pattern is a glob
      for seed in $pattern; do [ -f "$seed" ] && cp -n "$seed" "$corpus/"; done
    done <"$source/seeds.txt"
  fi
  echo "fuzzing $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -print_final_stats=0 "$corpus" 2>"$corpus.log" \
    || { tail -n 40 "$corpus.log"; exit 1; }
done
