/*
 * Holds the inputs and results of an energy demand and checks them for the calculation. Initialize
 * presets a new demand from its energy carrier, the setters decide whether a change makes the
 * results outdated, and GetStatus reports the first input error found. Formula checks all run
 * through FormularOk, which gets its variables from DemandExpressionSetup. The functions at the
 * end link the four demand types to fixed carrier ids and create a missing carrier in the project.
 */
#include "sites/DemandData.h"

#include <QtCore/QCoreApplication>
#include <cmath>

#include "document/ConversionUnits.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/NeighbourServices.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "formula/KVCUtils.h"
#include "formula/KXArtExpression.h"
#include "platform/rtl/NumFormat.h"
#include "platform/stream/TypInfo.h"
#include "sites/DemandDataCalc.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/KXPropertyAttributes.h"
#include "sites/SiteData.h"
#include "sites/SitesServices.h"
#include "timeseries/EcoIndexData.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondServices.h"
#include "timeseries/ExtCondWeather.h"

namespace kx {

namespace {

QString DemandText(const char* S)
{
    return QCoreApplication::translate("DemandData", S);
}

// The calculation start of the current alternative's external conditions (0 without).
TDateTime DemandCalcStart()
{
    TExtCondCalc* ext = GetExtCondCalc();
    // 0 means that no start is known; Initialize then falls back to the current year.
    return ext ? ext->CalcStartTime() : 0.0;
}

// NaN counts as different even from NaN, so a setter guarded by this lets such a value through and
// does not treat it as unchanged.
bool DemandFloatDiffers(double A, double B)
{
    return std::isnan(A) || std::isnan(B) || A != B;
}

}  // namespace

QString EnergyUnitText(TEnergyUnit Unit)
{
    // The position in this list is the enum's numeric value, so the order must follow TEnergyUnit.
    // The unsigned comparison also catches negative values, which give an empty text.
    static const char* const texts[] = {"MWh", "GJ", "TJ", "GCal", "MJ", "kWh"};
    return unsigned(Unit) < 6 ? QString::fromLatin1(texts[Unit]) : QString();
}

KX_DEFINE_PERSISTENT_CLASS(TDemandData, TPeriodRestrictedEUnitData)

void TDemandData::DeclareProperties(TPropertyDecl<TDemandData>& p)
{
    using T = TDemandData;
    p.Prop("DemandType", &T::FDemandType, &T::SetDemandType);
    p.Prop("DemandName", &T::FDemandName, &T::SetDemandName);
    // Properties with a Stored condition are written only when it holds, which keeps inputs of an
    // unused mode out of the file.
    p.Prop("Demands", &T::FDemands).Stored(&T::IsTimeSeriesStored);
    p.Prop("DemandFrom", &T::FDemandFrom, &T::SetDemandFrom).Stored(&T::IsSpecifiedStored);
    p.Prop("Demand", &T::FDemand, &T::SetDemand).Stored(&T::IsSpecifiedStored);
    p.Prop("DemandEUStr", &T::FDemandEUStr, &T::SetDemandEUStr).Marker(EnergyUnitAttr);
    p.Prop("DemandDeveloping", &T::FDemandDeveloping, &T::SetDemandDeveloping);
    p.Prop("DevelopingIndex", &T::FDevelopingIndex, &T::SetDevelopingIndex);
    p.Prop("WeatherDependend", &T::FWeatherDependend, &T::SetWeatherDependend).Stored(&T::IsSpecifiedStored);
    p.Prop("WeatherDepFraction", &T::FWeatherDepFraction, &T::SetWeatherDepFraction).Stored(&T::IsWeatherStored);
    p.Prop("DaylyWeatherRatios", &T::FDaylyWeatherRatios, &T::SetDaylyWeatherRatios).Stored(&T::IsWeatherStored);
    p.Prop("ReferenceTemperature", &T::FReferenceTemperature, &T::SetReferenceTemperature)
        .Stored(&T::IsWeatherStored);
    p.Prop("OutDoorTempSymbol", &T::FOutDoorTempSymbol, &T::SetOutDoorTempSymbol).Stored(&T::IsWeatherStored);
    p.Prop("DaylyRatioFormular", &T::FDaylyRatioFormular, &T::SetDaylyRatioFormular).Stored(&T::IsWeatherStored);
    p.Prop("DemandCalcType", &T::FDemandCalcType, &T::SetDemandCalcType);
    p.Prop("MarketID", &T::FMarketID, &T::SetMarketID);
    p.Prop("WeatherDepSeasonFrom", &T::FWeatherDepSeasonFrom, &T::SetWeatherDepSeasonFrom)
        .Stored(&T::IsWeatherStored);
    p.Prop("WeatherDepSeasonTo", &T::FWeatherDepSeasonTo, &T::SetWeatherDepSeasonTo).Stored(&T::IsWeatherStored);
    p.Prop("TimeCycleType", &T::FTimeCycleType, &T::SetTimeCycleType).Stored(&T::IsSpecifiedStored);
    p.Prop("TimeCycle", &T::FTimeCycle).Stored(&T::IsSpecifiedStored);
    p.Prop("MonthlyAmounts", &T::FMonthlyAmounts).Stored(&T::IsSpecifiedStored);
    p.Prop("MDemand", &T::FMDemand);
    p.Prop("MTSMean", &T::FMTSMean);
    p.Prop("MDemandPeak", &T::FMDemandPeak);
    // Bound to the field itself, so setting it does not mark the calculation as changed.
    p.Prop("FullPeriodCalculated", &T::FFullPeriodCalculated, &T::FFullPeriodCalculated);
    p.Prop("ProcessTemperature", &T::FProcessTemperature, &T::SetProcessTemperature);
    // Uses the getter, so the value is the site GetSiteID resolves to, which can differ from the
    // raw FSiteID.
    p.Prop("SiteID", &T::GetSiteID, &T::SetSiteID);
    p.Prop("Symbol", &T::FSymbol, &T::SetSymbol);
    p.Prop("TSInvestigateSetUPUsed", &T::FTSInvestigateSetUPUsed, &T::SetTSInvestigateSetUPUsed);
    p.Prop("TSInvestigateSetUP", &T::FTSInvestigateSetUP);
    p.Prop("UseWeekConservation", &T::FUseWeekConservation, &T::SetUseWeekConservation);
    p.Prop("EEGUmlage", &T::FEEGUmlage, &T::SetEEGUmlage).Stored(&T::IsEEGUmlageStored);
    p.Prop("TempCorrelation", &T::FTempCorrelation, &T::SetTempCorrelation);
    p.Prop("DemandCalcConstant", &T::FDemandCalcConstant, &T::SetDemandCalcConstant);
    p.Prop("DemandCalcMultiplicator", &T::FDemandCalcMultiplicator, &T::SetDemandCalcMultiplicator);
    p.Prop("TemperatureUnitStr", &T::FTemperatureUnitStr, &T::SetTemperatureUnitStr);
    p.Prop("DemandInputType", &T::FDemandInputType, &T::SetDemandInputType);
    p.Prop("FuncFormular", &T::FFuncFormular, &T::SetFuncFormular);
    p.Prop("PowerUnitAsStr", &T::FPowerUnitAsStr, &T::SetPowerUnitAsStr).Marker(PowerUnitAttr);
    // Legacy keys: read, never written.
    p.Prop("IncludedFrom", &T::GetOperationalFrom, &T::SetOperationalFrom).Stored(false);
    p.Prop("IncludedTo", &T::GetOperationalTo, &T::SetOperationalTo).Stored(false);
    p.Prop("CalcConstantMW", &T::FCalcConstantMW, &T::FCalcConstantMW).Stored(false);
    p.Prop("CalcMultiplicatorMW", &T::FCalcMultiplicatorMW, &T::FCalcMultiplicatorMW).Stored(false);
    p.Prop("DemandTo", &T::FDemandTo, &T::FDemandTo).Stored(false);
    // SetDemandUnit turns this old enum value into the unit text that the rest of the class uses.
    p.Prop("DemandUnit", &T::FDemandUnit, &T::SetDemandUnit).Stored(false);
}

// --- life cycle ---------------------------------------------------------------------------------

TDemandData::TDemandData()
{
    // The hook may be unset; the site id then keeps its initial value.
    if (const auto& active = NeighbourServices().ActiveSiteUID) FSiteID = active();
    if (const TSettings* s = Settings()) FTemperatureUnitStr = s->tuTemperatureStr;
    // No season until Initialize presets one: a demand read from a file has none unless the
    // file says so (a season of 0, no restriction, is not written).
}

TDemandData::~TDemandData() = default;

// Written only while the project allows prioritizing of electricity demand; without project data
// it is not written.
bool TDemandData::IsEEGUmlageStored() const
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    TProjectID* data = pid ? pid->GetData() : nullptr;
    return data && data->AllowPrioritizingOfElecDemand();
}

