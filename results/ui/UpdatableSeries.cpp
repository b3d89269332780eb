/*
 * Draws the live series for a period and runs the timer pass that settles which period that is.
 * The pass refreshes the data where needed, calls Update on the live series in the charts and
 * redraws the charts where a DrawCount has risen. Weather lines and areas first trim the period by
 * what they have drawn before, then splice the new steps in between the old ones. Block bids keep
 * no such record and rebuild their lines at each drawing. The trading source is one shared pointer
 * that may be null, so its users test it first.
 */
#include "results/ui/UpdatableSeries.h"

#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "formula/KVCUtils.h"
#include "foundation/ShowStatus.h"
#include "platform/rtl/SysUtils.h"
#include "timeseries/ExtCondServices.h"
#include "economy/EcoDataCalc.h"
#include "formula/KVCTimeValue.h"
#include "formula/KXArtExpression.h"
#include "formula/ui/KxChartView.h"
#include "platform/rtl/NumFormat.h"
#include "results/ui/TimeSeriesResult.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace kx {

namespace {

constexpr double kMissing = 2147483647.0;
// Dates count in days, so this is one second; the block bids use it as a tolerance.
constexpr double kSecond = 1.0 / 86400.0;
constexpr int32_t kDrawStepMinutes = 15;

// The values of a weather item for [AStart, AEnd]: its collated series, or its formula
// every 15 minutes.
bool WeatherValues(TExtCondWeather& W, TDateTime AStart, TDateTime AEnd, TTimeValue& Into, bool& AFormula)
{
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext) return false;
    // TUpdateLineSeriesWeather uses this to leave a formula's sign alone. It stays untouched when
    // there is no calculation, so callers preset it.
    AFormula = W.WeatherDataType() == wdtTSFunctions;
    if (!AFormula) {
        ext->CollateTS(&W, false, AStart, AEnd, false, false);
        const TTimeValue* calc = W.GetACalcWeatherData(0);
        if (!calc) return false;
        Into.Assign(*calc);
        return true;
    }
    TKXArtExpression expr;
    if (const TEconomyDataCalc* eco = GetEconomyDataCalc()) eco->CreateVariableListExternCond(expr);
    for (TDateTime t = AStart; t <= AEnd; t += kDrawStepMinutes / 1440.0) {
        expr.SetecoCalcType(ectDirect);
        Into.InsertTimeValue(t, W.DemandValue(t, &expr, ectNone));
    }
    return true;
}

}  // namespace

// Returns the pointer itself by reference, so assigning to the call installs a source or removes
// it. Nothing here deletes the object.
ITradingChartSource*& TradingChartSource()
{
    static ITradingChartSource* source = nullptr;
    return source;
}

bool MergeUpdatedPeriod(TDateTime& AStart, TDateTime& AEnd, TDataPeriodArr& Periods)
{
    for (const auto& [s, e] : Periods) {
        // With 10 to 20 stored, a request for 15 to 30 becomes 20 to 30, and one for 5 to 15
        // becomes 5 to 10. A request for 12 to 18 crosses over to 20 and 10, which the test below
        // reads as nothing left.
        if (AStart >= s && e > AStart) AStart = e;
        if (AEnd >= s && e > AEnd) AEnd = s;
    }
    if (AStart >= AEnd) return false;
    Periods.emplace_back(AStart, AEnd);
    return true;
}

