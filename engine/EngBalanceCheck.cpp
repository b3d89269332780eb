#include "engine/EngBalanceCheck.h"

#include "engine/EngCalculation.h"
#include "engine/EngNode.h"
#include "engine/EngStorage.h"
#include "engine/EngUnit.h"

#include <QtCore/QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kx {

namespace {

// A carrier's balance at a node may hold several stores (a site's stores on its heat
// node): the node's flows fill and empty them together, so their contents and losses
// are one content and one loss there. Reading the last store alone took the others'
// moves for energy from nowhere.
struct TBalanceStores {
    TeEngStorageList* List = nullptr;

    bool Any() const { return List && List->Count() > 0; }
    double Content(int32_t k) const
    {
        double c = 0;
        for (int32_t s = 0; Any() && s < List->Count(); ++s) c += List->Items(s)->GetSTu(k);
        return c;
    }
    double Size(int32_t k) const
    {
        double c = 0;
        for (int32_t s = 0; Any() && s < List->Count(); ++s) c += std::abs(List->Items(s)->GetSTu(k));
        return c;
    }
    // The step's loss: from the content at the step's start, or at its end as the
    // mixed-integer model takes it.
    double Loss(int32_t k, bool LossOfEndContent) const
    {
        double l = 0;
        for (int32_t s = 0; Any() && s < List->Count(); ++s) {
            const TeEngStorage* st = List->Items(s);
            l += LossOfEndContent ? st->EndContentLossAt(k, st->GetSTu(k)) : st->GetLossAt(k, st->GetSTu(k - 1));
        }
        return l;
    }
    QString Names() const
    {
        QStringList names;
        for (int32_t s = 0; Any() && s < List->Count(); ++s) names << List->Items(s)->Name();
        if (names.size() < 2) return names.value(0);
        const QString last = names.takeLast();
        return names.join(QLatin1String(", ")) + QLatin1String(" and ") + last;
    }
};

TBalanceStores StoresOf(TeEngNodeEnergyTypeSpecific& Bal)
{
    return TBalanceStores{&Bal.Storages()};
}

}  // namespace

bool EngBalanceIsChecked(const TeEngNodeEnergyTypeSpecific& Bal)
{
    // A carrier outside the balance (a market's electricity, a fuel bought freely) is
    // exchanged with the outside world, not at the node; so is one with a demand or a
    // supply without limit (a market at the node).
    const TeEngNodeEnergyTypeSpecific& b = Bal;
    if (b.EnergyType()->IgnoreWhenDistributingEnergy()) return false;
    return !((b.Demand() && b.Demand()->InfiniteInAllPeriods()) || EngUnlimitedSupply(b));
}

bool EngUnlimitedSupply(const TeEngNodeEnergyTypeSpecific& Bal)
{
    return Bal.Supply() && Bal.Supply()->InfiniteInAllPeriods();
}

bool EngUnlimitedDump(const TeEngNodeEnergyTypeSpecific& Bal)
{
    return Bal.Dump() && Bal.Dump()->InfiniteInAllPeriods();
}

TEngBalanceMisses EngBalanceMissesOf(TeEngCalculation& Calc, TeEngNode& Node, TeEngNodeEnergyTypeSpecific& Bal,
                                     bool LossOfEndContent)
{
    TEngBalanceMisses r;
    const int32_t N = Calc.NumberOfPeriods();
    const double L = Calc.PeriodLength();
    if (N < 2 || L <= 0) return r;
    std::vector<double> in(size_t(N) + 1), out(size_t(N) + 1);
    const TeEngEnergyType* type = Bal.EnergyType();
    const TeEngEnergyConversionUnitList& units = Node.EnergyConversionUnits();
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
    const TBalanceStores st = StoresOf(Bal);
    const bool toOther = Bal.TransmissionsToOther().Count() > 0;
    const bool fromOther = Bal.TransmissionsFromOther().Count() > 0;
    // One pass takes the miss of each step and the period's scale; a second gives the
    // steps their scale (the largest flow of the whole period). Each step's demand is
    // read once: out holds it for the second pass.
    r.Miss.assign(size_t(N), 0.0);
    r.Scale.assign(size_t(N), 0.0);
    double scale = 1;
    for (int32_t k = 1; k < N; ++k) {
        const double demand = Bal.GetDE(k);
        double i = in[size_t(k)], o = out[size_t(k)] + demand + Bal.GetDUap(k);
        if (Bal.Supply()) i += Bal.Supply()->GetUsed(k);
        if (fromOther) {
            i += Bal.GetSumTRapFrom(k);
            o += Bal.GetSumTRLossFromOther(k);
        }
        if (toOther) o += Bal.GetSumTRapTo(k);
        if (st.Any()) o += (st.Content(k) - st.Content(k - 1)) / L + st.Loss(k, LossOfEndContent);
        if (demand < EngInfinite) r.Miss[size_t(k)] = i - o;  // a step without limit misses nothing
        out[size_t(k)] = demand;
        scale = std::max({scale, std::abs(i), demand});
    }
    for (int32_t k = 1; k < N; ++k) {
        if (out[size_t(k)] >= EngInfinite) continue;
        // A solver's tolerance acts on the store's content rows too: over a short step
        // their error per MWh of content weighs more per MW.
        r.Scale[size_t(k)] = st.Any() ? std::max(scale, (st.Size(k - 1) + st.Size(k)) / L) : scale;
    }
    return r;
}

