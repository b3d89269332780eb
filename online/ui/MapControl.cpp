#include "online/ui/MapControl.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QRunnable>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QToolButton>
#include <cmath>

#include "online/maps/MapHttpRequest.h"
#include "online/maps/TileProvider.h"

namespace kx {
namespace {

QString FillLocation(const TMapTileLayer& L, int Z, int X, int Y)
{
    QString s = L.UrlTemplate;
    s.replace(QLatin1String("[z]"), QString::number(Z))
        .replace(QLatin1String("[x]"), QString::number(X))
        .replace(QLatin1String("[y]"), QString::number(Y));
    if (!L.SubDomains.isEmpty()) s.replace(QLatin1String("[subdomain]"), L.SubDomains[(X + Y) % L.SubDomains.size()]);
    return s;
}

// Runs on a worker thread: web addresses through the maps' transfer, everything else
// through the tile source, then as a local file.
QImage LoadTile(const QString& Location)
{
    QByteArray bytes;
    if (Location.startsWith(QLatin1String("http"))) {
        QBuffer content;
        content.open(QIODevice::ReadWrite);
        TMapHttpRequest request;
        int status = 0;
        if (!request.Get(Location, content, status)) return QImage();
        bytes = content.data();
    } else if (auto s = ProvideMapTile(Location)) {
        bytes = s->readAll();
    } else {
        QFile f(Location);
        if (!f.open(QIODevice::ReadOnly)) return QImage();
        bytes = f.readAll();
    }
    QImage image;
    image.loadFromData(bytes);
    return image;
}

}  // namespace

QRectF TMapItem::boundingRect() const
{
    switch (FKind) {
        case Pushpin: {
            const QSizeF s = Image.isNull() ? QSizeF(12, 12) : QSizeF(Image.size());
            return QRectF(-s.width() / 2 - 1, -s.height() / 2 - 1, s.width() + 2 + (Text.isEmpty() ? 0 : 80),
                          s.height() + 2);
        }
        case Dot:
            return QRectF(-Size / 2.0 - 3, -Size / 2.0 - 3, Size + 6, Size + 6);
        case Polyline:
            return ScenePath.boundingRect().adjusted(-LineWidth, -LineWidth, LineWidth, LineWidth);
    }
    return {};
}

void TMapItem::paint(QPainter* Painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    Painter->setRenderHint(QPainter::Antialiasing);
    switch (FKind) {
        case Pushpin:
            if (!Image.isNull()) Painter->drawImage(QPointF(-Image.width() / 2.0, -Image.height() / 2.0), Image);
            if (!Text.isEmpty()) {
                Painter->setFont(QFont(QStringLiteral("Tahoma"), 10));
                Painter->drawText(QPointF(Image.width() / 2.0 + 2, 4), Text);
            }
            break;
        case Dot: {
            const bool selected = isSelected();
            QColor fill = selected ? QColor(Qt::white) : Hot ? QColor(0, 152, 217) : Fill;
            Painter->setBrush(fill);
            Painter->setPen(selected ? QPen(Fill, 3) : Hot ? QPen(Fill, 2) : QPen(Qt::NoPen));
            Painter->drawEllipse(QPointF(0, 0), Size / 2.0, Size / 2.0);
            break;
        }
        case Polyline:
            Painter->setPen(QPen(Border, LineWidth));
            Painter->drawPolyline(ScenePath);
            break;
    }
}

TMapControl::TMapControl(QWidget* Parent) : QGraphicsView(Parent), FAlive(std::make_shared<bool>(true))
{
    setObjectName(QStringLiteral("MapControl"));
    setScene(new QGraphicsScene(this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setDragMode(QGraphicsView::NoDrag);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    setMouseTracking(true);
    setCacheMode(QGraphicsView::CacheNone);
    // The navigation panel: the zoom buttons in the top left corner.
    FZoomInButton = new QToolButton(this);
    FZoomInButton->setObjectName(QStringLiteral("MapZoomIn"));
    FZoomInButton->setText(QStringLiteral("+"));
    FZoomOutButton = new QToolButton(this);
    FZoomOutButton->setObjectName(QStringLiteral("MapZoomOut"));
    FZoomOutButton->setText(QStringLiteral("-"));
    FZoomInButton->setGeometry(8, 8, 26, 26);
    FZoomOutButton->setGeometry(8, 38, 26, 26);
    connect(FZoomInButton, &QToolButton::clicked, this, [this] { ZoomIn(); });
    connect(FZoomOutButton, &QToolButton::clicked, this, [this] { ZoomOut(); });
    SetNavigationPanelVisible(false);
    SetZoomLevel(FZoom);
}

TMapControl::~TMapControl()
{
    *FAlive = false;
    // Tiles not started yet are dropped; only those on their way are waited for.
    for (auto& l : FLayers) l->Pool->clear();
    for (auto& l : FLayers) l->Pool->waitForDone();
}

int TMapControl::AddTileLayer()
{
    auto layer = std::make_unique<TMapTileLayer>();
    layer->Pool = std::make_unique<QThreadPool>();
    layer->Pool->setMaxThreadCount(1);
    FLayers.push_back(std::move(layer));
    return int(FLayers.size()) - 1;
}

void TMapControl::SetTileLayerVisible(int i, bool Visible)
{
    TileLayer(i).Visible = Visible;
    viewport()->update();
}

void TMapControl::SetTileTemplate(int i, const QString& Template)
{
    TMapTileLayer& l = TileLayer(i);
    l.UrlTemplate = Template;
    l.Tiles.clear();
    l.Pending.clear();
    ++l.Generation;
    viewport()->update();
}

TMapItem* TMapControl::AddItem(TMapItem::Kind Kind, int Layer)
{
    auto* item = new TMapItem(Kind, Layer);
    item->setFlag(QGraphicsItem::ItemIgnoresTransformations);
    item->setFlag(QGraphicsItem::ItemIsSelectable);
    item->setZValue(Kind == TMapItem::Polyline ? 1 : 2);
    scene()->addItem(item);
    return item;
}

void TMapControl::DeleteItem(TMapItem* Item)
{
    if (Item == FSelected) FSelected = nullptr;
    scene()->removeItem(Item);
    delete Item;
}

QList<TMapItem*> TMapControl::Items(int Layer) const
{
    QList<TMapItem*> out;
    // The scene lists items in its own order; keep the order they were added in.
    const QList<QGraphicsItem*> all = scene()->items(Qt::AscendingOrder);
    for (QGraphicsItem* g : all)
        if (auto* m = dynamic_cast<TMapItem*>(g); m && m->Layer() == Layer) out << m;
    return out;
}

void TMapControl::SetItemGeo(TMapItem* Item, double Lat, double Lon)
{
    Item->Geo = {Lat, Lon};
    Item->setPos(GeoToScene(Lat, Lon));
}

void TMapControl::SelectItem(TMapItem* Item)
{
    scene()->clearSelection();
    FSelected = Item;
    if (Item) Item->setSelected(true);
}

void TMapControl::SetZoomLevel(int Level)
{
    Level = std::clamp(Level, 0, FMaxZoom);
    const TGeoPointData c = Center();
    const bool changed = Level != FZoom;
    FZoom = Level;
    scene()->setSceneRect(QRectF(-WorldSize(), -WorldSize(), 3 * WorldSize(), 3 * WorldSize()));
    PlaceItems();
    SetCenter(c.Lat, c.Lon);
    if (changed) emit ZoomChanged(FZoom);
}

void TMapControl::SetCenter(double Lat, double Lon)
{
    FCenter = {Lat, Lon};
    const QPointF c = GeoToScene(Lat, Lon);
    // Scene point c at the middle of the viewport.
    QTransform t;
    t.translate(viewport()->width() / 2.0 - c.x(), viewport()->height() / 2.0 - c.y());
    setTransform(t);
    viewport()->update();
}

TGeoPointData TMapControl::Center() const
{
    return FCenter;
}

void TMapControl::ZoomToBox(double North, double West, double South, double East)
{
    const QSize view = viewport()->size();
    int level = 0;
    for (int z = FMaxZoom; z >= 0; --z) {
        const double size = 256.0 * double(1 << z);
        const QPointF nw = GeoToWorldPixel(North, West) * (size / 1024.0);
        const QPointF se = GeoToWorldPixel(South, East) * (size / 1024.0);
        if (std::abs(se.x() - nw.x()) <= view.width() && std::abs(se.y() - nw.y()) <= view.height()) {
            level = z;
            break;
        }
    }
    FZoom = level;
    SetZoomLevel(level);
    SetCenter((North + South) / 2.0, (West + East) / 2.0);
}

QPointF TMapControl::GeoToScene(double Lat, double Lon) const
{
    return GeoToWorldPixel(Lat, Lon) * (WorldSize() / 1024.0);
}

TGeoPointData TMapControl::SceneToGeo(const QPointF& P) const
{
    const double w = WorldSize();
    const double lon = P.x() * 360.0 / w - 180.0;
    const double lat = (2.0 * std::atan(std::exp((w / 2.0 - P.y()) * 2.0 * M_PI / w)) - M_PI / 2.0) * 180.0 / M_PI;
    return {lat, lon};
}

TGeoPointData TMapControl::ScreenToGeo(const QPoint& Pos) const
{
    return SceneToGeo(mapToScene(Pos));
}

QPoint TMapControl::GeoToScreen(double Lat, double Lon) const
{
    return mapFromScene(GeoToScene(Lat, Lon));
}

TMapItem* TMapControl::ItemAt(const QPoint& Pos) const
{
    for (QGraphicsItem* g : items(Pos))
        // The site cross takes no clicks: what lies under it counts.
        if (auto* m = dynamic_cast<TMapItem*>(g);
            m && m->isVisible() && m->ItemKind() != TMapItem::Polyline && m->acceptedMouseButtons() != Qt::NoButton)
            return m;
    return nullptr;
}

bool TMapControl::OnNavigationPanel(const QPoint& Pos) const
{
    return FZoomInButton->isVisible() &&
           (FZoomInButton->geometry().contains(Pos) || FZoomOutButton->geometry().contains(Pos));
}

void TMapControl::SetNavigationPanelVisible(bool Visible)
{
    FZoomInButton->setVisible(Visible);
    FZoomOutButton->setVisible(Visible);
}

void TMapControl::EndUpdate()
{
    if (FUpdating > 0 && --FUpdating == 0) viewport()->update();
}

int TMapControl::PendingTiles() const
{
    int n = 0;
    for (const auto& l : FLayers)
        if (l->Visible) n += int(l->Pending.size());
    return n;
}

void TMapControl::PlaceItems()
{
    for (QGraphicsItem* g : scene()->items()) {
        auto* m = dynamic_cast<TMapItem*>(g);
        if (!m) continue;
        if (m->ItemKind() == TMapItem::Polyline) {
            // The view only translates, so the path can be kept relative to the item's place.
            const QPointF origin = m->Path.empty() ? QPointF() : GeoToScene(m->Path[0].Lat, m->Path[0].Lon);
            QPolygonF path;
            for (const auto& p : m->Path) path << GeoToScene(p.Lat, p.Lon) - origin;
            m->SetScenePath(path);
            m->setPos(origin);
        } else {
            m->setPos(GeoToScene(m->Geo.Lat, m->Geo.Lon));
        }
    }
}

void TMapControl::drawBackground(QPainter* Painter, const QRectF& Rect)
{
    Painter->fillRect(Rect, QColor(200, 200, 200));
    const int n = 1 << FZoom;
    const int x0 = std::max(0, int(std::floor(Rect.left() / 256.0)));
    const int x1 = std::min(n - 1, int(std::floor(Rect.right() / 256.0)));
    const int y0 = std::max(0, int(std::floor(Rect.top() / 256.0)));
    const int y1 = std::min(n - 1, int(std::floor(Rect.bottom() / 256.0)));
    for (int li = 0; li < int(FLayers.size()); ++li) {
        TMapTileLayer& l = *FLayers[size_t(li)];
        if (!l.Visible || l.UrlTemplate.isEmpty()) continue;
        Painter->setOpacity(l.AlphaBlend / 255.0);
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y) {
                const QString key = QStringLiteral("%1/%2/%3").arg(FZoom).arg(x).arg(y);
                auto it = l.Tiles.constFind(key);
                if (it != l.Tiles.constEnd()) {
                    if (!it->isNull()) Painter->drawImage(QRectF(x * 256.0, y * 256.0, 256, 256), *it);
                } else {
                    RequestTile(li, FZoom, x, y);
                }
            }
        Painter->setOpacity(1.0);
    }
}

void TMapControl::RequestTile(int LayerIndex, int Z, int X, int Y)
{
    TMapTileLayer& l = TileLayer(LayerIndex);
    const QString key = QStringLiteral("%1/%2/%3").arg(Z).arg(X).arg(Y);
    if (l.Pending.contains(key)) return;
    l.Pending.insert(key);
    l.Pool->setMaxThreadCount(std::max(1, l.MaxParallelConnections));
    const QString location = FillLocation(l, Z, X, Y);
    const int generation = l.Generation;
    QPointer<TMapControl> self(this);
    std::weak_ptr<bool> alive = FAlive;
    l.Pool->start([self, alive, LayerIndex, generation, key, location] {
        const QImage image = LoadTile(location);
        if (alive.expired() || !self) return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, LayerIndex, generation, key, image] {
                if (self) self->TileArrived(LayerIndex, generation, key, image);
            },
            Qt::QueuedConnection);
    });
}

