/*
 * Checks how the text reader recognises, decodes and splits files, and how it reads members of zip
 * archives, along with the zip helpers themselves. Most tests write small files into a new
 * temporary folder, open one with FROpenFile, fetch lines with FRReadFile and end with
 * FRCloseFile; readAll does these three steps in one call. A refused file shows up as a false
 * result with a message text, which may be empty. The fixture registers the dialog service,
 * because one form of FROpenFile shows its message there, and the headless dialogs record it.
 */
#include "foundation/QELFileUtils.h"
#include "foundation/QELTextFileReader.h"
#include "foundation/QELZip.h"
#include "foundation/QELDialogsImpl.h"
#include "foundation/axsDialogs.h"
#include "foundation/axsRememberAnswer.h"
#include "tests/foundation/SettingsFixture.h"
#include "tests/foundation/ZipTestSupport.h"

#include <QtCore/QFileInfo>

using namespace kx;
using namespace kx::test;

namespace {

// The last line gets a line end too, so the text never stops in the middle of a line.
QByteArray numberedLines(int n, const char* eol = "\n")
{
    QByteArray b;
    for (int i = 1; i <= n; ++i)
        b += "line " + QByteArray::number(i) + eol;
    return b;
}

// ASCII text as UTF-16 little-endian without byte-order mark, exactly `bytes` long.
QByteArray utf16Ascii(int bytes)
{
    QByteArray text;
    int i = 0;
    // Each character takes two bytes, so half of bytes is the number of characters needed. For
    // 20000 the text is cut to 9999 characters and a line feed makes it 10000. The last row may be
    // cut short, and bytes must be even.
    while (text.size() < bytes / 2) {
        text += "row " + QByteArray::number(i++) + "\n";
    }
    text.truncate(bytes / 2 - 1);
    text += "\n";
    QByteArray out;
    for (char c : text) {
        // Low byte first, then a zero high byte, which is right only for ASCII.
        out += c;
        out += '\0';
    }
    return out;
}

// The showing forms need the dialog service.
class TextFileReader : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // The base set-up has to come first, as Reg is handed on from here.
        SetQELVerReg(Reg.get());
        RegisterRememberAnswer();
        RegisterQELDialogsImpl();
        // The record of requests is shared by all tests, so it starts empty for each.
        THeadlessDialogs::Clear();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp. The settings pointer goes last, so that it doesn't
        // outlast the fixture that owns Reg.
        UnregisterQELDialogsImpl();
        UnregisterRememberAnswer();
        THeadlessDialogs::Clear();
        SetQELVerReg(nullptr);
    }
};

// Reads all lines of a file; a failed open gives an empty list. The caller's err is overwritten in
// either case, with an empty text if there was no message.
QStringList readAll(const QString& name, QString* err = nullptr)
{
    TQELTextFileReader r;
    QString msg;
    QStringList sl;
    if (r.FROpenFile(name, msg))
        r.FRReadFile(sl, -1, false);
    r.FRCloseFile();
    if (err)
        *err = msg;
    return sl;
}

}  // namespace

TEST_F(TextFileReader, ReadsPlainFilesInPortions)
{
    const QString dir = NewTempFolder(QStringLiteral("tr"));
    const QString path = dir + QStringLiteral("/ten.txt");
    WriteFile(path, numberedLines(10, "\r\n"));
    TQELTextFileReader r;
    QString msg;
    ASSERT_TRUE(r.FROpenFile(path, msg)) << msg.toStdString();
    QStringList sl;
    r.FRReadFile(sl, 3, false);
    EXPECT_EQ(sl, (QStringList{"line 1", "line 2", "line 3"}));
    // Each read replaces the list and goes on where the last one stopped.
    r.FRReadFile(sl, 3, false);
    EXPECT_EQ(sl, (QStringList{"line 4", "line 5", "line 6"}));
    r.FRReadFile(sl, -1, false);
    EXPECT_EQ(sl.size(), 4);
    EXPECT_EQ(sl.last(), QStringLiteral("line 10"));
    r.FRCloseFile();
    r.FRReadFile(sl, -1, false);  // closed: nothing happens
    EXPECT_EQ(sl.size(), 4);

    // Quotes, a lone carriage return, UTF-8 and Windows-1252 lines.
    WriteFile(path, QByteArray("\"a\";\"b\"\nx\ry\nGr\xC3\xBC\xC3\x9F" "e\nGr\xFC\xDF" "e\n") + numberedLines(10));
    TQELTextFileReader q;
    // This form opens the file itself, and true removes the quotes.
    q.FRReadFile(path, sl, true);
    // The lone carriage return is dropped without splitting its line. The two German lines hold
    // the same word, once as UTF-8 and once as Windows-1252, so one file may mix both encodings.
    EXPECT_EQ(sl.mid(0, 4), (QStringList{"a;b", "xy", "Grüße", "Grüße"}));
    // The four special lines plus ten numbered ones.
    EXPECT_EQ(sl.size(), 14);
}

