#!/usr/bin/env python3
"""Least-cost hourly dispatch of a heat plant, the reference for the end-to-end plant test.

Usage: plant_lp.py [problem.json [answer.json]]   (stdin / stdout when omitted)

Problem (JSON object):
  start     "YYYY-MM-DD", the first hour's date; the series are hourly
  step_hours optional (default 1): the dispatch's step, a whole fraction of the hour
            (0.25: 15 minutes); every hourly value holds for the steps of its hour, a
            step's energy is its power times step_hours
  demand    [D_t] heat demand per hour, MW (T = its length), of the one site; or
  sites     [{"name", "demand" [D_s,t]}] with the units, the store and the lines on them
  spot      [S_t] electricity price per hour, EUR/MWh (length T)
  gas_price G, EUR/MWh of gas
  units     [{"name", "site" (index into sites, default 0), "qmax" (MW heat),
              "gas" (MWh gas per MWh heat),
              "elec" (MWh electricity per MWh heat: > 0 sold, < 0 bought at S_t),
              qmax and elec a number or one value per hour,
              "heat_pump" optional, in place of qmax, gas and elec: an electric heat
              pump whose COP follows its actual temperatures (below),
              "qmin" optional (MW heat): the unit's minimum load; in each hour it is
              off or runs between qmin and qmax (a binary on/off decision per hour),
              "cap_cost" optional (EUR per MW of heat capacity for the whole period):
              the unit's capacity is then a decision c_u in [0, qmax], its load at
              most c_u, and c_u * cap_cost is added to the cost}]
  store     optional {"capacity" (MWh), "power" (MW, charge and discharge),
                      "discharge_power" (MW, default "power": the discharge's own),
                      "end_empty" (bool, default false: the end content is free),
                      "charge_eff", "discharge_eff" (default 1): of the heat x_t taken
                      in, eff_c * x_t enters the content; a discharge y_t of heat takes
                      y_t / eff_d out of it,
                      "loss_full", "loss_empty" (MW, default 0): the loss of an hour is
                      loss_empty and, per MWh of the content at the hour's end,
                      (loss_full - loss_empty) / capacity, as the program's
                      mixed-integer model takes it (at its start with "loss_from"),
                      "outflow" [T] (MW, default none): taken out of the content every
                      hour, what the content cannot give not met at the unmet penalty
                      (in the answer's "outflow_unmet" and the store's "unmet"),
                      "end_min" (MWh, default none): the content at the end of the
                      programme (of each month's with by_months, its look-ahead
                      included) at least this much, at most the capacity}
            "init" the content at the start (default 0); "site" (default 0)
  stores    optional [store ...]: several stores, each as "store" above (in place of it)
  elec_stores optional [{"capacity" (MWh), "power" (MW, the inlet's electricity),
              "charge_eff", "discharge_eff" (default 1), "init" (MWh, default 0),
              "site" (default 0), "outflow" [T], "inflow" [T] (MW taken out of / put
              into the content every hour; default none), a discharge y_t up to
              "power" that earns nothing (the units' sale is priced as they make it),
              "no_charge_in_outflow" (bool: the inlet is off in every hour with an
              outflow), "market" (bool: the store may charge from the market too)}]:
              stores of electricity charged from what the units of their site make
              (charge x_t at most the electricity those units sell in the hour) or, with
              "market", from the market as well (at a site of "power_lines" through its
              electricity balance); the units' electricity is priced as they make it and
              the market's exchange by no payment, so a charge costs nothing of its own;
              the outflow not met is u_t >= 0 at the unmet penalty:
              s_t = s_{t-1} + eff_c x_t - y_t / eff_d - outflow_t + inflow_t + u_t
  lines     optional [{"name", "a", "b" (site indexes), "max_ab", "max_ba" (MW, largest
              flow of the direction; 0: closed), "loss_ab", "loss_ba" (MW)}]: the loss of
              an open direction is a constant power taken at its receiving site in every
              hour, whatever the line carries; the flow leaves the sending site and
              arrives whole
  power_lines optional [line ...] as "lines", of electricity: electricity is then
            restricted to its sites, the market stands at "market_site" (default 0) and
            every other site balances its electricity in every hour (its units, carrier
            and power units, electrolysers, the charge and discharge of its stores of
            electricity, the lines' flows and the losses they bring, its electricity
            demand); what it cannot meet of that demand is not met at the unmet penalty
            ("elec_unmet"), at most the demand: units short of power make less
  elec_demand optional [T] MW: the electricity demand of "elec_demand_site" (default 0),
            priced by no payment, so it counts only at a site "power_lines" balance
  transmit  a unit's (or carrier unit's) "transmit": false (heat) or "transmit_elec": false
            (electricity, with "power_lines"): what it makes may not leave its site; what
            leaves the site over the lines is at most what arrives there, what its other
            units make and what its stores give
  carriers  optional [{"name", "site" (default 0), "demand" [T] MW}]: further carriers of
            the sites (cooling, process heat, hydrogen), each balanced in every hour: what
            its carrier units make = its demand + what the units taking it take; a carrier
            may have a "store" (MWh, no charging limit, no loss, its end content free), its
            content at the start "init" (MWh, default 0), and a "dump_capacity" (MW: what
            its units make beyond its demand may be rejected, up to this much an hour);
            what its units cannot make is not met at the unmet penalty ("carrier_unmet")
  carrier_units optional [{"name", "carrier" (a name of carriers), "site" (default 0),
              "qmax", "gas", "elec" (per MWh made, as the units' own), "heat" (MWh of
              its site's heat taken per MWh made: an absorption chiller), "takes"
              optional {carrier: MWh taken per MWh made}}]; a unit of "units" may take a
              carrier too ("takes" {carrier: MWh per MWh of its heat}: a heat exchanger)
  power_units optional [{"name", "site" (default 0), "pmax" [T] MW}]: units of electricity
            only (a wind farm), anything from 0 to pmax an hour, sold at S_t
  dump_capacity optional MW: heat of "dump_site" (default 0) beyond its demand may be
            rejected, up to this much an hour
  electrolysers optional [{"name", "carrier", "site", "rows" [[elec MW, made MW], ...]}]: units
            making the carrier from electricity bought at S_t by the load rows of their
            curve: between two rows on their line, below the lowest row off (a binary per
            hour)
  loss_from optional "end" (default) or "start": a heat store's loss of an hour from its
            content at the hour's end (the mixed-integer model's) or at its start (the
            dispatch by priority's, which loses nothing from the content it ends with)
  allow_dump  optional bool (default false): heat may exceed the demand
  allow_unmet optional bool (default false): heat may fall short of the demand; the least
            unmet heat comes first (a penalty far above any price), the cost after it
  by_months optional {"extra_days"}: the optimum of each calendar month in turn, each
            looking extra_days days past its month's end and handing the store's content
            at the month's end to the next (a calculation run month by month)
  mode      "optimum" (default): the linear programme over all hours, with the store
            "order": each hour loads the units in a priority order to its full heat
            capacity until the demand is met (no store); "order" is one list of unit
            indexes for every hour, or one list per hour

Load is continuous from 0 to qmax unless the unit has a qmin. Cost of an hour:
  sum_u q_u,t * gas_u * G  -  q_u,t * elec_u,t * S_t

A heat pump {"cop" (design COP), "design" [heated from, heated to, cooled from, cooled
to] (deg C), "heated" [from, to] (deg C, the actual heated side), "source_in" [T],
"source_out" [T] (deg C, the actual heat source in and out each hour), "cutoff" (deg C),
"elec_cap", "max_heat" (MW)}: its COP in an hour is the Carnot COP Th / max(1, Th - Tc)
of the logarithmic means (kelvin) of the hour's heated and cooled sides times the
design's share of the Carnot COP at the design temperatures; it gives at most
min(elec_cap * COP, max_heat) and takes heat / COP of electricity, and gives nothing in
an hour whose source_in is at or below the cutoff.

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
  store {"charge" [T], "discharge" [T], "content" [T] (at each hour's end)}  (with a store;
          the first of "stores")
  stores [store ...]  (with "stores")
  lines [{"name", "ab" [T], "ba" [T], "ab_month" [12], "ba_month" [12],
          "loss_ab_month" [12], "loss_ba_month" [12]}]   (with lines) MW, MWh
  power_lines, elec_unmet  (with power_lines) the power lines as "lines", and the
          electricity not met at the sites they balance, MWh
  sites [{"name", "demand_month" [12]}]
  unmet                   heat not met, MWh (with allow_unmet), "unmet_hourly" [T] MW
  elec_stores [{"charge" [T], "content" [T], "unmet" [T]}], outflow_unmet (MWh, their sum)
  carrier_unmet {carrier: MWh} of every carrier not met (with carriers)
  carrier_units [{"name", "made", "gas", "elec", "heat"}]  MWh (with carrier_units; heat
          taken), their gas, purchase and sale in the totals above; then the power units'
          (made: sold) and "rejected" (made: heat rejected)
  electrolysers [{"name", "elec", "made" (MWh), "hours" (run), "idle_hours" (run making
          nothing)}]  (with electrolysers), their purchase in the totals above
  mip_gap   with on/off decisions: the largest relative gap of a solve, the plan found
          lying at most so much above the best one
  months                  the calendar month (1..12) of every hour, for checks
"""

