/*
 * Checks that registering the online units twice leaves one request implementation, and that
 * finalising removes it.
 */
#include <gtest/gtest.h>

#include "foundation/QELInterface.h"
#include "online/OnlineRegister.h"
#include "online/client/OnlineRequest.h"

namespace kx {

TEST(OnlineRegister, RegistersTheRequestImplementationOnceAndFinalisesTwice)
{
    // The registry is shared by the whole process, so entries of earlier tests would spoil the
    // count.
    RequestRegistry().Clear();
    RegisterOnlineUnits();
    RegisterOnlineUnits();
    EXPECT_EQ(RequestRegistry().Count(), 1);
    IRequestPtr r = GetRequestImplementation();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetImplementationID(), "OnlineData HTTP REM Objects");
    EXPECT_EQ(r->GetShortDescription(), "Connects to QEL online data server");
    FinalizeOnlineUnits();
    EXPECT_EQ(GetRequestImplementation(), nullptr);
    RegisterOnlineUnits();
    FinalizeOnlineUnits();
}

}  // namespace kx
