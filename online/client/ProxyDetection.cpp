#include "online/client/ProxyDetection.h"

#include <QtCore/QUrl>
#include <QtNetwork/QNetworkProxy>
#include <QtNetwork/QNetworkProxyFactory>
#include <mutex>

namespace kx {
namespace {

TProxyQueryFunc& QueryHook()
{
    static TProxyQueryFunc hook;
    return hook;
}

std::mutex& ProxyLock()
{
    static std::mutex m;
    return m;
}

TQELProxyInformation& OnlineDataProxy()
{
    static TQELProxyInformation value;
    return value;
}

}  // namespace

int32_t GetProxyInfoForUrl(const QString& Url, TProxyInfo& Info)
{
    Info = TProxyInfo();
    if (QueryHook()) return QueryHook()(Url, Info);
    const QUrl url(Url);
    if (!url.isValid()) return 1;
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
    for (const QNetworkProxy& p : proxies) {
        if (p.type() == QNetworkProxy::HttpProxy || p.type() == QNetworkProxy::HttpCachingProxy) {
            Info.ProxyURL = p.hostName() + QLatin1Char(':') + QString::number(p.port());
            return 0;
        }
        if (p.type() == QNetworkProxy::NoProxy) return 0;
    }
    return 0;
}

TProxyInfo DetectedProxyForUrl(const QString& Url)
{
    TProxyInfo info;
    if (GetProxyInfoForUrl(Url, info) != 0) return TProxyInfo();
    return info;
}

TQELProxyInformation ParseProxyURL(const QString& ProxyURL)
{
    QString s = ProxyURL;
    const qsizetype https = s.indexOf(QLatin1String("https="));
    if (https >= 0) s = s.mid(https + 6);
    const qsizetype semi = s.indexOf(QLatin1Char(';'));
    if (semi >= 0) s.truncate(semi);
    TQELProxyInformation r;
    const qsizetype colon = s.indexOf(QLatin1Char(':'));
    r.Server = colon >= 0 ? s.left(colon) : s;
    bool ok = false;
    r.Port = colon >= 0 ? s.mid(colon + 1).trimmed().toInt(&ok) : 0;
    if (!ok) r.Port = 0;
    if (r.Port == 0) r.Server.clear();
    return r;
}

QString OnlineDataFileServerUrl()
{
    return QStringLiteral("https://onlinedata.qel.example/files/");
}

TQELProxyInformation GetOnlineDataProxy()
{
    TProxyInfo info;
    const int32_t rc = GetProxyInfoForUrl(OnlineDataFileServerUrl(), info);
    std::lock_guard<std::mutex> lock(ProxyLock());
    if (rc == 0) OnlineDataProxy() = ParseProxyURL(info.ProxyURL);
    return OnlineDataProxy();
}

void SetProxyQueryHook(TProxyQueryFunc Hook)
{
    QueryHook() = std::move(Hook);
}

}  // namespace kx
