/*
 * Holds the export and report options as one object each per process, created at first use.
 * Construct puts the defaults back into that same object, so references handed out earlier stay
 * valid but see the reset values. ExportConfig and ReportSetupConfig return it unchanged.
 */
#include "document/KXSingletons.h"

#include "platform/rtl/FormatSettings.h"

#include <QtCore/QFileInfo>

namespace kx {

TExportConfig::TExportConfig() { Reset(); }

TExportConfig& TExportConfig::Instance()
{
    static TExportConfig instance;
    return instance;
}

void TExportConfig::Reset()
{
    // Taken from the format settings at each reset, so a later change of the separator there shows
    // only after the next Construct.
    DecimalChar = FormatSettings().DecimalSeparator;
    DataResolution = rMonth;
    DataUnit = dEnergy;
    ExportFileSaveName.clear();
    DataDestination = ddClipboard;
    DataListSeparator = QLatin1Char(';');
}

QString TExportConfig::StatusText(const QString& What, bool Done) const
{
    if (DataDestination == ddFile)
        // The file's name: its folder the user chose in the set-up just before.
        return Done ? QStringLiteral("%1 exported to %2").arg(What, QFileInfo(ExportFileSaveName).fileName())
                    : QStringLiteral("Exporting %1 to %2...").arg(What.toLower(), QFileInfo(ExportFileSaveName).fileName());
    return Done ? QStringLiteral("%1 copied to the clipboard").arg(What)
                : QStringLiteral("Copying %1 to the clipboard...").arg(What.toLower());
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
