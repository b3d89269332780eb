// Single-item files and the ids of inserted items: a node saved from one alternative
// loads with fresh ids and a free name, carried into every alternative with the same
// ids; refused and damaged files change nothing and leave no load list behind.
#include "document/ObjectStreaming.h"
#include "tests/document/ConfigFixture.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace kx::test {
namespace {

class SingleItemFiles : public ConfigFixture {
protected:
    void SetUp() override
    {
        ConfigFixture::SetUp();
        ASSERT_TRUE(Dir.isValid());
        KVMainHooks() = {};
        KVMainHooks().Backup = [this](bool forced) { Backups.push_back(forced); };
        // Three alternatives whose units category holds PUMP, with the reference's ids.
        for (int a = 0; a < 3; ++a) {
            TKVMain& m = KVMainList().Add();
            SetCurrentKVMain(&m);
            auto& cat = static_cast<TKVSubData&>(m.Root().AddItem());
            cat.SetBaseID(600);
            cat.SetDataClassName("TKVBaseData");
            cat.BaseData()->SetDataName("Units");
            auto& pump = static_cast<TKVSubData&>(cat.SubData().AddItem());
            pump.SetDataClassName("TKVBaseData");
            pump.BaseData()->SetDataName("PUMP");
            auto& part = static_cast<TKVSubData&>(pump.SubData().AddItem());
            part.SetDataClassName("TKVBaseData");
            part.BaseData()->SetDataName("Motor");
            if (a > 0) {
                TKVSubData& refCat = KVMainList().Items(0)->Root().Items(0);
                cat.BaseData()->SetUniqueID(refCat.BaseData()->UniqueID());
                pump.BaseData()->SetUniqueID(refCat.SubData().Items(0).BaseData()->UniqueID());
                part.BaseData()->SetUniqueID(refCat.SubData().Items(0).SubData().Items(0).BaseData()->UniqueID());
            }
        }
        SetCurrentKVMain(KVMainList().Items(0));
    }
    void TearDown() override
    {
        KVMainHooks() = {};
        LoadDictList().reset();
        ConfigFixture::TearDown();
    }
    TKVSubData& Cat(int a) { return KVMainList().Items(a)->Root().Items(0); }
    QList<uint32_t> AllIds()
    {
        QList<uint32_t> ids;
        KVMainList().Items(0)->GetUniqueIDList(ids, true);
        return ids;
    }
    void ExpectNoLoadLists()
    {
        for (int a = 0; a < KVMainList().Count(); ++a) {
            EXPECT_FALSE(KVMainList().Items(a)->LoadUidList) << a;
            EXPECT_FALSE(KVMainList().Items(a)->Load2UidList) << a;
        }
        EXPECT_FALSE(LoadDictList());
        EXPECT_TRUE(KVMainList().Items(0)->ResetUIdNeeded(12345));
    }
    QString Path(const char* n) const { return Dir.filePath(QString::fromLatin1(n)); }
    QTemporaryDir Dir;
    std::vector<bool> Backups;
};

TEST_F(SingleItemFiles, LoadedItemGetsFreshIdsAFreeNameAndTheSameIdsInEveryAlternative)
{
    TKVSubData& pump = Cat(0).SubData().Items(0);
    pump.BaseData()->SetDataName("Pump");
    pump.BaseData()->SetModifiedInAlternative(true);
    const QString file = Path("pump.eun");
    KVMainList().Items(0)->SaveData(&pump, file);
    EXPECT_TRUE(pump.BaseData()->ModifiedInAlternative());  // put back after the write
    pump.BaseData()->SetDataName("PUMP");
    const QList<uint32_t> before = AllIds();

    TKVSubData* loaded =
        KVMainList().Items(0)->LoadData(&Cat(0), file, true, true, "TKVBaseData", QString(), false);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetName(), QStringLiteral("Pump_1"));  // PUMP is taken, whatever the case
    EXPECT_FALSE(loaded->BaseData()->ModifiedInAlternative());
    ASSERT_EQ(loaded->SubData().Count(), 1);
    QList<uint32_t> refIds;
    loaded->GetUniqueIDList(refIds);
    ASSERT_EQ(refIds.size(), 2);
    for (uint32_t id : refIds) EXPECT_FALSE(before.contains(id));
    for (int a = 1; a < 3; ++a) {
        ASSERT_EQ(Cat(a).SubData().Count(), 2) << a;
        TKVSubData& copy = Cat(a).SubData().Items(1);
        QList<uint32_t> ids;
        copy.GetUniqueIDList(ids);
        EXPECT_EQ(ids, refIds) << a;
        EXPECT_FALSE(copy.BaseData()->ModifiedInAlternative());
    }
    EXPECT_EQ(CurrentKVMain(), KVMainList().Items(0));
    EXPECT_EQ(Backups, (std::vector<bool>{false, false, false}));
    ExpectNoLoadLists();
}