// Presets a new demand. DType is the id of an energy carrier, with -1 standing for heat, which
// leads to 100.
void TDemandData::Initialize(int32_t DType)
{
    TPeriodRestrictedEUnitData::Initialize(DType);
    const uint32_t fuelId = DType == -1 ? DemandTypeToFuelId(dtHeat) : uint32_t(DType);
    const TDateTime start = DemandCalcStart();
    const int year = start > 0 ? YearOf(start) : YearOf(Now());
    SetFuelId(fuelId);
    TDemandType dt = dtHeat;
    // An id outside the four fixed carriers leaves dt at dtHeat. The result is ignored on purpose
    // here: the demand keeps its own carrier id and just takes heat as its type.
    FuelIdToDemandType(fuelId, dt);
    FDemandType = dt;
    const TFuels* fuel = GetFuelData();
    if (fuel) FDemandEUStr = fuel->GetUnitName();
    FWeatherDependend = false;
    FWeatherDepFraction = 0;
    FReferenceTemperature = 0;
    FDaylyWeatherRatios = dwrTempDep;
    // The season spans the turn of the year: a start in 2024 gives 1 September 2024 to 31 May
    // 2025.
    FWeatherDepSeasonFrom = EncodeDate(year, 9, 1);
    FWeatherDepSeasonTo = EncodeDate(year + 1, 5, 31);
    FTempCorrelation = corrNegative;
    // The ids are those of DemandTypeToFuelId. Heat (100) starts weather dependent with a fraction
    // of 60 and a reference of 17; process heat (101) gets the reference but stays independent.
    // Cooling (102) correlates positively, as its demand rises with temperature. Other carriers
    // keep the presets above.
    switch (fuelId) {
    case 100:
        FWeatherDependend = true;
        FWeatherDepFraction = 60;
        FReferenceTemperature = 17;
        break;
    case 101: FReferenceTemperature = 17; break;
    case 102: FTempCorrelation = corrPositive; break;
    default: break;
    }
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    QString carrierName = fuels ? fuels->UidToDataName(fuelId) : QString();
    // A carrier the fuels object does not know yet takes the name of the demand type.
    if (carrierName.isEmpty() || carrierName == QLatin1String("0")) carrierName = DemandTypeToText(dt);
    // The prefix comes from the carrier's name, and CreateUniqueSymbol makes the symbol from it.
    FSymbol = TDemandCalc::CreateUniqueSymbol(DemandSymbolPrefix(carrierName), 0);
    if (const TSettings* s = Settings()) FTemperatureUnitStr = s->tuTemperatureStr;
    if (fuel) {
        FPowerUnitAsStr = fuel->GetDefaultPowerUnit();
        SetColor(fuel->Color());
    }
}

