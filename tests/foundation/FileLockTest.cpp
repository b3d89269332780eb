/*
 * Tests the file lock, the append that can take such a lock, and the debug log, using real files
 * and real processes. Where two processes must meet, the parent starts a child body by its name,
 * passes it file names as arguments and then judges what the child left on disk or printed. Small
 * marker files order the steps between processes, so the checks do not rest on guessed start-up
 * times. The append timing and KX_TESTLOG_DIR are shared by the whole process, so they are set for
 * a short stretch and put back.
 */
#include "foundation/QELFileLock.h"
#include "foundation/QELFileUtils.h"
#include "foundation/QELUtils.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>

namespace kx {
namespace {

// A missing or unreadable file gives the same empty array as an empty one, so comparing with ""
// does not show that the file exists.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Restores the append timing whatever a test set.
struct AppendTiming {
    AppendTiming(int32_t attempts, int32_t pauseMs) { SetAppendTiming(attempts, pauseMs); }
    // Puts back fixed values, not those found at construction. Two nested guards would therefore
    // end the outer one's timing as soon as the inner one goes.
    ~AppendTiming() { SetAppendTiming(15000, 500); }
};

TEST(FileLock, NamesTheLockFile)
{
    // A bare name is placed in the executable's folder, and a path ending in a slash gets the name
    // LockFile. Nothing is locked here, so /some/dir need not exist.
    EXPECT_EQ(TFileLock("plain.lock", 1).LockFile(), GetExeFolder() + "plain.lock");
    EXPECT_EQ(TFileLock("/some/dir/", 1).LockFile(), "/some/dir/LockFile");
    EXPECT_EQ(TFileLock("/some/dir/", 1).LockFileDir(), "/some/dir/");
}

TEST(FileLock, NestedLocksReleaseAtTheOutermostUnlock)
{
    const QString file = test::NewTempFolder("lock") + "/sub/dir/x.lock";  // folders are created
    TFileLock lock(file, 10);
    lock.Lock();
    lock.Lock();
    // Two Lock calls against one UnLock leave the count at one, so the lock file and its .Id file
    // must both still be there.
    lock.UnLock();
    EXPECT_TRUE(QFileInfo::exists(file));
    const QString owner = QString::fromUtf8(readAll(file + ".Id"));
    EXPECT_TRUE(owner.startsWith(lock.FID() + "\t")) << owner.toStdString();
    EXPECT_EQ(lock.FID(), GetComputerNameStr() + ":" + ExecutableFileName());

    // The lock belongs to the object, not to the process: a second TFileLock on the same path sees
    // it as taken although both live in this test.
    TFileLock other(file, 3);
    EXPECT_TRUE(other.IsLocked());
    lock.UnLock();
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(file + ".Id"));
    EXPECT_FALSE(other.IsLocked());
    EXPECT_FALSE(QFileInfo::exists(file));  // the probe leaves nothing behind

    // The third UnLock for two Lock calls must throw without leaving the count at -1. Otherwise
    // the next Lock would bring it only to 0 and not count as the outermost one.
    try {
        lock.UnLock();
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "LockCount < 0");
    }
    lock.Lock();  // still usable after the unbalanced call
    lock.UnLock();
}

TEST(FileLock, GivesUpAfterItsAttemptsAndRestoresTheCount)
{
    const QString file = test::NewTempFolder("lock") + "/x.lock";
    TFileLock holder(file, 10);
    holder.Lock();
    // The holder is in the same thread and cannot unlock meanwhile, so this Lock can end only by
    // giving up.
    TFileLock waiter(file, 5);
    try {
        waiter.Lock();
        FAIL() << "no error";
    } catch (const EFileLockError& e) {
        EXPECT_EQ(e.Message(), waiter.FID() + " Unable to get file lock on file:" + file);
    }
    // A failed Lock must take its own count back. Left at 1, it would make the later Lock look
    // like a nested one.
    EXPECT_EQ(waiter.LockCount(), 0);
    holder.UnLock();
    waiter.Lock();  // obtainable once released
    waiter.UnLock();
}

