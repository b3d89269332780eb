// The main of the core test programs: a QCoreApplication, no windows.
#include "tests/support/TestSupport.h"

#include <QtCore/QCoreApplication>

#include <memory>

int main(int argc, char** argv)
{
    return kx::test::RunTests(argc, argv, [](int& c, char** v) { return std::make_unique<QCoreApplication>(c, v); });
}
