// The engine data bridge's place in the start-up order: what it answers for the
// folders before it.
#pragma once

namespace kx {

class TEconomyDataCalc;

// Installs the economy's environment-method hook (EconomyServices().CalculateEnvirMethods)
// unless someone installed one before.
void RegisterBridgeUnits();
// Removes the hook again when it is ours.
void FinalizeBridgeUnits();

// The monthly, then the annual values of every environment method of the economy's
// alternative, over that alternative's calendar (it is made current for the call).
void CalculateBridgeEnvirMethods(TEconomyDataCalc& Eco);

}  // namespace kx
