// The report the main window's Print and Copy act on: the report window the user looked
// at last, while it is still shown. A chart window laid over the main window (production,
// duration curves, cash flow) is its own report; a printed report's preview and the
// economy reports' table stand for the report window that made them. The main window's "Print" is enabled exactly while
// there is such a report.
#pragma once

namespace kx {

class TKVBaseReportForm;
class TStartup;

// Fills MainFormServices().ActiveReport and starts following the report windows; the
// start-up's finaliser stops it.
void InstallShownReport(TStartup& Startup);
// The report shown now (nullptr: none).
TKVBaseReportForm* ShownReport();

}  // namespace kx
