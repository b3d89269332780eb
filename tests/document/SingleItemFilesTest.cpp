// Single-item files and the ids of inserted items: a node saved from one alternative
// loads with fresh ids and a free name, carried into every alternative with the same
// ids; refused and damaged files change nothing and leave no load list behind.
#include "document/KVSubData.h"
#include "document/NeighbourServices.h"
#include "document/ObjectStreaming.h"
#include "document/Setting.h"
#include "formula/KVCTimeValue.h"
#include "foundation/DynamicArrays.h"
#include "tests/document/ConfigFixture.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <functional>
#include <limits>
#include <stdexcept>

#include <gtest/gtest.h>

namespace kx::test {

// Stand-ins for the item classes of later subsystems: a unit bound to a fuel, a fuel,
// a market with tariff periods, a time series and a demand.
class TFueledUnit : public TKVBaseData {
    KX_STREAMED_CLASS(TFueledUnit)
public:
    // Holds the unique id of a fuel item, 0 when none is set. The services below narrow it to
    // uint32_t, the type of the ids.
    int64_t Fuel = 0;
};
KX_DEFINE_PERSISTENT_CLASS(TFueledUnit, TKVBaseData)
void TFueledUnit::DeclareProperties(TPropertyDecl<TFueledUnit>& p) { p.Prop("Fuel", &TFueledUnit::Fuel); }
// Adds no properties of its own; the services recognise a fuel by this class, through its name or
// a dynamic_cast.
class TFuels : public TKVBaseData {
    KX_PERSISTENT_CLASS()
};
KX_DEFINE_PERSISTENT_CLASS(TFuels, TKVBaseData)
class TPriorityPeriods : public TFueledUnit {
    // Being derived from TFueledUnit, a market also passes the dynamic_cast in the FuelIdOf
    // service and so takes part in the check for unknown fuels. Fuel is stored by the base class's
    // declaration and is not declared again.
    KX_STREAMED_CLASS(TPriorityPeriods)
public:
    int32_t MarketType = 0;  // 1 fixed tariffs, 9 fuel market
    QStringList Periods;
};
KX_DEFINE_PERSISTENT_CLASS(TPriorityPeriods, TFueledUnit)
void TPriorityPeriods::DeclareProperties(TPropertyDecl<TPriorityPeriods>& p)
{
    p.Prop("MarketType", &TPriorityPeriods::MarketType);
    p.Prop("Periods", &TPriorityPeriods::Periods);
}
class TExtCondWeather : public TKVBaseData {
    KX_PERSISTENT_CLASS()
};
KX_DEFINE_PERSISTENT_CLASS(TExtCondWeather, TKVBaseData)
class TDemandData : public TKVBaseData {
    KX_PERSISTENT_CLASS()
};
KX_DEFINE_PERSISTENT_CLASS(TDemandData, TKVBaseData)

// A unit with a number and periods kept as a matrix of times, as units keep their
// non-availability periods.
class TMeteredUnit : public TKVBaseData {
    // Both properties can hold values that are no number: one as a plain double, the other inside
    // a matrix, where the load's warning names the key "Periods.TDoubleMat".
    KX_STREAMED_CLASS(TMeteredUnit)
public:
    double Power = 0;
    TDoubleMat Periods{1, 2};
};
KX_DEFINE_PERSISTENT_CLASS(TMeteredUnit, TKVBaseData)
void TMeteredUnit::DeclareProperties(TPropertyDecl<TMeteredUnit>& p)
{
    p.Prop("Power", &TMeteredUnit::Power);
    p.Prop("Periods", &TMeteredUnit::Periods);
}

// An item with a series, as a demand keeps its values.
class TSeriesItem : public TKVBaseData {
    // This class is not in kTestClasses, since its test builds the item directly and does not send
    // it through a file.
    KX_STREAMED_CLASS(TSeriesItem)
public:
    TTimeValue Demands;
};
KX_DEFINE_PERSISTENT_CLASS(TSeriesItem, TKVBaseData)
void TSeriesItem::DeclareProperties(TPropertyDecl<TSeriesItem>& p) { p.Prop("Demands", &TSeriesItem::Demands); }

namespace {

// The classes that SetUp registers and TearDown takes out again. An item class that is written to
// or loaded from a file in these tests has to be listed here, as a load recreates items from the
// stored class name.
const TClassInfo* const kTestClasses[] = {&TFueledUnit::StaticClassInfo(), &TFuels::StaticClassInfo(),
                                          &TPriorityPeriods::StaticClassInfo(), &TExtCondWeather::StaticClassInfo(),
                                          &TDemandData::StaticClassInfo(), &TMeteredUnit::StaticClassInfo()};

// The external conditions' calculation object: counts its refreshes.
struct TFakeExtCondCalc : TRootBaseData {
    // Registers itself under ridExtCondCalc, the id by which the series test looks it up. Each
    // refresh adds two numbers to Updates, the begin and the end, so one call leaves exactly two
    // entries.
    TFakeExtCondCalc() : TRootBaseData(ridExtCondCalc) {}
    void UpdateInternalData(TDateTime CalcBegin, TDateTime CalcEnd) override { Updates << CalcBegin << CalcEnd; }
    QList<double> Updates;
};

// Builds three alternatives with equal content and equal ids, the first being the reference, and
// replaces the services, hooks and dialogs a load talks to by ones that record or answer from the
// tree. Cat, Fuels and Markets reach the three categories of an alternative.
class SingleItemFiles : public ConfigFixture {
protected:
    void SetUp() override
    {
        ConfigFixture::SetUp();
        ASSERT_TRUE(Dir.isValid());
        // The hooks are global, so they are emptied before this fixture sets its own. Tests add
        // further hooks on top; the backup recorder stays in place.
        KVMainHooks() = {};
        KVMainHooks().Backup = [this](bool forced) { Backups.push_back(forced); };
        // Three alternatives whose units category holds PUMP, with the reference's ids.
        AddThreeAlternativesWithUnit(QStringLiteral("PUMP"));
        // The classes must be known before the tree below is built, because SetDataClassName names
        // TFuels as a text and the item is expected to be of that class.
        for (const TClassInfo* c : kTestClasses) RegisterClass(*c);
        // Fuels (with Gas) and markets in every alternative, with the reference's ids.
        for (int a = 0; a < 3; ++a) {
            TKVMain& m = *KVMainList().Items(a);
            auto& fuels = static_cast<TKVSubData&>(m.Root().AddItem());
            // 400 and 690 are the base ids by which SubDataById finds the fuels and the markets,
            // both here and in the services.
            fuels.SetBaseID(400);
            fuels.SetDataClassName("TKVBaseData");
            fuels.BaseData()->SetDataName("Fuels");
            auto& gas = static_cast<TKVSubData&>(fuels.SubData().AddItem());
            gas.SetDataClassName("TFuels");
            gas.FormClassName = "TFuelsForm";
            gas.BaseData()->SetDataName("Gas");
            auto& markets = static_cast<TKVSubData&>(m.Root().AddItem());
            markets.SetBaseID(690);
            markets.SetDataClassName("TKVBaseData");
            markets.BaseData()->SetDataName("Markets");
            // New items draw their own ids, so the later alternatives take over those of the
            // reference. Items are matched between alternatives by id; without this the id of Gas
            // read from one alternative would be unknown in the others.
            if (a > 0) {
                TKVMain& ref = *KVMainList().Items(0);
                fuels.BaseData()->SetUniqueID(ref.SubDataById(400)->BaseData()->UniqueID());
                gas.BaseData()->SetUniqueID(ref.SubDataById(400)->SubData().Items(0).BaseData()->UniqueID());
                markets.BaseData()->SetUniqueID(ref.SubDataById(690)->BaseData()->UniqueID());
            }
            // Each alternative gets its own object, so the tests can tell which of them was
            // refreshed.
            m.RootDataRegister().RegisterRootData(std::make_unique<TFakeExtCondCalc>());
        }
        SetCurrentKVMain(KVMainList().Items(0));
        InstallFakeServices();
    }
    void TearDown() override
    {
        // These objects are global and hold lambdas that refer to the fixture or to local
        // variables of a test. They are emptied before anything they point to goes away, and the
        // load list is dropped so that a failed test cannot affect the next one.
        KVMainHooks() = {};
        NeighbourServices() = {};
        DataTreeObservers() = {};
        MainWindowState() = {};
        OnSelectFromList = nullptr;
        LoadDictList().reset();
        ConfigFixture::TearDown();
        // The classes go last, after the base fixture has done its own clearing up.
        for (const TClassInfo* c : kTestClasses) UnRegisterClass(*c);
    }
    // The fuels and markets services over the current alternative's tree; fixed-tariff
    // markets are those of type 1.
    void InstallFakeServices()
    {
        // Most of the services read CurrentKVMain() when they are called, not when they are
        // installed. The load makes each alternative current in turn while it works there, so the
        // answers follow it.
        TNeighbourServices& ns = NeighbourServices();
        // The result tells whether the item has a fuel at all; for other items id is left
        // untouched.
        ns.FuelIdOf = [](const TKVBaseData* item, uint32_t& id) {
            const auto* u = dynamic_cast<const TFueledUnit*>(item);
            if (u) id = uint32_t(u->Fuel);
            return u != nullptr;
        };
        // The cast is not checked: it holds for items for which FuelIdOf has returned true.
        ns.SetFuelId = [](TKVBaseData* item, uint32_t id) { static_cast<TFueledUnit*>(item)->Fuel = id; };
        ns.FuelKnown = [](uint32_t id) {
            return CurrentKVMain()->GetSubDataByIdAndDataClassName(id, "TFuels") != nullptr;
        };
        ns.FuelNames = [] { return Names("TFuels"); };
        // A fixed answer that differs from the names in the tree, so a test can see which of the
        // two lists was offered.
        ns.FuelNamesMarketLegal = [] { return QStringList{"Power"}; };
        // Returns the id of the first fuel with exactly this name in the current alternative, or 0
        // when there is none.
        ns.DataNameToUid = [](const QString& name) {
            QList<TKVBaseData*> all;
            CurrentKVMain()->GetBDList(all, false);
            for (TKVBaseData* bd : all)
                if (dynamic_cast<TFuels*>(bd) && bd->GetDataName() == name) return bd->UniqueID();
            return 0u;
        };
        // Appends the periods of each market of type 1 to names and returns whether there was such
        // a market. Items of other classes and markets of other types are passed over.
        ns.FixedTariffPeriodNames = [](QStringList& names) {
            bool any = false;
            TKVSubData* markets = CurrentKVMain()->SubDataById(690);
            for (int32_t i = 0; i < markets->SubData().Count(); ++i) {
                auto* m = dynamic_cast<TPriorityPeriods*>(markets->SubData().Items(i).BaseData());
                if (!m || m->MarketType != 1) continue;
                any = true;
                names << m->Periods;
            }
            return any;
        };
        ns.MarketPeriodNames = [](const TKVBaseData* m) { return static_cast<const TPriorityPeriods*>(m)->Periods; };
        ns.SetMarketPeriodName = [](TKVBaseData* m, int32_t i, const QString& name) {
            static_cast<TPriorityPeriods*>(m)->Periods[i] = name;
        };
        ns.SetMarketTypeFuelMarket = [](TKVBaseData* m) { static_cast<TPriorityPeriods*>(m)->MarketType = 9; };
    }
    static QStringList Names(const char* cls)
    {
        // The class name is compared exactly, so items of derived classes are not listed.
        QStringList names;
        QList<TKVBaseData*> all;
        CurrentKVMain()->GetBDList(all, false);
        for (TKVBaseData* bd : all)
            if (bd->ClassName() == QLatin1String(cls)) names << bd->GetDataName();
        return names;
    }
    TKVSubData& Fuels(int a) { return *KVMainList().Items(a)->SubDataById(400); }
    TKVSubData& Markets(int a) { return *KVMainList().Items(a)->SubDataById(690); }
    // A file holding one item of class cls named name, made by fill.
    template <class T>
    QString SaveItem(const char* file, const char* cls, const char* name, const std::function<void(T&)>& fill = {})
    {
        // The node belongs to no alternative and lives only until the file is written; what a test
        // needs from it, such as its id, has to be taken inside fill. The cast holds only if cls
        // names the class T, and an omitted fill leaves the item with its name alone.
        TKVSubData node;
        node.SetDataClassName(QString::fromLatin1(cls));
        node.BaseData()->SetDataName(QString::fromLatin1(name));
        if (fill) fill(*static_cast<T*>(node.BaseData()));
        WriteObjectToFile(Path(file), node, false);
        return Path(file);
    }
    // The units category is the first item below the root; SetUp adds the fuels and the markets
    // behind it, so the index 0 stays right.
    TKVSubData& Cat(int a) { return KVMainList().Items(a)->Root().Items(0); }
    // Lists the ids of the reference alternative only; the tests compare this list before and
    // after a load.
    QList<uint32_t> AllIds()
    {
        QList<uint32_t> ids;
        KVMainList().Items(0)->GetUniqueIDList(ids, true);
        return ids;
    }
    // Checks each place where a load keeps its state: two id lists per alternative, one shared
    // list and the progress flag. Each test that has loaded or tried to load something can end
    // with it.
    void ExpectNoLoadLists()
    {
        for (int a = 0; a < KVMainList().Count(); ++a) {
            EXPECT_FALSE(KVMainList().Items(a)->LoadUidList) << a;
            EXPECT_FALSE(KVMainList().Items(a)->Load2UidList) << a;
        }
        EXPECT_FALSE(LoadDictList());
        EXPECT_FALSE(MainWindowState().LoadDataObjectInProgress);
        // Asks from the outside whether an inserted item would still get a fresh id. A list left
        // behind by a load could answer no, and the new item would keep an id that is taken.
        EXPECT_TRUE(KVMainList().Items(0)->ResetUIdNeeded(12345));
    }
    QString Path(const char* n) const { return Dir.filePath(QString::fromLatin1(n)); }
    QTemporaryDir Dir;
    // One entry for each call of the backup hook, holding its forced argument; the length shows
    // how often a load asked for a backup.
    std::vector<bool> Backups;
};

TEST_F(SingleItemFiles, LoadedItemGetsFreshIdsAFreeNameAndTheSameIdsInEveryAlternative)
{
    TKVSubData& pump = Cat(0).SubData().Items(0);
    // The item is saved as "Pump" and then renamed back to "PUMP", so the file's name differs from
    // the one in the tree only in case. That must still count as taken.
    pump.BaseData()->SetDataName("Pump");
    // Set so that the save has something to clear: the file must not carry the mark, which the
    // loaded item shows by being unmarked, while the source gets it back.
    pump.BaseData()->SetModifiedInAlternative(true);
    // A part below the motor: deeper than the direct children that always draw new ids.
    auto& coil = static_cast<TKVSubData&>(pump.SubData().Items(0).SubData().AddItem());
    coil.SetDataClassName("TKVBaseData");
    coil.BaseData()->SetDataName("Coil");
    const QString file = Path("pump.eun");
    KVMainList().Items(0)->SaveData(&pump, file);
    EXPECT_TRUE(pump.BaseData()->ModifiedInAlternative());  // put back after the write
    pump.BaseData()->SetDataName("PUMP");
    // Taken after the coil was added, so the list also covers the source's deepest part.
    const QList<uint32_t> before = AllIds();

    TKVSubData* loaded =
        KVMainList().Items(0)->LoadData(&Cat(0), file, true, true, "TKVBaseData", QString(), false);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetName(), QStringLiteral("Pump_1"));  // PUMP is taken, whatever the case
    EXPECT_FALSE(loaded->BaseData()->ModifiedInAlternative());
    ASSERT_EQ(loaded->SubData().Count(), 1);
    QList<uint32_t> refIds;
    loaded->GetUniqueIDList(refIds);
    // Three nodes: the pump, its motor and the coil below the motor. None of their ids may occur
    // in the list from before the load, or two items of one alternative would share an id.
    ASSERT_EQ(refIds.size(), 3);
    for (uint32_t id : refIds) EXPECT_FALSE(before.contains(id)) << id;
    for (int a = 1; a < 3; ++a) {
        ASSERT_EQ(Cat(a).SubData().Count(), 2) << a;
        TKVSubData& copy = Cat(a).SubData().Items(1);
        QList<uint32_t> ids;
        copy.GetUniqueIDList(ids);
        // The lists are compared in order, so each part has the id of the matching part in the
        // reference, not just the same set of ids.
        EXPECT_EQ(ids, refIds) << a;
        EXPECT_FALSE(copy.BaseData()->ModifiedInAlternative());
        // The reference's free name, not a second PUMP; the item the file was saved from
        // keeps its name although the loaded node first carried its id.
        EXPECT_EQ(copy.GetName(), QStringLiteral("Pump_1")) << a;
        EXPECT_EQ(Cat(a).SubData().Items(0).GetName(), QStringLiteral("PUMP")) << a;
    }
    EXPECT_EQ(CurrentKVMain(), KVMainList().Items(0));
    // One backup call for the direct load and one for each of the two alternatives it is carried
    // into, none of them forced.
    EXPECT_EQ(Backups, (std::vector<bool>{false, false, false}));
    ExpectNoLoadLists();
}

TEST_F(SingleItemFiles, LoadIntoAnotherAlternativeStaysThereMarkedModified)
{
    const QString file = Path("pump.eun");
    KVMainList().Items(0)->SaveData(&Cat(0).SubData().Items(0), file);
    // The target is the third alternative and not the reference. The load then stays local: the
    // other two keep their single unit, and the item is marked as differing from the reference.
    SetCurrentKVMain(KVMainList().Items(2));
    TKVSubData* loaded =
        KVMainList().Items(2)->LoadData(&Cat(2), file, true, true, "TKVBaseData", QString(), false);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->BaseData()->ModifiedInAlternative());
    EXPECT_EQ(Cat(0).SubData().Count(), 1);
    EXPECT_EQ(Cat(1).SubData().Count(), 1);
    ExpectNoLoadLists();
}

