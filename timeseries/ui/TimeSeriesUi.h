// The windows of the external conditions and time series: their classes in the factory
// of data forms, and what they ask of later folders.
#pragma once

#include <QtCore/QString>
#include <QtGui/QColor>

#include <functional>

class QChart;
class QWidget;

namespace kx {

class TKVBaseData;
class TKVSubData;

// Every member may stay empty; the windows then hide or skip what it serves.
struct TExtCondFormHooks {
    // The online climate data: chosen, downloaded and added as series below the group.
    std::function<void(TKVSubData* Group)> AddOnlineClimateTimeSeries;
    // The online time-series window, shown without waiting.
    std::function<void()> ShowOnlineTimeSeries;
    // The inflation-index entries of the economy ribbon rebuilt.
    std::function<void()> RefreshEconomyRibbon;
    // The JSON form of an item (the data interchange's converter); false when it has none.
    std::function<bool(TKVBaseData* Item, QString& Json)> CreateJsonForData;
    // A colour of the program's skin by name; an invalid colour when there is no skin.
    std::function<QColor(const QString& Name)> SkinColor;
    // The chart editor for a chart of these windows, modal.
    std::function<void(QChart* Chart, QWidget* Parent)> ShowChartEditor;
};
TExtCondFormHooks& ExtCondFormHooks();

// Registers the windows' classes in the factory of data forms and installs the external
// conditions' set-hook callbacks.
void RegisterTimeSeriesUi();

}  // namespace kx
