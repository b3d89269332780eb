#!/usr/bin/env python3
# Writes easter.txt: "year month day" of Easter Sunday (Gregorian) for 1583..4099,
# from python-dateutil, the outside reference of the holiday tests.
import os
from dateutil.easter import easter, EASTER_WESTERN

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "easter.txt"), "w") as f:
    for y in range(1583, 4100):
        d = easter(y, EASTER_WESTERN)
        f.write(f"{y} {d.month} {d.day}\n")
