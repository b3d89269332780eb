// The report "Production, graphic" in the started program: a district-heating plant
// (CHP, boiler and heat store) with a second site and its own boiler, calculated when
// the reports ribbon's button opens the window. The catalogue and its limits, the
// balance graph's stacked production, the value axis, the series order, the header
// sections and group menus, visibility per site choice and per project file, the
// choice kept in a saved project, own windows and their synchronisation.
#include "app/ui/KXRibbon.h"
#include "app/ui/MainFormServices.h"
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "examples/DistrictHeatingPlant.h"
#include "document/RepFormDataRegister.h"
#include "formula/ui/KxChartView.h"
#include "foundation/KXEventMessagelog.h"
#include "results/ui/TimeSeriesResult.h"
#include "sites/DemandData.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/SiteData.h"
#include "tests/results_ui/ResultsUiFixture.h"
#include "units/EnergyPlantCalc.h"
#include "units/PowerCurveData.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QDoubleSpinBox>
#include <QtCharts/QValueAxis>
#include <QtCore/QCoreApplication>
#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>

#include <cmath>

namespace kx {
namespace {

using namespace kx::examples;

// A series of the result chart for the comparer and the stack.
std::unique_ptr<TResultSeries> Series(TResultSeriesKind Kind, int64_t Tag, const char* Title = "")
{
    auto s = std::make_unique<TResultSeries>();
    s->Kind = Kind;
    s->Tag = Tag;
    s->Title = QString::fromLatin1(Title);
    return s;
}

TEST(ResultSeriesOrder, ComparerAndStableSortPutFilledSeriesFirstEachByTag)
{
    using K = TResultSeriesKind;
    struct TCase {
        K Left;
        int64_t LeftTag;
        K Right;
        int64_t RightTag;
        int32_t Expected;
    } cases[] = {
        {K::Line, 0, K::Area, 5, 1},  {K::Area, 5, K::Line, 0, -1}, {K::Line, 1, K::Bar, 9, 1},
        {K::Area, 1, K::Area, 2, -1}, {K::Area, 2, K::Area, 1, 1},  {K::Line, 3, K::Line, 3, 0},
        {K::Area, 1, K::Bar, 7, 0},   {K::Bar, 7, K::Area, 1, 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CompareResultSeries(*Series(c.Left, c.LeftTag), *Series(c.Right, c.RightTag)), c.Expected)
            << int(c.Left) << ":" << c.LeftTag << " vs " << int(c.Right) << ":" << c.RightTag;
    // An area and a bar compare equal, yet areas of other tags do not: no strict weak
    // order. The sort still gives filled series by tag, then lines by tag, ties stable.
    TResultSeriesList list;
    list.push_back(Series(K::Line, 400, "cons"));
    list.push_back(Series(K::Area, 2, "a2"));
    list.push_back(Series(K::Bar, 1, "b1"));
    list.push_back(Series(K::Line, 0, "demand"));
    list.push_back(Series(K::Area, 0, "a0"));
    list.push_back(Series(K::Line, 400, "cons2"));
    list.push_back(Series(K::Area, 1, "a1"));
    SortResultSeries(list);
    QStringList order;
    for (const auto& s : list) order << s->Title;
    EXPECT_EQ(order, (QStringList{"a0", "b1", "a1", "a2", "demand", "cons", "cons2"}));
}

TEST(ResultSeriesOrder, StackedSeriesAreRunningSumsOfTheActiveOnesAndZeroStepsAreGaps)
{
    TResultSeriesList list;
    for (int k = 0; k < 3; ++k) {
        list.push_back(Series(TResultSeriesKind::Area, k));
        list.back()->Stacked = true;
        list.back()->StepX = {0, 1, 2};
        list.back()->EndX = 3;
    }
    list[0]->StepY = {1, 0, 2};
    list[1]->StepY = {3, 4, 0};
    list[2]->StepY = {5, 6, 7};
    list[1]->Active = false;
    StackResultSeries(list);
    // The switched-off series draws its own values and takes no part in the stack.
    const TChartSeriesData& top = list[2]->Drawn;
    ASSERT_EQ(top.Count(), 6);
    EXPECT_EQ(top.Y[0], 6);
    EXPECT_EQ(top.Y[2], 6);
    EXPECT_EQ(top.Y[4], 9);
    EXPECT_EQ(top.X[5], 3);
    EXPECT_EQ(list[1]->Drawn.Y[0], 3);
    // A step of 0 leaves a gap, unless the series draws its zeros.
    EXPECT_TRUE(std::isnan(list[0]->Drawn.Y[2]));
    list[0]->ZeroIsGap = false;
    StackResultSeries(list);
    ASSERT_EQ(list[0]->Drawn.Count(), 6);
    EXPECT_EQ(list[0]->Drawn.Y[2], 0);
    EXPECT_EQ(list[0]->Drawn.Y[3], 0);
}

TEST(ResultChartAxis, ValueAxisTopAndIncrement)
{
    struct TCase {
        double Min, Max, Top, Tick;
    } cases[] = {{0, 250, 262.5, -1}, {0, 0.8, 0.84, 0.001}, {0, 0, 1, 0.001}};
    for (const TCase& c : cases) {
        TKxChart chart;
        const double before = chart.LeftAxis()->tickInterval();
        TTimeSeriesResultForm::FitValueAxis(chart, c.Min, c.Max, true);
        EXPECT_FALSE(chart.LeftAutomatic());
        EXPECT_NEAR(chart.LeftMax(), c.Top, 1e-12) << c.Max;
        EXPECT_EQ(chart.LeftMin(), 0);
        EXPECT_EQ(chart.LeftAxis()->tickInterval(), c.Tick < 0 ? before : c.Tick) << c.Max;
    }
    // The priorities chart keeps its axis; only the automatic maximum goes.
    TKxChart chart;
    chart.SetLeftRange(0, 7);
    TTimeSeriesResultForm::FitValueAxis(chart, 0, 250, false);
    EXPECT_FALSE(chart.LeftAutomatic());
    EXPECT_EQ(chart.LeftMax(), 7);
}

class ResultChartWindow : public test::StartedChartWindows {
protected:
    void SetUp() override
    {
        test::StartedChartWindows::SetUp();
        if (HasFatalFailure()) return;
        TDistrictHeatingOptions o;
        o.WithStore = true;
        BuildDistrictHeatingPlant(*Alt, o);
        // A second site with a boiler of its own and a demand.
        const TDistrictHeatingSeries& s = DistrictHeatingSeries();
        TKVSubData& sites = Node(*Alt, ridSitesDataCalc);
        Site2 = NewItem<TSitedata>(*Alt, sites, 0, "TSitedata", QStringLiteral("Site 2")).UniqueID();
        std::vector<double> demand2(s.Demand);
        for (double& v : demand2) v *= 0.4;
        AddHeatDemand(*Alt, s.Start, Site2, QStringLiteral("Village"), demand2);
        const TFuelDataCalc* fuels = GetFuelDataCalc();
        uint32_t gas = 0;
        for (int32_t i = 0; fuels && i < fuels->FuelCount(); ++i)
            if (fuels->FuelName(i) == plant::Gas) gas = fuels->NdxToUid(i);
        AddUnit(*Alt, Site2, puBoiler, QStringLiteral("Boiler 2"), plant::Gas, gas, 7, 6.5, nullptr);
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* r = dynamic_cast<TTimeSeriesResultForm*>(w); r && r->InOwnWindow) delete r;
        test::StartedChartWindows::TearDown();
    }
    // The reports ribbon's button: calculates and shows the alternative's window.
    TTimeSeriesResultForm* Open()
    {
        QAction* button = FForm->Ribbon()->Action(QStringLiteral("bbtProductionGraphic"));
        EXPECT_NE(button, nullptr);
        if (!button) return nullptr;
        EXPECT_TRUE(button->isEnabled());
        button->trigger();
        return dynamic_cast<TTimeSeriesResultForm*>(OpenedReportForm(100));
    }
    static int32_t EntryOf(const TTimeSeriesResultForm& W, int32_t GraphTypeNdx)
    {
        for (int32_t i = 0; i < int32_t(W.GAr.size()); ++i)
            if (W.GAr[size_t(i)].GraphTypeNdx == GraphTypeNdx) return i;
        return -1;
    }
    static int32_t SectionOf(const TTimeSeriesResultForm& W, const QString& Caption)
    {
        for (int32_t i = 0; i < W.HeaderControl1->Count(); ++i)
            if (W.HeaderControl1->Section(i).Text == Caption) return i;
        return -1;
    }
    static int32_t HeatNdx() { return GetFuelDataCalc()->UIDToNdx(kHeatFuelID); }
    static void SelectSite(TTimeSeriesResultForm& W, int32_t Item) { W.SiteNdxCombo->setCurrentIndex(Item); }

    uint32_t Site2 = 0;
};

TEST_F(ResultChartWindow, TheRibbonOpensTheCalculatedWindowWithItsCatalogueAndStackedProduction)
{
    TTimeSeriesResultForm* w = Open();
    ASSERT_NE(w, nullptr) << "report 100 has a window";
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->windowTitle().startsWith(QStringLiteral("Production, graphic 2025/2025")))
        << w->windowTitle().toStdString();
    EXPECT_EQ(w->SiteNdxCombo->count(), 3);
    EXPECT_EQ(w->SiteNdxCombo->itemText(0), QStringLiteral("Combined"));
    EXPECT_EQ(w->SiteNdxCombo->itemData(2).toUInt(), Site2);

