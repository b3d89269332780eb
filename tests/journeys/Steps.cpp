#include "tests/journeys/Steps.h"

#include "app/ui/KXRibbon.h"
#include "reports/ui/AXPreviewForm.h"
#include "timeseries/ExtCondCalc.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QClipboard>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeView>

#include <cmath>
#include <thread>

namespace kx::journey {

namespace {

bool Shown(QWidget* W) { return W->isVisible() && W->width() > 2 && W->height() > 2; }

// A click on the button (not the ribbon group of the same caption) or on the tab of
// that text.
void ClickButtonOrTab(TPerson& P, const QString& Text, bool Tab)
{
    QPoint at;
    // Greyed out while the program finishes what it does: a person waits a moment.
    QElapsedTimer t;
    t.start();
    const auto look = [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            if (Tab) {
                for (auto* b : top->findChildren<QTabBar*>())
                    for (int i = 0; Shown(b) && b->isEnabled() && i < b->count() && at.isNull(); ++i)
                        if (VisibleText(b->tabText(i)) == Text) at = b->mapToGlobal(b->tabRect(i).center());
            } else {
                // Of buttons of one caption the leftmost: the ribbon's first group; one
                // that another window covers only when no other is in sight.
                bool atInSight = false;
                for (auto* b : top->findChildren<QAbstractButton*>())
                    if (Shown(b) && b->isEnabled() && VisibleText(b->text()) == Text) {
                        const QPoint c = b->mapToGlobal(b->rect().center());
                        QWidget* there = QApplication::widgetAt(c);
                        const bool inSight = there && (there == b || b->isAncestorOf(there));
                        if (at.isNull() || (inSight && !atInSight) || (inSight == atInSight && c.x() < at.x()))
                            at = c, atInSight = inSight;
                    }
            }
            if (!at.isNull()) return;
        }
    };
    for (P.OnMain(look); at.isNull() && t.elapsed() < 10000; P.OnMain(look))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (at.isNull()) P.Fail(QStringLiteral("no %1 \"%2\"").arg(Tab ? QStringLiteral("tab") : QStringLiteral("button"), Text));
    P.ClickAt(at);
}

// The drop-down of the ribbon's first group on the shown tab that holds an enabled
// command of that text, when that group is collapsed; null otherwise.
QPoint CollapsedGroupOf(TPerson& P, const QString& Text)
{
    QPoint at;
    P.OnMain([&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            for (auto* r : top->findChildren<TKXRibbon*>()) {
                if (!Shown(r)) continue;
                for (TKXRibbonGroup* g : r->Groups(r->ActiveTabCaption())) {
                    if (!g->isVisible()) continue;
                    bool holds = false;
                    for (QWidget* w : g->Items())
                        if (auto* b = qobject_cast<QAbstractButton*>(w))
                            holds = holds || (!b->isHidden() && b->isEnabled() && VisibleText(b->text()) == Text);
                    if (!holds) continue;
                    if (g->Size() == TRibbonGroupSize::DropDown)
                        at = g->DropDownButton()->mapToGlobal(g->DropDownButton()->rect().center());
                    return;
                }
            }
        }
    });
    return at;
}

}  // namespace

void ClickTab(TPerson& P, const QString& Text) { ClickButtonOrTab(P, Text, true); }
QString RibbonFieldText(TPerson& P, const QString& Group, const QString& Label)
{
    P.Settle();
    QPoint drop;
    P.OnMain([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible())
                for (auto* r : top->findChildren<TKXRibbon*>())
                    if (TKXRibbonGroup* g = Shown(r) ? r->FindGroup(r->ActiveTabCaption(), Group) : nullptr;
                        g && g->isVisible() && g->Size() == TRibbonGroupSize::DropDown)
                        drop = g->DropDownButton()->mapToGlobal(g->DropDownButton()->rect().center());
    });
    if (drop.isNull()) return P.FieldText(Label);
    P.ClickAt(drop);
    P.WaitToSee(Label, 5000);
    const QString text = P.FieldText(Label);
    P.Press(QStringLiteral("Escape"));
    return text;
}

void ClickButton(TPerson& P, const QString& Text)
{
    // A command of a collapsed ribbon group: its row in the group's drop-down.
    if (const QPoint group = CollapsedGroupOf(P, Text); !group.isNull()) {
        P.ClickAt(group);
        P.ClickPopupRow(Text);
        return;
    }
    ClickButtonOrTab(P, Text, false);
}

