// "Get data" of a provider whose server trickles, as a person meets it: the series editor
// waits with the status "Waiting for <host>" and, about a second later, Abort, and a click
// on Abort ends the wait at once with a message; nothing was fetched. Markedskraft's
// prognosis over FTP (pyftpdlib sending the file a byte every 0.3 s) and the text-file
// provider's web source (the web API's stand-in sending a byte a second). The online time
// series' catalogue load waits the same way.
#include "foundation/QELVerRegDm.h"
#include "platform/rtl/DateUtils.h"
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"
#include "tests/online_ui/WebApiStandIn.h"
#include "tests/providers/FtpServer.h"
#include "timeseries/ExtCondCalc.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>

#include <cmath>

using namespace kx;
using namespace kx::journey;

namespace {

void AddProvider(TPerson& P, const QString& Kind)
{
    P.ClickRow(QStringLiteral("External conditions"));
    P.RightClickRow(QStringLiteral("Data providers"));
    P.ClickPopupRow(QStringLiteral("Add"));
    P.ClickPopupRow(Kind);
    P.DoubleClickRow(QStringLiteral("New ") + Kind);
}

// A new time series fetching Item of Provider with "Get data": the wait shows Abort about a
// second after it began, a click on it ends the wait within a moment with Aborted, and the
// series window stays with nothing fetched.
void GetDataIsAborted(TPerson& P, const QString& Provider, const QString& Item, const QString& Aborted,
                      const QString& Shot)
{
    if (!P.Sees(QStringLiteral("Data providers"))) P.ClickRow(QStringLiteral("External conditions"));
    P.Click(QStringLiteral("Time series"));
    P.WaitForWindow(QStringLiteral("New Time series"));
    P.TypeInto(QStringLiteral("Name"), Item);
    P.Choose(QStringLiteral("Data provider"), Provider);
    P.Choose(QStringLiteral("Data provider data"), Item);
    P.Click(QStringLiteral("Get data"));
    P.WaitForWindow(QStringLiteral("Select start and end time"));
    P.Click(QStringLiteral("Ok"));
    P.WaitToSee(QStringLiteral("Waiting for 127.0.0.1"));
    QElapsedTimer sinceWait;
    sinceWait.start();
    P.WaitToSee(QStringLiteral("Abort"));
    // The status comes up with Abort a second after the wait began (the step above may
    // have seen the wait late on a loaded machine, never early).
    if (sinceWait.elapsed() > 5000) P.Fail(QStringLiteral("Abort came %1 ms after the wait").arg(sinceWait.elapsed()));
    P.Screenshot(Shot);
    QElapsedTimer sinceAbort;
    sinceAbort.start();
    P.Click(QStringLiteral("Abort"));
    P.WaitForWindow(QStringLiteral("Error"));
    const qint64 took = sinceAbort.elapsed();
    const QString message = P.FrontWindowText();
    if (!message.contains(Aborted)) P.Fail(QStringLiteral("the abort reads: %1").arg(message));
    if (took > 5000) P.Fail(QStringLiteral("the wait went on for %1 ms after Abort").arg(took));
    P.Click(QStringLiteral("OK"));
    P.WaitForWindow(QStringLiteral("New Time series"));
    P.Click(QStringLiteral("Cancel"));
}

}  // namespace

KX_JOURNEY(GetDataFromAnFtpServerThatTricklesWaitsWithAbortAndAClickEndsIt)
{
    test::FtpServer server(false, {QStringLiteral("RETR=trickle")});
    if (!server.Started()) P.Fail(QStringLiteral("the FTP server did not start"));
    BeginNewProject(P);
    const QString day = FormatDateTime(QStringLiteral("yyyymmdd"), FirstDay(P));
    for (const QString& side : {QStringLiteral("Vest"), QStringLiteral("Ost")})
        server.Put(QStringLiteral("Prisprognoser/ElspotPrisProg%1%2.txt").arg(side, day), "h\nh\n");
    AddProvider(P, QStringLiteral("Markedskraft"));
    P.WaitToSee(QStringLiteral("FTP setup"));
    P.TypeInto(QStringLiteral("Host:"), server.Host());
    P.TypeInto(QStringLiteral("FTP user:"), test::FtpServer::User);
    P.TypeInto(QStringLiteral("FTP password:"), test::FtpServer::Pass);
    P.Click(QStringLiteral("OK"));
    GetDataIsAborted(P, QStringLiteral("New Markedskraft"), QStringLiteral("Spot price prognosis"),
                     QStringLiteral("The call to the FTP server 127.0.0.1 was aborted"),
                     QStringLiteral("ftp-get-data-waiting"));
    EndProgram(P);
}

