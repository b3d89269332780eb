#include "timeseries/TimeSeriesImport.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QtCore/QTimeZone>

using namespace kx;

namespace {

// The user's locale is fixed: month-first with "/" and "." as decimal mark.
class TimeSeriesImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = FormatSettings();
        SetFormatSettings(TFormatSettings::EnUS());
        r.OnMessage = [this](const QString& m) { messages << m; };
    }
    void TearDown() override { SetFormatSettings(saved); }

    void ReadRows(const QString& text)
    {
        r.SetText(text);
        r.ReadHeaderLines();
        r.ReadDataRows(true);
    }
    QStringList At(TDateTime t) const
    {
        const auto it = r.TimeSeriesFormats.find(t);
        return it == r.TimeSeriesFormats.end() ? QStringList{"<none>"} : it->second;
    }

    TFormatSettings saved;
    TTimeSeriesImportReader r;
    QStringList messages;
};

const TDateTime Jan1 = EncodeDate(2020, 1, 1);
TDateTime H(int hour, int minute = 0) { return EncodeDateTime(2020, 1, 1, hour, minute, 0, 0); }

TEST_F(TimeSeriesImport, LinesOfTheText)
{
    r.SetText("a\r\nb\nc\rd\r\n");
    EXPECT_EQ(r.SL, (QStringList{"a", "b", "c", "d"}));
    r.SetText("a\n\nb");
    EXPECT_EQ(r.SL, (QStringList{"a", "", "b"}));
    r.SetText("");
    EXPECT_TRUE(r.SL.isEmpty());
}

TEST_F(TimeSeriesImport, HeaderLineAndTwoRowsWithTheInitialSetup)
{
    ReadRows("Time;Value\n01-01-2020 00:00;1.5\n01-01-2020 01:00;2");
    EXPECT_EQ(r.metaLineCount, 0);
    ASSERT_EQ(r.MetaDataArr.size(), 1u);
    EXPECT_EQ(r.MetaDataArr[0], (QStringList{"Time", "Value"}));
    ASSERT_EQ(r.TimeSeriesFormats.size(), 2u);
    EXPECT_EQ(At(H(0)), QStringList{"1.5"});
    EXPECT_EQ(At(H(1)), QStringList{"2"});
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_TRUE(r.HasDateLine());
}

TEST_F(TimeSeriesImport, HeaderSearch)
{
    r.SetText("Site A\nTime;Heat;Power\n\n01-01-2020 00:00;1;2");
    EXPECT_EQ(r.ReadHeaderLines(), 4);  // widest header line + 1
    EXPECT_EQ(r.metaLineCount, 1);      // the empty line examined last does not count
    ASSERT_EQ(r.MetaDataArr.size(), 2u);
    EXPECT_EQ(r.MetaDataArr[1], (QStringList{"Time", "Heat", "Power"}));

    r.SetText("\n01-01-2020 00:00;1");  // no header: the leading empty line is the one entry
    r.ReadHeaderLines();
    EXPECT_EQ(r.metaLineCount, 0);
    ASSERT_EQ(r.MetaDataArr.size(), 1u);
    EXPECT_TRUE(r.MetaDataArr[0].isEmpty());

    // A dated line with an unreadable value is not a data line.
    r.SetText("01-01-2020 00:00;x\n01-01-2020 01:00;1");
    r.ReadHeaderLines();
    EXPECT_EQ(r.metaLineCount, 0);
    r.SetText("x\ny\nz\n01-01-2020 00:00;1");
    r.maxRecordCount = 1;  // the search gives up after the preview limit
    r.ReadHeaderLines();
    EXPECT_EQ(r.metaLineCount, 2);

    r.SetText("no;dates\nhere");
    EXPECT_FALSE(r.HasDateLine());
}

TEST_F(TimeSeriesImport, SeparateDateAndTime)
{
    r.Setup.SeparateDateTime = true;
    ReadRows("01-01-2020;00:30;5");
    EXPECT_EQ(At(H(0, 30)), QStringList{"5"});
    EXPECT_TRUE(messages.isEmpty());

    r.TimeSeriesFormats.clear();
    r.Setup.SeparateDateTime = false;
    ReadRows("01-01-2020;00:30;5");
    EXPECT_EQ(At(Jan1), QStringList{"5"});
    EXPECT_EQ(messages, QStringList{"Error passing value(s):\nline 1: \"00:30\" is not a number"});
}

