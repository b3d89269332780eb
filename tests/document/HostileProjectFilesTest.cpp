// Damaged and hostile project files: streams converted by Free Pascal from object text
// (tests/data/damaged_projects/) or written byte by byte by Python, archives written by
// Python's zipfile and, for entries that declare gigabytes, byte by byte here (checked
// with Python's zipfile and zlib). The memory a hostile file costs is measured in a
// child process.
#include "document/KVMain.h"
#include "document/KXSetup.h"
#include "document/ObjectStreaming.h"
#include "document/ProjectIDDataCalc.h"
#include "foundation/QELDialogsImpl.h"
#include "foundation/QELZip.h"
#include "foundation/axsDialogs.h"
#include "foundation/axsRememberAnswer.h"
#include "platform/registry/RegistryStore.h"
#include "platform/stream/Streams.h"
#include "tests/document/ConfigFixture.h"
#include "tests/foundation/ZipTestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <zlib.h>

#include <sys/resource.h>

#include <cstdio>

namespace kx::test {
namespace {

QByteArray DamagedFile(const char* name)
{
    QFile f(kx::test::DataFile(QStringLiteral("damaged_projects/")) + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly)) ADD_FAILURE() << "missing " << name;
    return f.readAll();
}

QString DamagedPath(const char* name) { return kx::test::DataFile(QStringLiteral("damaged_projects/")) + QLatin1String(name); }

// An archive written by Python's zipfile: "name=file" pairs, stored unless the
// pair ends in ":bzip2".
void PythonZip(const QString& path, const QStringList& entries)
{
    const TToolResult r = RunPython(QStringLiteral("import sys, zipfile, warnings\n"
                                                   "warnings.simplefilter('ignore')\n"
                                                   "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                                   "    for spec in sys.argv[2:]:\n"
                                                   "        name, file = spec.split('=', 1)\n"
                                                   "        method = zipfile.ZIP_STORED\n"
                                                   "        if file.endswith(':bzip2'): file, method = file[:-6], zipfile.ZIP_BZIP2\n"
                                                   "        z.write(file, name, method)\n"),
                                    QStringList{path} + entries);
    ASSERT_EQ(r.ExitCode, 0) << r.Output.toStdString();
}

// ---- entries that declare gigabytes ---------------------------------------------------

// Raw deflate of Plain as one self-contained, byte-aligned unit: a full flush empties
// the history, so units can follow each other in any number.
QByteArray DeflateUnit(const QByteArray& Plain)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    QByteArray out(qsizetype(deflateBound(&z, uLong(Plain.size()))) + 64, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Plain.constData()));
    z.avail_in = uInt(Plain.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&z, Z_FULL_FLUSH), Z_OK);
    EXPECT_EQ(z.avail_in, 0u);
    EXPECT_GT(z.avail_out, 0u);
    out.truncate(out.size() - qsizetype(z.avail_out));
    deflateEnd(&z);
    return out;
}

// Prefix followed by Mebibytes MiB of zero bytes, raw-deflated to about a KiB per MiB.
struct TZeroBomb {
    QByteArray Packed;
    int64_t Size = 0;
    uint32_t Crc = 0;
};
TZeroBomb ZeroBomb(const QByteArray& Prefix, int Mebibytes)
{
    const QByteArray zeros(1 << 20, '\0');
    const QByteArray unit = DeflateUnit(zeros);
    const uLong zerosCrc = crc32(0, reinterpret_cast<const Bytef*>(zeros.constData()), uInt(zeros.size()));
    TZeroBomb b;
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(Prefix.constData()), uInt(Prefix.size()));
    if (!Prefix.isEmpty()) b.Packed = DeflateUnit(Prefix);
    b.Packed.reserve(b.Packed.size() + qsizetype(Mebibytes) * unit.size() + 2);
    for (int i = 0; i < Mebibytes; ++i) {
        b.Packed += unit;
        crc = crc32_combine(crc, zerosCrc, zeros.size());
    }
    b.Packed += QByteArray::fromHex("0300");  // an empty final block
    b.Size = Prefix.size() + (int64_t(Mebibytes) << 20);
    b.Crc = uint32_t(crc);
    return b;
}

