// The dashboard of a calculated example with two alternatives made from it: the person
// opens it from the Reports tab, sees the three alternatives on the page and opens the
// page's "Add" menu of module templates.
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"
#include "tests/journeys/WebPage.h"

#ifdef KX_HAVE_WEBENGINE
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWebEngineWidgets/QWebEngineView>
#include <QtWidgets/QApplication>
#include <chrono>
#include <memory>
#include <thread>

#include "compare/ui/ExportDashboardFrm.h"

using namespace kx;
using namespace kx::journey;

namespace {

// Drives the dashboard both as a window and as a web page: scripts read the page's state and
// element positions, while clicks go to real screen points. Page answers are polled until a
// condition accepts them, so each script returns an empty text while the page is not ready.
// Widgets are looked up and measured on the main thread, and the results are handed back through
// captured locals.
TDashboardReportForm* DashboardWindow()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TDashboardReportForm*>(top)) return f;
    return nullptr;
}

// What a script gives in the shown window's page, once Ready accepts it (empty after 60 s).
QString PageAnswer(TPerson& P, const QString& Script, const std::function<bool(const QString&)>& Ready)
{
    return WebPageAnswer(P, ShownWebView<TDashboardReportForm>, Script, Ready);
}

// The middle of the page's element Id on the screen (null when the page has none).
QPoint OnScreen(TPerson& P, const char* Id)
{
    const QString rect = PageAnswer(
        P,
        QStringLiteral("JSON.stringify(document.getElementById('%1').getBoundingClientRect())").arg(QLatin1String(Id)),
        [](const QString& A) { return A.startsWith(QLatin1Char('{')); });
    // An empty answer parses to an empty object, whose width reads as 0, so the point below stays
    // null.
    const QJsonObject r = QJsonDocument::fromJson(rect.toUtf8()).object();
    QPoint at;
    P.OnMain([&] {
        TDashboardReportForm* f = DashboardWindow();
        QWidget* view = f && f->WebApp() ? f->WebApp()->Browser() : nullptr;
        // A hidden element has a rectangle of zeros and is left out here. Otherwise the middle is
        // taken: x 100 and width 40 give 120. Page pixels are used as widget pixels, which fits a
        // page zoom of 1.
        if (view && r[QStringLiteral("width")].toDouble() > 0)
            at = view->mapToGlobal(
                QPoint(int(r[QStringLiteral("x")].toDouble() + r[QStringLiteral("width")].toDouble() / 2),
                       int(r[QStringLiteral("y")].toDouble() + r[QStringLiteral("height")].toDouble() / 2)));
    });
    return at;
}

}  // namespace

KX_JOURNEY(TheDashboardShowsEveryAlternativeOfTheCalculatedExample)
{
    OpenProject(P, ExampleCopy(P, QStringLiteral("DistrictHeating.kxpx")));
    ClickTab(P, QStringLiteral("Home"));
    // Counted from 1 to match the names the program gives; the project's own alternative makes the
    // third on the page.
    for (int i = 1; i <= 2; ++i) {
        ClickButton(P, QStringLiteral("Create alternative"));
        P.WaitToSee(QStringLiteral("Alternative - %1").arg(i), 60000);
        P.Settle();
    }
    ClickTab(P, QStringLiteral("Reports"));
    ClickButton(P, QStringLiteral("Dashboard (Beta)"));
    P.WaitForWindow(QStringLiteral("Export Dashboard"), 240000);
    // The names are withheld until the page's state is "data", so a half-loaded page is not
    // judged.
    const QString names = PageAnswer(
        P,
        QStringLiteral("document.body.dataset.state === 'data' ? "
                       "[...document.querySelectorAll('.alt-name')].map((e) => e.textContent).join('|') : ''"),
        [](const QString& A) { return !A.isEmpty(); });
    const QStringList shown = names.split(QLatin1Char('|'));
    // The first name belongs to the example's own alternative and is not compared; the count
    // covers it.
    if (shown.size() != 3 || shown.value(1) != QLatin1String("Alternative - 1") ||
        shown.value(2) != QLatin1String("Alternative - 2"))
        P.Fail(QStringLiteral("the dashboard does not show the three alternatives: ") + names);
    const QPoint add = OnScreen(P, "add");
    if (add.isNull()) P.Fail(QStringLiteral("no \"Add\" button on the page"));
    P.ClickAt(add);
    // A hidden menu answers with an empty text, so this waits until the click has opened it.
    const QString menu = PageAnswer(
        P,
        QStringLiteral(
            "document.getElementById('add-menu').hidden ? '' : document.getElementById('templates').textContent"),
        [](const QString& A) { return !A.isEmpty(); });
    if (!menu.contains(QStringLiteral("Production of Heat")))
        P.Fail(QStringLiteral("the \"Add\" menu offers no template of the heat production: ") + menu);
    // The text can be in the page before it is painted, so the picture waits a moment.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    P.Screenshot(QStringLiteral("dashboard-add-menu"));
    P.Press(QStringLiteral("Alt+F4"));
    EndProgram(P);
}
#endif
