#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

#include "document/ObjectStreaming.h"
#include "foundation/QELDialogsImpl.h"
#include "foundation/ShowStatus.h"
#include "foundation/axsDialogs.h"
#include "online/explorers/OnlineTSJSON.h"
#include "online/explorers/WebApiSettings.h"
#include "online/ui/OnlineTimeSeriesForm.h"
#include "platform/stream/Streams.h"
#include "tests/online_ui/WebApiStandIn.h"
#include "tests/support/UiTestSupport.h"

namespace kx::test {
namespace {

QJsonValue ParseJson(const char* Text)
{
    // Text that is no JSON object yields an empty object here, not an error, so a typing slip in a
    // test literal shows up as missing keys.
    return QJsonDocument::fromJson(Text).object();
}

// Covers both halves of the parser's contract: absent sections leave texts empty, whereas a
// section that is present must carry its keys with the right type.
TEST(OnlineTSEntry, ReadsTheCatalogueKeysAndRefusesWronglyTypedOnes)
{
    auto item = OnlineTSJSONFromJson(ParseJson(
        R"({"SampleInformation":{"Path":"Denmark/Prices//","DownloadUrl":"https://h/x/spot_2023.kxwj"},
            "KaloriMaxTimeSeriesInformation":{"Name":"Spot","Symbol":"SP","Unit":"EUR/MWh"}})"));
    ASSERT_TRUE(item);
    // The trailing slashes are trimmed, so "Denmark/Prices//" and "Denmark/Prices" name the same
    // folder. The file name is not a catalogue key; it comes from the last part of the download
    // URL.
    EXPECT_EQ(item->OnlinePath, "Denmark/Prices");
    EXPECT_EQ(item->Filename, "spot_2023.kxwj");
    EXPECT_EQ(item->Name, "Spot");
    EXPECT_EQ(item->UnitStr, "EUR/MWh");
    EXPECT_TRUE(item->Comment.isEmpty());

    // Without SampleInformation the entry is still accepted, with empty path and URL.
    auto bare = OnlineTSJSONFromJson(ParseJson(R"({"KaloriMaxTimeSeriesInformation":{"Name":"N"}})"));
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->OnlinePath.isEmpty() && bare->DownloadURL.isEmpty());
    // Three refusals: a number as Path, a SampleInformation without DownloadUrl, and a value that
    // is no object at all.
    EXPECT_FALSE(OnlineTSJSONFromJson(ParseJson(R"({"SampleInformation":{"Path":3,"DownloadUrl":"u"}})")));
    EXPECT_FALSE(OnlineTSJSONFromJson(ParseJson(R"({"SampleInformation":{"Path":"p"}})")));
    EXPECT_FALSE(OnlineTSJSONFromJson(QJsonValue(5)));

