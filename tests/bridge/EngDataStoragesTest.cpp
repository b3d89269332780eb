// Storages with inlet and outlet in a period's model, and their tariff priorities.
#include "BridgeLinkFakes.h"

#include "bridge/EngDataStoreRow.h"
#include "bridge/EngDataUnitPriority.h"
#include "units/EnergyPlant.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

using test::TLinkFakeMarket;
using test::TLinkFakeStore;
using test::TLinkFixture;

struct TStoreFixture : TLinkFixture {
    TLinkFakeStore Store;
    TLinkFakeMarket Market;

    explicit TStoreFixture(int32_t Steps = 24, int32_t StepMinutes = 60) : TLinkFixture(Steps, 1, StepMinutes)
    {
        Store.UID = 42;
        Store.InletName = QStringLiteral("BatIn");
        Store.OutletName = QStringLiteral("BatOut");
        Store.EnergyTypeStr = QStringLiteral("Battery");
        Store.MyElecEnergyType = QStringLiteral("Electricity");
        Store.InletEfficiency = 90;
        Store.OutletEfficiency = 80;
        Store.InletCapacityEx = QStringLiteral("10");
        Store.OutletCapacityEx = QStringLiteral("8");
        Store.ElectricityMarketID = 7;
        Market.UID = 7;
        Market.MarketType = mtSpotMarketUserDef;
        Market.EnergyTypeName = QStringLiteral("Electricity");
        Src.MarketById[7] = &Market;
        TBridgeMarket m;
        m.UID = 7;
        m.FuelUID = 103;
        Src.Markets = {m};
        Src.Stores = {&Store};
        Src.F.StrategyMode = bsmUserDefined;
    }
    void Build() { B().AddingInletOutletStorage(0, 0, 0, Start(), 0, true, true); }
    TeEngEnergyConversionUnit* Unit(const char* name)
    {
        auto& units = Eng().Nodes().Items(0)->EnergyConversionUnits();
        for (int32_t i = 0; i < units.Count(); ++i)
            if (units.Items(i)->Name() == QString::fromLatin1(name)) return units.Items(i);
        return nullptr;
    }
    TeEngNodeEnergyTypeSpecific* Balance(const char* type)
    {
        return Eng().Nodes().Items(0)->EnergyTypes().GetItemByEnergyType(Type(type));
    }
    TeEngStorage* Storage() { return Balance("Battery")->Storages().Items(0); }
    static double Line0(TeEngBaseDataLoads* l, int32_t s) { return l->StoredRow(s)[0]; }

    // The store as one of the site's heat (its inlet takes the site's heat into the
    // store's carrier) of Capacity MWh starting with Primo and to end with Ultimo, under minimum
    // net production cost, beside a demand of Demand MW, a unit of 4 MW whose priority is
    // Early up to the half-period and 60 after, and a boiler of 12 MW at 40.
    TEnergyPlant Chp, Boiler;
    void BuildSiteHeatStore(double Capacity, double Primo, double Demand, double Early, double Ultimo = 0)
    {
        Store.EnergyTypeStr = QStringLiteral("Battery");
        Store.MyElecEnergyType = QStringLiteral("Heat");
        Store.Capacity = Capacity;
        Store.Primo = Primo;
        Store.Ultimo = Ultimo;
        Src.F.StrategyMode = bsmMinimizeNPC;
        // The electricity price would let it cycle the other way round.
        Market.Spot.InsertTimeValue(Start() - 1, 90);
        Market.Spot.InsertTimeValue(Start() + 0.5, 10);
        Build();
        const int32_t heat = 0;
        EXPECT_EQ(Eng().EnergyTypes().Items(heat), Type("Heat"));
        Eng().AddDemand(0, heat, true, false, Demand);
        for (auto [plant, cap] : {std::pair{&Chp, 4.0}, std::pair{&Boiler, 12.0}}) {
            TeEngEnergyConversionUnit* u = Eng().AddEnergyConversionUnit(0, plant == &Chp ? "CHP" : "Boiler", 0);
            u->SetOwnerObject(plant);
            u->AddOutput(Type("Heat"), 2, {cap, 0}, {}, true);
            for (int32_t s = 0; s <= N; ++s) u->SetPriority(0, s, plant == &Boiler ? 40.0 : s <= N / 2 ? Early : 60.0);
        }
    }
};

