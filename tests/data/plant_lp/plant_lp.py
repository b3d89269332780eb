#!/usr/bin/env python3
"""Least-cost hourly dispatch of a heat plant, the reference for the end-to-end plant test.

Usage: plant_lp.py [problem.json [answer.json]]   (stdin / stdout when omitted)

Problem (JSON object):
  start     "YYYY-MM-DD", the first hour's date; steps are whole hours
  demand    [D_t] heat demand per hour, MW (T = its length)
  spot      [S_t] electricity price per hour, EUR/MWh (length T)
  gas_price G, EUR/MWh of gas
  units     [{"name", "qmax" (MW heat), "gas" (MWh gas per MWh heat),
              "elec" (MWh electricity per MWh heat: > 0 sold, < 0 bought at S_t),
              "cap_cost" optional (EUR per MW of heat capacity for the whole period):
              the unit's capacity is then a decision c_u in [0, qmax], its load at
              most c_u, and c_u * cap_cost is added to the cost}]
  store     optional {"capacity" (MWh), "power" (MW, charge and discharge),
                      "end_empty" (bool, default false: the end content is free),
                      "charge_eff", "discharge_eff" (default 1): of the heat x_t taken
                      in, eff_c * x_t enters the content; a discharge y_t of heat takes
                      y_t / eff_d out of it}
            no loss, empty at the start
  allow_dump  optional bool (default false): heat may exceed the demand
  mode      "optimum" (default): the linear programme over all hours, with the store
            "order": each hour loads the units in a priority order to its full heat
            capacity until the demand is met (no store); "order" is one list of unit
            indexes for every hour, or one list per hour

Load is continuous from 0 to qmax (no minimum load). Cost of an hour:
  sum_u q_u,t * gas_u * G  -  q_u,t * elec_u * S_t

Answer (JSON object):
  status, message         "ok" or "infeasible"/"error" and the solver's text
  cost                    total cost, EUR (gas cost less sale revenue plus purchases)
  gas                     total gas, MWh
  gas_cost                EUR
  revenue                 electricity sold times S_t, EUR
  purchase                electricity bought times S_t, EUR
  units [{"name", "heat", "elec", "gas", "heat_month" [12], "elec_month" [12],
          "gas_month" [12], "q" [T]}]   MWh; elec signed as the unit's e; q in MW
  capacities  {name: c_u} of the units with "cap_cost" (MW heat)
  store {"charge" [T], "discharge" [T], "content" [T] (at each hour's end)}  (with a store)
  months                  the calendar month (1..12) of every hour, for checks
"""

import datetime
import json
import sys

import numpy as np
import scipy.optimize
import scipy.sparse


def hour_months(start, count):
    t0 = datetime.datetime.fromisoformat(start)
    return np.array([(t0 + datetime.timedelta(hours=h)).month for h in range(count)], dtype=int)


def month_sums(v, months):
    """The 12 calendar-month sums of the hourly values v."""
    return [float(np.asarray(v)[months == m].sum()) for m in range(1, 13)]


def unit_results(units, q, spot, months):
    """Each unit's answer entry for its hourly heat q[u] (a unit at a site keeps its site
    index), and the totals gas (MWh), revenue and purchase (EUR) over the units."""
    out_units = []
    gas_total = revenue = purchase = 0.0
    for u, unit in enumerate(units):
        heat = q[u]
        elec = heat * float(unit["elec"])
        gas = heat * float(unit["gas"])
        gas_total += gas.sum()
        revenue += (np.maximum(elec, 0) * spot).sum()
        purchase += (np.maximum(-elec, 0) * spot).sum()
        entry = {"name": unit.get("name", "unit %d" % u)}
        if "site" in unit:
            entry["site"] = int(unit["site"])
        entry.update({
            "heat": float(heat.sum()), "elec": float(elec.sum()), "gas": float(gas.sum()),
            "heat_month": month_sums(heat, months), "elec_month": month_sums(elec, months),
            "gas_month": month_sums(gas, months),
            "q": heat.tolist(),
        })
        out_units.append(entry)
    return out_units, gas_total, revenue, purchase


def serve(answer, argv):
    """Reads the problem from argv[1] (stdin when omitted) and writes answer's result to
    argv[2] (stdout when omitted)."""
    src = open(argv[1]) if len(argv) > 1 else sys.stdin
    with src:
        problem = json.load(src)
    text = json.dumps(answer(problem))
    if len(argv) > 2:
        with open(argv[2], "w") as f:
            f.write(text)
    else:
        sys.stdout.write(text + "\n")


def unit_costs(units, spot, gas_price):
    """Cost per MWh heat of every unit in every hour: shape (U, T)."""
    g = np.array([u["gas"] for u in units], dtype=float)[:, None]
    e = np.array([u["elec"] for u in units], dtype=float)[:, None]
    return g * gas_price - e * spot[None, :]


