// A production schedule newly read from DC against the one held before: the changes beyond
// 0.1 and the configured threshold, from the current time to the old schedule's last
// point, become one trading notification.
#include "tests/trading/TradingFixture.h"

#include "providers/sql/DCSQLHandler.h"

#include <gtest/gtest.h>

namespace kx::test {
namespace {

class DCScheduleNotification : public TradingFixture {
protected:
    void SetUp() override
    {
        TradingFixture::SetUp();
        AddAlternative();
        InitNotificationTypes(Setup(*CurrentKVMain()).NotificationTypes());
        TKmarktNotificationType* t = Setup(*CurrentKVMain()).NotificationTypes().GetItem(KmarktTypeGuids::PlanChanged);
        ASSERT_TRUE(t && t->Confs.Count() > 0);
        t->Confs.Items(0).SetValue(0.5);  // the smallest change reported
    }
    TKmarktNotifications& List() { return Setup(*CurrentKVMain()).Notifications(); }
};

TEST_F(DCScheduleNotification, OnlyChangesBeyondBothThresholdsWithinThePeriodAreListed)
{
    const TDateTime day = EncodeDate(2024, 5, 1);
    SimulatedNow = day + 6 / 24.0;
    SimulatedTimeTestMode = true;
    TTimeValue old;
    for (int h = 0; h < 12; ++h) old.InsertTimeValue(day + h / 24.0, 10);  // last point 11:00
    TDataProviderDC p;
    TDataProviderItem& item = p.ProviderItems().GetItems(1);
    auto fresh = [&](std::initializer_list<std::pair<int, double>> changes) {
        item.TS().Clear();
        for (int h = 0; h < 24; ++h) item.TS().InsertTimeValue(day + h / 24.0, 10);
        for (auto [h, v] : changes) item.TS().InsertTimeValue(day + h / 24.0, v);
    };

    // 0.05 and 0.4 are too small, 03:00 lies before now, 20:00 after the old schedule.
    fresh({{7, 10.05}, {8, 10.4}, {3, 20}, {20, 30}});
    p.NotifyProductionScheduleChanges(old, item);
    EXPECT_EQ(List().Count(), 0);

    fresh({{7, 12}, {9, 7}, {20, 30}});
    p.NotifyProductionScheduleChanges(old, item);
    ASSERT_EQ(List().Count(), 1);
    auto* n = dynamic_cast<TKmarktChangedProdPlanNotification*>(List().Items(0));
    ASSERT_TRUE(n);
    ASSERT_EQ(n->Changes.size(), 2) << n->Changes.join("\n").toStdString();
    EXPECT_TRUE(n->Changes[0].contains("Production schedule"));
    EXPECT_TRUE(n->Changes[0].contains("12")) << n->Changes[0].toStdString();

    // No schedule held before: nothing to compare.
    p.NotifyProductionScheduleChanges(TTimeValue(), item);
    EXPECT_EQ(List().Count(), 1);
}

}  // namespace
}  // namespace kx::test
