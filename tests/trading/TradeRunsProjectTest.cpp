// The trading runs headless on the district-heating plant of the started program: the
// CHP unit is a traded unit whose day-ahead provider is a SQLite store, the trading clock
// a simulated MondayP morning. The day-ahead run fills the calculated hourly and block
// bids and the realised production (the CHP unit's heat times its power-to-heat ratio)
// and writes the export, read with Python's csv module; an abort after the lock pass
// leaves everything as it was; a failing run gives the block-bid minimum times back; the
// regulating run over two planned hours fills the regulating bids.
#include "app/CalcBridgeRegistry.h"
#include "app/ui/KXMainFrm.h"
#include "calcrun/EngDataCalcPeriodBridge.h"
#include "document/KVMain.h"
#include "engine/EngCalculation.h"
#include "engine/EngNode.h"
#include "engine/EngUnit.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/PlantBuilding.h"
#include "formula/KVCUtils.h"
#include "platform/registry/RegistryStore.h"
#include "platform/rtl/SysUtils.h"
#include "foundation/ShowStatus.h"
#include "foundation/axsDialogs.h"
#include "providers/files/DataProviderQelStoreSqlite.h"
#include "providers/files/DataProviderSqliteHandler.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/MarketsCalc.h"
#include "sites/PriorityPeriods.h"
#include "sites/StrategyData.h"
#include "tests/app/StartedProgram.h"
#include "tests/calcrun/ForwardingBridge.h"
#include "tests/foundation/FakeClock.h"
#include "tests/support/Sqlite3Cli.h"
#include "tests/support/SystemPython.h"
#include "tests/support/TestSupport.h"
#include "tests/trading/SendingAutoRuns.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "trading/BidSending.h"
#include "trading/KaloriMarktDataCalc.h"
#include "trading/KmarktAutoOperation.h"
#include "trading/KmarktClock.h"
#include "trading/KmarktNotifications.h"
#include "trading/TradeRuns.h"
#include "trading/kMarktCalc.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/StStorageBaseData.h"
#include "units/StorageDataCalc.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QMap>
#include <QtCore/QProcess>

#include <cmath>
#include <memory>

namespace kx {
namespace {

constexpr double OneHourP = 1.0 / 24.0;
const TDateTime MondayP = EncodeDate(examples::dh::Year, 1, 6);

// The CHP unit's break-even price against the boiler whose heat it displaces: its gas
// at full load less the boiler's gas for the same heat, over its power (EUR/MWh).
double ChpBreakEvenPrice()
{
    using namespace examples::dh;
    return (ChpGas - ChpHeat / BoilerEfficiency) * GasPrice / ChpElec;
}

class TradeRunsProject : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDir = test::NewTempFolder(QStringLiteral("trade-runs"));
        TRegistryStore::SetDefaultFileName(FDir + QStringLiteral("/settings.kxreg"));
        ASSERT_EQ(test::StartProgram(FStartup), 0);
        FForm = std::make_unique<TKXMainForm>();
        FForm->show();
        FAlt = KVMainList().Items(0);
        examples::TDistrictHeatingOptions o;
        o.WithStore = true;
        o.UnitsInEditor = true;
        o.MilpSolver = MilpSolver();
        Plant(o);
        examples::BuildDistrictHeatingPlant(*FAlt, o);
        SetCurrentKVMain(FAlt);
        examples::DefaultStrategy(*FAlt).SetOptiDaysAhead(2);
        // MondayP 9:30 on the trading clock.
        SimulatedTimeTestMode = true;
        SimulatedNow = MondayP + 9.5 * OneHourP;

        TKVSubData& providers = examples::ExtCondGroup(*FAlt, "TDataProviderBaseBaseData");
        auto& store = examples::NewItem<TDataProviderQelStoreSqlite>(*FAlt, providers, 0, "TDataProviderQelStoreSqlite",
                                                                   QStringLiteral("Store"));
        store.SetFilename(FDir + QStringLiteral("/store.sqlite"));
        FAlt->RootDataRegister().UpdateInternalData(0, 0);
        TKVSubData* folder = Node("TKmTradedUnitSubData");
        ASSERT_NE(folder, nullptr);
        if (WithTradedUnit()) {
            FUnit = &examples::NewItem<TKmTradedUnit>(*FAlt, *folder, 0, "TKmTradedUnit", QStringLiteral("CHP unit"));
            FUnit->IncludeKaloUnit(true, Chp().UniqueID());
            FUnit->SetDayAheadProvider(store.UniqueID());
            FUnit->SetDayAheadBidType(kmDABPriceDep);
        }
        KmSetup().SetProdPlanToFolderEnabled(true);
        FExport = FDir + QStringLiteral("/plans");
        QDir().mkpath(FExport);
        KmSetup().SetProdPlanToFolderPath(FExport);
        KmSetup().SetProdPlanToFolderListSeparator(QLatin1Char(';'));
        KmSetup().SetProdPlanToFolderDecimalSeparator(QLatin1Char(','));
        FAlt->RootDataRegister().UpdateInternalData(0, 0);
        FRuns.Window.Progress = [this](bool Visible, int32_t, int32_t) { FProgressVisible = Visible; };
    }
    void TearDown() override
    {
        TradeRunHooks().RegSetupDialog = FSavedDialog;
        SimulatedTimeTestMode = false;
        test::StopProgram(FForm, FStartup);
    }

    virtual bool WithTradedUnit() const { return true; }
    virtual void Plant(examples::TDistrictHeatingOptions&) const {}
    // The mixed-integer solver the project calculates with (-1: the priority path).
    virtual int MilpSolver() const { return -1; }
    TKVSubData* Node(const char* DataClass)
    {
        TKVSubData* found = nullptr;
        for (int32_t i = 0; i < FAlt->Root().Count(); ++i)
            ForEachNodePreOrder(FAlt->Root().Items(i), [&](TKVSubData& n) {
                if (!found && n.DataClassName() == QLatin1String(DataClass)) found = &n;
            });
        return found;
    }
    TKaloriMarktData& KmSetup() { return *GetKaloriMarktDataCalc()->Data(); }
    TEnergyPlant& Chp()
    {
        TEnergyPlantCalc& pc = *GetEnergyPlantCalc();
        for (int32_t i = 0; i < pc.ProductionUnitCount(); ++i)
            if (pc.GetProdUnit(i)->GetDataName() == examples::dh::Chp) return *pc.GetProdUnit(i);
        throw std::runtime_error("no CHP");
    }
    // The CHP unit's electricity as its heat says (MW over the hour from H).
    double ChpElecFromHeat(TDateTime H)
    {
        const TTimeValue* heat = Chp().AEnergyTypeProductionTimeSeries(0, kHeatFuelID);
        return heat ? heat->MeanValue(H, H + OneHourP) * examples::dh::ChpPowerToHeat : -1;
    }
    // The CHP unit's planned production and its electricity history, each two hours from
    // Start at Plan and History MW.
    TExtCondWeather& PlanAndHistorySince(TDateTime Start, double Plan, double History)
    {
        TExtCondWeather& planned = examples::AddHourlySeries(*FAlt, Start, QStringLiteral("CHP plan"),
                                                             QStringLiteral("CHPPLAN"), QString(), {Plan, Plan});
        TExtCondWeather& history = examples::AddHourlySeries(*FAlt, Start, QStringLiteral("CHP history"),
                                                             QStringLiteral("CHPHIST"), QString(), {History, History});
        FUnit->SetTSPlannedElProd(planned.UniqueID());
        FUnit->TSHistMapList() << QStringLiteral("Elec_Prod;%1").arg(history.UniqueID());
        return history;
    }
    QStringList Exports() const { return QDir(FExport).entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name); }

    QString FDir, FExport;
    std::unique_ptr<TStartup> FStartup;
    std::unique_ptr<TKXMainForm> FForm;
    TKVMain* FAlt = nullptr;
    TKmTradedUnit* FUnit = nullptr;
    TKmarktTradeRuns FRuns;
    bool FProgressVisible = true;
    std::function<bool(TRegSetupRequest&)> FSavedDialog = TradeRunHooks().RegSetupDialog;
};

