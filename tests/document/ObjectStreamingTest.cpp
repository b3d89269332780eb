// Object streams against Free Pascal's component streaming (reference bytes written
// by tests/data/object_stream/ObjectStreamReference.pas), the tolerant reader, the
// report of unknown fields, damaged streams, files and the compressed form.
#include "document/ObjectStreaming.h"
#include "foundation/QELDialogsImpl.h"
#include "foundation/axsDialogs.h"
#include "foundation/axsRememberAnswer.h"
#include "tests/document/StreamTestClasses.h"
#include "tests/foundation/SettingsFixture.h"
#include "tests/support/SystemPython.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

namespace kx::test {
namespace {

// Builds component streams both through the library's writer and by hand, reads them back into
// TRefItem objects and compares fields, bytes and error messages. Written and ReadInto form the
// round trip; EnvelopeWithKeys and Key assemble streams with chosen raw values, damaged ones
// included, which the writer would not produce. What a read did not understand ends up in lists
// shared by the whole process, UnknownDataFields and RejectedValuesRead, so a test must look at
// them before its next read. Later tests carry the same objects through dialogs, files and raw
// deflate.
QByteArray DataFile(const char* name)
{
    // Qualified, because the function in this unnamed namespace hides the outer one of the same
    // name.
    QFile f(kx::test::DataFile(QStringLiteral("object_stream/")) + QLatin1String(name));
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded and the caller goes on with an empty array.
    if (!f.open(QIODevice::ReadOnly)) ADD_FAILURE() << "missing " << name;
    return f.readAll();
}

QByteArray Written(TPersistent& obj)
{
    TMemoryStream s;
    WriteObjectToStream(s, obj);
    return s.Bytes();
}

// Reads silently, so no dialog appears and the lists of unknown and refused keys can still be
// checked afterwards.
void ReadInto(const QByteArray& bytes, TPersistent& obj)
{
    TMemoryStream s(bytes);
    ReadObjectFromStream(s, obj, true);
}

// The component data of an envelope whose Obj has the given raw keys.
QByteArray EnvelopeWithKeys(const QByteArray& keys)
{
    // The keys go in as raw bytes between the header parts and the end marks, so a test can plant
    // values of the wrong type or length. The first list end closes the properties, the second the
    // child components; the object name stays empty.
    TMemoryStream s;
    WriteResource(s, QStringLiteral("TEnvelope"), [&](TStream& d) {
        TWriter w(d);
        w.WriteSignature();
        w.WriteStr(QStringLiteral("TEnvelope"));
        w.WriteStr(QString());
        d.WriteBuffer(keys.constData(), keys.size());
        w.WriteListEnd();
        w.WriteListEnd();
    });
    return s.Bytes();
}
// Gives one property: the name with its length byte in front, then the value exactly as given,
// type tag first. Key("X", "0203") gives 01 58 02 03, the 8-bit integer 3. Nothing checks that tag
// and data fit together.
QByteArray Key(const char* name, const QByteArray& valueHex)
{
    TMemoryStream s;
    TWriter w(s);
    w.WriteStr(QString::fromLatin1(name));
    const QByteArray v = QByteArray::fromHex(valueHex);
    s.WriteBuffer(v.constData(), v.size());
    return s.Bytes();
}

}  // namespace

TEST(ObjectStream, WrittenBytesEqualFreePascalsAndReadBack)
{
    TRefItem item;
    FillReferenceItem(item);
    const QByteArray ref = DataFile("envelope.bin");
    const QByteArray ours = Written(item);
    EXPECT_EQ(ours.toHex(' '), ref.toHex(' '));
    // The resource header takes 15 bytes here: FF, two type bytes, nine letters and a zero, two
    // flag bytes. Four bytes of size follow, which puts the signature at offset 19. fromHex skips
    // the blank in the literal.
    EXPECT_TRUE(ours.startsWith(QByteArray::fromHex("ff0a0054454e56454c4f50450030 10")));
    EXPECT_EQ(ours.mid(19, 4), "TPF0");

    TRefItem in;
    ReadInto(ref, in);
    EXPECT_TRUE(UnknownDataFields().isEmpty());
    EXPECT_EQ(in.ModifiedTime, 45000.25);
    EXPECT_EQ(in.DataName, "Boiler 1");
    EXPECT_EQ(in.UniqueID, 123456789u);
    EXPECT_EQ(in.SubDataType, -1);
    EXPECT_TRUE(in.Expanded);
    EXPECT_EQ(in.MiscFlags, (TSet<TRefFlag>{rfA, rfC}));
    EXPECT_EQ(in.ColorIndex, -1);
    EXPECT_EQ(in.Color, 0x00FF8040);
    EXPECT_EQ(in.Kind, rkHeatPump);
    EXPECT_EQ(in.Power, 1.5e6);
    // 2^40 does not fit 32 bits, so this value needs the 64-bit integer form.
    EXPECT_EQ(in.Big, int64_t(1) << 40);
    EXPECT_EQ(in.Small, -300);
    EXPECT_EQ(in.Mid, 100000);
    EXPECT_EQ(in.Lines, (QStringList{"first line", ""}));
    EXPECT_EQ(in.Curve.Title, "Part load");
    ASSERT_EQ(in.Curve.Points.Count(), 2);
    EXPECT_EQ(in.Curve.Points[0].Y, -3.0);
    EXPECT_EQ(in.Curve.Points[1].Tag, 7);
    // 300 characters exceed the 255 that a one-byte length can count, so this covers the long
    // string form.
    EXPECT_EQ(in.Long, QString(300, 'x'));
    EXPECT_EQ(in.Hidden, 0);  // not stored
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end.
    EXPECT_EQ(in.Blob.Bytes(), QByteArray("\x00\x01\xfe\xff", 4));
    // A copy through the stream is equal byte for byte.
    EXPECT_EQ(Written(in), ref);
}

TEST(ObjectStream, ReadsWhatFreePascalConvertsFromText)
{
    // from_text.txt through ObjectTextToResource: wide strings, 64-bit integers,
    // integers in place of floats, a colour identifier, an unknown key, a named root.
    TRefItem in;
    ReadInto(DataFile("from_text.bin"), in);
    EXPECT_TRUE(in.ShowAsTimeSeries);
    EXPECT_EQ(in.ModifiedTime, 44927.5);
    EXPECT_EQ(in.DataName, "Heat pump");
    EXPECT_EQ(in.UniqueID, 2147483646u);
    EXPECT_EQ(in.SubDataType, 3);
    EXPECT_EQ(in.Description, QString::fromUtf8("Café €"));
    EXPECT_EQ(in.MiscFlags, TSet<TRefFlag>{rfB});
    EXPECT_EQ(in.Kind, rkNone);
    EXPECT_EQ(in.Power, -2.5e-3);
    EXPECT_EQ(in.Big, 9000000000LL);
    EXPECT_EQ(in.Small, 127);
    // One below the smallest 16-bit value, so it has to be read from a 32-bit integer; 127 above
    // is the largest that fits in 8 bits.
    EXPECT_EQ(in.Mid, -32769);
    EXPECT_EQ(in.Lines, (QStringList{"a", "b"}));
    ASSERT_EQ(in.Curve.Points.Count(), 1);
    EXPECT_EQ(in.Curve.Points[0].X, 2.0);
    EXPECT_EQ(in.Curve.Points[0].Tag, 1);
    EXPECT_EQ(in.Color, 0x0000FF);  // clRed
    EXPECT_EQ(in.Blob.Bytes(), QByteArray("\x0a\x0b\x0c"));
    // An unknown key is listed by its full path, beginning with the class of the root and not with
    // the root's name.
    EXPECT_EQ(UnknownDataFields().List(), QStringList{"TEnvelope.Obj.Unknown"});
}

TEST(ObjectStream, SettingsTravelAsObj1AndAnEmptyObj1WritesNoKey)
{
    TRefItem tree, settings;
    tree.DataName = "tree";
    settings.DataName = "settings";
    TMemoryStream s;
    WriteObjectsToStream(s, tree, settings);
    // 0x0d is the length byte: "Obj1.DataName" has 13 characters.
    EXPECT_TRUE(s.Bytes().contains("\x0d" "Obj1.DataName"));
    EXPECT_FALSE(Written(tree).contains("Obj1."));

    TRefItem tree2, settings2;
    // Writing leaves the position at the end, so the stream must be rewound before it is read.
    s.SetPosition(0);
    ReadObjectsFromStream(s, tree2, settings2, true);
    EXPECT_EQ(tree2.DataName, "tree");
    EXPECT_EQ(settings2.DataName, "settings");
}

TEST(ObjectStream, UnknownKeysAreSkippedAndListedOnceLegacyKeysAreStored)
{
    // One collection item: a list begin, the unknown key Nope, the known key X with the value 3,
    // and the zero that ends the list.
    const QByteArray point = QByteArray::fromHex("01") + Key("Nope", "0201") + Key("X", "0203") + QByteArray(1, 0);
    // Obj.Future comes twice, with different value types, and the point with Nope is used twice,
    // to show that each name is listed once. Obj.Mid stands last: it only reads as 7 if every
    // value before it was passed over to its exact end.
    const QByteArray keys = Key("Obj.DataName", "06024142") + Key("Obj.Future", "0c0300000078797a") +
                            Key("Obj.OldKey", "0500000000000000a00040") +   // 2.5 (extended)
                            Key("Obj.fuelid", "1403000000c3a978") +             // UTF-8 text
                            Key("Obj.Curve.Points", "0e" + point.toHex() + point.toHex() + "00") +
                            Key("Obj.Future", "0201") + Key("Obj.UnitTemplate", "0201") +
                            Key("Obj.Mid", "0207");
    TRefItem in;
    ReadInto(EnvelopeWithKeys(keys), in);
    EXPECT_EQ(in.DataName, "AB");
    EXPECT_EQ(in.Mid, 7);
    // A key inside a collection item is listed under the item's class, not under the path of the
    // collection. The legacy keys and UnitTemplate are not reported.
    EXPECT_EQ(UnknownDataFields().List(), (QStringList{"TEnvelope.Obj.Future", "TRefPoint.Nope"}));
    EXPECT_TRUE(RejectedValuesRead().isEmpty()) << RejectedValuesRead().join('\n').toStdString();
    // Legacy names are looked up without regard to case. The ten-byte value has the mantissa 1.25
    // and the exponent 0x4000 - 0x3FFF = 1, which makes 2.5; it is kept as a double.
    EXPECT_EQ(in.Legacy.Get("OLDKEY").toDouble(), 2.5);
    EXPECT_EQ(in.Legacy.Get("OldKey").typeId(), QMetaType::Double);
    // A value type that the legacy store does not convert is still passed over, and a marker text
    // is kept in its place.
    EXPECT_EQ(in.Legacy.Get("Fuelid").toString(), UnsupportedLegacyValue);
    // A key that was not in the stream answers with the integer -1, not with an invalid QVariant.
    EXPECT_EQ(in.Legacy.Get("Missing"), QVariant(int32_t(-1)));
    ASSERT_EQ(in.Curve.Points.Count(), 2);
    EXPECT_EQ(in.Curve.Points[1].X, 3.0);
}

// A key this program knows with a value it refuses is no unknown field: it is listed
// with its value and the reason, keeps the value it had, and the read goes on.
TEST(ObjectStream, ARefusedValueIsListedWithItsKeyAndValueNotAsUnknown)
{
    // Each Line is the full text expected in the list: the last part of the key, the value and the
    // reason. Strings are quoted, identifiers are not. For Small, the bytes 70 11 01 00 are
    // 0x00011170 = 70000, lowest byte first.
    const struct {
        const char* What;
        QByteArray Key;
        QString Line;
    } cases[] = {
        {"a name its list does not hold", Key("Obj.Kind", "0705626f677573"), "Kind: bogus is refused (Invalid property value)"},
        {"a number beyond its range", Key("Obj.Small", "0470110100"), "Small: 70000 is refused (Invalid property value)"},
        {"a point's number in a collection", Key("Obj.Curve.Points", "0e010354616706056b6e6f776e0000"),
         "Tag: 'known' is refused (Invalid property value)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TRefItem in;
        // The refused key stands between good ones, with an unknown key after it, so a read that
        // stopped or lost its place would leave Mid at something other than 7.
        ReadInto(EnvelopeWithKeys(Key("Obj.DataName", "06024142") + c.Key + Key("Obj.Future", "0201") + Key("Obj.Mid", "0207")),
                 in);
        EXPECT_EQ(in.Mid, 7);
        // Kind and Small are compared with the values of a fresh item: a refused value must not
        // replace them, not even in part.
        EXPECT_EQ(in.Kind, rkBoiler);
        EXPECT_EQ(in.Small, 0);
        // Exactly one line is expected in each round, so the list must not carry over what the
        // previous read refused.
        EXPECT_EQ(RejectedValuesRead(), QStringList{c.Line});
        EXPECT_EQ(UnknownDataFields().List(), QStringList{"TEnvelope.Obj.Future"});
    }
}

TEST(ObjectStream, LegacyValuesByKindAndTheColourKey)
{
    // Each hex text is a type tag followed by its data, lowest byte first: 04 00000100 is
    // 0x00010000 = 65536. The wide string's count of 2 means UTF-16 units, so four bytes follow.
    // Sets and binary data yield the marker text.
    struct Case {
        const char* hex;
        QVariant expected;
    } cases[] = {
        {"02fe", QVariant(int32_t(-2))},
        {"0400000100", QVariant(int32_t(65536))},
        {"15000000000000f83f", QVariant(1.5)},
        {"0603616263", QVariant(QString("abc"))},
        {"12020000006100e900", QVariant(QString::fromUtf8("aé"))},
        {"0704636c4f6b", QVariant(QString("clOk"))},
        {"09", QVariant(true)},
        {"0d", QVariant(QString("nil"))},
        {"13ffffffffffffff7f", QVariant(qlonglong(INT64_MAX))},
        {"0b016100", QVariant(QString(UnsupportedLegacyValue))},
        {"0a0200000001ff", QVariant(QString(UnsupportedLegacyValue))},
    };
    for (const Case& c : cases) {
        TRefItem in;
        ReadInto(EnvelopeWithKeys(Key("Obj.OldKey", c.hex) + Key("Obj.Mid", "0209")), in);
        EXPECT_EQ(in.Legacy.Get("OldKey"), c.expected) << c.hex;
        EXPECT_EQ(in.Mid, 9) << c.hex;  // the value was passed over exactly
    }

    TRefItem colour;
    ReadInto(EnvelopeWithKeys(Key("Obj.Color", "0709636c42746e46616365")), colour);
    EXPECT_EQ(colour.Color, int32_t(0xFF00000F));  // clBtnFace
    ReadInto(EnvelopeWithKeys(Key("Obj.Color", "0706636c4e6f6e65") ), colour);
    EXPECT_EQ(colour.Color, 0x1FFFFFFF);  // clNone
    // The item still holds clNone from the read before, so the 0 shows that an unknown colour name
    // overwrites the value and does not leave it alone.
    ReadInto(EnvelopeWithKeys(Key("Obj.Color", "0705636c466f6f")), colour);
    EXPECT_EQ(colour.Color, 0);  // not a colour name
    // A failure inside a defined key ends the read.
    TRefItem bad;
    try {
        // A string where the colour's own reader expects a number or a name raises an error.
        // Unlike a refused value of an ordinary property, this is not listed and skipped; the
        // message gains the key's full path.
        ReadInto(EnvelopeWithKeys(Key("Obj.Color", "060372656400")), bad);
        FAIL();
    } catch (const EFilerError& e) {
        EXPECT_EQ(e.Message(), "Error reading TEnvelope.Obj.Color: Error reading color");
    }
}

TEST(ObjectStream, ReaderErrorRules)
{
    // Replaces the legacy names with two entries, a long path and a plain name, to tell apart the
    // two ways in which a key can match.
    struct TTree : TRefItem {
        void GetDeprecatedDataPropertyNames(QStringList& SL) override
        {
            SL << "TKVSubData.BaseData.TKVConnection.GraphicalConnection.AutoRoute" << "Shape";
        }
    } tree;
    TEnvelope env;
    env.SetObj(&tree);
    TMemoryStream s(EnvelopeWithKeys(Key("Obj.TKVConnection.GraphicalConnection.AutoRoute", "08") +
                                     Key("Obj.shape", "0201") + Key("Obj.Curve.UNITTEMPLATE", "0201") +
                                     Key("Obj.GraphicalConnection", "0201") + Key("Obj.Shapes", "0201")));
    // The reader is used directly here, so names left by an earlier test have to be cleared by
    // hand.
    UnknownDataFields().clear();
    TStreamErrorResistant r(s);
    r.ReadComponentRes(env);
    // A path inside a legacy entry (case-sensitive) and an equal one (any case) are
    // known; "Shapes" is neither.
    EXPECT_EQ(UnknownDataFields().List(), QStringList{"TEnvelope.Obj.Shapes"});
    EXPECT_EQ(r.IgnoredProperties().size(), 2);
    // Only the reader's own messages are handled.
    EXPECT_FALSE(r.ReaderError("error reading TEnvelope.Obj.X: lower case"));
    EXPECT_FALSE(r.ReaderError("Invalid property value"));
    EXPECT_TRUE(r.ReaderError("Error reading TEnvelope.Obj.NoColon"));
    EXPECT_TRUE(UnknownDataFields().contains("TEnvelope.Obj.NoColon"));
}

// Sets up the version data, the remembered answers and the dialogs, whose headless form records
// requests and answers them from a queue. The base set-up must run first, since it provides Reg.
class UnknownFieldsReport : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        SetQELVerReg(Reg.get());
        RegisterRememberAnswer();
        RegisterQELDialogsImpl();
        THeadlessDialogs::Clear();
    }
    void TearDown() override
    {
        // The handler captures local variables of the test by reference, so it must not outlive
        // the test.
        OnShowUnknownDataFieldsList = nullptr;
        UnregisterQELDialogsImpl();
        UnregisterRememberAnswer();
        THeadlessDialogs::Clear();
        SetQELVerReg(nullptr);
    }
};

