// A proxy script of tests/providers (spoiling_proxy.py, cutting_mysql_proxy.py) in front of a
// stand-in on 127.0.0.1, started for the life of the object.
#pragma once

#include "tests/support/SystemPython.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <gtest/gtest.h>

namespace kx::test {

class SpoilingProxy {
public:
    // spoiling_proxy.py UPSTREAM MODE SPARE (the script's modes: 500, cut, cutnolength, page,
    // trickle, silent, endless, cuthead).
    SpoilingProxy(int Upstream, const QString& Mode, const QString& Spare)
        : SpoilingProxy(QStringLiteral("spoiling_proxy.py"), {QString::number(Upstream), Mode, Spare})
    {
    }
    // Another proxy script of tests/providers with its arguments.
    SpoilingProxy(const QString& Script, const QStringList& Args)
    {
        FProcess.start(Python3(), QStringList{QDir(DataDir()).filePath("../providers/" + Script)} + Args);
        QString out;
        while (!out.contains(u'\n') && FProcess.waitForReadyRead(WaitLimitMs)) out += FProcess.readAllStandardOutput();
        if (out.startsWith("PORT ")) FPort = out.mid(5).trimmed().toInt();
        if (FPort == 0) ADD_FAILURE() << "the proxy did not start: " << FProcess.readAllStandardError().toStdString();
    }
    ~SpoilingProxy()
    {
        FProcess.kill();
        FProcess.waitForFinished();
    }
    SpoilingProxy(const SpoilingProxy&) = delete;
    SpoilingProxy& operator=(const SpoilingProxy&) = delete;
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1").arg(FPort); }
    int Port() const { return FPort; }

private:
    QProcess FProcess;
    int FPort = 0;
};

}  // namespace kx::test