void Put16(QByteArray& b, uint16_t v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}
void Put32(QByteArray& b, uint32_t v)
{
    Put16(b, uint16_t(v & 0xFFFF));
    Put16(b, uint16_t(v >> 16));
}

struct TRawEntry {
    QByteArray Name;
    uint16_t Method;
    QByteArray Data;
    uint32_t Size;
    uint32_t Crc;
};
TRawEntry Stored(const char* Name, const QByteArray& Data)
{
    return {Name, 0, Data, uint32_t(Data.size()),
            uint32_t(crc32(0, reinterpret_cast<const Bytef*>(Data.constData()), uInt(Data.size())))};
}
TRawEntry Deflated(const char* Name, const TZeroBomb& Bomb)
{
    return {Name, 8, Bomb.Packed, uint32_t(Bomb.Size), Bomb.Crc};
}

// A zip archive written field by field: local headers, data, central directory, end.
QByteArray HandMadeZip(const QList<TRawEntry>& Entries)
{
    QByteArray zip, dir;
    for (const TRawEntry& e : Entries) {
        const uint32_t offset = uint32_t(zip.size());
        for (QByteArray* b : {&zip, &dir}) {
            const bool central = b == &dir;
            Put32(*b, central ? 0x02014B50 : 0x04034B50);
            if (central) Put16(*b, 20);  // made by
            Put16(*b, 20);               // needed
            Put16(*b, 0x0800);           // UTF-8 name
            Put16(*b, e.Method);
            Put16(*b, 0);       // time
            Put16(*b, 0x0021);  // 1980-01-01
            Put32(*b, e.Crc);
            Put32(*b, uint32_t(e.Data.size()));
            Put32(*b, e.Size);
            Put16(*b, uint16_t(e.Name.size()));
            Put16(*b, 0);  // extra field
            if (central) {
                Put16(*b, 0);  // comment
                Put16(*b, 0);  // disk
                Put16(*b, 0);  // internal attributes
                Put32(*b, 0);  // external attributes
                Put32(*b, offset);
            }
            b->append(e.Name);
        }
        zip.append(e.Data);
    }
    const uint32_t dirOffset = uint32_t(zip.size());
    zip.append(dir);
    Put32(zip, 0x06054B50);
    Put16(zip, 0);
    Put16(zip, 0);
    Put16(zip, uint16_t(Entries.size()));
    Put16(zip, uint16_t(Entries.size()));
    Put32(zip, uint32_t(dir.size()));
    Put32(zip, dirOffset);
    Put16(zip, 0);
    return zip;
}

// The resource header and the component data of an empty envelope that claims
// DataSize bytes.
QByteArray EmptyEnvelopeClaiming(int32_t DataSize)
{
    QByteArray b = QByteArray::fromHex("ff0a00") + "TENVELOPE" + QByteArray::fromHex("003010");
    Put32(b, uint32_t(DataSize));
    b += "TPF0";
    b += char(9);
    b += "TEnvelope";
    b += QByteArray(3, '\0');  // no name, no keys, no children
    return b;
}

class HostileProjectFiles : public ConfigFixture {
protected:
    void SetUp() override
    {
        ConfigFixture::SetUp();
        ASSERT_TRUE(Dir.isValid());
        AddAlternative();
    }
    TKVMainCreateAlternativeCB Creator()
    {
        return [](bool, int32_t) { return &KVMainList().Add(); };
    }
    // The project as the main window leaves it before a load: one empty alternative.
    void EmptyProject()
    {
        SetCurrentKVMain(nullptr);
        KVMainList().Clear();
        SetCurrentKVMain(&KVMainList().Add());
    }
    QString Path(const char* name) const { return Dir.filePath(QString::fromLatin1(name)); }
    static QString LastMessage()
    {
        const auto calls = THeadlessDialogs::Requests();
        return calls.empty() ? QString() : calls.back().Msg;
    }
    QTemporaryDir Dir;
};

}  // namespace

