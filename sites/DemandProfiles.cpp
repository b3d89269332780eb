// The calculation operations of the demand item: the specified year from the user's
// description (amounts, weather ratios, profiles), the series of a calculation window
// and the energies and peaks read from them.
#include <QtCore/QCoreApplication>
#include <algorithm>
#include <cmath>

#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "formula/KVCUtils.h"
#include "formula/KXArtExpression.h"
#include "foundation/KXEventMessagelog.h"
#include "sites/DemandData.h"
#include "sites/FuelsData.h"
#include "sites/SitesServices.h"
#include "timeseries/EcoIndexData.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"

namespace kx {

namespace {

// Gives null when there is no project calculation object; the two helpers below then fall back to
// a 60-minute step and to no market module.
TProjectID* DemandProjectID()
{
    TProjectIDCalc* calc = GetProjectIDCalc();
    return calc ? calc->GetData() : nullptr;
}

// The result is above zero in every case. The loops below advance by this step and divide by it,
// so a zero would leave them running forever or dividing by zero.
int32_t DemandStepMinutes()
{
    const TProjectID* pid = DemandProjectID();
    const int32_t step = pid ? pid->CalcPeriodLengthMinutes() : 60;
    return step > 0 ? step : 60;
}

bool DemandMarketModule()
{
    const TProjectID* pid = DemandProjectID();
    return pid && pid->MarketModuleSelected();
}

bool DemandTradingMain()
{
    const TSettings* s = Settings();
    return s && s->MainApplication == maKaloriMARKT;
}

// A time stamp, counted in minutes from the first and rounded, off the step.
bool DemandStampsAsync(const TTimeValue& S, int32_t Step)
{
    return StampsOffTheStep(S, Step, TMinuteTies::AwayFromZero);
}

// A demand without a carrier counts with factor 1.0, which leaves its energy numerically equal to
// power times hours.
double DemandFacPowerToEnergy(const TDemandData& D)
{
    const TFuels* fuel = D.GetFuelData();
    return fuel ? fuel->getFacPowerToEnergy() : 1.0;
}

// The integral of a step series over [Start, End] in value x days: each point's value
// counts from its time to the next point's; after the last point the value at End.
double DemandStepIntegralDays(const TTimeValue& S, TDateTime Start, TDateTime End)
{
    const int32_t n = S.Count();
    if (n == 0) return 0;
    // A single point stands for a constant, so it also covers the time before its own stamp.
    if (n == 1) return S.ValuesArray()[0] * (End - Start);
    const auto& t = S.Times();
    const auto& v = S.ValuesArray();
    // The first interval whose end lies at or after Start.
    size_t i = size_t(std::lower_bound(t.begin(), t.end(), Start) - t.begin());
    // Steps back to the interval that contains Start. With points at 0, 1 and 2 holding 10, 20 and
    // 30, Start 0.5 finds index 1 and goes back to 0; up to End 1.5 the sum is 0.5 x 10 + 0.5 x 20
    // = 15.
    i = i > 0 ? i - 1 : 0;
    double sum = 0;
    for (; i + 1 < t.size(); ++i) {
        if (t[i] > End) break;
        const double overlap = std::min(t[i + 1], End) - std::max(t[i], Start);
        // The interval stepped back to can end exactly at Start and the last one can begin exactly
        // at End; both overlap by zero and add nothing. Time before the first point adds nothing
        // either.
        if (overlap > 0) sum += v[i] * overlap;
    }
    // If Start lies after the last point, the loop has not run and this line alone gives the whole
    // result, counted from Start.
    if (End > t.back()) sum += S.Value(End) * (End - std::max(Start, t.back()));
    return sum;
}

double DemandRound6(double X)
{
    return std::round(X * 1e6) / 1e6;
}

}  // namespace

// --- the window ---------------------------------------------------------------------------------

void TDemandData::UpdateInternal(TDateTime StartTime, TDateTime EndTime)
{
    TExtCondCalc* ext = GetExtCondCalc();
    const TTimeValue* index = nullptr;
    if (FDemandDeveloping && ext)
        if (TIndexData* item = ext->GetIndexDataUID(FDevelopingIndex)) index = &item->CalcIndexvalues();
    // The stamps' check reads every point of the series copied; the collation's windows
    // after the first copy from the same, unchanged series at the same step.
    const TStampCheck last = FLastStampCheck;
    const bool asLast = SourcesAsLastWindow;
    // The permission to reuse the stamp check holds for one call: it is read and withdrawn before
    // the early return, so it has to be given anew before each window.
    SourcesAsLastWindow = false;
    // Cleared up front so that each path that makes no check, such as a function series or a zero
    // start, leaves it unknown and WindowCopyAsLast then refuses.
    FLastStampCheck.Known = false;
    // A zero start leaves the present window series as they are and keeps ForceCalcDemandSpecified
    // pending for the next real window.
    if (StartTime == 0) return;
    FCalcDemands.Clear();
    FCalcDemandProg.Clear();
    const int32_t step = DemandStepMinutes();
    const bool market = DemandMarketModule();
    const TDateTime from = GetOperationalFrom(), to = GetOperationalTo();
    const bool reuse = asLast && last.Known && last.Input == FDemandInputType && last.Step == step;
    switch (FDemandInputType) {
    case ditNormal: {
        // The specified year is rebuilt only on request; otherwise the window is copied from the
        // year built earlier. The prognosis year is built only with the market module.
        if (ForceCalcDemandSpecified) {
            UpdateCalcDemandSpecified(true, false, FCalcDemandSpecified);
            if (market) UpdateCalcDemandSpecified(true, true, FCalcDemandProgSpecified);
        }
        // A rebuild in this call has just replaced the source series, so the remembered check no
        // longer describes them.
        const bool same = reuse && !ForceCalcDemandSpecified;
        HasAsyncValues = same ? last.First : DemandStampsAsync(FCalcDemandSpecified, step);
        // Two results are kept: the demand copy depends on its own stamps alone, while the
        // prognosis copy runs as off-step when either series is. WindowCopyAsLast needs the first
        // of them.
        const bool first = HasAsyncValues;
        FCalcDemands.CopyTimeSeries(FCalcDemandSpecified, HasAsyncValues, StartTime, EndTime, step,
                                    FUseWeekConservation, index, from, to);
        HasAsyncValues = same ? last.Both : (HasAsyncValues || DemandStampsAsync(FCalcDemandProgSpecified, step));
        if (market)
            FCalcDemandProg.CopyTimeSeries(FCalcDemandProgSpecified, HasAsyncValues, StartTime, EndTime, step,
                                           FUseWeekConservation, index, from, to);
        FLastStampCheck = {true, ditNormal, step, first, HasAsyncValues};
        break;
    }
    case ditTimeSeries: {
        HasAsyncValues = reuse ? last.First : DemandStampsAsync(FDemands, step);
        FLastStampCheck = {true, ditTimeSeries, step, HasAsyncValues, HasAsyncValues};
        FCalcDemands.CopyTimeSeries(FDemands, HasAsyncValues, StartTime, EndTime, step, FUseWeekConservation, index,
                                    from, to);
        FCalcDemandProg.CopyTimeSeries(FDemands, HasAsyncValues, StartTime, EndTime, step, FUseWeekConservation,
                                       index, from, to);
        // The factor is applied to the copies, so FDemands stays in the user's power unit and a
        // later window does not scale it a second time.
        const double pu = GetPowerUnitScaleFactor(FPowerUnitAsStr);
        FCalcDemands.MulNumberToAll(pu);
        FCalcDemandProg.MulNumberToAll(pu);
        break;
    }
    case ditTimesSeriesFunc: {
        // Without a formula both window series stay empty, as they were cleared above.
        if (FFuncFormular.isEmpty()) break;
        // A registered service takes precedence; the local generator is the fallback. Either one
        // fills FDemands, which the copies below then read.
        if (const auto& generate = SitesServices().GenerateFunctionTSNew)
            generate(FFuncFormular, FDemands, StartTime, EndTime, true);
        else
            GenerateFormulaSeries(FFuncFormular, FDemands, StartTime, EndTime, true);
        FCalcDemands.CopyTimeSeries(FDemands, HasAsyncValues, StartTime, EndTime, step, FUseWeekConservation,
                                    nullptr, from, to);
        FCalcDemandProg.CopyTimeSeries(FDemands, HasAsyncValues, StartTime, EndTime, step, FUseWeekConservation,
                                       nullptr, from, to);
        const double pu = GetPowerUnitScaleFactor(FPowerUnitAsStr);
        FCalcDemands.MulNumberToAll(pu);
        FCalcDemandProg.MulNumberToAll(pu);
        break;
    }
    }
    ForceCalcDemandSpecified = false;
}

// Describes the copy that UpdateInternal would make for FCalcDemands, so that it can be repeated
// for other windows without changing the demand. The prognosis series is not part of it. On false
// the plan must not be used.
bool TDemandData::WindowCopyAsLast(TWindowCopy& Plan) const
{
    const TStampCheck& last = FLastStampCheck;
    const int32_t step = DemandStepMinutes();
    // UpdateInternal's reuse of the last window's check, and the inputs it copies alone.
    if (!last.Known || last.Input != FDemandInputType || last.Step != step || ForceCalcDemandSpecified) return false;
    if (FDemandInputType != ditNormal && FDemandInputType != ditTimeSeries) return false;
    Plan = TWindowCopy{};
    if (FDemandDeveloping)
        if (TExtCondCalc* ext = GetExtCondCalc())
            if (TIndexData* item = ext->GetIndexDataUID(FDevelopingIndex)) Plan.Index = &item->CalcIndexvalues();
    // Source and Index point into live objects, so the plan is valid only while this demand and
    // the index item exist and their series stay unchanged.
    Plan.Source = FDemandInputType == ditNormal ? &FCalcDemandSpecified : &FDemands;
    Plan.SourceAsync = last.First;
    Plan.Step = step;
    Plan.WeekConservation = FUseWeekConservation;
    Plan.From = GetOperationalFrom();
    Plan.To = GetOperationalTo();
    // Only a user's time series still needs the power unit factor; the specified year is copied as
    // it stands, just as in UpdateInternal.
    Plan.Scaled = FDemandInputType == ditTimeSeries;
    if (Plan.Scaled) Plan.Scale = GetPowerUnitScaleFactor(FPowerUnitAsStr);
    return true;
}

void TDemandData::TWindowCopy::Copy(TDateTime StartTime, TDateTime EndTime, TTimeValue& Into) const
{
    // Copying before scaling keeps the order of UpdateInternal, so both ways give the same values.
    Into.CopyTimeSeries(*Source, SourceAsync, StartTime, EndTime, Step, WeekConservation, Index, From, To);
    if (Scaled) Into.MulNumberToAll(Scale);
}

// --- the specified year -----------------------------------------------------------------------------

void TDemandData::PrecedentWeatherUpdate(bool Aprognosis, TDateTime AEnd)
{
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext) return;
    ext->SetAllIsUpdated(false);
    // The formula in force: a temperature-dependent ratio reads the ambient series
    // through the built formula even while no own formula is stored.
    QString formula = DefaultDaylyRatioFormular();
    TDateTimeAr times;
    if (Aprognosis) {
        QList<TExtCondWeather*> list;
        ext->GetUpdateListFromFormula(formula, list);
        for (TExtCondWeather* w : list)
            if (const TExtCondWeather* prognosis = ext->GetWeatherUID(w->PrognosisID()))
                formula = RenameSymbolInFormula(formula, w->Symbol(), prognosis->Symbol());
    }
    if (!formula.isEmpty()) ext->UpdateTimeSeriesWithPrecedentWeatherData(formula, FDemandFrom, AEnd, times, UniqueID());
}

