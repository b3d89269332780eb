// The graphs of single items in "Production, graphic" on a calculated two-site plant:
// a time series with the left-axis settings its item keeps, payments, and the
// production costs of a carrier, one line per unit that has them.
#include "app/ui/KXRibbon.h"
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/RepFormDataRegister.h"
#include "economy/EcoDataCalc.h"
#include "economy/EconomyData.h"
#include "examples/TwoSitePlant.h"
#include "formula/KVCPersistent.h"
#include "formula/ui/ChartUtils.h"
#include "formula/ui/KxChartView.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "results/ui/TimeSeriesResult.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/ConnectedMarket.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "sites/SiteData.h"
#include "sites/SitesDataCalc.h"
#include "units/PriorityPeriodsCalc.h"
#include "units/StStorageFuelData.h"
#include "units/StorageDataCalc.h"
#include "tests/results_ui/ResultsUiFixture.h"
#include "tests/support/UiTestSupport.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"

#include <QtCharts/QValueAxis>
#include <algorithm>
#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDoubleSpinBox>

namespace kx {
namespace {

using namespace kx::examples;

// The lowest byte is red, the next green, the third blue: 0x00FF8000 gives red 0, green 128, blue
// 255. Bits above the third byte are ignored.
QColor Bgr(uint32_t C)
{
    return QColor(int(C & 0xFF), int((C >> 8) & 0xFF), int((C >> 16) & 0xFF));
}

// Each test starts with the two-site plant built and the report still closed. The usual path is to
// change items, call Open, find a graph with EntryOf and read the series behind it. A change made
// while the window is open needs a Rebuild before it is looked for.
class ResultChartItemGraphs : public test::StartedChartWindows {
protected:
    void SetUp() override
    {
        test::StartedChartWindows::SetUp();
        // An ASSERT that fails in the base SetUp only leaves that function, so the failure is
        // checked here before Alt is dereferenced.
        if (HasFatalFailure()) return;
        BuildTwoSitePlant(*Alt, TTwoSiteOptions{});
    }
    // Returns null when the ribbon button is missing or the opened form has another type, so each
    // caller asserts the result before using it.
    TTimeSeriesResultForm* Open()
    {
        QAction* button = FForm->Ribbon()->Action(QStringLiteral("bbtProductionGraphic"));
        // EXPECT with an explicit return is used because ASSERT macros can't be used in a function
        // that returns a value.
        EXPECT_NE(button, nullptr);
        if (!button) return nullptr;
        button->trigger();
        return dynamic_cast<TTimeSeriesResultForm*>(OpenedReportForm(100));
    }
    // Drops the window's data and builds it again from the items. Tests fetch charts and series
    // anew afterwards, because those found earlier belong to the previous build.
    static void Rebuild(TTimeSeriesResultForm& W)
    {
        W.FreeData();
        W.GetData(true, true);
    }
    // Gives the place of the first entry with this graph type, or -1 when there is none. The same
    // place indexes GAr, ChartSeries and GetChart, so callers must rule out -1 before indexing.
    static int32_t EntryOf(const TTimeSeriesResultForm& W, int32_t GraphTypeNdx)
    {
        for (int32_t i = 0; i < int32_t(W.GAr.size()); ++i)
            if (W.GAr[size_t(i)].GraphTypeNdx == GraphTypeNdx) return i;
        return -1;
    }
    // Finds the series by its address, not its name, so two series of equal name can't be mixed
    // up. Returns -1 when the calculation doesn't hold this object.
    static int32_t WeatherNdx(const TExtCondWeather& W)
    {
        for (int32_t i = 0; i < GetExtCondCalc()->GetWeatherCount(); ++i)
            if (GetExtCondCalc()->GetWeather(i) == &W) return i;
        return -1;
    }
};

TEST_F(ResultChartItemGraphs, TimeSeriesGraphDrawsZerosAndKeepsItsItemsAxisSettings)
{
    TTimeSeriesResultForm* w = Open();
    ASSERT_NE(w, nullptr);
    TExtCondWeather& spot = SeriesOfSymbol(*Alt, plant::Spot);
    // The graph type of a time series is its weather index less 500: index 3 is looked up as -497.
    const int32_t g = EntryOf(*w, WeatherNdx(spot) - 500);
    ASSERT_GE(g, 0);
    const TResultSeriesList& list = w->ChartSeries[size_t(g)];
    ASSERT_FALSE(list.empty());
    const TResultSeries& s = *list.front();
    EXPECT_EQ(s.ClassName, QStringLiteral("TUpdateLineSeriesWeather"));
    EXPECT_EQ(s.Title, spot.GetDataName());
    EXPECT_EQ(s.BaseWeather, &spot);
    EXPECT_EQ(s.Color, Bgr(uint32_t(spot.Color())));
    EXPECT_FALSE(s.ZeroIsGap) << "a price of 0 is drawn";
    const TTimeValue* calc = spot.GetACalcWeatherData(0);
    ASSERT_NE(calc, nullptr);
    ASSERT_FALSE(s.StepX.empty());
    // Only each 97th step is compared, to keep the test quick. As 97 is four days of hours plus
    // one, samples of hourly steps move on by one hour of the day and don't keep hitting the same
    // hour.
    for (size_t k = 0; k < s.StepX.size(); k += 97) ASSERT_NEAR(s.StepY[k], calc->Value(s.StepX[k]), 1e-9);

    TKxChart* chart = w->GetChart(g);
    ASSERT_NE(chart, nullptr);
    // The automatic range is read before any setting is changed, because the cases below expect it
    // at each end that isn't fixed.
    const double autoMin = chart->LeftMin(), autoMax = chart->LeftMax();
    ASSERT_LT(autoMin, autoMax);
    struct TCase {
        bool AutoMin, AutoMax;
        double Min, Max, WantMin, WantMax;
    };
    // A limit counts only when its automatic flag is off: in the first case the maximum of 0 is
    // ignored and the automatic one stays. In the last case 50 lies above 10, so both ends fall
    // back to the automatic range, not just one of them.
    const TCase cases[] = {
        {false, true, -20, 0, -20, autoMax},              // fixed minimum only
        {true, false, 0, 500, autoMin, 500},              // fixed maximum only
        {false, false, -5, 200, -5, 200},                 // both fixed
        {false, false, 50, 10, autoMin, autoMax},         // refused: automatic, no message
    };
    for (const TCase& c : cases) {
        // All four settings are written in each round, so no case inherits a limit or a flag from
        // the one before.
        spot.SetYAxisAutoMin(c.AutoMin);
        spot.SetYAxisAutoMax(c.AutoMax);
        spot.SetYAxisMin(c.Min);
        spot.SetYAxisMax(c.Max);
        Rebuild(*w);
        chart = w->GetChart(g);
        ASSERT_NE(chart, nullptr);
        EXPECT_DOUBLE_EQ(chart->LeftMin(), c.WantMin) << c.Min << ".." << c.Max;
        EXPECT_DOUBLE_EQ(chart->LeftMax(), c.WantMax) << c.Min << ".." << c.Max;
    }
}

TEST_F(ResultChartItemGraphs, PaymentGraphsTakeThePaletteColourOfTheirPlace)
{
    // The payments are added before the window opens, so its first build already has an entry for
    // each of them.
    AddPayment(*Alt, QStringLiteral("Revenues"), QStringLiteral("Rent"), QStringLiteral("1"), 10, QString());
    AddPayment(*Alt, QStringLiteral("Revenues"), QStringLiteral("Fee"), QStringLiteral("1"), 0, QString());
    TTimeSeriesResultForm* w = Open();
    ASSERT_NE(w, nullptr);
    const std::vector<TEconomyData*>& payments = GetEconomyDataCalc()->ListOfPayments();
    ASSERT_GE(payments.size(), size_t(2));
    int32_t drawn = 0;
    for (int32_t i = 0; i < int32_t(payments.size()); ++i) {
        // The graph type of a payment is its place less 1000: the first payment is -1000, the
        // second -999.
        const int32_t g = EntryOf(*w, i - 1000);
        ASSERT_GE(g, 0) << i;
        const TResultSeriesList& list = w->ChartSeries[size_t(g)];
        // A payment without a series still has its entry in GAr; only its list of series is empty.
        // That is why the entry is asserted before this check.
        const TTimeValue* ts = payments[size_t(i)]->GetAIncomeTS(0);
        if (!ts) {
            EXPECT_TRUE(list.empty()) << "no series for the year: an empty chart without overlays";
            continue;
        }
        ++drawn;
        ASSERT_FALSE(list.empty());
        const TResultSeries& s = *list.front();
        EXPECT_EQ(s.ClassName, QStringLiteral("TUpdateLineSeriesPayments"));
        EXPECT_EQ(s.BasePayment, payments[size_t(i)]);
        const QString name = payments[size_t(i)]->NameWithParentName.isEmpty() ? payments[size_t(i)]->GetDataName()
                                                                                : payments[size_t(i)]->NameWithParentName;
        EXPECT_EQ(s.Title, name);
        // The colour follows the place in the whole payment list, not the count of drawn graphs.
        // If payment 0 has no series, payment 1 still gets DefaultSeriesColor(1).
        EXPECT_EQ(s.Color, Bgr(DefaultSeriesColor(i)));
        EXPECT_FALSE(s.ZeroIsGap);
        ASSERT_FALSE(s.StepX.empty());
        for (size_t k = 0; k < s.StepX.size(); k += 101) ASSERT_NEAR(s.StepY[k], ts->Value(s.StepX[k]), 1e-9);
        EXPECT_TRUE(w->GetChart(g)->LeftAutomatic());
        // "Check default" brings a switched-off payment back by its own default.
        list.front()->Active = false;
        // The menu handler is called directly, without a click on a chart, so the chart it is to
        // work on is set first.
        w->ActiveChartNdx = g;
        w->menuDefaulttodoClick();
        EXPECT_TRUE(list.front()->Active);
    }
    // Without this count the loop could pass by skipping each payment through the branch for a
    // missing series.
    EXPECT_GE(drawn, 2) << "both payments have a series of the calculated year";
}

TEST_F(ResultChartItemGraphs, ProductionCostsOneLinePerUnitThatHasThem)
{
    TTimeSeriesResultForm* w = Open();
    ASSERT_NE(w, nullptr);
    // Both forms of the carrier are needed: the graph type is derived from its index, while the
    // units' cost dictionaries are keyed by its name.
    const int32_t heat = GetFuelDataCalc()->UIDToNdx(kHeatFuelID);
    const QString heatName = GetFuelDataCalc()->FuelName(heat);
    TEnergyPlantCalc* plants = GetEnergyPlantCalc();
    ASSERT_GE(plants->ProductionUnitCount(), 2);
    // The first unit gets costs of its own for the shown year (as the calculation leaves
    // them); the second has an entry for the carrier but none for the year.
    TEnergyPlant* first = plants->GetProdUnit(0);
    TEnergyPlant* second = plants->GetProdUnit(1);
    // A dictionary is made only where there is none, so costs a unit already has for other
    // carriers stay as they are.
    for (TEnergyPlant* u : {first, second})
        if (!u->ProductionCostTimeSeries) u->ProductionCostTimeSeries = std::make_unique<TFuelSeriesDic>();
    auto& costs = (*first->ProductionCostTimeSeries)[heatName];
    // The list is emptied first so that the new series lands at index 0, the place of the shown
    // year.
    costs.clear();
    costs.push_back(std::make_unique<TTimeValue>());
    // Times count in days, so 1.0 / 24 moves on by one hour.
    const double day = 1.0 / 24;
    const double start = w->CBegin();
    // Each fourth hour costs 0 and the others 30 plus the hour: 0, 31, 32, 33, 0, 35 and so on.
    // The first two steps thus cover both a zero and an ordinary cost.
    for (int h = 0; h < 48; ++h) costs[0]->InsertTimeValue(start + h * day, h % 4 == 0 ? 0.0 : 30.0 + h);
    auto& none = (*second->ProductionCostTimeSeries)[heatName];
    none.clear();
    // The key exists and the year has its place, but the pointer in it is null. The graph has to
    // pass over it without drawing a line or reading through it.
    none.push_back(nullptr);
    // The other units lose their entry for heat, so a second line in the chart could only come
    // from the null entry above.
    for (int32_t i = 2; i < plants->ProductionUnitCount(); ++i)
        if (TEnergyPlant* u = plants->GetProdUnit(i); u && u->ProductionCostTimeSeries)
            u->ProductionCostTimeSeries->erase(heatName);
    Rebuild(*w);
    // The graph type for production costs is the carrier's index plus 1, so the carrier at index 0
    // has type 1.
    const int32_t g = EntryOf(*w, heat + 1);
    ASSERT_GE(g, 0);
    // Lines are picked by class, so other series in the same chart don't disturb the count of one.
    std::vector<const TResultSeries*> lines;
    for (const auto& s : w->ChartSeries[size_t(g)])
        if (s->ClassName == QStringLiteral("TLineSeriesSpec")) lines.push_back(s.get());
    ASSERT_EQ(lines.size(), size_t(1));
    EXPECT_EQ(lines[0]->Title, first->GetDataName());
    EXPECT_EQ(lines[0]->Color, Bgr(uint32_t(first->GetPrimaryGraphComponents().GetColor())));
    ASSERT_GE(lines[0]->StepY.size(), size_t(8));
    EXPECT_DOUBLE_EQ(lines[0]->StepY[0], 0.0) << "a cost of 0 is drawn, not a gap";
    EXPECT_DOUBLE_EQ(lines[0]->StepY[1], 31.0);
    EXPECT_FALSE(lines[0]->ZeroIsGap);
}

TEST_F(ResultChartItemGraphs, SpotMarketPriceAndTheUnitsBiddingPrices)
{
    TTimeSeriesResultForm* w = Open();
    ASSERT_NE(w, nullptr);
    // The market graphs are drawn with the market module.
    GetProjectIDCalc()->GetData()->SetMarketModuleSelected(true);
    // The module was switched on after the window opened, so the market graph is only looked up
    // after the Rebuild in the loop below.
    TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    ASSERT_EQ(markets->GetMarketCount(mmtWholesale), 1);
    const TPriorityPeriods* market = markets->GetData(mmtWholesale, 0);
    TExtCondWeather& spot = SeriesOfSymbol(*Alt, plant::Spot);
    // The market refers to its price series by unique id. This ties it to the spot series, which
    // the price line is compared with later.
    ASSERT_EQ(market->ExternID(), spot.UniqueID());
    // A unit selling on the market, with bidding prices of its own.
    TEnergyPlantCalc* plants = GetEnergyPlantCalc();
    TEnergyPlant* seller = nullptr;
    // The loop ends at the first unit that already sells on the wholesale market; a null unit is
    // passed over.
    for (int32_t i = 0; i < plants->ProductionUnitCount() && !seller; ++i)
        if (TEnergyPlant* u = plants->GetProdUnit(i); u && u->ConnectedMarketByMainMarket(mmtWholesale)) seller = u;
    if (!seller) {
        // A unit that now sells there: a connected market of its own.
        seller = plants->GetProdUnit(0);
        // Type and id are both set on the new connection, so that it belongs to the market found
        // above. The lookup by main market is asserted right after, for either way of getting a
        // seller.
        TConnectedMarket& m = seller->ConnectedMarkets().Add();
        m.SetMarketType(mmtWholesale);
        m.SetMarketID(int32_t(market->UniqueID()));
    }
    ASSERT_NE(seller->ConnectedMarketByMainMarket(mmtWholesale), nullptr);
    seller->SetElectricityMarketID(market->UniqueID());
    TConnectedMarket* cm = seller->ConnectedMarketByMainMarket(mmtWholesale);
    const double t0 = w->CBegin(), h = 1.0 / 24;
    struct TCase {
        std::vector<double> Bids;
        std::vector<bool> Gap;
    };
    // The values close in on the limits from both sides. 997999000 is drawn while 1.0e9 is a gap,
    // and -1999999000 is drawn while -2.0e9 is a gap. The bid of 0 in the first case shows that,
    // unlike a price of 0, it is drawn.
    const TCase cases[] = {
        {{50, 0, -1999999000.0, 997999000.0}, {false, false, false, false}},  // all valid: unchanged
        {{50, 1.0e9, 60, -2.0e9}, {false, true, false, true}},               // out of range: gaps
    };
    for (const TCase& c : cases) {
        auto bids = std::make_unique<TTimeValue>();
        for (size_t k = 0; k < c.Bids.size(); ++k) bids->InsertTimeValue(t0 + double(k) * h, c.Bids[k]);
        // bids keeps ownership and passes on a bare pointer, so it has to live until the window
        // has been rebuilt from it.
        cm->SetASpotBiddingPriceTimeSeries(0, bids.get());
        Rebuild(*w);
        // The series is taken out again before bids is destroyed at the end of the round. The
        // checks below read only what the rebuilt chart holds.
        cm->SetASpotBiddingPriceTimeSeries(0, nullptr);
        const int32_t g = EntryOf(*w, -100);
        ASSERT_GE(g, 0);
        const TResultSeriesList& list = w->ChartSeries[size_t(g)];
        const TResultSeries* price = nullptr;
        const TResultSeries* bid = nullptr;
        for (const auto& s : list) {
            // Price and bids share one chart. The price is known by the weather series behind it,
            // the bid line by the unit's name as its title.
            if (s->ClassName == QStringLiteral("TUpdateLineSeriesWeather") && s->BaseWeather == &spot) price = s.get();
            if (s->ClassName == QStringLiteral("TLineSeriesSpec") && s->Title == seller->GetDataName()) bid = s.get();
        }
        ASSERT_NE(price, nullptr);
        EXPECT_EQ(price->Title, spot.GetDataName());
        EXPECT_TRUE(price->ZeroIsGap) << "in the main program a price of 0 is no price";
        ASSERT_NE(bid, nullptr);
        EXPECT_EQ(bid->Color, Bgr(uint32_t(seller->GetPrimaryGraphComponents().GetColor())));
        EXPECT_TRUE(bid->ShowInLegend);
        ASSERT_GE(bid->Drawn.X.size(), size_t(1));
        // What the chart draws: a gap (null) exactly at the marked steps. The last point
        // at a step's start is that step's own (the one before closes the previous step).
        for (size_t k = 0; k < c.Bids.size(); ++k) {
            const double x = t0 + double(k) * h;
            // The size stands for "not found" and is ruled out before it is used as an index. The
            // search has no break on purpose: where two points share a time, the later one must
            // win.
            size_t at = bid->Drawn.X.size();
            for (size_t p = 0; p < bid->Drawn.X.size(); ++p)
                if (std::abs(bid->Drawn.X[p] - x) < 1e-9) at = p;
            ASSERT_LT(at, bid->Drawn.X.size()) << k;
            const bool isNull = std::isnan(bid->Drawn.Y[at]);
            // A null point is NaN, which equals nothing, so the value is compared only when the
            // point is drawn. Whether it should be a gap is checked separately below.
            if (!isNull) {
                EXPECT_DOUBLE_EQ(bid->Drawn.Y[at], c.Bids[k]) << k;
            }
            EXPECT_EQ(isNull, c.Gap[k]) << k << " of " << c.Bids[1];
        }
    }
}

TEST_F(ResultChartItemGraphs, SimpleStoresCapacityAndSummedContent)
{
    const uint32_t site1 = FirstSiteId(*Alt);
    std::vector<TStStorageFuelData*> tanks;
    // The capacities differ, so the expected sum of 150 can't be mistaken for one tank alone or
    // for one counted twice.
    for (double cap : {100.0, 50.0}) {
        auto& store = NewItem<TStStorageFuelData>(*Alt, Node(*Alt, ridStorageDataCalc), 0, "TStStorageFuelData",
                                                  QStringLiteral("Tank %1").arg(cap));
        store.SetSiteID(site1);
        store.SetFuelId(kHeatFuelID);
        store.SetMaxCapacity(cap);
        store.SetPrimoStorage(0);
        store.SetIncludeLoss(false);
        tanks.push_back(&store);
    }
    TTimeSeriesResultForm* w = Open();
    ASSERT_NE(w, nullptr);
    const int32_t heat = GetFuelDataCalc()->UIDToNdx(kHeatFuelID);
    // The drawn values are compared with the stores' own figures without conversion, which only
    // holds while the graph unit's factor is 1.
    ASSERT_DOUBLE_EQ(GetFuelDataCalc()->GetData(heat)->GetGraphUnitScaleFactor(), 1.0);
    // The storage graph of a carrier has type 500 plus the carrier's index.
    const int32_t g = EntryOf(*w, 500 + heat);
    ASSERT_GE(g, 0);
    const TResultSeriesList& list = w->ChartSeries[size_t(g)];
    const TResultSeries* cap = nullptr;
    const TResultSeries* content = nullptr;
    for (const auto& s : list) {
        if (s->Title == QStringLiteral("Storage capacity")) cap = s.get();
        if (s->Title == QStringLiteral("Storage content")) content = s.get();
    }
    ASSERT_NE(cap, nullptr);
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(cap->ClassName, QStringLiteral("TLineSeriesSpec"));
    // One value a calculation step over the shown span, each the sum of the capacities.
    const double steps = (w->CEnd() - w->CBegin()) * 24;
    // The span is in days, so times 24 it gives hours: 365 days make 8760 steps. The tolerance
    // allows one step more or less at the ends.
    EXPECT_NEAR(double(cap->StepX.size()), steps, 1.0);
    for (double v : cap->StepY) ASSERT_DOUBLE_EQ(v, 150.0);
    EXPECT_TRUE(cap->ZeroIsGap) << "a step without capacity is a gap";
    // The content is the stores' point-by-point sum.
    const TTimeValue* a = tanks[0]->GetAStorageContentTimeSeries(0);
    const TTimeValue* b = tanks[1]->GetAStorageContentTimeSeries(0);
    ASSERT_TRUE(a && b);
    // Unlike the capacity, a content of 0 is drawn, since an empty store is a valid state.
    EXPECT_FALSE(content->ZeroIsGap);
    ASSERT_FALSE(content->StepX.empty());
    // Two stores that were never filled would also pass the comparison with 0 at each step, so the
    // total is kept to show that there was something to compare.
    double total = 0;
    for (size_t k = 0; k < content->StepX.size(); ++k) {
        ASSERT_NEAR(content->StepY[k], a->Value(content->StepX[k]) + b->Value(content->StepX[k]), 1e-9) << k;
        total += content->StepY[k];
    }
    EXPECT_GT(total, 0) << "the stores were used";
}

TEST_F(ResultChartItemGraphs, InletOutletStoreFlowsDrawTheOutletsZerosAndGapTheInlets)
{
    auto& battery = NewItem<TStStorageFuelData>(*Alt, Node(*Alt, ridStorageDataCalc), 0, "TStStorageFuelData",
                                                QStringLiteral("Battery"));
    battery.SetSiteID(FirstSiteId(*Alt));
    battery.SetFuelId(kElectricityFuelID);
    battery.InitializeResultArray(12);
    battery.SetCapacityType(ctBattery);
    battery.SetUseCharging(true);
    battery.SetIncludeLoss(true);
    TTimeSeriesResultForm* w = Open();
    ASSERT_NE(w, nullptr);
    const TDateTime t0 = w->CBegin();
    // Makes one value per hour from the start of the window and closes with a 0. For example {10,
    // 0, -2} gives 10 at hour 0, 0 at hour 1, -2 at hour 2 and 0 at hour 3. Without the closing
    // point the last value would have no end. The series comes back as a raw pointer, so whoever
    // receives it has to take care of it.
    const auto hourly = [&](std::initializer_list<double> Values) {
        auto tv = new TTimeValue;
        int h = 0;
        for (double v : Values) tv->InsertTimeValue(t0 + h++ / 24.0, v);
        tv->InsertTimeValue(t0 + h / 24.0, 0);
        return tv;
    };
    // The outlet has a zero between two values and ends below zero, while the inlet has zeros
    // around its value. One build thus shows how both treat a step of 0, and that a negative
    // outlet value is kept.
    battery.SetAInternalOutputTimeSeries(0, hourly({10, 0, -2}));
    battery.SetAInternalInputTimeSeries(0, hourly({0, 8, 0}));
    // The store's energy (keyed by its own id) missed a consumer at the first site and
    // a producer at the second: the power graph names the store and the site.
    TSitesDataCalc* sites = GetSitesDataCalc();
    sites->GetSiteData(0)->AInternalMissingConsumption().Add(battery.UniqueID(), 0,
                                                             std::unique_ptr<TTimeValue>(hourly({0.5})));
    // The leading 0 puts the missing production into the second hour, which is why it is read at
    // t0 + 1/24 further down.
    sites->GetSiteData(1)->AInternalMissingProduction().Add(battery.UniqueID(), 0,
                                                            std::unique_ptr<TTimeValue>(hourly({0, 1.5})));
    Rebuild(*w);
    // The graph is found by the outlet's title among the types 600 to 699, because those may hold
    // power graphs of other items too.
    const TResultSeriesList* power = nullptr;
    for (size_t g = 0; g < w->GAr.size(); ++g)
        if (w->GAr[g].GraphTypeNdx >= 600 && w->GAr[g].GraphTypeNdx <= 699)
            for (const auto& s : w->ChartSeries[g])
                if (s->Title == battery.GetOutletConsuming()) power = &w->ChartSeries[g];
    ASSERT_NE(power, nullptr) << "the battery has a power graph";
    // Returns the first series with this title, or null. The null is a result in its own right
    // here: the outflow and inflow checks expect it.
    const auto find = [&](const QString& Title) -> const TResultSeries* {
        for (const auto& s : *power)
            if (s->Title == Title) return s.get();
        return nullptr;
    };
    const TResultSeries* out = find(battery.GetOutletConsuming());
    const TResultSeries* in = find(battery.GetInletProducing());
    ASSERT_TRUE(out && in);
    EXPECT_FALSE(out->ZeroIsGap) << "the outlet draws its zeros";
    EXPECT_TRUE(in->ZeroIsGap) << "an inlet step of 0 is a gap";
    EXPECT_EQ(in->Kind, TResultSeriesKind::Area);
    ASSERT_GE(out->StepY.size(), size_t(3));
    EXPECT_DOUBLE_EQ(out->StepY[0], 10.0);
    EXPECT_DOUBLE_EQ(out->StepY[2], -2.0);
    EXPECT_NE(find(QStringLiteral("Battery storage loss")), nullptr);
    // Neither outflow nor inflow series: no lines for them.
    EXPECT_EQ(find(battery.GetOutflowStr()), nullptr);
    EXPECT_EQ(find(battery.GetInflowStr()), nullptr);
    const TResultSeries* missed = find(QStringLiteral("Missing Battery consumption (%1)").arg(sites->SiteName(0)));
    const TResultSeries* short2 = find(QStringLiteral("Missing Battery production (%1)").arg(sites->SiteName(1)));
    ASSERT_TRUE(missed && short2);
    EXPECT_EQ(missed->Color, QColor(0, 255, 0));
    // The tag counts up with the site: 2147482648 for the first and one more for the second.
    EXPECT_EQ(missed->Tag, 2147482648);
    EXPECT_EQ(short2->Kind, TResultSeriesKind::Area);
    EXPECT_EQ(short2->Color, QColor(255, 0, 255));
    EXPECT_EQ(short2->Tag, 2147482648 + 1) << "the tag of the series' own site";
    // Reads the step in force at time t: the first step after t is found and the one before it is
    // taken. The 1e-9 days, less than a tenth of a millisecond, let a time at a step's start count
    // for that step despite rounding. Before the first step the result is NaN, which fails the
    // comparison.
    const auto at = [](const TResultSeries& S, double t) {
        const auto it = std::upper_bound(S.StepX.begin(), S.StepX.end(), t + 1e-9);
        return it == S.StepX.begin() ? std::nan("") : S.StepY[size_t(it - S.StepX.begin() - 1)];
    };
    EXPECT_NEAR(at(*missed, t0), 0.5, 1e-9);
    EXPECT_NEAR(at(*short2, t0 + 1 / 24.0), 1.5, 1e-9);
    // "Imbalances" switches them with the others.
    w->cbImbalances->setChecked(false);
    // The box changes the series in place, so the pointers found above are still used, with no
    // Rebuild in between.
    EXPECT_FALSE(missed->Active);
    EXPECT_FALSE(short2->Active);
}

TEST_F(ResultChartItemGraphs, ResetAxisIsOfferedOnAFixedTimeSeriesAxisAndStoredInTheItem)
{
    TTimeSeriesResultForm* w = Open();
    ASSERT_NE(w, nullptr);
    TExtCondWeather& spot = SeriesOfSymbol(*Alt, plant::Spot);
    const int32_t g = EntryOf(*w, WeatherNdx(spot) - 500);
    ASSERT_GE(g, 0);
    // The menu entry's visibility is worked out when the menu pops up, so this is called again
    // after each change of the axis before the entry is looked at.
    w->PopupMenu1Popup(g);
    EXPECT_FALSE(w->MenuResetAxis1->isVisible()) << "automatic at both ends";
    spot.SetYAxisAutoMin(false);
    spot.SetYAxisMin(-20);
    Rebuild(*w);
    w->PopupMenu1Popup(g);
    EXPECT_TRUE(w->MenuResetAxis1->isVisible());
    EXPECT_EQ(w->GraphIndexUnderMouse, g);
    // No mouse click has chosen a chart here, so the active one is set by hand before the entry is
    // triggered.
    w->ActiveChartNdx = g;
    w->MenuResetAxis1->trigger();
    // The chart is automatic at once, before any rebuild. Both flags of the item are checked
    // although only the minimum had been fixed, because the reset covers both ends.
    EXPECT_TRUE(w->GetChart(g)->LeftAutomatic());
    EXPECT_TRUE(spot.YAxisAutoMin());
    EXPECT_TRUE(spot.YAxisAutoMax());
    Rebuild(*w);
    EXPECT_TRUE(w->GetChart(g)->LeftAutomatic()) << "built again from the item";
    w->PopupMenu1Popup(g);
    EXPECT_FALSE(w->MenuResetAxis1->isVisible());
}

// The chart editor opened by a double click on a time-series graph writes the edited
// left axis into the item, so the graph is built with it again; "Check default" puts back
// what the series showed when the window was built.
TEST_F(ResultChartItemGraphs, AnEditedTimeSeriesAxisIsKeptAndCheckDefaultRestoresTheSeries)
{
    TTimeSeriesResultForm* w = Open();
    ASSERT_NE(w, nullptr);
    TExtCondWeather& spot = SeriesOfSymbol(*Alt, plant::Spot);
    // The item keeps room above and below its values (pixels): the chart shows it.
    spot.SetYAxisMinOffset(12);
    spot.SetYAxisMaxOffset(8);
    Rebuild(*w);
    // The entry is looked up after the rebuild, so the index fits the current list of graphs.
    const int32_t g = EntryOf(*w, WeatherNdx(spot) - 500);
    ASSERT_GE(g, 0);
    TKxChart* chart = w->GetChart(g);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->LeftMinOffset(), 12);
    EXPECT_EQ(chart->LeftMaxOffset(), 8);
    bool edited = false;
    // The hook gets the editor when it is shown and plays the user. It switches the automatic axis
    // off and then enters the range -7 to 90.
    ChartEditorShownHook() = [&](TQelTeeChartEditorForm& E) {
        edited = true;
        E.cbLeftAuto->setChecked(false);
        E.edLeftMin->setValue(-7);
        E.edLeftMax->setValue(90);
        // The accept is queued instead of called, so that it runs from the dialog's event loop and
        // not while the dialog is still being shown.
        QTimer::singleShot(0, &E, &QDialog::accept);
    };
    // The chart's double click, then the mouse-up after it.
    emit chart->DoubleClicked(chart);
    emit chart->MouseReleased(chart);
    // The hook captures local variables by reference, so it is removed before the assertion below,
    // which could leave the test early and let a later editor call it.
    ChartEditorShownHook() = nullptr;
    ASSERT_TRUE(edited);
    EXPECT_FALSE(spot.YAxisAutoMin());
    EXPECT_FALSE(spot.YAxisAutoMax());
    EXPECT_DOUBLE_EQ(spot.YAxisMin(), -7);
    EXPECT_DOUBLE_EQ(spot.YAxisMax(), 90);
    Rebuild(*w);
    // This chart was built anew, so the fixed range can only have come from the item.
    EXPECT_FALSE(w->GetChart(g)->LeftAutomatic());
    EXPECT_DOUBLE_EQ(w->GetChart(g)->LeftMin(), -7);
    EXPECT_DOUBLE_EQ(w->GetChart(g)->LeftMax(), 90);
    EXPECT_EQ(spot.YAxisMinOffset(), 12) << "the editor keeps the offsets in the item";
    EXPECT_EQ(spot.YAxisMaxOffset(), 8);
    // The drawn axis reaches beyond the range by the offsets, the larger one below.
    const QValueAxis* axis = w->GetChart(g)->LeftAxis();
    // LeftMin and LeftMax give the range itself, while the axis ends include the room around it.
    // With offsets of 12 below and 8 above, the axis passes -7 by more than it passes 90.
    EXPECT_LT(axis->min(), -7);
    EXPECT_GT(axis->max(), 90);
    EXPECT_GT(-7 - axis->min(), axis->max() - 90);

