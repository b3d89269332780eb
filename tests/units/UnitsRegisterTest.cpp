#include <gtest/gtest.h>

#include "units/UnitsRegister.h"

namespace kx {

// The program may start and end the folder more than once in one process (tests, the
// console runner): registering again after finalising must work.
TEST(UnitsRegister, RegistersAgainAfterFinalize)
{
    RegisterUnitsUnits();
    FinalizeUnitsUnits();
    RegisterUnitsUnits();
    FinalizeUnitsUnits();
    SUCCEED();
}

}  // namespace kx
