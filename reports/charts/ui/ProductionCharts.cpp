/*
 * Draws the production chart models as pies or bars and hosts both forms in one modal dialog with
 * a button for each. The base form fills the series models; the code here supplies their kind, the
 * rows they share and the drawing on Qt Charts. In the bar form an update has to compare the
 * controls with the stored settings before StoreSettings overwrites them, because the difference
 * decides whether the time list is rebuilt. CurrentlyUpdatingControls cuts the bar form's steps
 * short while controls are changed from code. The dialog needs CreateForms after construction, and
 * a switch carries the selections from the form being left to the one being shown.
 */
#include "reports/charts/ui/ProductionCharts.h"

#include "document/KVMain.h"
#include "formula/ui/ChartUtils.h"
#include "platform/rtl/SysUtils.h"
#include "timeseries/ExtCondCalc.h"

#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QPercentBarSeries>
#include <QtCharts/QPieSeries>
#include <QtCharts/QPieSlice>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace kx {

namespace {

// The button joins an exclusive group, so checking it releases its neighbours. Parent owns it.
QToolButton* ToggleButton(const QString& Caption, QButtonGroup* Group, QWidget* Parent)
{
    auto* b = new QToolButton(Parent);
    b->setText(Caption);
    b->setCheckable(true);
    Group->addButton(b);
    return b;
}

// Empties the chart for a fresh drawing. removeAllSeries deletes the series, but removeAxis hands
// the axis back to the caller, hence the delete; without it each redraw would leave its old axes
// behind. axes() returns its list by value, so removing axes does not disturb the loop.
void ClearChart(QChart* C)
{
    C->removeAllSeries();
    for (QAbstractAxis* a : C->axes()) {
        C->removeAxis(a);
        delete a;
    }
}

}  // namespace

// --- pie -------------------------------------------------------------------------------

TChartSeriesModel TProductionChartPieForm::CreateSeries()
{
    TChartSeriesModel s;
    s.Kind = TChartSeriesModel::skPie;
    return s;
}

// Rebuilds the chart from its model with one pie per active series. Inactive periods stay in the
// model, so a display change can bring them back without a new fill.
void TProductionChartPieForm::RenderChart(int32_t Chart)
{
    QChart* c = Charts[size_t(Chart)]->chart();
    ClearChart(c);
    const TSerializedChartSettings& s = GetGraphConfig();
    const QColor outline = ChartSkinColor(QStringLiteral("ContentColor"));
    for (const TChartSeriesModel& m : SeriesOf[size_t(Chart)]) {
        if (!m.Active) continue;
        auto* pie = new QPieSeries();
        pie->setName(m.Title);
        double total = 0;
        for (const TChartPoint& p : m.Points) total += p.Value;
        for (const TChartPoint& p : m.Points) {
            // A negative value gets a slice of size zero, as a pie has no negative share, while
            // MarkText still receives the unclamped point and total.
            QPieSlice* slice = pie->append(MarkText(p, total), std::max(0.0, p.Value));
            slice->setColor(p.Color);
            slice->setPen(QPen(outline, 2));
            slice->setLabelVisible(s.DisplayValues);
        }
        // The series must be in the chart before its markers are read, as the legend creates
        // markers for the series the chart holds.
        c->addSeries(pie);
        // The legend names the rows, the marks show the chosen values.
        const QList<QLegendMarker*> markers = c->legend()->markers(pie);
        for (qsizetype i = 0; i < markers.size() && size_t(i) < m.Points.size(); ++i)
            markers[i]->setLabel(m.Points[size_t(i)].Label);
    }
}

void TProductionChartPieForm::UpdateChartDisplay() { TProductionChartBaseForm::UpdateChartDisplay(); }

// --- bars ------------------------------------------------------------------------------

