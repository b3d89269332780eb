// The economy's calculation-side object of an alternative (id 800): it finds the
// economy items in the data tree (payment groups, investments, financing, taxation,
// environment methods), keeps the per-item money series, the tax series and the
// annual report rows, and answers the economy settings the reports and key figures
// read. The payment numbering, the cost functions, the formula functions and the
// financing and investment schedules join it with their items; until then the series
// stay as the schedules (or a test) fill them.
#pragma once

#include "document/RootDataRegister.h"
#include "economy/EconomyData.h"
#include "economy/EconomyServices.h"
#include "formula/KVCTimeValue.h"
#include "platform/stream/TypInfo.h"

#include <memory>
#include <vector>

namespace kx {

class TecoExtCondBaseData;
class TEcoFinanceBaseData;
class TInvestmentData;
class TTaxationData;
class TEnvirMethodsData;

// The loan types of a financing item (stored by these names).
KX_ENUM(TLoanType, ltNominalLoan, ltForeignLoan, ltIndexedLoan, ltOwnersCapital, ltGrant, ltExtraordinaryIncome)

// One annual report row.
struct TRepAnnualRec {
    double CashAccount = 0;
    double CashAInterest = 0;
    double IncomeStatementBT = 0;  // income before tax of the year
    double TaxSaldo = 0;
    double TaxAnnual = 0;
    double LoanIndexSaldo = 0;
    double LoanIndexDepr = 0;
    double Revenues = 0;
    double OperationExpeditures = 0;
    double Depreciations = 0;
    double FinancialExpenditures = 0;
    double ExtraOrdinaryIncome = 0;
    double FixedAssets = 0;
    double OtherCurrentAssets = 0;
    double OwnersCapital = 0;
    double Reserves = 0;
    double ShortTimeLiabilities = 0;
    double LongTermLiabilities = 0;
};
using TRepAnnual = std::vector<TRepAnnualRec>;

// A financing item of the financing group with what the annual rows read of it.
struct TEcoFinancingEntry {
    TKVBaseData* Item = nullptr;
    uint32_t UID = 0;
    TLoanType LoanType = ltNominalLoan;
    double IndexingBooked = 0;
};

class TEconomyDataCalc : public TRootBaseData {
public:
    TEconomyDataCalc();
    ~TEconomyDataCalc() override;

    void Clear() override;
    // Finds the roots and the investment, financing and taxation items of the current
    // alternative and gives every item its empty series. Begin = end != 0 changes
    // nothing.
    void UpdateInternalData(TDateTime CalcBegin, TDateTime CalcEnd) override;

    // --- roots ------------------------------------------------------------------------------
    TKVBaseData* EconomyRoot() const { return FEconomyRoot; }
    TKVBaseData* RevenuesRoot() const { return FRevenuesRoot; }
    TKVBaseData* OperationRoot() const { return FOperationRoot; }
    TKVBaseData* InvestmentRoot() const { return FInvestmentRoot; }
    TKVBaseData* FinanceRoot() const { return FFinanceRoot; }
    TKVBaseData* TaxRoot() const { return FTaxRoot; }
    TKVBaseData* EnvironmentRoot() const { return FEnvironmentroot; }
    TKVBaseData* EnvironmentMethodRoot() const { return FEnvironmentMethodRoot; }

    // The number of children of PGroup in the data tree, and child Ndx as a payment
    // (nullptr for another class).
    int32_t GetOperReveCount(const TKVBaseData* PGroup) const;
    TEconomyData* GetOperReve(const TKVBaseData* PGroup, int32_t Ndx) const;

    // --- economy settings --------------------------------------------------------------------
    TecoExtCondBaseData* GetEconomyBase() const;
    QString GetCurrency() const;
    double CalcRate() const;
    uint32_t GetInflationId() const;
    // From the finance base data, in the investment and budget modules only (else 0).
    double CashAccountNegative() const;
    double CashAccountpositive() const;
    double OpeningCashAccount() const;
    // Some direct child of the revenue or operation-expenditure group develops with the
    // inflation index.
    bool AnyPaymentsUsingInflation() const;
    // The missing payment of a payment, or the sum over a group's members.
    void getmissingPayment(const TEconomyData* DE, double& MisPayment, bool startFlag) const;
    // The member lists of the payment groups directly below the payment roots.
    void PaymentsChildrenAddInit();
    // Sizes the monthly results of every environment method to NMonth months.
    void InitializeResultArrays(int32_t NMonth);

