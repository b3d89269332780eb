/*
 * Holds the table of callbacks that the site items share, and logs warnings and generates formula
 * series with its own code. A warning goes to the installed log callback or, failing that, to the
 * current project's warning list under a lock. The series generator evaluates a formula along the
 * calculation grid in time order and stores a point only where the value changes, plus the two
 * ends.
 */
#include "sites/SitesServices.h"

#include "document/ProjectIDDataCalc.h"
#include "formula/KVCTimeValue.h"
#include "formula/KVCUtils.h"
#include "formula/KXArtExpression.h"
#include "timeseries/ExtCondCalc.h"

#include <mutex>

namespace kx {

TSitesServices& SitesServices()
{
    static TSitesServices services;
    return services;
}

namespace {
// The periods of a run write their notes from their own threads.
std::mutex& CalcLogMutex()
{
    static std::mutex m;
    return m;
}

void CalcLogAppend(const QString& Warning, bool Once)
{
    if (const auto& log = SitesServices().CalcLogWarning) {
        log(Warning, Once);
        return;
    }
    TProjectIDCalc* pid = GetProjectIDCalc();
    TProjectID* data = pid ? pid->GetData() : nullptr;
    if (!data) return;
    const std::lock_guard<std::mutex> lock(CalcLogMutex());
    // The search and the append share one lock, since otherwise two period threads could both miss
    // the text and each add it.
    if (!Once || !data->CalcLogSLWarnings().contains(Warning)) data->CalcLogSLWarnings() << Warning;
}
}  // namespace

void SitesCalcLogWarning(const QString& Warning) { CalcLogAppend(Warning, false); }

void SitesCalcLogWarningOnce(const QString& Warning) { CalcLogAppend(Warning, true); }

namespace {
int32_t GridStepMinutes()
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    TProjectID* data = pid ? pid->GetData() : nullptr;
    return data ? data->CalcPeriodLengthForCalculation() : 60;
}
}  // namespace

void GenerateFormulaSeries(const QString& Formula, TTimeValue& Target, TDateTime Begin, TDateTime End,
                           bool DemandUpdate)
{
    TExtCondCalc* ext = GetExtCondCalc();
    const TDateTime calcStart = ext ? ext->CalcStartTime() : 0;
    const TDateTime calcEnd = ext ? ext->CalcEndTime() : 0;
    if (Begin == 0 || Begin == -1) Begin = calcStart;
    // The 12 months count from the calculation start, not from Begin: with a start of 1 January
    // and Begin on 1 July, the series covers six months.
    if (End == 0) End = IncMonth(calcStart, 12);

    TKXArtExpression expr;
    expr.SetecoCalcType(DemandUpdate ? ectUpdateDemand : ectUpdateTS);
    if (const auto& setup = SitesServices().CreateVariableListExternCond) setup(expr);
    if (ext) expr.SetYndx(ext->YearNdx(Begin));
    const bool constant = IsNumericFormula(Formula);

    Target.Clear();
    // The grid point k (times stepped in whole milliseconds from Begin); a constant
    // formula needs Begin and End only.
    const int32_t step = GridStepMinutes();
    // Each point is computed from Begin, so rounding does not add up over a long grid. A constant
    // formula has just point 0 (Begin) and point 1 (End).
    auto gridPoint = [&](int64_t k) { return constant ? (k == 0 ? Begin : End) : IncMinute(Begin, k * step); };
    auto pastGrid = [&](int64_t k, TDateTime t) {
        return t > End || (constant && k > 1) || (constant && k == 1 && End == Begin);
    };
    if (Begin > End || pastGrid(1, gridPoint(1))) {
        const double v = expr.ComputeStrN(calcStart, Formula);
        Target.InsertTimeValue(calcStart, v);
        Target.InsertTimeValue(calcEnd, v);
        return;
    }
    double v = 0;
    try {
        v = expr.ComputeStrN(Begin, Formula);
    } catch (const std::exception&) {
        Target.Clear();
        return;
    }
    Target.InsertTimeValue(Begin, v);
    double last = v;
    TDateTime t = gridPoint(1);
    for (int64_t k = 1; !pastGrid(k, t); ++k) {
        const TDateTime next = gridPoint(k + 1);
        v = expr.ComputeN(t);
        // With a 60 minute step from 0:00 to 3:00 and values 5, 5, 7, 7, the stored points are
        // 0:00 = 5, 2:00 = 7 and 3:00 = 7; the last is kept because the next point, 4:00, lies
        // past End.
        if (v != last || pastGrid(k + 1, next)) Target.InsertTimeValue(t, v);
        last = v;
        t = next;
    }
}

}  // namespace kx
