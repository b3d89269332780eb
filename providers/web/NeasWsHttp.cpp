/*
 * Sets up the HTTP client shared by the web-service clients, runs their requests and writes their
 * JSON in a chosen member order. A client is set up once when it is built; each request then goes
 * through RunBesideTheWindow, which collects the body in memory.
 */
#include "providers/web/NeasWsHttp.h"

#include "foundation/QELVerRegDm.h"
#include "foundation/DownloadBeside.h"

#include <QtCore/QBuffer>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <algorithm>

namespace kx {

void SetUpWebServiceHttp(TQELHttp& Http, int ProxyPort, const QString& ProxyServer)
{
    if (!ProxyServer.isEmpty())
        Http.SetProxy(TQELHttp::TProxyMode::pmFixed, ProxyServer + QLatin1Char(':') + QString::number(ProxyPort));
    // Without a settings object, or with a blank name, the client keeps the certificates it has.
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

QByteArray RunBesideTheWindow(const std::shared_ptr<TQELHttp>& Http, const QString& Url,
                              std::function<void(TQELHttp& Http, QIODevice& Answer)> Request)
{
    // The buffer is shared with the request, so one that outlives an aborted wait still writes
    // into living memory.
    auto answer = std::make_shared<QByteArray>();
    RunHttpBeside(Http, Url, QStringLiteral("The call to %1 was aborted"),
                  [answer, Request = std::move(Request)](TQELHttp& Http) {
                      QBuffer out(answer.get());
                      out.open(QIODevice::WriteOnly);
                      Request(Http, out);
                  });
    return *answer;
}

QByteArray OrderedJson(const QJsonValue& Value, const QStringList& KeyOrder)
{
    if (Value.isArray()) {
        QByteArray out = "[";
        const QJsonArray a = Value.toArray();
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (i > 0) out += ',';
            out += OrderedJson(a.at(i), KeyOrder);
        }
        return out + ']';
    }
    if (Value.isObject()) {
        const QJsonObject o = Value.toObject();
        QStringList keys = o.keys();
        std::stable_sort(keys.begin(), keys.end(), [&KeyOrder](const QString& a, const QString& b) {
            const qsizetype ia = KeyOrder.indexOf(a), ib = KeyOrder.indexOf(b);
            // Two unknown names compare equal, and the stable sort leaves them in the name order
            // keys() gave. With the order b, a the members a, b, d, c come out as b, a, c, d.
            if (ia < 0 || ib < 0) return ia >= 0 && ib < 0;  // known members first
            return ia < ib;
        });
        QByteArray out = "{";
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (i > 0) out += ',';
            // The name goes through the scalar branch too, which quotes and escapes it.
            out += OrderedJson(QJsonValue(keys[i]), KeyOrder) + ':' + OrderedJson(o.value(keys[i]), KeyOrder);
        }
        return out + '}';
    }
    // A scalar written by the JSON library itself, without the array around it.
    const QByteArray one = QJsonDocument(QJsonArray{Value}).toJson(QJsonDocument::Compact);
    // Cuts the brackets: [5] becomes 5.
    return one.mid(1, one.size() - 2);
}

}  // namespace kx
