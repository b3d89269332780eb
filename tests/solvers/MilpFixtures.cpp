/*
 * Describes small energy plants as plain data and gets their lowest cost by independent routes. A
 * plant goes either into the engine through BuildMilpEngine, or as JSON into a Python model that
 * scipy solves, so the two objectives can be compared. LP files are judged separately by scipy,
 * cbc and glpsol, each run as a child process with a time limit. Series in a plant hold N + 1
 * entries: index 0 is the state before the period, and the Python model covers steps 1 to N - 1.
 * The objective functions report failure as NaN with an error text.
 */
#include "tests/solvers/MilpFixtures.h"

#include "platform/rtl/DateUtils.h"
#include "tests/support/SystemPython.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include <cmath>
#include <limits>

namespace kx::test {

namespace {

// An empty vector becomes an empty array, which the script's "if" reads as false. That is how a
// balance without demand, or a dump or supply without cost, reaches the reference: nothing is
// added to the balance, or the cost is 0.
QJsonArray MilpSeries(const std::vector<double>& v)
{
    QJsonArray a;
    for (double x : v) a.append(x);
    return a;
}

// The same system written from its physics: per step and unit an on/off binary and a
// fill between the lowest and the full load; balances per node and energy type.
const char* const MilpReferenceScript = R"PY(
import json, sys
import numpy as np
from scipy.optimize import milp, LinearConstraint, Bounds

p = json.load(sys.stdin)
N, L = p["N"], p["L"]
steps = range(1, N)          # modelled steps
lb, ub, integ, cost, rows = [], [], [], [], []

def var(lo=0.0, hi=np.inf, binary=False, c=0.0):
    lb.append(lo); ub.append(1.0 if binary else hi); integ.append(1 if binary else 0); cost.append(c)
    return len(cost) - 1

def row(terms, lo, hi):
    rows.append((terms, lo, hi))

# balance[(node, type, t)] = list of (var, coefficient); rhs likewise
bal, rhs = {}, {}
def add(node, typ, t, j, a):
    bal.setdefault((node, typ, t), []).append((j, a))
def addrhs(node, typ, t, v):
    rhs[(node, typ, t)] = rhs.get((node, typ, t), 0.0) + v

for b in p["balances"]:
    n, ty = b["node"], b["type"]
    for t in steps:
        if b["demand"]:
            addrhs(n, ty, t, b["demand"][t])
        if b["supply"]:
            c = b["supplyCost"][t] if b["supplyCost"] else 0.0
            add(n, ty, t, var(c=c * L), 1.0)
        if b["dump"]:
            c = b["dumpCost"][t] if b["dumpCost"] else 0.0
            add(n, ty, t, var(c=c * L), -1.0)

for s in p["stores"]:
    n, ty, cap = s["node"], s["type"], s["cap"]
    r = (s["lossFull"] - s["lossEmpty"]) / cap if s["lossFull"] > 0 else 0.0
    content = [var(hi=cap) for t in range(N)]
    row([(content[0], 1.0)], min(cap, max(0.0, s["init"])), min(cap, max(0.0, s["init"])))
    row([(content[N - 1], 1.0)], min(cap, max(0.0, s["ultimo"])), np.inf)
    for t in steps:
        add(n, ty, t, content[t - 1], 1.0 / L)
        add(n, ty, t, content[t], -1.0 / L - r)
        if s["lossFull"] > 0 and s["lossEmpty"] > 0:
            addrhs(n, ty, t, s["lossEmpty"])

for tr in p["transmissions"]:
    ty = tr["type"]
    for t in steps:
        addrhs(tr["to"], ty, t, tr["loss"])
        j = var(hi=tr["max"], c=tr["cost"])
        add(tr["from"], ty, t, j, -1.0)
        add(tr["to"], ty, t, j, 1.0)

ignored = p["ignored"]
for u in p["units"]:
    on = {t: var(binary=True) for t in steps}
    fill = {t: var(hi=1.0) for t in steps}
    peak = var(c=u["peakCost"]) if u["peakCost"] is not None else None
    for t in steps:
        if u["partial"]:
            row([(fill[t], 1.0), (on[t], -1.0)], -np.inf, 0.0)
        else:
            row([(fill[t], 1.0)], 0.0, 0.0)      # full load or off
        if u["mustRun"]:
            row([(on[t], 1.0)], 1.0, 1.0)
        for i, ln in enumerate(u["lines"]):
            low = ln["low"] if u["partial"] else ln["full"]
            terms = [(on[t], low), (fill[t], ln["full"] - low)]
            cost[on[t]] += ln["price"] * low * L
            cost[fill[t]] += ln["price"] * (ln["full"] - low) * L
            if i == 0 and peak is not None:
                row([(peak, 1.0)] + [(j, -a) for j, a in terms], 0.0, np.inf)
            if ignored[ln["type"]]:
                continue
            sign = -1.0 if ln["input"] else 1.0
            for j, a in terms:
                add(u["node"], ln["type"], t, j, sign * a)
    # on(t) - on(t-1) = start(t) - stop(t), on(0) from the state before the period
    prev = None
    for t in steps:
        st, sp = var(binary=True, c=u["startCost"]), var(binary=True, c=u["stopCost"])
        terms = [(on[t], 1.0), (st, -1.0), (sp, 1.0)]
        init = 0.0
        if prev is None:
            init = 1.0 if u["initDelta"] > 0 else 0.0
        else:
            terms.append((prev, -1.0))
        row(terms, init, init)
        prev = on[t]

for key in set(bal) | set(rhs):
    v = rhs.get(key, 0.0)
    row(bal.get(key, []), v, v)

A = np.zeros((len(rows), len(cost)))
for i, (terms, lo, hi) in enumerate(rows):
    for j, a in terms:
        A[i, j] += a
res = milp(c=np.array(cost), constraints=[LinearConstraint(A, [r[1] for r in rows], [r[2] for r in rows])],
           integrality=np.array(integ), bounds=Bounds(lb, ub), options={"mip_rel_gap": 1e-9})
if res.status != 0:
    print("FAILED", res.message)
    sys.exit(1)
print(repr(res.fun))
)PY";

// An LP file read by the format's rules: sections, rows over several lines (a row
// starts with "name:"), terms with their signs, every form of bound, binaries and
// generals; names and numbers are checked as the format defines them.
const char* const LpFileScript = R"PY(
import math, re, sys
import numpy as np
from scipy.optimize import milp, LinearConstraint, Bounds

NAME = re.compile(r'^[A-Za-z!"#$%&\'(),;?@_`{}~][A-Za-z0-9!"#$%&\'(),.;?@_`{}~]{0,254}$')
NUM = re.compile(r'^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$')
raw = open(sys.argv[1], 'rb').read()
assert all(b < 128 for b in raw), "not 7-bit text"
text = raw.decode('ascii')
assert text.endswith('\r\n') and '\n' not in text.replace('\r\n', ''), "line ends"
lines = text.split('\r\n')[:-1]
KEYS = {'minimize': 'obj', 'subject to': 'rows', 'bounds': 'bounds', 'binaries': 'bin', 'generals': 'gen', 'end': 'end'}
sec, parts = None, {k: [] for k in KEYS.values()}
for ln in lines:
    k = KEYS.get(ln.strip().lower())
    if k:
        sec = k
        continue
    parts[sec].append(ln)
names, col = [], {}
def var(n):
    assert NAME.match(n) and not re.match(r'^[eE]([0-9eE]|$)', n), "bad name " + n
    if n not in col:
        col[n] = len(names); names.append(n)
    return col[n]
def num(t):
    assert NUM.match(t), "bad number " + t
    v = float(t); assert math.isfinite(v); return v
def terms(toks):
    out, sign, coef = [], 1.0, None
    for t in toks:
        if t in '+-': sign = -sign if t == '-' else sign
        elif NUM.match(t): coef = num(t)
        else:
            out.append((var(t), sign * (1.0 if coef is None else coef))); sign, coef = 1.0, None
    assert coef is None
    return out
otoks = ' '.join(parts['obj']).split()
assert otoks[0] == 'OBJ:'
obj = terms(otoks[1:])
rows, cur = [], None
for t in ' '.join(parts['rows']).split():
    if t.endswith(':'):
        cur = []; rows.append(cur)
    else:
        cur.append(t)
A_rows = []
for r in rows:
    i = next(i for i, t in enumerate(r) if t in ('<=', '>=', '='))
    rhs_toks = r[i + 1:]
    rhs = num(''.join(rhs_toks))
    A_rows.append((terms(r[:i]), r[i], rhs))
bounds = {}
for ln in parts['bounds']:
    t = ln.split()
    if len(t) == 2 and t[1] == 'free':
        bounds[var(t[0])] = (-np.inf, np.inf)
    elif len(t) == 3:
        j = var(t[0]); lo, hi = bounds.get(j, (0.0, np.inf)); v = num(t[2])
        bounds[j] = {'<=': (lo, v), '>=': (v, hi), '=': (v, v)}[t[1]]
    else:
        assert len(t) == 5 and t[1] == '<=' and t[3] == '<=', "bound " + ln
        bounds[var(t[2])] = (-np.inf if t[0] == '-inf' else num(t[0]), num(t[4]))
integ = {}
for n in parts['bin']:
    j = var(n.strip()); integ[j] = 1; bounds[j] = (0.0, 1.0)
for n in parts['gen']:
    integ[var(n.strip())] = 1
n = len(names)
c = np.zeros(n)
for j, a in obj: c[j] += a
A = np.zeros((max(len(A_rows), 1), n)); lo = np.full(len(A), -np.inf); hi = np.full(len(A), np.inf)
for i, (ts, op, rhs) in enumerate(A_rows):
    for j, a in ts:
        assert A[i, j] == 0, "a row names a variable twice"
        A[i, j] = a
    if op in ('>=', '='): lo[i] = rhs
    if op in ('<=', '='): hi[i] = rhs
lb = [bounds.get(j, (0.0, np.inf))[0] for j in range(n)]
ub = [bounds.get(j, (0.0, np.inf))[1] for j in range(n)]
res = milp(c=c, constraints=[LinearConstraint(A, lo, hi)], integrality=np.array([integ.get(j, 0) for j in range(n)]),
           bounds=Bounds(lb, ub), options={"mip_rel_gap": 1e-9})
if res.status != 0:
    print("FAILED", res.message); sys.exit(1)
print(repr(res.fun))
)PY";

}  // namespace

