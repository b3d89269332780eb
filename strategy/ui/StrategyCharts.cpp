// The net-production-cost charts of the strategy editor: one line per unit over the
// spot price for a month, the sliders that set the external series' evaluation values,
// the month selector, "Exported"/"Covering own demand", "Reset", "XL" and the hint.
#include "strategy/ui/Strategy.h"

#include "document/KVMain.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "economy/EcoDataCalc.h"
#include "formula/KVCTimeValue.h"
#include "formula/ui/ChartUtils.h"
#include "formula/ui/KxChartView.h"
#include "platform/rtl/DateUtils.h"
#include "platform/report/ReportCanvas.h"
#include "reports/ui/GenGraph.h"
#include "sites/StrategyData.h"
#include "strategy/StrategyGraph.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlantCalc.h"
#include "units/PriorityPeriodsCalc.h"
#include "units/StrategyPriorities.h"
#include "units/UnitsServices.h"

#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtGui/QHelpEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QStyleOptionSlider>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kx {

// Draws the units' net production cost as straight lines over the electricity spot price, one
// chart for heat (index 0) and one for cooling (index 1). BuildChartPages creates the widgets and
// must run first. A month or market choice starts a priority calculation;
// UpdateNetxProdCostsGraphs notes month and market in the two globals here, and the page-show
// methods read them back and call StrategyGraphGetData, which redraws one chart. The sliders write
// evaluation values into the external series, which the next calculation works with. Axis ranges
// edited by the user are kept in the strategy data and replace the calculated ones until they are
// reset.
int32_t StrategyGraphMonthNdx = 0;
// Index into the wholesale markets. It changes together with the month index, and only for a
// market that SpotMarketAuto accepts.
int32_t StrategyGraphMarketNdx = 0;

namespace {

// A list of admitted types: a new unit type stays off the heat chart until it is added here.
bool DrawnOnHeatChart(const TEnergyPlant& U)
{
    switch (U.PUType()) {
        case puCHP: case puBoiler: case puElecboiler: case puUserDefined: case puHeatExchanger:
        case puSolarCollector: case puTubeSolarCollector: case puElHeatPump:
            return true;
        default:
            return false;
    }
}

// Largest and smallest value of a series over [T0, T1); false without data.
bool SeriesRange(TTimeValue* S, TDateTime T0, TDateTime T1, double& Lo, double& Hi)
{
    // On false, Lo and Hi keep the caller's values, so the result has to be checked before they
    // are used.
    if (!S || S->Count() == 0) return false;
    Lo = S->MinValuePer(T0, T1);
    Hi = S->MaxValuePer(T0, T1);
    return true;
}

// The series' calculation data of a year; while it holds only monthly values (before
// the external conditions were collated step by step for a calculation), the series as
// entered.
TTimeValue* YearData(TExtCondCalc& Ext, int32_t AYndx, int32_t ANdx)
{
    TTimeValue* v = Ext.GetACalcWeatherData(AYndx, ANdx);
    // Twelve values or fewer count as monthly data. The returned pointer stays the property of the
    // external conditions and can be null, which callers check.
    if (v && v->Count() > 12) return v;
    TExtCondWeather* w = Ext.GetWeather(ANdx);
    return w ? &w->WeatherData() : nullptr;
}

// A stored colour (red in the low byte).
QColor UnitColor(int32_t C) { return QColor(C & 0xff, (C >> 8) & 0xff, (C >> 16) & 0xff); }


// A slider of an external series: a rounded thumb of 40 x 20 in the button colour with
// the series' evaluation value on it; the left and right arrow keys also tell the window.
class TStrategySlider : public QSlider {
public:
    // The position runs from 0 to 100 whatever the unit of the series; SliderChange converts it to
    // a value within the month's range.
    explicit TStrategySlider(QWidget* Parent) : QSlider(Qt::Horizontal, Parent)
    {
        setRange(0, 100);
        setSingleStep(1);
        setTickPosition(QSlider::NoTicks);
        setMinimumHeight(30);
        // The handle the style hit-tests is the one drawn.
        setStyleSheet(QStringLiteral(
            "QSlider::groove:horizontal { height: 5px; border-radius: 2px; background: palette(mid); }"
            "QSlider::handle:horizontal { width: 38px; height: 18px; margin: -7px 0 -8px 0; border-radius: 6px;"
            " background: palette(button); border: 1px solid palette(dark); }"));
    }
    // May be empty; the key handler tests it before the call.
    std::function<void()> OnArrowKey;
    // Painted as it stands. Setting it does not repaint, so whoever changes it also calls
    // update().
    QString ThumbText;
    // Asks the style for the handle's place at the current position, so the text moves with the
    // thumb.
    QRect ThumbRect() const
    {
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        return style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    }

protected:
    void paintEvent(QPaintEvent* E) override
    {
        // The base class paints first; the other way round the handle would cover the text.
        QSlider::paintEvent(E);
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(ThumbRect(), Qt::AlignCenter, ThumbText);
    }
    void keyPressEvent(QKeyEvent* E) override
    {
        // The base class moves the slider first, so valueChanged has already stored the new
        // evaluation value when OnArrowKey recalculates.
        QSlider::keyPressEvent(E);
        if ((E->key() == Qt::Key_Left || E->key() == Qt::Key_Right) && OnArrowKey) OnArrowKey();
    }
};

// The fonts of a strategy chart: 10 points on the screen; for a report the title 11,
// the axis titles, bottom labels and legend 9, all bold.
void ApplyStrategyChartFonts(TKxChart& C, bool FromReport)
{
    QFont f = C.font();
    f.setBold(FromReport);
    f.setPointSizeF(FromReport ? 9 : 10);
    if (QChart* chart = C.chart()) {
        chart->legend()->setFont(f);
        for (QAbstractAxis* a : chart->axes()) {
            a->setTitleFont(f);
            a->setLabelsFont(f);
        }
        QFont t = f;
        t.setPointSizeF(FromReport ? 11 : 10);
        chart->setTitleFont(t);
    }
    QFont t = f;
    t.setPointSizeF(FromReport ? 11 : 10);
    // Labels placed inside the view get the title's size, not the 9 points that axes and legend
    // have in a report.
    for (QLabel* l : C.findChildren<QLabel*>()) l->setFont(t);
}

}  // namespace

