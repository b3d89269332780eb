// The units' calculation object: its index spaces and lookups, the operational tests,
// the monthly and annual results with the derived figures, the blow-off and power
// series, production plans, balance prices, power-curve formulas, queries and hooks.
#include <cmath>

#include "document/KVMain.h"
#include "document/NeighbourServices.h"
#include "document/ProjectIDData.h"
#include "foundation/ApplicationEvents.h"
#include "foundation/QELDialogsImpl.h"
#include "foundation/axsDialogs.h"
#include "sites/FuelDataCalc.h"
#include "sites/SiteData.h"
#include "sites/TransmissionData.h"
#include "tests/support/TestSupport.h"
#include "tests/units/EnergyPlantFixture.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlantCalc.h"
#include "units/HeatPumpData.h"
#include "units/StStorageFuelData.h"
#include "units/UnitFormulaRefresh.h"
#include "units/UnitsServices.h"

#include <QtCore/QCoreApplication>

namespace kx::test {
namespace {

// Checks TEnergyPlantCalc against a small project that each test builds itself. The helpers add
// units, carrier settings, stores and tree nodes; Refresh then rebuilds the object's index, so
// units have to be in place before it. Tests of results also size the arrays with
// InitializeResultArrays before they write single months, then read them back through the monthly
// and annual getters. The balance price tests replace hooks in UnitsServices() with known cost
// lines, so the expected prices can be worked out by hand.
class EnergyPlantCalcTest : public UnitProject {
protected:
    // The object must already be registered, because the pointer is dereferenced as it is;
    // StartUpRegistersTheObjectAndItsHooks is the test that asserts its presence.
    TEnergyPlantCalc& Calc() { return *GetEnergyPlantCalc(); }

