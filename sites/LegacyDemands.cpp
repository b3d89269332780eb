/*
 * Keeps, streams and copies the heat and electricity demand items and the day and night levels
 * nested in the heat demand. The scalar setters compare first and raise the changed flag only for
 * a differing value. The flag of a heat demand is spread over the item, its nested levels and
 * their two arrays, so it has to be cleared through SetChanged, which reaches them all. Copying
 * runs through the destination's setters, so the destination notices its own changes.
 */
#include "sites/LegacyDemands.h"

#include <cmath>

#include "platform/stream/TypInfo.h"

namespace kx {

namespace {
// A NaN on either side counts as a difference, even against another NaN, so writing one raises the
// flag each time.
bool LegacyDiffers(double A, double B)
{
    return std::isnan(A) || std::isnan(B) || A != B;
}
}  // namespace

// --- day and night variations ---------------------------------------------------------------------

KX_DEFINE_PERSISTENT_CLASS(TDayNightVariations, TPersistent)

void TDayNightVariations::DeclareProperties(TPropertyDecl<TDayNightVariations>& p)
{
    using T = TDayNightVariations;
    p.Prop("Morning", &T::FMorning, &T::SetMorning);
    p.Prop("Evening", &T::FEvening, &T::SetEvening);
    p.Prop("LowValues", &T::FLowValues);
    p.Prop("HighValues", &T::FHighValues);
}

TDayNightVariations::TDayNightVariations() : FMorning(EncodeTime(6, 0, 0, 0)), FEvening(EncodeTime(21, 0, 0, 0))
{
    // With 1 in both arrays, day and night have the same level in every month until values are
    // read or set.
    FLowValues.Fill(1.0f);
    FHighValues.Fill(1.0f);
}

void TDayNightVariations::SetMorning(TDateTime Value)
{
    if (!LegacyDiffers(FMorning, Value)) return;
    FMorning = Value;
    FChanged = true;
}

void TDayNightVariations::SetEvening(TDateTime Value)
{
    if (!LegacyDiffers(FEvening, Value)) return;
    FEvening = Value;
    FChanged = true;
}

void TDayNightVariations::SetLowValues(const TSingleAr& Value)
{
    // Arrays are not compared: assigning equal values raises the flag too.
    FLowValues.Assign(Value);
    FChanged = true;
}

void TDayNightVariations::SetHighValues(const TSingleAr& Value)
{
    FHighValues.Assign(Value);
    FChanged = true;
}

void TDayNightVariations::SetChanged(bool Value)
{
    FChanged = Value;
    // Changed() also asks both arrays, so clearing FChanged alone could leave it answering True.
    FLowValues.SetChanged(Value);
    FHighValues.SetChanged(Value);
}

void TDayNightVariations::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TDayNightVariations*>(&Dest);
    if (!d) {
        TPersistent::AssignTo(Dest);
        return;
    }
    // Because the array setters always raise the flag, the destination counts as changed after any
    // copy, even one from an equal source.
    d->SetMorning(FMorning);
    d->SetEvening(FEvening);
    d->SetLowValues(FLowValues);
    d->SetHighValues(FHighValues);
}

// --- heat demand -------------------------------------------------------------------------------------

KX_DEFINE_PERSISTENT_CLASS(THeatDemand, TKVBaseData)

void THeatDemand::DeclareProperties(TPropertyDecl<THeatDemand>& p)
{
    using T = THeatDemand;
    p.Prop("HeatEnergyUnit", &T::FHeatEnergyUnit, &T::SetHeatEnergyUnit);
    p.Prop("HDType", &T::FHDType, &T::SetHDType);
    p.Prop("HDName", &T::FHDName, &T::SetHDName);
    p.Prop("AnnualHeatDemand", &T::FAnnualHeatDemand, &T::SetAnnualHeatDemand);
    p.Prop("PartDegDayDist", &T::FPartDegDayDist, &T::SetPartDegDayDist);
    p.Prop("StartSeason", &T::FStartSeason, &T::SetStartSeason);
    p.Prop("EndSeason", &T::FEndSeason, &T::SetEndSeason);
    p.Prop("RefTemp", &T::FRefTemp, &T::SetRefTemp);
    p.Prop("DayNightVariations", &T::FDayNightVariations);
    p.Prop("Demands", &T::FDemands).Stored(&T::IsDemandsStored);
}

// Floating-point fields go through LegacyDiffers, where a NaN counts as different; enumerations
// and strings use their own comparison. The flag is raised through SetChanged, so it reaches the
// nested levels as well.
template <class V>
void THeatDemand::StoreChanged(V& Field, const V& Value)
{
    if constexpr (std::is_floating_point_v<V>) {
        if (!LegacyDiffers(Field, Value)) return;
    } else {
        if (Field == Value) return;
    }
    Field = Value;
    SetChanged(true);
}

void THeatDemand::Initialize(int32_t DType)
{
    TKVBaseData::Initialize(DType);
    // Written directly, so these two lines raise no changed flag. They replace the zeros the
    // fields start with.
    FPartDegDayDist = 60;
    FRefTemp = 17;
}

void THeatDemand::SetChanged(bool Value)
{
    TKVBaseData::SetChanged(Value);
    // GetChanged reads the nested levels too, so clearing has to reach them. In the other
    // direction, a new RefTemp, for example, marks the day and night levels as changed along with
    // the item.
    FDayNightVariations.SetChanged(Value);
}

