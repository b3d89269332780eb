// The bridge on a real alternative: its default sources read the calculation-side
// objects of the alternative it is given.
#include "bridge/EngDataCalc.h"
#include "bridge/EngDataModelData.h"
#include "sites/FuelsData.h"
#include "tests/units/StoragesFixture.h"

namespace kx::test {

class BridgeAlternative : public StoragesProject {};

TEST_F(BridgeAlternative, TheAlternativesCarriersSitesAndFuelStoresBecomeTheModel)
{
    TStorageAlt A = AddAlternative();
    const uint32_t Site1 = A.Main->SubDataById(ridSitesDataCalc)->SubData().Items(0).BaseData()->UniqueID();
    const uint32_t Site2 = AddSite(A, QStringLiteral("Site 2")).UniqueID();
    TStStorageFuelData& S = AddStorage(A, QStringLiteral("Tank"));
    S.SetSiteID(Site2);
    S.SetFuelId(100);
    A.Refresh();
    ASSERT_NE(Site1, Site2);

    TeEngDataCalcContext Ctx;
    Ctx.FKVMain = A.Main;
    TeEngDataCalc Bridge(&Ctx);
    Bridge.BuildModel(EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 2), true, true, 0);
    TeEngCalculation& C = *Ctx.FCalc;
    ASSERT_EQ(C.EnergyTypes().Count(), 4);
    EXPECT_EQ(C.EnergyTypes().Items(0)->Name(), "Heat");
    EXPECT_EQ(C.EnergyTypes().Items(1)->Name(), "Electricity");
    EXPECT_EQ(C.EnergyTypes().Items(2)->Name(), "Cooling");
    EXPECT_EQ(C.EnergyTypes().Items(3)->Name(), "Process heat");
    ASSERT_EQ(C.Nodes().Count(), 2);
    EXPECT_EQ(C.Nodes().Items(1)->Name(), "Site 2");
    const auto StoreAt = [&](int32_t n) {
        TeEngNodeEnergyTypeSpecific* B = C.Nodes().Items(n)->EnergyTypes().GetItemByEnergyType(C.EnergyTypes().Items(0));
        return B ? B->Storage() : nullptr;
    };
    EXPECT_EQ(StoreAt(0), nullptr);
    EXPECT_NE(StoreAt(1), nullptr);
    EXPECT_EQ(C.NumberOfPeriods(), 25);
    Bridge.Dispose();
    EXPECT_EQ(Ctx.FCalc, nullptr);
}

// The builders' model data of a real alternative: its carriers, sites and stores, from
// that alternative's objects even while another alternative is current.
TEST_F(BridgeAlternative, TheBuildersReadTheirAlternativesCarriersSitesAndStores)
{
    TStorageAlt A = AddAlternative();
    const uint32_t Site2 = AddSite(A, QStringLiteral("Site 2")).UniqueID();
    TStStorageFuelData& S = AddStorage(A, QStringLiteral("Tank"));
    S.SetSiteID(Site2);
    S.SetFuelId(100);
    A.Refresh();
    TStorageAlt Other = AddAlternative();
    Other.Refresh();
    SetCurrentKVMain(Other.Main);

    std::unique_ptr<TEngBridgeModelData> data = MakeAlternativeModelData(*A.Main);
    QStringList names;
    for (const TFuels* f : data->Carriers()) names << f->GetDataName();
    EXPECT_TRUE(names.contains(QStringLiteral("Heat")));
    EXPECT_TRUE(names.contains(QStringLiteral("Electricity")));
    EXPECT_EQ(data->SiteUID(1), Site2);
    EXPECT_EQ(data->SiteIndexOfUID(Site2), 1);
    EXPECT_EQ(data->SiteIndexOfUID(987654), -1);
    EXPECT_EQ(data->StoreCountOfCarrier(100), 1);
    EXPECT_EQ(data->StoreCountOfCarrier(103), 0);
    EXPECT_TRUE(data->InletOutletStoreMarkets().empty());
    EXPECT_EQ(data->DemandCount(100), 0);
    EXPECT_TRUE(data->WholesaleMarkets().empty());
}

}  // namespace kx::test
