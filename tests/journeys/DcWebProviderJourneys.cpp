// The DC trading party's web service set up as a data provider as a person does it: the
// "Data providers" node's "Add" menu, the service's address and login typed into the new
// provider's window, "Test" against a stand-in of the service on this machine (first with
// a wrong password, whose refusal shows the service's message and not the password),
// a traded unit added in the grid, the project saved (the password not in it in clear) and
// the window opened again keeping it all.
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"
#include "tests/providers/DcWsStandIn.h"

#include <QtCore/QFile>
#include <QtCore/QJsonObject>

using namespace kx::journey;

namespace {

// The front window's texts once one of its lines reads Line.
QString WaitForLine(TPerson& P, const QString& Line)
{
    QString text;
    for (int i = 0; i < 400; ++i) {
        text = P.FrontWindowText();
        if (text.split(QLatin1Char('\n')).contains(Line)) return text;
        P.Settle();
    }
    P.Fail(QStringLiteral("no \"%1\" in: %2").arg(Line, text));
    return text;
}

}  // namespace

KX_JOURNEY(ADcWebServiceIsSetUpAndTestedAgainstTheService)
{
    const QString password = QStringLiteral("Dc-Journey-Pa55");
    kx::test::DcWsStandIn service;
    service.Configure(QJsonObject{{"users", QJsonObject{{"trader7", password}}}});
    BeginNewProject(P);
    P.ClickRow(QStringLiteral("External conditions"));
    P.RightClickRow(QStringLiteral("Data providers"));
    P.ClickPopupRow(QStringLiteral("Add"));
    P.ClickPopupRow(QStringLiteral("DC web service"));
    P.DoubleClickRow(QStringLiteral("New DC web service"));
    P.WaitToSee(QStringLiteral("Web service setup"));
    P.Screenshot(QStringLiteral("new-dc-web-service"));
    P.TypeInto(QStringLiteral("URL:"), service.Url());
    P.TypeInto(QStringLiteral("Username:"), QStringLiteral("trader7"));
    P.TypeInto(QStringLiteral("Password:"), QStringLiteral("wrong-") + password);
    if (P.Sees(password)) P.Fail(QStringLiteral("the password is shown"));
    P.Click(QStringLiteral("Test"));
    P.WaitForWindow(QStringLiteral("Error"));
    const QString refused = WaitForLine(P, QStringLiteral("Login error: Invalid username or password"));
    if (refused.contains(password)) P.Fail(QStringLiteral("the refusal shows the password"));
    P.Screenshot(QStringLiteral("dc-login-refused"));
    P.Click(QStringLiteral("OK"));

    P.TypeInto(QStringLiteral("Password:"), password);
    P.Click(QStringLiteral("Test"));
    WaitForLine(P, QStringLiteral("Ok"));
    P.Click(QStringLiteral("OK"));
    const QStringList asked = service.Requests();
    // The refused login, then the login and the day's spot forecast.
    if (asked != QStringList({QStringLiteral("POST authentication/login"), QStringLiteral("POST authentication/login"),
                              QStringLiteral("GET marketData/prices/power/spotForecast")}))
        P.Fail(QStringLiteral("the service was asked: ") + asked.join(QStringLiteral(", ")));

    P.TypeInto(QStringLiteral("Plant ID:"), QStringLiteral("P9"));
    P.Click(QStringLiteral("Add"));
    P.DoubleClickCell(QStringLiteral("Unit 1"), QStringLiteral("Unit ID"));
    P.Type(QStringLiteral("chp-1"));
    P.Press(QStringLiteral("Return"));
    if (P.CellText(QStringLiteral("Unit 1"), QStringLiteral("Unit ID")) != QStringLiteral("chp-1"))
        P.Fail(QStringLiteral("the unit id reads \"%1\"").arg(P.CellText(QStringLiteral("Unit 1"), QStringLiteral("Unit ID"))));
    P.Screenshot(QStringLiteral("dc-web-service"));
    P.Click(QStringLiteral("OK"));

    // Saved, the project holds the password only sealed.
    const QString project = P.OutputDir() + QStringLiteral("/dc-trading.kxpx");
    SaveProjectAs(P, project);
    QFile f(project);
    if (!f.open(QIODevice::ReadOnly)) P.Fail(QStringLiteral("the project was not saved"));
    const QByteArray bytes = f.readAll();
    const QByteArray wide(reinterpret_cast<const char*>(password.utf16()), password.size() * 2);
    if (bytes.contains(password.toUtf8()) || bytes.contains(wide))
        P.Fail(QStringLiteral("the project file holds the password in clear"));

    // Opened again: the settings and the unit, now with its items made.
    P.ClickRow(QStringLiteral("External conditions"));
    P.DoubleClickRow(QStringLiteral("New DC web service"));
    P.WaitToSee(QStringLiteral("Web service setup"));
    if (P.FieldText(QStringLiteral("URL:")) != service.Url()) P.Fail(QStringLiteral("the address was lost"));
    if (P.FieldText(QStringLiteral("Plant ID:")) != QStringLiteral("P9")) P.Fail(QStringLiteral("the plant was lost"));
    if (P.FieldText(QStringLiteral("Price area:")) != QStringLiteral("DK1")) P.Fail(QStringLiteral("no default area"));
    if (P.CellText(QStringLiteral("Unit 1"), QStringLiteral("Unit ID")) != QStringLiteral("chp-1"))
        P.Fail(QStringLiteral("the unit was lost"));
    if (P.CellText(QStringLiteral("Unit 1"), QStringLiteral("DayAheadUID")).isEmpty())
        P.Fail(QStringLiteral("the unit has no day-ahead item"));
    P.Click(QStringLiteral("Cancel"));
    EndProgram(P);
}
