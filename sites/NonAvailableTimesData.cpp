#include "sites/NonAvailableTimesData.h"

#include <algorithm>
#include <vector>

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TNonAvailableTimesData, TPersistent)

void TNonAvailableTimesData::DeclareProperties(TPropertyDecl<TNonAvailableTimesData>& p)
{
    using T = TNonAvailableTimesData;
    p.Prop("NonAvailPeriodsUsed", &T::FNonAvailPeriodsUsed);
    p.Prop("StartEndTimes", &T::fStartEndTimes);
    p.Prop("RepeatPattern", &T::FRepeatPattern);
}

TNonAvailableTimesData::TNonAvailableTimesData(TKVBaseData* DataOwner) : FDataOwner(DataOwner) {}

void TNonAvailableTimesData::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TNonAvailableTimesData*>(&Dest);
    if (!d) {
        TPersistent::AssignTo(Dest);
        return;
    }
    d->FDataOwner = FDataOwner;
    d->FNonAvailPeriodsUsed = FNonAvailPeriodsUsed;
    d->fStartEndTimes.Assign(fStartEndTimes);
    d->FRepeatPattern.Assign(FRepeatPattern);
}

void TNonAvailableTimesData::SetPeriod(int32_t Ndx, TDateTime Start, TDateTime End, TNonAvailRepeatPattern Pattern)
{
    if (Ndx < 0) throw ERangeError();
    fStartEndTimes.SetItem(uint32_t(Ndx), 0, Start);
    fStartEndTimes.SetItem(uint32_t(Ndx), 1, End);
    FRepeatPattern.SetItem(Ndx, Pattern);
}

TNonAvailRepeatPattern TNonAvailableTimesData::GetRepeatFrequency(int32_t Ndx) const
{
    if (Ndx < 0) return rpNone;
    const int32_t v = FRepeatPattern.GetItem(Ndx);
    return v >= rpNone && v <= rpDaily ? TNonAvailRepeatPattern(v) : rpNone;
}

namespace {

constexpr int64_t KMinutesPerDay = 1440;

// The date and time of D (seconds dropped) in year Y; 29 February becomes 28 February
// in a year that is not a leap year.
TDateTime NonAvailInYear(TDateTime D, int Y)
{
    uint16_t y, m, d, h, n, s, ms;
    DecodeDateTime(D, y, m, d, h, n, s, ms);
    if (m == 2 && d == 29 && !IsLeapYear(Y)) d = 28;
    return EncodeDateTime(Y, m, d, h, n, 0, 0);
}

// The yearly period S .. E moved into year Y (the end one year later when the period
// runs over a year end).
void YearlyWindow(TDateTime S, TDateTime E, int Y, TDateTime& S1, TDateTime& E1)
{
    S1 = NonAvailInYear(S, Y);
    E1 = NonAvailInYear(E, YearOf(E) > YearOf(S) ? Y + 1 : Y);
    if (S1 > E1) {
        const int years = int((S1 - E1) / 365.25);
        E1 = IncMonth(E1, (years + 1) * 12);
    }
}

// Minutes from the start of the month (day, hour, minute).
int64_t MonthPosition(TDateTime T)
{
    uint16_t y, m, d, h, n, s, ms;
    DecodeDateTime(T, y, m, d, h, n, s, ms);
    return (d - 1) * KMinutesPerDay + h * 60 + n;
}

// Minutes from Monday 00:00.
int64_t WeekPosition(TDateTime T)
{
    uint16_t h, n, s, ms;
    DecodeTime(T, h, n, s, ms);
    return (DayOfTheWeek(T) - 1) * KMinutesPerDay + h * 60 + n;
}

// Milliseconds from midnight (the time of day).
int64_t DayPosition(TDateTime T)
{
    uint16_t h, n, s, ms;
    DecodeTime(T, h, n, s, ms);
    return ((int64_t(h) * 60 + n) * 60 + s) * 1000 + ms;
}

// A repeated period: [ps, pe), or over the unit's end when ps >= pe.
bool InRepeatedPeriod(int64_t P, int64_t Ps, int64_t Pe)
{
    return Ps < Pe ? Ps <= P && P < Pe : P >= Ps || P < Pe;
}

TDateTime MondayOf(TDateTime T)
{
    return DateOf(T) - (DayOfTheWeek(T) - 1);
}

}  // namespace

