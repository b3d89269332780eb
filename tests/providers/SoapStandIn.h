// The trading parties' SOAP stand-ins on 127.0.0.1 (tests/providers/soap_standin.py):
// their answers set by the test as JSON, every request recorded; and xmllint, the
// outside reader of what was posted.
#pragma once

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>

#include "tests/support/TestSupport.h"

namespace kx::test {

class SoapStandIn {
public:
    // With Tls, HTTPS on a certificate made for the test (Cert()).
    explicit SoapStandIn(bool Tls = false)
    {
        FFolder = NewTempFolder(QStringLiteral("soap"));
        SetConfig(QJsonObject());
        QStringList args{QStringLiteral("-u"), QDir(DataDir()).filePath("../providers/soap_standin.py"),
                         "--config",           Config(),
                         "--record",           Record()};
        if (Tls) {
            QProcess ssl;
            ssl.start("openssl",
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                       "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", FFolder + "/key.pem", "-out", Cert()});
            if (!ssl.waitForFinished() || ssl.exitCode() != 0) return;
            args << "--cert" << Cert() << "--key" << FFolder + "/key.pem";
            FScheme = QStringLiteral("https");
        }
        FProcess.start("/usr/bin/python3", args);
        if (!FProcess.waitForStarted()) return;
        QString out;
        while (!out.contains(u'\n') && FProcess.waitForReadyRead(WaitLimitMs)) out += FProcess.readAllStandardOutput();
        if (out.startsWith("PORT ")) FPort = out.mid(5).trimmed().toInt();
    }
    ~SoapStandIn()
    {
        FProcess.kill();
        FProcess.waitForFinished();
    }
    bool Started() const { return FPort > 0; }
    int Port() const { return FPort; }
    // The stand-in's process (a test freezes it with SIGSTOP).
    qint64 Pid() const { return FProcess.processId(); }
    QString Url(const char* Path) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3").arg(FScheme).arg(FPort).arg(QLatin1String(Path));
    }
    QString Cert() const { return FFolder + "/cert.pem"; }
    void SetConfig(const QJsonObject& C)
    {
        QFile f(Config());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(C).toJson());
    }
    std::vector<QJsonObject> Records() const
    {
        std::vector<QJsonObject> out;
        QFile f(Record());
        if (!f.open(QIODevice::ReadOnly)) return out;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.trimmed().isEmpty()) out.push_back(QJsonDocument::fromJson(line).object());
        return out;
    }
    void ClearRecords() const { QFile::remove(Record()); }
    // The posted body of a record as a file for xmllint.
    QString BodyFile(const QJsonObject& R, const QString& Name) const
    {
        const QString path = FFolder + "/" + Name + ".xml";
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(R["body"].toString().toUtf8());
        return path;
    }
    const QString& Folder() const { return FFolder; }

private:
    QString Config() const { return FFolder + "/config.json"; }
    QString Record() const { return FFolder + "/record.jsonl"; }
    QString FFolder;
    QString FScheme = QStringLiteral("http");
    QProcess FProcess;
    int FPort = 0;
};

// xmllint --xpath on a file: what it prints (trimmed), or "ERROR: ..." when it fails.
inline QString XmlLint(const QString& File, const QString& XPath)
{
    QProcess p;
    p.start("xmllint", {"--xpath", XPath, File});
    if (!p.waitForFinished(WaitLimitMs)) return QStringLiteral("ERROR: xmllint did not finish");
    const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    if (p.exitCode() != 0) return QStringLiteral("ERROR: ") + QString::fromUtf8(p.readAllStandardError()).trimmed();
    return out;
}

}  // namespace kx::test
