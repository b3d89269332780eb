// The NEAS and Volue web services set up as data providers as a person does it, against
// their stand-ins on this machine: the "Data providers" node's "Add" menu, address, user
// and masked password typed into the new provider's window, "Test" logging in (a wrong
// password shows the service's refusal), a traded unit added in the grid, and after
// saving and opening again the settings kept, the unit's items made and the password not
// in the project file in clear.
#include <QtCore/QFile>

#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"
#include "tests/providers/WsStandIn.h"

using namespace kx::journey;

namespace {

void SetUpWsProviderAndTestIt(TPerson& P, const QString& Kind, const QString& Script, const QString& Extra,
                              const QString& ExtraValue, const QString& Refusal, const QString& Shot)
{
    kx::test::WsStandIn server(Script);
    const QString project = P.OutputDir() + QStringLiteral("/%1.kxpx").arg(Shot);
    const QString row = QStringLiteral("New ") + Kind;
    BeginNewProject(P);
    P.ClickRow(QStringLiteral("External conditions"));
    P.RightClickRow(QStringLiteral("Data providers"));
    P.ClickPopupRow(QStringLiteral("Add"));
    P.ClickPopupRow(Kind);
    P.DoubleClickRow(row);
    P.WaitToSee(QStringLiteral("Web service setup"));
    P.TypeInto(QStringLiteral("URL:"), server.Url(QStringLiteral("/")));
    P.TypeInto(QStringLiteral("Username:"), kx::test::WsUser);
    P.TypeInto(QStringLiteral("Password:"), QStringLiteral("wrong-") + kx::test::WsPass);
    P.Click(QStringLiteral("Test"));
    P.WaitToSee(Refusal);
    P.TypeInto(QStringLiteral("Password:"), kx::test::WsPass);
    if (P.Sees(kx::test::WsPass)) P.Fail(QStringLiteral("the password is shown"));
    P.Click(QStringLiteral("Test"));
    P.WaitToSee(QStringLiteral("Connection test succeeded"));
    P.TypeInto(Extra, ExtraValue);
    P.Click(QStringLiteral("Add"));
    P.DoubleClickCell(QStringLiteral("Unit 1"), QStringLiteral("Name"));
    P.Press(QStringLiteral("Ctrl+A"));
    P.Type(QStringLiteral("Boiler 7"));
    P.Press(QStringLiteral("Enter"));
    P.DoubleClickCell(QStringLiteral("Boiler 7"), QStringLiteral("Unit ID"));
    P.Type(QStringLiteral("U7"));
    P.Press(QStringLiteral("Enter"));
    P.Screenshot(Shot);
    P.Click(QStringLiteral("OK"));
    SaveProjectAs(P, project);

    QFile f(project);
    if (!f.open(QIODevice::ReadOnly)) P.Fail(QStringLiteral("the project was not saved"));
    const QByteArray bytes = f.readAll();
    const QString pass = kx::test::WsPass;
    const QByteArray wide(reinterpret_cast<const char*>(pass.utf16()), pass.size() * 2);
    if (bytes.contains(pass.toUtf8()) || bytes.contains(wide))
        P.Fail(QStringLiteral("the project file holds the password in clear"));

    ReopenProject(P, project);
    P.ClickRow(QStringLiteral("External conditions"));
    P.DoubleClickRow(row);
    P.WaitToSee(QStringLiteral("Web service setup"));
    if (P.FieldText(QStringLiteral("URL:")) != server.Url(QStringLiteral("/")))
        P.Fail(QStringLiteral("the address reads \"%1\"").arg(P.FieldText(QStringLiteral("URL:"))));
    if (P.FieldText(Extra) != ExtraValue) P.Fail(QStringLiteral("%1 was lost").arg(Extra));
    if (P.CellText(QStringLiteral("Boiler 7"), QStringLiteral("Unit ID")) != QStringLiteral("U7"))
        P.Fail(QStringLiteral("the unit's id was lost"));
    if (P.CellText(QStringLiteral("Boiler 7"), QStringLiteral("DayAheadUID")) == QStringLiteral("0"))
        P.Fail(QStringLiteral("the unit got no day-ahead item"));
    P.Click(QStringLiteral("Test"));
    P.WaitToSee(QStringLiteral("Connection test succeeded"));
    P.Click(QStringLiteral("Cancel"));
    EndProgram(P);
}

}  // namespace

KX_JOURNEY(NeasWebServiceIsAddedItsLoginTestedAndAUnitTraded)
{
    SetUpWsProviderAndTestIt(P, QStringLiteral("NEAS web service"), QStringLiteral("neas_standin.py"),
                             QStringLiteral("Site id:"), QStringLiteral("S1"),
                             QStringLiteral("HTTP POST request returned errorcode: 400"), QStringLiteral("neas-web-service"));
}

KX_JOURNEY(VoluePlanServiceIsAddedItsLoginTestedAndAUnitTraded)
{
    SetUpWsProviderAndTestIt(P, QStringLiteral("Volue plan service"), QStringLiteral("volue_standin.py"),
                             QStringLiteral("Price area:"), QStringLiteral("DK1"),
                             QStringLiteral("HTTP POST request returned errorcode: 401"), QStringLiteral("volue-plan-service"));
}