    // Streamed by its class name with its seven texts.
    RegisterOnlineTSJSON();
    // The lookup by name works on registered classes, so the registration has to come first.
    // Comparing addresses proves that the very same class info is found.
    ASSERT_EQ(GetClass("TOnlineTSJSON"), &TOnlineTSJSON::StaticClassInfo());
    item->Comment = QStringLiteral("Day-ahead, DK1");
    TMemoryStream s;
    WriteObjectToStream(s, *item);
    // Writing leaves the position at the end of the stream; without the rewind the read would find
    // nothing.
    s.SetPosition(0);
    TOnlineTSJSON back;
    ReadObjectFromStream(s, back, true);
    EXPECT_EQ(QStringList({back.OnlinePath, back.DownloadURL, back.Name, back.Symbol, back.UnitStr, back.Comment,
                           back.Filename}),
              QStringList({"Denmark/Prices", "https://h/x/spot_2023.kxwj", "Spot", "SP", "EUR/MWh", "Day-ahead, DK1",
                           "spot_2023.kxwj"}));
}

TEST(WebApiSafety, LeafNamesThatLeaveTheirFolderAreRefused)
{
    // Dots inside a name are fine ("a.b"), but two in a row are refused even where they would not
    // climb a folder ("x..y"). Blank names, both kinds of slash and a drive-like colon are refused
    // as well.
    struct Case {
        const char* Name;
        bool Safe;
    } cases[] = {{"Spot", true},  {"spot_2023", true}, {"a.b", true},   {"", false},
                 {"  ", false},   {".", false},        {"..", false},   {"a/b", false},
                 {"a\\b", false}, {"../x", false},     {"x..y", false}, {"C:x", false}};
    for (const Case& c : cases) EXPECT_EQ(IsSafeLeafName(QString::fromUtf8(c.Name)), c.Safe) << c.Name;
}

class WebApiHostTest : public WebApiFixture {};

TEST_F(WebApiHostTest, TheTokenGoesOnlyToTheApisOwnSchemeHostAndPort)
{
    const QString own = Server->Url();
    struct Case {
        QString Url;
        bool Own;
    } cases[] = {{own + "/kalorimax/x", true},
                 {QStringLiteral("http://127.0.0.1:%1/x").arg(Server->Port() + 1), false},
                 {QStringLiteral("https://127.0.0.1:%1/x").arg(Server->Port()), false},
                 {QStringLiteral("http://localhost:%1/x").arg(Server->Port()), false},
                 {QStringLiteral("http://127.0.0.1.evil.example:%1/x").arg(Server->Port()), false},
                 {"not a url", false}};
    for (const Case& c : cases) EXPECT_EQ(IsWebApiUrl(c.Url), c.Own) << c.Url.toStdString();

    // A download from elsewhere goes without the token.
    TOnlineTSJSON item;
    item.DownloadURL = QStringLiteral("http://localhost:%1/other/Spot.kxwj").arg(Server->Port());
    QString base = OnlineTimeSeriesFolder() + "Spot";
    item.DownloadTo(base);
    item.DownloadURL = FileUrl("Spot.kxwj");
    // The base is set anew before each download, so none starts from what an earlier call left in
    // the variable.
    base = OnlineTimeSeriesFolder() + "Spot";
    item.DownloadTo(base);
    const QJsonArray calls = Server->Calls();
    ASSERT_EQ(calls.size(), 2);
    // The calls are recorded in order of arrival: first the localhost download without a token,
    // then the one from the API's own address with it.
    EXPECT_TRUE(calls[0].toObject()["auth"].isNull());
    EXPECT_EQ(calls[1].toObject()["auth"].toString(), WebApiToken);

    // Without a token setting nothing is sent and the API refuses: the error reaches the caller.
    Reg->AXWriteString("OnlineData", "OnlineDataAuthToken", "");
    base = OnlineTimeSeriesFolder() + "Spot";
    EXPECT_THROW(item.DownloadTo(base), std::exception);
    for (const char* leaf : {"../escape", "..", "", "a/b"})
        EXPECT_THROW(OnlineTimeSeriesFileBase(leaf), std::exception) << leaf;
}

// Replaces the loading of a downloaded series by a hook that notes the file name, so tests can
// tell which files the window would have added, and in which order.
class OnlineTimeSeriesFormTest : public WebApiFixture {
protected:
    void SetUp() override
    {
        WebApiFixture::SetUp();
        RegisterQELDialogsImpl();
        OnlineTimeSeriesHooks().LoadSeriesFile = [this](const QString& File) { Loaded << File; };
    }
    void TearDown() override
    {
        // The hook is global and captures this fixture, so it must be cleared before the fixture
        // object is destroyed.
        OnlineTimeSeriesHooks().LoadSeriesFile = nullptr;
        WebApiFixture::TearDown();
    }
    // Call it before the window is shown, since showing the window brings the catalogue request. A
    // non-zero Delay holds the answer back so that a test can act during the load.
    void Serve(const QJsonArray& Catalogue, double Delay = 0) const
    {
        Server->Configure({{"catalogue", Catalogue}, {"delay", Delay}});
    }
    static bool Settled(TOnlineTimeSeriesForm& F) { return !F.Explorer()->isFetchingData; }
    // Searches depth first below Node, without testing Node itself, and returns the first match or
    // null. A child is compared before its own descendants, so of two equal texts on one branch
    // the upper one wins.
    static QTreeWidgetItem* Find(QTreeWidgetItem* Node, const QString& Text)
    {
        for (int i = 0; i < Node->childCount(); ++i) {
            if (Node->child(i)->text(0) == Text) return Node->child(i);
            if (auto* inner = Find(Node->child(i), Text)) return inner;
        }
        return nullptr;
    }
    static void DoubleClick(QTreeWidget* Tree, QTreeWidgetItem* Item)
    {
        // The click position is taken in viewport coordinates, so the item must be scrolled into
        // view first. An item under a collapsed parent has no rectangle to hit; callers expand the
        // tree beforehand.
        Tree->scrollToItem(Item);
        const QPoint at = Tree->visualItemRect(Item).center();
        // The plain click makes the item the pressed and current one, as the item view expects
        // before it accepts a double click there.
        QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(Tree->viewport(), Qt::LeftButton, {}, at);
    }
    QStringList Loaded;
};

TEST_F(OnlineTimeSeriesFormTest, BuildsGroupFoldersAndItemsAndDoubleClickAddsTheSeries)
{
    // The first two paths differ by a trailing slash and must share their folders. The last entry
    // has a numeric Path and must be skipped without spoiling the rest or leaving a status text.
    Serve({TsEntry("a/b/c", FileUrl("x.y.kxwj"), "XY"), TsEntry("a/b/c/", FileUrl("other.kxwj"), "Other"),
           TsEntry("Denmark/Prices/", FileUrl("spot_2023.kxwj"), "Spot", "EUR/MWh", "Day-ahead"),
           QJsonObject{{"SampleInformation", QJsonObject{{"Path", 1}}}}});
    TOnlineTimeSeriesForm f;
    f.show();
    EXPECT_EQ(f.windowTitle(), "Online Time Series");
    QTRY_VERIFY_WITH_TIMEOUT(Settled(f), WaitLimitMs);
    QTreeWidget* tree = f.Explorer()->tlItems;
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* group = tree->topLevelItem(0);
    EXPECT_EQ(group->text(0), "Time series");
    ASSERT_EQ(group->childCount(), 2) << "a and Denmark are not shown: b and Prices are";
    QTreeWidgetItem* b = group->child(0);
    EXPECT_EQ(b->text(0), "b");
    ASSERT_EQ(b->childCount(), 1) << "the second item reuses the folders";
    QTreeWidgetItem* c = b->child(0);
    ASSERT_EQ(c->childCount(), 2);
    // Leaves are labelled with the file name less its last extension, not with the series name:
    // "x.y.kxwj" becomes "x.y" although the entry is called "XY".
    EXPECT_EQ(c->child(0)->text(0), "x.y");
    EXPECT_EQ(group->child(1)->text(0), "Prices");
    EXPECT_TRUE(f.Explorer()->StatusText().isEmpty());
    // The %s in the configured address has been replaced by the version query, built from the 5.1
    // that the fixture sets.
    EXPECT_EQ(Server->Calls()[0].toObject()["path"].toString(), "/kalorimax/v1/timeseries/?version=5_1");
    EXPECT_EQ(Server->Calls()[0].toObject()["auth"].toString(), WebApiToken);

    QTreeWidgetItem* spot = Find(group, "spot_2023");
    ASSERT_TRUE(spot);
    EXPECT_FALSE(f.btAdd->isEnabled());
    tree->expandAll();
    DoubleClick(tree, spot);
    EXPECT_EQ(f.lbTitle->text(), "Spot");
    EXPECT_EQ(f.lbUnit->text(), "EUR/MWh");
    EXPECT_EQ(f.lbCommentText->text(), "Day-ahead");
    EXPECT_TRUE(f.btAdd->isEnabled());
    // The download is finished when DoubleClick returns, so no waiting is needed. Exactly one file
    // also shows that the clicks making up the gesture do not add the series twice.
    ASSERT_EQ(Loaded.size(), 1);
    EXPECT_EQ(QFileInfo(Loaded[0]).fileName(), "spot_2023.kxwj");
    EXPECT_EQ(QFileInfo(Loaded[0]).absolutePath(), QDir(Folder + "/work/Online TimeSeries").absolutePath());

    // A second load shows the tree it has and asks nobody.
    f.Explorer()->LoadExamples("Time series");
    EXPECT_TRUE(Settled(f));
    EXPECT_EQ(tree->topLevelItemCount(), 1);
    // The two calls are the catalogue and the one download; reading the call record is not itself
    // recorded.
    EXPECT_EQ(Server->Calls().size(), 2);
    // A group name that matches nothing gives a status text instead of an exception, and must not
    // keep the window from closing.
    f.Explorer()->LoadExamples("Nothing");
    EXPECT_EQ(f.Explorer()->StatusText(), "Loading error, folder or files not found");
    EXPECT_TRUE(f.close()) << "a window without matching items still closes";
}

TEST_F(OnlineTimeSeriesFormTest, AddingTheSameSeriesAgainNeverOverwritesAnEarlierDownload)
{
    Serve({TsEntry("P/Q", FileUrl("Spot.kxwj"), "Spot")});
    TOnlineTimeSeriesForm f;
    f.show();
    QTRY_VERIFY_WITH_TIMEOUT(Settled(f), WaitLimitMs);
    f.Explorer()->tlItems->expandAll();
    QTreeWidgetItem* node = Find(f.Explorer()->tlItems->topLevelItem(0), "Spot");
    ASSERT_TRUE(node);
    f.Explorer()->tlItems->setCurrentItem(node);
    // Each click downloads the same URL again. The first file keeps the plain name and the later
    // ones get a counter, (1) and then (2), so a series already in use stays untouched.
    for (int i = 0; i < 3; ++i) QTest::mouseClick(f.btAdd, Qt::LeftButton);
    QStringList names;
    for (const QString& file : Loaded) names << QFileInfo(file).fileName();
    EXPECT_EQ(names, QStringList({"Spot.kxwj", "Spot (1).kxwj", "Spot (2).kxwj"}));
}

TEST_F(OnlineTimeSeriesFormTest, SearchFindsNameCommentSymbolAndUnitIgnoringCase)
{
    Serve({TsEntry("a/b", FileUrl("xabcx.kxwj"), "First", "kW"), TsEntry("a/c", FileUrl("heat.kxwj"), "Heat", "MWh"),
           TsEntry("a/c", FileUrl("price.kxwj"), "Price", "EUR/MWh"),
           TsEntry("a/d", FileUrl("temp.kxwj"), "Temp", "°C", "Outdoor in Aarhus")});
    TOnlineTimeSeriesForm f;
    f.show();
    QTRY_VERIFY_WITH_TIMEOUT(Settled(f), WaitLimitMs);
    TExplorerSearchForm* bar = f.ExplorerWithSearchPanel->SearchForm();
    // Found is in text order, not catalogue order. "a" finds heat by its name, temp by "Aarhus" in
    // its comment and xabcx by its file name. It does not find price, although that entry's folder
    // path and URL contain an a, so neither of those is searched.
    struct Case {
        const char* Text;
        QStringList Found;
    } cases[] = {{"ABC", {"xabcx"}},
                 {"eur/mwh", {"price"}},
                 {"aarhus", {"temp"}},
                 {"nothing", {}},
                 {"a", {"heat", "temp", "xabcx"}}};
    // The rounds share one window. From the second on the group is already hidden by the round
    // before, so a search has to look through hidden nodes too.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        bar->teSearchBar->clear();
        QTest::keyClicks(bar->teSearchBar, c.Text);
        QTest::keyClick(bar->teSearchBar, Qt::Key_Return);
        QTreeWidgetItem* results = Find(f.Explorer()->GetTreerootNode(), "Search results");
        ASSERT_TRUE(results);
        EXPECT_FALSE(results->isHidden());
        QStringList found;
        // Hidden rows and rows with children are passed over, so what remains is the leaves a user
        // sees as hits.
        for (int i = 0; i < results->childCount(); ++i)
            if (!results->child(i)->isHidden() && results->child(i)->childCount() == 0)
                found << results->child(i)->text(0);
        EXPECT_EQ(found, c.Found);
        EXPECT_TRUE(bar->imBackButton->isVisible());
        EXPECT_TRUE(f.Explorer()->StatusText().isEmpty());
        EXPECT_TRUE(f.Explorer()->tlItems->topLevelItem(0)->isHidden()) << "only the results are shown";
    }
    // An empty search keeps every node and still lists all leaves under the results.
    TGenericSearch search;
    // This search object runs apart from the window's own: the first callback supplies the tree to
    // look through, the second receives the node holding the results.
    search.GetTreerootFunc = [&] { return f.Explorer()->GetTreerootNode(); };
    QTreeWidgetItem* shown = nullptr;
    search.OnSearch = [&](QTreeWidgetItem* r) { shown = r; };
    search.Search(std::make_unique<TSearchParams>());
    ASSERT_TRUE(shown);
    int leaves = 0;
    for (int i = 0; i < shown->childCount(); ++i) leaves += shown->child(i)->childCount() == 0 ? 1 : 0;
    // One leaf for each of the four catalogue entries.
    EXPECT_EQ(leaves, 4);
    // The back image reloads the group.
    QTest::mouseClick(bar->imBackButton, Qt::LeftButton);
    EXPECT_FALSE(f.Explorer()->tlItems->topLevelItem(0)->isHidden());
}