import datetime
import json
import sys

import numpy as np
import scipy.optimize
import scipy.sparse


def hour_months(start, count, dt=1.0):
    t0 = datetime.datetime.fromisoformat(start)
    return np.array([(t0 + datetime.timedelta(hours=h * dt)).month for h in range(count)], dtype=int)


def month_sums(v, months):
    """The 12 calendar-month sums of the hourly values v."""
    return [float(np.asarray(v)[months == m].sum()) for m in range(1, 13)]


def hourly(v, T):
    """A number or one value per hour as T hourly values."""
    return np.broadcast_to(np.asarray(v, dtype=float), (T,))


def log_mean(a, b):
    """The logarithmic mean of the absolute temperatures a (in) and b (out), kelvin, b
    where they are equal."""
    a, b = np.asarray(a, dtype=float), np.asarray(b, dtype=float)
    same = np.abs(a - b) < 1e-12
    with np.errstate(divide="ignore", invalid="ignore"):
        m = (b - a) / np.log(b / a)
    return np.where(same, b, m)


def heat_pump_hours(hp, T):
    """The COP and the heat capacity (MW) of the heat pump hp in each of T hours."""
    K = 273.15

    def carnot(hf, ht, cf, ct):
        th, tc = log_mean(hf + K, ht + K), log_mean(cf + K, ct + K)
        return th / np.maximum(1.0, th - tc)

    design = [float(x) for x in hp["design"]]
    share = float(hp["cop"]) / carnot(*design)
    heated = [float(x) for x in hp["heated"]]
    src_in, src_out = hourly(hp["source_in"], T), hourly(hp["source_out"], T)
    cop = carnot(heated[0], heated[1], src_in, src_out) * share
    cut = src_in <= float(hp["cutoff"]) + 1e-12
    cop = np.where(cut, 0.0, cop)
    qmax = np.minimum(float(hp["elec_cap"]) * cop, float(hp["max_heat"]))
    return cop, qmax


def prepared_units(units, T):
    """The units with qmax, gas and elec as hourly arrays (a heat pump's from its COP)."""
    out = []
    for unit in units:
        u = dict(unit)
        if "heat_pump" in u:
            cop, qmax = heat_pump_hours(u["heat_pump"], T)
            with np.errstate(divide="ignore"):
                u["elec"] = np.where(cop > 0, -1.0 / np.where(cop > 0, cop, 1.0), 0.0)
            u["qmax"], u["gas"], u["cop"] = qmax, 0.0, cop
        u["qmax"], u["elec"] = hourly(u["qmax"], T), hourly(u["elec"], T)
        u["gas"] = float(u["gas"])
        out.append(u)
    return out


