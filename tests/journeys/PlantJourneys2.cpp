// Whole plants built through the windows from a new project, calculated and saved: what
// a planner does on a first day with the program.
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QDateTime>
#include <QtCore/QTextStream>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QTabBar>
#include <QtCore/QCoreApplication>
#include <QtGui/QClipboard>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <cmath>
#include <thread>

using namespace kx::journey;

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

bool Shown(QWidget* W) { return W->isVisible() && W->width() > 2 && W->height() > 2; }

// The middle of the field beside a label inside the group of that caption (a window may
// show the same label in two groups): right of the label, or left of it when Left.
QPoint FieldBeside(TPerson& P, const QString& Group, const QString& Label, bool Left)
{
    QPoint at;
    P.OnMain([&] {
        QWidget* top = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
        if (!top) return;
        for (auto* g : top->findChildren<QGroupBox*>()) {
            if (!Group.isEmpty() && (!Shown(g) || VisibleText(g->title()) != Group)) continue;
            for (auto* l : g->findChildren<QLabel*>()) {
                if (!Shown(l) || VisibleText(l->text()) != Label) continue;
                const QRect lr(l->mapToGlobal(QPoint(0, 0)), l->size());
                int best = 1 << 30;
                for (auto* w : g->findChildren<QWidget*>()) {
                    if (!Shown(w) || !(qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w))) continue;
                    if (qobject_cast<QLineEdit*>(w) && qobject_cast<QAbstractSpinBox*>(w->parentWidget())) continue;
                    const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
                    if (std::abs(r.center().y() - lr.center().y()) > 8) continue;
                    const int d = Left ? lr.left() - r.right() : r.left() - lr.right();
                    if (d >= -4 && d < best) best = d, at = r.center();
                }
                if (!at.isNull()) return;
            }
        }
    });
    if (at.isNull()) P.Fail(QStringLiteral("no field beside \"%1\" in \"%2\"").arg(Label, Group));
    return at;
}

void TypeBeside(TPerson& P, const QString& Group, const QString& Label, const QString& Text, bool Left = false)
{
    P.ClickAt(FieldBeside(P, Group, Label, Left));
    P.Press(QStringLiteral("Ctrl+A"));
    P.Type(Text);
    P.Press(QStringLiteral("Tab"));
}

// An hourly price of the planning year, cheap at night and dear by day, in the form the
// import wizard reads.
QString WriteSpotCsv(const QString& Dir)
{
    const QString path = Dir + QStringLiteral("/spot.csv");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text)) return {};
    QTextStream out(&f);
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0));
    for (int h = 0; h < 8760; ++h) {
        const QDateTime t = start.addSecs(qint64(h) * 3600);
        out << t.toString(QStringLiteral("dd/MM/yyyy hh:mm")) << ';'
            << QString::number(60 + 40 * std::sin(2 * M_PI * (t.time().hour() - 6) / 24.0), 'f', 2) << '\n';
    }
    return path;
}

void AddSpotSeries(TPerson& P, const QString& Csv)
{
    P.Click(S("External conditions"));
    P.Click(S("Time series"));
    P.WaitForWindow(S("New Time series"));
    P.TypeInto(S("Name"), S("Spot price"));
    P.TypeInto(S("Symbol"), S("SPOT"));
    P.TypeInto(S("Unit"), S("EUR/MWh"));
    P.Click(S("Paste Wizard"));
    P.WaitForWindow(S("Import Wizard"));
    P.TypeInto(S("File name"), Csv);
    P.Press(S("Tab"));
    P.Click(S("Import"));
    P.Click(S("Yes"));
    P.Click(S("OK"));
}

void AddGasAndItsMarket(TPerson& P)
{
    P.Click(S("Resources"));
    P.Click(S("Resource"));
    P.WaitForWindow(S("New Resource"));
    P.TypeInto(S("Name"), S("Gas"));
    P.Click(S("OK"));
    P.Click(S("Yes"));
    P.WaitForWindow(S("Gas Market"));
    P.Click(S("OK"));
}

void AddDayAhead(TPerson& P)
{
    P.Click(S("Markets"));
    P.Click(S("Day ahead"));
    P.Choose(S("Please select a resource"), S("Electricity"));
    P.Click(S("OK"));
    P.WaitForWindow(S("Day ahead"));
    P.TypeInto(S("Name"), S("Dayahead"));
    P.Choose(S("Settlement prices"), S("Spot price"));
    P.Choose(S("Planning prices for operation (prognosis)"), S("Spot price"));
    P.Click(S("OK"));
}

void AddDemand(TPerson& P, const QString& Name, const QString& MWh)
{
    P.Click(S("Demands"));
    P.Click(S("Demand"));
    P.Click(S("OK"));
    P.WaitForWindow(S("New Demand"));
    P.TypeInto(S("Name"), Name);
    P.TypeInto(S("Demand"), MWh);
    P.Click(S("OK"));
}

// A gas boiler of 10 MW heat at 89 % efficiency.
void AddBoiler(TPerson& P, const QString& Name)
{
    P.Click(S("Energy conversion units"));
    P.Click(S("Production unit"));
    P.ClickPopupRow(S("Boiler"));
    P.WaitForWindow(S("New Boiler"));
    P.TypeInto(S("Name"), Name);
    P.ClickField(S("Input(s)"));
    P.ClickPopupRow(S("Gas"));
    P.Press(S("Escape"));
    P.DoubleClickCell(S("Linear"), S("Gas input"));
    P.Press(S("Ctrl+A"));
    P.Type(S("11.236"));
    P.Press(S("Enter"));
    P.DoubleClickCell(S("Linear"), S("Heat output"));
    P.Press(S("Ctrl+A"));
    P.Type(S("10"));
    P.Press(S("Enter"));
    P.Click(S("OK"));
}

