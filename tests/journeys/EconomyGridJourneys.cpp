// The economy's grid says what each payment prices as the payment's window says it.
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"

namespace kx::journey {

// The two-site example's "Electricity purchase" is stored as an import but its formula
// prices what the heat pump and the electric boiler take in: the grid shows it as the
// user's and names what it prices in the words of its window.
KX_JOURNEY(TheEconomyGridSaysWhatAPaymentPricesAsItsWindowDoes)
{
    OpenProject(P, ExampleCopy(P, QStringLiteral("TwoSiteHeatLine.kxpx")));
    P.ClickRow(QStringLiteral("Economy"));
    const QString payment = QStringLiteral("Electricity purchase");
    const QString concern = P.CellText(payment, QStringLiteral("Payment concerns"));
    const QString prices = P.CellText(payment, QStringLiteral("Prices"));
    const QString formula = P.CellText(payment, QStringLiteral("Formula"));
    P.Screenshot(QStringLiteral("economy-grid-prices"));
    if (concern != QStringLiteral("User defined") ||
        prices != QStringLiteral("Input of specified resource (Heat pump; Electric boiler; Electricity)"))
        P.Fail(QStringLiteral("the grid's \"%1\" concerns \"%2\" and prices \"%3\", its formula %4")
                   .arg(payment, concern, prices, formula));

    // The same words in the payment's window, opened from its row.
    P.ClickCell(payment, QStringLiteral("Edit"));
    P.ClickPopupRow(QStringLiteral("Open"));
    P.WaitForWindow(payment);
    P.WaitToSee(QStringLiteral("Prices: ") + prices);
    if (P.FieldText(QStringLiteral("Payment concerns")) != concern)
        P.Fail(QStringLiteral("the window's payment concerns \"%1\", the grid's \"%2\"")
                   .arg(P.FieldText(QStringLiteral("Payment concerns")), concern));
    P.Click(QStringLiteral("Cancel"));
    EndProgram(P);
}

}  // namespace kx::journey
