/*
 * Checks that registering the overviews UI on a bare startup object throws nothing.
 */
#include "overviews/ui/OverviewsUiRegister.h"

#include "app/Startup.h"

#include <gtest/gtest.h>

namespace {

TEST(OverviewsRegister, RegistersWithoutAStartedProgram)
{
    kx::TStartup startup;
    EXPECT_NO_THROW(kx::RegisterOverviewsUi(startup));
}

}  // namespace
