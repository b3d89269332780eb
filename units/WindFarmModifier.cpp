/*
 * Searches for the wind speed factor that brings a farm's modelled yearly production to a target.
 * The hourly speeds are read once, then each trial factor sums the power table over them. Targets
 * above the production at factor 1 first raise an upper bound; bisection then narrows the bracket.
 */
#include "units/WindFarmModifier.h"

#include <QtCore/QCoreApplication>
#include <cmath>
#include <vector>

#include "sites/SitesServices.h"

namespace kx {

namespace {
// The hourly speeds of the year, read once for every evaluation of the factor.
std::vector<double> HourlyWindSpeeds(const std::function<double(TDateTime)>& WindSpeed, TDateTime Start)
{
    std::vector<double> speeds;
    const TDateTime end = IncMonth(Start, 12);
    // Each time is computed from Start, not by adding up hours, so rounding errors do not build
    // up. The end is exclusive: 365 days give 8760 values.
    for (int64_t k = 0;; ++k) {
        const TDateTime t = Start + double(k) / 24.0;
        if (t >= end) break;
        speeds.push_back(WindSpeed(t));
    }
    return speeds;
}

double ProductionOfSpeeds(const TWindFarmInputs& W, const std::vector<double>& Speeds, double Factor)
{
    if (W.MeasureHeight <= 0 || !W.Table) return 0;
    // Power law for height: hub 100, measured at 50 and exponent 0.2 scale the speeds by about
    // 1.149 at factor 1.
    const double profile = Factor * std::pow(double(W.HubHeight) / double(W.MeasureHeight), W.HellmannExp);
    double sum = 0;
    for (double w : Speeds) sum += W.Table->GetConversionValue(w * profile) / 1000.0;
    return sum;
}
}  // namespace

double WindFarmProduction(const TWindFarmInputs& W, const std::function<double(TDateTime)>& WindSpeed,
                          TDateTime Start, double Factor)
{
    return ProductionOfSpeeds(W, HourlyWindSpeeds(WindSpeed, Start), Factor);
}

double WindFarmModifier(const TWindFarmInputs& W, const std::function<double(TDateTime)>& WindSpeed, TDateTime Start,
                        double AProd)
{
    if (W.WindTSID == 0 || !W.Table || W.Table->MaxValue() <= 0 || W.Table->TableElements().Count() < 2 || AProd == 0)
        return 0;
    const std::vector<double> speeds = HourlyWindSpeeds(WindSpeed, Start);
    auto P = [&](double m) { return ProductionOfSpeeds(W, speeds, m); };
    double lo = 0.001, hi = 1, m = 0.5;
    const double p1 = P(1);
    if (AProd > p1) {
        double f = 1, prev = p1;
        bool reached = false;
        // Tries 1.5, 2, 2.5 and so on up to 11; a fall in production ends the search.
        for (int32_t step = 0; step < 20; ++step) {
            f += 0.5;
            const double p = P(f);
            if (p < prev) {
                SitesCalcLogWarning(QCoreApplication::translate(
                    "EnergyPlant", "Modificationfactor not found, consider lowering value for annual production"));
                return kWindModifierNotFound;
            }
            if (p >= AProd) {
                reached = true;
                break;
            }
            prev = p;
        }
        if (!reached) return kWindModifierNotFound;
        // The bracket restarts at 1: a target reached at 2.5 begins bisection at 1.75.
        lo = 1;
        hi = f;
        m = (lo + hi) / 2;
    }
    for (int32_t step = 0; step < kWindBisectionMaxSteps; ++step) {
        const double p = P(m);
        // The tolerance is absolute, in the unit of AProd, so its relative precision depends on
        // the farm's size.
        if (std::fabs(p - AProd) < 0.01) return m;
        if (p - AProd > 0.01) {
            hi = m;
            m = (lo + m) / 2;
        } else {
            lo = m;
            m = (m + hi) / 2;
        }
    }
    return kWindModifierNotFound;
}

}  // namespace kx
