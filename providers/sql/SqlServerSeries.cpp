/*
 * Reads and writes time series on SQL Server: a store with one table per provider item, and two
 * readers of SCADA history. A provider call makes a handler, which connects in its constructor,
 * runs the queries and is gone when the call ends, so no connection is kept between calls.
 * Handlers raise on failure; the providers catch that and answer false with the message. The store
 * creates a missing table before it reads or writes it, while the two history readers only select.
 */
#include "providers/sql/SqlServerSeries.h"

#include "foundation/GridClock.h"
#include "providers/sql/SqlHelpers.h"

#include <QtCore/QDateTime>
#include <QtSql/QSqlRecord>

namespace kx {

namespace sqlseries {

QVariant DateParam(TDateTime t) { return SqlTimeParam(t); }

TDateTime DateOfValue(const QVariant& v) { return SqlColumnTime(v); }

// The first column whose name matches without regard to case, so "VALUE" also finds "Value". A
// missing column raises here, with its name, instead of handing an invalid index on to the reads.
int ColumnOf(const QSqlRecord& r, const char* name)
{
    for (int i = 0; i < r.count(); ++i)
        if (r.fieldName(i).compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return i;
    throw EMSSQLError(QStringLiteral("The result has no column %1").arg(QLatin1String(name)));
}

}  // namespace sqlseries

using namespace sqlseries;

// ---- the store of series --------------------------------------------------------------------

TQelStoreSQLHandler::TQelStoreSQLHandler(const QString& Host, const QString& Name, const QString& User,
                                         const QString& Pass, const TTZI& iLocalTZI)
    : TMSSQLHandler(Host, Name, User, Pass, iLocalTZI)
{
    // A failed connection raises out of the constructor, so a handler that exists has connected
    // once.
    Connect();
}

// Looks the name up among the base tables and creates the table when there is no row for it. The
// lookup can pass the name as a parameter; CREATE TABLE cannot take an identifier that way, hence
// the quoting. The primary key on the time allows one value per instant in a series.
void TQelStoreSQLHandler::AddId(const QString& Id)
{
    TSqlRows q = Query(QStringLiteral("SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME = ? AND "
                                      "TABLE_TYPE = 'BASE TABLE'"),
                       {Id});
    if (q.isSelect() && q.next()) return;
    // The item's name is the table's, as one bracketed identifier whatever it holds.
    Query(QStringLiteral("CREATE TABLE %1 ([TimeStamp] DATETIME NOT NULL PRIMARY KEY, [Value] FLOAT NOT NULL)")
              .arg(QuoteIdentifier(Id)));
}

// Lists the base tables of the connected database, whether or not AddId made them.
void TQelStoreSQLHandler::GetIds(QStringList& Ids)
{
    Ids.clear();
    TSqlRows q =
        Query(QStringLiteral("SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_TYPE='BASE TABLE'"));
    // An answer without a result set has no columns, and ColumnOf would raise on it.
    if (!q.isSelect()) return;
    const int c = ColumnOf(q.record(), "TABLE_NAME");
    while (q.next()) Ids << q.value(c).toString();
}

void TQelStoreSQLHandler::GetValuesFromId(const QString& Id, TDateTime DTStart, TDateTime DTEnd, TTimeValue& oTV)
{
    // A series that was never stored gets its table here and then reads as empty instead of
    // failing on an unknown table.
    AddId(Id);
    // The start is left out and the end included: for 1 May 00:00 to 2 May 00:00 a point at 1 May
    // 00:00 is not returned, one at 2 May 00:00 is.
    TSqlRows q = Query(QStringLiteral("SELECT [TimeStamp], [Value] FROM %1 WHERE [TimeStamp] > ? AND [TimeStamp] <= ? "
                                      "ORDER BY [TimeStamp]")
                           .arg(QuoteIdentifier(Id)),
                       {DateParam(DTStart), DateParam(DTEnd)});
    // A failed or aborted read leaves the series as it was.
    oTV.Clear();
    if (!q.isSelect()) return;
    const QSqlRecord r = q.record();
    const int cT = ColumnOf(r, "TimeStamp"), cV = ColumnOf(r, "Value");
    while (q.next()) oTV.InsertTimeValue(DateOfValue(q.value(cT)), q.value(cV).toDouble());
}

// Deletes the period's rows and inserts the points of iTV that lie in it. Points outside the
// period are skipped, not stored, so iTV may cover more than the period.
void TQelStoreSQLHandler::SetValuesForId(const QString& Id, TDateTime DTStart, TDateTime DTEnd, const TTimeValue& iTV)
{
    AddId(Id);
    // The period's points, copied: the write runs on the connection's thread.
    QVariantList times, values;
    // The same closed range as the DELETE below, compared in whole milliseconds. A point let
    // through from outside it could meet a row that was not deleted and break the primary key.
    const int64_t from = DateTimeToMilliseconds(DTStart), to = DateTimeToMilliseconds(DTEnd);
    for (int32_t i = 0; i < iTV.Count(); ++i) {
        const TTimeValueRec p = iTV.At(i);
        const int64_t t = DateTimeToMilliseconds(p.Time);
        if (t < from || t > to) continue;
        // Both lists grow together, so one index finds the time and its value later.
        times << DateParam(p.Time);
        values << p.Value;
    }
    RunOnConnection([table = QuoteIdentifier(Id), start = DateParam(DTStart), end = DateParam(DTEnd), times,
                     values](QSqlDatabase& db) {
        // For failures of the connection itself, where there is no query to ask: the server's text
        // first, then Qt's, and the given sentence when both are empty.
        auto fail = [&db](const QString& what) {
            QString msg = db.lastError().databaseText().trimmed();
            if (msg.isEmpty()) msg = db.lastError().text().trimmed();
            throw EMSSQLError(msg.isEmpty() ? what : msg);
        };
        // Outside the try block, as there is nothing to roll back when the transaction never
        // began.
        if (!db.transaction()) fail(QStringLiteral("The store could not begin a transaction"));
        try {
            QSqlQuery del = NewQuery(db);
            if (!del.prepare(QStringLiteral("DELETE FROM %1 WHERE [TimeStamp] >= ? AND [TimeStamp] <= ?").arg(table)))
                SqlFail(del);
            del.addBindValue(start);
            del.addBindValue(end);
            if (!del.exec()) SqlFail(del);
            // Releases the DELETE before the INSERT is prepared on the same connection.
            del.finish();
            QSqlQuery ins = NewQuery(db);
            // Prepared once and executed for each point with new values bound by position.
            if (!ins.prepare(QStringLiteral("INSERT INTO %1 ([TimeStamp], [Value]) VALUES (?, ?)").arg(table)))
                SqlFail(ins);
            for (int i = 0; i < times.size(); ++i) {
                ins.bindValue(0, times[i]);
                ins.bindValue(1, values[i]);
                if (!ins.exec()) SqlFail(ins);
                // The driver holds one statement open per connection: each is finished.
                ins.finish();
                // With 1200 points the commits come after 500 and 1000 rows and, below, after the
                // last 200. The DELETE is part of the first commit. A failure at row 1100
                // therefore keeps 1000 new rows, and the rest of the period is empty.
                if ((i + 1) % RowsPerCommit == 0) {
                    if (!db.commit()) fail(QStringLiteral("The store could not commit"));
                    if (!db.transaction()) fail(QStringLiteral("The store could not begin a transaction"));
                }
            }
            // Commits the rows after the last full batch. With no points at all it commits the
            // DELETE alone, so writing an empty series clears the period.
            if (!db.commit()) fail(QStringLiteral("The store could not commit"));
        } catch (...) {
            // The result of the rollback is not looked at: the error that led here is the one to
            // report.
            db.rollback();
            throw;
        }
    });
}

KX_DEFINE_PERSISTENT_CLASS(TDataProviderQelStoreMsSql, TDataProviderBaseMsSql)

void TDataProviderQelStoreMsSql::DeclareProperties(TPropertyDecl<TDataProviderQelStoreMsSql>&) {}

TDataProviderQelStoreMsSql::TDataProviderQelStoreMsSql() = default;

void TDataProviderQelStoreMsSql::AssignTo(TPersistent& Dest) const
{
    if (dynamic_cast<TDataProviderQelStoreMsSql*>(&Dest)) return;  // it declares no settings of its own
    TDataProviderBaseMsSql::AssignTo(Dest);
}

// One connection serves all the items. When an item fails, those before it keep their new points
// and those after it are not touched.
bool TDataProviderQelStoreMsSql::ReadProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg)
{
    return ReadEachProviderItem(
        ProviderItems(), Emsg,
        [&] { return TQelStoreSQLHandler(URL(), Database(), User(), Pass(), ProjectTimeZone()); },
        [&](TQelStoreSQLHandler& h, TDataProviderItem& item) {
            h.GetValuesFromId(item.Name(), lStartTime, lEndTime, item.TS());
        });
}

bool TDataProviderQelStoreMsSql::WriteDeliverData(uint32_t lDeliverUID, TDateTime lStartTime, TDateTime lEndTime,
                                                  const TTimeValue& tv, QString& Emsg)
{
    Emsg.clear();
    const TDataProviderItem* item = ProviderItems().GetItem(lDeliverUID);
    // An unknown id is answered before a connection is opened.
    if (!item) {
        Emsg = QStringLiteral("The store has no series with the id %1").arg(lDeliverUID);
        return false;
    }
    try {
        TQelStoreSQLHandler h(URL(), Database(), User(), Pass(), ProjectTimeZone());
        // A failing write is reported: the caller must not take a partly written period
        // for a delivered one.
        h.SetValuesForId(item->Name(), lStartTime, lEndTime, tv);
    } catch (const std::exception& e) {
        Emsg = SqlMessageOf(e);
    }
    return Emsg.isEmpty();
}

// Works with the values passed in, not with the provider's stored settings. Ids keeps its content
// when the connection fails, but is already emptied when the query fails.
bool TDataProviderQelStoreMsSql::GetList(const QString& Host, const QString& Name, const QString& User,
                                         const QString& Pass, QStringList& Ids, QString& Emsg)
{
    Emsg.clear();
    try {
        TQelStoreSQLHandler h(Host, Name, User, Pass, ProjectTimeZone());
        h.GetIds(Ids);
        return true;
    } catch (const std::exception& e) {
        Emsg = SqlMessageOf(e);
        return false;
    }
}

// ---- the SCADA history readers --------------------------------------------------------------

TSROSQLHandler::TSROSQLHandler(const QString& Host, const QString& Name, const QString& User, const QString& Pass,
                               const TTZI& iLocalTZI)
    : TMSSQLHandler(Host, Name, User, Pass, iLocalTZI)
{
    Connect();
}

namespace sqlseries {

// Fills Names with one column of the query's answer, for both history readers. Without a list to
// fill, the query is not sent.
void NamesFrom(TMSSQLHandler& h, const QString& sql, const char* column, QStringList* Names)
{
    if (!Names) return;
    Names->clear();
    TSqlRows q = h.Query(sql);
    if (!q.isSelect()) return;
    const int c = ColumnOf(q.record(), column);
    while (q.next()) *Names << q.value(c).toString();
}

}  // namespace sqlseries

void TSROSQLHandler::GetAccessNames(QStringList* Names)
{
    // Only sources with active logging are offered; DISTINCT gives a source configured in several
    // rows once.
    NamesFrom(*this, QStringLiteral("SELECT DISTINCT HistoryLogSource FROM RB_HistoryConfig WHERE HistoryActive=1"),
              "HistoryLogSource", Names);
}

void TSROSQLHandler::GetValuesFromAccessName(const QString& AccessName, TDateTime DTStart, TDateTime DTEnd,
                                             TTimeValue& oTV)
{
    // Both answers are read before the series changes: a failed or aborted read leaves it
    // as it was.
    TSqlRows current =
        Query(QStringLiteral("SELECT [VALUE], [Updated] FROM ObjectViewWithName WHERE [Name] = ?"), {AccessName});
    // The history is bounded by the two calendar dates.
    TSqlRows q = Query(QStringLiteral("SELECT [Value], [LocalTime] FROM HistoryViewWithName WHERE HistoryLogSource = ? "
                                      "AND [LocalTime] >= ? AND [LocalTime] <= ?"),
                       {AccessName, DateParam(DateOf(DTStart)), DateParam(DateOf(DTEnd))});
    oTV.Clear();
    {
        // The current value counts when it was updated within the period.
        TSqlRows& q = current;
        // Inside this block q is the answer with the current value; it hides the history's q until
        // the block ends.
        if (q.isSelect()) {
            const QSqlRecord r = q.record();
            const int cV = ColumnOf(r, "VALUE"), cU = ColumnOf(r, "Updated");
            // Here the exact times of the period count, not its dates: for a period from 06:00 to
            // 18:00 a value updated at 05:00 is dropped.
            const int64_t from = DateTimeToMilliseconds(DTStart), to = DateTimeToMilliseconds(DTEnd);
            while (q.next()) {
                const TDateTime t = DateOfValue(q.value(cU));
                const int64_t ms = DateTimeToMilliseconds(t);
                if (ms >= from && ms <= to) oTV.InsertTimeValue(t, q.value(cV).toDouble());
            }
        }
    }
    // Leaves only the history out: a current value inserted above stays in the series.
    if (!q.isSelect()) return;
    const QSqlRecord r = q.record();
    const int cV = ColumnOf(r, "Value"), cT = ColumnOf(r, "LocalTime");
    while (q.next()) oTV.InsertTimeValue(DateOfValue(q.value(cT)), q.value(cV).toDouble());
}

TSROTarselSQLHandler::TSROTarselSQLHandler(const QString& Host, const QString& Name, const QString& User,
                                           const QString& Pass, const TTZI& iLocalTZI, bool ConvertToLocalTime)
    : TMSSQLHandler(Host, Name, User, Pass, iLocalTZI), FConvertToLocalTime(ConvertToLocalTime)
{
    Connect();
}

void TSROTarselSQLHandler::GetAccessNames(QStringList* Names)
{
    // The three-part name reads the database LOG whichever database the connection was opened on.
    NamesFrom(*this, QStringLiteral("Select Distinct ENAME FROM [LOG].[dbo].[LOG]"), "ENAME", Names);
}

void TSROTarselSQLHandler::GetValuesFromAccessName(const QString& AccessName, TDateTime DTStart, TDateTime DTEnd,
                                                   TTimeValue& oTV)
{
    // A log of UTC times is asked for the period's instants (its dates on the grid, both
    // included), so that its rows land inside the period.
    const TDateTime from = FConvertToLocalTime ? GridTimeToUtc(DateOf(DTStart), FLocalTZI) : DateOf(DTStart);
    // In a zone one hour ahead of UTC, midnight of 2 May on the grid is asked for as 1 May 23:00
    // UTC; the loop below turns a row of that time back into 2 May 00:00.
    const TDateTime to = FConvertToLocalTime ? GridTimeToUtc(DateOf(DTEnd), FLocalTZI) : DateOf(DTEnd);
    TSqlRows q = Query(QStringLiteral("SELECT [DVAL], [DATE] FROM [LOG].[dbo].[LOG] WHERE [ENAME] = ? AND [DATE] >= ? "
                                      "AND [DATE] <= ?"),
                       {AccessName, DateParam(from), DateParam(to)});
    // A failed or aborted read leaves the series as it was.
    oTV.Clear();
    if (!q.isSelect()) return;
    const QSqlRecord r = q.record();
    const int cV = ColumnOf(r, "DVAL"), cT = ColumnOf(r, "DATE");
    while (q.next()) {
        TDateTime t = DateOfValue(q.value(cT));
        // The reverse of the conversion of the bounds, under the same flag: converting only one of
        // them would shift the rows against the period.
        if (FConvertToLocalTime) t = UtcToGridTime(t, FLocalTZI);
        oTV.InsertTimeValue(t, q.value(cV).toDouble());
    }
}

KX_DEFINE_PERSISTENT_CLASS(TDataProviderBrumoSro, TDataProviderBaseMsSql)

void TDataProviderBrumoSro::DeclareProperties(TPropertyDecl<TDataProviderBrumoSro>& p)
{
    // The names last read are streamed with the provider, so its page can list them without asking
    // the database.
    p.Prop("AvailVars", &TDataProviderBrumoSro::FAvailVars);
}

TDataProviderBrumoSro::TDataProviderBrumoSro() = default;

void TDataProviderBrumoSro::AssignTo(TPersistent& Dest) const
{
    // Between two providers of this class only the list of names is handed over; any other
    // destination is left to the base class.
    if (auto* d = dynamic_cast<TDataProviderBrumoSro*>(&Dest)) {
        d->FAvailVars = FAvailVars;
        return;
    }
    TDataProviderBaseMsSql::AssignTo(Dest);
}

bool TDataProviderBrumoSro::GetList(const QString& Host, const QString& Name, const QString& User,
                                    const QString& Pass, QString& Emsg)
{
    // The names go straight into the provider's own list. It keeps the old names when the
    // connection fails, and is empty when the query fails after that.
    return ListAccessNames(FAvailVars, Emsg, [&] { return TSROSQLHandler(Host, Name, User, Pass, ProjectTimeZone()); });
}

bool TDataProviderBrumoSro::ReadProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg)
{
    return ReadEachProviderItem(
        ProviderItems(), Emsg, [&] { return TSROSQLHandler(URL(), Database(), User(), Pass(), ProjectTimeZone()); },
        [&](TSROSQLHandler& h, TDataProviderItem& item) {
            h.GetValuesFromAccessName(item.Name(), lStartTime, lEndTime, item.TS());
        });
}