    // A unit with gas (carrier index 4) in and heat (index 0) out on its first point.
    TEnergyPlant& HeatUnit(const QString& Name, TProductionUnitType Kind = puBoiler)
    {
        TEnergyPlant& u = AddUnit(Name);
        u.State0()->SetProductionUnitType(Kind);
        TPowerCurve& pc = u.State0()->PowerCurve().Items(0);
        AddEntry(pc, "Gas", 10, 0);
        AddEntry(pc, "Heat", 0, 9);
        // Kept equal to the output of the heat entry above, so a calculation that reads either the
        // column or the entry works with 9.
        pc.SetColumnValue(pvHeatProd, 9);
        u.State0()->FuelInputIDs().SetItem(0, GasId);
        // 100 is the id of the heat carrier, while its index is 0. The monthly fuel getters take
        // indexes; stores, blow-off calls and AEnergyTypeConsumption take ids.
        u.State0()->FuelOutputIDs().SetItem(0, 100);
        // Comes after the entries and the carrier ids. Tests that build a curve by hand make the
        // same call after their last entry.
        u.UpdateEnergyTypeFuelDic(false);
        return u;
    }
    // The carrier at that index with a checked heat value.
    void CheckHeatValue(int32_t FuelNdx, bool Value)
    {
        // FuelNdx is an index, not an id. A checked heat value is what makes the fctEnergy filter
        // count the carrier, and what lets its amounts be converted between energy and fuel units.
        TFuels* f = GetFuelDataCalc()->GetData(FuelNdx);
        f->SetUseUserUnit(true);
        f->SetHeatValueChecked(Value);
    }
    TKVSubData& AddRootNode(const char* DataClass, int32_t BaseId)
    {
        auto& node = static_cast<TKVSubData&>(Main->Root().AddItem());
        node.SetDataClassName(QString::fromLatin1(DataClass));
        node.SetBaseID(BaseId);
        return node;
    }
    TStStorageFuelData& AddHeatStore()
    {
        TKVSubData* node = Main->SubDataById(ridStorageDataCalc);
        // One container node serves all stores: a second call finds it and adds below it, instead
        // of making another root node with the same id.
        if (!node) node = &AddRootNode("TKVBaseData", ridStorageDataCalc);
        auto& n = static_cast<TKVSubData&>(node->SubData().AddItem());
        // The cast below takes BaseData() to be a TStStorageFuelData, so the class name that says
        // so has to be set first.
        n.SetDataClassName(QStringLiteral("TStStorageFuelData"));
        auto& s = *static_cast<TStStorageFuelData*>(n.BaseData());
        s.Initialize(1);
        s.SetDataName(QStringLiteral("Store"));
        // Id 100 makes it a store for heat. The caller still has to run UpdateInternalData on the
        // root register before it asks the calculation object about the store.
        s.SetFuelId(100);
        return s;
    }
};

TEST_F(EnergyPlantCalcTest, StartUpRegistersTheObjectAndItsHooks)
{
    ASSERT_NE(GetEnergyPlantCalc(), nullptr);
    EXPECT_EQ(Calc().RegisterSortOrderByBaseID(), 600);
    // These three lines test that a callable is installed, not what it does. The effects are
    // tested further down by calling OnAfterUnitDelete and OnAfterStorageAdd on the object itself.
    EXPECT_TRUE(NeighbourServices().OnAfterUnitDelete);
    EXPECT_TRUE(NeighbourServices().OnAfterStorageAdd);
    EXPECT_TRUE(UnitsServices().SetUpFunctionsToPowerCurve);
    // A rename of a carrier reaches the units through the data tree's rename hook.
    TEnergyPlant& u = HeatUnit("Boiler");
    Refresh();
    // Raised through the observers, so the registration is covered too; RenamesAndDeletions calls
    // HandleDataNameChangeECU directly.
    DataTreeObservers().DataNameChange(TDataNameChangeHook::EnergyPlantECU, "Gas", "Methane");
    EXPECT_EQ(u.State0()->PowerCurve().Items(0).energyTypes().Items(0).eName(), "Methane");
}

TEST_F(EnergyPlantCalcTest, AnAlternativeWithoutUnits)
{
    EXPECT_EQ(Calc().DataCount(), 0);
    EXPECT_EQ(Calc().ProductionUnitCount(), 0);
    EXPECT_EQ(Calc().BlowOffCount(), 0);
    // A missing unit is reported in different ways: this getter gives null and the name lookup an
    // empty string, while GetData throws EListError.
    EXPECT_EQ(Calc().GetEnergyPlantRes(0, eptProdUnit), nullptr);
    EXPECT_EQ(Calc().EnergyPlantName(0), "");
    EXPECT_FALSE(Calc().GetNeedsFullPeriodCalculation());
    // The flag reads true although nothing here has set it. Tests that depend on it set it
    // explicitly.
    EXPECT_TRUE(Calc().FullPeriodCalculated());
    EXPECT_THROW(Calc().GetData(0), EListError);
    // Both -1 arguments ask for a sum; with no units that sum is 0, even though no result arrays
    // were sized.
    EXPECT_EQ(Calc().GetMFuelConsumption2(0, -1, -1, fctAll), 0);
}

TEST_F(EnergyPlantCalcTest, TheThreeIndexSpacesStayApart)
{
    // The tree order is a rejection unit, a unit of neither kind, then two production units. The
    // CHP unit is therefore fourth among all units but has index 1 among the production units, and
    // the cooler is 0 both in the full list and among the rejection units.
    TEnergyPlant& rej = AddUnit("Cooler", 20);
    AddUnit("Old store", 3);
    TEnergyPlant& boiler = HeatUnit("Boiler");
    TEnergyPlant& chp = HeatUnit("CHP", puCHP);
    Refresh();
    TEnergyPlantCalc& c = Calc();
    EXPECT_EQ(c.DataCount(), 4);
    EXPECT_EQ(c.ProductionUnitCount(), 2);
    EXPECT_EQ(c.BlowOffCount(), 1);
    EXPECT_EQ(c.GetData(0), &rej);
    EXPECT_EQ(c.GetEnergyPlantRes(0, eptProdUnit)->InData(), &boiler);
    EXPECT_EQ(c.GetEnergyPlantRes(1, eptProdUnit)->InData(), &chp);
    EXPECT_EQ(c.GetEnergyPlantRes(0, eptRejection)->InData(), &rej);
    EXPECT_EQ(c.GetEnergyPlantRes(-1, eptProdUnit), nullptr);
    EXPECT_EQ(c.UIDToNdx(boiler.UniqueID()), 0);
    EXPECT_EQ(c.UIDToNdx(chp.UniqueID()), 1);
    // UIDToNdx answers with a production unit index, so a rejection unit gets -1 although it
    // exists. UIDToDataName finds units of either kind.
    EXPECT_EQ(c.UIDToNdx(rej.UniqueID()), -1);
    EXPECT_EQ(c.UIDToEnergyPlantData(rej.UniqueID()), nullptr);  // only production units
    EXPECT_EQ(c.EnergyPlantName(1), "CHP");
    EXPECT_EQ(c.BlowOffName(0), "Cooler");
    EXPECT_EQ(c.UIDToDataName(rej.UniqueID()), "Cooler");
    // The unit item's own index now comes from the object.
    EXPECT_EQ(ProductionUnitIndex(chp.UniqueID()), 1);

    // Clear drops the handles; the id table answers until the next refresh.
    c.Clear();
    EXPECT_EQ(c.DataCount(), 0);
    // An index from the table does not prove that a unit stands behind it: after Clear this still
    // gives 1, while the pointer lookup gives null until the next refresh.
    EXPECT_EQ(c.UIDToNdx(chp.UniqueID()), 1);
    EXPECT_EQ(c.UIDToEnergyPlantData(chp.UniqueID()), nullptr);
    Refresh();
    EXPECT_EQ(c.UIDToEnergyPlantData(chp.UniqueID()), &chp);
}

TEST_F(EnergyPlantCalcTest, NameLookups)
{
    TEnergyPlant& b = HeatUnit("Boiler");
    AddUnit("Cooler", 20);
    b.State0()->FuelInputIDs().SetItem(1, 4711);  // no such carrier
    // Gas now stands twice in the list, with an unknown id between. InputFuelsFromUID drops the
    // unknown one and reports the duplicate once, so three items come back as one.
    b.State0()->FuelInputIDs().SetItem(2, GasId);
    Refresh();
    TEnergyPlantCalc& c = Calc();
    // Name lookups ignore case and surrounding blanks. This one returns a double with -1 for no
    // match, whereas ProductionUnitNameToId returns an unsigned id with 0 for no match.
    EXPECT_EQ(c.DataNameToUid("  bOILER "), double(b.UniqueID()));
    EXPECT_EQ(c.DataNameEnergyPlantData("cooler"), c.GetData(1));
    EXPECT_EQ(c.DataNameToUid("Nobody"), -1);
    EXPECT_EQ(c.ProductionUnitNameToId(" boiler"), b.UniqueID());
    EXPECT_EQ(c.ProductionUnitNameToId("Cooler"), 0u);  // not a production unit
    // An unknown id gives the text "0", not an empty string, so testing the result for emptiness
    // does not detect it.
    EXPECT_EQ(c.ProductionUnitIDToName(99999), "0");
    // Both names have six characters, so the result is 6 whichever of the two kinds of unit is
    // counted.
    EXPECT_EQ(c.NeededNameLength(), 6);
    EXPECT_EQ(c.InputFuelsFromUID(b.UniqueID()), std::vector<uint32_t>{GasId});
    EXPECT_EQ(c.OutputFuelsFromUID(b.UniqueID()), std::vector<uint32_t>{100});
    TObjectStringList sl;
    c.EnergyPlantNameSiteIDs(false, sl);
    // This call appends to what the first one left, hence three entries from two units. The object
    // slot holds the unit's id as a number, not a pointer.
    c.EnergyPlantNames(sl, -1);
    EXPECT_EQ(sl.Strings, (QStringList{"Boiler", "Cooler", "Boiler"}));
    EXPECT_EQ(sl.Objects.last(), quintptr(b.UniqueID()));
}

TEST_F(EnergyPlantCalcTest, RefreshSetsUpWindFarmsOnlyForACalculation)
{
    TEnergyPlant& w = AddUnit("Wind");
    w.State0()->SetProductionUnitType(puWindfarm);
    w.WindFarm().SetWindFarmCalcType(wProdCalc);
    // 7 is a mark. Setting up the wind farm puts the factor back to 1, so a 7 that survives shows
    // that no set-up took place.
    w.WindFarm().SetModificationFactor(7);
    Refresh();
    EXPECT_EQ(w.WindFarm().ModificationFactor(), 7);  // (0, 0) only rebuilds the index
    Calc().UpdateInternalData(EncodeDate(2024, 1, 1), EncodeDate(2025, 1, 1));
    EXPECT_EQ(w.WindFarm().ModificationFactor(), 1);
}

TEST_F(EnergyPlantCalcTest, OperationalTestsByModule)
{
    TEnergyPlant& u = HeatUnit("Boiler");
    const TDateTime from = EncodeDate(2024, 3, 1), to = EncodeDate(2024, 9, 1);
    u.SetRestrictionEnabled(true);
    // With both plan period flags off, the unit's own dates set below are the ones that apply.
    u.SetOperationalFromPlanPeriod(false);
    u.SetOperationalToPlanPeriod(false);
    u.SetOperationalFrom(from);
    u.SetOperationalTo(to);
    Refresh();
    TEnergyPlantCalc& c = Calc();
    // The unit runs in only part of 2024. One calculated year repeated for every other year would
    // miss such a limit.
    EXPECT_TRUE(c.GetNeedsFullPeriodCalculation());
    Pid->SetBudgetModuleSelected(false);
    Pid->SetInvestModuleSelected(true);
    // The start date is included and the end date is not: the unit runs from 1 March up to, but
    // not on, 1 September.
    EXPECT_FALSE(c.PlantOperational(0, eptProdUnit, to));
    EXPECT_FALSE(c.PlantOperational(0, eptProdUnit, from - 1));
    EXPECT_TRUE(c.PlantOperational(0, eptProdUnit, from));
    Pid->SetInvestModuleSelected(false);
    Pid->SetDesignModuleSelected(true);
    // The same moment was refused under the invest module. With the design module selected,
    // PlantOperational leaves the dates out.
    EXPECT_TRUE(c.PlantOperational(0, eptProdUnit, to));
    // The period test applies the dates in every module, by the period's start only.
    EXPECT_FALSE(c.PlantOperationalInPeriod(0, eptProdUnit, from - 1, from + 1));
    EXPECT_TRUE(c.PlantOperationalInPeriod(0, eptProdUnit, to - 1, to + 10));
    // There is one unit, so index 1 is out of range; this test throws, where GetEnergyPlantRes
    // would give null.
    EXPECT_THROW(c.PlantOperational(1, eptProdUnit, from), EListError);
    // The period is stored in minutes and StartUpTime answers in hours: 90 / 60 = 1.5.
    u.SetStartUpPeriod(90);
    EXPECT_FLOAT_EQ(c.StartUpTime(0, eptProdUnit), 1.5f);
}

TEST_F(EnergyPlantCalcTest, MonthsWrapUnlessTheWholePeriodIsCalculated)
{
    HeatUnit("Boiler");
    Refresh();
    TEnergyPlantCalc& c = Calc();
    c.InitializeResultArrays(24);
    // Months count from 0, so 1 and 13 are the Februaries of two years. With the flag off, reading
    // month 13 wraps to 13 - 12 = 1 and gives 3; with it on, month 13 is read as it stands and
    // gives 5.
    c.SetMTurnOns(1, 0, 3);
    c.SetMTurnOns(13, 0, 5);
    c.SetFullPeriodCalculated(false);
    EXPECT_EQ(c.GetMTurnOns(13, 0), 3);
    c.SetFullPeriodCalculated(true);
    EXPECT_EQ(c.GetMTurnOns(13, 0), 5);
    // -1 sums over the units, here just one. A unit index past the end gives 0, but a negative
    // month throws.
    EXPECT_EQ(c.GetMTurnOns(13, -1), 5);
    EXPECT_EQ(c.GetMTurnOns(13, 1), 0);
    // Year 1 covers months 12 to 23, so it takes the 5 of month 13 and leaves out the 3 of month
    // 1.
    EXPECT_EQ(c.GetATurnOns(1, 0), 5);
    EXPECT_THROW(c.GetMTurnOns(-1, 0), ERangeError);
    EXPECT_THROW(c.SetMTurnOns(-1, 0, 1), ERangeError);
    c.SetMTurnOns(2, 7, 1);  // no such unit: ignored
    // The peak setter is stricter than the turn-on setter above: a unit that does not exist throws
    // instead of being ignored.
    EXPECT_THROW(c.SetMFuelConsumptionPeak2(0, 7, 0, 1), EListError);
}

TEST_F(EnergyPlantCalcTest, FuelSumsByUnitCarrierAndFilter)
{
    HeatUnit("A");
    HeatUnit("B");
    Refresh();
    CheckHeatValue(4, true);  // gas counts as energy, heat does not
    TEnergyPlantCalc& c = Calc();
    c.SetFullPeriodCalculated(true);
    c.InitializeResultArrays(12);
    // The arguments are month, unit, carrier, filter and value. Month 2 holds 10 gas and 1 heat in
    // unit A and 20 gas in unit B, which makes 31 in all: 30 with a heat value and 1 without.
    c.SetMFuelConsumption2(2, 0, 4, fctAll, 10);
    c.SetMFuelConsumption2(2, 0, 0, fctAll, 1);
    c.SetMFuelConsumption2(2, 1, 4, fctAll, 20);
    EXPECT_EQ(c.GetMFuelConsumption2(2, -1, -1, fctAll), 31);
    EXPECT_EQ(c.GetMFuelConsumption2(2, -1, -1, fctEnergy), 30);
    EXPECT_EQ(c.GetMFuelConsumption2(2, -1, -1, fctOtherThanEnergy), 1);
    // Naming a carrier does not switch off the filter: unit A has 1 heat here, but heat has no
    // checked heat value.
    EXPECT_EQ(c.GetMFuelConsumption2(2, 0, 0, fctEnergy), 0);
    // -1 asks for the sum over units; -2 names no unit and gives 0.
    EXPECT_EQ(c.GetMFuelConsumption2(2, -2, -1, fctAll), 0);
    EXPECT_EQ(c.GetAFuelConsumption2(0, 1, 4, fctAll), 20);

    // Capacities: the monthly getter has no sum over units, the annual one has.
    c.SetMFuelConsumptionCap2(3, 0, 4, 6);
    c.SetMFuelConsumptionCap2(4, 1, 4, 2);
    EXPECT_EQ(c.GetMFuelConsumptionCap2(3, -1, 4), 0);
    // The two capacities lie in different months, yet both enter the annual figure: 6 of unit A
    // and 2 of unit B make 8.
    EXPECT_EQ(c.GetAFuelConsumptionCap2(0, -1, 4), 8);
    EXPECT_EQ(c.GetAFuelConsumptionCap2(0, 0, -1), 6);

    // Peaks: the year's largest, never below 0; a negative carrier is an index error.
    for (int32_t m = 0; m < 12; ++m) c.SetMFuelConsumptionPeak2(m, 0, 4, -1 - m);
    // The months hold -1 down to -12. The largest of them, -1, still lies below the floor of 0, so
    // 0 is the answer.
    EXPECT_EQ(c.GetAFuelConsumptionPeak2(0, 0, 4), 0);
    c.SetMFuelProductionPeak(5, 0, 0, 4);
    EXPECT_EQ(c.GetAFuelProductionPeak(0, 0, 0), 4);
    EXPECT_THROW(c.GetMFuelConsumptionPeak2(0, 0, -1), ERangeError);

    // Operating hours without markets: the one group of each unit.
    c.SetMOperTime(1, 0, 0, 5);
    // Group 1 is stored and can be read back by its index, but it is not a group in use. The sum
    // takes group 0 of each unit, 5 + 7 = 12, and leaves out the 50.
    c.SetMOperTime(1, 0, 1, 50);
    c.SetMOperTime(1, 1, 0, 7);
    EXPECT_EQ(c.GetMOperTime(1, -1, -1), 12);
    EXPECT_EQ(c.GetMOperTime(1, 0, 1), 50);
}

TEST_F(EnergyPlantCalcTest, FuelUnitGettersReportAMissingThermalValue)
{
    HeatUnit("A");
    Refresh();
    TEnergyPlantCalc& c = Calc();
    c.SetFullPeriodCalculated(true);
    c.InitializeResultArrays(12);
    c.SetMFuelConsumption2(0, 0, 4, fctAll, 10);
    EXPECT_EQ(c.GetMFuelConsumptionFuelUnit2(0, -1, -1, 4), 10);  // no heat value: as it is
    EXPECT_EQ(c.GetMFuelConsumptionFuelUnit2(0, 0, -1, 3), 0);    // cannot take electricity
    CheckHeatValue(4, true);
    // Energy is divided by the heat value to get fuel units: 10 / 2 = 5.
    GetFuelDataCalc()->GetData(4)->ThermalValueInSettingUnitCalculated = 2;
    EXPECT_EQ(c.GetMFuelConsumptionFuelUnit2(0, -1, -1, 4), 5);
    // A heat value of 0 surfaces as EDivByZero and is not turned into 0 or an infinite amount, so
    // a caller has to be ready for the exception.
    GetFuelDataCalc()->GetData(4)->ThermalValueInSettingUnitCalculated = 0;
    EXPECT_THROW(c.GetAFuelConsumptionFuelUnit2(0, -1, -1, 4), EDivByZero);
}

TEST_F(EnergyPlantCalcTest, EfficiencyCopAndUtilisation)
{
    TEnergyPlant& chiller = AddUnit("Absorber");
    chiller.State0()->SetProductionUnitType(puAbsorpCool);
    TPowerCurve& pc = chiller.State0()->PowerCurve().Items(0);
    AddEntry(pc, "Heat", 2, 0);
    AddEntry(pc, "Cooling", 0, 1.4);
    chiller.UpdateEnergyTypeFuelDic(false);
    HeatUnit("Boiler");
    Refresh();
    // Heat and cooling both need a heat value here, since the efficiency below is a ratio of
    // energies.
    CheckHeatValue(0, true);
    CheckHeatValue(2, true);
    TEnergyPlantCalc& c = Calc();
    c.SetFullPeriodCalculated(true);
    c.InitializeResultArrays(12);
    c.SetMFuelConsumption2(0, 0, 0, fctAll, 2);
    c.SetMFuelProduction2(0, 0, 2, fctAll, 1.4);
    // 1.4 cooling from 2 heat gives a COP of 0.7, a plain ratio. GetMTotalEfficiency reports the
    // same two amounts as a percentage, hence 70.
    EXPECT_DOUBLE_EQ(c.GetMCOPCooling(0, 0), 0.7);
    EXPECT_DOUBLE_EQ(c.GetACOPCooling(0, 0), 0.7);
    EXPECT_EQ(c.GetMCOPHeat(0, 0), 0);  // not a heat pump
    EXPECT_DOUBLE_EQ(c.GetMTotalEfficiency(0, 0), 70);
    // The boiler consumed nothing.
    EXPECT_EQ(c.GetMTotalEfficiency(0, 1), 0);
    EXPECT_EQ(c.GetMCOPHeat(0, 1), 0);
    EXPECT_THROW(c.GetMTotalEfficiency(0, 2), EListError);

    // Utilisation: 9 MW of heat at every hourly step of January gives 6696 MWh.
    EXPECT_DOUBLE_EQ(c.CalcMFuelOutputCapacity(0, 1), 9 * 744.0);
    // 372 is half of January's 744 hours, so the production is half the capacity and the factor is
    // 50 percent.
    c.SetMFuelProduction2(0, 1, 0, fctAll, 9 * 372.0);
    EXPECT_DOUBLE_EQ(c.GetMUtilzationFactor(0, 1), 50);
}

TEST_F(EnergyPlantCalcTest, AFailedConversionGoesToTheCalculationLogAndCountsZero)
{
    HeatUnit("Boiler");
    Refresh();
    TEnergyPlantCalc& c = Calc();
    c.SetFullPeriodCalculated(true);
    c.InitializeResultArrays(12);
    c.SetMFuelConsumption2(0, 0, 4, fctAll, 10);
    c.SetMFuelProduction2(0, 0, 0, fctAll, 9);
    // The gas has no checked heat value, so an amount in volume cannot be turned into energy. The
    // efficiency then becomes 0 although 10 was consumed and 9 produced.
    GetFuelDataCalc()->GetData(4)->SeteuFuelEnergyStr("m3");  // gas in volume: no energy
    // Emptied first, so that the entry checked below comes from this one call.
    Pid->CalcLogSLWarnings().clear();
    EXPECT_EQ(c.GetMTotalEfficiency(0, 0), 0);
    EXPECT_TRUE(THeadlessDialogs::Requests().empty());  // calculation code opens no window
    ASSERT_FALSE(Pid->CalcLogSLWarnings().isEmpty());
    EXPECT_TRUE(Pid->CalcLogSLWarnings().first().startsWith("Conversion error: "));
    // A carrier id that names no carrier has no flows (not the sum of every carrier).
    EXPECT_EQ(c.AEnergyTypeConsumption(0, -1, -1, -1, 4711), 0);
    CheckHeatValue(4, true);
    // The last argument is a carrier id, not an index. The other -1 arguments leave the sum open,
    // and the year's one gas entry of 10 comes back.
    EXPECT_EQ(c.AEnergyTypeConsumption(0, -1, -1, -1, GasId), 10);
    EXPECT_EQ(c.AEnergyTypeConsumption(0, 0, -1, -1, 103), 0);  // the unit takes no electricity
}

TEST_F(EnergyPlantCalcTest, BlowOffAndPowerSeries)
{
    TEnergyPlantCalc& c = Calc();
    // A null series is accepted: the getter gives null back and the monthly sum is 0. The
    // arguments are the carrier id, then the month or year, then the site index.
    c.SetABlowOffTimeseries(100, 0, 0, nullptr);
    EXPECT_EQ(c.GetABlowOffTimeseries(100, 0, 0), nullptr);
    EXPECT_EQ(c.GetMBlowOff(100, 0, 0), 0);
    auto ts = std::make_unique<TTimeValue>();
    ts->InsertTimeValue(EncodeDate(2024, 1, 1), 2);   // 2 MW through January
    // A value holds until the next point, so this 0 ends the 2 MW after 744 hours. Without it the
    // blow-off would run on past January, and the year's sum would not equal the month's 1488 MWh.
    ts->InsertTimeValue(EncodeDate(2024, 2, 1), 0);
    // The calculation object takes over ownership of the series; ts is empty afterwards.
    c.SetABlowOffTimeseries(100, 0, 0, std::move(ts));
    EXPECT_DOUBLE_EQ(c.GetMBlowOff(100, 0, 0), 2 * 744.0);
    EXPECT_DOUBLE_EQ(c.GetABlowOff(100, 0, 0), 2 * 744.0);
    EXPECT_EQ(c.GetMBlowOff(100, 0, 1), 0);  // another site
    // Sizing the arrays for a new calculation also discards the blow-off series, so whoever still
    // needs one has to read it before this call.
    c.InitializeResultArrays(12);
    EXPECT_EQ(c.GetABlowOffTimeseries(100, 0, 0), nullptr);

    TEnergyPlant& u = HeatUnit("Boiler");
    Refresh();
    // The unit owns both dictionaries. Each maps a carrier name to one series per year, and three
    // years are filled in below.
    u.PowerInputTimeSeries = std::make_unique<TFuelSeriesDic>();
    u.PowerOutputTimeSeries = std::make_unique<TFuelSeriesDic>();
    for (TFuelSeriesDic* d : {u.PowerInputTimeSeries.get(), u.PowerOutputTimeSeries.get()})
        for (int32_t y = 0; y < 3; ++y) {
            auto s = std::make_unique<TTimeValue>();
            s->InsertTimeValue(EncodeDate(2024, 1, 1), 4);
            (*d)["Heat"].push_back(std::move(s));
        }
    const TDateTime t = EncodeDate(2024, 5, 1);
    EXPECT_EQ(c.AGetPowerOutputTimeSeriesValue(0, "Heat", 1, t), 4);
    // Year 5 lies past the three years present. The output value getter answers 0, the input value
    // getter throws ERangeError, and the series getter gives null, so a caller cannot treat them
    // alike.
    EXPECT_EQ(c.AGetPowerOutputTimeSeriesValue(0, "Heat", 5, t), 0);
    EXPECT_THROW(c.AGetPowerInputTimeSeriesValue(0, "Heat", 5, t), ERangeError);
    EXPECT_EQ(c.AGetPowerInputTimeSeries2(0, "Heat", 5), nullptr);
    EXPECT_EQ(c.AGetPowerInputTimeSeries2(0, "Gas", 0), nullptr);
    EXPECT_TRUE(c.AnyInputOutPowerTimeseriesPresent());
    EXPECT_TRUE(c.AnyPowerTimeseriesPresent());
    // A renamed carrier keeps its series.
    c.HandleDataNameChangeFuel("Heat", "District heat");
    EXPECT_NE(c.AGetPowerOutputTimeSeries2(0, "District heat", 0), nullptr);
    EXPECT_EQ(c.AGetPowerOutputTimeSeries2(0, "Heat", 0), nullptr);
}

// --- production plans ---------------------------------------------------------------------------------------

TProdPlan PlanAt(int32_t H0, int32_t H1, float Load, bool Locked = false)
{
    // H0 and H1 are hours after midnight on 1 January 2024. A TDateTime counts days, hence the
    // division by 24.
    const TDateTime day = EncodeDate(2024, 1, 1);
    return {day + H0 / 24.0, day + H1 / 24.0, Load, Locked};
}

TEST_F(EnergyPlantCalcTest, ClearingAndFillingPlans)
{
    TEnergyPlant& u = HeatUnit("Boiler");
    Refresh();
    TEnergyPlantCalc& c = Calc();
    c.SetProdPlan(0, {PlanAt(0, 1, 10), PlanAt(1, 2, 20, true), PlanAt(2, 3, 30), PlanAt(3, 4, 40, true)});
    // false keeps the locked intervals, here 20 and 40, in their order; true removes those as
    // well.
    c.ClearProdPlan(false);
    ASSERT_EQ(c.GetProdPlan(0).size(), 2u);
    EXPECT_EQ(c.GetProdPlan(0)[0]._Load, 20);
    EXPECT_EQ(c.GetProdPlan(0)[1]._Load, 40);
    c.ClearProdPlan(true);
    EXPECT_TRUE(c.GetProdPlan(0).empty());
    // No unit has index 5; the getter answers with an empty plan and does not throw.
    EXPECT_TRUE(c.GetProdPlan(5).empty());

    // A plan before filling and the intervals expected once 1 January is filled. A load of -0.5
    // marks an interval without production, which is what FillNoProduction puts into the gaps.
    struct TFillCase {
        const char* What;
        TProdPlanAr Plan;
        int32_t ShutDownMinutes;
        std::vector<std::pair<int32_t, float>> Expected;  // (stop hour, load)
    };
    // A stop at 10 with a 60 minute shut-down keeps the unit busy until 11. A start at 11
    // therefore leaves nothing to fill, while a start at 12 leaves a gap that ends at 12. The last
    // entry ends at 24 in every case, because the filled period ends at midnight. After an
    // interval without production no shut-down is due.
    const std::vector<TFillCase> cases = {
        {"leading gap, merged neighbours", {PlanAt(2, 4, 50), PlanAt(4, 6, 50, true)}, 0, {{2, -0.5f}, {6, 50}, {24, -0.5f}}},
        {"next start right after the shut-down", {PlanAt(0, 10, 40), PlanAt(11, 12, 60)}, 60, {{10, 40}, {12, 60}, {24, -0.5f}}},
        {"gap after the shut-down", {PlanAt(0, 10, 40), PlanAt(12, 13, 60)}, 60, {{10, 40}, {12, -0.5f}, {13, 60}, {24, -0.5f}}},
        // A next start within the shut-down time leaves no room for a gap (and no
        // interval that ends before it begins).
        {"next start within the shut-down", {PlanAt(0, 10, 40), PlanAt(10, 12, 60)}, 60, {{10, 40}, {12, 60}, {24, -0.5f}}},
        {"no production up to the next start", {PlanAt(0, 10, -0.5f), PlanAt(10, 12, 60)}, 60, {{10, -0.5f}, {12, 60}, {24, -0.5f}}},
    };
    for (const TFillCase& fc : cases) {
        u.SetShutDownPeriod(fc.ShutDownMinutes);
        c.SetProdPlan(0, fc.Plan);
        c.FillNoProduction(EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 2), false);
        const TProdPlanAr& p = c.GetProdPlan(0);
        ASSERT_EQ(p.size(), fc.Expected.size()) << fc.What;
        for (size_t i = 0; i < p.size(); ++i) {
            // Hours become fractions of a day such as 2 / 24, which have no exact binary form, so
            // times are compared with a tolerance. The loads are copied unchanged and compared
            // exactly.
            EXPECT_NEAR(p[i].StopTime, EncodeDate(2024, 1, 1) + fc.Expected[i].first / 24.0, 1e-9) << fc.What << i;
            EXPECT_EQ(p[i]._Load, fc.Expected[i].second) << fc.What << i;
        }
    }
    // The last case left a shut-down of 60 minutes on the unit.
    u.SetShutDownPeriod(0);
    c.SetProdPlan(0, {PlanAt(2, 4, 50), PlanAt(4, 6, 50, true)});
    c.FillNoProduction(EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 2), false);
    EXPECT_TRUE(c.GetProdPlan(0)[1].Locked);  // merged with a locked one
    // Entry 0 is the leading gap, so the merged interval is entry 1. It keeps the earlier start,
    // hour 2.
    EXPECT_NEAR(c.GetProdPlan(0)[1].StartTime, EncodeDate(2024, 1, 1) + 2 / 24.0, 1e-9);
}

