/*
 * Draws incidence-angle modifiers over 0 to 90 degrees into a report. The two public drawing
 * functions turn their data into curves, one for a flat collector and two for a tube, and pass
 * them to DrawChart. That records axes, grid, curves and legend in a picture, places it at the
 * canvas position and moves the position below it. Curves must arrive sorted by angle, since their
 * points are joined in the order given. The graph hooks at the end are a separate shared object.
 */
#include "units/SolarIAMChart.h"

#include "platform/report/ReportCanvas.h"
#include "units/SolarUnitData.h"

#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QFont>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPen>
#include <QtGui/QPicture>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kx {

namespace {

// The picture is drawn in tenths of a millimetre; the canvas stretches it by its
// bounds, which the frame fixes to the whole 75 x 50 mm.
constexpr double kW = kIAMChartWidthMM * 10, kH = kIAMChartHeightMM * 10;
// Leaves room around the plot for the texts: 95 on the left, 45 above, 25 on the right and 85
// below, in tenths of a millimetre.
const QRectF kPlot(95, 45, kW - 120, kH - 130);

// One line of the chart. An empty Name leaves it out of the legend.
struct TCurve {
    std::vector<std::pair<double, double>> Points;  // degrees, modifier
    QColor Color;
    QString Name;
};

void DrawChart(const std::vector<TCurve>& Curves, TReportCanvas& Canvas)
{
    double top = 1;
    for (const TCurve& c : Curves)
        for (const auto& [x, y] : c.Points)
            if (std::isfinite(y)) top = std::max(top, y);
    // A highest value of 1.03 gives an axis up to 1.2. The small deduction keeps a product just
    // above a whole number from adding another step.
    top = std::ceil(top * 5 - 1e-9) / 5;  // up to the next 0.2
    const double left = 0, right = 90;
    auto at = [&](double x, double y) {
        // Values that are not finite are drawn on the zero line; std::clamp alone would let a NaN
        // through. The angle is not limited here, so callers keep it within 0 to 90.
        y = std::clamp(std::isfinite(y) ? y : 0.0, 0.0, top);
        return QPointF(kPlot.left() + (x - left) / (right - left) * kPlot.width(), kPlot.bottom() - y / top * kPlot.height());
    };

    QPicture picture;
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(160, 160, 160), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0, 0, kW, kH));
    QFont font(QStringLiteral("Arial"));
    // One pixel is one drawing unit here, so the letters are 2.4 mm high whatever the output
    // device.
    font.setPixelSize(24);
    p.setFont(font);

    // Grid and axis labels: every 10 degrees and every 0.2.
    for (int32_t d = 0; d <= 90; d += 10) {
        const QPointF a = at(d, 0);
        p.setPen(QPen(QColor(215, 215, 215), 1));
        p.drawLine(a, at(d, top));
        p.setPen(QPen(Qt::black, 1));
        p.drawText(QRectF(a.x() - 30, kPlot.bottom() + 6, 60, 28), Qt::AlignHCenter | Qt::AlignTop, QString::number(d));
    }
    // Rounded, because top * 5 may lie just below a whole number and truncation would lose the
    // uppermost grid line.
    const int32_t steps = int32_t(std::lround(top * 5));
    for (int32_t s = 0; s <= steps; ++s) {
        const double y = s / 5.0;
        const QPointF a = at(0, y);
        p.setPen(QPen(QColor(215, 215, 215), 1));
        p.drawLine(a, at(90, y));
        p.setPen(QPen(Qt::black, 1));
        p.drawText(QRectF(5, a.y() - 14, kPlot.left() - 12, 28), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(y, 'f', 1));
    }
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(kPlot.bottomLeft(), kPlot.bottomRight());
    p.drawLine(kPlot.bottomLeft(), kPlot.topLeft());
    p.drawText(QRectF(kPlot.left(), kH - 44, kPlot.width(), 30), Qt::AlignHCenter | Qt::AlignVCenter,
               QStringLiteral("Incidence angle [°]"));
    p.drawText(QRectF(kPlot.left(), 8, kPlot.width(), 30), Qt::AlignHCenter | Qt::AlignVCenter,
               QStringLiteral("Incidence angle modifier"));

    double legendY = kPlot.top() + 10;
    for (const TCurve& c : Curves) {
        // Also protects the call of front() below, which needs at least one point.
        if (c.Points.empty()) continue;
        QPainterPath path(at(c.Points.front().first, c.Points.front().second));
        for (size_t i = 1; i < c.Points.size(); ++i) path.lineTo(at(c.Points[i].first, c.Points[i].second));
        p.setPen(QPen(c.Color, 3));
        p.drawPath(path);
        if (!c.Name.isEmpty()) {
            const double x = kPlot.right() - 150;
            p.drawLine(QPointF(x, legendY + 12), QPointF(x + 30, legendY + 12));
            p.setPen(QPen(Qt::black, 1));
            p.drawText(QRectF(x + 36, legendY, 120, 26), Qt::AlignLeft | Qt::AlignVCenter, c.Name);
            legendY += 28;
        }
    }
    // Recording must be finished before the canvas replays the picture.
    p.end();

    // From here on the units are millimetres, at the canvas's current position.
    const QRectF rect(Canvas.SectionLeft(), Canvas.YPos(), kIAMChartWidthMM, kIAMChartHeightMM);
    Canvas.DrawPicture(rect, picture);
    Canvas.SetYPos(rect.bottom());
    Canvas.NewLine();
}

}  // namespace

// Values[0] belongs to 1 degree, not 0, so 90 values reach exactly the right edge of the plot.
void DrawCollectorIAMChart(const std::vector<double>& Values, TReportCanvas& Canvas)
{
    TCurve c;
    c.Color = QColor(200, 30, 30);
    for (size_t i = 0; i < Values.size(); ++i) c.Points.emplace_back(double(i + 1), Values[i]);
    DrawChart({c}, Canvas);
}

void DrawTubeIAMChart(TSolarUnitData& Solar, TReportCanvas& Canvas)
{
    TCurve t, l;
    t.Color = QColor(200, 30, 30);
    t.Name = QStringLiteral("Kθ(θT)");
    l.Color = QColor(30, 60, 200);
    l.Name = QStringLiteral("Kθ(θL)");
    // The shortest column decides, so a row lacking one of the three values is left out.
    const int32_t n = std::min({Solar.IncModDegrees().Count(), Solar.IncModKThetaT().Count(), Solar.IncModKThetaL().Count()});
    // Sorting indices instead of the columns keeps each angle with its two modifiers and leaves
    // the unit's table as entered. Rows with equal angles keep their order.
    std::vector<int32_t> order;
    for (int32_t i = 0; i < n; ++i) order.push_back(i);
    // The table may be entered in any order; the curve runs by angle.
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t a, int32_t b) { return Solar.IncModDegrees()[a] < Solar.IncModDegrees()[b]; });
    for (int32_t i : order) {
        // Limiting after the sort cannot disturb the order; an angle of 95 is drawn at 90.
        const double d = std::clamp(Solar.IncModDegrees()[i], 0.0, 90.0);
        t.Points.emplace_back(d, Solar.IncModKThetaT()[i]);
        l.Points.emplace_back(d, Solar.IncModKThetaL()[i]);
    }
    DrawChart({t, l}, Canvas);
}

// One object for the whole program, created at the first call. It is returned by reference, so a
// change made through it is seen by later callers.
TSolarGraphHooks& SolarGraphHooks()
{
    static TSolarGraphHooks hooks;
    return hooks;
}

}  // namespace kx
