/*
 * Shows time series and duration curves of an energy unit, a demand or another project item in its
 * own window, or a list of items whose charts are merged by axis title. The
 * ShowEnergyUnitsTimeSeriesForm overloads end in one entry routine, which registers a new window
 * under a key, gives it data, period and chart type, and builds the graphs before showing it. A
 * build first empties the splitter; AddChart and AddLineSeries then put panels, header buttons and
 * menu checks in place. Choosing another chart type rebuilds from MyData or MyDataList, so an item
 * must be detached through CloseEnergyUnitsTimeSeriesFormsOf before it goes away. A window that
 * loses its key to a newer one is hidden and parked until it can be released.
 */
#include "results/ui/EnergyUnitsTimeSeriesForm.h"

#include "document/KVBaseData.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "foundation/QELDialogs.h"
#include "formula/KVCTimeValue.h"
#include "formula/ui/ChartUtils.h"
#include "formula/ui/KxChartView.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/RtlMath.h"
#include "sites/NonAvailableTimesData.h"
#include "units/EnergyPlant.h"
#include "units/PowerCurveData.h"
#include "sites/DemandData.h"

#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QValueAxis>
#include <QtCore/QHash>
#include <QtGui/QCloseEvent>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kx {

namespace {

// The windows by key (at most one each), and the replaced ones waiting for release.
QHash<QString, QPointer<TEnergyUnitsTimeSeriesForm>>& Registry()
{
    // A QPointer turns null when its window is destroyed elsewhere, so an entry may exist without
    // a window and readers test the pointer as well as the key.
    static QHash<QString, QPointer<TEnergyUnitsTimeSeriesForm>> forms;
    return forms;
}

QList<QPointer<TEnergyUnitsTimeSeriesForm>>& Replaced()
{
    static QList<QPointer<TEnergyUnitsTimeSeriesForm>> forms;
    return forms;
}

// deleteLater leaves the destruction to the event loop, so a replaced window is not torn down in
// the middle of the call that released it.
void ReleaseReplaced()
{
    for (const auto& f : Replaced())
        if (f) f->deleteLater();
    Replaced().clear();
}

// A result chart window or a report preview may still draw from a replaced window's
// charts; then the replaced windows wait.
bool ResultOrPreviewWindowOpen()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Hidden windows do not count, so a result window that is closed but still allocated does
        // not hold back the release.
        if (!w->isVisible()) continue;
        // className() includes the namespace, as in kx::TAXPreviewForm, so the names are matched
        // by their end.
        const QString name = QString::fromLatin1(w->metaObject()->className());
        if (name.endsWith(QLatin1String("TTimeSeriesResultForm")) || name.endsWith(QLatin1String("TAXPreviewForm")))
            return true;
    }
    return false;
}

// The values of the unit's power curves are all finite numbers: its graph can be shown
// despite errors elsewhere in the item.
bool PowerCurveValuesFinite(const TEnergyPlant& Unit)
{
    // A unit without a state counts as not showable, while a state with an empty power curve
    // passes, because the loops then find nothing to reject. One NaN or infinite input or output
    // is enough to fail.
    const TOperState* state = Unit.State0();
    if (!state) return false;
    TOperState& s = const_cast<TOperState&>(*state);
    for (int32_t j = 0; j < s.PowerCurve().Count(); ++j) {
        TEnergyTypesColl& types = s.PowerCurve().Items(j).energyTypes();
        for (int32_t k = 0; k < types.Count(); ++k) {
            const TenergyType& t = types.Items(k);
            if (!std::isfinite(t.Input().Value()) || !std::isfinite(t.Output().Value())) return false;
        }
    }
    return true;
}

QString ListKey(const TNamedList& List)
{
    return List.Name();
}

}  // namespace

// Items are told apart by data name only, so showing a second item of the same name replaces the
// first one's window. Data that is not a TKVBaseData falls back to its class name, which gives one
// window per class.
QString EnergyUnitsTimeSeriesKey(const TPersistent* Data)
{
    if (!Data) return QString();
    if (const auto* item = dynamic_cast<const TKVBaseData*>(Data)) return item->GetDataName();
    return Data->ClassName();
}

// Returns null for an unknown key and also for an entry whose window is already gone; value() does
// not insert an entry for a missing key.
TEnergyUnitsTimeSeriesForm* EnergyUnitsTimeSeriesFormOf(const QString& Key)
{
    return Registry().value(Key).data();
}

int32_t EnergyUnitsTimeSeriesFormCount()
{
    int32_t n = 0;
    for (const auto& f : Registry())
        if (f) ++n;
    return n;
}

// Counts the parked windows that still exist. The count can drop before ReleaseReplaced clears the
// list, since a destroyed window leaves a null pointer behind.
int32_t ReplacedEnergyUnitsTimeSeriesFormCount()
{
    int32_t n = 0;
    for (const auto& f : Replaced())
        if (f) ++n;
    return n;
}

// --- check items -----------------------------------------------------------------------------