TEST_F(UnknownFieldsReport, ShownAfterANonSilentReadThenEmptied)
{
    const QByteArray bytes = EnvelopeWithKeys(Key("Obj.Future", "0201") + Key("Obj.Later", "08"));
    TRefItem in;
    ReadInto(bytes, in);  // silent: nothing shown, the list stays until the next read
    EXPECT_TRUE(THeadlessDialogs::Requests().empty());
    EXPECT_EQ(UnknownDataFields().size(), 2);

    QStringList shown;
    OnShowUnknownDataFieldsList = [&](const QString& caption, const QStringList& lines) {
        EXPECT_EQ(caption, "Unknown data fields");
        shown = lines;
    };
    // The reply has to be queued before the read, because the dialog is answered while
    // ReadObjectFromStream is still running.
    THeadlessDialogs::PushReply(mrYes);
    TMemoryStream s(bytes);
    ReadObjectFromStream(s, in, false);
    const auto requests = THeadlessDialogs::Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].AType, mtError);
    EXPECT_EQ(requests[0].AButtons, (TMsgDlgButtons{mbYes, mbOK}));
    EXPECT_TRUE(requests[0].Msg.startsWith("The project contains data fields unknown to this program."));
    EXPECT_TRUE(requests[0].Msg.endsWith("Save as command\n\nTo view the unknown data fields press Yes"));
    EXPECT_EQ(shown, (QStringList{"TEnvelope.Obj.Future", "TEnvelope.Obj.Later"}));
    EXPECT_TRUE(UnknownDataFields().isEmpty());

    // OK (the headless answer) shows no list; a clean stream shows nothing at all.
    shown.clear();
    // No reply is queued this time, so the dialog gets its default answer.
    THeadlessDialogs::Clear();
    TMemoryStream s2(bytes);
    ReadObjectFromStream(s2, in, false);
    EXPECT_TRUE(shown.isEmpty());
    TRefItem clean;
    TMemoryStream s3(Written(clean));
    // Forgets the request of the second read, so that the empty list below speaks for the third
    // read alone.
    THeadlessDialogs::Clear();
    ReadObjectFromStream(s3, in, false);
    EXPECT_TRUE(THeadlessDialogs::Requests().empty());
}

