// The payment item of the economy tree: a revenue or an operating expenditure, a group
// of them, an environment item or group, or the economy base's total. It holds the
// stored keys of the project file, the monthly results the economy calculation writes
// back, and answers the monthly sums the economy reports read.
#pragma once

#include "document/KVBaseData.h"
#include "economy/RatioType.h"
#include "formula/KVCTimeValue.h"
#include "formula/KXArtExpression.h"
#include "foundation/DynamicArrays.h"

#include <atomic>
#include <bit>
#include <memory>
#include <vector>

namespace kx {

struct TNPCPriceSlot;

// An amount's units at a step of a net-production-cost pass, for the pass's later steps
// where the amount formula reads nothing that has changed since (the load point alone,
// unchanged): those steps take them instead of evaluating the formula again.
struct TNPCUnitsSlot {
    bool Known = false;
    double Units = 0;
    // The item's value of month Month on those units, kept by NPCValue where the value
    // reads the step's time nowhere (no price series, no start or end date): the pass's
    // later steps of that month take it. New units forget it.
    bool ValueKnown = false;
    int32_t Month = 0;
    double Value = 0;
};

namespace ecofn {
struct TEconomyFlowCall;
}
// The collation's amount of one item over the steps of a window, where the amount is one
// "Output" or "Input" call on constants: the binding its own run kept in the step look-up
// scope, so that the next steps read the units' series as that run would, without
// running the formula (anew where the scope, the year or the conversions differ).
class TEcoAmountFlow {
public:
    TEcoAmountFlow();
    ~TEcoAmountFlow();
    TEcoAmountFlow(const TEcoAmountFlow&) = delete;
    TEcoAmountFlow& operator=(const TEcoAmountFlow&) = delete;
    std::unique_ptr<ecofn::TEconomyFlowCall> Call;  // null: none bound
};

KX_ENUM(TPaymentType, ptPayment, ptPaymentGroup, ptEnvironment, ptEnvironmentGroup, ptEconomyBase)
KX_ENUM(TPaymentConcernType, pctImport, pctExport, pctConversionUnit, pctStorage, pctDemand, pctFixed, pctUserDefined)
KX_ENUM(TConversionDetailType, cdtInput, cdtOutPut, cdtHoursOfProduction, cdtFullLoadHours, cdtTurnOns, cdtTurnOffs,
        cdtUserDefined)
KX_ENUM(TAmountTypeDetails, atdAmount, atdCo2, atdUnit)
KX_ENUM(TCalcPaymentType, cptCash, cptIncome, cptAccount)
KX_ENUM(TIndexDevelopment, idIncreaseWithInflation, idConstant, idIndex)
KX_ENUM(TIndexUpdateFrequency, iufAnnual, iufMonthly)
KX_ENUM(TEmissionUnit, mDum, mGram, mKg, mTon, m1000Ton, mMioTon)
KX_ENUM(TPaymentConcern, pcFuelDeliveredTO, pcElectricityDeliveredFROM, pcElectricityDeliveredTO, pcTradedElectricity,
        xxx, pcProductionUnit, pcHeatDemand, pcProcessHeatDemand, pcElectricityDemand, pcCoolingDemand, yyy, pcFixed,
        pcUserDefined)
KX_ENUM(TProductionDetails, pdHeatProduction, pdProcessHeatProduction, pdElectricityproduction, pdElConsumption,
        pdElCapacity, pdHoursOfOperation, pdFuelConsumption, pdTurnOns, pdTurnOffs, pdCoolingProduction,
        pdHeatConsumption, pdInit)
KX_ENUM(TElecMarketDetails, emdSold, emdPurchased, emdImBalSoldLong, emdImBalSoldShort, emdImBalPurchasedlong,
        emdImBalPurchasedShort, emdUpWardRegulation, emdDownWardRegulation, emdPrimPosRes, emdPrimNegRes)
// Which monthly cash-flow arrays a present value covers (bits 0 to 6).
KX_ENUM(TPresentValueFlag, pvfRev, pvfOperEx, pvfInvest, pvfFinDept, pvfFinDisb, pvfTax, pvfAll)
using TPresentValueFlags = TSet<TPresentValueFlag>;

// The marker of a production-graphic list that was never set.
inline constexpr int32_t kPaymentGraphListNotSet = -2147483647;

class TEconomyData : public TKVBaseData {
    KX_STREAMED_CLASS(TEconomyData)
public:
    TEconomyData();
    ~TEconomyData() override;

