// The units' calculation object as the economy's formulas see it once the units are
// registered: production units by index and id, their carrier flows, what their
// power curves take and give, and their names as constants.
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "economy/EcoCalcSources.h"
#include "economy/EcoStepLookups.h"
#include "economy/EconomyServices.h"
#include "economy/EconomyUnits.h"
#include "formula/KXArtExpression.h"
#include "foundation/QELDialogsImpl.h"
#include "foundation/axsDialogs.h"
#include "sites/FuelsData.h"
#include "sites/SitesUnits.h"
#include "tests/support/TestSupport.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondServices.h"
#include "units/EnergyPlantCalc.h"
#include "units/UnitsRegister.h"

namespace kx::test {
namespace {

// Adds a top-level node for one kind of data. The base id ties it to its calculation object, and
// the class name says what data object it holds.
TKVSubData& AddEcoUnitRoot(TKVMain& M, const char* DataClass, int32_t BaseId)
{
    auto& node = static_cast<TKVSubData&>(M.Root().AddItem());
    node.SetDataClassName(QString::fromLatin1(DataClass));
    node.SetBaseID(BaseId);
    return node;
}

// Adds a named item below a root node and returns its data object as T. DataClass and T have to
// name the same class: the static_cast checks nothing.
template <class T>
T& AddEcoUnitItem(TKVSubData& Parent, const char* DataClass, const QString& Name)
{
    auto& node = static_cast<TKVSubData&>(Parent.SubData().AddItem());
    node.SetDataClassName(QString::fromLatin1(DataClass));
    auto& item = static_cast<T&>(*node.BaseData());
    item.SetDataName(Name);
    return item;
}

TEST(EcoUnitSources, ProductionUnitsReachThePaymentFormulas)
{
    auto settings = std::make_unique<TSettings>();
    // The units that results and power are reported in. The capacity and load point checks below
    // expect MW because of these.
    settings->euFuelStr = settings->euHeatStr = QStringLiteral("MWh");
    settings->puHeatStr = settings->puFuelStr = settings->puElectricityStr = QStringLiteral("MW");
    SetSettings(std::move(settings));
    RegisterQELDialogsImpl();
    // Drops requests recorded earlier, since any request found near the end of the test counts as
    // a failure.
    THeadlessDialogs::Clear();
    RegisterSubDataClasses();
    RegisterExtCondClasses();
    RegisterProjectIDDataUnit();
    SetCurrentKVMain(nullptr);
    KVMainList().Clear();
    ClearRootDataCBs();
    RegisterProjectIDCalcUnit();
    RegisterExtCondCalcUnit();
    RegisterSitesUnits();
    RegisterUnitsUnits();
    EconomyServices() = TEconomyServices{};
    RegisterEconomyUnits();
    {
        TKVMain& m = KVMainList().Add();
        SetCurrentKVMain(&m);
        AddEcoUnitRoot(m, "TProjectID", ridProjectIDCalc);
        TKVSubData& fuels = AddEcoUnitRoot(m, "TKVBaseData", ridFuelDataCalc);
        // Fixed ids let the checks ask for heat as 100 and gas as 900, while the power curve below
        // refers to the same carriers by name.
        AddEcoUnitItem<TFuels>(fuels, "TFuels", "Heat").SetUniqueID(100);
        AddEcoUnitItem<TFuels>(fuels, "TFuels", "Gas").SetUniqueID(900);
        TKVSubData& units = AddEcoUnitRoot(m, "TKVBaseData", ridEnergyPlantCalc);
        auto& rej = AddEcoUnitItem<TEnergyPlant>(units, "TEnergyPlant", "Cooler");
        // Makes this the heat rejection unit. It is added ahead of the boiler on purpose: a
        // production index that merely followed the tree would give the boiler 1.
        rej.Initialize(20);
        auto& boiler = AddEcoUnitItem<TEnergyPlant>(units, "TEnergyPlant", "Boiler");
        boiler.Initialize(0);
        TPowerCurve& pc = boiler.State0()->PowerCurve().Items(0);
        for (const char* carrier : {"Gas", "Heat"}) {
            TenergyType& e = pc.energyTypes().Add();
            e.SeteName(QString::fromLatin1(carrier));
            // Gas gets its 10 on the input side and heat on the output side, so each carrier has a
            // flow in one direction only.
            e.SeteType(kEnergyTypeFuel);
            (qstrcmp(carrier, "Gas") == 0 ? e.Input() : e.Output()).SetValue(10);
            e.Input().SetpuAsString("MW");
            e.Output().SetpuAsString("MW");
        }
        m.RootDataRegister().UpdateInternalData(0, 0);
        TEnergyPlantCalc& calc = *GetEnergyPlantCalc();
        // No calculation runs here. The object is marked as calculated, its arrays are sized, and
        // only then is one amount put in by hand. The carrier is given by position, 1 for gas as
        // the second fuel, but read back below by its id 900.
        calc.SetFullPeriodCalculated(true);
        calc.InitializeResultArrays(12);
        calc.SetMFuelConsumption2(0, 0, 1, fctAll, 7);

        const IEcoUnitSource* src = EconomyServices().UnitSource(m);
        ASSERT_NE(src, nullptr);
        EXPECT_EQ(src->ProductionUnitCount(), 1);  // the rejection unit is none
        // The cooler comes first in the tree, yet the boiler has index 0: production units are
        // counted on their own.
        EXPECT_EQ(src->UIDToNdx(boiler.UniqueID()), 0);
        EXPECT_EQ(src->NdxToUid(0), boiler.UniqueID());
        EXPECT_EQ(src->NdxToUid(1), 0u);
        EXPECT_EQ(src->MFuel(0, 900, 0, TEcoFlowKind::All, false), 7);
        // Carrier 0 asks for the total, which equals the gas amount because nothing else was
        // filled.
        EXPECT_EQ(src->MFuel(0, 0, 0, TEcoFlowKind::All, false), 7);    // every carrier
        EXPECT_EQ(src->MFuel(0, 4711, 0, TEcoFlowKind::All, false), 0);  // no such carrier
        // The last argument picks the side, false for input and true for output.
        EXPECT_TRUE(src->CanUse(0, 900, false));
        EXPECT_FALSE(src->CanUse(0, 900, true));
        EXPECT_TRUE(src->CanUse(0, 100, true));
        double value = 0;
        QString unit;
        ASSERT_TRUE(src->NominalCapacity(0, 100, true, value, unit));
        EXPECT_EQ(value, 10);
        EXPECT_EQ(unit, "MW");
        // The name is matched without regard to case; the unit is called "Boiler".
        EXPECT_TRUE(src->PartLoadToZero("boiler"));  // one point, partial load by default
        EXPECT_EQ(src->BlowOffSeries(100, 0, 0), nullptr);
        // A load point's flows in the carrier's unit, as the engine's load lines take them.
        double flow = -1;
        // False means that the object is no load point at all. A load point without the asked flow
        // answers true with 0, as the checks further down show.
        EXPECT_FALSE(src->PointFlow(&boiler, 900, false, flow));
        ASSERT_TRUE(src->PointFlow(&pc, 900, false, flow));
        EXPECT_EQ(flow, 10);
        // Changing the unit keeps the number, so the 10 now means 10 kW and the flow in MW becomes
        // 0.01.
        pc.energyTypes().getInputelementByType("Gas")->SetpuAsString("kW");
        ASSERT_TRUE(src->PointFlow(&pc, 900, false, flow));
        EXPECT_NEAR(flow, 0.01, 1e-15);
        ASSERT_TRUE(src->PointFlow(&pc, 900, true, flow));
        EXPECT_EQ(flow, 0);  // no gas output
        ASSERT_TRUE(src->PointFlow(&pc, 4711, false, flow));
        EXPECT_EQ(flow, 0);  // no such carrier
        // Within a step look-up scope the element and factor found first answer again,
        // with the value read anew, to the bit of an answer without the scope; a later
        // scope looks them up afresh.
        TPowerCurveElement& gas = *pc.energyTypes().getInputelementByType("Gas");
        // Takes the reference answer for 20 kW outside any scope, then goes back to 10 so that the
        // scope below starts from a different value.
        gas.SetValue(20);
        double unbound = 0;
        ASSERT_TRUE(src->PointFlow(&pc, 900, false, unbound));
        gas.SetValue(10);
        {
            // The first call in the scope fixes the gas element and its kW to MW factor; later
            // calls reuse both.
            TEcoStepLookupScope scope;
            ASSERT_TRUE(src->PointFlow(&pc, 900, false, flow));
            EXPECT_NEAR(flow, 0.01, 1e-15);
            gas.SetValue(20);
            gas.SetpuAsString("MW");  // not looked at again within the scope
            ASSERT_TRUE(src->PointFlow(&pc, 900, false, flow));
            // The new value 20 is read but the kW factor still applies, giving 0.02 rather than
            // 20. Exact equality is asked for, so the scope may not change the order of the
            // arithmetic.
            EXPECT_EQ(flow, unbound);
            ASSERT_TRUE(src->PointFlow(&pc, 4711, false, flow));
            EXPECT_EQ(flow, 0);
            // The scope does not blur the difference between an unknown carrier, true with 0, and
            // an object that is no load point, false.
            EXPECT_FALSE(src->PointFlow(&boiler, 900, false, flow));
        }
        {
            TEcoStepLookupScope scope;
            ASSERT_TRUE(src->PointFlow(&pc, 900, false, flow));
            EXPECT_EQ(flow, 20);  // in MW now: nothing of the scope before counts
        }

        // With headless dialogs a message would pass unseen, so each recorded request is turned
        // into a failure that shows its text.
        for (const auto& r : THeadlessDialogs::Requests()) ADD_FAILURE() << r.Msg.toStdString();
        TKXArtExpression e;
        EconomyServices().UnitFunctionsToEconomy(e);
        EXPECT_EQ(e.ComputeStrN(QStringLiteral("BOILER")), double(boiler.UniqueID()));
        // The cooler has no production index, but its name still works as a constant.
        EXPECT_EQ(e.ComputeStrN(QStringLiteral("COOLER")), double(rej.UniqueID()));
    }
    // Teardown runs with the project gone first, then the units in the reverse order of their
    // registration, and last the shared tables and settings.
    SetCurrentKVMain(nullptr);
    KVMainList().Clear();
    FinalizeEconomyUnits();
    FinalizeUnitsUnits();
    FinalizeSitesUnits();
    ClearRootDataCBs();
    ExtCondServices() = TExtCondServices{};
    EconomyServices() = TEconomyServices{};
    UnregisterQELDialogsImpl();
    THeadlessDialogs::Clear();
    SetSettings(nullptr);
}

}  // namespace
}  // namespace kx::test
