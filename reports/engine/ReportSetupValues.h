// The values the report set-up dialogs share with the report windows and the preview:
// whether the last dialog was cancelled, the strategy report's month and its zero-lines
// choice, and the set-up dialogs that belong to later reports (empty until their unit
// fills them). The economy reports' print design and value factor are part of the
// economy report routines' state (EcoReportState). Main thread only.
#pragma once

#include <QtCore/QString>

#include <cstdint>
#include <functional>

namespace kx {

class TKVBaseReportForm;

struct TReportSetupValues {
    // True when the last set-up dialog was cancelled.
    bool ReportSetupCancelled = false;
    // The net-production-cost strategy report: its month (0 = the calculation's first)
    // and whether payments that give zero in the balance prices are listed.
    int32_t NPCMonthNdx = 0;
    bool NPCShowZeroLines = true;
    QString NPCMonthText;
};
TReportSetupValues& ReportSetupValues();

// Set-up dialogs of reports that come with their own unit: each shows its dialog
// modally for the report window and gives false when it was cancelled.
struct TReportSetupDialogs {
    // The production plan's resource selection.
    std::function<bool(TKVBaseReportForm& Report)> ResourceSelect;
};
TReportSetupDialogs& ReportSetupDialogs();

}  // namespace kx
