/*
 * Models tanks whose energy content follows from a water volume and the difference between a top
 * and a bottom temperature, or from a capacity formula of the user. The setters keep number and
 * formula of a temperature apart, FormulaOrNumber reads whichever is in force, and StorageCapacity
 * combines them into energy. The status check, the minimum contents and the optimisation figures
 * all build on that capacity. Losses are formula texts, preset from units and demand type and
 * evaluated at a given time. InitConversionTypes caches unit codes and the radius, and has to run
 * before these are used.
 */
#include "units/StStorageTempTopBottomData.h"

#include <QtCore/QCoreApplication>
#include <array>
#include <cmath>
#include <numbers>

#include "document/ProjectIDData.h"
#include "formula/KVCUtils.h"
#include "formula/KXArtExpression.h"
#include "platform/rtl/NumFormat.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "units/StorageDataCalc.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TStStorageTempTopBottomData, TStStorageBaseData)
KX_DEFINE_PERSISTENT_CLASS(TStStorageHeatData, TStStorageTempTopBottomData)
KX_DEFINE_PERSISTENT_CLASS(TStStorageCoolData, TStStorageTempTopBottomData)
KX_DEFINE_PERSISTENT_CLASS(TStStorageProcHeatData, TStStorageTempTopBottomData)

namespace {

QString TopBottomText(const char* S)
{
    // The context name is the key under which the translations are filed; with another name the
    // texts would appear untranslated.
    return QCoreApplication::translate("StStorageTempTopBottomData", S);
}

double TopBottomToFixed(double Value, const QString& FromUnit, const char* FixedUnit)
{
    // An empty unit means that the value is already in the fixed unit, so it passes unchanged
    // instead of being converted from an unknown one.
    return FromUnit.isEmpty() ? Value : StorageConvert(Value, FromUnit, QString::fromLatin1(FixedUnit));
}

}  // namespace

void TStStorageTempTopBottomData::DeclareProperties(TPropertyDecl<TStStorageTempTopBottomData>& p)
{
    using T = TStStorageTempTopBottomData;
    // The order matters if values are applied one after another as listed. SetTempTop clears the
    // formula, so TempTop has to come before TempTopEx; the other way round a stored formula would
    // be wiped out by the number. An empty TempTopEx that follows leaves the number alone. The
    // bottom temperature works alike.
    p.Prop("TempTop", &T::FTempTop, &T::SetTempTop);
    p.Prop("TempTopEx", &T::FTempTopEx, &T::SetTempTopEx);
    // The flag can be read by name, but its setter does nothing and it is not stored: it results
    // from SetTempTop and SetTempTopEx, so number, formula and flag cannot be loaded in
    // contradiction.
    p.Prop("UseTempTopEx", &T::FUseTempTopEx, [](T&, bool) {}).Stored(false);
    p.Prop("TempBottom", &T::FTempBottom, &T::SetTempBottom);
    p.Prop("TempBottomEx", &T::FTempBottomEx, &T::SetTempBottomEx);
    p.Prop("TempUnitStr", &T::FTempUnitStr, &T::SetTempUnitStr);
    p.Prop("AmbientTempUnitStr", &T::FAmbientTempUnitStr, &T::SetAmbientTempUnitStr);
    p.Prop("CapacityEx", &T::FCapacityEx, &T::SetCapacityEx);
    p.Prop("UseTempBottomEx", &T::FUseTempBottomEx, [](T&, bool) {}).Stored(false);
    p.Prop("StorageVolume", &T::FStorageVolume, &T::SetStorageVolume);
    p.Prop("VolumeUnitStr", &T::FVolumeUnitStr, &T::SetVolumeUnitStr);
    p.Prop("ConductivityUnitStr", &T::FConductivityUnitStr, &T::SetConductivityUnitStr);
    p.Prop("StorageHeight", &T::FStorageHeight, &T::SetStorageHeight);
    p.Prop("HeightUnitStr", &T::FHeightUnitStr, &T::SetHeightUnitStr);
    p.Prop("IsolationThichness", &T::FIsolationThichness, &T::SetIsolationThichness);
    p.Prop("InsulationThichnessUnitStr", &T::FInsulationThichnessUnitStr, &T::SetInsulationThichnessUnitStr);
    p.Prop("ThermalConductivity", &T::FThermalConductivity, &T::SetThermalConductivity);
    p.Prop("AmbientTemperatureWeather", &T::AmbientTemperatureWeather, &T::SetAmbientTemperatureWeather);
    p.Prop("AmbientTemperature", &T::FAmbientTemperature, &T::SetAmbientTemperature);
    // Listed after AmbientTemperatureWeather, whose setter switches the flag on for a nonzero id.
    // Applied in this order, an explicit false has the last word and a chosen series can stay
    // unused.
    p.Prop("UseAmbientTemperatureWeather", &T::FUseAmbientTemperatureWeather, &T::SetUseAmbientTemperatureWeather);
    p.Prop("FormularFullStorage", &T::FFormularFullStorage, &T::SetFormularFullStorage);
    p.Prop("FormularEmptyStorage", &T::FFormularEmptyStorage, &T::SetFormularEmptyStorage);
    p.Prop("UserDefinedLossFormulars", &T::FUserDefinedLossFormulars, &T::SetUserDefinedLossFormulars);
}

