/*
 * Runs one web transfer at a time for a request object, adds a plain download without cancel or
 * progress, and starts and stops the map services. Get clears the flags, encodes the address and
 * hands over to DoGet, which builds a new client under FStopLock and then transfers without that
 * lock. Cancel takes the same lock from another thread, raises FIsCancelled and disconnects the
 * client it finds. InitializeMaps has to run before transfers that rely on the detected proxy or
 * the configured limits.
 */
#include "online/maps/MapHttpRequest.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QUrl>

#include "foundation/DownloadBeside.h"
#include "foundation/QELFileLock.h"
#include "foundation/QELHttp.h"
#include "foundation/QELVerRegDm.h"
#include "online/client/ProxyDetection.h"
#include "online/maps/TileCache.h"
#include "online/maps/TileProvider.h"

namespace kx {
namespace {

// Reads the shared settings anew for each client, so a change reaches the next transfer but not
// one under way. Server "cache" with port 3128 becomes "cache:3128"; the login is set only when
// there is a user name.
void ApplyProxy(TQELHttp& Http)
{
    const TMapProxyInfo& p = GetMapProxyInfo();
    if (p.Server.isEmpty()) {
        Http.SetProxy(TQELHttp::TProxyMode::pmDirect);
        return;
    }
    Http.SetProxy(TQELHttp::TProxyMode::pmFixed, p.Server + QLatin1Char(':') + QString::number(p.Port));
    if (!p.UserName.isEmpty()) Http.SetProxyLogin(p.UserName, p.Password);
}

}  // namespace

TMapProxyInfo& GetMapProxyInfo()
{
    static TMapProxyInfo info;
    return info;
}

// Tolerant parsing accepts raw spaces and similar characters: "a b" comes out as "a%20b", while a
// valid "%20" is kept and not encoded twice.
QString EncodeMapUrl(const QString& Uri)
{
    return QString::fromLatin1(QUrl(Uri, QUrl::TolerantMode).toEncoded());
}

TMapHttpRequest::TMapHttpRequest() = default;

TMapHttpRequest::~TMapHttpRequest()
{
    // Waits for a Cancel that is still using FHTTP before the client is released.
    std::lock_guard<std::mutex> guard(FStopLock);
    FHTTP.reset();
}

bool TMapHttpRequest::Get(const QString& Uri, QIODevice& ResponseContent, int& StatusCode)
{
    FHasErrors = false;
    // A cancel counts only for the transfer it interrupts; Get starts each one with a cleared
    // flag.
    FIsCancelled = false;
    FLastUrl = EncodeMapUrl(Uri);
    try {
        FHasErrors = !DoGet(FLastUrl, ResponseContent, StatusCode);
    } catch (const std::exception&) {
        FHasErrors = true;
    }
    return !FHasErrors && !FIsCancelled;
}

bool TMapHttpRequest::DoGet(const QString& Url, QIODevice& Content, int& StatusCode)
{
    std::shared_ptr<TQELHttp> http;
    {
        std::lock_guard<std::mutex> guard(FStopLock);
        FHTTP = std::make_shared<TQELHttp>();
        // The local share keeps the client alive through the transfer, which runs without the lock
        // so that Cancel can get in.
        http = FHTTP;
        ApplyProxy(*http);
        http->SetOnWork([this](TQELHttp* Sender, TQELHttpWorkMode Mode, int64_t Count) {
            if (!FOnRequest) return;
            bool cancel = FIsCancelled;
            FOnRequest(Mode, Count, cancel);
            // The handler can raise the cancel but not take it back: resetting its flag to false
            // leaves FIsCancelled as it was.
            if (cancel) FIsCancelled = true;
            if (FIsCancelled) Sender->Disconnect();
        });
    }
    // Catches a Cancel that came after Get cleared the flag but before the new client was in
    // FHTTP, when there was nothing to disconnect.
    if (FIsCancelled) return false;
    // A tile thread waits plainly, within the limits read at the maps' set-up.
    Content.write(DownloadBytesBeside(http, Url, MapDownloadLimits()));
    StatusCode = http->ResponseCode();
    // The handler captures this object, so it is taken off the client once the transfer has
    // completed.
    http->SetOnWork({});
    return StatusCode == 200;
}

void TMapHttpRequest::Cancel()
{
    std::lock_guard<std::mutex> guard(FStopLock);
    FIsCancelled = true;
    if (!FHTTP) return;
    try {
        FHTTP->Disconnect();
    } catch (const std::exception&) {
    }
}

bool DownloadToStream(const QString& Url, QIODevice& Stream)
{
    try {
        auto http = std::make_shared<TQELHttp>();
        ApplyProxy(*http);
        Stream.write(DownloadBytesBeside(http, Url, MapDownloadLimits()));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void InitializeMaps()
{
    QString work;
    // Without a registry the work folder stays empty and the cache path is relative. The folder
    // name is appended without a separator, so the root has to end with one.
    if (TQELVerReg* reg = QELVerRegOrNil()) work = reg->RootWorkDirFromReg();
    InitTileCache(work + QStringLiteral("tileCache"), QString());
    LoadWorldShapeFile(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("worldMercator.shp")));
    const TQELProxyInformation proxy = GetOnlineDataProxy();
    // Only server and port are taken over; the login fields keep their values.
    if (!proxy.Server.isEmpty()) {
        GetMapProxyInfo().Server = proxy.Server;
        GetMapProxyInfo().Port = proxy.Port;
    }
}

void FinalizeMaps()
{
    FinalizeTileCache();
    FreeWorldShapeFile();
    GetMapProxyInfo() = TMapProxyInfo();
}

}  // namespace kx
