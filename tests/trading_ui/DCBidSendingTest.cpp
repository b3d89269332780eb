// "Send day-ahead bids" of the bid table with the traded unit's day-ahead bids going to
// DC's SQL Server procedures: the TDS stand-in records what the button and the period
// dialog make the provider send.
#include "foundation/axsDialogs.h"
#include "providers/sql/DCSQLHandler.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/providers/TdsStandIn.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"
#include "tests/trading_ui/BidTableFixture.h"
#include "trading/KmarktNotifications.h"
#include "trading/providers/DataProviderCalc.h"
#include "trading/ui/BidProdTableForm.h"

#include <QtTest/QTest>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

#include <gtest/gtest.h>

namespace kx {
namespace {

QJsonObject DcStatus(const char* Match)
{
    return QJsonObject{{"match", Match}, {"output", "SUCCES"}};
}

// DC answers every insert with its "SUCCES" and holds no bids to read back.
QJsonArray DcCanned()
{
    const auto rows = [](const char* Match, QJsonArray Columns) {
        return QJsonObject{{"match", Match}, {"columns", Columns}, {"rows", QJsonArray{}}};
    };
    return QJsonArray{
        DcStatus("[spInsertSpotProductions]"),
        DcStatus("[spInsertBlockBids]"),
        rows("[spGetSpotProductions]", {QJsonArray{"PeriodBeginUTC", "datetime"}, QJsonArray{"Volume", "float"}}),
        rows("[spGetBlockBids]", {QJsonArray{"DeliveryBeginUTC", "datetime"}, QJsonArray{"DeliveryEndUTC", "datetime"},
                                  QJsonArray{"Volume", "float"}, QJsonArray{"Price", "float"}}),
    };
}

class DCBidSending : public MainWindowFiles {
protected:
    DCBidSending() : FServer("kx", "pw", DcCanned()) {}
    void SetUp() override
    {
        MainWindowFiles::SetUp();
        FSavedMessage = std::move(OnShowMessageForm);
        FSavedMsgDlg = std::move(OnShowMsgDlgForm);
        OnShowMessageForm = nullptr;
        OnShowMsgDlgForm = nullptr;
        P = test::BuildTradingPlant(*FForm, Alt());
        ASSERT_NE(P.Unit, nullptr);
        ASSERT_TRUE(FServer.Started());
        TKVSubData& providers = examples::ExtCondGroup(Alt(), "TDataProviderBaseBaseData");
        Dc = &examples::NewItem<TDataProviderDC>(Alt(), providers, 0, "TDataProviderDC", QStringLiteral("DC"));
        Dc->SetURL(FServer.Server());
        Dc->SetDatabase("dc");
        Dc->SetUser("kx");
        Dc->SetPass("pw");
        Dc->SetPlantName("Plant");
        Dc->SetUnitName("CHP1");
        GetDataProviderCalc()->UpdateInternalData(0, 0);
        P.Unit->SetDayAheadProvider(Dc->UniqueID());
        P.Unit->FData.DayAheadProviderItem = Dc->DayAheadItems().GetItems(0).UID();
        GetKaloriMarktDataCalc()->UpdateInternalData(0, 0);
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
    // Clicks "Send day-ahead bids" and answers the period dialog with "Selected day" and Button.
    void Send(const char* Button)
    {
        test::DriveModal([Button](QWidget* w) {
            for (QRadioButton* r : w->findChildren<QRadioButton*>())
                if (r->text() == QLatin1String("Selected day") && r->isVisible())
                    QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(8, r->height() / 2));
            QTest::mouseClick(w->findChild<QPushButton*>(QLatin1String(Button)), Qt::LeftButton);
        });
        QTest::mouseClick(Table().btSendDayAhead, Qt::LeftButton);
    }
    // The calls of one procedure, each as its parameters' values in order.
    QList<QJsonArray> Calls(const QString& Procedure) const
    {
        QList<QJsonArray> out;
        for (const auto& r : FServer.Records("rpc")) {
            if (r.toObject()["name"].toString() != Procedure) continue;
            QJsonArray v;
            for (const auto& p : r.toObject()["params"].toArray()) v.append(p.toObject()["value"]);
            out << v;
        }
        return out;
    }
    static QStringList Messages()
    {
        QStringList out;
        for (const TQelDialogRequest& r : THeadlessDialogs::Requests()) out << r.Msg;
        return out;
    }

