/*
 * Checks date-time formatting, parsing, encoding, arithmetic, comparison and zone conversion
 * against reference rows, Qt's calendar and hand-worked values. A date-time is a double counting
 * days from 1899-12-30, with the time of day as its fraction. The reference tables come from one
 * data file, included several times with a different row macro defined around it. Rows pass
 * through At to become date-times, and results pass through FieldsOf to be compared to the
 * millisecond; where the last bit or the sign of zero matters, the doubles are compared with
 * std::bit_cast.
 */
#include "platform/rtl/DateUtils.h"

#include "platform/rtl/SysUtils.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include <bit>

#include <QtCore/QDateTime>
#include <QtCore/QTimeZone>

#include <cmath>
#include <set>

namespace kx {
namespace {

// The members stand in the order in which EncodeDateTime takes them. Since m is the month, n is
// the minute, and z is the millisecond.
struct TFields {
    int y, m, d, h, n, s, z;
};

// Fields that form no valid date make EncodeDateTime throw EConvertError, so reference rows have
// to hold real dates.
TDateTime At(const TFields& f)
{
    return EncodeDateTime(f.y, f.m, f.d, f.h, f.n, f.s, f.z);
}

TFields FieldsOf(TDateTime v)
{
    // The decoder writes 16-bit values, which widen to int without loss; that is why the braced
    // return is no narrowing conversion.
    uint16_t y, m, d, h, n, s, z;
    DecodeDateTime(v, y, m, d, h, n, s, z);
    return {y, m, d, h, n, s, z};
}

::testing::AssertionResult SameFields(const TFields& a, const TFields& b)
{
    if (a.y == b.y && a.m == b.m && a.d == b.d && a.h == b.h && a.n == b.n && a.s == b.s && a.z == b.z)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.y << "-" << a.m << "-" << a.d << " " << a.h << ":" << a.n << ":"
                                         << a.s << "." << a.z << " vs " << b.y << "-" << b.m << "-" << b.d << " "
                                         << b.h << ":" << b.n << ":" << b.s << "." << b.z;
}

// ---- Free Pascal reference tables -----------------------------------------------------------

struct TFormatRow {
    TFields at;
    const char* format;
    const char* enUS;
    const char* daDK;
};

// Each row of the data file expands to one initialiser, so the array's length follows the data.
// The macro is removed right after the include, which lets the next table include the same file
// with its own macro.
const TFormatRow FormatRows[] = {
#define KX_FPC_FORMAT_ROW(y, m, d, h, n, s, z, f, en, da) {{y, m, d, h, n, s, z}, f, en, da},
#include "tests/data/dates/FpcDateReference.inc"
#undef KX_FPC_FORMAT_ROW
};

// Formats where the original platform and Free Pascal part ways; they are
// checked against the original platform's rules below.
const std::set<QString> FormatsDifferentInFpc = {
    QStringLiteral("h mm"),  QStringLiteral("h \"x\" mm"), QStringLiteral("Mm"),
    QStringLiteral("x/y:z"), QStringLiteral("aaa"),         QStringLiteral("aaaa"),
};

// The format column can also hold a marker in angle brackets. It picks one of the complete
// conversion functions instead of being read as a format, so both kinds of row share one table and
// one loop.
QString FormatOrCall(const QString& format, TDateTime v, const TFormatSettings& fs)
{
    if (format == QLatin1String("<DateTimeToStr>"))
        return DateTimeToStr(v, fs);
    if (format == QLatin1String("<DateToStr>"))
        return DateToStr(v, fs);
    if (format == QLatin1String("<TimeToStr>"))
        return TimeToStr(v, fs);
    return FormatDateTime(format, v, fs);
}

TEST(FormatDateTimeTest, AgreesWithFreePascal)
{
    const TFormatSettings en = TFormatSettings::EnUS();
    const TFormatSettings da = TFormatSettings::DaDK();
    int checked = 0;
    for (const TFormatRow& row : FormatRows) {
        const QString format = QString::fromUtf8(row.format);
        if (FormatsDifferentInFpc.count(format))
            continue;
        const TDateTime v = At(row.at);
        EXPECT_EQ(FormatOrCall(format, v, en), QString::fromUtf8(row.enUS)) << row.format << " at " << v;
        EXPECT_EQ(FormatOrCall(format, v, da), QString::fromUtf8(row.daDK)) << row.format << " at " << v;
        ++checked;
    }
    // Without this the test would also pass if the table were nearly empty or the filter skipped
    // almost everything.
    EXPECT_GT(checked, 800);
}

TEST(FormatDateTimeTest, OriginalPlatformRulesWhereFreePascalDiffers)
{
    const TFormatSettings en = TFormatSettings::EnUS();
    const TFormatSettings da = TFormatSettings::DaDK();
    // Minute 5, second 9 and millisecond 7 have one digit, so padding becomes visible, and month 2
    // differs from minute 5, which tells how an "m" was understood.
    const TDateTime v = EncodeDateTime(2024, 2, 29, 13, 5, 9, 7);
    // "m" after "h" means minutes also across blanks and quoted text; only
    // another letter ends the hour context.
    EXPECT_EQ(FormatDateTime(QStringLiteral("h mm"), v, en), QStringLiteral("13 05"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("h \"x\" mm"), v, en), QStringLiteral("13 x 05"));
    // The "d" ends the hour context, so "mm" gives the month 02 and not the minute 05.
    EXPECT_EQ(FormatDateTime(QStringLiteral("hh d mm"), v, en), QStringLiteral("13 29 02"));
    // A run of format letters counts only exact repeats of its first letter.
    EXPECT_EQ(FormatDateTime(QStringLiteral("Mm"), v, en), QStringLiteral("22"));
    // Letters without meaning are copied unchanged.
    EXPECT_EQ(FormatDateTime(QStringLiteral("x/y:z"), v, da), QStringLiteral("x-24:7"));
    // 29 February 2024 is a Thursday. Three letters give the short weekday name and four the long
    // one, in the language of the settings.
    EXPECT_EQ(FormatDateTime(QStringLiteral("aaa aaaa"), v, en), QStringLiteral("Thu Thursday"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("aaaa"), v, da), QStringLiteral("torsdag"));
    // Empty format is "c"; nested formats stop after two levels.
    EXPECT_EQ(FormatDateTime(QString(), v, en), QStringLiteral("2/29/2024 1:05:09 PM"));
    TFormatSettings nested = en;
    // The short date format refers to itself, since "ddddd" stands for the short date. The outer
    // "ddddd" expands to "ddddd|d", the inner one adds nothing, and the bar and the day remain:
    // "|29".
    nested.ShortDateFormat = QStringLiteral("ddddd|d");
    EXPECT_EQ(FormatDateTime(QStringLiteral("ddddd"), v, nested), QStringLiteral("|29"));
}

TEST(FormatDateTimeTest, MillisecondsRoundAndDateTimeToStrDropsMidnight)
{
    const TFormatSettings en = TFormatSettings::EnUS();
    // 0.4 ms before midnight rounds to the next day in every field.
    const TDateTime almostMidnight = EncodeDate(2023, 12, 31) + (MSecsPerDay - 0.4) / MSecsPerDay;
    EXPECT_EQ(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), almostMidnight, en),
              QStringLiteral("2024-01-01 00:00:00.000"));
    // The date and the decision to drop the time both have to use the rounded value: 31 December
    // at 23:59:59.9996 becomes 1 January at 00:00:00, so just the new date is printed.
    EXPECT_EQ(DateTimeToStr(almostMidnight, en), QStringLiteral("1/1/2024"));
    // The time is shown unless it is 00:00:00 (milliseconds do not count).
    EXPECT_EQ(DateTimeToStr(EncodeDateTime(2024, 1, 1, 0, 0, 0, 1), en), QStringLiteral("1/1/2024"));
    EXPECT_EQ(DateTimeToStr(EncodeDateTime(2024, 1, 1, 0, 0, 1, 0), en), QStringLiteral("1/1/2024 12:00:01 AM"));
    // NaN has neither a day nor a time, so formatting must throw rather than print something.
    EXPECT_THROW(FormatDateTime(QStringLiteral("c"), std::nan(""), en), EConvertError);
}

