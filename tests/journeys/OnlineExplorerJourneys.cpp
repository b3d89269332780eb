// The web API's catalogues as a person uses them, against a stand-in of the API on this
// machine: an example project opened from the start page, and the time-series overview's
// "Online time series" with a series added by a double click.
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonObject>
#include <QtCore/QFileInfo>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QWidget>
#include <unistd.h>

#include <atomic>
#include <memory>

#include "document/KVMain.h"
#include "document/ProjectMetaInformation.h"
#include "foundation/QELVerRegDm.h"
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"
#include "tests/online_ui/WebApiStandIn.h"
#include "timeseries/ExtCondCalc.h"

using namespace kx::journey;

namespace {

void PointAtTheStandIn(TPerson& P, const kx::test::WebApiStandIn& Server, const QString& WorkDir)
{
    P.OnMain([&] {
        kx::TQELVerReg* reg = kx::QELVerReg();
        reg->AXWriteString(QString(), "RootWorkDir", WorkDir);
        reg->AXWriteString("OnlineData", "WebApiHost", Server.Url());
        reg->AXWriteString("OnlineData", "OnlineDataAuthToken", kx::test::WebApiToken);
        reg->AXWriteString("OnlineData\\Datalinks", "TimeSeries", Server.Url("/kalorimax/v1/timeseries/%s"));
        reg->AXWriteString("OnlineData\\Datalinks", "Examples", Server.Url("/kalorimax/v1/samples/%s"));
    });
}

int SeriesCount(TPerson& P)
{
    int n = -1;
    P.OnMain([&] { n = kx::GetExtCondCalc()->GetTimeSeriesSubData()->SubData().Count(); });
    return n;
}

// From the external conditions' time series to the "Online Time Series" window, its
// "Prices" group opened.
void OpenOnlinePrices(TPerson& P)
{
    P.ClickRow(QStringLiteral("External conditions"));
    P.WaitToSee(QStringLiteral("Time series"));
    P.ClickRow(QStringLiteral("Time series"));
    P.WaitToSee(QStringLiteral("Online time series"));
    P.Click(QStringLiteral("Online time series"));
    P.WaitForWindow(QStringLiteral("Online Time Series"));
    P.WaitToSee(QStringLiteral("Prices"));
    P.ClickRow(QStringLiteral("Prices"));
}

// The update check from the Help tab, answered No to the automatic check, until the
// "Updates" dialog says a newer version is there.
void OpenTheUpdatesDialog(TPerson& P)
{
    ClickTab(P, QStringLiteral("Help"));
    ClickButton(P, QStringLiteral("Check For Updates"));
    P.WaitToSee(QStringLiteral("Do you want Kalorimax to automatically check for new version when starting up?"));
    P.Click(QStringLiteral("No"));
    P.WaitForWindow(QStringLiteral("Updates"));
    P.WaitToSee(QStringLiteral("There is a new Kalorimax update available"));
}

}  // namespace

KX_JOURNEY(AddsAnOnlineTimeSeriesFromTheOverview)
{
    kx::test::WebApiStandIn server;
    server.Configure(
        {{"catalogue", QJsonArray{kx::test::TsEntry("Denmark/Prices/", server.Url("/kalorimax/files/spot_2023.kxwj"),
                                                    "Spot 2023", "EUR/MWh", "Day-ahead prices of DK1"),
                                  kx::test::TsEntry("Denmark/Weather", server.Url("/kalorimax/files/aarhus.kxwj"),
                                                    "Aarhus temperature", "°C")}}});
    const QString work = kx::test::NewTempFolder("online-ts");
    BeginNewProject(P);
    PointAtTheStandIn(P, server, work);
    const int before = SeriesCount(P);
    OpenOnlinePrices(P);
    P.WaitToSee(QStringLiteral("spot_2023"));
    P.ClickRow(QStringLiteral("spot_2023"));
    P.WaitToSee(QStringLiteral("Day-ahead prices of DK1"));
    P.Screenshot(QStringLiteral("online-time-series"));
    P.DoubleClickRow(QStringLiteral("spot_2023"));
    for (int i = 0; i < 100 && SeriesCount(P) == before; ++i) P.Settle();
    if (SeriesCount(P) != before + 1) P.Fail(QStringLiteral("the series was not added"));
    if (!QFileInfo::exists(work + "/Online TimeSeries/spot_2023.kxwj"))
        P.Fail(QStringLiteral("no download in the work folder"));
    CloseWindows(P, QStringLiteral("Online Time Series"));
    P.Screenshot(QStringLiteral("overview-with-online-series"));
    EndProgram(P);
}