// Translates the plant into an engine that the caller then owns. Types and nodes come first,
// because everything after them refers to them by index. Ignored must be as long as Types, and a
// series that is not empty must hold N + 1 values, since the loops read up to index N without a
// check.
std::unique_ptr<TeEngCalculation> BuildMilpEngine(const TMilpPlant& p)
{
    auto eng = std::make_unique<TeEngCalculation>();
    eng->SetNumberOfPeriods(p.N);
    eng->SetPeriodLength(p.L);
    eng->SetCalcStartTime(EncodeDate(2026, 1, 1));
    for (size_t i = 0; i < p.Types.size(); ++i) {
        // Later calls use the plant's type numbers directly as engine indexes, for instance in
        // Items(l.Type), so the types have to be added in the order of p.Types.
        const int32_t e = eng->AddEnergyType(p.Types[i]);
        // An ignored type gets no balance. The reference skips its lines in the same way, so such
        // an energy can be used without a source and counts just through its price.
        if (p.Ignored[i]) eng->EnergyTypes().Items(e)->SetIgnoreWhenDistributingEnergy(true);
    }
    for (int32_t n = 0; n < p.Nodes; ++n) eng->AddNode(QStringLiteral("Site %1").arg(n + 1));
    for (const TMilpBalance& b : p.Balances) {
        // A balance may have a dump or a supply and no demand, as the electricity of the CHP plant
        // does; then no demand object is created.
        if (!b.Demand.empty()) {
            TeEngDemand* d = eng->AddDemand(b.Node, b.Type, true, false, 0.0);
            for (int32_t k = 0; k <= p.N; ++k) d->SetDE(k, b.Demand[size_t(k)]);
        }
        if (b.Dump) {
            TeEngDump* d = eng->AddDump(b.Node, b.Type, true, true, 0.0);
            // Without a series the dump keeps the engine's own cost, while the reference counts 0.
            if (!b.DumpCost.empty())
                for (int32_t k = 0; k <= p.N; ++k) d->SetCost(k, b.DumpCost[size_t(k)]);
        }
        if (b.Supply) {
            TeEngSupply* s = eng->AddSupply(b.Node, b.Type, true, true, 0.0);
            if (!b.SupplyCost.empty())
                for (int32_t k = 0; k <= p.N; ++k) s->SetCost(k, b.SupplyCost[size_t(k)]);
        }
    }
    for (const TMilpStore& s : p.Stores) {
        TeEngStorage* st = eng->AddStorage(s.Node, s.Type, true, false, s.Cap);
        // Content at index 0 is the content before the first step. The reference fixes its first
        // content to the same value, held between 0 and the capacity.
        st->SetSTu(0, s.Init);
        // In the reference this is a lower limit on the content of step N - 1, the last one
        // modelled, so a plan cannot gain by emptying the store at the end.
        st->SetUltimoMaxDesired(s.Ultimo);
        // The reference uses the same condition and lets the loss grow linearly with the content.
        // For a capacity of 40 with losses of 0.1 empty and 0.5 full, the slope is 0.4 / 40 =
        // 0.01, so a half full store loses 0.1 + 20 * 0.01 = 0.3.
        if (s.LossFull > 0) st->SetLoss(s.LossEmpty, s.LossFull);
    }
    for (const TMilpTransmission& t : p.Transmissions) {
        TeEngTransmission* tr = eng->AddTransmission(t.Type, t.From, t.To, false, nullptr);
        for (int32_t k = 0; k <= p.N; ++k) {
            tr->SetTRmax(k, t.Max);
            // The reference adds this loss to the receiving node's demand as a constant, whatever
            // the flow: it is due even in a step where nothing is sent.
            tr->SetLoss(k, t.Loss);
            if (t.Cost != 0) tr->SetCost(k, t.Cost);
        }
    }
    // Gives the units consecutive order numbers in the plant's sequence.
    int32_t order = 0;
    for (const TMilpUnit& mu : p.Units) {
        TeEngEnergyConversionUnit* u = eng->AddEnergyConversionUnit(mu.Node, mu.Name, order++);
        for (const TMilpLine& l : mu.Lines) {
            TeEngEnergyType* et = eng->EnergyTypes().Items(l.Type);
            // The cast gives both branches of the conditional one common pointer type. The two
            // load points are passed with full load first and the low load second.
            TeEngBaseDataLoads* line = l.Input ? static_cast<TeEngBaseDataLoads*>(u->AddInput(et, 2, {l.Full, l.Low}))
                                               : u->AddOutput(et, 2, {l.Full, l.Low});
            // The price belongs to a line, not to the unit: a boiler pays for its gas line, and
            // its heat line has price 0.
            line->SetStaticCost(l.Price);
        }
        u->SetAllowPartialLoad(mu.Partial);
        // Without partial load the unit is either off or at full load. The reference gets the same
        // by using the full load as the low point and fixing the fill to 0.
        if (!mu.Partial) u->SetMinDelta(1.0);
        if (mu.MustRun) u->SetMustRunAllPeriods(true);
        for (int32_t k = 0; k <= p.N; ++k) {
            u->SetStartCost(k, mu.StartCost);
            u->SetStopCost(k, mu.StopCost);
        }
        // The state before the first step decides about the first start. The reference takes a
        // value above 0 as running, so such a unit pays no start cost in step 1, and one at 0 does
        // if it runs there.
        u->SetDelta(0, mu.InitDelta);
        // EngInfinite is passed on unchanged here, whereas the JSON form turns it into null.
        u->SetPeakCost(mu.PeakCost);
    }
    return eng;
}