TEST_F(TradeRunsProject, DayAheadFillsBidsRealisedProductionAndTheExport)
{
    const int notesBefore = KmSetup().Notifications().Count();
    // The time-series buttons: a hint for a series with a prognosis time only.
    TExtCondWeather& fed = examples::AddHourlySeries(*FAlt, MondayP, QStringLiteral("Fed"), QStringLiteral("HINTA"),
                                                     QString(), std::vector<double>(48, 1.0));
    TExtCondWeather& plain = examples::AddHourlySeries(*FAlt, MondayP, QStringLiteral("Plain"),
                                                       QStringLiteral("HINTB"), QString(), std::vector<double>(48, 1.0));
    FAlt->RootDataRegister().UpdateInternalData(0, 0);
    fed.FDataProviderProgTime = MondayP + 6 * OneHourP;
    QMap<uint32_t, QString> hints;
    FRuns.Window.TimeSeriesButtonTags = [&] { return std::vector<uint32_t>{fed.UniqueID(), plain.UniqueID(), 0}; };
    FRuns.Window.SetTimeSeriesHint = [&](uint32_t Tag, const QString& Hint) { hints[Tag] = Hint; };
    FRuns.DayAheadCalculation(true);
    EXPECT_EQ(hints.size(), 1);
    EXPECT_EQ(hints.value(fed.UniqueID()), "Prognosis time: " + DateTimeToStr(MondayP + 6 * OneHourP));
    ASSERT_FALSE(FRuns.LastRunAborted);
    EXPECT_FALSE(FProgressVisible);
    EXPECT_TRUE(FRuns.FLeakCheck);
    EXPECT_GT(FRuns.LastCalculated, 0);
    EXPECT_EQ(GetKMarktCalc().TradeCaller(), tccKaloriMARKT);
    EXPECT_FALSE(GetKMarktCalc().FRegCalc);
    TExtCondCalc& ext = *GetExtCondCalc();
    // From the hour of now to the end of the look-ahead's last whole day.
    EXPECT_NEAR(ext.CalcStartTime(), MondayP + 9 * OneHourP, 1e-9);
    EXPECT_NEAR(ext.CalcEndTime(), MondayP + 2, 1e-9);
    EXPECT_TRUE(GetProjectIDCalc()->GetData()->CalcDone());

    // Realised production: the CHP unit's heat times its power-to-heat ratio; every step
    // is free, so the hourly bid offers it at the mean spot bid price.
    int running = 0;
    for (TDateTime h = MondayP + 9 * OneHourP; h < MondayP + 2 - 1e-9; h += OneHourP) {
        const double elec = ChpElecFromHeat(h);
        EXPECT_NEAR(FUnit->RealizedElProduction.Value(h + OneHourP / 2), elec, 1e-6) << DateTimeToStr(h).toStdString();
        EXPECT_LE(elec, examples::dh::ChpElec + 1e-9);
        // The hour of now keeps the series' first point, 0 at now.
        if (h < MondayP + 10 * OneHourP) continue;
        EXPECT_NEAR(FUnit->CalcDayAheadData.HourlyBids().Amount().Value(h + OneHourP / 2), elec, 1e-6);
        const double price = FUnit->CalcDayAheadData.HourlyBids().Price().Value(h + OneHourP / 2);
        if (elec > 0.01) {
            ++running;
            EXPECT_NEAR(price, ChpBreakEvenPrice(), 1e-6) << DateTimeToStr(h).toStdString();
        } else {
            EXPECT_EQ(price, 0) << DateTimeToStr(h).toStdString();
        }
    }
    EXPECT_GT(running, 0);
    EXPECT_EQ(FUnit->CalcDayAheadData.BlockBids().Count(), 0);
    EXPECT_GT(KmSetup().Notifications().Count(), notesBefore);

    // The export: one value per step, the CHP unit's electricity column as realised.
    ASSERT_FALSE(FRuns.LastExportFile.isEmpty());
    ASSERT_TRUE(QFileInfo::exists(FRuns.LastExportFile));
    QProcess py;
    py.start(test::Python3(), {test::DataFile("trading/read_trading_csv.py"), FRuns.LastExportFile, ";", ","});
    ASSERT_TRUE(py.waitForFinished(test::WaitLimitMs));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    const QJsonObject csv = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
    EXPECT_TRUE(csv["crlf"].toBool());
    const QJsonArray rows = csv["rows"].toArray(), data = csv["data"].toArray();
    ASSERT_EQ(data.size(), 39);  // 9:00 MondayP to Wednesday 0:00
    int column = -1;
    for (int c = 2; c < rows[3].toArray().size() && column < 0; ++c) {
        QStringList head;
        for (int r = 3; r < 8; ++r) head << rows[r].toArray()[c].toString();
        if (head.contains(examples::dh::Chp) && head.join(' ').contains("lectricity")) column = c - 2;
    }
    ASSERT_GE(column, 0) << QJsonDocument(rows[4].toArray()).toJson().toStdString();
    for (int k = 0; k < data.size(); ++k) {
        const TDateTime h = MondayP + 9 * OneHourP + k * OneHourP;
        EXPECT_NEAR(std::fabs(data[k].toArray()[2].toArray()[column].toDouble()), ChpElecFromHeat(h), 1e-6) << k;
    }

    // Block bids: the running stretches become blocks at the mean power, and the hourly
    // bids inside them offer nothing.
    FUnit->SetDayAheadBidType(kmDABBlockBids);
    FRuns.DayAheadCalculation(false);
    const TDayAheadBlockBids& blocks = FUnit->CalcDayAheadData.BlockBids();
    ASSERT_GT(blocks.Count(), 0);
    for (int32_t i = 0; i < blocks.Count(); ++i) {
        const TDayAheadBlockBidData& b = blocks.GetItems(i).FData;
        EXPECT_GE(b.EndTime - b.StartTime, 4 * OneHourP - 1e-9);
        EXPECT_NEAR(b.Price, ChpBreakEvenPrice(), 1e-6) << DateTimeToStr(b.StartTime).toStdString();
        EXPECT_NEAR(b.Amount, FUnit->RealizedElProduction.MeanValue(b.StartTime, b.EndTime), 1e-6);
        EXPECT_EQ(FUnit->CalcDayAheadData.HourlyBids().Amount().Value(b.StartTime + OneHourP / 2), 0);
        EXPECT_EQ(std::floor(b.StartTime + 1e-9), std::floor(b.EndTime - 1e-9));  // within one day
    }
    // A second run in the same second replaces the export.
    EXPECT_LE(Exports().size(), 2);
}

using test::Sqlite3;

// The notifications of a type added since Before, with their detail lines.
QStringList NotesOf(TKmarktNotifications& Notes, int Before, const char* Guid)
{
    QStringList out;
    for (int32_t i = Before; i < Notes.Count(); ++i)
        if (Notes.Items(i)->TypeGuid() == QLatin1String(Guid)) {
            QStringList lines;
            Notes.Items(i)->GetDetails(lines);
            out << lines.join(QLatin1Char('|'));
        }
    return out;
}

