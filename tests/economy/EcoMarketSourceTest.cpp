// The markets container as the economy's formulas see it once the units and the economy
// are registered: the wholesale markets through the market source, their names and
// tariff elements as constants, and the payment members the container asks for.
#include "document/DocumentUnits.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoMarketSource.h"
#include "economy/EconomyServices.h"
#include "economy/EconomyUnits.h"
#include "sites/PriorityPeriods.h"
#include "sites/SitesServices.h"
#include "sites/SitesUnits.h"
#include "tests/support/TestSupport.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondServices.h"
#include "units/PriorityPeriodsCalc.h"
#include "units/UnitsRegister.h"
#include "units/UnitsServices.h"

namespace kx::test {

namespace {

TKVSubData& AddEcoMarketRoot(TKVMain& M, const char* DataClass, int32_t BaseId)
{
    auto& node = static_cast<TKVSubData&>(M.Root().AddItem());
    node.SetDataClassName(QString::fromLatin1(DataClass));
    node.SetBaseID(BaseId);
    return node;
}

class EcoMarketSource : public ::testing::Test {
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
        SetCurrentKVMain(nullptr);
        KVMainList().Clear();
        ClearRootDataCBs();
        RegisterProjectIDCalcUnit();
        RegisterExtCondCalcUnit();
        RegisterSitesUnits();
        UnitsServices() = {};
        RegisterUnitsUnits();
        EconomyServices() = TEconomyServices{};
        RegisterEconomyUnits();
        Main = &KVMainList().Add();
        SetCurrentKVMain(Main);
        AddEcoMarketRoot(*Main, "TProjectID", ridProjectIDCalc);
        auto* ext = static_cast<TExtCond*>(AddEcoMarketRoot(*Main, "TExtCond", ridExtCondCalc).BaseData());
        ext->SetCalcStart(EncodeDate(2024, 1, 1));
        ext->SetCalcEnd(EncodeDate(2025, 1, 1));
        Markets = &AddEcoMarketRoot(*Main, "TKVBaseData", ridPriorityPeriodsCalc);
    }
    void TearDown() override
    {
        SetCurrentKVMain(nullptr);
        KVMainList().Clear();
        FinalizeEconomyUnits();
        FinalizeUnitsUnits();
        FinalizeSitesUnits();
        ClearRootDataCBs();
        ExtCondServices() = TExtCondServices{};
        EconomyServices() = TEconomyServices{};
        SitesServices() = {};
        SetSettings(nullptr);
    }
    TPriorityPeriods& AddEcoMarket(const QString& Name, uint32_t Id, TMainMarketType Kind, const QStringList& Periods)
    {
        auto& node = static_cast<TKVSubData&>(Markets->SubData().AddItem());
        node.SetDataClassName(QStringLiteral("TPriorityPeriods"));
        auto& m = *static_cast<TPriorityPeriods*>(node.BaseData());
        m.SetDataName(Name);
        m.SetUniqueID(Id);
        m.SetMainMarketType(Kind);
        m.SetMarketType(mtFixedTariffsUserDef);
        m.SetPeriodNames(Periods);
        return m;
    }

    TKVMain* Main = nullptr;
    TKVSubData* Markets = nullptr;
};

}  // namespace

TEST_F(EcoMarketSource, FormulasReadTheWholesaleMarketsOfTheContainer)
{
    AddEcoMarket("Up", 40, mmtRegPowerUp, {"U"});
    TPriorityPeriods& grid = AddEcoMarket("Grid", 50, mmtWholesale, {"Peak", "Off"});
    grid.SetExternID(9);
    Main->RootDataRegister().UpdateInternalData(0, 0);
    TPriorityPeriodsCalc& calc = *GetPriorityPeriodsCalc();
    calc.InitializeResultArrays(12);
    calc.SetMElecSale(3, 1, 0, 7);
    calc.SetMExportPeak(0, 1, 3, {EncodeDate(2024, 4, 2), 11, 0, 0});

    const IEcoMarketSource* src = EcoMarketSourceOf(*Main);
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(EconomyServices().MarketSource(*Main), src);  // one view per container
    EXPECT_EQ(src->MarketCount(), 1);
    EXPECT_EQ(src->UidToIndex(50), 0);
    EXPECT_EQ(src->UidToIndex(40), -1);
    EXPECT_EQ(src->Item(0), &grid);
    EXPECT_EQ(src->PeriodCount(0), 2);
    EXPECT_EQ(src->ExternID(0), 9u);
    EXPECT_EQ(src->MElec(3, -1, 0, true), 7);
    EXPECT_EQ(src->AElec(0, 1, 0, true), 7);
    EXPECT_EQ(src->AElec(0, 1, 0, false), 0);
    EXPECT_EQ(src->MElec(3, 0, 4, true), 0);  // outside the markets: nothing
    TTimeValueRec peak;
    EXPECT_TRUE(src->Peak(0, 1, 3, false, true, peak));
    EXPECT_EQ(peak.Value, 11);
    EXPECT_TRUE(src->Peak(0, 1, 0, true, true, peak));
    EXPECT_EQ(peak.Time, EncodeDate(2024, 4, 2));
    EXPECT_FALSE(src->Peak(0, 7, 3, false, true, peak));
    EXPECT_FALSE(src->Peak(3, 0, 3, false, true, peak));
    EXPECT_EQ(src->ExchangeSeries(0, 2, 0, true), nullptr);
    EXPECT_EQ(src->ExchangeSeries(0, 3, 0, true), nullptr);  // outside the levels
    calc.SetAExportTimeSeries(0, 2, 0, std::make_unique<TTimeValue>());
    EXPECT_NE(src->ExchangeSeries(0, 2, 0, true), nullptr);
    EXPECT_NE(src->CO2Series(0, 0, true), nullptr);  // filled by the refresh for the first year

    // The payment formulas know the markets and their tariff elements by number.
    TKXArtExpression x;
    GetEconomyDataCalc()->CreateVariableListPayment(x);
    EXPECT_EQ(x.ComputeStrN(QStringLiteral("GRID")), 50);
    EXPECT_EQ(x.ComputeStrN(QStringLiteral("OFF")), 52);
    EXPECT_EQ(x.ComputeStrN(QStringLiteral("UP")), 40);

    // The container and the units evaluate the economy's payment items.
    ASSERT_TRUE(UnitsServices().NPCCount);
    EXPECT_EQ(UnitsServices().NPCCount(), 0);
    EXPECT_TRUE(UnitsServices().CalcNPCPayments);
    EXPECT_TRUE(MarketsCalcServices().PrepareNPCPayment);
}

}  // namespace kx::test
