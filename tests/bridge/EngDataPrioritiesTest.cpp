// Unit priority in one step, the absorption-chiller priorities, the current-power and
// private-wire queries and the store series integral.
#include "BridgeLinkFakes.h"

#include "bridge/EngDataPowerQueries.h"
#include "bridge/EngDataStoreSeries.h"
#include "bridge/EngDataUnitPriority.h"
#include "document/KVBaseData.h"
#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

constexpr int32_t kPrioSteps = 10;

// A one-node model with electricity and heat; units built by the tests.
struct TPrioModel {
    TeEngCalculation Eng;
    int32_t El, Heat, Cool, Gas;
    TPrioModel()
    {
        Eng.SetNumberOfPeriods(kPrioSteps);
        Eng.SetPeriodLength(1.0);
        Eng.SetCalcStartTime(EncodeDate(2026, 3, 1));
        El = Eng.AddEnergyType(QStringLiteral("Electricity"));
        Heat = Eng.AddEnergyType(QStringLiteral("Heat"));
        Cool = Eng.AddEnergyType(QStringLiteral("Cooling"));
        Gas = Eng.AddEnergyType(QStringLiteral("Gas_FuelCons"));
        Eng.AddNode(QStringLiteral("Site"));
    }
    TeEngEnergyType* T(int32_t i) { return Eng.EnergyTypes().Items(i); }
    TeEngEnergyConversionUnit* Unit(const char* name, int32_t states = 1)
    {
        TeEngEnergyConversionUnit* u = Eng.AddEnergyConversionUnit(0, QString::fromLatin1(name), 0);
        if (states > 1) u->SetNumberOfPriorityStates(states);
        return u;
    }
    TDateTime At(int32_t k) { return EngModelStepStart(Eng, k); }
};

TEST(EngDataStoreSeries, Integral)
{
    const TDateTime d = EncodeDate(2026, 5, 4);
    TTimeValue day;
    day.InsertTimeValue(d, 1);
    day.InsertTimeValue(d + 0.5, 3);
    day.InsertTimeValue(d + 1, 0);
    TTimeValue open = day;
    open.DeleteAt(2);
    TTimeValue constant;
    constant.InsertTimeValue(d, 2);
    constant.InsertTimeValue(d + 1, 2);
    TTimeValue empty;
    struct TCase {
        const char* Name;
        const TTimeValue* TS;
        TDateTime From, To;
        double Energy;
    };
    const TCase cases[] = {
        {"empty series", &empty, d, d + 1, 0},
        {"all points before the window", &day, d + 2, d + 3, 0},
        {"constant 2 over a day", &constant, d, d + 1, 48},
        {"window 06:00 to 18:00", &day, d + 0.25, d + 0.75, 6 * day.Value(d + 0.25) + 3 * 6},
        {"nothing after the last point", &open, d + 0.25, d + 0.75, 6 * open.Value(d + 0.25)},
    };
    for (const TCase& c : cases) {
        EXPECT_DOUBLE_EQ(EngStoreSeriesIntegral(c.From, c.To, *c.TS), c.Energy) << c.Name;
        // Through the bridge's collation helper.
        test::TLinkFixture f;
        double stored = -1;
        f.Bridge->CollateStoreTS(c.From, c.To, *c.TS, stored);
        EXPECT_DOUBLE_EQ(stored, c.Energy) << c.Name;
    }
}

TEST(EngDataPowerQueries, ConsPowerNow)
{
    EXPECT_EQ(EngConsPowerNow(nullptr, {}, 5, QStringLiteral("Heat"), false), 0);
    TPrioModel m;
    // Owners are data items with ids; a unit without owner never counts.
    TKVBaseData ownerA, ownerB;
    ownerA.SetUniqueID(5);
    ownerB.SetUniqueID(6);
    TeEngEnergyConversionUnit* a = m.Unit("A");
    a->AddOutput(m.T(m.Heat), 2, {10, 2});
    a->AddInput(m.T(m.Gas), 2, {12, 3});
    a->SetOwnerObject(&ownerA);
    TeEngEnergyConversionUnit* b = m.Unit("B");
    b->AddOutput(m.T(m.Heat), 2, {4, 0});
    b->SetOwnerObject(&ownerB);
    TeEngEnergyConversionUnit* c = m.Unit("C");
    c->AddOutput(m.T(m.Heat), 2, {100, 100});
    for (int32_t k = 0; k <= kPrioSteps; ++k) {
        a->SetDelta(k, 0);  // off: the load at fraction 0 counts
        b->SetDelta(k, 1);
        c->SetDelta(k, 1);
        a->SetPriority(0, k, 10);
        b->SetPriority(0, k, 30);
    }
    TEngPowerQueryRef ref;
    EXPECT_DOUBLE_EQ(EngConsPowerNow(&m.Eng, ref, 5, QStringLiteral("Heat"), false), 2);
    EXPECT_DOUBLE_EQ(EngConsPowerNow(&m.Eng, ref, 5, QStringLiteral("Gas_FuelCons"), true), 3);
    EXPECT_DOUBLE_EQ(EngConsPowerNow(&m.Eng, ref, 5, QStringLiteral("Heat"), true), 0);
    // Id 0: every owned unit below the bound, except the reference unit.
    ref.MaxPrio = 20;
    EXPECT_DOUBLE_EQ(EngConsPowerNow(&m.Eng, ref, 0, QStringLiteral("Heat"), false), 2);
    ref.MaxPrio = 50;
    EXPECT_DOUBLE_EQ(EngConsPowerNow(&m.Eng, ref, 0, QStringLiteral("Heat"), false), 6);
    ref.Uid = 6;
    EXPECT_DOUBLE_EQ(EngConsPowerNow(&m.Eng, ref, 0, QStringLiteral("Heat"), false), 2);
    // A unit marked unavailable is skipped; during a trial the backed-up point counts.
    ref = {3, 0, 0};
    b->SetDelta(3, -1);
    EXPECT_DOUBLE_EQ(EngConsPowerNow(&m.Eng, ref, 6, QStringLiteral("Heat"), false), 0);
    b->SetDelta(3, 1);
    b->BackupDeltas();
    b->SetDelta(3, 0.5);
    EXPECT_DOUBLE_EQ(EngConsPowerNow(&m.Eng, ref, 6, QStringLiteral("Heat"), false), 4);
    b->RollbackDeltas();
    // The id argument of the formula functions.
    EXPECT_EQ(EngQueryUid(41.6), 42u);
    EXPECT_EQ(EngQueryUid(2.5), 2u);
    EXPECT_THROW(EngQueryUid(-1), ERangeError);
    EXPECT_THROW(EngQueryUid(5e9), ERangeError);
}