TTimeseriesCheckbox::TTimeseriesCheckbox(QObject* AnOwner, TKxSeries* TS) : QAction(AnOwner), Timeseries(TS)
{
    setCheckable(true);
    setText(TS->Title());
    // Checked before the connection below is made, so this initial state is not passed on to the
    // series.
    setChecked(true);
    connect(this, &QAction::toggled, this, [this](bool on) {
        if (Timeseries) Timeseries->SetActive(on);
    });
}

// --- the window ------------------------------------------------------------------------------

TEnergyUnitsTimeSeriesForm::TEnergyUnitsTimeSeriesForm(QWidget* Parent) : TTimeSeriesForm(Parent)
{
    // Closing hides the window and keeps the object: it stays in the registry until it is replaced
    // or one of the close functions removes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(1061, 653);
    // A lasting holder for the splitter. SetupChartContainter deletes and recreates the splitter
    // inside it, so the place of the charts in the window does not change.
    chartDockSite = new QWidget(ChPanel);
    auto* dockLayout = new QVBoxLayout(chartDockSite);
    dockLayout->setContentsMargins(0, 0, 0, 0);
    ChPanelLayout()->addWidget(chartDockSite, 1);
    Header1 = new QWidget(this);
    Header1->setFixedHeight(17 + 6);
    FHeaderLayout = new QHBoxLayout(Header1);
    FHeaderLayout->setContentsMargins(0, 0, 0, 0);
    FHeaderLayout->setSpacing(1);
    // The trailing stretch keeps the header buttons to the left. AddChart inserts at the current
    // number of sections, which is just before this stretch.
    FHeaderLayout->addStretch();
    // The cast relies on the base form having a QVBoxLayout as its top layout.
    static_cast<QVBoxLayout*>(layout())->addWidget(Header1);

    sbTimeseriesMeans = new QToolButton(dxBarManager1Bar1);
    sbTimeseriesMeans->setText(tr("Timeseries Means"));
    sbTimeseriesMeans->setPopupMode(QToolButton::InstantPopup);
    sbTimeseriesMeansMenu = new QMenu(sbTimeseriesMeans);
    sbTimeseriesMeans->setMenu(sbTimeseriesMeansMenu);
    dxBarManager1Bar1->addWidget(sbTimeseriesMeans);

    connect(bbuGraphsAsLines, &QAction::triggered, this, &TEnergyUnitsTimeSeriesForm::bbuGraphsAsLinesClick);
    connect(bbuDurationCurves, &QAction::triggered, this, &TEnergyUnitsTimeSeriesForm::bbuDurationCurvesClick);
    connect(bbuDurationCurveReverse, &QAction::triggered, this,
            &TEnergyUnitsTimeSeriesForm::bbuDurationCurveReverseClick);
    // A click on a checkable action toggles it before triggered is sent. The handlers then set all
    // three checks themselves, so clicking the current type again leaves it checked.
    for (QAction* a : {bbuGraphsAsLines, bbuDurationCurves, bbuDurationCurveReverse}) a->setCheckable(true);
    // Notes which chart was under the cursor as the menu opens, for Editgraphics1Click to use
    // later. The widget found is often a child of the chart, hence the ancestor test. With no
    // chart below the cursor the earlier index stays.
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] {
        const QPoint global = QCursor::pos();
        QWidget* w = QApplication::widgetAt(global);
        for (int32_t i = 0; i < ChartCount && w; ++i) {
            TKxChart* c = GetChart(i);
            if (c && (w == c || c->isAncestorOf(w))) {
                GraphIndexUnderMouse = i;
                break;
            }
        }
    });
}

TEnergyUnitsTimeSeriesForm::~TEnergyUnitsTimeSeriesForm()
{
    // Leaves the registry when released.
    for (auto it = Registry().begin(); it != Registry().end();) {
        // This body runs before the base destructors, which is when a QPointer to the window
        // becomes null, so the comparison still finds the entry.
        if (it.value() == this)
            it = Registry().erase(it);
        else
            ++it;
    }
}

// Falls back to 60 minutes when there is no calculation, no data or a length of zero or less. The
// result is therefore positive, which FillDurationCurve needs because it divides by it.
int32_t TEnergyUnitsTimeSeriesForm::CalcStepMinutes()
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    const int32_t m = pid && pid->GetData() ? pid->GetData()->CalcPeriodLengthMinutes() : 60;
    return m > 0 ? m : 60;
}

void TEnergyUnitsTimeSeriesForm::SetChartTypeButtons(TChartType Type)
{
    bbuGraphsAsLines->setChecked(Type == ctLines);
    bbuDurationCurves->setChecked(Type == ctDurationCurve);
    bbuDurationCurveReverse->setChecked(Type == ctDurationCurveReverse);
    // Calendar commands apply to a time axis only; the duration curves have step numbers on the
    // bottom axis.
    SetGroupEnabled(bgCalendar, Type == ctLines);
}

// Deleting the buttons also ends their click connections, which hold fixed section numbers. The
// next AddChart therefore starts again at section 0.
void TEnergyUnitsTimeSeriesForm::ClearHeader()
{
    for (QToolButton* b : HeaderSections) delete b;
    HeaderSections.clear();
}

// Returns 0 for a section whose panel is shown, 1 for a hidden one and -1 for a section that does
// not exist.
int32_t TEnergyUnitsTimeSeriesForm::SectionImage(int32_t Section) const
{
    if (Section < 0 || Section >= int32_t(HeaderSections.size())) return -1;
    return HeaderSections[size_t(Section)]->property("kxImage").toInt();
}

