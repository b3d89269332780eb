// A reader of delimited text files of time-stamped columns: one line per time, a
// date-time column (or a date and a time column) and value columns named by a header
// line or numbered. It builds a file name for each day of a period from a pattern with
// a date placeholder, takes the newest (or every) file a wildcard matches, can download
// the file over HTTP instead, and hands every wanted value to a callback. Its settings
// are stored inside the provider that uses it.
#pragma once

#include "foundation/GridClock.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/stream/TypInfo.h"

#include <QtCore/QChar>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

namespace kx {

KX_ENUM(TGTRSource, gtrsFile, gtrsHttp)

// A file that cannot be read as the settings say (an empty date-time cell, more value
// cells than named columns).
class EGenericTextReader : public Exception {
public:
    using Exception::Exception;
};

using TDataAvailCB = std::function<void(const QString& colName, int colNdx, TDateTime dt, double val)>;
using TModifyStrWithVarsCB = std::function<QString(const QString& inStr)>;

class TGenericTextReader : public TPersistent {
    KX_STREAMED_CLASS(TGenericTextReader)
public:
    TGenericTextReader();

    // Reads the file or files of every day of the period and delivers the wanted values;
    // lStartTime = 0 asks for the header line only (or, without a header line, for every
    // line of the newest file). Refills AvailCols. The period is the grid's; the files are
    // those of its days on TimesClock.
    void ReadData(TDateTime lStartTime, TDateTime lEndTime);
    // Parses the lines of one file. A time the clock does not repeat, given again in the
    // file, ends the reading with an error naming both lines (the autumn's repeated hour is
    // told by its order).
    void ReadDataRaw(const QStringList& SL, TDateTime lStartTime, TDateTime lEndTime);
    // Parses one date-time text by the reader's formats; false when it does not parse.
    bool ParseDateTime(const QString& text, TDateTime& value) const;
    // The cells of one line: split at Seperator only, double quotes protect it.
    QStringList SplitLine(const QString& line) const;

    QString Filename;
    TGTRSource Source = gtrsFile;
    int32_t LineWithHeader = 0;
    int32_t LineWithFirstData = 1;
    QChar Seperator = QLatin1Char(';');
    int32_t ColWithDateTime = 0;
    bool DateTimeInSeparateCols = false;
    int32_t ColWithTime = 0;
    int32_t ColWithFirstData = 1;
    int32_t LocTimeOffset = 0;
    int32_t FnDateOffset = 0;
    QString FnDateFormat;
    QString ShortDateFormat = QStringLiteral("yyyy-MM-dd");
    QString ShortTimeFormat = QStringLiteral("hh:mm");
    QChar DecimalSeparator = QLatin1Char('.');
    QString DateSeparator;
    QString TimeSeparator;
    bool ReadAllData = false;
    bool MoreFilesPerDay = false;
    QStringList AvailCols;

    // Not stored: what to deliver and where.
    QStringList& ColsToFetch() { return FColsToFetch; }
    const QStringList& ColsToFetch() const { return FColsToFetch; }
    TDataAvailCB DataCB;
    TModifyStrWithVarsCB ModifyStrCb;
    // The clock of the file's times without an offset; a time with "Z" or an offset stands at
    // its instant. Every time is brought onto the grid of the project's zone first; then
    // LocTimeOffset shifts it and the period test takes it. By default the project's
    // wall clock, as the import wizard reads plain times; StandardTime takes them as the grid
    // itself.
    TSourceClock TimesClock = TSourceClock::LocalClock;

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    void ReadFile(const QString& fileName, TDateTime lStartTime, TDateTime lEndTime);
    // A copy of Url in the temporary folder, fetched beside the window (status "Waiting
    // for <host>", Abort, the downloads' time limit and size cap); a failure, or a page
    // where a text of data was asked for, raises and leaves no file. The caller removes
    // the copy.
    QString Download(const QString& Url, const QString& ext);
    TFormatSettings CellFormat() const;

    QStringList FColsToFetch;
};

}  // namespace kx
