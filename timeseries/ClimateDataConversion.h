// Climate data sets to weather series: the conversion of a data set's UTC grid into
// the project's local time and the resampling of six-hourly samples, as pure
// functions on the data set's times and values. The command that creates the items
// comes with the windows.
#pragma once

#include "formula/KVCTimeValue.h"
#include "foundation/QELTimeZoneRules.h"
#include "platform/stream/TypInfo.h"

#include <QtCore/QString>

#include <vector>

namespace kx {

KX_ENUM(TOnlineDatasetType, odsNotSet, odsNcar, odsCfsr, odsCfsr2, odsERA5, odsHeliosat)

// What the conversion reads of a downloaded data set.
struct TClimateDataSet {
    std::vector<TDateTime> Times;  // the sample times, UTC
    TOnlineDatasetType DataSetType = odsNotSet;
    int32_t InternalInterval = 1;  // hours
    int32_t ImportYear = 0;
    QString LatiString, LongiString;
};

// "NCAR", "CFSR", "CFSR2", "ERA5", "SARAH"; empty otherwise.
QString ClimateSourceName(TOnlineDatasetType Type);
// The series name: pattern (with "%s" for the source) + " " + position and year,
// "-" removed from the position texts and every "." replaced by "_".
QString ClimateSeriesName(const QString& Pattern, const TClimateDataSet& Data);

// Local time of a UTC date-time under a rule record.
TDateTime UtcToLocalTime(TDateTime t, const TTZI& Tzi);

// Six values per neighbouring pair (linear), then the last sample at its own time.
void InterpolateSixHourlyToHourly(const TClimateDataSet& Data, const std::vector<double>& Values, TTimeValue& Series);
// One mean per group of four samples, dated at the group's first sample; an
// incomplete last group is the mean of its own samples.
void DailyMeansOfSixHourly(const TClimateDataSet& Data, const std::vector<double>& Values, TTimeValue& Series);

// Fills Series (emptied first) from the data set by its source; a source in UTC is
// brought onto the grid, the project zone's standard time (every UTC hour its own).
void FillClimateValues(const TClimateDataSet& Data, const std::vector<double>& Values, const TTZI& ProjectTzi,
                       TTimeValue& Series);

}  // namespace kx