TProductionChartBarForm::TProductionChartBarForm(QWidget* Parent) : TProductionChartBaseForm(Parent)
{
    // VisualSetupRow must already exist here, so the base constructor has to create it.
    chbShowByYear = new QCheckBox(QStringLiteral("Show by year"), this);
    chbShowByYear->setObjectName(QStringLiteral("chbShowByYear"));
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    bbtSideBySide = ToggleButton(QStringLiteral("Side by side"), group, this);
    bbtStackedAbsolute = ToggleButton(QStringLiteral("Absolute"), group, this);
    bbtStackedPercent = ToggleButton(QStringLiteral("Percent"), group, this);
    bbtSideBySide->setChecked(true);
    VisualSetupRow->addWidget(chbShowByYear);
    VisualSetupRow->addWidget(bbtSideBySide);
    VisualSetupRow->addWidget(bbtStackedAbsolute);
    VisualSetupRow->addWidget(bbtStackedPercent);
    // Showing by year changes the time list and so needs a full update; the three format buttons
    // just redraw the existing models. buttonClicked is not emitted by setChecked, so checking a
    // format from code does not redraw.
    connect(chbShowByYear, &QCheckBox::toggled, this, [this] { ChartUpdateEvent(); });
    connect(group, &QButtonGroup::buttonClicked, this, [this] { ChartDisplayUpdateEvent(); });
}

TSerializedChartSettings& TProductionChartBarForm::GetGraphConfig()
{
    // Created on first use as the bar type, because the base form holds a pointer to the base
    // settings and BarConfig needs the bar fields behind it.
    if (!FGraphConfig) FGraphConfig = std::make_unique<TSerializedBarChartSettings>();
    return *FGraphConfig;
}

void TProductionChartBarForm::InitControls()
{
    TProductionChartBaseForm::InitControls();
    TFlagScope busy(CurrentlyUpdatingControls, true);
    bbtStackedAbsolute->setToolTip(QStringLiteral("Stacked") + QLatin1Char(' ') + QStringLiteral("absolute values"));
    bbtStackedPercent->setToolTip(QStringLiteral("Stacked") + QLatin1Char(' ') + QStringLiteral("as percentage"));
    // The item data -1.0 marks the whole planning period; StoreSettings recognises the entry by
    // this value and not by its text. The base step comes first, so the entry is added after
    // whatever that step put in the list.
    cbTimeSelector->addItem(QStringLiteral("Planning period"), -1.0);
    chbShowByYear->setVisible(SelectedResolution() == rpMonth);
}

void TProductionChartBarForm::UpdateSelectionControls()
{
    // Read before the base step, while the settings still hold the resolution of the last update.
    const bool resolutionChanged = SelectedResolution() != GetGraphConfig().Resolution;
    TProductionChartBaseForm::UpdateSelectionControls();
    if (CurrentlyUpdatingControls) return;
    TFlagScope busy(CurrentlyUpdatingControls, true);
    chbShowByYear->setVisible(SelectedResolution() == rpMonth);
    bool rebuilt = false;
    // A changed check box alters what the list offers, years or single months, so the list is
    // built again.
    if (chbShowByYear->isChecked() != BarConfig().ShowByYear) {
        RebuildTimeSelector(chbShowByYear->isChecked());
        rebuilt = true;
    }
    // One condition covers both causes, so the planning period entry is added once even when the
    // resolution and the check box change together.
    if (rebuilt || resolutionChanged) cbTimeSelector->addItem(QStringLiteral("Planning period"), -1.0);
}

void TProductionChartBarForm::StoreSettings()
{
    TProductionChartBaseForm::StoreSettings();
    if (CurrentlyUpdatingControls) return;
    TSerializedBarChartSettings& s = BarConfig();
    // Side by side leaves StackAsPercent at its last value; RenderChart looks at MultiBarFormat
    // first, so the leftover has no effect there.
    if (bbtSideBySide->isChecked()) {
        s.MultiBarFormat = mbSideAll;
    } else {
        s.MultiBarFormat = mbSelfStack;
        s.StackAsPercent = bbtStackedPercent->isChecked();
    }
    s.ShowByYear = chbShowByYear->isChecked();
    s.ShowPlanPeriod = cbTimeSelector->currentIndex() >= 0 && cbTimeSelector->currentData().toDouble() == -1.0;
}

