// The shape-file container: reading sets from files and archives, the grid index,
// the polygon queries, and writing sets as files, archives and record by record.
#include "foundation/QELZip.h"
#include "online/shapes/ShapeBufferedFileStream.h"
#include "tests/online/ShapeTestSupport.h"
#include "tests/support/SystemPython.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <array>
#include <random>

namespace kx {
namespace {

using shapetest::Square;

std::unique_ptr<TShapePolygonShape> SquarePolygon(double x0, double y0, double side)
{
    auto p = std::make_unique<TShapePolygonShape>();
    for (const auto& pt : Square(x0, y0, side)) p->addPoint(0, pt);
    return p;
}

// Three named squares with a text, an integer and a real field.
void FillSquares(TShapeFileContainer& c)
{
    c.addField(dbtString, QStringLiteral("name"), 10, 0);
    c.addField(dbtInteger, QStringLiteral("count"), 5, 0);
    c.addField(dbtDouble, QStringLiteral("value"), 8, 2);
    const char* names[] = {"one", "two", "three"};
    for (int i = 0; i < 3; ++i) {
        auto p = SquarePolygon(10.0 * i, 0, 5);
        p->addField(QString::fromLatin1(names[i]), 10);
        p->addField(int32_t(i + 1), 5);
        p->addField(1.5 * i, 8, 2);
        c.add(std::move(p));
    }
}

QString ShapeFolder() { return test::NewTempFolder(QStringLiteral("shp")); }

QString ShapeErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return {};
}

TEST(ShapeContainer, FilesRoundTripShapesAttributesBoxAndProjection)
{
    const QString dir = ShapeFolder();
    const QString main = dir + QStringLiteral("/set.shp");
    {
        TShapeFileContainer c;
        FillSquares(c);
        c.SetPRJString(QStringLiteral("GEOGCS[\"WGS 84\"]"));
        c.write(main);
    }
    EXPECT_TRUE(shapetest::ReadAll(dir + "/set.prj").endsWith("\r\n"));
    EXPECT_EQ(shapetest::ReadAll(dir + "/set.cpg"), "UTF-8");
    TShapeFileContainer r;
    r.read(main, false, satXY);
    ASSERT_EQ(r.NumShapes(), 3);
    EXPECT_EQ(r.ShapeType(), stPolygon);
    EXPECT_EQ(r.ShapeTypeName(), "Polygons");
    EXPECT_EQ(r.FieldTitles(), QStringList({"NAME", "COUNT", "VALUE"}));
    EXPECT_EQ(r.Field(1).FieldType, dbtInteger);
    EXPECT_EQ(r.Field(2).FieldType, dbtDouble);
    EXPECT_EQ(r.Shape(2).FieldValue(0), "three");
    EXPECT_EQ(r.Shape(2).FieldValue(1), "3");
    EXPECT_EQ(r.Shape(2).FieldValue(2), "3.00");
    EXPECT_EQ(r.Shape(2).FieldValueArray().at(1), "    3");  // untrimmed in the list
    EXPECT_EQ(r.BoundaryBox().xMin, 0);
    EXPECT_EQ(r.BoundaryBox().xMax, 25);
    EXPECT_EQ(r.PRJString(), "GEOGCS[\"WGS 84\"]\r\n");
    std::vector<TShapePolygonShape*> hits;
    r.PointInPolygons(12, 2, hits);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]->FieldValue(0), "two");

    // Read twice: every shape twice, the fields once.
    r.read(main, false, satXY);
    EXPECT_EQ(r.NumShapes(), 6);
    EXPECT_EQ(r.NumFields(), 3);
}

TEST(ShapeContainer, MissingMembersReadNothing)
{
    const QString dir = ShapeFolder();
    {
        TShapeFileContainer c;
        FillSquares(c);
        c.write(dir + "/set.shp");
    }
    QFile::remove(dir + "/set.dbf");
    TShapeFileContainer r;
    r.read(dir + "/set.shp", true, satXY);
    EXPECT_EQ(r.NumShapes(), 0);
    EXPECT_EQ(r.ShapeType(), stInvalid);
    r.read(dir + "/none.shp", true, satXY);
    EXPECT_EQ(r.NumShapes(), 0);

    TZipFile zip;
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadWrite);
    zip.Open(&buf, zmWrite);
    zip.Add(shapetest::ReadAll(dir + "/set.shp"), QStringLiteral("set.shp"));
    zip.Add(shapetest::ReadAll(dir + "/set.shx"), QStringLiteral("set.shx"));
    zip.Close();
    buf.seek(0);
    TZipFile in;
    in.Open(&buf, zmRead);
    EXPECT_FALSE(r.readZip(in, QStringLiteral("set.shp"), false, satXY));
    EXPECT_FALSE(r.readZip(dir + "/none.zip", QStringLiteral("set.shp"), false, satXY));
    EXPECT_EQ(r.NumShapes(), 0);
}

