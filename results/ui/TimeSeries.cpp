/*
 * Provides the common window for time charts: a toolbar with the window length in days, a panel of
 * charts stacked one above the other, and a scroll bar that picks the first day shown. The spin
 * box and the scroll bar hold the state; buttons, zooming and the timer change them, and
 * ScrollBar1Scroll turns them into a bottom axis range for each chart. Axis labels and titles are
 * derived from that range and so are refreshed after it. Code that sets the two controls itself
 * mostly blocks their signals and then calls the update directly, so that the charts are updated
 * once.
 */
#include "results/ui/TimeSeries.h"

#include "document/NeighbourServices.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "formula/ui/ChartUtils.h"
#include "formula/ui/KVCChartSeries.h"
#include "formula/ui/KxChartView.h"
#include "platform/rtl/DateUtils.h"
#include "timeseries/ExtCondCalc.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtCharts/QValueAxis>
#include <QtGui/QCursor>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QVBoxLayout>
#include <QtCore/QTimer>

#include <algorithm>
#include <cmath>

namespace kx {

TTimeSeriesForm::TTimeSeriesForm(QWidget* Parent) : QWidget(Parent)
{
    resize(773, 453 + 40);
    setToolTip(tr("Close"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    dxBarManager1Bar1 = new QToolBar(this);
    dxBarManager1Bar1->setMovable(false);
    root->addWidget(dxBarManager1Bar1);

    QToolBar* bar = dxBarManager1Bar1;
    auto* daysLabel = new QLabel(tr("Days"), bar);
    // A tool bar shows and hides an embedded widget through the action that addWidget returns, so
    // the groups collect these actions and not the widgets.
    QAction* daysLabelAction = bar->addWidget(daysLabel);
    daysInWindowSpinEdit = new QDoubleSpinBox(bar);
    daysInWindowSpinEdit->setToolTip(tr("Days"));
    daysInWindowSpinEdit->setRange(0, 100000000);
    daysInWindowSpinEdit->setDecimals(2);
    daysInWindowSpinEdit->setFixedWidth(61 + 20);
    daysInWindowSpinEdit->setValue(7);
    // Without keyboard tracking the value changes when typing is finished, so entering 365 does
    // not pass through windows of 3 and 36 days.
    daysInWindowSpinEdit->setKeyboardTracking(false);
    QAction* daysAction = bar->addWidget(daysInWindowSpinEdit);
    daysInWindowSpinEdit->installEventFilter(this);
    connect(daysInWindowSpinEdit, &QDoubleSpinBox::valueChanged, this, [this] { daysInWindowSpinEditChange(); });
    const auto check = [&](const QString& Text, const QString& Hint, void (TTimeSeriesForm::*Handler)()) {
        QAction* a = bar->addAction(Text);
        a->setToolTip(Hint);
        a->setCheckable(true);
        // The signal triggered comes from the user's click and not from setChecked, so
        // SetWindowButtonDown can set the check marks without running these handlers again.
        if (Handler) connect(a, &QAction::triggered, this, Handler);
        return a;
    };
    bbu1Day = check(tr("1 day"), tr("Show one day"), &TTimeSeriesForm::bbu1DayClick);
    bbuWeek = check(tr("Week"), tr("Show a week"), &TTimeSeriesForm::bbuWeekClick);
    bbuMonth = check(tr("Month"), tr("Show a month"), &TTimeSeriesForm::bbuMonthClick);
    bbuYear = check(tr("Year"), tr("Show a year"), &TTimeSeriesForm::bbuYearClick);
    bbuYearPlus = check(tr("Period"), tr("Show planning period"), &TTimeSeriesForm::bbuYearPlusClick);
    bgCalendar = {daysLabelAction, daysAction, bbu1Day, bbuWeek, bbuMonth, bbuYear, bbuYearPlus};
    QAction* sep1 = bar->addSeparator();
    const auto button = [&](const QString& Text, const QString& Hint) {
        QAction* a = bar->addAction(Text);
        a->setToolTip(Hint);
        return a;
    };
    bbuGraphsAsLines = button(tr("Lines"), tr("Show as lines"));
    bbuDurationCurves = button(tr("Duration"), tr("Show as duration curve"));
    bbuDurationCurveReverse = button(tr("Reversed"), tr("Show as reversed duration curve"));
    bgGraphType = {sep1, bbuGraphsAsLines, bbuDurationCurves, bbuDurationCurveReverse};
    bar->addSeparator();
    bbuExport1 = button(QString(), QString());
    bbuExport2 = button(QString(), QString());
    bbuExport1->setVisible(false);
    bbuExport2->setVisible(false);
    bbuPrint = button(tr("Print"), tr("Print"));
    CsvDump = button(tr("csvdump"), tr("csvDump"));
    SiteNdxCombo = new QComboBox(bar);
    SiteNdxCombo->setToolTip(tr("Site"));
    QAction* siteAction = bar->addWidget(SiteNdxCombo);
    bgSite = {siteAction, bbuPrint, CsvDump};
    QAction* sep3 = bar->addSeparator();
    bbuNewWindow = button(tr("Open in window"), tr("Open in window"));
    bcbSyncronize = check(tr("Synchronize"), tr("Synchronize with other windows"), nullptr);
    bcbSyncronize->setChecked(true);
    bcbCloseOnNext = check(tr("Close next calc"), tr("Close after next calcalculation"), nullptr);
    bgClone = {sep3, bbuNewWindow, bcbSyncronize, bcbCloseOnNext};
    FCloseSeparator = bar->addSeparator();
    bbuClose = button(tr("Close"), tr("Close window"));
    connect(bbuClose, &QAction::triggered, this, &TTimeSeriesForm::bbuCloseClick);
    bgClose = {bbuClose};

    ChPanel = new QWidget(this);
    FChPanelLayout = new QVBoxLayout(ChPanel);
    FChPanelLayout->setContentsMargins(0, 0, 0, 0);
    FChPanelLayout->setSpacing(0);
    root->addWidget(ChPanel, 1);
    ScrollBar1 = new QScrollBar(Qt::Horizontal, this);
    ScrollBar1->setFixedHeight(16);
    ScrollBar1->setPageStep(7);
    root->addWidget(ScrollBar1);
    connect(ScrollBar1, &QScrollBar::valueChanged, this, [this](int v) { ScrollBar1Scroll(v); });

    PopupMenu1 = new QMenu(this);
    Editgraphics1 = PopupMenu1->addAction(tr("Edit graphics"));
    connect(Editgraphics1, &QAction::triggered, this, [this] { Editgraphics1Click(); });
    PopupMenu1->addSeparator();
    menuCheckAllSeries = PopupMenu1->addAction(tr("Check all"));
    connect(menuCheckAllSeries, &QAction::triggered, this, &TTimeSeriesForm::menuCheckAllSeriesClick);
    menuUncheckAll = PopupMenu1->addAction(tr("Uncheck all"));
    connect(menuUncheckAll, &QAction::triggered, this, &TTimeSeriesForm::menuUncheckAllClick);
    ChPanel->setContextMenuPolicy(Qt::CustomContextMenu);
    // The panel and each chart ask for the menu separately, and each maps the click position from
    // its own coordinates.
    connect(ChPanel, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(ChPanel->mapToGlobal(p)); });

    Timer2 = new QTimer(this);
    Timer2->setInterval(500);
    connect(Timer2, &QTimer::timeout, this, &TTimeSeriesForm::Timer2Timer);

    SetNeedCalculation(true);
    // The result chart window shows its clone and site groups itself; every other chart
    // window offers the chart types.
    SetGroupVisible(bgClone, false);
    SetGroupVisible(bgGraphType, true);
    SetGroupVisible(bgSite, false);
    bcbCloseOnNext->setVisible(false);
}

TTimeSeriesForm::~TTimeSeriesForm() = default;

void TTimeSeriesForm::SetGroupVisible(const std::vector<QAction*>& Group, bool Visible)
{
    for (QAction* a : Group) a->setVisible(Visible);
}

void TTimeSeriesForm::SetGroupEnabled(const std::vector<QAction*>& Group, bool Enabled)
{
    for (QAction* a : Group) a->setEnabled(Enabled);
}

// An index out of range gives null, and so may an entry whose chart is gone; callers test the
// result before using it.
TKxChart* TTimeSeriesForm::GetChart(int32_t Ndx) const
{
    if (Ndx < 0 || Ndx >= int32_t(FCharts.size())) return nullptr;
    return FCharts[size_t(Ndx)].data();
}

// Without a calculation object the start and the end are both 0. The period is then 0 days long,
// which ApplyWindowLength raises to one day.
TDateTime TTimeSeriesForm::CalcStart()
{
    TExtCondCalc* c = GetExtCondCalc();
    return c ? c->CalcStartTime() : 0;
}

TDateTime TTimeSeriesForm::CalcEnd()
{
    TExtCondCalc* c = GetExtCondCalc();
    return c ? c->CalcEndTime() : 0;
}

// Creates a chart and routes its signals to handlers that subclasses can rely on. The chart is a
// child of Parent, or of ChPanel when none is given, and is also entered in FCharts, through which
// the scrolling, zooming and cursor code reaches all charts together.
TKxChart* TTimeSeriesForm::AddOwnedChart(QWidget* Parent)
{
    auto* chart = new TKxChart(Parent ? Parent : ChPanel);
    FCharts.emplace_back(chart);
    connect(chart, &TKxChart::Clicked, this, [this](TKxChart* c) { ChartClick(c); });
    connect(chart, &TKxChart::DoubleClicked, this, [this](TKxChart* c) { ChartDblClick(c); });
    connect(chart, &TKxChart::Entered, this, [this](TKxChart* c) { ChartEnter(c); });
    connect(chart, &TKxChart::MouseReleased, this, [this](TKxChart* c) { OpenChartEditorOnMouseUp(c); });
    connect(chart, &TKxChart::Zoomed, this, [this](TKxChart* c, double x0, double x1) { HandleZooming(c, x0, x1); });
    connect(chart, &TKxChart::UnZoomed, this, [this](TKxChart* c) { HandleUnZooming(c); });
    // Moving the cursor in one chart moves the line in the others to the same x, but only where a
    // line is already shown; ChartClick decides whether there is one.
    connect(chart, &TKxChart::CursorMoved, this, [this](TKxChart*, double x) {
        for (const auto& c : FCharts)
            if (c && c->HasCursor()) c->SetCursorLine(x, ChartSkinColor(QStringLiteral("GeneralText")));
    });
    connect(chart, &TKxChart::HintRequested, this, [this](TKxChart* c, const QPoint& pos) {
        // The hint starts out empty and refused, so nothing appears unless DoShowHint supplies a
        // text and allows it. It stays for at most 10 seconds and goes when the pointer leaves the
        // plot area.
        QString hint;
        bool show = false;
        DoShowHint(c, pos, hint, show);
        if (show && !hint.isEmpty())
            QToolTip::showText(c->mapToGlobal(pos), hint, c, c->PlotRect(), 10000);
        else
            QToolTip::hideText();
    });
    chart->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(chart, &QWidget::customContextMenuRequested, this,
            [this, chart](const QPoint& p) { PopupMenu1->popup(chart->mapToGlobal(p)); });
    return chart;
}

// Deletes the charts from the last to the first and then empties the list, so no loop can meet a
// deleted chart. Deleting a null entry does nothing.
void TTimeSeriesForm::FreeCharts()
{
    for (auto it = FCharts.rbegin(); it != FCharts.rend(); ++it) delete it->data();
    FCharts.clear();
}

void TTimeSeriesForm::GetData(bool FromNode, bool DoPrintNow)
{
    TKVBaseReportForm::GetData(FromNode, DoPrintNow);
}

// Copies the whole window as a picture, toolbar and scroll bar included, not just the charts.
void TTimeSeriesForm::CopyToClb() { QGuiApplication::clipboard()->setPixmap(grab()); }

void TTimeSeriesForm::FreeData()
{
    TKVBaseReportForm::FreeData();
    FreeCharts();
}

void TTimeSeriesForm::UpdateSeriesLayOut(int32_t ADays)
{
    for (const auto& c : FCharts)
        if (c) ApplyTimeSeriesChartStyle(c->chart(), ADays);
}

// Gives null when no preset is down, as after the user has entered the spin box to type a length.
QAction* TTimeSeriesForm::DownWindowButton() const
{
    for (QAction* a : {bbu1Day, bbuWeek, bbuMonth, bbuYear, bbuYearPlus})
        if (a->isChecked()) return a;
    return nullptr;
}

void TTimeSeriesForm::SetWindowButtonDown(QAction* Button)
{
    for (QAction* a : {bbu1Day, bbuWeek, bbuMonth, bbuYear, bbuYearPlus}) a->setChecked(a == Button);
}

// Sets the window to N days, but to no more than the first chart's data covers. A chart without
// data has span 0 and gets one day.
void TTimeSeriesForm::ApplyWindowLength(double N, QAction* Button)
{
    if (ChartCount == 0) return;
    TKxChart* first = GetChart(0);
    double lo = 0, hi = 0;
    const double span = first && first->XRange(lo, hi) ? hi - lo : 0;
    // Limited to N and to at least one day, then whole days (a whole span stays).
    const double days = std::ceil(std::max(1.0, std::min(span, N)) - 1e-9);
    daysInWindowSpinEdit->blockSignals(true);
    daysInWindowSpinEdit->setValue(days);
    daysInWindowSpinEdit->blockSignals(false);
    daysInWindowSpinEditChange();
    // A click toggles a checkable action, so clicking the preset that is already down would
    // release it; setting the mark here keeps it down and lifts the others.
    SetWindowButtonDown(Button);
    UpdateSeriesLayOut(int32_t(std::nearbyint(daysInWindowSpinEdit->value())));
}

void TTimeSeriesForm::bbu1DayClick()
{
    daysInWindowSpinEdit->blockSignals(true);
    daysInWindowSpinEdit->setValue(1);
    daysInWindowSpinEdit->blockSignals(false);
    daysInWindowSpinEditChange();
    SetWindowButtonDown(bbu1Day);
}

void TTimeSeriesForm::bbuWeekClick()
{
    ApplyWindowLength(7, bbuWeek);
}

void TTimeSeriesForm::bbuMonthClick()
{
    ApplyWindowLength(31, bbuMonth);
}

void TTimeSeriesForm::bbuYearClick()
{
    ApplyWindowLength(DaysInYear(CalcStart()), bbuYear);
}

void TTimeSeriesForm::bbuYearPlusClick()
{
    ApplyWindowLength(CalcEnd() - CalcStart(), bbuYearPlus);
}

void TTimeSeriesForm::buYearClick()
{
    daysInWindowSpinEdit->setValue(DaysInYear(CalcStart()));
    // Setting a value the spin box already holds sends no signal, so the explicit call makes sure
    // the charts are refreshed in that case too.
    daysInWindowSpinEditChange();
}

void TTimeSeriesForm::cxButton2Click()
{
    daysInWindowSpinEdit->setValue(CalcEnd() - CalcStart());
    daysInWindowSpinEditChange();
}

// Entering the spin box lifts all presets, as the length may now be any number.
void TTimeSeriesForm::daysInWindowSpinEditEnter()
{
    SetWindowButtonDown(nullptr);
}

void TTimeSeriesForm::DaysInWindowChange()
{
    daysInWindowSpinEditChange();
}

void TTimeSeriesForm::daysInWindowSpinEditChange()
{
    if (ChartCount == 0) return;
    // Typed lengths below one day are raised to 1. Zooming sets shorter spans with signals blocked
    // and does not come through here, so it can show part of a day.
    if (daysInWindowSpinEdit->value() < 1) {
        daysInWindowSpinEdit->blockSignals(true);
        daysInWindowSpinEdit->setValue(1);
        daysInWindowSpinEdit->blockSignals(false);
    }
    ScrollBar1Scroll(ScrollBar1->value());
    if (FMyChartType == ctLines) {
        UpdateBottomAxisFormat();
        UpdateChartTitles();
    }
}

// P is the wanted first day on the time axis. In line mode each chart gets a window of D days that
// is fitted to its own data, so charts with different data may show different spans. For other
// chart types the whole curve is shown from 0 and scrolling has no effect.
void TTimeSeriesForm::ScrollBar1Scroll(int32_t P)
{
    if (FMyChartType == ctLines) {
        double D = daysInWindowSpinEdit->value();
        if (FMaxOffset) {
            TProjectIDCalc* pid = GetProjectIDCalc();
            // The limit applies to the local D alone; the spin box keeps the number it shows.
            const bool market = pid && pid->GetData() && pid->GetData()->MarketModuleSelected();
            // The trading module's calculation runs show beyond the period.
            if (!market) D = std::min(D, CalcEnd() - CalcStart());
        }
        for (const auto& c : FCharts) {
            if (!c) continue;
            double start = std::min<double>(P, ScrollBar1->maximum() - D);
            double end = start + D;
            double lo, hi;
            // With data from 0 to 20, a scroll maximum of 40, D = 7 and P = 16, the window 16 to
            // 23 passes the end and becomes 13 to 20. A window that starts before the data is
            // moved to its first point and keeps its length.
            if (c->XRange(lo, hi)) {
                if (start < lo) {
                    start = lo;
                    end = start + D;
                } else if (end > hi) {
                    end = hi;
                    start = std::max(lo, end - D);
                }
            }
            c->SetBottomRange(start, end);
        }
    } else {
        if (FCharts.empty()) return;
        // Blocked, because the change would otherwise call this method again through valueChanged.
        ScrollBar1->blockSignals(true);
        ScrollBar1->setValue(0);
        ScrollBar1->blockSignals(false);
        for (const auto& c : FCharts) {
            if (!c) continue;
            double lo = 0, hi = 0;
            c->XRange(lo, hi);
            c->SetBottomRange(0, hi);
        }
    }
    UpdateBottomAxisFormat();
    UpdateChartTitles();
}

void TTimeSeriesForm::UpdateBottomAxisFormat()
{
    if (FMyChartType != ctLines) return;
    // The axis counts in days, so a step of 1.0 / 24 is one hour. Hour labels are used for a
    // length of exactly 1, date labels one day apart otherwise.
    const bool oneDay = daysInWindowSpinEdit->value() == 1;
    for (const auto& c : FCharts) {
        if (!c) continue;
        if (oneDay)
            c->SetBottomLabelFormat(QStringLiteral("hh"), 1.0 / 24);
        else
            c->SetBottomLabelFormat(QStringLiteral("ddd dd/mm/yy"), 1);
    }
}

// Shows the date as title for windows of one day or less, where hour labels alone would not tell
// the day. It reads the chart's current left edge, so the bottom range must be set first. A chart
// with Tag 1 keeps its own title.
void TTimeSeriesForm::UpdateChartTitles()
{
    const QColor color = ChartSkinColor(QStringLiteral("GeneralText"));
    for (int32_t i = 0; i < ChartCount; ++i) {
        TKxChart* c = GetChart(i);
        if (!c || c->Tag == 1) continue;
        const QString text = daysInWindowSpinEdit->value() > 1
                                 ? QString()
                                 : FormatDateTime(QStringLiteral("ddd dd-mm-yyyy"), c->BottomMin());
        c->SetTitleColor(color);
        c->SetTitleText(text);
    }
}

// Shares the panel height among the charts that are not hidden: a panel 620 high with three of
// them gives 200 each. Hidden charts get the same height, so call this again after showing or
// hiding one.
void TTimeSeriesForm::FormResize()
{
    if (!ChPanel->isVisibleTo(this) && isVisible()) return;
    try {
        int visible = 0;
        for (const auto& c : FCharts)
            if (c && !c->isHidden()) ++visible;
        visible = std::max(visible, 1);
        const int h = (ChPanel->height() - 20) / visible;
        for (const auto& c : FCharts)
            if (c) c->setFixedHeight(std::max(h, 0));
        UpdateChartTitles();
    } catch (...) {
        // the charts keep their heights
    }
}

bool TTimeSeriesForm::eventFilter(QObject* Watched, QEvent* e)
{
    // The event is only observed; passing it on lets the spin box take the focus as usual.
    if (Watched == daysInWindowSpinEdit && e->type() == QEvent::FocusIn) daysInWindowSpinEditEnter();
    return QWidget::eventFilter(Watched, e);
}

void TTimeSeriesForm::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    FormResize();
}

void TTimeSeriesForm::Chart1Zoom(TKxChart* Chart)
{
    daysInWindowSpinEdit->blockSignals(true);
    daysInWindowSpinEdit->setValue(Chart->BottomMax() - Chart->BottomMin());
    daysInWindowSpinEdit->blockSignals(false);
    double lo, hi;
    // The left axis begins at 0 and ends 5 percent of the value range above the top: values from
    // 20 to 100 give 104. The small minimum keeps the axis from having no height when all values
    // are 0.
    if (Chart->YRange(lo, hi)) Chart->SetLeftRange(0, std::max(hi + 0.05 * (hi - lo), 1e-9));
    ScrollBar1Scroll(ScrollBar1->value());
}

void TTimeSeriesForm::HandleZooming(TKxChart* Sender, double X0, double X1)
{
    // Duration curves have no window length in days, so the range goes straight to the charts and
    // the spin box is left alone. An empty or reversed span takes the same way.
    if (FMyChartType != ctLines || !(X1 > X0)) {
        for (const auto& c : FCharts)
            if (c) c->SetBottomRange(X0, X1);
        return;
    }
    // Every chart shows the span of the zoomed one; the window length follows.
    daysInWindowSpinEdit->blockSignals(true);
    // The spin box rounds to two decimals, while the charts below receive the exact X0 and X1.
    daysInWindowSpinEdit->setValue(X1 - X0);
    daysInWindowSpinEdit->blockSignals(false);
    for (const auto& c : FCharts)
        if (c) c->SetBottomRange(X0, X1);
    Q_UNUSED(Sender);
    UpdateBottomAxisFormat();
    UpdateChartTitles();
}

void TTimeSeriesForm::HandleUnZooming(TKxChart* Sender)
{
    if (std::find(FCharts.begin(), FCharts.end(), Sender) == FCharts.end()) return;
    // After zooming to less than a day, the window returns to a week; without this,
    // daysInWindowSpinEditChange would raise the length to one day only. Longer zoomed lengths are
    // kept and laid out again from the scroll position.
    if (daysInWindowSpinEdit->value() < 1) {
        daysInWindowSpinEdit->blockSignals(true);
        daysInWindowSpinEdit->setValue(7);
        daysInWindowSpinEdit->blockSignals(false);
    }
    DaysInWindowChange();
}

// A click switches the cursor line in all charts together: if any chart has one, all are cleared,
// otherwise all get one at the clicked x. Setting it needs line mode, a date axis and at least one
// series in the clicked chart. The clicked chart also becomes the target of "Check all" and
// "Uncheck all".
void TTimeSeriesForm::ChartClick(TKxChart* Chart)
{
    bool anyCursor = false;
    for (const auto& c : FCharts)
        if (c && c->HasCursor()) anyCursor = true;
    if (anyCursor) {
        for (const auto& c : FCharts)
            if (c) c->ClearCursorLine();
    } else if (Chart->SeriesCount() > 0 && Chart->BottomDateTime() && FMyChartType == ctLines) {
        const double x = Chart->ValueAt(Chart->LastMousePos).x();
        const QColor color = ChartSkinColor(QStringLiteral("GeneralText"));
        for (const auto& c : FCharts)
            if (c) c->SetCursorLine(x, color);
    }
    for (int32_t i = 0; i < int32_t(FCharts.size()); ++i)
        if (FCharts[size_t(i)] == Chart) ActiveChartNdx = i;
}

void TTimeSeriesForm::ChartEnter(TKxChart* Chart)
{
    for (int32_t i = 0; i < int32_t(FCharts.size()); ++i)
        if (FCharts[size_t(i)] == Chart) ActiveChartNdx = i;
}

void TTimeSeriesForm::ChartDblClick(TKxChart*)
{
    FChartDblClickRegistered = true;
}

void TTimeSeriesForm::OpenChartEditorOnMouseUp(TKxChart* Chart)
{
    if (!FChartDblClickRegistered) return;
    // Qt reports a double click at the second press, so the editor waits for the release. The flag
    // is cleared before the editor opens, so that a later plain release does not open it again.
    FChartDblClickRegistered = false;
    ShowChartEditor(Chart);
    ChartEdited(Chart);
}

void TTimeSeriesForm::Editgraphics1Click()
{
    // This menu entry edits the first chart whatever ActiveChartNdx says, unlike the two check
    // entries, which follow the chart last entered or clicked.
    if (TKxChart* c = GetChart(0)) ShowChartEditor(c);
}

void TTimeSeriesForm::menuCheckAllSeriesClick()
{
    if (TKxChart* c = GetChart(ActiveChartNdx))
        for (int32_t i = 0; i < c->SeriesCount(); ++i) c->Series(i)->SetActive(true);
}

void TTimeSeriesForm::menuUncheckAllClick()
{
    if (TKxChart* c = GetChart(ActiveChartNdx))
        for (int32_t i = 0; i < c->SeriesCount(); ++i) c->Series(i)->SetActive(false);
}

void TTimeSeriesForm::DoShowHint(TKxChart*, const QPoint&, QString& HintStr, bool& CanShow)
{
    HintStr.clear();
    CanShow = false;
}

void TTimeSeriesForm::sbuStartClick()
{
    Timer2->start();
}

void TTimeSeriesForm::sbuPauseClick()
{
    Timer2->stop();
}

void TTimeSeriesForm::Timer2Timer()
{
    ScrollBar1->blockSignals(true);
    // Each tick moves the window on by one day, so at 500 ms two days pass per second. The scroll
    // bar stops at its maximum by itself, but the timer runs until sbuPauseClick.
    ScrollBar1->setValue(ScrollBar1->value() + 1);
    ScrollBar1->blockSignals(false);
    ScrollBar1Scroll(ScrollBar1->value());
    update();
}

void TTimeSeriesForm::bbuCloseClick()
{
    close();
}

// Places a report that is not yet visible over the main window and brings it to the front. One
// that is already open keeps the place and size the user gave it, and without a main window widget
// the report keeps its own geometry.
void ShowOverMainWindow(QWidget* Report)
{
    if (!Report->isVisible())
        if (auto* main = dynamic_cast<QWidget*>(GetMainWindowIntf())) {
            const QRect r = main->geometry();
            // The geometry is the window's inside: its frame's title bar (as tall as the
            // main window's) goes above it, and all of it below the ribbon, whose buttons
            // stay in sight and take their clicks.
            int below = std::min(120, r.height() / 4);
            if (const QWidget* ribbon = main->findChild<QWidget*>(QStringLiteral("ribbonMain")); ribbon && ribbon->isVisible())
                below = ribbon->mapTo(main, QPoint(0, ribbon->height())).y();
            const int titleBar = std::max(0, main->geometry().top() - main->frameGeometry().top());
            // Only the top edge moves, so the report ends level with the main window. With a
            // height of 800, no ribbon and a title bar of 30, it starts 150 down and is 650 high;
            // the limit of half the height keeps room for it below a tall ribbon.
            Report->setGeometry(r.adjusted(0, std::min(below + titleBar, r.height() / 2), 0, 0));
        }
    // A minimised window is still "visible": asked for again it comes back at its size.
    if (Report->isMinimized()) Report->setWindowState(Report->windowState() & ~Qt::WindowMinimized);
    Report->show();
    Report->raise();
    Report->activateWindow();
}

}  // namespace kx