// --- life cycle --------------------------------------------------------------------------------------------------

TStStorageTempTopBottomData::TStStorageTempTopBottomData()
{
    FTempUnitStr = StorageSettingUnit(&TSettings::tuTemperatureStr, "Celsius");
    FAmbientTempUnitStr = FTempUnitStr;
    FVolumeUnitStr = StorageSettingUnit(&TSettings::vuVolumeStr, "CubicMeters");
    FConductivityUnitStr = StorageSettingUnit(&TSettings::CuConductivityStr, "W/(m*K)");
    FInsulationThichnessUnitStr = StorageSettingUnit(&TSettings::duSmallStr, "Millimeters");
    FHeightUnitStr = StorageSettingUnit(&TSettings::duLargeStr, "Meters");
    // DefaultLossFormula reads FVolumeUnitStr, so the units above must be set first. With the unit
    // still empty the comparison with CubicMeters would fail and the other factor would be written
    // into the text.
    FFormularFullStorage = DefaultLossFormula(true);
    FFormularEmptyStorage = DefaultLossFormula(false);
}

TStStorageTempTopBottomData::~TStStorageTempTopBottomData() = default;

void TStStorageTempTopBottomData::AssignTo(TPersistent& Dest) const
{
    // The fields are copied directly and not through the setters, since SetTempTop would clear the
    // formula just copied and SetTempTopEx would set the number to 0. A destination of another
    // class skips this block and receives only what the base copies.
    if (auto* d = dynamic_cast<TStStorageTempTopBottomData*>(&Dest)) {
        d->FTempTop = FTempTop;
        d->FTempBottom = FTempBottom;
        d->FTempTopEx = FTempTopEx;
        d->FTempBottomEx = FTempBottomEx;
        d->FUseTempTopEx = FUseTempTopEx;
        d->FUseTempBottomEx = FUseTempBottomEx;
        d->FStorageVolume = FStorageVolume;
        d->FStorageHeight = FStorageHeight;
        d->FIsolationThichness = FIsolationThichness;
        d->FThermalConductivity = FThermalConductivity;
        d->FAmbientTemperatureWeather = FAmbientTemperatureWeather;
        d->FAmbientTemperature = FAmbientTemperature;
        d->FUseAmbientTemperatureWeather = FUseAmbientTemperatureWeather;
        d->FFormularFullStorage = FFormularFullStorage;
        d->FFormularEmptyStorage = FFormularEmptyStorage;
        d->FUserDefinedLossFormulars = FUserDefinedLossFormulars;
        d->FTempUnitStr = FTempUnitStr;
        d->FAmbientTempUnitStr = FAmbientTempUnitStr;
        d->FCapacityEx = FCapacityEx;
        d->FConductivityUnitStr = FConductivityUnitStr;
        d->FInsulationThichnessUnitStr = FInsulationThichnessUnitStr;
        d->FHeightUnitStr = FHeightUnitStr;
        d->FVolumeUnitStr = FVolumeUnitStr;
    }
    TStStorageBaseData::AssignTo(Dest);
}