TEST_F(OnlineTimeSeriesFormTest, FailedLoadsShowTheirMessageAndTheWindowStaysClosable)
{
    struct Case {
        const char* What;
        QString CatalogueUrl;
        QJsonValue Catalogue;
        QString Status;
    } cases[] = {
        {"server down", "http://127.0.0.1:9/kalorimax/v1/timeseries/%s", QJsonArray{},
         "Error reaching server 127.0.0.1: Could not connect to the server."},
        {"token refused", "", QJsonArray{},
         "Error reaching server 127.0.0.1: The username/password combination was not accepted by the server."},
        {"no list", "", QJsonObject{{"a", 1}},
         "The catalogue could not be read: 127.0.0.1 sent no data: a JSON object where a list was asked for"},
        {"not JSON", "", QJsonValue("{oops"), "The catalogue could not be read: 127.0.0.1 sent no data: no whole JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Token and address are written in every round, so the wrong token or dead address of one
        // case does not leak into the next.
        Reg->AXWriteString("OnlineData", "OnlineDataAuthToken",
                           QString(c.What) == "token refused" ? "wrong" : WebApiToken);
        Reg->AXWriteString("OnlineData\\Datalinks", "TimeSeries",
                           c.CatalogueUrl.isEmpty() ? Server->Url("/kalorimax/v1/timeseries/%s") : c.CatalogueUrl);
        Server->Configure({{"catalogue", c.Catalogue}});
        // The window is expected to delete itself after closing, so it lives on the heap and a
        // QPointer watches it turn null. The wait at the end lets the event loop carry out the
        // deletion.
        auto* f = new TOnlineTimeSeriesForm;
        QPointer<TOnlineTimeSeriesForm> alive = f;
        f->show();
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*f), WaitLimitMs);
        EXPECT_TRUE(f->Explorer()->StatusText().startsWith(c.Status)) << f->Explorer()->StatusText().toStdString();
        EXPECT_TRUE(f->Explorer()->lbStatus->isVisible());
        EXPECT_FALSE(f->Explorer()->tlItems->isVisible());
        EXPECT_TRUE(f->close());
        QTRY_VERIFY(!alive);
    }
}

