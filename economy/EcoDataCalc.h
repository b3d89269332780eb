// The economy's calculation-side object of an alternative (id 800): it finds the
// economy items in the data tree (payment groups, investments, financing, taxation,
// environment items and methods), numbers the payments and mirrors their groups as
// trees, keeps the per-item money series, the monthly cash flow, the tax series and
// the annual report rows, gives the dispatch and the solver the money an event causes
// (the cost functions), and gives formula objects the economy's functions.
#pragma once

#include "document/RootDataRegister.h"
#include "economy/EcoCalcSources.h"
#include "economy/EcoKeyFigures.h"
#include "economy/EconomyData.h"
#include "economy/EconomyServices.h"
#include "formula/KVCTimeValue.h"
#include "platform/stream/TypInfo.h"

#include <QtCore/QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace kx {

class TecoExtCondBaseData;
class TEcoFinanceBaseData;
class TInvestmentData;
class TTaxationData;
class TEnvirMethodsData;
class TKVMain;
class TKVSubData;
class TExtCondCalc;

// The failure of an economy formula function (the formula check and the calculation
// report its message).
class EEcoFunctionError : public Exception {
public:
    using Exception::Exception;
};

// The loan types of a financing item (stored by these names).
KX_ENUM(TLoanType, ltNominalLoan, ltForeignLoan, ltIndexedLoan, ltOwnersCapital, ltGrant, ltExtraordinaryIncome)

// Whether a storage's inlet/outlet cost is asked for as a cost or as a profit.
enum TInletOutletCostConcernType : uint8_t { hctCost, hctProfit };

// The four calculation-side trees of the payments.
enum TEcoMergeType : uint8_t { metRevenues, metOperExp, metEnvironment, metEnvironmentMethod };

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

// A node of a calculation-side payment tree: one data item (none for the top node),
// its parent and its children in order. Adding an item appends a child node.
class TEcoPaymentTreeNode {
public:
    explicit TEcoPaymentTreeNode(TKVBaseData* Data = nullptr, TEcoPaymentTreeNode* Parent = nullptr)
        : FData(Data), FParent(Parent)
    {
    }
    TKVBaseData* Data() const { return FData; }
    TEcoPaymentTreeNode* Parent() const { return FParent; }
    int32_t Count() const { return int32_t(FChildren.size()); }
    TEcoPaymentTreeNode& Child(int32_t i) const { return *FChildren.at(size_t(i)); }
    TEcoPaymentTreeNode& Add(TKVBaseData* Data);
    // Frees every descendant.
    void Clear() { FChildren.clear(); }
    // Depth-first over the descendants, parent before children.
    template <class F>
    void VisitDescendants(F&& Visit) const
    {
        for (const auto& c : FChildren) {
            Visit(*c);
            c->VisitDescendants(Visit);
        }
    }

private:
    TKVBaseData* FData;
    TEcoPaymentTreeNode* FParent;
    std::vector<std::unique_ptr<TEcoPaymentTreeNode>> FChildren;
};

class TEconomyDataCalc : public TRootBaseData {
public:
    TEconomyDataCalc();
    ~TEconomyDataCalc() override;

    // Empties the item arrays and series; outside a calculation it renumbers the
    // payments.
    void Clear() override;
    // Finds the roots and the investment, financing and taxation items of the
    // alternative and computes their series (through the schedules installed in
    // EconomyServices()). Begin = end != 0 changes nothing.
    void UpdateInternalData(TDateTime CalcBegin, TDateTime CalcEnd) override;
    // The alternative whose register holds this object (the current one while none).
    TKVMain* Owner() const;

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
    static bool Taxincluded() { return true; }
    bool ecoCalcStartIncluded() const { return FecoCalcStartIncluded; }
    void SetecoCalcStartIncluded(bool Value) { FecoCalcStartIncluded = Value; }
    // The last concern handed to the storage cost functions (read by "Export" and
    // "Import" in the storage kinds of evaluation).
    TInletOutletCostConcernType InletOutletCostConcernType() const { return TInletOutletCostConcernType(FInletOutletCostConcernType.load()); }
    void SetInletOutletCostConcernType(TInletOutletCostConcernType Value) { FInletOutletCostConcernType.store(Value); }

