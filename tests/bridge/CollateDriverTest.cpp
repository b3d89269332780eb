// The collation driver on a small engine model: the order and windows of its steps,
// the month loop of one-month periods with extra days and of twelve-month periods, the
// unit's monthly figures against hand-computed integrals, the carrier balance of a
// month, stores, dummy units and the month-end state.
#include "tests/bridge/CollateFixture.h"

#include "foundation/ShowStatus.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>

#include <gtest/gtest.h>

namespace kx::test {
namespace {

constexpr uint32_t kCollHeatId = 100;
constexpr uint32_t kCollGasId = 7;

class CollateDriver : public ::testing::Test {
protected:
    // The model of one period from Start over Days days (plus ExtraDays), 1-hour steps.
    void Model(TDateTime Start, int32_t Days, int32_t ExtraDays = 0)
    {
        eng = std::make_unique<TeEngCalculation>();
        eng->SetNumberOfPeriods((Days + ExtraDays) * 24 + 1);
        eng->SetPeriodLength(1.0);
        eng->SetCalcStartTime(Start);
        heat = eng->AddEnergyType(QStringLiteral("Heat"));
        gas = eng->AddEnergyType(QStringLiteral("Gas"));
        eng->AddNode(QStringLiteral("Site"));
        T.Model = eng.get();
        T.Fuels = {{kCollHeatId, QStringLiteral("Heat")}, {kCollGasId, QStringLiteral("Gas")}};
        T.Cal.CalcStart = EncodeDate(2025, 1, 1);
        T.Cal.CalcEnd = EncodeDate(2026, 1, 1);
        ctx.fYearNdx = 0;
        ctx.fMonthNdx = T.Cal.MonthNdx(Start);
    }
    // A boiler: 10 heat and 20 gas at full load, nothing at 0.
    TeEngEnergyConversionUnit* Boiler()
    {
        TeEngEnergyConversionUnit* u = eng->AddEnergyConversionUnit(0, QStringLiteral("Boiler"), 0);
        u->AddOutput(eng->EnergyTypes().Items(heat), 2, {10, 0});
        u->AddInput(eng->EnergyTypes().Items(gas), 2, {20, 0});
        T.Units = eng->Nodes().Items(0)->EnergyConversionUnits().Count();
        return u;
    }
    std::unique_ptr<TeEngDataCollate> Collation()
    {
        auto c = std::make_unique<TeEngDataCollate>(*eng, ctx, T, lOperation0);
        c->OnStep = [this](const char* s, TDateTime f, TDateTime t, int32_t m) {
            Steps.push_back({s, f, t, m});
        };
        return c;
    }
    int32_t Count(const char* name) const
    {
        int32_t n = 0;
        for (const auto& s : Steps) n += s.Name == name;
        return n;
    }
    struct TRec {
        std::string Name;
        TDateTime From, To;
        int32_t Month;
    };
    std::unique_ptr<TeEngCalculation> eng;
    int32_t heat = 0, gas = 0;
    TeEngDataCalcContext ctx;
    TCollateFakeTargets T;
    std::vector<bool> lOperation0;
    std::vector<TRec> Steps;
};

TEST_F(CollateDriver, OneMonthWithExtraDaysIntegratesTheCalendarMonthOnly)
{
    const TDateTime mar = EncodeDate(2025, 3, 1), apr = EncodeDate(2025, 4, 1);
    Model(mar, 31, 3);
    TeEngEnergyConversionUnit* u = Boiler();
    // Full load in steps 1-10, off in 11-20, half load to the month's end, full load in
    // the extra days; running before the period.
    const int32_t N = eng->NumberOfPeriods();
    for (int32_t k = 0; k <= N; ++k) u->SetDelta(k, k == 0 || (k >= 1 && k <= 10) || k > 744 ? 1.0 : (k <= 20 ? 0 : 0.5));
    T.Demands = {{kCollHeatId, 0, 5}};

    auto c = Collation();
    c->CollateMonthlyValues(mar, apr);  // the period's end minus the extra days
    EXPECT_EQ(Count("UnitMonth"), 1);
    EXPECT_EQ(Count("UnitSeries"), 1);
    for (const auto& s : Steps) {
        if (s.Name == "UnitMonth") {
            EXPECT_EQ(s.From, mar);
            EXPECT_EQ(s.To, apr);
            EXPECT_EQ(s.Month, 2);
        }
    }
    const double heatOut = T.GetUnitMonthly(TCollUnitMonthly::FuelProduction, 2, 0, 0);
    EXPECT_NEAR(heatOut, 10 * 10 + 5 * 724, 1e-6);
    EXPECT_NEAR(T.GetUnitMonthly(TCollUnitMonthly::FuelConsumption, 2, 0, 1), 20 * 10 + 10 * 724, 1e-6);
    EXPECT_NEAR(T.GetUnitMonthly(TCollUnitMonthly::OperTime, 2, 0, 0), 734, 1e-6);
    EXPECT_NEAR(T.GetUnitMonthly(TCollUnitMonthly::FullLoadHours, 2, 0, 0), 10 + 724 * 0.5, 1e-6);
    EXPECT_NEAR(T.GetUnitMonthly(TCollUnitMonthly::TurnOns, 2, 0, 0), 1, 1e-9);
    EXPECT_NEAR(T.GetUnitMonthly(TCollUnitMonthly::Stops, 2, 0, 0), 1, 1e-9);
    EXPECT_NEAR(T.GetUnitMonthly(TCollUnitMonthly::FuelProdCap, 2, 0, 0), 10, 1e-12);
    EXPECT_NEAR(T.GetUnitMonthly(TCollUnitMonthly::FuelProductionPeak, 2, 0, 0), 10, 1e-12);

    // The carrier's month closes: what the boiler made is what the demand took.
    EXPECT_NEAR(T.GetMFuel(2, 0, true), heatOut, 1e-6);
    EXPECT_NEAR(T.GetMFuel(2, 0, false), 5 * 744, 1e-6);
    EXPECT_NEAR(T.GetMFuel(2, 0, true), T.GetMFuel(2, 0, false), 1e-6);
    EXPECT_NEAR(T.GetMFuel(2, 1, false), 20 * 10 + 10 * 724, 1e-6);

    // The flag series run over every engine step but the last, extra days included;
    // the power series stop at the period's end.
    const TTimeValue* op = T.UnitSeries(0, TCollUnitSeries::Operation, 0, false);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->Count(), N - 1);
    const TTimeValue* p = T.UnitFlowSeries(0, TCollUnitFlow::PowerOut, 0, 0, false);
    ASSERT_NE(p, nullptr);
    EXPECT_LT(p->At(p->Count() - 1).Time, apr);
    EXPECT_EQ(T.FuelSeries(0, 0, false, false)->Count(), N - 1);

