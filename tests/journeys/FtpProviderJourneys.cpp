// The forecast vendor's FTP server set up as a data provider as a person does it: the
// "Data providers" node's "Add" menu, host, user and password typed into the new
// provider's window and explicit TLS ticked, the project saved (the password not in it in
// clear) and opened again keeping them.
#include <QtCore/QFile>

#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"

using namespace kx::journey;

KX_JOURNEY(AForecastVendorsServerIsSetUpAndItsPasswordIsNotSavedInClear)
{
    const QString password = QStringLiteral("Vendor-Pa55word");
    const QString project = P.OutputDir() + QStringLiteral("/forecasts.kxpx");
    BeginNewProject(P);
    P.ClickRow(QStringLiteral("External conditions"));
    P.RightClickRow(QStringLiteral("Data providers"));
    P.ClickPopupRow(QStringLiteral("Add"));
    P.ClickPopupRow(QStringLiteral("Forecast vendor files"));
    P.DoubleClickRow(QStringLiteral("New Forecast vendor files"));
    P.WaitToSee(QStringLiteral("FTP server"));
    P.TypeInto(QStringLiteral("Host:"), QStringLiteral("ftp.forecasts.example/"));
    P.TypeInto(QStringLiteral("User:"), QStringLiteral("plant7"));
    P.TypeInto(QStringLiteral("Password:"), password);
    if (P.Sees(password)) P.Fail(QStringLiteral("the password is shown"));
    // The vendor's server asks for TLS.
    P.Click(QStringLiteral("Use explicit TLS (FTPS)"));
    P.Screenshot(QStringLiteral("forecast-vendor-files"));
    P.Click(QStringLiteral("OK"));
    SaveProjectAs(P, project);

    QFile f(project);
    if (!f.open(QIODevice::ReadOnly)) P.Fail(QStringLiteral("the project was not saved"));
    const QByteArray bytes = f.readAll();
    const QByteArray wide(reinterpret_cast<const char*>(password.utf16()), password.size() * 2);
    if (bytes.contains(password.toUtf8()) || bytes.contains(wide))
        P.Fail(QStringLiteral("the project file holds the password in clear"));

    ReopenProject(P, project);
    P.ClickRow(QStringLiteral("External conditions"));
    P.DoubleClickRow(QStringLiteral("New Forecast vendor files"));
    P.WaitToSee(QStringLiteral("FTP server"));
    if (P.FieldText(QStringLiteral("Host:")) != QStringLiteral("ftp.forecasts.example/"))
        P.Fail(QStringLiteral("the host reads \"%1\"").arg(P.FieldText(QStringLiteral("Host:"))));
    if (P.FieldText(QStringLiteral("User:")) != QStringLiteral("plant7")) P.Fail(QStringLiteral("the user was lost"));
    if (P.FieldText(QStringLiteral("Password:")) != password) P.Fail(QStringLiteral("the password was lost"));
    if (!P.IsTicked(QStringLiteral("Use explicit TLS (FTPS)"))) P.Fail(QStringLiteral("TLS was switched off"));
    P.Click(QStringLiteral("Cancel"));
    EndProgram(P);
}
