/*
 * Holds the stored values of the investment, finance and taxation items, checks them before a
 * calculation and computes the monthly tax payments. Setters compare first and mark the item only
 * on a real change, while AssignTo copies the fields directly. Each GetStatus runs the inherited
 * check first and gives up on its error. Tax formulas run through functions registered by
 * SetUpFormulars: in a calculation these read the economy object's annual rows at the report
 * state's tax year, in a formula test they read scratch rows. The tax year therefore has to be set
 * before calctaxAmountMonthly is called.
 */
#include "economy/EcoInvestData.h"

#include "document/Calculation.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoReportState.h"
#include "economy/EconomyServices.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/RtlMath.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kx {

namespace {
// NaN counts as equal to NaN here, although == says otherwise. Without that, setting NaN over a
// stored NaN would mark the item as changed each time.
bool SameInvestFloat(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Without a project object or its data the answer is false, so the depreciation keys are then not
// written and the budget checks are skipped.
bool BudgetModuleSelected()
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    return pid && pid->GetData() && pid->BudgetModuleSelected();
}
}  // namespace

// --- depreciation entries ----------------------------------------------------------------------

KX_DEFINE_PERSISTENT_CLASS(TDepreciationItem, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(TDepreciationcoll, TCollection)

void TDepreciationItem::DeclareProperties(TPropertyDecl<TDepreciationItem>& p)
{
    // The quoted names are the keys of the stored values, so renaming one cuts the link to data
    // saved under the old key.
    p.Prop("FiscalYear", &TDepreciationItem::FFiscalYear, &TDepreciationItem::SetFiscalYear);
    p.Prop("DepDate", &TDepreciationItem::FDepDate, &TDepreciationItem::SetDepDate);
    p.Prop("Amount", &TDepreciationItem::FAmount, &TDepreciationItem::SetAmount);
}

// The entry has only its own Changed flag; nothing here tells the owning investment, so whoever
// edits entries has to look at the flag or mark the investment.
void TDepreciationItem::SetFiscalYear(const QString& Value)
{
    if (Value == FFiscalYear) return;
    FFiscalYear = Value;
    Changed = true;
}

void TDepreciationItem::SetDepDate(TDateTime Value)
{
    if (SameInvestFloat(Value, FDepDate)) return;
    FDepDate = Value;
    Changed = true;
}

void TDepreciationItem::SetAmount(double Value)
{
    if (SameInvestFloat(Value, FAmount)) return;
    FAmount = Value;
    Changed = true;
}

// Changed and LeftForDepreciation stay as they are in the target: the first tracks edits of that
// object, the second is a calculation result.
void TDepreciationItem::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TDepreciationItem*>(&Dest);
    if (!d) {
        TPersistent::AssignTo(Dest);
        return;
    }
    // The fields are written past the setters, so copying does not raise the target's Changed
    // flag.
    d->FFiscalYear = FFiscalYear;
    d->FDepDate = FDepDate;
    d->FAmount = FAmount;
}

// --- investment -------------------------------------------------------------------------------------

KX_DEFINE_PERSISTENT_CLASS(TInvestmentData, TKVBaseData)

void TInvestmentData::DeclareProperties(TPropertyDecl<TInvestmentData>& p)
{
    using C = TInvestmentData;
    p.Prop("Investment", &C::FInvestment);
    // This key and those below carry the store condition; the payments above do not and are
    // written whether or not the budget module is in use.
    p.Prop("DepreciationType", &C::FDepreciationType, &C::SetDepreciationType).Stored(&C::StoreDepreciation);
    p.Prop("DepreciationPeriodYears", &C::FDepreciationPeriodYears, &C::SetDepreciationPeriodYears)
        .Stored(&C::StoreDepreciation);
    p.Prop("DepreciationSaldoPercentage", &C::FDepreciationSaldoPercentage, &C::SetDepreciationSaldoPercentage)
        .Stored(&C::StoreDepreciation);
    p.Prop("Depreciation", &C::FDepreciation).Stored(&C::StoreDepreciation);
    p.Prop("OldRemainDep", &C::FOldRemainDep, &C::SetOldRemainDep).Stored(&C::StoreDepreciation);
    p.Prop("IndexID", &C::FIndexID, &C::SetIndexID).Stored(&C::StoreDepreciation);
}

