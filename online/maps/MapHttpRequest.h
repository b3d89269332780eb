// The maps' web transfers: one tile or map file at a time through the HTTP client's one way
// out (within the limits read at the maps' set-up), with the address percent-encoded,
// progress passed on and a cancel from any thread; and the
// proxy the maps use, taken over from the online client's proxy detection at start.
#pragma once

#include <QtCore/QIODevice>
#include <QtCore/QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace kx {

class TQELHttp;
enum class TQELHttpWorkMode;

struct TMapProxyInfo {
    QString Server;
    int32_t Port = 0;
    QString UserName;
    QString Password;
};

// The maps' process-wide proxy settings (an empty server: direct).
TMapProxyInfo& GetMapProxyInfo();

// Percent-encodes the path and query of an address; scheme, host and separators stay.
QString EncodeMapUrl(const QString& Uri);

// The request event: direction, bytes so far, and the cancel flag to set.
using TMapRequestEvent = std::function<void(TQELHttpWorkMode Direction, int64_t Count, bool& Cancel)>;

class TMapHttpRequest {
public:
    TMapHttpRequest();
    virtual ~TMapHttpRequest();
    TMapHttpRequest(const TMapHttpRequest&) = delete;
    TMapHttpRequest& operator=(const TMapHttpRequest&) = delete;

    // True when the transfer went through, was not cancelled and (for tiles) answered 200.
    bool Get(const QString& Uri, QIODevice& ResponseContent, int& StatusCode);
    void Cancel();
    bool HasErrors() const { return FHasErrors; }
    bool IsCancelled() const { return FIsCancelled; }
    void SetOnRequest(TMapRequestEvent e) { FOnRequest = std::move(e); }
    // The address the last transfer went to, after encoding (tests).
    QString LastUrl() const { return FLastUrl; }

protected:
    virtual bool DoGet(const QString& Url, QIODevice& Content, int& StatusCode);

private:
    std::mutex FStopLock;
    std::shared_ptr<TQELHttp> FHTTP;  // shared with the transfer beside the caller
    bool FHasErrors = false;
    // Set by Cancel from any thread while the transfer runs on its own.
    std::atomic<bool> FIsCancelled{false};
    TMapRequestEvent FOnRequest;
    QString FLastUrl;
};

// A download for the map's file loaders; false on any ordinary error.
bool DownloadToStream(const QString& Url, QIODevice& Stream);

// Start-up of the maps: the tile cache below the work folder, the world shape file
// beside the program, and the detected proxy. FinalizeMaps prunes the tile cache.
void InitializeMaps();
void FinalizeMaps();

}  // namespace kx
