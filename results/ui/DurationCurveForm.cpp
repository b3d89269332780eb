/*
 * Shows a carrier's demand and production as duration curves in a window. GetData fills the two
 * combo boxes, creates the chart and has DrawDurationCurves run a TDurationCurveBuilder on the
 * current selection; DrawDurationCurveChart then turns the result into chart series. A choice in
 * the window normally runs FreeData and then GetData, because GetData only shows the window while
 * its data is marked as got. FShown keeps what was last drawn, and the mouse hints read their
 * values from it, so it has to match the chart. Printing goes through DrawDurationCurves too, on a
 * chart of its own.
 */
#include "results/ui/DurationCurveForm.h"
#include "results/ui/TimeSeries.h"

#include <QtCharts/QChart>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QHelpEvent>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

#include "document/KVMain.h"
#include "document/NeighbourServices.h"
#include "document/RepFormDataRegister.h"
#include "document/Setting.h"
#include "formula/ui/ChartUtils.h"
#include "formula/ui/KxChartView.h"
#include "platform/report/ReportCanvas.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/RtlMath.h"
#include "sites/DemandDataCalc.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/SitesDataCalc.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlantCalc.h"
#include "units/StorageDataCalc.h"

namespace kx {

namespace {

// Red sits in the lowest byte and blue in the third: 0xFF8000 gives red 0, green 128, blue 255.
// The top byte is ignored.
QColor FromBgr(uint32_t C)
{
    return QColor(int(C & 0xFF), int((C >> 8) & 0xFF), int((C >> 16) & 0xFF));
}

// Stairs: each value holds until the next point.
TChartSeriesData Stairs(const std::vector<double>& X, const std::vector<double>& Y)
{
    // X {0, 2, 5} with Y {10, 7, 3} gives (0,10), (2,10), (2,7), (5,7), (5,3): each point after
    // the first is preceded by a corner at the old height. Y needs at least as many entries as X;
    // an empty X gives an empty series.
    TChartSeriesData d;
    for (size_t k = 0; k < X.size(); ++k) {
        if (k > 0) d.Add(X[k], Y[k - 1]);
        d.Add(X[k], Y[k]);
    }
    return d;
}

// Indexed by graph type, so the order has to follow the button ids given in the constructor.
const char* const kGraphTypeHints[4] = {
    "Duration curve demands only",
    "Duration curve for demand.Individual productions|sorted after decreasing load.|Production units with most "
    "operation hours are in bottom.",
    "Duration curve for demand. Individual productions|sorted after decreasing load.|Order of Production units use the "
    "input data order,|first production unit in bottom.",
    "Duration curves for|both demands and productions",
};

// Null without a fuel calculation or when the lookup gives none; callers then show an empty unit
// in the axis title.
TFuels* FuelOf(uint32_t Id)
{
    TFuelDataCalc* f = GetFuelDataCalc();
    return f ? f->GetDataUID(Id) : nullptr;
}

}  // namespace

// This only adds series. The chart has to be cleared before, because the legend loop below uses
// every series' Tag as an index into C.Series, and a series left from an earlier drawing would
// point to the wrong entry or past the end.
void DrawDurationCurveChart(const TDurationCurveChart& C, TKxChart& Chart)
{
    // Areas first, from the last (highest top edge) down; then the lines on top.
    for (size_t i = C.Series.size(); i-- > 0;) {
        // The loop test has already lowered i, so it runs from the last entry down to 0, and an
        // empty list never enters the body.
        const TDurationSeries& s = C.Series[i];
        if (s.Kind != TDurationSeries::dsArea) continue;
        // Areas are drawn up to Top, the stacked edge, while the lines below use Y, the curve's
        // own value.
        TKxSeries* k = Chart.AddSeries(s.Title, Stairs(s.X, s.Top), TKxSeries::skBar,
                                       s.HasColor ? FromBgr(s.Color) : QColor());
        // The Tag keeps the position in C.Series, which differs from the position in the chart:
        // for area, line, area the chart order is 2, 0, 1.
        k->Tag = int32_t(i);
        k->SetActive(s.Active);
    }
    for (size_t i = 0; i < C.Series.size(); ++i) {
        const TDurationSeries& s = C.Series[i];
        if (s.Kind != TDurationSeries::dsLine) continue;
        TKxSeries* k = Chart.AddSeries(s.Title, Stairs(s.X, s.Y), TKxSeries::skLine,
                                       s.HasColor ? FromBgr(s.Color) : QColor());
        k->Tag = int32_t(i);
        k->SetActive(s.Active);
    }
    // The legend lists what the curves say they show.
    QLegend* legend = Chart.chart()->legend();
    for (int32_t n = 0; n < Chart.SeriesCount(); ++n) {
        TKxSeries* k = Chart.Series(n);
        const bool inLegend = C.Series[size_t(k->Tag)].InLegend;
        // Legend markers are found by their Qt series. A series with an area is listed under that
        // area, so the line is used only where there is none.
        QAbstractSeries* qs = k->Area() ? static_cast<QAbstractSeries*>(k->Area()) : k->Line();
        if (!qs) continue;
        for (QLegendMarker* m : legend->markers(qs)) m->setVisible(inLegend);
    }
    Chart.SetTitleText(C.Title1 + QLatin1Char('\n') + C.Title2);
    Chart.chart()->setTitle(C.Title1 + QLatin1Char('\n') + C.Title2);
    QFont f = Chart.chart()->titleFont();
    f.setPointSize(12);
    Chart.chart()->setTitleFont(f);
    double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
    // The axis starts at 0 hours. When the largest x is not positive it ends at 1, so that it
    // keeps a width.
    if (Chart.XRange(x0, x1)) Chart.SetBottomRange(0, x1 > 0 ? x1 : 1);
    // A highest value of 250 gives an axis from 0 to 275, which leaves a tenth of room above the
    // curves.
    if (Chart.YRange(y0, y1)) Chart.SetLeftRange(0, y1 > 0 ? y1 * 1.1 : 1);  // maximum offset
}

TDurationCurveForm::TDurationCurveForm(QWidget* Parent) : QWidget(Parent)
{
    setWindowTitle(tr("Duration Curves"));
    resize(900, 600);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto* topPanel = new QWidget(this);
    topPanel->setObjectName(QStringLiteral("topPanel"));
    auto* tl = new QHBoxLayout(topPanel);
    tl->setContentsMargins(0, 0, 0, 0);
    reportToolbar = new QToolBar(topPanel);
    reportToolbar->setObjectName(QStringLiteral("reportToolbar"));
    tl->addWidget(reportToolbar);
    root->addWidget(topPanel);
    lbSite = new QLabel(tr("Site:"), reportToolbar);
    reportToolbar->addWidget(lbSite);
    cbSelectedSite = new QComboBox(reportToolbar);
    cbSelectedSite->setObjectName(QStringLiteral("cbSelectedSite"));
    cbSelectedSite->setMinimumWidth(140);
    reportToolbar->addWidget(cbSelectedSite);
    btClose = reportToolbar->addAction(tr("Close"));
    btClose->setToolTip(tr("Close report"));
    btCopyImage = reportToolbar->addAction(tr("Copy"));
    btCopyImage->setToolTip(tr("Copy as image"));
    lbEnergyType = new QLabel(tr("Resource:"), reportToolbar);
    reportToolbar->addWidget(lbEnergyType);
    cbEnergyType = new QComboBox(reportToolbar);
    cbEnergyType->setObjectName(QStringLiteral("cbEnergyType"));
    cbEnergyType->setMinimumWidth(140);
    reportToolbar->addWidget(cbEnergyType);
    connect(btClose, &QAction::triggered, this, [this] { btnCloseClick(); });
    connect(btCopyImage, &QAction::triggered, this, [this] { btCopyImageClick(); });
    // The signal activated comes only from a choice by the user, so refilling the box in GetData
    // does not start a rebuild.
    connect(cbSelectedSite, &QComboBox::activated, this, [this] { SiteNdxComboClick(); });
    // Unlike activated, currentIndexChanged also fires on changes made by code, which is why
    // GetData blocks this box's signals while it fills it.
    connect(cbEnergyType, &QComboBox::currentIndexChanged, this, [this] { cbEnergyTypePropertiesEditValueChanged(); });

    graphGroupBox = new QGroupBox(this);
    graphGroupBox->setObjectName(QStringLiteral("graphGroupBox"));
    graphGroupBox->setFlat(true);
    auto* gl = new QVBoxLayout(graphGroupBox);
    gl->setContentsMargins(0, 0, 0, 0);
    root->addWidget(graphGroupBox, 1);

    rgSelectGraphRadioGroup = new QGroupBox(tr("Graph type"), this);
    rgSelectGraphRadioGroup->setObjectName(QStringLiteral("rgSelectGraphRadioGroup"));
    auto* rl = new QHBoxLayout(rgSelectGraphRadioGroup);
    FGraphButtons = new QButtonGroup(this);
    const QString items[4] = {tr("Demand only"), tr("Operation time order"), tr("Input data order"),
                              tr("Productions as duration curve")};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QRadioButton(items[i], rgSelectGraphRadioGroup);
        // A tooltip event goes to the widget under the mouse, so the buttons need the filter as
        // well as the group around them.
        b->installEventFilter(this);
        rl->addWidget(b, 1);
        // The button id is the graph type: GraphType returns it and the request passes it on to
        // the builder.
        FGraphButtons->addButton(b, i);
    }
    FGraphButtons->button(0)->setChecked(true);
    rgSelectGraphRadioGroup->installEventFilter(this);
    connect(FGraphButtons, &QButtonGroup::idClicked, this, [this] { obhSelectGraphContentClick(); });
    root->addWidget(rgSelectGraphRadioGroup);

