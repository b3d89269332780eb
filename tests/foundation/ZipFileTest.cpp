/*
 * Exercises TZipFile in both directions: archives it writes are judged by unzip, zipinfo and
 * Python's zipfile, and archives made by zip and Python are read back through it. Archives live in
 * new temporary folders or in a QBuffer, which has to be rewound between writing and reading.
 * Close comes before reading back, because a zip archive ends with its directory. Further tests
 * damage bytes, use entry names that leave the target folder and cross the 16-bit and 32-bit
 * limits of the format; the last compares ZipCrc32 with zlib.
 */
#include "foundation/QELZip.h"
#include "tests/foundation/ZipTestSupport.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFileInfo>
#include <QtCore/QRandomGenerator>

#include <zlib.h>

#include <algorithm>
#include <vector>

using namespace kx;
using namespace kx::test;

namespace {

// testzip reads every member and returns the name of the first bad one, or None, which becomes the
// exit code. The entry count is printed first because expectOutsideToolsAccept looks for it at the
// start of the output.
const QString kPyTest = QStringLiteral(
    "import sys, zipfile\n"
    "with zipfile.ZipFile(sys.argv[1]) as z:\n"
    "    bad = z.testzip()\n"
    "    print(len(z.infolist()))\n"
    "    for i in z.infolist()[:5]: print(i.filename, i.file_size, i.CRC)\n"
    "    sys.exit(1 if bad else 0)\n");

// The fixed seed gives the same bytes in each run, so a failure can be repeated. Such data hardly
// compresses, which suits the stored entry.
QByteArray randomBytes(int n, quint32 seed)
{
    QRandomGenerator gen(seed);
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char(gen.bounded(256));
    return b;
}

// The lines resemble each other closely, so deflate makes them clearly smaller; the first test
// relies on that when it compares the two sizes.
QByteArray textBytes(int lines)
{
    QByteArray b;
    for (int i = 0; i < lines; ++i)
        b += "line " + QByteArray::number(i) + ";value;" + QByteArray::number(i * 7 % 13) + "\n";
    return b;
}

// Checks an archive with the three outside readers.
void expectOutsideToolsAccept(const QString& zipPath, int entries)
{
    const TToolResult t = RunTool(QStringLiteral("unzip"), {QStringLiteral("-t"), zipPath});
    EXPECT_EQ(t.ExitCode, 0) << t.Output.toStdString();
    // zipinfo looks at the directory and not at the packed data, so it judges the headers on their
    // own.
    const TToolResult i = RunTool(QStringLiteral("zipinfo"), {QStringLiteral("-t"), zipPath});
    EXPECT_EQ(i.ExitCode, 0) << i.Output.toStdString();
    const TToolResult p = RunPython(kPyTest, {zipPath});
    EXPECT_EQ(p.ExitCode, 0) << p.Output.toStdString();
    // The line break after the number matters: without it, an expected 5 would also accept an
    // output that starts with 50.
    EXPECT_TRUE(p.Output.startsWith(QString::number(entries) + QLatin1Char('\n'))) << p.Output.toStdString();
}

QByteArray readEntry(TZipFile& z, const QString& name)
{
    QByteArray b;
    z.Read(name, b);
    return b;
}

// The call under test comes as a function so that it runs inside the try block. An exception of
// another type passes through and fails the calling test.
void expectZipError(const std::function<void()>& f, const QString& msg)
{
    try {
        f();
        ADD_FAILURE() << "no EZipException, expected " << msg.toStdString();
    } catch (const EZipException& e) {
        EXPECT_EQ(e.Message(), msg);
    }
}

// Flips one byte of a file.
void patchByte(const QString& path, qint64 pos, char xorWith)
{
    QFile f(path);
    // A failed ASSERT returns from this helper alone; the calling test carries on.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(pos);
    char c;
    f.getChar(&c);
    // Reading the byte moved the position one further, so it is set back before the write.
    f.seek(pos);
    // XOR with a non-zero mask changes the byte whatever it held, which overwriting with a fixed
    // value could not promise.
    f.putChar(char(c ^ xorWith));
}

}  // namespace

TEST(ZipFile, WritesArchivesThatOutsideToolsAcceptAndReadsThemBack)
{
    const QString dir = NewTempFolder(QStringLiteral("zipw"));
    const QString src = dir + QStringLiteral("/source.csv");
    WriteFile(src, textBytes(5000));
    const QString zipPath = dir + QStringLiteral("/out.zip");
    const QByteArray random = randomBytes(300000, 7);
    {
        TZipFile z;
        z.Open(zipPath, zmWrite);
        z.Add(src);  // deflated under its own name
        z.Add(random, QStringLiteral("data/random.bin"), zcStored);
        z.Add(textBytes(10), QStringLiteral("data/Grüße €.txt"));
        z.Add(QByteArray(), QStringLiteral("empty.txt"));
        QBuffer part;
        part.setData("0123456789");
        part.open(QIODevice::ReadOnly);
        // An entry made from a stream begins at the stream's current position, so "456789" is
        // stored and the first four digits are left out.
        part.seek(4);
        z.Add(&part, QStringLiteral("part.txt"), zcDeflate);
        z.SetComment(QStringLiteral("archive comment"));
        // Entries are numbered from 0 in the order they were added, so 1 is data/random.bin.
        z.SetFileComment(1, QStringLiteral("random data"));
        z.Close();
    }
    expectOutsideToolsAccept(zipPath, 5);
    const TToolResult names = RunTool(QStringLiteral("zipinfo"), {QStringLiteral("-1"), zipPath});
    // Checks the name as an outside reader decodes it, which a round trip through TZipFile alone
    // would not prove.
    EXPECT_TRUE(names.Output.contains(QStringLiteral("data/Grüße €.txt"))) << names.Output.toStdString();

    TZipFile z;
    z.Open(zipPath, zmRead);
    ASSERT_EQ(z.FileCount(), 5);
    EXPECT_EQ(z.FileNames(), (QStringList{QStringLiteral("source.csv"), QStringLiteral("data/random.bin"),
                                          QStringLiteral("data/Grüße €.txt"), QStringLiteral("empty.txt"),
                                          QStringLiteral("part.txt")}));
    EXPECT_EQ(readEntry(z, QStringLiteral("source.csv")), textBytes(5000));
    // The entry was added in lower case; a lookup ignores the case of ASCII letters.
    EXPECT_EQ(readEntry(z, QStringLiteral("DATA/RANDOM.BIN")), random);
    EXPECT_EQ(readEntry(z, QStringLiteral("empty.txt")), QByteArray());
    EXPECT_EQ(readEntry(z, QStringLiteral("part.txt")), QByteArray("456789"));
    EXPECT_EQ(z.Comment(), QStringLiteral("archive comment"));
    EXPECT_EQ(z.FileComment(1), QStringLiteral("random data"));
    EXPECT_EQ(z.FileInfo(0).CompressionMethod, zcDeflate);
    EXPECT_LT(z.FileInfo(0).CompressedSize, z.FileInfo(0).UncompressedSize);
    EXPECT_EQ(z.FileInfo(1).CompressionMethod, zcStored);
    // Code page 437 has no euro sign, so this name can be kept intact only as UTF-8, and the flag
    // tells other readers so.
    EXPECT_TRUE(z.FileInfo(2).Flag & ZipFlagUTF8);
    // The file's own date travels with it (two-second resolution).
    const QDateTime stored = ZipDateTimeToDateTime(z.FileInfo(0).ModifiedDateTime);
    EXPECT_LE(std::abs(stored.secsTo(QFileInfo(src).lastModified())), 2);

    const QString out = NewTempFolder(QStringLiteral("zipx"));
    z.ExtractAll(out);
    EXPECT_EQ(ReadFile(out + QStringLiteral("/data/Grüße €.txt")), textBytes(10));
    EXPECT_EQ(ReadFile(out + QStringLiteral("/data/random.bin")), random);
    // An entry without data must still produce a file.
    EXPECT_TRUE(QFileInfo(out + QStringLiteral("/empty.txt")).isFile());
    // Extraction sets the file's time from the entry, so it is compared with the stored, already
    // rounded time and not with the source file's.
    EXPECT_LE(std::abs(QFileInfo(out + QStringLiteral("/source.csv")).lastModified().secsTo(stored)), 1);
}

