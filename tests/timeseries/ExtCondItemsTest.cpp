/*
 * Checks the external-conditions item, the cycle period type and the index data on their own,
 * without a document tree around them. The tests drive objects through their setters and compare
 * getters, status values, streamed bytes or files. Questions that reach outside an object go
 * through the shared table behind ExtCondServices(), into which some tests put lambdas. Many
 * assertions build on state left by the lines above them, so the order of steps inside a test
 * matters.
 */
#include "timeseries/CycleGeneratorData.h"
#include "timeseries/EcoIndexData.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondServices.h"

#include "document/KVSubData.h"
#include "document/ObjectStreaming.h"
#include "platform/stream/Streams.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace kx;

namespace {

struct ExtCondItems : ::testing::Test {
    void SetUp() override
    {
        RegisterSubDataClasses();
        RegisterExtCondClasses();
        ExtCondServices() = {};
    }
    // Emptying the table again matters because IndexValidation installs a lambda that captures
    // locals by reference; left in place, it would refer to objects that died with the test.
    void TearDown() override { ExtCondServices() = {}; }
};

template <class T>
void RoundTrip(T& source, T& back)
{
    TMemoryStream s;
    WriteObjectToStream(s, source);
    s.SetPosition(0);
    ReadObjectFromStream(s, back, true);
}

// Takes the day before the month, the reverse of EncodeDate: 3, 4 is 3 April. The returned
// reference is the entry inside the collection, so callers can go on to set its type or offset.
THolyDay& AddHoliday(THolyDayColl& c, const char* name, int day, int month)
{
    THolyDay& h = c.Add();
    h.SetName(name);
    h.SetDay(day);
    h.SetMonth(month);
    return h;
}

}  // namespace

TEST_F(ExtCondItems, NewItemDefaultsAndPeriod)
{
    TExtCond e;
    EXPECT_EQ(e.HolyDaysType(), hdtNone);
    EXPECT_EQ(e.HolyDays().Count(), 0);
    EXPECT_FALSE(e.TimeZone().isEmpty());
    EXPECT_TRUE(e.NeedUpdateNow);  // the constructor sets the zone through its setter
    const int year = YearOf(Date());
    EXPECT_EQ(e.GetCalcStart(), EncodeDate(year, 1, 1));
    EXPECT_EQ(e.GetCalcEnd(), EncodeDate(year + 1, 1, 1));
    EXPECT_EQ(e.MonthsInCalculationNew, 0);
    // The constructor does not derive the month count: it reads 0 until this call computes 12 from
    // the default period.
    e.UpdateMonthsInCalculation();
    EXPECT_EQ(e.MonthsInCalculationNew, 12);
    e.CalcYear = 2030;
    EXPECT_EQ(e.GetCalcStart(), EncodeDate(2030, 1, 1));

    e.SetCalcStart(EncodeDate(2024, 1, 1));
    struct {
        TDateTime end;
        int months;
    } cases[] = {{EncodeDate(2024, 2, 1), 1}, {EncodeDate(2024, 2, 2), 2}, {EncodeDate(2025, 1, 1), 12},
                 {EncodeDate(2025, 1, 15), 13}, {EncodeDateTime(2025, 1, 1, 0, 0, 0, 1), 13},
                 {EncodeDate(2023, 1, 1), 1}};
    // A started month counts in full, and an end before the start still gives 1. From 1 January
    // 2024, an end of 1 February gives 1, 2 February gives 2, and one millisecond past 1 January
    // 2025 gives 13. SetCalcEnd refreshes the count itself.
    for (const auto& c : cases) {
        e.SetCalcEnd(c.end);
        EXPECT_EQ(e.MonthsInCalculationNew, c.months) << DateTimeToStr(c.end).toStdString();
    }
}