    PopupMenu1 = new QMenu(this);
    EditGraphics1 = PopupMenu1->addAction(tr("Edit Graphics"));
    connect(EditGraphics1, &QAction::triggered, this, [this] { EditGraphics1Click(); });
    SetNeedCalculation(true);
    FFuelId = 0;
}

TDurationCurveForm::~TDurationCurveForm()
{
    // The charts are also child widgets of the group box. Deleting them here takes them out of its
    // child list before the QWidget destructor deletes the remaining children, so none is deleted
    // twice.
    for (auto it = FCharts.rbegin(); it != FCharts.rend(); ++it) delete *it;
}

bool TDurationCurveForm::NeedCalculationUncond()
{
    TEnergyPlantCalc* plants = GetEnergyPlantCalc();
    TStorageDataCalc* stores = GetStorageDataCalc();
    // One kind of series, from the plants or from the stores, is enough to make this false. A
    // calculation object that is null counts as having none.
    return !(plants && plants->AnyPowerTimeseriesPresent()) && !(plants && plants->AnyInputOutPowerTimeseriesPresent()) &&
           !(stores && stores->AnyInletOutStoreTimeSeriesPresent());
}

int32_t TDurationCurveForm::GraphType() const
{
    // QButtonGroup gives -1 when no button is checked; this counts as type 0.
    return FGraphButtons->checkedId() < 0 ? 0 : FGraphButtons->checkedId();
}

