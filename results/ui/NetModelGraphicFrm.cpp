/*
 * Shows one year of hydraulic transmission results as six charts stacked under a clickable header,
 * with a selector for carriers and pipes. GetData and SetChartType both lead to PopulateGraphs,
 * which throws the old charts away and builds everything anew; the selector, the header and
 * resizing then only switch series and panels or change heights. The parts are tied together by
 * position: a chart, its header section, its DockPanels entry and its SeriesFuel entry share one
 * index. The series within a chart follow the order of the pipes in the selector, so a change to
 * the order in PopulateGraphs needs a matching change in SiteNdxComboChange.
 */
#include "results/ui/NetModelGraphicFrm.h"

#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QValueAxis>
#include <QtCore/QBuffer>
#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtSvg/QSvgGenerator>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "document/ConversionUnits.h"
#include "document/RepFormDataRegister.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "formula/KVCTimeValue.h"
#include "formula/ui/ChartUtils.h"
#include "formula/ui/KxChartView.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/RtlMath.h"
#include "results/TransmissionExport.h"
#include "results/ui/TimeSeriesResult.h"
#include "sites/FuelDataCalc.h"
#include "sites/SitesDataCalc.h"
#include "sites/TransmissionData.h"
#include "sites/TransmissionDataCalc.h"
#include "timeseries/ExtCondCalc.h"

namespace kx {

namespace {

// The title array and the literal chart indices 0 to 5 in PopulateGraphs and SiteNdxComboChange
// depend on this count.
constexpr int32_t kNetChartCount = 6;

// Falls back to 60 without project data and never returns less than 1, because LoadDurationCurve
// divides by it.
int32_t StepMinutes()
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    return pid && pid->GetData() ? std::max(1, pid->GetData()->CalcPeriodLengthMinutes()) : 60;
}

QString Bracketed(const QString& Key)
{
    return UnitDisplayText(Key, QStringLiteral("["));
}

QString SiteName(uint32_t Uid)
{
    TSitesDataCalc* s = GetSitesDataCalc();
    return s ? s->UidToSiteName(Uid) : QString();
}

}  // namespace

// Builds only the lasting frame. The charts, the selector entries and the menu entries per chart
// come later from PopulateGraphs.
TNetModelGraphicForm::TNetModelGraphicForm(QWidget* Parent) : TTimeSeriesForm(Parent)
{
    setWindowTitle(QStringLiteral("NetModelGraphicForm"));
    Header1 = new TResultHeaderControl(ChPanel);
    Header1->setObjectName(QStringLiteral("Header1"));
    ChPanelLayout()->addWidget(Header1);
    connect(Header1, &TResultHeaderControl::SectionClick, this, [this](int32_t Ndx) { Header1SectionClick(Ndx); });
    chartDockSite = new QWidget(ChPanel);
    chartDockSite->setObjectName(QStringLiteral("chartDockSite"));
    auto* dock = new QVBoxLayout(chartDockSite);
    dock->setContentsMargins(0, 0, 0, 0);
    // The stretch gives this widget the height left over by the header; FormPaint divides that
    // height among the visible charts.
    ChPanelLayout()->addWidget(chartDockSite, 1);

    popBitmapExport = new QMenu(this);
    bbtBitmapExportAll = popBitmapExport->addAction(tr("Currently visible"));
    bbtBitmapExportAll->setToolTip(tr("Currently visible"));
    connect(bbtBitmapExportAll, &QAction::triggered, this, [this] { bbuExport1Click(); });
    bbuExport1->setMenu(popBitmapExport);
    bbuExport1->setText(tr("Copy"));
    bbuExport1->setToolTip(tr("Copy bitmap to clipboard"));
    connect(bbuExport1, &QAction::triggered, this, [this] { bbuExport1Click(); });
    // Nothing here makes the three modes exclusive, so SetChartType sets all three check marks
    // itself. Its setChecked calls do not emit triggered and so do not lead back into it.
    for (QAction* a : {bbuGraphsAsLines, bbuDurationCurves, bbuDurationCurveReverse}) a->setCheckable(true);
    connect(bbuGraphsAsLines, &QAction::triggered, this, [this] { bbuGraphsAsLinesClick(); });
    connect(bbuDurationCurves, &QAction::triggered, this, [this] { bbuDurationCurvesClick(); });
    connect(bbuDurationCurveReverse, &QAction::triggered, this, [this] { bbuDurationCurveReverseClick(); });
    // The selector lists carriers and pipes here, not sites.
    SiteNdxCombo->setToolTip(tr("Transmission"));
    SetGroupVisible(bgSite, false);
    // Has to come after hiding the group, which contains this entry.
    bgSite.front()->setVisible(true);
    // This signal also fires when code changes the index, which is why PopulateGraphs blocks it
    // while refilling the list.
    connect(SiteNdxCombo, &QComboBox::currentIndexChanged, this, [this] { SiteNdxComboChange(); });
    connect(bbuClose, &QAction::triggered, this, [this] { close(); });
}

