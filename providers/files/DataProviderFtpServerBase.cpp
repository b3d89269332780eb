/*
 * Keeps the server settings of the FTP file providers and puts them into a TFtpClient. A derived
 * class calls SetUpClient before it connects; ReadFromServer runs one update with another server
 * and login. Both reserve market calls only fail with the derived class's message.
 */
#include "providers/files/DataProviderFtpServerBase.h"

#include <typeinfo>

#include "providers/files/FtpClient.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TDataProviderFtpServerBase, TDataProviderBaseData)

void TDataProviderFtpServerBase::DeclareProperties(TPropertyDecl<TDataProviderFtpServerBase>& p)
{
    using T = TDataProviderFtpServerBase;
    p.Prop("URL", &T::FURL);
    p.Prop("UserName", &T::FUserName);
    // Streamed through the sealed form in both directions, not as the field itself.
    p.Prop("Password", &T::PasswordSealed, &T::SetPasswordSealed);
    p.Prop("Location", &T::FLocation);
    p.Prop("StartTime", &T::FStartTime);
    p.Prop("UseTls", &T::FUseTls).Default(false);
}

TDataProviderFtpServerBase::TDataProviderFtpServerBase()
{
    FUpdatable = false;
}

void TDataProviderFtpServerBase::AssignTo(TPersistent& Dest) const
{
    // The exact class is compared, so a provider of a sibling class goes to the base's copy
    // instead.
    if (typeid(Dest) == typeid(*this)) {
        auto& d = static_cast<TDataProviderFtpServerBase&>(Dest);
        d.FLocation = FLocation;
        d.FStartTime = FStartTime;
        return;
    }
    TDataProviderBaseData::AssignTo(Dest);
}

void TDataProviderFtpServerBase::SetUpClient(TFtpClient& Ftp, const QString& Host) const
{
    Ftp.SetHost(Host);
    Ftp.SetUserName(FUserName);
    Ftp.SetPassword(FPassword.Clear());
    Ftp.SetPassive(true);
    Ftp.SetRequireTls(FUseTls);
    Ftp.SetCaFile(FCaFile);
}

void TDataProviderFtpServerBase::ReadFromServer(const QString& lUrl, const QString& lUsername, const QString& lPassword)
{
    // Its destructor runs on a normal return and on an exception alike. The fields are set
    // directly, so the swap does not pass through the setters' StoreCalc.
    struct TRestore {
        TDataProviderFtpServerBase* P;
        QString Url, User;
        TProviderSecret Pass;
        ~TRestore()
        {
            P->FURL = Url;
            P->FUserName = User;
            P->FPassword = Pass;
        }
    } restore{this, FURL, FUserName, FPassword};
    FURL = lUrl;
    FUserName = lUsername;
    FPassword.SetClear(lPassword);
    QString emsg;
    // Only a failure with a message raises; a false with an empty one returns quietly.
    if (!UpdateProviderData(0, 0, emsg) && !emsg.isEmpty()) throw Exception(emsg);
}

bool TDataProviderFtpServerBase::UpdateReserveMarketData(uint32_t, TDateTime, TDateTime, const TPriceAmountDataList&,
                                                         QString& Emsg)
{
    Emsg = NoReserveMarketMessage();
    return false;
}

bool TDataProviderFtpServerBase::DeliverReserveMarketData(uint32_t, TDateTime, TDateTime, const TPriceAmountDataList&,
                                                          QString& Emsg)
{
    Emsg = NoReserveMarketMessage();
    return false;
}

}  // namespace kx
