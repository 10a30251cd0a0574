#!/usr/bin/env bash
# Builds one configuration: "release" (default, into build/) or "asan" (Address
# and UndefinedBehavior sanitizers, into build-asan/). Safe to run again.
# Extra arguments are passed to cmake --build (for example: --target kvtool).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}
case "$kind" in
  release) dir="$root/build"; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  asan) dir="$root/build-asan"; flags=(-DCMAKE_BUILD_TYPE=Debug -DRZ_SANITIZE=ON) ;;
  *) echo "usage: $0 [release|asan]" >&2; exit 2 ;;
esac
# RZ_WERROR=1 in the environment turns warnings into errors (the test command sets it).
[[ ${RZ_WERROR:-0} == 1 ]] && flags+=(-DRZ_WERROR=ON) || flags+=(-DRZ_WERROR=OFF)
cmake -S "$root" -B "$dir" -G Ninja "${flags[@]}" >/dev/null
shift || true
cmake --build "$dir" -j "$(nproc)" "$@"
