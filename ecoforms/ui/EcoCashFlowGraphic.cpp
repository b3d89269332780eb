/*
 * Builds one chart with two step lines from the economy calculation's monthly list, shows it in
 * the window and draws it again for paper. GetData empties the window, runs the calculation,
 * creates the chart and fills it. The title lines are kept in FTitleLines, so ticking the check
 * box rebuilds the title alone. A double click or a chart edit stores a copy of series and titles
 * in TeeStream. Printing prefers that copy and otherwise takes one on the spot, while the axis
 * ranges come from the window's chart, which must therefore still exist.
 */
#include "ecoforms/ui/EcoCashFlowGraphic.h"

#include "document/KVMain.h"
#include "document/NeighbourServices.h"
#include "document/RepFormDataRegister.h"
#include "economy/EcoDataCalc.h"
#include "formula/ui/ChartUtils.h"
#include "formula/ui/KxChartView.h"
#include "platform/report/ReportCanvas.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "reports/ui/GenGraph.h"
#include "timeseries/ExtCondCalc.h"
#include "results/ui/TimeSeries.h"

#include <QtCharts/QChart>
#include <QtCore/QCoreApplication>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtGui/QPen>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

// Uses the form's class name as translation context, so the free functions here and the form's
// methods find their texts in the same place.
QString CashTr(const char* Text) { return QCoreApplication::translate("TEcoCashFlowGraphicfrm", Text); }

// Without a current alternative the name is empty, and the report header is built with that.
QString CashAlternativeName()
{
    TKVMain* alt = CurrentKVMain();
    return alt ? alt->GetName() : QString();
}

// The chart's title as Qt Charts draws two lines (an empty one keeps its height).
void SetChartTitleLines(TKxChart& Chart, const QStringList& Lines)
{
    // The title is set as HTML, so the lines are escaped first: a "<" or "&" in a text would
    // otherwise be read as markup.
    QStringList html;
    for (const QString& l : Lines) html << (l.isEmpty() ? QStringLiteral("&nbsp;") : l.toHtmlEscaped());
    QFont f = Chart.chart()->titleFont();
    f.setPointSize(12);
    Chart.chart()->setTitleFont(f);
    Chart.chart()->setTitle(html.join(QStringLiteral("<br>")));
}

// Shared by the window and the printed chart, so both draw a series with the same colour and pen
// width.
void PutSeries(TKxChart& Chart, const TCashFlowChartCopy::TSeries& S)
{
    TKxSeries* s = Chart.AddSeries(S.Title, S.Data, TKxSeries::skLine, S.Color);
    // A series without a line object keeps the looks AddSeries gave it.
    if (QLineSeries* line = s->Line()) {
        QPen pen = line->pen();
        pen.setColor(S.Color);
        pen.setWidthF(S.PenWidth);
        line->setPen(pen);
    }
}

}  // namespace

// Every path returns exactly two lines, so the title keeps its height when the check box is
// switched.
QStringList CashFlowTitleLines(const TCashFlowGraphicList& List, bool ShowPayback)
{
    QStringList lines{CashTr("Cash Account")};
    if (!ShowPayback) {
        lines << QString();
        return lines;
    }
    // Month index 0 stands for "not found" here, so it never appears as a time of 0 years and 0
    // months.
    const int32_t m = CalcPayBackIndex(List);
    if (m == 0) {
        lines << CashTr("Payback time not found");
    } else {
        // Splits the months into whole years and a rest: 30 gives 30 / 12 = 2 years and 30 - 24 =
        // 6 months.
        const int32_t y = m / 12;
        lines << CashTr("The investment is paid back after") + QLatin1Char(' ') + QString::number(y) + QLatin1Char(' ') +
                     CashTr("years and") + QLatin1Char(' ') + QString::number(m - 12 * y) + QLatin1Char(' ') +
                     CashTr("months");
    }
    return lines;
}