// A catalogue that trickles stops at the downloads' time limit, one without end at their
// size cap (before, the first held its load for a day and the second grew without bound):
// the window says it could not load, naming the host and the limit, and closes.
TEST_F(OnlineTimeSeriesFormTest, ATricklingOrEndlessCatalogueStopsAtTheDownloadLimits)
{
    // Small limits keep the test short: the trickling answer runs into the 2 s, the endless one
    // into the 1 MB.
    Reg->AXWriteInteger("OnlineData", "DownloadTimeLimitSeconds", 2);
    Reg->AXWriteInteger("OnlineData", "DownloadLimitMB", 1);
    for (const auto& [path, says] :
         {std::pair{"/other/trickle/catalogue", "127.0.0.1 did not finish its answer within the time limit of 2 s."},
          std::pair{"/other/endless/catalogue", "The answer of 127.0.0.1 is larger than the limit of 1 MB; it was broken off."}}) {
        SCOPED_TRACE(path);
        Reg->AXWriteString("OnlineData\\Datalinks", "TimeSeries", Server->Url(path));
        auto* f = new TOnlineTimeSeriesForm;
        QPointer<TOnlineTimeSeriesForm> alive = f;
        f->show();
        QElapsedTimer clock;
        clock.start();
        // The wait is twice as long as the elapsed time allowed below, so a load that ends late is
        // reported with its duration rather than as a bare timeout.
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*f), 4 * WaitLimitMs);
        EXPECT_LT(clock.elapsed(), 2 * WaitLimitMs);
        EXPECT_EQ(f->Explorer()->StatusText(), QStringLiteral("Error reaching server 127.0.0.1: ") + says);
        EXPECT_FALSE(f->Explorer()->tlItems->isVisible());
        EXPECT_TRUE(f->close());
        QTRY_VERIFY(!alive);
    }
}

