/*
 * Keeps one Qt Sql connection on a thread of its own: the constructor registers it there without
 * opening it, Run hands it to the caller's function, and the destructor queues the close and the
 * removal. The queued calls share the state, so it outlives an aborted wait.
 */
#include "providers/sql/SqlConnectionThread.h"

#include "foundation/ServerCallThread.h"

#include <QtCore/QAtomicInteger>

#include <sys/socket.h>

namespace kx {

namespace {
// Numbers the connections: addDatabase with a name already in use would replace the earlier
// connection.
QAtomicInteger<quint64> GConnections;
}

void TSqlSocket::Set(int Socket)
{
    std::lock_guard<std::mutex> l(FLock);
    FSocket = Socket;
}

void TSqlSocket::ShutDown()
{
    std::lock_guard<std::mutex> l(FLock);
    if (FSocket >= 0) ::shutdown(FSocket, SHUT_RDWR);
}

struct TSqlConnectionThread::TState {
    QString Name;
    std::unique_ptr<QSqlDatabase> Db;
};

TSqlConnectionThread::TSqlConnectionThread(const QString& Driver, const QString& NamePrefix, QString WaitText,
                                           QString AbortText)
    : FState(std::make_shared<TState>()), FSocket(std::make_shared<TSqlSocket>()),
      FThread(std::make_unique<TServerCallThread>(std::move(WaitText), std::move(AbortText)))
{
    FThread->Interrupt = [socket = FSocket] { socket->ShutDown(); };
    FState->Name = QStringLiteral("%1_%2").arg(NamePrefix).arg(GConnections.fetchAndAddRelaxed(1));
    // The driver's connection belongs to the thread that makes it.
    FThread->Run(
        [s = FState, Driver] { s->Db = std::make_unique<QSqlDatabase>(QSqlDatabase::addDatabase(Driver, s->Name)); },
        false);
}

TSqlConnectionThread::~TSqlConnectionThread()
{
    FThread->Post([s = FState, socket = FSocket] {
        socket->Set(-1);
        if (s->Db && s->Db->isOpen()) s->Db->close();
        // Qt wants no QSqlDatabase left when a connection is removed, so the handle goes before
        // the name.
        s->Db.reset();
        QSqlDatabase::removeDatabase(s->Name);
    });
    FThread.reset();
}

void TSqlConnectionThread::Run(const std::function<void(QSqlDatabase&)>& Call, bool Interactive)
{
    FThread->Run([s = FState, Call] { Call(*s->Db); }, Interactive);
}

}  // namespace kx
