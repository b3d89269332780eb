/*
 * Reads and writes time series and block bids in an SQLite file, opening the file for one
 * operation and closing it again. A public operation passes its work as a lambda to Run, which
 * connects, hands over a query, turns exceptions into the message text and disconnects. Times
 * become text through TimeStampText before they reach SQL, and the period conditions compare that
 * text. Writes delete the period's rows and insert the new ones inside SqliteTransaction. The
 * table helpers use the connection named by FConnection, so they work only while it is open.
 */
#include "providers/files/DataProviderSqliteHandler.h"

#include "formula/KVCTimeValue.h"
#include "platform/files/WholeFile.h"
#include "platform/rtl/SysUtils.h"
#include "trading/DayAheadBlockBids.h"

#include <QtCore/QAtomicInt>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <exception>

namespace kx {

namespace {

// Qt keeps its connections in one list by name for the whole process, so handlers must not share a
// name. Only uniqueness matters here, not ordering between threads, hence the relaxed increment.
// It returns the old value: the first handler gets kx_sqlite_store_0, the next kx_sqlite_store_1.
QAtomicInt SqliteConnectionCounter;

class ESqliteStore : public Exception {
public:
    using Exception::Exception;
};

// The database's own words come first; Qt's combined text stands in when they are blank. Run tells
// failure from success by whether the message is empty, so the text thrown here matters beyond its
// wording.
[[noreturn]] void SqliteFail(const QSqlQuery& q)
{
    const QSqlError e = q.lastError();
    QString msg = e.databaseText().trimmed();
    if (msg.isEmpty()) msg = e.text().trimmed();
    throw ESqliteStore(msg);
}

// Binds fill the "?" marks by position, so their order must follow the SQL text. Values go in this
// way, while table names cannot be bound and have to be put into the text through QuoteName.
void SqliteExec(QSqlQuery& q, const QString& Sql, const QVariantList& Binds = {})
{
    if (!q.prepare(Sql)) SqliteFail(q);
    for (const QVariant& v : Binds) q.addBindValue(v);
    if (!q.exec()) SqliteFail(q);
}

}  // namespace

TDataProviderSqliteHandler::TDataProviderSqliteHandler(const QString& lFileName, const QString& lDataBase)
    : FConnection(QStringLiteral("kx_sqlite_store_%1").arg(SqliteConnectionCounter.fetchAndAddRelaxed(1))),
      FFilename(lFileName),
      FDatabase(lDataBase)
{
}

TDataProviderSqliteHandler::~TDataProviderSqliteHandler() { Disconnect(); }

void TDataProviderSqliteHandler::Disconnect()
{
    if (!QSqlDatabase::contains(FConnection)) return;
    {
        // The inner block ends the life of this QSqlDatabase copy before removeDatabase runs; Qt
        // warns that a connection is still in use when a copy or a query outlives it. The false
        // keeps Qt from opening the connection just to close it.
        QSqlDatabase db = QSqlDatabase::database(FConnection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(FConnection);
}

bool TDataProviderSqliteHandler::DBConnect()
{
    if (QSqlDatabase::contains(FConnection) && QSqlDatabase::database(FConnection, false).isOpen()) return true;
    if (!QFile::exists(FFilename)) {
        // A file that cannot be made fails the opening below with the message.
        try {
            // An empty file is a valid SQLite database without tables, so a new store needs no
            // further set-up.
            WriteWholeFile(FFilename, QByteArray());
        } catch (const EWholeFileError&) {
        }
    }
    {
        // The copy lives in its own block so that it is gone when the failure path below calls
        // Disconnect. On success the connection stays registered and open, and the caller has to
        // disconnect it.
        QSqlDatabase db = QSqlDatabase::contains(FConnection) ? QSqlDatabase::database(FConnection, false)
                                                               : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnection);
        // The path goes to the driver as it is (the backslash doubling of the other
        // platform's driver string does not apply to a file name here).
        db.setDatabaseName(FFilename);
        // SQLite's driver would itself create a missing file on opening. Testing for the file
        // first makes a failed creation end in the error below instead.
        if (QFile::exists(FFilename) && db.open()) return true;
    }
    Disconnect();
    throw ESqliteStore(QStringLiteral("Unable to connect to local database!"));
}

// A missing file is created by DBConnect and therefore passes as an empty store. The error text is
// kept aside so that the query is destroyed and the connection closed before anything is raised.
void TDataProviderSqliteHandler::CheckUsable()
{
    DBConnect();
    QString why;
    {
        QSqlQuery q(QSqlDatabase::database(FConnection, false));
        if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) why = q.lastError().text().trimmed();
    }
    Disconnect();
    if (!why.isEmpty())
        throw ESqliteStore(QStringLiteral("The local store %1 cannot be used: %2").arg(FFilename, why));
}

// The frame of the operations on tables. Steps reports failure by throwing, and a failed DBConnect
// takes the same path, so callers see false and a text instead of an exception. The query lives in
// an inner block because it must be destroyed before Disconnect removes the connection, also when
// Steps throws.
template <class F>
bool TDataProviderSqliteHandler::Run(QString& Emsg, F&& Steps)
{
    Emsg.clear();
    try {
        DBConnect();
        {
            QSqlQuery q(QSqlDatabase::database(FConnection, false));
            // The operations walk a result once with next(), so Qt need not cache rows for going
            // back.
            q.setForwardOnly(true);
            Steps(q);
        }
    } catch (const Exception& e) {
        Emsg = e.Message();
    } catch (const std::exception& e) {
        Emsg = QString::fromUtf8(e.what());
    }
    Disconnect();
    return Emsg.isEmpty();
}

// Doubling the inner quotes keeps them part of the name: a"b becomes "a""b". Without it the first
// inner quote would end the identifier and the rest would be read as SQL.
QString TDataProviderSqliteHandler::QuoteName(const QString& Name)
{
    QString inner = Name;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// The fixed widths and leading zeros make text order equal time order. A shorter form is a prefix
// of the longer ones and sorts before them: "2024-03-05" comes before "2024-03-05 00:00:00.500",
// and "10:59:59" before "10:59:59.500".
QString TDataProviderSqliteHandler::TimeStampText(TDateTime Time)
{
    uint16_t y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    DecodeDateTime(Time, y, mo, d, h, mi, s, ms);
    QString text = QString::asprintf("%04u-%02u-%02u", unsigned(y), unsigned(mo), unsigned(d));
    // Milliseconds alone are enough to write the clock part, so half a second past midnight reads
    // " 00:00:00.500" and not a bare fraction after the date.
    if (h != 0 || mi != 0 || s != 0 || ms != 0)
        text += QString::asprintf(" %02u:%02u:%02u", unsigned(h), unsigned(mi), unsigned(s));
    if (ms != 0) text += QString::asprintf(".%03u", unsigned(ms));
    return text;
}

TDateTime TDataProviderSqliteHandler::TimeStampFromText(const QString& Text)
{
    // A date and time first, then a date alone; other programs may leave out the seconds.
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:\.(\d{1,3})\d*)?)?)?\s*$)"));
    const QRegularExpressionMatch m = re.match(Text);
    TDateTime result = 0;
    if (m.hasMatch()) {
        // The fraction is padded on the right, since its digits count from the decimal point: ".5"
        // gives 500 ms and ".05" gives 50 ms. Digits after the third are matched but dropped, so
        // ".1239" gives 123 ms.
        const int ms = m.captured(7).isEmpty() ? 0 : m.captured(7).leftJustified(3, QLatin1Char('0')).toInt();
        // Groups that took no part in the match are empty and convert to 0, which makes a date
        // alone midnight. Text that fits the pattern but is refused as a date or time falls
        // through to the same error as text that does not fit.
        if (TryEncodeDateTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                              m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms, result))
            return result;
    }
    throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(Text));
}

