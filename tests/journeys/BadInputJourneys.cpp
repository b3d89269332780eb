// Bad input typed as a person types it: the program says which field, cell or line it
// refused, and what was there before stays.
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"
#include "tests/support/SystemPython.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLineEdit>

using namespace kx::journey;

namespace {

void Expect(TPerson& P, bool Ok, const QString& What, const QString& Shown)
{
    if (!Ok) P.Fail(QStringLiteral("%1; the screen said: \"%2\"").arg(What, Shown));
}

// A click on the first shown widget of kind W inside the group captioned Caption: for the
// price group, whose check box has no text and whose field shares the group.
template <typename W>
void ClickInGroup(TPerson& P, const QString& Caption)
{
    QPoint at;
    P.OnMain([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QGroupBox* g : top->findChildren<QGroupBox*>())
                if (g->isVisible() && VisibleText(g->title()) == Caption)
                    for (W* w : g->findChildren<W*>())
                        if (w->isVisible()) {
                            at = w->mapToGlobal(w->rect().center());
                            return;
                        }
    });
    if (at.isNull()) P.Fail(QStringLiteral("no field in the group \"%1\"").arg(Caption));
    P.ClickAt(at);
    P.Settle();
}

QString PriceText(TPerson& P)
{
    QString text;
    P.OnMain([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QGroupBox* g : top->findChildren<QGroupBox*>())
                if (g->isVisible() && g->title() == QStringLiteral("Price per Unit"))
                    for (QLineEdit* e : g->findChildren<QLineEdit*>())
                        if (e->isVisible()) text = e->text();
    });
    return text;
}

void AddGas(TPerson& P)
{
    P.Click(QStringLiteral("Resources"));
    P.Click(QStringLiteral("Resource"));
    P.WaitForWindow(QStringLiteral("New Resource"));
    P.TypeInto(QStringLiteral("Name"), QStringLiteral("Gas"));
    P.Click(QStringLiteral("OK"));
    P.Click(QStringLiteral("Yes"));  // its market
    P.WaitForWindow(QStringLiteral("Gas Market"));
    P.Click(QStringLiteral("OK"));
}

void TypeIntoCell(TPerson& P, const QString& Row, const QString& Column, const QString& Text)
{
    P.DoubleClickCell(Row, Column);
    P.Press(QStringLiteral("Ctrl+A"));
    P.Type(Text);
    P.Press(QStringLiteral("Enter"));
}

}  // namespace

