// The rules of the trading runs one step or hour at a time (locking to the plan, bid
// prices, regulating hours and their bids, the hours chosen), the primary-reserve runs of
// the day-ahead calculation, the trade-array dump read with Python's csv module and the
// clean-up of old exports by their creation time.
#include "tests/support/SystemPython.h"
#include "tests/support/TestSupport.h"
#include "tests/trading/TradingFixture.h"
#include "foundation/QELDialogsImpl.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/SysUtils.h"
#include "trading/TradeRuns.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>

#include <deque>

namespace kx {
namespace {

constexpr double Hour = 1.0 / 24.0;
constexpr double Minute = 1.0 / 1440.0;
const TDateTime Monday = EncodeDate(2025, 1, 6);

TEST(TradeRunRules, NoBidMarkersCountAsTwentyFiveHundred)
{
    struct {
        double Price;
        bool Consuming;
        double Counted;
    } cases[] = {{2147483647.0, true, 2500},  {-2147483647.0, true, 2500}, {2147483647.0, false, -2500},
                 {-2147483647.0, false, -2500}, {41.5, false, 41.5},       {-7, true, -7}};
    for (const auto& c : cases) EXPECT_EQ(CountedSpotBidPrice(c.Price, c.Consuming), c.Counted) << c.Price;
}

TEST(TradeRunRules, PriceOfAFreeStep)
{
    struct {
        TKmDayAheadBidType Type;
        bool UserDef;
        double Offered, Sum;
        int Count;
        bool Consuming;
        double Price;
    } cases[] = {
        {kmDABPriceIndep, false, 3, 0, 0, false, -1500}, {kmDABPriceIndep, false, 3, 0, 0, true, 1500},
        {kmDABPriceIndep, false, 0, 0, 0, false, 0},     {kmDABPriceDep, true, 2, 90, 2, false, 77},
        {kmDABPriceDep, true, 0, 90, 2, false, 0},       {kmDABPriceDep, false, 1, 90, 2, false, 45},
        {kmDABPriceDep, false, 1, 90, 0, false, 0},      {kmDABBlockBids, false, 0, 90, 2, false, 0},
        {kmDABBlockBids, false, 2, 90, 3, true, 30},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OfferedBidPrice(c.Type, c.UserDef, 77, c.Offered, c.Sum, c.Count, c.Consuming), c.Price)
            << int(c.Type) << " " << c.Offered;
}

TEST(TradeRunRules, LockToThePlanAndToTheOfferedBidsAfterTheDeadline)
{
    // Planned production up to tomorrow 00:00; the day-ahead deadline at 11:00.
    TLockStepCase base;
    base.LastPlanned = Monday + 1;
    base.DeadLineToday = Monday + 11 * Hour;
    base.PlanMean = 3;
    base.OfferedMean = 2;
    base.CalcMean = 1.5;
    struct {
        const char* What;
        TDateTime T, Now;
        bool LockToPlan, LockNextDay, Consuming, UserDefined, HasProvider;
        double Plan;
        bool UserBid;
    } cases[] = {
        {"planned step", Monday + 12 * Hour, Monday + 9 * Hour, true, false, false, false, true, 3, false},
        {"consuming planned step", Monday + 12 * Hour, Monday + 9 * Hour, true, false, true, false, true, -3, false},
        {"last planned hour is free", Monday + 1, Monday + 9 * Hour, true, false, false, false, true, -1, false},
        {"tomorrow after the deadline", Monday + 1 + 5 * Hour, Monday + 12 * Hour, true, true, false, false, true, 2,
         false},
        {"consuming tomorrow", Monday + 1 + 5 * Hour, Monday + 12 * Hour, true, true, true, false, true, -2, false},
        {"switch off", Monday + 1 + 5 * Hour, Monday + 12 * Hour, true, false, false, false, true, -1, false},
        {"before the deadline", Monday + 1 + 5 * Hour, Monday + 10 * Hour, true, true, false, false, true, -1, false},
        {"the day after tomorrow", Monday + 2 + 5 * Hour, Monday + 12 * Hour, true, true, false, false, true, -1,
         false},
        {"provider without lock", Monday + 12 * Hour, Monday + 9 * Hour, false, true, false, false, true, -1, false},
        {"no provider", Monday + 12 * Hour, Monday + 9 * Hour, true, true, false, false, false, -1, false},
        {"user-defined bid", Monday + 2 + 5 * Hour, Monday + 12 * Hour, true, true, false, true, true, 1.5, true},
        {"plan wins over user bid", Monday + 12 * Hour, Monday + 9 * Hour, true, false, false, true, true, 3, false},
    };
    for (const auto& c : cases) {
        TLockStepCase l = base;
        l.T = c.T;
        l.Now = c.Now;
        l.LockToPlan = c.LockToPlan;
        l.LockNextDayAfterDeadline = c.LockNextDay;
        l.Consuming = c.Consuming;
        l.UserDefinedAtT = c.UserDefined;
        l.HasProvider = c.HasProvider;
        const TLockStep r = LockedPlanOfStep(l);
        EXPECT_EQ(r.Plan, c.Plan) << c.What;
        EXPECT_EQ(r.UserBid, c.UserBid) << c.What;
    }
}

TEST(TradeRunRules, PrimaryReserveBlocks)
{
    TKmTradedUnitData d;
    d.PrimPosOffer = 2;
    d.PrimNegOffer = 1;
    d.PrimPosPrice = 20;
    d.PrimNegPrice = 30;
    struct {
        const char* What;
        bool Consuming;
        double NegStand;
        std::vector<std::pair<double, double>> Steps;  // realised, capacity
        TPrimaryBids Bids;
    } cases[] = {
        {"at full power", false, 0, {{3.6, 3.6}, {3.6, 3.6}}, {0, 0, 30, -1}},
        {"half load", false, 0, {{2, 3.6}, {2, 3.6}}, {20, 1.6, 30, -1}},
        {"0.05 MW left", false, 0, {{2, 3.6}, {3.55, 3.6}}, {0, 0, 30, -1}},
        {"standing power", false, 3, {{2.5, 3.6}}, {20, 1.1, 30, -0.5}},
        {"nothing below the stand", false, 3.05, {{2.1, 3.6}}, {20, 1.5, 0, 0}},
        {"consuming", true, 0, {{2, 4}, {1.5, 4}}, {20, 2, 30, -1}},
    };
    for (const auto& c : cases) {
        TKmTradedUnitData u = d;
        u.PrimNegStand = c.NegStand;
        TPrimaryBlock b{u.PrimPosOffer, u.PrimNegOffer};
        for (const auto& [realised, capacity] : c.Steps) LimitPrimaryBlock(b, c.Consuming, realised, capacity, u);
        const TPrimaryBids r = ClosePrimaryBlock(b, u);
        EXPECT_EQ(r.PosPrice, c.Bids.PosPrice) << c.What;
        EXPECT_NEAR(r.PosAmount, c.Bids.PosAmount, 1e-12) << c.What;
        EXPECT_EQ(r.NegPrice, c.Bids.NegPrice) << c.What;
        EXPECT_NEAR(r.NegAmount, c.Bids.NegAmount, 1e-12) << c.What;
    }
}

TEST(TradeRunRules, RegulatingHoursPlannedAndPriced)
{
    struct {
        const char* What;
        TRegHourCase C;
        double Realised, Income;
        double Forced;
        bool Skip, Run;
        double Amount, Price;
    } cases[] = {
        // Upward, producing: forced to the capacity (less primary reserve, at most the
        // plan plus the maximum difference); the bid is the extra power at the lost income.
        {"up", {.Planned = 2, .MaxEl = 3.6, .MaxDiff = 10}, 3.6, 100, 3.6, false, true, 1.6, 37.5},
        {"up less primary", {.Planned = 2, .MaxEl = 3.6, .Prim = 0.5, .MaxDiff = 10}, 3.1, 100, 3.1, false, true, 1.1,
         60 / 1.1},
        {"up max difference", {.Planned = 2, .MaxEl = 3.6, .MaxDiff = 1}, 3, 100, 3, false, true, 1, 60},
        {"up 0.05 MW", {.Planned = 2, .MaxEl = 3.6}, 2.05, 100, 3.6, false, true, 0, 0},
        {"up below the minimum", {.Planned = 2, .MaxEl = 3.6, .MinDiff = 2}, 3.6, 100, 3.6, false, true, 0, 0},
        {"up not operational", {.Operational = false, .Planned = 2, .MaxEl = 3.6}, 0, 0, 3.6, false, false, 0, 0},
        {"up user-defined", {.UserDef = true, .Planned = 2, .MaxEl = 3.6, .UserPrice = 80}, 0, 0, 3.6, false, false,
         1.6, 80},
        {"up user-defined, dependencies unmet",
         {.UserDef = true, .DepsMet = false, .Planned = 2, .MaxEl = 3.6, .UserPrice = 80}, 0, 0, 3.6, false, false, 0,
         0},
        // Downward, producing: forced to the minimum, no lower than the plan less the
        // maximum difference nor above what was realised; skipped when the plan is there.
        {"down", {.Up = false, .Planned = 3, .MaxDiff = 10, .RealisedMean = 3}, 0, 190, 0, false, true, -3, 10},
        {"down max difference", {.Up = false, .Planned = 3, .MaxDiff = 1, .RealisedMean = 3}, 2, 190, 2, false, true,
         -1, 30},
        {"down at the target", {.Up = false, .Planned = 0.5, .RegDownMin = 1, .RealisedMean = 2}, 0, 0, 1, true, false,
         0, 0},
        {"down not operational, skipped", {.Up = false, .Operational = false, .Planned = 0, .RealisedMean = 0}, 0, 0,
         0, true, false, 0, 0},
        {"down not operational", {.Up = false, .Operational = false, .Planned = 3, .RealisedMean = 3}, 0, 0, 0, false,
         false, 0, 0},
        {"down below the minimum", {.Up = false, .Planned = 3, .MinDiff = 5, .RealisedMean = 3}, 0, 190, 0, false,
         true, 0, 0},
        {"down with the SpecTS series", {.Up = false, .Planned = 3, .RealisedMean = 3, .SpecReduction = 4}, 0, 190, 0,
         false, true, -3, 6},
        {"up ignores the SpecTS series", {.Planned = 2, .MaxEl = 3.6, .SpecReduction = 4}, 3.6, 100, 3.6, false, true,
         1.6, 37.5},
        // Consuming: upward means less consumption (the plan is negative).
        {"consuming up", {.Consuming = true, .Planned = -3}, -1, 130, 0, false, true, 2, 15},
        {"consuming up at the target", {.Consuming = true, .Planned = -3, .RegDownMin = 3}, 0, 0, 3, true, false, 0,
         0},
        {"consuming down", {.Up = false, .Consuming = true, .Planned = -3, .MaxEl = 5, .MaxDiff = 10}, -5, 130, 5,
         false, true, -2, -15},
    };
    for (const auto& c : cases) {
        const TRegHourPlan p = PlanRegHour(c.C);
        EXPECT_DOUBLE_EQ(p.Forced, c.Forced) << c.What;
        EXPECT_EQ(p.Skip, c.Skip) << c.What;
        EXPECT_EQ(p.Run, c.Run) << c.What;
        if (p.Skip) continue;
        const TRegBid b = RegHourBid(c.C, c.Realised, c.Income, 160);
        EXPECT_NEAR(b.Amount, c.Amount, 1e-12) << c.What;
        EXPECT_NEAR(b.Price, c.Price, 1e-9) << c.What;
    }
}

TEST(TradeRunRules, MiddleAndMeanEffectOfAnHour)
{
    TTimeValue plan;
    plan.InsertTimeValue(Monday + 10 * Hour, 2);
    plan.InsertTimeValue(Monday + 10 * Hour + 15 * Minute, 4);
    plan.InsertTimeValue(Monday + 10 * Hour + 45 * Minute, 12);
    plan.InsertTimeValue(Monday + 11 * Hour, 8);
    EXPECT_EQ(RegValueInHour(plan, Monday + 10 * Hour, kmRECTMiddle), 4);
    EXPECT_NEAR(RegValueInHour(plan, Monday + 10 * Hour, kmRECTMean), (2 * 15 + 4 * 30 + 12 * 15) / 60.0, 1e-9);
}

std::vector<TDateTime> Hours(TDateTime Day, std::initializer_list<int> H)
{
    std::vector<TDateTime> v;
    for (int h : H) v.push_back(Day + h * Hour);
    return v;
}

void ExpectHours(const TRegDateTimes& Got, const std::vector<TDateTime>& Want, const char* What)
{
    ASSERT_EQ(Got.size(), Want.size()) << What;
    for (size_t i = 0; i < Want.size(); ++i) EXPECT_NEAR(Got[i], Want[i], 1e-9) << What << " " << i;
}

TEST(TradeRunRules, HoursOfTheAutomaticVariant)
{
    // 45 minutes of deadline after 10:20: from 12:00 (11:05 up to the whole hour).
    const TDateTime now = Monday + 10 * Hour + 20 * Minute, last = Monday + 15 * Hour;
    EXPECT_NEAR(FirstRegHour(now, 45), Monday + 12 * Hour, 1e-9);
    EXPECT_NEAR(FirstRegHour(Monday + 10 * Hour + 15 * Minute, 45), Monday + 11 * Hour, 1e-9);  // on the hour
    TRegDateTimes up{1}, down{2};
    ASSERT_TRUE(RegHoursAuto(now, last, 45, 1, up, down));
    ExpectHours(up, Hours(Monday, {12}), "next hour");
    ExpectHours(down, Hours(Monday, {12}), "next hour");
    ASSERT_TRUE(RegHoursAuto(now, last, 45, 3, up, down));
    ExpectHours(up, Hours(Monday, {12, 13, 14, 15}), "planned");
    // "Rest of day" from 22:00: 22:00 and 23:00.
    ASSERT_TRUE(RegHoursAuto(Monday + 21 * Hour + 10 * Minute, last, 45, 2, up, down));
    ExpectHours(up, Hours(Monday, {22, 23}), "rest of day");
    up = {7};
    EXPECT_FALSE(RegHoursAuto(now, last, 45, 0, up, down));
    EXPECT_EQ(up, TRegDateTimes{7});  // untouched
    RegisterQELDialogsImpl();
    THeadlessDialogs::Clear();
    EXPECT_FALSE(RegHoursAuto(now, last, 45, 5, up, down));
    ASSERT_EQ(THeadlessDialogs::Requests().size(), 1u);
    EXPECT_EQ(THeadlessDialogs::Requests()[0].Msg,
              QStringLiteral("Error in \"GetRegSetupConfAUTO in kmarktCalcRegform\" Please contact QEL"));
    THeadlessDialogs::Clear();
}

TEST(TradeRunRules, HoursOfTheDialogsAnswer)
{
    const TDateTime first = Monday + 12 * Hour, last = Monday + 15 * Hour;
    TRegSetupRequest r;
    r.Period = 3;
    r.Checked = {false, true, true, false};
    TRegDateTimes up, down;
    RegHoursOfAnswer(r, first, last, up, down);
    ExpectHours(up, Hours(Monday, {13, 14}), "specific");
    ExpectHours(down, Hours(Monday, {13, 14}), "specific");
    r.Period = 1;
    r.Upwards = false;
    RegHoursOfAnswer(r, Monday + 22 * Hour, last, up, down);
    EXPECT_TRUE(up.empty());
    ExpectHours(down, Hours(Monday, {22, 23}), "rest of day");
}

QJsonObject ReadWithPython(const QStringList& Args)
{
    QProcess py;
    py.start(test::Python3(), QStringList{test::DataFile("trading/read_trading_csv.py")} + Args);
    EXPECT_TRUE(py.waitForFinished(test::WaitLimitMs));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(py.readAllStandardOutput()).object();
}

TEST(TradeArrDump, LinesReadWithPythonsCsvModule)
{
    TTradeAr ar(3);
    for (int i = 0; i < 3; ++i) ar[size_t(i)].TradeDateTime = Monday + i * Hour;
    ar[0].SpotOffered = true;
    ar[0].SpotWon = swAllWon;
    ar[0].PlannedElecProd = 3.25;
    ar[0].SpotBidPrice = -12.5;
    ar[1].SpotWon = swNotWon;
    ar[1].SpotWonandCompleted = true;
    ar[2].SpotWon = swPartialWonLower;
    ar[2].SpotWonAndDropped = true;
    ar[2].OperationState = 0.75;
    const QString file = test::NewTempFolder(QStringLiteral("dump")) + QStringLiteral("/dumpCHP.csv");
    DumpTradeArr(ar, file);
    const QJsonObject got = ReadWithPython({file, QStringLiteral("\t")});
    EXPECT_TRUE(got["crlf"].toBool());
    const QJsonArray rows = got["rows"].toArray();
    ASSERT_EQ(rows.size(), 4);  // n + 1 lines
    const QStringList header{"TradeDateTime",       "OperationState",    "PlannedElecProd", "SpotOffered",
                             "SpotWon",             "SpotWonMW",         "SpotDelta",       "SpotWonandCompleted",
                             "SpotWonAndDropped",   "SpotBidPrice"};
    QStringList h;
    for (const auto& v : rows[0].toArray()) h << v.toString();
    EXPECT_EQ(h, header);
    const auto cell = [&](int Row, int Col) { return rows[Row].toArray()[Col].toString(); };
    for (int r = 1; r < 4; ++r) EXPECT_EQ(rows[r].toArray().size(), 10);
    EXPECT_EQ(cell(1, 0), DateTimeToStr(Monday));  // midnight: the date alone
    EXPECT_EQ(cell(2, 0), DateTimeToStr(Monday + Hour));
    EXPECT_EQ(cell(1, 2), FloatToStr(3.25));
    EXPECT_EQ(cell(1, 3), "YES");
    EXPECT_EQ(cell(1, 4), "0");
    EXPECT_EQ(cell(1, 9), FloatToStr(-12.5));
    EXPECT_EQ(cell(2, 3), "NO");
    EXPECT_EQ(cell(2, 4), "3");
    EXPECT_EQ(cell(2, 7), "YES");
    EXPECT_EQ(cell(3, 4), "2");
    EXPECT_EQ(cell(3, 8), "YES");
    EXPECT_EQ(cell(3, 1), FloatToStr(0.75));
    // A folder that is not there: the file error ends the run.
    EXPECT_THROW(DumpTradeArr(ar, file + QStringLiteral("/no/such")), EInOutError);
}

TEST(EnergyConversionExport, NameAndCleanUpByCreationTime)
{
    const QString dir = test::NewTempFolder(QStringLiteral("export"));
    const QDateTime now(QDate(2026, 12, 29), QTime(9, 5, 7));
    EXPECT_EQ(EnergyConversionFileName(dir, now), dir + QStringLiteral("/KmarktEnergyConversion_20261229_090507.csv"));
    EXPECT_EQ(EnergyConversionFileName(dir + QStringLiteral("/"), now),
              dir + QStringLiteral("/KmarktEnergyConversion_20261229_090507.csv"));
    const auto make = [&](const QString& Name) {
        QFile f(dir + QLatin1Char('/') + Name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x\r\n");
    };
    // By name the oldest first; the walk stops at the first file kept, so the third
    // (old again by its time) stays.
    const QStringList names{"KmarktEnergyConversion_20261224_080000.csv", "KmarktEnergyConversion_20261224_100000.csv",
                            "KmarktEnergyConversion_20261225_100000.csv"};
    for (const QString& n : names) make(n);
    make(QStringLiteral("Other_20200101_000000.csv"));
    const QHash<QString, int> ages{{names[0], 121}, {names[1], 119}, {names[2], 121}};
    CleanUpEnergyConversionExports(dir, 120, now, [&](const QString& F) {
        return now.addSecs(-3600 * ages.value(QFileInfo(F).fileName()));
    });
    QStringList left = QDir(dir).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(left, (QStringList{names[1], names[2], "Other_20200101_000000.csv"}));

    // The real creation times: just made, so 119 hours on they stay and 121 on they go.
    const QDateTime real = QDateTime::currentDateTime();
    CleanUpEnergyConversionExports(dir, 120, real.addSecs(119 * 3600));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 3);
    EXPECT_LE(std::abs(FileCreationTime(dir + QLatin1Char('/') + names[1]).secsTo(real)), 60);
    CleanUpEnergyConversionExports(dir, 120, real.addSecs(121 * 3600));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"Other_20200101_000000.csv"});
}