// Writes the plant for the reference script, which looks the values up by these keys; a key
// renamed here must be renamed in the script too. Types are sent as numbers with their ignored
// flags, without their names.
QByteArray MilpPlantJson(const TMilpPlant& p)
{
    QJsonObject o;
    o["N"] = p.N;
    o["L"] = p.L;
    QJsonArray ignored;
    for (bool b : p.Ignored) ignored.append(b);
    o["ignored"] = ignored;
    QJsonArray balances;
    for (const TMilpBalance& b : p.Balances)
        balances.append(QJsonObject{{"node", b.Node},
                                    {"type", b.Type},
                                    {"demand", MilpSeries(b.Demand)},
                                    {"dump", b.Dump},
                                    {"dumpCost", MilpSeries(b.DumpCost)},
                                    {"supply", b.Supply},
                                    {"supplyCost", MilpSeries(b.SupplyCost)}});
    o["balances"] = balances;
    QJsonArray stores;
    for (const TMilpStore& s : p.Stores)
        stores.append(QJsonObject{{"node", s.Node},
                                  {"type", s.Type},
                                  {"cap", s.Cap},
                                  {"init", s.Init},
                                  {"ultimo", s.Ultimo},
                                  {"lossEmpty", s.LossEmpty},
                                  {"lossFull", s.LossFull}});
    o["stores"] = stores;
    QJsonArray trs;
    for (const TMilpTransmission& t : p.Transmissions)
        trs.append(QJsonObject{
            {"type", t.Type}, {"from", t.From}, {"to", t.To}, {"max", t.Max}, {"loss", t.Loss}, {"cost", t.Cost}});
    o["transmissions"] = trs;
    QJsonArray units;
    for (const TMilpUnit& u : p.Units) {
        QJsonArray lines;
        for (const TMilpLine& l : u.Lines)
            lines.append(QJsonObject{
                {"type", l.Type}, {"input", l.Input}, {"full", l.Full}, {"low", l.Low}, {"price", l.Price}});
        // An infinite peak cost has no JSON number, so it becomes null, which Python reads as
        // None; the script then creates no peak variable for the unit. The first line of a unit is
        // the one a peak cost is measured on, so the order of the lines matters.
        units.append(QJsonObject{{"node", u.Node},
                                 {"lines", lines},
                                 {"partial", u.Partial},
                                 {"mustRun", u.MustRun},
                                 {"startCost", u.StartCost},
                                 {"stopCost", u.StopCost},
                                 {"initDelta", u.InitDelta},
                                 {"peakCost", u.PeakCost == EngInfinite ? QJsonValue() : QJsonValue(u.PeakCost)}});
    }
    o["units"] = units;
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Solves the plant with the Python model and returns its objective. The script is passed on the
// command line and the plant through standard input. On failure the result is NaN, which compares
// unequal to any number, so a caller that overlooks the error text still cannot get a match.
double ReferenceObjective(const TMilpPlant& p, QString& error)
{
    QProcess py;
    // The option -I runs Python isolated, so its environment variables and the user's own package
    // folder have no influence on the result.
    py.start(Python3(), QStringList{QStringLiteral("-I"), QStringLiteral("-c"), QString::fromUtf8(MilpReferenceScript)});
    if (!py.waitForStarted(WaitLimitMs)) {
        error = QStringLiteral("python3 did not start");
        return std::numeric_limits<double>::quiet_NaN();
    }
    py.write(MilpPlantJson(p));
    // json.load reads to the end of its input. Without closing the channel the script would wait
    // for more and the call would run into the time limit.
    py.closeWriteChannel();
    if (!py.waitForFinished(WaitLimitMs) || py.exitCode() != 0) {
        // Both channels are needed: the script prints "FAILED" with the solver's message on
        // standard output, while an exception leaves its trace on standard error.
        error = QString::fromUtf8(py.readAllStandardOutput() + py.readAllStandardError());
        return std::numeric_limits<double>::quiet_NaN();
    }
    bool ok = false;
    // The script prints the number with repr, which keeps enough digits to read the same double
    // back. The trim removes the line end.
    const double v = QString::fromUtf8(py.readAllStandardOutput()).trimmed().toDouble(&ok);
    if (!ok) error = QStringLiteral("no objective from the reference");
    return ok ? v : std::numeric_limits<double>::quiet_NaN();
}

// Reads the LP file with the second script and solves it. That script also asserts the format,
// such as 7-bit text, CRLF line ends, valid names and no variable twice in a row, so a badly
// written file gives NaN and the assertion's trace even if a lenient solver would take it.
double ScipyLpObjective(const QString& lpFile, QString& error)
{
    QProcess py;
    // With -c, the arguments after the script text begin at sys.argv[1], which is where the script
    // expects the path.
    py.start(Python3(), QStringList{QStringLiteral("-I"), QStringLiteral("-c"), QString::fromUtf8(LpFileScript), lpFile});
    // The exit status is checked as well, because the exit code has no meaning after a crash.
    if (!py.waitForFinished(WaitLimitMs) || py.exitStatus() != QProcess::NormalExit || py.exitCode() != 0) {
        error = QString::fromUtf8(py.readAllStandardOutput() + py.readAllStandardError());
        return std::numeric_limits<double>::quiet_NaN();
    }
    bool ok = false;
    const double v = QString::fromUtf8(py.readAllStandardOutput()).trimmed().toDouble(&ok);
    if (!ok) error = QStringLiteral("no objective from scipy");
    return ok ? v : std::numeric_limits<double>::quiet_NaN();
}

bool HaveProgram(const QString& name)
{
    return !QStandardPaths::findExecutable(name).isEmpty();
}

// Solves the LP file with cbc and reads the solution file it writes. Each early return hands back
// what is known so far: nothing after a timeout, just the output if there is no solution file or
// it is empty.
TSolverRun RunCbc(const QString& lpFile)
{
    TSolverRun r;
    const QString sol = lpFile + QStringLiteral(".sol");
    // An older file of the same name would otherwise be read as this run's solution if cbc wrote
    // none.
    QFile::remove(sol);
    QProcess cbc;
    // cbc carries out its arguments in order: read the file, solve, then write the solution to the
    // path that follows.
    cbc.start(QStringLiteral("cbc"), QStringList{lpFile, QStringLiteral("solve"), QStringLiteral("solu"), sol});
    if (!cbc.waitForFinished(WaitLimitMs)) return r;
    r.Output = QString::fromUtf8(cbc.readAllStandardOutput() + cbc.readAllStandardError());
    QFile f(sol);
    if (!f.open(QIODevice::ReadOnly)) return r;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty()) return r;
    // "Optimal - objective value 123.45"
    const QString head = lines.front().trimmed();
    // The first word is the status and the last one the objective: the line above gives "Optimal"
    // and 123.45. A last word that is not a number gives 0, so the objective counts only together
    // with Ok.
    r.Status = head.section(QLatin1Char(' '), 0, 0);
    r.Objective = head.section(QLatin1Char(' '), -1).toDouble();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QStringList cols = lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // cbc puts "**" before some entries; taking it off brings the name back to column 1 and
        // the value to column 2.
        if (!cols.isEmpty() && cols.front() == QLatin1String("**")) cols.removeFirst();
        // The columns are index, name and value, so a line "3 x 2.5 0" stores 2.5 under "x". Names
        // that the file does not list get no entry.
        if (cols.size() >= 3) r.Values[cols[1]] = cols[2].toDouble();
    }
    r.Ok = r.Status == QLatin1String("Optimal");
    return r;
}

