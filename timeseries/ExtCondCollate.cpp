// Collation of series onto the calculation grid per calculation year, with their
// monthly and annual means, and the generation of time-series functions (tables,
// two-way tables, cycles of periods).
#include "timeseries/ExtCondCalc.h"

#include "document/KVMain.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "formula/KVCUtils.h"
#include "formula/KXArtExpression.h"
#include "foundation/QELUtils.h"
#include "foundation/ShowStatus.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/RtlMath.h"
#include "platform/systools/ParallelFor.h"
#include "timeseries/EcoIndexData.h"
#include "timeseries/ExtCondServices.h"
#include "timeseries/ExtCondWeather.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace kx {

namespace {

int32_t CollateStepMinutes(const TProjectID* Pid) { return Pid ? Pid->CalcPeriodLengthForCalculation() : 60; }

bool TradingIsMainApplication()
{
    const TSettings* s = Settings();
    return s && s->MainApplication == maKaloriMARKT;
}

// The status window (main thread only) shows what is being generated.
void ShowCollateStatus(const QString& SeriesName)
{
    if (!IsMainThread()) return;
    TStatusMsg* msg = GetStatusMsg();
    if (msg && msg->Window().WindowVisible())
        msg->SetStatus(QStringLiteral("Is generating time series in Planning Period......") + QStringLiteral(".....") +
                       SeriesName);
}

void HideCollateStatus()
{
    if (!IsMainThread()) return;
    if (TStatusMsg* msg = GetStatusMsg()) msg->Hide();
}

// A stored formula text with every TAB and decimal separator read as ".".
QString FormulaWithPointDecimals(const QString& S)
{
    QString r = S;
    r.replace(QLatin1Char('\t'), QLatin1Char('.'));
    r.replace(FormatSettings().DecimalSeparator, QLatin1Char('.'));
    return r;
}

// The text is a plain number with "." as its decimal mark.
bool IsPointNumber(const QString& S)
{
    double v = 0;
    return TryStrToFloat(S.trimmed(), v, TFormatSettings::Invariant());
}

// The one-parameter table: below the first input the first output, from the last
// input on the last output, linear in between.
double ConvertByConversionTable(const TConversionColl& Table, double V)
{
    const int32_t n = Table.Count();
    if (V < Table.GetItems(0).ConvInput()) return Table.GetItems(0).ConvOutput();
    if (V >= Table.GetItems(n - 1).ConvInput()) return Table.GetItems(n - 1).ConvOutput();
    for (int32_t k = 1; k < n; ++k) {
        const TConversionItem& hi = Table.GetItems(k);
        if (hi.ConvInput() > V) {
            const TConversionItem& lo = Table.GetItems(k - 1);
            return lo.ConvOutput() + (V - lo.ConvInput()) / (hi.ConvInput() - lo.ConvInput()) *
                                         (hi.ConvOutput() - lo.ConvOutput());
        }
    }
    return Table.GetItems(n - 1).ConvOutput();
}

}  // namespace

// The copy moves the points from this clock onto the grid (the project zone's standard time).
TTZI SeriesSourceZone(const TExtCondWeather& WD, const TTZI& ProjectZone)
{
    TTZI zone = WD.TimeZoneDefined() ? WD.TimeZoneInfo().TimeZoneInfo() : ProjectZone;
    if (!WD.IsInDaylightSaving()) zone.DaylightBias = 0;
    return zone;
}

TProjectID* TExtCondCalc::OwnProjectID()
{
    // The object answers for its own alternative, whichever is current.
    if (TKVMain* alt = Owner()) return dynamic_cast<TProjectID*>(alt->GetDataLevel0(ridProjectIDCalc));
    TProjectIDCalc* pid = GetProjectIDCalc();
    return pid ? pid->GetData() : nullptr;
}

bool TExtCondCalc::SameCalculationGridAs(TExtCondCalc& Other)
{
    if (CalcStartTime() != Other.CalcStartTime() || CalcEndTime() != Other.CalcEndTime() ||
        !(TimeZoneInfo() == Other.TimeZoneInfo()))
        return false;
    const TProjectID* own = OwnProjectID();
    const TProjectID* other = Other.OwnProjectID();
    if (!own || !other) return own == other;
    return own->CalcPeriodLengthForCalculation() == other->CalcPeriodLengthForCalculation() &&
           own->ExtendTSDays() == other->ExtendTSDays() && own->MarketModuleSelected() == other->MarketModuleSelected();
}