TEST(EngDataStorages, ContentLimitsAndStartContent)
{
    struct TCase {
        double Capacity, MinPct, Primo;
        double StMax, Start;
    };
    const TCase cases[] = {{100, 20, 50, 80, 30}, {10, 10, 5, 9, 4}, {100, 0, 70, 100, 70}};
    for (const TCase& c : cases) {
        TStoreFixture f;
        f.Store.Capacity = c.Capacity;
        f.Store.MinStorageCapPct = c.MinPct;
        f.Store.Primo = c.Primo;
        f.Store.Ultimo = 40;
        f.Build();
        TeEngStorage* st = f.Storage();
        for (int32_t s = 0; s <= f.N; ++s) EXPECT_DOUBLE_EQ(st->GetGivenSTmax(s), c.StMax) << c.Capacity << " " << s;
        EXPECT_DOUBLE_EQ(st->GetSTu(0), c.Start) << c.Capacity;
        EXPECT_DOUBLE_EQ(st->UltimoMaxDesired(), 40 - c.Capacity * c.MinPct / 100) << c.Capacity;
        // Losses only for fuel storages that include them.
        EXPECT_FALSE(st->LossDefined());
    }
    TStoreFixture f;
    f.Store.IsFuelStorage = true;
    f.Store.IncludeLoss = true;
    f.Build();
    EXPECT_TRUE(f.Storage()->LossDefined());
    EXPECT_DOUBLE_EQ(f.Storage()->GetRatio(3), (2.0 - 1.0) / 100);
    // The store's own type is registered once, its units under its id.
    EXPECT_EQ(f.Ctx.fInletOutLetMapping->StoreEnergyTypeList.value(42), f.Type("Battery"));
    EXPECT_EQ(f.Ctx.fInletOutLetMapping->InletECUList.value(42), f.Unit("BatIn"));
    EXPECT_EQ(f.Ctx.fInletOutLetMapping->OutletECUList.value(42), f.Unit("BatOut"));
    EXPECT_EQ(f.Store.MaxCalcs, 1);
    EXPECT_DOUBLE_EQ(f.Bridge->MaxElecHypImport, 10);
    EXPECT_DOUBLE_EQ(f.Bridge->MaxElecHypExport, 8);
}

TEST(EngDataStorages, MonthTransferAndOptimisation)
{
    struct TCase {
        int32_t Month;
        bool Transfer;
        double Start;
    };
    // The month's start content: the previous month's last content within a year of a
    // transferring project, else the start content.
    const TCase cases[] = {{1, true, 10}, {5, true, 14}, {12, true, 50}, {24, true, 50}, {0, true, 50}, {1, false, 50}};
    for (const TCase& c : cases) {
        TStoreFixture f;
        for (int32_t m = 0; m < 24; ++m) f.Store.LastContents[size_t(m)] = 10 + m;
        f.Ctx.fMonthNdx = c.Month;
        f.Src.F.TransferInMonthCalc = c.Transfer;
        f.Build();
        EXPECT_DOUBLE_EQ(f.Storage()->GetSTu(0), c.Start) << c.Month << " " << c.Transfer;
    }
    TStoreFixture f;
    f.Src.F.OptiCalculationInProgress = true;
    f.Store.OptiUsed = true;
    f.Store.OptiAnnuitizedInvestCost = 3;
    f.Store.OptiUpperValue = 50;
    f.Store.CapacityUnitScale = 1000;
    f.Store.MinStorageCapPct = 20;
    f.Build();
    TeEngStorage* st = f.Storage();
    EXPECT_EQ(st->GetSTu(0), 0);
    EXPECT_EQ(st->UltimoMaxDesired(), 0);
    EXPECT_EQ(st->UltimoMinDesired(), 0);
    EXPECT_DOUBLE_EQ(st->CapacityCost(), 3);
    EXPECT_DOUBLE_EQ(st->MaxCapacity(), 50000);
    EXPECT_DOUBLE_EQ(st->GetGivenSTmax(5), 80);  // the constant of the creation
}

TEST(EngDataStorages, OutflowDemandAndInflowSupply)
{
    TStoreFixture f(8, 15);
    f.Store.OutflowSeries = 900;
    f.Store.InflowSeries = 901;
    const TDateTime start = f.Start();
    // The mean is the start of the window in quarter hours since the period start.
    auto quarter = [start](TDateTime from, TDateTime) { return std::round((from - start) * 96); };
    f.Store.OutMean = quarter;
    f.Store.InMean = [quarter](TDateTime a, TDateTime b) { return quarter(a, b) + 1; };
    f.Build();
    TeEngDemand* d = f.Balance("Battery")->Demand();
    TeEngSupply* s = f.Balance("Battery")->Supply();
    ASSERT_TRUE(d && s);
    EXPECT_EQ(d->GetDE(0), 0);
    EXPECT_EQ(d->GetDE(f.N), 0);
    EXPECT_EQ(s->GetSU(0), 0);
    EXPECT_EQ(s->GetSU(f.N), 0);
    for (int32_t k = 1; k < f.N; ++k) {
        EXPECT_DOUBLE_EQ(d->GetDE(k), k - 1) << k;           // window (k - 1, k) steps
        EXPECT_DOUBLE_EQ(s->GetSU(k), k) << k;               // the mean, a power at any step
    }
    EXPECT_FALSE(d->InfiniteInAllPeriods());
}

