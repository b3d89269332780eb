// The series files a command file loads into a time series (205), an index (215), a
// fuel (400) or a demand (500): single-item files ("kxw"), XML series files ("xml"),
// text series files ("csv"/"txt"), and a demand's daily or weekly time cycle from a
// text file. Every reader works on its own copy of the format settings: the program's
// settings are never changed, so nothing needs restoring after an error.
#pragma once

#include "foundation/QELTimeZoneRules.h"
#include "interchange/XmlCommandFile.h"

#include <QtCore/QStringList>

#include <utility>
#include <vector>

namespace kx {

class TKVBaseData;
class TDemandData;

using TSeriesPoints = std::vector<std::pair<TDateTime, double>>;

// The item's series of that base id (table above) replaced by Points; a demand's series
// holds no gaps to pack (the series is contiguous). Raises
// when the item is not of the base id's class.
void StoreTimeSeriesPoints(TKVBaseData& Item, int32_t BaseID, const TSeriesPoints& Points);

// The fields of a text line: runs between delimiters, several delimiters counting as
// one, leading ones skipped.
QStringList SeriesLineFields(const QString& Line, QChar Delimiter);

// The layout of a text series file.
struct TTextSeriesLayout {
    bool DateFormatHeader = false;  // some line holds "yy"
    bool DateAndTimeApart = false;  // some line has a third field
    QChar DecimalSeparator;         // from the first value with "." or ","; else unchanged
};
TTextSeriesLayout DetectTextFileLayout(const QStringList& Lines, QChar Delimiter, QChar CurrentDecimal);

// The readers. Each answers true when it stored the series; false when it reported its
// error (through Report, kind error) and left the item unchanged. Anything else that
// fails (a file that cannot be opened, a missing attribute, a damaged item file) raises.
// Each brings the file's times from the file's clock (an item file's: its item's) onto the
// grid and then onto the target series' own stamps; a series marked as in summer time that
// gets both of the autumn's repeated hours keeps them on its standard time, unmarked.
bool ReadSingleItemTimeSeriesFile(TKVBaseData& Item, int32_t BaseID, const QString& FileName, const TXmlJobReport& Report);
bool ReadXmlTimeSeriesFile(TKVBaseData& Item, int32_t BaseID, const QString& FileName, const TXmlJobReport& Report);
bool ReadTextTimeSeriesFile(TKVBaseData& Item, int32_t BaseID, const QString& FileName, QChar Delimiter,
                            const TXmlJobReport& Report);
bool ReadDemandTimeCycleFile(TDemandData& Demand, const QString& FileName, QChar Delimiter, const TXmlJobReport& Report);

// The points alone (the readers' first half, for tests and callers that check first). The
// times are brought onto the grid of Zone (the project's): an ISO time with "Z" or an offset
// at its instant, any other on the zone's local clock; a time repeated where that clock does
// not repeat it is refused with its line, and Report (kind info) is told what moved.
bool ReadTextSeriesPoints(const QStringList& Lines, QChar Delimiter, const QString& FileName,
                          const TFormatSettings& Program, const TXmlJobReport& Report, TSeriesPoints& Points,
                          const TTZI& Zone = TTZI());

}  // namespace kx
