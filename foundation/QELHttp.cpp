/*
 * Runs HTTP requests over libcurl and turns their outcome into values on the response object or
 * into exceptions. Each public verb ends in DoRequest, which sets up handles, headers and body,
 * lets RunCurlTransfer drive the transfer and then judges the result. Meanwhile libcurl calls the
 * static functions of TTransfer, which move the data, apply the redirect, status and size rules
 * and note why they stopped. Disconnect may come from another thread: it clears the connection
 * pointer under a lock, and the transfer loop compares that pointer to learn that it must end.
 */
#include "foundation/QELHttp.h"

#include "foundation/QELCurlPrivate.h"
#include "foundation/QELVerRegDm.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/NumFormat.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QIODevice>
#include <QtCore/QUrl>
#include <QtCore/QUuid>

#include <algorithm>
#include <exception>

namespace kx {

// ---------------------------------------------------------------------------
// libcurl plumbing shared with the download
// ---------------------------------------------------------------------------

namespace foundation_private {

void EnsureCurlInitialised()
{
    // libcurl's global set-up must be finished before the first handle is made. With call_once, a
    // second thread starting its first request waits until the set-up is done.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void SetCommonCurlOptions(CURL* easy)
{
    // Without this, libcurl may use signals for its timeouts, and signals do not mix with a
    // program of several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // libcurl follows redirects by itself, but OnHeader sees each Location line first and can stop
    // the transfer before anything is sent to the new address.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 20L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate names the host; checking the issuer alone would
    // accept a valid certificate of another host.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // TLS 1.2 is the floor whatever the machine's own TLS policy would still allow.
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    // Bodies move in blocks of 1 KiB with one progress event each.
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 1024L);
}

void SetTlsTrustOptions(CURL* easy, const QString& OwnCAFile)
{
    // The caller's CA file goes first and the stored setting is read only when the caller gave
    // none. If both are empty, the option is left alone and libcurl uses its default trust store.
    // The same holds when there is no settings object.
    bool checkRevocation = false;
    QString caFile = OwnCAFile;
    if (TQELVerReg* reg = QELVerRegOrNil()) {
        checkRevocation = reg->AXReadBoolean(QStringLiteral("qelhttp"), QStringLiteral("CheckCertificateRevokation"),
                                             false, true);
        if (caFile.isEmpty())
            caFile = reg->AXReadString(QStringLiteral("qelhttp"), QStringLiteral("CAFile"), QString(), false).trimmed();
    }
    // libcurl keeps its own copy of the text.
    if (!caFile.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, QFile::encodeName(caFile).constData());
    // VERIFYSTATUS demands a stapled OCSP answer, so a server that sends none fails the handshake.
    // The other branch turns off the revocation lookup that some TLS backends, such as Schannel,
    // make on their own.
    if (checkRevocation)
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYSTATUS, 1L);
    else
        curl_easy_setopt(easy, CURLOPT_SSL_OPTIONS, long(CURLSSLOPT_NO_REVOKE));
}

bool IsLocationLine(const char* Data, size_t Size, QString& Location)
{
    // The 9 is the length of "location:". Data carries no terminating zero, so all work goes by
    // Size: the 14 bytes of "Location: /a" with its line end leave 5 bytes after the colon,
    // trimmed to "/a".
    if (Size <= 9 || QByteArray(Data, 9).compare("location:", Qt::CaseInsensitive) != 0)
        return false;
    Location = QString::fromLatin1(Data + 9, qsizetype(Size - 9)).trimmed();
    return true;
}

TRedirect JudgeRedirect(const QString& OriginUrl, const QString& CurrentUrl, const QString& Location,
                        bool Credentials)
{
    // The new address is resolved against the page that sent it, but judged against the address
    // the request began with. AnalyseUrl fills in the default port, so a host with and without
    // ":443" counts as the same https origin. Without credentials a change of host, port or from
    // http to https is let through; a step from an https origin to http is refused in either case.
    TRedirect r;
    r.Target = QUrl(CurrentUrl).resolved(QUrl(Location)).toString();
    const TQELHttpUrlParts from = TQELHttp::AnalyseUrl(OriginUrl), to = TQELHttp::AnalyseUrl(r.Target);
    if (from.Secure && !to.Secure)
        r.Verdict = TRedirectVerdict::Downgrade;
    // Credentials belong to the origin they were given for: a redirect that leaves its
    // scheme, host or port is not followed with them.
    else if (Credentials && (from.Secure != to.Secure || from.Port != to.Port ||
                             from.Host.compare(to.Host, Qt::CaseInsensitive) != 0))
        r.Verdict = TRedirectVerdict::LeftOrigin;
    return r;
}

QString DowngradeRefusal(const QString& Url, const QString& Target)
{
    return QStringLiteral("%1 redirected to %2: a redirect from https to http is refused.")
        .arg(TQELHttp::UrlForDisplay(Url), TQELHttp::UrlForDisplay(Target));
}

namespace {

// libcurl calls this once a connection stands and before the request goes out. It lets
// RunCurlTransfer leave the connecting phase out of the read timeout.
int prereqConnected(void* clientp, char*, char*, int, int)
{
    *static_cast<bool*>(clientp) = true;
    return CURL_PREREQFUNC_OK;
}

int64_t movedBytes(CURL* easy)
{
    // The loop only asks whether this sum has changed since the last look, so it does not matter
    // if a counter starts again after a redirect.
    curl_off_t down = 0, up = 0;
    long headers = 0;
    curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &down);
    curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &up);
    curl_easy_getinfo(easy, CURLINFO_HEADER_SIZE, &headers);
    return int64_t(down) + int64_t(up) + headers;
}

}  // namespace

