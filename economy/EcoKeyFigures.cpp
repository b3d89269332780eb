/*
 * Turns monthly cash flow arrays into present values and a stepwise search for the rate of return,
 * and sums the payment tree into yearly and opening figures. The discounting routines work only on
 * the arrays handed in and share one core, PresentValueOf. The others look up the current economy
 * object and give 0, or do nothing more, when there is none. Net-production-cost payments have two
 * routes with the same leaf order: CalcNPCPayments walks the items for one month, while
 * BindNPCPayments lists the leaves once and its pass evaluates them step after step. Both rest on
 * the payment tree staying unchanged within a step look-up scope, whose epoch tells them when kept
 * item lists are out of date.
 */
#include "economy/EcoKeyFigures.h"

#include "economy/EcoDataCalc.h"
#include "economy/EcoFunctionSupport.h"
#include "economy/EcoStepLookups.h"
#include "platform/rtl/SysUtils.h"
#include "units/UnitsServices.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kx {

namespace {
// 12 * Y (+ Add) as a month index; a result outside 32 bits raises the overflow error.
int32_t MonthIndex(int64_t Y, int64_t Add = 0)
{
    // The arithmetic is done in 64 bits so that the range can be tested before narrowing. Year
    // 178956970 gives 2147483640 and still fits; with Add = 11 it gives 2147483651 and raises.
    const int64_t m = 12 * Y + Add;
    if (m < std::numeric_limits<int32_t>::min() || m > std::numeric_limits<int32_t>::max()) throw EIntOverflow();
    return int32_t(m);
}

// An empty array sums to 0, so an unused kind of flow needs no special case in the rate-of-return
// search.
double PlainSum(const TCashFlowArray& CF)
{
    double s = 0;
    for (double v : CF) s += v;
    return s;
}
}  // namespace

// Compounds exactly: 12 % a year gives about 0.00949 a month. Negative rates differ from
// PresentValueMonthlyRate: -10 % gives about -0.00874 here and about -0.00797 there, so the two
// are not interchangeable.
double AnnualToMonthlyRate(double PercentPerYear) { return std::exp(std::log(1 + PercentPerYear / 100) / 12) - 1; }

double PresentValueMonthlyRate(double PercentPerYear)
{
    if (PercentPerYear == 0) return 0;
    // The root is taken of the rate's magnitude and the sign put back afterwards, so r and -r give
    // monthly rates of equal size.
    const double m = std::pow(1 + std::fabs(PercentPerYear) / 100, 1.0 / 12) - 1;
    return PercentPerYear > 0 ? m : -m;
}

double PresentValueOf(const TCashFlowArray& CF, double Rate, bool EndOfPeriod)
{
    // Written as a negation so that a rate that is not a number is refused too; every comparison
    // with one is false.
    if (!(Rate > -1)) throw EInvalidArgument(QStringLiteral("Invalid argument to NetPresentValue"));
    const double d = 1 + Rate;
    double v = 0;
    // Works from the last element back, dividing once per period, so no powers are needed. For
    // {100, 110} at 0.1, v becomes 110, then 110 / 1.1 + 100 = 200; end-of-period payment divides
    // once more, to about 181.82. An empty array gives 0.
    for (size_t t = CF.size(); t-- > 0;) v = v / d + CF[t];
    return EndOfPeriod ? v / d : v;
}

namespace {
// The present value of the search: the end-of-period and start-of-period arrays of A
// that take part.
double SearchPresentValue(const TCashFlowArrays& A, bool WithFinancingAndTax, double Rate)
{
    // Rate is already per period here. The end and start timing of each array must match
    // CalcPresentValueAt, or the rate found would not bring that present value to zero.
    double v = PresentValueOf(A.Revenues, Rate, true) + PresentValueOf(A.OperationExpenditures, Rate, true) +
               PresentValueOf(A.Investments, Rate, false);
    if (WithFinancingAndTax)
        v += PresentValueOf(A.Taxes, Rate, false) + PresentValueOf(A.DebtService, Rate, true) +
             PresentValueOf(A.Disbursements, Rate, false);
    return v;
}
}  // namespace