TEST(FileLock, FolderThatCannotBeCreated)
{
    const QString dir = test::NewTempFolder("lock");
    // A plain file stands where a folder is needed. Unlike permission bits, this stops root as
    // well.
    QFile blocker(dir + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TFileLock lock(dir + "/file/x.lock", 5);
    try {
        lock.Lock();
        FAIL() << "no error";
    } catch (const EFileLockError&) {
        // This handler stands first so that running out of attempts cannot pass for the folder
        // error, which has to be of another type.
        FAIL() << "wrong error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), " Unable to create directory for lock file:" + dir + "/file/x.lock");
    }
    EXPECT_EQ(lock.LockCount(), 0);
}

KX_TEST_CHILD(appendLines)
{
    const QString file = args.at(0);
    const QString tag = args.at(1);
    while (!QFileInfo::exists(file + ".go"))  // both writers start together
        QThread::msleep(1);
    // A line is the tag, a running number and 200 times "x", such as "A0xxx...", so that a lost,
    // doubled or torn line shows when the file is read back.
    for (int i = 0; i < 1000; ++i) {
        AddStringToFile(tag + QString::number(i) + QString(200, QLatin1Char('x')), file, true);
        ::usleep(300);  // gives the other writer a chance between our lines
    }
    return 0;
}

TEST(AddStringToFile, TwoProcessesLoseAndMixNoLine)
{
    const QString file = test::NewTempFolder("append") + "/shared.txt";
    std::unique_ptr<QProcess> a(test::StartChild("appendLines", {file, "A"}));
    std::unique_ptr<QProcess> b(test::StartChild("appendLines", {file, "B"}));
    ASSERT_TRUE(a->waitForStarted() && b->waitForStarted());
    // Made only after both children have started, this empty file releases their waiting loops, so
    // that their appends overlap.
    QFile(file + ".go").open(QIODevice::WriteOnly);
    ASSERT_TRUE(test::ChildSucceeded(*a));
    ASSERT_TRUE(test::ChildSucceeded(*b));
    const QByteArray text = readAll(file);
    ASSERT_TRUE(text.endsWith("\r\n"));
    // The last "\r\n" is cut off before splitting; otherwise the split would give an empty 2001st
    // piece. All lines but the last keep their "\r", and the loop adds it to the last one again.
    const QList<QByteArray> lines = text.left(text.size() - 2).split('\n');
    ASSERT_EQ(lines.size(), 2000);
    // Holds the number expected next from A and from B. The order is checked within one writer
    // while the mixture stays free: A0 B0 B1 A1 passes, A0 A2 fails at A2.
    int next[2] = {0, 0};
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray l = lines[i] + (i + 1 < lines.size() ? "" : "\r");
        const int who = l.startsWith('A') ? 0 : 1;
        ASSERT_TRUE(l.startsWith(who == 0 ? "A" : "B")) << l.toStdString();
        ASSERT_EQ(l, (who == 0 ? "A" : "B") + QByteArray::number(next[who]++) + QByteArray(200, 'x') + "\r");
    }
    EXPECT_EQ(next[0], 1000);
    EXPECT_EQ(next[1], 1000);
    EXPECT_FALSE(QFileInfo::exists(file + ".AddStringToFile.lock"));
}

// The processes of the group that still run (a zombie that nobody has reaped yet has ended).
int LiveProcessesOfGroup(pid_t Group)
{
    int live = 0;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
        // Skips folders of /proc that have no stat file, and processes that ended after the
        // listing was made.
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // "pid (comm) state ppid pgrp ...": the command may hold blanks, so read after its ")".
        const QByteArray text = stat.readAll();
        // Steps over the parenthesis and the blank after it: "42 (a b) S 1 40 ..." gives "S", "1",
        // "40", so f[0] is the state and f[2] the group. The last ")" counts because the command
        // may contain one itself.
        const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (f.size() > 2 && f[2].toLongLong() == Group && f[0] != "Z") ++live;
    }
    return live;
}