// The fields count only when ok is true; for a text that must be refused they are not compared.
struct TParseResult {
    bool ok;
    TFields at;
};

// One text with its six outcomes: date, time and date-time parsing, each under the English and the
// Danish settings.
struct TParseRow {
    const char* text;
    TParseResult enDate, enTime, enDateTime, daDate, daTime, daDateTime;
};

// Each group of eight macro arguments is a success flag followed by seven fields. The initialisers
// are positional, so the groups must keep the order of the TParseRow members: three English
// results, then three Danish ones.
const TParseRow ParseRows[] = {
#define KX_FPC_PARSE_ROW(text, a, ay, am, ad, ah, an, as, az, b, by, bm, bd, bh, bn, bs, bz, c, cy, cm, cd, ch, cn,    \
                         cs, cz, d, dy, dm, dd, dh, dn, ds, dz, e, ey, em, ed, eh, en, es, ez, f, fy, fm, fd, fh, fn, \
                         fs, fz)                                                                                      \
    {text,                                                                                                            \
     {a, {ay, am, ad, ah, an, as, az}},                                                                               \
     {b, {by, bm, bd, bh, bn, bs, bz}},                                                                               \
     {c, {cy, cm, cd, ch, cn, cs, cz}},                                                                               \
     {d, {dy, dm, dd, dh, dn, ds, dz}},                                                                               \
     {e, {ey, em, ed, eh, en, es, ez}},                                                                               \
     {f, {fy, fm, fd, fh, fn, fs, fz}}},
#include "tests/data/dates/FpcDateReference.inc"
#undef KX_FPC_PARSE_ROW
};

// Texts that the original platform reads differently from Free Pascal: an
// am/pm marker before the time, words between date and time, a bare hour.
const std::set<QString> TextsDifferentInFpc = {
    QStringLiteral("1/2/2020 PM 10:00"), QStringLiteral("1/2/2020 am 9:15"), QStringLiteral("31-12-2020 pm 1:00"),
    QStringLiteral("1/2/2020 5"),        QStringLiteral("1/2/2020 10"),      QStringLiteral("1/2/2020T10:00"),
};

// The parser comes in as a function pointer, so the date, time and date-time parsers go through
// the same checks.
void ExpectParse(bool (*parse)(const QString&, TDateTime&, const TFormatSettings&), const QString& text,
                 const TFormatSettings& fs, const TParseResult& expected, const char* what)
{
    // An unlikely start value, so that a parser which fails but still writes to its output is
    // noticed.
    TDateTime v = -12345;
    const bool ok = parse(text, v, fs);
    EXPECT_EQ(ok, expected.ok) << what << " '" << text.toStdString() << "'";
    // If the two flags disagree, that is already reported, and comparing fields would add a second
    // message about a value without meaning.
    if (ok && expected.ok) {
        EXPECT_TRUE(SameFields(FieldsOf(v), expected.at)) << what << " '" << text.toStdString() << "'";
    }
    if (!ok) {
        EXPECT_EQ(v, -12345) << "a failed parse leaves the value alone";
    }
}

TEST(StrToDateTimeTest, AgreesWithFreePascal)
{
    const TFormatSettings en = TFormatSettings::EnUS();
    const TFormatSettings da = TFormatSettings::DaDK();
    using TParse = bool (*)(const QString&, TDateTime&, const TFormatSettings&);
    const TParse date = TryStrToDate;
    const TParse time = TryStrToTime;
    const TParse dateTime = TryStrToDateTime;
    for (const TParseRow& row : ParseRows) {
        const QString text = QString::fromUtf8(row.text);
        ExpectParse(date, text, en, row.enDate, "en date");
        ExpectParse(time, text, en, row.enTime, "en time");
        ExpectParse(date, text, da, row.daDate, "da date");
        ExpectParse(time, text, da, row.daTime, "da time");
        // The listed texts are read differently just as date-times, so their separate date and
        // time results are still compared above.
        if (TextsDifferentInFpc.count(text))
            continue;
        ExpectParse(dateTime, text, en, row.enDateTime, "en date-time");
        ExpectParse(dateTime, text, da, row.daDateTime, "da date-time");
    }
}

