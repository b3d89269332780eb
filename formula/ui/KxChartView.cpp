/*
 * Shows one Qt chart of time or number series and keeps what is drawn in step with the visible
 * range and the window's size. Each series holds its full points; its Qt line receives a thinned
 * copy for the current bottom range and plot width. A change of the bottom range or a resize
 * therefore relabels the bottom axis, refills the lines and moves the cursor line. Legend clicks
 * switch series on and off. A zoom drag leaves the range alone and reports the wanted one by
 * signal; SetBottomRange applies a range.
 */
#include "formula/ui/KxChartView.h"

#include "formula/KVCPersistent.h"
#include "formula/ui/ChartUtils.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"

#include <QtCharts/QAreaSeries>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtGui/QFontMetricsF>
#include <QtGui/QMouseEvent>
#include <QtGui/QPen>
#include <QtWidgets/QGraphicsLineItem>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRubberBand>

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

QColor FromBGR(uint32_t c)
{
    return QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff));
}

// A step of about Span / Wanted rounded to 1, 2 or 5 times a power of ten.
double NiceStep(double Span, int Wanted)
{
    // A zero, negative or NaN span gives no usable logarithm. Otherwise the step is rounded up: 37
    // in 5 parts is 7.4 and gives 10, 12 in 5 parts is 2.4 and gives 5.
    if (!(Span > 0)) return 1;
    const double raw = Span / Wanted;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * p) return m * p;
    return 10 * p;
}

}  // namespace

void TKxSeries::SetTitle(const QString& Value)
{
    FTitle = Value;
    if (FLine) FLine->setName(Value);
    if (FArea) FArea->setName(Value);
    UpdateLegendMarker();
}

// Derives the marker's visibility, font and label from the series' state, so setters call it after
// their change. For a bar the legend knows the area, not the line under it.
void TKxSeries::UpdateLegendMarker()
{
    if (!FChart || !FChart->chart()->legend()) return;
    QAbstractSeries* s = FArea ? static_cast<QAbstractSeries*>(FArea) : FLine;
    for (QLegendMarker* m : FChart->chart()->legend()->markers(s)) {
        // Qt hides the marker along with a hidden series. Showing it again here lets a
        // switched-off series be clicked back on.
        m->setVisible(FShowInLegend);
        // a switched-off series stays in the legend, drawn faint
        QFont f = m->font();
        f.setStrikeOut(!FActive);
        m->setFont(f);
        const QString box = !FChart->LegendCheckBoxes() ? QString()
                            : FActive                  ? QStringLiteral("\u2611 ")
                                                       : QStringLiteral("\u2610 ");
        m->setLabel(box + FTitle);
    }
}

void TKxSeries::SetShowInLegend(bool Value)
{
    FShowInLegend = Value;
    UpdateLegendMarker();
}

void TKxSeries::SetActive(bool Value)
{
    if (FActive == Value) return;
    FActive = Value;
    if (FLine && !FArea) FLine->setVisible(Value);
    if (FArea) FArea->setVisible(Value);
    UpdateLegendMarker();
    if (OnActiveChanged) OnActiveChanged(Value);
}

QColor TKxSeries::Color() const
{
    if (FArea) return FArea->color();
    return FLine ? FLine->color() : QColor();
}

void TKxSeries::SetColor(const QColor& Value)
{
    if (FArea) {
        FArea->setColor(Value);
        FArea->setBorderColor(Value);
    } else if (FLine)
        FLine->setColor(Value);
}

TKxChart::TKxChart(QWidget* Parent) : QChartView(new QChart(), Parent)
{
    setRenderHint(QPainter::Antialiasing, false);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    QChart* c = chart();
    c->legend()->setAlignment(Qt::AlignBottom);
    c->setAnimationOptions(QChart::NoAnimation);
    FLeft = new QValueAxis(c);
    FBottom = new QCategoryAxis(c);
    FBottom->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    c->addAxis(FBottom, Qt::AlignBottom);
    c->addAxis(FLeft, Qt::AlignLeft);
    FLeft->setRange(0, 1);
    FTitle = new QLabel(viewport());
    FTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    FTitle->hide();
    RelabelBottom();
    connect(c, &QChart::plotAreaChanged, this, [this] { FitValueAxes(); });
}

