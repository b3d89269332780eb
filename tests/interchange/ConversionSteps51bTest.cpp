// Projects of versions 5.0.9 to 5.1.236 in the started program: fuel supplies become
// fuel markets, units get their permissions per fuel, fuel consumers become demands and
// environment methods get their factors per fuel. The legacy keys are read from object
// streams as the loader reads them.
#include "document/KVConnection.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/GraphicalComponent.h"
#include "document/ObjectStreaming.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "economy/EconomyData.h"
#include "economy/EnvironmentMethods.h"
#include "examples/PlantBuilding.h"
#include "foundation/KXEventMessagelog.h"
#include "foundation/QELVerRegDm.h"
#include "formula/KVCUtils.h"
#include "interchange/ConversionSteps51b.h"
#include "interchange/VersionConversion.h"
#include "platform/stream/Streams.h"
#include "sites/DemandData.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlant.h"
#include "units/PowerCurveData.h"
#include "app/ui/KXRibbon.h"
#include "tests/app/MainWindowFilesFixture.h"

namespace kx {

// The supply and factor keys of a fuel before 5.1.044 and 5.1.237.
class TOldFuel51Keys : public TPersistent {
    KX_STREAMED_CLASS(TOldFuel51Keys)
public:
    // Two independent groups share this record: the three CO2 keys after this flag and the primary
    // energy factor with its own flag. A test fills the group it needs and leaves the other at
    // false, 0 or empty.
    bool CO2FactorChecked = false;
    double CO2Factor = 0;
    QString muCO2Str;
    bool IsCO2FactorHeatValueUnit = false;
    bool PESfactorChecked = false;
    double PrimEnergyFactor = 0;
};
KX_DEFINE_PERSISTENT_CLASS(TOldFuel51Keys, TPersistent)
void TOldFuel51Keys::DeclareProperties(TPropertyDecl<TOldFuel51Keys>& p)
{
    // The names in quotes are the keys written to the stream, and a receiver of another class
    // finds them by these names alone. Keep their exact spelling, including the small f in
    // PESfactorChecked; renaming the C++ members is harmless, renaming the strings is not.
    p.Prop("CO2FactorChecked", &TOldFuel51Keys::CO2FactorChecked);
    p.Prop("CO2Factor", &TOldFuel51Keys::CO2Factor);
    p.Prop("muCO2Str", &TOldFuel51Keys::muCO2Str);
    p.Prop("IsCO2FactorHeatValueUnit", &TOldFuel51Keys::IsCO2FactorHeatValueUnit);
    p.Prop("PESfactorChecked", &TOldFuel51Keys::PESfactorChecked);
    p.Prop("PrimEnergyFactor", &TOldFuel51Keys::PrimEnergyFactor);
}

// The electricity factors of an environment method before 5.1.237.
class TOldMethod51Keys : public TPersistent {
    KX_STREAMED_CLASS(TOldMethod51Keys)
public:
    // Both values belong to the method, not to a fuel. The step has to turn them into the import
    // and export factor of electricity, so 2.5 and 0.5 in the tests must not change places.
    double PEFElecImport = 0;
    double PEFElecExport = 0;
};
KX_DEFINE_PERSISTENT_CLASS(TOldMethod51Keys, TPersistent)
void TOldMethod51Keys::DeclareProperties(TPropertyDecl<TOldMethod51Keys>& p)
{
    p.Prop("PEFElecImport", &TOldMethod51Keys::PEFElecImport);
    p.Prop("PEFElecExport", &TOldMethod51Keys::PEFElecExport);
}

namespace {

using examples::NewItem;
using examples::Node;

class Conversion51b : public MainWindowFiles {
protected:
    // Index 0 is the reference project and higher indexes are its alternatives. Most tests work on
    // the reference alone, hence the default.
    static TKVMain& Alt(int32_t I = 0) { return *KVMainList().Items(I); }
    static TProjectID& Pid() { return *GetProjectIDCalc()->GetData(); }
    static TDateTime Start() { return GetExtCondCalc()->CalcStartTime(); }
    // The rows of the driver's list that run Action, with the data saved by Saved.
    static TVersionConversion Run(const QString& Saved, TConversionAction Action)
    {
        // The saved version decides which rows apply. A row also applies to data saved by its own
        // version: the tests that pass 5.1.193 and 5.1.237 still expect the conversion to happen.
        Settings()->SaveVersion = Saved;
        // One action may stand in several rows, as EnvironmentFactorsPerFuel does, so every match
        // is kept, in list order. Which of them really ran can be read from Ran in the result.
        std::vector<TConversionStep> steps;
        for (const TConversionStep& s : ConversionSteps())
            if (s.Action == Action) steps.push_back(s);
        return ConvertProjectVersionWith(steps, nullptr, false);
    }
    // Old and the receiver are different classes, so the keys reach the receiver only through its
    // own reading of legacy keys. That is the path under test; setting members directly would
    // bypass it.
    template <class Old>
    static void ReadOldKeys(Old& Keys, TPersistent& Into)
    {
        TMemoryStream bytes;
        WriteObjectToStream(bytes, Keys);
        // Reading uses a second stream built from the written bytes, so it begins at the front and
        // not where writing stopped.
        TMemoryStream in(bytes.Bytes());
        ReadObjectFromStream(in, Into, true);
    }
    static TFuels& Fuel(const QString& Name, TFuelInputType Input = fitSimple, TKVMain& In = Alt())
    {
        auto& f = NewItem<TFuels>(In, Node(In, ridFuelDataCalc), 0, "TFuels", Name);
        f.SetFuelInputType(Input);
        return f;
    }
    static TEnergyPlant& Unit(const QString& Name, TProductionUnitType Type)
    {
        auto& u = NewItem<TEnergyPlant>(Alt(), Node(Alt(), ridEnergyPlantCalc), 0, "TEnergyPlant", Name);
        u.State0()->SetProductionUnitType(Type);
        return u;
    }
    static TPriorityPeriods& Market(const QString& Name, uint32_t FuelId)
    {
        // The fuel's id goes in as the third argument, where the other helpers pass 0. It ties the
        // market to its fuel, which is what makes the coal in the first test count as already
        // traded.
        return NewItem<TPriorityPeriods>(Alt(), Node(Alt(), ridPriorityPeriodsCalc), int32_t(FuelId), "TPriorityPeriods", Name);
    }
    static TEconomyData& Payment(const QString& Name, TPaymentConcernType Concern, const QString& Formula)
    {
        auto& p = NewItem<TEconomyData>(Alt(), Node(Alt(), 800).SubData().Items(1), 0, "TEconomyData", Name);
        // The payment is made under the second sub-node of node 800, but a search from node 800
        // still finds it because Named walks the whole subtree.
        p.SetPaymentType(ptPayment);
        p.SetPaymentConcernType(Concern);
        p.SetPaymentSelectFormular(Formula);
        return p;
    }
    template <class T>
    static T* Named(int32_t BaseId, const QString& Name, TKVMain& In = Alt())
    {
        // The result is the first node in pre-order that has both the name and the type T. A
        // namesake of another type fails the cast, leaves hit null and the search goes on. Null
        // means that nothing matched, which the tests use to show that an object is absent; of
        // several matches only the first is seen.
        T* hit = nullptr;
        ForEachNodePreOrder(Node(In, BaseId), [&](TKVSubData& n) {
            if (!hit && n.BaseData() && n.BaseData()->GetDataName() == Name) hit = dynamic_cast<T*>(n.BaseData());
        });
        return hit;
    }
    static TExtCondWeather* SeriesNamed(const QString& Name, TKVMain& In = Alt())
    {
        return Named<TExtCondWeather>(ridExtCondCalc, Name, In);
    }
    // A fuel consumer of the 5.1.0 form: one energy type on its first point, whose
    // input holds the consumption formula.
    static TEnergyPlant& FuelConsumer(const QString& Name, const QString& Carrier, const QString& Unit_, const QString& Formula)
    {
        TEnergyPlant& u = Unit(Name, puFuelConsumer);
        TPowerCurve& point = u.State0()->PowerCurve().Items(0);
        // The point is emptied first so that Items(0) below is certain to be the entry for Carrier
        // and not one the unit type brought along.
        point.energyTypes().Clear();
        // The carrier is given by name, not by id, so the step has to look the fuel up by that
        // name. With "Steam" and no such fuel it finds none.
        examples::AddCurveEntry(point, Carrier, 1, 0);
        TPowerCurveElement& in = point.energyTypes().Items(0).Input();
        in.SetpuAsString(Unit_);
        // The entry was added with the plain number 1 as its input; with the flag set, the formula
        // text is the consumption that the demand must take over.
        in.SetUseEX(true);
        in.SetValueEx(Formula);
        return u;
    }
    static TTimeValue Hourly(TDateTime From, const std::vector<double>& Values)
    {
        TTimeValue tv;
        // Times count in days, so one hour is 1/24. For {3, 5, 4} the values lie at From, From +
        // 1/24 and From + 2/24.
        for (size_t i = 0; i < Values.size(); ++i) tv.InsertTimeValue(From + double(i) / 24.0, Values[i]);
        return tv;
    }
    // The whole log is joined, so two contains checks can be met by different entries. They show
    // that both texts were logged, not that they share a line.
    static QString LogText() { return KXEventMessagelog().Lines().join('\n'); }
};

// --- 5.1.044 and 5.1.052 ------------------------------------------------------------------------------

TEST_F(Conversion51b, FuelSuppliesBecomeFuelMarketsWithTheirSupplySeries)
{
    // A delivery series and a CO2 factor of the fuel.
    TFuels& gas = Fuel("Gas", fitTimeSeries);
    // These three hourly values have to reappear unchanged, with the same start, in the series
    // that the step creates.
    gas.Set_Deliveries(Hourly(Start(), {3, 5, 4}));
    TOldFuel51Keys old;
    // The flag has to be set along with the number, since the market is expected to show a CO2
    // factor only where the fuel had one switched on.
    old.CO2FactorChecked = true;
    old.CO2Factor = 0.202;
    old.muCO2Str = "Kilograms";
    ReadOldKeys(old, gas);
    // Monthly amounts: January's level is the month's amount over its 744 hours.
    TFuels& wood = Fuel("Wood chips", fitMonthly);
    // The amounts are chosen for round levels: 1488 / 744 h = 2 per hour in January and 672 / (28
    // * 24) h = 1 per hour in February, each then multiplied by the fuel's thermal value.
    wood.SetMonthlyFuelAmount(1, 1488);
    wood.SetMonthlyFuelAmount(2, 672);
    TFuels& oil = Fuel("Oil", fitSimple);
    TFuels& pellets = Fuel("Pellets", fitTimesSeriesFunc);
    // A supply that is already a formula needs no series; the text goes into the market's import
    // capacity as it stands.
    pellets.SetFuncFormular("Pellet_flow(_)*2");
    // Without supply, or already traded: left alone.
    TFuels& biogas = Fuel("Biogas", fitTimesSeriesFunc);
    // A formula of "0" is also what the step leaves on a fuel it has converted. Such a fuel counts
    // as having no supply, so it gets no market.
    biogas.SetFuncFormular("0");
    // Straw has the monthly type but no amounts, and Empty has the series type but no values. The
    // type alone must not be enough to create a market.
    TFuels& straw = Fuel("Straw", fitMonthly);
    TFuels& empty = Fuel("Empty", fitTimeSeries);
    // Coal has the same input type as Oil, which does get a market. The existing market below is
    // the only difference between them.
    TFuels& coal = Fuel("Coal", fitSimple);
    TPriorityPeriods& coalMarket = Market("Coal trade", coal.UniqueID());
    coalMarket.SetMarketType(mtFuelMarket);

    // 5.1.043 is just below the row's version 5.1.044. Ran lists the version of the row, not the
    // one the data was saved by.
    const TVersionConversion run = Run("Kalorimax 5.1.043", &FuelSuppliesToMarkets);
    ASSERT_EQ(run.Ran, QStringList({"5.1.044"}));

    TExtCondWeather* gasSupply = SeriesNamed("Gas Supply");
    ASSERT_TRUE(gasSupply);
    // Blanks become underscores in the symbol, because formulas call the series by it:
    // "Gas_Supply(_)" would not work with a blank inside.
    EXPECT_EQ(gasSupply->Symbol(), "Gas_Supply");
    EXPECT_EQ(gasSupply->WeatherData().ValuesArray(), std::vector<double>({3, 5, 4}));
    EXPECT_EQ(gasSupply->WeatherData().Times().front(), Start());
    EXPECT_FALSE(gasSupply->UseWeekConservation());
    TPriorityPeriods* gasMarket = Named<TPriorityPeriods>(690, "Gas Market");
    ASSERT_TRUE(gasMarket);
    EXPECT_EQ(gasMarket->MarketType(), mtFuelMarket);
    EXPECT_EQ(gasMarket->FuelId(), gas.UniqueID());
    EXPECT_TRUE(gasMarket->IsMarketRestrictionsPresent());
    EXPECT_EQ(gasMarket->MaxImportCapacityEX(), "Gas_Supply(_)");
    // The capacity formula returns the bare numbers of the series, so the market must have the
    // unit of that series; another unit would change the amount.
    EXPECT_EQ(gasMarket->puMaxImportCapacityAsStr(), gasSupply->WeatherUnit());
    EXPECT_TRUE(gasMarket->ShowCO2Factor());
    // Written as formulas store numbers: 0.202 under any locale.
    EXPECT_EQ(gasMarket->CO2ImportFactorEx(), "0\t202");
    EXPECT_EQ(gasMarket->muCO2Str(), "Kilograms");
    // The factor counts per unit of the fuel itself; IsCO2FactorHeatValueUnit was left false in
    // the keys that were read.
    EXPECT_EQ(gasMarket->euCO2perEnergyStr(), gas.GetUnitName());
    // The supply now belongs to the market, and the fuel is set to a formula of zero. Keeping the
    // old deliveries here would state the same supply twice.
    EXPECT_EQ(gas.FuelInputType(), fitTimesSeriesFunc);
    EXPECT_EQ(gas.FuncFormular(), "0");

    TExtCondWeather* woodSupply = SeriesNamed("Wood chips Supply");
    ASSERT_TRUE(woodSupply);
    EXPECT_EQ(woodSupply->Symbol(), "Wood_chips_Supply");
    const double thermal = wood.ThermalValueInSettingUnit();
    EXPECT_DOUBLE_EQ(woodSupply->WeatherData().Value(Start()), 1488 * thermal / 744);
    // Start() + 31 falls on the first of February only if the calculation starts on the first of
    // January, and 28 days assume a year that is not a leap year.
    EXPECT_DOUBLE_EQ(woodSupply->WeatherData().Value(Start() + 31), 672 * thermal / (28 * 24));
    EXPECT_EQ(Named<TPriorityPeriods>(690, "Wood chips Market")->MaxImportCapacityEX(), "Wood_chips_Supply(_)");

    TPriorityPeriods* oilMarket = Named<TPriorityPeriods>(690, "Oil Market");
    ASSERT_TRUE(oilMarket);
    // A simple fuel has no limited supply, so its market has no import restriction. The capacity
    // is compared with that of a newly made market, which keeps the check valid if the default
    // changes.
    EXPECT_FALSE(oilMarket->IsMarketRestrictionsPresent());
    EXPECT_EQ(oilMarket->MaxImportCapacityEX(), TPriorityPeriods().MaxImportCapacityEX());
    // A file without the legacy CO2 keys (they read as -1, "true") gives no CO2 factor.
    EXPECT_FALSE(oilMarket->ShowCO2Factor());
    // The tab stands in the place of the decimal mark, so this text is 0.0, just as "0\t202" is
    // 0.202.
    EXPECT_EQ(oilMarket->CO2ImportFactorEx(), "0\t0");
    EXPECT_EQ(oilMarket->muCO2Str(), TPriorityPeriods().muCO2Str());
    EXPECT_EQ(oil.FuelInputType(), fitTimesSeriesFunc);
    EXPECT_EQ(oil.FuncFormular(), "0");
    EXPECT_EQ(Named<TPriorityPeriods>(690, "Pellets Market")->MaxImportCapacityEX(), "Pellet_flow(_)*2");
    EXPECT_EQ(pellets.FuncFormular(), "0");

    // The four fuels are searched by the name a new market would have. Coal's own market is called
    // "Coal trade", so it does not disturb the check.
    for (TFuels* f : {&biogas, &straw, &empty, &coal})
        EXPECT_FALSE(Named<TPriorityPeriods>(690, f->GetDataName() + " Market")) << f->GetDataName().toStdString();
    EXPECT_EQ(biogas.FuelInputType(), fitTimesSeriesFunc);
    EXPECT_EQ(straw.FuelInputType(), fitMonthly);
    EXPECT_EQ(empty.FuelInputType(), fitTimeSeries);
    EXPECT_EQ(coal.FuelInputType(), fitSimple);
    // Rejecting a fuel must also leave no series behind, not only no market.
    EXPECT_FALSE(SeriesNamed("Straw Supply"));
    // The built-in carriers get no market of their own.
    for (const char* carrier : {"Heat", "Electricity", "Cooling", "Process Heat"})
        EXPECT_FALSE(Named<TPriorityPeriods>(690, QString(carrier) + " Market")) << carrier;
}

TEST_F(Conversion51b, AFuelMarketTakesOverTheFuelsSymbols)
{
    TFuels& gas = Fuel("Gas", fitSimple);
    // The fuel and its symbol get different colours so that the last check can tell which one the
    // market takes: the symbol's 0x00112233 wins.
    gas.SetColor(0x00336699);
    auto& link = static_cast<TKVGraphComponent&>(gas.GetPrimaryGraphComponents().AddItem());
    link.SiteID = 7;
    link.GraphicalComponent()->SetLegacyColor(0x00112233);
    Run("Kalorimax 5.1.0", &FuelSuppliesToMarkets);
    TPriorityPeriods* market = Named<TPriorityPeriods>(690, "Gas Market");
    ASSERT_TRUE(market);
    ASSERT_EQ(market->GetPrimaryGraphComponents().Count(), 1);
    const TKVGraphComponent& copy = market->GetPrimaryGraphComponents().Items(0);
    EXPECT_EQ(copy.SiteID, 7u);
    // The copied symbol keeps its site but not its kind. It has to be marked as a market, since it
    // no longer stands for a fuel.
    EXPECT_EQ(copy.GraphicalComponent()->UnitType(), gutMarket);
    EXPECT_EQ(market->Color(), 0x00112233);
}

TEST_F(Conversion51b, WholesaleMarketsOtherThanFixedTariffsKeepOneTariffPeriod)
{
    TPriorityPeriods& spot = Market("Spot", kElectricityFuelID);
    spot.SetMarketType(mtSpotMarketUserDef);
    TPriorityPeriods& tariff = Market("Tariff", kElectricityFuelID);
    tariff.SetMarketType(mtFixedTariffsUserDef);
    // Both markets start with the same three names and three periods, which leaves the market type
    // as the only cause of a different result.
    for (TPriorityPeriods* m : {&spot, &tariff}) {
        m->SetPeriodNames({"Peak", "Shoulder", "Night"});
        for (int i = 0; i < 3; ++i) m->Periods().Add();
    }
    Run("Kalorimax 5.1.052", &SingleTariffPeriodNames);
    EXPECT_EQ(spot.Periods().Count(), 0);
    // The old names are replaced, not shortened: what remains is "Name_1" and not "Peak". The
    // period list is empty while one name is left, so the two counts differ here.
    EXPECT_EQ(spot.PeriodNames(), QStringList({"Name_1"}));
    EXPECT_EQ(tariff.Periods().Count(), 3);
    EXPECT_EQ(tariff.PeriodNames(), QStringList({"Peak", "Shoulder", "Night"}));
}

// --- 5.1.156 -------------------------------------------------------------------------------------------

TEST_F(Conversion51b, StoreAndTransmitPermissionsGoPerOutputFuel)
{
    struct TCase {
        const char* Name;
        int32_t Flags;
        bool HeatStored, HeatTransmitted;
    };
    const TCase cases[] = {{"CHP", kCtrlAllowedToStore, true, false},
                           {"Transmitting", kCtrlAllowedToTransmit, false, true},
                           {"Neither", 0, false, false}};
    std::vector<TEnergyPlant*> units;
    for (const TCase& c : cases) {
        TEnergyPlant& u = Unit(c.Name, puCHP);
        // The partial load flag is added in each case, so the flags are never zero, not even for
        // "Neither". The step has to test the single bits and not whether any flag is set.
        u.State0()->SetControlFlags(c.Flags | kCtrlPartialLoad);
        // The old flags held for the whole unit, the new permissions hold per output. Heat takes
        // them from the flags, while electricity is allowed whatever they say, so the unit needs
        // both outputs.
        u.State0()->FuelOutputIDs().SetItem(0, kHeatFuelID);
        u.State0()->FuelOutputIDs().SetItem(1, kElectricityFuelID);
        units.push_back(&u);
    }
    Run("Kalorimax 5.1.156", &PermissionsPerOutputFuel);
    for (size_t i = 0; i < units.size(); ++i) {
        const TEnergyPlant& u = *units[i];
        EXPECT_EQ(u.GetAllowedStorage(kHeatFuelID), cases[i].HeatStored) << cases[i].Name;
        EXPECT_EQ(u.GetAllowedTransmit(kHeatFuelID), cases[i].HeatTransmitted) << cases[i].Name;
        // Electricity may always be stored and transmitted.
        EXPECT_TRUE(u.GetAllowedStorage(kElectricityFuelID)) << cases[i].Name;
        EXPECT_TRUE(u.GetAllowedTransmit(kElectricityFuelID)) << cases[i].Name;
    }
}

// --- 5.1.193 -------------------------------------------------------------------------------------------

TEST_F(Conversion51b, AFuelConsumerBecomesADemandAndItsPaymentsFollow)
{
    TFuels& gas = Fuel("Gas");
    TFuels& biogas = Fuel("Biogas");
    // With its own unit switched on, Biogas is counted in Nm3. The kiln's unit "-/h" has a dash in
    // place of the fuel's unit, and the step has to fill it in to get "Nm3/h".
    biogas.SetUnitName("Nm3");
    biogas.SetUseUserUnit(true);
    // This reference is good only until the step runs, which replaces the unit by a demand. The
    // checks afterwards find the demand by name.
    TEnergyPlant& dryer = FuelConsumer("Dryer", "Gas", "MW", "P_Dryer(_)");
    // Site, operating restriction and alternative flag are set to values that a new demand would
    // not have by chance, so the checks show that they were carried over.
    dryer.SetSiteID(Site()->BaseData()->UniqueID());
    dryer.RestrictionRecord().SetRestrictionEnabled(true);
    dryer.RestrictionRecord().SetOperationalFrom(Start() + 31);
    dryer.SetModifiedInAlternative(true);
    FuelConsumer("Kiln", "Biogas", "-/h", "2");
    // The energy type names no fuel: the unit stays, and the log says so.
    TEnergyPlant& mystery = FuelConsumer("Mystery", "Steam", "MW", "1");
    // The first two formulas are known forms that are replaced as a whole, and the small i in the
    // second shows that case does not matter. The third has "*2" appended, matches neither form
    // and must stay as it is.
    TEconomyData& asUnit = Payment("Dryer gas", pctConversionUnit, "Input(Dryer;Gas)");
    TEconomyData& byInput = Payment("Dryer by input", pctUserDefined, "input(Dryer;Gas)/CalorificValue(Gas)");
    TEconomyData& other = Payment("Dryer other", pctUserDefined, "Input(Dryer;Gas)*2");
    // Switched off beforehand, so that finding it on afterwards is the work of the step.
    Pid().SetWarnFuelDemand(false);

    Run("Kalorimax 5.1.193", &FuelConsumersToDemands);

    TDemandData* demand = Named<TDemandData>(500, "Dryer");
    ASSERT_TRUE(demand);
    EXPECT_FALSE(Named<TEnergyPlant>(600, "Dryer"));
    EXPECT_EQ(demand->FuelId(), gas.UniqueID());
    EXPECT_EQ(demand->PowerUnitAsStr(), "MW");
    EXPECT_EQ(demand->DemandInputType(), ditTimesSeriesFunc);
    EXPECT_EQ(demand->FuncFormular(), "P_Dryer(_)");
    EXPECT_EQ(demand->GetSiteID(), Site()->BaseData()->UniqueID());
    EXPECT_TRUE(demand->GetRestrictionEnabled());
    EXPECT_EQ(demand->RestrictionRecord().GetOperationalFrom(), Start() + 31);
    EXPECT_TRUE(demand->ModifiedInAlternative());
    // Only a payment tied to the conversion unit changes its concern to the demand. The
    // user-defined one below keeps its concern and gets just the new formula.
    EXPECT_EQ(asUnit.PaymentConcernType(), pctDemand);
    EXPECT_EQ(asUnit.PaymentSelectFormular(), "Demand(Dryer)/UnitOfDemand(Dryer)");
    EXPECT_EQ(byInput.PaymentConcernType(), pctUserDefined);
    EXPECT_EQ(byInput.PaymentSelectFormular(), "Demand(Dryer)/UnitOfDemand(Dryer)");
    EXPECT_EQ(other.PaymentSelectFormular(), "Input(Dryer;Gas)*2");

    TDemandData* kiln = Named<TDemandData>(500, "Kiln");
    ASSERT_TRUE(kiln);
    EXPECT_EQ(kiln->PowerUnitAsStr(), "Nm3/h");
    EXPECT_EQ(kiln->FuncFormular(), "2");

    // The address is compared, not only the name: the unit has to be the same object and not a
    // copy made again.
    EXPECT_EQ(Named<TEnergyPlant>(600, "Mystery"), &mystery);
    EXPECT_FALSE(Named<TDemandData>(500, "Mystery"));
    EXPECT_TRUE(LogText().contains("\"Mystery\"") && LogText().contains("\"Steam\"")) << LogText().toStdString();
    EXPECT_TRUE(Pid().WarnFuelDemand());
    EXPECT_TRUE(Alt().FFullUpdateTimeseriesFlag);
}

TEST_F(Conversion51b, WithoutFuelConsumersTheSeriesAreNotRebuilt)
{
    TEnergyPlant& pv = Unit("PV", puSolarPV);
    TPowerCurve& point = pv.State0()->PowerCurve().Items(0);
    point.energyTypes().Clear();
    examples::AddCurveEntry(point, "Electricity", 0, 1);
    // The unit is set on the electricity column of the point and not on the energy type. The step
    // has to bring it over to the energy type's output.
    point.SetColumnUnit(pvElProd, "kW");
    // Cleared after the set-up, so that a set flag could only come from the step. The dryer test
    // expects it set once a consumer has been converted.
    Alt().FFullUpdateTimeseriesFlag = false;
    Run("Kalorimax 5.1.100", &FuelConsumersToDemands);
    EXPECT_FALSE(Alt().FFullUpdateTimeseriesFlag);
    // The photovoltaic unit's output takes the unit of its electricity column.
    EXPECT_EQ(point.energyTypes().Items(0).Output().puAsString(), "kW");
}

// --- 5.1.237 -------------------------------------------------------------------------------------------

TEST_F(Conversion51b, UserDefinedMethodFormulasGetTheLegacyFactors)
{
    TFuels& gas = Fuel("Gas");
    TOldFuel51Keys fuelKeys;
    fuelKeys.PESfactorChecked = true;
    fuelKeys.PrimEnergyFactor = 1.1;
    ReadOldKeys(fuelKeys, gas);
    TKVSubData& methods = Node(Alt(), 750).SubData().Items(0);
    struct TCase {
        const char *Old, *WithMarket, *WithoutMarket;
    };
    // Electricity placeholders are replaced only if there is an electricity market, and this
    // includes the primary energy ones, although their numbers 2.5 and 0.5 come from the method
    // itself. The placeholder of a fuel becomes its number either way, here 1.1 written as "1\t1".
    const TCase cases[] = {
        {"PEFfacImpElec*X", "2\t5*X", "PEFfacImpElec*X"},
        {"PEFfacExpElec+CO2facExpElec", "0\t5+CO2factorExport(Spot)", "PEFfacExpElec+CO2facExpElec"},
        {"CO2facImpElec", "CO2factorImport(Spot)", "CO2facImpElec"},
        {"PEFfactorFuel(Gas)*2", "1\t1*2", "1\t1*2"},
        // Exact case: an other spelling is not the placeholder.
        {"pefFacImpElec", "pefFacImpElec", "pefFacImpElec"},
    };
    // The pass without a market has to come first: the market made in the second pass stays in the
    // project, so the reverse order would give both passes one.
    for (bool withMarket : {false, true}) {
        if (withMarket) Market("Spot", kElectricityFuelID).SetMarketType(mtSpotMarketUserDef);
        std::vector<TEnvirMethodsData*> list;
        for (const TCase& c : cases) {
            // All methods share the name "M", so a search by name would find just the first. The
            // list keeps their pointers in the order of the cases.
            auto& m = NewItem<TEnvirMethodsData>(Alt(), methods, 0, "TEnvirMethodsData", "M");
            TOldMethod51Keys keys;
            keys.PEFElecImport = 2.5;
            keys.PEFElecExport = 0.5;
            ReadOldKeys(keys, m);
            m.SetIsUserdefined(true);
            m.SetenvMethodFormula(c.Old);
            list.push_back(&m);
        }
        Run("Kalorimax 5.1.200", &EnvironmentFactorsPerFuel);
        for (size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(list[i]->envMethodFormula(), withMarket ? cases[i].WithMarket : cases[i].WithoutMarket)
                << cases[i].Old << (withMarket ? " with" : " without") << " a market";
        // The methods are removed once their formulas are checked, so the next pass converts only
        // its own. The pointers in the list must not be used after this.
        for (TEnvirMethodsData* m : list) Alt().DelData(Alt().GetSubData(m), false);
    }
    EXPECT_TRUE(Pid().ProcessModuleSelected());
}

TEST_F(Conversion51b, AMethodGetsItsCoveredUnitsAndFactorsPerFuel)
{
    TFuels& gas = Fuel("Gas");
    TOldFuel51Keys fuelKeys;
    fuelKeys.PESfactorChecked = true;
    fuelKeys.PrimEnergyFactor = 1.1;
    ReadOldKeys(fuelKeys, gas);
    // 0.202 kg/MWh of gas = 0.202 g/kWh; the spot market's 400 g/kWh as it stands.
    TPriorityPeriods& gasMarket = Market("Gas Market", gas.UniqueID());
    gasMarket.SetMarketType(mtFuelMarket);
    gasMarket.SetmuCO2Str("Kilograms");
    gasMarket.SeteuCO2perEnergyStr("MWh");
    gasMarket.SetCO2ImportFactorEx("0\t202");
    gasMarket.SetCO2ExportFactorEx("");
    TPriorityPeriods& spot = Market("Spot", kElectricityFuelID);
    spot.SetMarketType(mtSpotMarketUserDef);
    spot.SetmuCO2Str("Grams");
    spot.SeteuCO2perEnergyStr("kWh");
    spot.SetCO2ImportFactorEx("400");
    // A function of time cannot become one fixed factor. The step is expected to enter 1 and to
    // log the market and the formula, unlike the empty text of the gas market, which gives 1
    // silently.
    spot.SetCO2ExportFactorEx("Grid_CO2(_)");
    TEnergyPlant& chp = examples::AddUnit(Alt(), Site()->BaseData()->UniqueID(), puCHP, "CHP", "Gas", gas.UniqueID(), 10, 5,
                                          [](TEnergyPlant& U, TPowerCurve& P) {
                                              examples::AddCurveEntry(P, "Electricity", 0, 3);
                                              // The second output needs its fuel id at index 1.
                                              // Without it the step could not recognise that
                                              // output as electricity.
                                              U.State0()->FuelOutputIDs().SetItem(1, kElectricityFuelID);
                                          });
    ASSERT_EQ(chp.GetOutputFuels().size(), 2u);
    // An id that no object of the project is meant to have; it plays a unit that was deleted while
    // the method still lists it.
    const uint32_t gone = 123456;

    TKVSubData& methods = Node(Alt(), 750).SubData().Items(0);
    auto& co2 = NewItem<TEnvirMethodsData>(Alt(), methods, 0, "TEnvirMethodsData", "CO2 reference");
    co2.SetEnvirMethod(enmCO2reference);
    auto& pef = NewItem<TEnvirMethodsData>(Alt(), methods, 0, "TEnvirMethodsData", "PEF credit");
    pef.SetEnvirMethod(enmPEFCredit);
    TOldMethod51Keys keys;
    keys.PEFElecImport = 2.5;
    keys.PEFElecExport = 0.5;
    ReadOldKeys(keys, pef);
    for (TEnvirMethodsData* m : {&co2, &pef}) m->SetHeatAndCoolProdIDs({chp.UniqueID(), gone});

    Run("Kalorimax 5.1.237", &EnvironmentFactorsPerFuel);

    for (TEnvirMethodsData* m : {&co2, &pef}) {
        const TECUEnvironUnitColl& units = m->ECUEnvironIDs();
        ASSERT_EQ(units.Count(), 2) << m->GetDataName().toStdString();
        EXPECT_EQ(units.Items(0).ECUUID, chp.UniqueID());
        EXPECT_EQ(IdListOf(units.Items(0).FuelInputArr), std::vector<uint32_t>({gas.UniqueID()}));
        // The CHP takes in gas only, so its electricity input is empty. Its heat output shows up
        // in none of the three lists.
        EXPECT_EQ(IdListOf(units.Items(0).ElecInputArr), std::vector<uint32_t>());
        EXPECT_EQ(IdListOf(units.Items(0).ElecOutputArr), std::vector<uint32_t>({kElectricityFuelID}));
        // A unit that no longer exists keeps only its id.
        EXPECT_EQ(units.Items(1).ECUUID, gone);
        // The array has one entry although IdListOf returns no id, so an unused list is not an
        // array of length zero. Compare ids through IdListOf and not through Count.
        EXPECT_EQ(units.Items(1).FuelInputArr.Count(), 1);
        EXPECT_EQ(IdListOf(units.Items(1).FuelInputArr), std::vector<uint32_t>());
        // The order matters for the checks below: gas comes first, then electricity. The missing
        // unit adds no factor of its own.
        ASSERT_EQ(m->EnvironFactors().Count(), 2);
        EXPECT_EQ(m->EnvironFactors().Items(0).FuelID, gas.UniqueID());
        EXPECT_EQ(m->EnvironFactors().Items(1).FuelID, kElectricityFuelID);
        EXPECT_TRUE(m->envMethodFormula().contains("CHP")) << m->envMethodFormula().toStdString();
    }
    const TEnvironFactor& co2Gas = co2.EnvironFactors().Items(0);
    const TEnvironFactor& co2Elec = co2.EnvironFactors().Items(1);
    // The market's number passes through a change of units, so a small tolerance is allowed; exact
    // equality could fail through rounding alone.
    EXPECT_NEAR(co2Gas.ImportFactor, 0.202, 1e-12);
    // An empty export text is a factor never entered: 1, without a warning.
    EXPECT_EQ(co2Gas.ExportFactor, 1);
    EXPECT_NEAR(co2Elec.ImportFactor, 400, 1e-9);
    EXPECT_EQ(co2Elec.ExportFactor, 1);
    EXPECT_TRUE(LogText().contains("\"Spot\"") && LogText().contains("Grid_CO2(_)")) << LogText().toStdString();
    EXPECT_FALSE(LogText().contains("\"Gas Market\"")) << LogText().toStdString();
    // A fuel had a single primary energy factor, so 1.1 serves for import and export alike.
    // Electricity had two in the method and keeps them apart as 2.5 and 0.5.
    EXPECT_DOUBLE_EQ(pef.EnvironFactors().Items(0).ImportFactor, 1.1);
    EXPECT_DOUBLE_EQ(pef.EnvironFactors().Items(0).ExportFactor, 1.1);
    EXPECT_DOUBLE_EQ(pef.EnvironFactors().Items(1).ImportFactor, 2.5);
    EXPECT_DOUBLE_EQ(pef.EnvironFactors().Items(1).ExportFactor, 0.5);

    // The range entry after 5.1.237 calls the step again, which then changes nothing.
    const TVersionConversion again = Run("Kalorimax 5.1.240", &EnvironmentFactorsPerFuel);
    // Data saved by 5.1.240 is past the row of 5.1.237, so only the later row applies. The counts
    // below would be 4 if the step appended its entries again.
    EXPECT_EQ(again.Ran, QStringList({"5.1.262"}));
    EXPECT_EQ(co2.ECUEnvironIDs().Count(), 2);
    EXPECT_EQ(co2.EnvironFactors().Count(), 2);
}

// --- alternatives and whole projects -------------------------------------------------------------------

TEST_F(Conversion51b, AProjectOf5_1_0OpensWithMarketsSeriesAndDemandsOfTheReferencesIds)
{
    TFuels& gas = Fuel("Gas", fitTimeSeries);
    gas.Set_Deliveries(Hourly(Start(), {3, 5, 4}));
    // A series delivery is saved while the fuel shows it as a series.
    gas.SetShowAsTimeSeries(true);
    Fuel("Oil", fitSimple);
    FuelConsumer("Dryer", "Gas", "MW", "P_Dryer(_)");
    Payment("Dryer gas", pctConversionUnit, "Input(Dryer;Gas)");
    // The alternative is created after all objects exist, so it starts with the same fuels,
    // consumer and payment as the reference.
    FForm->Ribbon()->Action(QStringLiteral("btCreateAlternative"))->trigger();
    ASSERT_EQ(KVMainList().Count(), 2);
    // The alternative is made current while its deliveries are changed, and the reference is made
    // current again before saving.
    SetCurrentKVMain(&Alt(1));
    // The alternative delivers other amounts of gas.
    Named<TFuels>(400, "Gas", Alt(1))->Set_Deliveries(Hourly(Start(), {6, 6, 6}));
    SetCurrentKVMain(&Alt());

    // The project is closed here, so gas and any other reference from before is no longer usable.
    // Everything below is looked up again by name in the loaded project.
    const QString file = SaveAsVersionAndClose("plant510.kxpx", "5.1.0");
    ASSERT_FALSE(file.isEmpty());
    ASSERT_TRUE(FForm->LoadProject(file, false));
    ASSERT_EQ(KVMainList().Count(), 2);

    // A missing object gives 0. Two missing demands would therefore compare as equal, which is why
    // the reference's id is first checked to differ from 0.
    const auto idOf = [](TKVBaseData* D) { return D ? D->UniqueID() : 0u; };
    TExtCondWeather* refSupply = SeriesNamed("Gas Supply", Alt(0));
    TExtCondWeather* altSupply = SeriesNamed("Gas Supply", Alt(1));
    ASSERT_TRUE(refSupply && altSupply);
    EXPECT_EQ(altSupply->UniqueID(), refSupply->UniqueID());
    EXPECT_EQ(altSupply->WeatherData().ValuesArray(), std::vector<double>({6, 6, 6}));
    // The series differs from the reference in its values, {6, 6, 6} against {3, 5, 4}, and so
    // counts as modified. The markets name the series only by its symbol, which is the same in
    // both, so they stay unmodified.
    EXPECT_TRUE(altSupply->ModifiedInAlternative());
    for (const char* name : {"Gas Market", "Oil Market"}) {
        TPriorityPeriods* ref = Named<TPriorityPeriods>(690, name, Alt(0));
        TPriorityPeriods* alt = Named<TPriorityPeriods>(690, name, Alt(1));
        ASSERT_TRUE(ref && alt) << name;
        EXPECT_EQ(alt->UniqueID(), ref->UniqueID()) << name;
        EXPECT_FALSE(alt->ModifiedInAlternative()) << name;
    }
    for (int32_t a = 0; a < 2; ++a) {
        EXPECT_FALSE(Named<TEnergyPlant>(600, "Dryer", Alt(a))) << "alternative " << a;
        EXPECT_EQ(Named<TEconomyData>(800, "Dryer gas", Alt(a))->PaymentSelectFormular(), "Demand(Dryer)/UnitOfDemand(Dryer)");
    }
    EXPECT_NE(idOf(Named<TDemandData>(500, "Dryer", Alt(0))), 0u);
    EXPECT_EQ(idOf(Named<TDemandData>(500, "Dryer", Alt(1))), idOf(Named<TDemandData>(500, "Dryer", Alt(0))));
}

}  // namespace
}  // namespace kx
