// The general storage: the one storage class the program creates. A capacity type says
// how its capacity is given (a formula, a water tank between a top and a bottom
// temperature, a hydro reservoir with its head), and one of seven kind presets sets a
// new item up as a store, thermal, cold or process heat store, hydro pumping station,
// battery or electric-car fleet.
#pragma once

#include <QtCore/QStringList>
#include <vector>

#include "units/StStorageFuelResultData.h"

namespace kx {

KX_ENUM(TCapacityType, ctSimple, ctBattery, ctVolume, ctDemand, ctHydro)
// No capacity type has a text.
inline constexpr int32_t kNoCapacityType = 255;


QString CapacityTypeToKeyText(int32_t AType);
QString CapacityTypeToText(int32_t AType);
QStringList CapacityTypeDisplayTexts();
// The type whose display text equals AText (letter case ignored); kNoCapacityType when none.
int32_t CapacityTypeFromText(const QString& AText);
bool CapacityTypeInList(TCapacityType AType, const std::vector<TCapacityType>& AList);
// Kinds 0 to 6: "Storage", "Thermal store", ...; another kind leaves AText as it is.
QString StorageKindToText(int32_t AKind, const QString& AText = QString());

// The capacity arithmetic of the storage kinds, shared by the calculation and the
// storage editor so that both show the same figures.
// The heat a water tank holds between a top and a bottom temperature, in MJ.
double VolumeStoreEnergyMJ(double VolumeM3, double TopC, double BottomC);
// The energy of a reservoir lifted by a head, in MWh.
double HydroStoreEnergyMWh(double HeadM, double VolumeM3);
// The radius of a standing cylinder of that volume and height; 0 for a tank without
// height or volume (not an infinite radius).
double CylinderRadius(double VolumeM3, double HeightM);

class TStStorageFuelData : public TStStorageFuelResultData {
    KX_STREAMED_CLASS(TStStorageFuelData)
public:
    TStStorageFuelData();
    ~TStStorageFuelData() override;

    TStatus GetStatus() override;
    // The kind preset 0 to 6.
    void Initialize(int32_t DType) override;

    double GetMinStorageCapPct() const override;
    double StorageCapacity(TDateTime dt, bool AIncludeNonAvailability) override;
    double LossAtFullStorageValue(TDateTime dt, TKXArtExpression* AArtExpr) override;
    double LossAtEmptyStorageValue(TDateTime dt, TKXArtExpression* AArtExpr) override;
    double GetPrimoStorage(TDateTime dt, bool ADirectFlag) override;
    double GetUltimoStorage(TDateTime dt) override;
    double optiAnnuitizedSpecInvestCost() override;
    double optiAnnuitizedInvestCost() override;
    QString GetDefaultFormularForLossAtFull() const override { return GetDefaultFormularForLoss(true, fCapacityType); }
    QString GetDefaultFormularForLossAtEmpty() const override
    {
        return GetDefaultFormularForLoss(false, fCapacityType);
    }

    // --- the interface operations the general storage answers itself ---------------------------------
    QString GetMyElecEnergyType() const override { return GetEnergyTypeName(); }
    uint16_t euStorageBDUnit() const override { return euStorageBDUnitOfSettings(); }
    bool UsesInletOutlet() const override { return UseCharging(); }
    void CalcMaxInletAndOutLet() override;
    double GetUnUsedCapacity(TDateTime dt) override;
    TChargingRestrictions GetChargingRestrictions() const override;
    uint32_t GetRestrictionTimeSeries() const override;
    uint32_t GetOutflowTimeSeries() const override;
    uint32_t GetInflowTimeSeries() const override;
    double GetInFlowMeanValue(TDateTime dt, TDateTime dt1, int32_t lYear) override;
    double GetOutFlowMeanValue(TDateTime dt, TDateTime dt1, int32_t lYear) override;
    double GetInletCapacityInProjectUnits() const override;
    double GetOutletCapacityInProjectUnits() const override;

    // --- capacity and formulas ----------------------------------------------------------------------------
    double StorageCapacityInStoreUnit(TDateTime dt, bool AIncludeNonAvailability);
    double getStartCapacity();
    double EvaluateInletOutletFunction(const QString& EvalStr, TDateTime DT);
    bool EvaluateInletOutletFunctionOK(const QString& EvalStr);
    // DT -1: the calculation start.
    double GetExprValue(const QString& ExprStr, TDateTime DT, TKXArtExpression* AArtExpr);
    double GetTempTopExAsValue(TDateTime dt) { return GetExprValue(TempTopEx(), dt, nullptr); }
    double GetTempBottomExAsValue(TDateTime dt) { return GetExprValue(TempBottomEx(), dt, nullptr); }
    static QString GetDefaultFormularForLoss(bool Full, TCapacityType CapType);
    // The content formulas become the minimum content at the start and the end.
    void SetMinStorageStartAndEndCapacity();
    void InitConversionTypes();
    TConvType cuCapacity() const { return KXConvType(CapacityUnitStr()); }
    double OptiVolumeEnergyFactor();
    bool LossFormularOK(const QString& AEvalstr);

    // --- stored values ----------------------------------------------------------------------------------------
    TCapacityType CapacityType() const { return fCapacityType; }
    void SetCapacityType(TCapacityType Value) { StoreCalc(fCapacityType, Value); }
    // The value of MaxCapacityEx at the calculation start; setting writes the number.
    double GetMaxCapacity();
    void SetMaxCapacity(double Value);
    double GetTempTop();
    void SetTempTop(double Value);
    double GetTempBottom();
    void SetTempBottom(double Value);

    // Derived from the unit texts (InitConversionTypes); a volume type of 0: not yet.
    TConvType vuStoreVolume = 0, tuStoreTemp = 0, duStoreHeight = 0, cuConductivity = 0, duInsulation = 0;
    double CalcRadius = 0;

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    TCapacityType fCapacityType = ctSimple;

    double FlowMean(uint32_t SeriesId, TDateTime dt, TDateTime dt1, int32_t lYear);
    double ProjectUnitsOfCapacity(double Value) const;
};

}  // namespace kx
