#include "foundation/FileChangeMonitor.h"
#include "foundation/QELFileLock.h"
#include "platform/rtl/SysUtils.h"
#include "tests/foundation/EventLoop.h"
#include "tests/foundation/FakeClock.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QThread>

#include <cstdio>

namespace kx {
namespace {

// Rewrites the file as one change: the text goes to a file beside it, which
// gets a last-write time of its own (so that a rewrite within the same
// millisecond still counts) and then replaces the file in one rename. Written
// in place, a rewrite passes through several last-write times (the truncation,
// the set time, the buffered write at closing), and a watcher that polls
// between them rightly sees several changes.
void writeFile(const QString& name, const QByteArray& text, int secondsAgo)
{
    const QString fresh = name + ".new";
    {
        QFile f(fresh);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(text), text.size());
    }
    {
        QFile f(fresh);  // opened again: nothing written, so closing keeps the time
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            f.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo), QFileDevice::FileModificationTime));
    }
    ASSERT_EQ(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(name).constData()), 0);
}

class FileChangeMonitorTest : public ::testing::Test {
protected:
    void SetUp() override { File = test::NewTempFolder("watch") + "/watched.ini"; }
    std::function<void(const QString&)> Counter()
    {
        return [this](const QString& name) {
            ++Events;
            LastName = name;
        };
    }
    QString File;
    int Events = 0;
    QString LastName;
};

TEST_F(FileChangeMonitorTest, ARewrittenFileFiresOnceThroughTheBackgroundThread)
{
    writeFile(File, "a", 100);
    SetAXReadStringHook(nullptr);  // the default: through the thread
    IFileChangeHandlerPtr h = CreateFileChangeMonitor(File, Counter());
    auto* monitor = dynamic_cast<TFileChangeMonitor*>(h.get());
    ASSERT_NE(monitor, nullptr);
    EXPECT_TRUE(monitor->UsesThread());
    ASSERT_TRUE(test::RunEventLoopUntil([&] { return monitor->LastFileAge() != 0; }));  // armed
    EXPECT_EQ(Events, 0);

    writeFile(File, "b", 50);
    ASSERT_TRUE(test::RunEventLoopUntil([&] { return Events == 1; }));
    test::RunEventLoopFor(400);
    EXPECT_EQ(Events, 1);
    EXPECT_EQ(LastName, File);

    // Deleted: no event, the monitor disarms; back again: armed, no event;
    // the change after that fires.
    ASSERT_TRUE(QFile::remove(File));
    ASSERT_TRUE(test::RunEventLoopUntil([&] { return monitor->LastFileAge() == 0; }));
    writeFile(File, "c", 20);
    ASSERT_TRUE(test::RunEventLoopUntil([&] { return monitor->LastFileAge() != 0; }));
    EXPECT_EQ(Events, 1);
    writeFile(File, "d", 10);
    ASSERT_TRUE(test::RunEventLoopUntil([&] { return Events == 2; }));
    EXPECT_TRUE(monitor->Running());
}

TEST_F(FileChangeMonitorTest, DirectReadingArmsFirstAndStopsForGoodOnAMissingFile)
{
    writeFile(File, "a", 100);
    TFileChangeMonitor m(File, Counter(), 20, false);
    writeFile(File, "b", 90);  // before the first poll: only arms
    ASSERT_TRUE(test::RunEventLoopUntil([&] { return m.LastFileAge() != 0; }));
    EXPECT_EQ(Events, 0);
    writeFile(File, "c", 80);
    ASSERT_TRUE(test::RunEventLoopUntil([&] { return Events == 1; }));

    ASSERT_TRUE(QFile::remove(File));
    ASSERT_TRUE(test::RunEventLoopUntil([&] { return !m.Running(); }));
    EXPECT_TRUE(m.ExceptionMessage().contains(File));
    writeFile(File, "d", 70);
    test::RunEventLoopFor(80);
    EXPECT_EQ(Events, 1);
    EXPECT_FALSE(m.Running());

    EXPECT_THROW(TFileChangeMonitor(File, nullptr, -1, false), ERangeError);
}

TEST_F(FileChangeMonitorTest, TheSettingChoosesDirectReading)
{
    QStringList asked;
    QString answer = "FALSE";
    SetAXReadStringHook([&](const QString& section, const QString& ident, const QString& def, bool create) {
        asked << section + "|" + ident + "|" + def + "|" + (create ? "create" : "");
        return answer;
    });
    IFileChangeHandlerPtr direct = CreateFileChangeMonitor(File, nullptr);
    answer = "true";  // only exactly "TRUE" selects the thread
    IFileChangeHandlerPtr lower = CreateFileChangeMonitor(File, nullptr);
    answer = "TRUE";
    IFileChangeHandlerPtr threaded = CreateFileChangeMonitor(File, nullptr);
    SetAXReadStringHook(nullptr);
    EXPECT_EQ(asked.value(0), "aerolux|FileChangeMonitorUseThread|TRUE|create");
    EXPECT_FALSE(dynamic_cast<TFileChangeMonitor&>(*direct).UsesThread());
    EXPECT_FALSE(dynamic_cast<TFileChangeMonitor&>(*lower).UsesThread());
    EXPECT_TRUE(dynamic_cast<TFileChangeMonitor&>(*threaded).UsesThread());
}

