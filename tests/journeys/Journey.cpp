/*
 * Runs one journey as two processes of the same test executable. RunJourney, on the test's side,
 * brings up a private X display with a window manager, starts the executable again with
 * "--kx-child" on that display, and judges the child by its exit. RunJourneyChild, in that child,
 * keeps the program on the calling thread while a second thread plays the person. The two sides
 * share no memory: the environment carries the display and output root in, and the exit code,
 * merged output and files in the output folder carry the result back.
 */
#include "tests/journeys/Journey.h"

#include "tests/journeys/XSession.h"
#include "platform/rtl/SysUtils.h"
#include "program/ProgramStart.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <atomic>
#include <cstdio>
#include <thread>

namespace kx::journey {

// Set by RunJourneyChild once RunProgram has returned; the failure path reads it and then leaves
// out the window tree.
std::atomic<bool>& ProgramEnded();

QString JourneyOutputDir(const char* Name)
{
    // Both processes must arrive at the same folder. With Name "A" and the variable set to
    // "/tmp/o", each gets "/tmp/o/A".
    QString root = qEnvironmentVariable("KX_JOURNEY_OUTPUT");
    if (root.isEmpty()) root = QCoreApplication::applicationDirPath() + QStringLiteral("/journeys-output");
    return root + QLatin1Char('/') + QString::fromLatin1(Name);
}

namespace {

// A virtual display with a window manager on it, for one journey.
class TDesktop {
public:
    explicit TDesktop(const char* ScreenSize)
    {
        const QString fdFile = FDir.path() + QStringLiteral("/display");
        // Xvfb picks a free display and writes its number to descriptor 3 (its notes on
        // the displays it passed over in use are no news).
        FServer.setStandardOutputFile(QProcess::nullDevice());
        FServer.setStandardErrorFile(QProcess::nullDevice());
        // The argument after the script becomes the shell's $0, so the path needs no quoting of
        // its own inside the script. Because of exec, Xvfb takes over the shell's process, and
        // terminate() in the destructor reaches the server itself.
        FServer.start(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"),
                       QStringLiteral("exec Xvfb -displayfd 3 -screen 0 %1 -nolisten tcp 3>\"$0\"").arg(
                           QString::fromLatin1(ScreenSize)),
                       fdFile});
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000) {
            QFile f(fdFile);
            if (f.open(QIODevice::ReadOnly)) {
                const QByteArray text = f.readAll();
                // The newline marks the number as complete: "12\n" gives ":12", while a
                // half-written "1" is read again 20 ms later.
                if (text.endsWith('\n')) {
                    FDisplay = QStringLiteral(":") + QString::fromLatin1(text.trimmed());
                    break;
                }
            }
            if (FServer.state() == QProcess::NotRunning) break;
            QThread::msleep(20);
        }
        if (FDisplay.isEmpty()) return;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), FDisplay);
        env.insert(QStringLiteral("HOME"), FDir.path());
        FManager.setProcessEnvironment(env);
        FManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        // The wait below goes on with the same timer, so server and window manager share one limit
        // of 20 seconds.
        TXSession x;
        QString error;
        if (!x.Open(FDisplay, error)) {
            FError = error;
            return;
        }
        while (t.elapsed() < 20000 && !x.HasWindowManager()) QThread::msleep(20);
        if (!x.HasWindowManager()) FError = QStringLiteral("the window manager did not start on ") + FDisplay;
    }
    ~TDesktop()
    {
        // The manager is a client of the server's display, so it is stopped first.
        for (QProcess* p : {&FManager, &FServer}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->terminate();
            if (!p->waitForFinished(5000)) p->kill(), p->waitForFinished(5000);
        }
    }
    QString Display() const { return FDisplay; }
    QString Error() const { return FDisplay.isEmpty() ? QStringLiteral("Xvfb did not start") : FError; }

private:
    // Declared before the processes and so destroyed after them: it holds the display file and is
    // the manager's HOME.
    QTemporaryDir FDir;
    QProcess FServer, FManager;
    QString FDisplay, FError;
};

}  // namespace

void RunJourney(const char* Name, const char* ScreenSize)
{
    TDesktop desktop(ScreenSize);
    // A failed ASSERT returns from here, so no child is started without a working desktop.
    ASSERT_TRUE(desktop.Error().isEmpty()) << desktop.Error().toStdString();
    const QString out = JourneyOutputDir(Name);
    QDir(out).removeRecursively();
    QDir().mkpath(out);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), desktop.Display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // The parent folder is passed on, since the child's JourneyOutputDir appends Name again.
    env.insert(QStringLiteral("KX_JOURNEY_OUTPUT"), QFileInfo(out).absolutePath());
    // A sandbox of its own: the first start of a new user.
    env.remove(QStringLiteral("KX_TEST_SANDBOX"));
    // Nobody looks at the start page's web pane in a journey.
    env.insert(QStringLiteral("KX_NO_WEB_VIEW"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--kx-child"), QStringLiteral("Journey_") + QString::fromLatin1(Name)});
    const bool ended = child.waitForFinished(9 * 60 * 1000);
    if (!ended) {
        child.kill();
        child.waitForFinished(5000);
    }
    const QByteArray output = child.readAll();
    QFile log(out + QStringLiteral("/output.txt"));
    // Written before the checks, so the log is there for passed and failed journeys alike.
    if (log.open(QIODevice::WriteOnly)) log.write(output);
    EXPECT_TRUE(ended) << "the journey did not end within 9 minutes";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString() << "\nscreenshots and the window tree: "
                                   << out.toStdString();
}

int RunJourneyChild(const char* Name, const TJourneyBody& Body, const QStringList& ProgramArgs)
{
    // Set before the person's thread starts and before RunProgram; the executable's path comes
    // first, as in argv.
    SetCommandLine(QStringList{QCoreApplication::applicationFilePath()} + ProgramArgs);
    const QString out = JourneyOutputDir(Name);
    std::atomic<bool> walked{false};
    std::thread person([&] {
        try {
            TPerson p(out);
            Body(p);
            walked = true;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "journey %s failed: %s\n", Name, e.what());
            std::fflush(stderr);
            try {
                TPerson p(out);
                std::fprintf(stderr, "screenshot: %s\n", qPrintable(p.Screenshot(QStringLiteral("failure"))));
                QFile tree(out + QStringLiteral("/windows.txt"));
                if (!ProgramEnded() && tree.open(QIODevice::WriteOnly)) tree.write(p.WindowTree().toUtf8());
            } catch (const std::exception& again) {
                std::fprintf(stderr, "no records: %s\n", again.what());
            }
            std::fflush(stderr);
            // Ends the whole process from this thread, since the main thread may still be inside
            // RunProgram; the test sees exit code 1.
            std::_Exit(1);
        }
    });
    const int code = RunProgram(true);
    ProgramEnded() = true;
    person.join();
    // A journey ends by closing the program (EndProgram).
    if (!walked) {
        std::fprintf(stderr, "journey %s: the program ended before the journey did (exit %d)\n", Name, code);
        return code ? code : 4;
    }
    return code;
}

}  // namespace kx::journey