TEST(EngDataStorages, InletAndOutletLoadsAndPriorities)
{
    TStoreFixture f;
    f.Build();
    TeEngEnergyConversionUnit* in = f.Unit("BatIn");
    TeEngEnergyConversionUnit* out = f.Unit("BatOut");
    ASSERT_TRUE(in && out);
    auto part = [&](TeEngEnergyConversionUnit* u, const char* t) {
        return u->EnergyTypes().GetItemByEnergyTypeNoAdd(f.Type(t));
    };
    EXPECT_DOUBLE_EQ(TStoreFixture::Line0(part(in, "Electricity")->Input(), 3), 10);
    EXPECT_DOUBLE_EQ(TStoreFixture::Line0(part(in, "Battery")->Output(), 3), 9);
    EXPECT_DOUBLE_EQ(TStoreFixture::Line0(part(out, "Battery")->Input(), 3), 10);
    EXPECT_DOUBLE_EQ(TStoreFixture::Line0(part(out, "Electricity")->Output(), 3), 8);
    EXPECT_FALSE(part(in, "Electricity")->Input()->CanBeStartedByOthers());
    EXPECT_TRUE(part(out, "Battery")->Input()->CanBeStartedByOthers());
    // A store never gets the unlimited market supply and demand.
    EXPECT_FALSE(f.Balance("Electricity")->SupplyDefined());
    EXPECT_FALSE(f.Balance("Electricity")->DemandDefined());
    for (int32_t s = 0; s <= f.N; ++s) {
        EXPECT_EQ(in->GetPriority(0, s), 2050000001.0);
        EXPECT_EQ(out->GetPriority(0, s), 2050000000.0);
    }
    // Inlet and outlet exclude each other.
    ASSERT_EQ(in->DependencyList().Count(), 1);
    EXPECT_EQ(in->DependencyList().Items(0)->DependencyECU(), out);
    EXPECT_EQ(in->DependencyList().Items(0)->RelationShip(), -1);
    EXPECT_EQ(out->DependencyList().Items(0)->DependencyECU(), in);

    TStoreFixture g;
    g.Src.F.IslandOperMode = biomPure;
    g.Build();
    for (int32_t s = 0; s < g.N; ++s) {
        EXPECT_EQ(g.Unit("BatIn")->GetPriority(0, s), -1);
        EXPECT_EQ(g.Unit("BatOut")->GetPriority(0, s), 0);
    }
}

// On the priority path a store on the market keeps the electricity in the node
// balances; the market must then take what the units sell, or a CHP unit finds no
// place for its power and never runs.
TEST(EngDataStorages, ThePriorityPathsMarketTakesThePowerTheUnitsSell)
{
    struct TCase {
        const char* Name;
        bool ExternalMarket, Milp, ElecIgnored;
        bool Sink;
    };
    const TCase cases[] = {
        {"market modelled", true, false, false, true},
        {"no market modelled", false, false, false, false},
        {"mixed-integer path (market units)", true, true, false, false},
        {"electricity left out of the balance", true, false, true, false},
    };
    for (const TCase& c : cases) {
        TStoreFixture f(24, 60);
        f.Src.F.UseMilpSolver = c.Milp;
        f.Ctx.fExternalMarketAdded = c.ExternalMarket;
        f.Type("Electricity")->SetIgnoreWhenDistributingEnergy(c.ElecIgnored);
        TeEngEnergyConversionUnit* chp = f.Eng().AddEnergyConversionUnit(0, QStringLiteral("CHP"), 0);
        chp->AddInput(f.Type("Gas"), 2, {10, 0});
        chp->AddOutput(f.Type("Heat"), 2, {5, 0}, {}, true);
        TeEngOutput* power = chp->AddOutput(f.Type("Electricity"), 2, {4, 0}, {}, true);
        TeEngOutput* heat = chp->EnergyTypes().GetItemByEnergyTypeNoAdd(f.Type("Heat"))->Output();
        f.Build();
        TeEngNodeEnergyTypeSpecific* el = f.Balance("Electricity");
        ASSERT_NE(el, nullptr) << c.Name;
        EXPECT_EQ(el->DumpDefined(), c.Sink) << c.Name;
        // The market never supplies through the balance: charging and demand stay the units' own.
        EXPECT_FALSE(el->SupplyDefined()) << c.Name;
        EXPECT_FALSE(el->DemandDefined()) << c.Name;
        TeEngOutput* outlet =
            f.Unit("BatOut")->EnergyTypes().GetItemByEnergyTypeNoAdd(f.Type("Electricity"))->Output();
        for (int32_t s = 0; s <= f.N; ++s) {
            EXPECT_EQ(power->GetDumpAllowed(s), c.Sink) << c.Name << " " << s;
            EXPECT_EQ(outlet->GetDumpAllowed(s), c.Sink) << c.Name << " " << s;
            EXPECT_FALSE(heat->GetDumpAllowed(s)) << c.Name << " " << s;
        }
        if (c.Sink) {
            ASSERT_NE(el->Dump(), nullptr);
            for (int32_t s = 0; s <= f.N; ++s) EXPECT_EQ(el->Dump()->Value(s), EngInfinite) << s;
        }
    }
}

