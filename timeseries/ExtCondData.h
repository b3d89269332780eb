// The external-conditions item: planning period, the project's time zone and the
// holiday rule; the user's holiday list and its ".hod" files; the three group items
// below the external-conditions node.
#pragma once

#include "document/KVBaseData.h"
#include "formula/KVCPersistent.h"
#include "foundation/DynamicArrays.h"
#include "timeseries/HolidayDataUtils.h"

#include <functional>
#include <memory>

namespace kx {

KX_ENUM(THoliDayType, hdAbsoluteDate, hdOffsetFromEastern)

class THolyDay : public TPersistent {
    KX_STREAMED_CLASS(THolyDay)
public:
    const QString& Name() const { return FName; }
    void SetName(const QString& Value);
    THoliDayType HolyDayType() const { return FHolyDayType; }
    void SetHolyDayType(THoliDayType Value);
    int32_t Day() const { return FDay; }
    void SetDay(int32_t Value);
    int32_t Month() const { return FMonth; }
    void SetMonth(int32_t Value);
    int32_t EasternOffset() const { return FEasternOffset; }
    void SetEasternOffset(int32_t Value);

    bool LChanged = false;
    bool LNeedUpDateNow = false;

    // Copies the five stored values, not the flags.
    void Assign(const TPersistent& Source) override;

private:
    QString FName;
    THoliDayType FHolyDayType = hdAbsoluteDate;
    int32_t FDay = 0;
    int32_t FMonth = 0;
    int32_t FEasternOffset = 0;
    void Touch();
};

class THolyDayColl : public TCollectionOf<THolyDay> {
    KX_PERSISTENT_CLASS()
};

// A record of older versions: stored, never evaluated.
class TOutDoorTemp : public TPersistent {
    KX_STREAMED_CLASS(TOutDoorTemp)
public:
    QString Symbol, WeatherUnit, Name;
    TDateTime Year = 0;
    TSingleAr MonthMeanTemp{12}, MonthStdDev{12};  // one per month
};

class TExtCond : public TKVBaseData {
    KX_STREAMED_CLASS(TExtCond)
public:
    TExtCond();
    ~TExtCond() override;

    // The effective planning period (never 0).
    TDateTime GetCalcStart() const;
    TDateTime GetCalcEnd() const;
    void SetCalcStart(TDateTime Value);
    void SetCalcEnd(TDateTime Value);
    // The stored values (0: the default of the effective period).
    TDateTime StoredCalcStart() const { return FCalcStart; }
    TDateTime StoredCalcEnd() const { return FCalcEnd; }
    const QString& TimeZone() const { return FTimeZone; }
    void SetTimeZone(const QString& Value);
    const TTZIPersistent& TimeZoneInfo() const { return FTimeZoneInfo; }
    void SetTimeZoneInfo(const TTZIPersistent& Value);
    const TTZI& TZI() const { return FTimeZoneInfo.TimeZoneInfo(); }
    THolyDayColl& HolyDays() { return FHolyDays; }
    const THolyDayColl& HolyDays() const { return FHolyDays; }
    void SetHolyDays(const THolyDayColl& Value);
    THolyDaysType HolyDaysType() const { return FHolyDaysType; }
    void SetHolyDaysType(THolyDaysType Value);
    TGermanStateHolydaysType HolidayGermanState() const { return FHolidayGermanState; }
    void SetHolidayGermanState(TGermanStateHolydaysType Value);
    TBritishStateHolydaysType HolidayBritishState() const { return FHolidayBritishState; }
    void SetHolidayBritishState(TBritishStateHolydaysType Value);
    TOutDoorTemp& OutDoorTemp() { return FOutDoorTemp; }
    void SetOutDoorTemp(const TOutDoorTemp& Value) { CopyProperties(Value, FOutDoorTemp); }
    int32_t CalcPeriodType = 0;

    int32_t CalcYear = 0;
    int32_t MonthsInCalculationNew = 0;
    bool NeedUpdateNow = false;

    void UpdateMonthsInCalculation();
    bool DateIsHolyday(TDateTime Date, QString& nameOfHol) const;
    bool DateIsHolyday(TDateTime Date) const
    {
        QString n;
        return DateIsHolyday(Date, n);
    }
    // ".hod" files: the holiday collection alone as an object stream.
    void LoadHoliDays(const QString& Filename);
    void SaveHoliDays(const QString& Filename);
    bool GetLNeedUpdateNow() const;

    TStatus GetStatus() override;
    bool GetChanged() const override;
    void SetChanged(bool Value) override;
    void PreSetData() override;
    void PostSetData() override;

    // Installed by the external-conditions window; empty ones are skipped.
    static std::function<void(TExtCond&)> OnPreSetData;
    static std::function<void(TExtCond&)> OnPostSetData;

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    TDateTime FCalcStart = 0;
    TDateTime FCalcEnd = 0;
    THolyDaysType FHolyDaysType = hdtNone;
    THolyDayColl FHolyDays;
    TGermanStateHolydaysType FHolidayGermanState = gshBadenWürttemberg;
    TBritishStateHolydaysType FHolidayBritishState = gbhEnglandAndWales;
    TOutDoorTemp FOutDoorTemp;
    QString FTimeZone;
    TTZIPersistent FTimeZoneInfo;

    void CalcDataChanged();
};

class TExtCondSubDataTimeSeries : public TKVBaseData {
    KX_PERSISTENT_CLASS()
};
class TExtCondSubDataTimeSeriesFunctions : public TKVBaseData {
    KX_PERSISTENT_CLASS()
};
class TExtCondSubDataIndexes : public TKVBaseData {
    KX_PERSISTENT_CLASS()
};

// Registers the stream classes of the external conditions (items, groups, index, cycle).
void RegisterExtCondClasses();

}  // namespace kx
