// The demands' and the storages' grids in the started program: opened from the left-side menu on the
// district heating plant with demands of each way of giving (series, fixed, calculated
// with user-defined daily ratios, function) and an index; the cells each kind shows and
// may edit, formula texts written back in their stored form, a combo text that names
// nothing refused, a resource change that replaces a unit the new resource lacks, the
// add button, and the edits saved with the project and read back. The storages: each
// capacity type and a legacy store, a refused formula, the capacity-type question
// answered No and Yes, and the edits read back; the seven add buttons, the loss and
// inlet/outlet switches, the loss geometry, an EV fleet's series and availability, and
// the unit cells following a resource change; the demands' connection and season dates
// saved and read back, and a demand moved to another site taking its diagram component.
#include "app/ui/KXRibbon.h"
#include "document/KVMain.h"
#include "platform/rtl/DateUtils.h"
#include "sites/SiteData.h"
#include "document/KVConnection.h"
#include "document/ProjectIDDataCalc.h"
#include "document/ProjectIDData.h"
#include "document/KVSubData.h"
#include "document/ui/KVBaseForm.h"
#include "editors/ui/KXDataOverviewDemandsForm.h"
#include "editors/ui/KXDataOverviewStoragesForm.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/PlantBuilding.h"
#include "document/FormDataRegister.h"
#include "formula/ui/KxChartView.h"
#include "overviews/ui/EnergyTypeSelectionModule.h"
#include "overviews/ui/KXDataMainForm.h"
#include "overviews/ui/KXDataOverviewForm.h"
#include "overviews/ui/KXLeftSideMenu.h"
#include "results/ui/EnergyUnitsTimeSeriesForm.h"
#include "sites/DemandData.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelsData.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/support/UiTestSupport.h"
#include "timeseries/EcoIndexData.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondWeather.h"
#include "units/StStorageFuelData.h"
#include "units/StStorageInletOutletData.h"
#include "sites/StStorageInletOutletInterface.h"

