/*
 * Exercises the tile cache's lookup, storage and trimming, the address templates and the map's
 * HTTP transfer, with a local Python server standing for the tile source. One server process
 * serves the whole fixture, and its request counter tells a download from a cache hit. Since the
 * counter runs on from test to test, each test compares it with a value taken at its own start.
 * Every fixture test gets its own root folder, opens the cache with InitTileCache where it needs
 * one, and has it finalised in TearDown.
 */
#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <thread>

#include "foundation/QELHttp.h"
#include "foundation/QELZip.h"
#include "online/maps/MapHttpRequest.h"
#include "online/maps/TileCache.h"
#include "tests/support/SystemPython.h"
#include "tests/support/TestSupport.h"

namespace kx::test {
namespace {

// tests/data/tile_server.py on 127.0.0.1: serves tiles and counts the requests.
class TileServer {
public:
    // Reads the script's output line by line until one such as "PORT 8123" gives the port. The
    // wait ends after 20 seconds or as soon as the process has stopped; FPort then stays 0 and a
    // failure is recorded instead of a hang.
    TileServer()
    {
        FProcess.start(Python3(), {DataFile(QStringLiteral("tile_server.py"))});
        QElapsedTimer clock;
        clock.start();
        while (FPort == 0 && clock.elapsed() < 20000 && FProcess.state() != QProcess::NotRunning) {
            // Waits only when no whole line is buffered, so lines that arrive together are taken
            // without delay. An empty read simply does not match.
            if (!FProcess.canReadLine()) FProcess.waitForReadyRead(100);
            const auto m = QRegularExpression("^PORT (\\d+)").match(QString::fromUtf8(FProcess.readLine()));
            if (m.hasMatch()) FPort = m.captured(1).toInt();
        }
        if (FPort == 0) ADD_FAILURE() << "the tile server did not start";
    }
    // Asks the process to end, kills it after three seconds, and waits once more so that the
    // QProcess member is not destroyed while its process still runs.
    ~TileServer()
    {
        FProcess.terminate();
        if (!FProcess.waitForFinished(3000)) FProcess.kill();
        FProcess.waitForFinished(3000);
    }
    // Only the port and Kind are filled in; {Z}, {X} and {Y} stay for the cache to replace. Kind
    // is the first part of the path and selects the sort of answer, such as "small" or "none".
    QString Template(const QString& Kind = QStringLiteral("A")) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2/{Z}/{X}/{Y}.png").arg(FPort).arg(Kind);
    }
    // Path goes in last, so a percent sign followed by a digit in it is not taken for a
    // placeholder.
    QString Url(const QString& Path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(FPort).arg(Path); }
    QStringList Paths() const
    {
        TQELHttp http;
        return http.Get(Url("/paths")).split('\n');
    }
    // Asking for the count does not raise it; the before and after comparisons in the tests rest
    // on that.
    int Count() const
    {
        TQELHttp http;
        return http.Get(QStringLiteral("http://127.0.0.1:%1/count").arg(FPort)).toInt();
    }

private:
    QProcess FProcess;
    int FPort = 0;
};

// A null device gives an empty array, so a missing tile fails the comparison instead of crashing.
// The device is owned here and closed on return.
QByteArray ReadAll(std::unique_ptr<QIODevice> d)
{
    return d ? d->readAll() : QByteArray();
}

// ASSERT_TRUE needs a void function and leaves only this helper, so the calling test runs on after
// a failure.
void WriteFile(const QString& Path, const QByteArray& Bytes)
{
    QDir().mkpath(QFileInfo(Path).absolutePath());
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
}

class TileCacheTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Server = new TileServer; }
    static void TearDownTestSuite()
    {
        delete Server;
        Server = nullptr;
    }
    void SetUp() override { Root = NewTempFolder("tiles") + "/tileCache"; }
    // Also runs after tests that have finalised the cache themselves, so a second call must do no
    // harm.
    void TearDown() override { FinalizeTileCache(); }
    QString CacheFile(const QString& Rel) const { return Root + "/fileCache/" + Rel; }

    static inline TileServer* Server = nullptr;
    QString Root;
};

TEST_F(TileCacheTest, BeforeTheFirstInitialisationNothingIsFoundNorDownloaded)
{
    FinalizeTileCache();
    const int before = Server->Count();
    // Download is allowed and the template is valid, which leaves the missing initialisation as
    // the only reason for the null result.
    EXPECT_EQ(GetCachedTile(1, 1, 1, true, QString(), Server->Template()), nullptr);
    EXPECT_EQ(Server->Count(), before);
}

