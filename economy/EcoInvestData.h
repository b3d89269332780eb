// Three economy items of the data tree: an investment (its payments over time and how
// it is depreciated), the finance base data (the opening cash account and the interest
// rates of a positive and a negative cash account) and a taxation item (its tax
// formula with four tax functions of its own, and the month the tax is paid).
#pragma once

#include "document/KVBaseData.h"
#include "economy/EcoDataCalc.h"
#include "formula/KVCTimeValue.h"
#include "formula/KXArtExpression.h"
#include "platform/stream/TypInfo.h"

#include <functional>
#include <vector>

namespace kx {

KX_ENUM(TDepreciationType, dtLinear, dtSaldo, dtUserDefined, dtNone)
KX_ENUM(TTaxtype, ttReducedByLossCarriedForward, ttUserDefined)

// One user-defined depreciation entry of an investment.
class TDepreciationItem : public TPersistent {
    KX_STREAMED_CLASS(TDepreciationItem)
public:
    const QString& FiscalYear() const { return FFiscalYear; }
    void SetFiscalYear(const QString& Value);
    TDateTime DepDate() const { return FDepDate; }
    void SetDepDate(TDateTime Value);
    double Amount() const { return FAmount; }
    void SetAmount(double Value);

    // Not streamed.
    bool Changed = false;
    double LeftForDepreciation = 0;  // worked out by the economy calculation

protected:
    // Copies the three stored values; another class raises the assignment error.
    void AssignTo(TPersistent& Dest) const override;

private:
    QString FFiscalYear;
    TDateTime FDepDate = 0;
    double FAmount = 0;
};

class TDepreciationcoll : public TCollectionOf<TDepreciationItem> {
    KX_PERSISTENT_CLASS()
};

class TInvestmentData : public TKVBaseData {
    KX_STREAMED_CLASS(TInvestmentData)
public:
    TInvestmentData();
    ~TInvestmentData() override;

    // The depreciation keys are written only when the project uses the budget module.
    bool StoreDepreciation() const;
    // The base check; a first payment before the planning period (a warning) and, in
    // the budget module, a missing depreciation type (an error). Nothing is added while
    // the capacity optimiser calculates.
    TStatus GetStatus() override;

    const TTimeValue& Investment() const { return FInvestment; }
    TTimeValue& Investment() { return FInvestment; }
    void SetInvestment(const TTimeValue& Value) { FInvestment.Assign(Value); }
    TDepreciationType DepreciationType() const { return FDepreciationType; }
    void SetDepreciationType(TDepreciationType Value);
    int32_t DepreciationPeriodYears() const { return FDepreciationPeriodYears; }
    void SetDepreciationPeriodYears(int32_t Value);
    double DepreciationSaldoPercentage() const { return FDepreciationSaldoPercentage; }
    void SetDepreciationSaldoPercentage(double Value);
    const TDepreciationcoll& Depreciation() const { return FDepreciation; }
    TDepreciationcoll& Depreciation() { return FDepreciation; }
    void SetDepreciation(const TDepreciationcoll& Value) { FDepreciation.Assign(Value); }
    double OldRemainDep() const { return FOldRemainDep; }
    void SetOldRemainDep(double Value);
    uint32_t IndexID() const { return FIndexID; }
    void SetIndexID(uint32_t Value);

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    TTimeValue FInvestment;
    TDepreciationType FDepreciationType = dtLinear;
    int32_t FDepreciationPeriodYears = 0;
    double FDepreciationSaldoPercentage = 0;
    TDepreciationcoll FDepreciation;
    double FOldRemainDep = 0;
    uint32_t FIndexID = 0;
};

// One depreciation entry as the status checks see it: its fiscal-year label (or its
// number when it has none) and its amount.
struct TDepreciationEntryInput {
    QString Label;
    double Amount = 0;
};

// The status check of the depreciation inputs a method uses (an investment's or a
// grant's): an error under Item's name for the first one no schedule can be computed
// with; false then.
bool CheckDepreciationInputs(TKVBaseData& Item, TDepreciationType Type, double SaldoPercentage, double OldRemainDep,
                             const std::vector<TDepreciationEntryInput>& Entries);

class TEcoFinanceBaseData : public TKVBaseData {
    KX_STREAMED_CLASS(TEcoFinanceBaseData)
public:
    // The base check, then rates and opening amount that no cash account can be
    // computed with.
    TStatus GetStatus() override;

    // Percent per year.
    double CashAccountPositive() const { return FCashAccountPositive; }
    void SetCashAccountPositive(double Value);
    double CashAccountNegative() const { return FCashAccountNegative; }
    void SetCashAccountNegative(double Value);
    double OpeningCashAccount() const { return FOpeningCashAccount; }
    void SetOpeningCashAccount(double Value);

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    double FCashAccountPositive = 0;
    double FCashAccountNegative = 0;
    double FOpeningCashAccount = 0;
};

// Where the tax functions read their rows: the annual report rows and the row index
// whose taxes are computed.
struct TTaxFunctionRows {
    std::function<const TRepAnnual*()> Rows;
    std::function<int32_t()> Year;
};

class TTaxationData : public TKVBaseData {
    KX_STREAMED_CLASS(TTaxationData)
public:
    TTaxationData();
    ~TTaxationData() override;

    // The base check and the tax formula ("Error in tax formula").
    TStatus GetStatus() override;

    TTaxtype TaxPaymentType() const { return FTaxPaymentType; }
    void SetTaxPaymentType(TTaxtype Value);
    // Calendar month 1 to 12.
    int32_t TaxPaymentMonth() const { return FTaxPaymentMonth; }
    void SetTaxPaymentMonth(int32_t Value);
    double TaxRate() const { return FTaxRate; }
    void SetTaxRate(double Value);
    int32_t LossCarriedForward() const { return FLossCarriedForward; }
    void SetLossCarriedForward(int32_t Value);
    const QString& TaxFormular() const { return FTaxFormular; }
    // Any different text is stored; only a change beyond letter case marks the item.
    void SetTaxFormular(const QString& Value);

    // Adds "ResultBeforeTax", "LossCarriedForward"(years), "Increment"(amount; first;
    // last) and "FiscalYear"(year), which read the economy object's annual rows at the
    // report state's tax year.
    static void SetUpFormulars(TKXArtExpression& Expr);
    // The same over other rows.
    static void SetUpFormulars(TKXArtExpression& Expr, const TTaxFunctionRows& Source);
    // Writes the monthly tax payments of report year Yearndx into tax series SeriesNdx
    // of the economy object (the value in the payment month, 0 elsewhere, each point
    // followed by a 0 a moment later) and returns their sum. A series index outside the
    // economy's tax series raises ERangeError; a formula that cannot be evaluated raises
    // the formula language's error.
    double calctaxAmountMonthly(int32_t Yearndx, int32_t SeriesNdx);
    // Tests a tax formula (the stored one when Text is empty) on rows of its own: the
    // economy's annual rows are left as they are.
    bool FormularsOk(const QString& Text) const;

    // The tax functions (as the formula evaluates them) on a list of rows at row Y.
    static double ResultBeforeTaxOf(const TRepAnnual& Rows, int32_t Y);
    static double LossCarriedForwardOf(const TRepAnnual& Rows, int32_t Y, double Years);
    static double IncrementOf(int32_t Y, double Amount, double First, double Last);

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    TTaxtype FTaxPaymentType = ttReducedByLossCarriedForward;
    int32_t FTaxPaymentMonth = 0;
    double FTaxRate = 0;
    int32_t FLossCarriedForward = 0;
    QString FTaxFormular;
};

}  // namespace kx
