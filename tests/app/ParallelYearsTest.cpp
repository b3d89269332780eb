// A run of several years, hourly, through the program's calculation: its months in turn on
// one thread and in parallel on every core give the same figures to the last bit (the
// periods only share what they build and collate one at a time and in period order).
// Where storage contents pass from month to month (the project's default), a month waits
// for the month before it and the years run side by side.
#include "app/CalcBridgeRegistry.h"
#include "bridge/EngDataCalcContext.h"
#include "calcrun/EngDataCalcPeriodBridge.h"
#include "document/ObjectStreaming.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "examples/PlantBuilding.h"
#include "examples/SolarHeatPumpPlant.h"
#include "examples/TwoSitePlant.h"
#include "sites/DemandDataCalc.h"
#include "sites/FuelDataCalc.h"
#include "tests/app/RunFigures.h"
#include "tests/app/StartedPlant.h"
#include "tests/calcrun/ForwardingBridge.h"
#include "units/EnergyPlantCalc.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondWeather.h"
#include "units/StStorageBaseData.h"
#include "units/StorageDataCalc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>

namespace kx {
namespace {

// The threads that solved the periods of a run.
struct TSolveThreads {
    std::mutex Mutex;
    std::set<std::thread::id> Ids;
    // The periods' payment formulas and the objects with the external conditions' symbols
    // alone: how many, and whether each kind had one table of functions in the run.
    size_t Amounts = 0, ExtCond = 0;
    const ATableItem* AmountTable = nullptr;
    const ATableItem* ExtCondTable = nullptr;
    bool OneTableEach = true;
};

class TThreadNotingBridge : public test::TForwardingBridge {
public:
    TThreadNotingBridge(std::unique_ptr<TCalcPeriodBridge> Real, TSolveThreads& Threads)
        : TForwardingBridge(std::move(Real)), FThreads(Threads)
    {
    }
    TCalculationStatus Solve(const TEngCalcData& Period, TeEngDataCalcContext& Context) override
    {
        {
            std::lock_guard lock(FThreads.Mutex);
            FThreads.Ids.insert(std::this_thread::get_id());
            const auto oneTable = [this](const auto& Objects, const ATableItem*& Table, size_t& Count) {
                for (const auto& E : Objects) {
                    if (!Table) Table = &E->MyUserFunc();
                    FThreads.OneTableEach = FThreads.OneTableEach && &E->MyUserFunc() == Table;
                    ++Count;
                }
            };
            oneTable(Context.fPayAmountArtExpr, FThreads.AmountTable, FThreads.Amounts);
            oneTable(Context.fPayPriceArtExpr, FThreads.ExtCondTable, FThreads.ExtCond);
            oneTable(Context.fExternalMarketImport, FThreads.ExtCondTable, FThreads.ExtCond);
        }
        return TForwardingBridge::Solve(Period, Context);
    }

private:
    TSolveThreads& FThreads;
};

// The stores' contents: each store's content at every month's end, then every point of
// its content series per year.
std::vector<double> StoreFigures(int32_t Years)
{
    std::vector<double> f;
    TStorageDataCalc* stores = GetStorageDataCalc();
    for (int32_t i = 0; i < stores->GetDataCount(); ++i) {
        TStStorageBaseData* s = stores->GetData(i);
        for (int32_t m = 0; m < 12 * Years; ++m) f.push_back(s->LastContent().GetItem(m));
        for (int32_t y = 0; y < Years; ++y)
            if (const TTimeValue* ts = s->GetAStorageContentTimeSeries(y))
                f.insert(f.end(), ts->ValuesArray().begin(), ts->ValuesArray().end());
    }
    return f;
}

// What the run's preparation made: every point and monthly mean of the conditions' year
// series, and every point of the demands' yearly totals per carrier.
std::vector<double> PreparedSeries()
{
    std::vector<double> f;
    const auto points = [&f](const TTimeValue* ts) {
        if (!ts) return;
        f.insert(f.end(), ts->Times().begin(), ts->Times().end());
        f.insert(f.end(), ts->ValuesArray().begin(), ts->ValuesArray().end());
    };
    TExtCondCalc* ext = GetExtCondCalc();
    for (int32_t w = 0; w < ext->GetWeatherCount(); ++w) {
        const TExtCondWeather* weather = ext->GetWeather(w);
        for (int32_t y = 0; y < weather->YearSlotCount(); ++y) points(weather->GetACalcWeatherData(y));
        points(&weather->CalcWeatherData());
        for (int32_t m = 0; m < int32_t(weather->MTSMean().Count()); ++m) f.push_back(weather->MTSMean()[m]);
    }
    const TDemandCalc* demands = GetDemandCalc();
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    for (int32_t y = 0; y < ext->YearSlotsInCalculation(); ++y)
        for (int32_t c = 0; c < fuels->FuelCount(); ++c)
            points(demands->GetACalcDemandSiteTimeSeries(fuels->NdxToUid(c), y, -1));
    return f;
}

// A hash of the figures' bits: equal runs print the same, so builds can be compared by it.
uint64_t FiguresHash(const std::vector<double>& Figures)
{
    uint64_t h = 1469598103934665603ULL;
    for (const double v : Figures) {
        h ^= std::bit_cast<uint64_t>(v);
        h *= 1099511628211ULL;
    }
    return h;
}

class ParallelYears : public test::TStartedPlantTest {
protected:
    ParallelYears() : TStartedPlantTest(QStringLiteral("parallel-years")) {}

