// The online-data (climate) service, its result files and the map tiles within the shared limits
// of every outside call ("OnlineData", "DownloadTimeLimitSeconds" and "DownloadLimitMB"): a
// server that trickles (a byte a second), falls silent after the request or answers without end
// ends the call within its time limit or at its size cap, naming the host and the limit, and is
// not tried again (the retries would only meet the limit again). Before, the call ran on the
// caller's thread with a stall time-out that a trickle never trips.
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include "online/client/HTTPRequest.h"
#include "online/client/OnlineRequest.h"
#include "online/maps/TileCache.h"
#include "tests/online/OnlineStandIn.h"
#include "tests/support/SpoilingProxy.h"

namespace kx::test {
namespace {

constexpr int LimitSeconds = 2;

struct TLimitRow {
    const char* Mode;  // of spoiling_proxy.py
    const char* Says;
};
const TLimitRow LimitRows[] = {{"trickle", "127.0.0.1 did not finish its answer within the time limit of 2 s."},
                               {"silent", "127.0.0.1 did not finish its answer within the time limit of 2 s."},
                               {"endless", "The answer of 127.0.0.1 is larger than the limit of 1 MB; it was broken off."}};

class OnlineLimits : public OnlineFixture {
protected:
    void SetUp() override
    {
        OnlineFixture::SetUp();
        Reg->AXWriteInteger("OnlineData", "DownloadTimeLimitSeconds", LimitSeconds);
        Reg->AXWriteInteger("OnlineData", "DownloadLimitMB", 1);
        RequestRegistry().Clear();
        RegisterRequestImplementation(std::make_shared<THTTPRequest>());
    }
    void TearDown() override
    {
        RequestRegistry().Clear();
        OnlineFixture::TearDown();
    }
    // The call took less than its limit and a margin for a loaded machine.
    static void ExpectWithinTheLimit(const QElapsedTimer& Clock, const std::string& What)
    {
        EXPECT_LT(Clock.elapsed(), 2500 * LimitSeconds) << What << " ended " << Clock.elapsed() << " ms after it began";
    }
};

TEST_F(OnlineLimits, TheServicesCallsEndAtTheLimitsNamingHostAndLimit)
{
    for (const TLimitRow& l : LimitRows) {
        SCOPED_TRACE(l.Mode);
        const SpoilingProxy proxy(Server->Port(), QLatin1String(l.Mode), QStringLiteral("(?!)"));
        Reg->AXWriteString("Map", "OnlineDataNew_URL", proxy.Url() + "/BIN");
        FreeROCompModule();
        // Options -> Online Data -> "Test and save".
        THTTPRequest validate;
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(validate.ValidateConnection());
        ExpectWithinTheLimit(clock, std::string(l.Mode) + " validation");
        EXPECT_TRUE(validate.GetLastError().contains(QLatin1String(l.Says))) << validate.GetLastError().toStdString();
        // The weather-data selector's coverage call, whose handler retries a failed call: once.
        online::TGP point(9.6, 55.3);
        TCoverageCheckOut out;
        QString failure;
        clock.restart();
        EXPECT_FALSE(ExecuteOnlineRequest(&point, &out, "siERA5BasicCover", "GetCoverage", 1, false, 60, false, {},
                                          &failure));
        ExpectWithinTheLimit(clock, std::string(l.Mode) + " coverage");
        EXPECT_TRUE(failure.contains(QLatin1String(l.Says))) << failure.toStdString();
        EXPECT_EQ(Log.filter("failed on attempt no: 2").size(), 0) << Log.join('\n').toStdString();
    }
}

// A result file fetched in chunks comes whole into memory: no more than the size cap.
TEST_F(OnlineLimits, AChunkedResultFileStopsAtTheSizeCap)
{
    const QByteArray data(1536 * 1024, 'k');
    Server->Configure({{"files", QJsonObject{{"big.zip", QJsonObject{{"data", QString::fromLatin1(data.toBase64())},
                                                                     {"chunk", 256 * 1024}}}}}});
    auto window = ProgressWindow("Simple");
    THTTPRequest r;
    const QString local = Folder + "/big.zip";
    EXPECT_FALSE(r.RetrieveFile("big.zip", local, false));
    EXPECT_TRUE(r.GetLastError().contains("The file big.zip is larger than the limit of 1 MB; it was broken off."))
        << r.GetLastError().toStdString();
    EXPECT_FALSE(QFileInfo::exists(local));
    EXPECT_LE(Server->Methods().count("DownloadFileSequence"), 5);
}

// The map's tiles: a tile server that falls silent or never ends gives no tile within the limits
// the maps read at their set-up.
TEST_F(OnlineLimits, ATileServerThatFallsSilentOrNeverEndsGivesNoTile)
{
    InitTileCache(Folder + "/tiles/", QString());
    for (const TLimitRow& l : LimitRows) {
        if (QLatin1String(l.Mode) == QLatin1String("trickle")) continue;  // the same client as the silent one
        SCOPED_TRACE(l.Mode);
        const SpoilingProxy proxy(Server->Port(), QLatin1String(l.Mode), QStringLiteral("(?!)"));
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(GetCachedTile(3, 4, 5, true, "limits", proxy.Url() + "/{Z}/{X}/{Y}.png"), nullptr);
        ExpectWithinTheLimit(clock, l.Mode);
    }
    FinalizeTileCache();
}

}  // namespace
}  // namespace kx::test
