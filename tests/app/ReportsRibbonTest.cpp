// The report buttons of the Reports tab in the started program: their year drop-downs
// by the calculation period, the year index a click asks for, the rules that disable a
// button, the full-screen toggle, the tab's layout, and the second year of a calculated
// two-year plant opened from its drop-down and printed.
#include "app/ui/KXRibbon.h"
#include "app/ui/ReportsRibbon.h"
#include "document/KVBaseReportForm.h"
#include "document/RepFormDataRegister.h"
#include "platform/rtl/DateUtils.h"
#include "reports/ui/AXPreviewForm.h"
#include "tests/app/StartedPlant.h"
#include "tests/reports/ReportsFixture.h"
#include "tests/support/UiTestSupport.h"
#include "document/RootDataRegister.h"
#include "timeseries/ExtCondData.h"

#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>
#include <QtTest/QTest>

#include <utility>
#include <vector>

namespace kx {
namespace {

// One string serves as the window's ClassName(), as the key its factory is registered under and as
// FormClassName in the probe rows; the three must agree, because a row refers to its window by
// name.
const QString ProbeClass = QStringLiteral("TRibbonProbeReport");

// A report window whose full-screen answer the test sets.
class TRibbonProbeReport : public TKVBaseReportForm {
public:
    QString ClassName() const override { return ProbeClass; }
    bool IsFullscreenReport() override { return Fullscreen(); }
    // The answer is static, so a test can set it without having an instance, and it holds for
    // every probe window at once. It also outlives a test, which is why SetUp() puts it back to
    // false.
    static bool& Fullscreen()
    {
        static bool on = false;
        return on;
    }
};

// Gives the texts of the drop-down in menu order. A button without a menu and one with an empty
// menu both give an empty list, so comparing with {} means "nothing to choose from", not "no menu
// object".
QStringList Captions(const QAction* Button)
{
    QStringList c;
    if (QMenu* m = Button->menu<QMenu*>())
        for (const QAction* a : m->actions()) c << a->text();
    return c;
}

// Runs the ribbon against a register the test controls. A test calls StartWithPeriod() first,
// since it fills FSaved, then Probe() to swap rows in, RecordOpens() to catch the clicks, and
// UpdateRibbonReports() before it looks at the buttons. TearDown() puts the saved rows back.
class ReportsRibbon : public test::TStartedPlantTest {
protected:
    ReportsRibbon() : TStartedPlantTest(QStringLiteral("ribbon")) {}
    void SetUp() override
    {
        TRibbonProbeReport::Fullscreen() = false;
        RegisterReportFormClass(ProbeClass, [] { return std::make_unique<TRibbonProbeReport>(); });
    }
    // The program's register back before the program ends.
    void TearDown() override
    {
        // FSaved is empty when a test ended before the start was through; restoring from it would
        // then clear the register. The restore comes before the base class's teardown because
        // probe rows can hold callbacks that refer to locals of the test body, and those are gone
        // by now.
        if (!FSaved.empty()) SetRegister(FSaved);
        TStartedPlantTest::TearDown();
        // Taken out last, so the probe's factory is still registered while the base class winds
        // the program down.
        UnregisterReportFormClass(ProbeClass);
    }
    // Clears the register and registers the rows again in the given order, so a row put in front
    // becomes row 0. Rows has to be a copy of the entries, as it is read after Clear().
    static void SetRegister(const std::vector<TRepFormDataRegisterData>& Rows)
    {
        TRepFormDataRegister& reg = RepFormDataRegister();
        reg.Clear();
        for (const TRepFormDataRegisterData& e : Rows)
            reg.RegisterReportForm(e.FormClassName, e.RootNodeText, e.RootBaseID, e.ExpandType, e.IsVisibleCb,
                                   e.ChildRepCb, e.PrePeriodText);
    }
    // The program's register with the rows of these ids replaced by the probe window's.
    void Probe(std::vector<std::pair<int32_t, TRepFormDataRegisterData>> Rows)
    {
        // Starts from the saved rows rather than from the register as it stands, so a second call
        // replaces the first call's probes instead of adding to them.
        std::vector<TRepFormDataRegisterData> rows = FSaved;
        for (auto& [id, row] : Rows) {
            // A class name the test has set is kept, which lets it name a window that is not
            // registered; an empty one becomes the probe's.
            if (row.FormClassName.isEmpty()) row.FormClassName = ProbeClass;
            // The id of the pair wins over whatever the row carries. An empty text then becomes
            // for example "Probe 300" for id 300, a name other rows can list as their child.
            row.RootBaseID = id;
            if (row.RootNodeText.isEmpty()) row.RootNodeText = QStringLiteral("Probe %1").arg(id);
            bool found = false;
            // The first row with the id is replaced in place, so its position in the register
            // stays. Further rows with the same id are left as they are, and an id without a row
            // is appended at the end.
            for (TRepFormDataRegisterData& e : rows)
                if (e.RootBaseID == id && !found) {
                    e = row;
                    found = true;
                }
            if (!found) rows.push_back(row);
        }
        SetRegister(rows);
    }
    // The program started on an empty project calculating from Start to End; the
    // program's register is kept for Probe.
    void StartWithPeriod(TDateTime Start, TDateTime End)
    {
        StartWith([](TKVMain&) {});
        const TRepFormDataRegister& reg = RepFormDataRegister();
        // Copied after the start, so that it holds what the started program has registered. The
        // rows are appended, so a second call in the same test would store them twice.
        for (int32_t i = 0; i < reg.Count(); ++i) FSaved.push_back(reg.Entry(i));
        SetPeriod(Start, End);
    }
    void SetPeriod(TDateTime Start, TDateTime End)
    {
        // Writes to the calculation conditions of the first alternative and does not touch the
        // ribbon; the caller updates the ribbon afterwards. A failed assertion leaves this helper
        // only, and the calling test goes on with the old period.
        auto* ext = dynamic_cast<TExtCond*>(examples::Node(*KVMainList().Items(0), ridExtCondCalc).BaseData());
        ASSERT_NE(ext, nullptr);
        ext->SetCalcStart(Start);
        ext->SetCalcEnd(End);
    }
    // Every click of a report button lands here instead of opening a report.
    void RecordOpens()
    {
        // The hook captures the fixture and appends the id and the year index in the order of the
        // clicks, so one comparison of FOpened checks the ids, the indexes and the number of
        // openings.
        MainFormServices().OpenReport = [this](TKXMainForm&, int32_t ID, int32_t Year) { FOpened.push_back({ID, Year}); };
    }
    QAction* Action(const char* Name) const { return FForm->Ribbon()->Action(QLatin1String(Name)); }

