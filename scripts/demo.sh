#!/usr/bin/env bash
# The main job: installs what is missing, builds the driver and kvtool, generates
# the sample database, registers the driver and a data source for it with the
# unixODBC Driver Manager in a private configuration under build/odbc, and
# connects to it with isql. Safe to run again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release
"$root/scripts/odbc-config.sh" "$build"

sample="$build/sample"
echo "== sample database in $sample"
"$build/tools/kvtool" gen-sample "$sample" --rows 200 --force

cat > "$build/odbc/odbc.ini" <<INI
[Sample]
Driver = Korvala ODBC Driver
Description = Korvala sample database
Directory = $sample
INI

echo "== drivers known to the Driver Manager (ODBCSYSINI=$build/odbc)"
"$root/scripts/with-odbc.sh" "$build" odbcinst -q -d
echo "== data sources"
"$root/scripts/with-odbc.sh" "$build" odbcinst -q -s
echo "== isql -v Sample"
echo "quit" | "$root/scripts/with-odbc.sh" "$build" isql -v Sample
echo "== queries through isql"
printf '%s\n' \
  "SELECT CUSTNO, NAME, CITY, CREDIT FROM CUSTOMERS WHERE CUSTNO < 'C00004'" \
  "SELECT o.ORDERNO, o.ORDDATE, o.TOTAL, c.NAME FROM ORDERS o, CUSTOMERS c WHERE o.CUSTNO = c.CUSTNO AND o.ORDERNO < 'O0000004'" \
  "SELECT c.CUSTNO, c.NAME FROM {oj CUSTOMERS c LEFT OUTER JOIN ORDERS o ON c.CUSTNO = o.CUSTNO} WHERE o.ORDERNO IS NULL AND c.CUSTNO < 'C00020'" \
  "SELECT COUNT(*), SUM(CREDIT), MAX(JOINED) FROM CUSTOMERS" |
  "$root/scripts/with-odbc.sh" "$build" isql -b -v Sample