TEST(ZipFile, EmptyArchiveIsTheEndRecordAlone)
{
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    {
        TZipFile z;
        z.Open(&buf, zmWrite);
        z.Close();
    }
    // The end record is 22 bytes: the four of its signature, then 18 for counts, sizes, offset and
    // comment length, all zero in an empty archive.
    EXPECT_EQ(buf.data(), QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    // Writing left the buffer positioned at its end, and reading starts from the current position.
    buf.seek(0);
    TZipFile z;
    z.Open(&buf, zmRead);
    EXPECT_EQ(z.FileCount(), 0);
}

TEST(ZipFile, ReadsArchivesOfInfoZipAndPython)
{
    const QString dir = NewTempFolder(QStringLiteral("zipr"));
    QDir().mkpath(dir + QStringLiteral("/in/sub"));
    const QByteArray big = textBytes(200000);  // several MB: read through many buffers
    WriteFile(dir + QStringLiteral("/in/big.txt"), big);
    WriteFile(dir + QStringLiteral("/in/sub/Ünïcödé.txt"), "unicode name\n");
    WriteFile(dir + QStringLiteral("/in/tiny.txt"), "x");

    struct TCase {
        const char* what;
        QString program;
        QStringList args;
    };
    // The option -fz forces Zip64 fields and -0 stores without compressing. In the piped case zip
    // can neither know the size beforehand nor go back to fill it in, so CRC and sizes follow the
    // data in a descriptor.
    const QList<TCase> cases{
        {"zip", QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), dir + QStringLiteral("/a.zip"),
                                        QStringLiteral("big.txt"), QStringLiteral("sub"), QStringLiteral("tiny.txt")}},
        {"zip -fz", QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-fz"), QStringLiteral("-r"),
                                            dir + QStringLiteral("/b.zip"), QStringLiteral("big.txt"),
                                            QStringLiteral("sub"), QStringLiteral("tiny.txt")}},
        {"zip stored", QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-0"), QStringLiteral("-r"),
                                               dir + QStringLiteral("/c.zip"), QStringLiteral("big.txt"),
                                               QStringLiteral("sub"), QStringLiteral("tiny.txt")}},
        {"zip from a pipe (data descriptors, Zip64)", QStringLiteral("sh"),
         {QStringLiteral("-c"), QStringLiteral("cat big.txt | zip -q - - | cat > ") + dir + QStringLiteral("/d.zip")}},
        {"python", test::Python3(),
         {QStringLiteral("-c"),
          QStringLiteral("import sys, zipfile\n"
                         "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                         "    for n in %1: z.write(n)\n")
              .arg(QStringLiteral("['big.txt', 'sub/Ünïcödé.txt', 'tiny.txt']")),
          dir + QStringLiteral("/e.zip")}},
        {"python zip64", test::Python3(),
         {QStringLiteral("-c"),
          QStringLiteral("import sys, zipfile\n"
                         "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:\n"
                         "    for n in ['big.txt', 'sub/Ünïcödé.txt', 'tiny.txt']:\n"
                         "        with open(n, 'rb') as s, z.open(n, 'w', force_zip64=True) as d: d.write(s.read())\n"),
          dir + QStringLiteral("/f.zip")}},
    };
    // Entry c names the archive that case c creates, so both lists must keep the same order. The
    // special treatment of index 3 below depends on it as well.
    const QString names[] = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                             QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("f")};
    for (int c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(cases[c].what);
        // The tools run inside the input folder, which makes the stored names relative, such as
        // sub/ and not a full path.
        const TToolResult made = RunTool(cases[c].program, cases[c].args, dir + QStringLiteral("/in"));
        ASSERT_EQ(made.ExitCode, 0) << made.Output.toStdString();
        TZipFile z;
        z.Open(dir + QLatin1Char('/') + names[c] + QStringLiteral(".zip"), zmRead);
        if (c == 3) {  // a pipe gives one nameless member "-"
            ASSERT_EQ(z.FileCount(), 1);
            EXPECT_TRUE(z.FileInfo(0).Flag & ZipFlagDataDescriptor);
            EXPECT_EQ(readEntry(z, QStringLiteral("-")), big);
            // The remaining checks look for three named files, which this archive does not have.
            continue;
        }
        const int bigIndex = z.IndexOf(QStringLiteral("big.txt"));
        // Stops here on -1, since the index is used for reading below. Entry counts are not
        // compared because zip -r also stores the folder sub/ as an entry, while the Python
        // scripts do not.
        ASSERT_GE(bigIndex, 0) << z.FileNames().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(z.FileNames().contains(QStringLiteral("sub/Ünïcödé.txt")))
            << z.FileNames().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(readEntry(z, QStringLiteral("sub/Ünïcödé.txt")), QByteArray("unicode name\n"));
        EXPECT_EQ(readEntry(z, QStringLiteral("tiny.txt")), QByteArray("x"));
        // Streamed in small portions, as a caller reads a large member.
        std::unique_ptr<TZipEntryStream> s;
        // Receives the entry's local header, which the call hands out together with the stream.
        TZipHeader local;
        z.Read(bigIndex, s, local);
        QByteArray got;
        char chunk[4096];
        // read returns 0 at the end and -1 on an error. Both end the loop, so Failed has to be
        // asked afterwards to tell them apart.
        for (qint64 n; (n = s->read(chunk, sizeof chunk)) > 0;)
            got.append(chunk, n);
        EXPECT_FALSE(s->Failed()) << s->errorString().toStdString();
        EXPECT_EQ(got, big);
        const QString out = NewTempFolder(QStringLiteral("zipo"));
        z.ExtractAll(out);
        EXPECT_EQ(ReadFile(out + QStringLiteral("/sub/Ünïcödé.txt")), QByteArray("unicode name\n"));
    }
}

