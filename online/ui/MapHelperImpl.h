// The map helper over our map widget, and the helpers' running numbers.
#pragma once

#include <QtCore/QPointer>
#include <vector>

#include "online/maps/MapHelper.h"

class QLabel;
class QMenu;
class QAction;

namespace kx {

class TMapControl;
class TMapItem;

// A managed helper: offline layer 0, online layer 1, the overlay as layer 2 when asked
// for, and one item layer for the cross and the markers when asked for.
IMapHelperPtr NewMapHelper(TMapControl* MapControl, bool StartOffline, bool AddCross, bool AddOverlay,
                           int32_t MaxZoomLevel);

// The settings' defaults of the online layer (the address empty until the user sets one).
QString DefaultOnlineTileTemplate();
// The online layer's address from the setting "Map"/"TileProviderUrlTemplate"; empty when none is set.
QString OnlineTileTemplate();
QString DefaultOnlineTileSubDomains();

// Callers deal in intptr_t ids: the public methods hand out no TMapItem pointer, so code outside
// holds nothing that dangles when an item goes.
class TMapHelper : public QObject, public IMapHelper {
public:
    // The parameter order differs from NewMapHelper, where MaxZoomLevel comes last. bool and
    // int32_t convert to each other silently, so arguments in the wrong order still compile: true,
    // true, false, 15 after the map would give a MaxZoomLevel of 1, AddCross false and AddOverlay
    // true.
    TMapHelper(TMapControl* MapControl, bool StartOffline, int32_t MaxZoomLevel, bool AddCross, bool AddOverlay);
    ~TMapHelper() override;

    void BeginUpdate() override;
    void EndUpdate() override;
    intptr_t addSymbol(double Lat, double Lon, const QImage& Bitmap, const QString& Hint, const QString& Label,
                       intptr_t PointId) override;
    intptr_t addPoint(double Lat, double Lon, const QColor& Colour, const QString& Hint, intptr_t PointId) override;
    intptr_t addPolyline(const TGeoArray& GP, const QColor& Colour, const QString& Hint, intptr_t PointId,
                         int32_t LineWidth) override;
    void ClearPointList() override;
    void ClearPolylineList() override;
    void zoomIn() override;
    void zoomOut() override;
    void removePoint(intptr_t Id) override;
    void selectPoint(intptr_t Id) override;
    void updateVisibility(intptr_t Id, bool Visible) override;
    void CenterToLL(double Lat, double Lon) override;
    void MarkSiteCenter(double Lat, double Lon) override;
    // There is one callback per event, and setting it again replaces the earlier one. The setters
    // with "Point" in their name take a TPointClickCallback, the others a TClickCallback.
    void setClickCallback(TClickCallback Cb) override { FClickCallback = std::move(Cb); }
    void setRightClickCallback(TClickCallback Cb) override { FRightClickCallback = std::move(Cb); }
    void setDblClickCallback(TClickCallback Cb) override { FDblClickCallback = std::move(Cb); }
    void setPointClickCallback(TPointClickCallback Cb) override { FPointClickCallback = std::move(Cb); }
    void setPointDblClickCallback(TPointClickCallback Cb) override { FPointDblClickCallback = std::move(Cb); }
    void setPointMouseOverCallback(TPointClickCallback Cb) override { FPointMouseOverCallback = std::move(Cb); }
    void setMouseOverCallback(TClickCallback Cb) override { FMouseOverCallback = std::move(Cb); }
    void handleClick(bool EnableCross, bool EnableCountryOverlay) override;
    void setActiveLayer(EMapLayer Layer) override;
    QString GetCountry2CC(double Lat, double Lon) override;
    void SelectCountry(const QString& Country2CC) override;
    void ZoomToGeoRect(const TGeoArray& GPs) override;
    bool OfflineLayerVisible() const override;

    int32_t Id() const { return FId; }
    // Null once the map control has been destroyed, since the field is a QPointer; test the result
    // before using it.
    TMapControl* MapControl() const { return FMapControl; }

private:
    intptr_t NextTag(intptr_t PointId);
    TMapItem* ItemByTag(intptr_t Id) const;

    QPointer<QLabel> FAttributionLabel;
    QString FSelectedCountry;
    bool FEnableCross = false;
    bool FEnableCountryOverlay = false;
    // The vectors hold plain pointers: dropping an entry does not delete its item, and deleting an
    // item does not clear its entry. Both have to be done together.
    std::vector<TMapItem*> FSymb, FDots, FPolylines;
    intptr_t FItemCounter = -1;
    // Layer numbers begin at 0, so -1 cannot be mistaken for a layer. FCrossLayer and FPointLayer
    // start the same way, as these layers are optional.
    int FOverlayLayer = -1;
    bool FHasOverlayProvider = false;
    int FCrossLayer = -1;
    int FPointLayer = -1;
    // Not guarded as FMapControl is: it has to be reset by hand when the item is deleted.
    TMapItem* FPushPin = nullptr;
    QPointer<TMapControl> FMapControl;
    bool FMoveSinceLastDown = true;
    QPoint FDown;
    TClickCallback FDblClickCallback, FRightClickCallback, FClickCallback, FMouseOverCallback;
    TPointClickCallback FPointClickCallback, FPointDblClickCallback, FPointMouseOverCallback;
    bool FManaged = true;
    int32_t FMaxZoomLevel = 15;
    QPointer<QMenu> FPopUp;
    // A plain pointer beside the guarded FPopUp: it keeps its old value after the action is
    // destroyed.
    QAction* FOfflineItem = nullptr;
    int32_t FId = 0;
};

}  // namespace kx
