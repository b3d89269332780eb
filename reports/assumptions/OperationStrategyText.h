// The operation strategy as the printed reports show it: partial load, the automatic
// priority class of every production unit, the main-market settings with each unit's
// market and bidding price, and the units that may reject a carrier. Shared by the
// catalogue of technical assumptions (its own chapter) and the net-production-cost
// strategy report (the same rows without the heading).
#pragma once

#include <cstdint>

#include "document/KVBaseReportForm.h"

namespace kx {

class TReportCanvas;
class TReportClipBoardData;

// ReportType TAS prints the chapter heading with Chapter and Section; every line goes
// into Table as well (none when Table is null).
void PrintOperationStrategy(TReportCanvas& Canvas, TReportType ReportType, TReportClipBoardData* Table, int32_t Chapter,
                            int32_t Section);

}  // namespace kx
