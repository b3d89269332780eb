// Report windows come up in front of the main window however a person opens them: every
// report button of the Reports tab (and its year popup), a second report while one is
// open, the comparisons and a report beside one, and after the main window was minimised
// and brought back.
#include "tests/journeys/Journey.h"
#include "tests/journeys/PlantComparison.h"
#include "tests/journeys/Steps.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QMap>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>

#include <functional>
#include <vector>
#include <utility>
#include <thread>

namespace kx::journey {
namespace {

bool IsMain(const QString& Title) { return Title.startsWith(QStringLiteral("Kalorimax")); }

// The titles of the program's shown windows but its popups.
QStringList ShownTitles(TPerson& P)
{
    QStringList t;
    P.OnMain([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && !qobject_cast<QMenu*>(top) && top->windowType() != Qt::ToolTip &&
                top->windowType() != Qt::Popup)
                t << top->windowTitle();
    });
    return t;
}

// The middle of the Reports tab's button bound to the action of that name, where it is in
// sight.
QPoint ReportButton(TPerson& P, const QString& Action)
{
    QPoint at;
    P.OnMain([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && !qobject_cast<QMenu*>(top))
                for (auto* b : top->findChildren<QToolButton*>()) {
                    const bool bound = b->objectName() == Action ||
                                       (b->defaultAction() && b->defaultAction()->objectName() == Action);
                    if (!bound || !b->isVisible() || !b->isEnabled()) continue;
                    const QPoint c = b->mapToGlobal(b->rect().center());
                    QWidget* there = QApplication::widgetAt(c);
                    if (there && (there == b || b->isAncestorOf(there))) at = c;
                }
    });
    return at;
}

struct TOpened {
    QString Title;   // the new window; empty where none came
    QString Notice;  // a message shown instead
};

