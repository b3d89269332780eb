/*
 * Holds the planning period, the time zone and the holiday rules of a calculation, and tells the
 * rest of the program when they have changed. Properties are declared by name for streaming, and
 * most go through setters that compare, store and then mark the change. Changes to the holiday
 * list's entries are marked on the entries themselves, so the owning object finds them by polling
 * the list. The period's dates may be unset, in which case the getters supply defaults; code that
 * needs the effective period must use the getters and not the fields. GetStatus judges the data as
 * a whole before it is used.
 */
#include "timeseries/ExtCondData.h"

#include "document/KVMain.h"
#include "document/ObjectStreaming.h"
#include "platform/rtl/DateUtils.h"
#include "platform/stream/Streams.h"
#include "platform/stream/TypInfo.h"
#include "timeseries/AXTimezone.h"
#include "timeseries/CycleGeneratorData.h"
#include "timeseries/EcoIndexData.h"
#include "timeseries/ExtCondServices.h"

#include <cmath>

namespace kx {

// The one shared set of service callbacks. It is built on the first call, so it can be used during
// static initialisation too. A callback may be empty, so test it before calling it, as GetStatus
// does.
TExtCondServices& ExtCondServices()
{
    static TExtCondServices services;
    return services;
}

// --- THolyDay -----------------------------------------------------------------------

KX_DEFINE_PERSISTENT_CLASS(THolyDay, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(THolyDayColl, TCollection)

void THolyDay::DeclareProperties(TPropertyDecl<THolyDay>& p)
{
    // Naming a setter here means that a streamed value which differs from the current one also
    // sets the entry's change marks.
    p.Prop("Name", &THolyDay::FName, &THolyDay::SetName);
    p.Prop("HolyDayType", &THolyDay::FHolyDayType, &THolyDay::SetHolyDayType);
    p.Prop("Day", &THolyDay::FDay, &THolyDay::SetDay);
    p.Prop("Month", &THolyDay::FMonth, &THolyDay::SetMonth);
    p.Prop("EasternOffset", &THolyDay::FEasternOffset, &THolyDay::SetEasternOffset);
}

// An entry does not notify its owner. It raises two marks, which TExtCond::GetChanged and
// TExtCond::GetLNeedUpdateNow look for when they walk the list.
void THolyDay::Touch()
{
    LChanged = true;
    LNeedUpDateNow = true;
}

void THolyDay::SetName(const QString& Value)
{
    if (Value == FName) return;
    FName = Value;
    Touch();
}

void THolyDay::SetHolyDayType(THoliDayType Value)
{
    if (Value == FHolyDayType) return;
    FHolyDayType = Value;
    Touch();
}

void THolyDay::SetDay(int32_t Value)
{
    if (Value == FDay) return;
    FDay = Value;
    Touch();
}

void THolyDay::SetMonth(int32_t Value)
{
    if (Value == FMonth) return;
    FMonth = Value;
    Touch();
}

void THolyDay::SetEasternOffset(int32_t Value)
{
    if (Value == FEasternOffset) return;
    FEasternOffset = Value;
    Touch();
}

// Copies the fields directly and leaves the target's change marks as they were, so a caller that
// wants the copy to count as changed must set them itself, as LoadHoliDays does. A source of
// another type goes to the base class.
void THolyDay::Assign(const TPersistent& Source)
{
    const auto* s = dynamic_cast<const THolyDay*>(&Source);
    if (!s) {
        TPersistent::Assign(Source);
        return;
    }
    FName = s->FName;
    FHolyDayType = s->FHolyDayType;
    FDay = s->FDay;
    FMonth = s->FMonth;
    FEasternOffset = s->FEasternOffset;
}

// --- TOutDoorTemp --------------------------------------------------------------------

KX_DEFINE_PERSISTENT_CLASS(TOutDoorTemp, TPersistent)

void TOutDoorTemp::DeclareProperties(TPropertyDecl<TOutDoorTemp>& p)
{
    p.Prop("Symbol", &TOutDoorTemp::Symbol);
    p.Prop("WeatherUnit", &TOutDoorTemp::WeatherUnit);
    p.Prop("Year", &TOutDoorTemp::Year);
    p.Prop("Name", &TOutDoorTemp::Name);
    p.Prop("MonthMeanTemp", &TOutDoorTemp::MonthMeanTemp);
    p.Prop("MonthStdDev", &TOutDoorTemp::MonthStdDev);
}

// --- TExtCond ------------------------------------------------------------------------

KX_DEFINE_PERSISTENT_CLASS(TExtCond, TKVBaseData)

std::function<void(TExtCond&)> TExtCond::OnPreSetData;
std::function<void(TExtCond&)> TExtCond::OnPostSetData;

// HolyDays and TimeZoneInfo are bound to their fields, so streaming them does not pass through
// SetHolyDays or SetTimeZoneInfo and does not call CalcDataChanged.
void TExtCond::DeclareProperties(TPropertyDecl<TExtCond>& p)
{
    p.Prop("CalcStart", &TExtCond::GetCalcStart, &TExtCond::SetCalcStart);
    p.Prop("CalcEnd", &TExtCond::GetCalcEnd, &TExtCond::SetCalcEnd);
    p.Prop("HolyDaysType", &TExtCond::FHolyDaysType, &TExtCond::SetHolyDaysType);
    p.Prop("HolyDays", &TExtCond::FHolyDays);
    p.Prop("HolidayGermanState", &TExtCond::FHolidayGermanState, &TExtCond::SetHolidayGermanState);
    p.Prop("HolidayBritishState", &TExtCond::FHolidayBritishState, &TExtCond::SetHolidayBritishState);
    p.Prop("CalcPeriodType", &TExtCond::CalcPeriodType).Stored(false);
    p.Prop("TimeZone", &TExtCond::FTimeZone, &TExtCond::SetTimeZone);
    p.Prop("TimeZoneInfo", &TExtCond::FTimeZoneInfo);
}

TExtCond::TExtCond()
{
    // The name has to be set first, because the next line looks up the zone's data by FTimeZone.
    // SetTimeZone alone changes only the name, never the zone's data.
    SetTimeZone(AXTimezones().GetCurrentTimeZone());
    FTimeZoneInfo.SetTimeZoneInfo(AXTimezones().TimezoneInfoFromID(FTimeZone));
}

TExtCond::~TExtCond() = default;

void TExtCond::CalcDataChanged()
{
    SetCalcChanged(true);
    NeedUpdateNow = true;
}

// An unset start (0 or below) becomes 1 January of CalcYear, or of the current year if CalcYear is
// not set either. With CalcYear 2024 the result is 2024-01-01.
TDateTime TExtCond::GetCalcStart() const
{
    if (FCalcStart > 0) return FCalcStart;
    const int year = CalcYear > 0 ? CalcYear : YearOf(Date());
    return EncodeDate(year, 1, 1);
}

TDateTime TExtCond::GetCalcEnd() const
{
    // The default end follows the effective start by twelve months: a start of 2024-03-01 gives
    // 2025-03-01. Moving the start therefore moves an unset end as well.
    if (FCalcEnd > 0) return FCalcEnd;
    return IncMonth(GetCalcStart(), 12);
}

namespace {
// A stored planning start or end that is no date (a damaged project: 10^15 days ended
// the program later in every reckoning with it) is refused by the load, which names the
// item; 0 is the unset value.
void CheckStoredPlanningDate(TDateTime Value, const char* What)
{
    if (!MainWindowState().LoadDataObjectInProgress || Value == 0) return;
    // Written as a negated range test so that a NaN, which fails both comparisons, is refused too.
    if (!(Value >= MinDateTime && Value <= MaxDateTime))
        throw EReadError(QStringLiteral("The planning period's %1 %2 is no date of the years 100 to 9999")
                             .arg(QLatin1String(What))
                             .arg(Value, 0, 'g', 17));
}
}  // namespace

void TExtCond::SetCalcStart(TDateTime Value)
{
    // Checked before anything is stored, so a refused value leaves the object unchanged.
    CheckStoredPlanningDate(Value, "start");
    if (Value == FCalcStart) return;
    FCalcStart = Value;
    CalcDataChanged();
    // Must follow the assignment, since the month count is worked out from the getters.
    UpdateMonthsInCalculation();
}

void TExtCond::SetCalcEnd(TDateTime Value)
{
    CheckStoredPlanningDate(Value, "end");
    if (Value == FCalcEnd) return;
    FCalcEnd = Value;
    CalcDataChanged();
    UpdateMonthsInCalculation();
}

void TExtCond::SetTimeZone(const QString& Value)
{
    if (Value == FTimeZone) return;
    FTimeZone = Value;
    CalcDataChanged();
}

void TExtCond::SetTimeZoneInfo(const TTZIPersistent& Value)
{
    FTimeZoneInfo.Assign(Value);
    CalcDataChanged();
}

void TExtCond::SetHolyDays(const THolyDayColl& Value)
{
    FHolyDays.Assign(Value);
    CalcDataChanged();
}

void TExtCond::SetHolyDaysType(THolyDaysType Value)
{
    if (Value == FHolyDaysType) return;
    FHolyDaysType = Value;
    CalcDataChanged();
}

void TExtCond::SetHolidayGermanState(TGermanStateHolydaysType Value)
{
    if (Value == FHolidayGermanState) return;
    FHolidayGermanState = Value;
    SetCalcChanged(true);
}

void TExtCond::SetHolidayBritishState(TBritishStateHolydaysType Value)
{
    if (Value == FHolidayBritishState) return;
    FHolidayBritishState = Value;
    SetCalcChanged(true);
}

// Counts the calendar months the period touches, with the end exclusive. From 2024-01-01 to
// 2025-01-01 gives 12; an end of 2025-01-15 adds the started month and gives 13. The end is
// compared with its month's start in whole milliseconds, so floating-point noise does not add a
// month. An empty or reversed period still counts as 1.
void TExtCond::UpdateMonthsInCalculation()
{
    const TDateTime s = GetCalcStart(), e = GetCalcEnd();
    int months = (YearOf(e) * 12 + MonthOf(e)) - (YearOf(s) * 12 + MonthOf(s));
    if (DateTimeToMilliseconds(e) != DateTimeToMilliseconds(StartOfTheMonth(e))) ++months;
    MonthsInCalculationNew = months < 1 ? 1 : months;
}

bool TExtCond::DateIsHolyday(TDateTime Date, QString& nameOfHol) const
{
    switch (FHolyDaysType) {
    case hdtDanish: return DateIsDanishHolyday(Date, nameOfHol);
    case hdtGerman: return DateIsGermanHolyday(Date, FHolidayGermanState, nameOfHol);
    case hdtBritish: return DateIsBritishHolyday(Date, FHolidayBritishState, nameOfHol);
    case hdtInput: {
        const int day = DayOf(Date), month = MonthOf(Date);
        for (int32_t i = 0; i < FHolyDays.Count(); ++i) {
            const THolyDay& h = FHolyDays[i];
            // Only day and month are compared, so an entry applies in every year. With duplicates
            // the first one supplies the name; without a match nameOfHol is left untouched.
            if (h.Day() == day && h.Month() == month) {
                nameOfHol = h.Name();
                return true;
            }
        }
        return false;
    }
    default: return false;
    }
}

void TExtCond::LoadHoliDays(const QString& Filename)
{
    // Read into a temporary list, so that an exception while reading leaves the current holidays
    // in place.
    THolyDayColl read;
    ReadObjectFromFile(Filename, read, false);
    FHolyDays.Assign(read);
    // Fresh entries carry their change marks, as ones read through the setters would.
    for (int32_t i = 0; i < FHolyDays.Count(); ++i) {
        FHolyDays[i].LChanged = true;
        FHolyDays[i].LNeedUpDateNow = true;
    }
    // Makes DateIsHolyday use the loaded list. If the type is already hdtInput, the setter returns
    // early and marks nothing, so the marks set on the entries above are what reports the change.
    SetHolyDaysType(hdtInput);
}

void TExtCond::SaveHoliDays(const QString& Filename) { WriteObjectToFile(Filename, FHolyDays, false); }

bool TExtCond::GetLNeedUpdateNow() const
{
    for (int32_t i = 0; i < FHolyDays.Count(); ++i)
        if (FHolyDays[i].LNeedUpDateNow) return true;
    return false;
}

bool TExtCond::GetChanged() const
{
    if (TKVBaseData::GetChanged()) return true;
    for (int32_t i = 0; i < FHolyDays.Count(); ++i)
        if (FHolyDays[i].LChanged) return true;
    return false;
}

// The value is passed on to the entries, because GetChanged would otherwise keep returning true
// after a reset. The entries' LNeedUpDateNow marks are not affected.
void TExtCond::SetChanged(bool Value)
{
    TKVBaseData::SetChanged(Value);
    for (int32_t i = 0; i < FHolyDays.Count(); ++i) FHolyDays[i].LChanged = Value;
}

// Stops at the first failure and adds one message for it. The dates are read through the getters,
// so an unset period is judged by its defaults.
TStatus TExtCond::GetStatus()
{
    if (TKVBaseData::GetStatus() == stError) return stError;
    static const TDateTime Year1900 = EncodeDate(1900, 1, 1);
    if (GetCalcStart() < Year1900) {
        ErrorlistAdd(GetDataName(), QStringLiteral("Planning period must be between year 1900 and 2100"));
        return stError;
    }
    const auto& svc = ExtCondServices();
    // The order of the dates is tested only if the callback is set and returns true. Equal dates
    // fail as well, since the period would be empty.
    if (svc.OperationModuleSelected && svc.OperationModuleSelected() && !(GetCalcStart() < GetCalcEnd())) {
        ErrorlistAdd(GetDataName(), QStringLiteral("Calculation start time is after calculation end time"));
        return stError;
    }
    // A planning period is 1 to 100 years: a longer one (a mistyped end year) would
    // calculate for hours and fill memory with its series.
    // (Counted in days, 100 years holding at most 25 leap days, so that no date beyond
    // the calendar is ever formed.)
    if (GetCalcEnd() - GetCalcStart() > 100 * 365 + 25 + 1.0 / 1440) {
        // The limit comes to 36525 days plus one minute. 2000-01-01 to 2100-01-01 is exactly 36525
        // days and passes. An end beyond the calendar is shown as a plain number, as it cannot be
        // formatted as a date.
        ErrorlistAdd(GetDataName(), QStringLiteral("The planning period from %1 to %2 is longer than 100 years; it must be "
                                                   "1 to 100 years")
                                        .arg(FormatDateTime(QStringLiteral("yyyy-mm-dd"), GetCalcStart()),
                                             GetCalcEnd() <= MaxDateTime
                                                 ? FormatDateTime(QStringLiteral("yyyy-mm-dd"), GetCalcEnd())
                                                 : QString::number(GetCalcEnd(), 'g', 17)));
        return stError;
    }
    const TTZI& z = TZI();
    // Widened to 64 bits before abs, because the smallest 32-bit value has no positive
    // counterpart. The limit of 1500 minutes is 25 hours either way.
    if (std::abs(int64_t(z.Bias)) > 1500 || std::abs(int64_t(z.DaylightBias)) > 1500 ||
        std::abs(int64_t(z.StandardBias)) > 1500) {
        ErrorlistAdd(QStringLiteral("External conditions"),
                     QStringLiteral("The project timezone is corrupt. Please correct timezone by selecting Edit "
                                    "timezone in external conditions"));
        return stError;
    }
    return stOk;
}

void TExtCond::PreSetData()
{
    if (OnPreSetData) OnPreSetData(*this);
}

void TExtCond::PostSetData()
{
    if (OnPostSetData) OnPostSetData(*this);
}

void TExtCond::AssignTo(TPersistent& Dest) const
{
    if (auto* d = dynamic_cast<TExtCond*>(&Dest)) {
        d->SetTimeZoneInfo(FTimeZoneInfo);
        d->SetTimeZone(FTimeZone);
        // The effective dates are handed over, not the raw fields: an unset start or end becomes a
        // fixed date in the target, which then no longer follows CalcYear or the current year.
        d->SetCalcStart(GetCalcStart());
        d->SetCalcEnd(GetCalcEnd());
        d->SetHolyDaysType(FHolyDaysType);
        d->SetHolyDays(FHolyDays);
        d->SetHolidayGermanState(FHolidayGermanState);
        d->SetHolidayBritishState(FHolidayBritishState);
    }
    TKVBaseData::AssignTo(Dest);
}

// --- groups --------------------------------------------------------------------------

KX_DEFINE_PERSISTENT_CLASS(TExtCondSubDataTimeSeries, TKVBaseData)
KX_DEFINE_PERSISTENT_CLASS(TExtCondSubDataTimeSeriesFunctions, TKVBaseData)
KX_DEFINE_PERSISTENT_CLASS(TExtCondSubDataIndexes, TKVBaseData)

void RegisterExtCondClasses()
{
    RegisterClass(THolyDay::StaticClassInfo());
    RegisterClass(THolyDayColl::StaticClassInfo());
    RegisterClass(TOutDoorTemp::StaticClassInfo());
    RegisterClass(TExtCond::StaticClassInfo());
    RegisterClass(TExtCondSubDataTimeSeries::StaticClassInfo());
    RegisterClass(TExtCondSubDataTimeSeriesFunctions::StaticClassInfo());
    RegisterClass(TExtCondSubDataIndexes::StaticClassInfo());
    RegisterClass(TIndexData::StaticClassInfo());
    RegisterClass(TPrioType::StaticClassInfo());
}

}  // namespace kx