QString TProductionChartBarForm::GetTimeSelectorText(int32_t Period)
{
    if (!BarConfig().ShowByYear) return TProductionChartBaseForm::GetTimeSelectorText(Period);
    // Period counts months here. Months 0 to 11 give year 0, and month 14 gives floor(14 / 12.0) =
    // 1, the second year.
    return FormatDateTime(QStringLiteral("yyyy"), PeriodStart(rpYear, int32_t(std::floor(Period / 12.0))));
}

TChartSeriesModel TProductionChartBarForm::CreateSeries()
{
    TChartSeriesModel s;
    s.Kind = TChartSeriesModel::skBar;
    return s;
}

void TProductionChartBarForm::FillCharts()
{
    // The cached rows depend on the balance data and the selections, so they are dropped before
    // each fill. Within one fill they spare reading every period again for each series.
    FPairs.clear();
    TProductionChartBaseForm::FillCharts();
}

// Returns the union of the rows of all periods for the current alternative, which the caller must
// have set. Rows keep the order and colour of their first appearance: with A, B in period 0 and B,
// C in period 1 the result is A, B, C. RenderChart relies on this, as it matches points across
// periods by index.
std::vector<std::pair<QString, uint32_t>> TProductionChartBarForm::GetNameColourPairs()
{
    // Every period's rows, so that the bars of all periods line up.
    const void* key = CurrentKVMain();
    if (auto it = FPairs.find(key); it != FPairs.end()) return it->second;
    std::vector<std::pair<QString, uint32_t>> pairs;
    // A copy, so that stepping through the periods leaves the period index of Resol alone.
    TResolutionRec r = Resol;
    const int32_t periods = PeriodCount(GetGraphConfig().Resolution);
    for (r._ResPeriodIndex = 0; r._ResPeriodIndex < periods; ++r._ResPeriodIndex) {
        TEnergyRecList rows;
        GetEnergyRecList(r, rows);
        for (const TEnergyRec& row : rows) {
            bool known = false;
            for (const auto& p : pairs) known = known || p.first == row.Name;
            if (!known) pairs.emplace_back(row.Name, row.Color);
        }
    }
    FPairs[key] = pairs;
    return pairs;
}

void TProductionChartBarForm::UpdateChartDisplay()
{
    TProductionChartBaseForm::UpdateChartDisplay();
    if (CurrentlyUpdatingControls) return;
    const TSerializedBarChartSettings& s = BarConfig();
    // The base step has already chosen the active series; these cases override it. The planning
    // period wins over showing by year, and with neither the base choice stands.
    if (s.ShowPlanPeriod) {
        for (auto& chart : SeriesOf)
            for (TChartSeriesModel& m : chart) m.Active = true;
    } else if (s.ShowByYear && s.Resolution == rpMonth) {
        // In this mode the selector index counts years. Index 1 activates series 12 to 23, and a
        // last year with fewer months simply ends at the last series.
        const size_t from = size_t(12 * s.TimeSelectorIndex);
        for (auto& chart : SeriesOf)
            for (size_t i = 0; i < chart.size(); ++i) chart[i].Active = i >= from && i < from + 12;
    }
    RenderCharts();
}

