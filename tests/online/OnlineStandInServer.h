// The stand-in of the online-data service (tests/data/online_data_server.py) on
// 127.0.0.1, started for a test and stopped with it.
#pragma once

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

#include "foundation/QELHttp.h"
#include "tests/support/SystemPython.h"
#include "tests/support/TestSupport.h"

namespace kx::test {

class OnlineStandIn {
public:
    OnlineStandIn()
    {
        FProcess.setProcessChannelMode(QProcess::SeparateChannels);
        FProcess.start(Python3(), {DataFile(QStringLiteral("online_data_server.py"))});
        QElapsedTimer clock;
        clock.start();
        QByteArray seen;
        while (FPort == 0 && clock.elapsed() < WaitLimitMs && FProcess.state() != QProcess::NotRunning) {
            if (!FProcess.canReadLine()) FProcess.waitForReadyRead(100);
            while (FProcess.canReadLine()) {
                const QByteArray line = FProcess.readLine();
                seen += line;
                const auto m = QRegularExpression("^PORT (\\d+)").match(QString::fromUtf8(line));
                if (m.hasMatch()) FPort = m.captured(1).toInt();
            }
        }
        if (FPort == 0)
            ADD_FAILURE() << "the online-data stand-in did not start: " << seen.toStdString()
                          << FProcess.readAllStandardError().toStdString();
    }
    ~OnlineStandIn()
    {
        FProcess.terminate();
        if (!FProcess.waitForFinished(3000)) {
            FProcess.kill();
            FProcess.waitForFinished(3000);
        }
    }
    int Port() const { return FPort; }
    QString Url(const QString& Path = QStringLiteral("/BIN")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(FPort).arg(Path);
    }
    // Sets what the stand-in answers and forgets the calls so far.
    void Configure(const QJsonObject& Config) const
    {
        TQELHttp http;
        QBuffer in;
        in.setData(QJsonDocument(Config).toJson(QJsonDocument::Compact));
        in.open(QIODevice::ReadOnly);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        http.Post(Url(QStringLiteral("/control")), in, out);
    }
    QJsonArray Calls() const
    {
        TQELHttp http;
        return QJsonDocument::fromJson(http.Get(Url(QStringLiteral("/calls"))).toUtf8()).array();
    }
    QStringList Methods() const
    {
        QStringList out;
        for (const QJsonValue& v : Calls()) out << v.toObject()["method"].toString();
        return out;
    }

private:
    QProcess FProcess;
    int FPort = 0;
};

}  // namespace kx::test
