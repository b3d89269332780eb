/*
 * Reads time series from a MySQL server and offers them as streamed providers. The work on the
 * database is handed as lambdas to the connection's thread; they own copies of what they use and
 * bring results back through shared pointers, since a call can outlive a wait the user aborted.
 * The caller's lists and series change only after such a call has returned without an exception.
 * Connect has to come before any query, which the handler for the Historik table does in its
 * constructor. A provider's read builds that handler and fetches its items one by one.
 */
#include "providers/sql/MySqlProviders.h"

#include "foundation/GridClock.h"
#include "providers/sql/DataProviderBaseMsSql.h"
#include "providers/sql/SqlConnectionThread.h"
#include "providers/sql/SqlHelpers.h"

#include <QtSql/QSqlDriver>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

#include <dlfcn.h>
#include <utility>
#include <vector>

namespace kx {

namespace mysqlprov {

QString Scrubbed(QString text, const QString& pass)
{
    // The length test matters: an empty password would match between all characters and fill the
    // text with asterisks, and one of a letter or two would make the message unreadable. With abc
    // as password, "user abc" becomes "user ***".
    if (pass.size() >= 3) text.replace(pass, QStringLiteral("***"));
    return text.trimmed();
}

// The socket of an open connection, from the client library the driver loaded
// (mysql_get_socket of MariaDB's or MySQL's library); -1 when it cannot be told.
int ConnectionSocket(const QSqlDatabase& db)
{
    using TGetSocket = int (*)(void*);
    // Looked up once, on the first call, and kept for the life of the process, a null included.
    // The first call must therefore come after the driver has loaded its client library; Connect
    // makes it only once open() has succeeded.
    static const TGetSocket getSocket = [] {
        for (const char* lib : {"libmariadb.so.3", "libmysqlclient.so.21", "libmysqlclient.so.18"}) {
            // Only a library that is loaded already: the driver's own.
            if (void* h = ::dlopen(lib, RTLD_LAZY | RTLD_NOLOAD)) {
                // The handle is not closed: its reference keeps the library loaded and the
                // function's address valid.
                if (void* f = ::dlsym(h, "mysql_get_socket"))
                    return reinterpret_cast<TGetSocket>(f);
            }
        }
        return TGetSocket(nullptr);
    }();
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The driver's handle is the client library's MYSQL* (Qt names it by its struct).
    if (!getSocket || !handle.isValid() ||
        (qstrcmp(handle.typeName(), "MYSQL*") != 0 && qstrcmp(handle.typeName(), "st_mysql*") != 0))
        return -1;
    // constData() gives the address of the pointer kept in the variant, hence the extra level. The
    // type name had to be tested first, as another driver's handle would hold something else at
    // that address.
    void* mysql = *static_cast<void* const*>(handle.constData());
    return mysql ? getSocket(mysql) : -1;
}

}  // namespace mysqlprov

using namespace mysqlprov;

namespace {

void CloseConnection(TSqlSocket& Socket, QSqlDatabase& Db)
{
    // Withdrawn before the close: once closed, the system may give the same number to another
    // descriptor, and the stored one would then mean that.
    Socket.Set(-1);
    if (Db.isOpen()) Db.close();
}

}  // namespace

TMySQLHandler::TMySQLHandler(const QString& iDBHost, const QString& iDBPort, const QString& iDBName,
                             const QString& iDBUser, const QString& iDBPass, const QString& iDBClientDllPath,
                             const TTZI& iLocalTZI)
    : FDBHost(iDBHost), FDBPort(iDBPort), FDBPass(iDBPass), FDBUser(iDBUser), FDBName(iDBName),
      FDBClientDllPath(iDBClientDllPath), FLocalTZI(iLocalTZI)
{
    FThread = std::make_unique<TSqlConnectionThread>(
        QStringLiteral("QMYSQL"), QStringLiteral("kx_mysql"),
        QStringLiteral("Waiting for the MySQL server %1").arg(FDBHost),
        QStringLiteral("The call to the MySQL server %1 was aborted by the user").arg(FDBHost));
}

TMySQLHandler::~TMySQLHandler()
{
    // Closed with the connection's thread.
    FThread.reset();
}

void TMySQLHandler::RunOnConnection(const std::function<void(QSqlDatabase&)>& Call)
{
    // Only an EMSSQLError with one of the two phrases is reworded, its own text kept in the
    // brackets; the bare throw passes others on unchanged. Connect and Disconnect call the thread
    // directly, so their errors are not reworded here.
    try {
        FThread->Run(Call);
    } catch (const EMSSQLError& e) {
        // The client's own words for a read that ran into its time-out name neither the
        // server nor the wait.
        const QString m = e.Message();
        if (!m.contains(QLatin1String("gone away"), Qt::CaseInsensitive) &&
            !m.contains(QLatin1String("Lost connection"), Qt::CaseInsensitive))
            throw;
        throw EMSSQLError(QStringLiteral("The MySQL server %1 gave no answer within the read time-out of %2 s or "
                                         "closed the connection (%3)")
                              .arg(FDBHost)
                              .arg(ReadWriteTimeoutSeconds)
                              .arg(m));
    }
}

QSqlQuery TMySQLHandler::NewQuery(QSqlDatabase& Db)
{
    QSqlQuery q(Db);
    // Rows are walked once, first to last. A connection can fail between two of them, so a reader
    // has to look at lastError() after its loop.
    q.setForwardOnly(true);
    // DECIMAL columns come as doubles, as every reader here takes them.
    q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    return q;
}

bool TMySQLHandler::Connect()
{
    const QString unable = QStringLiteral("Unable to connect to database: %1").arg(FDBHost);
    const QString port = FDBPort.trimmed();
    // 0 stands for an empty field and leaves the driver's default port in place. " 3306 " is
    // trimmed and accepted; "0", "70000" and "abc" raise before the server is contacted.
    int portNumber = 0;
    if (!port.isEmpty()) {
        bool ok = false;
        portNumber = port.toInt(&ok);
        if (!ok || portNumber <= 0 || portNumber > 65535)
            throw EMSSQLError(unable + QStringLiteral(": the port is not a number"));
    }
    // The one arg() fills both places of %1, so reading and writing share a time-out. The options
    // take effect at open() and must be set before it.
    const QString options = QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=15;MYSQL_OPT_READ_TIMEOUT=%1;"
                                           "MYSQL_OPT_WRITE_TIMEOUT=%1")
                                .arg(ReadWriteTimeoutSeconds);
    // Everything is captured by value and this is not captured, so the lambda can finish even when
    // the handler is gone after an aborted wait.
    FThread->Run([socket = FThread->Socket(), unable, portNumber, options, host = FDBHost, name = FDBName,
                  user = FDBUser, pass = FDBPass](QSqlDatabase& db) {
        if (!db.isValid()) throw EMSSQLError(unable + QStringLiteral(": the MySQL driver is not installed"));
        // A second Connect is a reconnect: the earlier connection is closed before the settings
        // change.
        CloseConnection(*socket, db);
        db.setHostName(host);
        if (portNumber > 0) db.setPort(portNumber);
        db.setDatabaseName(name);
        db.setUserName(user);
        db.setPassword(pass);
        db.setConnectOptions(options);
        if (!db.open()) {
            const QSqlError e = db.lastError();
            // The server's own text comes first, the driver's only when that is empty; with
            // neither, the message names just the host.
            QString reason = e.databaseText().trimmed();
            if (reason.isEmpty()) reason = e.driverText().trimmed();
            throw EMSSQLError(reason.isEmpty() ? unable : unable + QStringLiteral(": ") + Scrubbed(reason, pass));
        }
        if (!db.isOpen()) throw EMSSQLError(unable);
        socket->Set(ConnectionSocket(db));
    });
    return true;
}

