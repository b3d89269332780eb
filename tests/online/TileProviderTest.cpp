// Offline tiles and the country overlay drawn from a two-country world file made by
// ogr2ogr, read back as PNG pixels.
#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtGui/QImage>
#include <cmath>

#include "online/maps/TileCache.h"
#include "online/maps/TileProvider.h"
#include "tests/online/ShapeTestSupport.h"

namespace kx {
namespace {

using shapetest::RunTool;

// World pixel to geographic point, the inverse of the map's projection.
void WorldToGeo(double x, double y, double& lat, double& lon)
{
    lon = x * 360.0 / 1024.0 - 180.0;
    lat = (2.0 * std::atan(std::exp((512.0 - y) * 2.0 * M_PI / 1024.0)) - M_PI / 2.0) * 180.0 / M_PI;
}

class TileProviderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dir = test::NewTempFolder("world");
        // "AA" a square, "BB" a square with a square hole, in world pixels.
        WriteText(Dir + "/world.geojson", R"({"type":"FeatureCollection","features":[
 {"type":"Feature","properties":{"CC":"AA"},"geometry":{"type":"Polygon","coordinates":
   [[[100,200],[300,200],[300,400],[100,400],[100,200]]]}},
 {"type":"Feature","properties":{"CC":"BB"},"geometry":{"type":"Polygon","coordinates":
   [[[600,500],[800,500],[800,700],[600,700],[600,500]],[[650,550],[650,650],[750,650],[750,550],[650,550]]]}}]})");
        RunTool("ogr2ogr", {"-f", "ESRI Shapefile", Dir + "/worldMercator.shp", Dir + "/world.geojson"});
        LoadWorldShapeFile(Dir + "/worldMercator.shp");
    }
    void TearDown() override
    {
        FreeWorldShapeFile();
        FinalizeTileCache();
    }
    static void WriteText(const QString& Path, const char* Text)
    {
        QFile f(Path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Text);
    }
    static QImage Tile(const QString& Location)
    {
        auto s = ProvideMapTile(Location);
        if (!s) return QImage();
        QImage image;
        image.loadFromData(s->readAll(), "PNG");
        return image;
    }
    QString Dir;
};

const QColor Sea(0, 255, 255), Land(255, 255, 255), Chosen(255, 255, 0), Black(0, 0, 0);

TEST_F(TileProviderTest, BaseTilesShowTheCountriesWhiteOnCyanAtKnownPixels)
{
    // Zoom 0: one tile of the whole world, a quarter of the world pixels.
    const QImage z0 = Tile("worldShape://0,0,0");
    ASSERT_EQ(z0.size(), QSize(256, 256));
    const struct {
        int X, Y;
        QColor Colour;
    } zero[] = {{5, 5, Sea},    {50, 75, Land}, {160, 130, Land}, {175, 150, Land} /* holes are filled too */,
                {120, 75, Sea}, {25, 75, Black} /* the outline */};
    for (const auto& c : zero) EXPECT_EQ(z0.pixelColor(c.X, c.Y), c.Colour) << c.X << "," << c.Y;

    // Zoom 1, east-north tile: BB's top edge reaches 12 pixels into it; AA lies outside.
    const QImage z1 = Tile("worldShape://1,0,1");
    EXPECT_EQ(z1.pixelColor(100, 253), Land);
    EXPECT_EQ(z1.pixelColor(100, 240), Sea);
    EXPECT_EQ(z1.pixelColor(20, 253), Sea);
}

#ifdef KX_WORLD_OUTLINE
// The outline the build ships: ogrinfo reads it as the shape file it is, and the map finds
// the countries where they are.
TEST(WorldOutline, TheShippedOutlineIsAShapeFileOfTheWorldsCountries)
{
    QProcess info;
    info.start("ogrinfo", {"-ro", "-so", "-al", KX_WORLD_OUTLINE});
    ASSERT_TRUE(info.waitForFinished(test::WaitLimitMs));
    const QString summary = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(summary.contains("Geometry: Polygon")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("CC: String")) << summary.toStdString();
    const int count = summary.section("Feature Count: ", 1).section('\n', 0, 0).toInt();
    EXPECT_GT(count, 150) << summary.toStdString();

    LoadWorldShapeFile(KX_WORLD_OUTLINE);
    struct Place {
        double Lat, Lon;
        const char* Code;
    };
    for (const Place& p : {Place{55.4, 9.2, "DK"}, Place{48.9, 2.3, "FR"}, Place{-25.0, 135.0, "AU"},
                           Place{39.0, -98.0, "US"}, Place{-15.8, -47.9, "BR"}, Place{45.0, -30.0, ""}})
        EXPECT_EQ(CountryAtPoint(p.Lat, p.Lon), p.Code) << p.Lat << "," << p.Lon;
    FreeWorldShapeFile();
}
#endif