TEST(StrToDateTimeTest, OriginalPlatformRulesWhereFreePascalDiffers)
{
    const TFormatSettings en = TFormatSettings::EnUS();
    const TFormatSettings da = TFormatSettings::DaDK();
    // A marker before the time acts like one after it: "PM 10:00" gives hour 22 and "pm 1:00" hour
    // 13. A lone number after the date is an hour, so "1/2/2020 5" is five o'clock.
    struct Case {
        const char* text;
        bool danish;
        TFields expected;
    } const cases[] = {
        {"1/2/2020 PM 10:00", false, {2020, 1, 2, 22, 0, 0, 0}},
        {"1/2/2020 am 9:15", false, {2020, 1, 2, 9, 15, 0, 0}},
        {"31-12-2020 pm 1:00", true, {2020, 12, 31, 13, 0, 0, 0}},
        {"1/2/2020 5", false, {2020, 1, 2, 5, 0, 0, 0}},
        {"1/2/2020 10", false, {2020, 1, 2, 10, 0, 0, 0}},
        {"1/2/2020T10:00", false, {2020, 1, 2, 10, 0, 0, 0}},
        {"Thu 1/2/2020 10:00", false, {2020, 1, 2, 10, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        TDateTime v = 0;
        // A failed parse ends the test here, because the start value 0 would otherwise decode as
        // the real date 1899-12-30.
        ASSERT_TRUE(TryStrToDateTime(QString::fromUtf8(c.text), v, c.danish ? da : en)) << c.text;
        EXPECT_TRUE(SameFields(FieldsOf(v), c.expected)) << c.text;
    }
    // A single number is no date (Free Pascal takes it as a day of this month).
    TDateTime v = 0;
    EXPECT_FALSE(TryStrToDate(QStringLiteral("10"), v, en));
}

TEST(StrToDateTimeTest, YearsAndErrors)
{
    TFormatSettings en = TFormatSettings::EnUS();
    // A missing century or year is filled in from the clock, so the expected values below are
    // derived from today's year and not written as constants.
    const int year = YearOf(Now());
    // Without a year: the current year.
    EXPECT_EQ(StrToDate(QStringLiteral("3/4"), en), EncodeDate(year, 3, 4));
    // The Danish order puts the day first, so "4-3" is 4 March, the same day as "3/4" in the
    // English order.
    EXPECT_EQ(StrToDate(QStringLiteral("4-3"), TFormatSettings::DaDK()), EncodeDate(year, 3, 4));
    // Two-digit years fall within TwoDigitYearCenturyWindow years before now.
    const int base = year - 50;
    // Example: in 2030 the base is 1980, yy is 81, and the text "1/1/81" has to come back as 1981.
    const int yy = (base + 1) % 100;  // the first year after the window's start
    const int expected = base + 1;
    EXPECT_EQ(YearOf(StrToDate(QStringLiteral("1/1/%1").arg(yy, 2, 10, QLatin1Char('0')), en)), expected);
    // The first year of the window belongs to it: in 2030 the text "1/1/80" is 1980 and not 2080.
    EXPECT_EQ(YearOf(StrToDate(QStringLiteral("1/1/%1").arg(base % 100, 2, 10, QLatin1Char('0')), en)), base);
    en.TwoDigitYearCenturyWindow = 0;  // the current century
    // Without a window the current century applies even if the year lies ahead: in 2030 the
    // expression gives 2030 / 100 * 100 + 99 = 2099.
    EXPECT_EQ(YearOf(StrToDate(QStringLiteral("1/1/99"), en)), year / 100 * 100 + 99);
    TFormatSettings ymd = TFormatSettings::EnUS();
    // The order of day, month and year is taken from the short date format, so here the year is
    // read first.
    ymd.ShortDateFormat = QStringLiteral("yyyy/mm/dd");
    EXPECT_EQ(StrToDate(QStringLiteral("2024/02/29"), ymd), EncodeDate(2024, 2, 29));

    const TFormatSettings fs = TFormatSettings::EnUS();
    try {
        StrToDate(QStringLiteral("2/30/2024"), fs);
        // Reached only if the call returned normally, which would otherwise pass unnoticed because
        // the check of the message sits in the catch block.
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'2/30/2024' is not a valid date"));
    }
    try {
        StrToTime(QStringLiteral("25:00"), fs);
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'25:00' is not a valid time"));
    }
    try {
        StrToDateTime(QStringLiteral("1/2/2020 10:00 xyz"), fs);
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'1/2/2020 10:00 xyz' is not a valid date and time"));
    }
    EXPECT_EQ(StrToDateDef(QStringLiteral("nope"), 7.5, fs), 7.5);
    EXPECT_EQ(StrToTimeDef(QStringLiteral("nope"), 0.25, fs), 0.25);
    // Text left over after a complete date and time makes the whole text invalid, so the default
    // is returned and not the part that could be read.
    EXPECT_EQ(StrToDateTimeDef(QStringLiteral("1/2/2020 10:00 xyz"), 1.0, fs), 1.0);
    EXPECT_EQ(StrToDateTimeDef(QStringLiteral("1/2/2020 6:00 AM"), 1.0, fs), EncodeDateTime(2020, 1, 2, 6, 0, 0, 0));
    // A round trip through the text forms of both test locales.
    for (const TFormatSettings& s : {TFormatSettings::EnUS(), TFormatSettings::DaDK()}) {
        // The milliseconds are zero because DateTimeToStr does not print them; any other value
        // would be lost on the way and the exact comparison would fail.
        const TDateTime v = EncodeDateTime(2031, 10, 7, 17, 45, 3, 0);
        EXPECT_EQ(StrToDateTime(DateTimeToStr(v, s), s), v);
    }
}

struct TIncMonthRow {
    TFields from;
    int months;
    TFields to;
};

const TIncMonthRow IncMonthRows[] = {
#define KX_FPC_INCMONTH_ROW(y, m, d, h, n, s, z, k, ry, rm, rd, rh, rn, rs, rz) \
    {{y, m, d, h, n, s, z}, k, {ry, rm, rd, rh, rn, rs, rz}},
#include "tests/data/dates/FpcDateReference.inc"
#undef KX_FPC_INCMONTH_ROW
};

TEST(IncMonthTest, AgreesWithFreePascal)
{
    for (const TIncMonthRow& row : IncMonthRows) {
        const TDateTime from = At(row.from);
        const TDateTime to = IncMonth(from, row.months);
        EXPECT_TRUE(SameFields(FieldsOf(to), row.to)) << row.months;
        // The fields cannot tell the sign on day zero: -0.25 and 0.25 both decode to 30 December
        // 1899 at 06:00. The side of zero is therefore compared separately.
        EXPECT_EQ(to < 0, At(row.to) < 0);
        // The month count is reused as a number of years; stepping by years must match stepping by
        // twelve times as many months exactly.
        EXPECT_EQ(IncYear(from, row.months), IncMonth(from, row.months * 12)) << row.months;
    }
    // The time of day is carried over as it is, not through milliseconds.
    const TDateTime odd = 45000 + 0.123456789;
    // The fraction 0.123456789 is about 10666666.57 milliseconds, so a detour through whole
    // milliseconds would change it and break this exact comparison.
    EXPECT_EQ(IncMonth(odd, 1) - std::trunc(IncMonth(odd, 1)), odd - 45000);
    // One month after December 9999 lies in year 10000, which is past the last year that can be
    // encoded.
    EXPECT_THROW(IncMonth(EncodeDate(9999, 12, 1), 1), EConvertError);
}

// The week year is kept apart from y because a week at the turn of the year belongs to one year
// only. In ISO 8601 numbering 1 January 2021 lies in week 53 of 2020.
struct TWeekRow {
    int y, m, d, dayOfWeek, dayOfTheWeek, dayOfTheYear, week, weekYear;
};

const TWeekRow WeekRows[] = {
#define KX_FPC_WEEK_ROW(y, m, d, a, b, c, w, wy) {y, m, d, a, b, c, w, wy},
#include "tests/data/dates/FpcDateReference.inc"
#undef KX_FPC_WEEK_ROW
};

const std::pair<int, int> WeeksInYearRows[] = {
#define KX_FPC_WEEKS_IN_YEAR_ROW(y, n) {y, n},
#include "tests/data/dates/FpcDateReference.inc"
#undef KX_FPC_WEEKS_IN_YEAR_ROW
};

TEST(WeekTest, AgreesWithFreePascal)
{
    for (const TWeekRow& row : WeekRows) {
        // From day zero on, adding 0.75 means 18:00 on the same day, and none of the results may
        // depend on the time. Before day zero a plain sum changes the day: -5 + 0.75 is -4.25,
        // which is day -4 at 06:00.
        const TDateTime v = EncodeDate(row.y, row.m, row.d) + 0.75;
        int weekYear = 0;
        EXPECT_EQ(DayOfWeek(v), row.dayOfWeek) << row.y << "-" << row.m << "-" << row.d;
        EXPECT_EQ(DayOfTheWeek(v), row.dayOfTheWeek) << row.y << "-" << row.m << "-" << row.d;
        EXPECT_EQ(DayOfTheYear(v), row.dayOfTheYear) << row.y << "-" << row.m << "-" << row.d;
        EXPECT_EQ(WeekOfTheYear(v, weekYear), row.week) << row.y << "-" << row.m << "-" << row.d;
        EXPECT_EQ(weekYear, row.weekYear) << row.y << "-" << row.m << "-" << row.d;
    }
    for (const auto& [year, weeks] : WeeksInYearRows)
        EXPECT_EQ(WeeksInAYear(year), weeks) << year;
    // Days before 1899-12-30 keep their weekday.
    EXPECT_EQ(DayOfWeek(EncodeDateTime(1899, 12, 29, 18, 0, 0, 0)), 6);  // a Friday
    // The two functions number the week differently: DayOfWeek starts with Sunday as 1, which
    // makes Friday 6, while DayOfTheWeek is compared with the named weekday constants.
    EXPECT_EQ(DayOfTheWeek(EncodeDate(1, 1, 1)), DayMonday);
}

// The finer counts are 64 bits wide because a signed 32-bit number of milliseconds already
// overflows after less than 25 days.
struct TBetweenRow {
    TFields a, b;
    int years, months, weeks, days;
    int64_t hours, minutes, seconds, ms;
};

const TBetweenRow BetweenRows[] = {
#define KX_FPC_BETWEEN_ROW(ay, am, ad, ah, an, as, az, by, bm, bd, bh, bn, bs, bz, y, m, w, d, h, n, s, z) \
    {{ay, am, ad, ah, an, as, az}, {by, bm, bd, bh, bn, bs, bz}, y, m, w, d, h, n, s, z},
#include "tests/data/dates/FpcDateReference.inc"
#undef KX_FPC_BETWEEN_ROW
};

TEST(BetweenTest, AgreesWithFreePascal)
{
    for (const TBetweenRow& row : BetweenRows) {
        const TDateTime a = At(row.a);
        const TDateTime b = At(row.b);
        if (a < 0 && b > 0)
            continue;  // Free Pascal miscounts spans across day zero (below)
        // Each pair is tried in both orders, since the functions return the size of the span
        // without a sign.
        for (const auto& [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
            EXPECT_EQ(YearsBetween(x, y), row.years) << a << " " << b;
            EXPECT_EQ(MonthsBetween(x, y), row.months) << a << " " << b;
            EXPECT_EQ(WeeksBetween(x, y), row.weeks) << a << " " << b;
            EXPECT_EQ(DaysBetween(x, y), row.days) << a << " " << b;
            EXPECT_EQ(HoursBetween(x, y), row.hours) << a << " " << b;
            EXPECT_EQ(MinutesBetween(x, y), row.minutes) << a << " " << b;
            EXPECT_EQ(SecondsBetween(x, y), row.seconds) << a << " " << b;
            EXPECT_EQ(MilliSecondsBetween(x, y), row.ms) << a << " " << b;
        }
    }
    // 1899-12-28 18:00 to 1900-01-02 06:00 is four and a half days.
    const TDateTime before = EncodeDateTime(1899, 12, 28, 18, 0, 0, 0);
    // The two values are -2.75 and 3.25. Subtracting them gives 6, not the 4.5 days that really
    // lie between, because the fraction of a negative value counts forward from midnight.
    const TDateTime after = EncodeDateTime(1900, 1, 2, 6, 0, 0, 0);
    // Incomplete units are dropped, so 4.5 days count as 4, while the 108 hours are exactly 4.5 *
    // 24.
    EXPECT_EQ(DaysBetween(after, before), 4);
    EXPECT_EQ(HoursBetween(before, after), 108);
    EXPECT_EQ(MilliSecondsBetween(before, after), 108LL * MSecsPerHour);
    EXPECT_EQ(DaySpan(before, after), 4.5);
    // One hour apart built by two routes still is exactly one hour.
    const TDateTime a = EncodeDateTime(2024, 6, 1, 10, 0, 0, 0);
    // 1/24 has no exact binary form, so the sum can end up a little short of an hour. Cutting off
    // the raw difference could then give 0; the count has to work on whole milliseconds.
    EXPECT_EQ(HoursBetween(a + 1.0 / 24, a), 1);
    EXPECT_EQ(MinutesBetween(a + 3.0 / 1440, a), 3);
}

// ---- encoding and decoding -----------------------------------------------------------------------

TEST(EncodeDateTest, CalendarAndErrors)
{
    // This is day zero. Dates after it are positive, so 1 January 1900 is 2, and dates before it
    // are negative, down to -693593 for the first day of year 1.
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(2024, 2, 29), 45351.0);
    EXPECT_EQ(EncodeDate(1, 1, 1), -693593.0);
    EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465.0);
    EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    // Before day zero the time is subtracted from the day: day -1 and a quarter give -1.25, where
    // a plain sum would give -0.75.
    EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
    // One sentinel serves the whole row of refused calls; if any of them wrote to its output, the
    // check after them would show it.
    TDateTime v = 99;
    EXPECT_FALSE(TryEncodeDate(2023, 2, 29, v));
    EXPECT_FALSE(TryEncodeDate(0, 1, 1, v));
    EXPECT_FALSE(TryEncodeDate(10000, 1, 1, v));
    EXPECT_FALSE(TryEncodeDate(2024, 13, 1, v));
    // Values just outside their range are refused and not carried over: hour 24 does not become
    // the next day, nor millisecond 1000 the next second.
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, v));
    EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000, v));
    EXPECT_FALSE(TryEncodeTime(0, -1, 0, 0, v));
    EXPECT_EQ(v, 99);
    try {
        EncodeDate(2023, 2, 29);
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid argument to date encode"));
    }
    try {
        EncodeTime(1, 60, 0, 0);
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid argument to time encode"));
    }
    // EncodeDateTime takes no settings argument, so the Danish settings are installed for the
    // whole process. The saved ones are put back afterwards, or later tests would run under the
    // Danish ones.
    const TFormatSettings saved = FormatSettings();
    SetFormatSettings(TFormatSettings::DaDK());
    try {
        EncodeDateTime(2023, 2, 29, 10, 0, 0, 5);
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'2023-2-29 10:0:0,5' is not a valid date and time"));
    }
    SetFormatSettings(saved);
    EXPECT_TRUE(IsLeapYear(2000));
    // A century year is a leap year only if 400 divides it, so 2000 is one while 1900 and 2100 are
    // not.
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_EQ(DaysInAMonth(2024, 2), 29);
    EXPECT_EQ(DaysInAMonth(2100, 2), 28);
    EXPECT_EQ(DaysInAYear(2100), 365);
}

