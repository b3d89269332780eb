// The building blocks of the collation on a small engine model and on hand-made
// series: operation flags, power and capacity at their changes, blow-off, storage loss,
// transmission netting and the integrations into energies and hours per group.
#include "bridge/EngDataCollateSeries.h"

#include "platform/rtl/DateUtils.h"
#include "sites/MarketsCalc.h"
#include "sites/PriorityPeriods.h"

#include <cmath>

#include <gtest/gtest.h>

namespace kx {
namespace {

const TDateTime kCollateDay = EncodeDate(2025, 3, 1);

TDateTime CollateHour(double h) { return kCollateDay + h / 24.0; }

struct TCollateModel {
    explicit TCollateModel(int32_t n)
    {
        eng.SetNumberOfPeriods(n);
        eng.SetPeriodLength(1.0);
        eng.SetCalcStartTime(kCollateDay);
        heat = eng.AddEnergyType(QStringLiteral("Heat"));
        gas = eng.AddEnergyType(QStringLiteral("Gas"));
        eng.AddNode(QStringLiteral("Site"));
        eng.AddNode(QStringLiteral("Other"));
    }
    TeEngEnergyType* Type(int32_t i) { return eng.EnergyTypes().Items(i); }
    // A boiler burning 2 units of gas per unit of heat, 10 heat at full load, 0 at 0.
    TeEngEnergyConversionUnit* Boiler(const std::vector<double>& deltas)
    {
        TeEngEnergyConversionUnit* u = eng.AddEnergyConversionUnit(0, QStringLiteral("Boiler"), 0);
        u->AddOutput(Type(heat), 2, {10, 0});
        u->AddInput(Type(gas), 2, {20, 0});
        for (size_t k = 0; k < deltas.size(); ++k) u->SetDelta(int32_t(k), deltas[k]);
        return u;
    }
    TCollateSteps Steps() const { return TCollateSteps::Of(eng); }
    TeEngCalculation eng;
    int32_t heat, gas;
};

TTimeValue CollateSeries(std::initializer_list<std::pair<double, double>> pts)
{
    TTimeValue ts;
    for (auto [h, v] : pts) ts.InsertTimeValue(CollateHour(h), v);
    return ts;
}

TEST(CollateSeriesTest, OperationFlagsUseTheThresholdAndLeaveOutTheLastStep)
{
    TCollateModel m(6);
    // Step 0 carried in off; on at 0.00005 does not count, so 0.5 after it is the start
    // (a start counted only after a point at 0 or below was never counted here).
    TeEngEnergyConversionUnit* u = m.Boiler({0, 0.00005, 0.5, 0, 1, 1, 1});
    u->SetUnitChange(4, true);
    TTimeValue op, st, sp, lc;
    UnitOperationFlagSeries(*u, m.Steps(), kCollateDay, op, st, sp, lc);
    ASSERT_EQ(op.Count(), 5);  // steps 1 .. N - 1
    const double expOp[] = {0, 1, 0, 1, 1};
    const double expStart[] = {0, 1, 0, 1, 0};
    const double expStop[] = {0, 0, 1, 0, 0};
    const double expChange[] = {0, 0, 0, 1, 0};
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(op.At(i).Time, CollateHour(i)) << i;
        EXPECT_EQ(op.At(i).Value, expOp[i]) << i;
        EXPECT_EQ(st.At(i).Value, expStart[i]) << i;
        EXPECT_EQ(sp.At(i).Value, expStop[i]) << i;
        EXPECT_EQ(lc.At(i).Value, expChange[i]) << i;
    }
}

// An operating point left on over steps whose lines carry nothing (the rows of a heat
// pump whose source is too cold) is neither operation nor a start; the unit starts
// again where its lines carry energy.
TEST(CollateSeriesTest, AStepWhoseLinesCarryNothingIsNoOperation)
{
    TCollateModel m(6);
    TeEngEnergyConversionUnit* u = m.eng.AddEnergyConversionUnit(0, QStringLiteral("HeatPump"), 0);
    TeEngOutput* heat = u->AddOutput(m.Type(m.heat), 2, {3, 0});
    TeEngInput* power = u->AddInput(m.Type(m.gas), 2, {1, 0});
    for (int32_t k = 0; k <= 6; ++k) u->SetDelta(k, 1);
    for (int32_t k : {2, 3}) {
        const double none[] = {0, 0};
        heat->SetValue(k, none);
        power->SetValue(k, none);
    }
    TTimeValue op, st, sp, lc;
    UnitOperationFlagSeries(*u, m.Steps(), kCollateDay, op, st, sp, lc);
    ASSERT_EQ(op.Count(), 5);
    const double expOp[] = {1, 0, 0, 1, 1};
    const double expStart[] = {0, 0, 0, 1, 0};
    const double expStop[] = {0, 1, 0, 0, 0};
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(op.At(i).Value, expOp[i]) << i;
        EXPECT_EQ(st.At(i).Value, expStart[i]) << i;
        EXPECT_EQ(sp.At(i).Value, expStop[i]) << i;
    }
}