// Reading operations call this too, so asking for an unknown name creates an empty table and
// yields no rows instead of an error. It runs on the handler's connection and so joins a
// transaction that is already open there.
void TDataProviderSqliteHandler::CreateSeriesTable(const QString& Name)
{
    QSqlQuery q(QSqlDatabase::database(FConnection, false));
    SqliteExec(q, QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (\"TimeStamp\" TIMESTAMP NOT NULL PRIMARY KEY, "
                           "\"Value\" Flow NOT NULL)")
                .arg(QuoteName(Name)));
}

// The start time alone is the key: a table holds one bid per start, and inserting a second one
// with the same start fails.
void TDataProviderSqliteHandler::CreateBlockBidTable(const QString& Name)
{
    QSqlQuery q(QSqlDatabase::database(FConnection, false));
    SqliteExec(q, QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (\"StartTimeStamp\" TIMESTAMP NOT NULL PRIMARY KEY, "
                           "\"EndTimeStamp\" TIMESTAMP NOT NULL, \"Price\" Flow NOT NULL, \"Amount\" Flow NOT NULL)")
                .arg(QuoteName(Name)));
}

namespace {

// One transaction around a table write: committed when every statement ran, else rolled
// back so that the table keeps its earlier rows.
template <class F>
void SqliteTransaction(const QString& Connection, F&& Statements)
{
    QSqlDatabase db = QSqlDatabase::database(Connection, false);
    if (!db.transaction()) throw ESqliteStore(db.lastError().text().trimmed());
    try {
        Statements();
    } catch (...) {
        db.rollback();
        throw;
    }
    if (!db.commit()) {
        // The error text is taken before the rollback, which is a database call of its own and may
        // replace the last error.
        const QString msg = db.lastError().text().trimmed();
        db.rollback();
        throw ESqliteStore(msg);
    }
}

}  // namespace