TEST_F(TimeSeriesImport, BlankValues)
{
    ReadRows("01-01-2020 01:00;;7\n01-01-2020 02:00;8;");
    EXPECT_EQ(At(H(1)), (QStringList{"0", "7"}));
    EXPECT_EQ(At(H(2)), (QStringList{"8", "0"}));  // a separator at the end gives an empty last value
    EXPECT_FALSE(r.hasMissingData);
    EXPECT_TRUE(messages.isEmpty());

    r.TimeSeriesFormats.clear();
    r.Setup.BlankToZero = false;
    ReadRows("01-01-2020 01:00;;7\n01-01-2020 02:00;8;");
    EXPECT_EQ(At(H(1)), (QStringList{"", "7"}));
    EXPECT_EQ(At(H(2)), (QStringList{"8", ""}));
    EXPECT_TRUE(r.hasMissingData);
    EXPECT_EQ(messages, QStringList{"Blank values were detected while reading data, note these may cause errors in "
                                    "data seperations"});

    // After the import is confirmed the notice is not repeated.
    messages.clear();
    r.TimeSeriesFormats.clear();
    r.ImportClicked = true;
    ReadRows("01-01-2020 01:00;;7");
    EXPECT_TRUE(messages.isEmpty());
}

// Every line below the first dated one that is passed over, and every value left out,
// is named with its line of the text; headings and blank lines are not.
TEST_F(TimeSeriesImport, DuplicatesAndEveryUnreadableLineNamed)
{
    ReadRows("Heat\nTime;Value\n01-01-2020 00:00;1\n01-01-2020 00:00;2\nnot a date;3\n01-01-2020 01:00;x\n"
             "\n;;\n01-01-2020 02:00\n01-01-2020 03:00;abc;4\n01-01-2020 04:00;5");
    EXPECT_EQ(r.metaLineCount, 1);
    ASSERT_EQ(r.TimeSeriesFormats.size(), 3u);  // the row of only unreadable values is left out
    EXPECT_EQ(At(H(0)), QStringList{"1"});      // the first row of a time wins
    EXPECT_EQ(At(H(3)), QStringList{"4"});
    EXPECT_EQ(r.BadLines, (QStringList{"line 5: no date in \"not a date;3\"", "line 6: \"x\" is not a number",
                                       "line 9: no value after the date \"01-01-2020 02:00\"",
                                       "line 10: \"abc\" is not a number"}));
    EXPECT_EQ(messages, (QStringList{"Detected duplicate(s) date at 2, didn't include",
                                     "Error passing value(s):\n" + r.BadLines.join('\n')}));

    // A long list is cut after 20 lines and tells how many more there are.
    messages.clear();
    r.TimeSeriesFormats.clear();
    QString text = "01-01-2020 00:00;1\n";
    for (int h = 1; h <= 23; ++h) text += QString("01-01-2020 %1:00;bad%1\n").arg(h);
    ReadRows(text);
    ASSERT_EQ(r.BadLines.size(), 23);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("line 21: \"bad20\" is not a number")) << messages[0].toStdString();
    EXPECT_FALSE(messages[0].contains("bad21"));
    EXPECT_TRUE(messages[0].endsWith("\n... and 3 more")) << messages[0].toStdString();

    // The window asks about the whole text itself.
    messages.clear();
    r.TimeSeriesFormats.clear();
    r.ReportBadLines = false;
    ReadRows(text);
    EXPECT_EQ(r.BadLines.size(), 23);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(TimeSeriesImport, PreviewReadsUpToTheLimit)
{
    QString text;
    for (int h = 0; h < 10; ++h) text += QString("01-01-2020 %1:00;%2\n").arg(h).arg(h);
    r.SetText(text);
    r.maxRecordCount = 3;
    r.ReadHeaderLines();
    std::vector<std::pair<int, int>> progress;
    r.OnProgress = [&](int pos, int max) { progress.emplace_back(pos, max); };
    r.ReadDataRows(false);
    EXPECT_EQ(r.TimeSeriesFormats.size(), 4u);  // lines 0 to 3
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), std::make_pair(0, 9));
    r.ReadDataRows(true);
    EXPECT_EQ(r.TimeSeriesFormats.size(), 10u);
}