// Releases the charts before the base destructors take down the widget tree they sit in.
TNetModelGraphicForm::~TNetModelGraphicForm()
{
    FreeCharts();
}

bool TNetModelGraphicForm::NeedCalculationUncond()
{
    TTransmissionCalc* t = GetTransmissionCalc();
    return t && t->NeedCalculation();
}

// With FromNode false the results are only exported, and no chart is built. Otherwise the view
// starts as lines again, whatever mode was chosen before.
void TNetModelGraphicForm::GetData(bool FromNode, bool DoPrintNow)
{
    TTimeSeriesForm::GetData(FromNode, DoPrintNow);
    if (!FromNode) {
        ExportHydraulicTransmissions();
        return;
    }
    bbuExport1->setVisible(true);
    bbuExport1->setToolTip(tr("Export hydraulic transmissions"));
    FMyChartTypeOwn = ctLines;
    bbuGraphsAsLines->setChecked(true);
    bbuDurationCurves->setChecked(false);
    bbuDurationCurveReverse->setChecked(false);
    SetGroupEnabled(bgCalendar, true);
    PopulateGraphs();
    SetGotData(true);
}

// DockPanels points at children of FContainer, so both go together. The pointer is set to null
// because PopulateGraphs deletes FContainer again on the next build, and deleting null does
// nothing.
void TNetModelGraphicForm::FreeData()
{
    TTimeSeriesForm::FreeData();
    DockPanels.clear();
    SeriesFuel.clear();
    delete FContainer;
    FContainer = nullptr;
}

// A change of mode replaces the points themselves, so the charts are rebuilt. This also puts the
// selector back to "All" and shows the starting pair of charts.
void TNetModelGraphicForm::SetChartType(TChartType AType)
{
    FMyChartTypeOwn = AType;
    bbuGraphsAsLines->setChecked(AType == ctLines);
    bbuDurationCurves->setChecked(AType == ctDurationCurve);
    bbuDurationCurveReverse->setChecked(AType == ctDurationCurveReverse);
    // The calendar controls need a time axis, which the duration curves do not have.
    SetGroupEnabled(bgCalendar, AType == ctLines);
    PopulateGraphs();
}

void TNetModelGraphicForm::bbuGraphsAsLinesClick() { SetChartType(ctLines); }
void TNetModelGraphicForm::bbuDurationCurvesClick() { SetChartType(ctDurationCurve); }
void TNetModelGraphicForm::bbuDurationCurveReverseClick() { SetChartType(ctDurationCurveReverse); }