// With --check glpsol reads the problem and stops before solving, so a true result speaks for the
// format and not for a solution. After a timeout the log is left as the caller passed it.
bool GlpsolAccepts(const QString& lpFile, QString& log)
{
    QProcess g;
    g.start(QStringLiteral("glpsol"), QStringList{QStringLiteral("--check"), QStringLiteral("--lp"), lpFile});
    if (!g.waitForFinished(WaitLimitMs)) return false;
    log = QString::fromUtf8(g.readAllStandardOutput() + g.readAllStandardError());
    return g.exitStatus() == QProcess::NormalExit && g.exitCode() == 0;
}

// --- fixtures ------------------------------------------------------------------------------------

namespace {

// A repeatable series without random numbers: a sine wave plus a small step that returns every
// three entries. Values stay between base - swing and base + swing + 0.5. With base 8, swing 3 and
// phase 0, entry 0 is 8.0 and entry 1 is 8 + 3 * sin(0.7) + 0.25, about 10.18.
std::vector<double> MilpProfile(int32_t N, double base, double swing, double phase)
{
    std::vector<double> v(size_t(N) + 1);
    for (int32_t k = 0; k <= N; ++k)
        v[size_t(k)] = base + swing * std::sin(0.7 * double(k) + phase) + 0.25 * double(k % 3);
    return v;
}

// Sets the type numbers that the plants below use as bare figures: 0 heat, 1 gas, 2 electricity.
// Gas is the ignored type, so fuel needs no supply and enters the objective through the line
// prices.
TMilpPlant MilpBase(int32_t N)
{
    TMilpPlant p;
    p.N = N;
    p.Types = {QStringLiteral("Heat"), QStringLiteral("Gas"), QStringLiteral("El")};
    p.Ignored = {false, true, false};
    return p;
}

}  // namespace

