// While a long calculation runs a person looks at what is already there: the reports of
// an alternative calculated before and its data, through the ribbon's Reports tab and the
// alternative's tab. What would change what the run reads, or start another run, waits.
#include "app/ui/KXRibbon.h"
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtWidgets/QAbstractButton>
#include <QtGui/QClipboard>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QTreeView>

#include <QtCore/QDir>

#include <algorithm>
#include <optional>
#include <thread>

#include <sched.h>
#include <unistd.h>

namespace kx::journey {
namespace {

struct TRunSeen {
    bool Running = false;
    QString Text;
    int Value = 0;
};

TRunSeen LookAtRun(TPerson& P)
{
    TRunSeen s;
    P.OnMain([&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            QWidget* row = top->isVisible() ? top->findChild<QWidget*>(QStringLiteral("panStatus")) : nullptr;
            if (!row) continue;
            s.Running = row->isVisible();
            if (auto* l = row->findChild<QLabel*>(QStringLiteral("lbStatus"))) s.Text = l->text();
            if (auto* b = row->findChild<QProgressBar*>(QStringLiteral("PBarCalc"))) s.Value = b->value();
        }
    });
    return s;
}

// Every thread of the program but the person's on one processor, as on a one-core
// computer: threads made later inherit it, and the run counts the processors it may use,
// so its years run in turn and the run outlasts the person's steps on a machine with
// many free cores. Passes repeat until a pass finds no thread left to move (one made
// meanwhile by a thread not yet moved).
void ProgramOnOneProcessor(TPerson& P)
{
    cpu_set_t mine;
    CPU_ZERO(&mine);
    if (sched_getaffinity(0, sizeof(mine), &mine) != 0) P.Fail(QStringLiteral("the processors of the person's thread are unknown"));
    int first = 0;
    while (first < CPU_SETSIZE && !CPU_ISSET(first, &mine)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    const pid_t person = gettid();
    QSet<pid_t> moved;
    for (bool again = true; again;) {
        again = false;
        for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const pid_t tid = pid_t(task.toInt());
            if (tid == person || moved.contains(tid)) continue;
            // A thread that ended meanwhile needs no moving.
            if (sched_setaffinity(tid, sizeof(one), &one) == 0) {
                moved.insert(tid);
                again = true;
            }
        }
    }
    if (moved.isEmpty()) P.Fail(QStringLiteral("no thread of the program could be put on one processor"));
}

// A check of what a person can do beside the run tells nothing once the run has ended.
void StillRunning(TPerson& P, const QString& Before)
{
    if (!LookAtRun(P).Running) P.Fail(QStringLiteral("the run ended before ") + Before);
}

// The enabled state of the first visible button of that caption (none: not shown).
std::optional<bool> ButtonEnabled(TPerson& P, const QString& Caption)
{
    std::optional<bool> enabled;
    P.OnMain([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible())
                for (auto* b : top->findChildren<QAbstractButton*>())
                    if (!enabled && b->isVisible() && VisibleText(b->text()) == Caption) enabled = b->isEnabled();
    });
    return enabled;
}

// The report's figures: the lines of the copy without the ones naming the alternative.
QStringList Figures(const QString& Copy)
{
    QStringList lines;
    for (const QString& l : Copy.split(QRegularExpression(QStringLiteral("\r?\n"))))
        if (!l.contains(QStringLiteral("Reference")) && !l.contains(QStringLiteral("Alternative - 1")) &&
            !l.startsWith(QStringLiteral("Energy conversion, annual")) &&
            !l.contains(QRegularExpression(QStringLiteral("\\d:\\d\\d:\\d\\d"))))
            lines << l;
    return lines;
}

// The first line where two copies differ, for the failure's message.
QString FirstDifference(const QStringList& A, const QStringList& B)
{
    for (qsizetype i = 0; i < std::max(A.size(), B.size()); ++i)
        if (A.value(i) != B.value(i))
            return QStringLiteral("line %1: \"%2\" against \"%3\"").arg(i).arg(A.value(i), B.value(i));
    return {};
}