TInvestmentData::TInvestmentData() = default;
TInvestmentData::~TInvestmentData() = default;

// Affects writing only. The values stay in memory and AssignTo copies them even when the budget
// module is off.
bool TInvestmentData::StoreDepreciation() const { return BudgetModuleSelected(); }

// An equal value returns early, so writing back what is already stored does not mark the item. The
// other setters of this class follow the same pattern.
void TInvestmentData::SetDepreciationType(TDepreciationType Value)
{
    if (Value == FDepreciationType) return;
    FDepreciationType = Value;
    SetChanged(true);
}

void TInvestmentData::SetDepreciationPeriodYears(int32_t Value)
{
    if (Value == FDepreciationPeriodYears) return;
    FDepreciationPeriodYears = Value;
    SetChanged(true);
}

void TInvestmentData::SetDepreciationSaldoPercentage(double Value)
{
    if (SameInvestFloat(Value, FDepreciationSaldoPercentage)) return;
    FDepreciationSaldoPercentage = Value;
    SetChanged(true);
}

void TInvestmentData::SetOldRemainDep(double Value)
{
    if (SameInvestFloat(Value, FOldRemainDep)) return;
    FOldRemainDep = Value;
    SetChanged(true);
}

void TInvestmentData::SetIndexID(uint32_t Value)
{
    if (Value == FIndexID) return;
    FIndexID = Value;
    SetChanged(true);
}

// The own fields go first, then the base class copies its part. With a target of another class
// only the base call runs, and it decides what happens.
void TInvestmentData::AssignTo(TPersistent& Dest) const
{
    if (auto* d = dynamic_cast<TInvestmentData*>(&Dest)) {
        // The payment series and the entry collection are copied by content, so the two
        // investments can be edited independently afterwards.
        d->FInvestment.Assign(FInvestment);
        d->FDepreciationType = FDepreciationType;
        d->FDepreciationPeriodYears = FDepreciationPeriodYears;
        d->FDepreciationSaldoPercentage = FDepreciationSaldoPercentage;
        d->FDepreciation.Assign(FDepreciation);
        d->FOldRemainDep = FOldRemainDep;
        d->FIndexID = FIndexID;
    }
    TKVBaseData::AssignTo(Dest);
}

// Stops at the first error, but the warning about early payments does not end the check or alter
// the returned status.
TStatus TInvestmentData::GetStatus()
{
    const TStatus base = TKVBaseData::GetStatus();
    // The hook may be unset, which counts as not optimising. The inherited check has already run
    // by then; only the investment's own checks are left out.
    const bool optimising = IsCapacityOptimiserCalculating && IsCapacityOptimiserCalculating();
    if (optimising || base == stError) return base;
    TDateTime first = 0;
    double value = 0;
    // An empty payment series has no first point and gives no warning. A first payment exactly at
    // the start of the calculation gives none either.
    if (FInvestment.First(first, value) && EcoCalcStartTime() > first)
        WarninglistAdd(GetDataName(), QStringLiteral("Investments before planning period will not be included in the "
                                                     "calculations"));
    if (BudgetModuleSelected() && FDepreciationType == dtNone) {
        ErrorlistAdd(GetDataName(), QStringLiteral("Depreciation type not selected"));
        return stError;
    }
    // Runs with or without the budget module, and the message carries the date of the offending
    // payment so that the user can find it.
    for (int32_t j = 0; j < FInvestment.Count(); ++j) {
        const TTimeValueRec r = FInvestment.At(j);
        if (!std::isfinite(r.Value)) {
            ErrorlistAdd(GetDataName(), QStringLiteral("Investment must be a finite number"), DateToStr(r.Time));
            return stError;
        }
    }
    if (BudgetModuleSelected()) {
        // The entries are reduced to label and amount because the check is shared with grants.
        // Their order has to be kept, since position 0 has a special role there.
        std::vector<TDepreciationEntryInput> entries;
        for (int32_t i = 0; i < FDepreciation.Count(); ++i)
            entries.push_back({FDepreciation[i].FiscalYear(), FDepreciation[i].Amount()});
        if (!CheckDepreciationInputs(*this, FDepreciationType, FDepreciationSaldoPercentage, FOldRemainDep, entries))
            return stError;
    }
    return base;
}

