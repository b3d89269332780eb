/*
 * Holds and streams the inputs of a heat store and tells the owning item when one of them changes.
 * The setters store through one compare-and-store helper, and an unchanged value does not mark the
 * owner. While a project is read, the temperature keys are only parked; Loaded then applies them,
 * so the temperatures are not valid before it has run. The default loss formulas are put together
 * as text from the symbols. SymbolUsed decides which weather series matter to the store, and
 * ChangeTimes collects the change times of just those.
 */
#include "sites/HeatStorageData.h"

#include "document/KVBaseData.h"
#include "formula/KVCUtils.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(THeatStorageData, TPersistent)

void THeatStorageData::DeclareProperties(TPropertyDecl<THeatStorageData>& p)
{
    using T = THeatStorageData;
    // Read into FReadTop / FReadBottom and applied by Loaded(): a stored switch read
    // before its formula text would otherwise be switched on again by the text.
    p.Prop("TempTop", &T::GetTempTop, [](T& o, float v) { o.FReadTop.Number = v; });
    p.Prop("TempTopEx", &T::GetTempTopEx, [](T& o, const QString& v) { o.FReadTop.Formula = v; });
    p.Prop("UseTempTopEx", &T::FUseTempTopEx, [](T& o, bool v) { o.FReadTop.Use = v; });
    p.Prop("TempBottom", &T::GetTempBottom, [](T& o, float v) { o.FReadBottom.Number = v; });
    p.Prop("TempBottomEx", &T::GetTempBottomEx, [](T& o, const QString& v) { o.FReadBottom.Formula = v; });
    p.Prop("UseTempBottomEx", &T::FUseTempBottomEx, [](T& o, bool v) { o.FReadBottom.Use = v; });
    p.Prop("StorageVolume", &T::FStorageVolume, &T::SetStorageVolume);
    p.Prop("StorageUtilization", &T::FStorageUtilization, &T::SetStorageUtilization);
    p.Prop("IncludeLoss", &T::FIncludeLoss, &T::SetIncludeLoss);
    p.Prop("StorageHeight", &T::FStorageHeight, &T::SetStorageHeight);
    p.Prop("IsolationThichness", &T::FIsolationThichness, &T::SetIsolationThichness);
    p.Prop("ThermalConductivity", &T::FThermalConductivity, &T::SetThermalConductivity);
    // Must stay ahead of UseAmbientTemperatureWeather: reading a non-zero id switches the series
    // on, and the stored switch that follows then has the last word. The getter answers 0 while
    // the series is off, so an id that is not in force is not written out.
    p.Prop("AmbientTemperatureWeather", &T::GetAmbientTemperatureWeather, &T::SetAmbientTemperatureWeather);
    p.Prop("AmbientTemperature", &T::FAmbientTemperature, &T::SetAmbientTemperature);
    p.Prop("UseAmbientTemperatureWeather", &T::FUseAmbientTemperatureWeather, &T::SetUseAmbientTemperatureWeather);
    p.Prop("FormularFullStorage", &T::FFormularFullStorage, &T::SetFormularFullStorage);
    p.Prop("FormularEmptyStorage", &T::FFormularEmptyStorage, &T::SetFormularEmptyStorage);
    p.Prop("UserDefinedLossFormulars", &T::FUserDefinedLossFormulars, &T::SetUserDefinedLossFormulars);
    // Has no setter, so reading the monthly loss does not mark the owner.
    p.Prop("MHeatStorageLoss", &T::FMHeatStorageLoss);
}

THeatStorageData::THeatStorageData(TKVBaseData* DataOwner) : FDataOwner(DataOwner) {}

void THeatStorageData::Loaded()
{
    TPersistent::Loaded();
    // The switch comes last and goes straight to the field. For a stored text with a stored False,
    // SetTempTopEx first switches the formula on, then the last step switches it off again and the
    // text is kept. SetTempTop would be no substitute for that step, because it empties the text.
    FReadTop.Apply([this](float v) { SetTempTop(v); }, [this](const QString& v) { SetTempTopEx(v); },
                   [this](bool v) { FUseTempTopEx = v; });
    FReadBottom.Apply([this](float v) { SetTempBottom(v); }, [this](const QString& v) { SetTempBottomEx(v); },
                      [this](bool v) { FUseTempBottomEx = v; });
}

// Const because only the owner's state changes, not the store's. A store without an owner just
// keeps its values.
void THeatStorageData::MarkOwner() const
{
    if (FDataOwner) FDataOwner->SetCalcChanged(true);
}

namespace {
// Stores a differing value; a NaN always differs. True when stored.
template <class V>
bool StoreHeatStoreValue(V& Field, const V& Value)
{
    if (Field == Value) return false;
    Field = Value;
    return true;
}
}  // namespace