TEST_F(TextFileReader, BinaryAndControlCharacterTests)
{
    const QString dir = NewTempFolder(QStringLiteral("trb"));
    struct TCase {
        const char* what;
        QString name;
        QByteArray data;
        bool opens;
        QString message;  // %1 is the file name
    };
    // Each Cyrillic letter takes two bytes, both outside ASCII, so this valid text still counts as
    // binary.
    QByteArray cyrillic;
    for (int i = 0; i < 200; ++i)
        cyrillic += "Привет мир, это текст\n";
    QByteArray binary(5000, '\x01');
    // Every third byte lies between 0x90 and 0xC1, the rest are 0x01. Index 10 is no multiple of
    // 3, so the line feed set below stays clear of the high bytes.
    for (int i = 0; i < binary.size(); i += 3)
        binary[i] = char(0x90 + i % 50);
    binary[10] = '\n';
    const QString binaryMsg = QStringLiteral("%1 detected as a binary file. Please convert to a text-format.");
    // The two UTF-16 cases differ by a single character, which pins the size from which such text
    // is accepted. The two binary cases share their data, so only the extension decides between
    // them.
    const QList<TCase> cases{
        {"UTF-16 without mark, 20,000 bytes", "u16.txt", utf16Ascii(20000), true, {}},
        {"UTF-16 without mark, 19,998 bytes", "u16short.txt", utf16Ascii(19998), false, binaryMsg},
        {"mostly Cyrillic UTF-8", "cyr.txt", cyrillic, false, binaryMsg},
        {"binary data", "data.bin", binary, false, binaryMsg},
        {"binary data of the exempt extension", "data.rwd", binary, true, {}},
        {"first byte 0xFE skips the test", "fe.txt", QByteArray("\xFE\x01\x02\x03\x04"), true, {}},
        {"carriage returns only", "cr.txt", QByteArray("a;b\rc;d\r"), false,
         QStringLiteral("Invalid control character format in file: %1. Please open the file in e.g. Excel and "
                        "save it as \"Text (tab delimited)\"")},
        {"empty file", "empty.txt", QByteArray(), false, QStringLiteral("The file %1 is empty.")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir + QLatin1Char('/') + c.name;
        WriteFile(path, c.data);
        TQELTextFileReader r;
        QString msg;
        EXPECT_EQ(r.FROpenFile(path, msg), c.opens);
        // A file that opens must leave the message empty; a refusal names the full path.
        EXPECT_EQ(msg, c.message.isEmpty() ? QString() : c.message.arg(path));
        // Closing is allowed after a refused open too.
        r.FRCloseFile();
    }
    // The UTF-16 text reads as its ASCII lines.
    const QStringList u16 = readAll(dir + QStringLiteral("/u16.txt"));
    // Stops the test here if the text is too short, before the list is indexed.
    ASSERT_GT(u16.size(), 100);
    EXPECT_EQ(u16[0], QStringLiteral("row 0"));
    EXPECT_EQ(u16[1], QStringLiteral("row 1"));

    // A missing file: false without a message.
    QString err;
    EXPECT_TRUE(readAll(dir + QStringLiteral("/missing.txt"), &err).isEmpty());
    EXPECT_TRUE(err.isEmpty());
}

TEST_F(TextFileReader, TextsWithAByteOrderMarkAreDecoded)
{
    const QString dir = NewTempFolder(QStringLiteral("trbom"));
    // The two lines end differently, so both kinds of line end are tried in each encoding.
    const QString text = QStringLiteral("erste Zeile mit etwas mehr Text\r\nzweite Zeile äöü\n");
    QByteArray le("\xFF\xFE"), be("\xFE\xFF");
    // Both files get the same units with their bytes swapped: ä, 0x00E4, becomes E4 00 in le and
    // 00 E4 in be.
    for (QChar ch : text) {
        le += char(ch.unicode() & 0xFF);
        le += char(ch.unicode() >> 8);
        be += char(ch.unicode() >> 8);
        be += char(ch.unicode() & 0xFF);
    }
    const QStringList expected{QStringLiteral("erste Zeile mit etwas mehr Text"), QStringLiteral("zweite Zeile äöü")};
    WriteFile(dir + QStringLiteral("/le.txt"), le);
    WriteFile(dir + QStringLiteral("/be.txt"), be);
    WriteFile(dir + QStringLiteral("/u8.txt"), QByteArray("\xEF\xBB\xBF") + text.toUtf8() + numberedLines(5));
    EXPECT_EQ(readAll(dir + QStringLiteral("/le.txt")), expected);
    EXPECT_EQ(readAll(dir + QStringLiteral("/be.txt")), expected);
    EXPECT_EQ(readAll(dir + QStringLiteral("/u8.txt")).mid(0, 2), expected);  // the mark is not part of the text
    // In portions, too.
    TQELTextFileReader r;
    QString msg;
    ASSERT_TRUE(r.FROpenFile(dir + QStringLiteral("/le.txt"), msg));
    QStringList sl;
    // Single-line reads show that the place in the decoded text is kept between calls.
    r.FRReadFile(sl, 1, false);
    EXPECT_EQ(sl, QStringList{expected[0]});
    r.FRReadFile(sl, 1, false);
    EXPECT_EQ(sl, QStringList{expected[1]});
    r.FRCloseFile();
}

TEST_F(TextFileReader, ReadsArchiveMembersIntoItsOwnFolder)
{
    const QString dir = NewTempFolder(QStringLiteral("trz"));
    const QString a = dir + QStringLiteral("/a.zip");
    const QString b = dir + QStringLiteral("/b.mesores");
    {
        TZipFile z;
        z.Open(a, zmWrite);
        // The order matters: the archive named without a member is later expected to give this
        // entry.
        z.Add(numberedLines(3), QStringLiteral("first.txt"));
        z.Add(QByteArray("from a\n"), QStringLiteral("sub/member.txt"));
        z.Close();
        z.Open(b, zmWrite);
        z.Add(QByteArray("from b\n"), QStringLiteral("sub/member.txt"));
        z.Close();
    }
    // Two readers hold members of the same name at once.
    TQELTextFileReader ra, rb;
    QString msg;
    ASSERT_TRUE(ra.FROpenFile(a + QStringLiteral(">sub/member.txt"), msg)) << msg.toStdString();
    // The part after the > names the member, and its case is ignored. The .mesores file is opened
    // as a zip archive as well.
    ASSERT_TRUE(rb.FROpenFile(b + QStringLiteral(">SUB/Member.TXT"), msg)) << msg.toStdString();
    // With one shared name the second extraction would overwrite the first reader's file.
    EXPECT_NE(ra.TempfileName(), rb.TempfileName());
    EXPECT_TRUE(ra.TempfileName().startsWith(GetTempDirectory()));
    QStringList sa, sb;
    ra.FRReadFile(sa, -1, false);
    rb.FRReadFile(sb, -1, false);
    EXPECT_EQ(sa, QStringList{QStringLiteral("from a")});
    EXPECT_EQ(sb, QStringList{QStringLiteral("from b")});
    // Kept before closing, to check afterwards that the extracted file is gone while the other
    // reader's remains.
    const QString extracted = ra.TempfileName();
    ra.FRCloseFile();
    EXPECT_FALSE(QFileInfo::exists(extracted));
    EXPECT_TRUE(QFileInfo::exists(rb.TempfileName()));
    rb.FRCloseFile();

    // The archive named alone (any case of letters) reads its first member.
    QFile::copy(a, dir + QStringLiteral("/UPPER.ZIP"));
    EXPECT_EQ(readAll(dir + QStringLiteral("/UPPER.ZIP")), (QStringList{"line 1", "line 2", "line 3"}));

    // Nothing to open, and no message.
    for (const QString& name : {a + QStringLiteral(">missing.txt"), a + QStringLiteral(">../first.txt"),
                                a + QStringLiteral(">/etc/passwd"), dir + QStringLiteral("/a.txt>first.txt")}) {
        // The x shows that readAll did write to err, so the empty text is a real result.
        QString err = QStringLiteral("x");
        EXPECT_TRUE(readAll(name, &err).isEmpty()) << name.toStdString();
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    }
    // A damaged archive reports the archive class's error.
    WriteFile(dir + QStringLiteral("/bad.zip"), "PK\x03\x04 not really");
    QString err;
    EXPECT_TRUE(readAll(dir + QStringLiteral("/bad.zip>x.txt"), &err).isEmpty());
    EXPECT_EQ(err, QStringLiteral("Error reading zip file"));

    // The showing form hands the text to the information message.
    THeadlessDialogs::Clear();
    TQELTextFileReader r;
    // The form without a message argument shows the text itself, exactly once.
    EXPECT_FALSE(r.FROpenFile(dir + QStringLiteral("/bad.zip>x.txt")));
    const auto requests = THeadlessDialogs::Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Operation, QStringLiteral("ShowMessage"));
    EXPECT_EQ(requests[0].Msg, QStringLiteral("Error reading zip file"));
}

