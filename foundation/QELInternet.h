// Whether this computer reaches the internet (a fixed test page with a known
// MD5 digest must load), remembered negatively until a background re-check
// succeeds; and the plain file download behind it.
#pragma once

#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace kx {

// Request flags of DownloadFile. Nothing is ever cached locally; the flags
// only decide whether caches on the way are asked not to answer from a copy.
inline constexpr uint32_t INTERNET_FLAG_RELOAD = 0x80000000u;
inline constexpr uint32_t INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000u;
inline constexpr uint32_t INTERNET_FLAG_PRAGMA_NOCACHE = 0x00000100u;

// Called after every received block; set Abort to end the download.
using TDownloadProgressEvent = std::function<void(double Position, int64_t Size, bool& Abort)>;

// Downloads URL into LocalFile (replaced). True only when a 2xx answer's body
// was stored completely; failures go to the test log. An aborted download
// leaves its partial file; an error raised by OnProgress goes to the caller.
bool DownloadFile(const QString& URL, const QString& LocalFile, const TDownloadProgressEvent& OnProgress = {},
                  uint32_t Flags = INTERNET_FLAG_RELOAD);

// The public question (any thread): false at once while a failed check has
// not been followed by a successful background re-check.
bool IsConnectedToInternet();
// One full check, ignoring the remembered state.
bool CheckConnectedToInternet();

// The background re-check after a failed check: starts when created, checks
// every "IsConnectedToInternetCheckInterval" seconds until a check succeeds,
// and is waited for when destroyed.
class TIsConnectedThread {
public:
    TIsConnectedThread();
    ~TIsConnectedThread();
    TIsConnectedThread(const TIsConnectedThread&) = delete;
    TIsConnectedThread& operator=(const TIsConnectedThread&) = delete;

private:
    void Execute();
    std::thread FThread;
};

// The built-in test page address and its digest (used when the settings hold
// none).
QString DefaultOnlineTestURL();
QString DefaultOnlineTestCheckSum();

// The operating system's view whether an internet connection is up (a
// non-loopback interface is up, or a proxy is configured). Replaceable, e.g.
// by tests; returns the previous probe. An empty probe restores the system's.
using TConnectedStateProbe = std::function<bool()>;
TConnectedStateProbe SetConnectedStateProbe(TConnectedStateProbe Probe);
bool SystemReportsInternetConnection();

// Finalisation of the check: sets the stop flag, waits for a running re-check
// thread (which ends within about a second, aborting its download) and frees
// it. Runs at process exit by itself; ResetConnectivityCheck makes the check
// usable again (connected flag true, no stop flag).
void FinalizeConnectivityCheck();
void ResetConnectivityCheck();
// Whether a re-check thread exists (for diagnostics and tests).
bool ConnectivityRecheckRunning();

}  // namespace kx