def unit_results(units, q, spot, months, dt=1.0):
    """Each unit's answer entry for its hourly heat q[u] (a unit at a site keeps its site
    index), and the totals gas (MWh), revenue and purchase (EUR) over the units."""
    out_units = []
    gas_total = revenue = purchase = 0.0
    T = len(spot)
    for u, unit in enumerate(units):
        heat = q[u] * dt
        elec = heat * hourly(unit["elec"], T)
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
            "q": q[u].tolist(),
        })
        if "cop" in unit:
            entry["cop"] = np.asarray(unit["cop"]).tolist()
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
    T = len(spot)
    g = np.array([float(u["gas"]) for u in units], dtype=float)[:, None]
    e = np.array([hourly(u["elec"], T) for u in units], dtype=float).reshape(len(units), T)
    return g * gas_price - e * spot[None, :]


def directions(lines):
    """Every open direction as (line index, "ab"/"ba", from site, to site, max flow, loss)."""
    out = []
    for k, ln in enumerate(lines):
        for key, src, dst in (("ab", ln["a"], ln["b"]), ("ba", ln["b"], ln["a"])):
            cap = float(ln.get("max_" + key, 0))
            if cap > 0:
                out.append((k, key, int(src), int(dst), cap, float(ln.get("loss_" + key, 0))))
    return out


def site_demands(p, T):
    """The sites' hourly heat demands, shape (S, T)."""
    sites = p.get("sites") or [{"demand": p["demand"]}]
    d = np.array([np.asarray(s["demand"], dtype=float) for s in sites])
    if d.shape[1] != T:
        raise ValueError("a site's demand differs in length from the spot series")
    return d


UNMET_PENALTY = 1e5  # EUR/MWh of heat not met


def widened(rows, n):
    """The constraint rows with zero columns added up to n variables."""
    if rows.shape[1] == n:
        return rows
    return scipy.sparse.hstack([rows, scipy.sparse.csr_matrix((rows.shape[0], n - rows.shape[1]))], format="csr")


def stores_of(p):
    """The problem's stores: "stores", else the one "store", else none."""
    return list(p.get("stores") or ([p["store"]] if p.get("store") else []))


def at_steps(T, n, col0, coef):
    """A T x n block with coef (a number or T values) at (t, col0 + t)."""
    coef = np.broadcast_to(np.asarray(coef, dtype=float), (T,))
    return scipy.sparse.csr_matrix((coef, (np.arange(T), col0 + np.arange(T))), shape=(T, n))


def line_rows(p, units, cunits, els, stores, elec_stores, dirs, S, T, dt, c, bounds, eq_rows, eq_rhs, ub_rows, ub_rhs,
              first_elec, first_cu):
    """The power lines and the transmit choice: with "power_lines" every site but the
    market's balances its electricity in every hour (its units, power units, carrier units,
    electrolysers and stores of electricity, the lines' flows and the losses they bring,
    its electricity demand, and what is not met of it at the penalty); a unit whose
    "transmit" (heat) or "transmit_elec" is false sends nothing over the lines: what leaves
    its site is at most what arrives there, what the site's other units make and what its
    stores give. Adds the power flows and the unmet electricity as columns after all
    others; gives the costs, the first power flow's column and the sites balanced."""
    U = len(units)
    heat_flow0 = U * T + 3 * T * len(stores)
    pdirs = directions(p.get("power_lines", []))
    market = int(p.get("market_site", 0))
    first_power = len(c)
    sites = [s for s in range(S) if s != market] if pdirs else []
    c = np.concatenate([c, np.zeros(len(pdirs) * T), np.full(len(sites) * T, UNMET_PENALTY * dt)])
    bounds += [(0.0, cap) for (_, _, _, _, cap, _) in pdirs for _ in range(T)]
    site_of = lambda x: int(x.get("site", 0))  # noqa: E731
    elec_demand = np.asarray(p.get("elec_demand", np.zeros(T)), dtype=float)
    # Only a demand of electricity can be not met: the site's units (an electrolyser, a heat
    # pump) run on what reaches them, and what they cannot make is short in their carrier.
    for s in sites:
        demand_s = elec_demand if int(p.get("elec_demand_site", 0)) == s else np.zeros(T)
        bounds += [(0.0, float(d)) for d in demand_s]
    n = len(c)
    for k, s in enumerate(sites):
        row = scipy.sparse.csr_matrix((T, n))
        for u, unit in enumerate(units):
            if site_of(unit) == s:
                row = row + at_steps(T, n, u * T, unit["elec"])
        for j, k2 in enumerate(cunits):
            if site_of(k2) == s:
                row = row + at_steps(T, n, first_cu + j * T, k2["elec"])
        for e, low, segs, first in els:
            if site_of(e) == s:
                row = row - at_steps(T, n, first, low[0])
                for j in range(len(segs)):
                    row = row - at_steps(T, n, first + (1 + j) * T, 1.0)
        for j, es in enumerate(elec_stores):
            if site_of(es) == s:
                k0 = first_elec + 4 * T * j
                row = row - at_steps(T, n, k0, 1.0) + at_steps(T, n, k0 + 3 * T, 1.0)
        rhs = elec_demand.copy() if int(p.get("elec_demand_site", 0)) == s else np.zeros(T)
        for j, (_, _, src, dst, _, loss) in enumerate(pdirs):
            if dst == s:
                row = row + at_steps(T, n, first_power + j * T, 1.0)
                rhs = rhs + loss
            elif src == s:
                row = row - at_steps(T, n, first_power + j * T, 1.0)
        row = row + at_steps(T, n, first_power + len(pdirs) * T + k * T, 1.0)
        eq_rows.append(row)
        eq_rhs.append(rhs)
    # The transmit choice, per site and carrier.
    for key, flow0, ds in (("transmit", heat_flow0, dirs), ("transmit_elec", first_power, pdirs)):
        for s in range(S):
            held = [x for x in list(units) + list(cunits) if site_of(x) == s and x.get(key) is False]
            if not held or not ds or (key == "transmit_elec" and s == market):
                continue
            row = scipy.sparse.csr_matrix((T, n))
            for j, (_, _, src, dst, _, _) in enumerate(ds):
                if src == s:
                    row = row + at_steps(T, n, flow0 + j * T, 1.0)
                elif dst == s:
                    row = row - at_steps(T, n, flow0 + j * T, 1.0)
            for u, unit in enumerate(units):
                if site_of(unit) == s and unit.get(key) is not False:
                    row = row - at_steps(T, n, u * T, 1.0 if key == "transmit" else np.maximum(unit["elec"], 0))
            if key == "transmit_elec":
                for j, k2 in enumerate(cunits):
                    if site_of(k2) == s and k2.get(key) is not False:
                        row = row - at_steps(T, n, first_cu + j * T, np.maximum(k2["elec"], 0))
                for j, es in enumerate(elec_stores):
                    if site_of(es) == s:
                        row = row - at_steps(T, n, first_elec + 4 * T * j + 3 * T, 1.0)
            else:
                for j, store in enumerate(stores):
                    if site_of(store) == s:
                        row = row - at_steps(T, n, U * T + 3 * T * j + T, 1.0)
            ub_rows.append(row)
            ub_rhs.append(np.zeros(T))
    return c, first_power, sites


