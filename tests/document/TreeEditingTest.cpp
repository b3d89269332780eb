// New, copied, inserted, deleted and moved nodes across three alternatives: what the
// reference does reaches the counterparts not marked modified; what another alternative
// does stays there and is marked modified.
#include "document/GraphicalComponent.h"
#include "document/KVConnection.h"
#include "document/NeighbourServices.h"
#include "tests/document/ConfigFixture.h"

#include <gtest/gtest.h>

namespace kx::test {
namespace {

// Common fixture of the tree tests. Alternative 0 is the reference and starts as the current one;
// Cat(a) is the first root of alternative a, and its first child is Pump. Tests address nodes by
// position, so Items(1) of a category is the first node added after Pump.
class TreeEditing : public ConfigFixture {
protected:
    void SetUp() override
    {
        ConfigFixture::SetUp();
        // The hooks are global and would otherwise carry over from whatever ran before.
        KVMainHooks() = {};
        // Three alternatives whose units category holds Pump with a Motor part, all
        // with the reference's ids.
        AddThreeAlternativesWithUnit(QStringLiteral("Pump"), [this](TKVMain& m) {
            // The callbacks of all three alternatives count into the same two members, so the
            // counters give the sum: a deletion that reaches two alternatives leaves 2 in each.
            m.BeforeDeleteCB = [this](TKVSubData*) { ++BeforeDeletes; };
            m.AfterDeleteCB = [this] { ++AfterDeletes; };
        });
        SetCurrentKVMain(Ref());
    }
    void TearDown() override
    {
        // Hooks set in a test often capture its local variables by reference. Those are gone by
        // now, so the hooks are dropped before the base class tears down the project and might
        // call them.
        KVMainHooks() = {};
        LoadDictList().reset();
        ConfigFixture::TearDown();
    }
    static TKVMain* Ref() { return KVMainList().Items(0); }
    static TKVSubData& Cat(int a) { return KVMainList().Items(a)->Root().Items(0); }
    static uint32_t Uid(TKVSubData& sd) { return sd.BaseData()->UniqueID(); }
    int BeforeDeletes = 0;
    int AfterDeletes = 0;
};

TEST_F(TreeEditing, NewDataInTheReferenceReachesEveryAlternativeWithTheSameIdAndName)
{
    // A static can be used in a lambda without a capture, which keeps the lambda convertible to a
    // plain function pointer. It outlives the test, hence the reset on the next line for repeated
    // runs.
    static int calls = 0;
    calls = 0;
    TKVBaseData* bd = Ref()->NewData(&Cat(0), 0, true, "New", "Boiler", "TKVBaseData", "TForm",
                                     [](TKVBaseData*, TKVSubData*, void*) { ++calls; }, nullptr);
    ASSERT_NE(bd, nullptr);
    // One call for the node made in the reference and one for each of the two counterparts.
    EXPECT_EQ(calls, 3);
    // Reaching the counterparts involves the current alternative and two temporary flags; after
    // the call all of them must be back in their resting state, or later edits would act on the
    // wrong tree.
    EXPECT_EQ(CurrentKVMain(), Ref());
    EXPECT_FALSE(MainWindowState().PropagatedRename);
    EXPECT_FALSE(Ref()->FTempStopGetStatus);
    for (int a = 0; a < 3; ++a) {
        ASSERT_EQ(Cat(a).SubData().Count(), 2) << a;
        TKVSubData& n = Cat(a).SubData().Items(1);
        // The shared id is what ties counterparts together across alternatives; the name is the
        // prefix and the base name joined by a blank, "New" and "Boiler" giving "New Boiler".
        EXPECT_EQ(Uid(n), bd->UniqueID()) << a;
        EXPECT_EQ(n.GetName(), QStringLiteral("New Boiler")) << a;
        EXPECT_EQ(n.FormClassName, QStringLiteral("TForm")) << a;
        EXPECT_FALSE(n.BaseData()->ModifiedInAlternative()) << a;
    }
    // Without a node to attach to, nothing is made and the result is null.
    EXPECT_EQ(Ref()->NewData(nullptr, 0, true, "", "X", "TKVBaseData", ""), nullptr);
}

TEST_F(TreeEditing, NewDataInAnAlternativeStaysThereMarkedModified)
{
    TKVMain* alt = KVMainList().Items(1);
    SetCurrentKVMain(alt);
    // Here the third argument is false, which puts the new node beside the given one; true, as
    // used with Cat(0) above, makes it a child. The starting node is Pump, so the category grows
    // from one child to two.
    TKVBaseData* bd = alt->NewData(&Cat(1).SubData().Items(0), 0, false, "", "Boiler", "TKVBaseData", "");
    ASSERT_NE(bd, nullptr);
    EXPECT_TRUE(bd->ModifiedInAlternative());
    EXPECT_EQ(Cat(1).SubData().Count(), 2);  // beside Pump
    EXPECT_EQ(Cat(0).SubData().Count(), 1);
    EXPECT_EQ(Cat(2).SubData().Count(), 1);
}

TEST_F(TreeEditing, DelDataInTheReferenceSparesModifiedCounterparts)
{
    // The mark has to be set before the deletion, since it decides whether the counterpart goes
    // along. Only alternative 2 keeps its Pump, so the callbacks run for alternatives 0 and 1: two
    // of each kind.
    Cat(2).SubData().Items(0).BaseData()->SetModifiedInAlternative(true);
    Ref()->DelData(&Cat(0).SubData().Items(0), false);
    EXPECT_EQ(Cat(0).SubData().Count(), 0);
    EXPECT_EQ(Cat(1).SubData().Count(), 0);
    EXPECT_EQ(Cat(2).SubData().Count(), 1);
    EXPECT_EQ(BeforeDeletes, 2);
    EXPECT_EQ(AfterDeletes, 2);
    EXPECT_EQ(Ref()->SelectedAfterDelete, &Cat(0));  // the only child went: the group
    EXPECT_EQ(CurrentKVMain(), Ref());
}

TEST_F(TreeEditing, DelDataWhileMovingOrInAnAlternativeStaysLocal)
{
    // With the second argument true the deletion is one half of a move: the counterpart in
    // alternative 1 stays although the reference is current, and the after-delete callback is not
    // run.
    Ref()->DelData(&Cat(0).SubData().Items(0), true);
    EXPECT_EQ(Cat(0).SubData().Count(), 0);
    EXPECT_EQ(Cat(1).SubData().Count(), 1);
    EXPECT_EQ(AfterDeletes, 0);
    // The second half deletes in alternative 1 with that alternative current. Alternative 2 still
    // has its Pump, as changes made outside the reference are not passed on.
    SetCurrentKVMain(KVMainList().Items(1));
    KVMainList().Items(1)->DelData(&Cat(1).SubData().Items(0), false);
    EXPECT_EQ(Cat(1).SubData().Count(), 0);
    EXPECT_EQ(Cat(2).SubData().Count(), 1);
}

TEST_F(TreeEditing, DeletingTheLastChildSelectsTheNewLastChild)
{
    Ref()->NewData(&Cat(0), 0, true, "", "B", "TKVBaseData", "");
    Ref()->NewData(&Cat(0), 0, true, "", "C", "TKVBaseData", "");
    // The children are Pump, B and C, so index 2 is C. With C gone, B at index 1 is the last child
    // and becomes the selection.
    Ref()->DelData(&Cat(0).SubData().Items(2), false);
    EXPECT_EQ(Ref()->SelectedAfterDelete, &Cat(0).SubData().Items(1));
    Ref()->DelData(&Cat(0).SubData().Items(0), false);
    // Pump was first, and its removal moves B from index 1 to 0. Comparing by name rather than by
    // position keeps the check independent of that shift.
    EXPECT_EQ(Ref()->SelectedAfterDelete->GetName(), QStringLiteral("B"));
}

// The alternative's pointers at nodes never outlive the nodes, whoever frees them.
TEST_F(TreeEditing, PointersAtFreedNodesAreCleared)
{
    TKVSubData& pump = Cat(0).SubData().Items(0);
    Ref()->NewData(&pump.SubData().Items(0), 0, true, "", "Coil", "TKVBaseData", "");
    // The pointer is set two levels below the node about to be deleted, so clearing it only when
    // the deleted node itself is meant would not be enough: descendants count too.
    Ref()->LastShownDiagramNode = &pump.SubData().Items(0).SubData().Items(0);  // Coil, below Motor
    Ref()->DelData(&pump, false);                                               // takes Motor and Coil along
    EXPECT_EQ(Ref()->LastShownDiagramNode, nullptr);
    EXPECT_EQ(Ref()->SelectedAfterDelete, &Cat(0));
    // Emptying the tree (closing or reloading the project) frees what they point at.
    Ref()->LastShownDiagramNode = &Cat(0);
    // At this point both pointers name Cat(0): one set just above, the other left by the deletion.
    // Clearing the tree frees that root, so both have to become null.
    Ref()->ClearSingleData();
    EXPECT_EQ(Ref()->LastShownDiagramNode, nullptr);
    EXPECT_EQ(Ref()->SelectedAfterDelete, nullptr);
}

TEST_F(TreeEditing, CopyDataGivesCopyNameNewIdsAndTheSameIdsInEveryAlternative)
{
    TKVSubData& pump = Cat(0).SubData().Items(0);
    QList<uint32_t> before;
    // Taken before copying, so the list holds only ids that were already in use. The copy has two
    // nodes, Pump_Copy and Motor, and neither may carry an id from this list.
    Ref()->GetUniqueIDList(before, true);
    TKVSubData* c = Ref()->CopyData(&pump, false, nullptr, QString(), false);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetName(), QStringLiteral("Pump_Copy"));
    QList<uint32_t> refIds;
    c->GetUniqueIDList(refIds);
    ASSERT_EQ(refIds.size(), 2);
    for (uint32_t id : refIds) EXPECT_FALSE(before.contains(id));
    EXPECT_EQ(c->SubData().Items(0).GetName(), QStringLiteral("Motor"));
    // Connections belong to the original; a copy starts with none.
    EXPECT_EQ(c->BaseData()->Connections().Count(), 0);
    for (int a = 1; a < 3; ++a) {
        ASSERT_EQ(Cat(a).SubData().Count(), 2) << a;
        TKVSubData& copy = Cat(a).SubData().Items(1);
        QList<uint32_t> ids;
        copy.GetUniqueIDList(ids);
        // The lists are compared as a whole, so the order matters as well: the node and its part
        // must have the same ids, position by position, as the copy in the reference.
        EXPECT_EQ(ids, refIds) << a;
        EXPECT_EQ(copy.GetName(), QStringLiteral("Pump_Copy")) << a;
        EXPECT_FALSE(copy.BaseData()->ModifiedInAlternative()) << a;
    }
    // The flags raised while copying must be down again, as they change how other tree operations
    // behave.
    EXPECT_FALSE(Ref()->Load2UidList);
    EXPECT_FALSE(MainWindowState().CopyDataInProgess);
    // A second copy finds Pump_Copy taken.
    TKVSubData* c2 = Ref()->CopyData(&Cat(0).SubData().Items(0), false, nullptr, QString(), false);
    ASSERT_NE(c2, nullptr);
    // The suffix is chosen in two steps: Pump_Copy is tried first and, being taken, gets a number,
    // which gives Pump_Copy_1.
    EXPECT_EQ(c2->GetName(), QStringLiteral("Pump_Copy_1"));
    // Cat(0) is a root and has no parent whose children a copy could join, so the call returns
    // null.
    EXPECT_EQ(Ref()->CopyData(&Cat(0), false, nullptr, QString(), false), nullptr);  // a root node
}

TEST_F(TreeEditing, CopyAndInsertDataNumbersClashesOnTheCurrentName)
{
    // Prepares a double clash: both the name X and the first numbered candidate, X_1, are taken.
    Ref()->NewData(&Cat(0), 0, true, "", "X", "TKVBaseData", "");
    Ref()->NewData(&Cat(0), 0, true, "", "X_1", "TKVBaseData", "");
    TKVSubData& x = Cat(0).SubData().Items(1);
    ASSERT_EQ(x.GetName(), QStringLiteral("X"));
    QList<std::pair<TKVMain*, TKVSubData*>> entries;  // alternative, parent
    // Installed after the two NewData calls, so only the entries made for the copies are recorded.
    KVMainHooks().AddTreeEntry = [&](TKVMain& m, TKVSubData* parent, TKVSubData*) {
        entries.append({&m, parent});
        return true;
    };
    TKVSubData* c = Ref()->CopyAndInsertData(&x, &Cat(0), true, false);
    ASSERT_NE(c, nullptr);
    // The number is added to the name tried last, not to the original one: X is taken, X_1 is
    // taken too, and the second attempt extends X_1 to X_1_2. Starting from X again would have
    // given X_2.
    EXPECT_EQ(c->GetName(), QStringLiteral("X_1_2"));
    for (int a = 1; a < 3; ++a) {
        // Pump, X, X_1 and the copy make four; the copy is the last one, at index 3.
        ASSERT_EQ(Cat(a).SubData().Count(), 4) << a;
        EXPECT_EQ(Uid(Cat(a).SubData().Items(3)), Uid(*c)) << a;
    }
    // Each copy shows up in its alternative's tree view, below the new parent.
    ASSERT_EQ(entries.size(), 3);
    // Checks the order too: the reference's entry comes first, then those of alternatives 1 and 2,
    // each below the category of its own tree.
    for (int a = 0; a < 3; ++a) EXPECT_EQ(entries[a], std::make_pair(KVMainList().Items(a), &Cat(a))) << a;
}

TEST_F(TreeEditing, MoveAndCompareFollowTheIdsInEveryAlternative)
{
    Ref()->NewData(&Cat(0), 0, true, "", "B", "TKVBaseData", "");
    TKVSubData& a = Cat(0).SubData().Items(0);
    TKVSubData& b = Cat(0).SubData().Items(1);
    // -1 means that the first node stands before the second. A null node cannot be ordered and
    // yields 0.
    EXPECT_EQ(TKVMain::Compare(&a, &b), -1);
    EXPECT_EQ(TKVMain::Compare(nullptr, &b), 0);
    // The id is kept by value because the positions change. After Pump has moved to B's place, B
    // is the first child in all three alternatives, found there by this id.
    const uint32_t ub = Uid(b);
    Ref()->Move(&a, &b);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Uid(Cat(k).SubData().Items(0)), ub) << k;
}