TStStorageHeatData::TStStorageHeatData() { SetDemandType(dtHeat); }
void TStStorageHeatData::Initialize(int32_t DType)
{
    TStStorageTempTopBottomData::Initialize(DType);
    // Set after the base has initialised, so these values stand. The spread is 40 degrees here, 5
    // for the cold store and 20 for process heat; at equal volume, utilisation and energy unit the
    // heat store thus holds eight times the energy of the cold one.
    SetTempTop(90);
    SetTempBottom(50);
}

// The defaults of the base were built for a heat store: a cold store gains heat from
// its surroundings, so its loss formulas follow its own demand type.
TStStorageCoolData::TStStorageCoolData()
{
    SetDemandType(dtCooling);
    SetFormularFullStorage(GetDefaultFormularForLossAtFull());
    SetFormularEmptyStorage(GetDefaultFormularForLossAtEmpty());
}
void TStStorageCoolData::Initialize(int32_t DType)
{
    TStStorageTempTopBottomData::Initialize(DType);
    SetTempTop(10);
    SetTempBottom(5);
}

TStStorageProcHeatData::TStStorageProcHeatData()
{
    // The loss formulas need no renewal here, unlike in the cold store: DefaultLossFormula treats
    // dtProcHeat and dtHeat in the same branch.
    SetDemandType(dtProcHeat);
    SetColor(128);
}
void TStStorageProcHeatData::Initialize(int32_t DType)
{
    TStStorageTempTopBottomData::Initialize(DType);
    SetTempTop(100);
    SetTempBottom(80);
}

// --- setters -----------------------------------------------------------------------------------------------------------

void TStStorageTempTopBottomData::SetTempTop(float Value)
{
    // A number and a formula exclude each other. Entering a number discards the formula and its
    // flag, so TempTopValue returns the number from then on.
    FTempTopEx.clear();
    FUseTempTopEx = false;
    StoreCalc(FTempTop, Value);
}

void TStStorageTempTopBottomData::SetTempTopEx(const QString& Value)
{
    StoreCalc(FTempTopEx, Value);
    // An empty text ends here so that a number set before is kept; only a real formula sets the
    // number to 0 and takes over.
    if (Value.isEmpty()) return;
    FTempTop = 0;
    FUseTempTopEx = true;
}

void TStStorageTempTopBottomData::SetTempBottom(float Value)
{
    FTempBottomEx.clear();
    FUseTempBottomEx = false;
    StoreCalc(FTempBottom, Value);
}

void TStStorageTempTopBottomData::SetTempBottomEx(const QString& Value)
{
    StoreCalc(FTempBottomEx, Value);
    if (Value.isEmpty()) return;
    FTempBottom = 0;
    FUseTempBottomEx = true;
}

void TStStorageTempTopBottomData::SetAmbientTemperatureWeather(uint32_t Value)
{
    if (FAmbientTemperatureWeather == Value) return;
    FAmbientTemperatureWeather = Value;
    SetCalcChanged(true);
    // Choosing a series also switches its use on. Setting the id to 0 leaves the flag as it is, so
    // going back to the fixed ambient temperature is a matter of SetUseAmbientTemperatureWeather.
    if (Value != 0) FUseAmbientTemperatureWeather = true;
}

void TStStorageTempTopBottomData::SetCapacityUnitStr(const QString& Value)
{
    if (CapacityUnitStr() == Value) return;
    TStStorageBaseData::SetCapacityUnitStr(Value);
    SetCalcChanged(true);
}