#include <QtTest/QTest>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace kx {
namespace {

using namespace examples;

// Builds one project with demands and storages of several kinds, then lets the tests drive the
// real overview grids over it. A test opens a grid with Open, writes cells through the grid's
// model with Edit, and lets ApplyChanges carry the pending cells into the project's data.
// DemandNamed and StoreNamed read that data back directly, so what a cell shows and what is stored
// are checked apart. SaveCloseReopen replaces the project, so grids and data pointers taken before
// it must be fetched again afterwards.
class DemandsStoragesGrids : public MainWindowFiles {
protected:
    void SetUp() override
    {
        // The base fixture comes first because FForm and the project returned by Alt are used
        // straight after it. The items added below hang on nodes such as the storage and demand
        // calculation nodes, so the plant is built before them.
        MainWindowFiles::SetUp();
        FForm->resize(1600, 900);
        TKVMain& alt = Alt();
        BuildDistrictHeatingPlant(alt, {});
        SetCurrentKVMain(&alt);
        auto* ext = dynamic_cast<TExtCond*>(Node(alt, ridExtCondCalc).BaseData());
        auto& index = NewItem<TIndexData>(alt, ExtCondGroup(alt, "TExtCondSubDataIndexes"), 20, "TIndexData",
                                          QStringLiteral("Steel"));
        index.SetSymbol(QStringLiteral("STEEL"));
        index.SetIndexType(itConstAnnualIncrease);
        index.Indexvalues().Clear();
        // One value, dated at the stored calculation start. The list is cleared first, so 2.5 is
        // the sole entry of the index.
        index.Indexvalues().InsertTimeValue(ext->StoredCalcStart(), 2.5);
        // The id is kept instead of a pointer: a cell edit gives the index by its name, "Steel",
        // and the test compares the id that ends up in the demand.
        IndexId = index.UniqueID();
        Tons = &NewItem<TFuels>(alt, Node(alt, ridFuelDataCalc), 0, "TFuels", "Pellets");
        // Pellets are given the user unit "t", and the heat value is switched off. A demand or
        // store in MWh that changes to this resource cannot keep its unit, which is what the
        // resource change tests rely on.
        Tons->SetUseUserUnit(true);
        Tons->SetUnitName(QStringLiteral("t"));
        Tons->SetHeatValueChecked(false);

        // Makes a demand for heat under the demand node and returns it for further setup. The name
        // is what Row and DemandNamed search by, so it has to differ from the names already in the
        // plant, such as "Town".
        auto demand = [&](const char* Name) -> TDemandData& {
            return NewItem<TDemandData>(alt, Node(alt, ridDemandCalc), int32_t(kHeatFuelID), "TDemandData",
                                        QLatin1String(Name));
        };
        TDemandData& flat = demand("Flat");
        flat.SetDemandInputType(ditNormal);
        flat.SetDemandCalcType(dtcFixed);
        flat.SetWeatherDependend(false);
        flat.SetDemand(1234.5);
        // MWh is set explicitly so that the later change to Pellets has a unit to replace: the
        // cell goes from "MWh" to "t".
        flat.SetDemandEUStr(QStringLiteral("MWh"));
        flat.SetDemandDeveloping(true);
        TDemandData& calc = demand("Calc");
        calc.SetDemandInputType(ditNormal);
        calc.SetDemandCalcType(dtcCalc);
        calc.SetWeatherDependend(true);
        calc.SetDaylyWeatherRatios(dwrUserDefined);
        // A formula is stored with a tab where the decimal mark stands: "1\t5" here is shown as
        // "1.5" in the grid. The function demand below uses the same form, "3\t5" for "3.5".
        calc.SetDaylyRatioFormular(QStringLiteral("1\t5"));
        calc.SetDemandEUStr(QStringLiteral("MWh"));
        TDemandData& func = demand("Func");
        func.SetDemandInputType(ditTimesSeriesFunc);
        func.SetFuncFormular(QStringLiteral("3\t5"));
        func.SetPowerUnitAsStr(QStringLiteral("MW"));
        TKVSubData& stores = Node(alt, ridStorageDataCalc);
        // The number decides which capacity type the store shows: 1 gives "Thermal", 5 gives
        // "Battery" and 0 gives "General". "Old" is made from another class, and its number does
        // not lead to one of these texts; it shows LegacyStorageText.
        NewItem<TStStorageFuelData>(alt, stores, 1, "TStStorageFuelData", QStringLiteral("Tank"));
        NewItem<TStStorageFuelData>(alt, stores, 5, "TStStorageFuelData", QStringLiteral("Batt"));
        NewItem<TStStorageFuelData>(alt, stores, 0, "TStStorageFuelData", QStringLiteral("Gen"));
        NewItem<TStStorageBatteryData>(alt, stores, 0, "TStStorageBatteryData", QStringLiteral("Old"));
        // Comes last so that the reset also covers the items added above.
        alt.ResetDataChanged();
    }
    void TearDown() override
    {
        // The overview forms go before the base fixture takes down its own part, the reverse of
        // the order in which they were set up.
        OverviewFormRegister().ClearOverviewForms();
        MainWindowFiles::TearDown();
    }
    // Looks the project up on each call instead of keeping a reference, so the same call gives the
    // reopened project after SaveCloseReopen.
    TKVMain& Alt() const { return *KVMainList().Items(0); }
    // Opens a grid the way a user does, by a click on the left-side menu entry whose SubId is
    // BaseId (500 for demands, 650 for storages). Returns null if the project has no data form or
    // the active grid is not a TGrid, so callers assert on the result before using it.
    template <class TGrid>
    TGrid* Open(int32_t BaseId)
    {
        auto* dm = dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(&Alt()));
        if (!dm) return nullptr;
        // The tree is brought up to date before the menu is searched, since items may have been
        // added to the project in code.
        dm->UpdateDataTree();
        for (const auto& item : dm->LeftSideMenu()->Items())
            if (item->SubId == BaseId) dm->LeftSideMenu()->tlMainClick(item->Node, false);
        // Lets the event loop run for a while before the host is asked for its active grid.
        QTest::qWait(200);
        auto* grid = dynamic_cast<TGrid*>(dm->OverviewHost()->ActiveGrid());
        // A collapsed grid is expanded through its own button; one that is already expanded is
        // left alone, as another click would be one too many.
        if (grid && grid->imgExpand && !grid->Expanded()) grid->imgExpand->click();
        return grid;
    }
    // Finds the first row whose name cell equals Name, or null. Text, Editable and Focus use the
    // result without a check, so they need a name that is in the grid.
    static TKXOverviewRow* Row(TKXDataOverviewBaseForm* G, const QString& Name)
    {
        for (TKXOverviewRow* r : G->Grid()->Model()->AllRows())
            if (r->Value(G->colName).toString() == Name) return r;
        return nullptr;
    }
    static QString Text(TKXDataOverviewBaseForm* G, const QString& Name, int Col)
    {
        return Row(G, Name)->Value(Col).toString();
    }
    // A cell counts as editable when two sources agree: the model's flags allow typing or ticking,
    // and the cell has editor properties that are not read-only. Tick boxes therefore count as
    // well as text cells.
    static bool Editable(TKXDataOverviewBaseForm* G, const QString& Name, int Col)
    {
        TKXOverviewModel* m = G->Grid()->Model();
        const QModelIndex i = m->IndexOf(Row(G, Name), Col);
        const TKXEditorProps* p = m->EditProps(Row(G, Name), Col);
        return (m->flags(i) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)) && p && !p->IsReadOnly();
    }
    // Writes a cell through the model as an editor would, after checking that the user could edit
    // it at all. The value normally stays pending until ApplyChanges, but type, loss and
    // inlet/outlet cells of the storages ask a question inside this call. A failed ASSERT leaves
    // this helper only, and the test carries on. Setting the value must report success even where
    // the grid then puts the cell back.
    static void Edit(TKXDataOverviewBaseForm* G, const QString& Name, int Col, const QVariant& V)
    {
        TKXOverviewModel* m = G->Grid()->Model();
        ASSERT_NE(Row(G, Name), nullptr) << Name.toStdString();
        ASSERT_TRUE(Editable(G, Name, Col)) << Name.toStdString() << " " << Col;
        ASSERT_TRUE(m->setData(m->IndexOf(Row(G, Name), Col), V, Qt::EditRole));
    }
    // Makes the named row the current one, for grid actions that are told the new resource but not
    // the row.
    static void Focus(TKXDataOverviewBaseForm* G, const QString& Name)
    {
        G->Grid()->setCurrentIndex(G->Grid()->Model()->IndexOf(Row(G, Name), G->colName));
    }
    // Runs Call and answers the dialog it raises, returning the dialog's text. The answer is set
    // up before Call because a modal dialog does not return until it is closed. The text is read
    // before the button is clicked, and stays empty if no dialog was handled by the time Call
    // returns.
    QString Answered(const QString& Button, const std::function<void()>& Call)
    {
        QString said;
        test::DriveModal([&](QWidget* w) {
            said = ModalText(w);
            test::ClickButton(w, Button);
        });
        Call();
        return said;
    }
    // Searches the project's data below node 500, not the grid, so it shows what was really
    // stored. The walk does not stop at a match and the last one wins, so names must be unique.
    // Null means that no demand of that name was found.
    TDemandData* DemandNamed(const QString& Name)
    {
        TDemandData* found = nullptr;
        ForEachNodePreOrder(*Alt().SubDataById(500), [&](TKVSubData& N) {
            if (N.BaseData() && N.BaseData()->GetDataName() == Name) found = dynamic_cast<TDemandData*>(N.BaseData());
        });
        return found;
    }
    // The same search for storages, below node 650. The cast also limits it to TStStorageFuelData:
    // a node of the right name but of an unrelated class gives null.
    TStStorageFuelData* StoreNamed(const QString& Name)
    {
        TStStorageFuelData* found = nullptr;
        ForEachNodePreOrder(*Alt().SubDataById(650), [&](TKVSubData& N) {
            if (N.BaseData() && N.BaseData()->GetDataName() == Name)
                found = dynamic_cast<TStStorageFuelData*>(N.BaseData());
        });
        return found;
    }
    // Counts the demands at any depth below node 500; the comparison adds 1 for a node that holds
    // a demand and 0 for another, such as a grouping node.
    int DemandCount()
    {
        int n = 0;
        ForEachNodePreOrder(*Alt().SubDataById(500), [&](TKVSubData& N) { n += dynamic_cast<TDemandData*>(N.BaseData()) != nullptr; });
        return n;
    }
    // Sends the project through a file and back. FChoose holds the path for both the save and the
    // load. The loaded project is a new one, so it has to be made current again, and grids, items
    // and references from before must not be used after this call.
    void SaveCloseReopen()
    {
        FChoose = FDir + "/grids.kxpx";
        ASSERT_TRUE(FForm->SaveProject(true));
        ASSERT_TRUE(FForm->CloseBtnClick());
        ASSERT_TRUE(FForm->LoadProject(FChoose, false));
        SetCurrentKVMain(&Alt());
    }

    uint32_t IndexId = 0;
    // Belongs to the project built in SetUp; the tests use it before SaveCloseReopen and compare
    // plain texts afterwards.
    TFuels* Tons = nullptr;
};