    // The state for the next period is that of the month's last step.
    c->StoreMonthEndState(mar, apr);
    EXPECT_EQ(T.LastDeltas[std::make_pair(0, 2)], 0.5);
}

// The collation's status text ("Collating monthly values" at each period, the unit and
// month as it goes) is shown at most every 100 ms: each showing lays the status window
// out and processes the waiting events. Collations in quick succession show it once; one
// after a pause shows it again, with the text of the moment.
TEST_F(CollateDriver, TheStatusTextIsShownAtMostEveryTenthOfASecond)
{
    struct TCounting : IStatusLabel {
        void SetText(const QString& t) override
        {
            Texts.push_back(t);
        }
        std::vector<QString> Texts;
    } label;
    TStatusMsg* status = GetStatusMsg();
    status->addLabel(&label);
    const TDateTime mar = EncodeDate(2025, 3, 1), apr = EncodeDate(2025, 4, 1);
    Model(mar, 31);
    Boiler();
    Boiler();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 20; ++i) Collation()->CollateMonthlyValues(mar, apr);
    const qint64 elapsed = clock.elapsed();
    EXPECT_LE(int64_t(label.Texts.size()), 1 + elapsed / 100) << elapsed << " ms";
    QThread::msleep(110);
    const size_t before = label.Texts.size();
    Collation()->CollateMonthlyValues(mar, apr);
    ASSERT_GT(label.Texts.size(), before);
    EXPECT_TRUE(label.Texts[before].contains(QStringLiteral("Collating monthly values"))) << label.Texts[before].toStdString();
    status->removeLabel(&label);
}