TEST_F(SingleItemFiles, LoadIntoAnotherAlternativeStaysThereMarkedModified)
{
    const QString file = Path("pump.eun");
    KVMainList().Items(0)->SaveData(&Cat(0).SubData().Items(0), file);
    SetCurrentKVMain(KVMainList().Items(2));
    TKVSubData* loaded =
        KVMainList().Items(2)->LoadData(&Cat(2), file, true, true, "TKVBaseData", QString(), false);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->BaseData()->ModifiedInAlternative());
    EXPECT_EQ(Cat(0).SubData().Count(), 1);
    EXPECT_EQ(Cat(1).SubData().Count(), 1);
    ExpectNoLoadLists();
}

// Refused and damaged files: nothing inserted, a message where the file was read,
// and no load list left behind (a left-over list made later inserts keep taken ids).
TEST_F(SingleItemFiles, RefusedAndDamagedFilesChangeNothing)
{
    TKVSubData scratch;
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
        b.replace(at, 11, "TNoSuchItem");
        f.seek(0);
        f.write(b);
    }
    {
        QFile f(Path("garbage.eun"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xFF\x0A\x00TENVELOPE\x00\x30\x10\x05\x00\x00\x00junk");
    }
    const QList<uint32_t> before = AllIds();
    struct TCase {
        const char* File;
        bool Raises;
        const char* Message;
    };
    const TCase cases[] = {
        {"consumer.eun", false, "FuelConsumer not supported after 5.0."},
        {"unknown.eun", false, "The loaded data is not recognized as Kalorimax data"},
        {"garbage.eun", true, nullptr},
        {"missing.eun", true, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        THeadlessDialogs::Clear();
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
        ExpectNoLoadLists();
    }
}

TEST_F(SingleItemFiles, IdListsHandOnIdsInPreOrderAndRefuseShortLists)
{
    SetCurrentKVMain(KVMainList().Items(1));
    KVMainList().Items(1)->fCount = 0;
    Cat(1).ApplyUniqueIDList({101, 102, 103});
    QList<uint32_t> ids;
    Cat(1).GetUniqueIDList(ids);
    EXPECT_EQ(ids, (QList<uint32_t>{101, 102, 103}));
    EXPECT_EQ(KVMainList().Items(1)->fCount, 3);
    KVMainList().Items(1)->fCount = 0;
    EXPECT_THROW(Cat(1).ApplyUniqueIDList({201, 202}), EListError);

    // ResetUID(true) keeps the start node's id and renews everything below it.
    const uint32_t catId = Cat(0).BaseData()->UniqueID();
    QList<uint32_t> old;
    Cat(0).GetUniqueIDList(old);
    Cat(0).ResetUID(true);
    QList<uint32_t> now;
    Cat(0).GetUniqueIDList(now);
    EXPECT_EQ(now[0], catId);
    EXPECT_NE(now[1], old[1]);
    EXPECT_NE(now[2], old[2]);
}

}  // namespace
}  // namespace kx::test
