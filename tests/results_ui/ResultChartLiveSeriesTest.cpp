// The live series of "Production, graphic" with a stand-in for the trading module: the
// bookkeeping of drawn periods, the update timer over a scrolled window (each live
// series drawn once per new period), block bids that replace their earlier lines, and
// simulated time.
#include "app/ui/KXRibbon.h"
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/RepFormDataRegister.h"
#include "document/Setting.h"
#include "platform/rtl/NumFormat.h"
#include "examples/TwoSitePlant.h"
#include "formula/KVCTimeValue.h"
#include "formula/KVCUtils.h"
#include "formula/ui/KxChartView.h"
#include "foundation/ShowStatus.h"
#include "results/ui/TimeSeriesResult.h"
#include "results/ui/UpdatableSeries.h"
#include "tests/results_ui/ResultsUiFixture.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QScrollBar>

#include <cmath>

namespace kx {
namespace {

using namespace kx::examples;

// MergeUpdatedPeriod takes Start and End by reference and trims them to the part not stored yet,
// then appends that part to the list. For 5..15 against the stored 10..20 the end is pulled back
// to 10, so 5..10 is left to draw and is stored as a second entry.
TEST(UpdatedPeriods, ARequestIsTrimmedByWhatIsDrawnAndStoredWhenSomethingIsLeft)
{
    struct TCase {
        double Start, End;
        bool Merged;
        double WantStart, WantEnd;
    } cases[] = {
        {5, 15, true, 5, 10},   // overlaps the start of the stored period
        {12, 18, false, 20, 12},  // inside it: nothing new
        {15, 25, true, 20, 25},  // overlaps its end
        {5, 25, true, 5, 25},    // holds it: not split
        {10, 20, false, 20, 10}, // the same period again
    };
    // The stored list is built afresh for each case, so a period added by one case cannot trim the
    // next.
    for (const TCase& c : cases) {
        TDataPeriodArr stored{{10, 20}};
        double s = c.Start, e = c.End;
        EXPECT_EQ(MergeUpdatedPeriod(s, e, stored), c.Merged) << c.Start << ".." << c.End;
        // A refused request must leave the stored list as it was. The trimmed values mean nothing
        // then, so WantStart and WantEnd are not compared for these cases.
        if (!c.Merged) {
            EXPECT_EQ(stored.size(), 1u);
            continue;
        }
        EXPECT_EQ(s, c.WantStart);
        EXPECT_EQ(e, c.WantEnd);
        ASSERT_EQ(stored.size(), 2u);
        EXPECT_EQ(stored.back(), std::make_pair(c.WantStart, c.WantEnd));
    }
    // Scrolling forward by a day draws the new day only; scrolling back draws nothing.
    TDataPeriodArr drawn{{100, 107}};
    // Both variables are changed by the call: 101..108 comes back as 107..108. The list then holds
    // 100..107 and 107..108, so the second request for 100..107 finds its whole span stored and
    // returns false.
    double s = 101, e = 108;
    ASSERT_TRUE(MergeUpdatedPeriod(s, e, drawn));
    EXPECT_EQ(s, 107);
    EXPECT_EQ(e, 108);
    s = 100;
    e = 107;
    EXPECT_FALSE(MergeUpdatedPeriod(s, e, drawn));
}

// The series starts as a staircase whose value equals its start time. A curve that is 100
// throughout is drawn over 3.5..6.5 with the factor -1, so the redrawn part must read -100. The
// old step that began at 6 has to come back at 6.5 and last until 7; otherwise the redrawn value
// would run on past the period.
TEST(UpdatedPeriods, APeriodDrawnAgainReplacesOnlyItsOwnStepsAndTheOldStepGoesOnAfterIt)
{
    TResultSeries x;
    for (int i = 0; i <= 10; ++i) {
        x.StepX.push_back(i);
        x.StepY.push_back(i);
    }
    // EndX lies beyond the start of the last step at 10. Drawing in the middle of the series must
    // not move it, which the last check confirms.
    x.EndX = 11;
    TTimeValue flat;
    flat.InsertTimeValue(0, 100);
    flat.InsertTimeValue(20, 100);
    DrawPeriodInto(flat, x, 3.5, 6.5, 60, -1);
    // Looks up the step in force at t: upper_bound finds the first step that starts after t, and
    // the one before it applies. The time must not lie before the first step, as the index would
    // then drop below zero. The samples start at 3, well inside.
    const auto at = [&](double t) {
        const auto it = std::upper_bound(x.StepX.begin(), x.StepX.end(), t);
        return x.StepY[size_t(it - x.StepX.begin() - 1)];
    };
    // The pairs around the borders pin down a half-open period: 3.49 still shows the old 3 while
    // 3.5 shows -100, and 6.49 shows -100 while 6.5 is back at the old 6.
    struct {
        double T, Want;
    } cases[] = {{3, 3}, {3.49, 3}, {3.5, -100}, {5, -100}, {6.49, -100}, {6.5, 6}, {6.9, 6}, {7, 7}, {10.5, 10}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(at(c.T), c.Want) << c.T;
    // The lookup above is a binary search, so steps out of order would make its answers
    // meaningless.
    EXPECT_TRUE(std::is_sorted(x.StepX.begin(), x.StepX.end()));
    EXPECT_EQ(x.EndX, 11);
}

// The trading module as a test sees it.
class TStandInTrading : public ITradingChartSource {
public:
    bool TradeCallerIsMarket() const override { return true; }
    std::vector<TTradedBlockBid> PlannedBlockBids(const TKmTradedUnit&) const override { return Bids; }
    QColor TradedUnitColor(const TKmTradedUnit&) const override { return Qt::darkGreen; }
    QString TradedUnitPlantName(const QString& Title) const override { return "Plant of " + Title; }
    // Notes every period asked for, then answers yes the first time and no from then on. Start and
    // End are left as passed, so the providers are expected to be updated for the whole period in
    // the window.
    bool PeriodNotYetFetched(TDateTime& Start, TDateTime& End) override
    {
        Asked.emplace_back(Start, End);
        if (Fetched) return false;
        Fetched = true;
        return true;
    }
    void UpdatePlannedBids(TDateTime, TDateTime) override { ++BidUpdates; }
    void UpdateProviders(TDateTime Start, TDateTime End) override { Providers.emplace_back(Start, End); }
    void UpdateWeatherFromProviders(TDateTime) override { ++WeatherUpdates; }

    // What PlannedBlockBids returns for whatever unit is asked about; a test fills it before the
    // series is updated.
    std::vector<TTradedBlockBid> Bids;
    // Asked holds the periods queried and Providers those updated, in call order, so a test can
    // tell "not asked" from "asked and refused".
    TDataPeriodArr Asked, Providers;
    bool Fetched = false;
    int BidUpdates = 0, WeatherUpdates = 0;
};

class ResultChartLiveSeries : public test::StartedChartWindows {
protected:
    // A fatal failure in the base set-up returns from that function alone, so it is checked here
    // before Alt is used to build the plant.
    void SetUp() override
    {
        test::StartedChartWindows::SetUp();
        if (HasFatalFailure()) return;
        BuildTwoSitePlant(*Alt, TTwoSiteOptions{});
        TradingChartSource() = &FTrading;
    }
    void TearDown() override
    {
        // Both settings outlive the test. Left set, the pointer would dangle into the next test
        // and simulated time would change how its timer behaves.
        TradingChartSource() = nullptr;
        SimulatedTimeTestMode = false;
        test::StartedChartWindows::TearDown();
    }
    // Presses the ribbon button and fetches the opened window by its report number 100. It returns
    // null when no such window is found, so callers assert on the result before using it.
    TTimeSeriesResultForm* Open()
    {
        FForm->Ribbon()->Action(QStringLiteral("bbtProductionGraphic"))->trigger();
        auto* w = dynamic_cast<TTimeSeriesResultForm*>(OpenedReportForm(100));
        if (!w) return nullptr;
        // The trading module's runs are market-module runs; the window is built again
        // on the calculated plant (a change of the module empties it).
        GetProjectIDCalc()->GetData()->SetMarketModuleSelected(true);
        // Series pointers should be collected after this rebuild, as the tests do by calling
        // WeatherLines on the window that Open returns.
        w->FreeData();
        w->GetData(true, true);
        return w;
    }
    // The live series that draw from something (a time series or weather item).
    static std::vector<TUpdateLineSeriesWeather*> WeatherLines(const TTimeSeriesResultForm& W)
    {
        // The pointers are borrowed: the chart lists own the series, so the result must not be
        // kept across a rebuild of the window's data. Series with a null BaseWeather are left out,
        // since the tests compare drawn values with the item behind them.
        std::vector<TUpdateLineSeriesWeather*> all;
        for (const TResultSeriesList& c : W.ChartSeries)
            for (const auto& s : c)
                if (auto* l = dynamic_cast<TUpdateLineSeriesWeather*>(s.get()); l && l->BaseWeather) all.push_back(l);
        return all;
    }
    TStandInTrading FTrading;
};

TEST_F(ResultChartLiveSeries, ScrollingOverAPeriodDrawsEachLiveSeriesOnceAndTheProvidersOnce)
{
    TTimeSeriesResultForm* w = Open();
    ASSERT_NE(w, nullptr);
    const std::vector<TUpdateLineSeriesWeather*> lines = WeatherLines(*w);
    ASSERT_FALSE(lines.empty());
    // The window's first change of days enabled it already: a run of its own.
    w->UpdateTimer->stop();

    // With two days shown, a later scroll by one day leaves one day of overlap, so the trimming
    // can be seen.
    w->daysInWindowSpinEdit->setValue(2);
    w->ScrollBar1->setValue(5);
    ASSERT_TRUE(w->UpdateTimer->isActive()) << "scrolling enables the timer";
    // The expected period is read from the chart's axis after scrolling, so the test does not
    // depend on which date the scroll position stands for.
    const TDateTime from = w->GetChart(0)->BottomMin(), to = w->GetChart(0)->BottomMax();
    // The handler is called directly instead of waiting for the timer, which keeps the number of
    // runs under the test's control.
    w->UpdateTimerTimer();
    EXPECT_FALSE(w->UpdateTimer->isActive()) << "once per enabling";
    for (TUpdateLineSeriesWeather* l : lines) {
        EXPECT_EQ(l->DrawCount, 1) << l->Title.toStdString();
        ASSERT_EQ(l->UpdatedPeriods.size(), 1u);
        EXPECT_EQ(l->UpdatedPeriods[0], std::make_pair(from, to));
    }
    // The providers were brought up to date for the period not fetched yet.
    ASSERT_EQ(FTrading.Providers.size(), 1u);
    EXPECT_EQ(FTrading.Providers[0], std::make_pair(from, to));
    EXPECT_EQ(FTrading.BidUpdates, 1);
    EXPECT_EQ(FTrading.WeatherUpdates, 1);
    EXPECT_FALSE(GetStatusMsg()->Window().WindowVisible());

    // A timer that runs again over the same period draws nothing twice.
    w->EnableUpdateTimerForTrading();
    w->UpdateTimerTimer();
    for (TUpdateLineSeriesWeather* l : lines) EXPECT_EQ(l->DrawCount, 1) << l->Title.toStdString();

    // One day on: only that day is drawn, and the drawn series show the item's values.
    w->ScrollBar1->setValue(w->ScrollBar1->value() + 1);
    QCoreApplication::processEvents();
    ASSERT_NEAR(w->GetChart(0)->BottomMin(), from + 1, 1e-9) << w->ScrollBar1->value();
    w->UpdateTimerTimer();
    // The window now covers from + 1 to to + 1. Its first day is already among the updated
    // periods, so the second entry must begin at the old right edge.
    for (TUpdateLineSeriesWeather* l : lines) {
        EXPECT_EQ(l->DrawCount, 2);
        ASSERT_EQ(l->UpdatedPeriods.size(), 2u);
        EXPECT_NEAR(l->UpdatedPeriods[1].first, to, 1e-9);
        const auto* item = dynamic_cast<const TExtCondWeather*>(l->BaseWeather);
        const TTimeValue* calc = item->GetACalcWeatherData(0);
        ASSERT_NE(calc, nullptr);
        // Half a day past the old edge is the middle of the newly drawn day, so the value compared
        // there can come from the second run alone.
        const double t = to + 0.5;
        const auto it = std::upper_bound(l->StepX.begin(), l->StepX.end(), t);
        ASSERT_NE(it, l->StepX.begin());
        EXPECT_NEAR(l->StepY[size_t(it - l->StepX.begin() - 1)], calc->Value(t), 1e-9) << l->Title.toStdString();
    }
}

TEST_F(ResultChartLiveSeries, ATimeSeriesItemMarkedNegativeIsDrawnWithTheSignReversed)
{
    TTimeSeriesResultForm* w = Open();
    ASSERT_NE(w, nullptr);
    const std::vector<TUpdateLineSeriesWeather*> lines = WeatherLines(*w);
    ASSERT_FALSE(lines.empty());
    TUpdateLineSeriesWeather& l = *lines.front();
    const auto* item = dynamic_cast<const TExtCondWeather*>(l.BaseWeather);
    // The sign reversal is checked for an item of the time series kind, so the test stops here if
    // the first line draws from another kind.
    ASSERT_EQ(item->WeatherDataType(), wdtTimeseries);
    l.NegBaseWeather = true;
    const TDateTime t0 = w->CBegin() + 3, t1 = t0 + 1;
    // Update is called directly for one day, without the timer or a scroll, after the sign flag
    // has been set.
    l.Update(t0, t1);
    const TTimeValue* calc = item->GetACalcWeatherData(0);
    // Four samples are taken, at 0, 6, 12 and 18 hours into the day. The tiny addition in the
    // lookup makes a step that starts at t count as begun even if rounding put its start a hair
    // later.
    for (double t = t0; t < t1; t += 0.25) {
        const auto it = std::upper_bound(l.StepX.begin(), l.StepX.end(), t + 1e-9);
        EXPECT_NEAR(l.StepY[size_t(it - l.StepX.begin() - 1)], -calc->Value(t), 1e-9) << t;
    }
}

TEST_F(ResultChartLiveSeries, ABlockBidSeriesReplacesItsEarlierLinesAndShowsAMissingPriceAsAGap)
{
    TTimeSeriesResultForm* w = Open();
    ASSERT_NE(w, nullptr);
    // Rounding down to midnight lets the bids below be written as hours divided by 24, and makes
    // the titles show whole hours.
    const TDateTime day = std::floor(w->CBegin()) + 2;
    FTrading.Bids = {{day + 10 / 24.0, day + 12 / 24.0, 55.5, 5},
                     {day + 14 / 24.0, day + 15 / 24.0, 2147483647.0, 2.25},
                     {day + 30 / 24.0, day + 31 / 24.0, 60, 1}};  // the next day: outside
    TResultSeriesList& list = w->ChartSeries[0];
    auto bids = std::make_unique<TUpdateBlockBids>();
    // The reference stays valid after the move into the list, because moving a unique_ptr hands
    // over ownership without moving the object.
    TUpdateBlockBids& b = *bids;
    b.Owner = w;
    b.ChartNdx = 0;
    b.TradedUnit = reinterpret_cast<const TKmTradedUnit*>(&FTrading);  // only passed through
    list.push_back(std::move(bids));
    // Counted after the bid series itself was added, so list[before] is the first line that Update
    // appends.
    const size_t before = list.size();
    // Three bids are planned but one starts at 30 hours, on the next day, so two lines are
    // expected. A second run that did not remove the first run's lines would leave four.
    for (int run = 0; run < 2; ++run) {
        b.Update(day, day + 1);
        w->RedrawChart(0);
        ASSERT_EQ(list.size(), before + 2) << "run " << run << ": the earlier lines went";
    }
    const TResultSeries& first = *list[before];
    EXPECT_EQ(first.Title, QStringLiteral("Offered: 10-12 5.00 MW "));
    // The bid without a price still gets its line and title; the missing price shows up as a gap
    // in the series itself.
    EXPECT_EQ(list[before + 1]->Title, QStringLiteral("Offered: 14-15 2.25 MW "));
    EXPECT_FALSE(first.ShowInLegend);
    EXPECT_EQ(first.Color, QColor(Qt::darkGreen));
    // The series itself: the bid's price over its hours, gaps elsewhere and where the
    // price is missing.
    const auto drawnAt = [](const TResultSeries& S, double t) {
        // A negative index means no step covers t. It is turned into NaN, so a time before the
        // first step and a step without a value both read as a gap.
        const int32_t k = S.Drawn.StepIndexAt(t);
        return k < 0 ? std::nan("") : S.Drawn.Y[size_t(k)];
    };
    EXPECT_DOUBLE_EQ(drawnAt(b, day + 11 / 24.0), 55.5);
    EXPECT_TRUE(std::isnan(drawnAt(b, day + 13 / 24.0)));
    EXPECT_TRUE(std::isnan(drawnAt(b, day + 14.5 / 24.0)));
    EXPECT_TRUE(std::isnan(drawnAt(b, day + 8 / 24.0)));

    // Without a traded unit it is left as it is.
    b.TradedUnit = nullptr;
    // The count is taken just before the call, so the check shows that Update returns without
    // drawing when the unit is null.
    const int32_t draws = b.DrawCount;
    b.Update(day, day + 1);
    EXPECT_EQ(b.DrawCount, draws);
}

TEST_F(ResultChartLiveSeries, WithSimulatedTimeOnlyTheTagDrawsAndNoProviderIsAsked)
{
    TTimeSeriesResultForm* w = Open();
    ASSERT_NE(w, nullptr);
    const std::vector<TUpdateLineSeriesWeather*> lines = WeatherLines(*w);
    ASSERT_FALSE(lines.empty());
    // With this flag set the handler does nothing while UpdateTimerTag is 0. A tag of 1 lets one
    // run draw, and the handler puts the tag back to 0. The first call must therefore leave the
    // draw count at 0, and the second raises it to 1.
    SimulatedTimeTestMode = true;
    w->ScrollBar1->setValue(3);
    w->UpdateTimerTimer();
    EXPECT_EQ(lines.front()->DrawCount, 0);
    w->UpdateTimerTag = 1;
    w->UpdateTimerTimer();
    EXPECT_EQ(w->UpdateTimerTag, 0);
    for (TUpdateLineSeriesWeather* l : lines) EXPECT_EQ(l->DrawCount, 1);
    EXPECT_TRUE(FTrading.Providers.empty());
    // The source must not even be asked whether the period is fetched, which is stricter than no
    // provider being updated.
    EXPECT_TRUE(FTrading.Asked.empty());
    EXPECT_FALSE(GetStatusMsg()->Window().WindowVisible());
}

TEST_F(ResultChartLiveSeries, InTheTradingModuleAMarketHintNamesTheTradedUnitsPlant)
{
    TTimeSeriesResultForm* w = Open();
    ASSERT_NE(w, nullptr);
    int32_t g = -1;
    // Picks the first graph whose type number lies between -100 and -51; g stays -1 when there is
    // none, which the next assertion catches.
    for (int32_t i = 0; i < w->ChartCount && g < 0; ++i)
        if (w->GAr[size_t(i)].GraphTypeNdx >= -100 && w->GAr[size_t(i)].GraphTypeNdx <= -51) g = i;
    ASSERT_GE(g, 0) << "the plant sells on a spot market";
    ASSERT_FALSE(w->ChartSeries[size_t(g)].empty());
    const QString title = w->ChartSeries[size_t(g)].front()->Title;
    w->SetGraphVisible(g, true);
    TKxChart* chart = w->GetChart(g);
    w->resize(1200, 900);
    chart->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(w->GetSiteNdx(), -1);
    // Asks for the hint at the centre of the plot and returns its text; the show flag is not
    // looked at. It runs anew on each call, so the same point can be compared under two settings.
    const auto hint = [&] {
        QString h;
        bool show = false;
        w->DoShowHint(chart, chart->PlotRect().center(), h, show);
        return h;
    };
    // Outside the trading module the title follows straight after a line break, so no plant name
    // stands before it.
    EXPECT_TRUE(hint().contains(QStringLiteral("\r\n") + title + QStringLiteral(": "))) << hint().toStdString();
    TSettings* settings = Settings();
    // The settings object is shared with other tests. The old value is put back before the result
    // is checked.
    const auto was = settings->MainApplication;
    settings->MainApplication = maKaloriMARKT;
    const QString trading = hint();
    settings->MainApplication = was;
    EXPECT_TRUE(trading.contains("Plant of " + title + QStringLiteral(": "))) << trading.toStdString();
}

}  // namespace
}  // namespace kx