void TDurationCurveForm::SetGraphType(int32_t Type)
{
    // An unknown type has no button and changes nothing. Checking a button from code does not emit
    // idClicked, so no rebuild follows.
    if (QAbstractButton* b = FGraphButtons->button(Type)) b->setChecked(true);
}

int32_t TDurationCurveForm::SelectedSiteNdx() const
{
    TSitesDataCalc* sites = GetSitesDataCalc();
    if (!sites || sites->SiteListCount() < 2) return 0;
    // Item 0 is "Combined", so all sites together give -1 and the item after it gives 0. With
    // fewer than two sites the box is left empty and the answer above is 0.
    return cbSelectedSite->currentIndex() - 1;
}

uint32_t TDurationCurveForm::SelectedSiteId() const
{
    TSitesDataCalc* sites = GetSitesDataCalc();
    // An id of 0 stands both for "Combined" and for a project with fewer than two sites;
    // SelectedSiteNdx tells these apart with -1 and 0.
    if (!sites || sites->SiteListCount() < 2 || cbSelectedSite->currentIndex() < 0) return 0;
    return cbSelectedSite->currentData().toUInt();
}

QString TDurationCurveForm::DurationCurveHeader() const
{
    // The prefix reaches the free function; without it the name would find this method, which
    // takes no argument.
    return kx::DurationCurveHeader(FFuelId);
}