// Takes the first character in upper case, then the further capitals A to Z, then "D". "Process
// Heat" gives "PHD", "biogas" gives "BD" and an empty name just "D". Capitals outside A to Z count
// only in first place.
QString DemandSymbolPrefix(const QString& CarrierName)
{
    QString prefix;
    if (!CarrierName.isEmpty()) prefix = CarrierName.left(1).toUpper();
    for (qsizetype i = 1; i < CarrierName.size(); ++i) {
        const QChar c = CarrierName.at(i);
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) prefix += c;
    }
    return prefix + QLatin1Char('D');
}

// Copies through the target's setters where they exist, so differing inputs mark its calculation
// as changed. Legacy fields and result containers are written directly.
void TDemandData::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TDemandData*>(&Dest);
    if (!d) {
        TPeriodRestrictedEUnitData::AssignTo(Dest);
        return;
    }
    d->SetDemandType(FDemandType);
    d->SetDemandName(FDemandName);
    d->SetDemandDeveloping(FDemandDeveloping);
    d->SetDemand(FDemand);
    d->SetDemandEUStr(FDemandEUStr);
    d->SetDevelopingIndex(FDevelopingIndex);
    d->SetWeatherDepFraction(FWeatherDepFraction);
    d->SetReferenceTemperature(FReferenceTemperature);
    d->SetDaylyRatioFormular(FDaylyRatioFormular);
    d->SetDemandFrom(FDemandFrom);
    d->FDemandTo = FDemandTo;
    d->SetWeatherDepSeasonFrom(FWeatherDepSeasonFrom);
    d->SetWeatherDepSeasonTo(FWeatherDepSeasonTo);
    d->SetDaylyWeatherRatios(FDaylyWeatherRatios);
    d->FDemandUnit = FDemandUnit;
    d->SetMonthlyAmounts(FMonthlyAmounts);
    d->SetTimeCycle(FTimeCycle);
    d->SetTimeCycleType(FTimeCycleType);
    d->SetOutDoorTempSymbol(FOutDoorTempSymbol);
    d->SetWeatherDependend(FWeatherDependend);
    d->SetProcessTemperature(FProcessTemperature);
    // Copies the resolved site, so a demand whose stored site no longer exists passes on the one
    // it actually falls back to.
    d->SetSiteID(GetSiteID());
    d->SetSymbol(FSymbol);
    d->SetMarketID(FMarketID);
    d->SetDemandCalcType(FDemandCalcType);
    d->SetDemandCalcConstant(FDemandCalcConstant);
    d->FMTSMean.Assign(FMTSMean);
    d->SetDemandCalcMultiplicator(FDemandCalcMultiplicator);
    d->FMDemand.Assign(FMDemand);
    d->SetTemperatureUnitStr(FTemperatureUnitStr);
    d->SetDemandInputType(FDemandInputType);
    d->SetPowerUnitAsStr(FPowerUnitAsStr);
    // The series is copied only when the source is shown as a time series; otherwise this block
    // leaves the target's series and display mode alone.
    if (ShowAsTimeSeries()) {
        d->SetShowAsTimeSeries(true);
        d->SetDemands(FDemands);
    }
    d->SetTSInvestigateSetUPUsed(FTSInvestigateSetUPUsed);
    d->SetTSInvestigateSetUP(FTSInvestigateSetUP);
    d->SetUseWeekConservation(FUseWeekConservation);
    d->SetEEGUmlage(FEEGUmlage);
    d->SetFuncFormular(FFuncFormular);
    d->SetTempCorrelation(FTempCorrelation);
    // The parents' part without the generic property copy, which would also copy the
    // results and the legacy fields that a demand's copy leaves out.
    d->SetFuelId(FuelId());
    RestrictionRecord().AssignTo(d->RestrictionRecord());
    AssignBaseFieldsTo(*d);
}