// Builds one year of demand in one of two ways: weather ratios plus a constant part, or monthly
// amounts spread over the hours. A time profile then reshapes the result while the yearly amount
// is kept. Besides the series it changes members: the constant and multiplier for a fixed demand,
// FDemand and sometimes FDemandFrom for a calculated one.
void TDemandData::UpdateCalcDemandSpecified(bool ADuringShow, bool Aprognosis, TTimeValue& ACalcDemand)
{
    const bool trading = DemandTradingMain();
    // The series passed in is left untouched here, not cleared.
    if (!TradeEnabled && trading) return;
    if (FDemandCalcType == dtcFixed && FDemand == 0) {
        ACalcDemand.Clear();
        ACalcDemand.InsertTimeValue(FDemandFrom, 0);
        return;
    }
    const double pu = GetPowerUnitScaleFactor(FPowerUnitAsStr);
    const double frac = double(FWeatherDepFraction) / 100.0;
    double wd = 0, wi = 0;
    if (FDemandCalcType == dtcFixed) {
        // Splits the yearly amount by the weather percentage: 1000 at 60 percent gives 600 weather
        // dependent and 400 independent.
        wd = DemandInBaseEU() * frac;
        wi = DemandInBaseEU() * (1 - frac);
    } else {
        wd = double(FWeatherDepFraction) * 1000.0 / 100.0;
        wi = (1 - frac) * 1000.0;
    }
    wd /= pu;
    wi /= pu;
    TDateTime endE = IncMonth(FDemandFrom, 12);
    if (trading && FDemandCalcType == dtcCalc) {
        TExtCondCalc* ext = GetExtCondCalc();
        // This moves the member itself, so later uses of FDemandFrom see the start of the
        // calculation month. The year then ends after 11 months instead of 12.
        FDemandFrom = StartOfTheMonth(ext ? ext->CalcStartTime() : FDemandFrom);
        endE = IncMonth(FDemandFrom, 11);
    }
    const int32_t step = DemandStepMinutes();
    const QString name = GetDataName();
    auto cannotGenerate = [&] {
        if (ADuringShow)
            ReportEventMessage(QCoreApplication::translate("DemandData", "Unable to generate demand") +
                                   QStringLiteral(": ") + name,
                               etWarning);
    };

    ACalcDemand.Clear();
    // This starting zero keeps the series from being empty when one of the returns below gives up.
    ACalcDemand.InsertTimeValue(FDemandFrom, 0);
    TTimeValue w, prod, cycle;
    // Zero times ask for the twelve months from FDemandFrom.
    GenerateTimeCycleInSpecifiedPeriod(cycle, 0, 0);
    const bool profile = FTimeCycleType != tcNone;
    const double spanHours = (endE - FDemandFrom) * 24.0;

    // A calculated demand comes here even without weather dependence. Its ratios are then a single
    // zero, sw is 0, and only the constant part remains.
    if (FWeatherDependend || FDemandCalcType == dtcCalc) {
        PrecedentWeatherUpdate(Aprognosis, endE);
        GenerateWeatherRatios(FDemandFrom, endE, w, Aprognosis);
        const double sw = w.SumValue(FDemandFrom, endE);
        if (FDemandCalcType == dtcFixed) {
            // The power unit divided out of wi and wd above is multiplied back in, so it cancels.
            // A weather-independent amount of 876,000 over 8,760 hours gives a constant of 100. A
            // calculated demand skips this block and uses the stored constant and multiplier.
            FDemandCalcConstant = spanHours > 0 ? wi / spanHours * pu : 0;
            FDemandCalcMultiplicator = sw != 0 ? wd / sw * pu : 0;
        }
        if (profile) {
            const TDateTime last = IncMonth(FDemandFrom, 12);
            for (TDateTime t = FDemandFrom; t <= last; t = IncMinute(t, step)) prod.InsertTimeValue(t, w.Value(t) * cycle.Value(t));
            const double sp = prod.SumValue(FDemandFrom, endE);
            const double sc = cycle.SumValue(FDemandFrom, endE);
            if (sc == 0) {
                cannotGenerate();
                return;
            }
            const auto& pt = prod.Times();
            const auto& pv = prod.ValuesArray();
            for (size_t i = 0; i < pt.size(); ++i) {
                const TDateTime t = pt[i];
                // Multiplying by the profile changes both sums, so each part is scaled back: the
                // weather part by sw / sp, the constant by spanHours / sc. With a constant of 100
                // and sc twice spanHours, a profile value of 1 gives 50 and a value of 3 gives
                // 150.
                const double v = (sp != 0 ? FDemandCalcMultiplicator * pv[i] * sw / sp : 0) +
                                 FDemandCalcConstant * cycle.Value(t) / sc * spanHours;
                // The product runs for twelve months, but endE can lie after eleven; points from
                // endE on are dropped. The first point is kept in any case, replacing the zero
                // start.
                if (i == 0 || (t >= FDemandFrom && t < endE)) ACalcDemand.InsertTimeValue(t, v);
            }
        } else {
            bool allZero = true;
            for (double v : w.ValuesArray()) allZero = allZero && v == 0;
            // A fixed amount with a weather share cannot be distributed over ratios that are all
            // zero, so the year stays at its zero start instead of showing only the constant part.
            if (FDemandCalcType == dtcFixed && wd > 0 && allZero) {
                if (!trading) {
                    QString msg = name + QStringLiteral(": ") +
                                  QCoreApplication::translate("DemandData", "Demand formula returns zero values only!");
                    // The alternative's name is put in front only when several are open and the
                    // message would otherwise be ambiguous.
                    if (KVMainList().Count() > 1)
                        if (TKVMain* m = CurrentKVMain()) msg = m->GetAltName() + QStringLiteral("  ") + msg;
                    ReportEventMessage(msg, etError);
                }
                return;
            }
            const auto& wt = w.Times();
            const auto& wv = w.ValuesArray();
            for (size_t i = 0; i < wt.size(); ++i) {
                const double v = (sw != 0 ? FDemandCalcMultiplicator * wv[i] : 0) + FDemandCalcConstant;
                // GenerateWeatherRatios closes its series with a zero at endE; that point is no
                // real demand and is left out.
                if (i == 0 || wt[i] != endE) ACalcDemand.InsertTimeValue(wt[i], v);
            }
        }
    } else {
        const double scale = GetEnergyUnitScaleFactor(FDemandEUStr) / DemandFacPowerToEnergy(*this);
        TTimeValue months;
        double total = 0;
        for (TDateTime m = DateOf(FDemandFrom); m < endE; m = IncMonth(m)) {
            const double e = GetDemandInBaseEUMonth(FDemandFrom, MonthOf(m) - 1) * scale;
            total += e;
            // Turns the month's energy into its mean power: 72,000 in a month of 30 days, or 720
            // hours, gives 100.
            months.InsertTimeValue(m, e / (DaysInMonth(m) * 24.0));
        }
        if (FTimeCycle.Count() >= 2) {
            const TDateTime last = IncMonth(FDemandFrom, 12);
            for (TDateTime t = FDemandFrom; t < last; t = IncMinute(t, step))
                prod.InsertTimeValue(t, months.Value(t) * cycle.Value(t));
            // The loop stops before the end of the year, so this point 10 ms earlier closes the
            // product on the last month's value.
            const TDateTime closing = IncMilliSecond(endE, -10);
            prod.InsertTimeValue(closing, months.Value(closing) * cycle.Value(closing));
            const double sp = prod.SumValue(FDemandFrom, endE);
            if (sp == 0) {
                cannotGenerate();
                return;
            }
            const auto& pt = prod.Times();
            const auto& pv = prod.ValuesArray();
            // Scaling is done over the whole year, not month by month: the yearly total is met,
            // while a month's share can shift when the profile weighs its days differently.
            for (size_t i = 0; i < pt.size(); ++i) ACalcDemand.InsertTimeValue(pt[i], pv[i] / sp * total);
        } else {
            const auto& mt = months.Times();
            const auto& mv = months.ValuesArray();
            for (size_t i = 0; i < mt.size(); ++i) ACalcDemand.InsertTimeValue(mt[i], mv[i]);
        }
    }
    // The year ends on its starting value, so that a repeated year joins seamlessly.
    ACalcDemand.InsertTimeValue(IncMilliSecond(endE, -10), ACalcDemand.Value(FDemandFrom));
    // For a calculated demand the yearly amount is a result. The prognosis run is excluded because
    // it would otherwise overwrite the amount found from the actual weather.
    if (!Aprognosis && FDemandCalcType == dtcCalc) FDemand = ACalcDemand.SumValue(FDemandFrom, endE);
}

