// The fuels, sites and transmissions objects as the economy's formulas see them once
// both folders are registered: the carriers, sites and lines through their sources,
// their names as constants.
#include "document/DocumentUnits.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoSitesSources.h"
#include "economy/EconomyUnits.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/SitesDataCalc.h"
#include "sites/SitesUnits.h"
#include "sites/TransmissionData.h"
#include "sites/TransmissionDataCalc.h"
#include "tests/support/TestSupport.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondServices.h"

namespace kx::test {

namespace {

// Checks what the economy's formulas see of fuels, sites and transmission lines. The fixture
// registers the units, then adds a project whose items are created through small helpers;
// UpdateInternalData has to run after items are added, so that the calculation objects take them
// in. The tests read the items in two ways: through the source interfaces, and through an
// expression whose variable list turns item names into constants holding their unique ids. The
// results of the lines are placed by hand in the transmission calculation, so no simulation is
// run.
TKVSubData& AddEcoSitesRoot(TKVMain& M, const char* DataClass, int32_t BaseId)
{
    auto& node = static_cast<TKVSubData&>(M.Root().AddItem());
    node.SetDataClassName(QString::fromLatin1(DataClass));
    node.SetBaseID(BaseId);
    return node;
}

// Stands on the plain test base class, so SetUp and TearDown do the whole registration and its
// removal themselves.
class EcoSitesSources : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto settings = std::make_unique<TSettings>();
        settings->euFuelStr = QStringLiteral("MWh");
        settings->euHeatStr = QStringLiteral("MWh");
        SetSettings(std::move(settings));
        RegisterSubDataClasses();
        RegisterExtCondClasses();
        RegisterProjectIDDataUnit();
        // The current project is dropped before the list is cleared, so that it never refers to a
        // destroyed project. This removes whatever an earlier test left behind.
        SetCurrentKVMain(nullptr);
        KVMainList().Clear();
        ClearRootDataCBs();
        RegisterProjectIDCalcUnit();
        RegisterExtCondCalcUnit();
        RegisterSitesUnits();
        // Emptied before the economy units are registered, not after, so anything the registration
        // enters here is kept.
        EconomyServices() = TEconomyServices{};
        RegisterEconomyUnits();
        // The project is added once the data classes and the calculation units are registered,
        // since its nodes are created by class name.
        Main = &KVMainList().Add();
        SetCurrentKVMain(Main);
        AddEcoSitesRoot(*Main, "TProjectID", ridProjectIDCalc);
        Fuels = &AddEcoSitesRoot(*Main, "TKVBaseData", ridFuelDataCalc);
    }
    // Takes things down in the opposite order: the projects go while the units are still
    // registered, then the economy units, then the sites units they were registered after.
    void TearDown() override
    {
        SetCurrentKVMain(nullptr);
        KVMainList().Clear();
        FinalizeEconomyUnits();
        FinalizeSitesUnits();
        ClearRootDataCBs();
        ExtCondServices() = TExtCondServices{};  // the external conditions' unit wired it
        EconomyServices() = TEconomyServices{};
        SetSettings(nullptr);
    }
    TFuels& AddEcoSitesFuel(const QString& Name)
    {
        auto& node = static_cast<TKVSubData&>(Fuels->SubData().AddItem());
        // The class name must be set before BaseData is asked for, because the cast on the next
        // line expects an object of that class.
        node.SetDataClassName(QStringLiteral("TFuels"));
        auto* fuel = static_cast<TFuels*>(node.BaseData());
        fuel->SetDataName(Name);
        return *fuel;
    }

    template <class T>
    T& AddEcoSitesItem(int32_t BaseId, const char* RootClass, const char* DataClass, const QString& Name)
    {
        TKVSubData* root = Main->SubDataById(BaseId);
        if (!root) root = &AddEcoSitesRoot(*Main, RootClass, BaseId);
        auto& node = static_cast<TKVSubData&>(root->SubData().AddItem());
        node.SetDataClassName(QString::fromLatin1(DataClass));
        auto& item = static_cast<T&>(*node.BaseData());
        item.SetDataName(Name);
        return item;
    }
    TSitedata& AddEcoSite(const QString& Name)
    {
        return AddEcoSitesItem<TSitedata>(ridSitesDataCalc, "TSitedata", "TSitedata", Name);
    }
    TTransmissionData& AddEcoLine(const QString& Name, uint32_t Fuel, const TSitedata& A, const TSitedata& B)
    {
        auto& line = AddEcoSitesItem<TTransmissionData>(ridTransmissionCalc, "TKVBaseData", "TTransmissionData", Name);
        // Initialize comes first and the ends are set after it, so they replace any default ends.
        // That is how a line can run from Site 2 to Site 1.
        line.Initialize(int32_t(Fuel));
        line.SetSiteA(A.UniqueID());
        line.SetSiteB(B.UniqueID());
        return line;
    }
    // A series with a single value from the given date on. The caller receives ownership and
    // passes it on to the calculation.
    static std::unique_ptr<TTimeValue> Level(TDateTime From, double Value)
    {
        auto tv = std::make_unique<TTimeValue>();
        tv->InsertTimeValue(From, Value);
        return tv;
    }