// The series is cleared only once the file is open, so a failed connection leaves its old points
// in place. A stored time that cannot be read stops the loop, and the points inserted until then
// remain.
bool TDataProviderSqliteHandler::UpdateProviderDataStr(const QString& lDataStr, TDateTime lStartTime,
                                                       TDateTime lEndTime, TTimeValue& tv, QString& Emsg)
{
    return Run(Emsg, [&](QSqlQuery& q) {
        tv.Clear();
        CreateSeriesTable(lDataStr);
        SqliteExec(q,
             QStringLiteral("SELECT \"TimeStamp\", \"Value\" FROM %1 WHERE \"TimeStamp\" BETWEEN ? AND ?")
                 .arg(QuoteName(lDataStr)),
             {TimeStampText(lStartTime), TimeStampText(lEndTime)});
        while (q.next()) tv.InsertTimeValue(TimeStampFromText(q.value(0).toString()), q.value(1).toDouble());
    });
}

// Needs an existing table and an open transaction, because the delete comes first: if an insert
// fails, only the caller's rollback brings the old rows back.
void TDataProviderSqliteHandler::WriteSeriesRows(QSqlQuery& q, const QString& lName, TDateTime lStartTime,
                                                 TDateTime lEndTime, const TTimeValue& tv)
{
    const QString table = QuoteName(lName);
    SqliteExec(q, QStringLiteral("DELETE FROM %1 WHERE \"TimeStamp\" BETWEEN ? AND ?").arg(table),
               {TimeStampText(lStartTime), TimeStampText(lEndTime)});
    // Two points a rounding error apart (a bid list's "second before the hour" computed
    // once and read back once) share their millisecond text: the later is the one in
    // force, so it takes the row instead of failing the whole sending.
    const QString insert =
        QStringLiteral("INSERT OR REPLACE INTO %1 (\"TimeStamp\", \"Value\") VALUES (?, ?)").arg(table);
    const auto& times = tv.Times();
    const auto& values = tv.ValuesArray();
    // Points outside the period are skipped. Their stored rows were not deleted above, and INSERT
    // OR REPLACE would overwrite them.
    for (size_t i = 0; i < times.size(); ++i)
        if (times[i] >= lStartTime && times[i] <= lEndTime) SqliteExec(q, insert, {TimeStampText(times[i]), values[i]});
}

void TDataProviderSqliteHandler::WriteBlockBidRows(QSqlQuery& q, const QString& lName, TDateTime lStartTime,
                                                   TDateTime lEndTime, const TDayAheadBlockBids& bids)
{
    const QString table = QuoteName(lName);
    // Only bids lying wholly inside the period are deleted; one that crosses either end keeps its
    // row. For a period of one day, a stored bid from 22:00 to 02:00 of the next day stays.
    SqliteExec(q, QStringLiteral("DELETE FROM %1 WHERE \"StartTimeStamp\" >= ? AND \"EndTimeStamp\" <= ?").arg(table),
               {TimeStampText(lStartTime), TimeStampText(lEndTime)});
    const QString insert = QStringLiteral("INSERT INTO %1 (\"StartTimeStamp\", \"EndTimeStamp\", \"Price\", "
                                          "\"Amount\") VALUES (?, ?, ?, ?)")
                               .arg(table);
    for (int32_t i = 0; i < bids.Count(); ++i) {
        const TDayAheadBlockBidItem& b = bids.GetItems(i);
        SqliteExec(q, insert, {TimeStampText(b.StartTime()), TimeStampText(b.EndTime()), b.Price(), b.Amount()});
    }
}

