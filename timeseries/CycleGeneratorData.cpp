/*
 * Keeps a named rule made of a time span, a weekday span, a holiday setting and a yearly period,
 * and decides whether a date falls under it. The properties are declared with a field and a setter
 * each, and the setters pass through Change. DateIncluded looks at the weekday, holiday and period
 * fields only; the time span and PeriodDate play no part in its answer.
 */
#include "timeseries/CycleGeneratorData.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TPrioType, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(TPrioTypeColl, TCollection)

void TPrioType::DeclareProperties(TPropertyDecl<TPrioType>& p)
{
    p.Prop("Name", &TPrioType::FName, &TPrioType::SetName);
    p.Prop("TimeStart", &TPrioType::FTimeStart, &TPrioType::SetTimeStart);
    p.Prop("TimeEnd", &TPrioType::FTimeEnd, &TPrioType::SetTimeEnd);
    p.Prop("DayStart", &TPrioType::FDayStart, &TPrioType::SetDayStart);
    p.Prop("DayEnd", &TPrioType::FDayEnd, &TPrioType::SetDayEnd);
    p.Prop("HolyDaysStatus", &TPrioType::FHolyDaysStatus, &TPrioType::SetHolyDaysStatus);
    p.Prop("PeriodStart", &TPrioType::FPeriodStart, &TPrioType::SetPeriodStart);
    p.Prop("PeriodEnd", &TPrioType::FPeriodEnd, &TPrioType::SetPeriodEnd);
    p.Prop("PeriodDate", &TPrioType::FPeriodDate, &TPrioType::SetPeriodDate);
}

void TPrioType::SetName(const QString& Value) { Change(FName, Value); }
void TPrioType::SetTimeStart(TDateTime Value) { Change(FTimeStart, Value); }
void TPrioType::SetTimeEnd(TDateTime Value) { Change(FTimeEnd, Value); }
void TPrioType::SetDayStart(int32_t Value) { Change(FDayStart, Value); }
void TPrioType::SetDayEnd(int32_t Value) { Change(FDayEnd, Value); }
void TPrioType::SetHolyDaysStatus(THolyDaysStatus Value) { Change(FHolyDaysStatus, Value); }
void TPrioType::SetPeriodStart(TDateTime Value) { Change(FPeriodStart, Value); }
void TPrioType::SetPeriodEnd(TDateTime Value) { Change(FPeriodEnd, Value); }
void TPrioType::SetPeriodDate(TDateTime Value) { Change(FPeriodDate, Value); }

// A destination of another class is left to the base class. Otherwise the fields are written
// directly, without the setters, so Change is not called on the destination.
void TPrioType::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TPrioType*>(&Dest);
    if (!d) {
        TPersistent::AssignTo(Dest);
        return;
    }
    d->FName = FName;
    d->FTimeStart = FTimeStart;
    d->FTimeEnd = FTimeEnd;
    d->FDayStart = FDayStart;
    d->FDayEnd = FDayEnd;
    d->FHolyDaysStatus = FHolyDaysStatus;
    d->FPeriodStart = FPeriodStart;
    d->FPeriodEnd = FPeriodEnd;
    d->FPeriodDate = FPeriodDate;
}

// The weekday and holiday test comes first, then the period. The caller says whether the date is a
// holiday.
bool TPrioType::DateIncluded(TDateTime Date, bool HolyDay) const
{
    const int weekday = DayOfTheWeek(Date) - 1;  // Monday = 0 .. Sunday = 6
    // Both ends belong to the span: 0 to 4 is Monday to Friday.
    const bool inWeek = weekday >= FDayStart && weekday <= FDayEnd;
    // With hdsHDUncond a holiday passes on whatever weekday it falls. Otherwise the weekday must
    // fit, and hdsHDExcl also turns holidays away.
    if (FHolyDaysStatus == hdsHDUncond) {
        if (!HolyDay && !inWeek) return false;
    } else {
        if (!inWeek) return false;
        if (FHolyDaysStatus == hdsHDExcl && HolyDay) return false;
    }
    // A zero at either end means no period is set, so the date passes.
    if (FPeriodStart == 0 || FPeriodEnd == 0) return true;
    // Only month and day are compared, so the period recurs every year.
    const int m = MonthOf(Date), d = DayOf(Date);
    const int ms = MonthOf(FPeriodStart), ds = DayOf(FPeriodStart);
    const int me = MonthOf(FPeriodEnd), de = DayOf(FPeriodEnd);
    // A period may run over the new year: from 15 November to 10 February, March to October are
    // rejected here and December passes.
    if (me >= ms) {
        if (m < ms || m > me) return false;
    } else if (me < m && m < ms) {
        return false;
    }
    // Days matter only in the boundary months: in that example 14 November and 11 February fail,
    // while 15 November and 10 February pass.
    if (m == ms && d < ds) return false;
    if (m == me && d > de) return false;
    return true;
}

}  // namespace kx
