// The TDS stand-in of tests/providers/tds_standin.py as a child process of a test: it
// listens on 127.0.0.1, answers with the canned results the test gives and records what
// it received.
#pragma once

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QString>

namespace kx::test {

class TdsStandIn {
public:
    // results: the "results" list of the stand-in's canned file.
    TdsStandIn(const QString& user, const QString& password, const QJsonArray& results);
    ~TdsStandIn();
    bool Started() const { return FPort > 0; }
    int Port() const { return FPort; }
    // The stand-in's process (a test freezes it with SIGSTOP).
    qint64 Pid() const { return FProcess.processId(); }
    QString Server() const { return QStringLiteral("127.0.0.1,%1").arg(FPort); }
    // Every record so far, and those of one kind.
    QJsonArray Records() const;
    QJsonArray Records(const QString& kind) const;
    const QString& Folder() const { return FFolder; }
    static QString Script();

private:
    QProcess FProcess;
    QString FFolder;
    int FPort = 0;
};

}  // namespace kx::test