def solve_optimum(p, demands, spot, units):
    U, T, S = len(units), len(spot), len(demands)
    stores = stores_of(p)
    dirs = directions(p.get("lines", []))
    F = len(dirs)
    rhs = demands.copy()
    for _, _, _, dst, _, loss in dirs:
        rhs[dst] += loss
    dt = float(p.get("_dt", 1.0))
    c = unit_costs(units, spot, float(p["gas_price"])).ravel() * dt  # q index u*T + t
    bounds = [(0.0, float(unit["qmax"][t])) for unit in units for t in range(T)]
    eye = scipy.sparse.identity(T, format="csr")
    zero = scipy.sparse.csr_matrix((T, T))
    site_blocks = [[eye if int(unit.get("site", 0)) == s else zero for unit in units] for s in range(S)]
    for store in stores:
        # charge x_t, discharge y_t, content s_t (end of hour t)
        P, C = float(store["power"]), float(store["capacity"])
        at = int(store.get("site", 0))
        c = np.concatenate([c, np.zeros(3 * T)])
        Pd = float(store.get("discharge_power", P))
        bounds += [(0.0, P)] * T + [(0.0, Pd)] * T + [(0.0, C)] * T
        if store.get("end_empty"):
            bounds[-1] = (0.0, 0.0)
        elif store.get("end_min") is not None:
            bounds[-1] = (min(float(store["end_min"]), C), C)
        for s in range(S):
            site_blocks[s] += [-eye, eye, zero] if s == at else [zero, zero, zero]
    # flows f_j,t of the open directions
    c = np.concatenate([c, np.zeros(F * T)])
    bounds += [(0.0, cap) for (_, _, _, _, cap, _) in dirs for _ in range(T)]
    for s in range(S):
        site_blocks[s] += [eye if dst == s else -eye if src == s else zero for (_, _, src, dst, _, _) in dirs]
    balance = scipy.sparse.vstack([scipy.sparse.hstack(b, format="csr") for b in site_blocks], format="csr")
    eq_rows, eq_rhs, ub_rows, ub_rhs = [], [], [], []
    # Capacity decisions after every other variable: q_u,t - c_u <= 0.
    sized = [u for u, unit in enumerate(units) if "cap_cost" in unit]
    first_cap = len(c)
    if sized:
        c = np.concatenate([c, [float(units[u]["cap_cost"]) for u in sized]])
        bounds += [(0.0, float(np.max(units[u]["qmax"]))) for u in sized]
        balance = scipy.sparse.hstack([balance, scipy.sparse.csr_matrix((S * T, len(sized)))], format="csr")
        for k, u in enumerate(sized):
            rows = scipy.sparse.lil_matrix((T, len(c)))
            for t in range(T):
                rows[t, u * T + t] = 1.0
                rows[t, first_cap + k] = -1.0
            ub_rows.append(rows.tocsr())
            ub_rhs.append(np.zeros(T))
    # On/off decisions of the units with a minimum load, last: qmin o_t <= q_t <= qmax o_t.
    floors = [u for u, unit in enumerate(units) if float(unit.get("qmin", 0)) > 0]
    first_on = len(c)
    if floors:
        c = np.concatenate([c, np.zeros(len(floors) * T)])
        bounds += [(0.0, 1.0)] * (len(floors) * T)
        balance = scipy.sparse.hstack([balance, scipy.sparse.csr_matrix((S * T, len(floors) * T))], format="csr")
        for k, u in enumerate(floors):
            qmin, qmax = float(units[u]["qmin"]), units[u]["qmax"]
            up = scipy.sparse.lil_matrix((T, len(c)))
            down = scipy.sparse.lil_matrix((T, len(c)))
            for t in range(T):
                up[t, u * T + t] = 1.0
                up[t, first_on + k * T + t] = -float(qmax[t])
                down[t, u * T + t] = -1.0
                down[t, first_on + k * T + t] = qmin
            ub_rows += [up.tocsr(), down.tocsr()]
            ub_rhs += [np.zeros(T), np.zeros(T)]
    # Unmet heat u_s,t >= 0 last, at a penalty: balance + u = demand.
    first_unmet = len(c)
    if p.get("allow_unmet"):
        c = np.concatenate([c, np.full(S * T, UNMET_PENALTY * dt)])
        bounds += [(0.0, None)] * (S * T)
        balance = scipy.sparse.hstack([balance, scipy.sparse.identity(S * T, format="csr")], format="csr")
    # Stores of electricity last: charge x, content s, outflow not met u, discharge y,
    # each T long.
    first_elec = len(c)
    elec_stores = p.get("elec_stores", [])
    for es in elec_stores:
        k0 = len(c)
        o = np.asarray(es.get("outflow", np.zeros(T)), dtype=float)
        inflow = np.asarray(es.get("inflow", np.zeros(T)), dtype=float)
        c = np.concatenate([c, np.zeros(2 * T), np.full(T, UNMET_PENALTY), np.zeros(T)])
        off = (o > 0) & bool(es.get("no_charge_in_outflow"))
        xmax = np.where(off, 0.0, float(es["power"]))
        bounds += ([(0.0, float(x)) for x in xmax] + [(0.0, float(es["capacity"]))] * T + [(0.0, None)] * T +
                   [(0.0, float(x)) for x in xmax])
        content = scipy.sparse.lil_matrix((T, k0 + 4 * T))
        supply = scipy.sparse.lil_matrix((T, k0 + 4 * T))
        for t in range(T):
            content[t, k0 + T + t] = 1.0
            if t > 0:
                content[t, k0 + T + t - 1] = -1.0
            content[t, k0 + t] = -float(es.get("charge_eff", 1.0)) * dt
            content[t, k0 + 2 * T + t] = -1.0
            content[t, k0 + 3 * T + t] = dt / float(es.get("discharge_eff", 1.0))
            supply[t, k0 + t] = 1.0
            for u, unit in enumerate(units):
                if int(unit.get("site", 0)) == int(es.get("site", 0)) and float(unit["elec"][t]) > 0:
                    supply[t, u * T + t] = -float(unit["elec"][t])
        rhs_c = (inflow - o) * dt
        rhs_c[0] += float(es.get("init", 0.0))
        eq_rows.append(content.tocsr())
        eq_rhs.append(rhs_c)
        if not es.get("market"):
            ub_rows.append(supply.tocsr())
            ub_rhs.append(np.zeros(T))
    # The further carriers' units last, each T long; their heat taken at their site.
    cunits = p.get("_cunits", [])
    first_cu = len(c)
    if cunits:
        G = float(p["gas_price"])
        c = np.concatenate([c] + [(float(k["gas"]) * G - k["elec"] * spot) * dt for k in cunits])
        bounds += [(0.0, float(k["qmax"][t])) for k in cunits for t in range(T)]
    # The electrolysers: on u_t (binary), one segment v_j,t per pair of rows (each T long);
    # then the carriers' store contents.
    els = []
    for e in p.get("electrolysers", []):
        rows = sorted([float(a), float(b)] for a, b in e["rows"])
        segs = [(rows[k + 1][0] - rows[k][0], (rows[k + 1][1] - rows[k][1]) / (rows[k + 1][0] - rows[k][0]))
                for k in range(len(rows) - 1)]
        first = len(c)
        c = np.concatenate([c, spot * rows[0][0] * dt] + [spot * dt for _ in segs])
        bounds += [(0.0, 1.0)] * T + [(0.0, length) for length, _ in segs for _ in range(T)]
        els.append((e, rows[0], segs, first))
        for j, (length, _) in enumerate(segs):
            cap = scipy.sparse.lil_matrix((T, first + (1 + len(segs)) * T))
            for t in range(T):
                cap[t, first + (1 + j) * T + t] = 1.0
                cap[t, first + t] = -length
            ub_rows.append(cap.tocsr())
            ub_rhs.append(np.zeros(T))
    cstores, cdumps, cunmet = {}, {}, {}
    for carrier in p.get("carriers", []):
        if float(carrier.get("dump_capacity", 0)) > 0:
            cdumps[carrier["name"]] = len(c)
            c = np.concatenate([c, np.zeros(T)])
            bounds += [(0.0, float(carrier["dump_capacity"]))] * T
        if float(carrier.get("store", 0)) > 0:
            cstores[carrier["name"]] = len(c)
            c = np.concatenate([c, np.zeros(T)])
            bounds += [(0.0, float(carrier["store"]))] * T
        # What its units cannot make (an electrolyser behind a line that binds) is not met
        # at the penalty.
        cunmet[carrier["name"]] = len(c)
        c = np.concatenate([c, np.full(T, UNMET_PENALTY * dt)])
        bounds += [(0.0, None)] * T
    # The outflow of a heat store not met, T long for each store with an outflow.
    store_unmet = {}
    for k, store in enumerate(stores):
        if "outflow" in store:
            store_unmet[k] = len(c)
            c = np.concatenate([c, np.full(T, UNMET_PENALTY * dt)])
            bounds += [(0.0, None)] * T
    balance = widened(balance, len(c))
    if cunits:
        draw = scipy.sparse.lil_matrix((S * T, len(c)))
        for j, k in enumerate(cunits):
            h = float(k.get("heat", 0))
            if h:
                for t in range(T):
                    draw[int(k.get("site", 0)) * T + t, first_cu + j * T + t] = -h
        balance = balance + draw.tocsr()
    for carrier in p.get("carriers", []):
        name = carrier["name"]
        row = scipy.sparse.lil_matrix((T, len(c)))
        for j, k in enumerate(cunits):
            coef = (1.0 if k["carrier"] == name else 0.0) - float(k.get("takes", {}).get(name, 0))
            if coef:
                for t in range(T):
                    row[t, first_cu + j * T + t] = coef
        for u, unit in enumerate(units):
            took = float(unit.get("takes", {}).get(name, 0))
            if took:
                for t in range(T):
                    row[t, u * T + t] = -took
        for e, low, segs, first in els:
            if e["carrier"] == name:
                for t in range(T):
                    row[t, first + t] = low[1]
                    for j, (_, slope) in enumerate(segs):
                        row[t, first + (1 + j) * T + t] = slope
        if name in cdumps:
            for t in range(T):
                row[t, cdumps[name] + t] = -1.0
        for t in range(T):
            row[t, cunmet[name] + t] = 1.0
        demand_n = np.asarray(carrier["demand"], dtype=float)
        if name in cstores:
            # In energy: made dt - (s_t - s_t-1) = demand dt, s_-1 = init.
            k0 = cstores[name]
            content = scipy.sparse.lil_matrix((T, len(c)))
            for t in range(T):
                content[t, k0 + t] = -1.0
                if t > 0:
                    content[t, k0 + t - 1] = 1.0
            rhs_n = demand_n * dt
            rhs_n[0] -= float(carrier.get("init", 0))
            eq_rows.append(row.tocsr() * dt + content.tocsr())
            eq_rhs.append(rhs_n)
        else:
            eq_rows.append(row.tocsr())
            eq_rhs.append(demand_n)
    if p.get("allow_dump"):
        ub_rows.append(-balance)
        ub_rhs.append(-rhs.ravel())
    else:
        eq_rows.append(balance)
        eq_rhs.append(rhs.ravel())
    for k, store in enumerate(stores):
        # (1 + r) s_t - s_{t-1} - eff_c x_t + y_t / eff_d = -e, s_{-1} = init, with the
        # loss e + r s_t of an hour; with "loss_from" start,
        # s_t - (1 - r) s_{t-1} - eff_c x_t + y_t / eff_d = -e, with the loss e + r s_{t-1}
        eff_c = float(store.get("charge_eff", 1.0))
        eff_d = float(store.get("discharge_eff", 1.0))
        e = float(store.get("loss_empty", 0.0))
        r = (float(store.get("loss_full", 0.0)) - e) / float(store["capacity"])
        from_start = p.get("loss_from", "end") == "start"
        keep = 1.0 - r * dt if from_start else 1.0
        diff = (1.0 if from_start else 1.0 + r * dt) * scipy.sparse.identity(T, format="csr") - \
            keep * scipy.sparse.eye(T, k=-1, format="csr")
        before = U * T + 3 * T * k
        content = scipy.sparse.hstack([scipy.sparse.csr_matrix((T, before)), -eff_c * dt * eye, eye * dt / eff_d, diff,
                                       scipy.sparse.csr_matrix((T, len(c) - before - 3 * T))],
                                      format="csr")
        if k in store_unmet:
            short = scipy.sparse.lil_matrix((T, len(c)))
            for t in range(T):
                short[t, store_unmet[k] + t] = -dt
            content = content + short.tocsr()
        eq_rows.append(content)
        start = np.full(T, -e * dt)
        if "outflow" in store:
            start -= np.asarray(store["outflow"], dtype=float) * dt
        start[0] += keep * float(store.get("init", 0.0))
        eq_rhs.append(start)
    c, first_power, power_sites = line_rows(p, units, cunits, els, stores, elec_stores, dirs, S, T, dt, c, bounds,
                                            eq_rows, eq_rhs, ub_rows, ub_rhs, first_elec, first_cu)
    integ = np.zeros(len(c))
    integ[first_on:first_on + len(floors) * T] = 1
    for _, _, _, first in els:
        integ[first:first + T] = 1
    res = scipy.optimize.linprog(
        c,
        A_ub=scipy.sparse.vstack([widened(r, len(c)) for r in ub_rows], format="csr") if ub_rows else None,
        b_ub=np.concatenate(ub_rhs) if ub_rhs else None,
        A_eq=scipy.sparse.vstack([widened(r, len(c)) for r in eq_rows], format="csr") if eq_rows else None,
        b_eq=np.concatenate(eq_rhs) if eq_rhs else None,
        bounds=bounds,
        method="highs",
        integrality=integ if integ.any() else None,
    )
    if res.status != 0:
        return None, None, None, res.message
    q = res.x[: U * T].reshape(U, T)
    # With on/off decisions the plan lies within the solver's gap above the best.
    if integ.any():
        bound = getattr(res, "mip_dual_bound", None)
        gap = (float(res.fun) - float(bound)) / max(abs(float(res.fun)), 1.0) if bound is not None else 1e-4
        p["_mip_gap"] = max(p.get("_mip_gap", 0.0), gap)
    p["_cu"] = res.x[first_cu:first_cu + len(cunits) * T].reshape(len(cunits), T)
    p["_els"] = []
    for e, low, segs, first in els:
        on = np.round(res.x[first:first + T])
        elec, made = low[0] * on, low[1] * on
        for j, (_, slope) in enumerate(segs):
            v = res.x[first + (1 + j) * T:first + (2 + j) * T]
            elec, made = elec + v, made + slope * v
        p["_els"].append({"elec": elec, "made": made, "on": on})
    p["_cstores"] = {name: res.x[k0:k0 + T] for name, k0 in cstores.items()}
    p["_cunmet"] = {name: res.x[k0:k0 + T] for name, k0 in cunmet.items()}
    pdirs = directions(p.get("power_lines", []))
    p["_power_flows"] = res.x[first_power:first_power + len(pdirs) * T].reshape(len(pdirs), T)
    p["_elec_unmet"] = res.x[first_power + len(pdirs) * T:first_power + (len(pdirs) + len(power_sites)) * T].reshape(
        len(power_sites), T).sum(axis=0)
    p["_unmet"] = res.x[first_unmet:first_unmet + S * T].reshape(S, T).sum(axis=0) if p.get("allow_unmet") else None
    p["_capacities"] = {units[u].get("name", "unit %d" % u): float(res.x[first_cap + k])
                        for k, u in enumerate(sized)}
    st = []
    rest = res.x[U * T:]
    for k, _ in enumerate(stores):
        st.append({"charge": rest[:T], "discharge": rest[T:2 * T], "content": rest[2 * T:3 * T],
                   "unmet": res.x[store_unmet[k]:store_unmet[k] + T] if k in store_unmet else np.zeros(T)})
        rest = rest[3 * T:]
    flows = rest[: F * T].reshape(F, T)
    p["_elec_stores"] = [{"charge": res.x[first_elec + 4 * T * k: first_elec + 4 * T * k + T],
                          "content": res.x[first_elec + 4 * T * k + T: first_elec + 4 * T * k + 2 * T],
                          "unmet": res.x[first_elec + 4 * T * k + 2 * T: first_elec + 4 * T * k + 3 * T],
                          "discharge": res.x[first_elec + 4 * T * k + 3 * T: first_elec + 4 * T * (k + 1)]}
                         for k in range(len(elec_stores))]
    return q, st, (dirs, flows), "ok"