// --- values ------------------------------------------------------------------------------------------------------------

double TStStorageTempTopBottomData::FormulaOrNumber(bool UseFormula, const QString& Formula, double Number, TDateTime DT,
                                                    TKXArtExpression* AArtExpr)
{
    // Evaluates at DT either with the caller's expression, which is taken as ready and is not
    // tested again, or with one set up here for a single use. The second way is costlier, so loops
    // over many hours gain from passing their own. A formula that fails its test or throws a
    // standard exception gives 0; the caller gets no other sign of it.
    if (!UseFormula) return Number;
    try {
        if (AArtExpr) return AArtExpr->ComputeStrN(DT, Formula);
        TKXArtExpression expr;
        StorageSetupExtCond(expr);
        expr.SetSilent(true);
        if (!expr.Test(DT, Formula)) return 0;
        expr.SetecoCalcType(ectNone);
        return expr.ComputeStrN(DT, Formula);
    } catch (const std::exception&) {
        return 0;
    }
}

double TStStorageTempTopBottomData::TempTopValue(TDateTime DT, TKXArtExpression* AArtExpr)
{
    return FormulaOrNumber(FUseTempTopEx, FTempTopEx, FTempTop, DT, AArtExpr);
}

double TStStorageTempTopBottomData::TempBottomValue(TDateTime DT, TKXArtExpression* AArtExpr)
{
    return FormulaOrNumber(FUseTempBottomEx, FTempBottomEx, FTempBottom, DT, AArtExpr);
}

double TStStorageTempTopBottomData::AmbientTempValue(TDateTime DT)
{
    // The fixed number is used unless weather is switched on. Without a calculation object, or
    // with an id that finds no series, the result is 0 in place of a temperature.
    if (!FUseAmbientTemperatureWeather) return FAmbientTemperature;
    TExtCondCalc* ext = GetExtCondCalc();
    TExtCondWeather* w = ext ? ext->GetWeatherUID(FAmbientTemperatureWeather) : nullptr;
    return w ? w->DemandValue(DT, nullptr, ectNone) : 0.0;
}

double TStStorageTempTopBottomData::CapacityUserDefined(TDateTime DT, TKXArtExpression* AArtExpr)
{
    // A time of 0 means that no particular moment is asked for, so the operating period is not
    // consulted and the formula decides alone.
    if (DT != 0 && !InOperation(DT, true)) return 0;
    return FormulaOrNumber(true, FCapacityEx, 0, DT, AArtExpr);
}

double TStStorageTempTopBottomData::StorageCapacity(TDateTime DT, bool AIncludeNonAvailability)
{
    // A code of 0 marks the unit types as not yet looked up, so the first capacity request fills
    // them.
    if (vuStoreVolume == 0) InitConversionTypes();
    double f = 1;
    const auto mj = [](QString TSettings::*Field) {
        // Gives the size of 1 kJ in the unit of the settings: 1 MJ converted, divided by 1000. For
        // MWh that is 1 / 3600 / 1000, about 2.78e-7. The factor is needed because the product at
        // the end is in kJ; it is not applied to a user-defined capacity.
        return StorageConvert(1, QStringLiteral("MJ"), StorageSettingUnit(Field, "MWh")) / 1000;
    };
    switch (DemandType()) {
        case dtHeat: f = mj(&TSettings::euHeatStr); break;
        case dtCooling: f = mj(&TSettings::euCoolingStr); break;
        case dtProcHeat: f = mj(&TSettings::euProcHeatStr); break;
        case dtElectricity: f = 1; break;
    }
    if (AIncludeNonAvailability && DT != 0 && !InOperation(DT, true)) return 0;
    if (UserDefinedStorage()) return CapacityUserDefined(DT, nullptr);
    const double v = TopBottomToFixed(FStorageVolume, FVolumeUnitStr, "CubicMeters");
    // Both temperatures are converted before they are subtracted, because scales such as
    // Fahrenheit have an offset. 194 and 122 °F become 90 and 50 °C, a difference of 40;
    // converting their difference of 72 °F as a temperature would give about 22.
    const double tt = TopBottomToFixed(TempTopValue(DT, nullptr), FTempUnitStr, "Celsius");
    const double tb = TopBottomToFixed(TempBottomValue(DT, nullptr), FTempUnitStr, "Celsius");
    // Volume times heat capacity times temperature difference gives kJ. The utilisation is a
    // percentage, hence the division by 100: at 90 it leaves nine tenths of the energy.
    return v * kWaterHeatCapacityKJm3K * StorageUtilization() / 100 * (tt - tb) * f;
}

