// The base of the SQL Server providers: the four connection settings and the
// connection test of the set-up window.
#pragma once

#include "foundation/QELTimeZoneRules.h"
#include "trading/providers/DataProviderBase.h"

namespace kx {

class TDataProviderBaseMsSql : public TDataProviderBaseData {
    KX_STREAMED_CLASS(TDataProviderBaseMsSql)
public:
    TDataProviderBaseMsSql();

    const QString& URL() const { return FURL; }
    void SetURL(const QString& Value) { StoreCalc(FURL, Value); }
    const QString& Database() const { return FDatabase; }
    void SetDatabase(const QString& Value) { StoreCalc(FDatabase, Value); }
    const QString& User() const { return FUser; }
    void SetUser(const QString& Value) { StoreCalc(FUser, Value); }
    // The password in clear, for the connection only; it is stored sealed.
    const QString& Pass() const { return FPass.Clear(); }
    void SetPass(const QString& Value) { StoreSecret(FPass, Value); }

    // Opens and closes a connection with the values as typed; empty on success, else
    // "Failed to connect" or the error's message (never holding the password).
    QString TestConnect(const QString& Host, const QString& Name, const QString& User, const QString& Pass);

    // No reserve market here: they fail with a message and change nothing.
    bool UpdateReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                 const TPriceAmountDataList& PriceAmountData, QString& Emsg) override;
    bool DeliverReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                  const TPriceAmountDataList& PriceAmountData, QString& Emsg) override;

    // The project's time-zone record (all zero, UTC, without external conditions).
    static TTZI ProjectTimeZone();

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    QString PassSealed() const { return FPass.Sealed(); }
    void SetPassSealed(const QString& Value) { FPass.SetSealed(Value); }

    QString FURL;
    QString FDatabase;
    QString FUser;
    TProviderSecret FPass;
};

}  // namespace kx