TEST(ShapeContainer, ArchiveMembersAreFoundInAnyCase)
{
    const QString dir = ShapeFolder();
    {
        TShapeFileContainer c;
        FillSquares(c);
        c.write(dir + "/set.shp");
    }
    const QString archive = dir + "/mixed.zip";
    {
        TZipFile zip;
        zip.Open(archive, zmWrite);
        zip.Add(shapetest::ReadAll(dir + "/set.shp"), QStringLiteral("Data/WORLD.SHP"));
        zip.Add(shapetest::ReadAll(dir + "/set.shx"), QStringLiteral("data/world.Shx"));
        zip.Add(shapetest::ReadAll(dir + "/set.dbf"), QStringLiteral("DATA/World.dbf"));
        zip.Close();
    }
    for (const char* asked : {"data/world.shp", "DATA/WORLD.shp", "Data/World.xyz"}) {
        TShapeFileContainer r;
        EXPECT_TRUE(r.readZip(archive, QString::fromLatin1(asked), false, satXY)) << asked;
        EXPECT_EQ(r.NumShapes(), 3) << asked;
    }
}

// A main file, index and table of the points (1,1), (2,2), (3,3) with one text field.
struct TPointSet {
    QString dir = ShapeFolder();
    QString main = dir + "/p.shp";
    TPointSet()
    {
        TShapeFileContainer c;
        c.addField(dbtString, QStringLiteral("ID"), 4, 0);
        for (int i = 1; i <= 3; ++i) {
            auto p = std::make_unique<TShapePointShape>(i, i);
            p->addField(QStringLiteral("r%1").arg(i), 4);
            c.add(std::move(p));
        }
        c.write(main);
    }
    QByteArray shx() const { return shapetest::ReadAll(dir + "/p.shx"); }
    void setShx(const QByteArray& b) const { shapetest::WriteAll(dir + "/p.shx", b); }
};

TEST(ShapeContainer, IndexEntryOfLengthZeroIsSkippedWithoutUsingARow)
{
    TPointSet set;
    QByteArray shx = set.shx();
    ASSERT_EQ(shx.size(), 100 + 3 * 8);
    // The entries 1, (empty), 3: the third record gets the second row.
    shx.replace(108, 8, shapetest::Bytes().be32(50).be32(0).B);
    set.setShx(shx);
    TShapeFileContainer r;
    r.read(set.main, false, satXY);
    ASSERT_EQ(r.NumShapes(), 2);
    EXPECT_EQ(static_cast<TShapePointShape&>(r.Shape(1)).X(), 3);
    EXPECT_EQ(r.Shape(1).FieldValue(0), "r2");
}

TEST(ShapeContainer, ProgressCancelKeepsTheShapesReadSoFar)
{
    TPointSet set;
    TShapeFileContainer r;
    std::vector<int> seen;
    r.SetOnQELProgress([&](TShapeFileContainer&, uint8_t progress, bool& cancelled) {
        seen.push_back(progress);
        cancelled = true;
    });
    int reads = 0;
    r.SetOnReadShape([&](TShapeFileContainer&, TShapeShape&) { ++reads; });
    r.read(set.main, true, satXY);
    EXPECT_EQ(r.NumShapes(), 1);
    EXPECT_EQ(reads, 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], 70);  // 128 of the main file's 184 bytes
}

