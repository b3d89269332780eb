/*
 * Reads series names and values from a SQL Server database through stored procedures. Each
 * provider method builds a handler as a local object; building it connects, and one call on it
 * runs a statement and reads the answer whole. The handler reports trouble by exceptions, which
 * the provider methods turn into a false result and a text in Emsg. Names land in the provider's
 * lists, values in the series of its items. With FConvertToLocalTime set, times go out as UTC and
 * come back on the grid.
 */
#include "providers/sql/MssqlStoredProcedure.h"

#include "foundation/GridClock.h"
#include "trading/providers/DataProviderCalc.h"
#include "trading/providers/DataProviderFileLineReader.h"

#include <QtSql/QSqlRecord>

#include <exception>

namespace kx {

TMssqlStoredProcedureSQLHandler::TMssqlStoredProcedureSQLHandler(const QString& Host, const QString& Name,
                                                                 const QString& User, const QString& Pass,
                                                                 const TTZI& iLocalTZI, bool ConvertToLocalTime)
    : TMSSQLHandler(Host, Name, User, Pass, iLocalTZI), FConvertToLocalTime(ConvertToLocalTime)
{
    Connect();
}

void TMssqlStoredProcedureSQLHandler::GetProcdureNames(QStringList* Names)
{
    // A null list means no query at all. The list is emptied before the query runs, so a failing
    // query leaves it empty.
    if (!Names) return;
    Names->clear();
    TSqlRows q = Query(QStringLiteral(
        "Select [NAME] from sysobjects where type = 'P' and category = 0 and [NAME] not in ('EffSearchMax', "
        "'EffSearchMin', 'sp_upgraddiagrams','sp_helpdiagrams','sp_helpdiagramdefinition','sp_creatediagram',"
        "'sp_renamediagram','sp_alterdiagram','sp_dropdiagram')"));
    while (q.next()) *Names << q.value(0).toString();
}

void TMssqlStoredProcedureSQLHandler::GetAccessNames(const QString& StoredProcedureName, QStringList* Names)
{
    if (!Names) return;
    Names->clear();
    TSqlRows q = Query(QStringLiteral("EXEC ") + QuoteIdentifier(StoredProcedureName));
    const int col = q.record().indexOf(QStringLiteral("COLUMN_NAME"));
    // Found by name in any letter case, so the column may stand anywhere. Raising here keeps a
    // wrong procedure from passing for an empty list.
    if (col < 0) throw EMSSQLError(QStringLiteral("The procedure gives no column COLUMN_NAME"));
    while (q.next()) *Names << q.value(col).toString();
}

void TMssqlStoredProcedureSQLHandler::GetValuesFromAccessName(const QString& StoredProcedureName,
                                                              TDataProviderItems& ProviderItems, TDateTime DTStart,
                                                              TDateTime DTEnd)
{
    // The index ties the steps together: fields[i] is the name of item i and cols[i] its column in
    // the answer. Two items of one name find the same column and both get its values.
    QStringList fields;
    for (int32_t i = 0; i < ProviderItems.Count(); ++i) fields << ProviderItems.GetItems(i).Name();
    // The procedure is asked for the period's instants; what it answers outside them is
    // not kept.
    const TDateTime gridFrom = DTStart, gridTo = DTEnd;
    // In a zone one hour ahead of UTC, a period from 00:00 on 10 January is asked for from 23:00
    // on 9 January. Without the flag times are counted as they stand: 1970-01-02 00:00 goes as
    // 86400.
    if (FConvertToLocalTime) {
        DTStart = GridTimeToUtc(DTStart, FLocalTZI);
        DTEnd = GridTimeToUtc(DTEnd, FLocalTZI);
    }
    // The name is a quoted identifier and the three values are parameters: nothing of
    // them becomes SQL text of its own.
    TSqlRows q = Query(QStringLiteral("EXEC %1 @start_time = ?, @end_time = ?, @field_names = ?")
                           .arg(QuoteIdentifier(StoredProcedureName)),
                       {QVariant::fromValue<qlonglong>(DateTimeToUnixSeconds(DTStart)),
                        QVariant::fromValue<qlonglong>(DateTimeToUnixSeconds(DTEnd)), fields.join(u',')});
    const QSqlRecord rec = q.record();
    const int tsCol = rec.indexOf(QStringLiteral("UnixTimestamp"));
    if (tsCol < 0) throw EMSSQLError(QStringLiteral("The procedure gives no column UnixTimestamp"));
    // Every column is found before a series is touched, so a missing one raises while the items
    // still hold their old values.
    std::vector<int> cols;
    for (const QString& f : fields) {
        const int c = rec.indexOf(f);
        if (c < 0) throw EMSSQLError(QStringLiteral("The procedure gives no column %1").arg(f));
        cols.push_back(c);
    }
    // The answer is whole: only now the series change (a failed or aborted read keeps them).
    for (int32_t i = 0; i < ProviderItems.Count(); ++i) ProviderItems.GetItems(i).TS().Clear();
    while (q.next()) {
        TDateTime t = UnixSecondsToDateTime(q.value(tsCol).toLongLong());
        if (FConvertToLocalTime) t = UtcToGridTime(t, FLocalTZI);
        // Both ends belong to the period. Times are doubles, and the conversion there and back can
        // miss a limit by a rounding error; half a millisecond of slack keeps a row lying exactly
        // on it. Without the flag the rows stay as the procedure gave them.
        if (FConvertToLocalTime && (t < gridFrom - OneMillisecond / 2 || t > gridTo + OneMillisecond / 2)) continue;
        for (size_t i = 0; i < cols.size(); ++i) {
            const QVariant v = q.value(cols[i]);
            // A null leaves a gap in this series only; the row's other columns still count.
            if (!v.isNull()) ProviderItems.GetItems(int32_t(i)).TS().InsertTimeValue(t, v.toDouble());
        }
    }
}

KX_DEFINE_PERSISTENT_CLASS(TDataProviderMssqlStoredProcedureData, TDataProviderBaseMsSql)

void TDataProviderMssqlStoredProcedureData::DeclareProperties(TPropertyDecl<TDataProviderMssqlStoredProcedureData>& p)
{
    using T = TDataProviderMssqlStoredProcedureData;
    p.Prop("AvailVars", &T::FAvailVars);
    p.Prop("ConvertToLocalTime", &T::FConvertToLocalTime).Default(false);
    p.Prop("StoredProcedureName", &T::FStoredProcedureName);
    p.Prop("StoredProcedureHeadersName", &T::FStoredProcedureHeadersName);
    p.Prop("StoredProcedureNames", &T::FStoredProcedureNames);
}

TDataProviderMssqlStoredProcedureData::TDataProviderMssqlStoredProcedureData() = default;

void TDataProviderMssqlStoredProcedureData::AssignTo(TPersistent& Dest) const
{
    // Between two objects of this class only the fields declared here are copied: the base's
    // AssignTo is not called, so the destination keeps its own connection settings.
    if (auto* d = dynamic_cast<TDataProviderMssqlStoredProcedureData*>(&Dest)) {
        d->FAvailVars = FAvailVars;
        d->FConvertToLocalTime = FConvertToLocalTime;
        d->FStoredProcedureNames = FStoredProcedureNames;
        d->FStoredProcedureName = FStoredProcedureName;
        d->FStoredProcedureHeadersName = FStoredProcedureHeadersName;
        return;
    }
    TDataProviderBaseMsSql::AssignTo(Dest);
}

namespace {
QString MessageOf(const std::exception& e)
{
    if (auto* k = dynamic_cast<const Exception*>(&e)) return k->Message();
    return QString::fromUtf8(e.what());
}
}  // namespace

bool TDataProviderMssqlStoredProcedureData::GetList(const QString& Host, const QString& Name, const QString& User,
                                                    const QString& Pass, const QString& StoredProcedureHeadersName,
                                                    QString& Emsg)
{
    Emsg.clear();
    try {
        // The arguments are used, not the stored settings. A failed connection leaves FAvailVars
        // as it was; a failing query leaves it empty, as GetAccessNames clears it first. The flag
        // is false because no times are read.
        TMssqlStoredProcedureSQLHandler h(Host, Name, User, Pass, ProjectTimeZone(), false);
        h.GetAccessNames(StoredProcedureHeadersName, &FAvailVars);
        return true;
    } catch (const std::exception& e) {
        Emsg = MessageOf(e);
        return false;
    }
}

bool TDataProviderMssqlStoredProcedureData::GetStoredProcedureNames(const QString& Host, const QString& Name,
                                                                    const QString& User, const QString& Pass,
                                                                    QString& Emsg)
{
    try {
        TMssqlStoredProcedureSQLHandler h(Host, Name, User, Pass, ProjectTimeZone(), false);
        h.GetProcdureNames(&FStoredProcedureNames);
        return true;
    } catch (const std::exception& e) {
        // Set only here: after a success Emsg may still hold an earlier text, so the return value
        // decides.
        Emsg = MessageOf(e);
        return false;
    }
}

bool TDataProviderMssqlStoredProcedureData::ReadProviderData(TDateTime lStartTime, TDateTime lEndTime,
                                                               QString& Emsg)
{
    Emsg.clear();
    try {
        TMssqlStoredProcedureSQLHandler h(URL(), Database(), User(), Pass(), ProjectTimeZone(),
                                          FConvertToLocalTime);
        // One statement serves all items, so the period is read once however many series there
        // are.
        h.GetValuesFromAccessName(FStoredProcedureName, ProviderItems(), lStartTime, lEndTime);
    } catch (const std::exception& e) {
        Emsg = MessageOf(e);
    }
    return Emsg.isEmpty();
}

void RegisterStoredProcedureProvider()
{
    RegisterClass(TDataProviderBaseMsSql::StaticClassInfo());
    RegisterClass(TDataProviderMssqlStoredProcedureData::StaticClassInfo());
    EnsureProviderKind(QString(), QStringLiteral("TDataProviderMssqlStoredProcedureForm"),
                       &TDataProviderMssqlStoredProcedureData::StaticClassInfo(),
                       QStringLiteral("MSSQL Stored Procedure database reader"), true);
}

}  // namespace kx