TEST_F(TreeEditing, CopyAndPasteSubDataCopyTheChildrenInOrder)
{
    // A free-standing collection serves as the clipboard. CopySubData takes the children of the
    // node and not the node itself, so it holds Motor and no Pump.
    TKVSubDataColl clip;
    Ref()->CopySubData(&Cat(0).SubData().Items(0), clip);
    ASSERT_EQ(clip.Count(), 1);
    EXPECT_EQ(clip.Items(0).GetName(), QStringLiteral("Motor"));
    Ref()->PasteSubData(&Cat(0), clip);
    // The pasted Motor lands directly below the category, next to Pump, which still has its own.
    ASSERT_EQ(Cat(0).SubData().Count(), 2);
    EXPECT_EQ(Cat(0).SubData().Items(1).GetName(), QStringLiteral("Motor"));
}

TEST_F(TreeEditing, SetNamesAndIdChangesTheNodeOfTheItem)
{
    TKVSubData& pump = Cat(0).SubData().Items(0);
    // The item is looked up in the tree to find the node that holds it. The empty second argument
    // leaves the name alone, while form class and base id are replaced.
    EXPECT_TRUE(Ref()->SetNamesAndId("TOtherForm", "", 601, pump.BaseData(), nullptr));
    EXPECT_EQ(pump.FormClassName, QStringLiteral("TOtherForm"));
    EXPECT_EQ(pump.BaseID(), 601);
    EXPECT_EQ(pump.GetName(), QStringLiteral("Pump"));
    // This item belongs to no node of the tree, so there is nothing to change and the call reports
    // false.
    TKVBaseData stranger;
    EXPECT_FALSE(Ref()->SetNamesAndId("T", "", 1, &stranger, nullptr));
}

}  // namespace
}  // namespace kx::test

