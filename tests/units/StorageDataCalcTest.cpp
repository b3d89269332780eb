// The storages calculation object: the lists, lookups by id, name, site and carrier,
// the failure values, sums, the function "Cycles", the storages' constants, the
// refresh and the hook for the transmissions.
#include "formula/KXArtExpression.h"
#include "sites/SitesServices.h"
#include "tests/units/StoragesFixture.h"

namespace kx::test {
namespace {

// Checks the storages calculation object against small alternatives built for each test. Most
// tests start from MakeThree, whose order of adding A, B and C fixes the indices 0, 1 and 2 used
// in the expectations. A test that adds storages or changes a capacity formula calls Refresh
// before it asks the calculation object about them. Results are written straight into the
// storages' month arrays, after these have been given a length, and then read back as sums through
// the calculation object.
class StorageCalc : public StoragesProject {
protected:
    // A (site 1, simple), B (site 2, with inlet/outlet) and C (site 1, simple), heat.
    struct TThreeStores {
        TStorageAlt A;
        // Plain pointers to the storages that AddStorage returned; the struct does not own them,
        // they are there for comparing lookups by address.
        TStStorageFuelData *SA = nullptr, *SB = nullptr, *SC = nullptr;
    };
    TThreeStores MakeThree()
    {
        TThreeStores f;
        f.A = AddAlternative();
        // A new alternative already holds one site, so its id is looked up here and just the
        // second site is added.
        const uint32_t s1 = f.A.Main->SubDataById(ridSitesDataCalc)->SubData().Items(0).BaseData()->UniqueID();
        const uint32_t s2 = AddSite(f.A, QStringLiteral("Site 2")).UniqueID();
        f.SA = &AddStorage(f.A, QStringLiteral("A"));
        f.SB = &AddStorage(f.A, QStringLiteral("B"));
        f.SC = &AddStorage(f.A, QStringLiteral("C"));
        f.SA->SetSiteID(s1);
        f.SB->SetSiteID(s2);
        f.SC->SetSiteID(s1);
        // Charging is what separates B from the other two: with it B is found among the
        // inlet/outlet storages and skipped in the list of simple ones.
        f.SB->SetUseCharging(true);
        f.A.Refresh();
        return f;
    }
};

TEST_F(StorageCalc, LookupsBySiteCarrierAndKind)
{
    TThreeStores f = MakeThree();
    TStorageDataCalc& c = f.A.Calc();
    EXPECT_EQ(c.GetDataCount(), 3);
    // A site of -1 stands for all sites, and the second argument is a position in the filtered
    // list. Among all storages position 1 is B; among the simple ones, A and C, it is C.
    EXPECT_EQ(c.GetStore(-1, 1), f.SB);
    EXPECT_EQ(c.GetSimpleStore(-1, 1), f.SC);
    EXPECT_EQ(c.GetSimpleStore(0, 1), f.SC);
    // The site is given by its index, not its id: index 1 is the added site, where B is the first
    // storage.
    EXPECT_EQ(c.GetStore(1, 0), f.SB);
    EXPECT_EQ(c.GetNumberOfSimpleStores(100u, -1), 2);
    EXPECT_EQ(c.GetNumberOfStores(103u, -1), 0);
    EXPECT_EQ(c.GetNumberOfInletOutletStores(-1), 1);
    EXPECT_EQ(c.GetNumberOfInletOutletStores(0), 0);
    // The cast yields the address of the interface part, which may differ from the address of the
    // whole storage object.
    EXPECT_EQ(c.GetInletOutletStore(-1, 0), static_cast<IStStorageInletOutletData*>(f.SB));
    EXPECT_EQ(c.GetInletOutletStore(-1, 1), nullptr);
    EXPECT_EQ(c.GetInletOutletStoreFromUID(f.SB->UniqueID()), static_cast<IStStorageInletOutletData*>(f.SB));
    // A's id is valid, but A is no inlet/outlet storage, so the answer is null as it is past the
    // end of the list.
    EXPECT_EQ(c.GetInletOutletStoreFromUID(f.SA->UniqueID()), nullptr);
    EXPECT_TRUE(TStorageDataCalc::IsSimpleStore(f.SA));
    EXPECT_FALSE(TStorageDataCalc::IsSimpleStore(f.SB));
    EXPECT_EQ(c.GetStoresForFuel(100, 0), (std::vector<TStStorageFuelData*>{f.SA, f.SC}));
}

TEST_F(StorageCalc, IdAndNameLookupsAndTheirFailureValues)
{
    TThreeStores f = MakeThree();
    TStorageDataCalc& c = f.A.Calc();
    EXPECT_EQ(c.UIDToIndex(f.SC->UniqueID()), 2);
    // An unknown id is no storage at all (not the first one).
    EXPECT_EQ(c.UIDToIndex(4242), -1);
    EXPECT_EQ(c.IndexToUId(1), f.SB->UniqueID());
    // Three storages have the indices 0 to 2, so 3 is the first illegal one; this direction
    // throws, while the lookup from id to index answers -1.
    EXPECT_THROW(c.IndexToUId(3), ERangeError);
    // The name lookup ignores surrounding blanks and case. It returns the id as a double, which
    // leaves room for -1 as "not found"; the unsigned lookup below uses 0 instead.
    EXPECT_EQ(c.DataNameToUID(QStringLiteral("  b ")), double(f.SB->UniqueID()));
    EXPECT_EQ(c.DataNameToUID(QStringLiteral("D")), -1);
    EXPECT_EQ(c.ElectricStorageUnitNameToId(QStringLiteral("D")), 0u);
    EXPECT_EQ(c.ElectricStorageIDToName(4242), QStringLiteral("0"));
    EXPECT_EQ(c.UidToStorageData(double(f.SA->UniqueID())), f.SA);
    EXPECT_EQ(c.GetDataFromId(4242), nullptr);
    // A try block instead of EXPECT_THROW, because the text of the message is checked as well.
    try {
        c.GetData(3);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Illegal index in storage"));
    }
}

TEST_F(StorageCalc, SumsOfLossesDisplacementsAndConversion)
{
    TThreeStores f = MakeThree();
    TStorageDataCalc& c = f.A.Calc();
    c.InitializeResultArrays(24);
    // A loses 1.5 and C loses 2 in the same month, which gives the 3.5 below. C alone has its
    // losses switched on, so the count of storages with loss is 1 although both enter the sum.
    f.SA->GetMStorageLoss().SetItem(3, 1.5);
    f.SC->GetMStorageLoss().SetItem(3, 2);
    f.SC->SetIncludeLoss(true);
    // B takes in 10 and gives out 8 in month 2; the difference of 2 is the conversion loss.
    f.SB->GetMInput().SetItem(2, 10);
    f.SB->GetMOutput().SetItem(2, 8);
    // The content is 1 in the first year and 3 in the second, so each month lies 2 above the same
    // month a year before, and 12 x 2 makes the 24 expected for year 0.
    for (int32_t m = 0; m < 24; ++m) f.SA->MStorageContent().SetItem(m, m < 12 ? 1 : 3);
    EXPECT_EQ(c.GetMStorageLoss(3, 0, 100, false), 3.5);
    EXPECT_EQ(c.GetAStorageLoss(0, -1, 100, false), 3.5);
    EXPECT_EQ(c.GetStorageWithLossCount(-1, 100), 1);
    EXPECT_TRUE(c.AnyStorageLoss(0, 100));
    EXPECT_FALSE(c.AnyStorageLoss(1, 100));
    EXPECT_EQ(c.GetMConversionLoss(2, 100), 2);
    EXPECT_EQ(c.GetAStoreDisplacement(0, 100), 24);
    EXPECT_EQ(c.GetMStoreDisplacement(11, 100), 2);
    EXPECT_EQ(c.GetMStoreDisplacement(0, 103), 0);
}

TEST_F(StorageCalc, CyclesBeforeTheMonthOfEvaluation)
{
    TStorageAlt a = AddAlternative();
    TStStorageFuelData& s = AddStorage(a, QStringLiteral("B"), 5);
    a.Refresh();
    s.InitializeResultArray(12);
    // Month 0 gets 1 cycle, month 1 gets 2 and so on. Up to month 3 that is 1 + 2 + 3 = 6: the
    // month asked for is not counted itself, and month 0 has nothing before it.
    for (int32_t m = 0; m < 12; ++m) s.GetMCycles().SetItem(m, m + 1);
    EXPECT_EQ(StorageCyclesAccumulated(0, s), 0);
    EXPECT_EQ(StorageCyclesAccumulated(3, s), 6);
    EXPECT_EQ(s.EvaluateInletOutletFunction(QStringLiteral("Cycles"), EncodeDate(2024, 1, 15)), 0);
    EXPECT_EQ(s.EvaluateInletOutletFunction(QStringLiteral("Cycles"), EncodeDate(2024, 4, 15)), 6);
    // A date of 0 gives 1, not a sum over months.
    EXPECT_EQ(s.EvaluateInletOutletFunction(QStringLiteral("Cycles"), 0), 1);
    // A capacity that shrinks with the cycles.
    s.SetMaxCapacityEx(QStringLiteral("10-Cycles/6"));
    // Six cycles lie before April, so the capacity is 10 - 6/6 = 9.
    EXPECT_NEAR(s.StorageCapacity(EncodeDate(2024, 4, 15), true), 9, 1e-12);
    // The formula has changed since the last refresh, and the questions about cycle counters below
    // depend on it.
    a.Refresh();
    EXPECT_TRUE(a.Calc().HasCycleCounter(s.UniqueID()));
    EXPECT_TRUE(a.Calc().AnyStorageHasCycleFormula());
    EXPECT_TRUE(a.Calc().TestFormular(true, QStringLiteral("10-Cycles")));
    EXPECT_FALSE(a.Calc().TestFormular(true, QStringLiteral("10-")));
}

TEST_F(StorageCalc, StorageNamesBecomeConstantsAndRefusedOnesAreReported)
{
    TThreeStores f = MakeThree();
    f.SC->SetDataName(QStringLiteral("a"));  // the same constant as "A"
    TKXArtExpression e;
    e.SetSilent(true);
    // Turns the storages' names into constants that have the ids as values. Names differing just
    // in case collide: A keeps the constant, and C, which comes later, gets the error text.
    f.A.Calc().SetUpFunctionsToEconomy(e);
    EXPECT_EQ(e.ComputeStrN(QStringLiteral("B")), double(f.SB->UniqueID()));
    EXPECT_FALSE(f.SC->NameOrSymbolError.isEmpty());
    EXPECT_TRUE(f.SA->NameOrSymbolError.isEmpty());
    // The list is emptied first, so the error status must come from GetStatus and the remembered
    // name error, not from older entries.
    f.SC->ErrorList().clear();
    EXPECT_EQ(f.SC->GetStatus(), stError);
}

TEST_F(StorageCalc, RefreshCallsOnlyChangedStoragesAndTheHookSeesContentSeries)
{
    TThreeStores f = MakeThree();
    TStorageDataCalc& c = f.A.Calc();
    const TDateTime last = c.LastModified;
    // Nothing was changed since the refresh in MakeThree, so the time of the last modification has
    // to stay as it was.
    c.UpdateInternalData(0, 0);
    EXPECT_EQ(c.LastModified, last);
    EXPECT_FALSE(SitesServices().AnyInletOutStoreTimeSeriesPresent());
    c.InitializeResultArrays(12);
    // Storing one content value is enough to create a series for B, and the service answers
    // differently from then on.
    f.SB->SetAStorageContent(0, EncodeDate(2024, 1, 1), 3);
    EXPECT_TRUE(SitesServices().AnyInletOutStoreTimeSeriesPresent());
    EXPECT_FALSE(c.GetNeedsFullPeriodCalculation());
    // The end date needs the restriction enabled to have an effect; together they make the
    // calculation cover the full period.
    f.SA->SetRestrictionEnabled(true);
    f.SA->SetOperationalTo(EncodeDate(2024, 6, 1));
    EXPECT_TRUE(c.GetNeedsFullPeriodCalculation());
}

TEST_F(StorageCalc, MetaInformationListsTheStoragesOfEveryAlternative)
{
    TThreeStores f = MakeThree();
    TStorageAlt b = AddAlternative();
    // A second "A" in another alternative: the list of names below has it once.
    AddStorage(b, QStringLiteral("A"));
    AddStorage(b, QStringLiteral("D")).SetOptiUsed(true);
    b.Refresh();
    // The first alternative is made current, so D and the optimisation flag can come from nowhere
    // but the visit to the other one. The last check makes sure that this visit leaves the current
    // alternative as it was.
    SetCurrentKVMain(f.A.Main);
    f.A.Calc().FillMetaInformation();
    const TProjMetaInformationData& meta = f.A.Pid->ProjMetaInfo().Data;
    EXPECT_EQ(meta.StorageTypes, (QStringList{"A", "B", "C", "D"}));
    EXPECT_TRUE(meta.OptimizeModule);
    EXPECT_EQ(CurrentKVMain(), f.A.Main);
}

}  // namespace
}  // namespace kx::test
