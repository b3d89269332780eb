// The program's HTTP and HTTPS client: one synchronous request at a time on the
// calling thread, with its own request headers, basic authentication, time-outs,
// progress events and a cancel that another thread may call.
#pragma once

#include "platform/rtl/SysUtils.h"

#include <QtCore/QBuffer>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class QIODevice;

namespace kx {

// Every failure of a request.
class QELHttpException : public Exception {
public:
    using Exception::Exception;
};

// A request ended by the client's own limits (the whole time, the answer's size): the server
// was reached, and trying again would meet the same limit.
class EHttpLimit : public QELHttpException {
public:
    using QELHttpException::QELHttpException;
};

class TQELHttp;

enum class TQELHttpWorkMode { wmRead, wmWrite };

// A transfer of AWorkCountMax bytes starts (-1 when the size is unknown).
using TQELHttpWorkBegin = std::function<void(TQELHttp* ASender, TQELHttpWorkMode AWorkMode, int64_t AWorkCountMax)>;
// AWorkCount bytes of the current transfer have moved so far.
using TQELHttpWork = std::function<void(TQELHttp* ASender, TQELHttpWorkMode AWorkMode, int64_t AWorkCount)>;

// Extra request headers by name. Names compare exactly; a header keeps its place
// when its value is replaced, so the lines come out in the order of first use.
class TQELHttpCustomHeaders {
public:
    void AddValue(const QString& Name, const QString& Value) { SetValue(Name, Value); }
    void SetValue(const QString& Name, const QString& Value);
    void RemoveValue(const QString& Name);
    // name + ":" + value + CR LF per header.
    QString GetHeader() const;
    int Count() const { return int(FHeaders.size()); }
    const QList<QPair<QString, QString>>& Items() const { return FHeaders; }

private:
    QList<QPair<QString, QString>> FHeaders;
};

class TQELHttpRequest {
public:
    const QString& Accept() const { return FAccept; }
    void SetAccept(const QString& v) { FAccept = v; }
    const QString& ContentType() const { return FContentType; }
    void SetContentType(const QString& v) { FContentType = v; }
    const QString& CharSet() const { return FCharSet; }
    void SetCharSet(const QString& v) { FCharSet = v; }
    // Created on first use.
    TQELHttpCustomHeaders* CustomHeaders();
    bool BasicAuthentication() const { return FBasicAuthentication; }
    void SetBasicAuthentication(bool v) { FBasicAuthentication = v; }
    const QString& UserName() const { return FUserName; }
    void SetUserName(const QString& v) { FUserName = v; }
    const QString& Password() const { return FPassword; }
    void SetPassword(const QString& v) { FPassword = v; }

    // The header lines of a request with the given body, each ended by CR LF:
    // Accept, Content-Type (with charset), the custom headers, Authorization.
    // A multipart form body sets ContentType to its own type first.
    QStringList HeaderLines(QIODevice* Body);

private:
    QString FAccept;
    QString FContentType;
    QString FCharSet;
    std::unique_ptr<TQELHttpCustomHeaders> FCustomHeaders;
    bool FBasicAuthentication = false;
    QString FUserName;
    QString FPassword;
};

// The last response. A request overwrites a value only when the server sends it.
class TQELHttpResponse {
public:
    int32_t ResponseCode() const { return FResponseCode; }
    int64_t ContentLength() const { return FContentLength; }
    // The final response's status line without its line break ("HTTP/1.1 404 Not Found").
    const QString& ResponseText() const { return FResponseText; }
    // The final response's Content-Type as sent ("text/html; charset=utf-8"); empty when
    // it named none.
    const QString& ContentType() const { return FContentType; }

private:
    friend class TQELHttp;
    int32_t FResponseCode = -1;
    QString FResponseText;
    QString FContentType;
    int64_t FContentLength = -1;
    bool FHeaderParsed = false;
};

// A multipart/form-data request body. The client sends it with its own content
// type (boundary included). Add every part before the request starts.
class TQELMultipartFormDataStream : public QBuffer {
public:
    TQELMultipartFormDataStream();
    void AddFormField(const QString& FieldName, const QString& Value);
    // The file's bytes as one part; raises EInOutError when it cannot be read.
    void AddFile(const QString& FieldName, const QString& FileName, const QString& ContentType);
    void AddBytes(const QString& FieldName, const QString& FileName, const QByteArray& Bytes,
                  const QString& ContentType);
    QString RequestContentType() const;
    const QString& Boundary() const { return FBoundary; }

private:
    void Rebuild();
    QString FBoundary;
    QByteArray FParts;
    QByteArray FData;
};

// The parts of a request address as the client uses them.
struct TQELHttpUrlParts {
    QString Protocol;
    QString Host;        // IPv6 addresses keep their brackets
    uint16_t Port = 80;
    QString ObjectName;  // path and query; empty when the address has none
    bool Secure = false;
};

class TQELHttp {
public:
    TQELHttp();
    ~TQELHttp();
    TQELHttp(const TQELHttp&) = delete;
    TQELHttp& operator=(const TQELHttp&) = delete;

