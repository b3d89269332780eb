#include "trading/TradingRegister.h"

namespace kx {

void RegisterTradingUnits()
{
}

void FinalizeTradingUnits()
{
}

}  // namespace kx
