// Options that the dialogs starting an export or a report hand to the code that
// produces it. One instance of each per process: constructing again (Instance with
// reset) gives the same object with its defaults.
#pragma once

#include "platform/stream/TypInfo.h"

#include <QtCore/QChar>
#include <QtCore/QString>

#include <cstdint>

namespace kx {

KX_ENUM(TResolution, rYear, rQuarterYear, rMonth, rDay, rHour, rStep, rQuarter, rTSMonth, rTSYear, rExit)
KX_ENUM(TDataUnit, dPower, dEnergy)
KX_ENUM(TDataDestination, ddFile, ddClipboard, ddSL)

class TExportConfig {
public:
    // The process's instance, reset to the defaults (FromNodeFlag is kept): what the
    // main window's creation does.
    static TExportConfig& Construct();

    QChar DecimalChar;
    TResolution DataResolution = rMonth;
    TDataUnit DataUnit = dEnergy;
    QString ExportFileSaveName;
    TDataDestination DataDestination = ddClipboard;
    QChar DataListSeparator = QLatin1Char(';');
    bool FromNodeFlag = false;

    TDataDestination GetDataDestination() const { return DataDestination; }
    TResolution GetDataResolution() const { return DataResolution; }
    // What the status window says of an export of What ("Energy conversion",
    // "Payments") to this destination: under way, or Done.
    QString StatusText(const QString& What, bool Done) const;

private:
    // One instance, made at the first use and freed at the end of the process; no
    // caller can free it meanwhile.
    TExportConfig();
    ~TExportConfig() = default;
    static TExportConfig& Instance();
    void Reset();
    friend TExportConfig& ExportConfig();
};

class TReportSetupConfig {
public:
    // The process's instance, reset to the defaults (main window, project load).
    static TReportSetupConfig& Construct();

    int32_t FuelIndex = 0;
    bool ShowNPVFlag = true;
    bool ShowIRRFlag = true;
    bool ShowNPV_IRRWarningFlag = true;

private:
    TReportSetupConfig() = default;
    ~TReportSetupConfig() = default;
    static TReportSetupConfig& Instance();
    friend TReportSetupConfig& ReportSetupConfig();
};

// The instances the readers use (without resetting them).
TExportConfig& ExportConfig();
TReportSetupConfig& ReportSetupConfig();

}  // namespace kx
