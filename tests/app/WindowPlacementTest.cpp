// A window placed again as it was left is kept on the screen it comes back to.
#include "app/ui/MainFormInternal.h"

#include <gtest/gtest.h>

namespace kx::test {
namespace {

TEST(WindowPlacement, FitsTheWindowOntoTheScreen)
{
    const QRect screen(0, 0, 1600, 1000);
    struct TCase {
        QRect Left, Shown;
    } cases[] = {
        {{100, 50, 800, 600}, {100, 50, 800, 600}},       // on the screen: as it was
        {{0, 0, 1600, 1045}, {0, 0, 1600, 1000}},         // taller than the screen
        {{-300, 900, 800, 600}, {0, 400, 800, 600}},      // partly off, left and below
        {{2500, -80, 3000, 2000}, {0, 0, 1600, 1000}},    // from a larger screen now gone
    };
    for (const TCase& c : cases) EXPECT_EQ(FitOnScreen(c.Left, screen), c.Shown) << c.Left.x() << "," << c.Left.y();
    // A second screen right of the first.
    EXPECT_EQ(FitOnScreen({1700, 100, 900, 700}, {1600, 0, 1280, 1024}), QRect(1700, 100, 900, 700));
}

// A further instance (Ctrl+O or New with a project open) opens beside its first window,
// not over it, and stays on the screen.
TEST(WindowPlacement, AFurtherInstanceGoesBesideTheWindowItWasStartedFrom)
{
    const QRect screen(0, 0, 1600, 1000);
    EXPECT_EQ(CascadedPlacement({100, 50, 800, 600}, false, screen), QRect(140, 90, 800, 600));
    EXPECT_EQ(CascadedPlacement({0, 0, 1600, 1000}, true, screen), QRect(40, 40, 1480, 880));
    EXPECT_EQ(CascadedPlacement({900, 500, 800, 600}, false, screen), QRect(800, 400, 800, 600));  // kept on it
}

}  // namespace
}  // namespace kx::test