// The gas bought on its market at 30 EUR/MWh.
void AddGasPayment(TPerson& P, const QString& Name)
{
    P.Click(S("Economy"));
    P.Click(S("Operation expenditures Payment"));
    P.WaitForWindow(S("New Payment"));
    P.TypeInto(S("Name"), Name);
    P.Choose(S("Payment concerns"), S("Import"));
    P.Choose(S("Payment concern market"), S("Gas Market"));
    TypeBeside(P, S("Price per Unit"), S("EUR/MWh"), S("30"), true);
    P.Click(S("OK"));
}

}  // namespace

KX_JOURNEY(AHeatPumpWithAStoreAndABackupBoilerIsBuiltCalculatedAndSaved)
{
    const QString dir = P.OutputDir();
    const QString csv = WriteSpotCsv(dir);
    BeginNewProject(P);
    AddSpotSeries(P, csv);
    AddGasAndItsMarket(P);
    AddDayAhead(P);
    AddDemand(P, S("Town"), S("20000"));

    P.Click(S("Energy conversion units"));
    P.Click(S("Production unit"));
    P.ClickPopupRow(S("Electric Heat Pump"));
    P.WaitForWindow(S("New Electric Heat Pump"));
    P.TypeInto(S("Name"), S("HeatPump"));
    P.TypeInto(S("Electrical Capacity"), S("2"));
    P.TypeInto(S("Heat pump COP"), S("3.5"));
    const QString design = S("Heat pump data"), actual = S("Actual temperatures");
    TypeBeside(P, design, S("Heated from"), S("40"));
    TypeBeside(P, design, S("Heated to"), S("70"));
    TypeBeside(P, design, S("Cooled from"), S("10"));
    TypeBeside(P, design, S("Cooled down to"), S("5"));
    TypeBeside(P, actual, S("Heated from"), S("40"));
    TypeBeside(P, actual, S("Heated to"), S("70"));
    TypeBeside(P, actual, S("Cooled from"), S("10"));
    TypeBeside(P, actual, S("Cooled down to"), S("5"));
    // The heat output is capped at this figure (left at 0 the pump gives no heat at all);
    // below the town's 2.28 MW the boiler has to cover the rest.
    P.TypeInto(S("Heat output restricted to"), S("1.5"));
    P.Press(S("Tab"));
    P.Screenshot(S("heatpump"));
    const QString efficiency = P.FieldText(S("Heat pump efficiency"));
    P.Click(S("OK"));

    AddBoiler(P, S("Boiler"));

    P.Click(S("Storages"));
    P.Click(S("Thermal store"));
    P.WaitForWindow(S("New Thermal store"));
    P.TypeInto(S("Name"), S("Store"));
    P.TypeInto(S("Volume [V]"), S("500"));
    P.Press(S("Tab"));
    P.Click(S("OK"));

    AddGasPayment(P, S("GasCost"));
    P.Screenshot(S("built"));
    if (P.Sees(S("Errors"))) {
        P.Click(S("Errors"));
        P.Fail(S("the built plant has errors: ") + P.FrontWindowText());
    }
    const QString notice = Calculate(P);
    P.Screenshot(S("calculated"));
    if (!notice.isEmpty()) P.Fail(S("the run reported: ") + notice);
    const QString data = CopyAnnualReport(P);
    {
        QFile t(dir + S("/annual.txt"));
        if (t.open(QIODevice::WriteOnly)) t.write(data.toUtf8());
    }
    // The figures a planner checks first: the heat the town takes is produced, the pump
    // runs on the cheap electricity, the boiler burns gas.
    auto quantity = [&](const QString& Row) {
        for (const QString& line : data.split(QLatin1Char('\n')))
            if (line.section(QLatin1Char('\t'), 0, 0).trimmed() == Row) return line.section(QLatin1Char('\t'), 1, 1).toDouble();
        return -1.0;
    };
    if (!data.contains(S("Energy conversion, annual"))) P.Fail(S("the copied report reads: ") + data.left(400));
    if (std::abs(quantity(S("Town")) - 20000) > 1) P.Fail(S("the demand reads %1").arg(quantity(S("Town"))));
    const double pump = quantity(S("HeatPump")), boiler = quantity(S("Boiler")), gas = quantity(S("Gas Market Import"));
    if (std::abs(pump + boiler - 20000) > 1 || pump < 1.5 * 8760 - 1 || pump > 1.5 * 8760 + 1)
        P.Fail(S("the heat pump produced %1 MWh, the boiler %2 MWh").arg(pump).arg(boiler));
    if (std::abs(gas - boiler / 0.89) > 2) P.Fail(S("the boiler burnt %1 MWh gas for %2 MWh heat").arg(gas).arg(boiler));
    if (efficiency != S("50.5 %")) P.Fail(S("the heat pump's efficiency shows ") + efficiency);

    SaveProjectAs(P, dir + S("/HeatPumpPlant.kxpx"));
    // The production chart the run left open has a window of its own: closed first, as
    // the program does not end while it stays open.
    CloseWindows(P, S("Production, graphic"));
    EndProgram(P);
}