TEST_F(EnergyPlantCalcTest, PlanStatusOfAStep)
{
    TEnergyPlant& u = HeatUnit("Boiler");
    u.SetStartUpPeriod(120);
    u.SetShutDownPeriod(60);
    Refresh();
    TEnergyPlantCalc& c = Calc();
    // The start values differ from what the first call must deliver, so ppsNone can only come from
    // the call.
    TProdPlanStatus st = ppsRun;
    float d0 = -1, d1 = -1;
    c.SetProdPlan(0, {PlanAt(10, 20, 80)});
    c.ProdPlanStatus(0, PlanAt(10, 10, 0).StartTime, PlanAt(10, 10, 0).StartTime + 0.25 / 24, st, d0, d1);
    EXPECT_EQ(st, ppsNone);  // not locked
    c.SetProdPlan(0, {PlanAt(10, 20, 80, true)});
    const TDateTime t = EncodeDate(2024, 1, 1) + 10.5 / 24;  // first half of the start-up
    c.ProdPlanStatus(0, t, t + 0.25 / 24, st, d0, d1);
    EXPECT_EQ(st, ppsStartup);
    EXPECT_GT(d0, 0);
    EXPECT_LT(d0, 40);
    // The start-up takes two hours from the plan's start at 10. At the end of the step, 10.75, the
    // load is 80 x 0.75 / 2 = 30. d0 only has to lie below 40, the load half-way up the ramp.
    EXPECT_NEAR(d1, 30, 1e-3);
    // 12.5 lies past the two hours of start-up, so the full planned load of 80 applies.
    c.ProdPlanStatus(0, t + 2.0 / 24, t + 2.25 / 24, st, d0, d1);
    EXPECT_EQ(st, ppsRun);
    EXPECT_EQ(d0, 80);
    // The start-up lies inside the planned interval, but the shut-down follows its stop at 20.
    // Half of the 60 minutes have passed at 20.5, which leaves 80 x 0.5 = 40.
    c.ProdPlanStatus(0, EncodeDate(2024, 1, 1) + 20.5 / 24, EncodeDate(2024, 1, 1) + 20.75 / 24, st, d0, d1);
    EXPECT_EQ(st, ppsShutdown);
    EXPECT_NEAR(d0, 40, 1e-3);
}

