// The look of a carpet chart (colours, axes, number of intervals, grouping of extreme
// values) and its stored form, which time series and demands keep so that the
// time-series investigator opens with the user's last set-up.
#pragma once

#include "platform/stream/TypInfo.h"

#include <cstdint>

namespace kx {

struct TCarpetSetupParams {
    int32_t ColorHigh = 0;
    int32_t ColorMid = 0;
    int32_t ColorLow = 0;
    bool DatesOnVertAxis = false;
    bool VertAxisStartsFromTop = false;
    int32_t NumOfLegends = 0;
    bool ExtremeValues = false;
    // The largest double means "no limit".
    double ExtremeAbove = 0;
    double ExtremeBelow = 0;
    friend bool operator==(const TCarpetSetupParams&, const TCarpetSetupParams&) = default;
};

// Streamed as CPColorHigh, CPColorMid, CPColorLow, CPDatesOnVertAxis,
// CPVertAxisStartsFromTop, CPNumOfLegends, CPExtremeValues, CPExtremeAbove,
// CPExtremeBelow. A new set-up is all zero.
class TTimeSeriesSetupPersistent : public TPersistent {
    KX_STREAMED_CLASS(TTimeSeriesSetupPersistent)
public:
    TCarpetSetupParams TimeSeriesCarpetSetup;

protected:
    // Another set-up takes the whole record; any other target is left alone.
    void AssignTo(TPersistent& Dest) const override;
};

}  // namespace kx
