// The energy of a power series over a time window, as the monthly collation takes a
// storage's loss and an inlet/outlet store's outflow.
#pragma once

#include "platform/rtl/DateUtils.h"

namespace kx {

class TTimeValue;

// The integral of TS from DtFrom to DTTo in value x hours: each segment between two
// points counts with the value at its start; the window is cut at DtFrom and DTTo with
// the series' values there. Nothing after the last point counts; an empty series gives 0.
// The walk reads the points directly (no cursor), so a shared series stays untouched.
double EngStoreSeriesIntegral(TDateTime DtFrom, TDateTime DTTo, const TTimeValue& TS);

}  // namespace kx