// --- balance prices, formulas, queries -------------------------------------------------------------------------

TEST_F(EnergyPlantCalcTest, BalancePrices)
{
    TEnergyPlant& chp = HeatUnit("CHP", puCHP);
    TEnergyPlant& boiler = HeatUnit("Boiler");
    TEnergyPlant& boiler2 = HeatUnit("Boiler 2/B");
    Refresh();
    // The markets container draws each unit's cost line from one payment: the cost at
    // the electricity price p is B + Ax x p.
    struct TCostLine {
        double Ax, B;
    };
    const std::vector<TCostLine> lines = {{-1, 100}, {0, 30}, {0, 40}};
    UnitsServices().NPCCount = [] { return 1; };
    UnitsServices().CalcNPCPayments = [&](std::vector<TKXArtExpression*>& Prices,
                                          std::vector<TKXArtExpression*>& Amounts, int32_t, int32_t, TEcoCalcType,
                                          std::vector<double>& Result, TDateTime) {
        // The unit index arrives in the amounts expression and the electricity price in the prices
        // expression. The lines stand in the order the units were added, and at() throws for an
        // index beyond them.
        const TCostLine& l = lines.at(size_t(Amounts[0]->NPCProdUnitNdx()));
        Result[0] += l.B + l.Ax * Prices[0]->NPOSpotPrice();
    };
    Calc().CalculateBalancePrices(0, 0, false);
    // The hook hands out nothing but costs at given prices, so the slope and offset checked here
    // were worked out from those costs.
    EXPECT_DOUBLE_EQ(chp.EcoCoeffAx, -1);
    EXPECT_DOUBLE_EQ(boiler2.EcoCoeffB, 40);
    // A balance price is where two cost lines cross. 100 - p = 40 gives 60 against Boiler 2/B, and
    // 100 - p = 30 gives 70 against Boiler, so the boiler added last comes first.
    ASSERT_EQ(chp.BalPriceAr.size(), 2u);  // ascending
    EXPECT_EQ(chp.BalPriceAr[0].Name, "Boiler 2/B/CHP");
    // The pair's units by themselves: the joined name cannot be cut back at a "/".
    EXPECT_EQ(chp.BalPriceAr[0].OtherUnit, "Boiler 2/B");
    EXPECT_EQ(chp.BalPriceAr[0].OwnUnit, "CHP");
    EXPECT_DOUBLE_EQ(chp.BalPriceAr[0].Value, 60);
    EXPECT_EQ(chp.BalPriceAr[1].Name, "Boiler/CHP");
    EXPECT_DOUBLE_EQ(chp.BalPriceAr[1].Value, 70);
    EXPECT_TRUE(boiler.BalPriceAr.empty());  // slope 0 and boilers of equal slopes
}

