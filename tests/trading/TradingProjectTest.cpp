// The trading set-up in a project of the started program: two traded units, the groups,
// a schedule and notifications are saved as ".kmpx", opened again and copied into a
// second alternative equal; a traded unit goes through its ".trd" file; the start-up
// writes the module's settings with their defaults and fills the conversion's hook.
#include "app/ui/KXMainFrm.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ObjectStreaming.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/PlantBuilding.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "interchange/ConversionSteps.h"
#include "platform/registry/RegistryStore.h"
#include "platform/stream/Streams.h"
#include "timeseries/ExtCondServices.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"
#include "trading/KaloriMarktDataCalc.h"

#include <gtest/gtest.h>

#include <memory>

namespace kx {
namespace {

// Drives the started program with its main form and a temporary settings file, and checks the
// trading set-up through it. SetUp starts the program and shows the form, the tests make
// alternative 0 current and add items to its set-up folders, and TearDown stops the program again.
// StoredBranch turns a whole set-up into bytes and SameBranch compares two such pictures, so a
// save, load or copy is judged by what the items stream and not by a few chosen fields. Items
// added by hand are seen by the calculation objects after an UpdateInternalData, so that call
// comes before the checks that rest on it.
class TradingProject : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDir = test::NewTempFolder(QStringLiteral("trading-project"));
        // Has to come before StartProgram, because the start-up already writes the module's
        // settings and would otherwise write them to another file.
        TRegistryStore::SetDefaultFileName(FDir + QStringLiteral("/settings.kxreg"));
        // A failure here leaves SetUp at once and the test body is skipped, but TearDown still
        // runs, with FForm still null.
        ASSERT_EQ(test::StartProgram(FStartup), 0);
        FForm = std::make_unique<TKXMainForm>();
        FForm->show();
    }
    void TearDown() override { test::StopProgram(FForm, FStartup); }

    // The folders of the set-up in the data tree's order: traded units, demand groups,
    // heat production groups.
    static TKVSubData& Folder(TKVMain& Alt, int32_t Index)
    {
        return examples::Node(Alt, ridKaloriMarktDataCalc).SubData().Items(Index);
    }
    static TKaloriMarktData& Setup(TKVMain& Alt)
    {
        return *dynamic_cast<TKaloriMarktData*>(Alt.GetDataLevel0(ridKaloriMarktDataCalc));
    }
    // The stored form of the set-up and of every item below it, modification times
    // blanked (the save stamps some items) and the calculation flags cleared.
    static QByteArray StoredBranch(TKVMain& Alt)
    {
        QByteArray all;
        // A std::function and not auto, because the lambda calls itself by name for the children.
        std::function<void(TKVSubData&)> walk = [&](TKVSubData& N) {
            if (TKVBaseData* item = N.BaseData()) {
                // This acts on the live item and not on a copy, so taking the picture also clears
                // the flags in the alternative.
                item->SetCalcChanged(false);  // a load clears the flags
                TMemoryStream s;
                WriteObjectToStream(s, *item);
                QByteArray b = s.Bytes();
                // The key is the 12 letters of the name and one byte of value 5, hence the
                // explicit length of 13.
                const QByteArray key("ModifiedTime\x05", 13);
                // The ten bytes after the key are blanked, and 13 + 10 gives the 23 of the bound:
                // a match at 100 clears bytes 113 to 122 and needs a size of at least 123. The key
                // itself stays in place, so the search must go on from p + 1 or it would find the
                // same match for ever.
                for (qsizetype p = b.indexOf(key); p >= 0 && p + 23 <= b.size(); p = b.indexOf(key, p + 1))
                    for (int i = 0; i < 10; ++i) b[p + 13 + i] = 0;
                // The class name in front marks where an item begins and makes a difference easier
                // to place in the failure text.
                all += item->ClassName().toLatin1() + ':' + b;
            }
            // Children follow their parent in tree order, so the same items in another order count
            // as a difference. A node without data adds nothing itself, but its children are still
            // visited.
            for (int32_t i = 0; i < N.SubData().Count(); ++i) walk(N.SubData().Items(i));
        };
        walk(examples::Node(Alt, ridKaloriMarktDataCalc));
        return all;
    }

