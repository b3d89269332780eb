// The start page behind the ribbon's "File" button, as the program's start-up wires it:
// the recent files and folders, the preview of a selected project, opening from the
// list, the export and import of the list; and its small parts (the path trimmer, the
// section container, the preview's scroll bar).
#include "app/MRUReaderWriter.h"
#include "online/explorers/OnlineMetaInformation.h"
#include "app/ui/BackstageContainer.h"
#include "app/ui/KXBackstageViewFrm.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/KXRibbon.h"
#include "app/ui/MainFormServices.h"
#include "app/ui/PathTrimmer.h"
#include "app/ui/ProjectPreviewFrm.h"
#include "app/ui/RecentFilesNFoldersFrm.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "foundation/QELVerRegDm.h"
#include "foundation/axsDialogs.h"
#include "platform/registry/RegistryStore.h"
#include "platform/rtl/SysUtils.h"
#include "tests/app/PlantFixture.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/SystemPython.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

namespace kx::test {
namespace {

// Calls TrimPath with a head share of 0.2 throughout, so the table fixes how a path is divided. In
// the shortened results the head is 0.2 * Max + 1 characters: 7 for a maximum of 30 ("C:/User"), 5
// for a maximum of 20 ("C:/Pr").
TEST(PathTrimmer, KeepsTheFirstPartAndTheInnermostFolderAroundTheDots)
{
    struct Case {
        const char* Path;
        // Not a hard limit on the result's length: the first case has a maximum of 30 and gives 7
        // characters of head, 5 for the dots with their blanks and 26 of tail, 38 in all.
        int Max;
        const char* Expected;
    };
    const Case cases[] = {
        {"C:/Users/someone/Documents/Plant studies/District heating 2024/", 30,
         "C:/User ... ies/District heating 2024/"},
        {"C:/Projects/A very long folder name indeed/Sub folder/", 20, "C:/Pr ... indeed/Sub folder/"},
        // A network path: its first part is empty.
        {"//server/share/projects/2024/north/", 20, "//ser ... ojects/2024/north/"},
        // A folder name longer than the maximum stays whole.
        {"/home/planner/studies/an innermost folder far longer than the maximum/", 20,
         "/home ... /an innermost folder far longer than the maximum/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrimPath(QString::fromUtf8(c.Path), c.Max, 0.2, true), QString::fromUtf8(c.Expected)) << c.Path;
    // A text without any separator has no folder to keep, so it is refused with an exception
    // instead of being returned unchanged.
    EXPECT_THROW(TrimPath(QStringLiteral("no separator"), 20, 0.2, true), ERangeError);
}

TEST(BackstageParts, ATitleSetAndClearedRemovesItsLabelAndSettingItAgainMakesANewOne)
{
    // Declared first so that it is destroyed last: the panels built on it live on the stack too
    // and must be gone before their host.
    QWidget host;
    host.resize(400, 300);
    TLayoutPanel root(&host, 1, 1, 0, 0);
    // Built on a layout panel, unlike the bare container further down; that parent is what gives
    // it a header, and so a place for a title.
    TBackStageContainer box(&root, 0.5, 0.5, 0, 0);
    ASSERT_NE(box.Header(), nullptr);
    box.SetTitle(QStringLiteral("Project Examples"));
    ASSERT_NE(box.TitleLabel(), nullptr);
    EXPECT_EQ(box.TitleLabel()->text(), QStringLiteral("Project Examples"));
    box.SetTitle(QString());
    EXPECT_EQ(box.TitleLabel(), nullptr);
    // No events are processed after the title is cleared, so this also requires the label to be
    // deleted at once; one merely scheduled with deleteLater would still be found among the
    // children.
    EXPECT_EQ(box.Header()->findChildren<QLabel*>().size(), 0);
    box.SetTitle(QStringLiteral("Again"));
    // Ends the test on a null label, because the next line dereferences it.
    ASSERT_NE(box.TitleLabel(), nullptr);
    EXPECT_EQ(box.TitleLabel()->text(), QStringLiteral("Again"));
    // A container on a plain widget is a bare rounded panel.
    TBackStageContainer bare(&host, 1, 1, 0, 0);
    EXPECT_EQ(bare.Header(), nullptr);
    EXPECT_EQ(bare.Body(), nullptr);
}

// Checks the conversion between position and pixels in both directions, on a bar 200 pixels high
// with a range of 10000.
TEST(BackstageParts, TheScrollBarsThumbIsAtLeastTwentyPixelsAndStaysAtTheTopOfAnEmptyRange)
{
    QWidget host;
    TCustomVScrollBar bar(&host);
    bar.resize(6, 200);
    bar.SetMax(10000);
    bar.SetPageSize(100);
    // A thumb in proportion to the page would be about 200 * 100 / 10000 = 2 pixels high, so the
    // minimum height applies.
    EXPECT_EQ(bar.ThumbRect().height(), 20);
    // Starts at a value no position can have, so a callback that never comes is told apart from
    // one that reports 0.
    int reported = -1;
    bar.OnChange = [&reported](int p) { reported = p; };
    bar.SetPosition(20000);  // clamped
    EXPECT_EQ(bar.Position(), 10000);
    // The callback receives the clamped position, not the 20000 that was asked for.
    EXPECT_EQ(reported, 10000);
    // QRect::bottom() is top + height - 1, hence the + 1. At the maximum the thumb starts at 180
    // and ends flush with the bar's 200 pixels.
    EXPECT_EQ(bar.ThumbRect().bottom() + 1, 200);
    bar.SetPosition(5000);
    EXPECT_EQ(bar.ThumbRect().top(), 90);  // half of the 180-pixel track
    EXPECT_EQ(bar.PositionForThumbTop(90), 5000);
    // The range is emptied while the position is still 5000; the thumb has to go to the top
    // without a division by the zero range.
    bar.SetMax(0);
    EXPECT_EQ(bar.ThumbRect().top(), 0);
}

TEST(BackstageParts, PreviewDatesAndFolderListings)
{
    // Midnight on 1 January 1900 stands for "no date". The match is on the full date and time:
    // noon on that day, or one minute past midnight, is shown as a real date below.
    EXPECT_EQ(PreviewDateText(EncodeDateTime(1900, 1, 1, 0, 0, 0, 0)), QStringLiteral("No Date Registered"));
    // The expected texts carry an English month name, so the default locale is set rather than
    // taken from the machine. It applies to the whole process.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(PreviewDateText(EncodeDateTime(1900, 1, 1, 12, 0, 0, 0)), QStringLiteral("January 01, 1900, 12:00"));
    EXPECT_EQ(PreviewDateText(EncodeDateTime(1900, 1, 1, 0, 1, 0, 0)), QStringLiteral("January 01, 1900, 00:01"));

    TProjectPreviewForm preview;
    // Five files of which three are to be listed: the extensions .kmp, .kxpx and .kmpx count as
    // projects, while .txt and the upper-case .KXPX are left out.
    preview.SetAsFolderPreview(QStringList{"/p/A.KXPX", "/p/b.kmp", "/p/c.kxpx", "/p/notes.txt", "/p/d.kmpx"});
    const QString text = preview.ShortLabel()->text();
    EXPECT_FALSE(text.contains(QStringLiteral("A.KXPX")));  // the extension's letter case counts
    EXPECT_TRUE(text.contains(QStringLiteral("b.kmp")));
    EXPECT_TRUE(text.contains(QStringLiteral("c.kxpx")));
    EXPECT_TRUE(text.contains(QStringLiteral("d.kmpx")));
    EXPECT_FALSE(text.contains(QStringLiteral("notes.txt")));
    // A folder preview stands for several files, so there is no single project for the button to
    // open.
    EXPECT_FALSE(preview.OpenButton()->isEnabled());
    EXPECT_FALSE(preview.isMETAPreview);
}

TEST(BackstageParts, TheOnlinePaneOpensOnlyWebAddressesInTheDesktopBrowser)
{
    QStringList opened;
    // Takes the place of the desktop's browser and records each target, so the test can check what
    // would have been opened as well as the return value.
    MainFormServices().ShellOpen = [&opened](const QString& Target, const QStringList&) {
        opened << Target;
        return true;
    };
    EXPECT_TRUE(TKXBackstageViewForm::OpenNewWindowExternally(QUrl(QStringLiteral("https://example.org/page"))));
    EXPECT_TRUE(TKXBackstageViewForm::OpenNewWindowExternally(QUrl(QStringLiteral("HTTP://example.org/"))));
    EXPECT_FALSE(TKXBackstageViewForm::OpenNewWindowExternally(QUrl(QStringLiteral("file:///etc/passwd"))));
    EXPECT_FALSE(TKXBackstageViewForm::OpenNewWindowExternally(QUrl(QStringLiteral("javascript:alert(1)"))));
    EXPECT_FALSE(TKXBackstageViewForm::OpenNewWindowExternally(QUrl(QStringLiteral("ms-settings:privacy"))));
    // Two entries for five calls: the refused schemes never reached ShellOpen. The second address
    // is in lower case because QUrl normalises the scheme, which is also why "HTTP" is accepted.
    EXPECT_EQ(opened, (QStringList{"https://example.org/page", "http://example.org/"}));
    // The recorder refers to a local variable and must not outlive this test. The checks above are
    // EXPECTs, which do not leave the function, so this line is reached even when one fails.
    MainFormServices().ShellOpen = nullptr;
}

// Three outcomes are told apart: a full sample entry gives an online sample, an entry without
// "SampleInformation" gives plain meta information, and an incomplete or non-object entry gives
// null.
TEST(BackstageParts, CatalogueEntriesBecomeOnlineMetaInformationOrNothing)
{
    TProjMetaInformation plain;
    plain.Data.ShortDesc = QStringLiteral("Harbour");
    // The entry comes from the program's own writer, so the test follows the real layout of the
    // meta information instead of a hand-written copy.
    const QJsonObject doc = QJsonDocument::fromJson(plain.WriteToBytes()).object();
    ASSERT_FALSE(doc.isEmpty());

    QJsonObject entry = doc;
    entry[QStringLiteral("SampleInformation")] =
        QJsonObject{{"Path", "examples/district//"}, {"DownloadUrl", "https://host/files/Harbour%20plant.kxpx"}};
    const auto online = CreateOnlineMetaInformation(entry);
    ASSERT_NE(online, nullptr);
    EXPECT_TRUE(online->IsOnlineSample());
    // The trailing slashes of "examples/district//" are removed, both of them.
    EXPECT_EQ(online->OnlinePath(), QStringLiteral("examples/district"));
    // The name is the last part of the download address with its percent encoding kept: "%20" does
    // not become a blank.
    EXPECT_EQ(online->Filename(), QStringLiteral("Harbour%20plant.kxpx"));
    EXPECT_EQ(online->Data.ShortDesc, QStringLiteral("Harbour"));
    // Compares addresses: the class information is one object per class, so this proves the exact
    // class and not just a common base.
    EXPECT_EQ(&online->ClassType(), &TOnlineMetaInformation::StaticClassInfo());

    const auto withoutSample = CreateOnlineMetaInformation(doc);
    ASSERT_NE(withoutSample, nullptr);
    EXPECT_FALSE(withoutSample->IsOnlineSample());
    EXPECT_TRUE(withoutSample->OnlinePath().isEmpty() && withoutSample->DownloadURL().isEmpty() &&
                withoutSample->Filename().isEmpty());

    for (const char* missing : {"Path", "DownloadUrl"}) {
        QJsonObject bad = entry;
        // toObject() returns a copy, so the shortened object has to be written back into the entry
        // below to take effect.
        QJsonObject sample = bad[QStringLiteral("SampleInformation")].toObject();
        sample.remove(QString::fromLatin1(missing));
        bad[QStringLiteral("SampleInformation")] = sample;
        EXPECT_EQ(CreateOnlineMetaInformation(bad), nullptr) << missing;
    }
    EXPECT_EQ(CreateOnlineMetaInformation(QJsonValue(QStringLiteral("not an entry"))), nullptr);
}

// Fixture for tests that need the whole program. A test that needs projects writes them with
// MakeThree first, then calls Start, works on the start page through View and List, and ends with
// Stop.
class Backstage : public TPlantProgramTest {
protected:
    Backstage() : TPlantProgramTest(QStringLiteral("backstage")) {}

    // Returns void because ASSERT_EQ leaves the function with a plain return.
    void Start()
    {
        // Has to come before StartProgram, so that the program uses a settings file in the test's
        // own folder. The tests count the stored recent files exactly and would fail on entries
        // from elsewhere.
        TRegistryStore::SetDefaultFileName(FDir + QStringLiteral("/settings.kxreg"));
        ASSERT_EQ(StartProgram(FStartup, {}), 0);
        FForm = std::make_unique<TKXMainForm>();
        FForm->resize(1600, 900);
        // A further instance would be this test program: recorded, never started.
        MainFormServices().LaunchInstance = [this](const QStringList& Args) {
            FLaunched << Args;
            return true;
        };
        FForm->show();
        QCoreApplication::processEvents();
    }
    void Stop() { StopProgram(FForm, FStartup); }
    // Appending one string list to another joins their elements, so this holds the arguments of
    // all launches in one flat list.
    QStringList FLaunched;
    // Looks the page up by its object name and returns null if there is none; List and Names
    // dereference the result, so they need the page to exist.
    TKXBackstageViewForm* View() const
    {
        return FForm->findChild<TKXBackstageViewForm*>(QStringLiteral("KXBackstageViewForm"));
    }
    QTreeWidget* List() const { return View()->RecentForm->List(); }
    // Column 1 holds the file or folder name; the rows are read in the order shown.
    QStringList Names() const
    {
        QStringList names;
        for (int i = 0; i < List()->topLevelItemCount(); ++i) names << List()->topLevelItem(i)->text(1);
        return names;
    }
    // Three projects, two of them in one folder; the first carries a description and tags.
    QStringList MakeThree()
    {
        // The subfolder must exist before the first two projects are written into it.
        QDir(FDir).mkpath(QStringLiteral("north"));
        return {MakeProject(QStringLiteral("north/harbour.kxpx"),
                            [](TKVMain&) {
                                // The project data is reached through the program's global access
                                // point, not through the alternative passed in, which is why the
                                // parameter has no name.
                                TProjectID* pid = GetProjectIDCalc()->GetData();
                                pid->ProjMetaInfo().Data.ShortDesc = QStringLiteral("District heating of the harbour");
                                pid->ProjMetaInfo().Tags = {QStringLiteral("#harbour"), QStringLiteral("#wind")};
                            }),
                MakeProject(QStringLiteral("north/quay.kxpx"), [](TKVMain&) {}),
                MakeProject(QStringLiteral("south.kxpx"), [](TKVMain&) {})};
    }
};

TEST_F(Backstage, OpenedProjectsAreStoredListedPreviewedAndOpenedFromTheFileButton)
{
    const QStringList projects = MakeThree();
    Start();
    // No project at start: the start page is open.
    ASSERT_NE(View(), nullptr);
    EXPECT_TRUE(View()->isVisible());
    EXPECT_FALSE(MainFormServices().BackstageHidden(*FForm));
    // Loaded from last to first because the newest file is listed first: after harbour.kxpx as the
    // last load, the list has the same order as the projects array.
    for (int i = 2; i >= 0; --i) ASSERT_TRUE(FForm->LoadProject(projects[i], false));
    // A load hides the page.
    EXPECT_TRUE(MainFormServices().BackstageHidden(*FForm));

    QStringList stored;
    QELVerReg()->ReadStringList(QLatin1String(TMRUReaderWriter::ListName), stored);
    ASSERT_EQ(stored.size(), 3) << stored.join(" | ").toStdString();
    // A stored line is path, percent sign, time with milliseconds and zone, such as
    // "/p/a.kxpx%2024-05-01T10:00:00.000Z". The greedy first group splits at the last percent sign
    // that fits, so a path may contain one itself.
    const QRegularExpression line(QStringLiteral("^(.+)%(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(Z|[+-]\\d\\d:\\d\\d))$"));
    for (int i = 0; i < 3; ++i) {
        const QRegularExpressionMatch m = line.match(stored[i]);
        ASSERT_TRUE(m.hasMatch()) << stored[i].toStdString();
        EXPECT_EQ(m.captured(1), QFileInfo(projects[i]).absoluteFilePath());
    }

    FForm->Ribbon()->ApplicationButton()->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(View()->isVisible());
    EXPECT_EQ(Names(), (QStringList{"harbour.kxpx", "quay.kxpx", "south.kxpx"}));

    // The first row is selected: its meta information shows in the preview.
    TProjectPreviewForm* preview = View()->PreviewForm;
    EXPECT_EQ(preview->TitleLabel()->text(), QStringLiteral("harbour.kxpx"));
    EXPECT_EQ(preview->ShortLabel()->text(), QStringLiteral("District heating of the harbour"));
    EXPECT_TRUE(preview->TagLabel()->text().contains(QStringLiteral("#harbour   #wind")))
        << preview->TagLabel()->text().toStdString();
    EXPECT_NE(preview->DateLabel()->text(), QStringLiteral("No Date Registered"));
    EXPECT_EQ(preview->ItemPath(), QFileInfo(projects[0]).absoluteFilePath());

    // A double click on the second row opens it (here, once no named project is open)
    // and closes the page.
    FForm->CreateNewProject();
    ASSERT_TRUE(FForm->CurrentFile().isEmpty());
    List()->setCurrentItem(List()->topLevelItem(1));
    EXPECT_EQ(preview->TitleLabel()->text(), QStringLiteral("quay.kxpx"));
    // The signal is emitted directly, which runs the connected handler without depending on where
    // the row lies on the screen.
    emit List()->itemDoubleClicked(List()->topLevelItem(1), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(FForm->CurrentFile(), QFileInfo(projects[1]).absoluteFilePath());
    EXPECT_TRUE(MainFormServices().BackstageHidden(*FForm));

    // Folders: each once, with the date of its most recent file.
    MainFormServices().OpenBackstage(*FForm);
    View()->RecentForm->TabBar()->setCurrentIndex(1);
    EXPECT_EQ(View()->RecentForm->CurrentRecentTabIndex, 1);
    // Opening quay.kxpx made it the newest, so the files now run quay, harbour, south. The first
    // two share "north", which therefore comes first, followed by the test folder itself.
    EXPECT_EQ(Names(), (QStringList{"north", QFileInfo(FDir).fileName()}));
    EXPECT_EQ(View()->RecentForm->StoredMRUItems().front().Location, QFileInfo(projects[1]).absolutePath() + "/");
    // A folder row previews its project files.
    EXPECT_TRUE(preview->ShortLabel()->text().contains(QStringLiteral("quay.kxpx")));
    EXPECT_FALSE(preview->OpenButton()->isEnabled());
    // A double click on a folder starts the open dialog there.
    QString dialogStart;
    // Returning false cancels the dialog, so no project is loaded; the preset file name shows
    // where the dialog would have started.
    OnShowFileDialog = [&dialogStart](TFileDialogRequest& r) {
        dialogStart = r.FileName;
        return false;
    };
    emit List()->itemDoubleClicked(List()->topLevelItem(0), 1);
    OnShowFileDialog = nullptr;
    EXPECT_EQ(QDir(dialogStart).absolutePath(), QFileInfo(projects[1]).absolutePath());
    // Checked at the end to cover the whole test: neither the loads nor the double clicks asked
    // for a second instance of the program.
    EXPECT_TRUE(FLaunched.isEmpty()) << FLaunched.join(" ").toStdString();
    Stop();
}

TEST_F(Backstage, ExportThenImportRoundTripsAndABadFileChangesNothing)
{
    const QStringList projects = MakeThree();
    Start();
    for (int i = 2; i >= 0; --i) ASSERT_TRUE(FForm->LoadProject(projects[i], false));
    MainFormServices().OpenBackstage(*FForm);
    TRecentFilesNFoldersForm* page = View()->RecentForm;
    // A copy, since the page's own list is emptied and refilled before the comparison.
    const std::vector<TMRUItem> before = page->StoredMRUItems();
    ASSERT_EQ(before.size(), 3u);

    const QString exported = FDir + QStringLiteral("/RecentFilesExport");
    // Stays in place for both the export and the import, so the two dialogs are answered with the
    // same file.
    OnShowFileDialog = [&exported](TFileDialogRequest& r) {
        r.FileName = exported;
        return true;
    };
    page->ExportMRUFiles();
    // An outside reader sees the layout other programs rely on.
    QProcess py;
    // Each failed assertion or unreadable date ends the script with a non-zero exit code and its
    // reason on stderr. "Z" is replaced because older Python versions do not accept it in
    // fromisoformat.
    py.start(Python3(), {"-c",
                         "import json,sys,datetime\n"
                         "d=json.load(open(sys.argv[1]))\n"
                         "assert set(d['Sizes'])=={'Name','Date','Location'}, d\n"
                         "for e in d['MRU files']:\n"
                         "  datetime.datetime.fromisoformat(e['Date'].replace('Z','+00:00'))\n"
                         "print('|'.join(e['Name'] for e in d['MRU files']))",
                         exported});
    ASSERT_TRUE(py.waitForFinished(30000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(), QStringLiteral("harbour.kxpx|quay.kxpx|south.kxpx"));

    // Another list in between; the import brings the exported one back, dates included.
    TMRUReaderWriter().WriteMRUItems(std::vector<TMRUItem>{});
    // The page keeps its own copy of the list, so it has to read the emptied store again;
    // otherwise the old rows could pass for imported ones.
    page->LoadRecentFiles();
    ASSERT_EQ(page->StoredMRUItems().size(), 0u);
    page->ImportMRUFiles();
    OnShowFileDialog = nullptr;
    // Read from the store by a new reader, not from the page, which proves that the import was
    // also written to the settings.
    const std::vector<TMRUItem> after = TMRUReaderWriter().GetMRUItems();
    ASSERT_EQ(after.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(after[i].Location, before[i].Location);
        // Dates count in days, so 1 / 86400000 is one millisecond. The file keeps whole
        // milliseconds, and two of them are allowed for rounding.
        EXPECT_NEAR(after[i].Date, before[i].Date, 1.0 / 86400000 * 2);
    }

    // Not a JSON object, and an entry without "Location": nothing changes, the user is told.
    QStringList storedBefore;
    QELVerReg()->ReadStringList(QLatin1String(TMRUReaderWriter::ListName), storedBefore);
    const QString bad = FDir + QStringLiteral("/bad.json");
    // The three texts fail at different stages: valid JSON that is an array, text that is no JSON,
    // and a proper object whose single entry lacks its location.
    for (const QByteArray& text : {QByteArray("[1, 2, 3]"), QByteArray("not json"),
                                   QByteArray(R"({"MRU files":[{"Name":"x.kxpx","Date":"2024-01-01T10:00:00.000Z"}]})")}) {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        QString shown;
        // The handler already installed is kept and put back after each import, since the
        // replacement refers to a variable that lives for one pass of the loop.
        const auto previous = OnShowMessageForm;
        OnShowMessageForm = [&shown](const QString& Msg, const QString&, bool) { shown += Msg; };
        EXPECT_FALSE(page->ImportMRUFilesFrom(bad)) << text.toStdString();
        OnShowMessageForm = previous;
        EXPECT_TRUE(shown.contains(QStringLiteral("nothing was imported"))) << shown.toStdString();
        QStringList stored;
        QELVerReg()->ReadStringList(QLatin1String(TMRUReaderWriter::ListName), stored);
        // Both the stored list and the page's list are compared, so an import that stops halfway
        // would be noticed in either.
        EXPECT_EQ(stored, storedBefore);
        EXPECT_EQ(page->StoredMRUItems().size(), 3u);
    }
    Stop();
}

TEST_F(Backstage, TheRecentListShortensLongFoldersSharesItsWidthAndKeepsTheFocusedRow)
{
    // The page below is a separate instance, but it stores its column shares in the program's
    // settings, so the program has to be running.
    Start();
    TRecentFilesNFoldersForm page;
    page.resize(1000, 300);
    page.show();
    QCoreApplication::processEvents();
    // Location column of 205 pixels: n = 25, so folders above 29 characters are shortened.
    page.List()->setColumnWidth(TRecentFilesNFoldersForm::colLocation, 205);
    const QString f29 = QStringLiteral("/plants/north/harbour/quay23/");
    // Secures the boundary the test rests on: f29 is the longest folder shown in full, and f30 has
    // one character more.
    ASSERT_EQ(f29.size(), 29);
    const QString f30 = QStringLiteral("/plants/north/harbour/quay234/");
    auto item = [](const QString& Folder, const char* Name) {
        return TMRUItem{QString::fromLatin1(Name), EncodeDateTime(2024, 5, 1, 10, 0, 0, 0), Folder + Name};
    };
    page.SetItems({item(f29, "a.kxpx"), item(f30, "b.kxpx"), item(f29, "c.kxpx")});
    EXPECT_EQ(page.List()->topLevelItem(0)->text(3), f29);
    EXPECT_EQ(page.List()->topLevelItem(1)->text(3), TrimPath(f30, 25, 0.2, true));
    EXPECT_NE(page.List()->topLevelItem(1)->text(3), f30);

    // The same first entry keeps the focused row; a new one at the top selects row 0.
    page.List()->setCurrentItem(page.List()->topLevelItem(2));
    page.SetItems({item(f29, "a.kxpx"), item(f30, "b.kxpx"), item(f29, "c.kxpx")});
    EXPECT_EQ(page.List()->indexOfTopLevelItem(page.List()->currentItem()), 2);
    // The former first entry is now second, so the list counts as changed and the focus moves from
    // row 2 to row 0.
    page.SetItems({item(f29, "new.kxpx"), item(f29, "a.kxpx"), item(f30, "b.kxpx")});
    EXPECT_EQ(page.List()->indexOfTopLevelItem(page.List()->currentItem()), 0);

    // "Name" dragged to 95 %: "Location" keeps its minimum of 10 %, and the shares are stored.
    page.List()->setColumnWidth(TRecentFilesNFoldersForm::colName, int(std::lround(0.95 * page.RecentListSize)));
    EXPECT_NEAR(page.colLocRelativeSize, 0.1, 1e-9);
    // The default of 0 lies outside the tolerance, so a share that was never stored fails here.
    EXPECT_NEAR(QELVerReg()->AXReadFloat("UI", "MRULocationSize", 0, false), 0.1, 1e-9);
    EXPECT_NEAR(QELVerReg()->AXReadFloat("UI", "MRUNameSize", 0, false), 0.95, 0.01);
    Stop();
}

}  // namespace
}  // namespace kx::test
