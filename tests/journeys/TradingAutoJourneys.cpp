// The trading program left to itself: started in the trading test mode on a morning just
// after the schedule's ten o'clock run, it calculates the day ahead on its own, sends
// tomorrow's bids into its SQLite store (read back with sqlite3) and lists the sending
// among its notifications.
#include "examples/DistrictHeatingPlant.h"
#include "foundation/QELVerRegDm.h"
#include "examples/PlantBuilding.h"
#include "providers/files/DataProviderQelStoreSqlite.h"
#include "sites/MarketsCalc.h"
#include "sites/PriorityPeriods.h"
#include "sites/StrategyData.h"
#include "solvers/SolverCalc.h"
#include "tests/journeys/Journey.h"
#include "tests/journeys/PlantComparison.h"
#include "tests/journeys/Steps.h"
#include "tests/support/Sqlite3Cli.h"
#include "tests/trading_ui/TradingProjectFixture.h"
#include "trading/ui/KmarktMainForm.h"
#include "trading/ui/KmarktNotificationForms.h"
#include "trading/KmarktAutoOperation.h"
#include "trading/TradeRuns.h"
#include "units/EnergyPlantCalc.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

using namespace kx::journey;
using kx::test::Sqlite3;

namespace {

QString StoreFileOf(const QString& Project) { return QFileInfo(Project).absolutePath() + QStringLiteral("/bids.sqlite"); }

void WaitUntil(TPerson& P, const std::function<bool()>& Done, int Seconds, const QString& What)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
    while (!Done()) {
        if (std::chrono::steady_clock::now() > deadline) P.Fail(QStringLiteral("waited in vain for ") + What);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The schedule as the program holds it: the pause left, whether a run by hand or the
// schedule's record runs, the status text.
struct TSchedule {
    int SecondsToRecord = -1;
    bool HandRun = false;
    bool RecordRunning = false;
    QString Status;
};
TSchedule ScheduleOf(TPerson& P)
{
    TSchedule s;
    P.OnMain([&] {
        if (kx::TKmarktAutoOperation* op = kx::CurrentKmarktAutoOperation()) {
            s.SecondsToRecord = op->SecondsToNextAutoCalc();
            s.RecordRunning = op->CalculationInProgress;
            s.Status = op->sbAutoCalcStr;
        }
        s.HandRun = kx::TKmarktTradeRuns::RunActive();
    });
    return s;
}

// The start's own run over and the schedule's pause after it counting down.
void WaitForThePauseAfterTheStartsRun(TPerson& P)
{
    WaitUntil(P, [&] {
        const TSchedule s = ScheduleOf(P);
        return s.SecondsToRecord > 0 && !s.RecordRunning && !s.HandRun && s.Status.startsWith(QStringLiteral("Next Autocalc"));
    }, 300, QStringLiteral("the pause after the start's run"));
}

KX_TEST_CHILD(SaveTradingAutoPlant)
{
    if (args.isEmpty()) return 2;
    const QString file = args[0];
    QString error;
    const int rc = kx::examples::RunWithMainWindow(
        [&](kx::TKXMainForm& Form) {
            using namespace kx;
            TKVMain& alt = *KVMainList().Items(0);
            // "milp": the mixed-integer path (CBC), whose solve lets the schedule's timer
            // tick; the journeys hold a run at their solver's gate as long as they need.
            const bool milp = args.size() > 1 && args[1] == QStringLiteral("milp");
            examples::TDistrictHeatingOptions o;
            if (milp) o.MilpSolver = int(solvEngCbc);
            examples::BuildDistrictHeatingPlant(alt, o);
            test::TTradingProjectSpec spec;
            spec.TradedUnits.clear();
            spec.DemandGroups.clear();
            spec.DayAheadSentToday = false;
            test::AddTradingSetup(alt, spec);
            examples::DefaultStrategy(alt).SetOptiDaysAhead(2);
            GetMarketsCalc()->GetData(mmtWholesale, 0)->SetTimeIntervalOfMarketMinutes(60);
            TKVSubData& providers = examples::ExtCondGroup(alt, "TDataProviderBaseBaseData");
            auto& store = examples::NewItem<TDataProviderQelStoreSqlite>(alt, providers, 0, "TDataProviderQelStoreSqlite",
                                                                       QStringLiteral("Store"));
            store.SetFilename(StoreFileOf(file));
            alt.RootDataRegister().UpdateInternalData(0, 0);
            TKVSubData* folder = test::TradingNodeOf(alt, "TKmTradedUnitSubData");
            if (!folder) return 3;
            auto& unit = examples::NewItem<TKmTradedUnit>(alt, *folder, 0, "TKmTradedUnit", QStringLiteral("CHP trade"));
            for (int32_t i = 0; i < GetEnergyPlantCalc()->ProductionUnitCount(); ++i)
                if (GetEnergyPlantCalc()->GetProdUnit(i)->GetDataName() == examples::dh::Chp)
                    unit.IncludeKaloUnit(true, GetEnergyPlantCalc()->GetProdUnit(i)->UniqueID());
            unit.SetDayAheadProvider(store.UniqueID());
            unit.FData.DayAheadProviderItem = 7;
            unit.SetDayAheadBidType(kmDABPriceDep);
            // The schedule: every hour (counted from midnight), each sending tomorrow's bids.
            TKaloriMarktData& setup = *GetKaloriMarktDataCalc()->Data();
            TKmarktAutoCalcItem& row = setup.AutoCalcItems().Add();
            row.DaysInWeekFilter = QStringLiteral("All");
            row.Intervals = 60;
            row.Dt = 0;
            row.SendDayAhead = kmdtNextDay;
            // As the configuration's "spot market" box ticked for the automatic runs
            // leaves it (its OK clears the sending of rows without it).
            setup.AutoCalcSpotEnabled = true;
            setup.SetAutoRecalculationEnabled(true);
            alt.RootDataRegister().UpdateInternalData(0, 0);
            Form.SetCurrentFile(QFileInfo(file).absoluteFilePath());
            return Form.SaveProject(false) ? 0 : 1;
        },
        error);
    if (!error.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(error));
    return rc;
}

}  // namespace

KX_JOURNEY_STARTED(TheTradingProgramCalculatesAndSendsItsBidsOnSchedule)
{
    AcceptDataProtection(P);
    P.WaitToSee(QStringLiteral("KaloriMARKT Started"));
    // The automatic calculation waits a minute after the start's run, then runs the
    // schedule's ten o'clock record and sends.
    WaitForThePauseAfterTheStartsRun(P);
    P.Screenshot(QStringLiteral("trading-auto-waiting"));
    P.WaitToSee(QStringLiteral("Day-ahead bids sent"), 180000);
    P.Screenshot(QStringLiteral("trading-auto-sent"));
    QString project;
    P.OnMain([&] { project = kx::kmarktMainForm->Planning()->CurrentFile(); });
    const QString store = StoreFileOf(project);
    // Tomorrow's hourly bids in the store: the CHP unit at its full electric power
    // through a January day (the heat demand lies above its heat all day), and at the
    // day's end 0, since the calculation ends there.
    if (Sqlite3(store, QStringLiteral("SELECT count(*) FROM BlockBid_7;")) != QStringList{QStringLiteral("0")})
        P.Fail(QStringLiteral("block bids in the store"));
    const QStringList rows = Sqlite3(store, QStringLiteral("SELECT TimeStamp, Value FROM NoPrice_7 ORDER BY TimeStamp;"));
    if (rows.size() != 24 || !rows.first().startsWith(QStringLiteral("2025-01-07 01:00:00|")) ||
        !rows.last().startsWith(QStringLiteral("2025-01-08")))
        P.Fail(QStringLiteral("the store holds ") + rows.join(QStringLiteral(", ")));
    for (const QString& r : rows.mid(0, rows.size() - 1))
        if (std::abs(r.section(QLatin1Char('|'), 1).toDouble() - kx::examples::dh::ChpElec) > 1e-6)
            P.Fail(QStringLiteral("a bid of ") + r);
    if (rows.last() != QStringLiteral("2025-01-08|0")) P.Fail(QStringLiteral("the day ends with ") + rows.last());
    // The period of the sending in its notification's details.
    QFile log(QFileInfo(project).absolutePath() + QStringLiteral("/auto_notification.log"));
    if (!log.open(QIODevice::ReadOnly) ||
        !log.readAll().contains("Day-ahead bids sent for period: 7 Jan 2025 - 8 Jan 2025"))
        P.Fail(QStringLiteral("no sending in the notification log"));
    EndProgram(P);
}

KX_JOURNEY_ARGS(TheTradingProgramCalculatesAndSendsItsBidsOnSchedule)
{
    const QString file = Out + QStringLiteral("/auto.kmpx");
    QFile::remove(file);
    QFile::remove(StoreFileOf(file));
    const QString error = SaveByDataItems("SaveTradingAutoPlant", file);
    if (!error.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(error));
    return {QStringLiteral("-kmarkt"), QStringLiteral("-kmarkttestmode"), QStringLiteral("2025,1,6,10,1"), file};
}

// "Day ahead calculation" pressed shortly before the schedule's record falls due (the
// minute's pause after the start), on the mixed-integer path whose solve lets events
// through: the record waits for the hand run, then runs once and sends; both runs are
// listed and the program keeps running. The hand run's solver is the real one behind a
// gate of the test's: it waits at the gate until the record has fallen due, so the run
// lasts past that moment on a fast machine and a slow one alike, however short the solve;
// the moments are the program's own (its pause, its status).
KX_JOURNEY_STARTED(ARunByHandHoldsTheScheduledRunOffUntilItEnds)
{
    AcceptDataProtection(P);
    P.WaitToSee(QStringLiteral("KaloriMARKT Started"), 120000);
    QString project;
    P.OnMain([&] { project = kx::kmarktMainForm->Planning()->CurrentFile(); });
    const QString logName = QFileInfo(project).absolutePath() + QStringLiteral("/runbyhand_notification.log");
    const auto count = [&](const char* Text) {
        QFile log(logName);
        return log.open(QIODevice::ReadOnly) ? int(log.readAll().count(Text)) : -1;
    };
    const auto schedule = [&] { return ScheduleOf(P); };
    // The start's own run first; the minute's pause counts from its end.
    WaitUntil(P, [&] { return count("\tDay-ahead calculation\t") >= 1; }, 300, QStringLiteral("the start's run"));
    if (count("\tDay-ahead calculation\t") != 1) P.Fail(QStringLiteral("the start's run is listed twice"));
    WaitForThePauseAfterTheStartsRun(P);
    WaitUntil(P, [&] { const TSchedule s = schedule(); return s.SecondsToRecord >= 0 && s.SecondsToRecord <= 40 && !s.RecordRunning; },
              300, QStringLiteral("the record's pause to near its end"));
    if (count("Day-ahead bids sent") != 0) P.Fail(QStringLiteral("the record ran before its pause ended"));
    // The solver from here on: the real program, started once the gate file is gone.
    const QString gateDir = QFileInfo(project).absolutePath();
    const QString gate = gateDir + QStringLiteral("/solver.gate"), atGate = gateDir + QStringLiteral("/solver.at-gate");
    const QString cbc = QStandardPaths::findExecutable(QStringLiteral("cbc"));
    if (cbc.isEmpty()) P.Fail(QStringLiteral("no cbc on the PATH"));
    const QString gated = gateDir + QStringLiteral("/gated-cbc");
    {
        QFile g(gate), w(gated);
        QFile::remove(atGate);
        if (!g.open(QIODevice::WriteOnly) || !w.open(QIODevice::WriteOnly)) P.Fail(QStringLiteral("the solver's gate cannot be written"));
        w.write(QStringLiteral("#!/bin/sh\ntouch '%1'\nwhile [ -e '%2' ]; do sleep 0.05; done\nexec '%3' \"$@\"\n")
                    .arg(atGate, gate, cbc)
                    .toUtf8());
        w.close();
        w.setPermissions(w.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    }
    P.OnMain([&] { kx::QELVerReg()->AXWriteString("Solver", "CbcLocalPath", gated); });
    P.Click(QStringLiteral("Day ahead calculation"));
    WaitUntil(P, [&] { return QFileInfo::exists(atGate) || count("Day-ahead bids sent") != 0; }, 300,
              QStringLiteral("the hand run's solver"));
    if (!QFileInfo::exists(atGate)) P.Fail(QStringLiteral("the record ran before the hand run's solver started"));
    P.Screenshot(QStringLiteral("trading-run-by-hand-running"));
    // Held until the record is due and the schedule has said that it waits.
    WaitUntil(P, [&] {
        const TSchedule s = schedule();
        return s.HandRun && s.SecondsToRecord == 0 && s.Status.startsWith(QStringLiteral("Autocalc waiting"));
    }, 300, QStringLiteral("the record to fall due and wait"));
    if (count("Day-ahead bids sent") != 0 || schedule().RecordRunning)
        P.Fail(QStringLiteral("the record ran beside the hand run"));
    QFile::remove(gate);
    P.WaitToSee(QStringLiteral("Day-ahead bids sent"), 600000);
    // The record done and the schedule gone on to the next hour's.
    WaitUntil(P, [&] {
        const TSchedule s = schedule();
        return !s.HandRun && !s.RecordRunning && s.Status.startsWith(QStringLiteral("Next Autocalc"));
    }, 300, QStringLiteral("the schedule to go on after the record"));
    P.Screenshot(QStringLiteral("trading-run-by-hand-after"));
    // Both runs listed, the hand run's before the record's and its sending; the record
    // ran once.
    QFile log(logName);
    if (!log.open(QIODevice::ReadOnly)) P.Fail(QStringLiteral("no notification log"));
    QStringList kinds;
    for (const QByteArray& line : log.readAll().split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() >= 3 && (f[2] == "Day-ahead calculation" || f[2] == "Day-ahead bids sent"))
            kinds << QString::fromUtf8(f[2]);
    }
    const QStringList expected{QStringLiteral("Day-ahead calculation"), QStringLiteral("Day-ahead calculation"),
                               QStringLiteral("Day-ahead calculation"), QStringLiteral("Day-ahead bids sent")};
    if (kinds != expected) P.Fail(QStringLiteral("listed: ") + kinds.join(QStringLiteral(", ")));
    EndProgram(P);
}

KX_JOURNEY_ARGS(ARunByHandHoldsTheScheduledRunOffUntilItEnds)
{
    const QString file = Out + QStringLiteral("/runbyhand.kmpx");
    QFile::remove(file);
    QFile::remove(StoreFileOf(file));
    QFile::remove(Out + QStringLiteral("/runbyhand_notification.log"));
    const QString error = SaveByDataItems("SaveTradingAutoPlant", file, {QStringLiteral("milp")});
    if (!error.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(error));
    return {QStringLiteral("-kmarkt"), QStringLiteral("-kmarkttestmode"), QStringLiteral("2025,1,6,10,1"), file};
}

// The schedule's record falls due while the operator has the configuration open: the
// window holds the automatic calculation, and its OK (an edit of the set-up) is no run
// of the record, which runs once right after it and sends.
KX_JOURNEY_STARTED(ARecordThatFellDueWhileTheConfigurationWasOpenRunsAfterItsOk)
{
    AcceptDataProtection(P);
    P.WaitToSee(QStringLiteral("KaloriMARKT Started"), 120000);
    QString project;
    P.OnMain([&] { project = kx::kmarktMainForm->Planning()->CurrentFile(); });
    const QString logName = QFileInfo(project).absolutePath() + QStringLiteral("/dueedit_notification.log");
    const auto count = [&](const char* Text) {
        QFile log(logName);
        return log.open(QIODevice::ReadOnly) ? int(log.readAll().count(Text)) : -1;
    };
    const auto pause = [&] {
        int s = -1;
        P.OnMain([&] {
            if (kx::TKmarktAutoOperation* op = kx::CurrentKmarktAutoOperation()) s = op->SecondsToNextAutoCalc();
        });
        return s;
    };
    // The start's own run; the ten o'clock record waits for the minute's pause after it.
    WaitUntil(P, [&] { return count("\tDay-ahead calculation\t") >= 1; }, 300, QStringLiteral("the start's run"));
    WaitUntil(P, [&] { const int s = pause(); return s > 0 && s <= 55; }, 300, QStringLiteral("the pause after the start's run"));
    // Opened well before the countdown's question (at 30 seconds).
    P.Click(QStringLiteral("Configuration"));
    P.WaitToSee(QStringLiteral("Number of days in optimization:"));
    WaitUntil(P, [&] { return pause() == 0; }, 120, QStringLiteral("the record to fall due"));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    if (count("\tDay-ahead bids sent\t") != 0) P.Fail(QStringLiteral("the record ran while the configuration was open"));
    P.Screenshot(QStringLiteral("trading-configuration-while-due"));
    P.Click(QStringLiteral("OK"));
    P.WaitForWindow(QStringLiteral("KaloriMARKT"));
    P.WaitToSee(QStringLiteral("Day-ahead bids sent"), 300000);
    // Once: the schedule goes on to the next hour's record.
    WaitUntil(P, [&] {
        const TSchedule s = ScheduleOf(P);
        return !s.RecordRunning && s.Status.startsWith(QStringLiteral("Next Autocalc"));
    }, 300, QStringLiteral("the schedule to go on after the record"));
    if (count("\tDay-ahead bids sent\t") != 1) P.Fail(QStringLiteral("the record's sending is listed %1 times").arg(count("\tDay-ahead bids sent\t")));
    EndProgram(P);
}

KX_JOURNEY_ARGS(ARecordThatFellDueWhileTheConfigurationWasOpenRunsAfterItsOk)
{
    const QString file = Out + QStringLiteral("/dueedit.kmpx");
    QFile::remove(file);
    QFile::remove(StoreFileOf(file));
    QFile::remove(Out + QStringLiteral("/dueedit_notification.log"));
    const QString error = SaveByDataItems("SaveTradingAutoPlant", file);
    if (!error.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(error));
    return {QStringLiteral("-kmarkt"), QStringLiteral("-kmarkttestmode"), QStringLiteral("2025,1,6,10,1"), file};
}

// "Day ahead calculation" pressed while the schedule's record is running says why it
// starts nothing; the record goes on and sends. The record's solver waits at a gate of the
// test's until the click has been answered.
KX_JOURNEY_STARTED(ARunButtonPressedDuringTheSchedulesRunSaysWhyItWaits)
{
    AcceptDataProtection(P);
    P.WaitToSee(QStringLiteral("KaloriMARKT Started"), 120000);
    QString project;
    P.OnMain([&] { project = kx::kmarktMainForm->Planning()->CurrentFile(); });
    const QString logName = QFileInfo(project).absolutePath() + QStringLiteral("/heldclick_notification.log");
    const auto count = [&](const char* Text) {
        QFile log(logName);
        return log.open(QIODevice::ReadOnly) ? int(log.readAll().count(Text)) : -1;
    };
    const auto recordRunning = [&] {
        bool r = false;
        P.OnMain([&] {
            if (kx::TKmarktAutoOperation* op = kx::CurrentKmarktAutoOperation()) r = op->CalculationInProgress;
        });
        return r;
    };
    WaitUntil(P, [&] { return count("\tDay-ahead calculation\t") >= 1; }, 300, QStringLiteral("the start's run"));
    // The record's solver behind the gate.
    const QString dir = QFileInfo(project).absolutePath();
    const QString gate = dir + QStringLiteral("/solver.gate"), atGate = dir + QStringLiteral("/solver.at-gate");
    const QString cbc = QStandardPaths::findExecutable(QStringLiteral("cbc"));
    if (cbc.isEmpty()) P.Fail(QStringLiteral("no cbc on the PATH"));
    const QString gated = dir + QStringLiteral("/gated-cbc");
    {
        QFile g(gate), w(gated);
        QFile::remove(atGate);
        if (!g.open(QIODevice::WriteOnly) || !w.open(QIODevice::WriteOnly)) P.Fail(QStringLiteral("the solver's gate cannot be written"));
        w.write(QStringLiteral("#!/bin/sh\ntouch '%1'\nwhile [ -e '%2' ]; do sleep 0.05; done\nexec '%3' \"$@\"\n")
                    .arg(atGate, gate, cbc)
                    .toUtf8());
        w.close();
        w.setPermissions(w.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    }
    P.OnMain([&] { kx::QELVerReg()->AXWriteString("Solver", "CbcLocalPath", gated); });
    // The record runs into the gate once the pause has passed.
    WaitForThePauseAfterTheStartsRun(P);
    WaitUntil(P, [&] { return QFileInfo::exists(atGate) && recordRunning(); }, 300, QStringLiteral("the record's run"));
    P.Click(QStringLiteral("Day ahead calculation"));
    P.WaitToSee(QStringLiteral("The scheduled calculation is running. Try again when it has finished."));
    P.Screenshot(QStringLiteral("trading-run-held-by-schedule"));
    P.Click(QStringLiteral("OK"));
    P.WaitForWindow(QStringLiteral("KaloriMARKT"));
    QFile::remove(gate);
    P.WaitToSee(QStringLiteral("Day-ahead bids sent"), 600000);
    // The start's run and the record's: the click started none.
    if (count("\tDay-ahead calculation\t") != 2)
        P.Fail(QStringLiteral("%1 day-ahead calculations listed").arg(count("\tDay-ahead calculation\t")));
    EndProgram(P);
}

KX_JOURNEY_ARGS(ARunButtonPressedDuringTheSchedulesRunSaysWhyItWaits)
{
    const QString file = Out + QStringLiteral("/heldclick.kmpx");
    QFile::remove(file);
    QFile::remove(StoreFileOf(file));
    QFile::remove(Out + QStringLiteral("/heldclick_notification.log"));
    const QString error = SaveByDataItems("SaveTradingAutoPlant", file, {QStringLiteral("milp")});
    if (!error.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(error));
    return {QStringLiteral("-kmarkt"), QStringLiteral("-kmarkttestmode"), QStringLiteral("2025,1,6,10,1"), file};
}
