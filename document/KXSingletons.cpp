#include "document/KXSingletons.h"

#include "platform/rtl/FormatSettings.h"

namespace kx {

namespace {
TExportConfig*& ExportInstance()
{
    static TExportConfig* instance = nullptr;
    return instance;
}
TReportSetupConfig*& ReportInstance()
{
    static TReportSetupConfig* instance = nullptr;
    return instance;
}
}  // namespace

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
    // Lives until the process ends; nobody frees it meanwhile.
    static TExportConfig* instance = (ExportInstance() = new TExportConfig);
    instance->Reset();
    return *instance;
}

TReportSetupConfig& TReportSetupConfig::Construct()
{
    static TReportSetupConfig* instance = (ReportInstance() = new TReportSetupConfig);
    *instance = TReportSetupConfig();
    return *instance;
}

TExportConfig& ExportConfig()
{
    if (!ExportInstance()) TExportConfig::Construct();
    return *ExportInstance();
}

TReportSetupConfig& ReportSetupConfig()
{
    if (!ReportInstance()) TReportSetupConfig::Construct();
    return *ReportInstance();
}

}  // namespace kx
