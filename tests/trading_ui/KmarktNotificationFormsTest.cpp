// The notification windows on the notifications of a project's trading set-up: the order
// of the list, acknowledging in the details dialog by clicks, the blinking icon cell, the
// modal copy of the list and the alert sound's loop. The sound plays into a PulseAudio
// null sink of the test's own, started in a child so that Qt Multimedia meets it first.
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/support/UiTestSupport.h"
#include "tests/trading_ui/TradingProjectFixture.h"
#include "trading/KmarktNotifications.h"
#include "trading/ui/KmarktNotificationForms.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtMultimedia/QSoundEffect>
#include <QtTest/QTest>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>

#include <gtest/gtest.h>

namespace kx {
namespace {

class KmarktNotificationForms : public MainWindowFiles {
protected:
    void SetUp() override
    {
        MainWindowFiles::SetUp();
        test::TTradingProjectSpec none;
        none.TradedUnits.clear();
        none.DemandGroups.clear();
        none.ProviderVariables.clear();
        none.SeriesInToolbar = false;
        test::AddTradingSetup(*KVMainList().Items(0), none);
        FSetup = GetKaloriMarktDataCalc()->Data();
        ASSERT_NE(FSetup, nullptr);
        InitNotificationTypes(FSetup->NotificationTypes());
        FList = std::make_unique<TkMarktNotificationsForm>();
        FList->show();
    }
    void TearDown() override
    {
        FList.reset();
        TKmarktAlertSound::Instance().Stop();
        MainWindowFiles::TearDown();
    }
    TKmarktNotificationType& Type(const char* Guid) { return *FSetup->NotificationTypes().GetItem(QLatin1String(Guid)); }
    // The listed descriptions, top to bottom.
    QStringList Listed() const
    {
        QStringList out;
        for (int r = 0; r < FList->DataSource()->GetRecordCount(); ++r)
            out << FList->DataSource()->GetValue(r, TGridNotificationDataSource::colDesc).toString();
        return out;
    }
    int RowOf(const QString& Desc) const { return int(Listed().indexOf(Desc)); }
    // The row double-clicked in the grid and the details dialog answered by a click on
    // Button (empty: its window closed); gives the shown buttons.
    QStringList OpenDetails(const QString& Desc, const QString& Button, QString* Details = nullptr)
    {
        QStringList shown;
        test::DriveModals({[&](QWidget* w) {
            auto* d = qobject_cast<TkMarktNotificationDetailsForm*>(w);
            ASSERT_NE(d, nullptr);
            for (QPushButton* b : {d->btOk, d->btAck, d->btCancel})
                if (b->isVisible()) shown << b->text();
            if (Details) *Details = d->meDetails->toPlainText();
            if (Button.isEmpty())
                d->close();
            else
                for (QPushButton* b : {d->btOk, d->btAck, d->btCancel})
                    if (b->isVisible() && b->text() == Button) QTest::mouseClick(b, Qt::LeftButton);
        }});
        // The grid's double click (the journeys make it with the pointer).
        FList->grNotiTableView1CellDblClick(RowOf(Desc));
        return shown;
    }
    // Added with stamps one second apart, so the order by time is sure.
    void AddAt(TKmarktNotification* N, int Seconds)
    {
        ASSERT_NE(N, nullptr);
        N->FData.DateTime = EncodeDateTime(2026, 12, 1, 8, 0, Seconds, 0);
    }

