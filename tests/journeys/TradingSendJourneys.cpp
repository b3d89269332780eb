// Sending bids by hand from the trading window: the district-heating plant whose CHP unit
// is traded on a SQLite store (the run journeys' plant), the trading clock a Monday
// morning before the day-ahead deadline. "Day ahead calculation" fills the bid table,
// "Send day-ahead bids" asks the period: Cancel sends nothing, "Selected day" and OK put
// the shown day's block bids into the store (read back with sqlite3) and list the sending
// among the notifications.
#include "app/ui/KXMainFrm.h"
#include "examples/DistrictHeatingPlant.h"
#include "platform/rtl/DateUtils.h"
#include "tests/journeys/Journey.h"
#include "tests/journeys/PlantComparison.h"
#include "tests/journeys/Steps.h"
#include "tests/support/Sqlite3Cli.h"
#include "trading/DayAheadBlockBids.h"
#include "trading/KaloriMarktDataCalc.h"
#include "trading/KmarktNotifications.h"
#include "trading/ui/BandedGrid.h"
#include "trading/ui/BidEditorForm.h"
#include "trading/ui/BidProdTableForm.h"
#include "trading/ui/KmarktMainForm.h"
#include "trading/ui/SendBidsForms.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTreeView>

#include <cmath>

using namespace kx::journey;
using kx::test::Sqlite3;

