/*
 * Checks the settings service against a real store file: a test writes or reads through Reg, then
 * looks at the raw value in the store, or plants a raw value and reads it through Reg. This pins
 * both the results and the stored types, which existing settings files depend on. Further tests
 * cover string lists shared between processes, whole objects saved by their declared properties,
 * and the folder and version texts derived from the overrides. Most use the fixture's own service;
 * the last two build a bare one to show what happens before anything is assigned.
 */
#include "foundation/KXVerRegDM.h"
#include "foundation/QELFileLock.h"
#include "platform/stream/TypInfo.h"
#include "tests/foundation/SettingsFixture.h"

#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QStandardPaths>

#include <cstring>
#include <functional>

namespace kx {
namespace {

using test::SettingsFixture;

// The eight bytes of the double as they lie in memory, the form in which the float reads and
// writes keep a value.
QByteArray doubleBytes(double d)
{
    QByteArray b(8, '\0');
    std::memcpy(b.data(), &d, 8);
    return b;
}

// --- reads with defaults ----------------------------------------------------

struct DefaultCase {
    const char* name;
    // Called twice per case, first with create false and then with true. The result is turned into
    // text so that one table can hold all value families.
    std::function<QString(TQELVerReg&, bool create)> read;  // result as text
    const char* expected;
    // The plain families store a number or binary data, those ending in S store text: Integer
    // gives rdInteger, IntegerS gives rdString for the same kind of value.
    TRegDataType storedType;  // type written back when created
    const char* storedText;   // written-back value as text
};

// Joins the fixture's store and service with the table of cases, so each case starts with an empty
// store.
class ReadDefaultTest : public SettingsFixture, public ::testing::WithParamInterface<DefaultCase> {};

// Brings a raw value into the same text form as the expected results. The binary branch copies
// eight bytes without asking for the size, so it is meant for values written by the float family.
QString valueText(const TRegValue& v)
{
    switch (v.DataType) {
    case TRegDataType::rdString: return v.Text;
    case TRegDataType::rdInteger: return QString::number(v.Number);
    case TRegDataType::rdBinary: {
        double d = 0;
        std::memcpy(&d, v.Binary.constData(), 8);
        return QString::number(d);
    }
    default: return "?";
    }
}

// The order matters: the read without create comes first, because once the second read has stored
// the default the value is no longer missing.
TEST_P(ReadDefaultTest, MissingValueGivesDefaultAndIsWrittenOnlyWhenAsked)
{
    const DefaultCase& c = GetParam();
    EXPECT_EQ(c.read(*Reg, false), c.expected);
    EXPECT_FALSE(Raw("S", "v").has_value());
    EXPECT_TRUE(Store->KeyExists("\\Software\\QEL\\Kalorimax\\5.1\\S"));  // opening leaves the section behind
    EXPECT_EQ(c.read(*Reg, true), c.expected);
    const auto raw = Raw("S", "v");
    // Fatal on purpose: the lines below dereference the optional.
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(raw->DataType, c.storedType);
    EXPECT_EQ(valueText(*raw), c.storedText);
}

// FloatS stores 0.1234567 rounded to "0.123457". The result column shows the same digits because
// QString::number gives six significant digits by default. The last argument names each test after
// its case, so the names must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Families, ReadDefaultTest,
    ::testing::Values(
        DefaultCase{"BooleanTrue",
                    [](TQELVerReg& r, bool c) { return QString::number(r.AXReadBoolean("S", "v", true, c)); }, "1",
                    TRegDataType::rdInteger, "1"},
        DefaultCase{"BooleanFalse",
                    [](TQELVerReg& r, bool c) { return QString::number(r.AXReadBoolean("S", "v", false, c)); }, "0",
                    TRegDataType::rdInteger, "0"},
        DefaultCase{"Integer",
                    [](TQELVerReg& r, bool c) { return QString::number(r.AXReadInteger("S", "v", -7, c)); }, "-7",
                    TRegDataType::rdInteger, "-7"},
        DefaultCase{"Float",
                    [](TQELVerReg& r, bool c) { return QString::number(r.AXReadFloat("S", "v", 2.25, c)); }, "2.25",
                    TRegDataType::rdBinary, "2.25"},
        DefaultCase{"String", [](TQELVerReg& r, bool c) { return r.AXReadString("S", "v", "dflt", c); }, "dflt",
                    TRegDataType::rdString, "dflt"},
        DefaultCase{"IntegerS",
                    [](TQELVerReg& r, bool c) { return QString::number(r.AXReadIntegerS("S", "v", 42, c)); }, "42",
                    TRegDataType::rdString, "42"},
        DefaultCase{"FloatS",
                    [](TQELVerReg& r, bool c) { return QString::number(r.AXReadFloatS("S", "v", 0.1234567, c)); },
                    "0.123457", TRegDataType::rdString, "0.123457"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFixture, ExistingValueIsNeverRewrittenByARead)
{
    // The default is the opposite of the expected result, so a false can only come from the stored
    // 2. Create is true, which shows that the flag acts on missing values and not on unsuitable
    // ones.
    PutRaw("S", TRegValue::FromInteger("v", 2));
    EXPECT_FALSE(Reg->AXReadBoolean("S", "v", true, true));  // only exactly 1 is true
    EXPECT_EQ(Raw("S", "v")->Number, 2);
    PutRaw("S", TRegValue::FromInteger("v", -1));
    EXPECT_FALSE(Reg->AXReadBoolean("S", "v", true, true));
    PutRaw("S", TRegValue::FromInteger("v", 1));
    EXPECT_TRUE(Reg->AXReadBoolean("S", "v", false, true));
}

// --- value types --------------------------------------------------------------

TEST_F(SettingsFixture, TypeRulesOfTheReads)
{
    // One value of each type and spelling, so that each read below meets both data it accepts and
    // data it does not.
    PutRaw("S", TRegValue::FromString("txt42", "42"));
    PutRaw("S", TRegValue::FromString("txt", "forty-two"));
    PutRaw("S", TRegValue::FromInteger("num", 5));
    PutRaw("S", TRegValue::FromBinary("bin", doubleBytes(1.5)));
    PutRaw("S", TRegValue::FromString("comma", "1,5"));
    PutRaw("S", TRegValue::FromString("dot", "1.5"));

    // The integer read converts text: "42" gives 42, and text that is no number gives the default,
    // here 9. Binary data is an error instead, as no default may hide it.
    EXPECT_EQ(Reg->AXReadInteger("S", "txt42", 0, false), 42);
    EXPECT_EQ(Reg->AXReadInteger("S", "txt", 9, false), 9);
    EXPECT_THROW(Reg->AXReadInteger("S", "bin", 0, false), ERegistryException);
    EXPECT_EQ(Reg->AXReadFloat("S", "bin", 0, false), 1.5);
    EXPECT_THROW(Reg->AXReadFloat("S", "dot", 0, false), ERegistryException);  // no text-to-float in this family
    EXPECT_THROW(Reg->AXReadFloat("S", "num", 0, false), ERegistryException);
    EXPECT_THROW(Reg->AXReadString("S", "num", "", false), ERegistryException);
    // Text that does not parse gives the default in the S family. The default of -1 cannot be
    // confused with 1 or 1.5, which a partial or lenient reading of "1,5" would give.
    EXPECT_EQ(Reg->AXReadFloatS("S", "comma", -1, false), -1);  // "." is the only decimal mark
    EXPECT_EQ(Reg->AXReadFloatS("S", "dot", -1, false), 1.5);
    EXPECT_EQ(Reg->AXReadIntegerS("S", "txt", 3, false), 3);
    // The message names the file, the key and both types: a person can mend the value.
    const struct {
        // Each entry repeats a read that must throw. Says begins with the bracket that closes the
        // key, so it can be joined to the end of the key name below.
        std::function<void()> Read;
        const char* Says;
    } wrong[] = {
        {[&] { Reg->AXReadFloat("S", "num", 0, false); },
         "): it is a number (REG_DWORD) where a floating-point number (REG_BINARY of 8 bytes) is expected"},
        {[&] { Reg->AXReadString("S", "num", "", false); }, "): it is a number (REG_DWORD) where a text (REG_SZ) is expected"},
        {[&] { Reg->AXReadInteger("S", "bin", 0, false); },
         "): it is binary data (REG_BINARY) of 8 bytes where a number is expected"},
    };
    for (const auto& w : wrong) {
        SCOPED_TRACE(w.Says);
        try {
            w.Read();
            // Reached only when the read returned; without it a missing exception would pass
            // unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const ERegistryException& e) {
            EXPECT_TRUE(e.Message().startsWith("Invalid data type for '")) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains("in the settings file \"" + StoreFile + "\" (key \""))
                << e.Message().toStdString();
            // Joining the section name to Says proves that the key ends in \S and that the type
            // text follows directly.
            EXPECT_TRUE(e.Message().contains("\\S\"" + QString::fromLatin1(w.Says))) << e.Message().toStdString();
        }
    }
}

TEST_F(SettingsFixture, WritesKeepTheirFamilyType)
{
    // The integer write looks at the type already stored: over a text it writes "17" as text,
    // while the new value "m" becomes a real integer.
    PutRaw("S", TRegValue::FromString("n", "old text"));
    Reg->AXWriteInteger("S", "n", 17);  // an integer over a text stays text
    EXPECT_EQ(Raw("S", "n")->DataType, TRegDataType::rdString);
    EXPECT_EQ(Raw("S", "n")->Text, "17");
    Reg->AXWriteInteger("S", "m", 17);
    EXPECT_EQ(Raw("S", "m")->DataType, TRegDataType::rdInteger);
    Reg->AXWriteBoolean("S", "b", true);
    EXPECT_EQ(Raw("S", "b")->Number, 1);
    Reg->AXWriteFloat("S", "f", 0.1);
    EXPECT_EQ(Raw("S", "f")->Binary, doubleBytes(0.1));

    // At most six decimals are kept and trailing zeros dropped, with no exponent: 1234567.25 stays
    // whole, though it has more than six significant digits, and 0.0000001 rounds to "0".
    const std::pair<double, const char*> floatS[] = {
        {0.1234567, "0.123457"}, {2, "2"}, {-1.5, "-1.5"}, {1234567.25, "1234567.25"}, {0.0000001, "0"}};
    for (const auto& [value, text] : floatS) {
        Reg->AXWriteFloatS("S", "fs", value);
        EXPECT_EQ(Raw("S", "fs")->Text, text) << value;
    }
    Reg->AXWriteIntegerS("S", "is", -12);
    EXPECT_EQ(Raw("S", "is")->Text, "-12");
}

TEST_F(SettingsFixture, FailedWriteReportsTheSystemError)
{
    // A plain file stands where the store needs a folder. Unlike a folder without write
    // permission, this stops the write for any user, an administrator included.
    QFile blocker(Folder + "/not-a-folder");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TRegistryStore unwritable(Folder + "/not-a-folder/s.kxreg");
    Reg->SetStore(&unwritable);
    try {
        Reg->AXWriteString("S", "v", "x");
        ADD_FAILURE() << "the write must fail";
    } catch (const ERegistryException& e) {
        EXPECT_TRUE(e.Message().contains(" LastError:")) << e.what();
        EXPECT_TRUE(e.Message().contains(" RootKey:2147483649 CurrentKey:")) << e.what();
    }
    // The list write must raise the same class, so that callers need only one handler for both.
    EXPECT_THROW(Reg->WriteStringList("L", {"a"}), ERegistryException);
}

TEST_F(SettingsFixture, SectionAndValueNamesIgnoreLetterCase)
{
    // The first write fixes the spelling. The write in capitals finds the same value and changes
    // its content only, so the section still lists one name, in its first form.
    Reg->AXWriteString("Kalorimax", "AXUseCachedData", "x");
    EXPECT_EQ(Reg->AXReadString("kalorimax", "axusecacheddata", "", false), "x");
    Reg->AXWriteString("KALORIMAX", "AXUSECACHEDDATA", "y");
    QStringList names;
    Reg->AXReadSection("kalorimax", names);
    EXPECT_EQ(names, QStringList{"AXUseCachedData"});
    EXPECT_TRUE(Reg->AXKeyExists("Kalorimax", "axUseCachedData"));
    Reg->AXDeleteIdent("kaloriMAX", "AXUseCacheddata");
    EXPECT_FALSE(Reg->AXKeyExists("Kalorimax", "AXUseCachedData"));
}

TEST_F(SettingsFixture, SectionsListAndDelete)
{
    Reg->AXWriteString("UI\\V5Graphics", "a", "1");
    Reg->AXWriteString("UI\\V5Graphics", "b", "2");
    Reg->AXWriteString("UI\\Other", "c", "3");
    Reg->AXWriteString("FormStates\\TKXMainForm", "Left", "10");
    // The old entry shows that a listing replaces the content of the list instead of adding to it.
    QStringList list{"stale"};
    Reg->AXReadSubSections("UI", list);
    // Only the direct subsections come back, without their parent's name and in alphabetical
    // order: "Other" was written last and stands first.
    EXPECT_EQ(list, (QStringList{"Other", "V5Graphics"}));
    Reg->AXReadSection("UI\\V5Graphics", list);
    EXPECT_EQ(list, (QStringList{"a", "b"}));
    Reg->AXReadSection("Missing", list);  // listing neither fails nor creates the section
    EXPECT_TRUE(list.isEmpty());
    EXPECT_FALSE(Store->KeyExists("\\Software\\QEL\\Kalorimax\\5.1\\Missing"));
    // Deleting a section takes its subsections along. FormStates stands beside UI and keeps its
    // value, as the last check shows.
    Reg->AXDeleteKey("UI");
    Reg->AXReadSubSections("UI", list);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(Reg->AXReadString("FormStates\\TKXMainForm", "Left", "", false), "10");
}

// --- string lists -------------------------------------------------------------

TEST_F(SettingsFixture, StringListsUseCountAndIndexedValues)
{
    // Items are numbered from 0 and Count holds how many are valid. The shorter second list
    // overwrites 0 to 2 and sets Count to 3, so the old items 3 and 4 stay stored but are not
    // read.
    Reg->WriteStringList("Recent\\Files", {"a", "b", "c", "d", "e"});
    Reg->WriteStringList("Recent\\Files", {"x", "y", "z"});
    QStringList lines;
    Reg->ReadStringList("Recent\\Files", lines);
    EXPECT_EQ(lines, (QStringList{"x", "y", "z"}));
    EXPECT_EQ(Raw("Recent\\Files", "Count")->Text, "3");
    EXPECT_EQ(Raw("Recent\\Files", "3")->Text, "d");  // left behind, bounded by Count
    EXPECT_EQ(Raw("Recent\\Files", "4")->Text, "e");
    Reg->ReadStringList("Never\\Written", lines);
    EXPECT_TRUE(lines.isEmpty());
    // A Count that is no number is treated as 0: the read gives an empty list and raises nothing.
    PutRaw("Broken", TRegValue::FromString("Count", "many"));
    Reg->ReadStringList("Broken", lines);
    EXPECT_TRUE(lines.isEmpty());
}

// Runs in a process of its own, started by the test below. The first argument is the store file,
// the second the letter that marks this writer's lines.
KX_TEST_CHILD(listWriter)
{
    // Each process appends its lines to the shared list under the list's mutex.
    TQELVerReg reg;
    TRegistryStore store(args.at(0));
    reg.SetStore(&store);
    // These must equal the fixture's values. With another version or name the child would write
    // below a different root and the test would find no lines.
    reg.OverrideExefileVersionFloat(5.1);
    reg.OverrideExefileCompanyName("QEL");
    reg.OverrideExefileProductName("Kalorimax");
    for (int i = 0; i < 25; ++i) {
        // The guard lives for one pass, so the writers can take turns line by line. Without it
        // both could read the same list, and the later write would drop the line the other had
        // just added.
        TNamedMutexGuard whole("Shared_List");  // the read-modify-write of one list
        QStringList lines;
        reg.ReadStringList("Shared\\List", lines);
        lines << args.at(1) + QString::number(i);
        reg.WriteStringList("Shared\\List", lines);
    }
    return 0;
}

TEST_F(SettingsFixture, StringListsUnderConcurrentWritersLoseNoLine)
{
    // Both children are started before either is waited for; otherwise they would run one after
    // the other and never compete for the list.
    std::unique_ptr<QProcess> a(test::StartChild("listWriter", {StoreFile, "a"}));
    std::unique_ptr<QProcess> b(test::StartChild("listWriter", {StoreFile, "b"}));
    ASSERT_TRUE(test::ChildSucceeded(*a));
    ASSERT_TRUE(test::ChildSucceeded(*b));
    QStringList lines;
    Reg->ReadStringList("Shared\\List", lines);
    // Two writers with 25 lines each make 50. The set of the same size shows that no line appears
    // twice, and the filter that writer "a" has its full share.
    EXPECT_EQ(lines.size(), 50);
    EXPECT_EQ(lines.filter(QRegularExpression("^a\\d+$")).size(), 25);
    EXPECT_EQ(QSet<QString>(lines.begin(), lines.end()).size(), 50);
}

// --- whole objects ------------------------------------------------------------

KX_ENUM(TPersistedKind, kA, kB, kC)

class Persisted : public TPersistent {
    KX_STREAMED_CLASS(Persisted)
public:
    using TKind = TPersistedKind;
    // Lets the tests write Persisted::kC, as if the enumeration were declared in the class.
    static constexpr TKind kA = TPersistedKind::kA, kB = TPersistedKind::kB, kC = TPersistedKind::kC;