// Goes through one grid in three steps: what the cells show, what ApplyChanges refuses, and what
// it stores. The refused texts stay pending between the steps, so the later edits must replace
// them before an apply can succeed.
TEST_F(DemandsStoragesGrids, TheDemandsGridShowsEachWayOfGivingAndStoresItsEdits)
{
    auto* g = Open<TKXDataOverviewDemandsForm>(500);
    ASSERT_NE(g, nullptr);
    // Demands have only the generic JSON form: no JSON commands on the tab.
    EXPECT_EQ(g->SaveJsonButton(), nullptr);
    // Makes sure the loop below has selected-row buttons to look at; on an empty list it would
    // pass without checking anything.
    EXPECT_FALSE(g->SelectedButtons().isEmpty());
    for (QToolButton* b : g->OwnRibbonButtons() + g->SelectedButtons())
        EXPECT_FALSE(b->text().contains("JSON")) << b->text().toStdString();
    // What each way of giving shows.
    EXPECT_EQ(Text(g, "Town", g->colFixedOrCalc), "Time series");
    EXPECT_EQ(Text(g, "Town", g->colAnnualDemandUnit), "MW");
    // A time series demand has a unit but no annual figure: both unit cells say MW while the
    // annual demand cell stays empty.
    EXPECT_EQ(Text(g, "Town", g->colUnit), "MW");
    EXPECT_TRUE(OverviewValueIsEmpty(Row(g, "Town")->Value(g->colAnnualDemand)));
    EXPECT_EQ(Text(g, "Func", g->colFixedOrCalc), "Function");
    EXPECT_EQ(Text(g, "Func", g->colFormula), "3.5");
    EXPECT_TRUE(OverviewValueIsEmpty(Row(g, "Func")->Value(g->colMoving)));
    EXPECT_FALSE(Editable(g, "Func", g->colMoving));
    EXPECT_EQ(Text(g, "Flat", g->colFixedOrCalc), "Fixed");
    EXPECT_EQ(Text(g, "Flat", g->colAnnualDemand), "1234.50");
    EXPECT_EQ(Text(g, "Flat", g->colMoving), "By date");
    EXPECT_EQ(Text(g, "Calc", g->colFixedOrCalc), "Calculated");
    EXPECT_EQ(Text(g, "Calc", g->colUserdefined), "User defined");
    EXPECT_EQ(Text(g, "Calc", g->colFormula), "1.5");
    // The Formula cell edits only for a function or user-defined daily ratios; the shown-only
    // cells never take typing; a one-site project hides the Site column.
    EXPECT_FALSE(Editable(g, "Flat", g->colFormula));
    EXPECT_TRUE(Editable(g, "Calc", g->colFormula));
    EXPECT_TRUE(Editable(g, "Func", g->colFormula));
    for (int c : {g->colFixedOrCalc, g->colUserdefined, g->colFixedProfile, g->colMin, g->colMax, g->colMean,
                  g->colUnit, g->colDependent, g->colFixed})
        EXPECT_FALSE(Editable(g, "Calc", c)) << c;
    EXPECT_TRUE(g->Grid()->isColumnHidden(g->colSite));
    EXPECT_TRUE(g->Grid()->isColumnHidden(g->colColor));

    // A Moving text that names no choice is refused and stores nothing.
    Edit(g, "Flat", g->colMoving, QStringLiteral("Sideways"));
    // ApplyChanges reports the refusal in a dialog that quotes the typed text. The cell stays
    // among the changed cells, so the user can correct it.
    const QString said = Answered("OK", [&] { g->ApplyChanges(); });
    EXPECT_TRUE(said.contains("Sideways")) << said.toStdString();
    EXPECT_GT(g->ChangedCells().Count(), 0);
    EXPECT_FALSE(DemandNamed("Flat")->UseWeekConservation());
    // Text in the annual demand is no number: refused with its column, the demand kept.
    Edit(g, "Flat", g->colAnnualDemand, QStringLiteral("abc"));
    // "Sideways" is still pending here, so this apply meets two bad cells. The check looks for the
    // parts about 'abc' inside the message and does not compare the whole text.
    const QString notNumber = Answered("OK", [&] { g->ApplyChanges(); });
    EXPECT_TRUE(notNumber.contains("'abc'") && notNumber.contains("'Annual Demand'")) << notNumber.toStdString();
    EXPECT_DOUBLE_EQ(DemandNamed("Flat")->Demand(), 1234.5);

    // Writes over both refused texts. Without this, the apply below would stop on them again and
    // raise a dialog that nothing here answers.
    Edit(g, "Flat", g->colMoving, QStringLiteral("By week"));
    Edit(g, "Flat", g->colAnnualDemand, QStringLiteral("2000"));
    Edit(g, "Flat", g->colDeveloping, QStringLiteral("Steel"));
    Edit(g, "Calc", g->colFormula, QStringLiteral("4.25"));
    Edit(g, "Func", g->colFormula, QStringLiteral("0.5"));
    g->ApplyChanges();
    EXPECT_EQ(g->ChangedCells().Count(), 0) << g->CellErrorList().join('\n').toStdString();
    EXPECT_TRUE(DemandNamed("Flat")->UseWeekConservation());
    EXPECT_DOUBLE_EQ(DemandNamed("Flat")->Demand(), 2000);
    // The cell was given the name "Steel", but the demand stores the id of the index.
    EXPECT_EQ(DemandNamed("Flat")->DevelopingIndex(), IndexId);
    // Stored with the tab in place of the decimal mark, as the demand editor stores it.
    EXPECT_EQ(DemandNamed("Calc")->DaylyRatioFormular(), "4\t25");
    EXPECT_EQ(DemandNamed("Func")->FuncFormular(), "0\t5");

    SaveCloseReopen();
    // The old grid belonged to the closed project, so it is opened anew. The texts now come from
    // the file: 2000 is shown with two decimals as "2000.00", and "4\t25" turns back into "4.25".
    g = Open<TKXDataOverviewDemandsForm>(500);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(Text(g, "Flat", g->colDeveloping), "Steel");
    EXPECT_EQ(Text(g, "Flat", g->colAnnualDemand), "2000.00");
    EXPECT_EQ(Text(g, "Flat", g->colMoving), "By week");
    EXPECT_EQ(Text(g, "Calc", g->colFormula), "4.25");
    EXPECT_EQ(Text(g, "Func", g->colFormula), "0.5");
}

