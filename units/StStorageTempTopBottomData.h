// The thermal storages of older project files: a water tank with volume, height,
// insulation and ambient temperature between a top and a bottom temperature (numbers or
// formulas), as heat, cold and process heat stores. They are read by class name and
// replaced by general storages after loading (StorageLegacyConversion); until then
// they answer the storage operations themselves.
#pragma once

#include "units/StStorageBaseData.h"

namespace kx {

// The constructor is protected, so objects are made only through derived classes such as the three
// below. Values are kept as the project stored them, each in the item's own unit, and are
// converted to the project's units where a formula reads them.
class TStStorageTempTopBottomData : public TStStorageBaseData {
    KX_STREAMED_CLASS(TStStorageTempTopBottomData)
public:
    ~TStStorageTempTopBottomData() override;

    TStatus GetStatus() override;
    void HandleWeatherDataIdChange(uint32_t oldUID, uint32_t newUID, const QString& oldSymbol,
                                   const QString& newSymbol) override;
    QList<TKVBaseData*> GetReferencesToOtherBaseData() override;
    double StorageCapacity(TDateTime DT, bool AIncludeNonAvailability) override;
    double LossAtFullStorageValue(TDateTime dt, TKXArtExpression* AArtExpr) override;
    double LossAtEmptyStorageValue(TDateTime dt, TKXArtExpression* AArtExpr) override;
    bool SymbolUsed(const QString& S) const override;
    // Both default texts come from one builder, with the flag choosing between the full and the
    // empty store, so a change to DefaultLossFormula can reach both.
    QString GetDefaultFormularForLossAtFull() const override { return DefaultLossFormula(true); }
    QString GetDefaultFormularForLossAtEmpty() const override { return DefaultLossFormula(false); }
    double optifactor() override;
    double optiAnnuitizedSpecInvestCost() override;
    double optiAnnuitizedInvestCost() override;
    void SetCapacityUnitStr(const QString& Value) override;

    // StorageTemperatureOf passes a null AArtExpr, so this and TempBottomValue have to go on
    // accepting null. It also converts the result from TempUnitStr, so the value must be returned
    // in the item's own unit and not in the project's.
    double TempTopValue(TDateTime DT, TKXArtExpression* AArtExpr);
    double TempBottomValue(TDateTime DT, TKXArtExpression* AArtExpr);
    double AmbientTempValue(TDateTime DT);
    double CapacityUserDefined(TDateTime DT, TKXArtExpression* AArtExpr);
    // 0 unless IncludeLoss: the radius of a tank of the volume and height.
    double GetStorageRadius();
    // The loss functions call this whenever vuStoreVolume is still 0. It has to leave a value
    // other than 0 there, or it runs again each time one of them reads the tank.
    void InitConversionTypes();
    // The text as a number when it is one ("." and "," both read as the decimal mark),
    // else the content formula's value at ADt (0 when it fails).
    double ValidateStorageContentFormula(const QString& AString, TDateTime ADt);
    void SetMinStorageStartAndEndCapacity();
    double optiVolumeEnergyFactor();
    bool FormularOKWithSeries(const QString& AEvalstr, bool ASilent);
    bool LossFormularOK(const QString& AEvalstr, bool ASilent);
    // A formula that is not in use counts as valid without being looked at, so a faulty text left
    // behind while the plain number is used does not fail the test. The bottom temperature follows
    // the same rule.
    bool TempTopFormularOK(bool ASilent) { return !UseTempTopEx() || FormularOKWithSeries(FTempTopEx, ASilent); }
    bool TempBottomFormularOK(bool ASilent)
    {
        return !UseTempBottomEx() || FormularOKWithSeries(FTempBottomEx, ASilent);
    }
    // The loss formulas are tested only while losses are included. With IncludeLoss off, even an
    // empty or faulty text passes.
    bool LossAtFullFormularOK(bool ASilent) { return !IncludeLoss() || LossFormularOK(FFormularFullStorage, ASilent); }
    bool LossAtEmptyFormularOK(bool ASilent)
    {
        return !IncludeLoss() || LossFormularOK(FFormularEmptyStorage, ASilent);
    }

