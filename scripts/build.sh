#!/usr/bin/env bash
# Builds one configuration: "release" (default, into build/), "asan" (Address
# and UndefinedBehavior sanitizers, into build-asan/) or "tsan" (ThreadSanitizer,
# into build-tsan/; build only the targets you need). Safe to run again.
# Extra arguments are passed to cmake --build (for example: --target kvtool).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}
case "$kind" in
  release) dir="$root/build"; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  asan) dir="$root/build-asan"; flags=(-DCMAKE_BUILD_TYPE=Debug -DRZ_SANITIZE=ON) ;;
  tsan) dir="$root/build-tsan"
        flags=(-DCMAKE_BUILD_TYPE=Debug -DRZ_BENCH=OFF "-DCMAKE_CXX_FLAGS=-fsanitize=thread -O1"
               "-DCMAKE_C_FLAGS=-fsanitize=thread -O1"
               -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread) ;;
  *) echo "usage: $0 [release|asan|tsan]" >&2; exit 2 ;;
esac
# RZ_WERROR=1 in the environment turns warnings into errors (the test command sets it).
[[ ${RZ_WERROR:-0} == 1 ]] && flags+=(-DRZ_WERROR=ON) || flags+=(-DRZ_WERROR=OFF)
cmake -S "$root" -B "$dir" -G Ninja "${flags[@]}" >/dev/null
shift || true
cmake --build "$dir" -j "$(nproc)" "$@"