// A boiler's power curve refuses a capacity below zero, naming the cell, and keeps what
// the cell held; made with 8 MW of heat, the units grid refuses text in its heat-output
// cell at Apply, naming the column, and the unit keeps its 8 MW.
KX_JOURNEY(ABoilersCapacityBelowZeroAndTextInTheUnitsGridAreRefusedByName)
{
    BeginNewProject(P);
    AddGas(P);
    P.Click(QStringLiteral("Energy conversion units"));
    P.Click(QStringLiteral("Production unit"));
    P.ClickPopupRow(QStringLiteral("Boiler"));
    P.WaitForWindow(QStringLiteral("New Boiler"));
    P.TypeInto(QStringLiteral("Name"), QStringLiteral("Boiler"));
    P.ClickField(QStringLiteral("Input(s)"));
    P.ClickPopupRow(QStringLiteral("Gas"));
    P.Press(QStringLiteral("Escape"));
    const QString gas = QStringLiteral("Gas input"), heat = QStringLiteral("Heat output"), linear = QStringLiteral("Linear");
    TypeIntoCell(P, linear, gas, QStringLiteral("8.889"));
    TypeIntoCell(P, linear, heat, QStringLiteral("8"));
    TypeIntoCell(P, linear, heat, QStringLiteral("-5"));
    const QString said = Answer(P, QStringLiteral("OK"));
    Expect(P, said == QStringLiteral("Power Curves Output, Heat output, Linear: Only positive value allowed"),
           QStringLiteral("no message naming the cell"), said);
    Expect(P, P.CellText(linear, heat) == QStringLiteral("8"), QStringLiteral("the cell lost its 8"),
           P.CellText(linear, heat));
    // A formula without formulas enabled: the message says where they are enabled.
    TypeIntoCell(P, linear, gas, QStringLiteral("10/0.92"));
    P.Screenshot(QStringLiteral("boiler-formula-refused"));
    const QString formula = Answer(P, QStringLiteral("OK"));
    Expect(P, formula.contains(QStringLiteral("\"Enable formulas in power curve\"")),
           QStringLiteral("the refusal of a formula does not name \"Enable formulas in power curve\""), formula);
    Expect(P, P.CellText(linear, gas) == QStringLiteral("8.889"), QStringLiteral("the cell lost its 8.889"),
           P.CellText(linear, gas));
    P.Click(QStringLiteral("OK"));

    // The grid's carrier columns follow the units when the category is shown again.
    P.Click(QStringLiteral("Resources"));
    P.Click(QStringLiteral("Energy conversion units"));
    P.WaitToSee(QStringLiteral("8.0"));
    // The heat-output cell is the one showing 8.0 (the gas input shows 8.9).
    P.ClickRow(QStringLiteral("8.0"));
    P.Press(QStringLiteral("Ctrl+A"));
    P.Type(QStringLiteral("abc"));
    P.Press(QStringLiteral("Enter"));
    P.Click(QStringLiteral("Apply"));
    const QString refused = Answer(P, QStringLiteral("OK"));
    Expect(P, refused.contains(QStringLiteral("'Boiler' : 'abc' is not a number in the 'Heat output' column.")),
           QStringLiteral("no message naming the column"), refused);
    P.Click(QStringLiteral("Revert"));
    Answer(P, QStringLiteral("Yes"));
    // What the grid shows again is the unit's own value.
    P.Click(QStringLiteral("Resources"));
    P.Click(QStringLiteral("Energy conversion units"));
    P.WaitToSee(QStringLiteral("8.0"));
    Expect(P, !P.Sees(QStringLiteral("abc")), QStringLiteral("the grid still shows the text"), QStringLiteral("abc"));
    EndProgram(P);
}

// A payment's price that is no number is refused with a message naming the field, and the
// field shows the price again.
KX_JOURNEY(APaymentsPriceThatIsNoNumberIsRefusedAndThePriceKept)
{
    BeginNewProject(P);
    P.Click(QStringLiteral("Economy"));
    P.Click(QStringLiteral("Operation expenditures Payment"));
    P.WaitForWindow(QStringLiteral("New Payment"));
    P.TypeInto(QStringLiteral("Name"), QStringLiteral("Fuel"));
    ClickInGroup<QLineEdit>(P, QStringLiteral("Price per Unit"));
    P.Press(QStringLiteral("Ctrl+A"));
    P.Type(QStringLiteral("2.5"));
    P.Press(QStringLiteral("Enter"));
    const QString price = PriceText(P);
    ClickInGroup<QLineEdit>(P, QStringLiteral("Price per Unit"));
    P.Press(QStringLiteral("Ctrl+A"));
    P.Type(QStringLiteral("abc"));
    P.Press(QStringLiteral("Enter"));
    const QString said = Answer(P, QStringLiteral("OK"));
    Expect(P, said == QStringLiteral("Price per Unit: Invalid value: abc , only numbers allowed"),
           QStringLiteral("no message naming the price"), said);
    Expect(P, PriceText(P) == price && price.startsWith(QStringLiteral("2")), QStringLiteral("the price was not kept"),
           PriceText(P));
    P.Click(QStringLiteral("Cancel"));
    EndProgram(P);
}

// Unticking "Demand depends on external conditions" keeps the annual demand typed.
KX_JOURNEY(UntickingTheWeatherDependenceKeepsTheDemand)
{
    BeginNewProject(P);
    P.Click(QStringLiteral("Demands"));
    P.Click(QStringLiteral("Demand"));
    P.Click(QStringLiteral("OK"));  // heat
    P.WaitForWindow(QStringLiteral("New Demand"));
    P.TypeInto(QStringLiteral("Name"), QStringLiteral("Town"));
    P.TypeInto(QStringLiteral("Demand"), QStringLiteral("20000"));
    P.Press(QStringLiteral("Tab"));
    const QString weather = QStringLiteral("Demand depends on external conditions");
    P.Click(weather);
    if (!P.IsTicked(weather)) P.Fail(QStringLiteral("the box did not tick"));
    P.Click(weather);
    if (P.IsTicked(weather)) P.Fail(QStringLiteral("the box did not untick"));
    Expect(P, P.FieldText(QStringLiteral("Demand")) == QStringLiteral("20000"), QStringLiteral("the demand was not kept"),
           P.FieldText(QStringLiteral("Demand")));
    P.Click(QStringLiteral("OK"));
    EndProgram(P);
}

