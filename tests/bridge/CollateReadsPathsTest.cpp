// The shortcuts the collation's reads take against the general look-ups they replace:
// the full-load fraction with the series' points followed (not searched) at every grid
// time, the priority groups kept for the exact times asked, and the monthly peaks over
// the units' lines only. Both must give the
// general answer to the last bit on awkward series: points off the grid, before the
// window and within a millisecond of each other, a unit off all month, several outputs,
// a window with extra days.
#include "tests/bridge/CollateFixture.h"

#include "sites/MarketsCalc.h"

#include <bit>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace kx::test {
namespace {

constexpr TDateTime kPathsMar = 45717;  // 2025-03-01

uint64_t PathsBits(double v) { return std::bit_cast<uint64_t>(v); }

// A series of (hours from kPathsMar, value) points.
TTimeValue PathsHourly(std::initializer_list<std::pair<double, double>> pts)
{
    TTimeValue ts;
    for (auto [h, v] : pts) ts.InsertTimeValue(kPathsMar + h / 24.0, v);
    return ts;
}

class CollateReadsPaths : public ::testing::Test {
protected:
    void SetUp() override
    {
        eng.SetNumberOfPeriods(4);
        eng.SetPeriodLength(1.0);
        eng.SetCalcStartTime(kPathsMar);
        targets.Model = &eng;
        targets.Cal.CalcStart = EncodeDate(2025, 1, 1);
        targets.Cal.CalcEnd = EncodeDate(2026, 1, 1);
    }
    TeEngCalculation eng;
    TeEngDataCalcContext ctx;
    TCollateFakeTargets targets;
    std::vector<bool> lOperation0;
};

TEST_F(CollateReadsPaths, TheFullLoadFractionsAreThoseOfTheSeriesLookUps)
{
    // An input whose capacity and power change off the grid and a millisecond apart, with
    // points before the window; a unit off all month (power 0, and capacity 0 with power);
    // two outputs where the first has no capacity at times (the second then counts), one
    // of them with a fixed capacity; a carrier without series.
    const double ms = 1.0 / 3600000.0;
    const TTimeValue capIn = PathsHourly({{-30, 8}, {0.5, 10}, {7, 0}, {7 + ms, 12}, {30.25, 6}, {800, 9}});
    const TTimeValue powIn = PathsHourly({{-2, 3}, {1, 4}, {7 - ms, 5}, {9.75, 0}, {20, 6.5}, {760, 2}});
    const TTimeValue off = PathsHourly({{0, 0}, {744, 0}});
    const TTimeValue offCap = PathsHourly({{0, 0}, {100, 0}});
    const TTimeValue capOut = PathsHourly({{0, 0}, {3, 4}, {3.5, 0}, {12, 4}});
    const TTimeValue powOut = PathsHourly({{0, 1}, {5, 2.5}, {400.1, 3}});
    const TTimeValue powOut2 = PathsHourly({{0.9, 7}, {33, 1.25}, {700, 0}});
    using TSources = std::vector<TeEngDataCollate::TFullLoadSource>;
    auto in = [](const TTimeValue* c, const TTimeValue* p) {
        TeEngDataCollate::TFullLoadSource s;
        s.In = true;
        s.CapIn = c;
        s.PowerIn = p;
        return s;
    };
    auto out = [](const TTimeValue* c, const TTimeValue* p, bool fixed, double f) {
        TeEngDataCollate::TFullLoadSource s;
        s.Out = true;
        s.CapOut = c;
        s.PowerOut = p;
        s.HasFixed = fixed;
        s.Fixed = f;
        return s;
    };
    struct TCase {
        const char* What;
        TSources Sources;
    };
    const TCase cases[] = {
        {"input off the grid", {in(&capIn, &powIn)}},
        {"off all month", {in(&off, &off), in(&offCap, &powIn)}},
        {"several outputs", {out(&capOut, &powOut, false, 0), out(nullptr, &powOut2, true, 2.5)}},
        {"no series, then an input", {TeEngDataCollate::TFullLoadSource{}, in(nullptr, nullptr), in(&capIn, &powOut2)}},
    };
    struct TWindow {
        int32_t StepMinutes;
        TDateTime From, To;
    };
    // A month, the same month with four extra days, a quarter-hour grid, and the first
    // window again after another (the grid is made per window).
    const TWindow windows[] = {{60, kPathsMar, EncodeDate(2025, 4, 1)},
                               {60, kPathsMar, EncodeDate(2025, 4, 5)},
                               {15, kPathsMar + 0.5, EncodeDate(2025, 3, 20)},
                               {60, kPathsMar, EncodeDate(2025, 4, 1)}};
    for (const TCase& c : cases) {
        targets.Cal.StepMinutes = 60;
        TeEngDataCollate collate(eng, ctx, targets, lOperation0);
        for (const TWindow& w : windows) {
            targets.Cal.StepMinutes = w.StepMinutes;
            TeEngDataCollate grid(eng, ctx, targets, lOperation0);
            TEcoCollateCalendar cal = targets.Cal;
            // The same collation across windows of one step length; another for the grid.
            TeEngDataCollate& C = w.StepMinutes == 60 ? collate : grid;
            TTimeValue fractions;
            C.AddFullLoadFractions(c.Sources, w.From, w.To, fractions);
            std::vector<double> times, values;
            for (int64_t j = 0;; ++j) {
                const TDateTime t = cal.StepTime(w.From, j);
                if (t > w.To) break;
                times.push_back(t);
                values.push_back(TeEngDataCollate::FullLoadFractionAt(c.Sources, t));
            }
            ASSERT_EQ(fractions.Times(), times) << c.What << " " << w.StepMinutes;
            ASSERT_EQ(fractions.Count(), int32_t(values.size())) << c.What;
            for (size_t i = 0; i < values.size(); ++i)
                ASSERT_EQ(PathsBits(fractions.ValuesArray()[i]), PathsBits(values[i])) << c.What << " step " << i;
        }
    }
}

// The fractions taken by the steps of the points that the power and capacity reads give
// are those the series' look-ups give: a window that ends before the
// model's last step (extra days), one that ends after it, a window shorter than a day,
// an output with a fixed capacity, powers that repeat, fall to 0 and to -0.
TEST_F(CollateReadsPaths, TheFullLoadFractionsFromTheValuesInForce)
{
    eng.SetNumberOfPeriods(60);
    const int32_t heat = eng.AddEnergyType(QStringLiteral("Heat"));
    const int32_t gas = eng.AddEnergyType(QStringLiteral("Gas"));
    eng.AddNode(QStringLiteral("Site"));
    TeEngEnergyConversionUnit* u = eng.AddEnergyConversionUnit(0, QStringLiteral("Boiler"), 0);
    u->AddOutput(eng.EnergyTypes().Items(heat), 2, {10, 0});
    u->AddInput(eng.EnergyTypes().Items(gas), 2, {20, 0});
    const double deltas[] = {0, 0.5, 0.5, 1, 0, -0.0, 0.25, 0.25, 1, 0.75};
    for (int32_t k = 0; k < 60; ++k) u->SetDelta(k, deltas[size_t(k) % std::size(deltas)]);
    const TCollateSteps steps = TCollateSteps::Of(eng);
    targets.Cal.StepMinutes = 60;
    const TDateTime ends[] = {kPathsMar + 1, kPathsMar + 3, kPathsMar + 0.5};
    for (const TDateTime end : ends) {
        TTimeValue pIn, cIn, pOut, cOut;
        std::vector<uint32_t> inSteps, outSteps;
        CollateUnitPowerAndCapacity(*u, steps, kPathsMar, end, QStringLiteral("Gas"), pIn, cIn, false, &inSteps);
        CollateUnitPowerAndCapacity(*u, steps, kPathsMar, end, QStringLiteral("Heat"), pOut, cOut, true, &outSteps);
        TeEngDataCollate::TFullLoadSource in, out, fixedOut;
        in.In = true;
        in.CapIn = &cIn;
        in.PowerIn = &pIn;
        out.Out = fixedOut.Out = true;
        out.CapOut = &cOut;
        out.PowerOut = fixedOut.PowerOut = &pOut;
        fixedOut.HasFixed = true;
        fixedOut.Fixed = 7.5;
        for (const std::vector<TeEngDataCollate::TFullLoadSource>& walked :
             {std::vector{in}, std::vector{out}, std::vector{fixedOut}, std::vector{TeEngDataCollate::TFullLoadSource{}, out}}) {
            std::vector<TeEngDataCollate::TFullLoadSource> given = walked;
            for (TeEngDataCollate::TFullLoadSource& s : given) {
                s.InSteps = &inSteps;
                s.OutSteps = &outSteps;
            }
            TTimeValue a, b;
            TeEngDataCollate(eng, ctx, targets, lOperation0).AddFullLoadFractions(walked, kPathsMar, end, a);
            TeEngDataCollate(eng, ctx, targets, lOperation0).AddFullLoadFractions(given, kPathsMar, end, b);
            ASSERT_EQ(a.Times(), b.Times()) << end;
            ASSERT_GT(a.Count(), 12);
            for (int32_t i = 0; i < a.Count(); ++i)
                ASSERT_EQ(PathsBits(a.ValuesArray()[size_t(i)]), PathsBits(b.ValuesArray()[size_t(i)])) << end << " " << i;
        }
    }
}

// The monthly peaks read only the unit and carrier pairs with a line: a unit with several
// outputs, a unit without a line of some carriers and a unit off all month give the
// peaks of the sums over every pair.
TEST_F(CollateReadsPaths, TheMonthlyPeaksOfUnitsWithAndWithoutLines)
{
    eng.SetNumberOfPeriods(25);
    const int32_t el = eng.AddEnergyType(QStringLiteral("Electricity"));
    const int32_t heat = eng.AddEnergyType(QStringLiteral("Heat"));
    const int32_t gas = eng.AddEnergyType(QStringLiteral("Gas"));
    eng.AddNode(QStringLiteral("Site"));
    TeEngEnergyConversionUnit* chp = eng.AddEnergyConversionUnit(0, QStringLiteral("CHP"), 0);
    chp->AddOutput(eng.EnergyTypes().Items(heat), 2, {10, 0});
    chp->AddOutput(eng.EnergyTypes().Items(el), 2, {5, 0});
    chp->AddInput(eng.EnergyTypes().Items(gas), 2, {20, 0});
    TeEngEnergyConversionUnit* pump = eng.AddEnergyConversionUnit(0, QStringLiteral("Heat pump"), 0);
    pump->AddInput(eng.EnergyTypes().Items(el), 2, {3, 0});
    pump->AddOutput(eng.EnergyTypes().Items(heat), 2, {9, 0});
    TeEngEnergyConversionUnit* boiler = eng.AddEnergyConversionUnit(0, QStringLiteral("Boiler"), 0);
    boiler->AddOutput(eng.EnergyTypes().Items(heat), 2, {8, 0});
    boiler->AddInput(eng.EnergyTypes().Items(gas), 2, {9, 0});
    for (int32_t k = 1; k <= 24; ++k) {
        chp->SetDelta(k, (k % 3) / 2.0);     // 0, 0.5, 1
        pump->SetDelta(k, k % 4 == 0 ? 1 : 0);  // with the CHP at full load at steps 8 and 20
        boiler->SetDelta(k, 0);               // off all month
    }
    targets.Fuels = {{103, QStringLiteral("Electricity")}, {100, QStringLiteral("Heat")}, {7, QStringLiteral("Gas")}};
    targets.Units = 3;
    ctx.fMonthNdx = 2;
    TeEngDataCollate(eng, ctx, targets, lOperation0).CollateMonthlyPeaks(kPathsMar, kPathsMar + 1);
    // Carriers (electricity, heat, gas): consumption and production peaks of the sums.
    const double fuelCons[] = {3, 0, 20}, fuelProd[] = {5, 19, 0};
    // Units (CHP, heat pump, boiler) by carrier.
    const double unitCons[3][3] = {{0, 0, 20}, {3, 0, 0}, {0, 0, 0}};
    const double unitProd[3][3] = {{5, 10, 0}, {0, 9, 0}, {0, 0, 0}};
    for (int32_t f = 0; f < 3; ++f) {
        EXPECT_EQ((targets.MFuelPeak[{2, f, false}]), fuelCons[f]) << f;
        EXPECT_EQ((targets.MFuelPeak[{2, f, true}]), fuelProd[f]) << f;
        for (int32_t u = 0; u < 3; ++u) {
            EXPECT_EQ(targets.GetUnitMonthly(TCollUnitMonthly::FuelConsumptionPeak, 2, u, f), unitCons[u][f]) << u << f;
            EXPECT_EQ(targets.GetUnitMonthly(TCollUnitMonthly::FuelProductionPeak, 2, u, f), unitProd[u][f]) << u << f;
        }
    }
}

// A market whose group tells times apart down to their last bit, counting its askings.
class TPathsBitMarket : public IMarketsCalc {
public:
    int32_t GetMarketCount(TMainMarketType) const override { return 2; }
    TPriorityPeriods* GetData(TMainMarketType, int32_t) const override { return nullptr; }
    int32_t GetDataCountD() const override { return 2; }
    int32_t UidToIndex(uint32_t) const override { return 0; }
    uint32_t IndexToUId(int32_t) const override { return 1; }
    TPriorityPeriods* UidToData(uint32_t) const override { return nullptr; }
    QString UidToEnergyType(uint32_t) const override { return QStringLiteral("Electricity"); }
    int32_t PriorityGroupCount(int32_t) const override { return 3; }
    int32_t PriorityGroupNdx(int32_t Market, TDateTime T) const override
    {
        ++Asked;
        return int32_t((PathsBits(T) + uint64_t(Market)) % 3);
    }
    void ChangeTimesMarket(TDateTime, TDateTime, TDateTimeAr&, int32_t) const override {}
    void UpdateSiteForMarketsWithFuel(uint32_t, bool) override {}
    mutable int32_t Asked = 0;
};

TEST_F(CollateReadsPaths, TheKeptGroupsAreThoseOfTheirExactTimes)
{
    TPathsBitMarket market;
    const TCollateSteps steps = TCollateSteps::Of(eng);  // 4 hourly steps from kPathsMar
    TCollateGroupMemo memo(steps);
    const double inf = std::numeric_limits<double>::infinity();
    // Step times, times a bit or a millisecond beside them (three in one step's slot),
    // the window's edges and beyond, and times the slots cannot hold.
    std::vector<TDateTime> times;
    for (int32_t k = 0; k <= 5; ++k) {
        const TDateTime t = steps.TimeOfStep(k);
        times.insert(times.end(), {t, std::nextafter(t, inf), std::nextafter(t, -inf), t - OneMillisecond});
    }
    times.insert(times.end(), {kPathsMar - 10, kPathsMar + 10, std::numeric_limits<double>::quiet_NaN(), inf});
    for (int32_t round = 0; round < 2; ++round)
        for (int32_t m : {0, 1})
            for (TDateTime t : times) {
                const int32_t kept = memo.GroupAt(market, m, t);
                ASSERT_EQ(kept, market.PriorityGroupNdx(m, t)) << "market " << m << " time " << t << " round " << round;
            }

    // A month's integrals split by group: the same with the groups kept as asked anew,
    // with fewer askings of the market.
    const TTimeValue a = PathsHourly({{0, 1}, {1, 2}, {2, 0}, {3, 4}, {4 - 1.0 / 3600000.0, 4}});
    const TTimeValue b = PathsHourly({{0, 3}, {0.5, 1}, {1, 2}, {3, 5}});
    TCollateMarketGroups direct;
    direct.Markets = &market;
    TCollateMarketGroups keeping = direct;
    TCollateGroupMemo walks(steps);
    keeping.Memo = &walks;
    market.Asked = 0;
    int32_t keptAsked = 0, directAsked = 0;
    for (const TTimeValue* ts : {&a, &b, &a}) {
        TArOfDouble e1(3), h1(3), e2(3), h2(3);
        const int32_t before = market.Asked;
        CollateEnergyFromTS(kPathsMar, kPathsMar + 4 / 24.0, ts, e1, 1.5, h1, false, 1, nullptr, direct);
        directAsked += market.Asked - before;
        const int32_t between = market.Asked;
        CollateEnergyFromTS(kPathsMar, kPathsMar + 4 / 24.0, ts, e2, 1.5, h2, false, 1, nullptr, keeping);
        keptAsked += market.Asked - between;
        for (size_t g = 0; g < 3; ++g) {
            EXPECT_EQ(PathsBits(e1[g]), PathsBits(e2[g])) << g;
            EXPECT_EQ(PathsBits(h1[g]), PathsBits(h2[g])) << g;
        }
    }
    EXPECT_LT(keptAsked, directAsked);
}

}  // namespace
}  // namespace kx::test