// The day-ahead calculation with the runs recorded and the operation income scripted.
class PrimaryRuns : public test::TradingFixture {
protected:
    struct TRun {
        bool Silent;
        double PosLimit;
    };
    class TRecorder : public TKmarktTradeRuns {
    public:
        std::vector<TRun> Runs;
        std::deque<double> Incomes;
        void RunTradeCalculation(TDateTime, TDateTime, TRegCalcData& R, bool Silent) override
        {
            Runs.push_back({Silent, R.PrimPosLimit.empty() ? 0 : R.PrimPosLimit[0]});
        }
        double OperationIncome() override
        {
            const double v = Incomes.empty() ? 0 : Incomes.front();
            if (!Incomes.empty()) Incomes.pop_front();
            return v;
        }
    };
    std::vector<TRun> Calculate(TKmPrimReserveCalcSetup Mode, double PosOffer, double Before, double After)
    {
        TKVMain& alt = AddAlternative();
        TKmTradedUnit& u = AddTradedUnit(alt, QStringLiteral("CHP"));
        u.FData.PrimaryEnabled = true;
        u.FData.PrimPosOffer = PosOffer;
        Setup(alt).SetPrimCalcSetup(Mode);
        alt.RootDataRegister().UpdateInternalData(0, 0);
        TRecorder r;
        r.Incomes = {Before, After};
        TRegCalcData reg(GetKaloriMarktDataCalc()->TradedUnitCount());
        r.CalculateDayAhead(0, 1, reg);
        KVMainList().Clear();
        SetCurrentKVMain(nullptr);
        return r.Runs;
    }
};

