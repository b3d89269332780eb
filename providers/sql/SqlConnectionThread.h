// A Qt Sql connection made, used and removed on a thread of its own (TServerCallThread),
// for the database handlers whose driver blocks on the server: the window waits for its
// calls with the status and Abort.
#pragma once

#include <QtCore/QString>
#include <QtSql/QSqlDatabase>

#include <functional>
#include <memory>
#include <mutex>

namespace kx {

class TServerCallThread;

// The socket of an open connection, set on the connection's thread and shut down by an
// abort on the waiting thread: the blocked read or write ends at once.
class TSqlSocket {
public:
    void Set(int Socket);
    void ShutDown();

private:
    std::mutex FLock;
    int FSocket = -1;
};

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
    // The open connection's socket, for the calls to set (and forget before a close, so
    // that no abort shuts down a number the system hands out again): Abort shuts it down.
    const std::shared_ptr<TSqlSocket>& Socket() const { return FSocket; }

private:
    struct TState;
    std::shared_ptr<TState> FState;
    std::shared_ptr<TSqlSocket> FSocket;
    std::unique_ptr<TServerCallThread> FThread;
};

}  // namespace kx