    // Sets the kind for the data types 0 (payment), 1 (group), 2 (environment item) and
    // 3 (environment group); other types leave it.
    void Initialize(int32_t DType) override;
    // The base check, the discontinued function, the part-load warning of the
    // mixed-integer method, the development index, then the formulas (GetLocalStatus).
    TStatus GetStatus() override;
    // The quantity formula on the shared payment check object, the price series formula
    // on the external-conditions one (the two arguments are not used); errors go to the
    // item's list unless AFromLocal.
    TStatus GetLocalStatus(const QString& AformulaAmount, const QString& AFormulaPrice, bool AFromLocal);
    void HandleWeatherDataIdChange(uint32_t oldUID, uint32_t newUID, const QString& oldSymbol,
                                   const QString& newSymbol) override;
    // A fuel or unit that came under another name (a merge of sites) in the select lists.
    // A copied energy conversion unit joins the payments whose select lists name its
    // original (else it would run unpriced).
    void HandleItemCopied(const QString& DataClassName, const QString& OriginalName, const QString& CopyName) override;
    void HandleFuelDataIdChange(uint32_t, uint32_t, const QString& oldSymbol, const QString& newSymbol) override;
    // Every reference "(" + old id in the stored quantity formula becomes "(" + new id;
    // only whole numbers match (old id 12 leaves "(123" alone).
    void HandleECUDataIdChange(uint32_t oldUID, uint32_t newUID, const QString& oldSymbol,
                               const QString& newSymbol) override;
    // The index, series, fuels, demands, markets, units and storages the payment names.
    QList<TKVBaseData*> GetReferencesToOtherBaseData() override;
    bool NamesInFormula(const QString& DataName) const override;
    bool IsPaymentRelatedTo(const TKVBaseData& aBaseData) const;
    bool IsPaymentRelatedToTS(const TKVBaseData& aBaseData) const;
    // The changed flag or that of any ratio; setting it also sets every ratio's flag.
    bool GetChanged() const override;
    void SetChanged(bool Value) override;

    // --- stored values -------------------------------------------------------------------
    TPaymentType PaymentType() const { return FPaymentType; }
    void SetPaymentType(TPaymentType Value);
    bool IncludeInOperStrategy() const { return FIncludeInOperStrategy; }
    void SetIncludeInOperStrategy(bool Value);
    bool PoolFlag() const { return FPoolFlag; }
    void SetPoolFlag(bool Value);
    float Amount() const { return FAmount; }
    void SetAmount(float Value);
    bool PricePerUnitFlag() const { return FPricePerUnitFlag; }
    void SetPricePerUnitFlag(bool Value);
    const QString& Units() const { return FUnits; }
    void SetUnits(const QString& Value);
    const QString& UserdefinedUnit() const { return FUserdefinedUnit; }
    void SetUserdefinedUnit(const QString& Value);
    const QString& PaymentSelectFormularError() const { return FPaymentSelectFormularError; }
    void SetPaymentSelectFormularError(const QString& Value) { FPaymentSelectFormularError = Value; }
    const QString& PaymentSelectFormular() const { return FPaymentSelectFormular; }
    // Stored whenever it differs; a change beyond letter case marks the item changed
    // and calculation-changed.
    void SetPaymentSelectFormular(const QString& Value);
    bool PriceAsTS() const { return FPriceAsTS; }
    void SetPriceAsTS(bool Value);
    const QString& PriceAsTSString() const { return FPriceAsTSString; }
    void SetPriceAsTSString(const QString& Value);
    TEmissionUnit DefEmisUnitInput() const { return FDefEmisUnitInput; }
    void SetDefEmisUnitInput(TEmissionUnit Value);
    TEmissionUnit DefEmisUnitOutput() const { return FDefEmisUnitOutput; }
    void SetDefEmisUnitOutput(TEmissionUnit Value);
    const QString& UserdefinedEmissionUnit() const { return FUserdefinedEmissionUnit; }
    void SetUserdefinedEmissionUnit(const QString& Value);
    TPaymentConcernType PaymentConcernType() const { return FPaymentConcernType; }
    void SetPaymentConcernType(TPaymentConcernType Value);
    TConversionDetailType ConversionDetailType() const { return FConversionDetailType; }
    void SetConversionDetailType(TConversionDetailType Value);
    TElecMarketDetails ElecMarketDetails() const { return FElecMarketDetails; }
    void SetElecMarketDetails(TElecMarketDetails Value);
    TAmountTypeDetails AmountTypeDetails() const { return FAmountTypeDetails; }
    void SetAmountTypeDetails(TAmountTypeDetails Value);
    TPaymentConcern PaymentConcern() const { return FPaymentConcern; }
    void SetPaymentConcern(TPaymentConcern Value) { FPaymentConcern = Value; }
    TProductionDetails ProductionDetails() const { return FProductionDetails; }
    void SetProductionDetails(TProductionDetails Value) { FProductionDetails = Value; }
    TIndexDevelopment IndexDevelopment() const { return FIndexDevelopment; }
    void SetIndexDevelopment(TIndexDevelopment Value);
    uint32_t IndexID() const { return FIndexID; }
    void SetIndexID(uint32_t Value);
    TIndexUpdateFrequency IndexUpdateFrequency() const { return FIndexUpdateFrequency; }
    void SetIndexUpdateFrequency(TIndexUpdateFrequency Value);
    int32_t Restrictions() const { return FRestrictions; }
    void SetRestrictions(int32_t Value);
    double MissingPayment() const { return FMissingPayment; }
    void SetMissingPayment(double Value);
    int32_t PaymentDelayed() const { return FPaymentDelayed; }
    void SetPaymentDelayed(int32_t Value);
    TDateTime StartDate() const { return FStartDate; }
    void SetStartDate(TDateTime Value);
    TDateTime EndDate() const { return FEndDate; }
    void SetEndDate(TDateTime Value);
    TRatioTypeColl& Ratios() { return FRatios; }