QString TStStorageTempTopBottomData::DefaultLossFormula(bool Full) const
{
    // Builds the text of a heat flow through the wall of a cylinder, whose surface is
    // 2*pi*(h*Radius+Radius^2), side and both ends together. A full heat store with CubicMeters
    // and a power unit of MW yields (Lambda*1000/s)*2*pi*(h*Radius+Radius^2)*(Tt(_)-Ta(_))/10^6.
    // The unit of the volume alone decides which factor goes with Lambda.
    QString s = FVolumeUnitStr.compare(QStringLiteral("CubicMeters"), Qt::CaseInsensitive) == 0
                    ? QStringLiteral("(Lambda*1000/s)")
                    : QStringLiteral("(Lambda*12/s)");
    s += QStringLiteral("*2*pi*(") + QStringLiteral("h") + QStringLiteral("*") + QStringLiteral("Radius") +
         QStringLiteral("+") + QStringLiteral("Radius") + QStringLiteral("^2)*(");
    // A full heat store is at the top temperature throughout and an empty one at the bottom
    // temperature; for cold it is the reverse. The cooling branch also puts the ambient
    // temperature first, so that heat leaking into a colder store counts as a positive loss.
    switch (DemandType()) {
        case dtHeat:
        case dtProcHeat: s += (Full ? QStringLiteral("Tt") : QStringLiteral("Tb")) + QStringLiteral("(_)-Ta(_)"); break;
        case dtCooling: s += QStringLiteral("Ta(_)-") + (Full ? QStringLiteral("Tb") : QStringLiteral("Tt")) + QStringLiteral("(_)"); break;
        case dtElectricity: break;
    }
    s += QStringLiteral(")/");
    if (DemandType() != dtElectricity) {
        // The divisor turns watts into the power unit of the settings. Only kW, in upper or lower
        // case, selects 10^3; any other unit is treated like MW.
        const bool kw =
            StorageSettingUnit(&TSettings::puHeatStr, "MW").compare(QStringLiteral("kW"), Qt::CaseInsensitive) == 0;
        s += kw ? QStringLiteral("10^3") : QStringLiteral("10^6");
    }
    return s;
}


double TStStorageTempTopBottomData::LossAtFullStorageValue(TDateTime dt, TKXArtExpression* AArtExpr)
{
    return LossValue(dt, AArtExpr, FFormularFullStorage);
}

double TStStorageTempTopBottomData::LossAtEmptyStorageValue(TDateTime dt, TKXArtExpression* AArtExpr)
{
    return LossValue(dt, AArtExpr, FFormularEmptyStorage);
}

double TStStorageTempTopBottomData::GetStorageRadius()
{
    // The radius serves the loss formulas, so without losses it stays 0.
    if (!IncludeLoss()) return 0;
    const double v = TopBottomToFixed(FStorageVolume, FVolumeUnitStr, "CubicMeters");
    const double h = TopBottomToFixed(FStorageHeight, FHeightUnitStr, "Meters");
    // No radius for a tank without height or volume (the default height is -2).
    if (!(v > 0 && h > 0)) return 0;
    // Solves volume = pi * r^2 * height for r. A tank of 1000 m³ and 10 m height gives the root of
    // 31.83, about 5.64 m.
    const double r = std::sqrt(v / (h * std::numbers::pi));
    // Returned in the unit of the height, so that h and Radius can be added up in the loss formula
    // without a further conversion.
    return FHeightUnitStr.isEmpty() ? r : StorageConvert(r, QStringLiteral("Meters"), FHeightUnitStr);
}

