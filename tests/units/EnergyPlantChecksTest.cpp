// What a unit can do (capabilities from its power curves) and whether it is fit for
// calculation: the checks in their order, each with its exact message.
#include "document/ProjectIDData.h"
#include "tests/units/EnergyPlantFixture.h"
#include "timeseries/ExtCondWeather.h"
#include "units/UnitsServices.h"

namespace kx::test {
namespace {

// Adds to the project fixture a boiler that passes its checks and a one-string reading of the
// status, so a test changes one thing and compares the whole outcome.
class EnergyPlantChecks : public UnitProject {
protected:
    // A boiler: gas in, heat out, with its fuel lists.
    TEnergyPlant& Boiler(const QString& Name = "Boiler")
    {
        TEnergyPlant& u = AddUnit(Name);
        u.State0()->SetProductionUnitType(puBoiler);
        TPowerCurve& pc = u.State0()->PowerCurve().Items(0);
        AddEntry(pc, "Gas", 10, 0);
        AddEntry(pc, "Heat", 0, 9);
        // Slot 0 of each list names the carrier of the matching curve entry: GasId for the input,
        // and 100, the id SetUp gives Heat, for the output.
        u.State0()->FuelInputIDs().SetItem(0, GasId);
        u.State0()->FuelOutputIDs().SetItem(0, 100);
        // Runs after the entries and fuel lists are in place. Tests that add an entry later and
        // then ask for capabilities call it again first.
        u.UpdateEnergyTypeFuelDic(false);
        return u;
    }
    // Returns the status and the first error line as one string. The list is emptied first, so a
    // line from an earlier call can't be taken for this one. A bare "O|" means no error status and
    // no message, because a message without stError would show up behind the "O|". Further lines
    // are dropped, so a test that cares about their number must look at ErrorList itself.
    static QString FirstError(TEnergyPlant& U)
    {
        U.ErrorList().clear();
        const TStatus s = U.GetStatus();
        const QString line = U.ErrorList().isEmpty() ? QString() : U.ErrorList().first();
        return (s == stError ? QStringLiteral("E|") : QStringLiteral("O|")) + line;
    }
};

TEST_F(EnergyPlantChecks, CapabilitiesFollowThePowerCurvesOfProductionUnitsOnly)
{
    TEnergyPlant& b = Boiler();
    EXPECT_TRUE(b.Heatproduction());
    EXPECT_TRUE(b.FuelConsumption());
    EXPECT_TRUE(b.FuelProduction());  // heat is a carrier of the fuels object
    EXPECT_FALSE(b.Elproduction());
    EXPECT_FALSE(b.CoolProduction());
    EXPECT_EQ(b.ActivePowerCurveColumns(), 3);
    // The index follows the order in which SetUp adds the fuels: Heat 0, Process Heat 1, Cooling
    // 2, Electricity 3, Gas 4. Heat is produced here and not consumed, so index 0 answers no.
    EXPECT_TRUE(b.FuelConsumptionByNdx(4));
    EXPECT_FALSE(b.FuelConsumptionByNdx(0));

    TEnergyPlant& chp = Boiler("CHP");
    // The unit is still of type puBoiler and just its name says CHP, so the electricity answer
    // below comes from this entry.
    AddEntry(chp.State0()->PowerCurve().Items(0), "Electricity", 0, 4);
    chp.UpdateEnergyTypeFuelDic(false);
    EXPECT_TRUE(chp.Elproduction());
    QStringList used;
    chp.GetUsedEnergyTypesForPresentation(used);
    // A unit produces a carrier, so the carrier lines say which side; the duplicate
    // "Heat production" stands once.
    EXPECT_EQ(used, (QStringList{"Heat production", "Electric production", "Electricity production", "Gas consumption"}));

    // A store answers no, whatever its curve holds.
    chp.SetEnergyPlantType(eptHeatStorage);
    // The same curve gave true above. The change of plant type alone turns the answer.
    EXPECT_FALSE(chp.Elproduction());
    EXPECT_FALSE(chp.Heatproduction());
    EXPECT_FALSE(chp.ElConsumption());
    EXPECT_FALSE(chp.CoolProduction());
    chp.GetMyUsedTSList(true);
    EXPECT_TRUE(chp.MyUsedTSList().isEmpty());

    TEnergyPlant& chiller = AddUnit("Chiller");
    chiller.State0()->SetProductionUnitType(puElectricalCool);
    // No entry is added between the two calls, so the bands, 1,000,000 apart, differ through the
    // production unit type alone.
    EXPECT_EQ(chiller.GetPrioBand(), 1001000000);
    chiller.State0()->SetProductionUnitType(puAbsorpCool);
    EXPECT_EQ(chiller.GetPrioBand(), 1000000000);
    AddEntry(chiller.State0()->PowerCurve().Items(0), "Heat", 5, 0);
    chiller.UpdateEnergyTypeFuelDic(false);
    EXPECT_TRUE(chiller.HasMaxAllowed(false, true));
    EXPECT_FALSE(b.HasMaxAllowed(false, true));
    EXPECT_TRUE(b.HasMaxAllowed(false, false));  // it consumes gas and produces heat
}

TEST_F(EnergyPlantChecks, HeatExchangerBlowOffAndOwnDemandFlag)
{
    TEnergyPlant& u = AddUnit("X");
    u.State0()->SetProductionUnitType(puUserDefined);
    AddEntry(u.State0()->PowerCurve().Items(0), "Heat", 0, 5);
    AddEntry(u.State0()->PowerCurve().Items(0), "Process Heat", 6, 0);
    u.UpdateEnergyTypeFuelDic(false);
    // The type is puUserDefined, so the answer comes from the curve: process heat 6 in, heat 5
    // out. One more input, the electricity added next, is enough to end it.
    EXPECT_TRUE(u.IsHeatExchanger());
    AddEntry(u.State0()->PowerCurve().Items(0), "Electricity", 1, 0);
    u.UpdateEnergyTypeFuelDic(false);
    EXPECT_FALSE(u.IsHeatExchanger());

    u.SetBlowOffAllowedInAllPriorities(dtCooling, true);
    EXPECT_EQ(u.CoolingBlowOffStrategy(), bosAll);
    EXPECT_TRUE(u.BlowOffAllowedInAnyPriority(dtCooling));
    EXPECT_FALSE(u.BlowOffAllowedInAnyPriority(dtElectricity));
    // A strategy narrower than bosAll also counts as allowed in some priority.
    u.SetProcHeatBlowOffStrategy(bosOnlyNegative);
    EXPECT_TRUE(u.BlowOffAllowedInAnyPriority(dtProcHeat));

    u.SetRestrictElProdToOwnDemands(true);
    // Compares the whole mask, so a lost kCtrlPartialLoad or an extra flag would fail here too.
    EXPECT_EQ(u.State0()->ControlFlags(), kCtrlPartialLoad | kCtrlProdToOwnElDemand);
    TEnergyPlant store;
    store.SetEnergyPlantType(eptStorage);
    // Both marks are reset after the type is set, so a mark found at the end could come from
    // nothing but the SetRestrictElProdToOwnDemands call.
    store.SetCalcChanged(false);
    store.SetChanged(false);
    store.SetRestrictElProdToOwnDemands(true);
    EXPECT_FALSE(store.GetCalcChanged());
}

TEST_F(EnergyPlantChecks, AValidUnitPassesAndEachFaultGivesItsMessage)
{
    TEnergyPlant& ok = Boiler();
    // The control case: an untouched boiler has no message, so the messages below come from what
    // each Break does.
    EXPECT_EQ(FirstError(ok), "O|");

    // Message is the expected line without the "E|" prefix. Break gets the fixture as well as the
    // unit, because some faults need a project module switched on or a second unit.
    struct TCheckCase {
        const char* Message;
        std::function<void(UnitProject&, TEnergyPlant&)> Break;
    };
    const TCheckCase cases[] = {
        {"Boiler: Operation strategy. Check market connections",
         [](UnitProject& p, TEnergyPlant& u) {
             // The case combines the market module, an electricity output of 2 and an empty list
             // of connected markets.
             p.Pid->SetMarketModuleSelected(true);
             AddEntry(u.State0()->PowerCurve().Items(0), "Electricity", 0, 2);
             u.ConnectedMarkets().Clear();
         }},
        {"Boiler: Production unit has not been added to a Site",
         [](UnitProject& p, TEnergyPlant& u) {
             // The site id 0 replaces the 5 that the loop gives each boiler, and the network
             // module is switched on for the check.
             p.Pid->SetNetworkModuleSelected(true);
             u.SetSiteID(0);
         }},
        {"Boiler: Fuel not found, error might indicate that fuel is deleted",
         [](UnitProject&, TEnergyPlant& u) { AddEntry(u.State0()->PowerCurve().Items(0), "Coal", 1, 0); }},
        {"Boiler: Value in power curve not allowed when no fuel is selected",
         [](UnitProject&, TEnergyPlant& u) { u.State0()->PowerCurve().Items(0).energyTypes().Items(0).SeteType("X"); }},
        {"Boiler: Power curve. Illegal or mission unit. Please check",
         [](UnitProject&, TEnergyPlant& u) {
             // Boiler adds Gas as entry 0 and Heat as entry 1. This empties the unit of the heat
             // output cell, the next case that of the gas input cell, and each side has its own
             // text.
             u.State0()->PowerCurve().Items(0).energyTypes().Items(1).Output().SetpuAsString("");
         }},
        {"Boiler: Power curve. Illegal or missing unit. Please check",
         [](UnitProject&, TEnergyPlant& u) {
             u.State0()->PowerCurve().Items(0).energyTypes().Items(0).Input().SetpuAsString("");
         }},
        {"Boiler: Mutual dependency conflict, due to selected \"dependent on other unit\"",
         [](UnitProject&, TEnergyPlant& u) { u.State0()->OperOnlyProdIDs().SetItem(0, int32_t(u.UniqueID())); }},
        {"Boiler: Operation dependent on other unit. Illegal reference. Please check",
         [](UnitProject& p, TEnergyPlant& u) {
             // A real unit, so its id in slot 1 is not what gets refused.
             TEnergyPlant& other = p.AddUnit("Other");
             u.State0()->OperOnlyProdIDs().SetItem(1, int32_t(other.UniqueID()));  // [0, id]: 0 names no unit
         }},
        {"Boiler: Operation dependent on other unit. Illegal reference. Please check",
         [](UnitProject&, TEnergyPlant& u) { u.State0()->OperOnlyNoProdIDs().SetItem(0, 424242); }},
        {"Boiler: Fuel input. Illegal reference. Please check",
         [](UnitProject&, TEnergyPlant& u) { u.State0()->FuelInputIDs().SetItem(1, 4242); }},
        {"Boiler: Fuel output. Illegal reference. Please check",
         [](UnitProject&, TEnergyPlant& u) { u.State0()->FuelOutputIDs().SetItem(1, 4242); }},
        {"Boiler: With \"Operation in fixed periods\" on, a 24 hour day must be divisible by the value entered for a "
         "min. operation period.",
         [](UnitProject& p, TEnergyPlant& u) {
             p.Pid->SetAllowOperationInFixedPeriods(true);
             p.Pid->SetCalcPeriodLengthMinutes(15);
             u.SetOperationInFixedPeriods(true);
             // The operating time counts calculation periods: 7 * 15 = 105 minutes, and 1440 = 13
             // * 105 + 75, so the day is not divisible.
             u.SetMinimumOperatingTime(7);  // 1440 mod 105
         }},
        {"Boiler: No wind speed time series connected to wind farm",
         [](UnitProject&, TEnergyPlant& u) { u.State0()->SetProductionUnitType(puWindfarm); }},
    };
    // Each case gets a new project, so a module switched on or a unit added by one can't affect
    // the next. The loop ends after a SetUp, which leaves a project for the framework's own
    // TearDown. The unit behind ok belongs to the first project and must not be used from here on.
    for (const TCheckCase& c : cases) {
        KVMainList().Clear();
        TearDown();
        SetUp();
        TEnergyPlant& u = Boiler();
        u.SetSiteID(5);
        c.Break(*this, u);
        // Comes after Break, so that nodes a case has added, such as Other, exist when the
        // register is updated.
        Refresh();
        EXPECT_EQ(FirstError(u), QStringLiteral("E|") + c.Message) << c.Message;
        // FirstError shows one line, so this catches a fault that is reported twice or sets off a
        // second message.
        EXPECT_EQ(u.ErrorList().size(), 1) << c.Message;
    }
}

TEST_F(EnergyPlantChecks, FixedPeriodsMilpDependenciesWindAndEmptyCurves)
{
    Pid->SetAllowOperationInFixedPeriods(true);
    Pid->SetCalcPeriodLengthMinutes(15);
    TEnergyPlant& u = Boiler();
    u.SetOperationInFixedPeriods(true);
    u.SetMinimumOperatingTime(2);  // 30 minutes divide the day
    EXPECT_EQ(FirstError(u), "O|");
    u.SetMinimumOperatingTime(0.4f);  // rounds to 0: no period divides the day
    EXPECT_TRUE(FirstError(u).startsWith("E|Boiler: With \"Operation in fixed periods\""));
    // Switched off again, as the failing period would otherwise still give its error in the steps
    // below.
    u.SetOperationInFixedPeriods(false);

    // Under the mixed-integer solver a mutual dependency is not checked, a deleted unit is.
    Pid->SetUseMilpSolver(true);
    // The unit's own id is the mutual dependency that the previous test sees refused without this
    // solver.
    u.State0()->OperOnlyProdIDs().SetItem(0, int32_t(u.UniqueID()));
    EXPECT_EQ(FirstError(u), "O|");
    u.State0()->OperOnlyProdIDs().SetItem(0, 999999);
    EXPECT_EQ(FirstError(u), "E|Boiler: Operation dependent on other unit. Illegal reference. Please check");
    u.State0()->OperOnlyProdIDs().SetItem(0, 0);

    // A base fault stops before every check of the unit.
    u.NameOrSymbolError = "Name taken";
    EXPECT_EQ(FirstError(u), "E|Boiler: Name taken");
    // Must be cleared, or the base fault would hide the empty curve tested next.
    u.NameOrSymbolError.clear();

    // No point: stError, with a line that says why (a refusal without a reason leaves
    // the user nothing to mend).
    u.State0()->PowerCurve().Clear();
    EXPECT_EQ(FirstError(u), "E|Boiler: Power curve. No operating point. Please check");

    // Wind farms: the series, then the table, then the factor.
    TExtCondWeather& wind = AddWeather("Wind", "WIND", 7);
    TEnergyPlant& w = AddUnit("Farm");
    w.State0()->SetProductionUnitType(puWindfarm);
    // With the series connected, the check gets past the missing wind speed message and on to the
    // table.
    w.WindFarm().SetWindTSID(wind.UniqueID());
    TConversion table;
    // One element with an output and no input set does not make a defined curve. Adding a second
    // one with input 10 below is enough to pass this check.
    table.TableElements().Add().SetConvOutput(100);
    w.WindFarm().SetConversiontable(table);
    EXPECT_EQ(FirstError(w), "E|Farm: Wind power curve is undefined");
    table.TableElements().Add().SetConvInput(10);
    w.WindFarm().SetConversiontable(table);
    w.WindFarm().SetWindFarmCalcType(wProdFixed);
    // Series and table are accepted by now, so the factor is what remains to be refused.
    w.WindFarm().SetModificationFactor(-99);
    EXPECT_EQ(FirstError(w),
              "E|Farm: Not able to calcultate modification factor. Is powercurve and time series correct?");

    // A store or rejection unit never reaches the curve and reference checks.
    TEnergyPlant& store = AddUnit("Store", 1);
    // No entry or fuel list was set for this unit, and it still passes.
    EXPECT_EQ(FirstError(store), "O|");
}

// A point that gives an output while it takes nothing would make energy from nothing:
// refused for every kind that converts a carrier, accepted for the kinds fed by sun or
// wind and for the user's own kind.
TEST_F(EnergyPlantChecks, AnOutputWithoutAnyInputIsRefusedUnlessTheKindNeedsNone)
{
    // Points are numbered from 1 in the message, so curve item 0 is point 1.
    const QString refused = QStringLiteral("E|Boiler: Power curve. Output without any input (point %1). Please check");
    // Change gets the unit and its first curve point. Expected holds the full FirstError string,
    // prefix included, because some of the changes must pass.
    struct TCase {
        const char* Name;
        std::function<void(TEnergyPlant&, TPowerCurve&)> Change;
        QString Expected;
    };
    const TCase cases[] = {
        {"a new boiler without its fuel", [](TEnergyPlant&, TPowerCurve& pc) { pc.energyTypes().Delete(0); },
         refused.arg(1)},
        {"the fuel chosen, its consumption left at 0",
         [](TEnergyPlant&, TPowerCurve& pc) { pc.energyTypes().Items(0).Input().SetValue(0); }, refused.arg(1)},
        {"the consumption a formula",
         [](TEnergyPlant& u, TPowerCurve& pc) {
             TPowerCurveElement& in = pc.energyTypes().Items(0).Input();
             // The number is 0 on purpose: the point must pass on its formula, which counts as an
             // input once formulas are enabled.
             in.SetValue(0);
             in.SetUseEX(true);
             in.SetValueEx("5+5");
             u.State0()->SetEnableFormulars(true);
         },
         "O|"},
        {"a minimum point that gives nothing and takes nothing",
         [](TEnergyPlant& u, TPowerCurve&) {
             // With 0 in and 0 out there is no output to account for, so a zero point beside the
             // normal one is accepted.
             TPowerCurve& min = u.State0()->PowerCurve().Add();
             AddEntry(min, "Gas", 0, 0);
             AddEntry(min, "Heat", 0, 0);
         },
         "O|"},
        {"a second point with heat but no gas",
         [](TEnergyPlant& u, TPowerCurve&) {
             // Point 1 still takes gas 10 for heat 9. The refusal must name point 2, where heat 3
             // stands against gas 0.
             TPowerCurve& min = u.State0()->PowerCurve().Add();
             AddEntry(min, "Gas", 0, 0);
             AddEntry(min, "Heat", 0, 3);
         },
         refused.arg(2)},
        {"an electric boiler on power", [](TEnergyPlant& u, TPowerCurve& pc) {
             u.State0()->SetProductionUnitType(puElecboiler);
             // Renames the gas entry and keeps its input of 10, so electric power is shown to
             // count as an input.
             pc.energyTypes().Items(0).SeteName("Electricity");
         },
         "O|"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        KVMainList().Clear();
        TearDown();
        SetUp();
        TEnergyPlant& u = Boiler();
        c.Change(u, u.State0()->PowerCurve().Items(0));
        u.UpdateEnergyTypeFuelDic(false);
        Refresh();
        EXPECT_EQ(FirstError(u), c.Expected);
    }

    // Each kind with heat out and nothing in: the kinds that convert a carrier refuse it.
    // (The heat pump and the electrolyser write their curves from their parts, with the
    // power they take.)
    for (TProductionUnitType t : {puCHP, puBoiler, puElecboiler, puAbsorpCool, puElectricalCool, puUserDefined,
                                  puHeatExchanger, puWindfarm, puSolarCollector, puSolarPV, puTubeSolarCollector,
                                  puFuelConsumer}) {
        SCOPED_TRACE(ProductionUnitTypeName(t).toStdString());
        KVMainList().Clear();
        TearDown();
        SetUp();
        TEnergyPlant& u = Boiler();
        u.State0()->SetProductionUnitType(t);
        // Removes the gas entry, which leaves point 1 with heat 9 and no input.
        u.State0()->PowerCurve().Items(0).energyTypes().Delete(0);
        u.UpdateEnergyTypeFuelDic(false);
        Refresh();
        // Called to fill the error list. The returned line is ignored, since a kind may report
        // something else first, as a wind farm without a series does; the list is searched
        // instead.
        FirstError(u);
        const bool fromNothing =
            u.ErrorList().contains("Boiler: Power curve. Output without any input (point 1). Please check");
        const bool needsNone = t == puWindfarm || t == puSolarCollector || t == puSolarPV ||
                               t == puTubeSolarCollector || t == puUserDefined;
        // Tests both directions: a kind that needs an input must have the line, and the others
        // must not.
        EXPECT_EQ(fromNothing, !needsNone) << u.ErrorList().join('\n').toStdString();
    }
}

TEST_F(EnergyPlantChecks, LoadChangeWarningsAppearOnceAndTheScanRunsOnlyAfterAChange)
{
    Pid->SetUseMilpSolver(true);
    TEnergyPlant& u = Boiler();
    TOperState& st = *u.State0();
    TPowerCurve& top = st.PowerCurve().Add();
    AddEntry(top, "Gas", 20, 0);
    AddEntry(top, "Heat", 0, 18);
    u.UpdateEnergyTypeFuelDic(false);
    st.SetLoadChangeRestrictionChecked(true);
    st.SetLoadChangeRestriction(pTimestep);
    st.SetLoadChgEnergyType("Gas_FUELCONS");
    // The limit is text, and the spaces around it must not matter. The lowest point takes gas 10,
    // more than the 5 allowed per step, which gives the warning; the ramp down of 25 is above 10
    // and gives none.
    st.SetLoadChgMaxRampUp(" 5 ");
    st.SetLoadChgMaxRampDown("25");
    // Three calls must still leave one warning, not three.
    for (int32_t i = 0; i < 3; ++i) u.GetStatus();
    EXPECT_EQ(u.WarningList(), (QStringList{"Boiler: Minimum load is higher than Maximum ramp up, Boiler will not be "
                                            "able to start"}));
    st.SetLoadChgMaxRampUp("0");  // no limit
    u.GetStatus();
    EXPECT_TRUE(u.WarningList().isEmpty());

    // A used series newer than the unit's last check runs the scan, once.
    TExtCondWeather& t = AddWeather("Outdoor", "TOUT", -3);
    // The series is constantly -3, so this formula makes the gas consumption negative.
    TenergyType& gas = st.PowerCurve().Items(0).energyTypes().Items(0);
    gas.Input().SetUseEX(true);
    gas.Input().SetValueEx("TOUT(_)");
    st.SetEnableFormulars(true);
    u.UpdateEnergyTypeFuelDic(false);
    // The series is now newer than the unit's last check, which is the condition for the scan.
    t.ACalcTSLastUpdatedDt = Now();
    u.ACalcTSLastUpdatedDt = 0;
    u.ErrorList().clear();
    EXPECT_EQ(u.GetStatus(), stError);
    ASSERT_FALSE(u.ErrorList().isEmpty());
    EXPECT_TRUE(u.ErrorList().first().startsWith("Boiler: Function defining Fuel consumption in powercurve returns "
                                                 "negative value(s)"))
        << u.ErrorList().first().toStdString();
    // Turns -3 into 3, so the same series gives a valid consumption.
    gas.Input().SetValueEx("TOUT(_)*-1");
    u.ErrorList().clear();
    EXPECT_EQ(u.GetStatus(), stOk);
    const TDateTime checked = u.ACalcTSLastUpdatedDt;
    EXPECT_GT(checked, 0);
    gas.Input().SetValueEx("TOUT(_)");  // not seen: no series changed since
    EXPECT_EQ(u.GetStatus(), stOk);
    // The formula is negative again, yet the status stays stOk and the time stamp does not move,
    // which shows that no scan ran.
    EXPECT_EQ(u.ACalcTSLastUpdatedDt, checked);
}

}  // namespace
}  // namespace kx::test