TEST(EncodeDateTest, EveryDayRoundTripsAgainstQDate)
{
    // Every day of years 1..9999, against Qt's own calendar.
    const qint64 qtBase = QDate(1899, 12, 30).toJulianDay();
    // Julian day numbers rise by one per day, so subtracting that of 1899-12-30 gives the expected
    // value directly: 1899-12-31 must encode to 1.
    for (qint64 jd = QDate(1, 1, 1).toJulianDay(); jd <= QDate(9999, 12, 31).toJulianDay(); jd += 1) {
        const QDate q = QDate::fromJulianDay(jd);
        const TDateTime v = EncodeDate(q.year(), q.month(), q.day());
        ASSERT_EQ(v, static_cast<double>(jd - qtBase));
        uint16_t y, m, d, dow;
        // A fraction of 0.999 is 23:58:33.6, close to the end of the day, and must not spill into
        // the next one. ComposeDateTime joins the parts because plain addition would land on
        // another day for negative values.
        DecodeDateFully(ComposeDateTime(v, 0.999), y, m, d, dow);
        ASSERT_EQ(QDate(y, m, d), q);
        // Qt numbers Monday 1 to Sunday 7, while this decoder starts with Sunday as 1. The
        // remainder turns Sunday into 0 + 1 = 1 and Saturday into 6 + 1 = 7.
        ASSERT_EQ(dow, q.dayOfWeek() % 7 + 1);
    }
}

