// The project's key figures from the monthly cash flows of the economy calculation:
// net present value, internal rate of return, pay-back position, opening balance,
// operation income and yearly sums, and the net-production-cost payments of one month.
// Stateless: each routine reads the current alternative's economy object.
#pragma once

#include "economy/EconomyData.h"
#include "formula/KXArtExpression.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kx {

class INPCPaymentsPass;

class TEconomyDataCalc;

// One element per month of the calculation (per year when a rate of return is not
// monthly based); an empty array counts as all zeros.
using TCashFlowArray = std::vector<double>;

struct TCashFlowGraphic {
    TDateTime CashFDate = 0;
    double CashAccounts = 0;   // the cash account at that date
    double RemainingDebt = 0;  // the remaining debt of all financing at that date
};
using TCashFlowGraphicList = std::vector<TCashFlowGraphic>;

// A mathematical routine met an argument outside its domain.
class EInvalidArgument : public Exception {
public:
    using Exception::Exception;
};

// The markers of an internal rate of return outside the search.
inline constexpr double kIRRAbove100 = -2000;
inline constexpr double kIRRBelowMinus100 = -3000;

// The monthly fraction of an annual rate in percent: e^(ln(1 + p/100) / 12) - 1.
double AnnualToMonthlyRate(double PercentPerYear);
// The monthly rate of the present value: 0 at 0 %, (1 + r/100)^(1/12) - 1 above, and the
// negated rate of |r| below.
double PresentValueMonthlyRate(double PercentPerYear);
// The present value of CF at rate Rate per period: CF(t) / (1 + Rate)^(t + 1) for an
// end-of-period array, CF(t) / (1 + Rate)^t for a start-of-period one. A rate of -1 or
// less raises EInvalidArgument.
double PresentValueOf(const TCashFlowArray& CF, double Rate, bool EndOfPeriod);

// The six arrays of the present value and the rate of return. Revenues, operation
// expenditures and debt service are paid at the end of their period, investments,
// taxes and disbursements at its start.
struct TCashFlowArrays {
    TCashFlowArray Revenues, OperationExpenditures, Investments, Taxes, DebtService, Disbursements;
};

// The net present value of the selected arrays at the calculation rate (percent per
// year), month by month; pvfAll takes all six.
double CalcPresentValueAt(double CalcRatePercent, const TCashFlowArrays& A, TPresentValueFlags Flags);
// The same at the economy's calculation rate.
double CalcPresentValue(const TCashFlowArrays& A, TPresentValueFlags Flags);
// The internal rate of return in percent per year, found in whole and then 0.01-percent
// steps: the largest step whose present value keeps the sign of the undiscounted total
// (so the true rate lies less than one step above it). kIRRAbove100 when the present
// value keeps its sign up to 101 %, kIRRBelowMinus100 when it does so down to -101 %
// (or, without the monthly basis, down to -100 %, where it is undefined); 0 for a
// total of 0; not a number when a flow is not finite. Without WithFinancingAndTax only revenues, operation expenditures and
// investments count.
double CalcInternalRateOfReturn(const TCashFlowArrays& A, bool WithFinancingAndTax, bool MonthlyBased);

// The position from which on the cash account stays above the remaining debt; 0 when
// there is none, the economy has no investment, or the last cash account does not
// exceed its debt.
int32_t CalcPayBackIndex(const TCashFlowGraphicList& List);
// The opening balance: investments left for depreciation, the opening cash account and
// the missing payments; Mode -1 also the financing's remaining debt and index balance.
double CalcOpeningBalance(int32_t Mode);
// Revenues minus operation expenditures (income view) over the twelve months of the
// year index, or over the whole calculation for -1.
double CalcOperationIncome(int32_t YearNdx);
// The payments of the direct children of Root in month M, in the given view.
double RootPayments(const TEconomyDataCalc& eco, const TKVBaseData* Root, int32_t M, TCalcPaymentType View);
// The cash payments of the revenue (operation-expenditure) items over the months of
// the year index that lie inside the calculation.
double CalcYearRevenues(int32_t YearNdx);
double CalcYearOperationExpenditures(int32_t YearNdx);
// Adds the net-production-cost payments of every revenue and operation-expenditure
// item for one month into Result (the payments' own positions).
void CalcNPCPayments(std::vector<TKXArtExpression*>& PriceExpressions, std::vector<TKXArtExpression*>& AmountExpressions,
                     int32_t MonthNdx, int32_t& EvaluationNo, TEcoCalcType CalcType, std::vector<double>& Result,
                     double ExtraValue);
// CalcNPCPayments' items bound for a unit's pass over many steps within a step look-up
// scope: CalcType set once, the revenue and operation-expenditure items' leaves listed
// once in CalcNPCPayments' order, each leaf's unit index checked once. Null outside a
// scope, without the economy or where a leaf's position is out of range (CalcNPCPayments
// then throws at its step).
std::unique_ptr<INPCPaymentsPass> BindNPCPayments(std::vector<TKXArtExpression*>& PriceExpressions,
                                                  std::vector<TKXArtExpression*>& AmountExpressions,
                                                  TEcoCalcType CalcType);

}  // namespace kx
