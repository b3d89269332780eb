/*
 * Runs FTP commands through libcurl on a separate call thread, so that a waiting caller can abort
 * them. A command goes through the same steps: Prepare resets the handle and sets the common
 * options, the method adds its own, Run performs the transfer and Fail turns an error code into an
 * exception. The session is shared between the client and the running command, which lets an
 * aborted command finish on its own session while the client starts a fresh one. Commands create
 * the session when there is none, so they also work without Connect.
 */
#include "providers/files/FtpClient.h"
#include "platform/files/WholeFile.h"

#include <curl/curl.h>

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QUrl>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "foundation/DownloadBeside.h"
#include "foundation/QELHttp.h"
#include "foundation/ServerCallThread.h"
#include "platform/rtl/DateUtils.h"

namespace kx {

// What one command's transfer uses. A command runs on the client's thread and may outlive an
// aborted wait: it holds the session, so the handle goes only after it (libcurl handles are
// used by one thread at a time, and after an abort the client never touches this one again).
struct TFtpClient::TSession {
    CURL* Easy = nullptr;
    QByteArray UserBytes, PasswordBytes, CaBytes, UrlBytes;
    // libcurl writes into this buffer during a transfer, so it has to live as long as the handle
    // uses it.
    char ErrorBuffer[CURL_ERROR_SIZE] = {};
    // Set by Abort: the progress callback ends the transfer, and its sockets are shut down.
    std::atomic<bool> Cancelled{false};
    // Guards Sockets: Interrupt comes from the side that aborts, while libcurl opens and closes
    // sockets on the command's thread.
    std::mutex SocketsLock;
    std::vector<curl_socket_t> Sockets;
    // The size cap of the answer and what came of it.
    int64_t MaxBytes = 0;
    int64_t Received = 0;
    bool TooLarge = false;
    // Out and Body are borrowed and set only around the transfer. When both are null, Write counts
    // the bytes and drops them.
    QIODevice* Out = nullptr;
    QByteArray* Body = nullptr;
    uint32_t TotalMs = 0;
    qint64 ElapsedMs = 0;

    ~TSession()
    {
        // Cleaning up the handle closes its kept connections and so calls CloseSocket with this
        // session. That works here because the members, the lock and the list among them, are
        // destroyed only after the destructor's body.
        if (Easy) curl_easy_cleanup(Easy);
    }

    void Interrupt()
    {
        // The flag is set before the lock is taken. A socket is then either in the list already
        // and shut down below, or added later by OpenSocket, which sees the flag. The sockets are
        // shut down and not closed, because libcurl still owns them and closes them itself.
        Cancelled = true;
        std::lock_guard<std::mutex> lock(SocketsLock);
        for (curl_socket_t s : Sockets) ::shutdown(s, SHUT_RDWR);
    }

