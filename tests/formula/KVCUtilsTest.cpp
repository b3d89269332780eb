/*
 * Checks numeric, date, variant and system helpers against values worked out by hand, with most
 * weight on the edges: ends of ranges, NaN, zero steps and dates before the day zero. Error texts
 * are compared through MessageOf, which turns a thrown Exception into its message. Format settings
 * and the simulated clock are shared by the whole process, so the tests that change them put the
 * settings back or turn the switches off before they end. The rounding tests compare times built
 * by calendar functions with rounded ones, since arithmetic on raw day fractions can miss by one
 * unit.
 */
#include "formula/KVCUtils.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QThread>

#include <cmath>

namespace kx {
namespace {

// Without an error the result is a text that no expected message equals, so a missing error fails
// the comparison. Only Exception and its descendants are caught; anything else leaves the function
// and fails the test.
template <class F>
QString MessageOf(F&& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

TEST(InterpolateLinearTest, CurveAndErrors)
{
    const std::vector<double> x{10, 20, 30};
    const std::vector<double> y{1, 2, 4};
    // 15 lies halfway between 10 and 20, so the result lies halfway between 1 and 2. Both ends of
    // the grid belong to the range.
    EXPECT_DOUBLE_EQ(InterpolateLinear(15, x, y), 1.5);
    EXPECT_DOUBLE_EQ(InterpolateLinear(20, x, y), 2.0);
    EXPECT_DOUBLE_EQ(InterpolateLinear(25, x, y), 3.0);
    EXPECT_DOUBLE_EQ(InterpolateLinear(10, x, y), 1.0);
    EXPECT_DOUBLE_EQ(InterpolateLinear(30, x, y), 4.0);
    // A vertical step: the grid point takes the left interval.
    EXPECT_DOUBLE_EQ(InterpolateLinear(20, std::vector<double>{10, 20, 20, 30}, std::vector<double>{0, 1, 5, 6}), 1.0);
    const QString outOfRange = QStringLiteral("Temperature value out of range.");
    EXPECT_EQ(MessageOf([&] { InterpolateLinear(31, x, y); }), outOfRange);
    EXPECT_EQ(MessageOf([&] { InterpolateLinear(9.999, x, y); }), outOfRange);
    // NaN fails every comparison, so a check that only asks for "too small" or "too large" would
    // let it through.
    EXPECT_EQ(MessageOf([&] { InterpolateLinear(std::nan(""), x, y); }), outOfRange);
    // A single point spans no interval, so even its own x value is out of range.
    EXPECT_EQ(MessageOf([&] { InterpolateLinear(10, std::vector<double>{10}, std::vector<double>{1}); }), outOfRange);
    EXPECT_EQ(MessageOf([&] { InterpolateLinear(15, x, std::vector<double>{1, 2}); }),
              QStringLiteral("xValues and yValues arrays must have the same length."));
}

// Row 0: X axis 0, 10, 20; column 0: Y axis 100, 200.
class InterpolateTable2DTest : public ::testing::Test {
protected:
    std::vector<std::vector<double>> table{{0, 0, 10, 20}, {100, 1, 2, 3}, {200, 5, 6, 9}};
    double At(double X, double Y) const
    {
        // The counts 3 and 4 include the axis row and the axis column. The first index is the row
        // (Y), the second the column (X), so At(20, 200) reads table[2][3].
        return InterpolateTable2D(X, Y, 3, 4, [this](int i, int j) { return table[i][j]; });
    }
};

TEST_F(InterpolateTable2DTest, BilinearWithEdges)
{
    EXPECT_DOUBLE_EQ(At(0, 100), 1);
    EXPECT_DOUBLE_EQ(At(20, 200), 9);
    EXPECT_DOUBLE_EQ(At(5, 100), 1.5);
    // The middle of a cell is the mean of its four corners, here 20 / 4 = 5.
    EXPECT_DOUBLE_EQ(At(15, 150), (2 + 3 + 6 + 9) / 4.0);
    // Below the first X: along Y on the first column.
    EXPECT_DOUBLE_EQ(At(-5, 150), 3);
    // Beyond both axes: the corner.
    EXPECT_DOUBLE_EQ(At(99, 999), 9);
    EXPECT_DOUBLE_EQ(At(10, 50), 2);
    EXPECT_TRUE(std::isnan(At(std::nan(""), 150)));
    // With one row there is only the X axis and no data to interpolate.
    EXPECT_THROW(InterpolateTable2D(1, 1, 1, 4, [](int, int) { return 0.0; }), Exception);
}

TEST(FinanceTest, AnnuityPowerRamp)
{
    // The rate is in percent: 0.05 / (1 - 1.05^-20) = 0.0802426.
    EXPECT_NEAR(AnnuityFactor(5, 20), 0.0802426, 1e-7);
    // At rate 0 that formula becomes 0 / 0, so the even share 1 / 20 is returned. Zero years give
    // 0.
    EXPECT_DOUBLE_EQ(AnnuityFactor(0, 20), 0.05);
    EXPECT_EQ(AnnuityFactor(5, 0), 0.0);
    EXPECT_EQ(FloatPower(2, 10), 1024.0);
    EXPECT_EQ(FloatPower(2, -2), 0.25);
    EXPECT_EQ(FloatPower(-3, 3), -27.0);
    EXPECT_EQ(FloatPower(0, 0), 1.0);
    // Zero to a negative power gives 0 here, where std::pow would give infinity.
    EXPECT_EQ(FloatPower(0, -1), 0.0);
    EXPECT_NEAR(FloatPower(1.05, 20), std::pow(1.05, 20), 1e-13);
    EXPECT_DOUBLE_EQ(FloatPower(9, 0.5), 3.0);
    EXPECT_TRUE(std::isnan(FloatPower(-8, 1.0 / 3)));
    EXPECT_TRUE(std::isnan(FloatPower(2, std::nan(""))));
    EXPECT_EQ(RampValue(1, 2, 4), 0.0);
    // (3 - 2) / (4 - 2) = 0.5; before the start the ramp is 0 and from the end on it is 1.
    EXPECT_EQ(RampValue(3, 2, 4), 0.5);
    EXPECT_EQ(RampValue(4, 2, 4), 1.0);
}

TEST(KWKGTest, RatesByVersionAndKind)
{
    // The rate is the mean over the tiers that the size fills: 0.05 * 80 + 0.05 * 60 + 0.15 * 50 +
    // 0.75 * 44 = 47.5, divided by 1 MW.
    EXPECT_DOUBLE_EQ(CalcKWKG2020(1.0, 50, 0), 47.5);
    EXPECT_EQ(CalcKWKG2023(0.03, 50, 0), 160.0);
    EXPECT_EQ(CalcKWKG2020(0.03, 50, 0), 80.0);
    EXPECT_EQ(CalcKWKG2023(0.03, 50, 2), 80.0);
    for (int8_t kind = 0; kind <= 3; ++kind) {
        EXPECT_EQ(CalcKWKG2017(1.0, 0, kind), 0.0);
        // The mean divides by the size, so size 0 needs its own answer, which is 0 for each kind.
        EXPECT_EQ(CalcKWKG2023(0.0, 50, kind), 0.0);
    }
    // Kinds outside 0 to 3 give 0 and raise no error.
    EXPECT_EQ(CalcKWKG2020(1.0, 50, 4), 0.0);
    EXPECT_EQ(CalcKWKG2020(1.0, 50, -1), 0.0);
    // Self-supply: a mixed rate up to 0.1 MW, nothing from there on.
    EXPECT_DOUBLE_EQ(CalcKWKG2017(0.08, 50, 1), (0.05 * 40 + 0.03 * 30) / 0.08);
    EXPECT_EQ(CalcKWKG2023(0.1, 50, 1), 0.0);
    // Above 2 MW the versions differ in the last tier.
    const double head = 0.05 * 80 + 0.05 * 60 + 0.15 * 50 + 1.75 * 44;
    EXPECT_DOUBLE_EQ(CalcKWKG2017(4.0, 50, 0), (head + 2 * 31) / 4);
    EXPECT_DOUBLE_EQ(CalcKWKG2023(4.0, 50, 0), (head + 2 * 34) / 4);
    EXPECT_DOUBLE_EQ(CalcKWKG2017(3.0, 50, 3), (0.05 * 54.1 + 0.05 * 40 + 0.15 * 40 + 1.75 * 24 + 1 * 10) / 3);
    EXPECT_DOUBLE_EQ(CalcKWKG2020(3.0, 50, 3), (0.05 * 54.1 + 0.05 * 40 + 0.15 * 40 + 1.75 * 24 + 1 * 18) / 3);
    EXPECT_DOUBLE_EQ(CalcKWKG2020(0.2, 50, 2), (0.05 * 40 + 0.05 * 30 + 0.1 * 20) / 0.2);
}

// Saves the process-wide format settings before replacing them, so that TearDown restores them
// even after a failed assertion. The aliases below reuse this fixture under suite names of their
// own.
class ProcessSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FSaved = FormatSettings();
        SetFormatSettings(TFormatSettings::EnUS());
    }
    void TearDown() override { SetFormatSettings(FSaved); }
    TFormatSettings FSaved;
};

using VariantsEqualTest = ProcessSettingsTest;

TEST_F(VariantsEqualTest, AcrossNumbersAndStrings)
{
    EXPECT_TRUE(VariantsEqual(QVariant(1), QVariant(1.0)));
    EXPECT_FALSE(VariantsEqual(QVariant(1), QVariant(2)));
    // A string compared with a number is converted by the current format settings, and blanks
    // around it are ignored. Two strings are compared as text, with case.
    EXPECT_TRUE(VariantsEqual(QVariant(QStringLiteral("2.5")), QVariant(2.5)));
    EXPECT_TRUE(VariantsEqual(QVariant(7), QVariant(QStringLiteral(" 7 "))));
    EXPECT_TRUE(VariantsEqual(QVariant(QStringLiteral("abc")), QVariant(QStringLiteral("abc"))));
    EXPECT_FALSE(VariantsEqual(QVariant(QStringLiteral("abc")), QVariant(QStringLiteral("ABC"))));
    // True counts as -1 when compared with a number.
    EXPECT_TRUE(VariantsEqual(QVariant(true), QVariant(-1)));
    EXPECT_TRUE(VariantsEqual(QVariant(), QVariant(0)));
    EXPECT_TRUE(VariantsEqual(QVariant(QString()), QVariant()));
    EXPECT_TRUE(VariantsEqual(QVariant(), QVariant()));
    // Null differs from an unset variant: it equals another null but neither 0 nor an unset value,
    // whereas the unset one equals 0 and the empty string.
    const QVariant null = QVariant::fromValue(nullptr);
    EXPECT_TRUE(VariantsEqual(null, null));
    EXPECT_FALSE(VariantsEqual(null, QVariant(0)));
    EXPECT_FALSE(VariantsEqual(QVariant(), null));
    EXPECT_THROW(VariantsEqual(QVariant(QStringLiteral("abc")), QVariant(1)), EConvertError);
    // With the Danish decimal comma "2,5" is the number and "2.5" raises an error, so the same
    // stored text can compare differently under other settings.
    SetFormatSettings(TFormatSettings::DaDK());
    EXPECT_TRUE(VariantsEqual(QVariant(QStringLiteral("2,5")), QVariant(2.5)));
    EXPECT_THROW(VariantsEqual(QVariant(QStringLiteral("2.5")), QVariant(2.5)), EConvertError);
}

using DateHelpersTest = ProcessSettingsTest;

TEST_F(DateHelpersTest, ComparisonsAndMonths)
{
    const TDateTime a = EncodeDateTime(2025, 3, 1, 10, 0, 0, 0);
    // Differences below half a millisecond count as the same moment, so such a time is neither
    // before nor after the other.
    EXPECT_TRUE(IsSameDateTime(a, a + 0.4 * OneMillisecond));
    EXPECT_TRUE(IsDateTimeAtOrAfter(a, a - 0.4 * OneMillisecond));
    EXPECT_FALSE(IsDateTimeBefore(a - 0.4 * OneMillisecond, a));
    EXPECT_TRUE(IsDateTimeBefore(a - OneMillisecond, a));
    EXPECT_FALSE(IsDateTimeAtOrAfter(a - OneMillisecond, a));
    EXPECT_TRUE(IsDateTimeBefore(-1.25, -1.75));  // 06:00 before 18:00 on 1899-12-29

    // Only year and month count, not the day: 12 + 3 - 1 = 14.
    EXPECT_EQ(MonthDifference(EncodeDate(2025, 3, 15), EncodeDate(2024, 1, 31)), 14);
    EXPECT_EQ(YearDifference(EncodeDate(2025, 3, 15), EncodeDate(2024, 1, 31)), 1);
    EXPECT_EQ(YearDifference(EncodeDate(2024, 1, 1), EncodeDate(2024, 2, 1)), -1);
    EXPECT_EQ(YearDifference(EncodeDate(2023, 1, 1), EncodeDate(2024, 1, 1)), -1);
    // Years are whole steps of twelve months rounded down, not towards zero: -13 months give -2,
    // -1 month gives -1, and 11 months give 0.
    EXPECT_EQ(YearDifference(EncodeDate(2022, 12, 1), EncodeDate(2024, 1, 1)), -2);
    EXPECT_EQ(YearDifference(EncodeDate(2024, 12, 1), EncodeDate(2024, 1, 1)), 0);

    EXPECT_EQ(YearOrFiscalYearText(EncodeDate(2024, 7, 1)), QStringLiteral("2024/2025"));
    // Only 1 January names a single year, whatever the time of day; a start on any other day spans
    // two.
    EXPECT_EQ(YearOrFiscalYearText(EncodeDateTime(2024, 1, 1, 6, 0, 0, 0)), QStringLiteral("2024"));
    EXPECT_EQ(YearOrFiscalYearText(EncodeDate(2024, 1, 2)), QStringLiteral("2024/2025"));

    EXPECT_EQ(StartOfNextMonth(EncodeDateTime(2024, 12, 31, 23, 0, 0, 0)), EncodeDate(2025, 1, 1));
    EXPECT_EQ(StartOfNextMonth(EncodeDate(2024, 1, 31)), EncodeDate(2024, 2, 1));
}

TEST(RoundingTest, ValuesToSteps)
{
    EXPECT_EQ(FloorToMultiple(7.9, 2), 6.0);
    EXPECT_EQ(CeilToMultiple(6.1, 2), 8.0);
    EXPECT_EQ(FloorToMultiple(-0.5, 1), -1.0);
    // Halves go to the even multiple, so 2.5 gives 2 but 3.5 gives 4.
    EXPECT_EQ(RoundToMultiple(2.5, 1), 2.0);
    EXPECT_EQ(RoundToMultiple(3.5, 1), 4.0);
    EXPECT_EQ(RoundToMultiple(-2.5, 1), -2.0);
    // Step 0 means no rounding: the value comes back unchanged instead of being divided by zero.
    EXPECT_EQ(FloorToMultiple(3.3, 0), 3.3);
    EXPECT_EQ(RoundToMultiple(3.3, 0), 3.3);
    EXPECT_TRUE(std::isnan(CeilToMultiple(std::nan(""), 1)));
    // A grid value stays on its step although the division is one unit off.
    EXPECT_DOUBLE_EQ(CeilToMultiple(0.3, 0.1), 0.3);
    // In doubles 0.7 / 0.1 is 6.999999999999999, and a plain floor would fall a whole step to 0.6.
    EXPECT_DOUBLE_EQ(FloorToMultiple(0.7, 0.1), 0.7);
    // Quotients beyond 32 bits (seconds of a date) are counted correctly.
    const TDateTime d = EncodeDateTime(2024, 6, 1, 12, 0, 0, 0);
    // The quotient is about 3.93e9 seconds, more than a signed 32-bit integer holds.
    EXPECT_NEAR(FloorToMultiple(d + 0.4 * OneSecond, OneSecond), d, 1e-9);
}

TEST(RoundingTest, TimesOfEveryHourOfALeapYearStayOnTheirHour)
{
    const TDateTime start = EncodeDate(2024, 1, 1);
    int naiveMisses = 0;
    // 366 days of 24 hours.
    for (int h = 0; h < 8784; ++h) {
        const TDateTime hour = IncHour(start, h);
        uint16_t y, m, d, hh, n, s, z;
        DecodeDateTime(hour, y, m, d, hh, n, s, z);
        // Makes sure that the hour under test is exactly what the calendar functions encode, since
        // the comparisons below are exact.
        ASSERT_EQ(hour, EncodeDateTime(y, m, d, hh, 0, 0, 0));
        if (std::ceil(hour / OneHour) * OneHour != hour)
            ++naiveMisses;
        ASSERT_EQ(CeilToHour(hour), hour) << h;
        ASSERT_EQ(RoundToHour(hour), hour) << h;
        ASSERT_EQ(FloorTimeToMultiple(hour, OneHour), hour) << h;
        // A step of 1/96 day is a quarter of an hour, so each full hour is also one of its
        // multiples.
        ASSERT_EQ(CeilTimeToMultiple(hour, 1.0 / 96), hour) << h;
        ASSERT_EQ(CeilToHour(hour + OneSecond), IncHour(hour, 1)) << h;
        ASSERT_EQ(FloorTimeToMultiple(IncMinute(hour, 59), OneHour), hour) << h;
        // Minutes 29 and 31 avoid the exact half, which goes to the even hour and is covered in
        // the next test.
        ASSERT_EQ(RoundToHour(IncMinute(hour, 29)), hour) << h;
        ASSERT_EQ(RoundToHour(IncMinute(hour, 31)), IncHour(hour, 1)) << h;
        // The value forms keep the hour count, the result within a unit.
        ASSERT_TRUE(SameDateTime(CeilToMultiple(hour, OneHour), hour)) << h;
        ASSERT_TRUE(SameDateTime(FloorToMultiple(hour, OneHour), hour)) << h;
    }
    // The fixture does show the fault of dividing raw doubles.
    EXPECT_GT(naiveMisses, 0);
}

TEST(RoundingTest, TimeEdgeCases)
{
    const TDateTime day = EncodeDate(2025, 5, 5);
    EXPECT_EQ(RoundToHour(day + EncodeTime(10, 30, 0, 0)), day + EncodeTime(10, 0, 0, 0));
    EXPECT_EQ(RoundToHour(day + EncodeTime(11, 30, 0, 0)), day + EncodeTime(12, 0, 0, 0));
    EXPECT_EQ(CeilToHour(day + EncodeTime(10, 0, 1, 0)), day + EncodeTime(11, 0, 0, 0));
    // One millisecond past 23:00 rounds up across midnight to the next day.
    EXPECT_EQ(CeilToHour(day + EncodeTime(23, 0, 0, 1)), day + 1);
    // Before 1899-12-30: the hours of 29 December.
    EXPECT_EQ(CeilToHour(EncodeDateTime(1899, 12, 29, 5, 10, 0, 0)), EncodeDateTime(1899, 12, 29, 6, 0, 0, 0));
    EXPECT_EQ(FloorTimeToMultiple(EncodeDateTime(1899, 12, 29, 5, 10, 0, 0), OneHour),
              EncodeDateTime(1899, 12, 29, 5, 0, 0, 0));
    // Weeks count from 1899-12-30 (a Saturday), as the value form does.
    EXPECT_EQ(FloorTimeToMultiple(EncodeDate(2024, 1, 3), 7), FloorToMultiple(EncodeDate(2024, 1, 3), 7));
    // 3 January 2024 is day 45294; the multiple of 7 below it is 45290, Saturday 30 December 2023,
    // and Saturday is day 7.
    EXPECT_EQ(DayOfWeek(FloorTimeToMultiple(EncodeDate(2024, 1, 3), 7)), 7);
    // A negative step floors and ceils by the quotient, as the value form does.
    EXPECT_EQ(FloorTimeToMultiple(day + 0.3, -OneHour * 6), FloorToMultiple(day + 0.3, -OneHour * 6));
    EXPECT_EQ(CeilTimeToMultiple(day + 0.3, -OneHour * 6), CeilToMultiple(day + 0.3, -OneHour * 6));
    EXPECT_EQ(CeilTimeToMultiple(day + 0.3, 0), day + 0.3);
    EXPECT_TRUE(std::isnan(RoundToHour(std::nan(""))));
}

TEST(DuplicateTimesTest, AdjacentAndAll)
{
    TDateTimeAr a{1, 1, 2, 1};
    RemoveAdjacentDuplicateTimes(a);
    EXPECT_EQ(a, (TDateTimeAr{1, 2, 1}));
    TDateTimeAr b{1, 1, 2, 1};
    RemoveDuplicateTimes(b);
    EXPECT_EQ(b, (TDateTimeAr{1, 2}));
    // Adjacent: each element against its neighbour in the original array.
    const TDateTime t = 45000;
    // The steps from t to +0.4 ms and on to +0.8 ms are equally long, yet only the first counts as
    // a repeat, since 0.8 ms falls to the next millisecond.
    TDateTimeAr c{t, t + 0.4 * OneMillisecond, t + 0.8 * OneMillisecond, t + 0.8 * OneMillisecond};
    RemoveAdjacentDuplicateTimes(c);
    EXPECT_EQ(c, (TDateTimeAr{t, t + 0.8 * OneMillisecond}));
    TDateTimeAr empty;
    RemoveAdjacentDuplicateTimes(empty);
    RemoveDuplicateTimes(empty);
    EXPECT_TRUE(empty.empty());
    // All: relative tolerance, at least 1E-12 days.
    TDateTimeAr d{t, 3, t + 1e-8, 0, 1e-13, 5e-12, 3 + 2e-12, 3 + 4e-12};
    RemoveDuplicateTimes(d);
    EXPECT_EQ(d, (TDateTimeAr{t, 3, 0, 5e-12, 3 + 4e-12}));
    // NaN equals nothing, itself included, so both stay.
    TDateTimeAr n{std::nan(""), std::nan(""), 1};
    RemoveDuplicateTimes(n);
    EXPECT_EQ(n.size(), 3u);
}

TEST(SimulatedTimeTest, TestModeAndFileStamp)
{
    EXPECT_FALSE(IsSimulatedTime());
    // With both switches off the real clock is read; a minute's slack absorbs a slow machine.
    EXPECT_LE(MilliSecondsBetween(CurrentOrSimulatedTime(), Now()), 60000);
    SimulatedNow = EncodeDateTime(2030, 1, 1, 8, 0, 0, 0);
    SimulatedTimeTestMode = true;
    EXPECT_TRUE(IsSimulatedTime());
    EXPECT_EQ(CurrentOrSimulatedTime(), EncodeDateTime(2030, 1, 1, 8, 0, 0, 0));
    SimulatedTimeTestMode = false;
    // Either switch alone is enough to return the simulated time.
    SimulatedTimeFileStamp = true;
    EXPECT_EQ(CurrentOrSimulatedTime(), EncodeDateTime(2030, 1, 1, 8, 0, 0, 0));
    SimulatedTimeFileStamp = false;
    EXPECT_FALSE(IsSimulatedTime());
}

TEST(OperatingSystemTest, StartProcessRunsDetachedWithoutShell)
{
    const QString folder = test::NewTempFolder(QStringLiteral("start"));
    // The blank and the semicolon must stay part of one file name. A file "x" in the working
    // folder would show that the name had been split into a second command.
    const QString target = folder + QStringLiteral("/a b;touch x");
    StartProcess(QStringLiteral("touch \"%1\"").arg(target));
    // The process runs detached and reports nothing back, so the test polls for its file up to the
    // time limit.
    for (int i = 0; i < test::WaitLimitMs / 50 && !QFile::exists(target); ++i)
        QThread::msleep(50);
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("x"))));
    StartProcess(QString());                                   // nothing to start
    StartProcess(QStringLiteral("/nonexistent/program arg"));  // not reported
    (void)InternetConnected();                                 // answers without a network, too
}

}  // namespace
}  // namespace kx
