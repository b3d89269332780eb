#!/usr/bin/env python3
"""Least-cost flows of several heat stores at one site against the site's heat curve of
each step, the reference for the bridge's joint store programme.

Usage: store_programme_lp.py [problem.json [answer.json]]   (stdin / stdout when omitted)

Problem (JSON object):
  hours       the step's length (h)
  short_worth W, EUR per MWh of a store's outflow or loss its content cannot give and of
              an end content outside its bounds
  steps       [{"supply" [[price, MW], ...], "replace" [[worth, MW], ...]}] per step t =
              0 .. n - 1 (step 0 lies before the period and has no flows): the site's net
              heat taken by the stores, z_t = sum_k (x_k,t - y_k,t), is made by supply
              pieces a_j <= MW at their prices and replaces replace pieces b_j <= MW at
              their worths: z_t = sum a_j - sum b_j; the cost of a step is
              hours * (sum price_j a_j - sum worth_j b_j)
  stores      [{"start", "end_low", "end_high" (MWh), "eta_in", "eta_out", and per step
              t "room" (MWh: the content at the step's end at most), "in", "out" (MW of the
              site's heat the inlet may take and the outlet give), "loss_empty",
              "loss_ratio" (the step's loss, MW, is loss_empty + loss_ratio times the
              content at the step's start), "drain" (MW of outflow)}]

The content of store k at the end of step t:
  c_t = c_{t-1} - hours (loss_empty_t + loss_ratio_t c_{t-1} + drain_t)
        + hours eta_in x_t - hours y_t / eta_out + hours (g_t - q_t),
  c_0 = start, 0 <= c_t <= room_t, with g_t (short) and q_t (spilled) >= 0 at W each; the
content after step n - 2 (the period's last with flows) lies between end_low and
end_high, what lies outside at W a MWh. Step n - 1 is not planned.

Answer: status, message, cost (EUR).
"""

import json
import sys

import numpy as np
import scipy.optimize
import scipy.sparse


def answer(p):
    h = float(p["hours"])
    W = float(p["short_worth"])
    steps = p["steps"]
    stores = p["stores"]
    n = len(steps)
    last = n - 2
    cost, upper, rows, rhs = [], [], [], []

    def var(c, u):
        cost.append(c)
        upper.append(u)
        return len(cost) - 1

    def row(entries, b):
        rows.append(entries)
        rhs.append(b)

    content = [dict() for _ in stores]
    for t in range(1, last + 1):
        z = []
        for k, s in enumerate(stores):
            x = var(0.0, float(s["in"][t]))
            y = var(0.0, float(s["out"][t]))
            z += [(x, 1.0), (y, -1.0)]
            content[k][t] = (var(0.0, float(s["room"][t])), x, y)
        pieces = [(var(float(pr) * h, float(mw)), -1.0) for pr, mw in steps[t]["supply"]]
        pieces += [(var(-float(wo) * h, float(mw)), 1.0) for wo, mw in steps[t]["replace"]]
        row(z + pieces, 0.0)
        for k, s in enumerate(stores):
            c, x, y = content[k][t]
            keep = 1.0 - float(s["loss_ratio"][t]) * h
            b = -h * (float(s["loss_empty"][t]) + float(s["drain"][t]))
            e = [(c, 1.0), (x, -h * float(s["eta_in"])), (y, h / float(s["eta_out"])),
                 (var(W * h, None), -h), (var(W * h, None), h)]
            if t > 1:
                e.append((content[k][t - 1][0], -keep))
            else:
                b += keep * float(s["start"])
            row(e, b)
    for k, s in enumerate(stores):
        lo, hi = float(s["end_low"]), float(s["end_high"])
        row([(content[k][last][0], 1.0), (var(W, None), 1.0), (var(W, None), -1.0), (var(0.0, max(hi - lo, 0.0)), -1.0)],
            lo)
    A = scipy.sparse.lil_matrix((len(rows), len(cost)))
    for i, entries in enumerate(rows):
        for j, a in entries:
            A[i, j] += a
    res = scipy.optimize.linprog(np.array(cost), A_eq=A.tocsr(), b_eq=np.array(rhs),
                                 bounds=[(0.0, u) for u in upper], method="highs")
    if res.status != 0:
        return {"status": "error", "message": res.message}
    return {"status": "ok", "message": res.message, "cost": float(res.fun)}


if __name__ == "__main__":
    src = open(sys.argv[1]) if len(sys.argv) > 1 else sys.stdin
    with src:
        problem = json.load(src)
    text = json.dumps(answer(problem))
    if len(sys.argv) > 2:
        with open(sys.argv[2], "w") as f:
            f.write(text)
    else:
        sys.stdout.write(text + "\n")