    // --- result arrays -----------------------------------------------------------------------
    // Sizes the monthly results of every environment method and payment item to NMonth
    // months (rebuilding the groups' member lists) and the result series of the roots.
    void InitializeResultArrays(int32_t NMonth);

    // --- items ---------------------------------------------------------------------------------
    int32_t InvestmentCount() const { return int32_t(FInvestmentData.size()); }
    uint32_t InvestmentNdxToUid(int32_t Ndx) const;
    int32_t InvestmentUIDToNdx(uint32_t UID) const;
    TInvestmentData* GetInvest(int32_t Ndx) const;
    TInvestmentData* GetInvestmentDataUID(uint32_t UID) const;
    int32_t FinancingCount() const { return int32_t(FFinancingData.size()); }
    uint32_t FinancingNdxToUid(int32_t Ndx) const;
    int32_t FinancingUIDToNdx(uint32_t UID) const;
    const TEcoFinancingEntry* GetFinance(int32_t Ndx) const;
    TKVBaseData* GetFinancingDataUID(uint32_t UID) const;
    int32_t TaxCount() const { return int32_t(FTaxData.size()); }
    int32_t TaxUIDToNdx(uint32_t UID) const;
    uint32_t TaxNdxToUid(int32_t Ndx) const;
    TTaxationData* GetTaxation(int32_t Ndx) const;
    TTaxationData* GetTaxDataUID(uint32_t UID) const;
    // Lines "name" with the unique id as the line's id.
    void InvestmentNames(QStringList& Names, std::vector<uint32_t>& Ids) const;
    // The financing names, and the loan-type names of all but the extraordinary income.
    void FinancingNames(QStringList& Names, std::vector<uint32_t>& Ids, QStringList& LoanTypes,
                        std::vector<uint32_t>& LoanTypeIds) const;

    // --- per-item series (0 for an unknown id or an item without series) -------------------------
    double Investment(uint32_t UID, TDateTime DT) const;
    double Depreciation(uint32_t UID, TDateTime DT) const;
    double DepreciationIndexing(uint32_t UID, TDateTime DT) const;
    double LeftForDepreciation(uint32_t UID, TDateTime DT) const;
    double MaxDepreciationIndexing(uint32_t UID) const;
    double MinDepreciationIndexing(uint32_t UID) const;
    double MaxLeftForDepreciation(uint32_t UID) const;
    double MinLeftForDepreciation(uint32_t UID) const;
    double Disbursement(uint32_t UID, TDateTime DT) const;
    double DisburseFee(uint32_t UID, TDateTime DT) const;
    double MaxDisburseFee(uint32_t UID) const;
    double MinDisburseFee(uint32_t UID) const;
    double Financing(uint32_t UID, TDateTime DT) const;
    double RemainDebt(uint32_t UID, TDateTime DT) const;
    double Interest(uint32_t UID, TDateTime DT) const;
    double FinanceIndexing(uint32_t UID, TDateTime DT) const;
    double FinanceIndexSaldo(uint32_t UID, TDateTime DT) const;
    double FinanceIndexDepr(uint32_t UID, TDateTime DT) const;
    double DepreciationGrant(uint32_t UID, TDateTime DT) const;
    double LeftForDepreciationGrant(uint32_t UID, TDateTime DT) const;
    double InvestmentGrant(uint32_t UID, TDateTime DT) const;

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
    // The book values of an investment (AIsInvestment, a TInvestmentData) or of a grant
    // (a TFinancingData): the series are cleared and refilled (a series may be absent
    // or one series given for all), and with the budget module (a grant: or the
    // investment module) the item's depreciation entries are rewritten, one per fiscal
    // year. An index value of 0 counts as no growth and is reported to the calculation
    // log.
    void CalcInvestmentValue(TKVBaseData& Item, bool AIsInvestment, const TInvestmentSeriesRefs& Series) const;
    // The index values of the alternative's external conditions.
    std::function<double(uint32_t Id, TDateTime DT)> IndexValues() const;

    // The earliest first point of the disbursement and investment series (at most the
    // calculation start) and the latest end of a loan or of ten or more depreciation
    // years (at least the calculation start).
    TDateTime FirstIndexDate() const;
    TDateTime LastIndexDate() const;

