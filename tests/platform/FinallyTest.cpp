#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

// The finally part runs on every exit; when it fails itself, the caller hears of the
// first failure and the program goes on (a raising destructor would end it).
TEST(Finally, RunsOnEveryExitAndTheFirstFailureReachesTheCaller)
{
    int runs = 0;
    {
        TFinally f([&] { ++runs; });
    }
    EXPECT_EQ(runs, 1);

    // Normal exit: the finally part's own failure is the caller's.
    EXPECT_THROW(
        {
            TFinally f([] { throw EConvertError(QStringLiteral("finally")); });
        },
        EConvertError);

    // Both fail: the body's failure arrives, the finally part still ran.
    try {
        TFinally f([&] {
            ++runs;
            throw EConvertError(QStringLiteral("finally"));
        });
        throw EListError(QStringLiteral("body"));
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("body"));
    }
    EXPECT_EQ(runs, 2);

    try {
        TryFinally([] { throw EListError(QStringLiteral("body")); },
                   [&] {
                       ++runs;
                       throw EConvertError(QStringLiteral("finally"));
                   });
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("body"));
    }
    EXPECT_EQ(runs, 3);
    EXPECT_THROW(TryFinally([] {}, [] { throw EConvertError(QStringLiteral("finally")); }), EConvertError);
}

}  // namespace
}  // namespace kx
