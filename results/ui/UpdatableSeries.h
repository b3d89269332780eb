// The live series of "Production, graphic": while the trading module drives the window,
// time series, weather items and a traded unit's planned block bids are drawn for the
// period the user looks at and drawn again as the user scrolls or the data providers
// deliver. Each series keeps the periods it has drawn, so scrolling back draws nothing
// again. What the series and the window's update timer read of the trading module goes
// through ITradingChartSource, which stays empty until that module is part of the
// program.
#pragma once

#include "results/ui/ResultSeries.h"
#include "platform/rtl/DateUtils.h"

#include <QtGui/QColor>

#include <utility>
#include <vector>

namespace kx {

class TTimeValue;
class TTimeSeriesResultForm;
class TKmTradedUnit;  // the trading module's traded unit; only passed through here

// Periods already drawn, (start, end) in the order they were added.
using TDataPeriodArr = std::vector<std::pair<TDateTime, TDateTime>>;

// Trims [AStart, AEnd] by the stored periods (in one pass, in their order) and stores
// what is left; false when nothing new is left to draw. A stored period inside the
// request does not split it.
bool MergeUpdatedPeriod(TDateTime& AStart, TDateTime& AEnd, TDataPeriodArr& Periods);

class IUpdatableSeries {
public:
    virtual ~IUpdatableSeries() = default;
    // Draws the series for [AStart, AStop].
    virtual void Update(TDateTime AStart, TDateTime AStop) = 0;
    // Whether the first drawing may reach beyond the calculation start.
    virtual bool AllowUpdateAfterStart() const = 0;
    // Drawings made (the window redraws the charts whose series drew).
    int32_t DrawCount = 0;
};

// One block bid of a traded unit's planned day-ahead data.
struct TTradedBlockBid {
    TDateTime StartTime = 0, EndTime = 0;
    double Price = 0;
    double Amount = 0;  // MW
};

// The trading module's side of the live series and the update timer.
class ITradingChartSource {
public:
    virtual ~ITradingChartSource() = default;
    // The trading calculation runs for the trading module (its caller is the market side).
    virtual bool TradeCallerIsMarket() const = 0;
    virtual std::vector<TTradedBlockBid> PlannedBlockBids(const TKmTradedUnit& Unit) const = 0;
    virtual QColor TradedUnitColor(const TKmTradedUnit& Unit) const = 0;
    // The plant name of a traded unit's series title (the hint with all sites shown).
    virtual QString TradedUnitPlantName(const QString& Title) const = 0;
    // The data-provider calculation's period limitation: trims [Start, End] to the part
    // not fetched yet; false when all of it is fetched.
    virtual bool PeriodNotYetFetched(TDateTime& Start, TDateTime& End) = 0;
    virtual void UpdatePlannedBids(TDateTime Start, TDateTime End) = 0;
    virtual void UpdateProviders(TDateTime Start, TDateTime End) = 0;
    virtual void UpdateWeatherFromProviders(TDateTime Start) = 0;
};
// Empty (nullptr) until the trading module is part of the program; tests put a stand-in.
ITradingChartSource*& TradingChartSource();

// The series classes. They do not own what they draw from: base series, weather items,
// payments and traded units belong to the project and the calculation side.
class TUpdateLineSeriesWeather : public TResultSeries, public IUpdatableSeries {
public:
    const TTimeValue* BaseTS = nullptr;
    bool UpdateAfterStart = false;
    bool NegBaseWeather = false;
    TDataPeriodArr UpdatedPeriods;
    void Update(TDateTime AStart, TDateTime AStop) override;
    bool AllowUpdateAfterStart() const override { return UpdateAfterStart; }
};

class TUpdateLineSeriesPayments : public TResultSeries, public IUpdatableSeries {
public:
    const TTimeValue* BaseTS = nullptr;
    bool UpdateAfterStart = false;
    bool NegBaseWeather = false;
    // A default visibility of its own beside the inherited one.
    bool PaymentVisibleDefault = false;
    void Update(TDateTime, TDateTime) override {}
    bool AllowUpdateAfterStart() const override { return false; }
};

// Storage content and capacity lines: drawn once by their builders.
class TUpdateLineSeriesStoCon : public TResultSeries, public IUpdatableSeries {
public:
    int32_t DemandType = 0, SiteFrom = -1, SiteTo = -1;
    void Update(TDateTime, TDateTime) override {}
    bool AllowUpdateAfterStart() const override { return false; }
};
class TUpdateLineSeriesStoCap : public TUpdateLineSeriesStoCon {};

class TUpdateAreaSeriesWeather : public TResultSeries, public IUpdatableSeries {
public:
    const TKmTradedUnit* TradedUnit = nullptr;
    TDataPeriodArr UpdatedPeriods;
    void Update(TDateTime AStart, TDateTime AStop) override;
    bool AllowUpdateAfterStart() const override { return false; }
    // The chart to switch to an automatic maximum.
    TTimeSeriesResultForm* Owner = nullptr;
    int32_t ChartNdx = -1;
};

class TUpdateBlockBids : public TResultSeries, public IUpdatableSeries {
public:
    const TKmTradedUnit* TradedUnit = nullptr;
    TTimeSeriesResultForm* Owner = nullptr;
    int32_t ChartNdx = -1;
    // Each drawing replaces the lines of the bids it drew before.
    void Update(TDateTime AStart, TDateTime AStop) override;
    bool AllowUpdateAfterStart() const override { return false; }
    // The bid lines of the last drawing (in the chart's series list).
    std::vector<const TResultSeries*> BidLines;
};

// The series of a series class name (a plain TResultSeries for the others).
std::unique_ptr<TResultSeries> NewResultSeriesOfClass(const QString& ClassName);

// Puts [AStart, AEnd] of S, resampled at AStepMinutes and multiplied by AFactor, into X
// as steps (the points of X in that period replaced).
void DrawPeriodInto(const TTimeValue& S, TResultSeries& X, TDateTime AStart, TDateTime AEnd, int32_t AStepMinutes,
                    double AFactor = 1);

}  // namespace kx
