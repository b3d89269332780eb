// Shape records: which variants are kept, which sizes are accepted, how Z and measures
// are mapped, the bytes written, and the attribute values.
#include "document/ObjectStreaming.h"
#include "tests/online/ShapeTestSupport.h"

namespace kx {
namespace {

using shapetest::Bytes;

// Runs readShape as the container does: the stream stands after the type code.
struct TContentRead {
    // The size that readShape reports, kept apart from the real stream position so that a test can
    // check one against the other.
    int64_t consumed;
    int64_t position;
};
TContentRead ShapeReadContent(TShapeShape& shape, int32_t code, const QByteArray& content)
{
    TMemoryStream s(content);
    // The position is taken after the read, and the size passed is the content without the record
    // header and type code.
    const int64_t consumed = shape.readShape(s, code, content.size());
    return {consumed, s.Position()};
}

// Returns the message of the refusal, or an empty string if the content was accepted.
QString ShapeReadError(TShapeShape& shape, int32_t code, const QByteArray& content)
{
    TMemoryStream s(content);
    try {
        shape.readShape(s, code, content.size());
    } catch (const Exception& e) {
        return e.Message();
    }
    return {};
}

TEST(ShapeRecords, FileCodesMapToKindsByAllowedTypes)
{
    struct Case {
        int32_t code;
        TShapeShapeType xy, xyz;
    } cases[] = {{0, stNullShape, stNullShape},       {1, stPoint, stPoint},
                 {11, stPoint, stPointXYZ},           {21, stPoint, stPointXYZ},
                 {8, stMultiPoint, stMultiPoint},     {18, stMultiPoint, stMultiPointXYZ},
                 {28, stMultiPoint, stMultiPointXYZ}, {3, stPolyLine, stPolyLine},
                 {13, stPolyLine, stPolyLineXYZ},     {23, stPolyLine, stPolyLineXYZ},
                 {5, stPolygon, stPolygon},           {15, stPolygon, stPolygonXYZ},
                 {25, stPolygon, stPolygonXYZ}};
    // Codes in the tens carry Z and those in the twenties measures. With XY both fall back to the
    // flat kind; with XYZ both give the XYZ kind, so 13 and 23 end up as the same class.
    for (const Case& c : cases) {
        EXPECT_EQ(FileCodeToShapeType(c.code, satXY), c.xy) << c.code;
        EXPECT_EQ(FileCodeToShapeType(c.code, satXYZ), c.xyz) << c.code;
    }
    for (int32_t bad : {31, 2, -1})
        try {
            FileCodeToShapeType(bad, satXYZ);
            // Reached when nothing was thrown. An exception of an unrelated type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << bad;
        } catch (const EShapeError& e) {
            EXPECT_EQ(e.Message(), "Not valid shape type in shape file");
        }
    try {
        ShapeTypeToFileCode(stInvalid);
        ADD_FAILURE();
    } catch (const EShapeError& e) {
        EXPECT_EQ(e.Message(), "Not valid shape type");
    }
    EXPECT_EQ(ShapeTypeToName(stPolygon), "Polygons");
    EXPECT_EQ(ShapeTypeToName(stMultiPoint), "Multipoints");
    // Names exist for the flat kind but not for its XYZ counterpart, which shares the answer for
    // an invalid type.
    EXPECT_EQ(ShapeTypeToName(stPolygonXYZ), "Unknown");
    EXPECT_EQ(ShapeTypeToName(stInvalid), "Unknown");
}

TEST(ShapeRecords, PointVariantsKeepWhatTheirClassHoldsAndConsumeTheWholeContent)
{
    const QByteArray pointZM = Bytes().d(1).d(2).d(3).d(4).B;  // X, Y, Z, M
    TShapePointShape flat;
    // The flat point keeps 16 of the 32 bytes, yet the rest must be consumed too, or the next
    // record would be read from the middle of this one.
    EXPECT_EQ(ShapeReadContent(flat, 11, pointZM).consumed, 32);
    EXPECT_EQ(ShapeReadContent(flat, 11, pointZM).position, 32);
    EXPECT_EQ(flat.X(), 1);
    EXPECT_EQ(flat.Y(), 2);
    TShapePointXYZShape xyz;
    EXPECT_EQ(ShapeReadContent(xyz, 11, pointZM).position, 32);
    EXPECT_EQ(xyz.Z(), 3);

    // A PointM read as XYZ: the measure becomes Z.
    ASSERT_EQ(FileCodeToShapeType(21, satXYZ), stPointXYZ);
    TShapePointXYZShape measured;
    EXPECT_EQ(ShapeReadContent(measured, 21, Bytes().d(5).d(6).d(7).B).consumed, 24);
    EXPECT_EQ(measured.Z(), 7);

    TShapePointShape p;
    // Code 1 means X and Y, 16 bytes; a third double makes 24 and is refused rather than skipped.
    EXPECT_EQ(ShapeReadError(p, 1, Bytes().d(1).d(2).d(3).B), "Point shape have unexpected size");
    TShapeNullShape null;
    // A null shape has no content, so even 8 spare bytes are an error.
    EXPECT_FALSE(ShapeReadError(null, 0, Bytes().d(1).B).isEmpty());
}

// Builds the content of a line record: box 32 bytes, two counts 8, then 4 per part and 16 per
// point, followed by the given number of zero bytes. The box is fixed and does not follow the
// points.
QByteArray PolyContent(std::vector<int32_t> starts, const std::vector<TShapeDoublePoint>& pts, int trailing)
{
    Bytes b;
    b.box(0, 0, 10, 10).le32(int32_t(starts.size())).le32(int32_t(pts.size()));
    for (int32_t st : starts) b.le32(st);
    for (const auto& p : pts) b.d(p.X).d(p.Y);
    for (int i = 0; i < trailing; ++i) b.B += char(0);
    return b.B;
}

TEST(ShapeRecords, PolyLineSizesPartsAndDamage)
{
    const std::vector<TShapeDoublePoint> pts{{0, 0}, {1, 1}, {2, 0}, {3, 3}};
    {
        TShapePolyLineShape longer;  // content longer than expected is accepted
        // The content is 124 bytes, but 112 are reported: the 12 trailing bytes are not counted as
        // consumed.
        EXPECT_EQ(ShapeReadContent(longer, 3, PolyContent({0, 2}, pts, 12)).consumed, 40 + 8 + 64);
        EXPECT_EQ(longer.NumParts(), 2);
        // Part 1 starts at index 2, so its point 1 is the fourth of the list.
        EXPECT_EQ(longer.Point(1, 1).X, 3);
    }
    {
        TShapePolyLineShape shorter;
        QByteArray c = PolyContent({0, 2}, pts, 0);
        // 108 bytes remain where 112 are needed. Extra bytes are tolerated, absent ones are not.
        c.chop(4);
        EXPECT_EQ(ShapeReadError(shorter, 3, c), "PolyLine shape have unexpected size");
    }
    {
        TShapePolyLineShape withEmpty;  // two equal start indices: an empty part, dropped
        // The middle part would run from index 2 to index 2. Parts 0 and 2 share the four points,
        // so dropping it loses none.
        ShapeReadContent(withEmpty, 3, PolyContent({0, 2, 2}, pts, 0));
        EXPECT_EQ(withEmpty.NumParts(), 2);
        EXPECT_EQ(withEmpty.TotalNumPoints(), 4);
    }
    {
        TShapePolyLineShape outside;  // a start index past the points is damage
        EXPECT_EQ(ShapeReadError(outside, 3, PolyContent({0, 9}, pts, 0)), "PolyLine shape have unexpected size");
    }
    {
        // Counts that claim more than the file holds fail before anything is allocated.
        TShapePolyLineShape huge;
        Bytes b;
        // The content is 44 bytes. In 32-bit arithmetic the claimed points would come out as -256
        // bytes, making the needed size look smaller than the content, and longer content is
        // accepted.
        b.box(0, 0, 1, 1).le32(1).le32(0x7FFFFFF0).le32(0);
        EXPECT_EQ(ShapeReadError(huge, 3, b.B), "PolyLine shape have unexpected size");
        TShapeMultiPointShape many;
        Bytes m;
        // 0x10000000 points of 16 bytes are exactly 2^32. Cut to 32 bits that is 0, and the needed
        // size would be 36, just what is given here, so the size has to be computed wider.
        m.box(0, 0, 1, 1).le32(0x10000000);
        EXPECT_EQ(ShapeReadError(many, 8, m.B), "MultiPoint shape have unexpected size");
        TShapeMultiPointShape negative;
        Bytes n;
        // A count of -1 would ask for 36 - 16 = 20 bytes, less than the content holds, so
        // comparing sizes is not enough to catch it.
        n.box(0, 0, 1, 1).le32(-1);
        EXPECT_EQ(ShapeReadError(negative, 8, n.B), "MultiPoint shape have unexpected size");
    }
}

TEST(ShapeRecords, ZAndMeasuresOfPolyLinesAndMultiPoints)
{
    // PolyLineZ with its measures: XYZ keeps Z, 2D drops Z and M.
    Bytes z;
    // Box, one part, two points, start index 0, then the points 0,0 and 2,2.
    z.box(0, 0, 2, 2).le32(1).le32(2).le32(0).d(0).d(0).d(2).d(2);
    z.d(5).d(6).d(5).d(6);      // Z range and values
    z.d(0).d(9).d(0).d(9);      // M range and values
    TShapePolyLineXYZShape xyz;
    EXPECT_EQ(ShapeReadContent(xyz, 13, z.B).consumed, z.B.size());
    EXPECT_EQ(xyz.Point(0, 1).Z, 6);
    TShapePolyLineShape flat;
    // Z and measures are dropped but still consumed, as for the points, so the stream ends at the
    // same place for both classes.
    EXPECT_EQ(ShapeReadContent(flat, 13, z.B).consumed, z.B.size());
    EXPECT_EQ(flat.Point(0, 1).Y, 2);

    // PolyLineM read as XYZ: the measures become Z.
    Bytes m;
    // There is no Z block in this kind: the measure range 1 to 4 follows the points directly, then
    // the values 1 and 4.
    m.box(0, 0, 2, 2).le32(1).le32(2).le32(0).d(0).d(0).d(2).d(2).d(1).d(4).d(1).d(4);
    TShapePolyLineXYZShape measured;
    ShapeReadContent(measured, 23, m.B);
    EXPECT_EQ(measured.Point(0, 0).Z, 1);
    EXPECT_EQ(measured.Point(0, 1).Z, 4);

    // MultiPointZ with measures, read as XYZ.
    Bytes mp;
    // Two points, the Z range 7 to 8 with its values, and a measure block of zeros. If the blocks
    // were mixed up, Z would read as 0.
    mp.box(1, 1, 3, 3).le32(2).d(1).d(1).d(3).d(3).d(7).d(8).d(7).d(8).d(0).d(0).d(0).d(0);
    TShapeMultiPointXYZShape multi;
    EXPECT_EQ(ShapeReadContent(multi, 18, mp.B).consumed, mp.B.size());
    EXPECT_EQ(multi.Item(1).Z, 8);
    EXPECT_EQ(multi.ZMax(), 8);
}

TEST(ShapeRecords, WrittenRecordsHaveTheFormatsSizesAndReadBack)
{
    TShapePointXYZShape pz(1, 2, 3);
    TShapeMultiPointShape mp({{1, 1}, {2, 2}, {3, 3}});
    TShapePolyLineXYZShape lz;
    lz.addPoint(0, 0, 0, 1);
    lz.addPoint(0, 1, 1, 2);
    lz.addPoint(1, 5, 5, 3);
    TShapeNullShape null;
    struct Case {
        TShapeShape* shape;
        int32_t bytes;
    } cases[] = {{&null, 12}, {&pz, 36}, {&mp, 48 + 16 * 3}, {&lz, 68 + 4 * 2 + 24 * 3}};
    for (const Case& c : cases) {
        TShapeBoundingBoxXYZM bb;
        // Done before writing, since multipoint and line records carry a box of their own.
        c.shape->updateBoundaryBox(bb);
        TMemoryStream out;
        // The sizes include the 8-byte record header and the 4-byte type code. The line takes 68
        // fixed bytes, 4 for each of its 2 parts and 24 for each of its 3 points, 148 in total.
        EXPECT_EQ(c.shape->writeShape(out, 7), c.bytes) << int(c.shape->ShapeType());
        const QByteArray& b = out.Bytes();
        ASSERT_EQ(b.size(), c.bytes);
        EXPECT_EQ(shapetest::BE32At(b, 0), 7);
        // The length is counted in 16-bit words and leaves out the 8-byte header, so the 36 bytes
        // of the XYZ point give 14. Number and length are big-endian, the type code after them is
        // little-endian.
        EXPECT_EQ(shapetest::BE32At(b, 4), (c.bytes - 8) / 2);
        const int32_t code = shapetest::LE32At(b, 8);
        EXPECT_EQ(code, ShapeTypeToFileCode(c.shape->ShapeType()));
        auto back = CreateShapeOfType(c.shape->ShapeType());
        // Header and type code are cut off, because readShape expects the stream to stand behind
        // them.
        TMemoryStream in(b.mid(12));
        EXPECT_EQ(back->readShape(in, code, c.bytes - 12), c.bytes - 12);
        EXPECT_EQ(back->TotalNumPoints(), c.shape->TotalNumPoints());
    }
    // A point XYZ record: 14 words, no measure.
    TMemoryStream out;
    pz.writeShape(out, 1);
    EXPECT_EQ(shapetest::BE32At(out.Bytes(), 4), 14);
    // Z follows 12 bytes of header and code and the two doubles X and Y, hence byte 28.
    EXPECT_EQ(shapetest::DoubleAt(out.Bytes(), 28), 3.0);
}

TEST(ShapeRecords, AttributeValuesAndNumberFitting)
{
    TShapePointShape p;
    p.addField(QStringLiteral("  a "), 4);
    p.addField(QStringLiteral("b"), 4);
    p.addField(QStringLiteral("c"), 4);
    // FieldValue trims the blanks on both sides, while FieldValueArray, used for the number cases
    // below, shows the padding.
    EXPECT_EQ(p.FieldValue(0), "a");
    EXPECT_EQ(p.FieldValue(5), "");
    // An index past the end is ignored when setting and does not lengthen the list, which stays at
    // 3.
    p.SetFieldValue(5, QStringLiteral("x"));
    EXPECT_EQ(p.FieldValueArray().size(), 3);
    TShapeNullShape none;
    EXPECT_EQ(none.FieldValue(0), "");
    EXPECT_FALSE(none.HasFieldValueArray());

    struct Case {
        std::function<void(TShapeShape&)> add;
        const char* text;
    } cases[] = {
        {[](TShapeShape& s) { s.addField(int32_t(42), 5); }, "   42"},
        {[](TShapeShape& s) { s.addField(int32_t(123456), 3); }, "123"},
        {[](TShapeShape& s) { s.addField(3.14159, 6, 2); }, "  3.14"},
        {[](TShapeShape& s) { s.addField(-2.5, 8, 3); }, "  -2.500"},
    };
    // Numbers are right-aligned to the width. One that is too long keeps its leading digits:
    // 123456 in width 3 becomes 123, a different number.
    for (const Case& c : cases) {
        TShapeNullShape s;
        c.add(s);
        EXPECT_EQ(s.FieldValueArray().at(0), c.text);
    }
    TShapeNullShape first;
    first.addField(QStringLiteral("2"), 1);
    first.addFieldFirst(QStringLiteral("1"), 1);
    EXPECT_EQ(first.FieldValueArray(), QStringList({"1", "2"}));
}

TEST(ShapeRecords, ShapesWithoutPointsLeaveBoxesAloneAndCloneEmpty)
{
    TShapeBoundingBoxXYZM bb;
    bb.xMin = 1;
    bb.xMax = 2;
    bb.yMin = 3;
    bb.yMax = 4;
    TShapeMultiPointShape mp;
    TShapePolyLineShape pl;
    TShapePolyLineXYZShape plz;
    for (TShapeShape* s : std::initializer_list<TShapeShape*>{&mp, &pl, &plz}) {
        // A fresh copy for each shape, so a box changed by one shape cannot hide or cause a
        // failure of the next.
        TShapeBoundingBoxXYZM b = bb;
        s->updateBoundaryBox(b);
        EXPECT_EQ(b.xMin, 1);
        EXPECT_EQ(b.yMax, 4);
        EXPECT_EQ(s->clone()->TotalNumPoints(), 0);
    }
    // A clone is deep: changing it leaves the original.
    TShapePolyLineShape line;
    line.addPoint(0, 1, 1);
    line.addField(QStringLiteral("v"), 1);
    auto copy = line.clone();
    static_cast<TShapePolyLineShape&>(*copy).addPoint(0, 2, 2);
    EXPECT_EQ(line.TotalNumPoints(), 1);
    EXPECT_EQ(copy->FieldValue(0), "v");
}

TEST(ShapeRecords, PolyLineHitTestAndPointAccess)
{
    TShapePolyLineShape line;
    for (const auto& p : shapetest::Square(0, 0, 4)) line.addPoint(0, p);
    // The part is treated as an area: 2,2 lies in the middle of the square and not on the line
    // itself.
    EXPECT_TRUE(line.isPointCovered(2, 2));
    EXPECT_FALSE(line.isPointCovered(5, 2));
    EXPECT_TRUE(line.isValid());
    line.addPoint(3, 9, 9);  // parts 1 and 2 made empty, part 3 has one point
    EXPECT_EQ(line.NumParts(), 4);
    // Part 1 exists but is empty, so it is the point index that is out of range.
    EXPECT_THROW(line.Point(1, 0), EListError);
    // Drops the two empty parts and the part with one point. The result is true because the square
    // remains.
    EXPECT_TRUE(line.fix());
    EXPECT_EQ(line.NumParts(), 1);
    // The closed square has 5 points, so index 5 is one past the last and makes it 6. Deleting at
    // 99 below does nothing.
    line.setPoint(0, 5, TShapeDoublePoint(7, 7));  // the count: appended
    EXPECT_EQ(line.NumPoints(0), 6);
    line.deletePoint(0, 99);
    EXPECT_EQ(line.NumPoints(0), 6);
    TShapeMultiPointShape mp({{1, 2}});
    EXPECT_TRUE(mp.isPointCovered(1, 2));
    // Points are compared exactly, with no tolerance.
    EXPECT_FALSE(mp.isPointCovered(1, 2.0000001));
    EXPECT_THROW(mp.Item(1), EListError);
}

TEST(ShapeRecords, ObjectStreamKeepsBoxAndParts)
{
    TShapePolygonShape poly;
    for (const auto& p : shapetest::Square(1, 2, 3)) poly.addPoint(0, p);
    // One point is no valid ring, but streaming must keep the part as it is, without repairing it.
    poly.addPoint(1, 9, 9);
    TShapeBoundingBoxXYZM bb;
    poly.updateBoundaryBox(bb);
    TMemoryStream stream;
    WriteObjectToStream(stream, poly);
    // Writing leaves the stream at its end, so it is set back before reading.
    stream.SetPosition(0);
    TShapePolygonShape back;
    ReadObjectFromStream(stream, back, true);
    ASSERT_EQ(back.NumParts(), 2);
    EXPECT_EQ(back.Part(0), poly.Part(0));
    // The right edge 9 comes from the single point and the bottom 2 from the square, so the box
    // covers both parts.
    EXPECT_EQ(back.CachedBox().xMax, 9);
    EXPECT_EQ(back.CachedBox().yMin, 2);
}

}  // namespace
}  // namespace kx
