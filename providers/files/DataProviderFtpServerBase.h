// The common part of the providers that fetch their files from a vendor's FTP server
// (the forecast vendor, the weather service): the server, the login, explicit TLS, the
// place and start time of the last file read, the read from another server, and no
// reserve market. Both providers stream these settings under the same keys in the same
// order, so they live here once.
#pragma once

#include "trading/providers/DataProviderBase.h"

namespace kx {

class TFtpClient;

class TDataProviderFtpServerBase : public TDataProviderBaseData {
    KX_STREAMED_CLASS(TDataProviderFtpServerBase)
public:
    // Not updatable: the periodic refreshes pass it by.
    TDataProviderFtpServerBase();

    const QString& URL() const { return FURL; }
    void SetURL(const QString& Value) { StoreCalc(FURL, Value); }
    const QString& UserName() const { return FUserName; }
    void SetUserName(const QString& Value) { StoreCalc(FUserName, Value); }
    const QString& Password() const { return FPassword.Clear(); }
    void SetPassword(const QString& Value) { StoreSecret(FPassword, Value); }
    const QString& Location() const { return FLocation; }
    void SetLocation(const QString& Value) { FLocation = Value; }
    TDateTime StartTime() const { return FStartTime; }
    void SetStartTime(TDateTime Value) { FStartTime = Value; }
    // Explicit TLS (AUTH TLS) on the control and data connections, the server's
    // certificate checked; stored only when on, so projects without it stream as before.
    bool UseTls() const { return FUseTls; }
    void SetUseTls(bool Value) { StoreCalc(FUseTls, Value); }
    // The one certificate to trust in place of the system's store (not stored: a server
    // of the outside world is checked against the system's store).
    void SetCaFile(const QString& Value) { FCaFile = Value; }

    // The update with another server and login; the settings are put back (also after an
    // error) and the result and message dropped.
    void ReadFromServer(const QString& lUrl, const QString& lUsername, const QString& lPassword);

    // No reserve market: false with a message.
    bool UpdateReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                 const TPriceAmountDataList& PriceAmountData, QString& Emsg) override;
    bool DeliverReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                  const TPriceAmountDataList& PriceAmountData, QString& Emsg) override;

protected:
    // Onto a provider of the same class: Location and StartTime only; else the base's copy.
    void AssignTo(TPersistent& Dest) const override;
    // The client set up with Host, the login, passive mode and TLS.
    void SetUpClient(TFtpClient& Ftp, const QString& Host) const;
    // "The ... serve(s) no reserve market".
    virtual QString NoReserveMarketMessage() const = 0;

    QString FLocation;
    TDateTime FStartTime = 0;

private:
    QString PasswordSealed() const { return FPassword.Sealed(); }
    void SetPasswordSealed(const QString& Value) { FPassword.SetSealed(Value); }

    QString FURL;
    QString FUserName;
    TProviderSecret FPassword;
    bool FUseTls = false;
    QString FCaFile;
};

}  // namespace kx
