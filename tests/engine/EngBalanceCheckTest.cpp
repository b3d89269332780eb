// The balance check of a solved period: a dispatch closes it at every node and carrier,
// with a store, a line and a dump in the balance; heat that goes nowhere breaks it and
// the break names the step, the node, the carrier and the amount.
#include "engine/EngBalanceCheck.h"
#include "tests/engine/EnginePlants.h"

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

}  // namespace
}  // namespace kx