// Only inputs the chosen method uses are tested: a percentage of 150 is an error for dtSaldo but
// passes for dtLinear. The opening remainder is tested for each type except dtNone. Reports the
// first problem only.
bool CheckDepreciationInputs(TKVBaseData& Item, TDepreciationType Type, double SaldoPercentage, double OldRemainDep,
                             const std::vector<TDepreciationEntryInput>& Entries)
{
    if (Type == dtNone) return true;
    if (!std::isfinite(OldRemainDep)) {
        Item.ErrorlistAdd(Item.GetDataName(),
                          QStringLiteral("Amount left for depreciation at the opening must be a finite number"));
        return false;
    }
    // A share outside 0 to 100 % a year would depreciate more than is left, or add to it.
    if (Type == dtSaldo && !(SaldoPercentage >= 0 && SaldoPercentage <= 100)) {
        // NaN ends up here too: both comparisons are false for it, and the negated condition turns
        // that into an error. The limits 0 and 100 themselves pass.
        Item.ErrorlistAdd(Item.GetDataName(), QStringLiteral("Depreciation percentage must lie between 0 and 100"),
                          QString::number(SaldoPercentage));
        return false;
    }
    // Entry 0 is the opening row; the schedule reads the amounts of the others.
    if (Type == dtUserDefined)
        for (size_t i = 1; i < Entries.size(); ++i)
            if (!std::isfinite(Entries[i].Amount)) {
                // An entry without a fiscal year is named by its position, so the third row, index
                // 2, appears as "2".
                const QString label = Entries[i].Label.isEmpty() ? QString::number(i) : Entries[i].Label;
                Item.ErrorlistAdd(Item.GetDataName(), QStringLiteral("Depreciation amount must be a finite number"),
                                  label);
                return false;
            }
    return true;
}

// --- finance base data ------------------------------------------------------------------------------

KX_DEFINE_PERSISTENT_CLASS(TEcoFinanceBaseData, TKVBaseData)

void TEcoFinanceBaseData::DeclareProperties(TPropertyDecl<TEcoFinanceBaseData>& p)
{
    using C = TEcoFinanceBaseData;
    p.Prop("CashAccountPositive", &C::FCashAccountPositive, &C::SetCashAccountPositive);
    p.Prop("CashAccountNegative", &C::FCashAccountNegative, &C::SetCashAccountNegative);
    p.Prop("OpeningCashAccount", &C::FOpeningCashAccount, &C::SetOpeningCashAccount);
}

TStatus TEcoFinanceBaseData::GetStatus()
{
    const TStatus base = TKVBaseData::GetStatus();
    if (base == stError) return base;
    // The monthly rate is (1 + p / 100)^(1/12) - 1: none exists at -100 % or below.
    const std::pair<double, const char*> rates[] = {
        {FCashAccountPositive, "Interest on a positive cash account must be a number above -100"},
        {FCashAccountNegative, "Interest on a negative cash account must be a number above -100"},
    };
    // The negated comparison also catches NaN, and isfinite catches positive infinity, which would
    // pass the lower limit. So -99.5 is accepted, while -100 is rejected.
    for (const auto& [rate, text] : rates)
        if (!(rate > -100) || !std::isfinite(rate)) {
            ErrorlistAdd(GetDataName(), QString::fromLatin1(text), QString::number(rate));
            return stError;
        }
    if (!std::isfinite(FOpeningCashAccount)) {
        ErrorlistAdd(GetDataName(), QStringLiteral("Opening cash account must be a finite number"));
        return stError;
    }
    return base;
}

