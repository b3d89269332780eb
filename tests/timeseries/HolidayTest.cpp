/*
 * Tests the Easter calculation and the holiday lists that HolyDaysInPeriod fills. Easter is
 * compared year by year with a data file; the Danish, German and British rules are checked by
 * turning a calendar year into "MM-DD Name" strings, so that date, name and order are compared at
 * once. The last test calls HolyDaysInPeriod directly for its period bounds and its handling of
 * lists already in use, then checks the enum texts.
 */
#include "timeseries/HolidayDataUtils.h"

#include "tests/support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QTextStream>

#include <gtest/gtest.h>

using namespace kx;

namespace {

// "MM-DD Name" for every holiday of a calendar year.
QStringList YearList(THolyDaysType kind, int year, int state = 0, int area = 0)
{
    std::vector<TDateTime> dates;
    // Has to start empty: HolyDaysInPeriod appends here but clears the dates, so a leftover name
    // would shift the indexes used below.
    QStringList names;
    // The end day is left out: the list for 2023 has 01-01 once, although the period runs to 1
    // January 2024.
    HolyDaysInPeriod(EncodeDate(year, 1, 1), EncodeDate(year + 1, 1, 1), kind, TGermanStateHolydaysType(state),
                     TBritishStateHolydaysType(area), dates, names);
    QStringList out;
    for (size_t i = 0; i < dates.size(); ++i)
        out << FormatDateTime(QStringLiteral("mm-dd"), dates[i]) + QLatin1Char(' ') + names[int(i)];
    return out;
}

}  // namespace