TEST_F(TileProviderTest, OverlayTilesShowOnlyTheSelectedCountry)
{
    SetOverlaySelection(7, "AA");
    const QImage overlay = Tile("worldShape://0,0,0,7");
    EXPECT_EQ(overlay.pixelColor(50, 75), Chosen);
    EXPECT_EQ(overlay.pixelColor(160, 130), Land);  // BB is not drawn
    EXPECT_EQ(overlay.pixelColor(5, 5), Land);
    SetOverlaySelection(7, QString());
    const QImage empty = Tile("worldShape://0,0,0,7");
    EXPECT_EQ(empty.pixelColor(50, 75), Land);
    // An unknown helper has no selection either.
    EXPECT_EQ(Tile("worldShape://0,0,0,99").pixelColor(50, 75), Land);
    ForgetOverlaySelection(7);
}

TEST_F(TileProviderTest, LocationsThatGiveNoTileAndAStoredTileThatWins)
{
    for (const char* bad : {"worldShape://0,0", "worldShape://a,0,0", "worldshape://0,0,0", "file:///tmp/x.png"})
        EXPECT_EQ(ProvideMapTile(bad), nullptr) << bad;

    // A tile stored for the default source wins over drawing, and serves the tile server's locations.
    const QString root = Dir + "/tileCache";
    QDir().mkpath(root + "/fileCache/QELTMS/0/0");
    WriteText(root + "/fileCache/QELTMS/0/0/0.png", "stored tile");
    InitTileCache(root, QString());
    auto stored = ProvideMapTile("worldShape://0,0,0");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->readAll(), "stored tile");
    auto served = ProvideMapTile("https://a." + TileServerMarker() + "0/0/0.png");
    ASSERT_NE(served, nullptr);
    EXPECT_EQ(served->readAll(), "stored tile");
    FinalizeTileCache();

    // Without the world file nothing is drawn; a missing file gives plain sea.
    FreeWorldShapeFile();
    EXPECT_EQ(ProvideMapTile("worldShape://0,0,0"), nullptr);
    LoadWorldShapeFile(Dir + "/missing.shp");
    const QImage sea = Tile("worldShape://0,0,0");
    EXPECT_EQ(sea.pixelColor(50, 75), Sea);
}

TEST_F(TileProviderTest, ProjectionAndCountryLookup)
{
    EXPECT_EQ(GeoToWorldPixel(0, 0), QPointF(512, 512));
    EXPECT_NEAR(GeoToWorldPixel(89, 0).y(), 0, 0.001);  // clamped to the projection's edge
    EXPECT_NEAR(GeoToWorldPixel(-89, 0).y(), 1024, 0.001);
    EXPECT_EQ(GeoToWorldPixel(89, 0), GeoToWorldPixel(85.0511, 0));
    EXPECT_DOUBLE_EQ(GeoToWorldPixel(0, 180).x(), 1024);
    EXPECT_DOUBLE_EQ(GeoToWorldPixel(0, 540).x(), 2048);  // x is not clamped

    double lat = 0, lon = 0;
    WorldToGeo(200, 300, lat, lon);
    EXPECT_EQ(CountryAtPoint(lat, lon), "AA");
    WorldToGeo(620, 520, lat, lon);
    EXPECT_EQ(CountryAtPoint(lat, lon), "BB");
    WorldToGeo(700, 600, lat, lon);  // in BB's hole
    EXPECT_EQ(CountryAtPoint(lat, lon), "");
    EXPECT_EQ(CountryAtPoint(0, 0), "");  // the sea
    FreeWorldShapeFile();
    EXPECT_EQ(CountryAtPoint(lat, lon), "");
}

}  // namespace
}  // namespace kx
