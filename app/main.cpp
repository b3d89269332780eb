// The kalorimax executable.
#include "app/Startup.h"
#include "platform/rtl/SysUtils.h"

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

}  // namespace

int main(int argc, char* argv[])
{
    std::unique_ptr<QCoreApplication> application;
    if (windowsPossible()) {
        application = std::make_unique<QApplication>(argc, argv);
    } else {
        // Headless runs still draw (printed reports to PDF need fonts and painting):
        // a graphical application object on the offscreen platform, without windows.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    }
    kx::SetCommandLine(argc, argv);
    try {
        kx::TStartup startup;
        startup.InitUnits();
        return startup.Run();
    } catch (const kx::Exception& e) {
        std::fprintf(stderr, "Kalorimax cannot start: %s\n", e.what());
        return 1;
    }
}
