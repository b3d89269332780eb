// The energy conversion units' grid in the started program: opened from the left-side
// menu on a plant of a boiler, a CHP beside a heat store, a heat pump, an electrolyser,
// a wind farm and a heat rejection; the cells each kind shows and may edit, forced
// operation, production to store, formula texts under a comma locale, a refused formula,
// the calculation state after Apply and the values after a save and reopen.
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "editors/ui/EUProductionUnit.h"
#include "examples/PlantBuilding.h"
#include "overviews/ui/KXDataMainForm.h"
#include "overviews/ui/KXDataOverviewECUForm.h"
#include "overviews/ui/KXDataOverviewForm.h"
#include "overviews/ui/KXLeftSideMenu.h"
#include "platform/rtl/FormatSettings.h"
#include "sites/ECUsDatatypes.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/SiteData.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "timeseries/ExtCondWeather.h"
#include "units/StStorageFuelData.h"

#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace kx {
namespace {

using namespace examples;

// Types Text into a cell of an editor's power-curve table as the user does: a double
// click opens the cell's editor, Return finishes the entry.
void TypeIntoCell(QTableWidget* T, int Row, int Column, const QString& Text)
{
    // A negative column stops here instead of giving an invalid index. The ASSERT leaves only this
    // helper, not the test that called it.
    ASSERT_GE(Column, 0);
    const QModelIndex at = T->model()->index(Row, Column);
    // The mouse events need a point inside the viewport, so scrolling comes before the rectangle
    // is read.
    T->scrollTo(at);
    const QPoint p = T->visualRect(at).center();
    QTest::mouseClick(T->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(T->viewport(), Qt::LeftButton, {}, p);
    QLineEdit* editor = nullptr;
    // The table creates its editor as a child of the viewport. Only a visible one counts, because
    // an editor already closed may still be among the children until it is deleted.
    for (QLineEdit* e : T->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible()) editor = e;
    ASSERT_NE(editor, nullptr) << "no cell editor opened";
    // Selects the old content, so that the typed text replaces it instead of being added to it.
    editor->selectAll();
    QTest::keyClicks(editor, Text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
}

// Gives each test a started program whose first project holds one unit of each kind the grid
// treats differently. Cells are addressed by unit name and column index. Edit commits a value
// through the model, Type goes through the mouse and keyboard, and both leave the units unchanged
// until ApplyChanges().
class StartedUnitsGrid : public MainWindowFiles {
protected:
    void SetUp() override
    {
        MainWindowFiles::SetUp();
        FSavedFormat = FormatSettings();
        FForm->resize(1600, 900);
        TKVMain& alt = Alt();
        // Lives to the end of SetUp, so all items below are created with this project as the
        // current one.
        TCurrentKVMainGuard guard;
        SetCurrentKVMain(&alt);
        const uint32_t site = FirstSiteId(alt);
        // The fuels come before the units, which refer to them by id.
        GasId = NewItem<TFuels>(alt, Node(alt, ridFuelDataCalc), 0, "TFuels", "Gas").UniqueID();
        H2Id = NewItem<TFuels>(alt, Node(alt, ridFuelDataCalc), 0, "TFuels", "Hydrogen").UniqueID();
        // 11 of gas in and 10 of heat out, which the grid shows as "11.0" and "10.0".
        Boiler = &AddUnit(alt, site, puBoiler, "Boiler", "Gas", GasId, 11, 10, nullptr);
        Chp = &AddUnit(alt, site, puCHP, "CHP", "Gas", GasId, 20, 9, [](TEnergyPlant&, TPowerCurve& pc) {
            AddCurveEntry(pc, "Electricity", 0, 8);
        });
        // Electricity first, heat second: only the heat has a store at the site.
        Chp->State0()->FuelOutputIDs().SetItem(0, kElectricityFuelID);
        Chp->State0()->FuelOutputIDs().SetItem(1, kHeatFuelID);
        // Has to follow the two assignments above, so that the unit's carrier dictionary matches
        // the new order of outputs.
        Chp->UpdateEnergyTypeFuelDic(false);
        auto& store = NewItem<TStStorageFuelData>(alt, Node(alt, ridStorageDataCalc), 0, "TStStorageFuelData", "Store");
        store.SetSiteID(site);
        store.SetFuelId(kHeatFuelID);
        store.SetMaxCapacity(50);

        HeatPump = &AddUnit(alt, site, puElHeatPump, "Heat pump", "Electricity", kElectricityFuelID, 2, 6, nullptr);
        HeatPump->HeatPump().SetElectricalCapacity(2);
        HeatPump->HeatPump().SetMaxHeatCapacity(6);

        Electrolyser = &AddUnit(alt, site, puElectrolyzer, "Electrolyser", "Electricity", kElectricityFuelID, 5, 1,
                                nullptr);
        TElectrolyzerData& el = Electrolyser->Electrolyzer();
        el.SetElectricityInputID(kElectricityFuelID);
        el.SetHydrogenOutputUID(H2Id);
        el.SetHeatOutputID(kHeatFuelID);
        el.SetHeatOutputChecked(true);
        // With 5 MW of electricity, an efficiency of 60 % gives 5 * 0.6 = 3 MW of hydrogen. The
        // grid shows this as a calculated cell that cannot be edited.
        el.SetElecToHydrogenEff(60);
        el.SetElectricCapacity("5");
        el.SetHeatOutPutStr("1");
        el.SetElecCapUnitStr("MW");
        el.SetHeatCapUnitStr("MW");

        Wind = &AddUnit(alt, site, puWindfarm, "Wind", "Electricity", kElectricityFuelID, 0, 0,
                        [](TEnergyPlant&, TPowerCurve& pc) { AddCurveEntry(pc, "Electricity", 0, 1); });
        Wind->State0()->FuelOutputIDs().SetItem(0, kElectricityFuelID);
        Wind->WindFarm().SetAdvanced(true);
        Wind->WindFarm().SetWindFarmCalcType(wProdCalc);
        Wind->WindFarm().SetScaleType(scMW);
        // The power curve above holds only 1 for electricity. The 12.0 that the grid shows comes
        // from this scale value in MW.
        Wind->WindFarm().SetScaleValue(12);

        // Made directly as an item with its own type number instead of through AddUnit. Its
        // figures are in the rejection data: 3 shows as a percentage in the electricity input, and
        // the capacity of 4 belongs to the heat input.
        Rejection = &NewItem<TEnergyPlant>(alt, Node(alt, ridEnergyPlantCalc), 20, "TEnergyPlant", "Cooler");
        Rejection->SetSiteID(site);
        Rejection->RejectionData().SetElecInputID(kElectricityFuelID);
        Rejection->RejectionData().SetElecConsumptionPct(3);
        Rejection->RejectionData().SetBlowOffCapacity(4);

        // An hourly series that forced operation can refer to by id.
        Outdoor = &AddHourlySeries(alt, 0, "Outdoor", "OUT", "C", {1, 2, 3});
        // Clears the mark left by building the plant.
        alt.ResetDataChanged();
    }
    void TearDown() override
    {
        // The format settings are global, so a test that switched to a decimal comma must not pass
        // it on to the next one.
        SetFormatSettings(FSavedFormat);
        OverviewFormRegister().ClearOverviewForms();
        MainWindowFiles::TearDown();
    }
    TKVMain& Alt() const { return *KVMainList().Items(0); }
    TKXDataMainForm* DataMain() const { return dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(&Alt())); }
    // Updates the tree, clicks the units' entry and lets the event loop run before it looks for
    // the grid. Null when another grid is active. After a project has been closed and loaded again
    // it must be called anew, as the fourth test does.
    TKXDataOverviewECUForm* Open()
    {
        TKXDataMainForm* dm = DataMain();
        dm->UpdateDataTree();
        for (const auto& item : dm->LeftSideMenu()->Items())
            if (item->SubId == 600) dm->LeftSideMenu()->tlMainClick(item->Node, false);
        QTest::qWait(400);
        auto* grid = dynamic_cast<TKXDataOverviewECUForm*>(dm->OverviewHost()->ActiveGrid());
        if (grid && grid->imgExpand && !grid->Expanded()) grid->imgExpand->click();
        return grid;
    }
    // Gives the first row with this name, or null. Tests that rename a unit have to use the name
    // that the row shows at that moment.
    static TKXOverviewRow* Row(TKXDataOverviewECUForm* G, const QString& Name)
    {
        for (TKXOverviewRow* r : G->Grid()->Model()->AllRows())
            if (r->Value(G->colName).toString() == Name) return r;
        return nullptr;
    }
    // Returns the text as displayed, with number format and decimal mark applied, and not the
    // stored value.
    static QString Shown(TKXDataOverviewECUForm* G, const QString& Name, int Col)
    {
        TKXOverviewModel* m = G->Grid()->Model();
        return m->data(m->IndexOf(Row(G, Name), Col), Qt::DisplayRole).toString();
    }
    // A cell counts as editable when the model allows typing or ticking and the row also has an
    // editor for it that is not read-only. Either condition alone is not enough, as a column can
    // be editable for one unit and closed for another.
    static bool Editable(TKXDataOverviewECUForm* G, const QString& Name, int Col)
    {
        TKXOverviewModel* m = G->Grid()->Model();
        const QModelIndex i = m->IndexOf(Row(G, Name), Col);
        const TKXEditorProps* p = m->EditProps(Row(G, Name), Col);
        return (m->flags(i) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)) && p && !p->IsReadOnly();
    }
    static const TKXEditorProps* Editor(TKXDataOverviewECUForm* G, const QString& Name, int Col)
    {
        return G->Grid()->Model()->EditProps(Row(G, Name), Col);
    }
    // A value edited as the in-place editor commits it.
    static void Edit(TKXDataOverviewECUForm* G, const QString& Name, int Col, const QVariant& V)
    {
        TKXOverviewModel* m = G->Grid()->Model();
        // setData works without an editor, so this check keeps a test from changing a cell that a
        // user could not reach.
        ASSERT_TRUE(Editable(G, Name, Col)) << Name.toStdString() << " " << Col;
        ASSERT_TRUE(m->setData(m->IndexOf(Row(G, Name), Col), V, Qt::EditRole));
    }
    // A click into the cell, the text typed into its editor and Enter.
    static void Type(TKXDataOverviewECUForm* G, const QString& Name, int Col, const QString& Text)
    {
        TKXOverviewTreeList* tl = G->Grid();
        const QModelIndex i = tl->Model()->IndexOf(Row(G, Name), Col);
        tl->scrollTo(i);
        QTest::mouseClick(tl->viewport(), Qt::LeftButton, Qt::NoModifier, tl->visualRect(i).center());
        // The editor must be a line edit. For a cell with another kind of editor the cast gives
        // null and the assertion below reports it.
        auto* e = qobject_cast<QLineEdit*>(tl->indexWidget(i));
        ASSERT_NE(e, nullptr) << "the click opens the cell's editor";
        e->selectAll();
        QTest::keyClicks(e, Text);
        QTest::keyClick(e, Qt::Key_Return);
        QApplication::processEvents();
    }
    // Runs Call and presses Button in the message it opens, returning the text of that message.
    // The handler is set up first, because Call does not return while the message is open. The
    // result stays empty when no message appeared.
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

    TFormatSettings FSavedFormat;
    uint32_t GasId = 0, H2Id = 0;
    // These point to items owned by the project. They are no longer valid once the project is
    // closed, which is why the reopening test goes by ids.
    TEnergyPlant *Boiler = nullptr, *Chp = nullptr, *HeatPump = nullptr, *Electrolyser = nullptr, *Wind = nullptr,
                 *Rejection = nullptr;
    TExtCondWeather* Outdoor = nullptr;
};

TEST_F(StartedUnitsGrid, TheMenuOpensTheGridWithTheCellsOfEachKind)
{
    TKXDataOverviewECUForm* g = Open();
    ASSERT_NE(g, nullptr) << "the units' entry opens its own grid";
    // The second argument chooses the side, 1 for inputs and 2 for outputs. With true as the third
    // argument the call gives the column of the unit of measure instead of the value.
    const int gasIn = g->IOColumn(GasId, 1, false), heatOut = g->IOColumn(kHeatFuelID, 2, false);
    const int elecIn = g->IOColumn(kElectricityFuelID, 1, false), elecOut = g->IOColumn(kElectricityFuelID, 2, false);
    const int h2Out = g->IOColumn(H2Id, 2, false);
    ASSERT_GE(gasIn, 0);
    ASSERT_GE(heatOut, 0);
    EXPECT_EQ(g->Grid()->Model()->Column(gasIn).Caption, "Gas");
    EXPECT_EQ(g->Grid()->Model()->Column(gasIn).Band, 1);
    EXPECT_EQ(g->Grid()->Model()->Column(heatOut).Band, 2);
    EXPECT_TRUE(g->Grid()->isColumnHidden(g->colSite)) << "one site: no Site column";
    {
        // The band line carries the captions "Inputs" and "Outputs" over their columns.
        QHeaderView* header = g->Grid()->header();
        // Widens the header to the length of all its sections. Otherwise the grab would end at the
        // visible part and miss columns further right.
        header->resize(header->length(), header->sizeHint().height());
        const QImage shot = header->grab().toImage();
        const QColor back = g->Grid()->Colors().Background;
        // Counts the pixels in the band line that differ from the background, up to 200 to each
        // side of the column's left edge. A caption stands over a group of columns, so it need not
        // be right above this one.
        const auto inked = [&](int Col) {
            const int x0 = header->sectionViewportPosition(Col);
            const int lineHeight = g->Grid()->BandLineHeight;
            int n = 0;
            for (int y = 0; y < lineHeight && y < shot.height(); ++y)
                for (int x = std::max(0, x0 - 200); x < std::min(shot.width(), x0 + 200); ++x)
                    if (shot.pixelColor(x, y) != back) ++n;
            return n;
        };
        EXPECT_GT(inked(gasIn), 0) << "caption over the inputs";
        EXPECT_GT(inked(heatOut), 0) << "caption over the outputs";
    }

    struct TCase {
        const char* Unit;
        QString Type;
        int Col;
        const char* Shows;
        bool CanEdit;
    };
    // The expected type names come from the same function the program has, so the test does not
    // depend on their wording.
    const QString boiler = ProductionUnitTypeName(puBoiler), chp = ProductionUnitTypeName(puCHP),
                  hp = ProductionUnitTypeName(puElHeatPump), el = ProductionUnitTypeName(puElectrolyzer),
                  wind = ProductionUnitTypeName(puWindfarm);
    // The two values that cannot be edited are derived ones: 3.0 of hydrogen from 5 MW at 60 %,
    // and 12.0 for the wind farm from its scale value.
    const TCase cases[] = {
        {"Boiler", boiler, gasIn, "11.0", true},
        {"Boiler", boiler, heatOut, "10.0", true},
        {"CHP", chp, elecOut, "8.0", true},
        {"Heat pump", hp, elecIn, "2.0", true},
        {"Heat pump", hp, heatOut, "6.0", true},
        {"Electrolyser", el, elecIn, "5.0", true},
        {"Electrolyser", el, heatOut, "1.0", true},
        {"Electrolyser", el, h2Out, "3.0", false},
        {"Wind", wind, elecOut, "12.0", false},
        {"Cooler", "Energy rejection", elecIn, "3.0", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Unit) + " column " + std::to_string(c.Col));
        // Checked before the cells are read, since the helpers need an existing row.
        ASSERT_NE(Row(g, c.Unit), nullptr);
        EXPECT_EQ(Shown(g, c.Unit, g->colType), c.Type);
        if (*c.Shows) {
            EXPECT_EQ(Shown(g, c.Unit, c.Col), c.Shows);
        }
        EXPECT_EQ(Editable(g, c.Unit, c.Col), c.CanEdit);
    }
    // Carriers a unit does not use: no value, no editor.
    EXPECT_TRUE(Shown(g, "Boiler", elecIn).isEmpty());
    // The boiler has no electricity input, so the column exists for other units while this row's
    // cell stays closed.
    EXPECT_FALSE(Editable(g, "Boiler", elecIn));
    // The rejection unit: its percentage has no unit to choose, no operational cells.
    EXPECT_EQ(Shown(g, "Cooler", g->IOColumn(kElectricityFuelID, 1, true)), "%");
    EXPECT_FALSE(Editable(g, "Cooler", g->IOColumn(kElectricityFuelID, 1, true)));
    for (int c : {g->colPartialLoad, g->colAlwaysOperating, g->colPriority, g->colOperPeriodMin})
        EXPECT_FALSE(Editable(g, "Cooler", c)) << c;
    EXPECT_TRUE(Shown(g, "Cooler", g->colAlwaysOperating).isEmpty());
    // Site and the production lists are never written back: never typed into.
    for (int c : {g->colSite, g->colProductionOn, g->colNoProductionOn}) EXPECT_FALSE(Editable(g, "Boiler", c)) << c;
    // Operational cells of a production unit.
    EXPECT_EQ(Shown(g, "Boiler", g->colAlwaysOperating), "Off");
    EXPECT_EQ(Shown(g, "Boiler", g->colPriority), "Calculated");
    // The minimum period is counted in time steps of the project, here zero steps of 60 minutes.
    EXPECT_EQ(Shown(g, "Boiler", g->colOperPeriodMin), "0 x 60 Minutes");
    // Production to store: one entry, the heat (the only output with a store here).
    const TKXEditorProps* store = Editor(g, "CHP", g->colProdToStore);
    ASSERT_EQ(store->Kind, TKXEditorKind::CheckList);
    // The CHP's first output is electricity, but the site has a store for heat only, so
    // electricity is not offered.
    EXPECT_EQ(store->Items, QStringList{"Heat"});
    EXPECT_EQ(Editor(g, "Boiler", g->colAllowTransmit)->Kind, TKXEditorKind::Blank) << "no transmission at the site";

