#include "providers/web/NeasWsHttp.h"

#include "foundation/QELVerRegDm.h"

namespace kx {

void SetUpWebServiceHttp(TQELHttp& Http, int ProxyPort, const QString& ProxyServer)
{
    if (!ProxyServer.isEmpty())
        Http.SetProxy(TQELHttp::TProxyMode::pmFixed, ProxyServer + QLatin1Char(':') + QString::number(ProxyPort));
    if (TQELVerReg* reg = QELVerRegOrNil()) {
        const QString ca = reg->AXReadString(QStringLiteral("kMarkt"), QStringLiteral("WebServiceCAFile"), QString(), false);
        if (!ca.trimmed().isEmpty()) Http.SetCAFile(ca.trimmed());
    }
}

void WebServiceProxy(int& ProxyPort, QString& ProxyServer)
{
    ProxyPort = 0;
    ProxyServer.clear();
    TQELVerReg* reg = QELVerRegOrNil();
    if (reg && reg->AXReadBoolean(QStringLiteral("kMarkt"), QStringLiteral("FiddlerDebug"), false, true)) {
        ProxyPort = 8888;
        ProxyServer = QStringLiteral("127.0.0.1");
    }
}

}  // namespace kx