    std::vector<TRepFormDataRegisterData> FSaved;
    // Report id and year index per request. The list grows until a test clears it, so a later
    // comparison includes the earlier clicks.
    std::vector<std::pair<int32_t, int32_t>> FOpened;
};

using TOpen = std::pair<int32_t, int32_t>;

TEST_F(ReportsRibbon, YearEntriesFollowTheCalculationPeriodAndExpandType)
{
    // One row per rule: the period, how the report expands, the text for an entry before the
    // years, and the captions expected from them.
    struct TCase {
        const char* Name;
        TDateTime Start, End;
        TExpandType Expand;
        const char* PrePeriod;
        QStringList Entries;  // empty: a plain button
    };
    const TDateTime jan23 = EncodeDate(2023, 1, 1), jan24 = EncodeDate(2024, 1, 1), jan25 = EncodeDate(2025, 1, 1);
    // End is the first day after the period: 2023-01-01 to 2024-01-01 is twelve months and gives
    // no drop-down, while one month more adds an entry for the begun year 2024. A start in July
    // names a year by both calendar years, "2023/2024". A pre-period text gives a drop-down even
    // for one year and etNone, here "Total" and "2023".
    const std::vector<TCase> cases = {
        {"12 months, always", jan23, jan24, etAllways, "", {}},
        {"12 months, depending", jan23, jan24, etDepending, "", {}},
        {"13 months", jan23, EncodeDate(2024, 2, 1), etAllways, "", {"2023", "2024"}},
        {"from July", EncodeDate(2023, 7, 1), EncodeDate(2025, 7, 1), etDepending, "", {"2023/2024", "2024/2025"}},
        {"from January", jan23, jan25, etAllways, "", {"2023", "2024"}},
        {"never expanded", jan23, jan25, etNone, "", {}},
        {"pre-period text, one year", jan23, jan24, etNone, "Total", {"Total", "2023"}},
        {"leap day start", EncodeDate(2024, 2, 29), EncodeDate(2026, 2, 28), etAllways, "", {"2024/2025", "2025/2026"}},
    };
    StartWithPeriod(jan23, jan24);
    RecordOpens();
    QAction* monthly = Action("bbtEnergyMonthly");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Made anew for each case, so that no expand type or text is carried over from the case
        // before.
        TRepFormDataRegisterData row;
        row.ExpandType = c.Expand;
        row.PrePeriodText = QLatin1String(c.PrePeriod);
        // The row and the period both have to be in place before the update, after which the
        // captions are compared.
        Probe({{300, row}});
        SetPeriod(c.Start, c.End);
        FForm->UpdateRibbonReports();
        EXPECT_TRUE(monthly->isEnabled());
        EXPECT_EQ(Captions(monthly), c.Entries);
        FOpened.clear();
        if (c.Entries.isEmpty()) {
            monthly->trigger();
            EXPECT_EQ(FOpened, (std::vector<TOpen>{{300, 0}}));
        } else {
            // A click on the button only opens its drop-down; each entry asks for its year.
            monthly->trigger();
            EXPECT_TRUE(FOpened.empty());
            // Triggering the button has popped its menu up; it is hidden again so that it is not
            // still open when the next case updates the button.
            monthly->menu<QMenu*>()->hide();
            const QList<QAction*> entries = monthly->menu<QMenu*>()->actions();
            // The year index is the entry's position, so the last entry asks for the number of
            // entries less one. With two entries, as in each case here that has a drop-down, that
            // is index 1.
            entries.back()->trigger();
            EXPECT_EQ(FOpened, (std::vector<TOpen>{{300, int32_t(entries.size() - 1)}}));
        }
    }
}

TEST_F(ReportsRibbon, APrePeriodEntryComesFirstSoTheSecondYearAsksForIndexTwo)
{
    StartWithPeriod(EncodeDate(2023, 1, 1), EncodeDate(2025, 1, 1));
    TRepFormDataRegisterData row;
    row.ExpandType = etAllways;
    row.PrePeriodText = QStringLiteral("Whole period");
    Probe({{300, row}});
    RecordOpens();
    FForm->UpdateRibbonReports();
    QAction* monthly = Action("bbtEnergyMonthly");
    ASSERT_EQ(Captions(monthly), (QStringList{"Whole period", "2023", "2024"}));
    const QList<QAction*> entries = monthly->menu<QMenu*>()->actions();
    // Triggered out of order, so that neither a fixed index nor a count of the clicks could give
    // the expected list. The index counts entries, not years: 0 is the whole period, 1 is 2023 and
    // 2 is 2024.
    for (int i : {2, 0, 1}) entries[i]->trigger();
    EXPECT_EQ(FOpened, (std::vector<TOpen>{{300, 2}, {300, 0}, {300, 1}}));
    // The entries are named after their button and report.
    EXPECT_EQ(entries[1]->objectName(), QStringLiteral("bbtEnergyMonthly_300"));
}

TEST_F(ReportsRibbon, ListedChildrenBecomeEntries)
{
    StartWithPeriod(EncodeDate(2023, 1, 1), EncodeDate(2024, 1, 1));
    TRepFormDataRegisterData list;
    list.ExpandType = etGetList;
    // The entries come from the callback and not from the period, which is a single year here. The
    // index asked for is the place in this list, so "South" asks for 1.
    list.ChildRepCb = [](QStringList& l) { l << "North" << "South"; };
    TRepFormDataRegisterData comp;
    comp.ExpandType = etCompList;
    comp.RootNodeText = QStringLiteral("Comparison");
    // "Probe 300" is the text Probe() gives row 300, because the list row above leaves its own
    // text empty. No row is called "Nowhere".
    comp.ChildRepCb = [](QStringList& l) { l << "Probe 300" << "Nowhere"; };
    Probe({{300, list}, {21000, comp}});
    RecordOpens();
    FForm->UpdateRibbonReports();
    QAction* monthly = Action("bbtEnergyMonthly");
    ASSERT_EQ(Captions(monthly), (QStringList{"North", "South"}));
    monthly->menu<QMenu*>()->actions().at(1)->trigger();
    // A comparison lists itself first, then its children by their reports; a child
    // without a report asks for none.
    QAction* compare = Action("bbtCompEnergy");
    ASSERT_EQ(Captions(compare), (QStringList{"Comparison", "Probe 300", "Nowhere"}));
    for (QAction* a : compare->menu<QMenu*>()->actions()) a->trigger();
    // The comparison itself asks for 21000. Its child "Probe 300" is looked up by text and asks
    // for report 300 with index 0, not with its place in the menu, and "Nowhere" finds no row and
    // asks for -1.
    EXPECT_EQ(FOpened, (std::vector<TOpen>{{300, 1}, {21000, 0}, {300, 0}, {-1, 0}}));
}

TEST_F(ReportsRibbon, UpdatesReuseTheButtonsAndRebuildTheirEntries)
{
    StartWithPeriod(EncodeDate(2023, 1, 1), EncodeDate(2025, 1, 1));
    TRepFormDataRegisterData row;
    row.ExpandType = etAllways;
    Probe({{300, row}});
    RecordOpens();
    FForm->UpdateRibbonReports();
    const TReportsRibbon& ribbon = *FForm->ReportsRibbon();
    const size_t count = ribbon.RibbonReportButtons().size();
    QAction* monthly = Action("bbtEnergyMonthly");
    // Kept as a plain pointer to compare after the second update: the same address means that the
    // binding was reused and not made again.
    TRibbonReportButton* bound = ribbon.ReportButton(monthly);
    // A click after the first update opens the report already.
    monthly->menu<QMenu*>()->actions().at(1)->trigger();
    FForm->UpdateRibbonReports();
    EXPECT_EQ(ribbon.RibbonReportButtons().size(), count);
    EXPECT_EQ(ribbon.ReportButton(monthly), bound);
    // Collects the actions passed so far; a count of zero for the next one shows that no two
    // report buttons are bound to the same action.
    std::vector<const QAction*> actions;
    for (const auto& b : ribbon.RibbonReportButtons()) {
        EXPECT_EQ(std::count(actions.begin(), actions.end(), b->Button()), 0) << b->Button()->objectName().toStdString();
        actions.push_back(b->Button());
    }
    EXPECT_EQ(Captions(monthly), (QStringList{"2023", "2024"}));
    monthly->menu<QMenu*>()->actions().at(0)->trigger();
    // Two clicks, one before and one after the second update, give exactly two requests. A second
    // connection left on the entries would show up here as an additional one.
    EXPECT_EQ(FOpened, (std::vector<TOpen>{{300, 1}, {300, 0}}));
    // A shorter period takes the drop-down away.
    SetPeriod(EncodeDate(2023, 1, 1), EncodeDate(2024, 1, 1));
    FForm->UpdateRibbonReports();
    EXPECT_FALSE(bound->HasChildren());
}

TEST_F(ReportsRibbon, ReportsThatCannotOpenDisableTheirButtons)
{
    StartWithPeriod(EncodeDate(2023, 1, 1), EncodeDate(2025, 1, 1));
    bool environment = false;
    TRepFormDataRegisterData hidden;
    hidden.IsVisibleCb = [] { return false; };
    TRepFormDataRegisterData income;
    TRepFormDataRegisterData env;
    // Refers to the local flag, so the test can switch the answer from hidden to visible without
    // registering the rows again. An update is still needed before the buttons follow.
    env.IsVisibleCb = [&environment] { return environment; };
    env.ExpandType = etAllways;
    // The duration curves' row names a window nobody registered.
    TRepFormDataRegisterData unregistered;
    unregistered.FormClassName = QStringLiteral("TNoSuchReportWindow");
    // Row 10005 answers "not visible" while 10030 has no visibility callback; the three
    // environment rows share one switch; row 400 keeps its unregistered class name, since Probe()
    // fills in empty names only.
    Probe({{10005, hidden}, {10030, income}, {892, env}, {900, env}, {890, env}, {400, unregistered}});
    RecordOpens();
    FForm->UpdateRibbonReports();

    // 10005 not available: the annual cash-flow button opens 10030.
    QAction* cashAnnual = Action("bbtCashAnnual");
    EXPECT_TRUE(cashAnnual->isEnabled());
    cashAnnual->trigger();
    EXPECT_EQ(FOpened, (std::vector<TOpen>{{10030, 0}}));
    EXPECT_FALSE(Action("bbtDurationCurves")->isEnabled());

    // A group of disabled buttons only is hidden, and shows again when one is enabled.
    TKXRibbon& ribbon = *FForm->Ribbon();
    // The rows would expand into two years, but a button whose report is not available must carry
    // no drop-down either.
    for (const char* b : {"bbtEnvironmentAnnual", "bbtEnvironmentSummary", "bbtEnvironmentMonthly"}) {
        EXPECT_FALSE(Action(b)->isEnabled()) << b;
        EXPECT_FALSE(Action(b)->menu<QMenu*>()) << b;
    }
    // isHidden() tells whether the group itself was hidden. isVisible() would also be false when
    // the group's tab is not in front, and would prove nothing here.
    EXPECT_TRUE(ribbon.FindGroup("Reports", "Environment")->isHidden());
    environment = true;
    FForm->UpdateRibbonReports();
    EXPECT_FALSE(ribbon.FindGroup("Reports", "Environment")->isHidden());
    EXPECT_EQ(Captions(Action("bbtEnvironmentMonthly")), (QStringList{"2023", "2024"}));
    EXPECT_FALSE(ribbon.FindGroup("Reports", "Cash Flow")->isHidden());
}

TEST_F(ReportsRibbon, AReportIdAboveTheHiddenLimitDisablesItsButton)
{
    StartWithPeriod(EncodeDate(2023, 1, 1), EncodeDate(2024, 1, 1));
    // The graphical layout's button bound to a report kept out of the tree.
    std::vector<TRepFormDataRegisterData> rows = FSaved;
    TRepFormDataRegisterData hidden;
    // The class is a registered one, so the button cannot be disabled for want of a window; the id
    // one above the limit is what is left as the reason.
    hidden.FormClassName = ProbeClass;
    hidden.RootBaseID = kHiddenReportBaseID + 1;
    hidden.RootNodeText = QStringLiteral("Hidden");
    // Put in front to become row 0. Zero is a valid row index, and the check of the button's data
    // below would fail if it were taken for "no row".
    rows.insert(rows.begin(), hidden);
    SetRegister(rows);
    FForm->ReportsRibbon()->CreateReportButton(Action("bbtGraphicalLayout"), kHiddenReportBaseID + 1, false);
    EXPECT_FALSE(Action("bbtGraphicalLayout")->isEnabled());
    // Row 0 gets its id as tag like every row.
    EXPECT_EQ(Action("bbtGraphicalLayout")->data().toInt(), kHiddenReportBaseID + 1);
}

TEST_F(ReportsRibbon, ASecondClickOnAPressedFullScreenButtonClearsTheGraphicInstead)
{
    StartWithPeriod(EncodeDate(2023, 1, 1), EncodeDate(2024, 1, 1));
    // Set before the update, since the button has to be checkable right after it.
    TRibbonProbeReport::Fullscreen() = true;
    Probe({{100, {}}});
    RecordOpens();
    int diagrams = 0;
    MainFormServices().ShowMainDiagram = [&diagrams](bool) { ++diagrams; };
    FForm->UpdateRibbonReports();
    QAction* production = Action("bbtProductionGraphic");
    ASSERT_TRUE(production->isCheckable());
    EXPECT_FALSE(Action("bbtEnergyMonthly")->isCheckable());
    // Triggering a checkable action first flips its check mark and then reports the click, so the
    // first trigger presses the button and opens report 100, and the second releases it.
    production->trigger();
    EXPECT_TRUE(production->isChecked());
    EXPECT_EQ(FOpened, (std::vector<TOpen>{{100, 0}}));
    EXPECT_EQ(diagrams, 0);
    production->trigger();
    EXPECT_FALSE(production->isChecked());
    // The list was not cleared between the clicks, so a size of one says that the second click
    // asked for no report.
    EXPECT_EQ(FOpened.size(), 1u);  // nothing more opened
    EXPECT_GE(diagrams, 1);         // the main window shows its diagram again
    // The main window's release reaches the ribbon's buttons.
    production->trigger();
    ASSERT_TRUE(production->isChecked());
    FForm->UncheckReportButtons();
    EXPECT_FALSE(production->isChecked());
}

TEST_F(ReportsRibbon, TheTabHoldsItsGroupsAndButtonsInOrder)
{
    StartWithPeriod(EncodeDate(2023, 1, 1), EncodeDate(2024, 1, 1));
    TKXRibbon& ribbon = *FForm->Ribbon();
    QStringList groups;
    for (const TKXRibbonGroup* g : ribbon.Groups("Reports")) groups << g->Caption();
    EXPECT_EQ(groups, (QStringList{"Graphics", "Energy", "Environment", "Cash Flow", "Compare", "Income", "Balance",
                                   "Inputs", "Report Tools", "Already Open Reports"}));
    auto names = [&ribbon](const char* Group) {
        QStringList n;
        // Takes the tool buttons in the group's own order and passes over its other widgets, so
        // separators or labels in a group would not disturb the comparison.
        for (QWidget* w : ribbon.FindGroup("Reports", Group)->Items())
            if (auto* b = qobject_cast<QToolButton*>(w)) n << b->defaultAction()->objectName();
        return n;
    };
    EXPECT_EQ(names("Graphics"), (QStringList{"bbtProductionGraphic", "bbtProductionCarpets", "bbtTransmission",
                                              "bbtSankey", "bbtCashFlowGraphic", "bbtDurationCurves",
                                              "bbtReportDashboard"}));
    EXPECT_EQ(names("Energy"),
              (QStringList{"bbtEnergyAnnual", "bbtEnergySummary", "bbtEnergyMonthly", "bbtnProductionPlan"}));
    // The first five names are compared and the rest of the group is left open.
    EXPECT_EQ(names("Compare").mid(0, 5), (QStringList{"bbtCompEnergy", "bbtCompEnvironment", "bbtCompCashFlow",
                                                       "bbtCompKeyFigures", "bbtCompIncomeStatement"}));
    EXPECT_EQ(names("Inputs"), (QStringList{"bbtnOperationStrategy", "bbtReportTechnical", "bbtReportEconomic",
                                            "bbtGraphicalLayout"}));
    EXPECT_EQ(names("Report Tools"),
              (QStringList{"bbtCharts", "bbtnShowLogReport", "bbtProjectReports", "bbtExportResults"}));
    // "Export Results" holds the export commands.
    QStringList exports;
    for (const QAction* a : Action("bbtExportResults")->menu<QMenu*>()->actions()) exports << a->objectName();
    EXPECT_EQ(exports, (QStringList{"acExportEnergyConversion", "acExportEconomy", "acExportHydralic"}));
    // The project-report button stays bound to the project reports.
    FForm->UpdateRibbonReports();
    const TRibbonReportButton* project = FForm->ReportsRibbon()->ReportButton(Action("bbtProjectReports"));
    // The register may have no row for the project reports, and ReportRowIndexOfID() is then
    // negative; the binding is checked when the row is there.
    if (ReportRowIndexOfID(20095) >= 0) {
        ASSERT_NE(project, nullptr);
        EXPECT_EQ(project->ReportID(), 20095);
        EXPECT_TRUE(project->ProjectReports);
    }
}

// --- the real window: the production graphic of a calculated plant --------------------------

class ReportsRibbonPlant : public test::TStartedPlantTest {
protected:
    ReportsRibbonPlant() : TStartedPlantTest(QStringLiteral("ribbonplant")) {}
    // The visible tool button of a ribbon action, its tab brought to the front.
    QToolButton* VisibleButton(QAction* Action)
    {
        TKXRibbon& ribbon = *FForm->Ribbon();
        // Looks through the pages of all tabs, because the caller knows the action and not its
        // tab. The page found is brought to the front, as a button on a page behind is not visible
        // and cannot be clicked with the mouse. Null when no button shows the action.
        for (int t = 0; t < ribbon.count(); ++t)
            for (QToolButton* b : ribbon.widget(t)->findChildren<QToolButton*>())
                if (b->defaultAction() == Action) {
                    ribbon.setCurrentIndex(t);
                    return b;
                }
        return nullptr;
    }
    // The tests unpack this by position as production, button, window, so the order of the members
    // matters. The defaults make an empty result three null pointers.
    struct TOpenedGraphic {
        QAction* Production = nullptr;
        QToolButton* Button = nullptr;
        QWidget* Window = nullptr;
    };
    // "Production, graphic" clicked at its visible ribbon button, a toggle; null parts where
    // it could not be.
    TOpenedGraphic ClickProductionGraphic(TKVMain& Alt)
    {
        TOpenedGraphic o;
        // Comes before the look at the action, whose toggle state depends on the report bound to
        // it.
        FForm->UpdateRibbonReports();
        o.Production = FForm->Ribbon()->Action(QStringLiteral("bbtProductionGraphic"));
        if (!o.Production || !o.Production->isCheckable()) {
            ADD_FAILURE() << "no toggle \"Production, graphic\" on the ribbon";
            return {};
        }
        o.Button = VisibleButton(o.Production);
        if (!o.Button || !o.Button->isVisible()) {
            ADD_FAILURE() << "\"Production, graphic\" has no visible button";
            return {};
        }
        // A real mouse event on the button, so the whole way from the widget through its default
        // action to the report is covered, which trigger() would cut short.
        QTest::mouseClick(o.Button, Qt::LeftButton);
        o.Window = dynamic_cast<QWidget*>(Alt.ReportFormByID(100));
        return o;
    }
};

TEST_F(ReportsRibbonPlant, TheSecondClickOnThePressedProductionGraphicPutsItsWindowAway)
{
    TKVMain& alt = StartWithPlant();
    const auto [production, button, window] = ClickProductionGraphic(alt);
    ASSERT_TRUE(production && button && window);
    EXPECT_TRUE(production->isChecked());
    EXPECT_TRUE(window->isVisible());
    // The window is to be put away and not freed: the same pointer is used again after the third
    // click.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(production->isChecked());
    EXPECT_FALSE(window->isVisible()) << "the graphic window stays in front of the diagram";
    // A third click shows it again.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(production->isChecked());
    EXPECT_TRUE(window->isVisible());
}

// Its window closed by any way releases the button, so that the next click opens it again;
// shown again from elsewhere, the button is pressed.
TEST_F(ReportsRibbonPlant, TheProductionGraphicsButtonFollowsItsWindow)
{
    TKVMain& alt = StartWithPlant();
    const auto [production, button, window] = ClickProductionGraphic(alt);
    ASSERT_TRUE(production && button && window);
    ASSERT_TRUE(production->isChecked());
    ASSERT_TRUE(window->isVisible());
    // The pointer is used further on, so the test also relies on the window outliving its close.
    window->close();
    EXPECT_FALSE(production->isChecked()) << "the closed window left its button pressed";
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(production->isChecked());
    EXPECT_TRUE(window->isVisible()) << "the click after closing did not open the chart";
    window->hide();
    EXPECT_FALSE(production->isChecked());
    // Opens the report by its id without going through the button, which must follow nevertheless.
    OpenReportByID(100);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(production->isChecked()) << "shown from elsewhere, its button stays released";
    // The window freed with the alternative's report windows releases it as well.
    alt.ReleaseReportForms();
    EXPECT_FALSE(production->isChecked());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(production->isChecked());
    auto* again = dynamic_cast<QWidget*>(alt.ReportFormByID(100));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isVisible());
}

