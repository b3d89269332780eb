#include "bridge/MySemaphore.h"

#include <gtest/gtest.h>

namespace kx {

TEST(MySemaphore, ReleaseOfAFreeSemaphoreDoesNothing)
{
    TMySemaphore S;
    EXPECT_FALSE(S.Release());
    EXPECT_FALSE(S.HasLock());
    S.Acquire();
    EXPECT_TRUE(S.HasLock());
    EXPECT_TRUE(S.Release());
    EXPECT_FALSE(S.Release());
    S.Acquire();  // the count never exceeded one: free again, not twice
    EXPECT_TRUE(S.HasLock());
}

}  // namespace kx