// Turns the model round for Qt: a series holds one period with a point per row, whereas a bar set
// holds one row with a value per period. The first active series gives the names and colours of
// the sets.
void TProductionChartBarForm::RenderChart(int32_t Chart)
{
    QChart* c = Charts[size_t(Chart)]->chart();
    ClearChart(c);
    const TSerializedBarChartSettings& s = BarConfig();
    QAbstractBarSeries* bars = nullptr;
    if (s.MultiBarFormat == mbSideAll)
        bars = new QBarSeries();
    else if (s.StackAsPercent)
        bars = new QPercentBarSeries();
    else
        bars = new QStackedBarSeries();
    // One set per included row, one category per active period.
    std::vector<const TChartSeriesModel*> active;
    // These pointers lead into SeriesOf, which must not be refilled while they are in use.
    for (const TChartSeriesModel& m : SeriesOf[size_t(Chart)])
        if (m.Active) active.push_back(&m);
    // The number of categories has to match the number of active series. Several periods take
    // their labels from the series' start dates; a single period takes the selector's time.
    const QString format = s.Resolution == rpMonth ? QStringLiteral("mmm yy") : QStringLiteral("yyyy");
    QStringList categories;
    if (s.ShowPlanPeriod || (s.ShowByYear && s.Resolution == rpMonth)) {
        for (const TChartSeriesModel* m : active) categories << FormatDateTime(format, m->Start);
    } else {
        categories << FormatDateTime(format, s.TimeSelectorTime);
    }
    if (!active.empty()) {
        for (size_t p = 0; p < active.front()->Points.size(); ++p) {
            const TChartPoint& first = active.front()->Points[p];
            auto* set = new QBarSet(first.Label);
            set->setColor(first.Color);
            set->setBorderColor(first.Color);
            // Drawn to one decimal: the bar labels then read as the pies' marks (Qt's
            // bar labels know significant digits only).
            for (const TChartSeriesModel* m : active)
                set->append(p < m->Points.size() ? std::round(m->Points[p].Value * 10) / 10 : 0.0);
            bars->append(set);
        }
    }
    bars->setLabelsVisible(s.DisplayValues);
    // Bar marks show the value and its unit whatever the marks style.
    bars->setLabelsFormat(QStringLiteral("@value ") + s.QuantityConcern);
    // Enough digits for the rounded value to appear whole: 1234.56 is stored as 1234.6 and not
    // shortened further by the label.
    bars->setLabelsPrecision(15);
    // Series and axes must belong to the chart before attachAxis can link them. The chart then
    // owns them, and ClearChart disposes of them at the next drawing.
    c->addSeries(bars);
    auto* x = new QBarCategoryAxis();
    x->append(categories);
    auto* y = new QValueAxis();
    c->addAxis(x, Qt::AlignBottom);
    c->addAxis(y, Qt::AlignLeft);
    bars->attachAxis(x);
    bars->attachAxis(y);
    double hi = 0;
    for (QBarSet* set : bars->barSets())
        for (int i = 0; i < set->count(); ++i) hi = std::max(hi, set->at(i));
    // An absolute stack is as high as the sum of its sets. For values 30 and 50 in one category
    // the side by side maximum is 50, but the stack reaches 80, so the axis is asked for 80 * 1.05
    // = 84. With nothing above zero the axis runs to 1, which avoids an empty range.
    if (s.MultiBarFormat == mbSelfStack && !s.StackAsPercent) {
        hi = 0;
        for (int i = 0; i < int(categories.size()); ++i) {
            double sum = 0;
            for (QBarSet* set : bars->barSets()) sum += i < set->count() ? set->at(i) : 0.0;
            hi = std::max(hi, sum);
        }
    }
    // The value axis on round steps; the room above the highest bar keeps its mark
    // inside the chart, a stack to 100 % ends at 100.
    if (s.MultiBarFormat == mbSelfStack && s.StackAsPercent)
        ApplyRoundAxisScale(y, 0, 100);
    else
        ApplyRoundAxisScale(y, 0, hi > 0 ? hi * 1.05 : 1);
}

// Reads the categories back from the drawn axis, so it reflects the last RenderChart; a chart
// without a category axis gives an empty list.
QStringList TProductionChartBarForm::BottomLabels(int32_t Chart) const
{
    for (QAbstractAxis* a : Charts.at(size_t(Chart))->chart()->axes(Qt::Horizontal))
        if (auto* x = qobject_cast<QBarCategoryAxis*>(a)) return x->categories();
    return {};
}