// A bad value inside a key that its object reads itself ("Color", a picture's bytes, a
// connection's stored bend points), two collections deep in the second alternative:
// the load fails with the key in the message and leaves every alternative empty and
// without a file name, so nothing of the file can be saved over it half read.
TEST_F(HostileProjectFiles, BadValueInsideADefinedKeyFailsTheLoadAndLeavesAnEmptyProject)
{
    const QString settings = QStringLiteral("settings.dfm=") + DamagedPath("settings_empty.bin");
    const QString good = DamagedPath("tree_good.bin");
    // The intact form of the same tree loads whole.
    const QString intact = Path("intact.kxpx");
    PythonZip(intact, {settings, QStringLiteral("KVMains/000.dfm=") + good, QStringLiteral("KVMains/001.dfm=") + good});
    EmptyProject();
    ASSERT_TRUE(KVMainList().Load(intact, Creator(), nullptr, true));
    ASSERT_EQ(KVMainList().Count(), 2);
    TKVSubDataColl& tree = KVMainList().Items(1)->Root();
    ASSERT_EQ(tree.Count(), 3);
    EXPECT_EQ(tree.Items(1).BaseData()->RawColor(), 255);
    EXPECT_EQ(tree.Items(2).GetName(), QStringLiteral("Last item"));
    EXPECT_TRUE(UnknownDataFields().isEmpty()) << UnknownDataFields().join(',').toStdString();

    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"tree_bad_color.bin", "Error reading TKVSubData.BaseData.Color: Error reading color"},
        {"tree_bad_binary.bin", "Error reading TKVGraphComponent.GraphicalComponent.BitmapData: Invalid property value"},
        {"tree_bad_series.bin", "Error reading TKVConnection.GraphicalConnection.ButtonData: Invalid bend point count -1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The stream alone: the failure comes through both collections unchanged.
        TKVSubDataColl alone;
        TMemoryStream s(DamagedFile(c.file));
        try {
            ReadObjectFromStream(s, alone, true);
            ADD_FAILURE() << "read without an error";
        } catch (const EDefinedKeyError& e) {
            EXPECT_EQ(e.Message(), QLatin1String(c.message));
        }
        EXPECT_FALSE(UnknownDataFields().contains(QStringLiteral("TEnvelope.Obj")));

        const QString file = Path("damaged.kxpx");
        QFile::remove(file);
        PythonZip(file, {settings, QStringLiteral("KVMains/000.dfm=") + good,
                         QStringLiteral("KVMains/001.dfm=") + DamagedPath(c.file)});
        const QByteArray before = ReadFile(file);
        EmptyProject();
        THeadlessDialogs::Clear();
        EXPECT_THROW(KVMainList().Load(file, Creator(), nullptr, true), EAbort);
        ASSERT_EQ(KVMainList().Count(), 2);
        for (int i = 0; i < KVMainList().Count(); ++i) EXPECT_EQ(KVMainList().Items(i)->Root().Count(), 0) << i;
        EXPECT_EQ(CurrentKVMain(), KVMainList().Items(0));
        EXPECT_TRUE(KVMainList().FCurFilename.isEmpty());
        EXPECT_EQ(LastMessage(), QStringLiteral("Error: %1 when loading project.\nThe project file \"%2\" is damaged: "
                                                "its data cannot be read.")
                                     .arg(QLatin1String(c.message), file));
        EXPECT_EQ(ReadFile(file), before);
    }
}