TEST_F(EnergyPlantCalcTest, PowerCurveFormulasCompileOrNameTheFailingText)
{
    TEnergyPlant& u = HeatUnit("Boiler");
    Refresh();
    TenergyType& gas = u.State0()->PowerCurve().Items(0).energyTypes().Items(0);
    gas.Input().SetUseEX(true);
    gas.Input().SetValueEx("10*2");
    TEnergyPlantCalc& c = Calc();
    // An empty text means success; otherwise it is the formula that failed. A null unit stands for
    // all units, and false as the second argument keeps compiled objects that are already there.
    EXPECT_EQ(c.UpdatePowerUnitsInAllPowercurves(nullptr, false), "");
    ASSERT_NE(gas.Input().PCElemExpr, nullptr);
    gas.Input().PCElemExpr->SetNPOSpotPrice(42);  // marks this object
    EXPECT_EQ(c.UpdatePowerUnitsInAllPowercurves(&u, false), "");
    EXPECT_EQ(gas.Input().PCElemExpr->NPOSpotPrice(), 42);  // reused
    EXPECT_EQ(c.UpdatePowerUnitsInAllPowercurves(&u, true), "");
    EXPECT_EQ(gas.Input().PCElemExpr->NPOSpotPrice(), 0);  // made anew
    gas.Input().SetValueEx("10*(");
    EXPECT_EQ(c.UpdatePowerUnitsInAllPowercurves(nullptr, false), "10*(");
    // The unit's check reports it.
    u.ErrorList().clear();
    EXPECT_EQ(u.GetStatus(), stError);
}