TEST(ShapeContainer, HeaderChecksAndDamagedFiles)
{
    TPointSet set;
    QByteArray shp = shapetest::ReadAll(set.main);
    QByteArray wrongCode = shp;
    wrongCode.replace(0, 4, shapetest::Bytes().be32(1234).B);
    shapetest::WriteAll(set.main, wrongCode);
    TShapeShapeType kind = stInvalid;
    TShapeBoundingBoxXYZM box;
    EXPECT_TRUE(TShapeFileContainer::readShapeFileHeader(set.main, kind, box, satXY));
    EXPECT_EQ(kind, stPoint);
    EXPECT_EQ(box.xMax, 3);
    TShapeFileContainer r;
    EXPECT_EQ(ShapeErrorOf([&] { r.read(set.main, false, satXY); }), "Invalid shape file format");
    EXPECT_EQ(r.NumShapes(), 0);
    EXPECT_EQ(r.NumFields(), 1);  // the table was read first
    EXPECT_FALSE(TShapeFileContainer::readShapeFileHeader(set.dir + "/none.shp", kind, box, satXY));

    // An index entry pointing past the main file, and a record longer than the file.
    shapetest::WriteAll(set.main, shp);
    QByteArray shx = set.shx();
    QByteArray past = shx;
    past.replace(116, 4, shapetest::Bytes().be32(5000).B);
    set.setShx(past);
    TShapeFileContainer a;
    EXPECT_EQ(ShapeErrorOf([&] { a.read(set.main, false, satXY); }), "Invalid shape file format");
    EXPECT_EQ(a.NumShapes(), 2);  // the records before stay
    set.setShx(shx);
    QByteArray cut = shp;
    cut.chop(4);
    shapetest::WriteAll(set.main, cut);
    TShapeFileContainer b;
    EXPECT_FALSE(ShapeErrorOf([&] { b.read(set.main, false, satXY); }).isEmpty());
    EXPECT_EQ(b.NumShapes(), 2);
    // An unknown record type.
    QByteArray multipatch = shp;
    multipatch.replace(100 + 8, 4, shapetest::Bytes().le32(31).B);
    shapetest::WriteAll(set.main, multipatch);
    TShapeFileContainer m;
    EXPECT_EQ(ShapeErrorOf([&] { m.read(set.main, false, satXY); }), "Not valid shape type in shape file");
}

// 2500 or 2501 squares of side 1 on a grid of pitch 2, and one square over them all.
void FillShapeGrid(TShapeFileContainer& c, int count)
{
    c.add(SquarePolygon(0, 0, 100));
    for (int i = 0; i < count - 1; ++i) c.add(SquarePolygon((i % 50) * 2.0, (i / 50 % 50) * 2.0, 1));
    c.UpdateBoundaryBox();
}

TEST(ShapeContainer, GridIndexIsBuiltAbove2500ShapesAndFindsBorderPointsOnce)
{
    const QString dir = ShapeFolder();
    {
        TShapeFileContainer c;
        FillShapeGrid(c, 2500);
        c.writeShapeFileIndex(dir + "/a.shapeIndex");
        EXPECT_EQ(c.ShapeIndex(), nullptr);
        EXPECT_FALSE(QFileInfo::exists(dir + "/a.shapeIndex"));
    }
    TShapeFileContainer c;
    FillShapeGrid(c, 2501);
    c.writeShapeFileIndex(dir + "/b.shapeIndex");
    ASSERT_NE(c.ShapeIndex(), nullptr);
    EXPECT_EQ(c.ShapeIndex()->Count(), 25);  // a 5 x 5 grid, every cell holds the big square
    const TShapeIndexItem& first = (*c.ShapeIndex())[0];
    EXPECT_EQ(first.FData.xMin, 0);
    EXPECT_EQ(first.FData.xMax, 20);
    EXPECT_EQ(first.FShapeIndices.GetValue(0), 0);

    // (20, 20) lies on the corner of four cells: each polygon is listed once.
    std::vector<TShapePolygonShape*> indexed;
    c.PointInPolygons(20, 20, indexed);
    ASSERT_EQ(indexed.size(), 2u);
    EXPECT_EQ(indexed[0], &c.Shape(0));
    EXPECT_NE(indexed[0], indexed[1]);

    // Stored and loaded again, the index answers as the plain walk does.
    TShapeFileContainer loaded;
    FillShapeGrid(loaded, 2501);
    loaded.readShapeFileIndex(dir + "/b.shapeIndex");
    ASSERT_NE(loaded.ShapeIndex(), nullptr);
    EXPECT_EQ(loaded.ShapeIndex()->Count(), 25);
    TShapeFileContainer plain;
    FillShapeGrid(plain, 2501);
    for (auto [x, y] : {std::pair{20.0, 20.0}, {0.5, 0.5}, {99.5, 99.5}, {1.5, 1.5}, {37.0, 64.0}}) {
        std::vector<TShapePolygonShape*> a, b;
        loaded.PointInPolygons(x, y, a);
        plain.PointInPolygons(x, y, b);
        ASSERT_EQ(a.size(), b.size()) << x << "," << y;
        std::vector<int32_t> oa, ob;
        loaded.OverlappingPolygons(x - 1, x + 1, y - 1, y + 1, oa);
        plain.OverlappingPolygons(x - 1, x + 1, y - 1, y + 1, ob);
        EXPECT_EQ(oa, ob);
    }
    // Beside a set's files, read loads it when asked to.
    c.write(dir + "/grid.shp");
    c.writeShapeFileIndex(dir + "/grid.shapeIndex");
    TShapeFileContainer withIndex, without;
    withIndex.read(dir + "/grid.shp", true, satXY);
    without.read(dir + "/grid.shp", false, satXY);
    ASSERT_NE(withIndex.ShapeIndex(), nullptr);
    EXPECT_EQ(withIndex.ShapeIndex()->Count(), 25);
    EXPECT_EQ(without.ShapeIndex(), nullptr);

    // A damaged index file is refused, not followed.
    shapetest::WriteAll(dir + "/c.shapeIndex", "TPF0 garbage");
    EXPECT_THROW(loaded.readShapeFileIndex(dir + "/c.shapeIndex"), Exception);
}