TEST_F(TileCacheTest, ADownloadedTileIsStoredAndServedFromDiskAfterwards)
{
    InitTileCache(Root, QString());
    const int before = Server->Count();
    const QByteArray first = ReadAll(GetCachedTile(3, 4, 5, true, QString(), Server->Template()));
    EXPECT_EQ(first.size(), 300);
    // The answer holds the path that was asked for, which proves the order zoom, x, y in the
    // filled template.
    EXPECT_TRUE(first.contains("/A/3/4/5.png")) << first.constData();
    EXPECT_EQ(Server->Count(), before + 1);
    // An empty source name is stored under the folder QELTMS.
    EXPECT_TRUE(QFileInfo(CacheFile("QELTMS/3/4/5.png")).isFile());

    // Cached tiles cost no request, with or without download allowed.
    EXPECT_EQ(ReadAll(GetCachedTile(3, 4, 5, true, QString(), Server->Template())), first);
    EXPECT_EQ(ReadAll(GetCachedTile(3, 4, 5, false, QString(), Server->Template())), first);
    // Not cached and no download allowed: nothing, and no request.
    EXPECT_EQ(GetCachedTile(3, 4, 6, false, QString(), Server->Template()), nullptr);
    // A named source has a folder of its own.
    EXPECT_EQ(ReadAll(GetCachedTile(3, 4, 5, true, "osm", Server->Template())), first);
    EXPECT_TRUE(QFileInfo(CacheFile("osm/3/4/5.png")).isFile());
    // Two requests in all: one for the unnamed source, one for "osm". The bytes are equal because
    // both used the same address, so only the count and the folder tell them apart.
    EXPECT_EQ(Server->Count(), before + 2);
}

TEST_F(TileCacheTest, AnswersOfAHundredBytesOrFewerAreNoTileAndAreNotStored)
{
    InitTileCache(Root, QString());
    const int before = Server->Count();
    EXPECT_EQ(GetCachedTile(2, 1, 1, true, QString(), Server->Template("small")), nullptr);
    EXPECT_EQ(GetCachedTile(2, 1, 1, true, QString(), Server->Template("small")), nullptr);
    // Both calls went to the server, since the first left nothing on disk to serve the second.
    EXPECT_EQ(Server->Count(), before + 2);
    EXPECT_FALSE(QFileInfo::exists(CacheFile("QELTMS/2/1/1.png")));
    // A failing server (404) gives nothing as well.
    EXPECT_EQ(GetCachedTile(2, 1, 1, true, QString(), Server->Template("none")), nullptr);
    EXPECT_FALSE(QFileInfo::exists(CacheFile("QELTMS/2/1/1.png")));
}

// The same tile 1/2/3 lies in three places with different text, so the text read back names the
// place it came from.
TEST_F(TileCacheTest, AnArchiveEntryWinsOverTheDiskCacheButNotForANamedSource)
{
    // Root's parent folder, so the archive lies beside the cache and not inside it.
    const QString archive = QFileInfo(Root).absolutePath() + "/offline.zip";
    {
        TZipFile zip;
        zip.Open(archive, zmWrite);
        zip.Add(QByteArray("from the archive"), "1/2/3.png");
        zip.Close();
    }
    WriteFile(CacheFile("QELTMS/1/2/3.png"), "from the disk");
    WriteFile(CacheFile("osm/1/2/3.png"), "named source");
    InitTileCache(Root, archive);
    const int before = Server->Count();
    // These texts are far shorter than a hundred bytes and are still served: the size rule for
    // downloads does not apply to stored tiles.
    EXPECT_EQ(ReadAll(GetCachedTile(1, 2, 3, false, QString(), QString())), "from the archive");
    EXPECT_EQ(ReadAll(GetCachedTile(1, 2, 3, false, "osm", QString())), "named source");
    // Without the archive the disk copy serves.
    InitTileCache(Root, QString());
    // The second InitTileCache replaced the first without a finalise in between.
    EXPECT_EQ(ReadAll(GetCachedTile(1, 2, 3, false, QString(), QString())), "from the disk");
    EXPECT_EQ(Server->Count(), before);
}

TEST(TileTemplates, ExtensionsAndPlaceholders)
{
    const struct {
        const char* Template;
        const char* Ext;
    } cases[] = {
        {"", ".png"},
        {"http://h/A/{Z}/{X}/{Y}.png", ".png"},
        {"http://h/A/{Z}/{X}/{Y}.png?key=a.b:c", ".png"},
        {"http://h/A/{Z}/{X}/{Y}.jpeg", ".jpeg"},
        {"C:\\tiles.d\\{Z}", ""},  // a "\" after the dot: no extension
        {"http://h/{Z}/{X}/{Y}", ""},
    };
    // The query string is ignored even though it holds a later dot and a colon, and an empty
    // template falls back to ".png".
    for (const auto& c : cases) EXPECT_EQ(TileExtension(c.Template), QString(c.Ext)) << c.Template;
    // Each placeholder is replaced once, so the second {X} stays as it is.
    EXPECT_EQ(FillTileTemplate("u/{Z}/{X}/{Y}/{X}", 5, 17, 11), "u/5/17/11/{X}");
    // Only exact capitals are placeholders.
    EXPECT_EQ(FillTileTemplate("u/{z}/{x}/{Y}", 5, 17, 11), "u/{z}/{x}/11");
}