// A series file with two lines that are no numbers: the wizard names both lines, at
// reading and again when asked whether to import the rest.
KX_JOURNEY(ASeriesFileWithTwoBadLinesNamesBoth)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("spot.csv"));
    {
        QFile f(csv);
        if (!f.open(QIODevice::WriteOnly)) P.Fail(QStringLiteral("cannot write ") + csv);
        f.write("01/01/2026 00:00;40\n01/01/2026 01:00;41\n01/01/2026 02:00;abc\n"
                "01/01/2026 03:00;43\n01/01/2026 04:00;x y\n01/01/2026 05:00;45\n");
    }
    BeginNewProject(P);
    P.Click(QStringLiteral("External conditions"));
    P.Click(QStringLiteral("Time series"));
    P.WaitForWindow(QStringLiteral("New Time series"));
    P.TypeInto(QStringLiteral("Name"), QStringLiteral("Spot price"));
    P.TypeInto(QStringLiteral("Symbol"), QStringLiteral("SPOT"));
    P.TypeInto(QStringLiteral("Unit"), QStringLiteral("EUR/MWh"));
    P.Click(QStringLiteral("Paste Wizard"));
    P.WaitForWindow(QStringLiteral("Import Wizard"));
    P.TypeInto(QStringLiteral("File name"), csv);
    P.Press(QStringLiteral("Tab"));
    const auto namesBoth = [](const QString& Said) {
        return Said.contains(QStringLiteral("line 3: \"abc\" is not a number")) &&
               Said.contains(QStringLiteral("line 5: \"x y\" is not a number"));
    };
    const QString read = Answer(P, QStringLiteral("OK"));
    Expect(P, namesBoth(read), QStringLiteral("reading did not name both lines"), read);
    P.Click(QStringLiteral("Import"));
    Answer(P, QStringLiteral("Yes"));  // the set-up is right
    const QString asked = Answer(P, QStringLiteral("No"));
    Expect(P, namesBoth(asked) && asked.contains(QStringLiteral("Import the lines that could be read?")),
           QStringLiteral("Import did not name both lines"), asked);
    P.Press(QStringLiteral("Escape"));  // the wizard closed
    P.WaitForWindow(QStringLiteral("New Time series"));
    P.Click(QStringLiteral("Cancel"));
    EndProgram(P);
}

// A project file cut short (the person's copy got damaged) is reported as damaged by its
// name when opened, without the stored "|", and a new unnamed project is left.
KX_JOURNEY(ADamagedProjectFileIsReportedByNameAndANewProjectLeft)
{
    QTemporaryDir dir;
    const QString saved = QDir(dir.path()).filePath(QStringLiteral("Plant.kxpx"));
    const QString file = QDir(dir.path()).filePath(QStringLiteral("Copied.kxpx"));
    BeginNewProject(P);
    P.Click(QStringLiteral("Home"));
    P.Click(QStringLiteral("Save as"));
    P.WaitToSee(QStringLiteral("File name:"));
    P.TypeInto(QStringLiteral("File name:"), saved);
    P.Press(QStringLiteral("Enter"));
    P.WaitToSee(QStringLiteral("Energy conversion units"));
    for (int i = 0; i < 100 && !P.FrontWindowTitle().contains(QStringLiteral("Plant")); ++i) P.Settle();
    if (!P.FrontWindowTitle().contains(QStringLiteral("Plant"))) P.Fail(QStringLiteral("the project was not saved"));
    // The person's copy of the project came over cut short.
    {
        QFile in(saved);
        if (!in.open(QIODevice::ReadOnly)) P.Fail(QStringLiteral("nothing saved at ") + saved);
        const QByteArray bytes = in.readAll();
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly)) P.Fail(QStringLiteral("cannot write ") + file);
        out.write(bytes.left(bytes.size() / 2));
    }
    // With a project open, Open starts another program window: this one is closed first.
    P.Click(QStringLiteral("Close"));
    P.Click(QStringLiteral("Open"));
    P.WaitToSee(QStringLiteral("File name:"));
    // The dialog opens on the project's folder: the copy is taken from its list.
    P.DoubleClickRow(QStringLiteral("Copied.kxpx"));
    const QString said = Answer(P, QStringLiteral("OK"));
    Expect(P, said.contains(QStringLiteral("The project file \"%1\" is damaged").arg(file)),
           QStringLiteral("no message naming the damaged file"), said);
    Expect(P, !said.contains(QLatin1Char('|')), QStringLiteral("the message shows \"|\""), said);
    P.WaitToSee(QStringLiteral("Energy conversion units"));
    const QString title = P.FrontWindowTitle();
    Expect(P, !title.contains(QStringLiteral("Plant")) && !title.contains(QStringLiteral("Copied")),
           QStringLiteral("the window still names a file"), title);
    EndProgram(P);
}