    // --- monthly cash flow -------------------------------------------------------------------------
    // The monthly key values of the whole calculation from the payments' stored results,
    // the investment, tax, disbursement and debt-service series and the interest of the
    // cash account; the cash-flow curve.
    void CalcKeyValueArrays();
    const std::vector<double>& MRevenuesPayments() const { return FMRevenuesPayments; }
    const std::vector<double>& MOperExpPayments() const { return FMOperExpPayments; }
    const std::vector<double>& MInvestments() const { return FMInvestments; }
    const std::vector<double>& MTaxations() const { return FMTaxations; }
    const std::vector<double>& MFinDisbursements() const { return FMFinDisbursements; }
    const std::vector<double>& MFinDeptServices() const { return FMFinDeptServices; }
    const std::vector<TCashFlowGraphic>& MCashFlowGraphicList() const { return FMCashFlowGraphicList; }

    // --- taxes and annual rows ------------------------------------------------------------------
    // One new empty tax series per taxation item.
    void InitializeTaxTimeSeries();
    std::vector<std::unique_ptr<TTimeValue>>& FTaxArray() { return FTaxSeries; }
    TRepAnnual& FRepAnnual() { return FRepAnnualRows; }
    const TRepAnnual& RepAnnual() const { return FRepAnnualRows; }
    // New rows are zero.
    void SetRepAnnualListLength(int32_t val) { FRepAnnualRows.resize(size_t(val < 0 ? 0 : val)); }

    // --- cross-month effects -----------------------------------------------------------------------
    // Evaluates every revenue and expenditure formula once (kind ectNone) and answers
    // whether some formula read other months; then periods may not run in parallel.
    bool HasCrossMonthImpact();
    // Raised by the functions that read other months (any thread).
    bool GetExceedMonthFlag() const { return FExceedMonthFlag.load(std::memory_order_relaxed); }
    void SetExceedMonthFlag(bool Value) { FExceedMonthFlag.store(Value, std::memory_order_relaxed); }

    // --- payment numbering, lookups and trees ------------------------------------------------------
    // Numbers the revenues and expenditures (then, separately, the environment items)
    // in data-tree order and keeps the member lists the cost functions walk.
    void ClearAndUpdateCalcCache();
    int32_t NPCCount() const { return FNPCCount; }
    int32_t EmissionsCount() const { return FEmissionsCount; }
    // The payment with that number (or unique id) among revenues and expenditures
    // (IsEconomy) or environment items; sets its IsRevenue.
    TEconomyData* GetPayment(uint32_t ANdx, bool IsEconomy) const;
    TEconomyData* GetPaymentByUid(uint32_t AUid, bool IsEconomy) const;
    int32_t PaymentCount(bool IsEconomy) const;
    // A payment or environment item by unique id.
    TEconomyData* GetEconomyData(uint32_t aUID) const;
    void InitPaymentTree(TEcoMergeType ecoMergeType);
    const TEcoPaymentTreeNode& RevTree() const { return FRevTree; }
    const TEcoPaymentTreeNode& OperTree() const { return FOperTree; }
    const TEcoPaymentTreeNode& EnvirTree() const { return FEnvirTree; }
    const TEcoPaymentTreeNode& EnvirMethodTree() const { return FEnvirMethodTree; }
    // Refills ListOfPayments with display names from the revenue and expenditure trees.
    void GetPaymentList();
    const std::vector<TEconomyData*>& ListOfPayments() const { return FListOfPayments; }
    // The member lists of the payment groups directly below the payment roots.
    void PaymentsChildrenAddInit();

    // --- payment queries ---------------------------------------------------------------------------
    bool AnyPaymentsinStrategyWithTimeseries() const;
    bool AnyPaymentsinStrategyWithTimeseriesSymbol(const QString& ASymbol);
    bool AnyPaymentsUsingInflation() const;
    bool AnyPaymentsWithNonLinearFunctions(const QStringList& AFunctionsNames) const;
    TMiscFlags GetMiscFlags() const;
    // The missing payment of a payment, or the sum over a group's members.
    void getmissingPayment(const TEconomyData* DE, double& MisPayment, bool startFlag) const;
    // Set by the payments when a payment uses a series symbol.
    bool fAnyPaymentTimeseriesSymbolFlag = false;

