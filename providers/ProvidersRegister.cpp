/*
 * Brings the concrete providers into the program by calling their registration functions one after
 * another in a fixed order. The weather file's function, for example, registers its class first
 * and then its provider kind.
 */
#include "providers/ProvidersRegister.h"

#include "providers/files/DataProviderDMIFile.h"
#include "providers/files/DataProviderEnforFile.h"
#include "providers/files/DataProviderQelStoreFile.h"
#include "providers/files/DataProviderQorn.h"
#include "providers/files/DataProviderTermisFile.h"
#include "providers/files/DataProviderQelStoreSqlite.h"
#include "providers/sql/DCSQLHandler.h"
#include "providers/sql/MssqlStoredProcedure.h"
#include "providers/web/DataProviderQelDkPrices.h"
#include "providers/web/DataProviderQelPlantData.h"
#include "providers/web/DcWsProvider.h"
#include "providers/web/DataProviderNEAS.h"
#include "providers/web/DataProviderVolue.h"
#include "providers/web/DataProviderMK.h"
#include "providers/web/DataProviderEnergiDk.h"

namespace kx {

// A new provider unit needs its call added here to be registered by this step; an exception from
// one call leaves the later ones unregistered.
void RegisterProviderUnits()
{
    RegisterSqliteStoreProvider();
    RegisterFileStoreProvider();
    RegisterQornProvider();
    RegisterTermisFileProvider();
    RegisterEnforFileProvider();
    RegisterDMIFileProvider();
    RegisterStoredProcedureProvider();
    RegisterQelDkPricesProvider();
    RegisterQelPlantDataProvider();
    RegisterDcWebProvider();
    RegisterDatabaseProviders();
    RegisterNEASProvider();
    RegisterVolueProvider();
    RegisterMKProvider();
    RegisterEnergiDkProvider();
}

// Does nothing: no registration is taken back here.
void FinalizeProviderUnits()
{
}

}  // namespace kx
