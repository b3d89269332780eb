// A command-file job's hold of its project: another job's hold (exclusive) is waited for,
// bounded, and the job takes the project the moment it is free, also when the holder put
// a new file in the old one's place; a program that has the project open (shared) is not
// waited for. Either refusal names the holder, as the system's table of locks has it.
#include "app/ProjectFileLock.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>

#include <gtest/gtest.h>

namespace kx::test {
namespace {

class ProjectFileLock : public ::testing::Test {
protected:
    void SetUp() override
    {
        FFile = NewTempFolder(QStringLiteral("projectlock")) + QStringLiteral("/plant.kxpx");
        WriteFile(FFile, "project");
    }
    void TearDown() override { EndHolder(); }
    static void WriteFile(const QString& Name, const QByteArray& Bytes)
    {
        QFile f(Name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(Bytes);
    }
    // Another program holding the file (util-linux flock) until its input ends: "-x" as a
    // job, "-s" as a window.
    void StartHolder(const char* Mode)
    {
        FHolder.start(QStringLiteral("flock"), {QLatin1String(Mode), FFile, QStringLiteral("sh"), QStringLiteral("-c"),
                                                QStringLiteral("echo held; read line")});
        ASSERT_TRUE(FHolder.waitForReadyRead(WaitLimitMs)) << "flock did not start";
        ASSERT_EQ(FHolder.readAllStandardOutput().trimmed(), "held");
    }
    void EndHolder()
    {
        if (FHolder.state() == QProcess::NotRunning) return;
        FHolder.closeWriteChannel();
        FHolder.waitForFinished(WaitLimitMs);
    }
    // Whether a shared hold of another program would be granted now.
    bool OthersMayOpen() const
    {
        return QProcess::execute(QStringLiteral("flock"), {QStringLiteral("-n"), QStringLiteral("-s"), FFile,
                                                           QStringLiteral("true")}) == 0;
    }
    QString HolderName() const { return QStringLiteral("process %1 (").arg(FHolder.processId()); }

    QString FFile;
    QProcess FHolder;
};

TEST_F(ProjectFileLock, AnotherJobIsWaitedForBoundedAndNamed)
{
    StartHolder("-x");
    TProjectFileLock lock;
    QStringList waits;
    const QString refusal = lock.HoldForJob(FFile, 300, [&](const QString& Holder, int) { waits << Holder; });
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("The project \"%1\" is held by %2").arg(FFile, HolderName())))
        << refusal.toStdString();
    EXPECT_TRUE(refusal.endsWith(QStringLiteral("which runs a job on it; this job waited 0 s for it and does not change it")))
        << refusal.toStdString();
    ASSERT_FALSE(waits.isEmpty());
    EXPECT_TRUE(waits.front().startsWith(HolderName())) << waits.front().toStdString();
    EXPECT_FALSE(lock.HeldForJob(FFile));
}

TEST_F(ProjectFileLock, TheWaitEndsWhenTheHolderLetsGoAlsoOfAFileItReplaced)
{
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "the holder saved a new file" : "the holder ended");
        StartHolder("-x");
        TProjectFileLock lock;
        const QString refusal = lock.HoldForJob(FFile, WaitLimitMs, [&](const QString&, int) {
            if (FHolder.state() == QProcess::NotRunning) return;
            if (replaced) {
                WriteFile(FFile + QStringLiteral(".new"), "saved by the other job");
                ASSERT_TRUE(QFile::remove(FFile));
                ASSERT_TRUE(QFile::rename(FFile + QStringLiteral(".new"), FFile));
            }
            EndHolder();
        });
        EXPECT_EQ(refusal, QString());
        // The hold is of the file at the name now: nobody may open it.
        EXPECT_TRUE(lock.HeldForJob(FFile));
        EXPECT_FALSE(OthersMayOpen());
        lock.Release();
        EXPECT_TRUE(OthersMayOpen());
    }
}

TEST_F(ProjectFileLock, AProgramThatHasTheProjectOpenIsNotWaitedFor)
{
    StartHolder("-s");
    TProjectFileLock lock;
    int waits = 0;
    const QString refusal = lock.HoldForJob(FFile, WaitLimitMs, [&](const QString&, int) { ++waits; });
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("The project \"%1\" is open in %2").arg(FFile, HolderName())))
        << refusal.toStdString();
    EXPECT_TRUE(refusal.endsWith(QStringLiteral("; the job does not change a project that a program has open")))
        << refusal.toStdString();
    EXPECT_EQ(waits, 0);
}

// A job refused another project leaves the window's hold of its open project as it was.
TEST_F(ProjectFileLock, ARefusedJobHoldKeepsTheWindowsHoldOfItsProject)
{
    const QString open = QFileInfo(FFile).absolutePath() + QStringLiteral("/open.kxpx");
    WriteFile(open, "open project");
    TProjectFileLock lock;
    ASSERT_TRUE(lock.Hold(open));
    StartHolder("-s");
    EXPECT_FALSE(lock.HoldForJob(FFile, 0).isEmpty());
    EXPECT_TRUE(lock.Held());
    EXPECT_EQ(lock.FileName(), open);
    EXPECT_FALSE(TProjectFileLock::CanTakeForWriting(open));
}

// The window's own hold becomes the job's, and back to the window's after the job.
TEST_F(ProjectFileLock, TheWindowsOwnHoldBecomesTheJobsAndBack)
{
    TProjectFileLock lock;
    ASSERT_TRUE(lock.Hold(FFile));
    EXPECT_FALSE(lock.HeldForJob(FFile));
    EXPECT_TRUE(OthersMayOpen());
    EXPECT_EQ(lock.HoldForJob(FFile, 0), QString());
    EXPECT_TRUE(lock.HeldForJob(FFile));
    EXPECT_FALSE(OthersMayOpen());
    EXPECT_FALSE(TProjectFileLock::CanTakeForWriting(FFile));
    lock.EndJobHold();
    EXPECT_FALSE(lock.HeldForJob(FFile));
    EXPECT_TRUE(lock.Held());
    EXPECT_TRUE(OthersMayOpen());
}

}  // namespace
}  // namespace kx::test
