// The windows a newcomer trips over: an export that would replace a file, a delete without
// a question, the ribbon after the project is closed.
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QWidget>

#include <cstdio>
#include <thread>

using namespace kx;
using namespace kx::journey;

namespace {

QByteArray FileBytes(const QString& Name)
{
    QFile f(Name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// "Export energy" of "Production, graphic" to the file the set-up proposes, where an
// earlier export lies: the set-up asks before replacing it ("No" keeps it and the set-up),
// the status says where the export went, the chart stays in front, and the main window's
// ribbon answers the first click after it.
KX_JOURNEY(AnEnergyExportAsksBeforeReplacingAFileAndLeavesTheChartInFront)
{
    const QString project = ExampleCopy(P, QStringLiteral("DistrictHeating.kxpx"));
    const QString csv = QFileInfo(project).dir().filePath(QFileInfo(project).completeBaseName() + QStringLiteral(".csv"));
    const QByteArray earlier("an earlier export\r\n");
    {
        QFile f(csv);
        if (!f.open(QIODevice::WriteOnly) || f.write(earlier) != earlier.size()) P.Fail(QStringLiteral("cannot write ") + csv);
    }
    OpenProject(P, project);
    ClickTab(P, QStringLiteral("Home"));
    P.Click(QStringLiteral("Production, graphic"));
    P.WaitForWindow(QStringLiteral("Production, graphic"), 120000);
    std::this_thread::sleep_for(std::chrono::seconds(2));

    P.Click(QStringLiteral("Export energy"));
    P.WaitForWindow(QStringLiteral("Export energy conversion setup"));
    P.Click(QStringLiteral("Month"));
    P.Click(QStringLiteral("Save as file (csv)"));
    P.Settle();
    // The set-up proposes the project's name with ".csv", where the earlier export lies.
    P.Click(QStringLiteral("OK"));
    P.WaitToSee(QStringLiteral("No"), 10000);
    const QString asked = Answer(P, QStringLiteral("No"));
    if (!asked.contains(QStringLiteral("already exists")))
        P.Fail(QStringLiteral("the export did not ask before replacing the file; the screen said: ") + asked);
    P.Settle();
    if (FileBytes(csv) != earlier) P.Fail(QStringLiteral("\"No\" replaced the earlier export all the same"));
    if (P.FrontWindowTitle() != QStringLiteral("Export energy conversion setup"))
        P.Fail(QStringLiteral("\"No\" left the set-up; in front: ") + P.FrontWindowTitle());
    P.Screenshot(QStringLiteral("export-setup-file"));

    P.Click(QStringLiteral("OK"));
    Answer(P, QStringLiteral("Yes"));
    const QString said = QStringLiteral("Energy conversion exported to ") + QFileInfo(csv).fileName();
    bool shown = false;
    for (int i = 0; i < 40 && !shown; ++i) {
        shown = P.Sees(said);
        if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!shown) P.Fail(QStringLiteral("the status did not say \"%1\"").arg(said));
    P.Screenshot(QStringLiteral("export-status"));
    // The ribbon answers at once, the notice still shown.
    bool ribbonOn = false;
    P.OnMain([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QAction* a : top->findChildren<QAction*>())
                if (a->objectName() == QLatin1String("acOpen")) ribbonOn = a->isEnabled();
    });
    if (!ribbonOn) P.Fail(QStringLiteral("the notice of the export froze the main window's commands"));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const QByteArray written = FileBytes(csv);
    if (written == earlier || written.size() < 100) P.Fail(QStringLiteral("the export did not write ") + csv);
    if (P.Sees(said)) P.Fail(QStringLiteral("the status window stays"));
    if (!P.FrontWindowTitle().startsWith(QStringLiteral("Production, graphic")))
        P.Fail(QStringLiteral("the chart went behind; in front: ") + P.FrontWindowTitle());
    P.Screenshot(QStringLiteral("export-done"));

    // The first ribbon click in the main window does what it says.
    CloseWindows(P, QStringLiteral("Production, graphic"));
    P.Click(QStringLiteral("Reports"));
    P.WaitToSee(QStringLiteral("Annual"), 5000);
    EndProgram(P);
}

// A payment is deleted only once the person says so, as a unit on the diagram is.
KX_JOURNEY(APaymentIsDeletedOnlyAfterAQuestion)
{
    BeginNewProject(P);
    P.Click(QStringLiteral("Economy"));
    P.Click(QStringLiteral("Operation expenditures Payment"));
    P.WaitForWindow(QStringLiteral("New Payment"));
    P.TypeInto(QStringLiteral("Name"), QStringLiteral("Fuel bill"));
    P.Click(QStringLiteral("OK"));
    P.WaitToSee(QStringLiteral("Fuel bill"));
    P.ClickRow(QStringLiteral("Fuel bill"));
    ClickButton(P, QStringLiteral("Delete"));
    const QString asked = Answer(P, QStringLiteral("No"));
    if (asked != QStringLiteral("Are you sure you want to delete Fuel bill?"))
        P.Fail(QStringLiteral("Delete asked no question; the screen said: ") + asked);
    P.Settle();
    if (!P.Sees(QStringLiteral("Fuel bill"))) P.Fail(QStringLiteral("\"No\" deleted the payment all the same"));
    P.ClickRow(QStringLiteral("Fuel bill"));
    ClickButton(P, QStringLiteral("Delete"));
    Answer(P, QStringLiteral("Yes"));
    P.Settle();
    if (P.Sees(QStringLiteral("Fuel bill"))) P.Fail(QStringLiteral("\"Yes\" kept the payment"));
    EndProgram(P);
}

// After Ctrl+W the project is a new one of one alternative: the ribbon offers no
// "Calculate All" and no comparisons of alternatives that are gone.
KX_JOURNEY(AfterClosingTheProjectTheRibbonOffersNoComparisons)
{
    OpenProject(P, ExampleCopy(P, QStringLiteral("DistrictHeating.kxpx")));
    ClickTab(P, QStringLiteral("Home"));
    ClickButton(P, QStringLiteral("Create alternative"));
    P.WaitToSee(QStringLiteral("Alternative - 1"), 60000);
    P.Settle();
    if (!P.Sees(QStringLiteral("Calculate All"))) P.Fail(QStringLiteral("two alternatives and no \"Calculate All\""));
    P.Press(QStringLiteral("Ctrl+W"));
    for (const char* button : {"No", "Don't Save"})
        if (P.Sees(QLatin1String(button))) {
            P.Click(QLatin1String(button));
            break;
        }
    P.Settle();
    ClickTab(P, QStringLiteral("Home"));
    if (P.Sees(QStringLiteral("Calculate All"))) P.Fail(QStringLiteral("the closed project's \"Calculate All\" is still offered"));
    bool comparing = false;
    P.OnMain([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QAction* a : top->findChildren<QAction*>())
                if (a->objectName() == QLatin1String("acDraftComparision") || a->objectName() == QLatin1String("bbtCompareOverview"))
                    comparing = comparing || a->isEnabled();
    });
    if (comparing) P.Fail(QStringLiteral("the comparisons of the closed project are still enabled"));
    EndProgram(P);
}

// Ticking "Storage loss" in a new thermal store's editor at its default size keeps the
// capacity rows whole: each field as high as it asks to be, none squeezed to a sliver.
KX_JOURNEY(TickingStorageLossKeepsTheCapacityRowsWhole)
{
    BeginNewProject(P);
    P.ClickRow(QStringLiteral("Storages"));
    P.Click(QStringLiteral("Thermal store"));
    P.WaitForWindow(QStringLiteral("New Thermal store"));
    P.Click(QStringLiteral("Storage loss"));
    P.Settle();
    P.Screenshot(QStringLiteral("store-with-loss"));
    QStringList squeezed;
    P.OnMain([&] {
        QWidget* editor = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
        for (QWidget* w : editor ? editor->findChildren<QWidget*>() : QList<QWidget*>{})
            if (w->isVisible() && (w->inherits("QLineEdit") || w->inherits("QComboBox")) &&
                w->height() < w->minimumSizeHint().height() - 2)
                squeezed << QStringLiteral("%1 %2 of %3 px").arg(w->objectName()).arg(w->height()).arg(w->minimumSizeHint().height());
    });
    if (!squeezed.isEmpty()) P.Fail(QStringLiteral("fields squeezed: ") + squeezed.join(QStringLiteral(", ")));
    P.Click(QStringLiteral("Cancel"));
    EndProgram(P);
}

// A new market from the grid's "Day ahead" offers electricity first. On the way the
// titles of new items of eight kinds are printed (EditorFrameJourneys.cpp checks that
// every kind opens without "(Modified)").
KX_JOURNEY(ANewDayAheadMarketOffersElectricityFirst)
{
    BeginNewProject(P);
    QStringList titles;
    auto take = [&](const QString& Title) {
        P.WaitForWindow(Title);
        titles << P.FrontWindowTitle();
        P.Click(QStringLiteral("Cancel"));
        P.Settle();
    };
    P.ClickRow(QStringLiteral("Storages"));
    P.Click(QStringLiteral("Thermal store"));
    take(QStringLiteral("New Thermal store"));
    P.ClickRow(QStringLiteral("Demands"));
    P.Click(QStringLiteral("Demand"));
    P.Click(QStringLiteral("OK"));
    take(QStringLiteral("New Demand"));
    P.ClickRow(QStringLiteral("Energy conversion units"));
    P.Click(QStringLiteral("Production unit"));
    P.ClickPopupRow(QStringLiteral("Boiler"));
    take(QStringLiteral("New Boiler"));
    P.ClickRow(QStringLiteral("Storages"));
    P.Click(QStringLiteral("Battery"));
    P.Settle();
    titles << P.FrontWindowTitle();
    P.Click(QStringLiteral("Cancel"));
    P.Settle();
    P.ClickRow(QStringLiteral("Resources"));
    P.Click(QStringLiteral("Resource"));
    P.Settle();
    titles << P.FrontWindowTitle();
    P.Click(QStringLiteral("Cancel"));
    P.Settle();
    P.Click(QStringLiteral("Economy"));
    P.Click(QStringLiteral("Operation expenditures Payment"));
    take(QStringLiteral("New Payment"));
    P.ClickRow(QStringLiteral("Investments"));
    P.Click(QStringLiteral("Investment"));
    P.Settle();
    titles << P.FrontWindowTitle();
    P.Click(QStringLiteral("Cancel"));
    P.Settle();
    P.ClickRow(QStringLiteral("Markets"));
    P.Click(QStringLiteral("Day ahead"));
    P.WaitToSee(QStringLiteral("Please select a resource:"));
    const QString offered = P.FieldText(QStringLiteral("Please select a resource:"));
    P.Click(QStringLiteral("OK"));
    take(QStringLiteral("Day ahead"));
    std::printf("titles: %s\n", qPrintable(titles.join(QStringLiteral(" | "))));
    if (offered != QStringLiteral("Electricity")) P.Fail(QStringLiteral("\"Day ahead\" offers \"%1\" first").arg(offered));
    EndProgram(P);
}

// The energy export's set-up in a project that has no file yet: choosing "Save as file
// (csv)" asks for the file's name and folder, and the set-up shows the file chosen.
KX_JOURNEY(AnExportToAFileOfAProjectWithoutAFileAsksForTheFile)
{
    BeginNewProject(P);
    ClickTab(P, QStringLiteral("Tools"));
    ClickButton(P, QStringLiteral("Energy Conversion"));
    P.WaitForWindow(QStringLiteral("Export energy conversion setup"));
    P.Click(QStringLiteral("Save as file (csv)"));
    P.WaitToSee(QStringLiteral("File name"), 30000);
    const QString file = P.OutputDir() + QStringLiteral("/energy.csv");
    P.TypeInto(QStringLiteral("File name"), file);
    P.Press(QStringLiteral("Enter"));
    P.WaitForWindow(QStringLiteral("Export energy conversion setup"));
    QString shown;
    P.OnMain([&] {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* e = qobject_cast<QLineEdit*>(w); e && e->isVisible() && e->objectName() == QLatin1String("edSavePath"))
                shown = e->text();
    });
    if (shown != file) P.Fail(QStringLiteral("the set-up shows \"%1\" as its file, not the one chosen").arg(shown));
    P.Screenshot(QStringLiteral("export-setup-chosen-file"));
    P.Click(QStringLiteral("Cancel"));
    EndProgram(P);
}
