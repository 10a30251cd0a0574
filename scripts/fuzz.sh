#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under the address and
# undefined-behaviour sanitizers (into build-fuzz/) and runs each for a bounded
# time: the SQL parser from the seed corpus in tests/fuzz/corpus/ (inputs up to
# 70,000 bytes, past the 32,766-byte literal limit), the definition-file parser
# from tests/fuzz/corpus-defs/ and damaged keyed files from
# tests/fuzz/corpus-kvfile/. A crash, a leak, a sanitizer report or a slow input
# fails the run. RZ_FUZZ_SECONDS overrides the SQL parser's 60-second budget,
# RZ_KV_FUZZ_SECONDS the 20 seconds of each keyed-file target.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build-fuzz"
seconds=${RZ_FUZZ_SECONDS:-60}

cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DRZ_FUZZ=ON -DRZ_SANITIZE=ON -DRZ_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$dir" --target parse_fuzz defs_fuzz kvfile_fuzz -j 2

# New inputs found during the run go to a scratch corpus; the seeds stay as they are.
# Long seeds are made here: libFuzzer mutates an input up to its own size, so they
# carry the run past the literal and token limits from the start.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fill() { head -c "$1" /dev/zero | tr '\0' "$2"; }
printf "SELECT a FROM t WHERE a = '%s' AND b LIKE 'x%%'" "$(fill 32766 x)" >"$work/long-literal-max"
printf "INSERT INTO t VALUES ('%s', 1)" "$(fill 32767 y)" >"$work/long-literal-over"
printf "SELECT %s FROM {oj t1 LEFT JOIN %s ON a = b} ORDER BY 1" "$(fill 300 c)" "$(fill 256 t)" \
  >"$work/long-names"
printf "SELECT a FROM t WHERE %sa = 1%s" "$(fill 400 '(')" "$(fill 400 ')')" >"$work/deep"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$dir/tests/fuzz/parse_fuzz" -max_total_time="$seconds" -max_len=70000 -timeout=10 \
  -rss_limit_mb=2048 -artifact_prefix="$dir/" -print_final_stats=1 \
  "$work" "$root/tests/fuzz/corpus"

kvseconds=${RZ_KV_FUZZ_SECONDS:-20}
mkdir -p "$work/defs" "$work/kvfile"
"$dir/tests/fuzz/defs_fuzz" -max_total_time="$kvseconds" -max_len=16384 -timeout=10 \
  -rss_limit_mb=2048 -artifact_prefix="$dir/defs-" -print_final_stats=1 \
  "$work/defs" "$root/tests/fuzz/corpus-defs"
TMPDIR="$work" "$dir/tests/fuzz/kvfile_fuzz" -max_total_time="$kvseconds" -max_len=65536 \
  -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$dir/kvfile-" -print_final_stats=1 \
  "$work/kvfile" "$root/tests/fuzz/corpus-kvfile"