void TProductionChartBarForm::AssignValuesFromChart(TProductionChartBaseForm& Other)
{
    {
        // setChecked emits toggled and thereby starts ChartUpdateEvent; under the flag the bar
        // form's own part of StoreSettings and UpdateSelectionControls is skipped. The scope
        // closes before the base step, so that step runs without this flag scope.
        TFlagScope busy(CurrentlyUpdatingControls, true);
        chbShowByYear->setChecked(false);
    }
    TProductionChartBaseForm::AssignValuesFromChart(Other);
}

// --- the window --------------------------------------------------------------------------

TProductionChartWindowForm::TProductionChartWindowForm(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("TProductionChartWindowForm"));
    setWindowTitle(QStringLiteral("Production Charts"));
    auto* top = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout();
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    bbtPie = ToggleButton(QStringLiteral("Pie"), group, this);
    bbtBar = ToggleButton(QStringLiteral("Bar"), group, this);
    bbtPie->setChecked(true);
    bar->addWidget(bbtPie);
    bar->addWidget(bbtBar);
    bar->addStretch();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    bar->addWidget(buttons);
    top->addLayout(bar);
    PanContent = new QWidget(this);
    new QVBoxLayout(PanContent);
    PanContent->layout()->setContentsMargins(0, 0, 0, 0);
    top->addWidget(PanContent, 1);
    connect(bbtPie, &QToolButton::clicked, this, [this] { bbtPieClick(); });
    connect(bbtBar, &QToolButton::clicked, this, [this] { bbtBarClick(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
}

// Builds both forms up front, since each click handler touches both. FormCreate is called from
// here and not from their constructors because it runs virtual steps of the variants.
void TProductionChartWindowForm::CreateForms()
{
    PieChart = new TProductionChartPieForm(PanContent);
    PieChart->FormCreate();
    const QSize pie = PieChart->sizeHint();
    resize(std::max(pie.width(), 900), std::max(pie.height(), 560) + bbtPie->sizeHint().height() + 6);
    BarChart = new TProductionChartBarForm(PanContent);
    BarChart->FormCreate();
    PanContent->layout()->addWidget(PieChart);
    PanContent->layout()->addWidget(BarChart);
    // With both forms hidden, the closing bbtPieClick finds no form to take selections from and
    // just shows the pie.
    BarChart->hide();
    PieChart->hide();
    bbtPieClick();
}

void TProductionChartWindowForm::bbtPieClick()
{
    bbtPie->setChecked(true);
    // isHidden tells a form's own state even before the dialog is on screen, when isVisible is
    // false for both. Clicking Pie while the pie is shown copies nothing, as the bar form is
    // hidden then. The copy must come before the hide, which would make this test fail.
    if (!BarChart->isHidden()) PieChart->AssignValuesFromChart(*BarChart);
    BarChart->hide();
    PieChart->show();
}

void TProductionChartWindowForm::bbtBarClick()
{
    bbtBar->setChecked(true);
    if (!PieChart->isHidden()) BarChart->AssignValuesFromChart(*PieChart);
    PieChart->hide();
    BarChart->show();
}

// Brings every alternative's results up to date before the forms read them. Each one is made
// current before it is checked and calculated, and the guard spans just this loop, ending before
// CreateForms.
std::unique_ptr<TProductionChartWindowForm> CreateProductionChartWindow(QWidget* Parent)
{
    auto window = std::make_unique<TProductionChartWindowForm>(Parent);
    {
        TCurrentKVMainGuard keep;
        TKVMainList& list = KVMainList();
        for (int32_t a = 0; a < list.Count(); ++a) {
            TKVMain* alt = list.Items(a);
            SetCurrentKVMain(alt);
            if (alt->CalcDataChanged()) alt->Calculate();
        }
    }
    window->CreateForms();
    return window;
}

// Runs the dialog modally and destroys it on return. True means it was left with OK; closing it
// otherwise gives false.
bool ShowProductionCharts(QWidget* Parent)
{
    std::unique_ptr<TProductionChartWindowForm> window = CreateProductionChartWindow(Parent);
    return window->exec() == QDialog::Accepted;
}

}  // namespace kx