    // "Check default" on the balance chart of heat: a switched-off series comes back.
    const int32_t heat = EntryOf(*w, 400 + GetFuelDataCalc()->UIDToNdx(kHeatFuelID));
    ASSERT_GE(heat, 0);
    // Only a line shown by default will do: one that is hidden by default would rightly stay off
    // after "Check default".
    TResultSeries* line = nullptr;
    for (const auto& s : w->ChartSeries[size_t(heat)])
        if (s->LineSpec && s->VisibleDefault) line = s.get();
    ASSERT_NE(line, nullptr);
    line->Active = false;
    w->ActiveChartNdx = heat;
    w->menuDefaulttodo->trigger();
    EXPECT_TRUE(line->Active);
}

// The hint over the heat balance: the time under the cursor and each unit's own heat at
// that step (the calculation's figure, not the top of the stack); none outside the plot.
TEST_F(ResultChartItemGraphs, TheHintListsEachShownSeriesValueAtTheCursorsStep)
{
    TTimeSeriesResultForm* w = Open();
    ASSERT_NE(w, nullptr);
    const int32_t heatNdx = GetFuelDataCalc()->UIDToNdx(kHeatFuelID);
    const int32_t g = EntryOf(*w, 400 + heatNdx);
    ASSERT_GE(g, 0);
    TKxChart* chart = w->GetChart(g);
    ASSERT_NE(chart, nullptr);
    // The plotting rectangle gets its size only when the window is laid out. The chart is
    // therefore sized, shown and its events handled before a cursor position is taken from it.
    w->resize(1200, 900);
    chart->show();
    QCoreApplication::processEvents();
    ASSERT_GT(chart->PlotRect().width(), 4);
    ASSERT_GT(chart->PlotRect().height(), 4);
    // The first active area is used. Areas are stacked, so the height drawn for one can differ
    // from the unit's own heat, which is what the hint has to show.
    const TResultSeries* area = nullptr;
    for (const auto& s : w->ChartSeries[size_t(g)])
        if (s->Kind == TResultSeriesKind::Area && s->Active && !area) area = s.get();
    ASSERT_NE(area, nullptr);
    ASSERT_GT(area->StepX.size(), size_t(200));
    const QPoint pos = chart->PlotRect().center();
    const double t = chart->ValueAt(pos).x();
    // The step holding t is the one before the first step that starts later. With steps at 0, 1
    // and 2 and t = 1.5, the search stops at index 2 and k is 1. Starting from the second step
    // keeps k at 0 or above even when t lies before the first.
    const size_t k = size_t(std::upper_bound(area->StepX.begin() + 1, area->StepX.end(), t) - area->StepX.begin()) - 1;
    QString hint;
    bool show = false;
    w->DoShowHint(chart, pos, hint, show);
    EXPECT_TRUE(show);
    EXPECT_TRUE(hint.startsWith(FormatDateTime(QStringLiteral("dddd dd/mm hh:mm"), t) + QStringLiteral("\r\n")))
        << hint.toStdString();
    // The tag of a unit's area is the unit's index, so the expected figure comes straight from the
    // calculation and not from the chart being tested.
    const TTimeValue* own = GetEnergyPlantCalc()->AGetPowerOutputTimeSeries2(
        int32_t(area->Tag), GetFuelDataCalc()->FuelName(heatNdx), 0);
    ASSERT_NE(own, nullptr);
    const double v = own->Value(area->StepX[k]);
    ASSERT_NE(v, 0) << "the unit runs at that step";
    EXPECT_TRUE(hint.contains(area->Title + QStringLiteral(": ") + Format(QStringLiteral("%.4n"), {v})))
        << hint.toStdString();
    // Outside the plotting rectangle: no hint.
    w->DoShowHint(chart, QPoint(1, 1), hint, show);
    // show is still true from the first call, so the handler itself must have set it to false.
    EXPECT_FALSE(show);
}

}  // namespace
}  // namespace kx