// The priority the dispatch ranked the unit by is kept at its changes: a month at one
// priority is one point, and what a period wrote for its extra days gives way to the
// next period's own priorities.
TEST_F(CollateDriver, ThePriorityIsKeptAtItsChangesAndTheNextPeriodReplacesTheExtraDays)
{
    const TDateTime mar = EncodeDate(2025, 3, 1), apr = EncodeDate(2025, 4, 1), may = EncodeDate(2025, 5, 1);
    Model(mar, 31, 3);
    TeEngEnergyConversionUnit* u = Boiler();
    for (int32_t k = 0; k <= eng->NumberOfPeriods(); ++k) u->SetPriority(0, k, k > 760 ? 55.0 : (k > 100 ? 40.0 : 38.5));
    Collation()->CollateMonthlyValues(mar, apr);
    const TTimeValue* ranks = T.UnitSeries(0, TCollUnitSeries::Priority, 0, false);
    ASSERT_NE(ranks, nullptr);
    EXPECT_EQ(ranks->Count(), 3);
    // Steps from 1 at the period's start: step 101 is the first at 40.
    EXPECT_EQ(ranks->Value(mar + 99.5 / 24), 38.5);
    EXPECT_EQ(ranks->Value(mar + 100.5 / 24), 40.0);
    EXPECT_EQ(ranks->Value(apr + 1), 55.0);  // the extra days from 16:00, until April is calculated

    Model(apr, 30);
    u = Boiler();
    for (int32_t k = 0; k <= eng->NumberOfPeriods(); ++k) u->SetPriority(0, k, 40.0);
    Collation()->CollateMonthlyValues(apr, may);
    ASSERT_EQ(ranks, T.UnitSeries(0, TCollUnitSeries::Priority, 0, false));
    EXPECT_EQ(ranks->Value(mar + 200.0 / 24), 40.0);
    EXPECT_EQ(ranks->Value(apr + 1), 40.0);
    EXPECT_EQ(ranks->Value(may - 1.0 / 24), 40.0);
    EXPECT_EQ(ranks->Count(), 3);  // March's two and April's first
}

TEST_F(CollateDriver, TwelveMonthPeriodRunsTheMonthLoopAndThePostPass)
{
    const TDateTime jan = EncodeDate(2025, 1, 1);
    Model(jan, 2);  // the model's size does not matter for the loop
    TDateTime next = IncMonth(jan, 12);
    Collation()->CollateMonthlyValues(jan, next);
    EXPECT_EQ(Count("UnitSeries"), 1);
    EXPECT_EQ(Count("UnitMonth"), 12);
    EXPECT_EQ(Count("Economy"), 12);
    ASSERT_EQ(Count("EconomyPost"), 1);
    EXPECT_EQ(Steps.back().Name, "EconomyPost");
    EXPECT_EQ(Steps.back().From, jan);
    EXPECT_EQ(Steps.back().To, next);
    int32_t m = 0;
    for (const auto& s : Steps)
        if (s.Name == "UnitMonth") {
            EXPECT_EQ(s.Month, m);
            EXPECT_EQ(s.From, IncMonth(jan, m));
            ++m;
        }

    // A calculation ending after five months: the post pass follows the fifth month.
    Steps.clear();
    T.Cal.CalcEnd = EncodeDate(2025, 6, 1);
    Collation()->CollateMonthlyValues(jan, T.Cal.CalcEnd);
    EXPECT_EQ(Count("UnitMonth"), 5);
    ASSERT_EQ(Count("EconomyPost"), 1);
    EXPECT_EQ(Steps.back().To, T.Cal.CalcEnd);
}

TEST_F(CollateDriver, MarketModuleAndTradingModuleMonths)
{
    const TDateTime jan = EncodeDate(2025, 1, 1);
    Model(jan, 2);
    T.F.MarketModuleSelected = true;
    ctx.fCalcModeType = cmtSpotInit;
    auto c = Collation();
    EXPECT_FALSE(c->ShowCollationStatus());
    c->CollateMonthlyValues(jan, EncodeDate(2025, 4, 1));
    EXPECT_EQ(Count("UnitMonth"), 3);
    for (const auto& s : Steps) {
        if (s.Name == "UnitMonth") {
            EXPECT_EQ(s.Month, 0);
        }
    }

    Steps.clear();
    T.F.MarketModuleSelected = false;
    T.F.TradingIsMainApp = true;
    Collation()->CollateMonthlyValues(jan, EncodeDate(2025, 4, 1));
    ASSERT_EQ(Count("UnitMonth"), 1);
    for (const auto& s : Steps)
        if (s.Name == "UnitMonth") {
            EXPECT_EQ(s.From, T.Cal.CalcStart);
            EXPECT_EQ(s.To, T.Cal.CalcEnd);
            EXPECT_EQ(s.Month, 0);
        }
}

