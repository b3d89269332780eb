// The trading module's place in the start-up order.
#pragma once

namespace kx {

// Registers the trading and provider classes for streaming, the providers' factory and
// register, and the hooks through which the calculation reaches the providers.
void RegisterTradingUnits();
// Takes the hooks back at program end.
void FinalizeTradingUnits();

}  // namespace kx
