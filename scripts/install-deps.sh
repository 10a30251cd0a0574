#!/usr/bin/env bash
# Installs the Debian packages the project needs, when they are missing.
# Safe to run again: it only calls apt-get for packages that are not installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config   # the build (ninja: fast parallel builds)
  unixodbc unixodbc-dev odbcinst                 # the Driver Manager, headers, libodbcinst
  liblmdb-dev                                    # the store under the keyed-file library
  zlib1g-dev                                     # compression of file-server traffic
  libgtest-dev libbenchmark-dev                  # unit tests, benchmarks
  python3 python3-pyodbc                         # client-level checks
  libsqliteodbc                                  # peer driver for side-by-side benchmarks
  clang libclang-rt-14-dev                       # the libFuzzer target of the SQL parser
  clang-format clang-tidy                         # scripts/lint.sh
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "All required packages are installed."
fi
