"""Reads a file the trading runs write with Python's csv module and prints it as JSON.

Usage: read_trading_csv.py FILE DELIMITER [DECIMAL]
Prints {"rows": [[cells...], ...], "crlf": true when every line ends with CR LF}. With
DECIMAL the export's data rows (from the ninth line on) are also given as numbers:
"data": [[start, end, [values...]], ...].
"""
import csv
import json
import sys

path, delim = sys.argv[1], sys.argv[2]
decimal = sys.argv[3] if len(sys.argv) > 3 else None
raw = open(path, "rb").read()
lines = raw.split(b"\n")
crlf = raw.endswith(b"\r\n") and all(l.endswith(b"\r") for l in lines[:-1])
with open(path, newline="", encoding="cp1252") as f:
    rows = list(csv.reader(f, delimiter=delim))
out = {"rows": rows, "crlf": crlf}
if decimal:
    out["data"] = [[r[0], r[1], [float(x.replace(decimal, ".")) for x in r[2:]]] for r in rows[8:]]
print(json.dumps(out))
