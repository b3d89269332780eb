// The calculation-log report in the started program: the main window's "Calculation Log"
// after a run of the district-heating plant, saved as PDF from the preview and read back
// by poppler; and the window of the report tree on lists with the edge cases (two-cell
// lines, a MILP row with the time-limit column, a second print, an empty log).
#include "app/ui/KXRibbon.h"
#include "calcrun/KXCalculationLogReportFrm.h"
#include "document/KVBaseReportForm.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/RepFormDataRegister.h"
#include "platform/report/ReportDocument.h"
#include "reports/ui/AXPreviewForm.h"
#include "tests/app/ReportSaving.h"
#include "tests/app/StartedPlant.h"
#include "tests/reports/ReportsFixture.h"
#include "tests/support/UiTestSupport.h"

#include <QtCore/QFile>

namespace kx {
namespace {

class CalculationLogReport : public test::TStartedPlantTest {
protected:
    CalculationLogReport() : TStartedPlantTest(QStringLiteral("calclog")) {}

    // Every text the preview's document printed, in order.
    static QStringList PrintedTexts(const TAXPreviewForm& Preview)
    {
        QStringList texts;
        const TReportDocument& doc = *Preview.Document();
        for (int32_t i = 0; i < doc.PageCount(); ++i)
            for (const TReportTextOp* t : doc.TextRuns(i)) texts << t->Text;
        return texts;
    }
    static void CloseAllPreviews()
    {
        for (TAXPreviewForm* p : OpenReportPreviews()) p->close();
        QCoreApplication::processEvents();
    }
};

TEST_F(CalculationLogReport, TheCommandPrintsTheLastRunsLogAndItsPdfShowsTheThreeTables)
{
    TKVMain& alt = StartWithPlant();
    {
        test::TNoModalGuard noWindow;
        ASSERT_TRUE(alt.Calculate());
    }
    TProjectID* pid = GetProjectIDCalc()->GetData();
    ASSERT_EQ(pid->CalcLogSLGeneral().size(), 6);
    // The plant's run by priority has no objective and no table of optimisation periods;
    // the table as a run of the mixed-integer solver leaves it.
    EXPECT_TRUE(pid->CalcLogSLMilp().isEmpty());
    pid->CalcLogSLMilp() = {QString(211, QLatin1Char('-')),
                            QStringLiteral("Optimization period;Gap;Calc time;Preprocess;PostProcess;Objective"),
                            QStringLiteral(";%;Seconds;Seconds;Seconds"),
                            QStringLiteral("01-2025 - 02-2025;0.0100;12.3;1.3;0.5;1,234,567.8")};
    CloseAllPreviews();

    QAction* button = FForm->Ribbon()->Action(QStringLiteral("bbtnShowLogReport"));
    ASSERT_NE(button, nullptr);
    button->trigger();
    const std::vector<TAXPreviewForm*> previews = OpenReportPreviews();
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_TRUE(previews.front()->windowTitle().startsWith(QStringLiteral("Calculation log")))
        << previews.front()->windowTitle().toStdString();

    const QString pdf = FDir + QStringLiteral("/calclog.pdf");
    test::DriveModals({test::AnswerSaveDialog(3, pdf), [](QWidget* w) { test::ClickButton(w, QStringLiteral("Ok")); }});
    previews.front()->actnFile_Save->trigger();
    ASSERT_TRUE(QFile::exists(pdf));
    const QString text =
        QString::fromUtf8(test::RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    for (const QString& expected :
         {QStringLiteral("Calculation log"), QStringLiteral("Calculation date-time:"), QStringLiteral("Kalorimax Version:"),
          QStringLiteral("Solver:"), QStringLiteral("Total calculation time:"), QStringLiteral("Total result:"),
          QStringLiteral("Optimization period"), QStringLiteral("Preprocess"),
          QStringLiteral("PostProcess"), QStringLiteral("Objective")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Total objective:"))) << text.toStdString();
    // The general lines: label and value side by side in the second and third columns.
    const QString general = pid->CalcLogSLGeneral().value(1);
    const QRegularExpression versionRow(QStringLiteral("Kalorimax Version:\\s+") +
                                        QRegularExpression::escape(general.section(';', 1)));
    EXPECT_TRUE(text.contains(versionRow)) << text.toStdString();
}

TEST_F(CalculationLogReport, TheReportTreesWindowCopiesEveryCellWithABlankAndPrintsTheSameTablesTwice)
{
    StartWithPlant();
    CloseAllPreviews();
    TProjectID* pid = GetProjectIDCalc()->GetData();
    pid->CalcLogSLGeneral() = {QStringLiteral("Solver:;CBC 2.10"), QString()};
    pid->CalcLogSLMilp() = {QStringLiteral("Optimization period;Stopped on time limit;Gap;Calc time;Preprocess;"
                                           "PostProcess;Objective"),
                            QStringLiteral("01-2025 - 12-2025;-1;0.0100;1.5;0.2;0.3;1.23456789E8")};
    pid->CalcLogSLWarnings() = {QString(), QStringLiteral("WARNING: Demands not met"),
                                QStringLiteral("01-2025 - 12-2025;Heat\tdemand")};

    std::unique_ptr<TKVBaseReportForm> form = CreateReportFormByID(20500);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->ClassName(), QStringLiteral("TKXCalculationReportForm"));
    QStringList first;
    for (int run = 0; run < 2; ++run) {
        form->GetData(true, true);
        ASSERT_NE(form->ClipBoardData(), nullptr);
        const TReportClipBoardData& cb = *form->ClipBoardData();
        const QStringList lines = cb.Lines().mid(cb.Lines().indexOf(QStringLiteral(" ") + cb.delim + QStringLiteral(" Solver:") +
                                                                    cb.delim + QStringLiteral(" CBC 2.10") + cb.delim));
        ASSERT_EQ(lines.size(), 7) << cb.Lines().join('\n').toStdString();
        const QString d = cb.delim;
        EXPECT_EQ(lines[1], QStringLiteral(" ") + d + QStringLiteral(" ") + d);
        EXPECT_EQ(lines[3].split(d).mid(1, 7),
                  (QStringList{" 01-2025 - 12-2025", " -1", " 0.0100", " 1.5", " 0.2", " 0.3", " 1.23456789E8"}));
        // A tab inside a cell would split the copied table: it becomes a blank.
        EXPECT_EQ(lines[6].split(d).value(2), QStringLiteral(" Heat demand"));
        if (run == 0) first = lines;
        else EXPECT_EQ(lines, first);
        const std::vector<TAXPreviewForm*> previews = OpenReportPreviews();
        ASSERT_FALSE(previews.empty());
        const QStringList printed = PrintedTexts(*previews.back());
        // The seventh part of the time-limit row is on the page too, in a column of its own.
        EXPECT_TRUE(printed.contains(QStringLiteral("1.23456789E8"))) << printed.join('|').toStdString();
        EXPECT_TRUE(printed.contains(QStringLiteral("CBC 2.10")));
        CloseAllPreviews();
    }
    // The window reads the project identification again for each run: an emptied log
    // prints no rows at all.
    pid->CalcLogSLGeneral().clear();
    pid->CalcLogSLMilp().clear();
    pid->CalcLogSLWarnings().clear();
    form->GetData(true, true);
    const QStringList& after = form->ClipBoardData()->Lines();
    EXPECT_FALSE(after.join('\n').contains(QStringLiteral("Solver:")));
    const std::vector<TAXPreviewForm*> previews = OpenReportPreviews();
    ASSERT_FALSE(previews.empty());
    EXPECT_FALSE(PrintedTexts(*previews.back()).contains(QStringLiteral("Optimization period")));
    CloseAllPreviews();
}

}  // namespace
}  // namespace kx
