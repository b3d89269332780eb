#!/usr/bin/env python3
"""Hourly heat dispatch of sites joined by heat lines, the reference for the two-site plant test.

Usage: two_site_lp.py [problem.json [answer.json]]   (stdin / stdout when omitted)

Problem (JSON object):
  start     "YYYY-MM-DD", the first hour's date; steps are whole hours
  spot      [S_t] electricity price per hour, EUR/MWh (T = its length)
  gas_price G, EUR/MWh of gas
  sites     [{"name", "demand" [D_s,t] MW heat, length T}]
  units     [{"name", "site" (index into sites), "qmax" (MW heat),
              "gas" (MWh gas per MWh heat), "elec" (MWh electricity per MWh heat:
              > 0 sold, < 0 bought at S_t)}]
  lines     [{"name", "a", "b" (site indexes), "max_ab", "max_ba" (MW, largest flow of
              the direction; 0: the direction is closed), "loss_ab", "loss_ba" (MW)}]
  tariff    optional {"prices" {element: EUR/MWh}, "periods" [{"element", "from", "to"}
            (whole hours of every day, "to" excluded)], "default" (the element of the
            hours no period covers)}: a fixed-tariff market beside the spot market;
            electricity is bought each hour where it is cheaper (the plant's markets of
            one carrier meet at its node); no unit may sell
  store     optional, as plant_lp.py's (a store on a site's heat node)
  by_months optional, as plant_lp.py's (a run month by month); with a store or by_months
            the optimum is plant_lp.py's
  mode      "optimum" (default): the linear programme over all hours
            "order": each hour loads the units in the fixed global priority "order"
            (unit indexes): a unit covers what is left of its own site's demand, then
            with what it has left what is left at the sites its lines lead to (in the
            order of the lines), within the room left on the line's direction

The loss of a line's direction is a constant power taken at the receiving site in every
hour the direction is open, whatever the line carries (the heat a pipe gives off to the
ground): it is heat demand of that site. The flow of a direction is what leaves the
sending site, and arrives whole. Per site and hour:

  sum_(units u at s) q_u,t + sum_(into s) f_t - sum_(out of s) f_t = D_s,t + sum_(into s) loss

Load is continuous from 0 to qmax (no minimum load); no heat may be dumped. Cost of an
hour: sum_u q_u,t * (gas_u * G - elec_u * S_t).

Answer (JSON object):
  status, message   "ok" or "infeasible"/"error" and the solver's text
  cost              total cost, EUR (gas cost plus purchases less sales)
  gas, gas_cost     MWh, EUR
  purchase, revenue electricity bought / sold times S_t, EUR
  units [{"name", "site", "heat", "elec", "gas", "heat_month" [12], "elec_month" [12],
          "gas_month" [12], "q" [T]}]                 MWh; elec signed; q in MW
  lines [{"name", "ab" [T], "ba" [T], "ab_month" [12], "ba_month" [12],
          "loss_ab_month" [12], "loss_ba_month" [12]}]   flows in MW, sums in MWh
  sites [{"name", "demand_month" [12]}]
  months            the calendar month (1..12) of every hour
"""

import datetime
import os
import sys

import numpy as np
import scipy.optimize
import scipy.sparse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plant_lp  # noqa: E402
from plant_lp import directions, hour_months, line_results, month_sums, serve, unit_costs, unit_results  # noqa: E402


def site_rhs(p, dirs, T):
    """Demand plus the constant losses arriving at each site: shape (S, T)."""
    rhs = np.array([np.asarray(s["demand"], dtype=float) for s in p["sites"]])
    if rhs.shape[1] != T:
        raise ValueError("a site's demand differs in length from the spot series")
    for _, _, _, dst, _, loss in dirs:
        rhs[dst] += loss
    return rhs