// The units come from the unit editor, which keeps the electricity among the load
// point's carriers: the traded unit's capacities are read from there.
TEST_F(TradeRunsProject, TheEditorsUnitsGiveTheirElectricCapacity)
{
    EXPECT_NEAR(FUnit->CombinedMaxElProd(MondayP), examples::dh::ChpElec, 1e-6);
    EXPECT_EQ(FUnit->CombinedMaxElCons(MondayP), 0);
    TEnergyPlantCalc& pc = *GetEnergyPlantCalc();
    for (int32_t i = 0; i < pc.ProductionUnitCount(); ++i) {
        const TEnergyPlant& u = *pc.GetProdUnit(i);
        EXPECT_NEAR(UnitElCapacity(u, false), u.GetDataName() == examples::dh::Chp ? examples::dh::ChpElec : 0, 1e-6)
            << u.GetDataName().toStdString();
    }
}

// A run the data check refuses calculates nothing and lists why, in the notification
// list and its log; once the data is mended the next run goes ahead.
TEST_F(TradeRunsProject, ARefusedRunListsWhyAndCalculatesNothing)
{
    TPriorityPeriods& spot = *GetMarketsCalc()->GetData(mmtWholesale, 0);
    const uint32_t series = spot.ExternID();
    spot.SetExternID(0);
    TKmarktNotifications& notes = KmSetup().Notifications();
    const int before = notes.Count();
    bool listUpdated = false;
    FRuns.Window.UpdateNotifications = [&] { listUpdated = true; };
    EXPECT_FALSE(FRuns.DayAheadCalculation(true));
    EXPECT_EQ(FRuns.LastCalculated, 0);
    EXPECT_EQ(FUnit->CalcDayAheadData.HourlyBids().Amount().Count(), 0);
    EXPECT_TRUE(listUpdated);
    const QStringList refused = NotesOf(notes, before, KmarktTypeGuids::CalcNotPossible);
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0].contains("Day-ahead calculation not possible: ")) << refused[0].toStdString();
    EXPECT_TRUE(refused[0].contains("There is not selected a spot market time series")) << refused[0].toStdString();
    EXPECT_TRUE(FRuns.LastRefusal.contains("There is not selected a spot market time series"));
    QFile log(KmarktNotificationLogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains("There is not selected a spot market time series"));
    EXPECT_FALSE(FRuns.CalculateRegulating(true, 0));
    EXPECT_TRUE(FRuns.LastRefusal.startsWith("Regulating calculation not possible: "));

    spot.SetExternID(series);
    EXPECT_TRUE(FRuns.DayAheadCalculation(true));
    EXPECT_TRUE(FRuns.LastRefusal.isEmpty());
    EXPECT_GT(FRuns.LastCalculated, 0);
}

// The first run switches the market module on; the spot market then gets the market time
// step the project window would give it, so the data check lets the next runs go ahead.
TEST_F(TradeRunsProject, RunsAfterTheFirstAreNotRefusedForTheMarketTimeStep)
{
    TPriorityPeriods& spot = *GetMarketsCalc()->GetData(mmtWholesale, 0);
    ASSERT_EQ(spot.TimeIntervalOfMarketMinutes(), 0);
    ASSERT_TRUE(FRuns.DayAheadCalculation(true));
    EXPECT_TRUE(GetProjectIDCalc()->GetData()->MarketModuleSelected());
    EXPECT_EQ(spot.TimeIntervalOfMarketMinutes(), 60);
    EXPECT_TRUE(FRuns.DayAheadCalculation(true)) << FRuns.LastRefusal.toStdString();
    // A project saved with the module on and no step (by an earlier build) runs too.
    spot.SetTimeIntervalOfMarketMinutes(0);
    EXPECT_TRUE(FRuns.DayAheadCalculation(true)) << FRuns.LastRefusal.toStdString();
}

// An unattended day: the schedule's rows at 10:00 and 13:00 run the day-ahead
// calculation and send its block bids into the SQLite store, as the sqlite3 program reads
// them back; a row whose run the data check refuses sends nothing and lists why.
TEST_F(TradeRunsProject, TheUnattendedDayBidsTheCalculatedBlocksIntoTheStore)
{
    examples::DefaultStrategy(*FAlt).SetOptiDaysAhead(3);
    FUnit->SetDayAheadBidType(kmDABBlockBids);
    FUnit->FData.DayAheadProviderItem = 7;
    for (double h : {10.0, 13.0, 14.0}) {
        TKmarktAutoCalcItem& r = KmSetup().AutoCalcItems().Add();
        r.DaysInWeekFilter = "All";
        r.Intervals = 3600;
        r.Dt = h / 24;
        r.SendDayAhead = kmdtNextDay;
    }
    KmSetup().SetAutoRecalculationEnabled(true);
    FAlt->RootDataRegister().UpdateInternalData(0, 0);

    struct TRuns : test::TSendingAutoRuns {
        TKmarktTradeRuns* Runs = nullptr;
        std::vector<TDateTime> Calculated;  // the trading clock at each run
        bool CalculateDayAhead() override
        {
            Calculated.push_back(KmarktClock().TradingNow());
            return Runs->DayAheadCalculation(false);
        }
        bool CalculateRegulating(bool S, TKmarktHourType H) override { return Runs->CalculateRegulating(S, uint8_t(H)); }
        void RefreshTradeData() override
        {
            TDateTime a = 0, b = 0;
            Runs->RefreshTradeData(a, b);
        }
    } runs;
    runs.Runs = &FRuns;
    test::TFakeClock clock;
    const TDateTime start = MondayP + 9 * OneHourP + 59.0 / 1440;
    SimulatedNow = start;
    KmarktClock().Reset();
    KmarktClock().SetNow(start);
    struct TResetClock {
        ~TResetClock() { KmarktClock().Reset(); }
    } resetClock;
    TKmarktAutoOperation op(runs);
    runs.Op = &op;
    op.Start();
    THeadlessDialogs::Clear();
    const auto runUntil = [&](TDateTime End) {
        while (KmarktClock().TradingNow() < End) {
            clock.Advance(1000);
            if (op.tiAutoCalc().Enabled()) op.tiAutoCalcTimer();
        }
    };
    const QString store = FDir + QStringLiteral("/store.sqlite");
    const QString blocks = QStringLiteral("SELECT StartTimeStamp, EndTimeStamp, Price, Amount FROM BlockBid_7 "
                                          "ORDER BY StartTimeStamp;");
    runUntil(MondayP + 13 * OneHourP + 1.0 / 1440);
    ASSERT_EQ(runs.Calculated.size(), 2u);
    EXPECT_NEAR(runs.Calculated[0], MondayP + 10 * OneHourP, 2.0 / 86400);
    EXPECT_NEAR(runs.Calculated[1], MondayP + 13 * OneHourP, 2.0 / 86400);
    EXPECT_TRUE(THeadlessDialogs::Requests().empty());
    // 10:00 is before the store's deadline: Tuesday; 13:00 is after it: Wednesday. Each
    // day's block is the calculated one: the plan's power at the break-even price.
    const QStringList rows = Sqlite3(store, blocks);
    ASSERT_FALSE(rows.isEmpty());
    QStringList days;
    for (const QString& row : rows) {
        const QStringList f = row.split(QLatin1Char('|'));
        ASSERT_EQ(f.size(), 4) << row.toStdString();
        days << f[0].left(10);
        EXPECT_NEAR(f[2].toDouble(), ChpBreakEvenPrice(), 1e-6) << row.toStdString();
        const TDateTime from = TDataProviderSqliteHandler::TimeStampFromText(f[0]);
        const TDateTime to = TDataProviderSqliteHandler::TimeStampFromText(f[1]);
        EXPECT_NEAR(f[3].toDouble(), FUnit->RealizedElProduction.MeanValue(from, to), 1e-6) << row.toStdString();
    }
    days.removeDuplicates();
    EXPECT_EQ(days, (QStringList{"2025-01-07", "2025-01-08"}));

    // The 14:00 run is refused: the store keeps what was sent, the list says why.
    TPriorityPeriods& spot = *GetMarketsCalc()->GetData(mmtWholesale, 0);
    spot.SetExternID(0);
    TKmarktNotifications& notes = KmSetup().Notifications();
    const int before = notes.Count();
    runUntil(MondayP + 14 * OneHourP + 1.0 / 1440);
    ASSERT_EQ(runs.Calculated.size(), 3u);
    EXPECT_EQ(Sqlite3(store, blocks), rows);
    EXPECT_TRUE(NotesOf(notes, before, KmarktTypeGuids::DayAheadSent).isEmpty());
    const QStringList refused = NotesOf(notes, before, KmarktTypeGuids::CalcNotPossible);
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0].contains("There is not selected a spot market time series")) << refused[0].toStdString();
    EXPECT_FALSE(op.CalculationInProgress);
    EXPECT_TRUE(THeadlessDialogs::Requests().empty());
}