void TStStorageTempTopBottomData::InitConversionTypes()
{
    // These codes are copies of what the unit texts say and go stale when a text changes.
    // GetStatus renews them on each call, StorageCapacity only while vuStoreVolume is still 0. The
    // radius also depends on volume, height and the loss setting.
    vuStoreVolume = KXConvType(FVolumeUnitStr);
    tuStoreTemp = KXConvType(FTempUnitStr);
    tuAmbientTemp = KXConvType(FAmbientTempUnitStr);
    duStoreHeight = KXConvType(FHeightUnitStr);
    cuConductivity = KXConvType(FConductivityUnitStr);
    duInsulation = KXConvType(FInsulationThichnessUnitStr);
    CalcRadius = GetStorageRadius();
}

double TStStorageTempTopBottomData::ValidateStorageContentFormula(const QString& AString, TDateTime ADt)
{
    // A plain number is recognised with either decimal sign, whatever the locale: "12,5" becomes
    // 12.5. A thousands separator is not understood, as "1,000" reads as 1. The replacement
    // touches only this copy; a formula is evaluated from the original text, where a comma may
    // have another meaning.
    QString number = AString.trimmed();
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    TFormatSettings point = FormatSettings();
    point.DecimalSeparator = QLatin1Char('.');
    double v = 0;
    if (!number.isEmpty() && TryStrToFloat(number, v, point)) return v;
    return CalcFormular(ADt, AString, false);
}

void TStStorageTempTopBottomData::SetMinStorageStartAndEndCapacity()
{
    const TDateTime from = GetOperationalFrom(), to = GetOperationalTo();
    // The contents are taken at the first and last moment at which the calculation and the
    // operating period overlap. An end of 0 means that operation is not limited, so the end of the
    // calculation is used.
    const TDateTime t0 = std::max(StorageCalcStart(), from);
    const TDateTime t1 = to > 0 ? std::min(StorageCalcEnd(), to) : StorageCalcEnd();
    // With a capacity of 200 and a minimum of 10 % the text becomes 20. Start and end are worked
    // out separately because temperatures and capacity given as formulas can differ between the
    // two times.
    SetPrimoStorageEx(StorageNumberText(StorageCapacity(t0, true) * GetMinStorageCapPct() / 100));
    SetUltimoStorageEx(StorageNumberText(StorageCapacity(t1, true) * GetMinStorageCapPct() / 100));
}

// --- checks --------------------------------------------------------------------------------------------------------------

bool TStStorageTempTopBottomData::FormularOKWithSeries(const QString& AEvalstr, bool ASilent)
{
    TKXArtExpression expr;
    StorageSetupExtCond(expr);
    expr.SetSilent(ASilent);
    try {
        // An empty text counts as wrong, and a parser that throws a standard exception is reported
        // as false, so callers need no handling of their own.
        return !AEvalstr.isEmpty() && expr.Test(AEvalstr);
    } catch (const std::exception&) {
        return false;
    }
}

bool TStStorageTempTopBottomData::LossFormularOK(const QString& AEvalstr, bool ASilent)
{
    TKXArtExpression expr;
    StorageSetupExtCond(expr);
    // The names in the preset formulas, such as Lambda, s, h and Radius, are unknown to the parser
    // until they are added; without this step the defaults would fail their own check. A store
    // with a user-defined capacity gets none of them, so its loss formulas have to do without.
    if (!UserDefinedStorage()) TStorageDataCalc::AddVariablesToLossFormula(expr);
    expr.SetDataObj(this);
    expr.SetSilent(ASilent);
    try {
        return !AEvalstr.isEmpty() && expr.Test(AEvalstr);
    } catch (const std::exception&) {
        return false;
    }
}