void TDemandData::GenerateTimeCycleInSpecifiedPeriod(TTimeValue& TCTS, TDateTime AStartTime, TDateTime AEndTime)
{
    TCTS.Clear();
    TDateTime start = AStartTime, end = AEndTime;
    if (AStartTime == 0) {
        start = FDemandFrom;
        end = IncMonth(FDemandFrom, 12);
    }
    const auto& cv = FTimeCycle.ValuesArray();
    bool allEqual = true;
    double maxValue = cv.empty() ? 0 : cv.front();
    for (double v : cv) {
        allEqual = allEqual && v == cv.front();
        maxValue = std::max(maxValue, v);
    }
    // A missing, flat or all-zero profile becomes a constant 1, which leaves the products of the
    // caller unchanged. An empty profile counts as flat, so cv.back() below is reached only with
    // values present.
    if (FTimeCycleType == tcNone || allEqual || maxValue == 0) {
        TCTS.InsertTimeValue(start, 1);
        return;
    }
    const int32_t step = DemandStepMinutes();
    const int64_t days = std::llround(end - start);
    // Until the first profile point, the value carried over from the previous day applies. With 2
    // from 06:00 and 1 from 22:00, the first day starts at 1.
    TCTS.InsertTimeValue(start, cv.back());
    auto timeOfDayMs = [](TDateTime t) { return DateTimeToMilliseconds(t) - DateTimeToMilliseconds(DateOf(t)); };
    if (FTimeCycleType == tcDayly) {
        const auto& ct = FTimeCycle.Times();
        for (int64_t d = 0; d < days; ++d) {
            const TDateTime day = IncDay(start, int(d));
            for (size_t i = 0; i < ct.size(); ++i) TCTS.InsertTimeValue(IncMilliSecond(day, timeOfDayMs(ct[i])), cv[i]);
        }
    } else {
        // The weekly profile is given on the week of Monday 1 January 1900.
        const TDateTime weekStart = 2.0, weekEnd = 9.0;
        TTimeValue week;
        week.CopyTimeSeries(FTimeCycle, true, weekStart, weekEnd, step, false, nullptr, 0, 0);
        const auto& wt = week.Times();
        const auto& wv = week.ValuesArray();
        for (int64_t d = 0; d < days; ++d) {
            const TDateTime day = IncDay(start, int(d));
            const int dow = DayOfWeek(day);
            // The end of the week is again a Monday midnight; without the first test Monday would
            // receive that point as well as its own.
            for (size_t i = 0; i < wt.size(); ++i)
                if (wt[i] < weekEnd && DayOfWeek(wt[i]) == dow)
                    TCTS.InsertTimeValue(IncMilliSecond(day, timeOfDayMs(wt[i])), wv[i]);
        }
    }
    // Stamps are rounded to whole minutes first. At a 60-minute step, 06:30 leaves a remainder of
    // 30 and marks the demand as off-step; the flag is only set here, not reset.
    for (double t : TCTS.Times())
        if (std::llround(t * 1440.0) % step != 0) {
            HasAsyncValues = true;
            break;
        }
}

