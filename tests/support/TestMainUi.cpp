// The main of the window test programs: a QApplication. Without a platform
// chosen they run on the offscreen one, so they never need a display.
#include "tests/support/TestSupport.h"

#include <QtWidgets/QApplication>

#include <memory>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return kx::test::RunTests(argc, argv, [](int& c, char** v) { return std::make_unique<QApplication>(c, v); });
}