void THeatDemand::SetHeatEnergyUnit(TEnergyUnit Value) { StoreChanged(FHeatEnergyUnit, Value); }
void THeatDemand::SetHDType(THDType Value) { StoreChanged(FHDType, Value); }
void THeatDemand::SetHDName(const QString& Value) { StoreChanged(FHDName, Value); }
void THeatDemand::SetAnnualHeatDemand(double Value) { StoreChanged(FAnnualHeatDemand, Value); }
void THeatDemand::SetPartDegDayDist(float Value) { StoreChanged(FPartDegDayDist, Value); }
void THeatDemand::SetStartSeason(TDateTime Value) { StoreChanged(FStartSeason, Value); }
void THeatDemand::SetEndSeason(TDateTime Value) { StoreChanged(FEndSeason, Value); }
void THeatDemand::SetRefTemp(float Value) { StoreChanged(FRefTemp, Value); }

void THeatDemand::SetDayNightVariations(const TDayNightVariations& Value)
{
    // Assign copies through the setters of the levels; the item is then flagged without any
    // comparison.
    FDayNightVariations.Assign(Value);
    SetChanged(true);
}

QString THeatDemand::HDTypeName(THDType Value)
{
    // Any type other than hdtAnnual gets an empty text.
    return Value == hdtAnnual ? QStringLiteral("Annual heat demand") : QString();
}

void THeatDemand::AssignTo(TPersistent& Dest) const
{
    if (auto* d = dynamic_cast<THeatDemand*>(&Dest)) {
        d->SetHeatEnergyUnit(FHeatEnergyUnit);
        d->SetHDType(FHDType);
        d->SetHDName(FHDName);
        d->SetAnnualHeatDemand(FAnnualHeatDemand);
        d->SetPartDegDayDist(FPartDegDayDist);
        d->SetStartSeason(FStartSeason);
        d->SetEndSeason(FEndSeason);
        d->SetRefTemp(FRefTemp);
        d->SetDayNightVariations(FDayNightVariations);
        // The series travels only when the source shows it; otherwise the destination's own
        // FDemands is left alone here.
        if (ShowAsTimeSeries()) {
            d->SetShowAsTimeSeries(true);
            d->SetDemands(FDemands);
        }
        // A destination of the same class gets its base fields from this call and returns; the
        // base AssignTo below is reached only for another class.
        AssignBaseFieldsTo(*d);
        return;
    }
    TKVBaseData::AssignTo(Dest);
}

// --- electricity demand --------------------------------------------------------------------------------

KX_DEFINE_PERSISTENT_CLASS(TElecDemand, TKVBaseData)

void TElecDemand::DeclareProperties(TPropertyDecl<TElecDemand>& p)
{
    using T = TElecDemand;
    p.Prop("EDType", &T::FEDType, &T::SetEDType);
    p.Prop("PeriodDemand", &T::FPeriodDemand, &T::SetPeriodDemand);
    p.Prop("Demands", &T::FDemands).Stored(&T::IsDemandsStored);
    p.Prop("PeriodFrom", &T::FPeriodFrom, &T::SetPeriodFrom);
    p.Prop("PeriodTo", &T::FPeriodTo, &T::SetPeriodTo);
    // The three variation arrays have no setter here and are read straight into the fields.
    p.Prop("WeekVar", &T::FWeekVar);
    p.Prop("DayVarTime", &T::FDayVarTime);
    p.Prop("DayVarValue", &T::FDayVarValue);
}

TElecDemand::TElecDemand()
{
    // Weighs all seven entries equally until other values are read or assigned.
    FWeekVar.Fill(1.0f);
}

void TElecDemand::SetEDType(TEDType Value)
{
    if (FEDType == Value) return;
    FEDType = Value;
    SetChanged(true);
}

void TElecDemand::SetPeriodDemand(double Value)
{
    // Compared with LegacyDiffers like the two period limits below, so a NaN is always stored and
    // flagged.
    if (!LegacyDiffers(FPeriodDemand, Value)) return;
    FPeriodDemand = Value;
    SetChanged(true);
}

void TElecDemand::SetPeriodFrom(TDateTime Value)
{
    if (!LegacyDiffers(FPeriodFrom, Value)) return;
    FPeriodFrom = Value;
    SetChanged(true);
}

void TElecDemand::SetPeriodTo(TDateTime Value)
{
    if (!LegacyDiffers(FPeriodTo, Value)) return;
    FPeriodTo = Value;
    SetChanged(true);
}

void TElecDemand::AssignTo(TPersistent& Dest) const
{
    if (auto* d = dynamic_cast<TElecDemand*>(&Dest)) {
        d->SetEDType(FEDType);
        d->SetPeriodDemand(FPeriodDemand);
        // Unlike in THeatDemand, the series is copied whether or not the source is shown as a time
        // series.
        d->SetDemands(FDemands);
        d->SetPeriodFrom(FPeriodFrom);
        d->SetPeriodTo(FPeriodTo);
        d->SetWeekVar(FWeekVar);
        d->SetDayVarTime(FDayVarTime);
        d->SetDayVarValue(FDayVarValue);
        AssignBaseFieldsTo(*d);
        return;
    }
    TKVBaseData::AssignTo(Dest);
}

}  // namespace kx