TEST(AddStringToFile, WaitsForAnOutsideFlockThenGivesUpWithinItsBound)
{
    const QString dir = test::NewTempFolder("append");
    const QString file = dir + "/shared.txt";
    const QString lockFile = file + ".AddStringToFile.lock";
    auto holdLock = [&](const QString& seconds) {
        auto p = std::make_unique<QProcess>();
        // A group of its own: flock runs the command in a shell of its own, and a sleep
        // left behind would hold the test run's descriptors long after the suite.
        p->setChildProcessModifier([] { ::setpgid(0, 0); });
        // "released" is written while the lock is still held, just before
        // flock lets it go.
        p->start("flock", {lockFile, "-c", "touch '" + dir + "/held'; sleep " + seconds + "; touch '" + dir
                                              + "/released'"});
        EXPECT_TRUE(p->waitForStarted());
        QElapsedTimer t;
        t.start();
        // Returns only when the command under flock has begun, that is, when the lock is really
        // held. The marker is then removed so that a later call cannot take it for its own.
        while (!QFileInfo::exists(dir + "/held") && t.elapsed() < test::WaitLimitMs)
            QThread::msleep(5);
        QFile::remove(dir + "/held");
        return p;
    };

    {
        auto holder = holdLock("0.6");
        AddStringToFile("after the outside holder", file, true);
        EXPECT_TRUE(QFileInfo::exists(dir + "/released"));  // it waited for the holder
        EXPECT_EQ(readAll(file), "after the outside holder\r\n");
        holder->waitForFinished();
    }
    {
        AppendTiming timing(50, 10);  // at least a tenth of a second
        auto holder = holdLock("600");  // outlasts the bound however slow the machine; killed below
        EXPECT_THROW(AddStringToFile("never", file, true), EFileLockError);
        // The child made itself leader of a new group, so its process id is the group's id too. It
        // must be read before waitForFinished, after which processId() is 0; the minus sign then
        // sends the signal to the whole group.
        const pid_t group = pid_t(holder->processId());
        ::kill(-group, SIGKILL);
        holder->waitForFinished();
        // Nothing of the holder is left: flock, its shell and the sleep.
        QElapsedTimer t;
        t.start();
        while (LiveProcessesOfGroup(group) > 0 && t.elapsed() < test::WaitLimitMs) QThread::msleep(5);
        EXPECT_EQ(LiveProcessesOfGroup(group), 0);
    }
    EXPECT_EQ(readAll(file), "after the outside holder\r\n");
}