TEST(EngDataPowerQueries, FamilyThroughTheBridge)
{
    test::TLinkFixture f(4);
    TKVBaseData owner;
    owner.SetUniqueID(9);
    TeEngEnergyConversionUnit* u = f.Eng().AddEnergyConversionUnit(0, QStringLiteral("U"), 0);
    TeEngEnergyType* gas = f.Eng().EnergyTypes().Items(f.Eng().AddEnergyType(QStringLiteral("Gas_FuelCons")));
    u->AddInput(gas, 2, {7, 1});
    u->AddOutput(f.Type("Heat"), 2, {5, 1});
    u->SetOwnerObject(&owner);
    for (int32_t k = 0; k <= 4; ++k) u->SetDelta(k, 1);
    f.Src.FuelList.push_back({600, QStringLiteral("Gas"), QStringLiteral("Gas"), false});
    EXPECT_DOUBLE_EQ(f.Bridge->FuelPowerNow(9, 600), 7);
    EXPECT_DOUBLE_EQ(f.Bridge->HeatPowerNow(9.2), 5);
    EXPECT_DOUBLE_EQ(f.Bridge->HeatConsPowerNow(9), 0);
    EXPECT_DOUBLE_EQ(f.Bridge->CoolingPowerNow(9), 0);
    EXPECT_THROW(f.Bridge->HeatPowerNow(-3), ERangeError);
}

TEST(EngDataPowerQueries, PrivateWireReturnUnits)
{
    TPrioModel m;
    TeEngEnergyConversionUnit* ret = m.Unit("ImportTheExported");
    ret->AddOutput(m.T(m.El), 2, {6, 0});
    TeEngEnergyConversionUnit* exp = m.Unit("Export");
    exp->AddInput(m.T(m.El), 2, {4, 0});
    for (int32_t k = 0; k <= kPrioSteps; ++k) {
        ret->SetDelta(k, 1);
        exp->SetDelta(k, 0);
    }
    // The source not running: 0, the return unit unchanged.
    EXPECT_EQ(EngInternalElPowerNow(ret, exp, 2), 0);
    EXPECT_EQ(ret->GetDelta(2), 1);
    // a = 6 above r = 2: the return unit's fraction is capped at 1.
    exp->SetDelta(2, 0.5);
    ret->SetDelta(2, 0.9);
    EXPECT_DOUBLE_EQ(EngInternalElPowerNow(ret, exp, 2), 2);
    EXPECT_EQ(ret->GetDelta(2), 1);
    // a = 1.2 below r = 4: fraction 0.3.
    exp->SetDelta(3, 1);
    ret->SetDelta(3, 0.2);
    EXPECT_DOUBLE_EQ(EngInternalElPowerNow(ret, exp, 3), 4);
    EXPECT_DOUBLE_EQ(ret->GetDelta(3), 0.3);
    // Through the bridge: units under key 0 of the mappings; a missing one raises.
    test::TLinkFixture f;
    f.Ctx.fExternalElectricityMapping = std::make_unique<TExternalElectricityMapping>();
    EXPECT_THROW(f.Bridge->AInternalELConsPowerNow(QString()), EListError);
    f.Ctx.fExternalElectricityMapping->ImportTheExportedECUList.insert(0, ret);
    f.Ctx.fExternalElectricityMapping->ExportECUList.insert(0, exp);
    f.Ctx.fNdxForPAPFunctions = 3;
    EXPECT_DOUBLE_EQ(f.Bridge->AInternalELConsPowerNow(QString()), 4);
    EXPECT_THROW(f.Bridge->AInternalELProdPowerNow(QString()), EListError);
}

// The rule of UpdatePriorityInPeriod with a recorded net production cost.
struct TUnitPrioFixture {
    TPrioModel M;
    TeEngEnergyConversionUnit* U = nullptr;
    TEngPriorityUnit Info;
    TEngUnitPrioritySources S;
    std::vector<TEngNPCRequest> Calls;
    std::vector<double> Curves;  // loads of the CalcPowerCurve calls
    double NPC = 40;
    double NPC1 = 25;

