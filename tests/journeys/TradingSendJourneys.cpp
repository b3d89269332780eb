// Sending bids by hand from the trading window: the district-heating plant whose CHP unit
// is traded on a SQLite store (the run journeys' plant), the trading clock a Monday
// morning before the day-ahead deadline. "Day ahead calculation" fills the bid table,
// "Send day-ahead bids" asks the period: Cancel sends nothing, "Selected day" and OK put
// the shown day's block bids into the store (read back with sqlite3) and list the sending
// among the notifications.
#include "examples/DistrictHeatingPlant.h"
#include "platform/rtl/DateUtils.h"
#include "tests/journeys/Journey.h"
#include "tests/journeys/PlantComparison.h"
#include "tests/journeys/Steps.h"
#include "trading/DayAheadBlockBids.h"
#include "trading/KaloriMarktDataCalc.h"
#include "trading/KmarktNotifications.h"
#include "trading/ui/BidProdTableForm.h"
#include "trading/ui/KmarktMainForm.h"
#include "trading/ui/SendBidsForms.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtWidgets/QApplication>
#include <QtWidgets/QRadioButton>

#include <cmath>

using namespace kx::journey;

namespace {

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

// The store's bid tables (none while nothing was sent; no file at all is the same).
QStringList BidTables(const QString& Store)
{
    if (!QFileInfo::exists(Store)) return {};
    return Sqlite3(Store, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND "
                                         "(name LIKE 'BlockBid%' OR name LIKE 'NoPrice%') ORDER BY name;"));
}

