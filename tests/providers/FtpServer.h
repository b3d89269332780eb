// pyftpdlib on 127.0.0.1 (tests/providers/ftp_server.py) with one user and a folder of
// its own, plain or with explicit TLS on a certificate made for the test.
#pragma once

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>

#include "tests/support/TestSupport.h"

namespace kx::test {

class FtpServer {
public:
    static inline const QString User = QStringLiteral("vendor");
    static inline const QString Pass = QStringLiteral("s3cret-Pa55");

    // Spoil: "RETR=cut", "MDTM=550", ... (ftp_server.py's --spoil).
    explicit FtpServer(bool tls = false, const QStringList& Spoil = {})
    {
        FFolder = NewTempFolder(QStringLiteral("ftp"));
        QDir().mkpath(FFolder + "/files");
        QStringList args{QStringLiteral("-u"),
                         QDir(DataDir()).filePath("../providers/ftp_server.py"),
                         "--folder",
                         FFolder + "/files",
                         "--user",
                         User,
                         "--password",
                         Pass};
        for (const QString& s : Spoil) args << "--spoil" << s;
        if (tls) {
            // A certificate of our own, the only one the client is to trust.
            QProcess ssl;
            ssl.start("openssl",
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                       "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", FFolder + "/key.pem", "-out", Cert()});
            if (!ssl.waitForFinished() || ssl.exitCode() != 0) return;
            args << "--cert" << Cert() << "--key" << FFolder + "/key.pem";
        }
        FProcess.start("/usr/bin/python3", args);
        if (!FProcess.waitForStarted()) return;
        QString out;
        while (!out.contains(u'\n') && FProcess.waitForReadyRead(WaitLimitMs)) out += FProcess.readAllStandardOutput();
        if (out.startsWith("PORT ")) FPort = out.mid(5).trimmed().toInt();
    }
    ~FtpServer()
    {
        FProcess.kill();
        FProcess.waitForFinished();
    }
    QString Host() const { return QStringLiteral("127.0.0.1:%1").arg(FPort); }
    QString Cert() const { return FFolder + "/cert.pem"; }
    bool Started() const { return FPort > 0; }
    // The server's process (to freeze it: a server that stops answering).
    qint64 Pid() const { return FProcess.processId(); }
    // A file on the server with the given modification time.
    void Put(const QString& name, const QByteArray& text, const QDateTime& modified = {})
    {
        QFile f(FFolder + "/files/" + name);
        QDir().mkpath(QFileInfo(f.fileName()).path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        if (!modified.isValid()) return;
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
    }

private:
    QProcess FProcess;
    QString FFolder;
    int FPort = 0;
};

}  // namespace kx::test