// "Show line charts" of the demands grid: the program's graph window of the ticked demands,
// their charts merged by quantity, each line named after its demand.
TEST_F(DemandsStoragesGrids, TheTickedDemandsShowInTheGraphWindow)
{
    auto* g = Open<TKXDataOverviewDemandsForm>(500);
    ASSERT_NE(g, nullptr);
    QToolButton* charts = g->ShowLineChartsButton();
    ASSERT_NE(charts, nullptr);
    TKXOverviewModel* m = g->Grid()->Model();
    // Ticks go in under the check state role, as a click on the box would send them, and not
    // through Edit, which uses the edit role. Two demands are ticked, so the charts must leave out
    // "Calc" and "Func".
    for (const char* name : {"Town", "Flat"})
        m->setData(m->IndexOf(Row(g, name), g->colShowAsChart), Qt::Checked, Qt::CheckStateRole);
    // A click on a disabled Qt button does nothing, so this check tells a disabled button apart
    // from a window that failed to open.
    ASSERT_TRUE(charts->isEnabled());
    charts->click();
    // The menu text of the grid's form class serves both as the key under which the graph window
    // is found and as its title.
    const QString key = FormDataRegister().GetRootNodeTextByFormClassName(g->Node()->FormClassName);
    TEnergyUnitsTimeSeriesForm* w = EnergyUnitsTimeSeriesFormOf(key);
    ASSERT_NE(w, nullptr) << key.toStdString();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), key);
    QStringList titles;
    // Collects the line titles of the whole window, since merging by quantity may put the two
    // demands into the same chart or into different ones.
    for (int32_t i = 0; i < w->ChartCount; ++i)
        if (TKxChart* c = w->GetChart(i))
            for (int32_t j = 0; j < c->SeriesCount(); ++j) titles << c->Series(j)->Title();
    auto any = [&](const char* Name) {
        return std::any_of(titles.begin(), titles.end(), [&](const QString& t) { return t.startsWith(QLatin1String(Name)); });
    };
    // Asked before the next check because all_of is true for an empty list: a window without lines
    // would pass that one.
    EXPECT_TRUE(any("Town") && any("Flat")) << titles.join(", ").toStdString();
    EXPECT_TRUE(std::all_of(titles.begin(), titles.end(),
                            [](const QString& t) { return t.startsWith("Town") || t.startsWith("Flat"); }))
        << titles.join(", ").toStdString();
    // The graph window is closed here so that it does not stay open into the next test.
    CloseEnergyUnitsTimeSeriesForms();
}