TEST(CollateSeriesTest, PowerAndCapacityAreStoredAtChangesAndHeldToTheEnd)
{
    TCollateModel m(5);
    TeEngEnergyConversionUnit* u = m.Boiler({0, 0.5, 0.5, 1, 1, 1});
    TTimeValue p, c;
    const TDateTime end = CollateHour(4);
    CollateUnitPowerAndCapacity(*u, m.Steps(), kCollateDay, end, QStringLiteral("Gas"), p, c, false);
    ASSERT_EQ(p.Count(), 3);
    EXPECT_DOUBLE_EQ(p.At(0).Value, 10);
    EXPECT_DOUBLE_EQ(p.At(1).Time, CollateHour(2));
    EXPECT_DOUBLE_EQ(p.At(1).Value, 20);
    EXPECT_NEAR(p.At(2).Time, end - OneMillisecond, 1e-12);
    EXPECT_DOUBLE_EQ(p.At(2).Value, 20);
    EXPECT_DOUBLE_EQ(c.At(0).Value, 20);
    EXPECT_NEAR(p.SumValue(kCollateDay, end), 10 * 2 + 20 * 2, 1e-6);

    // A constant series holds two points; a carrier the unit lacks gives zeros.
    TeEngEnergyConversionUnit* still = m.Boiler({1, 1, 1, 1, 1, 1});
    CollateUnitPowerAndCapacity(*still, m.Steps(), kCollateDay, end, QStringLiteral("Heat"), p, c, true);
    EXPECT_EQ(p.Count(), 2);
    CollateUnitPowerAndCapacity(*still, m.Steps(), kCollateDay, end, QStringLiteral("Heat"), p, c, false);
    EXPECT_EQ(p.Count(), 2);
    EXPECT_EQ(p.At(0).Value, 0);
}

TEST(CollateSeriesTest, BlowOffIncludesTheLastStepAndPricesTheElectricity)
{
    TCollateModel m(3);
    TeEngDump* dump = m.eng.AddDump(0, m.heat, false, false, 100);
    dump->SetDUap(1, 4);
    dump->SetDUap(3, 2);
    TeEngNodeEnergyTypeSpecific* b = m.eng.Nodes().Items(0)->EnergyTypes().GetItemByEnergyType(m.Type(m.heat));
    TTimeValue blow, el;
    BlowOffSeries(b, m.Steps(), blow, el, true, 0.1);
    ASSERT_EQ(blow.Count(), 3);
    EXPECT_EQ(blow.At(2).Value, 2);
    EXPECT_DOUBLE_EQ(el.At(0).Value, 0.4);
    EXPECT_EQ(el.At(1).Value, 0);
    BlowOffSeries(b, m.Steps(), blow, el, false, 7);
    EXPECT_EQ(el.At(0).Value, 7);
    EXPECT_EQ(el.At(1).Value, 0);
    // A balance without a dump writes nothing.
    BlowOffSeries(m.eng.Nodes().Items(1)->EnergyTypes().GetItemByEnergyTypeDef(m.Type(m.heat), m.eng.Nodes().Items(1), 3),
                  m.Steps(), blow, el, false, 7);
    EXPECT_EQ(blow.Count(), 0);
}