    // The figures of a run on one thread or on every core; the threads that solved.
    std::vector<double> Calculate(TKVMain& Alt, bool Threading, TSolveThreads& Threads)
    {
        Settings()->Threading = Threading;
        TKVMain* alt = &Alt;
        SetCalcPeriodBridgeFactory([alt, &Threads](const TEngCalcData& Period) -> std::unique_ptr<TCalcPeriodBridge> {
            return std::make_unique<TThreadNotingBridge>(MakeEngDataCalcBridgeFactory(alt)(Period), Threads);
        });
        const bool ok = Alt.Calculate();
        SetCalcPeriodBridgeFactory(EngineDataBridgeFactory());
        EXPECT_TRUE(ok) << Alt.ErrorList().join(QLatin1Char('\n')).toStdString();
        return test::RunFigures();
    }
};

// The figures of two runs to the last bit: the number that differ (the first few named).
size_t DifferingFigures(const std::vector<double>& InTurn, const std::vector<double>& Parallel)
{
    EXPECT_EQ(InTurn.size(), Parallel.size());
    size_t differ = 0;
    for (size_t i = 0; i < std::min(InTurn.size(), Parallel.size()); ++i)
        if (std::bit_cast<uint64_t>(InTurn[i]) != std::bit_cast<uint64_t>(Parallel[i]) && differ++ < 5)
            ADD_FAILURE() << "figure " << i << ": " << InTurn[i] << " against " << Parallel[i];
    return differ;
}

// Three years: 36 months in three 12-month windows, so periods of different windows build,
// solve and collate side by side; with the store and without, and with the store's
// contents passed from month to month (each month then starts where the one before
// ended, a year from the store's start content: the years side by side).
TEST_F(ParallelYears, MonthsInTurnAndOnAllCoresGiveTheSameFiguresToTheLastBit)
{
    struct TCase {
        const char* Name;
        bool Store, Transfer;
    };
    for (const TCase& c : {TCase{"without a store", false, false}, TCase{"with the heat store", true, false},
                           TCase{"with the store's contents passed on", true, true}}) {
        SCOPED_TRACE(c.Name);
        const bool store = c.Store;
        test::TDistrictHeatingOptions o;
        o.Years = 3;
        o.WithStore = store;
        TKVMain& alt = StartWithPlant(o);
        GetProjectIDCalc()->GetData()->SetTransferInMonthCalc(c.Transfer);
        TSolveThreads one, all;
        const std::vector<double> inTurn = Calculate(alt, false, one);
        const std::vector<double> preparedInTurn = PreparedSeries();
        // The running total of the full-load hours, continued month by month, is the sum
        // over the year's series from its first point.
        TEnergyPlantCalc* units = GetEnergyPlantCalc();
        size_t totals = 0;
        for (int32_t y = 0; y < o.Years; ++y)
            for (int32_t u = 0; u < units->ProductionUnitCount(); ++u) {
                const TTimeValue* fl = units->GetFullLoadHourTimeSeries(y, u);
                const TTimeValue* acc = units->GetFullLoadHourAccTimeSeries(y, u);
                if (!fl || !acc) continue;
                TTimeValue whole;
                fl->ConvertToAccumulated(whole, 1);
                EXPECT_EQ(acc->Times(), whole.Times()) << "year " << y << " unit " << u;
                EXPECT_TRUE(acc->ValuesArray() == whole.ValuesArray()) << "year " << y << " unit " << u;
                totals += acc->Count() > 8000 ? 1 : 0;
            }
        EXPECT_EQ(totals, size_t(o.Years) * size_t(units->ProductionUnitCount()));
        const std::vector<double> inTurnStores = StoreFigures(o.Years);
        const std::vector<double> parallel = Calculate(alt, true, all);
        EXPECT_EQ(DifferingFigures(inTurnStores, StoreFigures(o.Years)), 0u);
        if (c.Transfer) {
            // A month starts where the month before ended: the store holds heat at some
            // month's end, so a month that started early would start from another content.
            EXPECT_GT(std::count_if(inTurnStores.begin(), inTurnStores.begin() + 12 * o.Years,
                                    [](double v) { return v > 0.5; }),
                      0);
        }
        // The preparation's years side by side (threads) make the series of the one by one.
        const std::vector<double> prepared = PreparedSeries();
        EXPECT_GT(prepared.size(), size_t(o.Years) * 8760 * 2);
        EXPECT_EQ(DifferingFigures(preparedInTurn, prepared), 0u);
        test::StopProgram(FForm, FStartup);

        EXPECT_EQ(one.Ids.size(), 1u);
        // The run's formula objects of a kind share one table of functions.
        EXPECT_GT(one.Amounts, one.Ids.size());
        EXPECT_GT(all.ExtCond, 0u);
        EXPECT_TRUE(one.OneTableEach && all.OneTableEach);
        if (std::thread::hardware_concurrency() > 1) {
            EXPECT_GT(all.Ids.size(), 1u) << "the months ran in parallel";
        }
        ASSERT_EQ(inTurn.size(), parallel.size());
        ASSERT_GT(inTurn.size(), 36u);
        double heat = 0;
        for (const double v : inTurn) heat += std::abs(v);
        EXPECT_EQ(DifferingFigures(inTurn, parallel), 0u);
        EXPECT_GT(heat, 0);
        std::printf("  %s: %zu figures, hash %016llx\n", c.Name, inTurn.size(),
                    static_cast<unsigned long long>(FiguresHash(inTurn)));
    }
}

// Nine years at 15-minute steps with the store's contents passed on: on eight cores or
// more the memory bounds the years in flight (eight at a time, the later ones only some
// months ahead of their turn, the ninth admitted once the first has collated), and the
// figures stay those of the months in turn to the last bit.
TEST_F(ParallelYears, YearsHeldBackByTheMemoryGiveTheFiguresOfTheMonthsInTurn)
{
    test::TDistrictHeatingOptions o;
    o.Years = 9;
    o.WithStore = true;
    TKVMain& alt = StartWithPlant(o);
    GetProjectIDCalc()->GetData()->SetTransferInMonthCalc(true);
    GetProjectIDCalc()->GetData()->SetCalcPeriodLengthMinutes(15);
    TSolveThreads one, all;
    const std::vector<double> inTurn = Calculate(alt, false, one);
    const std::vector<double> inTurnStores = StoreFigures(o.Years);
    const std::vector<double> parallel = Calculate(alt, true, all);
    const std::vector<double> parallelStores = StoreFigures(o.Years);
    test::StopProgram(FForm, FStartup);
    ASSERT_GT(inTurn.size(), 108u);
    EXPECT_EQ(DifferingFigures(inTurn, parallel), 0u);
    EXPECT_GT(inTurnStores.size(), size_t(o.Years) * 35000);
    EXPECT_EQ(DifferingFigures(inTurnStores, parallelStores), 0u);
    EXPECT_GT(std::count_if(inTurnStores.begin(), inTurnStores.begin() + 12 * o.Years, [](double v) { return v > 0.5; }),
              0);
    if (std::thread::hardware_concurrency() > 1) {
        EXPECT_GT(all.Ids.size(), 1u) << "the years ran in parallel";
    }
    std::printf("  %zu figures, hash %016llx\n", inTurn.size(), static_cast<unsigned long long>(FiguresHash(inTurn)));
}

// Two sites joined by a line: a month's build adds the line's transmission (shared
// zones and hydraulics) while the month before collates; one year in turn and on every
// core gives the same figures.
TEST_F(ParallelYears, TwoSitesWithTheirLineGiveTheSameFiguresInTurnAndOnAllCores)
{
    TKVMain& alt = StartWith([](TKVMain& Alt) { examples::BuildTwoSitePlant(Alt, {}); });
    GetProjectIDCalc()->GetData()->SetTransferInMonthCalc(false);
    TSolveThreads one, all;
    const std::vector<double> inTurn = Calculate(alt, false, one);
    const std::vector<double> parallel = Calculate(alt, true, all);
    test::StopProgram(FForm, FStartup);
    if (std::thread::hardware_concurrency() > 1) {
        EXPECT_GT(all.Ids.size(), 1u) << "the months ran in parallel";
    }
    ASSERT_GT(inTurn.size(), 12u);
    EXPECT_EQ(DifferingFigures(inTurn, parallel), 0u);
    EXPECT_GT(std::count_if(inTurn.begin(), inTurn.end(), [](double v) { return v != 0; }), 12);
}

// The solar heat pump example over two years (its series hold one year; the run holds
// them for the second): the heat pump's and the collector's formula cells are the units'
// own formula objects, which builds of the two years' windows evaluate side by side.
TEST_F(ParallelYears, SolarHeatPumpOverTwoYearsGivesTheSameFiguresInTurnAndOnAllCores)
{
    TKVMain& alt = StartWith([](TKVMain& Alt) {
        examples::BuildSolarHeatPumpPlant(Alt);
        auto* ext = dynamic_cast<TExtCond*>(examples::Node(Alt, ridExtCondCalc).BaseData());
        ext->SetCalcEnd(IncMonth(ext->GetCalcStart(), 24));
    });
    GetProjectIDCalc()->GetData()->SetTransferInMonthCalc(false);
    TSolveThreads one, all;
    const std::vector<double> inTurn = Calculate(alt, false, one);
    const std::vector<double> parallel = Calculate(alt, true, all);
    test::StopProgram(FForm, FStartup);
    ASSERT_GT(inTurn.size(), 24u);
    EXPECT_EQ(DifferingFigures(inTurn, parallel), 0u);
    EXPECT_GT(std::count_if(inTurn.begin(), inTurn.end(), [](double v) { return v != 0; }), 24);
}

// A calculated project's tree (hourly series, containers, results of two years) streamed
// into memory, where each binary property is written in place, and through a stream
// that is not a memory stream, where each gets a buffer of its own first: the same bytes.
TEST_F(ParallelYears, TreeStreamedInPlaceIsTheTreeStreamedThroughOwnBuffers)
{
    test::TDistrictHeatingOptions o;
    o.Years = 2;
    o.WithStore = true;
    TKVMain& alt = StartWithPlant(o);
    TSolveThreads one;
    Calculate(alt, false, one);
    TMemoryStream inPlace;
    WriteObjectToStream(inPlace, alt.Root());
    TMemoryStream host;
    TTailStream own(host);
    WriteObjectToStream(own, alt.Root());
    test::StopProgram(FForm, FStartup);
    EXPECT_GT(inPlace.Size(), 1'000'000);
    EXPECT_TRUE(inPlace.Bytes() == host.Bytes()) << inPlace.Size() << " against " << host.Size();
}

}  // namespace
}  // namespace kx