TEST_F(ExtCondItems, SettersMarkCalculationChanges)
{
    TExtCond e;
    e.NeedUpdateNow = false;
    e.SetCalcChanged(false);
    e.SetHolidayGermanState(gshSachsen);  // calculation-changed only
    EXPECT_TRUE(e.GetCalcChanged());
    EXPECT_FALSE(e.NeedUpdateNow);
    e.SetCalcChanged(false);
    e.SetHolyDaysType(hdtNone);  // equal: nothing
    EXPECT_FALSE(e.GetCalcChanged());
    e.SetHolyDaysType(hdtGerman);
    EXPECT_TRUE(e.NeedUpdateNow);

    // Holiday flags join the item's.
    e.SetChanged(false);
    EXPECT_FALSE(e.GetChanged());
    AddHoliday(e.HolyDays(), "X", 1, 1);
    EXPECT_TRUE(e.GetChanged());
    EXPECT_TRUE(e.GetLNeedUpdateNow());
    // Clearing has to reach down into the holidays too, or GetChanged would keep returning true
    // because of the new entry.
    e.SetChanged(false);
    EXPECT_FALSE(e.GetChanged());
}

TEST_F(ExtCondItems, HolidayRulesOfTheItem)
{
    TExtCond e;
    QString name;
    EXPECT_FALSE(e.DateIsHolyday(EncodeDate(2024, 12, 25), name));
    e.SetHolyDaysType(hdtInput);
    AddHoliday(e.HolyDays(), "Eve", 24, 12);
    AddHoliday(e.HolyDays(), "Second", 24, 12);
    THolyDay& easterish = AddHoliday(e.HolyDays(), "Offset", 3, 4);
    easterish.SetHolyDayType(hdOffsetFromEastern);
    easterish.SetEasternOffset(5);  // not evaluated: day and month count
    for (int y : {1999, 2024, 2100}) {
        ASSERT_TRUE(e.DateIsHolyday(EncodeDate(y, 12, 24), name));
        EXPECT_EQ(name, "Eve");
    }
    EXPECT_TRUE(e.DateIsHolyday(EncodeDate(2024, 4, 3), name));
    EXPECT_EQ(name, "Offset");
    // From here the built-in rules decide. 2 January and 6 January are not in the entered list, so
    // a match must come from the selected country and state.
    e.SetHolyDaysType(hdtBritish);
    e.SetHolidayBritishState(gbhScotland);
    EXPECT_TRUE(e.DateIsHolyday(EncodeDate(2024, 1, 2), name));
    e.SetHolyDaysType(hdtGerman);
    e.SetHolidayGermanState(gshBayern);
    EXPECT_TRUE(e.DateIsHolyday(EncodeDate(2024, 1, 6), name));
    EXPECT_EQ(name, "Epiphany");
}