namespace kx::test {
namespace {

TEST_F(TreeEditing, CopyDataPlacesTheSymbolBesideTheSourceAndDelDataTellsTheDiagram)
{
    TKVSubData& pump = Cat(0).SubData().Items(0);
    auto g = std::make_unique<TGraphicalComponent>();
    // The copy's symbol is shifted by 25 both ways so that it does not cover the original: left
    // 100 becomes 125 and top 40 becomes 65.
    g->SetLeft(100);
    g->SetTop(40);
    pump.BaseData()->GetPrimaryGraphComponents().Add().SetGraphicalComponent(std::move(g));
    TKVSubData* c = Ref()->CopyData(&pump, false, nullptr, QString(), false);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->BaseData()->GetPrimaryGraphComponents().Count(), 1);
    const TGraphicalComponent* gc = c->BaseData()->GetPrimaryGraphComponents().Items(0).GraphicalComponent();
    ASSERT_NE(gc, nullptr);
    EXPECT_EQ(gc->Left(), 125);
    EXPECT_EQ(gc->Top(), 65);

    // The hooks are set only after the copy was made, so the log holds the steps of the deletion
    // alone.
    QStringList calls;
    KVMainHooks().ReleaseNodeViews = [&](TKVMain&, TKVSubData* sd) { calls << "release " + sd->GetName(); };
    KVMainHooks().DeleteGraphicalComponents = [&](TKVSubData* sd) { calls << "delete " + sd->GetName(); };
    KVMainHooks().ValidateGraphicalComponents = [&](TKVMain& m) {
        calls << "validate " + QString::number(KVMainList().IndexOf(&m));
    };
    KVMainHooks().Backup = [&](bool forced) { calls << (forced ? "backup forced" : "backup"); };
    Ref()->DelData(c, false);
    // Views are released before the symbols are deleted in every pair. The reference's own diagram
    // is validated last, after alternatives 1 and 2 have finished, and the whole deletion ends in
    // a single backup that is not forced.
    EXPECT_EQ(calls, (QStringList{"release Pump_Copy", "delete Pump_Copy", "release Pump_Copy", "delete Pump_Copy",
                                  "validate 1", "release Pump_Copy", "delete Pump_Copy", "validate 2", "validate 0",
                                  "backup"}));
}

}  // namespace
}  // namespace kx::test

namespace kx::test {
namespace {

TEST_F(TreeEditing, AnAlternativeWithoutTheParentGetsNothingAndAFailureRestoresTheState)
{
    // Alternative 2 lost Pump: a new part of Pump is made in the reference and alternative 1 only.
    Cat(2).SubData().Delete(0);
    // The parent is looked for in each alternative. Where Pump exists its parts become Motor and
    // Seal; alternative 2 has no Pump, and no substitute is made at another place.
    ASSERT_NE(Ref()->NewData(&Cat(0).SubData().Items(0), 0, true, "", "Seal", "TKVBaseData", ""), nullptr);
    EXPECT_EQ(Cat(0).SubData().Items(0).SubData().Count(), 2);
    EXPECT_EQ(Cat(1).SubData().Items(0).SubData().Count(), 2);
    EXPECT_EQ(Cat(2).SubData().Count(), 0);

    // A callback failing in alternative 1 passes on with current alternative and flags set back.
    static int calls = 0;
    calls = 0;
    // Throws on the second call, that is after the reference's node has been handled and while
    // alternative 1 is being worked on.
    auto failSecond = [](TKVBaseData*, TKVSubData*, void*) {
        if (++calls == 2) throw Exception(QStringLiteral("refused"));
    };
    EXPECT_THROW(Ref()->NewData(&Cat(0), 0, true, "", "Tank", "TKVBaseData", "", failSecond, nullptr), Exception);
    EXPECT_EQ(CurrentKVMain(), Ref());
    EXPECT_FALSE(MainWindowState().PropagatedRename);
    for (int a = 0; a < 3; ++a) EXPECT_FALSE(KVMainList().Items(a)->FTempStopGetStatus) << a;
    // The counter has to start over: it stands at 2 now, so without the reset the next call would
    // make it 3 and the callback would never throw.
    calls = 0;
    QList<std::pair<TKVSubData*, bool>> overviews;  // node shown, copying flag at that time
    KVMainHooks().UpdateOverview = [&](TKVSubData* sd) {
        // Stores the copying flag as it was when the hook ran, not as it is at the end. That makes
        // the order visible: the last refresh must come after the flag was lowered.
        overviews.append({sd, MainWindowState().CopyDataInProgess});
    };
    EXPECT_THROW(Ref()->CopyData(&Cat(0).SubData().Items(0), false, failSecond, QString(), false), Exception);
    EXPECT_EQ(CurrentKVMain(), Ref());
    EXPECT_FALSE(MainWindowState().CopyDataInProgess);
    EXPECT_FALSE(Ref()->Load2UidList);
    EXPECT_FALSE(Ref()->FTempStopGetStatus);
    // The copy made before the failure stays and the overview shows it, after copying ended.
    ASSERT_FALSE(overviews.isEmpty());
    // The position is computed from the count, so the check does not depend on what the failed
    // attempt to add Tank left behind.
    EXPECT_EQ(overviews.back(), std::make_pair(&Cat(0).SubData().Items(Cat(0).SubData().Count() - 1), false));
}

}  // namespace
}  // namespace kx::test

