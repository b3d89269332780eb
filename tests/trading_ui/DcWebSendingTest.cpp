// "Send day-ahead bids" of the bid table with two traded units on the DC web provider,
// clicked as a person clicks it (the button, then the period dialog's "Selected day" and
// OK), against the stand-in of the DC web service: what reaches the service in which
// order, the accepted bids coming back into the offered bands, and a refused login.
#include "foundation/axsDialogs.h"
#include "providers/web/DcWsProvider.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/providers/DcWsStandIn.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"
#include "tests/trading_ui/BidTableFixture.h"
#include "examples/PlantBuilding.h"
#include "trading/KmarktNotifications.h"
#include "trading/providers/DataProviderCalc.h"
#include "trading/ui/BidProdTableForm.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QTest>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

#include <gtest/gtest.h>

namespace kx {
namespace {

const QString User = QStringLiteral("trader");
const QString Pass = QStringLiteral("Web-Pa55word!");
constexpr double Hour = 1.0 / 24;

QJsonObject Step(int Index, double Eur) { return QJsonObject{{"priceIndex", Index}, {"priceEuro", QJsonObject{{"value", Eur}}}}; }

QJsonObject ServiceConfig(const QString& Password)
{
    return QJsonObject{{"users", QJsonObject{{User, Password}}},
                       {"steps", QJsonObject{{"DK1", QJsonArray{Step(3, 60), Step(1, 20), Step(2, 40)}}}}};
}

class DcWebSending : public MainWindowFiles {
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
        ASSERT_TRUE(FService.Started());
        // The DC web provider below "Data providers" with the two traded units named.
        TKVSubData& providers = examples::ExtCondGroup(Alt(), "TDataProviderBaseBaseData");
        Dc = &examples::NewItem<TDataProviderDcWeb>(Alt(), providers, 0, "TDataProviderDcWeb", QStringLiteral("DC"));
        Dc->FData.WSURL = FService.Url();
        Dc->FData.WSUser = User;
        Dc->FData.WSPass.SetClear(Pass);
        for (const QString& name : {QStringLiteral("A"), QStringLiteral("B")}) {
            TDcTradeUnitItem& item = Dc->TradedUnits().Add();
            item.FData.Name = name;
            item.FData.UnitIdStr = QStringLiteral("id-") + name;
        }
        Dc->EnsureProviders();
        GetDataProviderCalc()->UpdateInternalData(0, 0);
        // A: the fixture's unit with its hourly amounts and block; B: price-dependent,
        // selling 10 MW at 200 DKK in the morning and buying 10 MW afterwards.
        B = test::AddTradedUnitItem(Alt(), QStringLiteral("B trade"));
        ASSERT_NE(B, nullptr);
        B->SetDayAheadBidType(kmDABPriceDep);
        for (int h = 0; h < 24; ++h)
            B->CalcDayAheadData.HourlyBids().Amount().InsertTimeValue(P.Day + h * Hour, h < 12 ? 10 : -10);
        B->CalcDayAheadData.HourlyBids().Price().InsertTimeValue(P.Day, 200);
        P.Unit->SetDayAheadProvider(Dc->UniqueID());
        P.Unit->FData.DayAheadProviderItem = Dc->TradedUnits().GetItems(0).FData.DayAheadUID;
        B->SetDayAheadProvider(Dc->UniqueID());
        B->FData.DayAheadProviderItem = Dc->TradedUnits().GetItems(1).FData.DayAheadUID;
        GetKaloriMarktDataCalc()->UpdateInternalData(0, 0);
        // The morning before the shown day: before the deadline of 10:59.
        SimulatedNow = P.Day - 1 + 9 * Hour;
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

    TkMarktBidProdTableForm& Table()
    {
        if (!FTable) {
            FTable = std::make_unique<TkMarktBidProdTableForm>();
            FTable->resize(1200, 800);
            FTable->show();
            FTable->UpdateGridCols();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(FTable.get()));
        }
        return *FTable;
    }
    // The send button clicked, the period dialog answered with "Selected day" and OK.
    void ClickSendDayAhead()
    {
        TkMarktBidProdTableForm& t = Table();
        ASSERT_TRUE(t.SelectTableType(kmttCalcDayAhead));
        ASSERT_TRUE(t.btSendDayAhead->isVisible());
        test::DriveModal([](QWidget* w) {
            for (QRadioButton* r : w->findChildren<QRadioButton*>())
                if (r->text() == QLatin1String("Selected day") && r->isVisible())
                    QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(8, r->height() / 2));
            QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("btOk")), Qt::LeftButton);
        });
        QTest::mouseClick(t.btSendDayAhead, Qt::LeftButton);
    }
    QStringList Messages() const
    {
        QStringList out;
        for (const TQelDialogRequest& r : THeadlessDialogs::Requests()) out << r.Msg;
        return out;
    }
    QJsonObject PutBody(const QString& UnitId) const
    {
        for (const QJsonValue& c : FService.Calls())
            if (c["method"].toString() == "PUT" && c["path"].toString().contains("/" + UnitId + "/"))
                return QJsonDocument::fromJson(c["body"].toString().toUtf8()).object();
        return {};
    }

    test::DcWsStandIn FService;
    test::TTradingPlant P;
    TDataProviderDcWeb* Dc = nullptr;
    TKmTradedUnit* B = nullptr;
    std::unique_ptr<TkMarktBidProdTableForm> FTable;
    TOnShowMessageForm FSavedMessage;
    TOnShowMsgDlgForm FSavedMsgDlg;
};

