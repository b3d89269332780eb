/*
 * Walks from the start of the planning period to its end and returns its periods in order. Each
 * pass decides whether the period closes its window, sets its end, calls the hooks that apply and
 * only then records it. S and E carry over from pass to pass.
 */
#include "calcrun/CalcPeriodCutting.h"

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

bool CutClosesWindow(const TCalcCutInput& In, TDateTime S, int MonthCounter)
{
    if (In.MainAppMarkt || In.OptiRunning || In.DoCalcOneYear
        || In.OptPeriodLength == TOptimizationPeriodLength::oplYear)
        return true;
    // The month that reaches the calculation end closes too: with an end of 1 July, a start in
    // June gives 1 July >= 1 July.
    if (IncMonth(StartOfTheMonth(S), 1) >= In.CalcEnd)
        return true;
    return (MonthCounter + 1) % 12 == 0;
}

}  // namespace

std::vector<TCalcPeriodSpan> CutPlanningPeriod(const TCalcCutInput& In, const TCalcCutHooks& Hooks)
{
    std::vector<TCalcPeriodSpan> Periods;
    const TDateTime CalcStart = In.CalcStart;
    const TDateTime CalcEnd = In.CalcEnd;
    const double X = In.ExtraDays;
    const int N = In.CalcMonthly ? 1 : 12;

    TDateTime S = CalcStart;
    TDateTime E = In.MarketModule ? std::min(CalcEnd, IncMonth(S, 12)) : StartOfTheMonth(S) + X;
    if (In.OptiRunning) {
        S = IncMonth(CalcStart, 12 * In.OptiYearNdx);
        E = std::min(CalcEnd, IncMonth(S, 12));
    }
    int MonthCounter = -1;

    while (CalcEnd > S) {
        if (In.OptiRunning)
            MonthCounter = 12 * In.OptiYearNdx;
        else if (In.CalcMonthly || S == CalcStart)
            MonthCounter += 1;
        else
            MonthCounter += 12;

        // Both answers hold for the whole pass.
        const bool Closes = CutClosesWindow(In, S, MonthCounter);
        const bool StartsYear = MonthCounter % 12 == 0;

        if (Closes) {
            E = std::min(CalcEnd, IncMonth(E, N) - X);
            if (In.OptiRunning)
                E = std::min(CalcEnd, IncMonth(S, 12));
        } else {
            E = std::min(std::ceil(CalcEnd), IncMonth(E, N));
            if (Hooks.SampleAtNominalEnd)
                Hooks.SampleAtNominalEnd(E - X);
        }
        if (StartsYear && Hooks.RefreshWindow)
            Hooks.RefreshWindow(S, std::min(CalcEnd, IncMonth(S, 12)), Periods.empty());
        if (S == CalcStart && Hooks.CheckTimeStep)
            Hooks.CheckTimeStep();

        Periods.push_back({S, E, StartsYear, Closes, MonthCounter});

        if (Closes) {
            S = E;
            // Restores the lead of X days that the next pass expects in E before it adds months.
            E = E + X;
        } else {
            // With X = 3, January ends on 4 February and the next period starts on 1 February, so
            // the two overlap by X days.
            S = E - X;
        }
        if (!In.CalculateFullPeriod)
            S = CalcEnd;
    }
    return Periods;
}

}  // namespace kx