void THeatStorageData::SetTempTop(float Value)
{
    // Leaving the formula is a change of the input as well.
    bool changed = StoreHeatStoreValue(FTempTopEx, QString());
    // The store stands to the left of the || so that it runs even when changed is already true;
    // the other way round, short-circuiting would skip it. With a formula in force and the number
    // already at 90, setting 90 still empties the text, clears the switch and marks the owner
    // once.
    changed = StoreHeatStoreValue(FUseTempTopEx, false) || changed;
    changed = StoreHeatStoreValue(FTempTop, Value) || changed;
    if (changed) MarkOwner();
}
void THeatStorageData::SetTempTopEx(const QString& Value)
{
    if (StoreHeatStoreValue(FTempTopEx, Value)) MarkOwner();
    if (!Value.isEmpty()) {
        // Written directly, since SetTempTop would empty the text that was just stored.
        FTempTop = 0;
        FUseTempTopEx = true;
    }
}
// Works as SetTempTop does: three stores that all run, then at most one mark of the owner.
void THeatStorageData::SetTempBottom(float Value)
{
    // Leaving the formula is a change of the input as well.
    bool changed = StoreHeatStoreValue(FTempBottomEx, QString());
    changed = StoreHeatStoreValue(FUseTempBottomEx, false) || changed;
    changed = StoreHeatStoreValue(FTempBottom, Value) || changed;
    if (changed) MarkOwner();
}
void THeatStorageData::SetTempBottomEx(const QString& Value)
{
    if (StoreHeatStoreValue(FTempBottomEx, Value)) MarkOwner();
    if (!Value.isEmpty()) {
        // Direct for the same reason as in SetTempTopEx.
        FTempBottom = 0;
        FUseTempBottomEx = true;
    }
}
void THeatStorageData::SetStorageVolume(float Value)
{
    if (StoreHeatStoreValue(FStorageVolume, Value)) MarkOwner();
}
void THeatStorageData::SetStorageUtilization(float Value)
{
    if (StoreHeatStoreValue(FStorageUtilization, Value)) MarkOwner();
}
// This switch also decides whether SymbolUsed looks at the ambient series and the loss formulas,
// so it affects the times ChangeTimes delivers.
void THeatStorageData::SetIncludeLoss(bool Value)
{
    if (StoreHeatStoreValue(FIncludeLoss, Value)) MarkOwner();
}
void THeatStorageData::SetStorageHeight(float Value)
{
    if (StoreHeatStoreValue(FStorageHeight, Value)) MarkOwner();
}
void THeatStorageData::SetIsolationThichness(float Value)
{
    if (StoreHeatStoreValue(FIsolationThichness, Value)) MarkOwner();
}
void THeatStorageData::SetThermalConductivity(float Value)
{
    if (StoreHeatStoreValue(FThermalConductivity, Value)) MarkOwner();
}
uint32_t THeatStorageData::GetAmbientTemperatureWeather() const
{
    // The id stays in its field while the series is off, so switching it on again brings back the
    // same series.
    return FUseAmbientTemperatureWeather ? FAmbientTemperatureWeather : 0;
}
void THeatStorageData::SetAmbientTemperatureWeather(uint32_t Value)
{
    if (StoreHeatStoreValue(FAmbientTemperatureWeather, Value)) MarkOwner();
    // An id of 0 is stored without touching the switch; turning the series off takes
    // SetUseAmbientTemperatureWeather(false).
    if (Value != 0 && StoreHeatStoreValue(FUseAmbientTemperatureWeather, true)) MarkOwner();
}
void THeatStorageData::SetAmbientTemperature(float Value)
{
    if (StoreHeatStoreValue(FAmbientTemperature, Value)) MarkOwner();
}
// Changes the switch alone: the id and the constant temperature both stay, ready for switching
// back.
void THeatStorageData::SetUseAmbientTemperatureWeather(bool Value)
{
    if (StoreHeatStoreValue(FUseAmbientTemperatureWeather, Value)) MarkOwner();
}
void THeatStorageData::SetFormularFullStorage(const QString& Value)
{
    if (StoreHeatStoreValue(FFormularFullStorage, Value)) MarkOwner();
}
void THeatStorageData::SetFormularEmptyStorage(const QString& Value)
{
    if (StoreHeatStoreValue(FFormularEmptyStorage, Value)) MarkOwner();
}
void THeatStorageData::SetUserDefinedLossFormulars(bool Value)
{
    if (StoreHeatStoreValue(FUserDefinedLossFormulars, Value)) MarkOwner();
}

