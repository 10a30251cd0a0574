#!/usr/bin/env bash
# Checks the code as the project writes it: clang-format on every tracked C++
# file (nothing to change), and clang-tidy (.clang-tidy: naming, bugprone,
# performance; warnings are errors) on the product's sources, using the compile
# commands of a build tree. Usage: lint.sh [BUILD_DIR] (default: build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cd "$root"

echo "== clang-format"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

echo "== clang-tidy"
[[ -f $build/compile_commands.json ]] || { echo "lint.sh: $build is not configured" >&2; exit 1; }
# Product sources only: tests and benchmarks follow the format but not the naming rules
# of GoogleTest and Google Benchmark macros. The compile commands are GCC's; clang's
# -Wconversion also reports every signed/unsigned mix, which GCC's does not.
git ls-files 'driver/*.cpp' 'sql/*.cpp' 'exec/*.cpp' 'isam/*.cpp' 'kvlio/*.cpp' 'config/*.cpp' \
  'resources/*.cpp' 'platform/*.cpp' 'tools/*.cpp' |
  xargs -P "$(nproc)" -n 8 clang-tidy -p "$build" --quiet --extra-arg=-Wno-sign-conversion \
    2> >(grep -v 'warnings generated' >&2)
echo "== lint clean"
