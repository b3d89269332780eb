// The units' rejection strategies: where a unit's heat, process heat or cooling may go to
// its site's rejection units.
#include "bridge/EngDataCalc.h"

#include "bridge/EngDataCalcContext.h"
#include "engine/EngCalculation.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelsData.h"
#include "units/EnergyPlant.h"

#include <algorithm>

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
        // The solver rejects at the node, not per unit: where every unit of the site that
        // makes the carrier says "Never", the site's rejection is closed (the solver
        // rejected a CHP unit's heat against its strategy).
        for (int32_t n = 0; n < model.Nodes().Count(); ++n) {
            TeEngNode* node = model.Nodes().Items(n);
            const int32_t count = std::min(data.ProductionUnitSiteCount(n), node->EnergyConversionUnits().Count());
            for (const TCarrier& c : carriers) {
                TeEngNodeEnergyTypeSpecific* bal = c.Type ? node->EnergyTypes().GetItemByEnergyType(c.Type) : nullptr;
                if (!bal || !bal->Dump()) continue;
                bool anyMayReject = false;
                for (int32_t k = 0; k < count && !anyMayReject; ++k) {
                    TeEngEnergyConversionUnit& ecu = *node->EnergyConversionUnits().Items(k);
                    const auto* plant = dynamic_cast<const TEnergyPlant*>(ecu.OwnerObject());
                    TeEngECUEnergyTypeSpecific* part = ecu.EnergyTypes().GetItemByEnergyTypeNoAdd(c.Type);
                    anyMayReject = plant && part && part->Output() && (plant->*c.Strategy)() != bosNone;
                }
                if (!anyMayReject)
                    for (int32_t i = 0; i <= last; ++i) bal->Dump()->SetDUmax(i, 0.0);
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