TEST_F(CollateDriver, FuelStoreContentLossAndEndContentCheck)
{
    const TDateTime mar = EncodeDate(2025, 3, 1), apr = EncodeDate(2025, 4, 1);
    Model(mar, 31);
    TeEngStorage* st = eng->AddStorage(0, heat, true, false, 100);
    st->SetLoss(1, 1);  // one per hour at any content
    const int32_t N = eng->NumberOfPeriods();
    for (int32_t k = 0; k <= N; ++k) st->SetSTu(k, 40 + k * 0.01);
    TCollateFakeStore tank;
    tank.Name = QStringLiteral("Tank");
    tank.FuelID = kCollHeatId;
    tank.IncludeLoss = true;
    tank.Unused = 2;
    tank.Ultimo = 10;
    T.FStores = {&tank};
    Collation()->CollateMonthlyValues(mar, apr);
    const TTimeValue* content = tank.Series(TCollStoreSeries::Content, 0, false);
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->Count(), N);
    EXPECT_DOUBLE_EQ(content->At(0).Value, 42);  // engine content plus the unused capacity
    EXPECT_NEAR(tank.Monthly[std::make_pair(int(TCollStoreSeries::Loss), 2)], 744, 1e-6);
    // Without transfer between months every month end is checked.
    EXPECT_EQ(ctx.fStoreContentNotMet, "Tank\nSite");
    ASSERT_EQ(ctx.StoreContentNotMetItems.size(), 1u);
    EXPECT_EQ(ctx.StoreContentNotMetItems[0].Storage, "Tank");

    // With transfer only the end of the calculation is.
    ctx.fStoreContentNotMet.clear();
    T.F.TransferInMonthCalc = true;
    Collation()->CollateMonthlyValues(mar, apr);
    EXPECT_EQ(ctx.fStoreContentNotMet, "");
}

TEST_F(CollateDriver, ANodeStoresInsideFlowsAreItsOutsideOnesKeptOnceWhereTheTargetReadsThemSo)
{
    // A store on the node: content up 5 and down 5 in turn, a loss of 1 an hour: it takes
    // in 6 and gives back 4 in turn, inside as outside. A target that reads the inside
    // series from the outside ones gets no series of its own for them.
    const TDateTime mar = EncodeDate(2025, 3, 1), apr = EncodeDate(2025, 4, 1);
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "inside read from outside" : "inside kept");
        Model(mar, 31);
        TeEngStorage* st = eng->AddStorage(0, heat, true, false, 100);
        st->SetLoss(1, 1);
        const int32_t N = eng->NumberOfPeriods();
        for (int32_t k = 0; k <= N; ++k) st->SetSTu(k, 40 + 5 * (k % 2));
        TCollateFakeStore tank;
        tank.FuelID = kCollHeatId;
        tank.StartCapacity = 50;
        tank.InsideIsOutside = shared;
        T.FStores = {&tank};
        Collation()->CollateMonthlyValues(mar, apr);
        EXPECT_EQ(tank.Ts.count({int(TCollStoreSeries::InternalInput), 0}), shared ? 0u : 1u);
        EXPECT_EQ(tank.Ts.count({int(TCollStoreSeries::InternalOutput), 0}), shared ? 0u : 1u);
        const TTimeValue* in = tank.Series(TCollStoreSeries::Input, 0, false);
        const TTimeValue* out = tank.Series(TCollStoreSeries::Output, 0, false);
        const TTimeValue* iin = tank.Series(TCollStoreSeries::InternalInput, 0, false);
        const TTimeValue* iout = tank.Series(TCollStoreSeries::InternalOutput, 0, false);
        ASSERT_TRUE(in && out && iin && iout);
        ASSERT_EQ(in->Count(), N);
        ASSERT_EQ(iin->Count(), N);
        for (int32_t j = 0; j < N; ++j) {
            const bool up = (j + 1) % 2 == 1;
            EXPECT_EQ(in->At(j).Value, up ? 6 : 0) << j;
            EXPECT_EQ(out->At(j).Value, up ? 0 : 4) << j;
            EXPECT_EQ(iin->At(j).Value, in->At(j).Value) << j;
            EXPECT_EQ(iout->At(j).Value, out->At(j).Value) << j;
        }
        const auto monthly = [&](TCollStoreSeries K) { return tank.Monthly[std::make_pair(int(K), 2)]; };
        EXPECT_NEAR(monthly(TCollStoreSeries::Input), 6 * 372, 1e-6);
        EXPECT_NEAR(monthly(TCollStoreSeries::Output), 4 * 372, 1e-6);
        EXPECT_EQ(monthly(TCollStoreSeries::InternalInput), monthly(TCollStoreSeries::Input));
        EXPECT_EQ(monthly(TCollStoreSeries::InternalOutput), monthly(TCollStoreSeries::Output));
        EXPECT_EQ(tank.Cycles[2], monthly(TCollStoreSeries::Output) / 50);
    }
}