void THeatStorageData::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<THeatStorageData*>(&Dest);
    if (!d) {
        TPersistent::AssignTo(Dest);
        return;
    }
    // The copy reports to the source's owner from here on, until SetDataOwner gives it another.
    // The fields are written directly: this marks no owner, and it keeps number, text and switch
    // as a set, which the temperature setters would alter while storing.
    d->FDataOwner = FDataOwner;
    d->FTempTop = FTempTop;
    d->FTempTopEx = FTempTopEx;
    d->FUseTempTopEx = FUseTempTopEx;
    d->FTempBottom = FTempBottom;
    d->FTempBottomEx = FTempBottomEx;
    d->FUseTempBottomEx = FUseTempBottomEx;
    d->FIncludeLoss = FIncludeLoss;
    d->FStorageHeight = FStorageHeight;
    d->FIsolationThichness = FIsolationThichness;
    d->FThermalConductivity = FThermalConductivity;
    d->FAmbientTemperatureWeather = FAmbientTemperatureWeather;
    d->FAmbientTemperature = FAmbientTemperature;
    d->FUseAmbientTemperatureWeather = FUseAmbientTemperatureWeather;
    d->FFormularFullStorage = FFormularFullStorage;
    d->FFormularEmptyStorage = FFormularEmptyStorage;
    d->FUserDefinedLossFormulars = FUserDefinedLossFormulars;
    d->FMHeatStorageLoss.Assign(FMHeatStorageLoss);
}

double THeatStorageData::AmbientTempValue(TDateTime DT) const
{
    if (!FUseAmbientTemperatureWeather) return FAmbientTemperature;
    // The constant is no fallback from here on: without external conditions the answer is 0, not
    // FAmbientTemperature.
    TExtCondCalc* ext = GetExtCondCalc();
    TExtCondWeather* w = ext ? ext->GetWeatherUID(FAmbientTemperatureWeather) : nullptr;
    return w ? w->DemandValue(DT, nullptr, ectNone) : 0;
}

namespace {
QString HeatStoreLossFormula(const QString& TempSymbol)
{
    using T = THeatStorageData;
    return QStringLiteral("(") + T::LossSymbolThermalConductivity() + QStringLiteral("*1000/") +
           T::LossSymbolIsolationThichness() + QStringLiteral(")*pi*sqrt(") + T::LossSymbolStorageVolume() +
           QStringLiteral("/(") + T::LossSymbolStorageHeight() + QStringLiteral("*pi))*(2*") +
           T::LossSymbolStorageHeight() + QStringLiteral("+sqrt(") + T::LossSymbolStorageVolume() +
           QStringLiteral("/(") + T::LossSymbolStorageHeight() + QStringLiteral("*pi)))*(") + TempSymbol +
           QStringLiteral("(_)-") + T::LossSymbolAmbientTemperature() + QStringLiteral("(_))/10^6");
}
}  // namespace

// The full and the empty store differ only in the temperature symbol, top here and bottom below. A
// formula text that is already stored does not follow a later change of the symbols.
QString THeatStorageData::GetDefaultFormularForLossAtFull()
{
    return HeatStoreLossFormula(LossSymbolTempTop());
}

QString THeatStorageData::GetDefaultFormularForLossAtEmpty()
{
    // In the example above, 50 instead of 90 degrees leaves a difference of 30 and a result of
    // about 0.0000349.
    return HeatStoreLossFormula(LossSymbolTempBottom());
}

bool THeatStorageData::SymbolUsed(const QString& S) const
{
    // A text whose switch is off is not searched, even if it names the symbol.
    if (FUseTempTopEx && FormulaUsesSymbol(FTempTopEx, S)) return true;
    if (FUseTempBottomEx && FormulaUsesSymbol(FTempBottomEx, S)) return true;
    if (!FIncludeLoss) return false;
    if (FUseAmbientTemperatureWeather) {
        const TExtCondCalc* ext = GetExtCondCalc();
        // The ambient series is given the form of a formula, its symbol followed by (_), so that
        // the same search serves it and the typed texts.
        const QString ambient = ext ? ext->WeatherUidToSymbol(FAmbientTemperatureWeather) + QStringLiteral("(_)")
                                    : QString();
        if (ext && FormulaUsesSymbol(ambient, S)) return true;
    }
    return FormulaUsesSymbol(FFormularFullStorage, S) || FormulaUsesSymbol(FFormularEmptyStorage, S);
}

void THeatStorageData::ChangeTimes(TDateTime StartTime, TDateTime EndTime, TDateTimeAr& CT) const
{
    TExtCondCalc* ext = GetExtCondCalc();
    // Without external conditions CT stays as the caller passed it.
    if (!ext) return;
    for (int32_t i = 0; i < ext->GetWeatherCount(); ++i) {
        const TExtCondWeather* w = ext->GetWeather(i);
        // WeatherChangeTimes takes the position in the register, not the series' id. The question
        // is put once per series, so a series named in several formulas is still collected once.
        if (w && SymbolUsed(w->Symbol())) ext->WeatherChangeTimes(i, StartTime, EndTime, CT);
    }
}

}  // namespace kx
