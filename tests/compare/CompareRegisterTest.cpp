// The comparison folder's registration runs and is undone with the program's units.
#include "compare/CompareReports.h"

#include <gtest/gtest.h>

namespace kx::test {
namespace {

TEST(CompareRegister, RegistersAndFinalizesTwice)
{
    for (int i = 0; i < 2; ++i) {
        RegisterCompareReports();
        FinalizeCompareReports();
    }
}

}  // namespace
}  // namespace kx::test
