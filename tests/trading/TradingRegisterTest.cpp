#include "trading/TradingRegister.h"

#include <gtest/gtest.h>

namespace kx {

TEST(TradingRegister, RegistersAndFinalisesTwice)
{
    // The start-up of a test program and of the real program may both run it.
    RegisterTradingUnits();
    FinalizeTradingUnits();
    RegisterTradingUnits();
    FinalizeTradingUnits();
}

}  // namespace kx
