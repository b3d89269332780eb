#include <algorithm>
#include <thread>

#include "document/ObjectStreaming.h"
#include "foundation/axsDialogs.h"
#include "online/client/HTTPRequest.h"
#include "online/client/OnlineRequest.h"
#include "platform/stream/Streams.h"
#include "tests/online/OnlineStandIn.h"

namespace kx::test {
namespace {

// Writes an object the way the service returns it, as an object stream. The base64 is for the JSON
// configuration, which cannot carry raw bytes.
QString StreamBase64(TPersistent& Obj)
{
    TMemoryStream s;
    WriteObjectToStream(s, Obj);
    return QString::fromLatin1(s.Bytes().toBase64());
}

// One row of the server's script: the state, how many polls it answers, the progress in percent
// and the status text.
QJsonArray State(int s, int times, int progress = 0, const char* text = "")
{
    return QJsonArray{s, times, progress, text};
}

class OnlineRequest : public OnlineFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first because it provides the server and settings that the
        // request works with. The registry is then cleared, so that the implementation registered
        // below is the one in use.
        OnlineFixture::SetUp();
        RequestRegistry().Clear();
        Request = std::make_shared<THTTPRequest>();
        RegisterRequestImplementation(Request);
    }
    void TearDown() override
    {
        // Takes the implementation out of the registry while the base fixture is still up, the
        // reverse of SetUp.
        RequestRegistry().Clear();
        OnlineFixture::TearDown();
    }
    std::shared_ptr<THTTPRequest> Request;
};

// The script answers 1 + 2 + 3 + 1 = 7 polls, which are the seven GetRequestState entries expected
// below. The three rsCancelled answers in between do not end the polling; rsDone does.
TEST_F(OnlineRequest, ACoverageQueryIsPolledThroughItsStatesAndItsAnswerRead)
{
    TCoverageCheckOut answer;
    answer.Coverage = true;
    answer.CoverGPs = {{9.5, 55.25}, {10.0, 55.5}};
    Server->Configure({{"states", QJsonArray{State(rsReadyToProcess, 1), State(rsProcessing, 2, 30, "Working"),
                                             State(rsCancelled, 3), State(rsDone, 1)}},
                       {"result", StreamBase64(answer)}});
    auto window = ProgressWindow("infSimple");
    online::TGP point(9.6, 55.3);
    TCoverageCheckOut out;
    QByteArray sent;
    // The time-out is the largest 32-bit value, so it cannot end the polling here. The callback
    // sees the stream that is sent, and the bytes are copied out for the check after the call.
    ASSERT_TRUE(ExecuteOnlineRequest(&point, &out, "siERA5BasicCover", "GetCoverage", 1, false, 0xFFFFFFFFu, true,
                                     [&](TStream& s) { sent = static_cast<TMemoryStream&>(s).Bytes(); }));
    EXPECT_TRUE(out.Coverage);
    EXPECT_EQ(out.CoverGPs, answer.CoverGPs);
    const QStringList expected = {"RequestAsync2",    "GetRequestState", "GetRequestState", "GetRequestState",
                                  "GetRequestState",  "GetRequestState", "GetRequestState", "GetRequestState",
                                  "GetRequestResult", "ArchiveRequest"};
    EXPECT_EQ(Server->Methods(), expected);
    // The sent stream is the point as an object stream.
    online::TGP back;
    TMemoryStream s(sent);
    ReadObjectFromStream(s, back, true);
    // Equality is exact on purpose: the stream has to carry the doubles without rounding.
    EXPECT_EQ(back.FLng, 9.6);
    EXPECT_EQ(back.FLat, 55.3);
    EXPECT_TRUE(window->Labels.contains("Adding request to online server queue..."));
    EXPECT_TRUE(window->Labels.contains("Working (30%)"));
    EXPECT_EQ(Log.last(), "Done: ServiceID:siERA5BasicCover MethodID:GetCoverage Version:1 RequestID:REQ-1");
}