// The panels come in splitter order, top to bottom, and the result is empty before the first
// SetupChartContainter.
std::vector<QWidget*> TEnergyUnitsTimeSeriesForm::Panels() const
{
    std::vector<QWidget*> out;
    if (!chartVertContainerDockSite) return out;
    for (int i = 0; i < chartVertContainerDockSite->count(); ++i) out.push_back(chartVertContainerDockSite->widget(i));
    return out;
}

// Collects the items into a separate vector, so callers can remove and delete actions while they
// walk through it.
std::vector<TTimeseriesCheckbox*> TEnergyUnitsTimeSeriesForm::CheckItems() const
{
    std::vector<TTimeseriesCheckbox*> out;
    for (QAction* a : sbTimeseriesMeansMenu->actions())
        if (auto* c = qobject_cast<TTimeseriesCheckbox*>(a)) out.push_back(c);
    return out;
}

// Takes the window back to an empty splitter without charts, checks or header buttons. The charts
// are children of the splitter's panels, so FreeCharts has to run before the splitter is deleted
// and takes its children with it. ChartCount is not touched here; callers reset it themselves.
void TEnergyUnitsTimeSeriesForm::SetupChartContainter()
{
    FreeCharts();
    for (TTimeseriesCheckbox* c : CheckItems()) {
        sbTimeseriesMeansMenu->removeAction(c);
        delete c;
    }
    delete chartVertContainerDockSite;
    chartVertContainerDockSite = nullptr;
    ClearHeader();
    chartVertContainerDockSite = new QSplitter(Qt::Vertical, chartDockSite);
    chartVertContainerDockSite->setChildrenCollapsible(false);
    chartDockSite->layout()->addWidget(chartVertContainerDockSite);
}

// Shares the height equally among the panels that are not hidden. With a height of 600 and the
// second of three panels hidden, the sizes are 300, 0 and 300.
void TEnergyUnitsTimeSeriesForm::SetChartSizes()
{
    const std::vector<QWidget*> panels = Panels();
    if (panels.empty()) return;
    int shown = 0;
    // isHidden asks for the panel's own state; isVisible would also be false while the whole
    // window is not yet shown.
    for (QWidget* p : panels)
        if (!p->isHidden()) ++shown;
    // With every panel hidden the count would be 0, and the division below needs at least 1.
    shown = std::max(shown, 1);
    const int h = chartDockSite->contentsRect().height() / shown;
    QList<int> sizes;
    for (QWidget* p : panels) sizes << (p->isHidden() ? 0 : h);
    chartVertContainerDockSite->setSizes(sizes);
}

void TEnergyUnitsTimeSeriesForm::FormResize()
{
    SetChartSizes();
    UpdateChartTitles();
}

// Index is clamped to the splitter, so 5 with two panels present means position 2. The header
// button, however, goes to the end, and Header1SectionClick uses one number for both. Charts
// therefore have to be added in ascending order for button and panel to match.
TKxChart* TEnergyUnitsTimeSeriesForm::AddChart(const QString& Title, int32_t Index)
{
    auto* panel = new QWidget();
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    const int index = std::clamp<int>(Index, 0, chartVertContainerDockSite->count());
    chartVertContainerDockSite->insertWidget(index, panel);
    auto* box = new QGroupBox(panel);
    box->setFlat(true);
    box->setStyleSheet(QStringLiteral("QGroupBox { border: 0; margin: 0; padding: 0; }"));
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(box);
    TKxChart* chart = AddOwnedChart(box);
    boxLayout->addWidget(chart);
    chart->setMinimumHeight(60);

    // Each added chart puts the window length back to 7 days. The signals are blocked so that the
    // change does not trigger a layout while the chart is half built; BuildGraphs reads the value
    // afterwards.
    daysInWindowSpinEdit->blockSignals(true);
    daysInWindowSpinEdit->setValue(7);
    daysInWindowSpinEdit->blockSignals(false);

    auto* section = new QToolButton(Header1);
    section->setText(Title);
    section->setFixedWidth(200);
    section->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    section->setProperty("kxImage", 0);
    section->setIcon(style()->standardIcon(QStyle::SP_DialogYesButton));
    FHeaderLayout->insertWidget(int(HeaderSections.size()), section);
    // Taken before push_back, so it is the index the new button gets, and captured by value for
    // its click.
    const int32_t sectionNdx = int32_t(HeaderSections.size());
    HeaderSections.push_back(section);
    connect(section, &QToolButton::clicked, this, [this, sectionNdx] { Header1SectionClick(sectionNdx); });

    chart->chart()->legend()->setVisible(true);
    chart->chart()->legend()->setAlignment(Qt::AlignBottom);
    chart->SetLeftTitle(Title);
    chart->SetLeftAutomatic(true);
    chart->SetBottomTitle(tr("Time"));
    // The line chart uses real dates, while duration curves need a plain numeric axis for their
    // step numbers.
    if (FMyChartType == ctLines) {
        chart->SetBottomDateTime(true);
        chart->SetBottomLabelFormat(QStringLiteral("ddd dd/mm/yy"), 1);
    } else {
        chart->SetBottomDateTime(false);
    }
    MakeChartBackTransparent(chart);
    ApplySkinColorsToChart(chart->chart());
    return chart;
}

