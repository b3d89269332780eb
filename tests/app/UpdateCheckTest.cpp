#include "app/ui/KXMainFrm.h"
#include "app/ui/MainFormServices.h"
#include "app/ui/UpdateFrm.h"
#include "foundation/QELVerRegDm.h"
#include "foundation/ShowStatus.h"
#include "foundation/axsDialogs.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/online_ui/WebApiStandIn.h"
#include "tests/support/UiTestSupport.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtNetwork/QTcpServer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

namespace kx {
namespace {

const QString LatestPath = QStringLiteral("/files/kalorimax/latest.txt");
const QString Connection = QStringLiteral(
    "There was an error in checking for new versions of Kalorimax. Make sure you are connected to the internet.");

// The main window of a real start-up, its update host the stand-in, the running version
// 5.1.341; questions are answered headless and recorded.
class UpdateCheck : public MainWindowFiles {
protected:
    // One server serves the whole suite, so what a test configured stays in force until the next
    // Serve.
    static void SetUpTestSuite() { Server = new test::WebApiStandIn; }
    static void TearDownTestSuite()
    {
        delete Server;
        Server = nullptr;
    }
    void SetUp() override
    {
        MainWindowFiles::SetUp();
        FSavedMsgDlg = std::move(OnShowMsgDlgForm);
        // Emptied by hand because a moved-from value is not guaranteed to be empty.
        OnShowMsgDlgForm = nullptr;
        THeadlessDialogs::Clear();
        FRunning = QELVerReg()->ExefileVersion();
        QELVerReg()->OverrideExefileVersion("5.1.341");
        QELVerReg()->AXWriteString("Misc", "UpdateHost", Server->Url());
        // Storing false counts as a choice already made, so a user's check does not begin with the
        // question; the test of that question deletes the key again.
        QELVerReg()->AXWriteBoolean("Misc", "CheckForUpdates", false);
        FOpened.clear();
        FSavedOpen = UpdateOpenUrl();
        // The lambda holds this, so TearDown has to put the old opener back before the fixture is
        // destroyed.
        UpdateOpenUrl() = [this](const QString& Url) {
            FOpened << Url;
            return true;
        };
    }
    void TearDown() override
    {
        UpdateOpenUrl() = FSavedOpen;
        QELVerReg()->OverrideExefileVersion(FRunning);
        OnShowMsgDlgForm = std::move(FSavedMsgDlg);
        MainWindowFiles::TearDown();
    }
    void Serve(const QString& Latest) const
    {
        QJsonObject site;
        // Only a null string leaves the path out and so gives a 404; an empty but non-null string
        // would still be entered as a file.
        if (!Latest.isNull()) site[LatestPath] = Latest;
        site["/files/kalorimax/KalorimaxChanges.php"] = "<html><body><h1>Changes</h1></body></html>";
        Server->Configure({{"site", site}});
    }
    // The messages shown so far, after the events of Ms have run.
    static QStringList MessagesAfter(int Ms, int Wanted = 1)
    {
        QElapsedTimer t;
        t.start();
        QStringList out;
        // Ms is an upper limit: the loop ends as soon as Wanted messages exist. A test that
        // expects silence therefore spends the full time, and one that expects a message can allow
        // 10 s at little cost.
        while (t.elapsed() < Ms) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            // The record is cumulative, so the list is rebuilt on each pass; appending would count
            // the same message again.
            out.clear();
            for (const TQelDialogRequest& r : THeadlessDialogs::Requests()) out << r.Msg;
            if (out.size() >= Wanted) break;
        }
        return out;
    }

