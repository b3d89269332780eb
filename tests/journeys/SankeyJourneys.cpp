// The Sankey diagram of a calculated example: the person opens it from the Reports tab,
// sees the plant's flows drawn and closes it with the page's own "Close diagram" button.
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

#include "compare/ui/SankeyFrm.h"

using namespace kx;
using namespace kx::journey;

namespace {

TSankeyForm* SankeyWindow()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TSankeyForm*>(top)) return f;
    return nullptr;
}

// What a script gives in the shown window's page, once Ready accepts it (empty after 60 s).
QString PageAnswer(TPerson& P, const QString& Script, const std::function<bool(const QString&)>& Ready)
{
    return WebPageAnswer(P, ShownWebView<TSankeyForm>, Script, Ready);
}

}  // namespace

KX_JOURNEY(TheSankeyDiagramShowsTheFlowsOfTheCalculatedExampleAndClosesFromThePage)
{
    OpenProject(P, ExampleCopy(P, QStringLiteral("DistrictHeating.kxpx")));
    ClickTab(P, QStringLiteral("Reports"));
    ClickButton(P, QStringLiteral("Sankey diagram"));
    P.WaitForWindow(QStringLiteral("SankeyForm"), 180000);
    const QString nodes =
        PageAnswer(P,
                   QStringLiteral("document.body.dataset.state === 'drawn' ? "
                                  "[...document.querySelectorAll('g.node')].map((g) => g.dataset.name).join('|') : ''"),
                   [](const QString& A) { return !A.isEmpty(); });
    for (const char* name : {"Boiler", "CHP", "Spot market"})
        if (!nodes.split(QLatin1Char('|')).contains(QLatin1String(name)))
            P.Fail(QStringLiteral("the diagram has no node \"%1\": %2").arg(QLatin1String(name), nodes));
    // The web view shows what it drew a moment later.
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    P.Screenshot(QStringLiteral("sankey-diagram"));

    // The page's button, where the page draws it.
    const QString rect =
        PageAnswer(P, QStringLiteral("JSON.stringify(document.getElementById('close').getBoundingClientRect())"),
                   [](const QString& A) { return A.startsWith(QLatin1Char('{')); });
    const QJsonObject r = QJsonDocument::fromJson(rect.toUtf8()).object();
    QPoint at;
    P.OnMain([&] {
        TSankeyForm* f = SankeyWindow();
        QWidget* view = f && f->WebApp() ? f->WebApp()->Browser() : nullptr;
        if (view)
            at = view->mapToGlobal(
                QPoint(int(r[QStringLiteral("x")].toDouble() + r[QStringLiteral("width")].toDouble() / 2),
                       int(r[QStringLiteral("y")].toDouble() + r[QStringLiteral("height")].toDouble() / 2)));
    });
    if (at.isNull()) P.Fail(QStringLiteral("no \"Close diagram\" button on the page: ") + rect);
    P.ClickAt(at);
    bool shown = true;
    for (int i = 0; i < 100 && shown; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        P.OnMain([&] { shown = SankeyWindow() && SankeyWindow()->isVisible(); });
    }
    if (shown) P.Fail(QStringLiteral("\"Close diagram\" left the Sankey diagram on the screen"));
    P.Screenshot(QStringLiteral("sankey-closed"));
    EndProgram(P);
}

// The solar heat-pump example: the heat pump takes the ambient heat beside its power, and
// every node of the diagram reads as what it is.
KX_JOURNEY(TheSankeyDiagramShowsTheAmbientHeatOfTheHeatPump)
{
    OpenProject(P, ExampleCopy(P, QStringLiteral("SolarHeatPump.kxpx")));
    ClickTab(P, QStringLiteral("Reports"));
    ClickButton(P, QStringLiteral("Sankey diagram"));
    P.WaitForWindow(QStringLiteral("SankeyForm"), 180000);
    const QString flows = PageAnswer(
        P,
        QStringLiteral("document.body.dataset.state === 'drawn' ? [...document.querySelectorAll('path.link')]"
                       ".map((l) => l.dataset.source + '>' + l.dataset.target).join('|') : ''"),
        [](const QString& A) { return !A.isEmpty(); });
    if (!flows.split(QLatin1Char('|')).contains(QStringLiteral("Ambient heat>Heat pump")))
        P.Fail(QStringLiteral("no ambient heat into the heat pump: ") + flows);
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    P.Screenshot(QStringLiteral("sankey-heat-pump"));
    P.Press(QStringLiteral("Alt+F4"));
    EndProgram(P);
}
#endif