// An item file holding a number typed as "NAN" and an infinity among its periods' times
// loads as a project holding them does: one warning naming the item and each key (not
// one more for each alternative the load is carried into), and the calculation's check
// refuses both.
TEST_F(SingleItemFiles, AnItemFileHoldingNaNWarnsOnceAndTheCheckRefusesIt)
{
    const QString file = SaveItem<TMeteredUnit>("meter.kxw", "TMeteredUnit", "Meter", [](TMeteredUnit& u) {
        u.Power = std::numeric_limits<double>::quiet_NaN();
        u.Periods.SetItem(0, 1, std::numeric_limits<double>::infinity());
    });
    // Forgets dialogs shown earlier, so the count below covers this load alone.
    THeadlessDialogs::Clear();
    TKVSubData* loaded = KVMainList().Items(0)->LoadData(&Cat(0), file, true, true, "TKVBaseData", QString(), false);
    ASSERT_NE(loaded, nullptr);
    QStringList warnings;
    for (const auto& r : THeadlessDialogs::Requests())
        if (r.AType == mtWarning) warnings << r.Msg;
    ASSERT_EQ(warnings.size(), 1) << warnings.join("\n---\n").toStdString();
    // The lines follow the order in which the class declares its properties, Power before Periods.
    // Only the beginning is compared, so the warning may go on after these lines.
    EXPECT_TRUE(warnings.front().startsWith("The item file \"" + file +
                                            "\" holds values that are no number:\n  Meter: Power is NaN\n"
                                            "  Meter: Periods.TDoubleMat is INF\n"))
        << warnings.front().toStdString();
    // The item was carried into both other alternatives, and still just one warning was counted
    // above.
    for (int a = 1; a < 3; ++a) EXPECT_EQ(Cat(a).SubData().Count(), 2) << a;
    TKVBaseData& meter = *loaded->BaseData();
    // AddNaNErrors returns whether it found something and adds its texts to the item's own error
    // list, one line for each property.
    EXPECT_TRUE(AddNaNErrors(meter));
    const QString errors = meter.ErrorList().join('\n');
    EXPECT_TRUE(errors.contains("Power is no number (NaN)")) << errors.toStdString();
    EXPECT_TRUE(errors.contains("Periods holds a value that is no number (NaN or INF)")) << errors.toStdString();
    ExpectNoLoadLists();
}

