// The monthly report's rows through its copy-as-data table, for the first and the
// second year of a project that starts in July.
#include "tests/results/ResultsFixture.h"

#include <QtCore/QFile>

#include "foundation/ReportClipBoardData.h"
#include "results/MonthReport.h"
#include "tests/support/TestSupport.h"

namespace kx::test {
namespace {

class MonthReportTest : public ResultsProject {
protected:
    QString TableOf(int32_t Year)
    {
        TMonthReport r;
        r.SetYearNdx(Year);
        r.GetData(true, false);
        r.FillTable();
        // From the report's own heading on: the base's head lines carry the time of day.
        const QStringList lines = r.ClipBoardData()->Lines();
        qsizetype first = 0;
        while (first < lines.size() && !lines[first].startsWith("Calculated period")) ++first;
        return lines.mid(first).join("\r\n");
    }
};

TEST_F(MonthReportTest, HeadingsStartWithTheMonthOfTheYearsBeginning)
{
    TMonthReport r;
    r.GetData(true, false);
    EXPECT_EQ(r.TheMonths[0], "Jul");
    EXPECT_EQ(r.TheMonths[11], "Jun");
    EXPECT_TRUE(r.NeedCalculation());
}

TEST_F(MonthReportTest, CopyAsDataTableEqualsTheGoldenFile)
{
    for (int32_t y : {0, 1}) {
        QFile golden(DataFile(QStringLiteral("results/monthreport_year%1.txt").arg(y)));
        ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
        EXPECT_EQ(TableOf(y).toUtf8(), golden.readAll()) << y;
    }
}

}  // namespace
}  // namespace kx::test
