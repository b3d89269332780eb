#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QThread>

#include "online/client/HTTPRequest.h"
#include "online/client/OnlineMessage.h"
#include "online/client/ProxyDetection.h"
#include "platform/stream/Streams.h"
#include "tests/foundation/EventLoop.h"
#include "tests/online/OnlineStandIn.h"

namespace kx::test {
namespace {

// Values are stored and read back by name. The same checks run on the plain and the compressed
// form, so compression must change neither a value nor its type.
TEST(OnlineMessage, EveryValueTypeSurvivesTheRoundTripWithAndWithoutCompression)
{
    TROBinMessage m;
    m.Kind = TROMessageKind::mkAnswer;
    m.InterfaceName = "OnlineDataService";
    m.MethodName = "DownloadFileSequence";
    m.AddBoolean("Result", true);
    m.AddInteger("Sequence", -7);
    // 5 << 32 is 21474836480, whose low 32 bits are all zero: a size cut to 32 bits would come
    // back as 0 and fail the check.
    m.AddInt64("FileSize", int64_t(5) << 32);
    m.AddAnsiString("RequestID", QString::fromUtf8("Z\xC3\xBCrich"));  // ü is in the ANSI code page
    // The three bytes are one character, U+65E5, which the Western ANSI code pages lack, so this
    // name needs the Unicode type.
    m.AddUnicodeString("Filename", QString::fromUtf8("\xE6\x97\xA5.zip"));
    // The length is given because the data begins with a zero byte; without it QByteArray would
    // stop there and the field would be empty.
    m.AddBinary("Filedata", QByteArray("\0\1\2zz", 5));
    for (bool compressed : {false, true}) {
        const TROBinMessage d = TROBinMessage::Decode(m.Encode(compressed));
        EXPECT_EQ(d.Kind, TROMessageKind::mkAnswer);
        EXPECT_EQ(d.MethodName, m.MethodName);
        EXPECT_TRUE(d.GetBoolean("Result"));
        EXPECT_EQ(d.GetInteger("Sequence"), -7);
        EXPECT_EQ(d.GetInt64("FileSize"), int64_t(5) << 32);
        EXPECT_EQ(d.GetAnsiString("RequestID"), QString::fromUtf8("Z\xC3\xBCrich"));
        EXPECT_EQ(d.GetUnicodeString("Filename"), QString::fromUtf8("\xE6\x97\xA5.zip"));
        EXPECT_EQ(d.GetBinary("Filedata"), QByteArray("\0\1\2zz", 5));
        EXPECT_THROW(d.GetInteger("Filename"), EROMessageError);  // another type
        EXPECT_THROW(d.GetInteger("Missing"), EROMessageError);
    }
}

// Damage has to end in EROMessageError instead of a half-read message. The cases are no data, a
// lost last byte, foreign first four bytes, one byte too many, a spoilt compressed part and an
// excessive length.
TEST(OnlineMessage, DamagedMessagesAreRefused)
{
    TROBinMessage m;
    m.MethodName = "ValidateConnection";
    m.AddAnsiString("ValidationText", "hello");
    const QByteArray good = m.Encode(false);
    QByteArray badCompressed = m.Encode(true);
    // Inverting the bits gives a different byte whatever the old one was, so the damage is
    // certain.
    badCompressed[badCompressed.size() - 2] = char(~badCompressed[badCompressed.size() - 2]);  // its checksum
    QByteArray hugeClaim = m.Encode(true);
    hugeClaim[7] = char(0x7F);  // claims 2 GiB
    const QList<QByteArray> cases = {
        QByteArray(), good.left(good.size() - 1), "HTTP" + good.mid(4), good + "x", badCompressed, hugeClaim};
    // A failing case is printed in hex, since the messages hold unprintable bytes.
    for (const QByteArray& c : cases)
        EXPECT_THROW(TROBinMessage::Decode(c), EROMessageError) << c.toHex().toStdString();
}

class OnlineConnection : public OnlineFixture {};

TEST_F(OnlineConnection, CallsReachTheServiceAsTheChannelSends)
{
    Server->Configure({{"validate", QJsonArray{true, "hello from the stand-in"}}});
    for (bool compressed : {true, false}) {
        Reg->AXWriteBoolean("Map", "OnlineData_UseCompression_1", compressed);
        // The module takes the compression setting when it is built. Without this the second round
        // would go on with the compressing module of the first.
        FreeROCompModule();
        QString text;
        ASSERT_TRUE(THTTPRequest::OnlineDataService()->ValidateConnection(text));
        EXPECT_EQ(text, "hello from the stand-in");
        const QJsonObject call = Server->Calls().last().toObject();
        EXPECT_EQ(call["interface"].toString(), "OnlineDataService");
        EXPECT_EQ(call["agent"].toString(), "RemObjects SDK");
        EXPECT_EQ(call["content_type"].toString(), "application/binary");
        EXPECT_EQ(call["compressed"].toBool(), compressed);
    }
}

// The id is passed by reference and works both ways: MINE-1 goes out with the request, and SRV-42
// from the answer replaces it.
TEST_F(OnlineConnection, RequestAsyncSendsTheCallersIdAndTakesTheServers)
{
    Server->Configure({{"request_id", "SRV-42"}});
    THTTPRequest r;
    TMemoryStream in(QByteArray("payload"));
    QString id = "MINE-1";
    ASSERT_TRUE(r.RequestAsync(in, "siERA5Basic", "ClimateProcess", 2, id)) << r.GetLastError().toStdString();
    EXPECT_EQ(id, "SRV-42");
    const QJsonObject call = Server->Calls().last().toObject();
    EXPECT_EQ(call["method"].toString(), "RequestAsync2");
    const QJsonObject p = call["params"].toObject();
    // A recorded parameter is an array with its value in the second element, hence the index 1.
    // Binary values are recorded as base64 text.
    EXPECT_EQ(p["RequestID"].toArray()[1].toString(), "MINE-1");
    EXPECT_EQ(QByteArray::fromBase64(p["DataIn"].toArray()[1].toString().toLatin1()), "payload");
    EXPECT_EQ(p["Version"].toArray()[1].toInt(), 2);
}

// One THTTPRequest goes through failure, recovery and the debugging mode, because the last error
// lives in the object and the next call has to replace or clear it.
TEST_F(OnlineConnection, ServerExceptionsBecomeTheLastErrorUnlessExtendedDebuggingIsOn)
{
    Server->Configure({{"raise", QJsonObject{{"CancelRequest", "queue is down"}}}});
    THTTPRequest r;
    EXPECT_FALSE(r.CancelRequest("R1"));
    EXPECT_EQ(r.GetLastError(), "An error occurred contacting the QEL server: queue is down " + Server->Url());
    // A server that is not there fails the same way, and a later success clears the error.
    Reg->AXWriteString("Map", "OnlineDataNew_URL", "http://127.0.0.1:1/BIN");
    // Drops the module that still points at the working server, so that the next call meets the
    // unreachable address.
    FreeROCompModule();
    EXPECT_FALSE(r.ValidateConnection());
    EXPECT_TRUE(r.GetLastError().startsWith("An error occurred contacting the QEL server: "));
    Reg->AXWriteString("Map", "OnlineDataNew_URL", Server->Url());
    FreeROCompModule();
    EXPECT_TRUE(r.ValidateConnection());
    EXPECT_TRUE(r.GetLastError().isEmpty());

    // This setting needs no FreeROCompModule: the very next call already lets the exception out.
    Reg->AXWriteBoolean("Map", "OnlineData_ExtendedDebugging", true);
    try {
        r.CancelRequest("R1");
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        // In this mode the message has a different prefix and leaves out the server's address. The
        // exception is caught by hand so that its text can be compared.
        EXPECT_EQ(e.Message(), "OnlineData Exception: queue is down");
    }
    EXPECT_THROW(r.DeleteRequest("R1"), Exception);
}

// The entry under "fail" makes the first GetRequestState answer no. The second call succeeds with
// the same row, which holds state 1, progress 40 and the text "busy".
TEST_F(OnlineConnection, GetRequestStateKeepsTheCallersStateWhenTheServerSaysNo)
{
    Server->Configure(
        {{"states", QJsonArray{QJsonArray{1, 9, 40, "busy"}}}, {"fail", QJsonObject{{"GetRequestState", 1}}}});
    THTTPRequest r;
    // Starts with a state the server does not send, so that an overwrite by the refused call would
    // show.
    TRequestState state = rsArchive;
    int32_t progress = 0;
    QString status;
    EXPECT_FALSE(r.GetRequestState("R1", state, progress, status));
    EXPECT_EQ(state, rsArchive);
    EXPECT_EQ(status, "busy");  // text and progress come back in any case
    EXPECT_TRUE(r.GetRequestState("R1", state, progress, status));
    EXPECT_EQ(state, rsProcessing);
    EXPECT_EQ(progress, 40);
}

TEST_F(OnlineConnection, TheAccessTypeChoosesTheProxyAndTheLoginGoesToIt)
{
    // The detected proxy is the stand-in itself, which answers a proxy's request too.
    SetProxyQueryHook([](const QString&, TProxyInfo& Info) {
        Info.ProxyURL = QStringLiteral("http=127.0.0.1:%1;https=127.0.0.1:%1").arg(Server->Port());
        return 0;
    });
    // Names under .invalid do not resolve, so the call can succeed only by way of the proxy.
    Reg->AXWriteString("Map", "OnlineDataNew_URL", "http://onlinedata.invalid/BIN");
    Reg->AXWriteString("Map", "OnlineData_ProxyLogin_1", "anna");
    WriteOnlineProxyPassword("pw");
    QString text;
    EXPECT_TRUE(THTTPRequest::OnlineDataService()->ValidateConnection(text));
    EXPECT_EQ(Server->Calls().last().toObject()["proxy_auth"].toString(), "Basic " + QByteArray("anna:pw").toBase64());
    // Direct: no proxy, also not the one the environment names.
    Reg->AXWriteString("Map", "OnlineDataNew_URL", Server->Url());
    Reg->AXWriteInteger("Map", "OnlineData_AccessType_2", atDirect);
    FreeROCompModule();
    // A client that followed the environment here would go to port 1 and fail.
    qputenv("http_proxy", "http://127.0.0.1:1");
    // The result is kept for later, so that the environment variable and the hook, which outlive
    // this test, are put back before it is checked.
    const bool direct = THTTPRequest::OnlineDataService()->ValidateConnection(text);
    qunsetenv("http_proxy");
    SetProxyQueryHook({});
    EXPECT_TRUE(direct);
    // The proxy login is still in the settings, but a direct call must not send it.
    EXPECT_TRUE(Server->Calls().last().toObject()["proxy_auth"].isNull());
}

// The ini file next to the program takes over the connection when it names a server.
TEST_F(OnlineConnection, IniFileOrSettings)
{
    // One row is an ini file's text and the channel values expected from it. Without a server
    // address the whole file is ignored, even its compression entry. With one, missing entries
    // take the ini defaults: compression on, a timeout of 1000 rather than the settings' 10000,
    // access type 0. A compression value of 2 counts as off, and the access type "x" as 0.
    struct TCase {
        const char* Ini;  // nullptr: no file
        bool FromIni;
        const char* Url;
        bool Compression;
        int Timeout;
        int AccessType;
    };
    const QString iniUrl = "http://ini.example/BIN";
    const TCase cases[] = {
        {nullptr, false, nullptr, true, 10000, 0},
        {"OnlineDataNew_URL=\nOnlineDataUseCompression=0\n", false, nullptr, true, 10000, 0},
        {"OnlineDataUseCompression=0\n", false, nullptr, true, 10000, 0},
        {"OnlineDataNew_URL=http://ini.example/BIN\n", true, "http://ini.example/BIN", true, 1000, 0},
        {"OnlineDataNew_URL=http://ini.example/BIN\nOnlineDataUseCompression=0\n", true, "http://ini.example/BIN",
         false, 1000, 0},
        {"OnlineDataNew_URL=http://ini.example/BIN\nOnlineDataUseCompression=2\nOnlineData_Timeout_1=2500\n"
         "OnlineDataAccessType=x\n",
         true, "http://ini.example/BIN", false, 2500, 0},
        {"OnlineDataNew_URL=http://ini.example/BIN\nOnlineDataAccessType=1\n", true, "http://ini.example/BIN", true,
         1000, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Ini ? c.Ini : "(no ini)");
        QFile::remove(OnlineIniFileName());
        if (c.Ini) {
            // The file object ends with this block, which closes the file and so flushes the text
            // before the module reads it.
            QFile f(OnlineIniFileName());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.Ini);
        }
        FreeROCompModule();
        TROCompModule* m = GetROCompModule();
        EXPECT_EQ(m->SettingsFromIni(), c.FromIni);
        // The watcher belongs to the ini file: with the connection taken from the settings there
        // must be none.
        EXPECT_EQ(OnlineIniWatcherExists(), c.FromIni);
        EXPECT_EQ(m->Channel().TargetUrl, c.Url ? QString(c.Url) : Server->Url());
        EXPECT_EQ(m->Channel().UseCompression, c.Compression);
        EXPECT_EQ(m->Channel().TimeoutMs, c.Timeout);
        EXPECT_EQ(m->Channel().AccessType, c.AccessType);
    }
    // The settings' defaults were written where missing.
    EXPECT_EQ(Reg->AXReadInteger("Map", "OnlineData_Timeout_1", -1, false), 10000);
    // The answer -1 means that the value is absent. The retry default appears once a THTTPRequest
    // has been constructed, not when the module is built.
    EXPECT_EQ(Reg->AXReadInteger("map", "RequestHandler.RetryCount", -1, false), -1);
    THTTPRequest r;
    EXPECT_EQ(Reg->AXReadInteger("Map", "RequestHandler.RetryCount", -1, false), 3);
    EXPECT_EQ(r.SleepOnFail(), 1000);
}

TEST_F(OnlineConnection, AChangedIniFileIsReadBeforeTheNextCall)
{
    QFile f(OnlineIniFileName());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("OnlineDataNew_URL=http://first.example/BIN\n");
    f.close();
    EXPECT_EQ(GetROCompModule()->Channel().TargetUrl, "http://first.example/BIN");
    // The watcher arms on its first polls; a rewrite before that would go unseen.
    ASSERT_TRUE(RunEventLoopUntil(OnlineIniWatcherArmed));
    // Opening with WriteOnly empties the file, so the new address replaces the old line.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("OnlineDataNew_URL=" + Server->Url() + "\n").toUtf8());
    f.close();
    // setFileTime needs an open file, and ReadWrite keeps the content that WriteOnly would empty.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Moves the time 50 seconds back, so it differs from the first write's even if both fall into
    // the same clock tick. An earlier time has to count as a change too.
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-50), QFileDevice::FileModificationTime));
    f.close();
    // The module is fetched again on each pass instead of keeping a pointer, because the reload
    // may replace it.
    EXPECT_TRUE(RunEventLoopUntil([] { return GetROCompModule()->Channel().TargetUrl != "http://first.example/BIN"; }));
    EXPECT_EQ(GetROCompModule()->Channel().TargetUrl, Server->Url());
    EXPECT_TRUE(GetROCompModule()->SettingsFromIni());
}

// The clear entry is read as long as no sealed one has been written. Writing a password stores the
// sealed form and empties the clear entry, so the old password does not stay behind.
TEST_F(OnlineConnection, TheProxyPasswordIsKeptSealedAndAnOlderClearOneIsStillRead)
{
    Reg->AXWriteString("Map", "OnlineData_ProxyPasword_tmp_1", "old-secret");
    EXPECT_EQ(ReadOnlineProxyPassword(), "old-secret");
    EXPECT_EQ(GetROCompModule()->Channel().ProxyPassword, "old-secret");
    WriteOnlineProxyPassword("new-secret");
    EXPECT_EQ(ReadOnlineProxyPassword(), "new-secret");
    const QString stored = Reg->AXReadString("Map", kProxyPasswordSealed, "", false);
    EXPECT_FALSE(stored.contains("new-secret"));
    EXPECT_TRUE(stored.startsWith("KXP1:"));
    EXPECT_TRUE(Reg->AXReadString("Map", "OnlineData_ProxyPasword_tmp_1", "", false).isEmpty());
}

}  // namespace
}  // namespace kx::test
