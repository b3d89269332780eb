/*
 * Turns the results of a finished run into log records and warning lines, and collects notes while
 * the run is still going. StartCalculationNotes opens a process-wide note slot for one project,
 * AddCalculationNote appends to it from whatever thread calls, and RunCalculationSummary closes it
 * and merges the notes into the project's log. The summary first fills the log from the per-period
 * list, then generates the export texts, then adds the warnings to the project, and empties the
 * list last. Program data is reached through the hooks of TCalcSummaryServices, with a default for
 * a hook that is not set. ProgramCalcSummaryServices supplies the hooks that read the current
 * alternative.
 */
#include "calcrun/CalcSummary.h"

#include "document/KVMain.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "economy/EcoAnnualReport.h"
#include "economy/EcoDataCalc.h"
#include "economy/EconomyData.h"
#include "economy/EconomyServices.h"
#include "foundation/KXEventMessagelog.h"
#include "platform/rtl/NumFormat.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/MarketsCalc.h"
#include "sites/PriorityPeriods.h"
#include "sites/SitesDataCalc.h"
#include "solvers/SolverCalc.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "formula/KVCTimeValue.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <mutex>

namespace kx {

namespace {

// An empty text gives an empty list: split returns one empty part for it, and removeAll drops that
// part because a null QString compares equal to an empty one.
QStringList SummaryLines(const std::string& Text, QChar Sep)
{
    QStringList Parts = QString::fromStdString(Text).split(Sep);
    Parts.removeAll(QString());
    return Parts;
}

// The notes of the run in progress: its project identification's warnings, open from
// the run's start until its summary takes them.
struct TRunNotes {
    // Guards PID and also the project's warning log list while PID is set, since calculation
    // threads append to that list through AddCalculationNote.
    std::mutex Lock;
    // Not owned. The project must outlive the span between StartCalculationNotes and the summary,
    // because notes are written through this pointer.
    TProjectID* PID = nullptr;
};
TRunNotes& RunNotes()
{
    // Built on first use, which C++ guarantees to happen once even when several threads arrive
    // together.
    static TRunNotes notes;
    return notes;
}

// The default is an ordinary argument, so it is evaluated even when the hook is set and its value
// is then unused.
template <class F> auto SummaryAsk(const F& Hook, decltype(Hook()) Default)
{
    return Hook ? Hook() : Default;
}

// The intervals of one missing demand; consecutive periods join into one.
struct TMissDemandGroup {
    TMissDemandItem Key;
    std::vector<std::pair<TDateTime, TDateTime>> Intervals;
    double OutflowNotMet = 0;  // MWh of a store's outflow, over the periods
};

// Groups the misses by demand first and writes the lines afterwards, so one demand's intervals
// stand together. With a heat demand missed in the periods 1-2 Jan and 2-3 Jan, the second start
// equals the first end and a single line for 1-3 Jan results. List has to be in time order for
// this joining to work.
void AddMissingDemandWarnings(TProjectID& PID, const std::vector<TMilpCalcRes>& List, int32_t SiteCount)
{
    std::vector<TMissDemandGroup> Groups;  // in the order the demands first appear
    for (const TMilpCalcRes& R : List)
        for (const TMissDemandItem& Item : R.WarnMissDemand) {
            // An entry such as a lone ";" survives the text splitting with both names empty; it
            // names no demand and is dropped here.
            if (Item.Carrier.isEmpty() && Item.Site.isEmpty())
                continue;
            auto G = std::find_if(Groups.begin(), Groups.end(),
                                  [&](const TMissDemandGroup& X) { return X.Key.SameDemand(Item); });
            if (G == Groups.end()) {
                Groups.push_back({Item, {}, 0.0});
                // push_back may move the vector's storage, which invalidates the iterator from the
                // search, so it is fetched again.
                G = Groups.end() - 1;
            }
            G->OutflowNotMet += Item.OutflowNotMet;
            // The steps that missed it where the calculation knows them, else the period.
            const bool steps = Item.From > 0 && Item.To > Item.From;
            // With From left at 0, or To not after From, the whole period stands in for the steps.
            // The joining below compares these times for exact equality, so neighbouring intervals
            // must share the same boundary value.
            const TDateTime from = steps ? Item.From : R.DT, to = steps ? Item.To : R.DTTo;
            // A demand named twice in one period counts once.
            if (!G->Intervals.empty() && G->Intervals.back().second == from)
                G->Intervals.back().second = to;
            else if (G->Intervals.empty() || G->Intervals.back().second != to)
                G->Intervals.emplace_back(from, to);
        }
    // The same lines are the test calculation's account of the demand not met.
    QStringList Lines;
    for (const TMissDemandGroup& G : Groups)
        for (const auto& [From, To] : G.Intervals) {
            // With a single site its name would add nothing, so the site appears from two sites
            // on, and then just for demands that carry one.
            if (SiteCount >= 2 && !G.Key.Site.isEmpty())
                Lines << Format(QStringLiteral("%s demand not met in %s for period: %s - %s"),
                                {G.Key.Carrier, G.Key.Site, DateTimeToStr(From), DateTimeToStr(To)});
            else
                Lines << Format(QStringLiteral("%s demand not met for period: %s - %s"),
                                {G.Key.Carrier, DateTimeToStr(From), DateTimeToStr(To)});
            PID.WarninglistAdd(Lines.back());
        }
    // A store's outflow that nothing served, by its amount: the lines above give only when.
    for (const TMissDemandGroup& G : Groups)
        if (G.OutflowNotMet >= 0.05) {
            // Amounts under 0.05 MWh do not get here, as they would print as 0.0 with this
            // one-decimal format.
            Lines << Format(QStringLiteral("%s: %s MWh of its outflow not served"),
                            {G.Key.Carrier, FormatFloat(QStringLiteral("#,##0.0"), G.OutflowNotMet)});
            PID.WarninglistAdd(Lines.back());
        }
    // Assigned even when no line was made, so a run that meets its demands clears the text left by
    // an earlier one.
    PID.QTDemandNotMetWarningStr = Lines.join(QLatin1Char('\n'));
}

// The end contents are shown to 0.1 MWh: a store whose content is off by less than that
// (a rounding of the solve) would ask for "0.0 MWh, the wanted content 0.0 MWh" at every
// calculation. A store without the amounts is named as the collation found it.
std::vector<TStorageContentItem> ShownStorageContent(const std::vector<TStorageContentItem>& Items)
{
    // The test compares the formatted text, so it rounds exactly as the warning does: contents of
    // 10.04 and 10.00 differ by "0.0" and are dropped, 10.06 and 10.00 differ by "0.1" and are
    // kept.
    std::vector<TStorageContentItem> shown;
    for (const TStorageContentItem& S : Items)
        if (!S.Known || FormatFloat(QStringLiteral("0.0"), std::abs(S.Content - S.Wanted)) != QStringLiteral("0.0"))
            shown.push_back(S);
    return shown;
}

// Applies the same filter as the log records in RunCalculationSummary, so the warning list and the
// log name the same stores. Change the rule in ShownStorageContent, not here.
void AddStorageContentWarnings(TProjectID& PID, const std::vector<TMilpCalcRes>& List)
{
    for (const TMilpCalcRes& R : List)
        for (const TStorageContentItem& S : ShownStorageContent(R.WarnStorageContent))
            if (S.Known)
                PID.WarninglistAdd(Format(
                    QStringLiteral("%s in %s: The content on %s is %s MWh, the wanted content %s MWh (%s MWh %s)"),
                    {S.Storage, S.Site, DateTimeToStr(R.DTTo), FormatFloat(QStringLiteral("0.0"), S.Content),
                     FormatFloat(QStringLiteral("0.0"), S.Wanted),
                     FormatFloat(QStringLiteral("0.0"), std::abs(S.Content - S.Wanted)),
                     S.Content < S.Wanted ? QStringLiteral("less") : QStringLiteral("more")}));
            else
                PID.WarninglistAdd(Format(QStringLiteral("%s in %s: The content on %s differs from the wanted content"),
                                          {S.Storage, S.Site, DateTimeToStr(R.DTTo)}));
}

}  // namespace

std::vector<TMissDemandItem> SplitMissDemandText(const std::string& Text)
{
    std::vector<TMissDemandItem> Items;
    for (const QString& Line : SummaryLines(Text, QLatin1Char('\n'))) {
        // The first semicolon divides the line: "Heat;North" gives carrier Heat and site North,
        // "Heat" gives an empty site, and further semicolons stay in the site's name.
        const qsizetype Semi = Line.indexOf(QLatin1Char(';'));
        if (Semi < 0)
            Items.push_back({Line, QString()});
        else
            Items.push_back({Line.left(Semi), Line.mid(Semi + 1)});
    }
    return Items;
}

QStringList SplitProdNotPossibleText(const std::string& Text) { return SummaryLines(Text, QLatin1Char('\n')); }

// The separators swap roles compared with the missing demands: the semicolon parts the entries and
// the line feed parts the names. "Tank 1\nNorth;Tank 2\nSouth" gives two stores, each with its
// site.
std::vector<TStorageContentItem> SplitStorageContentText(const std::string& Text)
{
    std::vector<TStorageContentItem> Items;
    for (const QString& Entry : SummaryLines(Text, QLatin1Char(';'))) {
        const qsizetype Lf = Entry.indexOf(QLatin1Char('\n'));
        Items.push_back(Lf < 0 ? TStorageContentItem{Entry, QString()}
                               : TStorageContentItem{Entry.left(Lf), Entry.mid(Lf + 1)});
    }
    return Items;
}

// Markets and the periods' vectors are matched by position alone, so Markets must be in the order
// in which the step counts were recorded. With 3 steps in one period and 2 in another, a market
// gets one warning with 5 steps.
std::vector<TSimulMarketWarning> CollectSimulMarketWarnings(const std::vector<TMilpCalcRes>& List,
                                                            const std::vector<TCalcSummaryMarket>& Markets)
{
    std::vector<TSimulMarketWarning> Result;
    for (size_t M = 0; M < Markets.size(); ++M) {
        if (Markets[M].PreventSimultaneousOperation)
            continue;
        TSimulMarketWarning W;
        W.MarketName = Markets[M].Name;
        // A separate flag, because the initial FirstDt could not be told from a real date in the
        // comparison below.
        bool HaveFirst = false;
        for (const TMilpCalcRes& R : List) {
            // A period may hold fewer entries than there are markets, or none; the size test must
            // come before the index is used.
            if (M >= R.SimulMarketSteps.size() || R.SimulMarketSteps[M] < 1)
                continue;
            W.Steps += R.SimulMarketSteps[M];
            // The dates have their own size test: steps without a date still count, they just do
            // not move FirstDt.
            if (M < R.SimulMarketFirstDt.size() && (!HaveFirst || R.SimulMarketFirstDt[M] < W.FirstDt)) {
                W.FirstDt = R.SimulMarketFirstDt[M];
                HaveFirst = true;
            }
        }
        if (W.Steps >= 1)
            Result.push_back(W);
    }
    return Result;
}

void AddSimulMarketWarnings(TProjectID& PID, const std::vector<TSimulMarketWarning>& Warnings)
{
    for (const TSimulMarketWarning& W : Warnings)
        PID.WarninglistAdd(Format(QStringLiteral("%s: Simultaneous import and export in %d time step(s), first on %s. "
                                                 "Consider enabling 'Prevent simultaneous market import-export' on "
                                                 "the market"),
                                  {W.MarketName, W.Steps, DateTimeToStr(W.FirstDt)}));
}

// Compares what the solver optimised with what the economy booked. With an objective of 100000, a
// result of 99000, a gap of 0.5% and 12 periods, 500 + 0.1 + 0.12 = 500.22 is allowed, so the
// difference of 1000 is reported. Log must already hold its objective figures and StrategyResult.
void AddObjectiveResultWarning(TProjectID& PID, const std::vector<TMilpCalcRes>& List, const TCalculationLog& Log)
{
    // Over like terms: without the objective's extra days, which the result leaves to the
    // next period.
    if (!std::isfinite(Log.StrategyResult) || List.empty()) return;
    // The widest gap among the periods is applied to the whole sum, which keeps the check on the
    // tolerant side.
    double Gap = 0;  // percent
    for (const TMilpCalcRes& R : List) Gap = std::max(Gap, R.ResultGap);
    const double Objective = Log.ObjectiveOfResultDays();
    const double Difference = Objective - Log.StrategyResult;
    // The solver's gap of the objective, and a cent per period for the rounding.
    const double Allowed = Gap / 100 * std::max(std::abs(Objective), std::abs(Log.StrategyResult)) +
                           1e-6 * std::abs(Objective) + 0.01 * double(List.size());
    // Written as a negated comparison so that a NaN on either side also returns without a warning;
    // "<=" would let NaN through.
    if (!(std::abs(Difference) > Allowed)) return;
    PID.WarninglistAdd(Format(QStringLiteral("The solver's objective over the result's days (%.0f) and the result's "
                                             "payments of the operation strategy (%.0f %s) differ by %.0f, more than "
                                             "the solver's gap of %.4f%%"),
                              {Objective, Log.StrategyResult, Log.Currency(), Difference, Gap}));
}

// Also runs after a failed calculation: the per-period records and the time-limit warning are then
// left out, but the log is still stamped, exported and copied, and List is still emptied. Log
// should come in fresh, because records are appended to it and sums are added onto what it holds.
void RunCalculationSummary(std::vector<TMilpCalcRes>& List, double TotalObjective, int32_t TotalCalcTimeMilliS,
                           const QString& TimeStepWarningStr, bool CalcOk, TCalculationLog& Log,
                           const TCalcSummaryServices& S)
{
    TProjectID* PID = SummaryAsk(S.ProjectID, static_cast<TProjectID*>(nullptr));
    bool AnyStopped = false, AnyMissDemand = false, AnyProdNotPos = false, AnyStorage = false;
    // A run of several calculations (the trading runs' trials with units left out or
    // forced) ends with the calculation whose results stand: the earlier ones' warnings
    // would tell of demand a trial left uncovered.
    qsizetype summaryFrom = 0;
    if (PID) {
        // Takes back the lines the previous summary added, and no others, before this one adds its
        // own.
        PID->RemoveWarningLines(PID->CalcSummaryWarnings);
        PID->CalcSummaryWarnings.clear();
        // Marks where this summary's lines begin. If 4 lines remain here and 3 are added below,
        // mid(4) at the end picks out those 3, which the next summary can then remove. Code in
        // between must append to the list, not reorder or shorten it.
        summaryFrom = PID->WarningList().size();
    }

    if (CalcOk && PID && PID->UseMilpSolver()) {
        // Prepared in advance and used only if a period hit the limit. The ratio is a fraction, so
        // 0.001 is shown as 0.1000%.
        QString TimeLimitText =
            Format(QStringLiteral("The following calculations exceeded the maximum solution time (%d seconds) before "
                                  "finding a solution within the wanted precision (%.4f%%):"),
                   {PID->MilpMaxSec(), PID->MilpCbcRatio() * 100})
            + QLatin1Char('\n');
        for (const TMilpCalcRes& R : List) {
            AnyStopped = AnyStopped || R.StoppedOnTimeLimit;
            AnyMissDemand = AnyMissDemand || !R.WarnMissDemand.empty();
            AnyProdNotPos = AnyProdNotPos || !R.WarnProdNotPossible.empty();
            // Filtered before the flag is set, so a store that is off by a mere rounding does not
            // raise the storage warning in the log either.
            const std::vector<TStorageContentItem> storage = ShownStorageContent(R.WarnStorageContent);
            AnyStorage = AnyStorage || !storage.empty();
            TMilpRec Rec;
            if (R.StoppedOnTimeLimit) {
                // Kept without its line feed in the record: the log's lines are single lines.
                Rec.WarnStoppedOnTimeLimit = Format(QStringLiteral(">%s : %s %s=%.4f%%"),
                                                    {DateToStr(R.DT), DateToStr(R.DTTo), "Precision", R.ResultGap});
                TimeLimitText += Rec.WarnStoppedOnTimeLimit + QLatin1Char('\n');
            }
            Rec.StartDate = R.DT;
            Rec.EndDate = R.DTTo;
            Rec.Gap = R.ResultGap;
            Rec.TotalObjective = R.ResultObjective;
            Rec.StoppedOnTimeLimit = R.StoppedOnTimeLimit;
            Rec.PreProcessSeconds = R.PreProces;
            Rec.CalcTimeSeconds = R.CalcTime;
            Rec.PostProcessSeconds = R.PostProces;
            Rec.WarnMissDemand = R.WarnMissDemand;
            Rec.WarnProdNotPos = R.WarnProdNotPossible;
            Rec.WarnStorageContentNotMet = storage;
            Log.MilpCalcInfoList().push_back(std::move(Rec));
        }
        // The project's setting silences this warning alone; the records and AnyStoppedOnTimeLimit
        // still tell of the time limit.
        if (AnyStopped && !PID->MilpIgnoreMaxRunTimeExceed()) {
            TimeLimitText += QStringLiteral(
                "You can try increasing the max. solution time to have a solution within the wanted precision or you "
                "can increase the wanted precision, to have a faster calculation. You change the settings in the "
                "Project Identification, where you can also disable this warning if the produced result and the "
                "calculation time is acceptable.");
            PID->WarninglistAdd(SummaryAsk(S.AltName, QString()) + QLatin1Char(':') + TimeLimitText);
        }
    }

    Log.SetCalcTimeStamp(SummaryAsk(S.Now, Now()));
    // Without a project the run counts as one of the MILP solver, though its solver name stays
    // empty.
    Log.UsesMilpSolver = !PID || PID->UseMilpSolver();
    Log.SetSolverName(PID ? MilpSolverTypeName(int32_t(PID->SolverEngine())) : QString());
    Log.SetKalorimaxVersion(SummaryAsk(S.ProgramVersion, QString()));
    // More than a read with the program's services: that hook recalculates the annual report rows
    // before it returns the figure.
    Log.SetTotalResult(SummaryAsk(S.TotalResult, 0.0));
    Log.SetCurrency(SummaryAsk(S.Currency, QString()));
    Log.SetTotalCalcTimeMilliS(TotalCalcTimeMilliS);
    Log.SetTimeStepWarnings(TimeStepWarningStr);
    Log.SetTotalObjective(TotalObjective);
    // In other cases StrategyResult keeps the value Log came with; the objective check later skips
    // a value that is not finite.
    if (CalcOk && PID && PID->UseMilpSolver() && S.StrategyResult) Log.StrategyResult = S.StrategyResult();
    // The money of the objective over the result's days, known when every period gives it.
    bool moneyKnown = !List.empty();
    double money = 0;
    for (const TMilpCalcRes& R : List) {
        Log.ObjectiveOfExtraDays += R.ObjectiveOfExtraDays;
        Log.ObjectiveOfStandIns += R.ObjectiveOfStandIns;
        // One period with NaN makes the total unknown for good: a sum over the remaining periods
        // would look like a full amount. Log.ObjectiveAsMoney is then left untouched.
        moneyKnown = moneyKnown && !std::isnan(R.ObjectiveAsMoney);
        if (moneyKnown) money += R.ObjectiveAsMoney;
    }
    if (moneyKnown) Log.ObjectiveAsMoney = money;
    Log.AnyStoppedOnTimeLimit = AnyStopped;
    Log.AnyWarnMissDemand = AnyMissDemand;
    Log.AnyWarnProdNotPos = AnyProdNotPos;
    Log.AnyWarnStorageContent = AnyStorage;
    Log.SimulMarketWarnings =
        CollectSimulMarketWarnings(List, SummaryAsk(S.ElectricityMarkets, std::vector<TCalcSummaryMarket>{}));
    // Needs the fields set above, and must run before the export lists are copied to the project
    // below.
    Log.GenerateExportLogAsStringlist();
    if (PID) {
        // The notes the calculation wrote while it ran follow the summary's warnings.
        QStringList notes;
        {
            TRunNotes& run = RunNotes();
            const std::lock_guard<std::mutex> guard(run.Lock);
            // Copying the notes and closing the slot happen under one lock, so a note from another
            // thread lands either in this copy or in the event log and none falls between. The
            // copy has to precede the assignments below, which overwrite the same list.
            notes = PID->CalcLogSLWarnings();
            // Closes the slot only if it belongs to this project; a run open for another project
            // keeps collecting.
            if (run.PID == PID) run.PID = nullptr;
        }
        PID->CalcLogSLGeneral() = Log.ExportLogSLGeneral;
        PID->CalcLogSLMilp() = Log.ExportLogSLMilp;
        PID->CalcLogSLWarnings() = Log.ExportLogSLWarnings;
        if (!notes.isEmpty()) {
            PID->CalcLogSLWarnings() << QString() << QStringLiteral("Notes of the calculation:");
            PID->CalcLogSLWarnings() << notes;
        }
        // These warnings do not depend on CalcOk or the solver type, just on what the periods in
        // List carry.
        AddMissingDemandWarnings(*PID, List, SummaryAsk(S.SiteCount, int32_t(1)));
        AddSimulMarketWarnings(*PID, Log.SimulMarketWarnings);
        AddStorageContentWarnings(*PID, List);
        AddObjectiveResultWarning(*PID, List, Log);
        // Remembered in the project so that the next summary can withdraw exactly these lines.
        PID->CalcSummaryWarnings = PID->WarningList().mid(summaryFrom);
        PID->CalcSummaryMilp = PID->UseMilpSolver();
    }
    // Has to stay last, as the warnings above still read the periods.
    List.clear();
}

// Clearing the list and opening the slot share one lock, so no note can slip in between and be
// lost. Without a project the slot is closed, and notes go to the event log.
void StartCalculationNotes(const TCalcSummaryServices& S)
{
    TProjectID* PID = SummaryAsk(S.ProjectID, static_cast<TProjectID*>(nullptr));
    TRunNotes& run = RunNotes();
    const std::lock_guard<std::mutex> guard(run.Lock);
    if (PID) PID->CalcLogSLWarnings().clear();
    run.PID = PID;
}

// The inner block releases the lock before the event log is called, so that call never runs while
// the notes are locked. Once compares the full text and applies to the run's notes; the event log
// gets repeats.
void AddCalculationNote(const QString& Text, bool Once)
{
    {
        TRunNotes& run = RunNotes();
        const std::lock_guard<std::mutex> guard(run.Lock);
        if (run.PID) {
            QStringList& notes = run.PID->CalcLogSLWarnings();
            if (!Once || !notes.contains(Text)) notes << Text;
            return;
        }
    }
    AddEventLineFromAnyThread(Text, etWarning);
}

// Example for 60-minute steps: daily points are 1440 minutes apart and give a note, while hourly
// points give an empty string after the first pair.
QString SeriesAssumptionNote(const QString& Name, const TTimeValue& Series, int32_t StepMinutes)
{
    const int32_t n = Series.Count();
    if (n <= 1)
        return QStringLiteral("%1: the series holds one value only; it is used for the whole planning period")
            .arg(Name);
    if (StepMinutes <= 0)
        return QString();
    // The finest spacing of the entered points, in whole minutes. It only gets finer, so
    // once it is no coarser than the step the answer stands (the weather series of a long
    // run hold a point per step: the walk ends at their second point).
    const auto& T = Series.Times();
    // Zero means that no positive spacing has been found yet.
    double finest = 0;
    for (int32_t I = 1; I < n; ++I) {
        // Times count in days, so 1440 minutes per day converts the difference; an hour is 1/24 of
        // a day and gives 60.
        const double d = (T[size_t(I)] - T[size_t(I - 1)]) * 1440.0;
        // Points with the same time, or running backwards, have no usable spacing and are passed
        // over.
        if (d > 0 && (finest == 0 || d < finest)) {
            finest = d;
            // Rounding absorbs the error of fractional days: 60.0000001 minutes must count as 60,
            // or hourly data would be taken as coarser than an hourly step.
            if (std::lround(finest) <= StepMinutes)
                return QString();
        }
    }
    const int32_t minutes = int32_t(std::lround(finest));
    // Reached with finest still 0 when no two neighbouring points advance in time; 0 is not above
    // the step, so no note is made.
    if (minutes <= StepMinutes)
        return QString();
    return QStringLiteral("%1: one value per %2 minutes; each value holds for the %3-minute calculation steps "
                          "until the next")
        .arg(Name)
        .arg(minutes)
        .arg(StepMinutes);
}

QString CheckTimeStepResolution(const TCalcSummaryServices& S)
{
    // Returns before the items are asked for, so the weather series' flags are not refreshed in
    // this case.
    if (SummaryAsk(S.IsCalcAutoTest, false))
        return QString();
    const QStringList Names = SummaryAsk(S.TimeStepOffendingItems, QStringList());
    QStringList Lines;
    for (const QString& N : Names)
        Lines << QLatin1Char('>') + N;
    // Returned at the end whether or not a warning was given: switching the warning off in the
    // project does not empty the text. Two items give ">A" and ">B" on separate lines.
    const QString Text = Lines.join(QLatin1Char('\n'));
    TProjectID* PID = SummaryAsk(S.ProjectID, static_cast<TProjectID*>(nullptr));
    if (!Names.isEmpty() && PID && PID->WarnTimeStepResolution()) {
        const QString Heading = QString::fromUtf8(TimeStepWarningHeading);
        const QString Footer = QString::fromUtf8(TimeStepWarningFooter);
        // In this mode the message goes to the report hook instead of the project's warning list,
        // and without that hook it is not shown.
        if (SummaryAsk(S.XMLModCMD, false)) {
            if (S.ReportInformation)
                S.ReportInformation(Heading + QStringLiteral("\n\r") + Text + QStringLiteral("\n\r\n\r") + Footer);
        } else {
            PID->WarninglistAdd(Heading + QLatin1Char('\n') + Text + QStringLiteral(" \n") + Footer);
        }
    }
    return Text;
}

// The hooks capture nothing and look up their objects at each call, so one set of services follows
// a change of the current alternative. Where an object is missing they answer with a neutral value
// instead of failing.
TCalcSummaryServices ProgramCalcSummaryServices()
{
    TCalcSummaryServices S;
    S.ProjectID = []() -> TProjectID* {
        TProjectIDCalc* C = GetProjectIDCalc();
        return C ? C->GetData() : nullptr;
    };
    S.AltName = [] {
        TKVMain* M = CurrentKVMain();
        return M ? M->GetAltName() : QString();
    };
    S.SiteCount = [] {
        TSitesDataCalc* C = GetSitesDataCalc();
        return C ? C->SiteCount() : int32_t(1);
    };
    // The position in this list is the market index that CollectSimulMarketWarnings uses for the
    // periods' step counts, so the order must not be changed, for example by sorting.
    S.ElectricityMarkets = [] {
        std::vector<TCalcSummaryMarket> Markets;
        if (IMarketsCalc* C = GetMarketsCalc())
            for (int32_t I = 0; I < C->GetMarketCount(mmtWholesale); ++I)
                if (const TPriorityPeriods* P = C->GetData(mmtWholesale, I))
                    Markets.push_back({P->GetDataName(), P->PreventSimultaneousOperation()});
        return Markets;
    };
    S.ProgramVersion = [] {
        const TSettings* St = Settings();
        return St ? St->ProductVersion() : QString();
    };
    S.TotalResult = [] {
        TEconomyDataCalc* E = GetEconomyDataCalc();
        if (!E)
            return 0.0;
        // Must come before RepAnnual is read, because it fills the rows; with fewer than two rows
        // the result is 0.
        CalcAnnualReportRows();
        const TRepAnnual& Rows = E->RepAnnual();
        return Rows.size() > 1 ? Rows[1].IncomeStatementBT : 0.0;
    };
    S.StrategyResult = [] {
        TEconomyDataCalc* E = GetEconomyDataCalc();
        TKVMain* Alt = E ? E->Owner() : nullptr;
        // NaN rather than 0 marks the sum as unknown, which makes AddObjectiveResultWarning skip
        // its comparison; a 0 would be compared as a real amount.
        if (!Alt) return std::numeric_limits<double>::quiet_NaN();
        const int32_t Months = EcoMonthsInCalculation();
        double Sum = 0;
        // A std::function, since the walk calls itself for nested groups and a plain lambda has no
        // name to call. The sign is passed down unchanged, so a payment deep in the expenditures
        // still counts as negative.
        const std::function<void(const TKVBaseData*, double)> Walk = [&](const TKVBaseData* Group, double Sign) {
            for (int32_t I = 0; I < Alt->GetDataCount(Group); ++I) {
                const auto* P = dynamic_cast<const TEconomyData*>(Alt->GetData(Group, I));
                if (!P) continue;
                if (P->PaymentType() == ptPaymentGroup) {
                    // A group's own strategy setting is not consulted; the payments inside it
                    // decide for themselves.
                    Walk(P, Sign);
                } else if (P->PaymentType() == ptPayment && P->IncludeInOperStrategy()) {
                    // Declared outside the month loop and read after it: the payment's total
                    // relies on MonthlyPaymentNew adding to Money for each month.
                    double Money = 0;
                    for (int32_t M = 0; M < Months; ++M) P->MonthlyPaymentNew(M, cptIncome, Money);
                    Sum += Sign * Money;
                }
            }
        };
        // Revenues add and expenditures subtract, so revenues of 500 and expenditures of 200 give
        // 300.
        Walk(E->RevenuesRoot(), 1);
        Walk(E->OperationRoot(), -1);
        return Sum;
    };
    S.Currency = [] {
        const TEconomyDataCalc* E = GetEconomyDataCalc();
        return E ? E->GetCurrency() : QString();
    };
    S.Now = [] { return Now(); };
    S.IsCalcAutoTest = [] {
        const TSettings* St = Settings();
        return St && St->IsCalcAutoTest();
    };
    S.XMLModCMD = [] {
        const TSettings* St = Settings();
        return St && St->XMLModCMD();
    };
    S.TimeStepOffendingItems = [] {
        QStringList Names;
        if (TExtCondCalc* C = GetExtCondCalc()) {
            // Holds the indices of the series that are not functions. Async runs parallel to this
            // list, not to the weather list: with indices 0 and 2 recorded, Async[1] belongs to
            // weather series 2.
            std::vector<int32_t> Recorded;
            for (int32_t I = 0; I < C->GetWeatherCount(); ++I)
                if (const TExtCondWeather* W = C->GetWeather(I); W && !W->IsTimeSeriesFunction())
                    Recorded.push_back(I);
            const std::vector<char> Async = C->TestAsync(Recorded);
            for (size_t K = 0; K < Recorded.size(); ++K) {
                TExtCondWeather* W = C->GetWeather(Recorded[K]);
                // Written for both outcomes, so a series that has been corrected loses its old
                // flag. The demands and fuels below are different: their flags are only read here.
                W->HasAsyncValues = Async[K] != 0;
                if (W->HasAsyncValues)
                    Names << W->GetDataName();
            }
        }
        if (const TDemandCalc* D = GetDemandCalc())
            for (int32_t I = 0; I < D->DataCountD(); ++I)
                if (const TDemandData* Item = D->GetDemandData(I); Item && Item->HasAsyncValues)
                    Names << Item->GetDataName();
        if (const TFuelDataCalc* F = GetFuelDataCalc())
            for (int32_t I = 0; I < F->FuelCount(); ++I)
                if (const TFuels* Item = F->GetData(I); Item && Item->HasAsyncValues)
                    Names << Item->GetDataName();
        return Names;
    };
    S.SeriesAssumptions = [] {
        QStringList Notes;
        TProjectIDCalc* P = GetProjectIDCalc();
        const TProjectID* PID = P ? P->GetData() : nullptr;
        // Falls back to hourly steps when there is no project.
        const int32_t Step = PID ? PID->CalcPeriodLengthMinutes() : 60;
        auto note = [&](const QString& Name, const TTimeValue& Series) {
            const QString N = SeriesAssumptionNote(Name, Series, Step);
            if (!N.isEmpty())
                Notes << N;
        };
        if (TExtCondCalc* C = GetExtCondCalc())
            for (int32_t I = 0; I < C->GetWeatherCount(); ++I)
                if (TExtCondWeather* W = C->GetWeather(I); W && !W->IsTimeSeriesFunction())
                    note(W->GetDataName(), W->WeatherData());
        // Demands with another input type are left out, as the note concerns the spacing of
        // entered points.
        if (const TDemandCalc* D = GetDemandCalc())
            for (int32_t I = 0; I < D->DataCountD(); ++I)
                if (const TDemandData* Item = D->GetDemandData(I); Item && Item->DemandInputType() == ditTimeSeries)
                    note(Item->GetDataName(), Item->Demands());
        return Notes;
    };
    S.ReportInformation = [](const QString& Msg) { ReportEventMessage(Msg, etInfo); };
    return S;
}

}  // namespace kx
