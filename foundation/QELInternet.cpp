/*
 * Decides whether the internet is reachable by downloading a small known page and comparing its
 * MD5 sum, after a cheap look at the system's network interfaces. The first failed check starts a
 * background thread that repeats it; until that thread succeeds, callers get false at once without
 * any network traffic. Both sides share one process-wide state, whose stop flag cuts short the
 * thread's pauses and a running download. After finalisation no new thread starts until the state
 * is reset. The download is also usable by itself: libcurl callbacks record the cause of a failure
 * in a struct, and the caller reads it afterwards.
 */
#include "foundation/QELInternet.h"

#include "foundation/DownloadBeside.h"

#include "foundation/FoundationPrivate.h"
#include "foundation/QELCurlPrivate.h"
#include "foundation/QELFileLock.h"
#include "foundation/QELFileUtils.h"
#include "foundation/QELHttp.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/SysUtils.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <atomic>
#include <exception>
#include <condition_variable>
#include <mutex>

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace kx {

using foundation_private::TestLog;

namespace {

const QString kAeroluxSection = QStringLiteral("aerolux");

// Process-wide state of the check. Its destructor is the library's
// finalisation: a running re-check thread must end before the process does.
struct TConnectivityState {
    // True makes the next IsConnectedToInternet run a real check; false means the re-check thread
    // has taken over and callers are answered false.
    std::atomic<bool> Connected{true};
    std::atomic<bool> Stop{false};
    std::mutex ThreadLock;  // guards Thread
    std::unique_ptr<TIsConnectedThread> Thread;
    std::mutex WaitLock;  // with Wake: lets the stop flag cut a pause short
    std::condition_variable Wake;
    std::mutex ProbeLock;
    TConnectedStateProbe Probe;

    ~TConnectivityState() { Finalize(); }

    // Takes the thread out under ThreadLock but joins it after the unlock, so the wait for its end
    // blocks nobody else on that lock. A second call finds no thread and does nothing more.
    void Finalize()
    {
        {
            // The flag changes under the waiter's own mutex; otherwise the wake-up could fall
            // between its test of the flag and its sleep, and be lost.
            std::lock_guard<std::mutex> lock(WaitLock);
            Stop = true;
        }
        Wake.notify_all();
        std::unique_ptr<TIsConnectedThread> running;
        {
            std::lock_guard<std::mutex> lock(ThreadLock);
            running = std::move(Thread);
        }
        running.reset();
    }
};

TConnectivityState& state()
{
    // Built on first use, and destroyed at exit, which joins a thread still running while the
    // mutexes it uses still exist.
    static TConnectivityState s;
    return s;
}

bool proxyConfigured()
{
    // Uppercase HTTP_PROXY is absent, as in libcurl, which reads that one variable in lowercase
    // only. A variable set to an empty text does not count.
    for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY"}) {
        if (!qEnvironmentVariableIsEmpty(name))
            return true;
    }
    return false;
}

int intervalSeconds()
{
    bool ok = false;
    const int v = AXReadString(kAeroluxSection, QStringLiteral("IsConnectedToInternetCheckInterval"), QStringLiteral("10"),
                               false)
                      .toInt(&ok);
    // Text that is no number gives 10. Zero or a negative number is returned as it stands, and
    // Execute then checks again without a pause.
    return ok ? v : 10;
}

// The write side of one download.
struct TDownload {
    CURL* Easy = nullptr;
    QFile File;
    const TDownloadProgressEvent* OnProgress = nullptr;
    bool BodyBegun = false;
    bool StatusOk = false;
    bool FileFailed = false;
    bool Aborted = false;
    bool StatusSeen = false;
    long Status = 0;
    // Redirects follow the shared client's policy: the address each answer belongs to, the
    // first address, the last status and the target of a refused redirect.
    QString OriginUrl;
    QString CurrentUrl;
    int LastStatus = 0;
    QString RefusedTarget;
    int64_t Size = 0;
    double Position = 0;
    // The downloads' size cap (0: none), and whether the answer went past it.
    int64_t MaxBytes = 0;
    int64_t Written = 0;
    bool TooLarge = false;
    std::exception_ptr Error;

    // Runs once, at the first body bytes or after a transfer that had none. The file is opened
    // only for a 2xx status (204 / 100 is 2, 404 / 100 is 4), so an error page never reaches it.
    // False makes OnWrite refuse the data.
    bool Begin()
    {
        BodyBegun = true;
        curl_easy_getinfo(Easy, CURLINFO_RESPONSE_CODE, &Status);
        StatusOk = Status / 100 == 2;
        if (!StatusOk)
            return false;
        curl_off_t length = -1;
        curl_easy_getinfo(Easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        // The length header is read as at most nine digits.
        Size = (length < 0 || length > 999999999) ? 0 : int64_t(length);
        if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            FileFailed = true;
            return false;
        }
        return true;
    }

    // libcurl calls this once per header line, for every answer in a chain of redirects. The
    // status line comes first and sets LastStatus, which decides whether a later Location line
    // counts: "HTTP/1.1 302 Found" gives 302, so it does, while a Location sent with a 201 is
    // ignored.
    static size_t OnHeader(char* data, size_t size, size_t count, void* userp)
    {
        auto* d = static_cast<TDownload*>(userp);
        const size_t n = size * count;
        if (n >= 5 && std::equal(data, data + 5, "HTTP/")) {
            d->StatusSeen = true;
            d->LastStatus = QString::fromLatin1(data, qsizetype(n)).section(QLatin1Char(' '), 1, 1).toInt();
            return n;
        }
        QString location;
        if (d->LastStatus / 100 == 3 && foundation_private::IsLocationLine(data, n, location)) {
            // No credentials go with a download: only the scheme counts.
            const foundation_private::TRedirect r =
                foundation_private::JudgeRedirect(d->OriginUrl, d->CurrentUrl, location, false);
            if (r.Verdict == foundation_private::TRedirectVerdict::Downgrade) {
                // Returning fewer bytes than were passed makes libcurl end the transfer before it
                // follows the redirect; the stored target tells DownloadFile why.
                d->RefusedTarget = r.Target;
                return 0;
            }
            // The next answer comes from this address, so its own Location must be judged against
            // it and not against the first one.
            d->CurrentUrl = r.Target;
        }
        return n;
    }

    static size_t OnWrite(char* data, size_t size, size_t count, void* userp)
    {
        auto* d = static_cast<TDownload*>(userp);
        const size_t n = size * count;
        if (!d->BodyBegun && !d->Begin())
            return 0;
        // Tested before writing, so the chunk that would cross the cap is refused whole: with a
        // cap of 1000 and 900 written, 200 more bytes give 1100 and none is stored, while 100 more
        // still fit.
        if (d->MaxBytes > 0 && d->Written + int64_t(n) > d->MaxBytes) {
            d->TooLarge = true;
            return 0;
        }
        d->Written += int64_t(n);
        for (size_t done = 0; done < n;) {
            // Small blocks give the progress event finer steps and more chances to abort: a chunk
            // of 2500 bytes is written as 1024, 1024 and 452, with one event after each.
            const qint64 block = qint64(std::min<size_t>(n - done, 1024));
            if (d->File.write(data + done, block) != block) {
                d->FileFailed = true;
                return 0;
            }
            done += size_t(block);
            if (d->OnProgress && *d->OnProgress) {
                d->Position += double(block);
                bool abort = false;
                // An exception must not unwind through libcurl's C frames, so it is kept here and
                // rethrown by DownloadFile once the transfer has returned.
                try {
                    (*d->OnProgress)(d->Position, d->Size, abort);
                } catch (...) {
                    // The caller's own error goes back to the caller.
                    d->Error = std::current_exception();
                    return 0;
                }
                if (abort) {
                    d->Aborted = true;
                    return 0;
                }
            }
        }
        return n;
    }
};

}  // namespace