TStatus TStStorageTempTopBottomData::GetStatus()
{
    TStatus result = TStStorageBaseData::GetStatus();
    // Stands before the early return so that unit codes and radius are renewed even when the base
    // already reports an error.
    InitConversionTypes();
    if (result == stError) return result;
    // Each failed check adds its own message and raises the result to stError without ending the
    // function, so the user sees all the errors found here at once.
    const auto fails = [this, &result](bool Ok, const QString& Message) {
        if (Ok) return;
        ErrorlistAdd(GetDataName(), Message);
        result = stError;
    };
    fails(TempTopFormularOK(true), TopBottomText("Error in function defining temperature at top of store"));
    fails(TempBottomFormularOK(true), TopBottomText("Error in function defining temperature at bottom of store"));
    fails(LossAtFullFormularOK(true), TopBottomText("Error in function defining loss at full store"));
    fails(LossAtEmptyFormularOK(true), TopBottomText("Error in function defining loss at empty store"));
    const TDateTime t0 = std::max(StorageCalcStart(), GetOperationalFrom());
    // The lowest content allowed at the start, in the same unit as the capacity. A capacity of 200
    // with 10 % gives 20, so a start content of 15 is reported, while exactly 20 passes.
    const double m = StorageCapacity(t0, true) * GetMinStorageCapPct() / 100;
    const QString below = TopBottomText("The Storage content per [%1] is below the minimum storage content. Please correct");
    if (ValidateStorageContentFormula(PrimoStorageEx(), t0) < m) fails(false, below.arg(DateToStr(t0)));
    // The final content is an input of the operation module, so it is checked only when that
    // module is selected.
    if (StorageOperationModuleSelected()) {
        const TDateTime t1 = std::max(StorageCalcEnd(), GetOperationalTo());
        if (ValidateStorageContentFormula(UltimoStorageEx(), t1) < m) fails(false, below.arg(DateToStr(t1)));
    }
    return result;
}

// --- references and symbols -----------------------------------------------------------------------------------------------

bool TStStorageTempTopBottomData::SymbolUsed(const QString& S) const
{
    if (TStStorageBaseData::SymbolUsed(S)) return true;
    // A formula counts only while it is in use: temperatures by their flags, losses and ambient
    // series only if losses are included, the capacity formula only for a user-defined store. The
    // ambient series is held by id, so its symbol is looked up and written as a call, T becoming
    // T(_), before it is compared.
    if (FUseTempTopEx && FormulaUsesSymbol(FTempTopEx, S)) return true;
    if (FUseTempBottomEx && FormulaUsesSymbol(FTempBottomEx, S)) return true;
    if (IncludeLoss() && FUseAmbientTemperatureWeather)
        if (TExtCondCalc* ext = GetExtCondCalc())
            if (FormulaUsesSymbol(ext->WeatherUidToSymbol(FAmbientTemperatureWeather) + QStringLiteral("(_)"), S))
                return true;
    if (IncludeLoss() && (FormulaUsesSymbol(FFormularFullStorage, S) || FormulaUsesSymbol(FFormularEmptyStorage, S)))
        return true;
    return UserDefinedStorage() && FormulaUsesSymbol(FCapacityEx, S);
}

