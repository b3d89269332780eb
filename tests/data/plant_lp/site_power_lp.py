#!/usr/bin/env python3
"""Least-cost hourly dispatch of one site with an electricity demand beside its heat.

Usage: site_power_lp.py [problem.json [answer.json]]   (stdin / stdout when omitted)

Problem (JSON object), as plant_lp.py's for one site ("demand", "spot", "gas_price",
"units" with heat pumps), and besides:
  elec_demand  [E_t] the site's electricity demand per hour, MW (default none)
  power_units  [{"name", "pmax" [T] MW}] units that make electricity only (a wind farm):
               in each hour anything from 0 to pmax, sold at S_t
  dump_capacity optional MW: heat beyond the demand may be rejected, up to this much an
               hour
  units[].reject optional "never", "always" or "npc_negative": once any unit names one,
               each unit rejects only its own heat, up to what it makes in the hour:
               never, in every hour, or in the hours where its net production cost
               (gas x G - elec x S_t per MWh of heat) is below 0; a unit without it
               rejects nothing
  export_bonus optional EUR/MWh paid on top of S_t for what the site sells in an hour (its
               net sale: the hour's purchase and sale are then never both above 0, a
               binary decision per hour)
  electrolysers optional [{"name", "pmax" MW of electricity, "rows" [[elec MW, hydrogen MW],
               ...]}]: the load rows of its curve, full load first; between two rows it
               runs on their line, below the last row it is off (a binary per hour)
  hydrogen     optional {"demand" [H_t] MW, "store" {"capacity" MWh, "start" MWh}}: the
               electrolysers' hydrogen meets H_t, through the store (no charging limit, no
               loss, its end content free); what they cannot make is not met (penalty)
  no_market    optional bool: no import or export; what the units cannot make of the
               electricity demand is not met (a penalty far above any price)

The site buys its electricity i_t and sells x_t at the hour's spot price S_t:
  sum_u elec_u,t q_u,t + sum_w p_w,t + i_t - x_t = E_t,     sum_u q_u,t = D_t
Cost: sum_u q_u,t gas_u G + sum_t S_t (i_t - x_t).

Answer: status, message, cost (EUR, the demand's electricity included), demand_cost
(sum E_t S_t, EUR), rejected (MWh of heat; with "reject" also per unit and the hours each may reject), import, export (MWh: the hour's net exchange, bought where the site
takes more than its units give, sold where less), unmet_elec (MWh), units [{"name",
"heat", "elec", "gas"}] (MWh, elec signed as the unit's), power_units [{"name", "elec"}];
with hydrogen: bound (EUR: no plan costs less), electrolysers [{"name", "elec",
"hydrogen", "hours", "idle_hours"}] (hours run; idle hours: run making no hydrogen) and
unmet_hydrogen (MWh).
"""

import os
import sys

import numpy as np
import scipy.optimize
import scipy.sparse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plant_lp  # noqa: E402

PENALTY = 1e5  # EUR/MWh of electricity not met