    // Equal, or where they part, in printable form.
    static ::testing::AssertionResult SameBranch(const QByteArray& A, const QByteArray& B)
    {
        if (A == B) return ::testing::AssertionSuccess();
        // Ends as the length of the common start. If one array is just the beginning of the other,
        // that is the shorter one's size.
        qsizetype at = 0;
        while (at < A.size() && at < B.size() && A[at] == B[at]) ++at;
        // Shows up to 80 bytes, starting 40 before the difference: for 100 these are bytes 60 to
        // 139, for 10 the window starts at 0.
        auto near = [at](const QByteArray& X) {
            QByteArray t = X.mid(std::max<qsizetype>(0, at - 40), 80);
            // Bytes of 128 and more are negative where char is signed and above 126 where it is
            // not, so the two tests together catch them on either platform.
            for (char& c : t)
                if (c < 32 || c > 126) c = '.';
            return t.toStdString();
        };
        return ::testing::AssertionFailure() << "differ at " << at << ":\n  " << near(A) << "\n  " << near(B);
    }

    QString FDir;
    std::unique_ptr<TStartup> FStartup;
    // Declared after FStartup, so that by the order of destruction a form still alive goes before
    // the start-up object.
    std::unique_ptr<TKXMainForm> FForm;
};

// One picture, taken before the save, is the yardstick for both the project read back and the
// second alternative. The single checks beside it cover what the calculation object and the
// services make of the loaded items.
TEST_F(TradingProject, SavedOpenedAndCopiedIntoASecondAlternativeEqual)
{
    TKVMain& alt = *KVMainList().Items(0);
    SetCurrentKVMain(&alt);
    ASSERT_NE(alt.GetDataLevel0(ridKaloriMarktDataCalc), nullptr) << "a new project has its trading set-up";
    ASSERT_EQ(examples::Node(alt, ridKaloriMarktDataCalc).SubData().Count(), 3);

    auto& chp = examples::NewItem<TKmTradedUnit>(alt, Folder(alt, 0), 0, "TKmTradedUnit", "CHP");
    // A new unit's list starts with one empty slot, so it now holds {0, 7}. The 0 stays until the
    // update below.
    chp.IncludeKaloUnit(true, 7);
    chp.SetDayAheadBidType(kmDABPriceDep);
    chp.SetUserDefPriceDepValue(QStringLiteral("SPOT\t5"));
    chp.FData.RegUpMaxDiff = 3.5;
    chp.TSHistMapList() << QStringLiteral("Elec_Prod;41");
    auto& boilers = examples::NewItem<TKmTradedUnit>(alt, Folder(alt, 0), 0, "TKmTradedUnit", "Boilers");
    boilers.IncludeKaloUnit(true, 8);
    boilers.IncludeKaloUnit(true, 9);
    auto& town = examples::NewItem<TKmDemandGroup>(alt, Folder(alt, 1), 0, "TKmDemandGroup", "Town");
    town.IncludeDemand(true, 21);
    town.SetSelected(true);
    town.FData.TSUid = 33;
    auto& heat = examples::NewItem<TKmHeatProdGroup>(alt, Folder(alt, 2), 0, "TKmHeatProdGroup", "Heat");
    heat.IncludeUnit(true, 8);
    TKaloriMarktData& setup = Setup(alt);
    TKmarktAutoCalcItem& row = setup.AutoCalcItems().Add();
    row.DaysInWeekFilter = QStringLiteral("1;3;5");
    row.Intervals = 3600;
    // 0.5625, which is 13:30 as a fraction of a day.
    row.Dt = 13.5 / 24;
    row.SendDayAhead = kmdtNextDay;
    row.IncludeRegBids = kmhtRestOfDay;
    // The leading zero in 012 is part of the stored text and must come back as it is.
    setup.SetTSHistDemandMapList({QStringLiteral("dtHeat;012;0")});
    setup.SetAutoRecalculationEnabled(true);
    setup.NotificationTypes().Items(9).BlinkAlert = false;
    // 0.375 of a day, or 9 o'clock. After the load GetDayAheadNotSentTime is expected to answer
    // with this value.
    setup.NotificationTypes().Items(9).Confs.Items(0).SetValue(9.0 / 24);
    setup.Notifications().AddStarted();
    setup.Notifications().AddDayAHeadSend(46000, 46001);
    auto fails = std::make_unique<TKmarktFailPlanProdNotification>();
    fails->AddFail(46000.5, QStringLiteral("CHP"), 4, 3);
    // The list takes ownership, and fails is empty afterwards.
    setup.Notifications().Add(std::move(fails));
    setup.Notifications().Items(0)->SetAcknowledgeDateTime(46002);
    ASSERT_EQ(setup.Notifications().Count(), 3);
    // As a calculation does: the traded units drop their empty slots.
    GetKaloriMarktDataCalc()->UpdateInternalData(1, 1);
    EXPECT_EQ(chp.KaloUnitsCount(), 1);
    // Must follow the update: the load's refresh drops empty slots as well, so an earlier picture
    // would hold {0, 7} for CHP against {7} in the loaded project.
    const QByteArray before = StoredBranch(alt);

    const QString file = FDir + QStringLiteral("/site.kmpx");
    KVMainList().Save(file, false);
    FForm->UnMarkDataChanged();
    ASSERT_TRUE(FForm->CloseBtnClick());
    ASSERT_TRUE(FForm->LoadProject(file, false));

    // The project was closed in between, so alt, chp, setup and the other references from above
    // must not be used any more. Everything is looked up again from here.
    TKVMain& back = *KVMainList().Items(0);
    SetCurrentKVMain(&back);
    EXPECT_TRUE(SameBranch(StoredBranch(back), before));
    // The load's refresh collected the items (and dropped the empty slots).
    TKaloriMarktDataCalc* calc = GetKaloriMarktDataCalc();
    ASSERT_NE(calc, nullptr);
    ASSERT_EQ(calc->GetTradedUnitCount(), 2);
    EXPECT_EQ(calc->GetTradedUnitFromName("CHP")->KaloUnitsCount(), 1);
    EXPECT_EQ(calc->GetTradedUnitFromProdUnit(7)->GetDataName(), QStringLiteral("CHP"));
    EXPECT_EQ(calc->GetDemandGroupCount(), 1);
    EXPECT_EQ(calc->GetHeatProdGroupCount(), 1);
    // CHP alone brings this about, as Boilers keeps the block bids a new unit starts with.
    EXPECT_TRUE(calc->AnyPriceDependent());
    TKaloriMarktData& setup2 = Setup(back);
    ASSERT_EQ(setup2.Notifications().Count(), 3);
    EXPECT_EQ(setup2.Notifications().Items(0)->AcknowledgeDateTime(), 46002);
    EXPECT_FALSE(setup2.NotificationTypes().Items(9).BlinkAlert);
    EXPECT_DOUBLE_EQ(setup2.NotificationTypes().GetDayAheadNotSentTime(), 9.0 / 24);
    // The traded units are formula names of the series.
    ASSERT_TRUE(ExtCondServices().TradedUnits);
    EXPECT_EQ(ExtCondServices().TradedUnits().size(), 2u);

    // A second alternative made from the reference holds the same set-up.
    FForm->btCreateAlternativeClick();
    ASSERT_EQ(KVMainList().Count(), 2);
    TKVMain* second = KVMainList().Items(1);
    EXPECT_TRUE(SameBranch(StoredBranch(*second), before));
    TKaloriMarktData& copied = Setup(*second);
    ASSERT_EQ(copied.Notifications().Count(), 3);
    // Copying an alternative keeps the notifications' ids, unlike loading a single item from its
    // file, which hands out new ones.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(copied.Notifications().Items(i)->UID(), setup2.Notifications().Items(i)->UID());
    // The list must point to the types of its own alternative. A pointer taken over from the
    // source would tie the copy to the first alternative's settings.
    EXPECT_EQ(copied.Notifications().FTypes, &copied.NotificationTypes());
}