// The table is created before the transaction starts, so after a failed write it still exists,
// with the rows it had.
bool TDataProviderSqliteHandler::WriteDeliverDataStr(const QString& lName, TDateTime lStartTime, TDateTime lEndTime,
                                                     const TTimeValue& tv, QString& Emsg)
{
    return Run(Emsg, [&](QSqlQuery& q) {
        CreateSeriesTable(lName);
        SqliteTransaction(FConnection, [&] { WriteSeriesRows(q, lName, lStartTime, lEndTime, tv); });
    });
}

// Here the tables are created inside the transaction. SQLite rolls back table creation as well, so
// a failure at the third table also removes new tables made for the first two. The series pointers
// must not be null; an empty list commits nothing and returns true.
bool TDataProviderSqliteHandler::WriteDeliverDataSetStr(const std::vector<std::pair<QString, const TTimeValue*>>& Tables,
                                                        TDateTime lStartTime, TDateTime lEndTime, QString& Emsg)
{
    return Run(Emsg, [&](QSqlQuery& q) {
        SqliteTransaction(FConnection, [&] {
            for (const auto& t : Tables) {
                CreateSeriesTable(t.first);
                WriteSeriesRows(q, t.first, lStartTime, lEndTime, *t.second);
            }
        });
    });
}

bool TDataProviderSqliteHandler::UpdateBlockBidDataStr(const QString& lDataStr, TDateTime lStartTime,
                                                       TDateTime lEndTime, TDayAheadBlockBids& bids, QString& Emsg)
{
    return Run(Emsg, [&](QSqlQuery& q) {
        CreateBlockBidTable(lDataStr);
        // Bids are chosen by their start alone, so one that starts inside the period and ends
        // after it is read too.
        SqliteExec(q,
             QStringLiteral("SELECT \"StartTimeStamp\", \"EndTimeStamp\", \"Price\", \"Amount\" FROM %1 "
                            "WHERE \"StartTimeStamp\" BETWEEN ? AND ?")
                 .arg(QuoteName(lDataStr)),
             {TimeStampText(lStartTime), TimeStampText(lEndTime)});
        while (q.next()) {
            const TDateTime start = TimeStampFromText(q.value(0).toString());
            const TDateTime end = TimeStampFromText(q.value(1).toString());
            bids.Add(q.value(2).toDouble(), q.value(3).toDouble(), start, end, 0, false);
        }
    });
}

bool TDataProviderSqliteHandler::WriteBlockBidDataStr(const QString& lName, TDateTime lStartTime, TDateTime lEndTime,
                                                      const TDayAheadBlockBids& bids, QString& Emsg)
{
    return Run(Emsg, [&](QSqlQuery& q) {
        CreateBlockBidTable(lName);
        SqliteTransaction(FConnection, [&] { WriteBlockBidRows(q, lName, lStartTime, lEndTime, bids); });
    });
}

bool TDataProviderSqliteHandler::WriteDayAheadDataStr(const QString& lBlockName, const QString& lHourlyName,
                                                      TDateTime lStartTime, TDateTime lEndTime,
                                                      const TDayAheadBlockBids& bids, const TTimeValue& hourly,
                                                      QString& Emsg)
{
    return Run(Emsg, [&](QSqlQuery& q) {
        CreateBlockBidTable(lBlockName);
        CreateSeriesTable(lHourlyName);
        SqliteTransaction(FConnection, [&] {
            WriteBlockBidRows(q, lBlockName, lStartTime, lEndTime, bids);
            WriteSeriesRows(q, lHourlyName, lStartTime, lEndTime, hourly);
        });
    });
}

// The names are cleared before the file is opened, so a failed call leaves an empty list. Further
// columns do not exclude a table, while block bid tables fall out because their time columns have
// other names.
bool TDataProviderSqliteHandler::SeriesTableNames(QStringList& Names, QString& Emsg)
{
    Names.clear();
    return Run(Emsg, [&](QSqlQuery& q) {
        // A series table has the two columns TimeStamp and Value.
        SqliteExec(q, QStringLiteral(
                    "SELECT m.name FROM sqlite_master m WHERE m.type = 'table' "
                    "AND EXISTS (SELECT 1 FROM pragma_table_info(m.name) c WHERE c.name = 'TimeStamp') "
                    "AND EXISTS (SELECT 1 FROM pragma_table_info(m.name) c WHERE c.name = 'Value') ORDER BY m.name"));
        while (q.next()) Names << q.value(0).toString();
    });
}

}  // namespace kx