// Beside a run (a person's act handled while it waits) the formula objects of the
// alternative it calculates are the run's: no update compiles them anew, whichever way it
// is reached. The run's own code, and a copy of a unit (the editors' preview), compile as
// ever.
TEST_F(EnergyPlantCalcTest, TheRunningAlternativesFormulasAreLeftAloneBesideItsRun)
{
    TEnergyPlant& u = HeatUnit("Heat pump", puElHeatPump);
    Refresh();
    TenergyType& gas = u.State0()->PowerCurve().Items(0).energyTypes().Items(0);
    gas.Input().SetUseEX(true);
    gas.Input().SetValueEx("10*2");
    TEnergyPlantCalc& c = Calc();
    ASSERT_EQ(c.UpdatePowerUnitsInAllPowercurves(&u, true), "");
    THeatPumpData& hp = u.HeatPump();
    hp.SetCOP(3);
    hp.SetHeatedFrom(40);
    hp.SetHeatedTo(70);
    hp.SetCooledFrom(10);
    // Each temperature is given as a number and as a formula of the same value.
    // CompileHeatPumpFormulas works on the texts.
    hp.SetCooledTo(5);
    hp.SetHeatedFromExprStr(QStringLiteral("40"));
    hp.SetHeatedToExprStr(QStringLiteral("70"));
    hp.SetCooledFromExprStr(QStringLiteral("10"));
    hp.SetCooledToExprStr(QStringLiteral("5"));
    ASSERT_TRUE(CompileHeatPumpFormulas(u));
    // The COP with the compiled 70 degrees is the reference. It has to be above 0, or the
    // comparison in kept would prove little.
    const double cop = hp.CalcValues(0, 0, true);
    ASSERT_GT(cop, 0);
    // A mark on the cell's object the run compiled (an object made anew has none), and a
    // temperature formula changed since, which a new compilation would take.
    gas.Input().PCElemExpr->SetNPOSpotPrice(42);
    hp.SetHeatedToExprStr(QStringLiteral("80"));
    // True while neither kind of formula was compiled again: a new cell object has lost the 42,
    // and newly compiled temperatures work with 80 in place of 70, which changes the COP.
    const auto kept = [&] {
        return gas.Input().PCElemExpr && gas.Input().PCElemExpr->NPOSpotPrice() == 42 && hp.CalcValues(0, 0, true) == cop;
    };
    TEnergyPlant preview;
    u.CloneBaseData(preview);

    // The hold applies to the current alternative, so this one has to be made current first.
    SetCurrentKVMain(Main);
    ASSERT_TRUE(HoldCurrentKVMainForRun(true));
    // Each flag starts at the opposite of what is expected, so a lambda that never runs cannot
    // pass.
    bool acted = false, held = false, compiled = true, previewCompiled = false;
    // Queued, so that the lambda runs inside ProcessEventsWhileWaiting, as a person's act would.
    // Called directly it would count as the run's own code, and nothing would be held. The
    // captured locals outlive it because the events are processed before the test returns.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            acted = true;
            held = FormulasHeldByRun(u) && FormulasHeldByRun(c);
            compiled = CompileHeatPumpFormulas(u);
            // The routes tried are the direct compile calls, the object's update for all units and
            // for one, the services hook and the unit's status check. Those that take a flag are
            // asked to compile anew.
            QString msg;
            CompileUnitCurveFormulas(u, msg, true);
            CompileSolarFormulas(u);
            // A held update answers like a successful one, with an empty text; kept() shows
            // afterwards that nothing was compiled.
            EXPECT_EQ(c.UpdatePowerUnitsInAllPowercurves(nullptr, true), "");
            EXPECT_EQ(c.UpdatePowerUnitsInAllPowercurves(&u, true), "");
            UnitsServices().UpdatePowerUnitsInAllPowercurves(msg, &u, true);
            u.ErrorList().clear();
            u.GetStatus();
            previewCompiled = !FormulasHeldByRun(preview) && CompileHeatPumpFormulas(preview);
        },
        Qt::QueuedConnection);
    ProcessEventsWhileWaiting();
    ASSERT_TRUE(acted);
    EXPECT_TRUE(held);
    EXPECT_FALSE(compiled);
    EXPECT_TRUE(kept());
    EXPECT_TRUE(previewCompiled);
    // The run's own code, below its waits.
    EXPECT_FALSE(FormulasHeldByRun(u));
    EXPECT_EQ(c.UpdatePowerUnitsInAllPowercurves(&u, true), "");
    EXPECT_TRUE(CompileHeatPumpFormulas(u));
    // The hold is still on here, yet the two calls above replaced the formula objects: it stops
    // acts handled during a wait, not the run itself.
    EXPECT_FALSE(kept());
    // The hold does not end with the test's scope and has to be released by hand.
    HoldCurrentKVMainForRun(false);
}

TEST_F(EnergyPlantCalcTest, PowerCurveFormulasKnowTheUnitFunctions)
{
    TEnergyPlant& u = HeatUnit("Wind");
    Refresh();
    TenergyType& heat = u.State0()->PowerCurve().Items(0).energyTypes().Items(1);
    heat.Output().SetUseEX(true);
    // Both functions are called but multiplied by 0, so the result is 3 whatever they return. What
    // counts is that the formula compiles and can be computed.
    heat.Output().SetValueEx("xyzWindPowerProdNow*0+xyzSolarElecProd*0+3");
    ASSERT_EQ(Calc().UpdatePowerUnitsInAllPowercurves(&u, false), "");
    EXPECT_EQ(heat.Output().PCElemExpr->ComputeN(EncodeDate(2024, 2, 1)), 3);
    // A second set-up keeps the functions already there.
    EXPECT_NO_THROW(TEnergyPlantCalc::SetUpFunctionsToPowerCurve(*heat.Output().PCElemExpr));
}

TEST_F(EnergyPlantCalcTest, SymbolTestsMatchWholeSymbols)
{
    // Gives the project a series with the symbol T, which the formulas below refer to.
    AddWeather("Outdoor", "T", 5);
    TEnergyPlant& u = HeatUnit("Boiler");
    Refresh();
    TenergyType& gas = u.State0()->PowerCurve().Items(0).energyTypes().Items(0);
    gas.Input().SetUseEX(true);
    TEnergyPlantCalc& c = Calc();
    struct TSymbolCase {
        const char* Formula;
        bool Enable, Ts, Mean;
    };
    // sqrt(4) and MEANT(_) both contain the letters t( without using the symbol T, so a plain text
    // search would report them wrongly. Case does not matter: t(0) counts as T. The fourth case
    // repeats the third with formulas disabled, and then no symbol counts.
    for (const TSymbolCase& sc : {TSymbolCase{"sqrt(4)", true, false, false}, TSymbolCase{"T(_)*2", true, true, false},
                                  TSymbolCase{"2+MEANT(_)", true, false, true}, TSymbolCase{"2+MEANT(_)", false, false, false},
                                  TSymbolCase{"max(1;t(0))", true, true, false}}) {
        gas.Input().SetValueEx(sc.Formula);
        u.State0()->SetEnableFormulars(sc.Enable);
        EXPECT_EQ(c.TSInPowerCurves(), sc.Ts) << sc.Formula;
        EXPECT_EQ(c.MeanTSinPowerCurves(), sc.Mean) << sc.Formula;
    }
}

TEST_F(EnergyPlantCalcTest, FixedPrioritiesAndChillers)
{
    struct TPrioCase {
        TAutoPrioType Apc;
        TProductionUnitType Kind;
        int32_t Ndx, Expected;
    };
    // High priorities count up with the index and low ones count down: boiler 3 gets -2000000000 +
    // 3 = -1999999997, electrical chiller 2 gets 2000000000 - 2 = 1999999998. All values stay
    // within int32_t, which ends at 2147483647.
    for (const TPrioCase& pc : {TPrioCase{aptHigh, puBoiler, 0, -2000000000}, TPrioCase{aptHigh, puBoiler, 3, -1999999997},
                                TPrioCase{aptLow, puElectricalCool, 0, 2000000000},
                                TPrioCase{aptLow, puElectricalCool, 2, 1999999998},
                                TPrioCase{aptCalc, puCHP, -5, 998000000}, TPrioCase{aptHigh, puAbsorpCool, 1, 999000001}})
        EXPECT_EQ(TEnergyPlantCalc::HighLowPrioValue(pc.Apc, pc.Kind, pc.Ndx), pc.Expected) << pc.Ndx;
    HeatUnit("Boiler");
    Refresh();
    // With no chiller to choose from, the answer is the largest int32_t value, so it loses any
    // search for the smallest price.
    EXPECT_EQ(Calc().NCPCBestChillerInPeriod(0), 2147483647.0);
    EXPECT_FALSE(Calc().AnyPlantsWithHighorLowPriorities());
    EXPECT_TRUE(TEnergyPlantCalc::IsStdProductionUnit(puHeatExchanger));
    EXPECT_FALSE(TEnergyPlantCalc::IsStdProductionUnit(puWindfarm));
}