QString DefaultOnlineTestURL()
{
    return QStringLiteral("https://www.kalorimax.example/onlinetest/onlineTest.xml");
}

// Belongs to the page at DefaultOnlineTestURL. The digest covers every byte, so even a changed
// line ending there makes the check report no connection; page and sum have to change together.
QString DefaultOnlineTestCheckSum()
{
    // MD5 of the published page: <?xml version="1.0" encoding="UTF-8"?> LF
    // <OnlineTest>Kalorimax</OnlineTest> LF
    return QStringLiteral("a36c962ce7d374f414763d498cad19a3");
}

// Returns the probe that was set before, so a caller can put it back later. An empty one restores
// the system's own test.
TConnectedStateProbe SetConnectedStateProbe(TConnectedStateProbe Probe)
{
    TConnectivityState& s = state();
    std::lock_guard<std::mutex> lock(s.ProbeLock);
    std::swap(s.Probe, Probe);
    return Probe;
}

bool SystemReportsInternetConnection()
{
    {
        TConnectivityState& s = state();
        TConnectedStateProbe probe;
        {
            std::lock_guard<std::mutex> lock(s.ProbeLock);
            // Copied, then called without the lock, so a slow probe holds up nobody and may itself
            // call SetConnectedStateProbe.
            probe = s.Probe;
        }
        if (probe)
            return probe();
    }
    // A configured proxy counts as a connection without a look at the interfaces; the download
    // that follows in CheckConnectedToInternet is the real proof.
    if (proxyConfigured())
        return true;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    bool up = false;
    for (ifaddrs* i = list; i && !up; i = i->ifa_next) {
        // getifaddrs may list interfaces without an address, so the null test has to precede the
        // read of the family below. One running non-loopback interface with an IPv4 or IPv6
        // address is enough.
        if (!i->ifa_addr || (i->ifa_flags & IFF_LOOPBACK) || !(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_RUNNING))
            continue;
        const int family = i->ifa_addr->sa_family;
        up = family == AF_INET || family == AF_INET6;
    }
    ::freeifaddrs(list);
    return up;
}

