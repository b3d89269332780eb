#include "providers/sql/MSSQLHandler.h"

#include "platform/rtl/DateUtils.h"
#include "timeseries/ZoneTimes.h"
#include "providers/sql/SqlConnectionThread.h"
#include "providers/sql/SqlHelpers.h"

#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <utility>

#include <dirent.h>
#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kx {

namespace {

std::atomic<int> GLoginTimeout{15};
std::atomic<int> GCommandTimeout{300};

// An OLE DB attribute value: quoted when it could end the attribute or lose blanks.
QString OleDbValue(const QString& v)
{
    const bool needs = v.contains(u';') || v.contains(u'"') || v.contains(u'\'') ||
                       (!v.isEmpty() && (v.front().isSpace() || v.back().isSpace()));
    if (!needs) return v;
    QString q = v;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// An ODBC attribute value in braces. FreeTDS ends a braced value at the first "}" before
// ";" or the end and knows no escape, so a value holding "};" could end early and add
// attributes of its own: such a value is refused.
QString OdbcValue(const QString& v, const char* what)
{
    if (v.contains(QStringLiteral("};")))
        throw EMSSQLError(QStringLiteral("The %1 contains \"};\", which the SQL Server driver cannot take")
                              .arg(QString::fromLatin1(what)));
    return u'{' + v + u'}';
}

// The process's sockets: descriptor and inode, read from the links of /proc/self/fd
// ("socket:[inode]") without touching a descriptor, as other threads (a login an abort
// left to its own time-out) open and close theirs meanwhile.
std::map<int, unsigned long> Sockets()
{
    std::map<int, unsigned long> out;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return out;
    while (const dirent* e = ::readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(e->d_name, &end, 10);
        if (end == e->d_name || *end != 0) continue;
        char path[64], link[64];
        std::snprintf(path, sizeof(path), "/proc/self/fd/%ld", fd);
        const ssize_t n = ::readlink(path, link, sizeof(link) - 1);
        if (n <= 0) continue;
        link[n] = 0;
        unsigned long inode = 0;
        if (std::sscanf(link, "socket:[%lu]", &inode) == 1) out[int(fd)] = inode;
    }
    ::closedir(dir);
    return out;
}

// The inodes of the TCP sockets (IPv4 and IPv6) that are not listening, from the
// kernel's tables.
std::set<unsigned long> ConnectedTcpInodes()
{
    std::set<unsigned long> out;
    for (const char* table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
        std::FILE* f = std::fopen(table, "r");
        if (!f) continue;
        char line[512];
        if (!std::fgets(line, sizeof(line), f)) {  // the head
            std::fclose(f);
            continue;
        }
        while (std::fgets(line, sizeof(line), f)) {
            char local[64], remote[64];
            unsigned state = 0, uid = 0;
            unsigned long inode = 0;
            // sl local remote st tx:rx tr:when retrnsmt uid timeout inode
            if (std::sscanf(line, " %*s %63s %63s %x %*s %*s %*s %u %*s %lu", local, remote, &state, &uid, &inode) ==
                    5 &&
                state != 0x0A && inode != 0)
                out.insert(inode);
        }
        std::fclose(f);
    }
    return out;
}

// The socket the driver opened for a connection (ODBC does not tell it): the one connected
// TCP socket that was not there before the connect; -1 when it is not exactly one (another
// thread connected meanwhile), and an abort then leaves the call to its time-out.
int NewTcpSocket(const std::map<int, unsigned long>& Before)
{
    std::set<unsigned long> known;
    for (const auto& [fd, inode] : Before) known.insert(inode);
    const std::set<unsigned long> tcp = ConnectedTcpInodes();
    int found = -1;
    for (const auto& [fd, inode] : Sockets()) {
        if (known.count(inode) || !tcp.count(inode)) continue;
        if (found >= 0) return -1;
        found = fd;
    }
    return found;
}

}  // namespace

TMSSQLHandler::TMSSQLHandler(const QString& iDBHost, const QString& iDBName, const QString& iDBUser,
                             const QString& iDBPass, const TTZI& iLocalTZI)
    : FDBHost(iDBHost), FDBName(iDBName), FDBUser(iDBUser), FDBPass(iDBPass),
      FDBProvider(QStringLiteral("SQLOLEDB.1")), FLocalTZI(iLocalTZI), FOpen(std::make_shared<std::atomic<bool>>(false))
{
    FThread = std::make_unique<TSqlConnectionThread>(
        QStringLiteral("QODBC"), QStringLiteral("kx_mssql"),
        QStringLiteral("Waiting for the SQL Server %1").arg(FDBHost),
        QStringLiteral("The call to the SQL Server %1 was aborted by the user").arg(FDBHost));
}

// Closed with the connection's thread, after a call an abort left behind (it ends with
// its command time-out).
TMSSQLHandler::~TMSSQLHandler() = default;

void TMSSQLHandler::RunOnConnection(const std::function<void(QSqlDatabase&)>& Call) { FThread->Run(Call); }

TSqlRows TMSSQLHandler::Query(const QString& Sql, const QVariantList& Binds, const std::vector<int>& OutParams)
{
    auto rows = std::make_shared<TSqlRows>();
    RunOnConnection([rows, Sql, Binds, OutParams](QSqlDatabase& db) {
        QSqlQuery q = NewQuery(db);
        if (Binds.isEmpty()) {
            if (!q.exec(Sql)) SqlFail(q);
        } else {
            if (!q.prepare(Sql)) SqlFail(q);
            for (int i = 0; i < Binds.size(); ++i) {
                const bool out = std::find(OutParams.begin(), OutParams.end(), i) != OutParams.end();
                q.bindValue(i, Binds[i], out ? QSql::Out : QSql::In);
            }
            if (!q.exec()) SqlFail(q);
            for (int i = 0; i < Binds.size(); ++i) rows->FBound << q.boundValue(i);
        }
        rows->FSelect = q.isSelect();
        if (rows->FSelect) {
            rows->FRecord = q.record();
            const int n = rows->FRecord.count();
            while (q.next()) {
                QVariantList row;
                row.reserve(n);
                for (int i = 0; i < n; ++i) row << q.value(i);
                rows->FRows.push_back(std::move(row));
            }
            // A connection lost in the middle is no short answer.
            if (q.lastError().isValid()) SqlFail(q);
        }
        // The driver holds one statement open per connection.
        q.finish();
    });
    return std::move(*rows);
}

QString TMSSQLHandler::ConnectionString() const
{
    QStringList parts;
    if (!FDBUser.isEmpty() || !FDBPass.isEmpty()) {
        parts << QStringLiteral("Persist Security Info=False") << QStringLiteral("User ID=") + OleDbValue(FDBUser)
              << QStringLiteral("Password=") + OleDbValue(FDBPass);
    }
    parts << QStringLiteral("Initial Catalog=") + OleDbValue(FDBName)
          << QStringLiteral("Data Source=") + OleDbValue(FDBHost);
    return parts.join(u';');
}

QString TMSSQLHandler::FreeTdsDriver()
{
    static const QString path = [] {
        const QStringList known = {QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so"),
                                   QStringLiteral("/usr/lib/aarch64-linux-gnu/odbc/libtdsodbc.so"),
                                   QStringLiteral("/usr/lib/odbc/libtdsodbc.so")};
        QProcess p;
        p.start(QStringLiteral("odbcinst"), {QStringLiteral("-q"), QStringLiteral("-d"), QStringLiteral("-n"),
                                             QStringLiteral("FreeTDS")});
        if (p.waitForFinished(5000)) {
            const auto lines = QString::fromLocal8Bit(p.readAllStandardOutput()).split(u'\n');
            for (const QString& line : lines) {
                const QString l = line.trimmed();
                if (l.startsWith(QStringLiteral("Driver="), Qt::CaseInsensitive)) {
                    const QString d = l.mid(7).trimmed();
                    if (QFileInfo::exists(d)) return d;
                }
            }
        }
        for (const QString& k : known)
            if (QFileInfo::exists(k)) return k;
        return QStringLiteral("FreeTDS");  // the name unixODBC may still resolve
    }();
    return path;
}

void TMSSQLHandler::SetLoginTimeout(int seconds) { GLoginTimeout = seconds; }
void TMSSQLHandler::SetCommandTimeout(int seconds) { GCommandTimeout = seconds; }

QString TMSSQLHandler::OdbcConnectionString() const
{
    // "host,port", "tcp:host,port" and "host\instance" are SQL Server's own forms of the
    // server name; FreeTDS wants the port apart.
    QString host = FDBHost.trimmed();
    if (host.startsWith(QStringLiteral("tcp:"), Qt::CaseInsensitive)) host = host.mid(4);
    QString port;
    const int comma = host.lastIndexOf(u',');
    if (comma >= 0) {
        port = host.mid(comma + 1).trimmed();
        host = host.left(comma).trimmed();
    }
    QStringList parts;
    parts << QStringLiteral("DRIVER=") + OdbcValue(FreeTdsDriver(), "driver path")
          << QStringLiteral("SERVER=") + OdbcValue(host, "server name");
    if (!port.isEmpty()) parts << QStringLiteral("PORT=") + OdbcValue(port, "port");
    parts << QStringLiteral("DATABASE=") + OdbcValue(FDBName, "database name")
          << QStringLiteral("UID=") + OdbcValue(FDBUser, "user name")
          << QStringLiteral("PWD=") + OdbcValue(FDBPass, "password") << QStringLiteral("TDS_Version=7.4")
          // FreeTDS's time-out of every command of the connection, in seconds.
          << QStringLiteral("Timeout=%1").arg(GCommandTimeout.load())
          << QStringLiteral("ClientCharset=UTF-8");
    return parts.join(u';');
}

QString TMSSQLHandler::SetupConnection()
{
    // The login prompt of the original driver has no counterpart here: ODBC never prompts
    // through Qt. A login of the Windows account (no user, no password) is not possible
    // with FreeTDS from this machine.
    if (FDBUser.isEmpty() && FDBPass.isEmpty())
        throw EMSSQLError(QStringLiteral("Unable to connect to database: %1: a login without user name "
                                         "(Windows integrated login) is not available; enter a SQL Server "
                                         "user name and password")
                              .arg(FDBHost));
    return OdbcConnectionString();
}

QString TMSSQLHandler::ScrubbedMessage(const QString& text) const
{
    QString t = text;
    if (FDBPass.size() >= 3) t.replace(FDBPass, QStringLiteral("***"));
    return t.trimmed();
}

bool TMSSQLHandler::Connect()
{
    const QString odbc = SetupConnection();
    const QString options = QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(GLoginTimeout.load());
    const QString unable = QStringLiteral("Unable to connect to database: %1").arg(FDBHost);
    auto failure = std::make_shared<QString>();
    FThread->Run([open = FOpen, socket = FThread->Socket(), odbc, options, unable, failure](QSqlDatabase& db) {
        *open = false;
        socket->Set(-1);
        if (db.isOpen()) db.close();
        db.setDatabaseName(odbc);
        db.setConnectOptions(options);
        const std::map<int, unsigned long> before = Sockets();
        if (!db.open()) {
            const QSqlError e = db.lastError();
            QString msg = e.databaseText().trimmed();
            if (msg.isEmpty()) msg = e.text();
            if (msg.isEmpty()) msg = unable;
            // The driver's error numbers (FreeTDS's 20009 for a server that does not answer)
            // tell an administrator more than the words do.
            if (!e.nativeErrorCode().isEmpty()) msg += QStringLiteral(" (error %1)").arg(e.nativeErrorCode());
            *failure = msg;
            return;
        }
        *open = db.isOpen();
        if (!*open) *failure = unable;
        else socket->Set(NewTcpSocket(before));
    });
    if (!failure->isEmpty()) throw EMSSQLError(ScrubbedMessage(*failure));
    return true;
}

bool TMSSQLHandler::Disconnect()
{
    FThread->Run(
        [open = FOpen, socket = FThread->Socket()](QSqlDatabase& db) {
            socket->Set(-1);
            if (db.isOpen()) db.close();
            *open = false;
        },
        false);
    return !Connected();
}

bool TMSSQLHandler::Connected() const { return *FOpen; }

QSqlQuery TMSSQLHandler::NewQuery(QSqlDatabase& Db)
{
    QSqlQuery q(Db);
    q.setForwardOnly(true);
    return q;
}

QString TMSSQLHandler::QuoteIdentifier(const QString& name)
{
    QString n = name;
    n.replace(u']', QStringLiteral("]]"));
    return u'[' + n + u']';
}

double TMSSQLHandler::UtcToLocalTime(double utc, const TTZI& tzi) { return ZoneUtcToLocal(utc, tzi); }

double TMSSQLHandler::LocalToUtcTime(double local, const TTZI& tzi) { return ZoneLocalToUtc(local, tzi); }

double SqlColumnTime(const QVariant& v)
{
    if (v.isNull()) return 0;
    const QDateTime dt = v.toDateTime();
    const QDate d = dt.date();
    const QTime t = dt.time();
    TDateTime result = 0;
    if (!d.isValid() || !t.isValid() ||
        !TryEncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec(), result))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return result;
}

// The zone-free form: carried in UTC, so the driver binds its fields.
QVariant SqlTimeParam(double t) { return QVariant(DateTimeToQDateTime(t)); }

namespace {
constexpr double UnixEpoch = 25569.0;  // 1970-01-01 as days since 1899-12-30
}

int64_t DateTimeToUnixSeconds(double dateTime)
{
    return static_cast<int64_t>(std::llround((dateTime - UnixEpoch) * 86400.0));
}

double UnixSecondsToDateTime(int64_t seconds) { return UnixEpoch + double(seconds) / 86400.0; }

}  // namespace kx
