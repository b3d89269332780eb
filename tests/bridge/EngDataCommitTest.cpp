// The commit handler and the inlet/outlet re-pricing on a hand-built engine model (no
// dispatch runs: the tests set operating points and call the handler as the engine
// would after a commit).
#include "bridge/EngDataCommit.h"

#include "engine/EngSortedList.h"
#include "formula/KVCTimeValue.h"
#include "platform/rtl/DateUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace kx {
namespace {

// Steps are counted from 1 to 48, with index 0 as the state before the first one. Loops over
// operating points and priorities therefore run to 48 inclusive, and a row of the priority table
// holds 49 entries.
constexpr int32_t kCommitSteps = 48;

// One site: a CHP selling electricity, a store with inlet and outlet, an absorption and
// an electrical chiller, and a heat-only boiler; a constant electricity demand of 20.
struct TCommitFixture {
    TeEngCalculation Eng;
    int32_t El = -1, Heat = -1, Cool = -1, Store = -1;
    TeEngEnergyConversionUnit *Chp = nullptr, *Inlet = nullptr, *Outlet = nullptr, *Absorber = nullptr,
                              *ElChiller = nullptr, *Boiler = nullptr;
    TTimeValue Demand;
    TTransformerPriorityTable Table;
    std::vector<TeEngEnergyConversionUnit*> Best;
    // Holds pointers to Demand, Table and Best, and callbacks that capture this. A copied or moved
    // fixture would keep pointing into the old one, so each test builds its fixture in place.
    TEngCommitSources S;
    // Filled together with UpdateUnits, one entry in each per callback call, so the same index in
    // both describes one call.
    std::vector<TDateTime> UpdateTimes;
    std::vector<TeEngEnergyConversionUnit*> UpdateUnits;
    bool StoreOutflowAt41 = false;

