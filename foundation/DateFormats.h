// The program's date formats for its date editors and grids, from its short date format
// (the run-time library's letters, "/" standing for the date separator).
#pragma once

#include "platform/rtl/FormatSettings.h"

#include <QtCore/QString>

namespace kx {

// The season format: the short date format without the year, in lower case, with the
// date separator; no separator or blank is left hanging ("dd-MM-yyyy" -> "dd-mm",
// "d MMM yyyy" -> "d mmm"). For FormatDateTime.
QString SeasonDateFormat(const TFormatSettings& Fs = FormatSettings());
// A run-time library date format in Qt's display letters for a date editor (months "M",
// the separator put in, other letters quoted).
QString QtDisplayDateFormat(const QString& Format, const TFormatSettings& Fs = FormatSettings());
// Every date editor's and date grid's format: the short date format with a four-digit
// year, with " HH:mm" when WithTime. In Qt's letters.
QString DateEditFormat(bool WithTime = false, const TFormatSettings& Fs = FormatSettings());
// A season's day and month in Qt's letters.
QString DayMonthEditFormat(const TFormatSettings& Fs = FormatSettings());

}  // namespace kx