    // Both pointers refer to objects held by KVMainList and are no longer valid once TearDown has
    // cleared it.
    TKVMain* Main = nullptr;
    TKVSubData* Fuels = nullptr;
};

}  // namespace

TEST_F(EcoSitesSources, PaymentFormulasKnowTheCarriersOfTheFuelsObject)
{
    TFuels& gas = AddEcoSitesFuel("Natural gas");
    Main->RootDataRegister().UpdateInternalData(0, 0);
    const IEcoFuelSource* src = EcoFuelSourceOf(*Main);
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(src, EcoFuelSourceOf(*Main));  // one view per fuels object
    EXPECT_NE(src->Item(gas.UniqueID()), nullptr);
    // An id that no carrier has gives a null pointer, not an error.
    EXPECT_EQ(src->Item(gas.UniqueID() + 1000), nullptr);
    EXPECT_EQ(src->FacPowerToEnergy(gas.UniqueID()), gas.getFacPowerToEnergy());
    EXPECT_EQ(src->UnitName(gas.UniqueID()), gas.GetUnitName());

    TEconomyDataCalc* eco = GetEconomyDataCalc();
    ASSERT_NE(eco, nullptr);
    TKXArtExpression x;
    eco->CreateVariableListPayment(x);
    // The name stands for the carrier's unique id, and this is the value that functions such as
    // CalorificValue receive as their argument.
    EXPECT_EQ(x.ComputeStrN(QStringLiteral("Natural gas")), double(gas.UniqueID()));
    // The expression is switched to the economy type before a function of the economy is used; the
    // plain name constant above was read without it.
    x.SetecoCalcType(ectEconomy);
    EXPECT_EQ(x.ComputeStrN(QStringLiteral("CalorificValue(Natural gas)")), gas.ThermalValueInSettingUnit());
}