    // Catalogue order: external conditions, payments, production costs, priorities,
    // carriers in use, the heat store's carrier.
    QList<int32_t> types;
    for (const TGraphArSpec& e : w->GAr) types << e.GraphTypeNdx;
    ASSERT_GE(types.size(), 5);
    EXPECT_EQ(types[0], -500);
    EXPECT_EQ(types[1], -499);
    const int32_t heat = HeatNdx();
    EXPECT_GE(EntryOf(*w, heat + 1), 0) << "production costs of heat";
    EXPECT_GE(EntryOf(*w, -9), 0);
    EXPECT_GE(EntryOf(*w, 400 + heat), 0);
    EXPECT_GE(EntryOf(*w, 500 + heat), 0) << "the heat store";
    for (int32_t i = 1; i < types.size(); ++i) {
        const auto band = [](int32_t t) { return t < -500 ? 1 : t < -100 ? 0 : t < 0 ? 3 : t < 400 ? 2 : t < 500 ? 4 : 5; };
        EXPECT_LE(band(types[i - 1]), band(types[i])) << "catalogue bands out of order at " << i;
    }
    EXPECT_EQ(w->ChartCount, int32_t(w->GAr.size()));
    EXPECT_EQ(w->ActualGraphList.size(), types.size());
    const TGraphArSpec& heatEntry = w->GAr[size_t(EntryOf(*w, 400 + heat))];
    EXPECT_EQ(w->ActualGraphList[EntryOf(*w, 400 + heat)], heatEntry.NameForSelector + "=" + QString::number(400 + heat));
    EXPECT_EQ(w->GraphTypeNdxToGID(400 + heat), 400 + heat);
    EXPECT_EQ(w->GraphTypeNdxToGID(12345), kNoGraphID);

