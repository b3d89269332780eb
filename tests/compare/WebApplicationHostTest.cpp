// The web application host in a real Qt WebEngine with a probe page that records every
// event raised on its window, with the number of the script that raised it.
#ifdef KX_HAVE_WEBENGINE
#include <gtest/gtest.h>
#include <signal.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtWidgets/QApplication>
#include <cstdio>
#include <memory>

#include "compare/ui/KXWebApplicationFrm.h"
#include "tests/compare/WebHostFixture.h"
#include "tests/support/TestSupport.h"

namespace kx {
namespace {

using test::Eval;
using test::EvalUntil;
using test::WaitForLoad;

// Events of one script share its number: a new script starts a new task, and the
// number moves on in the task's microtasks.
const char kProbePage[] = R"HTML(<!DOCTYPE html>
<html><body>
<script>
window.__log = [];
let script = 0, open = false;
const dispatch = window.dispatchEvent.bind(window);
window.dispatchEvent = (e) => {
  if (!open) { open = true; ++script; queueMicrotask(() => { open = false; }); }
  window.__log.push({ type: e.type, script, detail: e.detail });
  return dispatch(e);
};
</script>
<a id="away" href="../other/index.html">away</a>
</body></html>
)HTML";

// Makes the missing parent folders and overwrites an existing file. The ASSERT leaves this helper
// only, so a caller carries on after a failed open.
void WriteFile(const QString& Path, const QByteArray& Text)
{
    QDir().mkpath(QFileInfo(Path).absolutePath());
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Text);
}

// Gives each test a fresh folder with two pages, the probe and a second one outside the probe's
// folder. NewHost has to come before Log, which reads the page of FHost; Load is separate so that
// a test can send messages before the page exists.
class WebApplicationHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::SwitchOffSandboxAsRoot();
        FFolder = test::NewTempFolder(QStringLiteral("webhost"));
        WriteFile(FFolder + QStringLiteral("/probe/index.html"), kProbePage);
        WriteFile(FFolder + QStringLiteral("/other/index.html"), "<html><body>other</body></html>");
        // A static setting that applies beyond one host, so TearDown has to take it back for later
        // tests.
        TWebApplicationForm::SetWebElementsFolder(FFolder);
    }
    void TearDown() override
    {
        FHost.reset();
        TWebApplicationForm::SetWebElementsFolder(QString());
    }
    // Replaces and destroys the host of an earlier call, so references to that one become invalid.
    // The default page is written with a backslash, which the host turns into a slash in its
    // address.
    TWebApplicationForm& NewHost(const QString& Page = QStringLiteral("probe\\index.html"))
    {
        FHost = std::make_unique<TWebApplicationForm>(Page);
        FHost->SetUserDataFolder(FFolder + QStringLiteral("/userdata"));
        FHost->OnNavigationError = [this](TWebApplicationForm*) { ++FNavigationErrors; };
        return *FHost;
    }
    void Load(TWebApplicationForm& Host)
    {
        Host.AttachTo(nullptr);
        bool ok = false;
        // WaitForLoad tells that loading ended, and ok whether it succeeded; a missing page gives
        // true with ok false, so both are checked.
        ASSERT_TRUE(WaitForLoad(Host, &ok));
        ASSERT_TRUE(ok);
    }
    // Polls the page until its log holds at least AtLeast events and returns the whole log, which
    // may be longer. Log(0) is satisfied by the first answer, so a test for silence has to wait
    // before calling it.
    QJsonArray Log(int AtLeast)
    {
        const QVariant v =
            EvalUntil(*FHost, QStringLiteral("JSON.stringify(window.__log)"), [AtLeast](const QVariant& V) {
                return QJsonDocument::fromJson(V.toString().toUtf8()).array().size() >= AtLeast;
            });
        return QJsonDocument::fromJson(v.toString().toUtf8()).array();
    }
    // Joins type and script number, so an event "first" raised by the first script becomes
    // "first#1", and one comparison covers order and grouping.
    static QStringList Types(const QJsonArray& Log)
    {
        QStringList t;
        for (const QJsonValue& e : Log)
            t << e[QStringLiteral("type")].toString() + QLatin1Char('#') +
                     QString::number(e[QStringLiteral("script")].toInt());
        return t;
    }

    QString FFolder;
    std::unique_ptr<TWebApplicationForm> FHost;
    // Counts over the whole test, reloads included.
    int FNavigationErrors = 0;
};

