#!/usr/bin/env python3
"""Least-cost hourly dispatch of one site whose carriers feed one another (a heat
exchanger taking process heat that boilers or a CHP unit make).

Usage: chain_lp.py [problem.json [answer.json]]   (stdin / stdout when omitted)

Problem (JSON object):
  spot       [S_t] electricity price per hour, EUR/MWh (T = its length)
  gas_price  G, EUR/MWh of gas
  demands    {carrier: [D_c,t]} MW per hour, one entry per carrier of the site
  units      [{"name", "makes" (carrier), "qmax" (MW of it), "gas" (MWh gas per MWh
              made), "elec" (MWh electricity per MWh made: > 0 sold, < 0 bought at S_t),
              "takes" optional {carrier: MWh taken per MWh made},
              "also" optional {carrier: MWh of another carrier made beside each MWh}}]

Each carrier balances in every hour: what its units make = its demand + what the units
taking it take (nothing is rejected, nothing is not met). Cost: sum gas G - elec S_t.

Answer: status, message, cost (EUR), units [{"name", "made" (MWh), "gas", "elec"}].
"""

import os
import sys

import numpy as np
import scipy.optimize
import scipy.sparse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plant_lp  # noqa: E402


def answer(p):
    spot = np.asarray(p["spot"], dtype=float)
    T = len(spot)
    G = float(p["gas_price"])
    carriers = list(p["demands"].keys())
    units = p["units"]
    U = len(units)
    # Variables: q_u,t, what unit u makes in hour t.
    c = np.concatenate([float(u["gas"]) * G - float(u.get("elec", 0)) * spot for u in units])
    bounds = [(0.0, float(u["qmax"])) for u in units for _ in range(T)]
    a_eq = scipy.sparse.lil_matrix((len(carriers) * T, U * T))
    rhs = np.zeros(len(carriers) * T)
    for k, carrier in enumerate(carriers):
        rhs[k * T:(k + 1) * T] = np.asarray(p["demands"][carrier], dtype=float)
        for j, u in enumerate(units):
            coef = ((1.0 if u["makes"] == carrier else 0.0) + float(u.get("also", {}).get(carrier, 0)) -
                    float(u.get("takes", {}).get(carrier, 0)))
            if coef:
                for t in range(T):
                    a_eq[k * T + t, j * T + t] = coef
    res = scipy.optimize.linprog(c, A_eq=a_eq.tocsr(), b_eq=rhs, bounds=bounds, method="highs")
    if res.status != 0:
        return {"status": "infeasible", "message": res.message}
    q = res.x.reshape(U, T)
    out = [{"name": u.get("name", ""), "made": float(q[j].sum()), "gas": float(q[j].sum()) * float(u["gas"]),
            "elec": float(q[j].sum()) * float(u.get("elec", 0))} for j, u in enumerate(units)]
    return {"status": "ok", "message": res.message, "cost": float(res.fun), "units": out}


if __name__ == "__main__":
    plant_lp.serve(answer, sys.argv)