TEST_F(DcWebSending, TwoUnitsReachTheServiceInOrderAndTheAcceptedBidsComeBackIntoTheOfferedBands)
{
    FService.Configure(ServiceConfig(Pass));
    ClickSendDayAhead();
    EXPECT_TRUE(Messages().contains("Bids sent correctly")) << Messages().join(" | ").toStdString();
    const QString day = DateTimeToQDateTime(P.Day).date().toString(Qt::ISODate);
    // Per unit a login (B, price-dependent, also reads the price steps), then one login
    // for the documents of both units in the units' order, then the results unit by unit
    // (its spot, price-limitation and block bids).
    const QString a = "unitPlans/units/id-A/deliveryDates/" + day, b = "unitPlans/units/id-B/deliveryDates/" + day;
    EXPECT_EQ(FService.Requests(),
              QStringList({"POST authentication/login", "POST authentication/login",
                           "GET marketData/prices/power/priceLimitationSteps", "POST authentication/login",
                           "PUT " + a, "PUT " + b, "POST authentication/login", "GET " + a, "GET " + a, "GET " + a,
                           "POST authentication/login", "GET " + b, "GET " + b, "GET " + b}));
    for (const QJsonValue& c : FService.Calls()) {
        EXPECT_FALSE(c["query"].toVariant().toString().contains(Pass));
        if (c["path"].toString() != "authentication/login") {
            EXPECT_EQ(test::CallHeader(c, "token"), "tok-" + User) << c["path"].toString().toStdString();
        }
    }
    // A's document: its twelve hours of 2 MW and its block at 300; B's: price-limitation bids.
    const QJsonObject docA = PutBody("id-A"), docB = PutBody("id-B");
    EXPECT_EQ(docA["spotBids"].toArray().size(), 12);
    ASSERT_EQ(docA["blockBids"].toArray().size(), 1);
    EXPECT_EQ(docA["blockBids"][0]["price"]["value"].toString(), "300.00");
    EXPECT_EQ(docB["spotBids"].toArray(), QJsonArray());
    const QJsonArray lim = docB["priceLimitationBids"].toArray();
    ASSERT_EQ(lim.size(), 24);
    EXPECT_EQ(lim[0]["effect"]["direction"].toString(), "Up");
    EXPECT_EQ(lim[23]["effect"]["value"].toString(), "-10.00");

    // The offered bands hold what the service accepted: the old offered 1.25 MW is gone.
    const TDayAheadData& offA = P.Unit->PlannedDayAheadData;
    const TDayAheadData& offB = B->PlannedDayAheadData;
    for (int h = 0; h < 24; ++h) {
        const TDateTime t = P.Day + h * Hour + 1.0 / SecsPerDay;
        EXPECT_DOUBLE_EQ(offA.HourlyBids().Amount().Value(t), h < 12 ? 2 : 0) << h;
        EXPECT_DOUBLE_EQ(offB.HourlyBids().Amount().Value(t), h < 12 ? 10 : -10) << h;
        // The step's EUR price in DKK: 40 or 20 EUR at 7.45.
        EXPECT_DOUBLE_EQ(offB.HourlyBids().Price().Value(t), h < 12 ? 298 : 149) << h;
    }
    ASSERT_EQ(offA.BlockBids().Count(), 1);
    EXPECT_DOUBLE_EQ(offA.BlockBids().GetItems(0).Price(), 300);
    EXPECT_DOUBLE_EQ(offA.BlockBids().GetItems(0).Amount(), 5);
    EXPECT_NEAR(offA.BlockBids().GetItems(0).StartTime(), P.Day + 8 * Hour, 1e-9);
    EXPECT_NEAR(offA.BlockBids().GetItems(0).EndTime(), P.Day + 12 * Hour, 1e-9);
}

TEST_F(DcWebSending, ARefusedLoginShowsTheServicesMessageAndNoPassword)
{
    FService.Configure(ServiceConfig(QStringLiteral("another-password")));
    const int32_t sentBefore = GetKaloriMarktDataCalc()->Data()->Notifications().Count();
    ClickSendDayAhead();
    const QString shown = Messages().join(QLatin1Char('\n'));
    EXPECT_TRUE(shown.contains("Error in delivering data: DC: Login error: Invalid username or password"))
        << shown.toStdString();
    EXPECT_FALSE(shown.contains(Pass));
    EXPECT_FALSE(shown.contains("Bids sent correctly"));
    // Refused at the first unit: nothing sent, the failure listed (not as sent), the
    // offered bands kept.
    EXPECT_EQ(FService.Requests(), QStringList({"POST authentication/login"}));
    const TKmarktNotifications& notes = GetKaloriMarktDataCalc()->Data()->Notifications();
    ASSERT_EQ(notes.Count(), sentBefore + 1);
    EXPECT_EQ(notes.Items(sentBefore)->TypeGuid(), QLatin1String(KmarktTypeGuids::SendingFailed));
    EXPECT_DOUBLE_EQ(P.Unit->PlannedDayAheadData.HourlyBids().Amount().Value(P.Day + 3 * Hour), 1.25);
}

}  // namespace
}  // namespace kx
