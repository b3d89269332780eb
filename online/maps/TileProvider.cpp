/*
 * Turns a tile location into a PNG stream, either fetched through the tile cache or painted from
 * country shapes, and finds the country at a geographic point. Shapes and points share one square
 * pixel space of 1024 by 1024, which every zoom level divides into tiles. The shapes are held in
 * one process-wide object: loading and freeing take its lock exclusively, lookups and painting
 * share it. The countries chosen for overlays sit beside them under a separate mutex, so a
 * selection can change while tiles are being painted.
 */
#include "online/maps/TileProvider.h"

#include <QtCore/QBuffer>
#include <QtCore/QHash>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPolygonF>
#include <cmath>
#include <mutex>
#include <shared_mutex>

#include "foundation/QELFileLock.h"
#include "online/maps/TileCache.h"
#include "online/shapes/ShapeFileContainer.h"
#include "online/shapes/ShapePolygonShape.h"

namespace kx {
namespace {

struct TWorld {
    std::shared_mutex Lock;  // loading is rare; tile threads only read
    std::unique_ptr<TShapeFileContainer> Shapes;
    std::mutex OverlayLock;
    QHash<int32_t, QString> Overlay;
};

TWorld& World()
{
    static TWorld w;
    return w;
}

// Gives null for a shape that is not built from parts with double coordinates; the painter skips
// such shapes.
const TShapePartsShape<TShapeDoublePoint>* Parts(const TShapeShape& s)
{
    return dynamic_cast<const TShapePartsShape<TShapeDoublePoint>*>(&s);
}

}  // namespace

QString TileServerMarker()
{
    return QStringLiteral("tiles.kalorimax.invalid/A/");
}

// Longitude 0 gives x 512 and 90 gives 768; latitude 0 gives y 512, as the logarithm of tan(45
// degrees) is 0. Y grows to the south.
QPointF GeoToWorldPixel(double Lat, double Lon)
{
    const double x = (Lon + 180.0) * 1024.0 / 360.0;
    // The projection runs to infinity at the poles, so the latitude is cut off where the map
    // becomes square.
    const double lat = std::clamp(Lat, -85.0511, 85.0511);
    double y = 512.0 - 1024.0 * std::log(std::tan(lat * M_PI / 180.0 / 2.0 + M_PI / 4.0)) / (2.0 * M_PI);
    y = std::clamp(y, 0.0, 1024.0);
    return {x, y};
}

void LoadWorldShapeFile(const QString& FileName)
{
    TWorld& w = World();
    std::unique_lock<std::shared_mutex> guard(w.Lock);
    w.Shapes = std::make_unique<TShapeFileContainer>();
    try {
        w.Shapes->read(FileName, false, satXY);
    } catch (const std::exception& e) {
        // Without the world file the offline map is plain sea.
        LogSwallowedException(QStringLiteral("loading the world shape file"), e);
        w.Shapes = std::make_unique<TShapeFileContainer>();
    }
}

void FreeWorldShapeFile()
{
    std::unique_lock<std::shared_mutex> guard(World().Lock);
    World().Shapes.reset();
}

// Tells whether a container exists, not whether it has shapes: after a failed load it is empty but
// present, and this gives true.
bool WorldShapeLoaded()
{
    std::shared_lock<std::shared_mutex> guard(World().Lock);
    return World().Shapes != nullptr;
}

QString CountryAtPoint(double Lat, double Lon)
{
    std::shared_lock<std::shared_mutex> guard(World().Lock);
    const TShapeFileContainer* shapes = World().Shapes.get();
    if (!shapes) return QString();
    // The shapes are stored in pixel space, so the point has to be converted before it is compared
    // with them.
    const QPointF p = GeoToWorldPixel(Lat, Lon);
    for (int i = 0; i < shapes->NumShapes(); ++i) {
        const TShapeShape& s = shapes->Shape(i);
        if (!dynamic_cast<const TShapePolygonShape*>(&s)) continue;
        // Where shapes overlap, the one that comes first in the file wins.
        if (s.isPointCovered(p.x(), p.y())) return s.FieldValue(0);
    }
    return QString();
}

void SetOverlaySelection(int32_t HelperId, const QString& Country2CC)
{
    std::lock_guard<std::mutex> guard(World().OverlayLock);
    World().Overlay[HelperId] = Country2CC;
}

void ForgetOverlaySelection(int32_t HelperId)
{
    std::lock_guard<std::mutex> guard(World().OverlayLock);
    World().Overlay.remove(HelperId);
}

std::unique_ptr<QIODevice> ProvideMapTile(const QString& Location)
{
    const QString marker = TileServerMarker();
    const int at = Location.indexOf(marker);
    if (at >= 0 && Location.endsWith(QLatin1String(".png"))) {
        const int from = at + marker.size();
        // The 4 is the length of ".png": what remains between the marker and the extension is, for
        // example, "3/5/2".
        const QStringList parts = Location.mid(from, Location.size() - 4 - from).split(QLatin1Char('/'));
        if (parts.size() == 3) {
            bool okZ = false, okX = false, okY = false;
            const int z = parts[0].toInt(&okZ), x = parts[1].toInt(&okX), y = parts[2].toInt(&okY);
            if (!okZ || !okX || !okY) return nullptr;
            return GetDefaultServerTile(z, x, y, true);
        }
    }
    const QString scheme = QStringLiteral("worldShape://");
    if (!Location.startsWith(scheme)) return nullptr;
    const QStringList parts = Location.mid(scheme.size()).split(QLatin1Char(','));
    if (parts.size() < 3) return nullptr;
    bool okX = false, okY = false, okZ = false;
    const int x = parts[0].toInt(&okX), y = parts[1].toInt(&okY), z = parts[2].toInt(&okZ);
    if (!okX || !okY || !okZ || z < 0 || z > 30) return nullptr;
    // Exactly four values ask for an overlay, the fourth being the helper's id.
    const bool overlay = parts.size() == 4;
    QString selection;
    if (overlay) {
        bool okId = false;
        const int id = parts[3].toInt(&okId);
        if (!okId) return nullptr;
        std::lock_guard<std::mutex> guard(World().OverlayLock);
        // An unknown id gives an empty selection, and the overlay is then a plain white tile.
        selection = World().Overlay.value(id);
    } else if (auto stored = GetDefaultServerTile(z, x, y, false)) {
        // A stored server tile is preferred to a painted one, but nothing is downloaded for this
        // form of location.
        return stored;
    }
    // Held until the tile is finished, so the shapes cannot be replaced or freed while they are
    // painted.
    std::shared_lock<std::shared_mutex> guard(World().Lock);
    const TShapeFileContainer* shapes = World().Shapes.get();
    if (!shapes) return nullptr;
    QImage image(256, 256, QImage::Format_RGB888);
    // A plain tile has white land on a cyan sea; an overlay has the selected country in yellow on
    // white.
    image.fill(overlay ? QColor(255, 255, 255) : QColor(0, 255, 255));
    {
        // The block ends the painter before the image is saved below.
        QPainter painter(&image);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(overlay ? QColor(255, 255, 0) : QColor(255, 255, 255));
        // n is the number of tiles along one side and f a tile's width in world pixels. At zoom 2,
        // n is 4 and f is 256, so tile 1,2 covers x from 256 to 512 and y from 512 to 768.
        const double n = std::round(std::pow(2.0, z));
        const double f = 1024.0 / n;
        const double left = x * f, top = y * f, right = left + f, bottom = top + f;
        for (int i = 0; i < shapes->NumShapes(); ++i) {
            const TShapeShape& s = shapes->Shape(i);
            if (overlay && (selection.isEmpty() || s.FieldValue(0) != selection)) continue;
            const auto* poly = Parts(s);
            if (!poly) continue;
            TShapeBoundingBoxXY box;
            s.getBoundaryBox(box);
            // Leaves out shapes whose box does not overlap the tile; one that only touches its
            // edge is left out too.
            if (!(bottom > box.yMin && box.yMax > top && right > box.xMin && box.xMax > left)) continue;
            for (const auto& part : poly->Parts()) {
                QPolygonF polygon;
                polygon.reserve(int(part.size()));
                // Scales world pixels to this zoom and moves the tile's corner to 0. The whole map
                // is 256 * n pixels wide here against 1024, hence n / 4: at zoom 2, x 300 in
                // column 1 becomes 300 * 4 / 4 - 256 = 44.
                for (const auto& p : part)
                    polygon << QPointF(std::round(p.X * n / 4.0 - 256.0 * x), std::round(p.Y * n / 4.0 - 256.0 * y));
                painter.drawPolygon(polygon);
            }
        }
    }
    auto buffer = std::make_unique<QBuffer>();
    buffer->open(QIODevice::ReadWrite);
    image.save(buffer.get(), "PNG");
    buffer->seek(0);
    return buffer;
}

}  // namespace kx
