// The kalorimax executable.
#include "app/CommandLine.h"
#include "platform/rtl/SysUtils.h"
#include "program/ProgramStart.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>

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
    const bool noDisplay = !windows;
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