// What a click at a report button brings: a year popup is answered with its first year,
// and the new window waited for until it is settled on the screen.
TOpened OpenReport(TPerson& P, const std::function<void()>& Click, const QStringList& Before)
{
    Click();
    TOpened o;
    QElapsedTimer t;
    t.start();
    bool popupDone = false;
    while (t.elapsed() < 20000) {
        const QStringList rows = P.PopupRows();
        if (!rows.isEmpty() && !popupDone) {
            QString year;
            for (const QString& r : rows)
                if (year.isEmpty() && r.contains(QStringLiteral("20"))) year = r;
            P.ClickPopupRow(year.isEmpty() ? rows.first() : year);
            popupDone = true;
            continue;
        }
        // The status window of a report being made is no report: a person waits for it.
        for (const QString& s : ShownTitles(P))
            if (!Before.contains(s) && !IsMain(s) && s != QLatin1String("Report Status")) {
                o.Title = s;
                break;
            }
        if (!o.Title.isEmpty()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    if (o.Title.contains(QStringLiteral("Information")) || o.Title.contains(QStringLiteral("Warning")) ||
        o.Title.contains(QStringLiteral("Error")) || o.Title.contains(QStringLiteral("Confirm"))) {
        o.Notice = P.FrontWindowText();
        o.Title.clear();
    }
    P.Settle();
    return o;
}

// Where the window titled Title stands against the main window once the screen is quiet:
// an empty text where it is over it and in front.
QString Placement(TPerson& P, const QString& Title)
{
    QStringList stack;
    QString front;
    QElapsedTimer t;
    t.start();
    // The window manager stacks and focuses a new window a moment after it is mapped.
    while (t.elapsed() < 10000) {
        stack = P.StackedWindowTitles();
        front = P.FrontWindowTitle();
        qsizetype main = -1, it = -1;
        for (qsizetype i = 0; i < stack.size(); ++i) {
            if (IsMain(stack[i])) main = i;
            if (stack[i] == Title) it = i;
        }
        if (it > main && front == Title) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return QStringLiteral("stacked (bottom first) %1, in front \"%2\"").arg(stack.join(QStringLiteral(" | ")), front);
}

// The main window minimised at its title bar's button and brought back as a person does
// without a task bar: with the window manager's Alt+Tab.
void MinimiseAndRestoreMain(TPerson& P)
{
    QRect frame;
    P.OnMain([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && IsMain(top->windowTitle())) frame = FrameOnScreen(top);
    });
    bool minimised = false;
    P.ClickAt(QPoint(frame.right() - 47, frame.top() + 10));
    for (QElapsedTimer t; !minimised && (t.isValid() || (t.start(), true)) && t.elapsed() < 10000;) {
        P.OnMain([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (IsMain(top->windowTitle()) && top->isMinimized()) minimised = true;
        });
        if (!minimised) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!minimised) P.Fail(QStringLiteral("the main window's minimise button did not minimise it"));
    // Alt+Tab goes to the window used last: with other windows open the main window may
    // be a few presses away.
    bool back = false;
    for (int press = 0; press < 6 && !back; ++press) {
        P.Press(QStringLiteral("Alt+Tab"));
        for (QElapsedTimer t; !back && (t.isValid() || (t.start(), true)) && t.elapsed() < 5000;) {
            P.OnMain([&] {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (IsMain(top->windowTitle()) && top->isVisible() && !top->isMinimized() && top->isActiveWindow())
                        back = true;
            });
            if (!back) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    if (!back) P.Fail(QStringLiteral("Alt+Tab did not bring the minimised main window back"));
    // The window manager draws the frame growing back to its place.
    QRect now;
    for (QElapsedTimer t; now != frame && (t.isValid() || (t.start(), true)) && t.elapsed() < 10000;) {
        P.OnMain([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && IsMain(top->windowTitle())) now = FrameOnScreen(top);
        });
        if (now != frame) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    P.Settle();
}

}  // namespace

KX_JOURNEY(EveryReportOfTheReportsTabOpensInFrontOfTheMainWindow)
{
    OpenProject(P, ExampleCopy(P, QStringLiteral("DistrictHeating.kxpx")));
    const QString notice = Calculate(P);
    if (!notice.isEmpty()) P.Fail(QStringLiteral("the run reported: ") + notice);
    CloseWindows(P, QStringLiteral("Production, graphic"));
    const QStringList actions = {
        "bbtProductionGraphic", "bbtProductionCarpets", "bbtCashFlowGraphic", "bbtDurationCurves",
        "bbtEnergyAnnual", "bbtEnergySummary", "bbtEnergyMonthly", "bbtnProductionPlan",
        "bbtEnvironmentAnnual", "bbtEnvironmentSummary", "bbtEnvironmentMonthly", "bbtCashAnnual",
        "bbtCashSummary", "bbtCashMonthly", "bbtKeyFigures", "bbtCompEnergy", "bbtCompEnvironment",
        "bbtCompCashFlow", "bbtCompKeyFigures", "bbtCompIncomeStatement", "bbtIncomeStatementSummary",
        "bbtIncomeStatement", "bbtBalanceSheetSummary", "bbtBalanceSheet", "bbtReportTechnical",
        "bbtReportEconomic", "bbtGraphicalLayout"};
    QStringList behind, tried;
    const auto note = [&](const QString& Line) {
        tried << Line;
        std::printf("%s\n", qPrintable(Line));
        std::fflush(stdout);
    };
    // Opens the report of Action and notes where it came up; gives its title, empty where
    // no window came.
    const auto open = [&](const QString& Action, const QString& Round) -> QString {
        ClickTab(P, QStringLiteral("Reports"));
        const QPoint at = ReportButton(P, Action);
        // The commands of the collapsed "Inputs" group are rows of its drop-down.
        static const QMap<QString, QString> inDropDown = {{QStringLiteral("bbtReportTechnical"), QStringLiteral("Technical")},
                                                          {QStringLiteral("bbtReportEconomic"), QStringLiteral("Economic")},
                                                          {QStringLiteral("bbtGraphicalLayout"), QStringLiteral("Graphical Layout")}};
        if (at.isNull() && !inDropDown.contains(Action)) {
            note(QStringLiteral("%1 (%2): not in sight").arg(Action, Round));
            return {};
        }
        const TOpened o = OpenReport(
            P, [&] { at.isNull() ? ClickButton(P, inDropDown.value(Action)) : P.ClickAt(at); }, ShownTitles(P));
        if (!o.Notice.isEmpty()) {
            note(QStringLiteral("%1 (%2): notice %3").arg(Action, Round, o.Notice.simplified()));
            P.Press(QStringLiteral("Enter"));
            return {};
        }
        if (o.Title.isEmpty()) {
            note(QStringLiteral("%1 (%2): no window").arg(Action, Round));
            P.Screenshot(QStringLiteral("none-") + Action);
            return {};
        }
        const QString where = Placement(P, o.Title);
        note(QStringLiteral("%1 (%2): \"%3\" %4").arg(Action, Round, o.Title, where.isEmpty() ? QStringLiteral("in front") : where));
        if (!where.isEmpty()) {
            behind << tried.last();
            P.Screenshot(QStringLiteral("behind-") + Action);
        }
        return o.Title;
    };
    // Each alone, and each while the one before it is open.
    QString previousAction;
    for (const QString& action : actions) {
        if (const QString t = open(action, QStringLiteral("alone")); !t.isEmpty()) CloseWindows(P, t);
        if (!previousAction.isEmpty()) {
            const QString first = open(previousAction, QStringLiteral("first of two"));
            const QString second = open(action, QStringLiteral("beside ") + previousAction);
            // The one in front first: the window manager's Alt+Tab then reaches the other.
            if (!second.isEmpty()) CloseWindows(P, second);
            if (!first.isEmpty()) CloseWindows(P, first);
        }
        previousAction = action;
    }
    // With a second alternative the comparisons (which calculate both first), and a
    // report asked for while a comparison is open.
    ClickTab(P, QStringLiteral("Home"));
    ClickButton(P, QStringLiteral("Create alternative"));
    P.WaitToSee(QStringLiteral("Alternative - 1"));
    for (const auto& [button, title] : {std::pair{QStringLiteral("Energy Conversion"), QStringLiteral("Compare energy conversion")},
                                        std::pair{QStringLiteral("Environment"), QStringLiteral("Compare environment")}}) {
        ClickTab(P, QStringLiteral("Reports"));
        ClickButton(P, button);
        P.WaitForWindow(title, 240000);
        const QString full = P.FrontWindowTitle();
        const QString where = Placement(P, full);
        note(QStringLiteral("%1 (two alternatives): \"%2\" %3").arg(button, full, where.isEmpty() ? QStringLiteral("in front") : where));
        if (!where.isEmpty()) behind << tried.last();
        const QString beside = open(QStringLiteral("bbtEnergyAnnual"), QStringLiteral("beside ") + title);
        if (!beside.isEmpty()) CloseWindows(P, beside);
        CloseWindows(P, full);
    }
    std::printf("%s\n", qPrintable(tried.join(QLatin1Char('\n'))));
    if (!behind.isEmpty()) P.Fail(QStringLiteral("behind the main window:\n") + behind.join(QLatin1Char('\n')));
    EndProgram(P);
}

// The annual report clicked again and again: each click shows the report anew in one
// window, in front; every click had left another window of it open.
KX_JOURNEY(TheAnnualReportClickedAgainShowsItInOneWindow)
{
    OpenProject(P, ExampleCopy(P, QStringLiteral("DistrictHeating.kxpx")));
    const QString notice = Calculate(P);
    if (!notice.isEmpty()) P.Fail(QStringLiteral("the run reported: ") + notice);
    CloseWindows(P, QStringLiteral("Production, graphic"));
    // The shown windows of the annual report.
    const auto shown = [&] {
        std::vector<QWidget*> w;
        P.OnMain([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && top->windowTitle().startsWith(QStringLiteral("Energy conversion, annual")))
                    w.push_back(top);
        });
        return w;
    };
    QWidget* last = nullptr;
    QString title;
    for (int click = 1; click <= 3; ++click) {
        ClickTab(P, QStringLiteral("Reports"));
        const QPoint annual = ReportButton(P, QStringLiteral("bbtEnergyAnnual"));
        if (annual.isNull()) P.Fail(QStringLiteral("the energy \"Annual\" button is not in sight"));
        P.ClickAt(annual);
        // The report's new window, and only it.
        std::vector<QWidget*> now;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 60000) {
            now = shown();
            if (now.size() == 1 && now.front() != last) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        P.Settle();
        now = shown();
        P.Screenshot(QStringLiteral("annual-click-%1").arg(click));
        if (now.size() != 1 || now.front() == last)
            P.Fail(QStringLiteral("click %1 on \"Annual\": %2 windows of the report shown%3")
                       .arg(click)
                       .arg(now.size())
                       .arg(now.size() == 1 ? QStringLiteral(", the one of the click before") : QString()));
        last = now.front();
        P.OnMain([&] { title = last->windowTitle(); });
        if (const QString where = Placement(P, title); !where.isEmpty())
            P.Fail(QStringLiteral("click %1: the report is not in front: %2").arg(click).arg(where));
    }
    CloseWindows(P, title);
    EndProgram(P);
}

// The production chart, and then the annual report, stays open while the main window is
// minimised; brought back, the main window came over it and it seemed gone.
KX_JOURNEY(AReportOpenWhenTheMainWindowIsMinimisedComesBackOverIt)
{
    OpenProject(P, ExampleCopy(P, QStringLiteral("DistrictHeating.kxpx")));
    const QString notice = Calculate(P);
    if (!notice.isEmpty()) P.Fail(QStringLiteral("the run reported: ") + notice);
    const auto expectOver = [&](const QString& Title, const QString& Shot) {
        MinimiseAndRestoreMain(P);
        QStringList stack;
        QElapsedTimer t;
        t.start();
        const auto over = [&] {
            stack = P.StackedWindowTitles();
            qsizetype main = -1;
            for (qsizetype i = 0; i < stack.size(); ++i)
                if (IsMain(stack[i])) main = i;
            return main >= 0 && stack.indexOf(Title) > main;
        };
        while (!over() && t.elapsed() < 10000) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        P.Screenshot(Shot);
        if (!over())
            P.Fail(QStringLiteral("brought back, the main window covers \"%1\"; stacked (bottom first): %2")
                       .arg(Title, stack.join(QStringLiteral(" | "))));
    };
    QString chart;
    for (const QString& t : ShownTitles(P))
        if (t.startsWith(QStringLiteral("Production, graphic"))) chart = t;
    expectOver(chart, QStringLiteral("chart-after-minimise"));
    CloseWindows(P, chart);

    ClickTab(P, QStringLiteral("Reports"));
    const QPoint annual = ReportButton(P, QStringLiteral("bbtEnergyAnnual"));
    if (annual.isNull()) P.Fail(QStringLiteral("the energy \"Annual\" button is not in sight"));
    const TOpened report = OpenReport(P, [&] { P.ClickAt(annual); }, ShownTitles(P));
    if (report.Title.isEmpty()) P.Fail(QStringLiteral("\"Annual\" opened no report: ") + report.Notice);
    expectOver(report.Title, QStringLiteral("annual-after-minimise"));
    CloseWindows(P, report.Title);
    EndProgram(P);
}

// The production chart closed with its title bar's close button releases its ribbon button:
// the next click on the button opens the chart again (it closed it before). Minimised, the
// chart is still open and its button stays pressed.
KX_JOURNEY(TheProductionChartClosedAtItsFrameOpensAgainWithOneClick)
{
    OpenProject(P, ExampleCopy(P, QStringLiteral("DistrictHeating.kxpx")));
    ClickTab(P, QStringLiteral("Home"));
    const auto pressed = [&P] {
        bool on = false;
        P.OnMain([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (IsMain(top->windowTitle()))
                    if (auto* a = top->findChild<QAction*>(QStringLiteral("bbtProductionGraphic"))) on = a->isChecked();
        });
        return on;
    };
    const auto chartFrame = [&P] {
        QRect frame;
        P.OnMain([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && !top->isMinimized() && top->windowTitle().startsWith(QStringLiteral("Production, graphic")))
                    frame = FrameOnScreen(top);
        });
        return frame;
    };
    // The ribbon's button in sight, clicked where it shows below the chart's window.
    const auto clickButton = [&P] {
        const QPoint at = ReportButton(P, QStringLiteral("bbtProductionGraphic"));
        if (at.isNull()) P.Fail(QStringLiteral("\"Production, graphic\" is not in sight"));
        P.ClickAt(at);
    };
    const auto waitFor = [&P](const std::function<bool()>& Done, const QString& What) {
        QElapsedTimer t;
        t.start();
        while (!Done() && t.elapsed() < 30000) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!Done()) P.Fail(What);
    };
    // A click that opens the chart: it shows, with its button pressed.
    const auto clickToOpen = [&](const QString& Click) {
        clickButton();
        // The first opening calculates the plant.
        P.WaitForWindow(QStringLiteral("Production, graphic"), 120000);
        waitFor([&] { return !chartFrame().isNull(); }, Click + QStringLiteral(" did not show the chart"));
        P.Settle();
        if (!pressed()) P.Fail(Click + QStringLiteral(" showed the chart with its button released"));
    };
    clickToOpen(QStringLiteral("the first click"));

    // Openbox puts close at the title bar's right end, minimise two buttons left of it.
    QRect frame = chartFrame();
    P.ClickAt(QPoint(frame.right() - 47, frame.top() + 10));
    waitFor([&] { return chartFrame().isNull(); }, QStringLiteral("the chart's minimise button did not minimise it"));
    P.Settle();
    if (!pressed()) P.Fail(QStringLiteral("the minimised chart released its button"));
    // The pressed button puts the chart away, the next click shows it again.
    clickButton();
    P.Settle();
    if (pressed()) P.Fail(QStringLiteral("the click on the pressed button left it pressed"));
    clickToOpen(QStringLiteral("the click after putting the chart away"));
    P.Screenshot(QStringLiteral("chart-before-close"));

    frame = chartFrame();
    P.ClickAt(QPoint(frame.right() - 13, frame.top() + 10));
    waitFor([&] { return chartFrame().isNull(); }, QStringLiteral("the chart's close button did not close it"));
    P.Settle();
    if (pressed()) P.Fail(QStringLiteral("the closed chart left its button pressed"));
    P.Screenshot(QStringLiteral("chart-closed"));

    clickToOpen(QStringLiteral("one click after closing"));
    P.Screenshot(QStringLiteral("chart-opened-again"));
    CloseWindows(P, QStringLiteral("Production, graphic"));
    EndProgram(P);
}