TEST_F(OnlineTimeSeriesFormTest, RefusesToCloseWhileTheCatalogueLoads)
{
    // The delay keeps the catalogue answer outstanding while the close is tried; the same close
    // succeeds once the load has settled.
    Serve({TsEntry("a/b", FileUrl("s.kxwj"), "S")}, 1.0);
    auto* f = new TOnlineTimeSeriesForm;
    QPointer<TOnlineTimeSeriesForm> alive = f;
    f->show();
    EXPECT_EQ(f->Explorer()->StatusText(), "Getting online files...");
    EXPECT_FALSE(f->close());
    EXPECT_TRUE(f->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(Settled(*f), WaitLimitMs);
    EXPECT_TRUE(f->close());
    QTRY_VERIFY(!alive);
}

TEST_F(OnlineTimeSeriesFormTest, AFailedDownloadSaysSoAndAddsNothing)
{
    Serve({TsEntry("a/b", Server->Url("/kalorimax/files/missing.bin"), "Missing")});
    TOnlineTimeSeriesForm f;
    f.show();
    QTRY_VERIFY_WITH_TIMEOUT(Settled(f), WaitLimitMs);
    f.Explorer()->tlItems->expandAll();
    // The extension is dropped whatever it is, so "missing.bin" is listed as "missing".
    QTreeWidgetItem* node = Find(f.Explorer()->tlItems->topLevelItem(0), "missing");
    ASSERT_TRUE(node);
    f.Explorer()->tlItems->setCurrentItem(node);
    QString said;
    const auto saved = OnShowMessageForm;
    // The message hook is global and this lambda refers to a local variable, so the saved handler
    // is put back right after the click.
    OnShowMessageForm = [&](const QString& Msg, const QString&, bool) { said = Msg; };
    QTest::mouseClick(f.btAdd, Qt::LeftButton);
    OnShowMessageForm = saved;
    EXPECT_FALSE(said.isEmpty());
    EXPECT_TRUE(Loaded.isEmpty());
}

// A double click on a series whose server sends a byte a second: the window goes on (its
// timers tick), the status shows the wait and its Abort ends the download at once; an
// answer without end stops at the size limit. Neither leaves a file.
TEST_F(OnlineTimeSeriesFormTest, ATricklingDownloadIsAbortedAnEndlessOneStopsAtTheLimitAndNoFileStays)
{
    const QString trickle = QStringLiteral("http://localhost:%1/other/trickle/Slow.kxwj").arg(Server->Port());
    const QString endless = QStringLiteral("http://localhost:%1/other/endless/Endless.kxwj").arg(Server->Port());
    Serve({TsEntry("a/b", trickle, "Slow"), TsEntry("a/b", endless, "Endless")});
    TOnlineTimeSeriesForm f;
    f.show();
    QTRY_VERIFY_WITH_TIMEOUT(Settled(f), WaitLimitMs);
    f.Explorer()->tlItems->expandAll();
    QString said;
    const auto saved = OnShowMessageForm;
    OnShowMessageForm = [&](const QString& Msg, const QString&, bool) { said = Msg; };

    int ticks = 0;
    QTimer ticker;
    // Ticks advance only while events are processed. In the 1500 ms before the abort a 50 ms timer
    // can fire about 30 times; at least 20 are demanded below, which leaves room for a slow
    // machine.
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(50);
    QString statusDuringWait;
    QElapsedTimer sinceAbort;
    // Serves as the timer's context object: should the test end early, its destruction cancels the
    // pending shot, which would otherwise touch dead locals.
    QObject pressScope;
    // The double click returns only when the download has ended, so the press on Abort has to be
    // scheduled beforehand and runs from the event loop inside that wait.
    QTimer::singleShot(1500, &pressScope, [&] {
        statusDuringWait = GetStatusMsg()->Status();
        sinceAbort.start();
        GetStatusMsg()->Button1Click();
    });
    QTreeWidgetItem* slow = Find(f.Explorer()->tlItems->topLevelItem(0), "Slow");
    ASSERT_TRUE(slow);
    DoubleClick(f.Explorer()->tlItems, slow);
    // A clock that was never started means the abort did not run; -1 then fails the check for at
    // least 0 instead of passing as a quick abort.
    const qint64 afterAbort = sinceAbort.isValid() ? sinceAbort.elapsed() : -1;
    EXPECT_EQ(statusDuringWait, "Waiting for localhost");
    EXPECT_GE(ticks, 20) << "the window stood still";
    EXPECT_GE(afterAbort, 0);
    EXPECT_LT(afterAbort, 1000) << "the download went on " << afterAbort << " ms after Abort";
    EXPECT_EQ(said, "The download from localhost was aborted");
    EXPECT_TRUE(Loaded.isEmpty());
    EXPECT_TRUE(QDir(OnlineTimeSeriesFolder()).entryList(QDir::Files).isEmpty())
        << QDir(OnlineTimeSeriesFolder()).entryList(QDir::Files).join(", ").toStdString();

    Reg->AXWriteInteger("OnlineData", "DownloadLimitMB", 2);
    // Cleared so that the abort message of the first download cannot stand in for the one expected
    // from the second.
    said.clear();
    QTreeWidgetItem* big = Find(f.Explorer()->tlItems->topLevelItem(0), "Endless");
    ASSERT_TRUE(big);
    DoubleClick(f.Explorer()->tlItems, big);
    OnShowMessageForm = saved;
    EXPECT_EQ(said, "The answer of localhost is larger than the limit of 2 MB; it was broken off.");
    EXPECT_TRUE(Loaded.isEmpty());
    EXPECT_TRUE(QDir(OnlineTimeSeriesFolder()).entryList(QDir::Files).isEmpty());
}

}  // namespace
}  // namespace kx::test