    // The ribbon: the production-unit drop-down lists the types by group, no fuel consumer.
    QToolButton* prod = nullptr;
    for (QToolButton* b : g->OwnRibbonButtons())
        if (b->text() == "Production unit") prod = b;
    ASSERT_NE(prod, nullptr);
    ASSERT_NE(prod->menu(), nullptr);
    QStringList entries;
    // Separators divide the groups of the menu and carry no unit type.
    for (QAction* a : prod->menu()->actions())
        if (!a->isSeparator()) entries << a->text();
    EXPECT_TRUE(entries.contains("Boiler"));
    EXPECT_FALSE(entries.contains(ProductionUnitTypeName(puFuelConsumer)));
}

// A unit added from the grid's menu brings a carrier no other unit has: its column shows
// at once, not only when the category is opened again.
TEST_F(StartedUnitsGrid, ANewUnitsCarrierColumnsShowAtOnce)
{
    TKXDataOverviewECUForm* g = Open();
    ASSERT_NE(g, nullptr);
    const int coolingOut = g->IOColumn(kCoolingFuelID, 2, false);
    // The column is already there for a carrier no unit uses, only hidden. Its index can therefore
    // be kept and asked again after the unit has been added.
    ASSERT_GE(coolingOut, 0);
    ASSERT_TRUE(g->Grid()->isColumnHidden(coolingOut)) << "no unit makes cooling yet";
    auto* units = FForm->findChild<QMenu*>("ProductionUnitMenu");
    ASSERT_NE(units, nullptr);
    // Prepared before the menu action is triggered, because that call returns only when the unit's
    // window has been closed.
    test::DriveModal([&](QWidget* w) {
        auto* e = w->findChild<TEUProductionUnit*>();
        ASSERT_NE(e, nullptr);
        // The keys name a carrier and its side, FuelCons for input and FuelProd for output. The
        // chiller takes 1 of electricity and gives 3 of cooling.
        TypeIntoCell(e->tvPowerCurves, 1, e->ColumnOfKey("Electricity_FuelCons"), "1");
        TypeIntoCell(e->tvPowerCurves, 1, e->ColumnOfKey("Cooling_FuelProd"), "3");
        test::ClickButton(w, QStringLiteral("OK"));
    });
    for (QAction* a : units->actions())
        if (a->text() == QLatin1String("Electrical Chiller")) a->trigger();
    EXPECT_FALSE(g->Grid()->isColumnHidden(coolingOut)) << "the chiller's cooling output";
    // The electricity input was in use before, by the heat pump among others, and must not
    // disappear when the columns are worked out again.
    EXPECT_FALSE(g->Grid()->isColumnHidden(g->IOColumn(kElectricityFuelID, 1, false)));
}

