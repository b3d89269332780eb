// The trading program's calculations as a person starts them: the district-heating plant
// whose CHP unit is traded on a SQLite store, the trading clock a Monday morning. "Day
// ahead calculation" fills the bid table, "Regulating market calculation" asks its hours
// and kinds; in the bids panel the planned production is typed, a block bid split in the
// block-bid list and the hourly amounts dragged in the graphical editor.
#include "examples/DistrictHeatingPlant.h"
#include "examples/Examples.h"
#include "examples/PlantBuilding.h"
#include "providers/files/DataProviderQelStoreSqlite.h"
#include "sites/MarketsCalc.h"
#include "sites/PriorityPeriods.h"
#include "sites/StrategyData.h"
#include "tests/journeys/Journey.h"
#include "tests/journeys/PlantComparison.h"
#include "tests/journeys/Steps.h"
#include "tests/trading_ui/TradingProjectFixture.h"
#include "trading/DayAheadBlockBids.h"
#include "trading/KaloriMarktDataCalc.h"
#include "trading/ui/BandedGrid.h"
#include "trading/ui/BidEditorForm.h"
#include "trading/ui/BidProdTableForm.h"
#include "trading/ui/KmarktMainForm.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>

using namespace kx::journey;

namespace {

// TDateTime counts days, so an hour is 1/24. The checks below ask for values at half past, such as
// 11.5 * OneHourT for 11:30, so that rounding in 1/24 cannot push a lookup over an hour boundary
// into the neighbouring hour.
constexpr double OneHourT = 1.0 / 24.0;
// The plan series starts here and the regulating results are read from this day. The trading clock
// in the KX_JOURNEY_ARGS blocks is a separate literal, 2025,1,6,9,30, and has to stay on the same
// date.
const kx::TDateTime MondayT = kx::EncodeDate(kx::examples::dh::Year, 1, 6);

// The plant with its store, the CHP unit traded on a SQLite store (block bids) with a
// plan of today: off up to 12:00, full power from 12:00 to 13:00.
int SaveTradingRunPlant(const QString& File)
{
    // Made absolute because both the project and store.sqlite beside it are named from this path,
    // which keeps them independent of the working directory.
    const QString file = QFileInfo(File).absoluteFilePath();
    QString error;
    // The lambda answers 3 when the trading node is not found, 1 when the save fails and 0 when
    // the project is written. Error text comes back separately in error.
    const int rc = kx::examples::RunWithMainWindow(
        [&](kx::TKXMainForm& Form) {
            using namespace kx;
            TKVMain& alt = *KVMainList().Items(0);
            examples::TDistrictHeatingOptions o;
            o.WithStore = true;
            examples::BuildDistrictHeatingPlant(alt, o);
            SetCurrentKVMain(&alt);
            examples::DefaultStrategy(alt).SetOptiDaysAhead(2);
            TKVSubData& providers = examples::ExtCondGroup(alt, "TDataProviderBaseBaseData");
            auto& store = examples::NewItem<TDataProviderQelStoreSqlite>(alt, providers, 0, "TDataProviderQelStoreSqlite",
                                                                       QStringLiteral("Store"));
            store.SetFilename(QFileInfo(file).absolutePath() + QStringLiteral("/store.sqlite"));
            // The register is updated twice: here with the plant and store in place, before the
            // trading node and production units are looked up, and again once the traded unit has
            // its links.
            alt.RootDataRegister().UpdateInternalData(0, 0);
            TKVSubData* folder = kx::test::TradingNodeOf(alt, "TKmTradedUnitSubData");
            if (!folder) return 3;
            auto& unit = examples::NewItem<TKmTradedUnit>(alt, *folder, 0, "TKmTradedUnit", QStringLiteral("CHP unit"));
            TEnergyPlantCalc& pc = *GetEnergyPlantCalc();
            // The CHP unit is found by its data name, so its position in the plant does not
            // matter. Without a match the traded unit stays empty and the project is still saved.
            for (int32_t i = 0; i < pc.ProductionUnitCount(); ++i)
                if (pc.GetProdUnit(i)->GetDataName() == examples::dh::Chp)
                    unit.IncludeKaloUnit(true, pc.GetProdUnit(i)->UniqueID());
            unit.SetDayAheadProvider(store.UniqueID());
            unit.SetDayAheadBidType(kmDABBlockBids);
            // One value an hour from Monday 00:00: indices 0 to 11 are zero and index 12, the hour
            // 12:00-13:00, is full power. That gives the regulating journey one hour where the
            // unit can only go up (11:00) and one where it can go down (12:00).
            std::vector<double> plan(13, 0.0);
            plan[12] = examples::dh::ChpElec;
            TExtCondWeather& planned = examples::AddHourlySeries(alt, MondayT, QStringLiteral("CHP plan"),
                                                                 QStringLiteral("CHPPLAN"), QString(), plan);
            unit.SetTSPlannedElProd(planned.UniqueID());
            alt.RootDataRegister().UpdateInternalData(0, 0);
            // The spot market trades by the hour (a market without its interval stops
            // every calculation).
            GetMarketsCalc()->GetData(mmtWholesale, 0)->SetTimeIntervalOfMarketMinutes(60);
            // SaveProject is given no path, so the current file has to be set before it.
            Form.SetCurrentFile(file);
            return Form.SaveProject(false) ? 0 : 1;
        },
        error);
    if (!error.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(error));
    return rc;
}

// Exit code 2 means the file argument is missing, distinct from the 1 and 3 of the save itself.
KX_TEST_CHILD(SaveTradingRunPlant) { return args.isEmpty() ? 2 : SaveTradingRunPlant(args[0]); }

// Null while there is no calculation object or it holds no traded unit. The saved project has a
// single traded unit, so index 0 is the CHP unit. Call it inside P.OnMain, as the journeys do,
// since it reads the running program's data.
kx::TKmTradedUnit* TradedUnit()
{
    kx::TKaloriMarktDataCalc* calc = kx::GetKaloriMarktDataCalc();
    return calc && calc->TradedUnitCount() > 0 ? calc->GetTradedUnit(0) : nullptr;
}

// Searches the bids group box afresh at each call instead of keeping a pointer, and gives null
// when the window, the box or the table is absent. It touches widgets, so it also belongs inside
// P.OnMain.
kx::TkMarktBidProdTableForm* Table()
{
    if (!kx::kmarktMainForm || !kx::kmarktMainForm->gbBids) return nullptr;
    return kx::kmarktMainForm->gbBids->findChild<kx::TkMarktBidProdTableForm*>();
}

// The global middle of the first shown bid-grid caption Caption (under a shown band).
QPoint CaptionSpot(TPerson& P, const QString& Caption)
{
    // A default QPoint is null, which serves as "not found". The returns in the lambda leave only
    // the lambda, so a missing table and a missing caption both end at the check below.
    QPoint spot;
    P.OnMain([&] {
        kx::TkMarktBidProdTableForm* t = Table();
        if (!t) return;
        kx::TBandedGrid* g = t->grBidPlanned;
        for (int c = 0; c < int(g->Columns.size()); ++c) {
            // The start of the caption is enough here, whereas BandSpot compares the whole text.
            // Hidden columns are passed over because they have no place on the screen to click.
            if (!g->ColumnShown(c) || !g->Columns[size_t(c)].Caption.startsWith(Caption)) continue;
            kx::TBandedHeaderView* h = g->Header();
            const int x = h->sectionViewportPosition(c) + h->sectionSize(c) / 2;
            // Column captions are taken to be in the lowest header row: with a header 60 pixels
            // high and rows of 20, y is 50, the middle of the bottom row.
            const int y = h->height() - h->RowHeight() / 2;
            spot = h->viewport()->mapToGlobal(QPoint(x, y));
            return;
        }
    });
    if (spot.isNull()) P.Fail(QStringLiteral("no shown caption ") + Caption);
    return spot;
}

// The middle of a shown band's caption (the first band of that caption).
QPoint BandSpot(TPerson& P, const QString& Caption)
{
    QPoint spot;
    P.OnMain([&] {
        kx::TkMarktBidProdTableForm* t = Table();
        if (!t) return;
        kx::TBandedGrid* g = t->grBidPlanned;
        for (int b = 0; b < int(g->Bands.size()); ++b) {
            if (!g->BandShown(b) || g->Bands[size_t(b)].Caption != Caption) continue;
            kx::TBandedHeaderView* h = g->Header();
            // The band's rectangle is relative to the header's viewport, while P.ClickAt is given
            // global points, hence the mapping.
            spot = h->viewport()->mapToGlobal(h->BandRect(b).center());
            return;
        }
    });
    if (spot.isNull()) P.Fail(QStringLiteral("no shown band ") + Caption);
    return spot;
}

}  // namespace