TEST_F(ExtCondItems, StreamsWithExplicitPeriodAndEnumNames)
{
    TExtCond e;
    e.SetDataName("External conditions");
    e.SetHolyDaysType(hdtGerman);
    e.SetHolidayGermanState(gshThüringen);
    e.SetHolidayBritishState(gbhNortherIreland);
    e.SetTimeZone("Romance Standard Time");
    TTZIPersistent z;
    TTZI tzi;
    tzi.Bias = -60;
    tzi.DaylightBias = -60;
    // Year 0 makes this a yearly rule in the Windows layout: month 10, weekday 0 for Sunday, day 5
    // for the last one in the month, hour 3. The next line likewise means the last Sunday of March
    // at 2.
    tzi.StandardDate = {0, 10, 0, 5, 3, 0, 0, 0};
    tzi.DaylightDate = {0, 3, 0, 5, 2, 0, 0, 0};
    z.SetTimeZoneInfo(tzi);
    e.SetTimeZoneInfo(z);
    AddHoliday(e.HolyDays(), "Eve", 24, 12);
    TMemoryStream s;
    WriteObjectToStream(s, e);
    const QByteArray bytes = s.Bytes();
    // The default period depends on today's date. Writing it out pins the dates, so an item loaded
    // in a later year keeps the period it was saved with.
    EXPECT_TRUE(bytes.contains("CalcStart"));  // never set, still written
    EXPECT_TRUE(bytes.contains("CalcEnd"));
    // Enum values are stored by identifier, so renaming one, or just changing its spelling,
    // changes the stored form.
    EXPECT_TRUE(bytes.contains(QString::fromUtf8("gshThüringen").toUtf8()));
    EXPECT_TRUE(bytes.contains("gbhNortherIreland"));
    EXPECT_FALSE(bytes.contains("CalcPeriodType"));

    TExtCond back;
    // Emptied so that the zone compared below must come from the stream and not from the
    // constructor's default.
    back.SetTimeZone("");
    s.SetPosition(0);
    ReadObjectFromStream(s, back, true);
    EXPECT_EQ(back.GetCalcStart(), e.GetCalcStart());
    EXPECT_EQ(back.GetCalcEnd(), e.GetCalcEnd());
    EXPECT_EQ(back.MonthsInCalculationNew, 12);
    EXPECT_EQ(back.HolidayGermanState(), gshThüringen);
    EXPECT_EQ(back.HolidayBritishState(), gbhNortherIreland);
    EXPECT_EQ(back.TimeZone(), "Romance Standard Time");
    EXPECT_EQ(back.TZI(), tzi);
    ASSERT_EQ(back.HolyDays().Count(), 1);
    EXPECT_EQ(back.HolyDays()[0].Name(), "Eve");

    // An empty zone is not written.
    TExtCond empty;
    empty.SetTimeZone("");
    TMemoryStream s2;
    WriteObjectToStream(s2, empty);
    // The byte after the name keeps the search from hitting a longer property name that begins
    // with the same letters.
    EXPECT_FALSE(s2.Bytes().contains("TimeZone\x06"));

    // Assignment copies the rule data, not CalcYear.
    e.CalcYear = 2001;
    TExtCond copy;
    copy.Assign(e);
    EXPECT_EQ(copy.TimeZone(), e.TimeZone());
    EXPECT_EQ(copy.TZI(), tzi);
    EXPECT_EQ(copy.HolyDays().Count(), 1);
    EXPECT_EQ(copy.HolidayGermanState(), gshThüringen);
    EXPECT_EQ(copy.CalcYear, 0);
}

TEST_F(ExtCondItems, HolidayFilesRoundTrip)
{
    const QString file = QDir(test::NewTempFolder("hod")).filePath("days.hod");
    TExtCond e;
    AddHoliday(e.HolyDays(), "Eve", 24, 12);
    THolyDay& o = AddHoliday(e.HolyDays(), "Offset", 3, 4);
    o.SetHolyDayType(hdOffsetFromEastern);
    o.SetEasternOffset(-2);
    e.SaveHoliDays(file);

    TExtCond back;
    back.SetHolyDaysType(hdtDanish);
    back.LoadHoliDays(file);
    EXPECT_EQ(back.HolyDaysType(), hdtInput);
    ASSERT_EQ(back.HolyDays().Count(), 2);
    EXPECT_EQ(back.HolyDays()[1].Name(), "Offset");
    EXPECT_EQ(back.HolyDays()[1].HolyDayType(), hdOffsetFromEastern);
    EXPECT_EQ(back.HolyDays()[1].EasternOffset(), -2);
    EXPECT_EQ(back.HolyDays()[1].Day(), 3);
    EXPECT_EQ(back.HolyDays()[1].Month(), 4);

    // An empty list still switches to the user's list.
    TExtCond none;
    none.SaveHoliDays(file);
    back.SetHolyDaysType(hdtBritish);
    // The object still holds two entries from the first load. Ending with 0 shows that a load
    // replaces the list and does not append.
    back.LoadHoliDays(file);
    EXPECT_EQ(back.HolyDaysType(), hdtInput);
    EXPECT_EQ(back.HolyDays().Count(), 0);
}

