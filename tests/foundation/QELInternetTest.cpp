// The connectivity check with its re-check thread, and the file download,
// against the local test server.
#include "foundation/QELInternet.h"

#include "foundation/QELFileLock.h"
#include "foundation/QELFileUtils.h"
#include "foundation/QELVerRegDm.h"
#include "tests/foundation/LocalHttpServer.h"
#include "tests/foundation/SettingsFixture.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

#include <sys/stat.h>

#include <map>
#include <cstdio>
#include <mutex>

namespace kx::test {
namespace {

// Settings of section "aerolux" behind the settings-read hook; the re-check
// thread reads them too.
class HookSettings {
public:
    void Set(const QString& ident, const QString& value)
    {
        std::lock_guard<std::mutex> l(FLock);
        FValues[ident] = value;
    }
    std::optional<QString> Get(const QString& ident)
    {
        std::lock_guard<std::mutex> l(FLock);
        auto it = FValues.find(ident);
        return it == FValues.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    int Reads(const QString& ident)
    {
        std::lock_guard<std::mutex> l(FLock);
        return FReads[ident];
    }
    QString Read(const QString& section, const QString& ident, const QString& dflt, bool create)
    {
        std::lock_guard<std::mutex> l(FLock);
        EXPECT_EQ(section, "aerolux");
        ++FReads[ident];
        auto it = FValues.find(ident);
        if (it != FValues.end())
            return it->second;
        if (create)
            FValues[ident] = dflt;
        return dflt;
    }

private:
    std::mutex FLock;
    std::map<QString, QString> FValues;
    std::map<QString, int> FReads;
};

class ConnectivityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* v : {"http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY"})
            qunsetenv(v);
        ASSERT_NE(Server.Port(), 0);
        ResetConnectivityCheck();
        SetAXReadStringHook([this](const QString& s, const QString& i, const QString& d, bool c) {
            return Settings.Read(s, i, d, c);
        });
        SetConnectedStateProbe([this] { return SystemUp.load(); });
        Settings.Set("IsConnectedToInternetURL", Server.Url("/page"));
    }
    void TearDown() override
    {
        FinalizeConnectivityCheck();
        ResetConnectivityCheck();
        SetConnectedStateProbe({});
        SetAXReadStringHook({});
    }
    qsizetype PageRequests() const
    {
        qsizetype n = 0;
        for (const auto& r : Server.Requests())
            n += r.RequestLine().startsWith("GET /page ") ? 1 : 0;
        return n;
    }
    static bool WaitFor(const std::function<bool()>& done, int timeoutMs = WaitLimitMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < timeoutMs)
            QThread::msleep(20);
        return done();
    }

    LocalHttpServer Server;
    HookSettings Settings;
    std::atomic<bool> SystemUp{true};
};

TEST_F(ConnectivityTest, TestPageWithBuiltInDigestCounts)
{
    // The page we publish matches the built-in digest.
    QFile page(kx::test::DataFile(QStringLiteral("onlineTest.xml")));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_EQ(QCryptographicHash::hash(page.readAll(), QCryptographicHash::Md5).toHex(),
              DefaultOnlineTestCheckSum().toLatin1());

    EXPECT_TRUE(IsConnectedToInternet());
    EXPECT_EQ(PageRequests(), 1);
    EXPECT_FALSE(ConnectivityRecheckRunning());
    // The defaults were created; the page stays in the temporary folder.
    EXPECT_EQ(Settings.Get("IsConnectedToInternetForceOnline"), "FALSE");
    EXPECT_EQ(Settings.Get("CheckSumOnlineTest"), DefaultOnlineTestCheckSum());
    EXPECT_TRUE(QFile::exists(GetTempDirectory() + "onlineTest.xml"));
    EXPECT_TRUE(Server.Requests().back().Head.contains("\r\nPragma: no-cache\r\n"));
}

