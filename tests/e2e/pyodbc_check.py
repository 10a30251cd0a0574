"""pyodbc through the unixODBC Driver Manager: connect with autocommit on (the
sessions take part in no transactions), read driver information, run statements,
and see the driver's own diagnostics for a statement and a connection that
cannot be made."""
import os
import sys
import tempfile

import pyodbc

DRIVER = "Korvala ODBC Driver"


def main():
    data = tempfile.mkdtemp(prefix="rz-pyodbc-")
    open(os.path.join(data, "korvala.ddf"), "w").close()  # a dictionary with no tables
    ini = os.environ["ODBCINI"]
    with open(ini, "w") as f:
        f.write(f"[PySample]\nDriver = {DRIVER}\nDirectory = {data}\n")

    conn = pyodbc.connect("DSN=PySample", autocommit=True)
    checks = {
        pyodbc.SQL_DRIVER_NAME: "RIZEDIV",
        pyodbc.SQL_DRIVER_VER: "4.20.1000",
        pyodbc.SQL_DBMS_NAME: "Korvala",
        pyodbc.SQL_DATA_SOURCE_NAME: "PySample",
        pyodbc.SQL_IDENTIFIER_QUOTE_CHAR: '"',
    }
    failures = []
    for info, expected in checks.items():
        got = conn.getinfo(info)
        if got != expected:
            failures.append(f"getinfo({info}) = {got!r}, expected {expected!r}")
    # Statements: a wrong one gets the driver's own message; the native "SQL"
    # statement runs and counts its two rows.
    cursor = conn.cursor()
    try:
        cursor.execute("SELEKT 1")
        failures.append("a misspelt statement executed")
    except pyodbc.Error as e:
        if "Expected lexical element not found: <keyword>" not in str(e):
            failures.append(f"unexpected error for a misspelt statement: {e}")
    cursor.execute("SQL")
    if cursor.rowcount != 2:
        failures.append(f"the SQL statement counted {cursor.rowcount} rows, expected 2")
    cursor.close()
    conn.close()

    conn = pyodbc.connect(f"DRIVER={{{DRIVER}}};Directory={data}", autocommit=True)
    if conn.getinfo(pyodbc.SQL_DATA_SOURCE_NAME) != "":
        failures.append("a connection by driver name has a data source name")
    conn.close()

    try:
        pyodbc.connect(f"DRIVER={{{DRIVER}}};Description=nothing", autocommit=True)
        failures.append("a connection without Directory or IniFile succeeded")
    except pyodbc.Error as e:
        if e.args[0] != "08001" or "Unable to connect" not in e.args[1]:
            failures.append(f"unexpected error: {e}")

    os.unlink(os.path.join(data, "korvala.ddf"))
    os.rmdir(data)
    for f in failures:
        print("FAIL:", f)
    print("pyodbc check:", "failed" if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
