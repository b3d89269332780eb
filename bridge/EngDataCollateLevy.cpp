// The levy collation: at every step of the month the electricity of the units on
// automatic spot markets goes first to the demand bearing the reduced levy, then to the
// one bearing the full levy (when no reduced demand remains), the rest is exported;
// the units' full-load hours run on across months and years.
#include "bridge/EngDataCollate.h"

#include <algorithm>
#include <numeric>

namespace kx {

// Splits each step's spot market generation into levy-bearing own use and export, and keeps each
// unit's full-load hours as a running sum. Units are served in priority order, each taking from
// the demand left by those before it, so their order decides who exports. Results gather in
// per-unit work series and enter the year's series only after the last step, followed by the
// monthly figures. The month index is set here, but the year index is read from the context and
// must already be right.
void TeEngDataCollate::CollateEEG(TDateTime From, TDateTime To)
{
    constexpr uint32_t kElectricity = 103;
    const int32_t M = std::max(FCal.MonthNdx(From), 0);
    FCtx.fMonthNdx = M;
    const int32_t Y = FCtx.fYearNdx;
    const int32_t units = FT.UnitCount();
    std::vector<int32_t> order(static_cast<size_t>(std::max(units, 0)));
    std::iota(order.begin(), order.end(), 0);
    // The stable sort keeps units of equal priority in index order, so the split of demand among
    // them is the same in every run.
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t a, int32_t b) { return FT.UnitEEGPriority(a) < FT.UnitEEGPriority(b); });

    // Running sums from the value just before the month (the previous year's series in a
    // year's first month).
    std::vector<double> fl(order.size(), 0.0), flSpot(order.size(), 0.0);
    if (M > 0) {
        // Month 12 opens a new year and continues from year Y - 1, while month 13 reads year Y.
        // Month 0 has no predecessor and starts at zero.
        const int32_t y0 = M % 12 == 0 ? Y - 1 : Y;
        for (int32_t u = 0; u < units; ++u) {
            const TTimeValue* a = FT.PrivateWireSeries(u, TCollPrivateWire::FullLoad, y0, false);
            const TTimeValue* b = FT.PrivateWireSeries(u, TCollPrivateWire::FullLoadSpot, y0, false);
            // A TDateTime counts days, so 0.001 is about 86 seconds: the lookup falls before the
            // month's own first value. A missing series starts the sum at zero.
            fl[size_t(u)] = a ? a->Value(From - 0.001) : 0.0;
            flSpot[size_t(u)] = b ? b->Value(From - 0.001) : 0.0;
        }
    }
    struct TUnitWork {
        TTimeValue Net, Full, Export, FullLoad, FullLoadSpot;
    };
    std::vector<TUnitWork> work(order.size());
    TTimeValue storageProd;
    const std::vector<TCollateStore*> stores = FT.InletOutletStores();
    const int32_t markets = FT.MarketCount();
    const int32_t demands = FT.DemandCount(kElectricity);
    // Class 0 places the demand under the full levy and class 1 under the reduced one. Any other
    // value, or no demand at all, leaves both at zero.
    const int32_t levyClass = demands > 0 ? FT.DemandEEGUmlage(kElectricity, 0) : 2;
    const double stepHours = double(FCal.StepMinutes) / 60.0;
    for (int64_t j = 0;; ++j) {
        const TDateTime t = FCal.StepTime(From, j);
        if (!(t < To)) break;
        for (int32_t m = 0; m < markets; ++m) {
            double D = 0;
            for (int32_t d = 0; d < demands; ++d) D += FT.DemandInBasePU(kElectricity, d, t);
            double Nfull = levyClass == 0 ? D : 0.0;
            double Nnet = levyClass == 1 ? D : 0.0;
            double T = D;
            // Every store of the market that charges from and gives to it counts on both
            // sides (a heat store drawn to the market gives heat, not power).
            QString carrier;
            for (int32_t i = 0; i < FT.FuelCount(); ++i)
                if (FT.FuelUid(i) == FT.MarketFuel(m)) carrier = FT.FuelName(i);
            double Sout = 0, Sin = 0;
            for (TCollateStore* S : stores) {
                if (FT.MarketIndexOfUid(S->ElectricityMarketID) != m) continue;
                // An empty carrier name switches this filter off, so the market's stores then
                // count whatever their carrier.
                if (!carrier.isEmpty() && S->ElecEnergyType != carrier) continue;
                if (const TTimeValue* o = S->Series(TCollStoreSeries::Output, Y, false)) Sout += o->Value(t);
                if (const TTimeValue* i = S->Series(TCollStoreSeries::Input, Y, false)) Sin += i->Value(t);
            }
            // Taken before T is reduced, so stored energy is credited up to the whole demand, and
            // before the spot check, so other markets' stores count too.
            storageProd.InsertTimeValue(t, std::min(Sout, T));
            // Charging raises the demand left for the units and discharging lowers it; Nfull and
            // Nnet stay untouched by stores.
            T = std::max(0.0, T - Sout + Sin);
            if (!FT.MarketIsSpotAuto(m)) continue;
            int32_t fuel = -1;
            for (int32_t i = 0; i < FT.FuelCount(); ++i)
                if (FT.FuelUid(i) == FT.MarketFuel(m)) fuel = i;
            if (fuel < 0) continue;
            for (int32_t u : order) {
                if (!FT.CanUseCarrier(u, fuel, true)) continue;
                const TTimeValue* pts = FT.UnitFlowSeries(u, TCollUnitFlow::PowerOut, fuel, Y, false);
                const TTimeValue* cts = FT.UnitFlowSeries(u, TCollUnitFlow::CapOut, fuel, Y, false);
                const double p = pts ? pts->Value(t) : 0.0;
                const double c = cts ? cts->Value(t) : 0.0;
                const double net = std::min(p, Nnet);
                Nnet = std::max(0.0, Nnet - net);
                const double own = std::min(p, T);
                T = std::max(0.0, T - own);
                double full = 0;
                // With D = 10 under the full levy, no stores and units giving 6 and 8, the first
                // covers 6 and exports nothing; the second covers 4 and exports 4.
                if (Nnet <= 0) {
                    full = std::min(p, Nfull);
                    Nfull -= full;
                }
                const double exported = p - own;
                TUnitWork& w = work[size_t(u)];
                // Output under the reduced levy adds no hours unless exported. With full 4, export
                // 4, capacity 8 and a 15-minute step this gives 8 / 8 * 0.25 = 0.25 h; zero
                // capacity gives none.
                const double hours = c > 0 ? (full + exported) / c * stepHours : 0.0;
                fl[size_t(u)] += hours;
                w.Export.InsertTimeValue(t, c > 0 ? exported : 0.0);
                w.FullLoad.InsertTimeValue(t, fl[size_t(u)]);
                // A spot price of zero or below stops the spot hours and zeroes Net and Full for
                // the step, while Export and FullLoad still count it.
                const bool priced = c > 0 && FT.UnitSpotPrice(u, t, Y) > 0;
                if (priced) flSpot[size_t(u)] += hours;
                w.Net.InsertTimeValue(t, priced ? net : 0.0);
                w.Full.InsertTimeValue(t, priced ? full : 0.0);
                w.FullLoadSpot.InsertTimeValue(t, flSpot[size_t(u)]);
            }
        }
    }
    const bool clear = M % 12 == 0;
    for (int32_t u = 0; u < units; ++u) {
        const TUnitWork& w = work[size_t(u)];
        auto merge = [&](TCollPrivateWire k, const TTimeValue& ts) -> TTimeValue* {
            TTimeValue* target = FT.PrivateWireSeries(u, k, Y, true);
            AddToYear(target, ts, clear);
            return target;
        };
        auto largest = [&](TTimeValue* ts) { return ts && ts->Count() ? ts->MaxValuePer(From, To) : 0.0; };
        auto sum = [&](TTimeValue* ts) { return ts ? ts->SumValue(From, To) : 0.0; };
        FT.SetPrivateWireMonthly(u, TCollPrivateWire::Net, M, largest(merge(TCollPrivateWire::Net, w.Net)));
        FT.SetPrivateWireMonthly(u, TCollPrivateWire::Full, M, largest(merge(TCollPrivateWire::Full, w.Full)));
        TTimeValue* e2018 = merge(TCollPrivateWire::Export2018, w.Export);
        TTimeValue* flTs = merge(TCollPrivateWire::FullLoad, w.FullLoad);
        TTimeValue* flSpotTs = merge(TCollPrivateWire::FullLoadSpot, w.FullLoadSpot);
        // With the solver, CollatePrivateWireSolver sets these two monthly figures, by the same
        // maximum and sum.
        if (!FFlags.UseMilpSolver) {
            FT.SetPrivateWireMonthly(u, TCollPrivateWire::Export, M,
                                     largest(FT.PrivateWireSeries(u, TCollPrivateWire::Export, Y, false)));
            FT.SetPrivateWireMonthly(u, TCollPrivateWire::CoveringOwnDemand, M,
                                     sum(FT.PrivateWireSeries(u, TCollPrivateWire::CoveringOwnDemand, Y, false)));
        }
        // The series is a running sum that never falls, so its largest value in the month is the
        // count reached at the month's end.
        FT.SetPrivateWireMonthly(u, TCollPrivateWire::FullLoad, M, largest(flTs));
        FT.SetPrivateWireMonthly(u, TCollPrivateWire::Export2018, M, sum(e2018));
        FT.SetPrivateWireMonthly(u, TCollPrivateWire::FullLoadSpot, M, largest(flSpotTs));
    }
    TTimeValue* slot = FT.MarketStorageProdSeries(0, Y, true);
    AddToYear(slot, storageProd, clear);
    FT.SetMarketStorageProdMonthly(M, 0, slot ? slot->SumValue(From, To) : 0.0);
}

}  // namespace kx