def solve_by_months(p, demands, spot, units, months, extra_days):
    """The optimum of each calendar month in turn, as a calculation that runs month by
    month: a month's programme looks extra_days days past its end, keeps its own hours and
    hands the store's content at its end to the next month."""
    T = len(spot)
    U, S = len(units), len(demands)
    q = np.zeros((U, T))
    stores = stores_of(p)
    st = [{k: np.zeros(T) for k in ("charge", "discharge", "content", "unmet")} for _ in stores]
    flows = None
    dirs = None
    contents = [float(store.get("init", 0.0)) for store in stores]
    elec = p.get("elec_stores", [])
    elec_contents = [float(es.get("init", 0.0)) for es in elec]
    p["_elec_stores"] = [{k: np.zeros(T) for k in ("charge", "content", "unmet", "discharge")} for _ in elec]
    carrier_contents = {}
    starts = [0] + [t for t in range(1, T) if months[t] != months[t - 1]] + [T]
    for a, b in zip(starts[:-1], starts[1:]):
        e = min(T, b + int(round(24 / float(p.get("_dt", 1.0)))) * int(extra_days))
        sub = dict(p)
        sub.pop("store", None)
        sub["stores"] = [dict(store, init=contents[k], **({"outflow": list(store["outflow"][a:e])}
                                                          if "outflow" in store else {}))
                         for k, store in enumerate(stores)]
        sub["elec_stores"] = [dict(es, init=elec_contents[k],
                                   **{key: list(es[key][a:e]) for key in ("outflow", "inflow") if key in es})
                              for k, es in enumerate(elec)]
        if e < T:
            for store in sub["stores"]:
                store["end_empty"] = False
        if "elec_demand" in p:
            sub["elec_demand"] = list(p["elec_demand"][a:e])
        sub_units = [dict(u, qmax=u["qmax"][a:e], elec=u["elec"][a:e]) for u in units]
        sub["carriers"] = [dict(n, demand=list(n["demand"][a:e]), init=carrier_contents.get(n["name"], 0.0))
                           for n in p.get("carriers", [])]
        sub["_cunits"] = [dict(k, qmax=k["qmax"][a:e], elec=k["elec"][a:e]) for k in p.get("_cunits", [])]
        qm, stm, lines, msg = solve_optimum(sub, demands[:, a:e], spot[a:e], sub_units)
        if qm is None:
            return None, None, None, "month from hour %d: %s" % (a, msg)
        q[:, a:b] = qm[:, : b - a]
        if "_mip_gap" in sub:
            p["_mip_gap"] = max(p.get("_mip_gap", 0.0), sub["_mip_gap"])
        for name, content in sub["_cstores"].items():
            carrier_contents[name] = float(content[b - a - 1])
        for name, short in sub["_cunmet"].items():
            p.setdefault("_cunmet", {}).setdefault(name, np.zeros(T))[a:b] = short[: b - a]
        if p.get("electrolysers"):
            if not p.get("_els"):
                p["_els"] = [{k: np.zeros(T) for k in ("elec", "made", "on")} for _ in p["electrolysers"]]
            for j, x in enumerate(sub["_els"]):
                for k in x:
                    p["_els"][j][k][a:b] = x[k][: b - a]
        if p.get("_cunits"):
            if p.get("_cu") is None:
                p["_cu"] = np.zeros((len(p["_cunits"]), T))
            p["_cu"][:, a:b] = sub["_cu"][:, : b - a]
        for key, shape in (("_power_flows", (len(directions(p.get("power_lines", []))), T)), ("_elec_unmet", (T,))):
            if p.get(key) is None:
                p[key] = np.zeros(shape)
            p[key][..., a:b] = sub[key][..., : b - a]
        if sub.get("_unmet") is not None:
            if p.get("_unmet") is None:
                p["_unmet"] = np.zeros(T)
            p["_unmet"][a:b] = sub["_unmet"][: b - a]
        dirs, fm = lines
        if flows is None:
            flows = np.zeros((len(dirs), T))
        flows[:, a:b] = fm[:, : b - a]
        for j in range(len(stores)):
            for k in st[j]:
                st[j][k][a:b] = stm[j][k][: b - a]
            contents[j] = float(stm[j]["content"][b - a - 1])
        for j in range(len(elec)):
            for k in p["_elec_stores"][j]:
                p["_elec_stores"][j][k][a:b] = sub["_elec_stores"][j][k][: b - a]
            elec_contents[j] = float(sub["_elec_stores"][j]["content"][b - a - 1])
    return q, st, (dirs, flows), "ok"


