/*
 * Draws a result definition as one chart in a small widget and prints the same chart into a
 * report. The Show methods take the graph type from the definition and hand over to
 * BuildResultChart, which replaces the view's chart and refills the lists of categories, names and
 * values that the mouse hint reads later. The type held in MyGraphtype decides between bars over
 * categories, monthly stairs over time and a percent curve, so it has to be set before building.
 * PrintGraphResult builds the chart in a temporary form that is not put on screen, lets Qt lay it
 * out and records it as a picture. Building can change the definition passed in, as default sizes
 * and the legend switch are written back to it.
 */
#include "results/ui/GraphicResultFrm.h"

#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>
#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtGui/QHelpEvent>
#include <QtGui/QPainter>
#include <QtGui/QPicture>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "formula/ui/ChartUtils.h"
#include "platform/report/ReportCanvas.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/RtlMath.h"
#include "timeseries/ExtCondCalc.h"

namespace kx {

namespace {

QDateTime ToQDateTime(TDateTime T)
{
    // The axis shows local time: the value's fields as a local time (adding the days to a
    // local 1899 base would carry that year's zone offset, minutes off today's).
    return DateTimeToLocalQDateTime(T);
}

// Changes only the size: the axis's present font is copied first, so family and weight stay.
void SetFontSize(QAbstractAxis* A, int Size)
{
    QFont f = A->labelsFont();
    f.setPointSize(Size);
    A->setLabelsFont(f);
}

}  // namespace

// Builds the nested layouts form, group box, chart view without margins, so the chart fills the
// form. The child widgets belong to their Qt parents.
TGraphicResultForm::TGraphicResultForm(QWidget* Parent) : QWidget(Parent)
{
    setWindowTitle(QStringLiteral("GraphicResultForm"));
    resize(480, 320);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    chPanel = new QGroupBox(this);
    chPanel->setObjectName(QStringLiteral("chPanel"));
    auto* l = new QVBoxLayout(chPanel);
    l->setContentsMargins(0, 0, 0, 0);
    root->addWidget(chPanel);
    Chart1 = new QChartView(chPanel);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setRenderHint(QPainter::Antialiasing);
    l->addWidget(Chart1);
    // A scroll area's viewport gets the mouse events itself, so a filter on the view alone would
    // miss the double click; eventFilter handles tooltips from either of the two.
    Chart1->viewport()->installEventFilter(this);
    Chart1->installEventFilter(this);
}

TGraphicResultForm::~TGraphicResultForm() = default;

std::unique_ptr<TGraphResultDefine> TGraphicResultForm::SampleDefinition()
{
    auto d = std::make_unique<TGraphResultDefine>();
    TGraphDataSpec& g = *d->FGraphDataSpec;
    g.FGraphName = QStringLiteral("HeatProduction");
    g.FyAxisUnit = QStringLiteral("MWh");
    g.FColNameList = {QStringLiteral("Refererence"), QStringLiteral("Alt1"), QStringLiteral("Alt2"), QStringLiteral("Alt3")};
    for (const char* name : {"Motor1", "Motor2", "Boiler"}) {
        g.FSeriesNameList << QString::fromLatin1(name);
        g.FSeriesDataList.push_back({5, 6, 7, 8});
    }
    d->FGraphVisualSpec->FWidth = kGraphDefaultWidth;
    d->FGraphVisualSpec->FHeight = kGraphDefaultHeight;
    d->FGraphVisualSpec->FLeftPos = kGraphDefaultLeftPos;
    return d;
}

// Shows the form inside Parent, or as a frameless window of its own when Parent is null. A null
// ADefine keeps the graph type already set and draws the sample data.
void TGraphicResultForm::ShowGraphicResult(TGraphResultDefine* ADefine, QWidget* Parent)
{
    if (ADefine) MyGraphtype = ADefine->FGraphVisualSpec->FGraphType;
    // A window shown again in the same parent (an editor's preview after each entry)
    // stays where it is in the parent's layout.
    if (Parent) {
        if (parentWidget() != Parent) setParent(Parent);
        if (Parent->layout() && Parent->layout()->indexOf(this) < 0) Parent->layout()->addWidget(this);
    }
    BuildResultChart(ADefine);
    chPanel->setFlat(true);
    // Changing window flags or the parent hides a widget in Qt, so show() has to come after both.
    setWindowFlag(Qt::FramelessWindowHint, Parent == nullptr);
    show();
}

// Same path as ShowGraphicResult: whether bars are stacked depends on the definition's graph type,
// not on which of these methods is called.
void TGraphicResultForm::ShowStackedGraphicResult(TGraphResultDefine* ADefine, QWidget* Parent)
{
    ShowGraphicResult(ADefine, Parent);
}

void TGraphicResultForm::ShowLineSeriesGraphicResult(TGraphResultDefine* ADefine, QWidget* Parent)
{
    ShowGraphicResult(ADefine, Parent);
}

// Builds a new chart from ADefine according to MyGraphtype; the type inside the definition is not
// read here, so a caller must copy it over first. ADefine is used only during the call, since what
// the hint needs is copied into the form.
void TGraphicResultForm::BuildResultChart(TGraphResultDefine* ADefine)
{
    // Declared outside the if block because ADefine, vis and data point into the sample until the
    // end of the method.
    std::unique_ptr<TGraphResultDefine> sample;
    if (!ADefine) {
        sample = SampleDefinition();
        ADefine = sample.get();
    }
    TGraphVisSpec& vis = *ADefine->FGraphVisualSpec;
    const TGraphDataSpec& data = *ADefine->FGraphDataSpec;
    // The defaults are written into the caller's definition, not into a copy. PrintGraphResult
    // relies on this when it reads width, height and left position after building.
    if (vis.FUseDefault) {
        vis.FWidth = kGraphDefaultWidth;
        vis.FHeight = kGraphDefaultHeight;
        vis.FLeftPos = kGraphDefaultLeftPos;
    }
    auto* chart = new QChart();
    // The destructor makes the view visible when the method is left, on whichever path that
    // happens.
    struct TVisible {
        QChartView* V;
        ~TVisible() { V->setVisible(true); }
    } visible{Chart1};
    // setChart gives the new chart to the view but releases the old one to the caller, so it must
    // be deleted here or each rebuild would leak a chart. Its series and axes go with it.
    QChart* old = Chart1->chart();
    Chart1->setChart(chart);
    delete old;
    chart->setTitle(data.FGraphName);
    chart->setTitleBrush(Qt::black);
    QFont tf = chart->titleFont();
    tf.setPointSize(8);
    chart->setTitleFont(tf);
    chart->setDropShadowEnabled(false);
    KeepChartTextsWhole(chart);
    // Emptied before refilling, so that a hint cannot mix the former chart's values with the new
    // ones. The time branch refills names and values but no categories, and the percent curve
    // leaves the three lists empty.
    FCategories.clear();
    FSeriesNames.clear();
    FSeriesValues.clear();

    auto* valueAxis = new QValueAxis(chart);
    valueAxis->setTitleText(data.FyAxisUnit);
    chart->addAxis(valueAxis, Qt::AlignLeft);
    // The range starts at zero on both ends, so the value axis includes zero even if the values
    // are, say, 50 to 60. Infinite and NaN values do not widen it.
    double lo = 0, hi = 0;
    const auto widen = [&](double v) {
        if (std::isfinite(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    };
    QAbstractAxis* xAxis = nullptr;
    if (MyGraphtype == gtBarSeriesStacked || MyGraphtype == gtBarSeries) {
        QAbstractBarSeries* bars = MyGraphtype == gtBarSeriesStacked ? static_cast<QAbstractBarSeries*>(new QStackedBarSeries(chart))
                                                                     : static_cast<QAbstractBarSeries*>(new QBarSeries(chart));
        // Running sums per column, positive and negative apart, because stacked bars grow away
        // from zero in both directions. A column with 5, -2 and 3 reaches from -2 to 8, while a
        // plain sum would give 6 and cut the stack off.
        std::vector<double> stackedTop(size_t(data.FColNameList.size()), 0.0), stackedLow(stackedTop);
        for (qsizetype i = 0; i < data.FSeriesNameList.size(); ++i) {
            auto* set = new QBarSet(data.FSeriesNameList[i]);
            // A series name without a data row gets an empty row and is still listed, so names and
            // values keep the same index.
            const std::vector<double> values =
                size_t(i) < data.FSeriesDataList.size() ? data.FSeriesDataList[size_t(i)] : std::vector<double>();
            for (qsizetype k = 0; k < data.FColNameList.size(); ++k) {
                // A short row is filled up with zeros so that each set has one bar per column;
                // values beyond the last column are not drawn.
                const double v = size_t(k) < values.size() ? values[size_t(k)] : 0.0;
                *set << v;
                if (MyGraphtype == gtBarSeriesStacked) {
                    (v >= 0 ? stackedTop : stackedLow)[size_t(k)] += v;
                    widen(stackedTop[size_t(k)]);
                    widen(stackedLow[size_t(k)]);
                } else
                    widen(v);
            }
            bars->append(set);
            FSeriesNames << data.FSeriesNameList[i];
            // The row is kept unpadded, which lets the hint tell a missing value from a real zero.
            FSeriesValues.push_back(values);
        }
        bars->setLabelsVisible(false);
        chart->addSeries(bars);
        auto* cats = new QBarCategoryAxis(chart);
        cats->append(data.FColNameList);
        FCategories = data.FColNameList;
        chart->addAxis(cats, Qt::AlignBottom);
        // An axis can be attached only after both it and the series have been added to the chart.
        bars->attachAxis(cats);
        bars->attachAxis(valueAxis);
        xAxis = cats;
        // Some room above the highest bar, and ticks at round amounts.
        ApplyRoundAxisScale(valueAxis, lo, hi > lo ? hi + (hi - lo) * 0.05 : lo + 1);
    } else {
        if (MyGraphtype == gtLineSeriesXTime) {
            auto* dates = new QDateTimeAxis(chart);
            dates->setFormat(QStringLiteral("yyyy"));
            chart->addAxis(dates, Qt::AlignBottom);
            xAxis = dates;
            TExtCondCalc* ext = GetExtCondCalc();
            // Without external conditions the months count from day zero of TDateTime. The values
            // themselves are drawn the same way; only the dates on the axis differ.
            const TDateTime start = ext ? ext->CalcStartTime() : 0;
            double x0 = 0, x1 = 0;
            bool any = false;
            for (qsizetype i = 0; i < data.FSeriesNameList.size(); ++i) {
                auto* line = new QLineSeries(chart);
                line->setName(data.FSeriesNameList[i]);
                const std::vector<double> values =
                    size_t(i) < data.FSeriesDataList.size() ? data.FSeriesDataList[size_t(i)] : std::vector<double>();
                for (size_t k = 0; k < values.size(); ++k) {
                    // Month k lies k calendar months after the start, so the steps follow the real
                    // month lengths. Values 5, 7, 6 from January on give the points Jan 5, Feb 5,
                    // Feb 7, Mar 7, Mar 6 and finally Apr 6.
                    const double x = double(ToQDateTime(IncMonth(start, int(k))).toMSecsSinceEpoch());
                    // Stairs: each month's value holds until the next month.
                    if (k > 0) line->append(x, values[k - 1]);
                    line->append(x, values[k]);
                    widen(values[k]);
                    x0 = any ? std::min(x0, x) : x;
                    x1 = any ? std::max(x1, x) : x;
                    any = true;
                }
                // The last month's stair runs to the month's end like the others.
                if (!values.empty()) {
                    const double end = double(ToQDateTime(IncMonth(start, int(values.size()))).toMSecsSinceEpoch());
                    line->append(end, values.back());
                    x1 = std::max(x1, end);
                }
                chart->addSeries(line);
                line->attachAxis(dates);
                line->attachAxis(valueAxis);
                FSeriesNames << data.FSeriesNameList[i];
                FSeriesValues.push_back(values);
            }
            // Without a single point x0 and x1 are still zero and would set a meaningless range.
            if (any) {
                const QDateTime a = QDateTime::fromMSecsSinceEpoch(qint64(x0)), b = QDateTime::fromMSecsSinceEpoch(qint64(x1));
                dates->setRange(a, b);
                // One tick per year boundary spanned plus one, but at least two: January 2021 to
                // January 2024 gives 4, and a period within one year gives 2.
                dates->setTickCount(std::max(2, int(b.date().year() - a.date().year()) + 1));
            }
            // As with the bars, 5 % of the span is added on top: 0 to 200 asks for 210. If no
            // value leaves zero, the range becomes 0 to 1 so that it is not empty.
            ApplyRoundAxisScale(valueAxis, lo, hi > lo ? hi + (hi - lo) * 0.05 : lo + 1);
        } else {
            auto* xs = new QValueAxis(chart);
            xs->setLabelFormat(QStringLiteral("%.0f%%"));
            xs->setTitleText(data.FyAxisUnit);
            chart->addAxis(xs, Qt::AlignBottom);
            xAxis = xs;
            chPanel->setFlat(true);
            auto* line = new QLineSeries(chart);
            line->setName(data.FSeriesNameList.value(0));
            double xlo = 0, xhi = 0;
            // The first row holds the x values and the second the y values. With fewer than two
            // rows the curve stays empty, and an x without a y is drawn at 0.
            if (data.FSeriesDataMat.size() >= 2)
                for (size_t k = 0; k < data.FSeriesDataMat[0].size(); ++k) {
                    const double x = data.FSeriesDataMat[0][k];
                    const double y = k < data.FSeriesDataMat[1].size() ? data.FSeriesDataMat[1][k] : 0.0;
                    line->append(x, y);
                    widen(y);
                    xlo = std::min(xlo, x);
                    xhi = std::max(xhi, x);
                }
            chart->addSeries(line);
            line->attachAxis(xs);
            line->attachAxis(valueAxis);
            // Loads are percent: the axis spans 0 to 100 % at least, so that an empty
            // curve does not label a range of one percent.
            xs->setRange(xlo, std::max(xhi, 100.0));
            valueAxis->setLabelFormat(QStringLiteral("%.0f%%"));
            valueAxis->setTitleText(QString());
            // The upper end is fixed at 100 %; only the lower end follows the data, when a value
            // is negative.
            valueAxis->setRange(std::min(0.0, lo), 100);
            SetFontSize(xs, 7);
            SetFontSize(valueAxis, 7);
            // This too is written into the caller's definition and takes effect at the legend code
            // below.
            vis.FShowLegend = false;
        }
    }
    // The zero line on the value axis.
    auto* zeroX = new QValueAxis(chart);
    zeroX->setRange(0, 1);
    zeroX->setVisible(false);
    chart->addAxis(zeroX, Qt::AlignTop);
    auto* zero = new QLineSeries(chart);
    zero->setObjectName(QStringLiteral("ChartTool1"));
    zero->append(0, 0);
    zero->append(1, 0);
    zero->setPen(QPen(Qt::black, 2));
    chart->addSeries(zero);
    zero->attachAxis(zeroX);
    zero->attachAxis(valueAxis);
    (void)xAxis;

    QLegend* legend = chart->legend();
    legend->setVisible(vis.FShowLegend);
    if (vis.FShowLegend) {
        legend->setAlignment(Qt::AlignBottom);
        legend->setBorderColor(Qt::transparent);
    }
    // The zero line is a series to Qt and would otherwise appear in the legend with an entry of
    // its own.
    for (QLegendMarker* m : legend->markers(zero)) m->setVisible(false);
}

// Gives the hint for the bar types; Pos is in the coordinates of Chart1. HintStr is written only
// when the result is true.
bool TGraphicResultForm::ChartShowHint(const QPoint& Pos, QString& HintStr) const
{
    if (MyGraphtype == gtLineSeriesXTime || MyGraphtype == gtLineSeriesXValue) return false;
    QChart* c = Chart1->chart();
    const QRectF plot = c->plotArea();
    const QPointF scene = Chart1->mapToScene(Pos);
    const QPointF at = c->mapFromScene(scene);
    if (!(at.x() > plot.left() && at.x() < plot.right() && at.y() > plot.top() && at.y() < plot.bottom())) return false;
    if (FCategories.isEmpty()) return false;
    // The plot is divided into equally wide slots, one per category. With 4 categories on a plot
    // 400 wide, a mouse 210 from the left edge gives 2.1 and so index 2. The clamp keeps rounding
    // at the right edge from reaching past the last one.
    const int k = std::clamp(int((at.x() - plot.left()) / plot.width() * FCategories.size()), 0, int(FCategories.size()) - 1);
    // The bars of category k, and whether the mouse is over one of them.
    bool over = false;
    // Must follow the same rule as the drawing: sums by sign for stacked bars, highest and lowest
    // value for bars side by side. Both start at zero, where the bars start.
    double top = 0, low = 0;
    for (size_t i = 0; i < FSeriesValues.size(); ++i) {
        const double v = size_t(k) < FSeriesValues[i].size() ? FSeriesValues[i][size_t(k)] : 0.0;
        if (MyGraphtype == gtBarSeriesStacked)
            (v >= 0 ? top : low) += v;
        else {
            top = std::max(top, v);
            low = std::min(low, v);
        }
    }
    // The first series is the bar series, so the y value comes back in units of the value axis and
    // can be compared with top and low.
    const QPointF value = c->mapToValue(at, c->series().isEmpty() ? nullptr : c->series().front());
    over = value.y() <= top && value.y() >= low;
    if (!over) return false;
    HintStr = FCategories[k];
    for (size_t i = 0; i < FSeriesValues.size(); ++i) {
        // A series without a value for this category is left out of the hint, although its bar was
        // drawn as zero.
        if (size_t(k) >= FSeriesValues[i].size()) continue;
        HintStr += QLatin1Char('\n') + FSeriesNames.value(qsizetype(i)) +
                   Format(": %.2n", {FSeriesValues[i][size_t(k)]});
    }
    return true;
}

bool TGraphicResultForm::eventFilter(QObject* Watched, QEvent* e)
{
    if (e->type() == QEvent::ToolTip && (Watched == Chart1 || Watched == Chart1->viewport())) {
        auto* he = static_cast<QHelpEvent*>(e);
        QString hint;
        // The event may come from the view or its viewport, so the position is taken from the
        // global one instead of the watched widget's own.
        const QPoint pos = Chart1->mapFromGlobal(he->globalPos());
        if (ChartShowHint(pos, hint))
            QToolTip::showText(he->globalPos(), hint, Chart1, Chart1->rect(), 10000);
        else
            QToolTip::hideText();
        // The tooltip event is consumed on a miss as well, so that no other tooltip handling
        // follows. The double click below is passed on after its handler.
        return true;
    }
    if (e->type() == QEvent::MouseButtonDblClick && Watched == Chart1->viewport()) Chart1DblClick();
    return QWidget::eventFilter(Watched, e);
}

void TGraphicResultForm::Chart1DblClick()
{
    // The chart editor works on the program's time-series charts; this small chart keeps
    // its definition's look.
}

void TGraphicResultForm::FormResize()
{
    Chart1->resize(chPanel->size());
    update();
}

void TGraphicResultForm::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    FormResize();
}

// Prints the graph at the report's current vertical position. With a null ADefine the sample is
// printed in the form's initial graph type.
void PrintGraphResult(TReportCanvas& ReportPrinter, TGraphResultDefine* ADefine)
{
    TGraphicResultForm graph;
    // show() then does its usual layout work without a window appearing on the screen.
    graph.setAttribute(Qt::WA_DontShowOnScreen);
    if (ADefine) graph.MyGraphtype = ADefine->FGraphVisualSpec->FGraphType;
    graph.BuildResultChart(ADefine);
    // Copied only after building, when default sizes and the legend switch have been settled. For
    // the sample, the copy is complete before the temporary definition is destroyed.
    const TGraphVisSpec vis = ADefine ? *ADefine->FGraphVisualSpec : *TGraphicResultForm::SampleDefinition()->FGraphVisualSpec;
    const double left = ReportPrinter.SectionLeft() + vis.FLeftPos;
    const QRectF rect(QPointF(left, ReportPrinter.YPos()), QPointF(left + vis.FWidth, ReportPrinter.YPos() + vis.FHeight));
    // Paper look: white, no bevel, small bottom labels.
    QChart* c = graph.Chart1->chart();
    c->setBackgroundBrush(Qt::white);
    c->setBackgroundRoundness(0);
    c->legend()->setColor(Qt::white);
    for (QAbstractAxis* a : c->axes(Qt::Horizontal)) SetFontSize(a, 5);
    // On paper every label is read whole: no tick, category or legend text is cut to
    // "...". A graph of a few centimetres (the comparisons' bar graphs) gets fonts that
    // fit it; wider ones keep theirs.
    const bool small = vis.FWidth < 120;
    for (QAbstractAxis* a : c->axes()) {
        a->setTruncateLabels(false);
        if (!small) continue;
        SetFontSize(a, 5);
        QFont title = a->titleFont();
        title.setPointSize(6);
        a->setTitleFont(title);
    }
    if (small) {
        QFont f = c->legend()->font();
        f.setPointSize(5);
        c->legend()->setFont(f);
    }
    // The chart's pixels at the screen's 96 dpi, as the report graphs print.
    const int w = int(Round(rect.width() / 25.4 * 96 * 1.05)), h = int(Round(rect.height() / 25.4 * 96 * 1.05));
    graph.resize(w, h);
    graph.show();
    graph.Chart1->resize(w, h);
    c->resize(w, h);
    // Axes, labels and legend get their final places through posted events, so these must run
    // before the scene is rendered, or the picture could show the layout of the former size. User
    // input is held back meanwhile, but timers and other events can run here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // A QPicture records the drawing commands instead of pixels, so lines and text stay sharp when
    // scaled for the printer.
    QPicture picture;
    QPainter p(&picture);
    c->scene()->render(&p, QRectF(0, 0, w, h), QRectF(0, 0, w, h));
    // The recording is complete only once the painter has ended. The bounds are then set to the
    // full chart area, so they do not depend on how far the drawing itself reached.
    p.end();
    picture.setBoundingRect(QRect(0, 0, w, h));
    ReportPrinter.DrawPicture(rect, picture);
    // Without this flag the report position stays where it was, so a further graph with another
    // left position can be placed beside this one.
    if (vis.FShiftYPos) {
        ReportPrinter.SetYPos(rect.bottom());
        ReportPrinter.NewLine();
    }
}

}  // namespace kx