TEST_F(WebApplicationHost, MessagesSentBeforeLoadingArriveAfterItInOneScriptBehindTheLaunchData)
{
    TWebApplicationForm& host = NewHost();
    EXPECT_EQ(host.StartAddress(false), QUrl::fromLocalFile(FFolder + QStringLiteral("/probe/index.html")).toString());
    host.SendMessage(QStringLiteral("dashboard-layout-save"), QStringLiteral(R"({"n": 1})"));
    // The event keeps the space in its type, but the global's name has underscores for the space
    // and the hyphens alike: "a b" is found as __kx_a_b.
    host.SendMessage(QStringLiteral("a b"), QStringLiteral("[2, \"two\"]"));
    Load(host);
    const QJsonArray log = Log(3);
    EXPECT_EQ(Types(log), (QStringList{"app-launch#1", "dashboard-layout-save#1", "a b#1"}));
    EXPECT_EQ(log[1][QStringLiteral("detail")].toObject().value(QStringLiteral("n")).toInt(), 1);
    // The last payload of each subject stays readable as a global of the page.
    EXPECT_EQ(
        Eval(host, QStringLiteral("JSON.stringify([window.__kx_dashboard_layout_save, window.__kx_a_b])")).toString(),
        QStringLiteral(R"([{"n":1},[2,"two"]])"));
    EXPECT_EQ(FNavigationErrors, 0);
}

TEST_F(WebApplicationHost, ALoadedPageHearsNothingUntilAMessageAndEachMessageBringsFreshLaunchData)
{
    TWebApplicationForm& host = NewHost();
    Load(host);
    QTest::qWait(300);
    // Loading alone sends no launch data; the first message brings it.
    EXPECT_EQ(Log(0).size(), 0);
    TWebTranslations texts;
    host.SetTranslations(&texts);
    host.SendMessage(QStringLiteral("first"), QStringLiteral("{}"));
    // An empty dictionary, like none, leaves the member out.
    EXPECT_FALSE(Log(2)[0][QStringLiteral("detail")].toObject().contains(QStringLiteral("translations")));
    // The dictionary is changed after SetTranslations and without a second call: the host reads it
    // through the pointer whenever it builds launch data.
    texts.insert(QStringLiteral("toolbar.close"), QStringLiteral("Schließen"));
    host.SendMessage(QStringLiteral("second"), QStringLiteral("{}"));
    host.RefreshLaunchData();
    // Five events from three scripts: two for each message, and launch data alone for
    // RefreshLaunchData.
    const QJsonArray log = Log(5);
    EXPECT_EQ(Types(log), (QStringList{"app-launch#1", "first#1", "app-launch#2", "second#2", "app-launch#3"}));
    // Index 2 is the launch data sent with "second", the first built after the dictionary got its
    // entry.
    const QJsonObject launch = log[2][QStringLiteral("detail")].toObject();
    EXPECT_EQ(launch.value(QStringLiteral("translations")).toObject().value(QStringLiteral("toolbar.close")).toString(),
              QStringLiteral("Schließen"));
    for (const char* member : {"components", "resources", "skin theme"})
        EXPECT_TRUE(launch.contains(QLatin1String(member)));
}

