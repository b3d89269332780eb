// A long calculation as a person sees it: the status row below the data forms shows the
// run's text, its progress and "Abort" while the commands that could start another
// operation wait; "Abort" stops the run, and the project calculates again afterwards.
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>

#include <thread>

namespace kx::journey {
namespace {

// What the main window's status row and title show at one look.
struct TStatusRowSeen {
    bool Shown = false;
    QString Text;
    int Value = 0;
    int Maximum = 0;
    bool AbortClickable = false;
    bool CalculateClickable = false;
    QString Title;
    bool ReportOpen = false;
};

TStatusRowSeen LookAtStatusRow(TPerson& P)
{
    TStatusRowSeen s;
    P.OnMain([&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            if (top->windowTitle().startsWith(QStringLiteral("Production,"))) s.ReportOpen = true;
            QWidget* row = top->findChild<QWidget*>(QStringLiteral("panStatus"));
            if (!row) continue;
            s.Title = top->windowTitle();
            s.Shown = row->isVisible();
            if (auto* l = row->findChild<QLabel*>(QStringLiteral("lbStatus"))) s.Text = l->text();
            if (auto* b = row->findChild<QProgressBar*>(QStringLiteral("PBarCalc"))) {
                s.Value = b->value();
                s.Maximum = b->maximum();
            }
            if (auto* a = row->findChild<QAbstractButton*>(QStringLiteral("btAbort")))
                s.AbortClickable = a->isVisible() && a->isEnabled();
            for (auto* b : top->findChildren<QAbstractButton*>())
                if (b->isVisible() && VisibleText(b->text()) == QStringLiteral("Calculate"))
                    s.CalculateClickable = s.CalculateClickable || b->isEnabled();
        }
    });
    return s;
}

// Looks every 50 ms until Done holds of what is shown; a failure after TimeoutMs.
TStatusRowSeen WaitForRow(TPerson& P, const std::function<bool(const TStatusRowSeen&)>& Done, const QString& What,
                          int TimeoutMs)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        const TStatusRowSeen s = LookAtStatusRow(P);
        if (Done(s)) return s;
        if (t.elapsed() > TimeoutMs)
            P.Fail(QStringLiteral("%1 within %2 s; the status row %3 \"%4\" at %5 of %6, title \"%7\"")
                       .arg(What)
                       .arg(TimeoutMs / 1000)
                       .arg(s.Shown ? QStringLiteral("shows") : QStringLiteral("is hidden"), s.Text)
                       .arg(s.Value)
                       .arg(s.Maximum)
                       .arg(s.Title));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace

// The solar heat pump example over 100 years: a run of several seconds.
KX_JOURNEY(ALongCalculationShowsItsProgressAndStopsOnAbort)
{
    // A hundred years: its years run side by side, and a shorter period can end before a
    // person reaches "Abort".
    OpenProject(P, ExampleCopy(P, QStringLiteral("SolarHeatPump.kxpx")));
    PlanYears(P, QStringLiteral("100"));
    // The series are made anew for the longer period; the commands wait meanwhile.
    WaitForRow(P, [](const TStatusRowSeen& s) { return s.CalculateClickable && !s.Shown; },
               QStringLiteral("no \"Calculate\" to click after the new period"), 60000);

    StartCalculation(P);
    const TStatusRowSeen first = WaitForRow(
        P, [](const TStatusRowSeen& s) { return s.Shown && s.Value > 0 && !s.Text.isEmpty(); },
        QStringLiteral("no progress shown while the calculation runs"), 60000);
    // One month's progress per 100: 100 years of months.
    if (first.Maximum != 100 * 12 * 100)
        P.Fail(QStringLiteral("the progress runs to %1, not to 100 a month of the 100 years").arg(first.Maximum));
    const TStatusRowSeen later = WaitForRow(
        P, [&](const TStatusRowSeen& s) { return !s.Shown || s.Value > first.Value; },
        QStringLiteral("no rising progress"), 60000);
    if (!later.Shown) P.Fail(QStringLiteral("the run ended before it could be aborted"));
    // The row names the phase: a period being calculated, not only the collation.
    const TStatusRowSeen phase = WaitForRow(
        P, [](const TStatusRowSeen& s) { return !s.Shown || s.Text.startsWith(QStringLiteral("Calculating")); },
        QStringLiteral("no calculating phase named"), 60000);
    if (!phase.Shown) P.Fail(QStringLiteral("the run ended before it could be aborted"));
    std::printf("status while running: %s\n", qPrintable(phase.Text));
    P.Screenshot(QStringLiteral("calculation-running"));
    if (!later.AbortClickable) P.Fail(QStringLiteral("\"Abort\" cannot be clicked while the calculation runs"));
    // Nothing that would start another operation can be clicked meanwhile.
    if (later.CalculateClickable) P.Fail(QStringLiteral("\"Calculate\" can be clicked again while the calculation runs"));

    P.Click(QStringLiteral("Abort"));
    const TStatusRowSeen stopped = WaitForRow(
        P, [](const TStatusRowSeen& s) { return !s.Shown && s.CalculateClickable; },
        QStringLiteral("the run did not stop after \"Abort\""), 60000);
    if (stopped.ReportOpen || stopped.Title.contains(QStringLiteral("(Calculated)")))
        P.Fail(QStringLiteral("the aborted run shows results: ") + stopped.Title);

    // The project is as it was: the period is still 100 years and it calculates in full.
    ClickTab(P, QStringLiteral("Project Setup"));
    ClickButton(P, QStringLiteral("External conditions"));
    P.WaitForWindow(QStringLiteral("External conditions"));
    if (P.FieldText(QStringLiteral("Years to be planned")) != QStringLiteral("100"))
        P.Fail(QStringLiteral("the planning period after the abort is ") + P.FieldText(QStringLiteral("Years to be planned")));
    P.Click(QStringLiteral("Cancel"));
    const QString notice = Calculate(P);
    if (!notice.isEmpty()) P.Fail(QStringLiteral("the calculation after the abort ends with: ") + notice);
    const TStatusRowSeen done = LookAtStatusRow(P);
    if (done.Shown || !done.Title.contains(QStringLiteral("(Calculated)")))
        P.Fail(QStringLiteral("the second calculation did not end as calculated: ") + done.Title);
    CloseWindows(P, QStringLiteral("Production, graphic"));
    EndProgram(P);
}

}  // namespace kx::journey
