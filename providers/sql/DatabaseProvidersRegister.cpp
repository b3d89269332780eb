/*
 * Makes the database providers known in two steps: RegisterClass takes a class's info, then
 * EnsureProviderKind ties the same info to a form name and a display name. Each concrete provider
 * goes through both steps, class first.
 */
#include "providers/sql/DCSQLHandler.h"
#include "providers/sql/MySqlProviders.h"
#include "providers/sql/SqlServerSeries.h"

#include "trading/providers/DataProviderFileLineReader.h"

namespace kx {

// The kinds' names become the new items' names, so they hold only what a data name may
// (letters, digits, blanks, "." and "_").
void RegisterDatabaseProviders()
{
    // Registered as a class only: the base gets no provider kind, so this function adds no entry
    // for it.
    RegisterClass(TDataProviderBaseMsSql::StaticClassInfo());
    RegisterClass(TDataProviderDC::StaticClassInfo());
    // The form is named by a string, so the compiler does not catch a misspelling or a renamed
    // form.
    EnsureProviderKind(QString(), QStringLiteral("TDataProviderDCForm"), &TDataProviderDC::StaticClassInfo(),
                       QStringLiteral("DC SQL Server"), true);
    RegisterClass(TDataProviderQelStoreMsSql::StaticClassInfo());
    EnsureProviderKind(QString(), QStringLiteral("TDataProviderQelStoreMsSqlForm"),
                       &TDataProviderQelStoreMsSql::StaticClassInfo(), QStringLiteral("SQL Server store"), true);
    RegisterClass(TDataProviderBrumoSro::StaticClassInfo());
    EnsureProviderKind(QString(), QStringLiteral("TDataProviderBrumoSroForm"), &TDataProviderBrumoSro::StaticClassInfo(),
                       QStringLiteral("SCADA history Brumo SQL Server"), true);
    RegisterClass(TDataProviderSroTarsel::StaticClassInfo());
    EnsureProviderKind(QString(), QStringLiteral("TDataProviderSroTarselForm"),
                       &TDataProviderSroTarsel::StaticClassInfo(), QStringLiteral("SCADA history Tarsel SQL Server"),
                       true);
    // As with the SQL Server base, no kind follows; only the derived TDataProviderSroOvnik gets
    // one.
    RegisterClass(TDataProviderBaseMySql::StaticClassInfo());
    RegisterClass(TDataProviderSroOvnik::StaticClassInfo());
    EnsureProviderKind(QString(), QStringLiteral("TDataProviderSroOvnikForm"), &TDataProviderSroOvnik::StaticClassInfo(),
                       QStringLiteral("SCADA history Ovnik MySQL"), true);
}

}  // namespace kx