def solve_optimum(p, spot, dirs, rhs):
    units = p["units"]
    U, T, S, F = len(units), len(spot), len(p["sites"]), len(dirs)
    c = np.concatenate([unit_costs(units, spot, float(p["gas_price"])).ravel(), np.zeros(F * T)])
    bounds = [(0.0, float(u["qmax"])) for u in units for _ in range(T)]
    bounds += [(0.0, cap) for (_, _, _, _, cap, _) in dirs for _ in range(T)]
    eye = scipy.sparse.identity(T, format="csr")
    zero = scipy.sparse.csr_matrix((T, T))
    rows = []
    for s in range(S):
        blocks = [eye if int(u["site"]) == s else zero for u in units]
        blocks += [eye if dst == s else -eye if src == s else zero for (_, _, src, dst, _, _) in dirs]
        rows.append(scipy.sparse.hstack(blocks, format="csr"))
    res = scipy.optimize.linprog(c, A_eq=scipy.sparse.vstack(rows, format="csr"), b_eq=rhs.ravel(), bounds=bounds,
                                 method="highs")
    if res.status != 0:
        return None, None, res.message
    return res.x[: U * T].reshape(U, T), res.x[U * T:].reshape(F, T) if F else np.zeros((0, T)), "ok"


def solve_order(p, T, dirs, rhs):
    units = p["units"]
    U, F = len(units), len(dirs)
    q, f = np.zeros((U, T)), np.zeros((F, T))
    for t in range(T):
        rest = rhs[:, t].copy()
        room = np.array([d[4] for d in dirs])
        for u in p["order"]:
            s, left = int(units[u]["site"]), float(units[u]["qmax"])
            take = min(left, rest[s])
            rest[s] -= take
            left -= take
            for j, (_, _, src, dst, _, _) in enumerate(dirs):
                if src != s or left <= 0:
                    continue
                send = min(left, rest[dst], room[j])
                rest[dst] -= send
                room[j] -= send
                left -= send
                f[j, t] += send
                take += send
            q[u, t] = take
        if rest.max() > 1e-9:
            return None, None, "infeasible: demand %.6g MW not met at site %d in hour %d" % (rest.max(), rest.argmax(), t)
    return q, f, "ok"


def tariff_prices(tariff, start, T):
    """The tariff's price in each of T hours from start: the element of the first period
    that covers the hour of the day, else the default element."""
    t0 = datetime.datetime.fromisoformat(start)
    prices = tariff["prices"]
    out = np.empty(T)
    for h in range(T):
        hour = (t0 + datetime.timedelta(hours=h)).hour
        element = tariff["default"]
        for period in tariff.get("periods", []):
            if int(period["from"]) <= hour < int(period["to"]):
                element = period["element"]
                break
        out[h] = float(prices[element])
    return out


def buying_price(p):
    """The hourly price electricity is bought at: the spot price, or the tariff's where
    that is lower."""
    spot = np.asarray(p["spot"], dtype=float)
    if p.get("tariff"):
        spot = np.minimum(spot, tariff_prices(p["tariff"], p["start"], len(spot)))
    return spot


def answer(p):
    if p.get("tariff") and any(np.any(np.asarray(u.get("elec", 0), dtype=float) > 0) for u in p["units"]):
        return {"status": "error", "message": "the tariff is for plants that only buy electricity"}
    if p.get("tariff"):
        p = dict(p, spot=buying_price(p).tolist())
        del p["tariff"]
    if p.get("store") or p.get("by_months") is not None:
        return plant_lp.answer(p)
    spot = np.asarray(p["spot"], dtype=float)
    T = len(spot)
    lines = p.get("lines", [])
    dirs = directions(lines)
    try:
        rhs = site_rhs(p, dirs, T)
    except ValueError as e:
        return {"status": "error", "message": str(e)}
    if p.get("mode", "optimum") == "order":
        q, f, msg = solve_order(p, T, dirs, rhs)
    else:
        q, f, msg = solve_optimum(p, spot, dirs, rhs)
    if q is None:
        return {"status": "infeasible", "message": str(msg)}
    G = float(p["gas_price"])
    months = hour_months(p["start"], T)
    by_month = lambda v: month_sums(v, months)
    out_units, gas_total, revenue, purchase = unit_results(p["units"], q, spot, months)
    return {
        "status": "ok", "message": msg,
        "cost": gas_total * G + purchase - revenue,
        "gas": gas_total, "gas_cost": gas_total * G, "purchase": purchase, "revenue": revenue,
        "units": out_units, "lines": line_results(lines, dirs, f, months),
        "sites": [{"name": s.get("name", ""), "demand_month": by_month(np.asarray(s["demand"], dtype=float))}
                  for s in p["sites"]],
        "months": months.tolist(),
    }


if __name__ == "__main__":
    serve(answer, sys.argv)