namespace kx::test {
namespace {

TEST_F(WebApiHostTest, TheStandInAnswersCurlAsTheApiWould)
{
    // curl as the outside client: status code on the last line, the body before it.
    const auto curl = [](const QStringList& Args) {
        QProcess p;
        // -s silences the progress output and -w appends a line break and the status code, so a
        // result reads as body, line break, code.
        p.start("curl", QStringList{"-s", "-w", "\n%{http_code}"} + Args);
        p.waitForFinished(WaitLimitMs);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString token = "X-Auth: " + QString(WebApiToken);
    EXPECT_TRUE(curl({Server->Url("/kalorimax/v1/timeseries/x")}).endsWith("\n401")) << "no token, no catalogue";
    const QString file = curl({"-H", token, Server->Url("/kalorimax/files/Spot.kxwj")});
    ASSERT_TRUE(file.endsWith("\n200")) << file.toStdString();
    // Taking sections 0 to -2 cuts off the last line, the status code, and leaves the body to be
    // parsed.
    const QJsonObject series = QJsonDocument::fromJson(file.section('\n', 0, -2).toUtf8()).object();
    EXPECT_EQ(series["Name"].toString(), "Spot");
    EXPECT_EQ(series["Time series"].toArray().size(), 3);

    Server->Configure({{"answers", QJsonObject{{"/prices/v1/electricity/DK1/", "Time;DK1 Spot\n2024-03-01-00.00;41.5\n"}}}});
    EXPECT_TRUE(curl({Server->Url("/prices/v1/electricity/DK1/?kmarkt=1")}).endsWith("\n401"));
    EXPECT_EQ(curl({"-H", token, Server->Url("/prices/v1/electricity/DK1/?kmarkt=1")}),
              "Time;DK1 Spot\n2024-03-01-00.00;41.5\n\n200");
}

}  // namespace
}  // namespace kx::test
