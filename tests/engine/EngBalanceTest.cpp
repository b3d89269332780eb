// Balancing one energy type in one step, at one node and over the network, and the
// distribution of a unit's energy over steps.
#include "engine/EngCalculation.h"
#include "tests/engine/EngTestSupport.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

struct TModel {
    explicit TModel(int32_t nodes, int32_t n = 6)
    {
        eng.SetNumberOfPeriods(n);
        eng.SetPeriodLength(1.0);
        heat = eng.AddEnergyType(QStringLiteral("Heat"));
        for (int32_t i = 0; i < nodes; ++i) eng.AddNode(QString(QChar(u'A' + i)));
    }
    TeEngEnergyType* Heat() { return eng.EnergyTypes().Items(heat); }
    TeEngNodeEnergyTypeSpecific* Bal(int32_t node)
    {
        return eng.Nodes().Items(node)->EnergyTypes().GetItemByEnergyTypeDef(Heat(), eng.Nodes().Items(node),
                                                                             eng.NumberOfPeriods());
    }
    // A unit at node delivering `load` in every step it runs.
    TeEngEnergyConversionUnit* Producer(int32_t node, double load)
    {
        TeEngEnergyConversionUnit* u = eng.AddEnergyConversionUnit(node, QStringLiteral("P"), 0);
        u->AddOutput(Heat(), 2, {load, load});
        return u;
    }
    TeEngTransmission* Link(int32_t from, int32_t to, double cap)
    {
        TeEngTransmission* t = eng.AddTransmission(heat, from, to, false, nullptr);
        for (int32_t k = 0; k <= eng.NumberOfPeriods(); ++k) t->SetTRmax(k, cap);
        return t;
    }
    void Init()
    {
        for (int32_t i = 0; i < eng.Nodes().Count(); ++i) eng.Nodes().Items(i)->InitializeTransmissionLists();
        eng.InitializeModel();
    }
    struct TResult {
        double Surplus = 0;
        double Deficit = 0;
        bool Unchanged = true;
        bool NoContent = true;
    };
    TResult Balance(int32_t k, bool allowDump = true)
    {
        for (int32_t i = 0; i < eng.Nodes().Count(); ++i)
            eng.Nodes().Items(i)->SetOapAndIapBasedOnECUs(k, Bal(i));
        TResult r;
        eng.BalanceEnergyType(Heat(), k, allowDump, r.Surplus, r.Deficit, r.Unchanged, r.NoContent);
        return r;
    }
    TeEngCalculation eng;
    int32_t heat;
};

TEST(EngBalanceSingle, SurplusDeficitAndStorage)
{
    {
        TModel m(1);
        m.Producer(0, 10)->SetDelta(3, 1.0);
        m.eng.AddDemand(0, m.heat, true, false, 8.0);
        m.Init();
        const auto r = m.Balance(3);
        EXPECT_DOUBLE_EQ(r.Surplus, 2.0);
        EXPECT_EQ(r.Deficit, 0.0);
        EXPECT_FALSE(r.NoContent);
    }
    {
        TModel m(1);
        m.eng.AddDemand(0, m.heat, true, false, 8.0);
        m.Init();
        const auto r = m.Balance(3);
        EXPECT_DOUBLE_EQ(r.Deficit, 8.0);
        EXPECT_EQ(r.Surplus, 0.0);
        EXPECT_FALSE(r.Unchanged);
    }
    {
        TModel m(1);
        m.Producer(0, 10)->SetDelta(3, 1.0);
        m.eng.AddDemand(0, m.heat, true, false, 8.0);
        TeEngStorage* st = m.eng.AddStorage(0, m.heat, true, false, 5.0);
        st->SetSTu(2, 4.0);
        m.Init();
        const auto r = m.Balance(3);
        // 4 - 8 + 10 = 6 against a capacity of 5.
        EXPECT_DOUBLE_EQ(r.Surplus, 1.0);
        EXPECT_DOUBLE_EQ(st->GetSTu(3), 6.0);
        const auto r4 = m.Balance(4);  // the storage gives 6 of the demand of 8
        EXPECT_DOUBLE_EQ(r4.Deficit, 2.0);
        EXPECT_EQ(st->GetSTu(4), 0.0);
    }
}