bool DownloadFile(const QString& URL, const QString& LocalFile, const TDownloadProgressEvent& OnProgress,
                  uint32_t Flags)
{
    // An old file must go first: success is judged at the end by the file's existence, and a
    // leftover would pass for this download.
    QFile::remove(LocalFile);
    foundation_private::EnsureCurlInitialised();
    const QString agent = QFileInfo(ExecutableFileName()).fileName();
    const QString shownUrl = TQELHttp::UrlForDisplay(URL);

    struct THandles {
        CURLM* Multi = curl_multi_init();
        CURL* Easy = curl_easy_init();
        curl_slist* Headers = nullptr;
        ~THandles()
        {
            if (Easy)
                curl_easy_cleanup(Easy);
            if (Multi)
                curl_multi_cleanup(Multi);
            // Released after the easy handle, because libcurl keeps a pointer to the header list
            // and does not copy it.
            curl_slist_free_all(Headers);
        }
    } h;
    if (!h.Multi || !h.Easy) {
        TestLog(Format(QStringLiteral("InternetOpen failed for %s"), {agent}));
        return false;
    }
    CURL* easy = h.Easy;
    foundation_private::SetCommonCurlOptions(easy);
    const QByteArray agentBytes = agent.toUtf8();
    curl_easy_setopt(easy, CURLOPT_USERAGENT, agentBytes.constData());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
    // The shared limits of time and size hold here too: a server that trickles or never ends
    // holds the check no longer than any other download.
    const TDownloadLimits limits = DownloadLimits();
    if (limits.TotalMs != 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(limits.TotalMs));
    const QByteArray url = URL.toUtf8();
    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    foundation_private::SetTlsTrustOptions(easy, QString());
    // Asks caches on the way for a fresh copy. CheckConnectedToInternet relies on this, since a
    // cached page would prove nothing about the connection now.
    if (Flags & (INTERNET_FLAG_RELOAD | INTERNET_FLAG_PRAGMA_NOCACHE)) {
        h.Headers = curl_slist_append(h.Headers, "Pragma: no-cache");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, h.Headers);
    }

    TDownload d;
    d.MaxBytes = limits.MaxBytes;
    d.Easy = easy;
    d.OriginUrl = URL;
    d.CurrentUrl = URL;
    d.File.setFileName(LocalFile);
    d.OnProgress = &OnProgress;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &TDownload::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &d);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &TDownload::OnWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &d);

    // A silent server must not hold the check (or the finalisation) forever.
    TConnectivityState& s = state();
    const foundation_private::TCurlLoopResult r =
        foundation_private::RunCurlTransfer(h.Multi, easy, 30000, [&s] { return s.Stop.load(); });

    // Callbacks that refuse data all look like the same write error to libcurl, so the causes
    // recorded in d are examined before the result code. The caller's own exception comes first.
    if (d.Error) {
        d.File.close();
        std::rethrow_exception(d.Error);
    }
    if (!d.RefusedTarget.isEmpty()) {
        TestLog(QStringLiteral("DownloadFile: ") + foundation_private::DowngradeRefusal(URL, d.RefusedTarget));
        return false;
    }
    if (d.Aborted) {
        TestLog(QStringLiteral("DownloadFile: Download was aborted"));
        d.File.close();
        return false;
    }
    const QString host = TQELHttp::AnalyseUrl(URL).Host;
    // libcurl reports a connect time-out with the same code as the total limit; the test for a
    // begun body keeps a server that never answered out of this message. The partial file is
    // deleted here, whereas an abort leaves it.
    if (d.TooLarge || (r.End == foundation_private::TCurlLoopEnd::Done && r.Code == CURLE_OPERATION_TIMEDOUT &&
                       limits.TotalMs != 0 && d.BodyBegun)) {
        TestLog(d.TooLarge ? QStringLiteral("DownloadFile: the answer of %1 is larger than the limit of %2 MB")
                                 .arg(host)
                                 .arg(double(limits.MaxBytes) / (1024.0 * 1024.0), 0, 'g', 4)
                           : QStringLiteral("DownloadFile: %1 did not finish its answer within the time limit of %2 s")
                                 .arg(host)
                                 .arg(double(limits.TotalMs) / 1000.0, 0, 'g', 4));
        d.File.close();
        QFile::remove(LocalFile);
        return false;
    }
    bool ok = r.End == foundation_private::TCurlLoopEnd::Done && r.Code == CURLE_OK;
    if (!d.StatusSeen && !ok) {
        // No status line arrived, so the log gets a libcurl code in every case: its own when the
        // transfer ended by itself, 42 when the stop flag ended it, otherwise 28 for a time-out.
        const CURLcode code = r.End == foundation_private::TCurlLoopEnd::Done      ? r.Code
                              : r.End == foundation_private::TCurlLoopEnd::Stopped ? CURLE_ABORTED_BY_CALLBACK
                                                                                   : CURLE_OPERATION_TIMEDOUT;
        TestLog(Format(QStringLiteral("InternetOpenURL failed for %s (%d)"), {shownUrl, int(code)}));
        return false;
    }
    // libcurl does not call the write function for an empty body, so the status is read and the
    // empty file created here; an empty 2xx answer thus succeeds and an empty 404 is still
    // rejected below.
    if (ok && !d.BodyBegun)
        d.Begin();  // an empty body
    if (d.BodyBegun && !d.StatusOk) {
        // An error page is no download.
        TestLog(Format(QStringLiteral("DownloadFile: %s answered with HTTP status %d"), {shownUrl, int(d.Status)}));
        ok = false;
    }
    if (d.FileFailed)
        ok = false;
    d.File.close();
    const bool result = ok && QFile::exists(LocalFile);
    if (!result) {
        TestLog(Format(QStringLiteral("Download from URL: %s to local file: %s failed"), {shownUrl, LocalFile}));
        if (d.BodyBegun && !d.StatusOk)
            QFile::remove(LocalFile);
    }
    return result;
}

