// New, copied, inserted, deleted and moved nodes across three alternatives: what the
// reference does reaches the counterparts not marked modified; what another alternative
// does stays there and is marked modified.
#include "document/GraphicalComponent.h"
#include "document/KVConnection.h"
#include "tests/document/ConfigFixture.h"

#include <gtest/gtest.h>

namespace kx::test {
namespace {

class TreeEditing : public ConfigFixture {
protected:
    void SetUp() override
    {
        ConfigFixture::SetUp();
        KVMainHooks() = {};
        // Three alternatives whose units category holds Pump with a Motor part, all
        // with the reference's ids.
        for (int a = 0; a < 3; ++a) {
            TKVMain& m = KVMainList().Add();
            SetCurrentKVMain(&m);
            m.BeforeDeleteCB = [this](TKVSubData*) { ++BeforeDeletes; };
            m.AfterDeleteCB = [this] { ++AfterDeletes; };
            auto& cat = static_cast<TKVSubData&>(m.Root().AddItem());
            cat.SetBaseID(600);
            cat.SetDataClassName("TKVBaseData");
            cat.BaseData()->SetDataName("Units");
            auto& pump = static_cast<TKVSubData&>(cat.SubData().AddItem());
            pump.SetDataClassName("TKVBaseData");
            pump.BaseData()->SetDataName("Pump");
            auto& part = static_cast<TKVSubData&>(pump.SubData().AddItem());
            part.SetDataClassName("TKVBaseData");
            part.BaseData()->SetDataName("Motor");
            if (a > 0) {
                TKVSubData& refCat = Cat(0);
                cat.BaseData()->SetUniqueID(refCat.BaseData()->UniqueID());
                pump.BaseData()->SetUniqueID(refCat.SubData().Items(0).BaseData()->UniqueID());
                part.BaseData()->SetUniqueID(refCat.SubData().Items(0).SubData().Items(0).BaseData()->UniqueID());
            }
        }
        SetCurrentKVMain(Ref());
    }
    void TearDown() override
    {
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
    static int calls = 0;
    calls = 0;
    TKVBaseData* bd = Ref()->NewData(&Cat(0), 0, true, "New", "Boiler", "TKVBaseData", "TForm",
                                     [](TKVBaseData*, TKVSubData*, void*) { ++calls; }, nullptr);
    ASSERT_NE(bd, nullptr);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(CurrentKVMain(), Ref());
    EXPECT_FALSE(MainWindowState().PropagatedRename);
    EXPECT_FALSE(Ref()->FTempStopGetStatus);
    for (int a = 0; a < 3; ++a) {
        ASSERT_EQ(Cat(a).SubData().Count(), 2) << a;
        TKVSubData& n = Cat(a).SubData().Items(1);
        EXPECT_EQ(Uid(n), bd->UniqueID()) << a;
        EXPECT_EQ(n.GetName(), QStringLiteral("New Boiler")) << a;
        EXPECT_EQ(n.FormClassName, QStringLiteral("TForm")) << a;
        EXPECT_FALSE(n.BaseData()->ModifiedInAlternative()) << a;
    }
    EXPECT_EQ(Ref()->NewData(nullptr, 0, true, "", "X", "TKVBaseData", ""), nullptr);
}

TEST_F(TreeEditing, NewDataInAnAlternativeStaysThereMarkedModified)
{
    TKVMain* alt = KVMainList().Items(1);
    SetCurrentKVMain(alt);
    TKVBaseData* bd = alt->NewData(&Cat(1).SubData().Items(0), 0, false, "", "Boiler", "TKVBaseData", "");
    ASSERT_NE(bd, nullptr);
    EXPECT_TRUE(bd->ModifiedInAlternative());
    EXPECT_EQ(Cat(1).SubData().Count(), 2);  // beside Pump
    EXPECT_EQ(Cat(0).SubData().Count(), 1);
    EXPECT_EQ(Cat(2).SubData().Count(), 1);
}

TEST_F(TreeEditing, DelDataInTheReferenceSparesModifiedCounterparts)
{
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
    Ref()->DelData(&Cat(0).SubData().Items(0), true);
    EXPECT_EQ(Cat(0).SubData().Count(), 0);
    EXPECT_EQ(Cat(1).SubData().Count(), 1);
    EXPECT_EQ(AfterDeletes, 0);
    SetCurrentKVMain(KVMainList().Items(1));
    KVMainList().Items(1)->DelData(&Cat(1).SubData().Items(0), false);
    EXPECT_EQ(Cat(1).SubData().Count(), 0);
    EXPECT_EQ(Cat(2).SubData().Count(), 1);
}

TEST_F(TreeEditing, DeletingTheLastChildSelectsTheNewLastChild)
{
    Ref()->NewData(&Cat(0), 0, true, "", "B", "TKVBaseData", "");
    Ref()->NewData(&Cat(0), 0, true, "", "C", "TKVBaseData", "");
    Ref()->DelData(&Cat(0).SubData().Items(2), false);
    EXPECT_EQ(Ref()->SelectedAfterDelete, &Cat(0).SubData().Items(1));
    Ref()->DelData(&Cat(0).SubData().Items(0), false);
    EXPECT_EQ(Ref()->SelectedAfterDelete->GetName(), QStringLiteral("B"));
}

TEST_F(TreeEditing, CopyDataGivesCopyNameNewIdsAndTheSameIdsInEveryAlternative)
{
    TKVSubData& pump = Cat(0).SubData().Items(0);
    QList<uint32_t> before;
    Ref()->GetUniqueIDList(before, true);
    TKVSubData* c = Ref()->CopyData(&pump, false, nullptr, QString(), false);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetName(), QStringLiteral("Pump_Copy"));
    QList<uint32_t> refIds;
    c->GetUniqueIDList(refIds);
    ASSERT_EQ(refIds.size(), 2);
    for (uint32_t id : refIds) EXPECT_FALSE(before.contains(id));
    EXPECT_EQ(c->SubData().Items(0).GetName(), QStringLiteral("Motor"));
    EXPECT_EQ(c->BaseData()->Connections().Count(), 0);
    for (int a = 1; a < 3; ++a) {
        ASSERT_EQ(Cat(a).SubData().Count(), 2) << a;
        TKVSubData& copy = Cat(a).SubData().Items(1);
        QList<uint32_t> ids;
        copy.GetUniqueIDList(ids);
        EXPECT_EQ(ids, refIds) << a;
        EXPECT_EQ(copy.GetName(), QStringLiteral("Pump_Copy")) << a;
        EXPECT_FALSE(copy.BaseData()->ModifiedInAlternative()) << a;
    }
    EXPECT_FALSE(Ref()->Load2UidList);
    EXPECT_FALSE(MainWindowState().CopyDataInProgess);
    // A second copy finds Pump_Copy taken.
    TKVSubData* c2 = Ref()->CopyData(&Cat(0).SubData().Items(0), false, nullptr, QString(), false);
    ASSERT_NE(c2, nullptr);
    EXPECT_EQ(c2->GetName(), QStringLiteral("Pump_Copy_1"));
    EXPECT_EQ(Ref()->CopyData(&Cat(0), false, nullptr, QString(), false), nullptr);  // a root node
}

TEST_F(TreeEditing, CopyAndInsertDataNumbersClashesOnTheCurrentName)
{
    Ref()->NewData(&Cat(0), 0, true, "", "X", "TKVBaseData", "");
    Ref()->NewData(&Cat(0), 0, true, "", "X_1", "TKVBaseData", "");
    TKVSubData& x = Cat(0).SubData().Items(1);
    ASSERT_EQ(x.GetName(), QStringLiteral("X"));
    TKVSubData* c = Ref()->CopyAndInsertData(&x, &Cat(0), true, false);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetName(), QStringLiteral("X_1_2"));
    for (int a = 1; a < 3; ++a) {
        ASSERT_EQ(Cat(a).SubData().Count(), 4) << a;
        EXPECT_EQ(Uid(Cat(a).SubData().Items(3)), Uid(*c)) << a;
    }
}

TEST_F(TreeEditing, MoveAndCompareFollowTheIdsInEveryAlternative)
{
    Ref()->NewData(&Cat(0), 0, true, "", "B", "TKVBaseData", "");
    TKVSubData& a = Cat(0).SubData().Items(0);
    TKVSubData& b = Cat(0).SubData().Items(1);
    EXPECT_EQ(TKVMain::Compare(&a, &b), -1);
    EXPECT_EQ(TKVMain::Compare(nullptr, &b), 0);
    const uint32_t ub = Uid(b);
    Ref()->Move(&a, &b);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Uid(Cat(k).SubData().Items(0)), ub) << k;
}

