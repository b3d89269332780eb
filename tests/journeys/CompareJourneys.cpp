// The economy and environment of two alternatives side by side: the person makes a second
// alternative of the district-heating example and opens the comparisons from the
// Reports tab's "Compare" group and from the classic interface's report tree; each
// preview's "Copy as Data" holds both alternatives' columns.
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"

#include <QtCore/QFile>
#include <QtGui/QClipboard>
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

KX_JOURNEY(TheRibbonComparesTheEnvironmentAndCashFlowOfTwoAlternatives)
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
