// The unit editors' rules without windows: the editor class and presets of each unit
// type, the add-unit menu's order for each set of handlers, operation in fixed periods at
// 60 and 15 minutes, and how a repeating non-availability period's end is stored.
#include "editors/ECUCallbackMethods.h"
#include "editors/UnitEditorRules.h"
#include "sites/EnergyCarrierIds.h"
#include "units/EnergyPlant.h"
#include "units/SolarUnitData.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

std::vector<uint32_t> Ids(const TLongWordAr& L)
{
    std::vector<uint32_t> v;
    for (int32_t i = 0; i < L.Count(); ++i) v.push_back(L.GetItem(i));
    return v;
}

TEST(NewUnitPresets, EachTypeGetsItsEditorClassTypeAndCarriers)
{
    struct TCase {
        int32_t Type;
        const char* Form;
        TProductionUnitType Stored;
        std::vector<uint32_t> In, Out;
        TAutoPrioType Prio;
    };
    const uint32_t H = kHeatFuelID, E = kElectricityFuelID, C = kCoolingFuelID;
    const std::vector<TCase> cases = {
        {puCHP, "TEUProductionUnit", puCHP, {0}, {H, E}, aptHigh},
        {puBoiler, "TEUProductionUnit", puBoiler, {0}, {H}, aptHigh},
        {puElecboiler, "TEUProductionUnit", puElecboiler, {E}, {H}, aptHigh},
        {puAbsorpCool, "TEUProductionUnit", puAbsorpCool, {H}, {C}, aptHigh},
        {puElectricalCool, "TEUProductionUnit", puElectricalCool, {H, E}, {C}, aptHigh},
        {puUserDefined, "TEUProductionUnit", puUserDefined, {0}, {0}, aptHigh},
        {puHeatExchanger, "TEUProductionUnit", puHeatExchanger, {0}, {H}, aptCalc},
        {puWindfarm, "TEUWindfarmfrm", puWindfarm, {0}, {E}, aptCalc},
        {puSolarCollector, "TEUSolarHeatCollectorform", puSolarCollector, {0}, {0}, aptHigh},
        {puSolarPV, "TEUSolarVoltaicform", puSolarPV, {0}, {0}, aptHigh},
        {puTubeSolarCollector, "TEUSolarHeatTubeCollectorform", puTubeSolarCollector, {0}, {0}, aptHigh},
        {puElHeatPump, "TEUHeatPumpForm", puElHeatPump, {E}, {H}, aptCalc},
        {puElectrolyzer, "TEUElectrolyzerForm", puElectrolyzer, {0}, {0}, aptCalc},
        {puFuelConsumer, "", puFuelConsumer, {0}, {0}, aptCalc},
        {14, "TEUProductionUnit", puCHP, {0}, {0}, aptHigh},  // out of range: no presets
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Type);
        EXPECT_EQ(UnitTypeToFormClassName(c.Type), QString::fromLatin1(c.Form));
        TEnergyPlant u;
        u.Initialize(0);
        u.SetAutoPrioType(aptHigh);  // shows which presets set the calculated priority
        u.SetMustRunUnit(true);
        SetupNewProductionUnit(&u, nullptr, c.Type);
        EXPECT_EQ(u.State0()->ProductionUnitType(), c.Stored);
        EXPECT_EQ(Ids(u.State0()->FuelInputIDs()), c.In);
        EXPECT_EQ(Ids(u.State0()->FuelOutputIDs()), c.Out);
        EXPECT_EQ(u.AutoPrioType(), c.Prio);
        EXPECT_EQ(u.MustRunUnit(), c.Type != puElectrolyzer);
        const bool partial = (u.State0()->ControlFlags() & kCtrlPartialLoad) != 0;
        EXPECT_EQ(partial, c.Type != puFuelConsumer);
    }
    TEnergyPlant hx;
    hx.Initialize(0);
    SetupNewProductionUnit(&hx, nullptr, puHeatExchanger);
    EXPECT_EQ(hx.State0()->MaxAllowedFunc(), "999999999");
    TEnergyPlant el;
    el.Initialize(0);
    SetupNewProductionUnit(&el, nullptr, puElectrolyzer);
    EXPECT_EQ(el.Electrolyzer().ElectricityInputID(), kElectricityFuelID);
    EXPECT_EQ(el.Electrolyzer().HeatOutputID(), kHeatFuelID);
}