// Saves one unit and loads it back into the same folder beside the original, so both can be
// compared while they are alive.
TEST_F(TradingProject, ATradedUnitGoesThroughItsSingleItemFile)
{
    TKVMain& alt = *KVMainList().Items(0);
    SetCurrentKVMain(&alt);
    auto& chp = examples::NewItem<TKmTradedUnit>(alt, Folder(alt, 0), 0, "TKmTradedUnit", "CHP");
    chp.IncludeKaloUnit(true, 7);
    chp.SetDayAheadBidType(kmDABPriceIndep);
    chp.FData.PrimaryEnabled = true;
    chp.FData.PrimPosOffer = 2.5;
    chp.SetColor(0x00FF00);
    const QString file = FDir + QStringLiteral("/chp") + QString::fromLatin1(KmTradedUnitFileExt);
    GetKaloriMarktDataCalc()->UpdateInternalData(1, 1);  // no empty slot left to drop
    // Taken before the save and compared with the loaded unit. The assertion below makes sure that
    // the list holds the real member alone, with no empty slot left.
    const std::vector<uint32_t> members = KmMembers::Ids(chp.KaloUnits());
    ASSERT_EQ(members, std::vector<uint32_t>{7});
    alt.SaveData(alt.GetSubData(&chp), file);
    TKVSubData* loaded = alt.LoadData(&Folder(alt, 0), file, true, false, QStringLiteral("TKmTradedUnit"),
                                      QString(), false);
    ASSERT_NE(loaded, nullptr);
    auto* back = dynamic_cast<TKmTradedUnit*>(loaded->BaseData());
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back, &chp);
    EXPECT_NE(back->UniqueID(), chp.UniqueID());  // a loaded item takes fresh ids
    EXPECT_EQ(KmMembers::Ids(back->KaloUnits()), members);
    EXPECT_EQ(back->DayAheadBidType(), kmDABPriceIndep);
    EXPECT_TRUE(back->FData.PrimaryEnabled);
    EXPECT_EQ(back->FData.PrimPosOffer, 2.5);
    EXPECT_EQ(back->Color(), 0x00FF00);
    // The original and the loaded unit: loading adds an item and replaces none.
    EXPECT_EQ(Folder(alt, 0).SubData().Count(), 2);
}

