#!/usr/bin/env python3
"""Least-cost hourly dispatch of one electricity store (a battery, a reservoir, a fleet
of electric cars) that trades on a market, beside units whose power is sold there.

Usage: store_market_lp.py [problem.json [answer.json]]   (stdin / stdout when omitted)

Problem (JSON object):
  start    "YYYY-MM-DD", the first hour's date; steps are whole hours
  buy      [B_t] EUR per MWh bought from the market (T = its length)
  sell     [S_t] EUR per MWh sold to it
  power    optional [P_t] MW the other units make (sold, or used by the store)
  curtail  optional bool: the other units may make anything from 0 to P_t (a wind farm
           whose power is curtailed where it does not pay); default false: P_t exactly
  demand   optional [D_t] MW the site's own electricity demand, met by the units, the
           stores and the market
  store    {"capacity" (MWh), "charge" (MW of electricity in), "discharge" (MW of
            electricity out), "charge_eff", "discharge_eff" (of x_t MW taken in,
            eff_c * x_t enters the content; y_t MW given back take y_t / eff_d out of
            it), "init" (MWh at the start), "inflow" [I_t] and "outflow" [O_t] (MW, into
            and out of the content; default none), "charge_off" [bool per hour]: the
            store neither charges nor gives back in that hour (default none),
            "end_min" (MWh): the least content at the end of each dispatch (of each
            month with by_months, whatever its start), the store's wanted end content
            (default 0)}
  stores   in place of store: a list of such stores at the one site, sharing its
            electricity (each planned with the others); the answer's charge, discharge
            and unmet are their sums, content is the first store's, contents each one's
  by_months optional {"extra_days"}: each calendar month in turn, looking extra_days
            past its end, its end content at most its start content (the calculation's
            end rule for a store whose wanted end content is 0), the content at the
            month's end handed to the next

The inflow may be spilled; the outflow must be served (an outflow that cannot be comes
first as "unmet", at a penalty above any price, the cost after it).

Answer: {"cost" (EUR: what is bought less what is sold), "charge", "discharge" (MWh of
electricity over the year), "unmet" (MWh of outflow), "power" (MWh the other units
make), "content" [T] (MWh at each hour's end)}
"""
import datetime
import os
import sys

import numpy as np
from scipy.optimize import linprog
from scipy.sparse import lil_matrix

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from plant_lp import serve  # noqa: E402


def stores_of(p):
    return p["stores"] if "stores" in p else [p["store"]]