TEST_F(TimeSeriesImport, NumbersUnderTheSetupsDecimalSeparator)
{
    r.Setup.DecimalSeparator = ",";
    r.Setup.DateSeparator = ".";
    ReadRows("01.01.2020 00:00;1,5;-2;1e3;1.5;1 000");
    EXPECT_EQ(At(H(0)), (QStringList{"1,5", "-2", "1e3"}));  // kept as written
    EXPECT_EQ(messages, QStringList{"Error passing value(s):\nline 1: \"1.5\" is not a number\n"
                                    "line 1: \"1 000\" is not a number"});
}

TEST_F(TimeSeriesImport, DateOrdersOfTheSetup)
{
    struct Case {
        int order;
        const char* format;
        const char* text;
    };
    // Every text means 3 January 2020 14:30 in its order.
    const Case cases[] = {{0, "dd.mm.yyyy", "03.01.2020 14:30"}, {1, "mm.dd.yyyy", "01.03.2020 14:30"},
                          {2, "dd.yyyy.mm", "03.2020.01 14:30"}, {3, "mm.yyyy.dd", "01.2020.03 14:30"},
                          {4, "yyyy.dd.mm", "2020.03.01 14:30"}, {5, "yyyy.mm.dd", "2020.01.03 14:30"}};
    r.Setup.DateSeparator = ".";
    r.Setup.TimeSeparator = ":";
    for (const Case& c : cases) {
        r.Setup.DateOrderIndex = c.order;
        const TFormatSettings fs = r.GetFormatSettings();
        EXPECT_EQ(fs.ShortDateFormat, c.format);
        EXPECT_EQ(fs.ShortTimeFormat, "hh:nn");
        EXPECT_EQ(fs.DateSeparator, QChar('.'));
        EXPECT_EQ(fs.ThousandSeparator, FormatSettings().ThousandSeparator);  // the rest stays the locale's
        TDateTime t = 0;
        ASSERT_TRUE(r.ReadDateTime(c.text, t, fs)) << c.text;
        EXPECT_EQ(t, EncodeDateTime(2020, 1, 3, 14, 30, 0, 0)) << c.text;
    }
    // Other time separators and seconds.
    r.Setup.DateOrderIndex = 0;
    r.Setup.TimeSeparator = ".";
    TDateTime t = 0;
    ASSERT_TRUE(r.ReadDateTime("03.01.2020 14.30.15", t, r.GetFormatSettings()));
    EXPECT_EQ(t, EncodeDateTime(2020, 1, 3, 14, 30, 15, 0));
    EXPECT_FALSE(r.ReadDateTime("03/01/2020", t, r.GetFormatSettings()));
}

TEST_F(TimeSeriesImport, FieldSeparators)
{
    const std::pair<const char*, QChar> cases[] = {{";", ';'}, {",", ','},  {".", '.'},
                                                   {"-", '-'}, {"TAB", '\t'}, {"SPACE", ' '}};
    for (const auto& [text, c] : cases) {
        r.Setup.FieldSeparator = text;
        EXPECT_EQ(r.FieldSeparator(), c) << text;
    }
    r.Setup.FieldSeparator = "TAB";
    EXPECT_EQ(r.SplitLine("a\t\tb\t", true), (QStringList{"a", "", "b", ""}));
    EXPECT_TRUE(r.SplitLine("", true).isEmpty());
    r.Setup.SeparateDateTime = true;
    EXPECT_EQ(r.SplitLine("d\tt\tv", true), (QStringList{"d t", "v"}));
    EXPECT_EQ(r.SplitLine("d\tt\tv", false), (QStringList{"d", "t", "v"}));
    EXPECT_EQ(r.SplitLine("d", true), QStringList{"d"});
}

// ---- one day per row ------------------------------------------------------------------

QString DayRow(const QString& date, int count, const QString& sep = ";", int first = 1)
{
    QStringList l{date};
    for (int i = 0; i < count; ++i) l << QString::number(first + i);
    return l.join(sep);
}

