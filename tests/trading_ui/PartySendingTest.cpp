// "Send day-ahead bids" of the bid table through the trading parties' providers, driven by
// clicks: through Markedskraft the shown day's plan reaches the SOAP stand-in (read with
// xmllint) and the day's block bids are shown once for entry in the party's tool; through
// Energi Danmark the sending stops with the provider's "not implemented" message.
#include "foundation/axsDialogs.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/providers/SoapStandIn.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"
#include "tests/trading_ui/BidTableFixture.h"
#include "examples/PlantBuilding.h"
#include "providers/web/DataProviderEnergiDk.h"
#include "providers/web/DataProviderMK.h"
#include "trading/KmarktNotifications.h"
#include "trading/providers/DataProviderCalc.h"
#include "trading/ui/BidProdTableForm.h"

#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTableWidget>

#include <gtest/gtest.h>

namespace kx {
namespace {

// Runs the bid table's send button against a small trading plant. A test adds a provider, points
// the unit at it with SendThrough, opens the form with Table and clicks; the results are then read
// from the notifications, the recorded messages and, where there is one, the provider's SQLite
// file.
class PartySending : public MainWindowFiles {
protected:
    void SetUp() override
    {
        MainWindowFiles::SetUp();
        // The program's own message hooks are set aside so that the messages can be read from
        // THeadlessDialogs. A moved-from object need not be empty, hence the explicit null
        // assignments.
        FSavedMessage = std::move(OnShowMessageForm);
        FSavedMsgDlg = std::move(OnShowMsgDlgForm);
        OnShowMessageForm = nullptr;
        OnShowMsgDlgForm = nullptr;
        P = test::BuildTradingPlant(*FForm, Alt());
        ASSERT_NE(P.Unit, nullptr);
        // Cleared last, so that Messages() holds nothing from building the plant.
        THeadlessDialogs::Clear();
    }
    void TearDown() override
    {
        // The form goes first, while the project it shows is still open; the base class's TearDown
        // comes last.
        FTable.reset();
        SimulatedTimeTestMode = false;
        OnShowMessageForm = std::move(FSavedMessage);
        OnShowMsgDlgForm = std::move(FSavedMsgDlg);
        THeadlessDialogs::Clear();
        MainWindowFiles::TearDown();
    }
    TKVMain& Alt() { return *KVMainList().Items(0); }
    TKaloriMarktData& Trading() { return *GetKaloriMarktDataCalc()->Data(); }
    TKVSubData& Providers() { return examples::ExtCondGroup(Alt(), "TDataProviderBaseBaseData"); }

    // The unit's day-ahead bids go to Provider's item Item; the clock on the morning
    // before the shown day, before either party's deadline.
    void SendThrough(const TDataProviderBaseData& Provider, uint32_t Item)
    {
        // The order matters: the provider calculation takes in the newly added provider before the
        // unit refers to it by id, and the trading calculation is updated once the unit's settings
        // are complete.
        GetDataProviderCalc()->UpdateInternalData(0, 0);
        P.Unit->SetDayAheadProvider(Provider.UniqueID());
        P.Unit->FData.DayAheadProviderItem = Item;
        GetKaloriMarktDataCalc()->UpdateInternalData(0, 0);
        // Date values count in days, so with a shown day of 5 March this gives 4 March 09:00.
        SimulatedNow = P.Day - 1 + 9 / 24.0;
    }
    TkMarktBidProdTableForm& Table()
    {
        // Created on first use and kept for the rest of the test. The tests call SendThrough
        // before this, so the form is built with the provider and the clock already in place.
        if (!FTable) {
            FTable = std::make_unique<TkMarktBidProdTableForm>();
            FTable->resize(1200, 800);
            FTable->show();
            FTable->UpdateGridCols();
            // The tests click with simulated mouse events, so the window has to be on screen
            // first.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(FTable.get()));
        }
        return *FTable;
    }
    // The period dialog's answer: the shown day only, then OK.
    static test::TModalAction SelectedDayOk()
    {
        return [](QWidget* w) {
            // The click goes to the left edge at half height, where the round indicator is. A
            // radio button reacts only within its indicator and text, so the centre of a stretched
            // one could miss.
            for (QRadioButton* r : w->findChildren<QRadioButton*>())
                if (r->text() == QLatin1String("Selected day") && r->isVisible())
                    QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(8, r->height() / 2));
            QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("btOk")), Qt::LeftButton);
        };
    }
    bool DayAheadListed(int32_t From)
    {
        // Starts at From, the count taken before the click, so notifications that were already
        // there do not match. With nothing added since, the loop does not run and the result is
        // false.
        for (int32_t i = From; i < Trading().Notifications().Count(); ++i)
            if (Trading().Notifications().Items(i)->TypeGuid() == QLatin1String(KmarktTypeGuids::DayAheadSent)) return true;
        return false;
    }
    // What sqlite3, the outside reader, prints for Sql on File (errors included).
    static QString Sqlite3(const QString& File, const QString& Sql)
    {
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), File, Sql});
        p.waitForFinished(test::WaitLimitMs);
        // Error output is joined on so that a caller can recognise "no such table". If sqlite3
        // cannot be started the result is empty, which no caller accepts as a match.
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
    }
    static QStringList Messages()
    {
        QStringList out;
        for (const TQelDialogRequest& r : THeadlessDialogs::Requests()) out << r.Msg;
        return out;
    }

    test::TTradingPlant P;
    std::unique_ptr<TkMarktBidProdTableForm> FTable;
    // The hooks found by SetUp, held until TearDown puts them back.
    TOnShowMessageForm FSavedMessage;
    TOnShowMsgDlgForm FSavedMsgDlg;
};