TEST(ObjectStream, DamagedStreamsFailWithAnErrorAndNeverCrash)
{
    TRefItem item;
    FillReferenceItem(item);
    const QByteArray good = Written(item);
    // Every truncation fails cleanly.
    for (qsizetype n = 0; n < good.size(); ++n) {
        TRefItem in;
        EXPECT_THROW(ReadInto(good.left(n), in), Exception) << n;
    }
    // Lengths far beyond the data must be refused by comparing them with what is left. The wide
    // string claims 0x3FFFFFFF units, which is 0x7FFFFFFE bytes and still fits a signed 32-bit
    // number, so an overflow check alone would not catch it. The nesting case is 100000 list
    // begins in a row, which must meet a depth limit before the call stack runs out.
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"no header", good.mid(19), "Invalid stream format"},
        {"size beyond the data", good.left(15) + QByteArray::fromHex("ffffff7f") + good.mid(19), "exceeds"},
        {"long string beyond the data", EnvelopeWithKeys(Key("Obj.DataName", "0cffffff7f41")), "exceeds"},
        {"binary beyond the data", EnvelopeWithKeys(Key("Obj.Blob", "0a00000010")), "exceeds"},
        {"wide string beyond the data", EnvelopeWithKeys(Key("Obj.Unknown", "12ffffff3f")), "exceeds"},
        {"unknown tag in a skipped value", EnvelopeWithKeys(Key("Obj.Unknown", "63")), "Unknown value tag 99"},
        {"deep nesting", EnvelopeWithKeys(Key("Obj.Unknown", QByteArray(100000, '1').replace("1", "01"))),
         "nested too deeply"},
        {"bad list in a collection", EnvelopeWithKeys(Key("Obj.Curve.Points", "0e0500")), "Invalid collection"},
    };
    for (const Case& c : cases) {
        TRefItem in;
        try {
            ReadInto(c.bytes, in);
            ADD_FAILURE() << c.what;
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.message))) << c.what << ": " << e.what();
        }
    }
}

