#!/usr/bin/env python3
"""Least-cost hourly dispatch of sites whose electricity moves only over lines.

Usage: power_line_lp.py [problem.json [answer.json]]   (stdin / stdout when omitted)

Problem (JSON object):
  spot        [S_t] the market's price per hour, EUR/MWh (T = its length)
  gas_price   G, EUR/MWh of gas
  sites       [{"name", "heat" [T] MW, "power" [T] MW (optional, default 0)}]: each site's
              heat and electricity demand
  market_site the index of the site where the market buys and sells (any amount at S_t)
  free_links  optional bool: the carrier is not restricted, links of unlimited capacity
              join the first site and every other one both ways (as the program's free
              links); otherwise electricity leaves a site only over "lines"
  lines       optional [{"name", "a", "b", "max_ab", "max_ba" (MW, the largest flow of
              the direction; 0: closed), "loss_ab", "loss_ba" (MW)}]: lines of
              electricity; the loss of an open direction is a constant power taken at its
              receiving site in every hour, whatever the line carries, and the flow leaves
              the sending site and arrives whole
  units       [{"name", "site", "qmax" (MW heat), "gas" (MWh gas per MWh heat),
                "elec" (MWh electricity per MWh heat: > 0 made, < 0 taken),
                "transmit" (bool, default true: its electricity may leave its site)}]
  power_units optional [{"name", "site", "pmax" [T] MW, "transmit"}]: units making
              electricity only (a wind farm), anything from 0 to pmax an hour

Heat stays at its site (no heat lines) and is never dumped; electricity is never dumped
either: what a site makes beyond its needs goes over the lines, to the market at its site.
Per site and hour:
  heat:  sum_u q_u,t = H_s,t
  power: sum_u elec_u q_u,t + sum_w p_w,t + in - out + [s = m](i_t - x_t)
             = P_s,t + losses of the lines into s
The electricity of the units whose "transmit" is false covers only their site's own
needs (its demand, the losses arriving there, what its units take and, at the market's
site, the market's purchase from it):
  sum_(u not transmitting) elec_u q_u,t + sum_(w not transmitting) p_w,t
      <= P_s,t + losses into s + sum_(u taking) |elec_u| q_u,t + [s = m] x_t
Cost: the units' own flows, sum_u q_u,t (gas_u G - elec_u S_t) - sum_w p_w,t S_t (the
demand and the lines' losses bought at S_t are the same in every dispatch).

Answer: status, message, cost (EUR), import, export (MWh, the market's, per hour net),
units [{"name", "heat", "elec", "gas", "hours" (hours it runs)}],
power_units [{"name", "elec"}], lines [{"name", "ab", "ba"}] (MWh), hours_full {line
name: the hours in which a direction carries its largest flow}.
"""

import os
import sys

import numpy as np
import scipy.optimize
import scipy.sparse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from plant_lp import serve  # noqa: E402