TEST_F(ExtCondItems, Validation)
{
    // An end of 0 leaves the end unset. The limits are inclusive: 1 January 1900 passes and the
    // day before fails, biases of 1500 and -1500 pass while 1501 and -1501 fail. An end equal to
    // the start is an error only in the row where the operation module is selected.
    struct Case {
        TDateTime start;
        int bias, dbias, sbias;
        bool operation;
        TDateTime end;
        TStatus status;
        const char* message;
    } cases[] = {
        {EncodeDate(1900, 1, 1), 0, 0, 0, false, 0, stOk, ""},
        {EncodeDate(1899, 12, 31), 0, 0, 0, false, 0, stError, "Planning period must be between year 1900 and 2100"},
        {EncodeDate(2024, 1, 1), 1500, -1500, 0, false, 0, stOk, ""},
        {EncodeDate(2024, 1, 1), 1501, 0, 0, false, 0, stError, "The project timezone is corrupt"},
        {EncodeDate(2024, 1, 1), 0, 0, -1501, false, 0, stError, "The project timezone is corrupt"},
        {EncodeDate(2024, 1, 1), 0, 0, 0, true, EncodeDate(2024, 1, 1), stError, "Calculation start time is after"},
        {EncodeDate(2024, 1, 1), 0, 0, 0, false, EncodeDate(2024, 1, 1), stOk, ""},
    };
    for (const Case& c : cases) {
        TExtCond e;
        e.SetDataName("EC");
        e.SetCalcStart(c.start);
        if (c.end > 0) e.SetCalcEnd(c.end);
        TTZI t;
        t.Bias = c.bias;
        t.DaylightBias = c.dbias;
        t.StandardBias = c.sbias;
        TTZIPersistent z;
        z.SetTimeZoneInfo(t);
        e.SetTimeZoneInfo(z);
        const bool op = c.operation;
        ExtCondServices().OperationModuleSelected = [op] { return op; };
        EXPECT_EQ(e.GetStatus(), c.status) << c.message;
        if (c.status == stError) {
            ASSERT_EQ(e.ErrorList().size(), 1);
            EXPECT_TRUE(e.ErrorList()[0].contains(c.message)) << e.ErrorList()[0].toStdString();
        }
    }
}