void TStrategy::BuildChartPages()
{
    auto header = new QHBoxLayout();
    cbxMonthSelector = new QComboBox(this);
    cbxMonthSelector->setObjectName(QStringLiteral("cbxMonthSelector"));
    header->addWidget(new QLabel(QStringLiteral("Month"), this));
    header->addWidget(cbxMonthSelector);
    rgExportedOrCoveringOwnDemand = new QButtonGroup(this);
    // The ids follow the order of the texts: 0 is "Exported", 1 is "Covering own demand".
    // CoveringOwnDemand() tests for 1, so the order must not change.
    int id = 0;
    for (const QString& t : {QStringLiteral("Exported"), QStringLiteral("Covering own demand")}) {
        auto* rb = new QRadioButton(t, this);
        rgExportedOrCoveringOwnDemand->addButton(rb, id++);
        header->addWidget(rb);
    }
    rgExportedOrCoveringOwnDemand->button(0)->setChecked(true);
    header->addStretch(1);
    buReset = new QPushButton(QStringLiteral("Reset"), this);
    buReset->setObjectName(QStringLiteral("buReset"));
    buReset->hide();
    btnXL = new QPushButton(QStringLiteral("XL"), this);
    btnXL->setObjectName(QStringLiteral("btnXL"));
    header->addWidget(buReset);
    header->addWidget(btnXL);
    // The cast is unchecked: the page must already have a QVBoxLayout when this runs.
    static_cast<QVBoxLayout*>(tsStrategyGraphics->layout())->addLayout(header);

    for (int i = 0; i < 2; ++i) {
        StrategyChart[i] = new TKxChart(i == 0 ? tsStrategyGraphics : tsNetCoolProdCostGraphic);
        StrategyChart[i]->setObjectName(i == 0 ? QStringLiteral("StrategyChart0") : QStringLiteral("StrategyChart1"));
        StrategyChart[i]->ZoomEnabled = false;
        StrategyChart[i]->setMouseTracking(true);
        // The hint reads the lines at the mouse; only over these two charts.
        StrategyChart[i]->viewport()->installEventFilter(this);
        // The view and its viewport are both watched, because a tooltip or mouse event may arrive
        // at either; eventFilter accepts both.
        StrategyChart[i]->installEventFilter(this);
        (i == 0 ? tsStrategyGraphics : tsNetCoolProdCostGraphic)->layout()->addWidget(StrategyChart[i]);
    }
    gbSliders = new QGroupBox(this);
    gbSliders->setObjectName(QStringLiteral("gbSliders"));
    // CreateSliders adds its rows through gbSliders->layout(), so the layout has to exist from the
    // start.
    new QVBoxLayout(gbSliders);
    gbSliders->hide();
    tsStrategyGraphics->layout()->addWidget(gbSliders);

    mainPageControl->installEventFilter(this);
    // activated() is emitted for a choice by the user, not when code sets the index, which is why
    // true is passed for FromUser.
    connect(cbxMonthSelector, qOverload<int>(&QComboBox::activated), this, [this](int) { cbxMonthSelectorClick(true); });
    connect(rgExportedOrCoveringOwnDemand, &QButtonGroup::idClicked, this, [this](int) { tsStrategyGraphicsShow(); });
    connect(buReset, &QPushButton::clicked, this, [this] { buResetClick(); });
    connect(btnXL, &QPushButton::clicked, this, [this] { btnXLClick(); });
    connect(mainPageControl, &QTabWidget::currentChanged, this, [this](int) {
        // Page changes while the form is being filled or before it is loaded draw nothing.
        if (GetdataInProgress || !FLoaded) return;
        if (ActivePage() == tsStrategyGraphics) tsStrategyGraphicsShow();
        if (ActivePage() == tsNetCoolProdCostGraphic) tsNetCoolProdCostGraphicShow();
    });
}