TEST(TimeStampTest, NegativeDatesAndRounding)
{
    // Before 1899-12-30 the integer part is the day and the fraction's
    // magnitude the time: -1.25 is 29 December 06:00, -0.25 is 30 December 06:00.
    EXPECT_TRUE(SameFields(FieldsOf(-1.25), {1899, 12, 29, 6, 0, 0, 0}));
    EXPECT_TRUE(SameFields(FieldsOf(-0.25), {1899, 12, 30, 6, 0, 0, 0}));
    const TTimeStamp ts = DateTimeToTimeStamp(-1.25);
    // The stamp's date is the day number shifted by DateDelta. Its time counts forward from
    // midnight before day zero as well, so the quarter in -1.25 is 21600000 milliseconds.
    EXPECT_EQ(ts.Date, DateDelta - 1);
    EXPECT_EQ(ts.Time, 6 * MSecsPerHour);
    EXPECT_EQ(TimeStampToDateTime(ts), -1.25);
    EXPECT_EQ(DateOf(-1.25), -1.0);
    EXPECT_EQ(TimeOf(-1.25), 0.25);
    EXPECT_EQ(TimeOf(EncodeDateTime(2024, 3, 1, 18, 0, 0, 0)), 0.75);
    // Halves of a millisecond round to even.
    EXPECT_EQ(DateTimeToTimeStamp(2.5 / MSecsPerDay).Time, 2);
    // Rounding halves upwards would also give 4 here, but 3 instead of 2 in the case before, so
    // the pair is needed to pin down the rule.
    EXPECT_EQ(DateTimeToTimeStamp(3.5 / MSecsPerDay).Time, 4);
    EXPECT_EQ(MSecsToTimeStamp(TimeStampToMSecs(ts)).Date, ts.Date);
    EXPECT_EQ(MSecsToTimeStamp(TimeStampToMSecs(ts)).Time, ts.Time);
    // A stamp counts the first day of year 1 as day 1, so the dates 0 and -1 are refused.
    EXPECT_THROW(TimeStampToDateTime(TTimeStamp{-1, 5}), EConvertError);
    EXPECT_THROW(TimeStampToDateTime(TTimeStamp{0, 0}), EConvertError);
    EXPECT_THROW(DateTimeToTimeStamp(std::nan("")), EConvertError);
    EXPECT_THROW(DateTimeToTimeStamp(INFINITY), EConvertError);
    uint16_t y, m, d, dow;
    EXPECT_FALSE(DecodeDateFully(EncodeDate(1, 1, 1) - 1, y, m, d, dow));
    // A failed decode clears its outputs rather than leaving them alone. None of the four can be
    // negative, so a sum of 0 proves that each one is 0.
    EXPECT_EQ(y + m + d + dow, 0);
}

TEST(IncTest, MillisecondExactAlsoBeforeDayZero)
{
    // Hour steps across 1899-12-30 land on the same values that encoding gives.
    const QDateTime start(QDate(1899, 12, 28), QTime(21, 0));
    TDateTime v = QDateTimeToDateTime(start);
    for (int i = 1; i <= 100; ++i) {
        v = IncHour(v, 1);
        // The result of each step feeds the next, so an error in the last bit would stay and be
        // caught by this exact comparison. Day zero is reached on step 27.
        ASSERT_EQ(v, QDateTimeToDateTime(start.addSecs(3600 * i))) << i;
    }
    // The step back from day zero is one millisecond, but the value jumps to almost -2, because it
    // is day -1 with a fraction of almost 1.
    EXPECT_TRUE(SameFields(FieldsOf(IncMilliSecond(-0.0, -1)), {1899, 12, 29, 23, 59, 59, 999}));
    EXPECT_TRUE(SameFields(FieldsOf(IncMilliSecond(EncodeDateTime(1899, 12, 29, 23, 59, 59, 999), 1)), {1899, 12, 30, 0, 0, 0, 0}));
    // -1.25 is 29 December at 06:00, and seven hours earlier is 28 December at 23:00, so the step
    // has to cross midnight on the negative side.
    EXPECT_TRUE(SameFields(FieldsOf(IncSecond(-1.25, -3600 * 7)), {1899, 12, 28, 23, 0, 0, 0}));
    EXPECT_TRUE(SameFields(FieldsOf(IncMinute(45000.5, 90)), FieldsOf(45000.5 + 1.5 / 24)));
    // IncDay across day zero keeps the time of day.
    EXPECT_TRUE(SameFields(FieldsOf(IncDay(-2.25, 3)), {1899, 12, 31, 6, 0, 0, 0}));
    // After day zero a day step is plain addition. In the case before, -2.25 has to become 1.25,
    // not the 0.75 that a plain sum would give.
    EXPECT_EQ(IncDay(45000.125, 2), 45002.125);
    // A step on NaN returns NaN, unlike DateTimeToTimeStamp, which throws for it.
    EXPECT_TRUE(std::isnan(IncHour(std::nan(""), 1)));
    // 8784 hourly steps through a leap year end exactly at the next new year.
    TDateTime t = EncodeDate(2024, 1, 1);
    for (int i = 0; i < 8784; ++i)
        t = IncHour(t);
    EXPECT_EQ(t, EncodeDate(2025, 1, 1));
}