TEST(ShapeContainer, QueriesTakePolygonsOnlyAndTheirCachedBoxes)
{
    TShapeFileContainer c;
    c.add(SquarePolygon(0, 0, 4));
    c.add(SquarePolygon(10, 0, 4));
    std::vector<int32_t> found;
    c.OverlappingPolygons(-100, 100, -100, 100, found);
    EXPECT_TRUE(found.empty());  // boxes never computed
    c.UpdateBoundaryBox();
    found = {1};
    c.OverlappingPolygons(-100, 100, -100, 100, found);
    EXPECT_EQ(found, (std::vector<int32_t>{0, 1}));
    found.clear();
    c.OverlappingPolygons(4, 10, 4, 5, found);  // touching bounds count
    EXPECT_EQ(found, (std::vector<int32_t>{0, 1}));

    TShapeFileContainer z;
    auto p = std::make_unique<TShapePolygonXYZShape>();
    for (const auto& pt : Square(0, 0, 4)) p->addPoint(0, pt.X, pt.Y, 1);
    ASSERT_TRUE(p->isPointCovered(1, 1));
    z.add(std::move(p));
    std::vector<TShapePolygonShape*> hits;
    z.PointInPolygons(1, 1, hits);
    EXPECT_TRUE(hits.empty());
}

TEST(ShapeContainer, FieldsAndKindsAreChecked)
{
    TShapeFileContainer c;
    c.addField(dbtString, QStringLiteral("straße_a1"), 5, 0);
    EXPECT_EQ(c.getField(0).FieldName, QStringLiteral("STRAßE_A1"));
    EXPECT_EQ(ShapeErrorOf([&] { c.getField(-1); }), "Index out of bound");
    EXPECT_EQ(ShapeErrorOf([&] { c.getField(1); }), "Index out of bound");
    c.add(std::make_unique<TShapePointShape>(1, 1));
    auto line = std::make_unique<TShapePolyLineShape>();
    EXPECT_EQ(ShapeErrorOf([&] { c.add(std::move(line)); }), "Shape files cannot hold shape objects of different types");
    EXPECT_NE(line, nullptr);  // still the caller's
    EXPECT_EQ(c.NumShapes(), 1);
    EXPECT_THROW(c.Shape(1), EListError);
    TShapeFileContainer none;
    EXPECT_EQ(ShapeErrorOf([&] { none.write(ShapeFolder() + "/x.shp"); }), "Not valid shape type");
}

