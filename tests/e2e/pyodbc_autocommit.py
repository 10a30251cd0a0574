"""pyodbc connecting without autocommit=True. pyodbc then turns autocommit off
right after connecting; the sessions take part in no transactions, so the driver
refuses and the connect fails with the driver's "Driver not capable". With
autocommit=True the same data source connects, reads SQL_ATTR_AUTOCOMMIT as on,
and commit() and rollback() succeed."""
import os
import shutil
import subprocess
import sys
import tempfile

import pyodbc

DRIVER = "Korvala ODBC Driver"


def main():
    failures = []
    data = tempfile.mkdtemp(prefix="rz-pyodbc-ac-")
    kvtool = os.environ.get("KVTOOL")
    if kvtool:
        subprocess.run([kvtool, "gen-sample", data, "--rows", "5"], check=True,
                       stdout=subprocess.DEVNULL)
    else:
        open(os.path.join(data, "korvala.ddf"), "w").close()
    with open(os.environ["ODBCINI"], "w") as f:
        f.write(f"[PyAuto]\nDriver = {DRIVER}\nDirectory = {data}\n")

    try:
        pyodbc.connect("DSN=PyAuto")
        failures.append("a connection without autocommit=True succeeded")
    except pyodbc.Error as e:
        print("without autocommit=True:", repr(e))
        if "Driver not capable" not in str(e) or "SQL_ATTR_AUTOCOMMIT" not in str(e):
            failures.append(f"unexpected error without autocommit=True: {e}")

    conn = pyodbc.connect("DSN=PyAuto", autocommit=True)
    if conn.autocommit is not True:
        failures.append(f"autocommit reads {conn.autocommit!r}")
    conn.commit()
    conn.rollback()
    try:
        conn.autocommit = False
        failures.append("autocommit could be turned off")
    except pyodbc.Error as e:
        if "Driver not capable" not in str(e):
            failures.append(f"unexpected error turning autocommit off: {e}")
    if conn.autocommit is not True:
        failures.append("autocommit went off after a refusal")
    if kvtool:
        cursor = conn.cursor()
        rows = cursor.execute("SELECT CUSTNO FROM CUSTOMERS").fetchall()
        if len(rows) != 5:
            failures.append(f"{len(rows)} rows, expected 5")
        cursor.close()
    conn.close()

    shutil.rmtree(data)
    for f in failures:
        print("FAIL:", f)
    print("pyodbc autocommit check:", "failed" if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