std::optional<TEngBalanceBreak> EngFindBalanceBreak(TeEngCalculation& Calc, double RelTol, bool LossOfEndContent)
{
    for (int32_t n = 0; n < Calc.Nodes().Count(); ++n) {
        TeEngNode* node = Calc.Nodes().Items(n);
        for (int32_t b = 0; b < node->EnergyTypes().Count(); ++b) {
            TeEngNodeEnergyTypeSpecific* bal = node->EnergyTypes().Items(b);
            if (!EngBalanceIsChecked(*bal)) continue;
            const TEngBalanceMisses m = EngBalanceMissesOf(Calc, *node, *bal, LossOfEndContent);
            for (size_t k = 1; k < m.Miss.size(); ++k) {
                const double miss = m.Miss[k];
                if (std::abs(miss) > RelTol * m.Scale[k] && std::abs(miss) >= EngBalanceShownFloor)
                    return TEngBalanceBreak{int32_t(k), node->Name(), bal->EnergyType()->Name(), miss};
            }
        }
    }
    return std::nullopt;
}

std::optional<TEngStoreContentBreak> EngFindStoreContentBreak(TeEngCalculation& Calc, double RelTol,
                                                              bool LossOfEndContent, const TEngStandInUnit& StandIn)
{
    const int32_t N = Calc.NumberOfPeriods();
    const double L = Calc.PeriodLength();
    if (N < 2 || L <= 0) return std::nullopt;
    // Per step: what the store's balance brings it (MW, the stand-ins apart), the sum of
    // the flows' sizes, and the stand-ins' output.
    // (Made at the first balance with stores: most have none.)
    std::vector<double> net, size, standIn;
    for (int32_t n = 0; n < Calc.Nodes().Count(); ++n) {
        TeEngNode* node = Calc.Nodes().Items(n);
        const TeEngEnergyConversionUnitList& units = node->EnergyConversionUnits();
        for (int32_t b = 0; b < node->EnergyTypes().Count(); ++b) {
            TeEngNodeEnergyTypeSpecific* bal = node->EnergyTypes().Items(b);
            const TBalanceStores st = StoresOf(*bal);
            if (!st.Any()) continue;
            const TeEngEnergyType* type = bal->EnergyType();
            if (!EngBalanceIsChecked(*bal)) continue;
            net.assign(size_t(N) + 1, 0.0);
            size.assign(size_t(N) + 1, 0.0);
            standIn.assign(size_t(N) + 1, 0.0);
            for (int32_t u = 0; u < units.Count(); ++u) {
                TeEngEnergyConversionUnit* unit = units.Items(u);
                TeEngECUEnergyTypeSpecific* part = unit->EnergyTypes().GetItemByEnergyTypeNoAdd(type);
                if (!part) continue;
                const bool stand = StandIn && StandIn(*unit);
                for (int32_t k = 1; k < N; ++k) {
                    const double delta = unit->GetDelta(k);
                    if (part->Output()) {
                        const double o = part->Output()->GetLoad(k, delta);
                        (stand ? standIn : net)[size_t(k)] += o;
                        size[size_t(k)] += std::abs(o);
                    }
                    if (part->Input()) {
                        const double i = part->Input()->GetLoad(k, delta);
                        net[size_t(k)] -= i;
                        size[size_t(k)] += std::abs(i);
                    }
                }
            }
            const bool toOther = bal->TransmissionsToOther().Count() > 0;
            const bool fromOther = bal->TransmissionsFromOther().Count() > 0;
            for (int32_t k = 1; k < N; ++k) {
                const double demand = bal->GetDE(k);
                if (demand >= EngInfinite) continue;  // a step without limit
                double flow = net[size_t(k)] - demand - bal->GetDUap(k);
                double flows = size[size_t(k)] + std::abs(demand) + std::abs(bal->GetDUap(k));
                if (bal->Supply()) {
                    flow += bal->Supply()->GetUsed(k);
                    flows += std::abs(bal->Supply()->GetUsed(k));
                }
                if (fromOther) {
                    flow += bal->GetSumTRapFrom(k) - bal->GetSumTRLossFromOther(k);
                    flows += std::abs(bal->GetSumTRapFrom(k));
                }
                if (toOther) {
                    flow -= bal->GetSumTRapTo(k);
                    flows += std::abs(bal->GetSumTRapTo(k));
                }
                const double before = st.Content(k - 1), after = st.Content(k);
                const double loss = st.Loss(k, LossOfEndContent);
                // What stands in for missing energy serves the demand and the loss only.
                const double served = std::min(standIn[size_t(k)], std::max(demand, 0.0) + std::max(loss, 0.0));
                const double jump = after - (before + (flow + served - loss) * L);  // MWh
                const double scale = std::max({1.0, flows, (st.Size(k - 1) + st.Size(k)) / L});
                if (std::abs(jump) / L > RelTol * scale && std::abs(jump) >= EngBalanceShownFloor)
                    return TEngStoreContentBreak{k, st.Names(), node->Name(), type->Name(), jump, st.List->Count()};
            }
        }
    }
    return std::nullopt;
}

}  // namespace kx