// The resource change is checked first in the cells and then in the stored demand; the adding part
// then compares the demand count before and after.
TEST_F(DemandsStoragesGrids, AResourceChangeReplacesAMissingUnitAndACancelledAddAddsNothing)
{
    auto* g = Open<TKXDataOverviewDemandsForm>(500);
    ASSERT_NE(g, nullptr);
    // EnergyTypeChanged below receives the resource id and no row, so "Flat" has to be the current
    // row first.
    Focus(g, "Flat");
    Edit(g, "Flat", g->colType, Tons->GetDataName());
    g->EnergyTypeModule()->SelectEnergyType(Tons->UniqueID());
    g->EnergyTypeChanged(Tons->UniqueID());
    EXPECT_EQ(Text(g, "Flat", g->colAnnualDemandUnit), "t");
    // The replaced unit must count as a changed cell of its own; otherwise the apply would store
    // the resource and leave the demand in MWh.
    EXPECT_TRUE(g->ChangedCells().HasItem(Row(g, "Flat")->AbsoluteIndex, g->colAnnualDemandUnit));
    g->ApplyChanges();
    EXPECT_EQ(g->ChangedCells().Count(), 0) << g->CellErrorList().join('\n').toStdString();
    EXPECT_EQ(DemandNamed("Flat")->FuelId(), Tons->UniqueID());
    EXPECT_EQ(DemandNamed("Flat")->DemandEUStr(), "t");

    // The Demand button asks for the resource; a cancelled question adds nothing.
    const int before = DemandCount();
    QToolButton* add = nullptr;
    // The later of the two: the default Load button of the demands comes first.
    ASSERT_NE(g->Ribbon(), nullptr);
    // The middle part of the object name is a number, and the button with the highest one is
    // taken. For names such as "Overview500.2.Demand" and "Overview500.9.Demand", section 1 gives
    // 2 and 9, and the second is kept. Comparing numbers matters: as text, "10" would sort before
    // "9".
    for (QToolButton* b : g->Ribbon()->findChildren<QToolButton*>())
        if (b->objectName().startsWith(QLatin1String("Overview500.")) && b->objectName().endsWith(QLatin1String(".Demand")) &&
            (!add || b->objectName().section('.', 1, 1).toInt() > add->objectName().section('.', 1, 1).toInt()))
            add = b;
    ASSERT_NE(add, nullptr);
    QString asked;
    // Set up ahead of the click, which does not return while the question is open.
    test::DriveModal([&](QWidget* w) {
        asked = ModalText(w);
        test::ClickButton(w, QStringLiteral("Cancel"));
    });
    add->click();
    EXPECT_TRUE(asked.contains("Please select a resource:")) << asked.toStdString();
    EXPECT_EQ(DemandCount(), before);
    // A resource name that is not in the project must leave the count as it was, too.
    g->AddDemandOfType(QStringLiteral("No such resource"));
    EXPECT_EQ(DemandCount(), before);
}

// A type change differs from other edits: it asks at once and, on Yes, applies the pending edits
// of other rows as well. Edits left pending on "Tank" show which of the two answers was carried
// out.
TEST_F(DemandsStoragesGrids, TheStoragesGridShowsEachCapacityTypeAndAppliesATypeChangeAtOnce)
{
    auto* g = Open<TKXDataOverviewStoragesForm>(650);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(Text(g, "Tank", g->colCapType), "Thermal");
    EXPECT_EQ(Text(g, "Batt", g->colCapType), "Battery");
    EXPECT_EQ(Text(g, "Gen", g->colCapType), "General");
    EXPECT_EQ(Text(g, "Old", g->colCapType), LegacyStorageText);
    EXPECT_TRUE(Editable(g, "Tank", g->colTempTop));
    EXPECT_FALSE(Editable(g, "Gen", g->colTempTop));
    EXPECT_FALSE(Editable(g, "Batt", g->colVolume));
    EXPECT_TRUE(Row(g, "Batt")->Value(g->colUseInletOutlet).toBool());
    for (int c : {g->colCapType, g->colType, g->colPrimoUltimoContent, g->colVolume})
        EXPECT_FALSE(Editable(g, "Old", c)) << c;

    // A broken content formula keeps every edit pending; so does text for the maximum
    // capacity of a general store without inlet/outlet.
    StoreNamed("Gen")->SetUseCharging(false);
    // Kept before the bad edit, for comparison afterwards and for putting a valid text back into
    // the cell.
    const QString capacity = StoreNamed("Gen")->MaxCapacityEx();
    Edit(g, "Tank", g->colPrimoUltimoContent, QStringLiteral("1+"));
    Edit(g, "Gen", g->colVolume, QStringLiteral("abc"));
    // One apply has to report both rows: the message is searched for the general formula error and
    // for the line that names 'Gen' and its column.
    const QString said = Answered("OK", [&] { g->ApplyChanges(); });
    EXPECT_TRUE(said.contains("Invalid formula")) << said.toStdString();
    EXPECT_TRUE(said.contains("'Gen' : Invalid formula entered in 'Max capacity / Volume'")) << said.toStdString();
    EXPECT_GT(g->ChangedCells().Count(), 0);
    EXPECT_EQ(StoreNamed("Gen")->MaxCapacityEx(), capacity);
    // Replaces "abc" with the stored capacity, or with 0 where that is empty, so that this cell no
    // longer blocks the apply that follows the Yes below.
    Edit(g, "Gen", g->colVolume, capacity.isEmpty() ? QStringLiteral("0") : capacity);

    Edit(g, "Tank", g->colPrimoUltimoContent, QStringLiteral("0.25"));
    Edit(g, "Tank", g->colTempTop, QStringLiteral("85.5"));
    // No to the type question puts the cell back and applies nothing.
    Answered("No", [&] { Edit(g, "Gen", g->colCapType, QStringLiteral("EVs")); });
    EXPECT_EQ(Text(g, "Gen", g->colCapType), "General");
    EXPECT_EQ(StoreNamed("Gen")->CapacityType(), ctSimple);
    // The 0.25 typed above is still pending, which shows that No did not apply the other rows
    // along the way.
    EXPECT_NE(StoreNamed("Tank")->PrimoStorageEx(), "0\t25");
    // Yes stores the type, turns inlet/outlet on for EVs and applies every pending edit.
    StoreNamed("Gen")->SetUseCharging(false);
    Answered("Yes", [&] { Edit(g, "Gen", g->colCapType, QStringLiteral("EVs")); });
    EXPECT_EQ(g->ChangedCells().Count(), 0) << g->CellErrorList().join('\n').toStdString();
    EXPECT_EQ(StoreNamed("Gen")->CapacityType(), ctDemand);
    EXPECT_TRUE(StoreNamed("Gen")->UseCharging());
    EXPECT_EQ(StoreNamed("Tank")->PrimoStorageEx(), "0\t25");
    EXPECT_DOUBLE_EQ(StoreNamed("Tank")->GetTempTop(), 85.5);

    // A type text that names no type is never stored.
    Edit(g, "Tank", g->colCapType, QStringLiteral("Sideways"));
    EXPECT_EQ(Text(g, "Tank", g->colCapType), "Thermal");
    EXPECT_EQ(StoreNamed("Tank")->CapacityType(), ctVolume);

    SaveCloseReopen();
    g = Open<TKXDataOverviewStoragesForm>(650);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(Text(g, "Gen", g->colCapType), "EVs");
    EXPECT_EQ(Text(g, "Tank", g->colPrimoUltimoContent), "0.25");
    EXPECT_EQ(Text(g, "Tank", g->colTempTop), "85.5");
    // Reading converts the legacy store into a storage of today's class.
    EXPECT_EQ(Text(g, "Old", g->colCapType), "Battery");
}