TCurlLoopResult RunCurlTransfer(CURLM* multi, CURL* easy, uint32_t ReadTimeoutMs, const std::function<bool()>& Stop)
{
    // The prerequisite callback writes into this local result. The handle must therefore not be
    // run again after the return unless that option is set anew, as each call here does.
    TCurlLoopResult result;
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &prereqConnected);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, &result.Connected);
    curl_multi_add_handle(multi, easy);

    QElapsedTimer sinceActivity;
    bool clockRunning = false;
    int64_t lastMoved = -1;
    int running = 1;
    // Completion is looked at before Stop. A transfer that finishes in the same round as a
    // Disconnect thus counts as done, and DoRequest compares the connection once more at its end
    // to catch that case.
    for (;;) {
        if (curl_multi_perform(multi, &running) != CURLM_OK)
            running = 0;
        if (!running)
            break;
        if (Stop && Stop()) {
            result.End = TCurlLoopEnd::Stopped;
            break;
        }
        // The wait is capped at 100 ms, so Stop is asked again soon even on a silent line.
        int waitMs = 100;
        // The silence clock starts in the first round after the connection stands and starts
        // afresh whenever bytes have moved. With a limit of 30000 ms and 29950 ms of silence the
        // next wait is 50 ms, so the limit is not overrun by a full 100 ms. The lower bound of 1
        // keeps the loop from spinning.
        if (ReadTimeoutMs != 0 && result.Connected) {
            const int64_t moved = movedBytes(easy);
            if (!clockRunning || moved != lastMoved) {
                lastMoved = moved;
                sinceActivity.start();
                clockRunning = true;
            } else if (sinceActivity.elapsed() >= int64_t(ReadTimeoutMs)) {
                result.End = TCurlLoopEnd::ReadTimeout;
                break;
            }
            waitMs = int(std::clamp<int64_t>(int64_t(ReadTimeoutMs) - sinceActivity.elapsed(), 1, 100));
        }
        curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
    }
    if (result.End == TCurlLoopEnd::Done) {
        // This code stands when libcurl left no final message, as after a failure of the multi
        // handle itself, so such an end is not taken for success.
        result.Code = CURLE_RECV_ERROR;
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy)
                result.Code = msg->data.result;
        }
    }
    // The easy handle must leave the multi handle here, because the destructor of TConnection
    // cleans up the easy handle first.
    curl_multi_remove_handle(multi, easy);
    return result;
}

}  // namespace foundation_private

using namespace foundation_private;

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("QELHttp", text);
}

// A sink for response bodies that are read and dropped.
class TNullDevice : public QIODevice {
public:
    // Opened at once, since a write to a closed QIODevice fails and OnWrite would end the transfer
    // with StreamWrite. Every write reports its full length as taken.
    TNullDevice() { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 len) override { return len; }
};

bool hasLineBreak(const QString& s)
{
    // A zero character counts too: header lines reach libcurl as C strings and would be cut off
    // there.
    return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')) || s.contains(QChar(0));
}

// A header value must not end the header line early (header injection).
void checkHeaderText(const QString& s)
{
    if (hasLineBreak(s))
        throw QELHttpException(QStringLiteral("Invalid line break in an HTTP request header"));
}

// Headers that carry a credential of the origin they are sent to.
bool IsCredentialHeader(const QString& Name)
{
    // DoRequest uses this test twice over: to leave such headers out of a restarted request, and
    // to mark the request so that OnHeader stops it at another origin. A new kind of credential
    // header has to be added here to get both.
    return Name.compare(QLatin1String("X-Auth"), Qt::CaseInsensitive) == 0 ||
           Name.compare(QLatin1String("Authorization"), Qt::CaseInsensitive) == 0;
}

QString errorNumberText(CURLcode code, const char* errorBuffer)
{
    // The buffer stays empty when libcurl had no details to give, and the general text for the
    // code steps in. The result begins with a space because callers append it to a sentence, for
    // example " Timeout was reached (curl error 28)".
    QString message = QString::fromUtf8(errorBuffer).trimmed();
    if (message.isEmpty())
        message = QString::fromUtf8(curl_easy_strerror(code));
    // libcurl's own words and number, as a person on this platform can look them up.
    return QStringLiteral(" ") + message + QStringLiteral(" (curl error ") + QString::number(int(code))
           + QStringLiteral(")");
}

QString getStatusMessage(int32_t status)
{
    // The -1 is no HTTP status but the mark DoRequest passes when the server fell silent before
    // its status line. A 404 yields the explanation, an empty line and the general sentence; a 500
    // yields the general sentence alone.
    QString prefix;
    if (status == -1)
        prefix = tr("The connection was established but the server then did not respond in a timely manner.");
    else if (status == 401)
        prefix = tr("The username/password combination was not accepted by the server.");
    else if (status == 404)
        prefix = tr("The requested resource was not found on the server.");
    const QString sentence = Format(tr("HTTP GET request returned error code %d."), {int(status)});
    return prefix.isEmpty() ? sentence : prefix + QStringLiteral("\r\n\r\n") + sentence;
}

}  // namespace

// ---------------------------------------------------------------------------
// Headers
// ---------------------------------------------------------------------------

void TQELHttpCustomHeaders::SetValue(const QString& Name, const QString& Value)
{
    // A known name keeps its place in the list and gets the new value. Names are compared with
    // their case, so "X-Auth" and "x-auth" are two entries here.
    for (auto& h : FHeaders) {
        if (h.first == Name) {
            h.second = Value;
            return;
        }
    }
    FHeaders.append({Name, Value});
}

void TQELHttpCustomHeaders::RemoveValue(const QString& Name)
{
    FHeaders.removeIf([&](const QPair<QString, QString>& h) { return h.first == Name; });
}

QString TQELHttpCustomHeaders::GetHeader() const
{
    QString out;
    for (const auto& h : FHeaders)
        out += h.first + QLatin1Char(':') + h.second + QStringLiteral("\r\n");
    return out;
}

TQELHttpCustomHeaders* TQELHttpRequest::CustomHeaders()
{
    // Made on first use; HeaderLines treats a missing list as no custom headers. The request keeps
    // ownership, so the pointer must not outlive it.
    if (!FCustomHeaders)
        FCustomHeaders = std::make_unique<TQELHttpCustomHeaders>();
    return FCustomHeaders.get();
}