    explicit TUnitPrioFixture(int32_t States = 2)
    {
        U = M.Unit("Chp", States);
        U->AddOutput(M.T(M.El), 3, {10, 7, 4});
        U->AddOutput(M.T(M.Heat), 3, {12, 9, 6});
        for (int32_t k = 0; k <= kPrioSteps; ++k) U->SetMinDeltaAt(k, 0);
        Info.ElProduction = true;
        Info.HeatProduction = true;
        Info.HeatBlowOff = bosOnlyNegative;
        S.AnyPaymentFormula = true;
        S.ElecName = QStringLiteral("Electricity");
        S.HeatName = QStringLiteral("Heat");
        S.CoolName = QStringLiteral("Cooling");
        S.ProcHeatName = QStringLiteral("ProcessHeat");
        S.UnitOf = [this](TeEngEnergyConversionUnit* u, TEngPriorityUnit& out) {
            if (u != U) return false;
            out = Info;
            return true;
        };
        S.HighLowPrio = [](const TEngPriorityUnit&) { return 77; };
        S.NPCPriority = [this](const TEngNPCRequest& r) {
            Calls.push_back(r);
            return Calls.size() == 1 ? NPC : NPC1;
        };
        S.CalcPowerCurve = [this](TeEngEnergyConversionUnit*, double L, int32_t, bool) { Curves.push_back(L); };
        S.BlowOffCount = [](uint32_t fuel) { return fuel == 100 ? 1 : 0; };
    }
    void Run(double Load, bool Cover = true, int32_t k = 4)
    {
        EngUpdatePriorityInPeriod(M.Eng, S, M.At(k), U, Load, Cover);
    }
    TeEngOutput* HeatOut() { return U->EnergyTypes().GetItemByEnergyTypeNoAdd(M.T(M.Heat))->Output(); }
};

TEST(EngDataUnitPriority, FixedAndUnavailablePriorities)
{
    struct TCase {
        const char* Name;
        void (*Set)(TUnitPrioFixture&);
        double Row0, Row1;
    };
    const TCase cases[] = {
        {"automatic without payment formulas: the band",
         [](TUnitPrioFixture& f) {
             f.S.AnyPaymentFormula = false;
             f.Info.PrioBand = 0;
         },
         0, 0},
        {"an electrical chiller's band",
         [](TUnitPrioFixture& f) {
             f.S.AnyPaymentFormula = false;
             f.Info.PrioBand = 1001000000;
         },
         1001000000, 1001000000},
        {"automatic high", [](TUnitPrioFixture& f) { f.Info.AutoPrio = aptHigh; }, 77, 77},
        {"no electricity at the current maximum fraction",
         [](TUnitPrioFixture& f) { f.U->MaxDeltaMatrix().Set(0, 4, -1); }, EngPriorityBlocked, EngPriorityBlocked},
    };
    for (const TCase& c : cases) {
        TUnitPrioFixture f;
        for (int32_t k = 0; k <= kPrioSteps; ++k) {
            f.U->SetPriority(0, k, 5);
            f.U->SetPriority(1, k, 6);
        }
        c.Set(f);
        f.Run(3);
        EXPECT_EQ(f.U->GetPriority(0, 4), c.Row0) << c.Name;
        EXPECT_EQ(f.U->GetPriority(1, 4), c.Row1) << c.Name;
        EXPECT_EQ(f.U->GetPriority(0, 3), 5) << c.Name;  // only the time's step
        EXPECT_TRUE(f.Calls.empty()) << c.Name;
    }
    // A unit without production unit is left alone.
    TUnitPrioFixture f;
    f.S.UnitOf = [](TeEngEnergyConversionUnit*, TEngPriorityUnit&) { return false; };
    f.Run(3);
    EXPECT_EQ(f.U->GetPriority(0, 4), 0);
}

TEST(EngDataUnitPriority, NetProductionCostInTwoStates)
{
    // No load: row 1 is row 0, with the full fraction in both.
    {
        TUnitPrioFixture f;
        f.Run(0);
        EXPECT_EQ(f.U->GetPriority(0, 4), 40);
        EXPECT_EQ(f.U->GetPriority(1, 4), 40);
        EXPECT_EQ(f.U->GetMaxDelta(0, 4), 1);
        EXPECT_EQ(f.U->GetMaxDelta(1, 4), 1);
        ASSERT_EQ(f.Calls.size(), 1u);
        EXPECT_TRUE(f.Calls[0].WorkingCurve);
        EXPECT_EQ(f.Calls[0].Step, 4);
    }
    // A load between the lowest and the full power: row 1 at that load, its fraction.
    {
        TUnitPrioFixture f;
        f.Run(8.5, false);
        EXPECT_EQ(f.U->GetPriority(0, 4), 40);
        EXPECT_EQ(f.U->GetPriority(1, 4), 25);
        EXPECT_DOUBLE_EQ(f.U->GetMaxDelta(1, 4), 0.75);  // 8.5 between 10 (1.0) and 7 (0.5)
        ASSERT_EQ(f.Calls.size(), 2u);
        EXPECT_FALSE(f.Calls[0].CoverOwnDemand);
        EXPECT_TRUE(f.Calls[1].CoverOwnDemand);
        EXPECT_EQ(f.Calls[1].ResDemand, 8.5);
        EXPECT_EQ(f.Curves, (std::vector<double>{8.5, 8.5}));
    }
    // Below the lowest power: row 1 at the lowest power, the lowest fraction kept.
    {
        TUnitPrioFixture f;
        for (int32_t k = 0; k <= kPrioSteps; ++k) f.U->SetMinDeltaAt(k, 0.5);
        f.Run(2);
        EXPECT_EQ(f.Curves, (std::vector<double>{2, 7}));
        EXPECT_EQ(f.U->GetMaxDelta(1, 4), 0.5);
        EXPECT_EQ(f.U->GetPriority(1, 4), 25);
    }
    // No load given: the no-load curve, one state's evaluation.
    {
        TUnitPrioFixture f(1);
        f.Run(EngNoLoad);
        ASSERT_EQ(f.Calls.size(), 1u);
        EXPECT_FALSE(f.Calls[0].WorkingCurve);
        EXPECT_TRUE(f.Curves.empty());
        EXPECT_EQ(f.U->GetPriority(0, 4), 40);
    }
}