// A project holding a NaN (the gas purchase's amount, as a person may once have typed
// "NAN" into it) opened from the start page by its typed name: a warning box names the
// item and the key; clicked away, the project is open.
KX_JOURNEY(AProjectHoldingANaNOpensWithAWarningThatNamesTheItemAndTheKey)
{
    const QString good = ExampleCopy(P, QStringLiteral("DistrictHeating.kxpx"));
    const QString project = QFileInfo(good).absolutePath() + QStringLiteral("/Plant with NaN.kxpx");
    {
        // The amount's stored bytes (35) made a NaN, in a zip written anew by Python (its
        // entry's checksum that of the changed bytes, as a sound file has it).
        QProcess py;
        py.start(kx::test::Python3(),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, zipfile\n"
                                 "old = bytes.fromhex('0f42617365446174612e416d6f756e7405000000000000008c0440')\n"
                                 "new = bytes.fromhex('0f42617365446174612e416d6f756e740500000000000000c0ff7f')\n"
                                 "src, out = zipfile.ZipFile(sys.argv[1]), zipfile.ZipFile(sys.argv[2], 'w')\n"
                                 "for i in src.infolist():\n"
                                 "    d = src.read(i.filename)\n"
                                 "    if i.filename.startswith('KVMains'):\n"
                                 "        assert d.count(old) == 1\n"
                                 "        d = d.replace(old, new)\n"
                                 "    out.writestr(i, d)\n"
                                 "out.close()\n"),
                  good, project});
        if (!py.waitForFinished(120000) || py.exitCode() != 0)
            P.Fail(QStringLiteral("the project with a NaN was not made: ") + QString::fromLocal8Bit(py.readAllStandardError()));
    }
    AcceptDataProtection(P);
    P.Click(QStringLiteral("Open"));
    P.WaitToSee(QStringLiteral("File name"));
    P.TypeInto(QStringLiteral("File name"), project);
    P.Press(QStringLiteral("Enter"));
    P.WaitForWindow(QStringLiteral("Warning"));
    P.WaitToSee(QStringLiteral("OK"));
    P.Screenshot(QStringLiteral("nan-warning"));
    const QString said = Answer(P, QStringLiteral("OK"));
    Expect(P, said.contains(QStringLiteral("The project file \"%1\" holds values that are no number:").arg(project)) &&
                  said.contains(QStringLiteral("Gas purchase: Amount is NaN")),
           QStringLiteral("the warning does not name the file, the item and the key"), said);
    P.WaitToSee(QStringLiteral("Energy conversion units"));
    for (int i = 0; i < 100 && !P.FrontWindowTitle().contains(QStringLiteral("Plant with NaN")); ++i) P.Settle();
    Expect(P, P.FrontWindowTitle().contains(QStringLiteral("Plant with NaN")), QStringLiteral("the project is not open"),
           P.FrontWindowTitle());
    EndProgram(P);
}