TMilpUnit MilpBoiler(int32_t node, const QString& name, double qMax, double qLow, double eta, double price)
{
    TMilpUnit u;
    u.Node = node;
    u.Name = name;
    u.Lines = {TMilpLine{0, false, qMax, qLow, 0.0}, TMilpLine{1, true, qMax / eta, qLow / eta, price}};
    return u;
}

// The simplest plant, with neither store nor dump, so the boiler has to follow the demand exactly.
// It can, since its low load is 0 and the demand is at most 8 + 3 + 0.5 = 11.5, below its 15.
TMilpPlant BoilerPlant(int32_t N)
{
    TMilpPlant p = MilpBase(N);
    p.Balances.push_back(MilpDemand(0, 0, MilpProfile(N, 8.0, 3.0, 0.0)));
    p.Units.push_back(MilpBoiler(0, QStringLiteral("Boiler"), 15.0, 0.0, 0.9, 30.0));
    return p;
}

// Joins heat and electricity through a CHP unit, with a heat store and a boiler beside it. At full
// load the unit burns 26 * 30 = 780 of gas; selling 10 of electricity at 55 leaves 230 for 12 of
// heat, about 19.2 each, against 35 / 0.92 = 38.04 from the boiler. A lower electricity price
// narrows that gap.
TMilpPlant ChpBoilerStorePlant(int32_t N)
{
    TMilpPlant p = MilpBase(N);
    p.Balances.push_back(MilpDemand(0, 0, MilpProfile(N, 11.0, 5.0, 0.3)));
    // The demand is empty on purpose: electricity is just sold through the dump and bought through
    // the supply.
    TMilpBalance el = MilpDemand(0, 2, {});
    el.Dump = el.Supply = true;
    // Electricity sold at the market price (a revenue) and bought at a mark-up.
    el.SupplyCost = MilpProfile(N, 55.0, 20.0, 1.1);
    // The loop variable is a reference, and the order inside matters: the sales price is taken
    // before the mark-up is added. A market price of 55 gives a dump cost of -55 and a supply cost
    // of 62, so buying in order to sell loses 7 per unit and the objective stays bounded.
    for (double& c : el.SupplyCost) {
        el.DumpCost.push_back(-c);
        c += 7.0;
    }
    p.Balances.push_back(el);
    p.Stores.push_back(TMilpStore{0, 0, 40.0, 10.0, 10.0, 0.1, 0.5});
    TMilpUnit chp;
    chp.Name = QStringLiteral("CHP");
    // The low load is half the full load on each line, so the efficiency is the same at both
    // points: 22 / 26 and 11 / 13.
    chp.Lines = {TMilpLine{0, false, 12.0, 6.0, 0.0}, TMilpLine{2, false, 10.0, 5.0, 0.0},
                 TMilpLine{1, true, 26.0, 13.0, 30.0}};
    chp.StartCost = 20.0;
    p.Units.push_back(chp);
    p.Units.push_back(MilpBoiler(0, QStringLiteral("Boiler"), 15.0, 0.0, 0.92, 35.0));
    return p;
}

