/*
 * Runs a Python script as a child process and trades data with it through files and its standard
 * output. The constructor writes the canned answers to a fresh folder, starts the script and reads
 * its port from the first line printed. A step that fails leaves FPort at 0, which Started()
 * reports as false. Records() reads the record file anew at each call.
 */
#include "tests/providers/TdsStandIn.h"

#include "tests/support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>

namespace kx::test {

QString TdsStandIn::Script() { return QDir(DataDir()).filePath(QStringLiteral("../providers/tds_standin.py")); }

TdsStandIn::TdsStandIn(const QString& user, const QString& password, const QJsonArray& results)
{
    FFolder = NewTempFolder(QStringLiteral("tds"));
    QFile canned(FFolder + QStringLiteral("/canned.json"));
    if (!canned.open(QIODevice::WriteOnly)) return;
    canned.write(QJsonDocument(QJsonObject{{QStringLiteral("results"), results}}).toJson());
    canned.close();
    FProcess.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-u"), Script(), QStringLiteral("--canned"), canned.fileName(),
                    QStringLiteral("--record"), FFolder + QStringLiteral("/record.jsonl"), QStringLiteral("--user"),
                    user, QStringLiteral("--password"), password});
    if (!FProcess.waitForStarted()) return;
    // The line may come in pieces: "PORT 14" and "330\n" are joined first, giving 14330.
    QString out;
    while (!out.contains(u'\n') && FProcess.waitForReadyRead(WaitLimitMs)) out += FProcess.readAllStandardOutput();
    if (out.startsWith(QStringLiteral("PORT "))) FPort = out.mid(5).trimmed().toInt();
}

TdsStandIn::~TdsStandIn()
{
    // kill() sends SIGKILL, which also ends a process a test has frozen with SIGSTOP.
    FProcess.kill();
    FProcess.waitForFinished();
}

QJsonArray TdsStandIn::Records() const
{
    QJsonArray all;
    QFile f(FFolder + QStringLiteral("/record.jsonl"));
    if (!f.open(QIODevice::ReadOnly)) return all;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty()) all.append(QJsonDocument::fromJson(line).object());
    return all;
}

QJsonArray TdsStandIn::Records(const QString& kind) const
{
    QJsonArray some;
    for (const auto& r : Records())
        if (r.toObject().value(QStringLiteral("kind")).toString() == kind) some.append(r);
    return some;
}

}  // namespace kx::test