// Goes from cheap to costly: the forced setting, the interfaces, then the download. Only the exact
// text TRUE forces the answer. An unreadable downloaded file raises instead of returning false, so
// callers need to expect an exception.
bool CheckConnectedToInternet()
{
    TestLog(QStringLiteral("IsConnectedToInternet 1"));
    const QString force =
        AXReadString(kAeroluxSection, QStringLiteral("IsConnectedToInternetForceOnline"), QStringLiteral("FALSE"), true);
    TestLog(Format(QStringLiteral("IsConnectedToInternetForceOnline: %s"), {force}));
    if (force == QLatin1String("TRUE"))
        return true;
    bool result = false;
    if (SystemReportsInternetConnection()) {
        TestLog(QStringLiteral("IsConnectedToInternet 2"));
        const QString localFile = GetTempDirectory() + QStringLiteral("onlineTest.xml");
        QFile::remove(localFile);
        const QString url = AXReadString(kAeroluxSection, QStringLiteral("IsConnectedToInternetURL"), DefaultOnlineTestURL(), true);
        const QString expected =
            AXReadString(kAeroluxSection, QStringLiteral("CheckSumOnlineTest"), DefaultOnlineTestCheckSum(), true);
        result = DownloadFile(url, localFile, {}, INTERNET_FLAG_RELOAD);
        if (result) {
            TestLog(QStringLiteral("IsConnectedToInternet 3"));
            QFile f(localFile);
            if (!f.open(QIODevice::ReadOnly))
                throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(localFile, f.errorString()));
            // A 2xx status is not enough: a network's login page can also answer with 200, but its
            // sum differs from the expected one.
            result = StreamMD5Hex(f) == expected;
        }
    }
    TestLog(QStringLiteral("IsConnectedToInternet Result=") + (result ? QStringLiteral("YES") : QStringLiteral("NO")));
    return result;
}

