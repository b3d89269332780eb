// The bridge on a real alternative: its default sources read the calculation-side
// objects of the alternative it is given.
#include "bridge/EngDataCalc.h"
#include "bridge/EngDataCalcAltSources.h"
#include "bridge/EngDataLinkSources.h"
#include "bridge/EngDataModelData.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "tests/units/StoragesFixture.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"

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

namespace kx::test {

// The alternative's sources hand out its inlet/outlet stores per site (with their index
// in storage order), its electricity markets of every kind, the dummy market, and no
// transmissions for a project without any.
TEST_F(BridgeAlternative, TheSourcesAnswerStoresMarketsAndTransmissionsOfTheAlternative)
{
    TStorageAlt A = AddAlternative();
    const uint32_t Site2 = AddSite(A, QStringLiteral("Site 2")).UniqueID();
    AddStorage(A, QStringLiteral("Plain")).SetFuelId(100);
    TStStorageFuelData& Io = AddStorage(A, QStringLiteral("Charged"));
    Io.SetSiteID(Site2);
    Io.SetUseCharging(true);
    TKVSubData* Root = A.Main->SubDataById(ridPriorityPeriodsCalc);
    if (!Root) {
        Root = &static_cast<TKVSubData&>(A.Main->Root().AddItem());
        Root->SetDataClassName(QStringLiteral("TKVBaseData"));
        Root->SetBaseID(ridPriorityPeriodsCalc);
    }
    for (auto [Id, Kind] : {std::pair{701u, mmtWholesale}, std::pair{702u, mmtRegPowerUp}}) {
        auto& Node = static_cast<TKVSubData&>(Root->SubData().AddItem());
        Node.SetDataClassName(QStringLiteral("TPriorityPeriods"));
        auto& M = *static_cast<TPriorityPeriods*>(Node.BaseData());
        M.SetUniqueID(Id);
        M.Initialize(103);
        M.SetMainMarketType(Kind);
        M.SetPeriodNames({QStringLiteral("Flat")});
    }
    A.Refresh();

    std::unique_ptr<TEngBridgeSources> Src = MakeAlternativeSources(*A.Main);
    ASSERT_EQ(Src->InletOutletStores(-1).size(), 1u);
    TBridgeInletOutletStore* S = Src->InletOutletStores(-1).front();
    EXPECT_EQ(S->UID, Io.UniqueID());
    EXPECT_EQ(S->StorageNdx, 1);
    EXPECT_TRUE(Src->InletOutletStores(0).empty());
    ASSERT_EQ(Src->InletOutletStores(1).size(), 1u);
    EXPECT_EQ(Src->InletOutletStores(1).front(), S);

    EXPECT_EQ(Src->MarketCount(), 2);
    ASSERT_NE(Src->ElecMarket(702), nullptr);
    EXPECT_EQ(Src->ElecMarket(702)->UID, 702u);
    EXPECT_EQ(Src->ElecMarket(701)->PeriodCount, 1);
    EXPECT_EQ(Src->ElecMarket(999), nullptr);
    ASSERT_NE(Src->DummyMarket(), nullptr);
    EXPECT_EQ(Src->DummyMarket()->MarketType, mtNone);

    Src->PrepareTransmissionConstraints();
    EXPECT_TRUE(Src->Transmissions().empty());

    // Only a store whose inlet draws the market's electricity keeps the units' electricity
    // of that market in the balance; a heat store charged through its own inlet does not.
    for (auto [Fuel, Counted] : {std::pair{103u, true}, std::pair{100u, false}}) {
        Io.SetFuelId(Fuel);
        A.Refresh();
        EXPECT_EQ(MakeAlternativeModelData(*A.Main)->InletOutletStoreMarkets().size(), Counted ? 1u : 0u) << Fuel;
    }
}

}  // namespace kx::test

namespace kx::test {

// The availability of a unit for all steps at once: each step as the unit's own
// period test answers it (an outage, the operational period's start, a unit without an
// item, the empty index), from the alternative's objects.
TEST_F(BridgeAlternative, UnitsAvailabilityForAllStepsIsEachStepsPeriodTest)
{
    TStorageAlt A = AddAlternative();
    TKVSubData* Root = A.Main->SubDataById(ridEnergyPlantCalc);
    if (!Root) {
        Root = &static_cast<TKVSubData&>(A.Main->Root().AddItem());
        Root->SetDataClassName(QStringLiteral("TKVBaseData"));
        Root->SetBaseID(ridEnergyPlantCalc);
    }
    const TDateTime day = EncodeDate(2024, 5, 1);
    const auto AddUnit = [&](const QString& Name) -> TEnergyPlant& {
        auto& Node = static_cast<TKVSubData&>(Root->SubData().AddItem());
        Node.SetDataClassName(QStringLiteral("TEnergyPlant"));
        auto& U = *static_cast<TEnergyPlant*>(Node.BaseData());
        U.SetDataName(Name);
        U.Initialize(0);
        return U;
    };
    // Out from 05:30 to 07:00 on 1 May; the second unit operational from 2 May 10:00.
    TEnergyPlant& Out = AddUnit(QStringLiteral("Boiler"));
    Out.NonAvailableTimes().SetNonAvailPeriodsUsed(true);
    Out.NonAvailableTimes().SetPeriod(0, day + 5.5 / 24, day + 7.0 / 24, rpNone);
    TEnergyPlant& Late = AddUnit(QStringLiteral("CHP"));
    Late.SetRestrictionEnabled(true);
    Late.SetOperationalFromPlanPeriod(false);
    Late.SetOperationalFrom(day + 1 + 10.0 / 24);
    A.Refresh();
    auto* Calc = static_cast<TEnergyPlantCalc*>(A.Main->RootDataRegister().GetFromId(ridEnergyPlantCalc));
    ASSERT_NE(Calc, nullptr);
    ASSERT_GE(Calc->ProductionUnitCount(), 2);

    std::vector<TDateTime> Bounds;
    for (int32_t k = 0; k <= 49; ++k) Bounds.push_back(IncMinute(day - 1.0 / 24, int64_t(k) * 60));
    std::unique_ptr<TEngBridgeModelData> Data = MakeAlternativeModelData(*A.Main);
    for (int32_t Unit : {0, 1, -1}) {
        std::vector<char> Got(Bounds.size() - 1, 7);
        Data->PlantOperationalInSteps(Unit, Bounds, Got);
        int32_t Off = 0;
        for (size_t k = 0; k + 1 < Bounds.size(); ++k) {
            EXPECT_EQ(bool(Got[k]), Data->PlantOperationalInPeriod(Unit, Bounds[k], Bounds[k + 1])) << Unit << " " << k;
            Off += Got[k] ? 0 : 1;
        }
        // 05:00 to 07:00 (two steps touch the outage); before 2 May 10:00 (34 steps).
        EXPECT_EQ(Off, Unit == 0 ? 2 : Unit == 1 ? 35 : 0) << Unit;
    }
    std::vector<char> None(3);
    EXPECT_THROW(Data->PlantOperationalInSteps(5, std::span<const TDateTime>(Bounds.data(), 4), None), EListError);
}

}  // namespace kx::test