// --- site ----------------------------------------------------------------------------------------

uint32_t TDemandData::GetSiteID() const
{
    // Resolves the stored id against the project's sites. A match returns it; otherwise the first
    // site with a non-zero id stands in. With 7 stored and the sites 3 and 5 the result is 3.
    // FSiteID itself is not changed, and without a list of sites it is returned as it is.
    TKVMain* m = CurrentKVMain();
    TKVSubData* sites = m ? m->SubDataById(ridSitesDataCalc) : nullptr;
    if (!sites) return FSiteID;
    uint32_t first = 0;
    for (int32_t i = 0; i < sites->SubData().Count(); ++i) {
        const auto* s = dynamic_cast<const TSitedata*>(sites->SubData().Items(i).BaseData());
        if (!s) continue;
        if (FSiteID != 0 && s->UniqueID() == FSiteID) return FSiteID;
        if (first == 0) first = s->UniqueID();
    }
    return first != 0 ? first : FSiteID;
}

void TDemandData::SetSiteID(uint32_t Value)
{
    if (Value == FSiteID) return;
    // Giving a site to a demand that had none does not count as a change of the calculation;
    // moving it from one site to another does.
    const bool hadSite = FSiteID != 0;
    FSiteID = Value;
    if (hadSite) SetCalcChanged(true);
}

// --- setters --------------------------------------------------------------------------------------