TEST_F(ExtCondItems, CyclePeriodDateIncluded)
{
    TPrioType p;
    // Weekdays count from Monday as 0, so 0 to 4 is Monday to Friday. The second argument of
    // DateIncluded tells whether the day is a holiday; the caller has to know that.
    p.SetDayStart(0);
    p.SetDayEnd(4);
    const TDateTime holidayMonday = EncodeDate(2024, 4, 1), sunday = EncodeDate(2024, 3, 31);
    // hdsHDExcl drops a holiday even when its weekday fits, hdsHDIncl leaves the weekday range in
    // charge, and hdsHDUncond lets a holiday in although its weekday is outside. Under the last, a
    // Sunday that is no holiday still fails the range.
    p.SetHolyDaysStatus(hdsHDExcl);
    EXPECT_FALSE(p.DateIncluded(holidayMonday, true));
    EXPECT_TRUE(p.DateIncluded(holidayMonday, false));
    p.SetHolyDaysStatus(hdsHDIncl);
    EXPECT_TRUE(p.DateIncluded(holidayMonday, true));
    EXPECT_FALSE(p.DateIncluded(sunday, true));
    p.SetHolyDaysStatus(hdsHDUncond);
    EXPECT_TRUE(p.DateIncluded(sunday, true));
    EXPECT_FALSE(p.DateIncluded(sunday, false));

    // Windows of the year, years ignored.
    p.SetDayEnd(6);
    p.SetHolyDaysStatus(hdsHDIncl);
    struct {
        TDateTime from, to, day;
        bool in;
    } windows[] = {
        {EncodeDate(2023, 11, 1), EncodeDate(2024, 2, 28), EncodeDate(2030, 1, 15), true},
        {EncodeDate(2023, 11, 1), EncodeDate(2024, 2, 28), EncodeDate(2030, 3, 1), false},
        {EncodeDate(2023, 11, 1), EncodeDate(2024, 2, 28), EncodeDate(2030, 2, 29 - 1), true},
        {EncodeDate(2023, 11, 1), EncodeDate(2024, 2, 28), EncodeDate(2030, 10, 31), false},
        {EncodeDate(2024, 3, 1), EncodeDate(2024, 10, 31), EncodeDate(2024, 11, 1), false},
        {EncodeDate(2024, 3, 1), EncodeDate(2024, 10, 31), EncodeDate(2024, 3, 1), true},
        {EncodeDate(2024, 5, 20), EncodeDate(2024, 5, 10), EncodeDate(2024, 5, 15), false},
        {EncodeDate(2024, 5, 20), EncodeDate(2024, 5, 10), EncodeDate(2024, 5, 25), false},
    };
    // Month and day are compared, both ends inclusive. November to February wraps over the new
    // year, so 15 January is in and 31 October is out. A reversed pair inside one month, 20 to 10
    // May, does not wrap: 15 and 25 May both fail. Day end 6 above opens the whole week, so the
    // window alone decides.
    for (const auto& w : windows) {
        p.SetPeriodStart(w.from);
        p.SetPeriodEnd(w.to);
        EXPECT_EQ(p.DateIncluded(w.day, false), w.in) << DateToStr(w.day).toStdString();
    }
    // No wrapping of the weekday range.
    p.SetPeriodStart(0);
    // Read as wrapping, 5 to 1 would be Saturday to Tuesday. Instead a day would need to be at
    // least 5 and at most 1, so none of the seven matches.
    p.SetDayStart(5);
    p.SetDayEnd(1);
    for (int d = 0; d < 7; ++d) EXPECT_FALSE(p.DateIncluded(EncodeDate(2024, 4, 1) + d, false));

    // Flags, priority, copy and stream form.
    p.LChanged = false;
    p.SetDayEnd(1);
    EXPECT_FALSE(p.LChanged);
    p.SetName("Peak");
    EXPECT_TRUE(p.LChanged);
    EXPECT_EQ(p.Priority({"Off", "Peak"}), 1);
    EXPECT_EQ(p.Priority({"Off"}), -1);
    TPrioType copy;
    copy.LChanged = false;
    copy.Assign(p);
    EXPECT_FALSE(copy.LChanged);
    EXPECT_EQ(copy.Name(), "Peak");
    TPrioType back;
    RoundTrip(p, back);
    EXPECT_EQ(back.DayStart(), 5);
    EXPECT_EQ(back.HolyDaysStatus(), hdsHDIncl);
    TMemoryStream s;
    WriteObjectToStream(s, p);
    EXPECT_FALSE(s.Bytes().contains("PeriodStart"));
    EXPECT_TRUE(s.Bytes().contains("HolyDaysStatus"));
}