double CalcPresentValueAt(double CalcRatePercent, const TCashFlowArrays& A, TPresentValueFlags Flags)
{
    const double i = PresentValueMonthlyRate(CalcRatePercent);
    // pvfAll is joined to each single flag by "or", so setting it together with others counts no
    // array twice.
    const bool all = Flags.Contains(pvfAll);
    double v = 0;
    if (all || Flags.Contains(pvfRev)) v += PresentValueOf(A.Revenues, i, true);
    if (all || Flags.Contains(pvfOperEx)) v += PresentValueOf(A.OperationExpenditures, i, true);
    if (all || Flags.Contains(pvfInvest)) v += PresentValueOf(A.Investments, i, false);
    if (all || Flags.Contains(pvfTax)) v += PresentValueOf(A.Taxes, i, false);
    if (all || Flags.Contains(pvfFinDept)) v += PresentValueOf(A.DebtService, i, true);
    if (all || Flags.Contains(pvfFinDisb)) v += PresentValueOf(A.Disbursements, i, false);
    return v;
}

double CalcPresentValue(const TCashFlowArrays& A, TPresentValueFlags Flags)
{
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    // Without an economy the rate is 0, which leaves the plain undiscounted sum of the selected
    // arrays.
    return CalcPresentValueAt(eco ? eco->CalcRate() : 0, A, Flags);
}

double CalcInternalRateOfReturn(const TCashFlowArrays& A, bool WithFinancingAndTax, bool MonthlyBased)
{
    // The undiscounted total is the present value at rate 0. Its sign picks the direction of the
    // search: upwards for a surplus, downwards for a loss.
    double S = PlainSum(A.Revenues) + PlainSum(A.OperationExpenditures) + PlainSum(A.Investments);
    if (WithFinancingAndTax) S += PlainSum(A.Taxes) + PlainSum(A.DebtService) + PlainSum(A.Disbursements);
    // A flow that is not a number (or infinite) has no rate of return; the search's
    // markers would read as answers.
    if (!std::isfinite(S)) return std::numeric_limits<double>::quiet_NaN();
    if (S == 0) return 0;
    // The rate per period of a trial annual fraction.
    auto periodRate = [MonthlyBased](double x) { return MonthlyBased ? std::pow(1 + x, 1.0 / 12) - 1 : x; };
    auto pv = [&](double rate) { return SearchPresentValue(A, WithFinancingAndTax, rate); };

    double result = 0;
    if (S > 0) {
        // m is the last whole percent with a present value still above 0. With a true rate of
        // 7.256 %, steps 1 to 7 pass, step 8 crosses and m stays 7.
        int32_t m = 0;
        bool crossed = false;
        for (int32_t l = 1; l <= 101; ++l) {
            if (pv(periodRate(l / 100.0)) <= 0) {
                crossed = true;
                break;
            }
            m = l;
        }
        if (!crossed) return kIRRAbove100;
        // Refines from m upwards in steps of 0.01 %: for 7.256 % the last x to pass is 0.0725.
        // Rate 0 is skipped because S already gave its sign; if even 0.01 % crosses, the result
        // stays 0.
        for (int32_t k = m == 0 ? 1 : 0; k <= 100; ++k) {
            const double x = m / 100.0 + k / 10000.0;
            if (pv(periodRate(x)) <= 0) break;
            result = x;
        }
    } else {
        // Discounting at -o per period: the negated rate of o.
        auto negRate = [&](double o) { return -periodRate(o); };
        // m runs from 0 downwards here, as the negative of the last whole step whose present value
        // is still below 0.
        int32_t m = 0;
        bool crossed = false;
        for (int32_t l = 1; l <= 101; ++l) {
            const double rate = negRate(l / 100.0);
            // At -100 % a present value does not exist: the value stayed negative down to
            // there, which is the "below -100 %" case.
            if (!(rate > -1)) return kIRRBelowMinus100;
            if (pv(rate) >= 0) {
                crossed = true;
                break;
            }
            m = -l;
        }
        if (!crossed) return kIRRBelowMinus100;
        for (int32_t k = m == 0 ? 1 : 0; k <= 100; ++k) {
            // o is the positive size of the trial rate: m = -3 and k = 25 give 0.0325, kept as the
            // result -0.0325.
            const double o = -m / 100.0 + k / 10000.0;
            const double rate = negRate(o);
            // The rate is tested before the call because PresentValueOf throws at -1 or less.
            if (!(rate > -1) || pv(rate) >= 0) break;
            result = -o;
        }
    }
    // Only a rate that was found is scaled from a fraction to percent; the markers have returned
    // before this and keep their exact values.
    return result * 100;
}

