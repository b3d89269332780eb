// The kalorimax executable.
#include "app/CommandLine.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/SysUtils.h"
#include "program/ProgramStart.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <memory>

namespace {

// Windows only when there is somewhere to show them: a display, or a Qt
// platform chosen explicitly (offscreen in tests). Without one the program
// runs headless (command files, batch calculations).
bool windowsPossible()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

QString ReplyText(kx::TModalResult Reply)
{
    if (Reply == kx::mrOk) return QStringLiteral("OK");
    if (Reply == kx::mrCancel) return QStringLiteral("Cancel");
    if (Reply == kx::mrYes) return QStringLiteral("Yes");
    if (Reply == kx::mrNo) return QStringLiteral("No");
    if (Reply == kx::mrAbort) return QStringLiteral("Abort");
    return QString::number(int(Reply));
}

// What a box would have shown goes to stderr, a question with the answer it got.
void TellOnStdErr(const kx::TQelDialogRequest& Answered)
{
    QString text = Answered.Msg.trimmed();
    if (text.isEmpty()) return;
    if (Answered.AType == kx::mtError && !text.startsWith(QLatin1String("Error"))) text.prepend(QStringLiteral("Error: "));
    if (Answered.AType == kx::mtWarning && !text.startsWith(QLatin1String("Warning")))
        text.prepend(QStringLiteral("Warning: "));
    const bool question = Answered.Operation != QLatin1String("ShowMessage") && (Answered.AButtons.Bits() & (Answered.AButtons.Bits() - 1)) != 0;
    if (question) text += QStringLiteral(" [answered: %1]").arg(ReplyText(Answered.Reply));
    std::fprintf(stderr, "%s\n", qPrintable(text));
    std::fflush(stderr);
}

// A test calculation or a command-file job needs no person at the screen: its main
// window lives offscreen.
bool unattendedCalculation()
{
    return kx::FindCmdLineSwitch(QStringLiteral("TestCalc")) || kx::FindCmdLineSwitch(QStringLiteral("QuantTest")) ||
           kx::FindCmdLineSwitch(QStringLiteral("FromQuantTester")) || kx::FindCmdLineSwitch(QStringLiteral("XMLMod"));
}

}  // namespace

int main(int argc, char* argv[])
{
    kx::SetCommandLine(argc, argv);
    std::unique_ptr<QCoreApplication> application;
    bool windows = windowsPossible();
    const bool noDisplay = !windows || kx::PlatformShowsNothing();
    // Nobody at a screen: what a box would have said is not lost.
    if (noDisplay) kx::THeadlessDialogs::SetSink(&TellOnStdErr);
    if (!windows && unattendedCalculation()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("KX_NO_WEB_VIEW", "1");  // nobody sees the start page's browser
        windows = true;
    }
    if (windows) {
        application = std::make_unique<QApplication>(argc, argv);
    } else {
        // Headless runs still draw (printed reports to PDF need fonts and painting):
        // a graphical application object on the offscreen platform, without windows.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    }
    application->setProperty(kx::NoDisplayProperty, noDisplay);
    return kx::RunProgram(windows);
}