TEST_F(CollateDriver, InletOutletStoreSeriesCoverEveryEngineStep)
{
    const TDateTime mar = EncodeDate(2025, 3, 1);
    Model(mar, 1, 1);
    const int32_t el = eng->AddEnergyType(QStringLiteral("Electricity"));
    const int32_t bat = eng->AddEnergyType(QStringLiteral("Battery"));
    TeEngStorage* st = eng->AddStorage(0, bat, true, false, 50);
    TeEngEnergyConversionUnit* inlet = eng->AddEnergyConversionUnit(0, QStringLiteral("In"), 0);
    inlet->AddInput(eng->EnergyTypes().Items(el), 2, {4, 0});
    inlet->AddOutput(eng->EnergyTypes().Items(bat), 2, {3.6, 0});
    TeEngEnergyConversionUnit* outlet = eng->AddEnergyConversionUnit(0, QStringLiteral("Out"), 0);
    outlet->AddOutput(eng->EnergyTypes().Items(el), 2, {2, 0});  // no store-carrier input
    const int32_t N = eng->NumberOfPeriods();
    for (int32_t k = 0; k <= N; ++k) {
        inlet->SetDelta(k, k % 2);
        outlet->SetDelta(k, 1 - k % 2);
        st->SetSTu(k, k);
    }
    ctx.fInletOutLetMapping = std::make_unique<TInletOutletMapping>();
    TCollateFakeStore battery, noInlet;
    battery.UID = 5;
    battery.Name = QStringLiteral("Battery");
    battery.EnergyTypeStr = QStringLiteral("Battery");
    battery.ElecEnergyType = QStringLiteral("Electricity");
    battery.StartCapacity = 50;
    battery.OutletEfficiency = 90;
    battery.Ultimo = 1e9;
    // A general storage, as the storage editor makes every new store: it counts its
    // cycles like the older storage classes.
    battery.IsFuelStorage = true;
    noInlet.UID = 6;
    noInlet.EnergyTypeStr = battery.EnergyTypeStr;
    noInlet.ElecEnergyType = battery.ElecEnergyType;
    ctx.fInletOutLetMapping->InletECUList.insert(5, inlet);
    ctx.fInletOutLetMapping->OutletECUList.insert(5, outlet);
    T.IOStores = {&battery, &noInlet};
    Collation()->CollateMonthlyValues(mar, mar + 1);
    const TTimeValue* in = battery.Series(TCollStoreSeries::Input, 0, false);
    const TTimeValue* iin = battery.Series(TCollStoreSeries::InternalInput, 0, false);
    const TTimeValue* iout = battery.Series(TCollStoreSeries::InternalOutput, 0, false);
    const TTimeValue* out = battery.Series(TCollStoreSeries::Output, 0, false);
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(in->Count(), N);  // extra day included
    for (int32_t j = 0; j < N; ++j) {
        const double on = double((j + 1) % 2);
        EXPECT_EQ(in->At(j).Value, 4 * on) << j;
        EXPECT_EQ(iin->At(j).Value, 3.6 * on) << j;
        EXPECT_EQ(out->At(j).Value, 2 * (1 - on)) << j;
        EXPECT_EQ(iout->At(j).Value, 0) << j;  // the outlet has no store-carrier line
    }
    EXPECT_EQ(battery.Series(TCollStoreSeries::Content, 0, false)->At(3).Value, 3);
    // A store without inlet unit: no input at any step.
    TTimeValue* none = noInlet.Series(TCollStoreSeries::Input, 0, false);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->Count(), N);
    EXPECT_EQ(none->MaxValue(0, 0), 0);
    // Monthly integrals and cycles of the first day's month window.
    EXPECT_NEAR(battery.Monthly[std::make_pair(int(TCollStoreSeries::Input), 2)], 4 * 12, 1e-6);
    EXPECT_NEAR(battery.Cycles[2], 2 * 12 / 50.0 * 100 / 90, 1e-9);
}