    // Monthly results, one element per month of the calculation (written by the
    // economy calculation).
    TDoubleAr& MCash() { return FMCash; }
    TDoubleAr& MCashVol() { return FMCashVol; }
    TDoubleAr& MIncome() { return FMIncome; }
    TDoubleAr& MIncomeVol() { return FMIncomeVol; }
    TDoubleAr& MAccount() { return FMAccount; }
    TDoubleAr& MEnviron() { return FMEnviron; }
    TDoubleAr& MEnvironVol() { return FMEnvironVol; }
    TLongintAr& UsedInProductionGraphicGraphList() { return FUsedInProductionGraphicGraphList; }
    const TLongintAr& UsedInProductionGraphicGraphList() const { return FUsedInProductionGraphicGraphList; }
    bool VisibleInProductionGraphic() const { return FVisibleInProductionGraphic; }
    void SetVisibleInProductionGraphic(bool Value);
    // The list was set (its first element is not the "not set" marker).
    bool UsedInProductionGraphicGraphListIsInitialized() const;
    bool UsedInProductionGraphicGraphListOwnGraphIsVisible() const;
    // Some payment of the economy's list of payments shows this item in its graphic.
    bool UsedInProductionGraphicGraphListOwnGraphIsReferenced() const;

    // --- public fields, not stored ---------------------------------------------------------
    // The members of a group, in tree order (not owned).
    std::vector<TEconomyData*> MyChildren;
    // The position in the formula-object arrays, given by the economy's numbering.
    int32_t PaymentNdx = 0;
    int32_t PeriodName = 0;
    bool IsRevenue = false;
    QString NameWithParentName;
    bool FormulaConversionError = false;
    bool PaymentTestStatusFlag = false;
    int32_t TempCount = 0;
    bool PostCalcOnly = false;
    // The index factor of the last CalcAmount (periods may evaluate at once).
    double Indexval() const { return FIndexval.load(std::memory_order_relaxed); }

    // The income series of each year slot of the calculation (owned).
    TTimeValue* GetAIncomeTS(int32_t Y) const;
    void SetAIncomeTS(int32_t Y, std::unique_ptr<TTimeValue> Value);
    int32_t AIncomeTSCount() const { return int32_t(FAIncomeTS.size()); }
    // The sum of MIncome over the twelve months of calculation year Yndx.
    double AIncome(int32_t Yndx) const;

