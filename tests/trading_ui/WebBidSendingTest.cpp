// "Send day-ahead bids" in the bid table of the district-heating plant as a trading
// project, with the CHP unit's day-ahead provider on the NEAS or the Volue web service
// (their stand-ins tests/providers/neas_standin.py and volue_standin.py on 127.0.0.1):
// the period dialog clicked, the service's calls in their order, the bids as the
// service keeps them, and the bids read back into the unit's planned day-ahead data.
#include "examples/PlantBuilding.h"
#include "foundation/axsDialogs.h"
#include "providers/web/DataProviderNEAS.h"
#include "providers/web/DataProviderVolue.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/providers/WsStandIn.h"
#include "tests/support/UiTestSupport.h"
#include "tests/trading_ui/BidTableFixture.h"
#include "trading/KmarktNotifications.h"
#include "trading/providers/DataProviderCalc.h"
#include "trading/ui/BidProdTableForm.h"

#include <QtTest/QTest>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

#include <gtest/gtest.h>

#include <functional>

namespace kx {
namespace {

class WebBidSending : public MainWindowFiles {
protected:
    void SetUp() override
    {
        MainWindowFiles::SetUp();
        FSavedMessage = std::move(OnShowMessageForm);
        FSavedMsgDlg = std::move(OnShowMsgDlgForm);
        OnShowMessageForm = nullptr;
        OnShowMsgDlgForm = nullptr;
        P = test::BuildTradingPlant(*FForm, Alt());
        ASSERT_NE(P.Unit, nullptr);
        THeadlessDialogs::Clear();
    }
    void TearDown() override
    {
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

    // The unit's day-ahead bids go to Provider's traded unit Item.
    void SendTo(const TDataProviderBaseData& Provider, uint32_t Item)
    {
        GetDataProviderCalc()->UpdateInternalData(0, 0);
        P.Unit->SetDayAheadProvider(Provider.UniqueID());
        P.Unit->FData.DayAheadProviderItem = Item;
        GetKaloriMarktDataCalc()->UpdateInternalData(0, 0);
    }

    // Clicks "Send day-ahead bids" and, in the period dialog, "Selected day" and Ok.
    void ClickSend()
    {
        if (!FTable) {
            FTable = std::make_unique<TkMarktBidProdTableForm>();
            FTable->resize(1200, 800);
            FTable->show();
            FTable->UpdateGridCols();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(FTable.get()));
            ASSERT_TRUE(FTable->SelectTableType(kmttCalcDayAhead));
        }
        ASSERT_TRUE(FTable->btSendDayAhead->isVisible());
        test::DriveModal([](QWidget* w) {
            for (QRadioButton* r : w->findChildren<QRadioButton*>())
                if (r->text() == QLatin1String("Selected day") && r->isVisible())
                    QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(8, r->height() / 2));
            QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("btOk")), Qt::LeftButton);
        });
        QTest::mouseClick(FTable->btSendDayAhead, Qt::LeftButton);
    }

    QStringList Messages() const
    {
        QStringList out;
        for (const TQelDialogRequest& r : THeadlessDialogs::Requests()) out << r.Msg;
        return out;
    }

    // The read back: the planned day's 2 MW until noon (the fixture had 1.25 all day)
    // and the block of 5 MW from 08 to 12 at 300.
    void ExpectReadBack(const char* Service)
    {
        const TTimeValue& a = P.Unit->PlannedDayAheadData.HourlyBids().Amount();
        EXPECT_DOUBLE_EQ(a.Value(P.Day + 0.5 / 24), 2) << Service;
        EXPECT_DOUBLE_EQ(a.Value(P.Day + 11.5 / 24), 2) << Service;
        EXPECT_DOUBLE_EQ(a.Value(P.Day + 12.5 / 24), 0) << Service;
        EXPECT_DOUBLE_EQ(a.Value(P.Day + 23.5 / 24), 0) << Service;
        const TDayAheadBlockBids& b = P.Unit->PlannedDayAheadData.BlockBids();
        ASSERT_EQ(b.Count(), 1) << Service;
        EXPECT_DOUBLE_EQ(b.GetItems(0).Amount(), 5) << Service;
        EXPECT_DOUBLE_EQ(b.GetItems(0).Price(), 300) << Service;
        EXPECT_NEAR(b.GetItems(0).StartTime(), P.Day + 8 / 24.0, 1e-6) << Service;
        EXPECT_NEAR(b.GetItems(0).EndTime(), P.Day + 12 / 24.0, 1e-6) << Service;
        EXPECT_TRUE(Messages().contains("Bids sent correctly")) << Service << ": " << Messages().join('|').toStdString();
        bool listed = false;
        for (int32_t i = 0; i < Trading().Notifications().Count(); ++i)
            listed = listed || Trading().Notifications().Items(i)->TypeGuid() == QLatin1String(KmarktTypeGuids::DayAheadSent);
        EXPECT_TRUE(listed) << Service;
    }

    test::TTradingPlant P;
    std::unique_ptr<TkMarktBidProdTableForm> FTable;
    TOnShowMessageForm FSavedMessage;
    TOnShowMsgDlgForm FSavedMsgDlg;
};