TEcoCashFlowGraphicfrm::TEcoCashFlowGraphicfrm(QWidget* Parent) : TTimeSeriesForm(Parent)
{
    setWindowTitle(CashTr("Cashflow"));
    setObjectName(QStringLiteral("EcoCashFlowGraphicfrm"));
    cxGroupBox2 = new QGroupBox(this);
    cxGroupBox2->setObjectName(QStringLiteral("cxGroupBox2"));
    auto* row = new QHBoxLayout(cxGroupBox2);
    row->setContentsMargins(6, 2, 6, 2);
    chkShowPaybackTime = new QCheckBox(CashTr("The project is a green field project.  Show Payback time"), cxGroupBox2);
    chkShowPaybackTime->setObjectName(QStringLiteral("chkShowPaybackTime"));
    // Connected to clicked, which only a user action emits: the setChecked(false) in GetData does
    // not run the handler.
    connect(chkShowPaybackTime, &QCheckBox::clicked, this, [this] { chkShowPaybackTimeClick(); });
    row->addWidget(chkShowPaybackTime);
    row->addStretch(1);
    imClose = new QToolButton(cxGroupBox2);
    imClose->setObjectName(QStringLiteral("imClose"));
    imClose->setText(QStringLiteral("X"));
    imClose->setToolTip(CashTr("Close"));
    imClose->setAutoRaise(true);
    connect(imClose, &QToolButton::clicked, this, [this] { imCloseClick(); });
    row->addWidget(imClose);
    // Index 1 puts the check box row below the first item of the base's layout. With another kind
    // of layout the row is not inserted.
    if (auto* root = qobject_cast<QVBoxLayout*>(layout())) root->insertWidget(1, cxGroupBox2);
    // One chart over the whole period, month by month: the base's window lengths, chart
    // types and scrolling through days have nothing to show here.
    SetGroupVisible(bgCalendar, false);
    SetGroupVisible(bgGraphType, false);
    ScrollBar1->setVisible(false);
    // The window prints itself (the picture in the upper half of a portrait page).
    bbuPrint->setVisible(true);
    connect(bbuPrint, &QAction::triggered, this, [this] { PrintReport(); });
    SetNeedCalculation(true);
}

TEcoCashFlowGraphicfrm::~TEcoCashFlowGraphicfrm() = default;

// The order matters: the base loads first, old charts go, the period and check box are set, and
// only then is the new chart built, because its title reads the check box.
void TEcoCashFlowGraphicfrm::GetData(bool FromNode, bool DoPrintNow)
{
    TTimeSeriesForm::GetData(FromNode, DoPrintNow);
    // A second showing without FreeData between starts from an empty window too.
    FreeCharts();
    ChartCount = 0;
    SetBeginEnd(CalcStart(), CalcEnd());
    chkShowPaybackTime->setChecked(false);
    // The payback row is offered for a single alternative only. With several it is hidden while
    // the box is unchecked, so the title's second line stays empty.
    cxGroupBox2->setVisible(KVMainList().Count() == 1);
    // Runs on success and on failure alike, so a chart that was already created still gets its
    // background and a repaint before an exception travels on.
    const auto finish = [this] {
        if (TKxChart* c = GetChart(0)) MakeChartBackTransparent(c);
        update();
    };
    try {
        TEconomyDataCalc* eco = GetEconomyDataCalc();
        // Must come before FillCashFlowChart, which only reads the monthly list and calculates
        // nothing itself.
        if (eco) eco->CalcKeyValueArrays();
        ChartCount = 1;
        // The values are in thousands, hence the "1000 " before the currency. Without an economy
        // object the title is just that prefix.
        TKxChart* chart =
            CreateCashFlowChart({QStringLiteral("1000 ") + (eco ? eco->GetCurrency() : QString())}, ChPanel, false);
        FillCashFlowChart(chart);
    } catch (...) {
        finish();
        throw;
    }
    finish();
    if (!FromNode) return;
    // The alternative's window stands over the main window's work area.
    ShowOverMainWindow(this);
}

// Dropping the stored copy together with the charts keeps a later print from showing the picture
// of data already released.
void TEcoCashFlowGraphicfrm::FreeData()
{
    TTimeSeriesForm::FreeData();
    ChartCount = 0;
    TeeStream.reset();
    // Without its chart the window has nothing to show (another report took over).
    hide();
}

