// A slippy map of our own on QGraphicsView: image tile layers by address template
// ("[z]", "[x]", "[y]", "[subdomain]") loaded on worker threads, and item layers of
// markers, dots and polylines placed by geographic position. Scene coordinates are
// Web-Mercator pixels at the current zoom level (256 << zoom across the world).
#pragma once

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QThreadPool>
#include <QtWidgets/QGraphicsItem>
#include <QtWidgets/QGraphicsView>
#include <memory>

class QToolButton;

namespace kx {

struct TGeoPointData {
    double Lat = 0;
    double Lon = 0;
};

class TMapTileLayer {
public:
    QString UrlTemplate;
    QStringList SubDomains;
    bool Visible = true;
    int AlphaBlend = 255;  // 0 .. 255
    int MaxParallelConnections = 1;
    // Loaded tiles by "z/x/y" of the current template, and those on their way.
    QHash<QString, QImage> Tiles;
    QSet<QString> Pending;
    std::unique_ptr<QThreadPool> Pool;
    int Generation = 0;
};

// One map item: a pushpin (image and text), a dot or a polyline, with its tag.
class TMapItem : public QGraphicsItem {
public:
    enum Kind { Pushpin, Dot, Polyline };
    TMapItem(Kind K, int Layer) : FKind(K), FLayer(Layer) {}
    QRectF boundingRect() const override;
    void paint(QPainter* Painter, const QStyleOptionGraphicsItem* Option, QWidget* Widget) override;
    Kind ItemKind() const { return FKind; }
    void SetScenePath(QPolygonF P)
    {
        prepareGeometryChange();
        ScenePath = std::move(P);
    }
    int Layer() const { return FLayer; }

    intptr_t Tag = 0;
    TGeoPointData Geo;                // the pushpin's or dot's place
    std::vector<TGeoPointData> Path;  // a polyline's points
    QImage Image;
    QString Text;
    QColor Fill, Border;
    int Size = 10;
    int LineWidth = 1;
    bool Hot = false;
    QPolygonF ScenePath;  // the polyline in scene coordinates, kept by the map

private:
    Kind FKind;
    int FLayer;
};

class TMapControl : public QGraphicsView {
    Q_OBJECT
public:
    explicit TMapControl(QWidget* Parent = nullptr);
    ~TMapControl() override;

    int AddTileLayer();
    TMapTileLayer& TileLayer(int i) { return *FLayers[size_t(i)]; }
    int TileLayerCount() const { return int(FLayers.size()); }
    void SetTileLayerVisible(int i, bool Visible);
    void SetTileTemplate(int i, const QString& Template);
    int AddItemLayer() { return FItemLayers++; }

    TMapItem* AddItem(TMapItem::Kind Kind, int Layer);
    void DeleteItem(TMapItem* Item);
    QList<TMapItem*> Items(int Layer) const;
    void SetItemGeo(TMapItem* Item, double Lat, double Lon);
    void SelectItem(TMapItem* Item);
    TMapItem* SelectedItem() const { return FSelected; }

    int ZoomLevel() const { return FZoom; }
    void SetZoomLevel(int Level);
    int MaxZoomLevel() const { return FMaxZoom; }
    void SetMaxZoomLevel(int Level) { FMaxZoom = Level; }
    void ZoomIn() { SetZoomLevel(FZoom + 1); }
    void ZoomOut() { SetZoomLevel(FZoom - 1); }
    void SetCenter(double Lat, double Lon);
    TGeoPointData Center() const;
    // Zooms to the largest level at which the box fits.
    void ZoomToBox(double North, double West, double South, double East);

    TGeoPointData ScreenToGeo(const QPoint& Pos) const;
    QPoint GeoToScreen(double Lat, double Lon) const;
    // The item under a widget position, or none.
    TMapItem* ItemAt(const QPoint& Pos) const;
    // Whether the position lies on the zoom buttons.
    bool OnNavigationPanel(const QPoint& Pos) const;
    void SetNavigationPanelVisible(bool Visible);

    void BeginUpdate() { ++FUpdating; }
    void EndUpdate();

    // Tiles still loading in every visible layer (tests wait for none).
    int PendingTiles() const;

signals:
    void MousePressed(QMouseEvent* Event);
    void MouseMoved(QMouseEvent* Event);
    void MouseReleased(QMouseEvent* Event);
    void Clicked(const QPoint& Pos);
    void DoubleClicked(const QPoint& Pos);
    void ZoomChanged(int Level);

protected:
    void drawBackground(QPainter* Painter, const QRectF& Rect) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;

private:
    void RequestTile(int LayerIndex, int Z, int X, int Y);
    void TileArrived(int LayerIndex, int Generation, const QString& Key, const QImage& Image);
    void PlaceItems();
    QPointF GeoToScene(double Lat, double Lon) const;
    TGeoPointData SceneToGeo(const QPointF& P) const;
    double WorldSize() const { return 256.0 * double(1 << FZoom); }

    std::vector<std::unique_ptr<TMapTileLayer>> FLayers;
    int FItemLayers = 0;
    int FZoom = 2;
    int FMaxZoom = 15;
    TGeoPointData FCenter;
    TMapItem* FSelected = nullptr;
    int FUpdating = 0;
    bool FDragging = false;
    QPoint FDragFrom;
    QPoint FPressAt;
    bool FMoved = false;
    QToolButton* FZoomInButton = nullptr;
    QToolButton* FZoomOutButton = nullptr;
    std::shared_ptr<bool> FAlive;
};

}  // namespace kx