// --- the real road: a calculated plant of two years ----------------------------------------

test::TModalAction SavePdf(const QString& File)
{
    // The file name is captured by value, since the action runs later, when the dialog is up.
    return [File](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(d, nullptr);
        // Picks the third file type by position; value() gives an empty string instead of failing
        // if the list is shorter.
        d->selectNameFilter(d->nameFilters().value(2));
        d->setDirectory(QFileInfo(File).absolutePath());
        // "fileNameEdit" is the name of the line edit inside Qt's own file dialog. The directory
        // is set separately, so the edit takes the bare file name.
        if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) edit->setText(QFileInfo(File).fileName());
        // accept() is protected in QFileDialog and public in QDialog. It is virtual, so the call
        // through the base class still runs the file dialog's version.
        static_cast<QDialog*>(d)->accept();
    };
}

class ReportsRibbonTwoYears : public test::TStartedPlantTest {
protected:
    ReportsRibbonTwoYears() : TStartedPlantTest(QStringLiteral("ribbon2")) {}
};

TEST_F(ReportsRibbonTwoYears, TheSecondYearEntryOpensTheMonthlyReportOfThatYear)
{
    test::TDistrictHeatingOptions two;
    two.Years = 2;
    TKVMain& alt = StartWithPlant(two);
    FForm->UpdateRibbonReports();
    QAction* monthly = FForm->Ribbon()->Action(QStringLiteral("bbtEnergyMonthly"));
    ASSERT_TRUE(monthly->isEnabled());
    const QString y1 = QString::number(examples::dh::Year), y2 = QString::number(examples::dh::Year + 1);
    ASSERT_EQ(Captions(monthly), (QStringList{y1, y2}));
    monthly->menu<QMenu*>()->actions().at(1)->trigger();
    EXPECT_FALSE(alt.CalcDataChanged());
    const std::vector<TAXPreviewForm*> open = OpenReportPreviews();
    ASSERT_EQ(open.size(), 1u);
    TKVBaseReportForm* report = alt.ReportFormByID(300);
    ASSERT_NE(report, nullptr);
    // Counted from zero, so the second entry is year index 1.
    EXPECT_EQ(report->YearNdx(), 1);

    const QString pdf = FDir + QStringLiteral("/second.pdf");
    // Set up before the trigger, because the save runs modal dialogs and does not return until
    // they are answered: first the file dialog, then the window with the Ok button.
    test::DriveModals({SavePdf(pdf), [](QWidget* w) { test::ClickButton(w, QStringLiteral("Ok")); }});
    open.front()->actnFile_Save->trigger();
    // Reads the first page alone, keeps the columns of the layout and writes to standard output,
    // from where the text is taken.
    const QString text = QString::fromUtf8(test::RunTool(
        QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QStringLiteral("1"),
                                      QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")}));
    EXPECT_TRUE(text.contains(QStringLiteral("Calculated period: 01/%1 - 12/%1").arg(y2))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Calculated period: 01/%1").arg(y1))) << text.toStdString();
    // January's heat demand is that of the second year's series (its calendar gives the
    // same figure as the first year's; the period line tells the years apart).
    auto january = [](int Year) {
        const std::vector<double> demand =
            examples::HeatDemand(examples::PlantYear(Year).Outdoor, 0.6, examples::dh::AnnualHeat);
        double sum = 0;
        // January is the first 31 * 24 = 744 hourly values of the year's series.
        for (int h = 0; h < 31 * 24; ++h) sum += demand[size_t(h)];
        return sum;
    };
    const double expected = january(examples::dh::Year + 1);
    static const QRegularExpression demandRow(QStringLiteral("Heat demand\\[MWh\\]\\s+([0-9,]+\\.[0-9])\\s+([0-9,]+\\.[0-9])"));
    const QRegularExpressionMatch m = demandRow.match(text);
    ASSERT_TRUE(m.hasMatch()) << text.toStdString();
    EXPECT_NEAR(m.captured(2).remove(QLatin1Char(',')).toDouble(), expected, 0.05);
    test::RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                               QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                               QStringLiteral("1"), pdf, FDir + QStringLiteral("/second")});
    // A missing file has size 0 in QFileInfo, so this also fails when no picture was written.
    EXPECT_TRUE(QFileInfo(FDir + QStringLiteral("/second-1.png")).size() > 1000);
}

}  // namespace
// Each year entry of "Duration Curves" opens that year's curves in a window of their own,
// and an open "Production, graphic" stays shown and drawn beside it.
TEST_F(ReportsRibbonTwoYears, DurationCurvesOfAYearOpenBesideTheProductionChart)
{
    test::TDistrictHeatingOptions two;
    two.Years = 2;
    TKVMain& alt = StartWithPlant(two);
    FForm->UpdateRibbonReports();
    QAction* production = FForm->Ribbon()->Action(QStringLiteral("bbtProductionGraphic"));
    ASSERT_NE(production, nullptr);
    ASSERT_NE(production->menu<QMenu*>(), nullptr);
    // With two years the button has a drop-down, so the chart is opened through its first entry
    // and not by the button.
    production->menu<QMenu*>()->actions().at(0)->trigger();
    auto* chart = dynamic_cast<QWidget*>(alt.ReportFormByID(100));
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(chart->isVisible());
    QAction* curves = FForm->Ribbon()->Action(QStringLiteral("bbtDurationCurves"));
    ASSERT_NE(curves, nullptr);
    ASSERT_TRUE(curves->isEnabled());
    const QString y2 = QString::number(examples::dh::Year + 1);
    ASSERT_TRUE(Captions(curves).contains(y2));
    // The place of the entry is looked up by its caption, and the year index checked below shows
    // that the entry leads to the second year.
    curves->menu<QMenu*>()->actions().at(int(Captions(curves).indexOf(y2)))->trigger();
    auto* window = dynamic_cast<QWidget*>(alt.ReportFormByID(400));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(alt.ReportFormByID(400)->YearNdx(), 1);
    EXPECT_TRUE(chart->isVisible()) << "the production chart was put away";
    // Being visible is not enough: the chart could still be on the screen with its data taken away
    // by the second window.
    EXPECT_TRUE(alt.ReportFormByID(100)->GotData()) << "the production chart was emptied";
}

}  // namespace kx