void TKxChart::FitValueAxes()
{
    // New ticks or fonts can move the plot area, whose signal leads back here; the flag ends that
    // recursion.
    if (FFitting) return;
    FFitting = true;
    const double height = chart()->plotArea().height();
    for (QValueAxis* axis : {FLeft, FRightAxis}) {
        if (!axis || height < 1) continue;
        // Each label needs its own line of text with a little air around it.
        const QFontMetricsF labels(axis->labelsFont());
        // With labels 14 high each needs 22 pixels: a plot of 50 gets 50 / 22 = 2, plus 1, so 3
        // ticks, and one of 200 is held to 5.
        const int ticks = std::clamp(int(height / (labels.height() + 8)) + 1, 2, 5);
        if (axis->tickType() == QValueAxis::TicksFixed && axis->tickCount() != ticks) axis->setTickCount(ticks);
    }
    // Titles and legend entries whole, as on every chart.
    FitChartTexts(chart());
    FFitting = false;
}

TKxChart::~TKxChart() = default;

void TKxChart::SetLegendCheckBoxes(bool Value)
{
    FLegendCheckBoxes = Value;
    for (const auto& s : FSeries) s->UpdateLegendMarker();
}

// Wraps Data in a Qt series, attaches it to the axes and draws it. The chart owns the returned
// series, which lives until RemoveAllSeries or the chart's end. A series without a title stays out
// of the legend and keeps its colour; so does a titled one when all 21 palette colours are taken.
TKxSeries* TKxChart::AddSeries(const QString& Title, TChartSeriesData Data, TKxSeries::TKind Kind, const QColor& Color,
                               bool OnRightAxis)
{
    auto s = std::make_unique<TKxSeries>();
    s->FChart = this;
    s->FKind = Kind;
    s->FTitle = Title;
    s->FData = std::move(Data);
    s->FShowInLegend = !Title.isEmpty();
    s->FRight = OnRightAxis;
    // Series in the legend keep apart: a colour that another legend series of this chart
    // already has (or one the eye cannot tell from it) gives way to the first palette
    // colour none of them is near.
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 60;
    };
    const auto taken = [&](const QColor& c) {
        return std::any_of(FSeries.begin(), FSeries.end(),
                           [&](const auto& o) { return o->FShowInLegend && near(o->Color(), c); });
    };
    QColor color = Color.isValid() ? Color : FromBGR(DefaultSeriesColor(int32_t(FSeries.size())));
    if (!Title.isEmpty() && taken(color))
        for (int32_t k = 0; k < 21; ++k)
            if (const QColor c = FromBGR(DefaultSeriesColor(k)); !taken(c)) {
                color = c;
                break;
            }
    s->FLine = new QLineSeries(chart());
    if (Kind == TKxSeries::skBar) {
        // Only the area joins the chart; RefreshPoints still fills the line, which forms its upper
        // edge.
        s->FArea = new QAreaSeries(s->FLine);
        s->FArea->setName(Title);
        chart()->addSeries(s->FArea);
    } else {
        s->FLine->setName(Title);
        chart()->addSeries(s->FLine);
    }
    // The pointer stays valid through the move and later growth of FSeries, because the vector
    // holds the unique_ptr and not the series itself; the click handler below relies on it.
    TKxSeries* raw = s.get();
    FSeries.push_back(std::move(s));
    raw->SetColor(color);
    AttachToAxes(*raw);
    QAbstractSeries* qs = raw->FArea ? static_cast<QAbstractSeries*>(raw->FArea) : raw->FLine;
    for (QLegendMarker* m : chart()->legend()->markers(qs))
        connect(m, &QLegendMarker::clicked, this, [raw] { raw->SetActive(!raw->Active()); });
    raw->UpdateLegendMarker();
    UpdateLeftAuto();
    RefreshPoints();
    return raw;
}

