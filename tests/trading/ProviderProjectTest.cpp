// Providers in a project of the started program: the district-heating plant with a
// data-providers group holding variables and a provider with items, a secret and block
// bids. The project calculates (a series linked to the provider's item takes the item's
// values before the run), is saved and opened again equal.
#include "app/ui/KXMainFrm.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/PlantBuilding.h"
#include "platform/registry/RegistryStore.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"
#include "tests/trading/TestProvider.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "trading/providers/DataProviderCalc.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>

#include <memory>
#include <vector>

namespace kx {
namespace {

using test::TTestProvider;

// Starts the whole program with a visible main form for each test and keeps its settings file in a
// new temporary folder. The start-up object and the form belong to the fixture and go down
// together in TearDown.
class ProviderProject : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The class is registered before any project exists, because the test creates its provider
        // by the class name "TTestProvider".
        RegisterClass(TTestProvider::StaticClassInfo());
        FDir = test::NewTempFolder(QStringLiteral("provider-project"));
        // Set before the program starts, so that the start already finds the settings path in the
        // temporary folder.
        TRegistryStore::SetDefaultFileName(FDir + QStringLiteral("/settings.kxreg"));
        ASSERT_EQ(test::StartProgram(FStartup), 0);
        FForm = std::make_unique<TKXMainForm>();
        FForm->show();
    }
    void TearDown() override
    {
        // The program stops first: its open project still holds a provider of the test class, so
        // the class is unregistered only afterwards.
        test::StopProgram(FForm, FStartup);
        UnRegisterClass(TTestProvider::StaticClassInfo());
    }

    static TKVSubData& ProvidersNode(TKVMain& Alt)
    {
        return examples::ExtCondGroup(Alt, "TDataProviderBaseBaseData");
    }
    static TTestProvider& Provider(TKVMain& Alt)
    {
        // Takes the first child of the group that is a TTestProvider and skips children of other
        // types. If there is none, the exception fails the test, so callers get a valid reference
        // without a check.
        TKVSubData& node = ProvidersNode(Alt);
        for (int32_t i = 0; i < node.SubData().Count(); ++i)
            if (auto* p = dynamic_cast<TTestProvider*>(node.SubData().Items(i).BaseData())) return *p;
        throw std::runtime_error("no provider");
    }

    QString FDir;
    std::unique_ptr<TStartup> FStartup;
    std::unique_ptr<TKXMainForm> FForm;
};

