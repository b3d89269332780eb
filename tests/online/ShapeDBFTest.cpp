// The attribute table: the bytes the writer puts down and what the reader makes of
// tables, including damaged ones.
#include "tests/online/ShapeTestSupport.h"

namespace kx {
namespace {

// With widths 20 and 12 a row takes 33 bytes including its leading byte, and the header takes 32 +
// 2 * 32 + 1 = 97. The header test and the damage test both rest on these two sums.
QList<TShapeDBFField> DbfNameAndValue()
{
    return {{QStringLiteral("NAME"), 20, 0, dbtString}, {QStringLiteral("VALUE"), 12, 2, dbtDouble}};
}

// A table of the given fields and rows, as the container writes it.
QByteArray DbfTable(const QList<TShapeDBFField>& fields, const QList<QStringList>& rows)
{
    TMemoryStream s;
    WriteDBFHeader(s, fields, rows.size());
    // A row starts with one deletion flag byte before its cells; a blank there marks a live
    // record.
    qsizetype width = 1;
    for (const auto& f : fields) width += f.FieldSize;
    // One buffer serves the rows in turn, so a cell that EncodeDBFRow left partly unwritten would
    // show text of the row before.
    QByteArray row(width, ' ');
    for (const QStringList& values : rows) {
        TShapeNullShape shape;
        // The width given here is 0: the cell widths come from the field list handed to
        // EncodeDBFRow.
        for (const QString& v : values) shape.addField(v, 0);
        EncodeDBFRow(fields, shape, row);
        s.WriteBuffer(row.constData(), row.size());
    }
    WriteDBFEndMarker(s);
    return s.Bytes();
}

TEST(ShapeDBF, WrittenHeaderAndDescriptors)
{
    const QByteArray b = DbfTable(DbfNameAndValue(), {});
    // 97 header bytes plus the end marker, with no rows between them.
    ASSERT_EQ(b.size(), 98);
    EXPECT_EQ(uint8_t(b[0]), 3);
    EXPECT_EQ(shapetest::LE32At(b, 4), 0);
    EXPECT_EQ(uint8_t(b[8]) | uint8_t(b[9]) << 8, 97);   // header length
    EXPECT_EQ(uint8_t(b[10]) | uint8_t(b[11]) << 8, 33); // row length
    for (int d : {32, 64}) {
        EXPECT_EQ(shapetest::LE32At(b, d + 12), 32) << d;
        EXPECT_EQ(uint8_t(b[d + 20]), 1) << d;
    }
    EXPECT_EQ(b[32 + 11], 'C');
    EXPECT_EQ(b[64 + 11], 'N');
    EXPECT_EQ(uint8_t(b[32 + 17]), 0);
    EXPECT_EQ(uint8_t(b[64 + 17]), 2);
    EXPECT_EQ(uint8_t(b[96]), 0x0D);
    EXPECT_EQ(uint8_t(b[97]), 0x1A);
    // The name area is 11 bytes filled up with zeros. The explicit length is needed because a
    // plain literal would end at its first zero.
    EXPECT_EQ(b.mid(32, 11), QByteArray("NAME\0\0\0\0\0\0\0", 11));
}

TEST(ShapeDBF, ValuesAreCutToWholeUtf8CharactersAndPadded)
{
    struct Case {
        int width;
        QString value;
        QByteArray bytes;
    } cases[] = {
        {5, QStringLiteral("äöü"), QByteArray("\xC3\xA4\xC3\xB6 ")},  // two letters and one blank
        {4, QStringLiteral("ab"), QByteArray("ab  ")},
        {3, QStringLiteral("abcdef"), QByteArray("abc")},
        {4, QStringLiteral("€x"), QByteArray("\xE2\x82\xAC" "x")},
        {2, QStringLiteral("€"), QByteArray("  ")},
        {3, QString(), QByteArray("   ")},
    };
    for (const Case& c : cases) {
        const QList<TShapeDBFField> fields{{QStringLiteral("F"), uint8_t(c.width), 0, dbtString}};
        const QByteArray b = DbfTable(fields, {{c.value}});
        // The first cell starts at byte 66: fixed header 32, one descriptor 32, header terminator
        // 1, deletion flag 1.
        EXPECT_EQ(b.mid(32 + 32 + 1 + 1, c.width), c.bytes) << c.value.toStdString();
    }
}

TEST(ShapeDBF, ReaderTypesCellsAndNames)
{
    // Descriptors of the types N (0 and 2 decimals), D, L and F, by hand.
    QByteArray b(32, '\0');
    const struct {
        const char* name;
        char type;
        uint8_t size, dec;
    } fields[] = {{"INT", 'N', 5, 0}, {"DBL", 'N', 8, 2}, {"DAY", 'D', 8, 0}, {"OK", 'L', 1, 0}, {"F", 'F', 6, 1},
                  {"TXT", 'C', 6, 0}};
    for (const auto& f : fields) {
        QByteArray d(32, '\0');
        // As many bytes are replaced as are put in, so the descriptor keeps its 32 bytes and the
        // offsets below stay right.
        d.replace(0, int(strlen(f.name)), f.name);
        d[11] = f.type;
        d[16] = char(f.size);
        d[17] = char(f.dec);
        b += d;
    }
    b += '\x0D';
    // The deletion flag, then cells of exactly 5, 8, 8, 1, 6 and 6 bytes; a blank too few would
    // shift the cells after it.
    b += QByteArray(" ") + "   42" + "    1.50" + "20240101" + "T" + "   1.5" + "ab    ";
    b += '\x1A';
    b[4] = 1;
    const int h = 32 * 6 + 33;
    b[8] = char(h & 0xFF);
    b[9] = char(h >> 8);
    TMemoryStream s(b);
    TShapeDBFFile t;
    t.readFromStream(&s, false);
    ASSERT_EQ(t.NumFields(), 6);
    // N becomes an integer without decimals and a double with them. F stays text although it
    // declares one decimal.
    const TShapeDBFType types[] = {dbtInteger, dbtDouble, dbtString, dbtString, dbtString, dbtString};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(t.Field(i).FieldType, types[i]) << i;
    // The sum is 34, without the deletion flag. Bytes 10 and 11 of the header were left zero, so
    // this length comes from the descriptors.
    EXPECT_EQ(t.RecLength(), 5 + 8 + 8 + 1 + 6 + 6);
    EXPECT_EQ(t.getRecordValueByIndex(0, 0), "42");
    EXPECT_EQ(t.getRecordValueByIndex(0, 5), "ab    ");  // strings keep their blanks
    EXPECT_EQ(t.getRecordValueByString(0, QStringLiteral("DBL")), "1.50");
    // Names are matched with their case. A wrong name or a row past the end gives an empty value,
    // while a wrong field index throws.
    EXPECT_EQ(t.getRecordValueByString(0, QStringLiteral("dbl")), "");
    EXPECT_EQ(t.getRecordValueByString(0, QStringLiteral("NONE")), "");
    EXPECT_EQ(t.getRecordValueByIndex(1, 0), "");
    EXPECT_THROW(t.Field(6), EListError);
}

TEST(ShapeDBF, DamagedTablesAreRefused)
{
    const QByteArray good = DbfTable(DbfNameAndValue(), {{QStringLiteral("a"), QStringLiteral("1")}});
    // Takes a copy of the bytes and returns the message of the exception, or an empty string when
    // the table is accepted.
    const auto error = [](QByteArray b) -> QString {
        TMemoryStream s(b);
        TShapeDBFFile t;
        try {
            t.readFromStream(&s, false);
        } catch (const Exception& e) {
            return e.Message();
        }
        return {};
    };
    EXPECT_EQ(error(good), "");
    QByteArray longer = good;  // header length past the descriptors: read as more descriptors
    longer[8] = char(97 + 32);
    EXPECT_EQ(error(longer), "Invalid dbf file format");
    QByteArray moreRows = good;  // a row count the file does not hold
    moreRows[4] = 9;
    EXPECT_EQ(error(moreRows), "Invalid dbf file format");
    QByteArray hugeHeader = good;
    hugeHeader[8] = char(0xFF);
    hugeHeader[9] = char(0xFF);
    EXPECT_EQ(error(hugeHeader), "Invalid dbf file format");
    // 20 bytes do not even fill the fixed 32-byte header.
    EXPECT_EQ(error(good.left(20)), "Invalid dbf file format");
    QByteArray negative = good;
    // Byte 7 is the top byte of the row count, so this sets its sign bit. The test asks for some
    // error, not for a certain text.
    negative[7] = char(0x80);
    EXPECT_FALSE(error(negative).isEmpty());
}

}  // namespace
}  // namespace kx
