// Which external series can change the dispatch order of the production units in a
// month: each unit's net-production-cost priority is evaluated with a candidate
// series' evaluation value pushed to extremes.
#include "timeseries/ExtCondCalc.h"

#include "document/KVMain.h"
#include "formula/KXArtExpression.h"
#include "timeseries/ExtCondServices.h"
#include "timeseries/ExtCondWeather.h"

#include <algorithm>
#include <cmath>

namespace kx {

// Decides by experiment. All series start from the evaluation value 50, then one candidate at a
// time is swung to both extremes, and a unit whose priority moves marks itself and the candidate.
// TExtCondWeather::DemandValue hands out the evaluation value for spot price kinds asked without a
// time.
void TExtCondCalc::HasOperationStrategyImpact(int32_t AMonth)
{
    TKVMain* alt = Owner();
    if (!alt || !alt->ReadyForCalculation(false)) return;
    const TExtCondServices& svc = ExtCondServices();

    std::vector<double> remembered;
    remembered.reserve(FWeather.size());
    for (const TExtCondWeather* w : FWeather) remembered.push_back(w->EvalValue());
    // The evaluation values come back whatever happens; the formula objects go with
    // their holder.
    struct TRestoreEvalValues {
        const std::vector<TExtCondWeather*>& Weather;
        const std::vector<double>& Values;
        ~TRestoreEvalValues()
        {
            for (size_t i = 0; i < Weather.size() && i < Values.size(); ++i) Weather[i]->SetEvalValue(Values[i]);
        }
    } restore{FWeather, remembered};

    TNPCFormulas formulas;
    if (svc.PrepareNPCFormulas) svc.PrepareNPCFormulas(formulas);
    const std::vector<IOperImpactUnit*> units = svc.ProductionUnits ? svc.ProductionUnits() : std::vector<IOperImpactUnit*>();

    for (TExtCondWeather* w : FWeather) {
        w->SetEvalValue(50.0);
        w->HasOperImpact = false;
    }
    for (IOperImpactUnit* u : units) u->SetOperStategyAffectedByTS(false);

    const TDateTime from = IncMonth(CalcStartTime(), AMonth);
    // Ends 1e-7 days, about 9 ms, before the next month, so a value that starts exactly at the
    // boundary stays out of this month.
    const TDateTime to = IncMonth(CalcStartTime(), AMonth + 1) - 1e-7;
    std::vector<TExtCondWeather*> candidates;
    for (TExtCondWeather* w : FWeather) {
        // A year slot covers twelve months: AMonth 14 reads slot 1.
        TTimeValue* year = w->GetACalcWeatherData(AMonth / 12);
        // A series that is flat over the month cannot reorder units within it. One without a year
        // series cannot be judged and drops out too.
        if (!year || year->MinValue(from, to) == year->MaxValue(from, to) || w->IsSpotTimeseries()) continue;
        const bool used = (svc.AnyPaymentsinStrategyWithTimeseriesSymbol &&
                           svc.AnyPaymentsinStrategyWithTimeseriesSymbol(w->Symbol())) ||
                          (svc.AnyPowerCurveWithTimeseriesSymbol && svc.AnyPowerCurveWithTimeseriesSymbol(w->Symbol()));
        if (!used) continue;
        w->HasOperImpact = true;
        candidates.push_back(w);
    }

    for (TExtCondWeather* k : candidates) {
        k->HasOperImpact = false;
        if (const auto& curves = KVMainHooks().UpdatePowercurves) curves();
        for (IOperImpactUnit* u : units) {
            if (u->PriorityHighOrLow()) continue;
            // With several active columns and a dependency on the symbol, the unit counts as
            // affected without any priority being calculated.
            if (u->PowerCurveUsesSymbol(k->Symbol()) && u->ActivePowerCurveColumns() > 1) {
                u->SetOperStategyAffectedByTS(true);
                k->HasOperImpact = true;
                continue;
            }
            k->SetEvalValue(1000000.0);
            const double p1 = u->CalcNPCPriority(formulas, AMonth, 100.0);
            k->SetEvalValue(-1000000.0);
            const double p2 = u->CalcNPCPriority(formulas, AMonth, 100.0);
            // The tolerance absorbs rounding: 12.000001 and 12.000002 count as the same priority.
            bool affected = std::fabs(p1 - p2) > 1e-5;
            if (!affected) {
                const double p3 = u->CalcNPCPriority(formulas, AMonth, 2000.0);
                affected = std::fabs(p1 - p3) > 1e-5;
            }
            if (affected) {
                u->SetOperStategyAffectedByTS(true);
                k->HasOperImpact = true;
            }
        }
        // Back to 50 before the next candidate, otherwise two series would be displaced at once
        // and an effect could not be assigned to one of them.
        k->SetEvalValue(50.0);
    }
}

int32_t TExtCondCalc::HasOperationStrategyImpactCount() const
{
    // Counts the flags as they stand, so the number belongs to the month
    // HasOperationStrategyImpact last ran for.
    return int32_t(std::count_if(FWeather.begin(), FWeather.end(), [](const TExtCondWeather* w) { return w->HasOperImpact; }));
}

}  // namespace kx