TEST(Easter, MatchesDateutilOverCenturies)
{
    QFile f(kx::test::DataFile(QStringLiteral("timeseries/easter.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&f);
    int rows = 0;
    while (!in.atEnd()) {
        const QStringList p = in.readLine().split(QLatin1Char(' '));
        // Guards the indexing below: a line has to split into year, month and day at single
        // spaces.
        ASSERT_EQ(p.size(), 3);
        const int y = p[0].toInt();
        ASSERT_EQ(EasterSunday(y), EncodeDate(y, p[1].toInt(), p[2].toInt())) << y;
        ++rows;
    }
    // 2517 rows, one for each year from 1583 to 4099; without this count an empty or shortened
    // file would pass.
    EXPECT_EQ(rows, 4099 - 1583 + 1);
}

TEST(Holidays, DanishYearsAndPrayerDay)
{
    // The movable days hang on Easter, 9 April in 2023: Good Friday is 2 days before, Prayer Day
    // 26 after (5 May) and Ascension Day 39 after (18 May).
    EXPECT_EQ(YearList(hdtDanish, 2023),
              QStringList({"01-01 New Year's Day", "04-02 Palm Sunday", "04-06 Maundy Thursday", "04-07 Good Friday",
                           "04-09 Easter Sunday", "04-10 Easter Monday", "05-05 Prayer Day", "05-18 Ascension Day",
                           "05-28 Whit Sunday", "05-29 Whit Monday", "12-25 Christmas Day", "12-26 Boxing Day"}));
    const QStringList y2024 = YearList(hdtDanish, 2024);
    EXPECT_EQ(y2024.size(), 11);
    EXPECT_FALSE(y2024.join(',').contains("Prayer Day"));
    QString name = "untouched";
    // Easter 2024 is 31 March, and 26 days later is 26 April, where Prayer Day would stand if it
    // still applied.
    EXPECT_FALSE(DateIsDanishHolyday(EncodeDate(2024, 4, 26), name));
    EXPECT_EQ(name, "untouched");  // written only on a hit
    EXPECT_TRUE(DateIsDanishHolyday(EncodeDateTime(2023, 5, 5, 13, 30, 0, 0), name));  // time of day ignored
    EXPECT_EQ(name, "Prayer Day");
}

TEST(Holidays, GermanStates)
{
    // Counts of each state over a few years; 2008 has Ascension on 1 May (one entry).
    struct Case {
        // The ordinal of a TGermanStateHolydaysType value, cast in YearList; inserting or
        // reordering enumerators would make the rows test other states.
        int state, year;
        int count;
    } cases[] = {
        {5, 2024, 9},  {5, 2008, 8},  {1, 2024, 12}, {4, 2024, 14}, {0, 2024, 12}, {9, 2024, 10},
        {15, 2024, 11}, {16, 2024, 12}, {17, 2024, 11}, {20, 2024, 11}, {14, 2025, 12}, {13, 2023, 11},
    };
    for (const Case& c : cases) EXPECT_EQ(YearList(hdtGerman, c.year, c.state).size(), c.count) << c.state << " " << c.year;

    const QStringList sachsen = YearList(hdtGerman, 2024, 15);
    EXPECT_TRUE(sachsen.contains("10-31 Reformation Day"));
    EXPECT_TRUE(sachsen.contains("11-20 Day of Repentance and Prayer"));
    EXPECT_FALSE(sachsen.join(',').contains("Corpus Christi"));
    EXPECT_TRUE(YearList(hdtGerman, 2024, 16).contains("05-30 Corpus Christi"));
    // Falls on the Wednesday before 23 November, so the date moves: 20 November in 2024, 22
    // November in 2023.
    EXPECT_TRUE(YearList(hdtGerman, 2023, 16).contains("11-22 Day of Repentance and Prayer"));
    EXPECT_EQ(YearList(hdtGerman, 2024, 4).mid(8, 2), QStringList({"08-08 Peace Festival", "08-15 Assumption Day"}));
}

TEST(Holidays, BritishAreas)
{
    EXPECT_EQ(YearList(hdtBritish, 2012, 0, gbhEnglandAndWales),
              QStringList({"01-01 New Year's Day", "04-06 Good Friday", "04-09 Easter Monday",
                           "05-07 Early May Bank Holiday", "06-04 Spring Bank Holiday", "06-05 Spring Bank Holiday",
                           "08-27 August Bank Holiday", "12-25 Christmas Day", "12-26 Boxing Day"}));
    // Scotland differs from the list above in three ways: 2 January is added, Easter Monday is
    // missing and the August holiday is on the first Monday, not the last.
    EXPECT_EQ(YearList(hdtBritish, 2012, 0, gbhScotland),
              QStringList({"01-01 New Year's Day", "01-02 2 January", "04-06 Good Friday",
                           "05-07 Early May Bank Holiday", "06-04 Spring Bank Holiday", "06-05 Spring Bank Holiday",
                           "08-06 August Bank Holiday", "12-25 Christmas Day", "12-26 Boxing Day"}));
    EXPECT_EQ(YearList(hdtBritish, 2024, 0, gbhNortherIreland),
              QStringList({"01-01 New Year's Day", "03-17 St Patricks Day", "03-29 Good Friday", "04-01 Easter Monday",
                           "05-06 Early May Bank Holiday", "05-27 Spring Bank Holiday",
                           "07-12 Battle of the Boyne - Orangemen's Day", "12-25 Christmas Day", "12-26 Boxing Day"}));
    // No substitute days: 2022's Christmas on a Sunday stays alone.
    EXPECT_EQ(YearList(hdtBritish, 2022, 0, gbhEnglandAndWales).size(), 8);
}

TEST(Holidays, PeriodBounds)
{
    std::vector<TDateTime> dates;
    QStringList names;
    // The end not after the start: the start day is still tested.
    HolyDaysInPeriod(EncodeDate(2024, 12, 25), EncodeDate(2024, 12, 20), hdtDanish, gshBayern, gbhScotland, dates,
                     names);
    ASSERT_EQ(dates.size(), 1u);
    EXPECT_EQ(names, QStringList({"Christmas Day"}));
    // Dates is cleared, Names appended to.
    HolyDaysInPeriod(EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 2), hdtInput, gshBayern, gbhScotland, dates, names);
    // hdtInput yields no holiday, even for 1 January, which the Danish and British kinds both
    // list.
    EXPECT_TRUE(dates.empty());
    EXPECT_EQ(names.size(), 1);
    EXPECT_EQ(GermanStateDisplayText(gshThüringenInclCorpusChristi), "Thüringen Incl. Corpus Christi");
    EXPECT_EQ(BritishAreaDisplayTexts().size(), 3);
    EXPECT_EQ(EnumInfo<TGermanStateHolydaysType>().Name(0), QString::fromUtf8("gshBadenWürttemberg"));
    EXPECT_EQ(EnumInfo<TBritishStateHolydaysType>().Name(1), "gbhNortherIreland");
}