TEST(EngDataStorages, NetProductionCostStrategyPricesChargingAndDischarging)
{
    TStoreFixture f;
    f.Src.F.StrategyMode = bsmMinimizeNPC;
    f.Market.MarketType = mtSpotMarketAuto;
    f.Market.Spot.InsertTimeValue(f.Start() - 1, 33);
    const TDateTime start = f.Start();
    f.Src.GPEPCU = [start](TDateTime t) { return std::round((t - start) * 24) + 100; };
    f.Build();
    TeEngEnergyConversionUnit* in = f.Unit("BatIn");
    TeEngEnergyConversionUnit* out = f.Unit("BatOut");
    EXPECT_EQ(in->GetNumberOfPriorityStates(), 2);
    EXPECT_EQ(out->GetNumberOfPriorityStates(), 2);
    auto* inEl = in->EnergyTypes().GetItemByEnergyTypeNoAdd(f.Type("Electricity"))->Input();
    auto* outEl = out->EnergyTypes().GetItemByEnergyTypeNoAdd(f.Type("Electricity"))->Output();
    for (int32_t s : {1, 5, 23}) {
        EXPECT_DOUBLE_EQ(inEl->GetCost(s), -(s - 1 + 100)) << s;
        EXPECT_DOUBLE_EQ(outEl->GetCost(s), -(s - 1 + 100)) << s;
    }
    // Each unit's cost loop selects the solver's payment functions.
    EXPECT_EQ(f.Src.SetUpTypes, (std::vector<int32_t>{ectSolver, ectSolver}));
}

TEST(EngDataStorages, OnThePriorityPathAMarketStoreTradesOnlyWherePricesPayForItsLosses)
{
    // A day of 24 steps (entry 0 before it), 4 MWh of room, 1 MWh in or out a step;
    // efficiencies 90 % and 80 %: a MWh charged comes back as 0.72 MWh.
    struct TCase {
        const char* Name;
        double Early, Late;  // the price in the first and the second half-day, both ways
        bool Cycles;
    };
    const TCase cases[] = {
        {"flat price", 50, 50, false},
        {"spread below the losses", 50, 60, false},
        {"falling price", 60, 20, false},
        {"spread above the losses", 20, 60, true},
    };
    constexpr double etaIn = 0.9, etaOut = 0.8;
    for (const TCase& c : cases) {
        std::vector<TMarketStoreStep> steps(25);
        for (int32_t s = 0; s < 25; ++s) {
            const double p = s <= 12 ? c.Early : c.Late;
            steps[size_t(s)] = {p, p, s == 0 ? 0.0 : 1.0, s == 0 ? 0.0 : 1.0, 0, 4};
        }
        const std::vector<double> m = EngMarketStoreSchedule(steps, etaIn, etaOut, 0, 0, 0, {});
        ASSERT_EQ(m.size(), steps.size()) << c.Name;
        double content = 0, in = 0, out = 0;
        for (int32_t s = 1; s < 25; ++s) {
            const double x = m[size_t(s)];
            EXPECT_LE(std::abs(x), 1 + 1e-9) << c.Name << " " << s;
            content += x;
            EXPECT_GE(content, -1e-9) << c.Name << " " << s;
            EXPECT_LE(content, 4 + 1e-9) << c.Name << " " << s;
            // Charges only while cheap, gives back only when dear.
            if (s <= 12) EXPECT_GE(x, -1e-9) << c.Name << " " << s;
            else EXPECT_LE(x, 1e-9) << c.Name << " " << s;
            (x > 0 ? in : out) += std::abs(x);
        }
        EXPECT_NEAR(content, 0, 1e-9) << c.Name;
        EXPECT_NEAR(in, c.Cycles ? 4 : 0, 1e-6) << c.Name;
        EXPECT_NEAR(out, c.Cycles ? 4 : 0, 1e-6) << c.Name;
    }
}

