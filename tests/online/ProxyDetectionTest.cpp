#include <gtest/gtest.h>

#include "online/client/ProxyDetection.h"

namespace kx {
namespace {

TEST(ProxyDetection, ProxyTexts)
{
    struct TCase {
        const char* Text;
        const char* Server;
        int Port;
    };
    const TCase cases[] = {
        {"http=p1:80;https=p2:3128", "p2", 3128},
        {"p3:8080", "p3", 8080},
        {"p4", "", 0},
        {"p5:", "", 0},
        {"p6:abc", "", 0},
        {"https=p7:443;ftp=p8:21", "p7", 443},
        {"", "", 0},
    };
    for (const TCase& c : cases) {
        const TQELProxyInformation p = ParseProxyURL(c.Text);
        EXPECT_EQ(p.Server, c.Server) << c.Text;
        EXPECT_EQ(p.Port, c.Port) << c.Text;
    }
}

TEST(ProxyDetection, AFailedDetectionKeepsTheLastProxy)
{
    QString asked;
    SetProxyQueryHook([&](const QString& Url, TProxyInfo& Info) {
        asked = Url;
        Info.ProxyURL = "http=p1:80;https=p2:3128";
        return 0;
    });
    EXPECT_EQ(GetOnlineDataProxy().Server, "p2");
    EXPECT_EQ(asked, OnlineDataFileServerUrl());
    SetProxyQueryHook([](const QString&, TProxyInfo&) { return 12029; });
    const TQELProxyInformation kept = GetOnlineDataProxy();
    EXPECT_EQ(kept.Server, "p2");
    EXPECT_EQ(kept.Port, 3128);
    SetProxyQueryHook([](const QString&, TProxyInfo&) { return 0; });  // direct
    EXPECT_TRUE(GetOnlineDataProxy().Server.isEmpty());
    SetProxyQueryHook({});
}

TEST(ProxyDetection, TheDesktopsProxyVariableIsAsked)
{
    // Qt reads the desktop's proxy from the environment on Linux without a desktop service.
    qputenv("http_proxy", "http://proxy.test:3128");
    qputenv("https_proxy", "http://proxy.test:3128");
    TProxyInfo info;
    EXPECT_EQ(GetProxyInfoForUrl("https://onlinedata.qel.example/files/", info), 0);
    qunsetenv("http_proxy");
    qunsetenv("https_proxy");
    EXPECT_EQ(info.ProxyURL, "proxy.test:3128");
}

}  // namespace
}  // namespace kx
