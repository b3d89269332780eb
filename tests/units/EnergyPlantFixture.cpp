/*
 * Builds a small project in memory for each test and takes it down again. SetUp installs settings
 * and services, registers the classes, then creates the root nodes and the five fuels. The Add
 * functions hang further nodes below these, each by adding a node, naming its data class and then
 * fetching the data object through BaseData. AddUnit and AddFuel leave the register update to the
 * caller, who runs Refresh once the nodes are in place. The functions at the end turn items into
 * stream bytes and back, and let Free Pascal produce a binary from the same text.
 */
#include "tests/units/EnergyPlantFixture.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include "document/NeighbourServices.h"
#include "document/ObjectStreaming.h"
#include "document/ProjectIDDataCalc.h"
#include "foundation/QELDialogsImpl.h"
#include "foundation/axsDialogs.h"
#include "sites/SitesServices.h"
#include "sites/SitesUnits.h"
#include "tests/support/ProjectServices.h"
#include "tests/support/TestSupport.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondServices.h"
#include "timeseries/ExtCondWeather.h"
#include "units/UnitsRegister.h"
#include "units/UnitsServices.h"

namespace kx::test {

namespace {
// Callers cast the result of BaseData without a check, so DataClass must name the class they cast
// to.
TKVSubData& AddUnitRootNode(TKVMain& M, const char* DataClass, int32_t BaseId)
{
    auto& node = static_cast<TKVSubData&>(M.Root().AddItem());
    node.SetDataClassName(QString::fromLatin1(DataClass));
    node.SetBaseID(BaseId);
    return node;
}
}  // namespace

void UnitProject::SetUp()
{
    auto settings = std::make_unique<TSettings>();
    settings->euFuelStr = settings->euHeatStr = QStringLiteral("MWh");
    settings->puHeatStr = settings->puFuelStr = settings->puElectricityStr = settings->puCoolingStr =
        settings->puProcHeatStr = QStringLiteral("MW");
    settings->duLargeStr = QStringLiteral("m");
    settings->auAreaStr = QStringLiteral("m2");
    settings->tuTemperatureStr = QStringLiteral("Celsius");
    SetSettings(std::move(settings));
    ResetProjectServices();
    // Emptied before the Register calls, so that whatever those install stays in place.
    SitesServices() = {};
    UnitsServices() = {};
    RegisterSitesUnits();
    RegisterUnitsUnits();

    Main = &KVMainList().Add();
    SetCurrentKVMain(Main);
    Pid = static_cast<TProjectID*>(AddUnitRootNode(*Main, "TProjectID", ridProjectIDCalc).BaseData());
    Ext = static_cast<TExtCond*>(AddUnitRootNode(*Main, "TExtCond", ridExtCondCalc).BaseData());
    Ext->SetCalcStart(EncodeDate(2024, 1, 1));
    Ext->SetCalcEnd(EncodeDate(2025, 1, 1));
    Fuels = &AddUnitRootNode(*Main, "TKVBaseData", ridFuelDataCalc);
    Units = &AddUnitRootNode(*Main, "TKVBaseData", ridEnergyPlantCalc);
    // The order matters as well as the ids: tests address fuels by index, with Gas at 4, so a new
    // fuel belongs after Gas.
    AddFuel("Heat", 100);
    AddFuel("Process Heat", 101);
    AddFuel("Cooling", 102);
    AddFuel("Electricity", 103);
    AddFuel("Gas", GasId);
    Refresh();
}

// Main, Pid, Ext, Fuels and Units keep their old pointers, so a test that calls this itself must
// call SetUp before it uses them again.
void UnitProject::TearDown()
{
    // Comes before the list is cleared, so the current project never points at a removed one.
    SetCurrentKVMain(nullptr);
    KVMainList().Clear();
    FinalizeUnitsUnits();
    FinalizeSitesUnits();
    ClearRootDataCBs();
    NeighbourServices() = {};
    SitesServices() = {};
    ExtCondServices() = {};
    UnitsServices() = {};
    UnregisterQELDialogsImpl();
    THeadlessDialogs::Clear();
    // Last, so the settings are still there while the project and services are taken down.
    SetSettings(nullptr);
}

void UnitProject::Refresh()
{
    Main->RootDataRegister().UpdateInternalData(0, 0);
}

// DType goes to Initialize, and the default 0 gives the production unit that most tests start
// from. The site id is set after Initialize; a test of the missing site sets it back to 0.
TEnergyPlant& UnitProject::AddUnit(const QString& Name, int32_t DType)
{
    auto& node = static_cast<TKVSubData&>(Units->SubData().AddItem());
    node.SetDataClassName(QStringLiteral("TEnergyPlant"));
    auto* u = static_cast<TEnergyPlant*>(node.BaseData());
    u->SetDataName(Name);
    u->Initialize(DType);
    u->SetSiteID(1);  // the project has the network module
    return *u;
}

TFuels& UnitProject::AddFuel(const QString& Name, uint32_t Id)
{
    auto& node = static_cast<TKVSubData&>(Fuels->SubData().AddItem());
    node.SetDataClassName(QStringLiteral("TFuels"));
    auto* fuel = static_cast<TFuels*>(node.BaseData());
    fuel->SetDataName(Name);
    fuel->SetUniqueID(Id);
    return *fuel;
}

// Series share one group node, which is looked up by its class name and created with the first
// series.
TExtCondWeather& UnitProject::AddWeather(const QString& Name, const QString& Symbol, double Value)
{
    TKVSubData* ext = Main->SubDataById(ridExtCondCalc);
    TKVSubData* group = nullptr;
    for (int32_t i = 0; i < ext->SubData().Count(); ++i)
        if (ext->SubData().Items(i).DataClassName() == QLatin1String("TExtCondSubDataTimeSeries"))
            group = &ext->SubData().Items(i);
    if (!group) {
        group = &static_cast<TKVSubData&>(ext->SubData().AddItem());
        group->SetDataClassName(QStringLiteral("TExtCondSubDataTimeSeries"));
    }
    auto& node = static_cast<TKVSubData&>(group->SubData().AddItem());
    node.SetDataClassName(QStringLiteral("TExtCondWeather"));
    auto& w = *static_cast<TExtCondWeather*>(node.BaseData());
    w.SetDataName(Name);
    w.SetSymbol(Symbol);
    Refresh();
    auto ts = std::make_unique<TTimeValue>();
    // The same value at the start and end of the calculation period makes the series constant over
    // it.
    ts->InsertTimeValue(EncodeDate(2024, 1, 1), Value);
    ts->InsertTimeValue(EncodeDate(2025, 1, 1), Value);
    // Ownership of the values moves to the series, so ts is empty afterwards.
    w.SetACalcWeatherData(0, std::move(ts));
    return w;
}

// Entries are addressed later by the order of these calls. Both cells get the unit, even one whose
// value is 0, because an empty unit is an error in the checks.
TenergyType& UnitProject::AddEntry(TPowerCurve& PC, const QString& Fuel, double In, double Out, const QString& Unit)
{
    TenergyType& e = PC.energyTypes().Add();
    e.SeteName(Fuel);
    e.SeteType(kEnergyTypeFuel);
    e.Input().SetValue(In);
    e.Output().SetValue(Out);
    e.Input().SetpuAsString(Unit);
    e.Output().SetpuAsString(Unit);
    return e;
}

QByteArray UnitStreamBytes(TPersistent& Obj)
{
    TMemoryStream s;
    WriteObjectToStream(s, Obj);
    return s.Bytes();
}

void ReadUnitStream(const QByteArray& Bytes, TPersistent& Obj)
{
    TMemoryStream in(Bytes);
    // The list is shared between reads, so keys left by an earlier one would fail the expectation
    // below.
    UnknownDataFields().clear();
    ReadObjectFromStream(in, Obj, true);
    EXPECT_TRUE(UnknownDataFields().isEmpty()) << UnknownDataFields().join(", ").toStdString();
}

// Copies a small Pascal program into a new folder, compiles it there and runs it on the text. An
// empty result can mean that there is no compiler, so callers must test for it before they compare
// bytes.
QByteArray FreePascalBinary(const QString& Text)
{
    const QString fpc = QStandardPaths::findExecutable(QStringLiteral("fpc"));
    if (fpc.isEmpty()) return {};
    const QString dir = NewTempFolder(QStringLiteral("fpcbin"));
    QFile::copy(kx::test::DataFile(QStringLiteral("units/TextToResource.pas")), dir + "/TextToResource.pas");
    QFile f(dir + "/item.txt");
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // Free Pascal's parser needs a name on the root object that its printer leaves out
    // for an unnamed one.
    QString text = Text;
    // 16 is the length of "object TEnvelope", so just the header is replaced and the rest of the
    // text stays as it is.
    if (text.startsWith(QLatin1String("object TEnvelope"))) text.replace(0, 16, QStringLiteral("object Root: TEnvelope"));
    f.write(text.toUtf8());
    // Closing writes out buffered text before the other process reads the file.
    f.close();
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(fpc, {"-Mobjfpc", "-v0", "TextToResource.pas"});
    // Waits up to 600000 ms, ten minutes. The same QProcess is started again below, so the
    // compiler has to be finished first.
    EXPECT_TRUE(p.waitForFinished(600000));
    p.start(dir + "/TextToResource", {dir + "/item.txt", dir + "/item.bin"});
    EXPECT_TRUE(p.waitForFinished(600000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QFile b(dir + "/item.bin");
    EXPECT_TRUE(b.open(QIODevice::ReadOnly));
    return b.readAll();
}

}  // namespace kx::test