void TKxChart::AttachToAxes(TKxSeries& S)
{
    QAbstractSeries* qs = S.FArea ? static_cast<QAbstractSeries*>(S.FArea) : S.FLine;
    qs->attachAxis(FBottom);
    qs->attachAxis(S.FRight ? RightAxis() : FLeft);
}

// The series are made anew here, so a colour may change to keep the legend apart, and pointers to
// Other's series are dead afterwards.
void TKxChart::TakeSeriesFrom(TKxChart& Other)
{
    for (auto& s : Other.FSeries) {
        TKxSeries* added = AddSeries(s->FTitle, s->FData, s->FKind, s->Color(), s->FRight);
        added->Tag = s->Tag;
        added->SetActive(s->FActive);
    }
    Other.RemoveAllSeries();
}

void TKxChart::RemoveAllSeries()
{
    // The Qt series leave the chart first, while the TKxSeries that point to them still exist.
    chart()->removeAllSeries();
    FSeries.clear();
}

QValueAxis* TKxChart::RightAxis()
{
    if (!FRightAxis) {
        FRightAxis = new QValueAxis(chart());
        chart()->addAxis(FRightAxis, Qt::AlignRight);
    }
    return FRightAxis;
}

// Fitting may have put a changed text on the axis. While the axis still shows the text noted as
// kxShownTitle, the plain title is returned; a title set since then is returned as it is.
QString TKxChart::LeftTitle() const
{
    return FLeft->titleText() == FLeft->property("kxShownTitle").toString() ? FLeft->property("kxPlainTitle").toString()
                                                                            : FLeft->titleText();
}

void TKxChart::SetLeftTitle(const QString& Value)
{
    FLeft->setTitleText(Value);
    FitValueAxes();
}

// Reads only the first and last x of each series, which relies on ascending points. Switched-off
// series count too. Min and Max stay as they were when there are no points.
bool TKxChart::XRange(double& Min, double& Max) const
{
    bool any = false;
    for (const auto& s : FSeries) {
        if (s->FData.Empty()) continue;
        const double lo = s->FData.X.front(), hi = s->FData.X.back();
        Min = any ? std::min(Min, lo) : lo;
        Max = any ? std::max(Max, hi) : hi;
        any = true;
    }
    return any;
}

bool TKxChart::YRange(double& Min, double& Max, bool RightAxis) const
{
    bool any = false;
    for (const auto& s : FSeries) {
        if (s->FRight != RightAxis) continue;
        double lo = 0, hi = 0;
        if (!s->FData.YRange(lo, hi)) continue;
        Min = any ? std::min(Min, lo) : lo;
        Max = any ? std::max(Max, hi) : hi;
        any = true;
    }
    return any;
}

void TKxChart::SetLeftRange(double Min, double Max)
{
    // If the flag stayed set, the next AddSeries would fit the axis to the data again.
    FLeftAuto = false;
    ApplyLeftRange(Min, Max);
}

void TKxChart::ApplyLeftRange(double Lo, double Hi)
{
    FLeftLo = Lo;
    FLeftHi = Hi;
    if (FLeftMinOffset == 0 && FLeftMaxOffset == 0) {
        FLeft->setRange(Lo, Hi);
        return;
    }
    // The range fills the plot's height less the offsets; an unlaid chart counts 200 pixels.
    const int h = PlotRect().height() > 20 ? PlotRect().height() : 200;
    // For 0 to 100 on 200 pixels with offsets 20 and 30, 150 pixels carry the range, so a pixel is
    // 0.667 and the axis runs from -13.3 to 120.
    const double perPixel = (Hi - Lo) / std::max(1, h - FLeftMinOffset - FLeftMaxOffset);
    FLeft->setRange(Lo - FLeftMinOffset * perPixel, Hi + FLeftMaxOffset * perPixel);
}

