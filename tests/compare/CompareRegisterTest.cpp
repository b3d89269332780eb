// The comparison folder's registration runs and is undone with the program's units.
#include "compare/CompareReports.h"

#include "document/KVBaseReportForm.h"
#include "document/NeighbourServices.h"
#include "document/RepFormDataRegister.h"

#include <gtest/gtest.h>

namespace kx::test {
namespace {

TEST(CompareRegister, RegistersAndFinalizesTwice)
{
    const QString classes[] = {"TMainResultCompareForm", "TecoIncomeStatementCompareForm", "TCashFlowCompareForm",
                               "TEnvironmentCompareForm"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        RegisterCompareReports();
        for (const QString& c : classes) {
            EXPECT_TRUE(ReportFormClassRegistered(c)) << c.toStdString();
            EXPECT_NE(CreateReportFormByClassName(c), nullptr) << c.toStdString();
            // Shown only with something to compare: without a project no condition holds.
            ASSERT_TRUE(ReportVisibilityConditions().contains(c)) << c.toStdString();
            EXPECT_FALSE(ReportVisibilityConditions().value(c)()) << c.toStdString();
        }
        FinalizeCompareReports();
        for (const QString& c : classes) {
            EXPECT_FALSE(ReportFormClassRegistered(c)) << c.toStdString();
            EXPECT_EQ(CreateReportFormByClassName(c), nullptr) << c.toStdString();
            EXPECT_FALSE(ReportVisibilityConditions().contains(c)) << c.toStdString();
        }
    }
}

}  // namespace
}  // namespace kx::test