QStringList TQELHttpRequest::HeaderLines(QIODevice* Body)
{
    // Each line ends in CR LF, and DoRequest relies on that when it cuts the last two characters
    // off.
    QStringList lines;
    if (!FAccept.isEmpty())
        lines << QStringLiteral("Accept: ") + FAccept + QStringLiteral("\r\n");
    // Only the body knows its boundary, so its type replaces whatever was set before. The change
    // stays on the request object, also for requests sent later.
    if (auto* multipart = dynamic_cast<TQELMultipartFormDataStream*>(Body))
        FContentType = multipart->RequestContentType();
    if (!FContentType.isEmpty()) {
        QString line = QStringLiteral("Content-Type: ") + FContentType;
        if (!FCharSet.isEmpty())
            line += QStringLiteral("; charset=") + FCharSet;
        lines << line + QStringLiteral("\r\n");
    }
    if (FCustomHeaders) {
        for (const auto& h : FCustomHeaders->Items())
            lines << h.first + QLatin1Char(':') + h.second + QStringLiteral("\r\n");
    }
    if (FBasicAuthentication) {
        // The server splits this pair at the first colon, so a password may contain colons but a
        // user name may not.
        const QByteArray credentials = (FUserName + QLatin1Char(':') + FPassword).toUtf8();
        lines << QStringLiteral("Authorization: Basic ") + QString::fromLatin1(credentials.toBase64())
                     + QStringLiteral("\r\n");
    }
    return lines;
}

// ---------------------------------------------------------------------------
// Multipart form data
// ---------------------------------------------------------------------------

TQELMultipartFormDataStream::TQELMultipartFormDataStream()
    : FBoundary(QStringLiteral("--------") + QUuid::createUuid().toString(QUuid::Id128))
{
    // Makes the stream readable before any part is added: it then holds just the closing
    // delimiter. The boundary contains a random UUID, so a clash with the contents of a part is
    // not to be expected.
    Rebuild();
}

namespace {
QByteArray quotedParam(const QString& s)
{
    // The backslash has to be doubled before the quotes are escaped, or the backslashes added for
    // the quotes would be doubled as well. Line breaks turn into spaces so that a name cannot end
    // the header line: a"b becomes "a\"b".
    QByteArray b = s.toUtf8();
    b.replace('\\', "\\\\").replace('"', "\\\"").replace('\r', ' ').replace('\n', ' ');
    return '"' + b + '"';
}
}  // namespace

void TQELMultipartFormDataStream::AddFormField(const QString& FieldName, const QString& Value)
{
    // FParts collects finished parts without the closing delimiter, which is why more can be
    // appended at any time; Rebuild adds the end.
    FParts += "--" + FBoundary.toLatin1() + "\r\nContent-Disposition: form-data; name=" + quotedParam(FieldName)
              + "\r\n\r\n" + Value.toUtf8() + "\r\n";
    Rebuild();
}

void TQELMultipartFormDataStream::AddFile(const QString& FieldName, const QString& FileName,
                                          const QString& ContentType)
{
    // The whole file is read into memory. If it cannot be opened, the exception comes before
    // anything is appended, and the form stays as it was. Only the bare file name goes into the
    // form, not its folder.
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, f.errorString()));
    AddBytes(FieldName, QFileInfo(FileName).fileName(), f.readAll(), ContentType);
}

void TQELMultipartFormDataStream::AddBytes(const QString& FieldName, const QString& FileName,
                                           const QByteArray& Bytes, const QString& ContentType)
{
    const QString type = ContentType.isEmpty() ? QStringLiteral("application/octet-stream") : ContentType;
    // The type goes into the part's header as it stands, so a line break in it is rejected. The
    // two names need no such check because quotedParam replaces their line breaks.
    checkHeaderText(type);
    FParts += "--" + FBoundary.toLatin1() + "\r\nContent-Disposition: form-data; name=" + quotedParam(FieldName)
              + "; filename=" + quotedParam(FileName) + "\r\nContent-Type: " + type.toUtf8() + "\r\n\r\n" + Bytes
              + "\r\n";
    Rebuild();
}

QString TQELMultipartFormDataStream::RequestContentType() const
{
    // The header gives the boundary bare; the delimiter lines in the body put two more dashes in
    // front of it.
    return QStringLiteral("multipart/form-data; boundary=") + FBoundary;
}

void TQELMultipartFormDataStream::Rebuild()
{
    // QBuffer does not accept a new buffer while open, so the position is noted first, then the
    // stream is closed, filled and opened again. The position is put back, limited to the new
    // size, and a reader continues where it was.
    const qint64 at = isOpen() ? pos() : 0;
    if (isOpen())
        close();
    FData = FParts + "--" + FBoundary.toLatin1() + "--\r\n";
    setBuffer(&FData);
    open(QIODevice::ReadOnly);
    seek(std::min<qint64>(at, FData.size()));
}

// ---------------------------------------------------------------------------
// Address analysis and form encoding
// ---------------------------------------------------------------------------

