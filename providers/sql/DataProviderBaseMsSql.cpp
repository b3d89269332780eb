/*
 * Supplies what the SQL Server providers share: the streamed connection settings, their copying, a
 * connection trial and the refusal of reserve market calls. The trial builds its own TMSSQLHandler
 * from the values passed in, so the stored settings neither influence it nor change. The two
 * reserve market methods are defaults, which TDataProviderDC overrides.
 */
#include "providers/sql/DataProviderBaseMsSql.h"

#include "providers/sql/MSSQLHandler.h"
#include "timeseries/ExtCondCalc.h"

#include <exception>

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TDataProviderBaseMsSql, TDataProviderBaseData)

void TDataProviderBaseMsSql::DeclareProperties(TPropertyDecl<TDataProviderBaseMsSql>& p)
{
    using T = TDataProviderBaseMsSql;
    p.Prop("URL", &T::FURL);
    p.Prop("Database", &T::FDatabase);
    p.Prop("User", &T::FUser);
    // Streamed through the sealed accessors, unlike the three plain fields above, so the clear
    // text of Pass() does not reach the stream.
    p.Prop("Pass", &T::PassSealed, &T::SetPassSealed);
}

TDataProviderBaseMsSql::TDataProviderBaseMsSql() = default;

void TDataProviderBaseMsSql::AssignTo(TPersistent& Dest) const
{
    // The cast also accepts derived providers; the password object is copied whole, without
    // unsealing it here.
    if (auto* d = dynamic_cast<TDataProviderBaseMsSql*>(&Dest)) {
        d->FURL = FURL;
        d->FDatabase = FDatabase;
        d->FUser = FUser;
        d->FPass = FPass;
        return;
    }
    TDataProviderBaseData::AssignTo(Dest);
}

TTZI TDataProviderBaseMsSql::ProjectTimeZone()
{
    if (TExtCondCalc* ext = GetExtCondCalc()) return ext->TimeZoneInfo();
    return TTZI{};
}

QString TDataProviderBaseMsSql::TestConnect(const QString& Host, const QString& Name, const QString& User,
                                            const QString& Pass)
{
    // Stays a failure until Connect returns true, because an empty result means success.
    QString result = QStringLiteral("Failed to connect");
    try {
        // Local to the try block, so its destructor ends the connection on success and on an
        // exception alike.
        TMSSQLHandler h(Host, Name, User, Pass, ProjectTimeZone());
        if (h.Connect()) result.clear();
    } catch (const Exception& e) {
        result = e.Message();
    } catch (const std::exception& e) {
        result = QString::fromUtf8(e.what());
    }
    return result;
}

bool TDataProviderBaseMsSql::UpdateReserveMarketData(uint32_t, TDateTime, TDateTime, const TPriceAmountDataList&,
                                                     QString& Emsg)
{
    Emsg = QStringLiteral("This SQL Server provider serves no reserve market");
    return false;
}

bool TDataProviderBaseMsSql::DeliverReserveMarketData(uint32_t, TDateTime, TDateTime, const TPriceAmountDataList&,
                                                      QString& Emsg)
{
    Emsg = QStringLiteral("This SQL Server provider serves no reserve market");
    return false;
}

}  // namespace kx