TEST(EngBalanceSingle, DumpsWhenAllowed)
{
    for (bool allow : {true, false}) {
        TModel m(1);
        m.Producer(0, 10)->SetDelta(3, 1.0);
        m.eng.AddDemand(0, m.heat, true, false, 8.0);
        TeEngDump* d = m.eng.AddDump(0, m.heat, true, false, 1.5);
        m.Init();
        const auto r = m.Balance(3, allow);
        EXPECT_DOUBLE_EQ(d->GetDUap(3), allow ? 1.5 : 0.0);
        EXPECT_DOUBLE_EQ(r.Surplus, allow ? 0.5 : 2.0);
    }
}

TEST(EngBalanceSingle, TinyContentIsEmptyAndLastStepBound)
{
    TModel m(1, 4);
    m.Producer(0, 5.0 + 5e-10)->SetDelta(2, 1.0);
    m.eng.AddDemand(0, m.heat, true, false, 5.0);
    TeEngStorage* st = m.eng.AddStorage(0, m.heat, true, false, 10.0);
    m.Init();
    const auto r = m.Balance(2);
    EXPECT_EQ(st->GetSTu(2), 0.0);
    EXPECT_TRUE(r.NoContent);
    // In the last step the bound is the desired end content.
    TeEngEnergyConversionUnit* u = m.Producer(0, 7.0);
    u->SetDelta(4, 1.0);
    st->SetUltimoMaxDesired(1.0);
    m.eng.Backup();  // inside a trial: the bound reads the content before it
    const auto last = m.Balance(4);
    EXPECT_DOUBLE_EQ(last.Surplus, 2.0 - 1.0);
    // With dumping allowed and a dump in reach, the bound is the capacity again.
    m.eng.AddDump(0, m.heat, true, false, 0.0);
    const auto withDump = m.Balance(4, true);
    EXPECT_EQ(withDump.Surplus, 0.0);
    m.eng.RollbackModel();
}

TEST(EngBalanceSingle, SupplyLowersTheExcessFirst)
{
    TModel m(1);
    m.Producer(0, 10)->SetDelta(3, 1.0);
    m.eng.AddDemand(0, m.heat, true, false, 0.5);
    TeEngSupply* su = m.eng.AddSupply(0, m.heat, true, false, 1.5);
    m.Init();
    const auto r = m.Balance(3);
    // The supply counts as used for the consumption (0.5); the content 10 - 0.5 + 1.5
    // is lowered by the unused 1.0 before the excess is reported.
    EXPECT_DOUBLE_EQ(su->GetUsed(3), 0.5);
    EXPECT_DOUBLE_EQ(r.Surplus, 10.0);
}

TEST(EngBalanceNetwork, TransmissionCarriesUpToItsCapacity)
{
    TModel m(2);
    m.Producer(0, 10)->SetDelta(3, 1.0);
    m.eng.AddDemand(0, m.heat, true, false, 3.0);
    m.eng.AddDemand(1, m.heat, true, false, 5.0);
    TeEngTransmission* ab = m.Link(0, 1, 4.0);
    m.Init();
    const auto r = m.Balance(3);
    EXPECT_DOUBLE_EQ(ab->GetTRap(3), 4.0);
    EXPECT_DOUBLE_EQ(r.Surplus, 3.0);
    EXPECT_DOUBLE_EQ(r.Deficit, 1.0);
}

TEST(EngBalanceNetwork, OppositeFlowsAreNettedFirst)
{
    TModel m(2);
    m.Producer(0, 5)->SetDelta(3, 1.0);
    m.eng.AddDemand(1, m.heat, true, false, 5.0);
    TeEngTransmission* ab = m.Link(0, 1, 10.0);
    TeEngTransmission* ba = m.Link(1, 0, 10.0);
    m.Init();
    ab->SetTRap(3, 3.0);
    ba->SetTRap(3, 1.0);
    m.eng.Backup();
    const auto r = m.Balance(3);
    EXPECT_DOUBLE_EQ(ab->GetTRap(3), 5.0);
    EXPECT_EQ(ba->GetTRap(3), 0.0);
    EXPECT_EQ(r.Surplus, 0.0);
    EXPECT_EQ(r.Deficit, 0.0);
    m.eng.RollbackModel();
    EXPECT_EQ(ab->GetTRap(3), 3.0);
}

