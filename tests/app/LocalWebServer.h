// A small web server on 127.0.0.1 for the start page's online pane, and the switch of
// the embedded browser, which the test programs' sandbox turns off (KX_NO_WEB_VIEW).
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

namespace kx::test {

// Serves Pages by path (the query is ignored) with HTTP/1.0, one request per
// connection; every request's target is kept in Requests, in order.
class TLocalWebServer : public QObject {
public:
    QMap<QString, QByteArray> Pages;
    QStringList Requests;

    bool Listen()
    {
        if (!FServer.listen(QHostAddress::LocalHost, 0)) return false;
        connect(&FServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = FServer.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] { Answer(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        return true;
    }
    // "http://127.0.0.1:<port>/"
    QString Root() const { return QStringLiteral("http://127.0.0.1:%1/").arg(FServer.serverPort()); }

private:
    void Answer(QTcpSocket* s)
    {
        QByteArray& got = FBuffers[s];
        got += s->readAll();
        if (!got.contains("\r\n\r\n")) return;
        const QList<QByteArray> line = got.left(got.indexOf("\r\n")).split(' ');
        FBuffers.remove(s);
        const QString target = QString::fromLatin1(line.value(1));
        Requests << target;
        const auto page = Pages.constFind(target.section(QLatin1Char('?'), 0, 0));
        const QByteArray body = page != Pages.constEnd() ? *page : QByteArray("<html><title>Not found</title></html>");
        s->write((page != Pages.constEnd() ? "HTTP/1.0 200 OK\r\n" : "HTTP/1.0 404 Not Found\r\n") +
                 QByteArray("Content-Type: text/html; charset=utf-8\r\nContent-Length: ") +
                 QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        s->disconnectFromHost();
    }
    QTcpServer FServer;
    QMap<QTcpSocket*, QByteArray> FBuffers;
};

// The embedded browser on (or off) while the switch lives.
class TWebViewSwitch {
public:
    explicit TWebViewSwitch(bool On) : FWasSet(qEnvironmentVariableIsSet("KX_NO_WEB_VIEW")), FWas(qgetenv("KX_NO_WEB_VIEW"))
    {
        if (On)
            qunsetenv("KX_NO_WEB_VIEW");
        else
            qputenv("KX_NO_WEB_VIEW", "1");
    }
    ~TWebViewSwitch()
    {
        if (FWasSet)
            qputenv("KX_NO_WEB_VIEW", FWas);
        else
            qunsetenv("KX_NO_WEB_VIEW");
    }
    TWebViewSwitch(const TWebViewSwitch&) = delete;
    TWebViewSwitch& operator=(const TWebViewSwitch&) = delete;

private:
    bool FWasSet;
    QByteArray FWas;
};

}  // namespace kx::test
