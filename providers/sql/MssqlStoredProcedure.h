// The stored-procedure provider: series from any SQL Server database offering a
// "headers" procedure (the names of the series, column COLUMN_NAME) and a values
// procedure (@start_time, @end_time in Unix seconds and @field_names; a column
// UnixTimestamp and one column per series).
#pragma once

#include "providers/sql/DataProviderBaseMsSql.h"
#include "providers/sql/MSSQLHandler.h"

#include <QtCore/QStringList>

namespace kx {

class TMssqlStoredProcedureSQLHandler : public TMSSQLHandler {
public:
    // Connects at once (raises when it cannot).
    TMssqlStoredProcedureSQLHandler(const QString& Host, const QString& Name, const QString& User,
                                    const QString& Pass, const TTZI& iLocalTZI, bool ConvertToLocalTime);

    // The user's stored procedures, without the server tools' diagram procedures.
    void GetProcdureNames(QStringList* Names);
    // COLUMN_NAME of every row of the procedure run without arguments.
    void GetAccessNames(const QString& StoredProcedureName, QStringList* Names);
    // Empties the items' series and fills them from the values procedure for the period.
    void GetValuesFromAccessName(const QString& StoredProcedureName, TDataProviderItems& ProviderItems,
                                 TDateTime DTStart, TDateTime DTEnd);

    static constexpr int CommandTimeoutSeconds = 300;

private:
    bool FConvertToLocalTime = false;
};

class TDataProviderMssqlStoredProcedureData : public TDataProviderBaseMsSql {
    KX_STREAMED_CLASS(TDataProviderMssqlStoredProcedureData)
public:
    TDataProviderMssqlStoredProcedureData();

    QStringList& AvailVars() { return FAvailVars; }
    const QStringList& AvailVars() const { return FAvailVars; }
    bool ConvertToLocalTime() const { return FConvertToLocalTime; }
    void SetConvertToLocalTime(bool Value) { StoreCalc(FConvertToLocalTime, Value); }
    const QString& StoredProcedureName() const { return FStoredProcedureName; }
    void SetStoredProcedureName(const QString& Value) { StoreCalc(FStoredProcedureName, Value); }
    const QString& StoredProcedureHeadersName() const { return FStoredProcedureHeadersName; }
    void SetStoredProcedureHeadersName(const QString& Value) { StoreCalc(FStoredProcedureHeadersName, Value); }
    QStringList& StoredProcedureNames() { return FStoredProcedureNames; }
    const QStringList& StoredProcedureNames() const { return FStoredProcedureNames; }

    // Fills AvailVars from the headers procedure (cleared first); false with Emsg set on
    // an error.
    bool GetList(const QString& Host, const QString& Name, const QString& User, const QString& Pass,
                 const QString& StoredProcedureHeadersName, QString& Emsg);
    // Fills StoredProcedureNames; false with Emsg set on an error (Emsg is not cleared).
    bool GetStoredProcedureNames(const QString& Host, const QString& Name, const QString& User,
                                 const QString& Pass, QString& Emsg);
    bool ReadProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg) override;

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    QStringList FAvailVars;
    bool FConvertToLocalTime = false;
    QString FStoredProcedureName;
    QString FStoredProcedureHeadersName;
    QStringList FStoredProcedureNames;
};

// Streaming and the provider register entry (the providers' start-up calls it; a second
// call adds nothing).
void RegisterStoredProcedureProvider();

}  // namespace kx
