// Balancing one energy type in one step, at one node and over the network, and the
// distribution of a unit's energy over steps.
#include "engine/EngCalculation.h"
#include "tests/engine/EngTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <vector>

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

// A market at one node: a supply and a dump without limit there. Its sink still takes what
// another node's surplus brings over the line (up to the line), whatever its own supply
// left in it, and feeds another node's deficit; a trial that may not dump puts nothing
// into it.
TEST(EngBalanceNetwork, AMarketAtItsNodeTakesAndGivesOverTheLine)
{
    for (bool allow : {true, false}) {
        TModel m(3);
        m.eng.AddSupply(0, m.heat, false, true, 0);
        m.eng.AddDump(0, m.heat, false, true, 0);
        m.Producer(1, 5)->SetDelta(3, 1.0);
        m.eng.AddDemand(2, m.heat, true, false, 4.0);
        TeEngTransmission* sold = m.Link(1, 0, 2.0);
        TeEngTransmission* bought = m.Link(0, 2, 3.0);
        m.Init();
        const auto r = m.Balance(3, allow);
        EXPECT_DOUBLE_EQ(sold->GetTRap(3), allow ? 2.0 : 0.0) << allow;
        EXPECT_DOUBLE_EQ(bought->GetTRap(3), 3.0) << allow;
        EXPECT_DOUBLE_EQ(r.Surplus, allow ? 3.0 : 5.0) << allow;
        EXPECT_DOUBLE_EQ(r.Deficit, 1.0) << allow;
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


// An amount of a random balance: a few that meet the rules' tolerances and ties, else
// one of a wide range up to hi.
double DrawAmount(test::TRand& r, double hi)
{
    switch (r.Int(0, 7)) {
    case 0:
        return 0.0;
    case 1:
        return r.Chance(0.5) ? 1e-13 : 5e-13;
    case 2:
        return r.Chance(0.5) ? 2e-12 : 1e-9;
    case 3:
        return 2.5;
    default:
        return r.Real(0.0, hi);
    }
}

// Every dynamic amount of the model and the balances' rooms kept free, bit for bit.
std::vector<uint64_t> ModelBits(TeEngCalculation& eng,
                                std::initializer_list<const TeEngNodeEnergyTypeSpecific*> balances)
{
    std::vector<uint64_t> bits;
    eng.ForEachDynamicArray([&bits](TeStepArray& a) {
        for (const double v : a.Values()) bits.push_back(std::bit_cast<uint64_t>(v));
    });
    for (const TeEngNodeEnergyTypeSpecific* b : balances) bits.push_back(std::bit_cast<uint64_t>(b->ReducedStorage));
    return bits;
}

// Balances step k of both models of one seed, the lean rule in one and the general in the
// other, and asserts the same answers and the same model, bit for bit; a is the lean's.
template <class TRandomModel>
void AssertSameBalance(TRandomModel& lean, TRandomModel& general, int32_t k, bool allow, uint64_t seed,
                       TModel::TResult& a)
{
    TModel::TResult b;
    lean.eng.BalanceEnergyType(lean.eng.EnergyTypes().Items(lean.heat), k, allow, a.Surplus, a.Deficit, a.Unchanged,
                               a.NoContent);
    general.eng.BalanceEnergyType(general.eng.EnergyTypes().Items(general.heat), k, allow, b.Surplus, b.Deficit,
                                  b.Unchanged, b.NoContent);
    ASSERT_EQ(std::bit_cast<uint64_t>(a.Surplus), std::bit_cast<uint64_t>(b.Surplus)) << "seed " << seed;
    ASSERT_EQ(std::bit_cast<uint64_t>(a.Deficit), std::bit_cast<uint64_t>(b.Deficit)) << "seed " << seed;
    ASSERT_EQ(a.Unchanged, b.Unchanged) << "seed " << seed << " step " << k;
    ASSERT_EQ(a.NoContent, b.NoContent) << "seed " << seed << " step " << k;
    ASSERT_EQ(lean.State(), general.State()) << "seed " << seed << " step " << k;
}

// A random model of two sites with one energy type, built alike from a seed: what each
// site has (demand, supply, a store with losses and end contents, room kept free, a unit
// starting), transmissions both ways (or none) with zero, tiny and limited capacities
// and losses, and amounts before and within a trial. Values are drawn from a few that
// meet the rule's tolerances and ties (equal opposite amounts, a flow bounded by two
// equal capacities) and from wide ranges.
struct TRandomPair {
    TRandomPair(uint64_t seed, bool lean)
    {
        test::TRand r(seed);
        const auto value = [&r](double hi) { return DrawAmount(r, hi); };
        N = r.Int(2, 6);
        const double L = r.Chance(0.6) ? 1.0 : r.Chance(0.5) ? 0.25 : 1.5;
        eng.LeanStoreBalances = lean;
        eng.SetNumberOfPeriods(N);
        eng.SetPeriodLength(L);
        heat = eng.AddEnergyType(QStringLiteral("Heat"));
        eng.AddNode(QStringLiteral("A"));
        eng.AddNode(QStringLiteral("B"));
        for (int32_t i = 0; i < 2; ++i) {
            Bal(i);
            if (r.Chance(0.6)) {
                TeEngDemand* d = eng.AddDemand(i, heat, true, false, 0.0);
                for (int32_t k = 0; k <= N; ++k) d->SetDE(k, value(12.0));
            }
            if (r.Chance(0.4)) {
                TeEngSupply* su = eng.AddSupply(i, heat, true, false, 0.0);
                for (int32_t k = 0; k <= N; ++k) su->SetSU(k, value(6.0));
            }
            if (r.Chance(0.6)) {
                TeEngStorage* st = eng.AddStorage(i, heat, true, false, r.Real(1.0, 30.0));
                if (r.Chance(0.5)) st->SetLoss(value(0.5), value(1.0));
                if (r.Chance(0.3)) st->SetUltimoMaxDesired(value(10.0));
                if (r.Chance(0.3)) st->SetUltimoMinDesired(value(5.0));
                for (int32_t k = 0; k <= N; ++k) st->SetSTu(k, value(20.0));
            }
        }
        if (r.Chance(0.85)) {
            TeEngTransmission* ab = eng.AddTransmission(heat, 0, 1, false, nullptr);
            TeEngTransmission* ba = eng.AddTransmission(heat, 1, 0, false, nullptr);
            for (TeEngTransmission* t : {ab, ba}) {
                const bool lossy = r.Chance(0.3);
                for (int32_t k = 0; k <= N; ++k) {
                    t->SetTRmax(k, value(15.0));
                    t->SetTRap(k, value(8.0));
                    if (lossy) t->SetLoss(k, value(0.4));
                }
                t->SetLimitTrMax(r.Chance(0.15));
            }
        }
        for (int32_t i = 0; i < 2; ++i) {
            TeEngNode* node = eng.Nodes().Items(i);
            node->InitializeTransmissionLists();
            if (r.Chance(0.3)) node->SetECUStarting(1);
        }
        eng.InitializeModel();
        for (int32_t i = 0; i < 2; ++i) {
            TeEngNodeEnergyTypeSpecific* b = Bal(i);
            if (r.Chance(0.3)) b->ReducedStorage = value(5.0);
            for (int32_t k = 0; k <= N; ++k) {
                b->SetOap(k, value(25.0));
                b->SetIap(k, value(6.0));
            }
        }
        // Within a trial (one or two levels) with some amounts changed since its start.
        levels = r.Int(0, 2);
        for (int32_t l = 0; l < levels; ++l) {
            eng.Backup();
            for (TeEngTransmission* t : TransmissionsOf())
                for (int32_t k = 1; k <= N; ++k)
                    if (r.Chance(0.3)) t->SetTRap(k, value(8.0));
            for (int32_t i = 0; i < 2; ++i)
                if (TeEngStorage* st = Bal(i)->Storage())
                    for (int32_t k = 0; k <= N; ++k)
                        if (r.Chance(0.3)) st->SetSTu(k, value(20.0));
        }
        for (int32_t k = 1; k <= N; ++k) allowDump.push_back(r.Chance(0.5));
    }
    TeEngNodeEnergyTypeSpecific* Bal(int32_t i)
    {
        TeEngNode* node = eng.Nodes().Items(i);
        return node->EnergyTypes().GetItemByEnergyTypeDef(eng.EnergyTypes().Items(heat), node, N);
    }
    std::vector<TeEngTransmission*> TransmissionsOf()
    {
        std::vector<TeEngTransmission*> ts;
        for (int32_t t = 0; t < eng.Transmissions().Count(); ++t) ts.push_back(eng.Transmissions().Items(t));
        return ts;
    }
    // Every dynamic amount and each balance's room kept free, bit for bit.
    std::vector<uint64_t> State() { return ModelBits(eng, {Bal(0), Bal(1)}); }
    TeEngCalculation eng;
    int32_t heat = -1;
    int32_t N = 0;
    int32_t levels = 0;
    std::vector<bool> allowDump;
};

// The balance of two sites takes a direct path (one edge decides the flow); on random
// pairs it gives what the network rule gives, to the last bit: every amount, the surplus
// and deficit and the flags after each step, and every amount again after the trial's
// levels are rolled back (so the undo recorded the same).
TEST(EngBalanceNetwork, TwoSitesDirectPathEqualsTheNetworkRule)
{
    int flows = 0;
    int steps = 0;
    for (uint64_t seed = 1; seed <= 400; ++seed) {
        TRandomPair lean(seed, true);
        TRandomPair general(seed, false);
        ASSERT_EQ(lean.State(), general.State()) << "seed " << seed;
        for (int32_t k = 1; k <= lean.N; ++k) {
            TModel::TResult a;
            ASSERT_NO_FATAL_FAILURE(AssertSameBalance(lean, general, k, lean.allowDump[size_t(k - 1)], seed, a));
            ++steps;
            for (TeEngTransmission* t : lean.TransmissionsOf())
                if (t->GetTRap(k) != 0.0) ++flows;
        }
        EXPECT_EQ(lean.eng.Statistics().Balances, general.eng.Statistics().Balances);
        for (int32_t l = 0; l < lean.levels; ++l) {
            lean.eng.RollbackModel();
            general.eng.RollbackModel();
            ASSERT_EQ(lean.State(), general.State()) << "seed " << seed << " rollback " << l;
        }
    }
    // The pairs carry flows, not only the networks without one.
    EXPECT_GT(flows, steps / 3);
}

// A balance of one node without storage, dump or line takes the plain finish; on random
// balances (a demand, a supply, units' sums, room kept free, within a trial or not) it
// gives what the general rule gives, to the last bit, the undo's records included.
TEST(EngBalanceSingle, APlainBalanceEqualsTheGeneralRule)
{
    struct TRandomPlain {
        TRandomPlain(uint64_t seed, bool lean)
        {
            test::TRand r(seed);
            const auto value = [&r](double hi) { return DrawAmount(r, hi); };
            N = r.Int(2, 6);
            eng.LeanStoreBalances = lean;
            eng.SetNumberOfPeriods(N);
            eng.SetPeriodLength(r.Chance(0.6) ? 1.0 : 0.25);
            heat = eng.AddEnergyType(QStringLiteral("Heat"));
            eng.AddNode(QStringLiteral("A"));
            Bal();
            if (r.Chance(0.7)) {
                TeEngDemand* d = eng.AddDemand(0, heat, true, false, 0.0);
                for (int32_t k = 0; k <= N; ++k) d->SetDE(k, value(12.0));
            }
            if (r.Chance(0.5)) {
                su = eng.AddSupply(0, heat, true, false, 0.0);
                for (int32_t k = 0; k <= N; ++k) su->SetSU(k, value(6.0));
            }
            eng.Nodes().Items(0)->InitializeTransmissionLists();
            eng.InitializeModel();
            if (r.Chance(0.3)) Bal()->ReducedStorage = value(5.0);
            for (int32_t k = 0; k <= N; ++k) {
                Bal()->SetOap(k, value(15.0));
                Bal()->SetIap(k, value(6.0));
            }
            levels = r.Int(0, 2);
            for (int32_t l = 0; l < levels; ++l) {
                eng.Backup();
                if (su)
                    for (int32_t k = 0; k <= N; ++k)
                        if (r.Chance(0.3)) su->SetUsed(k, value(6.0));
            }
            for (int32_t k = 0; k <= N; ++k) allowDump.push_back(r.Chance(0.5));
        }
        TeEngNodeEnergyTypeSpecific* Bal()
        {
            TeEngNode* node = eng.Nodes().Items(0);
            return node->EnergyTypes().GetItemByEnergyTypeDef(eng.EnergyTypes().Items(heat), node, N);
        }
        std::vector<uint64_t> State() { return ModelBits(eng, {Bal()}); }
        TeEngCalculation eng;
        TeEngSupply* su = nullptr;
        int32_t heat = -1;
        int32_t N = 0;
        int32_t levels = 0;
        std::vector<bool> allowDump;
    };
    int surpluses = 0;
    for (uint64_t seed = 1; seed <= 300; ++seed) {
        TRandomPlain lean(seed, true);
        TRandomPlain general(seed, false);
        ASSERT_EQ(lean.State(), general.State()) << "seed " << seed;
        for (int32_t k = 0; k <= lean.N; ++k) {
            TModel::TResult a;
            ASSERT_NO_FATAL_FAILURE(AssertSameBalance(lean, general, k, lean.allowDump[size_t(k)], seed, a));
            if (a.Surplus > 0.0) ++surpluses;
        }
        for (int32_t l = 0; l < lean.levels; ++l) {
            lean.eng.RollbackModel();
            general.eng.RollbackModel();
            ASSERT_EQ(lean.State(), general.State()) << "seed " << seed << " rollback " << l;
        }
    }
    // The balances meet both sides of the room, not only deficits.
    EXPECT_GT(surpluses, 50);
}

}  // namespace
}  // namespace kx
