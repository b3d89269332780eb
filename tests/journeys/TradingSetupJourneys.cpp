// The trading set-up as a person makes it in the district-heating example: the data tree's
// "KaloriMARKT" root opens the configuration, a traded unit is added from the "Traded
// units" node's menu, the CHP unit is ticked into it and the unit stored.
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"

#include <QtCore/QFile>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTableView>

using namespace kx::journey;

namespace {

// The "Use" tick of the row Unit in the front window's unit grid: -1 when not shown.
int UseTick(TPerson& P, const QString& Unit)
{
    int state = -1;
    P.OnMain([&] {
        QWidget* front = QApplication::activeWindow();
        auto* grid = front ? front->findChild<QTableView*>(QStringLiteral("grECU")) : nullptr;
        QAbstractItemModel* m = grid ? grid->model() : nullptr;
        for (int r = 0; m && r < m->rowCount(); ++r)
            if (m->index(r, 1).data().toString() == Unit) state = m->index(r, 2).data(Qt::CheckStateRole).toInt();
    });
    return state;
}

}  // namespace

KX_JOURNEY_STARTED(ATradedUnitIsAddedInTheTradingSetupAndKeepsItsUnit)
{
    AcceptDataProtection(P);
    P.WaitToSee(QStringLiteral("KaloriMARKT"));
    P.ClickRow(QStringLiteral("KaloriMARKT"));
    P.WaitToSee(QStringLiteral("Number of days in optimization:"));
    P.Screenshot(QStringLiteral("trading-configuration"));
    P.Click(QStringLiteral("Recalculation setup"));
    P.WaitToSee(QStringLiteral("Automatic day ahead recalculation"));
    P.Screenshot(QStringLiteral("trading-configuration-recalculation"));

    // The branch opened with the arrow key, as the tree takes it.
    P.ClickRow(QStringLiteral("KaloriMARKT"));
    P.Press(QStringLiteral("Right"));
    P.WaitToSee(QStringLiteral("Traded units"));
    P.RightClickRow(QStringLiteral("Traded units"));
    P.ClickPopupRow(QStringLiteral("Add new traded unit"));
    P.WaitToSee(QStringLiteral("Energy conversion units"));
    P.Screenshot(QStringLiteral("traded-unit"));
    P.ClickCell(QStringLiteral("CHP"), QStringLiteral("Use"));
    if (UseTick(P, QStringLiteral("CHP")) != Qt::Checked) P.Press(QStringLiteral("space"));
    if (UseTick(P, QStringLiteral("CHP")) != Qt::Checked) P.Fail(QStringLiteral("\"Use\" of CHP is not ticked"));
    P.Click(QStringLiteral("OK"));

    // Opened again, the traded unit holds the CHP unit.
    P.DoubleClickRow(QStringLiteral("Traded unit"));
    P.WaitToSee(QStringLiteral("Energy conversion units"));
    if (UseTick(P, QStringLiteral("CHP")) != Qt::Checked) P.Fail(QStringLiteral("the CHP unit was not kept"));
    P.Click(QStringLiteral("Cancel"));
    EndProgram(P);
}
KX_JOURNEY_ARGS(ATradedUnitIsAddedInTheTradingSetupAndKeepsItsUnit)
{
    // The classic data tree lists the trading set-up's branch.
    return {QStringLiteral("-OldUI"), ExampleCopyIn(Out, QStringLiteral("DistrictHeating.kxpx"))};
}
