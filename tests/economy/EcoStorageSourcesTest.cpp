// The storages object as the economy's formulas see it once the units are registered:
// storages with their carrier, inlet and outlet series and efficiencies, and their
// names as constants.
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "economy/EcoCalcSources.h"
#include "economy/EconomyServices.h"
#include "economy/EconomyUnits.h"
#include "formula/KXArtExpression.h"
#include "sites/SitesUnits.h"
#include "tests/support/TestSupport.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondServices.h"
#include "units/StStorageFuelData.h"
#include "units/UnitsRegister.h"

namespace kx::test {
namespace {

// Adds a node directly under the project root, the place for the blocks that the calculation units
// work on. The tree owns the node, so the returned reference ends with the project.
TKVSubData& AddEcoStorageRoot(TKVMain& M, const char* DataClass, int32_t BaseId)
{
    auto& node = static_cast<TKVSubData&>(M.Root().AddItem());
    node.SetDataClassName(QString::fromLatin1(DataClass));
    node.SetBaseID(BaseId);
    return node;
}

TEST(EcoStorageSources, StoragesReachThePaymentFormulas)
{
    // Settings, class registrations, the project list and the service tables are process-wide, so
    // everything is set up before a project exists, and whatever an earlier test left in the list
    // and the callbacks is cleared.
    SetSettings(std::make_unique<TSettings>());
    RegisterSubDataClasses();
    RegisterExtCondClasses();
    RegisterProjectIDDataUnit();
    SetCurrentKVMain(nullptr);
    KVMainList().Clear();
    ClearRootDataCBs();
    RegisterProjectIDCalcUnit();
    RegisterExtCondCalcUnit();
    RegisterSitesUnits();
    RegisterUnitsUnits();
    // Emptied after the units are registered and before the economy is, so the storage source
    // asked for below has to come from RegisterEconomyUnits.
    EconomyServices() = TEconomyServices{};
    RegisterEconomyUnits();
    {
        TKVMain& m = KVMainList().Add();
        SetCurrentKVMain(&m);
        AddEcoStorageRoot(m, "TProjectID", ridProjectIDCalc);
        TKVSubData& storages = AddEcoStorageRoot(m, "TKVBaseData", ridStorageDataCalc);
        auto& node = static_cast<TKVSubData&>(storages.SubData().AddItem());
        node.SetDataClassName(QStringLiteral("TStStorageFuelData"));
        // The cast holds only because the class name was set first; it decides which data object
        // the node carries.
        auto& s = static_cast<TStStorageFuelData&>(*node.BaseData());
        s.SetDataName(QStringLiteral("Big battery"));
        s.Initialize(5);
        s.SetInletEfficiency(90);
        // Has to follow the adding of the storage, as this is when the calculation objects take up
        // the nodes of the tree.
        m.RootDataRegister().UpdateInternalData(0, 0);
        // The arrays need their size before SetAInput can store a value in them.
        s.InitializeResultArray(12);
        s.SetAInput(0, EncodeDate(2024, 1, 1), 4);

        const IEcoStorageSource* src = EconomyServices().StorageSource(m);
        ASSERT_NE(src, nullptr);
        ASSERT_EQ(src->Items().size(), 1u);
        uint32_t fuel = 0;
        bool fuelStorage = false;
        EXPECT_TRUE(src->Storage(s.UniqueID(), fuel, fuelStorage));
        EXPECT_EQ(fuel, 103u);
        EXPECT_TRUE(fuelStorage);
        // The id plus one belongs to no storage, which gives false.
        EXPECT_FALSE(src->Storage(s.UniqueID() + 1, fuel, fuelStorage));
        // Compares pointers: the source hands out the storage's own series, not a copy, and null
        // for an index without one.
        EXPECT_EQ(src->FlowSeries(s.UniqueID(), 0, true), s.GetAInputTimeSeries(0));
        EXPECT_EQ(src->FlowSeries(s.UniqueID(), 5, true), nullptr);
        EXPECT_EQ(src->InletEfficiency(s.UniqueID()), 90);

        TKXArtExpression e;
        EconomyServices().StorageFunctionsToEconomy(e);
        // The constant is found although its case differs from the data name, and its value is the
        // storage's id.
        EXPECT_EQ(e.ComputeStrN(QStringLiteral("BIG BATTERY")), double(s.UniqueID()));
    }
    SetCurrentKVMain(nullptr);
    KVMainList().Clear();
    FinalizeEconomyUnits();
    FinalizeUnitsUnits();
    FinalizeSitesUnits();
    ClearRootDataCBs();
    ExtCondServices() = TExtCondServices{};
    EconomyServices() = TEconomyServices{};
    SetSettings(nullptr);
}

}  // namespace
}  // namespace kx::test