TEST(AddStringToFile, FailedWritesAreTriedFiveTimesThenReported)
{
    AppendTiming timing(15000, 20);
    const QString dir = test::NewTempFolder("append");
    struct Case {
        QString file;
        bool readOnly;
    };
    // The first case needs the folder to be missing still. The append without the lock does not
    // make it; the locked one after the loop does, so that one has to come last.
    const Case cases[] = {{dir + "/missing/out.txt", false}, {dir + "/readonly.txt", true}};
    for (const Case& c : cases) {
        if (c.readOnly) {
            if (::geteuid() == 0)
                continue;  // root writes read-only files
            QFile f(c.file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.close();
            ::chmod(QFile::encodeName(c.file).constData(), 0444);
        }
        QElapsedTimer t;
        t.start();
        try {
            AddStringToFile("line", c.file, false);
            // Not FAIL, which would leave the test before the second case has run.
            ADD_FAILURE() << "no error for " << c.file.toStdString();
        } catch (const Exception& e) {
            // Five pauses of 20 ms make at least 100 ms. There is no upper bound, as a busy
            // machine may take longer.
            EXPECT_GE(t.elapsed(), 5 * 20);
            // The system's reason for the failure stands between the file name and "S=" and is
            // matched loosely. The paths are escaped because their dots would match any character.
            const QRegularExpression re("^Exception=Cannot open file \"" + QRegularExpression::escape(c.file)
                                        + "\"\\. .+,  S=line,  Filename=" + QRegularExpression::escape(c.file) + "$");
            EXPECT_TRUE(re.match(e.Message()).hasMatch()) << e.Message().toStdString();
        }
    }
    // With the lock, the lock creates the missing folder and the append succeeds.
    AddStringToFile("line", dir + "/missing/out.txt", true);
    EXPECT_EQ(readAll(dir + "/missing/out.txt"), "line\r\n");
}

// ---- test log ----------------------------------------------------------------------

KX_TEST_CHILD(testLogWriter)
{
    // Runs before either mode, so a new child drops the lines of an earlier one before it writes
    // its own.
    DeleteTestLog();
    if (args.value(0) == "report") {
        std::printf("%s\n", qPrintable("NAME=" + GetTestLogFileName()));
        return 0;
    }
    WriteDebugLog("first line");
    WriteDebugLogFmt("%s has %d items", {QStringLiteral("list"), 3});
    LogSwallowedException("Load", Exception("Disk full"));
    LogSwallowedException("Parse", std::runtime_error("bad"));
    // Tells the parent which process id to expect in the second column of the log lines.
    std::printf("PID=%lld\n", static_cast<long long>(QCoreApplication::applicationPid()));
    return 0;
}

QString runTestLogChild(const QString& folder, const QString& mode = QString())
{
    // The child takes over the environment when it starts, so the variable is needed only around
    // that call. Removing it at once keeps it from children started later.
    qputenv("KX_TESTLOG_DIR", QFile::encodeName(folder));
    std::unique_ptr<QProcess> child(test::StartChild("testLogWriter", mode.isEmpty() ? QStringList() : QStringList{mode}));
    qunsetenv("KX_TESTLOG_DIR");
    EXPECT_TRUE(test::ChildSucceeded(*child));
    return QString::fromUtf8(child->readAll());
}

TEST(TestLog, EachProcessBeginsAfreshAndWritesStampedLines)
{
    const QString dir = test::NewTempFolder("testlog");
    ::chmod(QFile::encodeName(dir).constData(), 0700);
    // The name comes from this process's own executable, which fits because the child is the same
    // program run again.
    const QString log = dir + "/" + QFileInfo(ExecutableFileName()).completeBaseName() + ".testlog.txt";
    runTestLogChild(dir);
    const QString out = runTestLogChild(dir);  // the second run deletes the first run's lines
    const QString pid = QRegularExpression("PID=(\\d+)").match(out).captured(1);
    ASSERT_FALSE(pid.isEmpty()) << out.toStdString();

    const QByteArray text = readAll(log);
    const QList<QByteArray> lines = text.split('\n');
    // Had the second run added to the first one's lines, there would be 8 lines and 9 pieces here.
    ASSERT_EQ(lines.size(), 5) << text.toStdString();  // 4 lines and the empty rest
    const QStringList messages{"first line", "list has 3 items", "[EMPTY_EXCEPTION_HANDLER] Load ExceptionMsg: Disk full",
                               "[EMPTY_EXCEPTION_HANDLER] Parse ExceptionMsg: bad"};
    for (int i = 0; i < 4; ++i) {
        // A line looks like "2024-05-01 12:30:15 250", a tab, the process id, a tab and the
        // message. Its "\r" is still there because the text was split at "\n" only.
        const QRegularExpression re("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\d{3}\t" + pid + "\t"
                                    + QRegularExpression::escape(messages[i]) + "\r$");
        EXPECT_TRUE(re.match(QString::fromUtf8(lines[i])).hasMatch()) << lines[i].toStdString();
    }
}

TEST(TestLog, OffWithoutAPrivateFolder)
{
    const QString base = test::NewTempFolder("testlog");
    // A missing folder is not created; a folder others may write to is not used.
    EXPECT_TRUE(runTestLogChild(base + "/missing", "report").contains("NAME=\n"));
    EXPECT_FALSE(QFileInfo::exists(base + "/missing"));
    QDir().mkpath(base + "/shared");
    ::chmod(QFile::encodeName(base + "/shared").constData(), 01777);
    // The folder has the sticky bit as well as write permission for others, and that bit does not
    // make it acceptable. "NAME=" directly followed by the line end means an empty log name.
    EXPECT_TRUE(runTestLogChild(base + "/shared", "report").contains("NAME=\n"));
    // Runs once more in the writing mode: with no log name, the calls that write must leave the
    // folder empty too.
    runTestLogChild(base + "/shared");
    EXPECT_TRUE(QDir(base + "/shared").isEmpty());
}

}  // namespace
}  // namespace kx