def solve_optimum(p, demand, spot):
    units = p["units"]
    U, T = len(units), len(demand)
    store = p.get("store")
    c = unit_costs(units, spot, float(p["gas_price"])).ravel()  # q index u*T + t
    bounds = [(0.0, float(u["qmax"])) for u in units for _ in range(T)]
    eye = scipy.sparse.identity(T, format="csr")
    blocks = [eye] * U
    if store:
        # charge x_t, discharge y_t, content s_t (end of hour t)
        P, C = float(store["power"]), float(store["capacity"])
        c = np.concatenate([c, np.zeros(3 * T)])
        bounds += [(0.0, P)] * (2 * T) + [(0.0, C)] * T
        if store.get("end_empty"):
            bounds[-1] = (0.0, 0.0)
        blocks += [-eye, eye, scipy.sparse.csr_matrix((T, T))]
    balance = scipy.sparse.hstack(blocks, format="csr")
    eq_rows, eq_rhs, ub_rows, ub_rhs = [], [], [], []
    # Capacity decisions after every other variable: q_u,t - c_u <= 0.
    sized = [u for u, unit in enumerate(units) if "cap_cost" in unit]
    first_cap = len(c)
    if sized:
        c = np.concatenate([c, [float(units[u]["cap_cost"]) for u in sized]])
        bounds += [(0.0, float(units[u]["qmax"])) for u in sized]
        balance = scipy.sparse.hstack([balance, scipy.sparse.csr_matrix((T, len(sized)))], format="csr")
        for k, u in enumerate(sized):
            rows = scipy.sparse.lil_matrix((T, len(c)))
            for t in range(T):
                rows[t, u * T + t] = 1.0
                rows[t, first_cap + k] = -1.0
            ub_rows.append(rows.tocsr())
            ub_rhs.append(np.zeros(T))
    if p.get("allow_dump"):
        ub_rows.append(-balance)
        ub_rhs.append(-demand)
    else:
        eq_rows.append(balance)
        eq_rhs.append(demand)
    if store:
        # s_t - s_{t-1} - eff_c x_t + y_t / eff_d = 0, s_{-1} = 0
        eff_c = float(store.get("charge_eff", 1.0))
        eff_d = float(store.get("discharge_eff", 1.0))
        diff = scipy.sparse.identity(T, format="csr") - scipy.sparse.eye(T, k=-1, format="csr")
        content = scipy.sparse.hstack([scipy.sparse.csr_matrix((T, U * T)), -eff_c * eye, eye / eff_d, diff,
                                       scipy.sparse.csr_matrix((T, len(sized)))], format="csr")
        eq_rows.append(content)
        eq_rhs.append(np.zeros(T))
    res = scipy.optimize.linprog(
        c,
        A_ub=scipy.sparse.vstack(ub_rows, format="csr") if ub_rows else None,
        b_ub=np.concatenate(ub_rhs) if ub_rhs else None,
        A_eq=scipy.sparse.vstack(eq_rows, format="csr") if eq_rows else None,
        b_eq=np.concatenate(eq_rhs) if eq_rhs else None,
        bounds=bounds,
        method="highs",
    )
    if res.status != 0:
        return None, None, res.message
    q = res.x[: U * T].reshape(U, T)
    p["_capacities"] = {units[u].get("name", "unit %d" % u): float(res.x[first_cap + k])
                        for k, u in enumerate(sized)}
    st = None
    if store:
        rest = res.x[U * T:]
        st = {"charge": rest[:T], "discharge": rest[T:2 * T], "content": rest[2 * T:]}
    return q, st, "ok"


def solve_order(p, demand):
    units = p["units"]
    U, T = len(units), len(demand)
    order = p["order"]
    per_hour = len(order) > 0 and isinstance(order[0], list)
    q = np.zeros((U, T))
    for t in range(T):
        rest = demand[t]
        for u in (order[t] if per_hour else order):
            take = min(rest, float(units[u]["qmax"]))
            q[u, t] = take
            rest -= take
        if rest > 1e-9:
            return None, None, "infeasible: demand %.6g MW not met in hour %d" % (rest, t)
    return q, None, "ok"


def answer(p):
    demand = np.asarray(p["demand"], dtype=float)
    spot = np.asarray(p["spot"], dtype=float)
    if len(spot) != len(demand):
        return {"status": "error", "message": "demand and spot differ in length"}
    if p.get("mode", "optimum") == "order":
        q, st, msg = solve_order(p, demand)
    else:
        q, st, msg = solve_optimum(p, demand, spot)
    if q is None:
        return {"status": "infeasible", "message": str(msg)}
    G = float(p["gas_price"])
    months = hour_months(p["start"], len(demand))
    out_units, gas_total, revenue, purchase = unit_results(p["units"], q, spot, months)
    result = {
        "status": "ok", "message": msg,
        "cost": gas_total * G - revenue + purchase,
        "gas": gas_total, "gas_cost": gas_total * G,
        "revenue": revenue, "purchase": purchase,
        "units": out_units,
        "months": months.tolist(),
    }
    if st is not None:
        result["store"] = {k: v.tolist() for k, v in st.items()}
    if p.get("_capacities"):
        result["capacities"] = p["_capacities"]
        result["cost"] += sum(float(u["cap_cost"]) * p["_capacities"][u["name"]]
                              for u in p["units"] if "cap_cost" in u)
    return result


if __name__ == "__main__":
    serve(answer, sys.argv)