    TCommitFixture()
    {
        Eng.SetNumberOfPeriods(kCommitSteps);
        // One hour per step. Step k starts k - 1 hours after the calculation start, so step 40
        // begins 39 hours in.
        Eng.SetPeriodLength(1.0);
        Eng.SetCalcStartTime(EncodeDate(2026, 1, 1));
        El = Eng.AddEnergyType(QStringLiteral("Electricity"));
        Heat = Eng.AddEnergyType(QStringLiteral("Heat"));
        Cool = Eng.AddEnergyType(QStringLiteral("Cooling"));
        Store = Eng.AddEnergyType(QStringLiteral("Battery"));
        Eng.AddNode(QStringLiteral("Site"));
        auto type = [&](int32_t i) { return Eng.EnergyTypes().Items(i); };
        Chp = Eng.AddEnergyConversionUnit(0, QStringLiteral("Chp"), 0);
        Chp->AddOutput(type(El), 2, {10, 4});
        Chp->AddOutput(type(Heat), 2, {12, 5});
        Inlet = Eng.AddEnergyConversionUnit(0, QStringLiteral("In"), 0);
        Inlet->AddInput(type(El), 2, {5, 0});
        Inlet->AddOutput(type(Store), 2, {4.5, 0});
        // State 0 and state 1 carry separate priorities and maximum operating points; the
        // re-pricing tests read both for the inlet and the outlet.
        Inlet->SetNumberOfPriorityStates(2);
        Outlet = Eng.AddEnergyConversionUnit(0, QStringLiteral("Out"), 0);
        Outlet->AddInput(type(Store), 2, {10, 0});
        Outlet->AddOutput(type(El), 2, {8, 0});
        Outlet->SetNumberOfPriorityStates(2);
        Absorber = Eng.AddEnergyConversionUnit(0, QStringLiteral("Absorber"), 0);
        Absorber->AddInput(type(Heat), 2, {10, 0});
        Absorber->AddOutput(type(Cool), 2, {7, 0});
        ElChiller = Eng.AddEnergyConversionUnit(0, QStringLiteral("ElChiller"), 0);
        ElChiller->AddInput(type(El), 2, {2, 0});
        ElChiller->AddOutput(type(Cool), 2, {6, 0});
        ElChiller->SetNumberOfPriorityStates(2);
        Boiler = Eng.AddEnergyConversionUnit(0, QStringLiteral("Boiler"), 0);
        Boiler->AddOutput(type(Heat), 2, {9, 0});
        // Everything starts switched off, so the uncovered demand is the full 20 until a test sets
        // an operating point.
        for (auto* u : {Chp, Inlet, Outlet, Absorber, ElChiller, Boiler})
            for (int32_t k = 0; k <= kCommitSteps; ++k) u->SetDelta(k, 0);

        // One point a day before the start is enough: its value holds from there on, which gives
        // 20 at every step.
        Demand.InsertTimeValue(Eng.CalcStartTime() - 1, 20);
        // One market row, for market index 0, with the same pair at every step. A lookup with
        // another market or a step above 48 finds no pair.
        Table.assign(1, std::vector<TTransformerPriorities>(size_t(kCommitSteps) + 1, {30, 70}));
        // The reference chiller per step, indexed by the step number itself.
        Best.assign(size_t(kCommitSteps), ElChiller);
        for (int32_t k = 0; k <= kCommitSteps; ++k) {
            // The electrical chiller's cost sits in state 1, as its band 1001000000 plus 500. The
            // absorption chiller's sits in state 0, as 1000000000 plus 100. The band test derives
            // its expected priority from these two offsets.
            ElChiller->SetPriority(1, k, 1001000000.0 + 500);
            Absorber->SetPriority(0, k, 1000000000.0 + 100);
        }

        S.MinimizeNPC = true;
        S.IslandOperMode = iomNone;
        S.ElecName = QStringLiteral("Electricity");
        S.HeatName = QStringLiteral("Heat");
        S.ProcHeatName = QStringLiteral("Process heat");
        S.CoolName = QStringLiteral("Cooling");
        S.ElecDemand = &Demand;
        S.ElecDemandMarketId = 7;
        S.AbsorptionChillerFound = true;
        S.ElectricalChillerFoundAuto = true;
        // Tests address these entries by position: 0 is the CHP and 1 the absorption chiller.
        // Reordering the list would make them change the wrong unit. The last number of an entry
        // is the base of the chiller's priority band.
        S.Units = {
            {Chp, 7, true, false, false, puCHP, aptCalc, 0},
            {Absorber, 7, false, false, false, puAbsorpCool, aptCalc, 1000000000},
            {ElChiller, 7, false, true, false, puElectricalCool, aptCalc, 1001000000},
            {Boiler, 7, false, false, false, puBoiler, aptCalc, 0},
        };
        // The inlet and outlet reach the handler through this entry and not through Units. The
        // final 8 is the outlet capacity, equal to its electricity output at full load.
        S.Stores = {{42, Inlet, Outlet, 8}};
        S.UnitMarketId = [](const TeEngEnergyConversionUnit&) { return 7u; };
        // Market 7 maps to index 0, the one row of the priority table; any other id gives -1.
        S.MarketIndex = [](uint32_t id) { return id == 7 ? 0 : -1; };
        S.IsPrivateWire = [](int32_t) { return false; };
        S.MarketUid = [](int32_t i) { return i == 0 ? 7u : 0u; };
        S.PlantOperational = [](int32_t, TDateTime) { return true; };
        S.StoreInOperation = [](int32_t, TDateTime) { return true; };
        // The times are compared for exact equality, which works when the handler passes a time
        // computed by the same step-start function.
        S.StoreOutflowOn = [this](int32_t, TDateTime t) {
            return StoreOutflowAt41 && t == EngModelStepStart(Eng, 41);
        };
        // Records the call and changes no priority. A changed absorption chiller priority in these
        // tests is thus the handler's own work.
        S.UpdatePriorityInPeriod = [this](TDateTime t, TeEngEnergyConversionUnit* u, double, bool) {
            UpdateTimes.push_back(t);
            UpdateUnits.push_back(u);
        };
        S.TransformerPriorities = &Table;
        S.BestChillers = &Best;
    }