#define KX_DEMAND_CALC_SETTER(Name, Type)   \
    void TDemandData::Set##Name(Type Value) \
    {                                       \
        if (F##Name == Value) return;       \
        F##Name = Value;                    \
        SetCalcChanged(true);               \
    }
// These setters compare exactly, store and mark the calculation as changed. Texts are compared
// with case, so changing one letter's case counts. Floating-point inputs have their own setters
// below, since a NaN needs separate treatment.
KX_DEMAND_CALC_SETTER(DemandType, TDemandType)
KX_DEMAND_CALC_SETTER(DemandDeveloping, bool)
KX_DEMAND_CALC_SETTER(DemandInputType, TDemandInputType)
KX_DEMAND_CALC_SETTER(DemandEUStr, const QString&)
KX_DEMAND_CALC_SETTER(DevelopingIndex, uint32_t)
KX_DEMAND_CALC_SETTER(EEGUmlage, TEEGUmlageType)
KX_DEMAND_CALC_SETTER(FuncFormular, const QString&)
KX_DEMAND_CALC_SETTER(TemperatureUnitStr, const QString&)
KX_DEMAND_CALC_SETTER(TimeCycleType, TTimeCycleType)
KX_DEMAND_CALC_SETTER(UseWeekConservation, bool)
KX_DEMAND_CALC_SETTER(OutDoorTempSymbol, const QString&)
KX_DEMAND_CALC_SETTER(WeatherDependend, bool)
KX_DEMAND_CALC_SETTER(PowerUnitAsStr, const QString&)
KX_DEMAND_CALC_SETTER(ProcessTemperature, TProcessTemp)
KX_DEMAND_CALC_SETTER(DaylyWeatherRatios, TDaylyWeatherRatios)
KX_DEMAND_CALC_SETTER(DemandCalcType, TDemandCalcType)
KX_DEMAND_CALC_SETTER(MarketID, uint32_t)
#undef KX_DEMAND_CALC_SETTER

void TDemandData::SetDemandFrom(TDateTime Value)
{
    if (!DemandFloatDiffers(FDemandFrom, Value)) return;
    FDemandFrom = Value;
    SetCalcChanged(true);
}

void TDemandData::SetWeatherDepFraction(float Value)
{
    if (!DemandFloatDiffers(FWeatherDepFraction, Value)) return;
    FWeatherDepFraction = Value;
    SetCalcChanged(true);
}

void TDemandData::SetReferenceTemperature(float Value)
{
    if (!DemandFloatDiffers(FReferenceTemperature, Value)) return;
    FReferenceTemperature = Value;
    SetCalcChanged(true);
}

void TDemandData::SetMonthlyAmounts(const TSingleAr& Value)
{
    // There is no comparison here, so assigning equal amounts also marks the calculation as
    // changed. SetTimeCycle works the same way.
    FMonthlyAmounts.Assign(Value);
    SetCalcChanged(true);
}

void TDemandData::SetTimeCycle(const TTimeValue& Value)
{
    FTimeCycle.Assign(Value);
    SetCalcChanged(true);
}

void TDemandData::SetDemandName(const QString& Value)
{
    if (FDemandName == Value) return;
    FDemandName = Value;
    // Calls SetChanged, not SetCalcChanged: a new name alters the data but not the inputs of the
    // calculation. SetSymbol does the same.
    SetChanged(true);
}

void TDemandData::SetSymbol(const QString& Value)
{
    if (FSymbol == Value) return;
    FSymbol = Value;
    SetChanged(true);
}

void TDemandData::SetDemand(double Value)
{
    if (!DemandFloatDiffers(FDemand, Value)) return;
    const double old = FDemand;
    FDemand = Value;
    // The new value is stored in any case, but the results count as outdated only beyond a
    // relative difference of 1e-6. From 1000 the limit is 0.001: 1000.0005 does not mark the
    // calculation, 1000.01 does. From 0 the limit is 0, so any other value marks it.
    if (std::isnan(old) || std::isnan(Value) || std::fabs(Value - old) > std::fabs(old) * 1e-6) SetCalcChanged(true);
}

void TDemandData::SetDaylyRatioFormular(const QString& Value)
{
    if (FDaylyRatioFormular == Value) return;
    // A different spelling in letter case is stored, so the user's text is kept, but it does not
    // make the results outdated.
    const bool differs = FDaylyRatioFormular.compare(Value, Qt::CaseInsensitive) != 0;
    FDaylyRatioFormular = Value;
    if (differs) SetCalcChanged(true);
}

void TDemandData::SetWeatherDepSeasonFrom(TDateTime Value)
{
    if (!DemandFloatDiffers(FWeatherDepSeasonFrom, Value)) return;
    FWeatherDepSeasonFrom = Value;
    // The season affects results through the weather dependence, so without it the new date is
    // stored and the calculation is not marked. SetWeatherDepSeasonTo follows the same rule.
    if (FWeatherDependend) SetCalcChanged(true);
}

void TDemandData::SetWeatherDepSeasonTo(TDateTime Value)
{
    if (!DemandFloatDiffers(FWeatherDepSeasonTo, Value)) return;
    FWeatherDepSeasonTo = Value;
    if (FWeatherDependend) SetCalcChanged(true);
}

void TDemandData::SetDemandCalcConstant(double Value)
{
    const double old = FDemandCalcConstant;
    // Stored before the check, so a difference of up to 1e-9 is kept without marking the
    // calculation. SetDemandCalcMultiplicator drops such a small difference and keeps the old
    // value.
    FDemandCalcConstant = Value;
    if (std::isnan(old) || std::isnan(Value) || std::fabs(Value - old) > 1e-9) SetCalcChanged(true);
}

void TDemandData::SetDemandCalcMultiplicator(double Value)
{
    // The condition is written as a negation so that a NaN on either side counts as a change.
    if (!(std::isnan(FDemandCalcMultiplicator) || std::isnan(Value) || std::fabs(Value - FDemandCalcMultiplicator) > 1e-9))
        return;
    FDemandCalcMultiplicator = Value;
    SetCalcChanged(true);
}

void TDemandData::SetDemandUnit(TEnergyUnit Value)
{
    FDemandUnit = Value;
    const QString text = EnergyUnitText(Value);
    // An unknown unit leaves the present text in place. The calculation is not marked, unlike in
    // SetDemandEUStr.
    if (!text.isEmpty()) FDemandEUStr = text;
}

// --- other overrides --------------------------------------------------------------------------------

void TDemandData::HandleWeatherDataIdChange(uint32_t oldUID, uint32_t newUID, const QString& oldSymbol,
                                            const QString& newSymbol)
{
    TPeriodRestrictedEUnitData::HandleWeatherDataIdChange(oldUID, newUID, oldSymbol, newSymbol);
    // Follows the renaming of a weather series in the symbol, both formulas and the index id. The
    // fields are written directly, because the inputs refer to the same data under another name
    // and the results are not marked as outdated here.
    if (!FOutDoorTempSymbol.isEmpty() && FOutDoorTempSymbol == oldSymbol) FOutDoorTempSymbol = newSymbol;
    // An empty old symbol names nothing that could be replaced in a formula.
    if (!oldSymbol.isEmpty()) {
        FDaylyRatioFormular = RenameSymbolInFormula(FDaylyRatioFormular, oldSymbol, newSymbol);
        FFuncFormular = RenameSymbolInFormula(FFuncFormular, oldSymbol, newSymbol);
    }
    if (oldUID == FDevelopingIndex) FDevelopingIndex = newUID;
}

void TDemandData::HandleConversionUnitChange(const QHash<QString, QStringList>& AOldConversionTypes)
{
    TPeriodRestrictedEUnitData::HandleConversionUnitChange(AOldConversionTypes);
    // Demands of type dtcCalc take over the project's fuel unit; the others keep the unit chosen
    // for them.
    if (FDemandCalcType == dtcCalc)
        if (const TSettings* s = Settings()) FDemandEUStr = s->euFuelStr;
}

QList<TKVBaseData*> TDemandData::GetReferencesToOtherBaseData()
{
    QList<TKVBaseData*> list;
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext) return list;
    for (int32_t i = 0; i < ext->GetWeatherCount(); ++i) {
        TExtCondWeather* w = ext->GetWeather(i);
        if (!w) continue;
        // A series counts as used when the function formula contains its symbol or when it is the
        // selected outdoor temperature. The test for an empty symbol keeps a series without one
        // from matching an unset selection.
        if (FormulaUsesSymbol(FFuncFormular, w->Symbol()) || (!w->Symbol().isEmpty() && w->Symbol() == FOutDoorTempSymbol))
            list << w;
    }
    // The index is listed only while the development is switched on, although its id stays stored
    // when it is off.
    if (FDemandDeveloping)
        if (TIndexData* index = ext->GetIndexDataUID(FDevelopingIndex)) list << index;
    return list;
}