bool TStrategy::CoveringOwnDemand() const
{
    // Without the button group, or with no button checked (id -1), the answer is false, the same
    // as "Exported".
    return rgExportedOrCoveringOwnDemand && rgExportedOrCoveringOwnDemand->checkedId() == 1;
}

// Redraws one chart completely: it checks its inputs, refreshes the units' line coefficients for
// the month, derives the price axis from the price series, adds one line per suitable unit and
// sets the ranges last. AGraphNdx must be 0 or 1, as it indexes StrategyChart directly.
void TStrategy::StrategyGraphGetData(int32_t AMarketNdx, int32_t AGraphNdx, int32_t AMonthNdx, bool FromReport,
                                     bool ACoveringOwnDemand)
{
    TKVMain* alt = CurrentKVMain();
    TKxChart* chart = StrategyChart[AGraphNdx];
    TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    TExtCondCalc* ext = GetExtCondCalc();
    const std::vector<TEnergyPlant*> units = ProductionUnitsOfCurrentAlternative();
    // When something needed is absent or the data has errors, the method returns before the series
    // are removed, so the previous drawing stays.
    if (!alt || !chart || !markets || !ext || units.empty() || !alt->ReadyForCalculation(false)) return;
    TPriorityPeriods* m = markets->GetData(mmtWholesale, AMarketNdx);
    if (!m) return;
    chart->RemoveAllSeries();
    // t1 is the first moment of the next month and marks the end of the percentile range.
    const TDateTime t0 = ext->MonthNdxToTime(AMonthNdx), t1 = IncMonth(t0, 1);
    for (TEnergyPlant* u : units) u->PowerCurveMaxValuesEX(t0, 0);
    // Has to come before any line is built: the EcoCoeff and EcoCoolCoeff values read below belong
    // to this month and this kind of calculation.
    markets->CalcLineCoefficients(AMonthNdx, AGraphNdx == 0 ? ectNPO : ectNPOCool, ACoveringOwnDemand);
    // Twelve months to a year, counted from 0: month 11 gives year 0, month 14 gives year 1.
    lYearndx = AMonthNdx / 12;

    // The price axis: the month's 95th percentile of spot and prognosis as maximum, the
    // first year's 5th percentile (or 0) as minimum.
    std::vector<TTimeValue*> prices;
    const int32_t spot = ext->UIDToNdxWeather(m->ExternID());
    if (spot >= 0) prices.push_back(YearData(*ext, lYearndx, spot));
    const int32_t prog = ext->UIDToNdxWeather(m->GetPrognosisID(spot));
    // A prognosis that is the spot series itself is not added a second time.
    if (prog >= 0 && prog != spot) prices.push_back(YearData(*ext, lYearndx, prog));
    auto* pidCalc = dynamic_cast<TProjectIDCalc*>(alt->RootDataRegister().GetFromId(ridProjectIDCalc));
    const TProjectID* pid = pidCalc ? pidCalc->GetData() : nullptr;
    // Without a usable period length the percentiles are taken on hourly steps.
    const int32_t minutes = pid && pid->CalcPeriodLengthMinutes() > 0 ? pid->CalcPeriodLengthMinutes() : 60;
    // -1e300 marks "no value seen yet". xmin starts at 0 and can only fall: a 5th percentile of 12
    // leaves 0, one of -8 gives -8. In the same way xlow is -20 or lower.
    double xmax = -1e300, xmin = 0, peak = -1e300, seriesMax = -1e300, xlow = -20;
    const TDateTime y0 = ext->CalcStartTime(), y1 = IncMonth(y0, 12);
    for (TTimeValue* s : prices) {
        if (!s) continue;
        // The percentage counts from the top: 5 yields the value exceeded 5% of the time, the 95th
        // percentile, and 95 yields the 5th. The second element of the result is used as the peak.
        const TArOfDouble hi = s->PctValueHourly(t0, t1, 5, minutes);
        const TArOfDouble lo = s->PctValueHourly(y0, y1, 95, minutes);
        if (hi.size() >= 2) { xmax = std::max(xmax, hi[0]); peak = std::max(peak, hi[1]); }
        if (!lo.empty()) xmin = std::min(xmin, lo[0]);
        seriesMax = std::max(seriesMax, s->MaxValuePer(y0, y1));
        xlow = std::min(xlow, s->MinValuePer(y0, y1));
    }
    if (xmax == -1e300) xmax = 0;
    if (peak == -1e300) peak = xmax;
    // Both are stored before StrategyPriceAxisMax adjusts xmax, so they hold the percentile and
    // peak figures and not the end of the axis.
    FPeakHighDivValue = xmax;
    FPeakHighElSpotValue = peak;
    xmax = StrategyPriceAxisMax(xmin, xmax, seriesMax == -1e300 ? xmax : seriesMax);

    const uint32_t mid = m->UniqueID();
    // A unit with market id 0 is tied to no particular market and counts for each of them.
    auto onMarket = [mid](const TEnergyPlant& u) { return u.ElectricityMarketID() == mid || u.ElectricityMarketID() == 0; };
    // Only the lines collected here shape the cost axis. On the heat chart these are the units
    // with calculated priority on this market; other units may be drawn without stretching the
    // axis.
    std::vector<TNpcLine> ranged;
    if (AGraphNdx == 0)
        for (TEnergyPlant* u : units)
            if (onMarket(*u) && u->AutoPrioType() == aptCalc) ranged.push_back({u->EcoCoeffAx, u->EcoCoeffB});

    // The currency and unit texts have defaults, so the titles are complete even without economy
    // data or settings.
    QString currency = QStringLiteral("EUR");
    if (TEconomyDataCalc* eco = GetEconomyDataCalc()) currency = eco->GetCurrency();
    const TSettings* st = Settings();
    const QString heatStr = st ? st->euHeatStr : QStringLiteral("MWh"), coolStr = st ? st->euCoolingStr : QStringLiteral("MWh"),
                  elStr = st ? st->euElectricityStr : QStringLiteral("MWh");
    chart->SetLeftTitle(AGraphNdx == 0 ? QStringLiteral("NHPC [%1/%2-heat]").arg(currency, heatStr)
                                       : QStringLiteral("NCPC [%1/%2-Cooling]").arg(currency, coolStr));
    // Kept as a member because the hint and the report copy use the same title again.
    FBottomTitle[AGraphNdx] = QStringLiteral("Electricity Spot Price [%1/%2-el]").arg(currency, elStr);
    chart->SetBottomTitle(FBottomTitle[AGraphNdx]);
    // The price axis carries numbers, not dates.
    chart->SetBottomDateTime(false);
    chart->SetTitleText(AGraphNdx == 0
                            ? QStringLiteral("Net Heat Production Cost (NHPC) versus Electricity Spot Price (Start costs excluded)")
                            : QStringLiteral("Net Cooling Production Cost (NCPC) versus Electricity Spot Price (Start costs excluded)"));
    chart->SetLeftAutomatic(false);
    ApplyStrategyChartFonts(*chart, FromReport);

    const double pen = FromReport ? 4 : 2;
    if (AGraphNdx == 0) {
        for (TEnergyPlant* u : units) {
            if (!u->Heatproduction() && !u->ProcHeatproduction()) continue;
            // A unit of another market is left out only if it makes or uses electricity. A plain
            // boiler stays, since its cost does not depend on that market's price.
            if (!onMarket(*u) && (u->Elproduction() || u->ElConsumption())) continue;
            // Units set to a fixed high or low priority get no line.
            if (u->AutoPrioType() == aptHigh || u->AutoPrioType() == aptLow || !DrawnOnHeatChart(*u)) continue;
            TChartSeriesData d;
            // Two points far outside the axis draw the whole line whatever range is shown. With a
            // slope of -0.5 and an offset of 30 they are (-10000, 5030) and (10000, -4970).
            d.Add(-10000, -10000 * u->EcoCoeffAx + u->EcoCoeffB);
            d.Add(10000, 10000 * u->EcoCoeffAx + u->EcoCoeffB);
            TKxSeries* s = chart->AddSeries(u->GetDataName(), std::move(d), TKxSeries::skLine, UnitColor(u->Color()));
            if (s->Line()) { QPen p = s->Line()->pen(); p.setWidthF(4); s->Line()->setPen(p); }
        }
    } else {
        for (TEnergyPlant* u : units) {
            if (u->AutoPrioType() != aptCalc || !u->CoolProduction()) continue;
            if (u->PUType() == puElectricalCool) {
                TChartSeriesData d;
                // Cooling lines run only from the lowest price, at most -20, to the end of the
                // axis.
                d.Add(xlow, xlow * u->EcoCoolCoeffAx + u->EcoCoolCoeffB);
                d.Add(xmax, xmax * u->EcoCoolCoeffAx + u->EcoCoolCoeffB);
                ranged.push_back({u->EcoCoolCoeffAx, u->EcoCoolCoeffB});
                TKxSeries* s = chart->AddSeries(u->GetDataName(), std::move(d), TKxSeries::skLine, UnitColor(u->Color()));
                if (s->Line()) { QPen p = s->Line()->pen(); p.setWidthF(pen); s->Line()->setPen(p); }
            } else if (u->PUType() == puAbsorpCool) {
                for (TEnergyPlant* h : units)
                    if (h != u && h->Heatproduction())
                        chart->AddSeries(u->GetDataName() + "/" + h->GetDataName(), TChartSeriesData(), TKxSeries::skLine,
                                         UnitColor(h->Color()));
            }
        }
    }
    const TStrategyData* sd = GetStrategyDataCalc() ? GetStrategyDataCalc()->GetData() : nullptr;
    // Ranges edited by the user win over the calculated ones on every redraw, until buResetClick
    // clears the flag.
    if (sd && sd->GraphModified) {
        buReset->show();
        buReset->raise();
        const TGraphSettingData& g = sd->SavedGraphSettingData();
        chart->SetLeftRange(g.KXLeftAxisMin, g.KXLeftAxisMax);
        chart->SetBottomRange(g.KXButtomAxisMin, g.KXButtomAxisMax);
    } else {
        double lo = 0, hi = 1.1;
        // The cooling chart's cost axis follows its own lines.
        StrategyCostAxis(ranged, xmin, xmax, lo, hi);
            chart->SetLeftRange(lo, hi);
        chart->SetBottomRange(xmin, xmax);
    }
}

