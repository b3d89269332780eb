/*
 * Turns the samples of a climate data set into points of a time series and builds the name of that
 * series. FillClimateValues is the way in: it empties the series, then decides by source whether
 * times are kept, resampled or moved to the project's grid time. Times and values are paired by
 * index, and the shorter of the two lists sets the length. UtcToLocalTime stands apart: it applies
 * daylight saving and is not used for the filling.
 */
#include "timeseries/ClimateDataConversion.h"

#include "foundation/GridClock.h"
#include "platform/rtl/RtlMath.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kx {

QString ClimateSourceName(TOnlineDatasetType Type)
{
    switch (Type) {
    case odsNcar: return QStringLiteral("NCAR");
    case odsCfsr: return QStringLiteral("CFSR");
    case odsCfsr2: return QStringLiteral("CFSR2");
    case odsERA5: return QStringLiteral("ERA5");
    case odsHeliosat: return QStringLiteral("SARAH");
    default: return QString();
    }
}

QString ClimateSeriesName(const QString& Pattern, const TClimateDataSet& Data)
{
    // Pattern "Temp %s" with ERA5, "-33.5", "18.25" and 2020 gives "Temp ERA5 33_5 18_25 2020".
    // Dots are replaced in the whole name, minus signs removed only from the position.
    QString name = QString(Pattern + QLatin1Char(' ')).replace(QLatin1String("%s"), ClimateSourceName(Data.DataSetType));
    name += QString(Data.LatiString).remove(QLatin1Char('-')) + QLatin1Char(' ') +
            QString(Data.LongiString).remove(QLatin1Char('-')) + QLatin1Char(' ') + QString::number(Data.ImportYear);
    return name.replace(QLatin1Char('.'), QLatin1Char('_'));
}

TDateTime UtcToLocalTime(TDateTime t, const TTZI& Tzi)
{
    // Biases are minutes to subtract from UTC. With Bias -60, StandardBias 0 and DaylightBias -60
    // the sums are -60 and -120, so 12:00 UTC becomes 13:00 or 14:00.
    const double standard = Tzi.Bias + Tzi.StandardBias;
    const double daylight = Tzi.Bias + Tzi.DaylightBias;
    bool inDaylight = false;
    // Without a changeover month, or if the period cannot be worked out, standard time applies.
    if (Tzi.StandardDate.wMonth != 0 && Tzi.Bias != std::numeric_limits<int32_t>::max()) {
        double start = 0, end = 0;
        bool known = false;
        try {
            GetDaylightSavingPeriod(YearOf(t), Tzi, start, end);
            known = true;
        } catch (const Exception&) {
            known = false;
        }
        if (known) {
            // The start is converted with the standard bias and the end with the daylight bias, as
            // each is in the time valid just before it. With -60 and -120, a start at 02:00 and an
            // end at 03:00 both become 00:59:59 UTC.
            const double s = IncSecond(IncMinute(start, int64_t(standard)), -1);
            const double e = IncSecond(IncMinute(end, int64_t(daylight)), -1);
            // Where daylight saving runs over the new year, the start lies after the end, and both
            // outer parts of the year count.
            inDaylight = s <= e ? (s <= t && t < e) : (t >= s || t < e);
        }
    }
    return IncMinute(t, -int64_t(inDaylight ? daylight : standard));
}

void InterpolateSixHourlyToHourly(const TClimateDataSet& Data, const std::vector<double>& Values, TTimeValue& Series)
{
    const size_t n = std::min(Data.Times.size(), Values.size());
    if (n == 0) return;
    // Values 10 and 16 give 10, 11, 12, 13, 14, 15; the 16 comes from the next pair or from the
    // closing line.
    for (size_t i = 1; i < n; ++i) {
        const double step = (Values[i] - Values[i - 1]) / 6;
        for (int h = 0; h < 6; ++h) Series.InsertTimeValue(IncHour(Data.Times[i - 1], h), Values[i - 1] + h * step);
    }
    Series.InsertTimeValue(Data.Times[n - 1], Values[n - 1]);
}

void DailyMeansOfSixHourly(const TClimateDataSet& Data, const std::vector<double>& Values, TTimeValue& Series)
{
    const size_t n = std::min(Data.Times.size(), Values.size());
    // Groups are formed by count, not by date: ten samples give means of 4, 4 and 2.
    for (size_t first = 0; first < n; first += 4) {
        const size_t count = std::min<size_t>(4, n - first);
        double sum = 0;
        for (size_t i = first; i < first + count; ++i) sum += Values[i];
        Series.InsertTimeValue(Data.Times[first], sum / double(count));
    }
}

void FillClimateValues(const TClimateDataSet& Data, const std::vector<double>& Values, const TTZI& ProjectTzi,
                       TTimeValue& Series)
{
    Series.Clear();
    const size_t n = std::min(Data.Times.size(), Values.size());
    switch (Data.DataSetType) {
    // Times of this source are kept unshifted; an interval other than 1, 6 or 24 leaves the series
    // empty.
    case odsNcar:
        if (Data.InternalInterval == 1)
            InterpolateSixHourlyToHourly(Data, Values, Series);
        else if (Data.InternalInterval == 6)
            for (size_t i = 0; i < n; ++i) Series.InsertTimeValue(Data.Times[i], Values[i]);
        else if (Data.InternalInterval == 24)
            DailyMeansOfSixHourly(Data, Values, Series);
        break;
    case odsCfsr:
    case odsCfsr2:
        for (size_t i = 0; i < n; ++i) {
            // Each sample is dated one hour back before the zone shift. The year is tested on the
            // shifted time, so samples moved out of the import year drop out.
            const TDateTime local = UtcToGridTime(IncMinute(Data.Times[i], -60), ProjectTzi);
            // 1000 marks a missing value; NaN is no number at all.
            const bool missing = std::isnan(Values[i]) || std::nearbyint(Values[i]) == 1000;
            if (YearOf(local) == Data.ImportYear && !missing) Series.InsertTimeValue(local, Values[i]);
        }
        break;
    case odsERA5:
        for (size_t i = 0; i < n; ++i) {
            // 1e-4 day is 8.64 seconds: a time that rounding left just short of a boundary is
            // converted as lying past it, and the margin is then taken off again.
            const TDateTime local = UtcToGridTime(Data.Times[i] + 1e-4, ProjectTzi) - 1e-4;
            if (YearOf(local) == Data.ImportYear) Series.InsertTimeValue(local, Values[i]);
        }
        break;
    case odsHeliosat:
        for (size_t i = 0; i < n; ++i) {
            const TDateTime local = UtcToGridTime(Data.Times[i], ProjectTzi);
            if (YearOf(local) != Data.ImportYear) continue;
            Series.InsertTimeValue(local, Values[i]);
        }
        break;
    default: break;
    }
}

}  // namespace kx