// --- results --------------------------------------------------------------------------------------

void TDemandData::InitializeResultArrays(int32_t NMonth)
{
    // At least one month: the containers hold no empty size.
    const int32_t n = std::max(1, NMonth);
    // One column with a row per month; the peaks have one value per month. Both are zeroed, so
    // results of an earlier run do not remain.
    FMDemand.SetCols(1);
    FMDemand.SetRows(uint32_t(n));
    FMDemand.Fill(0);
    FMDemandPeak.SetCount(n);
    FMDemandPeak.Fill(0);
}

void TDemandData::InitializeResultTimeSeries(int32_t AYears)
{
    // clear releases the old series first. resize alone would keep those of the years that remain;
    // this way all entries start out null.
    FACalcDemandData.clear();
    FACalcDemandData.resize(size_t(std::max(0, AYears)));
}

// The demand keeps ownership of the returned series, and replacing or reinitializing the year's
// entry ends its life. A year outside the range gives nullptr.
TTimeValue* TDemandData::GetACalcDemandData(int32_t AYndx) const
{
    if (AYndx < 0 || AYndx >= int32_t(FACalcDemandData.size())) return nullptr;
    return FACalcDemandData[size_t(AYndx)].get();
}

void TDemandData::SetACalcDemandData(int32_t AYndx, std::unique_ptr<TTimeValue> Value)
{
    if (AYndx < 0) return;
    // Grows as needed: storing year 3 with one entry present gives four entries, where 1 and 2 are
    // null. With a negative year the passed series is released and nothing is stored.
    if (AYndx >= int32_t(FACalcDemandData.size())) FACalcDemandData.resize(size_t(AYndx) + 1);
    FACalcDemandData[size_t(AYndx)] = std::move(Value);
}

// --- values and texts -------------------------------------------------------------------------------

double TDemandData::DemandValue(TDateTime DT) const
{
    // A time below 1 is no real date here and asks for the first value in FMTSMean. Any other time
    // is read from the series of its year; a missing series gives 0.
    if (DT < 1) return FMTSMean.GetItem(0);
    TExtCondCalc* ext = GetExtCondCalc();
    const TTimeValue* s = GetACalcDemandData(ext ? ext->YearNdx(DT) : 0);
    return s ? s->Value(DT) : 0.0;
}

double TDemandData::DemandInBaseEU() const
{
    return FDemand * GetEnergyUnitScaleFactor(FDemandEUStr);
}

// Scales the month's amount by the development index, relative to its value at FDemandFrom. An
// amount of 100 with an index of 100 there and 105 at StartDT gives 105.
double TDemandData::GetDemandInBaseEUMonth(TDateTime StartDT, int32_t Month) const
{
    double v = FMonthlyAmounts.GetItem(Month);
    if (FDemandDeveloping)
        if (TExtCondCalc* ext = GetExtCondCalc()) {
            const double base = ext->IndexValue(FDevelopingIndex, FDemandFrom);
            // A base of 0 would divide by zero, so the amount then stays unscaled.
            if (base != 0) v *= ext->IndexValue(FDevelopingIndex, StartDT) / base;
        }
    return v;
}

QString TDemandData::DemandTypeName() const
{
    return DemandTypeNameOf(FDemandType);
}

TConvType TDemandData::DemandEnergyUnit() const
{
    return KXConvType(FDemandEUStr);
}

TConvType TDemandData::GetPowerUnit() const
{
    return KXConvType(FPowerUnitAsStr);
}

TConvType TDemandData::DemandPowerUnit() const
{
    const TSettings* s = Settings();
    // Takes the unit from the project settings for this demand type, whereas GetPowerUnit converts
    // the demand's own text. Without settings the result is the illegal unit type.
    return s ? s->GetPowerUnitByDemandType(FDemandType) : CIllegalConvType;
}

QString TDemandData::DemandPowerUnitAsString() const
{
    return ConvTypeToDescription(DemandPowerUnit());
}

// Builds the degree formula for temperature-dependent demands; in other cases the user's formula
// is returned. With a symbol T and a reference of 17 it is "Max(17-T(_);0)", which gives 12 at 5
// degrees and 0 at 20. Positive correlation swaps the two, so the value grows above the reference.
QString TDemandData::DefaultDaylyRatioFormular() const
{
    if (!FWeatherDependend || FDaylyWeatherRatios != dwrTempDep) return FDaylyRatioFormular;
    const QString ref = FloatToStr(double(FReferenceTemperature));
    const QString temp = FOutDoorTempSymbol + QStringLiteral("(_)");
    if (FTempCorrelation == corrPositive) return QStringLiteral("Max(%1-%2;0)").arg(temp, ref);
    return QStringLiteral("Max(%1-%2;0)").arg(ref, temp);
}

