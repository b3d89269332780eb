#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTreeWidget>

#include "online/explorers/ExampleCatalogue.h"
#include "app/ui/ProjectPreviewFrm.h"
#include "foundation/QELDialogsImpl.h"
#include "foundation/QELZip.h"
#include "foundation/ShowStatus.h"
#include "foundation/axsDialogs.h"
#include "online/ui/ExamplesExplorer.h"
#include "tests/online_ui/WebApiStandIn.h"

namespace kx::test {
namespace {

// Builds one catalogue entry by letting the meta information write itself and parsing the result,
// so the entry keeps the layout the program itself writes. The tree takes its folders from Path,
// its item name from the file name in Url: "samples/District/Big" with ".../Harbour.kxpx" becomes
// the item "Harbour" below "Big".
QJsonObject Example(const QString& Path, const QString& Url, const QString& Language, const QStringList& Tags = {},
                    double SaveDate = 45000.5)
{
    TProjMetaInformation meta;
    meta.Data.ShortDesc = QStringLiteral("An example");
    meta.Data.Language = Language;
    meta.Data.SaveDate = SaveDate;
    meta.Tags = Tags;
    QJsonObject entry = QJsonDocument::fromJson(meta.WriteToBytes()).object();
    // The place and the download address are not fields of the meta information, so they are added
    // after it has been turned into JSON.
    entry["SampleInformation"] = QJsonObject{{"Path", Path}, {"DownloadUrl", Url}};
    return entry;
}

class ExamplesExplorerTest : public WebApiFixture {
protected:
    void SetUp() override
    {
        WebApiFixture::SetUp();
        RegisterQELDialogsImpl();
        // Needs the base fixture's SetUp to have run, since Server and Reg are used here. The
        // catalogue's own address is stored, so no test depends on how one would be derived from
        // the host.
        Reg->AXWriteString("OnlineData\\Datalinks", "Examples", Server->Url("/kalorimax/v1/samples/%s"));
        Project = Folder + "/served.kxpx";
        QFile f(Project);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // These bytes hold no meta information, so no save date can be read from a downloaded
        // copy. That is why opening the same example twice yields two files in the first test;
        // tests that need a readable date overwrite the file with WriteProjectSavedAt.
        f.write("not checked here");
    }
    // The three names share one path. The server is given the path and not the bytes, so rewriting
    // Project later changes what the next download returns without another Configure.
    QJsonObject Files() const { return {{"Harbour.kxpx", Project}, {"Hafen.kxpx", Project}, {"Plain.kxmp", Project}}; }
    // Searches depth first below Node, comparing the first column exactly, and returns the first
    // match or null. Node itself is not compared, so a search of the whole tree starts at
    // invisibleRootItem(). Hidden items are found too.
    static QTreeWidgetItem* Find(QTreeWidgetItem* Node, const QString& Text)
    {
        for (int i = 0; i < Node->childCount(); ++i) {
            if (Node->child(i)->text(0) == Text) return Node->child(i);
            if (auto* inner = Find(Node->child(i), Text)) return inner;
        }
        return nullptr;
    }
    QString Project;
};

TEST_F(ExamplesExplorerTest, GroupsByLanguageShowsEnglishFirstSearchesTagsAndOpensADownload)
{
    // One entry for each case of the language box: a language other than English, English, and an
    // empty language. Only the English one carries a tag, which the search further down relies on.
    Server->Configure({{"samples", QJsonArray{Example("samples/Deutsch", FileUrl("Hafen.kxpx"), "Deutsch"),
                                              Example("samples/District/Big", FileUrl("Harbour.kxpx"), "English",
                                                      {"District Heating"}),
                                              Example("samples/Other", FileUrl("Plain.kmpx"), "")}},
                       {"files", Files()}});
    QWidget host;
    TProjectPreviewForm preview(&host);
    QStringList opened;
    TExamplesPane pane(&host, &preview, [&](const QString& File) { opened << File; });
    host.show();
    pane.Reload();
    // Reload returns before the catalogue has arrived. Reading the box or the tree ahead of this
    // wait would find them unfilled.
    QTRY_VERIFY_WITH_TIMEOUT(!pane.Explorer()->isFetchingData, WaitLimitMs);
    QStringList languages;
    for (int i = 0; i < pane.cbLanguage->count(); ++i) languages << pane.cbLanguage->itemText(i);
    // The empty language is listed as "None". English becomes the current choice although
    // "Deutsch" stands before it.
    EXPECT_EQ(languages, QStringList({"Deutsch", "English", "None"}));
    EXPECT_EQ(pane.cbLanguage->currentText(), "English");
    QTreeWidget* tree = pane.Explorer()->tlItems;
    // The top level holds the language nodes. Choosing a language hides the others and does not
    // remove them, so only nodes that are not hidden count as shown.
    QStringList shown;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (!tree->topLevelItem(i)->isHidden()) shown << tree->topLevelItem(i)->text(0);
    EXPECT_EQ(shown, QStringList({"English"}));
    QTreeWidgetItem* harbour = Find(tree->invisibleRootItem(), "Harbour");
    ASSERT_TRUE(harbour);
    EXPECT_EQ(harbour->parent()->text(0), "Big");
    EXPECT_EQ(harbour->text(1), "English");
    // Only the presence of a date is checked; its text form is left open.
    EXPECT_FALSE(harbour->text(2).isEmpty());
    // "Plain" belongs to the hidden "None" group and is still found, because Find does not look at
    // visibility.
    QTreeWidgetItem* plain = Find(tree->invisibleRootItem(), "Plain");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->text(1), "None");
    EXPECT_EQ(pane.Explorer()->GetItemImageIndex(plain), 1);
    EXPECT_EQ(pane.Explorer()->GetItemImageIndex(harbour), 3);