KX_JOURNEY(AnOnlineSeriesWhoseDownloadIsAnErrorPageIsAMessage)
{
    kx::test::WebApiStandIn server;
    const QString page = kx::test::NewTempFolder("error-page") + "/broken.kxwj";
    {
        QFile f(page);
        if (!f.open(QIODevice::WriteOnly)) P.Fail(QStringLiteral("the error page could not be written"));
        f.write("<html><body><h1>502 Bad Gateway</h1></body></html>\n");
    }
    server.Configure({{"catalogue", QJsonArray{kx::test::TsEntry("Denmark/Prices/",
                                                                 server.Url("/kalorimax/files/broken.kxwj"),
                                                                 "Broken prices", "EUR/MWh", "Cut at the gateway")}},
                      {"files", QJsonObject{{"broken.kxwj", page}}}});
    const QString work = kx::test::NewTempFolder("online-ts-broken");
    BeginNewProject(P);
    PointAtTheStandIn(P, server, work);
    const int before = SeriesCount(P);
    OpenOnlinePrices(P);
    P.WaitToSee(QStringLiteral("broken"));
    P.DoubleClickRow(QStringLiteral("broken"));
    for (int i = 0; i < 100 && P.FrontWindowTitle() == QStringLiteral("Online Time Series"); ++i) P.Settle();
    const QString message = P.FrontWindowText();
    P.Screenshot(QStringLiteral("online-series-error-page"));
    if (!message.contains(QStringLiteral("broken.kxwj")))
        P.Fail(QStringLiteral("no message about the download: ") + message);
    P.Click(QStringLiteral("OK"));
    // The program goes on: the window is still there and the project has no new series.
    P.WaitForWindow(QStringLiteral("Online Time Series"));
    if (SeriesCount(P) != before) P.Fail(QStringLiteral("a series was added from an error page"));
    CloseWindows(P, QStringLiteral("Online Time Series"));
    EndProgram(P);
}

// A series whose server sends one byte a second: the double click waits beside the window
// (a timer of the window keeps ticking), the status shows the wait with Abort, a click on
// Abort ends it with its message and no file stays; an answer without end stops at the size
// limit with a message, no file either.
KX_JOURNEY(ATricklingOnlineSeriesIsAbortedAndAnEndlessOneStopsAtTheLimit)
{
    kx::test::WebApiStandIn server;
    const QString trickle = QStringLiteral("http://localhost:%1/other/trickle/slow_2023.kxwj").arg(server.Port());
    const QString endless = QStringLiteral("http://localhost:%1/other/endless/endless_2023.kxwj").arg(server.Port());
    server.Configure({{"catalogue", QJsonArray{kx::test::TsEntry("Denmark/Prices/", trickle, "Slow prices"),
                                               kx::test::TsEntry("Denmark/Prices/", endless, "Endless prices")}}});
    const QString work = kx::test::NewTempFolder("online-ts-trickle");
    BeginNewProject(P);
    PointAtTheStandIn(P, server, work);
    P.OnMain([&] { kx::QELVerReg()->AXWriteInteger("OnlineData", "DownloadLimitMB", 2); });
    const int before = SeriesCount(P);
    OpenOnlinePrices(P);
    P.WaitToSee(QStringLiteral("slow_2023"));
    auto ticks = std::make_shared<std::atomic<int>>(0);
    QTimer* ticker = nullptr;
    P.OnMain([&] {
        ticker = new QTimer(QApplication::activeWindow());
        QObject::connect(ticker, &QTimer::timeout, [ticks] { ++*ticks; });
        ticker->start(50);
    });
    QElapsedTimer sinceClick;
    sinceClick.start();
    P.DoubleClickRow(QStringLiteral("slow_2023"));
    P.WaitToSee(QStringLiteral("Waiting for localhost"), 5000);
    const qint64 abortAfter = sinceClick.elapsed();
    const int ticksBefore = *ticks;
    P.Screenshot(QStringLiteral("online-series-trickling"));
    if (*ticks <= ticksBefore) P.Settle();
    if (*ticks <= ticksBefore) P.Fail(QStringLiteral("the window's timer stood still during the download"));
    QElapsedTimer sinceAbort;
    sinceAbort.start();
    P.Click(QStringLiteral("Abort"));
    P.WaitToSee(QStringLiteral("The download from localhost was aborted"), 5000);
    const qint64 took = sinceAbort.elapsed();
    if (abortAfter > 3000) P.Fail(QStringLiteral("Abort came only after %1 ms").arg(abortAfter));
    if (took > 2000) P.Fail(QStringLiteral("the wait went on for %1 ms after Abort").arg(took));
    P.Click(QStringLiteral("OK"));
    P.WaitForWindow(QStringLiteral("Online Time Series"));
    const QStringList left = QDir(work + "/Online TimeSeries").entryList(QDir::Files);
    if (!left.isEmpty()) P.Fail(QStringLiteral("an aborted download left ") + left.join(QStringLiteral(", ")));

    P.DoubleClickRow(QStringLiteral("endless_2023"));
    P.WaitToSee(QStringLiteral("The answer of localhost is larger than the limit of 2 MB; it was broken off."), 30000);
    P.Screenshot(QStringLiteral("online-series-too-large"));
    P.Click(QStringLiteral("OK"));
    P.WaitForWindow(QStringLiteral("Online Time Series"));
    const QStringList after = QDir(work + "/Online TimeSeries").entryList(QDir::Files);
    if (!after.isEmpty()) P.Fail(QStringLiteral("an endless download left ") + after.join(QStringLiteral(", ")));
    if (SeriesCount(P) != before) P.Fail(QStringLiteral("a series was added from a failed download"));
    P.OnMain([&] { delete ticker; });
    CloseWindows(P, QStringLiteral("Online Time Series"));
    EndProgram(P);
}