TEST_F(TradeRunsProject, PrimaryReserveBidsInFourHourBlocksOfTomorrow)
{
    FUnit->FData.PrimaryEnabled = true;
    FUnit->FData.PrimProvider = FUnit->FData.DayAheadProvider;
    FUnit->FData.PrimPosOffer = 1;
    FUnit->FData.PrimNegOffer = 1;
    FUnit->FData.PrimPosPrice = 20;
    FUnit->FData.PrimNegPrice = 30;
    KmSetup().SetPrimCalcSetup(kmPrimNoLimit);
    FRuns.DayAheadCalculation(true);
    const TPriceAmountData& pos = FUnit->CalcPrimPosData;
    const TPriceAmountData& neg = FUnit->CalcPrimNegData;
    // Today is locked: 0.
    EXPECT_EQ(neg.Amount().Value(MondayP + 15.5 * OneHourP), 0);
    EXPECT_EQ(neg.Price().Value(MondayP + 15.5 * OneHourP), 0);
    // Tomorrow, before the deadline of 14:00: the CHP unit runs at full power all day,
    // so nothing is left upward (0 at no price) and the whole offer downward.
    for (int block = 0; block < 6; ++block) {
        const TDateTime t = MondayP + 1 + (4 * block + 1.5) * OneHourP;
        ASSERT_NEAR(FUnit->RealizedElProduction.Value(t), examples::dh::ChpElec, 1e-6);
        EXPECT_EQ(pos.Amount().Value(t), 0) << block;
        EXPECT_EQ(pos.Price().Value(t), 0) << block;
        EXPECT_NEAR(neg.Amount().Value(t), -1, 1e-12) << block;
        EXPECT_EQ(neg.Price().Value(t), 30) << block;
    }
    // After the deadline tomorrow is locked too.
    SimulatedNow = MondayP + 15 * OneHourP;
    FRuns.DayAheadCalculation(true);
    EXPECT_EQ(neg.Amount().Value(MondayP + 1 + 5.5 * OneHourP), 0);
    EXPECT_EQ(neg.Price().Value(MondayP + 1 + 5.5 * OneHourP), 0);
}

// Holding the positive reserve back caps the free steps below the full power, so the
// whole offer is left upward.
TEST_F(TradeRunsProject, TheHeldBackReserveCapsTheFreeSteps)
{
    FUnit->FData.PrimaryEnabled = true;
    FUnit->FData.PrimProvider = FUnit->FData.DayAheadProvider;
    FUnit->FData.PrimPosOffer = 1;
    FUnit->FData.PrimPosPrice = 20;
    KmSetup().SetPrimCalcSetup(kmPrimLimitForPos);
    FRuns.DayAheadCalculation(true);
    const TPriceAmountData& pos = FUnit->CalcPrimPosData;
    for (int block = 0; block < 6; ++block) {
        const TDateTime t = MondayP + 1 + (4 * block + 1.5) * OneHourP;
        EXPECT_LE(FUnit->RealizedElProduction.Value(t), examples::dh::ChpElec - 1 + 1e-6) << block;
        EXPECT_NEAR(pos.Amount().Value(t), 1, 1e-9) << block;
        EXPECT_EQ(pos.Price().Value(t), 20) << block;
    }
}

TEST_F(TradeRunsProject, AnAbortAfterTheLockPassChangesNothing)
{
    FRuns.DayAheadCalculation(true);
    ASSERT_FALSE(FRuns.LastRunAborted);
    const TDateTime last = FRuns.LastCalculated;
    const TTimeValue realised = [&] {
        TTimeValue v;
        v.Assign(FUnit->RealizedElProduction);
        return v;
    }();
    TDayAheadData bids;
    bids.Assign(FUnit->CalcDayAheadData);
    const TTradeAr trade = Chp().TradeAr();
    const QStringList files = Exports();
    const int notes = KmSetup().Notifications().Count();

    FRuns.Aborted = [] { return true; };
    FRuns.RealNow = [] { return QDateTime::currentDateTime().addSecs(3600); };
    FRuns.DayAheadCalculation(true);
    EXPECT_TRUE(FRuns.LastRunAborted);
    EXPECT_EQ(FRuns.LastCalculated, last);
    EXPECT_EQ(FUnit->RealizedElProduction.Times(), realised.Times());
    EXPECT_EQ(FUnit->RealizedElProduction.ValuesArray(), realised.ValuesArray());
    EXPECT_EQ(FUnit->CalcDayAheadData.HourlyBids().Amount().ValuesArray(), bids.HourlyBids().Amount().ValuesArray());
    EXPECT_EQ(FUnit->CalcDayAheadData.HourlyBids().Price().ValuesArray(), bids.HourlyBids().Price().ValuesArray());
    EXPECT_EQ(FUnit->CalcDayAheadData.BlockBids().Count(), bids.BlockBids().Count());
    EXPECT_TRUE(Chp().TradeAr() == trade);
    EXPECT_EQ(Exports(), files);
    EXPECT_EQ(KmSetup().Notifications().Count(), notes);
    EXPECT_FALSE(FProgressVisible);
}

TEST_F(TradeRunsProject, AnAbortSeenEarlierDoesNotStopTheNextRun)
{
    // An abort the trade state saw (in a simulation, or a run before) is forgotten.
    TkMarktcalc& tc = GetKMarktCalc();
    tc.Aborted = [] { return true; };
    ASSERT_TRUE(tc.UserAborted());
    tc.Aborted = {};
    FRuns.DayAheadCalculation(false);
    EXPECT_FALSE(FRuns.LastRunAborted);
    EXPECT_NEAR(FUnit->RealizedElProduction.Value(MondayP + 10.5 * OneHourP), ChpElecFromHeat(MondayP + 10 * OneHourP),
                1e-6);
    EXPECT_GT(ChpElecFromHeat(MondayP + 10 * OneHourP), 0);
}

TEST_F(TradeRunsProject, AFailingRunGivesTheBlockBidMinimumTimesBack)
{
    class TFailing : public TKmarktTradeRuns {
    protected:
        void Step() override { throw Exception(QStringLiteral("engine failed")); }
    } runs;
    bool visible = true;
    runs.Window.Progress = [&](bool V, int32_t, int32_t) { visible = V; };
    FUnit->SetDayAheadBidType(kmDABBlockBids);
    Chp().SetMinimumOperatingTime(1);
    EXPECT_THROW(runs.DayAheadCalculation(true), Exception);
    EXPECT_EQ(Chp().MinimumOperatingTime(), 1);
    EXPECT_FALSE(visible);
    EXPECT_FALSE(runs.FLeakCheck);
}