// The calculation's check counts a series' values of no number whichever way the series
// keeps them: one value for all points, flags, or doubles (the odd ones past the last
// four and a row without any too).
TEST_F(SingleItemFiles, TheCheckCountsASeriesValuesOfNoNumberHoweverTheyAreKept)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* Name;
        std::vector<double> Values;
        const char* Line;  // nullptr: none
    } cases[] = {
        {"one value, NaN", {nan, nan, nan, nan, nan}, "Demands holds 5 values that are no number (NaN or INF)"},
        {"one value, a number", {2, 2, 2}, nullptr},
        {"flags", {0, 1, 1, 0, 1, 0, 0}, nullptr},
        {"doubles, none", {0.5, 1, 2, 3, 4, 5, 6, 7, 8}, nullptr},
        {"doubles, one at the fourth", {0.5, 1, 2, -inf, 4, 5, 6, 7, 8}, "Demands holds a value that is no number (NaN or INF)"},
        {"doubles, two past the last four", {0.5, 1, 2, 3, 4, nan, inf}, "Demands holds 2 values that are no number (NaN or INF)"},
    };
    // A first value of 0.5 keeps a series from being just flags of 0 and 1. In the last case seven
    // values leave three after a block of four, namely 4, NaN and INF, so both bad values sit in
    // the remainder and the count must be 2. Five equal NaNs must count as 5, though they may be
    // kept as one value.
    for (const auto& c : cases) {
        TSeriesItem item;
        // One point an hour: the times are in days, so point i lies i/24 after day 45000.
        for (size_t i = 0; i < c.Values.size(); ++i) item.Demands.InsertTimeValue(45000.0 + double(i) / 24, c.Values[i]);
        // The return value must agree with the error list: true exactly for the cases that expect
        // a line.
        EXPECT_EQ(AddNaNErrors(item), c.Line != nullptr) << c.Name;
        const QString errors = item.ErrorList().join('\n');
        if (c.Line) {
            EXPECT_TRUE(errors.contains(QString::fromLatin1(c.Line))) << c.Name << ": " << errors.toStdString();
        }
    }
}