QList<TKVBaseData*> TStStorageTempTopBottomData::GetReferencesToOtherBaseData()
{
    QList<TKVBaseData*> refs;
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext) return refs;
    for (int32_t w = 0; w < ext->GetWeatherCount(); ++w) {
        const QString sym = ext->GetWeatherSymbol(w);
        const std::array<const QString*, 5> formulas{&FTempTopEx, &PrimoStorageEx(), &UltimoStorageEx(), &FTempBottomEx,
                                                     &FCapacityEx};
        // Leaving the loop at the first match keeps a series from being listed once per formula.
        // The ambient series is added separately below, so it can occur a second time if a formula
        // names it too.
        for (const QString* f : formulas)
            if (FormulaUsesSymbol(*f, sym)) {
                refs << ext->GetWeather(w);
                break;
            }
    }
    if (FUseAmbientTemperatureWeather)
        if (TExtCondWeather* a = ext->GetWeatherUID(FAmbientTemperatureWeather)) refs << a;
    return refs;
}

void TStStorageTempTopBottomData::HandleWeatherDataIdChange(uint32_t oldUID, uint32_t newUID, const QString& oldSymbol,
                                                            const QString& newSymbol)
{
    TStStorageBaseData::HandleWeatherDataIdChange(oldUID, newUID, oldSymbol, newSymbol);
    // The texts are rewritten whether or not they are in use at the moment, so a formula switched
    // on later does not name a symbol that is gone.
    for (QString* f : {&FTempTopEx, &FTempBottomEx, &FCapacityEx, &FFormularFullStorage, &FFormularEmptyStorage})
        *f = RenameSymbolInFormula(*f, oldSymbol, newSymbol);
    // An old id of 0 is excluded because 0 stands for no series; otherwise a store without one
    // would be given the new id.
    if (oldUID != 0 && oldUID != newUID && FAmbientTemperatureWeather == oldUID) StoreCalc(FAmbientTemperatureWeather, newUID);
}

// --- optimisation ---------------------------------------------------------------------------------------------------------

double TStStorageTempTopBottomData::optiVolumeEnergyFactor()
{
    if (UserDefinedStorage()) return 1;
    const double cap = StorageCapacity(StorageCalcStart(), true);
    // Volume needed per unit of energy: 1000 m³ holding 40 MWh give 25. A capacity of 0 gives 0
    // and avoids the division. A user-defined store is already sized in energy, hence the factor 1
    // above.
    return cap != 0 ? FStorageVolume / cap : 0.0;
}

double TStStorageTempTopBottomData::optiAnnuitizedSpecInvestCost()
{
    // A store without a size costs nothing. For a formula the test compares text, so only exactly
    // "0" means no store; "0.0" counts as one.
    const bool sized = (!UserDefinedStorage() && FStorageVolume > 0) || (UserDefinedStorage() && FCapacityEx != QStringLiteral("0"));
    if (!sized) return 0;
    const TProjectID* p = StorageProjectID();
    // Spreads the investment per unit over the lifetime as equal yearly amounts. Without project
    // data the interest rate is taken as 0.
    return OptiSpecInvestmentPerUnit() * AnnuityFactor(p ? p->OptiAnnuityInterestRate() : 0.0, OptiLifeTime());
}

double TStStorageTempTopBottomData::optiAnnuitizedInvestCost()
{
    if (UserDefinedStorage()) return FCapacityEx != QStringLiteral("0") ? optiAnnuitizedSpecInvestCost() : 0.0;
    // The specific cost applies to a unit of volume, so it is multiplied by the volume per energy
    // unit: 25 m³ per MWh at 10 per m³ make 250 per MWh.
    return optiVolumeEnergyFactor() * optiAnnuitizedSpecInvestCost();
}

double TStStorageTempTopBottomData::optifactor()
{
    // The factor by which the present size must grow to reach the upper value: 1500 against a
    // volume of 1000 gives 1.5. A user-defined store is measured by its capacity at the
    // calculation start, the others by their volume, and a size of 0 gives 0.
    if (UserDefinedStorage() && FCapacityEx != QStringLiteral("0")) {
        const double cap = StorageCapacity(StorageCalcStart(), true);
        return cap != 0 ? OptiUpperValue() / cap : 0.0;
    }
    return FStorageVolume > 0 ? OptiUpperValue() / FStorageVolume : 0.0;
}

}  // namespace kx
