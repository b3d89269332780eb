// Which proxy the desktop uses for an address (Qt's query of the system's proxy
// settings), and the proxy of the online-data file server that the map's tile
// downloads take over.
#pragma once

#include <QtCore/QString>
#include <cstdint>
#include <functional>

namespace kx {

struct TProxyInfo {
    QString ProxyURL;  // "host:port", or a per-protocol list "http=h1:80;https=h2:3128"
    QString ProxyBypass;
    bool ProxyAutoDetected = false;
};

struct TQELProxyInformation {
    QString Server;
    int32_t Port = 0;
};

// 0 and the desktop's proxy for Url (an empty ProxyURL when it goes direct), or an
// error number.
int32_t GetProxyInfoForUrl(const QString& Url, TProxyInfo& Info);
// The same, 0 or not, as a value.
TProxyInfo DetectedProxyForUrl(const QString& Url);

// The https entry of a proxy text (or its only entry) as server and port; an entry
// without a port number gives an empty server.
TQELProxyInformation ParseProxyURL(const QString& ProxyURL);

// The address of the online-data file server.
QString OnlineDataFileServerUrl();
// Detects the proxy of the file server and keeps it; a failed detection keeps the
// earlier value. Answers a copy of the kept value.
TQELProxyInformation GetOnlineDataProxy();

// Tests stand in for the desktop's answer.
using TProxyQueryFunc = std::function<int32_t(const QString& Url, TProxyInfo& Info)>;
void SetProxyQueryHook(TProxyQueryFunc Hook);

}  // namespace kx
