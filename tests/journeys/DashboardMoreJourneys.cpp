// The dashboard of the calculated district-heating example: the person pins the town's
// heat demand as a key figure from the strip's picker, adds a module through the empty
// section's link and the energy flows as a Sankey module from the "Add" menu; all are in
// the project's stored layout.
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"
#include "tests/journeys/WebPage.h"

#ifdef KX_HAVE_WEBENGINE
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWebEngineWidgets/QWebEngineView>
#include <QtWidgets/QApplication>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>

#include "app/ProgramCalculation.h"
#include "compare/ui/ExportDashboardFrm.h"

using namespace kx;
using namespace kx::journey;

namespace {

TDashboardReportForm* ShownDashboard()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TDashboardReportForm*>(top)) return f;
    return nullptr;
}

// What a script gives in the shown window's page, once Ready accepts it (empty after 60 s).
QString Answer(TPerson& P, const QString& Script, const std::function<bool(const QString&)>& Ready)
{
    return WebPageAnswer(P, ShownWebView<TDashboardReportForm>, Script, Ready);
}

bool NotEmpty(const QString& A)
{
    return !A.isEmpty();
}

// Where the first element of the selector shows on the screen, brought into view first
// as a person scrolls to it (null when the page shows none).
QPoint Spot(TPerson& P, const QString& Selector)
{
    const QString quoted =
        QString::fromUtf8(QJsonDocument::fromVariant(QVariantList{Selector}).toJson(QJsonDocument::Compact))
            .mid(1)
            .chopped(1);
    const QString rect = Answer(P,
                                QStringLiteral("(() => { const e = document.querySelector(%1); if (!e) return '';"
                                               " e.scrollIntoView({block: 'nearest'});"
                                               " return JSON.stringify(e.getBoundingClientRect()); })()")
                                    .arg(quoted),
                                [](const QString& A) { return A.startsWith(QLatin1Char('{')); });
    const QJsonObject r = QJsonDocument::fromJson(rect.toUtf8()).object();
    QPoint at;
    P.OnMain([&] {
        TDashboardReportForm* f = ShownDashboard();
        QWidget* view = f && f->WebApp() ? f->WebApp()->Browser() : nullptr;
        if (view && r[QStringLiteral("width")].toDouble() > 0)
            at = view->mapToGlobal(
                QPoint(int(r[QStringLiteral("x")].toDouble() + r[QStringLiteral("width")].toDouble() / 2),
                       int(r[QStringLiteral("y")].toDouble() + r[QStringLiteral("height")].toDouble() / 2)));
    });
    return at;
}

void ClickOnPage(TPerson& P, const QString& Selector, const QString& What)
{
    const QPoint at = Spot(P, Selector);
    if (at.isNull()) P.Fail(QStringLiteral("the dashboard shows no ") + What);
    P.ClickAt(at);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

}  // namespace