// ---- symbols, categories, per-type refreshes and the dialog edit --------------------------

namespace kx::test {
namespace {

// Stand-ins for the weather series, the data group and the economy item of later
// subsystems: the tree's rules know them by class name only.
class TExtCondWeather : public TKVBaseData {
    KX_STREAMED_CLASS(TExtCondWeather)
public:
    void SetSymbol(const QString& Value)
    {
        // Setting the symbol it already has does nothing, so the item is not marked as changed
        // without cause.
        if (Value == FSymbol) return;
        FSymbol = Value;
        SetChanged(true);
    }
    QString FSymbol;
};
KX_DEFINE_PERSISTENT_CLASS(TExtCondWeather, TKVBaseData)
void TExtCondWeather::DeclareProperties(TPropertyDecl<TExtCondWeather>& p)
{
    // Reads come straight from the field, but writes go through SetSymbol, so a symbol assigned by
    // way of the property marks the item as changed too.
    p.Prop("Symbol", &TExtCondWeather::FSymbol, &TExtCondWeather::SetSymbol);
}

class TKVDataGroup : public TKVBaseData {
    KX_PERSISTENT_CLASS()
};
KX_DEFINE_PERSISTENT_CLASS(TKVDataGroup, TKVBaseData)

class TEconomyData : public TKVBaseData {
    KX_PERSISTENT_CLASS()
};
KX_DEFINE_PERSISTENT_CLASS(TEconomyData, TKVBaseData)
// An economy item of a derived class (investments, financing).
class TInvestmentData : public TEconomyData {
    KX_PERSISTENT_CLASS()
};
KX_DEFINE_PERSISTENT_CLASS(TInvestmentData, TEconomyData)

class TStStorageFuelData : public TKVBaseData {
    KX_PERSISTENT_CLASS()
};
KX_DEFINE_PERSISTENT_CLASS(TStStorageFuelData, TKVBaseData)

// A calculation-side object that writes its refreshes into a log.
class TLoggingObject : public TRootBaseData {
public:
    // Keeps a reference to the caller's list, which must live for as long as the register may
    // refresh this object.
    TLoggingObject(int32_t Id, QStringList& Log) : TRootBaseData(Id), FLog(Log) {}
    void UpdateInternalData(TDateTime B, TDateTime E) override
    {
        // An entry reads id, then the two ends of the period: "200:1,0" is object 200 refreshed
        // with B = 1 and E = 0.
        FLog << QStringLiteral("%1:%2,%3").arg(RegisterSortOrderByBaseID()).arg(B).arg(E);
    }

private:
    QStringList& FLog;
};

// Adds the item classes above to the fixture and resets the global services, observers and window
// state around each test. The resets come after the base setup and, on the way out, before the
// base teardown.
class TreeEditingRules : public TreeEditing {
protected:
    void SetUp() override
    {
        TreeEditing::SetUp();
        // The tests create items by class name, as in Add below; a name can be turned into an
        // object only if its class is registered.
        RegisterClass(TExtCondWeather::StaticClassInfo());
        RegisterClass(TKVDataGroup::StaticClassInfo());
        RegisterClass(TEconomyData::StaticClassInfo());
        RegisterClass(TInvestmentData::StaticClassInfo());
        RegisterClass(TStStorageFuelData::StaticClassInfo());
        NeighbourServices() = {};
        DataTreeObservers() = {};
        MainWindowState() = {};
    }
    void TearDown() override
    {
        NeighbourServices() = {};
        DataTreeObservers() = {};
        MainWindowState() = {};
        TreeEditing::TearDown();
    }
    // A child of Parent in alternative Alt's tree (current while it is made).
    static TKVSubData& Add(TKVSubData& Parent, const char* Class, const QString& Name)
    {
        // Puts the node into this one tree only; unlike NewData in the reference, nothing is
        // passed to the other alternatives. The data object is asked for after the class name is
        // set, and the name is skipped if there is none.
        auto& sd = static_cast<TKVSubData&>(Parent.SubData().AddItem());
        sd.SetDataClassName(QString::fromLatin1(Class));
        if (sd.BaseData()) sd.BaseData()->SetDataName(Name);
        return sd;
    }
    static QString Symbol(TKVSubData& sd) { return GetItemSymbol(*sd.BaseData()); }
    // The same weather series TAMB in every alternative, with the reference's id.
    void AddWeatherEverywhere()
    {
        for (int a = 0; a < 3; ++a) {
            TKVSubData& w = Add(Cat(a), "TExtCondWeather", "Outside");
            SetItemSymbol(*w.BaseData(), "TAMB");
            // Relies on the series being the second child, after Pump. Round 0 makes it in the
            // reference, so its id is there to be copied in rounds 1 and 2.
            if (a > 0) w.BaseData()->SetUniqueID(Uid(Cat(0).SubData().Items(1)));
        }
    }
};

TEST_F(TreeEditingRules, InsertedNamesAndSymbolsAreUniqueWithoutRegardToCase)
{
    // The existing node is renamed to capitals first, so Pump and PUMP clash only if case is
    // ignored. The newcomer gets the number and becomes Pump_1.
    Cat(0).SubData().Items(0).BaseData()->SetDataName("PUMP");
    TKVSubData& pump = Add(Cat(0), "TKVBaseData", "Pump");
    Ref()->MakeSubdataUnique(&pump, false);
    EXPECT_EQ(pump.GetName(), QStringLiteral("Pump_1"));

    // Symbols: a loaded tamb clashes with TAMB; a free symbol stays.
    TKVSubData& w1 = Add(Cat(0), "TExtCondWeather", "Outside");
    SetItemSymbol(*w1.BaseData(), "TAMB");
    TKVSubData& w2 = Add(Cat(0), "TExtCondWeather", "Loaded");
    SetItemSymbol(*w2.BaseData(), "tamb");
    Ref()->MakeSubdataUnique(&w2, false);
    EXPECT_EQ(Symbol(w2), QStringLiteral("tamb_1"));
    TKVSubData& w3 = Add(Cat(0), "TExtCondWeather", "Free");
    SetItemSymbol(*w3.BaseData(), "TSKY");
    Ref()->MakeSubdataUnique(&w3, false);
    EXPECT_EQ(Symbol(w3), QStringLiteral("TSKY"));
    // Only the node handed to MakeSubdataUnique gives way; the series that had the symbol first
    // keeps it.
    EXPECT_EQ(Symbol(w1), QStringLiteral("TAMB"));

    // Economy items keep their names, even a clashing one, also those of derived classes.
    for (const char* cls : {"TEconomyData", "TInvestmentData"}) {
        // The name pump clashes with PUMP from the start of the test, so keeping it shows the
        // exemption and not a lack of conflict.
        TKVSubData& eco = Add(Cat(0), cls, "pump");
        Ref()->MakeSubdataUnique(&eco, false);
        EXPECT_EQ(eco.GetName(), QStringLiteral("pump")) << cls;
    }
}

// The renames that make a copy's name free run no calculation-side rename hooks (they
// would move the references of the existing Outside_Copy onto the new copy) and do not
// ask the main window's name check, which refuses a name that is already taken.
TEST_F(TreeEditingRules, CopyNamesAreMadeFreeWithoutRenameHooksOrNameCheck)
{
    AddWeatherEverywhere();
    QStringList hooks;
    DataTreeObservers().DataNameChange = [&](TDataNameChangeHook, const QString& o, const QString& n) {
        hooks << o + " -> " + n;
    };
    // Imitates the main window's check: any name already in the current alternative is refused. If
    // copying asked it, the interim name would be turned down and the copy could not be renamed.
    KVMainHooks().TestNameOK = [](const QString& name, TKVSubData*, bool) {
        QStringList names;
        CurrentKVMain()->GetDataNameList(names, true, 2147483647);
        return !names.contains(name, Qt::CaseInsensitive);
    };
    // The first round finds Outside_Copy free; the second finds it taken and has to number it. The
    // new node is the last child in each alternative, whatever the count is by then.
    for (const char* expected : {"Outside_Copy", "Outside_Copy_1"}) {
        TKVSubData* c = Ref()->CopyData(&Cat(0).SubData().Items(1), false, nullptr, QString(), false);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->GetName(), QString::fromLatin1(expected));
        for (int a = 1; a < 3; ++a)
            EXPECT_EQ(Cat(a).SubData().Items(Cat(a).SubData().Count() - 1).GetName(), QString::fromLatin1(expected));
    }
    // A copy inserted beside the original is numbered, also without telling the hooks.
    TKVSubData* inserted = Ref()->CopyAndInsertData(&Cat(0).SubData().Items(1), &Cat(0), true, false);
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(inserted->GetName(), QStringLiteral("Outside_1"));
    EXPECT_EQ(hooks, QStringList{});
    // Must be lowered again, or the user's rename below could be mistaken for one made during
    // loading.
    EXPECT_FALSE(MainWindowState().LoadDataObjectInProgress);
    // A rename by the user still tells the calculation side.
    Cat(0).SubData().Items(1).SetName("Inside");
    EXPECT_EQ(hooks.size(), 2 * 3);  // two hooks of a weather series, in each alternative
}

TEST_F(TreeEditingRules, CopiedWeatherSeriesGetCopySymbolsInEveryAlternative)
{
    AddWeatherEverywhere();
    QList<std::pair<TKVBaseData*, uint32_t>> prognosis;
    NeighbourServices().SetPrognosisID = [&](TKVBaseData* s, uint32_t id) { prognosis.push_back({s, id}); };
    TKVSubData* c1 = Ref()->CopyData(&Cat(0).SubData().Items(1), false, nullptr, QString(), false);
    ASSERT_NE(c1, nullptr);
    EXPECT_EQ(Symbol(*c1), QStringLiteral("TAMB_Copy"));
    EXPECT_EQ(c1->GetName(), QStringLiteral("Outside_Copy"));
    // The id is handed over once for each copy. The first entry carries the copy's final id, so
    // the call comes after the new id was given and not with that of the original.
    ASSERT_EQ(prognosis.size(), 3);  // the reference's copy and the two made from it
    EXPECT_EQ(prognosis[0].first, c1->BaseData());
    EXPECT_EQ(prognosis[0].second, Uid(*c1));
    TKVSubData* c2 = Ref()->CopyData(&Cat(0).SubData().Items(1), false, nullptr, QString(), false);
    ASSERT_NE(c2, nullptr);
    EXPECT_EQ(Symbol(*c2), QStringLiteral("TAMB_Copy_1"));
    for (int a = 1; a < 3; ++a) {
        // Pump, Outside and the two copies make four, with the copies at indexes 2 and 3.
        ASSERT_EQ(Cat(a).SubData().Count(), 4) << a;
        EXPECT_EQ(Symbol(Cat(a).SubData().Items(2)), QStringLiteral("TAMB_Copy")) << a;
        EXPECT_EQ(Symbol(Cat(a).SubData().Items(3)), QStringLiteral("TAMB_Copy_1")) << a;
        EXPECT_EQ(Uid(Cat(a).SubData().Items(3)), Uid(*c2)) << a;
    }
}

TEST_F(TreeEditingRules, GroupsPassCopyNamesDownAndPaymentGroupsDoNot)
{
    TKVSubData& group = Add(Cat(0), "TKVDataGroup", "Boilers");
    // Builds three levels, Boilers with Old inside and B1 inside that, to show that the suffix
    // goes down through nested groups to the items in them.
    Add(Add(group, "TKVDataGroup", "Old"), "TKVBaseData", "B1");
    TKVSubData* c = Ref()->CopyData(&group, false, nullptr, QString(), false);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetName(), QStringLiteral("Boilers_Copy"));
    EXPECT_EQ(c->SubData().Items(0).GetName(), QStringLiteral("Old_Copy"));
    EXPECT_EQ(c->SubData().Items(0).SubData().Items(0).GetName(), QStringLiteral("B1_Copy"));