// Call it with Ndx rising from 0 after FContainer has its layout and VisibleChartCount is set. The
// panel is inserted at Ndx, but the panel list, the carrier list, the chart and the header section
// are appended, so another order would break the shared index.
TKxChart* TNetModelGraphicForm::CreateGraphs(const QString& YTitle, int32_t Ndx)
{
    auto* panel = new QWidget(FContainer);
    panel->setObjectName(QStringLiteral("DockPanel%1").arg(Ndx));
    auto* pl = new QVBoxLayout(panel);
    pl->setContentsMargins(0, 0, 0, 0);
    auto* box = new QGroupBox(panel);
    box->setFlat(true);
    auto* bl = new QVBoxLayout(box);
    bl->setContentsMargins(0, 0, 0, 0);
    pl->addWidget(box);
    // The container's layout ends in a stretch, so inserting at Ndx, rather than appending, keeps
    // the panels above it.
    static_cast<QVBoxLayout*>(FContainer->layout())->insertWidget(Ndx, panel);
    // With a height of 600 and two visible charts each panel gets 300. The lower bound of 1 covers
    // a dock site that has no height yet.
    if (VisibleChartCount > 0) panel->setFixedHeight(std::max(1, chartDockSite->height() / VisibleChartCount));
    DockPanels.push_back(panel);
    SeriesFuel.emplace_back();

    TKxChart* chart = AddOwnedChart(box);
    bl->addWidget(chart);
    const TDateTime s = CalcStart(), e = CalcEnd();
    // Whole days only, capped at a week: a span of 3.5 days gives 3, and a full year gives 7.
    // Signals are blocked so that nothing reacts while the charts are half built.
    const double days = std::floor(e - s);
    daysInWindowSpinEdit->blockSignals(true);
    daysInWindowSpinEdit->setValue(days < 7 ? days : 7);
    daysInWindowSpinEdit->blockSignals(false);
    const int32_t section = Header1->Add(YTitle);
    Header1->SetWidth(section, 200);
    // Image 0 marks a shown chart and 1 a hidden one. Header1SectionClick reads this image back as
    // the state of the chart.
    Header1->SetImageIndex(section, 0);
    chart->ZoomEnabled = true;
    QChart* c = chart->chart();
    c->legend()->setAlignment(Qt::AlignBottom);
    c->legend()->setVisible(true);
    c->legend()->setBorderColor(Qt::transparent);
    c->setDropShadowEnabled(false);
    chart->SetLeftTitle(YTitle);
    chart->SetLeftAutomatic(true);
    chart->SetBottomTitle(QStringLiteral("Time"));
    // Only the line view has times along the bottom; in a duration curve X is the rank of a value.
    if (FMyChartTypeOwn == ctLines) {
        chart->SetBottomDateTime(true);
        chart->SetBottomLabelFormat(QStringLiteral("ddd dd/mm/yy"), 1);
    } else
        chart->SetBottomDateTime(false);
    ApplySkinColorsToChart(c);
    MakeChartBackTransparent(chart);
    return chart;
}

// Samples the values at the calculation step, sorts them and plots them over their rank. Values 3,
// 1, 2 become 3, 2, 1 at X 0, 1, 2, or 1, 2, 3 with Reverse. One day at a 60-minute step gives 24
// points. A null TV or fewer than two samples leaves the series empty.
void TNetModelGraphicForm::LoadDurationCurve(const TTimeValue* TV, TKxSeries* CS, TDateTime StartTime,
                                             TDateTime EndTime, bool Reverse)
{
    const int32_t step = StepMinutes();
    // Times are fractions of a day, so the quotient may fall just below a whole number; rounding
    // keeps the last sample.
    const int64_t n = Round((EndTime - StartTime) * 1440.0 / step);
    if (!TV || n <= 1) return;
    std::vector<double> v(static_cast<size_t>(n));
    // Each time is worked out from the start instead of being summed up, so rounding errors do not
    // grow along the year.
    for (int64_t i = 0; i < n; ++i) v[size_t(i)] = TV->Value(StartTime + double(i) * step / 1440.0);
    std::sort(v.begin(), v.end());
    TChartSeriesData& d = CS->MutableData();
    for (int64_t j = 0; j < n; ++j) d.Add(double(j), Reverse ? v[size_t(j)] : v[size_t(n - 1 - j)]);
}

// A null lTimeValue still adds a series, only without points. That keeps the later series at the
// positions SiteNdxComboChange expects.
TKxSeries* TNetModelGraphicForm::AddNewChartSeries(TKxChart* lChart, const QString& LegendName,
                                                   const TTimeValue* lTimeValue, TDateTime StartTime,
                                                   TDateTime EndTime, uint32_t AFuelID)
{
    TKxSeries* s = lChart->AddSeries(LegendName, TChartSeriesData());
    int32_t chartNdx = -1;
    for (int32_t i = 0; i < OwnedChartCount(); ++i)
        if (GetChart(i) == lChart) chartNdx = i;
    // Added once per series, so entry k is the carrier of series k in the same chart.
    if (chartNdx >= 0 && size_t(chartNdx) < SeriesFuel.size()) SeriesFuel[size_t(chartNdx)].push_back(AFuelID);
    if (FMyChartTypeOwn == ctLines) {
        TChartSeriesData d;
        if (lTimeValue) TimeValueToChartSeries(lTimeValue, d, StartTime, EndTime, false, 0, true);
        s->MutableData() = std::move(d);
    } else
        LoadDurationCurve(lTimeValue, s, StartTime, EndTime, FMyChartTypeOwn == ctDurationCurveReverse);
    s->SetActive(true);
    // The points were written directly into the series data, so the chart has to be told. A caller
    // that adds more points afterwards must do this again.
    lChart->RefreshPoints();
    return s;
}

