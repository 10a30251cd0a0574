#!/usr/bin/env bash
# Builds one configuration: "release" (default, into build/) or "asan" (Address
# and UndefinedBehavior sanitizers, into build-asan/). Safe to run again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}
case "$kind" in
  release) dir="$root/build"; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  asan) dir="$root/build-asan"; flags=(-DCMAKE_BUILD_TYPE=Debug -DRZ_SANITIZE=ON) ;;
  fuzz) dir="$root/build-fuzz"
        flags=(-DCMAKE_BUILD_TYPE=Debug -DRZ_FUZZ=ON -DRZ_SANITIZE=ON -DRZ_BENCH=OFF
               -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  *) echo "usage: $0 [release|asan|fuzz]" >&2; exit 2 ;;
esac
cmake -S "$root" -B "$dir" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)"