// Converts the values according to the current chart type, adds them to the chart and ties the new
// series to a check item in the means menu. Returns null without a chart; otherwise the series
// exists even when Visible is false and is only switched off.
TKxSeries* TEnergyUnitsTimeSeriesForm::AddLineSeries(TKxChart* Chart, const QString& Title, const TTimeValue& Series,
                                                     TDateTime StartTime, TDateTime EndTime, bool Visible)
{
    if (!Chart) return nullptr;
    TChartSeriesData data;
    if (FMyChartType == ctLines)
        TimeValueToChartSeries(&Series, data, StartTime, EndTime, false, 0, true);
    else
        FillDurationCurve(Series, data, StartTime, EndTime, FMyChartType == ctDurationCurveReverse);
    TKxSeries* s = Chart->AddSeries(Title, std::move(data));
    double lo, hi;
    // Widens the range by a tenth of each limit's size. fabs makes this work for negative values
    // too: -10 to 50 becomes -11 to 55, and 10 to 50 becomes 9 to 55.
    if (Chart->YRange(lo, hi)) Chart->SetLeftRange(lo - 0.1 * std::fabs(lo), hi + 0.1 * std::fabs(hi));
    if (Title == QLatin1String("Value ")) {
        for (TTimeseriesCheckbox* c : CheckItems()) {
            sbTimeseriesMeansMenu->removeAction(c);
            delete c;
        }
    }
    auto* check = new TTimeseriesCheckbox(sbTimeseriesMeansMenu, s);
    sbTimeseriesMeansMenu->addAction(check);
    check->setChecked(Visible);
    // Needed besides the check, because setChecked(true) on an item that is already checked sends
    // no signal.
    s->SetActive(Visible);
    // Carries a change of the series back to the menu. Signals are blocked meanwhile, as the
    // toggled handler would otherwise call SetActive again from within the callback.
    s->OnActiveChanged = [check](bool on) {
        const bool block = check->blockSignals(true);
        check->setChecked(on);
        check->blockSignals(block);
    };
    return s;
}

// Samples the series at the start of each calculation step, sorts the samples and numbers them
// from 0. Samples 3, 1, 2 give 3, 2, 1, or 1, 2, 3 when Reversed.
void TEnergyUnitsTimeSeriesForm::FillDurationCurve(const TTimeValue& Series, TChartSeriesData& Line,
                                                   TDateTime StartTime, TDateTime EndTime, bool Reversed) const
{
    const int32_t step = CalcStepMinutes();
    // Times are counted in days of 1440 minutes: one day with a step of 60 gives 24 samples, the
    // last at 23:00, so EndTime itself is not sampled.
    const double steps = (EndTime - StartTime) * 1440.0 / step;
    const int64_t n = steps > 0 ? Round(steps) : 0;
    // An empty or backward period leaves Line without points.
    if (n <= 0) return;
    std::vector<double> values(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) values[size_t(i)] = Series.Value(StartTime + double(i * step) / 1440.0);
    if (values.size() > 1) std::sort(values.begin(), values.end());
    Line.X.reserve(size_t(n));
    Line.Y.reserve(size_t(n));
    for (int64_t j = 0; j < n; ++j) Line.Add(double(j), Reversed ? values[size_t(j)] : values[size_t(n - 1 - j)]);
}