    // Tells payment groups from single payments by the start of the name, which is enough for this
    // test: Fees is a group, Rent a payment.
    KVMainHooks().PaymentKind = [](const TKVBaseData* bd) {
        return bd->GetDataName().startsWith(QLatin1String("Fees")) ? TPaymentKind::ptPaymentGroup
                                                                   : TPaymentKind::ptPayment;
    };
    TKVSubData& fees = Add(Cat(0), "TEconomyData", "Fees");
    Add(fees, "TEconomyData", "Rent");
    TKVSubData* f = Ref()->CopyData(&fees, false, nullptr, QString(), false);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetName(), QStringLiteral("Fees_Copy"));
    // Only the top node is renamed here. The child keeps its name but still needs an id of its
    // own, as the next check shows.
    EXPECT_EQ(f->SubData().Items(0).GetName(), QStringLiteral("Rent"));
    EXPECT_NE(Uid(f->SubData().Items(0)), Uid(fees.SubData().Items(0)));
}

TEST_F(TreeEditingRules, ResetUIDOnAGroupKeepsItsOwnIdOnly)
{
    TKVSubData& group = Add(Cat(0), "TKVDataGroup", "G");
    TKVSubData& child = Add(group, "TKVDataGroup", "C");
    TKVSubData& grandchild = Add(child, "TKVBaseData", "D");
    // The ids are read out before the reset, since the nodes themselves are changed by it. Two
    // levels below the group are checked, so stopping at the direct children would be noticed.
    const uint32_t g = Uid(group), c = Uid(child), d = Uid(grandchild);
    group.ResetUID(true);
    EXPECT_EQ(Uid(group), g);
    EXPECT_NE(Uid(child), c);
    EXPECT_NE(Uid(grandchild), d);
}

