// The conversion of projects saved by versions 4.7 to 5.0.380, in the started program:
// items in the stored form of those versions (the older keys read from an object
// stream, as the loader reads them) and whole projects saved as those versions.
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "units/StStorageFuelData.h"
#include "document/GraphicalComponent.h"
#include "document/KVConnection.h"
#include "document/ObjectStreaming.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "economy/EcoExtCondBaseData.h"
#include "economy/EconomyData.h"
#include "economy/EnvironmentMethods.h"
#include "economy/EconomyServices.h"
#include "economy/EcoDataCalc.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/PlantBuilding.h"
#include "foundation/KXEventMessagelog.h"
#include "foundation/QELVerRegDm.h"
#include "interchange/ConversionSteps.h"
#include "interchange/VersionConversion.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/stream/Filer.h"
#include "platform/stream/Streams.h"
#include "platform/stream/TypInfo.h"
#include "sites/DemandData.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "sites/SiteData.h"
#include "sites/TransmissionData.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondWeather.h"
#include "units/ElectrolyzerData.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/PowerCurveData.h"
#include "units/SolarUnitData.h"
#include "units/StStorageInletOutletData.h"
#include "units/StStorageTempTopBottomData.h"
#include "app/ui/KXRibbon.h"
#include "tests/interchange/OlderStoredClasses.h"
#include "tests/app/MainWindowFilesFixture.h"

#include <QtCore/QHash>

#include <array>
#include <cmath>
#include <limits>

