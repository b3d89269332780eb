// The cached file streams: what reaches the file, reading back through the cache,
// the view window and the error texts.
#include "online/shapes/ShapeBufferedFileStream.h"
#include "tests/online/ShapeTestSupport.h"

#include <QtCore/QDir>

namespace kx {
namespace {

QString ShapeTempFile(const char* name) { return QDir(test::NewTempFolder()).filePath(QLatin1String(name)); }

// The inner block matters: its end destroys the stream, and only then is the file read from
// outside, because written bytes may sit in the cache until then.
TEST(ShapeStream, WritesReachTheFileAsLastWrittenAfterFree)
{
    const QString f = ShapeTempFile("a.bin");
    {
        TWriteCachedFileStream s(f, 8, 8, true);
        s.WriteBuffer("0123456789", 10);
        // Going back to 0 overwrites instead of inserting: "abcd" replaces "0123", so the content
        // becomes "abcd456789" and the length stays 10.
        s.SetPosition(0);
        s.WriteBuffer("abcd", 4);
        s.Seek(20, TSeekOrigin::soBeginning);  // past the end: flushed, then continued there
        s.WriteBuffer("XY", 2);
        // The size counts the gap and the bytes not yet flushed: 20 + 2 = 22.
        EXPECT_EQ(s.Size(), 22);
        // Reading back sees bytes still in the cache.
        s.SetPosition(20);
        char two[2];
        EXPECT_EQ(s.Read(two, 2), 2);
        EXPECT_EQ(QByteArray(two, 2), "XY");
        // Six bytes from offset 2 cross the seam between the two writes: "cd" comes from the
        // second, "4567" from the first.
        s.SetPosition(2);
        char six[6];
        EXPECT_EQ(s.Read(six, 6), 6);
        EXPECT_EQ(QByteArray(six, 6), "cd4567");
    }
    const QByteArray b = shapetest::ReadAll(f);
    ASSERT_EQ(b.size(), 22);
    EXPECT_EQ(b.left(10), "abcd456789");
    EXPECT_EQ(b.mid(20), "XY");
}

TEST(ShapeStream, ManySmallWritesMatchTheBytes)
{
    const QString f = ShapeTempFile("many.bin");
    QByteArray expected;
    {
        TWriteCachedFileStream s(f, 100, 64, true);
        for (int i = 0; i < 5000; ++i) {
            // The period of 26 divides neither 64 nor 100, so a block lost or put at the wrong
            // offset shows as wrong letters.
            const char c = char('a' + i % 26);
            expected += c;
            s.WriteBuffer(&c, 1);
        }
        s.SetPosition(0);
        s.WriteBuffer("HEAD", 4);  // a header rewritten at the start
        expected.replace(0, 4, "HEAD");
        // Closed by hand here, so the destructor then meets a stream that is already closed.
        s.Close();
    }
    EXPECT_EQ(shapetest::ReadAll(f), expected);
}

TEST(ShapeStream, ReadOnlyCacheWindowAndEnd)
{
    const QString f = ShapeTempFile("r.bin");
    QByteArray data;
    // A period of 251 keeps bytes that lie a cache length apart different: byte 256 holds 5, not
    // 0.
    for (int i = 0; i < 1000; ++i) data += char(i % 251);
    shapetest::WriteAll(f, data);
    for (bool aligned : {false, true}) {
        TReadOnlyCachedFileStream s(f, 64);
        s.SetUseAlignedCache(aligned);
        EXPECT_EQ(s.Size(), 1000);
        // 130 is two past a multiple of 64, so the start is off any aligned block, and 300 bytes
        // need several cache fills.
        s.SetPosition(130);
        QByteArray got(300, '\0');
        EXPECT_EQ(s.Read(got.data(), 300), 300);
        EXPECT_EQ(got, data.mid(130, 300));
        s.SetPosition(990);
        // A short read is a normal result: 1000 - 990 leaves 10 bytes. The next read finds
        // nothing, returns 0 and leaves the end-of-file error.
        EXPECT_EQ(s.Read(got.data(), 300), 10);
        EXPECT_EQ(s.Read(got.data(), 1), 0);
        EXPECT_EQ(s.LastError(), ShapeStreamEofError);
        s.SetViewWindow(100, 50);
        EXPECT_EQ(s.Size(), 50);
        // No SetPosition is needed after setting the window: reading starts at its first byte,
        // file offset 100, and stops after 50.
        EXPECT_EQ(s.Read(got.data(), 100), 50);
        EXPECT_EQ(got.left(50), data.mid(100, 50));
    }
    TReadOnlyCachedFileStream s(f);
    EXPECT_EQ(s.CacheSize(), ShapeStreamDefaultCacheSize);
    TReadOnlyCachedFileStream zero(f, 0), negative(f, -5);
    EXPECT_EQ(zero.CacheSize(), 16384);
    EXPECT_EQ(negative.CacheSize(), 16384);
    // One window starts before the file, the other ends at 1005, past its 1000 bytes.
    for (auto window : {std::pair<int64_t, int64_t>{-1, 10}, {995, 10}})
        try {
            s.SetViewWindow(window.first, window.second);
            ADD_FAILURE();
        } catch (const EShapeStreamAssertion& e) {
            EXPECT_EQ(e.Message(), "Invalid view window");
        }
    EXPECT_THROW(s.Write("x", 1), EShapeStreamAssertion);
}

TEST(ShapeStream, DisabledCacheReadsTheFileAsItIsNow)
{
    const QString f = ShapeTempFile("d.bin");
    shapetest::WriteAll(f, "0123456789");
    TReadOnlyCachedFileStream s(f, 64);
    char c;
    s.Read(&c, 1);  // the whole file now sits in the cache
    {
        QFile w(f);
        // ReadWrite keeps the other nine bytes, where WriteOnly would truncate the file. The block
        // closes the file, so the "Z" is written out before the stream reads again.
        ASSERT_TRUE(w.open(QIODevice::ReadWrite));
        w.write("Z");
    }
    s.SetPosition(0);
    s.Read(&c, 1);
    EXPECT_EQ(c, '0');  // served from the cache
    // Two disables meet a single enable, and the read after them must still come from the file,
    // not from the old cached '0'.
    s.DisableStreamReadCache();
    s.DisableStreamReadCache();
    s.EnableStreamReadCache();
    s.SetPosition(0);
    s.Read(&c, 1);
    EXPECT_EQ(c, 'Z');
}

TEST(ShapeStream, SystemFailuresCarryTheFileName)
{
    const QString missing = QDir(test::NewTempFolder()).filePath(QStringLiteral("none.bin"));
    try {
        TReadOnlyCachedFileStream s(missing);
        ADD_FAILURE();
    } catch (const EStreamError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot open %1.").arg(missing))) << e.what();
        // The message must go on past the fixed part, so a reason follows the file name.
        EXPECT_GT(e.Message().size(), QStringLiteral("Cannot open %1.").arg(missing).size());
    }
    // The parent folder does not exist, so the file cannot be created.
    const QString noFolder = missing + QStringLiteral("/x/y.bin");
    try {
        TWriteCachedFileStream s(noFolder);
        ADD_FAILURE();
    } catch (const EStreamError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot create %1.").arg(noFolder))) << e.what();
    }
}

}  // namespace
}  // namespace kx