TEST_F(TreeEditingRules, SyncMainNodesToReferenceAlignsCategoriesOnly)
{
    // The register is global; a copy is kept and put back at the end of the test.
    const TFormDataRegister saved = FormDataRegister();
    FormDataRegister().Clear();
    // Two forms are registered for comparison: Storages has a proper base id, while Groups has -1
    // and so does not count as a category.
    FormDataRegister().RegisterDataForm("TUnitsForm", "TStorageForm", "TKVBaseData", "Storages", 650, kdNone);
    FormDataRegister().RegisterDataForm("", "TGroupForm", "TKVBaseData", "Groups", -1, kdNone);
    for (int a = 0; a < 3; ++a) {
        // Nodes made by Add get ids of their own in each alternative, so Storages and Group start
        // out different from the reference without further steps.
        Add(Cat(a), "TKVBaseData", "Storages").FormClassName = "TStorageForm";
        Add(Cat(a), "TKVBaseData", "Group").FormClassName = "TGroupForm";
    }
    TKVMain* alt = KVMainList().Items(1);
    auto ids = [](int a) {
        QList<uint32_t> l;
        for (int i = 0; i < 3; ++i) l << Uid(Cat(a).SubData().Items(i));
        return QList<uint32_t>{Uid(Cat(a))} + l;
    };
    // The ids of the category and of Pump are set to 0 because both would otherwise agree with the
    // reference already, and a synchronisation could not be told from doing nothing.
    Cat(1).BaseData()->SetUniqueID(0);
    Cat(1).SubData().Items(0).BaseData()->SetUniqueID(0);
    const QList<uint32_t> before = ids(1);
    alt->SyncMainNodesToReference();  // the reference is current: nothing
    EXPECT_EQ(ids(1), before);
    SetCurrentKVMain(alt);
    alt->SyncMainNodesToReference();
    // Both lists are laid out as category, Pump, Storages, Group. Indexes 0 and 2 must now match
    // the reference, 1 and 3 must not.
    const QList<uint32_t> ref = ids(0), now = ids(1);
    EXPECT_EQ(now[0], ref[0]);  // the category
    EXPECT_NE(now[1], ref[1]);  // Pump: its form class is none of the register's
    EXPECT_EQ(now[2], ref[2]);  // Storages, a category of the register
    EXPECT_NE(now[3], ref[3]);  // Group: root base id -1
    // Another number of roots than the reference's: nothing.
    KVMainList().Items(2)->Root().AddItem();
    Cat(2).BaseData()->SetUniqueID(0);
    // Read back after the assignment, so the check compares with the id the node really reports.
    const uint32_t own = Uid(Cat(2));
    SetCurrentKVMain(KVMainList().Items(2));
    KVMainList().Items(2)->SyncMainNodesToReference();
    EXPECT_EQ(Uid(Cat(2)), own);
    FormDataRegister() = saved;
}

}  // namespace
}  // namespace kx::test