TEST_F(StartedUnitsGrid, ForcedOperationAndProductionToStoreFollowTheChoices)
{
    // The CHP and the boiler both start as forced by the series, so that switching to "On" and to
    // "Off" can be compared from the same state.
    Chp->SetMustRunUnit(true);
    Chp->SetMustRunUnitTSUID(Outdoor->UniqueID());
    Boiler->SetMustRunUnit(true);
    Boiler->SetMustRunUnitTSUID(Outdoor->UniqueID());
    // Both outputs start as not allowed to go to a store. Only heat can be ticked in the grid, so
    // Apply has to settle electricity by itself.
    Chp->SetAllowedStorage(kHeatFuelID, false);
    Chp->SetAllowedStorage(kElectricityFuelID, false);
    TKXDataOverviewECUForm* g = Open();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(Shown(g, "CHP", g->colAlwaysOperating), "Outdoor");
    EXPECT_TRUE(Editor(g, "CHP", g->colAlwaysOperating)->Items.contains("Outdoor"));
    Edit(g, "CHP", g->colAlwaysOperating, "On");
    Edit(g, "Boiler", g->colAlwaysOperating, "Off");
    Edit(g, "Heat pump", g->colAlwaysOperating, "Outdoor");
    // The check list has a single entry here, and "1" ticks it.
    Edit(g, "CHP", g->colProdToStore, "1");
    g->ApplyChanges();
    EXPECT_TRUE(Chp->MustRunUnit());
    // "On" means forced at all times, so the id goes to 0. "Off" only clears the flag, and the id
    // of the series stays stored.
    EXPECT_EQ(Chp->MustRunUnitTSUID(), 0u) << "On clears the series";
    EXPECT_EQ(Shown(g, "CHP", g->colAlwaysOperating), "On");
    EXPECT_FALSE(Boiler->MustRunUnit());
    EXPECT_EQ(Boiler->MustRunUnitTSUID(), Outdoor->UniqueID()) << "Off leaves the series id";
    EXPECT_TRUE(HeatPump->MustRunUnit());
    EXPECT_EQ(HeatPump->MustRunUnitTSUID(), Outdoor->UniqueID());
    EXPECT_TRUE(Chp->GetAllowedStorage(kHeatFuelID)) << "the ticked entry";
    EXPECT_TRUE(Chp->GetAllowedStorage(kElectricityFuelID)) << "no store for it: allowed";
    EXPECT_TRUE(Chp->State0()->ControlFlags() & kCtrlPartialLoad) << "partial load kept";
}

