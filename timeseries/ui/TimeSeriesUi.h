// The windows of the external conditions and time series: their classes in the factory
// of data forms, and what they ask of later folders.
#pragma once

#include <QtCore/QString>
#include <QtGui/QColor>

#include "formula/KVCTimeValue.h"

#include <QtCore/QList>

#include <functional>
#include <utility>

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
    // The data providers of the current alternative (name, unique id), and the items of
    // one of them (name, item id); the series editor links a series to one.
    std::function<QList<std::pair<QString, uint32_t>>()> DataProviders;
    std::function<QList<std::pair<QString, uint32_t>>(uint32_t ProviderID)> DataProviderItems;
    // "Get data": the period asked (the calculation period proposed), the provider updated
    // for it and the item's points given; false when cancelled or the provider failed.
    std::function<bool(uint32_t ProviderID, uint32_t DataID, TTimeValueAr& Points)> FetchProviderData;
};
TExtCondFormHooks& ExtCondFormHooks();

// Registers the windows' classes in the factory of data forms and installs the external
// conditions' set-hook callbacks.
void RegisterTimeSeriesUi();

}  // namespace kx
