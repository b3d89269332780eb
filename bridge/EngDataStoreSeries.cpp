/*
 * Adds up the series segment by segment in one forward pass, carrying each segment's start in ta
 * and va.
 */
#include "bridge/EngDataStoreSeries.h"

#include "formula/KVCTimeValue.h"

namespace kx {

double EngStoreSeriesIntegral(TDateTime DtFrom, TDateTime DTTo, const TTimeValue& TS)
{
    const auto& times = TS.Times();
    const auto& values = TS.ValuesArray();
    double sum = 0;
    if (times.empty()) return 0;
    TDateTime ta = times[0];
    double va = values[0];
    for (size_t i = 1; i < times.size() && ta < DTTo; ++i) {
        TDateTime tb = times[i];
        double vb = values[i];
        if (tb < DtFrom) continue;
        if (ta < DtFrom) {
            ta = DtFrom;
            va = TS.Value(DtFrom);
        }
        if (!(tb < DTTo)) {
            tb = DTTo;
            vb = TS.Value(DTTo);
        }
        // TDateTime counts days, hence the 24: a value of 2 held from 06:00 to 12:00 adds 2 x 0.25
        // x 24 = 12.
        sum += va * (tb - ta) * 24;
        ta = tb;
        va = vb;
    }
    return sum;
}

}  // namespace kx
