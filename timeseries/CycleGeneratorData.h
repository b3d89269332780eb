// A period of a cycle: which element applies at which times of day, on which
// weekdays, with which treatment of holidays and in which yearly date window.
#pragma once

#include "platform/rtl/DateUtils.h"
#include "platform/stream/TypInfo.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace kx {

KX_ENUM(THolyDaysStatus, hdsHDExcl, hdsHDIncl, hdsHDUncond)

class TPrioType : public TPersistent {
    KX_STREAMED_CLASS(TPrioType)
public:
    const QString& Name() const { return FName; }
    void SetName(const QString& Value);
    TDateTime TimeStart() const { return FTimeStart; }
    void SetTimeStart(TDateTime Value);
    TDateTime TimeEnd() const { return FTimeEnd; }
    void SetTimeEnd(TDateTime Value);
    int32_t DayStart() const { return FDayStart; }
    void SetDayStart(int32_t Value);
    int32_t DayEnd() const { return FDayEnd; }
    void SetDayEnd(int32_t Value);
    THolyDaysStatus HolyDaysStatus() const { return FHolyDaysStatus; }
    void SetHolyDaysStatus(THolyDaysStatus Value);
    TDateTime PeriodStart() const { return FPeriodStart; }
    void SetPeriodStart(TDateTime Value);
    TDateTime PeriodEnd() const { return FPeriodEnd; }
    void SetPeriodEnd(TDateTime Value);
    TDateTime PeriodDate() const { return FPeriodDate; }
    void SetPeriodDate(TDateTime Value);

    bool LChanged = true;
    int32_t NameIndex = 0;

    // Whether the period applies on that calendar day (Monday = 0 in DayStart/DayEnd).
    bool DateIncluded(TDateTime Date, bool HolyDay) const;
    // The index of Name in SL, -1 when absent.
    int32_t Priority(const QStringList& SL) const { return SL.indexOf(FName); }

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    QString FName;
    TDateTime FTimeStart = 0, FTimeEnd = 0;
    int32_t FDayStart = 0, FDayEnd = 0;
    THolyDaysStatus FHolyDaysStatus = hdsHDExcl;
    TDateTime FPeriodStart = 0, FPeriodEnd = 0, FPeriodDate = 0;

    template <class V>
    void Change(V& Field, const V& Value)
    {
        if (Field == Value) return;
        Field = Value;
        LChanged = true;
    }
};

class TPrioTypeColl : public TCollectionOf<TPrioType> {
    KX_PERSISTENT_CLASS()
};

}  // namespace kx