TEST_F(PartySending, MarkedskraftPostsTheShownDaysPlanAndShowsItsBlockBidsOnce)
{
    test::SoapStandIn standIn;
    ASSERT_TRUE(standIn.Started());
    // The server gets the same user and password as the provider below; the two have to be changed
    // together.
    standIn.SetConfig(QJsonObject{{"mk", QJsonObject{{"user", "planner"}, {"password", "mk-Pa55"}}}});
    auto& mk = examples::NewItem<TDataProviderMK>(Alt(), Providers(), 0, "TDataProviderMK", QStringLiteral("MK"));
    mk.WSURL = standIn.Url("/mk");
    mk.WSUser = "planner";
    mk.WSPass.SetClear("mk-Pa55");
    mk.SqlitePath = FDir + QStringLiteral("/mk.sqlite");
    TMKTradeUnitData& d = mk.TradedUnits().Add().Data;
    d.Name = "CHP";
    d.UnitCodeStr = "U1";
    d.BusinessType = "Z05";
    mk.EnsureProviders();
    SendThrough(mk, mk.TradedUnits().GetItems(0).Data.DayAheadUID);

    TkMarktBidProdTableForm& t = Table();
    ASSERT_TRUE(t.SelectTableType(kmttCalcDayAhead));
    ASSERT_TRUE(t.btSendDayAhead->isVisible());
    const int32_t sentBefore = Trading().Notifications().Count();
    QStringList titles;
    // The start values describe a failure, so a block-bid dialog that never appears is caught by
    // the checks after the click.
    int rows = -1;
    bool editable = true;
    size_t postedBeforeDialog = 0;
    // The actions answer the dialogs in the order they open: first the period, then the block
    // bids. Both are in place before the click, which returns only after the sending is over.
    test::DriveModals({SelectedDayOk(), [&](QWidget* m) {
                           titles << m->windowTitle();
                           auto* grid = m->findChild<QTableWidget*>("grBids");
                           rows = grid ? grid->rowCount() : -1;
                           editable = grid && grid->editTriggers() != QAbstractItemView::NoEditTriggers;
                           postedBeforeDialog = standIn.Records().size();
                           QAbstractButton* ok = test::FindButton(m, "OK");
                           ASSERT_TRUE(ok);
                           QTest::mouseClick(ok, Qt::LeftButton);
                       }});
    QTest::mouseClick(t.btSendDayAhead, Qt::LeftButton);

    const QString day = DateTimeToQDateTime(P.Day).date().toString(Qt::ISODate);
    EXPECT_EQ(titles, QStringList{"Block Bids - CHP trade - " + day}) << "one day with one block bid: one dialog";
    EXPECT_EQ(rows, 1);
    EXPECT_FALSE(editable);
    EXPECT_EQ(postedBeforeDialog, 1u) << "the day's plan goes out before its block bids are shown";
    const std::vector<QJsonObject> r = standIn.Records();
    // Stops the test here if nothing was posted, since r[0] is read next.
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r[0]["problems"].toArray().isEmpty());
    const QString plan = standIn.BodyFile(r[0], "plan");
    using test::XmlLint;
    // The paths match on local-name(), so they find the elements whatever namespace or prefix the
    // plan uses.
    EXPECT_EQ(XmlLint(plan, "string(//*[local-name()='TimeSeriesIdentification']/@v)"), "U1_Z05");
    // A day of 24 hours has 288 steps of five minutes; the 289th position falls on the following
    // midnight.
    EXPECT_EQ(XmlLint(plan, "count(//*[local-name()='Period']/*[local-name()='Interval'])"), "289");
    // The table's 2 MWh/h from midnight to noon, nothing after (5-minute positions).
    const auto at = [&](int Pos) {
        // An interval that does not exist gives an empty string, so a "0" below proves that the
        // position is there and holds zero.
        return XmlLint(plan, QStringLiteral("string(//*[local-name()='Interval'][*[local-name()='Position']/@v='%1']"
                                            "/*[local-name()='Quantity']/@v)")
                                 .arg(Pos));
    };
    EXPECT_EQ(at(1), "2");
    // Position 144 starts 143 * 5 = 715 minutes after midnight, at 11:55, and position 145 at
    // 12:00. The block bid also covers 11:55, yet the value stays 2: its amount of 5 is not added
    // to the plan.
    EXPECT_EQ(at(144), "2");
    EXPECT_EQ(at(145), "0");
    EXPECT_EQ(at(289), "0");
    // The local copy of the delivery, which answers the read-backs.
    const uint32_t uid = mk.TradedUnits().GetItems(0).Data.DayAheadUID;
    // The table name ends in the unit's day-ahead id. sqlite3 separates columns with "|" and puts
    // each row on its own line, so a second stored bid would break the comparison.
    EXPECT_EQ(Sqlite3(mk.SqlitePath, QStringLiteral("SELECT StartTimeStamp, EndTimeStamp, Price, Amount FROM BlockBid_%1;").arg(uid)),
              day + " 08:00:00|" + day + " 12:00:00|300|5");
    EXPECT_TRUE(DayAheadListed(sentBefore));
    EXPECT_TRUE(Messages().contains("Bids sent correctly")) << Messages().join(" | ").toStdString();
}