TEST_F(WebApplicationHost, APayloadThatIsNotJsonNeverRuns)
{
    TWebApplicationForm& host = NewHost();
    Load(host);
    // None of the five is one complete JSON text: some begin with a valid object but go on after
    // it, and one is empty. They are dropped whole, without even launch data, so the valid message
    // below still gets script number 1.
    for (const char* payload :
         {"window.__pwned = 1", R"({"a": 1}; window.__pwned = 1)", "{} + (window.__pwned = 1)", "", R"({"a": 1} //)"})
        host.SendMessage(QStringLiteral("evil"), QString::fromUtf8(payload));
    // A subject is written as a string, not as script; text inside JSON stays text.
    host.SendMessage(QStringLiteral(R"(x", {}), window.__pwned = 1, (")"),
                     QStringLiteral(R"({"s": "</script><script>window.__pwned = 1</script>\u2028"})"));
    const QJsonArray log = Log(2);
    // Log(2) returns as soon as two events are there; the pause and second reading would show one
    // that came late.
    QTest::qWait(200);
    EXPECT_EQ(Types(Log(2)), (QStringList{"app-launch#1", R"(x", {}), window.__pwned = 1, ("#1)"}));
    EXPECT_EQ(log[1][QStringLiteral("detail")].toObject().value(QStringLiteral("s")).toString(),
              QStringLiteral("</script><script>window.__pwned = 1</script>\u2028"));
    EXPECT_EQ(Eval(host, QStringLiteral("typeof window.__pwned")).toString(), QStringLiteral("undefined"));
    // The leading 1 is valid JSON by itself, but the rest makes the host return no script at all.
    EXPECT_TRUE(TWebApplicationForm::EventScript(QStringLiteral("s"), QStringLiteral("1; alert(1)")).isEmpty());
}

