#include "foundation/FileChangeMonitor.h"
#include "foundation/QELFileLock.h"
#include "platform/rtl/SysUtils.h"
#include "tests/foundation/EventLoop.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QThread>

namespace kx {
namespace {

// Writes the file and gives it a last-write time of its own, so that a
// rewrite within the same millisecond still counts as a change.
void writeFile(const QString& name, const QByteArray& text, int secondsAgo)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo), QFileDevice::FileModificationTime));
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
    ASSERT_TRUE(test::RunEventLoopUntil([&] { return monitor->LastFileAge() != 0; }, 3000));  // armed
    EXPECT_EQ(Events, 0);

    writeFile(File, "b", 50);
    ASSERT_TRUE(test::RunEventLoopUntil([&] { return Events == 1; }, 3000));
    test::RunEventLoopFor(400);
    EXPECT_EQ(Events, 1);
    EXPECT_EQ(LastName, File);

    // Deleted: no event, the monitor disarms; back again: armed, no event;
    // the change after that fires.
    ASSERT_TRUE(QFile::remove(File));
    ASSERT_TRUE(test::RunEventLoopUntil([&] { return monitor->LastFileAge() == 0; }, 3000));
    writeFile(File, "c", 20);
    ASSERT_TRUE(test::RunEventLoopUntil([&] { return monitor->LastFileAge() != 0; }, 3000));
    EXPECT_EQ(Events, 1);
    writeFile(File, "d", 10);
    ASSERT_TRUE(test::RunEventLoopUntil([&] { return Events == 2; }, 3000));
    EXPECT_TRUE(monitor->Running());
}

TEST_F(FileChangeMonitorTest, DirectReadingArmsFirstAndStopsForGoodOnAMissingFile)
{
    writeFile(File, "a", 100);
    TFileChangeMonitor m(File, Counter(), 20, false);
    writeFile(File, "b", 90);  // before the first poll: only arms
    test::RunEventLoopFor(80);
    EXPECT_EQ(Events, 0);
    EXPECT_NE(m.LastFileAge(), 0);
    writeFile(File, "c", 80);
    ASSERT_TRUE(test::RunEventLoopUntil([&] { return Events == 1; }, 2000));

    ASSERT_TRUE(QFile::remove(File));
    ASSERT_TRUE(test::RunEventLoopUntil([&] { return !m.Running(); }, 2000));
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

// A thread of its own with short timings: entries by exact name, the first
// answer 0 until a scan, and idle files leaving the lists.
TEST_F(FileChangeMonitorTest, BackgroundListsShareNamesAndForgetIdleFiles)
{
    writeFile(File, "a", 100);
    TFileInfoThread t(10, 300);
    t.start();
    EXPECT_EQ(t.GetLastWriteTime(File), 0);
    EXPECT_EQ(t.GetLastWriteTime(File), 0);
    const QString other = QFileInfo(File).path() + "/./watched.ini";
    t.GetLastWriteTime(other);
    EXPECT_EQ(t.PublicNames(), (QStringList{File, other}));
    ASSERT_TRUE(test::RunEventLoopUntil([&] { return t.GetLastWriteTime(File) != 0; }, 2000));
    EXPECT_DOUBLE_EQ(t.GetLastWriteTime(File), FileAgeLocal(File));

    // Only File is asked about from now on; the other name leaves the lists.
    ASSERT_TRUE(test::RunEventLoopUntil(
        [&] {
            t.GetLastWriteTime(File);
            return t.PublicNames() == QStringList{File};
        },
        3000));
    t.Stop();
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