// A thread of its own, stepped by hand: entries by exact name, the first
// answer 0 until a scan, and idle files leaving the lists.
TEST_F(FileChangeMonitorTest, BackgroundListsShareNamesAndForgetIdleFiles)
{
    test::TFakeClock clock;
    writeFile(File, "a", 100);
    TFileInfoThread t(10, 300);
    double age = -1;
    EXPECT_FALSE(t.LastWriteTime(File, age));
    EXPECT_EQ(age, 0);
    t.ScanOnce();  // takes the name over
    EXPECT_EQ(t.GetLastWriteTime(File), 0);
    const QString other = QFileInfo(File).path() + "/./watched.ini";
    t.GetLastWriteTime(other);
    EXPECT_EQ(t.PublicNames(), (QStringList{File, other}));
    t.ScanOnce();  // reads File, takes the other name over
    EXPECT_TRUE(t.LastWriteTime(File, age));
    EXPECT_DOUBLE_EQ(age, FileAgeLocal(File));
    EXPECT_FALSE(t.LastWriteTime(other, age));
    t.ScanOnce();
    EXPECT_TRUE(t.LastWriteTime(other, age));
    EXPECT_DOUBLE_EQ(age, FileAgeLocal(File));
    const QString missing = File + ".missing";
    t.GetLastWriteTime(missing);
    t.ScanOnce();
    t.ScanOnce();
    EXPECT_TRUE(t.LastWriteTime(missing, age));  // read: the file is not there
    EXPECT_EQ(age, 0);

    // Only File is asked about from now on; the other names leave the lists
    // once they were not asked about for longer than the idle time.
    clock.Advance(300);
    t.GetLastWriteTime(File);
    t.ScanOnce();
    EXPECT_EQ(t.PublicNames(), (QStringList{File, other, missing}));
    clock.Advance(1);
    t.GetLastWriteTime(File);
    t.ScanOnce();
    EXPECT_EQ(t.PublicNames(), QStringList{File});
    EXPECT_TRUE(t.LastWriteTime(File, age));
    EXPECT_FALSE(t.LastWriteTime(other, age));  // asked anew: not read yet

    // Started, the thread does the same by itself.
    t.start();
    EXPECT_TRUE(test::RunEventLoopUntil([&] { return t.LastWriteTime(other, age); }));
    EXPECT_DOUBLE_EQ(age, FileAgeLocal(File));
    t.Stop();
}

// Any interleaving of the background thread's passes (S), the monitor's polls
// (P, several in a row when the main thread catches up), rewrites (W, each
// one change), deletions (D), other files joining the lists (O) and pauses of
// the main thread longer than the idle time (T, its files drop from the lists)
// fires once per change the monitor sees, never twice.
TEST_F(FileChangeMonitorTest, EachSeenChangeFiresOnceWhateverTheInterleaving)
{
    struct Case {
        const char* steps;
        int events;
    };
    const Case cases[] = {
        {"PSSP", 0},                  // armed by the first reading
        {"PSSP W SP", 1},
        {"PSSP W PP", 0},             // not read yet
        {"PSSP W PSPPSSP", 1},
        {"PSSP W SSS PPPPP", 1},      // polls in a burst after a slow moment
        {"PSSP W OSPOSSP", 1},
        {"PSSP O W SP", 1},
        {"PSSP WW SP", 1},            // two rewrites between passes: one change seen
        {"PSSP W SP W SP", 2},
        {"PSSP W SP PSP W PSP", 2},
        {"PSSP D SP W SP W SP", 1},   // deleted: disarmed; back: armed; then changed
        {"PSSP W S T S P S S P", 1},  // dropped and asked anew after the change was read
        {"PSSP T W S P S S P", 1},    // the change during the pause is not lost
        {"PSSP T S P W S S P", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        test::TFakeClock clock;
        constexpr int64_t idle = 1000;
        int stamp = 0;
        writeFile(File, "a", 1000);
        Events = 0;
        TFileInfoThread thread(10, idle);
        TFileChangeMonitor m(File, Counter(), 10, true, &thread);
        int others = 0;
        for (const char* step = c.steps; *step; ++step) {
            switch (*step) {
            case 'S':
                thread.ScanOnce();
                break;
            case 'P':
                m.CheckFileAge();
                break;
            case 'W':
                ++stamp;
                writeFile(File, QByteArray::number(stamp), 900 - stamp);
                break;
            case 'D':
                ASSERT_TRUE(QFile::remove(File));
                break;
            case 'O':
                thread.GetLastWriteTime(File + ".other" + QString::number(++others));
                break;
            case 'T':
                clock.Advance(idle + 1);
                break;
            }
        }
        EXPECT_EQ(Events, c.events);
        EXPECT_TRUE(m.Running());
    }
}

TEST(FileAge, IsALocalDateTimeAndZeroForMissingFiles)
{
    const QString file = test::NewTempFolder("age") + "/f.txt";
    EXPECT_EQ(FileAgeLocal(file), 0);
    writeFile(file, "x", 0);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QDateTime when(QDate(2024, 5, 1), QTime(12, 30, 15, 250));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    f.close();
    // 2024-05-01 is day 45413 after 1899-12-30.
    EXPECT_NEAR(FileAgeLocal(file), 45413.0 + (12 * 3600 + 30 * 60 + 15.25) / 86400.0, 1e-8);
}

}  // namespace
}  // namespace kx