TEST_F(CollateDriver, DummyUnitsFileTheirSeriesAndNameTheirCarriers)
{
    const TDateTime mar = EncodeDate(2025, 3, 1);
    Model(mar, 1);
    ctx.DummyUnitsAdded = true;
    ctx.fMapEnergyTypeDic = std::make_unique<QHash<QString, QString>>();
    ctx.fMapEnergyTypeDic->insert(QStringLiteral("Heat"), QStringLiteral("District heat"));
    TeEngEnergyConversionUnit* miss = eng->AddEnergyConversionUnit(0, QStringLiteral("InternalMissDemand_Heat"), 0);
    miss->AddOutput(eng->EnergyTypes().Items(heat), 2, {100, 0});
    TeEngEnergyConversionUnit* idle = eng->AddEnergyConversionUnit(0, QStringLiteral("InternalProdNotPossible_Gas"), 0);
    idle->AddInput(eng->EnergyTypes().Items(gas), 2, {100, 0});
    miss->SetDelta(3, 0.25);
    miss->SetDelta(4, 0.25);
    Collation()->CollateInternalDummyUnits(mar, mar + 1);
    EXPECT_EQ(ctx.fMissDemand, "District heat");
    EXPECT_EQ(ctx.fProdNotPossible, "");
    const TTimeValue* ts = T.ImbalanceSeries(0, true, kCollHeatId, 0, false);
    ASSERT_NE(ts, nullptr);
    // The year starts before the period: its first point is the year's start.
    EXPECT_EQ(ts->At(0).Time, T.Cal.CalcStart);
    EXPECT_DOUBLE_EQ(ts->Value(mar + 2.5 / 24), 25);
    EXPECT_DOUBLE_EQ(ts->Value(mar + 5.5 / 24), 0);
    // A run of zeros keeps its first point only: start, the two values and one zero.
    EXPECT_EQ(ts->Count(), 5);
    EXPECT_EQ(T.ImbalanceSeries(0, false, kCollGasId, 0, false), nullptr);

    // Several sites: each name is followed by its site.
    T.Sites.push_back(QStringLiteral("North"));
    Collation()->CollateInternalDummyUnits(mar, mar + 1);
    EXPECT_EQ(ctx.fMissDemand, "District heat;Site");
    ASSERT_EQ(ctx.MissDemandItems.size(), 1u);
    EXPECT_EQ(ctx.MissDemandItems[0].Carrier, "District heat");
    EXPECT_EQ(ctx.MissDemandItems[0].Site, "Site");
    // The warning names the steps that missed it: 02:00 to 04:00.
    EXPECT_NEAR(ctx.MissDemandItems[0].From, mar + 2.0 / 24, 1e-9);
    EXPECT_NEAR(ctx.MissDemandItems[0].To, mar + 4.0 / 24, 1e-9);

    // A store's own carrier has no name of its own: the store's stands in.
    T.Sites.pop_back();
    miss->SetDelta(3, 0);
    miss->SetDelta(4, 0);
    const int32_t own = eng->AddEnergyType(QStringLiteral("Heat_Store_FuelStore"));
    TeEngEnergyConversionUnit* storeMiss =
        eng->AddEnergyConversionUnit(0, QStringLiteral("InternalMissDemand_Heat_Store_FuelStore"), 0);
    storeMiss->AddOutput(eng->EnergyTypes().Items(own), 2, {0.02, 0});
    storeMiss->SetDelta(3, 1);
    TCollateFakeStore store;
    store.UID = 9;
    store.Name = QStringLiteral("Store");
    T.IOStores = {&store};
    ctx.fInletOutLetMapping = std::make_unique<TInletOutletMapping>();
    ctx.fInletOutLetMapping->StoreEnergyTypeList.insert(9, eng->EnergyTypes().Items(own));
    Collation()->CollateInternalDummyUnits(mar, mar + 1);
    EXPECT_EQ(ctx.fMissDemand, "Store");
    ASSERT_EQ(ctx.MissDemandItems.size(), 1u);
    EXPECT_EQ(ctx.MissDemandItems[0].Carrier, "Store");
}

}  // namespace
}  // namespace kx::test