// Evaluates the ratio formula at every step when there is no profile. With a profile it stores one
// mean per day, because the profile supplies the shape within the day.
void TDemandData::GenerateWeatherRatios(TDateTime AStart, TDateTime AEnd, TTimeValue& ATS, bool APrognosis)
{
    ATS.Clear();
    ATS.InsertTimeValue(DateOf(AStart), 0);
    if (!FWeatherDependend) return;
    TKXArtExpression expr;
    expr.SetecoCalcType(ectUpdateDemand);
    expr.SetPrognosisCalc(APrognosis);
    DemandExpressionSetup(expr);
    const int32_t step = DemandStepMinutes();
    const QString formula = FormulaFromStorage(DefaultDaylyRatioFormular());
    if (FTimeCycleType == tcNone) {
        for (TDateTime t = DateOf(AStart); t < AEnd; t = IncMinute(t, step)) {
            double v = 0;
            if (InWeatherDepSeason(t)) {
                try {
                    v = expr.ComputeStrN(t, formula);
                } catch (const std::exception&) {
                    // A step whose formula fails counts as zero, and the remaining steps are still
                    // evaluated.
                    v = 0;
                }
            }
            ATS.InsertTimeValue(t, v);
        }
    } else {
        // Number of steps in a day: 15 minutes gives 96.
        const int32_t n = int32_t(std::lround(60.0 / step * 24));
        for (TDateTime t = AStart; t <= AEnd; t = IncDay(t)) {
            if (!InWeatherDepSeason(t)) {
                ATS.InsertTimeValue(t, 0);
                continue;
            }
            try {
                double sum = 0;
                // One failing step discards the mean of its whole day. No point is stored, so the
                // previous day's value continues to apply.
                for (int32_t i = 0; i < n; ++i) sum += expr.ComputeStrN(IncMinute(t, int64_t(i) * step), formula);
                ATS.InsertTimeValue(t, n > 0 ? sum / n : 0);
            } catch (const std::exception&) {
                // The day is left out.
            }
        }
    }
    ATS.InsertTimeValue(AEnd, 0);
}