TEST_F(PrimaryRuns, RunsOfEachSetUp)
{
    struct {
        const char* What;
        TKmPrimReserveCalcSetup Setup;
        double Offer, Before, After;
        std::vector<std::pair<bool, double>> Runs;  // silent, limit held back
    } cases[] = {
        {"no offer, find best", kmPrimFindBest, 0, 0, 0, {{false, 0}}},
        {"no offer, limit", kmPrimLimitForPos, 0, 0, 0, {{false, 0}}},
        {"no offer, no limit", kmPrimNoLimit, 0, 0, 0, {{false, 0}}},
        {"no limit", kmPrimNoLimit, 2, 0, 0, {{false, 0}}},
        {"find best, reserve pays", kmPrimFindBest, 2, 100, 120, {{true, 0}, {true, 2}}},
        {"find best, equal income", kmPrimFindBest, 2, 100, 100, {{true, 0}, {true, 2}}},
        {"find best, reserve costs", kmPrimFindBest, 2, 100, 90, {{true, 0}, {true, 2}, {false, 0}}},
        {"limit, reserve pays", kmPrimLimitForPos, 2, 100, 120, {{false, 2}}},
        {"limit, reserve costs", kmPrimLimitForPos, 2, 100, 90, {{false, 2}}},
    };
    for (const auto& c : cases) {
        const std::vector<TRun> runs = Calculate(c.Setup, c.Offer, c.Before, c.After);
        ASSERT_EQ(runs.size(), c.Runs.size()) << c.What;
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].Silent, c.Runs[i].first) << c.What << " " << i;
            EXPECT_EQ(runs[i].PosLimit, c.Runs[i].second) << c.What << " " << i;
        }
    }
}

}  // namespace
}  // namespace kx