bool TStrategy::SpotMarketAuto(int32_t AMarketNdx) const
{
    // The editor's own view of the market: it shows the market type the strategy mode
    // gives, which the item takes only on storing.
    if (FLoaded && AMarketNdx >= 0 && AMarketNdx < int32_t(FModel.Markets.size()))
        return FModel.Markets[size_t(AMarketNdx)].Type == mtSpotMarketAuto;
    TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    TPriorityPeriods* m = markets ? markets->GetData(mmtWholesale, AMarketNdx) : nullptr;
    return m && m->MarketType() == mtSpotMarketAuto;
}

void TStrategy::UpdateNetxProdCostsGraphs(int32_t AMarketNdx, int32_t AMndx, bool FromReport, TEcoCalcType AEcoCalcType)
{
    if (!SpotMarketAuto(AMarketNdx)) return;
    // Noted before the user-defined check, so the indices are up to date even when nothing is
    // drawn.
    StrategyGraphMonthNdx = AMndx;
    StrategyGraphMarketNdx = AMarketNdx;
    const TStrategyData* sd = GetStrategyDataCalc() ? GetStrategyDataCalc()->GetData() : nullptr;
    if (sd && sd->StrategyMode() == smUserDefined) return;
    if (AEcoCalcType == ectNPO) tsStrategyGraphicsShow(!FromReport);
    else if (AEcoCalcType == ectNPOCool) tsNetCoolProdCostGraphicShow(!FromReport);
}

