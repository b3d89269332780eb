#include "foundation/QELGarbage.h"
#include "tests/foundation/EventLoop.h"
#include "tests/support/TestSupport.h"

namespace kx {
namespace {

struct Tracked {
    explicit Tracked(int& count) : Count(count) {}
    ~Tracked() { ++Count; }
    int& Count;
};

TEST(Garbage, ObjectsLiveBetweenOneAndTwoIntervals)
{
    int freed = 0;
    TGarbage garbage(100);
    garbage.AddObject(new Tracked(freed));
    garbage.AddObject<Tracked>(nullptr);  // nothing to keep
    EXPECT_EQ(garbage.Count(), 1);
    garbage.Collect();  // not yet an interval old
    EXPECT_EQ(freed, 0);
    test::RunEventLoopFor(350);
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(garbage.Count(), 0);
}

TEST(Garbage, DestructionFreesWhatIsLeft)
{
    int freed = 0;
    {
        TGarbage garbage(60000);
        garbage.AddObject(new Tracked(freed));
        garbage.AddObject(new Tracked(freed));
    }
    EXPECT_EQ(freed, 2);
}

}  // namespace
}  // namespace kx
