/*
 * Edits the hourly amounts and prices of one day's bids by dragging in two charts, prices above
 * and amounts below. EditDayAheadOffer fills FBud from the unit, runs the dialog and writes the
 * result back after Ok. While the dialog is open the working values are FAreas and FPriceLines,
 * with two points per hour; FBud keeps the opening values until OkButtonClick reads the charts
 * into it. The views pass their mouse events to the form, whose ChartMouseDown chooses one kind of
 * drag, ChartMouseMove carries it out and ChartMouseUp stores an undo step and checks the block
 * lengths.
 */
#include "trading/ui/BidEditorForm.h"

#include "economy/EcoDataCalc.h"
#include "formula/KVCTimeValue.h"
#include "platform/rtl/NumFormat.h"
#include "trading/DayAheadBlockBids.h"
#include "trading/KaloriMarktData.h"

#include <QtCharts/QAreaSeries>
#include <QtCharts/QChart>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtGui/QBitmap>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QGraphicsRectItem>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

// While a time boundary is dragged, an amount no further from 0 than this makes the hour empty.
constexpr double kEdNullEps = 1e-10;

// Minutes of a time of day in hours, rounded to the minute.
int EdMinutesOf(double Hours)
{
    // The minute is cut, not rounded: 2.995 hours are 179.7 minutes and give 179. The small addend
    // keeps a whole minute that the multiplication left a hair too low from dropping to the one
    // before.
    return int(std::floor(Hours * 60.0 + 1e-6));
}

// The nearest whole hour: 31 minutes or more round up.
int EdRoundedHour(double Hours)
{
    // 10.5 hours are 630 minutes, 30 past, and stay at 10; 10.52 hours give 631 and go to 11.
    const int m = EdMinutesOf(Hours);
    return m / 60 + (m % 60 >= 31 ? 1 : 0);
}

// Rounds to one decimal, halves to even.
float EdSnapTenth(double V)
{
    // 0.25 becomes 2.5, then 2, and ends as 0.2, while 0.75 ends as 0.8. This holds for the
    // default rounding mode, which nearbyint follows.
    return float(std::nearbyint(V * 10.0) / 10.0);
}

}  // namespace

// ---- the chart views ----------------------------------------------------------------------------

TBidChartView::TBidChartView(TRedigerTilbudGrafiskForm* Form, int ATag, QWidget* Parent)
    : QChartView(new QChart, Parent), Tag(ATag), FForm(Form)
{
    // Without tracking, moves arrive only while a button is held, and the hover cursor and hints
    // would not work.
    setMouseTracking(true);
    setRenderHint(QPainter::Antialiasing, false);
    setRubberBand(QChartView::NoRubberBand);
}

QPointF TBidChartView::ValueAt(const QPoint& Pos) const
{
    // Goes from view pixels through the scene and the chart to axis values: x is hours from the
    // day's start, y a price or an amount. PointOf takes the same way back.
    return chart()->mapToValue(chart()->mapFromScene(mapToScene(Pos)));
}

QPoint TBidChartView::PointOf(double Hours, double Value) const
{
    return mapFromScene(chart()->mapToScene(chart()->mapToPosition(QPointF(Hours, Value))));
}

void TBidChartView::mousePressEvent(QMouseEvent* e)
{
    // The chart view's own mouse handling is left out; the drag state lives in the form, because a
    // press in one chart also clears the selection of the other.
    FForm->ChartMouseDown(this, e->button(), e->position().toPoint());
}

void TBidChartView::mouseMoveEvent(QMouseEvent* e)
{
    FForm->ChartMouseMove(this, e->position().toPoint());
}

void TBidChartView::mouseReleaseEvent(QMouseEvent*)
{
    FForm->ChartMouseUp(this);
}

void TBidChartView::resizeEvent(QResizeEvent* e)
{
    // The base class lays the chart out first, so that the selection band is placed by the new
    // plot area.
    QChartView::resizeEvent(e);
    FForm->UpdateBands();
}

// ---- the window ---------------------------------------------------------------------------------

