#include "trading/TradingRegister.h"

#include "document/RootDataRegister.h"

#include <gtest/gtest.h>

namespace kx {

TEST(TradingRegister, RegistersAndFinalisesTwice)
{
    // The start-up of a test program and of the real program may both run it.
    RegisterTradingUnits();
    FinalizeTradingUnits();
    RegisterTradingUnits();
    FinalizeTradingUnits();
    // The factories of the calculation objects stay until the document unit's end empties
    // the list, as here: a later start in this process must not meet them twice.
    ClearRootDataCBs();
}

}  // namespace kx