TEST_F(TileCacheTest, ReleaseCutsACacheOver64MiBBackOldestFirstAndRemovesEmptiedFolders)
{
    // 80 MiB in twenty files of 4 MiB, ages one minute apart; the oldest four alone in
    // their folders.
    const int64_t size = 4 * 1024 * 1024;
    // Starts two days back, so all the ages lie in the past, and the one-minute steps are too
    // coarse for a file system's time resolution to blur the order.
    const QDateTime start = QDateTime::currentDateTime().addDays(-2);
    QStringList files;
    for (int i = 0; i < 20; ++i) {
        // File 2 becomes QELTMS/9/2/2.png, alone in its folder; file 7 becomes QELTMS/5/0/7.png,
        // beside the fifteen others.
        const QString path =
            CacheFile(QStringLiteral("QELTMS/%1/%2/%3.png").arg(i < 4 ? 9 : 5).arg(i < 4 ? i : 0).arg(i));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size));
        f.close();
        // setFileTime needs an open file, and WriteOnly would cut it back to zero bytes. The time
        // is set last, after the resize that would change it.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(start.addSecs(60 * i), QFileDevice::FileModificationTime));
        files << path;
    }
    InitTileCache(Root, QString());
    // The folder is measured on another thread, so the total is compared only once that walk has
    // ended.
    CurrentDiskUsageThread()->WaitForWalk();
    EXPECT_EQ(CurrentDiskUsageThread()->TotalSpace(), 20 * size);
    // The trimming happens here and must be complete on return, as the files are checked right
    // after. 80 MiB less the four oldest files leaves 64 MiB, which is just enough.
    FinalizeTileCache();

    int64_t total = 0;
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(QFileInfo::exists(files[i]), i >= 4) << files[i].toStdString();
        if (QFileInfo::exists(files[i])) total += QFileInfo(files[i]).size();
    }
    EXPECT_LE(total, TileCacheSizeLimit);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(QFileInfo::exists(CacheFile(QStringLiteral("QELTMS/9/%1").arg(i))));
    // Only the tile's own folder goes, not the one above it.
    EXPECT_TRUE(QFileInfo(CacheFile("QELTMS/9")).isDir());

    // A cache within the limit keeps every file.
    InitTileCache(Root, QString());
    // Sixteen files of 4 MiB are exactly 64 MiB, so this also shows that a cache at the limit is
    // not cut.
    FinalizeTileCache();
    for (int i = 4; i < 20; ++i) EXPECT_TRUE(QFileInfo::exists(files[i]));
}

TEST_F(TileCacheTest, TheMapTransferEncodesTheAddressAndCanBeCancelled)
{
    TMapHttpRequest request;
    QBuffer content;
    content.open(QIODevice::ReadWrite);
    int status = 0;
    // A cancel before any transfer does nothing.
    request.Cancel();
    // The space becomes %20 and the u-umlaut its two UTF-8 bytes, %C3%BC, while the "?" stays a
    // separator. Success here also shows that the early cancel did not linger.
    ASSERT_TRUE(request.Get(Server->Url(QString::fromUtf8("/A/1/2/a b \u00fc.png?q=x y")), content, status));
    EXPECT_EQ(status, 200);
    EXPECT_FALSE(request.HasErrors());
    EXPECT_TRUE(Server->Paths().contains("/A/1/2/a%20b%20%C3%BC.png?q=x%20y"));

    // Get blocks its caller, so the cancel has to come from a second thread. The delay lets the
    // transfer begin first, because a cancel before it would have no effect.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        request.Cancel();
    });
    QBuffer slow;
    slow.open(QIODevice::ReadWrite);
    EXPECT_FALSE(request.Get(Server->Url("/slow/1/1/1.png"), slow, status));
    // The thread holds a reference to request, so it must end before request is used again.
    canceller.join();
    EXPECT_TRUE(request.IsCancelled());

    // A refused transfer is an error, not a success.
    EXPECT_FALSE(request.Get(Server->Url("/none/1/1/1.png"), content, status));
    EXPECT_TRUE(request.HasErrors());
    // The same object is used again, so a new transfer has to clear the cancelled state of the
    // last one.
    EXPECT_FALSE(request.IsCancelled());
    // With no proxy detected the transfers go out directly.
    EXPECT_TRUE(GetMapProxyInfo().Server.isEmpty());
}

}  // namespace
}  // namespace kx::test
