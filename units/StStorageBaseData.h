// The base of every storage data item: demand type and carrier, site, non-availability
// periods, start ("primo") and end ("ultimo") content as formulas, utilisation, loss
// switch, minimum content, capacity unit, diagram flags and capacity optimisation; it
// owns the monthly losses and the per-year content and loss series that the
// calculation fills, and declares the operations through which the calculation asks a
// storage for its capacity, losses and contents. Items live below the storages node
// (base id 650).
#pragma once

#include <QtCore/QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "document/ConversionUnits.h"
#include "document/Setting.h"
#include "formula/KVCTimeValue.h"
#include "foundation/DynamicArrays.h"
#include "sites/NonAvailableTimesData.h"
#include "sites/RestrictedPeriodData.h"

namespace kx {

class TKXArtExpression;
class TProjectID;
class TStStorageBaseData;

// Installed by the storage editor: called before / after a data form writes an item.
extern std::function<void(TStStorageBaseData&)> OnStoragePreSetData;
extern std::function<void(TStStorageBaseData&)> OnStoragePostSetData;

// The per-year series of a storage (index 0 = first calculation year); owned.
using TStorageYearSeries = std::vector<std::unique_ptr<TTimeValue>>;

class TStStorageBaseData : public TPeriodRestrictedEUnitData, public ISiteBasedData {
    KX_STREAMED_CLASS(TStStorageBaseData)
public:
    ~TStStorageBaseData() override;

    TStatus GetStatus() override;
    void PreSetData() override;
    void PostSetData() override;
    void GetDeprecatedDataPropertyNames(QStringList& SL) const override;
    // The content formulas follow a renamed series.
    void HandleWeatherDataIdChange(uint32_t oldUID, uint32_t newUID, const QString& oldSymbol,
                                   const QString& newSymbol) override;

    // --- the storage's questions --------------------------------------------------------------
    virtual double GetMinStorageCapPct() const { return FMinStorageCapPct; }
    virtual TDoubleAr& GetMStorageLoss() { return FMStorageLoss; }
    // Out of the operational period (investment and budget modules only) or, with
    // IncludeNonAvail, in a non-availability period: false.
    virtual bool InOperation(TDateTime Time, bool IncludeNonAvail) const;
    virtual double StorageCapacity(TDateTime /*dt*/, bool /*AIncludeNonAvailability*/) { return 0; }
    virtual double LossAtFullStorageValue(TDateTime /*dt*/, TKXArtExpression* /*AArtExpr*/) { return 0; }
    virtual double LossAtEmptyStorageValue(TDateTime /*dt*/, TKXArtExpression* /*AArtExpr*/) { return 0; }
    virtual double GetPrimoStorage(TDateTime dt, bool ADirectFlag);
    virtual double GetUltimoStorage(TDateTime dt);
    // Appends the window's start and every calculation step inside the window.
    virtual void ChangeTimes(TDateTime StartTime, TDateTime EndTime, TDateTimeAr& CT) const;
    virtual void UpdateInternal(TDateTime /*lStartTime*/, TDateTime /*lEndTime*/) {}
    virtual bool SymbolUsed(const QString& S) const;
    // NMonth zeros in the monthly arrays; (NMonth - 1) div 12 + 1 empty year slots.
    virtual void InitializeResultArray(int32_t NMonth);
    virtual QString GetDefaultFormularForLossAtFull() const { return QStringLiteral("0.00"); }
    virtual QString GetDefaultFormularForLossAtEmpty() const { return QStringLiteral("0.00"); }
    virtual double optifactor() { return 0; }
    virtual double optiAnnuitizedSpecInvestCost() = 0;
    virtual double optiAnnuitizedInvestCost() = 0;

    // --- lookups -------------------------------------------------------------------------------
    // aSiteNdx -1: every site.
    bool IsData(int32_t aSiteNdx, TDemandType aDemandType, bool aOnlySimple) const;
    bool IsData(int32_t aSiteNdx, uint32_t aFuelId, bool aOnlySimple) const;
    bool IsData(int32_t aSiteNdx, const QString& aDataClassName) const;
    bool AtSite(int32_t aSiteNdx) const;

