// MySQL: the connection (Qt Sql's QMYSQL driver, which loads the client library itself),
// the base provider with its connection settings and test, and the town plant's SCADA
// history, one wide table "Historik" in the database "Ovnik_Ostevad" with a column per
// signal.
#pragma once

#include "foundation/QELTimeZoneRules.h"
#include "trading/providers/DataProviderBase.h"

#include <QtCore/QStringList>
#include <QtSql/QSqlDatabase>

#include <functional>
#include <memory>

class QSqlQuery;

namespace kx {

class TSqlConnectionThread;

class TMySQLHandler {
public:
    TMySQLHandler(const QString& iDBHost, const QString& iDBPort, const QString& iDBName, const QString& iDBUser,
                  const QString& iDBPass, const QString& iDBClientDllPath, const TTZI& iLocalTZI);
    virtual ~TMySQLHandler();
    TMySQLHandler(const TMySQLHandler&) = delete;
    TMySQLHandler& operator=(const TMySQLHandler&) = delete;

    // Raises "Unable to connect to database: <host>" with the driver's reason (never the
    // password) when the connection does not open.
    bool Connect();
    bool Disconnect();
    // Seconds a read or a write on an open connection may wait for the server before it fails.
    static inline int ReadWriteTimeoutSeconds = 60;
    // A name as a MySQL identifier in backticks (a backtick in it doubled).
    static QString QuoteIdentifier(const QString& name);

protected:
    // Runs Call with the connection where the driver's calls belong: on the connection's
    // own thread, while the window waits with the status and its Abort (which breaks the
    // connection off and raises "... aborted by the user"). Call may outlive an aborted
    // wait: it captures by value what it reads and writes.
    void RunOnConnection(const std::function<void(QSqlDatabase&)>& Call);
    // A forward-only query on Db whose DECIMAL columns come as doubles.
    static QSqlQuery NewQuery(QSqlDatabase& Db);

    QString FDBHost;
    QString FDBPort;
    QString FDBPass;
    QString FDBUser;
    QString FDBName;
    // Kept for stored projects: the driver finds its client library itself, so the
    // process's search path is left alone.
    QString FDBClientDllPath;
    TTZI FLocalTZI;

private:
    std::unique_ptr<TSqlConnectionThread> FThread;
};

class TSROOvnikMySQLHandler : public TMySQLHandler {
public:
    // Connects at once (raises when it cannot).
    TSROOvnikMySQLHandler(const QString& Host, const QString& Port, const QString& Name, const QString& User,
                          const QString& Pass, const QString& DllPath, const TTZI& iLocalTZI, bool ConvertToLocalTime);
    // The table's columns but "TimeStamp" and "ID", in table order.
    void GetAccessNames(QStringList* Names);
    // The column's values from the start date to the end date (both at midnight, both
    // included).
    void GetValuesFromAccessName(const QString& AccessName, TDateTime DTStart, TDateTime DTEnd, TTimeValue& oTV);

private:
    bool FConvertToLocalTime = false;
};

class TDataProviderBaseMySql : public TDataProviderBaseData {
    KX_STREAMED_CLASS(TDataProviderBaseMySql)
public:
    TDataProviderBaseMySql();

    const QString& URL() const { return FURL; }
    void SetURL(const QString& Value) { StoreCalc(FURL, Value); }
    const QString& PORT() const { return FPORT; }
    void SetPORT(const QString& Value) { StoreCalc(FPORT, Value); }
    const QString& Database() const { return FDatabase; }
    void SetDatabase(const QString& Value) { StoreCalc(FDatabase, Value); }
    const QString& User() const { return FUser; }
    void SetUser(const QString& Value) { StoreCalc(FUser, Value); }
    const QString& Pass() const { return FPass.Clear(); }
    void SetPass(const QString& Value) { StoreSecret(FPass, Value); }
    const QString& DllPath() const { return FDllPath; }
    void SetDllPath(const QString& Value) { StoreCalc(FDllPath, Value); }

    // Empty on success, else "Failed to connect" or the error's message.
    QString TestConnect(const QString& Host, const QString& Port, const QString& Name, const QString& User,
                        const QString& Pass, const QString& DllPath);

    // No reserve market here: they fail with a message and change nothing.
    bool UpdateReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                 const TPriceAmountDataList& PriceAmountData, QString& Emsg) override;
    bool DeliverReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                  const TPriceAmountDataList& PriceAmountData, QString& Emsg) override;

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    QString PassSealed() const { return FPass.Sealed(); }
    void SetPassSealed(const QString& Value) { FPass.SetSealed(Value); }

    QString FURL;
    QString FPORT;
    QString FDatabase;
    QString FUser;
    TProviderSecret FPass;
    QString FDllPath;
};

class TDataProviderSroOvnik : public TDataProviderBaseMySql {
    KX_STREAMED_CLASS(TDataProviderSroOvnik)
public:
    TDataProviderSroOvnik();
    QStringList& AvailVars() { return FAvailVars; }
    const QStringList& AvailVars() const { return FAvailVars; }
    bool ConvertToLocalTime() const { return FConvertToLocalTime; }
    void SetConvertToLocalTime(bool Value) { StoreCalc(FConvertToLocalTime, Value); }

    bool GetList(const QString& Host, const QString& Port, const QString& Name, const QString& User,
                 const QString& Pass, const QString& DllPath, QString& Emsg);
    bool ReadProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg) override;

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    QStringList FAvailVars;
    bool FConvertToLocalTime = false;
};

}  // namespace kx