bool TMySQLHandler::Disconnect()
{
    auto closed = std::make_shared<bool>(false);
    FThread->Run(
        [socket = FThread->Socket(), closed](QSqlDatabase& db) {
            CloseConnection(*socket, db);
            *closed = !db.isOpen();
        },
        false);
    return *closed;
}

QString TMySQLHandler::QuoteIdentifier(const QString& name)
{
    // Doubled before the outer pair is added, so a name cannot end its own quoting: three
    // characters with a backtick in the middle become six.
    QString n = name;
    n.replace(u'`', QStringLiteral("``"));
    return u'`' + n + u'`';
}

TSROOvnikMySQLHandler::TSROOvnikMySQLHandler(const QString& Host, const QString& Port, const QString& Name,
                                             const QString& User, const QString& Pass, const QString& DllPath,
                                             const TTZI& iLocalTZI, bool ConvertToLocalTime)
    : TMySQLHandler(Host, Port, Name, User, Pass, DllPath, iLocalTZI), FConvertToLocalTime(ConvertToLocalTime)
{
    Connect();
}

void TSROOvnikMySQLHandler::GetAccessNames(QStringList* Names)
{
    if (!Names) return;
    // Gathered apart and copied at the end, so a failure leaves the caller's list as it was.
    auto found = std::make_shared<QStringList>();
    RunOnConnection([found](QSqlDatabase& db) {
        QSqlQuery q = NewQuery(db);
        if (!q.exec(QStringLiteral("SHOW COLUMNS FROM Ovnik_Ostevad.Historik;"))) SqlFail(q);
        const int c = q.record().indexOf(QStringLiteral("Field"));
        if (c < 0) throw EMSSQLError(QStringLiteral("The result has no column Field"));
        while (q.next()) {
            const QString f = q.value(c).toString();
            if (f == QLatin1String("TimeStamp") || f == QLatin1String("ID")) continue;  // letter case counts
            *found << f;
        }
        // A connection lost in the middle is no short list.
        if (q.lastError().isValid()) SqlFail(q);
    });
    *Names = *found;
}