// Python's zipfile writes the methods this program does not read, and entries that
// share a name.
TEST(ZipFile, UnreadableMethodsAreNamedAndSharedNamesReadByTheirOwnRecords)
{
    const QString dir = NewTempFolder(QStringLiteral("zipm"));
    const QString path = dir + QStringLiteral("/methods.zip");
    // zipfile warns when a name is added twice; the filter keeps that quiet, because the shared
    // names are intended here.
    const TToolResult made = RunPython(QStringLiteral("import sys, zipfile, warnings\n"
                                                      "warnings.simplefilter('ignore')\n"
                                                      "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                                      "    z.writestr('plain.txt', b'plain')\n"
                                                      "    z.writestr('b.txt', b'b' * 100, zipfile.ZIP_BZIP2)\n"
                                                      "    z.writestr('l.txt', b'l' * 100, zipfile.ZIP_LZMA)\n"
                                                      "    z.writestr('twice.txt', b'first')\n"
                                                      "    z.writestr('TWICE.txt', b'second')\n"
                                                      "    z.writestr('twice.txt', b'third', zipfile.ZIP_DEFLATED)\n"),
                                       {path});
    ASSERT_EQ(made.ExitCode, 0) << made.Output.toStdString();
    TZipFile z;
    z.Open(path, zmRead);
    const struct {
        const char* name;
        const char* method;
    } unreadable[] = {{"b.txt", "BZIP2 (method 12)"}, {"l.txt", "LZMA (method 14)"}};
    // Reading and extracting must fail with the same message, which gives both the entry and the
    // method's name and number.
    for (const auto& c : unreadable) {
        const QString expected =
            QStringLiteral("The zip file entry \"%1\" is compressed with a method this program cannot read: %2")
                .arg(QLatin1String(c.name), QLatin1String(c.method));
        expectZipError([&] { readEntry(z, QLatin1String(c.name)); }, expected);
        expectZipError([&] { z.Extract(QLatin1String(c.name), dir); }, expected);
        // The refusal must not leave an empty or partial target file behind.
        EXPECT_FALSE(QFileInfo::exists(dir + QLatin1Char('/') + QLatin1String(c.name)));
    }
    EXPECT_EQ(readEntry(z, QStringLiteral("plain.txt")), QByteArray("plain"));
    // A name finds its first entry (letter case ignored); each entry reads its own data.
    const int first = z.IndexOf(QStringLiteral("Twice.TXT"));
    // Three entries precede it, so the first of the shared names has index 3. The loop below
    // counts on from there through 4 and 5.
    ASSERT_EQ(first, 3);
    const QByteArray expected[] = {"first", "second", "third"};
    for (int i = 0; i < 3; ++i) {
        QByteArray b;
        // Reading by index must not go back through the name, which would return "first" three
        // times.
        z.Read(first + i, b);
        EXPECT_EQ(b, expected[i]);
    }
}

// The lookup by name follows the entries as they are added.
TEST(ZipFile, NameLookupFollowsAddedEntries)
{
    QByteArray archive;
    QBuffer buf(&archive);
    buf.open(QIODevice::ReadWrite);
    TZipFile z;
    z.Open(&buf, zmWrite);
    // This lookup comes before the first Add, so whatever the object keeps for finding names must
    // take in the entries added afterwards.
    EXPECT_EQ(z.IndexOf(QStringLiteral("a.txt")), -1);
    z.Add(QByteArray("1"), QStringLiteral("a.txt"), zcStored);
    EXPECT_EQ(z.IndexOf(QStringLiteral("A.TXT")), 0);
    z.Add(QByteArray("2"), QStringLiteral("b.txt"), zcDeflate);
    z.Add(QByteArray("3"), QStringLiteral("A.txt"), zcStored);
    // By now a.txt and A.txt share one folded name; b.txt between them must still be found at its
    // own index.
    EXPECT_EQ(z.IndexOf(QStringLiteral("b.TXT")), 1);
    EXPECT_EQ(z.IndexOf(QStringLiteral("a.txt")), 0);  // the first of the name
    z.Close();
    EXPECT_EQ(z.Mode(), zmClosed);
    buf.seek(0);
    // The same object is opened again, this time for reading, and its lookup must now follow the
    // directory read from the buffer.
    z.Open(&buf, zmRead);
    EXPECT_EQ(z.IndexOf(QStringLiteral("B.txt")), 1);
    EXPECT_EQ(z.IndexOf(QStringLiteral("c.txt")), -1);
    EXPECT_EQ(readEntry(z, QStringLiteral("b.txt")), QByteArray("2"));
}

