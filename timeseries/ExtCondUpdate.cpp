// Dependencies and update of the external series: the dependency lists, the check
// that refuses reference cycles, the multi-pass update driver and the copy of results
// from the reference alternative.
#include "timeseries/ExtCondCalc.h"

#include "document/KVMain.h"
#include "document/Setting.h"
#include "foundation/KXAppContext.h"
#include "foundation/KXEventMessagelog.h"
#include "foundation/QELUtils.h"
#include "foundation/ShowStatus.h"
#include "timeseries/ExtCondServices.h"
#include "timeseries/ExtCondWeather.h"

#include <QtCore/QSet>

#include <algorithm>
#include <deque>

namespace kx {

namespace {

// TExtCondWeather::GetStatus carries the same sentence as its own literal, so a change of wording
// belongs in both places.
const QString kCycleErrorText = QStringLiteral("Updating error, possibly a circular symbol reference in function");

// The series each registered series uses directly (positions in the register).
std::vector<std::vector<int32_t>> DirectUses(const std::vector<TExtCondWeather*>& Weather)
{
    // Only function series refer to others, so the rows of all other series stay empty. The test
    // runs for each pair, a self-reference included, and the positions hold only as long as the
    // register keeps its order.
    const size_t n = Weather.size();
    std::vector<std::vector<int32_t>> uses(n);
    for (size_t x = 0; x < n; ++x)
        if (Weather[x]->WeatherDataType() == wdtTSFunctions)
            for (size_t y = 0; y < n; ++y)
                if (TExtCondCalc::SeriesUses(*Weather[x], *Weather[y])) uses[x].push_back(int32_t(y));
    return uses;
}

void UpdateTiming(const QString& Group, const QString& Item, bool Start)
{
    // Without an installed log this does nothing, so callers need no test of their own.
    if (const auto& log = ExtCondServices().TimingLog) log(Group, Item, Start);
}

// Closes a timing entry when the scope ends, also by an error.
class TUpdateTimingScope {
public:
    TUpdateTimingScope(QString Group, QString Item) : FGroup(std::move(Group)), FItem(std::move(Item))
    {
        UpdateTiming(FGroup, FItem, true);
    }
    ~TUpdateTimingScope() { UpdateTiming(FGroup, FItem, false); }
    // A copy would close the same timing entry a second time in its destructor.
    TUpdateTimingScope(const TUpdateTimingScope&) = delete;
    TUpdateTimingScope& operator=(const TUpdateTimingScope&) = delete;

private:
    QString FGroup, FItem;
};

bool StatusWindowVisible()
{
    // Off the main thread the answer is false before the status window is touched.
    if (!IsMainThread()) return false;
    TStatusMsg* msg = GetStatusMsg();
    return msg && msg->Window().WindowVisible();
}

}  // namespace

// --- dependency lists ---------------------------------------------------------------------------------------

void TExtCondCalc::UpdateDependentsLists()
{
    // Turns the uses around: if A uses B, A is appended to the dependents of B. All lists are
    // cleared first because one series can receive entries from many rows.
    const auto uses = DirectUses(FWeather);
    for (TExtCondWeather* w : FWeather) w->Dependents1Level.clear();
    // In register order of the users; a series that uses itself is its own dependent.
    for (size_t x = 0; x < FWeather.size(); ++x)
        for (int32_t y : uses[x]) FWeather[size_t(y)]->Dependents1Level.append(FWeather[x]);
}

void TExtCondCalc::UpdatePrecedentsLists()
{
    // Unlike the dependents, a series never becomes its own precedent here. PrecedentsCurrent
    // relies on this, since a series waiting for itself could never be updated.
    const auto uses = DirectUses(FWeather);
    for (size_t x = 0; x < FWeather.size(); ++x) {
        TExtCondWeather* w = FWeather[x];
        w->Precedents1Level.clear();
        for (int32_t y : uses[x])
            if (FWeather[size_t(y)] != w) w->Precedents1Level.append(FWeather[size_t(y)]);
    }
}

void TExtCondCalc::UpdateUsedLists()
{
    // Builds the transitive lists. If A uses B and B uses C, the precedents of A become B, C and
    // the dependents of C become A and B.
    const auto uses = DirectUses(FWeather);
    const size_t n = FWeather.size();
    for (TExtCondWeather* w : FWeather) {
        w->FullPrecedentList.clear();
        w->FullDependentList.clear();
        w->TempUpdatedOK = false;
    }
    // Every series reachable through the references, each once, nearest first.
    for (size_t s = 0; s < n; ++s) {
        // The start series is not marked as seen, so one that leads back to itself ends up in its
        // own precedent list. The seen marks still end the walk on such a loop.
        std::vector<bool> seen(n, false);
        std::deque<int32_t> queue(uses[s].begin(), uses[s].end());
        while (!queue.empty()) {
            const int32_t y = queue.front();
            queue.pop_front();
            if (seen[size_t(y)]) continue;
            seen[size_t(y)] = true;
            FWeather[s]->FullPrecedentList.append(FWeather[size_t(y)]);
            for (int32_t z : uses[size_t(y)])
                if (!seen[size_t(z)]) queue.push_back(z);
        }
    }
    // The dependents are read off the finished precedent lists, so this loop has to follow the one
    // above.
    for (TExtCondWeather* s : FWeather)
        for (TExtCondWeather* d : FWeather)
            if (d->FullPrecedentList.contains(s)) s->FullDependentList.append(d);
}

bool TExtCondCalc::RecursionCheckOK(TExtCondWeather* Weather)
{
    // Only a function can refer to others, so a plain series cannot close a circle.
    if (!Weather || Weather->WeatherDataType() != wdtTSFunctions) return true;
    // Every series reachable from Weather's formulas, each visited once: the check ends
    // on any shape of references and refuses exactly those that lead back.
    QSet<const TExtCondWeather*> visited;
    std::vector<const TExtCondWeather*> stack{Weather};
    while (!stack.empty()) {
        const TExtCondWeather* x = stack.back();
        stack.pop_back();
        if (visited.contains(x)) continue;
        visited.insert(x);
        // Weather itself is the first series taken from the stack, so a formula that names its own
        // symbol is refused at once.
        if (SeriesUses(*x, *Weather)) return false;
        for (const TExtCondWeather* y : FWeather)
            if (y != Weather && y->WeatherDataType() == wdtTSFunctions && !visited.contains(y) && SeriesUses(*x, *y))
                stack.push_back(y);
    }
    return true;
}

bool TExtCondCalc::PrecedentsCurrent(const TExtCondWeather& W) const
{
    // Follows Precedents1Level to any depth, so UpdatePrecedentsLists must have run since the last
    // change of formulas. A series without precedents is current at once.
    QSet<const TExtCondWeather*> visited;
    std::vector<const TExtCondWeather*> stack(W.Precedents1Level.begin(), W.Precedents1Level.end());
    while (!stack.empty()) {
        const TExtCondWeather* p = stack.back();
        stack.pop_back();
        if (visited.contains(p)) continue;
        visited.insert(p);
        // One outdated series anywhere along the chain is enough to hold W back, even when its
        // direct precedents claim to be up to date.
        if (!p->UpdateOK) return false;
        for (const TExtCondWeather* q : p->Precedents1Level)
            if (!visited.contains(q)) stack.push_back(q);
    }
    return true;
}

QList<TExtCondWeather*> TExtCondCalc::GetListOfWeatherDataToBeUpdated(TExtCondWeather* AWeather,
                                                                       const QString& AFormula)
{
    // The call also changes state: all series are first declared up to date, then just the ones
    // found are reset. Any earlier pending mark is lost unless its series is found again.
    SetAllIsUpdated(true);
    QList<TExtCondWeather*> working;
    QStringList texts;
    if (AWeather) {
        texts.append(AWeather->Symbol());
        if (!AWeather->FuncFormular().isEmpty()) texts.append(AWeather->FuncFormular());
        if (!AWeather->FuncFormular2Param().isEmpty()) texts.append(AWeather->FuncFormular2Param());
        // The cycle lines are formulas too and can name series that the main formula does not.
        if (AWeather->TSFConversionType() == tsfcCycle) texts.append(AWeather->PeriodValuesSL());
        AWeather->UpdateOK = false;
        working.append(AWeather);
    } else {
        texts.append(AFormula);
    }
    for (const QString& text : texts) GetUpdateListFromFormula(text, working);
    QList<TExtCondWeather*> result;
    for (TExtCondWeather* w : working) {
        w->UpdateOK = false;
        // The working list may name a series more than once; the result keeps the first mention
        // and its order.
        if (!result.contains(w)) result.append(w);
    }
    return result;
}

// --- the update driver ----------------------------------------------------------------------------------------

void TExtCondCalc::ReportUpdateError(const QString& Text)
{
    // The text is kept on any thread for the caller to read, while the event log is written on the
    // main thread alone.
    FLastUpdateError = Text;
    if (IsMainThread()) KXEventMessagelog().AddLineStamped(Text, etError);
}

void TExtCondCalc::TimeSeriesUpdate(TExtCondWeather* AWeather, const QString& AFormula, TDateTime ACalcBegin,
                                    TDateTime ACalcEnd, uint32_t ADemandUpdate, bool AKmarktHistoric)
{
    TKVMain* alt = Owner();
    FLastUpdateError.clear();
    // The earlier value is remembered rather than assumed false, so an update started inside
    // another one does not lift the outer one's stop.
    const bool savedStop = alt && alt->FTempStopGetStatus;
    if (alt) alt->FTempStopGetStatus = true;

    // The register first: the checks and lists below read the tree as it is now.
    UpdateInternalData(0, 0);
    // Cycles are refused before anything is cleared or calculated, so the existing results survive
    // a bad formula. The update passes below also depend on this, because series in a circle would
    // wait for each other.
    for (TExtCondWeather* w : FWeather)
        if (!RecursionCheckOK(w)) {
            // This way out bypasses cleanUp, so the stop flag is put back by hand.
            // FFullUpdateTimeseriesFlag is left alone, and a requested full update is still due at
            // the next call.
            if (alt) alt->FTempStopGetStatus = savedStop;
            ReportUpdateError(kCycleErrorText + QStringLiteral(" \"") + w->GetDataName() + QStringLiteral("\""));
            return;
        }

    const bool withFormula = !AFormula.isEmpty();
    const bool full = alt && alt->FFullUpdateTimeseriesFlag;
    // Declared before cleanUp, which captures it by reference and can run before the window has
    // been asked.
    bool statusWasVisible = false;
    auto cleanUp = [&] {
        if (IsMainThread()) {
            TStatusMsg* msg = GetStatusMsg();
            msg->FreeStatus(QStringLiteral("Time_series"));
            // The window stays up for a formula evaluation, and also when XMLModCMD is set and it
            // was not visible at the start.
            if (!withFormula && !(KXAppContext().XMLModCMD() && !statusWasVisible)) msg->Hide();
            msg->SetActive(false);
        }
        if (const auto& curves = KVMainHooks().UpdatePowercurves) curves();
        if (alt) {
            // The request for a full update is used up here, also after an error.
            alt->FFullUpdateTimeseriesFlag = false;
            alt->FTempStopGetStatus = savedStop;
        }
    };
    try {
        std::unique_ptr<TUpdateTimingScope> timing;
        if (!withFormula)
            timing = std::make_unique<TUpdateTimingScope>(QStringLiteral("ProjectLoadTime"),
                                                          QStringLiteral("TSCalc: External condition Calculations"));
        statusWasVisible = StatusWindowVisible();
        // The lists come before the choice of series: the branches below read the full precedents
        // and dependents, and PrecedentsCurrent reads the direct ones.
        UpdateUsedLists();
        // Empties the year slots of earlier results. A historic run keeps them, since it does not
        // rebuild the whole period.
        if (full && !AKmarktHistoric) InitializeResultArrays(MonthsInCalculationNew());
        UpdateDependentsLists();
        UpdatePrecedentsLists();

        if (full) {
            SetAllIsUpdated(false);
        } else if (AWeather) {
            // Marks the series and everything that depends on it. Marks left from before are not
            // cleared, so a series already outdated is updated in the same run.
            AWeather->UpdateOK = false;
            for (TExtCondWeather* w : FWeather)
                if (w->FullPrecedentList.contains(AWeather)) w->UpdateOK = false;
        } else {
            // Here the list call first sets all series to up to date, so what remains pending is
            // what the formula reaches, plus the dependents of those series.
            const QList<TExtCondWeather*> list = GetListOfWeatherDataToBeUpdated(nullptr, AFormula);
            for (TExtCondWeather* w : list)
                for (TExtCondWeather* d : w->FullDependentList) d->UpdateOK = false;
        }

        // Each pass brings at least one series up to date or the update stops: with no
        // cycle a pass per series is always enough.
        auto pending = [&] {
            return std::any_of(FWeather.begin(), FWeather.end(), [](const TExtCondWeather* w) { return !w->UpdateOK; });
        };
        // The worst case is a chain registered users first: A uses B, B uses C, in the order A, B,
        // C. Pass 0 updates C, pass 1 B and pass 2 A, three passes for three series. In the order
        // C, B, A one pass does it all.
        const int32_t maxPasses = GetWeatherCount();
        for (int32_t pass = 0; pending(); ++pass) {
            bool progress = false;
            if (pass < maxPasses)
                for (TExtCondWeather* w : FWeather) {
                    // The marks change during the pass, so a series can follow its precedent
                    // within the same pass.
                    if (w->UpdateOK || !PrecedentsCurrent(*w)) continue;
                    if (withFormula || w->WeatherDataType() == wdtTSFunctions || AKmarktHistoric)
                        TimeSeriesUpdateCollate(w, AFormula, ACalcBegin, ACalcEnd, ADemandUpdate != 0,
                                                AKmarktHistoric);
                    else
                        TimeSeriesUpdateCollate(w, QString(), 0, 0, false, false);
                    progress = progress || w->UpdateOK;
                }
            // Reached when a pass updates nothing or the pass limit is used up. The names of the
            // remaining series are reported and the loop ends instead of running forever.
            if (!progress) {
                QStringList left;
                for (const TExtCondWeather* w : FWeather)
                    if (!w->UpdateOK) left.append(w->GetDataName());
                ReportUpdateError(QStringLiteral("Updating error, time series could not be brought up to date: ") +
                                  left.join(QStringLiteral(", ")));
                break;
            }
        }
        // Closes the entry for the series before the one for the demands opens, so the two times
        // do not overlap.
        timing.reset();

        if (!withFormula && !AKmarktHistoric) {
            TUpdateTimingScope demands(QStringLiteral("ProjectLoadTime"), QStringLiteral("TSCalc: Demand Calculations"));
            statusWasVisible = StatusWindowVisible();
            // Runs after the series, whose new values are then in place. A full update passes -1,
            // any other the register position of the series with the id ADemandUpdate.
            if (const auto& collate = ExtCondServices().CollateDemands)
                collate(full ? -1 : UIDToNdxWeather(ADemandUpdate));
        }
    } catch (...) {
        // The flags and the status window are restored on errors as well; the caller still
        // receives the exception.
        cleanUp();
        throw;
    }
    cleanUp();
}

void TExtCondCalc::TimeSeriesFullUpdate()
{
    // Whether all series are recalculated depends on FFullUpdateTimeseriesFlag of the alternative,
    // which this call does not set. The register is refreshed first so that the count is current.
    UpdateInternalData(0, 0);
    if (GetWeatherCount() > 0) TimeSeriesUpdate(nullptr, QString(), 0, 0, 0, false);
}

void TExtCondCalc::TimeSeriesFullUpdate(TDateTime ACalcstart, TDateTime ACalcEnd, bool AKmarktHistoric)
{
    UpdateInternalData(0, 0);
    if (GetWeatherCount() > 0) TimeSeriesUpdate(nullptr, QString(), ACalcstart, ACalcEnd, 0, AKmarktHistoric);
}

void TExtCondCalc::UpdateCalcTimeSeriesPrecedentOnWeatherData(TExtCondWeather* AWeather, bool)
{
    TimeSeriesUpdate(AWeather, QString(), 0, 0, 0, false);
}

void TExtCondCalc::UpdateTimeSeriesWithPrecedentWeatherData(const QString& AFormula, TDateTime ACalcBegin,
                                                            TDateTime ACalcEnd, TDateTimeAr& ADateTimeAr,
                                                            uint32_t ADemandUpdate)
{
    // TempDtAr is a shared member that TimeSeriesUpdateCollate hands to ChangeTimes for each
    // series. Without clearing it, times from an earlier formula would reach the caller.
    TempDtAr.clear();
    // Forces the branch that follows AFormula; with the flag set, the update would take all series
    // instead.
    if (TKVMain* alt = Owner()) alt->FFullUpdateTimeseriesFlag = false;
    TimeSeriesUpdate(nullptr, AFormula, ACalcBegin, ACalcEnd, ADemandUpdate, false);
    ADateTimeAr = TempDtAr;
}

void TExtCondCalc::TimeSeriesUpdateCollate(TExtCondWeather* W, const QString& AFormula, TDateTime ACalcBegin,
                                           TDateTime ACalcEnd, bool ADemandUpdate, bool AKmarktHistoric)
{
    // Repeats the driver's test, so a direct call cannot calculate from outdated precedents
    // either.
    if (!W || W->UpdateOK || !PrecedentsCurrent(*W)) return;
    TUpdateTimingScope timing(QStringLiteral("WeatherTimeseries"), W->GetDataName());
    W->CalcWeatherData().Clear();
    if (W->WeatherDataType() != wdtTSFunctions) W->HasAsyncValues = TestAsync(UIDToNdxWeather(W->UniqueID()));
    const TKVMainList& list = KVMainList();
    // The first alternative in the list is the reference, and an empty list counts as reference
    // too. Any other alternative may copy its results instead of collating.
    const bool reference = list.Count() == 0 || list.Items(0) == Owner();
    if (!AFormula.isEmpty()) {
        if (reference || ADemandUpdate) {
            CollateTS(W, false, ACalcBegin, ACalcEnd, ADemandUpdate, AKmarktHistoric);
            W->CalcWeatherData().ChangeTimes(ACalcBegin, ACalcEnd, TempDtAr);
        } else {
            CopyOrCollate(*W);
        }
    } else if (AKmarktHistoric) {
        CollateTS(W, false, ACalcBegin, ACalcEnd, ADemandUpdate, true);
    } else if (reference) {
        CollateTS(W, true, 0, 0, false, false);
    } else {
        CopyOrCollate(*W);
    }
    // The marks fall after the calculation. If that throws, UpdateOK stays false and the series
    // remains pending.
    W->NeedUpdateNow = false;
    W->SetUpdateTimeseries(false);
    W->UpdateOK = true;
}

void TExtCondCalc::CopyOrCollate(TExtCondWeather& W)
{
    // Stays null when copying is switched off, the grids differ or the reference has no series
    // with this id. Each of these ends in collating the series here.
    TExtCondWeather* R = nullptr;
    const TSettings* settings = Settings();
    const TKVMainList& list = KVMainList();
    if (settings && settings->AllowTimeseriesToCopyFromRef && list.Count() > 0) {
        // The reference alternative's own object answers; the current alternative stays.
        auto* refCalc = dynamic_cast<TExtCondCalc*>(list.Items(0)->RootDataRegister().GetFromId(ridExtCondCalc));
        // Year series of another planning period, time zone or grid would be read at the
        // wrong times: such an alternative collates its own.
        if (refCalc && refCalc != this && SameCalculationGridAs(*refCalc)) R = refCalc->GetWeatherUID(W.UniqueID());
    }
    // Modified here: the series itself or, for a function, anything it refers to,
    // followed through the functions it refers to.
    auto modifiedHere = [&] {
        if (W.ModifiedInAlternative()) return true;
        if (W.WeatherDataType() != wdtTSFunctions) return false;
        TKVMain* alt = Owner();
        QSet<const TKVBaseData*> visited;
        std::vector<TKVBaseData*> stack{&W};
        while (!stack.empty()) {
            TKVBaseData* item = stack.back();
            stack.pop_back();
            if (visited.contains(item)) continue;
            visited.insert(item);
            if (item != &W && item->ModifiedInAlternative()) return true;
            auto* series = dynamic_cast<TExtCondWeather*>(item);
            // A plain series or any other item ends its branch of the walk: its own change counts,
            // but not what it refers to in turn.
            if (item != &W && (!series || series->WeatherDataType() != wdtTSFunctions)) continue;
            QList<TKVBaseData*> refs = alt ? alt->DataReferenceRegistry().GetReferences(item) : QList<TKVBaseData*>();
            // Joins the registered references with the direct precedents, so a series found
            // through either of them is checked.
            if (series)
                for (TExtCondWeather* p : series->Precedents1Level) refs.append(p);
            for (TKVBaseData* r : refs)
                if (r && !visited.contains(r)) stack.push_back(r);
        }
        return false;
    };
    bool copiedAll = false;
    if (R && !modifiedHere()) {
        W.CalcWeatherData().Assign(R->CalcWeatherData());
        W.WeatherData().Assign(R->WeatherData());
        // The means belong to the year series and are copied with them.
        W.SetMTSMean(R->MTSMean());
        W.SetATSMean(R->ATSMean());
        W.IsConstant = R->IsConstant;
        // Rounds up to whole years: 12 months give 11 / 12 + 1 = 1 slot, 25 months give 24 / 12 +
        // 1 = 3.
        const int32_t years = (MonthsInCalculationNew() - 1) / 12 + 1;
        if (W.YearSlotCount() < years) W.InitializeResultArray(MonthsInCalculationNew());
        int32_t y = 0;
        for (; y < years; ++y) {
            const TTimeValue* source = R->GetACalcWeatherData(y);
            if (!source) break;
            // Each alternative owns its own copy of the year series, so a later change in one does
            // not reach the other.
            W.SetACalcWeatherData(y, std::make_unique<TTimeValue>(*source));
        }
        copiedAll = y == years;
        if (copiedAll) W.ACalcTSLastUpdatedDt = R->ACalcTSLastUpdatedDt;
    }
    // Also covers a copy that broke off at a missing year; the series is then collated as a whole
    // instead of being left half copied.
    if (!copiedAll) CollateTS(&W, true, 0, 0, false, false);
}

}  // namespace kx