// Pause n lasts 5 * n ms up to 2005, which the 401st pause reaches (5 * 401). The 450 rsProcessing
// answers therefore run well into the flat part, and the final rsDone adds no pause.
TEST_F(OnlineRequest, PausesGrowBy5msAndStopAt2005ms)
{
    Server->Configure({{"states", QJsonArray{State(rsProcessing, 450), State(rsDone, 1)}}});
    TClimate_Process_Ver1 job;
    ASSERT_TRUE(ExecuteOnlineRequest(&job, &job, "siERA5Basic", "ClimateProcess", 2, false, 0xFFFFFFFFu, false));
    ASSERT_EQ(Pauses.size(), 450u);
    EXPECT_EQ(Pauses[0], 5);
    EXPECT_EQ(Pauses[1], 10);
    EXPECT_EQ(*std::max_element(Pauses.begin(), Pauses.end()), 2005);
    EXPECT_EQ(Pauses.back(), 2005);
}

TEST_F(OnlineRequest, WithOneTryAFailedCallIsLoggedOncePausedOnceAndTheRequestFails)
{
    // The implementation was constructed in SetUp, before these values were written, so they have
    // to be read at the time of the call.
    Reg->AXWriteInteger("map", "RequestHandler.RetryCount", 1);
    Reg->AXWriteInteger("map", "RequestHandler.SleepOnFail", 250);
    Server->Configure({{"request_id", "R7"}, {"fail", QJsonObject{{"GetRequestState", 1}}}});
    TCoverageCheckOut out;
    online::TGP point;
    EXPECT_FALSE(ExecuteOnlineRequest(&point, &out, "siCFSRSolarCover", "GetCoverage", 1, false, 60, false));
    // The pause follows the failed attempt even though no further try comes after it.
    EXPECT_EQ(Pauses, std::vector<int32_t>{250});
    EXPECT_TRUE(Log.contains("TRequestHandler: GetRequestState: R7 failed on attempt no: 1"));
    EXPECT_FALSE(Log.join('\n').contains("attempt no: 2"));
    EXPECT_TRUE(
        Log.last().startsWith("online server call, RequestSync failed: ServiceID:siCFSRSolarCover MethodID:GetCoverage "
                              "Version:1 RequestID:R7 Error:"));
    // After the failed poll neither the result nor an archiving is asked for.
    EXPECT_EQ(Server->Methods(), (QStringList{"RequestAsync2", "GetRequestState"}));
}

// Two refusals and one success make three calls, just within the default of three tries. Only the
// first two pauses are checked, as polling may add more. The null output shows that a caller may
// do without the answer.
TEST_F(OnlineRequest, RetriesStopAtTheFirstSuccess)
{
    Server->Configure({{"fail", QJsonObject{{"RequestAsync2", 2}}}});
    TClimate_Process_Ver1 job;
    EXPECT_TRUE(ExecuteOnlineRequest(&job, nullptr, "siCFSR2Basic", "ClimateProcess", 2, false, 60, false));
    EXPECT_EQ(Server->Methods().count("RequestAsync2"), 3);
    EXPECT_EQ(Pauses.front(), 1000);
    EXPECT_EQ(Pauses[1], 1000);
}

TEST_F(OnlineRequest, TheUsersCancelCancelsTheRequestOnTheServer)
{
    Server->Configure({{"states", QJsonArray{State(rsProcessing, 1000)}}});
    auto window = ProgressWindow("infSimple");
    OnPause = [&] {
        // Raised in the third pause, the cancel is seen before a fourth poll, so the server
        // records three polls and then CancelRequest.
        if (Pauses.size() == 3) window->Cancelled = true;
    };
    TCoverageCheckOut out;
    online::TGP point;
    EXPECT_FALSE(ExecuteOnlineRequest(&point, &out, "siHeliosat3Cover", "GetCoverage", 1, false, 0xFFFFFFFFu, true));
    const QStringList methods = Server->Methods();
    EXPECT_EQ(methods.count("GetRequestState"), 3);
    EXPECT_EQ(methods.last(), "CancelRequest");
}

