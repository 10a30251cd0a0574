#!/usr/bin/env bash
# Builds the release and the sanitizer configurations and runs every test in both.
# A test failure or a sanitizer report fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

# Warnings are errors here: the tree builds clean under -Wall -Wextra -Wshadow -Wconversion.
export RZ_WERROR=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

for kind in release asan; do
  echo "== build ($kind)"
  "$root/scripts/build.sh" "$kind"
  dir="$root/build"; [[ $kind == asan ]] && dir="$root/build-asan"
  echo "== tests ($kind)"
  ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" --timeout 900
done

echo "== lint"
"$root/scripts/lint.sh" "$root/build"

if [[ -x "$root/scripts/fuzz.sh" ]]; then
  echo "== fuzz (bounded)"
  "$root/scripts/fuzz.sh"
fi
# The keyed-file library's threads under ThreadSanitizer: only its test binary,
# only the threaded tests (a couple of minutes at most).
echo "== kvlio threads (tsan)"
"$root/scripts/build.sh" tsan --target kvlio_test
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/unit/kvlio/tsan.supp \
  "$root/build-tsan/tests/unit/kvlio/kvlio_test" \
  --gtest_filter='Stress.*:Batch.*:Readers.*:Registry.*:Fork.*:WriterLock.*:MapSize.*:SmallMap.*'
echo "== all tests passed"
