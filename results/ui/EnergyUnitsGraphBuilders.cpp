// Which charts and series the graph window of a data item shows, by the item's class.
#include "results/ui/EnergyUnitsTimeSeriesForm.h"

#include "document/KVBaseData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "formula/KVCTimeValue.h"
#include "formula/KXArtExpression.h"
#include "formula/ui/KxChartView.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/RtlMath.h"
#include "sites/DemandData.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/NonAvailableTimesData.h"
#include "sites/PriorityPeriods.h"
#include "sites/SiteData.h"
#include "sites/SitesServices.h"
#include "sites/TransmissionData.h"
#include "sites/TransmissionDataCalc.h"
#include "sites/WindFarmData.h"
#include "timeseries/EcoIndexData.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "timeseries/PrognosesData.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/HeatPumpData.h"
#include "units/PowerCurveData.h"
#include "units/SolarUnitData.h"
#include "units/StStorageFuelData.h"
#include "units/StStorageInletOutletData.h"
#include "units/StorageDataCalc.h"
#include "units/UnitFormulaRefresh.h"

#include <QtCharts/QValueAxis>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QToolBar>
#include <QtGui/QColor>

#include <cmath>
#include <limits>

namespace kx {

namespace {

using TForm = TEnergyUnitsTimeSeriesForm;

// Red is in the lowest byte: 0x0000FF gives pure red and 0xFF0000 pure blue.
QColor FromBGR(uint32_t c)
{
    return QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff));
}

int32_t Years()
{
    TExtCondCalc* ext = GetExtCondCalc();
    // At least one, so the loops over the years run once even without external conditions.
    // YearSpan then counts its twelve months from the start of the window.
    return ext ? std::max(1, ext->YearsInCalculation()) : 1;
}

// The calculation year y: from its first day up to twelve months later.
void YearSpan(int32_t Y, TDateTime Start, TDateTime End, TDateTime& From, TDateTime& To)
{
    TExtCondCalc* ext = GetExtCondCalc();
    // The year is cut to the window. For a window from day 70 to day 80, a year starting on day 0
    // gives 70 to 80, while a year starting on day 365 gives From 365 and To 80. Such a reversed
    // span means that the year has nothing to show, and the loops and formulas below skip it.
    From = ext ? ext->YearNdxToTime(Y) : Start;
    To = IncMonth(From, 12);
    From = std::max(From, Start);
    To = std::min(To, End);
}

// The steps of the period at the project's calculation step (whole milliseconds).
template <class Fn>
void EachStep(TDateTime From, TDateTime To, Fn&& F)
{
    // Each time is worked out as start plus i steps in whole milliseconds, so no rounding error
    // builds up as it would by adding fractions of a day. To is left out: from 0:00 to 1:00 in
    // steps of 15 minutes F gets 0:00, 0:15, 0:30 and 0:45. The step must be above zero, or the
    // loop would not reach To.
    const int64_t step = int64_t(TForm::CalcStepMinutes()) * 60000;
    const int64_t from = DateTimeToMilliseconds(From);
    for (int64_t i = 0;; ++i) {
        const TDateTime t = MillisecondsToDateTime(from + i * step);
        if (!(t < To)) break;
        F(t);
    }
}

double NoCycles(void*, const double*)
{
    return 0;
}

// A formula of the project's language evaluated at each step of a year: the
// external-condition symbols, and with Cycles the function "Cycles", always 0. A formula
// that does not compile gives an empty series.
void AddFormulaYear(TTimeValue& Into, const QString& Text, int32_t Y, TDateTime From, TDateTime To, bool Cycles)
{
    if (Text.trimmed().isEmpty() || !(To > From)) return;
    // An error while compiling or evaluating ends this year only. What earlier years put into Into
    // stays, and FormulaSeries goes on with the next year.
    try {
        TKXArtExpression expr;
        expr.SetecoCalcType(ectUpdateTS);
        expr.SetYndx(Y);
        // Symbols and functions have to be known before Compile, which resolves the names in the
        // text. The year index is set before it too, so every year gets an expression of its own.
        if (const auto& setup = SitesServices().CreateVariableListExternCond) setup(expr);
        // Storage capacities may be written with this function. Unless it is registered such a
        // formula would not compile and its curve would be empty; here its term counts as 0.
        if (Cycles) expr.AddNumericFunction(QStringLiteral("CYCLES"), 0, &NoCycles, nullptr);
        expr.SetSilent(true);
        expr.Compile(Text);
        std::unique_ptr<TTimeValue> year = expr.ComputeToTimeValue(From, To, TForm::CalcStepMinutes());
        if (year) Into.AddTimeValue(*year, nullptr);
    } catch (const std::exception&) {
        // the series stays as far as it got
    }
}

// Joins the years into one series. A year outside the window adds nothing, so a short window
// normally costs one evaluation.
TTimeValue FormulaSeries(const QString& Text, TDateTime Start, TDateTime End, bool Cycles)
{
    TTimeValue out;
    for (int32_t y = 0; y < Years(); ++y) {
        TDateTime from, to;
        YearSpan(y, Start, End, from, to);
        AddFormulaYear(out, Text, y, from, to, Cycles);
    }
    return out;
}

// A value at each step of every year.
template <class Fn>
TTimeValue StepSeries(TDateTime Start, TDateTime End, Fn&& F)
{
    // F is called once for each step, in rising time within a year, and its value is stored at the
    // start of that step. The end of the window gets no value of its own, because EachStep stops
    // before it.
    TTimeValue out;
    for (int32_t y = 0; y < Years(); ++y) {
        TDateTime from, to;
        YearSpan(y, Start, End, from, to);
        EachStep(from, to, [&](TDateTime t) { out.InsertTimeValue(t, F(t)); });
    }
    return out;
}

void AddNonAvailability(TForm& W, TKxChart* Chart, const TNonAvailableTimesData& NA, TDateTime Start, TDateTime End)
{
    if (!Chart) return;
    // The test is turned round: a time inside a non-availability period gives 0, any other time 1.
    const TTimeValue tv = StepSeries(Start, End, [&](TDateTime t) { return NA.IsTimeInNonAvailPeriod(t) ? 0.0 : 1.0; });
    W.AddLineSeries(Chart, QStringLiteral("Non availability periods (1 = full availability, 0 = no availability)"), tv,
                    Start, End, true);
}

