/*
 * Builds small project trees for calculation tests and isolates each test from global state. SetUp
 * registers the classes and empties the global lists, services and hooks; TearDown empties them
 * again and puts back what SetUp displaced. In between, a test calls AddAlternative first and
 * hangs further nodes on the result. The references and pointers handed out belong to the trees in
 * KVMainList, so they end with TearDown.
 */
#include "tests/timeseries/ExtCondCalcFixture.h"

#include "document/ProjectIDData.h"

namespace kx::test {

KX_DEFINE_PERSISTENT_CLASS(TKVDataGroup, TKVBaseData)

void ExtCondProject::SetUp()
{
    FSavedFormat = FormatSettings();
    RegisterSubDataClasses();
    RegisterExtCondClasses();
    RegisterProjectIDDataUnit();
    // The started program's own group class (same name) gives way while the test runs.
    FForeignGroup = GetClass(QStringLiteral("TKVDataGroup"));
    // Null means there is nothing to put back: either no class had the name, or it was already
    // this one.
    if (FForeignGroup == &TKVDataGroup::StaticClassInfo()) FForeignGroup = nullptr;
    if (FForeignGroup) UnRegisterClass(*FForeignGroup);
    RegisterClass(TKVDataGroup::StaticClassInfo());
    // The current project is unset before the list is cleared, so that it does not point at a
    // destroyed entry.
    SetCurrentKVMain(nullptr);
    KVMainList().Clear();
    ExtCondServices() = {};
    NeighbourServices() = {};
    KVMainHooks() = {};
    DataTreeObservers() = {};
    ClearRootDataCBs();
    // Registered after the resets above, which would wipe anything these calls install there.
    RegisterProjectIDCalcUnit();
    RegisterExtCondCalcUnit();
}

void ExtCondProject::TearDown()
{
    SetCurrentKVMain(nullptr);
    KVMainList().Clear();
    ClearRootDataCBs();
    ExtCondServices() = {};
    NeighbourServices() = {};
    KVMainHooks() = {};
    DataTreeObservers() = {};
    // The started program registers a group class of its own under the same name.
    UnRegisterClass(TKVDataGroup::StaticClassInfo());
    // Only now is the shared name free again for the displaced class.
    if (FForeignGroup) RegisterClass(*FForeignGroup);
    SetFormatSettings(FSavedFormat);
}

TKVSubData& ExtCondProject::AddNode(TKVSubData& Parent, const char* DataClassName, const QString& Name)
{
    auto& sd = static_cast<TKVSubData&>(Parent.SubData().AddItem());
    // The class name has to be set before BaseData() is used. AddSeries and AddIndex dereference
    // that data unchecked, so their classes must be registered.
    sd.SetDataClassName(QString::fromLatin1(DataClassName));
    if (sd.BaseData()) sd.BaseData()->SetDataName(Name);
    return sd;
}

ExtCondProject::TAlt ExtCondProject::AddAlternative(bool WithGroups)
{
    TAlt a;
    a.Main = &KVMainList().Add();
    // The newest alternative becomes the current one; a test with several must switch back itself.
    SetCurrentKVMain(a.Main);
    a.Ext = &static_cast<TKVSubData&>(a.Main->Root().AddItem());
    a.Ext->SetDataClassName(QStringLiteral("TExtCond"));
    a.Ext->SetBaseID(ridExtCondCalc);
    // Series, Functions and Indexes are assigned only here, and AddIndex needs Indexes, so it
    // works only on an alternative made with groups.
    if (WithGroups) {
        a.Series = &AddNode(*a.Ext, "TExtCondSubDataTimeSeries", QStringLiteral("Time series"));
        a.Functions = &AddNode(*a.Ext, "TExtCondSubDataTimeSeriesFunctions", QStringLiteral("Time series functions"));
        a.Indexes = &AddNode(*a.Ext, "TExtCondSubDataIndexes", QStringLiteral("Indexes"));
    }
    return a;
}

TProjectID& ExtCondProject::AddProjectID(TAlt& A, bool OperationModule)
{
    auto& node = static_cast<TKVSubData&>(A.Main->Root().AddItem());
    node.SetDataClassName(QStringLiteral("TProjectID"));
    node.SetBaseID(ridProjectIDCalc);
    auto& pid = *static_cast<TProjectID*>(node.BaseData());
    // Selects one of the two modules and leaves the other at its default.
    if (OperationModule) pid.SetOperationModuleSelected(true);
    else pid.SetInvestModuleSelected(true);
    return pid;
}

TExtCondWeather& ExtCondProject::AddSeries(TKVSubData& Group, const QString& Name, const QString& Symbol)
{
    auto& w = *static_cast<TExtCondWeather*>(AddNode(Group, "TExtCondWeather", Name).BaseData());
    w.SetSymbol(Symbol);
    return w;
}

TIndexData& ExtCondProject::AddIndex(TAlt& A, const QString& Name, const QString& Symbol)
{
    auto& i = *static_cast<TIndexData*>(AddNode(*A.Indexes, "TIndexData", Name).BaseData());
    i.Initialize(20);
    i.SetSymbol(Symbol);
    return i;
}

}  // namespace kx::test