    void Get(const QString& Url, QIODevice& Stream);
    // The body decoded as Windows-1252 (the original's ANSI code page).
    QString Get(const QString& Url);
    QString GetFromUTF8(const QString& Url);
    void Post(const QString& Url, QIODevice& RequestStream, QIODevice& ResponseStream);
    QString Post(const QString& Url, QIODevice& RequestStream);
    // A form post of "name=value" lines, encoded as application/x-www-form-urlencoded.
    void Post(const QString& Url, const QStringList& Parameters, QIODevice& ResponseStream);
    // A POST without body; the response body is dropped.
    void Post(const QString& Url);
    void Put(const QString& Url, QIODevice& RequestStream, QIODevice& ResponseStream);
    void Delete(const QString& Url, QIODevice& Stream);
    // A DELETE that carries a body (some REST services take the items to delete so).
    void Delete(const QString& Url, QIODevice& RequestStream, QIODevice& ResponseStream);

    // Cancels the running request; callable from any thread and from the
    // progress events. The client stays cancelled: make a new one afterwards.
    void Disconnect();

    TQELHttpRequest* Request() const { return FRequest.get(); }
    TQELHttpResponse* Response() const { return FResponse.get(); }
    int32_t ResponseCode() const { return FResponse->ResponseCode(); }
    // Forgets the last response's status, so that the next request's failure is not read
    // with an earlier answer's status.
    void ForgetResponse()
    {
        FResponse->FResponseCode = -1;
        FResponse->FResponseText.clear();
        FResponse->FContentType.clear();
    }

    uint32_t ConnectTimeout() const { return FConnectTimeout; }
    void SetConnectTimeout(uint32_t ms) { FConnectTimeout = ms; }
    uint32_t ReadTimeout() const { return FReadTimeout; }
    void SetReadTimeout(uint32_t ms) { FReadTimeout = ms; }
    // The whole request's time, however its bytes trickle in (0: no limit beyond the
    // stall time-out above); past it the request fails naming the host and the limit.
    uint32_t TotalTimeout() const { return FTotalTimeout; }
    void SetTotalTimeout(uint32_t ms) { FTotalTimeout = ms; }
    // The most bytes of an answer's body taken (0: no limit); a longer answer fails with a
    // message naming the host and the limit, after that many bytes reached the stream.
    int64_t MaxResponseBytes() const { return FMaxResponseBytes; }
    void SetMaxResponseBytes(int64_t Bytes) { FMaxResponseBytes = Bytes; }
    const QString& CustomUserAgent() const { return FCustomUserAgent; }
    void SetCustomUserAgent(const QString& v) { FCustomUserAgent = v; }
    void SetOnWork(TQELHttpWork f) { FOnWork = std::move(f); }
    void SetOnWorkBegin(TQELHttpWorkBegin f) { FOnWorkBegin = std::move(f); }

    // A PEM file of certificate authorities to trust instead of the system's
    // store (for private servers); empty: the system's store.
    const QString& CAFile() const { return FCAFile; }
    void SetCAFile(const QString& v) { FCAFile = v; }
    // For REST services that answer errors with a body of their own: a status outside
    // 2xx raises nothing, its body reaches the response stream and the caller reads
    // ResponseCode. Failures of the connection itself still raise.
    bool AnyStatusAnswers() const { return FAnyStatusAnswers; }
    void SetAnyStatusAnswers(bool v) { FAnyStatusAnswers = v; }

    // The proxy: by default libcurl's own choice (the desktop's proxy variables);
    // Direct goes without any; Fixed through "host:port". A proxy login, when a user
    // name is given, is sent to whichever proxy is used.
    enum class TProxyMode { pmDefault, pmDirect, pmFixed };
    void SetProxy(TProxyMode Mode, const QString& HostPort = QString())
    {
        FProxyMode = Mode;
        FProxyHostPort = HostPort;
    }
    TProxyMode ProxyMode() const { return FProxyMode; }
    const QString& ProxyHostPort() const { return FProxyHostPort; }
    void SetProxyLogin(const QString& UserName, const QString& Password)
    {
        FProxyUserName = UserName;
        FProxyPassword = Password;
    }

    static TQELHttpUrlParts AnalyseUrl(const QString& Url);
    // Names and values encoded for an application/x-www-form-urlencoded body.
    static QByteArray EncodeFormParameters(const QStringList& Parameters);
    // The address without a password in its user part, for messages and logs.
    static QString UrlForDisplay(const QString& Url);

private:
    struct TConnection;
    struct TTransfer;
    void DoRequest(const QString& Method, const QString& Url, QIODevice* RequestStream, QIODevice* ResponseStream);
    bool ConnectionIs(const TConnection* c);
    void ClearConnection(const TConnection* c);

    std::mutex FDisconnectLock;
    TConnection* FConnection = nullptr;
    TQELHttpWork FOnWork;
    TQELHttpWorkBegin FOnWorkBegin;
    uint32_t FConnectTimeout = 10000;
    uint32_t FReadTimeout = 30000;
    uint32_t FTotalTimeout = 0;
    int64_t FMaxResponseBytes = 0;
    int32_t FResponseCode = 0;
    std::unique_ptr<TQELHttpRequest> FRequest;
    std::unique_ptr<TQELHttpResponse> FResponse;
    std::atomic<bool> FCancelled{false};
    // Set while a fetch starts afresh at another origin after a redirect: its credential
    // headers stay at home.
    bool FWithoutCredentials = false;
    int FRedirectRestarts = 0;
    QString FCustomUserAgent = QStringLiteral("QEL");
    QString FCAFile;
    bool FAnyStatusAnswers = false;
    TProxyMode FProxyMode = TProxyMode::pmDefault;
    QString FProxyHostPort;
    QString FProxyUserName;
    QString FProxyPassword;
};

}  // namespace kx