void SetBottom(TForm& W, TDateTime Start, TDateTime End)
{
    // Only line charts get the window as their bottom range. Builders call this after adding their
    // charts, since it goes through the charts that exist at that moment.
    if (W.MyChartType() != ctLines) return;
    for (int32_t i = 0; i < W.OwnedChartCount(); ++i)
        if (TKxChart* c = W.GetChart(i)) c->SetBottomRange(Start, End);
}

void LeftMinZero(TKxChart* C)
{
    // Uses the axis maximum found so far, so it belongs after the series are added. If all values
    // are 0, the tiny upper limit keeps the range from being empty.
    if (C) C->SetLeftRange(0, std::max(C->LeftMax(), 1e-9));
}

void AddStatistics(TForm& W, const TTimeValue& Source, TDateTime Start, TDateTime End)
{
    TTimeValue work;
    W.AddStatisticSeries(work, Source, Start, End, QString());
}

// --- demands, fuels, external conditions ----------------------------------------------------------

void BuildDemand(TForm& W, TDemandData& D, TDateTime Start, TDateTime End)
{
    const TDemandShowOptions opt = D.ShowOption;
    // The options decide between a demand curve, a time cycle or both. With normal input
    // sdoPlanningPeriod gives both charts, sdoSpecified only the demand and sdoTimeCycle only the
    // cycle. Other kinds of input have no cycle chart, so sdoTimeCycle then gives no chart at all.
    const bool demandChart = opt == sdoAsTimeSeriesSpecified || opt == sdoAsTimeSeriesPlanningPeriod ||
                             opt == sdoSpecified || opt == sdoPlanningPeriod;
    const bool cycleChart = (opt == sdoTimeCycle || opt == sdoPlanningPeriod) && D.DemandInputType() == ditNormal;
    const bool specified = opt == sdoAsTimeSeriesSpecified || opt == sdoTimeCycle || opt == sdoSpecified;
    W.ChartCount = int32_t(demandChart) + int32_t(cycleChart);
    TKxChart* demand = nullptr;
    if (demandChart) {
        TFuels* fuel = D.GetFuelData();
        const QString unit = fuel ? fuel->GetPowerUnitForGraphs() : QString();
        demand = W.AddChart(QObject::tr("Demand") + QLatin1Char(' ') + unit, 0);
        TTimeValue series;
        if (D.DemandInputType() == ditNormal) {
            series.Assign(specified ? D.CalcDemandSpecified() : D.CalcDemands());
        } else {
            // A demand given as a series or a function has no specified year, and its working
            // series holds whatever window was updated last: the window's series is built
            // as the calculation builds it, on a copy so that the item stays as it is.
            TDemandData copy;
            D.CloneBaseData(copy);
            copy.UpdateInternal(Start, End);
            series.Assign(copy.CalcDemands());
        }
        // The series is divided by the factor of the display unit: with a factor of 1000 a value
        // of 2500 is drawn as 2.5. A factor of 0 leaves the values as they are and avoids a
        // division by zero.
        const double f = D.GetPowerUnitScaleFactor(D.PowerUnitAsStr());
        if (f != 0) series.MulNumberToAll(1.0 / f);
        W.AddLineSeries(demand, QStringLiteral("Value "), series, Start, End, true);
        LeftMinZero(demand);
        if (W.GetChart(0)) AddStatistics(W, series, Start, End);
    }
    if (!cycleChart) {
        SetBottom(W, Start, End);
        return;
    }
    // The cycle comes second when there is a demand chart, otherwise it takes position 0.
    TKxChart* cycle = W.AddChart(QObject::tr("Time cycle"), demandChart ? 1 : 0);
    TTimeValue generated;
    TDateTime from = Start, to = End;
    if (opt == sdoTimeCycle) {
        // One cycle is drawn, whatever window is asked for: it starts at midnight on the day of
        // the first entry and lasts 7 days if weekly, else 1 day. A cycle without entries starts
        // on the first day of the window.
        const TDateTime first = D.TimeCycle().Count() > 0 ? DateOf(D.TimeCycle().At(0).Time) : DateOf(Start);
        from = first;
        to = first + (D.TimeCycleType() == tcWeekly ? 7 : 1);
    } else {
        // Beside the demand curve, the cycle is repeated over the whole calculation period, of
        // which the bottom axis shows the window.
        from = TTimeSeriesForm::CalcStart();
        to = TTimeSeriesForm::CalcEnd();
    }
    // The cycle is first generated as values over the period, then converted into percentages, and
    // only these are drawn.
    D.GenerateTimeCycleInSpecifiedPeriod(generated, from, to);
    TTimeValueAr percent;
    generated.ExtractArrayPercentage(percent);
    TTimeValue pct;
    pct.AddArray(percent, true);
    W.AddLineSeries(cycle, D.GetDataName(), pct, from, to, true);
    SetBottom(W, Start, End);
    if (opt == sdoTimeCycle) {
        if (W.ChartCount == 1) {
            W.dxBarManager1Bar1->hide();
            cycle->Tag = 1;  // keeps its (empty) title
            cycle->SetTitleText(QString());
        }
        // SetBottom has just given this chart the window's range. The range of the cycle has to be
        // set after it, or the axis could show a period in which the cycle has no values.
        if (W.MyChartType() == ctLines) cycle->SetBottomRange(from, to);
        QDoubleSpinBox* days = W.daysInWindowSpinEdit;
        // Setting the number of days would otherwise emit valueChanged and set off whatever is
        // connected to the spin box while the charts are still being built.
        days->blockSignals(true);
        if (D.TimeCycleType() == tcWeekly) {
            // The second argument is the distance between labels in days: 1 puts one label on each
            // weekday, and 1.0 / 24 below puts one on each hour.
            cycle->SetBottomLabelFormat(QStringLiteral("ddd"), 1);
            cycle->SetLeftTitle(QObject::tr("Variation in percentage of weekly Max"));
            days->setValue(7);
        } else {
            cycle->SetBottomLabelFormat(QStringLiteral("hh"), 1.0 / 24);
            cycle->SetLeftTitle(QObject::tr("Variation in percentage of daily Max"));
            days->setValue(1);
        }
        days->blockSignals(false);
    }
    // Leaves a little room above 100 percent, so the peak does not lie on the upper edge.
    cycle->SetLeftRange(0, 102);
}

