// The online-data client as a person sets it up: the options window's "Online Data" page,
// a server typed in and tested against a stand-in of the service on this machine, and one
// behind a proxy that trickles.
#include <QtWidgets/QApplication>
#include <QtWidgets/QPlainTextEdit>

#include "foundation/QELVerRegDm.h"
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"
#include "tests/online/OnlineStandInServer.h"
#include "tests/support/SpoilingProxy.h"

#include <QtCore/QElapsedTimer>

using namespace kx::journey;

namespace {

QString SessionLog(TPerson& P)
{
    QString text;
    P.OnMain([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible())
                if (auto* log = top->findChild<QPlainTextEdit*>(QStringLiteral("meErrorList")))
                    text = log->toPlainText();
    });
    return text;
}

}  // namespace

KX_JOURNEY(TestsTheOnlineDataServerFromTheOptions)
{
    kx::test::OnlineStandIn server;
    server.Configure({{"validate", QJsonArray{true, "Welcome to the online data"}}});
    BeginNewProject(P);
    ClickButton(P, QStringLiteral("Options"));
    P.WaitForWindow(QStringLiteral("Options"));
    P.Click(QStringLiteral("Online Data"));
    P.WaitToSee(QStringLiteral("Test and save"));
    // A wrong address first: the test fails and nothing is saved.
    P.TypeInto(
        QStringLiteral("Server Address"),
        server.Url(QStringLiteral("/nothing-here")).replace(QString::number(server.Port()), QStringLiteral("1")));
    P.Click(QStringLiteral("Test and save"));
    for (int i = 0; i < 100 && !SessionLog(P).startsWith(QStringLiteral("FAILED")); ++i) P.Settle();
    if (!SessionLog(P).startsWith(QStringLiteral("FAILED\nException: ")))
        P.Fail(QStringLiteral("the failed test shows: ") + SessionLog(P));
    QString saved;
    P.OnMain([&] { saved = kx::QELVerReg()->AXReadString("Map", "OnlineDataNew_URL", QString(), false); });
    if (saved.contains(QStringLiteral("nothing-here"))) P.Fail(QStringLiteral("a failed test saved its address"));

    P.TypeInto(QStringLiteral("Server Address"), server.Url());
    P.Click(QStringLiteral("Test and save"));
    for (int i = 0; i < 100 && !SessionLog(P).startsWith(QStringLiteral("Success")); ++i) P.Settle();
    if (!SessionLog(P).startsWith(QStringLiteral("Success. Server response: Welcome to the online data")))
        P.Fail(QStringLiteral("the test shows: ") + SessionLog(P));
    P.OnMain([&] { saved = kx::QELVerReg()->AXReadString("Map", "OnlineDataNew_URL", QString(), false); });
    if (saved != server.Url()) P.Fail(QStringLiteral("the address saved is ") + saved);
    if (!server.Methods().contains(QStringLiteral("ValidateConnection")))
        P.Fail(QStringLiteral("the stand-in was not asked"));
    P.Screenshot(QStringLiteral("options-online-data"));
    P.Click(QStringLiteral("Accept"));
    EndProgram(P);
}

// "Test and save" against a server that trickles (a byte a second): the options window waits
// beside the call with "Waiting for 127.0.0.1" and, a second later, Abort; the downloads' time
// limit ends the test naming the host and the limit, and a click on Abort ends the next one at
// once. Nothing is saved. (The test once held the window 55 s, with no status and no Abort.)
KX_JOURNEY(TestAndSaveAgainstATricklingServerWaitsWithAbortUntilTheLimitOrAClick)
{
    kx::test::OnlineStandIn server;
    const kx::test::SpoilingProxy trickling(server.Port(), QStringLiteral("trickle"), QStringLiteral("(?!)"));
    BeginNewProject(P);
    P.OnMain([] { kx::QELVerReg()->AXWriteInteger("OnlineData", "DownloadTimeLimitSeconds", 3); });
    ClickButton(P, QStringLiteral("Options"));
    P.WaitForWindow(QStringLiteral("Options"));
    P.Click(QStringLiteral("Online Data"));
    P.WaitToSee(QStringLiteral("Test and save"));
    P.TypeInto(QStringLiteral("Server Address"), trickling.Url() + QStringLiteral("/BIN"));
    for (const bool abort : {false, true}) {
        if (abort) P.OnMain([] { kx::QELVerReg()->AXWriteInteger("OnlineData", "DownloadTimeLimitSeconds", 300); });
        P.Click(QStringLiteral("Test and save"));
        P.WaitToSee(QStringLiteral("Waiting for 127.0.0.1"));
        P.WaitToSee(QStringLiteral("Abort"));
        if (!abort) {
            P.Screenshot(QStringLiteral("options-online-data-waiting"));
            for (int i = 0; i < 200 && !SessionLog(P).startsWith(QStringLiteral("FAILED")); ++i) P.Settle();
            if (!SessionLog(P).contains(QStringLiteral("127.0.0.1 did not finish its answer within the time limit of 3 s.")))
                P.Fail(QStringLiteral("the limit shows: ") + SessionLog(P));
            continue;
        }
        QElapsedTimer sinceAbort;
        sinceAbort.start();
        P.Click(QStringLiteral("Abort"));
        for (int i = 0; i < 100 && !SessionLog(P).contains(QStringLiteral("aborted")); ++i) P.Settle();
        if (!SessionLog(P).startsWith(QStringLiteral("FAILED\nException: The call to the online-data server 127.0.0.1 was aborted")))
            P.Fail(QStringLiteral("Abort shows: ") + SessionLog(P));
        if (sinceAbort.elapsed() > 5000)
            P.Fail(QStringLiteral("the wait went on for %1 ms after Abort").arg(sinceAbort.elapsed()));
    }
    QString saved;
    P.OnMain([&] { saved = kx::QELVerReg()->AXReadString("Map", "OnlineDataNew_URL", QString(), false); });
    if (saved.contains(QString::number(trickling.Port()))) P.Fail(QStringLiteral("a failed test saved its address"));
    P.Screenshot(QStringLiteral("options-online-data-aborted"));
    P.Click(QStringLiteral("Accept"));
    EndProgram(P);
}
