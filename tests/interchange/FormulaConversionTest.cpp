// Projects saved before 5.0.990 in the started program: their payments, environment
// methods and key figures come in the current formula language, items named like the
// new formula words are renamed, and the energy carriers become built-in fuels.
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "economy/EcoExtCondBaseData.h"
#include "economy/EconomyData.h"
#include "economy/EnvironmentMethods.h"
#include "economy/PaymentCheck.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/PlantBuilding.h"
#include "foundation/QELVerRegDm.h"
#include "formula/KVCUtils.h"
#include "interchange/FormulaRewriting.h"
#include "interchange/VersionConversion.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/stream/Filer.h"
#include "platform/stream/TypInfo.h"
#include "sites/DemandData.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "sites/SiteData.h"
#include "sites/TransmissionData.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlant.h"
#include "units/StStorageFuelData.h"
#include "tests/interchange/OlderStoredClasses.h"
#include "tests/app/MainWindowFilesFixture.h"

#include <QtCore/QHash>

#include <cmath>

namespace kx {
namespace {

using examples::NewItem;
using examples::Node;

using TOlderPayments = test::TOlderClasses;

// Fixture for conversions run in place: the tests put older items into the first alternative,
// convert them with ConvertAs, and look again at the same objects. Only the 5.0.9 test goes
// through a saved file and the complete load.
class FormulaConversion : public MainWindowFiles {
protected:
    // Looked up anew on each call, so after a project has been closed and another loaded it leads
    // to the new one. References taken from the earlier project must not be used past that point.
    static TKVMain& Alt() { return *KVMainList().Items(0); }
    static TProjectID& Pid() { return *GetProjectIDCalc()->GetData(); }
    static TKVSubData& Group(int32_t BaseId, int32_t Index) { return Node(Alt(), BaseId).SubData().Items(Index); }
    // The driver on the list's steps up to 5.1.027: the later ones (a carrier per
    // market, energy-type curves, the MILP solver) change what these steps made.
    TVersionConversion ConvertAs(const QString& Saved)
    {
        // The driver chooses the steps by this stored version. A step also runs when its threshold
        // equals the version: saved by 5.0.990 still runs step 5.0.990, saved by 5.0.991 no longer
        // does.
        Settings()->SaveVersion = Saved;
        std::vector<TConversionStep> steps;
        for (const TConversionStep& s : ConversionSteps()) {
            steps.push_back(s);
            // The test for the end comes after the push, so step 5.1.027 itself is still in the
            // list. This relies on the steps standing in ascending order.
            if (QLatin1String(s.Threshold) == QLatin1String("5.1.027")) break;
        }
        return ConvertProjectVersionWith(steps, nullptr, false);
    }
    // Searches depth first and returns the first hit; Parent itself is not compared. The
    // comparison is exact in case, so "heat" and "Heat" are two different items here. Returns null
    // if nothing matches.
    static TKVSubData* NodeNamed(TKVSubData& Parent, const QString& Name)
    {
        for (int32_t i = 0; i < Parent.SubData().Count(); ++i) {
            TKVSubData& n = Parent.SubData().Items(i);
            if (n.GetName() == Name) return &n;
            if (TKVSubData* below = NodeNamed(n, Name)) return below;
        }
        return nullptr;
    }
    template <class T>
    static T& Named(int32_t BaseId, const QString& Name)
    {
        // A missing name and an item of another class both end as null here and throw with the
        // name, so the caller gets a usable reference or a readable failure.
        TKVSubData* n = NodeNamed(Node(Alt(), BaseId), Name);
        T* item = n ? dynamic_cast<T*>(n->BaseData()) : nullptr;
        if (!item) throw std::runtime_error(("no item " + Name).toStdString());
        return *item;
    }
    // Lists direct children only, unlike NodeNamed, which goes down the whole tree.
    static QStringList NamesBelow(int32_t BaseId)
    {
        QStringList names;
        ForEach(BaseId, [&](TKVBaseData& d) { names << d.GetDataName(); });
        return names;
    }
    static void ForEach(int32_t BaseId, const std::function<void(TKVBaseData&)>& Visit)
    {
        TKVSubData& n = Node(Alt(), BaseId);
        // Nodes that carry no data object are passed over, so Visit can take a reference.
        for (int32_t i = 0; i < n.SubData().Count(); ++i)
            if (TKVBaseData* d = n.SubData().Items(i).BaseData()) Visit(*d);
    }
    TEconomyData& Payment(int32_t GroupIndex, const QString& Name, const QString& Formula)
    {
        auto& p = NewItem<TEconomyData>(Alt(), Group(800, GroupIndex), 0, "TEconomyData", Name);
        p.SetPaymentType(ptPayment);
        p.SetPaymentSelectFormular(Formula);
        return p;
    }
    // A formula compiles on the payment symbols of the current alternative (with the
    // functions of Method for an environment method).
    static bool Compiles(const QString& Formula, TEnvirMethodsData* Method = nullptr)
    {
        TPaymentCheckExpressionScope check;
        TKXArtExpression& x = check.Expression();
        // The method's functions have to be known to the expression before Test runs, or a formula
        // that uses them would not compile.
        if (Method) SetUpEnvironmentMethodSymbols(x, Method);
        x.SetSilent(true);
        // Formulas are stored with a tab as decimal mark. They are put into the form of the
        // current format settings first: "Input(CHP;Boiler;Gas)*0\t2" is tested as "...*0.2" under
        // a point.
        return x.Test(FormulaFromStorage(Formula));
    }
};

// --- the 5.0.9 project: formulas that compile and sum as today's --------------------------------------

struct TPaymentCase {
    int Group;  // 0 revenues, 1 operation expenditures
    // Old is the formula as the older project holds it, Current the exact text expected after
    // loading. Today's project is built with the current formulas, so both projects should reach
    // the same sums.
    const char *Name, *Concern, *Details, *Old, *Current;
    double Price;
    TPaymentConcernType Type;
};
// "Power sale" and "Gas purchase" are the plant's own (priced by the spot series and the
// gas price).
const TPaymentCase kPayments[] = {
    {0, "Power sale", "pcProductionUnit", "pdElectricityproduction", "EP(CHP)", "Output(CHP;Electricity)", 1,
     pctConversionUnit},
    {0, "Pool export", "pcElectricityDeliveredFROM", "pdInit", "ExportedElectricity(All Markets;All Periods)",
     "Export(Spot market)+Export(Tariff)", 1, pctUserDefined},
    {0, "Heat sale", "pcHeatDemand", "pdInit", "HD(Town)", "Demand(Town)", 60, pctDemand},
    {1, "Gas purchase", "pcFuelDeliveredTO", "pdFuelConsumption", "FC(CHP;Boiler;Gas)", "Input(CHP;Boiler;Gas)",
     examples::dh::GasPrice, pctImport},
    {1, "Heat production", "pcProductionUnit", "pdHeatProduction", "HP(Boiler)+HP(CHP)",
     "Output(Boiler;Heat)+Output(CHP;Heat)", 2, pctConversionUnit},
    {1, "Grid power", "pcElectricityDeliveredTO", "pdInit", "ImportedElectricity(Spot market)", "Import(Spot market)",
     100, pctImport},
    {1, "Maintenance", "pcFixed", "pdInit", "1/12/(TimestepsInMonth)", "1/12/(TimestepsInMonth)", 1200, pctFixed},
    {1, "Rejected heat", "pcUserDefined", "pdInit", "HeatRejection(Site 1)", "Rejection(Heat;Site 1)", 5, pctUserDefined},
};

// Today's project supplies the reference sums. The same plant is then built with older formulas,
// saved as 5.0.9, loaded with the conversion and calculated again. Texts and types are compared
// first, then the sums, which also shows that a rewritten formula means the same and does not
// merely compile.
TEST_F(FormulaConversion, AProjectOf5_0_9CompilesAndSumsAsTheSameProjectWithTodaysFormulas)
{
    using namespace examples;
    // The same plant twice: once entered today, once as 5.0.9 wrote it.
    const auto build = [](bool Older) {
        TKVMain& alt = Alt();
        BuildDistrictHeatingPlant(alt, {});
        // The conversion gives a price series only to pool payments on an automatic spot market,
        // so the plant's market has to be of that type for "Pool export".
        Named<TPriorityPeriods>(690, "Spot market").SetMarketType(mtSpotMarketAuto);
        // A second market beside the spot market, so that "All Markets" in the older export
        // formula has to be written out as a sum of two calls, Export(Spot market)+Export(Tariff).
        auto& tariff = NewItem<TPriorityPeriods>(alt, Node(alt, ridPriorityPeriodsCalc), int32_t(kElectricityFuelID),
                                                 "TPriorityPeriods", "Tariff");
        tariff.SetMainMarketType(mmtWholesale);
        tariff.SetMarketType(mtFixedTariffsAuto);
        tariff.SetPeriodNames({"Peak", "Night"});
        for (const TPaymentCase& c : kPayments) {
            // "Power sale" and "Gas purchase" already exist in the plant and are changed in place.
            // Adding them again would leave two payments of one name, of which NodeNamed finds
            // only the first.
            TKVSubData* n = NodeNamed(Group(800, c.Group), c.Name);
            auto* p = n ? dynamic_cast<TEconomyData*>(n->BaseData())
                        : &NewItem<TEconomyData>(alt, Group(800, c.Group), 0, "TEconomyData", c.Name);
            test::SetCasePayment(*p, c, Older);
            if (QLatin1String(c.Name) == "Pool export") {
                p->SetPoolFlag(true);
                p->SetPriceAsTS(true);
                p->SetPriceAsTSString(Older ? "" : "SPOT(_)");
            }
        }
        auto* base = dynamic_cast<TecoExtCondBaseData*>(alt.GetDataLevel0(800));
        TRatioType& ratio = base->Ratios().Add();
        ratio.SetName("Heat share of the CHP unit");
        ratio.SetFormula(Older ? "HP(CHP)/HD(Town)" : "Output(CHP;Heat)/Demand(Town)");
        auto& env = NewItem<TEnvironmentdata>(alt, Node(alt, 750), 2, "TEnvironmentdata", "Gas CO2");
        env.SetPaymentType(ptEnvironment);
        // 0\t2 is 0.2 in the stored form. The conversion has to replace the call and leave the
        // number with its tab untouched.
        env.SetPaymentSelectFormular(Older ? "FC(CHP;Boiler;Gas)*0\t2" : "Input(CHP;Boiler;Gas)*0\t2");
        auto& method = NewItem<TEnvirMethodsData>(alt, Node(alt, 750).SubData().Items(0), 0, "TEnvirMethodsData",
                                                  "Gas per heat");
        method.SetenvMethodFormula(Older ? "FC(Boiler;Gas)/HD(Town)" : "Input(Boiler;Gas)/Demand(Town)");
        // The IDs name the same boiler and town as the formula does.
        method.SetHeatAndCoolProdIDs({Named<TKVBaseData>(600, "Boiler").UniqueID()});
        method.SetHeatAndCoolDemandIDs({Named<TKVBaseData>(500, "Town").UniqueID()});
        // A user-defined method keeps its own formula after 5.1.237, which writes the others anew.
        auto& own = NewItem<TEnvirMethodsData>(alt, Node(alt, 750).SubData().Items(0), 0, "TEnvirMethodsData",
                                               "Own gas per heat");
        own.SetIsUserdefined(true);
        // Both methods start from the same formula and differ in the user-defined flag, so what
        // differs between them after loading comes from that flag.
        own.SetenvMethodFormula(method.envMethodFormula());
        alt.RootDataRegister().UpdateInternalData(0, 0);
    };
    // Adds the twelve monthly values of each payment and files them by name, since the payments of
    // the two projects are different objects. A payment that is not found counts as 0.
    const auto annualSums = [] {
        QHash<QString, double> sums;
        for (const TPaymentCase& c : kPayments) {
            TKVSubData* n = NodeNamed(Group(800, c.Group), c.Name);
            auto* p = n ? dynamic_cast<TEconomyData*>(n->BaseData()) : nullptr;
            double s = 0;
            for (int32_t m = 0; p && m < 12; ++m) s += p->MIncome().GetItem(m);
            sums.insert(c.Name, s);
        }
        return sums;
    };

    build(false);
    ASSERT_TRUE(Alt().Calculate());
    // The sums are held by value and so outlast the closing of this project.
    const QHash<QString, double> today = annualSums();
    // Nothing of this build is to be kept, so its changed mark is taken off before closing.
    FForm->UnMarkDataChanged();
    ASSERT_TRUE(FForm->CloseBtnClick());

    {
        // The older classes are in force only while the older project is built. Today's project
        // above is built without them, and saving and loading come after their scope has ended.
        TOlderPayments older;
        build(true);
    }
    // 5.0.9 counts as older than 5.0.990, as the last part is compared as a number, 9 against 990.
    // Loading runs the whole list of steps, not the shortened one of ConvertAs, so effects of
    // steps after 5.1.027 show here too.
    const QString file = SaveAsVersionAndClose("plant509.kxpx", "5.0.9");
    ASSERT_FALSE(file.isEmpty());
    ASSERT_TRUE(FForm->LoadProject(file, false));

    for (const TPaymentCase& c : kPayments) {
        SCOPED_TRACE(c.Name);
        auto& p = *dynamic_cast<TEconomyData*>(NodeNamed(Group(800, c.Group), c.Name)->BaseData());
        EXPECT_EQ(p.PaymentSelectFormular(), c.Current);
        EXPECT_EQ(p.PaymentConcernType(), c.Type);
        // The older field ends on the same value for every payment; from then on the new concern
        // type alone tells them apart.
        EXPECT_EQ(p.PaymentConcern(), yyy);
        EXPECT_TRUE(Compiles(p.PaymentSelectFormular()));
        EXPECT_EQ(p.GetLocalStatus(QString(), QString(), true), stOk);
    }
    auto& sale = Named<TEconomyData>(800, "Power sale");
    // The older detail decides the side of the unit: electricity production becomes output, and
    // the fuel consumption of the gas purchase becomes input.
    EXPECT_EQ(sale.ConversionDetailType(), cdtOutPut);
    EXPECT_EQ(Named<TEconomyData>(800, "Gas purchase").ConversionDetailType(), cdtInput);
    // The pool payment on the automatic spot market is priced by the market's series.
    EXPECT_EQ(Named<TEconomyData>(800, "Pool export").PriceAsTSString(), "SPOT(_)");
    auto* base = dynamic_cast<TecoExtCondBaseData*>(Alt().GetDataLevel0(800));
    ASSERT_EQ(base->Ratios().Count(), 1);
    // Both calls of the quotient are rewritten, HP(CHP) to Output(CHP;Heat) and HD(Town) to
    // Demand(Town); the item names and the division stay.
    EXPECT_EQ(base->Ratios().Items(0).Formula(), "Output(CHP;Heat)/Demand(Town)");
    EXPECT_TRUE(base->FormularsOk(true));
    auto& env = Named<TEconomyData>(750, "Gas CO2");
    EXPECT_EQ(env.PaymentSelectFormular(), "Input(CHP;Boiler;Gas)*0\t2");
    EXPECT_EQ(env.GetLocalStatus(QString(), QString(), true), stOk);
    auto& method = Named<TEnvirMethodsData>(750, "Gas per heat");
    // This method is not user-defined, so its text is written anew from its fields. The
    // expectation therefore comes from the same builder and not from a fixed text.
    EXPECT_EQ(method.envMethodFormula(), BuildEnvirMethodFormula(method.EnvirMethod(), method));
    EXPECT_FALSE(method.IsUserdefined());
    EXPECT_TRUE(Compiles(method.envMethodFormula(), &method));
    auto& own = Named<TEnvirMethodsData>(750, "Own gas per heat");
    // The user's own method is only translated word by word: FC becomes Input and HD becomes
    // Demand.
    EXPECT_EQ(own.envMethodFormula(), "Input(Boiler;Gas)/Demand(Town)");
    EXPECT_TRUE(own.IsUserdefined());
    EXPECT_TRUE(Compiles(own.envMethodFormula(), &own));

    // Older projects are switched to the MILP solver (5.1.030); the sums are compared
    // on the engine that today's project ran. The older power curves hold their columns
    // as single floats, which the converted curves take over.
    EXPECT_TRUE(Pid().UseMilpSolver());
    Pid().SetUseMilpSolver(false);
    ASSERT_TRUE(Alt().Calculate());
    const QHash<QString, double> converted = annualSums();
    for (const TPaymentCase& c : kPayments) {
        SCOPED_TRACE(c.Name);
        // The tolerance is relative with a small absolute part, so that a sum of 0 has some room
        // as well. For the heat sale of 60 * 40,000 = 2,400,000 it allows about 0.24.
        EXPECT_NEAR(converted.value(c.Name), today.value(c.Name), 1e-7 * (1 + std::abs(today.value(c.Name))));
    }
    // By hand: the town takes its 40,000 MWh of heat, which the two units produce.
    EXPECT_NEAR(std::abs(converted.value("Heat sale")), 60 * dh::AnnualHeat, 1e-6 * 60 * dh::AnnualHeat);
    EXPECT_NEAR(std::abs(converted.value("Heat production")), 2 * dh::AnnualHeat, 1e-6 * 2 * dh::AnnualHeat);
    // The formula spreads 1/12 over the time steps of a month, so each month adds up to 1/12 and
    // the year to 1. Times the price of 1200 this gives 1200.
    EXPECT_NEAR(std::abs(converted.value("Maintenance")), 1200, 1e-6);
    // No simple hand figure exists for the two electricity sales. They must at least differ from
    // 0, or the comparison above could pass with two empty results.
    EXPECT_GT(std::abs(converted.value("Power sale")), 0);
    EXPECT_GT(std::abs(converted.value("Pool export")), 0);
}

// --- step 5.0.990 on its own ----------------------------------------------------------------------------

TEST_F(FormulaConversion, TheEconomyStepMapsTheOlderConcernsOfEveryPayment)
{
    struct TConcern {
        TPaymentConcern Old;
        TPaymentConcernType New;
    };
    // One payment is made for each row, and the row's index links the payment to its expected type
    // in the loop after the conversion.
    const TConcern concerns[] = {
        {pcFuelDeliveredTO, pctImport},        {pcElectricityDeliveredFROM, pctExport},
        {pcElectricityDeliveredTO, pctImport}, {pcTradedElectricity, pctStorage},
        {xxx, pctStorage},                     {pcProductionUnit, pctConversionUnit},
        {pcHeatDemand, pctDemand},             {pcProcessHeatDemand, pctDemand},
        {pcElectricityDemand, pctDemand},      {pcCoolingDemand, pctDemand},
        {yyy, pctStorage},                     {pcFixed, pctFixed},
        {pcUserDefined, pctUserDefined},
    };
    struct TDetail {
        TProductionDetails Old;
        TConversionDetailType New;
    };
    // Details are paired with the concerns by index only, to save payments. Row 0 joins a fuel
    // delivery with heat production, so the detail is mapped whatever the concern is. There are
    // twelve details for thirteen concerns; the last payment has none.
    const TDetail details[] = {
        {pdHeatProduction, cdtOutPut},  {pdProcessHeatProduction, cdtOutPut}, {pdElectricityproduction, cdtOutPut},
        {pdCoolingProduction, cdtOutPut}, {pdElConsumption, cdtInput},        {pdFuelConsumption, cdtInput},
        {pdHeatConsumption, cdtInput},  {pdHoursOfOperation, cdtHoursOfProduction}, {pdTurnOns, cdtTurnOns},
        {pdTurnOffs, cdtTurnOffs},      {pdElCapacity, cdtFullLoadHours},     {pdInit, cdtFullLoadHours},
    };
    // A payment group: its members are converted, the group keeps its fields.
    auto& group = NewItem<TEconomyData>(Alt(), Group(800, 0), 1, "TEconomyData", "Group");
    group.SetPaymentType(ptPaymentGroup);
    // An older word that would turn into Demand(Town) if the step treated the group like a
    // payment.
    group.SetPaymentSelectFormular("HD(Town)");
    std::vector<TEconomyData*> payments;
    for (size_t i = 0; i < std::size(concerns); ++i) {
        // The payments hang below the group and not directly below the revenues, so the step has
        // to go down into groups to reach them.
        auto& p = NewItem<TEconomyData>(Alt(), *Alt().GetSubData(&group), 0, "TEconomyData", QString("P%1").arg(i));
        p.SetPaymentType(ptPayment);
        p.SetPaymentConcern(concerns[i].Old);
        p.SetPaymentConcernType(pctStorage);  // the loaded default of a file without the key
        p.SetConversionDetailType(cdtFullLoadHours);
        if (i < std::size(details)) p.SetProductionDetails(details[i].Old);
        payments.push_back(&p);
    }
    // Pool payments take the price series of an automatic spot market they name.
    TExtCondWeather& series = examples::AddHourlySeries(Alt(), 46023, "Spot price", "SpotPrice", "EUR/MWh", {1, 2});
    auto& spot = NewItem<TPriorityPeriods>(Alt(), Node(Alt(), ridPriorityPeriodsCalc), int32_t(kElectricityFuelID),
                                           "TPriorityPeriods", "Spot");
    spot.SetMainMarketType(mmtWholesale);
    spot.SetMarketType(mtSpotMarketAuto);
    // The market finds its prices through the ID of the series. The converted price text uses the
    // series' symbol SpotPrice, not its title "Spot price" and not the market's name.
    spot.SetExternID(series.UniqueID());
    auto& lost = NewItem<TPriorityPeriods>(Alt(), Node(Alt(), ridPriorityPeriodsCalc), int32_t(kElectricityFuelID),
                                           "TPriorityPeriods", "Lost");
    lost.SetMainMarketType(mmtWholesale);
    lost.SetMarketType(mtSpotMarketAuto);
    // An automatic market without a series: its pool payment is expected to get the constant
    // "0(_)" as price.
    lost.SetExternID(0);
    TEconomyData& pool = Payment(0, "Pool", "ExportedElectricity(Spot)");
    pool.SetPoolFlag(true);
    TEconomyData& lostPool = Payment(0, "Lost pool", "ImportedElectricity(Lost)");
    lostPool.SetPoolFlag(true);
    // Names the same market as the pool payment but lacks the pool flag, so it must not receive
    // the price series.
    TEconomyData& notPool = Payment(1, "Not pooled", "ImportedElectricity(Spot)");
    // A key figure gets its market once.
    TEnergyPlant& chp = NewItem<TEnergyPlant>(Alt(), Node(Alt(), ridEnergyPlantCalc), 0, "TEnergyPlant", "CHP");
    // This market supplies the argument that the conversion inserts into the key figure for the
    // CHP.
    chp.SetElectricityMarketID(spot.UniqueID());
    auto* base = dynamic_cast<TecoExtCondBaseData*>(Alt().GetDataLevel0(800));
    TRatioType& ratio = base->Ratios().Add();
    ratio.SetFormula("MarktWert(CHP;1)");

    const TVersionConversion run = ConvertAs("Kalorimax 5.0.990");
    EXPECT_TRUE(run.Ran.contains("5.0.990"));
    for (size_t i = 0; i < payments.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(payments[i]->PaymentConcernType(), concerns[i].New);
        EXPECT_EQ(payments[i]->PaymentConcern(), yyy);
        if (i < std::size(details)) {
            EXPECT_EQ(payments[i]->ConversionDetailType(), details[i].New);
        }
    }
    EXPECT_EQ(group.PaymentSelectFormular(), "HD(Town)");
    EXPECT_EQ(pool.PaymentSelectFormular(), "Export(Spot)");
    EXPECT_EQ(pool.PriceAsTSString(), "SpotPrice(_)");
    EXPECT_EQ(lostPool.PriceAsTSString(), "0(_)");
    EXPECT_EQ(notPool.PriceAsTSString(), "");
    // The market's name goes in as second argument, between the plant and the 1. Running the step
    // twice could insert it twice, which the check after the next conversion would show.
    EXPECT_EQ(ratio.Formula(), "MarktWert(CHP;Spot;1)");
    // Saved after the step's version: nothing more is rewritten.
    ConvertAs("Kalorimax 5.0.991");
    EXPECT_EQ(ratio.Formula(), "MarktWert(CHP;Spot;1)");
}

// InlinePrimaryEnergyFactors replaces each call by the factor of the named fuel. The number is
// written with a tab as decimal mark, so the stored text does not depend on the format settings in
// force.
TEST_F(FormulaConversion, PrimaryEnergyFactorsAreInlinedInTheStoredNumberForm)
{
    auto& gas = NewItem<TFuels>(Alt(), Node(Alt(), ridFuelDataCalc), 0, "TFuels", "Gas");
    // The factor is available only as a value kept from the older file. Straw below gets none and
    // serves as the case without a factor.
    gas.SetDeprecatedPropertyValue("PrimEnergyFactor", 1.1);
    NewItem<TFuels>(Alt(), Node(Alt(), ridFuelDataCalc), 0, "TFuels", "Straw");
    QStringList warnings;
    // The fuel is found in spite of the blanks and the lower case: "PEFfactorImport( gas )" means
    // Gas with 1.1, stored as 1\t1.
    const QString f = InlinePrimaryEnergyFactors(Alt(), "2*PEFfactorImport( gas )+1", &warnings);
    EXPECT_EQ(f, "2*1\t1+1");
    EXPECT_TRUE(warnings.isEmpty());
    TFormatSettings comma = FormatSettings();
    // The format settings are global. They are copied before the change and put back further down,
    // as other code reads the same settings.
    const TFormatSettings saved = comma;
    comma.DecimalSeparator = QLatin1Char(',');
    SetFormatSettings(comma);
    EXPECT_EQ(FormulaFromStorage(f), "2*1,1+1");
    // Written under a comma as well, shown under a point.
    const QString g = InlinePrimaryEnergyFactors(Alt(), "PEFFACTORIMPORT(Gas)", nullptr);
    SetFormatSettings(saved);
    EXPECT_EQ(FormulaFromStorage(g), "1.1");
    // An unknown fuel and one without the factor keep their calls, and are told.
    EXPECT_EQ(InlinePrimaryEnergyFactors(Alt(), "PEFfactorImport(Coal)*PEFfactorImport(Straw)", &warnings),
              "PEFfactorImport(Coal)*PEFfactorImport(Straw)");
    // One warning for each call that stays, in the order of the formula, so Coal comes first. The
    // list was still empty after the first call, so both belong to this one.
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_TRUE(warnings[0].contains("\"Coal\""));
    EXPECT_EQ(InlinePrimaryEnergyFactors(Alt(), "3+1", nullptr), "3+1");
}

// --- renaming -----------------------------------------------------------------------------------------------

TEST_F(FormulaConversion, ItemsNamedLikeNewFormulaWordsAreRenamed)
{
    // Today's rename refuses these names: the older versions' items get them directly.
    const auto older = [](TKVBaseData& Item, const QString& Name) -> TKVBaseData& {
        Alt().GetSubData(&Item)->SetName(Name);
        return Item;
    };
    older(examples::AddHourlySeries(Alt(), 46023, "Imp", "IMP", "MW", {1, 2}), "Import");
    older(NewItem<TFuels>(Alt(), Node(Alt(), ridFuelDataCalc), 0, "TFuels", "F"), "Export");
    auto& fuelHeat = NewItem<TFuels>(Alt(), Node(Alt(), ridFuelDataCalc), 0, "TFuels", "Coal");
    // Written in lower case on purpose: the words are matched without regard to case.
    auto& output = older(NewItem<TDemandData>(Alt(), Node(Alt(), 500), 0, "TDemandData", "D1"), "output");
    auto& heat = older(NewItem<TDemandData>(Alt(), Node(Alt(), 500), 0, "TDemandData", "D2"), "heat");
    // Contains a formula word but is not equal to one. Only whole names count, so it has to keep
    // its name.
    auto& imports = NewItem<TDemandData>(Alt(), Node(Alt(), 500), 0, "TDemandData", "Imports");
    TEconomyData& sale = Payment(0, "Sale", "Demand(heat)*2");
    auto& market = NewItem<TPriorityPeriods>(Alt(), Node(Alt(), ridPriorityPeriodsCalc), int32_t(kElectricityFuelID),
                                             "TPriorityPeriods", "Spot");
    TEnergyPlant& chp = NewItem<TEnergyPlant>(Alt(), Node(Alt(), ridEnergyPlantCalc), 0, "TEnergyPlant", "CHP");
    // The CHP has an electricity market but no EEG market. Whether the conversion fills the second
    // one depends on the flag set below.
    chp.SetElectricityMarketID(market.UniqueID());
    chp.SetEEGMarketID(0);
    Pid().SetAllowPrioritizingOfElecDemand(false);

    // Saved by 5.0.995: only the energy-type words.
    TVersionConversion run = ConvertAs("Kalorimax 5.0.995");
    EXPECT_TRUE(NamesBelow(ridFuelDataCalc).contains("Export"));
    EXPECT_FALSE(run.Ran.contains("5.0.991"));
    EXPECT_TRUE(run.Ran.contains("5.1.011"));
    // The new name is the word as listed plus "_Rev", so "heat" gains a capital letter.
    EXPECT_EQ(heat.GetDataName(), "Heat_Rev");
    EXPECT_EQ(output.GetDataName(), "output");
    EXPECT_TRUE(NamesBelow(ridFuelDataCalc).contains("Heat"));  // fuels are not renamed by 5.1.011
    // The payment follows the renamed demand.
    EXPECT_EQ(sale.PaymentSelectFormular(), "Demand(Heat_Rev)*2");
    // The flag must be down again after a run, as it is meant to hold only during the conversion.
    EXPECT_FALSE(GetExtCondCalc()->VersionConversionInprogress);

    ConvertAs("Kalorimax 5.0.990");
    EXPECT_EQ(output.GetDataName(), "OutPut_Rev");  // the word as listed, not the item's spelling
    EXPECT_EQ(imports.GetDataName(), "Imports");
    EXPECT_TRUE(NamesBelow(ridFuelDataCalc).contains("Export_Rev"));
    // Time series hang below a node of their own, so the renamed one is looked up there.
    EXPECT_NE(NodeNamed(*GetExtCondCalc()->GetTimeSeriesSubData(), "Import_Rev"), nullptr);
    EXPECT_EQ(fuelHeat.GetDataName(), "Coal");
    EXPECT_EQ(chp.EEGMarketID(), 0u);  // the flag is clear
    Pid().SetAllowPrioritizingOfElecDemand(true);
    ConvertAs("Kalorimax 5.0.991");
    // With the flag set, the plant's electricity market is taken over as its EEG market.
    EXPECT_EQ(chp.EEGMarketID(), market.UniqueID());
}

// --- built-in energy carriers -------------------------------------------------------------------------------

TEST_F(FormulaConversion, AFuelNamedLikeACarrierMakesRoomForTheBuiltInCarrier)
{
    // An older project: no built-in heat carrier, but a fuel of the user named "Heat".
    TKVSubData& fuels = Node(Alt(), ridFuelDataCalc);
    // Runs backwards because deleting an item moves the later ones up; a forward loop would skip
    // the item after each deletion.
    for (int32_t i = fuels.SubData().Count() - 1; i >= 0; --i)
        if (fuels.SubData().Items(i).BaseData()->UniqueID() == kHeatFuelID) fuels.SubData().Delete(i);
    GetFuelDataCalc()->UpdateInternalData(0, 0);
    auto& gas = NewItem<TFuels>(Alt(), fuels, 0, "TFuels", "Gas");
    auto& user = NewItem<TFuels>(Alt(), fuels, 0, "TFuels", "Heat");
    // The user's fuel must not have received the ID of the deleted carrier, or it would itself
    // pass for the built-in heat.
    ASSERT_NE(user.UniqueID(), kHeatFuelID);
    auto& demand = NewItem<TDemandData>(Alt(), Node(Alt(), 500), 0, "TDemandData", "Town");
    demand.SetDemandType(dtHeat);
    // No carrier is assigned yet; the conversion has to derive it from the demand type, here heat.
    demand.SetFuelId(0);
    auto& office = NewItem<TDemandData>(Alt(), Node(Alt(), 500), 0, "TDemandData", "Office");
    office.SetDemandType(dtElectricity);
    auto& hall = NewItem<TDemandData>(Alt(), Node(Alt(), 500), 0, "TDemandData", "Hall");
    hall.SetDemandType(dtCooling);
    NewItem<TSitedata>(Alt(), Node(Alt(), ridSitesDataCalc), 0, "TSitedata", "East");  // a line needs two
    auto& pipe = NewItem<TTransmissionData>(Alt(), Node(Alt(), 375), int32_t(kHeatFuelID), "TTransmissionData", "Pipe");
    pipe.SetDemandType(dtHeat);
    auto& store = NewItem<TStStorageFuelData>(Alt(), Node(Alt(), ridStorageDataCalc), 0, "TStStorageFuelData", "Store");
    store.SetDemandType(dtHeat);
    auto& spot = NewItem<TPriorityPeriods>(Alt(), Node(Alt(), ridPriorityPeriodsCalc), int32_t(kHeatFuelID),
                                           "TPriorityPeriods", "Spot");
    spot.SetMainMarketType(mmtWholesale);
    // A wholesale market without a fuel is expected to end on electricity, even though it was
    // created with the heat carrier's ID.
    spot.SetFuelId(0);
    TSitedata& site = *dynamic_cast<TSitedata*>(Site()->BaseData());
    // Emptied so that every hydraulic item checked below has been made by the conversion.
    site.HydraulicSiteDataColl().Clear();

    ConvertAs("Kalorimax 5.0.999");
    // The user's fuel gives way, which frees the plain name "Heat" for the built-in carrier
    // checked below.
    EXPECT_EQ(user.GetDataName(), "Heat_Rev");
    ASSERT_GE(fuels.SubData().Count(), 4);
    // The built-in carriers come first and in this fixed order; the user's own fuels follow.
    const uint32_t order[] = {kHeatFuelID, kElectricityFuelID, kCoolingFuelID, kProcHeatFuelID};
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(fuels.SubData().Items(i).BaseData()->UniqueID(), order[i]) << i;
    EXPECT_EQ(fuels.SubData().Items(0).GetName(), "Heat");
    EXPECT_EQ(demand.FuelId(), kHeatFuelID);
    EXPECT_EQ(office.FuelId(), kElectricityFuelID);
    EXPECT_EQ(pipe.FuelId(), kHeatFuelID);
    EXPECT_EQ(store.FuelId(), kHeatFuelID);
    EXPECT_EQ(spot.FuelId(), kElectricityFuelID);
    // 5.1.012: one hydraulic item per carrier; heat, cooling and process heat with
    // their defaults, the others with zeros.
    TSitesHydraulicColl& items = site.HydraulicSiteDataColl();
    EXPECT_EQ(items.Count(), fuels.SubData().Count());
    EXPECT_EQ(items.FindItemByFuelID(kHeatFuelID)->RequiredSupplyTempMin(), "60");
    EXPECT_EQ(items.FindItemByFuelID(kHeatFuelID)->DeliveredReturnTempMin(), "40");
    for (uint32_t id : {uint32_t(kElectricityFuelID), gas.UniqueID()}) {
        ASSERT_NE(items.FindItemByFuelID(id), nullptr);
        EXPECT_EQ(items.FindItemByFuelID(id)->RequiredSupplyTempMin(), "0");
        EXPECT_EQ(items.FindItemByFuelID(id)->DeliveredReturnTempMin(), "0");
    }
    // Among the fuels checked, transmission is restricted for heat but not for gas or electricity.
    EXPECT_TRUE(Named<TFuels>(ridFuelDataCalc, "Heat").RestrictedTransmission());
    EXPECT_FALSE(gas.RestrictedTransmission());
    EXPECT_FALSE(Named<TFuels>(ridFuelDataCalc, "Electricity").RestrictedTransmission());
    // 5.1.027: cooling follows the outdoor temperature, the others oppose it.
    EXPECT_EQ(hall.TempCorrelation(), corrPositive);
    EXPECT_EQ(demand.TempCorrelation(), corrNegative);
    EXPECT_EQ(office.TempCorrelation(), corrNegative);

    // Saved by exactly 5.1.000, the project has its carriers: they keep their names.
    ConvertAs("Kalorimax 5.1.000");
    EXPECT_EQ(fuels.SubData().Items(0).GetName(), "Heat");
    // 5.1.000 is older than 5.1.012, so the hydraulic step runs a second time. It must find its
    // items and add none, leaving one per fuel.
    EXPECT_EQ(items.Count(), fuels.SubData().Count());
}

// Counterpart to the test above: a fuel gives way to a carrier only if the names agree in case as
// well. The renaming of formula words is different, where a demand "heat" does become "Heat_Rev".
TEST_F(FormulaConversion, AFuelOfAnotherCaseKeepsItsNameBesideTheCarrier)
{
    TKVSubData& fuels = Node(Alt(), ridFuelDataCalc);
    for (int32_t i = fuels.SubData().Count() - 1; i >= 0; --i)
        if (fuels.SubData().Items(i).BaseData()->UniqueID() == kHeatFuelID) fuels.SubData().Delete(i);
    GetFuelDataCalc()->UpdateInternalData(0, 0);
    auto& lower = NewItem<TFuels>(Alt(), fuels, 0, "TFuels", "heat");
    ConvertAs("Kalorimax 5.0.999");
    EXPECT_EQ(lower.GetDataName(), "heat");
    // The missing carrier is still added and put first, so "Heat" and the user's "heat" stand side
    // by side.
    EXPECT_EQ(fuels.SubData().Items(0).BaseData()->UniqueID(), kHeatFuelID);
    EXPECT_EQ(fuels.SubData().Items(0).GetName(), "Heat");
}

}  // namespace
}  // namespace kx