TEST_F(PartySending, CancelInTheBlockBidDialogLeavesTheLocalCopyWithoutTheDay)
{
    test::SoapStandIn standIn;
    ASSERT_TRUE(standIn.Started());
    standIn.SetConfig(QJsonObject{{"mk", QJsonObject{{"user", "planner"}, {"password", "mk-Pa55"}}}});
    auto& mk = examples::NewItem<TDataProviderMK>(Alt(), Providers(), 0, "TDataProviderMK", QStringLiteral("MK"));
    mk.WSURL = standIn.Url("/mk");
    mk.WSUser = "planner";
    mk.WSPass.SetClear("mk-Pa55");
    mk.SqlitePath = FDir + QStringLiteral("/mk.sqlite");
    TMKTradeUnitData& d = mk.TradedUnits().Add().Data;
    d.Name = "CHP";
    d.UnitCodeStr = "U1";
    d.BusinessType = "Z05";
    mk.EnsureProviders();
    SendThrough(mk, mk.TradedUnits().GetItems(0).Data.DayAheadUID);

    TkMarktBidProdTableForm& t = Table();
    ASSERT_TRUE(t.SelectTableType(kmttCalcDayAhead));
    test::DriveModals({SelectedDayOk(), [](QWidget* m) { test::ClickButton(m, "Cancel"); }});
    QTest::mouseClick(t.btSendDayAhead, Qt::LeftButton);
    // The plan was posted before the dialog opened, so Cancel does not hold it back; it only keeps
    // the day out of the local copy.
    EXPECT_EQ(standIn.Records().size(), 1u);
    const uint32_t uid = mk.TradedUnits().GetItems(0).Data.DayAheadUID;
    // No rows, or no table at all: the day stayed out of the copy.
    for (const char* table : {"BlockBid", "NoPrice"}) {
        // Both answers mean that nothing was stored. An empty answer, as when sqlite3 does not
        // run, fails the check.
        const QString rows = Sqlite3(mk.SqlitePath, QStringLiteral("SELECT count(*) FROM %1_%2;").arg(table).arg(uid));
        EXPECT_TRUE(rows == "0" || rows.contains("no such table")) << table << ": " << rows.toStdString();
    }
}

TEST_F(PartySending, EnergiDanmarkStopsWithItsNotImplementedMessage)
{
    // No address or server is set up, because the provider is expected to refuse before anything
    // is sent.
    auto& edk = examples::NewItem<TDataProviderEnergiDkWeb>(Alt(), Providers(), 0, "TDataProviderEnergiDkWeb",
                                                            QStringLiteral("Energi Danmark"));
    TEnergiDkTradeUnitData& d = edk.TradedUnits().Add().Data;
    d.Name = "CHP";
    d.UnitIdStr = "chp-id";
    edk.EnsureProviders();
    SendThrough(edk, edk.TradedUnits().GetItems(0).Data.DayAheadUID);

    TkMarktBidProdTableForm& t = Table();
    ASSERT_TRUE(t.SelectTableType(kmttCalcDayAhead));
    const int32_t sentBefore = Trading().Notifications().Count();
    // Only the period dialog is answered here: the error is expected before a block-bid dialog
    // would open.
    test::DriveModal(SelectedDayOk());
    QTest::mouseClick(t.btSendDayAhead, Qt::LeftButton);
    const QStringList told = Messages();
    bool shown = false;
    // Both parts must stand in the same message: the prefix for a failed delivery and the
    // provider's own reason.
    for (const QString& m : told)
        shown = shown || (m.startsWith("Error in delivering data: ") && m.contains("Delivery of data not implemented yet"));
    EXPECT_TRUE(shown) << told.join(" | ").toStdString();
    EXPECT_FALSE(told.contains("Bids sent correctly"));
    // A failed sending must not leave a notification that the bids were sent.
    EXPECT_FALSE(DayAheadListed(sentBefore));
}

}  // namespace
}  // namespace kx