void DrawPeriodInto(const TTimeValue& S, TResultSeries& X, TDateTime AStart, TDateTime AEnd, int32_t AStepMinutes,
                    double AFactor)
{
    TTimeValue r;
    S.ResampleInto(r, AStart, AEnd, std::max(1, AStepMinutes));
    // The series' steps outside the period stay; the period's are replaced.
    std::vector<double> x, y;
    // Should the two lists differ in length, the surplus of the longer one is ignored.
    const size_t n = std::min(X.StepX.size(), X.StepY.size());
    size_t k = 0;
    for (; k < n && X.StepX[k] < AStart; ++k) {
        x.push_back(X.StepX[k]);
        y.push_back(X.StepY[k]);
    }
    for (size_t i = 0; i < r.Times().size() && i < r.ValuesArray().size(); ++i) {
        if (r.Times()[i] >= AEnd) break;
        x.push_back(r.Times()[i]);
        y.push_back(r.ValuesArray()[i] * AFactor);
    }
    // The step that ran at the period's end goes on from there as before.
    while (k < n && X.StepX[k] <= AEnd) ++k;
    // A step lasts until the next one, so the old value in force at AEnd is written there again;
    // otherwise the last new value would run on. With old steps 0:5, 10:7, 20:9 and a redraw of 5
    // to 15, the result is 0:5, the new values, 15:7 and 20:9. A step exactly on AEnd was skipped
    // above and returns here with its own value.
    if (k > 0 && (k < n || X.EndX > AEnd) && (k == n || X.StepX[k] > AEnd)) {
        x.push_back(AEnd);
        y.push_back(X.StepY[k - 1]);
    }
    for (; k < n; ++k) {
        x.push_back(X.StepX[k]);
        y.push_back(X.StepY[k]);
    }
    X.StepX = std::move(x);
    X.StepY = std::move(y);
    // The end moves outward only, so redrawing an early period does not shorten the series.
    if (!X.StepX.empty()) X.EndX = std::max(X.EndX, AEnd);
}

void TUpdateLineSeriesWeather::Update(TDateTime AStart, TDateTime AStop)
{
    if (!MergeUpdatedPeriod(AStart, AStop, UpdatedPeriods)) return;
    auto* weather = const_cast<TExtCondWeather*>(dynamic_cast<const TExtCondWeather*>(BaseWeather));
    // Without anything to draw from, the series keeps what its builder drew.
    if (!BaseTS && !weather) return;
    if (BaseTS) DrawPeriodInto(*BaseTS, *this, AStart, AStop, kDrawStepMinutes, NegBaseWeather ? -1 : 1);
    // Drawn second, the weather item replaces what the base series put into the same period; if it
    // yields no values, the base series' drawing stays.
    if (weather) {
        TTimeValue values;
        bool formula = false;
        // A formula item's values keep their sign.
        if (WeatherValues(*weather, AStart, AStop, values, formula))
            DrawPeriodInto(values, *this, AStart, AStop, kDrawStepMinutes, NegBaseWeather && !formula ? -1 : 1);
    }
    ++DrawCount;
}

void TUpdateAreaSeriesWeather::Update(TDateTime AStart, TDateTime AStop)
{
    if (!MergeUpdatedPeriod(AStart, AStop, UpdatedPeriods)) return;
    if (Owner)
        if (TKxChart* chart = Owner->GetChart(ChartNdx)) chart->SetLeftAutomatic(true);
    // Without a weather item of its own an empty one stands in: nothing to draw.
    auto* weather = const_cast<TExtCondWeather*>(dynamic_cast<const TExtCondWeather*>(BaseWeather));
    TTimeValue values;
    bool formula = false;
    if (weather && WeatherValues(*weather, AStart, AStop, values, formula)) {
        TTimeValue r;
        values.ResampleInto(r, AStart, AStop, kDrawStepMinutes);
        r.InsertTimeValue(Now(), 0);
        DrawPeriodInto(r, *this, AStart, AStop, kDrawStepMinutes);
    }
    ++DrawCount;
}