TEST(ZipFile, DecodesEachEntryNameByItsOwnFlag)
{
    // One archive gets a UTF-8 name, one a name in code page 437, and the third receives both
    // entries as raw copies.
    QBuffer utf8Buf, oemBuf, mixedBuf;
    utf8Buf.open(QIODevice::ReadWrite);
    oemBuf.open(QIODevice::ReadWrite);
    mixedBuf.open(QIODevice::ReadWrite);
    {
        TZipFile a;
        a.Open(&utf8Buf, zmWrite);
        a.Add(QByteArray("a"), QStringLiteral("Łódź.txt"));
        a.Close();
        TZipFile b;
        b.Open(&oemBuf, zmWrite);
        // Has to come before the first Add: changing it in an archive that already has entries
        // raises.
        b.SetUTF8Support(false);
        b.Add(QByteArray("b"), QStringLiteral("Äpfel.txt"));
        b.Close();
    }
    // The letter p is not a hex digit, so the escape in the literal ends after 8E as intended.
    EXPECT_TRUE(oemBuf.data().contains("\x8Epfel.txt"));  // "Ä" is 0x8E in code page 437
    utf8Buf.seek(0);
    oemBuf.seek(0);
    TZipFile a, b, m;
    a.Open(&utf8Buf, zmRead);
    b.Open(&oemBuf, zmRead);
    m.Open(&mixedBuf, zmWrite);
    // Both sources are still open for reading here, as their entries are copied from them.
    m.AddFromZipFile(a, 0);
    m.AddFromZipFile(b, 0);
    m.Close();
    mixedBuf.seek(0);
    m.Open(&mixedBuf, zmRead);
    // With both kinds present the archive-wide property reads false, yet the first name must still
    // be decoded as UTF-8 because of its own flag.
    EXPECT_FALSE(m.UTF8Support());
    EXPECT_EQ(m.FileNames(), (QStringList{QStringLiteral("Łódź.txt"), QStringLiteral("Äpfel.txt")}));
    EXPECT_EQ(m.IndexOf(QStringLiteral("ÄPFEL.TXT")), 1);
    EXPECT_EQ(m.IndexOf(QStringLiteral("äPFEL.TXT")), -1);  // letter case is folded for ASCII only
}

TEST(ZipFile, RawCopyKeepsCompressedBytesAndDropsTheComment)
{
    const QString dir = NewTempFolder(QStringLiteral("zipc"));
    const QString srcZip = dir + QStringLiteral("/src.zip");
    const QString dstZip = dir + QStringLiteral("/dst.zip");
    {
        TZipFile z;
        z.Open(srcZip, zmWrite);
        z.Add(textBytes(1000), QStringLiteral("a.txt"));
        z.SetFileComment(0, QStringLiteral("dropped"));
        z.Close();
    }
    // src stays open after dst is closed, because its directory supplies the expected values
    // further down.
    TZipFile src, dst;
    src.Open(srcZip, zmRead);
    dst.Open(dstZip, zmWrite);
    dst.AddFromZipFile(src, 0);
    dst.AddFromZipFile(src, 5);  // not an entry: nothing happens
    dst.Close();
    expectOutsideToolsAccept(dstZip, 1);
    TZipFile z;
    z.Open(dstZip, zmRead);
    const TZipHeader a = src.FileInfo(0);
    const TZipHeader b = z.FileInfo(0);
    // Equal CRC and compressed size, together with the date and attributes, show that the entry's
    // description was carried over; reading the entry at the end checks the bytes themselves.
    EXPECT_EQ(b.CRC32, a.CRC32);
    EXPECT_EQ(b.CompressedSize, a.CompressedSize);
    EXPECT_EQ(b.ModifiedDateTime, a.ModifiedDateTime);
    EXPECT_EQ(b.ExternalAttributes, a.ExternalAttributes);
    EXPECT_TRUE(b.FileComment.isEmpty());
    EXPECT_EQ(readEntry(z, QStringLiteral("a.txt")), textBytes(1000));
}

TEST(ZipFile, ReadWriteModeAppendsAndRewritesTheDirectory)
{
    const QString dir = NewTempFolder(QStringLiteral("ziprw"));
    const QString path = dir + QStringLiteral("/rw.zip");
    {
        TZipFile z;
        z.Open(path, zmWrite);
        z.Add(QByteArray("one"), QStringLiteral("1.txt"));
        // A long comment makes the first archive longer than the second: the new entry adds far
        // less than the 2995 characters the comment loses later.
        z.SetComment(QString(3000, QLatin1Char('c')));
        z.Close();
    }
    {
        TZipFile z;
        z.Open(path, zmReadWrite);
        z.Add(QByteArray("two"), QStringLiteral("2.txt"));
        z.SetComment(QStringLiteral("short"));  // the file gets shorter: the old end must not survive
        z.Close();
    }
    // Outside readers search for the end record from the back of the file, so leftovers of the
    // longer old ending would mislead them.
    expectOutsideToolsAccept(path, 2);
    TZipFile z;
    z.Open(path, zmRead);
    EXPECT_EQ(z.Comment(), QStringLiteral("short"));
    EXPECT_EQ(readEntry(z, QStringLiteral("1.txt")), QByteArray("one"));
    EXPECT_EQ(readEntry(z, QStringLiteral("2.txt")), QByteArray("two"));

    QBuffer empty;
    empty.open(QIODevice::ReadWrite);
    TZipFile e;
    // Read-write mode takes an empty stream, while plain read mode raises on one, as
    // ModesAndArgumentsAreChecked shows.
    e.Open(&empty, zmReadWrite);  // an empty stream is an archive without entries
    EXPECT_EQ(e.FileCount(), 0);
}

TEST(ZipFile, LongCommentsAreCutAndStillFound)
{
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    TZipFile z;
    z.Open(&buf, zmWrite);
    z.Add(QByteArray("x"), QStringLiteral("x"));
    z.SetComment(QString(70000, QLatin1Char('k')));
    z.Close();
    buf.seek(0);
    z.Open(&buf, zmRead);
    // The format keeps the comment length in 16 bits, so 70000 characters are cut to 65535. The
    // end record then starts 65535 + 22 bytes before the end, the farthest back that a reader has
    // to look.
    EXPECT_EQ(z.Comment().size(), 65535);
    EXPECT_EQ(readEntry(z, QStringLiteral("x")), QByteArray("x"));
}