int32_t CalcPayBackIndex(const TCashFlowGraphicList& List)
{
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    // The test for an empty list has to come before List.back() is read.
    if (!eco || eco->InvestmentCount() == 0 || List.empty()) return 0;
    if (!(List.back().CashAccounts > List.back().RemainingDebt)) return 0;
    // Walks back from the end to the latest position where the debt exceeds the account and
    // returns the one after it. If that is position 3 of a longer list, the answer is 4, whatever
    // crossings came earlier.
    for (size_t i = List.size() - 1; i >= 1; --i)
        if (List[i].RemainingDebt > List[i].CashAccounts) return int32_t(i + 1);
    return 0;
}

double CalcOpeningBalance(int32_t Mode)
{
    TEconomyDataCalc* eco = GetEconomyDataCalc();
    if (!eco) return 0;
    const TDateTime start = EcoCalcStartTime();
    double r = 0;
    for (int32_t k = 0; k < eco->InvestmentCount(); ++k)
        r += eco->LeftForDepreciation(eco->InvestmentNdxToUid(k), IncMonth(start, -12));
    r += eco->OpeningCashAccount();
    double missing = 0;
    for (int32_t i = 0; i < eco->GetOperReveCount(eco->OperationRoot()); ++i) {
        eco->getmissingPayment(eco->GetOperReve(eco->OperationRoot(), i), missing, true);
        // Missing operation payments lower the balance and missing revenues, below, raise it.
        r -= missing;
    }
    for (int32_t i = 0; i < eco->GetOperReveCount(eco->RevenuesRoot()); ++i) {
        eco->getmissingPayment(eco->GetOperReve(eco->RevenuesRoot(), i), missing, true);
        r += missing;
    }
    if (Mode == -1)
        for (int32_t k = 0; k < eco->FinancingCount(); ++k) {
            const uint32_t id = eco->FinancingNdxToUid(k);
            // The debt is read one month before the start, but the index balance a full year
            // before it, like the investments' values.
            r -= eco->RemainDebt(id, IncMonth(start, -1));
            r += eco->FinanceIndexSaldo(id, IncMonth(start, -12));
        }
    return r;
}

double RootPayments(const TEconomyDataCalc& eco, const TKVBaseData* Root, int32_t M, TCalcPaymentType View)
{
    double sum = 0;
    const int32_t n = eco.GetOperReveCount(Root);
    // sum is passed from child to child and not reset in between, so the total relies on
    // MonthlyPaymentNew adding to it. Null children are skipped.
    for (int32_t i = 0; i < n; ++i)
        if (const TEconomyData* p = eco.GetOperReve(Root, i)) p->MonthlyPaymentNew(M, View, sum);
    return sum;
}

double CalcOperationIncome(int32_t YearNdx)
{
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    if (!eco) return 0;
    int32_t first = 0, last = 0;
    if (YearNdx == -1) {
        last = EcoMonthsInCalculation() - 1;
    } else {
        // Year 2 covers months 24 to 35, both included. Unlike the yearly cash sums below, this
        // range is not cut at the end of the calculation.
        first = MonthIndex(YearNdx);
        last = MonthIndex(YearNdx, 11);
    }
    double r = 0;
    for (int32_t m = first; m <= last; ++m)
        r += RootPayments(*eco, eco->RevenuesRoot(), m, cptIncome) - RootPayments(*eco, eco->OperationRoot(), m, cptIncome);
    return r;
}

double CalcYearRevenues(int32_t YearNdx)
{
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    if (!eco) return 0;
    // last is exclusive and cut to the calculation's length: with 30 months, year 2 sums months 24
    // to 29, and year 3 starts at 36, runs no step and gives 0.
    const int32_t last = std::min(MonthIndex(YearNdx, 12), EcoMonthsInCalculation());
    double r = 0;
    for (int32_t m = MonthIndex(YearNdx); m < last; ++m) r += RootPayments(*eco, eco->RevenuesRoot(), m, cptCash);
    return r;
}

double CalcYearOperationExpenditures(int32_t YearNdx)
{
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    if (!eco) return 0;
    // The same cut as for the revenues. The sum keeps the payments' own sign, so a caller that
    // wants a net figure has to subtract it.
    const int32_t last = std::min(MonthIndex(YearNdx, 12), EcoMonthsInCalculation());
    double r = 0;
    for (int32_t m = MonthIndex(YearNdx); m < last; ++m) r += RootPayments(*eco, eco->OperationRoot(), m, cptCash);
    return r;
}