// Adds six period extremes and averages and five diurnal means to the first chart, all switched
// off until chosen in the menu. Work is a scratch series that is cleared and refilled for each of
// them, which is possible because AddLineSeries turns it into chart points before returning.
void TEnergyUnitsTimeSeriesForm::AddStatisticSeries(TTimeValue& Work, const TTimeValue& Source, TDateTime StartTime,
                                                    TDateTime EndTime, const QString& Name)
{
    Q_UNUSED(Name);
    TKxChart* chart = GetChart(0);
    if (!chart) return;
    TTimeValue& src = const_cast<TTimeValue&>(Source);  // MaxValue and MinValue move its cursor only
    enum Kind { Max, Min, Mean };
    const auto periods = [&](int Months, Kind K, const QString& Title) {
        Work.Clear();
        // The periods begin on the first of the starting month, so the first one may reach back
        // before StartTime and the last beyond EndTime. For a start on 15 March the yearly periods
        // run from 1 March to 1 March, not from January.
        for (TDateTime from = StartOfTheMonth(StartTime); from < EndTime; from = IncMonth(from, Months)) {
            const TDateTime to = IncMonth(from, Months);
            const double v = K == Max ? src.MaxValue(from, to) : K == Min ? src.MinValue(from, to) : Source.MeanValue(from, to);
            Work.InsertPeriodValue(from, to, v);
        }
        AddLineSeries(chart, Title, Work, StartTime, EndTime, false);
    };
    periods(1, Max, QStringLiteral("Monthly max "));
    periods(12, Max, QStringLiteral("Yearly max "));
    periods(1, Min, QStringLiteral("Monthly min "));
    periods(12, Min, QStringLiteral("Yearly min "));
    periods(1, Mean, QStringLiteral("Monthly mean "));
    periods(12, Mean, QStringLiteral("Yearly mean "));
    // The member pointer selects daily or weekly means; the result is written into Work, and Step
    // gives the length of the span each mean profile covers.
    const auto means = [&](TTimeValue* (TTimeValue::*Fn)(TDateTime, TDateTime, TIntervalFunction, TTimeValue*) const,
                           TDateTime From, TIntervalFunction Step, const QString& Title) {
        Work.Clear();
        (Source.*Fn)(From, EndTime, Step, &Work);
        AddLineSeries(chart, Title, Work, StartTime, EndTime, false);
    };
    const TIntervalFunction week = [](TDateTime v, int32_t n) { return IncWeek(v, n); };
    const TIntervalFunction month = [](TDateTime v, int32_t n) { return IncMonth(v, n); };
    const TIntervalFunction year = [](TDateTime v, int32_t n) { return IncYear(v, n); };
    // DayOfTheWeek counts Monday as 1, so a Thursday (4) goes back 3 days and a Monday stays.
    // DateOf drops the time of day first.
    const TDateTime monday = DateOf(StartTime) - (DayOfTheWeek(StartTime) - 1);
    means(&TTimeValue::DailyMeans, monday, week, QStringLiteral("Diurnal means, weekly "));
    means(&TTimeValue::DailyMeans, StartOfTheMonth(StartTime), month, QStringLiteral("Diurnal means, monthly "));
    means(&TTimeValue::DailyMeans, StartOfTheYear(StartTime), year, QStringLiteral("Diurnal means, yearly "));
    means(&TTimeValue::WeeklyMeans, StartTime, month, QStringLiteral("Weekly diurnal means, monthly "));
    means(&TTimeValue::WeeklyMeans, StartTime, year, QStringLiteral("Weekly diurnal means, yearly "));
}

void TEnergyUnitsTimeSeriesForm::BuildGraphs()
{
    // The drawing methods read FMyChartType, while the buttons and the entry routine set
    // FMyChartTypeOwn; this is where the choice takes effect.
    FMyChartType = FMyChartTypeOwn;
    if (MyDataList && FShowsList && !MyDataList->isEmpty()) {
        TPersistent* first = MyDataList->first();
        const QString cls = first ? first->ClassName() : QString();
        // The first item decides for the whole list. Lists of these two classes skip the merging
        // and go through the ordinary build below.
        if (cls != QLatin1String("TExtCondWeather") && cls != QLatin1String("TSitedata")) {
            // The merge sets axis ranges, title and scroll position itself, so the steps below are
            // left out.
            MergeListGraphs(*MyDataList);
            return;
        }
    }
    GetGraphData(FMyStartTime, FMyEndTime, FIsInputTS);
    if (!FShowsList) {
        // The class name test admits TEnergyPlant itself and leaves out derived classes that
        // report another name, which the cast alone would let through.
        if (auto* unit = dynamic_cast<TEnergyPlant*>(MyData); unit && unit->ClassName() == QLatin1String("TEnergyPlant")) {
            // The comparison depends on the order of the unit type enumeration. Types after
            // puHeatExchanger get the bare name as title; the other units, and those without an
            // operating state, get the power curve prefix.
            const bool simple = unit->OperState().Count() > 0 && unit->OperState().Items(0).ProductionUnitType() > puHeatExchanger;
            setWindowTitle(simple ? unit->GetDataName() : tr("Power curves") + QStringLiteral(", ") + unit->GetDataName());
        }
    }
    // Entries stay 0 where GetChart returns nothing. The maxima are read after UpdateSeriesLayOut,
    // so they include any change the layout makes to the left axis.
    LeftAxisMaxOrg.assign(size_t(std::max(ChartCount, 0)), 0.0);
    UpdateSeriesLayOut(int32_t(std::nearbyint(daysInWindowSpinEdit->value())));
    for (int32_t i = 0; i < ChartCount; ++i)
        if (TKxChart* c = GetChart(i)) LeftAxisMaxOrg[size_t(i)] = c->LeftMax();
}

void TEnergyUnitsTimeSeriesForm::GetGraphData(TDateTime StartTime, TDateTime EndTime, bool IsInputTS)
{
    SetupChartContainter();
    // Reset before BuildItemGraphs, since the loops that run after this method rely on ChartCount
    // for the number of charts.
    ChartCount = 0;
    BuildItemGraphs(*this, StartTime, EndTime, IsInputTS);
    ScrollBar1->blockSignals(true);
    // The minimum goes to 0 first because QScrollBar pulls the minimum down when the new maximum
    // lies below it. The range is in whole days: a period from 45000.25 to 45007.0 gives 45000 to
    // 45008.
    ScrollBar1->setMinimum(0);
    ScrollBar1->setMaximum(int(std::floor(EndTime)) + 1);
    ScrollBar1->setMinimum(int(std::floor(StartTime)));
    if (ScrollBar1->value() < ScrollBar1->minimum() || ScrollBar1->value() > ScrollBar1->maximum())
        ScrollBar1->setValue(ScrollBar1->minimum());
    ScrollBar1->blockSignals(false);
    // The signals were blocked, so the scroll handler is called by hand to bring the charts to the
    // current position.
    ScrollBar1Scroll(ScrollBar1->value());
}