// A new collector field of either kind collects heat at its defaults: under 800 W/m2 at
// 30 degrees off its normal, 30 K above the air, its modifier and its yield are those of a
// common flat-plate collector, not 0.
TEST(NewUnitPresets, ANewSolarCollectorYieldsHeatAtItsDefaults)
{
    for (int32_t type : {int32_t(puSolarCollector), int32_t(puTubeSolarCollector)}) {
        SCOPED_TRACE(type);
        TEnergyPlant u;
        u.Initialize(0);
        SetupNewProductionUnit(&u, nullptr, type);
        const TSolarUnitData& sol = u.SolarUnit();
        const double iam = sol.IncidenceCorrectionFactor(TSolarUnitData::rad(30), 2147483647.0);
        EXPECT_NEAR(iam, 0.991, 0.001);
        EXPECT_NEAR(sol.IncidenceCorrectionFactor(TSolarUnitData::rad(50), 2147483647.0), sol.IncidenceAngleMod50(), 1e-9);
        const double g = 800, dt = 30;
        EXPECT_NEAR(sol.N0() * g - sol.K0() * dt - sol.K1() * dt * dt, 640 - 105 - 13.5, 1e-9);
    }
    // Other kinds keep theirs untouched.
    TEnergyPlant boiler;
    boiler.Initialize(0);
    SetupNewProductionUnit(&boiler, nullptr, puBoiler);
    EXPECT_EQ(boiler.SolarUnit().N0(), 0);
}

QStringList MenuText(bool Units, bool Rejections)
{
    QStringList s;
    for (const TAddUnitMenuEntry& e : AddUnitMenuEntries(Units, Rejections))
        s << (e.Kind == TAddUnitMenuEntry::Separator ? QStringLiteral("--") + e.Caption
                                                     : e.Caption + QLatin1Char('#') + QString::number(e.Tag));
    return s;
}

TEST(AddUnitMenu, GroupsKeepTheirOrderForEachSetOfHandlers)
{
    EXPECT_EQ(MenuText(true, true),
              QStringList({"--General", "CHP#0", "Boiler#1", "Electric Boiler#2", "User Defined#5", "Heat Exchanger#6",
                           "--Chillers", "Absorption Chiller#3", "Electrical Chiller#4", "--Electric Units",
                           "Wind Farm#7", "Flat Plate Solar Collector#8", "Photovoltaic#9",
                           "Evacuated Tube Solar Collector#10", "Electric Heat Pump#11", "Electrolyzer#12",
                           "--Rejection Units", "Heat rejection#0", "Cooling rejection#1",
                           "Process heat rejection#2"}));
    EXPECT_EQ(MenuText(false, true), QStringList({"--General", "--Chillers", "--Electric Units", "--Rejection Units",
                                                  "Heat rejection#0", "Cooling rejection#1",
                                                  "Process heat rejection#2"}));
    const QStringList units = MenuText(true, false);
    EXPECT_EQ(units.size(), 17);
    EXPECT_EQ(units.last(), "--Rejection Units");
    EXPECT_FALSE(units.join(',').contains("Fuel Consumer"));
    EXPECT_EQ(MenuText(false, false), QStringList({"--General", "--Chillers", "--Electric Units", "--Rejection Units"}));
}

TEST(FixedPeriods, TheMinimumOperationPeriodMustDivideADay)
{
    struct TCase {
        double Steps;
        int32_t Minutes;
        bool Fits;
    };
    for (const TCase& c : std::vector<TCase>{{5, 60, false}, {4, 60, true}, {3, 60, true}, {0, 60, false},
                                             {24, 60, true}, {48, 60, false}, {4, 15, true}, {7, 15, false},
                                             {96, 15, true}, {3.6, 60, true}, {4.6, 60, false}})
        EXPECT_EQ(FixedPeriodsMinimumFits(c.Steps, c.Minutes), c.Fits) << c.Steps << " x " << c.Minutes;
}