void TKxChart::SetLeftOffsets(int32_t MinOffset, int32_t MaxOffset)
{
    FLeftMinOffset = std::max(0, MinOffset);
    FLeftMaxOffset = std::max(0, MaxOffset);
    ApplyLeftRange(FLeftLo, FLeftHi);
}

// With offsets the axis is wider than the range asked for, so the stored end is returned; without
// them the axis is read, which also sees a range set directly on it.
double TKxChart::LeftMin() const
{
    return FLeftMinOffset == 0 && FLeftMaxOffset == 0 ? FLeft->min() : FLeftLo;
}

double TKxChart::LeftMax() const
{
    return FLeftMinOffset == 0 && FLeftMaxOffset == 0 ? FLeft->max() : FLeftHi;
}

void TKxChart::SetLeftAutomatic(bool Value)
{
    FLeftAuto = Value;
    UpdateLeftAuto();
}

// The right axis has no manual mode and follows its data; the left one does so only while
// automatic. Data from 0 to 100 gives -5 to 105. A level line has no height to pad by: 50 gives 45
// to 55, 3 gives 2 to 4.
void TKxChart::UpdateLeftAuto()
{
    double lo, hi;
    if (FRightAxis && YRange(lo, hi, true)) {
        const double pad = hi > lo ? (hi - lo) * 0.05 : std::max(1.0, std::fabs(hi) * 0.1);
        FRightAxis->setRange(lo - pad, hi + pad);
    }
    if (!FLeftAuto) return;
    if (!YRange(lo, hi)) {
        ApplyLeftRange(0, 1);
        return;
    }
    const double pad = hi > lo ? (hi - lo) * 0.05 : std::max(1.0, std::fabs(hi) * 0.1);
    ApplyLeftRange(lo - pad, hi + pad);
}

void TKxChart::SetBottomLabelFormat(const QString& Format, double IncrementDays)
{
    FLabelFormat = Format;
    FIncrement = IncrementDays > 0 ? IncrementDays : 1;
    RelabelBottom();
}

std::function<QString()>& TKxChart::DateTimeClockName()
{
    static std::function<QString()> name;
    return name;
}

void TKxChart::SetBottomTitle(const QString& Value)
{
    QString title = Value;
    if (FDateTimeX && !title.isEmpty() && DateTimeClockName())
        if (const QString clock = DateTimeClockName()(); !clock.isEmpty()) title += QStringLiteral(" (%1)").arg(clock);
    FBottom->setTitleText(title);
}

// An empty or reversed range becomes one hour on a time axis, else one unit, since the range's
// width is a divisor elsewhere. Labels, thinned points and cursor all depend on the range and
// follow it.
void TKxChart::SetBottomRange(double Min, double Max)
{
    if (!(Max > Min)) Max = Min + (FDateTimeX ? 1.0 / 24 : 1.0);
    FBottomMin = Min;
    FBottomMax = Max;
    RelabelBottom();
    RefreshPoints();
    PlaceCursor();
}