// Builds each item in this window as if it were shown alone, moves its series into temporary
// charts grouped by title, and finally rebuilds one visible chart per title. MyData is left on the
// last item afterwards.
void TEnergyUnitsTimeSeriesForm::MergeListGraphs(TNamedList& List)
{
    // Charts with the same left-axis title become one; the keys keep their first order.
    QStringList titles;
    std::vector<std::unique_ptr<TKxChart>> collected;
    // The flag is off while single items are built and is restored before the final charts are
    // added.
    const bool wasList = FShowsList;
    FShowsList = false;
    for (TPersistent* item : List) {
        MyData = item;
        if (auto* demand = dynamic_cast<TDemandData*>(item)) demand->ShowOption = sdoPlanningPeriod;
        GetGraphData(FMyStartTime, FMyEndTime, FIsInputTS);
        const auto* named = dynamic_cast<const TKVBaseData*>(item);
        const QString itemName = named ? named->GetDataName() : item->ClassName();
        for (int32_t i = 0; i < ChartCount; ++i) {
            TKxChart* c = GetChart(i);
            if (!c) continue;
            QString title = c->LeftTitle();
            if (title.isEmpty()) title = c->objectName();
            for (int32_t k = 0; k < c->SeriesCount(); ++k) {
                TKxSeries* s = c->Series(k);
                // Marks whose series it is once several items share a chart: for an item Boiler,
                // "Heat" becomes "Boiler - Heat", while "boiler heat" stays because the test
                // ignores case.
                if (!s->Title().contains(itemName, Qt::CaseInsensitive))
                    s->SetTitle(itemName + QStringLiteral(" - ") + s->Title());
            }
            // titles and collected grow together, so an index in one is valid in the other.
            const qsizetype at = titles.indexOf(title);
            if (at >= 0) {
                collected[size_t(at)]->TakeSeriesFrom(*c);
            } else {
                titles << title;
                auto copy = std::make_unique<TKxChart>();
                copy->TakeSeriesFrom(*c);
                collected.push_back(std::move(copy));
            }
        }
        // The item's charts are freed here, so their series must have been moved to the collected
        // charts by now.
        SetupChartContainter();
        ChartCount = 0;
    }
    FShowsList = wasList;
    ChartCount = int32_t(titles.size());
    for (int32_t i = 0; i < int32_t(titles.size()); ++i) {
        TKxChart* chart = AddChart(titles[i], i);
        TKxChart& from = *collected[size_t(i)];
        // last series first, as the lists are merged
        for (int32_t k = from.SeriesCount() - 1; k >= 0; --k) {
            const TKxSeries* s = from.Series(k);
            // Added directly and not through AddLineSeries, as the points are already converted;
            // merged series therefore get no check item in the means menu.
            TKxSeries* added = chart->AddSeries(s->Title(), s->Data(), s->Kind(), s->Color(), s->OnRightAxis());
            added->SetActive(s->Active());
        }
        double lo, hi;
        if (chart->YRange(lo, hi)) chart->SetLeftRange(lo - 0.1 * std::fabs(lo), hi + 0.1 * std::fabs(hi));
        // Only the line chart has a date axis to which the period can be applied.
        if (FMyChartType == ctLines) chart->SetBottomRange(FMyStartTime, FMyEndTime);
    }
    setWindowTitle(List.Name());
    ScrollBar1Scroll(ScrollBar1->value());
}

// Stores the choice first, because BuildGraphs copies it. The sizes come last, since the rebuild
// has replaced the panels.
void TEnergyUnitsTimeSeriesForm::bbuGraphsAsLinesClick()
{
    FMyChartTypeOwn = ctLines;
    SetChartTypeButtons(ctLines);
    BuildGraphs();
    SetChartSizes();
}

void TEnergyUnitsTimeSeriesForm::bbuDurationCurvesClick()
{
    FMyChartTypeOwn = ctDurationCurve;
    SetChartTypeButtons(ctDurationCurve);
    BuildGraphs();
    SetChartSizes();
}

// Same sequence as for the other two types; FillDurationCurve then draws the values in ascending
// order.
void TEnergyUnitsTimeSeriesForm::bbuDurationCurveReverseClick()
{
    FMyChartTypeOwn = ctDurationCurveReverse;
    SetChartTypeButtons(ctDurationCurveReverse);
    BuildGraphs();
    SetChartSizes();
}

// Toggles one panel and shares its height among the others. Sections without a matching panel are
// ignored.
void TEnergyUnitsTimeSeriesForm::Header1SectionClick(int32_t Section)
{
    const std::vector<QWidget*> panels = Panels();
    if (Section < 0 || Section >= int32_t(panels.size()) || Section >= int32_t(HeaderSections.size())) return;
    QWidget* panel = panels[size_t(Section)];
    panel->setVisible(panel->isHidden());
    QToolButton* b = HeaderSections[size_t(Section)];
    // Read after the toggle, so the icon and the kxImage property describe the new state.
    const bool shown = !panel->isHidden();
    b->setProperty("kxImage", shown ? 0 : 1);
    b->setIcon(style()->standardIcon(shown ? QStyle::SP_DialogYesButton : QStyle::SP_DialogNoButton));
    SetChartSizes();
    UpdateChartTitles();
}

