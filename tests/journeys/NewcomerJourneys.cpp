// A newcomer's plant built from a new project through the windows alone: the hourly spot
// price imported from a CSV file, gas with its market, a day-ahead market on that price, a
// town's heat demand of 20,000 MWh a year, a gas boiler of 8 MW and a CHP unit of 3 MW
// heat and 2.5 MW power on gas, the gas bought at 35 and the power sold at the spot price.
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"

#include "examples/PlantBuilding.h"

#include <QtCore/QDate>
#include <QtCore/QFile>

using namespace kx::journey;

namespace {

// The year's hourly spot prices as a person's CSV file has them ("01/01/2026 00:00;45.10").
QString WriteSpotCsv(const QString& Folder, int Year)
{
    const kx::examples::TPlantYear y = kx::examples::PlantYear(Year);
    const QString file = Folder + QStringLiteral("/spot.csv");
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text)) return {};
    const QDateTime start(QDate(Year, 1, 1), QTime(0, 0));
    for (size_t h = 0; h < y.Spot.size(); ++h)
        f.write(QStringLiteral("%1;%2\n")
                    .arg(start.addSecs(qint64(h) * 3600).toString(QStringLiteral("dd/MM/yyyy HH:mm")))
                    .arg(y.Spot[h], 0, 'f', 2)
                    .toLatin1());
    return file;
}

// A power-curve cell of the unit editor's first load line typed over.
void TypeCurveCell(TPerson& P, const QString& Column, const QString& Value)
{
    P.DoubleClickCell(QStringLiteral("Linear"), Column);
    P.Press(QStringLiteral("Ctrl+A"));
    P.Type(Value);
    P.Press(QStringLiteral("Enter"));
}

// A gas unit from the ribbon's "Production unit" menu: its fuel ticked in the input list
// and its first load line typed.
void AddGasUnit(TPerson& P, const QString& Type, const QString& Name, const QList<QPair<QString, QString>>& Curve)
{
    P.Click(QStringLiteral("Production unit"));
    P.ClickPopupRow(Type);
    P.WaitForWindow(QStringLiteral("New ") + Type);
    P.TypeInto(QStringLiteral("Name"), Name);
    P.ClickField(QStringLiteral("Input(s)"));
    P.ClickPopupRow(QStringLiteral("Gas"));
    P.Press(QStringLiteral("Escape"));
    for (const auto& [column, value] : Curve) TypeCurveCell(P, column, value);
    P.Click(QStringLiteral("OK"));
}

void Expect(TPerson& P, const QString& What, const QString& Shown, const QString& Wanted)
{
    if (Shown != Wanted) P.Fail(QStringLiteral("%1 shows \"%2\", not \"%3\"").arg(What, Shown, Wanted));
}

}  // namespace