void TUpdateBlockBids::Update(TDateTime AStart, TDateTime AStop)
{
    ITradingChartSource* source = TradingChartSource();
    // Leaving without raising DrawCount tells the timer pass that nothing was drawn here.
    if (!TradedUnit || !source || !Owner || ChartNdx < 0 || ChartNdx >= int32_t(Owner->ChartSeries.size())) return;
    std::vector<TTradedBlockBid> bids;
    // Bids are chosen by their start time. The tolerance absorbs rounding in the dates: a bid
    // stored a hair before AStart still counts, and one starting at AStop does not.
    for (const TTradedBlockBid& b : source->PlannedBlockBids(*TradedUnit))
        if (b.StartTime >= AStart - kSecond && b.StartTime < AStop - kSecond) bids.push_back(b);
    const TProjectID* pid = ProjectIDData();
    const int32_t step = pid ? std::max(1, pid->CalcPeriodLengthMinutes()) : 60;
    const auto fill = [&](TResultSeries& X, const std::vector<TTradedBlockBid>& Of) {
        // No bid (a gap) from start to stop, then each bid's price over its hours.
        std::map<double, double> steps{{AStart, kMissing}, {AStop, kMissing}};
        // Prices are entered after the ends and overwrite them, so adjoining bids leave no gap.
        // Bids from 8 to 9 at 40 and 9 to 10 at 50 give 40 at 8, 50 at 9 and a gap from 10.
        for (const TTradedBlockBid& b : Of) steps.emplace(b.EndTime, kMissing);
        for (const TTradedBlockBid& b : Of) steps[b.StartTime] = b.Price;
        TTimeValue v;
        v.Reserve(int32_t(steps.size()));
        for (const auto& [t, p] : steps) v.InsertTimeValue(t, p);
        X.StepX.clear();
        X.StepY.clear();
        // The marker for a missing price must show as a gap, whereas a price of 0 is a real bid
        // and has to be drawn.
        X.MissingIsGap = true;
        X.ZeroIsGap = false;
        DrawPeriodInto(v, X, AStart, AStop, step);
    };
    // The lines of the earlier drawing go first, so a bid is never drawn twice.
    TResultSeriesList& list = Owner->ChartSeries[size_t(ChartNdx)];
    // The list owns the lines, so erasing destroys them. They are found by address, so BidLines
    // can be emptied only afterwards.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [this](const std::unique_ptr<TResultSeries>& s) {
                                  return std::find(BidLines.begin(), BidLines.end(), s.get()) != BidLines.end();
                              }),
               list.end());
    BidLines.clear();
    fill(*this, bids);
    const QColor colour = source->TradedUnitColor(*TradedUnit);
    for (const TTradedBlockBid& b : bids) {
        auto line = std::make_unique<TResultSeries>();
        line->ClassName = QStringLiteral("TLineSeries");
        line->Title = QStringLiteral("Offered: ") + FormatDateTime(QStringLiteral("hh"), b.StartTime) +
                      QLatin1Char('-') + FormatDateTime(QStringLiteral("hh"), b.EndTime) + QLatin1Char(' ') +
                      Format("%.2f", {b.Amount}) + QStringLiteral(" MW") + QLatin1Char(' ');
        line->Color = colour;
        line->ShowInLegend = false;
        line->Tag = 0;
        line->EndX = AStop;
        fill(*line, {b});
        // Noted before ownership moves to the list. The object keeps its address, so the pointer
        // serves to find the line at the next drawing.
        BidLines.push_back(line.get());
        list.push_back(std::move(line));
    }
    ++DrawCount;
}

std::unique_ptr<TResultSeries> NewResultSeriesOfClass(const QString& ClassName)
{
    // Names must match exactly, including case. The plain series returned for other names is
    // passed over by the timer pass, since it is no IUpdatableSeries.
    if (ClassName == QLatin1String("TUpdateLineSeriesWeather")) return std::make_unique<TUpdateLineSeriesWeather>();
    if (ClassName == QLatin1String("TUpdateLineSeriesPayments")) return std::make_unique<TUpdateLineSeriesPayments>();
    if (ClassName == QLatin1String("TUpdateLineSeriesStoCon")) return std::make_unique<TUpdateLineSeriesStoCon>();
    if (ClassName == QLatin1String("TUpdateLineSeriesStoCap")) return std::make_unique<TUpdateLineSeriesStoCap>();
    if (ClassName == QLatin1String("TUpdateAreaSeriesWeather")) return std::make_unique<TUpdateAreaSeriesWeather>();
    if (ClassName == QLatin1String("TUpdateBlockBids")) return std::make_unique<TUpdateBlockBids>();
    return std::make_unique<TResultSeries>();
}

}  // namespace kx

// --- the window's update timer ----------------------------------------------------------------