TEST(EngBalanceNetwork, RoomInStoragesElsewhere)
{
    TModel m(2);
    m.Producer(0, 10)->SetDelta(3, 1.0);
    TeEngStorage* st = m.eng.AddStorage(1, m.heat, true, false, 6.0);
    TeEngTransmission* ab = m.Link(0, 1, 10.0);
    m.Init();
    const auto r = m.Balance(3);
    EXPECT_DOUBLE_EQ(ab->GetTRap(3), 6.0);
    EXPECT_DOUBLE_EQ(st->GetSTu(3), 6.0);
    EXPECT_DOUBLE_EQ(r.Surplus, 4.0);
}

TEST(EngBalanceNetwork, DumpsElsewhere)
{
    for (bool allow : {true, false}) {
        TModel m(2);
        m.Producer(0, 10)->SetDelta(3, 1.0);
        TeEngDump* d = m.eng.AddDump(1, m.heat, true, false, 3.0);
        TeEngTransmission* ab = m.Link(0, 1, 10.0);
        m.Init();
        const auto r = m.Balance(3, allow);
        EXPECT_DOUBLE_EQ(d->GetDUap(3), allow ? 3.0 : 0.0);
        EXPECT_DOUBLE_EQ(ab->GetTRap(3), allow ? 3.0 : 0.0);
        EXPECT_DOUBLE_EQ(r.Surplus, allow ? 7.0 : 10.0);
    }
}

// A chain A -> B -> C: A's surplus reaches C's demand through B.
TEST(EngBalanceNetwork, ChainOfThreeNodes)
{
    TModel m(3);
    m.Producer(0, 9)->SetDelta(2, 1.0);
    m.eng.AddDemand(2, m.heat, true, false, 6.0);
    m.eng.AddDemand(1, m.heat, true, false, 1.0);
    TeEngTransmission* ab = m.Link(0, 1, 8.0);
    TeEngTransmission* bc = m.Link(1, 2, 5.0);
    m.Init();
    const auto r = m.Balance(2);
    EXPECT_DOUBLE_EQ(ab->GetTRap(2), 6.0);
    EXPECT_DOUBLE_EQ(bc->GetTRap(2), 5.0);
    EXPECT_DOUBLE_EQ(r.Surplus, 3.0);
    EXPECT_DOUBLE_EQ(r.Deficit, 1.0);
}

TEST(EngDistribute, ReportsTheFirstSurplusAndLiftsTheLimits)
{
    TModel m(1);
    TeEngEnergyConversionUnit* u = m.Producer(0, 10);
    m.eng.AddDemand(0, m.heat, true, false, 8.0);
    TeEngStorage* st = m.eng.AddStorage(0, m.heat, true, false, 3.0);
    m.Init();
    u->SetDelta(2, 1.0);
    u->SetDelta(3, 1.0);
    TDumpAllowedEngType dump;
    double s = 0, d = 0;
    int32_t at = -1;
    TeEngECUEnergyTypeSpecific* part = nullptr;
    m.eng.SetDistributeTo(3);
    m.eng.Backup();
    m.eng.DistributeEnergy(u, 2, 6, dump, true, false, true, false, s, d, at, part);
    // Step 2 stores 2, step 3 has 4 against a capacity of 3.
    EXPECT_EQ(at, 3);
    EXPECT_DOUBLE_EQ(s, 1.0);
    EXPECT_EQ(part, u->EnergyTypes().GetItemByEnergyTypeNoAdd(m.Heat()));
    EXPECT_DOUBLE_EQ(st->GetSTu(2), 2.0);
    EXPECT_FALSE(st->LimitStMax());
    m.eng.RollbackModel();
    EXPECT_EQ(st->GetSTu(2), 0.0);
}

TEST(EngDistribute, AllPeriodsAtSetUp)
{
    TModel m(1, 4);
    TeEngEnergyConversionUnit* u = m.Producer(0, 10);
    m.eng.AddDemand(0, m.heat, true, false, 4.0);
    TeEngStorage* st = m.eng.AddStorage(0, m.heat, true, false, 100.0);
    m.Init();
    u->SetDelta(1, 1.0);
    m.eng.DistributeAllPeriods(1);
    EXPECT_DOUBLE_EQ(st->GetSTu(1), 6.0);
    EXPECT_DOUBLE_EQ(st->GetSTu(2), 2.0);
    EXPECT_EQ(st->GetSTu(3), 0.0);
}

}  // namespace
}  // namespace kx
