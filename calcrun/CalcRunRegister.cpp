#include "calcrun/CalcRunRegister.h"

#include "calcrun/CalcSummary.h"
#include "calcrun/KXCalculationLogReportFrm.h"
#include "calcrun/RunTimingLoggers.h"
#include "economy/EconomyServices.h"
#include "engine/EngSortedList.h"
#include "foundation/ReportClipBoardData.h"
#include "sites/SitesServices.h"
#include "timeseries/ExtCondServices.h"

namespace kx {

void RegisterCalcRunUnits()
{
    RegisterTimingLogs();
    RegisterCalculationLogReport();
    // What the sites, the units, the series and the payments note while they calculate
    // goes to the calculation log of the run (outside a run: the event log).
    SitesServices().CalcLogWarning = [](const QString& Warning, bool Once) { AddCalculationNote(Warning, Once); };
    ExtCondServices().CalculationWarning = [](const QString& Text) { AddCalculationNote(Text, false); };
    EconomyServices().CalculationMessage = [](const QString& Text) { AddCalculationNote(Text, false); };
    // The priority list copied without a file name goes to the clipboard.
    TSortedList::ClipboardHook = [](const QString& Text) { SetClipboardText(Text); };
}

void FinalizeCalcRunUnits()
{
    SitesServices().CalcLogWarning = {};
    ExtCondServices().CalculationWarning = {};
    EconomyServices().CalculationMessage = {};
    TSortedList::ClipboardHook = {};
    UnregisterCalculationLogReport();
    FinalizeTimingLogs();
}

}  // namespace kx