TEST_F(TimeSeriesImport, MatrixOfWholeNumbers)
{
    r.SetText(DayRow("1/1/2020", 24) + "\n" + DayRow("1/2/2020", 24, ";", 100));
    r.ReadMatrixRows();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    ASSERT_EQ(r.TimeSeriesFormats.size(), 48u);
    EXPECT_EQ(At(H(0)), QStringList{"1"});
    EXPECT_EQ(At(H(23)), QStringList{"24"});
    EXPECT_EQ(At(EncodeDate(2020, 1, 2)), QStringList{"100"});
    EXPECT_EQ(r.TimeSeriesFormats.rbegin()->first, EncodeDateTime(2020, 1, 2, 23, 0, 0, 0));
}

TEST_F(TimeSeriesImport, MatrixKeepsSignsAndDecimals)
{
    // Values with signs, decimal marks and exponents, which a split on "." and
    // "-" would tear apart ("-5" read as 5, "1.5" as two values).
    struct Case {
        const char* decimal;
        const char* field;
        const char* sep;
        const char* value;  // as stored, in the set-up's decimal mark
    };
    const Case cases[] = {{".", "-5", ";", "-5"},       {".", "1.5", ";", "1.5"},      {".", "-0.25", "TAB", "-0.25"},
                          {".", "2.5e-3", ";", "0.0025"}, {".", "+7", ";", "7"},       {",", "1,5", ";", "1,5"},
                          {",", "-1,5", ";", "-1,5"},   {",", "1.5", ";", "1,5"},      {".", "1.5", ",", "1.5"},
                          {".", " 3 ", ";", "3"}};
    for (const Case& c : cases) {
        r.TimeSeriesFormats.clear();
        messages.clear();
        r.Setup.DecimalSeparator = c.decimal;
        r.Setup.FieldSeparator = c.sep;
        const QString sep = QString(c.sep) == "TAB" ? "\t" : c.sep;
        QStringList l{"1/1/2020", c.field};
        for (int i = 1; i < 24; ++i) l << QString::number(i);
        r.SetText(l.join(sep));
        r.ReadMatrixRows();
        ASSERT_EQ(r.TimeSeriesFormats.size(), 24u) << c.field << " " << messages.join('|').toStdString();
        EXPECT_EQ(At(H(0)), QStringList{c.value}) << c.field;
        EXPECT_EQ(At(H(1)), QStringList{"1"});
    }
}

TEST_F(TimeSeriesImport, MatrixStepsOf30And15Minutes)
{
    r.SetText(DayRow("1/1/2020", 48));
    r.ReadMatrixRows();
    ASSERT_EQ(r.TimeSeriesFormats.size(), 48u);
    EXPECT_EQ(At(H(0, 30)), QStringList{"2"});
    EXPECT_EQ(r.TimeSeriesFormats.rbegin()->first, H(23, 30));

    r.TimeSeriesFormats.clear();
    // Runs of separators count as one; a time after the date starts the day there.
    r.SetText(";" + DayRow("1/1/2020", 96, ";;"));
    r.ReadMatrixRows();
    ASSERT_EQ(r.TimeSeriesFormats.size(), 96u) << messages.join('|').toStdString();
    EXPECT_EQ(At(H(0, 15)), QStringList{"2"});
    EXPECT_EQ(r.TimeSeriesFormats.rbegin()->first, H(23, 45));  // exactly, no drift
}