TEST(IncTest, MillisecondGivesTheTimeStampRoundTripToTheBit)
{
    // Values with odd fractions (not whole milliseconds), day ends, far dates, and steps
    // that cross day zero either way.
    const double values[] = {0.0,    -0.0,        1e-9,      0.5 / MSecsPerDay, 0.999999999, 1.0 - 0.4 / MSecsPerDay,
                             45000.5, 45657.0416666, 46022.99999999, 2958465.9999999, -0.5, -693593.75};
    const int64_t steps[] = {0, 1, -1, 999, 1000, -1000, MSecsPerHour, -MSecsPerDay, 3 * MSecsPerDay + 7,
                             -46000LL * MSecsPerDay, 1000LL * MSecsPerDay};
    for (const double v : values)
        for (const int64_t n : steps) {
            // The expected value takes the long way through whole milliseconds. Hence even a step
            // of 0 can change the value: 1e-9 days are 0.0864 ms and become 0.
            const double expected = MillisecondsToDateTime(DateTimeToMilliseconds(v) + n);
            const double got = IncMilliSecond(v, n);
            // Comparing the bits also tells -0.0 from 0.0, which an ordinary comparison would
            // treat as equal.
            EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(expected)) << v << " + " << n << " ms";
        }
}

// The inline rounding to milliseconds is nearbyint's in the default rounding mode: at
// ties either way, on both sides of zero, at the limit and past it (where it declines).
TEST(IncTest, RoundedMillisecondsIsNearbyint)
{
    // The limit is 2^51 milliseconds, divided down because RoundedMilliseconds takes days. Values
    // just inside it must be accepted, while the limit itself must be refused.
    const double limitDays = 2251799813685248.0 / MSecsPerDay;
    std::vector<double> values = {0.0, -0.0, 1e-300, -1e-300, 0.4 / MSecsPerDay, 0.5 / MSecsPerDay,
                                  1.5 / MSecsPerDay, 2.5 / MSecsPerDay, -0.5 / MSecsPerDay, -2.5 / MSecsPerDay,
                                  45000.5, -693593.75, 2958465.9999999, limitDays * 0.999999, -limitDays * 0.999999};
    // Values whose product with the milliseconds of a day is a tie (k + 0.5 exactly).
    int ties = 0;
    // The odd step makes k alternate between even and odd, so ties that round down and ties that
    // round up both occur: 0.5 goes to 0 and 7.5 to 8.
    for (int64_t k = 0; k < 200000; k += 7) {
        for (const double sign : {1.0, -1.0}) {
            const double v = sign * (double(k) + 0.5) / MSecsPerDay;
            const double x = v * MSecsPerDay;
            // The division is itself rounded, so multiplying back does not have to give an exact
            // half. The real ties are counted, and the check after the loop makes sure that enough
            // of them occurred.
            if (x - std::trunc(x) == 0.5 * sign) ++ties;
            values.push_back(v);
            values.push_back(std::nextafter(v, 0.0));
        }
    }
    EXPECT_GT(ties, 100) << "ties were met";
    for (const double v : values) {
        int64_t ms = -12345;
        ASSERT_TRUE(RoundedMilliseconds(v, ms)) << v;
        // In the default mode nearbyint rounds halves to the even neighbour, so 1.5 and 2.5 both
        // give 2.
        EXPECT_EQ(ms, static_cast<int64_t>(std::nearbyint(v * MSecsPerDay))) << v;
    }
    // Out-of-range values, infinity and NaN are refused through the return value and not with an
    // exception.
    for (const double v : {limitDays, -limitDays, 1e12, -1e12, std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()}) {
        int64_t ms = 0;
        EXPECT_FALSE(RoundedMilliseconds(v, ms)) << v;
    }
}

// A date-time's milliseconds and its day are the time stamp's on either side of the zero
// day, at ties and next to them, at day ends, far out and past the inline rounding's limit.
TEST(TimeStampTest, MillisecondsAndDayAreTheTimeStamps)
{
    const double limitDays = 2251799813685248.0 / MSecsPerDay;
    std::vector<double> values = {0.0,  -0.0,    1e-300,     1e-9,          0.5 / MSecsPerDay, 1.5 / MSecsPerDay,
                                  0.999999999, 1.0 - 0.4 / MSecsPerDay, 45000.5, 45657.0416666, 2958465.9999999,
                                  -0.25, -1.25, -0.5 / MSecsPerDay, -693593.75, limitDays * 0.999999, limitDays * 1.5,
                                  -limitDays * 1.5, 1e9};
    for (int64_t k = 0; k < 200000; k += 7) {
        const double day = double(45000 + k % 3000);
        for (const double v : {(double(k) + 0.5) / MSecsPerDay, day + (double(k % 1000) + 0.5) / MSecsPerDay,
                               day + 1.0 - 1e-12, -(double(k) + 0.5) / MSecsPerDay}) {
            values.push_back(v);
            // The last bit can decide a tie, so the adjacent doubles are tried as well; for a
            // positive v they lie just below and just above it.
            values.push_back(std::nextafter(v, 0.0));
            values.push_back(std::nextafter(v, 1e10));
        }
    }
    for (const double v : values) {
        const TTimeStamp ts = DateTimeToTimeStamp(v);
        EXPECT_EQ(DateTimeToMilliseconds(v), TimeStampToMSecs(ts)) << v;
        // The OutsideDays function is called here for ordinary dates too, and has to agree with
        // the general one on the whole list. The same goes for DateOfOutsideDays below.
        EXPECT_EQ(DateTimeToMilliseconds(v), DateTimeToMillisecondsOutsideDays(v)) << v;
        // The integer 0 converts to +0.0, so for -0.25 the result has to be +0.0. Merely cutting
        // off the fraction would give -0.0 and fail this comparison of bits.
        EXPECT_EQ(std::bit_cast<uint64_t>(DateOf(v)), std::bit_cast<uint64_t>(static_cast<double>(ts.Date - DateDelta)))
            << v;
        EXPECT_EQ(std::bit_cast<uint64_t>(DateOf(v)), std::bit_cast<uint64_t>(DateOfOutsideDays(v))) << v;
    }
    // 3e9 is finite but larger than 2147483647, the highest signed 32-bit day number, whereas the
    // 1e9 in the list above still converts.
    for (const double v : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 3e9}) {
        EXPECT_THROW(DateTimeToMilliseconds(v), EConvertError) << v;
        EXPECT_THROW(DateOf(v), EConvertError) << v;
    }
}

