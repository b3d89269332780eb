/*
 * Draws a chart into a report, or onto the clipboard, from a widget that never appears on screen.
 * PrintGraph converts the report bounds to a pixel size, LayOutChart brings the chart to that
 * size, and the chart's scene is then painted into a picture, an SVG or a bitmap. The fonts
 * recorded by the constructor are the fixed base from which ApplyScaledFonts works.
 */
#include "reports/ui/GenGraph.h"

#include "formula/ui/KxChartView.h"
#include "platform/report/ReportCanvas.h"
#include "platform/rtl/RtlMath.h"

#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QValueAxis>
#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPicture>
#include <QtGui/QScreen>
#include <QtSvg/QSvgGenerator>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace kx {

namespace {

std::vector<QAbstractAxis*> FontAxes(QChart* c)
{
    std::vector<QAbstractAxis*> out;
    for (QAbstractAxis* a : c->axes()) out.push_back(a);
    return out;
}

}  // namespace

TGenGraphForm::TGenGraphForm(QWidget* Parent) : QWidget(Parent)
{
    setWindowTitle(QStringLiteral("GenGraphForm"));
    // Lets LayOutChart call show(), and so get a real layout, without a window appearing.
    setAttribute(Qt::WA_DontShowOnScreen);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    ChartPanel = new QWidget(this);
    auto* panel = new QVBoxLayout(ChartPanel);
    panel->setContentsMargins(3, 3, 3, 3);
    root->addWidget(ChartPanel);
    Chart1 = new TKxChart(ChartPanel);
    panel->addWidget(Chart1);
    if (QScreen* s = QGuiApplication::primaryScreen()) FScale = s->devicePixelRatio();
    ApplyPrintLook();
    QChart* c = Chart1->chart();
    // The order matters, as ApplyScaledFonts reads the list by position: title, legend, then
    // labels and title of each axis. Two axes give six entries.
    FBaseFonts.push_back(c->titleFont());
    FBaseFonts.push_back(c->legend()->font());
    for (QAbstractAxis* a : FontAxes(c)) {
        FBaseFonts.push_back(a->labelsFont());
        FBaseFonts.push_back(a->titleFont());
    }
}

TGenGraphForm::~TGenGraphForm() = default;

void TGenGraphForm::ApplyPrintLook()
{
    QChart* c = Chart1->chart();
    Chart1->SetTitleText(QString());
    c->setTitle(QString());
    Chart1->ZoomEnabled = false;
    c->legend()->setAlignment(Qt::AlignBottom);
    c->legend()->setBorderColor(Qt::transparent);
    c->setDropShadowEnabled(false);
    c->setBackgroundRoundness(0);
    c->setBackgroundBrush(Qt::white);
    c->setPlotAreaBackgroundVisible(false);
    c->legend()->setColor(Qt::white);
    c->legend()->setLabelColor(Qt::black);
    c->setTitleBrush(Qt::black);
    for (QAbstractAxis* a : FontAxes(c)) {
        a->setGridLineColor(Qt::black);
        a->setLinePen(QPen(Qt::black, 1));
        a->setLabelsColor(Qt::black);
        a->setTitleBrush(Qt::black);
    }
}

void TGenGraphForm::ApplyScaledFonts()
{
    QChart* c = Chart1->chart();
    size_t k = 0;
    const auto scaled = [this, &k]() {
        // Starts from the recorded font, not the current one, so repeated prints do not add up: 8
        // pt at scale 1.5 gives 12 each time.
        QFont f = FBaseFonts[k++];
        // A font set in pixels reports a point size of -1; its pixel size is then scaled and set
        // in the same unit.
        const double size = f.pointSizeF() > 0 ? f.pointSizeF() : f.pixelSize();
        const int64_t s = Round(size * FScale);
        if (f.pointSizeF() > 0)
            f.setPointSize(int(s));
        else
            f.setPixelSize(int(s));
        return f;
    };
    c->setTitleFont(scaled());
    c->legend()->setFont(scaled());
    for (QAbstractAxis* a : FontAxes(c)) {
        if (k + 2 > FBaseFonts.size()) break;  // an axis added after creation keeps its fonts
        a->setLabelsFont(scaled());
        a->setTitleFont(scaled());
    }
}

void TGenGraphForm::LayOutChart(int W, int H)
{
    // The window is never on screen; shown off screen its chart lays out at the size.
    if (!isVisible()) show();
    // The 6 pixels make up for the panel's margin of 3 on each side: a chart of 400 by 300 needs a
    // window of 406 by 306.
    resize(W + 6, H + 6);
    Chart1->resize(W, H);
    Chart1->chart()->resize(W, H);
    // Handling one layout request can post another, hence several passes. User input is held back
    // so that no click is handled in the middle of a print.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    Chart1->SetBottomRange(Chart1->BottomMin(), Chart1->BottomMax());
}

QPicture TGenGraphForm::ChartPicture(int W, int H)
{
    LayOutChart(W, H);
    QPicture picture;
    QPainter p(&picture);
    Chart1->chart()->scene()->render(&p, QRectF(0, 0, W, H), QRectF(0, 0, W, H));
    p.end();
    // the report stretches the picture by its bounds: exactly the chart's pixels
    picture.setBoundingRect(QRect(0, 0, W, H));
    return picture;
}

QByteArray TGenGraphForm::ChartSvg(int W, int H)
{
    LayOutChart(W, H);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(QSize(W, H));
    svg.setViewBox(QRect(0, 0, W, H));
    svg.setTitle(QStringLiteral("Chart"));
    QPainter p(&svg);
    Chart1->chart()->scene()->render(&p, QRectF(0, 0, W, H), QRectF(0, 0, W, H));
    // The generator completes the SVG when painting ends, so the buffer must not be read before
    // this.
    p.end();
    return buffer.data();
}

void TGenGraphForm::PrintGraph(TReportCanvas& ReportPrinter, double X1, double Y1, double X2, double Y2,
                               bool DumpToClipboard)
{
    // At a scale of 1, within rounding, fonts and bounds stay as they are. Otherwise the corner
    // X1, Y1 stays fixed and the size grows: a width of 100 at scale 1.5 becomes 150.
    if (std::fabs(FScale - 1.0) > 1e-12 * std::max(1.0, std::fabs(FScale))) {
        ApplyScaledFonts();
        X2 = X1 + (X2 - X1) * FScale;
        Y2 = Y1 + (Y2 - Y1) * FScale;
    }
    // Millimetres become pixels at 96 to the inch, plus 5 per cent: a width of 100 gives 396.85,
    // rounded to 397.
    const int W = int(Round((X2 - X1) / 25.4 * 96 * 1.05));
    const int H = int(Round((Y2 - Y1) / 25.4 * 96 * 1.05));
    LastRect = QRectF(QPointF(X1, Y1), QPointF(X2, Y2));
    LastPixelSize = QSize(W, H);
    if (DumpToClipboard) {
        auto* mime = new QMimeData();
        // ChartSvg also lays the chart out at W by H, and the bitmap below relies on that, so it
        // has to come first.
        mime->setData(QStringLiteral("image/svg+xml"), ChartSvg(W, H));
        QImage image(W, H, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        Chart1->chart()->scene()->render(&p, QRectF(0, 0, W, H), QRectF(0, 0, W, H));
        p.end();
        mime->setImageData(image);
        QGuiApplication::clipboard()->clear();
        // The clipboard takes ownership of the data, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(mime);
        ReportPrinter.Abort();
        return;
    }
    ReportPrinter.DrawPicture(LastRect, ChartPicture(W, H));
}

}  // namespace kx