TQELHttpUrlParts TQELHttp::AnalyseUrl(const QString& Url)
{
    // Splits the address by plain text search, so one without a scheme still gives host and port:
    // "host:8443/a" yields Host "host", Port 8443 and, as the host stands at the very start, no
    // ObjectName.
    TQELHttpUrlParts parts;
    const qsizetype schemeEnd = Url.indexOf(QStringLiteral("://"));
    qsizetype authorityStart = 0;
    if (schemeEnd > 0) {
        parts.Protocol = Url.left(schemeEnd);
        authorityStart = schemeEnd + 3;
    }
    // The authority ends at whichever of the three characters comes first. In "host?next=/a" that
    // is the "?", so the later slash does not pull the query into the host.
    qsizetype authorityEnd = Url.size();
    for (const QChar c : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype i = Url.indexOf(c, authorityStart);
        if (i >= 0)
            authorityEnd = std::min(authorityEnd, i);
    }
    QString authority = Url.mid(authorityStart, authorityEnd - authorityStart);
    // The last "@" counts, because a password may itself contain one. An "@" in the path cannot
    // interfere, since the path was cut off above.
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (at >= 0)
        authority = authority.mid(at + 1);
    QString portText;
    // Colons inside the brackets of an IPv6 address do not start a port. "[::1]:8080" gives Host
    // "[::1]" and Port 8080; the brackets stay because DoRequest builds the address from Host
    // again.
    if (authority.startsWith(QLatin1Char('['))) {
        const qsizetype close = authority.indexOf(QLatin1Char(']'));
        parts.Host = close >= 0 ? authority.left(close + 1) : authority;
        if (close >= 0 && authority.mid(close + 1).startsWith(QLatin1Char(':')))
            portText = authority.mid(close + 2);
    } else {
        const qsizetype colon = authority.indexOf(QLatin1Char(':'));
        parts.Host = colon >= 0 ? authority.left(colon) : authority;
        if (colon >= 0)
            portText = authority.mid(colon + 1);
    }
    parts.Secure = parts.Protocol.compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0;
    // No port text, also after a bare colon, means the default of the scheme. Text that is
    // negative or not a number gives 80, while a number above 65535, such as 70000, throws
    // ERangeError.
    if (portText.isEmpty()) {
        parts.Port = parts.Secure ? 443 : 80;
    } else {
        bool ok = false;
        const qlonglong port = portText.toLongLong(&ok);
        if (!ok || port < 0)
            parts.Port = 80;
        else if (port > 65535)
            throw ERangeError();
        else
            parts.Port = uint16_t(port);
    }
    // The object name starts at the first "/" after the host name's first
    // occurrence; a host found only at the very start gives none.
    const qsizetype hostAt = parts.Host.isEmpty() ? -1 : Url.indexOf(parts.Host);
    // ObjectName runs to the end of the address, with query and fragment; DoRequest cuts the
    // fragment off.
    if (hostAt > 0) {
        const qsizetype slash = Url.indexOf(QLatin1Char('/'), hostAt + parts.Host.size());
        if (slash >= 0)
            parts.ObjectName = Url.mid(slash);
    }
    return parts;
}

QByteArray TQELHttp::EncodeFormParameters(const QStringList& Parameters)
{
    // Everything but the unreserved characters of RFC 3986 is percent-encoded,
    // so "&", "=", "+" and "%" inside a name or value stay part of it.
    static const QByteArray unreserved = "-._~";
    // The text becomes UTF-8 before it is encoded, so a character outside ASCII gives several
    // escapes. A space becomes "%20", not "+".
    auto encode = [](const QString& s) { return s.toUtf8().toPercentEncoding(unreserved); };
    QByteArray body;
    for (qsizetype i = 0; i < Parameters.size(); ++i) {
        const QString& line = Parameters[i];
        // Only the first "=" separates name and value: "k=a=b" is sent as "k=a%3Db". A line
        // without one is sent as a name with an empty value, "k=".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = eq >= 0 ? line.left(eq) : line;
        const QString value = eq >= 0 ? line.mid(eq + 1) : QString();
        if (i > 0)
            body += '&';
        body += encode(name) + '=' + encode(value);
    }
    return body;
}

QString TQELHttp::UrlForDisplay(const QString& Url)
{
    // Masks the password of an address for use in messages and leaves the rest as it is; the
    // result is not meant for a request.
    const qsizetype schemeEnd = Url.indexOf(QStringLiteral("://"));
    const qsizetype start = schemeEnd >= 0 ? schemeEnd + 3 : 0;
    qsizetype end = Url.size();
    for (const QChar c : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype i = Url.indexOf(c, start);
        if (i >= 0)
            end = std::min(end, i);
    }
    // The search runs backwards from the end of the authority, so an "@" in the path or query is
    // not taken for the end of a password.
    const qsizetype at = Url.lastIndexOf(QLatin1Char('@'), end - 1);
    if (at < start)
        return Url;
    // A colon behind the "@" belongs to the port. With a user name but no password the address is
    // therefore returned unchanged.
    const qsizetype colon = Url.indexOf(QLatin1Char(':'), start);
    if (colon < 0 || colon > at)
        return Url;
    return Url.left(colon) + QStringLiteral(":***") + Url.mid(at);
}

// ---------------------------------------------------------------------------
// The client
// ---------------------------------------------------------------------------

// One request's handles; they live as long as the request.
struct TQELHttp::TConnection {
    // Owned raw handles, null until made, so the destructor also copes with a half-finished
    // set-up. The header list is freed last because libcurl uses it without copying it.
    CURLM* Multi = nullptr;
    CURL* Easy = nullptr;
    curl_slist* Headers = nullptr;
    ~TConnection()
    {
        if (Easy)
            curl_easy_cleanup(Easy);
        if (Multi)
            curl_multi_cleanup(Multi);
        curl_slist_free_all(Headers);
    }
};

// State of one request shared with the libcurl callbacks.
struct TQELHttp::TTransfer {
    // For a stop by a callback libcurl reports just a general error code. The callback therefore
    // leaves its real reason here, and DoRequest turns it into the matching exception.
    enum class Abort { None, Cancelled, BadStatus, StreamWrite, LeftOrigin, Downgrade, TooLarge };

    TQELHttp* Owner = nullptr;
    CURL* Easy = nullptr;
    QIODevice* RequestStream = nullptr;
    QIODevice* ResponseStream = nullptr;
    // The body may begin in the middle of the stream; OnSeek counts from this position.
    qint64 RequestStart = 0;
    // Also tells DoRequest whether a Disconnect hit a running upload or a server that had not
    // answered.
    int64_t Uploaded = 0;
    int64_t Received = 0;
    bool StatusSeen = false;
    bool HeadEnded = false;  // the blank line after the last status line's header fields
    bool BodyBegun = false;
    bool UploadFailed = false;
    // Redirects: the address each answer belongs to, the status of the last one, whether the
    // request carries credentials, and where a redirect that was stopped wanted to go.
    QString CurrentUrl;
    // Stays fixed during the transfer while CurrentUrl moves on with every accepted redirect.
    QString OriginUrl;
    bool Credentials = false;
    int LastStatus = 0;
    QString RedirectTarget;
    Abort Aborted = Abort::None;
    // Holds an exception thrown inside OnWrite or OnRead until libcurl has returned; DoRequest
    // then throws it again.
    std::exception_ptr Error;
    char ErrorBuffer[CURL_ERROR_SIZE] = {};