void BuildFuel(TForm& W, TFuels& F, TDateTime Start, TDateTime End, bool IsInputTS)
{
    W.ChartCount = 1;
    TSettings* s = Settings();
    // A fuel with a heat value is shown in the project's fuel power unit. One without is shown as
    // an amount per hour, so the unit "t" becomes "t/h".
    const QString unit = F.GetHeatValueChecked() ? (s ? s->puFuelStr : QString()) : F.GetUnitName() + QStringLiteral("/h");
    TKxChart* c = W.AddChart(QObject::tr("Offered fuel") + QLatin1Char(' ') + unit, 0);
    TTimeValue series;
    if (IsInputTS) {
        TFuelDataCalc* calc = GetFuelDataCalc();
        // For input series the fuel is looked up by its id in the calculation and the deliveries
        // held there are drawn as they are. If it is not found, the curve stays empty.
        if (TFuels* held = calc ? calc->GetDataUID(F.UniqueID()) : nullptr) series.Assign(held->CalcDeliveries());
    } else {
        // F has to be updated before its deliveries are read. They cover the whole calculation
        // period and are copied at the calculation step; the window only decides which part is
        // shown.
        F.UpdateInternal(TTimeSeriesForm::CalcStart(), TTimeSeriesForm::CalcEnd());
        series.CopyTimeSeries(F.CalcDeliveries(), false, TTimeSeriesForm::CalcStart(), TTimeSeriesForm::CalcEnd(),
                              TForm::CalcStepMinutes(), false, nullptr, 0, 0);
    }
    W.AddLineSeries(c, QStringLiteral("Value "), series, Start, End, true);
    AddStatistics(W, series, Start, End);
    SetBottom(W, Start, End);
}

QString WeatherTitle(const TExtCondWeather& E)
{
    return E.ScalingFlag() ? E.ScalingUnit() : E.WeatherUnit();
}

void BuildWeather(TForm& W, TExtCondWeather& E, TDateTime Start, TDateTime End, bool IsInputTS)
{
    W.ChartCount = 1;
    TKxChart* c = W.AddChart(WeatherTitle(E), 0);
    TTimeValue series;
    if (IsInputTS) {
        TExtCondCalc* ext = GetExtCondCalc();
        // As with fuels, input series come from the item held by the calculation, found by its id,
        // and an unknown id leaves the curve empty.
        if (TExtCondWeather* held = ext ? ext->GetWeatherUID(E.UniqueID()) : nullptr) series.Assign(held->WeatherData());
    } else {
        series.Assign(E.CalcWeatherData());
        TDateTime t;
        double v;
        // The last value is repeated at the end of the window, so the curve runs on to the right
        // edge instead of stopping at its last point. An empty series has no last value and stays
        // empty.
        if (series.Last(t, v) && t != End) series.InsertTimeValue(End, v);
    }
    W.AddLineSeries(c, QStringLiteral("Value "), series, Start, End, true);
    AddStatistics(W, series, Start, End);
    SetBottom(W, Start, End);
}

void BuildIndex(TForm& W, TIndexData& I, TDateTime Start, TDateTime End)
{
    W.ChartCount = 1;
    TKxChart* c = W.AddChart(QObject::tr("Index"), 0);
    TExtCondCalc* ext = GetExtCondCalc();
    // The index held by the calculation goes first; the item passed in serves only when its id is
    // not found there.
    TIndexData* held = ext ? ext->GetIndexDataUID(I.UniqueID()) : nullptr;
    W.AddLineSeries(c, I.GetDataName(), held ? held->CalcIndexvalues() : I.CalcIndexvalues(), Start, End, true);
    SetBottom(W, Start, End);
}

// --- sites, markets, transmissions, storages ------------------------------------------------------

void AddSiteSeries(TForm& W, TKxChart* C, TSitedata& S, TDateTime Start, TDateTime End, const QString& Prefix,
                   bool Statistics)
{
    TFuelDataCalc* fuels = GetFuelDataCalc();
    TSitesHydraulicColl& items = S.HydraulicSiteDataColl();
    // The first pass adds the supply temperatures of all carriers and the second the return
    // temperatures, so for carriers A and B the order is A supply, B supply, A return, B return.
    for (int pass = 0; pass < 2; ++pass) {
        for (int32_t i = 0; i < items.Count(); ++i) {
            auto& h = items.Items(i);
            TFuels* fuel = fuels ? fuels->GetDataUID(h.FuelId()) : nullptr;
            const QString text = pass == 0 ? h.RequiredSupplyTempMin() : h.DeliveredReturnTempMin();
            const QString what = pass == 0 ? QObject::tr("Minimum required supply temperature")
                                           : QObject::tr("Minimum required return temperature");
            const TTimeValue tv = FormulaSeries(text, Start, End, false);
            // With a prefix, as used for lists of sites, the site takes the place of the carrier
            // in the title: "North - Minimum required supply temperature".
            const QString title = Prefix.isEmpty() ? (fuel ? fuel->GetDataName() : QString()) + QLatin1Char(' ') + what
                                                   : Prefix + what;
            TKxSeries* s = W.AddLineSeries(C, title, tv, Start, End, true);
            // Both passes use the carrier's colour, so its supply and return curves look alike and
            // the title tells them apart.
            if (s && fuel) s->SetColor(FromBGR(uint32_t(fuel->Color())));
            if (Statistics) AddStatistics(W, tv, Start, End);
        }
    }
}

void BuildSite(TForm& W, TSitedata& S, TDateTime Start, TDateTime End)
{
    W.ChartCount = 1;
    TKxChart* c = W.AddChart(QObject::tr("Temperatures"), 0);
    AddSiteSeries(W, c, S, Start, End, QString(), true);
    SetBottom(W, Start, End);
}