    // The heat balance: one stacked area per heat-producing unit, in unit order, whose
    // steps sum to the units' production; the top of the stack is that sum.
    const int32_t g = EntryOf(*w, 400 + heat);
    const TResultSeriesList& series = w->ChartSeries[size_t(g)];
    TEnergyPlantCalc* plants = GetEnergyPlantCalc();
    std::vector<const TResultSeries*> areas;
    // (The production areas carry their unit's index; the heat store's discharge area
    // comes after them.)
    for (const auto& s : series)
        if (s->Kind == TResultSeriesKind::Area && s->Tag < 100) areas.push_back(s.get());
    ASSERT_EQ(int32_t(areas.size()), 3) << "boiler, CHP and the second site's boiler";
    for (size_t k = 1; k < areas.size(); ++k) EXPECT_LT(areas[k - 1]->Tag, areas[k]->Tag);
    bool filledFirst = true, lineSeen = false;
    for (const auto& s : series) {
        if (s->Kind == TResultSeriesKind::Line) lineSeen = true;
        else if (lineSeen) filledFirst = false;
    }
    EXPECT_TRUE(filledFirst);
    const QString heatName = GetFuelDataCalc()->FuelName(heat);
    const TTimeValue* first = plants->AGetPowerOutputTimeSeries2(int32_t(areas[0]->Tag), heatName, 0);
    ASSERT_NE(first, nullptr);
    const size_t steps = areas[0]->StepX.size();
    EXPECT_EQ(steps, size_t(8760));
    double total = 0;
    for (size_t k = 0; k < steps; ++k) {
        double units = 0, stacked = 0;
        for (const TResultSeries* a : areas) {
            ASSERT_EQ(a->StepX.size(), steps);
            const TTimeValue* tv = plants->AGetPowerOutputTimeSeries2(int32_t(a->Tag), heatName, 0);
            units += tv ? tv->Value(a->StepX[k]) : 0.0;
            stacked += a->StepY[k];
        }
        ASSERT_NEAR(stacked, units, 1e-9) << "step " << k;
        total += units;
        // The drawn top of the last area at the step is the sum (where it draws).
        const TChartSeriesData& top = areas.back()->Drawn;
        const int32_t at = top.StepIndexAt(areas.back()->StepX[k]);
        if (areas.back()->StepY[k] != 0 && at >= 0) {
            ASSERT_NEAR(top.Y[size_t(at)], units, 1e-9) << "step " << k;
        }
    }
    EXPECT_GT(total, 0);
    // The chart draws them: three areas, and the value axis fits their top.
    TKxChart* chart = w->GetChart(g);
    ASSERT_NE(chart, nullptr);
    EXPECT_GE(chart->SeriesCount(), 3);
    double lo, hi;
    ASSERT_TRUE(chart->YRange(lo, hi));
    EXPECT_NEAR(chart->LeftMax(), hi + 0.05 * hi, 1e-9);

