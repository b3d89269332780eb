// The content of the report "Duration Curves": for one carrier with demand, one site
// or all sites and one calculation year, the demand sorted from the largest step down
// against the accumulated hours, and by graph type the productions of the site's units
// as stacked areas (each unit's own duration curve, or the units' shares at the steps
// ordered by decreasing total production), the energy received by transmission, the
// missing production and lines of consumptions, losses and missing consumption.
//
// Headless: the window (results/ui) and the printed page draw what Draw returns.
#pragma once

#include <QtCore/QString>

#include <cstdint>
#include <vector>

#include "platform/rtl/DateUtils.h"

namespace kx {

class TTimeValue;

// The graph types of the report's radio group.
enum TDurationGraphType : int32_t { dgDemandOnly = 0, dgOperationTimeOrder = 1, dgInputDataOrder = 2, dgProductions = 3 };

// One drawn curve: points as stairs. Areas are stacked on the areas before them: Y
// holds the curve's own values, Top the stacked top edge the chart draws.
struct TDurationSeries {
    enum TKind { dsArea, dsLine };
    TKind Kind = dsLine;
    QString Title;
    bool HasColor = false;
    uint32_t Color = 0;  // 0x00BBGGRR
    int32_t LineWidth = 2;
    bool InLegend = true;
    bool Active = true;
    std::vector<double> X, Y, Top;
};

struct TDurationCurveChart {
    QString Title1, Title2;
    std::vector<TDurationSeries> Series;
    // Index of the demand line in Series (-1 when none).
    int32_t DemandNdx = -1;
};

// The report's selection.
struct TDurationCurveRequest {
    uint32_t FuelId = 0;
    int32_t YearNdx = 0;
    int32_t SiteNdx = 0;   // -1: all sites
    uint32_t SiteId = 0;   // 0: all sites (or the only one)
    int32_t GraphType = dgDemandOnly;
    TDateTime CBegin = 0, CEnd = 0;
};

// The duration curve of values sampled at equal steps of AHours: sorted from the
// largest down, point 0 at x 0, point k at k steps' hours.
void DurationCurveOf(std::vector<double> Values, double AHours, std::vector<double>& X, std::vector<double>& Y);

// The order in which the stacked areas show the units: n + 1 entries, the units in
// their input order (equal keys keep their order, so the stacking is the same in every
// run). GraphSortAr keeps its existing entries when it grows.
void SortEUafterProdTime(std::vector<int32_t>& GraphSortAr, int32_t UnitCount, int32_t GraphType);

// The index of the point before the first point whose x exceeds X (walking from the
// second point); the last point when none does, so a hint right of the curve shows its
// last value.
int32_t PointIndexAtX(const std::vector<double>& Xs, double X);

// The first of the nineteen default series colours not in Used; black when all are.
uint32_t FirstFreeSeriesColor(const std::vector<uint32_t>& Used);

// "Duration curve for <carrier> demand".
QString DurationCurveHeader(uint32_t AFuelId);

class TDurationCurveBuilder {
public:
    explicit TDurationCurveBuilder(TDurationCurveRequest ARequest);
    TDurationCurveChart Draw();
    // Filled by Draw: the order of the stacked areas.
    std::vector<int32_t> GraphSortAr;
    // The grid instants of the drawing.
    std::vector<TDateTime> Grid;

private:
    double StepHours() const;
    void AddCurve(TDurationCurveChart& C, std::vector<double> Values, TDurationSeries S);
    std::vector<double> Sample(const TTimeValue* TV, double Scale) const;
    void AddMissingProductionCurve(TDurationCurveChart& C);
    void AddConsumptionsAndLossesCurve(TDurationCurveChart& C, bool WithTransmissions);
    void AddMissingConsumptionCurve(TDurationCurveChart& C);
    std::vector<double> ConsumptionsAndLosses(bool WithTransmissions) const;
    TDurationCurveRequest R;
    double FScale = 1;
    int32_t FStepMinutes = 60;
};

}  // namespace kx
