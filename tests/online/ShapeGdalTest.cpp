// Shape-file sets against GDAL: what the container writes, ogrinfo reads with the
// same kinds, counts, fields, values and extent; what ogr2ogr makes from GeoJSON and
// CSV, the container reads with the same shapes and attributes.
#include "tests/online/ShapeTestSupport.h"

#include <QtCore/QDir>

namespace kx {
namespace {

using shapetest::RunTool;
using shapetest::Square;

// The names carry no folder, so finding the programs is left to RunTool.
const QString kOgrInfo = QStringLiteral("ogrinfo");
const QString kOgr2Ogr = QStringLiteral("ogr2ogr");

// A lake with an island in the first square, a triangle beside it.
void FillLakeSet(TShapeFileContainer& c)
{
    // The order here is the order in which each shape must add its values, because values are
    // matched to fields by position. The titles are given in lower case, and the summary check
    // expects them in upper case.
    c.addField(dbtString, QStringLiteral("name"), 20, 0);
    c.addField(dbtInteger, QStringLiteral("count"), 5, 0);
    c.addField(dbtDouble, QStringLiteral("value"), 12, 2);
    auto lake = std::make_unique<TShapePolygonShape>();
    // The last argument reverses the ring. Outer rings run clockwise in a shape file and holes
    // counterclockwise, so the middle ring is the lake, from 2 to 8 on both axes, and the third is
    // land again.
    const std::vector<std::vector<TShapeDoublePoint>> rings{Square(0, 0, 10), Square(2, 2, 6, true), Square(4, 4, 2)};
    // The ring number is the part number, so the three rings become parts 0, 1 and 2 of a single
    // record.
    for (int r = 0; r < 3; ++r)
        for (const auto& p : rings[size_t(r)]) lake->addPoint(r, p);
    lake->addField(QStringLiteral("Müller straße"), 20);
    lake->addField(int32_t(7), 5);
    lake->addField(2.25, 12, 2);
    // The container takes ownership and the pointer is empty afterwards, so points and values have
    // to be added before this call.
    c.add(std::move(lake));
    auto tri = std::make_unique<TShapePolygonShape>();
    // Clockwise and closed by repeating the first point, hence an outer ring.
    for (const auto& p : std::vector<TShapeDoublePoint>{{20, 0}, {30, 5}, {30, 0}, {20, 0}}) tri->addPoint(0, p);
    tri->addField(QStringLiteral("Plain"), 20);
    tri->addField(int32_t(-3), 5);
    tri->addField(-1.5, 12, 2);
    c.add(std::move(tri));
}

void ExpectLakeSummary(const QString& summary)
{
    EXPECT_TRUE(summary.contains(QStringLiteral("Geometry: Polygon"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("Feature Count: 2")));
    // The box joins both shapes: the square gives the top at 10, the triangle, which is only 5
    // high, gives the right edge at 30.
    EXPECT_TRUE(summary.contains(QStringLiteral("Extent: (0.000000, 0.000000) - (30.000000, 10.000000)")));
    EXPECT_TRUE(summary.contains(QStringLiteral("NAME: String (20.0)")));
    EXPECT_TRUE(summary.contains(QStringLiteral("COUNT: Integer (5.0)")));
    EXPECT_TRUE(summary.contains(QStringLiteral("VALUE: Real (12.2)")));
}

void ExpectLakeFeatures(const QString& all)
{
    EXPECT_TRUE(all.contains(QStringLiteral("NAME (String) = Müller straße"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("COUNT (Integer) = 7")));
    EXPECT_TRUE(all.contains(QStringLiteral("COUNT (Integer) = -3")));
    EXPECT_TRUE(all.contains(QStringLiteral("VALUE (Real) = 2.25")));
    // The value was added as -1.5; the field's two decimals put the extra zero into the table.
    EXPECT_TRUE(all.contains(QStringLiteral("VALUE (Real) = -1.50")));
    // Outer ring, lake and island: GDAL gives the island a polygon of its own.
    EXPECT_TRUE(all.contains(QStringLiteral(
        "MULTIPOLYGON (((0 0,0 10,10 10,10 0,0 0),(2 2,8 2,8 8,2 8,2 2)),((4 4,4 6,6 6,6 4,4 4)))")));
    EXPECT_TRUE(all.contains(QStringLiteral("POLYGON ((20 0,30 5,30 0,20 0))")));
}

TEST(ShapeGdal, OgrInfoReadsWrittenFilesAndArchives)
{
    const QString dir = test::NewTempFolder(QStringLiteral("gdal"));
    TShapeFileContainer c;
    FillLakeSet(c);
    c.write(dir + "/lake.shp");
    // With -so ogrinfo prints the layer summary alone; the next call leaves it out to get the
    // features and their geometry.
    ExpectLakeSummary(RunTool(kOgrInfo, {QStringLiteral("-al"), QStringLiteral("-so"), dir + "/lake.shp"}));
    ExpectLakeFeatures(RunTool(kOgrInfo, {QStringLiteral("-al"), dir + "/lake.shp"}));

    // A second container is filled from scratch, so the archive does not depend on any state the
    // first write may have left.
    TShapeFileContainer z;
    FillLakeSet(z);
    z.write(dir + "/lake.zip");
    // GDAL opens a path under /vsizip/ as a file inside the archive. The entry is called shape.shp
    // whatever the name of the archive.
    const QString inZip = QStringLiteral("/vsizip/%1/shape.shp").arg(dir + "/lake.zip");
    ExpectLakeSummary(RunTool(kOgrInfo, {QStringLiteral("-al"), QStringLiteral("-so"), inZip}));
    ExpectLakeFeatures(RunTool(kOgrInfo, {QStringLiteral("-al"), inZip}));
}

TEST(ShapeGdal, OgrInfoReadsSetsWrittenRecordByRecordAndXYZKinds)
{
    const QString dir = test::NewTempFolder(QStringLiteral("gdal"));
    {
        // The path has no extension; the set is later opened as lines.shp. The field must be
        // declared before the first shape is added.
        auto s = TShapeFileContainer::CreateForStream(dir + "/lines");
        s->addField(dbtInteger, QStringLiteral("id"), 4, 0);
        for (int i = 0; i < 300; ++i) {
            auto line = std::make_unique<TShapePolyLineXYZShape>();
            // Line i stands at x = i from y = 0 to y = 1 and rises by 1 in Z from i / 2. This
            // gives the extent 0 to 299 by 0 to 1 checked below.
            line->addPoint(0, i, 0, i * 0.5);
            line->addPoint(0, i, 1, 1 + i * 0.5);
            line->addField(int32_t(i), 4);
            s->add(std::move(line));
        }
        // Closes the set before ogrinfo reads it. The enclosing block also destroys the container
        // first, so it can hold no file open by then.
        s->finishStream();
    }
    const QString summary = RunTool(kOgrInfo, {QStringLiteral("-al"), QStringLiteral("-so"), dir + "/lines.shp"});
    EXPECT_TRUE(summary.contains(QStringLiteral("Geometry: 3D Line String"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("Feature Count: 300")));
    EXPECT_TRUE(summary.contains(QStringLiteral("Extent: (0.000000, 0.000000) - (299.000000, 1.000000)")));
    EXPECT_TRUE(summary.contains(QStringLiteral("ID: Integer (4.0)")));
    // Feature ids of a shape file count from 0, so 299 is the last of the 300 lines. Its Z values
    // are 299 * 0.5 = 149.5 and 150.5.
    const QString all = RunTool(kOgrInfo, {QStringLiteral("-al"), QStringLiteral("-fid"), QStringLiteral("299"), dir + "/lines.shp"});
    EXPECT_TRUE(all.contains(QStringLiteral("ID (Integer) = 299"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("LINESTRING Z (299 0 149.5,299 1 150.5)")));

    TShapeFileContainer points;
    points.addField(dbtString, QStringLiteral("t"), 3, 0);
    auto p = std::make_unique<TShapeMultiPointShape>(std::vector<TShapeDoublePoint>{{1, 2}, {3, 4}});
    p->addField(QStringLiteral("ab"), 3);
    points.add(std::move(p));
    points.write(dir + "/multi.shp");
    const QString mp = RunTool(kOgrInfo, {QStringLiteral("-al"), dir + "/multi.shp"});
    EXPECT_TRUE(mp.contains(QStringLiteral("Geometry: Multi Point"))) << mp.toStdString();
    EXPECT_TRUE(mp.contains(QStringLiteral("MULTIPOINT ((1 2),(3 4))")));
    EXPECT_TRUE(mp.contains(QStringLiteral("T (String) = ab")));
}

TEST(ShapeGdal, SetsMadeByOgr2OgrReadWithTheirShapesAndAttributes)
{
    const QString dir = test::NewTempFolder(QStringLiteral("ogr"));
    // The first feature is a multipolygon: a square with a hole, and the island as a polygon of
    // its own. GeoJSON winds its outer rings counterclockwise, the reverse of a shape file, so the
    // hole checks below also depend on ogr2ogr turning the rings.
    shapetest::WriteAll(dir + "/lake.geojson", QByteArray(R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"Müller","count":7,"value":2.25},"geometry":{"type":"MultiPolygon",
 "coordinates":[[[[0,0],[10,0],[10,10],[0,10],[0,0]],[[2,2],[2,8],[8,8],[8,2],[2,2]]],[[[4,4],[6,4],[6,6],[4,6],[4,4]]]]}},
{"type":"Feature","properties":{"name":"Plain","count":-3,"value":-1.5},"geometry":{"type":"Polygon",
 "coordinates":[[[20,0],[30,0],[30,5],[20,0]]]}}]})"));
    shapetest::WriteAll(dir + "/points.geojson", QByteArray(R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"k":"x"},"geometry":{"type":"MultiPoint","coordinates":[[1,2],[3,4],[5,6]]}}]})"));
    shapetest::WriteAll(dir + "/lines.geojson", QByteArray(R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"id":4},"geometry":{"type":"LineString","coordinates":[[0,0,7],[1,1,8],[2,3,9]]}}]})"));
    // GeoJSON has no measures: the measured lines come from WKT in a CSV file.
    shapetest::WriteAll(dir + "/lines.csv", "WKT,id\n\"LINESTRING ZM (0 0 1 10,1 1 2 20,2 0 3 30)\",1\n"
                                            "\"LINESTRING ZM (5 5 4 40,6 6 5 50)\",2\n");
    const QString shp = QStringLiteral("ESRI Shapefile");
    RunTool(kOgr2Ogr, {QStringLiteral("-f"), shp, dir + "/lake.shp", dir + "/lake.geojson"});
    RunTool(kOgr2Ogr, {QStringLiteral("-f"), shp, dir + "/points.shp", dir + "/points.geojson"});
    // The CSV driver takes the WKT column as the geometry, so this set has both Z and measures.
    RunTool(kOgr2Ogr, {QStringLiteral("-f"), shp, dir + "/linesz.shp", dir + "/lines.csv"});
    RunTool(kOgr2Ogr, {QStringLiteral("-f"), shp, dir + "/json3d.shp", dir + "/lines.geojson"});
    // XYM drops Z and keeps the measures, which gives a measured set from the same source lines.
    RunTool(kOgr2Ogr, {QStringLiteral("-f"), shp, dir + "/linesm.shp", dir + "/lines.csv", QStringLiteral("-dim"),
                   QStringLiteral("XYM")});

    TShapeFileContainer lake;
    lake.read(dir + "/lake.shp", false, satXY);
    // An assertion, because the lines below index the shapes and would have nothing to work on if
    // one were absent.
    ASSERT_EQ(lake.NumShapes(), 2);
    EXPECT_EQ(lake.ShapeType(), stPolygon);
    // Titles are read as they stand in the file; reading does not change their case.
    EXPECT_EQ(lake.FieldTitles(), QStringList({"name", "count", "value"}));
    EXPECT_TRUE(lake.PRJString().contains(QStringLiteral("WGS_1984")));
    auto& first = static_cast<TShapePolygonShape&>(lake.Shape(0));
    // Both polygons of the feature arrive as one record of three parts: square, lake, island.
    ASSERT_EQ(first.NumParts(), 3);
    EXPECT_FALSE(first.isHole(0));
    EXPECT_TRUE(first.isHole(1));
    EXPECT_FALSE(first.isHole(2));
    EXPECT_EQ(first.FieldValue(0), "Müller");  // the table's single-byte text
    EXPECT_EQ(first.FieldValue(1), "7");
    EXPECT_EQ(first.FieldValue(2).toDouble(), 2.25);
    EXPECT_EQ(lake.Shape(1).FieldValue(1), "-3");
    std::vector<TShapePolygonShape*> hits;
    // The island at 5,5 counts as land and the lake at 3,3 does not. The triangle's slanted edge
    // is at height (x - 20) / 2, so 29,1 lies below 4.5 and is inside, while 21,4 lies above 0.5
    // and is outside.
    for (auto [x, y, covered] : {std::tuple{5.0, 5.0, true}, {3.0, 3.0, false}, {1.0, 1.0, true}, {29.0, 1.0, true},
                                 {21.0, 4.0, false}}) {
        // Emptied for each point, so that the size tells the hits of this query alone.
        hits.clear();
        lake.PointInPolygons(x, y, hits);
        EXPECT_EQ(hits.size(), covered ? 1u : 0u) << x << "," << y;
    }
    EXPECT_EQ(lake.BoundaryBox().xMax, 30);

    TShapeFileContainer points;
    points.read(dir + "/points.shp", false, satXY);
    ASSERT_EQ(points.NumShapes(), 1);
    auto& mp = static_cast<TShapeMultiPointShape&>(points.Shape(0));
    EXPECT_EQ(mp.Points(), (std::vector<TShapeDoublePoint>{{1, 2}, {3, 4}, {5, 6}}));
    EXPECT_EQ(mp.FieldValue(0), "x");

    TShapeFileContainer z;
    z.read(dir + "/linesz.shp", false, satXYZ);
    ASSERT_EQ(z.NumShapes(), 2);
    EXPECT_EQ(z.ShapeType(), stPolyLineXYZ);
    auto& lz = static_cast<TShapePolyLineXYZShape&>(z.Shape(0));
    // The source point is 2 0 3 30: Z is kept and the measure 30 is dropped.
    EXPECT_EQ(lz.Point(0, 2), TShapeDoubleXYZPoint(2, 0, 3));
    // Value 0 is the WKT column, which ogr2ogr carries over as an attribute too, so the id is
    // value 1.
    EXPECT_EQ(z.Shape(1).FieldValue(1), "2");
    TShapeFileContainer flat;
    // The same file read as XY yields the plain class, which is why the cast differs from the one
    // above.
    flat.read(dir + "/linesz.shp", false, satXY);
    ASSERT_EQ(flat.NumShapes(), 2);
    EXPECT_EQ(static_cast<TShapePolyLineShape&>(flat.Shape(1)).Point(0, 1), TShapeDoublePoint(6, 6));

    TShapeFileContainer json;
    json.read(dir + "/json3d.shp", false, satXYZ);
    ASSERT_EQ(json.NumShapes(), 1);
    EXPECT_EQ(static_cast<TShapePolyLineXYZShape&>(json.Shape(0)).Point(0, 2), TShapeDoubleXYZPoint(2, 3, 9));
    EXPECT_EQ(json.Shape(0).FieldValue(0), "4");

    TShapeFileContainer m;
    m.read(dir + "/linesm.shp", false, satXYZ);
    ASSERT_EQ(m.NumShapes(), 2);
    // The source point is 6 6 5 50. Its Z was removed by ogr2ogr, so the 50 can only be the
    // measure put in place of Z.
    EXPECT_EQ(static_cast<TShapePolyLineXYZShape&>(m.Shape(1)).Point(0, 1), TShapeDoubleXYZPoint(6, 6, 50));
}

}  // namespace
}  // namespace kx