TEST_F(EnergyPlantCalcTest, ReverseChronologicalFlagFollowsHeatStores)
{
    TEnergyPlant& u = HeatUnit("Boiler");
    Refresh();
    TEnergyPlantCalc& c = Calc();
    u.State0()->SetControlFlags(kCtrlPartialLoad | kCtrlReverseChrono);
    // The call clears the flag as well as setting it. It is cleared without a heat store, set when
    // there is a store that the heat producer may not use, and cleared again once it may. Other
    // control flags are left alone, which is why kCtrlPartialLoad is checked too.
    c.SetReverseChronoFlag();
    EXPECT_EQ(u.State0()->ControlFlags(), kCtrlPartialLoad);  // no heat store
    AddHeatStore();
    Main->RootDataRegister().UpdateInternalData(0, 0);
    c.SetReverseChronoFlag();
    EXPECT_TRUE(c.ReverseChrono(0, 0));
    // Carrier id 0 gives the unit no permission to store heat, so the flag stays as it was.
    c.OnAfterStorageAdd(0);
    EXPECT_TRUE(c.ReverseChrono(0, 0));
    c.OnAfterStorageAdd(100);  // the heat producer may now store heat
    EXPECT_TRUE(u.GetAllowedStorage(100));
    c.SetReverseChronoFlag();
    EXPECT_FALSE(c.ReverseChrono(0, 0));
    EXPECT_TRUE(c.PartialLoad(0, 0));
}

TEST_F(EnergyPlantCalcTest, PresenceTests)
{
    TEnergyPlant& consumer = AddUnit("Heat pump");
    consumer.State0()->SetProductionUnitType(puElHeatPump);
    AddEntry(consumer.State0()->PowerCurve().Items(0), "Electricity", 3, 0);
    AddEntry(consumer.State0()->PowerCurve().Items(0), "Heat", 0, 9);
    consumer.UpdateEnergyTypeFuelDic(false);
    consumer.SetElectricityMarketID(77);
    TEnergyPlant& rej = AddUnit("Cooler", 20);
    Refresh();
    TEnergyPlantCalc& c = Calc();
    EXPECT_TRUE(c.AnyPUsWithElecID(77, false));
    // With true as the second argument the heat pump no longer counts; it takes electricity and
    // produces none.
    EXPECT_FALSE(c.AnyPUsWithElecID(77, true));
    EXPECT_FALSE(c.AnyProductionUnitsWithElecID(77));  // only a consumer
    EXPECT_TRUE(c.AnyProductionUnitsWithElecConsumption());
    EXPECT_TRUE(c.AnyHeatPumps());
    EXPECT_TRUE(c.IsProductionUnitTypeFound(puElHeatPump));
    // -1 leaves the site open, while 12345 matches no site and gives false.
    EXPECT_TRUE(c.AnyProductionUnitsWithProductionByDemandtype(dtHeat, -1));
    EXPECT_FALSE(c.AnyProductionUnitsWithProductionByDemandtype(dtHeat, 12345));
    EXPECT_FALSE(c.AnyProductionUnitsWithConsumptionByDemandtype(dtCooling));
    EXPECT_FALSE(c.ShowStrategyInMILP());  // heat is a carrier, so the unit produces a fuel
    EXPECT_EQ(c.GetBlowOffCountByType(100), 1);
    EXPECT_EQ(c.GetBlowOffCountByType(102), 0);
    EXPECT_TRUE(c.BlowOffAtSite(100, 0));
    EXPECT_FALSE(c.AnyHeatBlowoffUnitHasElConsumption());
    // A rejection unit counts as an electricity consumer only once its consumption percentage is
    // set.
    rej.RejectionData().SetElecConsumptionPct(2);
    EXPECT_TRUE(c.AnyHeatBlowoffUnitHasElConsumption());
    EXPECT_TRUE(c.CanUseThisInputEnergyType(0, "Electricity"));
    EXPECT_EQ(c.GetEnergyTypeInputPUStr(0, "Electricity"), "MW");
    // The unit has no entry for gas, and a name without an entry throws instead of giving an empty
    // text.
    EXPECT_THROW(c.GetEnergyTypeOutputPUStr(0, "Gas"), EListError);
}

TEST_F(EnergyPlantCalcTest, RejectionUnitsAtSites)
{
    TKVSubData& sites = AddRootNode("TKVBaseData", ridSitesDataCalc);
    for (const char* name : {"North", "South"}) {
        auto& n = static_cast<TKVSubData&>(sites.SubData().AddItem());
        n.SetDataClassName(QStringLiteral("TSitedata"));
        n.BaseData()->SetDataName(QString::fromLatin1(name));
    }
    Main->RootDataRegister().UpdateInternalData(0, 0);
    // Units refer to a site by its unique id, while most of the calls below take the site's index:
    // North is 0 and South is 1.
    const uint32_t north = sites.SubData().Items(0).BaseData()->UniqueID();
    const uint32_t south = sites.SubData().Items(1).BaseData()->UniqueID();
    TEnergyPlant& r1 = AddUnit("R north", 20);
    r1.SetSiteID(north);
    r1.RejectionData().SetBlowOffCapacity(5);
    TEnergyPlant& r2 = AddUnit("R south", 20);
    r2.SetSiteID(south);
    r2.RejectionData().SetBlowOffCapacity(3);
    TEnergyPlant& u = HeatUnit("Boiler");
    u.SetSiteID(north);
    Refresh();
    TEnergyPlantCalc& c = Calc();
    EXPECT_EQ(c.GetBlowOffSiteCount(100, 1), 1);
    // -1 leaves the site open and counts the rejection units of both sites.
    EXPECT_EQ(c.GetBlowOffSiteCount(100, -1), 2);
    EXPECT_EQ(c.GetBlowOffSite(100, 1)->InData(), &r2);
    EXPECT_EQ(c.FirstBlowOffUnitinsiteNdx(100, 1), 1);
    EXPECT_EQ(c.FirstBlowOffUnitinsiteNdx(101, 1), -1);
    EXPECT_TRUE(c.BlowOffAtSite(100, 0));  // site 0: every unit of the carrier
    // Here the site is given by its unique id, unlike the index used in the calls around it.
    EXPECT_TRUE(c.BlowOffAtSite(100, south));
    EXPECT_FALSE(c.BlowOffAtSite(102, south));
    // Index 0 is North alone: 5, and not the 5 + 3 = 8 of both sites.
    EXPECT_DOUBLE_EQ(c.BlowOffCapacity(100, 0, EncodeDate(2024, 2, 1)), 5);
    EXPECT_EQ(c.GetProductionUnitSiteCount(0), 1);
    EXPECT_EQ(c.GetProductionUnitSiteCount(1), 0);
    // The first argument counts within the site, so r2 is number 0 in South although it is the
    // second rejection unit of the project.
    EXPECT_EQ(c.GetEnergyPlantResSite(0, eptRejection, 1)->InData(), &r2);
    // The regional warning: heat goes from the boiler's site to a site with a heat store.
    EXPECT_FALSE(c.RaiseMilpRegionBoilerWarning(dtHeat));
    TKVSubData& lines = AddRootNode("TKVBaseData", ridTransmissionCalc);
    auto& ln = static_cast<TKVSubData&>(lines.SubData().AddItem());
    ln.SetDataClassName(QStringLiteral("TTransmissionData"));
    auto& line = *static_cast<TTransmissionData*>(ln.BaseData());
    // The warning needs three things at once: a boiler at one site, a heat store at another, and a
    // line for the same demand type that can carry from the first to the second. The checks below
    // take away the store, the demand type and the direction in turn.
    line.SetDemandType(dtHeat);
    line.SetSiteA(north);
    line.SetSiteB(south);
    line.SetSiteBCanTransmitToA(false);
    Main->RootDataRegister().UpdateInternalData(0, 0);
    EXPECT_FALSE(c.RaiseMilpRegionBoilerWarning(dtHeat));  // no heat store in the south
    AddHeatStore().SetSiteID(south);
    Main->RootDataRegister().UpdateInternalData(0, 0);
    EXPECT_TRUE(c.RaiseMilpRegionBoilerWarning(dtHeat));
    EXPECT_FALSE(c.RaiseMilpRegionBoilerWarning(dtCooling));
    // No register update follows, so the answer has to come from the line's present flags.
    line.SetSiteACanTransmitToB(false);
    line.SetSiteBCanTransmitToA(true);  // only towards the boiler
    EXPECT_FALSE(c.RaiseMilpRegionBoilerWarning(dtHeat));
}