void TEnergyUnitsTimeSeriesForm::Editgraphics1Click()
{
    if (TKxChart* c = GetChart(GraphIndexUnderMouse)) ShowChartEditor(c);
}

void TEnergyUnitsTimeSeriesForm::ChartClick(TKxChart* Chart)
{
    TTimeSeriesForm::ChartClick(Chart);
}

// Lists the value of each active series at the cursor position. An exception at any point ends in
// no hint and does not reach the caller.
void TEnergyUnitsTimeSeriesForm::DoShowHint(TKxChart* Chart, const QPoint& Pos, QString& HintStr, bool& CanShow)
{
    if (!isVisible()) return;
    HintStr.clear();
    CanShow = false;
    try {
        if (!Chart || Chart->SeriesCount() == 0) return;
        // For the line chart x is a date and time; for duration curves it is a step number,
        // rounded for display.
        const double x = Chart->ValueAt(Pos).x();
        QString text = FMyChartType == ctLines ? FormatDateTime(QStringLiteral("dddd dd/mm hh:mm"), x)
                                               : QString::number(Round(x));
        for (int32_t i = 0; i < Chart->SeriesCount(); ++i) {
            const TKxSeries* s = Chart->Series(i);
            if (!s->Active()) continue;
            const TChartSeriesData& d = s->Data();
            // A step needs a start and an end, and the search below begins at the second point.
            if (d.Count() < 2) continue;
            // The step that holds x: the point before the first later one (from the second on).
            const auto it = std::upper_bound(d.X.begin() + 1, d.X.end(), x);
            // With X at 0, 1, 2, 3 and x at 1.4, the first later point is 2 and the value of point
            // 1 is shown. An x at or after the last point has no later one and is skipped, while
            // an x before the first point takes the first value.
            if (it == d.X.end()) continue;
            const size_t k = size_t(it - d.X.begin()) - 1;
            if (std::isnan(d.Y[k])) continue;
            const QString name = Chart->SeriesCount() == 1 ? Chart->LeftTitle() : s->Title();
            text += QStringLiteral("\r\n") + Format(QStringLiteral("%s: %.2n"), {name, d.Y[k]});
        }
        HintStr = text;
        const QRect plot = Chart->PlotRect();
        // The text is built in any case but shown only strictly inside the plot area, not over
        // axes or legend.
        CanShow = Pos.x() > plot.left() && Pos.x() < plot.right() && Pos.y() > plot.top() && Pos.y() < plot.bottom();
    } catch (...) {
        HintStr.clear();
        CanShow = false;
    }
}

// Empties the window but leaves the object alive and registered. In list mode MyData points to an
// item of the list, so it is cleared along with the list; a single item stays set.
void TEnergyUnitsTimeSeriesForm::FormClose()
{
    SetupChartContainter();
    ChartCount = 0;
    MyDataList.reset();
    if (FShowsList) MyData = nullptr;
    FShowsList = false;
    hide();
}

void TEnergyUnitsTimeSeriesForm::closeEvent(QCloseEvent* e)
{
    FormClose();
    e->accept();
}

// --- the entry -------------------------------------------------------------------------------

void ShowEnergyUnitsTimeSeriesFormImpl(TPersistent* Data, std::unique_ptr<TNamedList> List, TDateTime StartTime,
                                       TDateTime EndTime, TChartType ChartType, bool IsInputTS)
{
    if (!Data && !List) return;
    // Only when both times are zero does the calculation period apply; a single zero is taken as
    // given.
    if (StartTime == 0 && EndTime == 0) {
        StartTime = TTimeSeriesForm::CalcStart();
        EndTime = TTimeSeriesForm::CalcEnd();
    }
    // Taken before the list is moved into the window. Lists and items share one key space, so a
    // list named like an item replaces that item's window.
    const QString key = List ? ListKey(*List) : EnergyUnitsTimeSeriesKey(Data);
    auto& registry = Registry();
    if (registry.contains(key)) {
        // The entry may hold a null pointer; then there is nothing to park and only the key is
        // removed.
        if (TEnergyUnitsTimeSeriesForm* old = registry.value(key)) {
            Replaced().append(old);
            old->hide();
        }
        registry.remove(key);
    }
    auto* form = new TEnergyUnitsTimeSeriesForm();
    // Registered before the data check and the build, so a window that is left early can still be
    // found under its key and removed by the close functions.
    registry.insert(key, form);
    form->FKey = key;
    if (QWidget* active = QApplication::activeWindow()) form->move(active->pos() + QPoint(50, 50));
    form->MyData = Data;
    form->FMyChartTypeOwn = ChartType;
    form->FMyStartTime = StartTime;
    form->FMyEndTime = EndTime;
    form->FIsInputTS = IsInputTS;
    if (ChartType == ctLines || ChartType == ctDurationCurve) form->SetChartTypeButtons(ChartType);
    if (!List && Data && Data->ClassName() != QLatin1String("TNonAvailableTimesData")) {
        // Items in error are refused, apart from a unit whose power curve values are all finite.
        // Non-available times skip this test altogether.
        if (auto* item = dynamic_cast<TKVBaseData*>(Data); item && item->GetStatus() == stError) {
            const auto* unit = dynamic_cast<const TEnergyPlant*>(item);
            if (!(unit && PowerCurveValuesFinite(*unit))) {
                GetQelDialogs()->ShowMessage(QObject::tr("Not possible due to error in data"), QString(), false);
                return;
            }
        }
    }
    form->setWindowTitle(key);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        form->SetupChartContainter();
        if (List) {
            // Ownership passes to the window. Both fields must be set before BuildGraphs, which
            // uses them to choose between merging and a single build.
            form->MyDataList = std::move(List);
            form->FShowsList = true;
        }
        form->BuildGraphs();
        form->SetChartSizes();
    } catch (...) {
        // Override cursors are stacked, so the wait cursor has to be taken off on this path as
        // well before the exception goes on.
        QGuiApplication::restoreOverrideCursor();
        throw;
    }
    QGuiApplication::restoreOverrideCursor();
    // Asked from a modal editor (a demand's graph): the chart comes in front of it and
    // takes input, instead of opening behind it, blocked.
    if (QApplication::activeModalWidget()) form->setWindowModality(Qt::ApplicationModal);
    form->show();
    // Repeated after show(), when the layout has given the chart area its real height.
    form->SetChartSizes();
    // While such a window is visible the parked ones stay in the list, and a later call tries
    // again.
    if (!ResultOrPreviewWindowOpen()) ReleaseReplaced();
}