// The booked loss of a step is the one the period's model took: the dispatch by priority
// from the content the step starts with, the mixed-integer model from the content it ends
// with (its loss series followed the content a step late).
TEST(CollateSeriesTest, StorageLossUsesTheContentTheModelTookItFrom)
{
    TCollateModel m(3);
    TeEngStorage* st = m.eng.AddStorage(0, m.heat, true, false, 100);
    EXPECT_EQ(CollateStorageLossOfStep(*st, 1, false), 0);  // no losses defined
    EXPECT_EQ(CollateStorageLossOfStep(*st, 1, true), 0);
    st->SetLoss(1, 3);  // empty 1, full 3 at 100: ratio 0.02
    st->SetSTu(0, 50);
    st->SetSTu(1, 20);
    st->SetSTu(2, -5);
    const double r = st->GetRatio(0);
    EXPECT_DOUBLE_EQ(CollateStorageLossOfStep(*st, 0, false), 1 + r * 50);
    EXPECT_DOUBLE_EQ(CollateStorageLossOfStep(*st, 1, false), 1 + r * 50);
    EXPECT_DOUBLE_EQ(CollateStorageLossOfStep(*st, 2, false), 1 + r * 20);
    EXPECT_DOUBLE_EQ(CollateStorageLossOfStep(*st, 3, false), 1);  // content below 0 counts 0
    EXPECT_DOUBLE_EQ(CollateStorageLossOfStep(*st, 1, true), 1 + 0.02 * 20);
    EXPECT_DOUBLE_EQ(CollateStorageLossOfStep(*st, 2, true), 1 + 0.02 * -5);
}

TEST(CollateSeriesTest, TransmissionsAreNettedPerAllowedDirection)
{
    struct TNetCase {
        bool ab, ba;
        double inAB, inBA, outAB, outBA;
    };
    const TNetCase cases[] = {
        {true, true, 5, 3, 2, 0},    {true, true, 3, 5, 0, 2}, {true, true, 4, 4, 0, 0},
        {true, true, 5, 0, 5, 0},    {true, false, 3, 5, -2, 5}, {false, true, 3, 5, 3, 2},
        {false, false, 3, 5, 3, 5},
    };
    for (const TNetCase& c : cases) {
        TCollateModel m(3);
        TeEngTransmission* ab = m.eng.AddTransmission(m.heat, 0, 1, false, nullptr);
        TeEngTransmission* ba = m.eng.AddTransmission(m.heat, 1, 0, false, nullptr);
        ab->SetTRap(1, c.inAB);
        ba->SetTRap(1, c.inBA);
        ab->SetTRap(2, c.inAB);  // the last step is not netted
        NetTransmissionFlows(ab, ba, c.ab, c.ba, 3);
        EXPECT_EQ(ab->GetTRap(1), c.outAB) << c.inAB << " " << c.inBA;
        EXPECT_EQ(ba->GetTRap(1), c.outBA) << c.inAB << " " << c.inBA;
        EXPECT_EQ(ab->GetTRap(3), 0);
    }
}

TEST(CollateSeriesTest, UnitsFlowOfACarrierSumsTheMatchingLines)
{
    TCollateModel m(3);
    TeEngEnergyConversionUnit* a = m.Boiler({0, 1, 0.5, 0});
    TeEngEnergyConversionUnit* b = m.Boiler({0, 0.5, 0, 0});
    EXPECT_NEAR(UnitsFlowOfCarrier({a, b}, QStringLiteral("Gas"), 1, false), 30, 1e-6);
    EXPECT_NEAR(UnitsFlowOfCarrier({a, b}, QStringLiteral("Heat"), 1, true), 15, 1e-6);
    EXPECT_NEAR(UnitsFlowOfCarrier({a, b}, QStringLiteral("Gas"), 1, true), 0, 1e-6);
    // The lines found once give the same sums to the bit, at every step.
    for (const bool output : {false, true})
        for (const QString& carrier : {QStringLiteral("Gas"), QStringLiteral("Heat"), QStringLiteral("Power")}) {
            const TCarrierLines lines({a, nullptr, b}, carrier, output);
            for (int32_t k = 1; k <= 2; ++k)
                EXPECT_EQ(lines.FlowAt(k), UnitsFlowOfCarrier({a, nullptr, b}, carrier, k, output)) << carrier.toStdString();
        }
}

TEST(CollateSeriesTest, StoreIntegralCoversTheWindowOnly)
{
    const TTimeValue ts = CollateSeries({{0, 2}, {2, 4}, {6, 0}});
    double s = -1;
    CollateStoreTS(CollateHour(1), CollateHour(4), &ts, s);
    EXPECT_NEAR(s, 2 * 1 + 4 * 2, 1e-6);
    CollateStoreTS(CollateHour(1), CollateHour(4), nullptr, s);
    EXPECT_NEAR(s, 0, 1e-6);
}