TEST_F(EcoSitesSources, PaymentFormulasReadTheSitesAndTheLinesWithTheirResults)
{
    // The ids are set by hand because the lines below name their carrier by number, 100 for heat
    // and 103 for electricity.
    AddEcoSitesFuel("Heat").SetUniqueID(100);
    AddEcoSitesFuel("Electricity").SetUniqueID(103);
    TSitedata& s1 = AddEcoSite("Site 1");
    TSitedata& s2 = AddEcoSite("Site 2");
    Main->RootDataRegister().UpdateInternalData(0, 0);  // lines take the first two sites
    // The blanks around the name are there for the check further down, which finds the line as
    // "MAIN LINE", trimmed and without regard to case.
    TTransmissionData& main = AddEcoLine(" Main Line ", 100, s1, s2);
    main.SetSiteBCanTransmitToA(false);
    // The ends are the other way round from "Main Line", so this line's A to B direction runs from
    // Site 2 to Site 1.
    TTransmissionData& pipe = AddEcoLine("Pipe", 100, s2, s1);
    pipe.SetTransType(ttHydraulic);
    AddEcoLine("Cable", 103, s1, s2);
    Main->RootDataRegister().UpdateInternalData(0, 0);

    const IEcoSiteSource* sites = EcoSiteSourceOf(*Main);
    ASSERT_NE(sites, nullptr);
    EXPECT_EQ(sites->SiteCount(), 2);
    EXPECT_EQ(sites->UIDToSiteNdx(s2.UniqueID()), 1);
    // The id 0 belongs to no site and gives -1, which is also the value of the "All Sites"
    // constant's id looked up as a site.
    EXPECT_EQ(sites->UIDToSiteNdx(0), -1);

    const IEcoTransmissionSource* lines = EcoTransmissionSourceOf(*Main);
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(lines->Count(), 3);
    const TEcoTransmissionFacts m = lines->Facts(0);
    EXPECT_EQ(m.ID, main.UniqueID());
    EXPECT_EQ(m.Fuel, 100u);
    EXPECT_EQ(m.SiteA, s1.UniqueID());
    EXPECT_EQ(m.SiteB, s2.UniqueID());
    EXPECT_TRUE(m.CanAToB);
    EXPECT_FALSE(m.CanBToA);
    EXPECT_FALSE(m.Hydraulic);
    EXPECT_TRUE(lines->Facts(1).Hydraulic);
    EXPECT_EQ(lines->Facts(2).Fuel, 103u);
    EXPECT_EQ(lines->Facts(3).ID, 0u);  // no such line

    // Two years of results: the series of each direction and the pumps' work.
    const TDateTime y0 = EncodeDate(2024, 1, 1), y1 = EncodeDate(2025, 1, 1);
    TTransmissionCalc& calc = *GetTransmissionCalc();
    // 24 months give room for the year indexes 0 and 1. Year 2 is therefore outside the results
    // and has to be answered with null below.
    calc.InitializeResultArrays(24);
    // The calculation takes the year first and then the line, while the source's Transmitted and
    // WorkOfPumps take the line first and the year last. Here (1, 0) is the second year of "Main
    // Line".
    calc.SetATransmittedABTimeSeries(1, 0, Level(y1, 5));
    calc.SetATransmittedABTimeSeries(0, 1, Level(y0, 2));
    calc.SetATransmittedBATimeSeries(0, 1, Level(y0, 3));
    calc.SetATransmissionWorkOfPumpsTimeSeries(0, 1, Level(y0, 0.5));
    calc.SetATransmissionWorkOfPumpsTimeSeries(0, 0, Level(y0, 9));  // not a pipe: never read
    // Compares pointers: the source hands out the calculation's own series and not a copy.
    EXPECT_EQ(lines->Transmitted(0, true, 1), calc.GetATransmittedABTimeSeries(1, 0));
    EXPECT_EQ(lines->Transmitted(0, true, 0), nullptr);   // a year without a series
    EXPECT_EQ(lines->Transmitted(0, true, 2), nullptr);   // a year the results were not sized for
    EXPECT_EQ(lines->Transmitted(3, true, 0), nullptr);   // no such line
    EXPECT_EQ(lines->Transmitted(1, false, 0), calc.GetATransmittedBATimeSeries(0, 1));
    EXPECT_EQ(lines->WorkOfPumps(1, 0), calc.GetATransmissionWorkOfPumpsTimeSeries(0, 1));
    EXPECT_EQ(lines->WorkOfPumps(1, -1), nullptr);

    TKXArtExpression x;
    GetEconomyDataCalc()->CreateVariableListPayment(x);
    EXPECT_EQ(x.ComputeStrN(QStringLiteral("All Sites")), 0);
    // The lookup ignores case: the site was entered as "Site 2".
    EXPECT_EQ(x.ComputeStrN(QStringLiteral("site 2")), double(s2.UniqueID()));
    EXPECT_EQ(x.ComputeStrN(QStringLiteral("MAIN LINE")), double(main.UniqueID()));  // trimmed
    EXPECT_THROW(x.ComputeStrN(QStringLiteral("Cable")), std::exception);           // heat lines only
    x.SetecoCalcType(ectEconomy);
    struct TCase {
        const char* Formula;
        int32_t Year;
        double Expected;
    };
    // Heat from Site 1 to Site 2 in year 0 gives 0 although "Pipe" has a series of 3 that way: the
    // first suitable line is "Main Line", and the search does not go on when it has no series.
    // From Site 2 to Site 1 "Main Line" is barred, so the A to B value 2 of "Pipe" is used. "Main
    // Line" also holds a pump series of 9, but its pump work is 0 as it is not hydraulic.
    const TCase cases[] = {
        {"Transmission(Heat;Site 1;Site 2)", 1, 5},
        // The first line that transmits that way: "Main Line" may not carry 2 -> 1.
        {"Transmission(Heat;Site 2;Site 1)", 0, 2},
        {"Transmission(Heat;Site 1;Site 2)", 0, 0},  // the first line, without a series that year
        {"Transmission(Electricity;Site 1;Site 2)", 0, 0},
        {"WorkOfPumps(Pipe)", 0, 0.5},
        {"WorkOfPumps(Main Line)", 0, 0},
    };
    for (const TCase& c : cases) {
        // The year index and the date passed to the formula have to describe the same year, so
        // both are taken from c.Year.
        x.SetYndx(c.Year);
        EXPECT_EQ(x.ComputeStrN(c.Year ? y1 : y0, QString::fromLatin1(c.Formula)), c.Expected) << c.Formula;
    }
}

TEST_F(EcoSitesSources, ARefusedSiteOrLineNameIsTheItemsErrorAndTheOthersFollow)
{
    AddEcoSitesFuel("Heat").SetUniqueID(100);
    TSitedata& s1 = AddEcoSite("North");
    TSitedata& s2 = AddEcoSite("HEAT");  // the carrier's constant came first
    TSitedata& s3 = AddEcoSite("South");
    Main->RootDataRegister().UpdateInternalData(0, 0);
    // Differs from the site "South" just in case, so the two names collide.
    TTransmissionData& twin = AddEcoLine("south", 100, s1, s3);
    TTransmissionData& line = AddEcoLine("Link", 100, s1, s3);
    Main->RootDataRegister().UpdateInternalData(0, 0);

    TKXArtExpression x;
    x.SetSilent(true);
    // Names are entered as carriers, then sites, then lines, and the first holder keeps the name.
    // "HEAT" thus loses to the carrier and "south" to the site.
    GetEconomyDataCalc()->CreateVariableListPayment(x);
    EXPECT_TRUE(s1.NameOrSymbolError.isEmpty());
    EXPECT_FALSE(s2.NameOrSymbolError.isEmpty());
    // The refused line has not replaced the constant: the name still gives the id of the site.
    EXPECT_EQ(x.ComputeStrN(QStringLiteral("South")), double(s3.UniqueID()));
    EXPECT_FALSE(twin.NameOrSymbolError.isEmpty());
    // This line was added after the refused one, so its constant shows that a refusal does not end
    // the registration of the remaining items.
    EXPECT_EQ(x.ComputeStrN(QStringLiteral("Link")), double(line.UniqueID()));
}

}  // namespace kx::test
