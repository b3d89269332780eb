// Current-power queries on the model of a period: the power with which one unit, or
// every unit dispatched ahead of a reference unit, takes in or gives off one energy
// type in a reference step; and the flows through the private wire's return units.
// Nothing in the program calls them yet; they answer for the reference step, unit and
// priority bound that the caller sets.
#pragma once

#include "engine/EngCalculation.h"

#include <QtCore/QString>

#include <cstdint>

namespace kx {

// The reference of the queries (the bridge context's fNdxForPAPFunctions,
// fUidForPAPFunctions and fMaxPrioForPAPFunctions).
struct TEngPowerQueryRef {
    int32_t Step = 0;
    uint32_t Uid = 0;
    double MaxPrio = 0;
};

// The unique id of an engine object's owner (a data item); 0 without owner or for an
// owner that is no data item.
uint32_t EngOwnerUid(const TeEngBase& E);

// ConsPowerNow: with lUID != 0 the units owned by the item with that id; with lUID = 0
// every unit with an owner whose id is not Ref.Uid and whose state-0 priority at the
// step lies below Ref.MaxPrio. Units whose operating point at the step is negative
// (unavailable, undecided) are skipped; the operating point is the one at the most
// recent open backup while the engine tries a start. Sums the outputs (or inputs) of the
// units' parts named AEnergyType. 0 without a model.
double EngConsPowerNow(TeEngCalculation* Model, const TEngPowerQueryRef& Ref, uint32_t lUID,
                       const QString& AEnergyType, bool aIsInput);

// A query's id argument (a formula number) rounded to the nearest integer; raises
// ERangeError outside the range of a 32-bit unsigned integer.
uint32_t EngQueryUid(double lEA);

// The private wire's flow in step k: r := power of Source's first input at its operating
// point (0 while it does not run); when r > 0 the return unit's operating point becomes
// min(1, a / r) with a its first output's power at its operating point. Gives r. A
// missing unit (no entry under key 0) raises "Item not found".
double EngInternalElPowerNow(TeEngEnergyConversionUnit* ReturnUnit, TeEngEnergyConversionUnit* Source, int32_t k);

}  // namespace kx
