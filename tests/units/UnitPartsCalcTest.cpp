// The pumped-hydro, heat-pump and electrolyser parts of a unit: the reservoir energy,
// the heat pump's COP and capacities from the Carnot COP of log-mean temperatures, its
// validation, and the electrolyser's validation, generated power curve (formula texts
// in their stored form under any locale) and efficiency chart.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/NeighbourServices.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "formula/KXArtExpression.h"
#include "foundation/QELDialogsImpl.h"
#include "platform/rtl/FormatSettings.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/SitesServices.h"
#include "sites/SitesUnits.h"
#include "tests/support/FreePascalText.h"
#include "tests/support/ProjectServices.h"
#include "tests/support/TestSupport.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "units/ElectrolyzerData.h"
#include "units/HeatPumpData.h"
#include "units/HydroStorageData.h"

namespace kx::test {

// A unit as far as it streams these parts (as nested objects of its own).
class TStreamedPartsUnit : public TKVBaseData {
    KX_STREAMED_CLASS(TStreamedPartsUnit)
public:
    THydroStorageData HydroStore;
    // The part receives its owner at construction, here and in the electrolyser, while the
    // reservoir part has none.
    THeatPumpData HeatPump{this};
    TElectrolyzerData Electrolyzer{this};
};
KX_DEFINE_PERSISTENT_CLASS(TStreamedPartsUnit, TKVBaseData)
void TStreamedPartsUnit::DeclareProperties(TPropertyDecl<TStreamedPartsUnit>& p)
{
    // The names given here become the prefixes in the stream, such as "HydroStore.HeightDiff",
    // which the last test looks for.
    p.Prop("HydroStore", &TStreamedPartsUnit::HydroStore);
    p.Prop("HeatPump", &TStreamedPartsUnit::HeatPump);
    p.Prop("Electrolyzer", &TStreamedPartsUnit::Electrolyzer);
}

namespace {

// A unit as far as its parts see it: its first power curve's units and the rows the
// electrolyser generates, whose cells it evaluates with PMax = 10.
class TPartsOwnerUnit : public TKVBaseData, public IUnitPartOwner {
public:
    QString HeatUnit = QStringLiteral("MW"), ElUnit = QStringLiteral("MW");
    bool HasCurve = true;
    TGeneratedPowerCurve Curve;
    // Counters of the calls a part makes to its unit. The tests read them to see whether a curve
    // was handed over or left alone.
    int32_t Replaced = 0, Refreshed = 0;

