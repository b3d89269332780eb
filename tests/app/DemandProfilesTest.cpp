// What the demand editor computes without windows: profile keys and their stored times,
// the profile checksum against the comparison of points, the monthly split by days and
// the rounding correction, the linear dependency formula, formula texts with a decimal
// comma, the season format, and the paste of profile text.
#include "editors/DemandProfiles.h"
#include "platform/rtl/DateUtils.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

TEST(DemandProfiles, WeeklyAndDailyKeysAndTheTimesTheyAreStoredAt)
{
    const double tuesday = ProfileRowKey(true, ProfileDayNumber(QStringLiteral("Tuesday")), 6.0 / 24);
    const double sunday = ProfileRowKey(true, ProfileDayNumber(QStringLiteral("sunday")), 22.0 / 24);
    EXPECT_DOUBLE_EQ(tuesday, 3.25);
    EXPECT_NEAR(sunday, 8.9167, 1e-4);
    // The key is the stored time: 2 January 1900 06:00 and 7 January 1900 22:00.
    EXPECT_NEAR(tuesday, EncodeDateTime(1900, 1, 2, 6, 0, 0, 0), 1e-9);
    EXPECT_NEAR(sunday, EncodeDateTime(1900, 1, 7, 22, 0, 0, 0), 1e-9);
    // Reading them back gives the same keys.
    EXPECT_DOUBLE_EQ(ProfileKeyOfPoint(tuesday, true), tuesday);
    EXPECT_NEAR(ProfileKeyOfPoint(sunday, true), sunday, 1e-9);
    EXPECT_EQ(ProfileDayNumber(QStringLiteral("Monday")), 2);
    EXPECT_EQ(ProfileDayNumber(QStringLiteral("Saturday")), 7);
    EXPECT_EQ(ProfileDayNumber(QStringLiteral("Caturday")), 8) << "no match counts as Sunday";
    // Daily: 12:00 is 2.5; a point on another day is shown on Monday at its time of day.
    EXPECT_DOUBLE_EQ(ProfileRowKey(false, 5, 0.5), 2.5);
    EXPECT_DOUBLE_EQ(ProfileKeyOfPoint(EncodeDateTime(2021, 3, 4, 18, 0, 0, 0), false), 2.75);

    TTimeValue stored;
    stored.InsertTimeValue(sunday, 0.4);
    stored.InsertTimeValue(tuesday, 1.5);
    const std::vector<TProfileRow> rows = ProfileRowsOf(stored, true);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Day, 3);
    EXPECT_NEAR(rows[0].Time, 0.25, 1e-12);
    EXPECT_EQ(rows[1].Day, 8);
    EXPECT_EQ(ProfileTimeText(rows[1].Time), QStringLiteral("22:00"));
    EXPECT_TRUE(SameProfilePoints(ProfileOfRows(rows), stored));
    EXPECT_EQ(ProfileChecksum(ProfileOfRows(rows)), ProfileChecksum(stored));
}

TEST(DemandProfiles, EqualChecksumsCanHideDifferentProfilesThePointsTellThemApart)
{
    TTimeValue a, b;
    a.InsertTimeValue(2.0, 200);
    a.InsertTimeValue(2.5, 0);
    b.InsertTimeValue(2.0, 0);
    b.InsertTimeValue(2.5, 100);
    EXPECT_DOUBLE_EQ(ProfileChecksum(a), ProfileChecksum(b));
    EXPECT_FALSE(SameProfilePoints(a, b));
    // Swapped ratios change the weighted sum.
    TTimeValue c, d;
    c.InsertTimeValue(2.0, 1);
    c.InsertTimeValue(2.5, 3);
    d.InsertTimeValue(2.0, 3);
    d.InsertTimeValue(2.5, 1);
    EXPECT_NE(ProfileChecksum(c), ProfileChecksum(d));
}

TEST(DemandProfiles, MonthlyAmountsAreCorrectedOnlyForASlipBetweenOneHundredthAndOne)
{
    const struct {
        double Sum, Demand;
        bool Corrected;
    } cases[] = {{499.5, 500, true}, {498, 500, false}, {500.005, 500, false}, {0, 500, false}, {500.9, 500, true}};
    for (const auto& c : cases) {
        TSingleAr a(12);
        a.SetItem(0, float(c.Sum));
        EXPECT_EQ(MonthlyAmountsNeedCorrection(a, c.Demand), c.Corrected) << c.Sum;
    }
}

TEST(DemandProfiles, TheAnnualDemandIsSplitByTheDaysOfEachMonth)
{
    const std::array<double, 12> plain = DistributeByDays(365, EncodeDate(2019, 1, 1));
    const double days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 0; m < 12; ++m) EXPECT_NEAR(plain[size_t(m)], days[m], 1e-12) << m;
    const std::array<double, 12> leap = DistributeByDays(365, EncodeDate(2020, 1, 1));
    EXPECT_NEAR(leap[1], 29 * 365.0 / 366, 1e-12);
    EXPECT_NEAR(leap[0], 31 * 365.0 / 366, 1e-12);
    // A year from July: each row is its calendar month; February 2021 has 28 days.
    const std::array<double, 12> july = DistributeByDays(365, EncodeDate(2020, 7, 15));
    EXPECT_NEAR(july[1], 28, 1e-12);
    EXPECT_NEAR(july[6], 31, 1e-12);
    double sum = 0;
    for (double x : july) sum += x;
    EXPECT_NEAR(sum, 365, 1e-9);
}

