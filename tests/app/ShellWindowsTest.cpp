/*
 * Drives the shell's dialogs through a real main window: a test triggers a ribbon action by name,
 * and callbacks queued beforehand work the modal windows it opens. Control returns from the
 * trigger once those windows have closed, so locals captured by reference can be checked straight
 * after. Settings are the shared state: tests write them before a window opens and read them back
 * once it has closed. The quick guide is worked directly, with no queued callback, and the last
 * test needs no started program.
 */
#include "app/ui/KXRibbon.h"
#include "diagram/KXV5GraphicData.h"
#include "shell/ui/AboutBox.h"
#include "shell/ui/OptionsForm.h"
#include "shell/ui/QuickGuideForm.h"
#include "shell/ui/SkinPaletteEditor.h"
#include "diagram/KXSkinController.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/UiTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtGui/QAction>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>

namespace kx {
namespace {

// The started program's main window with solver programs of the test's own (empty files
// stand in for CBC and HiGHS: the window only asks whether they exist).
class ShellWindows : public ::testing::Test {
protected:
    // The order matters. The settings file is named before the program starts, so startup already
    // works on this test's own store, and the solver files and their paths are in place before the
    // main window is built. A fatal assertion here skips the test body, but GoogleTest still runs
    // TearDown, which copes with a null FForm or FStartup.
    void SetUp() override
    {
        FDir = test::NewTempFolder("shellwin");
        TRegistryStore::SetDefaultFileName(FDir + "/settings.kxreg");
        ASSERT_EQ(test::StartProgram(FStartup), 0);
        for (const char* name : {"cbc", "highs"}) {
            QFile f(FDir + "/" + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        Reg()->AXWriteString("Solver", "CbcLocalPath", FDir + "/cbc");
        Reg()->AXWriteString("Solver", "HiGHSLocalPath", FDir + "/highs");
        FForm = std::make_unique<TKXMainForm>();
        FForm->show();
    }
    // Undoes SetUp in reverse: the window goes while the started program still exists, then its
    // services, the startup object and the context. The services, command line and default
    // settings file outlive the fixture object, so without these resets they would carry over into
    // the next test.
    void TearDown() override
    {
        FForm.reset();
        MainFormServices() = {};
        FStartup.reset();
        KXAppContext().Reset();
        SetCommandLine(QStringList{"prog"});
        TRegistryStore::SetDefaultFileName(QString());
    }
    static TQELVerReg* Reg() { return QELVerReg(); }
    // Runs the ribbon command with Action on the window it opens.
    void Command(const char* Name, test::TModalAction Action) { Commands(Name, {std::move(Action)}); }
    // Takes one action per modal window, in the order the windows appear. The actions must be
    // queued before the trigger, because the trigger does not return while a modal window is open.
    void Commands(const char* Name, std::vector<test::TModalAction> Actions)
    {
        test::DriveModals(std::move(Actions));
        FForm->Ribbon()->Action(QString::fromLatin1(Name))->trigger();
    }
    // Yields null, with a recorded failure that does not stop the test, when the window is of
    // another type; callers check before using the result.
    static TOptionsForm* Options(QWidget* W)
    {
        auto* f = qobject_cast<TOptionsForm*>(W);
        EXPECT_NE(f, nullptr);
        return f;
    }
    // Matches the caption exactly and returns null when the solver is not offered. Look the button
    // up anew after a path edit, since the list changes with the paths.
    static QRadioButton* SolverItem(TOptionsForm* F, const QString& Caption)
    {
        for (QRadioButton* b : F->rgSolverType->findChildren<QRadioButton*>())
            if (b->text() == Caption) return b;
        return nullptr;
    }

    // Holds the settings file and the two solver files; "none" is not created in it, so that name
    // can serve as a path to a missing program.
    QString FDir;
    std::unique_ptr<TStartup> FStartup;
    std::unique_ptr<TKXMainForm> FForm;
};

TEST_F(ShellWindows, OptionsShowTheStoredSettingsOnTheirPages)
{
    Reg()->AXWriteString("UI", "KXSkinID", "Dark");
    // Proves that the callback got hold of the form; otherwise the expectations inside could go
    // unrun and the test would still pass.
    bool seen = false;
    Command("bbtOptions", [&](QWidget* w) {
        TOptionsForm* f = Options(w);
        if (!f) return;
        seen = true;
        EXPECT_EQ(f->windowTitle(), "Options");
        EXPECT_EQ(f->OptionsTabsheet->currentIndex(), 0);
        const QStringList pages = {"User Interface", "Report Logo", "Online Data", "MILP Solver", "Data Protection Policy"};
        for (int i = 0; i < pages.size(); ++i) EXPECT_EQ(f->OptionsTabsheet->tabText(i), pages[i]);
        // The started program fills every page, the online-data client's too.
        for (int i = 0; i < pages.size(); ++i) EXPECT_TRUE(f->OptionsTabsheet->isTabVisible(i)) << pages[i].toStdString();
        // The stored ID and the caption shown differ: "Dark" appears as "Gray".
        EXPECT_EQ(f->cbKXSkins->currentText(), "Gray");
        // Only the programs that exist are offered; HiGHS is the default.
        ASSERT_NE(SolverItem(f, "Open source CBC"), nullptr);
        ASSERT_NE(SolverItem(f, "Open source HiGHS"), nullptr);
        EXPECT_EQ(SolverItem(f, "Gurobi"), nullptr);
        EXPECT_TRUE(SolverItem(f, "Open source HiGHS")->isChecked());
        // The tag is the number kept in DefaultSolver: 4 for HiGHS, 0 for CBC.
        EXPECT_EQ(f->SelectedSolverTag(), 4);
        // A path edit that stops naming a file takes its solver off the list.
        f->edCbcPath->setText(FDir + "/none");
        // The list follows the edit at once, before Accept is clicked.
        EXPECT_EQ(SolverItem(f, "Open source CBC"), nullptr);
        // The languages are those of the main window's menu.
        QMenu* languages = FForm->LanguageMenu();
        ASSERT_NE(languages, nullptr);
        EXPECT_EQ(f->cbLanguage->count(), languages->actions().size());
        EXPECT_EQ(f->gbLanguage->isHidden(), languages->actions().isEmpty());
        // Defaults were written back as the window read them.
        EXPECT_TRUE(Reg()->AXKeyExists("Misc", "RepLogoStretch"));
        // Ends the modal window, so that the trigger can return.
        f->reject();
    });
    EXPECT_TRUE(seen);
    // The solver command opens the solver page.
    Command("acOpenMilpSolverOptions", [](QWidget* w) {
        if (TOptionsForm* f = Options(w)) {
            // Pages count from 0, so 3 is "MILP Solver" in the list above.
            EXPECT_EQ(f->OptionsTabsheet->currentIndex(), 3);
            // No language menu from this command: the group is hidden.
            EXPECT_TRUE(f->gbLanguage->isHidden());
            f->reject();
        }
    });
}

// Makes the same edits twice, closing first by the frame and then by Accept, so that the way of
// closing alone explains the different results.
TEST_F(ShellWindows, AcceptStoresAndTheCloseBoxDiscards)
{
    Command("bbtOptions", [](QWidget* w) {
        if (TOptionsForm* f = Options(w)) {
            f->stretchCheckBox->setChecked(false);
            f->horizontalRadioGroup->button(2)->setChecked(true);
            f->chbBackwardJSON->setChecked(true);
            f->close();  // the frame's close box
        }
    });
    // Each read passes a fallback unlike the expected value (the opposite boolean, or -1), so a
    // read that merely hands the fallback back fails.
    EXPECT_TRUE(Reg()->AXReadBoolean("Misc", "RepLogoStretch", false, false));
    EXPECT_EQ(Reg()->AXReadInteger("Misc", "RepLogoHorzAl", -1, false), 1);
    EXPECT_FALSE(Reg()->AXReadBoolean("UI", "IncludeBackwardsJSON", true, false));
    Command("bbtOptions", [&](QWidget* w) {
        if (TOptionsForm* f = Options(w)) {
            f->stretchCheckBox->setChecked(false);
            f->horizontalRadioGroup->button(2)->setChecked(true);
            f->chbBackwardJSON->setChecked(true);
            f->cbDefaultShape->setCurrentIndex(0);
            SolverItem(f, "Open source CBC")->setChecked(true);
            test::ClickButton(f, "Accept");
        }
    });
    EXPECT_FALSE(Reg()->AXReadBoolean("Misc", "RepLogoStretch", true, false));
    EXPECT_EQ(Reg()->AXReadInteger("Misc", "RepLogoHorzAl", -1, false), 2);
    EXPECT_TRUE(Reg()->AXReadBoolean("UI", "IncludeBackwardsJSON", false, false));
    // 0 is a real solver tag, CBC's, which is why "none" has to be -1.
    EXPECT_EQ(Reg()->AXReadInteger("Solver", "DefaultSolver", -1, false), 0);
    // Looks at the live diagram data rather than the store: Accept also takes effect in the
    // running program.
    EXPECT_EQ(GraphicData()->DefaultKXV5Shape(), gsKXV5Square);
}

TEST_F(ShellWindows, WithoutAValidDefaultSolverTheOptionsStayOpen)
{
    // Gurobi is stored as the default but has no program.
    Reg()->AXWriteInteger("Solver", "DefaultSolver", 1);
    // Set by the first action and used by the second, which works on the options window from
    // within the message's turn.
    TOptionsForm* form = nullptr;
    QString message;
    Commands("bbtOptions",
             {[&](QWidget* w) {
                  form = Options(w);
                  if (!form) return;
                  // No button is checked, because the stored solver is not in the list; the form
                  // does not fall back to HiGHS.
                  EXPECT_EQ(form->SelectedSolverTag(), -1);
                  test::ClickButton(form, "Accept");
              },
              [&](QWidget* w) {
                  for (QLabel* l : w->findChildren<QLabel*>()) message += l->text();
                  EXPECT_TRUE(form && form->isVisible());
                  test::ClickButton(w, "OK");
                  // Now a solver is picked, and the window closes.
                  SolverItem(form, "Open source HiGHS")->setChecked(true);
                  test::ClickButton(form, "Accept");
              }});
    EXPECT_TRUE(message.contains("You must select a valid default MILP solver")) << message.toStdString();
    // The 1 written at the start has been replaced by HiGHS's 4, so the second Accept did store.
    EXPECT_EQ(Reg()->AXReadInteger("Solver", "DefaultSolver", -1, false), 4);
}

TEST_F(ShellWindows, AboutBoxShowsVersionMonthAndOpensItsLinks)
{
    QList<QUrl> opened;
    // Plain auto copies the handler. A reference would be overwritten by the next line, leaving
    // nothing to put back.
    auto earlier = TAboutBox::OpenUrl();
    TAboutBox::OpenUrl() = [&](const QUrl& u) { opened << u; };
    Command("acAbout", [&](QWidget* w) {
        auto* box = qobject_cast<TAboutBox*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "About");
        // The light skin of a fresh start shows the grey logo.
        EXPECT_FALSE(box->imgLogoGrey->isHidden());
        EXPECT_TRUE(box->imgLogoWhite->isHidden());
        // The expected month is taken from the running test program's own file, so the check holds
        // whenever it was built.
        const QDate built = QFileInfo(QCoreApplication::applicationFilePath()).lastModified().date();
        EXPECT_TRUE(box->Version->text().endsWith(QLocale(QLocale::English).toString(built, " (MMMM yyyy)")))
            << box->Version->text().toStdString();
        test::ClickButton(box, "License");
        test::ClickButton(box, "Email");
        test::ClickButton(box, "OK");
    });
    // Put back before the assertion below, which may leave the test early; the replacement refers
    // to the local list and must not outlive it.
    TAboutBox::OpenUrl() = earlier;
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(opened[0].toLocalFile().endsWith("Licenses_SPDX-Standard/kalorimax-packages.html"));
    EXPECT_EQ(opened[1].scheme(), "mailto");
}

TEST_F(ShellWindows, QuickGuideWalksTheStepsWithArrowsCounterAndFinish)
{
    // Only this one link is stored; the check of the steps' video buttons relies on that.
    Reg()->AXWriteString("QuickGuide", "Video01", "https://video.example/setup");
    // The guide is not modal: the trigger returns with it open, as a child of the main window.
    FForm->Ribbon()->Action("bbtSetupWizard")->trigger();
    TQuickGuideForm* guide = FForm->findChild<TQuickGuideForm*>();
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->windowTitle(), "Quick Guide");
    EXPECT_TRUE(guide->PageControl->isHidden());
    guide->btnStart->click();
    // Twelve steps between two disabled fillers.
    ASSERT_EQ(guide->PageControl->count(), 14);
    EXPECT_FALSE(guide->PageControl->isTabEnabled(0));
    EXPECT_FALSE(guide->PageControl->isTabEnabled(13));
    EXPECT_EQ(guide->PageControl->tabText(1), "Meta Information\nand modules");
    // Count is compared only for pages that show the counter.
    struct Expect {
        int Page;
        bool Left, Right, Counter, Finish;
        const char* Count;
    };
    // The counter leaves out the closing page, so page 11 reads "11/11" although there are twelve
    // steps.
    const Expect pages[] = {{1, false, true, true, false, "1/11"}, {2, true, true, true, false, "2/11"},
                            {11, true, true, true, false, "11/11"}, {12, true, false, false, true, ""}};
    for (const Expect& e : pages) {
        guide->PageControl->setCurrentIndex(e.Page);
        // isHidden() tells the widget's own state, whereas isVisible() would also depend on its
        // parents.
        EXPECT_EQ(!guide->btnLeftArrow->isHidden(), e.Left) << e.Page;
        EXPECT_EQ(!guide->btnRightArrow->isHidden(), e.Right) << e.Page;
        EXPECT_EQ(!guide->lbCounter->isHidden(), e.Counter) << e.Page;
        EXPECT_EQ(!guide->btnFinish->isHidden(), e.Finish) << e.Page;
        if (e.Counter) {
            EXPECT_EQ(guide->lbCounter->text(), e.Count);
        }
    }
    // The calculation method's tip tells the new project's default.
    QStringList tip3;
    for (QLabel* l : guide->PageControl->widget(3)->findChildren<QLabel*>()) tip3 << l->text();
    const QString tip = tip3.join('\n');
    EXPECT_TRUE(tip.contains("A new project calculates with the MILP solver")) << tip.toStdString();
    EXPECT_FALSE(tip.contains("Start with the priority dispatch")) << tip.toStdString();
    // The arrows stop at the first step and at the closing page.
    guide->btnRightArrow->click();
    // The loop ended on page 12, where the right arrow is hidden; click() still fires on a hidden
    // button, so the limit itself is tested.
    EXPECT_EQ(guide->PageControl->currentIndex(), 12);
    guide->PageControl->setCurrentIndex(1);
    guide->btnLeftArrow->click();
    EXPECT_EQ(guide->PageControl->currentIndex(), 1);
    // The video link of step 1 is the one of step 2 too; the other steps have none here.
    for (int p : {1, 2, 3}) {
        QPushButton* video = guide->PageControl->widget(p)->findChild<QPushButton*>("video");
        EXPECT_EQ(video != nullptr, p < 3) << p;
        if (video) {
            EXPECT_EQ(video->toolTip(), "https://video.example/setup");
        }
    }
    guide->PageControl->setCurrentIndex(12);
    // Turns null when the guide is destroyed, which a raw pointer cannot show.
    QPointer<TQuickGuideForm> alive(guide);
    guide->btnFinish->click();
    // Deferred deletions wait for an event loop, and none runs here, so they are delivered by
    // hand. The raw guide pointer must not be used afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

// The edits live in the loaded skin: reopening the editor shows them.
TEST_F(ShellWindows, PaletteEditorKeepsAChangedColourForTheNextOpening)
{
    // Carry the edited palette and row out of the first window, for the skin lookup and the second
    // opening.
    QString name, palette;
    Command("dxBarButton28", [&](QWidget* w) {
        auto* f = qobject_cast<TSkinCollorpalletEditForm*>(w);
        ASSERT_NE(f, nullptr);
        ASSERT_GT(f->tlColorPallet->rowCount(), 0);
        palette = f->cbPallet->currentText();
        name = f->tlColorPallet->item(0, 0)->text();
        // Column 0 holds the name, column 1 the colour. Red 0x12, green 0x34 and blue 0x56 become
        // 0x563412 in the skin, where red is the lowest byte.
        f->tlColorPallet->item(0, 1)->setText("#123456");
        f->tlColors->item(0, 1)->setText("not a colour");  // goes back to the stored value
        EXPECT_TRUE(QColor(f->tlColors->item(0, 1)->text()).isValid());
        f->accept();
    });
    // 0x00BBGGRR
    EXPECT_EQ(FindSkin("KXSkin")->PaletteColor(palette, name), 0x563412);
    Command("dxBarButton28", [&](QWidget* w) {
        if (auto* f = qobject_cast<TSkinCollorpalletEditForm*>(w)) {
            EXPECT_EQ(f->tlColorPallet->item(0, 0)->text(), name);
            EXPECT_EQ(f->tlColorPallet->item(0, 1)->text(), "#123456");
            f->accept();
        }
    });
}

// The month of a program file changed in March 2026, whatever the test's own locale.
TEST(AboutVersion, EndsWithTheMonthOfTheProgramFile)
{
    const QString file = test::NewTempFolder("aboutver") + "/prog";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file must be open for its time to be set. A mid-month noon keeps the month the same in
    // any time zone.
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2026, 3, 14), QTime(12, 0)), QFileDevice::FileModificationTime));
    f.close();
    EXPECT_EQ(AboutVersionText("Kalorimax 1.2.3.4", QFileInfo(file).lastModified()), "Kalorimax 1.2.3.4 (March 2026)");
}

}  // namespace
}  // namespace kx