namespace kx::test {
namespace {

TEST_F(TreeEditingRules, NewWeatherSeriesReachesTheAlternativesWithItsSymbolAndIsCollated)
{
    QStringList log;
    for (int a = 0; a < 3; ++a)
        KVMainList().Items(a)->RootDataRegister().RegisterRootData(std::make_unique<TLoggingObject>(200, log));
    auto& h = KVMainHooks();
    h.AddTreeEntry = [&](TKVMain& m, TKVSubData* parent, TKVSubData* n) {
        log << QStringLiteral("entry %1 %2 under %3").arg(KVMainList().IndexOf(&m)).arg(n->GetName(), parent->GetName());
        return true;
    };
    h.SelectTreeEntry = [&](TKVMain& m, TKVSubData* n, bool expand, bool edit) {
        log << QStringLiteral("select %1 %2 %3 %4").arg(KVMainList().IndexOf(&m)).arg(n->GetName()).arg(expand).arg(edit);
    };
    h.ShowGraphical = [&](bool show) { log << QStringLiteral("diagram %1").arg(show); };
    h.UpdateOverview = [&](TKVSubData* n) { log << "overview " + (n ? n->GetName() : QString()); };
    DataTreeObservers().StartEdit = [&](TKVSubData* n) {
        log << QStringLiteral("form %1 in %2").arg(n->GetName()).arg(KVMainList().IndexOf(CurrentKVMain()));
    };
    auto& ns = NeighbourServices();
    ns.ClearMainDiagramFocuses = [&] { log << "focuses cleared"; };
    ns.CollateTS = [&](TKVBaseData* s, bool annual, TDateTime, TDateTime, bool, bool) {
        // Logs the symbol at the moment of collating and the alternative that is current then. An
        // empty symbol leaves two blanks in a row, as in "collate  1 in 0".
        log << QStringLiteral("collate %1 %2 in %3")
                   .arg(GetItemSymbol(*s))
                   .arg(annual)
                   .arg(KVMainList().IndexOf(CurrentKVMain()));
    };
    // The symbol is given in the reference only: the alternatives get it passed on.
    auto symbolInReference = [](TKVBaseData* bd, TKVSubData*, void*) {
        if (CurrentKVMain() == KVMainList().Items(0)) SetItemSymbol(*bd, "TAMB");
    };
    // The reference collates before its callback gave the symbol; the alternatives' series
    // have it from the start.
    TKVBaseData* bd = Ref()->NewData(&Cat(0), 0, true, "", "Outside", "TExtCondWeather", "TExtCondWeatherForm",
                                     symbolInReference, nullptr);
    ASSERT_NE(bd, nullptr);
    // The order is part of the check. The tree entry comes first, then the refreshes: "200:0,0" is
    // the general one, "200:1,0" the one for weather series, followed by collating. Focus clearing
    // and selection occur for the reference only, and the overview is updated once, at the very
    // end.
    EXPECT_EQ(log, (QStringList{"entry 0 Outside under Units", "focuses cleared", "select 0 Outside 1 1",
                                "200:0,0", "200:1,0", "collate  1 in 0",
                                // alternative 1: silent, no selection; then the reference's form
                                "entry 1 Outside under Units", "200:0,0", "200:1,0", "collate TAMB 1 in 1",
                                "form Outside in 1", "diagram 0",
                                "entry 2 Outside under Units", "200:0,0", "200:1,0", "collate TAMB 1 in 2",
                                "form Outside in 2", "diagram 0", "overview Outside"}));
    for (int a = 0; a < 3; ++a) {
        TKVSubData& n = Cat(a).SubData().Items(1);
        EXPECT_EQ(Symbol(n), QStringLiteral("TAMB")) << a;
        EXPECT_EQ(Uid(n), bd->UniqueID()) << a;
    }
}

TEST_F(TreeEditingRules, NewStoragesTellTheirFuelAndNewDemandsUpdateTheReportTree)
{
    QStringList log;
    auto& ns = NeighbourServices();
    // Answers 77 for whatever item is asked, so one notice per alternative gives three equal
    // entries.
    ns.FuelIdOf = [](const TKVBaseData*, uint32_t& id) {
        id = 77;
        return true;
    };
    ns.OnAfterStorageAdd = [&](uint32_t id) { log << QStringLiteral("storage %1").arg(id); };
    ns.CalcStartTime = [&] {
        // Only the start of the period is logged, so an update of the report tree shows up as a
        // single "period".
        log << "period";
        return TDateTime(0);
    };
    ns.CalcEndTime = [] { return TDateTime(0); };
    Ref()->NewData(&Cat(0), 0, true, "", "Tank", "TStStorageFuelData", "");
    EXPECT_EQ(log, (QStringList{"storage 77", "storage 77", "storage 77"}));
    log.clear();
    Ref()->NewData(&Cat(0), 0, true, "", "Heat", "TDemandData", "");
    EXPECT_EQ(log.count("period"), 1);  // the reference only: its own NewData
}

// Which refreshes a deletion makes, by the deleted node's data class.
TEST_F(TreeEditingRules, DeletingRefreshesWhatTheClassNeeds)
{
    struct Case {
        const char* Class;
        QStringList Specific;  // between the register's refresh and the overview
        QStringList Before;    // before the register's refresh
    };
    const Case cases[] = {
        {"TKVBaseData", {}, {}},
        {"TInvestmentData", {}, {"800:0,0"}},
        {"TFinancingData", {}, {"800:0,0"}},
        {"TExtCondWeather", {"200:1,0"}, {}},
        {"TDemandData", {"700:1,0", "after delete", "period"}, {}},
        {"TStStorageFuelData", {"storage deleted"}, {}},
        {"TEnergyPlant", {"unit deleted"}, {}},
        {"TIndexData", {"inflation indexes"}, {}},
        {"TSitedata", {"after delete", "diagram 0"}, {}},
    };
    QStringList log;
    // The three objects stand for the calculation sides that a deletion may refresh; the general
    // refresh reaches them in the order 200, 700, 800.
    for (int id : {200, 700, 800}) Ref()->RootDataRegister().RegisterRootData(std::make_unique<TLoggingObject>(id, log));
    auto& h = KVMainHooks();
    h.SelectTreeEntry = [&](TKVMain&, TKVSubData* n, bool, bool) { log << "select " + n->GetName(); };
    h.ShowGraphical = [&](bool show) { log << QStringLiteral("diagram %1").arg(show); };
    h.UpdateOverview = [&](TKVSubData*) { log << "overview"; };
    // Replaces the counting callback of the fixture, so that its place among the other steps can
    // be seen.
    Ref()->AfterDeleteCB = [&] { log << "after delete"; };
    auto& ns = NeighbourServices();
    ns.OnAfterStorageDelete = [&] { log << "storage deleted"; };
    ns.OnAfterUnitDelete = [&] { log << "unit deleted"; };
    ns.UpdateInflationIndexItems = [&] { log << "inflation indexes"; };
    ns.CalcStartTime = [&] {
        log << "period";
        return TDateTime(0);
    };
    for (const Case& c : cases) {
        log.clear();
        // The node is added to the reference alone. The other alternatives have no counterpart, so
        // the log shows one deletion and not three.
        TKVSubData& sd = Add(Cat(0), c.Class, "X");
        Ref()->DelData(&sd, false);
        // X is the last child, so Pump is selected after it. For TInvestmentData the full list is:
        // select Pump, 800:0,0, then 200, 700 and 800 with 0,0, after delete, overview. Object 800
        // is thus refreshed twice.
        QStringList expected = QStringList{"select Pump"} + c.Before + QStringList{"200:0,0", "700:0,0", "800:0,0"};
        // The deletion callback comes after the class's object refresh and before the
        // report tree and the diagram.
        QStringList specific = c.Specific;
        // Cases where something follows the callback name it themselves, as TDemandData does
        // between "700:1,0" and "period". For the rest it goes to the end: a weather series gives
        // "200:1,0" and then "after delete".
        if (!specific.contains("after delete")) specific << "after delete";
        expected += specific;
        expected << "overview";
        EXPECT_EQ(log, expected) << c.Class;
    }
}

TEST_F(TreeEditingRules, MoveRebuildsEachAlternativesTreeAndNodeExpandedIsKept)
{
    Ref()->NewData(&Cat(0), 0, true, "", "B", "TKVBaseData", "");
    QList<int> rebuilt;
    KVMainHooks().UpdateTree = [&](TKVMain& m) { rebuilt << KVMainList().IndexOf(&m); };
    Ref()->Move(&Cat(0).SubData().Items(0), &Cat(0).SubData().Items(1));
    EXPECT_EQ(rebuilt, (QList<int>{0, 1, 2}));
    Ref()->NodeExpanded(&Cat(0), true);
    EXPECT_TRUE(Cat(0).BaseData()->Expanded());
    // Nothing to compare here: the call with a null node just has to return.
    Ref()->NodeExpanded(nullptr, true);
}

}  // namespace
}  // namespace kx::test