void TNetModelGraphicForm::PopulateGraphs()
{
    SetMyChartType(FMyChartTypeOwn);
    // A window of its own opens off the active window's corner; embedded it stays put.
    if (QWidget* active = QApplication::activeWindow(); isWindow() && active && active != this)
        move(active->pos() + QPoint(50, 50));
    SiteNdxCombo->setFixedWidth(120);

    // The charts go before the container whose panels hold them, and the lists are emptied too, so
    // that the numbering starts again at 0.
    FreeCharts();
    DockPanels.clear();
    SeriesFuel.clear();
    delete FContainer;
    Header1->Clear();
    // Only the per-chart entries go; "Currently visible" stays.
    for (QAction* a : popBitmapExport->actions())
        if (a != bbtBitmapExportAll) {
            // Removing an action from a menu does not delete it; without the deferred delete the
            // old entries would pile up with each rebuild.
            popBitmapExport->removeAction(a);
            a->deleteLater();
        }
    FContainer = new QWidget(chartDockSite);
    FContainer->setObjectName(QStringLiteral("chartVertContainerDockSite"));
    auto* vl = new QVBoxLayout(FContainer);
    vl->setContentsMargins(0, 0, 0, 0);
    vl->setSpacing(0);
    // Takes up the spare height so that the fixed-height panels stay together at the top.
    vl->addStretch(1);
    chartDockSite->layout()->addWidget(FContainer);

    TSettings* set = Settings();
    const auto unit = [set](QString TSettings::*F) { return set ? set->*F : QString(); };
    // The order gives the chart index. The flow rate builds its brackets by hand because "/h" has
    // to stand inside them.
    const QString titles[kNetChartCount] = {
        "Pressure Gradient - " + Bracketed(unit(&TSettings::prguPressureGradientStr)),
        "Total Pressure Drop - " + Bracketed(unit(&TSettings::pruPressureStr)),
        "Flow Velocity - " + Bracketed(unit(&TSettings::veuVelocityStr)),
        "Volume Flow Rate - [" + UnitDisplayText(unit(&TSettings::vuVolumeStr), QString()) + "/h]",
        "Work of Pumps - " + Bracketed(unit(&TSettings::puElectricityStr)),
        "Transmission - " + Bracketed(unit(&TSettings::puHeatStr)),
    };
    ChartCount = kNetChartCount;
    // Must be set before CreateGraphs, which divides by it, and must match the number of panels
    // left visible below.
    VisibleChartCount = 2;
    std::vector<TKxChart*> charts;
    for (int32_t i = 0; i < kNetChartCount; ++i) {
        charts.push_back(CreateGraphs(titles[i], i));
    }
    for (int32_t i : {1, 3, 4, 5}) DockPanels[size_t(i)]->setVisible(false);

    // Clearing the list and adding the first entry both change the current index, which would run
    // SiteNdxComboChange before the series exist.
    SiteNdxCombo->blockSignals(true);
    SiteNdxCombo->clear();
    SiteNdxCombo->addItem(QStringLiteral("All"));
    // The selector holds "All" at 0, then this many carriers, then the pipes. With two carriers
    // and three pipes, entries 1 and 2 are carriers and 3 to 5 are pipes.
    EtypeswithTransCount = 0;
    TTransmissionCalc* trans = GetTransmissionCalc();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    if (trans && fuels)
        for (int32_t f = 0; f < fuels->FuelCount(); ++f) {
            const uint32_t id = fuels->NdxToUid(f);
            if (trans->GetDataCountByType(id) <= 0) continue;
            SiteNdxCombo->addItem(QStringLiteral("All ") + fuels->UidToDataName(id), QVariant::fromValue(id));
            ++EtypeswithTransCount;
        }
    SiteNdxCombo->setVisible(true);

    TExtCondCalc* ext = GetExtCondCalc();
    // The year starts 12 months later for each step of FYearNdx and is cut off at the end of the
    // calculation, so the last one may be shorter.
    const TDateTime start = ext ? IncMonth(ext->CalcStartTime(), 12 * FYearNdx) : 0;
    const TDateTime end = ext ? std::min(IncMonth(start, 12), ext->CalcEndTime()) : 0;
    // Counts the hydraulic pipes only, unlike i, so it matches the pipe's place in the selector.
    int32_t h = 0;
    for (int32_t i = 0; trans && i < trans->GetDataCount(); ++i) {
        TTransmissionData* T = trans->GetData(i);
        if (!T || T->TransType() != ttHydraulic) continue;
        SiteNdxCombo->addItem(T->GetDataName() + " (" + T->GetEnergyTypeName() + ")");
        const int32_t y = FYearNdx;
        const uint32_t f = T->FuelId();
        // A pipe without results for the year gets empty series.
        const bool has = y >= 0 && y < T->YearSlots();
        const auto S = [&](TTimeValue* (TTransmissionData::*Get)(int32_t) const) { return has ? (T->*Get)(y) : nullptr; };
        TTimeValue maxLine;
        maxLine.InsertTimeValue(start, T->MaxPressureGradient());
        // This chart gets two series per pipe, the result and its limit: pipe 0 has series 0 and
        // 1, pipe 1 has 2 and 3.
        AddNewChartSeries(charts[0], T->GetDataName(), S(&TTransmissionData::GetAPressureGradientTimeSeries), start, end, f);
        // The permitted maximum runs across the year.
        TKxSeries* m = AddNewChartSeries(charts[0], "Max Gradient - " + T->GetDataName(), &maxLine, start, end, f);
        // Without a point at the end the limit would stop at its last value, and
        // SeriesIndexAtTime, which needs a later point, would not find it for the hint. Duration
        // curves are left out because their X is a rank, not a date.
        if (FMyChartTypeOwn == ctLines && m->Data().Count() > 0 && m->Data().X.back() < end) {
            m->MutableData().Add(end, T->MaxPressureGradient());
            charts[0]->RefreshPoints();
        }
        AddNewChartSeries(charts[1], T->GetDataName(), S(&TTransmissionData::GetAPressureDifferenceTimeSeries), start, end, f);
        AddNewChartSeries(charts[2], T->GetDataName(), S(&TTransmissionData::GetAFlowVelocityTimeSeries), start, end, f);
        AddNewChartSeries(charts[3], T->GetDataName(), S(&TTransmissionData::GetAVolumeFlowRateTimeSeries), start, end, f);
        AddNewChartSeries(charts[4], T->GetDataName(), S(&TTransmissionData::GetAWorkOfPumpsTimeSeries), start, end, f);
        const QString a = SiteName(T->SiteA()), b = SiteName(T->SiteB());
        // A pipe adds none, one or two series here depending on its directions, so position cannot
        // identify it. The Tag carries the pipe number instead.
        if (T->SiteACanTransmitToB())
            AddNewChartSeries(charts[5], "Transmission from " + a + " to " + b, S(&TTransmissionData::GetATransmittedTimeSeriesAB),
                              start, end, f)
                ->Tag = h;
        if (T->SiteBCanTransmitToA())
            AddNewChartSeries(charts[5], "Transmission from " + b + " to " + a, S(&TTransmissionData::GetATransmittedTimeSeriesBA),
                              start, end, f)
                ->Tag = h;
        for (TKxChart* c : charts) {
            if (FMyChartTypeOwn == ctLines)
                c->SetBottomRange(start, end);
            else {
                // Ranks have no fixed span, so the axis follows the data, and stays as it is when
                // XRange reports no range.
                double lo = 0, hi = 0;
                if (c->XRange(lo, hi)) c->SetBottomRange(lo, hi);
            }
        }
        ++h;
    }
    // The freshly built charts already show everything, so "All" can be chosen while signals are
    // still blocked.
    SiteNdxCombo->setCurrentIndex(0);
    SiteNdxCombo->blockSignals(false);

    for (int32_t i = 0; i < kNetChartCount; ++i) {
        // isVisible would be false for every panel while the window itself is not yet shown;
        // isVisibleTo looks only at the panel's own state within the container.
        Header1->SetImageIndex(i, DockPanels[size_t(i)]->isVisibleTo(FContainer) ? 0 : 1);
        QAction* a = popBitmapExport->addAction(charts[size_t(i)]->LeftTitle());
        a->setData(i);
        connect(a, &QAction::triggered, this, [this, i] { bbtMetaChartExportClick(i); });
    }
    FormPaint();
    ScrollBar1->blockSignals(true);
    // Lowering the minimum first keeps it from lying above the new maximum when the year shown
    // moves back. The bar counts whole days.
    ScrollBar1->setMinimum(0);
    ScrollBar1->setMaximum(int(std::floor(end)) + 1);
    ScrollBar1->setMinimum(int(std::floor(start)));
    if (ScrollBar1->value() < ScrollBar1->minimum() || ScrollBar1->value() > ScrollBar1->maximum())
        ScrollBar1->setValue(ScrollBar1->minimum());
    ScrollBar1->blockSignals(false);
    if (FMyChartTypeOwn == ctLines && h > 0) ScrollBar1Scroll(ScrollBar1->value());
}