TEST_F(TradeRunsProject, RegulatingOverTwoPlannedHoursFillsTheRegulatingBids)
{
    // Planned today: off up to 12:00, full power from 12:00 to 13:00 (the last point).
    std::vector<double> plan(13, 0.0);
    plan[12] = examples::dh::ChpElec;
    TExtCondWeather& planned = examples::AddHourlySeries(*FAlt, MondayP, QStringLiteral("CHP plan"),
                                                         QStringLiteral("CHPPLAN"), QString(), plan);
    FUnit->SetTSPlannedElProd(planned.UniqueID());
    FAlt->RootDataRegister().UpdateInternalData(0, 0);
    // Now 9:30 and 45 minutes of deadline: 11:00 and 12:00 up to the last planned hour.
    std::vector<TDateTime> offered;
    TradeRunHooks().RegSetupDialog = [&](TRegSetupRequest& R) {
        offered = R.Hours;
        R.Period = 2;
        return true;
    };
    const std::vector<QString> ultimo = [] {
        std::vector<QString> v;
        for (int32_t i = 0; i < GetStorageDataCalc()->GetDataCount(); ++i)
            v.push_back(GetStorageDataCalc()->GetData(i)->UltimoStorageEx());
        return v;
    }();
    const int notes = KmSetup().Notifications().Count();
    FRuns.RegulatingCalculation();
    ASSERT_EQ(offered.size(), 2u) << DateTimeToStr(planned.WeatherData().Times().back()).toStdString();
    EXPECT_NEAR(offered[0], MondayP + 11 * OneHourP, 1e-9);
    EXPECT_NEAR(offered[1], MondayP + 12 * OneHourP, 1e-9);

    // The plan holds the unit: off up to 12:00, at full power from then on.
    EXPECT_EQ(FUnit->RealizedElProduction.Value(MondayP + 11.5 * OneHourP), 0);
    EXPECT_NEAR(FUnit->RealizedElProduction.Value(MondayP + 12.5 * OneHourP), examples::dh::ChpElec, 1e-6);
    const TPriceAmountData& up = FUnit->CalcRegUpData;
    const TPriceAmountData& down = FUnit->CalcRegDownData;
    // Each list starts from 0 one second before its first hour.
    EXPECT_EQ(up.Amount().Value(MondayP + 11 * OneHourP - 2.0 / 86400), 0);
    EXPECT_GE(up.Amount().IndexOf(MondayP + 11 * OneHourP - 1.0 / 86400), 0);
    // 11:00, planned off: upward the whole power, at a finite price.
    EXPECT_NEAR(up.Amount().Value(MondayP + 11.5 * OneHourP), examples::dh::ChpElec, 1e-6);
    EXPECT_TRUE(std::isfinite(up.Price().Value(MondayP + 11.5 * OneHourP)));
    // 12:00, planned at full power: no further power upward.
    EXPECT_EQ(up.Amount().Value(MondayP + 12.5 * OneHourP), 0);
    EXPECT_EQ(up.Price().Value(MondayP + 12.5 * OneHourP), 0);
    // Downward: 11:00 is planned off already and skipped (nothing written there); at
    // 12:00 the unit can go off, the whole power downward.
    EXPECT_EQ(down.Amount().IndexOf(MondayP + 11 * OneHourP), -1);
    EXPECT_GE(down.Amount().IndexOf(MondayP + 12 * OneHourP), 0);
    EXPECT_NEAR(down.Amount().Value(MondayP + 12.5 * OneHourP), -examples::dh::ChpElec, 1e-6);
    EXPECT_GT(KmSetup().Notifications().Count(), notes);

    EXPECT_FALSE(GetKMarktCalc().FRegCalc);
    EXPECT_EQ(GetKMarktCalc().FRegulatingStep, -1);
    EXPECT_EQ(GetKMarktCalc().FRegulatingAmount, 0);
    for (int32_t i = 0; i < GetStorageDataCalc()->GetDataCount(); ++i)
        EXPECT_EQ(GetStorageDataCalc()->GetData(i)->UltimoStorageEx(), ultimo[size_t(i)]);
    EXPECT_FALSE(FProgressVisible);

    // The last run is the ordinary plan again: a day-ahead run gives the same realised
    // production.
    TTimeValue after;
    after.Assign(FUnit->RealizedElProduction);
    FRuns.DayAheadCalculation(false);
    EXPECT_EQ(FUnit->RealizedElProduction.ValuesArray(), after.ValuesArray());
}

// A day whose planned sum the plant cannot realise is flagged once, with the day and the
// unit; a plan the plant can follow is not.
TEST_F(TradeRunsProject, TheDailyPlanCheckFlagsADayThePlantCannotMeet)
{
    struct TCase {
        double Planned;  // MW from 12:00 to 15:00
        bool Flagged;
        bool OneHour = false;  // the plan is 12:00 to 13:00 alone; the other hours are free
    };
    int n = 0;
    for (const TCase c : {TCase{10, true}, TCase{examples::dh::ChpElec, false},
                          TCase{examples::dh::ChpElec, false, true}}) {
        std::vector<double> plan(24, 0.0);
        for (int h = 12; h < 15; ++h) plan[size_t(h)] = c.Planned;
        if (c.OneHour) plan = {c.Planned, c.Planned};
        ++n;
        TExtCondWeather& planned = examples::AddHourlySeries(*FAlt, c.OneHour ? MondayP + 12 * OneHourP : MondayP,
                                                             QStringLiteral("CHP plan %1").arg(n),
                                                             QStringLiteral("CHPPLAN%1").arg(n), QString(), plan);
        FUnit->SetTSPlannedElProd(planned.UniqueID());
        FAlt->RootDataRegister().UpdateInternalData(0, 0);
        TKmarktNotifications& notes = KmSetup().Notifications();
        const int before = notes.Count();
        FRuns.DayAheadCalculation(true);
        const TKmarktFailPlanProdDailyNotification* daily = nullptr;
        for (int32_t i = before; i < notes.Count(); ++i)
            if (auto* d = dynamic_cast<const TKmarktFailPlanProdDailyNotification*>(notes.Items(i))) daily = d;
        ASSERT_EQ(daily != nullptr, c.Flagged)
            << c.Planned << " " << (daily ? daily->Fails.join('|').toStdString() : std::string());
        if (!daily) continue;
        // 30 MWh planned today, 3 hours at full power realised.
        ASSERT_EQ(daily->Fails.size(), 1) << daily->Fails.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(daily->Fails[0].contains(QStringLiteral("CHP unit")));
        EXPECT_TRUE(daily->Fails[0].contains(DateToStr(MondayP))) << daily->Fails[0].toStdString();
    }
}

// The checks of the demand groups' refresh: the plan of the day before against the
// unit's history, and the age of the series a heat store's start content reads.
TEST_F(TradeRunsProject, ThePlanAndStoreContentChecks)
{
    const TDateTime sunday = MondayP - 1;
    TExtCondWeather& history = PlanAndHistorySince(sunday, 2, 2.05);
    FAlt->RootDataRegister().UpdateInternalData(0, 0);
    TDateTime start = 0, end = 0;
    FRuns.RefreshTradeData(start, end);
    // Within the 0.1 MW the type allows, then beyond it.
    EXPECT_FALSE(FRuns.ProdPlanDiffersFromHistory());
    history.WeatherData().InsertTimeValue(sunday, 2.5);
    EXPECT_TRUE(FRuns.ProdPlanDiffersFromHistory());

    TStStorageBaseData* store = GetStorageDataCalc()->GetData(0);
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(FRuns.StorageContentSeriesOutdated()) << "a store starting from a number";
    TExtCondWeather& content =
        examples::AddHourlySeries(*FAlt, MondayP, QStringLiteral("Store content"), QStringLiteral("STC"), QString(),
                                  {20});
    store->SetPrimoStorageEx(QStringLiteral("stc(_)"));
    struct TCase {
        double MinutesOld;
        bool Outdated;
    };
    for (const TCase c : {TCase{20, false}, TCase{45, true}}) {
        content.WeatherData().Clear();
        content.WeatherData().InsertTimeValue(SimulatedNow - c.MinutesOld / 1440, 20);
        EXPECT_EQ(FRuns.StorageContentSeriesOutdated(), c.Outdated) << c.MinutesOld;
    }
}