void ShowEnergyUnitsTimeSeriesForm(TPersistent* Data, TDateTime StartTime, TDateTime EndTime, TChartType ChartType,
                                   bool IsInputTS)
{
    ShowEnergyUnitsTimeSeriesFormImpl(Data, nullptr, StartTime, EndTime, ChartType, IsInputTS);
}

void ShowEnergyUnitsTimeSeriesForm(std::unique_ptr<TPersistent> Owned, TDateTime StartTime, TDateTime EndTime,
                                   TChartType ChartType, bool IsInputTS)
{
    TPersistent* data = Owned.get();
    if (!data) return;
    // The key finds the window again after the call, and comparing MyData confirms that it shows
    // this very object before it takes ownership.
    const QString key = EnergyUnitsTimeSeriesKey(data);
    ShowEnergyUnitsTimeSeriesFormImpl(data, nullptr, StartTime, EndTime, ChartType, IsInputTS);
    // The window that shows it keeps it; without one it goes here.
    if (TEnergyUnitsTimeSeriesForm* form = Registry().value(key); form && form->MyData == data)
        form->MyOwnedData = std::move(Owned);
}

void ShowEnergyUnitsTimeSeriesForm(std::unique_ptr<TNamedList> List, TDateTime StartTime, TDateTime EndTime,
                                   TChartType ChartType, bool IsInputTS)
{
    ShowEnergyUnitsTimeSeriesFormImpl(nullptr, std::move(List), StartTime, EndTime, ChartType, IsInputTS);
}

// Deletes at once and not through the event loop, for both registered and parked windows.
void CloseEnergyUnitsTimeSeriesForms()
{
    auto& registry = Registry();
    while (!registry.isEmpty()) {
        auto it = registry.begin();
        QPointer<TEnergyUnitsTimeSeriesForm> form = it.value();
        // The entry is removed before the delete because the window's destructor walks the same
        // registry. For that reason too, each round takes begin() afresh.
        registry.erase(it);
        delete form.data();
    }
    // The destructor changes the registry only, so this list can be walked while its windows are
    // deleted.
    for (const auto& f : Replaced()) delete f.data();
    Replaced().clear();
}

// Call this before Item is destroyed. It detaches and releases the windows that show it, alone or
// as part of a list; the comparison is by address, not by name.
void CloseEnergyUnitsTimeSeriesFormsOf(const TPersistent* Item)
{
    if (!Item) return;
    const auto shows = [Item](const TEnergyUnitsTimeSeriesForm* f) {
        if (!f) return false;
        if (f->MyData == Item) return true;
        return f->MyDataList && f->MyDataList->contains(const_cast<TPersistent*>(Item));
    };
    auto& registry = Registry();
    for (auto it = registry.begin(); it != registry.end();) {
        if (shows(it.value())) {
            QPointer<TEnergyUnitsTimeSeriesForm> form = it.value();
            it = registry.erase(it);
            form->hide();
            // The destructor runs later from the event loop, so it does not disturb this walk
            // through the registry. Until then the window still exists, which is why its data is
            // cleared as well.
            form->deleteLater();
            // no rebuild may reach the item any more
            form->MyData = nullptr;
            form->MyDataList.reset();
        } else {
            ++it;
        }
    }
    // Parked windows can still refer to the item, so they get the same treatment; they were hidden
    // when they were replaced.
    for (auto it = Replaced().begin(); it != Replaced().end();) {
        if (shows(*it)) {
            (*it)->MyData = nullptr;
            (*it)->MyDataList.reset();
            (*it)->deleteLater();
            it = Replaced().erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace kx