TEST(EngDataUnitPriority, BlowOffFollowsTheSignOfThePriority)
{
    struct TCase {
        double Npc0, Npc1;
        bool Allowed;
    };
    const TCase cases[] = {{-5, 3, true}, {5, -1, true}, {5, 3, false}};
    for (const TCase& c : cases) {
        TUnitPrioFixture f;
        f.NPC = c.Npc0;
        f.NPC1 = c.Npc1;
        f.HeatOut()->SetDumpAllowed(4, !c.Allowed);
        f.Run(8.5);
        EXPECT_EQ(f.HeatOut()->GetDumpAllowed(4), c.Allowed) << c.Npc0 << " " << c.Npc1;
    }
    // Also when the second state's evaluation fails.
    TUnitPrioFixture f;
    f.NPC = -5;
    f.S.NPCPriority = [&f](const TEngNPCRequest&) -> double {
        f.Calls.push_back({});
        if (f.Calls.size() == 2) throw Exception(QStringLiteral("formula error"));
        return -5;
    };
    EXPECT_THROW(f.Run(8.5), Exception);
    EXPECT_TRUE(f.HeatOut()->GetDumpAllowed(4));
}

// Absorption chiller A, electrical chillers B1 and B2.
struct TChillerFixture {
    TPrioModel M;
    TeEngEnergyConversionUnit *A, *B1, *B2;
    TEngChillerSources S;
    std::vector<TeEngEnergyConversionUnit*> Best;

    explicit TChillerFixture(TStrategyMode Mode)
    {
        A = M.Unit("Absorber");
        B1 = M.Unit("El1", 2);
        B2 = M.Unit("El2", 2);
        for (int32_t k = 0; k <= kPrioSteps; ++k) {
            A->SetPriority(0, k, 1000000000.0 + 400);
            B1->SetPriority(0, k, 100);
            B1->SetPriority(1, k, 1001000000.0 + 300);
            B2->SetPriority(0, k, 200);
            B2->SetPriority(1, k, 1001000000.0 + 300);
        }
        S.Mode = Mode;
        S.ElectricalChillerFound = true;
        S.Units = {{A, nullptr, puAbsorpCool, aptCalc},
                   {B1, nullptr, puElectricalCool, aptCalc},
                   {B2, nullptr, puElectricalCool, aptCalc}};
        S.CoolingRatio = [](const TEngChillerUnit&, int32_t) { return 0.5; };
        S.UserMaxAllowed = [this](const TEngChillerUnit&, const TEngChillerUnit& B, TDateTime) {
            return B.ECU == B1 ? 11.0 : 22.0;
        };
    }
    void Run() { EngModifyAbsorpCoolerPriorities(M.Eng, S, Best); }
};