// --- collation ----------------------------------------------------------------------------------------------

void TExtCondCalc::CollateTS(TExtCondWeather* WD, bool AUpdateAnnualTS, TDateTime ACalcstart, TDateTime ACalcEnd,
                             bool ADemandUpdate, bool AKmarktHistoric)
{
    if (!WD) return;
    const bool function = WD->WeatherDataType() == wdtTSFunctions;
    if (function) {
        if (!FormularsArtOkNew(true, WD->FuncFormular())) return;
        if (WD->FuncFormular2ParamChecked() && !FormularsArtOkNew(true, WD->FuncFormular2Param())) return;
    }
    ShowCollateStatus(WD->GetDataName());

    const TProjectID* pid = OwnProjectID();
    const int32_t extend = pid ? pid->ExtendTSDays() : 0;
    int32_t before = extend, after = extend;
    if (pid && pid->MarketModuleSelected())
        if (const auto& ahead = ExtCondServices().OptiDaysAhead) after += ahead();
    if (AKmarktHistoric) before = after = 0;
    const int32_t lastYear = AUpdateAnnualTS ? (MonthsInCalculationNew() - 1) / 12 : 0;
    const int32_t step = AKmarktHistoric ? 15 : CollateStepMinutes(pid);
    const TDateTime calcStart = CalcStartTime(), calcEnd = CalcEndTime();

    WD->CalcWeatherData().Clear();

    const TTZI projectZone = CalculationGridZone();
    TTZI sourceZone = projectZone;
    if (!function) {
        WD->IsConstant = WD->WeatherData().Count() == 1;
        sourceZone = SeriesSourceZone(*WD, TimeZoneInfo());
    }
    const TTimeValue* indexSource = nullptr;
    if (!function && WD->DevelopingFlag())
        if (TIndexData* index = GetIndexDataUID(WD->DevelopingIndexID())) indexSource = &index->CalcIndexvalues();

    if (AUpdateAnnualTS) {
        if (WD->YearSlotCount() < lastYear + 1) WD->InitializeResultArray(MonthsInCalculationNew());
        // A function's raw data are its generated values: those of this generation.
        if (function) WD->WeatherData().Clear();
    }

    // The span of year y's collation: [begin, end).
    auto yearSpan = [&](int32_t y, TDateTime& begin, TDateTime& end) {
        if (AKmarktHistoric) {
            if (function) {
                begin = ACalcstart;
                end = ACalcEnd;
            } else if (WD->WeatherData().Count() > 0) {
                begin = WD->WeatherData().Times().front();
                end = WD->WeatherData().Times().back();
            }
        } else if (!AUpdateAnnualTS && ACalcstart == 0) {
            begin = IncDay(calcStart, -before);
            end = IncDay(calcEnd, after);
        } else {
            const TDateTime base = AUpdateAnnualTS ? calcStart : ACalcstart;
            const TDateTime yearStart = IncMonth(StartOfTheMonth(base), 12 * y);
            // The year extended at both ends (the end from the year's end, not from the
            // extended begin).
            begin = IncDay(yearStart, -before);
            end = IncDay(IncMonth(yearStart, 12), after);
        }
    };
    auto copyYear = [&](TTimeValue& T, TDateTime begin, TDateTime end) {
        T.CopyTimeSeries(WD->WeatherData(), WD->HasAsyncValues, begin, end, sourceZone, projectZone, step,
                         WD->UseWeekConservation(), indexSource, indexSource ? calcStart : -calcStart, 0,
                         WD->ScalingFlag(), WD->ScalingGradient(), WD->ScalingOffset());
    };
    // A recorded series' years only read its points: with threads they are copied side by
    // side before they are added in order (a function's years evaluate its formula, one
    // after the other).
    std::vector<TTimeValue> copied;
    // Month m is [S + m, S + m + 1 months) and the year [S, S + 12 months) from the first
    // day of the base month S, whatever the extension: the year's twelve monthly means and
    // its own, taken with its copy where the years are copied side by side.
    constexpr size_t MeansOfYear = 13;
    auto yearMeans = [&](const TTimeValue& T, TDateTime begin, double* Means) {
        const TDateTime S = IncDay(begin, before);
        for (int32_t m = 0; m < 12; ++m) Means[m] = T.MeanValue(IncMonth(S, m), IncMonth(S, m + 1));
        Means[12] = T.MeanValue(S, IncMonth(S, 12));
    };
    std::vector<double> means;
    if (!function && AUpdateAnnualTS && lastYear > 0) {
        if (const unsigned threads = PreparationThreads(); threads > 1) {
            copied.resize(size_t(lastYear) + 1);
            means.resize(copied.size() * MeansOfYear);
            ParallelFor(copied.size(), threads, [&](size_t y) {
                TDateTime begin = 0, end = 0;
                yearSpan(int32_t(y), begin, end);
                copyYear(copied[y], begin, end);
                yearMeans(copied[y], begin, means.data() + y * MeansOfYear);
            });
        }
    }

    bool yearsUpdated = false;
    for (int32_t y = 0; y <= lastYear; ++y) {
        TDateTime begin = 0, end = 0;
        yearSpan(y, begin, end);
        TTimeValue own;
        TTimeValue& T = copied.empty() ? own : copied[size_t(y)];
        if (function) {
            QString text = WD->FuncFormular();
            text.replace(QLatin1Char('\t'), FormatSettings().DecimalSeparator);
            text = UpperCaseUnits(text);
            double constant = 0;
            WD->IsConstant = TryStrToFloat(text, constant, FormatSettings());
            GenerateFunctionTSNew(WD, text, WD->CalcWeatherData(), begin, end, ADemandUpdate, AKmarktHistoric);
            T.AddTimeValue(WD->CalcWeatherData(), nullptr);
        } else if (copied.empty()) {
            copyYear(T, begin, end);
        }

        if (AUpdateAnnualTS && y == 0 && lastYear > 0) {
            // Room for every year's points (a leap day's more) at once: the whole span's
            // series does not move to fresh memory as it grows year by year.
            TTimeValue& span = function ? WD->WeatherData() : WD->CalcWeatherData();
            span.Reserve((T.Count() + T.Count() / 64 + 1) * (lastYear + 1));
        }
        if (AUpdateAnnualTS) {
            // A series deleted meanwhile keeps what it had.
            if (UIDToNdxWeather(WD->UniqueID()) < 0) continue;
            double ownMeans[MeansOfYear];
            const double* m = ownMeans;
            if (means.empty())
                yearMeans(T, begin, ownMeans);
            else
                m = means.data() + size_t(y) * MeansOfYear;
            for (int32_t k = 0; k < 12; ++k) WD->MTSMean().SetItem(12 * y + k, m[k]);
            WD->ATSMean().SetItem(y, m[12]);
        }
        if (function)
            WD->WeatherData().AddTimeValue(T, nullptr);
        else
            WD->CalcWeatherData().AddTimeValue(T, nullptr);
        if (AUpdateAnnualTS) {
            // The year's own series takes the points the span has just copied.
            auto year = std::make_unique<TTimeValue>();
            year->TakePoints(T);
            WD->SetACalcWeatherData(y, std::move(year));
            yearsUpdated = true;
        }
    }
    // Stamped once for the years updated: the local clock costs a look at the system's
    // zone every time it is read.
    if (yearsUpdated) WD->ACalcTSLastUpdatedDt = Now();
    // A function's collated series spans every year, as a plain series' does.
    if (function && AUpdateAnnualTS) WD->CalcWeatherData().Assign(WD->WeatherData());
}

