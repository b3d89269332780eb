/*
 * Tests a named lock between processes and between threads, and the replaceable hook behind
 * AXReadString. Child processes raise a counter in a shared file, while threads report through an
 * atomic flag whether they got the lock.
 */
#include "foundation/QELFileLock.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QThread>

#include <atomic>
#include <thread>

namespace kx {
namespace {

KX_TEST_CHILD(mutexCounter)
{
    // Read-increment-write of a shared file, guarded only by the named mutex.
    const QString file = args.at(0);
    // A missing or empty file reads as 0. The file object is declared after the guard and so
    // destroyed before it, which puts the number on disk while the lock is still held. Two
    // children with 50 rounds each must reach 100; an overlap would lose increments.
    for (int i = 0; i < 50; ++i) {
        TNamedMutexGuard guard("Counter\\Test");
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        const int n = f.readAll().toInt();
        f.close();
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(QByteArray::number(n + 1));
    }
    return 0;
}

TEST(NamedMutex, ExcludesOtherProcesses)
{
    const QString file = test::NewTempFolder("mutex") + "/counter";
    std::unique_ptr<QProcess> a(test::StartChild("mutexCounter", {file}));
    std::unique_ptr<QProcess> b(test::StartChild("mutexCounter", {file}));
    ASSERT_TRUE(test::ChildSucceeded(*a));
    ASSERT_TRUE(test::ChildSucceeded(*b));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toInt(), 100);
}

TEST(NamedMutex, RecursiveInOneThreadExclusiveBetweenThreads)
{
    TNamedMutex* outer = AcquireNamedMutex("Recursive");
    TNamedMutex* inner = AcquireNamedMutex("Recursive");  // the owner may take it again
    std::atomic<bool> taken{false};
    std::thread other([&] {
        TNamedMutexGuard g("Recursive");
        taken = true;
    });
    // Gives the other thread time to reach the lock. A slow start can only hide an error here, not
    // cause a false failure.
    QThread::msleep(50);
    EXPECT_FALSE(taken.load());
    ReleaseNamedMutex(inner);
    QThread::msleep(20);
    EXPECT_FALSE(taken.load());  // still held once
    ReleaseNamedMutex(outer);
    other.join();
    EXPECT_TRUE(taken.load());
    ReleaseNamedMutex(nullptr);
}

TEST(NamedMutex, DistinctNamesDoNotShareALock)
{
    TNamedMutexGuard a("A_B");
    std::atomic<bool> taken{false};
    std::thread other([&] {
        TNamedMutexGuard g("A/B");  // encodes to another file than "A_B"
        taken = true;
    });
    // Would hang if both names led to one lock, since this thread still holds the first.
    other.join();
    EXPECT_TRUE(taken.load());
}

TEST(SettingsReadHook, DefaultsUntilInstalled)
{
    SetAXReadStringHook(nullptr);
    EXPECT_EQ(AXReadString("aerolux", "X", "dflt", false), "dflt");
    SetAXReadStringHook([](const QString& s, const QString& i, const QString&, bool) { return s + "/" + i; });
    EXPECT_EQ(AXReadString("aerolux", "X", "dflt", false), "aerolux/X");
    // The hook is global, so it is removed for later tests.
    SetAXReadStringHook(nullptr);
}

}  // namespace
}  // namespace kx
