#include "providers/sql/MySqlProviders.h"

#include "providers/sql/DataProviderBaseMsSql.h"
#include "providers/sql/SqlHelpers.h"

#include <QtCore/QAtomicInteger>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

namespace kx {

namespace mysqlprov {

QAtomicInteger<quint64> GMySqlConnections;

QString Scrubbed(QString text, const QString& pass)
{
    if (pass.size() >= 3) text.replace(pass, QStringLiteral("***"));
    return text.trimmed();
}

}  // namespace mysqlprov

using namespace mysqlprov;

TMySQLHandler::TMySQLHandler(const QString& iDBHost, const QString& iDBPort, const QString& iDBName,
                             const QString& iDBUser, const QString& iDBPass, const QString& iDBClientDllPath,
                             const TTZI& iLocalTZI)
    : FDBHost(iDBHost), FDBPort(iDBPort), FDBPass(iDBPass), FDBUser(iDBUser), FDBName(iDBName),
      FDBClientDllPath(iDBClientDllPath), FLocalTZI(iLocalTZI)
{
    FConnectionName = QStringLiteral("kx_mysql_%1").arg(GMySqlConnections.fetchAndAddRelaxed(1));
    FConnection = std::make_unique<QSqlDatabase>(QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), FConnectionName));
}

TMySQLHandler::~TMySQLHandler()
{
    Disconnect();
    FConnection.reset();
    QSqlDatabase::removeDatabase(FConnectionName);
}

bool TMySQLHandler::Connect()
{
    const QString unable = QStringLiteral("Unable to connect to database: %1").arg(FDBHost);
    if (!FConnection->isValid()) throw EMSSQLError(unable + QStringLiteral(": the MySQL driver is not installed"));
    FConnection->setHostName(FDBHost);
    if (!FDBPort.trimmed().isEmpty()) {
        bool ok = false;
        const int port = FDBPort.trimmed().toInt(&ok);
        if (!ok || port <= 0 || port > 65535) throw EMSSQLError(unable + QStringLiteral(": the port is not a number"));
        FConnection->setPort(port);
    }
    FConnection->setDatabaseName(FDBName);
    FConnection->setUserName(FDBUser);
    FConnection->setPassword(FDBPass);
    FConnection->setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=15;MYSQL_OPT_READ_TIMEOUT=%1;"
                                                  "MYSQL_OPT_WRITE_TIMEOUT=%1")
                                       .arg(ReadWriteTimeoutSeconds));
    if (!FConnection->open()) {
        const QSqlError e = FConnection->lastError();
        QString reason = e.databaseText().trimmed();
        if (reason.isEmpty()) reason = e.driverText().trimmed();
        throw EMSSQLError(reason.isEmpty() ? unable : unable + QStringLiteral(": ") + Scrubbed(reason, FDBPass));
    }
    if (!FConnection->isOpen()) throw EMSSQLError(unable);
    return true;
}

bool TMySQLHandler::Disconnect()
{
    if (FConnection && FConnection->isOpen()) FConnection->close();
    return !(FConnection && FConnection->isOpen());
}

QSqlQuery TMySQLHandler::NewQuery() const
{
    QSqlQuery q(*FConnection);
    q.setForwardOnly(true);
    // DECIMAL columns come as doubles, as every reader here takes them.
    q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    return q;
}

QString TMySQLHandler::QuoteIdentifier(const QString& name)
{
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
    Names->clear();
    QSqlQuery q = NewQuery();
    if (!q.exec(QStringLiteral("SHOW COLUMNS FROM Ovnik_Ostevad.Historik;"))) SqlFail(q);
    const int c = q.record().indexOf(QStringLiteral("Field"));
    if (c < 0) throw EMSSQLError(QStringLiteral("The result has no column Field"));
    while (q.next()) {
        const QString f = q.value(c).toString();
        if (f == QLatin1String("TimeStamp") || f == QLatin1String("ID")) continue;  // letter case counts
        *Names << f;
    }
}

void TSROOvnikMySQLHandler::GetValuesFromAccessName(const QString& AccessName, TDateTime DTStart, TDateTime DTEnd,
                                                    TTimeValue& oTV)
{
    oTV.Clear();
    QSqlQuery q = NewQuery();
    // The signal's column is a quoted identifier, the two dates are bound.
    if (!q.prepare(QStringLiteral("SELECT `TimeStamp`, %1 FROM `Ovnik_Ostevad`.`Historik` WHERE `TimeStamp` >= ? AND "
                                  "`TimeStamp` <= ? ORDER BY `TimeStamp`")
                       .arg(QuoteIdentifier(AccessName))))
        SqlFail(q);
    q.addBindValue(SqlTimeParam(DateOf(DTStart)));
    q.addBindValue(SqlTimeParam(DateOf(DTEnd)));
    if (!q.exec()) SqlFail(q);
    while (q.next()) {
        if (q.value(1).isNull()) continue;
        TDateTime t = SqlColumnTime(q.value(0));
        if (FConvertToLocalTime) t = TMSSQLHandler::UtcToLocalTime(t, FLocalTZI);
        oTV.InsertTimeValue(t, q.value(1).toDouble());
    }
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
    p.Prop("Pass", &T::PassSealed, &T::SetPassSealed);
    p.Prop("DllPath", &T::FDllPath);
}

TDataProviderBaseMySql::TDataProviderBaseMySql() = default;

void TDataProviderBaseMySql::AssignTo(TPersistent& Dest) const
{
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
    return ListAccessNames(FAvailVars, Emsg, [&] {
        return TSROOvnikMySQLHandler(Host, Port, Name, User, Pass, DllPath, TDataProviderBaseMsSql::ProjectTimeZone(),
                                     false);
    });
}

bool TDataProviderSroOvnik::UpdateProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg)
{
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