void TEcoFinanceBaseData::SetCashAccountPositive(double Value)
{
    if (SameInvestFloat(Value, FCashAccountPositive)) return;
    FCashAccountPositive = Value;
    SetChanged(true);
}

void TEcoFinanceBaseData::SetCashAccountNegative(double Value)
{
    if (SameInvestFloat(Value, FCashAccountNegative)) return;
    FCashAccountNegative = Value;
    SetChanged(true);
}

void TEcoFinanceBaseData::SetOpeningCashAccount(double Value)
{
    if (SameInvestFloat(Value, FOpeningCashAccount)) return;
    FOpeningCashAccount = Value;
    SetChanged(true);
}

void TEcoFinanceBaseData::AssignTo(TPersistent& Dest) const
{
    if (auto* d = dynamic_cast<TEcoFinanceBaseData*>(&Dest)) {
        d->FCashAccountPositive = FCashAccountPositive;
        d->FCashAccountNegative = FCashAccountNegative;
        d->FOpeningCashAccount = FOpeningCashAccount;
    }
    TKVBaseData::AssignTo(Dest);
}

// --- taxation -----------------------------------------------------------------------------------------

KX_DEFINE_PERSISTENT_CLASS(TTaxationData, TKVBaseData)

void TTaxationData::DeclareProperties(TPropertyDecl<TTaxationData>& p)
{
    using C = TTaxationData;
    p.Prop("TaxPaymentType", &C::FTaxPaymentType, &C::SetTaxPaymentType);
    p.Prop("TaxPaymentMonth", &C::FTaxPaymentMonth, &C::SetTaxPaymentMonth);
    p.Prop("TaxRate", &C::FTaxRate, &C::SetTaxRate);
    p.Prop("LossCarriedForward", &C::FLossCarriedForward, &C::SetLossCarriedForward);
    p.Prop("TaxFormular", &C::FTaxFormular, &C::SetTaxFormular);
}

TTaxationData::TTaxationData() = default;
TTaxationData::~TTaxationData() = default;

void TTaxationData::SetTaxPaymentType(TTaxtype Value)
{
    if (Value == FTaxPaymentType) return;
    FTaxPaymentType = Value;
    SetChanged(true);
}

void TTaxationData::SetTaxPaymentMonth(int32_t Value)
{
    if (Value == FTaxPaymentMonth) return;
    FTaxPaymentMonth = Value;
    SetChanged(true);
}

void TTaxationData::SetTaxRate(double Value)
{
    if (SameInvestFloat(Value, FTaxRate)) return;
    FTaxRate = Value;
    SetChanged(true);
}

void TTaxationData::SetLossCarriedForward(int32_t Value)
{
    if (Value == FLossCarriedForward) return;
    FLossCarriedForward = Value;
    SetChanged(true);
}

void TTaxationData::SetTaxFormular(const QString& Value)
{
    if (Value == FTaxFormular) return;
    // Has to be worked out before the assignment, which overwrites the text it compares with.
    const bool differs = Value.compare(FTaxFormular, Qt::CaseInsensitive) != 0;
    FTaxFormular = Value;
    if (differs) SetChanged(true);
}

void TTaxationData::AssignTo(TPersistent& Dest) const
{
    if (auto* d = dynamic_cast<TTaxationData*>(&Dest)) {
        d->FTaxPaymentType = FTaxPaymentType;
        d->FTaxPaymentMonth = FTaxPaymentMonth;
        d->FTaxRate = FTaxRate;
        d->FLossCarriedForward = FLossCarriedForward;
        d->FTaxFormular = FTaxFormular;
    }
    TKVBaseData::AssignTo(Dest);
}

