// The HTTP set-up that the NEAS and Volue web-service clients share: the trading
// module's debugging proxy, a CA file named in the settings, certificate and host-name
// checks left on.
#pragma once

#include "foundation/QELHttp.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonValue>
#include <QtCore/QStringList>

#include <QtCore/QString>

#include <functional>
#include <memory>

namespace kx {

// The proxy is used only when ProxyServer is not empty. The CA file is the setting
// "WebServiceCAFile" of "kMarkt" (empty: the system's store).
void SetUpWebServiceHttp(TQELHttp& Http, int ProxyPort, const QString& ProxyServer);

// 8888 and "127.0.0.1" when "FiddlerDebug" of "kMarkt" is on (written as false when
// missing), else 0 and "".
void WebServiceProxy(int& ProxyPort, QString& ProxyServer);

// Runs one request of a party's web client through the HTTP client's one way out: beside the
// window within the shared limits of time and size (RunHttpBeside), the status "Waiting for
// <host>" and, after a second, Abort, which ends the wait at once ("The call to <host> was
// aborted"; the client is spent then). Request writes the answer into its stream and owns
// what it uses (captured by value): an aborted request may end after the wait. Answers the
// body.
QByteArray RunBesideTheWindow(const std::shared_ptr<TQELHttp>& Http, const QString& Url,
                              std::function<void(TQELHttp& Http, QIODevice& Answer)> Request);

// Compact JSON whose objects list their members in the order of KeyOrder (members not in
// it follow in name order): QJsonObject itself keeps names sorted, and a peer may read a
// type member such as "classOf" only as the first one.
QByteArray OrderedJson(const QJsonValue& Value, const QStringList& KeyOrder);

}  // namespace kx