// A time as the store writes it: midnight as the bare date.
QString Stamp(kx::TDateTime T)
{
    const QDateTime d = kx::DateTimeToQDateTime(T);
    return d.time() == QTime(0, 0) ? d.date().toString(Qt::ISODate) : d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The listed sendings (other notifications come and go with the window's timers).
int SendingsListed(TPerson& P)
{
    int n = 0;
    P.OnMain([&] {
        kx::TKaloriMarktDataCalc* calc = kx::GetKaloriMarktDataCalc();
        if (!calc || !calc->Data()) return;
        const kx::TKmarktNotifications& list = calc->Data()->Notifications();
        for (int32_t i = 0; i < list.Count(); ++i)
            if (list.Items(i)->TypeGuid() == QLatin1String(kx::KmarktTypeGuids::DayAheadSent)) ++n;
    });
    return n;
}

}  // namespace

KX_JOURNEY_STARTED(TheTradingWindowSendsTheShownDaysBidsByHand)
{
    AcceptDataProtection(P);
    P.WaitToSee(QStringLiteral("KaloriMARKT Started"));
    P.Click(QStringLiteral("Day ahead calculation"));
    P.WaitForWindow(QStringLiteral("KaloriMARKT"));
    P.Choose(QStringLiteral("Table type"), QStringLiteral("Calculated day-ahead Bid"));
    P.Settle();
    QString store;
    P.OnMain([&] { store = QFileInfo(kx::kmarktMainForm->Planning()->CurrentFile()).absolutePath() + "/store.sqlite"; });
    const int before = SendingsListed(P);

    // Cancel: nothing reaches the store, nothing is listed.
    P.Click(QStringLiteral("Send day-ahead bids"));
    P.WaitForWindow(QStringLiteral("Select period to send"));
    P.Click(QStringLiteral("Selected day"));
    P.Click(QStringLiteral("Cancel"));
    P.WaitForWindow(QStringLiteral("KaloriMARKT"));
    P.Settle();
    if (!BidTables(store).isEmpty()) P.Fail(QStringLiteral("Cancel sent: ") + BidTables(store).join(QStringLiteral(", ")));
    if (SendingsListed(P) != before) P.Fail(QStringLiteral("Cancel listed a notification"));

    // "Selected day" and OK: the shown day's bids go to the store.
    P.Click(QStringLiteral("Send day-ahead bids"));
    P.WaitForWindow(QStringLiteral("Select period to send"));
    P.Click(QStringLiteral("Selected day"));
    bool selected = false;
    P.OnMain([&] {
        if (auto* d = qobject_cast<kx::TkMarktSelectSendPeriodForm*>(QApplication::activeModalWidget()))
            selected = d->rbSelectedDay->isChecked() && !d->rbAllDays->isChecked();
    });
    if (!selected) P.Fail(QStringLiteral("\"Selected day\" is not chosen"));
    P.Screenshot(QStringLiteral("select-period-to-send"));
    P.Click(QStringLiteral("Ok"));
    P.WaitToSee(QStringLiteral("Bids send correctly"));
    P.Click(QStringLiteral("OK"));
    P.WaitForWindow(QStringLiteral("KaloriMARKT"));
    P.WaitToSee(QStringLiteral("Day-ahead bids sent"));
    P.Screenshot(QStringLiteral("trading-window-bids-sent"));

    // The shown day's block bids as the run made them, each at the CHP unit's electric
    // power, and nothing of other days.
    QString day;
    QStringList expected;
    P.OnMain([&] {
        kx::TKaloriMarktDataCalc* calc = kx::GetKaloriMarktDataCalc();
        auto* t = kx::kmarktMainForm->gbBids->findChild<kx::TkMarktBidProdTableForm*>();
        if (!calc || calc->TradedUnitCount() == 0 || !t) return;
        const kx::TDateTime d = std::floor(t->TableDate());
        day = kx::DateTimeToQDateTime(d).date().toString(Qt::ISODate);
        const kx::TDayAheadBlockBids& b = calc->GetTradedUnit(0)->CalcDayAheadData.BlockBids();
        for (int32_t i = 0; i < b.Count(); ++i) {
            const auto& f = b.GetItems(i).FData;
            if (f.StartTime < d - 1e-9 || f.StartTime >= d + 1 - 1e-9) continue;
            // As sqlite3 prints them: 15 significant digits.
            expected << Stamp(f.StartTime) + "|" + Stamp(f.EndTime) + "|" + QString::number(f.Price, 'g', 15) + "|" +
                            QString::number(f.Amount, 'g', 15);
        }
    });
    std::fprintf(stderr, "tables: %s\n", qPrintable(BidTables(store).join(QStringLiteral(", "))));
    const QString table = BidTables(store).filter(QStringLiteral("BlockBid")).value(0);
    if (table.isEmpty()) P.Fail(QStringLiteral("no block-bid table in the store"));
    const QStringList rows =
        Sqlite3(store, QStringLiteral("SELECT StartTimeStamp, EndTimeStamp, Price, Amount FROM %1 ORDER BY StartTimeStamp;").arg(table));
    std::fprintf(stderr, "day %s, stored: %s\n", qPrintable(day), qPrintable(rows.join(QStringLiteral("; "))));
    if (expected.isEmpty()) P.Fail(QStringLiteral("the run made no block bids on the shown day"));
    for (const QString& r : rows) {
        if (!r.startsWith(day)) P.Fail(QStringLiteral("a bid outside the shown day: ") + r);
        if (std::abs(r.section(QLatin1Char('|'), 3).toDouble() - kx::examples::dh::ChpElec) > 1e-6)
            P.Fail(QStringLiteral("a block of ") + r);
        // The CHP unit's break-even price against the boiler it displaces.
        namespace dh = kx::examples::dh;
        const double breakEven = (dh::ChpGas - dh::ChpHeat / dh::BoilerEfficiency) * dh::GasPrice / dh::ChpElec;
        if (std::abs(r.section(QLatin1Char('|'), 2, 2).toDouble() - breakEven) > 1e-6)
            P.Fail(QStringLiteral("a block priced ") + r);
    }
    if (rows != expected)
        P.Fail(QStringLiteral("stored %1 for the run's %2").arg(rows.join(", "), expected.join(", ")));
    // A block-bid unit without price-independent production: the day's hourly amounts are
    // all zero, stored at the ends of its 24 hours.
    const QStringList hourly =
        Sqlite3(store, QStringLiteral("SELECT TimeStamp, Value FROM %1 ORDER BY TimeStamp;")
                           .arg(QString(table).replace(QStringLiteral("BlockBid"), QStringLiteral("NoPrice"))));
    bool zero = hourly.size() == 24 && hourly.first().startsWith(day + " 01:00:00|");
    for (const QString& r : hourly) zero = zero && r.section(QLatin1Char('|'), 1) == QLatin1String("0");
    if (!zero) P.Fail(QStringLiteral("the hourly amounts stored: ") + hourly.join(QStringLiteral(", ")));
    if (SendingsListed(P) != before + 1) P.Fail(QStringLiteral("the sending is not among the notifications once"));
    EndProgram(P);
}

KX_JOURNEY_ARGS(TheTradingWindowSendsTheShownDaysBidsByHand)
{
    const QString file = Out + QStringLiteral("/plant.kmpx");
    QFile::remove(file);
    QFile::remove(Out + QStringLiteral("/store.sqlite"));
    const QString error = SaveByDataItems("SaveTradingRunPlant", file);
    if (!error.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(error));
    return {QStringLiteral("-kmarkt"), QStringLiteral("-kmarkttestmode"), QStringLiteral("2025,1,6,9,30"), file};
}