// Any row outside the list counts as 0, negative indexes included, so callers need no range check
// of their own.
double TTaxationData::ResultBeforeTaxOf(const TRepAnnual& Rows, int32_t Y)
{
    return Y >= 0 && size_t(Y) < Rows.size() ? Rows[size_t(Y)].IncomeStatementBT : 0;
}

// Gives the part of row Y's result that is not taxed, so that the result minus this value is the
// taxable income. Losses are used up oldest first, each within the next Years rows. With results
// -100, -30, 50, 90 in rows 1 to 4 and Years 2, row 1's loss takes the 50 of row 3 and the other
// 50 lapses; row 2's loss takes 30 from row 4. Row 4 answers 90 - 60 = 30.
double TTaxationData::LossCarriedForwardOf(const TRepAnnual& Rows, int32_t Y, double Years)
{
    if (Y < 2) return 0;
    const int32_t n = RoundSaturating<int32_t>(Years);
    std::vector<double> work(size_t(Y) + 1);
    // Holds the income of each row still open to offsetting; loss rows start at 0 and so cannot
    // absorb an earlier loss.
    for (int32_t i = 0; i <= Y; ++i) work[size_t(i)] = std::max(ResultBeforeTaxOf(Rows, i), 0.0);
    for (int32_t i = 0; i <= Y; ++i) {
        const double income = ResultBeforeTaxOf(Rows, i);
        if (!(income < 0)) continue;
        double loss = -income;
        // The 64-bit index keeps i + n from overflowing when a huge Years value was capped at the
        // int32_t limit. With Years of 0 or less the loop does not run and the loss is not carried
        // at all.
        for (int64_t r = int64_t(i) + 1; r <= int64_t(i) + n && r <= Y && loss > 0; ++r) {
            double& w = work[size_t(r)];
            if (!(w > 0)) continue;
            const double taken = std::min(w, loss);
            w -= taken;
            loss -= taken;
        }
    }
    // For a loss row the open income is 0, so the negative result itself comes back and the
    // taxable income is 0.
    return ResultBeforeTaxOf(Rows, Y) - work[size_t(Y)];
}

// A yearly step that grows from row First to row Last and then stays. Amount 100, First 2, Last 4
// gives 0 in row 1, 200 in row 3, 300 in row 4 and still 300 in row 7.
double TTaxationData::IncrementOf(int32_t Y, double Amount, double First, double Last)
{
    if (First <= Y && Y <= Last) return (Y - First + 1) * Amount;
    if (Last < Y) return (Last - First + 1) * Amount;
    return 0;
}

void TTaxationData::SetUpFormulars(TKXArtExpression& Expr, const TTaxFunctionRows& Source)
{
    // Static because the lambda below returns a reference, which must stay valid after the call
    // when there are no rows.
    static const TRepAnnual none;
    // Source is captured by value, so the functions outlive the caller's struct. Its callbacks run
    // at each evaluation, hence rows and year are those of that moment and not of the
    // registration.
    auto rows = [Source]() -> const TRepAnnual& {
        const TRepAnnual* r = Source.Rows ? Source.Rows() : nullptr;
        return r ? *r : none;
    };
    auto year = [Source] { return Source.Year ? Source.Year() : 0; };
    Expr.AddUserFunction(QStringLiteral("ResultBeforeTax"), 0,
                         [rows, year](TFormulaCalc&) { return NumberItem(ResultBeforeTaxOf(rows(), year())); });
    Expr.AddUserFunction(QStringLiteral("LossCarriedForward"), 1, [rows, year](TFormulaCalc& c) {
        return NumberItem(LossCarriedForwardOf(rows(), year(), c.ItemN(0)));
    });
    // ItemN counts from the last argument: ItemN(0) is the last row, ItemN(1) the first row and
    // ItemN(2) the amount.
    Expr.AddUserFunction(QStringLiteral("Increment"), 3, [year](TFormulaCalc& c) {
        return NumberItem(IncrementOf(year(), c.ItemN(2), c.ItemN(1), c.ItemN(0)));
    });
    // Compares with the row index, not a calendar year, and needs an exact match: 2.5 never
    // matches.
    Expr.AddUserFunction(QStringLiteral("FiscalYear"), 1,
                         [year](TFormulaCalc& c) { return NumberItem(c.ItemN(0) == year() ? 1.0 : 0.0); });
}