def solve_order(p, demand, units):
    U, T = len(units), len(demand)
    order = p["order"]
    per_hour = len(order) > 0 and isinstance(order[0], list)
    q = np.zeros((U, T))
    for t in range(T):
        rest = demand[t]
        for u in (order[t] if per_hour else order):
            take = min(rest, float(units[u]["qmax"][t]))
            q[u, t] = take
            rest -= take
        if rest > 1e-9:
            return None, None, None, "infeasible: demand %.6g MW not met in hour %d" % (rest, t)
    return q, None, None, "ok"


def line_results(lines, dirs, flows, months, dt=1.0):
    """Each line's answer entry: the hourly flows of its directions and their month sums."""
    T = len(months)
    out = []
    for k, ln in enumerate(lines):
        r = {"name": ln.get("name", "line %d" % k)}
        for key in ("ab", "ba"):
            flow, loss = np.zeros(T), np.zeros(T)
            for j, (lk, dk, _, _, _, l) in enumerate(dirs):
                if lk == k and dk == key:
                    flow, loss = flows[j], np.full(T, l)
            r[key] = flow.tolist()
            r[key + "_month"] = month_sums(flow * dt, months)
            r["loss_" + key + "_month"] = month_sums(loss * dt, months)
        out.append(r)
    return out