KX_JOURNEY(OpensAnOnlineExampleFromTheStartPage)
{
    kx::test::WebApiStandIn server;
    const QString work = kx::test::NewTempFolder("online-examples");
    BeginNewProject(P);
    PointAtTheStandIn(P, server, work);
    // The published example is a project saved here.
    const QString source = work + "/published.kxpx";
    SaveProjectAs(P, source);
    kx::TProjMetaInformation meta;
    meta.Data.ShortDesc = QStringLiteral("A harbour town's district heating");
    meta.Data.Language = QStringLiteral("English");
    meta.Tags = QStringList{QStringLiteral("District Heating")};
    QJsonObject entry = QJsonDocument::fromJson(meta.WriteToBytes()).object();
    entry["SampleInformation"] =
        QJsonObject{{"Path", "samples/District heating"}, {"DownloadUrl", server.Url("/kalorimax/files/Harbour.kxpx")}};
    server.Configure({{"samples", QJsonArray{entry}}, {"files", QJsonObject{{"Harbour.kxpx", source}}}});

    // With no project open the example opens in this window.
    ClickTab(P, QStringLiteral("Home"));
    ClickButton(P, QStringLiteral("Close"));
    P.Click(QStringLiteral("File"));
    P.WaitToSee(QStringLiteral("Project Examples"));
    P.WaitToSee(QStringLiteral("District heating"));
    P.ClickRow(QStringLiteral("District heating"));
    P.WaitToSee(QStringLiteral("Harbour"));
    P.ClickRow(QStringLiteral("Harbour"));
    P.Screenshot(QStringLiteral("start-page-examples"));
    P.DoubleClickRow(QStringLiteral("Harbour"));
    const QString downloaded = work + "/Online Projects/Harbour.kxpx";
    QString title;
    for (int i = 0; i < 100; ++i) {
        P.OnMain([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && top->windowTitle().contains(QStringLiteral("Harbour")))
                    title = top->windowTitle();
        });
        if (!title.isEmpty()) break;
        P.Settle();
    }
    if (!QFileInfo::exists(downloaded)) P.Fail(QStringLiteral("the example was not downloaded"));
    if (title.isEmpty()) P.Fail(QStringLiteral("the example did not open"));
    P.Screenshot(QStringLiteral("online-example-opened"));
    EndProgram(P);
}

// An example whose server sends a byte a second: the start page shows the wait, Abort ends
// it at once, nothing is opened and no file is left.
KX_JOURNEY(ATricklingOnlineExampleIsAbortedFromTheStartPage)
{
    kx::test::WebApiStandIn server;
    const QString work = kx::test::NewTempFolder("online-example-trickle");
    BeginNewProject(P);
    PointAtTheStandIn(P, server, work);
    kx::TProjMetaInformation meta;
    meta.Data.ShortDesc = QStringLiteral("A slow harbour");
    meta.Data.Language = QStringLiteral("English");
    QJsonObject entry = QJsonDocument::fromJson(meta.WriteToBytes()).object();
    entry["SampleInformation"] = QJsonObject{
        {"Path", "samples/District heating"},
        {"DownloadUrl", QStringLiteral("http://localhost:%1/other/trickle/Slow.kxpx").arg(server.Port())}};
    server.Configure({{"samples", QJsonArray{entry}}});

    ClickTab(P, QStringLiteral("Home"));
    ClickButton(P, QStringLiteral("Close"));
    P.Click(QStringLiteral("File"));
    P.WaitToSee(QStringLiteral("Project Examples"));
    P.WaitToSee(QStringLiteral("District heating"));
    P.ClickRow(QStringLiteral("District heating"));
    P.WaitToSee(QStringLiteral("Slow"));
    P.ClickRow(QStringLiteral("Slow"));
    QElapsedTimer sinceClick;
    sinceClick.start();
    P.DoubleClickRow(QStringLiteral("Slow"));
    P.WaitToSee(QStringLiteral("Waiting for localhost"), 5000);
    const qint64 abortAfter = sinceClick.elapsed();
    P.Screenshot(QStringLiteral("online-example-trickling"));
    QElapsedTimer sinceAbort;
    sinceAbort.start();
    P.Click(QStringLiteral("Abort"));
    P.WaitToSee(QStringLiteral("The download from localhost was aborted"), 5000);
    const qint64 took = sinceAbort.elapsed();
    if (abortAfter > 3000) P.Fail(QStringLiteral("Abort came only after %1 ms").arg(abortAfter));
    if (took > 2000) P.Fail(QStringLiteral("the wait went on for %1 ms after Abort").arg(took));
    P.Click(QStringLiteral("OK"));
    P.Settle();
    const QStringList left =
        QDir(work + "/Online Projects").entryList(QDir::Files | QDir::Hidden | QDir::System);
    if (!left.isEmpty()) P.Fail(QStringLiteral("an aborted download left ") + left.join(QStringLiteral(", ")));
    EndProgram(P);
}

