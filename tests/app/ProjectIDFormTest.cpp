// The project identification window in the started program: opened from the ribbon, its
// module buttons follow the module rules, OK writes and rebuilds, Cancel changes nothing,
// values survive a save and a reload; its measuring-units and meta-information pages;
// the layout panels and the tag and fact collector behind them.
#include "app/ui/KXRibbon.h"
#include "app/MetaTagsCollector.h"
#include "app/ProjectIDInterpretor.h"
#include "app/ui/LayoutPanel.h"
#include "app/ui/ProjectIDForm.h"
#include "app/ui/ProjectMetaInformationForm.h"
#include "app/ui/UnitTemplateForm.h"
#include "document/KVMain.h"
#include "examples/PlantBuilding.h"
#include "sites/PriorityPeriods.h"
#include "platform/rtl/DateUtils.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "foundation/QELVerRegDm.h"
#include "platform/rtl/SysUtils.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

namespace kx {
namespace {

// --- the collector -------------------------------------------------------------------------

TEST(MetaTagsCollector, DerivedLinesGoUserTagsAndShortLinesStay)
{
    TProjMetaInformationData d;
    QStringList tags{"#heat", "BOILER", "#a", "x", ""};
    // "BOILER" is the one line taken out: it is longer than one character and has no leading "#".
    // The freshly collected "Analytic" is then appended after the lines that stayed.
    CollectMetaLines(&tags, &CollectMetaTags, d);
    // No project is open: the module tag is missing, the rest is the record's.
    EXPECT_EQ(tags, (QStringList{"#heat", "#a", "x", "", "Analytic"}));

    d.UsesMILP = true;
    d.Solver = solvEngExternal;
    // A handle without a set-up does not fail: the solver's tag is an empty string, the first
    // entry expected below, in the place where "Analytic" stood without MILP.
    d.ExtSolverHandle = 4711;  // no such set-up
    d.EnergyTypes = {"Heat"};
    d.HydraulicTransmissions = d.StartUp = d.MarketsModule = d.RegionsModule = true;
    // The order is the collector's own, not that in which the flags were set: the region tag comes
    // before the markets tag.
    EXPECT_EQ(CollectMetaTags(d), (QStringList{"", "Heat", "Hydraulic Transmissions", "Start Up", "REGION", "MARKETS"}));

    QStringList statics;
    d.NumOfSites = 2;
    d.CalculationStep = 15;
    d.OptimisationPeriod = "Monthly Optimization";
    CollectMetaLines(&statics, &CollectMetaStatics, d);
    const QStringList once = statics;
    // The second run works on a list that already holds the fact lines. They must be replaced and
    // not appended again, or every save would lengthen the list.
    CollectMetaLines(&statics, &CollectMetaStatics, d);
    EXPECT_EQ(statics, once) << "fact lines are derived: collecting twice gives them once";
    EXPECT_EQ(once.value(0), "Number of sites: 2");
    EXPECT_TRUE(once.contains("Calculation Step: 15 Minutes"));
    // A zero value still gets its line; it is not left out.
    EXPECT_TRUE(once.contains("Planning period: 0 year(s)"));
    CollectMetaLines(nullptr, &CollectMetaStatics, d);  // no list: nothing happens
}

TEST(MetaTagsCollector, VersionCheck)
{
    struct TCase {
        const char* Version;
        bool Outdated;
    };
    for (const TCase& c : {TCase{"1.1.0", true}, {"1.0.9", true}, {"1.1", true}, {"", true}, {"1.1.1", false},
                           {"1.2", false}, {"2", false}, {"1.1.1.9", false},
                           // unreadable versions count as outdated instead of failing
                           {"1.1.1b", true}, {"1..1", true}}) {
        TProjMetaInformationData d;
        d.MetaVersion = QLatin1String(c.Version);
        EXPECT_EQ(IsMetaVersionOutdated(d), c.Outdated) << c.Version;
    }
    // The parser itself throws on unreadable text; IsMetaVersionOutdated turns the same failure
    // into "outdated", as the last two cases above show.
    EXPECT_THROW(ParseMetaVersion("1.x"), EConvertError);
    EXPECT_EQ(ParseMetaVersion("3.4"), (std::array<int32_t, 3>{3, 4, 0}));
}

// --- layout panels ---------------------------------------------------------------------------

TEST(LayoutPanel, FollowsItsParentFiftyMillisecondsAfterTheLastChange)
{
    QWidget parent;
    parent.resize(1000, 500);
    parent.show();
    // The fractions are width, height, left and top of the parent. For 1000 x 500 that is 0.25 *
    // 1000 = 250 wide, 0.56 * 500 = 280 high, at x = 500 and y = 50.
    TLayoutPanel panel(&parent, 0.25, 0.56, 0.5, 0.1);
    EXPECT_TRUE(panel.AlignmentTimer()->isActive());
    EXPECT_EQ(panel.AlignmentTimer()->interval(), 50);
    // Must be longer than the 50 ms of the timer, which also needs the event loop to run; reading
    // the geometry at once would give the old one.
    QTest::qWait(120);
    EXPECT_EQ(panel.geometry(), QRect(500, 50, 250, 280));
    parent.resize(800, 1000);
    QTest::qWait(120);
    // For the parent of 800 x 1000: 200 wide, 560 high, at x = 400 and y = 100.
    EXPECT_EQ(panel.geometry(), QRect(400, 100, 200, 560));
    // A fraction of 0 leaves that side as it is.
    panel.SetRelSize(1, 0);
    QTest::qWait(120);
    // The width is now 1 * 800, and the height keeps the 560 of the previous alignment.
    EXPECT_EQ(panel.size(), QSize(800, 560));
    // Gray corners on a parent without a colour of its own.
    EXPECT_EQ(panel.BackgroundColor, QColor(128, 128, 128));

    // A second panel on the same parent takes over its resizes.
    TLayoutPanel second(&parent, 0.5, 0.5, 0, 0);
    QTest::qWait(120);
    // Taken after the wait, so that no alignment still pending for the first panel can change its
    // size later and blur the comparison.
    const QSize before = panel.size();
    parent.resize(600, 400);
    QTest::qWait(120);
    EXPECT_EQ(panel.size(), before);
    // Half of 600 x 400. The first panel has a relative width of 1 and would have become 600 wide
    // had it still followed the parent.
    EXPECT_EQ(second.size(), QSize(300, 200));
}

// Entry 0 of the array is the top left corner and entry 3 the bottom right one. Corners the array
// does not reach become square, also when they were round before, and a fifth entry is ignored.
TEST(LayoutPanel, RoundCornersFromAnArrayOfAnyLength)
{
    QWidget parent;
    TLayoutPanel panel(&parent, 1, 1, 0, 0);
    panel.SetRoundCorners({true});
    EXPECT_TRUE(panel.RoundTL());
    EXPECT_FALSE(panel.RoundTR() || panel.RoundBL() || panel.RoundBR());
    panel.SetRoundCorners({});
    EXPECT_FALSE(panel.RoundTL() || panel.RoundTR() || panel.RoundBL() || panel.RoundBR());
    panel.SetRoundCorners({false, false, false, true, true});
    EXPECT_TRUE(panel.RoundBR());
    // The rounded corner leaves its very corner out of the shape; a square one keeps it.
    panel.RoundCornerSize = 20;
    const QPainterPath shape = panel.Shape(100, 60);
    // The point lies half a pixel inside the 100 x 60 rectangle at its bottom right, the one
    // corner left round by the last array. Its mirror image at the top left, tested next, belongs
    // to a square corner.
    EXPECT_FALSE(shape.contains(QPointF(99.5, 59.5)));
    EXPECT_TRUE(shape.contains(QPointF(0.5, 0.5)));
    EXPECT_TRUE(shape.contains(QPointF(50, 30)));
}

// --- tag chips -------------------------------------------------------------------------------------

TEST(TagChips, OrderKindsAndRemoval)
{
    TProjMetaInformation info;
    info.Data.MainModule = "DESIGN";
    info.Tags = {"#a", "#b", "Analytic"};
    QWidget host;
    host.resize(600, 400);
    // The form is embedded in a plain host widget and works on `info` directly; the stored tags
    // change only when SetData is called.
    TProjectMetaInformationForm* form = EmbedProjectMetaInformationForm(&host, &info);
    auto metaStrings = [form] {
        QStringList s;
        for (TTagDisplayItem* t : form->TagDisplayCollection->Tags()) s << t->TagMetaString();
        return s;
    };
    // No project is open, so the collector adds only "Analytic": automatic chips first.
    EXPECT_EQ(metaStrings(), (QStringList{"Analytic", "#b", "#a"}));
    EXPECT_TRUE(form->TagDisplayCollection->Tags()[0]->IsReadOnly());
    // The host is never shown, so isVisible would be false for any button. isVisibleTo asks
    // whether the button would show if its chip did.
    EXPECT_FALSE(form->TagDisplayCollection->Tags()[0]->btClose->isVisibleTo(form->TagDisplayCollection->Tags()[0]));
    // Typed without "#": the chip's text stays "wind", while its stored form gets the mark that
    // makes it a user tag.
    form->edTag->setText("wind");
    QTest::keyClick(form->edTag, Qt::Key_Return);
    EXPECT_TRUE(form->edTag->text().isEmpty());
    EXPECT_EQ(metaStrings().value(0), "#wind");
    EXPECT_EQ(form->TagDisplayCollection->Tags()[0]->Text(), "wind");
    // Removing #b: it is gone from the layout and from the stored tags.
    TTagDisplayItem* b = form->TagDisplayCollection->Tags()[2];
    b->btClose->click();
    // The removed chip is not deleted at once but kept in RemovedTags, so the pointer may still be
    // compared here.
    EXPECT_EQ(form->TagDisplayCollection->RemovedTags, QList<TTagDisplayItem*>{b});
    form->SetData();
    // SetData writes the chips in the order shown, so the stored order is now newest first, and
    // the automatic tag is stored along with the user's.
    EXPECT_EQ(info.Tags, (QStringList{"#wind", "Analytic", "#a"}));

    // A bare "#" still counts as a user tag: it can be edited although its text is empty, and it
    // is stored as it came.
    TTagDisplayItem* lone = form->TagDisplayCollection->AddTag("#", false);
    EXPECT_FALSE(lone->IsReadOnly());
    EXPECT_EQ(lone->Text(), "");
    EXPECT_EQ(lone->TagMetaString(), "#");
    // Chips lie left to right, in rows within the collection's width.
    form->TagDisplayCollection->AlignTags();
    const auto tags = form->TagDisplayCollection->Tags();
    EXPECT_EQ(tags[0]->pos(), QPoint(5, 5));
    // A margin of 5 pixels on the left and another 5 between chips: after a chip 40 wide the next
    // one starts at x = 50.
    EXPECT_EQ(tags[1]->pos().x(), 5 + tags[0]->TagWidth() + 5);
}

TEST(TagChips, SiteImagesWrapAround)
{
    TProjMetaInformation info;
    info.Data.MainModule = "DESIGN";
    // Only the second field, the description, is filled; it is what the label under the picture
    // shows.
    for (const char* d : {"one", "two", "three"}) info.SiteImages.append({QString(), QLatin1String(d), QString(), {}});
    QWidget host;
    TProjectMetaInformationForm* form = EmbedProjectMetaInformationForm(&host, &info);
    EXPECT_EQ(form->laImgPosition->text(), "1 / 3");
    // The position shown counts from 1. Going back from the first image leads to the last one, and
    // the step forward from there to the first again.
    form->btPrevImg->click();
    EXPECT_EQ(form->laImgPosition->text(), "3 / 3");
    EXPECT_EQ(form->laImgDescription->text(), "three");
    form->btNextImg->click();
    EXPECT_EQ(form->laImgPosition->text(), "1 / 3");
}

// --- the window in the program -------------------------------------------------------------------

class ProjectIDWindow : public MainWindowFiles {
protected:
    // Looked up anew on each call, so it gives the data of the project that is open now, also
    // after a close and a reload.
    TProjectID* Pid() { return ProjectIDOf(*KVMainList().Items(0)); }
    // Opens the window from the ribbon button and runs the actions on it (and on what it
    // asks).
    void Open(std::vector<test::TModalAction> Actions)
    {
        // The actions must be in place before the trigger, since the trigger does not return until
        // the modal window has been closed by one of them.
        test::DriveModals(std::move(Actions));
        FForm->Ribbon()->Action(QStringLiteral("bbProjectIdentification"))->trigger();
    }
    static TProjectIDForm* Form(QWidget* Dialog)
    {
        auto* f = Dialog->findChild<TProjectIDForm*>();
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns one. Callers therefore check for null themselves.
        EXPECT_NE(f, nullptr);
        return f;
    }
    // For clicks that raise a further box. A direct click would stay inside that box and keep the
    // current action from ending; queued, it runs after the action has returned, and the next
    // action can answer the box.
    static void Later(std::function<void()> F) { QTimer::singleShot(0, std::move(F)); }
};

// Two rounds through the window, first OK and then Cancel with other values, followed by a save
// and a reload. The values of the first round must hold in the end, which also shows that the
// second round wrote nothing.
TEST_F(ProjectIDWindow, OkWritesTheFlagsAndCancelChangesNothing)
{
    SetModuleFlag(*Pid(), DESIGN);
    ASSERT_TRUE(OnGenerateProjMetaTexts) << "the start-up installs the tag and fact collector";
    bool closedRan = false;
    QObject::connect(FForm->Ribbon()->Action(QStringLiteral("acProjectIDClosed")), &QAction::triggered,
                     [&closedRan] { closedRan = true; });
    QStringList pages;
    bool csvShown = true;
    Open({[&](QWidget* d) {
        TProjectIDForm* f = Form(d);
        if (!f) return;
        for (int i = 0; i < f->pcPages->count(); ++i) pages << f->pcPages->tabText(i);
        EXPECT_TRUE(f->vDesign->isChecked());
        // isHidden tells whether the group itself was hidden. isVisible would also be false merely
        // because its page is not the current one.
        csvShown = !f->paSaveCSV->isHidden();
        EXPECT_EQ(f->cbPeriodLength->count(), 12);
        f->vInvest->click();  // DESIGN to FINANCE without economy items: no question
        f->edExtendTSDays->setValue(3);
        f->cbTransferStoMonth->setChecked(!f->cbTransferStoMonth->isChecked());
        // The entry's text begins with a blank; without it findText would give -1 and clear the
        // choice.
        f->cbPeriodLength->setCurrentIndex(f->cbPeriodLength->findText(" 15 Minutes"));
        test::ClickButton(d, "OK");
    }});
    EXPECT_EQ(pages, (QStringList{"Main settings", "Calculation method", "Advanced settings", "Measuring units",
                                  "Meta information"}));
    EXPECT_FALSE(csvShown) << "the CSV group belongs to OPERATION";
    EXPECT_TRUE(closedRan) << "the ribbon follows the window";
    TProjectID* pid = Pid();
    EXPECT_TRUE(pid->InvestModuleSelected());
    EXPECT_FALSE(pid->DesignModuleSelected());
    EXPECT_EQ(pid->ExtendTSDays(), 3);
    EXPECT_EQ(pid->CalcPeriodLengthMinutes(), 15);
    // The window toggled this flag, so its new value is noted here and compared after the
    // cancelled round.
    const bool transfer = pid->TransferInMonthCalc();
    // The finance module's tree has the financing category.
    TKVSubData* eco = KVMainList().Items(0)->SubDataById(800);
    ASSERT_NE(eco, nullptr);
    bool financing = false;
    // The rows are searched for the form class and not for a position, so the order of the
    // categories does not matter.
    for (int32_t i = 0; i < eco->SubData().Count(); ++i)
        financing |= eco->SubData().Items(i).FormClassName == QLatin1String("TEcoFinanceBaseForm");
    EXPECT_TRUE(financing) << "OK rebuilt the tree for the new module";

    Open({[&](QWidget* d) {
        TProjectIDForm* f = Form(d);
        if (!f) return;
        EXPECT_TRUE(f->vInvest->isChecked());
        f->vDesign->click();
        // 9 differs from the stored 3, so a Cancel that wrote anyway would show below.
        f->edExtendTSDays->setValue(9);
        test::ClickButton(d, "Cancel");
    }});
    EXPECT_TRUE(Pid()->InvestModuleSelected());
    EXPECT_EQ(Pid()->ExtendTSDays(), 3);
    EXPECT_EQ(Pid()->TransferInMonthCalc(), transfer);

    // Saved and reopened, the values are the project's.
    FChoose = FDir + "/pid.kxpx";
    // The save takes its file name from FChoose, which must be set before; the next check shows
    // that the project then goes by that name.
    FForm->Ribbon()->Action("acSave")->trigger();
    ASSERT_EQ(FForm->CurrentFile(), FChoose);
    ASSERT_TRUE(FForm->CloseBtnClick());
    ASSERT_TRUE(FForm->LoadProject(FChoose, false));
    // Pid() is called again because the pointer `pid` from above belongs to the project that has
    // been closed.
    EXPECT_TRUE(Pid()->InvestModuleSelected());
    EXPECT_EQ(Pid()->ExtendTSDays(), 3);
    EXPECT_EQ(Pid()->CalcPeriodLengthMinutes(), 15);
}

// Leaving OPERATION raises a question. The first round answers Cancel and must keep the module and
// its CSV settings, even though the window is then accepted; the second round agrees and loses
// them.
TEST_F(ProjectIDWindow, LeavingOperationAsksAndCancelKeepsTheModule)
{
    SetModuleFlag(*Pid(), OPERATION);
    Pid()->SetCsvDumpEnabled(true);
    Pid()->SetCSVDumpPath("/tmp/plans/");
    QString question;
    bool pathShown = false;
    // The three actions meet, in this order, the window, the question it raises, and the window
    // again once the question is answered.
    Open({[&](QWidget* d) {
              TProjectIDForm* f = Form(d);
              if (!f) return;
              EXPECT_TRUE(!f->paSaveCSV->isHidden());
              pathShown = f->edCsvPath->text() == "/tmp/plans/";
              Later([f] { f->vDesign->click(); });
          },
          [&](QWidget* box) {
              // The text is gathered from all labels of the box, since a message box has more than
              // one, and is searched for the sentence afterwards.
              for (QLabel* l : box->findChildren<QLabel*>()) question += l->text();
              test::ClickButton(box, "Cancel");
          },
          [&](QWidget* d) {
              TProjectIDForm* f = Form(d);
              if (!f) return;
              EXPECT_TRUE(f->vOperation->isChecked()) << "Cancel checks the current module again";
              EXPECT_TRUE(!f->paSaveCSV->isHidden());
              test::ClickButton(d, "OK");
          }});
    EXPECT_TRUE(question.contains("Warning: You may lose data if you change from \"Operation\" to another module. Do "
                                  "you still wish to change?"))
        << question.toStdString();
    EXPECT_TRUE(pathShown);
    EXPECT_TRUE(Pid()->OperationModuleSelected());
    // The module is still OPERATION when OK is pressed, so the path is written back and not
    // cleared.
    EXPECT_EQ(Pid()->CSVDumpPath(), "/tmp/plans/");

    // Agreeing switches; accepting a project that is not OPERATION drops the CSV export.
    Open({[&](QWidget* d) {
              TProjectIDForm* f = Form(d);
              if (f) Later([f] { f->vDesign->click(); });
          },
          [&](QWidget* box) { test::ClickButton(box, "OK"); },
          [&](QWidget* d) {
              TProjectIDForm* f = Form(d);
              if (!f) return;
              // The group disappears as soon as the switch is agreed to, before OK. The data
              // follow only with OK: both the flag and the path are cleared then.
              EXPECT_FALSE(!f->paSaveCSV->isHidden());
              test::ClickButton(d, "OK");
          }});
    EXPECT_TRUE(Pid()->DesignModuleSelected());
    EXPECT_FALSE(Pid()->CsvDumpEnabled());
    EXPECT_TRUE(Pid()->CSVDumpPath().isEmpty());
}

TEST_F(ProjectIDWindow, FixedPeriodsWarnsAndShortDescriptionKeepsFourLines)
{
    QString warning;
    Open({[&](QWidget* d) {
              TProjectIDForm* f = Form(d);
              if (!f) return;
              f->PIDMemo1->setPlainText("1\n2\n3\n4\n5\n6");
              // The text is cut while it is being set, not only on OK: of six lines the first four
              // remain.
              EXPECT_EQ(f->PIDMemo1->toPlainText(), "1\n2\n3\n4");
              // Checking the entry raises the warning box straight away, hence the queued call. OK
              // on the box keeps the check mark, and OK on the window writes it to the project.
              Later([f] { f->cblAdvanced->item(1)->setCheckState(Qt::Checked); });
          },
          [&](QWidget* box) {
              for (QLabel* l : box->findChildren<QLabel*>()) warning += l->text();
              test::ClickButton(box, "OK");
          },
          [&](QWidget* d) { test::ClickButton(d, "OK"); }});
    EXPECT_TRUE(warning.contains("Enable units to operate in fixed periods")) << warning.toStdString();
    EXPECT_TRUE(Pid()->AllowOperationInFixedPeriods());
}


// With one spot market the box may be checked, and OK also adjusts that market's interval. With a
// second market the same click is refused with a message and the box is unchecked again.
TEST_F(ProjectIDWindow, GateClosureWantsOneSpotMarket)
{
    TKVMain& alt = *KVMainList().Items(0);
    Settings()->TestversionCMD = true;
    // The step of 15 minutes is below the limit of 30, so accepting gate closures must set the
    // market to 60 minutes.
    Pid()->SetCalcPeriodLengthMinutes(15);
    const TExtCondWeather& spot =
        examples::AddHourlySeries(alt, EncodeDate(2024, 1, 1), "Spot", "Spot", "EUR/MWh", std::vector<double>(48, 40.0));
    TPriorityPeriods& first = examples::AddSpotMarket(alt, spot);
    Open({[&](QWidget* d) {
        TProjectIDForm* f = Form(d);
        if (!f) return;
        EXPECT_FALSE(f->cbMarkets->isHidden()) << "offered with the test switch";
        f->cbMarkets->click();
        EXPECT_TRUE(f->cbMarkets->isChecked());
        test::ClickButton(d, "OK");
    }});
    EXPECT_EQ(first.TimeIntervalOfMarketMinutes(), 60) << "a step below 30 minutes gives hourly gate closures";
    EXPECT_TRUE(Pid()->MarketModuleSelected());

    examples::AddSpotMarket(alt, spot);
    QString error;
    bool unchecked = false;
    Open({[&](QWidget* d) {
              TProjectIDForm* f = Form(d);
              if (!f) return;
              // The first round stored the choice, so the box opens checked. It is cleared first
              // so that the queued click turns it on, which is the step that gets refused.
              f->cbMarkets->setChecked(false);
              Later([f] { f->cbMarkets->click(); });
          },
          [&](QWidget* box) {
              for (QLabel* l : box->findChildren<QLabel*>()) error += l->text();
              test::ClickButton(box, "OK");
          },
          [&](QWidget* d) {
              TProjectIDForm* f = Form(d);
              if (!f) return;
              unchecked = !f->cbMarkets->isChecked();
              // The window is left by Cancel, so this round does not write to the project.
              test::ClickButton(d, "Cancel");
          }});
    EXPECT_TRUE(error.contains("Gate closure can only be selected with one and only one day-ahead market"))
        << error.toStdString();
    EXPECT_TRUE(unchecked);
    // The switch lives in the settings and not in this test, so it is put back for whatever runs
    // next.
    Settings()->TestversionCMD = false;
}

// --- the units page ----------------------------------------------------------------------------------

class UnitTemplates : public MainWindowFiles {
protected:
    void SetUp() override
    {
        MainWindowFiles::SetUp();
        // Template files left by an earlier test or run would otherwise be found, and saving under
        // an existing name asks a question that no action answers.
        QDir(UserTemplateFolder()).removeRecursively();
        Settings()->PopulatecbSelectTemplate(QStringLiteral("tutMW"));
        FEditor = std::make_unique<TUnitTemplateform>();
    }
    void TearDown() override
    {
        // The editor goes first, while what the base fixture set up still exists.
        FEditor.reset();
        MainWindowFiles::TearDown();
    }
    QString Cell(const char* Key, int Column)
    {
        const int row = FEditor->RowOfKey(QLatin1String(Key));
        // A missing row gives a text that matches no expected value, so the test fails with a
        // readable message and does not reach through a null item.
        return row < 0 ? QStringLiteral("<no row>") : FEditor->tvUnitTemplate->item(row, Column)->text();
    }
    std::unique_ptr<TUnitTemplateform> FEditor;
};

TEST_F(UnitTemplates, FactorsByHandAndFromTheTemplates)
{
    FEditor->AddConversionUnitsToTable(0, true);
    // 22 rows are units, as many as a saved template has lines; the other 4 are not written to a
    // template.
    EXPECT_EQ(FEditor->tvUnitTemplate->rowCount(), 4 + 22);
    EXPECT_EQ(Cell("euHeat", TUnitTemplateform::colConversionFactor), "1");
    FEditor->AbbreviationChanged(FEditor->RowOfKey("euHeat"), "kWh");
    // 1 kWh is 0.001 MWh, shown with five decimals.
    EXPECT_EQ(Cell("euHeat", TUnitTemplateform::colConversionFactor), "0.00100");
    // The brackets mark a unit changed by hand; the same unit taken from a template is shown
    // without them further down.
    EXPECT_EQ(Cell("euHeat", TUnitTemplateform::colConversionUnit), "MWh/(kWh)");
    EXPECT_TRUE(FEditor->UnitsChanged);
    // A unit changed by hand no longer matches a template, so none is selected any more.
    EXPECT_EQ(FEditor->cbProjectSpecificTemplate->currentIndex(), -1);
    // A refill that does not initialise keeps the hand-changed unit.
    FEditor->AddConversionUnitsToTable(0, false);
    EXPECT_EQ(Cell("euHeat", TUnitTemplateform::colConversionUnit), "MWh/(kWh)");
    // With the second argument true the refill starts from the template and drops the change by
    // hand: the factor is the same, but the brackets are gone.
    FEditor->AddConversionUnitsToTable(1, true);
    EXPECT_EQ(Cell("euHeat", TUnitTemplateform::colConversionFactor), "0.00100");
    EXPECT_EQ(Cell("euHeat", TUnitTemplateform::colConversionUnit), "MWh/kWh");
    FEditor->AbbreviationChanged(FEditor->RowOfKey("tuTemperature"), QString::fromUtf8("\u00B0F"));
    EXPECT_EQ(Cell("tuTemperature", TUnitTemplateform::colConversionFactor), QString::fromUtf8("1,8*(\u00B0F-32)"));
    // The template must lead to the same temperature text as the unit chosen by hand.
    FEditor->AddConversionUnitsToTable(2, true);
    EXPECT_EQ(Cell("tuTemperature", TUnitTemplateform::colConversionFactor), QString::fromUtf8("1,8*(\u00B0F-32)"));
    EXPECT_EQ(Cell("prugPressureGradient", TUnitTemplateform::colConversionFactor), "1/22620.59");
}

TEST_F(UnitTemplates, TheTemplateButtonBrowsesTheTemplateFolderAndChangesNothing)
{
    FEditor->AddConversionUnitsToTable(0, true);
    // SetUp removed the folder; it has to exist for the dialog to open in it.
    QDir().mkpath(UserTemplateFolder());
    QString shownDir;
    // click() below does not return while the dialog is open, so the timer is armed first and
    // closes it. If no file dialog appears, shownDir stays empty and the comparison fails.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            shownDir = dialog->directory().absolutePath();
            dialog->reject();
        }
    });
    auto* button = FEditor->findChild<QPushButton*>(QStringLiteral("btTemplate"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Template");
    button->click();
    // UserTemplateFolder() ends with a separator, since file names are simply appended to it;
    // passing it through QDir brings both sides to the same form.
    EXPECT_EQ(shownDir, QDir(UserTemplateFolder()).absolutePath());
    EXPECT_FALSE(FEditor->UnitsChanged);
    EXPECT_EQ(Cell("euHeat", TUnitTemplateform::colConversionFactor), "1");
}

// One template goes the whole way: saved from the grid, checked byte by byte from outside, and
// read back by the settings. Then come the two ways a save is turned down, by the user's No and by
// a bad name.
TEST_F(UnitTemplates, SavedTemplateFileIsWhatTheSettingsRead)
{
    FEditor->AddConversionUnitsToTable(2, true);
    const auto savedQuery = OnInputQuery;
    QString answer = "US plant";
    // Takes the place of the name prompt. `answer` is captured by reference, so a later assignment
    // to it decides what the next save is given; returning true stands for OK.
    OnInputQuery = [&answer](const QString&, const QString&, QString& Value) {
        Value = answer;
        return true;
    };
    ASSERT_TRUE(FEditor->SaveAsTemplate());
    const QString file = UserTemplateFolder() + "US plant.txt";
    ASSERT_TRUE(QFile::exists(file));
    // Saving also makes the new template the project's own and selects it in the list.
    EXPECT_EQ(Settings()->UnitTemplateStr, "US plant");
    EXPECT_EQ(FEditor->cbProjectSpecificTemplate->currentText(), "US plant");
    // Read from outside: Windows-1252 lines ended by CR LF, one per unit row in grid order.
    QProcess py;
    py.start("python3", {"-c",
                         "import sys\n"
                         "b=open(sys.argv[1],'rb').read()\n"
                         "t=b.decode('cp1252')\n"
                         "assert t.endswith('\\r\\n') and '\\n' not in t.replace('\\r\\n','')\n"
                         "ls=t.split('\\r\\n')[:-1]\n"
                         "print(len(ls)); print(ls[0]); print('euCooling;Ton-Hour' in ls); print('tuTemperature;Fahrenheit' in ls)",
                         file});
    ASSERT_TRUE(py.waitForFinished(60000));
    // A failed assertion in the script ends it before it prints, so the comparison fails too and
    // the error text is shown. mid(0, 4) drops the empty piece after the last line end.
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).split('\n').mid(0, 4),
              (QStringList{"22", "euFuel;MMBtu", "True", "True"}))
        << py.readAllStandardError().toStdString();
    // The settings read it back.
    Settings()->PhysSettingsFromBuildInTemplate(tutMW);
    Settings()->ReadPhysSettingsFromFile("US plant");
    EXPECT_EQ(Settings()->euCoolingStr, "Ton-Hour");
    EXPECT_EQ(Settings()->tuTemperatureStr, "Fahrenheit");

    // An existing name answered No leaves file and project untouched.
    const QByteArray bytes = [&file] { QFile f(file); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    // The grid now holds other units than the file, so a save that wrote in spite of the No would
    // change the bytes.
    FEditor->AddConversionUnitsToTable(0, true);
    const QString projectTemplate = Settings()->UnitTemplateStr;
    test::DriveModal([](QWidget* Box) { test::ClickButton(Box, "No"); });
    EXPECT_FALSE(FEditor->SaveAsTemplate());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
    EXPECT_EQ(Settings()->UnitTemplateStr, projectTemplate);

    // A name that would leave the template folder is refused with a message.
    for (const char* bad : {"../evil", "sub/evil", "..", ""}) {
        // The names climb out of the folder, point into a subfolder, name the parent itself, or
        // are empty. Each one must bring its own message, which the action has to close.
        answer = QLatin1String(bad);
        QString shown;
        test::DriveModal([&shown](QWidget* Box) {
            for (QLabel* l : Box->findChildren<QLabel*>()) shown += l->text();
            test::ClickButton(Box, "OK");
        });
        EXPECT_FALSE(FEditor->SaveAsTemplate()) << bad;
        EXPECT_TRUE(shown.contains("The template name")) << bad << " " << shown.toStdString();
    }
    // This is where "../evil" would have ended up with the extension added: beside the template
    // folder, not in it.
    EXPECT_FALSE(QFile::exists(QDir(UserTemplateFolder()).absoluteFilePath("../evil.txt")));
    // The replacement refers to the local `answer` and must not outlive it.
    OnInputQuery = savedQuery;
}

}  // namespace
}  // namespace kx