TEST_F(ConnectivityTest, ForceOnlineOnlyWhenExactlyTRUE)
{
    SystemUp = false;
    Settings.Set("IsConnectedToInternetForceOnline", "TRUE");
    EXPECT_TRUE(CheckConnectedToInternet());
    EXPECT_TRUE(IsConnectedToInternet());
    EXPECT_EQ(PageRequests(), 0);
    for (const char* v : {"true", "True"}) {
        SCOPED_TRACE(v);
        Settings.Set("IsConnectedToInternetForceOnline", v);
        EXPECT_FALSE(CheckConnectedToInternet());
    }
}

TEST_F(ConnectivityTest, NoSystemConnectionMakesNoDownload)
{
    SystemUp = false;
    EXPECT_FALSE(IsConnectedToInternet());
    EXPECT_EQ(PageRequests(), 0);
    EXPECT_TRUE(ConnectivityRecheckRunning());
}

TEST_F(ConnectivityTest, CaptivePortalFailsUntilRecheckSucceeds)
{
    Settings.Set("IsConnectedToInternetCheckInterval", "1");
    Settings.Set("IsConnectedToInternetURL", Server.Url("/echo"));  // loads, but another digest
    EXPECT_FALSE(IsConnectedToInternet());
    EXPECT_TRUE(ConnectivityRecheckRunning());

    // Remembered: answered without a new check.
    const int forceReads = Settings.Reads("IsConnectedToInternetForceOnline");
    const qsizetype requests = Server.Requests().size();
    EXPECT_FALSE(IsConnectedToInternet());
    EXPECT_EQ(Settings.Reads("IsConnectedToInternetForceOnline"), forceReads);
    EXPECT_LE(Server.Requests().size(), requests + 1);  // at most the thread's own re-check

    // The real page comes back: the thread's check succeeds, the next
    // question checks again and frees the finished thread.
    Settings.Set("IsConnectedToInternetURL", Server.Url("/page"));
    ASSERT_TRUE(WaitFor([&] { return PageRequests() >= 1; }));
    ASSERT_TRUE(WaitFor([] { return IsConnectedToInternet(); }));
    EXPECT_FALSE(ConnectivityRecheckRunning());
}

TEST_F(ConnectivityTest, NonNumericIntervalWaitsTenSecondsAndFinalisingIsQuick)
{
    SystemUp = false;
    Settings.Set("IsConnectedToInternetCheckInterval", "abc");
    QElapsedTimer sinceStart;  // started before the re-check thread's pause
    sinceStart.start();
    EXPECT_FALSE(IsConnectedToInternet());
    // With a 10 s pause nothing is re-checked sooner.
    const int before = Settings.Reads("IsConnectedToInternetForceOnline");
    QThread::msleep(2000);
    const bool rechecked = Settings.Reads("IsConnectedToInternetForceOnline") != before;
    EXPECT_TRUE(!rechecked || sinceStart.elapsed() >= 10000);

    // Finalising cuts the pause short: a thread waiting out its pause would
    // end more than 10 s after the start.
    FinalizeConnectivityCheck();
    EXPECT_LT(sinceStart.elapsed(), 10000);
    EXPECT_FALSE(ConnectivityRecheckRunning());
}

TEST_F(ConnectivityTest, IntervalIsNotCreated)
{
    SystemUp = false;
    EXPECT_FALSE(IsConnectedToInternet());
    ASSERT_TRUE(WaitFor([&] { return Settings.Reads("IsConnectedToInternetCheckInterval") >= 1; }));
    EXPECT_FALSE(Settings.Get("IsConnectedToInternetCheckInterval").has_value());
}

class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* v : {"http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY"})
            qunsetenv(v);
        ASSERT_NE(Server.Port(), 0);
        Target = NewTempFolder("dl") + "/file.bin";
    }
    LocalHttpServer Server;
    QString Target;
};

