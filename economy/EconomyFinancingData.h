// A financing item of the economy: one loan, grant or other source of finance, with
// its disbursements, the way it is paid back (annuity, serial or a user's list of
// payments; interest, grace period, fees, indexing to a price index) and, for a grant,
// how it is released as deferred income. Its loan schedule turns it into a payment
// list and the monthly series the economy books (EcoLoanSchedule.cpp).
#pragma once

#include "document/KVBaseData.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoInvestData.h"
#include "formula/KVCTimeValue.h"
#include "platform/stream/TypInfo.h"

#include <functional>
#include <vector>

namespace kx {

KX_ENUM(TAmortizationType, atAnnuity, atSerial, atUserDefined)

// One row of a payment list; row 0 is the opening.
struct TPayments {
    double Date = 0;
    double TotalPayment = 0;  // instalment, interest and fees
    double Interestrate = 0;  // percent for the period
    double InterestandFee = 0;
    double Instalment = 0;
    double RemDebtBeforePayment = 0;  // previous debt, indexed, plus the period's disbursements
    double Remainingdebt = 0;
    double Annuity = 0;  // annuity factor of the period
    double IndexAmount = 0;
    double IndexSaldo = 0;  // reserved
};
using TPaymentList = std::vector<TPayments>;

// A fee of a loan: paid at each disbursement (TimeOfPayment 0) or at each repayment
// (1); a fixed amount (PercentageOf 0) or a percentage of the remaining debt (1), the
// total payment (2) or the disbursement (3).
class TFeeItem : public TPersistent {
    KX_STREAMED_CLASS(TFeeItem)
public:
    const QString& Name() const { return FName; }
    void SetName(const QString& Value);
    int32_t TimeOfPayment() const { return FTimeOfPayment; }
    void SetTimeOfPayment(int32_t Value);
    double Amount() const { return FAmount; }
    void SetAmount(double Value);
    int32_t PercentageOf() const { return FPercentageOf; }
    void SetPercentageOf(int32_t Value);
    double Percentage() const { return FPercentage; }
    void SetPercentage(double Value);

    // Set by every setter that stores a differing value (also while reading).
    bool FLChanged = false;

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    QString FName;
    int32_t FTimeOfPayment = 0;
    double FAmount = 0;
    int32_t FPercentageOf = 0;
    double FPercentage = 0;
};

class TFeecoll : public TCollectionOf<TFeeItem> {
    KX_PERSISTENT_CLASS()
};

// One user-defined payment (row 0 is the opening row; its values are not used).
class TPaymentItem : public TPersistent {
    KX_STREAMED_CLASS(TPaymentItem)
public:
    TDateTime Date() const { return FDate; }
    void SetDate(TDateTime Value);
    double TotalPayment() const { return FTotalPayment; }
    void SetTotalPayment(double Value);
    double Interestrate() const { return FInterestrate; }
    void SetInterestrate(double Value);

    bool FLChanged = false;

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    TDateTime FDate = 0;
    double FTotalPayment = 0;
    double FInterestrate = 0;
};

class TPaymentcoll : public TCollectionOf<TPaymentItem> {
    KX_PERSISTENT_CLASS()
};

// One user-defined release entry of a grant (entry 0 is the opening). The investment
// item's entry class has dates of its own; this one has none.
class TFinDepreciationItem : public TPersistent {
    KX_STREAMED_CLASS(TFinDepreciationItem)
public:
    const QString& FiscalYear() const { return FFiscalYear; }
    void SetFiscalYear(const QString& Value);
    double Amount() const { return FAmount; }
    void SetAmount(double Value);

    // Not stored: written by the economy calculation.
    double LeftForDepreciation = 0;
    bool FLChanged = false;

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    QString FFiscalYear;
    double FAmount = 0;
};

class TFinDepreciationcoll : public TCollectionOf<TFinDepreciationItem> {
    KX_PERSISTENT_CLASS()
};

// The value of an index (by unique id) at a date-time.
using TIndexValueFn = std::function<double(uint32_t Id, TDateTime DT)>;

// (I(A) - I(B)) / I(B) + 1: the growth of index Id from B to A. An index value of 0
// (no value) or one that is not finite at either date gives no growth: the factor is
// 1 and OnZero is called with that date.
double EcoIndexGrowth(const TIndexValueFn& Index, uint32_t Id, TDateTime A, TDateTime B,
                      const std::function<void(TDateTime)>& OnZero);
// The index values of the current alternative's external conditions.
TIndexValueFn EcoCurrentIndexValues();

class TFinancingData : public TKVBaseData {
    KX_STREAMED_CLASS(TFinancingData)
public:
    TFinancingData();
    ~TFinancingData() override;

    // A one-year annuity loan with one payment a year, no interest and no grace.
    void Initialize(int32_t DType) override;
    // The base check, then zero or other than 1, 2, 4, 6 or 12 payments per year of an
    // annuity or serial loan, duplicate dates of a user's list, an indexed or foreign
    // loan without index, amounts and rates that are not finite (or an annuity's rate
    // at -100 % a period or below), a grant's depreciation inputs (errors), and
    // disbursements before the planning period (a warning). Only the base check while
    // the capacity optimiser calculates.
    TStatus GetStatus() override;