KX_JOURNEY(ThePersonPinsAKeyFigureAndAddsTheEnergyFlowsToTheDashboard)
{
    OpenProject(P, ExampleCopy(P, QStringLiteral("DistrictHeating.kxpx")));
    ClickTab(P, QStringLiteral("Reports"));
    ClickButton(P, QStringLiteral("Dashboard (Beta)"));
    P.WaitForWindow(QStringLiteral("Export Dashboard"), 240000);
    Answer(P, QStringLiteral("document.body.dataset.state === 'data' ? 'yes' : ''"), NotEmpty);

    // The strip is empty and says what it is for; "Pin" opens the picker, the person
    // looks for the demand and pins it.
    const QString empty = Answer(P,
                                 QStringLiteral("document.getElementById('kpi-empty').hidden ? '-' : "
                                                "document.getElementById('kpi-empty').textContent"),
                                 NotEmpty);
    if (empty != QLatin1String("Pin metrics from your data to see summary cards here."))
        P.Fail(QStringLiteral("the empty strip says: ") + empty);
    ClickOnPage(P, QStringLiteral("#kpi-pin"), QStringLiteral("\"Pin\" button"));
    const QString title = Answer(P,
                                 QStringLiteral("document.getElementById('kpi-picker').hidden ? '' : "
                                                "document.getElementById('kpi-picker-head').textContent"),
                                 NotEmpty);
    if (!title.contains(QStringLiteral("Pin a metric"))) P.Fail(QStringLiteral("no picker after \"Pin\": ") + title);
    P.Type(QStringLiteral("Demand"));
    const QString option =
        Answer(P, QStringLiteral("document.querySelector('#kpi-columns .kpi-option')?.dataset.label ?? ''"), NotEmpty);
    if (!option.contains(QStringLiteral("Demand"))) P.Fail(QStringLiteral("the search finds no demand: ") + option);
    ClickOnPage(P, QStringLiteral("#kpi-columns .kpi-option"), QStringLiteral("demand in the picker"));
    const QString figure =
        Answer(P, QStringLiteral("document.querySelector('#kpi-grid .kpi-figure')?.textContent ?? ''"), NotEmpty);
    if (!figure.contains(QStringLiteral("kWh")) && !figure.contains(QStringLiteral("MWh")))
        P.Fail(QStringLiteral("the pinned figure shows: ") + figure);

    // The empty section's "add a new module" link, clicked, opens the module editor; the
    // first variable ticked and saved, the section holds the module and the main window's
    // caption says that the project changed.
    ClickOnPage(P, QStringLiteral(".section-empty-link"), QStringLiteral("link of the empty section"));
    if (Answer(P, QStringLiteral("document.getElementById('editor').hidden ? '' : 'open'"), NotEmpty) != QLatin1String("open"))
        P.Fail(QStringLiteral("the empty section's link opens no module editor"));
    ClickOnPage(P, QStringLiteral("#cfg-vars input"), QStringLiteral("first variable in the module editor"));
    ClickOnPage(P, QStringLiteral("#cfg-save"), QStringLiteral("\"Save\" of the module editor"));
    const QString modules =
        Answer(P, QStringLiteral("String(document.querySelectorAll('.grid-stack-item .module-title').length || '')"), NotEmpty);
    if (modules != QLatin1String("1")) P.Fail(QStringLiteral("the section holds %1 modules").arg(modules));
    QString caption;
    for (int i = 0; i < 50 && !caption.contains(QLatin1String("(Modified)")); ++i) {
        P.OnMain([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->inherits("kx::TKXMainForm")) caption = top->windowTitle();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!caption.contains(QLatin1String("(Modified)")))
        P.Fail(QStringLiteral("after the page saved its layout the caption reads: ") + caption);

    // "Add" and the Sankey template: the module draws the flows.
    ClickOnPage(P, QStringLiteral("#add"), QStringLiteral("\"Add\" button"));
    const QString desc =
        Answer(P, QStringLiteral("document.querySelector('[data-template=sankey]')?.textContent ?? ''"), NotEmpty);
    if (!desc.contains(QStringLiteral("Energy flows \u00b7 Sankey")))
        P.Fail(QStringLiteral("the \"Add\" menu offers no Sankey diagram: ") + desc);
    ClickOnPage(P, QStringLiteral("[data-template=sankey]"), QStringLiteral("Sankey template"));
    const QString nodes = Answer(
        P, QStringLiteral("String(document.querySelectorAll('.module-body.sankey svg.flows .node').length || '')"),
        NotEmpty);
    if (nodes.toInt() < 3) P.Fail(QStringLiteral("the Sankey module draws %1 nodes").arg(nodes));
    Spot(P, QStringLiteral(".module-body.sankey"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    P.Screenshot(QStringLiteral("dashboard-strip-and-sankey"));

    // Both are kept in the project's layout.
    QString stored;
    for (int i = 0; i < 50; ++i) {
        P.OnMain([&] { stored = TDashboardReportForm::GetStoredLayout(); });
        if (stored.contains(QLatin1String("\"sankey\"")) && stored.contains(QLatin1String("\"metric\""))) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const QJsonObject layout = QJsonDocument::fromJson(stored.toUtf8()).object();
    if (layout.value(QStringLiteral("kpis")).toArray().size() != 1 || !stored.contains(QLatin1String("\"sankey\"")))
        P.Fail(QStringLiteral("the stored layout lacks the key figure or the Sankey module: ") + stored);
    P.Press(QStringLiteral("Alt+F4"));
    EndProgram(P);
}
// The example calculated, saved under a name of its own, closed and opened again: its
// dashboard opens from what the file kept of the hourly results, without a question and
// without calculating, and shows the same figures as before the save.
KX_JOURNEY(AReopenedCalculatedProjectShowsItsDashboardWithoutCalculating)
{
    OpenProject(P, ExampleCopy(P, QStringLiteral("DistrictHeating.kxpx")));
    Calculate(P);
    QString before;
    P.OnMain([&] { before = TDashboardReportForm::DashboardDataMessage(); });
    if (!before.contains(QLatin1String("\"energy\":\"")) || before.contains(QLatin1String("\"energy\":\"\"")))
        P.Fail(QStringLiteral("the calculated project gives the dashboard no hourly energy"));
    const QString file = P.OutputDir() + QStringLiteral("/KeptResults.kxpx");
    SaveProjectAs(P, file);
    ReopenProject(P, file);
    int runs = 0;
    P.OnMain([&] { runs = ProgramCalculationRuns(); });
    ClickTab(P, QStringLiteral("Reports"));
    ClickButton(P, QStringLiteral("Dashboard (Beta)"));
    for (int i = 0; i < 300 && !P.FrontWindowTitle().contains(QLatin1String("Export Dashboard")); ++i) {
        const QString text = P.FrontWindowText();
        if (text.contains(QLatin1String("Calculate")))
            P.Fail(QStringLiteral("the dashboard asks before it shows: ") + text);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    P.WaitForWindow(QStringLiteral("Export Dashboard"), 60000);
    const QString state = Answer(
        P, QStringLiteral("document.body.dataset.state === 'data' ? document.querySelectorAll('.alt-name').length + '' : ''"),
        NotEmpty);
    if (state != QLatin1String("1")) P.Fail(QStringLiteral("the page shows %1 alternatives").arg(state));
    QString after;
    int runsAfter = 0;
    P.OnMain([&] {
        after = TDashboardReportForm::DashboardDataMessage();
        runsAfter = ProgramCalculationRuns();
    });
    if (runsAfter != runs) P.Fail(QStringLiteral("the dashboard calculated the project again"));
    // The figures alike; the exports' stamp line names when each was made.
    const QRegularExpression stamp(QStringLiteral("Export (energy conversion|economy);[^\\\\\"]*"));
    if (QString(after).remove(stamp) != QString(before).remove(stamp) || after.size() != before.size()) {
        for (const auto& [name, text] : {std::pair{"before", before}, std::pair{"after", after}}) {
            QFile f(P.OutputDir() + QStringLiteral("/dashboard-data-%1.json").arg(QLatin1String(name)));
            if (f.open(QIODevice::WriteOnly)) f.write(text.toUtf8());
        }
        P.Fail(QStringLiteral("the dashboard's figures differ from those before the save (both in the output folder)"));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    P.Screenshot(QStringLiteral("dashboard-from-kept-results"));
    P.Press(QStringLiteral("Alt+F4"));
    EndProgram(P);
}
#endif