TRedigerTilbudGrafiskForm::TRedigerTilbudGrafiskForm(QWidget* Parent) : TAXBaseForm(Parent)
{
    setObjectName(QStringLiteral("RedigerTilbudGrafiskForm"));
    setWindowTitle(QStringLiteral("Edit day ahead offer - "));
    resize(900, 640);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(5, 5, 5, 5);
    chartPanel = new QWidget(this);
    chartPanel->setObjectName(QStringLiteral("chartPanel"));
    auto* pl = new QVBoxLayout(chartPanel);
    pl->setContentsMargins(0, 0, 0, 0);
    chartSplitter = new QSplitter(Qt::Vertical, chartPanel);
    pl->addWidget(chartSplitter);
    lay->addWidget(chartPanel, 1);
    ErrorListBox = new QListWidget(this);
    ErrorListBox->setObjectName(QStringLiteral("ErrorListBox"));
    QFont f(QStringLiteral("Verdana"));
    ErrorListBox->setFont(f);
    ErrorListBox->setStyleSheet(QStringLiteral("color: red;"));
    ErrorListBox->setMaximumHeight(70);
    ErrorListBox->hide();
    lay->addWidget(ErrorListBox);
    auto* buttons = new QHBoxLayout;
    OkButton = new QPushButton(QStringLiteral("&Ok"), this);
    AnnullerButton = new QPushButton(QStringLiteral("&Cancel"), this);
    FortrydButton = new QPushButton(QStringLiteral("Undo"), this);
    // Stays off until there is a snapshot beyond the opening one.
    FortrydButton->setEnabled(false);
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    buttons->addSpacing(5);
    buttons->addWidget(AnnullerButton);
    buttons->addStretch(1);
    buttons->addWidget(FortrydButton);
    lay->addLayout(buttons);
    // Ok goes through a handler because the chart values must reach FBud before the dialog closes.
    // Cancel rejects directly and leaves FBud as it was opened.
    connect(OkButton, &QPushButton::clicked, this, [this] { OkButtonClick(); });
    connect(AnnullerButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(FortrydButton, &QPushButton::clicked, this, [this] { FortrydButtonClick(); });
    FormCreate();
}

TRedigerTilbudGrafiskForm::~TRedigerTilbudGrafiskForm() = default;

void TRedigerTilbudGrafiskForm::SetValueAxis(int ChartNdx, double Min, double Max)
{
    // An empty or reversed range is widened to 1, so the axis has a height to map values on.
    if (Max <= Min) Max = Min + 1;
    FValueAxis[size_t(ChartNdx)]->setRange(Min, Max);
    UpdateBands();
}

double TRedigerTilbudGrafiskForm::AmountAxisMax() const
{
    // The bids' limits, or the larger amounts of a day that holds more (its block bids
    // folded in), so that no offered hour is cut off.
    double top = FTotalMaxMengde;
    for (int h = 0; h < 24; ++h) {
        double stack = 0;
        for (const TEnhedBud& b : FBud) stack += std::max(0.0, double(b.Mengde[size_t(h)]));
        top = std::max(top, stack);
    }
    return top > 0 ? top * 1.1 : 1.0;
}

void TRedigerTilbudGrafiskForm::CreateBidChart(const QString& Title, int Tag)
{
    auto* view = new TBidChartView(this, Tag, chartSplitter);
    view->setObjectName(Tag == 0 ? QStringLiteral("PriceChart") : QStringLiteral("AmountChart"));
    chartSplitter->addWidget(view);
    // Tag is the chart's index in each of the paired arrays: 0 for prices, 1 for amounts.
    Charts[size_t(Tag)] = view;
    QChart* c = view->chart();
    c->legend()->setAlignment(Qt::AlignBottom);
    c->setDropShadowEnabled(false);
    c->setMargins(QMargins(4, 4, 4, 4));
    auto* y = new QValueAxis(c);
    y->setTitleText(Title);
    y->setRange(0, 1);
    y->setLabelFormat(QStringLiteral("%.1f"));
    auto* x = new QValueAxis(c);
    x->setRange(0, 24);
    // 25 ticks put one on each hour boundary from 00 to 24.
    x->setTickCount(25);
    x->setMinorTickCount(4);
    x->setLabelFormat(QStringLiteral("%02.0f"));
    c->addAxis(x, Qt::AlignBottom);
    c->addAxis(y, Qt::AlignLeft);
    FValueAxis[size_t(Tag)] = y;
    FTimeAxis[size_t(Tag)] = x;
    // The hour selection: a silver band, half transparent.
    auto* band = new QGraphicsRectItem(c);
    band->setBrush(QColor(192, 192, 192, 128));
    band->setPen(Qt::NoPen);
    // Lifts the band above the series, which show through its half transparency.
    band->setZValue(10);
    FBandItems[size_t(Tag)] = band;
    // The plot area also moves without a resize, for example when the axis labels grow wider, and
    // the band would then stand beside its hours.
    connect(c, &QChart::plotAreaChanged, this, [this] { UpdateBands(); });
}

void TRedigerTilbudGrafiskForm::FormShow()
{
    TAXBaseForm::FormShow();
    // The charts, cursors and the first undo step are built once; a second show would add them
    // again.
    if (!FFirstShow) return;
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    const QString currency = eco ? eco->GetCurrency() : QStringLiteral("DKK");
    CreateBidChart(QStringLiteral("Electricity prices [%1/MWh]").arg(currency), 0);
    CreateBidChart(QStringLiteral("Electricity bids [MWh/h]"), 1);
    SetValueAxis(1, 0, AmountAxisMax());

    // The prognosis as steps; hours of exactly 0 are gaps.
    double priceMax = 0;
    for (int h = 0; h < 24; ++h) {
        // Without a prognosis each hour counts as 0, and no line is drawn.
        const double v = FSpotPrices ? FSpotPrices->Value(IncHour(FLocalStartTime, h)) : 0;
        FPrognosisHours[size_t(h)] = v;
        priceMax = std::max(priceMax, v);
    }
    QChart* pc = Charts[0]->chart();
    QLineSeries* run = nullptr;
    for (int h = 0; h < 24 && FSpotPrices; ++h) {
        const double v = FPrognosisHours[size_t(h)];
        // A gap ends the current series, and the next hour with a price starts a new one; a single
        // series would draw a line across the gap.
        if (v == 0) {
            run = nullptr;
            continue;
        }
        if (!run) {
            run = new QLineSeries(pc);
            run->setName(QStringLiteral("Elspotprisprognose"));
            run->setColor(QColor(0, 0, 160));
            pc->addSeries(run);
            run->attachAxis(FTimeAxis[0]);
            run->attachAxis(FValueAxis[0]);
            const bool first = FPrognosisRuns.empty();
            FPrognosisRuns.push_back(run);
            // The pieces share one name, so the legend keeps the entry of the first alone.
            if (!first)
                for (QLegendMarker* m : pc->legend()->markers(run)) m->setVisible(false);
        }
        // Two points at the same height make the hour a flat step; the jump to the next hour
        // becomes a vertical line.
        run->append(h, v);
        run->append(h + 1, v);
    }

    QChart* ac = Charts[1]->chart();
    // The points, price lines and switches run parallel to FBud: index i means the same bid in all
    // of them.
    FAreas.assign(FBud.size(), {});
    FPriceLines.assign(FBud.size(), {});
    FAreaActive.assign(FBud.size(), true);
    for (size_t i = 0; i < FBud.size(); ++i) {
        auto* upper = new QLineSeries(ac);
        auto* lower = new QLineSeries(ac);
        auto* area = new QAreaSeries(upper, lower);
        area->setName(FBud[i].Navn);
        QColor c = FBud[i].Farve.isValid() ? FBud[i].Farve : QColor(Qt::red);
        area->setColor(c);
        area->setBorderColor(c.darker(130));
        ac->addSeries(area);
        area->attachAxis(FTimeAxis[1]);
        area->attachAxis(FValueAxis[1]);
        FAreaSeries.push_back(area);
        // Two cursors per bid: 2 * i is the vertical arrow for amounts, 2 * i + 1 the horizontal
        // one for time boundaries. ChartMouseMove relies on this order.
        FCursors.push_back(MakeBidCursor(true, c));
        FCursors.push_back(MakeBidCursor(false, c));
        // The legend's entry switches the bid on and off.
        for (QLegendMarker* m : ac->legend()->markers(area))
            connect(m, &QLegendMarker::clicked, this, [this, i, area] {
                // A bid switched off leaves the stack and cannot be grabbed, but its values remain
                // and are still read back on Ok.
                FAreaActive[i] = !FAreaActive[i];
                area->setOpacity(FAreaActive[i] ? 1.0 : 0.2);
                RedrawCharts();
            });
    }
    // Fills the points that the price maximum below is taken from, so it must come first.
    ShowBidsInCharts(FBud);
    for (const TSeriesPoints& p : FPriceLines)
        for (size_t k = 0; k < p.Value.size(); ++k)
            if (!p.Null[k]) priceMax = std::max(priceMax, p.Value[k]);
    FPriceAutoMax = priceMax > 0 ? priceMax : 1;
    SetValueAxis(0, 0, FPriceAutoMax * 1.1);
    // Runs before any edit, so Ok can be disabled from the start if the opening bids already break
    // the rule.
    CheckBlockLengths(FBud);
    // The opening state becomes the bottom of the undo stack, which Undo does not remove.
    PushSnapshot();
    FFirstShow = false;
}

void TRedigerTilbudGrafiskForm::ShowBidsInCharts(const TBudArray& Bids)
{
    for (size_t i = 0; i < Bids.size() && i < FAreas.size(); ++i)
        for (int h = 0; h < 24; ++h) {
            const double m = Bids[i].Mengde[size_t(h)], p = Bids[i].Pris[size_t(h)];
            // An hour without an amount is empty, and its price is dropped with it: a price of 30
            // at amount 0 is held as 0.
            const bool null = m == 0;
            // Hour 5 owns the points 10 and 11. Both get the same value, which lets other methods
            // read either of them.
            for (int k : {2 * h, 2 * h + 1}) {
                FAreas[i].Value[size_t(k)] = null ? 0 : m;
                FAreas[i].Null[size_t(k)] = null;
                FPriceLines[i].Value[size_t(k)] = null ? 0 : p;
                FPriceLines[i].Null[size_t(k)] = null;
            }
        }
    RedrawCharts();
}

void TRedigerTilbudGrafiskForm::ReadBidsFromCharts(TBudArray& Bids) const
{
    for (size_t i = 0; i < Bids.size() && i < FAreas.size(); ++i)
        for (int h = 0; h < 24; ++h) {
            // The first point of the pair stands for the hour. Names, colours and limits in Bids
            // are left alone, so the caller must pass an array already filled with them.
            Bids[i].Pris[size_t(h)] = float(FPriceLines[i].Value[size_t(2 * h)]);
            Bids[i].Mengde[size_t(h)] = float(FAreas[i].Value[size_t(2 * h)]);
        }
}

double TRedigerTilbudGrafiskForm::StackBottom(int Series, int Hour) const
{
    // Bids are stacked in index order; those switched off add no height.
    double v = 0;
    for (int s = 0; s < Series; ++s)
        if (FAreaActive[size_t(s)]) v += FAreas[size_t(s)].Value[size_t(2 * Hour)];
    return v;
}

double TRedigerTilbudGrafiskForm::StackTop(int Series, int Hour) const
{
    // The bid's own amount is added even if it is switched off, so callers test FAreaActive
    // themselves.
    return StackBottom(Series, Hour) + FAreas[size_t(Series)].Value[size_t(2 * Hour)];
}

void TRedigerTilbudGrafiskForm::RedrawCharts()
{
    for (size_t i = 0; i < FAreaSeries.size(); ++i) {
        QList<QPointF> up, low;
        for (int h = 0; h < 24; ++h) {
            // A switched-off bid gets its top equal to its bottom and collapses to a line.
            const double b = StackBottom(int(i), h), t = FAreaActive[i] ? StackTop(int(i), h) : b;
            up << QPointF(h, t) << QPointF(h + 1, t);
            low << QPointF(h, b) << QPointF(h + 1, b);
        }
        FAreaSeries[i]->upperSeries()->replace(up);
        FAreaSeries[i]->lowerSeries()->replace(low);
    }
}

void TRedigerTilbudGrafiskForm::UpdateBands()
{
    for (int c = 0; c < 2; ++c) {
        // Also called while the charts are still being created, when one of them or its band does
        // not exist yet.
        if (!Charts[size_t(c)] || !FBandItems[size_t(c)]) continue;
        QChart* ch = Charts[size_t(c)]->chart();
        const QRectF plot = ch->plotArea();
        // An end not after the start means no selection; the empty rectangle removes the band.
        if (BandEnd[size_t(c)] <= BandStart[size_t(c)]) {
            FBandItems[size_t(c)]->setRect(QRectF());
            continue;
        }
        // Just x is used of the mapped point, as the band fills the full height of the plot.
        const double x0 = ch->mapToPosition(QPointF(BandStart[size_t(c)], 0)).x();
        const double x1 = ch->mapToPosition(QPointF(BandEnd[size_t(c)], 0)).x();
        FBandItems[size_t(c)]->setRect(QRectF(x0, plot.top(), x1 - x0, plot.height()));
    }
}

void TRedigerTilbudGrafiskForm::PushSnapshot()
{
    TUndoItem item;
    // The copy of FBud brings names and limits, then the chart values replace its hours. FBud
    // itself stays unchanged, and the top of the stack is the state now shown.
    item.MyBud = FBud;
    ReadBidsFromCharts(item.MyBud);
    FUndoStack.push_back(std::move(item));
}

// ---- block lengths --------------------------------------------------------------------------------

bool TRedigerTilbudGrafiskForm::CheckBlockLengths(const TBudArray& Bids)
{
    ErrorListBox->clear();
    for (const TEnhedBud& b : Bids) {
        if (!b.Block) continue;
        int start = 0;
        while (start < 24) {
            int end = start + 1;
            while (end < 24 && b.Pris[size_t(end)] == b.Pris[size_t(start)] &&
                   (b.Mengde[size_t(start)] == 0 || b.Mengde[size_t(end)] == b.Mengde[size_t(start)]))
                ++end;
            // end is the first hour after the run. Equal hours 8 and 9 followed by a different 10
            // give start 8 and end 10, a length of 2, and the message says from 8 to 10. A run
            // without a positive amount is not reported.
            if (b.Mengde[size_t(start)] > 0 && end - start < 3)
                ErrorListBox->addItem(QStringLiteral("Blokken for ") + b.Navn + QStringLiteral(" fra ") + QString::number(start) +
                                      QStringLiteral(" til ") + QString::number(end) + QStringLiteral(" er mindre end ") +
                                      QString::number(3));
            // The next run starts where this one ended, so an hour is counted in one run.
            start = end;
        }
    }
    const bool ok = ErrorListBox->count() == 0;
    // Ok stays disabled while a message is listed; an undo or a further edit runs the check again.
    OkButton->setEnabled(ok);
    ErrorListBox->setVisible(!ok);
    return ok;
}

// ---- buttons ---------------------------------------------------------------------------------------

void TRedigerTilbudGrafiskForm::OkButtonClick()
{
    // Must come before accept, since the caller reads FBud as soon as the dialog has closed.
    ReadBidsFromCharts(FBud);
    accept();
}

void TRedigerTilbudGrafiskForm::FortrydButtonClick()
{
    if (FUndoStack.size() <= 1) return;
    // The top entry is the present state, so it is thrown away and the one below is shown. The
    // test above keeps the opening state on the stack.
    FUndoStack.pop_back();
    ShowBidsInCharts(FUndoStack.back().MyBud);
    CheckBlockLengths(FUndoStack.back().MyBud);
    FortrydButton->setEnabled(FUndoStack.size() > 1);
}

// ---- hit tests ---------------------------------------------------------------------------------------

int TRedigerTilbudGrafiskForm::FindAmountAt(const QPoint& Pos) const
{
    TBidChartView* v = Charts[1];
    if (!v) return -1;
    const double hours = v->ValueAt(Pos).x();
    if (hours < 0 || hours >= 24) return -1;
    const int h = int(std::floor(hours));
    const int n = int(FAreas.size());
    int best = -1, bestScore = 10000;
    for (int s = 0; s < n; ++s) {
        // Empty hours and switched-off bids have no top edge to grab.
        if (!FAreaActive[size_t(s)] || FAreas[size_t(s)].Null[size_t(2 * h)]) continue;
        const int y = v->PointOf(h, StackTop(s, h)).y();
        bool hit = false;
        // Three offsets with a tolerance of 1 accept a press up to 2 pixels above or below the
        // edge.
        for (int dy = -1; dy <= 1 && !hit; ++dy) hit = std::abs(y - (Pos.y() + dy)) <= 1;
        if (!hit) continue;
        const int minute = EdMinutesOf(hours) % 60;
        // Decides between edges lying on top of each other: the hour is split evenly among the
        // bids. With two bids, minutes 0 to 29 favour bid 0 and 30 to 59 bid 1. A bid outside its
        // part scores 50 and is still taken if no other fits better.
        const int score = minute >= s * 60 / n && minute < (s + 1) * 60 / n ? 0 : 50;
        if (score < bestScore) {
            bestScore = score;
            best = s;
        }
    }
    return best;
}

int TRedigerTilbudGrafiskForm::FindAmountEdgeAt(const QPoint& Pos, int& PointNdx) const
{
    TBidChartView* v = Charts[1];
    if (!v) return -1;
    const double hours = v->ValueAt(Pos).x();
    // Unlike in FindAmountAt, 24 is allowed here, because the end of the day is a boundary too.
    if (hours < 0 || hours > 24) return -1;
    const int m = EdMinutesOf(hours) % 60;
    int k = -1;
    // Near a boundary means minutes 0 to 4 after it or 56 to 59 before it: both 8:03 and 7:57 give
    // boundary 8.
    if (m < 5) k = EdMinutesOf(hours) / 60;
    else if (m > 55) k = EdMinutesOf(hours) / 60 + 1;
    if (k < 0 || k > 24) return -1;
    int found = -1;
    for (int s = 0; s < int(FAreas.size()); ++s) {
        if (!FAreaActive[size_t(s)]) continue;
        const auto empty = [&](int h) { return FAreas[size_t(s)].Null[size_t(2 * h)]; };
        // A boundary can be dragged where a filled hour meets an empty one; outside the day counts
        // as empty. If hour 7 is filled and 8 is empty, boundary 8 has side 7. Between two filled
        // hours side stays -1.
        int side = -1;  // the non-empty hour next to the boundary
        if (k == 0) side = empty(0) ? -1 : 0;
        else if (k == 24) side = empty(23) ? -1 : 23;
        else if (empty(k - 1) != empty(k)) side = empty(k) ? k - 1 : k;
        if (side < 0) continue;
        // The press lies on the bid's area beside the boundary.
        const int top = v->PointOf(side, StackTop(s, side)).y(), bottom = v->PointOf(side, StackBottom(s, side)).y();
        // Screen y grows downwards, so top is the smaller number; one pixel of tolerance is given
        // at both ends.
        if (Pos.y() >= top - 1 && Pos.y() <= bottom + 1) {
            // The search goes on, so of several matching bids the one with the highest index wins.
            // PointNdx is the first point right of the boundary: 16 for boundary 8, 48 for the
            // day's end. It is left untouched if nothing is found.
            found = s;
            PointNdx = 2 * k;
        }
    }
    return found;
}

// ---- mouse ------------------------------------------------------------------------------------------------

void TRedigerTilbudGrafiskForm::ChartMouseDown(TBidChartView* Chart, Qt::MouseButton Button, const QPoint& Pos)
{
    ++FPressCount;
    FGraphsChangedDuringMouseDown = false;
    const int c = Chart->Tag, other = 1 - c;
    const QPointF val = Chart->ValueAt(Pos);
    if (Button == Qt::RightButton) {
        // The right button toggles a zoom to a range 3 high around the pressed value, for example
        // 38.7 to 41.7 at 40.2. It returns before any drag or selection begins.
        ChartZoomed[size_t(c)] = !ChartZoomed[size_t(c)];
        if (ChartZoomed[size_t(c)]) SetValueAxis(c, val.y() - 1.5, val.y() + 1.5);
        else if (c == 1) SetValueAxis(1, 0, AmountAxisMax());
        else SetValueAxis(0, 0, FPriceAutoMax * 1.1);
        return;
    }
    // A press beside the plot goes to the nearest hour, so x = 24 gives 23, not an hour outside
    // the arrays.
    const int hour = std::clamp(int(std::floor(val.x())), 0, 23);
    auto selectHour = [&] {
        BandStart[size_t(c)] = hour;
        BandEnd[size_t(c)] = hour + 1;
        FSelectionStartHour = hour;
        FModifyingSelection = true;
        // Just one chart holds a selection at a time.
        BandStart[size_t(other)] = BandEnd[size_t(other)] = 0;
        UpdateBands();
    };
    // A press inside the present selection keeps it, so that an amount drag can move all the
    // selected hours together.
    if (val.x() > 0 && val.y() > -10 && (val.x() < BandStart[size_t(c)] || val.x() > BandEnd[size_t(c)])) selectHour();
    if (c == 0) {
        selectHour();
        return;
    }
    int p = -1;
    // The boundary is tested before the top edge: near a corner both can match, and the time drag
    // then wins.
    const int edge = FindAmountEdgeAt(Pos, p);
    if (edge >= 0) {
        FMovingMengdeTidsRum = true;
        FMovingMengdeSeriesIdx = edge;
        FMovingMengdeValueIdx = p;
        // The selection made further up in this press may have started a selection drag; it is
        // stopped, or both drags would follow the mouse.
        FModifyingSelection = false;
        BandStart[1] = BandEnd[1] = 0;
        UpdateBands();
        return;
    }
    const int area = FindAmountAt(Pos);
    if (area >= 0) {
        FMovingMengde = true;
        FMovingMengdeSeriesIdx = area;
        // The selection itself is kept here, because it says which hours the amount drag changes.
        FModifyingSelection = false;
        return;
    }
    selectHour();
}

void TRedigerTilbudGrafiskForm::ChartMouseMove(TBidChartView* Chart, const QPoint& Pos)
{
    const int c = Chart->Tag;
    const QPointF val = Chart->ValueAt(Pos);
    // The cursor follows what a press would grab, and is left alone during an amount or boundary
    // drag.
    if (c == 1 && !FMovingMengde && !FMovingMengdeTidsRum) {
        int p = -1;
        const int edge = FindAmountEdgeAt(Pos, p);
        const int area = edge < 0 ? FindAmountAt(Pos) : -1;
        if (edge >= 0) Chart->viewport()->setCursor(FCursors[size_t(2 * edge + 1)]);
        else if (area >= 0) Chart->viewport()->setCursor(FCursors[size_t(2 * area)]);
        else Chart->viewport()->unsetCursor();
    }
    const int hour = std::clamp(int(std::floor(val.x())), 0, 23);
    if (FModifyingSelection) {
        const int endHour = hour + 1;
        // Starting from hour 8 alone, a pointer in hour 11 gives the band 8 to 12, and one in hour
        // 5 moves the start to 5.
        if (endHour > FSelectionStartHour) BandEnd[size_t(c)] = endHour;
        else BandStart[size_t(c)] = endHour - 1;
        UpdateBands();
    }
    if (FMovingMengdeTidsRum && c == 1) {
        TSeriesPoints& a = FAreas[size_t(FMovingMengdeSeriesIdx)];
        TSeriesPoints& pl = FPriceLines[size_t(FMovingMengdeSeriesIdx)];
        // The point index is twice the boundary's hour, so 16 means the boundary at 8.
        const int k = FMovingMengdeValueIdx / 2;
        const int m = EdRoundedHour(std::clamp(val.x(), 0.0, 24.0));
        // Writes both points of the hour for amount and price together; an hour that becomes empty
        // loses its price as well.
        auto setHour = [&](int h, double Amount, double Price) {
            const bool null = std::abs(Amount) <= kEdNullEps;
            for (int q : {2 * h, 2 * h + 1}) {
                a.Value[size_t(q)] = null ? 0 : Amount;
                a.Null[size_t(q)] = null;
                pl.Value[size_t(q)] = null ? 0 : Price;
                pl.Null[size_t(q)] = null;
            }
            FGraphsChangedDuringMouseDown = true;
        };
        const int p = FMovingMengdeValueIdx;
        if (m == k + 1 && p < 47) {
            // Moving right gives hour k the values of the hour before it. With hour 7 at 20 and
            // boundary 8, a pointer at 8.6 rounds to 9, hour 8 becomes 20 and the index goes from
            // 16 to 18. If the hour before is empty, the bid is shortened instead. At the day's
            // start there is no hour before, so 0 is used.
            setHour(k, p > 0 ? a.Value[size_t(p - 1)] : 0, p > 0 ? pl.Value[size_t(p - 1)] : 0);
            FMovingMengdeValueIdx = p + 2;
        } else if (m == k - 1 && p > 0) {
            // The mirror case: hour k - 1 takes the values of the hour right of the boundary, or 0
            // at the day's end.
            setHour(k - 1, p + 1 < 48 ? a.Value[size_t(p + 1)] : 0, p + 1 < 48 ? pl.Value[size_t(p + 1)] : 0);
            FMovingMengdeValueIdx = p - 2;
        }
        RedrawCharts();
    }
    if (FMovingMengde && c == 1) {
        int s = FMovingMengdeSeriesIdx;
        const int d = int(std::lround(BandStart[1]));
        int e = int(std::lround(BandEnd[1]));
        // With no selection both ends are 0, and the drag then sets the whole day.
        if (e == 0) e = 24;
        float last = 0;
        for (int h = d; h < e && h < 24; ++h) {
            // The pointer gives the top of the stack, so the bids below are subtracted: at 32.46
            // over a bottom of 10 the amount is 22.46, snapped to 22.5 and then held within the
            // bid's limits. The bottom is taken per hour, so selected hours end level unless a
            // limit or the rounding intervenes.
            const float v = std::clamp(EdSnapTenth(val.y() - StackBottom(s, h)), FBud[size_t(s)].MinMengde, FBud[size_t(s)].MaxMengde);
            last = v;
            const bool null = v == 0;
            for (int q : {2 * h, 2 * h + 1}) {
                FAreas[size_t(s)].Value[size_t(q)] = v;
                FAreas[size_t(s)].Null[size_t(q)] = null;
                // The price's value is not cleared at amount 0, just marked empty, so pulling the
                // amount up again in the same drag brings the old price back.
                FPriceLines[size_t(s)].Null[size_t(q)] = null;
            }
            FGraphsChangedDuringMouseDown = true;
        }
        // At a limit the drag goes on with the neighbouring bid.
        if (d < 24 && last == FBud[size_t(s)].MaxMengde) {
            // At the upper limit the drag moves on to the next higher bid that is empty in the
            // first selected hour; at the lower limit to the next lower one that is filled there.
            // With a single bid the loops find nothing and the drag stays where it is.
            for (int n = s + 1; n < int(FAreas.size()); ++n)
                if (FAreas[size_t(n)].Null[size_t(2 * d)]) {
                    FMovingMengdeSeriesIdx = n;
                    break;
                }
        } else if (d < 24 && last == FBud[size_t(s)].MinMengde) {
            for (int n = s - 1; n >= 0; --n)
                if (!FAreas[size_t(n)].Null[size_t(2 * d)]) {
                    FMovingMengdeSeriesIdx = n;
                    break;
                }
        }
        RedrawCharts();
    }
    if (!FModifyingSelection && !FMovingMengde && !FMovingMengdeTidsRum) {
        const QString hint = HintText(c, val.x());
        // The hint is limited to the plot area, leaving out axis labels and legend.
        if (!hint.isEmpty() && Chart->chart()->plotArea().contains(Chart->chart()->mapFromScene(Chart->mapToScene(Pos))))
            QToolTip::showText(Chart->mapToGlobal(Pos), hint, Chart, QRect(), 10000);
    }
}

void TRedigerTilbudGrafiskForm::ChartMouseUp(TBidChartView*)
{
    FModifyingSelection = false;
    FMovingMengde = false;
    FMovingMengdeTidsRum = false;
    // A click that changed no value adds no undo step.
    if (!FGraphsChangedDuringMouseDown) return;
    FGraphsChangedDuringMouseDown = false;
    PushSnapshot();
    // The check gets the new snapshot, because FBud still holds the opening values.
    CheckBlockLengths(FUndoStack.back().MyBud);
    FortrydButton->setEnabled(FUndoStack.size() > 1);
}

QString TRedigerTilbudGrafiskForm::HintText(int ChartNdx, double Hours) const
{
    if (Hours < 0 || Hours >= 24) return QString();
    const int h = int(std::floor(Hours));
    // A TDateTime counts in days, so the hours are divided by 24.
    const TDateTime t = FLocalStartTime + Hours / 24.0;
    QString text = QStringLiteral("Tidspunkt %1:").arg(FormatDateTime(QStringLiteral("dd-mm-yy hh"), t)) + QStringLiteral("\r\n");
    QStringList lines;
    auto line = [&](const QString& Title, double V) {
        // The number is shown with two decimals, in both charts alike.
        lines << Title + QStringLiteral(": ") + FormatFloat(QStringLiteral("#,##0.00"), V);
    };
    if (ChartNdx == 0) {
        if (!FPrognosisRuns.empty() && FPrognosisHours[size_t(h)] != 0) line(QStringLiteral("Elspotprisprognose"), FPrognosisHours[size_t(h)]);
        for (size_t i = 0; i < FPriceLines.size(); ++i)
            if (!FPriceLines[i].Null[size_t(2 * h)]) line(QStringLiteral("Spotbud, ") + FBud[i].Navn, FPriceLines[i].Value[size_t(2 * h)]);
    } else {
        for (size_t i = 0; i < FAreas.size(); ++i)
            if (!FAreas[i].Null[size_t(2 * h)]) line(FBud[i].Navn, FAreas[i].Value[size_t(2 * h)]);
    }
    return text + lines.join(QLatin1Char('\n'));
}

QCursor TRedigerTilbudGrafiskForm::MakeBidCursor(bool Vertical, const QColor& Color) const
{
    // A double arrow in the bid's colour with a black outline.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    if (Vertical) {
        path.moveTo(15, 2);
        path.lineTo(22, 10);
        path.lineTo(18, 10);
        path.lineTo(18, 20);
        path.lineTo(22, 20);
        path.lineTo(15, 28);
        path.lineTo(8, 20);
        path.lineTo(12, 20);
        path.lineTo(12, 10);
        path.lineTo(8, 10);
    } else {
        path.moveTo(2, 15);
        path.lineTo(10, 8);
        path.lineTo(10, 12);
        path.lineTo(20, 12);
        path.lineTo(20, 8);
        path.lineTo(28, 15);
        path.lineTo(20, 22);
        path.lineTo(20, 18);
        path.lineTo(10, 18);
        path.lineTo(10, 22);
    }
    path.closeSubpath();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Color);
    p.drawPath(path);
    // The painter must let go of the pixmap before the cursor is made from it.
    p.end();
    // The hot spot 15, 15 is the middle of both arrows, so the pointer's position lies on the line
    // being dragged.
    return QCursor(pm, 15, 15);
}