TEST_F(OnlineRequest, EndStates)
{
    // One row is the server's script, the time-out in seconds, and the expected return value,
    // calls and start of the last log line. "Done: " closes a request that ended in a failure
    // state or ran out of time as well. A request that was never accepted ends with the
    // "RequestSync failed" line: nine refusals are configured, but the client gives up after three
    // tries.
    struct TCase {
        const char* Name;
        QJsonObject Config;
        uint32_t TimeOut;
        bool Success;
        QStringList Methods;
        const char* LogStart;
    };
    const TCase cases[] = {
        {"empty result: success, archived, DataOut untouched",
         {{"states", QJsonArray{State(rsDone, 1)}}, {"result", ""}},
         60,
         true,
         {"RequestAsync2", "GetRequestState", "GetRequestResult", "ArchiveRequest"},
         "Done: "},
        {"failed on the server",
         {{"states", QJsonArray{State(rsFail, 1)}}},
         60,
         false,
         {"RequestAsync2", "GetRequestState"},
         "Done: "},
        {"timed out on the server",
         {{"states", QJsonArray{State(rsTimedOut, 1)}}},
         60,
         false,
         {"RequestAsync2", "GetRequestState"},
         "Done: "},
        {"a time-out of 0 s still makes one pass",
         {{"states", QJsonArray{State(rsProcessing, 5)}}},
         0,
         false,
         {"RequestAsync2", "GetRequestState"},
         "Done: "},
        {"the server refuses the request",
         {{"fail", QJsonObject{{"RequestAsync2", 9}}}},
         60,
         false,
         {"RequestAsync2", "RequestAsync2", "RequestAsync2"},
         "online server call, RequestSync failed: "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Server->Configure(c.Config);
        Log.clear();
        TCoverageCheckOut out;
        // The output starts with values of its own, so that any write to it would show. No row
        // delivers an object, so the values must survive in all five.
        out.Coverage = true;
        out.CoverGPs = {{1, 2}};
        online::TGP point;
        EXPECT_EQ(ExecuteOnlineRequest(&point, &out, "siERA5BasicCover", "GetCoverage", 1, false, c.TimeOut, false),
                  c.Success);
        EXPECT_EQ(Server->Methods(), c.Methods);
        EXPECT_TRUE(out.Coverage);
        EXPECT_EQ(out.CoverGPs.size(), 1u);
        // last() must not be called on an empty list, hence the fatal check before it.
        ASSERT_FALSE(Log.isEmpty());
        EXPECT_TRUE(Log.last().startsWith(c.LogStart)) << Log.last().toStdString();
    }
}

TEST_F(OnlineRequest, TheServersStateLinesAreLogged)
{
    Server->Configure({{"states", QJsonArray{State(rsFail, 1)}}, {"request_id", "F1"}});
    online::TGP point;
    EXPECT_FALSE(ExecuteOnlineRequest(&point, nullptr, "siERA5BasicCover", "GetCoverage", 1, false, 60, false));
    // contains on the list compares whole lines, so the text must match to the character,
    // including the differing spaces around the equals sign in the two messages.
    EXPECT_TRUE(Log.contains(
        "RequestState =rsFail: ServiceID:siERA5BasicCover MethodID:GetCoverage Version:1 RequestID:F1 Error:"));
    Server->Configure({{"states", QJsonArray{State(rsTimedOut, 1)}}, {"request_id", "T1"}});
    EXPECT_FALSE(ExecuteOnlineRequest(&point, nullptr, "siERA5BasicCover", "GetCoverage", 1, false, 60, false));
    EXPECT_TRUE(Log.contains(
        "RequestState = rsTimedOut: ServiceID:siERA5BasicCover MethodID:GetCoverage Version:1 RequestID:T1 Error:"));
}

TEST_F(OnlineRequest, ACompressedResultIsInflatedBeforeItIsRead)
{
    TClimate_Process_Ver1 answer;
    answer.Data = {55.5, 9.5, 2019, 2020, "a.zip\nb.zip"};
    TMemoryStream plain;
    WriteObjectToStream(plain, answer);
    // Raw deflate, as python's zlib writes it with a negative window size.
    QProcess p;
    p.start(Python3(), {"-c",
                        "import sys,zlib;c=zlib.compressobj(9,zlib.DEFLATED,-15);"
                        "sys.stdout.buffer.write(c.compress(sys.stdin.buffer.read())+c.flush())"});
    p.write(plain.Bytes());
    // The script reads its input to the end before it compresses. Without closing the channel it
    // would wait for more and the process would not finish.
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(WaitLimitMs));
    Server->Configure({{"states", QJsonArray{State(rsDone, 1)}},
                       {"result", QString::fromLatin1(p.readAllStandardOutput().toBase64())}});
    TClimate_Process_Ver1 job;
    // The same object is sent and then overwritten by the answer, so the values checked below must
    // come from the inflated result.
    ASSERT_TRUE(ExecuteOnlineRequest(&job, &job, "siERA5Basic", "ClimateProcess", 2, true, 60, false));
    EXPECT_EQ(job.Data.FileNameID, "a.zip\nb.zip");
    EXPECT_EQ(job.Data.YearTo, 2020);
}

