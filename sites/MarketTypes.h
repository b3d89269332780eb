// The main kinds of electricity market, shared by the markets, the markets a unit is
// connected to, the formulas and the engine data bridge.
#pragma once

#include "platform/stream/TypInfo.h"

namespace kx {

KX_ENUM(TMainMarketType, mmtWholesale, mmtPowerOptionUp, mmtRegPowerUp, mmtRegPowerDown)

}  // namespace kx