// A heat exchanger on process heat that a boiler and a CHP unit make, and a unit of
// cooling on the exchanger's heat: each is ranked by the cost of its chain.
TEST(EngDataChainPriorities, AUnitOnAnotherUnitsOutputIsRankedByItsCheapestChain)
{
    TPrioModel m;
    const int32_t proc = m.Eng.AddEnergyType(QStringLiteral("Process Heat"));
    TeEngEnergyConversionUnit* boiler = m.Unit("Process boiler");
    boiler->AddOutput(m.T(proc), 2, {6, 0});
    boiler->AddInput(m.T(m.Gas), 2, {6.1, 0});
    TeEngEnergyConversionUnit* chp = m.Unit("CHP");
    chp->AddOutput(m.T(proc), 2, {4, 0});
    chp->AddOutput(m.T(m.El), 2, {3.6, 0});
    chp->AddInput(m.T(m.Gas), 2, {8.6, 0});
    TeEngEnergyConversionUnit* exchanger = m.Unit("Exchanger");
    exchanger->AddInput(m.T(proc), 2, {2.1, 0});
    exchanger->AddOutput(m.T(m.Heat), 2, {2, 0});
    TeEngEnergyConversionUnit* chiller = m.Unit("Chiller on heat");
    chiller->AddInput(m.T(m.Heat), 2, {1, 0});
    chiller->AddOutput(m.T(m.Cool), 2, {0.7, 0});
    for (int32_t k = 0; k <= kPrioSteps; ++k) {
        boiler->SetPriorityOfAllStates(k, 35);                 // per MWh of process heat
        chp->SetPriorityOfAllStates(k, k < 5 ? 40.0 : -10.0);  // the power pays from step 5 on
        exchanger->SetPriorityOfAllStates(k, 0);               // no payment on its input
        chiller->SetPriorityOfAllStates(k, 5);                 // per hour at full load: no heat made
    }
    boiler->SetPriorityOfAllStates(2, EngPriorityBlocked);
    exchanger->SetPriorityOfAllStates(8, EngPriorityBlocked);
    TEngChainSources s;
    s.ProductionUnits = {4};
    s.Products = {m.T(m.Heat), m.T(proc)};
    s.Priced = {m.T(m.El)};
    s.Chained = [](const TeEngEnergyConversionUnit&) { return true; };
    s.Supplier = [](const TeEngEnergyConversionUnit&) { return true; };
    EngChainInputPriorities(m.Eng, s);
    // 2.1 MWh of process heat per 2 MWh of heat, at the cheaper supplier's price.
    EXPECT_DOUBLE_EQ(exchanger->GetPriority(0, 3), 1.05 * 35);
    EXPECT_DOUBLE_EQ(exchanger->GetPriority(0, 2), 1.05 * 40);  // the boiler blocked there
    // Where the CHP unit's process heat costs less than nothing, the chain is ranked as
    // its supplier, so the start rule lets it take from it.
    EXPECT_DOUBLE_EQ(exchanger->GetPriority(0, 6), -10);
    EXPECT_EQ(exchanger->GetPriority(0, 8), EngPriorityBlocked);
    // The suppliers keep theirs; the chain of two links adds both.
    EXPECT_EQ(boiler->GetPriority(0, 3), 35);
    EXPECT_EQ(chp->GetPriority(0, 3), 40);
    EXPECT_DOUBLE_EQ(chiller->GetPriority(0, 3), 5 + 1.05 * 35);
    EXPECT_DOUBLE_EQ(chiller->GetPriority(0, 6), 5 - 10);
    // Electricity is its markets': a unit taking the CHP unit's power is left alone.
    TPrioModel e;
    TeEngEnergyConversionUnit* maker = e.Unit("CHP");
    maker->AddOutput(e.T(e.El), 2, {3, 0});
    TeEngEnergyConversionUnit* pump = e.Unit("Heat pump");
    pump->AddInput(e.T(e.El), 2, {1, 0});
    pump->AddOutput(e.T(e.Heat), 2, {3, 0});
    for (int32_t k = 0; k <= kPrioSteps; ++k) {
        maker->SetPriorityOfAllStates(k, 50);
        pump->SetPriorityOfAllStates(k, 20);
    }
    s.ProductionUnits = {2};
    s.Products = {e.T(e.Heat)};
    s.Priced = {e.T(e.El)};
    EngChainInputPriorities(e.Eng, s);
    EXPECT_EQ(pump->GetPriority(0, 3), 20);
}

// A heat exchanger on the process heat of a CHP unit, beside a gas unit of heat that is
// cheaper than the exchanger's chain: the exchanger takes the CHP unit's process heat (a
// surplus offered at the CHP unit's turn, or drawn at its own) only while the gas unit has
// no room left, and where the CHP unit rejects what no one takes because its power pays,
// that process heat costs the exchanger nothing rather than the CHP unit's price below 0.
TEST(EngDataChainPriorities, AnExchangerTakesItsSupplierOnlyWhereNoCheaperUnitOfItsProductHasRoom)
{
    TPrioModel m;
    const int32_t proc = m.Eng.AddEnergyType(QStringLiteral("Process Heat"));
    TeEngEnergyConversionUnit* chp = m.Unit("CHP");
    chp->AddOutput(m.T(proc), 2, {4, 0});
    chp->AddOutput(m.T(m.El), 2, {3.6, 0});
    chp->AddInput(m.T(m.Gas), 2, {8.6, 0});
    TeEngEnergyConversionUnit* gas = m.Unit("Gas unit");
    gas->AddOutput(m.T(m.Heat), 2, {3, 0});
    gas->AddInput(m.T(m.Gas), 2, {3.1, 0});
    TeEngEnergyConversionUnit* exchanger = m.Unit("Exchanger");
    exchanger->AddInput(m.T(proc), 2, {2.1, 0});
    exchanger->AddOutput(m.T(m.Heat), 2, {2, 0});
    for (int32_t k = 0; k <= kPrioSteps; ++k) {
        chp->SetPriorityOfAllStates(k, k < 5 ? 20.0 : -10.0);
        gas->SetPriorityOfAllStates(k, k < 5 ? 20.5 : -5.0);
        exchanger->SetPriorityOfAllStates(k, 0);
    }
    TEngChainSources s;
    s.ProductionUnits = {3};
    s.Products = {m.T(m.Heat), m.T(proc)};
    s.Priced = {m.T(m.El)};
    s.Chained = [](const TeEngEnergyConversionUnit&) { return true; };
    s.Supplier = [](const TeEngEnergyConversionUnit&) { return true; };
    s.RejectsBelowZero = [&](const TeEngEnergyConversionUnit& U, const TeEngEnergyType* T) {
        return &U == chp && T == m.T(proc);
    };
    EngChainInputPriorities(m.Eng, s);
    EXPECT_DOUBLE_EQ(exchanger->GetPriority(0, 3), 1.05 * 20);
    // The CHP unit rejects its surplus from step 5 on: the exchanger's heat costs nothing
    // and comes after the gas unit's, which earns.
    EXPECT_EQ(exchanger->GetPriority(0, 6), 0);
    const IEngMaxAllowedPriorityProvider& limit = exchanger->EngMaxAllowedPriorityProvider();
    ASSERT_TRUE(limit);
    // The gas unit idle: the exchanger's heat would push its cheaper heat off the demand.
    EXPECT_LT(limit(exchanger, chp, 21, 3, 3), 20);
    EXPECT_DOUBLE_EQ(limit(exchanger, chp, 21, 3, 3), 20.5 / 1.05);
    // At its highest point, or locked out of the step, it has no room: the engine's own rule.
    gas->SetDelta(3, 1.0);
    EXPECT_EQ(limit(exchanger, chp, 21, 3, 3), 21);
    gas->SetDelta(3, 0.5);
    gas->SetMaxDelataOnPrio(3, 0.5);
    EXPECT_EQ(limit(exchanger, chp, 21, 3, 3), 21);
}