void TMapControl::TileArrived(int LayerIndex, int Generation, const QString& Key, const QImage& Image)
{
    TMapTileLayer& l = TileLayer(LayerIndex);
    if (Generation != l.Generation) return;
    l.Pending.remove(Key);
    l.Tiles.insert(Key, Image);  // a failed tile stays empty, not asked again
    viewport()->update();
}

void TMapControl::mousePressEvent(QMouseEvent* Event)
{
    FPressAt = Event->position().toPoint();
    FMoved = false;
    if (Event->button() == Qt::LeftButton) {
        FDragging = true;
        FDragFrom = FPressAt;
    }
    emit MousePressed(Event);
}

void TMapControl::mouseMoveEvent(QMouseEvent* Event)
{
    const QPoint p = Event->position().toPoint();
    if (p != FPressAt) FMoved = true;
    if (FDragging && (Event->buttons() & Qt::LeftButton)) {
        const QPoint d = p - FDragFrom;
        FDragFrom = p;
        const QPointF c = GeoToScene(FCenter.Lat, FCenter.Lon) - QPointF(d);
        const TGeoPointData g = SceneToGeo(c);
        SetCenter(g.Lat, g.Lon);
    }
    emit MouseMoved(Event);
}

void TMapControl::mouseReleaseEvent(QMouseEvent* Event)
{
    FDragging = false;
    emit MouseReleased(Event);
    if (Event->button() == Qt::LeftButton) emit Clicked(Event->position().toPoint());
}

void TMapControl::mouseDoubleClickEvent(QMouseEvent* Event)
{
    if (Event->button() == Qt::LeftButton) emit DoubleClicked(Event->position().toPoint());
}

void TMapControl::wheelEvent(QWheelEvent* Event)
{
    if (Event->angleDelta().y() > 0)
        ZoomIn();
    else if (Event->angleDelta().y() < 0)
        ZoomOut();
}

void TMapControl::resizeEvent(QResizeEvent* Event)
{
    QGraphicsView::resizeEvent(Event);
    SetCenter(FCenter.Lat, FCenter.Lon);
}

void TMapControl::enterEvent(QEnterEvent* Event)
{
    SetNavigationPanelVisible(true);
    QGraphicsView::enterEvent(Event);
}

void TMapControl::leaveEvent(QEvent* Event)
{
    SetNavigationPanelVisible(false);
    QGraphicsView::leaveEvent(Event);
}

}  // namespace kx
