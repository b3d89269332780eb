// The balance check of a solved period: a dispatch closes it at every node and carrier,
// with a store, a line and a dump in the balance; heat that goes nowhere breaks it and
// the break names the step, the node, the carrier and the amount.
#include "engine/EngBalanceCheck.h"
#include "engine/EngUnit.h"
#include "tests/engine/EnginePlants.h"

#include <algorithm>
#include <cstdio>

#include <gtest/gtest.h>

namespace kx {
namespace {

using namespace test;

TEST(EngBalanceCheck, ADispatchClosesItAndHeatThatGoesNowhereBreaksIt)
{
    struct TCase {
        const char* Name;
        bool Store, Line, Dump;
    };
    for (const TCase& c : {TCase{"plain", false, false, false}, TCase{"store", true, false, false},
                           TCase{"line", false, true, false}, TCase{"dump", false, false, true}}) {
        TPlant p = NewPlant(24, 2);
        AddElMarket(p, 0);
        AddElMarket(p, 1);
        AddHeatDemand(p, 0, 6);
        AddHeatDemand(p, 1, 3);
        AddBoiler(p, 0, QStringLiteral("Boiler 1"), 20, 0.9, 30);
        AddChp(p, 0, QStringLiteral("CHP"), 4, 3.6, 8.6, 30, 0.5);
        TPlantUnit far = AddBoiler(p, 1, QStringLiteral("Boiler 2"), 10, 0.9, c.Line ? 60 : 30);
        if (c.Store) {
            TeEngStorage* st = p.Eng->AddStorage(0, p.Heat, true, false, 8.0);
            st->SetSTu(0, 2);
            for (TPlantUnit& u : p.Units)
                u.Unit->EnergyTypes().GetItemByEnergyTypeNoAdd(p.Type(p.Heat))->Output()->SetProductionToStoreAllowed(true);
        }
        if (c.Line) {
            TeEngTransmission* t = p.Eng->AddTransmission(p.Heat, 0, 1, false, nullptr);
            for (int32_t k = 0; k <= p.Eng->NumberOfPeriods(); ++k) {
                t->SetTRmax(k, 5.0);
                t->SetLoss(k, 0.1);
            }
        }
        if (c.Dump) p.Eng->AddDump(1, p.Heat, true, true, 0);
        ASSERT_EQ(p.Eng->Calculate(), TCalculationStatus::csOK) << c.Name;
        EXPECT_FALSE(EngFindBalanceBreak(*p.Eng, 1e-6).has_value()) << c.Name;

        // The far boiler at full load in step 7 with nothing else changed: what the
        // demand does not take goes nowhere.
        far.Unit->SetDelta(7, 1);
        const std::optional<TEngBalanceBreak> b = EngFindBalanceBreak(*p.Eng, 1e-6);
        ASSERT_TRUE(b.has_value()) << c.Name;
        EXPECT_EQ(b->Step, 7) << c.Name;
        EXPECT_EQ(b->Node, QStringLiteral("Site 2")) << c.Name;
        EXPECT_EQ(b->EnergyType, QStringLiteral("Heat")) << c.Name;
        EXPECT_GT(b->Amount, 1.0) << c.Name;
    }
}

// The store check follows each store's content from its own flows: a content that jumps
// breaks it at the step with the amount, and so does energy of a stand-in for missing
// energy that ends in the store (the node's balance closes then); a stand-in serving the
// store's outflow does not, nor does an error of a solver's size on a large content over
// 15-minute steps or one the message would give as 0.000.
TEST(EngBalanceCheck, AStoreContentItsFlowsDoNotGiveBreaksTheStoreCheck)
{
    const auto standIn = [](const TeEngEnergyConversionUnit& u) { return u.Name() == QStringLiteral("Stand-in"); };
    {
        TPlant p = NewPlant(24);
        AddElMarket(p, 0);
        AddHeatDemand(p, 0, 6);
        AddBoiler(p, 0, QStringLiteral("Boiler"), 20, 0.9, 30);
        AddBoiler(p, 0, QStringLiteral("Stand-in"), 1000, 1, 1e8);
        TeEngStorage* st = p.Eng->AddStorage(0, p.Heat, true, false, 8.0);
        st->SetName(QStringLiteral("Heat store"));
        st->SetSTu(0, 2);
        st->SetLoss(0.05, 0.02);
        for (TPlantUnit& u : p.Units)
            u.Unit->EnergyTypes().GetItemByEnergyTypeNoAdd(p.Type(p.Heat))->Output()->SetProductionToStoreAllowed(true);
        ASSERT_EQ(p.Eng->Calculate(), TCalculationStatus::csOK);
        EXPECT_FALSE(EngFindStoreContentBreak(*p.Eng, 1e-6, false, standIn).has_value());
        st->SetSTu(7, st->GetSTu(7) + 1.5);
        const std::optional<TEngStoreContentBreak> b = EngFindStoreContentBreak(*p.Eng, 1e-6, false, standIn);
        ASSERT_TRUE(b.has_value());
        EXPECT_EQ(b->Step, 7);
        EXPECT_EQ(b->Store, QStringLiteral("Heat store"));
        EXPECT_EQ(b->Node, QStringLiteral("Site 1"));
        EXPECT_NEAR(b->Amount, 1.5, 0.02);  // the loss of the step after it reads the new content
    }
    struct TCase {
        const char* Name;
        double Outflow;    // MW in step 5
        double Length;     // hours a step
        double Content;    // MWh at the start
        double Error;      // MWh off the content from step 5 on
        double StandIn;    // MW the stand-in gives in step 5
        bool Breaks;
    };
    for (const TCase& c : {TCase{"stand-in fills it", 0, 1, 0, 0, 0.5, true},
                           TCase{"stand-in serves the outflow", 0.5, 1, 0, 0, 0.5, false},
                           TCase{"stand-in beyond the outflow", 0.5, 1, 0, 0, 0.8, true},
                           TCase{"solver-size error, 15 minutes", 0, 0.25, 200, 2e-5, 0, false},
                           TCase{"real error, 15 minutes", 0, 0.25, 200, 0.05, 0, true},
                           TCase{"an error that reads 0.000", 0, 1, 0, 4e-4, 0, false},
                           TCase{"an error that reads 0.001", 0, 1, 0, 8e-4, 0, true}}) {
        TPlant p = NewPlant(24);
        p.Eng->SetPeriodLength(c.Length);
        const int32_t fluid = p.Eng->AddEnergyType(QStringLiteral("Battery _BatteryFluid"));
        TeEngStorage* st = p.Eng->AddStorage(0, fluid, true, false, 400.0);
        st->SetName(QStringLiteral("Battery"));
        st->SetSTu(0, c.Content);
        TeEngDemand* out = p.Eng->AddDemand(0, fluid, false, false, 0);
        for (int32_t k = 0; k <= 24; ++k) out->SetDE(k, k == 5 ? c.Outflow : 0.0);
        TeEngEnergyConversionUnit* u = p.Eng->AddEnergyConversionUnit(0, QStringLiteral("Stand-in"), 0);
        u->AddOutput(p.Type(fluid), 2, {1.0, 0.0});
        for (int32_t k = 0; k <= 24; ++k) u->SetDelta(k, 0);
        for (int32_t k = 0; k <= 24; ++k) st->SetSTu(k, c.Content);
        u->SetDelta(5, c.StandIn);
        const double gained = (c.StandIn - c.Outflow) * c.Length + c.Error;
        for (int32_t k = 5; k <= 24; ++k) st->SetSTu(k, c.Content + gained);
        const std::optional<TEngStoreContentBreak> b = EngFindStoreContentBreak(*p.Eng, 1e-5, false, standIn);
        EXPECT_EQ(b.has_value(), c.Breaks) << c.Name;
        if (b && c.Breaks) {
            EXPECT_EQ(b->Step, 5) << c.Name;
            EXPECT_EQ(b->Store, QStringLiteral("Battery")) << c.Name;
            EXPECT_NEAR(b->Amount, c.StandIn > 0 ? (c.StandIn - c.Outflow) * c.Length : c.Error, 1e-9) << c.Name;
        }
        // The site's balance closes in the stand-in's cases: only the store check sees them.
        // The site's balance sees an error of the content as the same amount per hour.
        EXPECT_EQ(EngFindBalanceBreak(*p.Eng, 1e-5).has_value(), c.Error != 0 && c.Breaks) << c.Name;
    }
}

// Two stores on one node share its flows (the mixed-integer path fills them apart): the
// checks follow their summed content, so heat moved from one to the other breaks
// neither, while a jump of one of them breaks the store check naming both.
TEST(EngBalanceCheck, TwoStoresOfANodeAreFollowedAsOneContent)
{
    const auto standIn = [](const TeEngEnergyConversionUnit&) { return false; };
    TPlant p = NewPlant(24);
    AddElMarket(p, 0);
    AddHeatDemand(p, 0, 6);
    AddBoiler(p, 0, QStringLiteral("Boiler"), 20, 0.9, 30);
    TeEngStorage* a = p.Eng->AddStorage(0, p.Heat, true, false, 8.0);
    a->SetName(QStringLiteral("Store A"));
    TeEngStorage* b = p.Eng->AddStorage(0, p.Heat, true, false, 8.0);
    b->SetName(QStringLiteral("Store B"));
    for (TeEngStorage* st : {a, b}) st->SetLoss(0.05, 0.02);
    for (TeEngStorage* st : {a, b}) st->SetSTu(0, 4);
    for (TPlantUnit& u : p.Units)
        u.Unit->EnergyTypes().GetItemByEnergyTypeNoAdd(p.Type(p.Heat))->Output()->SetProductionToStoreAllowed(true);
    ASSERT_EQ(p.Eng->Calculate(), TCalculationStatus::csOK);
    ASSERT_FALSE(EngFindBalanceBreak(*p.Eng, 1e-6).has_value());
    ASSERT_FALSE(EngFindStoreContentBreak(*p.Eng, 1e-6, false, standIn).has_value());
    // From step 7 on, 1.5 MWh sit in B instead of A; the losses move with them (both
    // stores lose alike), so the node's flows still give the sum.
    for (int32_t k = 7; k <= 24; ++k) {
        a->SetSTu(k, a->GetSTu(k) - 1.5);
        b->SetSTu(k, b->GetSTu(k) + 1.5);
    }
    EXPECT_FALSE(EngFindBalanceBreak(*p.Eng, 1e-6).has_value());
    EXPECT_FALSE(EngFindStoreContentBreak(*p.Eng, 1e-6, false, standIn).has_value());
    // A's content alone up by 1 MWh from step 12 on.
    for (int32_t k = 12; k <= 24; ++k) a->SetSTu(k, a->GetSTu(k) + 1);
    const std::optional<TEngStoreContentBreak> c = EngFindStoreContentBreak(*p.Eng, 1e-6, false, standIn);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->Step, 12);
    EXPECT_EQ(c->Store, QStringLiteral("Store A and Store B"));
    EXPECT_EQ(c->Stores, 2);
    EXPECT_NEAR(c->Amount, 1.0, 0.02);
    const std::optional<TEngBalanceBreak> d = EngFindBalanceBreak(*p.Eng, 1e-6);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->Step, 12);
    EXPECT_LT(d->Amount, -0.9);  // the content took more than came in
}