KX_JOURNEY(ANewcomerBuildsAGasBoilerAndCHPPlantThroughTheWindows)
{
    BeginNewProject(P);
    P.Click(QStringLiteral("Project Setup"));
    // The planning period the new project starts with, as its "From" field shows it.
    const int year = P.FieldText(QStringLiteral("From")).right(4).toInt();
    if (year < 2000) P.Fail(QStringLiteral("no planning period shown"));
    const QString csv = WriteSpotCsv(P.OutputDir(), year);

    P.ClickRow(QStringLiteral("External conditions"));
    P.Click(QStringLiteral("Time series"));
    P.WaitForWindow(QStringLiteral("New Time series"));
    P.TypeInto(QStringLiteral("Name"), QStringLiteral("Spot price"));
    P.TypeInto(QStringLiteral("Symbol"), QStringLiteral("SPOT"));
    P.TypeInto(QStringLiteral("Unit"), QStringLiteral("EUR/MWh"));
    P.Click(QStringLiteral("Paste Wizard"));
    P.WaitForWindow(QStringLiteral("Import Wizard"));
    P.TypeInto(QStringLiteral("File name"), csv);
    P.Press(QStringLiteral("Tab"));
    P.Click(QStringLiteral("Import"));
    P.Click(QStringLiteral("Yes"));
    // The import takes the new series' placeholder line's place.
    P.WaitForWindow(QStringLiteral("New Time series"));
    Expect(P, QStringLiteral("the first hour"), P.CellText(QStringLiteral("1"), QStringLiteral("SPOT [EUR/MWh]")),
           QString::number(QString::number(kx::examples::PlantYear(year).Spot[0], 'f', 2).toDouble(), 'f', 4));
    P.Click(QStringLiteral("OK"));

    P.ClickRow(QStringLiteral("Resources"));
    P.Click(QStringLiteral("Resource"));
    P.WaitForWindow(QStringLiteral("New Resource"));
    P.TypeInto(QStringLiteral("Name"), QStringLiteral("Gas"));
    P.Click(QStringLiteral("OK"));
    P.Click(QStringLiteral("Yes"));  // a market for the new resource
    P.WaitForWindow(QStringLiteral("Gas Market"));
    P.Click(QStringLiteral("OK"));

    P.ClickRow(QStringLiteral("Markets"));
    P.Click(QStringLiteral("Day ahead"));
    P.Choose(QStringLiteral("Please select a resource"), QStringLiteral("Electricity"));
    P.Click(QStringLiteral("OK"));
    P.WaitForWindow(QStringLiteral("Day ahead"));
    P.TypeInto(QStringLiteral("Name"), QStringLiteral("Dayahead"));
    P.Choose(QStringLiteral("Settlement prices"), QStringLiteral("Spot price"));
    P.Choose(QStringLiteral("Planning prices for operation (prognosis)"), QStringLiteral("Spot price"));
    P.Click(QStringLiteral("OK"));

    P.ClickRow(QStringLiteral("Demands"));
    P.Click(QStringLiteral("Demand"));
    P.Click(QStringLiteral("OK"));  // of heat
    P.WaitForWindow(QStringLiteral("New Demand"));
    // Without an outdoor temperature in the project a new demand does not follow one.
    if (P.IsTicked(QStringLiteral("Demand depends on external conditions")))
        P.Fail(QStringLiteral("a new demand follows a temperature the project does not have"));
    P.TypeInto(QStringLiteral("Name"), QStringLiteral("Town"));
    P.TypeInto(QStringLiteral("Demand"), QStringLiteral("20000"));
    P.Press(QStringLiteral("Tab"));
    Expect(P, QStringLiteral("January"), P.CellText(QStringLiteral("January"), QStringLiteral("[MWh]")),
           QStringLiteral("1698.63"));
    P.Click(QStringLiteral("OK"));

    P.ClickRow(QStringLiteral("Energy conversion units"));
    AddGasUnit(P, QStringLiteral("Boiler"), QStringLiteral("Boiler"),
               {{QStringLiteral("Gas input"), QStringLiteral("8.889")}, {QStringLiteral("Heat output"), QStringLiteral("8")}});
    AddGasUnit(P, QStringLiteral("CHP"), QStringLiteral("CHP"),
               {{QStringLiteral("Gas input"), QStringLiteral("6.5")},
                {QStringLiteral("Heat output"), QStringLiteral("3")},
                {QStringLiteral("Electricity output"), QStringLiteral("2.5")}});

    P.ClickRow(QStringLiteral("Economy"));
    P.Click(QStringLiteral("Operation expenditures Payment"));
    P.WaitForWindow(QStringLiteral("New Payment"));
    P.TypeInto(QStringLiteral("Name"), QStringLiteral("Gas purchase"));
    P.Choose(QStringLiteral("Payment concern market"), QStringLiteral("Gas Market"));
    P.Click(QStringLiteral("Price per Unit"));
    P.TypeInto(QStringLiteral("Price per Unit"), QStringLiteral("35"));
    P.Click(QStringLiteral("OK"));
    P.Click(QStringLiteral("Revenues Payment"));
    P.WaitForWindow(QStringLiteral("New Payment"));
    P.TypeInto(QStringLiteral("Name"), QStringLiteral("Power sale"));
    P.Choose(QStringLiteral("Payment concerns"), QStringLiteral("Export"));
    P.Choose(QStringLiteral("Payment concern market"), QStringLiteral("Dayahead"));
    P.Click(QStringLiteral("Price per Unit"));
    P.Choose(QStringLiteral("EUR/MWh"), QStringLiteral("Variable monthly price"));
    P.Choose(QStringLiteral("Price per Unit"), QStringLiteral("SPOT(_)"));
    P.Click(QStringLiteral("OK"));
    // The economy grid shows both prices as entered.
    Expect(P, QStringLiteral("the gas price"), P.CellText(QStringLiteral("Gas purchase"), QStringLiteral("Price per unit")),
           QStringLiteral("35.00"));
    Expect(P, QStringLiteral("the power price"), P.CellText(QStringLiteral("Power sale"), QStringLiteral("Price per unit")),
           QStringLiteral("SPOT(_)"));

    // The CHP unit sells its power on the day-ahead market.
    P.Click(QStringLiteral("Project Setup"));
    P.Click(QStringLiteral("Operation Strategy"));
    P.WaitForWindow(QStringLiteral("Operation strategy"));
    P.ClickCell(QStringLiteral("CHP"), QStringLiteral("Electricity market"));
    P.ClickPopupRow(QStringLiteral("Dayahead"));
    P.Click(QStringLiteral("OK"));
    P.Screenshot(QStringLiteral("plant"));

    // Calculated, the plant's production opens in its chart window.
    P.Click(QStringLiteral("Home"));
    P.Click(QStringLiteral("Calculate"));
    P.WaitForWindow(QStringLiteral("Production, graphic"), 180000);
    P.Screenshot(QStringLiteral("calculated"));
    P.Press(QStringLiteral("Alt+F4"));
    EndProgram(P);
}
