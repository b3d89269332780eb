/*
 * Checks a logger that buffers lines in memory per file and appends them to disk in a later flush,
 * plus the desktop toast call. The logger tests add lines, trigger the flush through a fake clock,
 * a direct call or the real event loop, then compare the exact bytes on disk. What happens at
 * process end, or under another session bus, runs in child processes started by name, which report
 * back through files, exit codes and standard output.
 */
#include "foundation/QELDebugLogger.h"
#include "foundation/QELFileLock.h"
#include "tests/foundation/EventLoop.h"
#include "tests/foundation/FakeClock.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVirtualObject>

#include <sys/stat.h>

#include <memory>
#include <thread>

namespace kx {
namespace {

// A file that cannot be opened reads as empty, the same as an empty file, so the tests check
// absence with QFileInfo::exists instead.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(DebugLogger, BatchesLinesPerFileAndFlushesASecondLater)
{
    const QString dir = test::NewTempFolder("dbg");
    test::TFakeClock clock;
    TDebugLogger logger;
    logger.AddToDebugLog(dir + "/a.log", "a1");
    logger.AddToDebugLog(dir + "/a.log", "a2");
    logger.AddToDebugLog(dir + "/b.log", "b1");
    // Added after b1, yet it joins the batch a.log already has: two dirty names remain, in the
    // order of their first line.
    logger.AddToDebugLog(dir + "/a.log", "a3");
    EXPECT_TRUE(logger.FlushPending());
    EXPECT_EQ(logger.DirtyFilenames(), (QStringList{dir + "/a.log", dir + "/b.log"}));
    clock.Tick(1000);
    // Tick(1000) alone leaves the flush pending; the next Tick() runs it.
    EXPECT_FALSE(QFileInfo::exists(dir + "/a.log"));
    EXPECT_TRUE(logger.FlushPending());
    clock.Tick();
    EXPECT_FALSE(logger.FlushPending());
    EXPECT_EQ(readAll(dir + "/a.log"), "a1\r\na2\r\na3\r\n");
    EXPECT_EQ(readAll(dir + "/b.log"), "b1\r\n");
    EXPECT_TRUE(logger.DirtyFilenames().isEmpty());
}

// The folder "later" does not exist at first, so the flush writes a.log, throws at m.log and never
// reaches c.log. Both unwritten files stay dirty in their order.
TEST(DebugLogger, AFileThatCannotBeWrittenKeepsItsLinesAndThoseAfterIt)
{
    const QString dir = test::NewTempFolder("dbg");
    TDebugLogger logger;
    logger.AddToDebugLog(dir + "/a.log", "a");
    logger.AddToDebugLog(dir + "/later/m.log", "m");
    logger.AddToDebugLog(dir + "/c.log", "c");
    EXPECT_THROW(logger.Flush(), Exception);
    EXPECT_EQ(readAll(dir + "/a.log"), "a\r\n");
    EXPECT_FALSE(QFileInfo::exists(dir + "/c.log"));
    EXPECT_EQ(logger.DirtyFilenames(), (QStringList{dir + "/later/m.log", dir + "/c.log"}));
    QDir().mkpath(dir + "/later");
    logger.Flush();
    EXPECT_EQ(readAll(dir + "/later/m.log"), "m\r\n");
    EXPECT_EQ(readAll(dir + "/c.log"), "c\r\n");
    // Still a single "a": a file written before the failure has left the buffer, so the second
    // flush does not append its line again.
    EXPECT_EQ(readAll(dir + "/a.log"), "a\r\n");
}

TEST(DebugLogger, KeepsTheEncodingOfTheFilesByteOrderMark)
{
    const QString dir = test::NewTempFolder("dbg");
    QFile f(dir + "/w.log");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xFF\xFE", 2);
    f.close();
    TDebugLogger logger;
    logger.AddToDebugLog(dir + "/w.log", QString::fromUtf8("\xC3\xA9"));
    logger.AddToDebugLog(dir + "/u.log", QString::fromUtf8("\xC3\xA9"));
    logger.Flush();
    // U+00E9 is C3 A9 in UTF-8 but E9 00 in UTF-16LE, which the mark FF FE announces. The explicit
    // length 8 (mark, letter, CR, LF at two bytes each) is needed because the literal contains
    // zero bytes.
    EXPECT_EQ(readAll(dir + "/w.log"), QByteArray("\xFF\xFE\xE9\x00\r\x00\n\x00", 8));
    EXPECT_EQ(readAll(dir + "/u.log"), "\xC3\xA9\r\n");
}

TEST(DebugLogger, LinesFromWorkerThreadsAreFlushedOnTheMainThread)
{
    const QString file = test::NewTempFolder("dbg") + "/worker.log";
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            LogToDebugFile(file, "w" + QString::number(i));
    });
    worker.join();
    ASSERT_NE(DebugLogger(), nullptr);
    // The worker has already ended, so only the main thread's event loop is left to carry out the
    // flush.
    EXPECT_TRUE(test::RunEventLoopUntil([&] { return QFileInfo::exists(file); }));
    EXPECT_EQ(readAll(file), "w0\r\nw1\r\nw2\r\n");
}