KX_JOURNEY_STARTED(TheTradingProgramCalculatesDayAheadAndRegulatingBids)
{
    AcceptDataProtection(P);
    P.WaitToSee(QStringLiteral("KaloriMARKT Started"));
    // The first showing's run has calculated already; the button calculates again.
    P.Click(QStringLiteral("Day ahead calculation"));
    P.WaitForWindow(QStringLiteral("KaloriMARKT"));
    P.Choose(QStringLiteral("Table type"), QStringLiteral("Calculated day-ahead Bid"));
    P.Settle();
    // The table shows the run's hourly amounts: the CHP unit's power over the free hours.
    double shown = 0, blocks = 0;
    // Absolute values are summed so that amounts of opposite sign cannot cancel to zero. The first
    // two columns and hidden ones are left out, and a cell that holds no number adds 0. Without a
    // table the sum stays 0 and the check below fails.
    P.OnMain([&] {
        kx::TkMarktBidProdTableForm* t = Table();
        if (!t) return;
        kx::TBandedGrid* g = t->grBidPlanned;
        for (int c = 2; c < int(g->Columns.size()); ++c)
            if (g->ColumnShown(c))
                for (int r = 0; r < t->GridDataSource()->GetRecordCount(); ++r)
                    shown += std::fabs(t->GridDataSource()->GetValue(r, c).toDouble());
        if (kx::TKmTradedUnit* u = TradedUnit()) blocks = u->CalcDayAheadData.BlockBids().Count();
    });
    // Written as !(shown > 0) so that a NaN fails as well; shown <= 0 would let it through.
    if (!(shown > 0)) P.Fail(QStringLiteral("the bid table shows no calculated bids"));
    if (!(blocks > 0)) P.Fail(QStringLiteral("the run made no block bids"));
    P.Screenshot(QStringLiteral("trading-window-calculated-bids"));

    // The regulating run over the hours with planned production, both kinds.
    P.Click(QStringLiteral("Regulating market calculation"));
    P.WaitForWindow(QStringLiteral("Calculate regulating bids setup"));
    P.Click(QStringLiteral("All hours with planned production"));
    // A click toggles the box, so it is made only when the box is unticked; otherwise it would
    // switch the kind off.
    if (!P.IsTicked(QStringLiteral("Upwards regulation"))) P.Click(QStringLiteral("Upwards regulation"));
    if (!P.IsTicked(QStringLiteral("Downwards regulation"))) P.Click(QStringLiteral("Downwards regulation"));
    P.Screenshot(QStringLiteral("regulating-setup-dialog"));
    P.Click(QStringLiteral("Ok"));
    P.WaitForWindow(QStringLiteral("KaloriMARKT"));
    P.WaitToSee(QStringLiteral("Regulating calculation"));
    // Both start with the sign that fails, so a missing traded unit is reported by the checks
    // instead of passing. Downward amounts are negative.
    double up11 = -1, down12 = 1;
    P.OnMain([&] {
        if (kx::TKmTradedUnit* u = TradedUnit()) {
            up11 = u->CalcRegUpData.Amount().Value(MondayT + 11.5 * OneHourT);
            down12 = u->CalcRegDownData.Amount().Value(MondayT + 12.5 * OneHourT);
        }
    });
    std::fprintf(stderr, "regulating: up at 11:00 %.4f MW, down at 12:00 %.4f MW\n", up11, down12);
    if (!(up11 > 0)) P.Fail(QStringLiteral("no upward regulating amount at 11:00"));
    // Planned at full power at 12:00, the unit can go off: its whole power downward.
    if (!(down12 < 0)) P.Fail(QStringLiteral("no downward regulating amount at 12:00"));
    P.Choose(QStringLiteral("Table type"), QStringLiteral("Calculated regulating bids"));
    P.Screenshot(QStringLiteral("trading-window-regulating-bids"));
    EndProgram(P);
}

