#include "providers/sql/DCSQLHandler.h"

#include "trading/providers/DataProviderFileLineReader.h"

namespace kx {

void RegisterDatabaseProviders()
{
    RegisterClass(TDataProviderBaseMsSql::StaticClassInfo());
    RegisterClass(TDataProviderDC::StaticClassInfo());
    EnsureProviderKind(QString(), QStringLiteral("TDataProviderDCForm"), &TDataProviderDC::StaticClassInfo(),
                       QStringLiteral("DC SQL Server"), true);
}

}  // namespace kx