TEST_F(TimeSeriesImport, MatrixFailuresReadNothing)
{
    struct Case {
        QString text;
        const char* message;
    };
    const Case cases[] = {
        {DayRow("1/1/2020", 25), "Invalid number of values in row 1: 25 found, expected 24, 48 or 96."},
        {DayRow("1/1/2020", 23), "Invalid number of values in row 1: 23 found, expected 24, 48 or 96."},
        {DayRow("1/1/2020", 24) + "\n" + DayRow("1/2/2020", 23),
         "Invalid numeric value in row 2, column 25: \"\". Please ensure it is a valid number."},
        {DayRow("1/1/2020", 24) + "\n" + DayRow("1/2/2020", 2) + ";x;" + DayRow("", 21).mid(1),
         "Invalid numeric value in row 2, column 4: \"x\". Please ensure it is a valid number."},
        {DayRow("1/1/2020", 24) + "\n\n" + DayRow("1/3/2020", 24),
         "Invalid date format in row 2. Expected format: M/d/yyyy. Error: '' is not a valid date and time"},
        {DayRow("1/1/2020", 24) + "\n" + DayRow("13/1/2020", 24),
         "Invalid date format in row 2. Expected format: M/d/yyyy. Error: '13/1/2020' is not a valid date and time"},
    };
    for (const Case& c : cases) {
        r.TimeSeriesFormats.clear();
        messages.clear();
        r.SetText(c.text);
        r.ReadMatrixRows();
        EXPECT_TRUE(r.TimeSeriesFormats.empty()) << c.message;
        EXPECT_EQ(messages, QStringList{c.message});
    }
}

TEST_F(TimeSeriesImport, MatrixLongerRowsAndRepeatedDays)
{
    r.SetText(DayRow("1/1/2020", 24) + "\n" + DayRow("1/1/2020", 26, ";", 50) + "\n" + DayRow("1/2/2020", 24));
    r.ReadMatrixRows();
    EXPECT_EQ(r.TimeSeriesFormats.size(), 48u);   // surplus words unread
    EXPECT_EQ(At(H(0)), QStringList{"1"});        // the repeated day keeps its first values
    EXPECT_EQ(messages, QStringList{"Detected duplicate(s) date at 2, didn't include"});
}

TEST_F(TimeSeriesImport, CompareImportTimes)
{
    const std::tuple<double, double, int32_t> cases[] = {
        {Jan1, Jan1, 0},
        {Jan1 + 0.00004, Jan1, 0},            // 3.5 s apart
        {Jan1 + 0.00006, Jan1, 1},
        {0.00025, 0.0, 2},                    // a half (as near as a double gets) rounds to even
        {Jan1, Jan1 + 1.0 / 24, -417},
        {EncodeDate(9999, 12, 31), EncodeDate(1, 1, 1), 2147483647},  // beyond 32 bits the sign is kept
        {EncodeDate(1, 1, 1), EncodeDate(9999, 12, 31), -2147483647 - 1},
    };
    for (const auto& [a, b, expected] : cases) EXPECT_EQ(TTimeSeriesImportReader::CompareImportTimes(a, b), expected);
}


// The clock of a text is asked, never guessed: Danish hourly prices of the days of the
// 2024 clock changes (31 March has no 02:00, 27 October has it twice) and of a summer day
// that meets no change, written on the local clock, in standard time or in UTC, land each
// on its standard-time hour once.
TEST_F(TimeSeriesImport, TextsOfEveryClockLandOnStandardTime)
{
    const TTZI danish = TimeZoneInfoForYear(QTimeZone("Europe/Copenhagen"), 2024);
    ASSERT_EQ(danish.DaylightBias, -60);
    const QTimeZone cph("Europe/Copenhagen");
    const auto line = [](TDateTime T, int Value) {
        uint16_t y, m, d, h, n, s, z;
        DecodeDateTime(T, y, m, d, h, n, s, z);
        return QString::asprintf("%02d-%02d-%04d %02d:%02d;%d\n", d, m, y, h, n, Value);
    };
    for (const int month : {3, 6, 10})
        for (const TSourceClock clock : {TSourceClock::LocalClock, TSourceClock::StandardTime, TSourceClock::Utc}) {
            const int day = month == 3 ? 31 : month == 6 ? 15 : 27;
            SCOPED_TRACE(testing::Message() << month << " clock " << int(clock));
            // From 22:00 the day before to 02:00 the day after, in standard time (UTC+1).
            const TDateTime first = EncodeDateTime(2024, month, day - 1, 22, 0, 0, 0);
            QString text;
            const int hours = 28;
            for (int i = 0; i < hours; ++i) {
                const TDateTime standard = IncHour(first, i), utc = IncHour(standard, -1);
                text += line(clock == TSourceClock::LocalClock ? UtcToZoneTime(utc, cph)
                             : clock == TSourceClock::Utc      ? utc
                                                               : standard,
                             i);
            }
            messages.clear();
            r.TimeSeriesFormats.clear();
            r.ClockChangeZone = danish;
            r.SourceClock = clock;
            ReadRows(text);
            EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
            ASSERT_EQ(r.TimeSeriesFormats.size(), size_t(hours));
            for (int i = 0; i < hours; ++i) EXPECT_EQ(At(IncHour(first, i)), QStringList{QString::number(i)}) << i;
            // The one line of what was moved.
            EXPECT_EQ(r.MoveText.contains(QStringLiteral("time(s) moved")), clock != TSourceClock::StandardTime)
                << r.MoveText.toStdString();
        }
    // In a zone without summer time a repeated autumn hour is a duplicate, and the message
    // names the project's zone and where to set it.
    QString autumn;
    for (int i = 0; i < 6; ++i)
        autumn += line(UtcToZoneTime(IncHour(EncodeDateTime(2024, 10, 26, 23, 0, 0, 0), i), cph), i);
    messages.clear();
    r.TimeSeriesFormats.clear();
    r.ClockChangeZone = TTZI();
    r.SourceClock = TSourceClock::LocalClock;
    ReadRows(autumn);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Detected duplicate(s) date at 2, didn't include\nThe times repeat an hour"));
    EXPECT_TRUE(messages[0].contains("(standard time, UTC+00:00)"));
    EXPECT_TRUE(messages[0].contains("Project Setup > External Conditions"));
}