    // Builds a new handler on each call, so changes a test makes to S beforehand take effect. It
    // does not set the unit's operating point: a CHP committed here still counts as off in the
    // uncovered demand. Note that the sort entry takes the length before the first step.
    bool Commit(TeEngEnergyConversionUnit* u, int32_t from, int32_t len)
    {
        TSortInfo item(0, 0, false, false, len, from, u);
        return TEngCommitHandler(Eng, S).ECUInserted(item);
    }
    // The handler wants a mutable engine, hence the cast in this const helper.
    double U(int32_t k) const { return TEngCommitHandler(const_cast<TeEngCalculation&>(Eng), S).UncoveredElecDemand(k); }
};

TEST(EngDataCommit, PathsThatLeaveTheModelAlone)
{
    struct TCase {
        const char* Name;
        void (*Set)(TCommitFixture&);
        bool Boiler;  // commit the boiler (no electricity) instead of the CHP
    };
    // Each case switches off one route to a re-pricing. The chillers-present case shows that an
    // absorption chiller alone does not start one: it needs a store or a private-wire market
    // beside it.
    const TCase cases[] = {
        {"user-defined strategy", [](TCommitFixture& f) { f.S.MinimizeNPC = false; }, false},
        {"trading module", [](TCommitFixture& f) { f.S.TradingModule = true; }, false},
        {"nothing to re-price",
         [](TCommitFixture& f) {
             f.S.Stores.clear();
             f.S.AbsorptionChillerFound = false;
         },
         false},
        {"no electricity entry", [](TCommitFixture&) {}, true},
        {"market without private wire, no stores, chillers present",
         [](TCommitFixture& f) { f.S.Stores.clear(); }, false},
        {"no private-wire market known at set-up, no stores",
         [](TCommitFixture& f) {
             f.S.Stores.clear();
             f.S.AnyPrivateWireMarket = false;
         },
         false},
        // A store with nothing to re-price it by: no re-sort (it wakes every waiting
        // candidate of the engine after each start).
        {"a store without transformer priorities, no chiller",
         [](TCommitFixture& f) {
             f.S.TransformerPriorities = nullptr;
             // Erases the absorption chiller, entry 1. The flag below is cleared as well, so that
             // neither the list nor the flag still announces a chiller.
             f.S.Units.erase(f.S.Units.begin() + 1);
             f.S.AbsorptionChillerFound = false;
         },
         false},
        {"a store in island operation, no chiller",
         [](TCommitFixture& f) {
             f.S.IslandOperation = true;
             f.S.Units.erase(f.S.Units.begin() + 1);
             f.S.AbsorptionChillerFound = false;
         },
         false},
    };
    for (const TCase& c : cases) {
        TCommitFixture f;
        c.Set(f);
        EXPECT_FALSE(f.Commit(c.Boiler ? f.Boiler : f.Chp, 10, 2)) << c.Name;
        // 0 is the priority of an outlet nobody has priced, so any write by the handler would
        // show.
        EXPECT_EQ(f.Outlet->GetPriority(0, 10), 0) << c.Name;
        EXPECT_EQ(f.Absorber->GetPriority(0, 10), 1000000000.0 + 100) << c.Name;
        EXPECT_TRUE(f.UpdateTimes.empty()) << c.Name;
    }
}

TEST(EngDataCommit, APrivateWireMarketRepricesItsUnitsWithoutStores)
{
    TCommitFixture f;
    f.S.Stores.clear();
    // The market and the unit are marked separately, so both the callback and the CHP's own entry
    // have to say private wire.
    f.S.IsPrivateWire = [](int32_t i) { return i == 0; };
    f.S.Units[0].PrivateWire = true;
    ASSERT_TRUE(f.Commit(f.Chp, 10, 2));
    // The CHP on the private wire at both of the block's steps (the absorber beside it
    // by its chiller band).
    std::vector<TDateTime> chp;
    // The absorption chiller is reported through the same callback, so its calls are filtered out
    // before the times are compared.
    for (size_t i = 0; i < f.UpdateUnits.size(); ++i)
        if (f.UpdateUnits[i] == f.Chp) chp.push_back(f.UpdateTimes[i]);
    EXPECT_EQ(chp, (std::vector<TDateTime>{EngModelStepStart(f.Eng, 10), EngModelStepStart(f.Eng, 11)}));
}

TEST(EngDataCommit, BlockStepsEachWithItsOwnTime)
{
    TCommitFixture f;
    // First step 40 and length 3 cover steps 40, 41 and 42; 39 and 43 are the neighbours that must
    // stay untouched.
    ASSERT_TRUE(f.Commit(f.Chp, 40, 3));
    // Only the block's steps are re-priced: U = 20 there (nothing runs), so c = 1.
    for (int32_t k : {39, 43}) EXPECT_EQ(f.Outlet->GetPriority(0, k), 0) << k;
    for (int32_t k : {40, 41, 42}) {
        // The covered share is 20 / 8, capped at 1, so the outlet gets the offset - 30 and the 70
        // of the pair drops out.
        EXPECT_DOUBLE_EQ(f.Outlet->GetPriority(0, k), EngInletOutletPrioOffset - 30) << k;
        EXPECT_DOUBLE_EQ(f.Inlet->GetPriority(0, k), EngInletOutletPrioOffset + 30) << k;
    }
    // The absorption chiller's update ran once per step with the step's start time.
    ASSERT_EQ(f.UpdateTimes.size(), 3u);
    for (int32_t j = 0; j < 3; ++j) {
        EXPECT_EQ(f.UpdateUnits[size_t(j)], f.Absorber);
        // The expected time is worked out from the date, not with the step-start function, so an
        // error of one step there would be noticed. For j = 0 it is 39 hours after the start,
        // which is step 40.
        EXPECT_DOUBLE_EQ(f.UpdateTimes[size_t(j)], EncodeDate(2026, 1, 1) + (39.0 + j) / 24.0);
    }
}

TEST(EngDataCommit, UncoveredDemandCountsTheRunningUnitsOfTheDemandsMarket)
{
    TCommitFixture f;
    // The CHP's electricity line ends at 4 for operating point 0, yet the full 20 is expected: a
    // unit at 0 counts as off, not as running at minimum load.
    EXPECT_DOUBLE_EQ(f.U(5), 20);
    f.Chp->SetDelta(5, 1);      // +10
    f.Inlet->SetDelta(5, 1);    // -5
    f.Outlet->SetDelta(5, 0.5); // +4
    f.ElChiller->SetDelta(5, 1);  // -2 (consumes)
    // Comes to 13. The store's inlet adds to the need and its outlet reduces it, although neither
    // is listed in Units.
    EXPECT_DOUBLE_EQ(f.U(5), 20 - 10 + 5 - 4 + 2);
    // A unit on another market does not count.
    f.S.Units[0].MarketId = 9;
    // Comes to 23: the CHP's 10 no longer counts, while its operating point is still 1.
    EXPECT_DOUBLE_EQ(f.U(5), 20 + 5 - 4 + 2);
    // Without any electricity demand only a net consumption is uncovered.
    f.S.ElecDemand = nullptr;
    // 5 - 4 + 2 = 3, with the CHP still left out because of its other market.
    EXPECT_DOUBLE_EQ(f.U(5), 3);
    f.Outlet->SetDelta(5, 1);  // +8: production exceeds consumption
    // 5 - 8 + 2 = -1, which is cut off at 0: a surplus is not reported as negative demand.
    EXPECT_EQ(f.U(5), 0);
}

TEST(EngDataCommit, ChillerBand)
{
    TCommitFixture f;
    ASSERT_TRUE(f.Commit(f.Chp, 20, 1));
    // COP 0.7; band - ((reference - 1e9 - 1e6) - (own - band)) x COP.
    const double ref = 1001000000.0 + 500 - 1000000000.0 - 1000000.0;
    // With a reference of 500 and an own cost of 100 this is 1000000000 - 400 x 0.7 = 999999720.
    // The COP is the 7 cooling per 10 heat of the absorption chiller's lines. The cheaper it is
    // than the reference, the lower its priority value.
    EXPECT_DOUBLE_EQ(f.Absorber->GetPriority(0, 20), 1000000000.0 - (ref - 100) * 0.7);

    struct TCase {
        const char* Name;
        void (*Set)(TCommitFixture&);
    };
    // Four ways to end up without a usable reference; each must give the fixed fallback priority
    // at both steps of the block. The shortened list ends at index 9, so steps 20 and 21 lie
    // behind its end and must be treated like an empty entry.
    const TCase reference[] = {
        {"automatic priority high", [](TCommitFixture& f) { f.S.Units[1].AutoPrio = aptHigh; }},
        {"no electrical chiller", [](TCommitFixture& f) { f.S.ElectricalChillerFoundAuto = false; }},
        {"no reference in the steps", [](TCommitFixture& f) { f.Best[20] = f.Best[21] = nullptr; }},
        {"reference list too short", [](TCommitFixture& f) { f.Best.resize(10); }},
    };
    for (const TCase& c : reference) {
        TCommitFixture g;
        c.Set(g);
        ASSERT_TRUE(g.Commit(g.Chp, 20, 2)) << c.Name;
        EXPECT_EQ(g.Absorber->GetPriority(0, 20), EngChillerNoReferencePrio) << c.Name;
        EXPECT_EQ(g.Absorber->GetPriority(0, 21), EngChillerNoReferencePrio) << c.Name;
    }
    // Ranked by the cost of its heat, the absorption chiller keeps its priority: no
    // commit re-prices it (nor, for it, asks the unit-priority update).
    TCommitFixture r;
    r.S.CoolingRankedByCost = true;
    // A value far outside the chiller band, so any rewrite by the band formula or the fallback
    // would be seen.
    r.Absorber->SetPriority(0, 20, 54.3);
    r.Commit(r.Chp, 20, 1);
    EXPECT_EQ(r.Absorber->GetPriority(0, 20), 54.3);
    EXPECT_EQ(std::count(r.UpdateUnits.begin(), r.UpdateUnits.end(), r.Absorber), 0);
}

TEST(EngDataCommit, StoreWithOutflowOnIsLeftInThatStep)
{
    TCommitFixture f;
    f.StoreOutflowAt41 = true;
    ASSERT_TRUE(f.Commit(f.Chp, 40, 3));
    EXPECT_NE(f.Outlet->GetPriority(0, 40), 0);
    // Step 41 is skipped on its own: the steps before and after it in the same block are still
    // priced.
    EXPECT_EQ(f.Outlet->GetPriority(0, 41), 0);
    EXPECT_EQ(f.Inlet->GetPriority(0, 41), 0);
    EXPECT_NE(f.Outlet->GetPriority(0, 42), 0);
    // Island modes other than none leave the stores alone.
    TCommitFixture g;
    g.S.IslandOperMode = iomNeededExchange;
    // The commit still reports a change although the store keeps its priorities, so the return
    // value says nothing about the stores in particular.
    ASSERT_TRUE(g.Commit(g.Chp, 40, 1));
    EXPECT_EQ(g.Outlet->GetPriority(0, 40), 0);
}

TEST(EngDataCommit, RepriceInletOutletPair)
{
    const TTransformerPriorities pair{30, 70};
    struct TCase {
        const char* Name;
        double U, Capacity;
        // Expected outlet values: the priorities of states 0 and 1, and the maximum operating
        // point of state 1.
        double OutPrio0, OutPrio1, OutMax1;
    };
    const double off = EngInletOutletPrioOffset;
    // The share c is U / Capacity, at most 1; without capacity it is 1 for any demand and 0 for
    // none, so nothing is divided by 0. State 0 of the outlet gets -30 x c + 70 x (1 - c) +
    // offset. For U = 4 and capacity 8, c is 0.5 and the result is offset + 20. State 1 stays at
    // offset - 30, with c as its limit.
    const TCase cases[] = {
        {"no uncovered demand", 0, 8, 70 + off, off - 30, 0},
        {"demand above capacity", 20, 8, off - 30, off - 30, 1},
        {"half the capacity", 4, 8, -30 * 0.5 + 70 * 0.5 + off, off - 30, 0.5},
        {"no outlet capacity", 3, 0, off - 30, off - 30, 1},
        {"no outlet capacity, no demand", 0, 0, 70 + off, off - 30, 0},
    };
    for (const TCase& c : cases) {
        TCommitFixture f;
        EngRepriceInletOutletPair(f.Inlet, f.Outlet, 5, &pair, c.U, c.Capacity, false);
        EXPECT_DOUBLE_EQ(f.Outlet->GetPriority(0, 5), c.OutPrio0) << c.Name;
        EXPECT_DOUBLE_EQ(f.Outlet->GetPriority(1, 5), c.OutPrio1) << c.Name;
        EXPECT_DOUBLE_EQ(f.Outlet->GetMaxDelta(1, 5), c.OutMax1) << c.Name;
        // The inlet's values do not depend on the demand: they are the same in every case, and its
        // state 1 is closed by a maximum of 0.
        EXPECT_DOUBLE_EQ(f.Inlet->GetPriority(0, 5), 30 + off) << c.Name;
        EXPECT_DOUBLE_EQ(f.Inlet->GetPriority(1, 5), off - 70) << c.Name;
        EXPECT_EQ(f.Inlet->GetMaxDelta(1, 5), 0) << c.Name;
    }
    // Island operation, or no pair in the table: nothing changes.
    TCommitFixture f;
    EngRepriceInletOutletPair(f.Inlet, f.Outlet, 5, &pair, 4, 8, true);
    // Market index 1 lies behind the single row of the table, and step 99 in the next call behind
    // its 49 entries. Both lookups yield no pair.
    EngRepriceInletOutletPair(f.Inlet, f.Outlet, 5, EngTransformerPair(f.Table, 1, 5), 4, 8, false);
    EngRepriceInletOutletPair(f.Inlet, f.Outlet, 5, EngTransformerPair(f.Table, 0, 99), 4, 8, false);
    EXPECT_EQ(f.Outlet->GetPriority(0, 5), 0);
    EXPECT_EQ(f.Inlet->GetPriority(0, 5), 0);
    // 1 is the untouched limit. The demand of 4 at capacity 8 was chosen so that a re-pricing
    // would have left 0.5 here.
    EXPECT_EQ(f.Outlet->GetMaxDelta(1, 5), 1);
    // Only the unit that is there changes.
    EngRepriceInletOutletPair(nullptr, f.Outlet, 5, &pair, 0, 8, false);
    EXPECT_DOUBLE_EQ(f.Outlet->GetPriority(0, 5), 70 + off);
    // Uses step 6 because the call above has already changed the outlet at step 5; at step 6 an
    // outlet priority of 0 still proves that it was left alone.
    EngRepriceInletOutletPair(f.Inlet, nullptr, 6, &pair, 0, 8, false);
    EXPECT_DOUBLE_EQ(f.Inlet->GetPriority(0, 6), 30 + off);
    EXPECT_EQ(f.Outlet->GetPriority(0, 6), 0);
}

}  // namespace
}  // namespace kx