TEST(EngDataStorages, AMarketStoreChargesAheadForItsOutflowAndSellsAnInflowItHasNoRoomFor)
{
    // Driving of 0.5 MWh a step in the last four steps, when the cars cannot charge; a
    // flat price: the cars charge ahead what the driving takes and nothing more.
    std::vector<TMarketStoreStep> cars(25);
    for (int32_t s = 1; s < 25; ++s) cars[size_t(s)] = {50, 50, s < 21 ? 1.0 : 0.0, 0, s >= 21 ? -0.5 : 0.0, 2};
    cars[0].Room = 2;
    const std::vector<double> m = EngMarketStoreSchedule(cars, 0.95, 0.95, 0, 0, 0, {});
    double charged = 0, content = 0;
    for (int32_t s = 1; s < 25; ++s) {
        charged += m[size_t(s)];
        content += m[size_t(s)] + cars[size_t(s)].Net;
        EXPECT_GE(content, -1e-9) << "driving not served in step " << s;
    }
    EXPECT_NEAR(charged, 2, 1e-6);

    // With an inlet of 0.05 MWh a step the cars hold 1 MWh when they leave: the first two
    // steps of driving are served from it, the last two are short of all their driving,
    // and no other step is (only those are left to the stand-in for missing energy).
    for (int32_t s = 1; s < 21; ++s) cars[size_t(s)].Up = 0.05;
    std::vector<double> shortOf;
    EngMarketStoreSchedule(cars, 0.95, 0.95, 0, 0, 0, {}, &shortOf);
    ASSERT_EQ(shortOf.size(), cars.size());
    for (int32_t s = 0; s < 25; ++s) EXPECT_NEAR(shortOf[size_t(s)], s >= 23 ? 0.5 : 0.0, 1e-6) << "step " << s;

    // A reservoir of 1 MWh that fills with 0.5 MWh a step, 1 MWh out at most, ending
    // empty, at a rising price: it sells what it has no room for rather than spill it,
    // and the most it can in the dearest step.
    std::vector<TMarketStoreStep> res(25);
    for (int32_t s = 1; s < 25; ++s) res[size_t(s)] = {double(s), double(s), 0, 1, 0.5, 1};
    res[0].Room = 1;
    const std::vector<double> r = EngMarketStoreSchedule(res, 0.9, 0.9, 0, 0, 0, {});
    double given = 0, held = 0;
    for (int32_t s = 1; s < 25; ++s) {
        EXPECT_LE(r[size_t(s)], 1e-9) << s;
        given -= r[size_t(s)];
        held = held + 0.5 + r[size_t(s)];
        EXPECT_LE(held, 1 + 1e-9) << "spilled in step " << s;
    }
    EXPECT_NEAR(given, 12, 1e-6);
    EXPECT_NEAR(-r[24], 1, 1e-6);
}