    // The gas balance: each unit's consumption as a line (Tag 400) and the hidden
    // "Consumptions" line, their sum, which "Group consumptions" shows in their place.
    int32_t gasEntry = -1;
    for (int32_t i = 0; i < int32_t(w->GAr.size()); ++i)
        if (w->GAr[size_t(i)].GraphTypeNdx >= 400 && w->GAr[size_t(i)].GraphTypeNdx < 500 &&
            GetFuelDataCalc()->FuelName(w->GAr[size_t(i)].GraphTypeNdx - 400) == plant::Gas)
            gasEntry = i;
    ASSERT_GE(gasEntry, 0);
    std::vector<TResultSeries*> lines;
    TResultSeries* consumptions = nullptr;
    for (const auto& s : w->ChartSeries[size_t(gasEntry)]) {
        if (s->Title == QLatin1String("Consumptions")) consumptions = s.get();
        else if (s->Kind == TResultSeriesKind::Line && s->Tag == 400) lines.push_back(s.get());
    }
    ASSERT_EQ(lines.size(), size_t(3));
    ASSERT_NE(consumptions, nullptr);
    EXPECT_FALSE(consumptions->Active);
    EXPECT_EQ(consumptions->GroupLine, glGroup);
    for (const TResultSeries* l : lines) {
        EXPECT_TRUE(l->Active);
        EXPECT_EQ(l->DataGroupType, dgtConsumption);
    }
    ASSERT_EQ(consumptions->StepY.size(), lines[0]->StepY.size());
    for (size_t k = 0; k < consumptions->StepY.size(); k += 97)
        EXPECT_NEAR(consumptions->StepY[k], lines[0]->StepY[k] + lines[1]->StepY[k] + lines[2]->StepY[k], 1e-9) << k;
    w->cbGroupConsumptions->setChecked(true);
    EXPECT_TRUE(consumptions->Active);
    for (const TResultSeries* l : lines) EXPECT_FALSE(l->Active);
    w->cbGroupConsumptions->setChecked(false);
    EXPECT_FALSE(consumptions->Active);

