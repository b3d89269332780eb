// Downloads that a window starts (an online series, an online example, the version file of
// the update check): run beside the window on a server-call thread, within a whole-time
// limit and a size cap, so a server that trickles or never ends holds no window.
#pragma once

#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace kx {

class TQELHttp;

// A download's limits: the whole time ("OnlineData", "DownloadTimeLimitSeconds", 300) and
// the size ("OnlineData", "DownloadLimitMB", 256, far above any series file); not written.
// 0 is no limit; without a settings service the defaults hold.
struct TDownloadLimits {
    uint32_t TotalMs = 300000;
    int64_t MaxBytes = int64_t(256) * 1024 * 1024;
};
TDownloadLimits DownloadLimits();
void ApplyDownloadLimits(TQELHttp& Http);

// The one way a window's HTTP call runs beside it: Transfer(*Http) on a server-call thread;
// on the main thread the status says "Waiting for <host>" and its Abort disconnects Http and
// raises EServerCallAborted with AbortText ("%1": the host). Elsewhere a plain wait.
// Transfer's error is raised here; Transfer owns what it uses (it may outlive an abort).
void RunHttpBeside(const std::shared_ptr<TQELHttp>& Http, const QString& Url, const QString& AbortText,
                   std::function<void(TQELHttp&)> Transfer);

// RunHttpBeside for a download, within ApplyDownloadLimits: on the main
// thread the status says "Waiting for <host>" and its Abort ("The download from <host> was
// aborted") disconnects Http; elsewhere a plain wait. Transfer's error is raised here.
// Transfer may outlive an aborted wait: it owns what it uses (captured by value).
void RunDownloadBeside(const std::shared_ptr<TQELHttp>& Http, const QString& Url,
                       std::function<void(TQELHttp&)> Transfer);

// Downloads Url into Target (the caller's own settings on Http, e.g. the web API's token):
// written through a save file, so a failed or aborted download leaves no file, and an
// existing Target is replaced only by a complete answer.
void DownloadFileBeside(const std::shared_ptr<TQELHttp>& Http, const QString& Url, const QString& Target);

}  // namespace kx
