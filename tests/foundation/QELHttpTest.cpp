// The HTTP client against local servers on 127.0.0.1: request line and header
// bytes, authentication, form bodies, error texts, progress, time-outs, cancel,
// proxy and TLS.
#include "foundation/QELHttp.h"

#include "foundation/QELVerRegDm.h"
#include "tests/foundation/LocalHttpServer.h"
#include "tests/foundation/SettingsFixture.h"

#include <QtCore/QBuffer>
#include <QtCore/QProcess>
#include <QtCore/QElapsedTimer>

#include <atomic>
#include <cstdio>
#include <thread>

namespace kx::test {
namespace {

const char* const kProxyVars[] = {"http_proxy", "https_proxy", "all_proxy", "no_proxy",
                                  "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"};

// The proxy variables are cleared for the suite so that the local servers are
// reached directly; a test that sets them restores them.
class ProxyFreeEnvironment {
public:
    ProxyFreeEnvironment()
    {
        for (const char* v : kProxyVars) {
            FSaved.append({v, qgetenv(v), qEnvironmentVariableIsSet(v)});
            qunsetenv(v);
        }
    }
    ~ProxyFreeEnvironment()
    {
        for (const auto& s : FSaved) {
            if (s.Set)
                qputenv(s.Name, s.Value);
            else
                qunsetenv(s.Name);
        }
    }

private:
    struct Saved {
        const char* Name;
        QByteArray Value;
        bool Set;
    };
    QList<Saved> FSaved;
};

// The message of the QELHttpException that f raises ("" when none).
template <class F>
QString ErrorOf(F&& f)
{
    try {
        f();
    } catch (const QELHttpException& e) {
        return e.Message();
    }
    return QString();
}

// A transport failure reads as its sentence, then libcurl's own words and number.
::testing::AssertionResult IsCurlFailure(const QString& Msg, const QString& Sentence, int Code)
{
    const QString tail = QStringLiteral(" (curl error %1)").arg(Code);
    if (Msg.startsWith(Sentence + " ") && Msg.endsWith(tail) && Msg.size() > Sentence.size() + tail.size() + 2 &&
        !Msg.contains("WinInet"))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Msg.toStdString();
}

class HttpClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Env = new ProxyFreeEnvironment();
        Server = new LocalHttpServer();
    }
    static void TearDownTestSuite()
    {
        delete Server;
        Server = nullptr;
        delete Env;
        Env = nullptr;
    }
    void SetUp() override { ASSERT_NE(Server->Port(), 0); }

    // The request that the server saw last.
    static TRecordedRequest Last()
    {
        const auto all = Server->Requests();
        return all.isEmpty() ? TRecordedRequest{} : all.back();
    }

    static inline LocalHttpServer* Server = nullptr;
    static inline ProxyFreeEnvironment* Env = nullptr;
};

TEST(HttpUrlAnalysis, PortsObjectNamesAndTls)
{
    struct Case {
        const char* url;
        uint16_t port;
        bool secure;
        const char* object;
        const char* host;
    };
    const Case cases[] = {
        {"https://example.com/path?x=1", 443, true, "/path?x=1", "example.com"},
        {"HTTPS://example.com/a", 443, true, "/a", "example.com"},
        {"http://example.com:8080/a", 8080, false, "/a", "example.com"},
        {"http://example.com:abc/a", 80, false, "/a", "example.com"},
        {"https://example.com:xyz/a", 80, true, "/a", "example.com"},
        {"ftp://example.com/a", 80, false, "/a", "example.com"},
        {"http://user:pw@example.com:81/a", 81, false, "/a", "example.com"},
        {"http://[::1]:8081/v6", 8081, false, "/v6", "[::1]"},
        {"http://example.com", 80, false, "", "example.com"},
        {"example.com/a", 80, false, "", "example.com"},  // the host only at the very start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const TQELHttpUrlParts p = TQELHttp::AnalyseUrl(c.url);
        EXPECT_EQ(p.Port, c.port);
        EXPECT_EQ(p.Secure, c.secure);
        EXPECT_EQ(p.ObjectName, QString(c.object));
        EXPECT_EQ(p.Host, QString(c.host));
    }
    EXPECT_THROW(TQELHttp::AnalyseUrl("http://example.com:65536/a"), ERangeError);
    EXPECT_EQ(TQELHttp::AnalyseUrl("http://example.com:65535/a").Port, 65535);
}

