/*
 * Builds and clears away the project that the storage tests run in. SetUp fills the global
 * settings, service hooks and unit registers, and TearDown empties them again, so that no test
 * sees the state of another. In between, AddAlternative creates a project with its folders below
 * the root and makes it the current one, and the other helpers hang sites and storages below those
 * folders. The registers are refreshed after nodes are added, because lookups go through them. Two
 * free functions turn an object into stream bytes and back.
 */
#include "tests/units/StoragesFixture.h"

#include <algorithm>

#include "document/NeighbourServices.h"
#include "document/ObjectStreaming.h"
#include "document/ProjectIDDataCalc.h"
#include "formula/FormulaCalc.h"
#include "formula/KXArtExpression.h"
#include "foundation/QELDialogsImpl.h"
#include "foundation/axsDialogs.h"
#include "sites/FuelsData.h"
#include "sites/SitesServices.h"
#include "sites/SitesUnits.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "units/UnitsRegister.h"

#include "tests/support/ProjectServices.h"

namespace kx::test {

void StoragesProject::SetUp()
{
    auto settings = std::make_unique<TSettings>();
    settings->euFuelStr = settings->euHeatStr = settings->euElectricityStr = QStringLiteral("MWh");
    settings->euCoolingStr = settings->euProcHeatStr = QStringLiteral("MWh");
    settings->puHeatStr = settings->puElectricityStr = QStringLiteral("MW");
    settings->tuTemperatureStr = QStringLiteral("Celsius");
    settings->vuVolumeStr = QStringLiteral("CubicMeters");
    settings->duLargeStr = QStringLiteral("Meters");
    settings->duSmallStr = QStringLiteral("Millimeters");
    settings->CuConductivityStr = QStringLiteral("W/(m*K)");
    SetSettings(std::move(settings));
    ResetProjectServices();
    // The hooks are emptied before the one below is set; in the other order the formula hook would
    // be lost.
    SitesServices() = {};
    RegisterSitesUnits();
    RegisterUnitsUnits();
    SitesServices().CreateVariableListExternCond = [](TKXArtExpression& E) {
        if (TExtCondCalc* c = GetExtCondCalc()) c->SetupFormularsWeather2(E);
        E.AddUserFunction(QStringLiteral("RAMP"), 1, [](TFormulaCalc& c) {
            TKXArtExpression* e = TKXArtExpression::Of(c);
            double t = c.ItemN(0);
            // An argument of 0 means the time the expression is being evaluated for. RAMP of 31
            // March 2024 gives 3, of 1 April 5.
            if (t == 0 && e) t = e->EvalTime();
            return NumberItem(t < EncodeDate(2024, 4, 1) ? 3.0 : 5.0);
        });
    };
}

void StoragesProject::TearDown()
{
    // The current project is cleared before the list frees it, so that the global pointer never
    // refers to a freed project.
    SetCurrentKVMain(nullptr);
    KVMainList().Clear();
    FinalizeUnitsUnits();
    FinalizeSitesUnits();
    ClearRootDataCBs();
    NeighbourServices() = {};
    SitesServices() = {};
    UnregisterQELDialogsImpl();
    THeadlessDialogs::Clear();
    SetSettings(nullptr);
}

namespace {
// Returns the folder with this base ID and adds it when it is not there, so that repeated calls,
// as from AddSite, share one folder.
TKVSubData& StorageRootNode(TKVMain& M, const char* DataClass, int32_t BaseId)
{
    if (TKVSubData* n = M.SubDataById(BaseId)) return *n;
    auto& node = static_cast<TKVSubData&>(M.Root().AddItem());
    node.SetDataClassName(QString::fromLatin1(DataClass));
    node.SetBaseID(BaseId);
    return node;
}
}  // namespace

StoragesProject::TStorageAlt StoragesProject::AddAlternative()
{
    // The members are plain pointers into the project, which the global list owns. They hold until
    // TearDown clears that list.
    TStorageAlt a;
    a.Main = &KVMainList().Add();
    SetCurrentKVMain(a.Main);
    a.Pid = static_cast<TProjectID*>(StorageRootNode(*a.Main, "TProjectID", ridProjectIDCalc).BaseData());
    a.Pid->SetOperationModuleSelected(true);
    auto* ext = static_cast<TExtCond*>(StorageRootNode(*a.Main, "TExtCond", ridExtCondCalc).BaseData());
    ext->SetCalcStart(EncodeDate(2024, 1, 1));
    ext->SetCalcEnd(EncodeDate(2025, 1, 1));
    TKVSubData& fuels = StorageRootNode(*a.Main, "TKVBaseData", ridFuelDataCalc);
    const char* names[] = {"Heat", "Process heat", "Cooling", "Electricity"};
    // The IDs run in step with the names: 100 is "Heat" and 103 "Electricity". A wider range needs
    // as many names, or the index leaves the array.
    for (uint32_t id = 100; id <= 103; ++id) {
        auto& node = static_cast<TKVSubData&>(fuels.SubData().AddItem());
        node.SetDataClassName(QStringLiteral("TFuels"));
        node.BaseData()->SetDataName(QString::fromLatin1(names[id - 100]));
        node.BaseData()->SetUniqueID(id);
    }
    a.Storages = &StorageRootNode(*a.Main, "TKVBaseData", ridStorageDataCalc);
    a.Refresh();
    AddSite(a, QStringLiteral("Site 1"));
    return a;
}

TKVBaseData& StoragesProject::AddSite(TStorageAlt& A, const QString& Name)
{
    TKVSubData& root = StorageRootNode(*A.Main, "TSitedata", ridSitesDataCalc);
    auto& node = static_cast<TKVSubData&>(root.SubData().AddItem());
    node.SetDataClassName(QStringLiteral("TSitedata"));
    node.BaseData()->SetDataName(Name);
    // The register is updated after the name is set, so that it picks up the finished site.
    A.Refresh();
    return *node.BaseData();
}

TKVBaseData& StoragesProject::AddStorageNode(TStorageAlt& A, const char* DataClass, const QString& Name)
{
    auto& node = static_cast<TKVSubData&>(A.Storages->SubData().AddItem());
    node.SetDataClassName(QString::fromLatin1(DataClass));
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns a reference.
    EXPECT_NE(node.BaseData(), nullptr) << DataClass;
    node.BaseData()->SetDataName(Name);
    return *node.BaseData();
}

QByteArray StorageStreamBytes(TPersistent& Obj)
{
    TMemoryStream s;
    WriteObjectToStream(s, Obj);
    return s.Bytes();
}

void StorageReadBytes(const QByteArray& Bytes, TPersistent& Obj)
{
    TMemoryStream in(Bytes);
    // The list is shared by all reads, so names left from an earlier one would fail the check
    // below.
    UnknownDataFields().clear();
    ReadObjectFromStream(in, Obj, true);
    EXPECT_TRUE(UnknownDataFields().isEmpty()) << UnknownDataFields().join(", ").toStdString();
}

}  // namespace kx::test
