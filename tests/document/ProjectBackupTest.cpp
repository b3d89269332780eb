// The auto-backup: the one-minute rule with a wrapping tick counter, the text file,
// the lock held for the whole run (checked with flock(1) from outside), the recovery
// search finding the backup of a killed instance but not that of a live one, and the
// file written off the calling thread: the same archive as a plain save (read with
// Python's zipfile), never left behind by a close, and a failed write still shown with
// the previous backup kept; the folders and files the user's alone, and only this user's
// backups whose program has ended offered.
#include "tests/document/ConfigFixture.h"
#include "tests/foundation/ZipTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kx::test {
namespace {

// The program's version data as the fixture sets it, on a temporary folder of our own.
std::unique_ptr<TQELVerReg> MakeReg(const QString& folder, TRegistryStore& store)
{
    auto reg = std::make_unique<TQELVerReg>();
    reg->SetStore(&store);
    reg->OverrideExefileVersionFloat(5.1);
    reg->OverrideExefileVersion("5.1.341");
    reg->OverrideExefileCompanyName("QEL");
    reg->OverrideExefileProductName("Kalorimax");
    reg->OverrideExefileFileFlags(0);
    reg->OverrideTempPath(folder + "/tmp/");
    return reg;
}

// An outside flock(1) that gives up at once when the file is locked.
bool OutsideLockSucceeds(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("flock"), {QStringLiteral("-n"), file, QStringLiteral("true")});
    EXPECT_TRUE(p.waitForFinished(test::WaitLimitMs));
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

int Mode(const QString& Path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(Path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// True when the file could be given to another user (the tests run as root in CI).
bool GiveAway(const QString& Path)
{
    return ::lchown(QFile::encodeName(Path).constData(), 65534, 65534) == 0;
}

// A process id no process has.
qint64 UnusedPid()
{
    for (pid_t pid = 30000; pid > 2; --pid)
        if (::kill(pid, 0) != 0 && errno == ESRCH) return pid;
    return 0;
}

class ProjectBackup : public ConfigFixture {
protected:
    void SetUp() override
    {
        ConfigFixture::SetUp();
        SavedTick = BackupTickCount;
        BackupTickCount = [this] { return Tick; };
        AddAlternative();
    }
    void TearDown() override
    {
        KVMainList().ClearData(true);
        BackupTickCount = SavedTick;
        ConfigFixture::TearDown();
    }
    QString Name() const
    {
        return QELVerReg()->AXFiledataRoot() + QStringLiteral("backup%1.kxpx").arg(qint64(::getpid()));
    }
    QString Txt() const { return Name().chopped(4) + QStringLiteral("txt"); }
    QString Lock() const { return Name().chopped(4) + QStringLiteral("lock"); }
    // True when this call wrote the backup.
    bool Wrote(bool force)
    {
        QFile::remove(Name());
        KVMainList().Backup(force);
        KVMainList().FinishBackupWrite();
        return QFile::exists(Name());
    }
    uint32_t Tick = 100000;
    std::function<uint32_t()> SavedTick;
};

TEST_F(ProjectBackup, WritesAtMostOnceAMinuteUnlessForcedAndCopesWithTheCounterWrapping)
{
    EXPECT_TRUE(Wrote(false));  // the first one is due at once
    Tick += 10000;
    EXPECT_FALSE(Wrote(false));
    EXPECT_TRUE(Wrote(true));
    Tick += 60000;
    EXPECT_FALSE(Wrote(false));  // exactly a minute is not more than a minute
    Tick += 1;
    EXPECT_TRUE(Wrote(false));
    Tick = 5;  // wrapped: the last tick counts as 0
    EXPECT_FALSE(Wrote(false));
    Tick = 60001;
    EXPECT_TRUE(Wrote(false));
    KXAppContext().SetXMLModCMD(true);
    EXPECT_FALSE(Wrote(true));
    KXAppContext().SetXMLModCMD(false);
}

TEST_F(ProjectBackup, TextFileNamesTheProjectAndIsReadOnce)
{
    KVMainList().Backup(true);
    KVMainList().FinishBackupWrite();
    QStringList sl{QStringLiteral("old")};
    TKVMainList::BackupMetaData(Name(), sl);
    EXPECT_EQ(sl, QStringList{QString()});  // a project never saved
    EXPECT_FALSE(QFile::exists(Txt()));
    sl = QStringList{QStringLiteral("unchanged")};
    TKVMainList::BackupMetaData(Name(), sl);
    EXPECT_EQ(sl, QStringList{QStringLiteral("unchanged")});

    KVMainList().FCurFilename = QStringLiteral("/data/Plant \u00e6.kxpx");
    KVMainList().Backup(true);
    KVMainList().FinishBackupWrite();
    TKVMainList::BackupMetaData(Name(), sl);
    EXPECT_EQ(sl, QStringList{QStringLiteral("/data/Plant \u00e6.kxpx")});
}

TEST_F(ProjectBackup, LockIsHeldAcrossRewritesAndGivenUpWithTheBackup)
{
    KVMainList().Backup(true);
    ASSERT_TRUE(QFile::exists(Lock()));
    EXPECT_FALSE(OutsideLockSucceeds(Lock()));
    const int32_t handle = KVMainList().FBackupLockFileHandle;
    KVMainList().Backup(true);
    EXPECT_EQ(KVMainList().FBackupLockFileHandle, handle);
    EXPECT_FALSE(OutsideLockSucceeds(Lock()));
    // Our own live backup is not offered for recovery, nor the temporary file of a
    // backup being written (or cut short) by another run.
    QFile tmp(QELVerReg()->AXFiledataRoot() + QStringLiteral("backup999999.kxpx.Ab12Cd"));
    ASSERT_TRUE(tmp.open(QIODevice::WriteOnly));
    tmp.close();
    EXPECT_TRUE(TKVMainList::BackupFileIfExits().isEmpty());
    tmp.remove();

    KVMainList().ClearData(true);
    EXPECT_EQ(KVMainList().FBackupLockFileHandle, 0);
    EXPECT_FALSE(QFile::exists(Name()));
    EXPECT_FALSE(QFile::exists(Txt()));
    EXPECT_FALSE(QFile::exists(Lock()));
}

TEST_F(ProjectBackup, FoldersAndFilesAreTheUsersAlone)
{
    KVMainList().Backup(true);
    KVMainList().FinishBackupWrite();
    for (const QString& f : {Name(), Txt(), Lock()}) EXPECT_EQ(Mode(f), 0600) << f.toStdString();
    const QString temp = QELVerReg()->TempPath();
    for (const QString& f : {temp + "Kalorimax", temp + "Kalorimax/5.1", QELVerReg()->AXFiledataRoot()})
        EXPECT_EQ(Mode(f), 0700) << f.toStdString();
}

// Each case plants one backup with its text file (and, where it says, a lock file);
// only an abandoned backup of this user in a folder of his alone is offered.
TEST_F(ProjectBackup, OnlyAnAbandonedBackupOfThisUserIsOffered)
{
    const qint64 gone = UnusedPid();
    ASSERT_NE(gone, 0);
    const QString folder = QELVerReg()->AXFiledataRoot();
    QELVerReg()->ForceAXFolder(folder);
    struct TCase {
        const char* What;
        qint64 Pid;
        std::function<bool(const QString& Backup, const QString& Lock)> Spoil;  // false: cannot be shown here
        bool Offered;
    };
    const auto noop = [](const QString&, const QString&) { return true; };
    const auto mode = [](const QString& Path, int M) { return ::chmod(QFile::encodeName(Path).constData(), mode_t(M)) == 0; };
    const std::vector<TCase> cases{
        {"ended program", gone, noop, true},
        {"program still running, not ours", 1, noop, false},
        {"this program's own", qint64(::getpid()), noop, false},
        {"backup of another user", gone, [](const QString& b, const QString&) { return GiveAway(b); }, false},
        {"lock file of another user", gone, [](const QString&, const QString& l) { return GiveAway(l); }, false},
        {"backup a link to a file of ours",
         gone,
         [&](const QString& b, const QString&) {
             QFile::rename(b, folder + "elsewhere.bin");
             return QFile::link(folder + "elsewhere.bin", b);
         },
         false},
        {"folder open to others", gone, [&](const QString&, const QString&) { return mode(folder, 0777); }, false},
        {"folder of another user", gone, [&](const QString&, const QString&) { return GiveAway(folder); }, false},
    };
    for (const TCase& c : cases) {
        const QString backup = folder + QStringLiteral("backup%1.kxpx").arg(c.Pid);
        const QString lock = folder + QStringLiteral("backup%1.lock").arg(c.Pid);
        if (c.Pid != qint64(::getpid())) {
            for (const QString& f : {backup, backup.chopped(4) + "txt", lock}) {
                QFile out(f);
                ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << f.toStdString();
                out.write("/projects/plant.kxpx\r\n");
            }
        } else {
            KVMainList().Backup(true);
            KVMainList().FinishBackupWrite();
        }
        if (!c.Spoil(backup, lock)) {
            std::printf("[  SKIPPED ] %s: not to be set up by this user\n", c.What);
        } else {
            EXPECT_EQ(TKVMainList::BackupFileIfExits(), c.Offered ? backup : QString()) << c.What;
        }
        // Back as it was for the next case.
        ::chown(QFile::encodeName(folder).constData(), ::geteuid(), ::getegid());
        mode(folder, 0700);
        KVMainList().ClearData(true);
        for (const QString& f : QDir(folder).entryList(QDir::Files | QDir::System)) QFile::remove(folder + f);
    }
}

TEST_F(ProjectBackup, ADiscardedBackupLeavesNothingBehind)
{
    const QString folder = QELVerReg()->AXFiledataRoot();
    QELVerReg()->ForceAXFolder(folder);
    const QString backup = folder + QStringLiteral("backup%1.kxpx").arg(UnusedPid());
    for (const QString& f : {backup, backup.chopped(4) + "txt", backup.chopped(4) + "lock"}) {
        QFile out(f);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    }
    TKVMainList::DiscardBackup(backup);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
}

// A child process's program: its version data on the folder, the project's classes and
// settings, and one alternative, the current one.
struct TChildProgram {
    TRegistryStore Store;
    std::unique_ptr<TQELVerReg> Reg;
    TKVMain* Alt = nullptr;
    explicit TChildProgram(const QString& Folder) : Store(Folder + "/child.kxreg"), Reg(MakeReg(Folder, Store))
    {
        SetQELVerReg(Reg.get());
        RegisterSubDataClasses();
        RegisterProjectIDDataUnit();
        RegisterClass(TKXSettings::StaticClassInfo());
        SetSettings(std::make_unique<TKXSettings>());
        Alt = &KVMainList().Add();
        SetCurrentKVMain(Alt);
    }
};

KX_TEST_CHILD(backupAndWait)
{
    const TChildProgram program(args.at(0));
    KVMainList().FCurFilename = QStringLiteral("/projects/child.kxpx");
    KVMainList().Backup(true);
    KVMainList().FinishBackupWrite();
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return 0;
}

TEST_F(ProjectBackup, BackupOfAKilledInstanceIsFoundButNotThatOfALiveOne)
{
    const QString other = NewTempFolder("backup-other");
    QProcess* child = StartChild(QStringLiteral("backupAndWait"), {other});
    ASSERT_TRUE(child->waitForReadyRead(test::WaitLimitMs));
    ASSERT_TRUE(child->readAllStandardOutput().contains("ready"));

    TRegistryStore store(other + "/parent.kxreg");
    auto reg = MakeReg(other, store);
    SetQELVerReg(reg.get());
    const QString folder = QELVerReg()->AXFiledataRoot();
    const QString childBackup = folder + QStringLiteral("backup%1.kxpx").arg(child->processId());
    ASSERT_TRUE(QFile::exists(childBackup));
    EXPECT_FALSE(OutsideLockSucceeds(folder + QStringLiteral("backup%1.lock").arg(child->processId())));
    EXPECT_TRUE(TKVMainList::BackupFileIfExits().isEmpty());

    ::kill(pid_t(child->processId()), SIGKILL);
    child->waitForFinished(test::WaitLimitMs);
    delete child;
    EXPECT_EQ(TKVMainList::BackupFileIfExits(), childBackup);
    QStringList sl;
    TKVMainList::BackupMetaData(childBackup, sl);
    EXPECT_EQ(sl, QStringList{QStringLiteral("/projects/child.kxpx")});
    SetQELVerReg(Reg.get());
}

// Stands in for the long series of a real project: megabytes of tree to stream and write.
void AddLargeNode(TKVMain& m, QChar Fill)
{
    auto& node = static_cast<TKVSubData&>(m.Root().AddItem());
    node.SetDataClassName("TKVBaseData");
    node.BaseData()->SetDataName(QString(4'000'000, Fill));
}

// A Python script: the archive (first argument) holds the same entries as a plain save
// (second argument), entry by entry the same bytes but the time of the save; prints the
// names, then the sizes.
QString PlainSaveComparison()
{
    return QStringLiteral("import re, sys, zipfile\n"
                          "a, b = zipfile.ZipFile(sys.argv[1]), zipfile.ZipFile(sys.argv[2])\n"
                          "assert a.testzip() is None\n"
                          "assert a.namelist() == b.namelist(), (a.namelist(), b.namelist())\n"
                          "undated = lambda d: re.sub(rb'\"SaveDate\": \"[^\"]*\"', b'', d)\n"
                          "for n in a.namelist(): assert undated(a.read(n)) == undated(b.read(n)), n\n"
                          "print(' '.join(a.namelist()), *(i.file_size for i in a.infolist()))\n");
}

// Each backup against a plain save of the same project, entry by entry the same bytes
// (of the summary, all but the time of the save); the second backup's trees are
// streamed into the first one's buffers, a smaller tree into a larger buffer.
TEST_F(ProjectBackup, IsTheArchiveAPlainSaveWritesAsPythonReadsIt)
{
    TProjectID& pid = *static_cast<TProjectID*>(KVMainList().Items(0)->Root().Items(0).BaseData());
    pid.SetDataName(QStringLiteral("Plant \u00e6"));
    AddLargeNode(*KVMainList().Items(0), QLatin1Char('a'));
    AddAlternative();
    AddLargeNode(*KVMainList().Items(1), QLatin1Char('z'));
    const QString saved = NewTempFolder("backup-save") + QStringLiteral("/plain.kxpx");
    const QString compare = PlainSaveComparison();
    QList<qint64> treeSizes;
    for (int round = 0; round < 2; ++round) {
        KVMainList().Backup(true);
        KVMainList().FinishBackupWrite();
        KVMainList().Save(saved, false);
        const TToolResult r = RunPython(compare, {Name(), saved});
        ASSERT_EQ(r.ExitCode, 0) << round << r.Output.toStdString();
        const QStringList words = r.Output.trimmed().split(QLatin1Char(' '));
        ASSERT_EQ(words.mid(0, 4), (QStringList{QStringLiteral("MetaInformation.json"), QStringLiteral("KVMains/000.dfm"),
                                                QStringLiteral("KVMains/001.dfm"), QStringLiteral("settings.dfm")}))
            << r.Output.toStdString();
        treeSizes << words[5].toLongLong() << words[6].toLongLong();
        // Smaller trees next round: the first alternative's large node goes, the
        // second's is shortened.
        KVMainList().Items(0)->Root().Delete(KVMainList().Items(0)->Root().Count() - 1);
        KVMainList().Items(1)->Root().Items(KVMainList().Items(1)->Root().Count() - 1).BaseData()->SetDataName(
            QString(1000, QLatin1Char('y')));
    }
    EXPECT_GT(treeSizes[0], 4'000'000);
    EXPECT_GT(treeSizes[1], 4'000'000);
    EXPECT_LT(treeSizes[2], 100'000);
    EXPECT_LT(treeSizes[3], 100'000);
}

// The backup before a calculation frees its buffers once written: asked while the file
// is being written and after it is, the archive is whole and the same as a plain save's,
// and the next backup, with no buffers to stream into, too.
TEST_F(ProjectBackup, BuffersFreedAfterTheWriteLeaveTheArchiveWhole)
{
    AddLargeNode(*KVMainList().Items(0), QLatin1Char('d'));
    const QString saved = NewTempFolder("backup-freed") + QStringLiteral("/plain.kxpx");
    const QString compare = PlainSaveComparison();
    for (int round = 0; round < 3; ++round) {
        KVMainList().Backup(true);
        if (round == 0) KVMainList().FreeBackupBuffersWhenWritten();  // most likely while writing
        KVMainList().FinishBackupWrite();
        if (round == 1) KVMainList().FreeBackupBuffersWhenWritten();  // written already
        KVMainList().Save(saved, false);
        const TToolResult r = RunPython(compare, {Name(), saved});
        ASSERT_EQ(r.ExitCode, 0) << round << r.Output.toStdString();
        // The names, then the sizes: the tree holds the large node.
        const QStringList words = r.Output.trimmed().split(QLatin1Char(' '));
        ASSERT_GT(words.size(), 4) << r.Output.toStdString();
        EXPECT_EQ(words[1], QStringLiteral("KVMains/000.dfm"));
        EXPECT_GT(words[words.size() / 2 + 1].toLongLong(), 4'000'000) << round << r.Output.toStdString();
    }
}

TEST_F(ProjectBackup, ClosingWaitsForTheWriteAndLeavesNothingBehind)
{
    AddLargeNode(*KVMainList().Items(0), QLatin1Char('b'));
    const QDir folder(QELVerReg()->AXFiledataRoot());
    const QString pattern = QStringLiteral("backup%1.*").arg(qint64(::getpid()));
    for (int round = 0; round < 3; ++round) {
        KVMainList().Backup(true);  // returns while the file is being written
        KVMainList().CloseBackupFiles();
        KVMainList().FinishBackupWrite();  // nothing left to wait for
        EXPECT_EQ(folder.entryList({pattern}, QDir::Files | QDir::Hidden), QStringList()) << round;
    }
}

KX_TEST_CHILD(backupPastTheSizeLimit)
{
    const TChildProgram program(args.at(0));
    RegisterQELDialogsImpl();
    TKVMain& m = *program.Alt;
    OnShowMessageForm = [](const QString& Msg, const QString&, bool) {
        std::printf("shown: %s\n", Msg.simplified().toUtf8().constData());
    };
    KVMainList().Backup(true);
    KVMainList().FinishBackupWrite();
    const QString name = QELVerReg()->AXFiledataRoot() + QStringLiteral("backup%1.kxpx").arg(qint64(::getpid()));
    QFile::copy(name, args.at(0) + "/first.kxpx");
    std::printf("%s\n", name.toUtf8().constData());
    // Files of this process may grow to 1 MB; past it a write fails (and raises no signal).
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1 << 20, 1 << 20};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    AddLargeNode(m, QLatin1Char('c'));
    KVMainList().Backup(true);
    std::puts("after the backup");
    KVMainList().Backup(false);  // not due: it only waits for the last one
    std::puts("after the next");
    std::fflush(stdout);
    return 0;
}

TEST_F(ProjectBackup, AFailedWriteIsShownAtTheNextBackupAndKeepsThePreviousFile)
{
    const QString other = NewTempFolder("backup-limit");
    QProcess* child = StartChild(QStringLiteral("backupPastTheSizeLimit"), {other});
    ASSERT_TRUE(ChildSucceeded(*child));
    QStringList lines = QString::fromUtf8(child->readAllStandardOutput()).split(QLatin1Char('\n'));
    delete child;
    ASSERT_GE(lines.size(), 4) << lines.join(QLatin1Char('|')).toStdString();
    const QFileInfo backup(lines.takeFirst());
    const QString folder = backup.path() + QLatin1Char('/'), name = backup.fileName();
    // Not at once (the calculation goes on meanwhile), but at the next backup's call.
    EXPECT_EQ(lines[0], QStringLiteral("after the backup"));
    EXPECT_EQ(lines[1], QStringLiteral("shown: Cannot write file \"%1\". File too large").arg(backup.filePath()));
    EXPECT_EQ(lines[2], QStringLiteral("after the next"));
    // The backup written before stays whole; no temporary file is left.
    const QStringList files = QDir(folder).entryList({QStringLiteral("backup*")}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(files.contains(name)) << files.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(files.filter(QStringLiteral(".kxpx.")), QStringList());
    EXPECT_EQ(ReadFile(folder + name), ReadFile(other + QStringLiteral("/first.kxpx")));
}

}  // namespace
}  // namespace kx::test
