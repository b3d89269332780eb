// The map dialogs' one interface over the map widget: the online and offline tile
// layers, the country overlay, markers, dots and polylines with their tags, the site
// cross, mouse callbacks in geographic coordinates, zooming and the country at a point.
#pragma once

#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/QelTypes.h"

namespace kx {

enum EMapLayer { mlOnline = 0, mlOffline = 1 };

using TClickCallback = std::function<void(double Lat, double Lon)>;
using TPointClickCallback = std::function<void(intptr_t PointId)>;

// The tag that asks for the next running number instead.
constexpr intptr_t NextMapItemTag = 2147483647;

class IMapHelper {
public:
    virtual ~IMapHelper() = default;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual intptr_t addSymbol(double Lat, double Lon, const QImage& Bitmap, const QString& Hint, const QString& Label,
                               intptr_t PointId) = 0;
    virtual intptr_t addPoint(double Lat, double Lon, const QColor& Colour, const QString& Hint, intptr_t PointId) = 0;
    virtual intptr_t addPolyline(const TGeoArray& GP, const QColor& Colour, const QString& Hint, intptr_t PointId,
                                 int32_t LineWidth) = 0;
    virtual void ClearPointList() = 0;
    virtual void ClearPolylineList() = 0;
    virtual void zoomIn() = 0;
    virtual void zoomOut() = 0;
    virtual void removePoint(intptr_t Id) = 0;
    virtual void selectPoint(intptr_t Id) = 0;
    virtual void updateVisibility(intptr_t Id, bool Visible) = 0;
    virtual void CenterToLL(double Lat, double Lon) = 0;
    virtual void MarkSiteCenter(double Lat, double Lon) = 0;
    virtual void setClickCallback(TClickCallback Cb) = 0;
    virtual void setRightClickCallback(TClickCallback Cb) = 0;
    virtual void setDblClickCallback(TClickCallback Cb) = 0;
    virtual void setPointClickCallback(TPointClickCallback Cb) = 0;
    virtual void setPointDblClickCallback(TPointClickCallback Cb) = 0;
    virtual void setPointMouseOverCallback(TPointClickCallback Cb) = 0;
    virtual void setMouseOverCallback(TClickCallback Cb) = 0;
    virtual void handleClick(bool EnableCross, bool EnableCountryOverlay) = 0;
    virtual void setActiveLayer(EMapLayer Layer) = 0;
    virtual QString GetCountry2CC(double Lat, double Lon) = 0;
    virtual void SelectCountry(const QString& Country2CC) = 0;
    virtual void ZoomToGeoRect(const TGeoArray& GPs) = 0;
    // Whether the offline layer is the one shown.
    virtual bool OfflineLayerVisible() const = 0;
};

using IMapHelperPtr = std::shared_ptr<IMapHelper>;

}  // namespace kx