// Only a chart made for ChPanel is put into the window's layout; for another parent the caller has
// to place it. An empty AxisTitles gives an empty left title.
TKxChart* TEcoCashFlowGraphicfrm::CreateCashFlowChart(const QStringList& AxisTitles, QWidget* Parent,
                                                      bool WhiteBackground)
{
    TKxChart* chart = AddOwnedChart(Parent);
    if (Parent == ChPanel) ChPanelLayout()->addWidget(chart);
    // The bottom-left title line of the base's charts stays empty.
    chart->Tag = 1;
    chart->ZoomEnabled = false;
    QChart* c = chart->chart();
    if (WhiteBackground) c->setBackgroundBrush(Qt::white);
    c->legend()->setAlignment(Qt::AlignBottom);
    c->legend()->setVisible(true);
    c->legend()->setBorderColor(Qt::transparent);
    c->legend()->setColor(WhiteBackground ? QColor(Qt::white) : c->backgroundBrush().color());
    c->setDropShadowEnabled(false);
    chart->SetLeftTitle(AxisTitles.value(0));
    chart->SetLeftAutomatic(true);
    chart->SetBottomDateTime(true);
    // The axis counts in days, so a step of 365 gives about one label a year.
    chart->SetBottomLabelFormat(QStringLiteral("yyyy"), 365);
    return chart;
}

// Without economy or period data both series are still added, but empty, so the chart keeps its
// legend entries.
void TEcoCashFlowGraphicfrm::FillCashFlowChart(TKxChart* Chart)
{
    if (!Chart) return;
    UpdateCashFlowTitle();
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    TExtCondCalc* ext = GetExtCondCalc();
    TCashFlowChartCopy::TSeries cash{CashTr("Cash Account"), {}, QColor(0, 128, 0), 2};
    TCashFlowChartCopy::TSeries debt{CashTr("Remaining debt"), {}, QColor(255, 0, 0), 1};
    if (eco && ext) {
        const TCashFlowGraphicList& list = eco->MCashFlowGraphicList();
        for (size_t j = 0; j < list.size(); ++j) {
            // Stairs: each month's value holds until the next month begins.
            const double x0 = ext->MonthNdxToTime(int32_t(j)), x1 = ext->MonthNdxToTime(int32_t(j) + 1);
            // Two points per month make the step. Values 5 and 8 in the first two months give (t0,
            // 5), (t1, 5), (t1, 8), (t2, 8), with the vertical jump at t1.
            cash.Data.Add(x0, list[j].CashAccounts);
            cash.Data.Add(x1, list[j].CashAccounts);
            debt.Data.Add(x0, list[j].RemainingDebt);
            debt.Data.Add(x1, list[j].RemainingDebt);
        }
    }
    PutSeries(*Chart, cash);
    PutSeries(*Chart, debt);
    double lo = 0, hi = 0;
    if (Chart->XRange(lo, hi)) Chart->SetBottomRange(lo, hi);
    if (Chart->YRange(lo, hi)) {
        Chart->SetLeftAutomatic(false);
        // Leaves 5 % headroom above the highest value: -200 to 800 becomes -200 to 850. A flat
        // line at 40 gets the range 40 to 41, since an axis needs some height.
        Chart->SetLeftRange(lo, hi > lo ? hi + (hi - lo) * 0.05 : lo + 1);
    }
    ApplySkinColorsToChart(Chart->chart());
}

// The lines are stored even when no chart exists yet. A missing economy object counts as an empty
// list.
void TEcoCashFlowGraphicfrm::UpdateCashFlowTitle()
{
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    FTitleLines = CashFlowTitleLines(eco ? eco->MCashFlowGraphicList() : TCashFlowGraphicList{},
                                     chkShowPaybackTime->isChecked());
    if (TKxChart* c = GetChart(0)) SetChartTitleLines(*c, FTitleLines);
}

// Only the title depends on the check box; series and axes stay as they are.
void TEcoCashFlowGraphicfrm::chkShowPaybackTimeClick()
{
    UpdateCashFlowTitle();
    update();
}

void TEcoCashFlowGraphicfrm::imCloseClick()
{
    QToolTip::hideText();
    close();
    if (IKVDataUIHandler* main = GetMainWindowIntf()) main->ShowGraphical(false);
}

// Shows the axis values under the mouse, not those of the nearest curve point. The text is filled
// in even outside the plot area, but CanShow is true only strictly inside its edges.
void TEcoCashFlowGraphicfrm::DoShowHint(TKxChart* Chart, const QPoint& Pos, QString& HintStr, bool& CanShow)
{
    CanShow = false;
    if (!Chart || Chart != GetChart(0) || Chart->SeriesCount() == 0) return;
    const QPointF v = Chart->ValueAt(Pos);
    HintStr = QStringLiteral("date:") + FormatDateTime(QStringLiteral(" dd/mm/yyyy "), v.x()) + QStringLiteral("\r\n") +
              Format(QStringLiteral("%s: %.2n"), {Chart->LeftTitle(), v.y()});
    const QRect r = Chart->PlotRect();
    CanShow = Pos.x() > r.left() && Pos.x() < r.right() && Pos.y() > r.top() && Pos.y() < r.bottom();
}