    // The final response's headers are complete: take its values and announce
    // the body.
    void BeginBody()
    {
        // Called by OnWrite for the first piece of the body, or by DoRequest when no body came;
        // callers test BodyBegun first so that the values are taken and the start is announced
        // once.
        BodyBegun = true;
        long code = 0;
        curl_easy_getinfo(Easy, CURLINFO_RESPONSE_CODE, &code);
        if (code > 0)
            Owner->FResponse->FResponseCode = int32_t(code);
        // libcurl reports -1 when the server gave no length; FContentLength then keeps the value
        // it had.
        curl_off_t length = -1;
        curl_easy_getinfo(Easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length >= 0)
            Owner->FResponse->FContentLength = int64_t(length);
        const char* type = nullptr;
        curl_easy_getinfo(Easy, CURLINFO_CONTENT_TYPE, &type);
        Owner->FResponse->FContentType = type ? QString::fromLatin1(type).trimmed() : QString();
        if (Owner->FResponse->FResponseCode / 100 == 2 && Owner->FOnWorkBegin)
            Owner->FOnWorkBegin(Owner, TQELHttpWorkMode::wmRead, Owner->FResponse->FContentLength);
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* userp)
    {
        // libcurl passes one header line per call and ends the transfer when the returned count
        // differs from the one it handed over.
        auto* t = static_cast<TTransfer*>(userp);
        const size_t n = size * count;
        // Each answer in a chain of redirects has its own status line, so the state starts afresh
        // here and the text of the last answer remains. "HTTP/1.1 302 Found" gives LastStatus 302,
        // the second word.
        if (n >= 5 && std::equal(data, data + 5, "HTTP/")) {
            t->StatusSeen = true;
            t->HeadEnded = false;
            const QString line = QString::fromLatin1(data, qsizetype(n)).trimmed();
            t->Owner->FResponse->FResponseText = line;
            t->LastStatus = line.section(QLatin1Char(' '), 1, 1).toInt();
            return n;
        }
        if ((n == 2 && data[0] == '\r' && data[1] == '\n') || (n == 1 && data[0] == '\n')) t->HeadEnded = true;
        QString location;
        // Location means a redirect only under a 3xx status; a 201 may carry the field too, and
        // nothing is followed then.
        if (t->LastStatus / 100 == 3 && foundation_private::IsLocationLine(data, n, location)) {
            const foundation_private::TRedirect r =
                foundation_private::JudgeRedirect(t->OriginUrl, t->CurrentUrl, location, t->Credentials);
            t->RedirectTarget = r.Target;
            if (r.Verdict == foundation_private::TRedirectVerdict::Downgrade) {
                t->Aborted = Abort::Downgrade;
                return 0;
            }
            if (r.Verdict == foundation_private::TRedirectVerdict::LeftOrigin) {
                t->Aborted = Abort::LeftOrigin;
                return 0;
            }
            // A relative Location in the next answer has to be resolved against this address.
            t->CurrentUrl = r.Target;
        }
        return n;
    }

    static size_t OnWrite(char* data, size_t size, size_t count, void* userp)
    {
        auto* t = static_cast<TTransfer*>(userp);
        const size_t n = size * count;
        try {
            if (!t->BodyBegun) {
                t->BeginBody();
                // Stopping here keeps an error page out of the caller's stream. With
                // FAnyStatusAnswers set, the body of any status is delivered like a good one.
                if (t->Owner->FResponse->FResponseCode / 100 != 2 && !t->Owner->FAnyStatusAnswers) {
                    t->Aborted = Abort::BadStatus;
                    return 0;
                }
            }
            // Zero or less means no limit. The test comes before the write, so the stream never
            // gets more than the limit: with a cap of 1000 and 900 received, a piece of 100
            // passes, while one of 200 ends the transfer with 900 bytes written.
            const int64_t cap = t->Owner->FMaxResponseBytes;
            if (cap > 0 && t->Received + int64_t(n) > cap) {
                t->Aborted = Abort::TooLarge;
                return 0;
            }
            for (size_t done = 0; done < n;) {
                // Small blocks give the progress handler and the cancellation test a turn after
                // every 1024 bytes at most, whatever size libcurl delivers.
                const qint64 block = qint64(std::min<size_t>(n - done, 1024));
                if (t->ResponseStream->write(data + done, block) != block) {
                    t->Aborted = Abort::StreamWrite;
                    return 0;
                }
                done += size_t(block);
                t->Received += block;
                if (t->Owner->FOnWork)
                    t->Owner->FOnWork(t->Owner, TQELHttpWorkMode::wmRead, t->Received);
                if (t->Owner->FCancelled) {
                    t->Aborted = Abort::Cancelled;
                    return 0;
                }
            }
        } catch (...) {
            // An exception must not travel through libcurl's C code, so it is kept and the
            // transfer is stopped by the short count.
            t->Error = std::current_exception();
            return 0;
        }
        return n;
    }

    static size_t OnRead(char* buffer, size_t size, size_t count, void* userp)
    {
        auto* t = static_cast<TTransfer*>(userp);
        // Offering at most 1024 bytes per call keeps upload progress as fine as that of the
        // download.
        const qint64 want = qint64(std::min<size_t>(size * count, 1024));
        try {
            const qint64 got = t->RequestStream->read(buffer, want);
            // A failed read must abort; a return of 0 would look to libcurl like the regular end
            // of the body.
            if (got < 0) {
                t->UploadFailed = true;
                return CURL_READFUNC_ABORT;
            }
            if (got == 0)
                return 0;
            t->Uploaded += got;
            if (t->Owner->FOnWork)
                t->Owner->FOnWork(t->Owner, TQELHttpWorkMode::wmWrite, t->Uploaded);
            if (t->Owner->FCancelled) {
                t->Aborted = Abort::Cancelled;
                return CURL_READFUNC_ABORT;
            }
            return size_t(got);
        } catch (...) {
            t->Error = std::current_exception();
            return CURL_READFUNC_ABORT;
        }
    }

