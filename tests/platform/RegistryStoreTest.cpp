/*
 * Exercises an in-memory tree of keys and typed values, and a store that keeps such a tree in a
 * JSON file. The tree tests need no file: they check name matching, order, deletion and the way
 * through Serialize and Parse. Each store test takes a new folder and changes the file through
 * Update, whose callback edits the tree. Results are often read back through a second store
 * object, so that the answer comes from the file and not from the memory of the first. The last
 * tests cross a process border, with Python as a reader and two child processes as writers.
 */
#include "platform/registry/RegistryStore.h"
#include "tests/support/SystemPython.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>

#include <memory>

namespace kx {
namespace {

using test::NewTempFolder;

// One key is written twice, with other case and with a separator at the start or the end. The
// second write must replace the value, so the text is "b", while the listed names keep the
// spelling of the first write.
TEST(RegistryTree, NamesIgnoreCaseAndKeepFirstSpelling)
{
    TRegistryTree t;
    t.SetValue("\\Software\\QEL\\Kalorimax", TRegValue::FromString("Value", "a"));
    t.SetValue("software\\qel\\KALORIMAX\\", TRegValue::FromString("VALUE", "b"));
    ASSERT_NE(t.FindValue("SOFTWARE\\Qel\\kalorimax", "value"), nullptr);
    EXPECT_EQ(t.FindValue("SOFTWARE\\Qel\\kalorimax", "value")->Text, "b");
    EXPECT_EQ(t.ValueNames("Software\\QEL\\Kalorimax"), QStringList{"Value"});
    EXPECT_EQ(t.SubKeyNames("software\\qel"), QStringList{"Kalorimax"});
    EXPECT_TRUE(t.KeyExists("Software"));  // parents are created with the key
}

TEST(RegistryTree, ListsDeletesAndSeparators)
{
    TRegistryTree t;
    t.CreateKey("R\\b");
    t.CreateKey("R\\A\\deep");
    t.CreateKey("R\\UI\\V5Graphics");
    t.CreateKey("Rx");  // a sibling that shares the prefix is no child
    // Subkeys come sorted without regard to case, not in the order of creation. By plain character
    // codes UI would stand before b.
    EXPECT_EQ(t.SubKeyNames("R"), (QStringList{"A", "b", "UI"}));
    t.SetValue("R", TRegValue::FromInteger("z", 1));
    t.SetValue("R", TRegValue::FromInteger("a", 2));
    EXPECT_EQ(t.ValueNames("R"), (QStringList{"z", "a"}));  // order of creation
    EXPECT_TRUE(t.DeleteValue("r", "Z"));
    EXPECT_FALSE(t.DeleteValue("r", "Z"));
    // Deleting a key takes its whole subtree with it, here R\A\deep, but not Rx, which merely
    // begins with the same letter.
    EXPECT_TRUE(t.DeleteKey("r\\a"));
    EXPECT_FALSE(t.KeyExists("R\\A\\deep"));
    EXPECT_TRUE(t.KeyExists("Rx"));
    // Repeated separators at either end of a path are ignored.
    EXPECT_EQ(t.SubKeyNames("\\\\R\\\\"), (QStringList{"b", "UI"}));
}

TEST(RegistryTree, SerializeRoundTripsEveryType)
{
    TRegistryTree t;
    t.SetValue("A\\B", TRegValue::FromString("s", QString::fromUtf8("æøå \"quoted\"\n")));
    // The lowest 32-bit integer is written as a difference because 2147483648 alone does not fit
    // an int.
    t.SetValue("A\\B", TRegValue::FromInteger("n", -2147483647 - 1));
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end.
    t.SetValue("A\\B", TRegValue::FromBinary("f", QByteArray("\x00\x01\xff", 3)));
    // A key without values must be written for its own sake, since no value would bring it back.
    t.CreateKey("A\\Empty");
    const TRegistryTree back = TRegistryTree::Parse(t.Serialize());
    EXPECT_EQ(back.FindValue("a\\b", "S")->Text, QString::fromUtf8("æøå \"quoted\"\n"));
    EXPECT_EQ(back.FindValue("a\\b", "N")->Number, -2147483647 - 1);
    EXPECT_EQ(back.FindValue("a\\b", "F")->Binary, QByteArray("\x00\x01\xff", 3));
    EXPECT_TRUE(back.KeyExists("A\\Empty"));
    // The lookups above ignore case; comparing the texts also catches a changed spelling or order.
    EXPECT_EQ(back.Serialize(), t.Serialize());
}

TEST(RegistryTree, ParseRejectsDamagedContent)
{
    // In order: JSON cut short, another format name, another version, a key without values, a
    // number of 2^32 that needs more than 32 bits, a digit that is not hexadecimal, and a number
    // where text belongs. Parse must refuse each with ERegistryException rather than return part
    // of a tree.
    const char* damaged[] = {
        "{\"format\": \"Kalorimax settings store\", \"version\": 1, \"keys\": [",
        "{\"format\": \"other\", \"version\": 1, \"keys\": []}",
        "{\"format\": \"Kalorimax settings store\", \"version\": 2, \"keys\": []}",
        "{\"format\": \"Kalorimax settings store\", \"version\": 1, \"keys\": [{\"path\": \"A\"}]}",
        "{\"format\": \"Kalorimax settings store\", \"version\": 1, \"keys\": [{\"path\": \"A\", \"values\": "
        "[{\"name\": \"x\", \"type\": \"REG_DWORD\", \"data\": 4294967296}]}]}",
        "{\"format\": \"Kalorimax settings store\", \"version\": 1, \"keys\": [{\"path\": \"A\", \"values\": "
        "[{\"name\": \"x\", \"type\": \"REG_BINARY\", \"data\": \"0g\"}]}]}",
        "{\"format\": \"Kalorimax settings store\", \"version\": 1, \"keys\": [{\"path\": \"A\", \"values\": "
        "[{\"name\": \"x\", \"type\": \"REG_SZ\", \"data\": 5}]}]}",
    };
    for (const char* text : damaged)
        EXPECT_THROW(TRegistryTree::Parse(QByteArray(text)), ERegistryException) << text;
}

TEST(RegistryStore, SeesChangesOfAnotherInstanceOfTheSameFile)
{
    const QString file = NewTempFolder("store") + "/s.kxreg";
    TRegistryStore a(file), b(file);
    EXPECT_FALSE(b.ReadValue("K", "v").has_value());  // caches the missing file
    a.Update([](TRegistryTree& t) { t.SetValue("K", TRegValue::FromInteger("v", 1)); });
    ASSERT_TRUE(b.ReadValue("K", "v").has_value());
    EXPECT_EQ(b.ReadValue("K", "v")->Number, 1);
    // This update has to start from the file as a left it. Had b worked on a stale tree, v would
    // be gone from the list below.
    b.Update([](TRegistryTree& t) { t.SetValue("K", TRegValue::FromInteger("w", 2)); });
    EXPECT_EQ(a.ValueNames("K"), (QStringList{"v", "w"}));
}

// The callback changes the tree before it throws, so the change has to be dropped together with
// the update. A new store then still reads 1 from the file.
TEST(RegistryStore, FailedUpdateWritesNothing)
{
    const QString file = NewTempFolder("store") + "/s.kxreg";
    TRegistryStore s(file);
    s.Update([](TRegistryTree& t) { t.SetValue("K", TRegValue::FromInteger("v", 1)); });
    EXPECT_THROW(s.Update([](TRegistryTree& t) {
        t.SetValue("K", TRegValue::FromInteger("v", 2));
        throw Exception("stop");
    }),
                 Exception);
    EXPECT_EQ(TRegistryStore(file).ReadValue("K", "v")->Number, 1);
}

TEST(RegistryStore, DamagedFileIsKeptAsideAndReportedOnce)
{
    const QString dir = NewTempFolder("store");
    const QString file = dir + "/s.kxreg";
    {
        // The inner block closes the file, which flushes the text to disk before the store reads
        // it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"format\": \"Kalorimax settings store\", \"version\": 1, \"keys\": [{\"path\": \"A\", \"val");
    }
    TRegistryStore s(file);
    try {
        // The first read must throw, and its message must name the file the damaged bytes are kept
        // in. The same read further down returns no value instead of throwing again.
        s.ReadValue("A", "x");
        FAIL() << "a damaged file must be reported";
    } catch (const ERegistryException& e) {
        EXPECT_TRUE(e.Message().contains("is damaged")) << e.what();
        EXPECT_TRUE(e.Message().contains(".damaged-")) << e.what();
    }
    const QStringList aside = QDir(dir).entryList({"s.kxreg.damaged-*"}, QDir::Files);
    // This has to be an ASSERT, because front() below needs a list that is not empty.
    ASSERT_EQ(aside.size(), 1);
    QFile kept(dir + "/" + aside.front());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll().endsWith("\"val"));  // the bytes are kept as they were
    // Afterwards the store works on an empty tree and writes a sound file.
    EXPECT_FALSE(s.ReadValue("A", "x").has_value());
    s.Update([](TRegistryTree& t) { t.SetValue("A", TRegValue::FromString("x", "y")); });
    EXPECT_EQ(TRegistryStore(file).ReadValue("A", "x")->Text, "y");
}

TEST(RegistryStore, FileIsPlainJsonForOutsideTools)
{
    const QString file = NewTempFolder("store") + "/s.kxreg";
    TRegistryStore s(file);
    s.Update([](TRegistryTree& t) {
        t.SetValue("Software\\QEL", TRegValue::FromString("Text", QString::fromUtf8("grüß")));
        t.SetValue("Software\\QEL", TRegValue::FromInteger("Num", -5));
        double d = 0.1;
        // The double is stored as its eight bytes in memory order. The script unpacks them as
        // little-endian, so both sides agree on a little-endian host.
        t.SetValue("Software\\QEL", TRegValue::FromBinary("Flt", QByteArray(reinterpret_cast<const char*>(&d), 8)));
    });
    QProcess py;
    // The script looks at the last entry of keys, so it relies on Software\QEL being written after
    // any parent key.
    py.start(test::Python3(), {"-c",
                         "import json,struct,sys\n"
                         "d=json.load(open(sys.argv[1],encoding='utf-8'))\n"
                         "v={x['name']:x for x in d['keys'][-1]['values']}\n"
                         "print(d['keys'][-1]['path'], v['Text']['data'], v['Num']['data'],"
                         " struct.unpack('<d', bytes.fromhex(v['Flt']['data']))[0])",
                         file});
    ASSERT_TRUE(py.waitForFinished(test::WaitLimitMs));
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(), QString::fromUtf8("Software\\QEL grüß -5 0.1"))
        << py.readAllStandardError().toStdString();
}

