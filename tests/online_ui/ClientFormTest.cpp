#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>

#include "foundation/QELDataProtection.h"
#include "foundation/WebApiAuth.h"
#include "online/client/OnlineDataService.h"
#include "online/ui/ClientForm.h"
#include "online/ui/OnlineUi.h"
#include "shell/ui/OptionsForm.h"
#include "foundation/ui/FoundationUi.h"
#include "foundation/ui/ShowStatusFrm.h"
#include "tests/online/OnlineStandIn.h"
#include "tests/support/SpoilingProxy.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>

namespace kx::test {
namespace {

class ClientFormTest : public OnlineFixture {};

TEST_F(ClientFormTest, ShowsTheConnectionAndTheProxyControlsFollowTheirCheckBox)
{
    Reg->AXWriteString("Map", "OnlineData_ProxyLogin_1", "anna");
    WriteOnlineProxyPassword("s3cret");
    TClientForm f;
    EXPECT_EQ(f.windowTitle(), "QEL Online Data Client");
    EXPECT_EQ(f.eServer->text(), Server->Url());
    EXPECT_EQ(f.cbAccessType->count(), 4);
    EXPECT_EQ(f.cbAccessType->itemText(3), "atPreconfig_with_no_autoproxy");
    EXPECT_TRUE(f.cbUseCompression->isChecked());
    EXPECT_EQ(f.lProxyLogin->text(), "anna");
    EXPECT_EQ(f.lProxyPassword->text(), "s3cret");
    EXPECT_EQ(f.lProxyPassword->echoMode(), QLineEdit::Password);
    ASSERT_TRUE(f.cbUseProxy->isChecked());
    EXPECT_TRUE(f.lProxyLogin->isEnabled());
    f.show();
    QTest::mouseClick(f.cbUseProxy, Qt::LeftButton, {}, QPoint(5, f.cbUseProxy->height() / 2));
    EXPECT_FALSE(f.cbUseProxy->isChecked());
    EXPECT_FALSE(f.lProxyLogin->isEnabled());
    EXPECT_FALSE(f.lProxyPassword->isEnabled());
    EXPECT_FALSE(f.Label1->isEnabled());
    EXPECT_EQ(f.lProxyLogin->text(), "anna");
}

TEST_F(ClientFormTest, ASuccessfulTestSavesAndAFailedOneKeepsTheSavedSettings)
{
    Server->Configure({{"validate", QJsonArray{true, "pong"}}});
    TClientForm f;
    f.show();
    f.eServer->setFocus();
    f.eServer->selectAll();
    QTest::keyClicks(f.eServer, Server->Url());  // typed again: the same address
    f.cbAccessType->setCurrentIndex(1);
    f.lProxyLogin->setText("bob");
    // Long enough that the sealed text (random each time) cannot hold it by chance, as it
    // could hold a two-letter one.
    f.lProxyPassword->setText("pw-Proxy-3");
    QTest::mouseClick(f.Button1, Qt::LeftButton);
    EXPECT_TRUE(f.meErrorList->toPlainText().startsWith("Success. Server response: pong"));
    EXPECT_EQ(Reg->AXReadInteger("Map", "OnlineData_AccessType_2", -1, false), 1);
    EXPECT_EQ(Reg->AXReadString("Map", "OnlineData_ProxyLogin_1", "", false), "bob");
    EXPECT_EQ(ReadOnlineProxyPassword(), "pw-Proxy-3");
    EXPECT_FALSE(Reg->AXReadString("Map", kProxyPasswordSealed, "", false).contains("pw-Proxy-3"));

    // The server says no: nothing saved, the channel back to the saved settings.
    Server->Configure({{"validate", QJsonArray{false, "go away"}}});
    f.eServer->setText(Server->Url("/other"));
    f.cbAccessType->setCurrentIndex(2);
    QTest::mouseClick(f.Button1, Qt::LeftButton);
    EXPECT_TRUE(f.meErrorList->toPlainText().startsWith("FAILED\nFailed with response: go away\nSuccess."));
    EXPECT_EQ(Reg->AXReadString("Map", "OnlineDataNew_URL", "", false), Server->Url());
    EXPECT_EQ(Reg->AXReadInteger("Map", "OnlineData_AccessType_2", -1, false), 1);
    EXPECT_EQ(GetROCompModule()->Channel().TargetUrl, Server->Url());
    EXPECT_EQ(GetROCompModule()->Channel().AccessType, 1);

    // No server there: the exception's text, nothing saved.
    f.eServer->setText("http://127.0.0.1:1/BIN");
    QTest::mouseClick(f.Button1, Qt::LeftButton);
    EXPECT_TRUE(f.meErrorList->toPlainText().startsWith("FAILED\nException: "));
    EXPECT_EQ(Reg->AXReadString("Map", "OnlineDataNew_URL", "", false), Server->Url());
    EXPECT_EQ(GetROCompModule()->Channel().TargetUrl, Server->Url());
}

// "Test and save" against a server that trickles (a byte a second): the call runs beside the
// window, whose event loop keeps running; the status window comes up with Abort; the time limit
// ends the test naming the host and the limit, or a click on Abort ends it at once; nothing is
// saved. (It once held the window 55 s, with no status and no Abort.)
TEST_F(ClientFormTest, ATricklingServerIsWaitedForBesideTheWindowUntilItsLimitOrAbort)
{
    RegisterFoundationUi();
    Reg->AXWriteInteger("OnlineData", "DownloadTimeLimitSeconds", 2);
    const SpoilingProxy trickling(Server->Port(), QStringLiteral("trickle"), QStringLiteral("(?!)"));
    TClientForm f;
    f.show();
    for (const bool abort : {false, true}) {
        SCOPED_TRACE(abort ? "Abort" : "the time limit");
        if (abort) Reg->AXWriteInteger("OnlineData", "DownloadTimeLimitSeconds", 300);
        f.eServer->setText(trickling.Url() + "/BIN");
        f.meErrorList->clear();
        int ticks = 0;
        bool abortShown = false;
        QElapsedTimer sinceAbort;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            ++ticks;
            auto* status = dynamic_cast<TStatusMsgForm*>(&GetStatusMsg()->Window());
            if (!status || !status->isVisible() || !status->Button1->isVisible() || abortShown) return;
            abortShown = true;
            if (!abort) return;
            sinceAbort.start();
            QTest::mouseClick(status->Button1, Qt::LeftButton);
        });
        watch.start(50);
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        const qint64 took = clock.elapsed();
        watch.stop();
        EXPECT_GE(ticks, took / 50 / 4) << "the window stood still for " << took << " ms";
        EXPECT_TRUE(abortShown);
        const QString log = f.meErrorList->toPlainText();
        EXPECT_TRUE(log.startsWith("FAILED\nException: ")) << log.toStdString();
        if (abort) {
            ASSERT_TRUE(sinceAbort.isValid());
            EXPECT_LT(sinceAbort.elapsed(), 2000);
            EXPECT_TRUE(log.contains("The call to the online-data server 127.0.0.1 was aborted")) << log.toStdString();
        } else {
            EXPECT_LT(took, 5000);
            EXPECT_TRUE(log.contains("127.0.0.1 did not finish its answer within the time limit of 2 s.")) << log.toStdString();
        }
        EXPECT_EQ(Reg->AXReadString("Map", "OnlineDataNew_URL", "", false), Server->Url());
    }
    UnregisterFoundationUi();
}