    // A redirect that keeps the method sends the body again from its start.
    static int OnSeek(void* userp, curl_off_t offset, int origin)
    {
        auto* t = static_cast<TTransfer*>(userp);
        // The offset counts from the start of the body, not of the stream: with RequestStart 100,
        // offset 0 seeks to 100. A sequential stream cannot go back, and CANTSEEK tells libcurl to
        // manage without if it can. Uploaded is set back as well, so progress counts the second
        // sending from its start.
        if (origin != SEEK_SET || t->RequestStream->isSequential())
            return CURL_SEEKFUNC_CANTSEEK;
        if (!t->RequestStream->seek(t->RequestStart + qint64(offset)))
            return CURL_SEEKFUNC_FAIL;
        t->Uploaded = int64_t(offset);
        return CURL_SEEKFUNC_OK;
    }
};

TQELHttp::TQELHttp()
    : FRequest(std::make_unique<TQELHttpRequest>()), FResponse(std::make_unique<TQELHttpResponse>())
{
}

TQELHttp::~TQELHttp()
{
    FRequest.reset();
    FResponse.reset();
    Disconnect();
}

void TQELHttp::Disconnect()
{
    // Two signals are given. FCancelled is seen by the callbacks between blocks, and the cleared
    // pointer ends the loop of RunCurlTransfer through its Stop function.
    FCancelled = true;
    std::lock_guard<std::mutex> lock(FDisconnectLock);
    // Holding the lock keeps the handles alive during the wake-up, because DoRequest must take the
    // same lock in ClearConnection before it frees them. The wake-up is the one multi call libcurl
    // allows from another thread; it cuts the current wait short.
    if (FConnection) {
        // The transferring thread sees the cleared connection at once and
        // closes its handles itself: libcurl handles belong to one thread.
        curl_multi_wakeup(FConnection->Multi);
        FConnection = nullptr;
    }
}

bool TQELHttp::ConnectionIs(const TConnection* c)
{
    std::lock_guard<std::mutex> lock(FDisconnectLock);
    return FConnection == c;
}

void TQELHttp::ClearConnection(const TConnection* c)
{
    std::lock_guard<std::mutex> lock(FDisconnectLock);
    // The pointer may already be null after a Disconnect, or belong to a restarted request, and
    // must then be left alone.
    if (FConnection == c)
        FConnection = nullptr;
}

