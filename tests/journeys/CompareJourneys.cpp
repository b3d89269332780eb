// The comparisons of the alternatives as a person asks for them: alternatives made by
// "Create alternative" in the district-heating example, the comparisons opened from the
// Reports tab's "Compare" group and from the classic interface's report tree, and each
// preview's "Copy as Data" with one column per alternative.
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"

#include <QtCore/QFile>
#include <QtGui/QClipboard>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>

#include <thread>

using namespace kx;
using namespace kx::journey;

namespace {

// The front preview's "Copy as Data", as the clipboard then holds it.
QString CopyAsData(TPerson& P)
{
    P.OnMain([] { QApplication::clipboard()->clear(); });
    P.Click(QStringLiteral("Edit"));
    P.ClickPopupRow(QStringLiteral("Copy as Data"));
    P.Settle();
    QString text;
    P.OnMain([&] { text = QApplication::clipboard()->text(); });
    return text;
}

// The preview of Title shows and its table holds both alternatives and Row.
void ExpectComparison(TPerson& P, const QString& Title, const QString& Row, const QString& Picture = QString())
{
    P.WaitForWindow(Title, 120000);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    if (!Picture.isEmpty()) P.Screenshot(Picture);
    const QString table = CopyAsData(P);
    if (!table.contains(QStringLiteral("Reference\tAlternative - 1")))
        P.Fail(Title + QStringLiteral(": the table has no column per alternative:\n") + table.left(600));
    if (!table.contains(Row + QLatin1Char('\t')))
        P.Fail(Title + QStringLiteral(": the table has no row \"") + Row + QStringLiteral("\":\n") + table.left(600));
    P.Press(QStringLiteral("Alt+F4"));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
}

}  // namespace

// Two alternatives made from the district-heating example; "Energy Conversion" of the
// ribbon's "Compare" calculates the three and previews them side by side; its copy as
// data heads the value columns with the alternatives' names.
KX_JOURNEY(TheComparisonShowsEveryAlternativeInAColumnOfItsOwn)
{
    OpenProject(P, ExampleCopy(P, QStringLiteral("DistrictHeating.kxpx")));
    ClickTab(P, QStringLiteral("Home"));
    for (int i = 1; i <= 2; ++i) {
        ClickButton(P, QStringLiteral("Create alternative"));
        P.WaitToSee(QStringLiteral("Alternative - %1").arg(i), 60000);
        P.Settle();
    }
    ClickTab(P, QStringLiteral("Reports"));
    ClickButton(P, QStringLiteral("Energy Conversion"));
    P.WaitForWindow(QStringLiteral("Compare energy conversion"), 240000);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    P.Screenshot(QStringLiteral("compare-preview"));
    const QString copied = CopyAsData(P);
    QString heads;
    for (const QString& line : copied.split(QStringLiteral("\r\n")))
        if (line.contains(QStringLiteral("Alternative - 1"))) heads = line;
    const QStringList cells = heads.split(QLatin1Char('\t'));
    if (cells.size() < 6 || cells.value(4) != QStringLiteral("Alternative - 1") ||
        cells.value(5) != QStringLiteral("Alternative - 2") || cells.value(3).isEmpty())
        P.Fail(QStringLiteral("the comparison's columns are not headed by the three alternatives: ") +
               copied.left(400));
    if (!copied.contains(QStringLiteral("Energy unit: ")))
        P.Fail(QStringLiteral("the comparison shows no energy unit: ") + copied.left(400));
    P.Press(QStringLiteral("Alt+F4"));
    EndProgram(P);
}

KX_JOURNEY(TheRibbonComparesTheEnvironmentCashFlowAndIncomeStatementsOfTwoAlternatives)
{
    OpenProject(P, ExampleCopy(P, QStringLiteral("DistrictHeating.kxpx")));
    ClickTab(P, QStringLiteral("Home"));
    ClickButton(P, QStringLiteral("Create alternative"));
    P.WaitToSee(QStringLiteral("Alternative - 1"));
    ClickTab(P, QStringLiteral("Reports"));
    ClickButton(P, QStringLiteral("Environment"));
    ExpectComparison(P, QStringLiteral("Compare environment"), QStringLiteral("CO2 [kg/MWh] and PEF [-] factors"),
                     QStringLiteral("compare-environment"));
    ClickTab(P, QStringLiteral("Reports"));
    ClickButton(P, QStringLiteral("Cash Flow"));
    ExpectComparison(P, QStringLiteral("Compare cash flow"), QStringLiteral("Net Cash from Operation"),
                     QStringLiteral("compare-cash-flow"));
    // The income statements side by side, from the same group as in the report tree.
    ClickTab(P, QStringLiteral("Reports"));
    ClickButton(P, QStringLiteral("Income Statement"));
    ExpectComparison(P, QStringLiteral("Compare income statement"), QStringLiteral("Result Of The Year"));
    EndProgram(P);
}

