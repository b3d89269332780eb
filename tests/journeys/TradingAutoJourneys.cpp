// The trading program left to itself: started in the trading test mode on a morning just
// after the schedule's ten o'clock run, it calculates the day ahead on its own, sends
// tomorrow's bids into its SQLite store (read back with sqlite3) and lists the sending
// among its notifications.
#include "examples/DistrictHeatingPlant.h"
#include "examples/PlantBuilding.h"
#include "providers/files/DataProviderQelStoreSqlite.h"
#include "sites/MarketsCalc.h"
#include "tests/journeys/Journey.h"
#include "tests/journeys/PlantComparison.h"
#include "tests/journeys/Steps.h"
#include "tests/trading_ui/TradingProjectFixture.h"
#include "trading/ui/KmarktMainForm.h"
#include "trading/ui/KmarktNotificationForms.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>

#include <cmath>

using namespace kx::journey;

namespace {

QString StoreFileOf(const QString& Project) { return QFileInfo(Project).absolutePath() + QStringLiteral("/bids.sqlite"); }

KX_TEST_CHILD(SaveTradingAutoPlant)
{
    if (args.isEmpty()) return 2;
    const QString file = args[0];
    QString error;
    const int rc = kx::examples::RunWithMainWindow(
        [&](kx::TKXMainForm& Form) {
            using namespace kx;
            TKVMain& alt = *KVMainList().Items(0);
            examples::BuildDistrictHeatingPlant(alt, {});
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
            setup.SetAutoRecalculationEnabled(true);
            alt.RootDataRegister().UpdateInternalData(0, 0);
            Form.SetCurrentFile(QFileInfo(file).absoluteFilePath());
            return Form.SaveProject(false) ? 0 : 1;
        },
        error);
    if (!error.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(error));
    return rc;
}

QStringList Sqlite3(const QString& File, const QString& Sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), File, Sql});
    if (!p.waitForFinished(30000)) return {QStringLiteral("<sqlite3 did not finish>")};
    QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    if (!err.isEmpty()) out << QStringLiteral("<error> ") + err;
    return out;
}

}  // namespace

KX_JOURNEY_STARTED(TheTradingProgramCalculatesAndSendsItsBidsOnSchedule)
{
    AcceptDataProtection(P);
    P.WaitToSee(QStringLiteral("KaloriMARKT Started"));
    // The automatic calculation waits a minute after the start, then runs the schedule's
    // ten o'clock record and sends.
    std::this_thread::sleep_for(std::chrono::seconds(3));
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