    bool FirstPowerCurveUnitTexts(QString& HeatProdUnit, QString& ElConUnit) const override
    {
        HeatProdUnit = HeatUnit;
        ElConUnit = ElUnit;
        return HasCurve;
    }
    // Keeps the generated curve, which the reading methods below then answer from, as a real
    // unit's first power curve would.
    void ReplaceFirstStatePowerCurve(const TGeneratedPowerCurve& C) override
    {
        Curve = C;
        ++Replaced;
    }
    void RefreshPowerCurveUnits() override { ++Refreshed; }
    int32_t FirstStatePowerCurveCount() const override { return int32_t(Curve.Rows.size()); }
    bool PowerCurveHasElConFormula(int32_t) const override { return true; }
    // Finds the cell by fuel name and direction, puts 10 for PMax and evaluates the text:
    // "PMax*0\t25" becomes 10 times 0.25 = 2.5. A fuel missing from the row gives 0. Row must be a
    // valid index, as it is not checked.
    double PowerCurveCellValue(int32_t Row, const QString& Name, bool Input) const override
    {
        for (const TGeneratedPowerCurveEntry& e : Curve.Rows[size_t(Row)].Entries)
            if (e.FuelName == Name && e.Input == Input) {
                TKXArtExpression x;
                return x.ComputeStrN(QString(e.ValueEx).replace(QStringLiteral("PMax"), QStringLiteral("10")));
            }
        return 0;
    }
};

// --- pumped hydro -------------------------------------------------------------------------

TEST(PumpedHydroPart, ReservoirEnergyCopyAndFlag)
{
    THydroStorageData h;
    EXPECT_EQ(h.HydroStoreCapacity(), 0);
    h.SetHeightDiff(100);
    h.SetWaterReservoirMax(1000000);
    h.SetStorageUtilization(100);
    EXPECT_NEAR(h.HydroStoreCapacity(), 271.68, 0.005);
    // The energy is proportional to the utilisation: 50 instead of 100 per cent halves it to
    // 135.84.
    h.SetStorageUtilization(50);
    EXPECT_NEAR(h.HydroStoreCapacity(), 271.68 / 2, 0.005);

    h.SetLchanged(false);
    // 100 is the height already set, so the flag stays down; the new pump efficiency after it
    // raises the flag.
    h.SetHeightDiff(100);
    EXPECT_FALSE(h.Lchanged());
    h.SetPumpProdEfficiency(0.9);
    EXPECT_TRUE(h.Lchanged());

    THydroStorageData t;
    // 80 differs from the source's 50, so finding 80 after the copy shows that Assign leaves this
    // field alone.
    t.SetStorageUtilization(80);
    t.SetLchanged(false);
    t.Assign(h);
    EXPECT_EQ(t.StorageUtilization(), 80);  // not copied
    EXPECT_EQ(t.HeightDiff(), 100);
    EXPECT_EQ(t.WaterReservoirMax(), 1000000);
    EXPECT_EQ(t.PumpProdEfficiency(), 0.9);
    // The source's flag is up at this point, yet the target's stays down: Assign neither copies
    // the flag nor raises it.
    EXPECT_FALSE(t.Lchanged());
    TKVBaseData other;
    EXPECT_THROW(other.Assign(h), Exception);
}

// --- heat pump ----------------------------------------------------------------------------

class HeatPumpPart : public ::testing::Test {
protected:
    // The hooks are global, so they are emptied before and after each test; a formula then sees no
    // functions left by another one.
    void SetUp() override { SitesServices() = {}; }
    void TearDown() override { SitesServices() = {}; }
    // The design point heated 40 to 70 °C, cooled 10 to 5 °C, COP 3; the formulas give
    // the actual temperatures.
    static void DesignPoint(THeatPumpData& H, const char* HFrom = "40", const char* HTo = "70",
                            const char* CFrom = "10", const char* CTo = "5")
    {
        H.SetTemperatureUnitStr(QStringLiteral("Celsius"));
        // The numbers from here to the COP describe the design point and the texts after them the
        // actual temperatures. The defaults make both equal, so a test changes just the actual
        // side.
        H.SetHeatedFrom(40);
        H.SetHeatedTo(70);
        H.SetCooledFrom(10);
        H.SetCooledTo(5);
        H.SetCOP(3);
        H.SetHeatedFromExprStr(QString::fromLatin1(HFrom));
        H.SetHeatedToExprStr(QString::fromLatin1(HTo));
        H.SetCooledFromExprStr(QString::fromLatin1(CFrom));
        H.SetCooledToExprStr(QString::fromLatin1(CTo));
        // The texts must be compiled before CalcValues, which throws otherwise. A failure here
        // returns from this helper alone and not from the test that called it.
        ASSERT_TRUE(H.UpdateHeatPumpExpressions());
    }
};

TEST_F(HeatPumpPart, CarnotOfLogMeanTemperaturesAndDesignEfficiency)
{
    THeatPumpData h;
    DesignPoint(h);
    const double t = EncodeDate(2024, 5, 1);
    // The last argument chooses the result: true gives the COP, false the heat capacity. With Th
    // 327.92 K and Tc 280.64 K the Carnot COP is 327.92 / 47.28 = 6.936, and 3 / 6.936 gives the
    // design efficiency 0.4325.
    EXPECT_NEAR(h.CalcValues(t, 0, true), 3, 1e-12);  // actual = design point
    EXPECT_NEAR(h.HPEffDesign(), 0.4325, 5e-5);
    EXPECT_NEAR(3 / h.HPEffDesign(), 6.936, 5e-4);  // the design point's Carnot COP

    // A warmer source: Th 327.92 K, Tc = log mean of 288.15 and 283.15 K.
    THeatPumpData w;
    DesignPoint(w, "40", "70", "15", "10");
    // The log mean is the difference over the logarithm of the ratio, in kelvin: about 285.64 K
    // here.
    const double tc = 5 / std::log(288.15 / 283.15);
    const double th = 30 / std::log(343.15 / 313.15);
    const double warmer = w.CalcValues(t, 0, true);
    // The design efficiency stays as it was and the Carnot COP rises to about 7.76, so the COP
    // goes from 3 to about 3.35.
    EXPECT_NEAR(warmer, th / (th - tc) * w.HPEffDesign(), 1e-9);

    // Equal inlet and outlet use the temperature itself; sides within 1 K give Th.
    THeatPumpData e;
    // The tab in "49\t5" is the stored form of the decimal mark, so this is 49.5. Equal inlet and
    // outlet would make the log mean 0 / 0, which is why the temperature itself is taken.
    DesignPoint(e, "50", "50", "49\t5", "49\t5");
    const double close = e.CalcValues(t, 0, true);
    // 50 °C is 323.15 K and the source lies 0.5 K below it. The difference counts as 1 K, so the
    // Carnot COP is 323.15 and not 646.3.
    EXPECT_NEAR(close, 323.15 * e.HPEffDesign(), 1e-9);

    // A design point at 0 K has no Carnot COP: no efficiency, not an infinite one.
    THeatPumpData z;
    DesignPoint(z, "0", "0", "0", "0");
    // DesignPoint has set Celsius and its own numbers, so the unit and the four temperatures are
    // overwritten afterwards.
    z.SetTemperatureUnitStr(QStringLiteral("Kelvin"));
    z.SetHeatedFrom(0);
    z.SetHeatedTo(0);
    z.SetCooledFrom(0);
    z.SetCooledTo(0);
    EXPECT_EQ(z.CalcValues(0, 0, true), 0);
    EXPECT_EQ(z.HPEffDesign(), 0);
}

TEST_F(HeatPumpPart, CutOffCapacitiesAndUnitFactor)
{
    THeatPumpData h;
    DesignPoint(h, "40", "70", "2", "0");
    h.SetCutOffWhenCooled(2);
    h.SetElectricalCapacity(1);
    // The heat limit is set far above what 1 unit of electricity can give, so the 0 below comes
    // from the cut-off and not from the limit.
    h.SetMaxHeatCapacity(100);
    const double t = EncodeDate(2024, 5, 1);
    EXPECT_EQ(h.CalcValues(t, 0, false), 0);  // the source at the cut-off stops it
    EXPECT_TRUE(h.IsCutOff());
    EXPECT_EQ(h.ElConsumption(t, 0), 0);
    // Time 0 leaves the cut-off out and also takes back the flag set by the earlier call: IsCutOff
    // tells of the latest calculation.
    EXPECT_GT(h.CalcValues(0, 0, true), 0);  // not at time 0
    EXPECT_FALSE(h.IsCutOff());

    THeatPumpData c;
    DesignPoint(c);
    c.SetElectricalCapacity(2);
    c.SetMaxHeatCapacity(100);
    // Without a minimum the COP is free and the minimum-load capacity is 0.
    EXPECT_NEAR(c.CalcValues(t, 0, false), 6, 1e-9);
    // The second argument is the load case: 0 asks for full load and 1 for the minimum load.
    EXPECT_EQ(c.CalcValues(t, 1, false), 0);
    EXPECT_NEAR(c.ElConsumption(t, 0), 2, 1e-12);
    c.SetMaxHeatCapacity(4);  // heat limited: the consumption follows
    EXPECT_NEAR(c.CalcValues(t, 0, false), 4, 1e-12);
    // Full load would give 6 but 4 is allowed, so the consumption falls in proportion: 2 times 4 /
    // 6 = 1.33.
    EXPECT_NEAR(c.ElConsumption(t, 0), 2 * 4.0 / 6, 1e-9);
    EXPECT_EQ(c.ElConsumption(t, 2), 0);
    c.SetMinElecCapacity(1);  // the COP is limited to max heat / minimum
    // The limit is 2.5 / 1 = 2.5, below the design COP of 3. Otherwise the heat at minimum load, 1
    // times 3, would already exceed the maximum.
    c.SetMaxHeatCapacity(2.5);
    EXPECT_NEAR(c.CalcValues(t, 0, true), 2.5, 1e-12);
    EXPECT_NEAR(c.CalcValues(t, 1, false), 2.5, 1e-12);

    // Electricity in kW, heat in MW: one electricity unit is 0.001 heat units.
    TPartsOwnerUnit unit;
    unit.ElUnit = QStringLiteral("kW");
    THeatPumpData k(&unit);
    DesignPoint(k);
    k.SetElectricalCapacity(2000);
    k.SetMaxHeatCapacity(100);
    // 2000 kW times 3 is 6000 kW of heat, which the factor turns into 6 MW.
    EXPECT_NEAR(k.CalcValues(t, 0, false), 2000 * 3 * 0.001, 1e-9);
    unit.ElUnit = QStringLiteral("mw");  // letter case alone: no factor
    // Without a factor 2000 times 3 is 6000, which the heat limit cuts to 100. The unit text is
    // changed after the part was built and still counts, so it is read from the owner anew.
    EXPECT_NEAR(k.CalcValues(t, 0, false), 100, 1e-9);
}

TEST_F(HeatPumpPart, StatusNamesTheFirstFaultyFormulaAndCopyAndStream)
{
    TPartsOwnerUnit unit;
    unit.SetDataName(QStringLiteral("HP1"));
    THeatPumpData h(&unit);
    h.SetHeatedFromExprStr(QStringLiteral("40"));
    h.SetHeatedToExprStr(QStringLiteral("70+*"));
    // This formula is faulty too, and the minimum capacity below exceeds the capacity, yet a
    // single message is expected: the check ends at its first fault.
    h.SetCooledFromExprStr(QStringLiteral("(("));
    h.SetCooledToExprStr(QStringLiteral("5"));
    h.SetMinElecCapacity(5);
    h.SetElectricalCapacity(1);
    // The status is 1 for a fault and 0 for none. The message goes to the owner's error list,
    // headed by the owner's data name.
    EXPECT_EQ(h.GetStatus(), 1);
    EXPECT_EQ(unit.ErrorList(), QStringList{QStringLiteral("HP1: Heated to function")});
    EXPECT_FALSE(h.UpdateHeatPumpExpressions());
    EXPECT_THROW(h.CalcValues(1, 0, true), Exception);  // not compiled: an error, no crash

    h.SetHeatedToExprStr(QStringLiteral("70"));
    h.SetCooledFromExprStr(QStringLiteral("10"));
    // The list is emptied by hand before each further check, so that the comparison sees the new
    // message alone.
    unit.ErrorList().clear();
    EXPECT_EQ(h.GetStatus(), 1);
    EXPECT_EQ(unit.ErrorList(),
              QStringList{QStringLiteral("HP1: Minimum electric capacity is higher than electric capacity")});
    // A minimum equal to the capacity is allowed; the fault above was 5 against 1.
    h.SetMinElecCapacity(1);
    // A COP of 0 (a new unit's) or below gives no heat at any hour.
    for (const double cop : {0.0, -2.0}) {
        h.SetCOP(cop);
        unit.ErrorList().clear();
        EXPECT_EQ(h.GetStatus(), 1) << cop;
        EXPECT_EQ(unit.ErrorList(), QStringList{QStringLiteral("HP1: Heat pump COP must be greater than 0")}) << cop;
    }
    h.SetCOP(3);
    EXPECT_EQ(h.GetStatus(), 0);

    h.SetLchanged(false);
    h.SetCooledFromExprStr(QStringLiteral("SRC(_)-2"));
    // Setting the text may raise the flag, so it is lowered again; the check below then concerns
    // the renaming alone.
    h.SetLchanged(false);
    // Renaming a series replaces its name inside the formula and keeps the rest: "SRC(_)-2"
    // becomes "RIVER(_)-2".
    h.HandleDataIdChange(1, 2, QStringLiteral("SRC"), QStringLiteral("RIVER"));
    EXPECT_EQ(h.CooledFromExprStr(), QStringLiteral("RIVER(_)-2"));
    EXPECT_FALSE(h.Lchanged());

    h.SetTemperatureUnitStr(QStringLiteral("Celsius"));
    h.SetCOP(3.5);
    h.SetEnergyType(QStringLiteral("Heat"));
    THeatPumpData copy;
    copy.Assign(h);
    // The copy was built without an owner and takes over that of its source.
    EXPECT_EQ(copy.DataOwner(), &unit);
    EXPECT_EQ(copy.COP(), 3.5);
    EXPECT_EQ(copy.CooledFromExprStr(), QStringLiteral("RIVER(_)-2"));
    EXPECT_EQ(copy.EnergyType(), QStringLiteral("Heat"));
    EXPECT_TRUE(copy.TemperatureUnitStr().isEmpty());  // not copied

    TMemoryStream s;
    WriteObjectToStream(s, h);
    THeatPumpData back;
    TMemoryStream in(s.Bytes());
    ReadObjectFromStream(in, back, true);
    // The unit text does go through the stream, although Assign leaves it out.
    EXPECT_EQ(back.TemperatureUnitStr(), QStringLiteral("Celsius"));
    EXPECT_EQ(back.MinElecCapacity(), 1);
    EXPECT_EQ(back.HeatedToExprStr(), QStringLiteral("70"));
    EXPECT_EQ(back.EnergyType(), QStringLiteral("Heat"));
}

// --- electrolyser ---------------------------------------------------------------------------

class ElectrolyzerPart : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The format settings are global and some tests switch the locale, so the old ones are
        // kept here and put back in TearDown.
        FSavedFormat = FormatSettings();
        auto settings = std::make_unique<TSettings>();
        settings->euFuelStr = QStringLiteral("MWh");
        settings->euHeatStr = QStringLiteral("MWh");
        SetSettings(std::move(settings));
        ResetProjectServices();
        SitesServices() = {};
        RegisterSitesUnits();

