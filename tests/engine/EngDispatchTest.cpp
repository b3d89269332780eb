// The dispatch of small plants: merit order, closed energy balances at every step,
// costs equal to the LP optimum of each step (scipy), identical results with the
// snapshot undo and with the plain walk of the list.
#include "engine/EngCalculation.h"
#include "tests/engine/EnginePlants.h"
#include "tests/engine/EngTestSupport.h"
#include "tests/engine/SnapshotUndo.h"

#include <gtest/gtest.h>

#include <QtCore/QTextStream>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace kx {
namespace {

using namespace test;

double HeatOut(const TPlant& p, const TeEngEnergyConversionUnit* u, int32_t k)
{
    const TeEngECUEnergyTypeSpecific* part = u->EnergyTypes().GetItemByEnergyTypeNoAdd(p.Type(p.Heat));
    const double delta = u->GetDelta(k);
    if (!part || !part->Output() || delta < 0.0) return 0.0;
    return part->Output()->GetLoad(k, delta);
}

// Every node's heat balance closes: production + received + supply used = demand +
// sent + dumped + what the storage gained + its losses.
void ExpectClosedHeatBalances(const TPlant& p, int32_t from, int32_t to)
{
    const double L = p.Eng->PeriodLength();
    for (int32_t n = 0; n < p.Eng->Nodes().Count(); ++n) {
        TeEngNode* node = p.Eng->Nodes().Items(n);
        TeEngNodeEnergyTypeSpecific* b = p.Bal(n, p.Heat);
        ASSERT_NE(b, nullptr);
        for (int32_t k = from; k <= to; ++k) {
            double produced = 0.0;
            for (int32_t u = 0; u < node->EnergyConversionUnits().Count(); ++u)
                produced += HeatOut(p, node->EnergyConversionUnits().Items(u), k);
            double stored = 0.0;
            double loss = 0.0;
            if (TeEngStorage* st = b->Storage()) {
                stored = (st->GetSTu(k) - st->GetSTu(k - 1)) / L;
                loss = st->GetLossAt(k, st->GetSTu(k - 1));
                EXPECT_GE(st->GetSTu(k), -1e-9) << "node " << n << " step " << k;
                EXPECT_LE(st->GetSTu(k), st->GetSTmax(k) + 1e-9) << "node " << n << " step " << k;
            }
            const double in = produced + b->GetSumTRapFrom(k);
            const double out = b->GetDE(k) + b->GetSumTRapTo(k) + b->GetSumTRLossFromOther(k) + b->GetDUap(k) +
                               stored + loss;
            EXPECT_NEAR(in, out, 1e-7) << "node " << n << " step " << k;
        }
    }
}

// The cost of the cheapest dispatch of each step from..to without storage (scipy's LP):
// heat of every unit between 0 and its full load (must-run units at full load), dumps
// for free, transmissions within their capacity.
struct TLpUnit {
    int32_t Node;
    double CostPerHeat;
    double QMax;
    bool MustRun;
};

::testing::AssertionResult LpOptimum(const TPlant& p, const std::vector<TLpUnit>& units, int32_t from, int32_t to,
                                     double& total)
{
    const int32_t nodes = p.Eng->Nodes().Count();
    QByteArray input;
    QTextStream s(&input);
    s.setRealNumberPrecision(17);
    s << (to - from + 1) << "\n";
    for (int32_t k = from; k <= to; ++k) {
        // Variables: units, then transmissions, then dumps.
        QStringList cost, lo, hi, node, kind;
        for (const TLpUnit& u : units) {
            cost << QString::number(u.CostPerHeat, 'g', 17);
            lo << QString::number(u.MustRun ? u.QMax : 0.0, 'g', 17);
            hi << QString::number(u.QMax, 'g', 17);
            node << QString::number(u.Node);
            kind << QStringLiteral("u");
        }
        QStringList tr;
        for (int32_t t = 0; t < p.Eng->Transmissions().Count(); ++t) {
            TeEngTransmission* x = p.Eng->Transmissions().Items(t);
            tr << QStringLiteral("%1 %2 %3").arg(x->NodeFrom()->NodeIndex()).arg(x->NodeTo()->NodeIndex())
                      .arg(x->GetTRmax(k), 0, 'g', 17);
        }
        QStringList dumps;
        for (int32_t n = 0; n < nodes; ++n) {
            TeEngNodeEnergyTypeSpecific* b = p.Bal(n, p.Heat);
            dumps << QString::number(b && b->Dump() ? b->GetDUmax(k) : 0.0, 'g', 17);
        }
        QStringList demand;
        for (int32_t n = 0; n < nodes; ++n) demand << QString::number(p.Bal(n, p.Heat)->GetDE(k), 'g', 17);
        s << nodes << " " << units.size() << " " << tr.size() << "\n";
        s << cost.join(' ') << "\n" << lo.join(' ') << "\n" << hi.join(' ') << "\n" << node.join(' ') << "\n";
        for (const QString& t : tr) s << t << "\n";
        s << dumps.join(' ') << "\n" << demand.join(' ') << "\n";
    }
    s.flush();
    const QString script = QStringLiteral(
        "import sys\n"
        "from scipy.optimize import linprog\n"
        "data = sys.stdin.read().split()\n"
        "p = 0\n"
        "def take(f=float):\n"
        "    global p\n"
        "    p += 1\n"
        "    return f(data[p - 1])\n"
        "steps = take(int)\n"
        "total = 0.0\n"
        "for step in range(steps):\n"
        "    nodes = take(int); nu = take(int); nt = take(int)\n"
        "    cost = [take() for i in range(nu)]\n"
        "    lo = [take() for i in range(nu)]\n"
        "    hi = [take() for i in range(nu)]\n"
        "    unode = [take(int) for i in range(nu)]\n"
        "    trs = [(take(int), take(int), take()) for i in range(nt)]\n"
        "    dmax = [take() for i in range(nodes)]\n"
        "    dem = [take() for i in range(nodes)]\n"
        "    c = cost + [0.0] * nt + [0.0] * nodes\n"
        "    bounds = list(zip(lo, hi)) + [(0.0, t[2]) for t in trs] + [(0.0, d) for d in dmax]\n"
        "    A = [[0.0] * len(c) for n in range(nodes)]\n"
        "    for i in range(nu): A[unode[i]][i] += 1.0\n"
        "    for j, (a, b, cap) in enumerate(trs):\n"
        "        A[a][nu + j] -= 1.0\n"
        "        A[b][nu + j] += 1.0\n"
        "    for n in range(nodes): A[n][nu + nt + n] -= 1.0\n"
        "    r = linprog(c, A_eq=A, b_eq=dem, bounds=bounds, method='highs')\n"
        "    if r.status != 0:\n"
        "        print('infeasible', step)\n"
        "        sys.exit(1)\n"
        "    total += r.fun\n"
        "print(repr(total))\n");
    QByteArray out;
    auto ok = RunPython(script, input, out);
    if (!ok) return ok;
    total = out.trimmed().toDouble();
    return ::testing::AssertionSuccess();
}

// The cost of the engine's dispatch at the units' prices per heat.
double DispatchHeatCost(const TPlant& p, const std::vector<TLpUnit>& lp, int32_t from, int32_t to)
{
    double cost = 0.0;
    for (size_t i = 0; i < p.Units.size(); ++i)
        for (int32_t k = from; k <= to; ++k) cost += HeatOut(p, p.Units[i].Unit, k) * lp[i].CostPerHeat;
    return cost;
}

TEST(EngDispatch, EmptyListMakesOnePass)
{
    TPlant p = NewPlant(6);
    AddHeatDemand(p, 0, 3.0);
    TeEngEnergyConversionUnit* u = p.Eng->AddEnergyConversionUnit(0, QStringLiteral("Blocked"), 0);
    for (int32_t k = 0; k <= 6; ++k) u->SetPriority(0, k, EngPriorityBlocked);
    EXPECT_EQ(p.Eng->Calculate(), TCalculationStatus::csOK);
    EXPECT_EQ(p.Eng->GetNumberOfItemsOnStartupList(), 0);
    EXPECT_EQ(p.Eng->Statistics().Passes, 1);
    for (int32_t k = 0; k <= 6; ++k) EXPECT_EQ(u->GetUsedPriority(k), EngPriorityBlocked);
}

// A unit that never runs (it has no lines) keeps -2 and gets the smallest priority over
// its states as used priority in every step.
TEST(EngDispatch, NeverStartedUnitGetsItsSmallestPriority)
{
    TPlant p = NewPlant(6);
    TeEngEnergyConversionUnit* u = p.Eng->AddEnergyConversionUnit(0, QStringLiteral("Idle"), 0);
    u->SetNumberOfPriorityStates(2);
    for (int32_t k = 0; k <= 6; ++k) {
        u->SetPriority(0, k, 20.0 - k);
        u->SetPriority(1, k, 7.0 + k);
    }
    EXPECT_EQ(p.Eng->Calculate(), TCalculationStatus::csOK);
    for (int32_t k = 0; k <= 6; ++k) {
        EXPECT_EQ(u->GetDelta(k), -2.0);
        EXPECT_EQ(u->GetUsedPriority(k), std::min(20.0 - k, 7.0 + k));
    }
}

TEST(EngDispatch, StopRequestEndsAfterThePass)
{
    TPlant p = NewPlant(24);
    AddHeatDemand(p, 0, 5.0, false);
    AddBoiler(p, 0, QStringLiteral("Boiler"), 10.0, 0.9, 30.0);
    int updates = 0;
    p.Eng->SetDataUpdatedCB([&](int32_t level) {
        if (level == 0 && ++updates == 3) p.Eng->SetStopCalculation(true);
    });
    EXPECT_EQ(p.Eng->Calculate(), TCalculationStatus::csStopped);
    // Used priorities were not filled (still those of the set-up).
    int running = 0;
    for (int32_t k = 1; k < 24; ++k)
        if (p.Units[0].Unit->GetDelta(k) >= 0.0) ++running;
    EXPECT_EQ(running, 2);  // two starts committed before the request was read
}

// One boiler: it covers the demand in every step it may start (1 .. N - 1).
TEST(EngDispatch, BoilerCoversTheDemand)
{
    TPlant p = NewPlant(48);
    TeEngDemand* d = AddHeatDemand(p, 0, 6.0);
    const TPlantUnit boiler = AddBoiler(p, 0, QStringLiteral("Boiler"), 12.0, 0.9, 30.0);
    ASSERT_EQ(p.Eng->Calculate(), TCalculationStatus::csOK);
    for (int32_t k = 1; k < 48; ++k) EXPECT_NEAR(HeatOut(p, boiler.Unit, k), d->GetDE(k), 1e-9) << k;
    ExpectClosedHeatBalances(p, 1, 47);
    // The last step is not started by the list: its demand stays open.
    EXPECT_LT(boiler.Unit->GetDelta(48), 0.0);
    // Used priority where it ran: its own.
    EXPECT_DOUBLE_EQ(boiler.Unit->GetUsedPriority(5), 30.0 / 0.9);
}

// Three boilers of different costs and sizes: the cheapest runs first; the costs of the
// dispatch equal the LP optimum step by step.
TEST(EngDispatch, MeritOrderEqualsTheLpOptimum)
{
    TPlant p = NewPlant(72);
    AddHeatDemand(p, 0, 14.0);
    AddBoiler(p, 0, QStringLiteral("Expensive"), 15.0, 0.85, 45.0);
    AddBoiler(p, 0, QStringLiteral("Cheap"), 9.0, 0.95, 25.0);
    AddBoiler(p, 0, QStringLiteral("Middle"), 12.0, 0.9, 32.0);
    ASSERT_EQ(p.Eng->Calculate(), TCalculationStatus::csOK);
    ExpectClosedHeatBalances(p, 1, 71);
    std::vector<TLpUnit> lp;
    for (const TPlantUnit& u : p.Units) {
        const double qMax = u.Unit->EnergyTypes().GetItemByEnergyTypeNoAdd(p.Type(p.Heat))->Output()->GetLoad(1, 1.0);
        const double eta = qMax / u.Unit->EnergyTypes().GetItemByEnergyTypeNoAdd(p.Type(p.Gas))->Input()->GetLoad(1, 1.0);
        lp.push_back(TLpUnit{0, u.FuelPrice / eta, qMax, false});
    }
    for (int32_t k = 1; k < 72; ++k) {
        const double cheap = HeatOut(p, p.Units[1].Unit, k);
        const double middle = HeatOut(p, p.Units[2].Unit, k);
        const double expensive = HeatOut(p, p.Units[0].Unit, k);
        if (middle > 1e-9) {
            EXPECT_NEAR(cheap, 9.0, 1e-9) << k;
        }
        if (expensive > 1e-9) {
            EXPECT_NEAR(middle, 12.0, 1e-9) << k;
        }
    }
    double optimum = 0.0;
    ASSERT_TRUE(LpOptimum(p, lp, 1, 71, optimum));
    EXPECT_NEAR(DispatchHeatCost(p, lp, 1, 71), optimum, 1e-6 * optimum);
}

TEST(EngDispatch, TwoSitesWithATransmission)
{
    TPlant p = NewPlant(48, 2);
    AddHeatDemand(p, 0, 4.0);
    AddHeatDemand(p, 1, 12.0);
    AddBoiler(p, 0, QStringLiteral("Cheap A"), 14.0, 0.95, 24.0);
    AddBoiler(p, 1, QStringLiteral("Boiler B"), 20.0, 0.9, 40.0);
    TeEngTransmission* ab = p.Eng->AddTransmission(p.Heat, 0, 1, false, nullptr);
    for (int32_t k = 0; k <= 48; ++k) ab->SetTRmax(k, 6.0);
    ASSERT_EQ(p.Eng->Calculate(), TCalculationStatus::csOK);
    ExpectClosedHeatBalances(p, 1, 47);
    bool capped = false;
    for (int32_t k = 1; k < 48; ++k) {
        EXPECT_LE(ab->GetTRap(k), 6.0 + 1e-9);
        if (ab->GetTRap(k) > 6.0 - 1e-9) capped = true;
    }
    EXPECT_TRUE(capped);
    std::vector<TLpUnit> lp{{0, 24.0 / 0.95, 14.0, false}, {1, 40.0 / 0.9, 20.0, false}};
    double optimum = 0.0;
    ASSERT_TRUE(LpOptimum(p, lp, 1, 47, optimum));
    EXPECT_NEAR(DispatchHeatCost(p, lp, 1, 47), optimum, 1e-6 * optimum);
}

// Site A's cheap boiler may not hand its heat to other sites; its store starts with 20
// MWh. Whatever A sends to B must come from A's units that may send (none, or a dearer
// boiler), never from the cheap boiler, directly or through the store (the store's
// start content went over the line before: no trial of the cheap boiler held it back).
// The same on the two-node path and the general network rule.
TEST(EngDispatch, OnlyHeatThatMayLeaveTheSiteGoesOverTheLine)
{
    for (const bool sender : {false, true})
    for (const bool lean : {true, false}) {
        SCOPED_TRACE(::testing::Message() << (sender ? "beside a boiler that may send" : "no unit may send")
                                          << (lean ? ", two-node path" : ", network rule"));
        constexpr int32_t N = 48;
        TPlant p = NewPlant(N, 2);
        p.Eng->LeanStoreBalances = lean;
        AddHeatDemand(p, 0, 4.0);
        AddHeatDemand(p, 1, 3.0);
        p.Eng->AddStorage(0, p.Heat, true, false, 30.0)->SetSTu(0, 20.0);
        const TPlantUnit cheap = AddBoiler(p, 0, QStringLiteral("Cheap A"), 14.0, 0.95, 20.0);
        cheap.Unit->EnergyTypes().GetItemByEnergyTypeNoAdd(p.Type(p.Heat))->Output()->SetTransmitToOthersAllowed(false);
        TeEngEnergyConversionUnit* may = nullptr;
        if (sender) may = AddBoiler(p, 0, QStringLiteral("Sender A"), 2.0, 0.95, 30.0).Unit;
        AddBoiler(p, 1, QStringLiteral("Dear B"), 20.0, 0.9, 60.0);
        TeEngTransmission* ab = p.Eng->AddTransmission(p.Heat, 0, 1, false, nullptr);
        TeEngTransmission* ba = p.Eng->AddTransmission(p.Heat, 1, 0, false, nullptr);
        for (int32_t k = 0; k <= N; ++k) {
            ab->SetTRmax(k, 6.0);
            ba->SetTRmax(k, 6.0);
        }
        ASSERT_EQ(p.Eng->Calculate(), TCalculationStatus::csOK);
        ExpectClosedHeatBalances(p, 1, N - 1);
        double sent = 0.0;
        for (int32_t k = 1; k < N; ++k) {
            const double allowed = may ? HeatOut(p, may, k) : 0.0;
            EXPECT_LE(ab->GetTRap(k), allowed + 1e-9) << "step " << k;
            sent += ab->GetTRap(k);
        }
        // The dearer boiler at A is still cheaper than B's: it sends all it makes.
        if (sender) {
            EXPECT_NEAR(sent, 2.0 * (N - 1), 1e-6);
        }
    }
}

// A must-run unit (highest priority, full load only) runs in every step; what the demand
// does not take is dumped.
TEST(EngDispatch, MustRunUnitWithDump)
{
    TPlant p = NewPlant(48);
    TeEngDemand* demand = AddHeatDemand(p, 0, 7.0, false);
    for (int32_t k = 0; k <= 48; ++k) demand->SetDE(k, k % 3 == 0 ? 4.0 : 9.0);
    const TPlantUnit must = AddBoiler(p, 0, QStringLiteral("Must run"), 6.0, 0.9, 50.0);
    TeEngEnergyConversionUnit* mu = must.Unit;
    mu->SetAllowPartialLoad(false);
    mu->SetMinDelta(1.0);
    mu->SetMustRunAllPeriods(true);
    TeEngOutput* out = mu->EnergyTypes().GetItemByEnergyTypeNoAdd(p.Type(p.Heat))->Output();
    for (int32_t k = 0; k <= 48; ++k) {
        mu->SetPriority(0, k, -2000000000.0);
        out->SetDumpAllowed(k, true);
    }
    AddBoiler(p, 0, QStringLiteral("Boiler"), 12.0, 0.9, 30.0);
    p.Eng->AddDump(0, p.Heat, true, false, 100.0);
    ASSERT_EQ(p.Eng->Calculate(), TCalculationStatus::csOK);
    bool dumped = false;
    for (int32_t k = 1; k < 48; ++k) {
        EXPECT_NEAR(HeatOut(p, mu, k), 6.0, 1e-9) << k;
        if (p.Bal(0, p.Heat)->GetDUap(k) > 1e-9) dumped = true;
    }
    EXPECT_TRUE(dumped);
    EXPECT_TRUE(p.Eng->Nodes().HasAnyMustRunUnitsWithOutput(p.Type(p.Heat)));
    ExpectClosedHeatBalances(p, 1, 47);
    std::vector<TLpUnit> lp{{0, 50.0 / 0.9, 6.0, true}, {0, 30.0 / 0.9, 12.0, false}};
    double optimum = 0.0;
    ASSERT_TRUE(LpOptimum(p, lp, 1, 47, optimum));
    EXPECT_NEAR(DispatchHeatCost(p, lp, 1, 47), optimum, 1e-6 * optimum);
}

// CHP, boiler and a heat store: the CHP gives what it can wherever the boiler runs;
// the store takes the CHP's heat at low demand and gives it back later.
TEST(EngDispatch, ChpBoilerAndHeatStore)
{
    TPlant p = NewPlant(96);
    AddElMarket(p, 0);
    AddHeatDemand(p, 0, 6.0);
    p.Eng->AddStorage(0, p.Heat, true, false, 25.0);
    const TPlantUnit chp = AddChp(p, 0, QStringLiteral("CHP"), 8.0, 6.0, 17.0, 20.0, 0.5);
    const TPlantUnit boiler = AddBoiler(p, 0, QStringLiteral("Boiler"), 15.0, 0.9, 40.0);
    ASSERT_EQ(p.Eng->Calculate(), TCalculationStatus::csOK);
    ExpectClosedHeatBalances(p, 1, 95);
    TeEngStorage* st = p.Bal(0, p.Heat)->Storage();
    int chpSteps = 0;
    int boilerSteps = 0;
    bool charged = false;
    for (int32_t k = 1; k < 96; ++k) {
        const double q = HeatOut(p, chp.Unit, k);
        if (q > 1e-9) ++chpSteps;
        // Heat beyond the demand went into the store.
        if (q > p.Bal(0, p.Heat)->GetDE(k) + 1e-9 && st->GetSTu(k) > st->GetSTu(k - 1)) charged = true;
        if (HeatOut(p, boiler.Unit, k) > 1e-9) {
            ++boilerSteps;
            EXPECT_NEAR(q, 8.0, 1e-9) << k;
        }
    }
    EXPECT_EQ(chpSteps, 95);
    EXPECT_GT(boilerSteps, 10);
    EXPECT_TRUE(charged);
}

// A start-up of 2.5 steps: the unit ramps through its start-up codes before it runs.
TEST(EngDispatch, StartupRamp)
{
    TPlant p = NewPlant(48);
    AddHeatDemand(p, 0, 10.0, false);
    const TPlantUnit slow = AddBoiler(p, 0, QStringLiteral("Slow"), 10.0, 0.9, 20.0);
    slow.Unit->AddStartGroupLengths({20});
    slow.Unit->AddStartup(2.5);
    const TPlantUnit quick = AddBoiler(p, 0, QStringLiteral("Quick"), 10.0, 0.9, 40.0);
    ASSERT_EQ(p.Eng->Calculate(), TCalculationStatus::csOK);
    TeEngEnergyConversionUnit* u = slow.Unit;
    int32_t start = -1;
    for (int32_t k = 1; k <= 48 && start < 0; ++k)
        if (IsStartupDelta(u->GetDelta(k))) start = k;
    ASSERT_GT(start, 0);
    EXPECT_EQ(u->GetDelta(start), 10000.0);
    EXPECT_EQ(u->GetDelta(start + 1), 10001.0);
    EXPECT_EQ(u->GetDelta(start + 2), 10002.0);
    EXPECT_NEAR(u->GetDelta(start + 3), 1.0, 1e-9);
    // Ramp loads 0.5, 4 and 8 of 10; the quick boiler fills the rest.
    EXPECT_NEAR(HeatOut(p, u, start), 0.5, 1e-9);
    EXPECT_NEAR(HeatOut(p, u, start + 1), 4.0, 1e-9);
    EXPECT_NEAR(HeatOut(p, u, start + 2), 8.0, 1e-9);
    EXPECT_NEAR(HeatOut(p, quick.Unit, start + 1), 6.0, 1e-9);
    ExpectClosedHeatBalances(p, 1, 47);
}

// The journaled and the snapshot undo, and the parked and the plain walk, give the
// same dispatch to the last bit.
std::vector<std::vector<double>> Results(TPlant& p)
{
    std::vector<std::vector<double>> r;
    p.Eng->ForEachDynamicArray([&](TeStepArray& a) { r.push_back(a.Values()); });
    for (const TPlantUnit& u : p.Units) r.push_back(u.Unit->UsedPriorityArr());
    return r;
}

// A random plant of one or two sites: boilers, CHPs, heat pumps with random sizes,
// lowest loads, start groups, start-ups, spacing between starts, stores and dumps.
// lossEmpty / lossFull, when given, replace the stores' random losses (drawn all the
// same, so that the rest of the plant stays what the seed makes).
TPlant RandomPlant(uint64_t seed, int32_t N, const std::pair<double, double>* loss = nullptr)
{
    TRand r(seed);
    const int32_t nodes = r.Int(1, 2);
    TPlant p = NewPlant(N, nodes);
    for (int32_t n = 0; n < nodes; ++n) {
        AddElMarket(p, n);
        AddHeatDemand(p, n, r.Real(5, 25));
        if (r.Chance(0.7)) {
            TeEngStorage* st = p.Eng->AddStorage(n, p.Heat, true, false, r.Real(5, 80));
            const double empty = r.Real(0, 0.2);
            const double full = r.Real(0, 0.4);
            st->SetLoss(loss ? loss->first : empty, loss ? loss->second : full);
        }
        if (r.Chance(0.3)) p.Eng->AddDump(n, p.Heat, true, false, r.Real(1, 10));
        const int32_t units = r.Int(2, 5);
        for (int32_t i = 0; i < units; ++i) {
            TPlantUnit u;
            const double q = r.Real(3, 20);
            const double low = r.Chance(0.5) ? 0.0 : r.Real(0.1, 0.6) * q;
            switch (r.Int(0, 2)) {
            case 0:
                u = AddBoiler(p, n, QStringLiteral("B%1").arg(i), q, r.Real(0.8, 0.95), r.Real(20, 60), low);
                break;
            case 1:
                u = AddChp(p, n, QStringLiteral("C%1").arg(i), q, q * 0.8, q * 2.1, r.Real(20, 40), r.Real(0.4, 0.7));
                break;
            default:
                u = AddElectricHeater(p, n, QStringLiteral("H%1").arg(i), q, r.Real(1, 4), low);
                break;
            }
            if (r.Chance(0.3)) u.Unit->AddStartGroupLengths({r.Int(1, 4)});
            if (r.Chance(0.2)) u.Unit->AddStartup(r.Int(1, 5) * 0.5);
            if (r.Chance(0.2)) u.Unit->SetMinTimeBetweenStarts(r.Int(1, 3));
            if (r.Chance(0.2)) u.Unit->SetAllowPartialLoad(false);
            if (r.Chance(0.2))
                for (int32_t k = 0; k <= N; ++k) u.Unit->SetAllowSingleIntervalStart(k, r.Chance(0.3));
        }
    }
    if (nodes == 2)
        for (auto [from, to] : {std::pair{0, 1}, std::pair{1, 0}}) {
            TeEngTransmission* t = p.Eng->AddTransmission(p.Heat, from, to, false, nullptr);
            const double cap = r.Real(0, 15);
            for (int32_t k = 0; k <= N; ++k) t->SetTRmax(k, cap);
        }
    return p;
}

TEST(EngDispatch, UndoFormsAndWalksGiveIdenticalResults)
{
    std::vector<std::function<TPlant()>> plants{
        [] { return ReferencePlant(200); },
        [] { return ReferenceTwoSitePlant(200); },
        [] { return ReferencePlantContentLosses(200); },
        [] { return ReferencePlantNoStore(200); },
    };
    for (uint64_t seed = 1; seed <= 24; ++seed) plants.push_back([seed] { return RandomPlant(seed, 120); });
    int64_t evaluationsParked = 0;
    int64_t evaluationsPlain = 0;
    for (size_t i = 0; i < plants.size(); ++i) {
        TPlant journal = plants[i]();
        ASSERT_EQ(journal.Eng->Calculate(), TCalculationStatus::csOK);
        TPlant snapshot = plants[i]();
        snapshot.Eng->UseUndoLogs(&NewSnapshotUndoLog);
        ASSERT_EQ(snapshot.Eng->Calculate(), TCalculationStatus::csOK);
        TPlant plain = plants[i]();
        plain.Eng->ParkWaitingCandidates = false;
        ASSERT_EQ(plain.Eng->Calculate(), TCalculationStatus::csOK);
        TPlant general = plants[i]();
        general.Eng->LeanStoreBalances = false;
        ASSERT_EQ(general.Eng->Calculate(), TCalculationStatus::csOK);
        const auto j = Results(journal);
        EXPECT_EQ(j, Results(snapshot)) << "plant " << i;
        EXPECT_EQ(j, Results(plain)) << "plant " << i;
        EXPECT_EQ(j, Results(general)) << "plant " << i;
        EXPECT_EQ(journal.Eng->Statistics().Balances, general.Eng->Statistics().Balances) << "plant " << i;
        EXPECT_EQ(journal.Eng->Statistics().Trials, plain.Eng->Statistics().Trials) << "plant " << i;
        evaluationsParked += journal.Eng->Statistics().Evaluations;
        evaluationsPlain += plain.Eng->Statistics().Evaluations;
    }
    EXPECT_LT(evaluationsParked, evaluationsPlain);
}

// The store's content carried on from step to step takes a lean loop; the general
// balance gives the same dispatch to the last bit whatever the losses: constant (the
// loop takes the loss off its chain), none, only an empty-store loss (losses not
// counted), growing from 0, and on plants that empty their stores (contents that end
// within 1e-9 of 0 are zeroed on the general path).
TEST(EngDispatch, LeanStoreLoopEqualsTheGeneralBalanceForEveryKindOfLoss)
{
    const std::pair<double, double> losses[] = {{0.1, 0.1}, {0.0, 0.0}, {0.3, 0.0}, {0.0, 0.3}, {1e-3, 1e-3}};
    for (const auto& loss : losses)
        for (uint64_t seed = 101, plants = 0; plants < 8; ++seed) {
            TPlant lean = RandomPlant(seed, 150, &loss);
            // Plants whose heat is a lone store (one site, no dump).
            TeEngNodeEnergyTypeSpecific* heat = lean.Eng->Nodes().Count() == 1 ? lean.Bal(0, lean.Heat) : nullptr;
            if (!heat || !heat->Storage() || heat->Dump()) continue;
            ++plants;
            ASSERT_EQ(lean.Eng->Calculate(), TCalculationStatus::csOK);
            TPlant general = RandomPlant(seed, 150, &loss);
            general.Eng->LeanStoreBalances = false;
            ASSERT_EQ(general.Eng->Calculate(), TCalculationStatus::csOK);
            EXPECT_EQ(Results(lean), Results(general)) << "seed " << seed << " loss " << loss.first << "/" << loss.second;
            EXPECT_EQ(lean.Eng->Statistics().Balances, general.Eng->Statistics().Balances) << "seed " << seed;
        }
}

// A lone store that is two stores losing unequally (the joint loss a line in pieces):
// the lean loop takes it step by step and gives the general balance's dispatch to the
// last bit, both stores' contents too.
TEST(EngDispatch, LeanStoreLoopEqualsTheGeneralBalanceForStoresThatLoseUnequally)
{
    const std::pair<double, double> loss{0.05, 0.3};
    const auto build = [&](uint64_t seed, bool lean) {
        TPlant p = RandomPlant(seed, 150, &loss);
        TeEngNodeEnergyTypeSpecific* heat = p.Eng->Nodes().Count() == 1 ? p.Bal(0, p.Heat) : nullptr;
        if (!heat || !heat->Storage() || heat->Dump()) return std::optional<TPlant>();
        const TeEngStorage* first = heat->Storage();
        p.Eng->AddStorage(0, p.Heat, true, false, first->GetGivenSTmax(1) / 2);
        p.Eng->LeanStoreBalances = lean;
        return std::optional<TPlant>(std::move(p));
    };
    const auto contents = [](TPlant& p) {
        std::vector<std::vector<double>> r = Results(p);
        TeEngStorageList& stores = p.Bal(0, p.Heat)->Storages();
        for (int32_t i = 0; i < stores.Count(); ++i) r.push_back(stores.Items(i)->STuArr());
        return r;
    };
    for (uint64_t seed = 101, plants = 0; plants < 6; ++seed) {
        std::optional<TPlant> lean = build(seed, true);
        if (!lean) continue;
        ++plants;
        ASSERT_EQ(lean->Eng->Calculate(), TCalculationStatus::csOK);
        std::optional<TPlant> general = build(seed, false);
        ASSERT_EQ(general->Eng->Calculate(), TCalculationStatus::csOK);
        EXPECT_EQ(contents(*lean), contents(*general)) << "seed " << seed;
        EXPECT_EQ(lean->Eng->Statistics().Balances, general->Eng->Statistics().Balances) << "seed " << seed;
    }
}

// Losses that change kind from step to step: constant stretches (the run takes the loss
// off its chain), content-dependent and zero ones between them, so that runs pass from
// the constant form to the step-by-step one.
void VaryLossesByStep(TeEngStorage* st, int32_t N)
{
    for (int32_t k = 0; k <= N; ++k) {
        const int32_t phase = (k / 3) % 7;
        const double empty = phase < 4 ? 0.1 : phase == 4 ? 0.0 : phase == 5 ? 0.05 : 0.0;
        const double full = phase < 4 ? 0.1 : phase == 4 ? 0.3 : phase == 5 ? 0.2 : 0.0;
        st->SetLossEmptyStorage(k, empty);
        st->SetLossFullStorage(k, full);
    }
}

TEST(EngDispatch, LeanStoreLoopEqualsTheGeneralBalanceWhenTheLossChangesKind)
{
    const std::pair<double, double> someLoss{0.1, 0.1};
    for (uint64_t seed = 301, plants = 0; plants < 6; ++seed) {
        TPlant lean = RandomPlant(seed, 150, &someLoss);
        TeEngNodeEnergyTypeSpecific* heat = lean.Eng->Nodes().Count() == 1 ? lean.Bal(0, lean.Heat) : nullptr;
        if (!heat || !heat->Storage() || heat->Dump()) continue;
        ++plants;
        VaryLossesByStep(heat->Storage(), 150);
        ASSERT_EQ(lean.Eng->Calculate(), TCalculationStatus::csOK);
        TPlant general = RandomPlant(seed, 150, &someLoss);
        VaryLossesByStep(general.Bal(0, general.Heat)->Storage(), 150);
        general.Eng->LeanStoreBalances = false;
        ASSERT_EQ(general.Eng->Calculate(), TCalculationStatus::csOK);
        EXPECT_EQ(Results(lean), Results(general)) << "seed " << seed;
        EXPECT_EQ(lean.Eng->Statistics().Balances, general.Eng->Statistics().Balances) << "seed " << seed;
    }
}

// A one-site plant whose electricity is not an unlimited market: a limited supply and
// demand varying by the hour, only one of them, or none, so that the electricity balance
// (no store, dump or transmission) itself runs short or over while CHPs and heat pumps
// are tried, with or without a heat store.
TPlant PlainElPlant(int32_t N, bool supply, bool demand, bool store)
{
    TPlant p = NewPlant(N);
    if (supply) {
        TeEngSupply* su = p.Eng->AddSupply(0, p.El, true, false, 4.0);
        for (int32_t k = 0; k <= N; ++k) su->SetSU(k, 6.0 * double(k % 5) / 4.0);
    }
    if (demand) {
        TeEngDemand* de = p.Eng->AddDemand(0, p.El, true, false, 3.0);
        for (int32_t k = 0; k <= N; ++k) de->SetDE(k, 2.0 + 3.0 * double(k % 7) / 6.0);
    }
    AddHeatDemand(p, 0, 18.0);
    if (store) p.Eng->AddStorage(0, p.Heat, true, false, 40.0)->SetLoss(0.1, 0.2);
    AddChp(p, 0, QStringLiteral("CHP"), 8.0, 6.0, 17.0, 30.0, 0.5);
    AddElectricHeater(p, 0, QStringLiteral("Heat pump"), 6.0, 3.0, 1.0);
    AddBoiler(p, 0, QStringLiteral("Boiler"), 12.0, 0.9, 35.0, 2.0);
    AddChp(p, 0, QStringLiteral("Small CHP"), 4.0, 3.0, 8.5, 33.0, 0.4);
    AddElectricHeater(p, 0, QStringLiteral("Electric boiler"), 8.0, 0.99);
    AddBoiler(p, 0, QStringLiteral("Peak boiler"), 30.0, 0.8, 80.0);
    return p;
}

TEST(EngDispatch, LeanPlainBalanceEqualsTheGeneralBalance)
{
    for (const bool store : {true, false})
        for (const auto& [supply, demand] : {std::pair{true, true}, std::pair{true, false}, std::pair{false, true}}) {
            TPlant lean = PlainElPlant(150, supply, demand, store);
            TPlant general = PlainElPlant(150, supply, demand, store);
            if (store && supply && demand) {
                // The store's loss changing kind in the runs that carry the electricity too.
                VaryLossesByStep(lean.Bal(0, lean.Heat)->Storage(), 150);
                VaryLossesByStep(general.Bal(0, general.Heat)->Storage(), 150);
            }
            general.Eng->LeanStoreBalances = false;
            EXPECT_EQ(lean.Eng->Calculate(), general.Eng->Calculate());
            const auto r = Results(lean);
            EXPECT_EQ(r, Results(general)) << "store " << store << " supply " << supply << " demand " << demand;
            EXPECT_EQ(lean.Eng->Statistics().Balances, general.Eng->Statistics().Balances);
            // The supply is drawn on and limits the dispatch (not a plant that never asks
            // the balance anything).
            if (supply) {
                const auto& used = lean.Bal(0, lean.El)->Supply()->UsedArr();
                EXPECT_GT(*std::max_element(used.begin(), used.end()), 0.0);
            }
        }
}

}  // namespace
}  // namespace kx