TEST(ShapeContainer, ZipNamesDependOnTheExactExtension)
{
    const QString dir = ShapeFolder();
    TShapeFileContainer c;
    FillSquares(c);
    c.SetPRJString(QStringLiteral("PROJ"));
    c.write(dir + "/any name.zip");
    TZipFile zip;
    zip.Open(dir + "/any name.zip", zmRead);
    EXPECT_EQ(zip.FileNames(), QStringList({"shape.shp", "shape.shx", "shape.dbf", "shape.cpg", "shape.prj"}));
    QByteArray prj;
    zip.Read(QStringLiteral("shape.prj"), prj);
    EXPECT_EQ(prj, "PROJ");
    zip.Close();
    TShapeFileContainer back;
    EXPECT_TRUE(back.readZip(dir + "/any name.zip", QStringLiteral("shape.shp"), false, satXY));
    EXPECT_EQ(back.NumShapes(), 3);

    // Python's zipfile reads the archive and its members.
    bool ok = false;
    const QString listed = shapetest::RunTool(
        test::Python3(),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\nassert z.testzip() is None\n"
                        "print(' '.join('%s:%d' % (i.filename, i.file_size) for i in z.infolist()))"),
         dir + "/any name.zip"},
        &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(listed.contains(QStringLiteral("shape.shp:%1").arg(100 + 3 * (8 + 4 + 32 + 8 + 4 + 16 * 5))))
        << listed.toStdString();

    c.write(dir + "/plain.ZIP");
    EXPECT_FALSE(TZipFile::IsValid(dir + "/plain.ZIP"));
    EXPECT_TRUE(QFileInfo::exists(dir + "/plain.shx"));
    EXPECT_TRUE(QFileInfo::exists(dir + "/plain.dbf"));
}

TEST(ShapeContainer, EmptySetAndLengthFields)
{
    const QString dir = ShapeFolder();
    TShapeFileContainer c;
    c.SetShapeType(stPolyLine);
    c.write(dir + "/empty.shp");
    for (const char* ext : {"/empty.shp", "/empty.shx"}) {
        const QByteArray b = shapetest::ReadAll(dir + ext);
        ASSERT_EQ(b.size(), 100);
        EXPECT_EQ(shapetest::BE32At(b, 24), 50);
        EXPECT_EQ(shapetest::DoubleAt(b, 36), ShapeMaxDouble);
        EXPECT_EQ(shapetest::DoubleAt(b, 52), -ShapeMaxDouble);
    }
    EXPECT_EQ(shapetest::LE32At(shapetest::ReadAll(dir + "/empty.dbf"), 4), 0);

    TPointSet set;
    const QByteArray shx = set.shx();
    EXPECT_EQ(shapetest::BE32At(shx, 24), 50 + 4 * 3);
    EXPECT_EQ(shapetest::BE32At(shapetest::ReadAll(set.main), 24), 50 + 3 * 14);
}

TEST(ShapeContainer, WritingModeWritesRecordByRecord)
{
    const QString dir = ShapeFolder();
    const QString base = dir + "/stream";
    {
        auto c = TShapeFileContainer::CreateForStream(base);
        c->addField(dbtString, QStringLiteral("N"), 3, 0);
        c->SetPRJString(QStringLiteral("P"));
        auto good = SquarePolygon(0, 0, 1);
        good->addField(QStringLiteral("a"), 3);
        c->add(std::move(good));
        auto bad = std::make_unique<TShapePolygonShape>();
        bad->addPoint(0, 1, 1);
        c->add(std::move(bad));
        auto other = SquarePolygon(5, 5, 1);
        other->addField(QStringLiteral("b"), 3);
        c->add(std::move(other));
        EXPECT_EQ(c->NumShapes(), 0);
        EXPECT_EQ(ShapeErrorOf([&] { c->addField(dbtString, QStringLiteral("X"), 1, 0); }),
                  "Cannot add fields after adding shapes, when streaming...");
        EXPECT_EQ(ShapeErrorOf([&] { c->write(dir + "/other.shp"); }), "Cannot write stream file");
        c->finishStream();
    }
    EXPECT_EQ(shapetest::ReadAll(base + ".prj"), "P\r\n");
    TShapeFileContainer r;
    r.read(base + ".shp", false, satXY);
    ASSERT_EQ(r.NumShapes(), 2);
    EXPECT_EQ(r.Shape(1).FieldValue(0), "b");
    EXPECT_EQ(r.BoundaryBox().xMax, 6);
    const QByteArray shp = shapetest::ReadAll(base + ".shp");
    EXPECT_EQ(shapetest::BE32At(shp, 100), 1);
    EXPECT_EQ(shapetest::BE32At(shp, 100 + 8 + 128), 2);
    EXPECT_EQ(shapetest::LE32At(shapetest::ReadAll(base + ".dbf"), 4), 2);

    // Files that cannot be made: the stream's error, with the name.
    auto nowhere = TShapeFileContainer::CreateForStream(dir + "/missing/folder/set");
    const QString error = ShapeErrorOf([&] { nowhere->add(SquarePolygon(0, 0, 1)); });
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot create %1/missing/folder/set.shp.").arg(dir))) << error.toStdString();
}