void TKxChart::RelabelBottom()
{
    // Old categories go before the new start value is set: QCategoryAxis appends a further one
    // only with a new label and a higher value than the last.
    for (const QString& l : FBottom->categoriesLabels()) FBottom->remove(l);
    FBottom->setStartValue(FBottomMin);
    FBottom->setRange(FBottomMin, FBottomMax);
    const double span = FBottomMax - FBottomMin;
    const int wanted = std::max(2, int(PlotRect().width() / 90));
    double step;
    if (FDateTimeX) {
        // Whole multiples of the increment: 30 days by 1 day with 8 labels wanted is 3.75, so
        // labels stand 4 days apart.
        step = FIncrement * std::max(1.0, std::ceil(span / FIncrement / wanted));
    } else {
        step = NiceStep(span, wanted);
    }
    QStringList used;
    if (FDateTimeX && FIncrement >= 365) {
        // Yearly steps stand on the first of January (a year has no fixed number of days).
        const int years = std::max(1, int(std::ceil(span / 365.25 / wanted)));
        int y = YearOf(FBottomMin);
        if (EncodeDate(y, 1, 1) < FBottomMin - 1e-9) ++y;
        for (int guard = 0; guard < 200; ++guard, y += years) {
            const double at = EncodeDate(y, 1, 1);
            if (at > FBottomMax + 1e-9) break;
            // Two ticks can format alike. A zero-width space makes the later label distinct
            // without showing, and BottomLabels takes it out again.
            QString text = FormatDateTime(FLabelFormat, at);
            while (used.contains(text)) text += QChar(0x200B);
            used << text;
            FBottom->append(text, at);
        }
        return;
    }
    // The first multiple of step inside the window: from 3.2 with step 2 that is 4. The tolerance
    // keeps a start that is itself a multiple.
    double x = std::ceil(FBottomMin / step - 1e-9) * step;
    for (int guard = 0; x <= FBottomMax + 1e-9 && guard < 200; ++guard, x += step) {
        QString text = FDateTimeX ? FormatDateTime(FLabelFormat, x) : FloatToStr(std::round(x / step) * step);
        while (used.contains(text)) text += QChar(0x200B);  // the axis needs distinct labels
        used << text;
        FBottom->append(text, x);
    }
}

QStringList TKxChart::BottomLabels() const
{
    QStringList out;
    for (QString l : FBottom->categoriesLabels()) out << l.remove(QChar(0x200B));
    return out;
}

QString TKxChart::TitleText() const
{
    return FTitle->text();
}

void TKxChart::SetTitleText(const QString& Value)
{
    FTitle->setText(Value);
    FTitle->setVisible(!Value.isEmpty());
    FTitle->adjustSize();
    PlaceTitle();
}

void TKxChart::SetTitleColor(const QColor& Value)
{
    QPalette p = FTitle->palette();
    p.setColor(QPalette::WindowText, Value);
    FTitle->setPalette(p);
}

void TKxChart::PlaceTitle()
{
    // A caption of several lines rises by its own height, so that none is cut off below.
    FTitle->move(0, std::max(0, height() - std::max(20, FTitle->height())));
}

void TKxChart::SetCursorLine(double X, const QColor& Color)
{
    if (!FCursor) {
        FCursor = new QGraphicsLineItem();
        chart()->scene()->addItem(FCursor);
        FCursor->setZValue(1000);
    }
    FCursor->setPen(QPen(Color, 2));
    FCursorX = X;
    PlaceCursor();
}

void TKxChart::ClearCursorLine()
{
    delete FCursor;
    FCursor = nullptr;
}

void TKxChart::PlaceCursor()
{
    if (!FCursor) return;
    const QRectF plot = chart()->plotArea();
    const double f = (FCursorX - FBottomMin) / (FBottomMax - FBottomMin);
    const double x = plot.left() + f * plot.width();
    const QPointF top = chart()->mapToScene(QPointF(x, plot.top()));
    const QPointF bottom = chart()->mapToScene(QPointF(x, plot.bottom()));
    FCursor->setLine(QLineF(top, bottom));
    // Outside the visible range the line is hidden, not dropped; FCursorX brings it back when the
    // range covers it again.
    FCursor->setVisible(f >= 0 && f <= 1);
}

QRect TKxChart::PlotRect() const
{
    const QRectF plot = chart()->plotArea();
    return mapFromScene(chart()->mapToScene(plot)).boundingRect();
}

// Y grows downwards in the view, so height is measured from the plot's bottom, and on the left
// axis. A position outside the plot gives a value beyond the axis ends; a plot without size gives
// the lower ends.
QPointF TKxChart::ValueAt(const QPoint& ViewPos) const
{
    const QRect plot = PlotRect();
    const double fx = plot.width() > 0 ? double(ViewPos.x() - plot.left()) / plot.width() : 0;
    const double fy = plot.height() > 0 ? double(plot.bottom() - ViewPos.y()) / plot.height() : 0;
    return QPointF(FBottomMin + fx * (FBottomMax - FBottomMin), FLeft->min() + fy * (FLeft->max() - FLeft->min()));
}