        FMain = &KVMainList().Add();
        SetCurrentKVMain(FMain);
        FFuels = &static_cast<TKVSubData&>(FMain->Root().AddItem());
        FFuels->SetDataClassName(QStringLiteral("TKVBaseData"));
        FFuels->SetBaseID(ridFuelDataCalc);
        AddCarrier(QStringLiteral("Power"), 7001, QString(), 0);
        // Hydrogen is the one carrier with a heat value. It turns up as the divisor 33\t33333 in
        // the oxygen and water formulas.
        AddCarrier(QStringLiteral("H2"), 7002, QStringLiteral("kg"), 33.33333f);
        AddCarrier(QStringLiteral("Water"), 7003, QStringLiteral("kg"), 0);
        AddCarrier(QStringLiteral("O2"), 7004, QStringLiteral("kg"), 0);
        AddCarrier(QStringLiteral("Waste heat"), 7005, QString(), 0);
        // The register is updated after the last carrier is added, so that the IDs set on the
        // electrolyser below can be found in it.
        FMain->RootDataRegister().UpdateInternalData(0, 0);

        FUnit.SetDataName(QStringLiteral("EL1"));
        FEl = std::make_unique<TElectrolyzerData>(&FUnit);
        // The capacity is a text in stored form, with the tab as decimal mark: 12.5.
        FEl->SetElectricCapacity(QStringLiteral("12\t5"));
        FEl->SetElecToHydrogenEff(70);
        FEl->SetElectricityInputID(7001);
        FEl->SetHydrogenOutputUID(7002);
        FEl->SetElecCapUnitStr(QStringLiteral("MW"));
    }
    void TearDown() override
    {
        // The part goes first, while its unit, the project and the settings it may use still
        // exist.
        FEl.reset();
        SetCurrentKVMain(nullptr);
        KVMainList().Clear();
        FinalizeSitesUnits();
        ClearRootDataCBs();
        NeighbourServices() = {};
        SitesServices() = {};
        UnregisterQELDialogsImpl();
        SetSettings(nullptr);
        SetFormatSettings(FSavedFormat);
    }
    // An empty user unit leaves the carrier without a unit of its own, and a Thermal of 0 leaves
    // it without a heat value.
    void AddCarrier(const QString& Name, uint32_t Id, const QString& UserUnit, float Thermal)
    {
        auto& node = static_cast<TKVSubData&>(FFuels->SubData().AddItem());
        node.SetDataClassName(QStringLiteral("TFuels"));
        auto* f = static_cast<TFuels*>(node.BaseData());
        f->SetDataName(Name);
        f->SetUniqueID(Id);
        if (!UserUnit.isEmpty()) {
            f->SetUseUserUnit(true);
            f->SetUnitName(UserUnit);
            if (Thermal > 0) {
                f->SetHeatValueChecked(true);
                f->SetThermalValue(Thermal);
            }
        }
    }
    // Collects one carrier's texts in row order: index 0 is full load, 1 part load and 2 minimal
    // load.
    static QStringList Cells(const TGeneratedPowerCurve& C, const QString& Name)
    {
        QStringList out;
        for (const TGeneratedPowerCurveRow& r : C.Rows)
            for (const TGeneratedPowerCurveEntry& e : r.Entries)
                if (e.FuelName == Name) out << e.ValueEx;
        return out;
    }