// A site's heat for the units making cooling: a gas boiler (12 MW of heat from 13 of gas)
// and a CHP unit (4 MW of heat and 3.6 of power from 8.6 of gas) for the town, which takes
// 3 MW, and 5 MW in step 8: more than the CHP unit makes. The spot price is 30 EUR/MWh up
// to step 4, 300 after.
struct THeatSite : TPrioModel {
    TeEngEnergyConversionUnit* Boiler = Unit("Boiler");
    TeEngEnergyConversionUnit* Chp = Unit("CHP");
    THeatSite()
    {
        Boiler->AddOutput(T(Heat), 2, {12, 0});
        Boiler->AddInput(T(Gas), 2, {13, 0});
        Chp->AddOutput(T(Heat), 2, {4, 0});
        Chp->AddOutput(T(El), 2, {3.6, 0});
        Chp->AddInput(T(Gas), 2, {8.6, 0});
    }
    static double Spot(int32_t k) { return k < 5 ? 30.0 : 300.0; }
    // 3 MW of cooling from 1 MW of power.
    TeEngEnergyConversionUnit* ElectricalChiller()
    {
        TeEngEnergyConversionUnit* u = Unit("Electrical chiller");
        u->AddInput(T(El), 2, {1, 0});
        u->AddOutput(T(Cool), 2, {3, 0});
        return u;
    }
    void AddTown()
    {
        TeEngDemand* town = Eng.AddDemand(0, Heat, true, false, 0.0);
        for (int32_t k = 0; k <= kPrioSteps; ++k) town->SetDE(k, k == 8 ? 5 : 3);
    }
    // The chains over the site's first Units units (its production units): each chained
    // and a supplier, priorities per MWh of heat, power left to its market.
    TEngChainSources CoolingSources(int32_t Units)
    {
        TEngChainSources s;
        s.ProductionUnits = {Units};
        s.Products = {T(Heat)};
        s.Priced = {T(El)};
        s.Cooling = T(Cool);
        s.Chained = [](const TeEngEnergyConversionUnit&) { return true; };
        s.Supplier = [](const TeEngEnergyConversionUnit&) { return true; };
        return s;
    }
};