// Blocks until the answer is complete, with the body in ResponseStream and its values in
// FResponse, and throws for every other end. A null RequestStream means no body; a GET uploads
// none in any case.
void TQELHttp::DoRequest(const QString& Method, const QString& Url, QIODevice* RequestStream,
                         QIODevice* ResponseStream)
{
    EnsureCurlInitialised();
    const bool isGet = Method == QLatin1String("GET");
    const QString noResponse =
        QStringLiteral("No response from ") + UrlForDisplay(Url) + QStringLiteral(" in a timely manner.");

    // Has to be declared before clearAtEnd: locals are destroyed in reverse order, so FConnection
    // is cleared before the handles are freed.
    auto conn = std::make_unique<TConnection>();
    {
        std::lock_guard<std::mutex> lock(FDisconnectLock);
        conn->Easy = curl_easy_init();
        conn->Multi = curl_multi_init();
        // Made known only when both handles exist, since Disconnect uses Multi without testing it.
        if (conn->Easy && conn->Multi)
            FConnection = conn.get();
    }
    if (!conn->Easy || !conn->Multi)
        throw QELHttpException(noResponse);
    // Whatever happens, the connection is cleared under the lock before its
    // handles go.
    struct TClear {
        TQELHttp* Self;
        const TConnection* C;
        ~TClear() { Self->ClearConnection(C); }
    } clearAtEnd{this, conn.get()};

    CURL* easy = conn->Easy;
    SetCommonCurlOptions(easy);
    const QByteArray agent = FCustomUserAgent.toUtf8();
    curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.constData());
    // A timeout of 0 leaves libcurl's own setting in place.
    if (FConnectTimeout != 0)
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(FConnectTimeout));
    if (FTotalTimeout != 0)
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(FTotalTimeout));

    // In a mode other than pmDirect and pmFixed the option stays unset, and libcurl then looks at
    // the proxy variables of the environment.
    const QByteArray proxy = FProxyHostPort.toUtf8();
    if (FProxyMode == TProxyMode::pmDirect)
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
    else if (FProxyMode == TProxyMode::pmFixed)
        curl_easy_setopt(easy, CURLOPT_PROXY, proxy.constData());
    const QByteArray proxyUser = FProxyUserName.toUtf8();
    const QByteArray proxyPassword = FProxyPassword.toUtf8();
    if (!proxyUser.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, proxyUser.constData());
        curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
    }

    const TQELHttpUrlParts parts = AnalyseUrl(Url);
    QString object = parts.ObjectName;
    if (object.isEmpty())
        object = QStringLiteral("/");
    // A fragment is meant for the client alone and is not part of a request.
    const qsizetype hash = object.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        object.truncate(hash);
    // The address is put together anew from its parts, so a user name or password in it is dropped
    // and the port is always written out. Under https, "/a?x=1#top" with no port given goes out
    // with ":443" and "/a?x=1".
    const QByteArray target = (QString::fromLatin1(parts.Secure ? "https://" : "http://") + parts.Host
                               + QLatin1Char(':') + QString::number(parts.Port) + object)
                                  .toUtf8();
    curl_easy_setopt(easy, CURLOPT_URL, target.constData());

    if (parts.Secure)
        SetTlsTrustOptions(easy, FCAFile);

    // Request headers, in the client's order after libcurl's own (Host,
    // User-Agent and, unless given, Accept: */*).
    TTransfer t;
    const QStringList lines = FRequest->HeaderLines(RequestStream);
    for (const QString& line : lines) {
        // Removes the line end that HeaderLines added, so the check below objects only to breaks
        // inside the header itself.
        const QString bare = line.chopped(2);
        checkHeaderText(bare);
        const QString name = bare.section(QLatin1Char(':'), 0, 0).trimmed();
        // In a restart at another origin these headers are left out. Otherwise their presence is
        // noted, and OnHeader stops a redirect that would carry them elsewhere.
        if (IsCredentialHeader(name)) {
            if (FWithoutCredentials)
                continue;
            t.Credentials = true;
        }
        QByteArray entry = bare.toUtf8();
        // libcurl drops a header given as "Name:"; "Name;" sends it empty.
        if (entry.endsWith(':'))
            entry.back() = ';';
        conn->Headers = curl_slist_append(conn->Headers, entry.constData());
    }
    conn->Headers = curl_slist_append(conn->Headers, "Pragma: no-cache");
    // A name with nothing after the colon removes a header libcurl would add itself: the form
    // content type it gives a POST, and the "Expect" that makes it wait for the server's go-ahead
    // before a body.
    if (!isGet) {
        if (FRequest->ContentType().isEmpty())
            conn->Headers = curl_slist_append(conn->Headers, "Content-Type:");
        conn->Headers = curl_slist_append(conn->Headers, "Expect:");
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, conn->Headers);

    t.Owner = this;
    t.CurrentUrl = QString::fromUtf8(target);
    t.OriginUrl = t.CurrentUrl;
    t.Easy = easy;
    t.RequestStream = RequestStream;
    t.ResponseStream = ResponseStream;
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.ErrorBuffer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &TTransfer::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &TTransfer::OnWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);

    if (isGet) {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else {
        // The body is what lies between the current position and the end: 500 bytes at position
        // 100 give 400. A sequential stream has no known size, and -1 makes libcurl send it in
        // chunks.
        int64_t size = 0;
        if (RequestStream) {
            t.RequestStart = RequestStream->pos();
            size = RequestStream->isSequential() ? -1 : int64_t(RequestStream->size() - RequestStream->pos());
        }
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(size < 0 ? -1 : size));
        // PUT and DELETE use the same path as POST, with only the method word replaced.
        if (Method != QLatin1String("POST")) {
            const QByteArray m = Method.toLatin1();
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, m.constData());
        }
        if (RequestStream) {
            curl_easy_setopt(easy, CURLOPT_READFUNCTION, &TTransfer::OnRead);
            curl_easy_setopt(easy, CURLOPT_READDATA, &t);
            curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, &TTransfer::OnSeek);
            curl_easy_setopt(easy, CURLOPT_SEEKDATA, &t);
            if (FOnWorkBegin)
                FOnWorkBegin(this, TQELHttpWorkMode::wmWrite, size);
        } else {
            // Without POSTFIELDS libcurl would ask its read callback for a body, and the default
            // one reads standard input.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
        }
    }

    const TConnection* self = conn.get();
    const TCurlLoopResult r =
        RunCurlTransfer(conn->Multi, easy, FReadTimeout, [this, self] { return !ConnectionIs(self); });

    // The order of these tests matters. What a callback noted is more exact than libcurl's code,
    // which is the same write error for several reasons, so an exception comes first, then the
    // noted reasons, and r.Code later.
    if (t.Error)
        std::rethrow_exception(t.Error);
    if (t.Aborted == TTransfer::Abort::Downgrade)
        throw QELHttpException(DowngradeRefusal(Url, t.RedirectTarget));
    if (t.Aborted == TTransfer::Abort::LeftOrigin) {
        // Only a fetch can start afresh at the new address; a sent body is not sent on elsewhere.
        if (!isGet || FCancelled || FRedirectRestarts >= 20)
            throw QELHttpException(QStringLiteral("%1 redirected to %2 on another host: the request is not sent there.")
                                       .arg(UrlForDisplay(Url), UrlForDisplay(t.RedirectTarget)));
        // The restart sends no credential header, so its t.Credentials stays false and further
        // changes of host are let through. The step from https to http is still refused. TRestore
        // puts both members back even when the restart throws, so the next request carries its
        // credentials again.
        const bool without = FWithoutCredentials;
        FWithoutCredentials = true;
        ++FRedirectRestarts;
        struct TRestore {
            TQELHttp* Self;
            bool Without;
            ~TRestore()
            {
                Self->FWithoutCredentials = Without;
                --Self->FRedirectRestarts;
            }
        } restore{this, without};
        DoRequest(Method, t.RedirectTarget, RequestStream, ResponseStream);
        return;
    }
    if (t.Aborted == TTransfer::Abort::Cancelled)
        throw QELHttpException(QStringLiteral("HTTP Request was cancelled"));
    if (r.End == TCurlLoopEnd::Stopped) {
        // Disconnect came from outside: during the transfer of a body it is the
        // cancellation; before any answer it is the watchdog's silent server.
        if (t.BodyBegun || t.Uploaded > 0)
            throw QELHttpException(QStringLiteral("HTTP Request was cancelled"));
        throw QELHttpException(noResponse);
    }
    // Returns the exception instead of throwing it, so that the read timeout below can add to its
    // text.
    const auto statusError = [&](int32_t status) -> QELHttpException {
        if (isGet)
            return QELHttpException(getStatusMessage(status));
        return QELHttpException(QStringLiteral("HTTP ") + Method + QStringLiteral(" request returned errorcode: ")
                                + QString::number(status));
    };
    // Without a status line the server never answered; with one, the answer broke off midway. A
    // limit of 1500 ms appears in the text as "1.5 s".
    if (r.End == TCurlLoopEnd::ReadTimeout) {
        // Which server fell silent, and for how long.
        const QString silent = QStringLiteral(" %1 sent nothing for %2 s.")
                                   .arg(parts.Host)
                                   .arg(double(FReadTimeout) / 1000.0, 0, 'g', 4);
        if (!t.StatusSeen)
            throw QELHttpException(statusError(-1).Message() + silent);
        throw QELHttpException(tr("Receiving data from the server failed.") + silent
                               + errorNumberText(CURLE_OPERATION_TIMEDOUT, "Timeout was reached"));
    }
    if (t.Aborted == TTransfer::Abort::StreamWrite)
        throw QELHttpException(QStringLiteral("The response could not be written to its stream"));
    if (t.Aborted == TTransfer::Abort::TooLarge)
        throw EHttpLimit(QStringLiteral("The answer of %1 is larger than the limit of %2 MB; it was broken off.")
                                   .arg(parts.Host)
                                   .arg(double(FMaxResponseBytes) / (1024.0 * 1024.0), 0, 'g', 4));
    if (r.Code == CURLE_OPERATION_TIMEDOUT && FTotalTimeout != 0)
        throw EHttpLimit(QStringLiteral("%1 did not finish its answer within the time limit of %2 s.")
                                   .arg(parts.Host)
                                   .arg(double(FTotalTimeout) / 1000.0, 0, 'g', 4));
    if (t.Aborted == TTransfer::Abort::BadStatus)
        throw statusError(FResponse->FResponseCode);
    // The 20 in the message repeats the CURLOPT_MAXREDIRS value of SetCommonCurlOptions; the two
    // must change together.
    if (r.Code == CURLE_TOO_MANY_REDIRECTS)
        throw QELHttpException(QStringLiteral("Too many redirects: %1 (%2) kept sending the request on; it was given up "
                                              "after %3.")
                                   .arg(parts.Host, UrlForDisplay(Url))
                                   .arg(20));
    if (r.Code != CURLE_OK) {
        // Nothing came back, so the fault lies in connecting or sending. A send error counts as a
        // failed upload only when part of the body had already gone out.
        if (!t.StatusSeen) {
            if (t.UploadFailed || (r.Code == CURLE_SEND_ERROR && t.Uploaded > 0))
                throw QELHttpException(QStringLiteral("Failed to upload data"));
            if (isGet)
                throw QELHttpException(tr("Could not connect to the server.") + errorNumberText(r.Code, t.ErrorBuffer));
            throw QELHttpException(QStringLiteral("The request could not be sent.") + errorNumberText(r.Code, t.ErrorBuffer));
        }
        // The status was received before the transfer broke, and a bad one outranks the network
        // error: a 413 followed by a broken connection is reported as 413.
        if (!t.BodyBegun)
            t.BeginBody();
        if (FResponse->FResponseCode / 100 != 2 && !FAnyStatusAnswers)
            throw statusError(FResponse->FResponseCode);
        throw QELHttpException(tr("Receiving data from the server failed.") + errorNumberText(r.Code, t.ErrorBuffer));
    }
    // A connection that ended inside the answer's head: whatever followed the status line
    // (a body, a refusal) never came.
    if (t.StatusSeen && !t.HeadEnded)
        throw QELHttpException(tr("Receiving data from the server failed.") +
                               QStringLiteral(" The answer's head was cut off after \"%1\".").arg(FResponse->FResponseText));
    // An answer without a body, such as a 204, never reaches OnWrite, so its values are taken
    // here. For the same reason the status is tested again below: an empty 404 has not been
    // refused yet.
    if (!t.BodyBegun)
        t.BeginBody();
    if (FResponse->FResponseCode / 100 != 2 && !FAnyStatusAnswers)
        throw statusError(FResponse->FResponseCode);
    // Catches a Disconnect that came while the last bytes arrived, when the loop had already ended
    // as done.
    if (!ConnectionIs(self))
        throw QELHttpException(QStringLiteral("Connection closed"));
}

