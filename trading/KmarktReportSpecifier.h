// Which bidding table the trading report prints: the bid table fills it before it asks for
// the report (kept apart from the report's class, so the window needs no report header).
#pragma once

#include "platform/rtl/DateUtils.h"

#include <cstdint>

namespace kx {

struct TReportSpecifier {
    int32_t TradeBids = 0;  // table kind: 0, 1, 2, 4, 5, 6, 7, or 99 for all sections
    int32_t Days = 1;
    TDateTime Date = 0;
};
// The trading window's specifier (one per process).
TReportSpecifier& KmarktReportSpecifier();

inline constexpr int32_t kKmarktMainReportID = 100000;

}  // namespace kx
