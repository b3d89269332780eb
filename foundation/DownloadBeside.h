// The one way out for the HTTP client's calls (a provider's request, a sending, an online
// service's call, a download, a map tile, the update check): each runs on a server-call
// thread within the shared limits of the whole time and the answer's size, so a server that
// trickles, falls silent or never ends holds no window and no automatic run. The main thread
// waits with the status and its Abort, a worker thread plainly; where nobody presses Abort (an
// automatic trading run, a command file) the limit ends the call naming the host and the limit.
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

// The one way a call of the HTTP client runs: Transfer(*Http) on a server-call thread, within
// Limits (by default the settings' DownloadLimits, read here on the caller's thread; a thread
// that must not read the settings passes the ones read earlier). On the main thread the status
// says "Waiting for <host>" and its Abort disconnects Http and raises EServerCallAborted with
// AbortText ("%1": the host); elsewhere a plain wait. Transfer's error is raised here;
// Transfer owns what it uses (captured by value: it may outlive an abort).
void RunHttpBeside(const std::shared_ptr<TQELHttp>& Http, const QString& Url, const QString& AbortText,
                   std::function<void(TQELHttp&)> Transfer);
void RunHttpBeside(const std::shared_ptr<TQELHttp>& Http, const QString& Url, const QString& AbortText,
                   const TDownloadLimits& Limits, std::function<void(TQELHttp&)> Transfer,
                   std::function<void()> WhileWaiting = {});

// RunHttpBeside for a download: its Abort says "The download from <host> was aborted".
void RunDownloadBeside(const std::shared_ptr<TQELHttp>& Http, const QString& Url,
                       std::function<void(TQELHttp&)> Transfer);
void RunDownloadBeside(const std::shared_ptr<TQELHttp>& Http, const QString& Url, const TDownloadLimits& Limits,
                       std::function<void(TQELHttp&)> Transfer);

// RunDownloadBeside of a GET of Url whose body is answered whole (within the limits, so no
// more than the size cap comes into memory).
QByteArray DownloadBytesBeside(const std::shared_ptr<TQELHttp>& Http, const QString& Url,
                               const TDownloadLimits& Limits = DownloadLimits());

// Downloads Url into Target (the caller's own settings on Http, e.g. the web API's token):
// written through a save file, so a failed or aborted download leaves no file, and an
// existing Target is replaced only by a complete answer.
// WhileWaiting: as TServerCallThread's (the caller's progress bar fed from Http's work events).
void DownloadFileBeside(const std::shared_ptr<TQELHttp>& Http, const QString& Url, const QString& Target,
                        std::function<void()> WhileWaiting = {});

}  // namespace kx
