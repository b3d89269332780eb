#include "online/ui/MapHelperImpl.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <algorithm>

#include "foundation/QELVerRegDm.h"
#include "online/maps/TileProvider.h"
#include "online/ui/MapControl.h"

namespace kx {
namespace {

int32_t& LastHelperNumber()
{
    static int32_t n = 0;
    return n;
}

QString Setting(const QString& Ident, const QString& Default)
{
    TQELVerReg* reg = QELVerRegOrNil();
    return reg ? reg->AXReadString(QStringLiteral("Map"), Ident, Default, true) : Default;
}

// The site cross: red arms 3 pixels wide on a transparent 23 x 23 square.
QImage CrossImage()
{
    QImage image(23, 23, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.fillRect(10, 0, 3, 23, QColor(255, 0, 0));
    p.fillRect(0, 10, 23, 3, QColor(255, 0, 0));
    return image;
}

}  // namespace

QString DefaultOnlineTileTemplate()
{
    // No tile server is known until the user names one.
    return QString();
}

QString OnlineTileTemplate()
{
    const QString stored = Setting(QStringLiteral("TileProviderUrlTemplate"), DefaultOnlineTileTemplate()).trimmed();
    // Earlier versions wrote a placeholder host as the default: it is no address.
    if (stored == QStringLiteral("https://[subdomain].") + TileServerMarker() + QStringLiteral("[z]/[x]/[y].png"))
        return QString();
    return stored;
}

QString DefaultOnlineTileSubDomains()
{
    return QStringLiteral("a;b");
}

IMapHelperPtr NewMapHelper(TMapControl* MapControl, bool StartOffline, bool AddCross, bool AddOverlay,
                           int32_t MaxZoomLevel)
{
    return std::make_shared<TMapHelper>(MapControl, StartOffline, MaxZoomLevel, AddCross, AddOverlay);
}

TMapHelper::TMapHelper(TMapControl* MapControl, bool StartOffline, int32_t MaxZoomLevel, bool AddCross, bool AddOverlay)
    : FMapControl(MapControl)
{
    // The common set-up.
    if (QWidget* parent = MapControl->parentWidget()) {
        FAttributionLabel = new QLabel(QStringLiteral("(c) OpenStreetMap contributors"), parent);
        FAttributionLabel->setObjectName(QStringLiteral("MapAttribution"));
        FAttributionLabel->setAutoFillBackground(true);
        QPalette pal = FAttributionLabel->palette();
        pal.setColor(QPalette::Window, QColor(222, 215, 200));
        pal.setColor(QPalette::WindowText, QColor(96, 96, 96));  // the grey of disabled text
        FAttributionLabel->setPalette(pal);
        FAttributionLabel->move(MapControl->geometry().topLeft());
        FAttributionLabel->adjustSize();
        FAttributionLabel->raise();
    }
    FId = ++LastHelperNumber();
    FMaxZoomLevel = MaxZoomLevel == 0 ? 15 : MaxZoomLevel;
    MapControl->SetMaxZoomLevel(FMaxZoomLevel);
    MapControl->SetNavigationPanelVisible(false);
    FPopUp = new QMenu(MapControl);
    FPopUp->setObjectName(QStringLiteral("MapPopupMenu"));
    FOfflineItem = FPopUp->addAction(QStringLiteral("Offline map"));
    FOfflineItem->setCheckable(true);
    QObject::connect(FOfflineItem, &QAction::triggered, this,
                     [this](bool Checked) { setActiveLayer(Checked ? mlOffline : mlOnline); });

    QObject::connect(MapControl, &TMapControl::MousePressed, this, [this](QMouseEvent* e) {
        FMoveSinceLastDown = false;
        FDown = e->position().toPoint();
    });
    QObject::connect(MapControl, &TMapControl::MouseMoved, this, [this](QMouseEvent* e) {
        if (e->position().toPoint() != FDown) FMoveSinceLastDown = true;
        if (TMapItem* item = FMapControl->ItemAt(e->position().toPoint())) {
            if (FPointMouseOverCallback) FPointMouseOverCallback(item->Tag);
        } else if (FMouseOverCallback) {
            const TGeoPointData g = FMapControl->ScreenToGeo(FDown);
            FMouseOverCallback(g.Lat, g.Lon);
        }
    });
    QObject::connect(MapControl, &TMapControl::MouseReleased, this, [this](QMouseEvent* e) {
        if (e->button() != Qt::RightButton || FMoveSinceLastDown) return;
        if (FRightClickCallback) {
            const TGeoPointData g = FMapControl->ScreenToGeo(e->position().toPoint());
            FRightClickCallback(g.Lat, g.Lon);
        } else {
            FOfflineItem->setChecked(OfflineLayerVisible());
            FPopUp->popup(FMapControl->mapToGlobal(e->position().toPoint()));
        }
    });
    QObject::connect(MapControl, &TMapControl::Clicked, this, [this](const QPoint& Pos) {
        if (FMoveSinceLastDown) return;
        if (TMapItem* item = FMapControl->ItemAt(Pos)) {
            if (FPointClickCallback) FPointClickCallback(item->Tag);
        } else if (!FMapControl->OnNavigationPanel(Pos) && FClickCallback) {
            const TGeoPointData g = FMapControl->ScreenToGeo(FDown);
            FClickCallback(g.Lat, g.Lon);
        }
    });
    QObject::connect(MapControl, &TMapControl::DoubleClicked, this, [this](const QPoint& Pos) {
        if (TMapItem* item = FMapControl->ItemAt(Pos)) {
            if (FPointDblClickCallback) FPointDblClickCallback(item->Tag);
        } else if (!FMapControl->OnNavigationPanel(Pos) && FDblClickCallback) {
            const TGeoPointData g = FMapControl->ScreenToGeo(FDown);
            FDblClickCallback(g.Lat, g.Lon);
        }
    });

    // The managed layers.
    const int offline = MapControl->AddTileLayer();
    MapControl->TileLayer(offline).UrlTemplate = QStringLiteral("worldShape://[x],[y],[z]");
    MapControl->TileLayer(offline).Visible = false;
    MapControl->TileLayer(offline).MaxParallelConnections = 1;
    const int online = MapControl->AddTileLayer();
    MapControl->TileLayer(online).SubDomains =
        Setting(QStringLiteral("TileProviderSubDomains"), DefaultOnlineTileSubDomains()).split(QLatin1Char(';'));
    MapControl->TileLayer(online).UrlTemplate = OnlineTileTemplate();
    MapControl->TileLayer(online).MaxParallelConnections = 2;
    FOverlayLayer = online;
    if (AddOverlay) {
        FOverlayLayer = MapControl->AddTileLayer();
        MapControl->TileLayer(FOverlayLayer).AlphaBlend = 50;
        MapControl->TileLayer(FOverlayLayer).MaxParallelConnections = 1;
        FHasOverlayProvider = true;
    }
    if (AddCross) FCrossLayer = FPointLayer = MapControl->AddItemLayer();
    FEnableCross = AddCross;
    FEnableCountryOverlay = AddOverlay;
    setActiveLayer(StartOffline ? mlOffline : mlOnline);
}

TMapHelper::~TMapHelper()
{
    ForgetOverlaySelection(FId);
}

void TMapHelper::BeginUpdate()
{
    if (FMapControl) FMapControl->BeginUpdate();
}

void TMapHelper::EndUpdate()
{
    if (FMapControl) FMapControl->EndUpdate();
}

intptr_t TMapHelper::NextTag(intptr_t PointId)
{
    ++FItemCounter;
    return PointId == NextMapItemTag ? FItemCounter : PointId;
}

intptr_t TMapHelper::addSymbol(double Lat, double Lon, const QImage& Bitmap, const QString& Hint, const QString& Label,
                               intptr_t PointId)
{
    if (FPointLayer < 0 || !FMapControl) return 0;
    TMapItem* item = FMapControl->AddItem(TMapItem::Pushpin, FPointLayer);
    item->Image = Bitmap;
    item->Text = Label;
    item->setToolTip(Hint);
    item->Tag = NextTag(PointId);
    FMapControl->SetItemGeo(item, Lat, Lon);
    FSymb.push_back(item);
    return item->Tag;
}

intptr_t TMapHelper::addPoint(double Lat, double Lon, const QColor& Colour, const QString& Hint, intptr_t PointId)
{
    if (FPointLayer < 0 || !FMapControl) return 0;
    TMapItem* item = FMapControl->AddItem(TMapItem::Dot, FPointLayer);
    item->Fill = Colour;
    item->Size = 10;
    item->setToolTip(Hint);
    item->Tag = NextTag(PointId);
    FMapControl->SetItemGeo(item, Lat, Lon);
    FDots.push_back(item);
    return item->Tag;
}

intptr_t TMapHelper::addPolyline(const TGeoArray& GP, const QColor& Colour, const QString& Hint, intptr_t PointId,
                                 int32_t LineWidth)
{
    if (FPointLayer < 0 || !FMapControl) return 0;
    TMapItem* item = FMapControl->AddItem(TMapItem::Polyline, FPointLayer);
    for (const TGeoPoint& p : GP) item->Path.push_back({p.Lat, p.Lng});
    item->Border = Colour;
    item->LineWidth = LineWidth;
    item->setToolTip(Hint);
    item->Tag = NextTag(PointId);
    if (!GP.empty()) FMapControl->SetItemGeo(item, GP.front().Lat, GP.front().Lng);
    FMapControl->SetZoomLevel(FMapControl->ZoomLevel());  // lays the path out
    FPolylines.push_back(item);
    return item->Tag;
}

void TMapHelper::ClearPointList()
{
    if (FPointLayer < 0 || !FMapControl) return;
    FMapControl->SelectItem(nullptr);
    for (TMapItem* item : FMapControl->Items(FPointLayer)) FMapControl->DeleteItem(item);
    FSymb.clear();
    FDots.clear();
    FPolylines.clear();
    if (FCrossLayer == FPointLayer) FPushPin = nullptr;
}

void TMapHelper::ClearPolylineList()
{
    ClearPointList();
}

void TMapHelper::zoomIn()
{
    if (FMapControl) FMapControl->ZoomIn();
}

void TMapHelper::zoomOut()
{
    if (FMapControl) FMapControl->ZoomOut();
}

void TMapHelper::removePoint(intptr_t Id)
{
    if (FPointLayer < 0 || !FMapControl) return;
    for (auto it = FDots.begin(); it != FDots.end();) {
        if ((*it)->Tag == Id) {
            FMapControl->DeleteItem(*it);
            it = FDots.erase(it);
        } else {
            ++it;
        }
    }
}

TMapItem* TMapHelper::ItemByTag(intptr_t Id) const
{
    if (FPointLayer < 0 || !FMapControl) return nullptr;
    for (TMapItem* item : FMapControl->Items(FPointLayer))
        if (item != FPushPin && item->Tag == Id) return item;
    return nullptr;
}

void TMapHelper::selectPoint(intptr_t Id)
{
    if (!FMapControl) return;
    FMapControl->SelectItem(ItemByTag(Id));
}

void TMapHelper::updateVisibility(intptr_t Id, bool Visible)
{
    if (TMapItem* item = ItemByTag(Id)) item->setVisible(Visible);
}

void TMapHelper::CenterToLL(double Lat, double Lon)
{
    if (FMapControl) FMapControl->SetCenter(Lat, Lon);
}

void TMapHelper::MarkSiteCenter(double Lat, double Lon)
{
    if (!FEnableCross || FCrossLayer < 0 || !FMapControl) return;
    if (!FPushPin) {
        FPushPin = FMapControl->AddItem(TMapItem::Pushpin, FCrossLayer);
        FPushPin->Image = CrossImage();
        FPushPin->setZValue(3);
        FPushPin->setAcceptedMouseButtons(Qt::NoButton);
        FPushPin->Tag = -1;
    }
    FMapControl->SetItemGeo(FPushPin, Lat, Lon);
}

void TMapHelper::handleClick(bool, bool EnableCountryOverlay)
{
    FEnableCross = true;
    FEnableCountryOverlay = EnableCountryOverlay;
    if (FMapControl && FOverlayLayer >= 0) FMapControl->SetTileLayerVisible(FOverlayLayer, EnableCountryOverlay);
    SetOverlaySelection(FId, FEnableCountryOverlay ? FSelectedCountry : QString());
}

void TMapHelper::setActiveLayer(EMapLayer Layer)
{
    if (!FManaged || !FMapControl) return;
    FMapControl->SetTileLayerVisible(0, Layer == mlOffline);
    FMapControl->SetTileLayerVisible(1, Layer == mlOnline);
}

bool TMapHelper::OfflineLayerVisible() const
{
    return FMapControl && FMapControl->TileLayer(0).Visible;
}

QString TMapHelper::GetCountry2CC(double Lat, double Lon)
{
    return CountryAtPoint(Lat, Lon);
}

void TMapHelper::SelectCountry(const QString& Country2CC)
{
    FSelectedCountry = Country2CC;
    SetOverlaySelection(FId, FEnableCountryOverlay ? FSelectedCountry : QString());
    if (!FEnableCountryOverlay || !FHasOverlayProvider || !FMapControl) return;
    // A new template makes the map load every overlay tile again.
    FMapControl->SetTileTemplate(FOverlayLayer, QString());
    FMapControl->SetTileTemplate(FOverlayLayer, QStringLiteral("worldShape://[x],[y],[z],") + QString::number(FId));
    FMapControl->SetTileLayerVisible(FOverlayLayer, true);
}

void TMapHelper::ZoomToGeoRect(const TGeoArray& GPs)
{
    if (!FMapControl) return;
    double north = -90, west = 180, south = 90, east = -180;
    for (const TGeoPoint& p : GPs) {
        north = std::max(north, p.Lat);
        south = std::min(south, p.Lat);
        west = std::min(west, p.Lng);
        east = std::max(east, p.Lng);
    }
    if (std::abs(north - south) < 0.01) {
        north += 0.01;
        south -= 0.01;
    }
    if (std::abs(east - west) < 0.01) {
        east += 0.01;
        west -= 0.01;
    }
    FMapControl->BeginUpdate();
    FMapControl->ZoomToBox(north, west, south, east);
    const TGeoPointData topLeft = FMapControl->ScreenToGeo(QPoint(0, 0));
    if (north > topLeft.Lat || west < topLeft.Lon) FMapControl->ZoomOut();
    FMapControl->EndUpdate();
}

}  // namespace kx