void TSROOvnikMySQLHandler::GetValuesFromAccessName(const QString& AccessName, TDateTime DTStart, TDateTime DTEnd,
                                                    TTimeValue& oTV)
{
    // Read whole before the series changes: a failed or aborted read leaves it as it was.
    auto read = std::make_shared<std::vector<std::pair<TDateTime, double>>>();
    const QString sql = QStringLiteral("SELECT `TimeStamp`, %1 FROM `Ovnik_Ostevad`.`Historik` WHERE `TimeStamp` >= ? "
                                       "AND `TimeStamp` <= ? ORDER BY `TimeStamp`")
                            .arg(QuoteIdentifier(AccessName));
    // The period's dates, both included, on the grid; a table of UTC times is asked for the
    // period's instants, so that the grid's first hour holds the UTC row before midnight and
    // no row lies past the period's end.
    const TDateTime gridFrom = DateOf(DTStart), gridTo = DateOf(DTEnd);
    // For a period from 2 to 4 January in a zone one hour ahead of UTC, the table is asked from 1
    // January 23:00 to 3 January 23:00; converted back, the first of these rows lands on 2 January
    // 00:00.
    const TDateTime from = FConvertToLocalTime ? GridTimeToUtc(gridFrom, FLocalTZI) : gridFrom;
    const TDateTime to = FConvertToLocalTime ? GridTimeToUtc(gridTo, FLocalTZI) : gridTo;
    RunOnConnection([read, sql, from = SqlTimeParam(from), to = SqlTimeParam(to), convert = FConvertToLocalTime,
                     tzi = FLocalTZI](QSqlDatabase& db) {
        QSqlQuery q = NewQuery(db);
        // The signal's column is a quoted identifier, the two dates are bound.
        if (!q.prepare(sql)) SqlFail(q);
        // Bound by position: the lower limit has to come first, as in the statement.
        q.addBindValue(from);
        q.addBindValue(to);
        if (!q.exec()) SqlFail(q);
        while (q.next()) {
            // Tested before the time is decoded, so a row without a value cannot raise over its
            // date.
            if (q.value(1).isNull()) continue;
            TDateTime t = SqlColumnTime(q.value(0));
            if (convert) t = UtcToGridTime(t, tzi);
            read->emplace_back(t, q.value(1).toDouble());
        }
        // next() gives false both at the end and on an error; only this test keeps a broken read
        // from passing for a complete one.
        if (q.lastError().isValid()) SqlFail(q);
    });
    oTV.Clear();
    for (const auto& [t, v] : *read) oTV.InsertTimeValue(t, v);
}

// ---- the providers -------------------------------------------------------------------------

KX_DEFINE_PERSISTENT_CLASS(TDataProviderBaseMySql, TDataProviderBaseData)

void TDataProviderBaseMySql::DeclareProperties(TPropertyDecl<TDataProviderBaseMySql>& p)
{
    using T = TDataProviderBaseMySql;
    p.Prop("URL", &T::FURL);
    p.Prop("PORT", &T::FPORT);
    p.Prop("Database", &T::FDatabase);
    p.Prop("User", &T::FUser);
    // Streamed through a pair of methods and not from the field: the stored form is what
    // PassSealed returns, and SetPassSealed takes it back.
    p.Prop("Pass", &T::PassSealed, &T::SetPassSealed);
    p.Prop("DllPath", &T::FDllPath);
}