    TKVMain* FMain = nullptr;
    TKVSubData* FFuels = nullptr;
    // Declared before the part that points to it, so it is built earlier and destroyed later.
    TPartsOwnerUnit FUnit;
    std::unique_ptr<TElectrolyzerData> FEl;

private:
    TFormatSettings FSavedFormat;
};

TEST_F(ElectrolyzerPart, StandardCurveInStoredFormUnderEveryLocale)
{
    // One locale writes the decimal mark as a point and the other as a comma. The expected texts
    // are the same for both, because the stored form uses a tab.
    for (const TFormatSettings& fs : {TFormatSettings::EnUS(), TFormatSettings::DaDK()}) {
        SetFormatSettings(fs);
        // The curve of the previous pass is dropped, so the checks cannot be met by it.
        FUnit.Curve = {};
        FEl->SetOxygenOutputChecked(true);
        FEl->SetOxygenOutputID(7004);
        FEl->SetWaterInputChecked(true);
        FEl->SetWaterInputID(7003);
        FEl->GenerateStdPowerCurve();
        const TGeneratedPowerCurve& c = FUnit.Curve;
        ASSERT_EQ(c.Rows.size(), 3u) << fs.DecimalSeparator.toLatin1();
        EXPECT_EQ(Cells(c, QStringLiteral("Power")),
                  (QStringList{QStringLiteral("PMax"), QStringLiteral("PMax*0\t25"), QStringLiteral("PMax*0\t2")}));
        // Hydrogen is the electricity times the efficiency of 0.7. The part-load row adds its
        // share 0.25 and a gain of 1.05, and the minimal-load row is multiplied by 0.
        EXPECT_EQ(Cells(c, QStringLiteral("H2")),
                  (QStringList{QStringLiteral("PMax*0\t7"), QStringLiteral("PMax*0\t7*0\t25*1\t05"),
                               QStringLiteral("PMax*0\t7*0")}));
        // Hydrogen energy over its heat value gives a mass, and 7.937 scales that to oxygen. With
        // PMax 10 this is 7 / 33.33333 times 7.937 times 1000, about 1667 kg/h.
        EXPECT_EQ(Cells(c, QStringLiteral("O2"))[0], QStringLiteral("(PMax*0\t7)/33\t33333*7\t937*1000"));
        EXPECT_EQ(Cells(c, QStringLiteral("Water"))[2], QStringLiteral("(PMax*0\t7)/33\t33333*8\t937*1000*0"));
        EXPECT_EQ(c.FuelInputIDs, (std::vector<uint32_t>{7001, 7003}));
        EXPECT_EQ(c.FuelOutputIDs, (std::vector<uint32_t>{7002, 7004}));
        // The entries of a row stand in a fixed order here: electricity, hydrogen, then water.
        const TGeneratedPowerCurveEntry& water = c.Rows[0].Entries[2];
        EXPECT_EQ(water.Unit, QStringLiteral("kg/h"));
        EXPECT_FALSE(water.UseUnit);
        EXPECT_TRUE(c.Rows[0].Entries[1].UnitIsRowElConUnit);  // hydrogen in the row's unit
        EXPECT_EQ(c.Rows[0].Entries[0].Unit, QStringLiteral("MW"));
        // The stored texts compute under the locale: 10 MW at 70 % in part load.
        EXPECT_NEAR(FUnit.PowerCurveCellValue(1, QStringLiteral("H2"), false), 10 * 0.7 * 0.25 * 1.05, 1e-12);
    }
}

