/*
 * Stores the graph's zoom and builds the point arrays of a series and its prognosis from the
 * calculated weather data. Building starts from empty arrays, appends year by year, and pads the
 * ends of the period last.
 */
#include "timeseries/PrognosesData.h"

#include "platform/stream/TypInfo.h"
#include "timeseries/ExtCondCalc.h"

#include <algorithm>
#include <cmath>

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TPrognosesBaseData, TKVBaseData)

void TPrognosesBaseData::DeclareProperties(TPropertyDecl<TPrognosesBaseData>& p)
{
    p.Prop("ZoomFactor", &TPrognosesBaseData::FZoomFactor);
}

TPrognosesBaseData::TPrognosesBaseData() = default;

void TPrognosesBaseData::AssignTo(TPersistent& Dest) const
{
    // Only the zoom is copied here; the graph arrays and titles are left to the next graph
    // request.
    if (auto* d = dynamic_cast<TPrognosesBaseData*>(&Dest)) d->FZoomFactor = FZoomFactor;
    TKVBaseData::AssignTo(Dest);
}

int32_t TPrognosesBaseData::GraphYears(TDateTime Start, TDateTime End)
{
    // A period of 730 days gives 1.9986, rounded to 2 years.
    return std::max(1, int32_t(std::nearbyint((End - Start) / 365.25)));
}

void TPrognosesBaseData::BuildPrognosisGraphData(uint32_t SeriesId, uint32_t PrognosisId)
{
    TTVA = {};
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext) return;
    const TDateTime start = ext->CalcStartTime(), end = ext->CalcEndTime();
    const int32_t ndx[2] = {ext->UIDToNdxWeather(SeriesId), ext->UIDToNdxWeather(PrognosisId)};
    const int32_t years = GraphYears(start, end);
    try {
        for (int32_t y = 0; y < years; ++y) {
            for (int k = 0; k < 2; ++k) {
                const TTimeValue* year = ndx[k] >= 0 ? ext->GetACalcWeatherData(y, ndx[k]) : nullptr;
                // Leaves at once, without the padding at the end. The series is appended before
                // the prognosis, so it can be one year longer.
                if (!year) return;
                TTimeValueAr points;
                year->ExtractArray(points);
                // Only the first year can start late against the period, so later years are joined
                // as they are.
                if (y == 0 && !points.empty() && points.front().Time > start)
                    points.insert(points.begin(), TTimeValueRec{start, points.front().Value, 0, 0});
                TTVA[size_t(k)].insert(TTVA[size_t(k)].end(), points.begin(), points.end());
            }
        }
        for (TTimeValueAr& a : TTVA)
            if (!a.empty() && a.back().Time < end) a.push_back(TTimeValueRec{end, a.back().Value, 0, 0});
    } catch (const std::exception&) {
        // The graph shows what was built before the failure.
    }
}

void RegisterPrognosesDataClass()
{
    RegisterClass(TPrognosesBaseData::StaticClassInfo());
}

}  // namespace kx