KX_JOURNEY(GetDataFromATextFilesWebSourceThatTricklesWaitsWithAbortAndAClickEndsIt)
{
    test::WebApiStandIn server;
    server.Configure({{"answers", QJsonObject{{"/measured.csv", "Time;Flow\n2024-03-05 06:00;12.5\n"}}}});
    BeginNewProject(P);
    AddProvider(P, QStringLiteral("Text file reader"));
    P.WaitToSee(QStringLiteral("Filename setup"));
    P.Click(QStringLiteral("HTTP"));
    P.WaitToSee(QStringLiteral("HTTP URL:"));
    P.TypeInto(QStringLiteral("HTTP URL:"), server.Url("/other/measured.csv"));
    P.TypeInto(QStringLiteral("Date separator:"), QStringLiteral("-"));
    P.TypeInto(QStringLiteral("Time separator:"), QStringLiteral(":"));
    P.Click(QStringLiteral("Update"));
    P.WaitToSee(QStringLiteral("Flow"));
    P.Click(QStringLiteral("Flow"));
    P.Press(QStringLiteral("space"));
    // The service now sends its file a byte a second.
    P.TypeInto(QStringLiteral("HTTP URL:"), server.Url("/other/trickle/measured.csv"));
    P.Click(QStringLiteral("OK"));
    GetDataIsAborted(P, QStringLiteral("New Text file reader"), QStringLiteral("Flow"),
                     QStringLiteral("The download from 127.0.0.1 was aborted"), QStringLiteral("http-get-data-waiting"));
    EndProgram(P);
}

// The online time series' window loading a catalogue that comes a byte a second: the window
// is drawn, the wait shows Abort about a second later, a click ends it, the explorer says it
// was aborted and no file is left in the work folder.
KX_JOURNEY(AnOnlineCatalogueThatTricklesWaitsWithAbortAndAClickEndsIt)
{
    test::WebApiStandIn server;
    const QString work = test::NewTempFolder("catalogue-trickle");
    BeginNewProject(P);
    P.OnMain([&] {
        TQELVerReg* reg = QELVerReg();
        reg->AXWriteString(QString(), "RootWorkDir", work);
        reg->AXWriteString("OnlineData", "WebApiHost", server.Url());
        reg->AXWriteString("OnlineData", "OnlineDataAuthToken", test::WebApiToken);
        reg->AXWriteString("OnlineData\\Datalinks", "TimeSeries", server.Url("/other/trickle/catalogue"));
    });
    P.ClickRow(QStringLiteral("External conditions"));
    P.WaitToSee(QStringLiteral("Time series"));
    P.ClickRow(QStringLiteral("Time series"));
    P.WaitToSee(QStringLiteral("Online time series"));
    P.Click(QStringLiteral("Online time series"));
    P.WaitForWindow(QStringLiteral("Online Time Series"));
    P.WaitToSee(QStringLiteral("Waiting for 127.0.0.1"));
    QElapsedTimer sinceWait;
    sinceWait.start();
    P.WaitToSee(QStringLiteral("Abort"));
    if (sinceWait.elapsed() > 5000) P.Fail(QStringLiteral("Abort came %1 ms after the wait").arg(sinceWait.elapsed()));
    P.Screenshot(QStringLiteral("catalogue-waiting"));
    QElapsedTimer sinceAbort;
    sinceAbort.start();
    P.Click(QStringLiteral("Abort"));
    P.WaitToSee(QStringLiteral("The download from 127.0.0.1 was aborted"));
    if (sinceAbort.elapsed() > 5000)
        P.Fail(QStringLiteral("the wait went on for %1 ms after Abort").arg(sinceAbort.elapsed()));
    P.Screenshot(QStringLiteral("catalogue-aborted"));
    const QStringList left = QDir(work).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    QStringList below;
    for (const QString& sub : QDir(work).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        below << QDir(work + "/" + sub).entryList(QDir::Files);
    if (!left.isEmpty() || !below.isEmpty())
        P.Fail(QStringLiteral("the aborted load left ") + (left + below).join(QStringLiteral(", ")));
    CloseWindows(P, QStringLiteral("Online Time Series"));
    EndProgram(P);
}