QList<TKVBaseData*> TDemandData::ListofTimeSeriesUsed() const
{
    QList<TKVBaseData*> list;
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext || FDemandInputType == ditTimeSeries) return list;
    // Normal input uses the daily ratio formula, generated or typed; otherwise the function
    // formula counts. Demands given as a time series returned above with an empty list.
    const QString formula = FDemandInputType == ditNormal ? DefaultDaylyRatioFormular() : FFuncFormular;
    for (TExtCondWeather* w : ext->GetListOfWeatherDataToBeUpdated(nullptr, formula)) list << w;
    return list;
}

// Tests a formula in stored form by converting it and evaluating it with the demand's variables.
// The setup has to come before Test, or symbols of weather and index series would be unknown.
bool TDemandData::FormularOk(const QString& AformulaStr, bool ASilent) const
{
    TKXArtExpression expr;
    expr.SetecoCalcType(ectUpdateDemand);
    DemandExpressionSetup(expr);
    expr.SetSilent(ASilent);
    return expr.Test(FormulaFromStorage(AformulaStr));
}

// --- validation -------------------------------------------------------------------------------------

TStatus TDemandData::GetStatus()
{
    // An error of the base class ends the check at once. If no check below fails, its other result
    // is passed on, so a milder status is not lost.
    const TStatus base = TPeriodRestrictedEUnitData::GetStatus();
    if (base == stError) return base;
    const QString name = GetDataName();
    // Adds an entry under the demand's name and yields stError, so a check can report and return
    // in one statement. The first failing check ends the method, and later ones go unreported.
    auto fail = [&](const QString& Text, const QString& Extra = QString()) {
        ErrorlistAdd(name, Text, Extra);
        return stError;
    };
    if (name.isEmpty()) {
        ErrorlistAdd(DemandText("Error in unnamed demand"));
        return stError;
    }
    if (!NameOrSymbolError.isEmpty()) {
        // The text is shared with user functions, so that term is taken out before it is shown for
        // a demand.
        QString msg = NameOrSymbolError;
        msg.remove(QStringLiteral("User Function"));
        return fail(msg);
    }
    const TDateTime from = GetOperationalFrom(), to = GetOperationalTo();
    // A date of 0 means open on that side, so the order is checked only when both are set. Equal
    // dates pass.
    if (from != 0 && to != 0 && from > to) return fail(DemandText("EndDate must be later than startdate"));
    TExtCondCalc* ext = GetExtCondCalc();
    if (FDemandDeveloping) {
        if (FDevelopingIndex == 0) return fail(DemandText("No development index is selected"));
        if (!ext || !ext->IsIndexFound(FDevelopingIndex))
            return fail(DemandText("Development index has been deleted from project"));
    }
    TProjectIDCalc* pidCalc = GetProjectIDCalc();
    TProjectID* pid = pidCalc ? pidCalc->GetData() : nullptr;
    // GetSiteID falls back to the project's first usable site, so 0 remains only when neither the
    // project nor the demand has one.
    if (pid && pid->NetworkModuleSelected() && GetSiteID() == 0)
        return fail(DemandText("No site selected for demand"));
    if (DemandMinValue < 0)
        return fail(DemandText("Negative demands are not allowed") + QStringLiteral(". ") +
                    DemandText("Min. value found:") + QLatin1Char(' ') + FloatToStrF(DemandMinValue, ffNumber, 8, 2));
    if (FDemandInputType == ditNormal) {
        if (FWeatherDependend) {
            // Checked ahead of the formula, as the generated formula contains this symbol; a
            // missing series thus gets a message of its own and not a general formula error.
            if (FDaylyWeatherRatios == dwrTempDep && (!ext || !ext->GetWeatherBySymbol(FOutDoorTempSymbol)))
                return fail(DemandText("Time series/time series function with ambient temperature symbol not found"));
            const QString formula = DefaultDaylyRatioFormular();
            if (!FormularOk(formula, true)) return fail(DemandText("Error in formula"), FormulaFromStorage(formula));
        }
        // True when exactly one of the dates is set. Both 0 means no season restriction, and both
        // set means a complete one.
        if ((FWeatherDepSeasonFrom == 0) != (FWeatherDepSeasonTo == 0))
            return fail(DemandText("In restricted season both a \"from date\" and a \"to date\" has to be selected"));
    }
    if (FDemandInputType == ditTimesSeriesFunc && !FormularOk(FFuncFormular, true))
        return fail(DemandText("Error in formula"), FormulaFromStorage(FFuncFormular));
    return base;
}

void DemandExpressionSetup(TKXArtExpression& Expr)
{
    // A registered hook takes over the setup completely. Without it the weather and index
    // variables are added directly, and without external conditions the expression gets none from
    // here.
    if (const auto& setup = SitesServices().CreateVariableListExternCond) {
        setup(Expr);
        return;
    }
    if (TExtCondCalc* ext = GetExtCondCalc()) {
        ext->SetupFormularsWeather2(Expr);
        ext->SetupFormularsIndex(Expr);
    }
}

