// The trading module's side of the result chart's live series (results/ui/UpdatableSeries.h).
#pragma once

namespace kx {

// Puts the trading module's side into TradingChartSource().
void RegisterKmarktChartSource();

}  // namespace kx