TEST_F(WebApplicationHost, OnlyAJsonObjectWithASubjectReachesTheOwner)
{
    TWebApplicationForm& host = NewHost();
    QStringList heard;
    // Writes subject and data with a bar between them, so "s|" is a message whose data is absent.
    host.OnMessage = [&heard](TWebApplicationForm*, const QString& S, const QString& D) {
        heard << S + QLatin1Char('|') + D;
    };
    Load(host);
    // Each posted value in turn; "end" last tells the test that everything arrived.
    Eval(host, QStringLiteral(R"JS(
      [42, {subject: 's'}, '', 'not json', '[1, 2]', '{"data": 1}', '{"subject": ""}', '{"subject": null}',
       '{"subject": "s", "data": "x"}', '{"subject": "s", "data": {"k": [1, 2]}}', '{"subject": "s"}',
       '{"subject": "n", "data": null}', '{"subject": 7, "data": 1.5}', '{"subject": "end"}']
        .forEach((m) => window.kxHost.postMessage(m));
    )JS"));
    // The loop ends at "end" or after 20 seconds; the comparison below then shows what was
    // missing.
    QDeadlineTimer deadline(20000);
    while (!heard.contains(QStringLiteral("end|")) && !deadline.hasExpired()) QTest::qWait(50);
    // The first eight posted values are ignored: no string, no JSON object, or no usable subject.
    // Data arrives as compact JSON text, so a string keeps its quotes and null reads "null", while
    // a numeric subject 7 becomes "7".
    EXPECT_EQ(heard, (QStringList{R"(s|"x")", R"(s|{"k":[1,2]})", "s|", "n|null", "7|1.5", "end|"}));
}

TEST_F(WebApplicationHost, ThePageStaysInItsFolderAndOpensNothing)
{
    TWebApplicationForm& host = NewHost();
    Load(host);
    QSignalSpy loaded(&host, &TWebApplicationForm::PageLoaded);
    // The link's target exists, but lies in a sibling of the page's folder.
    Eval(host, QStringLiteral("document.getElementById('away').click()"));
    Eval(host, QStringLiteral("location.href = 'https://example.org/'"));
    EXPECT_EQ(Eval(host, QStringLiteral("String(window.open('index.html'))")).toString(), QStringLiteral("null"));
    // The script is evaluated repeatedly, so the promise is kept on window and the fetch starts
    // once; the result is empty text until the promise settles.
    const QVariant fetched = EvalUntil(host, QStringLiteral(R"JS(
      window.__fetch = window.__fetch || fetch('https://example.org/x.js').then(() => 'loaded', () => 'refused');
      window.__fetch.then((r) => { window.__fetched = r; }); window.__fetched || '')JS"),
                                       [](const QVariant& V) { return !V.toString().isEmpty(); });
    EXPECT_EQ(fetched.toString(), QStringLiteral("refused"));
    // Navigation is asynchronous, so one that was let through would need this time to change the
    // address.
    QTest::qWait(300);
    EXPECT_EQ(test::PageOf(host)->url().path(),
              QUrl::fromLocalFile(FFolder + QStringLiteral("/probe/index.html")).path());
    EXPECT_EQ(Eval(host, QStringLiteral("document.getElementById('away') !== null")).toBool(), true);
    // A refused navigation is not reported as an error.
    EXPECT_EQ(FNavigationErrors, 0);
}

TEST_F(WebApplicationHost, AMissingPageOrADeadRendererRaisesTheNavigationError)
{
    TWebApplicationForm& missing = NewHost(QStringLiteral("missing/index.html"));
    missing.SendMessage(QStringLiteral("kept"), QStringLiteral("{}"));
    missing.AttachTo(nullptr);
    // Starts as true, so that the false expected below can only come from the load.
    bool ok = true;
    ASSERT_TRUE(WaitForLoad(missing, &ok));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(missing.PageReady());
    EXPECT_EQ(FNavigationErrors, 1);

    // Reload forgets what waited: the page, there now, hears nothing.
    WriteFile(FFolder + QStringLiteral("/missing/index.html"), kProbePage);
    // The message "kept" was still waiting when the first load failed, and without this call's
    // clearing it would be delivered now.
    missing.Reload();
    ASSERT_TRUE(WaitForLoad(missing, &ok));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(missing.StartAddress(true).contains(QStringLiteral("?_cb=")));
    QTest::qWait(300);
    EXPECT_EQ(Log(0).size(), 0);

    const qint64 pid = test::PageOf(missing)->renderProcessPid();
    // Must hold before the kill: pid 0 would signal this program's own process group, and -1
    // nearly every process it may signal.
    ASSERT_GT(pid, 0);
    // Set up before the kill, so the signal cannot be missed.
    QSignalSpy ended(test::PageOf(missing), &QWebEnginePage::renderProcessTerminated);
    ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(ended.wait(20000));
    // One from the missing page and one from the ended renderer; the successful reload added none.
    EXPECT_EQ(FNavigationErrors, 2);
    EXPECT_FALSE(missing.PageReady());
}

TEST_F(WebApplicationHost, SecondProgramOnTheSameUserDataFolderShowsItsPage)
{
    // This host stays alive with its page loaded while the second program runs, so both use the
    // user-data folder at once.
    TWebApplicationForm& host = NewHost();
    Load(host);
    QProcess second;
    second.setProcessChannelMode(QProcess::MergedChannels);
    // Starts this same test executable again, in the child mode defined below.
    second.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--kx-child"), QStringLiteral("WebHostSecondInstance"), FFolder, host.UserDataFolder()});
    // Blocks without running this program's event loop, for at most 90 seconds.
    ASSERT_TRUE(second.waitForFinished(90000));
    const QString out = QString::fromLocal8Bit(second.readAll());
    EXPECT_EQ(second.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("second instance: app-launch#1 hello#1"))) << out.toStdString();
}

}  // namespace
}  // namespace kx

// The second program of the test above: the probe page of the folder args[0] on the
// user-data folder args[1], one message sent before it loads.
KX_TEST_CHILD(WebHostSecondInstance)
{
    using namespace kx;
    test::SwitchOffSandboxAsRoot();
    TWebApplicationForm::SetWebElementsFolder(args.value(0));
    TWebApplicationForm host(QStringLiteral("probe/index.html"));
    host.SetUserDataFolder(args.value(1));
    // Sent before AttachTo, so it waits for the page and comes in one script with the launch data.
    host.SendMessage(QStringLiteral("hello"), QStringLiteral("{}"));
    host.AttachTo(nullptr);
    // Waiting for "hello" is enough, as the launch data is raised before it.
    const QString types =
        test::EvalUntil(host, QStringLiteral("window.__log.map((e) => e.type + '#' + e.script).join(' ')"),
                        [](const QVariant& V) { return V.toString().contains(QLatin1String("hello")); })
            .toString();
    // The first program searches the output for this exact text, so both have to change together.
    std::printf("second instance: %s\n", qPrintable(types));
    return types == QLatin1String("app-launch#1 hello#1") ? 0 : 1;
}
#endif