    // --- tree and results ----------------------------------------------------------------------
    // Groups: MyChildren from the item's children in the current alternative's tree.
    void PaymentsChildrenAddInit();
    // Rebuilds MyChildren recursively and sizes the seven monthly arrays to NMonth
    // zeros (a group without children keeps its arrays); empties the year series.
    void MonthlyPaymentInit(int32_t NMonth);
    // The six arrays to NMonth zeros, MAccount to NMonth + 12.
    void InitializeResultArray(int32_t NMonth);
    // Empty year series for every year slot; MIncome to the months of the calculation.
    void PaymentTSInit();
    // Numbers the leaves below the item from ACount on.
    void PaymentSubdataCount(int32_t& ACount);
    // Adds the item's payment of the month (a group its members') to Sum, each leaf with
    // its own pair of formula objects; a month beyond the calculation (Months of it; -1:
    // EcoMonthsInCalculation()) adds nothing.
    void MonthlyPayment(const std::vector<TKXArtExpression*>& APayPriceArtEX,
                        const std::vector<TKXArtExpression*>& APayAmountArtEX, TCalcPaymentType ACalcCostType,
                        double& Sum, double& NumofUnits, int32_t Months = -1);
    // The quantity formula tested silently on that object.
    bool CalcAmountcheck(TKXArtExpression& APayArt);
    // The quantity formulas of every leaf below the item on a fresh object with the
    // payment symbols, at month 0.
    bool MonthlyPaymentcheck();
    void CalcPayment() {}
    // Adds the stored result of month MNdx (cash, income or account view); a group adds
    // its members'. A month beyond the calculation adds nothing.
    void MonthlyPaymentNew(int32_t MNdx, TCalcPaymentType ACalcCostType, double& Sum) const;
    // Writes each leaf payment of month MNdx, evaluated at Adt, into A[PaymentNdx]
    // (negated for revenues); PaymentArNo counts the leaves.
    void MonthlyPaymentNPC(std::vector<TKXArtExpression*>& APayPriceArtEX, std::vector<TKXArtExpression*>& APayAmountArtEX,
                           int32_t MNdx, TCalcPaymentType ACalcCostType, int32_t& ArNo, int32_t& PaymentArNo,
                           std::vector<double>& A, bool RevenueFlag, TDateTime Adt);
    // The payment at the amount expression's evaluation time: units (the amount
    // formula) times the price per unit times the index factor. The price per unit is
    // Amount, or with PriceAsTS the price series' value at that time (Amount is then
    // no factor). Always returns false. Flow and Known (a price series' value kept for
    // the same object, time, month and kind): as CalcAmountChecked's.
    bool CalcAmount(TKXArtExpression& APayArtPriceEX, TKXArtExpression& APayAmountArtEX, double& Total,
                    double& NumofUnits, bool AddPayment, TEcoAmountFlow* Flow = nullptr,
                    TNPCPriceSlot* Known = nullptr);
    // CalcAmount's check of the amount's unit index and unit (reported once per item), and
    // CalcAmount after it with Total and NumofUnits 0: a pass over many steps with the
    // same unit checks once.
    void CheckNPCUnit(const TKXArtExpression& APayAmountArtEX);
    // The item's net-production-cost value at month MNdx and time Adt (0 at month -1):
    // CalcAmount on the price and amount set to them, its unit check only with CheckUnit.
    // With Known, a price series' value is taken from it where it was kept for the same
    // price formula, time, month, year, electricity price and type, else kept there.
    // With Units known, the amount formula is not evaluated: its units are those kept
    // there (the caller knows they stand, see TNPCUnitsSlot); else they are kept there.
    // On known units the value of a month that reads no time is kept there too.
    double NPCValue(TKXArtExpression& Price, TKXArtExpression& Amount, int32_t MNdx, TDateTime Adt, bool CheckUnit,
                    TNPCPriceSlot* Known = nullptr, TNPCUnitsSlot* Units = nullptr);
    // NPCValue where Units keeps the value of month MNdx of an item without a price
    // series (inline for the passes' steps): the expressions set as NPCValue sets them,
    // the value in Value. False, leaving all as it was, where NPCValue must be asked.
    bool NPCKeptValue(TKXArtExpression& Price, TKXArtExpression& Amount, int32_t MNdx, TDateTime Adt,
                      const TNPCUnitsSlot& Units, double& Value) const
    {
        if (MNdx == -1 || FPriceAsTS || !Units.Known || !Units.ValueKnown || Units.Month != MNdx) return false;
        Price.SetMndx(MNdx);
        Price.SetEvalTime(Adt);
        Amount.SetEvalTime(Adt);
        Value = Units.Value;
        return true;
    }
    // With Flow, a collation's amount is read through it where it is bound for the step,
    // else evaluated and Flow bound anew.
    bool CalcAmountChecked(TKXArtExpression& APayArtPriceEX, TKXArtExpression& APayAmountArtEX, double& Total,
                           double& NumofUnits, TNPCPriceSlot* Known = nullptr, TNPCUnitsSlot* Units = nullptr,
                           TEcoAmountFlow* Flow = nullptr);
    // What CalcAmount works out of the item and the price's month alone (the modules, the
    // restriction, the index factor), taken after a CalcAmount for the steps of the same
    // month that follow it.
    struct TAmountMonth {
        bool Holds = false;
        bool Restricted = false;
        int32_t Month = 0;
        double Factor = 1;
    };
    TAmountMonth AmountMonth(const TKXArtExpression& APayArtPriceEX) const;
    // CalcAmount at the amount's evaluation time where the step is a collation's step of
    // Month whose amount Flow answers and whose price (a series') Known holds: the same
    // figures and state, from Month's figures. False (nothing computed): CalcAmount it.
    bool CalcBoundAmount(TKXArtExpression& APayArtPriceEX, TKXArtExpression& APayAmountArtEX,
                         const TEcoAmountFlow& Flow, const TNPCPriceSlot* Known, const TAmountMonth& Month,
                         double& Total, double& NumofUnits);