// ---- opening ---------------------------------------------------------------------------------------------------

bool EditDayAheadOffer(TDateTime lDay, TKmTradedUnit& lUnit, const TTimeValue* lSpotPrices, QWidget* Parent)
{
    TRedigerTilbudGrafiskForm f(Parent);
    f.FSpotPrices = lSpotPrices;
    // Cuts the time of day off; the small addend keeps a date a rounding error below midnight from
    // falling to the day before.
    f.FLocalStartTime = std::floor(lDay + 1e-9);
    f.FLocalEndTime = f.FLocalStartTime + 1;
    const bool consumer = lUnit.ConsumptionUnit();
    const bool priceDep = lUnit.DayAheadBidType() == kmDABPriceDep;
    TEnhedBud bud;
    bud.Navn = lUnit.GetDataName();
    // A stored colour is blue-green-red; a system colour (high byte set) shows red.
    const uint32_t color = uint32_t(lUnit.Color());
    // Red sits in the lowest byte: 0x00C08040 gives red 64, green 128 and blue 192.
    bud.Farve = (color & 0xFF000000u) ? QColor(Qt::red) : QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
    bud.MaxMengde = float(consumer ? lUnit.CombinedMaxElCons(lDay) : lUnit.CombinedMaxElProd(lDay));
    TTimeValue& amount = lUnit.CalcDayAheadData.HourlyBids().Amount();
    TTimeValue& price = lUnit.CalcDayAheadData.HourlyBids().Price();
    for (int h = 0; h < 24; ++h) {
        const TDateTime t = IncHour(f.FLocalStartTime, h), e = IncHour(t, 1);
        // Block bids are added to the hourly amount, so the editor shows the hour's total.
        const double m = amount.MeanValue(t, e) + lUnit.CalcDayAheadData.BlockBids().GetAmount(t);
        // Consumption is stored negative but edited as a positive amount; the sign is turned back
        // when writing.
        bud.Mengde[size_t(h)] = float(consumer ? -m : m);
        // Without a price-dependent bid the price is shown as 0 and is not written back below.
        bud.Pris[size_t(h)] = priceDep ? float(price.MeanValue(t, e)) : 0.0f;
    }
    f.FBud.push_back(bud);
    f.FTotalMaxMengde = bud.MaxMengde;
    // On Cancel nothing of the unit has been changed yet.
    if (f.exec() != QDialog::Accepted) return false;
    // Their amounts are already contained in the edited hours; if they stayed, they would count
    // twice.
    lUnit.CalcDayAheadData.BlockBids().DeleteAllInPeriod(f.FLocalStartTime, f.FLocalEndTime);
    const TEnhedBud& out = f.FBud.front();
    for (int h = 0; h < 24; ++h) {
        const TDateTime t = IncHour(f.FLocalStartTime, h), e = IncHour(t, 1);
        // The editor holds singles: 3.3 is stored as 3.3, not as the single's 3.2999999.
        const double m = std::round(double(out.Mengde[size_t(h)]) * 1e6) / 1e6;
        // Writes all 24 hours, changed or not, with empty ones as 0.
        amount.InsertPeriodValue(t, e, consumer ? -m : m);
        if (priceDep) price.InsertPeriodValue(t, e, std::round(double(out.Pris[size_t(h)]) * 1e6) / 1e6);
    }
    return true;
}

}  // namespace kx