// With two demand groups the refresh raises the plan and store findings.
TEST_F(TradeRunsProject, TwoDemandGroupsRaiseThePlanAndStoreFindings)
{
    TKVSubData* groups = Node("TKmDemandGroupSubData");
    ASSERT_NE(groups, nullptr);
    for (const char* name : {"North", "South"}) {
        TExtCondWeather& feed = examples::AddHourlySeries(*FAlt, MondayP, QString::fromLatin1(name),
                                                          QString::fromLatin1(name).toUpper(), QString(), {0});
        auto& g = examples::NewItem<TKmDemandGroup>(*FAlt, *groups, 0, "TKmDemandGroup", QString::fromLatin1(name));
        g.FData.TSUid = feed.UniqueID();
        g.SetSelected(true);
    }
    PlanAndHistorySince(MondayP - 1, 3, 1);
    examples::AddHourlySeries(*FAlt, MondayP, QStringLiteral("Store content"), QStringLiteral("STC"), QString(), {20});
    GetStorageDataCalc()->GetData(0)->SetPrimoStorageEx(QStringLiteral("STC(_)"));
    FAlt->RootDataRegister().UpdateInternalData(0, 0);
    TKmarktNotifications& notes = KmSetup().Notifications();
    const int before = notes.Count();
    TDateTime start = 0, end = 0;
    FRuns.RefreshTradeData(start, end);
    QStringList raised;
    for (int32_t i = before; i < notes.Count(); ++i) raised << notes.Items(i)->TypeGuid();
    EXPECT_TRUE(raised.contains(QLatin1String(KmarktTypeGuids::ProdNotRealized))) << raised.join(' ').toStdString();
    EXPECT_TRUE(raised.contains(QLatin1String(KmarktTypeGuids::StorageNotUpdated)));
}

// The plan holds the unit on the mixed-integer path too: off where it is planned off,
// at full power where planned so.
// The calculation's message boxes of a test, caught instead of shown.
// A run started by hand holds the schedule off. The schedule's timer ticks while the run
// calculates (as it does when the solver lets events through): it starts no run of its
// own and a second press does not start one either; the 10:00 record that fell due
// meanwhile runs once when the hand run has ended, and both are listed.
TEST_F(TradeRunsProject, ARunByHandHoldsTheScheduleOffAndTheRecordDueFollowsOnce)
{
    TKmarktAutoCalcItem& r = KmSetup().AutoCalcItems().Add();
    r.DaysInWeekFilter = "All";
    r.Intervals = 3600;
    r.Dt = 10.0 / 24;
    r.SendDayAhead = kmdtNextDay;
    KmSetup().SetAutoRecalculationEnabled(true);
    FAlt->RootDataRegister().UpdateInternalData(0, 0);

    struct TTickingRuns : TKmarktTradeRuns {
        std::function<void()> DuringStep;
        void Step() override
        {
            if (DuringStep) DuringStep();
            TKmarktTradeRuns::Step();
        }
    } hand;
    struct TRuns : test::TSendingAutoRuns {
        TKmarktTradeRuns* Runs = nullptr;
        int Started = 0;
        bool CalculateDayAhead() override
        {
            ++Started;
            return Runs->DayAheadCalculation(false);
        }
        bool CalculateRegulating(bool S, TKmarktHourType H) override { return Runs->CalculateRegulating(S, uint8_t(H)); }
        void RefreshTradeData() override {}
    } runs;
    runs.Runs = &hand;
    test::TFakeClock clock;
    const TDateTime start = MondayP + 10 * OneHourP - 2.0 / 86400;
    SimulatedNow = start;
    KmarktClock().Reset();
    KmarktClock().SetNow(start);
    struct TResetClock {
        ~TResetClock() { KmarktClock().Reset(); }
    } resetClock;
    TKmarktAutoOperation op(runs);
    runs.Op = &op;
    op.Start();
    TKmarktNotifications& notes = KmSetup().Notifications();
    const int before = notes.Count();

    int ticks = 0, nestedRefused = 0;
    hand.DuringStep = [&] {
        clock.Advance(5000);  // past 10:00 while the run calculates
        if (op.tiAutoCalc().Enabled()) op.tiAutoCalcTimer();
        ++ticks;
        TKmarktTradeRuns second;
        if (!second.DayAheadCalculation(true)) ++nestedRefused;
        EXPECT_FALSE(second.CalculateRegulating(false, 0));
    };
    ASSERT_TRUE(hand.DayAheadCalculation(true)) << hand.LastRefusal.toStdString();
    hand.DuringStep = nullptr;
    ASSERT_GT(ticks, 0);
    EXPECT_EQ(nestedRefused, ticks);
    EXPECT_EQ(runs.Started, 0) << "the schedule ran inside the hand run";
    // One run calculated: the nested ones did not list a run of their own.
    EXPECT_EQ(NotesOf(notes, before, KmarktTypeGuids::DayAheadCalc).size(), 1);

    // After it: the record's run, once, with its sending.
    for (int i = 0; i < 120; ++i) {
        clock.Advance(1000);
        if (op.tiAutoCalc().Enabled()) op.tiAutoCalcTimer();
    }
    EXPECT_EQ(runs.Started, 1);
    EXPECT_EQ(NotesOf(notes, before, KmarktTypeGuids::DayAheadCalc).size(), 2);
    EXPECT_EQ(NotesOf(notes, before, KmarktTypeGuids::DayAheadSent).size(), 1);
    EXPECT_FALSE(op.CalculationInProgress);
    EXPECT_FALSE(TKmarktTradeRuns::RunActive());
}