// Refused and damaged files: nothing inserted, a message where the file was read,
// and no load list left behind (a left-over list made later inserts keep taken ids).
TEST_F(SingleItemFiles, RefusedAndDamagedFilesChangeNothing)
{
    TKVSubData scratch;
    // It is this form class name that has the file refused; the data class itself is registered
    // and would load.
    scratch.FormClassName = "TEUFuelConsumerForm";
    scratch.SetDataClassName("TKVBaseData");
    WriteObjectToFile(Path("consumer.eun"), scratch, false);
    TKVSubData unknown;
    unknown.SetDataClassName("TKVBaseData");
    unknown.BaseData()->SetDataName("Ghost");
    WriteObjectToFile(Path("unknown.eun"), unknown, false);
    {  // the class name key rewritten to a class nobody registered
        QFile f(Path("unknown.eun"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray b = f.readAll();
        const qsizetype at = b.indexOf("TKVBaseData");
        ASSERT_GE(at, 0);
        // Both names have 11 characters, so the length stored with the text stays right and only
        // the class is unknown. A name of another length would damage the stream instead and test
        // something else.
        b.replace(at, 11, "TNoSuchItem");
        // readAll has left the position at the end of the file; without going back, the changed
        // bytes would be appended behind the old ones.
        f.seek(0);
        f.write(b);
    }
    {
        QFile f(Path("garbage.eun"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xFF\x0A\x00TENVELOPE\x00\x30\x10\x05\x00\x00\x00junk");
    }
    const QList<uint32_t> before = AllIds();
    int refreshes = 0;
    KVMainHooks().Refreshdata = [&] { ++refreshes; };
    // Describes how a load must fail. Either an exception leaves LoadData, and Message is not
    // used, or it returns nullptr and the last dialog begins with Message. ClosingSteps is
    // separate, because the refused consumer returns nullptr without them while the unknown class
    // still runs them.
    struct TCase {
        const char* File;
        bool Raises;
        const char* Message;
        bool ClosingSteps;  // backup and refresh still run
    };
    const TCase cases[] = {
        {"consumer.eun", false, "FuelConsumer not supported after 5.0.", false},
        {"unknown.eun", false, "The loaded data is not recognized as Kalorimax data", true},
        {"garbage.eun", true, nullptr, false},
        {"missing.eun", true, nullptr, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        THeadlessDialogs::Clear();
        Backups.clear();
        refreshes = 0;
        if (c.Raises) {
            EXPECT_THROW(KVMainList().Items(0)->LoadData(&Cat(0), Path(c.File), true, true, "TKVBaseData", QString(),
                                                         false),
                         Exception);
        } else {
            EXPECT_EQ(KVMainList().Items(0)->LoadData(&Cat(0), Path(c.File), true, true, "TKVBaseData", QString(),
                                                      false),
                      nullptr);
            const auto calls = THeadlessDialogs::Requests();
            ASSERT_FALSE(calls.empty());
            EXPECT_TRUE(calls.back().Msg.startsWith(QString::fromLatin1(c.Message)));
        }
        EXPECT_EQ(AllIds(), before);
        for (int a = 0; a < 3; ++a) EXPECT_EQ(Cat(a).SubData().Count(), 1);
        // A single backup, not three: the failed load is not carried into the other alternatives.
        EXPECT_EQ(Backups, c.ClosingSteps ? std::vector<bool>{false} : std::vector<bool>{});
        EXPECT_EQ(refreshes, c.ClosingSteps ? 1 : 0);
        ExpectNoLoadLists();
    }
}

// A conversion that fails before the loaded node has its fresh ids: the node still
// carries the saved item's ids, and only it goes, not that item's counterparts. A
// failure from outside the program's own exceptions is handled the same way.
TEST_F(SingleItemFiles, FailedConversionRemovesOnlyTheHalfInsertedNode)
{
    const QString file = Path("pump.eun");
    KVMainList().Items(0)->SaveData(&Cat(0).SubData().Items(0), file);
    const QList<uint32_t> before = AllIds();
    // The program's own exception and one from the standard library; both must lead to the same
    // message and the same tree.
    const std::function<void()> failures[] = {
        [] { throw EConvertError(QStringLiteral("newer format")); },
        [] { throw std::runtime_error("library failure"); },
    };
    for (const auto& fail : failures) {
        THeadlessDialogs::Clear();
        Backups.clear();
        QList<uint32_t> convertedIds;
        // Stands for a conversion that fails halfway. It notes the node's id first, which shows
        // what state the node was in when the failure came.
        NeighbourServices().ConvertProjectVersion = [&](TKVSubData* node, bool single) {
            EXPECT_TRUE(single);
            convertedIds << node->BaseData()->UniqueID();
            fail();
        };
        int refreshes = 0;
        KVMainHooks().Refreshdata = [&] { ++refreshes; };
        EXPECT_EQ(KVMainList().Items(0)->LoadData(&Cat(0), file, true, true, "TKVBaseData", QString(), false),
                  nullptr);
        // One call, with the id of the PUMP that is still in the tree. At this moment two nodes
        // share an id, so removing the failed one by its id could take the saved unit or its
        // counterparts along; the checks below see that PUMP is still there in each alternative.
        EXPECT_EQ(convertedIds, QList<uint32_t>{Cat(0).SubData().Items(0).BaseData()->UniqueID()});
        ASSERT_FALSE(THeadlessDialogs::Requests().empty());
        EXPECT_EQ(THeadlessDialogs::Requests().back().Msg, "The loaded data is not recognized as Kalorimax data");
        EXPECT_EQ(AllIds(), before);
        for (int a = 0; a < 3; ++a) {
            ASSERT_EQ(Cat(a).SubData().Count(), 1) << a;
            EXPECT_EQ(Cat(a).SubData().Items(0).GetName(), "PUMP") << a;
        }
        EXPECT_EQ(Backups, std::vector<bool>{false});
        EXPECT_EQ(refreshes, 1);
        ExpectNoLoadLists();
    }
}

// Showing the loaded node in its form may fail; the node stays, in every alternative.
TEST_F(SingleItemFiles, AFailingDataFormDoesNotUndoTheLoad)
{
    const QString file = Path("pump.eun");
    KVMainList().Items(0)->SaveData(&Cat(0).SubData().Items(0), file);
    // Raised at the point where the form would open, when the item is already in the tree.
    DataTreeObservers().StartEdit = [](TKVSubData*) { throw Exception(QStringLiteral("form gone")); };
    ASSERT_NE(KVMainList().Items(0)->LoadData(&Cat(0), file, true, true, "TKVBaseData", QString(), false), nullptr);
    for (int a = 0; a < 3; ++a) EXPECT_EQ(Cat(a).SubData().Count(), 2) << a;
    // The failure is not shown to the user, and the flag that marks the first form is cleared
    // although the call did not return normally.
    EXPECT_TRUE(THeadlessDialogs::Requests().empty());
    EXPECT_FALSE(MainWindowState().LoadDataObjectInProgressFirst);
    ExpectNoLoadLists();
}

TEST_F(SingleItemFiles, MarketPeriodsClashingWithFixedTariffPeriodsGetRev)
{
    // The id from the reference is valid in the other alternatives too, because SetUp gave Gas the
    // same id there.
    const uint32_t gas = Fuels(0).SubData().Items(0).BaseData()->UniqueID();
    const QString file = SaveItem<TPriorityPeriods>("spot.epp", "TPriorityPeriods", "Spot", [&](TPriorityPeriods& m) {
        m.Fuel = gas;
        m.Periods = {"peak", "Off", "Night"};
    });
    // The same file is loaded twice: first with no fixed tariffs, when the names must stay as
    // saved, then with a fixed-tariff market in each alternative. The market from the first pass
    // has type 0, so its periods do not count as taken in the second.
    for (const bool fixed : {false, true}) {
        SCOPED_TRACE(fixed);
        if (fixed) {
            for (int a = 0; a < 3; ++a) {
                auto& n = static_cast<TKVSubData&>(Markets(a).SubData().AddItem());
                n.SetDataClassName("TPriorityPeriods");
                auto* m = static_cast<TPriorityPeriods*>(n.BaseData());
                m->SetDataName("Tariff");
                m->Fuel = gas;
                m->MarketType = 1;
                m->Periods = {"PEAK", "Peak_Rev", "Off"};
            }
        }
        TKVSubData* loaded =
            KVMainList().Items(0)->LoadData(&Markets(0), file, true, true, "TPriorityPeriods", "TPrio", false);
        ASSERT_NE(loaded, nullptr);
        // "peak" clashes with "PEAK" without regard to case and becomes "peak_Rev". That clashes
        // with "Peak_Rev", so the ending is added once more: "peak_Rev_Rev". "Off" needs it once,
        // and "Night" is free and stays.
        const QStringList expected =
            fixed ? QStringList{"peak_Rev_Rev", "Off_Rev", "Night"} : QStringList{"peak", "Off", "Night"};
        for (int a = 0; a < 3; ++a) {
            // The loaded market is the last child; earlier ones, from the first pass and the added
            // tariff, come before it.
            TKVSubData& copy = Markets(a).SubData().Items(Markets(a).SubData().Count() - 1);
            EXPECT_EQ(static_cast<TPriorityPeriods*>(copy.BaseData())->Periods, expected) << a;
            EXPECT_EQ(copy.BaseID(), 0) << a;
        }
    }
    EXPECT_TRUE(THeadlessDialogs::Requests().empty());  // the fuel was known: nothing asked
}

TEST_F(SingleItemFiles, UnknownFuelIsReplacedByTheChosenFuelOrANewResource)
{
    // No fuel in the tree has the id 12345, so FuelKnown answers false and the load has to ask.
    const QString unit =
        SaveItem<TFueledUnit>("boiler.eun", "TFueledUnit", "Boiler", [](TFueledUnit& u) { u.Fuel = 12345; });
    const QString prompt = "An unknown resource was used in Boiler, please select a new one:";
    {
        SCOPED_TRACE("cancelled: a new resource in every alternative");
        TKVSubData* loaded = KVMainList().Items(0)->LoadData(&Cat(0), unit, true, true, "TFueledUnit", "", false);
        ASSERT_NE(loaded, nullptr);
        const auto asked = THeadlessDialogs::Requests();
        // No answer is prepared, so each question counts as cancelled. It is asked once for each
        // alternative, since each has its own fuels.
        ASSERT_EQ(asked.size(), 3u);
        for (const auto& r : asked) {
            EXPECT_EQ(r.Operation, "SelectFromList");
            EXPECT_EQ(r.Msg, prompt);
        }
        for (int a = 0; a < 3; ++a) {
            ASSERT_EQ(Fuels(a).SubData().Count(), 2) << a;
            TKVSubData& fuel = Fuels(a).SubData().Items(1);
            EXPECT_EQ(fuel.GetName(), "Boiler Resource");
            EXPECT_EQ(fuel.DataClassName(), "TFuels");
            EXPECT_EQ(fuel.FormClassName, "TFuelsForm");
            EXPECT_EQ(fuel.BaseData()->GetSubDataType(), 0);
            // The copy must point to the fuel made in its own alternative; otherwise its fuel
            // would be unknown again there.
            auto* copy = static_cast<TFueledUnit*>(Cat(a).SubData().Items(1).BaseData());
            EXPECT_EQ(copy->Fuel, fuel.BaseData()->UniqueID()) << a;
        }
    }
    THeadlessDialogs::Clear();
    QList<QStringList> offered;
    // Answers with the first name offered and keeps the lists, so the test sees both what was
    // offered and what became of the choice.
    OnSelectFromList = [&](const QString&, const QStringList& items, const QString&, QString& value) {
        offered << items;
        value = items.front();
        return true;
    };
    {
        SCOPED_TRACE("a fuel of the project chosen");
        TKVSubData* loaded = KVMainList().Items(0)->LoadData(&Cat(0), unit, true, true, "TFueledUnit", "", false);
        ASSERT_NE(loaded, nullptr);
        // "Boiler Resource" was made by the cancelled load above and is now a fuel like any other.
        // The entry for a new resource comes last.
        EXPECT_EQ(offered.front(), (QStringList{"Gas", "Boiler Resource", "<New Resource>"}));
        EXPECT_EQ(static_cast<TFueledUnit*>(loaded->BaseData())->Fuel, Fuels(0).SubData().Items(0).BaseData()->UniqueID());
        // Still two fuels: choosing an existing one adds none.
        EXPECT_EQ(Fuels(0).SubData().Count(), 2);
    }
    offered.clear();
    {
        SCOPED_TRACE("a market is offered the fuels allowed on markets");
        const QString market = SaveItem<TPriorityPeriods>("m.epp", "TPriorityPeriods", "M",
                                                          [](TPriorityPeriods& m) { m.Fuel = 777; });
        SetCurrentKVMain(KVMainList().Items(2));
        ASSERT_NE(KVMainList().Items(2)->LoadData(&Markets(2), market, true, true, "TPriorityPeriods", "TPrio", false),
                  nullptr);
        // Exactly one list, as a load into the third alternative is not carried further. It holds
        // the names from FuelNamesMarketLegal and not those of the fuels in the tree.
        EXPECT_EQ(offered, (QList<QStringList>{{"Power", "<New Resource>"}}));
    }
    ExpectNoLoadLists();
}

TEST_F(SingleItemFiles, FuelLoadOffersAMarketOnlyOnTheDirectLoadAndIsNotDrawn)
{
    const QString file = SaveItem<TFuels>("coal.efu", "TFuels", "Coal", [](TFuels& f) {
        // Two components are saved with the fuel, so the test can tell whether they are there when
        // the hook runs and gone afterwards.
        for (int i = 0; i < 2; ++i) static_cast<TKVGraphComponent&>(f.GetPrimaryGraphComponents().AddItem()).SiteID = 3;
    });
    int drawn = 0;
    // Counts the calls for fuels only. At the time of the call both saved components are still
    // present; the check after the load finds none in any alternative.
    KVMainHooks().CreateAndAddGraphicalComponents = [&](TKVSubData* sd, bool hold) {
        if (sd->DataClassName() != "TFuels") return;  // the new market is drawn
        EXPECT_FALSE(hold);
        EXPECT_EQ(sd->BaseData()->GetPrimaryGraphComponents().Count(), 2);
        ++drawn;
    };
    QList<TKVSubData*> edited;
    // Returning false stands for a dialog that was not confirmed; the new market stays in the tree
    // all the same.
    KVMainHooks().RunDataDialog = [&](TKVSubData* sd, QString&) {
        edited << sd;
        return false;
    };
    const QString question = "Would you like to add a matching market to this resource?";
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        THeadlessDialogs::Clear();
        // Without a prepared reply the question counts as not agreed to, and no market is added.
        if (yes) THeadlessDialogs::PushReply(mrYes);
        TKVSubData* loaded = KVMainList().Items(0)->LoadData(&Fuels(0), file, true, true, "TFuels", "TFuelsForm", false);
        ASSERT_NE(loaded, nullptr);
        int asked = 0;
        for (const auto& r : THeadlessDialogs::Requests()) asked += r.Operation == "ConfirmationDlg" && r.Msg == question;
        // One question for a load that reaches three alternatives: the copies follow the answer
        // given for the direct load.
        EXPECT_EQ(asked, 1);
        for (int a = 0; a < 3; ++a) {
            TKVSubData& fuel = Fuels(a).SubData().Items(Fuels(a).SubData().Count() - 1);
            EXPECT_EQ(fuel.BaseData()->GetPrimaryGraphComponents().Count(), 0) << a;
            EXPECT_EQ(Markets(a).SubData().Count(), yes ? 1 : 0) << a;
            if (!yes) continue;
            TKVSubData& market = Markets(a).SubData().Items(0);
            EXPECT_EQ(market.GetName(), loaded->GetName() + " Market");
            EXPECT_EQ(market.DataClassName(), "TPriorityPeriods");
            EXPECT_EQ(market.FormClassName, "TPrio");
            EXPECT_EQ(static_cast<TPriorityPeriods*>(market.BaseData())->MarketType, 9) << a;
            // The market is tied to its fuel by keeping the fuel's unique id as its sub data type.
            // As the fuel has the same id in each alternative, one value fits all three markets.
            EXPECT_EQ(uint32_t(market.BaseData()->GetSubDataType()), loaded->BaseData()->UniqueID());
            EXPECT_EQ(market.BaseData()->UniqueID(), Markets(0).SubData().Items(0).BaseData()->UniqueID());
        }
    }
    EXPECT_EQ(edited, QList<TKVSubData*>{&Markets(0).SubData().Items(0)});  // the new market, in the dialog
    // Two loads into three alternatives each make six calls.
    EXPECT_EQ(drawn, 6);
    ExpectNoLoadLists();
}

// What a load tells the diagram, the tree view, the forms and the version conversion.
TEST_F(SingleItemFiles, LoadedItemIsPlacedOnTheActiveSiteAndTheWindowsAreTold)
{
    const uint32_t gas = Fuels(0).SubData().Items(0).BaseData()->UniqueID();
    uint32_t savedId = 0;
    const QString file = SaveItem<TFueledUnit>("chp.eun", "TFueledUnit", "CHP", [&](TFueledUnit& u) {
        u.Fuel = gas;
        // The id is taken here because the node is gone once SaveItem returns.
        savedId = u.UniqueID();
        auto& c = static_cast<TKVGraphComponent&>(u.GetPrimaryGraphComponents().AddItem());
        // The file says site 7 while the active site is 42, and the position is 100, 50. The load
        // must replace the site and move the item by 25 both ways, to 125, 75. The connection
        // added below must not survive the load.
        c.SiteID = 7;
        c.GraphicalComponent()->SetLeft(100);
        c.GraphicalComponent()->SetTop(50);
        u.Connections().AddItem();
    });
    TNeighbourServices& ns = NeighbourServices();
    ns.ActiveSiteUID = [] { return 42u; };
    QList<std::pair<TKVMain*, uint32_t>> nextSite;
    ns.SetSiteIdToUseOnNextAdd = [&](TKVMain& alt, uint32_t site) { nextSite.append({&alt, site}); };
    QList<uint32_t> convertedIds;
    ns.ConvertProjectVersion = [&](TKVSubData* node, bool) { convertedIds << node->BaseData()->UniqueID(); };
    QList<bool> firstFlags;
    // Notes the flag as it stands when each form is opened. It must be true for the directly
    // loaded item and false for the two copies.
    DataTreeObservers().StartEdit = [&](TKVSubData*) { firstFlags << MainWindowState().LoadDataObjectInProgressFirst; };
    QList<TKVSubData*> treeEntries, selected, formsRefreshed, overviews;
    KVMainHooks().AddTreeEntry = [&](TKVMain&, TKVSubData* parent, TKVSubData* node) {
        treeEntries << parent;
        return node != nullptr;
    };
    KVMainHooks().SelectTreeEntry = [&](TKVMain&, TKVSubData* node, bool, bool) { selected << node; };
    QList<TKVMain*> currentAtFormRefresh;
    // Also notes which alternative is current at the time, since the form must be refreshed for
    // the reference after the load has gone through the others.
    KVMainHooks().RefreshDataForm = [&](TKVSubData* sd) {
        formsRefreshed << sd;
        currentAtFormRefresh << CurrentKVMain();
    };
    KVMainHooks().UpdateOverview = [&](TKVSubData* sd) { overviews << sd; };

    TKVSubData* loaded = KVMainList().Items(0)->LoadData(&Cat(0), file, true, true, "TFueledUnit", "", false);
    ASSERT_NE(loaded, nullptr);
    // The conversion runs once per alternative and each time still sees the id from the file;
    // fresh ids are given only after it.
    EXPECT_EQ(convertedIds, (QList<uint32_t>{savedId, savedId, savedId}));  // before the fresh ids
    EXPECT_NE(loaded->BaseData()->UniqueID(), savedId);
    EXPECT_EQ(firstFlags, (QList<bool>{true, false, false}));
    EXPECT_FALSE(MainWindowState().LoadDataObjectInProgressFirst);
    ASSERT_EQ(nextSite.size(), 3);
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(nextSite[a], std::make_pair(KVMainList().Items(a), 42u));
        TKVSubData& copy = Cat(a).SubData().Items(1);
        EXPECT_EQ(copy.BaseData()->Connections().Count(), 0);
        TKVGraphComponent& c = copy.BaseData()->GetPrimaryGraphComponents().Items(0);
        EXPECT_EQ(c.SiteID, 42u);
        EXPECT_EQ(c.GraphicalComponent()->CanvasID(), 42u);
        EXPECT_EQ(c.GraphicalComponent()->Left(), 125);
        EXPECT_EQ(c.GraphicalComponent()->Top(), 75);
        // value() returns nullptr for an index past the end, so a missing tree entry shows as a
        // failed check and not as a crash.
        EXPECT_EQ(treeEntries.value(a), &Cat(a)) << a;
        EXPECT_EQ(selected.value(a), &copy) << a;
    }
    // The form is refreshed once, for the reference's item, while the overview is updated for each
    // of the three.
    EXPECT_EQ(formsRefreshed, QList<TKVSubData*>{loaded});
    EXPECT_EQ(currentAtFormRefresh, QList<TKVMain*>{KVMainList().Items(0)});  // the reference's form
    EXPECT_EQ(overviews.size(), 3);
    EXPECT_EQ(overviews.front(), loaded);

    // The new user interface keeps its own tree: no entry is added by the load.
    S().NewUICMD = true;
    treeEntries.clear();
    ASSERT_NE(KVMainList().Items(0)->LoadData(&Cat(0).SubData().Items(0), file, false, true, "TFueledUnit", "", false),
              nullptr);
    EXPECT_TRUE(treeEntries.isEmpty());
    // PUMP, the item from the first load and this one. The target passed was PUMP itself, but the
    // item did not become its child.
    EXPECT_EQ(Cat(0).SubData().Count(), 3);  // beside lSD's children: in the units category
    ExpectNoLoadLists();
}

TEST_F(SingleItemFiles, SeriesAndDemandLoadsRefreshTheirCalculationSide)
{
    QList<TKVBaseData*> collated;
    // Notes each series that is collated and checks that the whole is asked for: annual, with no
    // begin or end and neither flag set.
    NeighbourServices().CollateTS = [&](TKVBaseData* s, bool annual, TDateTime a, TDateTime b, bool f1, bool f2) {
        EXPECT_TRUE(annual && a == 0 && b == 0 && !f1 && !f2);
        collated << s;
    };
    const QString weather = SaveItem<TExtCondWeather>("t.ewe", "TExtCondWeather", "Temperature");
    ASSERT_NE(KVMainList().Items(0)->LoadData(&Cat(0), weather, true, true, "TExtCondWeather", "", false), nullptr);
    ASSERT_EQ(collated.size(), 3);
    for (int a = 0; a < 3; ++a) {
        TKVMain& m = *KVMainList().Items(a);
        EXPECT_EQ(collated[a], Cat(a).SubData().Items(1).BaseData()) << a;
        // The one refresh is made with 1.0 as begin and 0.0 as end; a second one would leave four
        // entries.
        EXPECT_EQ(static_cast<TFakeExtCondCalc*>(m.RootDataRegister().GetFromId(ridExtCondCalc))->Updates,
                  (QList<double>{1.0, 0.0}));
        // Only the alternatives the series was carried into are flagged; in the reference the flag
        // stays off.
        EXPECT_EQ(m.FFullUpdateTimeseriesFlag, a > 0);
    }

    int starts = 0;
    NeighbourServices().CalcStartTime = [&] {
        ++starts;
        return TDateTime(45000);
    };
    QList<TKVMain*> reportTrees;
    for (int a = 0; a < 3; ++a) {
        TKVMain* m = KVMainList().Items(a);
        // m is captured by value because it changes with each turn of the loop, while the list is
        // shared by the three callbacks.
        m->onReportsUpdated = [&reportTrees, m] { reportTrees << m; };
    }
    const QString demand = SaveItem<TDemandData>("d.ede", "TDemandData", "Heat");
    ASSERT_NE(KVMainList().Items(0)->LoadData(&Cat(0), demand, true, true, "TDemandData", "", false), nullptr);
    EXPECT_EQ(reportTrees, (QList<TKVMain*>{KVMainList().Items(0), KVMainList().Items(1), KVMainList().Items(2)}));
    EXPECT_EQ(starts, 3);
    // Still the three from the weather series: a demand refreshes the reports and asks for the
    // start time but collates nothing.
    EXPECT_EQ(collated.size(), 3);
}

TEST_F(SingleItemFiles, IdListsHandOnIdsInPreOrderAndRefuseShortLists)
{
    SetCurrentKVMain(KVMainList().Items(1));
    // fCount is the position in the list of ids being handed out. It grows by one for each node
    // and is not reset by ApplyUniqueIDList, so it must be set to 0 before each use.
    KVMainList().Items(1)->fCount = 0;
    // The category, the pump and the motor make three nodes. A parent comes before its children,
    // so the category gets 101, the pump 102 and the motor 103.
    Cat(1).ApplyUniqueIDList({101, 102, 103});
    QList<uint32_t> ids;
    Cat(1).GetUniqueIDList(ids);
    EXPECT_EQ(ids, (QList<uint32_t>{101, 102, 103}));
    EXPECT_EQ(KVMainList().Items(1)->fCount, 3);
    KVMainList().Items(1)->fCount = 0;
    // Two ids for three nodes: the list runs out at the motor, and that raises an error instead of
    // leaving the node with its old id unnoticed.
    EXPECT_THROW(Cat(1).ApplyUniqueIDList({201, 202}), EListError);

    // ResetUID(true) keeps the start node's id and renews everything below it.
    const uint32_t catId = Cat(0).BaseData()->UniqueID();
    QList<uint32_t> old;
    Cat(0).GetUniqueIDList(old);
    // The category's id must stay because it is the start node; the pump and the motor, the second
    // and third entries, must both change.
    Cat(0).ResetUID(true);
    QList<uint32_t> now;
    Cat(0).GetUniqueIDList(now);
    EXPECT_EQ(now[0], catId);
    EXPECT_NE(now[1], old[1]);
    EXPECT_NE(now[2], old[2]);
}

}  // namespace
}  // namespace kx::test
