// Series on SQL Server: the store of series (one table per provider item, TimeStamp and
// Value) and the two SCADA history readers (the Brumo views and the Tarsel log table).
#pragma once

#include "providers/sql/DataProviderBaseMsSql.h"
#include "providers/sql/MSSQLHandler.h"

#include <QtCore/QStringList>

namespace kx {

class TQelStoreSQLHandler : public TMSSQLHandler {
public:
    // Connects at once (raises when it cannot).
    TQelStoreSQLHandler(const QString& Host, const QString& Name, const QString& User, const QString& Pass,
                        const TTZI& iLocalTZI);
    // Makes the table of Id when the database has none of that name.
    void AddId(const QString& Id);
    void GetIds(QStringList& Ids);
    // The points of (DTStart, DTEnd] (oTV emptied first).
    void GetValuesFromId(const QString& Id, TDateTime DTStart, TDateTime DTEnd, TTimeValue& oTV);
    // Replaces the stored points of [DTStart, DTEnd] by iTV's, committed every 500 rows;
    // a failure rolls the open transaction back and raises.
    void SetValuesForId(const QString& Id, TDateTime DTStart, TDateTime DTEnd, const TTimeValue& iTV);

    static constexpr int RowsPerCommit = 500;
};

class TDataProviderQelStoreMsSql : public TDataProviderBaseMsSql {
    KX_STREAMED_CLASS(TDataProviderQelStoreMsSql)
public:
    TDataProviderQelStoreMsSql();
    bool ReadProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg) override;
    bool WriteDeliverData(uint32_t lDeliverUID, TDateTime lStartTime, TDateTime lEndTime, const TTimeValue& tv,
                          QString& Emsg) override;
    // The store's tables, with the connection values as typed; false with Emsg on an error.
    bool GetList(const QString& Host, const QString& Name, const QString& User, const QString& Pass,
                 QStringList& Ids, QString& Emsg);

protected:
    void AssignTo(TPersistent& Dest) const override;
};

class TSROSQLHandler : public TMSSQLHandler {
public:
    TSROSQLHandler(const QString& Host, const QString& Name, const QString& User, const QString& Pass,
                   const TTZI& iLocalTZI);
    void GetAccessNames(QStringList* Names);
    void GetValuesFromAccessName(const QString& AccessName, TDateTime DTStart, TDateTime DTEnd, TTimeValue& oTV);
};

class TSROTarselSQLHandler : public TMSSQLHandler {
public:
    TSROTarselSQLHandler(const QString& Host, const QString& Name, const QString& User, const QString& Pass,
                         const TTZI& iLocalTZI, bool ConvertToLocalTime);
    void GetAccessNames(QStringList* Names);
    void GetValuesFromAccessName(const QString& AccessName, TDateTime DTStart, TDateTime DTEnd, TTimeValue& oTV);

private:
    bool FConvertToLocalTime = false;
};

class TDataProviderBrumoSro : public TDataProviderBaseMsSql {
    KX_STREAMED_CLASS(TDataProviderBrumoSro)
public:
    TDataProviderBrumoSro();
    QStringList& AvailVars() { return FAvailVars; }
    const QStringList& AvailVars() const { return FAvailVars; }
    bool GetList(const QString& Host, const QString& Name, const QString& User, const QString& Pass, QString& Emsg);
    bool ReadProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg) override;

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    QStringList FAvailVars;
};

class TDataProviderSroTarsel : public TDataProviderBaseMsSql {
    KX_STREAMED_CLASS(TDataProviderSroTarsel)
public:
    TDataProviderSroTarsel();
    QStringList& AvailVars() { return FAvailVars; }
    const QStringList& AvailVars() const { return FAvailVars; }
    bool ConvertToLocalTime() const { return FConvertToLocalTime; }
    void SetConvertToLocalTime(bool Value) { StoreCalc(FConvertToLocalTime, Value); }
    bool GetList(const QString& Host, const QString& Name, const QString& User, const QString& Pass, QString& Emsg);
    bool ReadProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg) override;

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    QStringList FAvailVars;
    bool FConvertToLocalTime = false;
};

}  // namespace kx