// A real regulating run's bids go into the SQLite store whole: the second before each
// first hour and the hours themselves, every point as the run holds it, read back with
// the sqlite3 program; the run leaves "Allow blow off in regulation hour" as stored.
TEST_F(TradeRunsProject, RegulatingBidsReachTheStoreAndTheStoredSettingStays)
{
    std::vector<double> plan(13, 0.0);
    plan[12] = examples::dh::ChpElec;
    TExtCondWeather& planned = examples::AddHourlySeries(*FAlt, MondayP, QStringLiteral("CHP plan"),
                                                         QStringLiteral("CHPPLAN"), QString(), plan);
    FUnit->SetTSPlannedElProd(planned.UniqueID());
    FUnit->FData.RegulatingEnabled = true;
    FUnit->FData.RegProvider = FUnit->FData.DayAheadProvider;
    FUnit->FData.RegProviderItem = 5;
    FAlt->RootDataRegister().UpdateInternalData(0, 0);
    TradeRunHooks().RegSetupDialog = [](TRegSetupRequest& R) {
        R.Period = 2;
        return true;
    };
    const QString store = FDir + QStringLiteral("/store.sqlite");
    TKmarktNotifications& notes = KmSetup().Notifications();
    for (const bool stored : {false, true}) {
        FUnit->FData.RegAllowBlowOff = stored;
        const int before = notes.Count();
        FRuns.RegulatingCalculation();
        // Its baseline and final day-ahead runs are steps of the one regulating run.
        EXPECT_TRUE(NotesOf(notes, before, KmarktTypeGuids::DayAheadCalc).isEmpty());
        const QStringList regulated = NotesOf(notes, before, KmarktTypeGuids::RegulatingCalc);
        ASSERT_EQ(regulated.size(), 1);
        EXPECT_TRUE(regulated[0].contains(QStringLiteral("|For hour")) && regulated[0].contains(DateToStr(MondayP)))
            << regulated[0].toStdString();
        EXPECT_EQ(FUnit->FData.RegAllowBlowOff, stored);
        EXPECT_FALSE(Chp().TradeAllowBlowOffOnRegulatingStep);

        TBidSendContext ctx;
        ctx.TableDate = [] { return MondayP; };
        const TBidSendResult sent = TKmarktBidSender(ctx).SendRegBids(true, false, false);
        ASSERT_TRUE(sent.Success) << sent.Errors.join('\n').toStdString();
        struct TTable {
            const char* Name;
            const TTimeValue& Held;
        };
        for (const TTable& t : {TTable{"UpAmount_5", FUnit->CalcRegUpData.Amount()},
                                TTable{"UpPrice_5", FUnit->CalcRegUpData.Price()},
                                TTable{"DownAmount_5", FUnit->CalcRegDownData.Amount()},
                                TTable{"DownPrice_5", FUnit->CalcRegDownData.Price()}}) {
            const QStringList rows =
                Sqlite3(store, QStringLiteral("SELECT TimeStamp, Value FROM %1 ORDER BY TimeStamp;").arg(t.Name));
            std::vector<std::pair<TDateTime, double>> held;
            for (int32_t i = 0; i < t.Held.Count(); ++i)
                if (t.Held.Times()[size_t(i)] >= MondayP && t.Held.Times()[size_t(i)] <= MondayP + 1)
                    held.emplace_back(t.Held.Times()[size_t(i)], t.Held.ValuesArray()[size_t(i)]);
            ASSERT_EQ(rows.size(), qsizetype(held.size())) << t.Name << " " << rows.join(' ').toStdString();
            ASSERT_GE(held.size(), 2u) << t.Name;
            for (size_t i = 0; i < held.size(); ++i) {
                const QStringList f = rows[qsizetype(i)].split('|');
                ASSERT_EQ(f.size(), 2);
                EXPECT_NEAR(TDataProviderSqliteHandler::TimeStampFromText(f[0]), held[i].first, 0.001 / 86400)
                    << t.Name << " " << f[0].toStdString();
                EXPECT_NEAR(f[1].toDouble(), held[i].second, 1e-9) << t.Name << " " << f[0].toStdString();
            }
        }
    }
}

// After the 11:00 deadline a scheduled sending goes to the day after tomorrow; with a
// look-ahead that does not reach it, nothing is sent, the store keeps what it has and
// the list says why.
TEST_F(TradeRunsProject, ADayBeyondTheCalculationIsNotSent)
{
    SimulatedNow = MondayP + 13 * OneHourP;
    FUnit->FData.DayAheadProviderItem = 3;
    ASSERT_TRUE(FRuns.DayAheadCalculation(false)) << FRuns.LastRefusal.toStdString();
    const QString store = FDir + QStringLiteral("/store.sqlite");
    Sqlite3(store, QStringLiteral("CREATE TABLE IF NOT EXISTS NoPrice_3 (TimeStamp TIMESTAMP NOT NULL PRIMARY KEY, "
                                  "Value Flow NOT NULL); INSERT INTO NoPrice_3 VALUES ('2025-01-08 05:00:00', 1.5);"));
    TKmarktNotifications& notes = KmSetup().Notifications();
    const int before = notes.Count();
    const TBidSendContext ctx;
    const TBidSendResult sent = TKmarktBidSender(ctx).SendDayAhead(true, false, false);
    EXPECT_FALSE(sent.Success);
    EXPECT_TRUE(NotesOf(notes, before, KmarktTypeGuids::DayAheadSent).isEmpty());
    const QStringList failed = NotesOf(notes, before, KmarktTypeGuids::SendingFailed);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0].contains(QStringLiteral("not sent: the calculation ends"))) << failed[0].toStdString();
    EXPECT_TRUE(failed[0].contains(DateToStr(MondayP + 2))) << failed[0].toStdString();
    EXPECT_EQ(Sqlite3(store, QStringLiteral("SELECT * FROM NoPrice_3;")), QStringList{"2025-01-08 05:00:00|1.5"});

    // With a day more of look-ahead the day is calculated and goes out.
    examples::DefaultStrategy(*FAlt).SetOptiDaysAhead(3);
    ASSERT_TRUE(FRuns.DayAheadCalculation(false));
    const int again = notes.Count();
    EXPECT_TRUE(TKmarktBidSender(ctx).SendDayAhead(true, false, false).Success);
    EXPECT_EQ(NotesOf(notes, again, KmarktTypeGuids::DayAheadSent).size(), 1);
}

struct TBoxesShown {
    QStringList Boxes;
    std::function<void(const QString&)> Kept = KVMainHooks().ShowMessage;
    TBoxesShown()
    {
        KVMainHooks().ShowMessage = [this](const QString& Text) { Boxes << Text; };
    }
    ~TBoxesShown() { KVMainHooks().ShowMessage = Kept; }
    TBoxesShown(const TBoxesShown&) = delete;
    TBoxesShown& operator=(const TBoxesShown&) = delete;
};

class TradeRunsProjectMilp : public TradeRunsProject {
    int MilpSolver() const override { return int(solvEngCbc); }
};

TEST_F(TradeRunsProjectMilp, ThePlanHoldsTheUnit)
{
    std::vector<double> plan(15, examples::dh::ChpElec);
    for (int h = 10; h < 13; ++h) plan[size_t(h)] = 0;
    TExtCondWeather& planned = examples::AddHourlySeries(*FAlt, MondayP, QStringLiteral("CHP plan"),
                                                         QStringLiteral("CHPPLAN"), QString(), plan);
    FUnit->SetTSPlannedElProd(planned.UniqueID());
    FAlt->RootDataRegister().UpdateInternalData(0, 0);
    FRuns.DayAheadCalculation(true);
    for (int h = 10; h < 14; ++h)
        EXPECT_NEAR(FUnit->RealizedElProduction.Value(MondayP + (h + 0.5) * OneHourP),
                    h < 13 ? 0 : examples::dh::ChpElec, 1e-6)
            << h;
}

// Every unit of each period's model held at full load: far more heat than the town and
// the store take, so the energy balance of the run's calculation breaks (the solver
// keeps the held units where they are).
class TUnitsHeldAtFullLoad : public test::TForwardingBridge {
public:
    using TForwardingBridge::TForwardingBridge;
    void BuildModel(const TEngCalcData& Period, TeEngDataCalcContext& Context) override
    {
        TForwardingBridge::BuildModel(Period, Context);
        TeEngCalculation& calc = *Context.FCalc;
        for (int32_t n = 0; n < calc.Nodes().Count(); ++n)
            for (int32_t u = 0; u < calc.Nodes().Items(n)->EnergyConversionUnits().Count(); ++u) {
                TeEngEnergyConversionUnit* unit = calc.Nodes().Items(n)->EnergyConversionUnits().Items(u);
                for (int32_t k = 0; k <= calc.NumberOfPeriods(); ++k) {
                    unit->SetDelta(k, 1);
                    unit->SetUserLocked(k, true);
                }
            }
    }
};