    // --- series over a window --------------------------------------------------------------------
    void StorageCapacityTimeSeries(TDateTime lStartTime, TDateTime lEndTime, TTimeValue& TV);
    void StorageCapacityTimeSeries(TDateTime lStartTime, TDateTime lEndTime, bool ANonAvailability, TTimeValue& TV);
    void StorageCapacityTimeSeries(int32_t aYearNdx, TTimeValue& TV);
    void LossAtFullTimeSeries(TDateTime lStartTime, TDateTime lEndTime, TTimeValue& TV);
    void LossAtEmptyTimeSeries(TDateTime lStartTime, TDateTime lEndTime, TTimeValue& TV);

    // --- content formulas ------------------------------------------------------------------------
    // The formula's value at dt with the content functions; an empty text counts as "0",
    // a formula that fails its test as 0.
    double CalcFormular(TDateTime dt, const QString& AEvalstr, bool ADirectFlag);
    bool FormularOK(const QString& AEvalstr, bool ASilent);
    bool PrimoStorageFormularOK(bool ASilent) { return FormularOK(FPrimoStorageEx, ASilent); }
    bool UltimoStorageFormularOK(bool ASilent) { return FormularOK(FUltimoStorageEx, ASilent); }
    TConvType euStorageBDUnitOfSettings() const;
    TConvType puStorageBDUnit() const;

    // --- per-year series (the item owns them) ------------------------------------------------------
    int32_t YearSlots() const { return int32_t(FAStorageContent.size()); }
    // nullptr while the list is empty; ERangeError beyond it.
    TTimeValue* GetAStorageContentTimeSeries(int32_t Year) const;
    // Stores (and owns) Value in an existing slot; ERangeError outside.
    void SetAStorageContentTimeSeries(int32_t Year, TTimeValue* Value);
    TTimeValue* GetAStorageLossTimeSeries(int32_t Year) const;
    void SetAStorageLossTimeSeries(int32_t Year, TTimeValue* Value);

    // --- sites -------------------------------------------------------------------------------------
    // The stored site when it still exists, else the first site (the stored id when the
    // project has none).
    uint32_t GetSiteID() const override;
    void SetSiteID(uint32_t Value) override;
    uint32_t StoredSiteID() const { return FSiteID; }

    // --- stored values -----------------------------------------------------------------------------
    TDemandType DemandType() const { return FDemandType; }
    void SetDemandType(TDemandType Value);
    TNonAvailableTimesData& NonAvailableTimes() { return *FNonAvailTimes; }
    const TNonAvailableTimesData& NonAvailableTimes() const { return *FNonAvailTimes; }
    const QString& PrimoStorageEx() const { return FPrimoStorageEx; }
    void SetPrimoStorageEx(const QString& Value);
    const QString& UltimoStorageEx() const { return FUltimoStorageEx; }
    void SetUltimoStorageEx(const QString& Value);
    // The legacy numeric contents: written as number text into the formulas.
    void SetPrimoStorage(double Value);
    void SetUltimoStorage(double Value);
    float StorageUtilization() const { return FStorageUtilization; }
    void SetStorageUtilization(float Value);
    bool IncludeLoss() const { return FIncludeLoss; }
    void SetIncludeLoss(bool Value);
    double MinStorageCapPct() const { return FMinStorageCapPct; }
    void SetMinStorageCapPct(double Value);
    void SetMStorageLoss(const TDoubleAr& Value) { GetMStorageLoss().Assign(Value); }
    bool VisibleInProductionGraphic() const { return FVisibleInProductionGraphic; }
    void SetVisibleInProductionGraphic(bool Value);
    bool VisibleInProductionGraphic2() const { return FVisibleInProductionGraphic2; }
    void SetVisibleInProductionGraphic2(bool Value);
    bool UserDefinedStorage() const { return FUserDefinedStorage; }
    void SetUserDefinedStorage(bool Value);
    const QString& CapacityUnitStr() const { return FCapacityUnitStr; }
    virtual void SetCapacityUnitStr(const QString& Value) { FCapacityUnitStr = Value; }
    // The power unit of CapacityUnitStr for the item's carrier.
    QString PowerUnitStr() const;
    bool OptiUsed() const { return FOptiUsed; }
    void SetOptiUsed(bool V) { FOptiUsed = V; }
    int32_t OptiLifeTime() const { return FOptiLifeTime; }
    void SetOptiLifeTime(int32_t V) { FOptiLifeTime = V; }
    double OptiUpperValue() const { return FOptiUpperValue; }
    void SetOptiUpperValue(double V) { FOptiUpperValue = V; }
    double OptiSpecInvestmentPerUnit() const { return FOptiSpecInvestmentPerUnit; }
    void SetOptiSpecInvestmentPerUnit(double V) { FOptiSpecInvestmentPerUnit = V; }
    double OptiResultSize() const { return FOptiResultSize; }
    void SetOptiResultSize(double V) { FOptiResultSize = V; }
    bool IsSimpleEnergyStorage() const { return FIsSimpleEnergyStorage; }
    const QString& euAsStr() const { return FeuAsStr; }
    const QString& puAsStr() const { return FpuAsStr; }