void CalcNPCPayments(std::vector<TKXArtExpression*>& PriceExpressions, std::vector<TKXArtExpression*>& AmountExpressions,
                     int32_t MonthNdx, int32_t& EvaluationNo, TEcoCalcType CalcType, std::vector<double>& Result,
                     double ExtraValue)
{
    // The amount list sets the length; a shorter price list and null entries are tolerated.
    // Calculation type and month must be set before any payment is evaluated.
    for (size_t j = 0; j < AmountExpressions.size(); ++j)
        for (std::vector<TKXArtExpression*>* list : {&PriceExpressions, &AmountExpressions})
            if (j < list->size() && (*list)[j]) {
                (*list)[j]->SetecoCalcType(CalcType);
                (*list)[j]->SetMndx(MonthNdx);
            }
    const TEconomyDataCalc* eco = GetEconomyDataCalcInScope();
    if (!eco) return;
    auto evaluate = [&](TEconomyData* p, int32_t& position, bool revenue) {
        p->MonthlyPaymentNPC(PriceExpressions, AmountExpressions, MonthNdx, cptIncome, EvaluationNo, position, Result,
                             revenue, ExtraValue);
    };
    // Asked for every unit at every step: within a step look-up scope the payment tree
    // stays as it is, so each thread keeps the two groups' items of its scope (not for
    // an evaluation nested in a payment's formula, which would refill them in use).
    struct TGroups {
        uint64_t Epoch = 0;
        const TEconomyDataCalc* Eco = nullptr;
        std::vector<TEconomyData*> Revenues, Operation;
        int32_t Depth = 0;
    };
    thread_local TGroups groups;
    const uint64_t epoch = TEcoStepLookupScope::Epoch();
    // Epoch 0 means no scope is open, so nothing may be kept. A Depth above 0 means an outer call
    // on this thread is still iterating the kept vectors.
    if (epoch && groups.Depth == 0) {
        if (groups.Epoch != epoch || groups.Eco != eco) {
            auto itemsOf = [eco](const TKVBaseData* Root, std::vector<TEconomyData*>& Items) {
                Items.clear();
                for (int32_t i = 0, n = eco->GetOperReveCount(Root); i < n; ++i)
                    if (TEconomyData* p = eco->GetOperReve(Root, i)) Items.push_back(p);
            };
            // The epoch is cleared before the refill and set only after both lists are complete.
            // An exception in between then leaves the lists marked as out of date instead of half
            // filled and current.
            groups.Epoch = 0;
            itemsOf(eco->RevenuesRoot(), groups.Revenues);
            itemsOf(eco->OperationRoot(), groups.Operation);
            groups.Epoch = epoch;
            groups.Eco = eco;
        }
        ++groups.Depth;
        // Lowers Depth on leaving the block, also when a payment throws; otherwise this thread
        // would never use its kept lists again.
        TFinally leave([] { --groups.Depth; });
        int32_t position = -1;
        for (TEconomyData* p : groups.Revenues) evaluate(p, position, true);
        // Each group counts its positions afresh from -1, while EvaluationNo runs on through both.
        position = -1;
        for (TEconomyData* p : groups.Operation) evaluate(p, position, false);
        return;
    }
    int32_t position = -1;
    for (int32_t i = 0, n = eco->GetOperReveCount(eco->RevenuesRoot()); i < n; ++i)
        if (TEconomyData* p = eco->GetOperReve(eco->RevenuesRoot(), i)) evaluate(p, position, true);
    position = -1;
    for (int32_t i = 0, n = eco->GetOperReveCount(eco->OperationRoot()); i < n; ++i)
        if (TEconomyData* p = eco->GetOperReve(eco->OperationRoot(), i)) evaluate(p, position, false);
}

namespace {
// A pass over leaves resolved in advance. It holds plain pointers to items and expressions that it
// does not own, so it must not outlive them or the scope in which it was bound.
class TBoundNPCPayments final : public INPCPaymentsPass {
public:
    struct TLeaf {
        TEconomyData* Item;
        TKXArtExpression* Price;
        TKXArtExpression* Amount;
        // One index serves the price list, the amount list and Result, so Result must be long
        // enough for the largest slot.
        size_t Slot;
        bool Revenue;
        // The amount is one "Output" or "Input" on constants (known once it has run): its
        // units are the load point's alone, kept for the point's values of Generation.
        bool PointOnly = false;
        uint64_t Generation = 0;
        TNPCUnitsSlot Units;
    };
    std::vector<TKXArtExpression*> Monthly;  // CalcNPCPayments sets their month
    std::vector<TLeaf> Leaves;

