#include "online/OnlineRegister.h"

#include <gtest/gtest.h>

namespace kx {

TEST(OnlineRegister, RegistersAndFinalisesTwice)
{
    RegisterOnlineUnits();
    FinalizeOnlineUnits();
    RegisterOnlineUnits();
    FinalizeOnlineUnits();
}

}  // namespace kx