// Adds storages through the ribbon, then uses a pending capacity on "Gen" as a marker: it must
// stay unsaved after No on another row and be saved after Yes.
TEST_F(DemandsStoragesGrids, TheStoragesGridAddsEachKindAndSwitchesLossAndInletAtOnce)
{
    auto* g = Open<TKXDataOverviewStoragesForm>(650);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->Ribbon(), nullptr);
    // The seven add buttons in their order, each adding its kind (its editor answered OK).
    QStringList captions;
    TKXRibbonGroup* add = g->Ribbon()->FindGroup(QStringLiteral("Storages"), QStringLiteral("Add new"));
    ASSERT_NE(add, nullptr);
    // The group may hold widgets other than tool buttons, so those are skipped when the captions
    // are collected.
    for (QWidget* w : add->Items())
        if (auto* b = qobject_cast<QToolButton*>(w)) captions << b->text();
    EXPECT_EQ(captions, (QStringList{"Thermal store", "Battery", "Generic store", "EVs", "Cold store",
                                     "Hydro pumping station", "Process heat store"}));
    // Presses the button with this caption and answers the editor it opens with OK. A caption that
    // is not in the group records a failure but does not stop the test; the null checks after the
    // calls do that.
    auto click = [&](const QString& Caption) {
        for (QWidget* w : add->Items())
            if (auto* b = qobject_cast<QToolButton*>(w); b && b->text() == Caption) {
                test::DriveModal([](QWidget* m) { test::ClickButton(m, "OK"); });
                b->click();
                return;
            }
        ADD_FAILURE() << Caption.toStdString();
    };
    click("Thermal store");
    click("Battery");
    ASSERT_NE(StoreNamed("New Thermal store"), nullptr);
    ASSERT_NE(StoreNamed("New Battery"), nullptr);
    EXPECT_EQ(Text(g, "New Thermal store", g->colCapType), "Thermal");
    for (int c : {g->colVolume, g->colTempTop, g->colTempBottom, g->colMinStoContent, g->colTempTopUnit})
        EXPECT_TRUE(Editable(g, "New Thermal store", c)) << c;
    EXPECT_TRUE(Row(g, "New Battery")->Value(g->colUseInletOutlet).toBool());
    EXPECT_TRUE(Editable(g, "New Battery", g->colUseInletOutlet));
    // The generic store asks for its resource; cancelled, nothing is added.
    const int before = int(Alt().SubDataById(650)->SubData().Count());
    test::DriveModal([](QWidget* m) { test::ClickButton(m, "Cancel"); });
    g->AddStorageClick(0);
    EXPECT_EQ(int(Alt().SubDataById(650)->SubData().Count()), before);
    test::DriveModal([](QWidget* m) { test::ClickButton(m, "OK"); });
    g->AddGenericStore(Tons->GetDataName());
    TStStorageFuelData* generic = StoreNamed("New Pellets Storage");
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(generic->FuelId(), Tons->UniqueID());

    // Without loss the loss geometry and formulas take no typing.
    StoreNamed("Tank")->SetIncludeLoss(false);
    // The loss flag was changed on the store itself, behind the grid's back; the grid has to read
    // the data again before its cells follow.
    g->RefreshData(nullptr);
    for (int c : {g->colHeight, g->colInsulation, g->colConductivity, g->colLossAtFull, g->colLossAtEmpty})
        EXPECT_FALSE(Editable(g, "Tank", c)) << c;
    // No to the loss question puts the box back and applies nothing.
    Edit(g, "Gen", g->colVolume, QStringLiteral("77"));
    Answered("No", [&] { Edit(g, "Tank", g->colLoss, Qt::Checked); });
    EXPECT_FALSE(Row(g, "Tank")->Value(g->colLoss).toBool());
    EXPECT_FALSE(StoreNamed("Tank")->IncludeLoss());
    EXPECT_NE(StoreNamed("Gen")->MaxCapacityEx(), "77");
    // Yes stores it and applies the pending edits of every row.
    const QString asked = Answered("Yes", [&] { Edit(g, "Tank", g->colLoss, Qt::Checked); });
    EXPECT_TRUE(asked.contains("Enabling/Disabling storage loss will require applying current changes to storages"))
        << asked.toStdString();
    EXPECT_EQ(g->ChangedCells().Count(), 0) << g->CellErrorList().join('\n').toStdString();
    EXPECT_TRUE(StoreNamed("Tank")->IncludeLoss());
    EXPECT_EQ(StoreNamed("Gen")->MaxCapacityEx(), "77");
    for (int c : {g->colHeight, g->colInsulation, g->colConductivity, g->colLossAtFull})
        EXPECT_TRUE(Editable(g, "Tank", c)) << c;
    EXPECT_FALSE(Editable(g, "Tank", g->colAmbientTempUnit)) << "shown only: never written back";
    Edit(g, "Tank", g->colHeight, QStringLiteral("12.5"));
    Edit(g, "Tank", g->colConductivity, QStringLiteral("0.04"));
    g->ApplyChanges();
    EXPECT_EQ(g->ChangedCells().Count(), 0) << g->CellErrorList().join('\n').toStdString();
    // Compared as floats: 0.04 has no exact binary form, so the float and double values differ
    // slightly.
    EXPECT_FLOAT_EQ(StoreNamed("Tank")->StorageHeight(), 12.5f);
    EXPECT_FLOAT_EQ(StoreNamed("Tank")->ThermalConductivity(), 0.04f);

    // Inlet/outlet off on the general store, after its question.
    StoreNamed("Gen")->SetUseCharging(true);
    g->RefreshData(nullptr);
    Answered("Yes", [&] { Edit(g, "Gen", g->colUseInletOutlet, Qt::Unchecked); });
    EXPECT_FALSE(StoreNamed("Gen")->UseCharging());
    EXPECT_FALSE(Editable(g, "Gen", g->colChargingCap));

    // An EV fleet: inlet/outlet fixed on, its driving series and availability.
    Answered("Yes", [&] { Edit(g, "Gen", g->colCapType, QStringLiteral("EVs")); });
    ASSERT_EQ(StoreNamed("Gen")->CapacityType(), ctDemand);
    // For EVs the box is locked, unlike the new battery above, where it is ticked but can still be
    // changed.
    EXPECT_FALSE(Editable(g, "Gen", g->colUseInletOutlet));
    // The cell takes the name of the series while the store keeps its id. The name is a copy, so
    // it can still be compared after the project has been reopened.
    const QString outdoor = SeriesOfSymbol(Alt(), plant::Outdoor).GetDataName();
    Edit(g, "Gen", g->colDrivingDemandTS, outdoor);
    Edit(g, "Gen", g->colAvailability, QStringLiteral("Depending on driving demand"));
    g->ApplyChanges();
    EXPECT_EQ(g->ChangedCells().Count(), 0) << g->CellErrorList().join('\n').toStdString();
    EXPECT_EQ(StoreNamed("Gen")->GetOutflowTimeSeries(), SeriesOfSymbol(Alt(), plant::Outdoor).UniqueID());
    EXPECT_EQ(ChargingRestrictionName(StoreNamed("Gen")->GetChargingRestrictions()), "Depending on driving demand");
    // Texts that name no series or availability are refused, never stored.
    Edit(g, "Gen", g->colAvailability, QStringLiteral("Sometimes"));
    Edit(g, "Gen", g->colDrivingDemandTS, QStringLiteral("No such series"));
    // Both wrong texts are reported by the same apply, and the series stored earlier stays in
    // place.
    const QString said = Answered("OK", [&] { g->ApplyChanges(); });
    EXPECT_TRUE(said.contains("'Sometimes' is not a valid choice")) << said.toStdString();
    EXPECT_TRUE(said.contains("'No such series' is not a valid choice")) << said.toStdString();
    EXPECT_EQ(StoreNamed("Gen")->GetOutflowTimeSeries(), SeriesOfSymbol(Alt(), plant::Outdoor).UniqueID());
    // Reverting asks for confirmation. The two refused cells are dropped here so that they are not
    // still pending when the project is saved.
    test::DriveModal([](QWidget* m) { test::ClickButton(m, "Yes"); });
    g->RevertChanges();

    SaveCloseReopen();
    g = Open<TKXDataOverviewStoragesForm>(650);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(Text(g, "Tank", g->colHeight), "12.50");
    EXPECT_EQ(Text(g, "Tank", g->colConductivity), "0.0400");
    EXPECT_EQ(Text(g, "Gen", g->colDrivingDemandTS), outdoor);
    EXPECT_EQ(Text(g, "Gen", g->colAvailability), "Depending on driving demand");
}