// Many distinct unknown keys, in the tree and on it, with legacy keys in every item's
// diagram component: each unknown key is listed once (letter case ignored) in the
// order first met, legacy keys never, and every item is read. Python writes the
// stream byte by byte; our writer gives the same bytes.
TEST_F(HostileProjectFiles, ManyUnknownKeysAreListedOnceInTheOrderMet)
{
    constexpr int items = 20000;
    const QString file = Path("unknown_keys.bin");
    const TToolResult made = RunPython(
        QStringLiteral("import sys, struct\n"
                       "n = int(sys.argv[2])\n"
                       "def name(s): return bytes([len(s)]) + s.encode()\n"
                       "out = [b'TPF0', name('TEnvelope'), name('')]\n"
                       "out += [name('Obj.K%d' % i) + b'\\x02\\x01' for i in range(n)]\n"
                       "out.append(name('Obj') + b'\\x0e')\n"
                       "for i in range(n):\n"
                       "    out += [b'\\x01', name('DataClassName'), b'\\x06', name('TKVBaseData'),\n"
                       "            name('BaseData.Future%d' % i), b'\\x02\\x02',\n"
                       "            name('BaseData.common' if i % 2 else 'BaseData.COMMON'), b'\\x08',\n"
                       "            name('BaseData.PrimaryGraphComponents'), b'\\x0e',\n"
                       "            b'\\x01', name('GraphicalComponent.IsKXV5Color'), b'\\x09', b'\\x00',\n"
                       "            b'\\x00', b'\\x00']\n"
                       "out += [b'\\x00', b'\\x00', b'\\x00']\n"
                       "data = b''.join(out)\n"
                       "open(sys.argv[1], 'wb').write(b'\\xff\\x0a\\x00TENVELOPE\\x00\\x30\\x10' +\n"
                       "                              struct.pack('<i', len(data)) + data)\n"),
        {file, QString::number(items)});
    ASSERT_EQ(made.ExitCode, 0) << made.Output.toStdString();
    TMemoryStream stream(ReadFile(file));

    TMemoryStream keys;
    TWriter w(keys);
    auto key = [&](const QString& name, const QByteArray& valueHex) {
        w.WriteStr(name);
        const QByteArray v = QByteArray::fromHex(valueHex);
        keys.WriteBuffer(v.constData(), v.size());
    };
    for (int i = 0; i < items; ++i) key(QStringLiteral("Obj.K%1").arg(i), "0201");
    w.WriteStr(QStringLiteral("Obj"));
    w.WriteValue(vaCollection);
    for (int i = 0; i < items; ++i) {
        w.WriteListBegin();
        w.WriteStr(QStringLiteral("DataClassName"));
        w.WriteString(QStringLiteral("TKVBaseData"));
        key(QStringLiteral("BaseData.Future%1").arg(i), "0202");
        key(i % 2 ? QStringLiteral("BaseData.common") : QStringLiteral("BaseData.COMMON"), "08");
        w.WriteStr(QStringLiteral("BaseData.PrimaryGraphComponents"));
        w.WriteValue(vaCollection);
        w.WriteListBegin();
        key(QStringLiteral("GraphicalComponent.IsKXV5Color"), "09");  // a legacy key
        w.WriteListEnd();
        w.WriteListEnd();
        w.WriteListEnd();
    }
    w.WriteListEnd();
    TMemoryStream ours;
    WriteResource(ours, QStringLiteral("TEnvelope"), [&](TStream& d) {
        TWriter e(d);
        e.WriteSignature();
        e.WriteStr(QStringLiteral("TEnvelope"));
        e.WriteStr(QString());
        d.WriteBuffer(keys.Memory(), keys.Size());
        e.WriteListEnd();
        e.WriteListEnd();
    });
    EXPECT_TRUE(ours.Bytes() == stream.Bytes()) << "our writer differs from the Python fixture";

    QStringList expected;
    for (int i = 0; i < items; ++i) expected << QStringLiteral("TEnvelope.Obj.K%1").arg(i);
    for (int i = 0; i < items; ++i) {
        expected << QStringLiteral("TKVSubData.BaseData.Future%1").arg(i);
        if (i == 0) expected << QStringLiteral("TKVSubData.BaseData.COMMON");
    }
    TKVSubDataColl tree;
    ReadObjectFromStream(stream, tree, true);
    EXPECT_EQ(tree.Count(), items);
    EXPECT_EQ(tree.Items(items - 1).DataClassName(), QStringLiteral("TKVBaseData"));
    ASSERT_EQ(UnknownDataFields().size(), expected.size());
    EXPECT_EQ(UnknownDataFields().List(), expected);
}