bool TNonAvailableTimesData::IsTimeInNonAvailPeriod(TDateTime DT) const
{
    if (!FNonAvailPeriodsUsed) return false;
    for (int32_t i = 0; i < PeriodCount(); ++i) {
        const TDateTime S = PeriodStart(i), E = PeriodEnd(i);
        bool hit = false;
        switch (GetRepeatFrequency(i)) {
            case rpNone:
                hit = S <= DT && DT < E;
                break;
            case rpEveryYear: {
                TDateTime S1, E1;
                YearlyWindow(S, E, YearOf(DT), S1, E1);
                const TDateTime sPrev = IncMonth(S1, -12), ePrev = IncMonth(E1, -12);
                // A period that ends where it starts covers the whole year.
                hit = SameDateTime(sPrev, ePrev) || (sPrev <= DT && DT < ePrev) || (S1 <= DT && DT < E1) ||
                      (IncMonth(S1, 12) <= DT && DT < IncMonth(E1, 12));
                break;
            }
            case rpMonthly:
                hit = InRepeatedPeriod(MonthPosition(DT), MonthPosition(S), MonthPosition(E));
                break;
            case rpWeekly:
                hit = InRepeatedPeriod(WeekPosition(DT), WeekPosition(S), WeekPosition(E));
                break;
            case rpDaily:
                hit = InRepeatedPeriod(DayPosition(DT), DayPosition(S), DayPosition(E));
                break;
        }
        if (hit) return true;
    }
    return false;
}

bool TNonAvailableTimesData::IsPeriodInNonAvailPeriod(TDateTime startDT, TDateTime endDT) const
{
    // Asked for every step of every unit: without periods in use no time is in one, and
    // the end's second need not be taken.
    if (!FNonAvailPeriodsUsed) return false;
    return IsTimeInNonAvailPeriod(startDT) || IsTimeInNonAvailPeriod(IncSecond(endDT, -1));
}

void TNonAvailableTimesData::ChangeTimes(TDateTime StartTime, TDateTime EndTime, TDateTimeAr& CT) const
{
    std::vector<TDateTime> found;
    auto add = [&](TDateTime T) {
        if (StartTime < T && T < EndTime) found.push_back(T);
    };
    for (int32_t i = 0; i < PeriodCount(); ++i) {
        const TDateTime S = PeriodStart(i), E = PeriodEnd(i);
        add(S);
        add(E);
        switch (GetRepeatFrequency(i)) {
            case rpNone:
                break;
            case rpEveryYear:
                // The boundaries as the period test places them in each year.
                for (int y = YearOf(StartTime) - 1; y <= YearOf(EndTime); ++y) {
                    TDateTime S1, E1;
                    YearlyWindow(S, E, y, S1, E1);
                    add(S1);
                    add(E1);
                }
                break;
            case rpMonthly: {
                const int64_t ps = MonthPosition(S), pe = MonthPosition(E);
                // A position past the end of a short month takes effect at the next month's start.
                for (TDateTime m = StartOfTheMonth(StartTime); m < EndTime; m = IncMonth(m, 1)) {
                    const TDateTime next = IncMonth(m, 1);
                    add(std::min(IncMinute(m, ps), next));
                    add(std::min(IncMinute(m, pe), next));
                }
                break;
            }
            case rpWeekly: {
                const int64_t ps = WeekPosition(S), pe = WeekPosition(E);
                for (TDateTime w = MondayOf(StartTime); w < EndTime; w = IncDay(w, 7)) {
                    add(IncMinute(w, ps));
                    add(IncMinute(w, pe));
                }
                break;
            }
            case rpDaily: {
                const int64_t ps = DayPosition(S), pe = DayPosition(E);
                for (TDateTime d = DateOf(StartTime); d < EndTime; d = IncDay(d, 1)) {
                    add(IncMilliSecond(d, ps));
                    add(IncMilliSecond(d, pe));
                }
                break;
            }
        }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    CT.insert(CT.end(), found.begin(), found.end());
}

}  // namespace kx
