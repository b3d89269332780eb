// The weather service's newest forecast file on its FTP server (names "a_b_yyyyMMddhh"):
// one line per quantity, values at hour offsets after a start hour. Read whole, whatever
// the period; not updatable.
#pragma once

#include "trading/providers/DataProviderBase.h"

namespace kx {

class TDataProviderDMIFile : public TDataProviderBaseData {
    KX_STREAMED_CLASS(TDataProviderDMIFile)
public:
    TDataProviderDMIFile();

    const QString& URL() const { return FURL; }
    void SetURL(const QString& Value) { FURL = Value; }
    const QString& UserName() const { return FUserName; }
    void SetUserName(const QString& Value) { FUserName = Value; }
    const QString& Password() const { return FPassword.Clear(); }
    void SetPassword(const QString& Value) { FPassword.SetClear(Value); }
    const QString& Location() const { return FLocation; }
    void SetLocation(const QString& Value) { FLocation = Value; }
    TDateTime StartTime() const { return FStartTime; }
    void SetStartTime(TDateTime Value) { FStartTime = Value; }
    // For a server that offers explicit TLS; not streamed (the test servers set it).
    void SetTls(bool Require, const QString& CaFile)
    {
        FRequireTls = Require;
        FCaFile = CaFile;
    }

    // Raises the FTP client's errors (server, login, transfer) to the caller.
    bool UpdateProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg) override;
    // The update with another server and login; the settings are put back and the result dropped.
    void ReadFromServer(const QString& lUrl, const QString& lUsername, const QString& lPassword);

    bool UpdateReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                 const TPriceAmountDataList& PriceAmountData, QString& Emsg) override;
    bool DeliverReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                  const TPriceAmountDataList& PriceAmountData, QString& Emsg) override;

    // Sets Location and StartTime from the file's first two lines.
    bool ReadWeatherFile(const QString& Path, TDateTime ServerTime, QString& Emsg);

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    QString PasswordSealed() const { return FPassword.Sealed(); }
    void SetPasswordSealed(const QString& Value) { FPassword.SetSealed(Value); }

    QString FURL;
    QString FUserName;
    TProviderSecret FPassword;
    QString FLocation;
    TDateTime FStartTime = 0;
    bool FRequireTls = false;
    QString FCaFile;
};

void RegisterDMIFileProvider();

}  // namespace kx
