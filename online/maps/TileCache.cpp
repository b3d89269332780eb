/*
 * Finds map tiles in an archive, then in a folder on disk, then on the web, and keeps the disk
 * folder within a size limit. A single state object holds the root, the archives, the settings for
 * the tile threads and the walker that counts the stored files; its mutex is released during
 * downloads. A lookup copies what it needs under the lock, and a downloaded tile is written and
 * reported to the walker under it again. InitTileCache must come first, and replacing or releasing
 * the walker is what triggers the pruning.
 */
#include "online/maps/TileCache.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "foundation/DownloadBeside.h"
#include "foundation/QELFileLock.h"
#include "foundation/QELHttp.h"
#include "foundation/QELVerRegDm.h"
#include "foundation/QELZip.h"

namespace kx {
namespace {

// Lives for the whole process. Thread and Archives are replaced as a pair under Lock; a null
// Archives is the sign that the cache is not in use.
struct TTileCacheState {
    QString Root;
    std::unique_ptr<TDiskUsageThread> Thread;
    // Absent until the first initialisation: lookups before it give nothing.
    std::unique_ptr<std::vector<std::unique_ptr<TZipFile>>> Archives;
    // Guards the archive list, its reads and every write into the disk cache.
    std::mutex Lock;
    // The default server's template and the transfers' limits, read on the main thread at
    // initialisation: the tile threads do not touch the settings.
    QString DefaultTemplate;
    TDownloadLimits Limits;
};

TTileCacheState& State()
{
    static TTileCacheState s;
    return s;
}

// An empty path stays empty, because adding a slash would turn a relative path into one at the
// file system's root.
QString WithDelimiter(const QString& Path)
{
    return Path.isEmpty() || Path.endsWith(QLatin1Char('/')) || Path.endsWith(QLatin1Char('\\'))
               ? Path
               : Path + QLatin1Char('/');
}

}  // namespace

QString DefaultTileServerTemplate()
{
    return QStringLiteral("http://tiles.kalorimax.invalid/A/{Z}/{X}/{Y}.png");
}

// ---- disk-usage walker ----------------------------------------------------------

TDiskUsageThread::TDiskUsageThread(QString Folder) : FFolder(std::move(Folder))
{
    // Started in the constructor's body, when the members that the walk writes to have been
    // initialised.
    FThread = std::thread([this] { Execute(); });
}

TDiskUsageThread::~TDiskUsageThread()
{
    // Joining comes first: the walk fills FFiles and FTotalSpace without a lock, and pruning reads
    // and changes both.
    WaitForWalk();
    Prune();
}

void TDiskUsageThread::WaitForWalk()
{
    if (FThread.joinable()) FThread.join();
}

void TDiskUsageThread::Execute()
{
    Walk(FFolder);
    // Set last, so that an AddFile that sees the flag also sees the finished list and total, and
    // the two never write at the same time.
    FThreadDone = true;
}

void TDiskUsageThread::Walk(const QString& Folder)
{
    const QFileInfoList entries =
        QDir(Folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& e : entries) {
        if (e.isSymLink()) continue;  // a link is no tile of ours, and may lead out of the cache
        if (e.isDir()) {
            Walk(e.absoluteFilePath());
        } else {
            FFiles.push_back({e.absoluteFilePath(), e.lastModified(), e.size()});
            FTotalSpace += e.size();
        }
    }
}

// Has no lock of its own; GetCachedTile calls it with the cache's lock held, which keeps tile
// threads from changing the list together.
void TDiskUsageThread::AddFile(const QString& Path, int64_t Size)
{
    // Files stored while the walk runs are not counted: the walk may find them too.
    if (!FThreadDone) return;
    FFiles.push_back({Path, QDateTime::currentDateTime(), Size});
    FTotalSpace += Size;
}

// Drops files from the oldest on until the total is at or below the limit. With 70000000 bytes and
// oldest files of 2000000 and 1500000, the first leaves 68000000, still above 67108864, and the
// second leaves 66500000, where the loop stops.
void TDiskUsageThread::Prune()
{
    if (FTotalSpace <= TileCacheSizeLimit) return;
    // Oldest first, compared in whole seconds.
    std::stable_sort(FFiles.begin(), FFiles.end(), [](const TFileEntry& a, const TFileEntry& b) {
        // Files of the same second keep their order in the list, since the sort is stable.
        return a.FDateTime.toSecsSinceEpoch() < b.FDateTime.toSecsSinceEpoch();
    });
    size_t i = 0;
    while (FTotalSpace > TileCacheSizeLimit && i < FFiles.size()) {
        const TFileEntry& e = FFiles[i++];
        QFile::remove(e.FPath);  // a file that cannot go still counts as freed
        FTotalSpace -= e.FSize;
        QDir folder = QFileInfo(e.FPath).absoluteDir();
        // Removes the tile's folder once its last entry is gone. Only this one level is tried, so
        // the folders above it stay even if they are now empty.
        if (folder.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            const QString name = folder.dirName();
            if (folder.cdUp()) folder.rmdir(name);
        }
    }
    FFiles.erase(FFiles.begin(), FFiles.begin() + std::ptrdiff_t(i));
}

// ---- the cache --------------------------------------------------------------------

void InitTileCache(const QString& Root, const QString& ArchiveFile)
{
    TTileCacheState& s = State();
    // The old walker leaves under the lock (tile threads report to it) and prunes outside it.
    std::unique_ptr<TDiskUsageThread> old;
    {
        std::lock_guard<std::mutex> guard(s.Lock);
        old = std::move(s.Thread);
    }
    // The old walker finishes pruning before the new one starts, so a new walk over the same
    // folder does not count files that are about to go.
    old.reset();
    auto walker = std::make_unique<TDiskUsageThread>(WithDelimiter(Root) + QStringLiteral("fileCache"));
    QString urlTemplate = DefaultTileServerTemplate();
    // The settings are read before the lock is taken, and the results are then put in place
    // together, so a tile thread never sees a half-changed state.
    if (TQELVerReg* reg = QELVerRegOrNil())
        urlTemplate = reg->AXReadString(QStringLiteral("map"), QStringLiteral("TileProviderDefaultTemplate"),
                                        DefaultTileServerTemplate(), true);
    const TDownloadLimits limits = DownloadLimits();
    std::lock_guard<std::mutex> guard(s.Lock);
    s.Thread = std::move(walker);
    s.Root = Root;
    s.DefaultTemplate = urlTemplate;
    s.Limits = limits;
    if (!s.Archives) s.Archives = std::make_unique<std::vector<std::unique_ptr<TZipFile>>>();
    s.Archives->clear();
    // An empty name or a path that is no file leaves the archive list empty, which is a valid
    // state: lookups go on to the disk.
    if (!ArchiveFile.isEmpty() && QFileInfo(ArchiveFile).isFile()) {
        auto zip = std::make_unique<TZipFile>();
        try {
            zip->Open(ArchiveFile, zmRead);
            s.Archives->push_back(std::move(zip));
        } catch (const std::exception& e) {
            // A damaged archive only means that its tiles are not offered.
            LogSwallowedException(QStringLiteral("opening the tile archive in TileCache"), e);
        }
    }
}

void FinalizeTileCache()
{
    TTileCacheState& s = State();
    std::unique_ptr<TDiskUsageThread> old;
    {
        std::lock_guard<std::mutex> guard(s.Lock);
        old = std::move(s.Thread);
        // A null list, unlike an empty one, makes GetCachedTile give up at once, without trying
        // disk or web.
        s.Archives.reset();
        s.Root.clear();
    }
    old.reset();  // prunes
}

// The state keeps ownership: the pointer is good only until the next InitTileCache or
// FinalizeTileCache.
TDiskUsageThread* CurrentDiskUsageThread()
{
    return State().Thread.get();
}

// Takes the text from the last dot on, with any query cut off first: "{Z}/{X}/{Y}.jpg?v=1" gives
// ".jpg". Without a dot the extension is empty, and the tile files then have none.
QString TileExtension(const QString& UrlTemplate)
{
    if (UrlTemplate.isEmpty()) return QStringLiteral(".png");
    const QString path = UrlTemplate.section(QLatin1Char('?'), 0, 0);
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return QString();
    const QString ext = path.mid(dot);
    // A backslash or colon after the last dot means that this dot does not start an extension.
    if (ext.contains(QLatin1Char('\\')) || ext.contains(QLatin1Char(':'))) return QString();
    return ext;
}

// "{Z}/{X}/{Y}.png" with zoom 3, column 5 and row 2 becomes "3/5/2.png". A placeholder that is
// absent is skipped without an error.
QString FillTileTemplate(const QString& UrlTemplate, int32_t Z, int32_t X, int32_t Y)
{
    QString url = UrlTemplate;
    auto fill = [&url](const QString& Key, int32_t Value) {
        const int at = url.indexOf(Key);
        if (at >= 0) url.replace(at, Key.size(), QString::number(Value));
    };
    fill(QStringLiteral("{X}"), X);
    fill(QStringLiteral("{Y}"), Y);
    fill(QStringLiteral("{Z}"), Z);
    return url;
}

TDownloadLimits MapDownloadLimits()
{
    TTileCacheState& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    return s.Limits;
}

// Tries the sources from cheapest to dearest and returns at the first hit. The result belongs to
// the caller and does not depend on the cache staying alive, since it is either a memory buffer or
// an open file of its own.
std::unique_ptr<QIODevice> GetCachedTile(int32_t Z, int32_t X, int32_t Y, bool AllowDownload, const QString& SourceName,
                                         const QString& UrlTemplate)
{
    TTileCacheState& s = State();
    const QString ext = TileExtension(UrlTemplate);
    QString root;
    {
        std::lock_guard<std::mutex> guard(s.Lock);
        if (!s.Archives) return nullptr;
        root = s.Root;
        // Archives serve only the default source. The entry name includes the template's
        // extension, so an archive of ".png" tiles gives nothing for a ".jpg" template.
        if (SourceName.isEmpty()) {
            const QString entry = QStringLiteral("%1/%2/%3").arg(Z).arg(X).arg(Y) + ext;
            for (const auto& zip : *s.Archives) {
                const int index = zip->IndexOf(entry);
                if (index < 0) continue;
                auto buffer = std::make_unique<QBuffer>();
                QByteArray bytes;
                try {
                    zip->Read(index, bytes);
                } catch (const std::exception& e) {
                    LogSwallowedException(QStringLiteral("reading the tile archive in TileCache"), e);
                    // An unreadable entry does not end the search: the next archive is tried, then
                    // disk and web.
                    continue;
                }
                buffer->setData(bytes);
                buffer->open(QIODevice::ReadOnly);
                return buffer;
            }
        }
    }
    // Zoom 3, column 5, row 2 of the default source under root "maps" is
    // "maps/fileCache/QELTMS/3/5/2.png". Each named source has its own folder, so equal
    // coordinates do not collide.
    const QString file = WithDelimiter(root) + QStringLiteral("fileCache/") +
                         (SourceName.isEmpty() ? QStringLiteral("QELTMS") : SourceName) +
                         QStringLiteral("/%1/%2/%3").arg(Z).arg(X).arg(Y) + ext;
    // No age is checked: a stored tile is served for as long as its file exists. If it cannot be
    // opened, the lookup goes on to the download.
    if (QFileInfo::exists(file)) {
        auto f = std::make_unique<QFile>(file);
        if (f->open(QIODevice::ReadOnly)) return f;
    }
    if (!AllowDownload) return nullptr;
    const QString url = FillTileTemplate(UrlTemplate, Z, X, Y);
    auto buffer = std::make_unique<QBuffer>();
    buffer->open(QIODevice::ReadWrite);
    try {
        auto http = std::make_shared<TQELHttp>();
        http->SetReadTimeout(5000);
        // The lock is not held here, so tile threads can download side by side and a slow server
        // does not block lookups in the archive or on disk.
        buffer->write(DownloadBytesBeside(http, url, MapDownloadLimits()));
    } catch (const std::exception& e) {
        LogSwallowedException(QStringLiteral("error when downloading tile in TileCache:280"), e);
        return nullptr;
    }
    // An answer this short is not taken for an image: 100 bytes are dropped, 101 are kept and
    // stored.
    if (buffer->size() <= 100) return nullptr;
    {
        std::lock_guard<std::mutex> guard(s.Lock);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        // A failure to open the file is not an error for the caller, who still gets the tile from
        // memory.
        if (out.open(QIODevice::WriteOnly)) {
            out.write(buffer->data());
            out.close();
        }
        // The walker may have been released while the download ran.
        if (s.Thread) s.Thread->AddFile(file, buffer->size());
    }
    // Writing left the position at the end; the caller expects to read from the start.
    buffer->seek(0);
    return buffer;
}

std::unique_ptr<QIODevice> GetDefaultServerTile(int32_t Z, int32_t X, int32_t Y, bool AllowDownload)
{
    QString urlTemplate;
    {
        // The template is copied in a block of its own because GetCachedTile locks the same mutex,
        // which must not be locked twice by one thread.
        std::lock_guard<std::mutex> guard(State().Lock);
        urlTemplate = State().DefaultTemplate;
    }
    return GetCachedTile(Z, X, Y, AllowDownload, QString(), urlTemplate);
}

}  // namespace kx