TEST(EngDataStorages, AStoreOfTheSitesHeatIsScheduledAgainstTheHeatUnits)
{
    // A heat store with charging limits: its inlet takes the site's heat into the store's
    // own carrier. A unit of 4 MW whose priority is Early up to the half-day and 60
    // after, a boiler of 12 MW at 40, a demand of 2 MW: the heat costs Early, then 40;
    // the cheap unit has 2 MW to spare, the boiler's share is 2 MW. Efficiencies 90 % and
    // 80 %: heat charged comes back at 0.72 of it.
    struct TCase {
        const char* Name;
        double Early, Capacity, Primo;
        double In, Out;  // MWh the schedule takes in and gives back
    };
    const TCase cases[] = {
        // Every cheap hour charges all the unit spares; it all comes back in the dear ones.
        {"spread above the losses", 20, 100, 0, 24, 24 * 0.72},
        // The content limits what is worth taking in.
        {"small store", 20, 5, 0, 5 / 0.9, 5 * 0.8},
        {"spread below the losses", 35, 100, 0, 0, 0},
        // The content it starts with is given back where heat is dearest.
        {"start content", 35, 100, 10, 0, 10 * 0.8},
    };
    for (const TCase& c : cases) {
        TStoreFixture f;
        f.BuildSiteHeatStore(c.Capacity, c.Primo, 2, c.Early);
        f.B().AddingSiteHeatStorePriorities();
        TeEngEnergyConversionUnit* in = f.Unit("BatIn");
        TeEngEnergyConversionUnit* out = f.Unit("BatOut");
        double taken = 0, given = 0;
        for (int32_t s = 0; s <= f.N; ++s) {
            const bool cheap = s <= f.N / 2;
            // The schedule's flows are fixed: the units locked in every step, on at their
            // full load where they run, off elsewhere; the engine never dispatches them.
            for (int32_t state = 0; state < 2; ++state) {
                EXPECT_EQ(in->GetPriority(state, s), EngPriorityBlocked) << c.Name << " " << s;
                EXPECT_EQ(out->GetPriority(state, s), EngPriorityBlocked) << c.Name << " " << s;
            }
            EXPECT_TRUE(in->GetUserLocked(s)) << c.Name << " " << s;
            EXPECT_TRUE(out->GetUserLocked(s)) << c.Name << " " << s;
            const bool charging = in->GetDelta(s) > 0, giving = out->GetDelta(s) > 0;
            if (charging) {
                // Charges from the cheap unit only, no more than it spares.
                EXPECT_TRUE(cheap) << c.Name << " " << s;
                EXPECT_EQ(in->GetDelta(s), 1.0) << c.Name << " " << s;
                const double load = TStoreFixture::Line0(in->EnergyTypes().At(0)->Input(), s);
                EXPECT_LE(load, 2 + 1e-9) << c.Name << " " << s;
                EXPECT_NEAR(TStoreFixture::Line0(in->EnergyTypes().At(1)->Output(), s), 0.9 * load, 1e-9) << c.Name;
                taken += load;
            }
            if (giving) {
                // Gives back in place of the boiler, never where the cheap unit makes the heat.
                EXPECT_FALSE(cheap) << c.Name << " " << s;
                EXPECT_EQ(out->GetDelta(s), 1.0) << c.Name << " " << s;
                const double load = TStoreFixture::Line0(out->EnergyTypes().At(1)->Output(), s);
                EXPECT_LE(load, 2 + 1e-9) << c.Name << " " << s;
                given += load;
            }
            EXPECT_FALSE(charging && giving) << c.Name << " " << s;
        }
        // The content's grid costs a little of each.
        EXPECT_NEAR(taken, c.In, 0.05) << c.Name;
        EXPECT_NEAR(given, c.Out, 0.05) << c.Name;
    }
}

TEST(EngDataStorages, AtQuarterHourStepsTheStoreGivesTheWholeHeatItsScheduleReplaces)
{
    // A day of 15-minute steps: the cheap unit (4 MW at 20) in the first half, the boiler
    // (12 MW at 40) in the second, a demand of 0.6 MW, a store of 20 MWh and 90 % / 80 %
    // with room for all of it. A step's discharge of 0.6 MW takes 18.75 levels of the
    // content's grid (2,000 of 0.01 MWh): handed over as the whole levels below it, the
    // outlet gave 0.576 MW and left the boiler 0.024 MW in every dear step. The schedule
    // gives the boiler's whole share in each of them, and takes in what that needs, up to
    // the grid's rounding of each step's discharge (half a level).
    TStoreFixture f(96, 15);
    f.BuildSiteHeatStore(20, 0, 0.6, 20);
    f.B().AddingSiteHeatStorePriorities();
    TeEngEnergyConversionUnit* in = f.Unit("BatIn");
    TeEngEnergyConversionUnit* out = f.Unit("BatOut");
    double taken = 0;  // MWh of heat
    for (int32_t s = 1; s <= f.N / 2; ++s) {
        EXPECT_FALSE(out->GetDelta(s) > 0) << s;
        if (in->GetDelta(s) > 0) taken += TStoreFixture::Line0(in->EnergyTypes().At(0)->Input(), s) * 0.25;
    }
    // Steps 49 to 95 (the model's last step has no flows).
    const int32_t dear = f.N / 2 - 1;
    for (int32_t s = f.N / 2 + 1; s < f.N; ++s) {
        EXPECT_FALSE(in->GetDelta(s) > 0) << s;
        ASSERT_GT(out->GetDelta(s), 0) << s;
        EXPECT_NEAR(TStoreFixture::Line0(out->EnergyTypes().At(1)->Output(), s), 0.6, 1e-9) << s;
    }
    const double need = dear * 0.6 * 0.25 / 0.8 / 0.9;
    EXPECT_GE(taken, need - 1e-9);
    EXPECT_LE(taken, need + dear * 0.5 * 0.01 / 0.9);
}

