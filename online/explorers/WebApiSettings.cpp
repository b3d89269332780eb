#include "online/explorers/WebApiSettings.h"

#include <QtCore/QFileInfo>
#include <QtCore/QUrl>

#include "foundation/QELHttp.h"
#include "foundation/QELVerRegDm.h"

namespace kx {

namespace {
constexpr const char* OnlineSection = "OnlineData";

int DefaultPort(const QUrl& u)
{
    return u.port(u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}
}  // namespace

QString OnlineDataAuthToken()
{
    return QELVerReg()
        ->AXReadString(QLatin1String(OnlineSection), QStringLiteral("OnlineDataAuthToken"), QString(), false)
        .trimmed();
}

QString WebApiHost()
{
    return QELVerReg()->AXReadString(QLatin1String(OnlineSection), QStringLiteral("WebApiHost"),
                                     QStringLiteral("https://api.kalorimax.com"), true);
}

bool IsWebApiUrl(const QString& Url)
{
    const QUrl target(Url);
    const QUrl own(WebApiHost());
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

QString WebApiVersionParameter()
{
    return QELVerReg()->AXReadString(QLatin1String(DatalinksSection), QStringLiteral("VersionParameter"),
                                     QStringLiteral("?version=5_1"), true);
}

bool IsSafeLeafName(const QString& Name)
{
    if (Name.trimmed().isEmpty() || Name == QLatin1String(".")) return false;
    if (Name.contains(QLatin1Char('/')) || Name.contains(QLatin1Char('\\'))) return false;
    if (Name.contains(QLatin1String(".."))) return false;
    // A drive letter would also leave the folder on Windows.
    return !Name.contains(QLatin1Char(':'));
}

QString FirstFreeFileName(const QString& Base, const QString& Ext)
{
    QString target = Base + Ext;
    for (int n = 1; QFileInfo::exists(target); ++n) target = QStringLiteral("%1 (%2)%3").arg(Base).arg(n).arg(Ext);
    return target;
}

}  // namespace kx
