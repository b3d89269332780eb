// The map helper over our map widget, driven by QTest mouse events offscreen.
#include <QtTest/QTest>
#include <QtWidgets/QVBoxLayout>

#include "online/maps/TileProvider.h"
#include "online/ui/MapControl.h"
#include "online/ui/MapHelperImpl.h"
#include "tests/foundation/SettingsFixture.h"
#include "tests/support/TestSupport.h"

namespace kx::test {
namespace {

class MapHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Parent.resize(600, 400);
        auto* layout = new QVBoxLayout(&Parent);
        Map = new TMapControl(&Parent);
        layout->addWidget(Map);
        // The helper works on the map but does not own it; Parent does, as the map's parent
        // widget.
        Helper = NewMapHelper(Map, true, true, false, 0);
        Map->SetZoomLevel(5);
        Helper->CenterToLL(50, 10);
        Parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Parent));
        // Showing the window lets the layout give the map its final size. The centre is set again
        // so that 50, 10 lies in the middle of that size, which the click tests build on.
        Helper->CenterToLL(50, 10);
    }
    // Declared first and so destroyed last: Helper is gone before Parent deletes the map it works
    // on.
    QWidget Parent;
    TMapControl* Map = nullptr;
    IMapHelperPtr Helper;
};

TEST_F(MapHelperTest, RunningTagsAndMarkersByTag)
{
    EXPECT_EQ(Helper->addPoint(50, 10, Qt::red, "a", NextMapItemTag), 0);
    EXPECT_EQ(Helper->addPoint(51, 10, Qt::red, "b", NextMapItemTag), 1);
    // An explicit tag is used and answered as given.
    EXPECT_EQ(Helper->addSymbol(52, 10, QImage(), "c", "", 42), 42);
    // The running tag is the number of items already there, not the highest tag plus one: after 0,
    // 1 and 42 the next is 3.
    EXPECT_EQ(Helper->addPoint(53, 10, Qt::red, "d", NextMapItemTag), 3);  // every item counts
    // Four items were added, and removing the dot with tag 1 leaves three. The symbol 42 then
    // survives its own removal call.
    Helper->removePoint(1);
    EXPECT_EQ(Map->Items(0).size(), 3);
    Helper->removePoint(42);  // symbols are not dots
    EXPECT_EQ(Map->Items(0).size(), 3);
    Helper->MarkSiteCenter(50, 10);
    Helper->ClearPointList();
    // Clearing takes the centre cross away together with the markers, so a caller who wants it
    // back has to mark it again.
    EXPECT_TRUE(Map->Items(0).isEmpty());
    Helper->MarkSiteCenter(50, 10);  // the cross comes back
    EXPECT_EQ(Map->Items(0).size(), 1);

    // Without the cross a helper has no point layer: markers do nothing and answer 0.
    TMapControl other(&Parent);
    IMapHelperPtr bare = NewMapHelper(&other, false, false, false, 0);
    // The answer is 0 although tag 5 was asked for, so a result of 0 does not prove that a marker
    // exists.
    EXPECT_EQ(bare->addPoint(50, 10, Qt::red, "", 5), 0);
    EXPECT_TRUE(other.Items(0).isEmpty());
}

TEST_F(MapHelperTest, AClickAfterADragIsNoClickButADoubleClickStillCounts)
{
    int clicks = 0, doubles = 0, pointDoubles = 0;
    double lat = 0, lon = 0;
    Helper->setClickCallback([&](double La, double Lo) {
        ++clicks;
        lat = La;
        lon = Lo;
    });
    Helper->setDblClickCallback([&](double, double) { ++doubles; });
    // Adds up the tags where the others count calls, so a sum of 7 shows in one number that the
    // callback ran once and with the right tag.
    Helper->setPointDblClickCallback([&](intptr_t Tag) { pointDoubles += int(Tag); });
    QWidget* view = Map->viewport();
    const QPoint middle = Map->GeoToScreen(50, 10);
    QTest::mouseClick(view, Qt::LeftButton, {}, middle);
    EXPECT_EQ(clicks, 1);
    // GeoToScreen gives whole pixels, so the way back to degrees is only near the starting point.
    EXPECT_NEAR(lat, 50, 0.1);
    EXPECT_NEAR(lon, 10, 0.1);

    // Press, move and release count as a drag because the pointer has travelled 60 pixels across
    // and 30 down in between. The release must not be taken for a click, so the count stays at 1.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(view, QPoint(160, 130));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(160, 130));
    EXPECT_EQ(clicks, 1);
    EXPECT_NE(Map->Center().Lon, 10);  // the drag moved the map

    // The drag just before must not leave a state behind that swallows this double click.
    QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(200, 200));
    EXPECT_EQ(doubles, 1);

    Helper->addPoint(45, 5, Qt::blue, "", 7);
    // A double click on a marker goes to the marker's callback alone; the map's own count stays at
    // 1.
    QTest::mouseDClick(view, Qt::LeftButton, {}, Map->GeoToScreen(45, 5));
    EXPECT_EQ(pointDoubles, 7);
    EXPECT_EQ(doubles, 1);
}

