// The joint programme of a site's heat stores (bridge/EngDataStoreProgramme.h) against
// scipy's HiGHS on the same linear programme (tests/data/plant_lp/store_programme_lp.py):
// stores of different efficiencies, with losses, an outflow and wanted end contents,
// steps without heat to replace or without a unit, a store that may not charge or hold
// anything in some steps. The flows it gives cost what the optimum costs, whatever the
// order of the stores.
#include "bridge/EngDataStoreProgramme.h"
#include "tests/support/SystemPython.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>

namespace kx {
namespace {

// A small generator of its own: the same numbers on every machine.
struct TLcg {
    uint64_t State;
    double Next()
    {
        State = State * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(State >> 11) / double(1ULL << 53);
    }
};

struct TProgrammeCase {
    const char* Name;
    int Steps;
    int Stores;
    bool Losses = false;
    bool Drain = false;    // the second store has an outflow in its mornings
    bool EndFull = false;  // the first store is to end full
    bool Gaps = false;     // steps without a unit, without heat to replace, inlets and rooms shut
    double Hours = 1;
};
void PrintTo(const TProgrammeCase& C, std::ostream* Os) { *Os << C.Name; }

struct TProgramme {
    std::vector<TJointStoreStep> Steps;
    std::vector<TJointStore> Stores;
    double Hours = 1, ShortWorth = 0;
};

// A day's pattern of heat prices: a cheap unit at night, dear ones by day, the supply
// past the demand dearer still; replace pieces the running units' shares.
TProgramme MakeProgramme(const TProgrammeCase& C)
{
    TLcg rng{uint64_t(C.Steps) * 7919 + uint64_t(C.Stores) * 104729 + (C.Losses ? 1 : 0) + (C.Gaps ? 2 : 0)};
    TProgramme p;
    p.Hours = C.Hours;
    p.Steps.resize(size_t(C.Steps));
    double top = 0;
    for (int t = 1; t < C.Steps; ++t) {
        const double hour = std::fmod(t * C.Hours, 24.0);
        const double base = 30 + 25 * std::sin(M_PI * (hour - 6) / 12) + 10 * rng.Next();
        TJointStoreStep& s = p.Steps[size_t(t)];
        if (C.Gaps && t % 11 == 5) continue;  // no unit makes heat
        if (!(C.Gaps && t % 7 == 3)) s.Replace = {{base, 3 * rng.Next()}, {base - 12 - 5 * rng.Next(), 5}};
        // Every unit at full load and heat that goes unmet, or room to make more.
        if (t % 13 == 0) s.Replace.insert(s.Replace.begin(), {400.0, 1.5});
        else s.Supply = {{base, 2 + 3 * rng.Next()}, {base + 8 + 4 * rng.Next(), 4}, {base + 30, 10}};
        top = std::max(top, base + 30);
    }
    p.ShortWorth = 10 * top / (0.8 * 0.8);
    const double caps[] = {40, 20, 10}, powers[] = {10, 3, 2}, etas[][2] = {{0.8, 0.8}, {0.95, 0.95}, {0.9, 0.85}};
    for (int k = 0; k < C.Stores; ++k) {
        TJointStore st;
        st.EtaIn = etas[k % 3][0];
        st.EtaOut = etas[k % 3][1];
        st.Start = k == 1 ? 5 : 0;
        st.EndLow = C.EndFull && k == 0 ? caps[k % 3] : 0;
        st.EndHigh = std::max(st.EndLow, st.Start);
        for (auto* v : {&st.Room, &st.In, &st.Out, &st.LossEmpty, &st.LossRatio, &st.Drain}) v->assign(size_t(C.Steps), 0.0);
        for (int t = 1; t < C.Steps; ++t) {
            st.Room[size_t(t)] = C.Gaps && k == 0 && t % 17 == 9 ? 0 : caps[k % 3];
            st.In[size_t(t)] = C.Gaps && k == 1 && t % 5 == 2 ? 0 : powers[k % 3];
            st.Out[size_t(t)] = powers[k % 3];
            if (C.Losses) {
                st.LossEmpty[size_t(t)] = 0.02 * (k + 1);
                st.LossRatio[size_t(t)] = 0.03 * (k + 1) / caps[k % 3];
            }
            const double hour = std::fmod(t * C.Hours, 24.0);
            if (C.Drain && k == 1 && hour >= 7 && hour < 9) st.Drain[size_t(t)] = 0.8;
        }
        p.Stores.push_back(st);
    }
    return p;
}

QJsonArray Array(const std::vector<double>& V)
{
    QJsonArray a;
    for (double v : V) a.append(v);
    return a;
}

QJsonObject Problem(const TProgramme& P)
{
    QJsonArray steps, stores;
    for (const TJointStoreStep& s : P.Steps) {
        QJsonArray supply, replace;
        for (const auto& [p, mw] : s.Supply) supply.append(QJsonArray{p, mw});
        for (const auto& [w, mw] : s.Replace) replace.append(QJsonArray{w, mw});
        steps.append(QJsonObject{{"supply", supply}, {"replace", replace}});
    }
    for (const TJointStore& s : P.Stores)
        stores.append(QJsonObject{{"start", s.Start}, {"end_low", s.EndLow}, {"end_high", s.EndHigh},
                                  {"eta_in", s.EtaIn}, {"eta_out", s.EtaOut}, {"room", Array(s.Room)},
                                  {"in", Array(s.In)}, {"out", Array(s.Out)}, {"loss_empty", Array(s.LossEmpty)},
                                  {"loss_ratio", Array(s.LossRatio)}, {"drain", Array(s.Drain)}});
    return QJsonObject{{"hours", P.Hours}, {"short_worth", P.ShortWorth}, {"steps", steps}, {"stores", stores}};
}

// What the flows cost as the programme states it: each step's net charge made by the
// cheapest supply pieces or replacing the dearest replace pieces, each content followed
// from its flows with what it cannot give or hold at ShortWorth, the end content's
// distance from its bounds too. Adds to Overdrawn what a step asks of the site beyond
// its pieces (MW).
double CostOf(const TProgramme& P, const std::vector<std::vector<double>>& Charge,
              const std::vector<std::vector<double>>& Discharge, double& Overdrawn)
{
    const int n = int(P.Steps.size()), last = n - 2;
    const double h = P.Hours;
    double cost = 0;
    for (int t = 1; t <= last; ++t) {
        double z = 0;
        for (size_t k = 0; k < P.Stores.size(); ++k) z += Charge[k][size_t(t)] - Discharge[k][size_t(t)];
        const TJointStoreStep& s = P.Steps[size_t(t)];
        for (const auto& [price, mw] : z > 0 ? s.Supply : s.Replace) {
            const double take = std::min(std::abs(z), mw);
            cost += (z > 0 ? price : -price) * take * h;
            z += z > 0 ? -take : take;
        }
        Overdrawn += std::abs(z);
    }
    for (size_t k = 0; k < P.Stores.size(); ++k) {
        const TJointStore& s = P.Stores[k];
        double c = s.Start;
        for (int t = 1; t <= last; ++t) {
            EXPECT_LE(Charge[k][size_t(t)], s.In[size_t(t)] + 1e-7);
            EXPECT_LE(Discharge[k][size_t(t)], s.Out[size_t(t)] + 1e-7);
            EXPECT_GE(std::min(Charge[k][size_t(t)], Discharge[k][size_t(t)]), -1e-7);
            c = c - h * (s.LossEmpty[size_t(t)] + s.LossRatio[size_t(t)] * c + s.Drain[size_t(t)]) +
                h * s.EtaIn * Charge[k][size_t(t)] - h * Discharge[k][size_t(t)] / s.EtaOut;
            if (c < 0) cost += -c * P.ShortWorth, c = 0;
            if (c > s.Room[size_t(t)]) cost += (c - s.Room[size_t(t)]) * P.ShortWorth, c = s.Room[size_t(t)];
        }
        if (c < s.EndLow) cost += (s.EndLow - c) * P.ShortWorth;
        if (c > s.EndHigh) cost += (c - s.EndHigh) * P.ShortWorth;
    }
    return cost;
}

class StoreProgramme : public ::testing::TestWithParam<TProgrammeCase> {};

TEST_P(StoreProgramme, CostsWhatTheOptimumCostsInAnyOrderOfTheStores)
{
    const TProgrammeCase c = GetParam();
    const TProgramme p = MakeProgramme(c);
    QString error;
    const QJsonObject best = test::SolveReference(QStringLiteral("plant_lp/store_programme_lp.py"), Problem(p), error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const double optimum = best["cost"].toDouble();
    std::vector<std::vector<double>> charge, discharge;
    ASSERT_TRUE(EngJointStoreFlows(p.Steps, p.Stores, p.Hours, p.ShortWorth, charge, discharge));
    double overdrawn = 0;
    const double cost = CostOf(p, charge, discharge, overdrawn);
    std::printf("[%s] cost %.6f, optimum %.6f\n", c.Name, cost, optimum);
    EXPECT_LT(overdrawn, 1e-6);
    EXPECT_NEAR(cost, optimum, 1e-6 * std::max(1.0, std::abs(optimum)));
    // The stores the other way round: the same flows for each.
    TProgramme reversed = p;
    std::reverse(reversed.Stores.begin(), reversed.Stores.end());
    std::vector<std::vector<double>> rc, rd;
    ASSERT_TRUE(EngJointStoreFlows(reversed.Steps, reversed.Stores, p.Hours, p.ShortWorth, rc, rd));
    std::reverse(rc.begin(), rc.end());
    std::reverse(rd.begin(), rd.end());
    double largest = 0;
    for (size_t k = 0; k < charge.size(); ++k)
        for (size_t t = 0; t < charge[k].size(); ++t)
            largest = std::max({largest, std::abs(charge[k][t] - rc[k][t]), std::abs(discharge[k][t] - rd[k][t])});
    EXPECT_LT(largest, 1e-4) << "MW apart in the other order";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoreProgramme,
    ::testing::Values(TProgrammeCase{"TwoOfDifferentEfficiencies", 97, 2},
                      TProgrammeCase{"ThreeLossyOneDrainedOneToEndFull", 121, 3, true, true, true},
                      TProgrammeCase{"GapsInTheStepsAndTheStores", 73, 3, true, false, false, true},
                      TProgrammeCase{"QuarterHoursOfTwoDays", 193, 2, true, true, false, false, 0.25},
                      TProgrammeCase{"OneStore", 49, 1, true}),
    [](const ::testing::TestParamInfo<TProgrammeCase>& I) { return std::string(I.param.Name); });

}  // namespace
}  // namespace kx
