/*
 * Holds the editable data of one financing item and decides whether it is fit to calculate. Stored
 * values enter through the declared properties and their setters. A setter that receives a
 * differing value stores it and raises a changed flag: FLChanged on the small row classes,
 * MarkChanged on the financing item. The setters accept values as given, so GetStatus has to run
 * before a schedule relies on them; it checks the payment frequency first because AmountsOk
 * divides by it. Index growth and first payment dates are worked out here too, as helpers that
 * leave the item unchanged.
 */
#include "economy/EconomyFinancingData.h"

#include "document/Calculation.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoInvestData.h"
#include "economy/EconomyServices.h"
#include "platform/rtl/DateUtils.h"
#include "timeseries/ExtCondServices.h"

#include <cmath>

namespace kx {

namespace {
// NaN compares unequal to itself, so a plain == would make a setter see a change each time NaN is
// set over NaN. Here that counts as the same value and raises no flag.
bool SameFinancingFloat(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// False also when there is no project calculation or it has no data, so the depreciation settings
// are then neither stored nor checked.
bool FinancingStoresDepreciation()
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    return pid && pid->GetData() && (pid->BudgetModuleSelected() || pid->InvestModuleSelected());
}
}  // namespace

// With 200 at B and 210 at A the factor is (210 - 200) / 200 + 1 = 1.05. An Id of 0 or an empty
// Index means no indexing: the factor is 1 and OnZero is not called.
double EcoIndexGrowth(const TIndexValueFn& Index, uint32_t Id, TDateTime A, TDateTime B,
                      const std::function<void(TDateTime)>& OnZero)
{
    if (Id == 0 || !Index) return 1;
    const double base = Index(Id, B);
    const double to = Index(Id, A);
    // The value at B is tested first and the first bad value ends the call, so OnZero runs at most
    // once and names B when both dates are bad. The test must precede the division, since base is
    // the divisor.
    for (const auto& [value, at] : {std::pair{base, B}, std::pair{to, A}})
        if (value == 0 || !std::isfinite(value)) {
            if (OnZero) OnZero(at);
            return 1;
        }
    return (to - base) / base + 1;
}

TIndexValueFn EcoCurrentIndexValues()
{
    // The service is looked up at each call instead of being captured, so the returned function
    // follows a later change of IndexValue. With no service set it answers 0, which EcoIndexGrowth
    // treats as a missing value.
    return [](uint32_t Id, TDateTime DT) {
        const auto& f = ExtCondServices().IndexValue;
        return f ? f(Id, DT) : 0.0;
    };
}

// --- fees ----------------------------------------------------------------------------------------------

KX_DEFINE_PERSISTENT_CLASS(TFeeItem, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(TFeecoll, TCollection)

void TFeeItem::DeclareProperties(TPropertyDecl<TFeeItem>& p)
{
    // Values go in through the setters, so reading a fee that differs from the defaults leaves
    // FLChanged set.
    p.Prop("Name", &TFeeItem::FName, &TFeeItem::SetName);
    p.Prop("TimeOfPayment", &TFeeItem::FTimeOfPayment, &TFeeItem::SetTimeOfPayment);
    p.Prop("Amount", &TFeeItem::FAmount, &TFeeItem::SetAmount);
    p.Prop("PercentageOf", &TFeeItem::FPercentageOf, &TFeeItem::SetPercentageOf);
    p.Prop("Percentage", &TFeeItem::FPercentage, &TFeeItem::SetPercentage);
}

// Raises the flag of this fee only; the financing item that owns the fee is not told.
void TFeeItem::SetName(const QString& Value)
{
    if (Value == FName) return;
    FName = Value;
    FLChanged = true;
}

void TFeeItem::SetTimeOfPayment(int32_t Value)
{
    if (Value == FTimeOfPayment) return;
    FTimeOfPayment = Value;
    FLChanged = true;
}

void TFeeItem::SetAmount(double Value)
{
    if (SameFinancingFloat(Value, FAmount)) return;
    FAmount = Value;
    FLChanged = true;
}

void TFeeItem::SetPercentageOf(int32_t Value)
{
    if (Value == FPercentageOf) return;
    FPercentageOf = Value;
    FLChanged = true;
}

void TFeeItem::SetPercentage(double Value)
{
    if (SameFinancingFloat(Value, FPercentage)) return;
    FPercentage = Value;
    FLChanged = true;
}

// Copies the fields directly, not through the setters, so the destination's FLChanged keeps its
// state even when its values change. A destination of another class is left to the base class.
void TFeeItem::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TFeeItem*>(&Dest);
    if (!d) {
        TPersistent::AssignTo(Dest);
        return;
    }
    d->FName = FName;
    d->FTimeOfPayment = FTimeOfPayment;
    d->FAmount = FAmount;
    d->FPercentageOf = FPercentageOf;
    d->FPercentage = FPercentage;
}

// --- user-defined payments ---------------------------------------------------------------------------

KX_DEFINE_PERSISTENT_CLASS(TPaymentItem, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(TPaymentcoll, TCollection)

void TPaymentItem::DeclareProperties(TPropertyDecl<TPaymentItem>& p)
{
    p.Prop("Date", &TPaymentItem::FDate, &TPaymentItem::SetDate);
    p.Prop("TotalPayment", &TPaymentItem::FTotalPayment, &TPaymentItem::SetTotalPayment);
    p.Prop("Interestrate", &TPaymentItem::FInterestrate, &TPaymentItem::SetInterestrate);
}

void TPaymentItem::SetDate(TDateTime Value)
{
    // The comparison is exact: the same day with another time of day counts as a new date.
    if (SameFinancingFloat(Value, FDate)) return;
    FDate = Value;
    FLChanged = true;
}

void TPaymentItem::SetTotalPayment(double Value)
{
    if (SameFinancingFloat(Value, FTotalPayment)) return;
    FTotalPayment = Value;
    FLChanged = true;
}

void TPaymentItem::SetInterestrate(double Value)
{
    if (SameFinancingFloat(Value, FInterestrate)) return;
    FInterestrate = Value;
    FLChanged = true;
}

// As with fees, FLChanged is neither copied nor raised on the destination.
void TPaymentItem::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TPaymentItem*>(&Dest);
    if (!d) {
        TPersistent::AssignTo(Dest);
        return;
    }
    d->FDate = FDate;
    d->FTotalPayment = FTotalPayment;
    d->FInterestrate = FInterestrate;
}

// --- release entries ---------------------------------------------------------------------------------

KX_DEFINE_PERSISTENT_CLASS(TFinDepreciationItem, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(TFinDepreciationcoll, TCollection)

void TFinDepreciationItem::DeclareProperties(TPropertyDecl<TFinDepreciationItem>& p)
{
    p.Prop("FiscalYear", &TFinDepreciationItem::FFiscalYear, &TFinDepreciationItem::SetFiscalYear);
    p.Prop("Amount", &TFinDepreciationItem::FAmount, &TFinDepreciationItem::SetAmount);
}

void TFinDepreciationItem::SetFiscalYear(const QString& Value)
{
    if (Value == FFiscalYear) return;
    FFiscalYear = Value;
    FLChanged = true;
}

void TFinDepreciationItem::SetAmount(double Value)
{
    if (SameFinancingFloat(Value, FAmount)) return;
    FAmount = Value;
    FLChanged = true;
}

// Only the two stored fields are copied. LeftForDepreciation is a calculation result and stays as
// it was in the destination, as does FLChanged.
void TFinDepreciationItem::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TFinDepreciationItem*>(&Dest);
    if (!d) {
        TPersistent::AssignTo(Dest);
        return;
    }
    d->FFiscalYear = FFiscalYear;
    d->FAmount = FAmount;
}

// --- the financing item ------------------------------------------------------------------------------

KX_DEFINE_PERSISTENT_CLASS(TFinancingData, TKVBaseData)

void TFinancingData::DeclareProperties(TPropertyDecl<TFinancingData>& p)
{
    using C = TFinancingData;
    // The disbursements, fees, payments and release entries are declared without a setter.
    // Changing them, here or through their non-const accessors, therefore does not pass through
    // MarkChanged.
    p.Prop("Disbursement", &C::FDisbursement);
    p.Prop("LoanType", &C::FLoanType, &C::SetLoanType);
    p.Prop("LoanPeriodYears", &C::FLoanPeriodYears, &C::SetLoanPeriodYears);
    p.Prop("LoanPeriodMonths", &C::FLoanPeriodMonths, &C::SetLoanPeriodMonths);
    p.Prop("GracePeriodYears", &C::FGracePeriodYears, &C::SetGracePeriodYears);
    p.Prop("GracePeriodMonths", &C::FGracePeriodMonths, &C::SetGracePeriodMonths);
    p.Prop("PaymentsprYear", &C::FPaymentsprYear, &C::SetPaymentsprYear);
    p.Prop("AnnualInterest", &C::FAnnualInterest, &C::SetAnnualInterest);
    p.Prop("Amortization", &C::FAmortization, &C::SetAmortization);
    p.Prop("Fee", &C::FFee);
    p.Prop("Payment", &C::FPayment);
    p.Prop("OldDebt", &C::FOldDebt, &C::SetOldDebt);
    p.Prop("IndexID", &C::FIndexID, &C::SetIndexID);
    p.Prop("IndexingBooked", &C::FIndexingBooked, &C::SetIndexingBooked);
    // The type, period, percentage, opening remainder and entries of the release share one Stored
    // condition, so they are written together or not at all. A new release property needs the same
    // condition.
    p.Prop("DepreciationType", &C::FDepreciationType, &C::SetDepreciationType).Stored(&C::StoreDepreciation);
    p.Prop("DepreciationPeriodYears", &C::FDepreciationPeriodYears, &C::SetDepreciationPeriodYears)
        .Stored(&C::StoreDepreciation);
    p.Prop("DepreciationSaldoPercentage", &C::FDepreciationSaldoPercentage, &C::SetDepreciationSaldoPercentage)
        .Stored(&C::StoreDepreciation);
    p.Prop("OldRemainDep", &C::FOldRemainDep, &C::SetOldRemainDep).Stored(&C::StoreDepreciation);
    p.Prop("Depreciation", &C::FDepreciation).Stored(&C::StoreDepreciation);
}

TFinancingData::TFinancingData() = default;
TFinancingData::~TFinancingData() = default;

void TFinancingData::MarkChanged()
{
    // The time has to be read before SetChanged and written back after it; in another order the
    // item could keep a new modification time.
    const TDateTime stamp = ModifiedTime();
    SetChanged(true);
    SetModifiedTime(stamp);
}

// Writes the fields directly, so the item is not marked as changed. Fields not set here keep their
// values: the annuity type comes from the member's initialiser, not from this method. Before this
// call a new item has 0 payments per year, which GetStatus refuses for an annuity or serial loan.
void TFinancingData::Initialize(int32_t /*DType*/)
{
    FLoanPeriodYears = 1;
    FLoanPeriodMonths = 0;
    FGracePeriodYears = 0;
    FGracePeriodMonths = 0;
    FPaymentsprYear = 1;
    FAnnualInterest = 0;
    FIndexingBooked = 100;
}

bool TFinancingData::StoreDepreciation() const { return FinancingStoresDepreciation(); }

// Only the kind of fee counts, not its size: a matching fee with an amount of 0 still gives true.
// Fees on the remaining debt (1) or the total payment (2) do not match, even when paid at
// disbursement.
bool TFinancingData::HasPaymentFee() const
{
    for (int32_t i = 0; i < FFee.Count(); ++i) {
        const TFeeItem& f = FFee[i];
        if (f.TimeOfPayment() == 0 && (f.PercentageOf() == 0 || f.PercentageOf() == 3)) return true;
    }
    return false;
}

// The result is the first day of a month in T's own year. The day of T is ignored, so with monthly
// payments 20 June gives 1 June, which is before T.
TDateTime TFinancingData::FirstPaymentDate(TDateTime T) const
{
    const int32_t y = YearOf(T);
    const int32_t m = MonthOf(T);
    int32_t step = 0;
    switch (FPaymentsprYear) {
    case 1: return EncodeDate(y, 12, 1);
    case 2: step = 6; break;
    case 4: step = 3; break;
    case 6: step = 2; break;
    case 12: return EncodeDate(y, m, 1);
    default: return 0;
    }
    // The first month of the interval grid (ending in December) not before m.
    return EncodeDate(y, ((m + step - 1) / step) * step, 1);
}

// Stops at the first error, so one call reports at most one of the problems tested here. The base
// status is returned unchanged when these tests pass, also after the warning at the end.
TStatus TFinancingData::GetStatus()
{
    const TStatus base = TKVBaseData::GetStatus();
    // The hook may be unset, so it is tested before it is called.
    const bool optimising = IsCapacityOptimiserCalculating && IsCapacityOptimiserCalculating();
    if (base == stError || optimising) return base;
    const bool scheduled = FAmortization == atAnnuity || FAmortization == atSerial;
    // Has to come before AmountsOk, which divides the annual interest by this number for an
    // annuity.
    if (scheduled && FPaymentsprYear == 0) {
        ErrorlistAdd(GetDataName(), QStringLiteral("Zero payments per year not allowed"));
        return stError;
    }
    // Only these give whole months between payments and a first payment date.
    if (scheduled && FPaymentsprYear != 1 && FPaymentsprYear != 2 && FPaymentsprYear != 4 && FPaymentsprYear != 6 &&
        FPaymentsprYear != 12) {
        ErrorlistAdd(GetDataName(), QStringLiteral("Payments per year must be 1, 2, 4, 6 or 12"),
                     QString::number(FPaymentsprYear));
        return stError;
    }
    // Row 0 is the opening row and is left out, so it may share a date with a payment. Each
    // remaining pair is compared, so the rows need not be sorted. Lists with fewer than three rows
    // have no pair to compare.
    if (FAmortization == atUserDefined)
        for (int32_t i = 1; i < FPayment.Count() - 1; ++i)
            for (int32_t j = i + 1; j < FPayment.Count(); ++j)
                if (FPayment[i].Date() == FPayment[j].Date()) {
                    ErrorlistAdd(GetDataName(), QStringLiteral("Duplicate payment dates not allowed"));
                    return stError;
                }
    // EcoIndexGrowth answers 1 for index 0, so a missing choice would look like an index that
    // never moves.
    if ((FLoanType == ltForeignLoan || FLoanType == ltIndexedLoan) && FIndexID == 0) {
        ErrorlistAdd(GetDataName(), QStringLiteral("No index is selected for index loan or foreign loan"));
        return stError;
    }
    if (!AmountsOk()) return stError;
    TDateTime first = 0;
    double value = 0;
    // first is used only when First reports that there is a disbursement; an empty series gives no
    // warning.
    if (FDisbursement.First(first, value) && EcoCalcStartTime() > first)
        WarninglistAdd(GetDataName(),
                       QStringLiteral("Disbursements before planning period will not be included in the calculations"));
    return base;
}

// Reports the first bad value and returns false; GetStatus turns that into an error.
bool TFinancingData::AmountsOk()
{
    // Returns false so that a check can report and leave in one statement.
    auto refuse = [this](const char* Text, const QString& Detail = QString()) {
        ErrorlistAdd(GetDataName(), QString::fromLatin1(Text), Detail);
        return false;
    };
    for (int32_t j = 0; j < FDisbursement.Count(); ++j) {
        const TTimeValueRec r = FDisbursement.At(j);
        if (!std::isfinite(r.Value)) return refuse("Disbursement must be a finite number", DateToStr(r.Time));
    }
    if (!std::isfinite(FOldDebt)) return refuse("Opening debt must be a finite number");
    // Both numbers must be finite whichever one the fee uses, so a NaN percentage is refused on a
    // fixed-amount fee too.
    for (int32_t k = 0; k < FFee.Count(); ++k)
        if (!std::isfinite(FFee[k].Amount()) || !std::isfinite(FFee[k].Percentage()))
            return refuse("Fee must be a finite number", FFee[k].Name());
    if (FAmortization == atUserDefined) {
        // Row 0 is the opening row; the schedule reads the others.
        for (int32_t i = 1; i < FPayment.Count(); ++i) {
            if (!std::isfinite(FPayment[i].TotalPayment()))
                return refuse("Total payment must be a finite number", DateToStr(FPayment[i].Date()));
            if (!std::isfinite(FPayment[i].Interestrate()))
                return refuse("Interest rate must be a finite number", DateToStr(FPayment[i].Date()));
        }
    } else if (FLoanType != ltGrant) {
        // Reached only for annuity and serial loans that are not grants; elsewhere the annual
        // interest is not checked. For an annuity with 12 payments a year, -1188 gives -99 a
        // period and passes, while -1200 gives -100 and is refused.
        if (!std::isfinite(FAnnualInterest)) return refuse("Annual interest must be a finite number");
        // The annuity factor has no value at -100 % a payment period or below.
        if (FAmortization == atAnnuity && !(FAnnualInterest / FPaymentsprYear > -100))
            return refuse("Interest per payment period must exceed -100", QString::number(FAnnualInterest / FPaymentsprYear));
    }
    // Uses the same condition as storing, so release settings left in an item cannot block it in a
    // module that does not store them.
    if (FLoanType == ltGrant && FinancingStoresDepreciation()) {
        // The shared check takes plain entries, so year and amount are copied out of this item's
        // own entry class. Entry 0, the opening, is passed along as well.
        std::vector<TDepreciationEntryInput> entries;
        for (int32_t i = 0; i < FDepreciation.Count(); ++i)
            entries.push_back({FDepreciation[i].FiscalYear(), FDepreciation[i].Amount()});
        if (!CheckDepreciationInputs(*this, FDepreciationType, FDepreciationSaldoPercentage, FOldRemainDep, entries))
            return false;
    }
    return true;
}

// The fields are written directly, so MarkChanged does not run on the destination. A new stored
// field must be added here as well as in DeclareProperties, or copies will lose it. FPaymentList
// is left out, so a copy needs its own schedule run.
void TFinancingData::AssignTo(TPersistent& Dest) const
{
    if (auto* d = dynamic_cast<TFinancingData*>(&Dest)) {
        d->FDisbursement.Assign(FDisbursement);
        d->FLoanType = FLoanType;
        d->FLoanPeriodYears = FLoanPeriodYears;
        d->FLoanPeriodMonths = FLoanPeriodMonths;
        d->FGracePeriodYears = FGracePeriodYears;
        d->FGracePeriodMonths = FGracePeriodMonths;
        d->FPaymentsprYear = FPaymentsprYear;
        d->FAnnualInterest = FAnnualInterest;
        d->FAmortization = FAmortization;
        d->FFee.Assign(FFee);
        d->FPayment.Assign(FPayment);
        d->FOldDebt = FOldDebt;
        d->FIndexID = FIndexID;
        d->FIndexingBooked = FIndexingBooked;
        d->FDepreciationSaldoPercentage = FDepreciationSaldoPercentage;
        d->FDepreciationPeriodYears = FDepreciationPeriodYears;
        d->FDepreciationType = FDepreciationType;
        d->FOldRemainDep = FOldRemainDep;
        d->FDepreciation.Assign(FDepreciation);
    }
    // Unlike in the row classes, the base class is called for a matching destination too, so that
    // it can handle its own part.
    TKVBaseData::AssignTo(Dest);
}

// --- setters ---------------------------------------------------------------------------------------------

void TFinancingData::SetLoanType(TLoanType Value)
{
    // Setting the value already held returns early and leaves the changed state alone; the setters
    // below follow the same pattern.
    if (Value == FLoanType) return;
    FLoanType = Value;
    MarkChanged();
}

void TFinancingData::SetLoanPeriodYears(int32_t Value)
{
    if (Value == FLoanPeriodYears) return;
    FLoanPeriodYears = Value;
    MarkChanged();
}

void TFinancingData::SetLoanPeriodMonths(int32_t Value)
{
    if (Value == FLoanPeriodMonths) return;
    FLoanPeriodMonths = Value;
    MarkChanged();
}

void TFinancingData::SetGracePeriodYears(int32_t Value)
{
    if (Value == FGracePeriodYears) return;
    FGracePeriodYears = Value;
    MarkChanged();
}

void TFinancingData::SetGracePeriodMonths(int32_t Value)
{
    if (Value == FGracePeriodMonths) return;
    FGracePeriodMonths = Value;
    MarkChanged();
}

void TFinancingData::SetPaymentsprYear(int32_t Value)
{
    // Any number is stored, including 0 or 5; GetStatus refuses it later if the loan is an annuity
    // or serial one.
    if (Value == FPaymentsprYear) return;
    FPaymentsprYear = Value;
    MarkChanged();
}

void TFinancingData::SetAnnualInterest(double Value)
{
    // NaN and infinity are stored as given and left for AmountsOk to report.
    if (SameFinancingFloat(Value, FAnnualInterest)) return;
    FAnnualInterest = Value;
    MarkChanged();
}

void TFinancingData::SetAmortization(TAmortizationType Value)
{
    if (Value == FAmortization) return;
    FAmortization = Value;
    MarkChanged();
}

void TFinancingData::SetOldDebt(double Value)
{
    if (SameFinancingFloat(Value, FOldDebt)) return;
    FOldDebt = Value;
    MarkChanged();
}

void TFinancingData::SetIndexID(uint32_t Value)
{
    // 0 stands for no index and is a valid value for loan types that need none.
    if (Value == FIndexID) return;
    FIndexID = Value;
    MarkChanged();
}

void TFinancingData::SetIndexingBooked(int32_t Value)
{
    if (Value == FIndexingBooked) return;
    FIndexingBooked = Value;
    MarkChanged();
}

void TFinancingData::SetDepreciationType(TDepreciationType Value)
{
    // The release setters work in any module and for any loan type; whether the value is saved is
    // decided by StoreDepreciation.
    if (Value == FDepreciationType) return;
    FDepreciationType = Value;
    MarkChanged();
}

void TFinancingData::SetDepreciationPeriodYears(int32_t Value)
{
    if (Value == FDepreciationPeriodYears) return;
    FDepreciationPeriodYears = Value;
    MarkChanged();
}

void TFinancingData::SetDepreciationSaldoPercentage(double Value)
{
    if (SameFinancingFloat(Value, FDepreciationSaldoPercentage)) return;
    FDepreciationSaldoPercentage = Value;
    MarkChanged();
}

void TFinancingData::SetOldRemainDep(double Value)
{
    if (SameFinancingFloat(Value, FOldRemainDep)) return;
    FOldRemainDep = Value;
    MarkChanged();
}

}  // namespace kx
