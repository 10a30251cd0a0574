#!/usr/bin/env bash
# Runs a command with unixODBC pointed at a build tree's private configuration
# (see odbc-config.sh), writing that configuration first if it is missing.
# Usage: with-odbc.sh BUILD_DIR COMMAND [ARGS...]
set -euo pipefail
build=$(cd "${1:?usage: with-odbc.sh BUILD_DIR COMMAND...}" && pwd)
shift
[[ -f $build/odbc/odbcinst.ini ]] || "$(dirname "$0")/odbc-config.sh" "$build"
export ODBCSYSINI="$build/odbc"
export ODBCINSTINI="odbcinst.ini"
export ODBCINI="$build/odbc/odbc.ini"
exec "$@"