KX_DEFINE_PERSISTENT_CLASS(TDataProviderSroTarsel, TDataProviderBaseMsSql)

void TDataProviderSroTarsel::DeclareProperties(TPropertyDecl<TDataProviderSroTarsel>& p)
{
    using T = TDataProviderSroTarsel;
    p.Prop("AvailVars", &T::FAvailVars);
    p.Prop("ConvertToLocalTime", &T::FConvertToLocalTime).Default(false);
}

TDataProviderSroTarsel::TDataProviderSroTarsel() = default;

void TDataProviderSroTarsel::AssignTo(TPersistent& Dest) const
{
    if (auto* d = dynamic_cast<TDataProviderSroTarsel*>(&Dest)) {
        d->FAvailVars = FAvailVars;  // the conversion flag stays the destination's
        return;
    }
    TDataProviderBaseMsSql::AssignTo(Dest);
}

bool TDataProviderSroTarsel::GetList(const QString& Host, const QString& Name, const QString& User,
                                     const QString& Pass, QString& Emsg)
{
    // The conversion flag is false here because a list of names holds no times to convert.
    return ListAccessNames(FAvailVars, Emsg,
                           [&] { return TSROTarselSQLHandler(Host, Name, User, Pass, ProjectTimeZone(), false); });
}

bool TDataProviderSroTarsel::ReadProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg)
{
    return ReadEachProviderItem(
        ProviderItems(), Emsg,
        [&] { return TSROTarselSQLHandler(URL(), Database(), User(), Pass(), ProjectTimeZone(), FConvertToLocalTime); },
        [&](TSROTarselSQLHandler& h, TDataProviderItem& item) {
            h.GetValuesFromAccessName(item.Name(), lStartTime, lEndTime, item.TS());
        });
}

}  // namespace kx
