#include "tests/timeseries/ui/TimeSeriesEditorFixture.h"

#include "foundation/ReportClipBoardData.h"
#include "timeseries/AXTimezone.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTimeZone>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QTableView>

#include <gtest/gtest.h>

namespace kx::test {
namespace {

class TimeSeriesPaste : public TimeSeriesEditorHost {
protected:
    void Paste(const QString& Text)
    {
        QGuiApplication::clipboard()->setText(Text);
        Editor->TSPasteBtnClick();
    }
    // The times and values of the table, "yyyy-mm-dd hh:nn=value".
    QStringList Table() const
    {
        QStringList out;
        for (const TTimeValueRec& l : Editor->Model->Lines())
            out << FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), l.Time) + QLatin1Char('=') + QString::number(l.Value);
        return out;
    }
};

TEST_F(TimeSeriesPaste, AnEmptyClipboardIsReported)
{
    QGuiApplication::clipboard()->clear();
    Editor->TSPasteBtnClick();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Clipboard is empty")});
    EXPECT_FALSE(Editor->DChanged);
}

TEST_F(TimeSeriesPaste, CombinedDateTimeLinesWithBlankAndSeparatorOnlyLines)
{
    Paste(QStringLiteral("1/1/2024 00:00\t1.5\r\n\r\n;\t;\r\n1/1/2024 01:00;;2\r\n1/1/2024 02:00;x\r\n"));
    EXPECT_EQ(Table(), (QStringList{"2024-01-01 00:00=1.5", "2024-01-01 01:00=2", "2024-01-01 02:00=0"}));
    ASSERT_EQ(Editor->TTVA.size(), 3u);
    EXPECT_EQ(Editor->TTVA[0].Tags, 2) << "pasted lines are marked changed";
    EXPECT_TRUE(Editor->DChanged);
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(TimeSeriesPaste, SeparateDateAndTimeWithTheLocalesNumbers)
{
    // Month-first with "," as thousand separator: removed before reading.
    Paste(QStringLiteral("1/1/2024\t00:00\t1,234.5\n1/1/2024\t00:15\t2\n"));
    EXPECT_EQ(Table(), (QStringList{"2024-01-01 00:00=1234.5", "2024-01-01 00:15=2"}));

    // Comma decimals: "1.234,5" is 1234.5, while "1.5" loses its thousand separator.
    SetFormatSettings(TFormatSettings::DaDK());
    SetLines({});
    Paste(QStringLiteral("01-02-2024;00:00;1.234,5\n01-02-2024;01:00;1.5\n01-02-2024;02:00;7,25\n"));
    EXPECT_EQ(Table(), (QStringList{"2024-02-01 00:00=1234.5", "2024-02-01 01:00=15", "2024-02-01 02:00=7.25"}));
}

// A Danish price year pasted as the wall clock wrote it (30 March without 02:00, 26 October
// with 02:00 twice) lands as the import wizard puts it: 8,760 lines, each UTC hour on its
// own hour of standard time (UTC+1), the autumn pair at 01:00 and 02:00.
TEST_F(TimeSeriesPaste, ALocalTimeYearLandsOnTheProjectsStandardTimeHourByHour)
{
    TTZIPersistent dk;
    dk.SetTimeZoneInfo(AXTimezones().TimezoneInfoFromID(QStringLiteral("Romance Standard Time")));
    Alt.Cond().SetTimeZone(QStringLiteral("Romance Standard Time"));
    Alt.Cond().SetTimeZoneInfo(dk);
    const QTimeZone cph("Europe/Copenhagen");
    // UTC hours from 2024-12-31 23:00, the first local hour of 2025.
    const TDateTime firstUtc = EncodeDateTime(2024, 12, 31, 23, 0, 0, 0);
    QString text;
    for (int h = 0; h < 8760; ++h)
        text += FormatDateTime(QStringLiteral("m/d/yyyy hh:nn"), UtcToZoneTime(IncHour(firstUtc, h), cph)) +
                QStringLiteral("\t%1\n").arg(h);
    SetLines({});
    Paste(text);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('|').toStdString();
    const TTimeValueAr& lines = Editor->Model->Lines();
    ASSERT_EQ(lines.size(), 8760u);
    for (int h = 0; h < 8760; ++h) {
        ASSERT_EQ(DateTimeToMilliseconds(lines[size_t(h)].Time), DateTimeToMilliseconds(IncHour(firstUtc, h + 1))) << h;
        ASSERT_EQ(lines[size_t(h)].Value, h);
    }
    EXPECT_EQ(Table().filter(QRegularExpression("^2025-10-26 0[0-3]")), (QStringList{"2025-10-26 00:00=7152", "2025-10-26 01:00=7153",
                                                           "2025-10-26 02:00=7154", "2025-10-26 03:00=7155"}));
}

// "Copy all" names the clock of its times in its head; Paste reads them back in it, so
// summer hours of a Danish project come back where they were.
TEST_F(TimeSeriesPaste, CopyAllThenPasteKeepsTheHoursOfADanishProject)
{
    TTZIPersistent dk;
    dk.SetTimeZoneInfo(AXTimezones().TimezoneInfoFromID(QStringLiteral("Romance Standard Time")));
    Alt.Cond().SetTimeZone(QStringLiteral("Romance Standard Time"));
    Alt.Cond().SetTimeZoneInfo(dk);
    const TTimeValueAr lines{{EncodeDateTime(2025, 7, 1, 12, 0, 0, 0), 1, 0, 0},
                             {EncodeDateTime(2025, 10, 26, 1, 0, 0, 0), 2, 0, 0},
                             {EncodeDateTime(2025, 10, 26, 2, 0, 0, 0), 3, 0, 0}};
    SetLines(lines);
    EXPECT_EQ(Editor->Model->headerData(TTimeSeriesTableModel::colDate, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Date (standard time, UTC+01:00)"));
    Editor->CopyAllBtnClick();
    const QString copied = HeadlessClipboardText();
    EXPECT_TRUE(copied.startsWith(QStringLiteral("Date\tTime (standard time, UTC+01:00)\tValue\r\n")));
    SetLines({});
    Paste(copied);
    EXPECT_EQ(Table(), (QStringList{"2025-07-01 12:00=1", "2025-10-26 01:00=2", "2025-10-26 02:00=3"}));
    // Without the head the same times are the local clock's: summer's 12:00 is 11:00.
    SetLines({});
    Paste(copied.section(QStringLiteral("\r\n"), 1));
    EXPECT_EQ(Table().value(0), QStringLiteral("2025-07-01 11:00=1"));
}

// A series of its own zone shows and copies its stamps under its own clock: a UTC series
// copied and pasted into a series of the Danish project's zone gives the same collated
// hours, and the copy of that one pasted back into a UTC series the stamps it had; a series
// marked as in summer time names its zone's local clock.
TEST_F(TimeSeriesPaste, CopyAllOfAnOwnZoneSeriesPastesOntoTheSameGridHours)
{
    TTZIPersistent dk, utc;
    dk.SetTimeZoneInfo(AXTimezones().TimezoneInfoFromID(QStringLiteral("Romance Standard Time")));
    utc.SetTimeZoneInfo(AXTimezones().TimezoneInfoFromID(QStringLiteral("UTC")));
    Alt.Cond().SetTimeZone(QStringLiteral("Romance Standard Time"));
    Alt.Cond().SetTimeZoneInfo(dk);
    Alt.Cond().SetCalcStart(EncodeDate(2025, 1, 1));
    Alt.Cond().SetCalcEnd(EncodeDate(2026, 1, 1));
    const QTimeZone cph("Europe/Copenhagen");
    TTimeValueAr stamps;
    QStringList utcTable, gridTable;
    const TDateTime hours[] = {EncodeDateTime(2024, 12, 31, 23, 0, 0, 0), EncodeDateTime(2025, 3, 30, 0, 0, 0, 0),
                               EncodeDateTime(2025, 3, 30, 1, 0, 0, 0),   EncodeDateTime(2025, 3, 30, 2, 0, 0, 0),
                               EncodeDateTime(2025, 7, 1, 12, 0, 0, 0),   EncodeDateTime(2025, 10, 26, 0, 0, 0, 0),
                               EncodeDateTime(2025, 10, 26, 1, 0, 0, 0),  EncodeDateTime(2025, 10, 26, 2, 0, 0, 0)};
    for (size_t i = 0; i < std::size(hours); ++i) {
        stamps.push_back({hours[i], double(i + 1), 0, 0});
        utcTable << FormatDateTime("yyyy-mm-dd hh:nn", hours[i]) + "=" + QString::number(i + 1);
        // Qt's standard offset of the zone: the grid hour of the UTC stamp.
        const int standard = cph.standardTimeOffset(QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc()));
        gridTable << FormatDateTime("yyyy-mm-dd hh:nn", IncMinute(hours[i], standard / 60)) + "=" + QString::number(i + 1);
    }
    Editor->FTimeZone = QStringLiteral("UTC");
    Editor->FTZI = utc.TimeZoneInfo();
    SetLines(stamps);
    EXPECT_EQ(Editor->Model->headerData(TTimeSeriesTableModel::colDate, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Date (standard time, UTC+00:00)"));
    Editor->CopyAllBtnClick();
    const QString fromUtc = HeadlessClipboardText();
    EXPECT_TRUE(fromUtc.startsWith(QStringLiteral("Date\tTime (standard time, UTC+00:00)\tValue\r\n"))) << fromUtc.left(60).toStdString();

    Editor->FTimeZone.clear();
    SetLines({});
    Paste(fromUtc);
    EXPECT_EQ(Table(), gridTable);
    // What the calculation gets: the same values at the same grid hours.
    TExtCondWeather& own = AddSeries(*Alt.Series, "Spot UTC", "SPOTUTC");
    TExtCondWeather& pasted = AddSeries(*Alt.Series, "Spot", "SPOT");
    own.WeatherData().Clear();
    pasted.WeatherData().Clear();
    for (const TTimeValueRec& l : stamps) own.WeatherData().InsertTimeValue(l.Time, l.Value);
    for (const TTimeValueRec& l : Editor->Model->Lines()) pasted.WeatherData().InsertTimeValue(l.Time, l.Value);
    own.SetTimeZone(QStringLiteral("UTC"));
    own.SetTimeZoneInfo(utc);
    Refresh(Alt);
    Alt.Calc().CollateTS(&own, true, 0, 0, false, false);
    Alt.Calc().CollateTS(&pasted, true, 0, 0, false, false);
    ASSERT_TRUE(own.GetACalcWeatherData(0) && pasted.GetACalcWeatherData(0));
    // Hour by hour over the points' span (the days beyond it repeat days of the data).
    for (TDateTime t = EncodeDate(2025, 1, 1); t < EncodeDate(2025, 10, 27); t = IncHour(t, 1))
        ASSERT_EQ(pasted.GetACalcWeatherData(0)->Value(t), own.GetACalcWeatherData(0)->Value(t))
            << FormatDateTime("yyyy-mm-dd hh:nn", t).toStdString();
    EXPECT_EQ(pasted.GetACalcWeatherData(0)->Value(EncodeDate(2025, 1, 1)), 1);
    EXPECT_EQ(own.GetACalcWeatherData(0)->Value(EncodeDateTime(2025, 10, 26, 3, 0, 0, 0)), 8);

    // The project series' copy into a UTC series: the stamps it had.
    Editor->CopyAllBtnClick();
    const QString fromGrid = HeadlessClipboardText();
    EXPECT_TRUE(fromGrid.startsWith(QStringLiteral("Date\tTime (standard time, UTC+01:00)\tValue\r\n")));
    Editor->FTimeZone = QStringLiteral("UTC");
    SetLines({});
    Paste(fromGrid);
    EXPECT_EQ(Table(), utcTable);

    // Marked as in summer time: the zone's local clock, summer time included; 14:00 in July
    // is 13:00 of the grid.
    Editor->FTimeZone.clear();
    Editor->cbIsInDaylightSaving->setChecked(true);
    SetLines({{EncodeDateTime(2025, 7, 1, 14, 0, 0, 0), 1, 0, 0}});
    EXPECT_EQ(Editor->Model->headerData(TTimeSeriesTableModel::colDate, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Date (local time of Romance Standard Time, summer time included)"));
    Editor->CopyAllBtnClick();
    const QString fromSummer = HeadlessClipboardText();
    Editor->cbIsInDaylightSaving->setChecked(false);
    SetLines({});
    Paste(fromSummer);
    EXPECT_EQ(Table(), QStringList{"2025-07-01 13:00=1"});
}

TEST_F(TimeSeriesPaste, ErrorsOfTheDateAndTimeLayoutsAddNothing)
{
    const struct {
        const char* Text;
        const char* Message;
    } cases[] = {
        // One field: the separate layout, whose time is missing.
        {"1/1/2024\n", "Invalid time format:  is found. The expected format is h:mm:ss AMPM"},
        {"1/1/2024;25:99;1\n", "Invalid time format: 25:99 is found. The expected format is h:mm:ss AMPM"},
        {"1/1/2024;00:00;1\nnot a date;01:00;2\n", "Invalid date format: not a date is found. The expected format is M/d/yyyy"},
        {"1/1/2024 00:00;1\n1/1/2024 01:00;2\nsoon;3\n",
         "Invalid date time format: soon is found. The expected format is M/d/yyyy h:mm:ss AMPM"},
    };
    SetLines({{EncodeDate(2023, 1, 1), 9, 0, 0}});
    for (const auto& c : cases) {
        THeadlessDialogs::Clear();
        Paste(QString::fromUtf8(c.Text));
        EXPECT_EQ(Messages(), QStringList{QString::fromUtf8(c.Message)}) << c.Text;
        EXPECT_EQ(Table(), QStringList{"2023-01-01 00:00=9"}) << c.Text;
    }
}

TEST_F(TimeSeriesPaste, DayFirstDatesUnderAMonthFirstLocaleAreOfferedFirst)
{
    const QString text = QStringLiteral("13.01.2024 00:00;1\n13.01.2024 01:00;2\n13.01.2024 02:00;3\n");
    Paste(text);  // answered No
    EXPECT_TRUE(Table().isEmpty());
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_EQ(Messages()[0], QStringLiteral("The pasted dates do not fit the expected format M/d/yyyy, but can be read as "
                                            "dd.mm.yyyy (first row: 13.01.2024 00:00 is read as 2024-01-13 00:00).\n\n"
                                            "Interpret the dates as dd.mm.yyyy?"));
    THeadlessDialogs::PushReply(mrYes);
    Paste(text);
    EXPECT_EQ(Table(), (QStringList{"2024-01-13 00:00=1", "2024-01-13 01:00=2", "2024-01-13 02:00=3"}));
    // The same question in the separate layout, the times added to the dates.
    SetLines({});
    THeadlessDialogs::PushReply(mrYes);
    Paste(QStringLiteral("13.01.2024;06:00;4\n14.01.2024;06:00;5\n15.01.2024;06:00;6\n"));
    EXPECT_EQ(Table(), (QStringList{"2024-01-13 06:00=4", "2024-01-14 06:00=5", "2024-01-15 06:00=6"}));
}

QString MatrixLine(const QString& Date, int Count, double First = 0)
{
    QStringList f{Date};
    for (int i = 0; i < Count; ++i) f << QString::number(First + i);
    return f.join(QLatin1Char('\t'));
}

TEST_F(TimeSeriesPaste, OneDayPerLineInStepsOfTheValueCount)
{
    Paste(MatrixLine("1/1/2024", 24) + "\n" + MatrixLine("1/2/2024", 24, 100) + "\n");
    ASSERT_EQ(Rows(), 48);
    EXPECT_EQ(Table()[0], QStringLiteral("2024-01-01 00:00=0"));
    EXPECT_EQ(Table()[23], QStringLiteral("2024-01-01 23:00=23"));
    EXPECT_EQ(Table()[24], QStringLiteral("2024-01-02 00:00=100"));
    SetLines({});
    // 96 values: every 15 minutes; fields beyond the first line's count are ignored.
    Paste(MatrixLine("1/1/2024", 96) + "\n" + MatrixLine("1/2/2024", 97) + "\n");
    ASSERT_EQ(Rows(), 192);
    EXPECT_EQ(Table()[1], QStringLiteral("2024-01-01 00:15=1"));
    EXPECT_EQ(Table()[95], QStringLiteral("2024-01-01 23:45=95"));
    EXPECT_EQ(RowTime(96), EncodeDate(2024, 1, 2)) << "after 96 steps the next day starts exactly";
    SetLines({});
    Paste(MatrixLine("1/1/2024", 48));
    ASSERT_EQ(Rows(), 48);
    EXPECT_EQ(Table()[47], QStringLiteral("2024-01-01 23:30=47"));
}

TEST_F(TimeSeriesPaste, ABadDayLineKeepsNoneOfThePaste)
{
    const struct {
        QString Text;
        QString Message;
    } cases[] = {
        // Date and time in two fields and 23 values: 25 fields, so one day per line.
        {MatrixLine("1/1/2024\t00:00", 23) + "\n",
         "Invalid number of values in row 1: 23 found, expected 24, 48 or 96."},
        {MatrixLine("1/1/2024", 24) + "\n" + MatrixLine("1/2/2024", 20) + "\n",
         "Invalid numeric value in row 2, column 22: \"\". Please ensure it is a valid number."},
        {MatrixLine("1/1/2024", 24) + "\n" + MatrixLine("1/2/2024", 24).replace("\t5\t", "\tfive\t") + "\n",
         "Invalid numeric value in row 2, column 7: \"five\". Please ensure it is a valid number."},
        {MatrixLine("1/1/2024", 24) + "\n\n" + MatrixLine("1/3/2024", 24) + "\n",
         "Invalid date format in row 2. Expected format: M/d/yyyy. Error: '' is not a valid date and time"},
    };
    SetLines({{EncodeDate(2023, 1, 1), 9, 0, 0}});
    for (const auto& c : cases) {
        THeadlessDialogs::Clear();
        Paste(c.Text);
        ASSERT_EQ(Messages().size(), 1) << c.Text.toStdString();
        if (c.Message.startsWith("Invalid date format"))
            EXPECT_TRUE(Messages()[0].startsWith("Invalid date format in row 2. Expected format: M/d/yyyy. Error: "))
                << Messages()[0].toStdString();
        else
            EXPECT_EQ(Messages()[0], c.Message);
        EXPECT_EQ(Table(), QStringList{"2023-01-01 00:00=9"});
    }
}

// A Danish year a day per line as the local clock has it (30 March 23 values, 26 October
// 25) lands as the list layout's: 8,760 distinct hours, each UTC hour on its own hour of
// standard time. A day of 24 values where the clock changes is refused, as another clock's.
TEST_F(TimeSeriesPaste, ADanishLocalYearADayPerLineLandsOnTheStandardTimeGrid)
{
    TTZIPersistent dk;
    dk.SetTimeZoneInfo(AXTimezones().TimezoneInfoFromID(QStringLiteral("Romance Standard Time")));
    Alt.Cond().SetTimeZone(QStringLiteral("Romance Standard Time"));
    Alt.Cond().SetTimeZoneInfo(dk);
    QString text;
    int h = 0;
    for (TDateTime day = EncodeDate(2025, 1, 1); day < EncodeDate(2026, 1, 1); day += 1) {
        const int hours = day == EncodeDate(2025, 3, 30) ? 23 : day == EncodeDate(2025, 10, 26) ? 25 : 24;
        text += MatrixLine(FormatDateTime(QStringLiteral("m/d/yyyy"), day), hours, h) + QLatin1Char('\n');
        h += hours;
    }
    ASSERT_EQ(h, 8760);
    SetLines({});
    Paste(text);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('|').toStdString();
    const TTimeValueAr& lines = Editor->Model->Lines();
    ASSERT_EQ(lines.size(), 8760u);
    // UTC hour h is 2024-12-31 23:00 + h; standard time (UTC+1) puts it at 2025-01-01 00:00 + h.
    for (int i = 0; i < 8760; ++i) {
        ASSERT_EQ(DateTimeToMilliseconds(lines[size_t(i)].Time),
                  DateTimeToMilliseconds(IncHour(EncodeDate(2025, 1, 1), i)))
            << i;
        ASSERT_EQ(lines[size_t(i)].Value, i);
    }
    EXPECT_EQ(Table().filter(QRegularExpression("^2025-03-30 0[0-3]")),
              (QStringList{"2025-03-30 00:00=2112", "2025-03-30 01:00=2113", "2025-03-30 02:00=2114", "2025-03-30 03:00=2115"}));
    EXPECT_EQ(Table().filter(QRegularExpression("^2025-10-26 0[0-3]")),
              (QStringList{"2025-10-26 00:00=7152", "2025-10-26 01:00=7153", "2025-10-26 02:00=7154", "2025-10-26 03:00=7155"}));

    const struct {
        QString Day;
        int Count;
        QString Message;
    } refused[] = {
        {"10/26/2025", 24, "Invalid number of values in row 1: 24 found, expected 25 (10/26/2025 has 25 hours on the local "
                           "clock; a first line naming \"standard time\" reads days of 24 hours)."},
        {"3/30/2025", 24, "Invalid number of values in row 1: 24 found, expected 23 (3/30/2025 has 23 hours on the local "
                          "clock; a first line naming \"standard time\" reads days of 24 hours)."},
    };
    SetLines({{EncodeDate(2023, 1, 1), 9, 0, 0}});
    for (const auto& c : refused) {
        THeadlessDialogs::Clear();
        Paste(MatrixLine(c.Day, c.Count) + "\n");
        EXPECT_EQ(Messages(), QStringList{c.Message});
        EXPECT_EQ(Table(), QStringList{"2023-01-01 00:00=9"});
    }
    // In standard time, as the first line names it, the autumn day has 24 hours as written.
    SetLines({});
    THeadlessDialogs::Clear();
    Paste("Date\tValues (standard time, UTC+01:00)\n" + MatrixLine("10/26/2025", 24) + "\n");
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('|').toStdString();
    ASSERT_EQ(Rows(), 24);
    EXPECT_EQ(Table()[3], QStringLiteral("2025-10-26 03:00=3"));
}

TEST_F(TimeSeriesPaste, DeleteThenPasteAppendsToTheRemainingLines)
{
    SetLines({{EncodeDate(2023, 1, 1), 1, 0, 0}, {EncodeDate(2023, 1, 2), 2, 0, 0}});
    Editor->tvTSTable->selectRow(0);
    Editor->DeleteSelectedBtnClick();
    Paste(QStringLiteral("1/5/2023 00:00;7\n"));
    EXPECT_EQ(Table(), (QStringList{"2023-01-02 00:00=2", "2023-01-05 00:00=7"}));
}

}  // namespace
}  // namespace kx::test