// Entries whose method this program does not read name the entry and the method;
// trees that share a name are each read by their own directory record, in the
// archive's order (a name in other letter case is no tree and is not read for one).
TEST_F(HostileProjectFiles, UnreadableMethodsAreNamedAndSharedTreeNamesReadEachTree)
{
    const QString settings = QStringLiteral("settings.dfm=") + DamagedPath("settings_empty.bin");
    const QString packed = Path("bzip2.kxpx");
    PythonZip(packed, {settings, QStringLiteral("KVMains/000.dfm=") + DamagedPath("tree_good.bin") + ":bzip2"});
    EmptyProject();
    THeadlessDialogs::Clear();
    EXPECT_THROW(KVMainList().Load(packed, Creator(), nullptr, true), EAbort);
    EXPECT_TRUE(LastMessage().startsWith(
        QStringLiteral("Error: The zip file entry \"KVMains/000.dfm\" is compressed with a method this program "
                       "cannot read: BZIP2 (method 12) when loading project.")))
        << LastMessage().toStdString();

    // Two alternatives saved by the program, then packed again by Python under one name.
    EmptyProject();
    AddAlternative();
    KVMainList().Items(0)->SetAltName(QStringLiteral("Reference"));
    KVMainList().Items(0)->Root().Clear();
    KVMainList().Items(1)->SetAltName(QStringLiteral("Heat pump"));
    SetCurrentKVMain(KVMainList().Items(0));
    const QString saved = Path("saved.kxpx");
    KVMainList().Save(saved, false);
    TZipFile z;
    z.Open(saved, zmRead);
    QStringList trees;
    for (const char* n : {"KVMains/000.dfm", "KVMains/001.dfm"}) {
        QByteArray b;
        z.Read(QString::fromLatin1(n), b);
        trees << Path(n + 8);
        WriteFile(trees.back(), b);
    }
    z.Close();
    const QString shared = Path("shared.kxpx");
    PythonZip(shared, {QStringLiteral("kvmains/000.dfm=") + trees[1], QStringLiteral("KVMains/000.dfm=") + trees[0],
                       QStringLiteral("KVMains/000.dfm=") + trees[1], settings});
    EmptyProject();
    ASSERT_TRUE(KVMainList().Load(shared, Creator(), nullptr, true));
    ASSERT_EQ(KVMainList().Count(), 2);
    EXPECT_EQ(KVMainList().Items(0)->GetAltName(), QStringLiteral("Reference"));
    EXPECT_EQ(KVMainList().Items(0)->Root().Count(), 0);
    EXPECT_EQ(KVMainList().Items(1)->GetAltName(), QStringLiteral("Heat pump"));
    EXPECT_EQ(KVMainList().Items(1)->Root().Count(), 1);
}

