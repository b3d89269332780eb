// The start page's online pane in a real Qt WebEngine, as the program's start-up wires
// it: the start link served by a small web server on 127.0.0.1, a page's new windows
// handed to the desktop browser only for web addresses, and "Go to Kalorimax".
#include "app/ui/GuardedWebView.h"
#include "app/ui/KXBackstageViewFrm.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/BackstageContainer.h"
#include "app/ui/MainFormServices.h"
#include "app/ui/RecentFilesNFoldersFrm.h"
#include "foundation/QELVerRegDm.h"
#include "platform/registry/RegistryStore.h"
#include "tests/app/LocalWebServer.h"
#include "tests/app/PlantFixture.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtTest/QTest>
#include <QtWidgets/QPushButton>

#ifdef KX_HAVE_WEBENGINE
#include <QtWebEngineCore/QWebEngineNewWindowRequest>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWebEngineWidgets/QWebEngineView>
#endif

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

#include <unistd.h>

namespace kx::test {
namespace {

#ifdef KX_HAVE_WEBENGINE

// Events processed until Done holds or Ms milliseconds have passed.
bool WaitFor(const std::function<bool()>& Done, int Ms = WaitLimitMs)
{
    QElapsedTimer t;
    t.start();
    while (!Done()) {
        if (t.elapsed() > Ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class OnlinePane : public TPlantProgramTest {
protected:
    OnlinePane() : TPlantProgramTest(QStringLiteral("online")) {}
};

TEST_F(OnlinePane, LoadsTheStartLinkAndSendsOnlyWebAddressesToTheDesktopBrowser)
{
    TWebViewSwitch enabled(true);
    TLocalWebServer server;
    server.Pages[QStringLiteral("/redirectUrl.php")] =
        "<html><head><title>KALORIMAX news</title></head><body>news</body></html>";
    server.Pages[QStringLiteral("/away.html")] = "<html><head><title>Elsewhere</title></head><body>away</body></html>";
    ASSERT_TRUE(server.Listen());

    ASSERT_EQ(StartProgram(FStartup, {}), 0);
    QELVerReg()->AXWriteString(QStringLiteral("UI"), QStringLiteral("OnlineInfoHost"), server.Root());
    QStringList opened;
    MainFormServices().ShellOpen = [&opened](const QString& Target, const QStringList&) {
        opened << Target;
        return true;
    };
    FForm = std::make_unique<TKXMainForm>();
    FForm->resize(1600, 900);
    FForm->show();  // no project: the start page opens, and with it the browser
    QCoreApplication::processEvents();
    auto* view = FForm->findChild<TKXBackstageViewForm*>(QStringLiteral("KXBackstageViewForm"));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isVisible());
    ASSERT_TRUE(WaitFor([view] { return view->RightSideBrowser != nullptr; }, WaitLimitMs));
    auto* browser = qobject_cast<QWebEngineView*>(view->RightSideBrowser);
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(WaitFor([browser] { return browser->title() == QLatin1String("KALORIMAX news"); }))
        << browser->title().toStdString() << " " << server.Requests.join(" ").toStdString();
    EXPECT_EQ(server.Requests.value(0), QStringLiteral("/redirectUrl.php?category=Kalorimax&id=KxENV5"));
    // Our own page (the name in any letters): expanded pane, no way back needed.
    EXPECT_TRUE(view->OnlineInfoExpanded());
    EXPECT_FALSE(view->btResetBrowser->isVisibleTo(view));

    // Windows of other schemes first, then a web one: once the web one has reached the
    // desktop browser the others have been dealt with, and none got there. ("file:" is
    // already stopped by the engine for a web page; the others reach our handler.)
    QStringList requested;
    QObject::connect(browser->page(), &QWebEnginePage::newWindowRequested,
                     [&requested](QWebEngineNewWindowRequest& r) { requested << r.requestedUrl().toString(); });
    for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/x", "mailto:planner@example.org",
                            "ms-settings:privacy", "data:text/html,hi"})
        browser->page()->runJavaScript(QStringLiteral("window.open('%1');").arg(QLatin1String(url)));
    browser->page()->runJavaScript(QStringLiteral("window.open('%1away.html');").arg(server.Root()));
    ASSERT_TRUE(WaitFor([&opened] { return !opened.isEmpty(); })) << server.Requests.join(" ").toStdString();
    QTest::qWait(200);
    EXPECT_EQ(opened, QStringList{server.Root() + QStringLiteral("away.html")});
    for (const char* url : {"ftp://127.0.0.1/x", "mailto:planner@example.org", "ms-settings:privacy"})
        EXPECT_TRUE(requested.contains(QLatin1String(url))) << url << " " << requested.join(" ").toStdString();
    // Never served inside the program: one browser, still on the start page.
    EXPECT_EQ(FForm->findChildren<QWebEngineView*>().size(), 1);
    EXPECT_EQ(browser->title(), QStringLiteral("KALORIMAX news"));
    EXPECT_FALSE(server.Requests.contains(QStringLiteral("/away.html")));

    // Somewhere else: "Go to Kalorimax" shows; it forgets the web view's own folder (and
    // nothing beside it) and goes back to the start link.
    browser->load(QUrl(server.Root() + QStringLiteral("away.html")));
    ASSERT_TRUE(WaitFor([browser, view] {
        return browser->title() == QLatin1String("Elsewhere") && view->btResetBrowser->isVisibleTo(view);
    }));
    const QString own = TKXBackstageViewForm::WebViewDataFolder();
    const QString beside = QFileInfo(own).absolutePath() + QStringLiteral("/keep.txt");
    ASSERT_TRUE(QDir().mkpath(own));
    for (const QString& f : {own + QStringLiteral("/marker.txt"), beside}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const qsizetype before = server.Requests.size();
    view->btResetBrowser->click();
    EXPECT_FALSE(QFile::exists(own + QStringLiteral("/marker.txt")));
    EXPECT_TRUE(QFile::exists(beside));
    ASSERT_TRUE(WaitFor([browser, view] {
        return browser->title() == QLatin1String("KALORIMAX news") && !view->btResetBrowser->isVisibleTo(view);
    }));
    EXPECT_TRUE(server.Requests.mid(before).contains(QStringLiteral("/redirectUrl.php?category=Kalorimax&id=KxENV5")));
}

// No address is built in: with the host unset the pane says where it goes, asks nobody
// and writes nothing into the settings.
TEST_F(OnlinePane, WithoutItsHostThePaneSaysWhereToSetItAndContactsNobody)
{
    TWebViewSwitch enabled(true);
    ASSERT_EQ(StartProgram(FStartup, {}), 0);
    EXPECT_TRUE(TKXBackstageViewForm::StartLink().isEmpty());
    FForm = std::make_unique<TKXMainForm>();
    FForm->resize(1600, 900);
    FForm->show();
    QCoreApplication::processEvents();
    auto* view = FForm->findChild<TKXBackstageViewForm*>(QStringLiteral("KXBackstageViewForm"));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitFor([view] { return view->RightSideBrowser != nullptr; }, WaitLimitMs));
    auto* browser = qobject_cast<QWebEngineView*>(view->RightSideBrowser);
    ASSERT_NE(browser, nullptr);
    // The page answers later: its answer must not outlive the test's own variables. One
    // question at a time: asked at every turn, the questions queue up before a page process
    // that a busy machine starts slowly, and the answer comes after the bound.
    const auto text = std::make_shared<QString>();
    const auto asked = std::make_shared<bool>(false);
    ASSERT_TRUE(WaitFor([browser, text, asked] {
        if (!*asked) {
            *asked = true;
            browser->page()->toPlainText([text, asked](const QString& T) {
                *text = T;
                *asked = false;
            });
        }
        return text->contains(QLatin1String("OnlineInfoHost"));
    })) << text->toStdString();
    EXPECT_TRUE(browser->url().scheme().isEmpty() || browser->url().scheme() == QLatin1String("data") ||
                browser->url().toString() == QLatin1String("about:blank"))
        << browser->url().toString().toStdString();
    EXPECT_TRUE(QELVerReg()->AXReadString(QStringLiteral("UI"), QStringLiteral("OnlineInfoHost"), QString(), false).isEmpty());
}

// A web engine whose page process cannot start (its helper program is one that exits at
// once): the pane collapses, the recent files stay usable. A child of its own, since the
// engine reads where its helper lies once per process.
KX_TEST_CHILD(OnlinePaneWithoutItsEngine)
{
    qputenv("QTWEBENGINEPROCESS_PATH", "/bin/false");
    TWebViewSwitch enabled(true);
    TLocalWebServer server;
    server.Pages[QStringLiteral("/redirectUrl.php")] = "<html><title>KALORIMAX news</title></html>";
    if (!server.Listen()) return 2;
    TRegistryStore::SetDefaultFileName(NewTempFolder(QStringLiteral("noengine")) + QStringLiteral("/settings.kxreg"));
    std::unique_ptr<TStartup> startup;
    std::unique_ptr<TKXMainForm> form;
    if (StartProgram(startup, {}) != 0) return 3;
    QELVerReg()->AXWriteString(QStringLiteral("UI"), QStringLiteral("OnlineInfoHost"), server.Root());
    form = std::make_unique<TKXMainForm>();
    form->resize(1600, 900);
    form->show();
    QCoreApplication::processEvents();
    auto* view = form->findChild<TKXBackstageViewForm*>(QStringLiteral("KXBackstageViewForm"));
    if (!view || !view->isVisible()) return 4;
    const bool created = WaitFor([view] { return view->RightSideBrowser != nullptr; }, WaitLimitMs);
    const bool collapsed = created && WaitFor([view] { return !view->OnlineInfoExpanded(); });
    const bool listed = view->RecentForm && view->RecentForm->TabControl()->isVisible();
    std::fprintf(stdout, "created %d collapsed %d listed %d\n", created, collapsed, listed);
    StopProgram(form, startup);
    return created && collapsed && listed ? 0 : 1;
}

TEST(OnlinePaneOff, AnEngineThatCannotRunItsPagesCollapsesThePane)
{
    EXPECT_TRUE(ChildSucceededOrRetried([] { return StartChild(QStringLiteral("OnlinePaneWithoutItsEngine"), {}); }));
}

#endif

// One environment variable set (or unset, for nullptr) while the guard lives.
class TEnvGuard {
public:
    TEnvGuard(const char* Name, const char* Value) : FName(Name), FWasSet(qEnvironmentVariableIsSet(Name)), FWas(qgetenv(Name))
    {
        if (Value)
            qputenv(Name, Value);
        else
            qunsetenv(Name);
    }
    ~TEnvGuard()
    {
        if (FWasSet)
            qputenv(FName, FWas);
        else
            qunsetenv(FName);
    }

private:
    const char* FName;
    bool FWasSet;
    QByteArray FWas;
};

#ifdef KX_HAVE_WEBENGINE
// Chromium's sandbox cannot start as root and would end the program: as root the browser
// runs only when the sandbox was switched off on purpose.
TEST(OnlinePaneOff, AsRootTheBrowserRunsOnlyWithTheSandboxSwitchedOffOnPurpose)
{
    TWebViewSwitch on(true);
    struct Case {
        const char* Flags;
        const char* Disable;
        bool AsRoot;
    };
    const Case cases[] = {
        {nullptr, nullptr, false}, {"--no-sandbox", nullptr, true}, {"--lang=de --no-sandbox", nullptr, true},
        {nullptr, "1", true},      {"--lang=de", nullptr, false},
    };
    for (const Case& c : cases) {
        TEnvGuard flags("QTWEBENGINE_CHROMIUM_FLAGS", c.Flags);
        TEnvGuard disable("QTWEBENGINE_DISABLE_SANDBOX", c.Disable);
        EXPECT_EQ(TKXBackstageViewForm::HasWebView(), ::geteuid() == 0 ? c.AsRoot : true)
            << (c.Flags ? c.Flags : "-") << " " << (c.Disable ? c.Disable : "-");
    }
    TWebViewSwitch off(false);
    EXPECT_FALSE(TKXBackstageViewForm::HasWebView());
}

// Started as root without a switch, the program runs its own pages (dashboard, Sankey)
// without the sandbox, never an outside page (the start page's browser) that way.
TEST(OnlinePaneOff, AsRootTheProgramSwitchesTheSandboxOffForItsOwnPagesOnly)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only as root";
    TWebViewSwitch on(true);
    TEnvGuard flags("QTWEBENGINE_CHROMIUM_FLAGS", nullptr);
    TEnvGuard disable("QTWEBENGINE_DISABLE_SANDBOX", nullptr);
    EXPECT_FALSE(WebEngineCanStart(nullptr, true));
    SwitchOffSandboxForOwnPagesAsRoot();
    EXPECT_TRUE(SandboxSwitchedOffForOwnPages());
    EXPECT_TRUE(WebEngineCanStart(nullptr, true));
    QString why;
    EXPECT_FALSE(WebEngineCanStart(&why, false));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(TKXBackstageViewForm::HasWebView());
    ForgetSandboxSwitchForOwnPages();
    // A switch the user set holds for both.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    SwitchOffSandboxForOwnPagesAsRoot();
    EXPECT_FALSE(SandboxSwitchedOffForOwnPages());
    EXPECT_TRUE(TKXBackstageViewForm::HasWebView());
}
#endif

// Without the browser (not built in, or switched off) the pane stays collapsed at 2 %
// and the other panes share the rest; nothing is fetched.
TEST(OnlinePaneOff, WithoutTheBrowserThePaneStaysCollapsed)
{
    TWebViewSwitch off(false);
    TLocalWebServer server;
    ASSERT_TRUE(server.Listen());
    const QString dir = NewTempFolder(QStringLiteral("online-off"));
    TRegistryStore::SetDefaultFileName(dir + QStringLiteral("/settings.kxreg"));
    std::unique_ptr<TStartup> startup;
    std::unique_ptr<TKXMainForm> form;
    ASSERT_EQ(StartProgram(startup, {}), 0);
    QELVerReg()->AXWriteString(QStringLiteral("UI"), QStringLiteral("OnlineInfoHost"), server.Root());
    form = std::make_unique<TKXMainForm>();
    form->resize(1600, 900);
    form->show();
    QCoreApplication::processEvents();
    auto* view = form->findChild<TKXBackstageViewForm*>(QStringLiteral("KXBackstageViewForm"));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isVisible());
    EXPECT_GT(view->TabHome()->width(), 1400);  // wide enough to expand, with a browser
    EXPECT_FALSE(view->OnlineInfoExpanded());
    EXPECT_EQ(view->RightSideBrowser, nullptr);
    EXPECT_DOUBLE_EQ(view->OnlineInfoContainer->relWidth, 0.02);
    EXPECT_DOUBLE_EQ(view->RecentContainer->relWidth, 0.92);
    QTest::qWait(100);
    EXPECT_TRUE(server.Requests.isEmpty());
    StopProgram(form, startup);
}

}  // namespace
}  // namespace kx::test