void TDurationCurveForm::GetData(bool FromNode, bool DoPrintNow)
{
    TKVBaseReportForm::GetData(FromNode, DoPrintNow);
    FUpdatingSiteNdx = true;
    if (Settings() && Settings()->XMLModCMD()) SetGraphType(1);
    TExtCondCalc* ext = GetExtCondCalc();
    if (ext) SetBeginEnd(ext->CalcStartTime(), ext->CalcEndTime());
    // Data already held is only shown again. Without this exit CreateGraphs would append a second
    // chart on each call, while GetChart(0) would still return the first.
    if (GotData()) {
        FUpdatingSiteNdx = false;
        if (FromNode) ShowOverMainWindow(this);
        return;
    }
    TSitesDataCalc* sites = GetSitesDataCalc();
    // Read before clear() resets the index to -1. Further down it is limited to the new list: with
    // a remembered index of 5 and four items, item 3 is selected.
    const int remembered = std::max(0, cbSelectedSite->currentIndex());
    cbSelectedSite->clear();
    cbSelectedSite->setEnabled(false);
    if (sites && sites->SiteListCount() > 1) {
        cbSelectedSite->addItem(tr("Combined"), QVariant::fromValue(0u));
        for (int32_t s = 0; s < sites->SiteListCount(); ++s)
            if (TSitedata* d = sites->GetSiteData(s)) cbSelectedSite->addItem(d->GetDataName(), QVariant::fromValue(d->UniqueID()));
        cbSelectedSite->setEnabled(true);
        cbSelectedSite->setCurrentIndex(std::min(remembered, cbSelectedSite->count() - 1));
    }
    // Adding the first item to an empty combo box selects it and emits currentIndexChanged, which
    // would overwrite FFuelId and start a Rebuild inside this call.
    cbEnergyType->blockSignals(true);
    cbEnergyType->clear();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    TDemandCalc* demands = GetDemandCalc();
    int selected = -1;
    for (int32_t f = 0; fuels && demands && f < fuels->FuelCount(); ++f) {
        const uint32_t id = fuels->NdxToUid(f);
        if (demands->GetDemandCount(id) <= 0) continue;
        // This is the position in the box, not the fuel index, since carriers without demand are
        // left out. If only fuels 1 and 3 have demand and FFuelId is fuel 3, selected becomes 1.
        if (id == FFuelId) selected = cbEnergyType->count();
        cbEnergyType->addItem(fuels->UidToDataName(id), QVariant::fromValue(id));
    }
    // A carrier that is no longer listed gives way to the first one in the box. If no carrier has
    // demand, the box stays empty and FFuelId keeps its value.
    if (selected < 0 && cbEnergyType->count() > 0) {
        selected = 0;
        FFuelId = cbEnergyType->itemData(0).toUInt();
    }
    cbEnergyType->setCurrentIndex(selected);
    cbEnergyType->blockSignals(false);

    // Has to follow the choice of carrier, because the unit on the left axis is taken from
    // FFuelId.
    CreateGraphs(graphGroupBox, false);
    DrawDurationCurves(0, GetChart(0), FFuelId);
    QString header = DurationCurveHeader();
    if (sites && sites->SiteListCount() > 1) header += QStringLiteral(" - ") + cbSelectedSite->currentText();
    TKVMain* alt = CurrentKVMain();
    FReportTitle = ReportHeader(header, alt ? alt->GetAltName() : QString());
    FUpdatingSiteNdx = false;
    SetGotData(true);
    StyleCharts();
    // Asked for from the ribbon or the report tree, the curves come in a window of their
    // own over the main window, as the other graphics do.
    if (FromNode) ShowOverMainWindow(this);
}

void TDurationCurveForm::FreeData()
{
    TKVBaseReportForm::FreeData();
    for (auto it = FCharts.rbegin(); it != FCharts.rend(); ++it) delete *it;
    // The pointers are dangling after the deletes. With the list empty GetChart returns null, and
    // the next CreateGraphs puts its chart at position 0.
    FCharts.clear();
    SetGotData(false);
}

void TDurationCurveForm::CreateGraphs(QWidget* ChartParent, bool ToPrinter)
{
    ChartCount = 1;
    auto* chart = new TKxChart(ChartParent);
    FCharts.push_back(chart);
    if (ChartParent && ChartParent->layout()) ChartParent->layout()->addWidget(chart);
    chart->ZoomEnabled = false;
    QChart* c = chart->chart();
    c->setDropShadowEnabled(false);
    if (ToPrinter) c->setBackgroundBrush(Qt::white);
    c->legend()->setBorderColor(Qt::transparent);
    const QColor text = ChartSkinColor(QStringLiteral("GeneralText"));
    c->legend()->setLabelColor(text);
    TFuels* fuel = FuelOf(FFuelId);
    chart->SetLeftTitle(QStringLiteral("[") + (fuel ? fuel->puFuelEnergyStr() : QString()) + QStringLiteral("]"));
    chart->SetLeftAutomatic(false);
    chart->SetBottomDateTime(false);
    chart->SetBottomTitle(QStringLiteral("Time [Hours]"));
    // The connections to this chart end when it is deleted, so the menu lambda below can hold the
    // plain chart pointer.
    connect(chart, &TKxChart::DoubleClicked, this, [this] { EditGraphics1Click(); });
    chart->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(chart, &QWidget::customContextMenuRequested, this,
            [this, chart](const QPoint& p) { PopupMenu1->popup(chart->mapToGlobal(p)); });
    // The mouse is over the viewport rather than over the chart view itself, so tooltip events
    // arrive there; eventFilter accepts both.
    chart->viewport()->installEventFilter(this);
    chart->installEventFilter(this);
    if (!ToPrinter) MakeChartBackTransparent(chart);
}