TDataProviderBaseMySql::TDataProviderBaseMySql() = default;

void TDataProviderBaseMySql::AssignTo(TPersistent& Dest) const
{
    // The password is copied as the field holds it. The base's AssignTo runs only for a
    // destination of another class.
    if (auto* d = dynamic_cast<TDataProviderBaseMySql*>(&Dest)) {
        d->FURL = FURL;
        d->FPORT = FPORT;
        d->FDatabase = FDatabase;
        d->FUser = FUser;
        d->FPass = FPass;
        d->FDllPath = FDllPath;
        return;
    }
    TDataProviderBaseData::AssignTo(Dest);
}

QString TDataProviderBaseMySql::TestConnect(const QString& Host, const QString& Port, const QString& Name,
                                            const QString& User, const QString& Pass, const QString& DllPath)
{
    // An empty result means success, so the text starts as a failure and is cleared only after
    // Connect has returned true.
    QString result = QStringLiteral("Failed to connect");
    try {
        TMySQLHandler h(Host, Port, Name, User, Pass, DllPath, TDataProviderBaseMsSql::ProjectTimeZone());
        if (h.Connect()) result.clear();
    } catch (const std::exception& e) {
        result = SqlMessageOf(e);
    }
    return result;
}

bool TDataProviderBaseMySql::UpdateReserveMarketData(uint32_t, TDateTime, TDateTime, const TPriceAmountDataList&,
                                                     QString& Emsg)
{
    Emsg = QStringLiteral("This MySQL provider serves no reserve market");
    return false;
}

bool TDataProviderBaseMySql::DeliverReserveMarketData(uint32_t, TDateTime, TDateTime, const TPriceAmountDataList&,
                                                      QString& Emsg)
{
    Emsg = QStringLiteral("This MySQL provider serves no reserve market");
    return false;
}

KX_DEFINE_PERSISTENT_CLASS(TDataProviderSroOvnik, TDataProviderBaseMySql)

void TDataProviderSroOvnik::DeclareProperties(TPropertyDecl<TDataProviderSroOvnik>& p)
{
    using T = TDataProviderSroOvnik;
    p.Prop("AvailVars", &T::FAvailVars);
    p.Prop("ConvertToLocalTime", &T::FConvertToLocalTime).Default(false);
}

TDataProviderSroOvnik::TDataProviderSroOvnik() = default;

void TDataProviderSroOvnik::AssignTo(TPersistent& Dest) const
{
    if (auto* d = dynamic_cast<TDataProviderSroOvnik*>(&Dest)) {
        d->FAvailVars = FAvailVars;  // the conversion flag stays the destination's
        return;
    }
    TDataProviderBaseMySql::AssignTo(Dest);
}

bool TDataProviderSroOvnik::GetList(const QString& Host, const QString& Port, const QString& Name,
                                    const QString& User, const QString& Pass, const QString& DllPath, QString& Emsg)
{
    // Building the handler connects, so the lambda puts off the connection until ListAccessNames
    // calls it. It captures by reference and is valid only during this call.
    return ListAccessNames(FAvailVars, Emsg, [&] {
        return TSROOvnikMySQLHandler(Host, Port, Name, User, Pass, DllPath, TDataProviderBaseMsSql::ProjectTimeZone(),
                                     false);
    });
}

bool TDataProviderSroOvnik::ReadProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg)
{
    // The first lambda builds a connected handler, the second reads one item with it, the item's
    // name being the column. Each item has a statement of its own, so a failed one keeps its old
    // series.
    return ReadEachProviderItem(
        ProviderItems(), Emsg,
        [&] {
            return TSROOvnikMySQLHandler(URL(), PORT(), Database(), User(), Pass(), DllPath(),
                                         TDataProviderBaseMsSql::ProjectTimeZone(), FConvertToLocalTime);
        },
        [&](TSROOvnikMySQLHandler& h, TDataProviderItem& item) {
            h.GetValuesFromAccessName(item.Name(), lStartTime, lEndTime, item.TS());
        });
}

}  // namespace kx