def answer(p):
    spot = np.asarray(p["spot"], dtype=float)
    T = len(spot)
    G = float(p["gas_price"])
    sites = p["sites"]
    S = len(sites)
    m = int(p["market_site"])
    units = p["units"]
    powers = p.get("power_units", [])
    # The directions: (name, from, to, capacity, loss).
    dirs = []
    if p.get("free_links"):
        for s in range(1, S):
            dirs += [("free", 0, s, np.inf, 0.0), ("free", s, 0, np.inf, 0.0)]
    for ln in p.get("lines", []):
        for a, b, cap, loss in ((ln["a"], ln["b"], ln["max_ab"], ln.get("loss_ab", 0)),
                                (ln["b"], ln["a"], ln["max_ba"], ln.get("loss_ba", 0))):
            if float(cap) > 0:
                dirs.append((ln["name"], int(a), int(b), float(cap), float(loss)))
    U, W, F = len(units), len(powers), len(dirs)
    # Columns: q (U x T), p (W x T), f (F x T), i (T), x (T).
    nq, npw, nf = U * T, W * T, F * T
    iq, ip, iff, ii, ix = 0, nq, nq + npw, nq + npw + nf, nq + npw + nf + T
    width = ix + T
    col = lambda base, k, t: base + k * T + t
    c = np.zeros(width)
    lo, hi = np.zeros(width), np.full(width, np.inf)
    for k, u in enumerate(units):
        for t in range(T):
            c[col(iq, k, t)] = float(u["gas"]) * G - float(u["elec"]) * spot[t]
            hi[col(iq, k, t)] = float(u["qmax"])
    for k, w in enumerate(powers):
        pmax = np.asarray(w["pmax"], dtype=float)
        for t in range(T):
            c[col(ip, k, t)] = -spot[t]
            hi[col(ip, k, t)] = pmax[t]
    for k, d in enumerate(dirs):
        for t in range(T):
            hi[col(iff, k, t)] = d[3]
    eq = scipy.sparse.lil_matrix((2 * S * T, width))
    b_eq = np.zeros(2 * S * T)
    ub = scipy.sparse.lil_matrix((S * T, width))
    b_ub = np.zeros(S * T)
    for s in range(S):
        heat = np.asarray(sites[s]["heat"], dtype=float)
        power = np.asarray(sites[s].get("power", np.zeros(T)), dtype=float)
        loss_in = sum(d[4] for d in dirs if d[2] == s)
        for t in range(T):
            rh, rp, ru = (2 * s) * T + t, (2 * s + 1) * T + t, s * T + t
            b_eq[rh] = heat[t]
            b_eq[rp] = power[t] + loss_in
            b_ub[ru] = power[t] + loss_in
            for k, u in enumerate(units):
                if int(u["site"]) != s:
                    continue
                e = float(u["elec"])
                eq[rh, col(iq, k, t)] = 1.0
                eq[rp, col(iq, k, t)] = e
                if e > 0 and not u.get("transmit", True):
                    ub[ru, col(iq, k, t)] = e
                elif e < 0:
                    ub[ru, col(iq, k, t)] = e
            for k, w in enumerate(powers):
                if int(w["site"]) != s:
                    continue
                eq[rp, col(ip, k, t)] = 1.0
                if not w.get("transmit", True):
                    ub[ru, col(ip, k, t)] = 1.0
            for k, d in enumerate(dirs):
                if d[2] == s:
                    eq[rp, col(iff, k, t)] = 1.0
                if d[1] == s:
                    eq[rp, col(iff, k, t)] = -1.0
            if s == m:
                eq[rp, ii + t] = 1.0
                eq[rp, ix + t] = -1.0
                ub[ru, ix + t] = -1.0
    res = scipy.optimize.linprog(c, A_ub=ub.tocsr(), b_ub=b_ub, A_eq=eq.tocsr(), b_eq=b_eq,
                                 bounds=list(zip(lo, hi)), method="highs")
    if res.status != 0:
        return {"status": "infeasible", "message": res.message}
    v = res.x
    q = v[iq:iq + nq].reshape(U, T) if U else np.zeros((0, T))
    pw = v[ip:ip + npw].reshape(W, T) if W else np.zeros((0, T))
    f = v[iff:iff + nf].reshape(F, T) if F else np.zeros((0, T))
    net = v[ii:ii + T] - v[ix:ix + T]
    lines = {}
    full = {}
    for k, d in enumerate(dirs):
        if d[0] == "free":
            continue
        ln = next(x for x in p["lines"] if x["name"] == d[0])
        key = "ab" if d[1] == int(ln["a"]) else "ba"
        lines.setdefault(d[0], {"name": d[0], "ab": 0.0, "ba": 0.0})[key] += float(f[k].sum())
        full[d[0]] = full.get(d[0], 0) + int(np.sum(f[k] > d[3] - 1e-6))
    return {
        "status": "ok", "message": res.message, "cost": float(res.fun),
        "import": float(np.maximum(net, 0).sum()), "export": float(np.maximum(-net, 0).sum()),
        "units": [{"name": u["name"], "heat": float(q[k].sum()), "elec": float(float(u["elec"]) * q[k].sum()),
                   "gas": float(float(u["gas"]) * q[k].sum()), "hours": int(np.sum(q[k] > 1e-6))}
                  for k, u in enumerate(units)],
        "power_units": [{"name": w["name"], "elec": float(pw[k].sum())} for k, w in enumerate(powers)],
        "lines": list(lines.values()), "hours_full": full,
    }


if __name__ == "__main__":
    serve(answer, sys.argv)