// Runs in a child process with the file and a tag as arguments. Each value gets an Update of its
// own, which gives two such processes up to 40 chances to interleave.
KX_TEST_CHILD(storeWriter)
{
    TRegistryStore s(args.at(0));
    const QString tag = args.at(1);
    for (int i = 0; i < 40; ++i)
        s.Update([&](TRegistryTree& t) { t.SetValue("K", TRegValue::FromInteger(tag + QString::number(i), i)); });
    return 0;
}

TEST(RegistryStore, ConcurrentProcessesLoseNoWrite)
{
    const QString file = NewTempFolder("store") + "/s.kxreg";
    // Both children are started before either is waited for, so that their updates can overlap.
    std::unique_ptr<QProcess> a(test::StartChild("storeWriter", {file, "a"}));
    std::unique_ptr<QProcess> b(test::StartChild("storeWriter", {file, "b"}));
    ASSERT_TRUE(test::ChildSucceeded(*a));
    ASSERT_TRUE(test::ChildSucceeded(*b));
    const QStringList names = TRegistryStore(file).ValueNames("K");
    // The tags keep the names apart, so two writers of 40 values must leave 80. An update based on
    // an outdated tree would drop names of the other process.
    EXPECT_EQ(names.size(), 80);
    for (int i = 0; i < 40; ++i) {
        EXPECT_TRUE(names.contains("a" + QString::number(i)));
        EXPECT_TRUE(names.contains("b" + QString::number(i)));
    }
}

}  // namespace
}  // namespace kx