// A tree entry whose bytes do not match its CRC fails the load and leaves an empty
// project, also when the damage lies after the object stream, where the reader does
// not look (Python's zipfile writes the archives; the test patches one byte of the
// stored data, and Python's own check names the entry as damaged).
TEST_F(HostileProjectFiles, DamagedTreeEntriesFailTheirChecksumAlsoAfterTheObjectStream)
{
    const QString settings = DamagedPath("settings_empty.bin");
    const QString good = DamagedPath("tree_good.bin");
    const struct {
        const char* file;
        const char* damage;  // "": intact; "name": a letter of an item's name; "tail": the last byte
        bool trailing;       // 100 kB of zeros after the object stream
    } cases[] = {
        {"intact_tail.kxpx", "", true},
        {"bad_name.kxpx", "name", false},
        {"bad_tail.kxpx", "name", true},
        {"bad_last.kxpx", "tail", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = Path(c.file);
        const TToolResult made = RunPython(
            QStringLiteral("import sys, zipfile\n"
                           "path, settings, tree, damage, trailing = sys.argv[1:6]\n"
                           "data = open(tree, 'rb').read() + (bytes(100000) if trailing == '1' else b'')\n"
                           "with zipfile.ZipFile(path, 'w') as z:\n"
                           "    z.write(settings, 'settings.dfm')\n"
                           "    z.writestr('KVMains/000.dfm', data)\n"
                           "b = bytearray(open(path, 'rb').read())\n"
                           "at = b.find(data)\n"
                           "if damage == 'name': b[b.find(b'Last item', at)] ^= 1\n"
                           "if damage == 'tail': b[at + len(data) - 1] ^= 1\n"
                           "open(path, 'wb').write(b)\n"
                           "print(zipfile.ZipFile(path).testzip())\n"),
            {file, settings, good, QLatin1String(c.damage), QLatin1String(c.trailing ? "1" : "0")});
        ASSERT_EQ(made.ExitCode, 0) << made.Output.toStdString();
        const bool damaged = *c.damage != '\0';
        EXPECT_EQ(made.Output.trimmed(), damaged ? QStringLiteral("KVMains/000.dfm") : QStringLiteral("None"));

        EmptyProject();
        THeadlessDialogs::Clear();
        if (!damaged) {
            ASSERT_TRUE(KVMainList().Load(file, Creator(), nullptr, true));
            EXPECT_EQ(KVMainList().Items(0)->Root().Count(), 3);
            continue;
        }
        EXPECT_THROW(KVMainList().Load(file, Creator(), nullptr, true), EAbort);
        ASSERT_EQ(KVMainList().Count(), 1);
        EXPECT_EQ(KVMainList().Items(0)->Root().Count(), 0);
        EXPECT_TRUE(KVMainList().FCurFilename.isEmpty());
        EXPECT_TRUE(LastMessage().startsWith(
            QStringLiteral("Error: Damaged zip file entry \"KVMains/000.dfm\": the CRC-32 does not match")))
            << LastMessage().toStdString();
    }
}

// Loads each file named in the arguments ("project:" or "single:" and the path) into a
// project of one alternative and prints, per file, whether it loaded, the growth of
// the process's peak memory in KiB and the first line of the message shown.
KX_TEST_CHILD(loadHostileFiles)
{
    TRegistryStore store(args.at(0) + QStringLiteral("/child.kxreg"));
    TQELVerReg reg;
    reg.SetStore(&store);
    reg.OverrideExefileVersionFloat(5.1);
    reg.OverrideExefileVersion(QStringLiteral("5.1.341"));
    reg.OverrideExefileCompanyName(QStringLiteral("QEL"));
    reg.OverrideExefileProductName(QStringLiteral("Kalorimax"));
    reg.OverrideTempPath(args.at(0) + QStringLiteral("/tmp/"));
    SetQELVerReg(&reg);
    RegisterRememberAnswer();
    RegisterQELDialogsImpl();
    RegisterSubDataClasses();
    RegisterProjectIDDataUnit();
    RegisterClass(TKXSettings::StaticClassInfo());
    SetSettings(std::make_unique<TKXSettings>());
    SetCurrentKVMain(&KVMainList().Add());
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString kind = args[i].section(QLatin1Char(':'), 0, 0);
        const QString file = args[i].section(QLatin1Char(':'), 1);
        THeadlessDialogs::Clear();
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        const char* result = "loaded";
        try {
            if (kind == QLatin1String("project"))
                KVMainList().Load(file, [](bool, int32_t) { return &KVMainList().Add(); }, nullptr, true);
            else
                KVMainList().Items(0)->LoadSingle(file, nullptr, true);
        } catch (const EAbort&) {
            result = "failed";
        }
        getrusage(RUSAGE_SELF, &after);
        const auto calls = THeadlessDialogs::Requests();
        std::printf("case\t%s\t%s\t%ld\t%s\n", qPrintable(file), result, after.ru_maxrss - before.ru_maxrss,
                    calls.empty() ? "" : qPrintable(calls.back().Msg.section(QLatin1Char('\n'), 0, 0)));
    }
    std::fflush(stdout);
    SetCurrentKVMain(nullptr);
    KVMainList().Clear();
    SetSettings(nullptr);
    UnregisterQELDialogsImpl();
    UnregisterRememberAnswer();
    SetQELVerReg(nullptr);
    return 0;
}