    // Selecting shows the example in the start page's preview.
    tree->expandAll();
    tree->setCurrentItem(harbour);
    // Both are read straight after the selection, so the preview has to be filled within
    // setCurrentItem. The title drops the extension, the path keeps it.
    EXPECT_EQ(preview.ProjectTitle(), "Harbour");
    EXPECT_EQ(preview.ItemPath(), "Harbour.kxpx");

    // The tags are searched, the name need not match.
    TExplorerSearchForm* bar = pane.Panel->SearchForm();
    // "heat" occurs in the tag "District Heating" and not in the name "Harbour", so a hit shows
    // that tags are matched by part and without regard to case. Return starts the search.
    QTest::keyClicks(bar->teSearchBar, "heat");
    QTest::keyClick(bar->teSearchBar, Qt::Key_Return);
    QTreeWidgetItem* results = Find(tree->invisibleRootItem(), "Search results");
    ASSERT_TRUE(results);
    QStringList found;
    // The results are a node of their own inside the same tree, and its hidden children are not
    // hits.
    for (int i = 0; i < results->childCount(); ++i)
        if (!results->child(i)->isHidden()) found << results->child(i)->text(0);
    EXPECT_EQ(found, QStringList({"Harbour"}));

    // A double click downloads into the work folder and opens; a copy that is no project of
    // the example's date is never overwritten.
    pane.Explorer()->OpenNode(harbour);
    // The first call left Harbour.kxpx with bytes that carry no date. The second call cannot
    // recognise it as the same example, so it downloads again and takes the next free name,
    // "Harbour (1).kxpx".
    pane.Explorer()->OpenNode(harbour);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(QFileInfo(opened[0]).fileName(), "Harbour.kxpx");
    EXPECT_EQ(QFileInfo(opened[1]).fileName(), "Harbour (1).kxpx");
    // absolutePath() cuts off the last part, so the "x" is only a filler that makes both sides
    // name the folder.
    EXPECT_EQ(QFileInfo(opened[0]).absolutePath(), QFileInfo(Folder + "/work/Online Projects/x").absolutePath());
}

TEST_F(ExamplesExplorerTest, AServerThatIsDownShowsErrorReachingServer)
{
    // The loopback address keeps the test off the network. It counts on nothing listening at that
    // port, so the connection is refused at once.
    Reg->AXWriteString("OnlineData\\Datalinks", "Examples", "http://127.0.0.1:9/kalorimax/v1/samples/%s");
    QWidget host;
    TProjectPreviewForm preview(&host);
    TExamplesPane pane(&host, &preview, [](const QString&) {});
    host.show();
    pane.Reload();
    QTRY_VERIFY_WITH_TIMEOUT(!pane.Explorer()->isFetchingData, WaitLimitMs);
    // The message names the host without its port. Only the start is compared, which leaves room
    // for further text behind it.
    EXPECT_TRUE(pane.Explorer()->StatusText().startsWith("Error reaching server 127.0.0.1: Could not connect to the server."))
        << pane.Explorer()->StatusText().toStdString();
    // Without a catalogue not even the "None" entry appears.
    EXPECT_EQ(pane.cbLanguage->count(), 0);
}

TEST_F(ExamplesExplorerTest, WithoutTheWebApisAddressTheExplorersSaySoAskNothingAndWriteNothing)
{
    // A fresh start: neither the API's host nor a catalogue's own address is set.
    Reg->AXDeleteIdent("OnlineData", "WebApiHost");
    Reg->AXDeleteIdent("OnlineData\\Datalinks", "Examples");
    Reg->AXDeleteIdent("OnlineData\\Datalinks", "TimeSeries");
    Server->Configure({});
    QWidget host;
    TProjectPreviewForm preview(&host);
    TExamplesPane pane(&host, &preview, [](const QString&) {});
    host.show();
    pane.Reload();
    QTRY_VERIFY_WITH_TIMEOUT(!pane.Explorer()->isFetchingData, WaitLimitMs);
    EXPECT_EQ(pane.Explorer()->StatusText(),
              QStringLiteral("The online examples need the web API's address: set it in Options \u2192 \"Online Data\"."));
    EXPECT_TRUE(Server->Calls().isEmpty()) << "a request went out without an address";
    // Looking for an address must not store a default on the way; a stored one would make the next
    // start look as if the user had set it.
    EXPECT_FALSE(Reg->AXKeyExists("OnlineData", "WebApiHost")) << "the API's host was written";
    // "TimeSeries" and "VersionParameter" have nothing to do with this pane's catalogue. They are
    // checked so that showing one explorer does not fill in the values of others.
    for (const char* key : {"Examples", "TimeSeries", "VersionParameter"})
        EXPECT_FALSE(Reg->AXKeyExists("OnlineData\\Datalinks", key)) << key << " was written";
}

TEST_F(ExamplesExplorerTest, ASingleLanguageIsShownToo)
{
    // QComboBox makes the first item added to an empty box current by itself. With a single
    // language, choosing it afterwards is no change and sends no signal, so the tree must not
    // depend on such a signal to be filled.
    Server->Configure({{"samples", QJsonArray{Example("samples/District", FileUrl("Harbour.kxpx"), "English")}}});
    QWidget host;
    TProjectPreviewForm preview(&host);
    TExamplesPane pane(&host, &preview, [](const QString&) {});
    host.show();
    pane.Reload();
    QTRY_VERIFY_WITH_TIMEOUT(!pane.Explorer()->isFetchingData, WaitLimitMs);
    EXPECT_TRUE(pane.Explorer()->StatusText().isEmpty()) << pane.Explorer()->StatusText().toStdString();
    EXPECT_EQ(pane.cbLanguage->currentText(), "English");
}

// A project file as the server keeps it: its meta information saved at Date.
void WriteProjectSavedAt(const QString& File, double Date)
{
    TProjMetaInformation meta;
    meta.Data.ShortDesc = QStringLiteral("A harbour town");
    meta.Data.SaveDate = Date;
    TZipFile z;
    // The test calls this twice for the same path, and the second call has to replace the first
    // archive, not add to it.
    z.Open(File, zmWrite);
    // Nothing but the meta information goes in, which is enough for both DownloadExample and
    // LoadProjMetaInformationFromFile to find the save date.
    AddMetaInformationToZip(z, meta);
    // A zip's directory stands at its end, so the archive has to be closed before the server may
    // hand the file out.
    z.Close();
}

TEST_F(ExamplesExplorerTest, ACopySavedAtTheExamplesDateIsReusedAndAResavedExampleGetsTheNextName)
{
    // The halves and quarters are exact in binary, so the dates survive a comparison for equality
    // after being written and read back.
    const double first = 45000.5, second = 45100.25;
    WriteProjectSavedAt(Project, first);
    Server->Configure({{"files", Files()}});
    // Makes the information the catalogue would give for the same example saved at Date. The path,
    // address and name stay the same, so the date alone decides between reuse and a new download.
    auto served = [&](double Date) {
        return CreateOnlineMetaInformation(Example("samples/District", FileUrl("Harbour.kxpx"), "English", {}, Date));
    };
    // Counts the recorded requests for the file itself; each comparison adds 0 or 1. This tells a
    // reused copy from one fetched again under the same name.
    auto downloads = [&] {
        int n = 0;
        for (const QJsonValue& c : Server->Calls()) n += c.toObject()["path"].toString().endsWith("/Harbour.kxpx");
        return n;
    };
    const QString base = OnlineProjectsFileBase("Harbour");
    const auto example = served(first);
    ASSERT_TRUE(example);
    const QString a = DownloadExample(*example, base);
    EXPECT_EQ(QFileInfo(a).fileName(), "Harbour.kxpx");
    EXPECT_EQ(DownloadExample(*example, base), a);  // unchanged on the server: the same file
    EXPECT_EQ(downloads(), 1);

    // The server's copy is saved again: a new file beside the first, then reused too.
    WriteProjectSavedAt(Project, second);
    const auto resaved = served(second);
    const QString b = DownloadExample(*resaved, base);
    EXPECT_EQ(QFileInfo(b).fileName(), "Harbour (1).kxpx");
    // Harbour.kxpx still carries 45000.5 and does not match, while "Harbour (1).kxpx" carries
    // 45100.25 and does. The search for a reusable copy therefore has to go past the first name
    // and must not end in "Harbour (2).kxpx".
    EXPECT_EQ(DownloadExample(*resaved, base), b);
    EXPECT_EQ(downloads(), 2);
    QString error;
    // The date is read back from the file on disk, since an unchanged name alone would not show
    // that the contents were left as they were.
    const auto kept = LoadProjMetaInformationFromFile(a, true, error);
    ASSERT_TRUE(kept) << error.toStdString();
    EXPECT_DOUBLE_EQ(kept->Data.SaveDate, first);  // the first copy was not overwritten
}

TEST_F(ExamplesExplorerTest, TheHeaderMenuShowsAndHidesColumnsAndNarrowTreesHideThemToo)
{
    Server->Configure({{"samples", QJsonArray{Example("samples/District/Big", FileUrl("Harbour.kxpx"), "English")}},
                       {"files", Files()}});
    QWidget host;
    TProjectPreviewForm preview(&host);
    TExamplesPane pane(&host, &preview, [](const QString&) {});
    host.show();
    pane.Reload();
    QTRY_VERIFY_WITH_TIMEOUT(!pane.Explorer()->isFetchingData, WaitLimitMs);
    TExampleExplorerForm* explorer = pane.Explorer();
    QTreeWidget* tree = explorer->tlItems;
    // Lists the headings of the visible columns in column order, so one comparison covers both
    // which columns are shown and their sequence.
    auto shown = [&] {
        QStringList out;
        for (int c = 0; c < tree->columnCount(); ++c)
            if (!tree->isColumnHidden(c)) out << tree->headerItem()->text(c);
        return out;
    };
    // Asked after the catalogue has arrived, because the width depends on the names in the tree.
    // The sizes below are given relative to it and so do not depend on the font.
    const int needed = explorer->NeededNameWidth();
    // The room beyond the names decides: 200 pixels hold Language and Date, 120 hold Language
    // alone, 20 hold neither.
    tree->resize(needed + 200, 300);
    EXPECT_EQ(shown(), QStringList({"Name", "Language", "Date"}));
    // Too narrow for the names and both columns: the last goes first.
    tree->resize(needed + 120, 300);
    EXPECT_EQ(shown(), QStringList({"Name", "Language"}));
    tree->resize(needed + 20, 300);
    EXPECT_EQ(shown(), QStringList({"Name"}));
    // Columns hidden for lack of room come back by themselves when the tree widens, unlike those
    // the user has unticked.
    tree->resize(needed + 200, 300);
    EXPECT_EQ(shown(), QStringList({"Name", "Language", "Date"}));

    // The header's menu: every column but the names, ticked as shown; unticking hides.
    explorer->ShowHeaderPopup(tree->mapToGlobal(QPoint(10, 5)));
    QStringList items, visible;
    // The names column has an action as well, only an invisible one. That keeps an action's
    // position equal to its column's number, which the use of actions()[1] for Language relies on.
    for (QAction* a : explorer->popupHeader->actions()) {
        items << a->text();
        if (a->isVisible()) visible << a->text();
        EXPECT_TRUE(a->isChecked()) << a->text().toStdString();
    }
    EXPECT_EQ(items, QStringList({"Name", "Language", "Date"}));
    EXPECT_EQ(visible, QStringList({"Language", "Date"}));
    explorer->popupHeader->actions()[1]->trigger();
    // trigger() works the action without closing the menu, so the menu is closed by hand.
    explorer->popupHeader->hide();
    EXPECT_EQ(shown(), QStringList({"Name", "Date"}));
    // A column is shown only if it is ticked and there is room for it, so the user's choice and
    // the width must be kept apart. With 400 spare pixels only the missing tick still hides
    // Language.
    tree->resize(needed + 400, 300);  // an unticked column stays hidden however wide
    EXPECT_EQ(shown(), QStringList({"Name", "Date"}));
    // The action stays usable after the menu has closed; ticking it again brings the column back
    // at once because the width allows it.
    explorer->popupHeader->actions()[1]->trigger();
    EXPECT_EQ(shown(), QStringList({"Name", "Language", "Date"}));
}

// A double click on an example whose server sends a byte a second: the window goes on (its
// timers tick), the status shows the wait and its Abort ends the download at once; an
// answer without end stops at the size limit. Neither leaves a file, nothing is opened.
TEST_F(ExamplesExplorerTest, ATricklingExampleIsAbortedAnEndlessOneStopsAtTheLimitAndNoFileStays)
{
    // The host is written as a name because the status and both messages below quote it.
    const QString trickle = QStringLiteral("http://localhost:%1/other/trickle/Slow.kxpx").arg(Server->Port());
    const QString endless = QStringLiteral("http://localhost:%1/other/endless/Endless.kxpx").arg(Server->Port());
    Server->Configure({{"samples", QJsonArray{Example("samples/District", trickle, "English"),
                                              Example("samples/District", endless, "English")}}});
    QWidget host;
    TProjectPreviewForm preview(&host);
    QStringList opened;
    TExamplesPane pane(&host, &preview, [&](const QString& File) { opened << File; });
    host.show();
    pane.Reload();
    QTRY_VERIFY_WITH_TIMEOUT(!pane.Explorer()->isFetchingData, WaitLimitMs);
    QTreeWidget* tree = pane.Explorer()->tlItems;
    tree->expandAll();
    QString said;
    const auto saved = OnShowMessageForm;
    // Catches the message in place of a form that would wait for a user. The previous handler is
    // put back once the second download has ended.
    OnShowMessageForm = [&](const QString& Msg, const QString&, bool) { said = Msg; };
    // Lists everything in the work folder, hidden and system files included, so a partial download
    // under a temporary name would show up too.
    const auto leftFiles = [] {
        return QDir(QFileInfo(OnlineProjectsFileBase("x")).path())
            .entryList(QDir::Files | QDir::Hidden | QDir::System)
            .join(", ");
    };

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    // The timer can tick about 1500 / 50 = 30 times before Abort is pressed. The 20 demanded below
    // allow for some delay, yet are out of reach if the event loop stands still.
    ticker.start(50);
    QString statusDuringWait;
    QElapsedTimer sinceAbort;
    // Ties the single shot to this scope. It is declared after the variables the lambda captures
    // and so is destroyed before them, which keeps a late shot from touching them.
    QObject pressScope;
    // The double click below does not return until the download has ended, so Abort can only be
    // pressed from a timer that fires during the wait.
    QTimer::singleShot(1500, &pressScope, [&] {
        statusDuringWait = GetStatusMsg()->Status();
        sinceAbort.start();
        GetStatusMsg()->Button1Click();
    });
    QTreeWidgetItem* slow = Find(tree->invisibleRootItem(), "Slow");
    ASSERT_TRUE(slow);
    // visualItemRect gives a usable place only for an item in the visible part of the tree, so the
    // item is scrolled into view first.
    tree->scrollToItem(slow);
    const QPoint at = tree->visualItemRect(slow).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    // Goes the user's way through the tree's own mouse handling, where other tests call OpenNode
    // directly.
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    // Stays at -1 if the timer never fired, which the check for at least 0 reports; otherwise it
    // is the time from the press until the download gave up.
    const qint64 afterAbort = sinceAbort.isValid() ? sinceAbort.elapsed() : -1;
    EXPECT_EQ(statusDuringWait, "Waiting for localhost");
    EXPECT_GE(ticks, 20) << "the window stood still";
    EXPECT_GE(afterAbort, 0);
    // The server sends a byte a second, so a limit of 1000 ms shows that the abort does not wait
    // for more data to arrive.
    EXPECT_LT(afterAbort, 1000) << "the download went on " << afterAbort << " ms after Abort";
    EXPECT_EQ(said, "The download from localhost was aborted");
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(leftFiles(), QString());

    // Set while the pane already exists, so the limit has to be read for the download and not once
    // at construction.
    Reg->AXWriteInteger("OnlineData", "DownloadLimitMB", 2);
    // Without this the message of the aborted download would still stand there if the second one
    // said nothing.
    said.clear();
    QTreeWidgetItem* big = Find(tree->invisibleRootItem(), "Endless");
    ASSERT_TRUE(big);
    pane.Explorer()->OpenNode(big);
    OnShowMessageForm = saved;
    EXPECT_EQ(said, "The answer of localhost is larger than the limit of 2 MB; it was broken off.");
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(leftFiles(), QString());
}

}  // namespace
}  // namespace kx::test