void TStrategy::tsStrategyGraphicsShow(bool)
{
    TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    if (!markets || markets->GetMarketCount(mmtWholesale) == 0) return;
    // The bool argument is ignored: the market always comes from the global index.
    if (SpotMarketAuto(StrategyGraphMarketNdx))
        StrategyGraphGetData(StrategyGraphMarketNdx, 0, StrategyGraphMonthNdx, false, CoveringOwnDemand());
}

void TStrategy::tsNetCoolProdCostGraphicShow(bool FromForm)
{
    TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    if (!markets || markets->GetMarketCount(mmtWholesale) == 0) return;
    int32_t ndx = StrategyGraphMarketNdx;
    if (FromForm) {
        // Called from the form, the market is the one selected in the box; otherwise it is the
        // global index. No box, or an empty one, means market 0, while a filled box without a
        // selection draws nothing.
        ndx = cboSelectedMarket ? std::max(0, cboSelectedMarket->currentIndex()) : 0;
        if (cboSelectedMarket && cboSelectedMarket->count() > 0 && cboSelectedMarket->currentIndex() < 0) return;
    }
    if (!SpotMarketAuto(ndx)) return;
    StrategyGraphGetData(ndx, 1, StrategyGraphMonthNdx, false, CoveringOwnDemand());
}

void TStrategy::cbxMonthSelectorClick(bool FromUser)
{
    if (GetdataInProgress) return;
    TKVMain* alt = CurrentKVMain();
    if (!alt || !alt->ReadyForCalculation(false)) {
        ShowText(QStringLiteral("Calculation is not possible due to error(s) in data. Please check for red crosses"));
        return;
    }
    const int32_t m = std::max(0, cbxMonthSelector->currentIndex());
    // Runs before the calculation, because it sets the evaluation values for the new month. The
    // arrow keys pass false, so the sliders keep what the user set.
    if (FromUser && m != FOldMonthNdx) ArrangeSliders(m);
    // Market data and power limits depend on the month alone, so a mere slider change does not
    // refresh them.
    if (m != FOldMonthNdx) {
        TExtCondCalc* ext = GetExtCondCalc();
        const TDateTime t = ext ? ext->MonthNdxToTime(m) : 0;
        if (TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc()) markets->UpdateInternalData(t, IncMonth(t, 1));
        for (TEnergyPlant* u : ProductionUnitsOfCurrentAlternative()) u->PowerCurveMaxValuesEX(t, 0);
    }
    CalcPriorities(m, false, ectNPOCool, true, CoveringOwnDemand());
    CalcPriorities(m, false, ectNPO, true, CoveringOwnDemand());
    // Written last because both tests above compare with the previous month. The early returns
    // leave it as it was, so the next call still sees the month as changed.
    FOldMonthNdx = m;
}

