// The units' rejection strategies: where a unit's heat, process heat or cooling may go to
// its site's rejection units.
#include "bridge/EngDataCalc.h"

#include "bridge/EngDataCalcContext.h"
#include "engine/EngCalculation.h"
#include "engine/EngNode.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelsData.h"
#include "units/EnergyPlant.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kx {

void TeEngDataCalc::AddingRejectionPermissions()
{
    if (!FContext || !FContext->FCalc) return;
    TeEngCalculation& model = *FContext->FCalc;
    const TEngBridgeModelData& data = ModelData();
    const int32_t last = model.NumberOfPeriods();
    struct TCarrier {
        uint32_t Id;
        TBlowOffStrategy (TEnergyPlant::*Strategy)() const;
        TeEngEnergyType* Type = nullptr;
    };
    TCarrier carriers[] = {{kHeatFuelID, &TEnergyPlant::HeatBlowOffStrategy},
                           {kProcHeatFuelID, &TEnergyPlant::ProcHeatBlowOffStrategy},
                           {kCoolingFuelID, &TEnergyPlant::CoolingBlowOffStrategy}};
    for (TCarrier& c : carriers)
        for (const TFuels* fuel : data.Carriers())
            if (fuel && fuel->UniqueID() == c.Id)
                for (int32_t i = 0; i < model.EnergyTypes().Count(); ++i)
                    if (model.EnergyTypes().Items(i)->Name() == fuel->GetDataName()) c.Type = model.EnergyTypes().Items(i);
    if (FFlags.UseMilpSolver) {
        // The solver keeps each unit's strategy too: in a step where a unit making the
        // carrier at the site may not reject, the site's rejection takes no more than the
        // output of the units that may (it took any unit's surplus, a "Never" unit's
        // beside an "Always" one). "Only if NPC is negative" lets a unit reject where
        // its full load costs less than nothing in the step, as the priority path judges it.
        // Where no unit may reject the rejection is closed; where every unit may, it is
        // bounded by its capacity alone. A unit at another site whose output may use the
        // lines counts as the site's own: its heat can arrive over them.
        const int32_t nodes = model.Nodes().Count();
        for (const TCarrier& c : carriers) {
            if (!c.Type) continue;
            // The sites whose heat can reach each site over the model's lines of the
            // carrier (the free links of a carrier that goes between sites freely too).
            std::vector<std::vector<uint8_t>> reach(size_t(nodes), std::vector<uint8_t>(size_t(nodes), 0));
            std::vector<const TeEngNode*> order;
            for (int32_t n = 0; n < nodes; ++n) order.push_back(model.Nodes().Items(n));
            auto indexOf = [&](const TeEngNode* N) {
                return int32_t(std::find(order.begin(), order.end(), N) - order.begin());
            };
            for (int32_t t = 0; t < model.Transmissions().Count(); ++t) {
                const TeEngTransmission* line = model.Transmissions().Items(t);
                if (!line || line->EnergyType() != c.Type) continue;
                const int32_t from = indexOf(line->NodeFrom()), to = indexOf(line->NodeTo());
                if (from < nodes && to < nodes) reach[size_t(to)][size_t(from)] = 1;
            }
            for (int32_t m = 0; m < nodes; ++m)  // over several lines in turn
                for (int32_t to = 0; to < nodes; ++to)
                    if (reach[size_t(to)][size_t(m)])
                        for (int32_t from = 0; from < nodes; ++from)
                            if (reach[size_t(m)][size_t(from)]) reach[size_t(to)][size_t(from)] = 1;
            // Whether a unit's heat at each site can go to a store, at its site or over the lines.
            std::vector<uint8_t> toStore(size_t(nodes), 0);
            for (int32_t s = 0; s < nodes; ++s) {
                TeEngNodeEnergyTypeSpecific* bal = model.Nodes().Items(s)->EnergyTypes().GetItemByEnergyType(c.Type);
                if (!bal || bal->Storages().Count() == 0) continue;
                for (int32_t m = 0; m < nodes; ++m)
                    if (m == s || reach[size_t(s)][size_t(m)]) toStore[size_t(m)] = 1;
            }
            // Per node and step: some unit may reject (may), some working unit may not
            // (held), some working unit whose output may leave the site may not (sent).
            std::vector<std::vector<uint8_t>> may(static_cast<size_t>(nodes)), held = may, sent = may;
            bool dumpAnywhere = false;
            for (int32_t n = 0; n < nodes; ++n) {
                TeEngNode* node = model.Nodes().Items(n);
                TeEngNodeEnergyTypeSpecific* bal = node->EnergyTypes().GetItemByEnergyType(c.Type);
                const bool dump = bal && bal->Dump();
                dumpAnywhere = dumpAnywhere || dump;
                may[size_t(n)].assign(size_t(last) + 1, 0);
                held[size_t(n)].assign(size_t(last) + 1, 0);
                sent[size_t(n)].assign(size_t(last) + 1, 0);
                const int32_t count = std::min(data.ProductionUnitSiteCount(n), node->EnergyConversionUnits().Count());
                for (int32_t k = 0; k < count; ++k) {
                    TeEngEnergyConversionUnit& ecu = *node->EnergyConversionUnits().Items(k);
                    auto* plant = dynamic_cast<TEnergyPlant*>(ecu.OwnerObject());
                    TeEngECUEnergyTypeSpecific* part = ecu.EnergyTypes().GetItemByEnergyTypeNoAdd(c.Type);
                    if (!plant || !part || !part->Output()) continue;
                    const bool leaves = part->Output()->TransmitToOthersAllowed();
                    if (!dump && !leaves) continue;
                    const TBlowOffStrategy strategy = (plant->*c.Strategy)();
                    // The sign of the net production cost the priority path gives the unit:
                    // a power sale priced on the market's export counts, which the unit's
                    // own line costs in the model do not hold.
                    std::vector<double> npc;
                    if (strategy == bosOnlyNegative) npc = UnitFullLoadNPCRow(ecu, *plant);
                    bool ran = false;
                    for (int32_t i = 0; i <= last; ++i) {
                        // A unit that gives nothing in the step restricts nothing, unless
                        // heat it made before may still be in a store.
                        bool idle = ecu.GetUserLocked(i) || ecu.GetDelta(i) == -1.0 || ecu.GetMaxDelta(0, i) == 0.0;
                        if (toStore[size_t(n)] && part->Output()->ProductionToStoreAllowed() && ran) idle = false;
                        ran = ran || !idle;
                        bool allowed = strategy == bosAll;
                        if (strategy == bosOnlyNegative) allowed = i > 0 && npc[size_t(i)] < 0;
                        if (dump) part->Output()->SetDumpAllowed(i, allowed);
                        if (allowed) may[size_t(n)][size_t(i)] = 1;
                        if (!allowed && !idle) {
                            held[size_t(n)][size_t(i)] = 1;
                            if (leaves) sent[size_t(n)][size_t(i)] = 1;
                        }
                    }
                }
            }
            if (!dumpAnywhere) continue;
            for (int32_t n = 0; n < nodes; ++n) {
                TeEngNodeEnergyTypeSpecific* bal = model.Nodes().Items(n)->EnergyTypes().GetItemByEnergyType(c.Type);
                if (!bal || !bal->Dump()) continue;
                for (int32_t i = 0; i <= last; ++i) {
                    bool marked = held[size_t(n)][size_t(i)] != 0;
                    for (int32_t m = 0; m < nodes && !marked; ++m)
                        marked = m != n && reach[size_t(n)][size_t(m)] && sent[size_t(m)][size_t(i)];
                    if (!may[size_t(n)][size_t(i)])
                        bal->Dump()->SetDUmax(i, 0.0);
                    else if (marked)
                        bal->Dump()->SetOnlyAllowedOutputs(i, true);
                }
            }
        }
        return;
    }
    for (int32_t n = 0; n < model.Nodes().Count(); ++n) {
        TeEngNode* node = model.Nodes().Items(n);
        const int32_t count = std::min(data.ProductionUnitSiteCount(n), node->EnergyConversionUnits().Count());
        for (int32_t k = 0; k < count; ++k) {
            TeEngEnergyConversionUnit& ecu = *node->EnergyConversionUnits().Items(k);
            const auto* plant = dynamic_cast<const TEnergyPlant*>(ecu.OwnerObject());
            if (!plant) continue;
            for (const TCarrier& c : carriers) {
                if (!c.Type) continue;
                // Only where the site has a rejection unit of the carrier.
                TeEngNodeEnergyTypeSpecific* bal = node->EnergyTypes().GetItemByEnergyType(c.Type);
                TeEngECUEnergyTypeSpecific* part = ecu.EnergyTypes().GetItemByEnergyTypeNoAdd(c.Type);
                if (!bal || !bal->Dump() || !part || !part->Output()) continue;
                // "Never" keeps the output from the rejection units, "Always" lets what
                // the demand does not take go there, "Only if NPC is negative" (or the
                // user's priority) in the steps where the unit's priority is below 0.
                // Under the least net production cost "Always" still starts no unit for heat
                // that goes to waste where its power does not pay for its fuel: the priority
                // list tries every candidate, and one whose heat may always be rejected ran
                // at full load all year beside the boiler that met the demand.
                const TBlowOffStrategy strategy = (plant->*c.Strategy)();
                const bool always = strategy == bosAll && FFlags.StrategyMode == bsmUserDefined;
                const int32_t states = ecu.GetNumberOfPriorityStates();
                for (int32_t i = 0; i <= last; ++i) {
                    const bool negative =
                        std::min(ecu.GetPriority(0, i), ecu.GetPriority(std::max(states - 1, 0), i)) < 0;
                    part->Output()->SetDumpAllowed(i, always || (strategy != bosNone && negative));
                }
            }
        }
    }
}

}  // namespace kx