QPoint TKxChart::PositionOf(double X, double Y) const
{
    const QRect plot = PlotRect();
    const double fx = (X - FBottomMin) / (FBottomMax - FBottomMin);
    const double fy = (Y - FLeft->min()) / (FLeft->max() - FLeft->min());
    return QPoint(plot.left() + int(std::lround(fx * plot.width())), plot.bottom() - int(std::lround(fy * plot.height())));
}

// Must follow a change of points, bottom range or plot width, since the lines hold points picked
// for one combination of them.
void TKxChart::RefreshPoints()
{
    const int columns = std::max(1, int(chart()->plotArea().width()));
    QList<QPointF> points;
    for (const auto& s : FSeries) {
        ThinSeriesForView(s->FData, FBottomMin, FBottomMax, columns, points);
        // Qt Charts cannot draw NaN, and a dropped gap point would join its neighbours by a ramp.
        GapsAsDropsToZero(points);
        s->FLine->replace(points);
    }
}

void TKxChart::mousePressEvent(QMouseEvent* e)
{
    LastMousePos = e->pos();
    if (e->button() == Qt::LeftButton) {
        FPressPos = e->pos();
        FPressed = true;
    }
    // QGraphicsView's handler is called directly, passing over QChartView's own rubber band; the
    // band used here is drawn by mouseMoveEvent.
    QGraphicsView::mousePressEvent(e);
}

void TKxChart::mouseMoveEvent(QMouseEvent* e)
{
    LastMousePos = e->pos();
    if (FPressed && ZoomEnabled && (e->pos() - FPressPos).manhattanLength() > 4) {
        if (!FBand) FBand = new QRubberBand(QRubberBand::Rectangle, viewport());
        FBand->setGeometry(QRect(FPressPos, e->pos()).normalized());
        FBand->show();
    }
    if (FCursor && !FPressed) emit CursorMoved(this, ValueAt(e->pos()).x());
    QGraphicsView::mouseMoveEvent(e);
}

void TKxChart::mouseReleaseEvent(QMouseEvent* e)
{
    LastMousePos = e->pos();
    const bool wasPressed = FPressed;
    FPressed = false;
    if (FBand) FBand->hide();
    QGraphicsView::mouseReleaseEvent(e);
    if (!wasPressed || e->button() != Qt::LeftButton) return;
    const QPoint d = e->pos() - FPressPos;
    // A drag from x 100 to 180 reports the values under both ends; a drag to the left, or straight
    // up or down, unzooms. Up to 4 pixels of movement is a click, as is a longer drag with
    // ZoomEnabled off.
    if (ZoomEnabled && d.manhattanLength() > 4) {
        if (d.x() > 0) {
            const double x0 = ValueAt(FPressPos).x(), x1 = ValueAt(e->pos()).x();
            emit Zoomed(this, x0, x1);
        } else {
            emit UnZoomed(this);
        }
    } else {
        emit Clicked(this);
    }
    emit MouseReleased(this);
}

// The second press arrives here and not in mousePressEvent, so FPressed stays false and the
// release that follows emits neither Clicked nor MouseReleased.
void TKxChart::mouseDoubleClickEvent(QMouseEvent* e)
{
    QGraphicsView::mouseDoubleClickEvent(e);
    emit DoubleClicked(this);
}

void TKxChart::resizeEvent(QResizeEvent* e)
{
    // The base class gives the chart its new size first; the calls after it read the plot area.
    QChartView::resizeEvent(e);
    PlaceTitle();
    RelabelBottom();
    RefreshPoints();
    PlaceCursor();
}

void TKxChart::focusInEvent(QFocusEvent* e)
{
    QChartView::focusInEvent(e);
    emit Entered(this);
}

bool TKxChart::viewportEvent(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        emit HintRequested(this, mapFromGlobal(QCursor::pos()));
        // Returning true ends the event here, so showing a hint is up to the signal's receiver.
        return true;
    }
    return QChartView::viewportEvent(e);
}

}  // namespace kx