// The units making cooling as the least net production cost ranks them: each by its
// cost per MWh of cooling, the absorption chiller by the heat it takes at the price of
// the cheapest supplier with room left beside the site's heat demand (no floor at that
// supplier's priority), and still able to take the dearer heat below the chiller band.
TEST(EngDataChainPriorities, TheUnitsMakingCoolingAreRankedByTheirCostOfCooling)
{
    THeatSite m;
    TeEngEnergyConversionUnit* boiler = m.Boiler;
    TeEngEnergyConversionUnit* chp = m.Chp;
    TeEngEnergyConversionUnit* absorber = m.Unit("Absorption chiller");
    absorber->AddInput(m.T(m.Heat), 2, {2.857, 0});
    absorber->AddOutput(m.T(m.Cool), 2, {2, 0});
    TeEngEnergyConversionUnit* electrical = m.ElectricalChiller();
    TeEngEnergyConversionUnit* engine = m.Unit("Gas engine with chiller");
    engine->AddInput(m.T(m.Gas), 2, {8.6, 0});
    engine->AddOutput(m.T(m.Cool), 2, {3, 0});
    engine->AddOutput(m.T(m.El), 2, {3.6, 0});
    // Per MWh of heat (the boiler, the CHP unit) or of cooling (the rest), as the
    // payments give them.
    const auto spot = &THeatSite::Spot;
    m.AddTown();
    // The offices' cooling: 2 MW, and in step 9 more than the other two units make.
    TeEngDemand* offices = m.Eng.AddDemand(0, m.Cool, true, false, 0.0);
    for (int32_t k = 0; k <= kPrioSteps; ++k) offices->SetDE(k, k == 9 ? 7 : 2);
    for (int32_t k = 0; k <= kPrioSteps; ++k) {
        boiler->SetPriorityOfAllStates(k, 38);
        chp->SetPriorityOfAllStates(k, (8.6 * 35 - 3.6 * spot(k)) / 4);
        absorber->SetPriorityOfAllStates(k, 0);
        electrical->SetPriorityOfAllStates(k, spot(k) / 3);
        engine->SetPriorityOfAllStates(k, (8.6 * 35 - 3.6 * spot(k)) / 3);
    }
    TEngChainSources s = m.CoolingSources(5);
    s.PerCooling = [&](const TeEngEnergyConversionUnit& U) {
        return &U == absorber || &U == electrical || &U == engine;
    };
    s.TakesFromAny = s.PerCooling;
    EngChainInputPriorities(m.Eng, s);
    const double perCooling = 2.857 / 2;
    // Cheap power: the boiler's heat is the cheapest, the electrical chiller's cooling
    // cheaper than both other units'.
    EXPECT_DOUBLE_EQ(absorber->GetPriority(0, 3), perCooling * 38);
    EXPECT_LT(electrical->GetPriority(0, 3), absorber->GetPriority(0, 3));
    EXPECT_LT(absorber->GetPriority(0, 3), engine->GetPriority(0, 3));
    // Dear power: the CHP unit's heat costs less than nothing, and the absorption chiller
    // is ranked at its cost, below its supplier's priority; the gas engine's cooling,
    // paid by its power, comes next, the electrical chiller's last.
    const double chpHeat = (8.6 * 35 - 3.6 * 300) / 4;
    EXPECT_DOUBLE_EQ(absorber->GetPriority(0, 7), perCooling * chpHeat);
    EXPECT_LT(absorber->GetPriority(0, 7), chp->GetPriority(0, 7));
    EXPECT_LT(absorber->GetPriority(0, 7), engine->GetPriority(0, 7));
    EXPECT_LT(engine->GetPriority(0, 7), electrical->GetPriority(0, 7));
    // Where the site's heat takes all the CHP unit makes, the chiller's heat is the
    // boiler's.
    EXPECT_DOUBLE_EQ(absorber->GetPriority(0, 8), perCooling * 38);
    // The units that take no other unit's output keep their priorities.
    EXPECT_EQ(electrical->GetPriority(0, 3), 10);
    EXPECT_EQ(boiler->GetPriority(0, 7), 38);
    // The absorption chiller takes heat (from a supplier's surplus, or a supplier above
    // its own priority) only as dear as makes its cooling cheaper than the other units'
    // at the margin of the cooling demand: below the electrical chiller's 10 EUR/MWh with
    // cheap power, below the gas engine's with dear power; where the others cannot meet
    // the demand, any heat below the chiller band (not the stand-ins' for missing heat).
    const auto& allowed = absorber->EngMaxAllowedPriorityProvider();
    ASSERT_TRUE(bool(allowed));
    const auto limit = [&](int32_t k) { return allowed(absorber, boiler, absorber->GetPriority(0, k), k, k); };
    EXPECT_DOUBLE_EQ(limit(3), 10 / perCooling);
    EXPECT_LT(limit(3), boiler->GetPriority(0, 3));
    EXPECT_DOUBLE_EQ(limit(7), engine->GetPriority(0, 7) / perCooling);
    EXPECT_GT(limit(7), chp->GetPriority(0, 7));
    EXPECT_LT(limit(7), boiler->GetPriority(0, 7));
    EXPECT_GT(limit(9), 1e6);
    EXPECT_LT(limit(9), 1e13);
    EXPECT_FALSE(bool(electrical->EngMaxAllowedPriorityProvider()));
    EXPECT_FALSE(bool(boiler->EngMaxAllowedPriorityProvider()));
}

// A unit making heat and cooling (its priority per MWh of its heat, as the payments give
// it) is ranked by its cost of cooling, its heat credited at the price the site's heat has
// in the step: the first other supplier, cheapest first, with room left beside the
// site's heat demand.
TEST(EngDataChainPriorities, AUnitMakingHeatAndCoolingIsRankedByItsCoolingWithItsHeatCredited)
{
    THeatSite m;
    TeEngEnergyConversionUnit* boiler = m.Boiler;
    TeEngEnergyConversionUnit* chp = m.Chp;
    TeEngEnergyConversionUnit* joint = m.Unit("Heat and cooling unit");
    joint->AddInput(m.T(m.Gas), 2, {1.5, 0});
    joint->AddOutput(m.T(m.Heat), 2, {1, 0});
    joint->AddOutput(m.T(m.Cool), 2, {1, 0});
    TeEngEnergyConversionUnit* electrical = m.ElectricalChiller();
    const auto spot = &THeatSite::Spot;
    m.AddTown();
    TeEngDemand* offices = m.Eng.AddDemand(0, m.Cool, true, false, 0.0);
    for (int32_t k = 0; k <= kPrioSteps; ++k) offices->SetDE(k, 2);
    for (int32_t k = 0; k <= kPrioSteps; ++k) {
        // Step 2: neither the boiler nor the CHP unit may run.
        boiler->SetPriorityOfAllStates(k, k == 2 ? EngPriorityBlocked : 38);
        chp->SetPriorityOfAllStates(k, k == 2 ? EngPriorityBlocked : (8.6 * 35 - 3.6 * spot(k)) / 4);
        joint->SetPriorityOfAllStates(k, 1.5 * 35);
        electrical->SetPriorityOfAllStates(k, spot(k) / 3);
    }
    TEngChainSources s = m.CoolingSources(4);
    s.PerCooling = [&](const TeEngEnergyConversionUnit& U) { return &U == electrical; };
    s.TakesFromAny = s.PerCooling;
    s.HeatAndCooling = [&](const TeEngEnergyConversionUnit& U) { return &U == joint; };
    EngChainInputPriorities(m.Eng, s);
    // Cheap power: its heat saves the boiler's, and its cooling (14.5 EUR/MWh) comes
    // after the electrical chiller's 10, though before the boiler's heat.
    EXPECT_DOUBLE_EQ(joint->GetPriority(0, 3), 1.5 * 35 - 38);
    EXPECT_LT(electrical->GetPriority(0, 3), joint->GetPriority(0, 3));
    // Dear power: its heat would take the place of the CHP unit's, which costs less than
    // nothing; where the town takes more than the CHP unit makes, the boiler's again, and
    // its cooling is far cheaper than the electrical chiller's.
    const double chpHeat = (8.6 * 35 - 3.6 * 300) / 4;
    EXPECT_DOUBLE_EQ(joint->GetPriority(0, 7), 1.5 * 35 - chpHeat);
    EXPECT_GT(joint->GetPriority(0, 7), electrical->GetPriority(0, 7));
    EXPECT_DOUBLE_EQ(joint->GetPriority(0, 8), 1.5 * 35 - 38);
    EXPECT_LT(joint->GetPriority(0, 8), electrical->GetPriority(0, 8));
    // Where no other unit makes heat, its heat comes from it alone and its cooling costs
    // nothing beside it: before the electrical chiller.
    EXPECT_DOUBLE_EQ(joint->GetPriority(0, 2), 0);
    EXPECT_LT(joint->GetPriority(0, 2), electrical->GetPriority(0, 2));
    // The others keep theirs.
    EXPECT_EQ(boiler->GetPriority(0, 7), 38);
    EXPECT_EQ(electrical->GetPriority(0, 7), 100);
    EXPECT_DOUBLE_EQ(chp->GetPriority(0, 7), chpHeat);
}