def hydrogen_answer(p):
    """The electrolysers on the spot market for the hydrogen demand (a MILP)."""
    spot = np.asarray(p["spot"], dtype=float)
    T = len(spot)
    h2 = p["hydrogen"]
    demand = np.asarray(h2["demand"], dtype=float)
    store = h2.get("store")
    cap = float(store["capacity"]) if store else 0.0
    start = float(store.get("start", 0)) if store else 0.0
    els = p["electrolysers"]
    # Per electrolyser: u_t (on), one segment variable per pair of rows; then the store's
    # content c_t and hydrogen not met n_t.
    cols, segs = [], []
    for e in els:
        rows = sorted(e["rows"])  # lowest load first
        segs.append([(rows[k + 1][0] - rows[k][0], (rows[k + 1][1] - rows[k][1]) / (rows[k + 1][0] - rows[k][0]))
                     for k in range(len(rows) - 1)])
        cols.append(rows[0])
    n_e = [1 + len(s) for s in segs]
    width = sum(n_e) * T + 2 * T
    c = np.zeros(width)
    lo, hi = np.zeros(width), np.full(width, np.inf)
    integ = np.zeros(width)
    a_eq = scipy.sparse.lil_matrix((T, width))
    a_ub = scipy.sparse.lil_matrix((sum(len(s) for s in segs) * T, width))
    ub_row = 0
    off = 0
    for k, e in enumerate(els):
        m_elec, m_h2 = cols[k]
        u = off
        c[u:u + T] = spot * m_elec
        hi[u:u + T] = 1
        integ[u:u + T] = 1
        for t in range(T):
            a_eq[t, u + t] = m_h2
        for j, (length, slope) in enumerate(segs[k]):
            v = off + (1 + j) * T
            c[v:v + T] = spot
            for t in range(T):
                a_eq[t, v + t] = slope
                a_ub[ub_row, v + t] = 1
                a_ub[ub_row, u + t] = -length
                ub_row += 1
        off += n_e[k] * T
    content, unmet = off, off + T
    hi[content:content + T] = cap
    c[unmet:unmet + T] = PENALTY
    # made_t + n_t - (c_t - c_t-1) = H_t
    for t in range(T):
        a_eq[t, unmet + t] = 1
        a_eq[t, content + t] = -1
        if t > 0:
            a_eq[t, content + t - 1] = 1
    rhs = demand.copy()
    rhs[0] -= start
    res = scipy.optimize.milp(c, integrality=integ, bounds=scipy.optimize.Bounds(lo, hi),
                              constraints=[scipy.optimize.LinearConstraint(a_eq.tocsr(), rhs, rhs),
                                           scipy.optimize.LinearConstraint(a_ub.tocsr(), -np.inf, 0)],
                              # A year's plan to 0.1 % of the best: to 0.01 % it took the whole
                              # time limit on a busy machine.
                              options={"mip_rel_gap": 1e-3, "time_limit": 60})
    if res.x is None:
        return {"status": "infeasible", "message": res.message}
    x = res.x
    out, cost, off = [], 0.0, 0
    for k, e in enumerate(els):
        m_elec, m_h2 = cols[k]
        u = np.round(x[off:off + T])
        elec = m_elec * u
        made = m_h2 * u
        for j, (length, slope) in enumerate(segs[k]):
            v = x[off + (1 + j) * T:off + (2 + j) * T]
            elec = elec + v
            made = made + slope * v
        cost += float((spot * elec).sum())
        out.append({"name": e.get("name", ""), "elec": float(elec.sum()), "hydrogen": float(made.sum()),
                    "hours": int(u.sum()), "idle_hours": int(((u > 0.5) & (made < 1e-6)).sum())})
        off += n_e[k] * T
    # A plan within the gap of the bound; the bound: no plan is cheaper.
    bound = getattr(res, "mip_dual_bound", None)
    return {"status": "ok", "message": res.message, "cost": cost, "bound": float(cost if bound is None else bound),
            "unmet_hydrogen": float(x[unmet:unmet + T].sum()), "electrolysers": out}