TKxChart* TDurationCurveForm::GetChart(int32_t Ndx) const
{
    return Ndx >= 0 && size_t(Ndx) < FCharts.size() ? FCharts[size_t(Ndx)] : nullptr;
}

// The index and the carrier id are not used: the request is filled from FFuelId and from the
// window's controls.
void TDurationCurveForm::DrawDurationCurves(int32_t, TKxChart* Chart, uint32_t)
{
    if (!Chart) return;
    TDurationCurveRequest r;
    r.FuelId = FFuelId;
    r.YearNdx = FYearNdx;
    r.SiteNdx = SelectedSiteNdx();
    r.SiteId = SelectedSiteId();
    r.GraphType = GraphType();
    r.CBegin = CBegin();
    r.CEnd = CEnd();
    TDurationCurveBuilder b(r);
    // The sort order goes into the builder and is taken back after drawing. FreeData leaves it
    // alone, so it carries over from one drawing to the next, printed ones included.
    b.GraphSortAr = GraphSortAr;
    FShown = b.Draw();
    GraphSortAr = b.GraphSortAr;
    Chart->RemoveAllSeries();
    DrawDurationCurveChart(FShown, *Chart);
    Chart->chart()->legend()->setAlignment(Qt::AlignBottom);
}

void TDurationCurveForm::StyleCharts()
{
    for (TKxChart* c : FCharts) {
        QChart* q = c->chart();
        q->setBackgroundRoundness(0);
        q->setDropShadowEnabled(false);
        if (QValueAxis* l = c->LeftAxis()) {
            l->setLineVisible(false);
            l->setMinorTickCount(0);
        }
    }
}

void TDurationCurveForm::PrintReport()
{
    TKVBaseReportForm::PrintReport();
    if (!OkToPrint()) return;
    ExecutePrintedReport(FReportTitle, RowPrintEvent(), poDefault, this, true);
}

void TDurationCurveForm::ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid)
{
    TKVBaseReportForm::ReportRowPrint(ReportPrinter, ReportShell, Valid);
    // Set ahead of the test for the print hook, so the caller gets the same answer whether or not
    // a chart is printed.
    Valid = false;
    const auto& print = ChartUtilityHooks().PrintChart;
    if (!print) return;
    TFuels* fuel = FuelOf(FFuelId);
    // The printed chart does not come from CreateGraphs, so its background, axis titles and number
    // format are set here.
    print(
        ReportPrinter,
        [&](TKxChart& Chart) {
            Chart.chart()->setBackgroundBrush(Qt::white);
            Chart.chart()->legend()->setColor(Qt::white);
            Chart.SetBottomDateTime(false);
            DrawDurationCurves(0, &Chart, FFuelId);
            Chart.SetLeftTitle(QStringLiteral("[") + (fuel ? fuel->GetGraphUnitStr() : QString()) + QStringLiteral("]"));
            Chart.SetBottomTitle(QStringLiteral("Time [Hours]"));
        },
        ReportPrinter.SectionLeft(), ReportPrinter.SectionTop(), ReportPrinter.SectionRight(),
        ReportPrinter.SectionBottom());
}

bool TDurationCurveForm::ChartHint(TKxChart* Chart, const QPoint& Pos, QString& Hint) const
{
    if (!Chart || Chart->SeriesCount() == 0) return false;
    const double x = Chart->ValueAt(Pos).x();
    // Left of hour 0 there is no curve to read, so no hint is given.
    if (x < 0) return false;
    Hint = Format("%s: %.0n", {QStringLiteral("Time [Hours]"), x});
    const QString left = Chart->LeftTitle();
    for (const TDurationSeries& s : FShown.Series) {
        // Hidden series are left out. The test for an empty X also protects the access to Y by
        // point index further down.
        if (s.X.empty() || !s.Active) continue;
        const int32_t k = PointIndexAtX(s.X, x);
        // The hint gives Y and not Top: for an area that is 40 high and stacked up to 120 it shows
        // 40. A series without a title is called "Demand".
        Hint += QStringLiteral("\r\n") +
                Format("%s: %s", {s.Title.isEmpty() ? QStringLiteral("Demand") : s.Title,
                                  Format("%s: %.2n", {left, s.Y[size_t(k)]})});
    }
    return true;
}

