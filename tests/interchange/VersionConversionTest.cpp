// The conversion of data saved by older versions, in the started program: which steps
// run for which saved version, what the steps change, and the loads that convert.
#include "document/KVMain.h"
#include "app/ui/KXRibbon.h"
#include "document/ObjectStreaming.h"
#include "document/KVSubData.h"
#include "document/NeighbourServices.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "economy/EcoInvestData.h"
#include "economy/EconomyData.h"
#include "examples/PlantBuilding.h"
#include "foundation/QELVerRegDm.h"
#include "interchange/ConversionSteps.h"
#include "interchange/VersionConversion.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/stream/Streams.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlant.h"
#include "units/PowerCurveData.h"
#include "units/StStorageFuelData.h"
#include "units/StStorageInletOutletData.h"
#include "tests/app/MainWindowFilesFixture.h"

#include <QtCore/QFile>

namespace kx {

// A fuel as versions before 4.6.700 stored it: an enumerated energy unit and the storage
// as a number, keys the fuel of today only reads.
class TOldFuelKeys : public TPersistent {
    KX_STREAMED_CLASS(TOldFuelKeys)
public:
    QString DataName;
    bool Advanced = false;
    double FuelStorage = 0;
    TFuelEnergyUnit EnergyUnit = eukWh;
};
KX_DEFINE_PERSISTENT_CLASS(TOldFuelKeys, TPersistent)
void TOldFuelKeys::DeclareProperties(TPropertyDecl<TOldFuelKeys>& p)
{
    p.Prop("DataName", &TOldFuelKeys::DataName);
    p.Prop("Advanced", &TOldFuelKeys::Advanced);
    p.Prop("FuelStorage", &TOldFuelKeys::FuelStorage);
    p.Prop("EnergyUnit", &TOldFuelKeys::EnergyUnit);
}

namespace {

using examples::NewItem;
using examples::Node;

class VersionConversion : public MainWindowFiles {
protected:
    TKVMain& Alt() { return *KVMainList().Items(0); }
    TProjectID& Pid() { return *GetProjectIDCalc()->GetData(); }
    TKVSubData& Group(int32_t BaseId, int32_t Index) { return Node(Alt(), BaseId).SubData().Items(Index); }
    // The current alternative converted as if a file of that version had been loaded;
    // with Last, by the list's steps up to that one only (the later ones change what the
    // earlier steps made: fuel units, power-curve columns).
    TVersionConversion ConvertAs(const QString& Saved, const char* Last = nullptr)
    {
        Settings()->SaveVersion = Saved;
        if (!Last) return ConvertProjectVersion(nullptr, false);
        std::vector<TConversionStep> steps;
        for (const TConversionStep& s : ConversionSteps()) {
            steps.push_back(s);
            if (QLatin1String(s.Threshold) == QLatin1String(Last)) break;
        }
        return ConvertProjectVersionWith(steps, nullptr, false);
    }
    static QByteArray Bytes(const QString& File)
    {
        QFile f(File);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The open project saved under FileName as version Version saves it.
    QString SaveAsVersion(const QString& FileName, const QString& Version)
    {
        const QString running = QELVerReg()->ExefileVersion();
        QELVerReg()->OverrideExefileVersion(Version);
        const QString file = FDir + "/" + FileName;
        KVMainList().Save(file, false);
        QELVerReg()->OverrideExefileVersion(running);
        FForm->UnMarkDataChanged();
        EXPECT_TRUE(FForm->CloseBtnClick());
        return file;
    }
    TEconomyData& Payment(int32_t Group, const QString& Name, const QString& Formula)
    {
        auto& p = NewItem<TEconomyData>(Alt(), this->Group(800, Group), 0, "TEconomyData", Name);
        p.SetPaymentType(ptPayment);
        p.SetPaymentSelectFormular(Formula);
        return p;
    }
    TEnergyPlant& Unit(const QString& Name, TProductionUnitType Type)
    {
        auto& u = NewItem<TEnergyPlant>(Alt(), Node(Alt(), ridEnergyPlantCalc), 0, "TEnergyPlant", Name);
        u.State0()->SetProductionUnitType(Type);
        return u;
    }
    template <class T>
    static T* Find(TKVMain& A, int32_t BaseId, const QString& Name)
    {
        TKVSubData& n = Node(A, BaseId);
        for (int32_t i = 0; i < n.SubData().Count(); ++i)
            if (n.SubData().Items(i).GetName() == Name) return dynamic_cast<T*>(n.SubData().Items(i).BaseData());
        return nullptr;
    }
};

// --- which steps run --------------------------------------------------------------------------

TEST_F(VersionConversion, TheSavedVersionDecidesWhichStepsRun)
{
    const QString running = Settings()->ProductVersion();
    struct TCase {
        QString Saved;
        bool CalcDoneBefore;
        QStringList First;  // the first entries that run (all of them when short)
        int Count;
        bool Differs, CalcDoneAfter;
    };
    const TCase cases[] = {
        {"Kalorimax 5.0.70", true, {"5.0.070", "5.0.112"}, 32, true, false},
        {"Kalorimax 5.0.070", true, {"5.0.070", "5.0.112"}, 32, true, false},
        // Exactly at a threshold: that step runs, the older ones do not.
        {"Kalorimax 5.1.297", true, {"5.1.297"}, 1, true, false},
        {"Kalorimax 5.1.297-rc1", true, {"5.1.297"}, 1, true, false},
        // Inside both ranges' reach only the first range applies (saved after 5.1.082).
        {"Kalorimax 5.1.200", true, {"5.1.211", "5.1.237", "5.1.262", "5.1.274", "5.1.297"}, 5, true, false},
        {"Kalorimax 5.1.250", true, {"5.1.262", "5.1.262", "5.1.274", "5.1.297"}, 4, true, false},
        // Newer than every step (also a two-digit major version): none runs, but the
        // results are not trusted.
        {"Kalorimax 5.1.300", true, {}, 0, true, false},
        {"Kalorimax 10.2.3", true, {}, 0, true, false},
        // Saved without a version: every step of the list (the ranges need a version).
        {"", false, {"4.4.191", "4.4.203", "4.4.268"}, 69, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Saved.toStdString());
        Pid().SetCalcDone(c.CalcDoneBefore);
        const TVersionConversion run = ConvertAs(c.Saved);
        EXPECT_EQ(run.Ran.size(), c.Count) << run.Ran.join(' ').toStdString();
        EXPECT_EQ(run.Ran.mid(0, c.First.size()), c.First);
        EXPECT_EQ(Settings()->PVersionDifferSversion, c.Differs);
        EXPECT_EQ(Pid().CalcDone(), c.CalcDoneAfter);
        EXPECT_FALSE(GetExtCondCalc()->VersionConversionInprogress);
    }
    // The running version's own file: calculated stays calculated, and only then is the
    // result trusted.
    Pid().SetCalcDone(true);
    ConvertAs(running);
    EXPECT_TRUE(Pid().CalcDone());
    EXPECT_FALSE(Settings()->PVersionDifferSversion);
    Pid().SetCalcDone(false);
    ConvertAs(running);
    EXPECT_FALSE(Pid().CalcDone());
    EXPECT_TRUE(Settings()->PVersionDifferSversion);
}

TEST_F(VersionConversion, AnUnreadableVersionRunsNoStepAndMarksTheProjectNotCalculated)
{
    TEconomyData& p = Payment(0, "Sales", "2*month(3)");
    Pid().SetCalcDone(true);
    Pid().SetPrivateWireOperationEnabled(false);
    QString message;
    test::DriveModal([&](QWidget* w) {
        message = ModalText(w);
        test::ClickButton(w, "OK");
    });
    const TVersionConversion run = ConvertAs("Kalorimax 4.x.1");
    EXPECT_EQ(message, "error converting version numbers");
    EXPECT_TRUE(run.Ran.isEmpty());
    EXPECT_EQ(p.PaymentSelectFormular(), "2*month(3)");
    EXPECT_FALSE(Pid().PrivateWireOperationEnabled());
    EXPECT_FALSE(Pid().CalcDone());
    EXPECT_TRUE(Settings()->PVersionDifferSversion);
}

TEST_F(VersionConversion, ANodeGetsOnlyTheNodeStepsAndLeavesTheProjectState)
{
    auto& fuel = NewItem<TFuels>(Alt(), Node(Alt(), ridFuelDataCalc), 0, "TFuels", "Coal");
    fuel.SeteuFuelEnergyStr("MWh");
    fuel.SetEnergyUnit(euGJ);
    TKVSubData& node = *Alt().GetSubData(&fuel);
    Settings()->puHeatStr = "kW";
    Settings()->euFuelStr = "GJ";
    Settings()->PVersionDifferSversion = false;
    Pid().SetCalcDone(true);
    node.SaveVersionData.clear();
    TVersionConversion run = ConvertProjectVersion(&node, false);
    EXPECT_EQ(run.Ran, QStringList({"4.6.700", "4.8.17"}));
    EXPECT_EQ(fuel.GeteuFuelEnergyStr(), "GJ");
    EXPECT_EQ(Settings()->puHeatStr, "kW");
    EXPECT_EQ(Settings()->euFuelStr, "GJ");
    EXPECT_FALSE(Settings()->PVersionDifferSversion);
    EXPECT_TRUE(Pid().CalcDone());
    // An item of a single-item file: only the closing step could act.
    run = ConvertProjectVersion(&node, true);
    EXPECT_EQ(run.Ran, QStringList({"5.1.252"}));
    node.SaveVersionData = Settings()->ProductVersion();
    EXPECT_TRUE(ConvertProjectVersion(&node, false).Ran.isEmpty());
}

TEST_F(VersionConversion, AFinalPassRunsOnlyTheClosingStepsAndUnifiesTheCategoryIds)
{
    Settings()->SaveVersion = "Kalorimax 4.5.100";
    TKVBaseData* economy = Alt().GetDataLevel0(800);
    const uint32_t before = economy->UniqueID();
    TVersionConversion run = ConvertProjectVersion(nullptr, true);
    EXPECT_EQ(run.Ran, QStringList({"4.5.110"}));  // the closing step needs a node
    EXPECT_NE(economy->UniqueID(), before);
    Settings()->SaveVersion = "Kalorimax 4.5.111";
    EXPECT_TRUE(ConvertProjectVersion(nullptr, true).Ran.isEmpty());
}

void RaiseInStep(TVersionConversion& C)
{
    GetExtCondCalc()->VersionConversionInprogressDoNotRunCalcstatus = true;
    (void)C;
    throw EListError(QStringLiteral("List index out of bounds (3)"));
}

TEST_F(VersionConversion, TheFinalPassGivesEveryAlternativeTheReferencesCategoryIds)
{
    FForm->Ribbon()->Action(QStringLiteral("btCreateAlternative"))->trigger();
    ASSERT_EQ(KVMainList().Count(), 2);
    TKVMain& ref = *KVMainList().Items(0);
    TKVMain& other = *KVMainList().Items(1);
    TKVSubData& economy = Node(other, ridEconomyDataCalc);
    ASSERT_GT(economy.SubData().Count(), 0);
    economy.BaseData()->SetUniqueID(0);
    economy.SubData().Items(0).BaseData()->SetUniqueID(0);
    const uint32_t refEconomy = Node(ref, ridEconomyDataCalc).BaseData()->UniqueID();
    ASSERT_NE(economy.BaseData()->UniqueID(), refEconomy);
    SetCurrentKVMain(&ref);
    Settings()->SaveVersion = "Kalorimax 4.5.110";
    ConvertProjectVersion(nullptr, true);
    EXPECT_NE(Node(ref, ridEconomyDataCalc).BaseData()->UniqueID(), refEconomy);  // the reference's are new
    ASSERT_EQ(ref.Root().Count(), other.Root().Count());
    for (int32_t i = 0; i < ref.Root().Count(); ++i) {
        TKVSubData& r = ref.Root().Items(i);
        TKVSubData& o = other.Root().Items(i);
        if (!r.BaseData() || !o.BaseData()) continue;
        EXPECT_EQ(o.BaseData()->UniqueID(), r.BaseData()->UniqueID()) << r.GetName().toStdString();
    }
    EXPECT_EQ(economy.SubData().Items(0).BaseData()->UniqueID(),
              Node(ref, ridEconomyDataCalc).SubData().Items(0).BaseData()->UniqueID());
    EXPECT_EQ(CurrentKVMain(), &ref);
}

TEST_F(VersionConversion, AFailingStepNamesItsVersionAndEndsTheRun)
{
    bool laterRan = false;
    static bool* later = nullptr;
    later = &laterRan;
    const std::vector<TConversionStep> steps = {
        {"4.4.314", false, &RaiseInStep},
        {"4.4.321", false, [](TVersionConversion&) { *later = true; }},
    };
    Settings()->SaveVersion = "Kalorimax 4.4.100";
    try {
        ConvertProjectVersionWith(steps, nullptr, false);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  "The data saved by version 4.4.314 could not be converted: List index out of bounds (3)");
    }
    EXPECT_FALSE(laterRan);
    EXPECT_FALSE(GetExtCondCalc()->VersionConversionInprogress);
    EXPECT_FALSE(GetExtCondCalc()->VersionConversionInprogressDoNotRunCalcstatus);
}

// --- the steps up to 4.5.340 -------------------------------------------------------------------

TEST_F(VersionConversion, StepsOfVersionsUpTo4_5_340)
{
    // 4.4.191: amounts on the first day of their month; two of one month add up.
    auto& invest = NewItem<TInvestmentData>(Alt(), Group(800, 2), 0, "TInvestmentData", "Boiler house");
    invest.Investment().InsertTimeValue(EncodeDate(2020, 3, 17) + 0.5, 100);
    invest.Investment().InsertTimeValue(EncodeDate(2020, 3, 30), 50);
    invest.Investment().InsertTimeValue(EncodeDate(2020, 4, 2), 7);
    auto& empty = NewItem<TInvestmentData>(Alt(), Group(800, 2), 0, "TInvestmentData", "Nothing yet");
    // 4.4.268: a short period with a module that needs years becomes one year.
    auto& ext = *dynamic_cast<TExtCond*>(Alt().GetDataLevel0(200));
    ext.SetCalcStart(EncodeDate(2020, 1, 1));
    ext.SetCalcEnd(EncodeDate(2020, 7, 1));
    ext.CalcYear = 0;
    Pid().SetDesignModuleSelected(true);
    auto& fuel = NewItem<TFuels>(Alt(), Node(Alt(), ridFuelDataCalc), 0, "TFuels", "Coal");
    fuel.SetAdvanced(true);
    // 4.4.314: private-wire and month symbols, the first occurrence of each.
    TEconomyData& sales = Payment(0, "Sales", "2*month(3)+KWK2016_EPExported+KWK2016_EPExported");
    TEconomyData& own = Payment(1, "Own use", "kwk2016_epcoveringowndemand");
    // 4.4.321 and 4.5.41: priority words of the whole text only; empty texts become 0.
    TEnergyPlant& boiler = Unit("Boiler", puBoiler);
    boiler.State0()->SetPriorityFunc("HOCH");
    boiler.State0()->SetMaxAllowedFunc("niedrig");
    TEnergyPlant& chp = Unit("CHP", puCHP);
    chp.State0()->SetPriorityFunc("High+1");
    chp.State0()->SetMaxAllowedFunc("");
    TEnergyPlant& spare = Unit("Spare", puBoiler);
    spare.State0()->SetPriorityFunc("");
    // 4.4.359: the wind farm's table by wind speed.
    TEnergyPlant& wind = Unit("Wind", puWindfarm);
    TConversionColl& table = wind.WindFarm().Conversiontable().TableElements();
    table.Clear();
    for (auto [in, out] : {std::pair{12.0, 3.0}, {4.0, 0.5}, {8.0, 2.0}}) {
        TConversionItem& row = table.Add();
        row.SetConvInput(in);
        row.SetConvOutput(out);
    }
    // 4.5.170: every Inc( and Year(, of any case, also at the end of a word.
    auto& tax = NewItem<TTaxationData>(Alt(), Group(800, 4), 0, "TTaxationData", "Tax");
    tax.SetTaxFormular("inc(2)*Myyear(1)+YEAR(0)");
    Pid().SetPrivateWireOperationEnabled(false);
    const uint32_t salesId = sales.UniqueID();

    const TVersionConversion run = ConvertAs("Kalorimax 4.4.100");
    EXPECT_TRUE(run.Ran.contains("4.4.191"));

    const TTimeValue& series = invest.Investment();
    ASSERT_EQ(series.Count(), 2);
    EXPECT_EQ(series.At(0).Time, EncodeDate(2020, 3, 1));
    EXPECT_EQ(series.At(0).Value, 150);
    EXPECT_EQ(series.At(1).Time, EncodeDate(2020, 4, 1));
    EXPECT_EQ(empty.Investment().Count(), 0);
    EXPECT_EQ(ext.StoredCalcEnd(), EncodeDate(2021, 1, 1));
    EXPECT_EQ(fuel.FuelInputType(), fitMonthly);
    EXPECT_EQ(sales.PaymentSelectFormular(), "2*IfMonth(3)+PrivateWire_EPExported+KWK2016_EPExported");
    EXPECT_EQ(own.PaymentSelectFormular(), "PrivateWire_EPCoveringOwnDemand");
    EXPECT_EQ(boiler.State0()->PriorityFunc(), "-999999999");
    EXPECT_EQ(boiler.State0()->MaxAllowedFunc(), "Low");
    EXPECT_EQ(chp.State0()->PriorityFunc(), "High+1");
    EXPECT_EQ(chp.State0()->MaxAllowedFunc(), "0");
    EXPECT_EQ(spare.State0()->PriorityFunc(), "0");
    ASSERT_EQ(table.Count(), 3);
    EXPECT_EQ(table.Items(0).ConvInput(), 4.0);
    EXPECT_EQ(table.Items(0).ConvOutput(), 0.5);
    EXPECT_EQ(table.Items(2).ConvInput(), 12.0);
    EXPECT_EQ(table.Items(2).ConvOutput(), 3.0);
    EXPECT_EQ(tax.TaxFormular(), "Increment(2)*MyFiscalYear(1)+FiscalYear(0)");
    // 4.4.999: the revenues get new ids.
    EXPECT_NE(sales.UniqueID(), salesId);
    // 4.5.241: the kept storage of a fuel without the key is the loader's -1.
    EXPECT_EQ(fuel.GetDeprecatedPropertyValue("FuelStorageEx").toString(), "-1");
    EXPECT_TRUE(Pid().PrivateWireOperationEnabled());
}

TEST_F(VersionConversion, AFuelStoredWithTheOlderKeysGetsItsTexts)
{
    TOldFuelKeys old;
    old.DataName = "Straw";
    old.Advanced = true;
    old.FuelStorage = 12.5;
    old.EnergyUnit = euMJ;
    TMemoryStream bytes;
    WriteObjectToStream(bytes, old);
    auto& fuel = NewItem<TFuels>(Alt(), Node(Alt(), ridFuelDataCalc), 0, "TFuels", "Straw");
    TMemoryStream in(bytes.Bytes());
    ReadObjectFromStream(in, fuel, true);
    ASSERT_EQ(fuel.EnergyUnit(), euMJ);
    ConvertAs("Kalorimax 4.5.200", "5.1.027");
    EXPECT_EQ(fuel.GetDeprecatedPropertyValue("FuelStorageEx").toString(), "12.5");
    EXPECT_EQ(fuel.GeteuFuelEnergyStr(), "MJ");
}

TEST_F(VersionConversion, APeriodOfExactlyAYearStays)
{
    auto& ext = *dynamic_cast<TExtCond*>(Alt().GetDataLevel0(200));
    ext.SetCalcStart(EncodeDate(2021, 1, 1));
    ext.SetCalcEnd(EncodeDate(2021, 1, 1) + 365);
    Pid().SetDesignModuleSelected(true);
    ConvertAs("Kalorimax 4.4.268");
    EXPECT_EQ(ext.StoredCalcEnd(), EncodeDate(2021, 1, 1) + 365);
    ext.SetCalcEnd(EncodeDate(2021, 1, 1) + 364);
    ext.CalcYear = 3;
    ConvertAs("Kalorimax 4.4.268");
    EXPECT_EQ(ext.StoredCalcEnd(), EncodeDate(2024, 1, 1));
}

// --- the steps up to 4.6.768 ---------------------------------------------------------------------

TEST_F(VersionConversion, StepsOfVersionsUpTo4_6_768)
{
    // 4.6.9: the heat pump's formulas name the unit.
    TEnergyPlant& pump = Unit("Pump", puElHeatPump);
    // 4.6.44: market ids in payment formulas become names, whole numbers only.
    auto& market = NewItem<TPriorityPeriods>(Alt(), Node(Alt(), ridPriorityPeriodsCalc), int32_t(kElectricityFuelID),
                                             "TPriorityPeriods", "M1");
    const QString id = QString::number(market.UniqueID());
    TEconomyData& spot = Payment(0, "Spot", "Spot(" + id + ")+" + id + "5+Boiler" + id + "+1\t" + id + "+kwk2016_einspeisung");
    // 4.6.525: a heat blow-off becomes a rejection unit.
    TEnergyPlant& blowOff = Unit("Cooler", puBoiler);
    blowOff.HeatBlowOffData().SetBlowOffCapacity(5000);
    blowOff.HeatBlowOffData().SetBlowOffPowerUnit(puMW);
    blowOff.HeatBlowOffData().SetElecConsumptionPct(2.5);
    blowOff.SetEnergyPlantType(eptHeatBlowOff);
    TEnergyPlant& boiler = Unit("Boiler", puBoiler);
    boiler.SetBlowOffStrategy(bosOnlyNegative);
    boiler.SetCoolingBlowOffStrategy(bosAll);
    // 4.6.768: the priorities as real numbers.
    boiler.State0()->Priorities().SetItem(0, 3);
    boiler.State0()->Priorities().SetItem(1, 5);
    boiler.State0()->MaxAllowedPrioAr().SetItem(0, 7);
    TExtCondWeather& hidden = examples::AddHourlySeries(Alt(), EncodeDate(2020, 1, 1), "Hidden", "HID", "C", {1, 2});
    hidden.SetVisibleInProductionGraphic(false);
    Settings()->UnitTemplate = tutkW;

    ConvertAs("Kalorimax 4.6.0", "5.1.027");
    const TPowerCurve& point = pump.State0()->PowerCurve().Items(0);
    const QString pumpId = QString::number(pump.UniqueID());
    // 4.6.9 names the unit in elheatpumpprod(<id>;0); 5.0.278 then gives the built-in
    // function of the point.
    EXPECT_EQ(point.ColumnEx(pvHeatProd), "xyzElHeatPumpProd(0)");
    EXPECT_EQ(point.ColumnEx(pvElCon), "xyzElHeatPumpCon(0)");
    TVersionConversion only;
    only.Alt = &Alt();
    HeatPumpFormulas(only);
    EXPECT_EQ(point.ColumnEx(pvHeatProd), "elheatpumpprod(" + pumpId + ";0)");
    EXPECT_EQ(point.ColumnEx(pvElCon), "elheatpumpcon(" + pumpId + ";0)");
    // 5.0.990 then marks the 2017 function as discontinued.
    EXPECT_EQ(spot.PaymentSelectFormular(), "Spot(M1)+" + id + "5+Boiler" + id + "+1\t" + id +
                                                "+KWK2017_Einspeisung Function is discontinuned after version 5.0)");
    EXPECT_EQ(blowOff.EnergyPlantType(), eptRejection);
    EXPECT_EQ(blowOff.RejectionData().BlowOffCapacity(), 5);
    EXPECT_EQ(blowOff.RejectionData().ElecConsumptionPct(), 2.5);
    EXPECT_EQ(blowOff.RejectionData().DemandType(), dtHeat);
    // 4.6.700 then gives the rejection unit its unit texts.
    EXPECT_EQ(blowOff.RejectionData().RejectionPowerUnitStr(), "MW");
    EXPECT_EQ(boiler.HeatBlowOffStrategy(), bosOnlyNegative);
    EXPECT_EQ(boiler.CoolingBlowOffStrategy(), bosNone);
    ASSERT_EQ(hidden.UsedInProductionGraphicGraphList().Count(), 1);
    EXPECT_EQ(hidden.UsedInProductionGraphicGraphList().GetItem(0), -2147483647);
    EXPECT_EQ(Settings()->UnitTemplate, tutMW);
    EXPECT_EQ(Settings()->puHeatStr, "MW");
    TDoubleAr& prio = boiler.State0()->PrioritiesNew();
    ASSERT_EQ(prio.Count(), 2);
    EXPECT_EQ(prio.GetItem(0), 3.0);
    EXPECT_EQ(prio.GetItem(1), 5.0);
    EXPECT_EQ(boiler.State0()->MaxAllowedPrioNew().GetItem(0), 7.0);
}

TEST_F(VersionConversion, ABatteryOfKilowattsGetsItsCapacityInTheLocalNumberForm)
{
    TFormatSettings comma = FormatSettings();
    const TFormatSettings saved = comma;
    comma.DecimalSeparator = QLatin1Char(',');
    SetFormatSettings(comma);
    auto& kw = NewItem<TStStorageBatteryData>(Alt(), Node(Alt(), ridStorageDataCalc), 0, "TStStorageBatteryData", "kW");
    kw.SetMaxBatteryCapacityEx("2,5");
    kw.SetDeprecatedPropertyValue("PowerUnit", "pukW");
    kw.InletCapacity = 1.5;
    auto& mw = NewItem<TStStorageBatteryData>(Alt(), Node(Alt(), ridStorageDataCalc), 0, "TStStorageBatteryData", "MW");
    mw.SetMaxBatteryCapacityEx("2,5");
    mw.SetDeprecatedPropertyValue("PowerUnit", "puMW");
    mw.InletCapacity = 1.5;
    TVersionConversion c;
    c.Alt = &Alt();
    UnitsOfMeasureAsTexts(c);
    SetFormatSettings(saved);
    EXPECT_EQ(kw.MaxBatteryCapacityEx(), "2500");
    EXPECT_EQ(kw.InletCapacity, 1500);
    EXPECT_EQ(mw.MaxBatteryCapacityEx(), "2,5");
    EXPECT_EQ(mw.InletCapacity, 1.5);
}

TEST_F(VersionConversion, OlderStorageClassesBecomeGeneralStorages)
{
    NewItem<TStStorageBatteryData>(Alt(), Node(Alt(), ridStorageDataCalc), 0, "TStStorageBatteryData", "Battery");
    Settings()->SaveVersion = "Kalorimax 5.1.030";
    NeighbourServices().ConvertProjectVersion(nullptr, false);
    EXPECT_NE(Find<TStStorageFuelData>(Alt(), ridStorageDataCalc, "Battery"), nullptr);
    // One read from a single-item file, of whatever version, too.
    auto& cars = NewItem<TStStorageECarsData>(Alt(), Node(Alt(), ridStorageDataCalc), 0, "TStStorageECarsData", "Cars");
    TKVSubData& node = *Alt().GetSubData(&cars);
    node.SaveVersionData = Settings()->ProductVersion();
    NeighbourServices().ConvertProjectVersion(&node, true);
    EXPECT_NE(dynamic_cast<TStStorageFuelData*>(node.BaseData()), nullptr);
}

TEST_F(VersionConversion, AnOlderStorageReadFromItsOwnFileBecomesAGeneralStorage)
{
    auto& old = NewItem<TStStorageBatteryData>(Alt(), Node(Alt(), ridStorageDataCalc), 0, "TStStorageBatteryData", "Old");
    TKVSubData& saved = *Alt().GetSubData(&old);
    saved.SaveVersionData = "Kalorimax 5.0.300";
    const QString file = FDir + "/old.sto";
    Alt().SaveData(&saved, file);
    const QByteArray bytes = Bytes(file);
    TKVSubData* loaded = Alt().LoadData(&Node(Alt(), ridStorageDataCalc), file, true, true, saved.DataClassName(),
                                        saved.FormClassName, false);
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(dynamic_cast<TStStorageFuelData*>(loaded->BaseData()), nullptr);
    EXPECT_EQ(Bytes(file), bytes);
}

// --- the loads ---------------------------------------------------------------------------------------

TEST_F(VersionConversion, AnOlderProjectOpensConvertedAndItsFileStaysAsItWas)
{
    Payment(0, "Sales", "2*month(3)");
    auto& market = NewItem<TPriorityPeriods>(Alt(), Node(Alt(), ridPriorityPeriodsCalc), int32_t(kElectricityFuelID),
                                             "TPriorityPeriods", "M1");
    const QString id = QString::number(market.UniqueID());
    Payment(1, "Power", "Spot(" + id + ")*" + id + "5");
    Unit("Boiler", puBoiler).State0()->SetPriorityFunc("Hoch");
    Pid().SetPrivateWireOperationEnabled(false);
    const QString file = SaveAsVersion("old.kxpx", "4.4.300");
    const QByteArray bytes = Bytes(file);
    ASSERT_FALSE(bytes.isEmpty());

    ASSERT_TRUE(FForm->LoadProject(file, false));
    EXPECT_EQ(Bytes(file), bytes);
    auto* sales = Find<TEconomyData>(Alt(), 800, "Sales");
    if (!sales) {
        TKVSubData& revenues = Group(800, 0);
        for (int32_t i = 0; i < revenues.SubData().Count(); ++i)
            if (revenues.SubData().Items(i).GetName() == "Sales")
                sales = dynamic_cast<TEconomyData*>(revenues.SubData().Items(i).BaseData());
    }
    ASSERT_NE(sales, nullptr);
    EXPECT_EQ(sales->PaymentSelectFormular(), "2*IfMonth(3)");
    auto* boiler = Find<TEnergyPlant>(Alt(), 600, "Boiler");
    ASSERT_NE(boiler, nullptr);
    EXPECT_EQ(boiler->State0()->PriorityFunc(), "-999999999");
    TKVSubData& expenses = Group(800, 1);
    QString power;
    for (int32_t i = 0; i < expenses.SubData().Count(); ++i)
        if (expenses.SubData().Items(i).GetName() == "Power")
            power = static_cast<TEconomyData*>(expenses.SubData().Items(i).BaseData())->PaymentSelectFormular();
    EXPECT_EQ(power, "Spot(M1)*" + id + "5");
    EXPECT_TRUE(Pid().PrivateWireOperationEnabled());
    EXPECT_TRUE(Settings()->PVersionDifferSversion);
    const uint32_t salesId = sales->UniqueID();

    // Saved by the running version and opened again: the values stay and no step runs
    // again (the ids step would give the revenues new ids once more).
    ASSERT_TRUE(FForm->SaveProject(false));
    ASSERT_TRUE(FForm->CloseBtnClick());
    ASSERT_TRUE(FForm->LoadProject(file, false));
    EXPECT_EQ(Settings()->SaveVersion, Settings()->ProductVersion());
    TKVSubData& revenues = Group(800, 0);
    ASSERT_GT(revenues.SubData().Count(), 0);
    auto* again = dynamic_cast<TEconomyData*>(revenues.SubData().Items(0).BaseData());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->UniqueID(), salesId);
    EXPECT_EQ(again->PaymentSelectFormular(), "2*IfMonth(3)");
}

TEST_F(VersionConversion, AFailingStepKeepsTheProjectFromOpeningHalfConverted)
{
    Payment(0, "Sales", "1");
    const QString file = SaveAsVersion("failing.kxpx", "4.4.300");
    // The real driver with a list whose step raises, as a damaged older file makes one.
    auto saved = NeighbourServices().ConvertProjectVersion;
    NeighbourServices().ConvertProjectVersion = [](TKVSubData* Node, bool FinalPass) {
        ConvertProjectVersionWith({{"4.4.314", false, &RaiseInStep}}, Node, FinalPass);
    };
    QString message;
    test::DriveModal([&](QWidget* w) {
        message = ModalText(w);
        test::ClickButton(w, "OK");
    });
    EXPECT_FALSE(FForm->LoadProject(file, false));
    NeighbourServices().ConvertProjectVersion = saved;
    EXPECT_TRUE(message.contains("version 4.4.314 could not be converted")) << message.toStdString();
    EXPECT_TRUE(FForm->CurrentFile().isEmpty());
    EXPECT_FALSE(GetExtCondCalc()->VersionConversionInprogress);
}

}  // namespace
}  // namespace kx
