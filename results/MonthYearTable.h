// The energy conversions of the whole calculated period as a text table with one
// column per month or per year: ";"-separated for a file, tab-separated for the
// clipboard. Numbers use the format settings handed in, never the process's.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include "document/KXSingletons.h"
#include "platform/rtl/FormatSettings.h"

namespace kx {

struct TMonthYearTableOptions {
    TFormatSettings Format;           // decimal mark of the value cells
    TResolution Resolution = rTSMonth;  // rTSMonth or rTSYear
    TDataDestination Destination = ddClipboard;
    QString FileName;                 // set: a ";" file; empty: tab-separated text
    QString ProjectFile;              // the open project's file (its name heads the table)
};

// The table's lines; empty, with AError set to "Not supported with more markets",
// when the project has two or more wholesale markets.
QStringList MonthYearTableLines(const TMonthYearTableOptions& AOptions, QString* AError = nullptr);
// Writes the table to the clipboard or to FileName (CR LF, the system's ANSI code
// page). Two or more wholesale markets: the message and nothing written; false then.
// A file that cannot be written raises EInOutError.
bool CopyMonthYearValues(const TMonthYearTableOptions& AOptions);

}  // namespace kx