// A broken result is not turned into a plain false: the exception reaches the caller. The request
// is not archived, since that call comes after the reading.
TEST_F(OnlineRequest, AResultThatIsNoObjectStreamRaisesToTheCaller)
{
    Server->Configure({{"states", QJsonArray{State(rsDone, 1)}},
                       {"result", QString::fromLatin1(QByteArray("not an object stream").toBase64())}});
    TCoverageCheckOut out;
    online::TGP point;
    EXPECT_ANY_THROW(ExecuteOnlineRequest(&point, &out, "siERA5BasicCover", "GetCoverage", 1, false, 60, false));
    EXPECT_FALSE(Server->Methods().contains("ArchiveRequest"));
}

TEST_F(OnlineRequest, WithoutAnImplementationTheUserIsTold)
{
    // Undoes the registration made in SetUp.
    RequestRegistry().Clear();
    // The message goes to the dialogs service, which answers for the user here.
    int shown = 0;
    const TOnGetAutoReply previous = OnGetAutoReply;
    // Counts the message and answers OK, so that no dialog waits for a user.
    OnGetAutoReply = [&](const QString&) {
        ++shown;
        return mrOk;
    };
    online::TGP point;
    EXPECT_FALSE(ExecuteOnlineRequest(&point, nullptr, "siERA5BasicCover", "GetCoverage", 1, false, 60, false));
    // The handler refers to the local counter, so it has to be replaced before the test returns.
    OnGetAutoReply = previous;
    EXPECT_EQ(shown, 1);
    // The RequestID is empty because no request was sent.
    EXPECT_EQ(Log.last(),
              "FAILED1: ServiceID:siERA5BasicCover MethodID:GetCoverage Version:1 RequestID: Error:No implementations "
              "of IRequest found");
    EXPECT_TRUE(Server->Calls().isEmpty());
}

// The exception has to be caught inside the thread, because one that leaves a std::thread ends the
// program. The text is read after join, so it needs no lock.
TEST(OnlineRequestErrors, OffTheMainThreadARequestErrorIsRaised)
{
    QString raised;
    std::thread t([&] {
        try {
            ShowRequestError("No implementations of IRequest found");
        } catch (const TErrorInThreadException& e) {
            raised = e.Message();
        }
    });
    t.join();
    EXPECT_EQ(raised, "No implementations of IRequest found");
}

// The test patches one byte of a written stream to give the points a different version. The points
// are then skipped, while the Coverage value beside them is still read.
TEST(OnlinePayloads, CoverGPsOfAnotherVersionReadAsNoPoints)
{
    TCoverageCheckOut a;
    a.Coverage = true;
    a.CoverGPs = {{1.5, 2.5}};
    TMemoryStream s;
    WriteObjectToStream(s, a);
    QByteArray bytes = s.Bytes();
    // The version is the first value of the list after the key "CoverGPs".
    const qsizetype at = bytes.indexOf("CoverGPs") + 8;
    ASSERT_EQ(bytes[at], char(1));  // the list mark
    // Confirms that the byte to be changed holds version 0. If the stream layout changes, the test
    // stops here instead of patching some other value.
    ASSERT_EQ(bytes[at + 2], char(0));
    bytes[at + 2] = char(1);
    TMemoryStream s2(bytes);
    TCoverageCheckOut b;
    ReadObjectFromStream(s2, b, true);
    EXPECT_TRUE(b.Coverage);
    EXPECT_TRUE(b.CoverGPs.empty());
}

}  // namespace
}  // namespace kx::test
