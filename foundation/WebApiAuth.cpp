/*
 * Reads and stores the API's address and access token in the settings and decides which requests
 * carry the token. AddWebApiAuth asks WebApiAuthFor, which reads the token only after IsWebApiUrl
 * has matched the URL with the configured address.
 */
#include "foundation/WebApiAuth.h"

#include <QtCore/QUrl>

#include "foundation/QELDataProtection.h"
#include "foundation/QELHttp.h"
#include "foundation/QELVerRegDm.h"

namespace kx {

namespace {
constexpr const char* OnlineSection = "OnlineData";

int DefaultPort(const QUrl& u)
{
    // An explicit port wins; otherwise https counts as 443 and any other scheme as 80, so an https
    // address with ":443" equals one without a port.
    return u.port(u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}
}  // namespace

QString OnlineDataAuthToken()
{
    const QString stored =
        QELVerReg()->AXReadString(QLatin1String(OnlineSection), QStringLiteral("OnlineDataAuthToken"), QString(), false);
    // A token that cannot be unsealed counts as none, and requests then go out without the header.
    try {
        return UnprotectUserSecret(stored).trimmed();
    } catch (const EQELDataProtection&) {
        return QString();
    }
}

void WriteOnlineDataAuthToken(const QString& Token)
{
    QELVerReg()->AXWriteString(QLatin1String(OnlineSection), QStringLiteral("OnlineDataAuthToken"),
                               ProtectUserSecret(Token.trimmed()));
}

QString WebApiHost()
{
    QString host = QELVerReg()
                       ->AXReadString(QLatin1String(OnlineSection), QStringLiteral("WebApiHost"), QString(), false)
                       .trimmed();
    while (host.endsWith(QLatin1Char('/'))) host.chop(1);
    return host;
}

bool IsWebApiUrl(const QString& Url)
{
    const QUrl target(Url);
    const QUrl own(WebApiHost());
    // An unset address gives an invalid QUrl, so no URL matches.
    if (!target.isValid() || !own.isValid() || target.host().isEmpty()) return false;
    return target.scheme().compare(own.scheme(), Qt::CaseInsensitive) == 0 &&
           target.host().compare(own.host(), Qt::CaseInsensitive) == 0 && DefaultPort(target) == DefaultPort(own);
}

QString WebApiAuthFor(const QString& Url)
{
    return IsWebApiUrl(Url) ? OnlineDataAuthToken() : QString();
}

void AddWebApiAuth(TQELHttp& Http, const QString& Url)
{
    const QString token = WebApiAuthFor(Url);
    if (!token.isEmpty()) Http.Request()->CustomHeaders()->SetValue(QStringLiteral("X-Auth"), token);
}

}  // namespace kx