TEST_F(ClientFormTest, TheOptionsWindowShowsTheOnlineDataPageOnlyWithTheClient)
{
    {
        TOptionsForm without(nullptr, nullptr);
        EXPECT_FALSE(without.OptionsTabsheet->isTabVisible(2));
    }
    RegisterOnlineUi();
    TOptionsForm with(nullptr, nullptr);
    UnregisterOnlineUi();
    EXPECT_TRUE(with.OptionsTabsheet->isTabVisible(2));
    EXPECT_EQ(with.OptionsTabsheet->tabText(2), "Online Data");
    EXPECT_NE(with.OptionsTabsheet->widget(2)->findChild<QPushButton*>("Button1"), nullptr);
}

TEST_F(ClientFormTest, TheWebApiTokenTypedIsKeptSealedAndAnOlderClearOneStillReads)
{
    const QString token = QStringLiteral("5c1d4e0a-7f3b-4a92-9d1e-2b8c6f0a1e37");
    // Written in clear by an older version: still sent, and shown masked.
    Reg->AXWriteString("OnlineData", "OnlineDataAuthToken", token);
    {
        TClientForm f;
        EXPECT_EQ(f.eWebApiToken->text(), token);
        EXPECT_EQ(f.eWebApiToken->echoMode(), QLineEdit::Password);
    }
    EXPECT_EQ(OnlineDataAuthToken(), token);

    Reg->AXWriteString("OnlineData", "OnlineDataAuthToken", "");
    TClientForm f;
    f.show();
    f.eWebApiToken->setFocus();
    QTest::keyClicks(f.eWebApiToken, token);
    QTest::keyClick(f.eWebApiToken, Qt::Key_Return);
    const QString stored = Reg->AXReadString("OnlineData", "OnlineDataAuthToken", "", false);
    EXPECT_TRUE(IsProtectedUserSecret(stored)) << stored.toStdString();
    EXPECT_FALSE(stored.contains(token.left(8)));
    EXPECT_EQ(OnlineDataAuthToken(), token);

    // A value that does not open (another user's key) is no token at all, never sent as it stands.
    Reg->AXWriteString("OnlineData", "OnlineDataAuthToken", "KXP1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    EXPECT_EQ(OnlineDataAuthToken(), QString());
}

}  // namespace
}  // namespace kx::test
