// The payment window says what a payment prices: a formula its selections do not give is
// the user's, and the window names the quantity in the words of the formula's functions.
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"

#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QToolButton>

#include <thread>

namespace kx::journey {
namespace {

void OpenPayment(TPerson& P, const QString& Name)
{
    P.ClickRow(QStringLiteral("Economy"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    P.ClickCell(Name, QStringLiteral("Edit"));
    P.ClickPopupRow(QStringLiteral("Open"));
    P.WaitForWindow(Name);
    P.Settle();
}

}  // namespace

// The two-site example's "Electricity purchase" prices what the heat pump and the electric
// boiler take in, not an import from the spot market; chosen as one unit's input in the
// window, it keeps that concern when opened again.
KX_JOURNEY(APaymentWindowSaysWhatItsFormulaPrices)
{
    OpenProject(P, ExampleCopy(P, QStringLiteral("TwoSiteHeatLine.kxpx")));
    // The heat line's project has no hydraulic pipes: the pipes' charts are off, and their
    // button's tip says why.
    ClickTab(P, QStringLiteral("Reports"));
    bool found = false, enabled = false;
    QString tip;
    P.OnMain([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible())
                for (auto* b : top->findChildren<QToolButton*>())
                    if (b->isVisible() && VisibleText(b->text()) == QStringLiteral("Transmission, graphic")) {
                        found = true;
                        enabled = b->isEnabled();
                        tip = b->defaultAction() ? b->defaultAction()->toolTip() : b->toolTip();
                    }
    });
    if (!found || enabled ||
        !tip.contains(QStringLiteral("Including pressure and velocity hydraulic constraints in transmission pipes")))
        P.Fail(QStringLiteral("\"Transmission, graphic\" %1, its tip: %2")
                   .arg(!found ? QStringLiteral("is not shown") : enabled ? QStringLiteral("is on") : QStringLiteral("is off"), tip));
    OpenPayment(P, QStringLiteral("Electricity purchase"));
    if (P.FieldText(QStringLiteral("Payment concerns")) != QStringLiteral("User defined"))
        P.Fail(QStringLiteral("the payment concerns \"%1\", though its formula is %2")
                   .arg(P.FieldText(QStringLiteral("Payment concerns")),
                        P.FieldText(QStringLiteral("Formula selecting amounts in each timestep"))));
    P.WaitToSee(QStringLiteral("Prices: Input of specified resource (Heat pump; Electric boiler; Electricity)"));
    P.Screenshot(QStringLiteral("payment-prices"));

    P.Choose(QStringLiteral("Payment concerns"), QStringLiteral("Energy conversion unit"));
    P.Choose(QStringLiteral("Unit"), QStringLiteral("Heat pump"));
    P.Choose(QStringLiteral("Type"), QStringLiteral("Input"));
    P.WaitToSee(QStringLiteral("Prices: Input of specified resource (Heat pump; Electricity)"));
    P.Click(QStringLiteral("OK"));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    // The economy's grid again, from another node.
    P.ClickRow(QStringLiteral("Resources"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    OpenPayment(P, QStringLiteral("Electricity purchase"));
    if (P.FieldText(QStringLiteral("Payment concerns")) != QStringLiteral("Energy conversion unit") ||
        P.FieldText(QStringLiteral("Formula selecting amounts in each timestep")) !=
            QStringLiteral("Input(Heat pump;Electricity)"))
        P.Fail(QStringLiteral("the unit's input chosen in the window reads \"%1\", \"%2\" when opened again")
                   .arg(P.FieldText(QStringLiteral("Payment concerns")),
                        P.FieldText(QStringLiteral("Formula selecting amounts in each timestep"))));
    P.Click(QStringLiteral("Cancel"));
    EndProgram(P);
}

}  // namespace kx::journey