TEST(HttpFormEncoding, NamesAndValuesStayWhole)
{
    struct Case {
        QStringList lines;
        const char* body;
    };
    const Case cases[] = {
        {{"a=1", "b=x y"}, "a=1&b=x%20y"},
        // "&", "=", "+" and an existing "%XX" belong to the value
        {{"q=a&b=c"}, "q=a%26b%3Dc"},
        {{"sum=1+1", "pct=%41"}, "sum=1%2B1&pct=%2541"},
        {{"path=/a?b#c"}, "path=%2Fa%3Fb%23c"},
        {{QString::fromUtf8("name=\xC3\xA4\xE2\x82\xAC"), "x*y=~._-"}, "name=%C3%A4%E2%82%AC&x%2Ay=~._-"},
        {{"flag", "empty="}, "flag=&empty="},
        {{}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.join('|').toStdString());
        EXPECT_EQ(TQELHttp::EncodeFormParameters(c.lines), QByteArray(c.body));
    }
}

TEST(HttpUrlDisplay, HidesPasswords)
{
    EXPECT_EQ(TQELHttp::UrlForDisplay("http://user:secret@host/x?y=1"), "http://user:***@host/x?y=1");
    EXPECT_EQ(TQELHttp::UrlForDisplay("https://host:8443/a@b"), "https://host:8443/a@b");
    EXPECT_EQ(TQELHttp::UrlForDisplay("http://user@host/"), "http://user@host/");
}

TEST_F(HttpClientTest, GetSendsRequestLineAndHeadersInOrder)
{
    TQELHttp http;
    http.Request()->SetAccept("text/xml");
    http.Request()->SetContentType("text/plain");
    http.Request()->SetCharSet("utf-8");
    http.Request()->CustomHeaders()->AddValue("X-One", "1");
    http.Request()->CustomHeaders()->AddValue("X-Two", "two");
    http.Request()->CustomHeaders()->SetValue("X-One", "uno");  // replaced in place
    http.Request()->CustomHeaders()->AddValue("X-Gone", "g");
    http.Request()->CustomHeaders()->RemoveValue("X-Gone");
    http.Request()->SetBasicAuthentication(true);
    http.Request()->SetUserName("user");
    http.Request()->SetPassword("pass");
    const QString body = http.Get(Server->Url("/echo?x=1"));

    const TRecordedRequest r = Last();
    EXPECT_EQ(r.RequestLine(), "GET /echo?x=1 HTTP/1.1");
    const QByteArray expected = "User-Agent: QEL\r\n"
                                "Accept: text/xml\r\n"
                                "Content-Type: text/plain; charset=utf-8\r\n"
                                "X-One:uno\r\n"
                                "X-Two:two\r\n"
                                "Authorization: Basic dXNlcjpwYXNz\r\n"
                                "Pragma: no-cache\r\n"
                                "\r\n";
    EXPECT_TRUE(r.Head.endsWith(expected)) << r.Head.toStdString();
    EXPECT_TRUE(r.Head.contains("\r\nHost: 127.0.0.1:")) << r.Head.toStdString();
    EXPECT_EQ(r.Head.count("Accept:"), 1);
    EXPECT_EQ(body.toLatin1(), r.Head);  // the echo returns what was sent
    EXPECT_EQ(http.ResponseCode(), 200);
    EXPECT_EQ(http.Response()->ContentLength(), r.Head.size());
    EXPECT_EQ(http.Request()->CustomHeaders()->GetHeader(), "X-One:uno\r\nX-Two:two\r\n");
}

TEST_F(HttpClientTest, DefaultHeadersAndEmptyPassword)
{
    TQELHttp http;
    http.Request()->SetBasicAuthentication(true);
    http.Request()->SetUserName(QString::fromUtf8("j\xC3\xBCrgen"));
    http.Request()->CustomHeaders()->AddValue("X-Empty", "");
    http.Get(Server->Url("/echo"));
    const QByteArray head = Last().Head;
    // libcurl's own Accept stands in for WinInet's accepted types "*/*".
    EXPECT_TRUE(head.contains("\r\nAccept: */*\r\n")) << head.toStdString();
    EXPECT_TRUE(head.contains("\r\nX-Empty:\r\n")) << head.toStdString();
    // UTF-8 of "jürgen:" with the colon and no password
    EXPECT_TRUE(head.contains("\r\nAuthorization: Basic " + QByteArray("j\xC3\xBCrgen:").toBase64() + "\r\n"))
        << head.toStdString();
    EXPECT_FALSE(head.contains("Content-Type"));
}

