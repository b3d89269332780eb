// The concrete providers' place in the start-up order.
#pragma once

namespace kx {

// Registers the concrete provider classes for streaming and in the providers' register.
void RegisterProviderUnits();
void FinalizeProviderUnits();

}  // namespace kx
