"""Reads conversion-export CSV files with Python's csv module and checks them.

Usage: check_conversion_csv.py month.csv hour.csv quarter.csv year.csv step.csv hourwin.csv
Every file: equal field counts from line 4 on, dates that parse; hour cells sum to
the month cells, months to the year cells, quarters to the months, and the 15-minute
window to the hourly window (1e-6 relative). Prints "ok" or raises.
"""
import csv
import sys
from datetime import datetime


def read(path):
    with open(path, newline="", encoding="cp1252") as f:
        rows = list(csv.reader(f, delimiter=";"))
    width = len(rows[3])
    for i, r in enumerate(rows[3:], start=4):
        if len(r) != width:
            raise SystemExit(f"{path}: line {i} has {len(r)} fields, not {width}")
    data = []
    for r in rows[8:]:
        t0 = parse(r[0])
        t1 = parse(r[1])
        if not t0 < t1:
            raise SystemExit(f"{path}: interval {r[0]} .. {r[1]} is not ascending")
        data.append((t0, t1, [float(x.replace(",", ".")) for x in r[2:]]))
    return rows[:8], data


def parse(text):
    for fmt in ("%d.%m.%Y %H:%M", "%d.%m.%Y"):
        try:
            return datetime.strptime(text, fmt)
        except ValueError:
            pass
    raise SystemExit(f"unparseable date {text!r}")


def close(a, b):
    return abs(a - b) <= 1e-6 * max(1.0, abs(a), abs(b))


def sums_into(fine, coarse, what):
    for t0, t1, cells in coarse:
        parts = [c for (a, b, c) in fine if a >= t0 and b <= t1]
        if not parts:
            continue
        for j, v in enumerate(cells):
            s = sum(p[j] for p in parts)
            if not close(s, v):
                raise SystemExit(f"{what}: column {j + 3} of {t0}: {s} != {v}")


month_h, month = read(sys.argv[1])
hour_h, hour = read(sys.argv[2])
quarter_h, quarter = read(sys.argv[3])
year_h, year = read(sys.argv[4])
step_h, step = read(sys.argv[5])
hourwin_h, hourwin = read(sys.argv[6])
if not (month_h[3:] == hour_h[3:] == quarter_h[3:] == year_h[3:]):
    raise SystemExit("the header rows differ between resolutions")
sums_into(hour, month, "hours to months")
sums_into(month, year, "months to years")
sums_into(month, quarter, "months to quarters")
sums_into(step, hourwin, "steps to hours")
print("ok", len(month), len(hour), len(quarter), len(year), len(step))
