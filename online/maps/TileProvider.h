// The tile source of the maps: offline tiles and the country overlay drawn from the
// world shape file, and the tiles of our tile server through the tile cache.
#pragma once

#include <QtCore/QIODevice>
#include <QtCore/QPointF>
#include <QtCore/QString>
#include <cstdint>
#include <memory>

namespace kx {

// The marker of our tile server in a tile location: its host followed by "/A/".
QString TileServerMarker();

// Geographic point (degrees) to the 1024 x 1024 Web-Mercator pixel space of the world
// shape file: x not clamped, y clamped to [0, 1024].
QPointF GeoToWorldPixel(double Lat, double Lon);

// Replaces the world shape container; a missing or damaged file leaves it empty.
void LoadWorldShapeFile(const QString& FileName);
void FreeWorldShapeFile();
bool WorldShapeLoaded();
// The two-letter code of the first country that covers the point; empty in the sea.
QString CountryAtPoint(double Lat, double Lon);

// The country a map helper's overlay shows (empty: none), read by the tile threads.
void SetOverlaySelection(int32_t HelperId, const QString& Country2CC);
void ForgetOverlaySelection(int32_t HelperId);

// A tile image for a location that is not a plain web address, or none.
std::unique_ptr<QIODevice> ProvideMapTile(const QString& Location);

}  // namespace kx
