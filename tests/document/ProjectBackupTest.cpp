// The auto-backup: the one-minute rule with a wrapping tick counter, the text file,
// the lock held for the whole run (checked with flock(1) from outside), and the
// recovery search finding the backup of a killed instance but not that of a live one.
#include "tests/document/ConfigFixture.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>
#include <unistd.h>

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
    QStringList sl{QStringLiteral("old")};
    TKVMainList::BackupMetaData(Name(), sl);
    EXPECT_EQ(sl, QStringList{QString()});  // a project never saved
    EXPECT_FALSE(QFile::exists(Txt()));
    sl = QStringList{QStringLiteral("unchanged")};
    TKVMainList::BackupMetaData(Name(), sl);
    EXPECT_EQ(sl, QStringList{QStringLiteral("unchanged")});

    KVMainList().FCurFilename = QStringLiteral("/data/Plant \u00e6.kxpx");
    KVMainList().Backup(true);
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

KX_TEST_CHILD(backupAndWait)
{
    TRegistryStore store(args.at(0) + "/child.kxreg");
    auto reg = MakeReg(args.at(0), store);
    SetQELVerReg(reg.get());
    RegisterSubDataClasses();
    RegisterProjectIDDataUnit();
    RegisterClass(TKXSettings::StaticClassInfo());
    SetSettings(std::make_unique<TKXSettings>());
    SetCurrentKVMain(&KVMainList().Add());
    KVMainList().FCurFilename = QStringLiteral("/projects/child.kxpx");
    KVMainList().Backup(true);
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

}  // namespace
}  // namespace kx::test
