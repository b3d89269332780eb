// Project files: the zip container checked with Python's zipfile, the binary container,
// the single-stream form, a damaged file leaving an empty project, the kept ".~" copy,
// and the meta-information entry checked with Python's json.
#include "document/NeighbourServices.h"
#include "document/ObjectStreaming.h"
#include "foundation/QELZip.h"
#include "foundation/ShowStatus.h"
#include "platform/stream/Streams.h"
#include "tests/document/ConfigFixture.h"
#include "tests/providers/ZoneGuard.h"
#include "tests/support/SystemPython.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

namespace kx::test {
namespace {

// Blanks the 10-byte value of every "ModifiedTime" key.
QByteArray WithoutModifiedTimes(QByteArray d)
{
    // The match takes in the byte that follows the name, so it is 12 letters plus 1 and the value
    // begins at p + 13. The explicit length keeps the count in step with the offsets used below.
    const QByteArray key("ModifiedTime\x05", 13);
    // A match whose ten value bytes would run past the end stops the loop, so a key cut off at the
    // end is left as it is. The array comes in by value, and the caller's bytes stay untouched.
    for (qsizetype p = d.indexOf(key); p >= 0 && p + 13 + 10 <= d.size(); p = d.indexOf(key, p + 1))
        for (int i = 0; i < 10; ++i) d[p + 13 + i] = 0;
    return d;
}

// With "-c" Python puts the extra arguments at sys.argv[1] and on. The output comes back trimmed,
// so a script's last newline does not add an empty line when the caller splits the text.
QString RunPython(const QString& script, const QStringList& args)
{
    QProcess p;
    p.start(test::Python3(), QStringList{QStringLiteral("-c"), script} + args);
    // EXPECT is used rather than ASSERT because a fatal assertion can only return from a void
    // function. A failing script therefore marks the test as failed, shows its error output, and
    // the caller goes on with whatever was printed.
    EXPECT_TRUE(p.waitForFinished(test::WaitLimitMs));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// A file that cannot be opened marks the test as failed and gives an empty array, so the
// comparisons that follow still run.
QByteArray ReadAll(const QString& name)
{
    QFile f(name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// googletest makes a new fixture object for each test, so every test has a temporary folder of its
// own, which goes away with the object. The helpers build a known project, replace it by an empty
// one, and supply the callback that Load uses for further alternatives.
class ProjectFiles : public ConfigFixture {
protected:
    void SetUp() override
    {
        ConfigFixture::SetUp();
        // A fatal failure here keeps the test body from running, so no test writes to a folder
        // that was not made.
        ASSERT_TRUE(Dir.isValid());
    }
    void TearDown() override
    {
        // The tests install lambdas that capture their local variables by reference, and those are
        // gone once the test body has returned. Both sets of hooks are emptied before the base
        // fixture's teardown so that nothing later can call into them.
        NeighbourServices() = {};
        KVMainHooks() = {};
        ConfigFixture::TearDown();
    }
    // Three alternatives with distinct names and project descriptions; the first current.
    void MakeProject()
    {
        const char* names[] = {"Reference", "Bigger boiler", "Heat pump"};
        for (int i = 0; i < 3; ++i) {
            // AddAlternative also makes the new alternative current, which is why the name is set
            // through CurrentKVMain. Index, name and description go together: number 1 is "Bigger
            // boiler" with "Plant 1", so a test can tell which alternative a loaded value came
            // from.
            TProjectID& pid = AddAlternative();
            CurrentKVMain()->SetAltName(QString::fromLatin1(names[i]));
            pid.ProjMetaInfo().Data.ShortDesc = QStringLiteral("Plant %1").arg(i);
        }
        SetCurrentKVMain(KVMainList().Items(0));
    }
    // The project replaced by an empty one of one alternative, as the main window leaves it.
    void EmptyProject()
    {
        // The current alternative is let go before the list is cleared, so the current pointer is
        // never left on an entry the list has dropped.
        SetCurrentKVMain(nullptr);
        KVMainList().Clear();
        AddAlternative();
        // With the root emptied as well, a tree found after a load can only have come from the
        // file.
        KVMainList().Items(0)->Root().Clear();
    }
    TKVMainCreateAlternativeCB Creator()
    {
        // Both arguments are ignored. The callback adds an alternative to the list and hands back
        // a pointer to it while the list keeps it.
        return [this](bool, int32_t) {
            TKVMain& m = KVMainList().Add();
            // The calculation-side identification is registered only if the new alternative does
            // not have one yet, so it is not registered twice under the same id.
            if (!m.RootDataRegister().GetFromId(ridProjectIDCalc))
                m.RootDataRegister().RegisterRootData(std::make_unique<TProjectIDCalc>());
            return &m;
        };
    }
    QString Path(const char* name) const { return Dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir Dir;
};

TEST_F(ProjectFiles, ZipProjectOfThreeAlternativesReadsBackEqualAndIsAStandardStoredArchive)
{
    MakeProject();
    const QString file = Path("plant.kxpx");
    // False marks an ordinary save, which makes the file the project's current one. The
    // auto-backup passes true and leaves that name alone.
    KVMainList().Save(file, false);
    EXPECT_EQ(KVMainList().FCurFilename, file);
    // The script checks the archive without the program's own reader: checksums, entry order, and
    // compression type 0 (stored) throughout. Each .dfm entry opens with 15 fixed bytes (3 + 9 + 1
    // + 2), followed by a little-endian length of what comes after the first 19 bytes. An entry of
    // 100 bytes must therefore carry 81.
    const QString script = QStringLiteral(R"(
import sys, zipfile, struct
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
names = z.namelist()
print(','.join(names))
for i in z.infolist():
    assert i.compress_type == 0, i.filename
    if i.filename.endswith('.dfm'):
        d = z.read(i)
        assert d[:15] == b'\xff\x0a\x00TENVELOPE\x00\x30\x10', i.filename
        assert struct.unpack('<i', d[15:19])[0] == len(d) - 19, i.filename
)");
    // The order counts as well as the names: the summary comes first, then the trees in list
    // order, and the settings last.
    EXPECT_EQ(RunPython(script, {file}),
              QStringLiteral("MetaInformation.json,KVMains/000.dfm,KVMains/001.dfm,KVMains/002.dfm,settings.dfm"));

    EmptyProject();
    ASSERT_TRUE(KVMainList().Load(file, Creator(), nullptr, true));
    ASSERT_EQ(KVMainList().Count(), 3);
    EXPECT_EQ(CurrentKVMain(), KVMainList().Items(0));
    // Saved again, every tree and the settings are the same bytes but for the items'
    // modification times (the save stamps the project identification's result flag).
    const QString again = Path("again.kxpx");
    KVMainList().Save(again, false);
    TZipFile a, b;
    a.Open(file, zmRead);
    b.Open(again, zmRead);
    // The loop below reads both archives by the names of the first, so a difference in the lists
    // has to end the test here.
    ASSERT_EQ(a.FileNames(), b.FileNames());
    for (const QString& n : a.FileNames()) {
        // The summary entry is left out of the byte comparison. Its description is checked on the
        // loaded project further down.
        if (!n.endsWith(QStringLiteral(".dfm"))) continue;
        QByteArray x, y;
        a.Read(n, x);
        b.Read(n, y);
        EXPECT_EQ(WithoutModifiedTimes(x), WithoutModifiedTimes(y)) << n.toStdString();
    }
    EXPECT_EQ(KVMainList().Items(2)->GetAltName(), QStringLiteral("Heat pump"));
    // The summary travels in its own entry, that of the reference.
    auto* pid = dynamic_cast<TProjectID*>(KVMainList().Items(0)->GetDataLevel0(100));
    // The cast gives null when the object is missing or of another type, so the test must stop
    // before it is used.
    ASSERT_TRUE(pid);
    EXPECT_EQ(pid->ProjMetaInfo().Data.ShortDesc, QStringLiteral("Plant 0"));
}

// The trees are taken in the archive's order, whatever their numbers say.
TEST_F(ProjectFiles, ZipTreesLoadInArchiveOrder)
{
    MakeProject();
    KVMainList().Save(Path("plant.kxpx"), false);
    {
        TZipFile src, dst;
        src.Open(Path("plant.kxpx"), zmRead);
        dst.Open(Path("shuffled.kxpx"), zmWrite);
        // The settings stand between the trees, and the summary is not copied at all, yet the load
        // must succeed. Entry 002 holds the third alternative, so "Heat pump" comes first after
        // loading, followed by 000 and 001.
        for (const char* e : {"KVMains/002.dfm", "settings.dfm", "KVMains/000.dfm", "KVMains/001.dfm"}) {
            QByteArray b;
            src.Read(QString::fromLatin1(e), b);
            dst.Add(b, QString::fromLatin1(e), zcStored);
        }
        // Closed before the load so that the archive is complete on disk when it is opened again.
        dst.Close();
    }
    EmptyProject();
    ASSERT_TRUE(KVMainList().Load(Path("shuffled.kxpx"), Creator(), nullptr, true));
    ASSERT_EQ(KVMainList().Count(), 3);
    EXPECT_EQ(KVMainList().Items(0)->GetAltName(), QStringLiteral("Heat pump"));
    EXPECT_EQ(KVMainList().Items(1)->GetAltName(), QStringLiteral("Reference"));
    EXPECT_EQ(KVMainList().Items(2)->GetAltName(), QStringLiteral("Bigger boiler"));
}

TEST_F(ProjectFiles, SavingAgainKeepsOneBackupCopyOfThePreviousContent)
{
    MakeProject();
    const QString file = Path("plant.kxpx");
    KVMainList().Save(file, false);
    // The bytes of the first save are the yardstick for the rest of the test: the copy must equal
    // them after the second save and after both attempts to save under the copy's own name.
    const QByteArray first = ReadAll(file);
    KVMainList().Items(0)->SetAltName(QStringLiteral("Renamed"));
    KVMainList().Save(file, false);
    // The copy's name puts the tilde in front of the extension, so plant.kxpx gives plant.~kxpx.
    EXPECT_EQ(ReadAll(Path("plant.~kxpx")), first);
    EXPECT_NE(ReadAll(file), first);
    // A name of a backup copy is never written over.
    EXPECT_THROW(KVMainList().Save(Path("plant.~kxpx"), false), EInOutError);
    EXPECT_EQ(ReadAll(Path("plant.~kxpx")), first);
    // With the main window's save-as installed, that runs instead and nothing is written.
    int saveAs = 0;
    KVMainHooks().SaveProjectAs = [&] { ++saveAs; };
    KVMainList().Save(Path("plant.~kxpx"), false);
    EXPECT_EQ(saveAs, 1);
    EXPECT_EQ(ReadAll(Path("plant.~kxpx")), first);
    KVMainHooks().SaveProjectAs = nullptr;
    // The auto-backup leaves the project's name alone and keeps no copy.
    KVMainList().Save(Path("backup1.kxpx"), true);
    EXPECT_EQ(KVMainList().FCurFilename, file);
    EXPECT_FALSE(QFile::exists(Path("backup1.~kxpx")));
}

// When the previous content cannot be kept under its ".~" name, the save stops and the
// project file stays as it was, in both containers.
TEST_F(ProjectFiles, SaveWithoutItsBackupCopyLeavesTheProjectAlone)
{
    MakeProject();
    // The two extensions choose the container, and both must go through the same steps with the
    // same outcome.
    for (const char* name : {"zipped.kxpx", "binary.kxp"}) {
        SCOPED_TRACE(name);
        const QString file = Path(name);
        KVMainList().Save(file, false);
        const QByteArray first = ReadAll(file);
        const QString backup = BackupFileName(file);
        // The result is not checked, since there need not be a copy after a single save. Only the
        // name has to be free for the folder.
        QFile::remove(backup);
        // mkpath makes a folder with the copy's name and a subfolder in it. Because it is not
        // empty, a plain remove or a rename cannot take its place, and keeping the copy has to
        // fail.
        ASSERT_TRUE(QDir().mkpath(backup + "/occupied"));  // a folder in the way
        // The project now differs from the file, so a save that went through in spite of the
        // obstacle would show in the comparison with the first content.
        KVMainList().Items(0)->SetAltName(QStringLiteral("Renamed"));
        EXPECT_THROW(KVMainList().Save(file, false), EInOutError);
        EXPECT_EQ(ReadAll(file), first);
        // For "zipped.kxpx" the filter becomes "zipped.*", which would also catch a temporary file
        // of the same base name. The folder in the way matches too, but QDir::Files leaves it out.
        EXPECT_EQ(QDir(Dir.path()).entryList({QString::fromLatin1(name).section('.', 0, 0) + ".*"}, QDir::Files),
                  QStringList{QString::fromLatin1(name)});  // no temporary file left behind
        QDir(backup).removeRecursively();
        // The name is put back so that the second container starts from the same project as the
        // first.
        KVMainList().Items(0)->SetAltName(QStringLiteral("Reference"));
    }
}

TEST_F(ProjectFiles, BinaryContainerBlocksAddUpAndReadBack)
{
    MakeProject();
    const QString file = Path("plant.kxp");
    KVMainList().Save(file, false);
    const QByteArray data = ReadAll(file);
    // Twelve bytes are the least the layout can have: four of marker, four for the first block's
    // length and four for the number of trees. The check also keeps the first length read within
    // the data.
    ASSERT_GE(data.size(), 12);
    EXPECT_EQ(data.left(4), QByteArray("\x25\xBF\x04\x00", 4));
    // Puts four bytes together with the lowest first, so 03 00 00 00 gives 3. The step through
    // uint8_t is needed because char may be signed: a byte FF would otherwise widen to FFFFFFFF
    // and spoil the bytes above it.
    auto int32At = [&](qsizetype p) {
        return int32_t(uint32_t(uint8_t(data[p])) | uint32_t(uint8_t(data[p + 1])) << 8 |
                       uint32_t(uint8_t(data[p + 2])) << 16 | uint32_t(uint8_t(data[p + 3])) << 24);
    };
    qsizetype pos = 4;
    // Each block is a length followed by that many bytes, and the length does not count its own
    // four. A first block of 100 bytes moves the position from 4 to 108, where the number of trees
    // stands, and the first tree's length is at 112.
    pos += 4 + int32At(pos);
    const int32_t n = int32At(pos);
    EXPECT_EQ(n, 3);
    pos += 4;
    for (int i = 0; i < n; ++i) pos += 4 + int32At(pos);
    // Ending exactly at the file's size shows that nothing follows the last tree and that no
    // length is off.
    EXPECT_EQ(pos, data.size());

    EmptyProject();
    ASSERT_TRUE(KVMainList().Load(file, Creator(), nullptr, true));
    ASSERT_EQ(KVMainList().Count(), 3);
    EXPECT_EQ(KVMainList().Items(1)->GetAltName(), QStringLiteral("Bigger boiler"));
}

TEST_F(ProjectFiles, SingleStreamFileWithAProjectNameLoadsAsOneAlternative)
{
    MakeProject();
    const QString file = Path("single.kxp");
    // Writes one tree and the settings straight to a file, with neither container around them. The
    // project's own Load must recognise this form and make a project of it.
    WriteObjectsToFile(file, KVMainList().Items(1)->Root(), *Settings(), false);
    EmptyProject();
    ASSERT_TRUE(KVMainList().Load(file, Creator(), nullptr, true));
    EXPECT_EQ(KVMainList().Count(), 1);
    EXPECT_EQ(KVMainList().Items(0)->GetAltName(), QStringLiteral("Bigger boiler"));
}

// One alternative alone: the zip form, the single-stream form and its deflated variant
// all load into an alternative; a damaged file empties only that alternative.
TEST_F(ProjectFiles, SingleAlternativeFilesLoadInEveryForm)
{
    MakeProject();
    TKVMain& src = *KVMainList().Items(1);
    SetCurrentKVMain(&src);
    // The extension picks the form: .kxpx gives the zip and .kxp the single stream.
    src.SaveSingle(Path("alt.kxpx"), false);
    src.SaveSingle(Path("alt.kxp"), false);
    {
        TMemoryStream plain, packed;
        src.SaveSingleToStream(plain);
        // After the write the stream stands at its end, so it is set back to the start before its
        // content is packed.
        plain.Seek(0, TSeekOrigin::soBeginning);
        CompressStream(plain, packed);
        QFile f(Path("packed.kxp"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(packed.Bytes());
    }
    {
        QFile f(Path("bad.kxp"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xFF\x0A\x00TENVELOPE but nothing sensible");
    }
    // The target is another alternative than the source. Its own name is "Heat pump", so the name
    // expected below can only come from a file.
    TKVMain& dst = *KVMainList().Items(2);
    SetCurrentKVMain(&dst);
    for (const char* name : {"alt.kxpx", "alt.kxp", "packed.kxp"}) {
        SCOPED_TRACE(name);
        // Set before each load, so that a round cannot pass on the name left by the one before.
        dst.SetAltName(QStringLiteral("other"));
        ASSERT_TRUE(dst.LoadSingle(Path(name), nullptr, true));
        EXPECT_EQ(dst.GetAltName(), QStringLiteral("Bigger boiler"));
        // A count of one shows that the load replaces the tree. Added to the old one, it would
        // give two.
        EXPECT_EQ(dst.Root().Count(), 1);
    }
    // The failed load empties the target, while the first alternative, which took no part, keeps
    // its tree.
    EXPECT_THROW(dst.LoadSingle(Path("bad.kxp"), nullptr, true), EAbort);
    EXPECT_EQ(dst.Root().Count(), 0);
    EXPECT_EQ(KVMainList().Items(0)->Root().Count(), 1);

    TMemoryStream ms;
    src.SaveSingleToStream(ms);
    ms.Seek(0, TSeekOrigin::soBeginning);
    // The target is empty at this point, so this also shows that an alternative can be loaded
    // again after a damaged file.
    ASSERT_TRUE(dst.LoadSingleFromStream(ms));
    EXPECT_EQ(dst.Root().Count(), 1);

    // Loaded while another alternative is current, the summary and the result flag are
    // the loaded alternative's own.
    auto pidOf = [](TKVMain& m) { return dynamic_cast<TProjectID*>(m.GetDataLevel0(100)); };
    SetCurrentKVMain(KVMainList().Items(0));
    ASSERT_TRUE(dst.LoadSingle(Path("alt.kxpx"), nullptr, true));
    ASSERT_TRUE(pidOf(dst) && pidOf(*KVMainList().Items(0)));
    // The file was saved from alternative 1, so the target takes "Plant 1" although alternative 0
    // is current, and alternative 0 keeps "Plant 0".
    EXPECT_EQ(pidOf(dst)->ProjMetaInfo().Data.ShortDesc, QStringLiteral("Plant 1"));
    EXPECT_EQ(pidOf(*KVMainList().Items(0))->ProjMetaInfo().Data.ShortDesc, QStringLiteral("Plant 0"));
}

// A label that keeps every text the status service shows (repeats once), from the
// first non-empty one on.
struct TRecordingLabel : IStatusLabel {
    // Until something is kept, empty texts are dropped; after that, only a text equal to the last
    // one is. The sequence "", "a", "a", "", "" leaves "a", "". The closing empty text is kept
    // because it shows that the status was cleared.
    void SetText(const QString& t) override
    {
        if (Texts.isEmpty() ? !t.isEmpty() : Texts.back() != t) Texts << t;
    }
    QStringList Texts;
};

TEST_F(ProjectFiles, LoadShowsItsProgressTextsUnderProjectLoad)
{
    MakeProject();
    KVMainList().Save(Path("plant.kxpx"), false);
    KVMainList().Save(Path("plant.kxp"), false);
    SetCurrentKVMain(KVMainList().Items(0));
    KVMainList().Items(0)->SaveSingle(Path("one.kxp"), false);  // single-stream form
    // The loading text takes its name from the context's current file, not from the path given to
    // Load. The folder is left out, whereas the unpacking text shows the full path.
    KXAppContext().SetCurrentFile(QStringLiteral("/projects/Plant.kxpx"));
    const QString lt = "Is loading data: Plant.kxpx";
    const QString unpack = "Unpacking file: " + Path("plant.kxpx");
    struct TCase {
        const char* File;
        TStatusQuantity Quantity;
        QStringList Texts;
    };
    // The numbers leave out the first alternative: three alternatives give "1 out of 2" and "2 out
    // of 2". Each list ends with an empty text, since the load has to clear its status when it is
    // done.
    const TCase cases[] = {
        {"plant.kxpx", sqAll,
         {lt, unpack, lt, lt + "  Alternative 1 out of 2", unpack, lt, lt + "  Alternative 2 out of 2", unpack, lt,
          ""}},
        {"plant.kxpx", sqMinimal, {lt, ""}},
        // The binary container names its alternatives whatever the quantity.
        {"plant.kxp", sqMinimal,
         {lt, lt + "  Reference", lt + "  Alternative 1 out of 2", lt + "  Alternative 2 out of 2", ""}},
        {"one.kxp", sqAll, {lt, ""}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        EmptyProject();
        KXAppContext().SetStatusQuantity(c.Quantity);
        TRecordingLabel label;
        GetStatusMsg()->addLabel(&label);
        // The label lives on the stack, so it must be removed before the scope ends. The result is
        // kept in a variable and checked only after the removal.
        const bool loaded = KVMainList().Load(Path(c.File), Creator(), nullptr, true);
        GetStatusMsg()->removeLabel(&label);
        EXPECT_TRUE(loaded);
        EXPECT_EQ(label.Texts, c.Texts);
        EXPECT_FALSE(GetStatusMsg()->Items().contains("ProjectLoad"));
    }

    // A caller that holds the key open keeps it; the test version shows the saving version.
    EmptyProject();
    S().TestversionCMD = true;
    QList<std::tuple<int32_t, QString, int32_t>> panels;
    KVMainHooks().SetStatusBarPanel = [&](int32_t p, const QString& t, int32_t w) { panels.append({p, t, w}); };
    // The test opens the key itself before the load. The load may use it but must not free it, so
    // it is still there afterwards and the test frees it.
    GetStatusMsg()->QueueStatus("ProjectLoad", "Opening", "");
    ASSERT_TRUE(KVMainList().Load(Path("plant.kxp"), Creator(), nullptr, true));
    EXPECT_TRUE(GetStatusMsg()->Items().contains("ProjectLoad"));
    GetStatusMsg()->FreeStatus("ProjectLoad");
    // The version must be shown exactly once, and the size has to be right before the first entry
    // is read.
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels[0], std::make_tuple(3, "Last saved in: " + S().ProductVersion(), 250));
}

// The diagram readies its data around every write of a tree, and gets it back also
// when the write fails.
TEST_F(ProjectFiles, DiagramDataIsReadiedAroundEveryTreeWrite)
{
    MakeProject();
    QStringList calls;
    auto index = [](TKVMain& m) { return QString::number(KVMainList().IndexOf(&m)); };
    NeighbourServices().GraphicalBeforeSave = [&](TKVMain& m) { calls << "B" + index(m); };
    NeighbourServices().GraphicalAfterSave = [&](TKVMain& m) { calls << "A" + index(m); };
    // Each tree has its own pair, closed before the next one opens. One pair around the whole
    // save, or all the B calls first, would give another list.
    const QStringList all{"B0", "A0", "B1", "A1", "B2", "A2"};
    KVMainList().Save(Path("p.kxpx"), false);
    EXPECT_EQ(calls, all);
    calls.clear();
    KVMainList().Save(Path("p.kxp"), false);
    EXPECT_EQ(calls, all);

    TKVMain& alt = *KVMainList().Items(1);
    SetCurrentKVMain(&alt);
    calls.clear();
    alt.SaveSingle(Path("a.kxpx"), false);
    alt.SaveSingle(Path("a.kxp"), false);
    TMemoryStream ms;
    alt.SaveSingleToStream(ms);
    // The zip form, the single-stream form and the plain stream give one pair each, for
    // alternative 1 alone.
    EXPECT_EQ(calls, (QStringList{"B1", "A1", "B1", "A1", "B1", "A1"}));
    calls.clear();
    // The folder does not exist, so the file cannot be made. The pair is still complete, which
    // means that the closing call also runs on the way out of the failure.
    EXPECT_THROW(alt.SaveSingle(Path("no/such/folder/a.kxp"), false), Exception);
    EXPECT_EQ(calls, (QStringList{"B1", "A1"}));

    // Saved while another alternative is current, the diagram readied is the saved one's.
    SetCurrentKVMain(KVMainList().Items(0));
    calls.clear();
    alt.SaveSingle(Path("b.kxp"), false);
    alt.SaveSingle(Path("b.kxpx"), false);
    alt.SaveSingleToStream(ms);
    EXPECT_EQ(calls, (QStringList{"B1", "A1", "B1", "A1", "B1", "A1"}));

    // The trading module as main application hears of a saved alternative, not of a backup.
    QStringList saved;
    KVMainHooks().TradingIsMainApplication = [] { return true; };
    KVMainHooks().TradingProjectSaved = [&](const QString& f) { saved << f; };
    // The last argument alone separates the two calls: false is a save the module hears of, true a
    // backup it does not.
    alt.SaveSingle(Path("c.kmp"), false);
    alt.SaveSingle(Path("d.kmp"), true);
    EXPECT_EQ(saved, QStringList{Path("c.kmp")});
}

// Each damaged file is reported, leaves every alternative empty without a file name,
// and ends the operation silently.
TEST_F(ProjectFiles, DamagedFilesLeaveAnEmptyProjectWithAMessage)
{
    MakeProject();
    const QString good = Path("good.kxpx");
    KVMainList().Save(good, false);
    const QString goodBin = Path("good.kxp");
    KVMainList().Save(goodBin, false);

    // Makes an archive from the chosen entries of the good file, byte for byte, so that a missing
    // entry is the only damage. Both archives are closed before the name is returned, ready for
    // Load to open.
    auto writeZip = [&](const char* name, const QStringList& entries) {
        TZipFile src, dst;
        src.Open(good, zmRead);
        dst.Open(Path(name), zmWrite);
        for (const QString& e : entries) {
            QByteArray b;
            src.Read(e, b);
            dst.Add(b, e, zcStored);
        }
        dst.Close();
        src.Close();
        return Path(name);
    };
    QList<QString> bad;
    // The first file has a tree but no settings, the second settings but no tree. Either part
    // missing makes the project unreadable.
    bad << writeZip("nosettings.kxpx", {QStringLiteral("KVMains/000.dfm")});
    bad << writeZip("notrees.kxpx", {QStringLiteral("settings.dfm")});
    QByteArray bin = ReadAll(goodBin);
    {
        QFile f(Path("truncated.kxp"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // With the last ten bytes gone, the lengths in the file add up to more than it holds.
        f.write(bin.left(bin.size() - 10));
    }
    bad << Path("truncated.kxp");
    {
        QByteArray huge = bin;
        // Bytes 4 to 7 are the length of the first block, lowest byte first. FF FF FF 7F is
        // 2147483647, the largest positive 32-bit value, so the block claims far more than the
        // file has, and adding to it in 32 bits would overflow.
        huge[4] = char(0xFF);
        huge[5] = char(0xFF);
        huge[6] = char(0xFF);
        huge[7] = char(0x7F);
        QFile f(Path("hugeblock.kxp"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(huge);
    }
    bad << Path("hugeblock.kxp");
    {
        QFile f(Path("garbage.kxpx"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a zip archive at all");
    }
    bad << Path("garbage.kxpx");

    for (const QString& file : bad) {
        SCOPED_TRACE(file.toStdString());
        // The load before has emptied the alternatives, so every round builds a full project
        // again. Without it, the check for empty roots would prove nothing from the second file
        // on.
        SetCurrentKVMain(nullptr);
        KVMainList().Clear();
        MakeProject();
        // Cleared so that the last request read below belongs to this file and not to an earlier
        // one.
        THeadlessDialogs::Clear();
        EXPECT_THROW(KVMainList().Load(file, Creator(), nullptr, true), EAbort);
        for (int i = 0; i < KVMainList().Count(); ++i) EXPECT_EQ(KVMainList().Items(i)->Root().Count(), 0);
        EXPECT_TRUE(KVMainList().FCurFilename.isEmpty());
        const auto calls = THeadlessDialogs::Requests();
        // Taking the last element of an empty list is undefined, so the test stops here if nothing
        // was shown.
        ASSERT_FALSE(calls.empty());
        EXPECT_TRUE(calls.back().Msg.startsWith(QStringLiteral("Error: ")));
        EXPECT_TRUE(calls.back().Msg.contains(QStringLiteral("when loading project.")));
    }
}

// A failure that is not one of the program's own (here the main window's callback)
// still leaves an empty project with the message.
TEST_F(ProjectFiles, ForeignFailureDuringLoadLeavesAnEmptyProject)
{
    MakeProject();
    const QString file = Path("good.kxpx");
    KVMainList().Save(file, false);
    EmptyProject();
    THeadlessDialogs::Clear();
    int created = 0;
    TKVMainCreateAlternativeCB failing = [&](bool, int32_t) -> TKVMain* {
        // The first call makes an alternative as usual and the second throws before it adds one.
        // Together with the one EmptyProject left, the list holds 1 + 1 = 2 alternatives, and both
        // must end up empty.
        if (++created == 2) throw std::runtime_error("window could not be made");
        return Creator()(true, 0);
    };
    EXPECT_THROW(KVMainList().Load(file, failing, nullptr, true), EAbort);
    ASSERT_EQ(KVMainList().Count(), 2);
    for (int i = 0; i < KVMainList().Count(); ++i) EXPECT_EQ(KVMainList().Items(i)->Root().Count(), 0);
    EXPECT_EQ(CurrentKVMain(), KVMainList().Items(0));
    EXPECT_TRUE(KVMainList().FCurFilename.isEmpty());
    const auto calls = THeadlessDialogs::Requests();
    ASSERT_FALSE(calls.empty());
    EXPECT_TRUE(calls.back().Msg.startsWith(QStringLiteral("Error: window could not be made when loading project.")));
}

// A date without an ISO 8601 text (outside the years 1 to 9999) costs the summary
// entry, not the project: the file loads again.
TEST_F(ProjectFiles, UnwritableMetaDateLeavesTheProjectLoadable)
{
    MakeProject();
    auto* pid = dynamic_cast<TProjectID*>(KVMainList().Items(0)->GetDataLevel0(100));
    ASSERT_TRUE(pid);
    TProjMetaInformation probe;
    // The values are days counted from the end of 1899. Taking 700000 off lands before year 1, and
    // adding 3000000 lands in the 102nd century, so there is one date beyond each end of the
    // range.
    for (const double date : {-700000.0, 3.0e6}) {
        probe.Data.EndPlanPeriod = date;
        EXPECT_THROW(probe.WriteToBytes(), EConvertError) << date;
    }
    // The same kind of date now goes into the first alternative, whose facts make up the summary.
    // The save must complete without that entry.
    pid->ProjMetaInfo().Data.EndPlanPeriod = 3.0e6;
    const QString file = Path("plant.kxpx");
    KVMainList().Save(file, false);
    {
        TZipFile z;
        z.Open(file, zmRead);
        // A negative index means that the archive has no entry of that name.
        EXPECT_LT(z.IndexOf(QStringLiteral("MetaInformation.json")), 0);
    }
    EmptyProject();
    ASSERT_TRUE(KVMainList().Load(file, Creator(), nullptr, true));
    EXPECT_EQ(KVMainList().Count(), 3);
}

// A calculation-side object that fails to add its facts (with any kind of failure)
// costs the summary, not the save.
TEST_F(ProjectFiles, FailingMetaFillStillSavesTheProject)
{
    // Throws a standard exception rather than one of the program's own, so a handler for the
    // program's type alone would let it stop the save.
    struct TFailingFill : TRootBaseData {
        TFailingFill() : TRootBaseData(9999) {}
        void FillMetaInformation() override { throw std::runtime_error("no facts"); }
    };
    MakeProject();
    // Registered with the first alternative, whose summary is the one written to the file.
    KVMainList().Items(0)->RootDataRegister().RegisterRootData(std::make_unique<TFailingFill>());
    const QString file = Path("plant.kxpx");
    ASSERT_NO_THROW(KVMainList().Save(file, false));
    TZipFile z;
    z.Open(file, zmRead);
    EXPECT_EQ(z.FileNames(), (QStringList{"KVMains/000.dfm", "KVMains/001.dfm", "KVMains/002.dfm", "settings.dfm"}));
}

TEST_F(ProjectFiles, StaticPropertiesAreFoundByTheirExactName)
{
    TProjMetaInformation meta;
    const QList<TMetaProperty> all = meta.StaticProperties();
    // The summary's JSON likewise has 17 keys ahead of Tags and SiteImages, so a new plain field
    // changes this number as well as the key list checked further down.
    ASSERT_EQ(all.size(), 17);
    const TMetaProperty date = meta.GetStaticProperty(QStringLiteral("SaveDate"));
    EXPECT_EQ(date.PropertyName, QStringLiteral("SaveDate"));
    EXPECT_EQ(date.PropertyType, headDT);
    ASSERT_TRUE(std::holds_alternative<TDateTime*>(date.PropertyValue));
    // The property holds a pointer into the object's own data, not a copy, so it is usable only as
    // long as the object lives.
    EXPECT_EQ(std::get<TDateTime*>(date.PropertyValue), &meta.Data.SaveDate);
    const TMetaProperty step = meta.GetStaticProperty(QStringLiteral("CalculationStep"));
    ASSERT_TRUE(std::holds_alternative<int32_t*>(step.PropertyValue));
    EXPECT_EQ(std::get<int32_t*>(step.PropertyValue), &meta.Data.CalculationStep);
    // Only the case differs from the real name, and that is enough to miss. A miss is not an
    // error: it gives a property with an empty name and no value.
    const TMetaProperty none = meta.GetStaticProperty(QStringLiteral("savedate"));
    EXPECT_TRUE(none.PropertyName.isEmpty());
    EXPECT_TRUE(std::holds_alternative<std::monostate>(none.PropertyValue));
}

// Site pictures: each entry read with the pictures, against what it holds; of pictures
// sharing a name the last one is written.
TEST_F(ProjectFiles, SitePicturesReadAsTheirEntriesAllow)
{
    const QByteArray png = QByteArray::fromHex(
        "89504e470d0a1a0a0000000d49484452000000010000000108000000003a7e9b550000000a49444154789c63600000000200"
        "0148afa4710000000049454e44ae426082");
    // Writes an archive with nothing but the summary and its pictures, since the reading functions
    // tested here need no trees or settings.
    auto writeMeta = [](const QString& file, TProjMetaInformation& meta) {
        TZipFile z;
        z.Open(file, zmWrite);
        AddMetaInformationToZip(z, meta);
        z.Close();
    };
    struct TCase {
        const char* Name;
        QByteArray Entry;
        QByteArray Expected;
    };
    // A PNG ends with a chunk of 12 bytes: length, type and checksum at four each, with no data.
    // Leaving off 5 bytes cuts into that chunk, and leaving off 12 removes it. Such pictures read
    // as empty without an error, and so does an entry that is only the 8-byte signature.
    const TCase cases[] = {
        {"whole", png, png},
        {"eight bytes", png.left(8), {}},
        {"cut short", png.left(png.size() - 5), {}},
        {"no end chunk", png.left(png.size() - 12), {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TProjMetaInformation meta;
        meta.SiteImages << TProjMetaImage{QStringLiteral("SiteImages/000.png"), QStringLiteral("Site"), {}, c.Entry};
        const QString file = Path("pictures.kxpx");
        writeMeta(file, meta);
        QString error;
        const auto back = LoadProjMetaInformationFromFile(file, true, error);
        ASSERT_TRUE(back) << error.toStdString();
        // The picture's place in the list survives even when its content cannot be used.
        ASSERT_EQ(back->SiteImages.size(), 1);
        EXPECT_EQ(back->SiteImages[0].PngImage, c.Expected);
        // Read without pictures, nothing is decoded.
        TZipFile z;
        z.Open(file, zmRead);
        TProjMetaInformation plain;
        ReadMetaInformationFromZip(z, plain, false);
        EXPECT_TRUE(plain.SiteImages[0].PngImage.isEmpty());
    }

    // Something that is not a PNG is an error, given as text when asked to.
    TProjMetaInformation meta;
    // The first and third pictures share a name, and the second has content that is no picture.
    meta.SiteImages << TProjMetaImage{QStringLiteral("SiteImages/000.png"), QStringLiteral("First"), {}, png};
    meta.SiteImages << TProjMetaImage{QStringLiteral("SiteImages/001.png"), QStringLiteral("Text"), {},
                                      QByteArray("certainly not a picture")};
    meta.SiteImages << TProjMetaImage{QStringLiteral("SiteImages/000.png"), QStringLiteral("Again"), {},
                                      png + QByteArray("trailing")};
    const QString file = Path("mixed.kxpx");
    writeMeta(file, meta);
    {
        TZipFile r;
        r.Open(file, zmRead);
        // The earlier of the two pictures named 000 is passed over and the later one written in
        // its turn, which puts it after 001. The summary entry follows the pictures.
        EXPECT_EQ(r.FileNames(), (QStringList{"SiteImages/001.png", "SiteImages/000.png", "MetaInformation.json"}));
        QByteArray b;
        r.Read(QStringLiteral("SiteImages/000.png"), b);
        EXPECT_EQ(b, png + QByteArray("trailing"));
    }
    QString error;
    // Passing true gives back no result and puts the reason in the error text, naming the entry.
    // Passing false lets the exception through.
    EXPECT_FALSE(LoadProjMetaInformationFromFile(file, true, error));
    EXPECT_TRUE(error.contains(QStringLiteral("SiteImages/001.png"))) << error.toStdString();
    EXPECT_THROW(LoadProjMetaInformationFromFile(file, false, error), Exception);
}

// Silent quiets only the single-stream form: the settings entry of a zip project reports
// a key this program does not know, like its trees.
TEST_F(ProjectFiles, SilentLoadQuietsOnlyTheSingleStreamForm)
{
    MakeProject();
    KVMainList().Save(Path("good.kxpx"), false);
    // Both names have 12 letters. The data carries lengths, such as the one at the head of each
    // entry, so a replacement of another size would damage the file instead of only making a key
    // unknown.
    const QByteArray key("SaveLanguage"), other("SaveLanguagX");
    QByteArray settings;
    {
        TZipFile src, dst;
        src.Open(Path("good.kxpx"), zmRead);
        dst.Open(Path("unknown.kxpx"), zmWrite);
        for (const QString& e : src.FileNames()) {
            QByteArray b;
            src.Read(e, b);
            if (e == QStringLiteral("settings.dfm")) {
                // If the key were not there, the replacement would do nothing and the test would
                // load an ordinary file.
                ASSERT_GE(b.indexOf(key), 0);
                b.replace(key, other);
                settings = b;
            }
            dst.Add(b, e, zcStored);
        }
        dst.Close();
    }
    TMemoryStream single;
    SetCurrentKVMain(KVMainList().Items(0));
    KVMainList().Items(0)->SaveSingleToStream(single);
    QByteArray bytes = single.Bytes();
    ASSERT_GE(bytes.indexOf(key), 0);
    bytes.replace(key, other);
    {
        QFile f(Path("unknown.kxp"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Each name comes with whether a message about unknown fields is expected. Both files must
    // load, so an unknown key never costs the project.
    for (const auto& [name, reported] : {std::pair{"unknown.kxpx", true}, std::pair{"unknown.kxp", false}}) {
        SCOPED_TRACE(name);
        EmptyProject();
        THeadlessDialogs::Clear();
        ASSERT_TRUE(KVMainList().Load(Path(name), Creator(), nullptr, true));
        // Every request is searched, since the message need not be the only one or the last.
        bool seen = false;
        for (const auto& r : THeadlessDialogs::Requests())
            seen = seen || r.Msg.contains(QStringLiteral("data fields unknown"));
        EXPECT_EQ(seen, reported);
    }
}

TEST_F(ProjectFiles, MetaInformationJsonIsOrderedAsciiWithCrLf)
{
    TProjMetaInformation meta;
    // An older version is set on purpose: writing puts the current one into the object as well as
    // the text, as the check after the write shows.
    meta.Data.MetaVersion = QStringLiteral("1.0");
    meta.Data.ShortDesc = QStringLiteral("Quote \" and \\ tab\t");
    meta.Data.LongDesc = QString::fromUtf8("District heating \xe2\x80\x93 \xc3\x86r\xc3\xb8");
    meta.Data.NumOfSites = 2;
    meta.Data.NumOfAlternatives = 3;
    meta.Data.StorageTransfer = true;
    meta.Data.SaveDate = EncodeDateTime(2024, 7, 1, 12, 30, 15, 250);
    meta.Data.StartPlanPeriod = EncodeDateTime(2024, 1, 1, 0, 0, 0, 0);
    meta.Tags = QStringList{QStringLiteral("CHP"), QStringLiteral("Solar")};
    meta.SiteImages << TProjMetaImage{QStringLiteral("SiteImages/001.png"), QStringLiteral("Site 1"), {}, {}};
    const QByteArray json = meta.WriteToBytes();
    EXPECT_EQ(meta.Data.MetaVersion, QStringLiteral("1.1.1"));
    // The dash and the two Danish letters must appear as escapes, so the text stays plain ASCII
    // and does not depend on how a reader decodes it.
    EXPECT_TRUE(json.contains("\\u2013") && json.contains("\\u00c6") && json.contains("\\u00f8"));
    EXPECT_TRUE(json.startsWith("{\r\n    \"KaloriMaxProjectInformation\": {\r\n        \"MetaVersion\": \"1.1.1\",\r\n"));
    QFile f(Dir.filePath(QStringLiteral("meta.json")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(json);
    f.close();
    // Equal counts of LF and CR LF mean that no line break stands without its CR. The date is cut
    // after 23 characters, which is 10 for the day, 1 for the T and 12 for the time with
    // milliseconds. What follows is the offset, printed on its own line in seconds.
    const QString script = QStringLiteral(R"(
import sys, json
raw = open(sys.argv[1], 'rb').read()
assert all(b < 128 for b in raw)
assert raw.count(b'\n') == raw.count(b'\r\n') and raw.endswith(b'\r\n')
d = json.loads(raw.decode('ascii'))['KaloriMaxProjectInformation']
print(','.join(d.keys()))
print(d['LongDesc'] == 'District heating \u2013 \u00c6r\u00f8', d['StorageTransfer'], d['SiteImages'])
print(d['SaveDate'][:23])
from datetime import datetime
print(int(datetime.fromisoformat(d['SaveDate']).utcoffset().total_seconds()))
)");
    const QStringList out = RunPython(script, {f.fileName()}).split(QLatin1Char('\n'));
    ASSERT_EQ(out.size(), 4);
    // The offset is the local one at that moment, as an outside reader understands it.
    EXPECT_EQ(out[3].toInt(), DateTimeToLocalQDateTime(meta.Data.SaveDate).offsetFromUtc());
    EXPECT_EQ(out[0], QStringLiteral("MetaVersion,ShortDesc,LongDesc,MainModule,NumOfSites,NumOfAlternatives,"
                                     "NumOfYears,PlanningPeriodStr,StartPlanPeriod,EndPlanPeriod,CalculationStep,"
                                     "OptimisationPeriod,StorageTransfer,MeassuringUnits,SaveVersion,SaveDate,"
                                     "Language,Tags,SiteImages"));
    // Only the name and the description of a picture go into the JSON; its content travels as an
    // entry of its own.
    EXPECT_EQ(out[1], QStringLiteral("True True [{'Filename': 'SiteImages/001.png', 'Description': 'Site 1'}]"));
    EXPECT_EQ(out[2], QStringLiteral("2024-07-01T12:30:15.250"));

    TProjMetaInformation back;
    // Filled beforehand, because the written text has no such key and the read must then leave the
    // list alone.
    back.Statics = QStringList{QStringLiteral("kept")};
    back.ReadFromBytes(json);
    EXPECT_EQ(back.Data.LongDesc, meta.Data.LongDesc);
    EXPECT_EQ(back.Data.ShortDesc, meta.Data.ShortDesc);
    EXPECT_EQ(back.Data.NumOfAlternatives, 3);
    EXPECT_TRUE(back.Data.StorageTransfer);
    EXPECT_TRUE(SameDateTime(back.Data.SaveDate, meta.Data.SaveDate));
    EXPECT_EQ(back.Tags, meta.Tags);
    EXPECT_EQ(back.Statics, QStringList{QStringLiteral("kept")});  // absent "Statics" keeps the list
    ASSERT_EQ(back.SiteImages.size(), 1);
    EXPECT_EQ(back.SiteImages[0].Description, QStringLiteral("Site 1"));
}

// The planning period is written and read as the project holds it, in any machine's zone
// (the start page showed the DistrictHeating example's start as 31 Dec 2024 18:00 in New
// York); the save date keeps its instant. Older files carry an offset on the period too:
// it is left aside.
TEST_F(ProjectFiles, MetaInformationPlanningPeriodIsTheSameInEveryZone)
{
    const TDateTime start = EncodeDate(2025, 1, 1), end = EncodeDate(2026, 1, 1);
    const TDateTime saved = EncodeDateTime(2025, 7, 1, 12, 0, 0, 0);
    for (const char* writer : {"UTC", "Europe/Copenhagen", "America/New_York"}) {
        // Declared outside the block so that the text outlives the writer's time zone. The guard
        // ends with the block, before a reader's zone is set.
        QByteArray json;
        {
            const ZoneGuard zone(writer);
            TProjMetaInformation meta;
            meta.Data.StartPlanPeriod = start;
            meta.Data.EndPlanPeriod = end;
            meta.Data.SaveDate = saved;
            json = meta.WriteToBytes();
        }
        EXPECT_TRUE(json.contains("\"StartPlanPeriod\": \"2025-01-01T00:00:00.000\"")) << writer;
        for (const char* reader : {"UTC", "America/New_York", "Australia/Adelaide"}) {
            SCOPED_TRACE(testing::Message() << writer << " -> " << reader);
            const ZoneGuard zone(reader);
            TProjMetaInformation back;
            back.ReadFromBytes(json);
            // Compared in whole milliseconds, since a date is a floating-point number of days and
            // need not come back with the same last bits.
            EXPECT_EQ(DateTimeToMilliseconds(back.Data.StartPlanPeriod), DateTimeToMilliseconds(start));
            EXPECT_EQ(DateTimeToMilliseconds(back.Data.EndPlanPeriod), DateTimeToMilliseconds(end));
            // The save date is an instant: the reader's clock shows it.
            EXPECT_EQ(DateTimeToLocalQDateTime(back.Data.SaveDate).toUTC(),
                      QDateTime(QDate(2025, 7, 1), QTime(12, 0), QTimeZone(writer)).toUTC());
        }
    }
    // Read in New York with the offset applied, the first text would become 31 December 19:00 and
    // the second 18:00. Only the third would stay at midnight, so the first two show that the
    // offset is ignored.
    for (const char* old : {"2025-01-01T00:00:00.000Z", "2025-01-01T00:00:00.000+01:00", "2025-01-01T00:00:00.000-05:00"}) {
        const ZoneGuard zone("America/New_York");
        TProjMetaInformation back;
        back.ReadFromBytes(QByteArray("{\"KaloriMaxProjectInformation\": {\"MetaVersion\": \"1.1.1\", \"ShortDesc\": \"x\", "
                                      "\"LongDesc\": \"y\", \"StartPlanPeriod\": \"") +
                           old + "\", \"Tags\": [], \"SiteImages\": []}}");
        EXPECT_EQ(DateTimeToMilliseconds(back.Data.StartPlanPeriod), DateTimeToMilliseconds(start)) << old;
    }
}

TEST_F(ProjectFiles, MetaInformationReadFailuresLeaveTheObjectAsItWas)
{
    TProjMetaInformation meta;
    meta.Data.ShortDesc = QStringLiteral("before");
    QByteArray noTags = "{\"KaloriMaxProjectInformation\": {\"MetaVersion\": \"1.1.1\", \"ShortDesc\": \"x\", "
                        "\"LongDesc\": \"y\", \"SiteImages\": []}}";
    // The cases go from the text inwards: a required key missing, no JSON at all, an array at the
    // top, a number in place of the information object, and a number where a description belongs.
    const QByteArray cases[] = {noTags, "{not json", "[]", "{\"KaloriMaxProjectInformation\": 3}",
                                "{\"KaloriMaxProjectInformation\": {\"MetaVersion\": \"1\", \"ShortDesc\": 1, "
                                "\"LongDesc\": \"\", \"Tags\": [], \"SiteImages\": []}}"};
    // One object goes through all the cases, so a value taken over before a failure was noticed
    // would show at once. The first case has a valid "x" for the description that must not get
    // through.
    for (const QByteArray& c : cases) {
        EXPECT_THROW(meta.ReadFromBytes(c), Exception) << c.toStdString();
        EXPECT_EQ(meta.Data.ShortDesc, QStringLiteral("before"));
    }
}

}  // namespace
}  // namespace kx::test