KX_JOURNEY_ARGS(TheTradingProgramCalculatesDayAheadAndRegulatingBids)
{
    const QString file = Out + QStringLiteral("/plant.kmpx");
    // An older project is removed first, so that a failed save cannot leave the program opening a
    // plant from an earlier run. A save error is only printed here; the arguments are returned
    // either way.
    QFile::remove(file);
    const QString error = SaveByDataItems("SaveTradingRunPlant", file);
    if (!error.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(error));
    return {QStringLiteral("-kmarkt"), QStringLiteral("-kmarkttestmode"), QStringLiteral("2025,1,6,9,30"), file};
}

// The parts build on one another: the block made 18-24 and split at 21 supplies the 19-20 amount
// that the graphical editor then shows, drags and stores. Changing the block's hours means
// changing the editor's hour too.
KX_JOURNEY_STARTED(TheBidsPanelTakesAPlanASplitBlockAndDraggedAmounts)
{
    AcceptDataProtection(P);
    P.WaitToSee(QStringLiteral("KaloriMARKT Started"));
    // The planned production typed into the table day's 14-15.
    P.Choose(QStringLiteral("Table type"), QStringLiteral("Planned production"));
    P.DoubleClickCell(QStringLiteral("14-15"), QStringLiteral("Planned [MW]"));
    // Selecting all first makes the typed number replace the cell's old content instead of joining
    // it.
    P.Press(QStringLiteral("Ctrl+A"));
    P.Type(QStringLiteral("4.5"));
    P.Press(QStringLiteral("Return"));
    P.Settle();
    double plan = -1;
    P.OnMain([&] {
        kx::TKmTradedUnit* u = TradedUnit();
        kx::TExtCondCalc* ext = kx::GetExtCondCalc();
        kx::TExtCondWeather* w = u && ext ? ext->GetWeatherUID(u->FData.TSPlannedElProd) : nullptr;
        kx::TkMarktBidProdTableForm* t = Table();
        // Read from the time series the unit refers to, not from the grid, so the check proves
        // that the typed value was stored. The floor drops the time of day from the table's date;
        // adding 14.5 hours gives 14:30, inside the row 14-15.
        if (w && t) plan = w->WeatherData().Value(std::floor(t->TableDate()) + 14.5 * OneHourT);
    });
    if (std::fabs(plan - 4.5) > 1e-9) P.Fail(QStringLiteral("the planned production at 14-15 is %1").arg(plan));

    // The block-bid list of a "Block bid" caption: the day's block made 18-24 and split
    // at 21.
    P.Choose(QStringLiteral("Table type"), QStringLiteral("Calculated day-ahead Bid"));
    P.Settle();
    P.ClickAt(CaptionSpot(P, QStringLiteral("Block bid")));
    P.WaitToSee(QStringLiteral("Auto split all"));
    // The row is found by its text 24, the block's end; typing 18 as the start makes the block
    // 18-24.
    P.DoubleClickCell(QStringLiteral("24"), QStringLiteral("Start time"));
    P.Press(QStringLiteral("Ctrl+A"));
    P.Type(QStringLiteral("18"));
    P.Press(QStringLiteral("Enter"));
    P.Settle();
    P.Screenshot(QStringLiteral("block-bid-list"));
    P.Click(QStringLiteral("Split"));
    P.WaitForWindow(QStringLiteral("Block bid split"));
    // 21 is halfway between 18 and 24. The journey accepts the offered hour without typing one, so
    // the blocks expected further down rest on this value.
    if (P.FieldText(QStringLiteral("Split at: ")) != QStringLiteral("21"))
        P.Fail(QStringLiteral("the split dialog offers ") + P.FieldText(QStringLiteral("Split at: ")));
    P.Click(QStringLiteral("Ok"));
    P.WaitToSee(QStringLiteral("Auto split all"));
    // The first Ok closed the split dialog and returned to the list; this one closes the list, and
    // the blocks are read once the main window is back.
    P.Click(QStringLiteral("Ok"));
    P.WaitForWindow(QStringLiteral("KaloriMARKT"));
    QStringList blocks;
    P.OnMain([&] {
        kx::TKmTradedUnit* u = TradedUnit();
        if (!u) return;
        const kx::TDayAheadBlockBids& b = u->CalcDayAheadData.BlockBids();
        // Each block is written as day and hour of both ends. The one ending at midnight reads "7
        // 21-8 00", since its end already belongs to the 8th. The check looks for the two halves
        // in any order and allows other blocks beside them.
        for (int32_t i = 0; i < b.Count(); ++i)
            blocks << kx::FormatDateTime(QStringLiteral("d hh"), b.GetItems(i).FData.StartTime) + QLatin1Char('-') +
                          kx::FormatDateTime(QStringLiteral("d hh"), b.GetItems(i).FData.EndTime);
    });
    if (!blocks.contains(QStringLiteral("7 18-7 21")) || !blocks.contains(QStringLiteral("7 21-8 00")))
        P.Fail(QStringLiteral("the blocks after the split: ") + blocks.join(QStringLiteral(", ")));

    // The unit bids blocks only (no amount column): its calculated band's caption asks
    // the question and opens the graphical editor; a drag, Undo, OK.
    P.ClickAt(BandSpot(P, QStringLiteral("Calculated day-ahead Bid")));
    P.WaitToSee(QStringLiteral("Editing will remove all block bids. Continue?"));
    P.Click(QStringLiteral("Yes"));
    P.WaitToSee(QStringLiteral("Undo"));
    // The amount of 19-20 (inside the split block) dragged one MW down, then undone.
    QPoint from, to;
    double before = -1, dragged = -1, undone = -1;
    // Gives the 19-20 amount of the open editor: the values run two to the hour, so 19:00 is index
    // 2 * 19 = 38. The answer is -1 when the active modal window is not the editor or it has no
    // areas.
    const auto amount14 = [] {
        auto* e = qobject_cast<kx::TRedigerTilbudGrafiskForm*>(QApplication::activeModalWidget());
        return e && !e->FAreas.empty() ? e->FAreas[0].Value[38] : -1.0;
    };
    P.OnMain([&] {
        auto* e = qobject_cast<kx::TRedigerTilbudGrafiskForm*>(QApplication::activeModalWidget());
        if (!e || e->FAreas.empty()) return;
        before = e->FAreas[0].Value[38];
        kx::TBidChartView* c = e->Charts[1];
        // Both points lie at 19.5, the middle of the hour, so the drag is purely vertical and
        // stays clear of the neighbouring hours. They are taken from the chart's own scale and
        // mapped to global positions for P.Drag.
        from = c->mapToGlobal(c->PointOf(19.5, before));
        to = c->mapToGlobal(c->PointOf(19.5, before - 1));
    });
    if (from.isNull()) P.Fail(QStringLiteral("no amount chart in the editor"));
    P.Drag(from, to);
    P.OnMain([&] { dragged = amount14(); });
    P.Screenshot(QStringLiteral("graphical-bid-editor"));
    // Mouse positions are whole pixels, so the drag need not land exactly one MW lower; a change
    // above 0.05 is enough. Undo, by contrast, has to restore the old amount to within 1e-6.
    if (!(std::fabs(dragged - before) > 0.05)) P.Fail(QStringLiteral("the drag left 19-20 at %1").arg(dragged));
    P.Click(QStringLiteral("Undo"));
    P.OnMain([&] { undone = amount14(); });
    if (std::fabs(undone - before) > 1e-6) P.Fail(QStringLiteral("Undo gave %1 for %2").arg(undone).arg(before));
    P.Click(QStringLiteral("Ok"));
    P.WaitForWindow(QStringLiteral("KaloriMARKT"));
    P.Settle();
    // OK: the day's blocks are hourly amounts now, 19-20 as it was before the drag.
    int dayBlocks = -1;
    double hourly = -1;
    P.OnMain([&] {
        kx::TKmTradedUnit* u = TradedUnit();
        kx::TkMarktBidProdTableForm* t = Table();
        if (!u || !t) return;
        const kx::TDateTime day = std::floor(t->TableDate());
        dayBlocks = 0;
        const kx::TDayAheadBlockBids& b = u->CalcDayAheadData.BlockBids();
        // Counts starts from midnight up to, but not including, the next midnight. The 1e-9 of a
        // day, under 0.1 ms, absorbs rounding: a block starting at 00:00 counts for its own day
        // and one starting at the next 00:00 does not. The two split halves would give 2 here had
        // they remained.
        for (int32_t i = 0; i < b.Count(); ++i)
            if (b.GetItems(i).FData.StartTime >= day - 1e-9 && b.GetItems(i).FData.StartTime < day + 1 - 1e-9) ++dayBlocks;
        hourly = u->CalcDayAheadData.HourlyBids().Amount().Value(day + 19.5 * OneHourT);
    });
    if (dayBlocks != 0) P.Fail(QStringLiteral("%1 block bids left on the day").arg(dayBlocks));
    if (std::fabs(hourly - before) > 1e-6) P.Fail(QStringLiteral("19-20 stored as %1 for %2").arg(hourly).arg(before));
    P.Screenshot(QStringLiteral("trading-window-bids-panel"));
    EndProgram(P);
}

KX_JOURNEY_ARGS(TheBidsPanelTakesAPlanASplitBlockAndDraggedAmounts)
{
    const QString file = Out + QStringLiteral("/plant.kmpx");
    QFile::remove(file);
    // Uses the same saved plant as the regulating journey but saves it anew, so edits made in one
    // journey do not reach the other.
    const QString error = SaveByDataItems("SaveTradingRunPlant", file);
    if (!error.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(error));
    return {QStringLiteral("-kmarkt"), QStringLiteral("-kmarkttestmode"), QStringLiteral("2025,1,6,9,30"), file};
}