TEST_F(TradingProject, StartUpWritesTheModulesSettingsAndFillsTheConversionHook)
{
    TQELVerReg* reg = QELVerReg();
    for (const char* ident : {"LockNextDayAfterDeadline", "RegulatingDebug", "AllowBids", "LogProdPlanNotifications"}) {
        // The fallback passed is true, so a false answer can only come from a value the start-up
        // has stored. The text below works the same way with "unset" as its fallback.
        EXPECT_FALSE(reg->AXReadBoolean("kMarkt", ident, true, false)) << ident;  // stored: false
    }
    EXPECT_EQ(reg->AXReadString("kMarkt", "DumpTradeArrBaseFn", "unset", false), QString());
    EXPECT_TRUE(ConversionHooks().TradingHistoryMaps);
    EXPECT_TRUE(MainFormServices().RefreshTradingData);

    // The 4.8.461 step of the set-up: a traded unit's older history ids become entries.
    TKVMain& alt = *KVMainList().Items(0);
    SetCurrentKVMain(&alt);
    auto& u = examples::NewItem<TKmTradedUnit>(alt, Folder(alt, 0), 0, "TKmTradedUnit", "CHP");
    u.IncludeKaloUnit(true, 7);
    u.IncludeKaloUnit(true, 9);
    u.FData.TSHistElProd = 41;
    u.FData.TSHistHeatProd = 42;
    // An entry from before the conversion. It is missing from the expected list below, so the
    // conversion replaces the list and does not append to it.
    u.TSHistMapList() << QStringLiteral("Old;1");
    // Has a member but no older history id, so its member 11 must stay out of the traded ids.
    auto& plain = examples::NewItem<TKmTradedUnit>(alt, Folder(alt, 0), 0, "TKmTradedUnit", "No history");
    plain.IncludeKaloUnit(true, 11);
    // A traded unit whose first member produces electricity.
    examples::BuildDistrictHeatingPlant(alt, {});
    // Lets the calculation object collect the plant's units, which the search below walks through.
    alt.RootDataRegister().UpdateInternalData(0, 0);
    const TEnergyPlantCalc* units = GetEnergyPlantCalc();
    uint32_t producer = 0;
    // Stops at the first unit that produces electricity. 0 stands for none found, which the
    // assertion after the loop rules out.
    for (int32_t i = 0; i < units->GetDataCount() && producer == 0; ++i)
        if (units->GetData(i)->Elproduction()) producer = units->GetData(i)->UniqueID();
    ASSERT_NE(producer, 0u);
    auto& chp = examples::NewItem<TKmTradedUnit>(alt, Folder(alt, 0), 0, "TKmTradedUnit", "Producer");
    // Writes over the empty slot. IncludeKaloUnit would give {0, producer} and the producer would
    // not be the first member.
    chp.KaloUnits().SetItem(0, int32_t(producer));
    chp.FData.TSHistElProd = 43;
    Setup(alt).TSDelivHeat = 12;
    Setup(alt).TSUsedHeatProg = 13;
    // Filled by the hook with the members of those traded units that had history ids to convert.
    QList<uint32_t> traded;
    ConversionHooks().TradingHistoryMaps(alt, examples::Node(alt, ridKaloriMarktDataCalc), traded);
    // Unit 7 is not in this project: the electricity entry is a consumer's.
    EXPECT_EQ(u.TSHistMapList(), (QStringList{"Elec_Cons;41", "Heat_Prod;42"}));
    // The old ids are set to zero once they have become entries, so the same history is not held
    // in two places.
    EXPECT_EQ(u.FData.TSHistElProd, 0u);
    EXPECT_EQ(u.FData.TSHistHeatProd, 0u);
    EXPECT_TRUE(traded.contains(7) && traded.contains(9));
    EXPECT_FALSE(traded.contains(11));
    EXPECT_EQ(chp.TSHistMapList(), QStringList{QStringLiteral("Elec_Prod;43")});
    EXPECT_TRUE(traded.contains(producer));
    // The two separate ids of the set-up become one heat line, delivered heat first and prognosis
    // second.
    EXPECT_EQ(Setup(alt).TSHistDemandMapList(), QStringList{"dtHeat;12;13"});
}

