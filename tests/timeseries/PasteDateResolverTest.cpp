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
    EXPECT_EQ(r.dates[1], EncodeDate(2024, 3, 1));

    // The locale's first failure is reported.
    r = Resolve({"1/2/2024", "x", "1/4/2024", "1/5/2024", "zz"}, us);
    EXPECT_EQ(r.result, pdrNoFormat);
    EXPECT_EQ(r.badRow, 1);
}

TEST(PasteDateResolver, OrderAndSteps)
{
    std::vector<TDateTime> d;
    for (int i = 0; i < 250; ++i) d.push_back(i);
    std::swap(d[10], d[11]);
    std::swap(d[100], d[101]);
    EXPECT_TRUE(IsMostlyOrdered(d));
    std::vector<TDateTime> d99;
    for (int i = 0; i < 99; ++i) d99.push_back(i);
    std::swap(d99[10], d99[11]);
    EXPECT_FALSE(IsMostlyOrdered(d99));
    std::vector<TDateTime> down(d99.rbegin(), d99.rend());
    std::sort(down.rbegin(), down.rend());
    EXPECT_TRUE(IsMostlyOrdered(down));
    EXPECT_TRUE(HasRegularStep(down));

    // Monthly from 31 January: clamped days, measured from the first date.
    EXPECT_TRUE(HasRegularStep({EncodeDate(2024, 1, 31), EncodeDate(2024, 2, 29), EncodeDate(2024, 3, 31),
                                EncodeDate(2024, 4, 30)}));
    EXPECT_FALSE(HasRegularStep({EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 2), EncodeDate(2024, 1, 4)}));
    EXPECT_TRUE(HasRegularStep({EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 4)}));

    EXPECT_EQ(DetectDateSeparator({"  ", " 2024-01-05T00:00"}, '/'), QChar('-'));
    EXPECT_EQ(DetectDateSeparator({"20240105 00:00"}, '/'), QChar('/'));
    EXPECT_EQ(DetectDateSeparator({"", " "}, '.'), QChar('.'));
    EXPECT_EQ(BuildDateFormat("ymd", '-'), "yyyy-mm-dd");
}