void BuildMarket(TForm& W, TPriorityPeriods& M, TDateTime Start, TDateTime End)
{
    W.ChartCount = 1;
    TKxChart* c = W.AddChart(M.GetDataName(), 0);
    if (IsFixedTariffMarket(M.MarketType())) {
        // Fills the series of period indexes and has to run before that series is read. The
        // reference ndx below points into M, so M must not be updated again while the bars are
        // built.
        M.UpdateInternal(Start, End);
        const QStringList names = M.PeriodNames();
        const int32_t n = int32_t(names.size());
        const TTimeValue& ndx = M.PriorityGroupNdxTV();
        // The series stores the period index as a floating-point number. It is rounded, because a
        // plain cast would turn 1.9999 into 1.
        const auto periodAt = [&](TDateTime t) { return int32_t(Round(ndx.Value(t))); };
        std::vector<TDateTime> steps;
        EachStep(Start, End, [&](TDateTime t) { steps.push_back(t); });
        // EachStep leaves out the end of the window. It is added here so that the last bar has a
        // right edge.
        steps.push_back(End);
        if (W.MyChartType() == ctLines) {
            // Earlier periods get higher bars: with three periods, period 0 has height 3, period 1
            // height 2 and period 2 height 1. Every period is a series over the whole window, with
            // height 0 in the steps that belong to another one.
            for (int32_t k = n - 1; k >= 0; --k) {
                TChartSeriesData bars;
                for (size_t i = 0; i < steps.size(); ++i) {
                    const double h = periodAt(steps[i]) == k ? double(n - k) : 0.0;
                    // a bar fills its step
                    bars.Add(steps[i], h);
                    // Two points at the same height, one at each end of the step, make a flat top.
                    // Without the second one the edge would slope towards the next step.
                    if (i + 1 < steps.size()) bars.Add(steps[i + 1], h);
                }
                c->AddSeries(names[k], std::move(bars), TKxSeries::skBar, FromBGR(DefaultSeriesColor(k)));
            }
            // Half a unit of room above the highest bar. Without any period the axis runs from 0
            // to 1.5.
            c->SetLeftRange(0, std::max(n, 1) + 0.5);
        } else {
            TTimeValue all;
            // Other chart types get one series for all periods, with the same heights as the bars.
            // A step has one period index, so at most one k matches it; a step whose index matches
            // none gets no value.
            for (int32_t k = 0; k < n; ++k)
                for (TDateTime t : steps)
                    if (periodAt(t) == k) all.InsertOrAddTimeValue(t, double(n - k));
            W.AddLineSeries(c, QStringLiteral(" 1= ") + (names.isEmpty() ? QString() : names.first()), all, Start, End,
                            true);
        }
    } else {
        TExtCondCalc* ext = GetExtCondCalc();
        // Markets without fixed tariffs show the price series. price can only be set when ext is,
        // so ext is used below without another test.
        if (TExtCondWeather* price = ext ? ext->GetWeatherUID(M.ExternID()) : nullptr) {
            TTimeValue tv;
            const int32_t wndx = ext->UIDToNdxWeather(M.ExternID());
            for (int32_t y = 0; y < Years(); ++y)
                if (TTimeValue* year = ext->GetACalcWeatherData(y, wndx)) tv.AddTimeValue(*year, nullptr);
            // The series calculated for each year go first; the item's own values are used only if
            // no year has given any.
            if (tv.Count() == 0) tv.Assign(price->CalcWeatherData());
            W.AddLineSeries(c, price->GetDataName(), tv, Start, End, true);
            // The prognosis gets its own curve in the same chart, and only if the market's
            // prognosis id leads to a series.
            if (TExtCondWeather* prog = ext->GetWeatherUID(M.GetPrognosisID(wndx))) {
                TTimeValue p;
                const int32_t pndx = ext->UIDToNdxWeather(prog->UniqueID());
                for (int32_t y = 0; y < Years(); ++y)
                    if (TTimeValue* year = ext->GetACalcWeatherData(y, pndx)) p.AddTimeValue(*year, nullptr);
                W.AddLineSeries(c, prog->GetDataName(), p, Start, End, true);
            }
        }
    }
    SetBottom(W, Start, End);
}

void BuildTransmission(TForm& W, TTransmissionData& T, TDateTime Start, TDateTime End)
{
    const bool na = T.NonAvailableTimes().NonAvailPeriodsUsed();
    // Capacity and loss are always there, at positions 0 and 1; the availability chart follows at
    // 2 when such periods are used.
    W.ChartCount = 2 + int32_t(na);
    TKxChart* cap = W.AddChart(QObject::tr("Capacity") + QStringLiteral(" [") + T.CapPowerUnitStr() + QLatin1Char(']'), 0);
    TKxChart* loss = W.AddChart(QObject::tr("Loss") + QStringLiteral(" [") + T.LossPowerUnitStr() + QLatin1Char(']'), 1);
    if (TTransmissionCalc* calc = GetTransmissionCalc()) {
        // Has to run before the capacity and loss series are read. All three calls use the whole
        // calculation period, while the curves are shown for the window only.
        calc->UpdateInternalData(TTimeSeriesForm::CalcStart(), TTimeSeriesForm::CalcEnd());
        TTimeValue c1, l1;
        calc->CapacityTimeSeries(T, TTimeSeriesForm::CalcStart(), TTimeSeriesForm::CalcEnd(), c1, false, false);
        calc->LossTimeSeries(T, TTimeSeriesForm::CalcStart(), TTimeSeriesForm::CalcEnd(), l1, false, false);
        W.AddLineSeries(cap, T.GetDataName(), c1, Start, End, true);
        W.AddLineSeries(loss, T.GetDataName(), l1, Start, End, true);
    }
    // Both axes start at zero, set here because the upper limit comes from the curves just added.
    LeftMinZero(cap);
    LeftMinZero(loss);
    if (na) AddNonAvailability(W, W.AddChart(QObject::tr("Non avialability"), 2), T.NonAvailableTimes(), Start, End);
    SetBottom(W, Start, End);
}