void TExtCondCalc::CollatePrecedingSpan(const TExtCondWeather& WD, TDateTime From, TDateTime To, TTimeValue& Into)
{
    if (WD.WeatherDataType() == wdtTSFunctions || WD.WeatherData().Count() == 0 || !(From < To)) return;
    const TTZI projectZone = CalculationGridZone();
    const TTZI sourceZone = SeriesSourceZone(WD, TimeZoneInfo());
    const TTimeValue* indexSource = nullptr;
    if (WD.DevelopingFlag())
        if (TIndexData* index = GetIndexDataUID(WD.DevelopingIndexID())) indexSource = &index->CalcIndexvalues();
    const TDateTime calcStart = CalcStartTime();
    TTimeValue span;
    span.CopyTimeSeries(WD.WeatherData(), WD.HasAsyncValues, From, To, sourceZone, projectZone,
                        CollateStepMinutes(OwnProjectID()), WD.UseWeekConservation(), indexSource,
                        indexSource ? calcStart : -calcStart, 0, WD.ScalingFlag(), WD.ScalingGradient(),
                        WD.ScalingOffset());
    const bool hasFirst = Into.Count() > 0;
    const TDateTime first = hasFirst ? Into.Times().front() : 0;
    const auto& times = span.Times();
    const auto& values = span.ValuesArray();
    for (size_t i = 0; i < times.size(); ++i)
        if (times[i] < To && (!hasFirst || times[i] < first)) Into.InsertTimeValue(times[i], values[i]);
}