    // --- formula symbols ---------------------------------------------------------------------------
    // Every symbol and function a payment formula may use.
    void CreateVariableListPayment(TKXArtExpression& AExpr2) const;
    // The external-condition symbols only.
    void CreateVariableListExternCond(TKXArtExpression& AExpr2) const;
    // The economy's 57 functions and 5 constants.
    void SetUpArtKeyFigureFormulas(TKXArtExpression& AExpr2) const;
    // "CF", "Etath", "Etael", "PES", "Etathref", "Etaelref" for the environment method
    // that is the expression's data object (else Method).
    void SetUPEnvironmentMethodfunctions(TKXArtExpression& AExpr2, TEnvirMethodsData* Method = nullptr) const;
    // The first taxation item's symbols, when there is one.
    void SetUPTaxation(TKXArtExpression& AExpr2) const;
    // The interfaces of the alternative's other calculation objects.
    TEcoSources Sources() const;
    // Sources().Units alone (asked in every hour's payments, where the other views are not
    // needed).
    const IEcoUnitSource* UnitSource() const;

    // --- cost functions for dispatch and solver ---------------------------------------------------
    using TExprArray = std::vector<TKXArtExpression*>;
    bool SetCalcTypePaymentFunctions(TEcoCalcType AEcoCalc, TExprArray P, TExprArray A, int32_t aMonthNdx) const;
    // The net income of all payments under the objects' kind minus that under ectNone.
    double CalcCosts(TExprArray P, TExprArray A) const;
    // The net income of a list of payments (revenues positive).
    double CalcSetOfPayments(const TExprArray& APricelist, const TExprArray& AAmountlist) const;
    double CalcSolverECUCosts(TDateTime Adt, TEcoCalcType AecoCalcType, uint32_t AUniqueID, uint32_t AFuelID,
                              TExprArray P, TExprArray A) const;
    double CalcSolverLoadChange(TDateTime Adt, uint32_t AUniqueID, TExprArray P, TExprArray A) const;
    double CalcSolverRejectionCosts(TDateTime Adt, uint32_t aFuelID, TExprArray P, TExprArray A) const;
    double CalcSolverStartCosts(TDateTime Adt, uint32_t AUniqueID, TExprArray P, TExprArray A) const;
    double CalcSolverStopCosts(TDateTime Adt, uint32_t AUniqueID, TExprArray P, TExprArray A) const;
    double CalcSolverOperHoursCosts(TDateTime Adt, uint32_t AUniqueID, TExprArray P, TExprArray A) const;
    double CalcSolverTransmissionCosts(TDateTime Adt, uint32_t aTransmissionID, uint32_t aStartSiteID, TExprArray P,
                                       TExprArray A) const;
    double CalcGPEPCUCosts(TDateTime Adt, TExprArray P, TExprArray A) const;
    double CalcStartCosts(int32_t AMonth, uint32_t AUniqueID, TExprArray P, TExprArray A) const;
    double CalcStopCosts(int32_t AMonth, uint32_t AUniqueID, TExprArray P, TExprArray A) const;
    double CalcGetFixedTariffValue(TExprArray P, TExprArray A, int32_t AMonth, int32_t APeriodNdx,
                                   TInletOutletCostConcernType AInletOutletCostConcern);
    double CalcInletOutletCosts(TExprArray P, TExprArray A, int32_t AMonth, uint32_t AUniqueID, int32_t APeriodNdx,
                                TInletOutletCostConcernType AInletOutletCostConcern);
    double CalcSolverCostonEUnit(TDateTime Adt, uint32_t AUniqueID, const TExprArray& APricelist,
                                 const TExprArray& AAmountlist) const;
    double CalcSolverCostonEUnitPWFuel(TDateTime Adt, uint32_t APUID, uint32_t AFuelID, const TExprArray& APricelist,
                                       const TExprArray& AAmountlist) const;
    double CalcSolverCostonEUnitPWMarket(TDateTime Adt, uint32_t APUID, uint32_t AMarketID,
                                         const TExprArray& APricelist, const TExprArray& AAmountlist) const;
    double CalcSolverCostOnFuel(TDateTime Adt, uint32_t AUniqueID, const TExprArray& APricelist,
                                const TExprArray& AAmountlist) const;