TEST_F(HttpClientTest, BasicAuthenticationAcceptedAndRefused)
{
    TQELHttp http;
    http.Request()->SetBasicAuthentication(true);
    http.Request()->SetUserName("anna");
    http.Request()->SetPassword("s3cret:x");
    EXPECT_EQ(http.Get(Server->Url("/auth?user=anna&pass=s3cret:x")), "welcome");

    http.Request()->SetPassword("wrong");
    const QString msg = ErrorOf([&] { http.Get(Server->Url("/auth?user=anna&pass=s3cret:x")); });
    EXPECT_EQ(msg, "The username/password combination was not accepted by the server.\r\n\r\n"
                   "HTTP GET request returned error code 401.");
    EXPECT_FALSE(msg.contains("wrong"));
    EXPECT_EQ(http.ResponseCode(), 401);
}

TEST_F(HttpClientTest, GetStatusErrorTexts)
{
    struct Case {
        int status;
        const char* message;
    };
    const Case cases[] = {
        {404, "The requested resource was not found on the server.\r\n\r\nHTTP GET request returned error code 404."},
        {500, "HTTP GET request returned error code 500."},
        {302, "HTTP GET request returned error code 302."},  // a redirect without Location is an answer
        {199, "HTTP GET request returned error code 199."},
        {300, "HTTP GET request returned error code 300."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        TQELHttp http;
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        EXPECT_EQ(ErrorOf([&] { http.Get(Server->Url(QStringLiteral("/status/%1").arg(c.status)), sink); }),
                  QString(c.message));
        EXPECT_EQ(http.ResponseCode(), c.status);
        EXPECT_EQ(sink.size(), 0);  // an error page is not delivered as the body
    }
    TQELHttp http;
    EXPECT_EQ(http.Get(Server->Url("/status/204")), "");
    EXPECT_EQ(http.ResponseCode(), 204);
}

TEST_F(HttpClientTest, PostPutDeleteBodiesAndStatuses)
{
    TQELHttp http;
    QByteArray payload = "payload \x01\x02 bytes";
    QBuffer request(&payload);
    request.open(QIODevice::ReadOnly);
    http.Request()->SetContentType("application/octet-stream");
    const QString answer = http.Post(Server->Url("/echo"), request);
    TRecordedRequest r = Last();
    EXPECT_EQ(r.RequestLine(), "POST /echo HTTP/1.1");
    EXPECT_EQ(r.Body, payload);
    EXPECT_TRUE(r.Head.contains("\r\nContent-Length: 16\r\n")) << r.Head.toStdString();
    EXPECT_TRUE(r.Head.contains("\r\nContent-Type: application/octet-stream\r\n"));
    EXPECT_FALSE(r.Head.contains("Expect:"));
    EXPECT_TRUE(answer.endsWith(QString::fromLatin1(payload)));

    request.seek(0);
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    EXPECT_NO_THROW(http.Post(Server->Url("/status/201"), request, sink));
    EXPECT_EQ(http.ResponseCode(), 201);

    request.seek(0);
    EXPECT_EQ(ErrorOf([&] { http.Post(Server->Url("/status/400"), request, sink); }),
              "HTTP POST request returned errorcode: 400");

    request.seek(0);
    EXPECT_EQ(ErrorOf([&] { http.Put(Server->Url("/status/500"), request, sink); }),
              "HTTP PUT request returned errorcode: 500");
    request.seek(0);
    http.Put(Server->Url("/echo"), request, sink);
    r = Last();
    EXPECT_EQ(r.RequestLine(), "PUT /echo HTTP/1.1");
    EXPECT_EQ(r.Body, payload);

    QBuffer deleted;
    deleted.open(QIODevice::WriteOnly);
    http.Delete(Server->Url("/echo?id=7"), deleted);
    r = Last();
    EXPECT_EQ(r.RequestLine(), "DELETE /echo?id=7 HTTP/1.1");
    EXPECT_TRUE(r.Head.contains("\r\nContent-Length: 0\r\n"));
    EXPECT_TRUE(deleted.data().startsWith("DELETE /echo?id=7 HTTP/1.1\r\n"));
    EXPECT_EQ(ErrorOf([&] { http.Delete(Server->Url("/status/404"), deleted); }),
              "HTTP DELETE request returned errorcode: 404");

    EXPECT_NO_THROW(http.Post(Server->Url("/echo")));
    EXPECT_EQ(Last().RequestLine(), "POST /echo HTTP/1.1");
    EXPECT_TRUE(Last().Body.isEmpty());
}

TEST_F(HttpClientTest, AnyStatusAnswersKeepsTheErrorBodyAndItsStatusLine)
{
    TQELHttp http;
    http.SetAnyStatusAnswers(true);
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    http.Get(Server->Url("/status/404"), sink);
    EXPECT_EQ(http.ResponseCode(), 404);
    EXPECT_EQ(sink.data(), "status 404");
    EXPECT_EQ(http.Response()->ResponseText(), "HTTP/1.1 404 Not Found");
    // A DELETE with a body carries it.
    QByteArray payload = "{\"ids\":[7]}";
    QBuffer request(&payload);
    request.open(QIODevice::ReadOnly);
    QBuffer answer;
    answer.open(QIODevice::WriteOnly);
    http.Delete(Server->Url("/echo"), request, answer);
    EXPECT_EQ(Last().RequestLine(), "DELETE /echo HTTP/1.1");
    EXPECT_EQ(Last().Body, payload);
    // The connection itself failing still raises.
    EXPECT_THROW(http.Get(QStringLiteral("http://127.0.0.1:1/"), sink), QELHttpException);
}

TEST_F(HttpClientTest, FormPostKeepsFieldsWhole)
{
    TQELHttp http;
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    http.Post(Server->Url("/echo"), QStringList{"a=1", "b=x y", "c=Tom & Jerry=1+1"}, sink);
    const TRecordedRequest r = Last();
    EXPECT_EQ(r.Body, "a=1&b=x%20y&c=Tom%20%26%20Jerry%3D1%2B1");
    EXPECT_TRUE(r.Head.contains("\r\nContent-Type: application/x-www-form-urlencoded\r\n")) << r.Head.toStdString();
    EXPECT_EQ(http.Request()->ContentType(), "application/x-www-form-urlencoded");  // stays on the client
}

TEST_F(HttpClientTest, MultipartBodySetsItsContentType)
{
    TQELHttp http;
    http.Request()->SetContentType("text/plain");
    TQELMultipartFormDataStream form;
    form.AddFormField("title", "Plant A");
    form.AddBytes("file", "data.csv", "1;2\r\n", "text/csv");
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    http.Post(Server->Url("/echo"), form, sink);
    const TRecordedRequest r = Last();
    EXPECT_TRUE(r.Head.contains("\r\nContent-Type: multipart/form-data; boundary=" + form.Boundary().toLatin1() + "\r\n"));
    EXPECT_EQ(http.Request()->ContentType(), form.RequestContentType());
    const QByteArray b = "--" + form.Boundary().toLatin1();
    EXPECT_EQ(r.Body, b + "\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\nPlant A\r\n" + b
                          + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"data.csv\"\r\n"
                            "Content-Type: text/csv\r\n\r\n1;2\r\n\r\n"
                          + b + "--\r\n");
}

TEST_F(HttpClientTest, ProgressInBlocksBothWays)
{
    struct Event {
        bool begin;
        TQELHttpWorkMode mode;
        int64_t count;
    };
    QList<Event> events;
    TQELHttp http;
    http.SetOnWorkBegin([&](TQELHttp* s, TQELHttpWorkMode m, int64_t n) {
        EXPECT_EQ(s, &http);
        events.append({true, m, n});
    });
    http.SetOnWork([&](TQELHttp*, TQELHttpWorkMode m, int64_t n) { events.append({false, m, n}); });

    QByteArray payload(3000, 'p');
    QBuffer request(&payload);
    request.open(QIODevice::ReadOnly);
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    http.Post(Server->Url("/big?size=5000"), request, sink);
    EXPECT_EQ(sink.size(), 5000);

    ASSERT_GE(events.size(), 5);
    // Upload: announced size, then one event per 1 KiB block.
    EXPECT_TRUE(events[0].begin && events[0].mode == TQELHttpWorkMode::wmWrite && events[0].count == 3000);
    EXPECT_EQ(events[1].count, 1024);
    EXPECT_EQ(events[2].count, 2048);
    EXPECT_EQ(events[3].count, 3000);
    EXPECT_TRUE(events[4].begin && events[4].mode == TQELHttpWorkMode::wmRead && events[4].count == 5000);
    int64_t last = 0;
    for (qsizetype i = 5; i < events.size(); ++i) {
        EXPECT_FALSE(events[i].begin);
        EXPECT_EQ(events[i].mode, TQELHttpWorkMode::wmRead);
        EXPECT_GT(events[i].count, last);
        EXPECT_LE(events[i].count - last, 1024);
        last = events[i].count;
    }
    EXPECT_EQ(last, 5000);
    EXPECT_GE(events.size() - 5, 5);
}

TEST_F(HttpClientTest, ResponseWithoutLengthDownloadsFully)
{
    int64_t announced = 0;
    auto onBegin = [&](TQELHttp*, TQELHttpWorkMode, int64_t n) { announced = n; };
    {
        TQELHttp http;
        http.SetOnWorkBegin(onBegin);
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        http.Get(Server->Url("/big?size=3000&nolength=1"), sink);
        EXPECT_EQ(sink.size(), 3000);
        EXPECT_EQ(announced, -1);
        EXPECT_EQ(http.Response()->ContentLength(), -1);
    }
    TQELHttp http;
    http.SetOnWorkBegin(onBegin);
    http.Get(Server->Url("/status/200"));
    EXPECT_EQ(http.Response()->ContentLength(), 10);
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    http.Get(Server->Url("/big?size=2500&nolength=1"), sink);
    EXPECT_EQ(sink.size(), 2500);
    EXPECT_EQ(announced, 10);  // the previous response's length stays
}

// An answer whose connection ends inside its head is no answer, also where an empty body
// would be one: what came after the status line never arrived.
TEST_F(HttpClientTest, AnAnswerCutInsideItsHeadFails)
{
    for (const char* method : {"GET", "POST"}) {
        SCOPED_TRACE(method);
        TQELHttp http;
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        try {
            if (QByteArray(method) == "GET") {
                http.Get(Server->Url("/cuthead"), sink);
            } else {
                QByteArray sent = "{}";
                QBuffer body(&sent);
                body.open(QIODevice::ReadOnly);
                http.Post(Server->Url("/cuthead"), body, sink);
            }
            ADD_FAILURE() << "a cut head passed as an answer";
        } catch (const QELHttpException& e) {
            EXPECT_TRUE(e.Message().contains("The answer's head was cut off after \"HTTP/1.1 200 OK\""))
                << e.Message().toStdString();
        }
        EXPECT_EQ(sink.size(), 0);
    }
}

TEST_F(HttpClientTest, RedirectsAreFollowed)
{
    TQELHttp http;
    const QString body = http.Get(Server->Url("/redirect?to=/echo%3Fhop%3D1"));
    EXPECT_TRUE(body.startsWith("GET /echo?hop=1 HTTP/1.1\r\n")) << body.toStdString();
    EXPECT_EQ(http.ResponseCode(), 200);
}

TEST_F(HttpClientTest, ATricklingAnswerEndsAtTheTimeLimitAndALongOneAtTheSizeLimit)
{
    // A block every 200 ms never trips the stall time-out, but the whole has its limit.
    TQELHttp slow;
    slow.SetTotalTimeout(700);
    QElapsedTimer t;
    t.start();
    const QString late = ErrorOf([&] { slow.Get(Server->Url("/big?size=20480&pause=200")); });
    EXPECT_EQ(late, "127.0.0.1 did not finish its answer within the time limit of 0.7 s.");
    EXPECT_LT(t.elapsed(), 3000);

    TQELHttp capped;
    capped.SetMaxResponseBytes(4096);
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    const QString big = ErrorOf([&] { capped.Get(Server->Url("/big?size=100000&nolength=1"), sink); });
    EXPECT_EQ(big, "The answer of 127.0.0.1 is larger than the limit of 0.003906 MB; it was broken off.");
    EXPECT_LE(sink.size(), 4096);
    // Up to the limit is taken.
    QBuffer whole;
    whole.open(QIODevice::WriteOnly);
    capped.Get(Server->Url("/big?size=4096"), whole);
    EXPECT_EQ(whole.size(), 4096);
}

TEST_F(HttpClientTest, ARedirectLoopSaysTooManyRedirectsWithTheHost)
{
    TQELHttp http;
    const QString msg = ErrorOf([&] { http.Get(Server->Url("/loop")); });
    EXPECT_TRUE(msg.startsWith("Too many redirects")) << msg.toStdString();
    EXPECT_TRUE(msg.contains("127.0.0.1")) << msg.toStdString();
    EXPECT_FALSE(msg.contains("error code 302")) << msg.toStdString();
}

TEST_F(HttpClientTest, CredentialsStayWithTheirOriginAcrossRedirects)
{
    const QString elsewhere = QStringLiteral("http://localhost:%1/echo?hop=2").arg(Server->Port());
    struct Case {
        QString Name;
        QString Path;
        bool TokenArrives;
    };
    for (const Case& c : {Case{"same origin", "/redirect?to=/echo%3Fhop%3D1", true},
                          Case{"another host", "/redirect?to=" + QUrl::toPercentEncoding(elsewhere), false}}) {
        const qsizetype before = Server->Requests().size();
        TQELHttp http;
        http.Request()->CustomHeaders()->SetValue("X-Auth", "0f0e0d0c-token");
        http.Request()->SetBasicAuthentication(true);
        http.Request()->SetUserName("api");
        http.Request()->SetPassword("pw");
        const QString body = http.Get(Server->Url(c.Path));
        EXPECT_EQ(http.ResponseCode(), 200) << c.Name.toStdString();
        EXPECT_TRUE(body.startsWith("GET /echo?hop=")) << body.toStdString();
        EXPECT_EQ(body.contains("X-Auth"), c.TokenArrives) << c.Name.toStdString() << "\n" << body.toStdString();
        EXPECT_EQ(body.contains("Authorization"), c.TokenArrives) << c.Name.toStdString();
        EXPECT_TRUE(Server->Requests().at(before).Head.contains("0f0e0d0c-token")) << "the API host gets it";
    }
    // Without credentials a redirect to another host is followed as before.
    TQELHttp plain;
    EXPECT_TRUE(plain.Get(Server->Url("/redirect?to=" + QUrl::toPercentEncoding(elsewhere))).startsWith("GET /echo"));
    // A body is not sent on to another host.
    TQELHttp post;
    post.Request()->CustomHeaders()->SetValue("X-Auth", "0f0e0d0c-token");
    const QString msg = ErrorOf([&] { post.Post(Server->Url("/redirect?to=" + QUrl::toPercentEncoding(elsewhere))); });
    EXPECT_TRUE(msg.contains("on another host: the request is not sent there")) << msg.toStdString();
}

TEST_F(HttpClientTest, ARedirectFromHttpsToHttpIsRefused)
{
    const TTestCertificate cert = MakeTestCertificate();
    LocalHttpServer tls(&cert);
    const qsizetype before = Server->Requests().size();
    TQELHttp http;
    http.SetCAFile(cert.CertFile);
    EXPECT_TRUE(http.Get(tls.Url("/echo")).startsWith("GET /echo")) << "the HTTPS server answers";
    const QString msg =
        ErrorOf([&] { http.Get(tls.Url("/redirect?to=" + QUrl::toPercentEncoding(Server->Url("/echo?plain=1")))); });
    EXPECT_TRUE(msg.contains("a redirect from https to http is refused")) << msg.toStdString();
    EXPECT_EQ(Server->Requests().size(), before) << "nothing went out in clear";
}

TEST_F(HttpClientTest, DisconnectFromAnotherThreadCancelsDownload)
{
    TQELHttp http;
    std::atomic<int> blocks{0};
    http.SetOnWork([&](TQELHttp*, TQELHttpWorkMode, int64_t) { ++blocks; });
    std::thread watchdog([&] {
        for (int i = 0; i < test::WaitLimitMs / 10 && blocks == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        http.Disconnect();
    });
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    // 1000 blocks 60 ms apart would take a minute; the cancelled download
    // ends short of them.
    const QString msg = ErrorOf([&] { http.Get(Server->Url("/big?size=1024000&pause=60"), sink); });
    watchdog.join();
    EXPECT_EQ(msg, "HTTP Request was cancelled");
    EXPECT_LT(sink.size(), 1024000);

    // The client stays cancelled: the next request ends after its first block.
    blocks = 0;
    QBuffer again;
    again.open(QIODevice::WriteOnly);
    EXPECT_EQ(ErrorOf([&] { http.Get(Server->Url("/big?size=5000"), again); }), "HTTP Request was cancelled");
    EXPECT_EQ(blocks, 1);
}

TEST_F(HttpClientTest, DisconnectBeforeAnyAnswerIsNoResponse)
{
    TQELHttp http;
    // The server would answer after a minute: the error shows that the
    // disconnection, not the answer, ended the request. Disconnected once the
    // server has the request, so the request is surely under way.
    const QString url = Server->Url(QStringLiteral("/slow?ms=%1&tag=disconnect").arg(test::WaitLimitMs));
    const auto arrived = [&] {
        for (const auto& r : Server->Requests())
            if (r.RequestLine().contains("&tag=disconnect "))
                return true;
        return false;
    };
    std::thread watchdog([&] {
        for (int i = 0; i < test::WaitLimitMs / 10 && !arrived(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        http.Disconnect();
    });
    const QString msg = ErrorOf([&] { http.Get(url); });
    watchdog.join();
    EXPECT_EQ(msg, "No response from " + url + " in a timely manner.");
}

TEST_F(HttpClientTest, DisconnectFromProgressHandlerDuringUpload)
{
    TQELHttp http;
    http.SetOnWork([&](TQELHttp* s, TQELHttpWorkMode m, int64_t n) {
        if (m == TQELHttpWorkMode::wmWrite && n >= 2048)
            s->Disconnect();
    });
    QByteArray payload(10000, 'u');
    QBuffer request(&payload);
    request.open(QIODevice::ReadOnly);
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    EXPECT_EQ(ErrorOf([&] { http.Put(Server->Url("/echo"), request, sink); }), "HTTP Request was cancelled");
    EXPECT_EQ(request.pos(), 2048);
}

// The server's silences last a minute, far beyond the 300 ms time-outs: the
// time-out errors (code 28) show that the client's time-out ended each request,
// and a request that waited for the server would end otherwise.
TEST_F(HttpClientTest, TimeOutsAndConnectionFailures)
{
    const int silenceMs = test::WaitLimitMs;
    QElapsedTimer clock;
    {
        // The server takes the request and stays silent.
        TQELHttp http;
        http.SetReadTimeout(300);
        clock.start();
        EXPECT_EQ(ErrorOf([&] { http.Get(Server->Url("/slow?ms=" + QString::number(silenceMs))); }),
                  "The connection was established but the server then did not respond in a timely manner.\r\n\r\n"
                  "HTTP GET request returned error code -1. 127.0.0.1 sent nothing for 0.3 s.");
        EXPECT_GE(clock.elapsed(), 250);
    }
    {
        // The body stops after ten bytes.
        TQELHttp http;
        http.SetReadTimeout(300);
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        const QString msg = ErrorOf([&] { http.Get(Server->Url("/stall?size=100&sec=" + QString::number(silenceMs / 1000)), sink); });
        EXPECT_TRUE(IsCurlFailure(msg, "Receiving data from the server failed.", 28));
        EXPECT_TRUE(msg.contains("127.0.0.1 sent nothing for 0.3 s.")) << msg.toStdString();
        EXPECT_EQ(sink.data(), "0123456789");
    }
    {
        // A TLS handshake that never gets an answer belongs to the connect phase.
        TQELHttp http;
        http.SetConnectTimeout(300);
        const QString msg =
            ErrorOf([&] { http.Get(QStringLiteral("https://127.0.0.1:%1/x").arg(Server->SilentPort())); });
        EXPECT_TRUE(IsCurlFailure(msg, "Could not connect to the server.", 28));
    }
    {
        // Nobody listens on port 1.
        TQELHttp http;
        EXPECT_TRUE(IsCurlFailure(ErrorOf([&] { http.Get("http://127.0.0.1:1/x"); }), "Could not connect to the server.", 7));
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        QByteArray b = "x";
        QBuffer request(&b);
        request.open(QIODevice::ReadOnly);
        EXPECT_TRUE(IsCurlFailure(ErrorOf([&] { http.Post("http://127.0.0.1:1/x", request, sink); }),
                                  "The request could not be sent.", 7));
        EXPECT_EQ(http.ResponseCode(), -1);
    }
}

TEST_F(HttpClientTest, HeaderLineBreaksAreRefused)
{
    const auto before = Server->Requests().size();
    TQELHttp http;
    http.Request()->CustomHeaders()->AddValue("X-Bad", "a\r\nInjected: 1");
    EXPECT_EQ(ErrorOf([&] { http.Get(Server->Url("/echo")); }), "Invalid line break in an HTTP request header");
    EXPECT_EQ(Server->Requests().size(), before);
}

TEST_F(HttpClientTest, SystemProxyFromEnvironment)
{
    // The local server stands in for the proxy: it sees the absolute address.
    qputenv("http_proxy", QStringLiteral("http://127.0.0.1:%1").arg(Server->Port()).toLatin1());
    TQELHttp http;
    const QString body = http.Get("http://proxied.invalid/echo?via=proxy");
    EXPECT_TRUE(body.startsWith("GET http://proxied.invalid/echo?via=proxy HTTP/1.1\r\n")) << body.toStdString();

    // no_proxy bypasses it.
    qputenv("no_proxy", "127.0.0.1");
    const QString direct = http.Get(Server->Url("/echo"));
    EXPECT_TRUE(direct.startsWith("GET /echo HTTP/1.1\r\n")) << direct.toStdString();
    qunsetenv("http_proxy");
    qunsetenv("no_proxy");
}

TEST(HttpsClient, TrustedCertificateOnlyThroughCaFile)
{
    ProxyFreeEnvironment direct;
    const TTestCertificate cert = MakeTestCertificate();
    LocalHttpsServer server(cert);
    {
        TQELHttp http;
        http.SetCAFile(cert.CertFile);
        const QString page = http.Get(server.Url("/"));
        EXPECT_TRUE(page.contains("s_server")) << page.toStdString();
        EXPECT_EQ(http.ResponseCode(), 200);
    }
    {
        // Not in the system's store: refused.
        TQELHttp http;
        const QString msg = ErrorOf([&] { http.Get(server.Url("/")); });
        EXPECT_TRUE(IsCurlFailure(msg, "Could not connect to the server.", 60));
    }
}

TEST(HttpsClient, HostNameMustMatchCertificate)
{
    ProxyFreeEnvironment direct;
    const TTestCertificate cert = MakeTestCertificate("DNS:other.invalid");
    LocalHttpsServer server(cert);
    TQELHttp http;
    http.SetCAFile(cert.CertFile);
    const QString msg = ErrorOf([&] { http.Get(server.Url("/")); });
    EXPECT_TRUE(IsCurlFailure(msg, "Could not connect to the server.", 60));
}

// The child's side of the test below: our client asks the server at args[0] with the CA
// file args[1] and says what became of it.
KX_TEST_CHILD(httpOldTls)
{
    TQELHttp http;
    http.SetCAFile(args.value(1));
    const QString msg = ErrorOf([&] { http.Get(args.value(0)); });
    std::printf("%s\n", msg.isEmpty() ? "ACCEPTED" : qPrintable("REFUSED: " + msg));
    return msg.isEmpty() ? 1 : 0;
}

// Debian's OpenSSL refuses TLS 1.1 by its own security level; on a machine whose policy still
// allows it, only the client's floor stands in the way. The check runs in a child of this test
// program whose OpenSSL configuration lowers the level, against a server that offers TLS 1.1 only.
TEST(HttpsClient, ATls11ServerIsRefusedWhereTheMachineWouldAllowIt)
{
    ProxyFreeEnvironment direct;
    const TTestCertificate cert = MakeTestCertificate();
    LocalHttpsServer server(cert, {"-tls1_1", "-cipher", "DEFAULT@SECLEVEL=0"});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("OPENSSL_CONF", LowTlsPolicyOpenSslConf());
    // An outside client under that configuration gets the page: the machine allows TLS 1.1.
    QProcess curl;
    curl.setProcessEnvironment(env);
    curl.start("curl", {"-s", "-o", "/dev/null", "-w", "%{http_code}", "--cacert", cert.CertFile, server.Url("/")});
    ASSERT_TRUE(curl.waitForFinished(WaitLimitMs));
    ASSERT_EQ(curl.readAllStandardOutput(), "200") << "the machine's TLS policy was not lowered";

    std::unique_ptr<QProcess> child(StartChild("httpOldTls", {server.Url("/"), cert.CertFile}, env));
    ASSERT_TRUE(ChildSucceeded(*child)) << "a TLS 1.1 server was accepted";
    EXPECT_TRUE(child->readAll().contains("REFUSED: Could not connect to the server."));
}

class HttpsRevocationSetting : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        SetQELVerReg(Reg.get());
    }
    void TearDown() override { SetQELVerReg(nullptr); }
};

TEST_F(HttpsRevocationSetting, CreatedFalseAndStrictWhenTrue)
{
    ProxyFreeEnvironment direct;
    const TTestCertificate cert = MakeTestCertificate();
    LocalHttpsServer server(cert);
    TQELHttp http;
    http.SetCAFile(cert.CertFile);
    EXPECT_TRUE(http.Get(server.Url("/")).contains("s_server"));
    const auto raw = Raw("qelhttp", "CheckCertificateRevokation");
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(raw->DataType, TRegDataType::rdInteger);
    EXPECT_EQ(raw->Number, 0);

    // TRUE demands a revocation answer, which the test server does not give.
    Reg->AXWriteBoolean("qelhttp", "CheckCertificateRevokation", true);
    TQELHttp strict;
    strict.SetCAFile(cert.CertFile);
    const QString msg = ErrorOf([&] { strict.Get(server.Url("/")); });
    EXPECT_TRUE(IsCurlFailure(msg, "Could not connect to the server.", 91));
}

}  // namespace
}  // namespace kx::test
