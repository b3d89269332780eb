// The HTTP client's one way out: the shared limits of the settings hold for every call, also
// where nobody waits beside a window (a worker thread's plain wait, as a call of a command file
// or an automatic run meets them): the limit ends the call naming the host and the limit; a
// stricter limit of the caller's own stays; the caller's WhileWaiting runs on the waiting thread.
#include "foundation/DownloadBeside.h"
#include "foundation/QELHttp.h"
#include "tests/foundation/LocalHttpServer.h"
#include "tests/foundation/SettingsFixture.h"

#include <QtCore/QBuffer>
#include <QtCore/QElapsedTimer>

#include <thread>

namespace kx::test {
namespace {

class DownloadBesideTest : public SettingsFixture {
protected:
    static void SetUpTestSuite() { Server = new LocalHttpServer(); }
    static void TearDownTestSuite()
    {
        delete Server;
        Server = nullptr;
    }
    void SetUp() override
    {
        SettingsFixture::SetUp();
        SetQELVerReg(Reg.get());
        Reg->AXWriteInteger("OnlineData", "DownloadTimeLimitSeconds", 1);
        Reg->AXWriteInteger("OnlineData", "DownloadLimitMB", 1);
    }
    void TearDown() override { SetQELVerReg(nullptr); }
    static inline LocalHttpServer* Server = nullptr;
};

TEST_F(DownloadBesideTest, TheSharedLimitsEndACallOffTheWindowNamingHostAndLimit)
{
    struct Case {
        const char* Path;
        uint32_t OwnTotalMs;  // the client's own limit, 0 none
        const char* Says;
    } cases[] = {
        // 100 blocks of 1 KiB, 0.2 s apart: no pause is long, the whole takes 20 s.
        {"/big?size=102400&pause=200", 0, "127.0.0.1 did not finish its answer within the time limit of 1 s."},
        {"/big?size=102400&pause=200", 400, "127.0.0.1 did not finish its answer within the time limit of 0.4 s."},
        {"/big?size=3000000&nolength=1", 0, "The answer of 127.0.0.1 is larger than the limit of 1 MB; it was broken off."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        const QString url = Server->Url(QString::fromLatin1(c.Path));
        QString said;
        int waited = 0;
        QElapsedTimer clock;
        clock.start();
        std::thread worker([&] {
            auto http = std::make_shared<TQELHttp>();
            http->SetProxy(TQELHttp::TProxyMode::pmDirect);
            http->SetTotalTimeout(c.OwnTotalMs);
            try {
                RunHttpBeside(http, url, QStringLiteral("The call to %1 was aborted"), DownloadLimits(),
                              [url](TQELHttp& Http) {
                                  QBuffer sink;
                                  sink.open(QIODevice::WriteOnly);
                                  Http.Get(url, sink);
                              },
                              [&waited] { ++waited; });
            } catch (const EHttpLimit& e) {
                said = e.Message();
            }
        });
        worker.join();
        EXPECT_EQ(said, QString::fromLatin1(c.Says));
        EXPECT_LT(clock.elapsed(), 3000);
        if (c.OwnTotalMs || QByteArray(c.Path).contains("pause")) {
            EXPECT_GE(waited, 2) << "the waiting thread was not called while it waited";
        }
    }
}

}  // namespace
}  // namespace kx::test
