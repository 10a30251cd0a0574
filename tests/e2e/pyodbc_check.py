"""pyodbc through the unixODBC Driver Manager: connect with autocommit on (the
sessions take part in no transactions), read driver information, run statements,
and see the driver's own diagnostics for a statement and a connection that
cannot be made."""
import datetime
import decimal
import os
import shutil
import subprocess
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

    # Rows of the sample database, read the way pyodbc reads by default: text and
    # decimals as wide characters, dates as dates.
    sample = tempfile.mkdtemp(prefix="rz-pyodbc-sample-")
    subprocess.run([os.environ["RZ_KVTOOL"], "gen-sample", sample, "--rows", "10"],
                   check=True, stdout=subprocess.DEVNULL)
    conn = pyodbc.connect(f"DRIVER={{{DRIVER}}};Directory={sample}", autocommit=True)
    rows = conn.cursor().execute(
        "SELECT c.CUSTNO, c.CREDIT, c.JOINED, o.ORDERNO FROM CUSTOMERS c, ORDERS o "
        "WHERE o.CUSTNO = c.CUSTNO AND c.CUSTNO <= 'C00003'").fetchall()
    if not rows:
        failures.append("the join returned no rows")
    for custno, credit, joined, orderno in rows:
        if not (isinstance(custno, str) and custno.startswith("C0000")
                and isinstance(credit, decimal.Decimal)
                and isinstance(joined, datetime.date) and orderno.startswith("O")):
            failures.append(f"unexpected row {custno!r} {credit!r} {joined!r} {orderno!r}")
    # Parameters as pyodbc binds them: strings as wide characters, numbers, dates.
    name = conn.cursor().execute(
        "SELECT NAME FROM CUSTOMERS WHERE CUSTNO = ? AND CREDIT >= ? AND JOINED > ?",
        "C00002", decimal.Decimal("0"), datetime.date(1900, 1, 1)).fetchone()
    if name is None or not name[0].strip():
        failures.append(f"a parameterised query read {name!r}")
    count = conn.cursor().execute("SELECT COUNT(*) FROM CUSTOMERS").fetchone()[0]
    if count != 10:
        failures.append(f"COUNT(*) read {count!r}, expected 10")
    conn.close()
    shutil.rmtree(sample)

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