TEST(DemandProfiles, TheLinearDependencyFormulaFollowsTheCorrelation)
{
    EXPECT_EQ(LinearDependencyFormula(QStringLiteral("T"), QStringLiteral("17"), corrNegative),
              QStringLiteral("Max(17-T(_);0)"));
    EXPECT_EQ(LinearDependencyFormula(QStringLiteral("T"), QStringLiteral("17"), corrPositive),
              QStringLiteral("Max(T(_)-17;0)"));
}

TEST(DemandProfiles, AFormulaWithATabIsShownWithTheDecimalCommaAndStoredBack)
{
    const TFormatSettings da = TFormatSettings::DaDK();
    const QString stored = QStringLiteral("Max(17\t5-T(_);0)*2\t25");
    const QString shown = DemandFormulaToEdit(stored, da);
    EXPECT_EQ(shown, QStringLiteral("Max(17,5-T(_);0)*2,25"));
    EXPECT_EQ(DemandFormulaFromEdit(shown, da), stored);
    EXPECT_EQ(DemandFormulaToEdit(stored, TFormatSettings::EnUS()), QStringLiteral("Max(17.5-T(_);0)*2.25"));
}

TEST(DemandProfiles, TheSeasonFormatIsDayAndMonthOfTheLocale)
{
    EXPECT_EQ(SeasonDateFormat(TFormatSettings::DaDK()), QStringLiteral("dd-mm"));
    EXPECT_EQ(SeasonDateFormat(TFormatSettings::EnUS()), QStringLiteral("m/d"));
}

// A season day reads back as the editors write it, numbers in the format's order or a
// month name; what names no day of the year is refused.
TEST(DemandProfiles, ASeasonDayReadsAsShownWithNumbersOrAMonthName)
{
    const TFormatSettings dk = TFormatSettings::DaDK(), us = TFormatSettings::EnUS();
    const struct {
        const char* Text;
        const TFormatSettings* Fs;
        int Month, Day;  // 0: refused
    } cases[] = {
        {"01-09", &dk, 9, 1},  {"9/1", &us, 9, 1},      {"1 Sep ", &us, 9, 1},  {"Sep 1", &us, 9, 1},
        {"31 may", &us, 5, 31}, {"September 1", &us, 9, 1}, {"29-02", &dk, 2, 29}, {"31-02", &dk, 0, 0},
        {"1 Sept", &us, 0, 0}, {"abc", &us, 0, 0},       {"", &us, 0, 0},       {"1-2-3", &dk, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        TDateTime d = 0;
        EXPECT_EQ(ParseSeasonDate(QLatin1String(c.Text), d, *c.Fs), c.Month != 0);
        if (c.Month != 0) {
            EXPECT_EQ(d, EncodeDate(2000, c.Month, c.Day));
        }
    }
    // What the editors show reads back, also in a format with the month's name.
    TFormatSettings named = us;
    named.ShortDateFormat = QStringLiteral("d MMM yyyy");
    named.DateSeparator = QLatin1Char(' ');
    TDateTime d = 0;
    ASSERT_TRUE(ParseSeasonDate(FormatDateTime(SeasonDateFormat(named), EncodeDate(2000, 5, 31), named), d, named));
    EXPECT_EQ(d, EncodeDate(2000, 5, 31));
}

TEST(DemandProfiles, PastedTextOfTheOtherProfileKindIsRefused)
{
    std::vector<TProfileRow> rows;
    QString error;
    EXPECT_FALSE(ParseProfilePaste(QStringLiteral("Monday;06:00;1.5\nSunday;22:00;0.5"), false, rows, error));
    EXPECT_EQ(error, QLatin1String(PasteWeeklyIntoDailyText));
    EXPECT_TRUE(rows.empty());
    EXPECT_FALSE(ParseProfilePaste(QStringLiteral("06:00\t1.5\r\n12:00\t2\r\n"), true, rows, error));
    EXPECT_EQ(error, QLatin1String(PasteDailyIntoWeeklyText));

    ASSERT_TRUE(ParseProfilePaste(QStringLiteral("06:00\t1.5\r\n12:00\t2\r\n"), false, rows, error));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], (TProfileRow{2, 0.5, 2}));
    ASSERT_TRUE(ParseProfilePaste(QStringLiteral("Tuesday;06:00;1.5\nsunday;22:00;0.5"), true, rows, error));
    EXPECT_DOUBLE_EQ(rows[0].Key(), 3.25);
    EXPECT_EQ(rows[1].Day, 8);
    // Short day names pass the check but every row becomes Monday; what does not
    // convert is 0 and the line is kept.
    ASSERT_TRUE(ParseProfilePaste(QStringLiteral("Tue;06:00;1.5\nSun;late;x"), true, rows, error));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Day, 2);
    EXPECT_EQ(rows[1], (TProfileRow{2, 0, 0}));
    // The table's copy reads back as the same rows.
    std::vector<TProfileRow> again;
    const std::vector<TProfileRow> weekly = {{3, 0.25, 1.5}, {8, 22.0 / 24, 0.5}};
    ASSERT_TRUE(ParseProfilePaste(ProfileCopyText(weekly, true), true, again, error));
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].Day, 3);
    EXPECT_NEAR(again[1].Time, 22.0 / 24, 1e-9);
    EXPECT_DOUBLE_EQ(again[1].Ratio, 0.5);
}

}  // namespace
}  // namespace kx