    // A fee is paid at each disbursement as an amount or a share of the disbursement.
    bool HasPaymentFee() const;
    // The release settings are stored in the budget and investment modules only.
    bool StoreDepreciation() const;
    void SetPaymentListLength(int32_t val) { FPaymentList.resize(size_t(val < 0 ? 0 : val)); }
    // The first payment of an annuity or serial loan first disbursed at T (by the
    // payments per year; 0 for a number the editor does not offer).
    TDateTime FirstPaymentDate(TDateTime T) const;

    // The loan schedule: rebuilds PaymentList and fills the eight series (the first
    // two and the last two are only inserted into, so pass them empty). Index gives
    // the index values (empty: the current alternative's). The item itself is not
    // changed otherwise.
    void CalcFinancingValues(TTimeValue& DisbursementTimevalues, TTimeValue& DisburseFeeTimevalues,
                             TTimeValue& FinancingTimevalues, TTimeValue& FinancingRemaindebtTV,
                             TTimeValue& FinancingInterestTV, TTimeValue& FinancingIndexingTV,
                             TTimeValue& FinancingIndexSaldoTV, TTimeValue& FinancingIndexDeprTV,
                             const TIndexValueFn& Index = {});
    // The payment list of the last schedule (not stored, not copied).
    const TPaymentList& PaymentList() const { return FPaymentList; }
    TPaymentList& PaymentList() { return FPaymentList; }

    const TTimeValue& Disbursement() const { return FDisbursement; }
    TTimeValue& Disbursement() { return FDisbursement; }
    void SetDisbursement(const TTimeValue& Value) { FDisbursement.Assign(Value); }
    TLoanType LoanType() const { return FLoanType; }
    void SetLoanType(TLoanType Value);
    int32_t LoanPeriodYears() const { return FLoanPeriodYears; }
    void SetLoanPeriodYears(int32_t Value);
    int32_t LoanPeriodMonths() const { return FLoanPeriodMonths; }
    void SetLoanPeriodMonths(int32_t Value);
    int32_t GracePeriodYears() const { return FGracePeriodYears; }
    void SetGracePeriodYears(int32_t Value);
    int32_t GracePeriodMonths() const { return FGracePeriodMonths; }
    void SetGracePeriodMonths(int32_t Value);
    int32_t PaymentsprYear() const { return FPaymentsprYear; }
    void SetPaymentsprYear(int32_t Value);
    double AnnualInterest() const { return FAnnualInterest; }
    void SetAnnualInterest(double Value);
    TAmortizationType Amortization() const { return FAmortization; }
    void SetAmortization(TAmortizationType Value);
    const TFeecoll& Fee() const { return FFee; }
    TFeecoll& Fee() { return FFee; }
    void SetFee(const TFeecoll& Value) { FFee.Assign(Value); }
    const TPaymentcoll& Payment() const { return FPayment; }
    TPaymentcoll& Payment() { return FPayment; }
    void SetPayment(const TPaymentcoll& Value) { FPayment.Assign(Value); }
    double OldDebt() const { return FOldDebt; }
    void SetOldDebt(double Value);
    uint32_t IndexID() const { return FIndexID; }
    void SetIndexID(uint32_t Value);
    int32_t IndexingBooked() const { return FIndexingBooked; }
    void SetIndexingBooked(int32_t Value);
    TDepreciationType DepreciationType() const { return FDepreciationType; }
    void SetDepreciationType(TDepreciationType Value);
    int32_t DepreciationPeriodYears() const { return FDepreciationPeriodYears; }
    void SetDepreciationPeriodYears(int32_t Value);
    double DepreciationSaldoPercentage() const { return FDepreciationSaldoPercentage; }
    void SetDepreciationSaldoPercentage(double Value);
    double OldRemainDep() const { return FOldRemainDep; }
    void SetOldRemainDep(double Value);
    const TFinDepreciationcoll& Depreciation() const { return FDepreciation; }
    TFinDepreciationcoll& Depreciation() { return FDepreciation; }
    void SetDepreciation(const TFinDepreciationcoll& Value) { FDepreciation.Assign(Value); }

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    // The amount and rate checks of GetStatus: an error for the first bad one.
    bool AmountsOk();
    // The changed flag without moving the modification time (the setters run while a
    // file is read, which must not stamp the item as edited now).
    void MarkChanged();

    TTimeValue FDisbursement;
    TLoanType FLoanType = ltNominalLoan;
    int32_t FLoanPeriodYears = 0;
    int32_t FLoanPeriodMonths = 0;
    int32_t FGracePeriodYears = 0;
    int32_t FGracePeriodMonths = 0;
    int32_t FPaymentsprYear = 0;
    double FAnnualInterest = 0;
    TAmortizationType FAmortization = atAnnuity;
    TFeecoll FFee;
    TPaymentcoll FPayment;
    double FOldDebt = 0;
    uint32_t FIndexID = 0;
    int32_t FIndexingBooked = 100;
    TDepreciationType FDepreciationType = dtLinear;
    int32_t FDepreciationPeriodYears = 0;
    double FDepreciationSaldoPercentage = 0;
    double FOldRemainDep = 0;
    TFinDepreciationcoll FDepreciation;
    TPaymentList FPaymentList;
};

}  // namespace kx