TEST_F(StartedUnitsGrid, FormulaTextsReadAndWriteTheStoredDecimalMark)
{
    // With formulas enabled, the carrier cells get a formula editor instead of a plain text one.
    Boiler->State0()->SetEnableFormulars(true);
    TPowerCurveElement* gas = Boiler->State0()->PowerCurve().Items(0).energyTypes().getInputelementByType("Gas");
    // The number is 0 and the text holds 2.5, so a cell showing "2,5" proves that the formula text
    // is what the grid reads.
    gas->SetValue(0);
    gas->SetValueEx("2\t5");
    gas->SetUseEX(true);
    TFormatSettings comma = FormatSettings();
    comma.DecimalSeparator = QLatin1Char(',');
    comma.ThousandSeparator = QLatin1Char('.');
    // In force before the grid is opened, so that its texts are built with the comma.
    SetFormatSettings(comma);
    TKXDataOverviewECUForm* g = Open();
    ASSERT_NE(g, nullptr);
    const int gasIn = g->IOColumn(GasId, 1, false);
    EXPECT_EQ(Shown(g, "Boiler", gasIn), "2,5");
    EXPECT_EQ(Editor(g, "Boiler", gasIn)->Kind, TKXEditorKind::Formula);
    Type(g, "Boiler", gasIn, "3,5");
    g->ApplyChanges();
    EXPECT_EQ(gas->StoredValueEx(), "3\t5") << "the tab in place of the local mark";
    EXPECT_TRUE(gas->UseEX());
    // The entry 3,5 goes into the formula text only, and the plain number stays at 0.
    EXPECT_EQ(gas->Value(), 0);
    EXPECT_EQ(Shown(g, "Boiler", gasIn), "3,5");

    // A formula the unit's formulas cannot compile: Apply refuses, naming row and column.
    Type(g, "Boiler", gasIn, "3+*nosuchsymbol");
    // The message names the unit and the caption of the column, which consists of the carrier's
    // name and its side, here "Gas input".
    const QString said = Answered("OK", [&] { g->ApplyChanges(); });
    EXPECT_TRUE(said.contains("'Boiler'")) << said.toStdString();
    EXPECT_TRUE(said.contains("Gas input")) << said.toStdString();
    EXPECT_EQ(gas->StoredValueEx(), "3\t5") << "nothing written";
    EXPECT_GT(g->ChangedCells().Count(), 0) << "the edit waits";
}

