// The start-up's entry for the economy: its stream classes, the factory of the economy
// calculation object (id 800), and the alternatives' hooks this folder answers (the
// payment kind of an item, the shared payment check of the status pass).
#pragma once

namespace kx {

// Call once at start-up, at the economy unit's place in the order.
void RegisterEconomyUnits();
// The end of the program: the hooks set by RegisterEconomyUnits are put back.
void FinalizeEconomyUnits();

}  // namespace kx