def in_steps(p):
    """The problem with every hourly series repeated for the steps of its hour (step_hours
    below 1), the step length kept as "_dt"."""
    dt = float(p.get("step_hours", 1.0))
    p["_dt"] = dt
    if dt == 1.0:
        return p
    n = int(round(1.0 / dt))
    if abs(n * dt - 1.0) > 1e-9:
        raise ValueError("step_hours must divide the hour")

    def rep(v):
        return np.repeat(np.asarray(v, dtype=float), n).tolist() if isinstance(v, list) else v

    p["spot"] = rep(p["spot"])
    if "elec_demand" in p:
        p["elec_demand"] = rep(p["elec_demand"])
    if "demand" in p:
        p["demand"] = rep(p["demand"])
    for site in p.get("sites", []):
        site["demand"] = rep(site["demand"])
    for unit in p["units"]:
        for key in ("qmax", "elec"):
            if key in unit:
                unit[key] = rep(unit[key])
        if "heat_pump" in unit:
            for key in ("source_in", "source_out"):
                unit["heat_pump"][key] = rep(unit["heat_pump"][key])
    for es in p.get("elec_stores", []):
        for key in ("outflow", "inflow"):
            if key in es:
                es[key] = rep(es[key])
    for store in stores_of(p):
        if "outflow" in store:
            store["outflow"] = rep(store["outflow"])
    for carrier in p.get("carriers", []):
        carrier["demand"] = rep(carrier["demand"])
    for k in p.get("carrier_units", []):
        for key in ("qmax", "elec"):
            k[key] = rep(k[key])
    for w in p.get("power_units", []):
        w["pmax"] = rep(w["pmax"])
    return p


