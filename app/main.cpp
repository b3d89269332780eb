// The kalorimax executable.
#include "app/Startup.h"
#include "platform/rtl/SysUtils.h"

#include <QtCore/QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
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
