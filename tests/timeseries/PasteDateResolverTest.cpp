/*
 * Tests how pasted date texts become dates: ResolvePastedDates tries the format settings passed
 * in, then other orders of day, month and year, and reports the outcome, the format and the first
 * unreadable row. Resolve collects those outputs for the test bodies. The last test checks the
 * helper functions for order, step, separator and format by themselves.
 */
#include "timeseries/PasteDateResolver.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace kx;

namespace {

struct Resolved {
    TPasteDateResult result;
    QString format;
    int32_t badRow;
    std::vector<TDateTime> dates;
};

Resolved Resolve(const QStringList& texts, const TFormatSettings& fs)
{
    Resolved r;
    // Neither -1, which stands for no bad row, nor a row index, so a call that leaves it unwritten
    // shows up.
    r.badRow = -7;
    r.result = ResolvePastedDates(texts, std::vector<double>(size_t(texts.size()), 0.0), fs, r.dates, r.format, r.badRow);
    return r;
}

QStringList HourlyLines(const QString& pattern, int n)
{
    QStringList out;
    for (int h = 0; h < n; ++h) out << pattern.arg(h, 2, 10, QLatin1Char('0'));
    return out;
}

TFormatSettings YearFirst()
{
    TFormatSettings fs = TFormatSettings::EnUS();
    fs.ShortDateFormat = "yyyy-mm-dd";
    fs.DateSeparator = '-';
    return fs;
}

}  // namespace

TEST(PasteDateResolver, Cases)
{
    const TFormatSettings us = TFormatSettings::EnUS();
    Resolved r = Resolve({}, us);
    EXPECT_EQ(r.result, pdrSystemFormat);
    EXPECT_TRUE(r.dates.empty());
    EXPECT_EQ(r.badRow, -1);

    r = Resolve(HourlyLines("1/13/2024 %1:00", 5), us);
    EXPECT_EQ(r.result, pdrSystemFormat);
    EXPECT_EQ(r.dates[1], EncodeDateTime(2024, 1, 13, 1, 0, 0, 0));

    r = Resolve(HourlyLines("13.01.2024 %1:00", 5), us);
    EXPECT_EQ(r.result, pdrOtherFormat);
    EXPECT_EQ(r.format, "dd.mm.yyyy");
    EXPECT_EQ(r.dates[4], EncodeDateTime(2024, 1, 13, 4, 0, 0, 0));

    // Day and month equal: the other orders change nothing and are not offered.
    r = Resolve({"1/1/2024", "2/2/2024", "3/3/2024"}, us);
    EXPECT_EQ(r.result, pdrSystemFormat);

    // Both readings regular: the earlier candidate wins.
    r = Resolve({"01.02.2024", "01.03.2024", "01.04.2024"}, YearFirst());
    EXPECT_EQ(r.result, pdrOtherFormat);
    EXPECT_EQ(r.format, "dd.mm.yyyy");
    // Day first reads 1 February, 1 March and 1 April, a monthly step; month first would read 2, 3
    // and 4 January, a daily one, and give 3 January here.
    EXPECT_EQ(r.dates[1], EncodeDate(2024, 3, 1));

    // The locale's first failure is reported.
    r = Resolve({"1/2/2024", "x", "1/4/2024", "1/5/2024", "zz"}, us);
    EXPECT_EQ(r.result, pdrNoFormat);
    // Rows count from zero: "x" is row 1, and the later "zz" in row 4 is not the one reported.
    EXPECT_EQ(r.badRow, 1);
}

// A short date format that spells the month ("d MMM yyyy", as the table and "Copy all"
// write dates under the C locale) reads its own dates back, the day-first order kept.
TEST(PasteDateResolver, DatesWithTheMonthsNameReadAsTheyAreWritten)
{
    TFormatSettings fs = TFormatSettings::EnUS();
    fs.ShortDateFormat = "d MMM yyyy";
    fs.DateSeparator = '/';
    QStringList texts;
    for (int d = 1; d <= 3; ++d) texts << DateToStr(EncodeDate(2027, 2, d), fs) + " 06:00:00";
    ASSERT_EQ(texts[0], "1 Feb 2027 06:00:00");
    Resolved r = Resolve(texts, fs);
    EXPECT_EQ(r.result, pdrSystemFormat);
    ASSERT_EQ(r.dates.size(), 3u);
    EXPECT_EQ(r.dates[2], EncodeDateTime(2027, 2, 3, 6, 0, 0, 0));
    // The hyphens stand in the format itself, while DateSeparator is still '/'.
    fs.ShortDateFormat = "dd-MMMM-yyyy";
    r = Resolve({DateToStr(EncodeDate(2027, 12, 24), fs)}, fs);
    ASSERT_EQ(r.result, pdrSystemFormat) << DateToStr(EncodeDate(2027, 12, 24), fs).toStdString();
    EXPECT_EQ(r.dates[0], EncodeDate(2027, 12, 24));
    EXPECT_EQ(Resolve({"24-Foo-2027"}, fs).result, pdrNoFormat);
}

TEST(PasteDateResolver, OrderAndSteps)
{
    std::vector<TDateTime> d;
    for (int i = 0; i < 250; ++i) d.push_back(i);
    // Two swapped pairs in 250 values pass, while a single one in 99 fails below, so the lengths
    // matter as much as the swaps.
    std::swap(d[10], d[11]);
    std::swap(d[100], d[101]);
    EXPECT_TRUE(IsMostlyOrdered(d));
    std::vector<TDateTime> d99;
    for (int i = 0; i < 99; ++i) d99.push_back(i);
    std::swap(d99[10], d99[11]);
    EXPECT_FALSE(IsMostlyOrdered(d99));
    std::vector<TDateTime> down(d99.rbegin(), d99.rend());
    // Sorting through reverse iterators gives descending order, 98 down to 0, and removes the swap
    // copied from d99.
    std::sort(down.rbegin(), down.rend());
    EXPECT_TRUE(IsMostlyOrdered(down));
    EXPECT_TRUE(HasRegularStep(down));

    // Monthly from 31 January: clamped days, measured from the first date.
    EXPECT_TRUE(HasRegularStep({EncodeDate(2024, 1, 31), EncodeDate(2024, 2, 29), EncodeDate(2024, 3, 31),
                                EncodeDate(2024, 4, 30)}));
    // Steps of 1 and 2 days differ; the two dates on the next line have only one step, so nothing
    // can contradict it.
    EXPECT_FALSE(HasRegularStep({EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 2), EncodeDate(2024, 1, 4)}));
    EXPECT_TRUE(HasRegularStep({EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 4)}));

    EXPECT_EQ(DetectDateSeparator({"  ", " 2024-01-05T00:00"}, '/'), QChar('-'));
    // The date's digits have no separator between them, and the space and colon of the time do not
    // count, so the fallback is returned.
    EXPECT_EQ(DetectDateSeparator({"20240105 00:00"}, '/'), QChar('/'));
    EXPECT_EQ(DetectDateSeparator({"", " "}, '.'), QChar('.'));
    EXPECT_EQ(BuildDateFormat("ymd", '-'), "yyyy-mm-dd");
}