// Keeps the panel and its header image in step. It does not touch VisibleChartCount; callers
// update that and then call FormPaint.
void TNetModelGraphicForm::SetChartShown(int32_t Ndx, bool Shown)
{
    if (Ndx < 0 || size_t(Ndx) >= DockPanels.size()) return;
    DockPanels[size_t(Ndx)]->setVisible(Shown);
    Header1->SetImageIndex(Ndx, Shown ? 0 : 1);
}

void TNetModelGraphicForm::SiteNdxComboChange()
{
    const int32_t s = SiteNdxCombo->currentIndex();
    if (s < 0 || DockPanels.size() < size_t(kNetChartCount)) return;
    // With two carriers, entry 2 is still a carrier, while entry 4 is a pipe with n = 2.
    const bool pipe = s > EtypeswithTransCount;
    const uint32_t carrier = s >= 1 && !pipe ? SiteNdxCombo->itemData(s).toUInt() : 0;
    const int32_t n = s - EtypeswithTransCount;  // 1 for the first pipe
    for (int32_t c = 0; c < kNetChartCount; ++c) {
        TKxChart* chart = GetChart(c);
        if (!chart) continue;
        for (int32_t k = 0; k < chart->SeriesCount(); ++k) {
            TKxSeries* ser = chart->Series(k);
            bool on = true;
            if (pipe) {
                // For n = 2 the gradient chart shows series 2 and 3, the transmission chart those
                // with Tag 1, and the others series 1.
                if (c == 0)
                    on = k == 2 * (n - 1) || k == 2 * (n - 1) + 1;
                else if (c == 5)
                    on = ser->Tag == n - 1;
                else
                    on = k == n - 1;
            } else if (s >= 1) {
                const auto& fuels = SeriesFuel[size_t(c)];
                on = size_t(k) < fuels.size() && fuels[size_t(k)] == carrier;
            }
            ser->SetActive(on);
        }
    }
    // The transmission chart joins the other two only for a single pipe. Charts opened or closed
    // through the header are reset here, and the count below has to match.
    for (int32_t c = 0; c < kNetChartCount; ++c) SetChartShown(c, c == 0 || c == 2 || (pipe && c == 5));
    VisibleChartCount = pipe ? 3 : 2;
    FormPaint();
}

