#include "units/UnitsRegister.h"

#include "units/ElectrolyzerData.h"
#include "units/HeatPumpData.h"
#include "units/HydroStorageData.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/NeighbourServices.h"
#include "sites/SitesServices.h"
#include "units/StStorageFuelData.h"
#include "units/StStorageInletOutletData.h"
#include "units/StStorageTempTopBottomData.h"
#include "units/StorageDataCalc.h"
#include "units/StorageLegacyConversion.h"

namespace kx {

namespace {

// Set while the storages' stand-in of the version conversion is installed.
bool StoragesConvertVersionInstalled = false;

void RegisterStorageUnits()
{
    // The general storage and the older classes that project files of earlier versions
    // name (read, then converted into general storages).
    RegisterClass(TStStorageFuelData::StaticClassInfo());
    RegisterClass(TStStorageHeatData::StaticClassInfo());
    RegisterClass(TStStorageCoolData::StaticClassInfo());
    RegisterClass(TStStorageProcHeatData::StaticClassInfo());
    RegisterClass(TStStorageHydroData::StaticClassInfo());
    RegisterClass(TStStorageBatteryData::StaticClassInfo());
    RegisterClass(TStStorageECarsData::StaticClassInfo());
    RegisterRootDataCB([] { return std::unique_ptr<TRootBaseData>(new TStorageDataCalc); });
    OnStoragePreSetData = {};
    OnStoragePostSetData = {};
    SitesServices().AnyInletOutStoreTimeSeriesPresent = [] {
        const TStorageDataCalc* calc = GetStorageDataCalc();
        return calc && calc->AnyInletOutStoreTimeSeriesPresent();
    };
    // Until the version conversion of the project is built, loading replaces the older
    // storages by general storages here; the conversion calls ConvertLegacyStorages.
    TNeighbourServices& ns = NeighbourServices();
    if (!ns.ConvertProjectVersion) {
        ns.ConvertProjectVersion = [](TKVSubData* Node, bool) {
            if (Node) {
                ConvertLegacyStorageNode(*Node);
                return;
            }
            const TKVMainList& list = KVMainList();
            for (int32_t a = 0; a < list.Count(); ++a) ConvertLegacyStorages(*list.Items(a));
        };
        StoragesConvertVersionInstalled = true;
    }
}

void FinalizeStorageUnits()
{
    OnStoragePreSetData = {};
    OnStoragePostSetData = {};
    SitesServices().AnyInletOutStoreTimeSeriesPresent = {};
    if (StoragesConvertVersionInstalled) NeighbourServices().ConvertProjectVersion = {};
    StoragesConvertVersionInstalled = false;
}

}  // namespace

void RegisterUnitsUnits()
{
    // Each item and calculation object of the folder registers its stream class,
    // factory and hooks here, in the order the program needs them.
    // The parts of a unit, streamed as its nested objects.
    RegisterClass(THydroStorageData::StaticClassInfo());
    RegisterClass(THeatPumpData::StaticClassInfo());
    RegisterClass(TElectrolyzerData::StaticClassInfo());
    RegisterStorageUnits();
}

void FinalizeUnitsUnits()
{
    FinalizeStorageUnits();
}

}  // namespace kx