void TTaxationData::SetUpFormulars(TKXArtExpression& Expr)
{
    TTaxFunctionRows live;
    // The economy object is looked up on each evaluation; while there is none, the functions see
    // an empty list and results count as 0.
    live.Rows = []() -> const TRepAnnual* {
        TEconomyDataCalc* eco = GetEconomyDataCalc();
        return eco ? &eco->FRepAnnual() : nullptr;
    };
    live.Year = [] { return EcoReportState().TaxYear; };
    SetUpFormulars(Expr, live);
}

double TTaxationData::calctaxAmountMonthly(int32_t Yearndx, int32_t SeriesNdx)
{
    TEconomyDataCalc* eco = GetEconomyDataCalc();
    // Checked before anything is written, so a bad index or an empty slot leaves the series
    // untouched.
    if (!eco || SeriesNdx < 0 || size_t(SeriesNdx) >= eco->FTaxArray().size() || !eco->FTaxArray()[size_t(SeriesNdx)])
        throw ERangeError();
    TTimeValue& series = *eco->FTaxArray()[size_t(SeriesNdx)];
    // Yearndx only places the payments in time. The formula's functions take their row from the
    // report state's TaxYear, so both must mean the same year.
    const TDateTime t0 = EcoYearNdxToTime(Yearndx);
    double sum = 0;
    for (int32_t m = 0; m < 12; ++m) {
        const TDateTime t = IncMonth(t0, m);
        double value = 0;
        // Twelve consecutive months hit each calendar month once, whichever month the year starts
        // with, so the formula is evaluated once. A payment month outside 1 to 12, such as the
        // initial 0, matches nothing and the sum is 0.
        if (MonthOf(t) == FTaxPaymentMonth) {
            TKXArtExpression expr;
            SetUpFormulars(expr);
            value = expr.ComputeStrN(t, FTaxFormular);
        }
        series.InsertTimeValue(t, value);
        // Ends the payment 0.01 days, about 14 minutes, after it begins, so the value does not
        // last until the next month's point. A tax of 1200 due in March becomes 1200 followed by
        // 0.
        series.InsertTimeValue(t + 0.01, 0);
        sum += value;
    }
    return sum;
}

bool TTaxationData::FormularsOk(const QString& Text) const
{
    // The test rows: the calculation's count, the opening with an income of 1.
    TRepAnnual scratch(size_t(std::max(EcoYearsInCalculation() + 2, 1)));
    // The test evaluates row 0, so "ResultBeforeTax" yields 1 there and a formula that divides by
    // it can still be computed.
    scratch[0].IncomeStatementBT = 1;
    TTaxFunctionRows source;
    // Captures scratch by reference, so the expression must not outlive this function.
    source.Rows = [&scratch]() -> const TRepAnnual* { return &scratch; };
    source.Year = [] { return 0; };
    TKXArtExpression expr;
    SetUpFormulars(expr, source);
    if (Text.isEmpty()) return expr.Test(FTaxFormular);
    // Only a text passed in is tested with silent mode off; the stored formula keeps the
    // expression's initial setting, and GetStatus adds its own message for it.
    expr.SetSilent(false);
    return expr.Test(Text);
}

TStatus TTaxationData::GetStatus()
{
    if (TKVBaseData::GetStatus() == stError) return stError;
    if (!FormularsOk(QString())) {
        ErrorlistAdd(GetDataName(), QStringLiteral("Error in tax formula"));
        return stError;
    }
    return stOk;
}

}  // namespace kx