    // CalcNPCPayments and MonthlyPaymentNPC at a step, on the leaves found once.
    void Evaluate(int32_t MonthNdx, TDateTime Dt, std::vector<double>& Result, TNPCPriceMemo* Prices,
                  int32_t Step, uint64_t PointGeneration) override
    {
        for (TKXArtExpression* e : Monthly) e->SetMndx(MonthNdx);
        for (TLeaf& l : Leaves) {
            TNPCUnitsSlot* units = nullptr;
            if (l.PointOnly && PointGeneration != 0) {
                // Units kept under another generation belong to other point values and are dropped
                // before use. Generation 0 switches the keeping off for the step.
                if (l.Generation != PointGeneration) l.Units.Known = false;
                l.Generation = PointGeneration;
                units = &l.Units;
            }
            // The unit was checked at the binding.
            double value = 0;
            // The kept units are tried first; the full evaluation runs only without them and is
            // handed the slot as well.
            if (!units || !l.Item->NPCKeptValue(*l.Price, *l.Amount, MonthNdx, Dt, *units, value))
                value = l.Item->NPCValue(*l.Price, *l.Amount, MonthNdx, Dt, false,
                                         Prices && l.Item->PriceAsTS() ? Prices->Slot(l.Slot, Step) : nullptr, units);
            // The value is assigned, not added, and revenues are negated because they reduce the
            // cost.
            Result[l.Slot] = l.Revenue ? -value : value;
            // Asked after the evaluation because the call is known only once the amount has run.
            // The leaf's first step therefore never uses the slot; keeping starts at the next one.
            if (!l.PointOnly) {
                const FTableItem* fn = l.Amount->CallOnConstants();
                l.PointOnly = fn && ecofn::IsUnitFlowFunction(*fn);
            }
        }
    }
};

// MonthlyPaymentNPC's walk: false where it would throw.
bool AddNPCLeaves(TEconomyData* P, std::vector<TKXArtExpression*>& Prices, std::vector<TKXArtExpression*>& Amounts,
                  bool Revenue, std::vector<TBoundNPCPayments::TLeaf>& Leaves)
{
    const TPaymentType type = P->PaymentType();
    if (type == ptPaymentGroup || type == ptEnvironmentGroup) {
        // Groups are resolved depth first, so leaves stay in tree order, and one leaf that fails
        // ends the whole walk.
        for (TEconomyData* c : P->MyChildren)
            if (!AddNPCLeaves(c, Prices, Amounts, Revenue, Leaves)) return false;
        return true;
    }
    // Other payment types add no leaf and are not a failure.
    if (type != ptPayment && type != ptEnvironment) return true;
    const size_t i = size_t(P->PaymentNdx);
    // The sign is tested on PaymentNdx itself, since a negative index turns into a huge value as
    // size_t.
    if (P->PaymentNdx < 0 || i >= Prices.size() || i >= Amounts.size() || !Prices[i] || !Amounts[i]) return false;
    Leaves.push_back({P, Prices[i], Amounts[i], i, Revenue, false, 0, {}});
    return true;
}
}  // namespace

std::unique_ptr<INPCPaymentsPass> BindNPCPayments(std::vector<TKXArtExpression*>& PriceExpressions,
                                                  std::vector<TKXArtExpression*>& AmountExpressions,
                                                  TEcoCalcType CalcType)
{
    // The tree stays as it is only within a scope.
    if (!TEcoStepLookupScope::Epoch()) return nullptr;
    const TEconomyDataCalc* eco = GetEconomyDataCalcInScope();
    if (!eco) return nullptr;
    auto bound = std::make_unique<TBoundNPCPayments>();
    for (size_t j = 0; j < AmountExpressions.size(); ++j)
        for (std::vector<TKXArtExpression*>* list : {&PriceExpressions, &AmountExpressions})
            if (j < list->size() && (*list)[j]) {
                (*list)[j]->SetecoCalcType(CalcType);
                bound->Monthly.push_back((*list)[j]);
            }
    // Revenues come first, as in CalcNPCPayments.
    for (const bool revenue : {true, false}) {
        const TKVBaseData* root = revenue ? eco->RevenuesRoot() : eco->OperationRoot();
        for (int32_t i = 0, n = eco->GetOperReveCount(root); i < n; ++i)
            if (TEconomyData* p = eco->GetOperReve(root, i))
                if (!AddNPCLeaves(p, PriceExpressions, AmountExpressions, revenue, bound->Leaves)) return nullptr;
    }
    // Runs once all leaves are listed, so a position out of range gives null before any unit is
    // checked.
    for (const TBoundNPCPayments::TLeaf& l : bound->Leaves) l.Item->CheckNPCUnit(*l.Amount);
    return bound;
}

}  // namespace kx
