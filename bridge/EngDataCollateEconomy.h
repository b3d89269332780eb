// The economy collation of a calculated month: every payment and environment item is
// evaluated at every calculation step, its step values go into its year series, its
// month sums into its monthly arrays (with the payment delay applied to the cash), and
// every enclosing group receives the same values; the project's total payment is the
// revenues minus the operating expenditure. Items whose formula needs figures of the
// whole year are evaluated in a second pass after the last month of a calculation year.
// Also the monthly and annual values of the environment methods for the reports.
#pragma once

#include "economy/EcoDataCalc.h"
#include "economy/EconomyData.h"
#include "formula/KVCTimeValue.h"
#include "units/UnitsServices.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kx {

// The calendar the economy collation works in.
struct TEcoCollateCalendar {
    TDateTime CalcStart = 0;
    TDateTime CalcEnd = 0;
    int32_t StepMinutes = 60;        // the project's calculation step
    bool OptiInProgress = false;     // a capacity optimisation runs
    int32_t OptiYearNdx = 0;

    // Months since the calculation start (-1 before it).
    int32_t MonthNdx(TDateTime t) const;
    TDateTime YearStart(int32_t y) const;
    int32_t MonthsInCalculation() const;
    int32_t YearsInCalculation() const { return (MonthsInCalculation() - 1) / 12 + 1; }
    // t0 + k steps on the whole-millisecond grid, so that grids started from a month
    // start and from a year start meet exactly.
    TDateTime StepTime(TDateTime t0, int64_t k) const;
    // From the current alternative's external conditions and project identification.
    static TEcoCollateCalendar FromProject();
};

// A price series' values at the steps of a collation window, evaluated before the
// window's turn as the monthly pass evaluates them (the kind, month, year and time it
// sets): a price series formula reads the external conditions, the calendar and the
// evaluation's time, which no collation writes. The pass takes a step's value where
// the slot's object, time, month and kind are its own, else evaluates as before.
struct TEcoKnownPrices {
    const TKXArtExpression* Price = nullptr;
    std::vector<TNPCPriceSlot> Steps;  // in time order
};

class TeEngEconomyCollation {
public:
    using TExprArray = std::vector<TKXArtExpression*>;

    // The monthly pass's price series values over the month [t0, t1) of month index m
    // (StepMinutes as the pass's), appended to Out, one entry per price object; each
    // object is left as it was. An object whose formula fails is left out (the pass
    // evaluates it and reports the failure as before).
    static void ReadKnownPrices(const TExprArray& Prices, int32_t m, int32_t StepMinutes, TDateTime t0, TDateTime t1,
                                std::vector<TEcoKnownPrices>& Out);
    // The values ReadKnownPrices took for the window the pass collates (null: none).
    void UseKnownPrices(std::vector<TEcoKnownPrices>* Known) { FKnownPrices = Known; }

    TeEngEconomyCollation(TEconomyDataCalc& Eco, const TEcoCollateCalendar& Cal);

    // Collates every item below Group over [t0, t1) in steps of StepMinutes; in the
    // post-calculation pass only the items whose formula needs the whole year.
    void CollateEconomyStatic(const TExprArray& Price, const TExprArray& Amount, TKVBaseData* Group, int32_t m,
                              int32_t StepMinutes, TDateTime t0, TDateTime t1, bool Post);
    // Zeroes the roots' monthly arrays and the roots' and the total's year series.
    void ResetPaymentRootSeries();

    // The formula needs figures of the whole year (annual peaks, "QI").
    static bool IsPostCalcFormula(const QString& Text);
    // The month results of a payment (with its delay) or an environment item from the
    // month sums S (money) and V (quantity), then added to the enclosing groups.
    void StoreMonthResults(TEconomyData& c, int32_t n, double S, double V);
    void UpdateTotalPayment(int32_t n, TDateTime t0, TDateTime t1);
    // With deferral on, the monthly pass's items of one month leave the total payment's
    // month to one write after the last of them (nothing reads the total while a month is
    // collated, and each item's write would overwrite the one before); whatever else
    // books writes what is pending first. The caller ends with FlushTotalPayment.
    void SetDeferTotalPayment(bool Defer) { FDeferTotal = Defer; }
    void FlushTotalPayment();

    // The monthly and annual values of every environment method (for the reports).
    static void CalculateEnvirMethodsMonthly(TEconomyDataCalc& Eco, const TEcoCollateCalendar& Cal);
    static void CalculateEnvirMethodsAnnual(TEconomyDataCalc& Eco, const TEcoCollateCalendar& Cal);

private:
    void ResetPaymentResults(TKVBaseData* G, int32_t m);
    void EvaluateItem(const TExprArray& Price, const TExprArray& Amount, TEconomyData& c, int32_t m,
                      int32_t StepMinutes, TDateTime t0, TDateTime t1, bool Post);
    // The groups that contain c in any of the three trees, nearest first, each once.
    const std::vector<TEconomyData*>& AncestorsOf(const TEconomyData& c, bool& InEnvirTree);
    void UpdateGroupSumsNew(int32_t n, const double v[3], const TEconomyData& c);
    void UpdateGroupSumTS(int32_t n, TDateTime T, double x, const TEconomyData& c);
    // The year series UpdateGroupSumTS adds an item's steps to, in its order, found at the
    // item's first step of a year and kept for its next steps (an item's evaluation makes
    // no group's series anew and changes no tree).
    struct TGroupSeries {
        int32_t Year = -1;
        std::vector<TTimeValue*> Series;
        std::vector<int32_t> Cursors;  // each series' point last added to
    };
    void UpdateGroupSumTS(int32_t n, TDateTime T, double x, const TEconomyData& c, TGroupSeries& G);
    // A year series of the step grid of year y filled with zeros.
    void FillZeroYear(TTimeValue& ts, int32_t y) const;
    // The zeros of year y's grid, made once per collation (series take copies).
    const TTimeValue& ZeroYear(int32_t y);
    TTimeValue& YearSeries(TEconomyData& d, int32_t y, bool ZeroFill);
    // The monthly pass's write of the total payment, deferred when asked.
    void BookTotalPayment(int32_t n, TDateTime t0, TDateTime t1);

    TEconomyDataCalc& FEco;
    TEcoCollateCalendar FCal;
    const TEconomyData* FAncestorsOf = nullptr;
    std::vector<TEconomyData*> FAncestors;  // economy-tree groups of FAncestorsOf
    std::vector<TEconomyData*> FEnvAncestors;  // environment-tree groups of FAncestorsOf
    std::vector<std::unique_ptr<TTimeValue>> FZeroYears;
    std::unique_ptr<TTimeValue> FZeroBefore;
    std::vector<TEcoKnownPrices>* FKnownPrices = nullptr;
    bool FDeferTotal = false;
    struct TPendingTotal {
        bool Set = false;
        int32_t n = 0;
        TDateTime t0 = 0, t1 = 0;
    } FPendingTotal;
};

}  // namespace kx
