#!/usr/bin/env bash
# Sets everything up and runs every check, one stage after another: the
# format check, the `ci` build (warnings as errors, in its own build
# directory), its suite, the web page and its tests in the browser engines, the
# suite again under the sanitizers, and the fuzz targets for a bounded time.
# Each stage runs even when one before it failed, so one failure never hides
# another; the last line says which passed and which failed, and the exit
# status is non-zero if any failed.
#   KALVERO_WEB=0      leaves out the page
#   KALVERO_QUICK=1    leaves out the sanitizers and the fuzzing
#   KALVERO_VERBOSE=1  shows every test's line and what the build steps say
set -uo pipefail
cd "$(dirname "$0")/.."
verbose="${KALVERO_VERBOSE:-0}"

passed=()
failed=()

duration() {
  local s=$1
  if [ "$s" -ge 60 ]; then echo "$((s / 60)) min $((s % 60)) s"; else echo "$s s"; fi
}

# stage NAME COMMAND...: runs one stage and notes how it went.
stage() {
  local name=$1 start=$SECONDS status
  shift
  echo "== $name"
  "$@"
  status=$?
  local took
  took=$(duration $((SECONDS - start)))
  if [ "$status" -eq 0 ]; then
    echo "== $name passed in $took"
    passed+=("$name")
  else
    echo "== $name FAILED (status $status) in $took"
    failed+=("$name")
  fi
  return "$status"
}

# not_run NAME WHY: a stage that cannot run because one it needs failed.
not_run() {
  echo "== $1 not run: $2"
  failed+=("$1 (not run)")
}

# The suite of a build preset.  Of a test that passes, only a count now and
# then; of one that does not, a short line (its status, time and name) and
# its output.  KALVERO_VERBOSE=1 shows ctest's own lines, and ctest keeps
# them all in the build's Testing/Temporary/LastTest.log.
suite() {
  local preset=$1
  shift
  if [ "$verbose" = 1 ]; then
    "$@" ctest --preset "$preset"
    return
  fi
  "$@" ctest --preset "$preset" | awk '
    /^ *Start +[0-9]+: / { next }
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: .* sec$/ {
      split($1, count, "/")
      status = $0
      sub(/.*\.\.\.+/, "", status)
      sub(/^[ *]+/, "", status)
      sub(/ +[0-9.]+ sec$/, "", status)
      if (status != "Passed") printf "  %s %.2f s  %s\n", status, $(NF - 1), $4
      else if (count[1] % 100 == 0) printf "  %d of %d tests done\n", count[1], count[2]
      fflush()
      next
    }
    { print; fflush() }'
}

# The page's build and its tests in the browser engines.  Of what they print,
# the tests that fail and the counts; all of it is kept in build/web-test.log
# (KALVERO_VERBOSE=1 shows it as it comes).
page() {
  if [ "$verbose" = 1 ]; then
    KALVERO_NATIVE_PRESET=ci scripts/web-test.sh
    return
  fi
  mkdir -p build
  KALVERO_NATIVE_PRESET=ci scripts/web-test.sh 2>&1 | tee build/web-test.log | awk '
    /^ *not ok / { print "  " substr($0, 1, 96); fflush(); next }
    /^# (tests|pass|fail|skipped) / || /^(Installing|Adding|Building)[: ]/ { print "  " $0; fflush() }'
  local status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 20 build/web-test.log | cut -c1-100
    echo "  everything the page stage printed: build/web-test.log"
  fi
  return "$status"
}

build() {
  local notes=OFF
  if [ "$verbose" = 1 ]; then notes=ON; fi
  KALVERO_PRESET=ci scripts/build.sh -DKALVERO_BUILD_NOTES="$notes"
}

sanitizers() {
  cmake --preset asan >/dev/null &&
    cmake --build --preset asan &&
    suite asan env LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
}

if stage set-up scripts/install-deps.sh; then
  stage format scripts/format.sh --check
  if stage build build; then
    stage suite suite ci
  else
    not_run suite "the build failed"
  fi
  # The page: the web build and its tests in the browser engines, against this
  # native build (KALVERO_WEB=0 leaves them out).
  if [ "${KALVERO_WEB:-1}" != 0 ]; then
    stage page page
  fi
  if [ "${KALVERO_QUICK:-0}" != 1 ]; then
    stage sanitizers sanitizers
    stage fuzzing scripts/fuzz.sh
  fi
else
  not_run checks "the set-up failed"
fi

# The items, one after another with commas between.
listed() {
  local text="" item
  for item in "$@"; do text+="${text:+, }$item"; done
  echo "${text:-none}"
}

# One line, each stage's time above it.
total=$(duration "$SECONDS")
if [ ${#failed[@]} -gt 0 ]; then
  echo "test.sh FAILED: $(listed "${failed[@]}"); passed: $(listed "${passed[@]}") ($total)"
  exit 1
fi
echo "test.sh passed: $(listed "${passed[@]}") ($total)"