// The update check as a person asks for it: "Check For Updates" of the ribbon's Help tab
// (the first check asks whether to check at start-up), the "Updates" dialog announcing a
// newer release, and later "New Update!" saying the program is up to date.
KX_JOURNEY(ChecksForUpdatesFromTheHelpTabAndTheNewUpdateButton)
{
    kx::test::WebApiStandIn server;
    const QString changes = QStringLiteral("<html><body><h1>Kalorimax 99.0.0</h1><p>Faster dispatch.</p></body></html>");
    server.Configure({{"site", QJsonObject{{"/files/kalorimax/latest.txt", "99.0.0\n"},
                                           {"/files/kalorimax/KalorimaxChanges.php", changes}}}});
    BeginNewProject(P);
    P.OnMain([&] { kx::QELVerReg()->AXWriteString("Misc", "UpdateHost", server.Url()); });
    OpenTheUpdatesDialog(P);
    if (!P.Sees(QStringLiteral("99.0.0"))) P.Fail(QStringLiteral("the newest version is not shown"));
    if (P.IsTicked(QStringLiteral("Check for updates on startup")))
        P.Fail(QStringLiteral("automatic checking is ticked after answering No"));
    P.Settle();
    P.Screenshot(QStringLiteral("update-dialog"));
    P.Click(QStringLiteral("Ok"));

    // The server now has nothing newer: the button says so.
    server.Configure({{"site", QJsonObject{{"/files/kalorimax/latest.txt", "1.0.0"}}}});
    P.Click(QStringLiteral("New Update!"));
    P.WaitToSee(QStringLiteral("You have the latest Kalorimax!"));
    P.Screenshot(QStringLiteral("update-latest"));
    P.Click(QStringLiteral("OK"));
    bool asked = false;
    for (const QJsonValue& c : server.Calls())
        asked = asked || c.toObject()["path"].toString() == QStringLiteral("/files/kalorimax/latest.txt");
    if (!asked) P.Fail(QStringLiteral("the button did not ask the server"));
    EndProgram(P);
}

// As root with Chromium's sandbox on (no switch set), the dialog shows the list of changes
// as a link with the reason, and the program goes on.
KX_JOURNEY(TheUpdatesDialogAsRootWithoutTheSandboxSwitch)
{
    if (::geteuid() != 0) {
        EndProgram(P);
        return;
    }
    // The test programs set the switches; a person who starts the program as root has none.
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    kx::test::WebApiStandIn server;
    server.Configure({{"site", QJsonObject{{"/files/kalorimax/latest.txt", "99.0.0\n"},
                                           {"/files/kalorimax/KalorimaxChanges.php", "<html>Faster.</html>"}}}});
    BeginNewProject(P);
    P.OnMain([&] { kx::QELVerReg()->AXWriteString("Misc", "UpdateHost", server.Url()); });
    OpenTheUpdatesDialog(P);
    // The list of changes is a text view that says why and links the page.
    QString shown;
    P.OnMain([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* text = w->findChild<QTextBrowser*>(QStringLiteral("EdgeBrowser1"))) shown = text->toPlainText();
    });
    if (!shown.contains(QStringLiteral("does not run as the root user")) ||
        !shown.contains(QStringLiteral("KalorimaxChanges.php")))
        P.Fail(QStringLiteral("the list of changes does not say why it is a link: ") + shown);
    P.Screenshot(QStringLiteral("update-dialog-as-root"));
    P.Click(QStringLiteral("Ok"));
    ClickTab(P, QStringLiteral("Help"));
    EndProgram(P);
}
