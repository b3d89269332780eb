#include "engine/EngBalanceCheck.h"

#include "engine/EngCalculation.h"
#include "engine/EngNode.h"
#include "engine/EngStorage.h"
#include "engine/EngUnit.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kx {

std::optional<TEngBalanceBreak> EngFindBalanceBreak(TeEngCalculation& Calc, double RelTol, bool LossOfEndContent)
{
    const int32_t N = Calc.NumberOfPeriods();
    const double L = Calc.PeriodLength();
    if (N < 2 || L <= 0) return std::nullopt;
    std::vector<double> in(size_t(N) + 1), out(size_t(N) + 1);
    for (int32_t n = 0; n < Calc.Nodes().Count(); ++n) {
        TeEngNode* node = Calc.Nodes().Items(n);
        const TeEngEnergyConversionUnitList& units = node->EnergyConversionUnits();
        for (int32_t b = 0; b < node->EnergyTypes().Count(); ++b) {
            TeEngNodeEnergyTypeSpecific* bal = node->EnergyTypes().Items(b);
            const TeEngEnergyType* type = bal->EnergyType();
            // A carrier outside the balance (a market's electricity, a fuel bought
            // freely) is exchanged with the outside world, not at the node.
            if (type->IgnoreWhenDistributingEnergy()) continue;
            // So is one with a demand or a supply without limit (a market at the node).
            if ((bal->Demand() && bal->Demand()->InfiniteInAllPeriods()) ||
                (bal->Supply() && bal->Supply()->InfiniteInAllPeriods()))
                continue;
            std::fill(in.begin(), in.end(), 0.0);
            std::fill(out.begin(), out.end(), 0.0);
            for (int32_t u = 0; u < units.Count(); ++u) {
                TeEngEnergyConversionUnit* unit = units.Items(u);
                TeEngECUEnergyTypeSpecific* part = unit->EnergyTypes().GetItemByEnergyTypeNoAdd(type);
                if (!part) continue;
                for (int32_t k = 1; k < N; ++k) {
                    const double delta = unit->GetDelta(k);
                    if (part->Output()) in[size_t(k)] += part->Output()->GetLoad(k, delta);
                    if (part->Input()) out[size_t(k)] += part->Input()->GetLoad(k, delta);
                }
            }
            TeEngStorage* st = bal->Storage();
            const bool toOther = bal->TransmissionsToOther().Count() > 0;
            const bool fromOther = bal->TransmissionsFromOther().Count() > 0;
            double scale = 1;
            for (int32_t k = 1; k < N; ++k) {
                double i = in[size_t(k)], o = out[size_t(k)] + bal->GetDE(k) + bal->GetDUap(k);
                if (bal->Supply()) i += bal->Supply()->GetUsed(k);
                if (fromOther) {
                    i += bal->GetSumTRapFrom(k);
                    o += bal->GetSumTRLossFromOther(k);
                }
                if (toOther) o += bal->GetSumTRapTo(k);
                if (st) {
                    const double prev = st->GetSTu(k - 1);
                    const double now = st->GetSTu(k);
                    o += (now - prev) / L + (LossOfEndContent ? st->EndContentLossAt(k, now) : st->GetLossAt(k, prev));
                }
                in[size_t(k)] = i;
                out[size_t(k)] = o;
                scale = std::max({scale, std::abs(i), bal->GetDE(k)});
            }
            for (int32_t k = 1; k < N; ++k) {
                if (bal->GetDE(k) >= EngInfinite) continue;  // a step without limit
                const double miss = in[size_t(k)] - out[size_t(k)];
                if (std::abs(miss) > RelTol * scale)
                    return TEngBalanceBreak{k, node->Name(), type->Name(), miss};
            }
        }
    }
    return std::nullopt;
}

}  // namespace kx