// The storage of an energy carrier: temperatures (left empty: the storage calculation
// collects no values into them), the capacity at each step, and with losses the loss at
// full and at empty storage.
void BuildFuelStorage(TForm& W, TStStorageFuelData& S, TDateTime Start, TDateTime End)
{
    S.InitConversionTypes();
    const bool userDefined = S.UserDefinedStorage();
    const bool na = S.NonAvailableTimes().NonAvailPeriodsUsed();
    const bool loss = S.IncludeLoss();
    // One chart for the capacity and one for each part that applies. A storage that is not
    // user-defined, with losses but without non-availability periods, gives 1 + 1 + 0 + 1 = 3.
    W.ChartCount = 1 + int32_t(!userDefined) + int32_t(na) + int32_t(loss);
    TSettings* settings = Settings();
    const QString heatUnit = settings ? settings->puHeatStr : QString();
    // pos hands out the positions in the order temperatures, capacity, loss, availability. A part
    // that does not apply takes none, so there are no gaps and the last position is ChartCount -
    // 1. The conditions here have to stay the same as in the count above.
    int32_t pos = 0;
    if (!userDefined) {
        TKxChart* t = W.AddChart(QObject::tr("Temperatures"), pos++);
        t->AddSeries(QObject::tr("Temperature at Top"), {});
        t->AddSeries(QObject::tr("Temperature at Bottom"), {});
    }
    TKxChart* cap = W.AddChart(QObject::tr("Capacity") + QLatin1Char(' ') + heatUnit, pos++);
    // The text is fetched once; the formula is then evaluated for each step of the window.
    const QString capacity = S.MaxCapacityEx();
    W.AddLineSeries(cap, QObject::tr("Capacity"), StepSeries(Start, End, [&](TDateTime t) {
                        return StorageEvaluateCapacityFormula(S, capacity, t);
                    }),
                    Start, End, true);
    LeftMinZero(cap);
    if (loss) {
        TKxChart* l = W.AddChart(QObject::tr("Loss") + QLatin1Char(' ') + heatUnit, pos++);
        if (!userDefined) l->AddSeries(QObject::tr("Ambient Temperature"), {}, TKxSeries::skLine, QColor(), true);
        W.AddLineSeries(l, QObject::tr("Loss at Full Storage"),
                        StepSeries(Start, End, [&](TDateTime t) { return S.LossAtFullStorageValue(t, nullptr); }), Start,
                        End, true);
        W.AddLineSeries(l, QObject::tr("Loss at Empty Storage"),
                        StepSeries(Start, End, [&](TDateTime t) { return S.LossAtEmptyStorageValue(t, nullptr); }),
                        Start, End, true);
        LeftMinZero(l);
    }
    if (na) AddNonAvailability(W, W.AddChart(QObject::tr("Non avialability"), pos), S.NonAvailableTimes(), Start, End);
    SetBottom(W, Start, End);
}

void BuildInletOutletStorage(TForm& W, TStStorageInletOutletData& S, TDateTime Start, TDateTime End)
{
    TNonAvailableTimesData* na = &S.NonAvailableTimes();
    const bool used = na->NonAvailPeriodsUsed();
    W.ChartCount = 1 + int32_t(used);
    TKxChart* c = W.AddChart(QObject::tr("Charging capacities") + QLatin1Char(' ') + S.CapacityUnitStr(), 0);
    // Both capacities are formulas evaluated with the function "Cycles" available, which the
    // formulas of sites, heat pumps and power curves do not get.
    W.AddLineSeries(c, QObject::tr("Charging power"), FormulaSeries(S.GetInletCapacityEx(), Start, End, true), Start,
                    End, true);
    W.AddLineSeries(c, QObject::tr("Discharging power"), FormulaSeries(S.GetOutletCapacityEx(), Start, End, true),
                    Start, End, true);
    if (used) AddNonAvailability(W, W.AddChart(QObject::tr("Non avialability"), 1), *na, Start, End);
    SetBottom(W, Start, End);
}

// --- energy conversion units ------------------------------------------------------------------------

std::vector<TFuels*> Carriers()
{
    // The pointers belong to the fuel calculation and must not be deleted. Entries without data
    // are skipped, and without a calculation the list is empty.
    std::vector<TFuels*> out;
    if (TFuelDataCalc* calc = GetFuelDataCalc())
        for (int32_t i = 0; i < calc->FuelCount(); ++i)
            if (TFuels* f = calc->GetData(i)) out.push_back(f);
    return out;
}

void FinishOffsets(TForm& W)
{
    Q_UNUSED(W);  // the value axes keep a margin of their own
}

void BuildPowerCurves(TForm& W, TEnergyPlant& U, TDateTime Start, TDateTime End)
{
    TOperState* state = U.State0();
    // A unit without a first state or without power curves gets no chart at all, not even the one
    // for availability.
    if (!state || state->PowerCurve().Count() == 0) return;
    // The first curve decides which carriers get a chart and in which unit. The other curves only
    // add lines to these charts.
    TPowerCurve& pc = state->PowerCurve().Items(0);
    const std::vector<TFuels*> fuels = Carriers();
    const bool na = U.NonAvailableTimes().NonAvailPeriodsUsed();
    // Remembers what each chart stands for, so that the lines can be added later by carrier name
    // and direction. A carrier that is both used and produced has two entries.
    struct TCarrierChart {
        TKxChart* Chart;
        QString Key;
        bool Output;
        QString Name;
    };
    std::vector<TCarrierChart> charts;
    int32_t outputs = 0, inputs = 0;
    for (TFuels* f : fuels) {
        if (pc.CanUseThisOutputType(f->GetDataName())) ++outputs;
        if (pc.CanUseThisInputType(f->GetDataName())) ++inputs;
    }
    W.ChartCount = outputs + inputs + int32_t(na);
    int32_t pos = 0;
    // All outputs come first and all inputs after them, each group in the order of the project's
    // carriers.
    for (int pass = 0; pass < 2; ++pass) {
        const bool output = pass == 0;
        for (TFuels* f : fuels) {
            const QString name = f->GetDataName();
            if (!(output ? pc.CanUseThisOutputType(name) : pc.CanUseThisInputType(name))) continue;
            TenergyType* et = pc.energyTypes().getItemByTypeName(name);
            if (!et) continue;
            const TPowerCurveElement& el = output ? et->Output() : et->Input();
            const QString title = name + QLatin1Char(' ') + (output ? QObject::tr("Output") : QObject::tr("Input")) +
                                  QStringLiteral(" [") + el.puAsString() + QLatin1Char(']');
            TKxChart* c = W.AddChart(title, pos++);
            c->setObjectName(name + (output ? QStringLiteral("_Output") : QStringLiteral("_Input")));
            charts.push_back({c, c->objectName(), output, name});
        }
    }
    const int32_t m = state->PowerCurve().Count();
    for (const TCarrierChart& cc : charts) {
        for (int32_t j = 0; j < m; ++j) {
            TPowerCurve& curve = state->PowerCurve().Items(j);
            TenergyType* et = curve.energyTypes().getItemByTypeName(cc.Name);
            const TPowerCurveElement* el = et ? (cc.Output ? &et->Output() : &et->Input()) : nullptr;
            // A curve that has no entry for the carrier counts as 0, so its line is drawn along
            // the bottom instead of being left out.
            const QString text = el ? el->GetValueEx() : QStringLiteral("0");
            // A single curve is called "Linear". With four curves the titles are "Max.", "2", "3"
            // and "Min.", so the curves are expected to run from the highest load to the lowest.
            const QString title = m == 1 ? QStringLiteral("Linear")
                                  : j == 0 ? QStringLiteral("Max.")
                                  : j == m - 1 ? QStringLiteral("Min.")
                                               : QString::number(j + 1);
            W.AddLineSeries(cc.Chart, title, FormulaSeries(text, Start, End, false), Start, End, true);
        }
    }
    // one scale on every carrier chart
    double top = -2147483647.0;
    for (const TCarrierChart& cc : charts) {
        double lo, hi;
        // Each chart asks for a tenth above its highest value and the largest wish wins: peaks of
        // 50 and 200 ask for 55 and 220, so all charts end at 220. The absolute value makes the
        // margin go upwards for a negative peak too.
        if (cc.Chart->YRange(lo, hi)) top = std::max(top, hi + 0.1 * std::fabs(hi));
    }
    // If no chart has a range, top still has its starting value and the axes are left alone.
    if (top > -2147483647.0)
        for (const TCarrierChart& cc : charts) cc.Chart->SetLeftRange(std::min(0.0, top), top);
    if (na)
        AddNonAvailability(W, W.AddChart(QObject::tr("Non avialability"), W.ChartCount - 1), U.NonAvailableTimes(),
                           Start, End);
    SetBottom(W, Start, End);
}