// Here an edit of the resource cell alone moves the units, with no separate call to
// EnergyTypeChanged as in the demands test.
TEST_F(DemandsStoragesGrids, AStoresResourceChangeMovesItsUnitCells)
{
    auto* g = Open<TKXDataOverviewStoragesForm>(650);
    ASSERT_NE(g, nullptr);
    // Units follow the value cells that hold text.
    const QString energy = StoreNamed("Gen")->CapacityUnitStr();
    EXPECT_EQ(Text(g, "Gen", g->colCapacityUnit), energy);
    EXPECT_EQ(Text(g, "Gen", g->colPrimoUltimoContentUnit), energy);
    EXPECT_TRUE(OverviewValueIsEmpty(Row(g, "Batt")->Value(g->colCapacityUnit))) << "no capacity cell, no unit";
    // The row is made current before its resource changes, as in the demands test.
    Focus(g, "Gen");
    Edit(g, "Gen", g->colType, Tons->GetDataName());
    EXPECT_EQ(Text(g, "Gen", g->colCapacityUnit), "t");
    EXPECT_EQ(Text(g, "Gen", g->colVolumeUnit), "t");
    EXPECT_EQ(Text(g, "Gen", g->colPrimoUltimoContentUnit), "t");
    // The moved unit has to be pending as well, so that the apply stores "t" together with the new
    // resource.
    EXPECT_TRUE(g->ChangedCells().HasItem(Row(g, "Gen")->AbsoluteIndex, g->colCapacityUnit));
    g->ApplyChanges();
    EXPECT_EQ(g->ChangedCells().Count(), 0) << g->CellErrorList().join('\n').toStdString();
    EXPECT_EQ(StoreNamed("Gen")->FuelId(), Tons->UniqueID());
    EXPECT_EQ(StoreNamed("Gen")->CapacityUnitStr(), "t");
    // A unit the resource does not list is refused.
    Edit(g, "Gen", g->colCapacityUnit, QStringLiteral("furlongs"));
    const QString said = Answered("OK", [&] { g->ApplyChanges(); });
    EXPECT_TRUE(said.contains("'furlongs' is not a valid choice in the 'Capacity unit' column")) << said.toStdString();
    EXPECT_EQ(StoreNamed("Gen")->CapacityUnitStr(), "t");
    // Drops "furlongs"; left pending, it would be refused again by the apply of the colour below.
    test::DriveModal([](QWidget* m) { test::ClickButton(m, "Yes"); });
    g->RevertChanges();
    // A legacy store takes back its colour, and nothing of the storage columns.
    Edit(g, "Old", g->colColor, 0x3366CC);
    g->ApplyChanges();
    EXPECT_EQ(g->ChangedCells().Count(), 0) << g->CellErrorList().join('\n').toStdString();
    // Searched for as the base class, since the colour is all that is needed and StoreNamed would
    // require a TStStorageFuelData.
    TKVBaseData* old = nullptr;
    ForEachNodePreOrder(*Alt().SubDataById(650), [&](TKVSubData& N) {
        if (N.BaseData() && N.BaseData()->GetDataName() == "Old") old = N.BaseData();
    });
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->Color(), 0x3366CC);
}