void AcceptDataProtection(TPerson& P)
{
    P.WaitForWindow(QStringLiteral("Data Protection Policy"));
    P.Click(QStringLiteral("Next"));
    for (int page = 0; page < 10 && P.FrontWindowTitle().contains(QStringLiteral("Data Protection")); ++page) {
        // A click that lands while the page before is still being replaced is lost (on a
        // busy machine): a person sees the box still empty and ticks it again.
        for (int tick = 0; tick < 5; ++tick) {
            P.Click(QStringLiteral("I Accept"));
            P.Settle();
            bool ticked = false;
            P.OnMain([&] {
                for (QWidget* top : QApplication::topLevelWidgets())
                    for (auto* box : top->findChildren<QAbstractButton*>())
                        if (box->isVisible() && box->isCheckable() && box->text() == QLatin1String("I Accept"))
                            ticked = ticked || box->isChecked();
            });
            if (ticked) break;
        }
        P.Click(P.Sees(QStringLiteral("Ok")) ? QStringLiteral("Ok") : QStringLiteral("Next"));
    }
}

void BeginNewProject(TPerson& P)
{
    AcceptDataProtection(P);
    P.Click(QStringLiteral("New"));
    P.WaitToSee(QStringLiteral("Energy conversion units"));
    // A planner works with the window filling the screen (the first start opens it so).
    bool maximised = false;
    P.OnMain([&] {
        if (QWidget* w = QApplication::activeWindow()) maximised = w->isMaximized();
    });
    if (!maximised) P.MaximiseFrontWindow();
}

