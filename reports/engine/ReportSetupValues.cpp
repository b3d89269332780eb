/*
 * Holds the shared set-up values and dialogs as function-local statics, built on first call.
 */
#include "reports/engine/ReportSetupValues.h"

namespace kx {

TReportSetupValues& ReportSetupValues()
{
    static TReportSetupValues values;
    return values;
}

TReportSetupDialogs& ReportSetupDialogs()
{
    static TReportSetupDialogs dialogs;
    return dialogs;
}

}  // namespace kx