// --- operations of the demand types -----------------------------------------------------------------

uint32_t DemandTypeToFuelId(int32_t Dt)
{
    // These ids tie demand types to carriers across this code: Initialize switches on them and
    // CreateDemandTypeFuel assigns them. 0 means no carrier.
    switch (Dt) {
    case dtHeat: return 100;
    case dtElectricity: return 103;
    case dtCooling: return 102;
    case dtProcHeat: return 101;
    default: return 0;
    }
}

bool FuelIdToDemandType(uint32_t FuelId, TDemandType& Dt)
{
    // Searches with DemandTypeToFuelId, so both directions share one table. 103 gives
    // dtElectricity and true; an unknown id such as 104 gives dtHeat and false, so callers that
    // need certainty must check the result.
    for (TDemandType t : {dtHeat, dtElectricity, dtCooling, dtProcHeat})
        if (DemandTypeToFuelId(t) == FuelId) {
            Dt = t;
            return true;
        }
    Dt = dtHeat;
    return false;
}

TFuels* GetDemandTypeFuel(TDemandType Dt)
{
    const TFuelDataCalc* calc = GetFuelDataCalc();
    // Gives nullptr without fuel data; CreateDemandTypeFuel uses that to see whether the carrier
    // is missing.
    return calc ? calc->GetDataUID(DemandTypeToFuelId(Dt)) : nullptr;
}

QString DemandTypeToText(TDemandType Dt)
{
    // These texts also serve as carrier names: CreateDemandTypeFuel names the new carrier with
    // them and searches the first project by the same name.
    switch (Dt) {
    case dtHeat: return DemandText("Heat");
    case dtElectricity: return DemandText("Electricity");
    case dtCooling: return DemandText("Cooling");
    case dtProcHeat: return DemandText("Process Heat");
    }
    return QString();
}

QString DemandTypeNameOf(TDemandType Dt)
{
    switch (Dt) {
    case dtHeat: return DemandText("Heat demand");
    case dtElectricity: return DemandText("Electricity demand");
    case dtCooling: return DemandText("Cooling demand");
    case dtProcHeat: return DemandText("Process heat demand");
    }
    return QString();
}

int32_t DemandTypeColor(TDemandType Dt)
{
    // Position in the palette for each type, indexed by the enum's numeric value. The last entry
    // needs a palette of at least 14 colours; a shorter one, a missing hook or an unknown type
    // leads to the fallback 65280.
    static const int kSkinIndex[] = {1, 2, 5, 13};
    if (unsigned(Dt) > 3) return 65280;
    const auto& palette = ExtCondServices().DiagramPalette;
    if (!palette) return 65280;
    const std::vector<int32_t> colours = palette();
    const size_t i = size_t(kSkinIndex[Dt]);
    return i < colours.size() ? colours[i] : 65280;
}

// Adds the carrier of a demand type to the current project. It does nothing when the carrier
// exists or the project has no node for fuels, so it can be called repeatedly.
void CreateDemandTypeFuel(TDemandType Dt)
{
    if (GetDemandTypeFuel(Dt)) return;
    TKVMain* m = CurrentKVMain();
    TKVSubData* fuelsNode = m ? m->SubDataById(ridFuelDataCalc) : nullptr;
    if (!fuelsNode) return;
    const QString name = DemandTypeToText(Dt);
    auto& node = static_cast<TKVSubData&>(fuelsNode->SubData().AddItem());
    node.FormClassName = QStringLiteral("TFuelsForm");
    node.SetDataClassName(QStringLiteral("TFuels"));
    auto* fuel = dynamic_cast<TFuels*>(node.BaseData());
    if (!fuel) return;
    fuel->SetDataName(name);
    // The reference project gets the carrier built from fixed values, including the id that
    // GetDemandTypeFuel looks for. Other projects copy it from the first project in the list.
    if (m->IsReference()) {
        fuel->SetUniqueID(DemandTypeToFuelId(Dt));
        fuel->SetUseUserUnit(false);
        if (const TSettings* s = Settings()) fuel->SeteuFuelEnergyStr(s->GetEnergyUnitStrByDemandType(Dt, QString()));
        fuel->SetColor(DemandTypeColor(Dt));
        // Transmission is restricted for all types but electricity.
        fuel->SetRestrictedTransmission(Dt != dtElectricity);
    } else {
        const TKVMainList& list = KVMainList();
        TKVMain* ref = list.Count() > 0 ? list.Items(0) : nullptr;
        TKVSubData* refFuels = ref ? ref->SubDataById(ridFuelDataCalc) : nullptr;
        TKVBaseData* source = refFuels ? refFuels->GetItemByDataName(name, QString(), QString()) : nullptr;
        // If the first project lacks a carrier of this name, the new one keeps just the name set
        // above.
        if (source) fuel->Assign(*source);
    }
    // Runs last, so the internal data is rebuilt with the carrier's final id and values.
    if (TFuelDataCalc* calc = GetFuelDataCalc()) calc->UpdateInternalData(0, 0);
}

}  // namespace kx