TEST_F(TextFileReader, ZipHelpers)
{
    QString archive, member;
    // Only the first > separates; any later one belongs to the member name.
    SplitArchiveMemberPath(QStringLiteral("c/x.zip>a>b.txt"), archive, member);
    EXPECT_EQ(archive, QStringLiteral("c/x.zip"));
    EXPECT_EQ(member, QStringLiteral("a>b.txt"));
    EXPECT_TRUE(IsZipArchiveName(QStringLiteral("/d/Data.Zip")));
    EXPECT_TRUE(IsZipArchiveName(QStringLiteral("r.MesoRes")));
    // The ending counts only after a dot, so a bare zip is no archive name.
    EXPECT_FALSE(IsZipArchiveName(QStringLiteral("zip")));
    EXPECT_TRUE(IsExemptBinaryExtension(QStringLiteral("x.Rwd")));

    const QString dir = NewTempFolder(QStringLiteral("trh"));
    const QString path = dir + QStringLiteral("/l.zip");
    {
        TZipFile z;
        z.Open(path, zmWrite);
        z.Add(QByteArray("1"), QStringLiteral("one.txt"));
        // This name points outside the target folder. The entry can be stored and listed, but its
        // extraction below is an error.
        z.Add(QByteArray("2"), QStringLiteral("../two.txt"));
        z.Add(QByteArray("3"), QStringLiteral("three.txt"));
        z.Close();
    }
    QList<TZipEntryListItem> list;
    ListZipEntries(path, list);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[2].Name, QStringLiteral("three.txt"));
    EXPECT_NE(list[0].ModifiedDateTime, 0u);
    WriteFile(dir + QStringLiteral("/junk.zip"), "junk");
    ListZipEntries(dir + QStringLiteral("/junk.zip"), list);  // refused: adds nothing, raises nothing
    // Still 3, as the list is added to and not cleared.
    EXPECT_EQ(list.size(), 3);

    // Errors go to the callback and extraction goes on; progress may cancel.
    const QString out = NewTempFolder(QStringLiteral("trho"));
    QStringList errors, progress;
    // An empty member name extracts all entries. With an error callback the result stays true
    // although one entry fails.
    EXPECT_TRUE(ExtractFromZip(
        path, QString(), out, [&](const QString& m, int) { errors << m; },
        [&](const QString& p, int i, int last, bool&) { progress << QStringLiteral("%1 %2/%3").arg(p).arg(i).arg(last); }));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Error: "))) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].endsWith(QStringLiteral(" reading file: \"") + out + QStringLiteral("/../two.txt\"")));
    // Entries count from 0 and the second number is the last index. The refused entry 1 reports no
    // progress.
    EXPECT_EQ(progress, (QStringList{out + QStringLiteral("/one.txt 0/2"), out + QStringLiteral("/three.txt 2/2")}));
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/two.txt")));
    // The flag comes by reference, so the callback can stop the extraction, and the result is then
    // false.
    EXPECT_FALSE(ExtractFromZip(path, QStringLiteral("ONE.TXT"), out, {},
                                [](const QString&, int, int, bool& cancel) { cancel = true; }));
    // With no error callback the same bad entry raises an exception.
    EXPECT_THROW(ExtractFromZip(path, QString(), out), EZipException);
}