// Entries and files that declare gigabytes of data fail at their first bytes, and their
// size is never reserved. An entry that holds a valid object stream and then gigabytes
// loads; the rest is unpacked for its CRC check without being kept. An object stream whose
// header claims the gigabytes for its object is damaged: its object ends long before.
TEST_F(HostileProjectFiles, GigabyteDeclarationsCostOnlyTheBytesRead)
{
    const QByteArray settings = DamagedFile("settings_empty.bin");
    const TZeroBomb zeros = ZeroBomb(QByteArray(), 1907);  // 2.0 GB of zeros, about 2 MB packed
    const QByteArray envelope = EmptyEnvelopeClaiming(int32_t(zeros.Size - 19));
    const TZeroBomb claiming = ZeroBomb(envelope, 1907);  // a valid empty envelope, then zeros
    const TZeroBomb trailing = ZeroBomb(EmptyEnvelopeClaiming(17), 1907);  // the envelope's own 17 bytes, then zeros
    EXPECT_LT(zeros.Packed.size(), 3 << 20);

    struct TCase {
        const char* kind;
        const char* file;
        QByteArray bytes;
        const char* result;
        const char* message;
    };
    const TCase cases[] = {
        {"project", "tree.kxpx",
         HandMadeZip({Stored("settings.dfm", settings), Deflated("KVMains/000.dfm", zeros)}), "failed",
         "Error: Invalid stream format when loading project."},
        {"project", "settings.kxpx",
         HandMadeZip({Deflated("settings.dfm", zeros), Stored("KVMains/000.dfm", DamagedFile("tree_good.bin"))}),
         "failed", "Error: Invalid stream format when loading project."},
        {"project", "claiming.kxpx",
         HandMadeZip({Stored("settings.dfm", settings), Deflated("KVMains/000.dfm", claiming)}), "failed",
         "Error: The object stream is damaged: its object ends at byte 17 of the 1999634413 bytes of its data when "
         "loading project."},
        {"project", "trailing.kxpx",
         HandMadeZip({Stored("settings.dfm", settings), Deflated("KVMains/000.dfm", trailing)}), "loaded", ""},
        {"project", "meta.kxpx",
         HandMadeZip({Stored("settings.dfm", settings), Stored("KVMains/000.dfm", DamagedFile("tree_good.bin")),
                      Deflated("MetaInformation.json", zeros)}),
         "failed", "Error: Invalid meta information: the entry is not JSON text when loading project."},
        {"single", "plant.kxp", ZeroBomb(QByteArray(), 3072).Packed, "failed",  // 3 GB raw deflate
         "Error: Invalid stream format when loading project."},
    };
    QStringList args{Dir.path()};
    for (const TCase& c : cases) {
        WriteFile(Path(c.file), c.bytes);
        args << QLatin1String(c.kind) + QLatin1Char(':') + Path(c.file);
    }
    // Python's zipfile and zlib read the hand-made files as what they claim to be.
    const TToolResult py = RunPython(
        QStringLiteral("import sys, zipfile, zlib\n"
                       "for name in sys.argv[1:5]:\n"
                       "    z = zipfile.ZipFile(name)\n"
                       "    for i in z.infolist():\n"
                       "        head = z.open(i).read(27)\n"
                       "        print(i.filename, i.compress_type, i.file_size, head[:4].hex(), head[19:23])\n"
                       "d = zlib.decompressobj(-15).decompress(open(sys.argv[5], 'rb').read(4096), 1 << 20)\n"
                       "print(len(d), d.count(0))\n"),
        QStringList{Path("tree.kxpx"), Path("settings.kxpx"), Path("claiming.kxpx"), Path("meta.kxpx"),
                    Path("plant.kxp")});
    ASSERT_EQ(py.ExitCode, 0) << py.Output.toStdString();
    const QString size = QString::number(zeros.Size);
    EXPECT_TRUE(py.Output.contains(QStringLiteral("KVMains/000.dfm 8 %1 00000000 b'\\x00").arg(size)))
        << py.Output.toStdString();
    EXPECT_TRUE(py.Output.contains(QStringLiteral("KVMains/000.dfm 8 %1 ff0a0054 b'TPF0'").arg(claiming.Size)))
        << py.Output.toStdString();
    EXPECT_TRUE(py.Output.contains(QStringLiteral("MetaInformation.json 8 %1 00000000").arg(size)));
    EXPECT_TRUE(py.Output.endsWith(QStringLiteral("1048576 1048576\n"))) << py.Output.toStdString();

    QProcess* child = StartChild(QStringLiteral("loadHostileFiles"), args);
    ASSERT_TRUE(ChildSucceeded(*child, 300000));
    const QStringList lines = QString::fromUtf8(child->readAll()).split(QLatin1Char('\n'));
    delete child;
    QStringList results;
    for (const QString& l : lines)
        if (l.startsWith(QLatin1String("case\t"))) results << l;
    ASSERT_EQ(results.size(), qsizetype(std::size(cases))) << lines.join('\n').toStdString();
    for (qsizetype i = 0; i < results.size(); ++i) {
        const QStringList f = results[i].split(QLatin1Char('\t'));
        SCOPED_TRACE(cases[i].file);
        ASSERT_EQ(f.size(), 5);
        EXPECT_EQ(f[2], QLatin1String(cases[i].result));
        EXPECT_LT(f[3].toLong(), 50 * 1024) << "KiB of peak memory";
        EXPECT_EQ(f[4], QLatin1String(cases[i].message));
    }
}

}  // namespace kx::test
