#!/usr/bin/env bash
# Shows that the page tests catch a broken page: builds two broken copies of
# build/web and runs the page tests on each, which must fail.
#   stalled   the canvas stops drawing once the show's second part has begun
#   swapped   the sound device plays the left channel right and the right left
# Runs in the engines KALVERO_WEB_ENGINES names (default: chromium).  Needs a
# built page (scripts/web.sh --no-serve).  Exits 0 when every broken page
# failed the tests, 1 when one passed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
native="${KALVERO_NATIVE_PRESET:-default}"
export KALVERO_WEB_ENGINES="${KALVERO_WEB_ENGINES:-chromium}"
[ -f build/web/kalvero.wasm ] || { echo "no page in build/web: run scripts/web.sh --no-serve" >&2; exit 2; }

broken=$root/build/web-broken
rm -rf "$broken"
mkdir -p "$broken"

cp -r build/web "$broken/stalled"
sed -i "s|^    showFrame(bytes, w, h) {\$|&\n      if (page.milestones.some((m) => m.text === 'KALVERO.002')) return;|" \
  "$broken/stalled/page.js"
cp -r build/web "$broken/swapped"
sed -i 's|^      left\[i\] = right ? l : (l + r) / 2;$|      left[i] = right ? r : (l + r) / 2;|; s|^      if (right) right\[i\] = r;$|      if (right) right[i] = l;|' \
  "$broken/swapped/sound-queue.js"
# The breakage must have gone in.
cmp -s build/web/page.js "$broken/stalled/page.js" && { echo "the stalled page is not broken" >&2; exit 2; }
cmp -s build/web/sound-queue.js "$broken/swapped/sound-queue.js" && { echo "the swapped page is not broken" >&2; exit 2; }

status=0
for kind in stalled swapped; do
  case $kind in
    stalled) pattern='the canvas shows' ;;
    swapped) pattern='the sound the device plays' ;;
  esac
  echo "== the $kind page, in $KALVERO_WEB_ENGINES: '$pattern...' must fail"
  if (cd tests/web && KALVERO_WEB_DIR="$broken/$kind" KALVERO_NATIVE_BUILD="$root/build/$native" \
        node --test --test-name-pattern="$pattern" page_test.js >"$broken/$kind.log" 2>&1); then
    echo "   passed: the tests do not see the $kind page (log: $broken/$kind.log)"
    status=1
  else
    grep -E -A2 '^ *not ok|error:' "$broken/$kind.log" | grep -v -E '^not ok|^ *(---|duration_ms|location|failureType|code):|^--' | head -n 6 | sed 's/^ */   /'
  fi
done
exit $status