// A Danish local-time price year (30 March without 02:00, 26 October with 02:00 twice) as
// the other entry paths get it: 8,760 values, each UTC hour on its own standard-time hour.
TEST_F(TimeSeriesImport, ADanishLocalYearGivesEveryHourOnce)
{
    r.ClockChangeZone = TimeZoneInfoForYear(QTimeZone("Europe/Copenhagen"), 2025);
    const QTimeZone cph("Europe/Copenhagen");
    const TDateTime firstUtc = EncodeDateTime(2024, 12, 31, 23, 0, 0, 0);
    QString text = "Time;Price\n";
    for (int h = 0; h < 8760; ++h)
        text += FormatDateTime("dd-mm-yyyy hh:nn", UtcToZoneTime(IncHour(firstUtc, h), cph)) + QString(";%1\n").arg(h);
    ReadRows(text);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    ASSERT_EQ(r.TimeSeriesFormats.size(), 8760u);
    for (int h = 0; h < 8760; ++h) ASSERT_EQ(At(IncHour(firstUtc, h + 1)), QStringList{QString::number(h)}) << h;
    EXPECT_EQ(At(EncodeDateTime(2025, 10, 26, 1, 0, 0, 0)), QStringList{"7153"});
    EXPECT_EQ(At(EncodeDateTime(2025, 10, 26, 2, 0, 0, 0)), QStringList{"7154"});
}

// The same year a day per row as the local clock has it (30 March 23 values, 26 October
// 25); a clock-change day of 24 values is refused on the local clock and taken as written
// in standard time.
TEST_F(TimeSeriesImport, ADanishLocalYearADayPerRowGivesEveryHourOnce)
{
    r.ClockChangeZone = TimeZoneInfoForYear(QTimeZone("Europe/Copenhagen"), 2025);
    QString text;
    int h = 0;
    for (TDateTime day = EncodeDate(2025, 1, 1); day < EncodeDate(2026, 1, 1); day += 1) {
        const int hours = day == EncodeDate(2025, 3, 30) ? 23 : day == EncodeDate(2025, 10, 26) ? 25 : 24;
        text += DayRow(FormatDateTime("m/d/yyyy", day), hours, ";", h) + "\n";
        h += hours;
    }
    r.SetText(text);
    r.ReadMatrixRows();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    ASSERT_EQ(r.TimeSeriesFormats.size(), 8760u);
    for (int i = 0; i < 8760; ++i) ASSERT_EQ(At(IncHour(EncodeDate(2025, 1, 1), i)), QStringList{QString::number(i)}) << i;
    EXPECT_EQ(At(EncodeDateTime(2025, 3, 30, 2, 0, 0, 0)), QStringList{"2114"});
    EXPECT_EQ(At(EncodeDateTime(2025, 10, 26, 2, 0, 0, 0)), QStringList{"7154"});

    r.TimeSeriesFormats.clear();
    r.SetText(DayRow("10/26/2025", 24));
    r.ReadMatrixRows();
    EXPECT_TRUE(r.TimeSeriesFormats.empty());
    EXPECT_EQ(messages.value(0), "Invalid number of values in row 1: 24 found, expected 25 (10/26/2025 has 25 hours on the "
                                 "local clock; times in \"Standard time of the project's zone\" read days of 24 hours).");
    messages.clear();
    r.SourceClock = TSourceClock::StandardTime;
    r.ReadMatrixRows();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    ASSERT_EQ(r.TimeSeriesFormats.size(), 24u);
    EXPECT_EQ(At(EncodeDateTime(2025, 10, 26, 3, 0, 0, 0)), QStringList{"4"});
}

