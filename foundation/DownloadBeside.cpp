/*
 * Runs HTTP transfers on a server-call thread while the caller waits. The download functions pass
 * through RunHttpBeside, which puts the limits on the client, names the host in the texts and
 * starts the call. The client, and the buffer or abort flag a transfer needs, are held by shared
 * pointers, because a transfer may go on for a while after its caller has left with an abort.
 */
#include "foundation/DownloadBeside.h"

#include <QtCore/QBuffer>
#include <QtCore/QSaveFile>

#include <atomic>

#include "foundation/QELHttp.h"
#include "foundation/QELVerRegDm.h"
#include "foundation/ServerCallThread.h"

namespace kx {

TDownloadLimits DownloadLimits()
{
    TDownloadLimits limits;
    TQELVerReg* reg = QELVerRegOrNil();
    if (!reg) return limits;
    const int seconds = reg->AXReadInteger(QStringLiteral("OnlineData"), QStringLiteral("DownloadTimeLimitSeconds"), 300, false);
    const int mb = reg->AXReadInteger(QStringLiteral("OnlineData"), QStringLiteral("DownloadLimitMB"), 256, false);
    // Zero or a negative setting switches the limit off; 300 seconds become 300000 ms.
    limits.TotalMs = seconds > 0 ? uint32_t(seconds) * 1000u : 0u;
    limits.MaxBytes = mb > 0 ? int64_t(mb) * 1024 * 1024 : 0;
    return limits;
}

namespace {

// Sets Limits on Http, keeping a limit of its own that is stricter.
void ApplyDownloadLimits(TQELHttp& Http, const TDownloadLimits& Limits)
{
    // Zero means no limit on either side, so it must not win as the smaller number: own 0 with
    // shared 300000 gives 300000, own 60000 with shared 0 or 300000 stays 60000.
    const auto stricter = [](auto Own, auto Shared) { return Own == 0 || (Shared != 0 && Shared < Own) ? Shared : Own; };
    Http.SetTotalTimeout(stricter(Http.TotalTimeout(), Limits.TotalMs));
    Http.SetMaxResponseBytes(stricter(Http.MaxResponseBytes(), Limits.MaxBytes));
}

const QString DownloadAborted = QStringLiteral("The download from %1 was aborted");

}  // namespace

void RunHttpBeside(const std::shared_ptr<TQELHttp>& Http, const QString& Url, const QString& AbortText,
                   std::function<void(TQELHttp&)> Transfer)
{
    // The settings are read here, on the caller's thread; the thread only transfers.
    RunHttpBeside(Http, Url, AbortText, DownloadLimits(), std::move(Transfer));
}

void RunHttpBeside(const std::shared_ptr<TQELHttp>& Http, const QString& Url, const QString& AbortText,
                   const TDownloadLimits& Limits, std::function<void(TQELHttp&)> Transfer,
                   std::function<void()> WhileWaiting)
{
    // The limits stay on the client after the call, so a later call on the same client can tighten
    // them here but not loosen them.
    ApplyDownloadLimits(*Http, Limits);
    const QString host = TQELHttp::AnalyseUrl(Url).Host;
    TServerCallThread call(QStringLiteral("Waiting for %1").arg(host), AbortText.arg(host));
    // Disconnecting ends a transfer blocked on the network. The captured pointer keeps the client
    // alive for as long as the call holds this function.
    call.Interrupt = [Http] { Http->Disconnect(); };
    call.WhileWaiting = std::move(WhileWaiting);
    call.Run([Http, Transfer = std::move(Transfer)] { Transfer(*Http); });
}

void RunDownloadBeside(const std::shared_ptr<TQELHttp>& Http, const QString& Url,
                       std::function<void(TQELHttp&)> Transfer)
{
    RunHttpBeside(Http, Url, DownloadAborted, std::move(Transfer));
}

void RunDownloadBeside(const std::shared_ptr<TQELHttp>& Http, const QString& Url, const TDownloadLimits& Limits,
                       std::function<void(TQELHttp&)> Transfer)
{
    RunHttpBeside(Http, Url, DownloadAborted, Limits, std::move(Transfer));
}

QByteArray DownloadBytesBeside(const std::shared_ptr<TQELHttp>& Http, const QString& Url, const TDownloadLimits& Limits)
{
    // The bytes are the transfer's own: an aborted wait may leave it running a moment.
    auto bytes = std::make_shared<QByteArray>();
    RunDownloadBeside(Http, Url, Limits, [Url, bytes](TQELHttp& http) {
        QBuffer out(bytes.get());
        out.open(QIODevice::WriteOnly);
        http.Get(Url, out);
    });
    // Reached only when the call has ended without an exception, so part of an aborted answer is
    // not returned.
    return *bytes;
}

void DownloadFileBeside(const std::shared_ptr<TQELHttp>& Http, const QString& Url, const QString& Target,
                        std::function<void()> WhileWaiting)
{
    // Set by Abort: a transfer that the abort left behind commits nothing after it.
    auto aborted = std::make_shared<std::atomic<bool>>(false);
    try {
        RunHttpBeside(Http, Url, DownloadAborted, DownloadLimits(), [Url, Target, aborted](TQELHttp& http) {
            // The save file belongs to the transfer: leaving this function by an exception
            // destroys it uncommitted, which discards the temporary data and keeps an existing
            // Target.
            QSaveFile file(Target);
            if (!file.open(QIODevice::WriteOnly))
                throw Exception(QStringLiteral("\"%1\" cannot be written: %2").arg(Target, file.errorString()));
            http.Get(Url, file);
            if (aborted->load()) throw EAbort(QStringLiteral("aborted"));
            if (!file.commit())
                throw Exception(QStringLiteral("\"%1\" cannot be written: %2").arg(Target, file.errorString()));
        }, std::move(WhileWaiting));
    } catch (const EServerCallAborted&) {
        // Other errors need no flag, as they do not leave a transfer running behind the caller.
        aborted->store(true);
        throw;
    }
}

}  // namespace kx