QString FirstCarrierUnit(TPowerCurve& pc, bool Output)
{
    for (TFuels* f : Carriers()) {
        const QString name = f->GetDataName();
        if (!(Output ? pc.CanUseThisOutputType(name) : pc.CanUseThisInputType(name))) continue;
        // A carrier that can be used but has no entry is passed over and the search goes on. The
        // result is empty when no carrier fits.
        if (TenergyType* et = pc.energyTypes().getItemByTypeName(name))
            return (Output ? et->Output() : et->Input()).puAsString();
    }
    return QString();
}

void BuildHeatPump(TForm& W, TEnergyPlant& U, TDateTime Start, TDateTime End)
{
    const bool na = U.NonAvailableTimes().NonAvailPeriodsUsed();
    // The first four charts have fixed positions; availability is the fifth and is added only if
    // it is used.
    W.ChartCount = na ? 5 : 4;
    TOperState* state = U.State0();
    THeatPumpData& hp = U.HeatPump();
    TKxChart* temps = W.AddChart(QObject::tr("Temperatures") + QLatin1Char('[') + hp.TemperatureUnitStr() + QLatin1Char(']'), 0);
    TKxChart* cop = W.AddChart(QObject::tr("COP"), 1);
    QString inUnit, outUnit;
    // Without a power curve both units stay empty and the two capacity charts have a title without
    // a unit.
    if (state && state->PowerCurve().Count() > 0) {
        inUnit = FirstCarrierUnit(state->PowerCurve().Items(0), false);
        outUnit = FirstCarrierUnit(state->PowerCurve().Items(0), true);
    }
    TKxChart* el = W.AddChart(QObject::tr("Capacity") + QLatin1Char(' ') + inUnit, 2);
    TKxChart* heat = W.AddChart(QObject::tr("Capacity") + QLatin1Char(' ') + outUnit, 3);
    W.AddLineSeries(temps, QObject::tr("Heated from"), FormulaSeries(hp.HeatedFromExprStr(), Start, End, false), Start, End, true);
    W.AddLineSeries(temps, QObject::tr("Heated to"), FormulaSeries(hp.HeatedToExprStr(), Start, End, false), Start, End, true);
    W.AddLineSeries(temps, QObject::tr("Cooled from"), FormulaSeries(hp.CooledFromExprStr(), Start, End, false), Start, End, true);
    W.AddLineSeries(temps, QObject::tr("Cooled downto"), FormulaSeries(hp.CooledToExprStr(), Start, End, false), Start, End, true);
    // Has to come before the values are calculated. If the formulas do not compile, the lines
    // below are still drawn, flat at 0.
    const bool ready = CompileHeatPumpFormulas(U);
    // P is the load level, 0 for full and 1 for minimum load. (0, true, false) asks CalcValues for
    // the COP, (0, false, true) asks ElConsumption for the electricity, and (0, false, false) asks
    // CalcValues for the heat.
    const auto series = [&](int32_t P, bool Cop, bool Elec) {
        return StepSeries(Start, End, [&](TDateTime t) {
            if (!ready) return 0.0;
            try {
                const double v = !Cop && Elec ? hp.ElConsumption(t, P) : hp.CalcValues(t, P, Cop);
                // A result that is infinite or not a number, as after a division by zero, becomes
                // 0 so that it cannot upset the axis range. An exception costs only the step in
                // which it occurs.
                return std::isfinite(v) ? v : 0.0;
            } catch (const std::exception&) {
                return 0.0;
            }
        });
    };
    W.AddLineSeries(cop, QObject::tr("COP"), series(0, true, false), Start, End, true);
    W.AddLineSeries(el, QObject::tr("Electric capacity"), series(0, false, true), Start, End, true);
    W.AddLineSeries(heat, QObject::tr("Heat capacity"), series(0, false, false), Start, End, true);
    // partial load: control flag 8 of the first state
    if (state && (state->ControlFlags() & kCtrlPartialLoad) != 0) {
        W.AddLineSeries(el, QObject::tr("Min electric capacity"), series(1, false, true), Start, End, true);
        W.AddLineSeries(heat, QObject::tr("Min heat capacity"), series(1, false, false), Start, End, true);
    }
    if (na) AddNonAvailability(W, W.AddChart(QObject::tr("Non avialability"), 4), U.NonAvailableTimes(), Start, End);
    SetBottom(W, Start, End);
}