TEST(ZipFile, DamagedArchivesRaiseAndWriteNothing)
{
    const QString dir = NewTempFolder(QStringLiteral("zipd"));
    const QString good = dir + QStringLiteral("/good.zip");
    const QByteArray payload = textBytes(2000);
    {
        TZipFile z;
        z.Open(good, zmWrite);
        z.Add(payload, QStringLiteral("stored.txt"), zcStored);
        z.Add(payload, QStringLiteral("deflated.txt"), zcDeflate);
        z.Close();
    }
    // An undamaged reading supplies the header offsets from which the positions to damage are
    // worked out.
    TZipFile probe;
    probe.Open(good, zmRead);
    const TZipHeader stored = probe.FileInfo(0);
    const TZipHeader deflated = probe.FileInfo(1);
    probe.Close();
    // A local header has 30 fixed bytes followed by the name. These names are plain ASCII, so
    // their length in characters is also their length in bytes.
    const qint64 storedData = qint64(stored.LocalHeaderOffset) + 30 + stored.FileName.size();
    const qint64 deflatedData = qint64(deflated.LocalHeaderOffset) + 30 + deflated.FileName.size();
    const qint64 size = QFileInfo(good).size();
    // Counted back from the end: the 22-byte end record without a comment, then two central
    // headers of 46 bytes, each with its name.
    const qint64 centralDir = size - 22 - 2 * 46 - stored.FileName.size() - deflated.FileName.size();

    struct TCase {
        const char* what;
        qint64 pos;
        QString entry;
        QString message;  // empty: the message names the damage in the entry
    };
    // In a central header the CRC starts at byte 16 and the uncompressed size at byte 24. The
    // second header begins 46 bytes plus the first name's length after the first one.
    const QList<TCase> cases{
        {"a flipped byte in stored data", storedData + 100, QStringLiteral("stored.txt"), {}},
        {"a flipped byte in deflated data", deflatedData + 50, QStringLiteral("deflated.txt"), {}},
        {"a flipped bit in the central CRC", centralDir + 16, QStringLiteral("stored.txt"), {}},
        {"a wrong uncompressed size", centralDir + 46 + stored.FileName.size() + 24, QStringLiteral("deflated.txt"),
         {}},
        {"a broken local header", qint64(deflated.LocalHeaderOffset), QStringLiteral("deflated.txt"),
         QStringLiteral("Invalid Zip Local Header signature")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString bad = dir + QStringLiteral("/bad.zip");
        // QFile::copy does not overwrite an existing file, and each case needs a fresh copy so
        // that damage does not add up.
        QFile::remove(bad);
        ASSERT_TRUE(QFile::copy(good, bad));
        // 0x10 has a single bit set, so this is the smallest possible damage.
        patchByte(bad, c.pos, 0x10);
        const QString out = NewTempFolder(QStringLiteral("zipdx"));
        TZipFile z;
        // Opening still succeeds, because these changes leave the directory's structure readable;
        // the damage must show when the entry is read.
        z.Open(bad, zmRead);
        QByteArray bytes;
        try {
            z.Read(c.entry, bytes);
            ADD_FAILURE() << "read did not raise";
        } catch (const EZipException& e) {
            // For damaged contents just the start of the message is fixed, up to the entry's name;
            // what follows depends on the kind of damage.
            if (c.message.isEmpty())
                EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Damaged zip file entry \"") + c.entry))
                    << e.what();
            else
                EXPECT_EQ(e.Message(), c.message);
        }
        EXPECT_THROW(z.Extract(c.entry, out), EZipException);
        // Hidden files are listed too, so a temporary file left by the failed extraction would
        // also be noticed.
        EXPECT_TRUE(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
            << QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(' ').toStdString();
    }

    // Broken directories fail at open.
    const QByteArray whole = ReadFile(good);
    // The first cut leaves 12 of the end record's 22 bytes. The second case keeps the length but
    // overwrites the first central signature. The third ends 40 bytes into a 46-byte central
    // header and so has no end record at all.
    const QList<std::pair<QByteArray, QString>> opens{
        {whole.left(whole.size() - 10), QStringLiteral("Error reading zip file")},
        {whole.left(centralDir) + "XXXX" + whole.mid(centralDir + 4),
         QStringLiteral("Invalid Zip Central Header signature")},
        {whole.left(centralDir + 40), QStringLiteral("Error reading zip file")},
    };
    for (const auto& [bytes, message] : opens) {
        // QBuffer wants a modifiable array, which the list's constant element is not. The copy is
        // declared before the buffer so that it outlives it.
        QByteArray copy = bytes;
        QBuffer buf(&copy);
        buf.open(QIODevice::ReadOnly);
        TZipFile z;
        expectZipError([&] { z.Open(&buf, zmRead); }, message);
        // A failed Open must not leave the object half open.
        EXPECT_EQ(z.Mode(), zmClosed);
    }
    QByteArray cut = whole.left(whole.size() - 10);
    QBuffer cutBuf(&cut);
    cutBuf.open(QIODevice::ReadOnly);
    EXPECT_FALSE(TZipFile::IsValidStream(&cutBuf));
    EXPECT_TRUE(TZipFile::IsValid(good));
    EXPECT_FALSE(TZipFile::IsValid(dir + QStringLiteral("/missing.zip")));
}