    // --- items ---------------------------------------------------------------------------------
    int32_t InvestmentCount() const { return int32_t(FInvestmentData.size()); }
    uint32_t InvestmentNdxToUid(int32_t Ndx) const;
    int32_t InvestmentUIDToNdx(uint32_t UID) const;
    TInvestmentData* GetInvest(int32_t Ndx) const;
    int32_t FinancingCount() const { return int32_t(FFinancingData.size()); }
    uint32_t FinancingNdxToUid(int32_t Ndx) const;
    int32_t FinancingUIDToNdx(uint32_t UID) const;
    const TEcoFinancingEntry* GetFinance(int32_t Ndx) const;
    TKVBaseData* GetFinancingDataUID(uint32_t UID) const;
    int32_t TaxCount() const { return int32_t(FTaxData.size()); }
    int32_t TaxUIDToNdx(uint32_t UID) const;
    TTaxationData* GetTaxation(int32_t Ndx) const;

    // --- per-item series (0 for an unknown id or an item without series) -------------------------
    double Investment(uint32_t UID, TDateTime DT) const;
    double Depreciation(uint32_t UID, TDateTime DT) const;
    double DepreciationIndexing(uint32_t UID, TDateTime DT) const;
    double LeftForDepreciation(uint32_t UID, TDateTime DT) const;
    double Disbursement(uint32_t UID, TDateTime DT) const;
    double DisburseFee(uint32_t UID, TDateTime DT) const;
    double Financing(uint32_t UID, TDateTime DT) const;
    double RemainDebt(uint32_t UID, TDateTime DT) const;
    double Interest(uint32_t UID, TDateTime DT) const;
    double FinanceIndexing(uint32_t UID, TDateTime DT) const;
    double FinanceIndexSaldo(uint32_t UID, TDateTime DT) const;
    double FinanceIndexDepr(uint32_t UID, TDateTime DT) const;
    double DepreciationGrant(uint32_t UID, TDateTime DT) const;
    double LeftForDepreciationGrant(uint32_t UID, TDateTime DT) const;

    // The series of investment k and financing k, for the schedules that fill them.
    enum TInvestSeries { isInvestment, isDepreciation, isLeftForDepreciation, isDepreciationIndexing, isCount };
    enum TFinanceSeries {
        fsDisbursement,
        fsDisburseFee,
        fsFinancing,
        fsRemainDebt,
        fsInterest,
        fsFinanceIndexing,
        fsIndexSaldo,
        fsIndexDepr,
        fsDepreciationGrant,
        fsInvestmentGrant,
        fsLeftForDepreciationGrant,
        fsCount
    };
    TTimeValue* InvestSeries(TInvestSeries S, int32_t k) const;
    TTimeValue* FinanceSeries(TFinanceSeries S, int32_t k) const;

    // --- taxes and annual rows ------------------------------------------------------------------
    // One new empty tax series per taxation item.
    void InitializeTaxTimeSeries();
    std::vector<std::unique_ptr<TTimeValue>>& FTaxArray() { return FTaxSeries; }
    TRepAnnual& FRepAnnual() { return FRepAnnualRows; }
    // New rows are zero.
    void SetRepAnnualListLength(int32_t val) { FRepAnnualRows.resize(size_t(val < 0 ? 0 : val)); }

    // --- formula symbols -------------------------------------------------------------------------
    void CreateVariableListPayment(TKXArtExpression& Expr) const;
    void SetUPEnvironmentMethodfunctions(TKXArtExpression& Expr, TEnvirMethodsData* Method) const;

private:
    TEcoFinanceBaseData* FinanceBase() const;
    double SeriesValue(const std::vector<std::unique_ptr<TTimeValue>>& Series, int32_t Ndx, TDateTime DT) const;

    TKVBaseData* FEconomyRoot = nullptr;
    TKVBaseData* FRevenuesRoot = nullptr;
    TKVBaseData* FOperationRoot = nullptr;
    TKVBaseData* FInvestmentRoot = nullptr;
    TKVBaseData* FFinanceRoot = nullptr;
    TKVBaseData* FTaxRoot = nullptr;
    TKVBaseData* FEnvironmentroot = nullptr;
    TKVBaseData* FEnvironmentMethodRoot = nullptr;
    std::vector<TInvestmentData*> FInvestmentData;
    std::vector<TEcoFinancingEntry> FFinancingData;
    std::vector<TTaxationData*> FTaxData;
    std::vector<std::unique_ptr<TTimeValue>> FInvestValues[isCount];
    std::vector<std::unique_ptr<TTimeValue>> FFinanceValues[fsCount];
    std::vector<std::unique_ptr<TTimeValue>> FTaxSeries;
    TRepAnnual FRepAnnualRows;
};

// The current alternative's economy object, nullptr when none is registered.
TEconomyDataCalc* GetEconomyDataCalc();

}  // namespace kx