TEST_F(TreeEditing, CopyAndPasteSubDataCopyTheChildrenInOrder)
{
    TKVSubDataColl clip;
    Ref()->CopySubData(&Cat(0).SubData().Items(0), clip);
    ASSERT_EQ(clip.Count(), 1);
    EXPECT_EQ(clip.Items(0).GetName(), QStringLiteral("Motor"));
    Ref()->PasteSubData(&Cat(0), clip);
    ASSERT_EQ(Cat(0).SubData().Count(), 2);
    EXPECT_EQ(Cat(0).SubData().Items(1).GetName(), QStringLiteral("Motor"));
}

TEST_F(TreeEditing, SetNamesAndIdChangesTheNodeOfTheItem)
{
    TKVSubData& pump = Cat(0).SubData().Items(0);
    EXPECT_TRUE(Ref()->SetNamesAndId("TOtherForm", "", 601, pump.BaseData(), nullptr));
    EXPECT_EQ(pump.FormClassName, QStringLiteral("TOtherForm"));
    EXPECT_EQ(pump.BaseID(), 601);
    EXPECT_EQ(pump.GetName(), QStringLiteral("Pump"));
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

    QStringList calls;
    KVMainHooks().DeleteGraphicalComponents = [&](TKVSubData* sd) { calls << "delete " + sd->GetName(); };
    KVMainHooks().ValidateGraphicalComponents = [&](TKVMain& m) {
        calls << "validate " + QString::number(KVMainList().IndexOf(&m));
    };
    KVMainHooks().Backup = [&](bool forced) { calls << (forced ? "backup forced" : "backup"); };
    Ref()->DelData(c, false);
    EXPECT_EQ(calls, (QStringList{"delete Pump_Copy", "delete Pump_Copy", "validate 1", "delete Pump_Copy",
                                  "validate 2", "validate 0", "backup"}));
}

}  // namespace
}  // namespace kx::test