namespace kx::test {
namespace {

// The dialog edit of an item and how it reaches the other alternatives.
class DialogEdit : public TreeEditingRules {
protected:
    void SetUp() override
    {
        TreeEditingRules::SetUp();
        for (int a = 0; a < 3; ++a) {
            auto& id = static_cast<TKVSubData&>(KVMainList().Items(a)->Root().AddItem());
            id.SetDataClassName("TProjectID");
            id.SetBaseID(100);
            // The reference's root is made in round 0, so PID(0) exists when the other two take
            // over its id.
            if (a > 0) id.BaseData()->SetUniqueID(Uid(PID(0)));
        }
        auto& h = KVMainHooks();
        h.Refreshdata = [this] { Log << "refresh"; };
        h.Backup = [this](bool forced) { Log << QStringLiteral("backup %1").arg(forced); };
        NeighbourServices().RedrawGraphicalComponents = [this](bool forced) {
            Log << QStringLiteral("redraw %1").arg(forced);
        };
    }
    static TKVSubData& PID(int a) { return KVMainList().Items(a)->Root().Items(1); }
    // The cast holds because SetUp gives this root the class TProjectID.
    static TProjectID& PIDItem(int a) { return *static_cast<TProjectID*>(PID(a).BaseData()); }
    static TKVSubData& Pump(int a) { return Cat(a).SubData().Items(0); }
    // The dialog answers Ok with Name after Edit changed the item.
    void Dialog(bool Ok, const QString& Name, std::function<void(TKVBaseData&)> Edit)
    {
        // Captures by copy because the hook runs long after Dialog has returned; references to Ok,
        // Name and Edit would be dead by then.
        KVMainHooks().RunDataDialog = [=, this](TKVSubData* sd, QString& entered) {
            Log << "dialog " + sd->GetName();
            if (Edit) {
                Edit(*sd->BaseData());
                // Marks the item as changed whatever Edit did, also for a dialog that is then
                // cancelled.
                sd->BaseData()->SetChanged(true);
            }
            // The name is handed back on Cancel too, so a test can show that it is ignored in that
            // case.
            entered = Name;
            return Ok;
        };
    }
    QStringList Log;
};

TEST_F(DialogEdit, AnOkEditReachesTheUnmodifiedCounterpartsAndKeepsEarlierChangeFlags)
{
    Pump(2).BaseData()->SetModifiedInAlternative(true);
    TKVBaseData* motor = Pump(0).SubData().Items(0).BaseData();
    // Motor carries a change flag from before the dialog, while the Pumps start without one. The
    // edit must neither lose that flag nor take Motor for something the dialog changed.
    motor->SetChanged(true);  // an unsaved edit from before
    for (int a = 0; a < 3; ++a) Pump(a).BaseData()->SetChanged(false);
    Dialog(true, "Pump 2", [](TKVBaseData& bd) { bd.SetDescription("new seal"); });
    Ref()->StartEditInDlg(&Pump(0));
    // (the status walks after the edit refresh the data windows too)
    ASSERT_GE(Log.size(), 4);
    EXPECT_EQ(Log.mid(0, 2), (QStringList{"dialog Pump", "backup 0"}));
    EXPECT_EQ(Log.count("redraw 0"), 1);
    EXPECT_EQ(Log.last(), QStringLiteral("refresh"));
    EXPECT_EQ(Pump(1).BaseData()->Description(), QStringLiteral("new seal"));
    EXPECT_FALSE(Pump(1).BaseData()->ModifiedInAlternative());
    // The counterpart that received the data counts as changed, so it will be saved, but not as
    // modified in its alternative: it still follows the reference.
    EXPECT_TRUE(Pump(1).BaseData()->GetChanged());
    EXPECT_EQ(Pump(2).BaseData()->Description(), QString());
    EXPECT_EQ(Pump(0).GetName(), QStringLiteral("Pump 2"));
    EXPECT_TRUE(Pump(0).BaseData()->GetChanged());
    EXPECT_TRUE(motor->GetChanged());
    EXPECT_EQ(Pump(1).SubData().Items(0).BaseData()->Description(), QString());  // not edited: not carried
    EXPECT_EQ(CurrentKVMain(), Ref());
}

TEST_F(DialogEdit, CancelRefusedNamesAndUneditableNodesChangeNothing)
{
    Pump(0).BaseData()->SetChanged(true);  // unsaved before the dialog
    Dialog(false, "Other", [](TKVBaseData& bd) { bd.SetDescription("typed, then cancelled"); });
    Ref()->StartEditInDlg(&Pump(0));
    // Cancel leads straight to the refresh, without backup or redraw.
    EXPECT_EQ(Log, (QStringList{"dialog Pump", "refresh"}));
    EXPECT_TRUE(Pump(0).BaseData()->GetChanged());  // the unsaved edit is not forgotten
    EXPECT_EQ(Pump(1).BaseData()->Description(), QString());
    EXPECT_EQ(Pump(0).GetName(), QStringLiteral("Pump"));

    // The main window refuses the name: the data is taken, the name is not.
    Log.clear();
    // The check now refuses any name. The Ok still stands for the data, so the description reaches
    // alternative 1 while the node goes on being called Pump.
    KVMainHooks().TestNameOK = [](const QString&, TKVSubData*, bool) { return false; };
    Dialog(true, "Taken", [](TKVBaseData& bd) { bd.SetDescription("kept"); });
    Ref()->StartEditInDlg(&Pump(0));
    EXPECT_EQ(Pump(0).GetName(), QStringLiteral("Pump"));
    EXPECT_EQ(Pump(1).BaseData()->Description(), QStringLiteral("kept"));

    // A group is edited in its children only.
    Log.clear();
    TKVSubData& group = Add(Cat(0), "TKVDataGroup", "G");
    Ref()->StartEditInDlg(&group);
    // An empty log means that no dialog was opened and nothing was refreshed.
    EXPECT_TRUE(Log.isEmpty());
}

TEST_F(DialogEdit, AModifiedProjectIdentificationTakesOnlyTheModuleSelection)
{
    // Alternative 2 has its own version of the item, with a description to be kept. An ordinary
    // modified item would take nothing at all, as Pump(2) shows in the first dialog test.
    PIDItem(2).SetModifiedInAlternative(true);
    PIDItem(2).SetDescription("own");
    Dialog(true, QString(), [](TKVBaseData& bd) {
        auto& p = static_cast<TProjectID&>(bd);
        p.SetOperationModuleSelected(true);
        p.SetDescription("reference");
    });
    Ref()->StartEditInDlg(&PID(0));
    for (int a = 0; a < 3; ++a) {
        EXPECT_TRUE(PIDItem(a).OperationModuleSelected()) << a;
        // The module that was not selected stays off everywhere, so the selection is carried over
        // as it is and not simply switched on.
        EXPECT_FALSE(PIDItem(a).BudgetModuleSelected()) << a;
    }
    EXPECT_EQ(PIDItem(1).Description(), QStringLiteral("reference"));
    EXPECT_EQ(PIDItem(2).Description(), QStringLiteral("own"));
}

TEST_F(DialogEdit, AnEditInAnAlternativeMarksTheItemModifiedThere)
{
    TKVMain* alt = KVMainList().Items(1);
    // The edit is made with alternative 1 current. The result stays there and gets the mark that
    // later keeps changes in the reference from overwriting it; neither the reference nor
    // alternative 2 sees the text.
    SetCurrentKVMain(alt);
    Dialog(true, QString(), [](TKVBaseData& bd) { bd.SetDescription("local"); });
    alt->StartEditInDlg(&Pump(1));
    EXPECT_TRUE(Pump(1).BaseData()->ModifiedInAlternative());
    EXPECT_EQ(Pump(0).BaseData()->Description(), QString());
    EXPECT_EQ(Pump(2).BaseData()->Description(), QString());
}

}  // namespace
}  // namespace kx::test