// A run whose calculation fails keeps the earlier bids, exports nothing, lists the
// failure as its result and shows no box (a timer's run would wait on it).
TEST_F(TradeRunsProjectMilp, AFailedCalculationSendsAndExportsNothingAndReportsTheFailure)
{
    TKVMain* alt = FAlt;
    SetCalcPeriodBridgeFactory([alt](const TEngCalcData& Period) -> std::unique_ptr<TCalcPeriodBridge> {
        return std::make_unique<TUnitsHeldAtFullLoad>(MakeEngDataCalcBridgeFactory(alt)(Period));
    });
    TBoxesShown shown;
    const QStringList& boxes = shown.Boxes;
    struct TBack {
        ~TBack() { SetCalcPeriodBridgeFactory(EngineDataBridgeFactory()); }
    } back;
    TKmarktNotifications& notes = KmSetup().Notifications();
    const int before = notes.Count();
    for (const bool fromButton : {false, true}) {
        SCOPED_TRACE(fromButton ? "button" : "timer");
        EXPECT_FALSE(FRuns.DayAheadCalculation(fromButton));
        EXPECT_TRUE(FRuns.LastRunFailed);
        // The store, held at full load in and out too, is the first to miss its balance.
        EXPECT_TRUE(FRuns.LastRefusal.startsWith("Trading calculation failed: The energy balance does not close") ||
                    FRuns.LastRefusal.startsWith("Trading calculation failed: The content of Store"))
            << FRuns.LastRefusal.toStdString();
        EXPECT_EQ(FRuns.LastCalculated, 0);
        EXPECT_EQ(FUnit->CalcDayAheadData.HourlyBids().Amount().Count(), 0);
        EXPECT_EQ(FUnit->RealizedElProduction.Count(), 0);
        EXPECT_TRUE(Exports().isEmpty());
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
        EXPECT_FALSE(FRuns.CalculateRegulating(true, 1));
    }
    const QStringList refused = NotesOf(notes, before, KmarktTypeGuids::CalcNotPossible);
    ASSERT_FALSE(refused.isEmpty());
    EXPECT_TRUE(refused[0].contains("Trading calculation failed: ")) << refused[0].toStdString();
    EXPECT_TRUE(NotesOf(notes, before, KmarktTypeGuids::DayAheadCalc).isEmpty());
}

// A message of the calculation that is no error ("Calculation time", when the project
// shows it) is a box in a run started by hand, and goes to the status row in a run the
// schedule started, which must not wait for a click.
TEST_F(TradeRunsProject, AScheduledRunOpensNoBoxForTheCalculationTime)
{
    TBoxesShown shown;
    const QStringList& boxes = shown.Boxes;
    struct TBack {
        ~TBack() { GetProjectIDCalc()->GetData()->SetShowCalcTime(false); }
    } back;
    GetProjectIDCalc()->GetData()->SetShowCalcTime(true);
    GetStatusMsg()->SetStatus(QString());
    ASSERT_TRUE(FRuns.DayAheadCalculation(false)) << FRuns.LastRefusal.toStdString();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    EXPECT_TRUE(GetStatusMsg()->Status().startsWith("Calculation time: ")) << GetStatusMsg()->Status().toStdString();
    FRuns.CalculateRegulating(true, 1);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    ASSERT_TRUE(FRuns.DayAheadCalculation(true)) << FRuns.LastRefusal.toStdString();
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_TRUE(boxes.back().startsWith("Calculation time: ")) << boxes.back().toStdString();
}

// Without a traded unit the run is the ordinary calculation, the market module off for it.
class TradeRunsWithoutTradedUnit : public TradeRunsProject {
    bool WithTradedUnit() const override { return false; }
};

TEST_F(TradeRunsWithoutTradedUnit, RunsTheOrdinaryCalculation)
{
    bool moduleDuring = true;
    const std::function<void()> prev = KVMainHooks().PrepareCalculation;
    KVMainHooks().PrepareCalculation = [&moduleDuring, prev] {
        moduleDuring = GetProjectIDCalc()->GetData()->MarketModuleSelected();
        if (prev) prev();
    };
    FRuns.DayAheadCalculation(true);
    KVMainHooks().PrepareCalculation = prev;
    EXPECT_FALSE(moduleDuring);
    EXPECT_TRUE(GetProjectIDCalc()->GetData()->MarketModuleSelected());
    EXPECT_GT(FRuns.LastCalculated, 0);
    const TTimeValue* heat = Chp().AEnergyTypeProductionTimeSeries(0, kHeatFuelID);
    ASSERT_NE(heat, nullptr);
    EXPECT_GT(heat->MeanValue(MondayP + 10 * OneHourP, MondayP + 2), 0);
}

// The project's warnings after a day-ahead and after a regulating run: the lines that tell
// of demand not met, each run's own (a run's trials leave units out or force them, and
// what they leave uncovered is no warning of the run).
std::vector<QStringList> DemandNotMetAfterTheRuns(TKmTradedUnit& Unit, TKVMain& Alt, TKmarktTradeRuns& Runs)
{
    std::vector<double> plan(13, 0.0);
    plan[12] = examples::dh::ChpElec;
    TExtCondWeather& planned = examples::AddHourlySeries(Alt, MondayP, QStringLiteral("CHP plan"),
                                                         QStringLiteral("CHPPLAN"), QString(), plan);
    Unit.SetTSPlannedElProd(planned.UniqueID());
    Unit.FData.RegulatingEnabled = true;
    Alt.RootDataRegister().UpdateInternalData(0, 0);
    TradeRunHooks().RegSetupDialog = [](TRegSetupRequest& R) {
        R.Period = 2;
        return true;
    };
    const auto lines = [] {
        QStringList l = GetProjectIDCalc()->GetData()->WarningList();
        return l.filter(QStringLiteral("demand not met"));
    };
    std::vector<QStringList> after;
    EXPECT_TRUE(Runs.DayAheadCalculation(false)) << Runs.LastRefusal.toStdString();
    after.push_back(lines());
    EXPECT_TRUE(Runs.CalculateRegulating(false, 0));
    after.push_back(lines());
    return after;
}

TEST_F(TradeRunsProject, DemandTheRunsMeetGivesNoDemandNotMetWarning)
{
    // The runs' results meet the demand in every hour they calculate.
    const std::vector<QStringList> after = DemandNotMetAfterTheRuns(*FUnit, *FAlt, FRuns);
    TEnergyPlantCalc& pc = *GetEnergyPlantCalc();
    const TTimeValue* boiler = nullptr;
    for (int32_t i = 0; i < pc.ProductionUnitCount(); ++i)
        if (pc.GetProdUnit(i)->GetDataName() == examples::dh::Boiler)
            boiler = pc.GetProdUnit(i)->AEnergyTypeProductionTimeSeries(0, kHeatFuelID);
    ASSERT_NE(boiler, nullptr);
    EXPECT_LT(boiler->MeanValue(MondayP + 10 * OneHourP, MondayP + 2), examples::dh::BoilerHeat - 1);
    for (size_t run = 0; run < after.size(); ++run)
        EXPECT_TRUE(after[run].isEmpty()) << run << ": " << after[run].join('|').toStdString();
}

// A January whose demand is above what the boiler, the CHP unit and the store give.
class TradeRunsShortOfHeat : public TradeRunsProject {
    void Plant(examples::TDistrictHeatingOptions& O) const override
    {
        O.MonthlyHeat.assign(12, 100.0);
        O.MonthlyHeat[0] = 30.0 * 31 * 24;
    }
};

TEST_F(TradeRunsShortOfHeat, EachRunNamesTheHoursItMissesOnce)
{
    const std::vector<QStringList> after = DemandNotMetAfterTheRuns(*FUnit, *FAlt, FRuns);
    for (size_t run = 0; run < after.size(); ++run) {
        ASSERT_EQ(after[run].size(), 1) << run << ": " << after[run].join('|').toStdString();
        EXPECT_EQ(after[run][0], QStringLiteral("Heat demand not met for period: %1 - %2")
                                     .arg(DateTimeToStr(MondayP + 9 * OneHourP), DateTimeToStr(MondayP + 2)))
            << run;
    }
}

}  // namespace
}  // namespace kx
