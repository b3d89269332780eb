// The monthly report's rows through its copy-as-data table, for the first and the
// second year of a project that starts in July.
#include "tests/results/ResultsFixture.h"

#include <QtCore/QFile>

#include "document/KVBaseReportForm.h"
#include "document/RepFormDataRegister.h"
#include "foundation/ReportClipBoardData.h"
#include "results/MonthReport.h"
#include "results/ResultsRegister.h"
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

TEST_F(MonthReportTest, OpensByItsIdThroughTheReportFactory)
{
    RepFormDataRegister().Clear();
    RepFormDataRegister().RegisterReportForm(QStringLiteral("TMonthReport"), QStringLiteral("Energy conversion, monthly"),
                                             300, etDepending);
    RegisterResultsUnits();
    EXPECT_EQ(CreateReportFormByID(301), nullptr);
    EXPECT_EQ(CreateReportFormByClassName(QStringLiteral("TNoSuchReport")), nullptr);
    // The results are there already (power series present): no calculation, the report
    // prints at once for the year asked.
    QString title;
    int32_t year = -1;
    ReportServices().ExecutePrintedReport = [&](const QString& Title, TReportRowPrintEvent, TOrientation Orientation,
                                                TKVBaseReportForm* RepForm, bool DirectPreview) {
        title = Title;
        year = RepForm ? RepForm->YearNdx() : -1;
        EXPECT_EQ(Orientation, poLandScape);
        EXPECT_TRUE(DirectPreview);
    };
    EXPECT_EQ(OpenReportByID(300, 1), TShowReportOutcome::ShowReport);
    EXPECT_EQ(title, "Energy conversion, monthly");
    EXPECT_EQ(year, 1);
    ReportServices() = {};
    ReleaseOpenedReportForms();
    FinalizeResultsUnits();
    EXPECT_EQ(CreateReportFormByID(300), nullptr);
    RepFormDataRegister().Clear();
}

}  // namespace
}  // namespace kx::test