    TKaloriMarktData* FSetup = nullptr;
    std::unique_ptr<TkMarktNotificationsForm> FList;
};

TEST_F(KmarktNotificationForms, UnsettledFirstNewestFirstAndAcknowledgedByTheDialog)
{
    TKmarktNotifications& n = FSetup->Notifications();
    // A warning A, an information I, a warning B of another type.
    AddAt(n.AddDayAheadNOTSendYet(), 1);
    AddAt(n.AddSaved(), 2);
    AddAt(n.AddStorageContentNotUpdated(), 3);
    const QString A = Type(KmarktTypeGuids::DayAheadNotSent).DispName, I = Type(KmarktTypeGuids::Saved).DispName,
                  B = Type(KmarktTypeGuids::StorageNotUpdated).DispName;
    ASSERT_TRUE(Type(KmarktTypeGuids::DayAheadNotSent).BlinkAlert);
    ASSERT_FALSE(Type(KmarktTypeGuids::Saved).GetRequiresAcknowledge());
    FList->Update();
    EXPECT_EQ(Listed(), (QStringList{B, A, I}));

    // Cancel and the window's close leave B unacknowledged.
    EXPECT_EQ(OpenDetails(B, "Cancel"), (QStringList{"Acknowledge", "Cancel"}));
    EXPECT_EQ(OpenDetails(B, QString()), (QStringList{"Acknowledge", "Cancel"}));
    EXPECT_EQ(Listed(), (QStringList{B, A, I}));
    EXPECT_EQ(OpenDetails(B, "Acknowledge"), (QStringList{"Acknowledge", "Cancel"}));
    EXPECT_EQ(Listed(), (QStringList{A, B, I}));
    EXPECT_GT(n.Items(2)->AcknowledgeDateTime(), 0);
    // Acknowledged, and a type that needs no acknowledgement: "Ok" alone.
    EXPECT_EQ(OpenDetails(B, "Ok"), QStringList{"Ok"});
    QString details;
    EXPECT_EQ(OpenDetails(I, "Ok", &details), QStringList{"Ok"});
    EXPECT_TRUE(details.contains(I)) << details.toStdString();
    EXPECT_EQ(n.Items(1)->AcknowledgeDateTime(), 0);

    // A type switched out of the list goes from the list, not from the project.
    Type(KmarktTypeGuids::Saved).ShowInList = false;
    FList->Update();
    EXPECT_EQ(Listed(), (QStringList{A, B}));
    EXPECT_EQ(n.Count(), 3);
}

TEST_F(KmarktNotificationForms, TheIconOfAWaitingBlinkingNotificationBlinksRed)
{
    AddAt(FSetup->Notifications().AddDayAheadNOTSendYet(), 1);
    AddAt(FSetup->Notifications().AddStarted(), 2);
    FList->Update();
    const int waiting = RowOf(Type(KmarktTypeGuids::DayAheadNotSent).DispName);
    const int started = RowOf(Type(KmarktTypeGuids::Started).DispName);
    QStringList phases;
    for (int i = 0; i < 4; ++i) {
        FList->blinkTimerTimer();
        phases << FList->IconBackground(waiting).name() + "/" + FList->IconBackground(started).name();
    }
    EXPECT_EQ(phases, (QStringList{"#ff0000/#ffffff", "#ffffff/#ffffff", "#ff0000/#ffffff", "#ffffff/#ffffff"}));
    // The header of the icon column opens the list as a modal copy, closed by "&Ok".
    bool copyShown = false;
    test::DriveModals({[&](QWidget* w) {
        auto* copy = qobject_cast<TkMarktNotificationsForm*>(w);
        ASSERT_NE(copy, nullptr);
        copyShown = copy->btOK->isVisible() && !copy->blinkTimer->isActive() &&
                    copy->DataSource()->GetRecordCount() == 2;
        QTest::mouseClick(copy->btOK, Qt::LeftButton);
    }});
    FList->colIconHeaderClick();
    EXPECT_TRUE(copyShown);
}

// The sound: looping while a sound-alert notification waits, stopped by the rebuild
// after its acknowledgement; with a sound device of the test's own.
KX_TEST_CHILD(AlertSoundLoops)
{
    // The child runs its tests' application; its PULSE_SERVER was set by the parent.
    TKmarktAlertSound& sound = TKmarktAlertSound::Instance();
    if (!QFileInfo(TKmarktAlertSound::FileName()).isFile()) return 3;
    sound.Play();
    (void)QTest::qWaitFor([&sound] { return sound.Playing(); }, test::WaitLimitMs);
    if (!sound.Playing()) return 4;
    // Still looping after several lengths of the sound, and the sound server has its
    // stream (asked with pactl, the server's own client).
    test::ProcessEventsFor(1500);
    if (!sound.Playing()) return 5;
    QProcess pactl;
    pactl.start("pactl", {"list", "short", "sink-inputs"});
    if (!pactl.waitForFinished(10000) || pactl.readAllStandardOutput().trimmed().isEmpty()) return 7;
    sound.Stop();
    (void)QTest::qWaitFor([&sound] { return !sound.Playing(); }, test::WaitLimitMs);
    if (sound.Playing()) return 6;
    sound.Release();
    return 0;
}

TEST_F(KmarktNotificationForms, TheAlertSoundLoopsWhileASoundingNotificationWaits)
{
    TKmarktNotificationType& type = Type(KmarktTypeGuids::DayAheadNotSent);
    type.SoundAlert = true;
    AddAt(FSetup->Notifications().AddDayAheadNOTSendYet(), 1);
    TKmarktAlertSound& sound = TKmarktAlertSound::Instance();
    const int before = sound.Starts();
    FList->Update();
    EXPECT_TRUE(sound.Requested());
    FList->Update();
    EXPECT_EQ(sound.Starts(), before + 2) << "every rebuild restarts the loop";
    OpenDetails(type.DispName, "Acknowledge");
    EXPECT_FALSE(sound.Requested());
    // A missing file plays nothing and raises nothing: the program's folder has one.
    EXPECT_TRUE(QFileInfo(TKmarktAlertSound::FileName()).isFile());

    // The device's side, in a child with a null sink of its own.
    const QString pulse = QStandardPaths::findExecutable("pulseaudio");
    if (pulse.isEmpty()) GTEST_SKIP() << "no pulseaudio (scripts/install-deps.sh)";
    const QString runtime = test::NewTempFolder("pulse");
    QProcess server;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("HOME", runtime);
    server.setProcessEnvironment(env);
    const QString socket = runtime + "/native";
    server.start(pulse, {"--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "-n", "--use-pid-file=no",
                         "--system=false", "-L", "module-null-sink sink_name=kxnull",
                         "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket});
    ASSERT_TRUE(server.waitForStarted(10000));
    (void)QTest::qWaitFor([&socket] { return QFileInfo::exists(socket); }, test::WaitLimitMs);
    ASSERT_TRUE(QFileInfo::exists(socket)) << server.readAllStandardError().toStdString();
    qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
    std::unique_ptr<QProcess> child(test::StartChild("AlertSoundLoops", {}));
    const bool ok = test::ChildSucceeded(*child, 60000);
    qunsetenv("PULSE_SERVER");
    server.terminate();
    server.waitForFinished(5000);
    EXPECT_TRUE(ok) << "exit " << child->exitCode();
}

}  // namespace
}  // namespace kx
