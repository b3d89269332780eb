#include "providers/sql/SqlConnectionThread.h"

#include "foundation/ServerCallThread.h"

#include <QtCore/QAtomicInteger>

namespace kx {

namespace {
QAtomicInteger<quint64> GConnections;
}

struct TSqlConnectionThread::TState {
    QString Name;
    std::unique_ptr<QSqlDatabase> Db;
};

TSqlConnectionThread::TSqlConnectionThread(const QString& Driver, const QString& NamePrefix, QString WaitText,
                                           QString AbortText)
    : FState(std::make_shared<TState>()),
      FThread(std::make_unique<TServerCallThread>(std::move(WaitText), std::move(AbortText)))
{
    FState->Name = QStringLiteral("%1_%2").arg(NamePrefix).arg(GConnections.fetchAndAddRelaxed(1));
    // The driver's connection belongs to the thread that makes it.
    FThread->Run(
        [s = FState, Driver] { s->Db = std::make_unique<QSqlDatabase>(QSqlDatabase::addDatabase(Driver, s->Name)); },
        false);
}

TSqlConnectionThread::~TSqlConnectionThread()
{
    FThread->Post([s = FState] {
        if (s->Db && s->Db->isOpen()) s->Db->close();
        s->Db.reset();
        QSqlDatabase::removeDatabase(s->Name);
    });
    FThread.reset();
}

void TSqlConnectionThread::Run(const std::function<void(QSqlDatabase&)>& Call, bool Interactive)
{
    FThread->Run([s = FState, Call] { Call(*s->Db); }, Interactive);
}

void TSqlConnectionThread::SetInterrupt(std::function<void()> Interrupt) { FThread->Interrupt = std::move(Interrupt); }

}  // namespace kx
