// Map tiles by zoom level, column and row: from an offline tile archive, from the disk
// cache below the maps folder, or downloaded from the tile server and then kept on
// disk. The disk cache is walked for its size on a worker thread at initialisation and
// cut back to 64 MiB, oldest files first, whenever the cache is released.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QIODevice>
#include <QtCore/QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "foundation/DownloadBeside.h"

namespace kx {

// The disk cache's upper bound once pruned.
constexpr int64_t TileCacheSizeLimit = 67108864;

struct TFileEntry {
    QString FPath;
    QDateTime FDateTime;
    int64_t FSize = 0;
};

// Walks the disk cache once at start; a downloaded tile is counted once the walk is
// done. Destruction waits for the walk and then prunes the cache to the limit.
class TDiskUsageThread {
public:
    explicit TDiskUsageThread(QString Folder);
    ~TDiskUsageThread();
    TDiskUsageThread(const TDiskUsageThread&) = delete;
    TDiskUsageThread& operator=(const TDiskUsageThread&) = delete;

    void AddFile(const QString& Path, int64_t Size);
    bool Done() const { return FThreadDone.load(); }
    int64_t TotalSpace() const { return FTotalSpace; }
    // Waits for the walk (tests and the pruning).
    void WaitForWalk();

private:
    void Execute();
    void Walk(const QString& Folder);
    void Prune();

    std::atomic<bool> FThreadDone{false};
    QString FFolder;
    int64_t FTotalSpace = 0;
    std::vector<TFileEntry> FFiles;
    std::thread FThread;
};

// (Re)initialises the cache: prunes under the previous root, starts the walk of
// Root/fileCache and opens ArchiveFile (a zip of "z/x/y.ext" entries) when it exists.
void InitTileCache(const QString& Root, const QString& ArchiveFile);
// Releases the cache (pruning it); lookups give nothing afterwards.
void FinalizeTileCache();
// The limits of the maps' transfers (the downloads' limits as the last initialisation read
// them; before it the defaults), for the tile threads, which do not read the settings.
TDownloadLimits MapDownloadLimits();
// The disk-usage walker of the current cache, or none (tests wait on it).
TDiskUsageThread* CurrentDiskUsageThread();

// The tile image as a new stream at position 0, or none. A URL template holds
// "{Z}", "{X}" and "{Y}"; an empty SourceName means the default tile source.
std::unique_ptr<QIODevice> GetCachedTile(int32_t Z, int32_t X, int32_t Y, bool AllowDownload, const QString& SourceName,
                                         const QString& UrlTemplate);
// The default tile server's tile; its template is the setting "map"/"TileProviderDefaultTemplate"
// as the last initialisation read it.
std::unique_ptr<QIODevice> GetDefaultServerTile(int32_t Z, int32_t X, int32_t Y, bool AllowDownload);
// The extension a template gives its tiles (".png" for an empty template).
QString TileExtension(const QString& UrlTemplate);
// The template with the first "{X}", "{Y}" and "{Z}" filled in.
QString FillTileTemplate(const QString& UrlTemplate, int32_t Z, int32_t X, int32_t Y);

// The default template's value when the setting is missing.
QString DefaultTileServerTemplate();

}  // namespace kx
