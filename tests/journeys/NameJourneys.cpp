// Names a planner gives and takes away: a copied unit renamed in its editor is the unit
// its payments name and calculates; deleting it names the payments that name it, and the
// calculation it leaves behind is refused naming the name it misses; a series named as
// its own symbol is taken.
#include "overviews/ui/ErrorListForm.h"
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTimeZone>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <thread>

using namespace kx;
using namespace kx::journey;

namespace {

// The heading and the lines of the error list the program shows (the "Errors" window,
// or what a calculation misses); empty when none is shown.
QString ShownErrorList(TPerson& P)
{
    QString text;
    P.OnMain([&] {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* f = dynamic_cast<TErrorListForm*>(w); f && f->isVisible())
                text = f->Heading() + QLatin1Char('\n') + f->Text();
    });
    return text;
}

// "Calculate" on the Home tab: empty once the run shows its production, else the error
// list that refused it.
QString CalculationRefusal(TPerson& P)
{
    StartCalculation(P);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 180000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (const QString errors = ShownErrorList(P); !errors.isEmpty()) return errors;
        bool shown = false;
        P.OnMain([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                shown = shown || (top->isVisible() && top->windowTitle().startsWith(S("Production, graphic")));
        });
        if (shown) return {};
        const QString title = P.FrontWindowTitle();
        if (title.contains(S("Information")) || title.contains(S("Error")) || title.contains(S("Warning")))
            return P.FrontWindowText();
    }
    return S("no end of the run within 3 minutes");
}

}  // namespace

// The district-heating example's CHP unit copied in the units grid joins its payments as
// "CHP_Copy" (no error is shown for it); renamed "CHP 2" in its own window, both payments
// name "CHP 2" and the plant calculates. Deleting "CHP 2" asks naming both payments; once
// it is gone, Calculate is refused naming 'CHP 2' in each.
KX_JOURNEY(ACopiedUnitRenamedInItsWindowKeepsItsPaymentsAndItsDeleteNamesThem)
{
    OpenProject(P, ExampleCopy(P, S("DistrictHeating.kxpx")));
    P.ClickRow(S("Energy conversion units"));
    P.Settle();
    P.ClickRow(S("CHP"));
    ClickButton(P, S("Copy"));
    P.WaitToSee(S("CHP_Copy"));
    P.Settle();
    if (P.Sees(S("Errors"))) {
        P.Click(S("Errors"));
        P.Fail(S("the copy shows errors: ") + ShownErrorList(P));
    }
    P.ClickCell(S("CHP_Copy"), S("Edit"));
    P.ClickPopupRow(S("Open"));
    P.WaitForWindow(S("CHP_Copy"));
    P.TypeInto(S("Name"), S("CHP 2"));
    P.Click(S("OK"));
    P.WaitToSee(S("CHP 2"));

    P.ClickRow(S("Economy"));
    P.Settle();
    P.Screenshot(S("payments-after-rename"));
    for (const auto& [payment, formula] : {std::pair{S("Power sale"), S("Output(CHP;CHP 2;Electricity)")},
                                           std::pair{S("Gas purchase"), S("Input(CHP;CHP 2;Boiler;Gas)")}})
        if (const QString shown = P.CellText(payment, S("Formula")); shown != formula)
            P.Fail(payment + S(" shows ") + shown + S(", not ") + formula);
    if (const QString refused = CalculationRefusal(P); !refused.isEmpty()) P.Fail(S("Calculate was refused: ") + refused);
    CloseWindows(P, S("Production, graphic"));

    P.ClickRow(S("Energy conversion units"));
    P.Settle();
    P.ClickRow(S("CHP 2"));
    ClickButton(P, S("Delete"));
    const QString asked = Answer(P, S("Yes"));
    if (asked != S("CHP 2 is used by Power sale, Gas purchase.\nAre you sure you want to delete CHP 2?"))
        P.Fail(S("the delete asked: ") + asked);
    P.Settle();
    if (P.Sees(S("CHP 2"))) P.Fail(S("\"Yes\" kept CHP 2"));
    const QString refused = CalculationRefusal(P);
    P.Screenshot(S("refused-naming-the-unit"));
    for (const QString& line : {S("Power sale: Error in function \"Output(CHP;CHP 2;Electricity)\": Unknown identifier 'CHP 2'"),
                                S("Gas purchase: Error in function \"Input(CHP;CHP 2;Boiler;Gas)\": Unknown identifier 'CHP 2'")})
        if (!refused.contains(line)) P.Fail(S("the refusal does not say \"") + line + S("\": ") + refused);
    P.Click(S("OK"));
    EndProgram(P);
}

// A time series named "air" with the symbol AIR (the example's outdoor temperature has
// OUTDOOR), imported with the series window's Paste Wizard into the district-heating
// example (hourly, in Danish local time): nothing is refused, no error is shown, and the
// plant calculates.
KX_JOURNEY(ASeriesNamedAsItsSymbolIsTakenAndThePlantCalculates)
{
    const QString csv = P.OutputDir() + S("/air.csv");
    {
        QFile f(csv);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Text)) P.Fail(S("cannot write ") + csv);
        // Each hour of 2025 on the Danish wall clock: the autumn's repeated hour twice.
        const QTimeZone danish("Europe/Copenhagen");
        const QDateTime start(QDate(2024, 12, 31), QTime(23, 0), Qt::UTC);
        for (int h = 0; h < 8760; ++h)
            f.write(QStringLiteral("%1;%2\n")
                        .arg(start.addSecs(qint64(h) * 3600).toTimeZone(danish).toString(S("dd/MM/yyyy HH:mm")))
                        .arg(5 + 3 * (h % 24) / 24.0, 0, 'f', 2)
                        .toLatin1());
    }
    OpenProject(P, ExampleCopy(P, S("DistrictHeating.kxpx")));
    P.ClickRow(S("External conditions"));
    P.Settle();
    P.Click(S("Time series"));
    P.WaitForWindow(S("New Time series"));
    P.TypeInto(S("Name"), S("air"));
    P.TypeInto(S("Symbol"), S("AIR"));
    P.TypeInto(S("Unit"), S("C"));
    P.Click(S("Paste Wizard"));
    P.WaitForWindow(S("Import Wizard"));
    P.TypeInto(S("File name"), csv);
    P.Press(S("Tab"));
    P.Click(S("Import"));
    P.Click(S("Yes"));
    P.WaitForWindow(S("New Time series"));
    P.Screenshot(S("series-named-as-its-symbol"));
    P.Click(S("OK"));
    P.WaitToSee(S("air"));
    P.Settle();
    if (P.Sees(S("Errors"))) {
        P.Click(S("Errors"));
        P.Fail(S("the series shows errors: ") + ShownErrorList(P));
    }
    if (const QString refused = CalculationRefusal(P); !refused.isEmpty()) P.Fail(S("Calculate was refused: ") + refused);
    CloseWindows(P, S("Production, graphic"));
    EndProgram(P);
}