    // --- queries ------------------------------------------------------------------------------
    // A payment develops with the inflation index; a group when any member does.
    bool IncreasedWithInflation() const;
    // A payment adds its formula flags; a group asks its members.
    void PaymentArtFlags(TMiscFlags& Flags) const;
    // A payment whose formula calls one of the functions; a group asks its children.
    bool HasNonLinearFunctions(const QStringList& AFunctionsNames, bool AInit) const;
    // A payment in the operation strategy with a price series.
    bool MonthlyPaymentHourValues() const;
    // Raises the economy's series-symbol flag when the price series formula or the
    // quantity formula uses ASymbol as a series; groups ask their members.
    void MonthlyPaymentHourValuesSymbolFound(const QString& ASymbol) const;
    bool IsUserDefined() const { return FPaymentConcern == pcUserDefined; }
    // 1 for a user-defined emission unit, else 10^(3 * (input unit - output unit)).
    double EmisFactor() const;
    QString EmisUnitStr() const;

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    // Asked for every step on every calculation thread, mostly with the value it holds:
    // written only where it changes, so the item's line stays shared between the threads.
    void KeepIndexval(double F)
    {
        if (std::bit_cast<uint64_t>(FIndexval.load(std::memory_order_relaxed)) != std::bit_cast<uint64_t>(F))
            FIndexval.store(F, std::memory_order_relaxed);
    }
    void MarkCalcAndChanged();
    // The changed flag without a new modification time (and without the ratios).
    void MarkChangedFlag();

    TPaymentType FPaymentType = ptPaymentGroup;
    bool FIncludeInOperStrategy = true;
    bool FPoolFlag = false;
    float FAmount = 0;
    QString FUnits;
    QString FUserdefinedUnit;
    bool FPricePerUnitFlag = true;
    QString FPaymentSelectFormular = QStringLiteral("1");
    QString FPaymentSelectFormularError;
    bool FPriceAsTS = false;
    QString FPriceAsTSString;
    TEmissionUnit FDefEmisUnitInput = mDum;
    TEmissionUnit FDefEmisUnitOutput = mDum;
    QString FUserdefinedEmissionUnit;
    TPaymentConcernType FPaymentConcernType = pctImport;
    TConversionDetailType FConversionDetailType = cdtInput;
    TPaymentConcern FPaymentConcern = pcFuelDeliveredTO;
    TProductionDetails FProductionDetails = pdHeatProduction;
    TElecMarketDetails FElecMarketDetails = emdSold;
    TAmountTypeDetails FAmountTypeDetails = atdAmount;
    TIndexDevelopment FIndexDevelopment = idConstant;
    uint32_t FIndexID = 0;
    TIndexUpdateFrequency FIndexUpdateFrequency = iufAnnual;
    int32_t FRestrictions = 0;
    double FMissingPayment = 0;
    int32_t FPaymentDelayed = 0;
    TDateTime FStartDate = 0;
    TDateTime FEndDate = 0;
    TDoubleAr FMCash{1}, FMCashVol{1}, FMIncome{1}, FMIncomeVol{1}, FMAccount{1}, FMEnviron{1}, FMEnvironVol{1};
    // Keys of older versions: read, never written.
    int32_t FElectricityDemand = 0, FFuels = 0, FHeatDemand = 0, FProductionUnit = 0, FProductionPeriod = 0,
            FPaymentSign = 0;
    uint32_t FHeatDemandID = 0, FProductionUnitID = 0;
    QString FHeader;
    float FPersentage = 0;
    bool FRatiochecked = false, FShowInvestchecked = false, FShowIRRChecked = false, FIRRMonthlyBased = false,
         FPaymentSelectFormularFlag = false;
    TRatioTypeColl FRatios;
    QString FFormular;
    TLongintAr FUsedInProductionGraphicGraphList{1};
    bool FVisibleInProductionGraphic = false;
    std::vector<std::unique_ptr<TTimeValue>> FAIncomeTS;
    std::atomic<double> FIndexval{1};
    std::atomic<bool> FUnitIndexReported{false};
};

}  // namespace kx
