/*
 * Cuts a time series to a period, optionally sorts it into a duration curve, and shows it as a
 * line chart in a dialog of its own. The selected points go to a replaceable hook before any
 * widget is built.
 */
#include "timeseries/ui/SeriesGraph.h"

#include "platform/rtl/DateUtils.h"

#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtCore/QDateTime>
#include <QtCore/QPointF>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <vector>

namespace kx {

// Empty until someone assigns it. The hook receives x as TDateTime values, or as ranks for a
// duration curve, not the milliseconds used for drawing.
std::function<void(const QString&, const std::vector<QPointF>&, bool)>& OnSeriesGraphShown()
{
    static std::function<void(const QString&, const std::vector<QPointF>&, bool)> hook;
    return hook;
}

// The dialog is shown without blocking and deletes itself on close, so the returned pointer is
// invalid after that.
QDialog* ShowSeriesGraph(const QString& Title, const QString& Unit, const TTimeValue& Series, TDateTime Begin, TDateTime End,
                         bool DurationCurve)
{
    std::vector<QPointF> points;
    const auto& times = Series.Times();
    const auto& values = Series.ValuesArray();
    // Both ends of the period are included. With End <= Begin the filter is off and the whole
    // series is taken.
    for (size_t i = 0; i < times.size(); ++i)
        if (End <= Begin || (times[i] >= Begin && times[i] <= End)) points.emplace_back(times[i], values[i]);
    if (DurationCurve) {
        std::vector<double> v;
        v.reserve(points.size());
        for (const QPointF& p : points) v.push_back(p.y());
        std::sort(v.begin(), v.end(), std::greater<>());
        // x becomes the rank in descending order: the values 3, 7, 5 give (0,7), (1,5), (2,3).
        for (size_t i = 0; i < v.size(); ++i) points[i] = QPointF(double(i), v[i]);
    }
    if (OnSeriesGraphShown()) OnSeriesGraphShown()(Title, points, DurationCurve);

    auto* dialog = new QDialog(QApplication::activeWindow());
    dialog->setObjectName(QStringLiteral("SeriesGraph"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(Title);
    auto* chart = new QChart();
    chart->setTitle(Title);
    chart->legend()->hide();
    auto* line = new QLineSeries();
    // A step line: each value holds until the next time.
    for (size_t i = 0; i < points.size(); ++i) {
        QPointF p = points[i];
        if (!DurationCurve) p.setX(double(DateTimeToQDateTime(p.x()).toMSecsSinceEpoch()));
        // The extra point carries the previous value to the new time. With 2 at 0:00 and 5 at 1:00
        // the line runs (0:00,2), (1:00,2), (1:00,5).
        if (i > 0 && !DurationCurve) line->append(p.x(), points[i - 1].y());
        line->append(p);
    }
    // The series must be in the chart before attachAxis can link it to an axis.
    chart->addSeries(line);
    auto* y = new QValueAxis();
    y->setTitleText(Unit);
    chart->addAxis(y, Qt::AlignLeft);
    line->attachAxis(y);
    if (DurationCurve) {
        auto* x = new QValueAxis();
        x->setTitleText(QStringLiteral("Hours"));
        x->setLabelFormat(QStringLiteral("%d"));
        chart->addAxis(x, Qt::AlignBottom);
        line->attachAxis(x);
    } else {
        auto* x = new QDateTimeAxis();
        x->setFormat(QStringLiteral("dd/MM/yy"));
        chart->addAxis(x, Qt::AlignBottom);
        line->attachAxis(x);
    }
    auto* view = new QChartView(chart, dialog);
    view->setRenderHint(QPainter::Antialiasing);
    auto* l = new QVBoxLayout(dialog);
    l->addWidget(view);
    dialog->resize(900, 500);
    dialog->show();
    return dialog;
}

}  // namespace kx