TEST(ObjectStream, FilesAreReplacedSafelyWithTheBackupKept)
{
    const QString dir = NewTempFolder("objstream");
    const QString file = dir + "/plant.eun";
    // The tilde goes in front of the extension; without one, ".~" is appended. A dot in a folder
    // name, as in a.b/c, does not count as an extension.
    EXPECT_EQ(BackupFileName(file), dir + "/plant.~eun");
    EXPECT_EQ(BackupFileName(dir + "/noext"), dir + "/noext.~");
    EXPECT_EQ(BackupFileName(dir + "/a.b/c"), dir + "/a.b/c.~");

    auto put = [](const QString& name, const QByteArray& data) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    auto content = [](const QString& name) {
        QFile f(name);
        // The marker keeps a missing file apart from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    put(file, "old");
    // A backup is already there, so the write also has to replace that one with the file's
    // previous content.
    put(dir + "/plant.~eun", "older");
    TRefItem item;
    item.DataName = "new";
    WriteObjectToFile(file, item, true);
    EXPECT_EQ(content(dir + "/plant.~eun"), "old");
    EXPECT_EQ(content(file), Written(item));
    TRefItem in;
    ReadObjectFromFile(file, in, true);
    EXPECT_EQ(in.DataName, "new");

    // Without a backup the file is simply replaced.
    item.DataName = "newer";
    WriteObjectToFile(file, item, false);
    EXPECT_EQ(content(dir + "/plant.~eun"), "old");
    EXPECT_EQ(content(file), Written(item));

    // A write that cannot happen leaves the old file as it was.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Root may write in spite of the permissions, in which case the failure cannot be provoked and
    // the check is left out.
    if (!QFileInfo(dir).isWritable()) {
        EXPECT_THROW(WriteObjectToFile(file, item, true), EInOutError);
        EXPECT_EQ(content(file), Written(item));
    }
    // The folder must be writable again, or its files could not be removed afterwards.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_THROW(ReadObjectFromFile(dir + "/none.eun", in, true), EInOutError);
}

TEST(ObjectStream, RawDeflateFormReadsAsThePlainStream)
{
    TRefItem tree, settings;
    FillReferenceItem(tree);
    settings.DataName = "S";
    TMemoryStream plain, packed;
    WriteObjectsToStream(plain, tree, settings);
    // The plain stream stands at its end after the write, yet it is packed whole, as the
    // comparison with Python's output shows.
    CompressStream(plain, packed);
    EXPECT_FALSE(packed.Bytes().startsWith(QByteArray::fromHex("ff0a0054")));

    // Python's zlib agrees on the raw form.
    const QString dir = NewTempFolder("deflate");
    QFile f(dir + "/packed.bin");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(packed.Bytes());
    // Closing flushes the data, which Python would otherwise not be sure to find in the file.
    f.close();
    QProcess py;
    // The window size of -15 tells zlib to expect bare deflate data, without its header and
    // checksum.
    py.start(test::Python3(), {"-c", "import sys,zlib;sys.stdout.buffer.write(zlib.decompress(open(sys.argv[1],'rb').read(),-15))",
                         dir + "/packed.bin"});
    ASSERT_TRUE(py.waitForFinished(test::WaitLimitMs));
    EXPECT_EQ(py.readAllStandardOutput(), plain.Bytes());

    TRefItem tree2, settings2;
    packed.SetPosition(17);  // read from the start whatever the position
    ReadCompressedObjectsFromStream(packed, tree2, settings2, true);
    EXPECT_EQ(Written(tree2), Written(tree));
    EXPECT_EQ(settings2.DataName, "S");

    QByteArray broken = packed.Bytes();
    // Half of the data ends before the final deflate block is complete, which has to surface as a
    // corrupt stream and not as a short read.
    broken.truncate(broken.size() / 2);
    TMemoryStream bad(broken);
    EXPECT_THROW(ReadCompressedObjectsFromStream(bad, tree2, settings2, true), EStreamCorrupt);
}

}  // namespace kx::test