TEST(EngDataStorages, AStoreOfTheSitesHeatEndsWithAtLeastItsWantedContent)
{
    // As above, the store to end with some content: the heat of the whole pieces the
    // schedule hands over lies up to half a level off their levels (a charge of 3.4 MW is
    // 76.5 levels a 15-minute step), so the content lies off the grid; read as its
    // nearest level, it ended up to half a level below the wanted content (9.375 of
    // 9.38 MWh, 11.595 of 11.6).
    struct TCase {
        int32_t Minutes;
        double Demand, Wanted;
    };
    for (const TCase& c : {TCase{15, 0.77, 9.38}, TCase{15, 0.6, 11.6}, TCase{60, 0.77, 1.98}}) {
        const int32_t steps = 24 * 60 / c.Minutes;
        TStoreFixture f(steps, c.Minutes);
        f.BuildSiteHeatStore(20, 0, c.Demand, 20, c.Wanted);
        f.B().AddingSiteHeatStorePriorities();
        TeEngEnergyConversionUnit* in = f.Unit("BatIn");
        TeEngEnergyConversionUnit* out = f.Unit("BatOut");
        const double hours = c.Minutes / 60.0;
        double content = 0;
        for (int32_t s = 1; s <= f.N; ++s) {
            if (in->GetDelta(s) > 0) content += TStoreFixture::Line0(in->EnergyTypes().At(1)->Output(), s) * hours;
            if (out->GetDelta(s) > 0) content -= TStoreFixture::Line0(out->EnergyTypes().At(0)->Input(), s) * hours;
        }
        const std::string name = std::to_string(c.Minutes) + " min, " + std::to_string(c.Wanted) + " MWh";
        EXPECT_GE(content, c.Wanted - 1e-9) << name;
        // More by the grid's rounding of each dear step's discharge (half a level of
        // 0.01 MWh) and the fraction of a level the content is not read at.
        EXPECT_LE(content, c.Wanted + (steps / 2) * 0.5 * 0.01 + 0.01) << name;
    }
}

TEST(EngDataStorages, AvailabilityAndChargingRestrictions)
{
    // A store whose calculated maximum inlet is 0 never charges.
    {
        TStoreFixture f;
        f.Store.MaxInlet = 0;
        f.Build();
        for (int32_t s = 0; s <= f.N; ++s) {
            EXPECT_EQ(f.Unit("BatIn")->GetDelta(s), -1) << s;
            EXPECT_TRUE(f.Unit("BatIn")->GetUserLocked(s)) << s;
            EXPECT_FALSE(f.Unit("BatOut")->GetUserLocked(s)) << s;
        }
    }
    // Out of operation: all units locked in that step.
    {
        TStoreFixture f;
        const TDateTime off = EngModelStepStart(*f.Ctx.FCalc, 6);
        f.Store.Operating = [off](TDateTime t) { return t != off; };
        f.Build();
        EXPECT_TRUE(f.Unit("BatIn")->GetUserLocked(6));
        EXPECT_TRUE(f.Unit("BatOut")->GetUserLocked(6));
        EXPECT_FALSE(f.Unit("BatOut")->GetUserLocked(7));
    }
    // crOutflowOnOff: every step with outflow locks inlet, outlet and inlet-demand unit.
    {
        TStoreFixture f;
        f.Store.Restriction = crOutflowOnOff;
        f.Store.OutflowSeries = 900;
        f.Store.InflowSeries = 901;
        const TDateTime start = f.Start();
        f.Store.OutMean = [start](TDateTime from, TDateTime) {
            return std::round((from - start) * 24) == 4 ? 2.0 : 0.0;  // step 5 only
        };
        f.Build();
        ASSERT_TRUE(f.Unit("BatInDemand"));
        for (const char* u : {"BatIn", "BatOut", "BatInDemand"}) {
            EXPECT_TRUE(f.Unit(u)->GetUserLocked(5)) << u;
            EXPECT_EQ(f.Unit(u)->GetDelta(5), -1) << u;
            EXPECT_FALSE(f.Unit(u)->GetUserLocked(4)) << u;
        }
        // The inlet-demand unit excludes inlet and outlet and they it.
        EXPECT_EQ(f.Unit("BatInDemand")->DependencyList().Count(), 2);
        EXPECT_EQ(f.Unit("BatIn")->DependencyList().Count(), 2);
        EXPECT_EQ(f.Unit("BatOut")->DependencyList().Count(), 2);
        // Its priority lies below the inlet's by the spread of inlet and outlet, plus 1.
        EXPECT_DOUBLE_EQ(f.Unit("BatInDemand")->GetPriority(0, 3), 2050000001.0 - (2050000001.0 - 2050000000.0) - 1);
    }
    // crOutflowLinear with maximum outflow 4: outflow 1 scales inlet and outlet by 0.75.
    {
        TStoreFixture f;
        f.Store.Restriction = crOutflowLinear;
        f.Store.OutflowSeries = 900;
        TTimeValue outflow;
        outflow.InsertTimeValue(f.Start() - 1, 1);
        outflow.InsertTimeValue(f.Start() + 0.5, 4);
        f.Src.Series[900] = &outflow;
        f.Store.OutMean = [](TDateTime, TDateTime) { return 1.0; };
        f.Build();
        auto* inEl = f.Unit("BatIn")->EnergyTypes().GetItemByEnergyTypeNoAdd(f.Type("Electricity"))->Input();
        auto* outEl = f.Unit("BatOut")->EnergyTypes().GetItemByEnergyTypeNoAdd(f.Type("Electricity"))->Output();
        EXPECT_DOUBLE_EQ(TStoreFixture::Line0(inEl, 3), 7.5);
        EXPECT_DOUBLE_EQ(TStoreFixture::Line0(outEl, 3), 6);
        EXPECT_DOUBLE_EQ(TStoreFixture::Line0(inEl, 0), 10);  // no outflow in step 0
    }
}