TEST(CollateSeriesTest, EnergyFromSeriesSplitsTheWindowAndKeepsTheTail)
{
    TCollateMarketGroups none;
    TArOfDouble e(2), h(2);
    // Constant 2 from before to after the window, factor 1: 2 x the hours of the range.
    const TTimeValue flat = CollateSeries({{-5, 2}, {3, 2}, {30, 2}});
    CollateEnergyFromTS(CollateHour(1), CollateHour(11), &flat, e, 1.0, h, false, -1, nullptr, none);
    EXPECT_NEAR(e[0], 20, 1e-6);
    EXPECT_NEAR(h[0], 10, 1e-6);
    EXPECT_NEAR(e[1], 0, 1e-6);

    // The factor scales the energy, not the hours; a negative value is operating.
    const TTimeValue mixed = CollateSeries({{0, -1}, {2, 0}, {3, 4}, {4, 0}});
    CollateEnergyFromTS(CollateHour(0), CollateHour(10), &mixed, e, 0.5, h, false, -1, nullptr, none);
    EXPECT_NEAR(e[0], (-1 * 2 + 4 * 1) * 0.5, 1e-6);
    EXPECT_NEAR(h[0], 3, 1e-6);

    // One point in the range: the value holds to the end, with its energy.
    const TTimeValue one = CollateSeries({{2, 3}});
    CollateEnergyFromTS(CollateHour(0), CollateHour(6), &one, e, 1.0, h, false, -1, nullptr, none);
    EXPECT_NEAR(e[0], 12, 1e-6);
    EXPECT_NEAR(h[0], 4, 1e-6);
    // Every point before the window: only the window's hours count.
    CollateEnergyFromTS(CollateHour(4), CollateHour(6), &one, e, 1.0, h, false, -1, nullptr, none);
    EXPECT_NEAR(e[0], 6, 1e-6);
    EXPECT_NEAR(h[0], 2, 1e-6);

    TTimeValue empty;
    CollateEnergyFromTS(CollateHour(0), CollateHour(6), &empty, e, 1.0, h, false, -1, nullptr, none);
    EXPECT_NEAR(e[0] + h[0], 0, 1e-6);
}

// A window late in a long series (a month of a year's series): the points before it only
// hand on the value in force. Hourly points on the grid and times kept one by one, against
// the overlaps summed point by point here, for windows at a point, between points, before
// the first and after the last point, and empty.
TEST(CollateSeriesTest, EnergyOfAWindowLateInALongSeries)
{
    TCollateMarketGroups none;
    const int n = 24 * 40;
    auto value = [](int i) { return double((i * 5) % 7) - 1.0; };  // -1 .. 5, some 0
    // The times of the points in hours: the hours themselves, or off the grid.
    auto onGridAt = [](int i) { return double(i); };
    auto keptAt = [](int i) { return i + (i % 3 == 0 ? 0.25 : 0.5); };
    TTimeValue grid, kept;
    for (int i = 0; i < n; ++i) {
        grid.InsertTimeValue(CollateHour(onGridAt(i)), value(i));
        kept.InsertTimeValue(CollateHour(keptAt(i)), value(i));
    }
    // The energy and operating hours of [From, To): each point's value held to the next
    // point, the last one's with Tail to To.
    auto expected = [&](auto At, double From, double To, bool Tail, double& E, double& H) {
        E = H = 0;
        for (int i = 0; i < n; ++i) {
            const double a = std::max(From, At(i));
            const double b = i + 1 < n ? std::min(To, At(i + 1)) : (Tail ? To : a);
            if (b <= a) continue;
            E += value(i) * (b - a);
            if (std::fabs(value(i)) > 1e-5) H += b - a;
        }
    };
    const struct {
        double From, To;
    } windows[] = {{700, 744}, {700.5, 743.5}, {700.25, 701}, {-3, 5}, {n - 2.7, n + 4}, {n + 2, n + 6},
                   {500, 500}, {0, 1}};
    for (const auto& w : windows)
        for (const bool onGrid : {true, false}) {
            SCOPED_TRACE(testing::Message() << w.From << " to " << w.To << (onGrid ? " on the grid" : " kept"));
            const TTimeValue& ts = onGrid ? grid : kept;
            double E, H;
            TArOfDouble e(1), h(1);
            CollateEnergyFromTS(CollateHour(w.From), CollateHour(w.To), &ts, e, 1.0, h, false, -1, nullptr, none);
            if (onGrid)
                expected(onGridAt, w.From, w.To, true, E, H);
            else
                expected(keptAt, w.From, w.To, true, E, H);
            EXPECT_NEAR(e[0], E, 1e-6);
            EXPECT_NEAR(h[0], H, 1e-6);
            // Blow-off and loss end at the last point.
            TArOfDouble b(1), bh(1);
            CollateBlowOffOrStorageLossTS(CollateHour(w.From), CollateHour(w.To), &ts, b, bh, -1, none);
            if (onGrid)
                expected(onGridAt, w.From, w.To, false, E, H);
            else
                expected(keptAt, w.From, w.To, false, E, H);
            EXPECT_NEAR(b[0], E, 1e-6);
        }
}

