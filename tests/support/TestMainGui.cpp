// The main of the test programs that draw without windows (fonts, painting, PDF): a
// QGuiApplication on the offscreen platform unless another one is chosen.
#include "tests/support/TestSupport.h"

#include <QtGui/QGuiApplication>

#include <memory>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return kx::test::RunTests(argc, argv, [](int& c, char** v) { return std::make_unique<QGuiApplication>(c, v); });
}