// The copy holds no pointer to the chart, so it can outlive it. Titles come from FTitleLines,
// because the chart itself holds them joined into one HTML string.
TCashFlowChartCopy TEcoCashFlowGraphicfrm::CopyOfChart() const
{
    TCashFlowChartCopy copy;
    TKxChart* c = GetChart(0);
    if (!c) return copy;
    for (int32_t i = 0; i < c->SeriesCount(); ++i) {
        const TKxSeries* s = c->Series(i);
        const double width = s->Line() ? s->Line()->pen().widthF() : 1;
        copy.Series.push_back({s->Title(), s->Data(), s->Color(), width});
    }
    copy.TitleLines = FTitleLines;
    copy.LeftTitle = c->LeftTitle();
    return copy;
}

void TEcoCashFlowGraphicfrm::ChartDblClick(TKxChart* Chart)
{
    TTimeSeriesForm::ChartDblClick(Chart);
    TeeStream = std::make_unique<TCashFlowChartCopy>(CopyOfChart());
}

void TEcoCashFlowGraphicfrm::ChartEdited(TKxChart*)
{
    // The editor opens after the double click took its copy: what it changed is what
    // the user wants printed.
    TeeStream = std::make_unique<TCashFlowChartCopy>(CopyOfChart());
}

// Prepares the header, then stops if there is no chart or printing is not confirmed. The drawing
// itself happens in ReportRowPrint, called through the row event.
void TEcoCashFlowGraphicfrm::PrintReport()
{
    TTimeSeriesForm::PrintReport();
    FReportTitle = ReportHeader(CashTr("Cash flow, graphic"), CashAlternativeName());
    if (!GetChart(0) || !OkToPrint()) return;
    ExecutePrintedReport(FReportTitle, RowPrintEvent(), poPortrait, nullptr, true);
}

void TEcoCashFlowGraphicfrm::ReportRowPrint(TReportCanvas& C, TReportShell& ReportShell, bool& Valid)
{
    TTimeSeriesForm::ReportRowPrint(C, ReportShell, Valid);
    C.RestoreFont(3);
    // Set before the first return, so every way out leaves it false.
    Valid = false;
    TKxChart* src = GetChart(0);
    if (!src) return;
    // Full width, half height: a section of 190 by 270 gives a picture of 190 by 135.
    const QRectF rect(C.SectionLeft(), C.SectionTop(), C.SectionWidth(), C.SectionHeight() / 2);
    try {
        TGenGraphForm form;
        TKxChart* c = form.Chart1;
        // Works on a copy in a temporary form, so printing leaves the window's chart untouched.
        const TCashFlowChartCopy copy = TeeStream ? *TeeStream : CopyOfChart();
        for (const TCashFlowChartCopy::TSeries& s : copy.Series) PutSeries(*c, s);
        SetChartTitleLines(*c, copy.TitleLines);
        c->SetLeftTitle(copy.LeftTitle);
        // The axes as the window shows them now.
        c->SetLeftAutomatic(false);
        c->SetLeftRange(src->LeftMin(), src->LeftMax());
        c->SetBottomDateTime(true);
        c->SetBottomLabelFormat(src->BottomLabelFormat(), src->BottomIncrement());
        c->SetBottomRange(src->BottomMin(), src->BottomMax());
        form.PrintGraph(C, rect.left(), rect.top(), rect.right(), rect.bottom(), false);
        // Reached only after a successful print; if drawing throws, the rectangle of the previous
        // one remains.
        LastPrintRect = form.LastRect;
    } catch (const std::exception&) {
        // The page goes without the picture.
    }
}

void RegisterEcoCashFlowGraphic()
{
    // The name must match the one in UnregisterEcoCashFlowGraphic, or the entry would stay
    // registered.
    RegisterReportFormClass(QStringLiteral("TEcoCashFlowGraphicfrm"), [] { return std::make_unique<TEcoCashFlowGraphicfrm>(); });
}

void UnregisterEcoCashFlowGraphic()
{
    UnregisterReportFormClass(QStringLiteral("TEcoCashFlowGraphicfrm"));
}

}  // namespace kx