void EndProgram(TPerson& P)
{
    // The questions a close may ask: whether to close, whether to save. On a busy machine
    // the key can come before the window before has gone (the main window not yet in
    // front): while the main window (the planning tool's or the trading station's) stays in
    // front and asks nothing, press it again, as a person would.
    QElapsedTimer t;
    t.start();
    try {
        P.Press(QStringLiteral("Alt+F4"));
        QElapsedTimer pressed;
        pressed.start();
        while (t.elapsed() < test::WaitLimitMs) {
            if (P.Sees(QStringLiteral("Close Kalorimax?"))) {
                P.Click(QStringLiteral("Yes"));
                pressed.restart();
            } else if (P.FrontWindowText().contains(QStringLiteral("save"), Qt::CaseInsensitive)) {
                P.Click(QStringLiteral("No"));
                pressed.restart();
            } else if (const QString front = P.FrontWindowTitle();
                       pressed.elapsed() > 5000 && (front.startsWith(QStringLiteral("Kalorimax")) ||
                                                    front.startsWith(QStringLiteral("KaloriMARKT")))) {
                P.Press(QStringLiteral("Alt+F4"));
                pressed.restart();
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
    } catch (const TProgramEnded&) {
        return;
    }
    P.Fail(QStringLiteral("the program did not end when its window was closed"));
}

// The person's machine has the solver on its search path, as the program's own folder
// holds it; the journey's program runs from the test folder, so the path names it.
static void PutSolverOnPath()
{
    const QString program = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../../program")).absolutePath();
    if (!qEnvironmentVariable("PATH").startsWith(program))
        qputenv("PATH", (program + QLatin1Char(':') + qEnvironmentVariable("PATH")).toLocal8Bit());
}

void StartCalculation(TPerson& P)
{
    PutSolverOnPath();
    ClickTab(P, QStringLiteral("Home"));
    ClickButton(P, QStringLiteral("Calculate"));
}

QString Calculate(TPerson& P)
{
    StartCalculation(P);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 180000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const QString title = P.FrontWindowTitle();
        if (title.contains(QStringLiteral("Information")) || title.contains(QStringLiteral("Error")) ||
            title.contains(QStringLiteral("Warning")))
            return P.FrontWindowText();
        // A good run ends by showing the production it calculated.
        bool shown = false;
        P.OnMain([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                shown = shown || (top->isVisible() && top->windowTitle().startsWith(QStringLiteral("Production, graphic")));
        });
        if (shown) return {};
    }
    return QStringLiteral("no end of the run within 3 minutes");
}

QString CopyReport(TPerson& P, const QString& Button, const QString& Shot)
{
    ClickTab(P, QStringLiteral("Reports"));
    ClickButton(P, Button);
    // The preview lays the report out before its menus act on it: its pages and its table
    // are there once its copy commands are enabled.
    const auto ready = [&P] {
        bool shown = false;
        P.OnMain([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<kx::TAXPreviewForm*>(top); f && f->isVisible() && f->EditCopy1 &&
                                                                     f->EditCopy1->isEnabled() && f->EditCopyAsData &&
                                                                     f->EditCopyAsData->isEnabled())
                    shown = true;
        });
        return shown;
    };
    QElapsedTimer t;
    t.start();
    while (!ready()) {
        if (t.elapsed() > test::WaitLimitMs) P.Fail(QStringLiteral("the preview of \"%1\" has no pages to copy").arg(Button));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    P.OnMain([] { QApplication::clipboard()->clear(); });
    P.Click(QStringLiteral("Edit"));
    P.ClickPopupRow(QStringLiteral("Copy as Data"));
    QString data;
    for (t.restart(); data.isEmpty() && t.elapsed() < 10000; std::this_thread::sleep_for(std::chrono::milliseconds(50)))
        P.OnMain([&] { data = QApplication::clipboard()->text(); });
    P.Screenshot(Shot);
    P.Press(QStringLiteral("Alt+F4"));
    return data;
}

QString CopyAnnualReport(TPerson& P) { return CopyReport(P, QStringLiteral("Annual"), QStringLiteral("annual")); }

void SaveProjectAs(TPerson& P, const QString& File)
{
    QFile::remove(File);
    ClickTab(P, QStringLiteral("Home"));
    ClickButton(P, QStringLiteral("Save as"));
    P.WaitToSee(QStringLiteral("File name"));
    P.TypeInto(QStringLiteral("File name"), File);
    P.Press(QStringLiteral("Enter"));
    for (int i = 0; i < 100 && !QFileInfo(File).isFile(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (!QFileInfo(File).isFile() || QFileInfo(File).size() == 0) P.Fail(QStringLiteral("no project saved as ") + File);
}

void ReopenProject(TPerson& P, const QString& File)
{
    ClickTab(P, QStringLiteral("Home"));
    ClickButton(P, QStringLiteral("Close"));
    ClickButton(P, QStringLiteral("Open"));
    P.WaitToSee(QStringLiteral("File name"));
    P.TypeInto(QStringLiteral("File name"), File);
    P.Press(QStringLiteral("Enter"));
    const QString name = QFileInfo(File).completeBaseName();
    for (int i = 0; i < 150 && !P.FrontWindowTitle().contains(name); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (!P.FrontWindowTitle().contains(name)) P.Fail(QStringLiteral("the project %1 did not open").arg(File));
}

void ImportSpotSeries(TPerson& P, const QString& Csv)
{
    P.ClickRow(S("External conditions"));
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
    P.WaitForWindow(S("New Time series"));
}

void AddSpotSeries(TPerson& P, const QString& Csv)
{
    ImportSpotSeries(P, Csv);
    P.Click(S("OK"));
}

void AddGasAndItsMarket(TPerson& P)
{
    P.ClickRow(S("Resources"));
    P.Click(S("Resource"));
    P.WaitForWindow(S("New Resource"));
    P.TypeInto(S("Name"), S("Gas"));
    P.Click(S("OK"));
    P.Click(S("Yes"));  // a market for the new resource
    P.WaitForWindow(S("Gas Market"));
    P.Click(S("OK"));
}

void AddDayAhead(TPerson& P)
{
    P.ClickRow(S("Markets"));
    P.Click(S("Day ahead"));
    P.Choose(S("Please select a resource"), S("Electricity"));
    P.Click(S("OK"));
    P.WaitForWindow(S("Day ahead"));
    P.TypeInto(S("Name"), S("Dayahead"));
    P.Choose(S("Settlement prices"), S("Spot price"));
    P.Choose(S("Planning prices for operation (prognosis)"), S("Spot price"));
    P.Click(S("OK"));
}

// The start page's "Open" after the data-protection policy, the file named in the dialog.
void OpenProject(TPerson& P, const QString& File)
{
    AcceptDataProtection(P);
    P.Click(QStringLiteral("Open"));
    P.WaitToSee(QStringLiteral("File name"));
    P.TypeInto(QStringLiteral("File name"), File);
    P.Press(QStringLiteral("Enter"));
    P.WaitToSee(QStringLiteral("Energy conversion units"));
    P.MaximiseFrontWindow();
}

QString ExampleCopyIn(const QString& Dir, const QString& Name)
{
    const QString from =
        QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/" KX_EXAMPLES_RELATIVE_PATH)).absoluteFilePath(Name);
    const QString to = Dir + QLatin1Char('/') + Name;
    QDir().mkpath(Dir);
    QFile::remove(to);
    return QFile::copy(from, to) ? to : QString();
}

QString ExampleCopy(TPerson& P, const QString& Name)
{
    const QString to = ExampleCopyIn(P.OutputDir(), Name);
    if (to.isEmpty()) P.Fail(QStringLiteral("cannot copy the example ") + Name);
    return to;
}

void CloseWindows(TPerson& P, const QString& Title)
{
    const auto open = [&] {
        bool any = false;
        P.OnMain([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                any = any || (top->isVisible() && top->windowTitle().startsWith(Title));
        });
        return any;
    };
    // A window behind the main window is brought to the front as a person does, with the
    // window manager's Alt+Tab. After each key the person waits for the screen to change
    // before the next, so a slow close never takes the next window with it.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < test::WaitLimitMs) {
        if (!open()) return;
        const QString front = P.FrontWindowTitle();
        P.Press(front.startsWith(Title) ? QStringLiteral("Alt+F4") : QStringLiteral("Alt+Tab"));
        QElapsedTimer key;
        key.start();
        while (key.elapsed() < 5000 && open() && P.FrontWindowTitle() == front)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    P.Fail(QStringLiteral("the window \"%1\" does not close").arg(Title));
}

QPoint FolderItemList(TPerson& P)
{
    // The list shows a moment after the folder's row was clicked (longer on a busy machine).
    QPoint at;
    QElapsedTimer t;
    t.start();
    while (at.isNull() && t.elapsed() < test::WaitLimitMs) {
        P.OnMain([&] {
            for (QWidget* w : QApplication::allWidgets())
                if (auto* v = qobject_cast<QTreeView*>(w);
                    v && v->objectName() == QLatin1String("tlMain") && v->isVisible() && v->parentWidget() &&
                    v->parentWidget()->objectName() == QLatin1String("TKXDataGroupOverview"))
                    at = v->viewport()->mapToGlobal(v->viewport()->rect().center());
        });
        if (at.isNull()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (at.isNull()) P.Fail(QStringLiteral("no list of the folder's items is shown"));
    P.Settle();
    return at;
}

TDateTime FirstDay(TPerson& P)
{
    TDateTime start = 0;
    P.OnMain([&] {
        if (TExtCondCalc* ext = GetExtCondCalc()) start = ext->CalcStartTime();
    });
    if (start <= 0) P.Fail(QStringLiteral("the new project has no calculation period"));
    return std::floor(start);
}

void PlanYears(TPerson& P, const QString& Years)
{
    ClickTab(P, QStringLiteral("Project Setup"));
    ClickButton(P, QStringLiteral("External conditions"));
    P.WaitForWindow(QStringLiteral("External conditions"));
    P.TypeInto(QStringLiteral("Years to be planned"), Years);
    P.Press(QStringLiteral("Tab"));
    P.Click(QStringLiteral("OK"));
    // The program brings the series up to the new years with the commands greyed; on a
    // busy machine that takes a while: a person waits until the tabs answer again.
    QElapsedTimer t;
    t.start();
    for (bool ready = false; !ready;) {
        P.OnMain([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible())
                    for (auto* r : top->findChildren<TKXRibbon*>())
                        ready = ready || (r->isVisible() && r->isEnabled() && r->tabBar()->isEnabled());
        });
        if (ready) break;
        if (t.elapsed() > 300000) P.Fail(QStringLiteral("the ribbon stays greyed after planning %1 years").arg(Years));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

QString Answer(TPerson& P, const QString& Button)
{
    P.WaitToSee(Button);
    const QString said = P.FrontWindowText();
    P.Click(Button);
    return said;
}

}  // namespace kx::journey