QStringList Paths(const test::WsStandIn& S, bool WithMethod)
{
    QStringList out;
    for (const QJsonValue& c : S.Calls()) {
        const QJsonObject o = c.toObject();
        out << (WithMethod ? o["method"].toString() + " " : QString()) + o["path"].toString().section('?', 0, 0);
    }
    return out;
}

// NEAS: a unit bidding price-independently asks no price steps: the login, the unit's
// bids of the day, one post of the day's bids as "Spot" bids (00-12 up at 2 MW) and the
// block; then the read back.
TEST_F(WebBidSending, ADayAheadSendingReachesTheNeasServiceInOrderAndReadsTheBidsBack)
{
    test::WsStandIn server("neas_standin.py");
    server.Configure({});
    auto& neas = examples::NewItem<TDataProviderNEAS>(Alt(), Providers(), 0, "TDataProviderNEAS", QStringLiteral("NEAS"));
    neas.SetWSURL(server.Url("/"));
    neas.SetWSUser(test::WsUser);
    neas.SetWSPass(test::WsPass);
    neas.SetSiteId("S1");
    TNEASTradeUnitItem& item = neas.TradedUnits().Add();
    item.Name = "CHP";
    item.UnitIdStr = "U7";
    neas.EnsureProviders();
    SendTo(neas, item.DayAheadUID);
    // The morning before the shown day, before the 11:30 deadline.
    SimulatedNow = P.Day - 1 + 9 / 24.0;
    ClickSend();

    const QStringList paths = Paths(server, false);
    ASSERT_GE(paths.size(), 3) << paths.join(' ').toStdString();
    EXPECT_EQ(paths.mid(0, 3), (QStringList{"/auth/token", "/v1/units/U7/bids", "/v1/bids"}))
        << paths.join(' ').toStdString();
    // Then only reads: the bids of the unit.
    EXPECT_GT(paths.size(), 3);
    for (const QString& p : paths.mid(3)) EXPECT_TRUE(p == "/auth/token" || p == "/v1/units/U7/bids") << p.toStdString();
    QStringList kinds;
    for (const QJsonValue& v : server.Record()["bids"].toObject()["U7"].toArray()) {
        const QJsonObject b = v.toObject();
        kinds << QStringLiteral("%1 %2 %3").arg(b["BidType"].toObject()["Name"].toString(), b["MarketDirection"].toString())
                     .arg(b["TotalQuantityMw"].toDouble());
    }
    ASSERT_EQ(kinds.size(), 13) << kinds.join('|').toStdString();
    for (int h = 0; h < 12; ++h) EXPECT_EQ(kinds[h], "Spot up 2") << h;
    EXPECT_EQ(kinds[12], "Block up 5");
    ExpectReadBack("NEAS");
}