TEST_F(ExtCondItems, IndexSeries)
{
    TIndexData ix;
    EXPECT_EQ(ix.Symbol(), "ln");
    const auto points = [&] {
        std::vector<std::pair<TDateTime, double>> out;
        for (int32_t i = 0; i < ix.CalcIndexvalues().Count(); ++i)
            out.emplace_back(ix.CalcIndexvalues().At(i).Time, ix.CalcIndexvalues().At(i).Value);
        return out;
    };
    // Constant 12 %: monthly points.
    ix.Indexvalues().InsertTimeValue(EncodeDate(2024, 1, 1), 12);
    // Both ends get a point: 1 January, 1 February and 1 March. Growth starts at 100 and compounds
    // by twelfths of a year, giving about 100.949 and 101.907.
    ix.CalculateIndexValues(EncodeDate(2024, 1, 1), EncodeDate(2024, 3, 1));
    auto p = points();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].second, 100);
    EXPECT_NEAR(p[1].second, 100 * std::pow(1.12, 1.0 / 12), 1e-9);
    EXPECT_NEAR(p[2].second, 100 * std::pow(1.12, 2.0 / 12), 1e-9);
    EXPECT_EQ(p[2].first, EncodeDate(2024, 3, 1));

    // Annual rates by date: yearly points.
    ix.SetIndexType(itAnnualIncrease);
    ix.Indexvalues().Clear();
    ix.Indexvalues().InsertTimeValue(EncodeDate(2020, 1, 1), 2);
    ix.Indexvalues().InsertTimeValue(EncodeDate(2022, 1, 1), 3);
    ix.CalculateIndexValues(EncodeDate(2020, 1, 1), EncodeDate(2024, 1, 1));
    p = points();
    // A rate applies from its date until the next entry: 2 % twice gives 102 and 104.04, then 3 %
    // from 2022 gives 107.1612 and 110.376036.
    const double expected[] = {100, 102, 104.04, 107.1612, 110.376036};
    ASSERT_EQ(p.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(p[size_t(i)].second, expected[i], 1e-9) << i;
        EXPECT_EQ(p[size_t(i)].first, EncodeDate(2020 + i, 1, 1));
    }

    // Index values: widened to the entered data; start 0 means 1900.
    ix.SetIndexType(itIndex);
    ix.Indexvalues().Clear();
    ix.Indexvalues().InsertTimeValue(EncodeDate(2019, 11, 1), 90);
    ix.Indexvalues().InsertTimeValue(EncodeDate(2020, 1, 1), 95);
    // The requested range starts in January 2020, but the first entry is from November 2019 and
    // pulls the start back, which makes four points. The value 90 holds until 95 takes over.
    ix.CalculateIndexValues(EncodeDate(2020, 1, 1), EncodeDate(2020, 2, 1));
    p = points();
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0].first, EncodeDate(2019, 11, 1));
    EXPECT_EQ(p[1].second, 90);
    EXPECT_EQ(p[2].second, 95);

    // Nothing entered: no points.
    ix.Indexvalues().Clear();
    ix.CalculateIndexValues(0, EncodeDate(2020, 1, 1));
    EXPECT_EQ(ix.CalcIndexvalues().Count(), 0);

    // Stream form and copy.
    ix.Indexvalues().InsertTimeValue(EncodeDate(2020, 1, 1), 5);
    ix.SetSymbol("CPI");
    TIndexData back;
    RoundTrip(ix, back);
    EXPECT_EQ(back.IndexType(), itIndex);
    EXPECT_EQ(back.Symbol(), "CPI");
    ASSERT_EQ(back.Indexvalues().Count(), 1);
    EXPECT_EQ(back.Indexvalues().At(0).Value, 5);
}

TEST_F(ExtCondItems, IndexValidation)
{
    TIndexData a, b;
    a.SetDataName("A");
    b.SetDataName("B");
    a.SetSymbol("1x");
    EXPECT_EQ(a.GetStatus(), stError);
    EXPECT_TRUE(a.ErrorList().join(' ').contains("Illegal character in symbol"));
    EXPECT_TRUE(a.ErrorList().join(' ').contains("1"));
    a.ErrorList().clear();
    a.SetSymbol("");
    EXPECT_EQ(a.GetStatus(), stOk);
    a.SetSymbol("CPI");
    b.SetSymbol("cpi");
    // These two services play the register of indexes: a at position 0, b at 1. The comparison
    // ignores case, so CPI and cpi collide and both items report it.
    ExtCondServices().IndexCount = [] { return 2; };
    ExtCondServices().GetIndexData = [&](int32_t i) { return i == 0 ? &a : &b; };
    EXPECT_EQ(a.GetStatus(), stError);
    EXPECT_EQ(b.GetStatus(), stError);
    EXPECT_TRUE(b.ErrorList().join(' ').contains("Identical symbols not allowed"));
    b.SetSymbol("Other");
    a.ErrorList().clear();
    a.SetIndexType(itIndex);
    // The symbol clash is gone, so the value service now decides: for type itIndex with this
    // module selected, a value of 0 is an error and 1 is accepted.
    ExtCondServices().InvestOrBudgetModuleSelected = [] { return true; };
    ExtCondServices().IndexValue = [](uint32_t, double) { return 0.0; };
    EXPECT_EQ(a.GetStatus(), stError);
    ExtCondServices().IndexValue = [](uint32_t, double) { return 1.0; };
    a.ErrorList().clear();
    EXPECT_EQ(a.GetStatus(), stOk);
}
