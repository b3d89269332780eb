// The draft comparison of key financial figures: the person makes a second alternative
// of the district-heating example that buys its gas cheaper, opens "Draft comparison"
// on the Home tab, types a discount rate into the sheet, sees the net present value
// follow it, finds the figures' rows closed to input and closes the window.
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"

#include <cmath>
#include <thread>

using namespace kx;
using namespace kx::journey;

namespace {

double Figure(TPerson& P, const QString& Row)
{
    bool ok = false;
    const QString t = P.CellText(Row, QStringLiteral("D"));
    const double v = QString(t).remove(QLatin1Char(',')).toDouble(&ok);
    if (!ok) P.Fail(QStringLiteral("\"%1\" shows no number for the alternative: \"%2\"").arg(Row, t));
    return v;
}

}  // namespace

KX_JOURNEY(TheDraftComparisonFollowsADiscountRateTypedIntoItsSheet)
{
    OpenProject(P, ExampleCopy(P, QStringLiteral("DistrictHeating.kxpx")));
    ClickTab(P, QStringLiteral("Home"));
    ClickButton(P, QStringLiteral("Create alternative"));
    P.WaitToSee(QStringLiteral("Alternative - 1"));
    // The alternative's gas at 25 instead of 35 EUR/MWh, in the economy grid.
    P.ClickRow(QStringLiteral("Economy"));
    P.DoubleClickCell(QStringLiteral("Gas purchase"), QStringLiteral("Price per unit"));
    P.Press(QStringLiteral("Ctrl+A"));
    P.Type(QStringLiteral("25"));
    P.Press(QStringLiteral("Enter"));
    P.Click(QStringLiteral("Apply"));
    P.Settle();

    ClickTab(P, QStringLiteral("Home"));
    ClickButton(P, QStringLiteral("Draft comparison"));
    P.WaitForWindow(QStringLiteral("Draft comparison of key financial figures"), 120000);
    P.WaitToSee(QStringLiteral("DRAFT comparison of key financial figures"));
    const double improved = Figure(P, QStringLiteral("Yearly improved operation income"));
    const double npv = Figure(P, QStringLiteral("Net Present Value of investment"));
    if (!(improved > 0)) P.Fail(QStringLiteral("cheaper gas improves nothing: %1").arg(improved));
    const QString years = P.CellText(QStringLiteral("Planning period"), QStringLiteral("D"));

    P.ClickCell(QStringLiteral("Discount rate"), QStringLiteral("D"));
    P.Type(QStringLiteral("6"));
    P.Press(QStringLiteral("Enter"));
    P.Settle();
    if (P.CellText(QStringLiteral("Discount rate"), QStringLiteral("D")) != QLatin1String("6.00"))
        P.Fail(QStringLiteral("the discount rate did not take the 6"));
    const double discounted = Figure(P, QStringLiteral("Net Present Value of investment"));
    if (discounted == npv) P.Fail(QStringLiteral("the net present value stayed at %1").arg(npv));
    // The income of each planned year discounted at 6 %, no extra investment.
    double expected = 0;
    for (int y = 1; y <= years.toInt(); ++y) expected += improved / std::pow(1.06, y);
    if (std::abs(discounted - expected) > 0.02)
        P.Fail(QStringLiteral("net present value %1, expected %2").arg(discounted).arg(expected));

    // The figures' rows take no input.
    const QString investment = P.CellText(QStringLiteral("Investment"), QStringLiteral("D"));
    P.ClickCell(QStringLiteral("Investment"), QStringLiteral("D"));
    P.Type(QStringLiteral("123"));
    P.Press(QStringLiteral("Enter"));
    P.Settle();
    if (P.CellText(QStringLiteral("Investment"), QStringLiteral("D")) != investment)
        P.Fail(QStringLiteral("the investment row took input"));
    if (P.CellText(QStringLiteral("Planning period"), QStringLiteral("D")) != years)
        P.Fail(QStringLiteral("the keys typed on the investment went into the planning period"));
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    P.Screenshot(QStringLiteral("draft-comparison"));

    P.Press(QStringLiteral("Escape"));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    if (P.Sees(QStringLiteral("DRAFT comparison of key financial figures")))
        P.Fail(QStringLiteral("the draft comparison is still open"));
    EndProgram(P);
}