TMilpPlant TwoSitePlant(int32_t N)
{
    TMilpPlant p = MilpBase(N);
    p.Nodes = 2;
    p.Balances.push_back(MilpDemand(0, 0, MilpProfile(N, 5.0, 1.0, 0.0)));
    p.Balances.push_back(MilpDemand(1, 0, MilpProfile(N, 10.0, 4.0, 2.0)));
    p.Transmissions.push_back(TMilpTransmission{0, 0, 1, 8.0, 0.3, 0.5});
    p.Units.push_back(MilpBoiler(0, QStringLiteral("Cheap boiler"), 20.0, 0.0, 0.9, 20.0));
    p.Units.push_back(MilpBoiler(1, QStringLiteral("Dear boiler"), 20.0, 0.0, 0.9, 50.0));
    return p;
}

// A unit that has to run at its full 6 in each step while the demand can fall to about 4. Its low
// load of 3 has no effect, because partial load is switched off.
TMilpPlant MustRunPlant(int32_t N)
{
    TMilpPlant p = MilpBase(N);
    TMilpBalance heat = MilpDemand(0, 0, MilpProfile(N, 8.0, 4.0, 0.5));
    // Takes the surplus when the demand is below 6; without it such a step would have no solution.
    heat.Dump = true;
    p.Balances.push_back(heat);
    TMilpUnit mr = MilpBoiler(0, QStringLiteral("Must run"), 6.0, 3.0, 0.85, 40.0);
    mr.Partial = false;
    mr.MustRun = true;
    p.Units.push_back(mr);
    p.Units.push_back(MilpBoiler(0, QStringLiteral("Boiler"), 15.0, 0.0, 0.9, 30.0));
    return p;
}