TEST_F(ElectrolyzerPart, RowVariantsByTypeMinimalLoadHeatAndUnit)
{
    FEl->SetElecCapUnitStr(QStringLiteral("mw"));  // only "MW" scales oxygen and water by 1000
    FEl->SetOxygenOutputChecked(true);
    FEl->SetOxygenOutputID(7004);
    // The unit is compared with its letter case, so "mw" leaves off the factor 1000 that "MW"
    // brings.
    EXPECT_EQ(Cells(FEl->StdPowerCurve(), QStringLiteral("O2"))[0], QStringLiteral("(PMax*0\t7)/33\t33333*7\t937"));
    FEl->SetOxygenOutputChecked(false);

    TGeneratedPowerCurve c = FEl->StdPowerCurve();
    for (const TGeneratedPowerCurveRow& r : c.Rows) EXPECT_EQ(r.Entries.size(), 2u);  // electricity in, hydrogen out

    // The type changes the shares and the gain: 0.27, 0.04 and 1.15 here, against 0.25, 0.2 and
    // 1.05 for the default type.
    FEl->SetElectrolyzerType(eltPolymer);
    c = FEl->StdPowerCurve();
    EXPECT_EQ(Cells(c, QStringLiteral("Power"))[1], QStringLiteral("PMax*0\t27"));
    EXPECT_EQ(Cells(c, QStringLiteral("Power"))[2], QStringLiteral("PMax*0\t04"));
    EXPECT_EQ(Cells(c, QStringLiteral("H2"))[1], QStringLiteral("PMax*0\t7*0\t27*1\t15"));

    FEl->SetMinimalElecLoadChecked(true);
    FEl->SetMinimalElecLoad(2);
    FEl->SetHeatOutputChecked(true);
    FEl->SetHeatOutputID(7005);
    FEl->SetHeatOutPutStr(QStringLiteral("PMax*0\t1"));
    FEl->SetHeatCapUnitStr(QStringLiteral("kW"));
    c = FEl->StdPowerCurve();
    // A minimal load given by the user replaces the type's share: the third row reads "2" instead
    // of "PMax*0\t04".
    EXPECT_EQ(Cells(c, QStringLiteral("Power"))[2], QStringLiteral("2"));
    EXPECT_EQ(Cells(c, QStringLiteral("H2"))[2], QStringLiteral("2*0"));
    EXPECT_EQ(Cells(c, QStringLiteral("Waste heat")),
              (QStringList{QStringLiteral("PMax*0\t1"), QStringLiteral("PMax*0\t1*0\t27"),
                           QStringLiteral("PMax*0\t1*2")}));
    // The heat carrier is added to the outputs after hydrogen; oxygen was switched off above and
    // does not appear.
    EXPECT_EQ(c.FuelOutputIDs, (std::vector<uint32_t>{7002, 7005}));
}

