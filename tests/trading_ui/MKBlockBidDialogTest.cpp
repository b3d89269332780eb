// The block-bid dialog of the MK provider's day-ahead delivery, called as the trading
// module calls the delivery, against the SOAP stand-in: shown read-only with the planner
// note after the day's plan went out; Cancel stops the further days, OK goes on.
#include <gtest/gtest.h>

#include <QtCore/QJsonObject>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTableWidget>

#include "platform/rtl/DateUtils.h"
#include "providers/ui/MKProviderForms.h"
#include "providers/web/DataProviderMK.h"
#include "tests/providers/SoapStandIn.h"
#include "tests/support/UiTestSupport.h"
#include "trading/DayAheadBlockBids.h"

namespace kx::test::mkdialog {
namespace {

TDateTime At(int y, int m, int d, int h = 0)
{
    return EncodeDateTime(y, m, d, h, 0, 0, 0);
}

// Builds one provider with one traded unit against a local SOAP server, and bid data to which each
// test adds its own block bids before it calls DeliverDayAheadData.
struct Fixture {
    // Declared first so that it is destroyed last, after the provider that holds its address.
    SoapStandIn standIn;
    TDataProviderMK mk;
    TDayAheadData data;
    uint32_t uid = 0;
    Fixture()
    {
        RegisterMKProvidersUi();
        standIn.SetConfig(QJsonObject{{"mk", QJsonObject{{"user", "p"}, {"password", "q"}}}});
        mk.WSURL = standIn.Url("/mk");
        mk.WSUser = "p";
        mk.WSPass.SetClear("q");
        mk.SqlitePath = NewTempFolder("mkui") + "/store.sqlite";
        TMKTradeUnitData& d = mk.TradedUnits().Add().Data;
        d.Name = "CHP";
        d.UnitCodeStr = "U1";
        d.BusinessType = "Z05";
        mk.EnsureProviders();
        // Read only after EnsureProviders has run. The tests name the unit by this id in
        // deliveries and read-backs.
        uid = mk.TradedUnits().GetItems(0).Data.DayAheadUID;
        // One value for each of 72 hours, from 5 March 00:00 to 7 March 23:00. They fill the three
        // days that the tests deliver; the period's end, 8 March 00:00, gets no value.
        for (int h = 0; h < 72; ++h) data.HourlyBids().Amount().InsertTimeValue(At(2024, 3, 5) + h / 24.0, 1);
    }
};

TEST(MKBlockBidDialog, CancelStopsTheFollowingDays)
{
    Fixture f;
    ASSERT_TRUE(f.standIn.Started());
    f.data.BlockBids().Add(310.5, 4, At(2024, 3, 5, 8), At(2024, 3, 5, 12), 0, false);
    f.data.BlockBids().Add(280, 2, At(2024, 3, 5, 17), At(2024, 3, 5, 20), 0, false);
    QString title, note;
    bool editable = true;
    int rows = 0;
    size_t sentBefore = 0;
    // Set up before the delivery, because the dialog opens and is answered inside that call. If it
    // never opens, the start values of title, rows and editable make the checks below fail.
    DriveModal([&](QWidget* m) {
        title = m->windowTitle();
        auto* grid = m->findChild<QTableWidget*>("grBids");
        // A missing grid would also leave editable false, so the -1 is what makes that case fail.
        rows = grid ? grid->rowCount() : -1;
        editable = grid && grid->editTriggers() != QAbstractItemView::NoEditTriggers;
        auto* label = m->findChild<QLabel*>("lPlannerNote");
        note = label && label->isVisible() ? label->text() : QString();
        sentBefore = f.standIn.Records().size();
        QAbstractButton* cancel = FindButton(m, "Cancel");
        ASSERT_TRUE(cancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    QString emsg;
    // Cancel counts as a normal end: the call still returns true and leaves the message empty.
    EXPECT_TRUE(f.mk.DeliverDayAheadData(f.uid, At(2024, 3, 5), At(2024, 3, 8), f.data, false, false, emsg));
    EXPECT_EQ(emsg, "");
    EXPECT_EQ(title, "Block Bids - CHP - 2024-03-05");
    EXPECT_EQ(rows, 2);
    EXPECT_FALSE(editable);
    EXPECT_EQ(note, "Insert the above block bids in MKPlanner");
    EXPECT_EQ(sentBefore, 1u) << "the day's plan goes out before its block bids are shown";
    EXPECT_EQ(f.standIn.Records().size(), 1u) << "no further days after Cancel";
}

TEST(MKBlockBidDialog, OkGoesOnAndTheCopyIsStored)
{
    Fixture f;
    ASSERT_TRUE(f.standIn.Started());
    // Only the middle of the three days has a block bid, so one dialog is expected, and the third
    // posted plan shows that the delivery went on after OK.
    f.data.BlockBids().Add(310.5, 4, At(2024, 3, 6, 8), At(2024, 3, 6, 12), 0, false);
    QStringList titles;
    DriveModal([&](QWidget* m) {
        titles << m->windowTitle();
        QTest::mouseClick(FindButton(m, "OK"), Qt::LeftButton);
    });
    QString emsg;
    EXPECT_TRUE(f.mk.DeliverDayAheadData(f.uid, At(2024, 3, 5), At(2024, 3, 8), f.data, false, false, emsg));
    EXPECT_EQ(emsg, "");
    EXPECT_EQ(titles, QStringList({"Block Bids - CHP - 2024-03-06"}));
    EXPECT_EQ(f.standIn.Records().size(), 3u);
    TDayAheadData back;
    // Read back into an empty object, so the one block bid must come from what the delivery
    // stored.
    EXPECT_TRUE(f.mk.UpdateDayAheadData(f.uid, At(2024, 3, 5), At(2024, 3, 8), back, false, emsg));
    EXPECT_EQ(back.BlockBids().Count(), 1);
}

}  // namespace
}  // namespace kx::test::mkdialog
