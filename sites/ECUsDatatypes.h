// The kinds of energy conversion units and of rejection units with the display names,
// menu groups and data-form ids that the add-unit menus, the overviews and the diagram
// show. Names are resource texts in the active language.
#pragma once

#include <QtCore/QString>
#include <cstdint>

#include "platform/stream/TypInfo.h"

namespace kx {

KX_ENUM(TProductionUnitType, puCHP, puBoiler, puElecboiler, puAbsorpCool, puElectricalCool, puUserDefined,
        puHeatExchanger, puWindfarm, puSolarCollector, puSolarPV, puTubeSolarCollector, puElHeatPump, puElectrolyzer,
        puFuelConsumer)

// The kinds the add-unit menu lists in their groups (the fuel consumer is left out).
inline constexpr int32_t kMenuProductionUnitTypes = 13;
// The rejection kinds 0 heat, 1 cooling, 2 process heat, listed in group 3.
inline constexpr int32_t kRejectionTypeCount = 3;
inline constexpr int32_t kRejectionUnitGroup = 3;

// Any value outside the enumeration (taken as an integer): "<Not defined>", group 3.
QString ProductionUnitTypeName(int32_t AType);
int32_t ProductionUnitTypeGroup(int32_t AType);
// The base id of the data form of the three solar kinds; 0 for the general unit form.
int32_t ProductionUnitTypeFormID(int32_t AType);
// 0 "General", 1 "Chillers", 2 "Electric Units", 3 "Rejection Units", else "<Undefined>".
QString ProductionUnitGroupName(int32_t AGroup);
// "Heat rejection" (form 20), "Cooling rejection" (21), "Process heat rejection" (23);
// "<Undefined>" and 0 for other kinds.
QString RejectionTypeName(int32_t AKind);
int32_t RejectionTypeFormID(int32_t AKind);

}  // namespace kx
