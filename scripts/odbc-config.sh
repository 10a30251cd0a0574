#!/usr/bin/env bash
# Writes a private unixODBC configuration for a build tree: BUILD/odbc/odbcinst.ini
# registers the built driver (Threading = 2: the Driver Manager serialises calls per
# connection), BUILD/odbc/odbc.ini holds the data sources. Nothing outside the build
# tree is touched. Run a client in this configuration with scripts/with-odbc.sh.
# Usage: odbc-config.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: odbc-config.sh BUILD_DIR}" && pwd)
driver="$build/driver/librizediv.so"
[[ -f $driver ]] || { echo "odbc-config.sh: $driver is not built" >&2; exit 1; }
mkdir -p "$build/odbc"
cat > "$build/odbc/odbcinst.ini" <<INI
[Korvala ODBC Driver]
Description = Korvala ODBC driver (RIZEDIV 4.20.1000)
Driver = $driver
Setup = $driver
Threading = 2
UsageCount = 1
INI
touch "$build/odbc/odbc.ini"