// Volue: the login, the day's plans read, the bid plan posted, the production plan put;
// then the read back.
TEST_F(WebBidSending, ADayAheadSendingReachesTheVolueServiceInOrderAndReadsTheBidsBack)
{
    test::WsStandIn server("volue_standin.py");
    server.Configure({});
    auto& volue = examples::NewItem<TDataProviderVolue>(Alt(), Providers(), 0, "TDataProviderVolue", QStringLiteral("Volue"));
    volue.SetWSURL(server.Url("/"));
    volue.SetWSUser(test::WsUser);
    volue.SetWSPass(test::WsPass);
    volue.SetPriceArea("DK1");
    TVolueTradeUnitItem& item = volue.TradedUnits().Add();
    item.Name = "CHP";
    item.PlantIdStr = "P1";
    volue.EnsureProviders();
    SendTo(volue, item.DayAheadUID);
    // Before the 10:30 deadline.
    SimulatedNow = P.Day - 1 + 10 / 24.0;
    ClickSend();

    const QString day = DateTimeToQDateTime(P.Day).date().toString("yyyyMMdd");
    const QString plans = "/api/plants/P1/plans/" + day;
    const QStringList asked = Paths(server, true);
    ASSERT_GE(asked.size(), 4) << asked.join('|').toStdString();
    EXPECT_EQ(asked.mid(0, 4), (QStringList{"POST /login", "GET " + plans, "POST " + plans, "PUT " + plans}))
        << asked.join('|').toStdString();
    for (const QString& a : asked.mid(4)) EXPECT_TRUE(a == "POST /login" || a == "GET " + plans) << a.toStdString();
    const QJsonArray stored = server.Record()["plans"].toObject()["P1/" + day].toArray();
    QStringList classes;
    for (const QJsonValue& v : stored) classes << v.toObject()["classOf"].toString();
    EXPECT_EQ(classes, (QStringList{"BidPlanDTO", "ProductionPlanDTO"}));
    ExpectReadBack("Volue");
}

// A refused NEAS login passes out of the delivery: the sending shows it as its error,
// the trading window stays, and nothing is posted, listed or read back.
TEST_F(WebBidSending, ARefusedNeasLoginIsTheSendingsErrorAndNothingIsPosted)
{
    test::WsStandIn server("neas_standin.py");
    server.Configure({});
    auto& neas = examples::NewItem<TDataProviderNEAS>(Alt(), Providers(), 0, "TDataProviderNEAS", QStringLiteral("NEAS"));
    neas.SetWSURL(server.Url("/"));
    neas.SetWSUser(test::WsUser);
    neas.SetWSPass(QStringLiteral("wrong"));
    TNEASTradeUnitItem& item = neas.TradedUnits().Add();
    item.Name = "CHP";
    item.UnitIdStr = "U7";
    neas.EnsureProviders();
    SendTo(neas, item.DayAheadUID);
    SimulatedNow = P.Day - 1 + 9 / 24.0;
    const int32_t listedBefore = Trading().Notifications().Count();
    ClickSend();
    EXPECT_EQ(Paths(server, false), QStringList{"/auth/token"});
    EXPECT_TRUE(Messages().contains("Error in delivering data: NEAS: HTTP POST request returned errorcode: 400"))
        << Messages().join('|').toStdString();
    EXPECT_FALSE(Messages().contains("Bids sent correctly"));
    // Listed as a failed sending only.
    ASSERT_EQ(Trading().Notifications().Count(), listedBefore + 1);
    EXPECT_EQ(Trading().Notifications().Items(listedBefore)->TypeGuid(), QLatin1String(KmarktTypeGuids::SendingFailed));
    EXPECT_DOUBLE_EQ(P.Unit->PlannedDayAheadData.HourlyBids().Amount().Value(P.Day + 13.5 / 24), 1.25);
    EXPECT_TRUE(FTable->isVisible());
}

// After Volue's 10:30 the shown next day is refused with the deadline and nothing
// reaches the service.
TEST_F(WebBidSending, AfterTheVolueDeadlineTheNextDayIsRefusedAndNothingIsSent)
{
    test::WsStandIn server("volue_standin.py");
    server.Configure({});
    auto& volue = examples::NewItem<TDataProviderVolue>(Alt(), Providers(), 0, "TDataProviderVolue", QStringLiteral("Volue"));
    volue.SetWSURL(server.Url("/"));
    volue.SetWSUser(test::WsUser);
    volue.SetWSPass(test::WsPass);
    TVolueTradeUnitItem& item = volue.TradedUnits().Add();
    item.Name = "CHP";
    item.PlantIdStr = "P1";
    volue.EnsureProviders();
    SendTo(volue, item.DayAheadUID);
    SimulatedNow = P.Day - 1 + 10.75 / 24.0;
    ClickSend();
    EXPECT_EQ(Paths(server, true), QStringList{});
    bool refused = false;
    for (const QString& m : Messages()) refused = refused || m.startsWith("Day-ahead bids can not be send after the dead line of: ");
    EXPECT_TRUE(refused) << Messages().join('|').toStdString();
}

}  // namespace
}  // namespace kx
