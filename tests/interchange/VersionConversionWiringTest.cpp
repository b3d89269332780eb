// A start without windows (batch runs) converts too: the load hook is the conversion's,
// and it goes with the start-up.
#include "app/Startup.h"
#include "document/NeighbourServices.h"
#include "program/ProgramStart.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

TEST(VersionConversionWiring, AStartWithoutWindowsFillsTheLoadHook)
{
    {
        TStartup startup([](const QString&) {});
        StartProgramUnits(startup, false);
        EXPECT_TRUE(startup.Units().Names().contains("VersionConversion"));
        EXPECT_TRUE(NeighbourServices().ConvertProjectVersion);
    }
    EXPECT_FALSE(NeighbourServices().ConvertProjectVersion);
}

}  // namespace
}  // namespace kx