// An ISO 8601 time with an offset or "Z" states its clock: it is read at its instant,
// whatever clock is chosen for the others.
TEST_F(TimeSeriesImport, IsoTimesWithAnOffsetAreReadAtTheirInstants)
{
    r.Setup.DecimalSeparator = ",";
    r.ClockChangeZone = TimeZoneInfoForYear(QTimeZone("Europe/Copenhagen"), 2025);
    for (const TSourceClock clock : {TSourceClock::LocalClock, TSourceClock::Utc}) {
        r.TimeSeriesFormats.clear();
        messages.clear();
        r.SourceClock = clock;
        ReadRows("Time;Price\n2025-03-30T01:00:00+01:00;40,5\n2025-03-30T03:00:00+02:00;41,14\n"
                 "2025-10-26T02:00:00+02:00;7\n2025-10-26T02:00:00+01:00;8\n2025-10-26T02:00:00Z;9\n"
                 "2025-07-01 12:30+0200;3\n");
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        EXPECT_EQ(At(EncodeDateTime(2025, 3, 30, 1, 0, 0, 0)), QStringList{"40,5"});
        EXPECT_EQ(At(EncodeDateTime(2025, 3, 30, 2, 0, 0, 0)), QStringList{"41,14"});
        EXPECT_EQ(At(EncodeDateTime(2025, 10, 26, 1, 0, 0, 0)), QStringList{"7"});
        EXPECT_EQ(At(EncodeDateTime(2025, 10, 26, 2, 0, 0, 0)), QStringList{"8"});
        EXPECT_EQ(At(EncodeDateTime(2025, 10, 26, 3, 0, 0, 0)), QStringList{"9"});
        EXPECT_EQ(At(EncodeDateTime(2025, 7, 1, 11, 30, 0, 0)), QStringList{"3"});
        EXPECT_EQ(r.TimeSeriesFormats.size(), 6u);
        // Only the times whose grid hour is not the one written count as moved.
        EXPECT_EQ(r.MoveText, "Times with an offset read at their instants: 3 time(s) moved 1 hour earlier, 1 time(s) "
                              "moved 1 hour later onto standard time, UTC+01:00");
    }
    // January rows with their offset stay where they are written.
    QString january = "Time;Price\n";
    for (int h = 0; h < 50; ++h)
        january += QDateTime(QDate(2025, 1, 2), QTime(0, 0), QTimeZone::utc()).addSecs(3600 * h).toString("yyyy-MM-dd'T'HH:mm") + QString("+01:00;%1\n").arg(h);
    r.TimeSeriesFormats.clear();
    ReadRows(january);
    EXPECT_EQ(r.TimeSeriesFormats.size(), 50u);
    EXPECT_EQ(At(EncodeDateTime(2025, 1, 3, 1, 0, 0, 0)), QStringList{"25"});
    EXPECT_EQ(r.MoveText, "Times with an offset read at their instants onto standard time, UTC+01:00: no time moved");
    // Not ISO, or no clock: the set-up's reading (D-M-Y here) decides.
    TDateTime t = 0;
    bool instant = true;
    EXPECT_TRUE(r.ReadDateTime("30-03-2025 03:00", t, r.GetFormatSettings(), &instant));
    EXPECT_FALSE(instant);
    EXPECT_FALSE(r.ReadDateTime("2025-13-30T03:00:00+02:00", t, r.GetFormatSettings(), &instant));
}

}  // namespace