TEST(NonAvailEnd, RepeatingEndsAreRebuiltInTheStartsYearOrTheNext)
{
    struct TCase {
        TDateTime Start, End, Stored;
    };
    const auto at = [](int Y, int M, int D, int H = 0, int N = 0, int S = 0) {
        return EncodeDateTime(Y, M, D, H, N, S, 0);
    };
    const std::vector<TCase> cases = {
        // over the year end
        {at(2020, 11, 15, 22), at(2020, 2, 15, 6), at(2021, 2, 15, 6)},
        {at(2023, 12, 20), at(2023, 1, 5), at(2024, 1, 5)},
        // the same day number, the start not later than the rebuilt end
        {at(2020, 3, 1), at(2021, 3, 1), at(2020, 3, 1)},
        // the same day, the end's time before the start's: the next year
        {at(2021, 6, 1, 12), at(2021, 6, 1, 8), at(2022, 6, 1, 8)},
        // 1 March counts day 60 in leap years too
        {at(2024, 3, 1, 10), at(2023, 3, 1, 9), at(2025, 3, 1, 9)},
        // a leap-day end: kept in a leap year, the last day of February elsewhere
        {at(2024, 2, 1), at(2024, 2, 29, 18), at(2024, 2, 29, 18)},
        {at(2023, 2, 1), at(2024, 2, 29, 18), at(2023, 2, 28, 18)},
        {at(2023, 12, 1), at(2024, 2, 29), at(2024, 2, 29)},
        {at(2024, 12, 1), at(2024, 2, 29), at(2025, 2, 28)},
        // a weekly end in another year lands in the start's year (its weekday may change)
        {at(2024, 1, 1, 8), at(2025, 1, 3, 8), at(2024, 1, 3, 8)},
        // ... unless it comes before the start's day there
        {at(2024, 12, 30, 8), at(2025, 1, 2, 8), at(2025, 1, 2, 8)},
        // seconds are dropped
        {at(2022, 5, 1), at(2022, 5, 3, 4, 5, 59), at(2022, 5, 3, 4, 5)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(FormatDateTime("yyyy-mm-dd hh:nn:ss", c.Start).toStdString() + " .. " +
                     FormatDateTime("yyyy-mm-dd hh:nn:ss", c.End).toStdString());
        const TDateTime want = c.Stored;
        const TDateTime got = RebuildRepeatedPeriodEnd(c.Start, c.End);
        EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", got), FormatDateTime("yyyy-mm-dd hh:nn:ss", want));
    }
}

TEST(NonAvailEnd, DisplayFormatsFollowTheOccurrence)
{
    const TDateTime t = EncodeDateTime(2024, 11, 15, 22, 30, 0, 0);  // a Friday
    EXPECT_EQ(FormatDateTime(NonAvailDisplayFormat("Once"), t), "15-11-24 22:30");
    EXPECT_EQ(FormatDateTime(NonAvailDisplayFormat("Yearly"), t), "15-11 22:30");
    EXPECT_EQ(FormatDateTime(NonAvailDisplayFormat("Monthly"), t), "15 22:30");
    EXPECT_EQ(FormatDateTime(NonAvailDisplayFormat("Weekly"), t), "Fri 22:30");
    EXPECT_EQ(FormatDateTime(NonAvailDisplayFormat("Daily"), t), "22:30");
    EXPECT_EQ(NonAvailDisplayFormat("Sometimes"), NonAvailDisplayFormat("Once"));
    EXPECT_EQ(StepMinutesText("x %d ", 15, "eng"), "x 15 minutes");
    EXPECT_EQ(StepMinutesText(" / %d ", 60, "deu"), " / 60 Minutes");
}

}  // namespace
}  // namespace kx