void AddWeatherYears(TForm& W, TKxChart* C, uint32_t Id, TDateTime Start, TDateTime End, const QString& Title = {})
{
    TExtCondCalc* ext = GetExtCondCalc();
    // An id of 0 means that no series is chosen. Such an id, or one that is not found, adds no
    // line and leaves the chart as it is.
    TExtCondWeather* e = ext && Id ? ext->GetWeatherUID(Id) : nullptr;
    if (!e) return;
    const int32_t ndx = ext->UIDToNdxWeather(Id);
    TTimeValue tv;
    for (int32_t y = 0; y < Years(); ++y)
        if (TTimeValue* year = ext->GetACalcWeatherData(y, ndx)) tv.AddTimeValue(*year, nullptr);
    // Used only if none of the years has calculated values.
    if (tv.Count() == 0) tv.Assign(e->CalcWeatherData());
    W.AddLineSeries(C, Title.isEmpty() ? e->GetDataName() : Title, tv, Start, End, true);
}

void BuildSolar(TForm& W, TEnergyPlant& U, TDateTime Start, TDateTime End)
{
    const bool na = U.NonAvailableTimes().NonAvailPeriodsUsed();
    W.ChartCount = na ? 4 : 3;
    TSolarUnitData& sol = U.SolarUnit();
    const bool pv = U.PUType() == puSolarPV;
    TSettings* s = Settings();
    TKxChart* temps = W.AddChart(QObject::tr("Temperatures") + QLatin1Char('[') + sol.AmbientTempUnitStr() + QLatin1Char(']'), 0);
    TKxChart* rad = W.AddChart(QObject::tr("Radiations") + QStringLiteral(" [W/m2]"), 1);
    TKxChart* cap = W.AddChart(QObject::tr("Capacity") + QLatin1Char(' ') +
                                   (s ? (pv ? s->puElectricityStr : s->puHeatStr) : QString()),
                               2);
    AddWeatherYears(W, temps, uint32_t(sol.AmbientWeatherTSID()), Start, End);
    // Both radiation series share one chart. A missing one is simply not drawn, and the other
    // still appears.
    AddWeatherYears(W, rad, uint32_t(sol.DirectOrAggregatedRadTSID()), Start, End);
    AddWeatherYears(W, rad, uint32_t(sol.DiffuseRadTSID()), Start, End);
    const int32_t step = TForm::CalcStepMinutes();
    const bool collector = !pv;
    try {
        // The preparation has to come before the first CalcValues. An exception here or in any
        // step means that no capacity line is added, because the series is complete before
        // AddLineSeries is called; in the heat pump charts only the failing step is lost.
        sol.PrepareForCalc();
        W.AddLineSeries(cap, U.GetDataName(), StepSeries(Start, End, [&](TDateTime t) {
                            const double v = sol.CalcValues(t, step, collector, true).Production;
                            return std::isfinite(v) ? v : 0.0;
                        }),
                        Start, End, true);
    } catch (const std::exception&) {
        // the capacity chart stays empty
    }
    if (na) AddNonAvailability(W, W.AddChart(QObject::tr("Non avialability"), 3), U.NonAvailableTimes(), Start, End);
    SetBottom(W, Start, End);
}

void BuildWind(TForm& W, TEnergyPlant& U, TDateTime Start, TDateTime End)
{
    const bool na = U.NonAvailableTimes().NonAvailPeriodsUsed();
    W.ChartCount = na ? 3 : 2;
    TKxChart* speed = W.AddChart(QObject::tr("Wind speed") + QStringLiteral(" [m/s]"), 0);
    TKxChart* cap = W.AddChart(QObject::tr("Capacity") + QStringLiteral(" [kW]"), 1);
    TWindFarmData& wf = U.WindFarm();
    // The wind speed is listed under the name of the unit, not under that of the weather series,
    // so both charts carry the same name.
    AddWeatherYears(W, speed, wf.WindTSID(), Start, End, U.GetDataName());
    W.AddLineSeries(cap, U.GetDataName(), StepSeries(Start, End, [&](TDateTime t) {
                        const double v = wf.CalcValues(t);
                        // A result that is not finite is drawn as 0.
                        return std::isfinite(v) ? v : 0.0;
                    }),
                    Start, End, true);
    if (na) AddNonAvailability(W, W.AddChart(QObject::tr("Non avialability"), 2), U.NonAvailableTimes(), Start, End);
    SetBottom(W, Start, End);
}

void BuildUnit(TForm& W, TEnergyPlant& U, TDateTime Start, TDateTime End)
{
    // Brings the units up to date for this window before a builder reads from them.
    if (TEnergyPlantCalc* calc = GetEnergyPlantCalc()) calc->UpdateInternalData(Start, End);
    switch (U.PUType()) {
    case puWindfarm:
        BuildWind(W, U, Start, End);
        break;
    case puSolarCollector:
    case puSolarPV:
    case puTubeSolarCollector:
        BuildSolar(W, U, Start, End);
        break;
    case puElHeatPump:
        BuildHeatPump(W, U, Start, End);
        break;
    case puCHP:
    case puBoiler:
    case puElecboiler:
    case puAbsorpCool:
    case puElectricalCool:
    case puUserDefined:
    case puHeatExchanger:
    case puElectrolyzer:
    case puFuelConsumer:
        BuildPowerCurves(W, U, Start, End);
        break;
    // A unit type that is not listed gets no charts.
    default:
        break;
    }
    FinishOffsets(W);
}

// --- lists of weather sets or sites ----------------------------------------------------------------------