// Unequal stores on one node (8 and 4 MWh, one half full and losing, one empty and
// lossless) are dispatched as one store of their joint content: without losses the plant
// runs as with one 12 MWh store, and with them each store holds its capacity's share of
// every planned step, within its own limits, and both checks close; the last content
// goes by the stores' wanted end contents.
TEST(EngBalanceCheck, StoresOfANodeAreDispatchedAsOneOfTheirJointContent)
{
    const auto standIn = [](const TeEngEnergyConversionUnit&) { return false; };
    const auto build = [](TPlant& p) {
        AddElMarket(p, 0);
        AddHeatDemand(p, 0, 6);
        AddBoiler(p, 0, QStringLiteral("Cheap"), 7, 0.9, 20);
        AddBoiler(p, 0, QStringLiteral("Dear"), 20, 0.9, 60);
    };
    const auto allowStore = [](TPlant& p) {
        for (TPlantUnit& u : p.Units)
            u.Unit->EnergyTypes().GetItemByEnergyTypeNoAdd(p.Type(p.Heat))->Output()->SetProductionToStoreAllowed(true);
    };
    TPlant one = NewPlant(48);
    build(one);
    one.Eng->AddStorage(0, one.Heat, true, false, 12.0)->SetSTu(0, 4);
    allowStore(one);
    ASSERT_EQ(one.Eng->Calculate(), TCalculationStatus::csOK);
    const TeEngStorage& whole = *one.Bal(0, one.Heat)->Storage();
    for (const int variant : {0, 1, 2}) {
        const bool losses = variant == 1, ends = variant == 2;
        TPlant p = NewPlant(48);
        build(p);
        TeEngStorage* a = p.Eng->AddStorage(0, p.Heat, true, false, 8.0);
        a->SetName(QStringLiteral("Store A"));
        TeEngStorage* b = p.Eng->AddStorage(0, p.Heat, true, false, 4.0);
        b->SetName(QStringLiteral("Store B"));
        a->SetSTu(0, 4);
        if (losses) a->SetLoss(0.05, 0.02);
        if (ends) {
            // Wanted end contents unlike their capacities: the last content goes by them.
            a->SetUltimoMaxDesired(1);
            b->SetUltimoMaxDesired(3);
        }
        allowStore(p);
        ASSERT_EQ(p.Eng->Calculate(), TCalculationStatus::csOK);
        EXPECT_EQ(p.Bal(0, p.Heat)->Storage(), b) << "the balance's storage is its own again";
        double moved = 0;
        for (int32_t k = 1; k <= 48; ++k) {
            if (ends && k == 48) {
                const double sum = a->GetSTu(k) + b->GetSTu(k);
                if (sum <= 4)
                    EXPECT_NEAR(3 * a->GetSTu(k), b->GetSTu(k), 1e-9);
                else
                    EXPECT_NEAR((a->GetSTu(k) - 1) / 7, (b->GetSTu(k) - 3) / 1, 1e-9);
                EXPECT_LE(a->GetSTu(k), 8 + 1e-9);
            } else if (losses && k < 48) {
                // A loses less the fuller it is (its loss shrinks from 0.05 to 0.02 MW): the
                // split that loses least fills it first.
                const double sum = a->GetSTu(k) + b->GetSTu(k);
                EXPECT_NEAR(a->GetSTu(k), std::clamp(sum, 0.0, 8.0), 1e-9) << k;
            } else {
                EXPECT_NEAR(a->GetSTu(k), 2 * b->GetSTu(k), 1e-9) << k;
            }
            EXPECT_LE(b->GetSTu(k), 4 + 1e-9) << k;
            EXPECT_GE(b->GetSTu(k), -1e-9) << k;
            moved += std::abs(b->GetSTu(k) - b->GetSTu(k - 1));
            if (variant == 0) {
                EXPECT_NEAR(a->GetSTu(k) + b->GetSTu(k), whole.GetSTu(k), 1e-6) << k;
            }
        }
        EXPECT_GT(moved, 1.0) << "the second store works too";
        if (variant == 0) {
            EXPECT_NEAR(DispatchCost(p, 1, 48), DispatchCost(one, 1, 48), 1e-6);
        }
        if (ends) std::printf("  end contents %.3f and %.3f MWh\n", a->GetSTu(48), b->GetSTu(48));
        EXPECT_FALSE(EngFindBalanceBreak(*p.Eng, 1e-6).has_value()) << variant;
        EXPECT_FALSE(EngFindStoreContentBreak(*p.Eng, 1e-6, false, standIn).has_value()) << variant;
    }
}

}  // namespace
}  // namespace kx
