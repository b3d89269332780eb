// The hydraulic-transmission export: every transmission's transmitted energy and
// losses in both directions, pump work and hydraulic means, one row per period of a
// resolution over the whole calculation, to the clipboard, a text file or a list.
//
// Like the conversion export it formats through its own format settings (the
// export's decimal mark, no thousands separator) and never switches the process-wide
// ones, so nothing formatted meanwhile picks up the export's separators.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

#include "document/KXSingletons.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FormatSettings.h"

namespace kx {

class TTransmissionData;

struct TTransmissionExportOptions {
    // Dates and times as the program writes them; the decimal separator is replaced by
    // DecimalChar and there is no thousands separator.
    TFormatSettings Format;
    QChar DecimalChar = QLatin1Char('.');
    QChar Separator = QLatin1Char(';');
    TResolution Resolution = rMonth;
    TDataDestination Destination = ddClipboard;
    QString FileName;
    // The project file the main window shows (its name heads the table).
    QString ProjectFile;
    static TTransmissionExportOptions FromConfig(const TExportConfig& AConfig, const TFormatSettings& AFormat);
};

class TTransmissionExport {
public:
    enum TRowKind { rkName, rkHeader, rkUnit, rkValue };

    explicit TTransmissionExport(TTransmissionExportOptions AOptions);

    QStringList BuildTransmissionExportLines();
    // The cells of one transmission for one row, each followed by the separator. The
    // columns are those whose series exist for the row's year (ARowYear).
    QString TransmissionExportCells(TTransmissionData& ATransmission, int32_t ANdx, TDateTime ARowStart,
                                    int32_t ARowYear, int32_t ARowMonth, TRowKind ARowKind);
    // The lines sent to the destination: ddSL into SL, ddClipboard as the clipboard's
    // text (CR LF), ddFile into FileName (system code page, CR LF). A file held locked
    // by another program gives the message "<file> is locked", is left alone and
    // gives false.
    bool Run(QStringList* SL = nullptr);

    // Clock of the head line (tests set a fixed one).
    std::function<TDateTime()> Now;

private:
    QString Num(double AValue) const;
    QString When(TDateTime AValue) const;
    TTransmissionExportOptions FOptions;
    TFormatSettings FFormat;
};

// The report's export: the export configuration, the status window while it runs.
// Returns what Run returns.
bool ExportHydraulicTransmissions(QStringList* SL = nullptr);

}  // namespace kx