namespace kx::test {
namespace {

TEST_F(TreeEditing, AnAlternativeWithoutTheParentGetsNothingAndAFailureRestoresTheState)
{
    // Alternative 2 lost Pump: a new part of Pump is made in the reference and alternative 1 only.
    Cat(2).SubData().Delete(0);
    ASSERT_NE(Ref()->NewData(&Cat(0).SubData().Items(0), 0, true, "", "Seal", "TKVBaseData", ""), nullptr);
    EXPECT_EQ(Cat(0).SubData().Items(0).SubData().Count(), 2);
    EXPECT_EQ(Cat(1).SubData().Items(0).SubData().Count(), 2);
    EXPECT_EQ(Cat(2).SubData().Count(), 0);

    // A callback failing in alternative 1 passes on with current alternative and flags set back.
    static int calls = 0;
    calls = 0;
    auto failSecond = [](TKVBaseData*, TKVSubData*, void*) {
        if (++calls == 2) throw Exception(QStringLiteral("refused"));
    };
    EXPECT_THROW(Ref()->NewData(&Cat(0), 0, true, "", "Tank", "TKVBaseData", "", failSecond, nullptr), Exception);
    EXPECT_EQ(CurrentKVMain(), Ref());
    EXPECT_FALSE(MainWindowState().PropagatedRename);
    for (int a = 0; a < 3; ++a) EXPECT_FALSE(KVMainList().Items(a)->FTempStopGetStatus) << a;
    calls = 0;
    EXPECT_THROW(Ref()->CopyData(&Cat(0).SubData().Items(0), false, failSecond, QString(), false), Exception);
    EXPECT_EQ(CurrentKVMain(), Ref());
    EXPECT_FALSE(MainWindowState().CopyDataInProgess);
    EXPECT_FALSE(Ref()->Load2UidList);
}

}  // namespace
}  // namespace kx::test