void TStrategy::cboSelectedMarketClick()
{
    if (GetdataInProgress) return;
    const int32_t ndx = cboSelectedMarket ? std::max(0, cboSelectedMarket->currentIndex()) : 0;
    if (!SpotMarketAuto(ndx)) return;
    const int32_t month = std::max(0, cbxMonthSelector->currentIndex());
    const bool p = CoveringOwnDemand();
    // Each calculation is followed by the redraw of its own chart, first heat, then cooling.
    // Releasing a slider also ends up here.
    CalcPriorities(month, false, ectNPO, true, p);
    UpdateNetxProdCostsGraphs(ndx, month, false, ectNPO);
    CalcPriorities(month, false, ectNPOCool, true, p);
    UpdateNetxProdCostsGraphs(ndx, month, false, ectNPOCool);
}

void TStrategy::CreateSliders()
{
    for (QSlider* s : FSliders) delete s;
    for (QLabel* l : FSliderLabels) delete l;
    // Emptied before the early return, so no pointers to deleted widgets remain in the lists.
    FSliders.clear();
    FSliderLabels.clear();
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext || !gbSliders) return;
    // Slider n, label n and external series n share one index; SliderChange and ArrangeSliders
    // rely on it.
    for (int32_t n = 0; n < ext->GetWeatherCount(); ++n) {
        TExtCondWeather* w = ext->GetWeather(n);
        auto* row = new QWidget(gbSliders);
        auto* lay = new QHBoxLayout(row);
        lay->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel(w->GetDataName() + " [" + w->WeatherUnit() + "]", row);
        auto* s = new TStrategySlider(row);
        s->setProperty("tag", n);
        s->setObjectName(QStringLiteral("cxTrackBar%1").arg(n + 1));
        // The arrow keys recalculate the month with the new value.
        s->OnArrowKey = [this] { if (!GetdataInProgress) cbxMonthSelectorClick(false); };
        lay->addWidget(label);
        lay->addWidget(s, 1);
        gbSliders->layout()->addWidget(row);
        // Rows start hidden; ArrangeSliders shows those whose series affects the operation
        // strategy.
        row->hide();
        connect(s, &QSlider::valueChanged, this, [this, n](int) { SliderChange(n); });
        // Releasing the slider redraws the charts for the new value.
        connect(s, &QSlider::sliderReleased, this, [this] { if (!GetdataInProgress) cboSelectedMarketClick(); });
        FSliders.push_back(s);
        FSliderLabels.push_back(label);
        // Only works after the push_back above, since SliderChange ignores an index at or beyond
        // the number of sliders. It gives the new thumb its first text.
        SliderChange(n);
    }
}

// Turns one slider's position into an evaluation value, stores it in the series and writes it on
// the thumb. It does not recalculate; releasing the slider or an arrow key does that.
void TStrategy::SliderChange(int32_t Tag)
{
    fTrackbar = Tag;
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext || Tag < 0 || Tag >= ext->GetWeatherCount() || Tag >= TrackbarCount()) return;
    const int32_t month = cbxMonthSelector ? std::max(0, cbxMonthSelector->currentIndex()) : 0;
    // The end is one millisecond before the next month (a day has 86,400,000), which keeps that
    // month's first value out of the range.
    const TDateTime t0 = ext->MonthNdxToTime(month), t1 = IncMonth(t0, 1) - 1.0 / 86400000.0;
    // The year index is the difference of calendar years: a start in 2024 and a month in 2025 give
    // 1.
    TTimeValue* data = YearData(*ext, YearOf(t0) - YearOf(ext->CalcStartTime()), Tag);
    double lo = 0, hi = 0;
    // Without data the evaluation value and the text on the thumb stay as they were.
    if (!SeriesRange(data, t0, t1, lo, hi)) return;
    const double v = SliderEvalValue(lo, hi, FSliders[size_t(Tag)]->value());
    ext->GetWeather(Tag)->SetEvalValue(v);
    const QString text = QLocale().toString(v, 'f', ThumbDecimals(v));
    FSliders[size_t(Tag)]->setToolTip(text);
    // The cast holds because CreateSliders puts nothing but TStrategySlider objects into FSliders.
    if (auto* s = static_cast<TStrategySlider*>(FSliders[size_t(Tag)])) {
        s->ThumbText = text;
        s->setProperty("thumbText", text);
        // Read after the move, so the property matches the thumb's new place.
        s->setProperty("thumbRect", s->ThumbRect());
        s->update();
    }
}