namespace kx {

// An operation state as versions before 4.8.17 stored it: one input and one output fuel.
class TOldOperStateKeys : public TPersistent {
    // Instances serve only as a source of keys: ReadOldKeys streams them and reads the bytes into
    // a TOperState, which has lists of fuel ids in place of these two.
    KX_STREAMED_CLASS(TOldOperStateKeys)
public:
    uint32_t FuelID = 0;
    uint32_t FuelOutPutID = 0;
};
KX_DEFINE_PERSISTENT_CLASS(TOldOperStateKeys, TPersistent)
void TOldOperStateKeys::DeclareProperties(TPropertyDecl<TOldOperStateKeys>& p)
{
    // The strings are the keys written to the stream. They must stay exactly as the older versions
    // spelled them, or the loader of TOperState would not meet the keys the conversion depends on.
    p.Prop("FuelID", &TOldOperStateKeys::FuelID);
    p.Prop("FuelOutPutID", &TOldOperStateKeys::FuelOutPutID);
}

// A site as versions before 5.0.357 stored it: one return and supply temperature.
class TOldSiteKeys : public TPersistent {
    KX_STREAMED_CLASS(TOldSiteKeys)
public:
    // Both temperatures are texts, as in the entries they end up in: "45" is expected back as "45"
    // in the site's first hydraulic entry.
    QString DeliveredReturnTempMin;
    QString RequiredSupplyTempMin;
};
KX_DEFINE_PERSISTENT_CLASS(TOldSiteKeys, TPersistent)
void TOldSiteKeys::DeclareProperties(TPropertyDecl<TOldSiteKeys>& p)
{
    p.Prop("DeliveredReturnTempMin", &TOldSiteKeys::DeliveredReturnTempMin);
    p.Prop("RequiredSupplyTempMin", &TOldSiteKeys::RequiredSupplyTempMin);
}

namespace {

using examples::NewItem;
using examples::Node;

// Gives the tests two ways to convert. ConvertAs runs the driver over the list of steps as for a
// project saved by a given version; RunStep calls one step directly, whatever version the settings
// name. The other helpers add items to the first alternative and return references to them. After
// ConvertAs a storage must be looked up again with StorageNamed, because the driver puts another
// object in its place.
class OlderVersionSteps : public MainWindowFiles {
protected:
    // Index 0 is the reference; alternatives created later follow it in the list.
    TKVMain& Alt() { return *KVMainList().Items(0); }
    TProjectID& Pid() { return *GetProjectIDCalc()->GetData(); }
    TKVSubData& Group(int32_t BaseId, int32_t Index) { return Node(Alt(), BaseId).SubData().Items(Index); }
    // A storage after a conversion: the driver makes the older classes general storages.
    TStStorageFuelData* StorageNamed(const QString& Name)
    {
        TStStorageFuelData* hit = nullptr;
        // The walk visits the whole subtree, and the test of hit keeps the first match. An item
        // with the right name that is still of an older storage class fails the cast and leaves
        // hit null, so the callers' null checks also prove that the storage was replaced.
        ForEachNodePreOrder(Node(Alt(), ridStorageDataCalc), [&](TKVSubData& n) {
            if (!hit && n.BaseData() && n.BaseData()->GetDataName() == Name) hit = dynamic_cast<TStStorageFuelData*>(n.BaseData());
        });
        return hit;
    }
    // The driver on the list's steps up to 5.0.380: the later ones (general storages
    // in place of the older classes) would replace the items the tests hold.
    TVersionConversion ConvertAs(const QString& Saved, const char* Last = "5.0.380")
    {
        // The driver is given no version as an argument; it takes the one in the settings, so this
        // must be set before the call.
        Settings()->SaveVersion = Saved;
        std::vector<TConversionStep> steps;
        for (const TConversionStep& s : ConversionSteps()) {
            // The step is added before its threshold is compared, so the one named by Last still
            // runs. With "4.9.412" the list ends with that step. A threshold that is not in the
            // list would leave the list whole.
            steps.push_back(s);
            if (QLatin1String(s.Threshold) == QLatin1String(Last)) break;
        }
        return ConvertProjectVersionWith(steps, nullptr, false);
    }
    // Only the step of that threshold, on the current alternative.
    void RunStep(TConversionAction Step)
    {
        // Only the alternative is filled in; the other members keep their defaults. No version is
        // compared on this path, so a step can be run repeatedly on the same project.
        TVersionConversion c;
        c.Alt = &Alt();
        Step(c);
    }
    // Writes an object of the older class and reads the bytes into an object of today's class. The
    // reader then meets the older keys just as it would in an older file, which setting today's
    // properties could not reproduce.
    template <class Old>
    static void ReadOldKeys(Old& Keys, TPersistent& Into)
    {
        TMemoryStream bytes;
        WriteObjectToStream(bytes, Keys);
        TMemoryStream in(bytes.Bytes());
        ReadObjectFromStream(in, Into, true);
    }
    // An id of 0 stands for no fuel on that side: OldFuels(s, gas, 0) describes a unit that burns
    // gas and puts out no fuel.
    static void OldFuels(TOperState& S, uint32_t In, uint32_t Out)
    {
        TOldOperStateKeys keys;
        keys.FuelID = In;
        keys.FuelOutPutID = Out;
        ReadOldKeys(keys, S);
    }
    TFuels& Fuel(const QString& Name) { return NewItem<TFuels>(Alt(), Node(Alt(), ridFuelDataCalc), 0, "TFuels", Name); }
    TEnergyPlant& Unit(const QString& Name, TProductionUnitType Type, const QString& Form = QString())
    {
        auto& u = NewItem<TEnergyPlant>(Alt(), Node(Alt(), ridEnergyPlantCalc), 0, "TEnergyPlant", Name);
        u.State0()->SetProductionUnitType(Type);
        // The form class belongs to the tree node, not to the unit itself. It is set only on
        // request, for the solar and heat pump units that are converted by it.
        if (!Form.isEmpty()) Alt().GetSubData(&u)->FormClassName = Form;
        return u;
    }
    TEconomyData& Payment(int32_t Group, const QString& Name, const QString& Formula)
    {
        // The parameter hides the method of the same name, so the method needs this->. Group 0
        // holds the revenues and group 1 the operation expenditures.
        auto& p = NewItem<TEconomyData>(Alt(), this->Group(800, Group), 0, "TEconomyData", Name);
        p.SetPaymentType(ptPayment);
        p.SetPaymentSelectFormular(Formula);
        return p;
    }
    TPriorityPeriods& Market(const QString& Name)
    {
        return NewItem<TPriorityPeriods>(Alt(), Node(Alt(), ridPriorityPeriodsCalc), int32_t(kElectricityFuelID), "TPriorityPeriods", Name);
    }
    TExtCondWeather& Series(const QString& Name, const QString& Symbol)
    {
        // Two hourly values are enough, since the tests use these series for their names, symbols
        // and ids and not for their contents.
        return examples::AddHourlySeries(Alt(), EncodeDate(2020, 1, 1), Name, Symbol, "C", {1, 2});
    }
    TExtCondWeather& Function(const QString& Name, const QString& Formula)
    {
        auto& f = NewItem<TExtCondWeather>(Alt(), examples::ExtCondGroup(Alt(), "TExtCondSubDataTimeSeriesFunctions"), 0,
                                           "TExtCondWeather", Name);
        f.SetFuncFormular(Formula);
        return f;
    }
    TTransmissionData& Transmission(const QString& Name, TDemandType Type)
    {
        // A transmission joins two sites.
        if (Node(Alt(), ridSitesDataCalc).SubData().Count() < 2)
            NewItem<TSitedata>(Alt(), Node(Alt(), ridSitesDataCalc), 0, "TSitedata", "Site 2");
        auto& t = NewItem<TTransmissionData>(Alt(), Node(Alt(), ridTransmissionCalc), int32_t(kHeatFuelID), "TTransmissionData", Name);
        // The type is set after creation: the item is made under the heat carrier, whatever type
        // is asked for.
        t.SetDemandType(Type);
        return t;
    }
    // The user fuels of the project in tree order (a new project has the built-in carriers too).
    QStringList UserFuelNames() const
    {
        QStringList names;
        for (TFuels* f : ProjectFuels(*KVMainList().Items(0), false)) names << f->GetDataName();
        return names;
    }
    static QStringList EnergyTypeNames(const TPowerCurve& P)
    {
        // The names come in stored order, so comparing the list checks the order of the entries as
        // well as which ones are left.
        QStringList names;
        for (int32_t i = 0; i < P.energyTypes().Count(); ++i) names << P.energyTypes().Items(i).eName();
        return names;
    }
    // Joined into one text, so that a test can search for a passage without knowing which line
    // holds it.
    static QString LogText() { return KXEventMessagelog().Lines().join('\n'); }
};

// --- 4.7.20 to 4.8.461 -------------------------------------------------------------------------------------

TEST_F(OlderVersionSteps, StepsOfVersions4_7_20To4_8_461)
{
    // 4.7.20: the wind farm's electricity in kW, the solar numbers as texts, and the
    // electricity transmissions on the first wholesale market.
    TEnergyPlant& wind = Unit("Wind", puWindfarm);
    // The unit starts as MW because the step is expected to turn it into kW; starting from kW
    // would prove nothing.
    wind.State0()->PowerCurve().Items(0).SetColumnUnit(pvElProd, "MW");
    TEnergyPlant& pv = Unit("PV", puSolarPV);
    pv.SolarUnit().Orientation = 180;
    pv.SolarUnit().Inclination = 32.5;
    pv.SolarUnit().SetPMax(250);
    auto& option = Market("Option");
    // This market comes first in the tree but is no wholesale market. The power line must
    // therefore pass it over and take Spot.
    option.SetMainMarketType(mmtPowerOptionUp);
    auto& spot = Market("Spot");
    TTransmissionData& power = Transmission("Power line", dtElectricity);
    TTransmissionData& heat = Transmission("Heat line", dtHeat);
    // The heat line gets a market on purpose: the step has to reset it to 0, since only
    // electricity transmissions keep one.
    heat.SetElectricityMarketID(spot.UniqueID());
    // 4.7.282: no "." in series names.
    TExtCondWeather& temp = Series("Temp", "TOUT");
    temp.SetDataName("Temp.out");
    // 4.8.69: storage contents, CO2 display, duplicate ids.
    // (the storages' contents: StorageContentsOfOlderClasses, the driver replaces these classes)
    TFuels& gas = Fuel("Gas");
    // The current fuel class has no such property of its own, so the value goes in by name, the
    // way an older file leaves it for the steps to find.
    gas.SetDeprecatedPropertyValue("CO2Factor", 0.2);
    Pid().SetOperationModuleSelected(false);
    TEconomyData& first = Payment(0, "First", "1");
    TEconomyData& twin = Payment(0, "Twin", "2");
    // The same id twice among payments, and below twice among fuels, because the step treats the
    // two kinds differently.
    twin.SetUniqueID(first.UniqueID());
    TFuels& fuelTwin = Fuel("Gas twin");
    fuelTwin.SetUniqueID(gas.UniqueID());
    // 4.8.101: non-availability used where periods have start and end.
    power.NonAvailableTimes().StartEndTimes().SetCols(2);
    // The transmission's table has two columns and this one three. Only the table with two is
    // expected to be marked as used.
    wind.NonAvailableTimes().StartEndTimes().SetCols(3);
    // 4.8.301: series functions without a second parameter; no transmission constraints.
    TExtCondWeather& func = Function("Func", "TOUT*2");
    // The advanced conversion flag is what becomes the conversion type tsfcConvTable; the second
    // parameter set below is expected to be emptied and unticked.
    func.SetConvAdvanced(true);
    func.SetFuncFormular2ParamChecked(true);
    func.SetFuncFormular2Param("x");
    Pid().SetIncludeTransmissionConstraints(true);
    Settings()->muMassCO2Str = "Kilograms";

    // The version lies below the first threshold, 4.7.20, so the steps run one after another on
    // the same items. Some expectations below are the joint result of two steps.
    const TVersionConversion run = ConvertAs("Kalorimax 4.7.0");
    EXPECT_TRUE(run.Ran.contains("4.8.461"));
    EXPECT_EQ(wind.State0()->PowerCurve().Items(0).ColumnUnit(pvElProd), "kW");
    EXPECT_EQ(pv.SolarUnit().OrientationEx(), "180");
    EXPECT_EQ(pv.SolarUnit().InclinationEx(), "32.5");
    EXPECT_EQ(pv.SolarUnit().PMaxEx(), "250");
    EXPECT_EQ(power.ElectricityMarketID(), spot.UniqueID());
    EXPECT_EQ(heat.ElectricityMarketID(), 0u);
    // 4.7.217 (then 4.8.69 reads the factors it wrote: no CO2 display).
    EXPECT_EQ(Settings()->muMassCO2Str, "MetricTons");
    EXPECT_EQ(spot.muCO2Str(), "Grams");
    EXPECT_EQ(spot.CO2ImportFactorEx(), "0\t0");
    EXPECT_EQ(spot.euCO2perEnergyStr(), "kWh");
    // Both factors read as zero, so there is nothing to display.
    EXPECT_FALSE(spot.ShowCO2Factor());
    EXPECT_EQ(gas.GetDeprecatedPropertyValue("muCO2Str").toString(), "Grams");
    EXPECT_EQ(temp.GetDataName(), "Temp_out");
    EXPECT_EQ(gas.GetDeprecatedPropertyValue("FuelContentPrimoEx").toString(), "FullContent(_)");
    // Only a CO2 factor was given, so its box is ticked and the one of the PES factor is not.
    EXPECT_TRUE(gas.GetDeprecatedPropertyValue("CO2FactorChecked").toBool());
    EXPECT_FALSE(gas.GetDeprecatedPropertyValue("PESfactorChecked").toBool());
    // A duplicate payment gets an id of its own; a fuel keeps its id.
    EXPECT_NE(twin.UniqueID(), first.UniqueID());
    EXPECT_EQ(fuelTwin.UniqueID(), gas.UniqueID());
    EXPECT_TRUE(power.NonAvailableTimes().NonAvailPeriodsUsed());
    EXPECT_FALSE(wind.NonAvailableTimes().NonAvailPeriodsUsed());
    EXPECT_EQ(func.TSFConversionType(), tsfcConvTable);
    EXPECT_FALSE(func.FuncFormular2ParamChecked());
    EXPECT_TRUE(func.FuncFormular2Param().isEmpty());
    EXPECT_FALSE(Pid().IncludeTransmissionConstraints());
    EXPECT_TRUE(wind.UseInBoilerSubstitutionKaloriMarkt());
}

// 4.8.69 on the older storage classes themselves: the driver makes them general storages
// right after its steps, so the step runs alone here.
TEST_F(OlderVersionSteps, StorageContentsOfOlderClasses)
{
    auto& store = NewItem<TStStorageHeatData>(Alt(), Node(Alt(), ridStorageDataCalc), int32_t(kHeatFuelID), "TStStorageHeatData", "Store");
    auto& battery = NewItem<TStStorageBatteryData>(Alt(), Node(Alt(), ridStorageDataCalc), 0, "TStStorageBatteryData", "Battery");
    RunStep(&StorageContentsAndDuplicateIds);
    // Each class is checked at one end of the period: the heat storage for its opening content,
    // the battery for its closing content.
    EXPECT_EQ(store.PrimoStorageEx(), "MinContent(_)");
    EXPECT_EQ(battery.UltimoStorageEx(), "FullContent(_)");
}

TEST_F(OlderVersionSteps, MarketsAndTransmissionsOfThe4_7And4_8Steps)
{
    // Without a wholesale market no transmission has an electricity market.
    auto& option = Market("Option");
    // Regulating power is no wholesale market, so the project has none, and the id given to the
    // power line below has to be cleared.
    option.SetMainMarketType(mmtRegPowerUp);
    TTransmissionData& power = Transmission("Power line", dtElectricity);
    power.SetElectricityMarketID(option.UniqueID());
    RunStep(&WindSolarTextsAndTransmissionMarkets);
    EXPECT_EQ(power.ElectricityMarketID(), 0u);
    // The CO2 display follows the factors; a factor that is no number shows it.
    struct TCase {
        QString Import, Export;
        bool Shown;
    };
    // The tab stands for the decimal mark: "0\t0" is 0.0 and "0\t5" is 0.5. The second and third
    // cases put the unreadable text in the export and in the import factor, so each side is seen
    // to count by itself.
    const TCase cases[] = {{"0\t0", "0\t0", false}, {"0\t0", "abc", true}, {"x", "0", true}, {"0\t5", "0", true}};
    for (const TCase& c : cases) {
        option.SetCO2ImportFactorEx(c.Import);
        option.SetCO2ExportFactorEx(c.Export);
        // The flag starts as the opposite of what is expected, so a step that left it alone would
        // fail in each of the four cases.
        option.SetShowCO2Factor(!c.Shown);
        RunStep(&StorageContentsAndDuplicateIds);
        EXPECT_EQ(option.ShowCO2Factor(), c.Shown) << c.Import.toStdString() << " " << c.Export.toStdString();
    }
}

TEST_F(OlderVersionSteps, DuplicateIdsStayInAProjectWithAlternatives)
{
    TEconomyData& first = Payment(0, "First", "1");
    TEconomyData& twin = Payment(0, "Twin", "2");
    twin.SetUniqueID(first.UniqueID());
    // The alternative is created through the ribbon's own action, as a user would do it.
    FForm->Ribbon()->Action(QStringLiteral("btCreateAlternative"))->trigger();
    ASSERT_EQ(KVMainList().Count(), 2);
    // Current alternative and the one RunStep hands to the step must be the same, so the reference
    // is made current again after the new one was created.
    SetCurrentKVMain(&Alt());
    RunStep(&StorageContentsAndDuplicateIds);
    // With a single alternative the same set-up gives the twin an id of its own; the second
    // alternative is the one difference.
    EXPECT_EQ(twin.UniqueID(), first.UniqueID());
}

TEST_F(OlderVersionSteps, PowerCurveTextsAndUnusableEnergyTypesOf4_8_120)
{
    TFuels& gas = Fuel("Gas");
    Fuel("Oil");
    TEnergyPlant& boiler = Unit("Boiler", puBoiler);
    TOperState& s = *boiler.State0();
    // A second point, so that a step that looked at the first one only would be noticed.
    s.PowerCurve().Add();
    for (int32_t p = 0; p < 2; ++p) {
        TPowerCurve& point = s.PowerCurve().Items(p);
        point.energyTypes().Clear();
        examples::AddCurveEntry(point, "Gas", 10, 0);
        examples::AddCurveEntry(point, "Oil", 0, 0);  // neither used in nor out
        // Gas is used as input, 10, and must survive although the texts of its output are empty.
        // The empty value becomes "0" and the empty unit the project's fuel unit.
        point.energyTypes().Items(0).Output().SetValueEx("");
        point.energyTypes().Items(0).Output().SetpuAsString("");
        point.SetColumnEx(pvHeatProd, "");
        point.SetColumnUnit(pvHeatProd, "0");
    }
    auto& store = NewItem<TStStorageHeatData>(Alt(), Node(Alt(), ridStorageDataCalc), int32_t(kHeatFuelID), "TStStorageHeatData", "Store");
    store.SetCapacityEx("");
    // Fuel and heat get different units, so that mixing them up shows: the output of the energy
    // type must take kW and the heat column MW.
    Settings()->puFuelStr = "kW";
    Settings()->puHeatStr = "MW";
    RunStep(&EmptyPowerCurveTexts);
    for (int32_t p = 0; p < 2; ++p) {
        const TPowerCurve& point = s.PowerCurve().Items(p);
        EXPECT_EQ(EnergyTypeNames(point), QStringList({"Gas"})) << "point " << p;
        EXPECT_EQ(point.energyTypes().Items(0).Output().StoredValueEx(), "0");
        EXPECT_EQ(point.energyTypes().Items(0).Output().puAsString(), "kW");
        EXPECT_EQ(point.ColumnEx(pvHeatProd), "0");
        EXPECT_EQ(point.ColumnUnit(pvHeatProd), "MW");
    }
    EXPECT_EQ(store.CapacityEx(), "0");
    (void)gas;
}

QStringList TradedUnitMap;

// Traded is the way back to the step: the units whose ids are added here are skipped when the step
// gives the units their maps.
void TradedUnitsStandIn(TKVMain& Alt, TKVSubData&, QList<uint32_t>& Traded)
{
    // The trading module's part: a traded unit of units 7 and 9 with the history id 41.
    Traded << 7 << 9;
    uint32_t el = 41, heat = 0;
    QStringList map;
    // The lookup allows for a unit that is not there; the map would then name electricity
    // consumption instead of production. In the test unit 7 exists and decides which.
    auto* unit7 = dynamic_cast<TEnergyPlant*>(Alt.SubDataById(600)->GetItemByID(7));
    HistoryIdsToMapList(map, el, heat, unit7 && unit7->Elproduction());
    TradedUnitMap = map;
}

TEST_F(OlderVersionSteps, HistoryMapsNeedTheTradingSetUp)
{
    TEnergyPlant& chp = Unit("CHP", puCHP);
    chp.SetTSHistElProd(12);
    chp.SetTSHistHeatProd(13);
    // No trading set-up item (a project without one): the step passes over.
    TKVSubData* trading = CategoryNode(Alt(), 720);
    ASSERT_NE(trading, nullptr);
    // Without a class name the node has no item, which is how a project without the trading set-up
    // looks to the step. The assertion after it confirms that the item is really gone.
    trading->SetDataClassName(QString());
    ASSERT_EQ(trading->BaseData(), nullptr);
    RunStep(&ProductionHistoryMapLists);
    EXPECT_EQ(chp.TSHistElProd(), 12u);
    EXPECT_TRUE(chp.TSHistMapList().isEmpty());

    // With one, the trading module converts its traded units; units 7 and 9 belong to
    // one and keep their own maps, every other unit gets its map.
    // A stand-in item for the set-up.
    trading->SetDataClassName("TExtCondSubDataIndexes");
    ASSERT_NE(trading->BaseData(), nullptr);
    TEnergyPlant& u7 = Unit("U7", puCHP);
    u7.SetUniqueID(7);
    u7.SetTSHistElProd(5);
    // The hook is shared by the whole program, so the previous one is kept and put back as soon as
    // the step has run.
    const auto saved = ConversionHooks().TradingHistoryMaps;
    ConversionHooks().TradingHistoryMaps = &TradedUnitsStandIn;
    RunStep(&ProductionHistoryMapLists);
    ConversionHooks().TradingHistoryMaps = saved;
    // Unit 7 was reported as traded: its history id 5 stays and it gets no map, whereas the unit
    // outside the trade below does.
    EXPECT_EQ(u7.TSHistElProd(), 5u);
    EXPECT_TRUE(u7.TSHistMapList().isEmpty());
    // An entry is a name and the history id, so 12 and 13 move into the map and the two single ids
    // go back to 0. Whether the first names production or consumption depends on the unit.
    EXPECT_EQ(chp.TSHistMapList(), QStringList({QStringLiteral("%1;12").arg(chp.Elproduction() ? "Elec_Prod" : "Elec_Cons"), "Heat_Prod;13"}));
    EXPECT_EQ(chp.TSHistElProd(), 0u);
    EXPECT_EQ(chp.TSHistHeatProd(), 0u);
    EXPECT_EQ(TradedUnitMap, QStringList({QStringLiteral("%1;41").arg(u7.Elproduction() ? "Elec_Prod" : "Elec_Cons")}));
}

// --- 4.8.17 -----------------------------------------------------------------------------------------------

TEST_F(OlderVersionSteps, UnitsGetOneEnergyTypePerFuelAndFormulasNameTheFuel)
{
    TFuels& coal = Fuel("Coal");
    TFuels& gas = Fuel("Gas");
    Fuel("Oil");
    // The entries below are addressed by position, 0 for Coal, 1 for Gas and 2 for Oil, so this
    // order is a precondition of the test.
    ASSERT_EQ(UserFuelNames(), QStringList({"Coal", "Gas", "Oil"}));
    TEnergyPlant& boiler = Unit("Boiler 1", puBoiler);
    TOperState& s = *boiler.State0();
    OldFuels(s, gas.UniqueID(), 0);
    s.PowerCurve().Add();
    for (int32_t p = 0; p < 2; ++p) {
        TPowerCurve& point = s.PowerCurve().Items(p);
        // The two points get 10 and 11, so that values carried to the wrong point would show.
        point.SetColumnValue(pvFuel, 10.0f + float(p));
        point.SetColumnEx(pvFuel, "PAPFUEL(" + QString::number(boiler.UniqueID()) + ")*2");
        point.SetUseFunction(pvFuel, true);
        point.SetColumnUnit(pvFuel, "MW");
        point.energyTypes().Clear();
    }
    TEnergyPlant& chp = Unit("CHP", puCHP);
    // Different fuels in and out, so the formulas below reveal which side each function takes its
    // fuel from.
    OldFuels(*chp.State0(), coal.UniqueID(), gas.UniqueID());
    TEnergyPlant& idle = Unit("Idle", puBoiler);
    // This unit has an energy type but neither of the old keys. The step goes by the keys, so the
    // entry has to disappear.
    examples::AddCurveEntry(idle.State0()->PowerCurve().Items(0), "Gas", 1, 0);
    // One unit is named in other letter case, the other by its id; both must be found and written
    // back with the unit's proper name.
    chp.State0()->PowerCurve().Items(0).SetColumnEx(pvElProd, "papfuel(boiler 1)+PAPFUEL(" + QString::number(chp.UniqueID()) + ")");
    TEconomyData& cost = Payment(1, "Fuel cost", "FC(Boiler 1)*2+fc(boiler 1)+FP(CHP)+FCCAP(CHP)");
    TEconomyData& own = Payment(0, "Unknown", "FC(Nobody)");
    auto& demand = NewItem<TDemandData>(Alt(), Node(Alt(), ridDemandCalc), int32_t(kHeatFuelID), "TDemandData", "Town");
    // Shown as a time series but with normal input: the step is expected to make the input a time
    // series too, in the project's heat unit, kW.
    demand.SetShowAsTimeSeries(true);
    demand.SetDemandInputType(ditNormal);
    Settings()->puHeatStr = "kW";

    RunStep(&SeveralFuelsPerUnit);
    // Three energy types in fuel order, the second with the old values.
    for (int32_t p = 0; p < 2; ++p) {
        const TPowerCurve& point = s.PowerCurve().Items(p);
        ASSERT_EQ(EnergyTypeNames(point), QStringList({"Coal", "Gas", "Oil"})) << "point " << p;
        const TenergyType& used = point.energyTypes().Items(1);
        EXPECT_EQ(used.Input().Value(), 10.0 + p);
        EXPECT_TRUE(used.Input().UseEX());
        // The id has become the unit's name, followed by its input fuel; the rest of the formula,
        // "*2", is carried along unchanged.
        EXPECT_EQ(used.Input().StoredValueEx(), "PAPFUEL(Boiler 1;Gas)*2");
        EXPECT_EQ(used.Input().puAsString(), "MW");
        EXPECT_EQ(point.energyTypes().Items(0).Input().Value(), 0);
        EXPECT_EQ(point.energyTypes().Items(2).Input().Value(), 0);
        // The values have moved to the energy type, so the old column is emptied; otherwise the
        // fuel would be held in two places.
        EXPECT_EQ(point.ColumnValue(pvFuel), 0);
        EXPECT_EQ(point.ColumnEx(pvFuel), "0");
    }
    EXPECT_EQ(s.FuelInputIDs().Count(), 1);
    EXPECT_EQ(s.FuelInputIDs().GetItem(0), gas.UniqueID());
    EXPECT_EQ(s.FuelOutputIDs().GetItem(0), 0u);
    EXPECT_EQ(chp.State0()->FuelOutputIDs().GetItem(0), gas.UniqueID());
    // A unit with neither fuel: its energy types are cleared, none added.
    EXPECT_EQ(idle.State0()->PowerCurve().Items(0).energyTypes().Count(), 0);
    // PAPFUEL of two units, by name and by id.
    EXPECT_EQ(chp.State0()->PowerCurve().Items(0).ColumnEx(pvElProd), "PAPFUEL(Boiler 1;Gas)+PAPFUEL(CHP;Coal)");
    // FC and FCCAP take the input fuel, Gas for the boiler and Coal for the CHP, while FP takes
    // the output fuel, Gas. The lower-case fc comes back in capitals.
    EXPECT_EQ(cost.PaymentSelectFormular(), "FC(Boiler 1;Gas)*2+FC(Boiler 1;Gas)+FP(CHP;Gas)+FCCAP(CHP;Coal)");
    // No unit has this name, so there is no fuel to add and the text stays.
    EXPECT_EQ(own.PaymentSelectFormular(), "FC(Nobody)");
    EXPECT_EQ(demand.DemandInputType(), ditTimeSeries);
    EXPECT_EQ(demand.PowerUnitAsStr(), "kW");
    // The next step (4.8.120) then drops the entries of the fuels the unit does not use.
    RunStep(&EmptyPowerCurveTexts);
    for (int32_t p = 0; p < 2; ++p) EXPECT_EQ(EnergyTypeNames(s.PowerCurve().Items(p)), QStringList({"Gas"}));
}

TEST_F(OlderVersionSteps, AUnitNodeOfASingleItemFileGetsTheProjectsFirstFuel)
{
    TFuels& coal = Fuel("Coal");
    Fuel("Gas");
    TEnergyPlant& boiler = Unit("Old boiler", puBoiler);
    // The unit is saved without the older fuel keys, so the step finds no fuel and has to fall
    // back on the project's first one.
    TPowerCurve& point = boiler.State0()->PowerCurve().Items(0);
    point.SetColumnValue(pvFuel, 7);
    point.energyTypes().Clear();
    TKVSubData& saved = *Alt().GetSubData(&boiler);
    // A single-item file is judged by the version kept on its node, not by the project's. 4.8.10
    // lies just below the threshold 4.8.17.
    saved.SaveVersionData = "Kalorimax 4.8.10";
    const QString file = FDir + "/boiler.eun";
    Alt().SaveData(&saved, file);
    // The batch update of single-item files converts each node as read.
    TKVSubData* loaded = Alt().LoadData(&Node(Alt(), ridEnergyPlantCalc), file, true, true, saved.DataClassName(),
                                        saved.FormClassName, false);
    ASSERT_NE(loaded, nullptr);
    Settings()->puHeatStr = "kW";
    Settings()->euFuelStr = "GJ";
    const QString saveVersion = Settings()->SaveVersion;
    // Both states are set to the opposite of what a conversion of a whole project might leave
    // behind, so that a change would be seen below.
    Pid().SetCalcDone(true);
    Settings()->PVersionDifferSversion = false;
    const TVersionConversion run = ConvertProjectVersion(loaded, false);
    // Of the whole list only this step applies to a single unit node; later ones, such as 4.8.120,
    // do not run although the version is below them too.
    EXPECT_EQ(run.Ran, QStringList({"4.8.17"}));
    auto* unit = dynamic_cast<TEnergyPlant*>(loaded->BaseData());
    ASSERT_NE(unit, nullptr);
    // Coal is first in tree order and is taken for the input and for the output alike.
    EXPECT_EQ(unit->State0()->FuelInputIDs().GetItem(0), coal.UniqueID());
    EXPECT_EQ(unit->State0()->FuelOutputIDs().GetItem(0), coal.UniqueID());
    const TPowerCurve& p = unit->State0()->PowerCurve().Items(0);
    ASSERT_EQ(EnergyTypeNames(p), QStringList({"Coal", "Gas"}));
    // The old fuel value 7 goes to the first fuel, and the other entry stays at zero.
    EXPECT_EQ(p.energyTypes().Items(0).Input().Value(), 7);
    EXPECT_EQ(p.energyTypes().Items(1).Input().Value(), 0);
    EXPECT_TRUE(p.energyTypes().Items(1).Input().StoredValueEx().isEmpty());
    // The project's settings and state stay.
    EXPECT_EQ(Settings()->puHeatStr, "kW");
    EXPECT_EQ(Settings()->euFuelStr, "GJ");
    EXPECT_EQ(Settings()->SaveVersion, saveVersion);
    EXPECT_TRUE(Pid().CalcDone());
    EXPECT_FALSE(Settings()->PVersionDifferSversion);
}

// --- 4.9.1 to 4.9.412 --------------------------------------------------------------------------------------

TEST_F(OlderVersionSteps, PaymentsGetTheElectricityFunctionsAndTheLogNamesWhatWasDropped)
{
    TExtCondWeather& price = Series("Price M1", "PM1");
    auto& m1 = Market("M1");
    // The symbol of this series, PM1, is what the converted payment uses as its price.
    m1.SetExternID(price.UniqueID());
    m1.SetMarketType(mtSpotMarketUserDef);
    auto& bare = Market("Bare");
    // A market without a price series: a payment that names it cannot be converted, because there
    // would be no price to give it.
    bare.SetExternID(0);
    // The text after the function, "*2", has no place in the converted payment. It is dropped and
    // must be named in the log.
    TEconomyData& exported = Payment(0, "Export", "xExportedElectricity(M1)*2");
    // The market is found although it is written in small letters, and with nothing after the
    // function there is nothing to log.
    TEconomyData& exact = Payment(0, "Exact", "XSoldElectricity(m1)");
    TEconomyData& noMarket = Payment(0, "No market", "xImportedElectricity");
    TEconomyData& unknown = Payment(1, "Unknown", "xPurchasedElectricity(M9)");
    TEconomyData& seriesless = Payment(1, "Seriesless", "xPurchasedElectricity(Bare)");
    // Each of the next payments meets another rule: the index factor, the number of stops and a
    // fixed payment.
    TEconomyData& index = Payment(1, "Index", "a*Indeksfaktor*b");
    TEconomyData& stops = Payment(1, "Stops", "Stops(U1)+Stops(U2)");
    TEconomyData& fixed = Payment(1, "Fixed", "5");
    fixed.SetPaymentConcern(pcFixed);
    // The log is emptied first, so that the searches below see the messages of this step alone.
    KXEventMessagelog().Clear();

    RunStep(&PaymentElectricityFunctions);
    EXPECT_EQ(exported.PaymentSelectFormular(), "ExportedElectricity(M1;All Periods)");
    EXPECT_EQ(exported.PriceAsTSString(), "PM1(_)");
    EXPECT_TRUE(exported.PriceAsTS());
    EXPECT_TRUE(exported.PricePerUnitFlag());
    EXPECT_EQ(exact.PaymentSelectFormular(), "SoldElectricity(m1;All Periods)");
    // No market, an unknown market and a market without a series: the three old formulas stay as
    // they were, and each is reported in the log.
    EXPECT_EQ(noMarket.PaymentSelectFormular(), "xImportedElectricity");
    EXPECT_EQ(unknown.PaymentSelectFormular(), "xPurchasedElectricity(M9)");
    EXPECT_EQ(seriesless.PaymentSelectFormular(), "xPurchasedElectricity(Bare)");
    EXPECT_FALSE(seriesless.PriceAsTS());
    // The division is inserted right before the index factor; the text on both sides is kept.
    EXPECT_EQ(index.PaymentSelectFormular(), "a/TimestepsInMonth*Indeksfaktor*b");
    // Only the first occurrence is renamed; the second keeps its old name.
    EXPECT_EQ(stops.PaymentSelectFormular(), "Turnoffs(U1)+Stops(U2)");
    // For a fixed payment the old text "5" is not kept; the formula spreads one payment over
    // twelve months and the steps of each month.
    EXPECT_EQ(fixed.PaymentSelectFormular(), "1/12/TimestepsInMonth");
    const QString log = LogText();
    EXPECT_TRUE(log.contains("Payment \"\"Export\"\"") && log.contains("text \"\"*2\"\" of")) << log.toStdString();
    EXPECT_FALSE(log.contains("Exact"));
    EXPECT_TRUE(log.contains("\"No market\"")) << log.toStdString();
    EXPECT_TRUE(log.contains("M9")) << log.toStdString();
    EXPECT_TRUE(log.contains("\"Seriesless\"")) << log.toStdString();
    // The market ends up with exactly one period, named by an x and the market's own id.
    EXPECT_EQ(m1.PeriodNames(), QStringList({"x" + QString::number(m1.UniqueID())}));
    EXPECT_EQ(m1.Periods().Count(), 1);
}

TEST_F(OlderVersionSteps, MinimumTimesBecomeCalculationSteps)
{
    struct TCase {
        int32_t StepMinutes;
        // The operating time is passed on as a float, the non-operating time as whole hours, as
        // the two setters take them.
        double OnHours;
        int32_t OffHours;
        double OnSteps;
        int32_t OffSteps;
    };
    // Hours * 60 / step minutes, truncated: by hand.
    const TCase cases[] = {{15, 2, 2, 8, 8}, {15, 0.1, 0, 0, 0}, {6, 0.7, 1, 7, 10}, {60, 1.5, 3, 1, 3}, {30, 0, 0, 0, 0}};
    TEnergyPlant& unit = Unit("CHP", puCHP);
    for (const TCase& c : cases) {
        Pid().SetCalcPeriodLengthMinutes(c.StepMinutes);
        // The step overwrites the hours with steps in the same fields, so both must be set anew in
        // each round; otherwise the next case would convert steps as if they were hours.
        unit.SetMinimumOperatingTime(float(c.OnHours));
        unit.SetMinimumNonOperatingTime(c.OffHours);
        RunStep(&PaymentElectricityFunctions);
        EXPECT_EQ(unit.MinimumOperatingTime(), c.OnSteps) << c.StepMinutes << " " << c.OnHours;
        EXPECT_EQ(unit.MinimumNonOperatingTime(), c.OffSteps) << c.StepMinutes << " " << c.OffHours;
    }
}

TEST_F(OlderVersionSteps, SolarAndHeatPumpUnitsGetTheirKindsOutputsAndEnergyTypes)
{
    TFuels& hydrogen = Fuel("Hydrogen");
    Fuel("Power");
    // The solar units are created as CHP units, so their kind after the conversion can come only
    // from the class of their form.
    TEnergyPlant& pv = Unit("PV", puCHP, "TEUSolarVoltaicform");
    TEnergyPlant& tube = Unit("Tube", puCHP, "TEUSolarHeatTubeCollectorform");
    TEnergyPlant& pump = Unit("Pump", puElHeatPump, "TEUHeatPumpForm");
    TOperState& ps = *pump.State0();
    ps.PowerCurve().Add();
    for (int32_t j = 0; j < 2; ++j) {
        TPowerCurve& point = ps.PowerCurve().Items(j);
        point.energyTypes().Clear();
        examples::AddCurveEntry(point, "Power", 1, 0);
        // Written in small letters while the carrier is called "Heat": the entry must be matched
        // without regard to case.
        examples::AddCurveEntry(point, "heat", 0, 3);
    }
    ps.FuelOutputIDs().SetItem(0, kHeatFuelID);  // the carrier "Heat"
    // An input fuel the heat pump should not have; it is expected to be reset to 0 while the list
    // keeps its one place.
    ps.FuelInputIDs().SetItem(0, 55);
    TEnergyPlant& electrolyser = Unit("Electrolyser", puElectrolyzer);
    // The fuel name in front of the suffix is what leads the step to the fuel Hydrogen and its id.
    electrolyser.State0()->SetSingleEnergyOutputType("Hydrogen_FuelProd");
    TPowerCurve& ep = electrolyser.State0()->PowerCurve().Items(0);
    ep.energyTypes().Clear();
    examples::AddCurveEntry(ep, "Hydrogen", 0, 1);
    examples::AddCurveEntry(ep, "Power", 1, 0);
    examples::AddCurveEntry(ep, "Heat", 0, 1);
    TEnergyPlant& wind = Unit("Wind", puWindfarm);
    wind.State0()->FuelInputIDs().SetItem(0, 9);
    // Two connections that differ only in type: the one to a fuel consumer is removed and the one
    // to a store stays.
    electrolyser.Connections().Add().ConType = ctFuelOutputToFuelConsumer;
    electrolyser.Connections().Add().ConType = ctFuelOutputToStore;
    TExtCondWeather& price = Series("Price", "PR");
    TExtCondWeather& other = Series("Other", "OT");
    TPriorityPeriods& m1 = Market("M1");
    m1.SetExternID(price.UniqueID());
    // The market's price series points to another series for its prognosis and must keep that. The
    // other series is no price series and becomes its own prognosis.
    price.SetPrognosisID(other.UniqueID());
    auto& cars = NewItem<TStStorageECarsData>(Alt(), Node(Alt(), ridStorageDataCalc), 0, "TStStorageECarsData", "Cars");
    // A number in the older class, expected as the text "2.5" in the general storage.
    cars.InletCapacity = 2.5;
    // Both spellings of the mean function are to become MonthMean, while the function in front of
    // them stays.
    TEconomyData& wire = Payment(0, "Wire", "PrivateWire_EP_Exported(1)+tsmean(OT)+TSMEAN(PR)");
    TMiscFlags flags;
    flags.Include(mfGermanCHPLaw);
    wire.SetMiscFlags(flags);

    // The list ends at 4.9.412, so the expectations are not disturbed by the steps of version 5.
    ConvertAs("Kalorimax 4.9.0", "4.9.412");
    EXPECT_EQ(m1.ExternID(), price.UniqueID());
    EXPECT_EQ(pv.State0()->ProductionUnitType(), puSolarPV);
    EXPECT_EQ(pv.State0()->SingleEnergyOutputType(), "Elec_Prod");
    EXPECT_EQ(tube.State0()->ProductionUnitType(), puTubeSolarCollector);
    EXPECT_EQ(tube.State0()->SingleEnergyOutputType(), "Heat_Prod");
    EXPECT_EQ(ps.SingleEnergyOutputType(), "Heat_Prod");
    // 4.9.401: only the output fuel's entry stays, with the heat pump's production.
    const QString id = QString::number(pump.UniqueID());
    for (int32_t j = 0; j < 2; ++j) {
        const TPowerCurve& point = ps.PowerCurve().Items(j);
        ASSERT_EQ(EnergyTypeNames(point), QStringList({"heat"})) << j;
        // The production function takes the unit's id and the number of the point, so the two
        // points get ;0 and ;1.
        EXPECT_EQ(point.energyTypes().Items(0).Output().StoredValueEx(), QStringLiteral("elheatpumpprod(%1;%2)").arg(id).arg(j));
    }
    EXPECT_EQ(ps.FuelInputIDs().Count(), 1);
    EXPECT_EQ(ps.FuelInputIDs().GetItem(0), 0u);
    // 4.9.272: the electrolyser's output is the fuel Hydrogen; the others' entries go.
    EXPECT_EQ(electrolyser.State0()->FuelOutputIDs().GetItem(0), hydrogen.UniqueID());
    EXPECT_EQ(EnergyTypeNames(ep), QStringList({"Hydrogen"}));
    ASSERT_EQ(electrolyser.Connections().Count(), 1);
    EXPECT_EQ(electrolyser.Connections().Items(0).ConType, ctFuelOutputToStore);
    EXPECT_EQ(wind.State0()->FuelInputIDs().GetItem(0), 0u);
    EXPECT_EQ(wire.PaymentSelectFormular(), "PrivateWire_EP_Exported(1)+MonthMean(OT)+MonthMean(PR)");
    EXPECT_EQ(wire.MiscFlags(), TMiscFlags());
    // Looked up again by name: the object behind cars has been replaced, so that reference must
    // not be used after the conversion.
    TStStorageFuelData* carsNow = StorageNamed("Cars");
    ASSERT_NE(carsNow, nullptr);
    EXPECT_EQ(carsNow->GetInletCapacityEx(), "2.5");
    EXPECT_EQ(price.PrognosisID(), other.UniqueID());
    EXPECT_EQ(other.PrognosisID(), other.UniqueID());
    auto* eco = dynamic_cast<TecoExtCondBaseData*>(Alt().GetDataLevel0(800));
    ASSERT_NE(eco, nullptr);
    EXPECT_TRUE(eco->ShowOperationIncomeProductionGraphic());
}

// --- 5.0.070 to 5.0.380 --------------------------------------------------------------------------------------

TEST_F(OlderVersionSteps, StepsOfVersions5_0_070To5_0_357)
{
    // The short description is empty and takes the identification lines. The long one already has
    // a text, so the remark is appended to it, without a separator.
    Pid().ProjMetaInfo().Data.ShortDesc.clear();
    Pid().SetID({"Plant A", "Line 2"});
    Pid().ProjMetaInfo().Data.LongDesc = "Old";
    Pid().SetExtRem({"Remark"});
    // 5.0.198: ids become names, whole numbers only.
    TExtCondWeather& temp = Series("Temp", "T");
    TExtCondWeather& wind = Series("Wind", "W");
    const QString t = QString::number(temp.UniqueID());
    TExtCondWeather& func = Function("Func", "");
    // If the id were 12 the formula would read ts(12)+125+1.12. Only the 12 in brackets is a
    // number by itself; those inside 125 and 1.12 must not become names.
    func.SetFuncFormular("ts(" + t + ")+" + t + "5+1." + t);
    func.SetFuncFormular2Param("ts(" + QString::number(wind.UniqueID()) + ")");
    // 5.0.215
    Settings()->muMassCO2Str = "LB";
    auto& own = NewItem<TStStorageHeatData>(Alt(), Node(Alt(), ridStorageDataCalc), int32_t(kHeatFuelID), "TStStorageHeatData", "Own");
    // Only the storage with formulas of its own keeps its text. The other one's "1" is replaced by
    // the default.
    own.SetUserDefinedLossFormulars(true);
    own.SetFormularFullStorage("0.5*h");
    auto& plain = NewItem<TStStorageHeatData>(Alt(), Node(Alt(), ridStorageDataCalc), int32_t(kHeatFuelID), "TStStorageHeatData", "Plain");
    plain.SetFormularFullStorage("1");
    // The default is read before the conversion, while this object is still the project's storage.
    const QString plainDefault = plain.GetDefaultFormularForLossAtFull();
    // 5.0.278
    TEnergyPlant& farm = Unit("Farm", puWindfarm);
    farm.State0()->PowerCurve().Items(0).SetColumnEx(pvElProd, "WindPowerProdNow(7)*0.9");
    TEnergyPlant& pump = Unit("Pump", puElHeatPump);
    TOperState& ps = *pump.State0();
    ps.PowerCurve().Add();
    ps.PowerCurve().Add();
    for (int32_t j = 0; j < 3; ++j) {
        ps.PowerCurve().Items(j).SetColumnEx(pvHeatProd, QStringLiteral("ElHeatPumpProd(%1;%2)").arg(pump.UniqueID()).arg(j));
        // The first two points hold the old function with the point as second argument; the last
        // one already holds the new function, which must be left alone.
        ps.PowerCurve().Items(j).SetColumnEx(pvElCon, j == 2 ? "xyzElHeatPumpCon(2)" : QStringLiteral("elheatpumpcon(1;%1)").arg(j));
    }
    TEnergyPlant& boiler = Unit("Boiler", puBoiler);
    boiler.Connections().Add().ConType = ctFuelOutputToFuelConsumer;
    // 5.0.357
    TKVSubData* siteNode = Site();
    ASSERT_NE(siteNode, nullptr);
    auto* site = dynamic_cast<TSitedata*>(siteNode->BaseData());
    TOldSiteKeys oldSite;
    oldSite.DeliveredReturnTempMin = "45";
    oldSite.RequiredSupplyTempMin = "75";
    // The two older keys are read into the existing site, so that the step finds them as it would
    // after loading an older file.
    ReadOldKeys(oldSite, *site);
    TTransmissionData& cold = Transmission("Cold line", dtCooling);
    Pid().SetIncludeTransmissionConstraints(true);
    // The largest double marks a coordinate that is not set. A series with only its latitude set
    // gets longitude 0; one with neither keeps both marks.
    const double max = std::numeric_limits<double>::max();
    temp.SetLatitude(55.5);
    temp.SetLongitude(max);
    wind.SetLatitude(max);
    wind.SetLongitude(max);
    KXEventMessagelog().Clear();

    ConvertAs("Kalorimax 5.0.070");
    EXPECT_EQ(Pid().ProjMetaInfo().Data.ShortDesc, "Plant A\r\nLine 2");
    EXPECT_TRUE(Pid().ID().isEmpty());
    EXPECT_EQ(Pid().ProjMetaInfo().Data.LongDesc, "OldRemark");
    EXPECT_EQ(func.FuncFormular(), "ts(Temp)+" + t + "5+1." + t);
    EXPECT_EQ(func.FuncFormular2Param(), "ts(Wind)");
    EXPECT_EQ(Settings()->muMassCO2Str, "Pounds");
    // In stored formulas the decimal mark is a tab, so with a point as the mark "0.5*h" becomes
    // "0\t5*h". Taking the mark from the settings keeps the expectation right for other regional
    // formats.
    const QChar mark = FormatSettings().DecimalSeparator;
    TStStorageFuelData* ownNow = StorageNamed("Own");
    TStStorageFuelData* plainNow = StorageNamed("Plain");
    ASSERT_TRUE(ownNow && plainNow);
    EXPECT_EQ(ownNow->FormularFullStorage(), QString("0.5*h").replace(mark, '\t'));
    EXPECT_EQ(plainNow->FormularFullStorage(), QString(plainDefault).replace(mark, '\t'));
    // The new function takes no arguments, so the 7 and the factor 0.9 are both gone from the
    // text.
    EXPECT_EQ(farm.State0()->PowerCurve().Items(0).ColumnEx(pvElProd), "xyzWindPowerProdNow");
    for (int32_t j = 0; j < 3; ++j) {
        // The unit's id is dropped and the number of the point is left as the one argument.
        EXPECT_EQ(ps.PowerCurve().Items(j).ColumnEx(pvHeatProd), QStringLiteral("xyzElHeatPumpProd(%1)").arg(j));
        EXPECT_EQ(ps.PowerCurve().Items(j).ColumnEx(pvElCon), QStringLiteral("xyzElHeatPumpCon(%1)").arg(j));
    }
    // The dropped factor is logged with the unit; a text that already held the new
    // function is not.
    const QString log = LogText();
    EXPECT_TRUE(log.contains("Unit \"\"Farm\"\"") && log.contains("*0.9")) << log.toStdString();
    EXPECT_FALSE(log.contains("xyzElHeatPumpCon(2) became")) << log.toStdString();
    EXPECT_EQ(boiler.Connections().Count(), 0);
    TSitesHydraulicColl& hyd = site->HydraulicSiteDataColl();
    // Three entries replace the single pair of temperatures: the first for heat with the old
    // values, the second with a supply temperature of 80 and the third for cooling.
    ASSERT_EQ(hyd.Count(), 3);
    EXPECT_EQ(hyd.Items(0).DeliveredReturnTempMin(), "45");
    EXPECT_EQ(hyd.Items(0).RequiredSupplyTempMin(), "75");
    EXPECT_EQ(hyd.Items(0).FuelId(), kHeatFuelID);
    EXPECT_EQ(hyd.Items(1).RequiredSupplyTempMin(), "80");
    EXPECT_EQ(hyd.Items(2).FuelId(), kCoolingFuelID);
    // The cooling line was created under the heat carrier and has to move to the cooling carrier.
    EXPECT_EQ(cold.FuelId(), kCoolingFuelID);
    EXPECT_EQ(cold.TransType(), ttHydraulic);
    EXPECT_EQ(temp.Longitude(), 0);
    EXPECT_EQ(temp.Latitude(), 55.5);
    EXPECT_EQ(wind.Longitude(), max);
}

TEST_F(OlderVersionSteps, ElectrolyserTextsFollowTheThousandSeparator)
{
    TEnergyPlant& e = Unit("Electrolyser", puElectrolyzer);
    const TFormatSettings saved = FormatSettings();
    // Where the point separates thousands, the step puts a tab in its place; with a blank as
    // separator the text stays as entered.
    for (const auto& [sep, expected] : {std::pair{QChar('.'), QString("1\t500")}, {QChar(' '), QString("1.500")}}) {
        TFormatSettings fs = saved;
        fs.ThousandSeparator = sep;
        // The decimal mark is chosen to differ from the thousand separator, so the point has one
        // meaning in each round.
        fs.DecimalSeparator = sep == QChar('.') ? QChar(',') : QChar('.');
        SetFormatSettings(fs);
        e.Electrolyzer().SetElectricCapacity("1.500");
        RunStep(&ProjectDescriptionTexts);
        // The settings are global, so they are put back at once, before the expectation is
        // evaluated.
        SetFormatSettings(saved);
        EXPECT_EQ(e.Electrolyzer().ElectricCapacity(), expected);
    }
}

TEST_F(OlderVersionSteps, ABlackSeriesTakesItsPickedColourOnTheActiveList)
{
    IKXV5GraphicData* g = KXV5GraphicData();
    ASSERT_NE(g, nullptr);
    TExtCondWeather& black = Series("Black", "BL");
    black.SetColorIndex(-1);
    black.SetColor(0);
    // The index is set to -1 again after the colour, so the series is without an index whatever
    // setting the colour did to it.
    black.SetColorIndex(-1);
    const int32_t picked = black.AGetColor();
    // A result of -1 means that the picked colour has no place among the default ones. The series
    // then keeps black, 0, which is why both outcomes are accounted for below.
    const int32_t legacy = g->ExchangeColorToDefaultIndex(picked);
    RunStep(&SeriesColoursOnActiveList);
    if (legacy != -1) EXPECT_EQ(black.Color(), g->GetColor(legacy));
    else EXPECT_EQ(black.Color(), 0);
}

TEST_F(OlderVersionSteps, AlternativesTakeOverTheReferencesIdentificationUnlessChanged)
{
    Pid().SetDescription("Reference");
    FForm->Ribbon()->Action(QStringLiteral("btCreateAlternative"))->trigger();
    FForm->Ribbon()->Action(QStringLiteral("btCreateAlternative"))->trigger();
    ASSERT_EQ(KVMainList().Count(), 3);
    TKVMain& a1 = *KVMainList().Items(1);
    TKVMain& a2 = *KVMainList().Items(2);
    auto pidOf = [](TKVMain& A) { return dynamic_cast<TProjectID*>(A.GetDataLevel0(100)); };
    // The reference and the two alternatives get 15, 30 and 60 minutes, so the value found later
    // tells where it came from.
    pidOf(Alt())->SetCalcPeriodLengthMinutes(15);
    pidOf(a1)->SetCalcPeriodLengthMinutes(30);
    pidOf(a1)->SetDescription("Own");
    // A short description of its own is kept even in an alternative that takes over the rest; its
    // description "Own" is overwritten.
    pidOf(a1)->ProjMetaInfo().Data.ShortDesc = "Alt 1";
    pidOf(a2)->SetCalcPeriodLengthMinutes(60);
    // This mark is the one thing that protects the second alternative, whose 60 minutes must stay.
    pidOf(a2)->SetModifiedInAlternative(true);
    for (TKVMain* a : {&a1, &a2}) {
        // The step is run for each alternative with that alternative as the current one; the
        // reference is made current again afterwards.
        SetCurrentKVMain(a);
        TVersionConversion c;
        c.Alt = a;
        ProjectIdentFromReference(c);
    }
    SetCurrentKVMain(&Alt());
    EXPECT_EQ(pidOf(a1)->CalcPeriodLengthMinutes(), 15);
    EXPECT_EQ(pidOf(a1)->ProjMetaInfo().Data.ShortDesc, "Alt 1");
    EXPECT_EQ(pidOf(a1)->Description(), "Reference");
    EXPECT_FALSE(pidOf(a1)->ModifiedInAlternative());
    EXPECT_EQ(pidOf(a2)->CalcPeriodLengthMinutes(), 60);
}

TEST_F(OlderVersionSteps, RestrictionsOfAProjectOf5_0_349)
{
    const TDateTime start = GetExtCondCalc()->CalcStartTime(), end = GetExtCondCalc()->CalcEndTime();
    ASSERT_LT(start, end);
    TEnergyPlant& fromMarch = Unit("From March", puBoiler);
    // Dates count in days: from 1 January, 59 days are 31 + 28 and lead to 1 March outside a leap
    // year.
    fromMarch.RestrictionRecord().SetOperationalFrom(start + 59);
    TEnergyPlant& none = Unit("None", puBoiler);
    TEnergyPlant& whole = Unit("Whole", puBoiler);
    whole.RestrictionRecord().SetOperationalFrom(start);
    whole.RestrictionRecord().SetOperationalTo(end);
    auto& store = NewItem<TStStorageHeatData>(Alt(), Node(Alt(), ridStorageDataCalc), int32_t(kHeatFuelID), "TStStorageHeatData", "Store");
    // The mirror image of the first unit: an end but no start, so here the start has to follow the
    // calculation period.
    store.RestrictionRecord().SetOperationalTo(end - 10);
    auto& demand = NewItem<TDemandData>(Alt(), Node(Alt(), ridDemandCalc), int32_t(kHeatFuelID), "TDemandData", "Town");
    demand.RestrictionRecord().SetOperationalFrom(start);

    // 5.0.350 alone first (a project of 5.0.357)...
    TEnergyPlant& only350 = Unit("Only 350", puBoiler);
    only350.RestrictionRecord().SetOperationalFrom(start + 59);
    RunStep(&RestrictionPlanPeriods);
    EXPECT_TRUE(only350.GetRestrictionEnabled());
    EXPECT_TRUE(only350.GetOperationalToPlanPeriod());
    // The start differs from that of the period, so it stays a date of its own; only the missing
    // end is tied to the period and filled in.
    EXPECT_FALSE(only350.GetOperationalFromPlanPeriod());
    EXPECT_EQ(only350.RestrictionRecord().ToDate(), end);
    EXPECT_TRUE(none.GetRestrictionEnabled());
    // With neither date given nothing is filled in: the start stays 0 and the end is not tied to
    // the period.
    EXPECT_EQ(none.RestrictionRecord().FromDate(), 0);
    EXPECT_FALSE(none.GetOperationalToPlanPeriod());

    // ...then as a project of 5.0.349 gets them: 5.0.350, 5.0.357 and 5.0.380 together.
    const std::tuple<TOperationRestrictionData*, TDateTime, TDateTime> stored[] = {
        {&fromMarch.RestrictionRecord(), start + 59, 0}, {&none.RestrictionRecord(), 0, 0},
        {&whole.RestrictionRecord(), start, end},         {&store.RestrictionRecord(), 0, end - 10},
        {&demand.RestrictionRecord(), start, 0}};
    // The run above changed the restrictions of all units, so flags and dates are set back to the
    // stored state before the three steps run together.
    for (const auto& [r, from, to] : stored) {
        r->SetRestrictionEnabled(false);
        r->SetOperationalToPlanPeriod(false);
        r->SetOperationalFromPlanPeriod(false);
        r->SetOperationalFrom(from);
        r->SetOperationalTo(to);
    }
    const TVersionConversion run = ConvertAs("Kalorimax 5.0.349");
    EXPECT_TRUE(run.Ran.contains("5.0.350") && run.Ran.contains("5.0.357") && run.Ran.contains("5.0.380"));
    EXPECT_TRUE(fromMarch.GetRestrictionEnabled());
    EXPECT_TRUE(fromMarch.GetOperationalToPlanPeriod());
    EXPECT_EQ(fromMarch.GetOperationalTo(), end);
    EXPECT_EQ(fromMarch.GetOperationalFrom(), start + 59);
    // Start and end are exactly those of the period, so the restriction limits nothing and is
    // switched off.
    EXPECT_FALSE(whole.GetRestrictionEnabled());
    TStStorageFuelData* storeNow = StorageNamed("Store");
    ASSERT_NE(storeNow, nullptr);
    EXPECT_TRUE(storeNow->GetRestrictionEnabled());
    EXPECT_TRUE(storeNow->GetOperationalFromPlanPeriod());
    // A demand from exactly the start with no end: the end follows the period, and the
    // restriction then spans the whole period.
    EXPECT_FALSE(demand.GetRestrictionEnabled());
    // Without dates both bounds stay 0, which is not the period: enabled.
    EXPECT_TRUE(none.GetRestrictionEnabled());
}

// --- whole projects --------------------------------------------------------------------------------------------

TEST_F(OlderVersionSteps, APlantOfVersion4_9OpensConvertedAndReadyForCalculation)
{
    examples::TDistrictHeatingOptions options;
    options.WithStore = true;
    examples::BuildDistrictHeatingPlant(Alt(), options);
    // The plant must be ready before it is saved; only then does a failure after loading point to
    // the conversion.
    ASSERT_TRUE(Alt().ReadyForCalculation(false));
    const QString file = SaveAsVersionAndClose("plant49.kxpx", "4.9.100");
    ASSERT_FALSE(file.isEmpty());

    ASSERT_TRUE(FForm->LoadProject(file, false));
    EXPECT_TRUE(Settings()->PVersionDifferSversion);
    // 4.9.412 ran: a series that is no market's price series is its own prognosis.
    const TExtCondWeather& outdoor = examples::SeriesOfSymbol(Alt(), examples::plant::Outdoor);
    EXPECT_EQ(outdoor.PrognosisID(), outdoor.UniqueID());
    EXPECT_TRUE(Alt().ReadyForCalculation(false)) << LogText().toStdString();
}

using test::TOldFuel;

// One payment in its two spellings. Old is entered when the plant is built as version 4.9 stored
// it, Current when it is built as today, and Current is also what the conversion must produce from
// Old.
struct TPlant49Payment {
    int Group;  // 0 revenues, 1 operation expenditures
    const char *Name, *Concern, *Details, *Old, *Current;
    double Price;
};
// "Power sale" and "Gas purchase" are the plant's own (the spot series and the gas price).
const TPlant49Payment kPlant49Payments[] = {
    {0, "Power sale", "pcProductionUnit", "pdElectricityproduction", "EP(CHP)", "Output(CHP;Electricity)", 1},
    {0, "Heat sale", "pcHeatDemand", "pdInit", "HD(Town)", "Demand(Town)", 60},
    {1, "Gas purchase", "pcFuelDeliveredTO", "pdFuelConsumption", "FC(CHP;Boiler;Gas)", "Input(CHP;Boiler;Gas)",
     examples::dh::GasPrice},
    {1, "Heat production", "pcProductionUnit", "pdHeatProduction", "HP(Boiler)+HP(CHP)",
     "Output(Boiler;Heat)+Output(CHP;Heat)", 2},
    {1, "Boiler gas", "pcProductionUnit", "pdFuelConsumption", "FC(Boiler;Gas)", "Input(Boiler;Gas)", 3},
    {1, "Intraday power", "pcElectricityDeliveredTO", "pdInit", "ImportedElectricity(Intraday)", "Import(Intraday)", 100},
};

// Holds the results of one calculation by value, so that those of the first plant outlive its
// project and can be compared with those of the converted one.
struct TPlant49Figures {
    QHash<QString, double> Sums;  // the payments' annual sums
    std::array<std::array<double, 12>, 2> Heat{}, Power{};  // boiler, CHP
    std::array<double, 12> BoilerGas{}, TownHeat{}, CO2{};    // CO2: the method's kg per MWh of heat
    QString CO2Formula;
    // Counted so that two plants whose units were not found cannot pass as equal with nothing but
    // zeros.
    int UnitsFound = 0;
};

TEST_F(OlderVersionSteps, APlantOfVersion4_9CalculatesAsTheSamePlantEnteredToday)
{
    using namespace examples;
    const auto itemNamed = [this](int32_t BaseId, const QString& Name) {
        TKVBaseData* hit = nullptr;
        // Returns the first item of that name in tree order, or null. The tests of hit are needed
        // because the walk does not stop at a match.
        ForEachNodePreOrder(Node(Alt(), BaseId), [&](TKVSubData& n) {
            if (!hit && n.BaseData() && n.BaseData()->GetDataName() == Name) hit = n.BaseData();
        });
        return hit;
    };
    const TDistrictHeatingSeries& s = DistrictHeatingSeries();
    constexpr double kGasSupply = 30;  // MW, above what both units burn together
    // The same plant twice: as version 4.9 stored it, and as it is entered today.
    const auto build = [&](bool Older) {
        // Fetched on each call: the project is closed between the two builds, so a reference from
        // outside would not last.
        TKVMain& alt = Alt();
        TDistrictHeatingOptions options;
        options.WithStore = true;
        BuildDistrictHeatingPlant(alt, options);
        // The second wholesale market, priced by its own series. In 4.9 both markets
        // traded the one electricity; today the second trades a carrier of its own, which
        // the CHP (on the first market) does not produce.
        const TExtCondWeather& price =
            AddHourlySeries(alt, s.Start, "Intraday price", "INTRADAY_PRICE", "EUR/MWh", std::vector<double>(s.Spot.rbegin(), s.Spot.rend()));
        // Its price series is the spot series read backwards, so the two markets do not simply
        // share one price curve.
        auto& intraday = NewItem<TPriorityPeriods>(alt, Node(alt, ridPriorityPeriodsCalc), int32_t(kElectricityFuelID),
                                                   "TPriorityPeriods", "Intraday");
        intraday.SetMainMarketType(mmtWholesale);
        intraday.SetMarketType(mtSpotMarketUserDef);
        intraday.SetExternID(price.UniqueID());
        auto& gas = *dynamic_cast<TFuels*>(itemNamed(ridFuelDataCalc, dh::Gas));
        if (Older) {
            // 4.9 gave a fuel its supply as a delivery series of its own.
            gas.SetFuelInputType(fitTimeSeries);
            gas.SetShowAsTimeSeries(true);  // the editor's series view, which saves the deliveries
            gas.Deliveries().InsertTimeValue(s.Start, kGasSupply);
            // 4.9 let a unit fill the stores by one switch of its operation state.
            for (const QString& unit : {dh::Boiler, dh::Chp}) {
                TOperState& state = *dynamic_cast<TEnergyPlant*>(itemNamed(ridEnergyPlantCalc, unit))->State0();
                // The switch is added to the flags already set. The permission per carrier is
                // withdrawn below, so the right to fill the store can come only from the converted
                // switch.
                state.SetControlFlags(state.ControlFlags() | kCtrlAllowedToStore);
                state.SetAllowedStorage(kHeatFuelID, false);
            }
        } else {
            // 5.1.030 gives each wholesale market after the first a carrier of its own.
            auto& carrier = NewItem<TFuels>(alt, Node(alt, ridFuelDataCalc), 0, "TFuels", "Electricity_Intraday");
            intraday.SetFuelId(carrier.UniqueID());
            // 5.1.044 turns the delivery series into a "Gas Market" whose import is capped
            // by the series "Gas Supply"; the fuel itself then supplies nothing.
            const QString unit = gas.GetHeatValueChecked() ? Settings()->puFuelStr : gas.GetDefaultPowerUnit();
            // The same 30 MW for each hour of the period, where the older plant has a single entry
            // at the start. Series and capacity limits share one unit, so no factor comes between
            // them.
            auto& supply = AddHourlySeries(alt, s.Start, "Gas Supply", "Gas_Supply", unit,
                                           std::vector<double>(size_t(s.Hours()), kGasSupply));
            supply.SetUseWeekConservation(false);
            auto& market = NewItem<TPriorityPeriods>(alt, Node(alt, ridPriorityPeriodsCalc), int32_t(gas.UniqueID()),
                                                     "TPriorityPeriods", "Gas Market");
            market.SetFuelId(gas.UniqueID());
            market.SetMarketType(mtFuelMarket);
            market.SetIsMarketRestrictionsPresent(true);
            // The limit refers to the series by its symbol, so this text must agree with the
            // "Gas_Supply" given above.
            market.SetMaxImportCapacityEX("Gas_Supply(_)");
            market.SetpuMaxImportCapacityAsStr(unit);
            market.SetpuMaxExportCapacityAsStr(unit);
            gas.SetFuelInputType(fitTimesSeriesFunc);
            gas.SetFuncFormular("0");
        }
        for (const TPlant49Payment& c : kPlant49Payments) {
            // The plant brings two of the payments itself; those are changed and the missing ones
            // added, so that neither build has a payment twice.
            auto* p = dynamic_cast<TEconomyData*>(itemNamed(800, c.Name));
            if (!p) p = &NewItem<TEconomyData>(alt, Group(800, c.Group), 0, "TEconomyData", c.Name);
            test::SetCasePayment(*p, c, Older);
        }
        // The boiler's CO2 per MWh of the town's heat, by the credit method: 0.202 kg of CO2
        // per MWh of gas. 4.9 kept the factor with the fuel; today it is the gas market's,
        // and the method holds it per carrier in grams per kWh.
        auto& method = NewItem<TEnvirMethodsData>(alt, Node(alt, 750).SubData().Items(0), 0, "TEnvirMethodsData",
                                                  "Boiler CO2");
        method.SetEnvirMethod(enmCo2Credit);
        const uint32_t boilerId = itemNamed(ridEnergyPlantCalc, dh::Boiler)->UniqueID();
        method.SetHeatAndCoolProdIDs({boilerId});
        method.SetHeatAndCoolDemandIDs({itemNamed(ridDemandCalc, "Town")->UniqueID()});
        if (Older) {
            // The cast succeeds only for a fuel created while the older classes are in force,
            // which is why build(true) runs inside their guard.
            auto* old = dynamic_cast<TOldFuel*>(&gas);
            ASSERT_NE(old, nullptr);
            old->CO2Factor = 0.202;
        } else {
            auto& market = *dynamic_cast<TPriorityPeriods*>(itemNamed(ridPriorityPeriodsCalc, "Gas Market"));
            market.SetShowCO2Factor(true);
            // The tab is the decimal mark, so this is 0.202 kg per MWh. In grams per kWh it is the
            // same number, 202 g / 1000 kWh, which is what the method's factor below holds.
            market.SetCO2ImportFactorEx("0\t202");
            market.SetmuCO2Str("Kilograms");
            market.SeteuCO2perEnergyStr(gas.GetUnitName());
            TECUEnvironUnitColl units;
            TECUEnvironUnit& boiler = units.Add();
            boiler.ECUUID = boilerId;
            boiler.FuelInputArr.SetItem(0, gas.UniqueID());
            method.SetECUEnvironIDs(units);
            TEnvironFactorCollection factors;
            TEnvironFactor& factor = factors.Add();
            factor.FuelID = gas.UniqueID();
            factor.ImportFactor = 0.202;  // g/kWh
            method.SetEnvironFactors(factors);
            // The boiler's gas times the factor, divided by the town's heat and not below zero.
            // The older plant sets no formula; the conversion has to arrive at the same text.
            method.SetenvMethodFormula("max(0;(Input(Boiler;Gas)*CO2factorImport(Gas))/(Demand(Town)))");
        }
        alt.RootDataRegister().UpdateInternalData(0, 0);
    };
    const auto figures = [&] {
        TPlant49Figures r;
        for (const char* name : {"Power sale", "Heat sale", "Gas purchase", "Heat production", "Boiler gas",
                                 "Intraday power"}) {
            auto* p = dynamic_cast<TEconomyData*>(itemNamed(800, name));
            double sum = 0;
            if (p) {
                for (int32_t m = 0; m < 12; ++m) sum += p->MIncome().GetItem(m);
            }
            // A missing payment gives a value that compares equal to nothing, so it fails the
            // comparison instead of passing as a sum of 0.
            r.Sums.insert(name, p ? sum : std::nan(""));
        }
        // As the economy reports gather them: the environment methods' figures.
        auto* method = dynamic_cast<TEnvirMethodsData*>(itemNamed(750, "Boiler CO2"));
        if (method && EconomyServices().CalculateEnvirMethods && GetEconomyDataCalc()) {
            // Filled with -1 first, so that a month the calculation did not write cannot be taken
            // for a real 0.
            method->MKeyValue().Fill(-1);
            EconomyServices().CalculateEnvirMethods(*GetEconomyDataCalc());
            r.CO2Formula = method->envMethodFormula();
            for (int32_t m = 0; m < 12; ++m) r.CO2[size_t(m)] = method->MKeyValue().GetItem(m);
        }
        for (const char* name : {"Boiler gas", "Heat sale"}) {
            // Dividing the money by the price gives the energy back: at 60 per MWh an income of
            // 600 is 10 MWh of heat, and at 3 per MWh an expense of 30 is 10 MWh of gas.
            auto* p = dynamic_cast<TEconomyData*>(itemNamed(800, name));
            for (int32_t m = 0; p && m < 12; ++m)
                (QLatin1String(name) == "Heat sale" ? r.TownHeat : r.BoilerGas)[size_t(m)] =
                    std::abs(p->MIncome().GetItem(m)) / (QLatin1String(name) == "Heat sale" ? 60 : 3);
        }
        auto* units = static_cast<TEnergyPlantCalc*>(Alt().RootDataRegister().GetFromId(ridEnergyPlantCalc));
        auto* fuels = static_cast<TFuelDataCalc*>(Alt().RootDataRegister().GetFromId(ridFuelDataCalc));
        // The production figures are addressed by the position of a carrier, not by its id, so the
        // ids are translated first.
        const int32_t heat = fuels->UIDToNdx(kHeatFuelID), elec = fuels->UIDToNdx(kElectricityFuelID);
        for (int32_t u = 0; u < units->ProductionUnitCount(); ++u) {
            const QString name = units->GetProdUnit(u) ? units->GetProdUnit(u)->GetDataName() : QString();
            // These numbers are the first index of Heat and Power, boiler 0 and CHP 1; another
            // name gives -1 and is skipped.
            const int k = name == dh::Boiler ? 0 : name == dh::Chp ? 1 : -1;
            if (k < 0) continue;
            ++r.UnitsFound;
            for (int32_t m = 0; m < 12; ++m) {
                r.Heat[k][m] = units->GetMFuelProduction2(m, u, heat, fctAll);
                r.Power[k][m] = units->GetMFuelProduction2(m, u, elec, fctAll);
            }
        }
        return r;
    };

    build(false);
    ASSERT_TRUE(Alt().ReadyForCalculation(false)) << LogText().toStdString();
    ASSERT_TRUE(Alt().Calculate()) << LogText().toStdString();
    // The figures are taken before the project is closed, since they are read from its items.
    const TPlant49Figures today = figures();
    // The change mark is removed so that closing finds nothing unsaved.
    FForm->UnMarkDataChanged();
    ASSERT_TRUE(FForm->CloseBtnClick());

    {
        // Payments and fuels are written as version 4.9 wrote them.
        const test::TOlderClasses older(true);
        build(true);
    }
    const QString file = SaveAsVersionAndClose("plant49full.kxpx", "4.9.100");
    ASSERT_FALSE(file.isEmpty());

    // Through the main window: every step from 4.9.100 on runs.
    ASSERT_TRUE(FForm->LoadProject(file, false));
    EXPECT_TRUE(Settings()->PVersionDifferSversion);
    for (const TPlant49Payment& c : kPlant49Payments) {
        auto* p = dynamic_cast<TEconomyData*>(itemNamed(800, c.Name));
        ASSERT_NE(p, nullptr) << c.Name;
        // The converted text must equal the one entered by hand in today's plant, so both
        // calculations work on the same formulas.
        EXPECT_EQ(p->PaymentSelectFormular(), c.Current) << c.Name;
    }
    // The older build adds neither this market nor the carrier below, so finding them proves that
    // the conversion made them.
    EXPECT_NE(itemNamed(ridPriorityPeriodsCalc, "Gas Market"), nullptr);
    EXPECT_NE(itemNamed(ridFuelDataCalc, "Electricity_Intraday"), nullptr);
    ASSERT_TRUE(Alt().ReadyForCalculation(false)) << LogText().toStdString();
    // Older projects are switched to the MILP solver (5.1.030); the figures are compared
    // on the engine that today's plant ran.
    EXPECT_TRUE(Pid().UseMilpSolver());
    Pid().SetUseMilpSolver(false);
    ASSERT_TRUE(Alt().Calculate()) << LogText().toStdString();
    const TPlant49Figures converted = figures();

    // A tolerance that is relative for large values and absolute near zero: 0.0000001 at 0 and
    // about 0.24 at 2,400,000. A value that is not a number fails.
    const auto near = [](double A, double B) { return std::abs(A - B) <= 1e-7 * (1 + std::abs(B)); };
    ASSERT_EQ(today.UnitsFound, 2);
    ASSERT_EQ(converted.UnitsFound, 2);
    for (int k = 0; k < 2; ++k)
        for (int m = 0; m < 12; ++m) {
            EXPECT_PRED2(near, converted.Heat[k][m], today.Heat[k][m]) << "unit " << k << " month " << m;
            EXPECT_PRED2(near, converted.Power[k][m], today.Power[k][m]) << "unit " << k << " month " << m;
        }
    for (auto it = today.Sums.cbegin(); it != today.Sums.cend(); ++it)
        EXPECT_PRED2(near, converted.Sums.value(it.key()), it.value()) << it.key().toStdString();
    // By hand: the town takes its 40,000 MWh of heat, which the two units and the store give.
    double heat = 0;
    for (int k = 0; k < 2; ++k)
        for (int m = 0; m < 12; ++m) heat += converted.Heat[k][m];
    // 60 * 40,000 = 2,400,000, with a tolerance of 2.4.
    EXPECT_NEAR(std::abs(converted.Sums.value("Heat sale")), 60 * dh::AnnualHeat, 1e-6 * 60 * dh::AnnualHeat);
    // Only a lower limit, short of the town's 40,000 MWh by at most 0.04, since heat also passes
    // through the store.
    EXPECT_GT(heat, dh::AnnualHeat * (1 - 1e-6));
    EXPECT_EQ(converted.CO2Formula, today.CO2Formula);
    int boilerMonths = 0;
    for (size_t m = 0; m < 12; ++m) {
        EXPECT_PRED2(near, converted.CO2[m], today.CO2[m]) << "month " << m;
        // By hand: 0.202 kg per MWh of the boiler's gas, over the town's heat.
        EXPECT_NEAR(converted.CO2[m], 0.202 * converted.BoilerGas[m] / converted.TownHeat[m], 1e-9) << "month " << m;
        // Months without boiler gas give 0 on both sides and prove little, so at least four months
        // with gas are asked for below.
        if (converted.BoilerGas[m] > 0) ++boilerMonths;
    }
    EXPECT_GE(boilerMonths, 4);
    EXPECT_GT(std::abs(converted.Sums.value("Power sale")), 0);
}

}  // namespace
}  // namespace kx