def solve(p, lo, hi, init, end_max):
    """The hours lo .. hi - 1 from the contents init (one per store); end_max bounds
    each store's last content."""
    T = hi - lo
    sts = stores_of(p)
    K = len(sts)
    buy = np.asarray(p["buy"][lo:hi], float)
    sell = np.asarray(p["sell"][lo:hi], float)
    power = np.asarray(p.get("power", [0.0] * len(p["buy"]))[lo:hi], float)
    demand = np.asarray(p.get("demand", [0.0] * len(p["buy"]))[lo:hi], float)
    # Per store: x charge, y discharge, s content, w spill, u unmet; then i import, e export
    # and, where the units may curtail, their power p.
    curtail = bool(p.get("curtail", False))
    n = 5 * K * T + (3 if curtail else 2) * T
    I, E, Pw = 5 * K * T, 5 * K * T + T, 5 * K * T + 2 * T
    base = lambda k, v: (5 * k + v) * T
    c = np.zeros(n)
    c[I:I + T] = buy
    c[E:E + T] = -sell
    bounds = [(0, None)] * n
    A = lil_matrix(((1 + K) * T, n))
    b = np.zeros((1 + K) * T)
    for t in range(T):
        # electricity: power + discharges + import = charges + export + demand
        A[t, I + t] = 1
        A[t, E + t] = -1
        b[t] = demand[t]
        if curtail:
            A[t, Pw + t] = 1
            bounds[Pw + t] = (0, max(0.0, power[t]))
        else:
            b[t] -= power[t]
    for k, st in enumerate(sts):
        inflow = np.asarray(st.get("inflow", [0.0] * len(p["buy"]))[lo:hi], float)
        outflow = np.asarray(st.get("outflow", [0.0] * len(p["buy"]))[lo:hi], float)
        off = np.asarray(st.get("charge_off", [False] * len(p["buy"]))[lo:hi], bool)
        C, Pc, Pd = float(st["capacity"]), float(st["charge"]), float(st["discharge"])
        ec, ed = float(st.get("charge_eff", 1.0)), float(st.get("discharge_eff", 1.0))
        penalty = 10.0 * (np.abs(buy).max() + np.abs(sell).max() + 1.0) / (ec * ed)
        X, Y, S, W, U = (base(k, v) for v in range(5))
        c[U:U + T] = penalty
        for t in range(T):
            bounds[X + t] = (0, 0 if off[t] else Pc)
            bounds[Y + t] = (0, 0 if off[t] else Pd)
            lo_end = min(C, float(st.get("end_min", 0.0)))
            bounds[S + t] = (0, C) if t < T - 1 else (lo_end, max(lo_end, min(C, end_max[k])))
            A[t, Y + t] = 1
            A[t, X + t] = -1
            # content: s_t - s_t-1 - ec x + y / ed + w - u = inflow - outflow
            r = (1 + k) * T + t
            A[r, S + t] = 1
            if t > 0:
                A[r, S + t - 1] = -1
            A[r, X + t] = -ec
            A[r, Y + t] = 1 / ed
            A[r, W + t] = 1
            A[r, U + t] = -1
            b[r] = inflow[t] - outflow[t] + (init[k] if t == 0 else 0)
    res = linprog(c, A_eq=A.tocsr(), b_eq=b, bounds=bounds, method="highs")
    if res.status != 0:
        raise ValueError("the reference found no dispatch: " + res.message)
    v = res.x
    part = lambda w: sum(v[base(k, w):base(k, w) + T] for k in range(K))
    return {
        "x": part(0), "y": part(1), "i": v[I:I + T], "e": v[E:E + T], "u": part(4),
        "p": v[Pw:Pw + T] if curtail else power,
        "s": v[base(0, 2):base(0, 2) + T], "buy": buy, "sell": sell,
        **{"s%d" % k: v[base(k, 2):base(k, 2) + T] for k in range(K)},
    }


def month_starts(start, T):
    """The first hour of each calendar month, and T."""
    d0 = datetime.datetime.fromisoformat(start)
    month = lambda t: (d0 + datetime.timedelta(hours=t)).month
    return [0] + [t for t in range(1, T) if month(t) != month(t - 1)] + [T]


def answer(p):
    T = len(p["buy"])
    sts = stores_of(p)
    init = [float(st.get("init", 0.0)) for st in sts]
    parts = []
    try:
        parts = dispatch(p, T, sts, init)
    except ValueError as e:
        return {"status": "error", "message": str(e)}
    return summary(parts, len(sts))


def dispatch(p, T, sts, init):
    parts = []
    if p.get("by_months"):
        extra = int(24 * float(p["by_months"].get("extra_days", 0)))
        starts = month_starts(p["start"], T)
        content = list(init)
        for a, b in zip(starts[:-1], starts[1:]):
            r = solve(p, a, min(T, b + extra), content, content)
            m = b - a
            parts.append({k: v[:m] for k, v in r.items()})
            content = [float(r["s%d" % k][m - 1]) for k in range(len(sts))]
    else:
        parts.append(solve(p, 0, T, init, [float(st["capacity"]) for st in sts]))
    return parts


def summary(parts, K=1):
    cat = {k: np.concatenate([x[k] for x in parts]) for k in parts[0]}
    cost = float(np.dot(cat["buy"], cat["i"]) - np.dot(cat["sell"], cat["e"]))
    return {
        "status": "ok",
        "cost": cost,
        "charge": float(cat["x"].sum()),
        "discharge": float(cat["y"].sum()),
        "unmet": float(cat["u"].sum()),
        "power": float(cat["p"].sum()),
        "content": cat["s"].tolist(),
        "contents": [cat["s%d" % k].tolist() for k in range(K)],
    }


if __name__ == "__main__":
    serve(answer, sys.argv)
