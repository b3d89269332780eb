// The FTP client's commands beside the window, against pyftpdlib on 127.0.0.1: a server that
// stops answering is aborted from the status within a moment, one that trickles a little
// faster than the stall limit stops at the downloads' time limit, an endless file at their
// size cap; none leaves a file, and the main thread goes on meanwhile.
#include "foundation/DownloadBeside.h"
#include "foundation/ServerCallThread.h"
#include "providers/files/FtpClient.h"
#include "tests/providers/FtpServer.h"
#include "tests/providers/StalledServer.h"
#include "tests/providers/WsStandIn.h"

#include <QtCore/QElapsedTimer>

#include <functional>

#include <gtest/gtest.h>

namespace kx::test {
namespace {

class FtpTransfer : public WsSettingsFixture {
protected:
    void SetUp() override
    {
        WsSettingsFixture::SetUp();
        Target = Folder + "/copy.csv";
    }
    void Login(TFtpClient& Client, const FtpServer& Server)
    {
        Client.SetHost(Server.Host());
        Client.SetUserName(FtpServer::User);
        Client.SetPassword(FtpServer::Pass);
        Client.Connect();
    }
    QString Target;
};

TEST_F(FtpTransfer, AServerThatStopsAnsweringIsAbortedAtOnceAndLeavesNoFile)
{
    FtpServer server;
    ASSERT_TRUE(server.Started());
    server.Put("a.csv", "Timestamp,v\n202403050100,1\n");
    TFtpClient client;
    Login(client, server);
    const TStalledCall call = CallWhileServerStalls(server.Pid(), "Waiting for 127.0.0.1", [&] {
        try {
            client.Get("a.csv", Target);
        } catch (const EServerCallAborted& e) {
            return e.Message();
        } catch (const std::exception& e) {
            return QStringLiteral("not aborted: ") + QString::fromUtf8(e.what());
        }
        return QString();
    });
    EXPECT_EQ(call.Error, "The call to the FTP server 127.0.0.1 was aborted");
    EXPECT_TRUE(call.AtOnce(1000)) << "the download went on for " << call.AfterAbort
        << " ms after Abort (the main thread lagged up to " << call.Lag << " ms)";
    EXPECT_FALSE(QFile::exists(Target));
    // The aborted client is spent; a new one reads the file.
    TFtpClient again;
    Login(again, server);
    again.Get("a.csv", Target);
    QFile f(Target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "Timestamp,v\n202403050100,1\n");
}

// The other commands wait beside the window the same way: the login, the listing and the
// file times of a server that stops answering each end at Abort within a moment.
TEST_F(FtpTransfer, EveryCommandOfAServerThatStopsAnsweringIsAbortedAtOnce)
{
    FtpServer server;
    ASSERT_TRUE(server.Started());
    server.Put("a.csv", "Timestamp,v\n");
    struct Case {
        const char* Command;
        bool LoggedIn;  // the server stops after the login
        std::function<void(TFtpClient&)> Call;
    };
    for (const Case& c : {Case{"login", false, [](TFtpClient& C) { C.Connect(); }},
                          Case{"listing", true, [](TFtpClient& C) { C.ListNames(); }},
                          Case{"file time", true, [](TFtpClient& C) { C.FileDate("a.csv"); }},
                          Case{"file time tried", true, [](TFtpClient& C) {
                                   TDateTime t = 0;
                                   C.TryFileDate("a.csv", t);
                               }}}) {
        SCOPED_TRACE(c.Command);
        TFtpClient client;
        if (c.LoggedIn) {
            Login(client, server);
        } else {
            client.SetHost(server.Host());
            client.SetUserName(FtpServer::User);
            client.SetPassword(FtpServer::Pass);
        }
        const TStalledCall call = CallWhileServerStalls(server.Pid(), "Waiting for 127.0.0.1", [&] {
            try {
                c.Call(client);
            } catch (const EServerCallAborted& e) {
                return e.Message();
            } catch (const std::exception& e) {
                return QStringLiteral("not aborted: ") + QString::fromUtf8(e.what());
            }
            return QString();
        });
        EXPECT_EQ(call.Error, "The call to the FTP server 127.0.0.1 was aborted");
        EXPECT_TRUE(call.AtOnce(1000)) << "the command went on for " << call.AfterAbort
            << " ms after Abort (the main thread lagged up to " << call.Lag << " ms)";
    }
}

TEST_F(FtpTransfer, ATricklingFileStopsAtTheTimeLimitAndAnEndlessOneAtTheSizeCap)
{
    Reg->AXWriteInteger("OnlineData", "DownloadTimeLimitSeconds", 2);
    Reg->AXWriteInteger("OnlineData", "DownloadLimitMB", 1);
    struct Case {
        const char* Spoil;
        const char* Says;
    };
    for (const Case& c : {Case{"RETR=trickle", "the server did not finish within the time limit of 2 s"},
                          Case{"RETR=endless", "the answer is larger than the limit of 1 MB; it was broken off"}}) {
        SCOPED_TRACE(c.Spoil);
        FtpServer server(false, {c.Spoil});
        ASSERT_TRUE(server.Started());
        server.Put("a.csv", "Timestamp,v\n");  // the server sends another answer than this
        TFtpClient client;
        Login(client, server);
        QElapsedTimer clock;
        clock.start();
        try {
            client.Get("a.csv", Target);
            ADD_FAILURE() << "an endless file was read";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "FTP download of \"a.csv\" at ftp://" + server.Host() + "/ failed: " + c.Says);
        }
        EXPECT_LT(clock.elapsed(), 30000);
        EXPECT_FALSE(QFile::exists(Target));
    }
}

}  // namespace
}  // namespace kx::test