// The second site and the starting dates are put into the data before the grid is opened, so the
// grid shows them from the start. The dates typed later differ from these, so a value read back at
// the end must come from the edits.
TEST_F(DemandsStoragesGrids, TheDemandsDatesSurviveSaveAndASiteChangeMovesTheDiagramComponent)
{
    TKVMain& alt = Alt();
    GetProjectIDCalc()->GetData()->SetInvestModuleSelected(true);
    TSitedata& east = NewItem<TSitedata>(alt, Node(alt, ridSitesDataCalc), 0, "TSitedata", QStringLiteral("East"));
    TDemandData* calc = DemandNamed("Calc");
    calc->SetWeatherDepSeasonFrom(EncodeDate(dh::Year, 10, 1));
    calc->SetWeatherDepSeasonTo(EncodeDate(dh::Year, 12, 31));
    TDemandData* flat = DemandNamed("Flat");
    // The connection dates can be edited for "Flat" because its restriction is on; "Calc" is left
    // without it as the counterexample.
    flat->SetRestrictionEnabled(true);
    flat->SetOperationalFrom(EncodeDate(dh::Year, 1, 1));
    flat->SetOperationalTo(EncodeDate(dh::Year, 12, 31));
    // Remembered before the move, since the demand reports the new site afterwards.
    const uint32_t home = flat->SiteIDSimple();
    // Gives "Flat" a diagram component on its present site if it has none. Otherwise the later
    // check that nothing is left at the old site would pass without a move.
    if (!flat->GetPrimaryGraphComponents().GetItemBySiteId(home))
        static_cast<TKVGraphComponent&>(flat->GetPrimaryGraphComponents().AddItem()).SiteID = home;
    auto* g = Open<TKXDataOverviewDemandsForm>(500);
    ASSERT_NE(g, nullptr);
    ASSERT_FALSE(g->Grid()->isColumnHidden(g->colSite)) << "two sites show the Site column";
    // Without the restriction a typed connection date would never take effect.
    EXPECT_FALSE(Editable(g, "Calc", g->colRestrictedConnectionFrom));
    EXPECT_FALSE(Editable(g, "Calc", g->colRestrictedConnectionTo));

    const TDateTime from = EncodeDate(dh::Year, 3, 1), to = EncodeDate(dh::Year, 9, 30);
    const TDateTime seasonFrom = EncodeDate(dh::Year, 11, 1), seasonTo = EncodeDate(dh::Year, 12, 15);
    // Dates go into the cells as date values, not as text, and are compared as numbers later. The
    // new range, 1 March to 30 September, lies inside the whole year set above.
    Edit(g, "Flat", g->colRestrictedConnectionFrom, from);
    Edit(g, "Flat", g->colRestrictedConnectionTo, to);
    Edit(g, "Calc", g->colDemandRestrictedFrom, seasonFrom);
    Edit(g, "Calc", g->colDemandRestrictedTo, seasonTo);
    Edit(g, "Flat", g->colSite, east.GetDataName());
    g->ApplyChanges();
    // Stops the test on a refused cell, because the checks on the moved site and component depend
    // on the apply.
    ASSERT_EQ(g->ChangedCells().Count(), 0) << g->CellErrorList().join('\n').toStdString();
    flat = DemandNamed("Flat");
    EXPECT_EQ(flat->SiteIDSimple(), east.UniqueID());
    // The diagram component goes along to the new site.
    EXPECT_EQ(flat->GetPrimaryGraphComponents().GetItemBySiteId(home), nullptr);
    EXPECT_NE(flat->GetPrimaryGraphComponents().GetItemBySiteId(east.UniqueID()), nullptr);
    // A connection date outside the calculation period is refused.
    Edit(g, "Flat", g->colRestrictedConnectionTo, EncodeDate(dh::Year + 3, 1, 1));
    const QString said = Answered("OK", [&] { g->ApplyChanges(); });
    EXPECT_TRUE(said.contains("on or before the calculation end")) << said.toStdString();
    EXPECT_DOUBLE_EQ(DemandNamed("Flat")->GetOperationalTo(), to);
    test::DriveModal([](QWidget* m) { test::ClickButton(m, "Yes"); });
    g->RevertChanges();

    SaveCloseReopen();
    g = Open<TKXDataOverviewDemandsForm>(500);
    ASSERT_NE(g, nullptr);
    EXPECT_DOUBLE_EQ(Row(g, "Flat")->Value(g->colRestrictedConnectionFrom).toDouble(), from);
    EXPECT_DOUBLE_EQ(Row(g, "Flat")->Value(g->colRestrictedConnectionTo).toDouble(), to);
    EXPECT_DOUBLE_EQ(Row(g, "Calc")->Value(g->colDemandRestrictedFrom).toDouble(), seasonFrom);
    EXPECT_DOUBLE_EQ(Row(g, "Calc")->Value(g->colDemandRestrictedTo).toDouble(), seasonTo);
    EXPECT_EQ(Text(g, "Flat", g->colSite), "East");
    // The reopened demand is asked for its own site id; the site reference from before belongs to
    // the closed project. The component must be found under that id, so the move has survived the
    // file too.
    EXPECT_NE(DemandNamed("Flat")->GetPrimaryGraphComponents().GetItemBySiteId(DemandNamed("Flat")->SiteIDSimple()),
              nullptr);
}

}  // namespace
}  // namespace kx