// Milliseconds to a date-time is the time stamp's composition bit for bit on either side
// of the zero day, at its first and last millisecond, at day ends, far out and where the
// day no longer fits the time stamp's date.
TEST(IncTest, MillisecondsToDateTimeIsTheTimeStampsComposition)
{
    // The millisecond count at the start of 1899-12-30. The cast comes before the multiplication
    // because the product, about 6e13, does not fit into 32 bits.
    const int64_t zero = int64_t(DateDelta) * MSecsPerDay;
    const int64_t values[] = {0,
                              1,
                              -1,
                              MSecsPerDay - 1,
                              MSecsPerDay,
                              zero - MSecsPerDay,
                              zero - 1,
                              zero,
                              zero + 1,
                              zero + MSecsPerDay - 1,
                              zero + MSecsPerDay,
                              zero + 45000LL * MSecsPerDay + 3600000,
                              zero + 2958465LL * MSecsPerDay + MSecsPerDay - 1,
                              -zero,
                              int64_t(INT32_MAX) * MSecsPerDay + 5,
                              (int64_t(UINT32_MAX) + 1 + DateDelta) * MSecsPerDay + 17};
    for (const int64_t ms : values) {
        const TTimeStamp ts = MSecsToTimeStamp(ms);
        // Day and fraction are passed separately, since a plain sum is wrong before day zero: -1 +
        // 0.25 is -0.75, which means 18:00 on 30 December 1899.
        const double expected =
            ComposeDateTime(static_cast<double>(ts.Date - DateDelta), static_cast<double>(ts.Time) / MSecsPerDay);
        EXPECT_EQ(std::bit_cast<uint64_t>(MillisecondsToDateTime(ms)), std::bit_cast<uint64_t>(expected)) << ms;
    }
    // Every millisecond of the first second of a day and every step of a year on the hour.
    for (int64_t k = 0; k < 1000; ++k) {
        const int64_t ms = zero + 45000LL * MSecsPerDay + k;
        const TTimeStamp ts = MSecsToTimeStamp(ms);
        EXPECT_EQ(MillisecondsToDateTime(ms),
                  ComposeDateTime(static_cast<double>(ts.Date - DateDelta), static_cast<double>(ts.Time) / MSecsPerDay));
    }
    const int64_t start = DateTimeToMilliseconds(EncodeDate(2024, 1, 1));
    // 2024 is a leap year, so its 366 days have 366 * 24 = 8784 hours.
    for (int64_t h = 0; h < 8784; ++h) {
        const int64_t ms = start + h * MSecsPerHour;
        const TTimeStamp ts = MSecsToTimeStamp(ms);
        ASSERT_EQ(std::bit_cast<uint64_t>(MillisecondsToDateTime(ms)),
                  std::bit_cast<uint64_t>(ComposeDateTime(static_cast<double>(ts.Date - DateDelta),
                                                          static_cast<double>(ts.Time) / MSecsPerDay)))
            << h;
    }
}

TEST(CompareDateTimeTest, MillisecondResolution)
{
    const TDateTime a = EncodeDateTime(2024, 5, 5, 10, 0, 0, 0);
    // Both sides are taken to whole milliseconds first, so an offset of 0.4 ms disappears while a
    // full millisecond decides the order.
    EXPECT_EQ(CompareDateTime(a, a + 0.4 * OneMillisecond), 0);
    EXPECT_TRUE(SameDateTime(a, a - 0.4 * OneMillisecond));
    EXPECT_EQ(CompareDateTime(a, a + OneMillisecond), -1);
    EXPECT_EQ(CompareDateTime(a + OneMillisecond, a), 1);
    // Across midnight and before day zero the order is chronological.
    EXPECT_EQ(CompareDateTime(-1.25, -1.75), -1);
    // -0.5 is noon on 30 December 1899 and 0.25 is 06:00 on the same day, so the smaller number is
    // the later time.
    EXPECT_EQ(CompareDateTime(-0.5, 0.25), 1);
    // Two different doubles for one moment: both mean 06:00 on day zero.
    EXPECT_EQ(CompareDateTime(-0.25, 0.25), 0);
    // The start is 10:00. Adding 0.4 days gives 19:36 on the same date, and adding 0.6 gives 00:24
    // on the next.
    EXPECT_TRUE(SameDate(a, a + 0.4));
    EXPECT_EQ(CompareDate(a, a + 0.6), -1);
}

TEST(StartEndTest, MonthsAndYears)
{
    const TDateTime v = EncodeDateTime(2024, 2, 17, 8, 0, 0, 0);
    EXPECT_EQ(StartOfTheMonth(v), EncodeDate(2024, 2, 1));
    // An end is the last millisecond that still belongs to the period, not the midnight after it.
    EXPECT_EQ(EndOfTheMonth(v), EncodeDateTime(2024, 2, 29, 23, 59, 59, 999));
    EXPECT_EQ(StartOfTheYear(v), EncodeDate(2024, 1, 1));
    EXPECT_EQ(EndOfTheYear(v), EncodeDateTime(2024, 12, 31, 23, 59, 59, 999));
    EXPECT_EQ(StartOfTheDay(v), EncodeDate(2024, 2, 17));
    EXPECT_EQ(EndOfTheDay(-1.25), EncodeDateTime(1899, 12, 29, 23, 59, 59, 999));
    EXPECT_EQ(DaysInMonth(v), 29);
    EXPECT_EQ(DaysInYear(v), 366);
    // 2020 is a leap year that begins on a Wednesday, so it has 53 Thursdays and with them 53 ISO
    // weeks.
    EXPECT_EQ(WeeksInYear(EncodeDate(2020, 6, 1)), 53);
}