TEST(ZipFile, RefusesEntryNamesOutsideTheTargetFolder)
{
    const QString dir = NewTempFolder(QStringLiteral("zipn"));
    const QString path = dir + QStringLiteral("/evil.zip");
    // In turn: a step to the parent, an absolute path, a path that climbs one level above where it
    // began, the same with backslashes, and a drive letter.
    const QStringList evil{QStringLiteral("../evil.txt"), QStringLiteral("/abs.txt"), QStringLiteral("a/../../x.txt"),
                           QStringLiteral("a\\..\\..\\y.txt"), QStringLiteral("C:/z.txt")};
    {
        TZipFile z;
        z.Open(path, zmWrite);
        // Writing accepts these names as they are; the refusal tested here belongs to extraction.
        for (const QString& n : evil)
            z.Add(QByteArray("bad"), n);
        z.Add(QByteArray("ok"), QStringLiteral("fine/ok.txt"));
        z.Add(QByteArray(), QStringLiteral("folder/"));
        z.Close();
    }
    const QString target = NewTempFolder(QStringLiteral("zipnt"));
    TZipFile z;
    z.Open(path, zmRead);
    for (int i = 0; i < evil.size(); ++i) {
        SCOPED_TRACE(evil[i].toStdString());
        // The target lies two folders down, so a file that escaped by one or two levels would
        // still land below target, where the search further down finds it.
        EXPECT_THROW(z.Extract(i, target + QStringLiteral("/a/b")), EZipException);
    }
    z.Extract(QStringLiteral("fine/ok.txt"), target + QStringLiteral("/a/b"));
    // A name that ends in a slash stands for a folder, so a directory is created and not an empty
    // file.
    z.Extract(QStringLiteral("folder/"), target + QStringLiteral("/a/b"));
    EXPECT_EQ(ReadFile(target + QStringLiteral("/a/b/fine/ok.txt")), QByteArray("ok"));
    EXPECT_TRUE(QFileInfo(target + QStringLiteral("/a/b/folder")).isDir());
    // Collects the files of both temporary folders, because an entry might have been written
    // beside the archive as well as near the target.
    QStringList all;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        all << it.next();
    QDirIterator it2(target, QDir::Files, QDirIterator::Subdirectories);
    while (it2.hasNext())
        all << it2.next();
    EXPECT_EQ(all.size(), 2) << all.join(' ').toStdString();  // evil.zip and ok.txt
    // Without subfolders only the last component counts.
    z.Extract(QStringLiteral("fine/ok.txt"), target, false);
    EXPECT_TRUE(QFileInfo(target + QStringLiteral("/ok.txt")).isFile());
}

TEST(ZipFile, MoreThan65535EntriesGiveAZip64Directory)
{
    const QString dir = NewTempFolder(QStringLiteral("zip64n"));
    const QString path = dir + QStringLiteral("/many.zip");
    // The ordinary end record counts entries in 16 bits, so 70000 does not fit and the Zip64
    // records have to carry the number.
    constexpr int count = 70000;
    {
        TZipFile z;
        z.Open(path, zmWrite);
        for (int i = 0; i < count; ++i)
            z.Add(QByteArray::number(i), QStringLiteral("f%1").arg(i), zcStored);
        z.Close();
    }
    // Without a comment the file ends in the 56-byte Zip64 end record, its 20-byte locator and the
    // 22-byte ordinary end record, so the tail begins with the first of these.
    const QByteArray tail = ReadFile(path).right(22 + 20 + 56);
    EXPECT_TRUE(tail.startsWith("PK\x06\x06"));
    expectOutsideToolsAccept(path, count);
    TZipFile z;
    z.Open(path, zmRead);
    ASSERT_EQ(z.FileCount(), count);
    // An index above 65535, which a count cut to 16 bits would never reach: 70000 would shrink to
    // 4464.
    EXPECT_EQ(readEntry(z, QStringLiteral("f69999")), QByteArray("69999"));
}

TEST(ZipFile, Zip64FieldsHoldOnlyTheMarkedValues)
{
    // Only the offset needs 64 bits: the block holds the offset alone.
    TZipHeader h;
    // Both sizes fit into 32 bits and must stay in their ordinary fields, without a place in the
    // Zip64 block.
    h.SetUncompressedSize(1000);
    h.SetCompressedSize(500);
    h.SetLocalHeaderOffset(0x123456789ull);
    EXPECT_EQ(h.UncompressedSize, 1000u);
    // All ones in the 32-bit field mark that the true value is in the extra field.
    EXPECT_EQ(h.LocalHeaderOffset, 0xFFFFFFFFull);
    // Block id 1 and length 8 as little-endian 16-bit numbers, then the offset with its lowest
    // byte first: 89 67 45 23 01 00 00 00.
    EXPECT_EQ(h.ExtraField.toHex(), QByteArray("010008008967452301000000"));
    EXPECT_EQ(h.GetLocalHeaderOffset(), 0x123456789ull);
    // A member above 4 GiB: both sizes and the offset, in this order.
    h.SetUncompressedSize(0x100000001ull);
    h.SetCompressedSize(0x0FFFFFFFFull);  // the marker value itself must go into the block
    EXPECT_EQ(h.CompressedSize, 0xFFFFFFFFu);
    // The length is now 0x18, 24 bytes for three values. Uncompressed size, compressed size and
    // offset keep this order whichever setter was called first.
    EXPECT_EQ(h.ExtraField.toHex(),
              QByteArray("01001800" "0100000001000000" "ffffffff00000000" "8967452301000000"));
    EXPECT_EQ(h.GetUncompressedSize(), 0x100000001ull);
    EXPECT_EQ(h.GetCompressedSize(), 0xFFFFFFFFull);
    // Back to small values: the block goes away, other blocks stay.
    h.ExtraField.prepend(QByteArray::fromHex("5554010000"));
    // The block put in front has a two-byte id, a length of 1 and one data byte, five bytes in
    // all. The setters have to find the Zip64 block behind it and take out that one alone.
    h.SetUncompressedSize(1);
    h.SetCompressedSize(1);
    h.SetLocalHeaderOffset(1);
    EXPECT_EQ(h.ExtraField.toHex(), QByteArray("5554010000"));
    // The length field has to follow what the setters removed, down to the five bytes of the other
    // block.
    EXPECT_EQ(h.ExtraFieldLength, 5);
    // The fixed 28-byte form keeps its places.
    TZipHeader f;
    // Only the offset is marked here, yet the 28-byte block has room for both sizes, the offset
    // and a disk number. Read as a packed list, its first eight bytes would give 0; the offset has
    // to come from byte 16, which gives 0x100000000.
    f.LocalHeaderOffset = 0xFFFFFFFF;
    f.ExtraField = QByteArray::fromHex("01001c00") + QByteArray(16, '\0') + QByteArray::fromHex("0000000001000000")
                   + QByteArray(4, '\0');
    EXPECT_EQ(f.GetLocalHeaderOffset(), 0x100000000ull);

    // Whether the local header reserves the Zip64 sizes before the data.
    struct TCase {
        // The length of the source in bytes, or -1 when it is not known beforehand.
        int64_t count;
        uint16_t method;
        bool zip64;
    };
    // A stored entry needs Zip64 from 0xFFFFFFFF on, as that value is itself the marker. Deflate
    // gets a margin: 4293967295 bytes already ask for it, while 4291918720 do not. The choice has
    // to be made before the data is written, when the packed size is not yet known.
    const TCase cases[] = {
        {0, zcDeflate, false},
        {-1, zcStored, true},  // a source of unknown length
        {0xFFFFFFFEll, zcStored, false},
        {0xFFFFFFFFll, zcStored, true},
        {0xFFFFFFFFll - 1000000, zcDeflate, true},  // incompressible data may grow past 4 GiB
        {0xFFF00000ll - 2000000, zcDeflate, false},
        {0x100000000ll * 3, zcDeflate, true},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TZipFile::LocalHeaderNeedsZip64(c.count, c.method), c.zip64) << c.count;
}

