// The heat and electricity demand items of the older project layout, in which the data
// tree had node kinds of their own for them. They are read from such projects (the
// tree node names their class) and take no part in calculations: the demands object
// lists TDemandData items only.
#pragma once

#include "document/KVBaseData.h"
#include "formula/KVCTimeValue.h"
#include "foundation/DynamicArrays.h"
#include "sites/DemandTypes.h"

namespace kx {

// Day and night levels per calendar month of an old heat demand.
class TDayNightVariations : public TPersistent {
    KX_STREAMED_CLASS(TDayNightVariations)
public:
    TDayNightVariations();

    TDateTime Morning() const { return FMorning; }
    void SetMorning(TDateTime Value);
    TDateTime Evening() const { return FEvening; }
    void SetEvening(TDateTime Value);
    // An edit through this reference bypasses SetLowValues and FChanged; Changed() can learn of it
    // only from the array's own flag. The same holds for HighValues.
    TSingleAr& LowValues() { return FLowValues; }
    const TSingleAr& LowValues() const { return FLowValues; }
    void SetLowValues(const TSingleAr& Value);
    TSingleAr& HighValues() { return FHighValues; }
    const TSingleAr& HighValues() const { return FHighValues; }
    void SetHighValues(const TSingleAr& Value);
    // The record's flag or either array's; writing sets all three.
    bool Changed() const { return FChanged || FLowValues.Changed() || FHighValues.Changed(); }
    // Also used to clear: False resets the record's flag and those of both arrays.
    void SetChanged(bool Value);

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    // Times of day as fractions of a day: the constructor's 6:00 is 0.25 and its 21:00 is 0.875.
    // Neither the setters nor the constructor require morning to lie before evening.
    TDateTime FMorning;
    TDateTime FEvening;
    TSingleAr FLowValues{12};
    TSingleAr FHighValues{12};
    // True from the start, so a new object counts as changed until SetChanged(false).
    bool FChanged = true;
};

// A demand for the year with its season, reference temperature and nested day and night levels.
// The changed state is that of the item and the levels together.
class THeatDemand : public TKVBaseData {
    KX_STREAMED_CLASS(THeatDemand)
public:
    THeatDemand() = default;

    // Answers stOk whatever the fields hold; no input is checked.
    TStatus GetStatus() override { return stOk; }
    // PartDegDayDist 60 and RefTemp 17 (DType plays no part).
    void Initialize(int32_t DType) override;
    // The nested levels start out as changed, so a new item answers True until SetChanged(false)
    // has run.
    bool GetChanged() const override { return TKVBaseData::GetChanged() || FDayNightVariations.Changed(); }
    void SetChanged(bool Value) override;

    TEnergyUnit HeatEnergyUnit() const { return FHeatEnergyUnit; }
    void SetHeatEnergyUnit(TEnergyUnit Value);
    THDType HDType() const { return FHDType; }
    void SetHDType(THDType Value);
    const QString& HDName() const { return FHDName; }
    void SetHDName(const QString& Value);
    double AnnualHeatDemand() const { return FAnnualHeatDemand; }
    void SetAnnualHeatDemand(double Value);
    float PartDegDayDist() const { return FPartDegDayDist; }
    void SetPartDegDayDist(float Value);
    TDateTime StartSeason() const { return FStartSeason; }
    void SetStartSeason(TDateTime Value);
    TDateTime EndSeason() const { return FEndSeason; }
    void SetEndSeason(TDateTime Value);
    float RefTemp() const { return FRefTemp; }
    void SetRefTemp(float Value);
    // Changes made through this reference do not pass SetDayNightVariations; GetChanged still sees
    // them through the flags of the levels.
    TDayNightVariations& DayNightVariations() { return FDayNightVariations; }
    void SetDayNightVariations(const TDayNightVariations& Value);
    TTimeValue& Demands() { return FDemands; }
    const TTimeValue& Demands() const { return FDemands; }
    void SetDemands(const TTimeValue& Value) { FDemands.Assign(Value); }
    static QString HDTypeName(THDType Value);

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    TEnergyUnit FHeatEnergyUnit = heMWh;
    THDType FHDType = hdtAnnual;
    QString FHDName;
    double FAnnualHeatDemand = 0;
    // Zero until Initialize writes 60; likewise FRefTemp is zero until it becomes 17. An item that
    // is only constructed keeps the zeros.
    float FPartDegDayDist = 0;
    TDateTime FStartSeason = 0;
    TDateTime FEndSeason = 0;
    float FRefTemp = 0;
    TDayNightVariations FDayNightVariations;
    TTimeValue FDemands;

    // The series goes into the stream only while the item is shown as a time series, so a hidden
    // one is not saved.
    bool IsDemandsStored() const { return ShowAsTimeSeries(); }
    // Defined in the source file beside the setters that use it; a call from another source file
    // would find no definition to link.
    template <class V>
    void StoreChanged(V& Field, const V& Value);
};

// A demand for one period, with factors for the week and a variation over the day. It has no
// nested object with flags of its own, so it leaves the base's handling of the changed state as it
// is.
class TElecDemand : public TKVBaseData {
    KX_STREAMED_CLASS(TElecDemand)
public:
    TElecDemand();

    TStatus GetStatus() override { return stOk; }
    // Does not call the base method, so the item keeps the defaults below and the week factors
    // from the constructor.
    void Initialize(int32_t) override {}

    TEDType EDType() const { return FEDType; }
    void SetEDType(TEDType Value);
    double PeriodDemand() const { return FPeriodDemand; }
    void SetPeriodDemand(double Value);
    TTimeValue& Demands() { return FDemands; }
    const TTimeValue& Demands() const { return FDemands; }
    void SetDemands(const TTimeValue& Value) { FDemands.Assign(Value); }
    TDateTime PeriodFrom() const { return FPeriodFrom; }
    void SetPeriodFrom(TDateTime Value);
    TDateTime PeriodTo() const { return FPeriodTo; }
    void SetPeriodTo(TDateTime Value);
    TSingleAr& WeekVar() { return FWeekVar; }
    void SetWeekVar(const TSingleAr& Value) { FWeekVar.Assign(Value); }
    TDoubleAr& DayVarTime() { return FDayVarTime; }
    void SetDayVarTime(const TDoubleAr& Value) { FDayVarTime.Assign(Value); }
    TSingleAr& DayVarValue() { return FDayVarValue; }
    void SetDayVarValue(const TSingleAr& Value) { FDayVarValue.Assign(Value); }
    // Answers an empty text for every type.
    static QString EDTypeName(TEDType) { return QString(); }

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    TEDType FEDType = edtDayVar;
    double FPeriodDemand = 0;
    TTimeValue FDemands;
    TDateTime FPeriodFrom = 0;
    TDateTime FPeriodTo = 0;
    // Seven entries, which the constructor fills with 1.
    TSingleAr FWeekVar{7};
    // The times and the values of the day's variation are separate arrays of one entry each at
    // first; they are set one by one, and nothing in this class pairs them.
    TDoubleAr FDayVarTime{1};
    TSingleAr FDayVarValue{1};

    // Governs saving only; AssignTo copies the series regardless of it.
    bool IsDemandsStored() const { return ShowAsTimeSeries(); }
};

}  // namespace kx
