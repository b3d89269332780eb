// The line graph or duration curve of one series, for the windows of the time series
// (the result windows have their own graph windows).
#pragma once

#include "formula/KVCTimeValue.h"

#include <QtCore/QString>

#include <functional>

class QDialog;

namespace kx {

// Opens a window (not modal) with the series from Begin to End as a line graph, or its
// values sorted from the highest as a duration curve.
QDialog* ShowSeriesGraph(const QString& Title, const QString& Unit, const TTimeValue& Series, TDateTime Begin,
                         TDateTime End, bool DurationCurve);
// Called with each graph's points (time or rank, value) before it is shown.
std::function<void(const QString& Title, const std::vector<QPointF>& Points, bool DurationCurve)>& OnSeriesGraphShown();

}  // namespace kx