def answer(p):
    if "hydrogen" in p:
        return hydrogen_answer(p)
    spot = np.asarray(p["spot"], dtype=float)
    T = len(spot)
    demand = np.asarray(p["demand"], dtype=float) if "demand" in p else np.zeros(T)
    elec_demand = np.asarray(p.get("elec_demand", np.zeros(T)), dtype=float)
    units = plant_lp.prepared_units(p.get("units", []), T)
    power = p.get("power_units", [])
    U, W = len(units), len(power)
    G = float(p["gas_price"])
    market = not p.get("no_market")
    dump = float(p.get("dump_capacity", 0))
    # Variables: q_u,t (U*T), p_w,t (W*T), i_t, x_t (T each; fixed at 0 without a market),
    # n_t electricity not met (T), r_t heat rejected (T).
    cost = [float(u["gas"]) * G * np.ones(T) for u in units]
    cost += [np.zeros(T) for _ in power]
    bonus = float(p.get("export_bonus", 0))
    cost += [spot, -spot - bonus, np.full(T, PENALTY), np.zeros(T)]
    c = np.concatenate(cost)
    bounds = [(0.0, float(u["qmax"][t])) for u in units for t in range(T)]
    bounds += [(0.0, float(w["pmax"][t])) for w in power for t in range(T)]
    bounds += [(0.0, None if market else 0.0)] * (2 * T) + [(0.0, None)] * T + [(0.0, dump)] * T
    eye = scipy.sparse.identity(T, format="csr")
    zero = scipy.sparse.csr_matrix((T, T))
    heat_row = scipy.sparse.hstack([eye] * U + [zero] * W + [zero, zero, zero, -eye], format="csr")
    elec_row = scipy.sparse.hstack([scipy.sparse.diags(u["elec"]) for u in units] + [eye] * W +
                                   [eye, -eye, eye, zero], format="csr")
    rows, rhs = [elec_row], [elec_demand]
    if U:
        rows.insert(0, heat_row)
        rhs.insert(0, demand)
    ub, ub_rhs, integrality = None, None, None
    per_unit = any("reject" in u for u in units)
    allowed = []
    if per_unit:
        # r_u,t: unit u's own heat rejected; r_t = sum_u r_u,t, r_u,t <= q_u,t, and 0 in
        # the hours u may not reject.
        if bonus:
            raise ValueError("reject and export_bonus together are not modelled")
        for u in units:
            rule = u.get("reject", "never")
            if rule == "always":
                allowed.append(np.ones(T, dtype=bool))
            elif rule == "npc_negative":
                allowed.append(float(u["gas"]) * G - np.asarray(u["elec"], dtype=float) * spot < 0)
            elif rule == "never":
                allowed.append(np.zeros(T, dtype=bool))
            else:
                raise ValueError("unknown reject rule " + str(rule))
        n = len(c)
        c = np.concatenate([c, np.zeros(U * T)])
        bounds += [(0.0, None if allowed[k][t] else 0.0) for k in range(U) for t in range(T)]
        rows = [scipy.sparse.hstack([r, scipy.sparse.csr_matrix((r.shape[0], U * T))], format="csr") for r in rows]
        total = scipy.sparse.hstack([scipy.sparse.csr_matrix((T, (U + W + 3) * T)), eye] + [-eye] * U, format="csr")
        rows.append(total)
        rhs.append(np.zeros(T))
        own = []
        for k in range(U):
            blocks = [zero] * (U + W + 4) + [zero] * U
            blocks[k] = -eye
            blocks[U + W + 4 + k] = eye
            own.append(scipy.sparse.hstack(blocks, format="csr"))
        ub = scipy.sparse.vstack(own, format="csr")
        ub_rhs = np.zeros(U * T)
    if bonus:
        # o_t = 1: the hour sells, 0: it buys; x_t <= M o_t, i_t <= M (1 - o_t).
        big = 10 * (float(np.max(elec_demand, initial=0)) + sum(float(np.max(u["qmax"])) for u in units) +
                    sum(float(np.max(w["pmax"], initial=0)) for w in power) + 1)
        n = len(c)
        c = np.concatenate([c, np.zeros(T)])
        bounds += [(0.0, 1.0)] * T
        rows = [scipy.sparse.hstack([r, scipy.sparse.csr_matrix((r.shape[0], T))], format="csr") for r in rows]
        first_i = (U + W) * T
        sell = scipy.sparse.lil_matrix((T, n + T))
        buy = scipy.sparse.lil_matrix((T, n + T))
        for t in range(T):
            sell[t, first_i + T + t] = 1.0
            sell[t, n + t] = -big
            buy[t, first_i + t] = 1.0
            buy[t, n + t] = big
        ub = scipy.sparse.vstack([sell.tocsr(), buy.tocsr()], format="csr")
        ub_rhs = np.concatenate([np.zeros(T), np.full(T, big)])
        integrality = np.concatenate([np.zeros(n), np.ones(T)])
    res = scipy.optimize.linprog(c, A_ub=ub, b_ub=ub_rhs, A_eq=scipy.sparse.vstack(rows, format="csr"),
                                 b_eq=np.concatenate(rhs), bounds=bounds, method="highs", integrality=integrality)
    if res.status != 0:
        return {"status": "infeasible", "message": res.message}
    q = res.x[:U * T].reshape(U, T)
    pw = res.x[U * T:(U + W) * T].reshape(W, T)
    unmet = res.x[(U + W + 2) * T:(U + W + 3) * T]
    rejected = res.x[(U + W + 3) * T:(U + W + 4) * T]
    made = sum(q[k] * units[k]["elec"] for k in range(U)) + pw.sum(axis=0) if U + W else np.zeros(T)
    net = elec_demand - unmet - made
    buy, sell = np.maximum(net, 0), np.maximum(-net, 0)
    gas = sum(float(q[k].sum()) * float(units[k]["gas"]) for k in range(U))
    extra = {}
    if per_unit:
        own = res.x[(U + W + 4) * T:(U + W + 4 + U) * T].reshape(U, T)
        extra["unit_rejection"] = [{"name": u.get("name", ""), "rejected": float(own[k].sum()),
                                    "hours": int(allowed[k].sum())} for k, u in enumerate(units)]
    return extra | {
        "status": "ok", "message": res.message,
        "cost": gas * G + float((spot * (buy - sell)).sum()) - bonus * float(sell.sum()),
        "rejected": float(rejected.sum()),
        "demand_cost": float((elec_demand * spot).sum()),
        "import": float(buy.sum()), "export": float(sell.sum()), "unmet_elec": float(unmet.sum()),
        "units": [{"name": u.get("name", ""), "heat": float(q[k].sum()), "elec": float((q[k] * u["elec"]).sum()),
                   "gas": float(q[k].sum()) * float(u["gas"])} for k, u in enumerate(units)],
        "power_units": [{"name": w.get("name", ""), "elec": float(pw[k].sum())} for k, w in enumerate(power)],
    }


if __name__ == "__main__":
    plant_lp.serve(answer, sys.argv)