QString TDurationCurveForm::GraphTypeHint(int X) const
{
    // The group is treated as four equal columns. At a width of 800 a column is 200 wide, so x =
    // 450 gives type 2, and x = 800 would give 4 and is held at 3. The minimum of 1 prevents a
    // division by zero in a very narrow group.
    const int quarter = std::max<int>(1, int(Round(rgSelectGraphRadioGroup->width() / 4.0)));
    const int ndx = std::clamp(X / quarter, 0, 3);
    // The hint shows each "|" as a line break.
    return QString::fromLatin1(kGraphTypeHints[ndx]).replace(QLatin1Char('|'), QLatin1Char('\n'));
}

bool TDurationCurveForm::eventFilter(QObject* Watched, QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* he = static_cast<QHelpEvent*>(e);
        for (TKxChart* c : FCharts)
            if (Watched == c || Watched == c->viewport()) {
                QString hint;
                // The event may come from the chart or from its viewport, so the position is taken
                // from the screen position and not from the event's own coordinates.
                const QPoint pos = c->mapFromGlobal(he->globalPos());
                if (c->PlotRect().contains(pos) && ChartHint(c, pos, hint))
                    QToolTip::showText(he->globalPos(), hint, c, c->PlotRect(), 10000);
                else
                    QToolTip::hideText();
                return true;
            }
        auto* w = qobject_cast<QWidget*>(Watched);
        if (w && (w == rgSelectGraphRadioGroup || w->parentWidget() == rgSelectGraphRadioGroup)) {
            // Measured from the group even when a button got the event, because GraphTypeHint
            // divides the width of the group.
            const QPoint pos = rgSelectGraphRadioGroup->mapFromGlobal(he->globalPos());
            QToolTip::showText(he->globalPos() + QPoint(10, -80), GraphTypeHint(pos.x()), rgSelectGraphRadioGroup,
                               rgSelectGraphRadioGroup->rect(), 20000);
            return true;
        }
    }
    return QWidget::eventFilter(Watched, e);
}

void TDurationCurveForm::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // There is no chart before the first GetData or after FreeData, and front() must not be called
    // on an empty list.
    if (FCharts.size() == 1) MakeChartBackTransparent(FCharts.front());
}

void TDurationCurveForm::Rebuild()
{
    // FreeData clears the mark that the data is held; with the mark still set, GetData would only
    // bring up the window with the old curves.
    if (!CalledFromCombinedReportForm) FreeData();
    GetData(true, true);
}

void TDurationCurveForm::cbEnergyTypePropertiesEditValueChanged()
{
    if (cbEnergyType->currentIndex() >= 0) FFuelId = cbEnergyType->currentData().toUInt();
    Rebuild();
}

void TDurationCurveForm::obhSelectGraphContentClick()
{
    Rebuild();
}

void TDurationCurveForm::SiteNdxComboClick()
{
    if (FUpdatingSiteNdx) return;
    // GetData sets and clears this flag itself; setting it here also covers FreeData, which runs
    // before it.
    FUpdatingSiteNdx = true;
    FreeData();
    GetData(true, true);
    FUpdatingSiteNdx = false;
}

void TDurationCurveForm::EditGraphics1Click()
{
    if (TKxChart* c = GetChart(0)) ShowChartEditor(c);
}

void TDurationCurveForm::btnCloseClick()
{
    close();
    if (IKVDataUIHandler* main = GetMainWindowIntf()) main->ShowGraphical(false);
}

void TDurationCurveForm::btCopyImageClick()
{
    // The picture is of the whole window, with the toolbar and the graph-type buttons, not of the
    // chart alone.
    QGuiApplication::clipboard()->setPixmap(grab());
}

void RegisterDurationCurveForm()
{
    // The name has to be the one used when unregistering.
    RegisterReportFormClass(QStringLiteral("TDurationCurveForm"), [] { return std::make_unique<TDurationCurveForm>(); });
}

void UnregisterDurationCurveForm()
{
    UnregisterReportFormClass(QStringLiteral("TDurationCurveForm"));
}

}  // namespace kx