bool TDemandData::InWeatherDepSeason(TDateTime DT) const
{
    // An unset limit, or two equal ones, means the whole year is in season.
    if (FWeatherDepSeasonFrom == 0 || FWeatherDepSeasonTo == 0 || FWeatherDepSeasonFrom == FWeatherDepSeasonTo)
        return true;
    const int m = MonthOf(DT), d = DayOf(DT);
    const int fm = MonthOf(FWeatherDepSeasonFrom), fd = DayOf(FWeatherDepSeasonFrom);
    const int tm = MonthOf(FWeatherDepSeasonTo), td = DayOf(FWeatherDepSeasonTo);
    // A season that starts in a later month than it ends runs across New Year: from 1 October to
    // 30 April, 15 January is inside because its month lies before April. Only month and day are
    // compared, and both limit days belong to the season.
    if (fm > tm)
        return m > fm || (m == fm && d >= fd) || m < tm || (m == tm && d <= td);
    if (fm == tm) return m == fm && d >= fd && d <= td;
    return (m > fm && m < tm) || (m == fm && d >= fd) || (m == tm && d <= td);
}

// --- energies and peaks ------------------------------------------------------------------------------

double TDemandData::DemandPeriodInBaseEU(TDateTime StartTime, TDateTime EndTime) const
{
    TExtCondCalc* ext = GetExtCondCalc();
    // The start alone selects the year's series, so a period is expected to stay within one
    // calculation year.
    const TTimeValue* s = GetACalcDemandData(ext ? ext->YearNdx(StartTime) : 0);
    if (!s || s->Count() == 0) return 0;
    // Days become hours before rounding to six decimals: a constant 100 over half a day gives
    // 1,200, which is then converted with the carrier's factor.
    return DemandRound6(DemandStepIntegralDays(*s, StartTime, EndTime) * 24.0) * DemandFacPowerToEnergy(*this);
}

