/*
 * Builds and takes down the global state that the site tests share, and fills it with projects.
 * SetUp installs settings and registers the units before a test runs; the helpers then add an
 * alternative, its root nodes and the items below them, and TearDown undoes this in a fixed order.
 * The references and pointers handed out point into the alternative, so they must not be used
 * after its list is cleared. The free functions move objects through memory streams and run Python
 * scripts.
 */
#include "tests/sites/SitesFixture.h"

#include "tests/support/SystemPython.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include "tests/support/ProjectServices.h"

namespace kx::test {

void SitesProject::SetUp()
{
    auto settings = std::make_unique<TSettings>();
    settings->euFuelStr = QStringLiteral("MWh");
    settings->euHeatStr = QStringLiteral("MWh");
    SetSettings(std::move(settings));
    ResetProjectServices();
    SitesServices() = {};
    RegisterSitesUnits();
}

void SitesProject::TearDown()
{
    // The current alternative is reset before the list is emptied, so that it does not go on
    // pointing at a removed entry.
    SetCurrentKVMain(nullptr);
    KVMainList().Clear();
    FinalizeSitesUnits();
    ClearRootDataCBs();
    NeighbourServices() = {};
    SitesServices() = {};
    UnregisterQELDialogsImpl();
    THeadlessDialogs::Clear();
    SetSettings(nullptr);
}

namespace {
// Callers cast the node's data without a check, so DataClass must name the very class they cast
// to.
TKVSubData& AddRootNode(TKVMain& M, const char* DataClass, int32_t BaseId)
{
    auto& node = static_cast<TKVSubData&>(M.Root().AddItem());
    node.SetDataClassName(QString::fromLatin1(DataClass));
    node.SetBaseID(BaseId);
    return node;
}
}  // namespace

SitesProject::TSitesAlt SitesProject::AddAlternative(TDateTime Start, TDateTime End)
{
    TSitesAlt a;
    a.Main = &KVMainList().Add();
    SetCurrentKVMain(a.Main);
    a.Pid = static_cast<TProjectID*>(AddRootNode(*a.Main, "TProjectID", ridProjectIDCalc).BaseData());
    a.Ext = static_cast<TExtCond*>(AddRootNode(*a.Main, "TExtCond", ridExtCondCalc).BaseData());
    a.Ext->SetCalcStart(Start);
    a.Ext->SetCalcEnd(End);
    a.Fuels = &AddRootNode(*a.Main, "TKVBaseData", ridFuelDataCalc);
    return a;
}

TFuels& SitesProject::AddFuel(TSitesAlt& A, const QString& Name)
{
    auto& node = static_cast<TKVSubData&>(A.Fuels->SubData().AddItem());
    // The class name comes first, because the data object fetched next depends on it.
    node.SetDataClassName(QStringLiteral("TFuels"));
    auto* fuel = static_cast<TFuels*>(node.BaseData());
    fuel->SetDataName(Name);
    return *fuel;
}

TKVSubData& SitesProject::AddItemNode(TSitesAlt& A, int32_t BaseId, const char* DataClass, const QString& Name)
{
    TKVSubData* root = A.Main->SubDataById(BaseId);
    // The level-0 node is made once per base id; later items of the same id go below the same
    // node.
    if (!root) root = &AddRootNode(*A.Main, "TKVBaseData", BaseId);
    auto& node = static_cast<TKVSubData&>(root->SubData().AddItem());
    node.SetDataClassName(QString::fromLatin1(DataClass));
    if (node.BaseData()) node.BaseData()->SetDataName(Name);
    return node;
}

QStringList SitesProject::DialogMessages()
{
    QStringList msgs;
    for (const TQelDialogRequest& r : THeadlessDialogs::Requests()) msgs << r.Msg;
    return msgs;
}

QByteArray StreamedBytes(TPersistent& Obj)
{
    TMemoryStream s;
    WriteObjectToStream(s, Obj);
    return s.Bytes();
}

void ReadStreamedInto(const QByteArray& Bytes, TPersistent& Obj)
{
    TMemoryStream in(Bytes);
    // The list of unknown fields is global. It is emptied first so that the check sees only what
    // this read adds.
    UnknownDataFields().clear();
    ReadObjectFromStream(in, Obj, true);
    EXPECT_TRUE(UnknownDataFields().isEmpty()) << UnknownDataFields().join(", ").toStdString();
}

QString RunPythonScript(const QString& Script, const QStringList& Args)
{
    QProcess p;
    p.start(Python3(), QStringList{QStringLiteral("-c"), Script} + Args);
    // The limit is ten minutes. A timeout is recorded as a failure but does not stop the function,
    // which still returns the output.
    EXPECT_TRUE(p.waitForFinished(600000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}


}  // namespace kx::test