namespace {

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
    P.WaitToSee(QStringLiteral("Bids sent correctly"));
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

namespace {

// The global middle of the first shown bid-grid caption that starts with Caption.
QPoint BidCaptionSpot(TPerson& P, const QString& Caption)
{
    QPoint spot;
    P.OnMain([&] {
        auto* t = kx::kmarktMainForm->gbBids->findChild<kx::TkMarktBidProdTableForm*>();
        kx::TBandedGrid* g = t ? t->grBidPlanned : nullptr;
        for (int c = 0; g && c < int(g->Columns.size()); ++c) {
            if (!g->ColumnShown(c) || !g->Columns[size_t(c)].Caption.startsWith(Caption)) continue;
            kx::TBandedHeaderView* h = g->Header();
            spot = h->viewport()->mapToGlobal(
                QPoint(h->sectionViewportPosition(c) + h->sectionSize(c) / 2, h->height() - h->RowHeight() / 2));
            return;
        }
    });
    if (spot.isNull()) P.Fail(QStringLiteral("no shown caption ") + Caption);
    return spot;
}

}  // namespace

// The shipped district-heating example set up for trading as a person does it in the
// trading program's windows: a SQLite store with a bid list, a plan series, the spot
// market's time step, a traded unit of the CHP unit on the store, the schedule's days;
// then the day-ahead run, the bids sent and read back from the store, and a drag in the
// graphical bid editor.
KX_JOURNEY_STARTED(TheExampleIsSetUpForTradingInTheWindowsAndBidsItsBreakEvenPrice)
{
    using namespace kx;
    AcceptDataProtection(P);
    P.WaitToSee(QStringLiteral("KaloriMARKT Started"));
    const QString store = P.OutputDir() + QStringLiteral("/store.sqlite");
    P.Click(QStringLiteral("Kalorimax"));
    // The store provider with its bid list.
    P.ClickRow(QStringLiteral("External conditions"));
    P.RightClickRow(QStringLiteral("Data providers"));
    P.ClickPopupRow(QStringLiteral("Add"));
    P.ClickPopupRow(QStringLiteral("SQLite store"));
    P.DoubleClickRow(QStringLiteral("New SQLite store"));
    P.WaitToSee(QStringLiteral("Store file"));
    P.TypeInto(QStringLiteral("Name:"), QStringLiteral("Store"));
    P.TypeInto(QStringLiteral("Store file:"), store);
    P.TypeInto(QStringLiteral("bid list name"), QStringLiteral("CHP bids"));
    P.Click(QStringLiteral("Add bid list"));
    P.Screenshot(QStringLiteral("sqlite-store-with-bid-list"));
    P.Click(QStringLiteral("OK"));
    // The plan series of the CHP unit: its one line at the period's start locks nothing.
    // (The external conditions stay chosen after the provider's window.)
    if (!P.Sees(QStringLiteral("Data providers"))) P.ClickRow(QStringLiteral("External conditions"));
    P.RightClickRow(QStringLiteral("Time series"));
    P.ClickPopupRow(QStringLiteral("Add new time series"));
    P.WaitToSee(QStringLiteral("Symbol"));
    P.TypeInto(QStringLiteral("Name"), QStringLiteral("CHP plan"));
    P.Click(QStringLiteral("OK"));
    // The spot market trades by the hour.
    P.ClickRow(QStringLiteral("Markets"));
    P.DoubleClickRow(QStringLiteral("Spot market"));
    P.WaitToSee(QStringLiteral("Market time step"));
    P.Choose(QStringLiteral("Market time step"), QStringLiteral("60 Hour"));
    P.Click(QStringLiteral("OK"));
    // The traded unit, added from the "Traded units" row of the category list.
    P.ClickRow(QStringLiteral("Traded units"));
    P.ClickAt(FolderItemList(P), 1, 3);
    P.ClickPopupRow(QStringLiteral("Add new traded unit"));
    P.WaitToSee(QStringLiteral("Energy conversion units"));
    P.TypeInto(QStringLiteral("Name:"), QStringLiteral("CHP unit"));
    P.ClickCell(QStringLiteral("CHP"), QStringLiteral("Use"));
    P.Press(QStringLiteral("space"));
    P.Choose(QStringLiteral("Time series for planned el-production: "), QStringLiteral("CHP plan"));
    P.Choose(QStringLiteral("Item: "), QStringLiteral("CHP bids"));
    P.Screenshot(QStringLiteral("traded-unit-on-the-store"));
    P.Click(QStringLiteral("OK"));
    // The schedule: recalculation every day but Sunday, chosen in the days' list.
    P.Click(QStringLiteral("KaloriMARKT"));
    P.Click(QStringLiteral("Configuration"));
    P.WaitToSee(QStringLiteral("Number of days in optimization:"));
    P.Click(QStringLiteral("Recalculation setup"));
    P.Click(QStringLiteral("Automatic day ahead recalculation"));
    P.DoubleClickCell(QStringLiteral("08:00"), QStringLiteral("Days in week"));
    P.WaitToSee(QStringLiteral("7"));
    for (const char* day : {"All", "1", "2", "3", "4", "5", "6"}) P.Click(QString::fromLatin1(day));
    P.Screenshot(QStringLiteral("schedule-days"));
    P.Press(QStringLiteral("Return"));
    P.Settle();
    QString days;
    P.OnMain([&] {
        TKaloriMarktDataCalc* calc = GetKaloriMarktDataCalc();
        if (calc && calc->Data() && calc->Data()->AutoCalcItems().Count() > 0)
            days = calc->Data()->AutoCalcItems().Items(0).DaysInWeekFilter;
    });
    if (days != QStringLiteral(";1;2;3;4;5;6")) P.Fail(QStringLiteral("the days stored \"%1\"").arg(days));
    P.Click(QStringLiteral("OK"));
    P.WaitForWindow(QStringLiteral("KaloriMARKT"));

    // The day-ahead run: tomorrow's block at the break-even price against the boiler.
    P.Click(QStringLiteral("Day ahead calculation"));
    P.WaitForWindow(QStringLiteral("KaloriMARKT"));
    P.WaitToSee(QStringLiteral("Day-ahead calculation"));
    P.Choose(QStringLiteral("Table type"), QStringLiteral("Calculated day-ahead Bid"));
    P.Settle();
    // The power the CHP unit sells costs its gas less the boiler's gas for the heat it
    // makes in the boiler's place.
    namespace dh = examples::dh;
    const double breakEven = dh::GasPrice * (dh::ChpGas - dh::ChpHeat / dh::BoilerEfficiency) / dh::ChpElec;
    QStringList blocks, wrong;
    QString day;
    QStringList expected;
    P.OnMain([&] {
        TKaloriMarktDataCalc* calc = GetKaloriMarktDataCalc();
        auto* t = kmarktMainForm->gbBids->findChild<TkMarktBidProdTableForm*>();
        if (!calc || calc->TradedUnitCount() == 0 || !t) return;
        TKmTradedUnit* u = calc->GetTradedUnit(0);
        const TDateTime d = std::floor(t->TableDate());
        day = DateTimeToQDateTime(d).date().toString(Qt::ISODate);
        const TDayAheadBlockBids& b = u->CalcDayAheadData.BlockBids();
        for (int32_t i = 0; i < b.Count(); ++i) {
            const auto& f = b.GetItems(i).FData;
            double plan = 0;
            int hours = 0;
            for (TDateTime h = f.StartTime; h < f.EndTime - 1e-9; h += 1.0 / 24, ++hours)
                plan += u->RealizedElProduction.Value(h + 0.5 / 24);
            plan = hours > 0 ? plan / hours : 0;
            const QString text = QStringLiteral("%1-%2 %3 MW at %4").arg(Stamp(f.StartTime), Stamp(f.EndTime))
                                     .arg(f.Amount).arg(f.Price);
            blocks << text;
            if (std::fabs(f.Price - breakEven) > 0.01 || std::fabs(f.Amount - plan) > 1e-6)
                wrong << text + QStringLiteral(" (plan %1 MW)").arg(plan);
            if (f.StartTime >= d - 1e-9 && f.StartTime < d + 1 - 1e-9)
                expected << Stamp(f.StartTime) + "|" + Stamp(f.EndTime) + "|" + QString::number(f.Price, 'g', 17) +
                                "|" + QString::number(f.Amount, 'g', 17);
        }
    });
    std::fprintf(stderr, "break-even %.4f EUR/MWh; blocks: %s\n", breakEven, qPrintable(blocks.join("; ")));
    P.Screenshot(QStringLiteral("trading-window-example-bids"));
    if (blocks.isEmpty()) P.Fail(QStringLiteral("the run made no block bids"));
    if (!wrong.isEmpty()) P.Fail(QStringLiteral("blocks not at %1 with the plan's power: %2").arg(breakEven).arg(wrong.join("; ")));
    if (expected.isEmpty()) P.Fail(QStringLiteral("no block bid on the shown day ") + day);

    // Sent for the shown day and read back with sqlite3: the table's bids.
    P.Click(QStringLiteral("Send day-ahead bids"));
    P.WaitForWindow(QStringLiteral("Select period to send"));
    P.Click(QStringLiteral("Selected day"));
    P.Click(QStringLiteral("Ok"));
    P.WaitToSee(QStringLiteral("Bids sent correctly"));
    P.Click(QStringLiteral("OK"));
    P.WaitForWindow(QStringLiteral("KaloriMARKT"));
    const QString table = BidTables(store).filter(QStringLiteral("BlockBid")).value(0);
    if (table.isEmpty()) P.Fail(QStringLiteral("no block-bid table in the store"));
    const QStringList rows = Sqlite3(
        store, QStringLiteral("SELECT StartTimeStamp, EndTimeStamp, Price, Amount FROM %1 ORDER BY StartTimeStamp;").arg(table));
    // The same starts and ends, prices and amounts to the stored precision.
    bool same = rows.size() == expected.size();
    for (int i = 0; same && i < rows.size(); ++i)
        for (int c = 0; c < 4; ++c) {
            const QString a = rows[i].section(QLatin1Char('|'), c, c), b = expected[i].section(QLatin1Char('|'), c, c);
            same = same && (c < 2 ? a == b : std::fabs(a.toDouble() - b.toDouble()) < 1e-9);
        }
    if (!same) P.Fail(QStringLiteral("stored %1 for the table's %2").arg(rows.join(", "), expected.join(", ")));

    // A drag in the graphical editor stays within the unit's capacity: the unit bid by the
    // hour (its window from the category list), calculated again, the amounts' caption.
    P.Click(QStringLiteral("Kalorimax"));
    P.ClickRow(QStringLiteral("Traded units"));
    P.DoubleClickRow(QStringLiteral("CHP unit"));
    P.WaitToSee(QStringLiteral("Price independent hourly"));
    P.Click(QStringLiteral("Price independent hourly"));
    P.Click(QStringLiteral("OK"));
    P.Click(QStringLiteral("KaloriMARKT"));
    // The configuration's OK lays the bid table out anew for the unit's bid type.
    P.Click(QStringLiteral("Configuration"));
    P.WaitToSee(QStringLiteral("Number of days in optimization:"));
    P.Click(QStringLiteral("OK"));
    P.WaitForWindow(QStringLiteral("KaloriMARKT"));
    P.Click(QStringLiteral("Day ahead calculation"));
    P.WaitForWindow(QStringLiteral("KaloriMARKT"));
    P.Choose(QStringLiteral("Table type"), QStringLiteral("Calculated day-ahead Bid"));
    P.Settle();
    P.ClickAt(BidCaptionSpot(P, QStringLiteral("Price indep.")));
    P.WaitToSee(QStringLiteral("Undo"));
    // An hour of the block sent (the unit at full power), dragged 1 MW down and then far
    // above the unit's power: it stops at the power.
    double hour = -1, before = -1, lowered = -1, raised = -1;
    const QDateTime first =
        QDateTime::fromString(expected.value(0).section(QLatin1Char('|'), 0, 0), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    hour = first.isValid() ? first.time().hour() + 1 : 1;
    const int slot = 2 * int(hour);
    auto amount = [&P, slot] {
        double v = -1;
        P.OnMain([&] {
            auto* e = qobject_cast<TRedigerTilbudGrafiskForm*>(QApplication::activeModalWidget());
            if (e && !e->FAreas.empty()) v = e->FAreas[0].Value[size_t(slot)];
        });
        return v;
    };
    auto spot = [&P](double Hours, double Value) {
        QPoint at;
        P.OnMain([&] {
            auto* e = qobject_cast<TRedigerTilbudGrafiskForm*>(QApplication::activeModalWidget());
            if (e) at = e->Charts[1]->mapToGlobal(e->Charts[1]->PointOf(Hours, Value));
        });
        if (at.isNull()) P.Fail(QStringLiteral("no amount chart in the editor"));
        return at;
    };
    before = amount();
    P.Drag(spot(hour + 0.5, before), spot(hour + 0.5, before - 1));
    lowered = amount();
    P.Drag(spot(hour + 0.5, lowered), spot(hour + 0.5, lowered + 3 * dh::ChpElec));
    raised = amount();
    P.Screenshot(QStringLiteral("graphical-bid-editor-at-capacity"));
    std::fprintf(stderr, "hour %g: %.4f, lowered %.4f, raised %.4f MW\n", hour, before, lowered, raised);
    if (!(lowered < before - 0.5)) P.Fail(QStringLiteral("the drag down left %1 MW").arg(lowered));
    if (raised > dh::ChpElec + 1e-4 || raised < dh::ChpElec - 0.1)
        P.Fail(QStringLiteral("dragged up to %1 MW, the unit's power is %2 MW").arg(raised).arg(dh::ChpElec));
    P.Click(QStringLiteral("Cancel"));
    P.WaitForWindow(QStringLiteral("KaloriMARKT"));
    EndProgram(P);
}

KX_JOURNEY_ARGS(TheExampleIsSetUpForTradingInTheWindowsAndBidsItsBreakEvenPrice)
{
    QFile::remove(Out + QStringLiteral("/store.sqlite"));
    return {QStringLiteral("-kmarkt"), QStringLiteral("-kmarkttestmode"), QStringLiteral("2025,1,6,9,30"),
            ExampleCopyIn(Out, QStringLiteral("DistrictHeating.kxpx"))};
}