TEST_F(MapHelperTest, ZoomingToPointsShowsThemAll)
{
    const TGeoArray points = {{10.0, 50.0}, {14.0, 52.5}, {12.0, 51.0}};  // longitude, latitude
    Helper->ZoomToGeoRect(points);
    // The visible area is taken once and serves both checks, as zooming changes the map's scale
    // and not the widget's size.
    const QRect view = Map->viewport()->rect();
    for (const TGeoPoint& p : points) EXPECT_TRUE(view.contains(Map->GeoToScreen(p.Lat, p.Lng))) << p.Lng;
    EXPECT_GE(Map->ZoomLevel(), 5);  // not the whole world
    // One point: a box of 0.02 degrees, within the helper's maximum zoom.
    Helper->ZoomToGeoRect({{10.0, 50.0}});
    // A single point has no extent, and without the upper bound the zoom would run as deep as the
    // map goes.
    EXPECT_LE(Map->ZoomLevel(), 15);
    EXPECT_TRUE(view.contains(Map->GeoToScreen(50.0, 10.0)));
}

TEST_F(MapHelperTest, LayersSwitchAndTheOfflineLayerIsDrawnFromTheTileSource)
{
    // A new helper starts on the offline layer. Layer 0 is the offline one and layer 1 the online
    // one, and setActiveLayer shows one of the two.
    EXPECT_TRUE(Helper->OfflineLayerVisible());
    EXPECT_FALSE(Map->TileLayer(1).Visible);
    Helper->setActiveLayer(mlOnline);
    EXPECT_FALSE(Helper->OfflineLayerVisible());
    EXPECT_TRUE(Map->TileLayer(1).Visible);
    EXPECT_TRUE(Map->TileLayer(1).UrlTemplate.isEmpty()) << "no tile server until the user names one";
    Helper->setActiveLayer(mlOffline);
    // With an empty world file the offline tiles are plain sea.
    LoadWorldShapeFile(NewTempFolder("noworld") + "/missing.shp");
    // The program loads the world before any map; here the tiles asked before are dropped.
    Map->SetTileTemplate(0, Map->TileLayer(0).UrlTemplate);
    // The first paint asks for the tiles, the wait lets them be made, and the second paint draws
    // them. A picture taken after the first could still lack them.
    Map->viewport()->repaint();
    (void)QTest::qWaitFor([this] { return Map->PendingTiles() == 0; }, test::WaitLimitMs);
    Map->viewport()->repaint();
    const QImage shot = Map->viewport()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(300, 20), QColor(0, 255, 255));
    // The world file is shared by the whole program, so it is released here to keep the empty
    // world from reaching other tests.
    FreeWorldShapeFile();
}

class OnlineTileAddress : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // OnlineTileTemplate takes no argument and finds its settings through this global pointer.
        SetQELVerReg(Reg.get());
    }
    // The pointer must not outlive the fixture's registry, or a later reader would use freed
    // settings.
    void TearDown() override { SetQELVerReg(nullptr); }
};

TEST_F(OnlineTileAddress, EmptyUntilTheUserNamesATileServer)
{
    EXPECT_EQ(OnlineTileTemplate(), "");
    // An earlier version's placeholder default is no address either.
    Reg->AXWriteString("Map", "TileProviderUrlTemplate", "https://[subdomain].tiles.kalorimax.invalid/A/[z]/[x]/[y].png");
    EXPECT_EQ(OnlineTileTemplate(), "");
    Reg->AXWriteString("Map", "TileProviderUrlTemplate", "http://127.0.0.1:8080/[z]/[x]/[y].png");
    EXPECT_EQ(OnlineTileTemplate(), "http://127.0.0.1:8080/[z]/[x]/[y].png");
    QWidget parent;
    TMapControl map(&parent);
    IMapHelperPtr helper = NewMapHelper(&map, true, false, false, 0);
    // The helper passes the address on when it is created, so the setting has to be written before
    // NewMapHelper is called.
    EXPECT_EQ(map.TileLayer(1).UrlTemplate, "http://127.0.0.1:8080/[z]/[x]/[y].png");
}

}  // namespace
}  // namespace kx::test