    static inline test::WebApiStandIn* Server = nullptr;
    TOnShowMsgDlgForm FSavedMsgDlg;
    QString FRunning;
    QStringList FOpened;
    std::function<bool(const QString&)> FSavedOpen;
};

TEST_F(UpdateCheck, VersionFilesAreReadAsThreeNumbers)
{
    struct TCase {
        const char* Served;  // nullptr: no version file
        TUpdateOutcome Outcome;
        const char* Latest;
    };
    const TCase cases[] = {
        {"5.2.0", TUpdateOutcome::Newer, "5.2.0"},  // the minor part decides
        {"5.1.341", TUpdateOutcome::UpToDate, "5.1.341"},
        {"5.1.40", TUpdateOutcome::UpToDate, "5.1.40"},  // numbers, not texts, compared
        {"6.0.0\r\n", TUpdateOutcome::Newer, "6.0.0"},
        {"  5.1.342 \n", TUpdateOutcome::Newer, "5.1.342"},
        {"5.1", TUpdateOutcome::Unreadable, ""},
        {"5.1.342.1", TUpdateOutcome::Unreadable, ""},
        {"5.1.70000", TUpdateOutcome::Failed, ""},
        {"5.x.1", TUpdateOutcome::Failed, ""},
        {"5.1.-1", TUpdateOutcome::Failed, ""},
        {nullptr, TUpdateOutcome::Failed, ""},  // 404
    };
    for (const TCase& c : cases) {
        Serve(c.Served ? QString::fromLatin1(c.Served) : QString());
        const TUpdateVerdict v = EvaluateVersions(FetchVersionFile(), "5.1.341");
        EXPECT_EQ(int(v.Outcome), int(c.Outcome)) << (c.Served ? c.Served : "(none)");
        EXPECT_EQ(v.Latest, QString::fromLatin1(c.Latest)) << (c.Served ? c.Served : "(none)");
    }
    EXPECT_EQ(CompareVersions({5, 1, 341}, {5, 1, 341}), 0);
    // The first differing part decides: 4 < 5 gives -1, whatever the 9 and the 999 say.
    EXPECT_EQ(CompareVersions({4, 9, 999}, {5, 0, 0}), -1);
    EXPECT_EQ(CompareVersions({5, 0, 1}, {5, 0, 0}), 1);
}

TEST_F(UpdateCheck, OnlyTheUsersCheckReportsFailuresAndTheLatest)
{
    struct TCase {
        const char* Served;
        bool User;
        QStringList Messages;
    };
    // 5.1.70000 is answered by the server but evaluates to Failed, so the user gets the same text
    // as for a dead connection.
    const TCase cases[] = {
        {"5.1.341", true, {"You have the latest Kalorimax!"}},
        {"5.1.341", false, {}},
        {"5.1.70000", true, {Connection}},
        {"5.1.70000", false, {}},
        {"5.1", true, {}},  // malformed: silent even when asked
    };
    // The automatic check has to be switched on for StartUpdateCheck(false) to start at all; with
    // the setting absent it returns false.
    QELVerReg()->AXWriteBoolean("Misc", "CheckForUpdates", true);
    for (const TCase& c : cases) {
        Serve(c.Served);
        THeadlessDialogs::Clear();
        ASSERT_TRUE(StartUpdateCheck(c.User));
        EXPECT_EQ(MessagesAfter(c.Messages.isEmpty() ? 1500 : 10000), c.Messages) << c.Served << " user " << c.User;
    }
    // A port that refuses: the user hears of it, the automatic check keeps quiet.
    QTcpServer probe;
    // Listening without a port number lets the system pick a free one. It is read before close,
    // after which serverPort would give 0, and closing leaves a port where nothing answers.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closed = probe.serverPort();
    probe.close();
    QELVerReg()->AXWriteString("Misc", "UpdateHost", QStringLiteral("http://127.0.0.1:%1").arg(closed));
    THeadlessDialogs::Clear();
    ASSERT_TRUE(StartUpdateCheck(false));
    EXPECT_EQ(MessagesAfter(1500), QStringList{});
    // No Clear is needed before this: the silent check left the record empty, so the one message
    // can only come from the user's check.
    ASSERT_TRUE(StartUpdateCheck(true));
    EXPECT_EQ(MessagesAfter(10000), QStringList{Connection});
}

TEST_F(UpdateCheck, TheFirstUsersCheckAsksOnceAndNoStillChecks)
{
    // Deleted rather than set to false, because a missing key means the user has not chosen yet,
    // while false is a stored No.
    QELVerReg()->AXDeleteIdent("Misc", "CheckForUpdates");
    Serve("5.1.341");
    EXPECT_FALSE(StartUpdateCheck(false));  // not chosen yet: off, and nothing asked
    EXPECT_TRUE(THeadlessDialogs::Requests().empty());
    EXPECT_TRUE(StartUpdateCheck(true));  // the headless answer is No
    // Two messages are awaited, the question and then the result; with the default of one the loop
    // would stop at the question.
    const QStringList shown = MessagesAfter(10000, 2);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(THeadlessDialogs::Requests()[0].AType, mtConfirmation);
    EXPECT_EQ(shown[1], "You have the latest Kalorimax!");
    // The No is stored as a value, which is why the second user's check below shows the result
    // alone.
    EXPECT_TRUE(QELVerReg()->AXKeyExists("Misc", "CheckForUpdates"));
    EXPECT_FALSE(GetAutoCheckForUpdates());
    THeadlessDialogs::Clear();
    EXPECT_TRUE(StartUpdateCheck(true));
    EXPECT_EQ(MessagesAfter(10000), QStringList{"You have the latest Kalorimax!"});
}

TEST_F(UpdateCheck, NewerReleaseShowsTheDialogWhoseLinkOnlyOpensTheDownloadPage)
{
    Serve("5.2.0\n");
    bool seen = false;
    // Handed over before the check starts, so that it is in place when the modal dialog opens. It
    // writes to seen by reference, which the wait loop below watches.
    test::DriveModal([&](QWidget* w) {
        auto* form = qobject_cast<TUpdateForm*>(w);
        // A failed ASSERT leaves only this lambda, not the test; seen then stays false and the
        // check after the loop fails too.
        ASSERT_NE(form, nullptr);
        seen = true;
        EXPECT_EQ(form->windowTitle(), "Updates");
        EXPECT_EQ(form->findChild<QLabel*>("newestLabel")->text(), "5.2.0");
        EXPECT_EQ(form->findChild<QLabel*>("yourLabel")->text(), "5.1.341");
        EXPECT_FALSE(form->findChild<QCheckBox*>("autoUpdateCheckBox")->isChecked());
        // The signal stands for a click on the link. Its "#" is no usable address, so the page
        // recorded in FOpened must come from the program itself.
        emit form->findChild<QLabel*>("cxLabel3")->linkActivated("#");
        // Ticked before OK, since the state is stored when the dialog closes.
        form->findChild<QCheckBox*>("autoUpdateCheckBox")->setChecked(true);
        form->findChild<QPushButton*>("okButton")->click();
    });
    ASSERT_TRUE(StartUpdateCheck(true));
    QElapsedTimer t;
    t.start();
    while (!seen && t.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(seen);
    EXPECT_EQ(FOpened, QStringList{Server->Url("/download/")});
    // Closing stores the box and mirrors it in the menu.
    EXPECT_TRUE(GetAutoCheckForUpdates());
    EXPECT_TRUE(FForm->findChild<QAction*>("Automaticallycheckforupdates1")->isChecked());
    EXPECT_TRUE(FForm->isVisible());  // nothing ended the program
}

TEST_F(UpdateCheck, TestModeShowsAPictureAndTheBackgroundCheckHidesTheButton)
{
    // The window's own start-up check ran against the real host; hand the hooks this one.
    auto* panel = FForm->findChild<QLabel*>("sbMainPanel4");
    ASSERT_NE(panel, nullptr);
    auto* button = FForm->findChild<QToolButton*>("btBRUpdate");
    {
        test::TNoModalGuard noDialog;
        Serve("5.2.0");
        RunSilentUpdateCheck();
        // Read without pumping events, so the picture must be set by the time the call returns: 11
        // for a newer release, 10 for the current one.
        EXPECT_EQ(panel->property(UpdateImageProperty).toInt(), 11);
        EXPECT_FALSE(panel->pixmap().isNull());
        Serve("5.1.341");
        RunSilentUpdateCheck();
        EXPECT_EQ(panel->property(UpdateImageProperty).toInt(), 10);
    }
    EXPECT_TRUE(THeadlessDialogs::Requests().empty());
    struct TCase {
        const char* Served;
        bool Visible;
    };
    // The button shows as soon as a check starts and is hidden only by an up-to-date verdict; the
    // unreadable 5.1 leaves it visible. The first case hides it, so the second also proves that a
    // new start brings it back.
    for (const TCase c : {TCase{"5.1.341", false}, TCase{"5.2.0", true}, TCase{"5.1", true}}) {
        Serve(c.Served);
        StartUpdateAvailableCheck(button);
        // isVisibleTo asks about the button relative to the form, so the result does not depend on
        // whether the form itself is on screen.
        EXPECT_TRUE(button->isVisibleTo(FForm.get()));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 2500) QApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(button->isVisibleTo(FForm.get()), c.Visible) << c.Served;
    }
}

TEST_F(UpdateCheck, ATricklingVersionFileIsAbortedAndTheLimitsEndTheOthers)
{
    auto* panel = FForm->findChild<QLabel*>("sbMainPanel4");
    ASSERT_NE(panel, nullptr);
    const QVariant pictureBefore = panel->property(UpdateImageProperty);
    // A byte a second: the test start's check on the main thread keeps the window going and
    // its status's Abort ends it at once, with nothing shown.
    QELVerReg()->AXWriteString("Misc", "UpdateHost", Server->Url("/other/trickle"));
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    // Ticks arrive only while events are processed. In the 1.5 s before Abort about 30 are due, so
    // the 20 demanded below leave room for a slow machine.
    ticker.start(50);
    QString statusDuringWait;
    QElapsedTimer sinceAbort;
    // Context object of the single shot: once it is destroyed a pending call is dropped. Being
    // declared after the locals the lambda uses, it goes before them.
    QObject pressScope;
    QTimer::singleShot(1500, &pressScope, [&] {
        statusDuringWait = GetStatusMsg()->Status();
        sinceAbort.start();
        GetStatusMsg()->Button1Click();
    });
    RunSilentUpdateCheck();
    // An unstarted timer gives -1, so an Abort that was never pressed fails the test instead of
    // passing as a quick end.
    const qint64 afterAbort = sinceAbort.isValid() ? sinceAbort.elapsed() : -1;
    EXPECT_EQ(statusDuringWait, "Waiting for 127.0.0.1");
    EXPECT_GE(ticks, 20) << "the window stood still";
    EXPECT_GE(afterAbort, 0);
    EXPECT_LT(afterAbort, 1000) << "the check went on " << afterAbort << " ms after Abort";
    EXPECT_EQ(panel->property(UpdateImageProperty), pictureBefore);
    EXPECT_TRUE(THeadlessDialogs::Requests().empty());

    // Without Abort the whole-time limit ends the trickle; an answer without end stops at the
    // size limit.
    QELVerReg()->AXWriteInteger("OnlineData", "DownloadTimeLimitSeconds", 2);
    QElapsedTimer took;
    took.start();
    TVersionFetch slow = FetchVersionFile();
    EXPECT_FALSE(slow.Fetched);
    EXPECT_TRUE(slow.Error.startsWith("127.0.0.1 did not finish its answer within the time limit of 2 s."))
        << slow.Error.toStdString();
    EXPECT_LT(took.elapsed(), 5000);
    QELVerReg()->AXWriteString("Misc", "UpdateHost", Server->Url("/other/endless"));
    // The 2 s time limit still applies here, so the error text also shows that the size limit was
    // reached first.
    QELVerReg()->AXWriteInteger("OnlineData", "DownloadLimitMB", 2);
    const TVersionFetch big = FetchVersionFile();
    EXPECT_FALSE(big.Fetched);
    EXPECT_EQ(big.Error, "The answer of 127.0.0.1 is larger than the limit of 2 MB; it was broken off.");
    QELVerReg()->AXDeleteIdent("OnlineData", "DownloadTimeLimitSeconds");
    QELVerReg()->AXDeleteIdent("OnlineData", "DownloadLimitMB");
}

TEST_F(UpdateCheck, WithoutAServerNothingIsFetchedAndOnlyTheUserHearsOfIt)
{
    QELVerReg()->AXDeleteIdent("Misc", "UpdateHost");
    // The automatic check is on, so its silence below comes from the missing address and not from
    // the setting.
    QELVerReg()->AXWriteBoolean("Misc", "CheckForUpdates", true);
    Serve("5.2.0");
    auto* button = FForm->findChild<QToolButton*>("btBRUpdate");
    ASSERT_NE(button, nullptr);
    // No button tells of an update that cannot be known, and the user's check says what
    // is missing rather than blaming the connection.
    button->setVisible(true);
    StartUpdateAvailableCheck(button);
    // Checked with no events run in between: without an address the button is hidden within the
    // call itself.
    EXPECT_FALSE(button->isVisibleTo(FForm.get()));
    // The start still returns true without an address, so the result tells only that a check
    // began; the reason reaches the user as a message.
    ASSERT_TRUE(StartUpdateCheck(false));
    EXPECT_EQ(MessagesAfter(1500), QStringList{});
    ASSERT_TRUE(StartUpdateCheck(true));
    EXPECT_EQ(MessagesAfter(10000), QStringList{QStringLiteral("Kalorimax cannot check for new versions: no update address "
                                                               "is set (setting \"Misc\", \"UpdateHost\").")});
    {
        test::TNoModalGuard noDialog;
        RunSilentUpdateCheck();
    }
    EXPECT_FALSE(button->isVisibleTo(FForm.get()));
    EXPECT_EQ(Server->Calls().size(), 0);
    // The checks must not write a default address of their own into the settings.
    EXPECT_FALSE(QELVerReg()->AXKeyExists("Misc", "UpdateHost"));
}

}  // namespace
}  // namespace kx
