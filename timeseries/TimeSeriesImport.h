// The reading rules of the time-series import: a text (clipboard lines or a
// ".txt"/".csv" file) read under the user's data set-up into dated entries,
// each a time with the texts of its values. The import window owns one reader,
// fills its set-up from its boxes and shows its messages.
#pragma once

#include "platform/rtl/DateUtils.h"
#include "foundation/GridClock.h"
#include "foundation/QELTimeZoneRules.h"
#include "platform/rtl/FormatSettings.h"
#include "timeseries/TimeSeriesSettings.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <map>
#include <vector>

namespace kx {

class TTimeSeriesImportReader {
public:
    // Plain message boxes of the window; without a handler they are dropped.
    std::function<void(const QString&)> OnMessage;
    // Progress of the dated-row reading: position and maximum.
    std::function<void(int32_t, int32_t)> OnProgress;

    TTSImportDataSetup Setup;
    bool isMatrix = false;
    int32_t maxRecordCount = 100;
    bool ImportClicked = false;
    // The project's zone. The entries are brought onto its standard time, where the
    // series and the calculation keep them: each hour once, none lost. A time with an
    // offset or "Z" (ISO 8601) is read at its instant; one without is in SourceClock.
    TTZI ClockChangeZone;
    TSourceClock SourceClock = TSourceClock::LocalClock;
    // What the last dated-row reading moved, in one line (empty before a reading).
    QString MoveText;

    // The text's lines (CR LF, LF or CR; a final line break adds no line).
    void SetText(const QString& Text);
    QStringList SL;

    std::vector<QStringList> MetaDataArr;
    int32_t metaLineCount = 0;
    // Keys are compared exactly; the map keeps them ascending.
    std::map<TDateTime, QStringList> TimeSeriesFormats;
    bool hasMissingData = false;
    // What the last dated-row reading could not take, one text per line or value
    // ("line 6: \"x\" is not a number"), in line order; line numbers count the text's
    // lines from 1.
    QStringList BadLines;
    // The dated-row reading shows BadLinesMessage itself unless this is lowered (the
    // window asks about the whole text's bad lines instead).
    bool ReportBadLines = true;
    QString BadLinesMessage() const;

    // The user's locale with the set-up's separators and date order.
    TFormatSettings GetFormatSettings() const;
    QChar FieldSeparator() const;
    bool HasDateLine() const;
    int32_t ReadHeaderLines();
    void ReadDataRows(bool whole);
    void ReadMatrixRows();
    // Round((a - b) * 10000), halves to even, kept within the integer range:
    // times closer than half a ten-thousandth of a day compare equal.
    static int32_t CompareImportTimes(TDateTime a, TDateTime b);

    // A line split into fields (every separator counts; an empty line has no
    // field), date and time joined when they stand in separate fields.
    QStringList SplitLine(const QString& Line, bool JoinDateTime) const;
    // A date-time text in the set-up's order and separators, or an ISO 8601 text with
    // an offset or "Z": then Value is its UTC instant and Instant (when given) is set.
    bool ReadDateTime(const QString& Text, TDateTime& Value, const TFormatSettings& FS,
                      bool* Instant = nullptr) const;
    // A number of the matrix layout: an optional sign, the decimal separator or
    // "." as decimal mark, an optional exponent.
    bool ReadMatrixNumber(const QString& Text, double& Value) const;

private:
    struct TDatedRow {
        TDateTime Time;
        int32_t Row;
        QStringList Values;
        bool Instant = false;  // a UTC instant (the text had an offset)
        TDateTime Written = 0;  // the written fields
    };
    // The rows' times onto the zone's standard time; sets MoveText.
    void ToStandardTime(std::vector<TDatedRow>& Rows);
    void Message(const QString& Text) const;
};

}  // namespace kx
