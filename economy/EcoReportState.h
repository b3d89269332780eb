// The shared state of the economy report routines: which report is being built, its
// value factor and detail mode, the copy table, and the annual row whose taxes are
// being computed (read by the taxation items). Written by the report windows before
// they call the routines; main thread only, one report at a time.
#pragma once

#include <QtCore/QString>

#include <array>
#include <cstdint>

namespace kx {

class TReportClipBoardData;

struct TEcoReportState {
    uint8_t ReportKind = 0;
    uint16_t FirstYear = 0;
    uint16_t LastYear = 0;
    uint16_t StartMonth = 1;
    double ValueFactor = 1;
    // Which payments the reports list: 0 all, 2 only those visible in the input data's
    // folder structure (set by the report set-up dialog).
    int32_t PrintDesign = 0;
    uint8_t DetailMode = 0;
    bool ShowItemRows = true;
    int32_t Depth = 0;
    // The annual report row whose taxes are being computed.
    int32_t TaxYear = 0;
    TReportClipBoardData* ClipBoard = nullptr;  // not owned
    // The text cells before the first value cell of a copy-table line.
    int32_t TextColumnCount = 0;
    bool IndexedPriceMarked = false;
    int32_t NpcUnitIndex = 0;
    int32_t NpcPeriod = 0;
    std::array<QString, 12> MonthNames;
};

TEcoReportState& EcoReportState();

}  // namespace kx