TEST_F(EnergyPlantCalcTest, CoolingBalancePrices)
{
    TEnergyPlant& a = AddUnit("Absorber");
    a.State0()->SetProductionUnitType(puAbsorpCool);
    // The absorber needs 2 heat for 1 cooling, so the slope and offset of a heat producer count
    // twice in the price of its cooling.
    a.State0()->PowerCurve().Items(0).SetColumnValue(pvHeatCon, 2);
    a.State0()->PowerCurve().Items(0).SetColumnValue(pvCoolProd, 1);
    TEnergyPlant& boiler = HeatUnit("Boiler");
    TEnergyPlant& chp = HeatUnit("CHP", puCHP);
    TEnergyPlant& e = AddUnit("Chiller");
    e.State0()->SetProductionUnitType(puElectricalCool);
    Refresh();
    // Set by hand in place of a CalculateBalancePrices run; the cooling calculation takes the heat
    // producers' coefficients as it finds them.
    boiler.EcoCoeffB = 30;  // cooling through the absorber: slope 0, offset 5 + 2 x 30
    chp.EcoCoeffAx = -1;    // slope -2, offset 5 + 2 x 100
    chp.EcoCoeffB = 100;
    // The chillers' cooling lines come from the markets container: the absorber's
    // offset 5, the electrical chiller's own line 10 + 2 x p.
    UnitsServices().NPCCount = [] { return 1; };
    UnitsServices().CalcNPCPayments = [](std::vector<TKXArtExpression*>& Prices,
                                         std::vector<TKXArtExpression*>& Amounts, int32_t, int32_t, TEcoCalcType,
                                         std::vector<double>& Result, TDateTime) {
        // The units stand in the order they were added: 0 is the absorber and 3 the electrical
        // chiller. The boiler and the CHP unit get 0 here, since their costs come from the
        // coefficients above.
        const int32_t u = Amounts[0]->NPCProdUnitNdx();
        Result[0] += u == 0 ? 5.0 : u == 3 ? 10 + 2 * Prices[0]->NPOSpotPrice() : 0.0;
    };
    Calc().CalculateBalancePricesCooling(0, 0, false);
    EXPECT_DOUBLE_EQ(e.EcoCoolCoeffAx, 2);
    // The list of the last unit compared (the electrical chiller) against the others.
    ASSERT_EQ(a.BalPriceCoolAr.size(), 2u);
    // The lines cross where 65 = 10 + 2p, so p is 27.5 for cooling made with the boiler's heat.
    // With the CHP unit's heat, 205 - 2p = 10 + 2p gives 195 / 4 = 48.75.
    EXPECT_DOUBLE_EQ(a.BalPriceCoolAr[0].Value, (65.0 - 10) / 2);
    EXPECT_DOUBLE_EQ(a.BalPriceCoolAr[1].Value, (205.0 - 10) / 4);
    EXPECT_TRUE(a.BalPriceCoolAr[0].Name.startsWith("Boiler/Absorber = "));
    // The electrical chiller carries the pairs as well, in BalPriceAr, while the boiler, which
    // only supplies the heat, gets no list.
    ASSERT_EQ(e.BalPriceAr.size(), 2u);
    EXPECT_EQ(e.BalPriceAr[1].Name, a.BalPriceAr[1].Name);
    EXPECT_TRUE(boiler.BalPriceAr.empty());
}

TEST_F(EnergyPlantCalcTest, UnitNamesAsEconomyConstants)
{
    TEnergyPlant& a = HeatUnit("Boiler");
    TEnergyPlant& b = HeatUnit("boiler");  // the same constant
    Refresh();
    TKXArtExpression e;
    Calc().SetUpFunctionsToEconomy(e);
    // A unit's name computes to its unique id, whatever the case. The first unit keeps the
    // constant, and the second unit of the same name gets the error text.
    EXPECT_EQ(e.ComputeStrN(QStringLiteral("BOILER")), double(a.UniqueID()));
    EXPECT_TRUE(a.NameOrSymbolError.isEmpty());
    EXPECT_FALSE(b.NameOrSymbolError.isEmpty());
}

TEST_F(EnergyPlantCalcTest, RenamesAndDeletions)
{
    TEnergyPlant& a = HeatUnit("A");
    TEnergyPlant& b = HeatUnit("B");
    Refresh();
    TOperState& st = *a.State0();
    st.SetEnableFormulars(true);
    TenergyType& gas = st.PowerCurve().Items(0).energyTypes().Items(0);
    gas.Input().SetUseEX(true);
    // The carrier appears in two spellings, next to gasoline, which merely begins with the same
    // letters.
    gas.Input().SetValueEx("Price(gas)+price(GAS)*2+gasoline(1)");
    TEnergyPlantCalc& c = Calc();
    c.HandleDataNameChangeECU("gas", "Methane");  // the entry's name differs in case
    EXPECT_EQ(gas.eName(), "Gas");
    c.HandleDataNameChangeECU("Gas", "Methane");
    EXPECT_EQ(gas.eName(), "Methane");
    // Within the formula the carrier is matched without regard to case and as a whole symbol, so
    // gasoline stays. Price and price keep their own spelling.
    EXPECT_EQ(gas.Input().GetValueEx(), "Price(Methane)+price(Methane)*2+gasoline(1)");
    st.SetEnableFormulars(false);  // then only the names follow
    c.HandleDataNameChangeECU("Methane", "Gas");
    EXPECT_EQ(gas.eName(), "Gas");
    EXPECT_EQ(gas.Input().GetValueEx(), "Price(Methane)+price(Methane)*2+gasoline(1)");

    // The list holds unit ids as int32_t, hence the cast. After the deletion neither entry names a
    // unit, and the clean-up leaves a single item that holds 0.
    st.OperOnlyProdIDs().SetItem(0, int32_t(b.UniqueID()));
    st.OperOnlyProdIDs().SetItem(1, 424242);
    Units->SubData().Delete(1);  // B goes
    c.OnAfterUnitDelete();
    // No Refresh comes before this, so the deletion handler has to renew the index itself.
    EXPECT_EQ(c.ProductionUnitCount(), 1);
    EXPECT_EQ(st.OperOnlyProdIDs().Count(), 1);
    EXPECT_EQ(st.OperOnlyProdIDs().GetItem(0), 0);
}

TEST_F(EnergyPlantCalcTest, MetaInformationOverAllAlternatives)
{
    HeatUnit("Boiler");
    HeatUnit("CHP", puCHP);
    Refresh();
    // A second alternative with a CHP unit only.
    TKVMain* first = Main;
    // Main and Units are pointed at the second alternative, so that HeatUnit and Refresh now build
    // there.
    Main = &KVMainList().Add();
    SetCurrentKVMain(Main);
    Units = &AddRootNode("TKVBaseData", ridEnergyPlantCalc);
    TEnergyPlant& other = HeatUnit("CHP 2", puCHP);
    other.SetOptiUsed(true);
    Refresh();
    SetCurrentKVMain(first);
    Calc().FillMetaInformation();
    // The method looks into other alternatives but leaves the current one as it found it.
    EXPECT_EQ(CurrentKVMain(), first);
    const TProjMetaInformationData& meta = Pid->ProjMetaInfo().Data;
    // The list holds kinds, each once, and not unit names: CHP 2 adds nothing to the CHP already
    // there.
    EXPECT_EQ(meta.EnergyConversionUnits, (QStringList{"Boiler", "CHP"}));
    // Only the unit in the second alternative was marked for optimisation, so this shows that
    // alternatives other than the current one are read.
    EXPECT_TRUE(meta.OptimizeModule);
}

}  // namespace
}  // namespace kx::test
