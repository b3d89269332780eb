// The SQL Server connection every SQL Server handler derives from: Qt Sql's ODBC driver
// over FreeTDS. A handler lives for one operation: created, connected, used, freed. The
// driver's calls run on the handler's own thread (TSqlConnectionThread), so a server that
// stops answering leaves the windows running with the status and its Abort.
#pragma once

#include "foundation/QELTimeZoneRules.h"
#include "platform/rtl/SysUtils.h"

#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlRecord>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QSqlQuery;

namespace kx {

class TSqlConnectionThread;

// The date-time of a database column exactly as stored (its wall-clock fields), whatever
// this machine's zone: Qt Sql hands time columns back as local QDateTimes, which are
// invalid in the spring's missing hour of the machine's zone but keep their fields. 0 for
// a null; "Invalid argument to date encode" for a value that is no date.
double SqlColumnTime(const QVariant& v);
// A date-time to bind as a parameter: its fields reach the server unchanged (a local
// QDateTime in the machine's missing hour would go as NULL).
QVariant SqlTimeParam(double t);

// Failures of the SQL Server handlers (connection, query, missing column).
class EMSSQLError : public Exception {
public:
    using Exception::Exception;
};

// The whole answer of one statement, read on the connection's thread: its rows, read as a
// query's are (next, value, record), and its output parameters.
class TSqlRows {
public:
    bool isSelect() const { return FSelect; }
    const QSqlRecord& record() const { return FRecord; }
    bool next() { return ++FAt < qsizetype(FRows.size()); }
    // A null before the first row and after the last, as a query's.
    QVariant value(int i) const
    {
        return FAt >= 0 && FAt < qsizetype(FRows.size()) ? FRows[size_t(FAt)].value(i) : QVariant();
    }
    QVariant boundValue(int i) const { return FBound.value(i); }

private:
    friend class TMSSQLHandler;
    bool FSelect = false;
    QSqlRecord FRecord;
    std::vector<QVariantList> FRows;
    QVariantList FBound;
    qsizetype FAt = -1;
};

class TMSSQLHandler {
public:
    TMSSQLHandler(const QString& iDBHost, const QString& iDBName, const QString& iDBUser, const QString& iDBPass,
                  const TTZI& iLocalTZI);
    virtual ~TMSSQLHandler();
    TMSSQLHandler(const TMSSQLHandler&) = delete;
    TMSSQLHandler& operator=(const TMSSQLHandler&) = delete;

    // Opens the connection; raises EMSSQLError with the database layer's message when it
    // fails, and "Unable to connect to database: <server>" when it is not open afterwards.
    bool Connect();
    bool Disconnect();
    bool Connected() const;

    // The OLE DB form of the connection string (values quoted by the OLE DB rules), as
    // stored projects and the set-up windows know it.
    QString ConnectionString() const;
    // What it becomes for FreeTDS's ODBC driver: every value braced, so no value can add
    // an attribute; a value that braces cannot hold ("};") raises EMSSQLError.
    QString OdbcConnectionString() const;

    const QString& DBProvider() const { return FDBProvider; }
    const TTZI& LocalTZI() const { return FLocalTZI; }

    // Runs Sql on the connection and reads its answer whole. With Binds the statement is
    // prepared and they are bound by position, those at OutParams as output parameters
    // (their value the buffer). A failure raises EMSSQLError with the server's text; an
    // aborted wait EServerCallAborted.
    TSqlRows Query(const QString& Sql, const QVariantList& Binds = {}, const std::vector<int>& OutParams = {});
    // A forward-only query on Db: a scrollable one makes the driver ask the server for
    // cursors, and a server without them answers with no rows.
    static QSqlQuery NewQuery(QSqlDatabase& Db);
    // A name as a bracketed SQL Server identifier ("]" doubled).
    static QString QuoteIdentifier(const QString& name);
    // FreeTDS's ODBC driver library as unixODBC knows it, or its Debian path.
    static QString FreeTdsDriver();
    // Login time-out of the connection in seconds (a test shortens it).
    static void SetLoginTimeout(int seconds);
    // Time-out of every command in seconds, 300 unless a test shortens it.
    static void SetCommandTimeout(int seconds);

    // Local time of a UTC date-time from the database, the one rule of every database
    // handler, exact at both clock changes (ZoneUtcToLocal; the climate files' conversion
    // of the time series differs on purpose).
    static double UtcToLocalTime(double utc, const TTZI& tzi);
    // The opposite direction (ZoneLocalToUtc).
    static double LocalToUtcTime(double local, const TTZI& tzi);

protected:
    // The message of a database error, never carrying the password.
    QString ScrubbedMessage(const QString& text) const;
    // Runs Call with the connection on its thread and waits (see TServerCallThread::Run):
    // Call owns what it uses, as it may outlive an aborted wait.
    void RunOnConnection(const std::function<void(QSqlDatabase&)>& Call);

    QString FDBHost;
    QString FDBName;
    QString FDBUser;
    QString FDBPass;
    QString FDBProvider;
    TTZI FLocalTZI;

private:
    // The ODBC connection string; refuses a login FreeTDS cannot make.
    QString SetupConnection();
    std::shared_ptr<std::atomic<bool>> FOpen;  // set on the connection's thread
    std::unique_ptr<TSqlConnectionThread> FThread;
};

// Whole seconds since 1970-01-01 00:00 of a date-time taken as it is (no zone change),
// and back.
int64_t DateTimeToUnixSeconds(double dateTime);
double UnixSecondsToDateTime(int64_t seconds);

}  // namespace kx