void TNetModelGraphicForm::Header1SectionClick(int32_t Ndx)
{
    if (Ndx < 0 || Ndx >= Header1->Count()) return;
    // A nonzero image means hidden, so the click shows the chart; otherwise it hides it. The count
    // is then taken afresh from the images.
    SetChartShown(Ndx, Header1->Section(Ndx).ImageIndex != 0);
    VisibleChartCount = 0;
    for (int32_t i = 0; i < Header1->Count(); ++i)
        if (Header1->Section(i).ImageIndex == 0) ++VisibleChartCount;
    FormPaint();
}

// Three visible charts in a height of 600 get 200 each. Hidden panels get the same height, so they
// fit as soon as they are shown.
void TNetModelGraphicForm::FormPaint()
{
    // With every chart hidden the panels keep their heights: there is nothing to share.
    const int32_t each = VisibleChartCount > 0 ? chartDockSite->height() / VisibleChartCount : 0;
    for (size_t i = 0; i < DockPanels.size(); ++i) {
        if (TKxChart* c = GetChart(int32_t(i))) MakeChartBackTransparent(c);
        if (each > 0) DockPanels[i]->setFixedHeight(each);
    }
}

void TNetModelGraphicForm::resizeEvent(QResizeEvent* e)
{
    TTimeSeriesForm::resizeEvent(e);
    FormPaint();
}

