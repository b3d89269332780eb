// The stand-ins of the NEAS and Volue web services (tests/providers/neas_standin.py,
// volue_standin.py) on 127.0.0.1, optionally over TLS with a certificate made for the
// run, and a fixture with settings of its own (the trading module's "kMarkt").
#pragma once

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>

#include "foundation/QELHttp.h"
#include "foundation/QELVerRegDm.h"
#include "platform/registry/RegistryStore.h"
#include "tests/support/SystemPython.h"
#include "tests/support/TestSupport.h"

#include <memory>

namespace kx::test {

inline const QString WsUser = QStringLiteral("plant-owner");
inline const QString WsPass = QStringLiteral("S3cret-Ws-Pass");

class WsStandIn {
public:
    // OldTls: the server offers TLS 1.1 at most (the NEAS stand-in only).
    WsStandIn(const QString& Script, bool Tls = false, bool OldTls = false) : FFolder(NewTempFolder("ws"))
    {
        QStringList args{QDir(DataDir()).filePath("../providers/" + Script), WsUser, WsPass};
        if (Tls) {
            QProcess ssl;
            ssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                                  "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                                  FFolder + "/key.pem", "-out", Cert()});
            if (!ssl.waitForFinished() || ssl.exitCode() != 0) {
                ADD_FAILURE() << "openssl made no certificate";
                return;
            }
            args << "--cert" << Cert() << "--key" << FFolder + "/key.pem";
            if (OldTls) args << "--old-tls";
        }
        FTls = Tls;
        FProcess.start(Python3(), args);
        QString out;
        while (!out.contains(u'\n') && FProcess.waitForReadyRead(WaitLimitMs)) out += FProcess.readAllStandardOutput();
        if (out.startsWith("PORT ")) FPort = out.mid(5).trimmed().toInt();
        if (FPort == 0) ADD_FAILURE() << Script.toStdString() << " did not start: " << FProcess.readAllStandardError().toStdString();
    }
    ~WsStandIn()
    {
        FProcess.terminate();
        if (!FProcess.waitForFinished(3000)) {
            FProcess.kill();
            FProcess.waitForFinished(3000);
        }
    }
    int Port() const { return FPort; }
    // The stand-in's process (a test freezes it with SIGSTOP).
    qint64 Pid() const { return FProcess.processId(); }
    QString Cert() const { return FFolder + "/cert.pem"; }
    QString Url(const QString& Path = QString(), const QString& Host = QStringLiteral("127.0.0.1")) const
    {
        return QStringLiteral("%1://%2:%3%4").arg(FTls ? "https" : "http", Host).arg(FPort).arg(Path);
    }
    void Configure(const QJsonObject& Config) const
    {
        TQELHttp http;
        if (FTls) http.SetCAFile(Cert());
        QBuffer in;
        in.setData(QJsonDocument(Config).toJson(QJsonDocument::Compact));
        in.open(QIODevice::ReadOnly);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        http.Post(Url("/control"), in, out);
    }
    // {"calls": [{method, path, body, auth, type, accept, ...}], and the stored bids or plans}
    QJsonObject Record() const
    {
        TQELHttp http;
        if (FTls) http.SetCAFile(Cert());
        return QJsonDocument::fromJson(http.GetFromUTF8(Url("/calls")).toUtf8()).object();
    }
    QJsonArray Calls() const { return Record()["calls"].toArray(); }

private:
    QString FFolder;
    QProcess FProcess;
    int FPort = 0;
    bool FTls = false;
};

// Settings of the test's own in a fresh folder, made the process's settings.
inline void MakeOwnWsSettings(QString& Folder, std::unique_ptr<TRegistryStore>& Store, std::unique_ptr<TQELVerReg>& Reg)
{
    Folder = NewTempFolder("wsreg");
    Store = std::make_unique<TRegistryStore>(Folder + "/settings.kxreg");
    Reg = std::make_unique<TQELVerReg>();
    Reg->SetStore(Store.get());
    Reg->OverrideExefileVersionFloat(5.1);
    Reg->OverrideExefileVersion("5.1.341");
    Reg->OverrideExefileCompanyName("QEL");
    Reg->OverrideExefileProductName("Kalorimax");
    Reg->OverrideTempPath(Folder + "/tmp/");
    SetQELVerReg(Reg.get());
}

// Settings of the test's own, so "FiddlerDebug" and the CA file are this test's.
class WsSettingsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Previous = QELVerRegOrNil();
        MakeOwnWsSettings(Folder, Store, Reg);
    }
    void TearDown() override { SetQELVerReg(Previous); }

    QString Folder;
    std::unique_ptr<TRegistryStore> Store;
    std::unique_ptr<TQELVerReg> Reg;
    TQELVerReg* Previous = nullptr;
};

}  // namespace kx::test