TEST_F(DownloadTest, StoresBodyWithProgress)
{
    QList<QPair<double, int64_t>> calls;
    const TDownloadProgressEvent progress = [&](double pos, int64_t size, bool&) { calls.append({pos, size}); };
    ASSERT_TRUE(DownloadFile(Server.Url("/big?size=5000"), Target, progress));
    QFile f(Target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(5000, 'x'));
    ASSERT_FALSE(calls.isEmpty());
    double last = 0;
    for (const auto& c : calls) {
        EXPECT_GT(c.first, last);
        EXPECT_LE(c.first - last, 1024.0);
        EXPECT_EQ(c.second, 5000);
        last = c.first;
    }
    EXPECT_EQ(last, 5000.0);

    // Without a length the expected total is 0.
    calls.clear();
    ASSERT_TRUE(DownloadFile(Server.Url("/big?size=1500&nolength=1"), Target, progress));
    EXPECT_EQ(QFileInfo(Target).size(), 1500);
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_EQ(calls.back().second, 0);
}

TEST_F(DownloadTest, OnlySuccessfulAnswersCount)
{
    // An old file of that name never survives a download.
    for (const char* path : {"/status/404", "/status/500", "/status/401"}) {
        SCOPED_TRACE(path);
        QFile old(Target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        EXPECT_FALSE(DownloadFile(Server.Url(path), Target));
        EXPECT_FALSE(QFile::exists(Target));
    }
    // An empty successful body gives an empty file.
    EXPECT_TRUE(DownloadFile(Server.Url("/status/204"), Target));
    EXPECT_TRUE(QFile::exists(Target));
    EXPECT_EQ(QFileInfo(Target).size(), 0);
    // A redirect to the page is followed.
    EXPECT_TRUE(DownloadFile(Server.Url("/redirect?to=/page"), Target));
    EXPECT_EQ(QFileInfo(Target).size(), QFileInfo(kx::test::DataFile(QStringLiteral("onlineTest.xml"))).size());
}

TEST_F(DownloadTest, AbortAndFailures)
{
    int calls = 0;
    const TDownloadProgressEvent abortSecond = [&](double, int64_t, bool& abort) { abort = ++calls == 2; };
    EXPECT_FALSE(DownloadFile(Server.Url("/big?size=10000&pause=5"), Target, abortSecond));
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(QFile::exists(Target));  // the partial file stays
    EXPECT_LE(QFileInfo(Target).size(), 2048);

    EXPECT_FALSE(DownloadFile("http://127.0.0.1:1/nothing", Target));
    EXPECT_FALSE(QFile::exists(Target));
    // A body cut short is no download either.
    EXPECT_FALSE(DownloadFile(Server.Url("/stall?size=100&sec=0"), Target));
    // Only HTTP and HTTPS are fetched.
    EXPECT_FALSE(DownloadFile("file:///etc/hostname", Target));
}

// ---- test-log lines ------------------------------------------------------------------

KX_TEST_CHILD(connectivityLog)
{
    DeleteTestLog();
    SetAXReadStringHook([](const QString&, const QString&, const QString& d, bool) { return d; });
    SetConnectedStateProbe([] { return false; });
    IsConnectedToInternet();
    IsConnectedToInternet();  // remembered: no check, no line
    ResetConnectivityCheck();  // a finalised library would end the downloads at once
    const QString target = NewTempFolder("dl") + "/f.bin";
    DownloadFile(args.value(0), target);
    DownloadFile("http://user:secret@127.0.0.1:1/x", target);
    std::printf("TARGET=%s\n", qPrintable(target));
    return 0;
}

TEST(ConnectivityLog, LinesOfACheckWithoutConnectionAndOfFailedDownloads)
{
    LocalHttpServer server;
    ASSERT_NE(server.Port(), 0);
    const QString dir = NewTempFolder("testlog");
    ::chmod(QFile::encodeName(dir).constData(), 0700);
    const QString log = dir + "/" + QFileInfo(ExecutableFileName()).completeBaseName() + ".testlog.txt";
    const QString url = server.Url("/status/404");
    qputenv("KX_TESTLOG_DIR", QFile::encodeName(dir));
    std::unique_ptr<QProcess> child(StartChild("connectivityLog", {url}));
    qunsetenv("KX_TESTLOG_DIR");
    ASSERT_TRUE(ChildSucceeded(*child));
    const QString target = QRegularExpression("TARGET=(\\S+)").match(QString::fromUtf8(child->readAll())).captured(1);

    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << log.toStdString();
    const QString all = QString::fromUtf8(f.readAll());
    QStringList texts;
    for (const QString& line : all.split("\r\n", Qt::SkipEmptyParts))
        texts << line.section('\t', 2);
    EXPECT_EQ(texts, (QStringList{"IsConnectedToInternet 1", "IsConnectedToInternetForceOnline: FALSE",
                                  "IsConnectedToInternet Result=NO",
                                  "DownloadFile: " + url + " answered with HTTP status 404",
                                  "Download from URL: " + url + " to local file: " + target + " failed",
                                  "InternetOpenURL failed for http://user:***@127.0.0.1:1/x (7)"}));
    EXPECT_FALSE(all.contains("secret"));
}

// The download trusts the CA of the setting "qelhttp"\"CAFile" (as the shared client does)
// and refuses to go on from https to http.
KX_TEST_CHILD(downgradedDownload)
{
    DeleteTestLog();
    const QString folder = NewTempFolder("settings");
    TRegistryStore store(folder + "/settings.kxreg");
    TQELVerReg reg;
    reg.SetStore(&store);
    reg.OverrideTempPath(folder + "/tmp/");
    reg.OverrideExefileVersionFloat(5.1);
    reg.OverrideExefileVersion("5.1.341");
    reg.OverrideExefileCompanyName("QEL");
    reg.OverrideExefileProductName("Kalorimax");
    reg.OverrideExefileFileFlags(0);
    SetQELVerReg(&reg);
    reg.AXWriteString("qelhttp", "CAFile", args.value(2));
    const QString target = folder + "/f.bin";
    std::printf("PAGE=%d\n", int(DownloadFile(args.value(0), target)));
    std::printf("REDIRECT=%d\n", int(DownloadFile(args.value(1), target)));
    SetQELVerReg(nullptr);
    return 0;
}

TEST(ConnectivityLog, AnHttpsDownloadRedirectedToHttpIsRefused)
{
    for (const char* v : {"http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY"})
        qunsetenv(v);
    LocalHttpServer plain;
    const TTestCertificate cert = MakeTestCertificate();
    LocalHttpServer tls(&cert);
    ASSERT_NE(plain.Port(), 0);
    ASSERT_NE(tls.Port(), 0);
    const QString dir = NewTempFolder("testlog");
    ::chmod(QFile::encodeName(dir).constData(), 0700);
    const QString log = dir + "/" + QFileInfo(ExecutableFileName()).completeBaseName() + ".testlog.txt";
    const QString clear = plain.Url("/echo?plain=1");
    const QString redirect = tls.Url("/redirect?to=" + QUrl::toPercentEncoding(clear));
    qputenv("KX_TESTLOG_DIR", QFile::encodeName(dir));
    std::unique_ptr<QProcess> child(StartChild("downgradedDownload", {tls.Url("/page"), redirect, cert.CertFile}));
    qunsetenv("KX_TESTLOG_DIR");
    ASSERT_TRUE(ChildSucceeded(*child));
    const QString out = QString::fromUtf8(child->readAll());
    EXPECT_TRUE(out.contains("PAGE=1")) << "the CA of the setting is trusted: " << out.toStdString();
    EXPECT_TRUE(out.contains("REDIRECT=0")) << out.toStdString();
    EXPECT_TRUE(plain.Requests().isEmpty()) << "nothing went out in clear";
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << log.toStdString();
    EXPECT_TRUE(QString::fromUtf8(f.readAll())
                    .contains("DownloadFile: " + redirect + " redirected to " + clear +
                              ": a redirect from https to http is refused."));
}

}  // namespace
}  // namespace kx::test