TEST_F(StartedUnitsGrid, NameAndColourAloneKeepTheCalculationStateAndEditsSurviveAReopen)
{
    TKXDataOverviewECUForm* g = Open();
    ASSERT_NE(g, nullptr);
    // Cleared after the grid has been opened, so that a mark found later comes from Apply and not
    // from opening.
    Boiler->SetCalcChanged(false);
    Chp->SetCalcChanged(false);
    Edit(g, "Boiler", g->colColor, 0x123456);
    g->ApplyChanges();
    EXPECT_FALSE(Boiler->GetCalcChanged()) << "a colour alone";
    EXPECT_EQ(Boiler->Color(), 0x123456);
    // Cleared again, so that the check of the name does not depend on the colour edit before it.
    Boiler->SetCalcChanged(false);
    Alt().SetName(Alt().GetSubData(Boiler), "Boiler", false, false, true);
    TKXOverviewModel* m = g->Grid()->Model();
    ASSERT_TRUE(m->setData(m->IndexOf(Row(g, "Boiler"), g->colName), "Old boiler", Qt::EditRole));
    g->ApplyChanges();
    EXPECT_EQ(Boiler->GetDataName(), "Old boiler");
    EXPECT_FALSE(Boiler->GetCalcChanged()) << "a name alone";
    // Four edits on three units in one Apply, each stored in a different place: the unit itself,
    // the heat pump's data and the rejection data.
    Edit(g, "CHP", g->colPriority, "High");
    Edit(g, "CHP", g->colNonOperPeriodMin, 3.0);
    Edit(g, "Heat pump", g->IOColumn(kHeatFuelID, 2, false), 7.5);
    // For the rejection unit the heat input cell stands for its blow-off capacity.
    Edit(g, "Cooler", g->IOColumn(kHeatFuelID, 1, false), 4.5);
    g->ApplyChanges();
    EXPECT_TRUE(Chp->GetCalcChanged());
    EXPECT_EQ(Chp->AutoPrioType(), aptHigh);
    EXPECT_EQ(Chp->MinimumNonOperatingTime(), 3);
    EXPECT_DOUBLE_EQ(HeatPump->HeatPump().MaxHeatCapacity(), 7.5);
    EXPECT_FLOAT_EQ(Rejection->RejectionData().BlowOffCapacity(), 4.5f);
    // Taken while the units still exist. After closing, the pointers of the fixture are invalid
    // and only the ids lead to the loaded items.
    const uint32_t chpId = Chp->UniqueID(), hpId = HeatPump->UniqueID(), boilerId = Boiler->UniqueID();

    FChoose = FDir + "/units.kxpx";
    // Each step is asserted, because loading makes sense only after a completed save and close.
    ASSERT_TRUE(FForm->SaveProject(true));
    ASSERT_TRUE(FForm->CloseBtnClick());
    ASSERT_TRUE(FForm->LoadProject(FChoose, false));
    // Looks the item up by id in the project now at index 0, which is the one just loaded.
    auto* chp = dynamic_cast<TEnergyPlant*>(Alt().GetSubDataById(chpId)->BaseData());
    auto* hp = dynamic_cast<TEnergyPlant*>(Alt().GetSubDataById(hpId)->BaseData());
    auto* boiler = dynamic_cast<TEnergyPlant*>(Alt().GetSubDataById(boilerId)->BaseData());
    ASSERT_TRUE(chp && hp && boiler);
    EXPECT_EQ(chp->AutoPrioType(), aptHigh);
    EXPECT_EQ(chp->MinimumNonOperatingTime(), 3);
    EXPECT_DOUBLE_EQ(hp->HeatPump().MaxHeatCapacity(), 7.5);
    EXPECT_EQ(boiler->Color(), 0x123456);
    // Opens a new grid on the loaded project; the one used above belonged to the closed project
    // and must not be touched any more.
    TKXDataOverviewECUForm* again = Open();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Shown(again, "CHP", again->colPriority), "High");
    EXPECT_EQ(Shown(again, "Heat pump", again->IOColumn(kHeatFuelID, 2, false)), "7.5");
}