KX_JOURNEY_STARTED(TheReportTreeComparesTheIncomeStatementsOfTwoAlternatives)
{
    AcceptDataProtection(P);
    P.WaitToSee(QStringLiteral("Input data"));
    P.MaximiseFrontWindow();
    P.Click(QStringLiteral("+"));
    P.WaitToSee(QStringLiteral("Alternative - 1"));
    P.ClickRow(QStringLiteral("Compare income statement"));
    ExpectComparison(P, QStringLiteral("Compare income statement"), QStringLiteral("Result Of The Year"),
                     QStringLiteral("compare-income-statement"));
    EndProgram(P);
}
KX_JOURNEY_ARGS(TheReportTreeComparesTheIncomeStatementsOfTwoAlternatives)
{
    // The classic interface shows the report tree beside the data tree.
    const QString plan = ExampleCopyIn(Out, QStringLiteral("DistrictHeating.kxpx"));
    const QString named = Out + QStringLiteral("/plan.kxpx");
    QFile::remove(named);
    QFile::rename(plan, named);
    return {QStringLiteral("-OldUI"), named};
}

// An alternative switched to the mixed-integer solver on Project Setup while the
// reference stays on the priority dispatch: "Calculate All" says so, naming each
// alternative's method, before it calculates; the comparison names each column's method.
KX_JOURNEY(CalculateAllSaysTheAlternativesDifferInMethodAndTheComparisonNamesEach)
{
    OpenProject(P, ExampleCopy(P, QStringLiteral("DistrictHeating.kxpx")));
    ClickTab(P, QStringLiteral("Home"));
    ClickButton(P, QStringLiteral("Create alternative"));
    P.WaitToSee(QStringLiteral("Alternative - 1"), 60000);
    P.Settle();
    ClickTab(P, QStringLiteral("Project Setup"));
    ClickButton(P, QStringLiteral("Use MILP Solver"));
    P.Settle();
    ClickTab(P, QStringLiteral("Home"));
    ClickButton(P, QStringLiteral("Calculate All"));
    P.WaitForWindow(QStringLiteral("Warning"));
    const QString question = P.FrontWindowText();
    P.Screenshot(QStringLiteral("calculate-all-methods"));
    if (!question.contains(QStringLiteral("The alternatives are calculated by different methods:")) ||
        !question.contains(QStringLiteral("Reference: Analytic")) ||
        !question.contains(QStringLiteral("Alternative - 1: MILP")))
        P.Fail(QStringLiteral("the question does not name each alternative's method:\n") + question);
    P.Click(QStringLiteral("OK"));
    // Both are calculated, each by its own method; the comparisons wait for the run's end.
    ClickTab(P, QStringLiteral("Reports"));
    bool ready = false;
    for (int i = 0; i < 600 && !ready; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        P.OnMain([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                for (auto* b : top->isVisible() ? top->findChildren<QAbstractButton*>() : QList<QAbstractButton*>())
                    ready = ready || (b->isEnabled() && VisibleText(b->text()) == QStringLiteral("Energy Conversion"));
        });
    }
    ClickButton(P, QStringLiteral("Energy Conversion"));
    P.WaitForWindow(QStringLiteral("Compare energy conversion"), 300000);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    P.Screenshot(QStringLiteral("compare-methods"));
    const QString copied = CopyAsData(P);
    QStringList methods;
    for (const QString& line : copied.split(QStringLiteral("\r\n")))
        if (line.startsWith(QStringLiteral("Calculation method\t"))) methods = line.split(QLatin1Char('\t'));
    if (methods.value(3) != QStringLiteral("Analytic") || !methods.value(4).startsWith(QStringLiteral("MILP")))
        P.Fail(QStringLiteral("the comparison does not name each column's method: ") + copied.left(500));
    P.Press(QStringLiteral("Alt+F4"));
    EndProgram(P);
}
