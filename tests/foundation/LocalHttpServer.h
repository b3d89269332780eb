// Local servers for the network tests, all on 127.0.0.1: the Python HTTP
// server of tests/data/http_test_server.py and an `openssl s_server` with a
// throw-away certificate made for the test.
#pragma once

#include "tests/support/SystemPython.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QByteArray>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>
#include <QtCore/QThread>

#include <memory>

namespace kx::test {

// One request as the server received it.
struct TRecordedRequest {
    QByteArray Head;  // request line and header lines, CR LF included, up to the blank line
    QByteArray Body;
    QByteArray RequestLine() const { return Head.left(Head.indexOf("\r\n")); }
};

// Stops a started process: terminate, then kill after a short wait.
inline void StopProcess(QProcess* p)
{
    if (!p || p->state() == QProcess::NotRunning)
        return;
    p->terminate();
    if (!p->waitForFinished(3000)) {
        p->kill();
        p->waitForFinished(3000);
    }
}

// Reads the process's output until a line matches; no match when none comes
// within timeoutMs. Every line read is appended to seen.
inline QRegularExpressionMatch WaitForMatch(QProcess& p, const QRegularExpression& re, int timeoutMs,
                                            QByteArray& seen)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        while (p.canReadLine()) {
            const QByteArray line = p.readLine();
            seen += line;
            QRegularExpressionMatch m = re.match(QString::fromUtf8(line));
            if (m.hasMatch())
                return m;
        }
        if (p.state() == QProcess::NotRunning)
            break;
        p.waitForReadyRead(100);
    }
    return QRegularExpressionMatch();
}

// The first captured text of the first matching line; empty when none comes
// within timeoutMs.
inline QString WaitForLine(QProcess& p, const QRegularExpression& re, int timeoutMs, QByteArray& seen)
{
    return WaitForMatch(p, re, timeoutMs, seen).captured(1);
}

struct TTestCertificate;

class LocalHttpServer {
public:
    // With a certificate the server speaks HTTPS.
    explicit LocalHttpServer(const TTestCertificate* Tls = nullptr);
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;
    ~LocalHttpServer() { StopProcess(FProcess.get()); }

    int Port() const { return FPort; }
    // A port that accepts connections and never answers.
    int SilentPort() const { return FSilentPort; }
    QString Url(const QString& path) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3").arg(FTls ? "https" : "http").arg(FPort).arg(path);
    }

    QList<TRecordedRequest> Requests() const;

private:
    std::unique_ptr<QProcess> FProcess;
    QString FLogFile;
    int FPort = 0;
    int FSilentPort = 0;
    bool FTls = false;
};

// A self-signed certificate for 127.0.0.1 (or the given subject alternative
// name) and its key, made in a fresh folder.
struct TTestCertificate {
    QString CertFile;
    QString KeyFile;
};

inline LocalHttpServer::LocalHttpServer(const TTestCertificate* Tls) : FTls(Tls != nullptr)
{
    const QString folder = NewTempFolder("http");
    FLogFile = folder + "/requests.jsonl";
    FProcess = std::make_unique<QProcess>();
    FProcess->setProcessChannelMode(QProcess::SeparateChannels);
    QStringList args{kx::test::DataFile(QStringLiteral("http_test_server.py")), "--log", FLogFile};
    if (Tls)
        args << "--cert" << Tls->CertFile << "--key" << Tls->KeyFile;
    FProcess->start(Python3(), args);
    // Both lines under one deadline, in whatever order they come.
    QElapsedTimer clock;
    clock.start();
    QByteArray seen;
    const QRegularExpression portLine("^(PORT|SILENT) (\\d+)");
    while (FPort == 0 || FSilentPort == 0) {
        const QRegularExpressionMatch m =
            WaitForMatch(*FProcess, portLine, WaitLimitMs - static_cast<int>(clock.elapsed()), seen);
        if (!m.hasMatch())
            break;
        (m.captured(1) == QLatin1String("PORT") ? FPort : FSilentPort) = m.captured(2).toInt();
    }
    if (FPort == 0 || FSilentPort == 0)
        ADD_FAILURE() << "the test HTTP server (" << Python3().toStdString() << ") did not start within "
                      << clock.elapsed() << " ms: " << seen.toStdString()
                      << FProcess->readAllStandardError().toStdString();
}

inline QList<TRecordedRequest> LocalHttpServer::Requests() const
{
    QList<TRecordedRequest> out;
    QFile f(FLogFile);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        out.append({QByteArray::fromBase64(o["head"].toString().toLatin1()),
                    QByteArray::fromBase64(o["body"].toString().toLatin1())});
    }
    return out;
}

inline TTestCertificate MakeTestCertificate(const QString& subjectAltName = QStringLiteral("IP:127.0.0.1"))
{
    const QString folder = NewTempFolder("cert");
    TTestCertificate c{folder + "/cert.pem", folder + "/key.pem"};
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                        "-keyout", c.KeyFile, "-out", c.CertFile, "-subj", "/CN=Kalorimax test", "-addext",
                        "subjectAltName=" + subjectAltName, "-addext", "basicConstraints=critical,CA:TRUE", "-days",
                        "1"});
    if (!p.waitForFinished(WaitLimitMs) || p.exitCode() != 0)
        ADD_FAILURE() << "openssl req failed: " << p.readAll().toStdString();
    return c;
}

class LocalHttpsServer {
public:
    // Extra: further s_server options (such as the protocol versions it offers).
    explicit LocalHttpsServer(const TTestCertificate& cert, const QStringList& Extra = {})
    {
        FProcess = std::make_unique<QProcess>();
        FProcess->setProcessChannelMode(QProcess::MergedChannels);
        FProcess->start("openssl", QStringList{"s_server", "-accept", "127.0.0.1:0", "-cert", cert.CertFile, "-key",
                                               cert.KeyFile, "-www"} + Extra);
        QByteArray seen;
        FPort = WaitForLine(*FProcess, QRegularExpression("^ACCEPT 127\\.0\\.0\\.1:(\\d+)"), WaitLimitMs, seen).toInt();
        if (FPort == 0)
            ADD_FAILURE() << "openssl s_server did not start: " << seen.toStdString();
    }
    ~LocalHttpsServer() { StopProcess(FProcess.get()); }
    QString Url(const QString& path) const { return QStringLiteral("https://127.0.0.1:%1%2").arg(FPort).arg(path); }

private:
    std::unique_ptr<QProcess> FProcess;
    int FPort = 0;
};

}  // namespace kx::test