    // Site 2: only its own boiler's area.
    SelectSite(*w, 2);
    const int32_t g2 = EntryOf(*w, 400 + heat);
    ASSERT_GE(g2, 0);
    int32_t areas2 = 0;
    for (const auto& s : w->ChartSeries[size_t(g2)])
        if (s->Kind == TResultSeriesKind::Area) {
            ++areas2;
            EXPECT_EQ(s->Title, QStringLiteral("Boiler 2"));
        }
    EXPECT_EQ(areas2, 1);
    EXPECT_LT(EntryOf(*w, 500 + heat), 0) << "no store at the second site";
    // The sole line of a carrier chart is drawn through its zero steps: the gas chart of the
    // second site left with its boiler's line alone.
    const int32_t gas2 = gasEntry >= 0 ? EntryOf(*w, w->GAr[size_t(gasEntry)].GraphTypeNdx) : -1;
    ASSERT_GE(gas2, 0);
    TResultSeriesList& gasSeries = w->ChartSeries[size_t(gas2)];
    std::erase_if(gasSeries, [](const auto& s) { return s->Title == QLatin1String("Consumptions"); });
    ASSERT_EQ(std::count_if(gasSeries.begin(), gasSeries.end(), [](const auto& s) { return s->LineSpec; }), 1);
    TResultSeries* sole = nullptr;
    for (const auto& s : gasSeries)
        if (s->LineSpec) sole = s.get();
    ASSERT_TRUE(sole->ZeroIsGap) << "among other lines";
    sole->StepY.assign(sole->StepY.size(), 0.0);
    w->FinishSeriesSetup();
    EXPECT_FALSE(sole->ZeroIsGap);
    ASSERT_FALSE(sole->Drawn.Y.empty());
    for (double y : sole->Drawn.Y) {
        ASSERT_EQ(y, 0.0);
    }
}

TEST_F(ResultChartWindow, HiddenGraphsAreKeptPerSiteChoiceAndResetByAnotherProjectFile)
{
    TTimeSeriesResultForm* w = Open();
    ASSERT_NE(w, nullptr);
    SelectSite(*w, 1);
    const int32_t section = SectionOf(*w, QStringLiteral("Priorities"));
    ASSERT_GE(section, 0);
    const int32_t g = w->HeaderControl1->Section(section).DataIndex;
    ASSERT_TRUE(w->GraphShown(g));
    w->HeaderControl1->Click(section);
    EXPECT_FALSE(w->GraphShown(g));
    EXPECT_TRUE(w->Dockpanels[size_t(g)]->isHidden());
    EXPECT_EQ(w->HeaderControl1->Section(section).ImageIndex, 1);
    // Another site choice shows it, the first one keeps it hidden.
    SelectSite(*w, 0);
    EXPECT_TRUE(w->GraphShown(EntryOf(*w, -9)));
    SelectSite(*w, 1);
    EXPECT_FALSE(w->GraphShown(EntryOf(*w, -9)));
    EXPECT_EQ(w->HeaderControl1->Section(SectionOf(*w, QStringLiteral("Priorities"))).ImageIndex, 1);
    // The project saved and opened again from its file: every graph is shown again.
    const QString file = FDir + QStringLiteral("/plant.kxpx");
    KVMainList().Save(file, false);
    FForm->UnMarkDataChanged();
    ASSERT_TRUE(FForm->LoadProject(file, false));
    SetCurrentKVMain(KVMainList().Items(0));
    TTimeSeriesResultForm* again = Open();
    ASSERT_NE(again, nullptr);
    SelectSite(*again, 1);
    EXPECT_TRUE(again->GraphShown(EntryOf(*again, -9)));
}

TEST_F(ResultChartWindow, AGraphHiddenInTheHeaderStaysHiddenAfterSaveAndReload)
{
    TTimeSeriesResultForm* w = Open();
    ASSERT_NE(w, nullptr);
    TFuels* heat = GetFuelDataCalc()->GetData(HeatNdx());
    heat->SetVisibleInProductionGraphic(true);
    w->FreeData();
    w->GetData(true, true);
    const int32_t section = SectionOf(*w, heat->GetDataName());
    ASSERT_GE(section, 0) << "the heat carrier has a section of its own";
    const int32_t g = w->HeaderControl1->Section(section).DataIndex;
    EXPECT_TRUE(w->GraphShown(g));
    w->HeaderControl1->Click(section);
    EXPECT_FALSE(w->GraphShown(g));
    EXPECT_FALSE(heat->VisibleInProductionGraphic());

    const QString file = FDir + QStringLiteral("/hidden.kxpx");
    KVMainList().Save(file, false);
    FForm->UnMarkDataChanged();
    ASSERT_TRUE(FForm->LoadProject(file, false));
    SetCurrentKVMain(KVMainList().Items(0));
    EXPECT_FALSE(GetFuelDataCalc()->GetData(HeatNdx())->VisibleInProductionGraphic());
    TTimeSeriesResultForm* again = Open();
    ASSERT_NE(again, nullptr);
    const int32_t g2 = EntryOf(*again, 400 + HeatNdx());
    ASSERT_GE(g2, 0);
    EXPECT_FALSE(again->GraphShown(g2));
    EXPECT_TRUE(again->Dockpanels[size_t(g2)]->isHidden());
    // Shown again through its section, and the carrier knows it.
    again->HeaderControl1->Click(SectionOf(*again, GetFuelDataCalc()->GetData(HeatNdx())->GetDataName()));
    EXPECT_TRUE(again->GraphShown(g2));
    EXPECT_TRUE(GetFuelDataCalc()->GetData(HeatNdx())->VisibleInProductionGraphic());
}

TEST_F(ResultChartWindow, ManyCarriersAreGroupedUnderOneSectionWithAMenu)
{
    // Eight carriers fit a window 1040 pixels wide: each carrier in use gets a section
    // of its own, named up to its unit.
    for (int32_t i = GetFuelDataCalc()->FuelCount(); i < 8; ++i)
        NewItem<TFuels>(*Alt, Node(*Alt, ridFuelDataCalc), 0, "TFuels", QStringLiteral("Fuel %1").arg(i));
    ASSERT_EQ(GetFuelDataCalc()->FuelCount(), 8);
    TTimeSeriesResultForm* w = Open();
    ASSERT_NE(w, nullptr);
    w->resize(1040, 700);
    EXPECT_EQ(w->MaxHeaderSections(), 8);
    w->FreeData();
    w->GetData(true, true);
    EXPECT_LT(SectionOf(*w, QStringLiteral("Resources")), 0);
    int32_t own = 0;
    for (const TGraphArSpec& e : w->GAr)
        if (e.GraphTypeNdx >= 400 && e.GraphTypeNdx < 500) {
            ++own;
            EXPECT_EQ(e.ChartContent, cbtOther);
            EXPECT_TRUE(w->FuelInUse(e.GraphTypeNdx - 400));
            EXPECT_EQ(w->HeaderControl1->Section(e.HeaderSection).Text + " [", e.Name.left(e.Name.indexOf('[') + 1));
        }
    EXPECT_GT(own, 0);
    EXPECT_LT(own, 8) << "unused carriers get no graph";

    // Nine are grouped under "Resources" with a menu.
    NewItem<TFuels>(*Alt, Node(*Alt, ridFuelDataCalc), 0, "TFuels", QStringLiteral("Fuel 8"));
    ASSERT_EQ(GetFuelDataCalc()->FuelCount(), 9);
    w->FreeData();
    w->GetData(true, true);
    const int32_t resources = SectionOf(*w, QStringLiteral("Resources"));
    ASSERT_GE(resources, 0);
    EXPECT_EQ(w->FuelGroupSectionNdx, resources);
    EXPECT_EQ(w->HeaderControl1->Section(resources).ImageIndex, 2);
    int32_t carriers = 0;
    for (const TGraphArSpec& e : w->GAr)
        if (e.GraphTypeNdx >= 400 && e.GraphTypeNdx < 500) {
            EXPECT_EQ(e.ChartContent, cbtFuel);
            EXPECT_EQ(e.HeaderSection, resources);
            EXPECT_EQ(e.HeaderSubSectionNdx, e.GraphTypeNdx - 400);
            ++carriers;
        }
    EXPECT_EQ(carriers, 9);
    EXPECT_EQ(w->fuelprodConsGraphFirstIndex, EntryOf(*w, 400));
    // The menu lists the carriers in use; a click on one writes the carrier and shows
    // or hides its graph.
    const int32_t heat = HeatNdx();
    QAction* heatButton = nullptr;
    for (QAction* a : w->fuelprodConPopupMenu->actions())
        if (a->data().toInt() == heat) heatButton = a;
    ASSERT_NE(heatButton, nullptr);
    EXPECT_EQ(w->fuelprodConPopupMenu->actions().size(), own) << "unused carriers get no button";
    const bool was = heatButton->isChecked();
    heatButton->setChecked(!was);
    w->FuelGraphButtonClick(heatButton);
    EXPECT_EQ(GetFuelDataCalc()->GetData(heat)->VisibleInProductionGraphic(), !was);
    EXPECT_EQ(w->GraphShown(EntryOf(*w, 400 + heat)), !was);
    // The store graphs come after the carriers; with 9 carriers they are grouped too.
    EXPECT_GE(SectionOf(*w, QStringLiteral("Simple Stores")), 0);
    EXPECT_EQ(w->SimpleStorageFirstIndex, EntryOf(*w, 500 + heat));
}

TEST_F(ResultChartWindow, OwnWindowsSynchroniseWhenAskedAndALoneWindowCannot)
{
    TTimeSeriesResultForm* a = Open();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(ResultWindowList().Count(), 1);
    EXPECT_FALSE(a->bcbSyncronize->isEnabled()) << "a lone window has nothing to follow";
    a->ActiveChartNdx = 2;
    TTimeSeriesResultForm* b = a->OpenInOwnWindow(-1);
    TTimeSeriesResultForm* c = a->OpenInOwnWindow(2);
    ASSERT_EQ(ResultWindowList().Count(), 3);
    for (TTimeSeriesResultForm* f : {a, b, c}) EXPECT_TRUE(f->bcbSyncronize->isEnabled());
    EXPECT_TRUE(b->InOwnWindow);
    EXPECT_TRUE(b->HeaderControl1->isVisibleTo(b));
    EXPECT_FALSE(c->HeaderControl1->isVisibleTo(c));
    int32_t shown = 0;
    for (QWidget* p : c->Dockpanels)
        if (!p->isHidden()) ++shown;
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(c->Dockpanels[2]->isHidden());
    EXPECT_EQ(b->ChartCount, a->ChartCount);
    EXPECT_TRUE(b->windowTitle().contains(QStringLiteral(" | Combined | "))) << b->windowTitle().toStdString();

    a->bcbSyncronize->setChecked(true);
    b->bcbSyncronize->setChecked(true);
    c->bcbSyncronize->setChecked(false);
    const int32_t base = a->ScrollBar1->minimum();
    ASSERT_GT(a->ScrollBar1->maximum(), base + 40);
    const int32_t bBefore = b->ScrollBar1->value(), aBefore = a->ScrollBar1->value();
    c->ScrollBar1->setValue(base + 30);
    EXPECT_EQ(a->ScrollBar1->value(), aBefore);
    EXPECT_EQ(b->ScrollBar1->value(), bBefore);
    a->ScrollBar1->setValue(base + 20);
    EXPECT_EQ(b->ScrollBar1->value(), base + 20);
    EXPECT_EQ(c->ScrollBar1->value(), base + 30);
    EXPECT_NEAR(b->GetChart(0)->BottomMin(), a->GetChart(0)->BottomMin(), 1e-9);
    a->daysInWindowSpinEdit->setValue(3);
    EXPECT_EQ(b->daysInWindowSpinEdit->value(), 3);
    EXPECT_NE(c->daysInWindowSpinEdit->value(), 3);
    // Days beyond the shown period are cut to it.
    b->daysInWindowSpinEdit->setValue(1000);
    EXPECT_EQ(b->daysInWindowSpinEdit->value(), std::ceil(b->CEnd() - b->CBegin()));

    // Other windows place it: the days less those never shown, the start day and half
    // the days (an exact half rounded up).
    GetProjectIDCalc()->GetData()->SetLastDaysNotShown(2);
    const TDateTime start = a->CBegin() + 40.25;
    a->SetStartAndDays(start, 9);
    EXPECT_EQ(a->daysInWindowSpinEdit->value(), 7);
    EXPECT_EQ(a->ScrollBar1->value(), int32_t(std::floor(start)) + 4);
    EXPECT_EQ(b->ScrollBar1->value(), a->ScrollBar1->value()) << "the synchronised window follows";

    // A new project closes the free windows; the alternative's window goes with the
    // project's report windows.
    QPointer<TTimeSeriesResultForm> pb = b, pc = c;
    MainFormServices().CloseResultWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(pb);
    EXPECT_FALSE(pc);
    EXPECT_EQ(ResultWindowList().Count(), 0);
}

// A project without units: the external conditions and payments open the catalogue,
// nothing asks for a calculation, and items past a graph type's range are left out
// with a warning.
using ResultChartCatalogue = test::StartedChartWindows;

TEST_F(ResultChartCatalogue, WithoutUnitsAndItsLimits)
{
    const TPlantYear year = PlantYear(2025);
    StartPlantProject(*Alt, year);
    AddHourlySeries(*Alt, year.Start, QStringLiteral("Wind"), QStringLiteral("WIND"), QStringLiteral("m/s"),
                    std::vector<double>(24, 3.0));
    AddPayment(*Alt, QStringLiteral("Revenues"), QStringLiteral("Rent"), QStringLiteral("1"), 10, QString());
    AddPayment(*Alt, QStringLiteral("Revenues"), QStringLiteral("Fee"), QStringLiteral("1"), 5, QString());
    TTimeSeriesResultForm w;
    EXPECT_FALSE(w.NeedCalculationUncond());
    w.GetData(false, false);
    ASSERT_GE(w.GAr.size(), size_t(5));
    const int32_t expected[] = {-500, -499, -498, -1000, -999};
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(w.GAr[size_t(i)].GraphTypeNdx, expected[i]) << i;
    EXPECT_EQ(w.GAr[2].NameForSelector, QStringLiteral("Wind"));
    // The payments as the economy lists them (groups and totals among them), each
    // named with its group.
    QStringList payments;
    for (const TGraphArSpec& e : w.GAr)
        if (e.ChartContent == cbtPayment) payments << e.NameForSelector;
    EXPECT_TRUE(payments.contains(QStringLiteral("Revenues - Rent"))) << payments.join(", ").toStdString();
    EXPECT_TRUE(payments.contains(QStringLiteral("Revenues - Fee")));
    EXPECT_EQ(w.GAr[2].Name, QStringLiteral("[m/s]"));
    for (const TGraphArSpec& e : w.GAr) {
        EXPECT_FALSE(e.GraphTypeNdx >= 1 && e.GraphTypeNdx <= 49) << "no production costs";
        EXPECT_NE(e.GraphTypeNdx, -9) << "no priorities";
    }
    EXPECT_EQ(w.HeaderControl1->Section(0).Text, QStringLiteral("External conditions"));
    EXPECT_EQ(w.HeaderControl1->Section(1).Text, QStringLiteral("Payments"));
    EXPECT_TRUE(w.CatalogueWarnings.isEmpty());

    // 203 external-condition series: the last one would be drawn as something else.
    for (int32_t i = 3; i < 203; ++i)
        AddHourlySeries(*Alt, year.Start, QStringLiteral("S%1").arg(i), QStringLiteral("S%1").arg(i), QStringLiteral("-"),
                        std::vector<double>(2, 1.0));
    w.FreeData();
    w.GetData(false, false);
    int32_t ext = 0;
    for (const TGraphArSpec& e : w.GAr) {
        if (e.ChartContent == cbtExternalCond) {
            ++ext;
            EXPECT_GE(e.GraphTypeNdx, -500);
            EXPECT_LE(e.GraphTypeNdx, -299);
        }
    }
    EXPECT_EQ(ext, 202);
    ASSERT_EQ(w.CatalogueWarnings.size(), 1);
    EXPECT_TRUE(w.CatalogueWarnings[0].contains(QStringLiteral("1 of 203 external-condition series")))
        << w.CatalogueWarnings[0].toStdString();
    EXPECT_TRUE(KXEventMessagelog().Lines().join('\n').contains(w.CatalogueWarnings[0]));
}

}  // namespace
}  // namespace kx
