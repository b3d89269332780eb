// Free Pascal's reading of an object stream, for tests that check our stored form
// against the original platform's run-time library.
#pragma once

#include "tests/support/TestSupport.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QString>

#include <gtest/gtest.h>

namespace kx::test {

// Free Pascal's ObjectResourceToText of the stream; empty when fpc is missing.
inline QString FreePascalText(const QByteArray& Bytes)
{
    const QString fpc = QStandardPaths::findExecutable(QStringLiteral("fpc"));
    if (fpc.isEmpty()) return QString();
    const QString dir = NewTempFolder(QStringLiteral("fpc"));
    QFile::copy(kx::test::DataFile(QStringLiteral("object_stream/ResourceToText.pas")), dir + "/ResourceToText.pas");
    QFile f(dir + "/item.bin");
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
    f.close();
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(fpc, {"-Mobjfpc", "-v0", "ResourceToText.pas"});
    EXPECT_TRUE(p.waitForFinished(600000));
    p.start(dir + "/ResourceToText", {dir + "/item.bin"});
    EXPECT_TRUE(p.waitForFinished(600000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace kx::test
