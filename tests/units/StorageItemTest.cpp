// The general storage and its base: capacities by type with the water constants, the
// kind presets, the default loss formula and its evaluation with the tank functions,
// contents, validation of the formulas, renamed series, the base's legacy keys, sites
// and year slots.
#include <cmath>

#include "formula/KXArtExpression.h"
#include "sites/UnitUpdateService.h"
#include "tests/units/StoragesFixture.h"
#include "units/StStorageFuelData.h"

namespace kx::test {
namespace {

using StorageItem = StoragesProject;

// Both constants lie one representable double away from the short decimal number, the first below
// it and the second above. Replacing them by the plain literals would change results in the last
// digit and fail these exact comparisons.
TEST_F(StorageItem, WaterConstantsAreTheProgramsProducts)
{
    EXPECT_EQ(kWaterHeatCapacityKJm3K, std::nextafter(4171.64, 0.0));
    EXPECT_EQ(kWaterSpecificWeightNm3, std::nextafter(9780.4, 1e9));
}

// One storage to set up and its capacity. Kind is the number handed to AddStorage, and Utilisation
// is a percentage.
struct TCapacityCase {
    const char* Name;
    int32_t Kind;
    float Utilisation;
    double Expected;  // MWh; the carriers are in MWh
};

TEST_F(StorageItem, CapacityByTypeAndUtilisation)
{
    // The tank gives 1000 x 4171.64 x 40 / 1000 = 166865.6 MJ, about 46.35 MWh, and half of that
    // at 50 %. The formula value of 10 becomes 8 at 80 % for the battery and 5 at 50 % for the
    // plain store, but stays 10 for the electric cars.
    const TCapacityCase cases[] = {
        // 1000 m3 between 90 and 50 degC: 1000 x 4171.64 x 40 / 1000 MJ.
        {"tank", 1, 100, 1000 * kWaterHeatCapacityKJm3K * 40 / 1000 / 3600},
        {"tank at 50 %", 1, 50, 1000 * kWaterHeatCapacityKJm3K * 40 / 1000 / 3600 / 2},
        // 1e6 m3 at a head of 100 m: about 271.68 MWh.
        {"hydro", 4, 100, 1e6 * 100 * kWaterSpecificWeightNm3 / 3.6e9},
        {"battery at 80 %", 5, 80, 8},
        {"electric cars are not reduced", 6, 80, 10},
        {"store", 0, 50, 5},
    };
    TStorageAlt a = AddAlternative();
    for (const TCapacityCase& c : cases) {
        TStStorageFuelData& s = AddStorage(a, QString::fromLatin1(c.Name), c.Kind);
        s.SetStorageUtilization(c.Utilisation);
        // Formula, volume and head are set for every kind, so the result also shows which of them
        // the kind uses: a tank must ignore the formula, a battery the volume.
        s.SetMaxCapacityEx(QStringLiteral("10"));
        s.SetStorageVolume(c.Kind == 4 ? 1e6 : 1000);
        s.SetHeightDiff(100);
        // The tolerance is relative, since the expected values reach from 5 to more than 270.
        EXPECT_NEAR(s.StorageCapacity(0, true), c.Expected, 1e-9 * c.Expected) << c.Name;
    }
    // The hydro case computes its expectation with the same constant as the program, so a rounded
    // number written out here guards the size of the result.
    EXPECT_NEAR(1e6 * 100 * kWaterSpecificWeightNm3 / 3.6e9, 271.68, 0.005);
}

TEST_F(StorageItem, TankCapacityFollowsTemperatureFormulasAndNonAvailability)
{
    TStorageAlt a = AddAlternative();
    TStStorageFuelData& s = AddStorage(a, QStringLiteral("T"), 1);
    s.SetStorageVolume(1000);
    s.SetTempBottomEx(QStringLiteral("RAMP(_)*10"));  // 30 until April, 50 afterwards
    // Capacity per kelvin in MWh. With the preset top of 90 the spread is 90 - 30 = 60 K in
    // February and 90 - 50 = 40 K in June.
    const double perK = 1000 * kWaterHeatCapacityKJm3K / 1000 / 3600;
    EXPECT_NEAR(s.StorageCapacity(EncodeDate(2024, 2, 1), true), perK * 60, 1e-9);
    EXPECT_NEAR(s.StorageCapacity(EncodeDate(2024, 6, 1), true), perK * 40, 1e-9);
    // The period takes effect with this switch on. The last argument of StorageCapacity decides
    // whether it counts: on 10 June true gives 0, and false gives the full 40 K.
    s.NonAvailableTimes().SetNonAvailPeriodsUsed(true);
    s.NonAvailableTimes().SetPeriod(0, EncodeDate(2024, 6, 1), EncodeDate(2024, 7, 1), rpNone);
    EXPECT_EQ(s.StorageCapacity(EncodeDate(2024, 6, 10), true), 0);
    EXPECT_NEAR(s.StorageCapacity(EncodeDate(2024, 6, 10), false), perK * 40, 1e-9);
}

TEST_F(StorageItem, KindPresets)
{
    // The values a storage must have right after it was added with the given kind, before any
    // setter is called.
    struct TPreset {
        int32_t Kind;
        uint32_t Fuel;
        TCapacityType Type;
        double Top, Bottom;
        const char* Content;
        bool Charging;
        TChargingRestrictions Restriction;
    };
    // Temperatures are preset for the kinds with a volume and stay 0 for the others. The kinds
    // with charging begin and end with full content, the rest with minimum content.
    const TPreset presets[] = {
        {0, 100, ctSimple, 0, 0, "MinContent(_)", false, crNone},
        {1, 100, ctVolume, 90, 50, "MinContent(_)", false, crNone},
        {2, 102, ctVolume, 10, 5, "MinContent(_)", false, crNone},
        {3, 101, ctVolume, 100, 80, "MinContent(_)", false, crNone},
        {4, 103, ctHydro, 0, 0, "FullContent(_)", true, crNone},
        {5, 103, ctBattery, 0, 0, "FullContent(_)", true, crNone},
        {6, 103, ctDemand, 0, 0, "FullContent(_)", true, crOutflowOnOff},
    };
    TStorageAlt a = AddAlternative();
    for (const TPreset& p : presets) {
        SCOPED_TRACE(p.Kind);
        TStStorageFuelData& s = AddStorage(a, StorageKindToText(p.Kind), p.Kind);
        EXPECT_EQ(s.FuelId(), p.Fuel);
        EXPECT_EQ(s.CapacityType(), p.Type);
        EXPECT_EQ(s.GetTempTop(), p.Top);
        EXPECT_EQ(s.GetTempBottom(), p.Bottom);
        EXPECT_EQ(s.PrimoStorageEx(), QString::fromLatin1(p.Content));
        EXPECT_EQ(s.UltimoStorageEx(), QString::fromLatin1(p.Content));
        EXPECT_EQ(s.UseCharging(), p.Charging);
        EXPECT_EQ(s.StoredChargingRestrictions(), p.Restriction);
        // The efficiencies and the units of volume and temperature do not depend on the kind, so
        // they are preset even where the storage has no charging or no tank.
        EXPECT_EQ(s.GetInletEfficiency(), 95);
        EXPECT_EQ(s.GetOutletEfficiency(), 95);
        EXPECT_EQ(s.VolumeUnitStr(), QStringLiteral("CubicMeters"));
        EXPECT_EQ(s.TempUnitStr(), QStringLiteral("Celsius"));
        if (p.Kind > 0) {
            EXPECT_EQ(s.CapacityUnitStr(), QStringLiteral("MWh"));
        }
    }
    // The kinds end at 6; for any number beyond, here 7, the caller's default text comes back.
    EXPECT_EQ(StorageKindToText(7, QStringLiteral("x")), QStringLiteral("x"));
}

TEST_F(StorageItem, CapacityTypeTexts)
{
    // The key text and the display text are separate: this one is a key, the next a text for
    // display. An unknown type is shown with a placeholder.
    EXPECT_EQ(CapacityTypeToKeyText(ctDemand), QStringLiteral("DriveDemand"));
    EXPECT_EQ(CapacityTypeToText(ctHydro), QStringLiteral("Hydro pump station"));
    EXPECT_EQ(CapacityTypeToText(9), QStringLiteral("<Undefined>"));
    // Reading a type from text accepts lower case. A word that matches no type gives the special
    // value for "none", not the first type.
    EXPECT_EQ(CapacityTypeFromText(QStringLiteral("thermal")), ctVolume);
    EXPECT_EQ(CapacityTypeFromText(QStringLiteral("tank")), kNoCapacityType);
    EXPECT_EQ(CapacityTypeDisplayTexts().size(), 5);
}

TEST_F(StorageItem, DefaultLossFormulaTexts)
{
    AddAlternative();
    Setting().puHeatStr = QStringLiteral("kW");
    // The first argument chooses the state: true takes the top temperature Tt for a full store,
    // false the bottom temperature Tb for an empty one. The thickness s is in millimetres, hence
    // the factor 1000, and the last divisor turns watts into the heat unit set before, 10^3 for kW
    // and 10^6 for MW.
    EXPECT_EQ(TStStorageFuelData::GetDefaultFormularForLoss(true, ctVolume),
              QStringLiteral("(Lambda*1000/s)*2*pi*(h*Radius+Radius^2)*(Tt(_)-Ta(_))/10^3"));
    Setting().puHeatStr = QStringLiteral("MW");
    EXPECT_EQ(TStStorageFuelData::GetDefaultFormularForLoss(false, ctVolume),
              QStringLiteral("(Lambda*1000/s)*2*pi*(h*Radius+Radius^2)*(Tb(_)-Ta(_))/10^6"));
    // A battery has no tank temperatures, so its default is the constant 0, which is still a valid
    // formula.
    EXPECT_EQ(TStStorageFuelData::GetDefaultFormularForLoss(true, ctBattery), QStringLiteral("0"));
}

TEST_F(StorageItem, LossFormulaEvaluatesWithTheTankFunctions)
{
    TStorageAlt a = AddAlternative();
    // Must be set before the default formulas are fetched, because the divisor for the unit is
    // written into their text.
    Setting().puHeatStr = QStringLiteral("kW");
    TStStorageFuelData& s = AddStorage(a, QStringLiteral("T"), 1);
    s.SetStorageVolume(1000);
    s.SetStorageHeight(10);
    s.SetIncludeLoss(true);
    s.SetFormularFullStorage(s.GetDefaultFormularForLossAtFull());
    s.SetFormularEmptyStorage(s.GetDefaultFormularForLossAtEmpty());
    // The radius is not entered but follows from volume and height: 1000 m3 at 10 m height give
    // about 5.64 m.
    const double r = std::sqrt(1000 / (10 * M_PI));
    // Loss in watts per kelvin through the side and both ends of the cylinder, about 68.4. The
    // conductivity goes through float because 0.037 as a double is a slightly different number,
    // and the tolerance below is narrow.
    const double mantle = (double(0.037f) * 1000 / 300.0) * 2 * M_PI * (10 * r + r * r);
    // Full means 90 against 20 degrees outside, so 68.4 x 70 / 1000 is about 4.79 kW; empty means
    // 50 against 20, about 2.05 kW.
    EXPECT_NEAR(s.LossAtFullStorageValue(0, nullptr), mantle * (90 - 20) / 1e3, 1e-9);
    EXPECT_NEAR(s.LossAtEmptyStorageValue(0, nullptr), mantle * (50 - 20) / 1e3, 1e-9);
    // The same through a prepared formula object, as the series over a window use it.
    TTimeValue tv;
    // The window of three hours gives three hourly values, at 0, 1 and 2 hours after the start;
    // the last of them is compared.
    s.LossAtFullTimeSeries(EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 1) + 3.0 / 24, tv);
    ASSERT_EQ(tv.Count(), 3);
    EXPECT_NEAR(tv.Value(EncodeDate(2024, 1, 1) + 2.0 / 24), mantle * 70 / 1e3, 1e-9);
    // The formulas stay in place, yet with the losses switched off the result is 0.
    s.SetIncludeLoss(false);
    EXPECT_EQ(s.LossAtFullStorageValue(0, nullptr), 0);
}

TEST_F(StorageItem, ContentFunctionsGiveMinimumAndFullContent)
{
    TStorageAlt a = AddAlternative();
    TStStorageFuelData& tank = AddStorage(a, QStringLiteral("T"), 1);
    tank.SetStorageVolume(1000);
    tank.SetMinStorageCapPct(10);
    const double cap = tank.StorageCapacity(0, true);
    // The preset start formula is MinContent(_), so 10 % of the capacity is expected without
    // setting a formula.
    EXPECT_NEAR(tank.GetPrimoStorage(EncodeDate(2024, 1, 1), false), cap / 10, 1e-9);
    tank.SetUltimoStorageEx(QStringLiteral("FullContent(_)/2"));
    EXPECT_NEAR(tank.GetUltimoStorage(EncodeDate(2024, 12, 31)), cap / 2, 1e-9);
    // A battery keeps no minimum, whatever is stored.
    TStStorageFuelData& battery = AddStorage(a, QStringLiteral("B"), 5);
    battery.SetMaxCapacityEx(QStringLiteral("10"));
    battery.SetMinStorageCapPct(30);
    // The preset of a battery is FullContent(_), so the formula is replaced here to reach the
    // minimum. The 30 % set before has no effect, and the start content is 0.
    battery.SetPrimoStorageEx(QStringLiteral("MinContent(_)"));
    EXPECT_EQ(battery.GetMinStorageCapPct(), 0);
    EXPECT_EQ(battery.GetPrimoStorage(EncodeDate(2024, 1, 1), false), 0);
    // The end content still has its preset FullContent(_) and therefore equals the capacity of 10.
    EXPECT_NEAR(battery.GetUltimoStorage(EncodeDate(2024, 12, 31)), 10, 1e-12);
    // An empty content formula counts 0, a failing one as well.
    battery.SetUltimoStorageEx(QString());
    EXPECT_EQ(battery.GetUltimoStorage(EncodeDate(2024, 12, 31)), 0);
    // NOSUCH is no known function. The evaluation yields 0 and does not throw; reporting such a
    // formula is the task of GetStatus.
    battery.SetUltimoStorageEx(QStringLiteral("NOSUCH(_)"));
    EXPECT_EQ(battery.GetUltimoStorage(EncodeDate(2024, 12, 31)), 0);
}

TEST_F(StorageItem, GetStatusReportsFailingCapacityTemperatureAndLossFormulas)
{
    // Spoil changes one setting of an otherwise valid storage. It is a plain function pointer, so
    // the lambdas in the table must not capture anything.
    struct TStatusCase {
        const char* Name;
        int32_t Kind;
        void (*Spoil)(TStStorageFuelData&);
        const char* Message;  // nullptr: valid
    };
    // The kind in each row is one for which the spoiled formula matters: temperatures are broken
    // in tanks, the capacity formula in a battery and a plain store. The loss row also switches
    // the losses on.
    const TStatusCase cases[] = {
        {"valid tank", 1, [](TStStorageFuelData& s) { s.SetIncludeLoss(true); }, nullptr},
        {"capacity", 5, [](TStStorageFuelData& s) { s.SetMaxCapacityEx(QStringLiteral("NOSUCH(_)")); },
         "Error in function defining the storage capacity"},
        {"empty capacity", 0, [](TStStorageFuelData& s) { s.SetMaxCapacityEx(QString()); },
         "Error in function defining the storage capacity"},
        {"top", 1, [](TStStorageFuelData& s) { s.SetTempTopEx(QStringLiteral("90+")); },
         "Error in function defining temperature at top of store"},
        {"bottom", 2, [](TStStorageFuelData& s) { s.SetTempBottomEx(QStringLiteral("NOSUCH(_)")); },
         "Error in function defining temperature at bottom of store"},
        {"loss", 1,
         [](TStStorageFuelData& s) {
             s.SetIncludeLoss(true);
             s.SetFormularFullStorage(QStringLiteral("Lambda*NOSUCH"));
         },
         "Error in function defining loss at full store"},
        {"inlet", 5, [](TStStorageFuelData& s) { s.SetInletCapacityEx(QStringLiteral("3*")); },
         "Error in InletCapacity formula"},
        {"primo", 0, [](TStStorageFuelData& s) { s.SetPrimoStorageEx(QStringLiteral("NOSUCH(_)")); },
         "Error in function defining primo storage content"},
    };
    TStorageAlt a = AddAlternative();
    for (const TStatusCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TStStorageFuelData& s = AddStorage(a, QString::fromLatin1(c.Name), c.Kind);
        // A valid base for all kinds, set before the spoiling; in the other order these lines
        // would repair the capacity and loss formulas again.
        s.SetMaxCapacityEx(QStringLiteral("10"));
        s.SetFormularFullStorage(s.GetDefaultFormularForLossAtFull());
        s.SetFormularEmptyStorage(s.GetDefaultFormularForLossAtEmpty());
        c.Spoil(s);
        // Drops whatever the setters may have reported, so the messages checked below come from
        // GetStatus.
        s.ErrorList().clear();
        const TStatus st = s.GetStatus();
        // A row without a message must give stOk, and the checks for an error are skipped for it.
        if (!c.Message) {
            EXPECT_EQ(st, stOk) << s.ErrorList().join('\n').toStdString();
            continue;
        }
        EXPECT_EQ(st, stError);
        EXPECT_TRUE(s.ErrorList().join('\n').contains(QString::fromLatin1(c.Message)))
            << s.ErrorList().join('\n').toStdString();
    }
}

TEST_F(StorageItem, SeriesRenameRewritesEveryFormulaAndSeriesId)
{
    TStorageAlt a = AddAlternative();
    TStStorageFuelData& s = AddStorage(a, QStringLiteral("S"), 1);
    // One text for all nine formulas, so a single comparison per formula shows whether the rename
    // reached it. A formula added to the storage later needs a line here and an entry in the loop
    // below.
    const QString f = QStringLiteral("OUT(_)+1");
    s.SetMaxCapacityEx(f);
    s.SetInletCapacityEx(f);
    s.SetOutletCapacityEx(f);
    s.SetTempTopEx(f);
    s.SetTempBottomEx(f);
    s.SetFormularFullStorage(f);
    s.SetFormularEmptyStorage(f);
    s.SetPrimoStorageEx(f);
    s.SetUltimoStorageEx(f);
    s.SetAmbientTemperatureWeather(7);
    s.SetInflowTimeSeries(7);
    // The rename covers two things at once: the name OUT inside the formulas becomes AMB, and
    // stored references to series 7 become 8.
    a.Main->WeatherSymbolUpdateAnyWhere(7, 8, QStringLiteral("OUT"), QStringLiteral("AMB"));
    const QString g = QStringLiteral("AMB(_)+1");
    for (const QString& v : {s.MaxCapacityEx(), s.GetInletCapacityEx(), s.GetOutletCapacityEx(), s.TempTopEx(),
                             s.TempBottomEx(), s.FormularFullStorage(), s.FormularEmptyStorage(), s.PrimoStorageEx(),
                             s.UltimoStorageEx()})
        EXPECT_EQ(v, g);
    EXPECT_EQ(s.AmbientTemperatureWeather(), 8u);
    EXPECT_EQ(s.StoredInflowTimeSeries(), 8u);
}

TEST_F(StorageItem, LegacyContentKeyAndTemperatureFormulaSurviveTheStream)
{
    TStorageAlt a = AddAlternative();
    TStStorageFuelData& s = AddStorage(a, QStringLiteral("S"), 1);
    s.SetTempTopEx(QStringLiteral("RAMP(_)*20"));  // 60 at the start
    // The setters that take a number write it into the formula as text, which is why 42 and 2.5
    // are read back as strings below.
    s.SetTempBottom(42);
    s.SetPrimoStorage(2.5);
    EXPECT_EQ(s.PrimoStorageEx(), QStringLiteral("2.5"));
    const QByteArray bytes = StorageStreamBytes(s);
    // The byte after the key belongs to the search: without it the longer key PrimoStorageEx would
    // match too.
    EXPECT_FALSE(bytes.contains("PrimoStorage\x05"));
    EXPECT_FALSE(bytes.contains("MaxCapacity\x05"));
    // The target is added without a kind, so the volume type checked at the end must have come
    // from the stream.
    TStStorageFuelData& back = AddStorage(a, QStringLiteral("Back"));
    StorageReadBytes(bytes, back);
    // The stored value of the top temperature does not replace its formula.
    EXPECT_EQ(back.TempTopEx(), QStringLiteral("RAMP(_)*20"));
    EXPECT_EQ(back.TempBottomEx(), QStringLiteral("42"));
    EXPECT_EQ(back.PrimoStorageEx(), QStringLiteral("2.5"));
    EXPECT_EQ(back.CapacityType(), ctVolume);
}

TEST_F(StorageItem, SiteOfAStorageAndItsChangeMark)
{
    TStorageAlt a = AddAlternative();
    const uint32_t first = a.Main->SubDataById(ridSitesDataCalc)->SubData().Items(0).BaseData()->UniqueID();
    const uint32_t second = AddSite(a, QStringLiteral("Site 2")).UniqueID();
    TStStorageFuelData& s = AddStorage(a, QStringLiteral("S"));
    // Site 0 means "not placed yet". The change mark is cleared afterwards, so what is seen below
    // comes from the later calls.
    s.SetSiteID(0);
    s.SetCalcChanged(false);
    s.SetSiteID(second);
    EXPECT_FALSE(s.GetCalcChanged());  // placing a new item
    EXPECT_EQ(s.GetSiteID(), second);
    // Moving a storage from one existing site to another does count as a change, unlike the first
    // placing.
    s.SetSiteID(first);
    EXPECT_TRUE(s.GetCalcChanged());
    s.SetSiteID(123456);  // deleted site: the first one
    EXPECT_EQ(s.GetSiteID(), first);
}

TEST_F(StorageItem, OperationalPeriodCountsInInvestmentModuleOnly)
{
    TStorageAlt a = AddAlternative();
    TStStorageFuelData& s = AddStorage(a, QStringLiteral("S"), 5);
    s.SetMaxCapacityEx(QStringLiteral("10"));
    s.SetRestrictionEnabled(true);
    s.SetOperationalFrom(EncodeDate(2024, 7, 1));
    // The start in July is already set and enabled, but without the investment module the storage
    // is in operation in March all the same.
    EXPECT_TRUE(s.InOperation(EncodeDate(2024, 3, 1), true));
    a.Pid->SetInvestModuleSelected(true);
    EXPECT_FALSE(s.InOperation(EncodeDate(2024, 3, 1), true));
    // False ignores non-available times, as in the tank test, but not the operational period:
    // before 1 July the capacity is 0 even so.
    EXPECT_EQ(s.StorageCapacity(EncodeDate(2024, 3, 1), false), 0);
    EXPECT_NEAR(s.StorageCapacity(EncodeDate(2024, 8, 1), false), 10, 1e-12);
}

TEST_F(StorageItem, CapacityUnitFollowsTheCarriersUnit)
{
    TStorageAlt a = AddAlternative();
    TStStorageFuelData& s = AddStorage(a, QStringLiteral("S"), 1);
    // An assertion that ends the test, because the next statement uses the pointer.
    ASSERT_NE(UnitUpdateService(), nullptr);
    // The old unit is given as "mwh" while the storage has "MWh", so the comparison must ignore
    // case for the capacity unit to become GJ.
    UnitUpdateService()->UpdateUnitStringsOfData(&s, QStringLiteral("mwh"), QStringLiteral("GJ"), QStringLiteral("GJ/h"),
                                                 true);
    EXPECT_EQ(s.CapacityUnitStr(), QStringLiteral("GJ"));
}

TEST_F(StorageItem, YearSlotsOfTheResults)
{
    TStorageAlt a = AddAlternative();
    TStStorageFuelData& s = AddStorage(a, QStringLiteral("S"));
    // Months are rounded up to whole years: 13 months need two slots, 12 need one.
    s.InitializeResultArray(13);
    EXPECT_EQ(s.YearSlots(), 2);
    s.InitializeResultArray(12);
    EXPECT_EQ(s.YearSlots(), 1);
    // Slot 0 exists but nothing was stored in it, so it answers null. Slot 1 lies past the single
    // slot, which is an error and throws.
    EXPECT_EQ(s.GetAStorageContentTimeSeries(0), nullptr);
    EXPECT_THROW(s.GetAStorageContentTimeSeries(1), ERangeError);
}

}  // namespace
}  // namespace kx::test