double TDemandData::DemandProgPeriodInBaseEU(TDateTime StartTime, TDateTime EndTime) const
{
    // The prognosis is read from the window last built by UpdateInternal, not from a series stored
    // per year.
    if (FCalcDemandProg.Count() == 0) return 0;
    return DemandRound6(DemandStepIntegralDays(FCalcDemandProg, StartTime, EndTime) * 24.0);
}

double TDemandData::_DemandPeak(TDateTime StartTime, TDateTime EndTime) const
{
    const int32_t n = FCalcDemands.Count();
    if (n == 0) return 0;
    if (n == 1) return FCalcDemands.Value(StartTime);
    const auto& t = FCalcDemands.Times();
    const auto& v = FCalcDemands.ValuesArray();
    size_t i = size_t(std::lower_bound(t.begin(), t.end(), StartTime) - t.begin());
    // Finds the first interval as DemandStepIntegralDays does. An interval that only touches the
    // period at its edge does not count towards the peak.
    i = i > 0 ? i - 1 : 0;
    // Starting from zero means that a series of several points never yields a negative peak.
    double peak = 0;
    for (; i + 1 < t.size(); ++i) {
        if (t[i] > EndTime) break;
        if (std::min(t[i + 1], EndTime) - std::max(t[i], StartTime) > 0) peak = std::max(peak, v[i]);
    }
    if (EndTime > t.back()) peak = std::max(peak, FCalcDemands.Value(EndTime));
    return peak;
}

}  // namespace kx
