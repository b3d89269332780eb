// The heat-store part of an energy conversion unit: a hot-water store that belongs to
// the unit (temperatures as numbers or formulas, volume, insulation, ambient
// temperature, heat-loss formulas) with its monthly loss. A nested object of the unit,
// created with the unit as owner; every setter marks the owner calculation-changed.
// The store is not calculated from these inputs: the evaluation operations answer
// fixed values (the storages family is the program's storage model).
#pragma once

#include <QtCore/QString>
#include <cstdint>

#include "formula/KVCTimeValue.h"
#include "foundation/DynamicArrays.h"
#include "platform/rtl/DateUtils.h"
#include "platform/stream/TypInfo.h"
#include "sites/FormulaKeys.h"

namespace kx {

class TKVBaseData;

class THeatStorageData : public TPersistent {
    KX_STREAMED_CLASS(THeatStorageData)
public:
    explicit THeatStorageData(TKVBaseData* DataOwner = nullptr);
    // The temperatures' keys as read, applied in their declared order.
    void Loaded() override;

    // The symbols of the loss formulas, as the editor shows them beside the fields.
    static QString LossSymbolStorageVolume() { return QStringLiteral("V"); }
    static QString LossSymbolTempTop() { return QStringLiteral("Tt"); }
    static QString LossSymbolTempBottom() { return QStringLiteral("Tb"); }
    static QString LossSymbolStorageHeight() { return QStringLiteral("h"); }
    static QString LossSymbolIsolationThichness() { return QStringLiteral("s"); }
    static QString LossSymbolThermalConductivity() { return QStringLiteral("Lambda"); }
    static QString LossSymbolAmbientTemperature() { return QStringLiteral("Ta"); }

    float GetTempTop() const { return FTempTop; }
    // Switches the formula off (and empties it), then stores the number.
    void SetTempTop(float Value);
    const QString& GetTempTopEx() const { return FTempTopEx; }
    // A non-empty text sets the number to 0 and switches the formula on; an empty
    // text leaves the switch as it was.
    void SetTempTopEx(const QString& Value);
    bool UseTempTopEx() const { return FUseTempTopEx; }
    float GetTempBottom() const { return FTempBottom; }
    void SetTempBottom(float Value);
    const QString& GetTempBottomEx() const { return FTempBottomEx; }
    void SetTempBottomEx(const QString& Value);
    bool UseTempBottomEx() const { return FUseTempBottomEx; }
    float StorageVolume() const { return FStorageVolume; }
    void SetStorageVolume(float Value);
    float StorageUtilization() const { return FStorageUtilization; }
    void SetStorageUtilization(float Value);
    bool IncludeLoss() const { return FIncludeLoss; }
    void SetIncludeLoss(bool Value);
    float StorageHeight() const { return FStorageHeight; }
    void SetStorageHeight(float Value);
    float IsolationThichness() const { return FIsolationThichness; }
    void SetIsolationThichness(float Value);
    float ThermalConductivity() const { return FThermalConductivity; }
    void SetThermalConductivity(float Value);
    // The weather series' id while it is in force, else 0.
    uint32_t GetAmbientTemperatureWeather() const;
    // A non-zero id also switches the weather series on.
    void SetAmbientTemperatureWeather(uint32_t Value);
    float AmbientTemperature() const { return FAmbientTemperature; }
    void SetAmbientTemperature(float Value);
    bool UseAmbientTemperatureWeather() const { return FUseAmbientTemperatureWeather; }
    void SetUseAmbientTemperatureWeather(bool Value);
    const QString& FormularFullStorage() const { return FFormularFullStorage; }
    void SetFormularFullStorage(const QString& Value);
    const QString& FormularEmptyStorage() const { return FFormularEmptyStorage; }
    void SetFormularEmptyStorage(const QString& Value);
    bool UserDefinedLossFormulars() const { return FUserDefinedLossFormulars; }
    void SetUserDefinedLossFormulars(bool Value);
    const TDoubleAr& MHeatStorageLoss() const { return FMHeatStorageLoss; }
    TDoubleAr& MHeatStorageLoss() { return FMHeatStorageLoss; }
    void SetMHeatStorageLoss(const TDoubleAr& Value) { FMHeatStorageLoss.Assign(Value); }

    TKVBaseData* DataOwner() const { return FDataOwner; }
    void SetDataOwner(TKVBaseData* Value) { FDataOwner = Value; }

    // The constant ambient temperature, or the weather series' value at DT (0 when no
    // series of the current alternative has the id).
    double AmbientTempValue(TDateTime DT) const;
    // The default loss formulas of the full and of the empty store, built from the
    // symbols: the insulation's conductance per square metre times the surface of a
    // cylinder of the volume and height without its bottom, times the temperature
    // difference to the ambient, scaled by 10^-6.
    static QString GetDefaultFormularForLossAtFull();
    static QString GetDefaultFormularForLossAtEmpty();
    // A temperature formula in force refers to the symbol, or (only with IncludeLoss)
    // the ambient temperature's series or a loss formula does.
    bool SymbolUsed(const QString& S) const;
    // Appends the change times in the interval of every series of the external
    // conditions (in register order) whose symbol SymbolUsed reports.
    void ChangeTimes(TDateTime StartTime, TDateTime EndTime, TDateTimeAr& CT) const;

    // The store is not evaluated: these answer 1 and True.
    double StorageCapacity(TDateTime /*dt*/, bool /*AIncludeNonAvailability*/) const { return 1; }
    double TempTopValue(TDateTime /*DT*/) const { return 1; }
    double TempBottomValue(TDateTime /*DT*/) const { return 1; }
    double LossAtFullStorageValue(TDateTime /*dt*/) const { return 1; }
    double LossAtEmptyStorageValue(TDateTime /*dt*/) const { return 1; }
    bool TempTopFormularOK() const { return true; }
    bool TempBottomFormularOK() const { return true; }
    void SetupFormulars(TDateTime /*lStartTime*/, TDateTime /*lEndTime*/) {}

protected:
    // The inputs, the owner reference and the monthly loss; not the volume and the
    // utilisation (the unit sets those itself). Another class raises the assignment
    // error.
    void AssignTo(TPersistent& Dest) const override;

private:
    void MarkOwner() const;

    TKVBaseData* FDataOwner = nullptr;
    float FTempTop = 90;
    float FTempBottom = 50;
    QString FTempTopEx, FTempBottomEx;
    bool FUseTempTopEx = false, FUseTempBottomEx = false;
    TNumberOrFormulaKeys<float> FReadTop, FReadBottom;
    float FStorageVolume = 0;
    float FStorageUtilization = 0;
    bool FIncludeLoss = false;
    float FStorageHeight = -2;
    float FIsolationThichness = 300;
    float FThermalConductivity = 0.037f;
    uint32_t FAmbientTemperatureWeather = 0;
    float FAmbientTemperature = 20;
    bool FUseAmbientTemperatureWeather = false;
    QString FFormularFullStorage, FFormularEmptyStorage;
    bool FUserDefinedLossFormulars = false;
    TDoubleAr FMHeatStorageLoss{1};
};

}  // namespace kx
