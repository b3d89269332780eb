#include "foundation/QELGarbage.h"
#include "tests/foundation/FakeClock.h"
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
    test::TFakeClock clock;
    int freed = 0, later = 0;
    TGarbage garbage(100);
    garbage.AddObject(new Tracked(freed));
    garbage.AddObject<Tracked>(nullptr);  // nothing to keep
    EXPECT_EQ(garbage.Count(), 1);
    garbage.Collect();  // not yet an interval old
    EXPECT_EQ(freed, 0);
    clock.Tick(50);
    garbage.AddObject(new Tracked(later));
    clock.Tick(50);  // the collection is due, not yet past
    EXPECT_EQ(freed, 0);
    clock.Tick();  // the first collection
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(later, 0);  // half an interval old
    clock.Tick(100);  // the second
    EXPECT_EQ(later, 1);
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
