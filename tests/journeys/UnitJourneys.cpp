// A unit's carriers chosen as a person chooses them: the editor's input and output
// lists open on the project's carriers, and a click ticks a row with the list kept open.
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"

using namespace kx::journey;

KX_JOURNEY(ANewBoilersInputListShowsTheCarriersAndTakesAClick)
{
    BeginNewProject(P);
    P.Click(QStringLiteral("Energy conversion units"));
    P.Click(QStringLiteral("Production unit"));
    P.ClickPopupRow(QStringLiteral("Boiler"));
    P.WaitForWindow(QStringLiteral("New Boiler"));
    P.ClickField(QStringLiteral("Input(s)"));
    const QStringList rows = P.PopupRows();
    if (!rows.contains(QStringLiteral("Electricity")))
        P.Fail(QStringLiteral("the input list shows [%1]").arg(rows.join(QStringLiteral(", "))));
    P.ClickPopupRow(QStringLiteral("Electricity"));
    P.Screenshot(QStringLiteral("inputs"));
    if (P.PopupRows() != rows) P.Fail(QStringLiteral("the list closed on a click"));
    P.Press(QStringLiteral("Escape"));
    if (P.FieldText(QStringLiteral("Input(s)")) != QStringLiteral("Electricity"))
        P.Fail(QStringLiteral("the box shows \"%1\"").arg(P.FieldText(QStringLiteral("Input(s)"))));
    P.Click(QStringLiteral("Cancel"));
    EndProgram(P);
}
