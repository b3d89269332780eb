// The HTTP set-up that the NEAS and Volue web-service clients share: the trading
// module's debugging proxy, a CA file named in the settings, certificate and host-name
// checks left on.
#pragma once

#include "foundation/QELHttp.h"

#include <QtCore/QString>

namespace kx {

// The proxy is used only when ProxyServer is not empty. The CA file is the setting
// "WebServiceCAFile" of "kMarkt" (empty: the system's store).
void SetUpWebServiceHttp(TQELHttp& Http, int ProxyPort, const QString& ProxyServer);

// 8888 and "127.0.0.1" when "FiddlerDebug" of "kMarkt" is on (written as false when
// missing), else 0 and "".
void WebServiceProxy(int& ProxyPort, QString& ProxyServer);

}  // namespace kx