    double FOptiCapCalculated = 0;
    TDoubleAr& LastContent() { return FLastContent; }

protected:
    TStStorageBaseData();
    // The shared fields onto another storage, then the carrier, the operational period
    // and the base's own fields; the generic property copy of the base would run the
    // evaluating setters of the descendants (a formula would become its value).
    void AssignTo(TPersistent& Dest) const override;
    // What every storage copy ends with: carrier, operational period, base fields.
    void AssignStorageRootTo(TStStorageBaseData& Dest) const;
    // A loss formula's value at dt: 0 without losses, outside operation or when the
    // formula fails; with AArtExpr the caller's compiled expression is used.
    double LossValue(TDateTime dt, TKXArtExpression* AArtExpr, const QString& Formula);
    bool FIsSimpleEnergyStorage = true;

private:
    TDemandType FDemandType = dtHeat;
    std::unique_ptr<TNonAvailableTimesData> FNonAvailTimes;
    QString FPrimoStorageEx, FUltimoStorageEx;
    float FStorageUtilization = 100;
    bool FIncludeLoss = false;
    uint32_t FSiteID = 0;
    TDoubleAr FLastContent{1};
    TDoubleAr FMStorageLoss{1};
    TStorageYearSeries FAStorageContent, FAStorageLoss;
    QString FeuAsStr;
    double FMinStorageCapPct = 0;
    int32_t FOptiLifeTime = 0;
    double FOptiResultSize = 0;
    double FOptiSpecInvestmentPerUnit = 0;
    double FOptiUpperValue = 0;
    QString FpuAsStr;
    bool FUserDefinedStorage = false;
    bool FOptiUsed = false;
    QString FCapacityUnitStr;
    bool FVisibleInProductionGraphic = false;
    bool FVisibleInProductionGraphic2 = false;

    void FillWindowSeries(TDateTime lStartTime, TDateTime lEndTime, TTimeValue& TV,
                          const std::function<double(TDateTime)>& Value) const;
};

// The volumetric heat capacity of water in kJ/(m3 K) and its specific weight in N/m3:
// 4.18 x 998 and 9.8 x 998 as the program computes them (4171.639999999999 and
// 9780.400000000001, one step from the decimal values).
inline constexpr double kWaterHeatCapacityKJm3K = 4.18 * 998;
inline constexpr double kWaterSpecificWeightNm3 = 9.8 * 998;

// --- shared helpers of the storages -----------------------------------------------------------------
// The current alternative's project identification (nullptr without one).
TProjectID* StorageProjectID();
// The investment or the budget module is selected (the operational period counts).
bool StorageOperationalPeriodCounts();
bool StorageOperationModuleSelected();
// The planning period of the current alternative (0 without external conditions).
TDateTime StorageCalcStart();
TDateTime StorageCalcEnd();
int32_t StorageCalcStepMinutes();
// Registers the external-condition symbols and functions on a formula object.
void StorageSetupExtCond(TKXArtExpression& Expr);
// A number as the program writes it into a formula text.
QString StorageNumberText(double Value);
// A settings unit text, Fallback without settings or text.
QString StorageSettingUnit(QString TSettings::*Field, const char* Fallback);
// Value converted between two unit keys; a unit that does not fit gives 0 and a
// warning in the calculation log.
double StorageConvert(double Value, const QString& FromUnit, const QString& ToUnit);

}  // namespace kx