    static size_t Write(char* data, size_t size, size_t n, void* userp)
    {
        auto* s = static_cast<TSession*>(userp);
        const size_t bytes = size * n;
        s->Received += int64_t(bytes);
        // The cap is tested before the block is stored: with a cap of 100 bytes and 90 received, a
        // block of 20 is refused whole. Returning fewer bytes than were offered makes libcurl end
        // the transfer with a write error, and TooLarge tells Fail the real reason. A cap of 0
        // means no limit.
        if (s->MaxBytes > 0 && s->Received > s->MaxBytes) {
            s->TooLarge = true;
            return 0;
        }
        if (s->Out) return s->Out->write(data, qint64(bytes)) == qint64(bytes) ? bytes : 0;
        if (s->Body) s->Body->append(data, qsizetype(bytes));
        return bytes;
    }
    static size_t Discard(char*, size_t size, size_t n, void*) { return size * n; }
    static int Progress(void* userp, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        // Any value but 0 makes libcurl break off the transfer.
        return static_cast<TSession*>(userp)->Cancelled.load() ? 1 : 0;
    }
    static curl_socket_t OpenSocket(void* userp, curlsocktype, struct curl_sockaddr* a)
    {
        auto* s = static_cast<TSession*>(userp);
        const curl_socket_t fd = ::socket(a->family, a->socktype, a->protocol);
        if (fd == CURL_SOCKET_BAD) return fd;
        std::lock_guard<std::mutex> lock(s->SocketsLock);
        if (s->Cancelled) {
            ::shutdown(fd, SHUT_RDWR);
        }
        s->Sockets.push_back(fd);
        return fd;
    }
    static int CloseSocket(void* userp, curl_socket_t fd)
    {
        auto* s = static_cast<TSession*>(userp);
        {
            std::lock_guard<std::mutex> lock(s->SocketsLock);
            // The socket leaves the list before it is closed. Once closed, its number can be given
            // to another file or socket of the process, and a late Interrupt would shut that one
            // down.
            s->Sockets.erase(std::remove(s->Sockets.begin(), s->Sockets.end(), fd), s->Sockets.end());
        }
        return ::close(fd);
    }
};

TFtpClient::TFtpClient()
{
    static std::once_flag once;
    // libcurl's global set-up belongs to the process, not to one client, so it runs once however
    // many clients are created.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

TFtpClient::~TFtpClient()
{
    Disconnect();
}

QString TFtpClient::DisplayUrl() const
{
    return TQELHttp::UrlForDisplay(QStringLiteral("ftp://") + FHost + QStringLiteral("/"));
}

// Builds the address from the folder and the name, encoding each part by itself. Folder "/data/in"
// and name "a b.csv" give "%2Fdata/in/a%20b.csv" after the host. The leading "%2F" makes the
// folder absolute; without it the server would take it from the login's start folder. An empty
// name gives the folder itself, ending in "/", as Connect and ListNames need.
QByteArray TFtpClient::UrlOf(const QString& Name) const
{
    // The name is one path segment: a "/" or "?" in it cannot reach another folder.
    QByteArray folder;
    if (FFolder.startsWith(u'/')) folder = "%2F";
    for (const QString& part : FFolder.split(u'/', Qt::SkipEmptyParts)) folder += QUrl::toPercentEncoding(part) + "/";
    return "ftp://" + FHost.toUtf8() + "/" + folder + QUrl::toPercentEncoding(Name);
}

TFtpClient::TSession& TFtpClient::Prepare(const QByteArray& Url)
{
    // The session is missing at first use, after Disconnect and after an aborted command. It is
    // stored only when its handle exists, so a set session has a usable handle.
    if (!FSession) {
        auto s = std::make_shared<TSession>();
        s->Easy = curl_easy_init();
        if (!s->Easy) throw Exception(QStringLiteral("The FTP client could not be created"));
        FSession = s;
    }
    if (!FCalls) {
        const QString host = TQELHttp::AnalyseUrl(QStringLiteral("ftp://") + FHost + QStringLiteral("/")).Host;
        FCalls = std::make_unique<TServerCallThread>(QStringLiteral("Waiting for %1").arg(host),
                                                     QStringLiteral("The call to the FTP server %1 was aborted").arg(host));
    }
    TSession& s = *FSession;
    CURL* e = s.Easy;
    // The reset clears options, not open connections: settings of the last command, such as a
    // request without a body, cannot leak into this one, while the login can be reused. Options
    // special to a command must therefore be set after Prepare and before Run.
    curl_easy_reset(e);
    s.UrlBytes = Url;
    s.UserBytes = FUserName.toUtf8();
    s.PasswordBytes = FPassword.toUtf8();
    s.ErrorBuffer[0] = 0;
    curl_easy_setopt(e, CURLOPT_URL, s.UrlBytes.constData());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "ftp");
    // Keeps libcurl from using signals for its timeouts, which would not do in a program with
    // several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, s.ErrorBuffer);
    // A request without a body still "writes" the file's facts; nothing goes to stdout.
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &TSession::Discard);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &TSession::Discard);
    // Abort: the progress callback ends a transfer that moves, the sockets' shutdown one
    // that waits for the server.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &TSession::Progress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &s);
    curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, &TSession::OpenSocket);
    curl_easy_setopt(e, CURLOPT_OPENSOCKETDATA, &s);
    curl_easy_setopt(e, CURLOPT_CLOSESOCKETFUNCTION, &TSession::CloseSocket);
    curl_easy_setopt(e, CURLOPT_CLOSESOCKETDATA, &s);
    // The login goes in its own options, never in the address that messages show.
    curl_easy_setopt(e, CURLOPT_USERNAME, s.UserBytes.constData());
    curl_easy_setopt(e, CURLOPT_PASSWORD, s.PasswordBytes.constData());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, long(FTimeoutSeconds));
    // Less than one byte per second for the whole timeout counts as a stalled server and ends the
    // transfer.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, long(FTimeoutSeconds));
    // The whole command's time however the bytes trickle, and the answer's size.
    const TDownloadLimits limits = DownloadLimits();
    s.TotalMs = limits.TotalMs;
    s.MaxBytes = limits.MaxBytes;
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(limits.TotalMs));
    // EPSV concerns passive mode only. Setting FTPPORT is what switches to active mode, and "-"
    // lets libcurl choose the local address the server is to connect to.
    curl_easy_setopt(e, CURLOPT_FTP_USE_EPSV, FPassive ? 1L : 0L);
    if (!FPassive) curl_easy_setopt(e, CURLOPT_FTPPORT, "-");
    curl_easy_setopt(e, CURLOPT_TRANSFERTEXT, FBinary ? 0L : 1L);
    if (FRequireTls) {
        // Demands TLS for both the control and the data connection, so a server without it makes
        // the command fail instead of going on in plain text. The 2 below checks that the
        // certificate names this host.
        curl_easy_setopt(e, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(e, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
        if (!FCaFile.isEmpty()) {
            s.CaBytes = FCaFile.toUtf8();
            curl_easy_setopt(e, CURLOPT_CAINFO, s.CaBytes.constData());
            // Without this, certificates in libcurl's default folder could be accepted besides
            // those in the given file.
            curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
        }
    }
    return s;
}

// Expects Prepare to have run. Everything the command touches is captured by value or held by
// shared pointers, the result code included, because after an abort this function is left while
// the transfer may still be running. Without a body or a path, the Discard function set by Prepare
// stays in force.
int TFtpClient::Run(const std::shared_ptr<QByteArray>& Body, const QString& LocalPath)
{
    const std::shared_ptr<TSession> s = FSession;
    if (Body || !LocalPath.isEmpty()) {
        curl_easy_setopt(s->Easy, CURLOPT_WRITEFUNCTION, &TSession::Write);
        curl_easy_setopt(s->Easy, CURLOPT_WRITEDATA, s.get());
    }
    s->Received = 0;
    s->TooLarge = false;
    auto code = std::make_shared<CURLcode>(CURLE_OK);
    FCalls->Interrupt = [s] { s->Interrupt(); };
    try {
        FCalls->Run([s, Body, LocalPath, code] {
            QElapsedTimer clock;
            clock.start();
            std::unique_ptr<TWholeFileWriter> file;
            try {
                // The file is opened before the transfer starts, so a path that cannot be written
                // fails without contacting the server.
                if (!LocalPath.isEmpty()) file = std::make_unique<TWholeFileWriter>(LocalPath);
            } catch (const EWholeFileError& e) {
                throw Exception(QStringLiteral("Cannot write %1: %2").arg(LocalPath, e.Reason()));
            }
            s->Out = file ? &file->Device() : nullptr;
            s->Body = Body.get();
            *code = curl_easy_perform(s->Easy);
            s->Out = nullptr;
            s->Body = nullptr;
            s->ElapsedMs = clock.elapsed();
            // An aborted or failed download leaves the file as it was.
            if (file && *code == CURLE_OK && !s->Cancelled) {
                try {
                    file->Commit();
                } catch (const EWholeFileError& e) {
                    throw Exception(QStringLiteral("Cannot write %1: %2").arg(LocalPath, e.Reason()));
                }
            }
        });
    } catch (const EServerCallAborted&) {
        // The command may still end on the thread; this session is spent.
        FSession.reset();
        // Dropping the session makes the next Prepare create a new one, so the handle still in use
        // on the thread is not touched from here.
        FConnected = false;
        throw;
    }
    return int(*code);
}

// Ends by throwing. libcurl's own detail comes first and its general text for the code second; the
// two cases below replace either, since libcurl would report them only as a write error or a plain
// timeout.
void TFtpClient::Fail(const QString& What, int Code) const
{
    const TSession& s = *FSession;
    QString detail = QString::fromUtf8(s.ErrorBuffer).trimmed();
    if (detail.isEmpty()) detail = QString::fromUtf8(curl_easy_strerror(CURLcode(Code)));
    if (s.TooLarge)
        detail = QStringLiteral("the answer is larger than the limit of %1 MB; it was broken off")
                     .arg(s.MaxBytes / (1024 * 1024));
    else if (Code == CURLE_OPERATION_TIMEDOUT && s.TotalMs > 0 && s.ElapsedMs + 50 >= qint64(s.TotalMs))
        detail = QStringLiteral("the server did not finish within the time limit of %1 s").arg(s.TotalMs / 1000);
    // A server may echo what it was sent; the password never reaches a message.
    if (!FPassword.isEmpty()) detail.replace(FPassword, QStringLiteral("***"));
    throw Exception(QStringLiteral("FTP %1 at %2 failed: %3").arg(What, DisplayUrl(), detail));
}

void TFtpClient::Connect()
{
    FConnected = false;
    Prepare(UrlOf(QString()));
    // Without a body nothing is listed or fetched: the command only connects, logs in and goes to
    // the folder.
    curl_easy_setopt(FSession->Easy, CURLOPT_NOBODY, 1L);
    const int code = Run();
    switch (code) {
    case CURLE_OK: FConnected = true; return;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT: Fail(QStringLiteral("connection"), code);
    case CURLE_LOGIN_DENIED: Fail(QStringLiteral("login of \"%1\"").arg(FUserName), code);
    default: Fail(QStringLiteral("login"), code);
    }
}

QStringList TFtpClient::ListNames()
{
    auto body = std::make_shared<QByteArray>();
    Prepare(UrlOf(QString()));
    // Asks for bare names, one per line, instead of the server's long listing, whose form differs
    // between servers. Trimming removes the carriage return left by splitting at the line feed.
    curl_easy_setopt(FSession->Easy, CURLOPT_DIRLISTONLY, 1L);
    if (const int code = Run(body); code != CURLE_OK) Fail(QStringLiteral("listing"), code);
    QStringList names;
    for (const QByteArray& line : body->split('\n')) {
        const QString name = QString::fromUtf8(line).trimmed();
        if (!name.isEmpty()) names << name;
    }
    return names;
}

void TFtpClient::Get(const QString& Name, const QString& LocalPath)
{
    Prepare(UrlOf(Name));
    if (const int code = Run(nullptr, LocalPath); code != CURLE_OK)
        Fail(QStringLiteral("download of \"%1\"").arg(Name), code);
}

TDateTime TFtpClient::FileDate(const QString& Name)
{
    Prepare(UrlOf(Name));
    curl_easy_setopt(FSession->Easy, CURLOPT_NOBODY, 1L);
    // Together with the missing body this asks for the file's time without fetching the file.
    curl_easy_setopt(FSession->Easy, CURLOPT_FILETIME, 1L);
    if (const int code = Run(); code != CURLE_OK) Fail(QStringLiteral("time of \"%1\"").arg(Name), code);
    // A negative time means the server reported none. That is an error here, while TryFileDate
    // returns false for it.
    curl_off_t t = -1;
    curl_easy_getinfo(FSession->Easy, CURLINFO_FILETIME_T, &t);
    if (t < 0) throw Exception(QStringLiteral("FTP server at %1 gave no time for \"%2\"").arg(DisplayUrl(), Name));
    return QDateTimeToDateTime(QDateTime::fromSecsSinceEpoch(qint64(t)));
}

// Returns false, with Value untouched, when the file or folder is not there or no time is given.
// Other failures, such as a refused login or a timeout, are still raised.
bool TFtpClient::TryFileDate(const QString& Name, TDateTime& Value)
{
    Prepare(UrlOf(Name));
    curl_easy_setopt(FSession->Easy, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(FSession->Easy, CURLOPT_FILETIME, 1L);
    const int code = Run();
    // No such file, or no such folder to change to: the server has no time to report.
    if (code == CURLE_REMOTE_FILE_NOT_FOUND || code == CURLE_REMOTE_ACCESS_DENIED) return false;
    if (code != CURLE_OK) Fail(QStringLiteral("time of \"%1\"").arg(Name), code);
    curl_off_t t = -1;
    curl_easy_getinfo(FSession->Easy, CURLINFO_FILETIME_T, &t);
    if (t < 0) return false;
    Value = QDateTimeToDateTime(QDateTime::fromSecsSinceEpoch(qint64(t)));
    return true;
}

void TFtpClient::Disconnect()
{
    // The handle goes with the last command that holds it (on the client's thread).
    FSession.reset();
    // The call thread carries the host's name in its messages, so dropping it lets the next
    // command build one for the host then set.
    FCalls.reset();
    FConnected = false;
}

}  // namespace kx