void TNetModelGraphicForm::bbuExport1Click()
{
    QGuiApplication::clipboard()->setPixmap(ChPanel->grab());
    LastClipboardImageFormat = QStringLiteral("bitmap");
}

void TNetModelGraphicForm::bbtMetaChartExportClick(int32_t Ndx)
{
    TKxChart* chart = GetChart(Ndx);
    if (!chart) return;
    // A vector picture of the chart (the clipboard's scalable image) and a bitmap.
    const QSize size = chart->size();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    // Size and view box have to be set before the painter starts on the generator.
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    QPainter p(&svg);
    chart->render(&p);
    // The picture is complete in the buffer only after the painter has ended, so the data must not
    // be read earlier.
    p.end();
    // The clipboard takes ownership in setMimeData, so this is not deleted here.
    auto* mime = new QMimeData();
    mime->setData(QStringLiteral("image/svg+xml"), buffer.data());
    mime->setImageData(chart->grab().toImage());
    QGuiApplication::clipboard()->setMimeData(mime);
    LastClipboardImageFormat = QStringLiteral("svg");
}

// Finds the point whose step covers ATime, given rising X. For X 0, 1, 2 and time 1.5 the result
// is 1. Without a later point it is -1, which covers empty and one-point series and times from the
// last point on.
int32_t TNetModelGraphicForm::SeriesIndexAtTime(double ATime, const TKxSeries& ASeries)
{
    const TChartSeriesData& d = ASeries.Data();
    for (int32_t k = 1; k < d.Count(); ++k)
        if (d.X[size_t(k)] > ATime) return k - 1;
    return -1;
}

// Lists the value of each active series at the mouse position. The early returns leave HintStr and
// CanShow as the caller set them.
void TNetModelGraphicForm::DoShowHint(TKxChart* Chart, const QPoint& Pos, QString& HintStr, bool& CanShow)
{
    if (!Chart || Chart->SeriesCount() == 0) return;
    const double x = Chart->ValueAt(Pos).x();
    if (x < 0) return;
    QString lines;
    for (int32_t k = 0; k < Chart->SeriesCount(); ++k) {
        const TKxSeries* s = Chart->Series(k);
        if (!s->Active()) continue;
        const int32_t i = SeriesIndexAtTime(x, *s);
        if (i < 0) continue;
        lines += QStringLiteral("\r\n") + Format("%s: %s", {s->Title(), Format("%.4n", {s->Data().Y[size_t(i)]})});
    }
    HintStr = FormatDateTime(QStringLiteral("dddd dd/mm hh:nn"), x) + QStringLiteral("\r\n") + lines;
    CanShow = Chart->PlotRect().contains(Pos) && Pos.x() > Chart->PlotRect().left() &&
              Pos.y() > Chart->PlotRect().top();
}

// ActiveChartNdx keeps its earlier value when the chart is not among the owned ones.
void TNetModelGraphicForm::ChartClick(TKxChart* Chart)
{
    TTimeSeriesForm::ChartClick(Chart);
    for (int32_t i = 0; i < OwnedChartCount(); ++i)
        if (GetChart(i) == Chart) ActiveChartNdx = i;
}

// Registers a factory under the class name, and each call of it makes a new form owned by the
// caller. UnregisterNetModelGraphicForm must use the same name.
void RegisterNetModelGraphicForm()
{
    RegisterReportFormClass(QStringLiteral("TNetModelGraphicForm"), [] { return std::make_unique<TNetModelGraphicForm>(); });
}

void UnregisterNetModelGraphicForm()
{
    UnregisterReportFormClass(QStringLiteral("TNetModelGraphicForm"));
}

}  // namespace kx