TEST(EngDataStorages, TariffPriorities)
{
    // Period costs C and outlet values per period; tariff values by Q are recorded.
    struct TCase {
        const char* Name;
        std::vector<double> Costs;     // CalcInletOutletCosts with hctCost per period 1..P (C = -value)
        std::vector<double> Profits;   // with hctProfit (outlet = -value)
        double Eff;
        std::vector<double> Inlet, MaxAllowed;
    };
    const double unset = EngUnsetPrio;
    const TCase cases[] = {
        {"one cheap period", {-50}, {60}, 100, {50}, {50}},
        {"one dear period", {-50}, {40}, 100, {50}, {unset}},
        {"efficiencies 90 % each", {-100}, {110}, 90, {81}, {81}},
        {"three periods, only period 0 cheap", {-10, -80, -90}, {50, 50, 50}, 100, {10, 80, 90}, {unset, unset, unset}},
        {"three periods, period 1 cheap enough", {-10, -40, -90}, {50, 50, 30}, 100, {10, 40, 90}, {40, 40, unset}},
        {"no tariff periods", {}, {}, 100, {}, {}},
    };
    for (const TCase& c : cases) {
        TEngStoreTariffSources S;
        S.PeriodCount = int32_t(c.Costs.size());
        S.InletEfficiency = S.OutletEfficiency = c.Eff;
        std::vector<int32_t> qs;
        std::vector<double> spots;
        S.FixedTariff = [&](int32_t Q, bool profit) {
            qs.push_back(Q);
            return profit ? 7.0 : 3.0;
        };
        S.StoreCost = [&](int32_t P, bool profit) { return profit ? c.Profits.at(size_t(P - 1)) : c.Costs.at(size_t(P - 1)); };
        S.SetSpotPrice = [&](double v) { spots.push_back(v); };
        const TEngStoreTariffRows r = EngStoreTariffPriorities(S);
        ASSERT_EQ(r.Inlet.size(), c.Inlet.size()) << c.Name;
        for (size_t i = 0; i < c.Inlet.size(); ++i) {
            EXPECT_DOUBLE_EQ(r.Inlet[i], c.Inlet[i]) << c.Name << " " << i;
            EXPECT_DOUBLE_EQ(r.Outlet[i], -c.Profits[i]) << c.Name << " " << i;
            EXPECT_DOUBLE_EQ(r.MaxAllowed[i], c.MaxAllowed[i]) << c.Name << " " << i;
            // The tariff's period index: 0 for a single period, else the period number.
            EXPECT_EQ(qs[2 * i], c.Costs.size() < 2 ? 0 : int32_t(i) + 1) << c.Name;
            EXPECT_DOUBLE_EQ(spots[2 * i], -3) << c.Name;
            EXPECT_DOUBLE_EQ(spots[2 * i + 1], 7) << c.Name;
        }
    }
    // Through the bridge: a user-defined fixed-tariff market writes the rows into the store.
    TStoreFixture f;
    f.Market.MarketType = mtFixedTariffsUserDef;
    f.Market.PeriodCount = 2;
    f.Src.StoreCosts = [](int32_t, uint32_t uid, int32_t P, bool profit) {
        return uid == 42 ? (profit ? 100.0 : -10.0 * P) : 0.0;
    };
    f.Build();
    EXPECT_EQ(f.Store.TariffInlet, (std::vector<double>{10 * (0.9 * 0.8), 20 * (0.9 * 0.8)}));
    EXPECT_EQ(f.Store.TariffOutlet, (std::vector<double>{-100, -100}));
    EXPECT_EQ(f.Store.TariffMax, (std::vector<double>{20 * (0.9 * 0.8), 20 * (0.9 * 0.8)}));
}

}  // namespace
}  // namespace kx