TEST(ZipFile, ArchivesBeyond4GiBAreReadAndWritten)
{
    // A sparse file: 4 GiB of hole, then an archive whose 32-bit offsets
    // hold only the low bits of the true positions.
    const QString dir = NewTempFolder(QStringLiteral("zip4g"));
    const QString path = dir + QStringLiteral("/big.zip");
    // The small archive is made in memory, where its first entry lies at offset 0, and is then
    // placed behind the hole without changing its records.
    QBuffer inner;
    inner.open(QIODevice::ReadWrite);
    {
        TZipFile z;
        z.Open(&inner, zmWrite);
        z.Add(textBytes(100), QStringLiteral("low.txt"));
        z.Close();
    }
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        if (!f.resize(qint64(0x100000000ll)))
            GTEST_SKIP() << "no sparse files here";
        // Resizing does not move the write position, so it is set to the end of the hole
        // explicitly.
        f.seek(qint64(0x100000000ll));
        f.write(inner.data());
    }
    {
        TZipFile z;
        z.Open(path, zmReadWrite);
        ASSERT_EQ(z.FileCount(), 1);
        EXPECT_EQ(readEntry(z, QStringLiteral("low.txt")), textBytes(100));
        // The record itself says 0. The reader has to find the missing 4 GiB from where the
        // directory really lies and correct the entry's offset with it.
        EXPECT_EQ(z.FileInfo(0).GetLocalHeaderOffset(), 0x100000000ull);
        z.Add(textBytes(50), QStringLiteral("high.txt"));  // written above 4 GiB: Zip64 offset and directory
        z.Close();
    }
    TZipFile z;
    z.Open(path, zmRead);
    ASSERT_EQ(z.FileCount(), 2);
    // The new entry starts above 4 GiB, so its 32-bit field holds the marker and the true offset
    // is in the extra field.
    EXPECT_EQ(z.FileInfo(1).LocalHeaderOffset, 0xFFFFFFFFull);
    EXPECT_EQ(readEntry(z, QStringLiteral("high.txt")), textBytes(50));
    EXPECT_EQ(readEntry(z, QStringLiteral("low.txt")), textBytes(100));
    z.Close();
    expectOutsideToolsAccept(path, 2);
}

TEST(ZipFile, ModesAndArgumentsAreChecked)
{
    TZipFile z;
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    // zmClosed describes a state and is not a mode to open with.
    expectZipError([&] { z.Open(&buf, zmClosed); }, QStringLiteral("Invalid argument"));
    // The buffer is still empty, so there is no end record to read.
    expectZipError([&] { z.Open(&buf, zmRead); }, QStringLiteral("Stream read error"));
    // Neither failed Open may have changed the state, so the next three calls each name the
    // condition they miss.
    expectZipError([&] { z.FileCount(); }, QStringLiteral("File must be open"));
    expectZipError([&] { z.Add(QByteArray("x"), QStringLiteral("x")); }, QStringLiteral("File must be open for writing"));
    expectZipError([&] { z.ExtractAll(QStringLiteral("/nowhere")); }, QStringLiteral("File must be open for reading"));
    z.Open(&buf, zmWrite);
    expectZipError([&] { z.Add(QByteArray("x"), QString()); }, QStringLiteral("File name must not be empty"));
    expectZipError([&] { z.Add(QByteArray("x"), QStringLiteral("x"), zcBZIP2); },
                   QStringLiteral("Support for compression method not registered: BZIP2"));
    z.Add(QByteArray("x"), QStringLiteral("x"));
    // One entry is enough to lock the setting, since names already written would no longer match
    // it. Setting the value it already has stays allowed.
    expectZipError([&] { z.SetUTF8Support(false); }, QStringLiteral("Zip file must be empty"));
    z.SetUTF8Support(true);  // no change: nothing happens
    // zmWrite gives no read access, not even to an entry just added through the same object.
    expectZipError([&] { QByteArray b; z.Read(0, b); }, QStringLiteral("File must be open for reading"));
    z.Close();
    buf.seek(0);
    z.Open(&buf, zmRead);
    expectZipError([&] { QByteArray b; z.Read(QStringLiteral("nope"), b); },
                   QStringLiteral("The specified file was not found"));
    // One past the only entry. The two refused Add calls above must therefore not have left
    // entries behind.
    expectZipError([&] { z.PositionStream(1); }, QStringLiteral("The specified file was not found"));
    expectZipError([&] { z.SetComment(QStringLiteral("c")); }, QStringLiteral("File must be open for writing"));
    EXPECT_THROW(z.FileName(3), Exception);
    // The object still has the buffer open at this point. The failed Open must leave it closed and
    // not fall back to the earlier archive.
    EXPECT_THROW(z.Open(QStringLiteral("/no/such/folder/a.zip"), zmRead), EInOutError);
    EXPECT_EQ(z.Mode(), zmClosed);
}