TEST_F(StartedUnitsGrid, RampsByTimeStepSitesAndSortingKeepTheirCells)
{
    {
        TCurrentKVMainGuard guard;
        SetCurrentKVMain(&Alt());
        // The time step appears in the texts checked below: a step of 15 gives "MW / 15 minutes"
        // and "0 x 15 Minutes".
        GetProjectIDCalc()->GetData()->SetCalcPeriodLengthMinutes(15);
        // A second site is what makes the Site column appear; with one site it stays hidden.
        NewItem<TSitedata>(Alt(), Node(Alt(), ridSitesDataCalc), 0, "TSitedata", "North");
    }
    TOperState& s = *Chp->State0();
    // The ramp cells open only for a unit with this restriction switched on. The boiler, left
    // without it, serves as the counterexample.
    s.SetLoadChangeRestrictionChecked(true);
    s.SetLoadChangeRestriction(pTimestep);
    // The stored text is a key made of carrier name and side; the grid shows it as "Gas input".
    s.SetLoadChgEnergyType("Gas_FuelCons");
    s.SetLoadChgMaxRampUp("5");
    TKXDataOverviewECUForm* g = Open();
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->Grid()->isColumnHidden(g->colSite)) << "two sites: the Site column shows";
    EXPECT_EQ(Shown(g, "CHP", g->colSite), Shown(g, "Boiler", g->colSite));
    EXPECT_FALSE(Shown(g, "CHP", g->colSite).isEmpty());
    EXPECT_EQ(Shown(g, "CHP", g->colEnergyType), "Gas input");
    EXPECT_EQ(Shown(g, "CHP", g->colMaxRampUp), "5");
    EXPECT_EQ(Shown(g, "CHP", g->colMaxRampUpUnit), "MW / 15 minutes");
    EXPECT_EQ(Shown(g, "Boiler", g->colOperPeriodMin), "0 x 15 Minutes");
    // The list offers the carriers with a value in the row, as input or output.
    const TKXEditorProps* types = Editor(g, "CHP", g->colEnergyType);
    ASSERT_EQ(types->Kind, TKXEditorKind::Combo);
    // Inputs come before outputs, and heat before electricity, although the CHP's own list has
    // electricity as its first output.
    EXPECT_EQ(types->Items, (QStringList{"Gas input", "Heat output", "Electricity output"}));
    EXPECT_FALSE(Editable(g, "CHP", g->colRampUpTo)) << "ramps by load line only";
    EXPECT_TRUE(Editable(g, "CHP", g->colMaxRampUp));
    EXPECT_FALSE(Editable(g, "Boiler", g->colMaxRampUp)) << "no restriction";

    // Sorted by name, the carrier cells keep their editors.
    const int gasIn = g->IOColumn(GasId, 1, false), elecIn = g->IOColumn(kElectricityFuelID, 1, false);
    g->HeaderClicked(g->colName);
    g->HeaderClicked(g->colName);  // descending
    // Sorting moves the rows, and the editors have to move with their units. The boiler and the
    // heat pump use opposite inputs, so editors left at the old positions would show up here.
    EXPECT_TRUE(Editable(g, "Boiler", gasIn));
    EXPECT_FALSE(Editable(g, "Boiler", elecIn));
    EXPECT_TRUE(Editable(g, "Heat pump", elecIn));
    EXPECT_FALSE(Editable(g, "Heat pump", gasIn));

    Edit(g, "CHP", g->colEnergyType, "Heat output");
    Edit(g, "CHP", g->colMaxRampUp, 7.0);
    g->ApplyChanges();
    // The chosen caption is turned back into the key under which the unit stores it.
    EXPECT_EQ(s.LoadChgEnergyType(), "Heat_FuelProd");
    // The ramp is stored as text, so the number 7.0 becomes "7" without decimals.
    EXPECT_EQ(s.LoadChgMaxRampUp(), "7");
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