TEST(EngDataChillers, NetProductionCostBand)
{
    TChillerFixture f(smMinimizeNPC);
    f.A->SetPriority(0, 6, EngPriorityBlocked);
    f.Run();
    // Equal reference priorities: the first electrical chiller in walk order.
    ASSERT_EQ(f.Best.size(), size_t(kPrioSteps));
    EXPECT_EQ(f.Best[3], f.B1);
    const double I = 1001000000.0 + 300 - 1000000000.0 - 1000000.0;
    EXPECT_DOUBLE_EQ(f.A->GetPriority(0, 3), 1000000000.0 + (400 - I) * 0.5);
    EXPECT_EQ(f.A->GetPriority(0, 0), 1000000000.0 + 400);  // step 0 never changes
    EXPECT_EQ(f.A->GetPriority(0, 6), EngPriorityBlocked);
    // The higher reference wins.
    TChillerFixture g(smMinimizeNPC);
    g.B2->SetPriority(1, 3, 1001000000.0 + 900);
    g.Run();
    EXPECT_EQ(g.Best[3], g.B2);
    EXPECT_EQ(g.Best[4], g.B1);
    // A zero cooling ratio gives exactly the band.
    TChillerFixture h(smMinimizeNPC);
    h.S.CoolingRatio = [](const TEngChillerUnit&, int32_t) { return 0.0; };
    h.Run();
    EXPECT_EQ(h.A->GetPriority(0, 3), 1000000000.0);
}

TEST(EngDataChillers, WithoutReference)
{
    struct TCase {
        const char* Name;
        TStrategyMode Mode;
        void (*Set)(TChillerFixture&);
        int32_t First;  // first treated step
    };
    const TCase cases[] = {
        {"no electrical chiller, net production cost", smMinimizeNPC,
         [](TChillerFixture& f) { f.S.ElectricalChillerFound = false; }, 1},
        {"no electrical chiller, user-defined", smUserDefined,
         [](TChillerFixture& f) { f.S.ElectricalChillerFound = false; }, 0},
        {"automatic high", smMinimizeNPC, [](TChillerFixture& f) { f.S.Units[0].AutoPrio = aptHigh; }, 1},
        {"automatic low, user-defined", smUserDefined, [](TChillerFixture& f) { f.S.Units[0].AutoPrio = aptLow; }, 0},
        {"no electrical chiller with a calculated priority", smUserDefined,
         [](TChillerFixture& f) { f.S.Units[1].AutoPrio = f.S.Units[2].AutoPrio = aptHigh; }, 0},
    };
    for (const TCase& c : cases) {
        TChillerFixture f(c.Mode);
        c.Set(f);
        f.Run();
        for (int32_t k = c.First; k < kPrioSteps; ++k)
            EXPECT_EQ(f.A->GetPriority(0, k), EngChillerNoReferencePrio) << c.Name << " " << k;
        if (c.First == 1) {
            EXPECT_EQ(f.A->GetPriority(0, 0), 1000000000.0 + 400) << c.Name;
        }
        EXPECT_EQ(f.A->GetPriority(0, kPrioSteps), 1000000000.0 + 400) << c.Name;
    }
}

TEST(EngDataChillers, UserDefinedBand)
{
    TChillerFixture f(smUserDefined);
    f.Run();
    // B2's state-0 priority is the higher one: its market's highest allowed priority.
    for (int32_t k = 0; k < kPrioSteps; ++k) EXPECT_EQ(f.A->GetPriority(0, k), 1000000000.0 - 22) << k;
    TChillerFixture g(smUserDefined);
    g.B2->SetPriority(0, 2, 50);
    g.Run();
    EXPECT_EQ(g.A->GetPriority(0, 2), 1000000000.0 - 11);
}

}  // namespace
}  // namespace kx
