#!/usr/bin/env bash
# The main job: installs what is missing, builds the driver, registers it with the
# unixODBC Driver Manager in a private configuration under build/odbc, and shows
# that the Driver Manager lists it. Safe to run again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release
"$root/scripts/odbc-config.sh" "$root/build"

echo "== drivers known to the Driver Manager (ODBCSYSINI=$root/build/odbc)"
"$root/scripts/with-odbc.sh" "$root/build" odbcinst -q -d
"$root/scripts/with-odbc.sh" "$root/build" odbcinst -q -d -n "Korvala ODBC Driver"