TMilpPlant StartCostPlant(int32_t N)
{
    TMilpPlant p = MilpBase(N);
    std::vector<double> demand(size_t(N) + 1);
    const double pattern[] = {6.0, 2.0, 2.5, 8.0, 9.0, 1.0, 7.0, 0.5, 0.5, 0.5, 6.5, 9.5};
    // The pattern has 12 entries and repeats, so index 12 gets 6.0 again and any N works.
    for (int32_t k = 0; k <= N; ++k) demand[size_t(k)] = pattern[size_t(k) % 12];
    TMilpBalance heat = MilpDemand(0, 0, demand);
    // Lets the base boiler stay on at 4 while the demand is lower; the surplus is dumped at no
    // cost.
    heat.Dump = true;
    p.Balances.push_back(heat);
    TMilpUnit a = MilpBoiler(0, QStringLiteral("Base boiler"), 10.0, 4.0, 0.9, 20.0);
    a.StartCost = 40.0;
    a.StopCost = 5.0;
    p.Units.push_back(a);
    p.Units.push_back(MilpBoiler(0, QStringLiteral("Peak boiler"), 10.0, 0.0, 0.9, 45.0));
    return p;
}

// Makes a balance that has just a demand; the plants switch on dump or supply afterwards where
// they need it. An empty vector means no demand.
TMilpBalance MilpDemand(int32_t node, int32_t type, std::vector<double> demand)
{
    TMilpBalance b;
    b.Node = node;
    b.Type = type;
    b.Demand = std::move(demand);
    return b;
}

}  // namespace kx::test