TEST_F(ElectrolyzerPart, ValidationKeepsTheCurveAndChart)
{
    EXPECT_EQ(FEl->GetStatus(), 0);
    FEl->GenerateStdPowerCurve();
    ASSERT_EQ(FUnit.Replaced, 1);

    // No carrier has this ID, so it counts as not selected, as do the water and oxygen inputs
    // whose IDs were never set.
    FEl->SetHydrogenOutputUID(9999);
    FEl->SetElectricCapacity(QStringLiteral("twelve"));
    FEl->SetWaterInputChecked(true);
    FEl->SetOxygenOutputChecked(true);
    // Generating validates first and hands nothing to the unit when a fault is found, so the
    // counter stays at 1.
    FEl->GenerateStdPowerCurve();
    EXPECT_EQ(FUnit.Replaced, 1);  // the curve stays
    // All four faults are listed in one go, unlike the heat pump, whose check ends at the first.
    EXPECT_EQ(FUnit.ErrorList(), (QStringList{QStringLiteral("EL1: Electric capacity not valid"),
                                              QStringLiteral("EL1: Hydrogen output not selected"),
                                              QStringLiteral("EL1:  Water input checked but no fuel selected"),
                                              QStringLiteral("EL1: Oxygen output checked but no fuel selected")}));

    SetFormatSettings(TFormatSettings::DaDK());
    FEl->SetElectricCapacity(QStringLiteral("12\t5"));  // the stored mark reads under da-DK
    FEl->SetHydrogenOutputUID(7002);
    FEl->SetWaterInputChecked(false);
    FEl->SetOxygenOutputChecked(false);
    FUnit.ErrorList().clear();
    EXPECT_EQ(FEl->GetStatus(), 0);
    EXPECT_TRUE(FUnit.ErrorList().isEmpty());

    TGraphResultDefine def;
    FEl->PopulatePowercurvesGraphData(def);
    const TGraphDataSpec& g = *def.FGraphDataSpec;
    // The chart reads the cells through the unit and has the curve's units refreshed once before
    // that.
    EXPECT_EQ(FUnit.Refreshed, 1);
    EXPECT_EQ(g.FGraphName, QStringLiteral("Efficiency vs Load"));
    EXPECT_EQ(g.FSeriesNameList, (QStringList{QStringLiteral("Alkaline"), QStringLiteral("test")}));
    ASSERT_EQ(g.FSeriesDataMat.size(), 2u);
    // Four points: a leading one at 0 and one for each of the three rows of the curve.
    ASSERT_EQ(g.FSeriesDataMat[0].size(), 4u);
    EXPECT_EQ(g.FSeriesDataMat[0][0], 0);
    EXPECT_NEAR(g.FSeriesDataMat[0][1], 100, 1e-9);
    // The x values are loads in per cent of full load: the part-load row takes 2.5 of 10, which is
    // 25.
    EXPECT_NEAR(g.FSeriesDataMat[0][2], 25, 1e-9);
    EXPECT_NEAR(g.FSeriesDataMat[1][1], 70, 1e-9);
    // The y values are hydrogen over electricity: 1.8375 / 2.5 is 73.5 per cent, above the 70 of
    // full load.
    EXPECT_NEAR(g.FSeriesDataMat[1][2], 70 * 1.05, 1e-9);
    EXPECT_EQ(g.FSeriesDataMat[1][3], 0);  // the minimal-load row makes no hydrogen
    EXPECT_EQ(def.FGraphVisualSpec->FGraphType, gtLineSeriesXValue);
    EXPECT_EQ(def.FGraphVisualSpec->FWidth, 210);

    // A minimal load of 0 has no electricity: its efficiency reads 0, not a division by 0.
    FEl->SetMinimalElecLoadChecked(true);
    FEl->SetMinimalElecLoad(0);
    // The chart is drawn from the curve kept by the unit, so the new minimal load shows after
    // generating again.
    FEl->GenerateStdPowerCurve();
    TGraphResultDefine zdef;
    FEl->PopulatePowercurvesGraphData(zdef);
    const TGraphDataSpec& z = *zdef.FGraphDataSpec;
    EXPECT_EQ(z.FSeriesDataMat[0][3], 0);
    EXPECT_EQ(z.FSeriesDataMat[1][3], 0);
    EXPECT_TRUE(std::isfinite(z.FSeriesDataMat[1][3]));

    // Flags: the efficiency and the heat switch do not mark the part.
    FEl->SetLchanged(false);
    // The value does change, from 70 to 60, and the flag still stays down, whereas the minimal
    // load below raises it.
    FEl->SetElecToHydrogenEff(60);
    FEl->SetHeatOutputChecked(true);
    EXPECT_FALSE(FEl->Lchanged());
    FEl->SetMinimalElecLoad(1);
    EXPECT_TRUE(FEl->Lchanged());

    TElectrolyzerData copy;
    FEl->SetHeatOutPutStr(QStringLiteral("5"));
    copy.Assign(*FEl);
    EXPECT_EQ(copy.DataOwner(), &FUnit);
    EXPECT_EQ(copy.ElecToHydrogenEff(), 60);
    EXPECT_EQ(copy.ElectricCapacity(), QStringLiteral("12\t5"));
    EXPECT_TRUE(copy.HeatOutPutStr().isEmpty());  // not copied, nor the unit texts
    // The source has "MW" here, so an empty text shows that Assign passes it over.
    EXPECT_TRUE(copy.ElecCapUnitStr().isEmpty());
}

