// The online-data client as a person sets it up: the options window's "Online Data" page,
// a server typed in and tested against a stand-in of the service on this machine.
#include <QtWidgets/QApplication>
#include <QtWidgets/QPlainTextEdit>

#include "foundation/QELVerRegDm.h"
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"
#include "tests/online/OnlineStandInServer.h"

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