bool TExtCondCalc::TestAsync(int32_t Ndx)
{
    const TExtCondWeather* w = GetWeather(Ndx);
    return w && StampsOffTheStep(w->WeatherData(), CollateStepMinutes(OwnProjectID()), TMinuteTies::ToEven);
}

std::vector<char> TExtCondCalc::TestAsync(const std::vector<int32_t>& Ndx)
{
    const int64_t step = CollateStepMinutes(OwnProjectID());
    std::vector<const TTimeValue*> series(Ndx.size(), nullptr);
    for (size_t i = 0; i < Ndx.size(); ++i)
        if (const TExtCondWeather* w = GetWeather(Ndx[i])) series[i] = &w->WeatherData();
    std::vector<char> async(Ndx.size(), 0);
    // Each check only reads its series' points.
    ParallelFor(series.size(), PreparationThreads(), [&](size_t i) {
        async[i] = series[i] && StampsOffTheStep(*series[i], step, TMinuteTies::ToEven) ? 1 : 0;
    });
    return async;
}

// --- generation of functions ----------------------------------------------------------------------------------

void TExtCondCalc::GenerateFunctionTSNew(TExtCondWeather* WD, const QString& FormulaStringIfNotWD,
                                         TTimeValue& ACalcTS, TDateTime ABeginDt, TDateTime AEnddt,
                                         bool ADemandUpdate, bool AKmarktHistoric)
{
    const QString formula = FormulaWithPointDecimals(WD ? WD->FuncFormular() : FormulaStringIfNotWD);
    const bool second = WD && WD->FuncFormular2ParamChecked();
    const QString formula2 = second ? FormulaWithPointDecimals(WD->FuncFormular2Param()) : QString();
    const TTSFConversionType conversion = WD ? WD->TSFConversionType() : tsfcNone;
    const bool cycle = conversion == tsfcCycle;
    const TEcoCalcType kind = ADemandUpdate ? ectUpdateDemand : AKmarktHistoric ? ectDirect : ectUpdateTS;
    const int32_t yearIndex = YearNdx(ABeginDt);
    auto makeExpression = [&] {
        auto e = std::make_unique<TKXArtExpression>();
        e->SetecoCalcType(kind);
        SetupFormularsWeather2(*e);
        LocalSetupFormularsWeather2(*e);
        e->SetYndx(yearIndex);
        return e;
    };

    const TDateTime calcStart = CalcStartTime(), calcEnd = CalcEndTime();
    const TDateTime begin = ABeginDt == 0 || ABeginDt == -1 ? calcStart : ABeginDt;
    const TDateTime end = AEnddt == 0 ? IncMonth(calcStart, 12) : AEnddt;
    const bool constant = !cycle && IsPointNumber(formula);
    const TProjectID* pid = OwnProjectID();
    const int64_t stepMs = int64_t(AKmarktHistoric ? 15 : CollateStepMinutes(pid)) * 60000;

    ACalcTS.Clear();
    // The grid of evaluation times.
    std::vector<TDateTime> grid;
    auto layOut = [&](TDateTime From, TDateTime To) {
        // Counted in whole milliseconds, so the grid does not drift and its end is exact.
        const int64_t startMs = DateTimeToMilliseconds(From), endMs = DateTimeToMilliseconds(To);
        if (endMs < startMs) return;
        grid.reserve(grid.size() + size_t((endMs - startMs) / stepMs) + 2);
        for (int64_t ms = startMs; ms <= endMs; ms += stepMs) grid.push_back(MillisecondsToDateTime(ms));
    };
    if (TradingIsMainApplication()) {
        grid.push_back(calcStart);
        const int32_t extend = pid ? pid->ExtendTSDays() : 0;
        if (AKmarktHistoric)
            layOut(std::floor(begin), end);
        else
            layOut(std::floor(calcStart) - extend, calcEnd + extend);
        std::sort(grid.begin(), grid.end());
        grid.erase(std::unique(grid.begin(), grid.end()), grid.end());
    } else if (constant) {
        grid.push_back(begin);
        if (end > begin) grid.push_back(end);
    } else if (begin <= end) {
        layOut(begin, end);
    }

    // Everything up to and including the first point: an error leaves the series empty.
    std::unique_ptr<TKXArtExpression> expr, expr2;
    std::vector<std::unique_ptr<TKXArtExpression>> periodExprs;
    TTimeValue periodIndex;
    auto failEmpty = [&] {
        ACalcTS.Clear();
        HideCollateStatus();
    };
    try {
        expr = makeExpression();
        if (second) expr2 = makeExpression();
        if (cycle) {
            const QStringList& names = WD->PeriodNames();
            const QStringList& values = WD->PeriodValuesSL();
            for (qsizetype i = 0; i < names.size(); ++i) {
                periodExprs.push_back(makeExpression());
                const QString text = i < values.size() ? FormulaWithPointDecimals(values[i]) : QStringLiteral("0");
                periodExprs.back()->ComputeStrN(begin, text.isEmpty() ? QStringLiteral("0") : text);
            }
            // The last period holds wherever no definition of a higher priority applies;
            // lower priority numbers are applied later and win.
            const int32_t count = int32_t(names.size());
            if (begin > 0 && count > 0 && begin < end) {
                periodIndex.InsertTimeValue(begin, count - 1);
                periodIndex.InsertTimeValue(end, count - 1);
                std::vector<std::pair<TDateTime, bool>> days;
                for (TDateTime d = std::floor(begin); d < end; d += 1) days.emplace_back(d, DateIsHolyday(d));
                for (int32_t prio = count - 2; prio >= 0; --prio)
                    for (int32_t k = 0; k < WD->Periods().Count(); ++k) {
                        const TPrioType& def = WD->Periods().Items(k);
                        if (def.Priority(names) != prio) continue;
                        const double from = def.TimeStart() - std::floor(def.TimeStart());
                        const double to = def.TimeEnd() - std::floor(def.TimeEnd());
                        for (const auto& [d, holiday] : days) {
                            if (!def.DateIncluded(d, holiday)) continue;
                            const TDateTime s = std::max(d + from, begin);
                            const TDateTime e = std::min(to == 0 ? d + 1 : d + to, end);
                            if (s < e) periodIndex.InsertPeriodValue(s, e, prio);
                        }
                    }
            }
        }
        // Compiled once; the grid then runs the compiled code.
        expr->ComputeStrN(calcEnd, formula);
        if (expr2) expr2->ComputeStrN(calcEnd, formula2);
    } catch (const std::exception&) {
        failEmpty();
        return;
    }

    const TConversionColl* table =
        WD && conversion == tsfcConvTable && !second && WD->Conversiontable().Count() > 0 ? &WD->Conversiontable()
                                                                                         : nullptr;
    const TDoubleMat* table2 = WD && conversion == tsfcConvTable && second ? &WD->BiInterPolMat() : nullptr;
    auto valueAt = [&](TDateTime t) {
        if (cycle) {
            const int64_t j = Round(periodIndex.Value(t));
            return j >= 0 && j < int64_t(periodExprs.size()) ? periodExprs[size_t(j)]->ComputeN(t) : 0.0;
        }
        double v = expr->ComputeN(t);
        if (table2) {
            const double x = expr2->ComputeN(t);
            v = InterpolateTable2D(x, v, int(table2->Rows()), int(table2->Cols()),
                                   [table2](int r, int c) { return table2->GetItem(uint32_t(r), uint32_t(c)); });
        } else if (table) {
            v = ConvertByConversionTable(*table, v);
        }
        return v;
    };

    if (grid.size() < 2) {
        try {
            const double a = expr->ComputeN(calcStart);
            const double b = expr->ComputeN(calcEnd);
            ACalcTS.InsertTimeValue(calcStart, a);
            ACalcTS.InsertTimeValue(calcEnd, b);
        } catch (const std::exception&) {
            failEmpty();
        }
        return;
    }
    double previous = 0;
    try {
        previous = valueAt(grid.front());
    } catch (const std::exception&) {
        failEmpty();
        return;
    }
    ACalcTS.InsertTimeValue(grid.front(), previous);
    const size_t last = grid.size() - 1;
    for (size_t i = 1; i <= last; ++i) {
        const double v = valueAt(grid[i]);
        // Only value changes are kept, and the last point.
        if (v != previous || i == last) ACalcTS.InsertTimeValue(grid[i], v);
        previous = v;
    }
}

}  // namespace kx