TEST(UnitPartsStream, ReadBackAndReadByFreePascal)
{
    TStreamedPartsUnit u;
    u.HydroStore.SetHeightDiff(100);
    u.HydroStore.SetWaterReservoirMax(1000000);
    u.HydroStore.SetStorageUtilization(80);
    u.HeatPump.SetTemperatureUnitStr(QStringLiteral("Celsius"));
    u.HeatPump.SetCooledFromExprStr(QStringLiteral("RIVER(_)-0\t5"));
    u.HeatPump.SetCOP(3.2);
    u.Electrolyzer.SetElectrolyzerType(eltPolymer);
    u.Electrolyzer.SetElectricCapacity(QStringLiteral("12\t5"));
    u.Electrolyzer.SetElecCapUnitStr(QStringLiteral("MW"));
    u.Electrolyzer.SetHydrogenOutputUID(7002);

    // The three parts are written as nested objects of one unit, with values that differ from a
    // new part's, so that a field lost on the way would show.
    TMemoryStream s;
    WriteObjectToStream(s, u);
    TStreamedPartsUnit back;
    TMemoryStream in(s.Bytes());
    UnknownDataFields().clear();
    ReadObjectFromStream(in, back, true);
    EXPECT_TRUE(UnknownDataFields().isEmpty());
    // The energy is not set but computed from the three values read back: 271.68 times 0.8, about
    // 217.34.
    EXPECT_NEAR(back.HydroStore.HydroStoreCapacity(), 271.68 * 0.8, 0.005);
    EXPECT_EQ(back.HeatPump.CooledFromExprStr(), QStringLiteral("RIVER(_)-0\t5"));
    EXPECT_EQ(back.Electrolyzer.ElectrolyzerType(), eltPolymer);
    EXPECT_EQ(back.Electrolyzer.ElecCapUnitStr(), QStringLiteral("MW"));
    EXPECT_EQ(back.Electrolyzer.HydrogenOutputUID(), 7002u);

    // The stream is also turned into text by Free Pascal, which checks the format against a reader
    // other than our own. An empty text means there is no compiler.
    const QString text = FreePascalText(s.Bytes());
    if (text.isEmpty()) GTEST_SKIP() << "fpc not installed";
    // The texts are Pascal's own notation: '12'#9'5' is "12", a tab and "5". The digits after 3.2
    // are those of the nearest double, so the value came through unrounded.
    for (const char* k : {"HydroStore.HeightDiff =  1.00000000000000000000E+0002", "HydroStore.WaterReservoirMax = 1000000",
                          "HeatPump.TemperatureUnitStr = 'Celsius'", "HeatPump.CooledFromExprStr = 'RIVER(_)-0'#9'5'",
                          "HeatPump.COP =  3.20000000000000017764E+0000", "Electrolyzer.ElectrolyzerType = eltPolymer",
                          "Electrolyzer.ElectricCapacity = '12'#9'5'", "Electrolyzer.HydrogenOutputUID = 7002"})
        EXPECT_TRUE(text.contains(QLatin1String(k))) << k << "\n" << text.toStdString();
}

}  // namespace
}  // namespace kx::test