TEST(QtConversionTest, FieldsCarryOver)
{
    const QDateTime q(QDate(2024, 2, 29), QTime(13, 5, 9, 7));
    const TDateTime v = QDateTimeToDateTime(q);
    EXPECT_EQ(v, EncodeDateTime(2024, 2, 29, 13, 5, 9, 7));
    // Zone-free: the fields come back as they were, in whatever zone the machine is.
    EXPECT_EQ(DateTimeToQDateTime(v).date(), q.date());
    EXPECT_EQ(DateTimeToQDateTime(v).time(), q.time());
    // QDateTime's == compares instants, so it suits this local-time value. For the zone-free value
    // above, date and time are compared field by field.
    EXPECT_EQ(DateTimeToLocalQDateTime(v), q);
    EXPECT_EQ(DateTimeToQDate(-1.25), QDate(1899, 12, 29));
    EXPECT_EQ(QDateToDateTime(QDate(1899, 12, 30)), 0.0);
    const QDateTime utc(QDate(2024, 7, 1), QTime(12, 0), Qt::UTC);
    // The fields are taken as written: noon in UTC stays 12:00 and is not moved to the machine's
    // zone.
    EXPECT_EQ(QDateTimeToDateTime(utc), EncodeDateTime(2024, 7, 1, 12, 0, 0, 0));
    EXPECT_THROW(QDateTimeToDateTime(QDateTime()), EConvertError);
    // QDate itself accepts year 10000, so the conversion has to enforce the upper end of the
    // range.
    EXPECT_THROW(QDateToDateTime(QDate(10000, 1, 1)), EConvertError);
    const TDateTime before = QDateTimeToDateTime(QDateTime::currentDateTime());
    const TDateTime now = Now();
    // The clock is read twice, so the readings may differ a little. The span has no sign, which
    // makes this a limit of one minute in either direction.
    EXPECT_LE(MilliSecondsBetween(now, before), 60000);
    EXPECT_EQ(Date(), DateOf(Date()));
    EXPECT_LT(Time(), 1.0);
}

// The clock changes of 2024 in Copenhagen (31 March 02:00 -> 03:00, 27 October
// 03:00 -> 02:00), New York (10 March, 3 November) and Adelaide (half-hour offsets,
// southern summer), whatever the machine's zone.
TEST(ZoneConversionTest, ClockChangeDaysHaveTheirHoursOnceEach)
{
    struct Case {
        const char* Zone;
        int Month, Day;
        int Hours;  // of the wall-clock day
    };
    const Case cases[] = {{"Europe/Copenhagen", 3, 31, 23},
                          {"Europe/Copenhagen", 10, 27, 25},
                          {"America/New_York", 3, 10, 23},
                          {"America/New_York", 11, 3, 25},
                          {"Australia/Adelaide", 4, 7, 25},
                          {"Australia/Adelaide", 10, 6, 23}};
    for (const Case& c : cases) {
        const QTimeZone zone(c.Zone);
        // Stops here if the system's zone data lacks the zone, since the checks below would mean
        // nothing without it.
        ASSERT_TRUE(zone.isValid()) << c.Zone;
        const TDateTime dayStart = EncodeDate(2024, c.Month, c.Day);
        // The length of the day is measured in UTC between two local midnights. For Copenhagen on
        // 31 March these are 30 March 23:00 and 31 March 22:00, which makes 23 hours.
        const TDateTime utcStart = ZoneTimeToUtc(dayStart, zone);
        const TDateTime utcEnd = ZoneTimeToUtc(dayStart + 1, zone);
        EXPECT_EQ(HoursBetween(utcEnd, utcStart), c.Hours) << c.Zone << " " << c.Month;
        // Hour by hour in UTC: every wall time lands on the day once, in order, and
        // goes back to its own UTC hour (the repeated hour with Later on its second pass).
        TDateTime previous = -1;
        for (int h = 0; h < c.Hours; ++h) {
            const TDateTime utc = IncHour(utcStart, h);
            const TDateTime wall = UtcToZoneTime(utc, zone);
            EXPECT_TRUE(SameDate(wall, dayStart)) << c.Zone << " " << h;
            // The wall clock stands still or goes back only when an hour repeats. In Copenhagen on
            // 27 October steps 2 and 3 both read 02:00, so step 3 is the second pass; step 4 reads
            // 03:00 and the flag is off again.
            const bool second = previous >= 0 && wall <= previous;
            EXPECT_EQ(ZoneTimeToUtc(wall, zone, second), utc) << c.Zone << " " << h;
            // The same instant through Qt's own zone arithmetic.
            EXPECT_EQ(QDateTimeToDateTime(DateTimeToQDateTime(utc), zone), wall) << c.Zone << " " << h;
            previous = wall;
        }
    }
    const QTimeZone cph("Europe/Copenhagen");
    // 02:30 on the spring day does not exist: it reads as 03:30 summer time (01:30 UTC).
    EXPECT_EQ(ZoneTimeToUtc(EncodeDateTime(2024, 3, 31, 2, 30, 0, 0), cph), EncodeDateTime(2024, 3, 31, 1, 30, 0, 0));
    const QDateTime inGap = DateTimeToQDateTime(EncodeDateTime(2024, 3, 31, 2, 30, 0, 0), cph);
    ASSERT_TRUE(inGap.isValid());
    // A value tied to a zone has to name a time that exists there, so 02:30 moves on by the
    // missing hour.
    EXPECT_EQ(QDateTimeToDateTime(inGap), EncodeDateTime(2024, 3, 31, 3, 30, 0, 0));
    // The zone-free value keeps the gap's fields.
    EXPECT_EQ(QDateTimeToDateTime(DateTimeToQDateTime(EncodeDateTime(2024, 3, 31, 2, 30, 0, 0))),
              EncodeDateTime(2024, 3, 31, 2, 30, 0, 0));
    EXPECT_EQ(ZoneOffsetMinutesAtUtc(EncodeDate(2024, 7, 1), cph), 120);
    // Offsets are minutes and need not be whole hours: 330 is five and a half.
    EXPECT_EQ(ZoneOffsetMinutesAtUtc(EncodeDate(2024, 1, 1), QTimeZone("Asia/Kolkata")), 330);

    // ISO texts read as written: the spring gap's wall time, with and without an offset.
    TDateTime v = 0;
    // An offset or a "Z" is accepted but not applied, so the three texts give the same fields.
    for (const char* text : {"2024-03-31T02:30:00", "2024-03-31T02:30:00+01:00", "2024-03-31T02:30:00Z"}) {
        ASSERT_TRUE(TryIsoTextToDateTime(QString::fromLatin1(text), Qt::ISODate, v)) << text;
        EXPECT_EQ(v, EncodeDateTime(2024, 3, 31, 2, 30, 0, 0)) << text;
    }
    ASSERT_TRUE(TryIsoTextToDateTime(QStringLiteral("2024-10-27T02:15:00.250"), Qt::ISODateWithMs, v));
    EXPECT_EQ(v, EncodeDateTime(2024, 10, 27, 2, 15, 0, 250));
    // A date without a time gives midnight of that day, a value without a fraction.
    ASSERT_TRUE(TryIsoTextToDateTime(QStringLiteral("2024-03-31"), Qt::ISODate, v));
    EXPECT_EQ(v, EncodeDate(2024, 3, 31));
    EXPECT_FALSE(TryIsoTextToDateTime(QStringLiteral("31.03.2024"), Qt::ISODate, v));
}

}  // namespace
}  // namespace kx
