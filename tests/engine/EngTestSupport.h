// Helpers of the engine tests: error messages, the system's python3, small models.
#pragma once

#include "engine/EngCalculation.h"
#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QString>

namespace kx::test {

template <class F>
QString MessageOf(F&& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

template <class E, class F>
bool Raises(F&& f)
{
    try {
        f();
    } catch (const E&) {
        return true;
    }
    return false;
}

// The system's interpreter, where the Debian packages python3-scipy and
// python3-networkx install to; a python3 earlier on PATH may lack them.
inline QString SystemPython()
{
    QString python = QStringLiteral("/usr/bin/python3");
    if (!QFileInfo::exists(python)) python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    return python;
}

// Runs a python script with stdin text; gives stdout, or an empty text and a failure.
inline ::testing::AssertionResult RunPython(const QString& script, const QByteArray& input, QByteArray& output)
{
    const QString python = SystemPython();
    if (python.isEmpty()) return ::testing::AssertionFailure() << "python3 is not installed";
    QProcess p;
    p.start(python, {QStringLiteral("-c"), script});
    if (!p.waitForStarted(30000)) return ::testing::AssertionFailure() << "python3 did not start";
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) return ::testing::AssertionFailure() << "python3 did not finish";
    output = p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return ::testing::AssertionFailure() << "python3 failed: " << p.readAllStandardError().toStdString();
    return ::testing::AssertionSuccess();
}

// A small deterministic generator (tests must not depend on the library's).
class TRand {
public:
    explicit TRand(uint64_t seed) : FState(seed * 2862933555777941757ULL + 3037000493ULL) {}
    uint64_t Next()
    {
        FState ^= FState << 13;
        FState ^= FState >> 7;
        FState ^= FState << 17;
        return FState;
    }
    int32_t Int(int32_t lo, int32_t hi) { return lo + int32_t(Next() % uint64_t(hi - lo + 1)); }
    double Real(double lo, double hi) { return lo + (hi - lo) * double(Next() >> 11) * (1.0 / 9007199254740992.0); }
    bool Chance(double p) { return Real(0.0, 1.0) < p; }

private:
    uint64_t FState;
};

}  // namespace kx::test