// The trading station's own report buttons (its Home tab's "Reports" group) open their
// reports in front of the station's window.
KX_JOURNEY_STARTED(TheTradingStationsReportsOpenInFrontOfIt)
{
    AcceptDataProtection(P);
    P.WaitToSee(QStringLiteral("KaloriMARKT Started"));
    QStringList buttons;
    P.OnMain([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible())
                if (QWidget* group = top->findChild<QWidget*>(QStringLiteral("subgrpHomeReports")))
                    for (auto* b : group->findChildren<QToolButton*>())
                        if (b->isVisible() && b->isEnabled() && !b->text().isEmpty()) buttons << VisibleText(b->text());
    });
    if (buttons.isEmpty()) P.Fail(QStringLiteral("the station's Home tab shows no report button"));
    QStringList behind;
    for (const QString& b : buttons) {
        QString station;
        for (const QString& t : ShownTitles(P)) station = t.startsWith(QStringLiteral("KaloriMARKT")) ? t : station;
        const TOpened o = OpenReport(P, [&] { ClickButton(P, b); }, ShownTitles(P));
        std::printf("%s: %s\n", qPrintable(b), qPrintable(o.Title.isEmpty() ? QStringLiteral("no window ") + o.Notice : o.Title));
        std::fflush(stdout);
        if (!o.Notice.isEmpty()) P.Press(QStringLiteral("Enter"));
        if (o.Title.isEmpty()) continue;
        // Over the station's window and in front.
        QStringList stack;
        QElapsedTimer t;
        t.start();
        bool over = false;
        while (!over && t.elapsed() < 10000) {
            stack = P.StackedWindowTitles();
            over = stack.indexOf(o.Title) > stack.indexOf(station) && P.FrontWindowTitle() == o.Title;
            if (!over) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        if (!over) behind << QStringLiteral("%1: stacked %2, in front %3").arg(o.Title, stack.join(QStringLiteral(" | ")), P.FrontWindowTitle());
        CloseWindows(P, o.Title);
    }
    if (!behind.isEmpty()) P.Fail(QStringLiteral("behind the station's window:\n") + behind.join(QLatin1Char('\n')));
    EndProgram(P);
}

KX_JOURNEY_ARGS(TheTradingStationsReportsOpenInFrontOfIt)
{
    const QString file = Out + QStringLiteral("/plant.kmpx");
    QFile::remove(file);
    const QString error = SaveByDataItems("SaveTradingMainPlant", file);
    if (!error.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(error));
    return {QStringLiteral("-kmarkt"), file};
}

}  // namespace kx::journey
