// The stand-in of the DC trading party's web service (tests/providers/dc_ws_standin.py)
// on 127.0.0.1, plain or over TLS with a certificate made for the test, started for a
// test and stopped with it.
#pragma once

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>

#include "foundation/QELHttp.h"
#include "tests/support/SystemPython.h"
#include "tests/support/TestSupport.h"

namespace kx::test {

class DcWsStandIn {
public:
    explicit DcWsStandIn(bool Tls = false)
    {
        FFolder = NewTempFolder(QStringLiteral("dcws"));
        QStringList args{QDir(DataDir()).filePath(QStringLiteral("../providers/dc_ws_standin.py"))};
        if (Tls) {
            // A certificate of our own for 127.0.0.1, the only one the client is to trust.
            QProcess ssl;
            ssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                       "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", FFolder + "/key.pem", "-out", CAFile()});
            if (!ssl.waitForFinished(WaitLimitMs) || ssl.exitCode() != 0) {
                ADD_FAILURE() << "openssl made no certificate";
                return;
            }
            args << "--cert" << CAFile() << "--key" << FFolder + "/key.pem";
            FTls = true;
        }
        FProcess.start(Python3(), args);
        QElapsedTimer clock;
        clock.start();
        QByteArray seen;
        while (FPort == 0 && clock.elapsed() < WaitLimitMs && FProcess.state() != QProcess::NotRunning) {
            if (!FProcess.canReadLine()) FProcess.waitForReadyRead(100);
            while (FProcess.canReadLine()) {
                const QByteArray line = FProcess.readLine();
                seen += line;
                if (line.startsWith("PORT ")) FPort = line.mid(5).trimmed().toInt();
            }
        }
        if (FPort == 0)
            ADD_FAILURE() << "the DC stand-in did not start: " << seen.toStdString()
                          << FProcess.readAllStandardError().toStdString();
    }
    ~DcWsStandIn()
    {
        FProcess.terminate();
        if (!FProcess.waitForFinished(3000)) {
            FProcess.kill();
            FProcess.waitForFinished(3000);
        }
    }
    bool Started() const { return FPort > 0; }
    int Port() const { return FPort; }
    // The service's base address (no trailing "/").
    QString Url() const { return QStringLiteral("%1://127.0.0.1:%2").arg(FTls ? "https" : "http").arg(FPort); }
    QString CAFile() const { return FFolder + QStringLiteral("/cert.pem"); }

    // Merges into what the stand-in answers and forgets the calls so far.
    void Configure(const QJsonObject& Config) const
    {
        TQELHttp http;
        http.SetCAFile(FTls ? CAFile() : QString());
        QBuffer in;
        in.setData(QJsonDocument(Config).toJson(QJsonDocument::Compact));
        in.open(QIODevice::ReadOnly);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        http.Post(Url() + QStringLiteral("/control"), in, out);
    }
    // Every request since the last Configure: method, path, query, headers, body.
    QJsonArray Calls() const
    {
        TQELHttp http;
        http.SetCAFile(FTls ? CAFile() : QString());
        return QJsonDocument::fromJson(http.GetFromUTF8(Url() + QStringLiteral("/calls")).toUtf8()).array();
    }
    // "METHOD path" of each call.
    QStringList Requests() const
    {
        QStringList out;
        for (const QJsonValue& v : Calls())
            out << v["method"].toString() + QLatin1Char(' ') + v["path"].toString();
        return out;
    }

private:
    QProcess FProcess;
    QString FFolder;
    int FPort = 0;
    bool FTls = false;
};

// A call's header value by name (any case); empty when it was not sent.
inline QString CallHeader(const QJsonValue& Call, const QString& Name)
{
    for (const QJsonValue& h : Call["headers"].toArray())
        if (h[0].toString().compare(Name, Qt::CaseInsensitive) == 0) return h[1].toString();
    return QString();
}

inline bool CallHasHeader(const QJsonValue& Call, const QString& Name)
{
    for (const QJsonValue& h : Call["headers"].toArray())
        if (h[0].toString().compare(Name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace kx::test