KX_TEST_CHILD(logAndQuit)
{
    LogToDebugFile(args.at(0), "last words");
    return 0;  // ends long before the flush would run
}

TEST(DebugLogger, LinesBufferedAtTheEndOfTheProgramAreWritten)
{
    const QString file = test::NewTempFolder("dbg") + "/end.log";
    std::unique_ptr<QProcess> child(test::StartChild("logAndQuit", {file}));
    ASSERT_TRUE(test::ChildSucceeded(*child));
    EXPECT_EQ(readAll(file), "last words\r\n");
}

// ---- toasts ---------------------------------------------------------------------------------

// A stand-in for the desktop's notification service that records Notify calls.
class FakeNotifications : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QLatin1String("Notify"))
            return false;
        Calls << message.arguments();
        // Notify returns an unsigned 32-bit id, hence 1u rather than a signed 1.
        connection.send(message.createReply(QVariantList{1u}));
        return true;
    }
    QList<QVariantList> Calls;
};

// With "serve" the child is both service and sender, so the event loop has to run for the call to
// arrive. Without it no call can come, and 100 ms is enough. Exit code 4 means the service could
// not be registered.
KX_TEST_CHILD(toast)
{
    FakeNotifications service;
    if (args.value(0) == "serve") {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.registerVirtualObject("/org/freedesktop/Notifications", &service)
            || !bus.registerService("org.freedesktop.Notifications"))
            return 4;
    }
    ShowToastNotification("Done", "The calculation has ended.");
    test::RunEventLoopUntil([&] { return !service.Calls.isEmpty(); }, args.value(0) == "serve" ? test::WaitLimitMs : 100);
    for (const QVariantList& call : service.Calls) {
        QStringList texts;
        for (const QVariant& v : call)
            texts << v.toString();
        // Arguments without a string form become empty texts but keep their place between the
        // bars.
        std::printf("NOTIFY %s\n", qPrintable(texts.join('|')));
    }
    return 0;
}

TEST(Toast, ReachesTheNotificationServiceOrDropsSilently)
{
    const QString logDir = test::NewTempFolder("toastlog");
    ::chmod(QFile::encodeName(logDir).constData(), 0700);
    const QString testLog = logDir + "/" + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
                            + ".testlog.txt";

    // No bus at all: nothing to see, a line in the test log.
    qputenv("KX_TESTLOG_DIR", QFile::encodeName(logDir));
    // Set before the child starts, since a child takes over the environment as it is at its start.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    std::unique_ptr<QProcess> noBus(test::StartChild("toast", {}));
    ASSERT_TRUE(test::ChildSucceeded(*noBus));
    EXPECT_TRUE(readAll(testLog).contains("ShowToastNotification: toast not shown")) << readAll(testLog).toStdString();

    // A private session bus with a stand-in service.
    QProcess daemon;
    // --print-address=1 puts the bus address on standard output, where readLine() picks it up;
    // --nofork keeps the daemon in this process so that kill() ends it.
    daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    if (!daemon.waitForStarted() || !daemon.waitForReadyRead(test::WaitLimitMs)) {
        // GTEST_SKIP returns at once, so the variables are cleared first and do not leak into
        // later tests.
        qunsetenv("KX_TESTLOG_DIR");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        GTEST_SKIP() << "dbus-daemon not available";
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", daemon.readLine().trimmed());
    std::unique_ptr<QProcess> served(test::StartChild("toast", {"serve"}));
    qunsetenv("KX_TESTLOG_DIR");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_TRUE(test::ChildSucceeded(*served));
    EXPECT_TRUE(served->readAll().contains("NOTIFY Aerolux Notification|0||Done|The calculation has ended.|"));
    daemon.kill();
    daemon.waitForFinished();
}

}  // namespace
}  // namespace kx