void TStrategy::ArrangeSliders(int32_t Ndx)
{
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext || !gbSliders) return;
    // The result is dropped; the call has to precede the loop, which reads the HasOperImpact
    // flags.
    ext->HasOperationStrategyImpact(Ndx);
    int32_t shown = 0;
    for (int32_t n = 0; n < TrackbarCount() && n < ext->GetWeatherCount(); ++n) {
        TExtCondWeather* w = ext->GetWeather(n);
        const bool on = w->HasOperImpact;
        FSliders[size_t(n)]->parentWidget()->setVisible(on);
        shown += on ? 1 : 0;
        const TDoubleAr& means = w->MTSMean();
        // For a shown series with data, the SliderChange calls below replace this mean by the
        // slider's value, so it lasts mainly for hidden ones. A month beyond the means keeps the
        // earlier value.
        if (Ndx < means.Count()) w->SetEvalValue(means[Ndx]);
    }
    gbSliders->setVisible(shown > 0);
    // At least 30 px per row plus 40 for the frame: three rows need 130 or more.
    gbSliders->setFixedHeight(shown > 0 ? std::max(TrackbarBoxHeight(shown), 30 * shown + 40) : 0);
    // isHidden() tells whether the row itself was switched off. isVisible() would also be false
    // while another tab is in front, and the sliders would be skipped. SliderChange takes its
    // month from the selector, which must therefore already stand on Ndx.
    for (int32_t n = 0; n < TrackbarCount(); ++n)
        if (!FSliders[size_t(n)]->parentWidget()->isHidden()) SliderChange(n);
    // Comes last, because the width depends on which rows and whether the box are shown.
    mainPageControlResize();
}

void TStrategy::mainPageControlResize()
{
    if (GetdataInProgress || !mainPageControl) return;
    // The shown sliders take the page's width less the labels (less 100 more while the
    // slider area shows).
    const int w = mainPageControl->width() - (gbSliders && gbSliders->isVisible() ? 350 : 250);
    // Never narrower than 100 px: a page of 300 px with the box visible would otherwise give 300 -
    // 350 = -50.
    for (QSlider* s : FSliders)
        if (!s->parentWidget()->isHidden()) s->setFixedWidth(std::max(w, 100));
}

QSlider* TStrategy::GetTrackbar(int32_t Ndx) const { return Ndx >= 0 && Ndx < TrackbarCount() ? FSliders[size_t(Ndx)] : nullptr; }

QLabel* TStrategy::GetTrackbarLabel(int32_t Ndx) const
{
    return Ndx >= 0 && Ndx < int32_t(FSliderLabels.size()) ? FSliderLabels[size_t(Ndx)] : nullptr;
}

int32_t TStrategy::VisibletrackbarCount() const
{
    // Counts the rows that are switched on, even while their page is not in front.
    return int32_t(std::count_if(FSliders.begin(), FSliders.end(), [](QSlider* s) { return !s->parentWidget()->isHidden(); }));
}

void TStrategy::buResetClick()
{
    TStrategyData* sd = GetStrategyDataCalc() ? GetStrategyDataCalc()->GetData() : nullptr;
    if (!sd || !sd->GraphModified) return;
    buReset->hide();
    // Cleared before the redraws, because StrategyGraphGetData reads the flag to choose the axes
    // and would otherwise bring back the saved ranges and the button.
    sd->GraphModified = false;
    tsStrategyGraphicsShow();
    tsNetCoolProdCostGraphicShow();
}

// The arguments are the ranges before the edit; the chart already holds the new ones. A left axis
// going from 0..50 to 0..80 counts as modified, and 0..80 is saved.
void TStrategy::AxesEdited(double LeftMin, double LeftMax, double BottomMin, double BottomMax)
{
    TStrategyData* sd = GetStrategyDataCalc() ? GetStrategyDataCalc()->GetData() : nullptr;
    TKxChart* c = StrategyChart[0];
    if (!sd || !c) return;
    sd->GraphModified = LeftMin != c->LeftMin() || LeftMax != c->LeftMax() || BottomMin != c->BottomMin() ||
                        BottomMax != c->BottomMax();
    buReset->setVisible(sd->GraphModified);
    TGraphSettingData g;
    if (sd->GraphModified) {
        g.KXLeftAxisMin = c->LeftMin();
        g.KXLeftAxisMax = c->LeftMax();
        g.KXButtomAxisMin = c->BottomMin();
        g.KXButtomAxisMax = c->BottomMax();
    }
    sd->SetSavedGraphSettingData(g);
}

void TStrategy::ChartDblClick()
{
    TKxChart* c = StrategyChart[0];
    if (!c) return;
    // Read before the editor opens, since it changes the chart in place and the old ranges would
    // be lost.
    const double l0 = c->LeftMin(), l1 = c->LeftMax(), b0 = c->BottomMin(), b1 = c->BottomMax();
    ShowChartEditor(c);
    AxesEdited(l0, l1, b0, b1);
}

void TStrategy::btnXLClick()
{
    TKxChart* c = StrategyChart[0];
    if (!c) return;
    QDialog dlg(this);
    dlg.resize(1024, 768);
    auto* lay = new QVBoxLayout(&dlg);
    lay->setContentsMargins(0, 0, 0, 0);
    // The chart itself moves into the dialog, not a copy; adding it to the layout changes its
    // parent.
    lay->addWidget(c);
    c->show();
    dlg.exec();
    // Must happen before dlg goes out of scope: the dialog deletes its children, and
    // StrategyChart[0] would point to a destroyed chart.
    tsStrategyGraphics->layout()->addWidget(c);
    // Changing a widget's parent hides it, hence a show() after each move.
    c->show();
}