// The annual report of the first year, copied as data from its preview.
QString CopyFirstYearsAnnualReport(TPerson& P, const QString& Shot)
{
    ClickTab(P, QStringLiteral("Reports"));
    ClickButton(P, QStringLiteral("Annual"));
    P.ClickPopupRow(QStringLiteral("2025"));
    // The preview opens in front of the main window.
    P.WaitForWindow(QStringLiteral("Energy conversion, annual"), 60000);
    // The preview lays the report out before its menus act on it: copied again until the
    // clipboard holds the table.
    P.OnMain([] { QApplication::clipboard()->clear(); });
    QString data;
    QElapsedTimer laidOut;
    laidOut.start();
    while (!data.contains(QStringLiteral("Calculated period"))) {
        if (laidOut.elapsed() > 120000) P.Fail(QStringLiteral("the annual report's preview copies no table"));
        P.Click(QStringLiteral("Edit"));
        P.ClickPopupRow(QStringLiteral("Copy as Data"));
        P.OnMain([&] { data = QApplication::clipboard()->text(); });
        if (!data.contains(QStringLiteral("Calculated period"))) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    P.Screenshot(Shot);
    P.Press(QStringLiteral("Alt+F4"));
    return data;
}

}  // namespace

// The solar heat pump example over 100 years, calculated, copied as an alternative and
// the copy calculated: while it runs the reference's annual report opens from the
// Reports tab and shows the figures of its own run, its units' overview opens read-only,
// and the copy's own report waits for the end. The copy then shows the same figures.
KX_JOURNEY(ReportsAndDataOfACalculatedAlternativeOpenWhileAnotherCalculates)
{
    OpenProject(P, ExampleCopy(P, QStringLiteral("SolarHeatPump.kxpx")));
    PlanYears(P, QStringLiteral("100"));
    const QString first = Calculate(P);
    if (!first.isEmpty()) P.Fail(QStringLiteral("the reference's calculation ends with: ") + first);
    CloseWindows(P, QStringLiteral("Production, graphic"));
    const QStringList before = Figures(CopyFirstYearsAnnualReport(P, QStringLiteral("reference-annual")));

    ClickTab(P, QStringLiteral("Home"));
    ClickButton(P, QStringLiteral("Create alternative"));
    P.WaitToSee(QStringLiteral("Alternative - 1"), 60000);
    P.Settle();
    ProgramOnOneProcessor(P);
    StartCalculation(P);
    QSet<QString> texts;
    QElapsedTimer t;
    t.start();
    for (TRunSeen s = LookAtRun(P); !s.Running || s.Value == 0; s = LookAtRun(P)) {
        if (t.elapsed() > 120000) P.Fail(QStringLiteral("no run to be seen after \"Calculate\""));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // What must not run beside the calculation cannot be clicked; the reports can.
    if (ButtonEnabled(P, QStringLiteral("Calculate")).value_or(false))
        P.Fail(QStringLiteral("\"Calculate\" can be clicked while the calculation runs"));

    ClickTab(P, QStringLiteral("Reference"));
    StillRunning(P, QStringLiteral("the reference's annual report could be opened"));
    const QString during = CopyFirstYearsAnnualReport(P, QStringLiteral("running-reference-annual"));
    if (!during.contains(QStringLiteral("annual, Reference")))
        P.Fail(QStringLiteral("the annual report opened on the reference's tab is not the reference's:\n") + during.left(300));
    if (Figures(during) != before)
        P.Fail(QStringLiteral("the reference's annual report during the run differs from the one before it: ") +
               FirstDifference(Figures(during), before));
    StillRunning(P, QStringLiteral("the reference's annual report was copied"));
    P.ClickRow(QStringLiteral("Energy conversion units"));
    // The units' grid is shown, greyed: nothing in it can be changed meanwhile; nor can
    // the commands of its ribbon tab add or delete a unit.
    bool overviewShown = false, editable = false, addable = false;
    for (int i = 0; i < 100 && !overviewShown; ++i) {
        P.OnMain([&] {
            for (QWidget* w : QApplication::allWidgets()) {
                auto* v = qobject_cast<QTreeView*>(w);
                if (!v || !v->isVisible() || v->objectName() != QLatin1String("tlMain") || !v->model() ||
                    v->model()->rowCount() < 3)
                    continue;
                bool inOverview = false;
                for (QWidget* p = v->parentWidget(); p; p = p->parentWidget())
                    inOverview = inOverview || p->objectName() == QLatin1String("TKXDataOverviewECUForm");
                if (!inOverview) continue;
                overviewShown = true;
                editable = editable || v->isEnabled();
            }
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible())
                    for (auto* b : top->findChildren<QAbstractButton*>())
                        if (b->isVisible() && VisibleText(b->text()) == QStringLiteral("Production unit"))
                            addable = addable || b->isEnabled();
        });
        if (!overviewShown) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    StillRunning(P, QStringLiteral("the units' overview could be looked at"));
    if (!overviewShown) P.Fail(QStringLiteral("the units' overview does not open while the calculation runs"));
    if (editable) P.Fail(QStringLiteral("the units' overview can be edited while the calculation runs"));
    if (addable) P.Fail(QStringLiteral("a unit can be added while the calculation runs"));
    P.Screenshot(QStringLiteral("running-reference-data"));
    const TRunSeen still = LookAtRun(P);
    if (!still.Running) P.Fail(QStringLiteral("the run ended before its reports could be tried"));

    // The alternative being calculated shows no half-made report.
    ClickTab(P, QStringLiteral("Alternative - 1"));
    StillRunning(P, QStringLiteral("the running alternative's report could be asked for"));
    ClickTab(P, QStringLiteral("Reports"));
    ClickButton(P, QStringLiteral("Annual"));
    P.ClickPopupRow(QStringLiteral("2025"));
    P.WaitToSee(QStringLiteral("Alternative - 1 is being calculated: its reports can be opened when the calculation "
                               "has ended."),
                30000);
    P.Screenshot(QStringLiteral("running-alternative-report-waits"));
    P.Click(QStringLiteral("OK"));

    // Each phase is named while the run goes on, to its end: every text the status row
    // shows is one of the run's phases, and the calculation itself is named (not only
    // the collation, from the first per cent to the last).
    const QStringList phases = {QStringLiteral("Initializing calculation"), QStringLiteral("Calculating"),
                                QStringLiteral("Collating monthly values"), QStringLiteral("Stopping calculations")};
    t.restart();
    for (TRunSeen s = LookAtRun(P); s.Running; s = LookAtRun(P)) {
        const QString phase = s.Text.section(QLatin1Char('('), 0, 0).trimmed();
        const bool named = std::any_of(phases.begin(), phases.end(), [&](const QString& x) { return phase.startsWith(x); });
        // The run's last step clears its text just before the row goes.
        const bool ending = s.Text.isEmpty() && s.Value >= 95;
        if (!named && !ending) P.Fail(QStringLiteral("the status row names no phase of the run at %1 %: \"%2\"").arg(s.Value).arg(s.Text));
        texts << phase;
        if (t.elapsed() > 600000) P.Fail(QStringLiteral("the run did not end within 10 minutes"));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::printf("status texts seen: %s\n", qPrintable(QStringList(texts.begin(), texts.end()).join(QStringLiteral(" | "))));
    std::fflush(stdout);
    bool calculating = false;
    for (const QString& x : texts) calculating = calculating || x.startsWith(QStringLiteral("Calculating"));
    if (!calculating) P.Fail(QStringLiteral("the calculation itself is not named while the run went on"));
    P.WaitForWindow(QStringLiteral("Production, graphic"), 120000);
    CloseWindows(P, QStringLiteral("Production, graphic"));
    const QStringList after = Figures(CopyFirstYearsAnnualReport(P, QStringLiteral("copy-annual")));
    if (after != before)
        P.Fail(QStringLiteral("the copy's annual report differs from the reference's: ") + FirstDifference(after, before));
    EndProgram(P);
}

}  // namespace kx::journey
