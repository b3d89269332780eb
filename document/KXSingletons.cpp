#include "document/KXSingletons.h"

#include "platform/rtl/FormatSettings.h"

namespace kx {

TExportConfig::TExportConfig() { Reset(); }

TExportConfig& TExportConfig::Instance()
{
    static TExportConfig instance;
    return instance;
}

void TExportConfig::Reset()
{
    DecimalChar = FormatSettings().DecimalSeparator;
    DataResolution = rMonth;
    DataUnit = dEnergy;
    ExportFileSaveName.clear();
    DataDestination = ddClipboard;
    DataListSeparator = QLatin1Char(';');
}

TExportConfig& TExportConfig::Construct()
{
    TExportConfig& e = Instance();
    e.Reset();
    return e;
}

TReportSetupConfig& TReportSetupConfig::Instance()
{
    static TReportSetupConfig instance;
    return instance;
}

TReportSetupConfig& TReportSetupConfig::Construct()
{
    TReportSetupConfig& r = Instance();
    r.FuelIndex = 0;
    r.ShowNPVFlag = r.ShowIRRFlag = r.ShowNPV_IRRWarningFlag = true;
    return r;
}

TExportConfig& ExportConfig() { return TExportConfig::Instance(); }
TReportSetupConfig& ReportSetupConfig() { return TReportSetupConfig::Instance(); }

}  // namespace kx
