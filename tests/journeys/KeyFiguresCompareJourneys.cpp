// The key financial figures of two alternatives against the reference: the person makes a
// second alternative of the district-heating example with a revenue of its own, opens "Compare key financial
// figures" from the Reports tab's "Compare" group and the three graphs from the same
// button's list.
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"

#include <QtGui/QClipboard>
#include <QtWidgets/QApplication>

#include <thread>

using namespace kx;
using namespace kx::journey;

namespace {

void KeyFiguresPause(int Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); }

// One entry of the Compare group's "Key Financial Figures" list.
void ChooseKeyFigures(TPerson& P, const QString& Entry)
{
    ClickTab(P, QStringLiteral("Reports"));
    ClickButton(P, QStringLiteral("Key Financial Figures"));
    P.ClickPopupRow(Entry);
}

}  // namespace

KX_JOURNEY(TheRibbonComparesTheKeyFinancialFiguresOfTwoAlternatives)
{
    OpenProject(P, ExampleCopy(P, QStringLiteral("DistrictHeating.kxpx")));
    ClickTab(P, QStringLiteral("Home"));
    ClickButton(P, QStringLiteral("Create alternative"));
    P.WaitToSee(QStringLiteral("Alternative - 1"));
    // The alternative earns a bonus of 5 EUR on each MWh of power sold.
    P.ClickRow(QStringLiteral("Economy"));
    P.Click(QStringLiteral("Revenues Payment"));
    P.WaitForWindow(QStringLiteral("New Payment"));
    P.TypeInto(QStringLiteral("Name"), QStringLiteral("Heat bonus"));
    P.Choose(QStringLiteral("Payment concerns"), QStringLiteral("Export"));
    P.Click(QStringLiteral("Price per Unit"));
    P.TypeInto(QStringLiteral("Price per Unit"), QStringLiteral("5"));
    P.Click(QStringLiteral("OK"));

    ChooseKeyFigures(P, QStringLiteral("Compare key financial figures"));
    P.WaitForWindow(QStringLiteral("Compare key financial figures"), 120000);
    KeyFiguresPause(1500);
    P.Screenshot(QStringLiteral("compare-key-figures"));
    P.OnMain([] { QApplication::clipboard()->clear(); });
    P.Click(QStringLiteral("Edit"));
    P.ClickPopupRow(QStringLiteral("Copy as Data"));
    P.Settle();
    QString table;
    P.OnMain([&] { table = QApplication::clipboard()->text(); });
    // Revenues only: a present value above 0, no pay-back and no rate of return to find.
    for (const char* row : {"Increased net present values of Alternative - 1 relative to reference",
                            "All payments in total", "Discounted Payback Period", "Not found", "> 100 %"})
        if (!table.contains(QString::fromUtf8(row)))
            P.Fail(QStringLiteral("The key figures' table has no \"") + QString::fromUtf8(row) + QStringLiteral("\":\n") +
                   table.left(800));
    P.Press(QStringLiteral("Alt+F4"));
    KeyFiguresPause(700);

    // The graphs below it in the same list, each in a window of its own over the main
    // window's work area.
    const std::pair<const char*, const char*> graphs[] = {{"Net Present Value, graphic", "compare-npv-graph"},
                                                          {"Discounted Payback Period, graphic", "compare-payback-graph"},
                                                          {"Internal Rate of Return, graphic", "compare-irr-graph"}};
    for (const auto& [entry, picture] : graphs) {
        ChooseKeyFigures(P, QString::fromUtf8(entry));
        P.WaitForWindow(QString::fromUtf8(entry), 120000);
        KeyFiguresPause(1500);
        P.Screenshot(QString::fromUtf8(picture));
        P.Press(QStringLiteral("Alt+F4"));
        KeyFiguresPause(700);
    }
    EndProgram(P);
}