TEST_F(ProviderProject, CalculatesWithTheProvidersSeriesAndReopensEqual)
{
    TKVMain& alt = *KVMainList().Items(0);
    examples::BuildDistrictHeatingPlant(alt, {});
    SetCurrentKVMain(&alt);
    TExtCondCalc& ext = *GetExtCondCalc();
    // All times below are offsets in days from this start, so 0.25 means six hours.
    const TDateTime start = ext.CalcStartTime(), end = ext.CalcEndTime();
    ASSERT_GT(end, start);

    // The group node of the tree holds the variables, the provider below it its items.
    TKVSubData& node = ProvidersNode(alt);
    auto* group = dynamic_cast<TDataProviderBaseBaseData*>(node.BaseData());
    ASSERT_NE(group, nullptr);
    // "File" names "Dir", which is added only after it, so the expansion has to be nested and
    // independent of the order: %File% gives %Dir%/forecast.csv, then /srv/in/forecast.csv.
    group->VarItems().Add("File", "%Dir%/forecast.csv");
    group->VarItems().Add("Dir", "/srv/in");
    auto& provider = examples::NewItem<TTestProvider>(alt, node, 0, "TTestProvider", QStringLiteral("Vendor"));
    provider.Folder = QStringLiteral("%File%");
    provider.Pass.SetClear(QStringLiteral("s3cret"));
    provider.SetRegulatingDeadlineMinutes(30);
    provider.DayAheadItems().Add("Unit 1", 61);
    provider.PriceAmountItems().Add("Reserve", 62);
    provider.Bids.HourlyBids().Price().InsertTimeValue(start, 40);
    // The two block bids differ in the sign of the amount and in the final flag, so the comparison
    // after reopening covers both cases of each.
    provider.Bids.BlockBids().Add(55.5, 3, start + 0.25, start + 0.5, 71, false);
    provider.Bids.BlockBids().Add(60, -2, start + 1, start + 1.25, 72, true);
    TTimeValue forecast;
    // Each value holds until the next point: 7 for the first two days, then 9 for one day.
    // Interpolation would give 7.5 at start + 0.5 and 8 at start + 2.5, where the checks expect 7
    // and 9.
    forecast.InsertTimeValue(start, 7);
    forecast.InsertTimeValue(start + 2, 9);
    forecast.InsertTimeValue(start + 3, 7);
    provider.Deliver = {{QStringLiteral("Forecast"), forecast}};
    TDataProviderItem& item = provider.ProviderItems().Add("Forecast", 51);

    // A series of the plant fed by the provider's item: 1 everywhere before the run.
    TExtCondWeather& fed = examples::AddHourlySeries(alt, start, QStringLiteral("Fed"), QStringLiteral("FED"),
                                                     QString(), std::vector<double>(24 * 5, 1.0));
    // The link consists of two numbers, the provider's unique id and the item's UID (51). Both
    // must come back unchanged from the file, or the reopened series would point at nothing.
    fed.SetDataProviderID(provider.UniqueID());
    fed.SetDataProviderDataID(item.UID());
    // The calculation objects take up the finished tree here, so this comes after the last node
    // and link are added and before the provider count is checked.
    alt.RootDataRegister().UpdateInternalData(0, 0);

    TDataProviderCalc& calc = *GetDataProviderCalc();
    EXPECT_EQ(calc.DataCount(), 1);
    EXPECT_EQ(calc.ModStrWithVars(provider.Folder), QStringLiteral("/srv/in/forecast.csv"));
    ASSERT_TRUE(alt.Calculate());
    // One request covers the whole calculation period; the provider is not asked again for each
    // step or item.
    ASSERT_EQ(provider.Asked.size(), 1u);
    EXPECT_EQ(provider.Asked[0].first, start);
    EXPECT_EQ(provider.Asked[0].second, end);
    EXPECT_GT(calc.LastProviderUpdate, 0);
    // The run writes the delivered values into the series' own data as well as into the calculated
    // series checked next.
    EXPECT_EQ(fed.WeatherData().Value(start + 0.5), 7);
    EXPECT_EQ(fed.WeatherData().Value(start + 2.5), 9);
    const TTimeValue* calculated = fed.GetACalcWeatherData(0);
    ASSERT_NE(calculated, nullptr);
    EXPECT_EQ(calculated->Value(start + 0.5), 7);
    EXPECT_EQ(calculated->Value(start + 2.5), 9);
    // Past the provider's last point the series keeps its own values.
    EXPECT_EQ(calculated->Value(start + 3.5), 1);

    // What the provider held, kept past the closing of the project.
    const uint32_t providerId = provider.UniqueID();
    // The bids are copied by value, since the provider and its lists go away with the project.
    std::vector<TDayAheadBlockBidData> blocks;
    for (int32_t i = 0; i < provider.Bids.BlockBids().Count(); ++i)
        blocks.push_back(provider.Bids.BlockBids().GetItems(i).FData);

    const QString file = FDir + QStringLiteral("/providers.kxpx");
    KVMainList().Save(file, false);
    FForm->UnMarkDataChanged();
    // From here on alt, node, group, provider, item and fed belong to the closed project and must
    // not be used; the checks below look everything up again.
    ASSERT_TRUE(FForm->CloseBtnClick());
    ASSERT_TRUE(FForm->LoadProject(file, false));

    TKVMain& back = *KVMainList().Items(0);
    SetCurrentKVMain(&back);
    auto* group2 = dynamic_cast<TDataProviderBaseBaseData*>(ProvidersNode(back).BaseData());
    ASSERT_NE(group2, nullptr);
    // Stops the test on a wrong count, because the next lines read the entries by index.
    ASSERT_EQ(group2->VarItems().Count(), 2);
    EXPECT_EQ(group2->VarItems().GetItems(0).VarName(), QStringLiteral("File"));
    // The file keeps the variable's text as entered, with %Dir% unexpanded.
    EXPECT_EQ(group2->VarItems().GetItems(0).Value(), QStringLiteral("%Dir%/forecast.csv"));
    TTestProvider& p = Provider(back);
    EXPECT_EQ(p.GetDataName(), QStringLiteral("Vendor"));
    EXPECT_EQ(p.UniqueID(), providerId);
    EXPECT_TRUE(p.Enabled());
    EXPECT_EQ(p.RegulatingDeadlineMinutes(), 30);
    EXPECT_EQ(p.Folder, QStringLiteral("%File%"));
    // The password is readable again after loading, while the last check finds no plain text of it
    // in the saved bytes.
    EXPECT_EQ(p.Pass.Clear(), QStringLiteral("s3cret"));
    ASSERT_EQ(p.ProviderItems().Count(), 1);
    const TDataProviderItem& i2 = p.ProviderItems().GetItems(0);
    EXPECT_EQ(i2.UID(), 51u);
    EXPECT_EQ(i2.PrognosisTime(), start);
    // The test starts no run after reopening, so the item's delivered points are expected to come
    // from the project itself, with times and values exactly equal.
    EXPECT_EQ(i2.TS().Times(), forecast.Times());
    EXPECT_EQ(i2.TS().ValuesArray(), forecast.ValuesArray());
    EXPECT_EQ(p.DayAheadItems().GetItems(0).UID(), 61u);
    EXPECT_EQ(p.PriceAmountItems().GetItems(0).Name(), QStringLiteral("Reserve"));
    EXPECT_EQ(p.Bids.HourlyBids().Price().Value(start), 40);
    ASSERT_EQ(p.Bids.BlockBids().Count(), 2);
    // Bids are compared by position, so their order must survive too, and the numbers must match
    // exactly, without a tolerance.
    for (int i = 0; i < 2; ++i) {
        const TDayAheadBlockBidData& a = blocks[size_t(i)];
        const TDayAheadBlockBidData& b = p.Bids.BlockBids().GetItems(i).FData;
        EXPECT_EQ(b.UID, a.UID);
        EXPECT_EQ(b.Price, a.Price);
        EXPECT_EQ(b.Amount, a.Amount);
        EXPECT_EQ(b.StartTime, a.StartTime);
        EXPECT_EQ(b.EndTime, a.EndTime);
        EXPECT_EQ(b.ConvertedToNoPrice, a.ConvertedToNoPrice);
    }
    // The series still names the provider's item, and the secret is not in the file.
    TExtCondWeather& fed2 = examples::SeriesOfSymbol(back, QStringLiteral("FED"));
    EXPECT_EQ(fed2.DataProviderID(), p.UniqueID());
    EXPECT_EQ(fed2.DataProviderDataID(), 51u);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("s3cret"));
}

}  // namespace
}  // namespace kx