void BuildList(TForm& W, TNamedList& L, TDateTime Start, TDateTime End, bool IsInputTS)
{
    if (L.isEmpty()) return;
    // The first entry decides for the whole list whether it is treated as sites, which matters for
    // the title of the combined chart. The loops below still test each entry by itself.
    const bool sites = L.first() && L.first()->ClassName() == QLatin1String("TSitedata");
    if (IsInputTS) {
        W.ChartCount = 0;
        for (TPersistent* p : L) {
            if (auto* e = dynamic_cast<TExtCondWeather*>(p)) {
                // Passes the old count as the position and raises it at once: the first entry gets
                // position 0 and ChartCount is then 1. Entries of another kind take no position.
                TKxChart* c = W.AddChart(QLatin1Char('[') + WeatherTitle(*e) + QLatin1Char(']'), W.ChartCount++);
                AddWeatherYears(W, c, e->UniqueID(), Start, End, e->GetDataName());
            } else if (auto* s = dynamic_cast<TSitedata*>(p)) {
                TKxChart* c = W.AddChart(s->GetDataName(), W.ChartCount++);
                AddSiteSeries(W, c, *s, Start, End, s->GetDataName() + QStringLiteral(" - "), false);
            }
        }
        SetBottom(W, Start, End);
        return;
    }
    W.ChartCount = 1;
    QString title;
    // With one common unit the unit stands in the chart title and the curves have plain names.
    // With mixed units the title is empty and each name carries its own, such as "Wind [m/s]".
    // Upper and lower case are treated as equal.
    bool sameUnit = true;
    if (!sites) {
        const auto* first = dynamic_cast<const TExtCondWeather*>(L.first());
        for (TPersistent* p : L)
            if (auto* e = dynamic_cast<TExtCondWeather*>(p); e && first &&
                                                              e->WeatherUnit().compare(first->WeatherUnit(), Qt::CaseInsensitive) != 0)
                sameUnit = false;
        if (sameUnit && first) title = QLatin1Char('[') + first->WeatherUnit() + QLatin1Char(']');
    } else {
        title = QObject::tr("Transmission Temperature");
    }
    TKxChart* c = W.AddChart(title, 0);
    for (TPersistent* p : L) {
        if (auto* e = dynamic_cast<TExtCondWeather*>(p)) {
            const QString name = sameUnit ? e->GetDataName()
                                          : e->GetDataName() + QStringLiteral(" [") + e->WeatherUnit() + QLatin1Char(']');
            AddWeatherYears(W, c, e->UniqueID(), Start, End, name);
        } else if (auto* s = dynamic_cast<TSitedata*>(p)) {
            AddSiteSeries(W, c, *s, Start, End, s->GetDataName() + QStringLiteral(" - "), false);
        }
    }
    if (W.MyChartType() == ctLines) c->SetBottomRange(Start, End);
}

// A series and its prognosis as handed over by the prognoses window, in one chart.
void BuildPrognoses(TForm& W, TPrognosesBaseData& P, TDateTime Start, TDateTime End)
{
    W.ChartCount = 1;
    W.setWindowTitle(P.GraphTitle);
    TKxChart* c = W.AddChart(P.GraphTitle, 0);
    // Titles needs an entry for every series in TTVA, since both are read with the same index.
    for (size_t k = 0; k < P.TTVA.size(); ++k) {
        TTimeValue tv;
        for (const TTimeValueRec& r : P.TTVA[k]) tv.InsertTimeValue(r.Time, r.Value);
        W.AddLineSeries(c, P.Titles[k], tv, Start, End, true);
    }
    SetBottom(W, Start, End);
}

}  // namespace

void BuildItemGraphs(TEnergyUnitsTimeSeriesForm& W, TDateTime StartTime, TDateTime EndTime, bool IsInputTS)
{
    // A list goes before a single item. If neither is there, the window is left without charts.
    if (W.ShowsList() && W.MyDataList) {
        BuildList(W, *W.MyDataList, StartTime, EndTime, IsInputTS);
        return;
    }
    TPersistent* data = W.MyData;
    if (!data) return;
    // the exact class: a derived class matches none of these
    const QString cls = data->ClassName();
    if (cls == QLatin1String("TNonAvailableTimesData")) {
        auto& na = static_cast<TNonAvailableTimesData&>(*data);
        W.ChartCount = 1;
        AddNonAvailability(W, W.AddChart(cls, 0), na, StartTime, EndTime);
        SetBottom(W, StartTime, EndTime);
    } else if (cls == QLatin1String("TDemandData")) {
        // static_cast does no check at run time; what makes it valid is the comparison of the
        // class name just above. A new branch has to keep the name and the cast in step.
        BuildDemand(W, static_cast<TDemandData&>(*data), StartTime, EndTime);
    } else if (cls == QLatin1String("TFuels")) {
        BuildFuel(W, static_cast<TFuels&>(*data), StartTime, EndTime, IsInputTS);
    } else if (cls == QLatin1String("TExtCondWeather")) {
        BuildWeather(W, static_cast<TExtCondWeather&>(*data), StartTime, EndTime, IsInputTS);
    } else if (cls == QLatin1String("TPrognosesBaseData")) {
        BuildPrognoses(W, static_cast<TPrognosesBaseData&>(*data), StartTime, EndTime);
    } else if (cls == QLatin1String("TIndexData")) {
        BuildIndex(W, static_cast<TIndexData&>(*data), StartTime, EndTime);
    } else if (cls == QLatin1String("TEnergyPlant")) {
        BuildUnit(W, static_cast<TEnergyPlant&>(*data), StartTime, EndTime);
    } else if (cls == QLatin1String("TSitedata")) {
        BuildSite(W, static_cast<TSitedata&>(*data), StartTime, EndTime);
    } else if (cls == QLatin1String("TPriorityPeriods")) {
        BuildMarket(W, static_cast<TPriorityPeriods&>(*data), StartTime, EndTime);
    } else if (cls == QLatin1String("TTransmissionData")) {
        BuildTransmission(W, static_cast<TTransmissionData&>(*data), StartTime, EndTime);
    } else if (cls == QLatin1String("TStStorageFuelData")) {
        BuildFuelStorage(W, static_cast<TStStorageFuelData&>(*data), StartTime, EndTime);
    } else if (cls == QLatin1String("TStStorageHydroData") || cls == QLatin1String("TStStorageECarsData") ||
               cls == QLatin1String("TStStorageBatteryData") || cls == QLatin1String("TStStorageInletOutletData")) {
        // Four storage classes share this builder. The cast requires each of them to be a
        // TStStorageInletOutletData or to derive from it. A class that matches no branch gets no
        // charts.
        BuildInletOutletStorage(W, static_cast<TStStorageInletOutletData&>(*data), StartTime, EndTime);
    }
}

}  // namespace kx
