// "Send project" in the started program, with a stand-in xdg-email on PATH that records
// its arguments, copies the attachment it is given and ends with the status asked for.
#include "app/ui/KXRibbon.h"
#include "foundation/QELFileUtils.h"
#include "interchange/ui/InterchangeUi.h"
#include "tests/interchange/StartedMainWindow.h"
#include "tests/support/UiTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QAction>

#include <gtest/gtest.h>

namespace kx {
namespace {

TEST(MailArguments, CopyAndBlindCopyPrefixesBecomeOptions)
{
    EXPECT_EQ(XdgEmailArguments({"ann@example.org", "cc:bob@example.org", "bCc: eve@example.org"}, "S", "B", {}),
              (QStringList{"--utf8", "--subject", "S", "--body", "B", "--cc", "bob@example.org", "--bcc",
                           "eve@example.org", "ann@example.org"}));
    // An address that would read as an option is refused, also behind a prefix.
    EXPECT_TRUE(XdgEmailArguments({"CC:--help"}, "S", "B", {}).isEmpty());
    EXPECT_EQ(XdgEmailExitText(3), "A required tool could not be found");
    EXPECT_EQ(XdgEmailExitText(7), "Unknown Error Code: 7");
    EXPECT_TRUE(XdgEmailExitText(0).isEmpty());
}

class SendProject : public test::TStartedMainWindow {
protected:
    void SetUp() override
    {
        TStartedMainWindow::SetUp();
        FBin = FDir + "/bin";
        ASSERT_TRUE(QDir().mkpath(FBin));
        ASSERT_TRUE(QDir().mkpath(FDir + "/got"));
        QFile script(FBin + "/xdg-email");
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n"
                     ": > \"$KX_MAIL_DIR/args.tmp\"\n"
                     "prev=\n"
                     "for a in \"$@\"; do\n"
                     "  printf '%s\\n' \"$a\" >> \"$KX_MAIL_DIR/args.tmp\"\n"
                     "  if [ \"$prev\" = --attach ]; then cp \"$a\" \"$KX_MAIL_DIR/got/\"; fi\n"
                     "  prev=$a\n"
                     "done\n"
                     "mv \"$KX_MAIL_DIR/args.tmp\" \"$KX_MAIL_DIR/args\"\n"
                     "exit ${KX_MAIL_EXIT:-0}\n");
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        FPath = qgetenv("PATH");
        qputenv("PATH", (FBin + ":").toUtf8() + FPath);
        qputenv("KX_MAIL_DIR", FDir.toUtf8());
    }
    void TearDown() override
    {
        qputenv("PATH", FPath);
        qunsetenv("KX_MAIL_DIR");
        qunsetenv("KX_MAIL_EXIT");
        TStartedMainWindow::TearDown();
    }
    // The stand-in's arguments, once it has run (the window's events go on meanwhile).
    QStringList WaitForMail()
    {
        QElapsedTimer t;
        t.start();
        while (!QFileInfo::exists(FDir + "/args") && t.elapsed() < test::WaitLimitMs) test::ProcessEventsFor(20);
        QFile f(FDir + "/args");
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << "xdg-email was not started";
        QStringList args = QString::fromUtf8(f.readAll()).split('\n');
        args.removeLast();
        f.close();
        QFile::remove(FDir + "/args");
        return args;
    }
    QString FBin;
    QByteArray FPath;
};

TEST_F(SendProject, TheMailClientGetsACopyThatLoadsLikeTheProject)
{
    QAction* send = FForm->Ribbon()->Action(QStringLiteral("sendProjectBarButton"));
    ASSERT_NE(send, nullptr);
    EXPECT_TRUE(send->isVisible());  // the start-up filled the mail service
    FChoose = FDir + "/sent.kxpx";
    ASSERT_TRUE(FForm->SaveProject(false));
    RenameSite("Not saved yet");
    ASSERT_TRUE(FForm->DataChanged());

    send->trigger();
    const QStringList args = WaitForMail();
    ASSERT_GE(args.indexOf("--attach"), 0) << args.join(' ').toStdString();
    EXPECT_EQ(args.value(args.indexOf("--subject") + 1), "Kalorimax projectfile");
    const QString attached = args.value(args.indexOf("--attach") + 1);
    EXPECT_EQ(QFileInfo(attached).fileName(), "sent.kxpx");
    EXPECT_NE(QFileInfo(attached).absolutePath(), FDir);
    // The mail client may read the copy late: it stays while the program runs.
    test::ProcessEventsFor(100);
    EXPECT_TRUE(QFileInfo::exists(attached));

    // The project keeps its name and its unsaved change.
    EXPECT_EQ(FForm->CurrentFile(), FChoose);
    EXPECT_TRUE(FForm->DataChanged());

    // The copy the mail client got opens with the change in it.
    FForm->UnMarkDataChanged();
    FForm->LoadRecentFile(FDir + "/got/sent.kxpx");
    ASSERT_NE(Site(), nullptr);
    EXPECT_EQ(Site()->GetName(), "Not saved yet");

    // The program's end takes the copies with it.
    const QString run = QFileInfo(QFileInfo(attached).absolutePath()).absolutePath();
    ASSERT_TRUE(QFileInfo(run).isDir());
    FForm.reset();
    EXPECT_FALSE(QFileInfo::exists(run));
}

TEST_F(SendProject, AFailingMailClientIsReported)
{
    FChoose = FDir + "/sent.kxpx";
    ASSERT_TRUE(FForm->SaveProject(false));
    qputenv("KX_MAIL_EXIT", "3");
    QString shown;
    test::DriveModal([&](QWidget* w) {
        shown = ModalText(w);
        test::ClickButton(w, "OK");
    });
    FForm->Sendproject1Click();
    WaitForMail();
    QElapsedTimer t;
    t.start();
    while (shown.isEmpty() && t.elapsed() < test::WaitLimitMs) test::ProcessEventsFor(20);
    EXPECT_TRUE(shown.contains("Not able to send file")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("A required tool could not be found")) << shown.toStdString();
}

}  // namespace
}  // namespace kx
