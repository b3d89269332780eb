// The payment item of the economy tree: a revenue or an operating expenditure, a group
// of them, an environment item or group, or the economy base's total. It holds the
// stored keys of the project file, the monthly results the economy calculation writes
// back, and answers the monthly sums the economy reports read.
#pragma once

#include "document/KVBaseData.h"
#include "economy/RatioType.h"
#include "formula/KXArtExpression.h"
#include "foundation/DynamicArrays.h"

#include <memory>
#include <vector>

namespace kx {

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
inline constexpr int32_t kGraphListNotSet = -2147483647;

class TEconomyData : public TKVBaseData {
    KX_STREAMED_CLASS(TEconomyData)
public:
    TEconomyData();
    ~TEconomyData() override;

    // Sets the kind for the data types 0 (payment), 1 (group), 2 (environment item) and
    // 3 (environment group); other types leave it.
    void Initialize(int32_t DType) override;
    // The changed flag or that of any ratio; setting it also sets every ratio's flag.
    bool GetChanged() const override;
    void SetChanged(bool Value) override;

    // --- stored values -------------------------------------------------------------------
    TPaymentType PaymentType() const { return FPaymentType; }
    void SetPaymentType(TPaymentType Value);
    bool IncludeInOperStrategy() const { return FIncludeInOperStrategy; }
    float Amount() const { return FAmount; }
    void SetAmount(float Value);
    bool PricePerUnitFlag() const { return FPricePerUnitFlag; }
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
    TPaymentConcern PaymentConcern() const { return FPaymentConcern; }
    void SetPaymentConcern(TPaymentConcern Value) { FPaymentConcern = Value; }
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

    // --- public fields, not stored ---------------------------------------------------------
    // The members of a group, in tree order (not owned).
    std::vector<TEconomyData*> MyChildren;
    int32_t PaymentNdx = 0;
    int32_t PeriodName = 0;
    bool IsRevenue = false;
    double Indexval = 1;

    // --- tree and results ----------------------------------------------------------------------
    // Groups: MyChildren from the item's children in the current alternative's tree.
    void PaymentsChildrenAddInit();
    // Rebuilds MyChildren recursively and sizes the seven monthly arrays to NMonth
    // zeros (a group without children keeps its arrays).
    void MonthlyPaymentInit(int32_t NMonth);
    // Adds the stored result of month MNdx (cash, income or account view); a group adds
    // its members'. A month beyond the calculation adds nothing.
    void MonthlyPaymentNew(int32_t MNdx, TCalcPaymentType ACalcCostType, double& Sum) const;
    // Writes each leaf payment of month MNdx, evaluated at Adt, into A[PaymentNdx]
    // (negated for revenues); PaymentArNo counts the leaves.
    void MonthlyPaymentNPC(std::vector<TKXArtExpression*>& APayPriceArtEX, std::vector<TKXArtExpression*>& APayAmountArtEX,
                           int32_t MNdx, TCalcPaymentType ACalcCostType, int32_t& ArNo, int32_t& PaymentArNo,
                           std::vector<double>& A, bool RevenueFlag, TDateTime Adt);
    // The payment at the amount expression's evaluation time: units (the amount
    // formula) times price per unit times the index factor, times the price series
    // when PriceAsTS. Always returns false.
    bool CalcAmount(TKXArtExpression& APayArtPriceEX, TKXArtExpression& APayAmountArtEX, double& Total,
                    double& NumofUnits, bool AddPayment);

    // --- queries ------------------------------------------------------------------------------
    // A payment develops with the inflation index; a group when any member does.
    bool IncreasedWithInflation() const;
    // 1 for a user-defined emission unit, else 10^(3 * (input unit - output unit)).
    double EmisFactor() const;
    QString EmisUnitStr() const;

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    void MarkCalcAndChanged();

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
};

}  // namespace kx
