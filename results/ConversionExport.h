// The conversion export: the calculated energy flows of the current alternative as a
// table with one column per flow and one row per interval of a resolution (year,
// quarter of a year, month, day, hour, calculation step, quarter of an hour), written
// to a CSV file, the clipboard or a string list.
//
// The writer never touches the process-wide number and date formats: every number
// and date is written through the format settings the options carry, so an export
// cannot leak a separator into other code that formats meanwhile.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <vector>

#include "document/KXSingletons.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FormatSettings.h"

namespace kx {

class TTimeValue;

// Months from the month of ADate, counted with it, to the end of its calendar
// quarter (1, 2 or 3).
int32_t MonthsToQuarterEnd(TDateTime ADate);
// AOffset months after the month of ADate begins the next calendar quarter (or the
// offset passes a year).
bool QuarterBoundaryReached(int32_t AOffset, TDateTime ADate);

struct TConversionExportOptions {
    // Dates, times and the user's date and time separators; the decimal separator is
    // replaced by DecimalChar and there is no thousands separator.
    TFormatSettings Format;
    QChar DecimalChar = QLatin1Char('.');
    QChar Separator = QLatin1Char(';');
    TResolution Resolution = rMonth;
    TDataUnit DataUnit = dEnergy;
    TDataDestination Destination = ddClipboard;
    // Empty: built from the project's CSV dump path or the project file's name.
    QString FileName;
    // The project file the main window shows (its file name part heads the table).
    QString ProjectFile;
    // The export set-up as the dialogs left it, with the process's date formats.
    static TConversionExportOptions FromConfig(const TExportConfig& AConfig, const TFormatSettings& AFormat);
};

// One column of the table: its five header cells and how a row gets its figure.
struct TConversionColumn {
    QString Site, Name, Category, Resource, Unit;
    double Scale = 1;  // the carrier's graph-unit scale factor
    // Content columns take the series' value at the interval's end, undivided; series
    // columns use the series at every resolution (inlets and outlets).
    enum TKind { ckFlow, ckSeries, ckContent } Kind = ckFlow;
    std::function<double(int32_t)> Annual;           // year index
    std::function<double(int32_t)> Monthly;          // month index
    std::function<const TTimeValue*(int32_t)> Series;  // year index; may give nullptr
    // Several series per column (market priority groups, transmission losses): the
    // divided means are added. Used instead of Series when set.
    std::function<std::vector<const TTimeValue*>(int32_t)> SeriesList;
};

class TConversionExport {
public:
    explicit TConversionExport(TConversionExportOptions AOptions);

    // The table's lines for [AStartDt, AEndDt] (time-based rows only; AStartDt = 0:
    // the whole calculation). Month-based rows always cover the calculation.
    QStringList Lines(TDateTime AStartDt = 0, TDateTime AEndDt = 0);
    // Lines() sent to the destination: ddSL leaves them in SL (which must be given),
    // ddClipboard sets the clipboard's text (CR LF), ddFile writes FileName() in the
    // system's ANSI code page with CR LF. A file that is in use or write-protected
    // gives the message "The file is either used by another user or it is write
    // protected" and no file; false then. A folder that cannot be written raises.
    bool Run(TDateTime AStartDt = 0, TDateTime AEndDt = 0, QStringList* SL = nullptr);
    // The file a ddFile export writes; ANow stamps a derived name.
    QString FileName(TDateTime ANow) const;
    // The columns, decided over every year of the calculation.
    const std::vector<TConversionColumn>& Columns();
    // The cell text of a figure of a carrier with that scale.
    QString ValueText(double AValue, double AScale) const;

    // Clock of the head line and derived file names (tests set a fixed one).
    std::function<TDateTime()> Now;

private:
    void BuildColumns();
    void AddUnitColumns();
    void AddRejectionColumns();
    void AddMissingColumns(bool AMissingDemand);
    void AddStorageLossColumns();
    void AddDemandColumns();
    void AddMarketColumns();
    void AddTransmissionColumns();
    void AddInletOutletColumns();
    void AddStorageContentColumns();
    QString UnitCellText(uint32_t AFuelId) const;
    double ScaleOf(uint32_t AFuelId) const;
    TConversionColumn ItemColumn(const class TKVBaseData* AItem, const QString& ACategory, uint32_t AFuelId) const;
    QString CarrierColumnText(uint32_t AFuelId, QString& AUnit) const;
    double IntervalFigure(const TConversionColumn& C, int32_t AYear, TDateTime T0, TDateTime T1, double AFactor) const;
    QString Label(const QString& AText) const;

    TConversionExportOptions FOptions;
    TFormatSettings FFormat;  // FOptions.Format with the export's decimal mark
    bool FEnergy = true;
    bool FColumnsBuilt = false;
    std::vector<TConversionColumn> FColumns;
};

// The dashboard's hourly extraction: "," as decimal mark, ";" as separator,
// "dd/mm/yyyy" and "hh:nn", English labels, into SL (cleared first).
void ExtractInternalHourlyValues(QStringList& SL, TResolution ARes, const QString& AProjectFile);

}  // namespace kx