// Asks a traded unit questions that its member plants must answer, with members that differ in
// kind and order and one id that matches no plant.
TEST_F(TradingProject, MembersOfAPlantAnswerForTheTradedUnit)
{
    TKVMain& alt = *KVMainList().Items(0);
    SetCurrentKVMain(&alt);
    examples::BuildDistrictHeatingPlant(alt, {});
    alt.RootDataRegister().UpdateInternalData(0, 0);
    const TEnergyPlantCalc* units = GetEnergyPlantCalc();
    ASSERT_GE(units->GetDataCount(), 2);
    TEnergyPlant& first = *units->GetData(0);
    TEnergyPlant& second = *units->GetData(1);
    // The first member takes 2 MW of electricity as a number, the second by a formula.
    TPowerCurve& c1 = first.OperState().Items(0).PowerCurve().Items(0);
    c1.SetUseFunction(pvElCon, false);
    c1.SetColumnValue(pvElCon, 2);
    TPowerCurve& c2 = second.OperState().Items(0).PowerCurve().Items(0);
    c2.SetColumnEx(pvElCon, QStringLiteral("3"));
    c2.SetUseFunction(pvElCon, true);
    auto& u = examples::NewItem<TKmTradedUnit>(alt, Folder(alt, 0), 0, "TKmTradedUnit", "Both");
    // The second plant is put first on purpose, over the empty slot. The list becomes {second,
    // first, 4711}, which lets the checks tell list order from the plants' own order.
    u.KaloUnits().SetItem(0, int32_t(second.UniqueID()));
    u.IncludeKaloUnit(true, first.UniqueID());
    u.IncludeKaloUnit(true, 4711);  // no such unit
    // Only the plain number counts: the formula's 3 is not added, and the unknown id contributes
    // nothing.
    EXPECT_DOUBLE_EQ(u.CombinedMaxElCons(0), 2);
    // Takes the first plant out of the sum, which leaves 0 because the second one has only its
    // formula.
    first.SetTradeMaxEffectCalc(false);
    EXPECT_DOUBLE_EQ(u.CombinedMaxElCons(0), 0);
    // Comes from the first member in list order, which is the second plant until SortUnits runs.
    EXPECT_EQ(u.ConsumptionUnit(), second.ElConsumption());
    EXPECT_TRUE(u.AnyWithProdType(pvHeatProd, 0));
    EXPECT_TRUE(u.PlantOperational(46000));
    ASSERT_NE(u.GetFirstEplant(), nullptr);
    EXPECT_EQ(u.GetFirstEplant()->InData(), &second);
    // Sorted into the units' order; the unknown id goes last and is dropped.
    u.SortUnits();
    EXPECT_EQ(KmMembers::Ids(u.KaloUnits()), (std::vector<uint32_t>{first.UniqueID(), second.UniqueID()}));
    // Block bids: members run at least 3 hours and are put back afterwards.
    first.SetMinimumOperatingTime(1);
    first.SetLoadChangeFrequency(5);
    std::vector<float> oldTimes, oldChanges;
    // Hands the members' former values out through the two vectors, and the same vectors must go
    // into SetMinTimeFromOldVals for them to be put back.
    u.SetMinTimeForBlockBid(oldTimes, oldChanges);
    // Raised from 1 to the minimum of 3, while the load change frequency of 5 stays as it was.
    EXPECT_EQ(first.MinimumOperatingTime(), 3.0f);
    EXPECT_EQ(first.LoadChangeFrequency(), 5);
    EXPECT_TRUE(first.DoBlockBid);
    u.SetMinTimeFromOldVals(oldTimes, oldChanges);
    EXPECT_EQ(first.MinimumOperatingTime(), 1.0f);
    EXPECT_EQ(first.LoadChangeFrequency(), 5);
    EXPECT_FALSE(first.DoBlockBid);
}

}  // namespace
}  // namespace kx