    // --- unit texts, environment methods, renames ------------------------------------------------
    QString GetCurrencyUnit(const TEconomyData& AEconomyData, bool AIncludeUserDef, bool InclCurrency) const;
    // The unit of the quantity a payment is priced by.
    QString GetFyS(const TEconomyData& AEconomyData) const;
    int32_t EmissionMethodsCount() const;
    int32_t GetEnvirMethodsCount() const;
    TEnvirMethodsData* GetEnvirMethodsData(uint32_t aUID) const;
    TEnvirMethodsData* GetEnvirMethodsDataFromNdx(int32_t Ndx) const;
    bool IsPEFMethodFound() const;
    // Rewrites every key-figure, payment and environment formula that names OldName
    // between PreceedStr and ProceedStr.
    void HandleDataNameChangeAllPayments(const QString& OldName, const QString& NewName, const QString& PreceedStr,
                                         const QString& ProceedStr);
    void HandleDataNameChangeECU(const QString& OldName, const QString& NewName);
    void HandleDataNameChangeDemand(const QString& OldName, const QString& NewName);
    void HandleDataNameChangeElecMarket(const QString& OldName, const QString& NewName);
    void HandleDataNameChangeFuel(const QString& OldName, const QString& NewName);
    void HandleDataNameChangeIndex(const QString& OldName, const QString& NewName);
    void HandleDataNameChangeStorage(const QString& OldName, const QString& NewName);
    void HandleDataNameChangeWeather(const QString& OldName, const QString& NewName);
    // Removes the spaces around brackets and ";" of the payment formulas.
    void CleanSpacesAllPayments();
    // 1 for an item directly below the revenue or expenditure group, one more per
    // group around it; 0 when not found.
    int32_t FolderDepth(const TEconomyData& AEconomyData) const;

private:
    TEcoFinanceBaseData* FinanceBase() const;
    double SeriesValue(const std::vector<std::unique_ptr<TTimeValue>>& Series, int32_t Ndx, TDateTime DT) const;
    double SeriesExtreme(const std::vector<std::unique_ptr<TTimeValue>>& Series, int32_t Ndx, bool Max) const;
    // The children of an item in the owner's data tree.
    std::vector<TKVBaseData*> ChildrenOf(const TKVBaseData* Item) const;
    TExtCondCalc* ExtCond() const;
    // The net income of the payments under the objects' current kinds.
    double NetIncome(const TExprArray& P, const TExprArray& A) const;
    // Walks of the payment groups for the numbering and the lookups.
    TEconomyData* FindPayment(bool ByNumber, uint32_t Key, bool IsEconomy) const;

    mutable std::atomic<TKVMain*> FOwner{nullptr};
    // The numbering may be asked for by every period's set-up; one at a time.
    mutable std::mutex FNumberingLock;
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
    std::vector<double> FMRevenuesPayments, FMOperExpPayments, FMInvestments, FMTaxations, FMFinDisbursements,
        FMFinDeptServices;
    std::vector<TCashFlowGraphic> FMCashFlowGraphicList;
    int32_t FNPCCount = 0;
    int32_t FEmissionsCount = 0;
    // The direct children of the revenue and expenditure groups as the last numbering
    // found them: what the cost functions sum (read-only while periods run).
    std::vector<TEconomyData*> FRevenueItems, FOperationItems;
    std::atomic<bool> FExceedMonthFlag{false};
    bool FecoCalcStartIncluded = false;
    std::atomic<uint8_t> FInletOutletCostConcernType{hctCost};
    TEcoPaymentTreeNode FRevTree, FOperTree, FEnvirTree, FEnvirMethodTree;
    std::vector<TEconomyData*> FListOfPayments;
};

// The current alternative's economy object, nullptr when none is registered.
TEconomyDataCalc* GetEconomyDataCalc();
// The same, asked for every unit at every step: within a step look-up scope
// (economy/EcoStepLookups.h) each thread keeps the object its scope found.
TEconomyDataCalc* GetEconomyDataCalcInScope();

}  // namespace kx