    // --- stored values ------------------------------------------------------------------------------
    float TempTop() const { return FTempTop; }
    void SetTempTop(float Value);
    const QString& GetTempTopEx() const { return FTempTopEx; }
    void SetTempTopEx(const QString& Value);
    // The flag has no setter of its own: being private, it can change only inside this class,
    // while callers just read it to learn whether the text or the number counts.
    bool UseTempTopEx() const { return FUseTempTopEx; }
    float TempBottom() const { return FTempBottom; }
    void SetTempBottom(float Value);
    const QString& GetTempBottomEx() const { return FTempBottomEx; }
    void SetTempBottomEx(const QString& Value);
    bool UseTempBottomEx() const { return FUseTempBottomEx; }
    double StorageVolume() const { return FStorageVolume; }
    // The inline setters hand the field and the new value to StoreCalc instead of assigning
    // directly. A setter for a further stored value should take the same way.
    void SetStorageVolume(double V) { StoreCalc(FStorageVolume, V); }
    float StorageHeight() const { return FStorageHeight; }
    void SetStorageHeight(float V) { StoreCalc(FStorageHeight, V); }
    float IsolationThichness() const { return FIsolationThichness; }
    void SetIsolationThichness(float V) { StoreCalc(FIsolationThichness, V); }
    float ThermalConductivity() const { return FThermalConductivity; }
    void SetThermalConductivity(float V) { StoreCalc(FThermalConductivity, V); }
    // Returns 0 while the weather series is switched off, although the stored id stays in the
    // field. Switching the flag on again therefore brings the earlier series back; code that must
    // keep the id itself has to read the field.
    uint32_t AmbientTemperatureWeather() const { return FUseAmbientTemperatureWeather ? FAmbientTemperatureWeather : 0; }
    void SetAmbientTemperatureWeather(uint32_t Value);
    float AmbientTemperature() const { return FAmbientTemperature; }
    void SetAmbientTemperature(float V) { StoreCalc(FAmbientTemperature, V); }
    bool UseAmbientTemperatureWeather() const { return FUseAmbientTemperatureWeather; }
    void SetUseAmbientTemperatureWeather(bool V) { StoreCalc(FUseAmbientTemperatureWeather, V); }
    const QString& GetFormularFullStorage() const { return FFormularFullStorage; }
    void SetFormularFullStorage(const QString& V) { StoreCalc(FFormularFullStorage, V); }
    const QString& FormularEmptyStorage() const { return FFormularEmptyStorage; }
    void SetFormularEmptyStorage(const QString& V) { StoreCalc(FFormularEmptyStorage, V); }
    bool UserDefinedLossFormulars() const { return FUserDefinedLossFormulars; }
    void SetUserDefinedLossFormulars(bool V) { StoreCalc(FUserDefinedLossFormulars, V); }
    const QString& CapacityEx() const { return FCapacityEx; }
    void SetCapacityEx(const QString& V) { StoreCalc(FCapacityEx, V); }
    const QString& TempUnitStr() const { return FTempUnitStr; }
    void SetTempUnitStr(const QString& V) { StoreCalc(FTempUnitStr, V); }
    const QString& AmbientTempUnitStr() const { return FAmbientTempUnitStr; }
    void SetAmbientTempUnitStr(const QString& V) { StoreCalc(FAmbientTempUnitStr, V); }
    const QString& ConductivityUnitStr() const { return FConductivityUnitStr; }
    void SetConductivityUnitStr(const QString& V) { StoreCalc(FConductivityUnitStr, V); }
    const QString& InsulationThichnessUnitStr() const { return FInsulationThichnessUnitStr; }
    void SetInsulationThichnessUnitStr(const QString& V) { StoreCalc(FInsulationThichnessUnitStr, V); }
    const QString& HeightUnitStr() const { return FHeightUnitStr; }
    void SetHeightUnitStr(const QString& V) { StoreCalc(FHeightUnitStr, V); }
    const QString& VolumeUnitStr() const { return FVolumeUnitStr; }
    void SetVolumeUnitStr(const QString& V) { StoreCalc(FVolumeUnitStr, V); }

    // The 0 in vuStoreVolume is also the mark that InitConversionTypes has not run yet;
    // StorageTankOf tests this one member for the whole group.
    TConvType vuStoreVolume = 0, tuStoreTemp = 0, tuAmbientTemp = 0, duStoreHeight = 0, cuConductivity = 0,
              duInsulation = 0;
    // The formula function "Radius" hands this number on as it stands, without a unit conversion.
    double CalcRadius = 0;

protected:
    TStStorageTempTopBottomData();
    void AssignTo(TPersistent& Dest) const override;

private:
    float FTempTop = 0, FTempBottom = 0;
    QString FTempTopEx, FTempBottomEx;
    bool FUseTempTopEx = false, FUseTempBottomEx = false;
    double FStorageVolume = 0;
    // These are bare numbers. Their units stand in the matching unit texts further down, and where
    // such a text is empty the number enters the loss formulas unconverted.
    float FStorageHeight = -2, FIsolationThichness = 300, FThermalConductivity = 0.037f;
    uint32_t FAmbientTemperatureWeather = 0;
    float FAmbientTemperature = 20;
    bool FUseAmbientTemperatureWeather = false;
    QString FFormularFullStorage, FFormularEmptyStorage, FTempUnitStr;
    bool FUserDefinedLossFormulars = false;
    // The capacity text starts as "0" and not empty, because StorageCapacityFormulaOK refuses an
    // empty text.
    QString FAmbientTempUnitStr, FCapacityEx = QStringLiteral("0"), FConductivityUnitStr, FInsulationThichnessUnitStr,
                                 FHeightUnitStr, FVolumeUnitStr;

    QString DefaultLossFormula(bool Full) const;
    double FormulaOrNumber(bool UseFormula, const QString& Formula, double Number, TDateTime DT,
                           TKXArtExpression* AArtExpr);
};

// This class and the two after it add no stored values; they differ from the base only in their
// constructors and in Initialize. Older project files name them, so the class names have to stay.
class TStStorageHeatData : public TStStorageTempTopBottomData {
    KX_PERSISTENT_CLASS()
public:
    TStStorageHeatData();
    void Initialize(int32_t DType) override;
};

class TStStorageCoolData : public TStStorageTempTopBottomData {
    KX_PERSISTENT_CLASS()
public:
    TStStorageCoolData();
    void Initialize(int32_t DType) override;
};

class TStStorageProcHeatData : public TStStorageTempTopBottomData {
    KX_PERSISTENT_CLASS()
public:
    TStStorageProcHeatData();
    void Initialize(int32_t DType) override;
};

}  // namespace kx
