// The online data client's place in the start-up order.
#pragma once

namespace kx {

// Registers the online client's implementations in the interface registries.
void RegisterOnlineUnits();
void FinalizeOnlineUnits();

}  // namespace kx
