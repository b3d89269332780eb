// The bridge on a real alternative: its default sources read the calculation-side
// objects of the alternative it is given.
#include "bridge/EngDataCalc.h"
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

}  // namespace kx::test
