// A Qt Sql connection made, used and removed on a thread of its own (TServerCallThread),
// for the database handlers whose driver blocks on the server: the window waits for its
// calls with the status and Abort.
#pragma once

#include <QtCore/QString>
#include <QtSql/QSqlDatabase>

#include <functional>
#include <memory>

namespace kx {

class TServerCallThread;

class TSqlConnectionThread {
public:
    // Driver: Qt Sql's driver name; NamePrefix: of the connection's name in Qt Sql's list.
    TSqlConnectionThread(const QString& Driver, const QString& NamePrefix, QString WaitText, QString AbortText);
    // The connection is closed and removed on its thread, after a call an abort left behind.
    ~TSqlConnectionThread();
    TSqlConnectionThread(const TSqlConnectionThread&) = delete;
    TSqlConnectionThread& operator=(const TSqlConnectionThread&) = delete;

    // Runs Call with the connection on its thread and waits (TServerCallThread::Run): Call
    // may outlive an aborted wait, so it captures by value what it reads and writes.
    void Run(const std::function<void(QSqlDatabase&)>& Call, bool Interactive = true);
    // Breaks a running call off from the waiting thread (TServerCallThread::Interrupt).
    void SetInterrupt(std::function<void()> Interrupt);

private:
    struct TState;
    std::shared_ptr<TState> FState;
    std::unique_ptr<TServerCallThread> FThread;
};

}  // namespace kx