TEST(ShapeContainer, ArchiveStreamKeepsTheBoxAsReadAndFilesRecomputeIt)
{
    const QString dir = ShapeFolder();
    {
        TShapeFileContainer c;
        FillSquares(c);
        c.write(dir + "/set.shp");
    }
    TShapeFileContainer r;
    r.read(dir + "/set.shp", false, satXY);
    r.deleteShape(2);
    QByteArray archive;
    QBuffer buf(&archive);
    buf.open(QIODevice::ReadWrite);
    r.writeToZipStream(&buf);
    buf.seek(0);
    TZipFile zip;
    zip.Open(&buf, zmRead);
    QByteArray shp;
    zip.Read(QStringLiteral("shape.shp"), shp);
    EXPECT_EQ(shapetest::DoubleAt(shp, 52), 25);  // xMax of the file as read
    r.write(dir + "/two.shp");
    EXPECT_EQ(shapetest::DoubleAt(shapetest::ReadAll(dir + "/two.shp"), 52), 15);

    // Into an open archive, under a base name of the caller's.
    QByteArray two;
    QBuffer buf2(&two);
    buf2.open(QIODevice::ReadWrite);
    TZipFile out;
    out.Open(&buf2, zmWrite);
    r.addToZipFile(out, QStringLiteral("maps/land.shp"));
    out.Close();
    buf2.seek(0);
    TZipFile in;
    in.Open(&buf2, zmRead);
    EXPECT_GE(in.IndexOf(QStringLiteral("maps/land.dbf")), 0);
    TShapeFileContainer back;
    EXPECT_TRUE(back.readZip(in, QStringLiteral("maps/land.shp"), false, satXY));
    EXPECT_EQ(back.NumShapes(), 2);
}

TEST(ShapeContainer, DamagedBytesAreReadOrRefusedNeverReadPast)
{
    // Sets of every main kind, each byte position of the three members hit in turn by
    // random values; a read either succeeds or raises one of the program's errors.
    const QString dir = ShapeFolder();
    std::vector<std::array<QByteArray, 3>> sets;
    for (int kind = 0; kind < 3; ++kind) {
        TShapeFileContainer c;
        c.addField(dbtString, QStringLiteral("n"), 6, 0);
        for (int i = 0; i < 4; ++i) {
            std::unique_ptr<TShapeShape> s;
            if (kind == 0) s = SquarePolygon(i, i, 2);
            if (kind == 1) s = std::make_unique<TShapeMultiPointShape>(std::vector<TShapeDoublePoint>{{1.0 * i, 2}, {3, 4}});
            if (kind == 2) {
                auto l = std::make_unique<TShapePolyLineXYZShape>();
                l->addPoint(0, i, 0, 1);
                l->addPoint(1, i, 1, 2);
                l->addPoint(1, i, 2, 3);
                s = std::move(l);
            }
            s->addField(QStringLiteral("v%1").arg(i), 6);
            c.add(std::move(s));
        }
        const QString main = dir + QStringLiteral("/k%1.shp").arg(kind);
        c.write(main);
        sets.push_back({shapetest::ReadAll(main), shapetest::ReadAll(ShapeChangeFileExt(main, ".shx")),
                        shapetest::ReadAll(ShapeChangeFileExt(main, ".dbf"))});
    }
    std::mt19937 random(3);
    int refused = 0, read = 0;
    for (const auto& set : sets)
        for (int member = 0; member < 3; ++member)
            for (qsizetype at = 0; at < set[size_t(member)].size(); ++at) {
                auto bytes = set;
                bytes[size_t(member)][at] = char(random());
                if (random() % 4 == 0) bytes[size_t(member)].truncate(qsizetype(random() % uint32_t(bytes[size_t(member)].size())));
                TMemoryStream shp(bytes[0]), shx(bytes[1]), dbf(bytes[2]);
                TShapeFileContainer c;
                try {
                    c.readFromStreams(nullptr, shp, shx, dbf, nullptr, false, satXYZ);
                    ++read;
                } catch (const Exception&) {
                    ++refused;
                }
            }
    EXPECT_GT(refused, 0);
    EXPECT_GT(read, 0);
}

}  // namespace
}  // namespace kx