bool IsConnectedToInternet()
{
    TConnectivityState& s = state();
    if (!s.Connected)
        return false;
    // Runs before ThreadLock is taken, because the download can last many seconds.
    const bool result = CheckConnectedToInternet();
    std::lock_guard<std::mutex> lock(s.ThreadLock);
    // A previous re-check thread has ended or is ending: it stops only after
    // setting the connected flag, which was found true above.
    s.Thread.reset();
    // Finalize sets Stop before it takes ThreadLock. So either the flag is seen here and no thread
    // starts, or the new thread is already stored when Finalize comes to collect it.
    if (!result && !s.Stop) {
        // Must precede the thread's start: a quick re-check could otherwise set the flag to true
        // and have it overwritten with false, with no thread left to correct it.
        s.Connected = false;
        s.Thread = std::make_unique<TIsConnectedThread>();
    }
    return result;
}

TIsConnectedThread::TIsConnectedThread() : FThread([this] { Execute(); }) {}

// Blocks until Execute returns; destroying a std::thread that is still joinable would terminate
// the process. Finalize therefore sets Stop before it destroys this object.
TIsConnectedThread::~TIsConnectedThread()
{
    if (FThread.joinable())
        FThread.join();
}

void TIsConnectedThread::Execute()
{
    TConnectivityState& s = state();
    try {
        for (;;) {
            // The pause comes first, as the thread starts right after a failed check. The setting
            // is read again each round; 10 gives ten waits of one second, each ended early by
            // Stop.
            int interval = intervalSeconds();
            while (interval > 0) {
                if (s.Stop)
                    return;
                --interval;
                std::unique_lock<std::mutex> lock(s.WaitLock);
                s.Wake.wait_for(lock, std::chrono::milliseconds(1000), [&s] { return s.Stop.load(); });
            }
            // Needed after the loop as well: Stop may have ended the last wait, and an interval of
            // zero or less never enters the loop.
            if (s.Stop)
                return;
            const bool connected = CheckConnectedToInternet();
            // Set before the thread returns, since IsConnectedToInternet takes a true flag as
            // proof that joining this thread will be short.
            s.Connected = connected;
            if (connected)
                return;
        }
    } catch (const std::exception& e) {
        LogSwallowedException(QStringLiteral("TIsConnectedThread.Execute"), e);
    } catch (...) {
        // An exception leaving a thread's function would terminate the process, so unknown ones
        // end here too.
        TestLog(QStringLiteral("[EMPTY_EXCEPTION_HANDLER] TIsConnectedThread.Execute ExceptionMsg: unknown error"));
    }
}

void FinalizeConnectivityCheck()
{
    state().Finalize();
}

void ResetConnectivityCheck()
{
    // The old thread has to be gone before Stop is cleared, or it would carry on and could change
    // Connected after the reset.
    FinalizeConnectivityCheck();
    TConnectivityState& s = state();
    s.Stop = false;
    s.Connected = true;
}

bool ConnectivityRecheckRunning()
{
    TConnectivityState& s = state();
    std::lock_guard<std::mutex> lock(s.ThreadLock);
    // Tells whether a thread object is held. That stays true after the thread has found a
    // connection, until the next IsConnectedToInternet or Finalize removes the object.
    return s.Thread != nullptr;
}

}  // namespace kx