def answer(p):
    p = in_steps(p)
    dt = p["_dt"]
    spot = np.asarray(p["spot"], dtype=float)
    T = len(spot)
    try:
        demands = site_demands(p, T)
    except ValueError as e:
        return {"status": "error", "message": str(e)}
    units = prepared_units(p["units"], T)
    # The power units and the rejection are carrier units of no carrier: a power unit
    # sells what it makes, the rejection takes heat of site 0 for nothing.
    extra = [{"name": w.get("name", ""), "carrier": None, "qmax": w["pmax"], "gas": 0, "elec": 1,
              "site": int(w.get("site", 0)), "transmit_elec": w.get("transmit_elec", True)}
             for w in p.get("power_units", [])]
    if float(p.get("dump_capacity", 0)) > 0:
        extra.append({"name": "rejected", "carrier": None, "qmax": float(p["dump_capacity"]), "gas": 0, "elec": 0,
                      "heat": 1, "site": int(p.get("dump_site", 0))})
    p["_cunits"] = prepared_units(p.get("carrier_units", []) + extra, T)
    if p.get("mode", "optimum") == "order":
        if len(demands) != 1 or p.get("lines"):
            return {"status": "error", "message": "the fixed order is for one site"}
        q, st, lines, msg = solve_order(p, demands[0], units)
    elif p.get("by_months") is not None:
        q, st, lines, msg = solve_by_months(p, demands, spot, units, hour_months(p["start"], T, dt),
                                            p["by_months"].get("extra_days", 0))
    else:
        q, st, lines, msg = solve_optimum(p, demands, spot, units)
    if q is None:
        return {"status": "infeasible", "message": str(msg)}
    G = float(p["gas_price"])
    months = hour_months(p["start"], T, dt)
    out_units, gas_total, revenue, purchase = unit_results(units, q, spot, months, dt)
    result = {
        "status": "ok", "message": msg,
        "cost": gas_total * G - revenue + purchase,
        "gas": gas_total, "gas_cost": gas_total * G,
        "revenue": revenue, "purchase": purchase,
        "units": out_units,
        "months": months.tolist(),
    }
    if st:
        result["store"] = {k: v.tolist() for k, v in st[0].items()}
        if p.get("stores"):
            result["stores"] = [{k: v.tolist() for k, v in x.items()} for x in st]
    if lines is not None and p.get("lines"):
        result["lines"] = line_results(p["lines"], lines[0], lines[1], months, dt)
    if p.get("sites"):
        result["sites"] = [{"name": s.get("name", ""), "demand_month": month_sums(demands[k] * dt, months)}
                           for k, s in enumerate(p["sites"])]
    if p.get("_unmet") is not None:
        result["unmet"] = float(np.sum(p["_unmet"]) * dt)
        result["unmet_hourly"] = np.asarray(p["_unmet"]).tolist()
    if p.get("power_lines"):
        result["power_lines"] = line_results(p["power_lines"], directions(p["power_lines"]), p["_power_flows"], months,
                                             dt)
        result["elec_unmet"] = float(np.sum(p["_elec_unmet"]) * dt)
    if p.get("_elec_stores"):
        result["elec_stores"] = [{k: np.asarray(v).tolist() for k, v in x.items()} for x in p["_elec_stores"]]
        result["outflow_unmet"] = float(sum(np.sum(x["unmet"]) for x in p["_elec_stores"]))
    if st and any("outflow" in x for x in stores_of(p)):
        result["outflow_unmet"] = result.get("outflow_unmet", 0.0) + float(sum(np.sum(x["unmet"]) for x in st) * dt)
    if p.get("_cunits"):
        made = np.asarray(p["_cu"]) * dt
        result["carrier_units"] = []
        for j, k in enumerate(p["_cunits"]):
            elec = made[j] * k["elec"]
            gas = float(made[j].sum()) * float(k["gas"])
            result["cost"] += gas * G + float((-elec * spot).sum())
            result["gas"] += gas
            result["gas_cost"] += gas * G
            result["revenue"] += float((np.maximum(elec, 0) * spot).sum())
            result["purchase"] += float((np.maximum(-elec, 0) * spot).sum())
            result["carrier_units"].append({"name": k.get("name", ""), "made": float(made[j].sum()), "gas": gas,
                                            "elec": float(elec.sum()),
                                            "heat": float(made[j].sum()) * float(k.get("heat", 0))})
    if p.get("_cunmet"):
        result["carrier_unmet"] = {name: float(np.sum(x) * dt) for name, x in p["_cunmet"].items()}
    if "_mip_gap" in p:
        result["mip_gap"] = p["_mip_gap"]
    if p.get("electrolysers"):
        result["electrolysers"] = []
        for e, x in zip(p["electrolysers"], p["_els"]):
            purchase = float((x["elec"] * spot).sum()) * dt
            result["cost"] += purchase
            result["purchase"] += purchase
            result["electrolysers"].append({"name": e.get("name", ""), "elec": float(x["elec"].sum()) * dt,
                                            "made": float(x["made"].sum()) * dt, "hours": int(x["on"].sum()),
                                            "idle_hours": int(((x["on"] > 0.5) & (x["made"] < 1e-6)).sum())})
    if p.get("_capacities"):
        result["capacities"] = p["_capacities"]
        result["cost"] += sum(float(u["cap_cost"]) * p["_capacities"][u["name"]]
                              for u in p["units"] if "cap_cost" in u)
    return result


if __name__ == "__main__":
    serve(answer, sys.argv)