    test::TdsStandIn FServer;
    test::TTradingPlant P;
    TDataProviderDC* Dc = nullptr;
    std::unique_ptr<TkMarktBidProdTableForm> FTable;
    TOnShowMessageForm FSavedMessage;
    TOnShowMsgDlgForm FSavedMsgDlg;
};

// The shown day's bids reach DC as its two inserts: the hourly amounts (2 MW until noon)
// as 24 lines and the block of 5 MW at 300 from 08 to 12 as hours 9-12, each with the
// day, the plant as sender, DC as receiver, unit and currency; then the sending reads
// DC's bids back and is listed.
TEST_F(DCBidSending, TheSendButtonDeliversTheShownDayToDCsProcedures)
{
    SimulatedNow = P.Day - 1 + 9 / 24.0;  // the morning before: in time
    ASSERT_TRUE(Table().SelectTableType(kmttCalcDayAhead));
    ASSERT_TRUE(Table().btSendDayAhead->isVisible());
    const int32_t listedBefore = Trading().Notifications().Count();

    // Cancel in the period dialog: DC is not even logged into.
    Send("btCancel");
    EXPECT_TRUE(FServer.Records("login").isEmpty());
    EXPECT_TRUE(FServer.Records("rpc").isEmpty());

    Send("btOk");
    EXPECT_TRUE(Messages().contains("Bids sent correctly")) << Messages().join('|').toStdString();
    const QString day = DateTimeToQDateTime(P.Day).date().toString(Qt::ISODate);
    const auto spot = Calls("spInsertSpotProductions");
    ASSERT_EQ(spot.size(), 1);
    ASSERT_EQ(spot[0].size(), 7);
    EXPECT_EQ(spot[0][0], day);
    EXPECT_EQ(spot[0][1], "Plant");
    EXPECT_EQ(spot[0][2], "DC");
    EXPECT_EQ(spot[0][3], "MW");
    EXPECT_EQ(spot[0][4], "DKK");
    QString hours;
    for (int h = 1; h <= 24; ++h) hours += QStringLiteral("CHP1;%1;%2;-1500;").arg(h).arg(h <= 12 ? 2 : 0);
    EXPECT_EQ(spot[0][5].toString(), hours);

    const auto blocks = Calls("spInsertBlockBids");
    ASSERT_EQ(blocks.size(), 1);
    ASSERT_EQ(blocks[0].size(), 7);
    EXPECT_EQ(blocks[0][0], day);
    EXPECT_EQ(blocks[0][1], "Plant");
    EXPECT_EQ(blocks[0][2], "DC");
    EXPECT_EQ(blocks[0][5], "CHP1;9-12;5;300;");

    // The read-back asks DC's side for the plant's day.
    EXPECT_FALSE(Calls("spGetSpotProductions").isEmpty());
    for (const auto& login : FServer.Records("login")) EXPECT_EQ(login.toObject()["user"], "kx");
    bool listed = false;
    for (int32_t i = listedBefore; i < Trading().Notifications().Count(); ++i)
        listed = listed || Trading().Notifications().Items(i)->TypeGuid() == QLatin1String(KmarktTypeGuids::DayAheadSent);
    EXPECT_TRUE(listed);
}

// Past DC's own 10:30 deadline (yet before the provider's 10:50 closing, so the table
// lets the sending start) DC is not called, and the user is told the deadline, not success.
TEST_F(DCBidSending, PastDCsDeadlineNothingIsInsertedAndTheErrorIsShown)
{
    SimulatedNow = P.Day - 1 + 10 / 24.0 + 40 / 1440.0;
    ASSERT_TRUE(Table().SelectTableType(kmttCalcDayAhead));
    Send("btOk");
    EXPECT_TRUE(Calls("spInsertSpotProductions").isEmpty());
    EXPECT_TRUE(Calls("spInsertBlockBids").isEmpty());
    EXPECT_FALSE(Messages().contains("Bids sent correctly"));
    bool told = false;
    for (const QString& m : Messages())
        told = told || (m.startsWith("Error in delivering data: ") && m.contains("Deadline (") && m.contains("exceeded"));
    EXPECT_TRUE(told) << Messages().join('|').toStdString();
}

}  // namespace
}  // namespace kx
