// The periods in which an energy conversion unit, a storage or a transmission line is
// not available (maintenance and the like): a list of periods, each with a start, an
// end and a repeat pattern (once, every year, month, week or day), and a switch that
// puts the list into force. Owned by its item as a nested object.
#pragma once

#include <cstdint>

#include "formula/KVCTimeValue.h"
#include "foundation/DynamicArrays.h"
#include "platform/rtl/DateUtils.h"
#include "platform/stream/TypInfo.h"

namespace kx {

class TKVBaseData;

KX_ENUM(TNonAvailRepeatPattern, rpNone, rpEveryYear, rpMonthly, rpWeekly, rpDaily)

class TNonAvailableTimesData : public TPersistent {
    KX_STREAMED_CLASS(TNonAvailableTimesData)
public:
    // One empty period (0 to 0, once), not in force.
    explicit TNonAvailableTimesData(TKVBaseData* DataOwner = nullptr);

    bool NonAvailPeriodsUsed() const { return FNonAvailPeriodsUsed; }
    void SetNonAvailPeriodsUsed(bool Value) { FNonAvailPeriodsUsed = Value; }
    // Row i: column 0 the start, column 1 the end; reads outside give 0.
    TDoubleMat& StartEndTimes() { return fStartEndTimes; }
    const TDoubleMat& StartEndTimes() const { return fStartEndTimes; }
    // One pattern per period; its count is the number of periods.
    TLongintAr& RepeatPattern() { return FRepeatPattern; }
    const TLongintAr& RepeatPattern() const { return FRepeatPattern; }
    TKVBaseData* DataOwner() const { return FDataOwner; }
    void SetDataOwner(TKVBaseData* Value) { FDataOwner = Value; }

    int32_t PeriodCount() const { return FRepeatPattern.Count(); }
    TDateTime PeriodStart(int32_t Ndx) const { return fStartEndTimes.GetItem(uint32_t(Ndx), 0); }
    TDateTime PeriodEnd(int32_t Ndx) const { return fStartEndTimes.GetItem(uint32_t(Ndx), 1); }
    // Writes period Ndx, growing the list when needed.
    void SetPeriod(int32_t Ndx, TDateTime Start, TDateTime End, TNonAvailRepeatPattern Pattern);

    bool GetRepeatEveryYear(int32_t Ndx) const { return GetRepeatFrequency(Ndx) == rpEveryYear; }
    void SetRepeatEveryYear(int32_t Ndx, bool Value) { SetRepeatFrequency(Ndx, Value ? rpEveryYear : rpNone); }
    // rpNone past the end (and for a stored value that names no pattern).
    TNonAvailRepeatPattern GetRepeatFrequency(int32_t Ndx) const;
    void SetRepeatFrequency(int32_t Ndx, TNonAvailRepeatPattern Value) { FRepeatPattern.SetItem(Ndx, Value); }

    // Whether DT lies in a period in force (the first period that holds it decides).
    bool IsTimeInNonAvailPeriod(TDateTime DT) const;
    // The start or one second before the end lies in a period.
    bool IsPeriodInNonAvailPeriod(TDateTime startDT, TDateTime endDT) const;
    // Appends, in time order and each once, the period boundaries strictly inside
    // (StartTime, EndTime): the stored starts and ends and every repetition of them
    // (yearly, monthly, weekly, daily) that falls inside, whether or not the periods
    // are in force.
    void ChangeTimes(TDateTime StartTime, TDateTime EndTime, TDateTimeAr& CT) const;

    // Set by the editors when the periods were changed.
    bool NonAvailChanged = false;

protected:
    // The owner, the switch, the matrix and the patterns; another class raises the
    // assignment error.
    void AssignTo(TPersistent& Dest) const override;

private:
    TDoubleMat fStartEndTimes{1, 1};
    bool FNonAvailPeriodsUsed = false;
    TKVBaseData* FDataOwner = nullptr;
    TLongintAr FRepeatPattern{1};
};

}  // namespace kx