// One wholesale market of a given type, in two priority groups (by the hour's parity).
class TOneMarket : public IMarketsCalc {
public:
    explicit TOneMarket(TMarketType Type) { FMarket.SetMarketType(Type); }
    int32_t GetMarketCount(TMainMarketType) const override { return 1; }
    TPriorityPeriods* GetData(TMainMarketType, int32_t Ndx) const override { return Ndx == 0 ? &FMarket : nullptr; }
    int32_t GetDataCountD() const override { return 1; }
    int32_t UidToIndex(uint32_t) const override { return 0; }
    uint32_t IndexToUId(int32_t) const override { return 1; }
    TPriorityPeriods* UidToData(uint32_t) const override { return &FMarket; }
    QString UidToEnergyType(uint32_t) const override { return QStringLiteral("Electricity"); }
    int32_t PriorityGroupCount(int32_t) const override { return 2; }
    int32_t PriorityGroupNdx(int32_t, TDateTime T) const override { return int32_t(std::lround(T * 24)) % 2; }
    void ChangeTimesMarket(TDateTime, TDateTime, TDateTimeAr&, int32_t) const override {}
    void UpdateSiteForMarketsWithFuel(uint32_t, bool) override {}

private:
    mutable TPriorityPeriods FMarket;
};

// An automatic spot market gathers everything in its first group; a user-defined one
// does so too where the period was solved with it as an automatic one.
TEST(CollateSeriesTest, SpotMarketsSolvedAsAutomaticGatherInOneGroup)
{
    const TTimeValue flat = CollateSeries({{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}});
    struct TCase {
        TMarketType Type;
        bool AsAuto;
        double First;
    };
    for (const TCase& c : {TCase{mtSpotMarketAuto, false, 4}, {mtSpotMarketUserDef, false, 2},
                           {mtSpotMarketUserDef, true, 4}, {mtFixedTariffsUserDef, true, 2}}) {
        TOneMarket market(c.Type);
        TCollateMarketGroups groups;
        groups.Markets = &market;
        groups.UserDefinedSpotAsAuto = c.AsAuto;
        TArOfDouble e(2), h(2);
        CollateEnergyFromTS(CollateHour(0), CollateHour(4), &flat, e, 1.0, h, false, 0, nullptr, groups);
        EXPECT_NEAR(e[0], c.First, 1e-6) << int(c.Type) << " " << c.AsAuto;
        EXPECT_NEAR(e[0] + e[1], 4, 1e-6) << int(c.Type) << " " << c.AsAuto;
    }
}

TEST(CollateSeriesTest, BlowOffIntegralCountsPositiveValuesWithoutTail)
{
    TCollateMarketGroups none;
    TArOfDouble b(1), h;
    const TTimeValue ts = CollateSeries({{0, -1}, {2, 0}, {3, 4}, {4, 5}});
    CollateBlowOffOrStorageLossTS(CollateHour(0), CollateHour(10), &ts, b, h, -1, none);
    EXPECT_NEAR(b[0], -2 + 4, 1e-6);
    ASSERT_EQ(h.size(), 1u);
    EXPECT_NEAR(h[0], 1, 1e-6);
}

}  // namespace
}  // namespace kx