void TStrategy::StrategyGraphToReportPrinter(int32_t AChartNdx, int32_t, TReportCanvas& Reportprinter, bool,
                                             int32_t AWidth, int32_t AHeight)
{
    TKxChart* src = (AChartNdx == 0 || AChartNdx == 1) ? StrategyChart[AChartNdx] : nullptr;
    if (!src) return;
    // Works on a chart of its own, so the report's size and fonts do not touch the one on the
    // screen.
    TGenGraphForm form;
    form.resize(std::max(1, AWidth), std::max(1, AHeight));
    TKxChart* c = form.Chart1;
    // A copy of the drawn chart: its lines, axes and titles, without the title line.
    for (int32_t i = 0; i < src->SeriesCount(); ++i) {
        const TKxSeries* s = src->Series(i);
        c->AddSeries(s->Title(), s->Data(), TKxSeries::skLine, s->Color());
    }
    c->SetLeftTitle(src->LeftTitle());
    c->SetBottomTitle(FBottomTitle[AChartNdx]);
    c->SetBottomDateTime(false);
    c->SetLeftAutomatic(false);
    c->SetLeftRange(src->LeftMin(), src->LeftMax());
    c->SetBottomRange(src->BottomMin(), src->BottomMax());
    c->SetTitleText(QString());
    ApplyStrategyChartFonts(*c, true);
    const double x = Reportprinter.SectionLeft() + 10, w = Reportprinter.SectionRight();
    // The page break comes before the position is read, so y belongs to the page the graph is
    // printed on.
    if (Reportprinter.LinesLeft() < 15) Reportprinter.NewPage();
    const double y = Reportprinter.YPos();
    // Pixels of the screen to millimetres of the page.
    const double y2 = y + AHeight * 25.4 / 96.0;
    // At 96 pixels to 25.4 mm, a height of 480 pixels takes up 127 mm below y.
    form.PrintGraph(Reportprinter, x, y, w, y2, false);
    // Moves the print position under the graph, so that what follows does not overprint it.
    Reportprinter.SetYPos(y2);
    Reportprinter.SetXPos(x);
}

QString TStrategy::ChartHintText(int32_t AChartNdx, const QPoint& ViewPos) const
{
    TKxChart* c = StrategyChart[AChartNdx];
    if (!c || c->SeriesCount() == 0) return {};
    const QPointF v = c->ValueAt(ViewPos);
    // There is no hint left of price 0, even where the axis shows negative prices.
    if (v.x() < 0) return {};
    const QLocale loc;
    QString text = QStringLiteral("%1: %2").arg(FBottomTitle[AChartNdx], loc.toString(v.x(), 'f', 0));
    text += "\n";
    for (int32_t i = 0; i < c->SeriesCount(); ++i) {
        const TChartSeriesData& d = c->Series(i)->Data();
        // A line needs two points; series without data, such as those added for absorption
        // cooling, are passed over.
        if (d.X.size() < 2) continue;
        // The cost is worked out from the line's two points, not read from pixels. With a slope of
        // -0.5 and an offset of 30, a price of 40 gives 10.00.
        const double y = LineValueAt(d.X[0], d.Y[0], d.X[1], d.Y[1], v.x());
        text += c->Series(i)->Title() + ": " + loc.toString(y, 'f', 2) + "\n";
    }
    return text;
}

bool TStrategy::eventFilter(QObject* Watched, QEvent* Event)
{
    // The resize is not consumed; it still reaches the base class at the end.
    if (Watched == mainPageControl && Event->type() == QEvent::Resize) mainPageControlResize();
    for (int i = 0; i < 2; ++i) {
        TKxChart* c = StrategyChart[i];
        if (!c || (Watched != c && Watched != c->viewport())) continue;
        if (Event->type() == QEvent::ToolTip) {
            auto* he = static_cast<QHelpEvent*>(Event);
            // Viewport positions are converted to the chart's coordinates, in which PlotRect and
            // ChartHintText work.
            const QPoint pos = Watched == c ? he->pos() : c->viewport()->mapTo(c, he->pos());
            const QString t = c->PlotRect().contains(pos) ? ChartHintText(i, pos) : QString();
            // Outside the plot area or without a text, a hint still showing is taken away.
            if (t.isEmpty()) QToolTip::hideText();
            else QToolTip::showText(he->globalPos(), t, c, c->PlotRect(), 10000);
            // Returning true ends the event here, so no default tooltip replaces the hint.
            return true;
        }
        if (Event->type() == QEvent::MouseButtonDblClick) {
            ChartDblClick();
            return true;
        }
    }
    return TKVBaseSiteForm::eventFilter(Watched, Event);
}

}  // namespace kx
