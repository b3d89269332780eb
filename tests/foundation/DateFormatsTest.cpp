// The one date format of the program's date editors and grids, from its short date
// format: four-digit years always, a season's day and month without a year.
#include "foundation/DateFormats.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

TFormatSettings WithShortDate(const QString& Format, QChar Separator)
{
    TFormatSettings fs = TFormatSettings::Invariant();
    fs.ShortDateFormat = Format;
    fs.DateSeparator = Separator;
    return fs;
}

TEST(DateFormats, EditorsShowTheShortDateWithAFourDigitYearAndSeasonsWithoutOne)
{
    struct TCase {
        TFormatSettings Fs;
        const char* Editor;
        const char* EditorWithTime;
        const char* Season;
        const char* SeasonEditor;
    };
    const TCase cases[] = {
        {TFormatSettings::DaDK(), "dd-MM-yyyy", "dd-MM-yyyy HH:mm", "dd-mm", "dd-MM"},
        {TFormatSettings::EnUS(), "M/d/yyyy", "M/d/yyyy HH:mm", "m/d", "M/d"},
        // Qt's own short date of the C locale, which the program takes as it is.
        {WithShortDate("d MMM yyyy", '/'), "d MMM yyyy", "d MMM yyyy HH:mm", "d mmm", "d MMM"},
        // A locale's two-digit year: 1 January 2000 must not read "01-01-00".
        {WithShortDate("dd-MM-yy", '-'), "dd-MM-yyyy", "dd-MM-yyyy HH:mm", "dd-mm", "dd-MM"},
        {WithShortDate("yy/M/d", '.'), "yyyy.M.d", "yyyy.M.d HH:mm", "m.d", "M.d"},
        // No usable format: ISO.
        {WithShortDate("", '/'), "yyyy-MM-dd", "yyyy-MM-dd HH:mm", "", "dd-MM"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Fs.ShortDateFormat.toStdString());
        EXPECT_EQ(DateEditFormat(false, c.Fs), QLatin1String(c.Editor));
        EXPECT_EQ(DateEditFormat(true, c.Fs), QLatin1String(c.EditorWithTime));
        EXPECT_EQ(SeasonDateFormat(c.Fs), QLatin1String(c.Season));
        EXPECT_EQ(DayMonthEditFormat(c.Fs), QLatin1String(c.SeasonEditor));
    }
}

}  // namespace
}  // namespace kx