// Covers two kinds of cells, a carrier value entered as text and a minutes value entered as a
// number. In both, text that is no number must reach Apply and be refused there, with nothing
// written.
TEST_F(StartedUnitsGrid, TextInANumberCellIsRefusedNamingItsColumnAndTheValueStays)
{
    TKXDataOverviewECUForm* g = Open();
    ASSERT_NE(g, nullptr);
    const QString heat = GetFuelDataCalc()->UidToDataName(kHeatFuelID);
    const int heatOut = g->IOColumn(kHeatFuelID, 2, false);
    // The elements of the power curve are found by carrier name, which is why the id is first
    // turned into a name.
    TPowerCurveElement* out = Boiler->State0()->PowerCurve().Items(0).energyTypes().getOutputelementByType(heat);
    ASSERT_NE(out, nullptr);
    ASSERT_DOUBLE_EQ(out->Value(), 10);
    // The heat output (typed as text) and a minutes cell (a number editor).
    const struct {
        int Col;
        QString Caption;
    } cases[] = {{heatOut, heat + QStringLiteral(" output")},
                 {g->colOperPeriodMin, QStringLiteral("Operation period min.")}};
    for (const auto& c : cases) {
        ASSERT_TRUE(Editable(g, "Boiler", c.Col)) << c.Caption.toStdString();
        Type(g, "Boiler", c.Col, "abc");
        // The entry must not be dropped when the editor closes. It has to be kept as a change, or
        // Apply would have nothing to refuse.
        ASSERT_GT(g->ChangedCells().Count(), 0) << "the text waits for Apply: " << c.Caption.toStdString();
        const QString said = Answered("OK", [&] { g->ApplyChanges(); });
        EXPECT_TRUE(said.contains("'Boiler'")) << said.toStdString();
        EXPECT_TRUE(said.contains("'abc'")) << said.toStdString();
        EXPECT_TRUE(said.contains(c.Caption)) << said.toStdString();
        // After a refusal the change stays in the list, so the user can correct it and apply
        // again.
        EXPECT_GT(g->ChangedCells().Count(), 0) << "nothing applied, the edit waits";
        EXPECT_DOUBLE_EQ(out->Value(), 10) << c.Caption.toStdString();
        EXPECT_EQ(Boiler->MinimumOperatingTime(), 0.0f);
        // Fills the grid again from the units, so that the refused text does not run into the next
        // case. After the last round the heat cell therefore shows 10.0 again.
        g->UpdateData(g->Node(), true, nullptr);
    }
    EXPECT_EQ(Shown(g, "Boiler", heatOut), "10.0");
}

}  // namespace
}  // namespace kx