TEST(ZipFile, MsDosDateTime)
{
    const QDateTime t(QDate(2023, 7, 14), QTime(13, 45, 31), Qt::LocalTime);
    const uint32_t v = DateTimeToZipDateTime(t);
    // From the top bits down: years since 1980, month, day, hour, minute and half the seconds. 31
    // seconds become 15, which reads back as 30.
    EXPECT_EQ(v, uint32_t(((2023 - 1980) << 25) | (7 << 21) | (14 << 16) | (13 << 11) | (45 << 5) | 15));
    EXPECT_EQ(ZipDateTimeToDateTime(v), QDateTime(QDate(2023, 7, 14), QTime(13, 45, 30), Qt::LocalTime));
    // Seven bits for the year reach from 1980 to 1980 + 127 = 2107. A date outside that range
    // gives 0, which reads back as an invalid date.
    EXPECT_EQ(DateTimeToZipDateTime(QDateTime(QDate(1979, 12, 31), QTime(23, 59), Qt::LocalTime)), 0u);
    EXPECT_EQ(DateTimeToZipDateTime(QDateTime(QDate(2108, 1, 1), QTime(0, 0), Qt::LocalTime)), 0u);
    EXPECT_NE(DateTimeToZipDateTime(QDateTime(QDate(2107, 12, 31), QTime(23, 59, 58), Qt::LocalTime)), 0u);
    EXPECT_FALSE(ZipDateTimeToDateTime(0).isValid());                         // month 0
    EXPECT_FALSE(ZipDateTimeToDateTime((13u << 21) | (1u << 16)).isValid());  // month 13
    // The seconds field holds 30, which doubles to 60 and is no valid second.
    EXPECT_FALSE(ZipDateTimeToDateTime((1u << 21) | (1u << 16) | 30u).isValid());  // 60 seconds

    // A file dated before 1980 is stored without a date.
    const QString dir = NewTempFolder(QStringLiteral("zipdt"));
    const QString old = dir + QStringLiteral("/old.txt");
    WriteFile(old, "old");
    {
        // The inner block closes the file once the time is set, before Add opens it and reads its
        // date.
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(QDateTime(QDate(1975, 1, 1), QTime(12, 0), Qt::LocalTime), QFileDevice::FileModificationTime);
    }
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    TZipFile z;
    z.Open(&buf, zmWrite);
    z.Add(old);
    z.Close();
    buf.seek(0);
    z.Open(&buf, zmRead);
    EXPECT_EQ(z.FileInfo(0).ModifiedDateTime, 0u);
}

TEST(ZipFile, DirectoryContentsAndProgress)
{
    const QString dir = NewTempFolder(QStringLiteral("zipdir"));
    QDir().mkpath(dir + QStringLiteral("/src/a/b"));
    WriteFile(dir + QStringLiteral("/src/top.txt"), textBytes(300));
    WriteFile(dir + QStringLiteral("/src/a/b/deep.txt"), "deep");
    // The hidden file belongs to the contents as well, so three entries are expected below.
    WriteFile(dir + QStringLiteral("/src/.hidden"), "h");
    // The archive lies beside src and not in it, so it cannot become an entry of itself.
    const QString path = dir + QStringLiteral("/dir.zip");
    WriteFile(path, "not a zip");  // replaced
    int events = 0;
    TZipFile::ZipDirectoryContents(path, dir + QStringLiteral("/src"), zcDeflate,
                                   [&](TZipFile*, const QString&, const TZipHeader&, int64_t) { ++events; });
    // A lower bound, because progress may be reported more than once for a file.
    EXPECT_GE(events, 3);
    expectOutsideToolsAccept(path, 3);
    const QString out = NewTempFolder(QStringLiteral("zipdirx"));
    QStringList extracted;
    TZipFile::ExtractZipFile(path, out, [&](TZipFile*, const QString& f, const TZipHeader&, int64_t) { extracted << f; });
    EXPECT_EQ(ReadFile(out + QStringLiteral("/a/b/deep.txt")), QByteArray("deep"));
    // During extraction the callback is given the full path of the target file and not the entry's
    // name.
    EXPECT_TRUE(extracted.contains(out + QStringLiteral("/top.txt"))) << extracted.join(' ').toStdString();
}

// The CRC the entries are written and checked with is zlib's: every length around the
// folded blocks' steps (4 blocks, one more, 15 bytes of tail), at every alignment, from
// any running value, and over a buffer given in slices.
TEST(ZipFile, CrcIsZlibsForEveryLengthAlignmentAndRunningValue)
{
    QRandomGenerator rng(7);
    // The 16 spare bytes leave room for the shifted starting positions used below, such as 3 +
    // 70000.
    std::vector<uint8_t> bytes(70000 + 16);
    for (uint8_t& b : bytes) b = uint8_t(rng.generate());
    // crc32_z takes its length as size_t and, like ZipCrc32, carries on from the running value it
    // is given.
    auto zlib = [](uint32_t Crc, const uint8_t* P, size_t N) {
        return uint32_t(crc32_z(Crc, reinterpret_cast<const Bytef*>(P), N));
    };
    // Sixteen offsets, 201 lengths and three running values make 9648 comparisons. The first
    // mismatch stops the test and prints its offset, length and value.
    for (size_t offset = 0; offset < 16; ++offset)
        for (size_t n = 0; n <= 200; ++n)
            for (uint32_t crc : {0u, 0xFFFFFFFFu, 0x12345678u})
                ASSERT_EQ(ZipCrc32(crc, bytes.data() + offset, n), zlib(crc, bytes.data() + offset, n))
                    << offset << " " << n << " " << crc;
    // Lengths just below, at and above a round size, and one that leaves 63 bytes over after
    // 65536.
    for (size_t n : {1023u, 1024u, 1025u, 65536u + 63u, 70000u})
        EXPECT_EQ(ZipCrc32(0, bytes.data() + 3, n), zlib(0, bytes.data() + 3, n)) << n;
    // In slices as a stream reads them: the running value carries on.
    uint32_t slices = 0;
    for (size_t at = 0, k = 0; at < 70000; ++k) {
        // The slice lengths vary: 1, 998, 1995, 2992 and so on, wrapping at 5000. The minimum
        // keeps the last slice from running past byte 70000.
        const size_t n = std::min<size_t>(70000 - at, 1 + (k * 997) % 5000);
        slices = ZipCrc32(slices, bytes.data() + at, n);
        at += n;
    }
    EXPECT_EQ(slices, zlib(0, bytes.data(), 70000));
    // Zeros leave a CRC register that starts at zero unchanged, so this input would reveal a
    // missing inversion at the start.
    const uint8_t zeros[256] = {};
    EXPECT_EQ(ZipCrc32(0, zeros, sizeof zeros), zlib(0, zeros, sizeof zeros));
}