    int Count = 3;
    // Too large for 32 bits, so a conversion through int on the way to the store or back would
    // show.
    qint64 Big = 1LL << 40;
    double Factor = 0.5;
    QString Title = "t";
    TKind Kind = kB;
    bool Active = true;
    QChar Mark = 'x';
    QString Transient = "not stored";
    QStringList Skipped{"a"};
};

// The stored names come from the texts declared here, not from the member names, so renaming a
// text would orphan values already saved.
KX_DEFINE_PERSISTENT_CLASS(Persisted, TPersistent)
void Persisted::DeclareProperties(TPropertyDecl<Persisted>& p)
{
    p.Prop("Count", &Persisted::Count);
    p.Prop("Big", &Persisted::Big);
    p.Prop("Factor", &Persisted::Factor);
    p.Prop("Title", &Persisted::Title);
    p.Prop("Kind", &Persisted::Kind);
    p.Prop("Active", &Persisted::Active);
    p.Prop("Mark", &Persisted::Mark);
    // Declared but marked as not stored, so it is neither written nor listed. Skipped has no such
    // mark and is left out as well: a string list is not among the types written.
    p.Prop("Transient", &Persisted::Transient).Stored(false);
    p.Prop("Skipped", &Persisted::Skipped);
}

TEST_F(SettingsFixture, WholeObjectsByTheirStoredProperties)
{
    Persisted out;
    out.Count = -4;
    out.Factor = 1.0 / 3.0;
    out.Title = "Heat pump";
    out.Kind = Persisted::kC;
    out.Active = false;
    Reg->AXWritePersistent("Obj", &out);
    QStringList names;
    Reg->AXReadSection("Obj", names);
    // The names come sorted and not in the order of declaration; Transient and Skipped are absent.
    EXPECT_EQ(names, (QStringList{"Active", "Big", "Count", "Factor", "Kind", "Mark", "Title"}));
    // Objects use the text forms: a third is cut to six decimals, so the object read back holds
    // 0.333333 and not the original value. Enumerations are stored by name, so their order may
    // change without harming saved files.
    EXPECT_EQ(Raw("Obj", "Factor")->Text, "0.333333");
    EXPECT_EQ(Raw("Obj", "Kind")->Text, "kC");
    EXPECT_EQ(Raw("Obj", "Active")->Text, "False");
    EXPECT_EQ(Raw("Obj", "Big")->Text, "1099511627776");

    Persisted in;
    Reg->AXReadPersistent("Obj", &in);
    EXPECT_EQ(in.Count, -4);
    EXPECT_DOUBLE_EQ(in.Factor, 0.333333);
    EXPECT_EQ(in.Title, "Heat pump");
    EXPECT_EQ(in.Kind, Persisted::kC);
    EXPECT_FALSE(in.Active);
    EXPECT_EQ(in.Big, 1LL << 40);
    EXPECT_EQ(in.Transient, "not stored");

    // A float that is no number and an empty enumeration keep the current value;
    // missing values read the current value as default and write nothing back.
    PutRaw("Obj", TRegValue::FromString("Factor", "n/a"));
    PutRaw("Obj", TRegValue::FromString("Kind", ""));
    Reg->AXDeleteIdent("Obj", "Title");
    // A fresh object, so the values that must survive are the initial ones: 0.5, kB and "t".
    Persisted keep;
    Reg->AXReadPersistent("Obj", &keep);
    EXPECT_EQ(keep.Factor, 0.5);
    EXPECT_EQ(keep.Kind, Persisted::kB);
    EXPECT_EQ(keep.Title, "t");
    EXPECT_FALSE(Raw("Obj", "Title").has_value());

    // Integers are stricter than floats here: "n/a" above left Factor unchanged, but "abc" for
    // Count raises an error.
    PutRaw("Obj", TRegValue::FromString("Count", "abc"));
    EXPECT_THROW(Reg->AXReadPersistent("Obj", &keep), EConvertError);

    // Writing an object first erases its section. With no object nothing follows, so this call
    // works as a delete.
    Reg->AXWritePersistent("Obj", nullptr);  // nothing: the section is left erased
    EXPECT_FALSE(Store->KeyExists("\\Software\\QEL\\Kalorimax\\5.1\\Obj"));
}

// --- root, folders, version -----------------------------------------------------

TEST_F(SettingsFixture, RootWithAndWithoutBaseRegKey)
{
    // The root is built from company, product and version. The search path key ends with a
    // backslash, the other two do not, so code that appends a name must know which one it has.
    EXPECT_EQ(Reg->BaseRegKey(), "\\Software\\QEL\\Kalorimax\\5.1");
    EXPECT_EQ(Reg->BaseSearchPathRegKey(), "\\Software\\QEL\\Kalorimax\\5.1\\SearchPaths\\");
    EXPECT_EQ(Reg->ApplRegKey(), "\\Software\\QEL\\Kalorimax\\5.1\\Kalorimax");

    SetCommandLine(QStringList{"prog", "/BaseRegKey", "\\Software\\Test"});
    // A new service is needed because Reg has already worked out and kept its root in the lines
    // above.
    TQELVerReg other;
    other.SetStore(Store.get());
    EXPECT_EQ(other.BaseRegKey(), "\\Software\\Test");  // no version needed for a given root
    other.AXWriteString("Sec", "v", "below test");
    EXPECT_EQ(Store->ReadValue("\\Software\\Test\\Sec", "v")->Text, "below test");
    // Raw looks below the usual root, which shows that the value went only to the given one.
    EXPECT_FALSE(Raw("Sec", "v").has_value());
    SetCommandLine(QStringList{"prog", "-baseregkey:\\Software\\Other"});
    EXPECT_EQ(other.BaseRegKey(), "\\Software\\Test");  // cached for the life of the service
    // The command line belongs to the whole process; left as it was, it would move the root for
    // later tests.
    SetCommandLine(QStringList{"prog"});
}

TEST_F(SettingsFixture, FolderTexts)
{
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // AppDataPath comes without a closing slash, the folders below it with one. Product and
    // version are joined without a separator: "Kalorimax" and "5.1" give "Kalorimax5.1".
    EXPECT_EQ(Reg->AppDataPath(), data + "/Kalorimax5.1");
    EXPECT_EQ(Reg->AppDataPathData(), data + "/Kalorimax5.1/Data/");
    EXPECT_TRUE(QFileInfo(Reg->AppDataPathData()).isDir());
    EXPECT_EQ(Reg->AppDataPathStaticData(), data + "/Kalorimax5.1/StaticData/");
    Reg->OverrideAppDataPathStatusData(Folder + "/static/");
    EXPECT_EQ(Reg->AppDataPathStaticData(), Folder + "/static/");
    EXPECT_TRUE(QFileInfo(Folder + "/static").isDir());

    // These three lie below the temp path set by the fixture, unlike the data folders above.
    EXPECT_EQ(Reg->AXApplicationDataRoot(), Folder + "/tmp/Kalorimax/5.1/");
    EXPECT_EQ(Reg->AXFiledataRoot(), Folder + "/tmp/Kalorimax/5.1/CurPrj/");
    EXPECT_EQ(Reg->AXUndoDataRoot(), Folder + "/tmp/Kalorimax/5.1/UnDoData/");
    // A file counts as internal by its path, and letter case matters, unlike in the names of
    // sections and values.
    EXPECT_TRUE(Reg->IsInternalFile(Folder + "/tmp/Kalorimax/5.1/CurPrj/p.kxpx"));
    EXPECT_FALSE(Reg->IsInternalFile(Folder + "/tmp/kalorimax/5.1/curprj/p.kxpx"));

    // Unset: a folder below the user's data folder, made at once.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    EXPECT_EQ(Reg->RootWorkDirFromReg(), dataHome + "/" + Reg->ProductName() + "/Work/");
    EXPECT_TRUE(QFileInfo(Reg->RootWorkDirFromReg()).isDir());
    // An empty section name means the settings root itself. The text is stored without a closing
    // slash and the read adds it, so callers can append a file name directly.
    Reg->AXWriteString("", "RootWorkDir", "/srv/work");
    EXPECT_EQ(Reg->RootWorkDirFromReg(), "/srv/work/");
    // Unlike RootWorkDir, an unset WorkDir has no fallback: it stays empty, and MapDir becomes a
    // relative path.
    EXPECT_EQ(Reg->WorkDirFromReg(), "");
    EXPECT_EQ(Reg->MapDir(), "Maps/");
    Reg->AXWriteString("", "WorkDir", "/w");
    EXPECT_EQ(Reg->WorkDirFromReg(), "/w/");  // read again at every call
    // From here on the folder set in the program wins over the stored one: the later write of
    // "/changed" has no effect, and MapDir follows the set folder too.
    Reg->SetWorkDir("/run/");
    Reg->AXWriteString("", "WorkDir", "/changed");
    EXPECT_EQ(Reg->WorkDirFromReg(), "/run/");
    EXPECT_EQ(Reg->MapDir(), "/run/Maps/");
}

TEST_F(SettingsFixture, VersionTexts)
{
    EXPECT_EQ(Reg->ApplVersion(), "5.1");
    EXPECT_EQ(Reg->FileVersion(), "5.1.341");
    // FileVersion turns commas into points, while VersionString(true) below shows the text as it
    // was given.
    Reg->OverrideExefileVersion("5,1,341");
    EXPECT_EQ(Reg->FileVersion(), "5.1.341");
    // The build title follows after a space. With no title the space remains, so this text ends in
    // one.
    EXPECT_EQ(Reg->VersionString(false), "5.1 ");
    Reg->OverrideExefileProductBuildtitle("Beta 2");
    EXPECT_EQ(Reg->VersionString(true), "5,1,341 Beta 2");
    Reg->OverrideExefileVersionFloat(5.25);
    EXPECT_EQ(Reg->VersionString(false), "5.2 Beta 2");  // the first decimal, halves to even
    // ApplVersion groups thousands with a comma.
    Reg->OverrideExefileVersionFloat(1234.5);
    EXPECT_EQ(Reg->ApplVersion(), "1,234.5");

    // The whole number is compared, not its single bits: 3 combines the bits of Debug and Beta and
    // still gives no text.
    const std::pair<int, const char*> flags[] = {{1, "Debug"}, {2, "Beta"}, {4, "Patched"}, {8, "Private"},
                                                 {32, "Special"}, {3, ""}, {0, ""}, {16, ""}};
    for (const auto& [flag, text] : flags)
        EXPECT_EQ(TQELVerReg::VInfoFlagText(flag), text) << flag;
    Reg->OverrideExefileFileFlags(2);
    EXPECT_EQ(Reg->VersionFlagText(), "Beta");
}

TEST(SettingsService, UnassignedValuesNameTheirField)
{
    TQELVerReg reg;
    // Derived values fail with the message of the first field they ask for: BaseRegKey also needs
    // the product and the version, but names the company because it comes first.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { reg.ExefileVersionFloat(); }, "FOverrideExefileVersionFloat not assigned"},
        {[&] { reg.ExefileVersion(); }, "FOverrideExefileVersion not assigned"},
        {[&] { reg.ExefileCompanyName(); }, "FOverrideExefileCompanyName not assigned"},
        {[&] { reg.ExefileProductName(); }, "FOverrideExefileProductName not assigned"},
        {[&] { reg.ExefileFileFlags(); }, "FOverrideExefileFileFlags not assigned"},
        {[&] { reg.TempPath(); }, "FOverrideTempPath not assigned"},
        {[&] { reg.ApplVersion(); }, "FOverrideExefileVersionFloat not assigned"},
        {[&] { reg.BaseRegKey(); }, "FOverrideExefileCompanyName not assigned"},
        {[&] { reg.AXFiledataRoot(); }, "FOverrideTempPath not assigned"},
    };
    for (const auto& [call, message] : cases) {
        try {
            call();
            ADD_FAILURE() << "no error for " << message;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), message);
        }
    }
    // The build title is optional: unassigned, it is simply empty.
    EXPECT_EQ(reg.ExefileProductBuildTitle(), "");
}

TEST(SettingsService, ProcessWideInstance)
{
    // Clears what an earlier test in the same process may have assigned, so the checks start from
    // a known state.
    SetQELVerReg(nullptr);
    EXPECT_EQ(QELVerRegOrNil(), nullptr);
    try {
        // Two ways to ask: QELVerRegOrNil answers null when nothing is assigned, QELVerReg raises
        // an error. ReadRegString fails as well and does not fall back to its default.
        QELVerReg();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Please assign a value to QELVerReg");
    }
    EXPECT_THROW(ReadRegString("S", "v", "", false), Exception);
    {
        // The inner block ends the life of the service while it is still assigned, which the check
        // after the block relies on.
        TQELVerReg plain;
        SetQELVerReg(&plain);
        EXPECT_EQ(QELVerReg(), &plain);
        EXPECT_THROW(KXVerReg(), EInvalidCast);  // not the product's class
    }
    EXPECT_EQ(QELVerRegOrNil(), nullptr);  // a freed service does not stay assigned
}

}  // namespace
}  // namespace kx