void TQELHttp::Get(const QString& Url, QIODevice& Stream)
{
    DoRequest(QStringLiteral("GET"), Url, nullptr, &Stream);
}

QString TQELHttp::Get(const QString& Url)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Get(Url, buffer);
    // The bytes are read as Windows-1252 whatever character set the server names. A UTF-8 "é" (C3
    // A9) would come out as "Ã©"; GetFromUTF8 is the call for such answers.
    return CodePageToString(TCodePage::cp1252, bytes);
}

QString TQELHttp::GetFromUTF8(const QString& Url)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Get(Url, buffer);
    return QString::fromUtf8(bytes);
}

void TQELHttp::Post(const QString& Url, QIODevice& RequestStream, QIODevice& ResponseStream)
{
    // The body is sent from the stream's current position, so a stream that was just written must
    // be set back to its start first.
    DoRequest(QStringLiteral("POST"), Url, &RequestStream, &ResponseStream);
}

QString TQELHttp::Post(const QString& Url, QIODevice& RequestStream)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Post(Url, RequestStream, buffer);
    return CodePageToString(TCodePage::cp1252, bytes);
}

void TQELHttp::Post(const QString& Url, const QStringList& Parameters, QIODevice& ResponseStream)
{
    // Must be set before the request, because HeaderLines reads it there. It stays set on the
    // request object, so a later body of another kind needs its own type.
    FRequest->SetContentType(QStringLiteral("application/x-www-form-urlencoded"));
    QByteArray body = EncodeFormParameters(Parameters);
    QBuffer request(&body);
    request.open(QIODevice::ReadOnly);
    Post(Url, request, ResponseStream);
}

void TQELHttp::Post(const QString& Url)
{
    // The answer's body is dropped, but its status is still judged, and a bad one throws as for
    // the other forms.
    TNullDevice sink;
    DoRequest(QStringLiteral("POST"), Url, nullptr, &sink);
}

void TQELHttp::Put(const QString& Url, QIODevice& RequestStream, QIODevice& ResponseStream)
{
    DoRequest(QStringLiteral("PUT"), Url, &RequestStream, &ResponseStream);
}

void TQELHttp::Delete(const QString& Url, QIODevice& Stream)
{
    // With no request stream the body is empty; the overload below sends one along.
    DoRequest(QStringLiteral("DELETE"), Url, nullptr, &Stream);
}

void TQELHttp::Delete(const QString& Url, QIODevice& RequestStream, QIODevice& ResponseStream)
{
    DoRequest(QStringLiteral("DELETE"), Url, &RequestStream, &ResponseStream);
}

}  // namespace kx
