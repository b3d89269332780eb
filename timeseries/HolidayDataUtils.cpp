/*
 * Tells whether a day is a public holiday under Danish, German or British rules, and lists the
 * holidays of a period. Each test splits the date into year, month and day for the fixed holidays
 * and compares whole day numbers with Easter Sunday of the same year for the movable ones. The
 * first rule that matches writes the name and ends the test, so the order of the rules decides the
 * name when two fall on one day. The period walk runs the test of the chosen calendar once per
 * day. The display texts are separate tables indexed by the enum values.
 */
#include "timeseries/HolidayDataUtils.h"

#include <array>
#include <cmath>

namespace kx {

namespace {

// The position of a text is the value of its TGermanStateHolydaysType, so both must keep the same
// order. A text too few would still compile and leave an empty string at the end. The table is
// built on the first call and lives on, which lets GermanStateDisplayText return a reference into
// it.
const std::array<QString, GermanStateCount>& GermanTexts()
{
    static const std::array<QString, GermanStateCount> t{
        QStringLiteral("Baden-Württemberg"),
        QStringLiteral("Bayern"),
        QStringLiteral("Bayern incl. Peace Festival"),
        QStringLiteral("Bayern incl. Assumption Day"),
        QStringLiteral("Bayern incl. Peace Festival and Assumption Day"),
        QStringLiteral("Berlin"),
        QStringLiteral("Brandenburg"),
        QStringLiteral("Bremen"),
        QStringLiteral("Hamburg"),
        QStringLiteral("Hessen"),
        QStringLiteral("Mecklenburg-Vorpommern"),
        QStringLiteral("Niedersachsen"),
        QStringLiteral("Nordrhein-Westfalen"),
        QStringLiteral("Rheinland-Pfalz"),
        QStringLiteral("Saarland"),
        QStringLiteral("Sachsen"),
        QStringLiteral("Sachsen incl. Corpus Christi"),
        QStringLiteral("Sachsen-Anhalt"),
        QStringLiteral("Schleswig-Holstein"),
        QStringLiteral("Thüringen"),
        QStringLiteral("Thüringen Incl. Corpus Christi"),
    };
    return t;
}

const std::array<QString, BritishAreaCount>& BritishTexts()
{
    static const std::array<QString, BritishAreaCount> t{
        QStringLiteral("England and Wales"), QStringLiteral("Northern Ireland"), QStringLiteral("Scotland")};
    return t;
}

struct TEasterHoliday {
    int Offset;
    const char* Name;
};

// Offsets count days from Easter Sunday, negative before it: Easter on 9 April 2023 puts Prayer
// Day (26) on 5 May.
constexpr TEasterHoliday DanishEaster[] = {
    {-7, "Palm Sunday"},   {-3, "Maundy Thursday"}, {-2, "Good Friday"},  {0, "Easter Sunday"}, {1, "Easter Monday"},
    {26, "Prayer Day"},    {39, "Ascension Day"},   {49, "Whit Sunday"}, {50, "Whit Monday"},
};
constexpr TEasterHoliday GermanEaster[] = {
    {-2, "Good Friday"}, {1, "Easter Monday"}, {39, "Ascension Day"}, {50, "Whit Monday"}};

// The day number of a date-time (its date part; before 1899-12-30 the integer part).
inline int64_t DayNumber(TDateTime Date) { return int64_t(std::trunc(DateOf(Date))); }

struct TYmd {
    int Year, Month, Day;
};
TYmd Ymd(TDateTime Date)
{
    uint16_t y, m, d;
    DecodeDate(Date, y, m, d);
    return {y, m, d};
}

// A whole number, so that the offsets are compared exactly and a time of day plays no part.
int64_t EasterDay(int Year) { return DayNumber(EasterSunday(Year)); }

// Sunday = 0 .. Saturday = 6.
int WeekdaySun0(TDateTime Date) { return DayOfWeek(Date) - 1; }

// The day of the month of the first given weekday (Sunday = 0).
int FirstWeekdayOfMonth(int Year, int Month, int Weekday)
{
    TDateTime d = EncodeDate(Year, Month, 1);
    while (WeekdaySun0(d) != Weekday) d += 1;
    return Ymd(d).Day;
}

// The day of the month of the last given weekday: back from the next month's first day.
int LastWeekdayOfMonth(int Year, int Month, int Weekday)
{
    // December rolls over to January of the next year, since there is no month 13 to encode.
    TDateTime d = Month == 12 ? EncodeDate(Year + 1, 1, 1) : EncodeDate(Year, Month + 1, 1);
    // Steps back before the first test, so the next month's first day is never the result: for May
    // 2024 it starts at 1 June and ends at Monday, 27 May.
    do d -= 1;
    while (WeekdaySun0(d) != Weekday);
    return Ymd(d).Day;
}

// Lets a rule set the name and return true in one statement; paths that return false leave Name
// untouched.
bool Hit(QString& Name, const char* Text)
{
    Name = QString::fromUtf8(Text);
    return true;
}

}  // namespace

// An enum value outside the table makes at() throw std::out_of_range.
const QString& GermanStateDisplayText(TGermanStateHolydaysType State) { return GermanTexts().at(size_t(State)); }
const QString& BritishAreaDisplayText(TBritishStateHolydaysType Area) { return BritishTexts().at(size_t(Area)); }

QStringList GermanStateDisplayTexts() { return QStringList(GermanTexts().begin(), GermanTexts().end()); }
QStringList BritishAreaDisplayTexts() { return QStringList(BritishTexts().begin(), BritishTexts().end()); }

TDateTime EasterSunday(int Year)
{
    const int a = Year % 19;
    const int b = Year / 100;
    const int c = Year % 100;
    const int d = b / 4;
    const int e = b % 4;
    const int f = (b + 8) / 25;
    const int g = (b - f + 1) / 3;
    // Days from 21 March to the spring full moon. For 2024: a = 10, b = 20, d = 5, g = 6, so 214 %
    // 30 = 4, which is 25 March.
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4;
    const int k = c % 4;
    // The 32 keeps the sum from going negative, as h is at most 29 and k at most 3; a negative
    // remainder would give a wrong day.
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    // Is 0 or 1, and 1 pulls the latest dates back a week: 1954 has h = 28 and l = 6, and moves
    // from 25 to 18 April.
    const int m = (a + 11 * h + 22 * l) / 451;
    // 114 is 3 * 31 + 21, so the quotient is the month and the remainder the day less one: in
    // 2024, 4 + 5 + 114 = 123 gives month 3 and day 30 + 1, 31 March.
    const int month = (h + l - 7 * m + 114) / 31;
    const int day = (h + l - 7 * m + 114) % 31 + 1;
    return EncodeDate(Year, month, day);
}

bool DateIsDanishHolyday(TDateTime Date, QString& Name)
{
    const int64_t day = DayNumber(Date);
    const TYmd ymd = Ymd(Date);
    const int64_t easter = EasterDay(ymd.Year);
    static const double PrayerDayAbolished = EncodeDate(2024, 1, 1);
    for (const TEasterHoliday& h : DanishEaster) {
        if (day != easter + h.Offset) continue;
        // Prayer Day always falls in spring, so this drops it from 2024 on and keeps it for
        // earlier years.
        if (QLatin1String(h.Name) == QLatin1String("Prayer Day") && DateOf(Date) > PrayerDayAbolished) continue;
        return Hit(Name, h.Name);
    }
    if (ymd.Month == 1 && ymd.Day == 1) return Hit(Name, "New Year's Day");
    if (ymd.Month == 12 && ymd.Day == 25) return Hit(Name, "Christmas Day");
    if (ymd.Month == 12 && ymd.Day == 26) return Hit(Name, "Boxing Day");
    return false;
}

bool DateIsGermanHolyday(TDateTime Date, TGermanStateHolydaysType State, QString& Name)
{
    const TYmd ymd = Ymd(Date);
    const auto on = [&](int m, int d) { return ymd.Month == m && ymd.Day == d; };
    if (on(1, 1)) return Hit(Name, "New Year's Day");
    // Stands before the Easter rules, so it wins when Ascension Day is also 1 May, as in 2008 with
    // Easter on 23 March.
    if (on(5, 1)) return Hit(Name, "Labour Day");
    if (on(10, 3)) return Hit(Name, "German Unit Day");
    if (on(12, 25)) return Hit(Name, "Christmas Day");
    if (on(12, 26)) return Hit(Name, "Boxing Day");

    const int64_t day = DayNumber(Date);
    const int64_t easter = EasterDay(ymd.Year);
    for (const TEasterHoliday& h : GermanEaster)
        if (day == easter + h.Offset) return Hit(Name, h.Name);

    // The numbers in the lists below are positions in TGermanStateHolydaysType, e.g. 17 is
    // gshSachsenAnhalt; a value inserted in the enum would shift them. No German rule looks at the
    // year, so a list holds for past and future years alike.
    const int s = int(State);
    const auto in = [s](std::initializer_list<int> states) {
        for (int x : states)
            if (x == s) return true;
        return false;
    };
    if (on(1, 6) && in({0, 1, 2, 3, 4, 17})) return Hit(Name, "Epiphany");
    if (day == easter + 60 && in({0, 1, 2, 3, 4, 9, 12, 13, 14, 16, 20})) return Hit(Name, "Corpus Christi");
    if (on(8, 8) && in({2, 4})) return Hit(Name, "Peace Festival");
    if (on(8, 15) && in({3, 4, 14})) return Hit(Name, "Assumption Day");
    if (on(10, 31) && in({6, 7, 8, 10, 11, 15, 16, 17, 18, 19, 20})) return Hit(Name, "Reformation Day");
    if (on(11, 1) && in({0, 1, 2, 3, 4, 12, 13, 14})) return Hit(Name, "All Saints");
    if (in({15, 16})) {
        const TDateTime christmas = EncodeDate(ymd.Year, 12, 25);
        const int w = WeekdaySun0(christmas);
        // The fourth Sunday before Christmas Day. On 25 December 2024, a Wednesday (3), it is 24
        // days back, 1 December, and the holiday 11 days earlier is 20 November. A Christmas Day
        // on a Sunday does not count itself, hence 28 and not 21.
        const int64_t advent = DayNumber(christmas) - (w == 0 ? 28 : w + 21);
        if (day == advent - 11) return Hit(Name, "Day of Repentance and Prayer");
    }
    return false;
}

bool DateIsBritishHolyday(TDateTime Date, TBritishStateHolydaysType Area, QString& Name)
{
    const TYmd ymd = Ymd(Date);
    const auto on = [&](int m, int d) { return ymd.Month == m && ymd.Day == d; };
    constexpr int Monday = 1;
    if (on(1, 1)) return Hit(Name, "New Year's Day");
    if (on(1, 2) && Area == gbhScotland) return Hit(Name, "2 January");
    if (on(3, 17) && Area == gbhNortherIreland) return Hit(Name, "St Patricks Day");
    const int64_t day = DayNumber(Date);
    const int64_t easter = EasterDay(ymd.Year);
    if (day == easter - 2) return Hit(Name, "Good Friday");
    if (day == easter + 1 && Area != gbhScotland) return Hit(Name, "Easter Monday");
    if (ymd.Month == 5 && ymd.Day == FirstWeekdayOfMonth(ymd.Year, 5, Monday)) return Hit(Name, "Early May Bank Holiday");
    // In 2012 the last Monday of May is left out, and 4 and 5 June below take its place under the
    // same name.
    if (ymd.Month == 5 && ymd.Year != 2012 && ymd.Day == LastWeekdayOfMonth(ymd.Year, 5, Monday))
        return Hit(Name, "Spring Bank Holiday");
    if (ymd.Year == 2012 && (on(6, 4) || on(6, 5))) return Hit(Name, "Spring Bank Holiday");
    if (on(7, 12) && Area == gbhNortherIreland) return Hit(Name, "Battle of the Boyne - Orangemen's Day");
    if (Area == gbhEnglandAndWales && ymd.Month == 8 && ymd.Day == LastWeekdayOfMonth(ymd.Year, 8, Monday))
        return Hit(Name, "August Bank Holiday");
    if (Area == gbhScotland && ymd.Month == 8 && ymd.Day == FirstWeekdayOfMonth(ymd.Year, 8, Monday))
        return Hit(Name, "August Bank Holiday");
    if (on(12, 25)) return Hit(Name, "Christmas Day");
    if (on(12, 26)) return Hit(Name, "Boxing Day");
    return false;
}

void HolyDaysInPeriod(TDateTime StartDate, TDateTime EndDate, THolyDaysType Kind, TGermanStateHolydaysType State,
                      TBritishStateHolydaysType Area, std::vector<TDateTime>& Dates, QStringList& Names)
{
    // Names is not cleared, so the two lists match index by index only if the caller passes Names
    // empty.
    Dates.clear();
    TDateTime d = StartDate;
    QString name;
    do {
        bool found = false;
        switch (Kind) {
        case hdtDanish: found = DateIsDanishHolyday(d, name); break;
        case hdtGerman: found = DateIsGermanHolyday(d, State, name); break;
        case hdtBritish: found = DateIsBritishHolyday(d, Area, name); break;
        // hdtNone and hdtInput have no built-in rules, so the walk finds nothing for them.
        default: break;
        }
        if (found) {
            // The stored value keeps the time of day of StartDate, as d only moves in whole days.
            Dates.push_back(d);
            Names << name;
        }
        d += 1;
    } while (d < EndDate);
}

}  // namespace kx