namespace kx {

std::vector<IUpdatableSeries*> TTimeSeriesResultForm::UpdatableSeries() const
{
    std::vector<IUpdatableSeries*> all;
    for (const TResultSeriesList& chart : ChartSeries)
        for (const auto& s : chart)
            if (auto* u = dynamic_cast<IUpdatableSeries*>(s.get())) all.push_back(u);
    return all;
}

void TTimeSeriesResultForm::EnableUpdateTimerForTrading()
{
    const ITradingChartSource* source = TradingChartSource();
    if (IsMarketModuleSelected() && source && source->TradeCallerIsMarket()) UpdateTimer->start();
}

void TTimeSeriesResultForm::UpdateTimerTimer()
{
    ITradingChartSource* source = TradingChartSource();
    const bool simulated = IsSimulatedTime();
    // A tag of 1 forces a pass. Otherwise the timer must be active, the time real and the market
    // side the caller.
    if (!(UpdateTimerTag == 1 ||
          (!simulated && UpdateTimer->isActive() && IsMarketModuleSelected() && source && source->TradeCallerIsMarket()))) {
        UpdateTimerTag = 0;
        return;
    }
    // Once per enabling: the next scroll, change of days or choice enables it again.
    UpdateTimer->stop();
    TKxChart* first = GetChart(0);
    TExtCondCalc* ext = GetExtCondCalc();
    TDateTime start = 0, stop = 0;
    if (first && first->BottomMin() != 0) {
        start = first->BottomMin();
        stop = first->BottomMax();
    } else {
        // Builds a default period when the chart has none. A calculation start of 10 March 14:00
        // with 7 days ahead gives 8 to 17 March, and the time series are updated for 6 to 19
        // March.
        const TDateTime day = std::floor(CalcStart());
        const int32_t ahead = ExtCondServices().OptiDaysAhead ? ExtCondServices().OptiDaysAhead() : 7;
        start = day - 2;
        stop = day + ahead;
        if (TKVMain* alt = CurrentKVMain()) alt->FFullUpdateTimeseriesFlag = true;
        if (ext) ext->TimeSeriesFullUpdate(start - 2, stop + 2, false);
    }
    if (start <= 0) return;
    // PeriodNotYetFetched gets start and stop by reference, so on true the work below covers the
    // part it left. A forced pass does not ask it, keeps the full period and skips the providers.
    if (UpdateTimerTag == 1 || (!simulated && source && source->PeriodNotYetFetched(start, stop))) {
        TStatusMsg* status = GetStatusMsg();
        status->Show();
        // The status window goes also when a provider fails (the error goes on).
        TFinally hide([status] { status->Hide(); });
        if (!simulated && UpdateTimerTag == 0 && source) {
            status->SetStatus(QStringLiteral("Updating data providers"));
            // The sources are refreshed before the time series update, so that it and the drawing
            // below come after the new data.
            source->UpdatePlannedBids(start, stop);
            source->UpdateProviders(start, stop);
            source->UpdateWeatherFromProviders(start);
            if (ext) ext->TimeSeriesFullUpdate(start - 2, stop + 2, false);
        }
    } else if (first) {
        start = first->BottomMin();
    }
    std::vector<int32_t> drawn;
    for (int32_t i = 0; i < int32_t(ChartSeries.size()); ++i) {
        bool any = false;
        std::vector<IUpdatableSeries*> live;
        for (const auto& s : ChartSeries[size_t(i)])
            if (auto* u = dynamic_cast<IUpdatableSeries*>(s.get())) live.push_back(u);
        // A block-bid series changes the chart's list: the live series are collected first.
        for (IUpdatableSeries* u : live) {
            // Comparing the counts spares the redraw of a chart whose series had nothing new to
            // draw.
            const int32_t before = u->DrawCount;
            u->Update(start, stop);
            any = any || u->DrawCount != before;
        }
        if (any) drawn.push_back(i);
    }
    // Redrawn once per chart, after the updates are done, however many of its series drew.
    for (int32_t i : drawn) RedrawChart(i);
    UpdateTimerTag = 0;
}

}  // namespace kx
