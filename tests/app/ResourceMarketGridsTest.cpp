// The resources' and the markets' grids in the started program: opened from the
// left-side menu on the district heating plant; the cells a resource in an energy unit
// and one in a user unit may edit, the cells a unit choice fills, a refused row, the
// standard carriers' Delete; the market kinds' cells, formula texts under a comma locale,
// a resource change that replaces units the new resource lacks, the add buttons, and
// the edits saved with the project and read back.
#include "sites/FuelDataCalc.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ui/KVBaseForm.h"
#include "document/ui/kALODataModule.h"
#include "editors/ui/KXDataOverviewFuelsForm.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/PlantBuilding.h"
#include "overviews/ui/KXDataMainForm.h"
#include "overviews/ui/KXDataOverviewForm.h"
#include "overviews/ui/KXLeftSideMenu.h"
#include "platform/rtl/FormatSettings.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "strategy/ui/KXDataOverviewElecMarketForm.h"
#include "strategy/ui/Prio.h"
#include "document/ui/KVMainDataForms.h"
#include "foundation/ui/ToolTipPopup.h"
#include "timeseries/ui/TimeSeriesInvestigatorFrm.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/support/UiTestSupport.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"

#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

namespace kx {
namespace {

using namespace examples;

// Each test gets a freshly built plant with a resource, a regulation market and a price series
// added. Cells are addressed by row name and column, read and edited through the grid's model, and
// then compared with the project's items, so a test sees both what the user sees and what is
// stored.
class ResourceMarketGrids : public MainWindowFiles {
protected:
    void SetUp() override
    {
        MainWindowFiles::SetUp();
        // The format settings are shared by the whole process and one test switches them to a
        // decimal comma, so the old ones are kept for TearDown.
        FSavedFormat = FormatSettings();
        FForm->resize(1600, 900);
        TKVMain& alt = Alt();
        BuildDistrictHeatingPlant(alt, {});
        SetCurrentKVMain(&alt);
        Wood = &NewItem<TFuels>(alt, Node(alt, ridFuelDataCalc), 0, "TFuels", "Wood");
        Up = &NewItem<TPriorityPeriods>(alt, Node(alt, ridPriorityPeriodsCalc), 0, "TPriorityPeriods", "Up");
        // No market type together with a regulation main type gives the row whose type, series and
        // CO2 cells must stay blank and read-only.
        Up->SetMarketType(mtNone);
        Up->SetMainMarketType(mmtRegPowerUp);
        Up->SetFuelId(kElectricityFuelID);
        // A second series to choose from, so the settlement prices of the spot market can be moved
        // to another one than the plant gave it.
        Prices = &AddHourlySeries(alt, 0, "Prices two", "PR2", "EUR/MWh", {1, 2, 3});
        // Comes after all additions, so the set-up itself does not count as a change to the
        // project.
        alt.ResetDataChanged();
    }
    // Undoes what outlives a test: the format settings, the hook and the registered overview
    // forms. The hook captures locals of its test by reference, so it must not stay set once that
    // test has returned.
    void TearDown() override
    {
        SetFormatSettings(FSavedFormat);
        OnInvestigatorShown() = nullptr;
        OverviewFormRegister().ClearOverviewForms();
        MainWindowFiles::TearDown();
    }
    // Looked up on each call and not kept, because SaveCloseReopen replaces the project and the
    // first item of the list is then the reloaded one.
    TKVMain& Alt() const { return *KVMainList().Items(0); }
    // Clicks the left-side entry whose SubId is BaseId: 400 for the resources, 690 for the
    // markets. The result is null when the project has no main data form or the active grid is not
    // a TGrid, so callers assert on it, which also proves that the entry opens the expected kind
    // of grid.
    template <class TGrid>
    TGrid* Open(int32_t BaseId)
    {
        auto* dm = dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(&Alt()));
        if (!dm) return nullptr;
        dm->UpdateDataTree();
        for (const auto& item : dm->LeftSideMenu()->Items())
            if (item->SubId == BaseId) dm->LeftSideMenu()->tlMainClick(item->Node, false);
        // Runs the event loop for a while, so work queued by the click is done before the active
        // grid is read.
        QTest::qWait(200);
        auto* grid = dynamic_cast<TGrid*>(dm->OverviewHost()->ActiveGrid());
        // Clicked only while the grid is not expanded; a grid that is already expanded is left as
        // it is.
        if (grid && grid->imgExpand && !grid->Expanded()) grid->imgExpand->click();
        return grid;
    }
    // Finds the first row whose name column equals Name, or null. The search is repeated for each
    // access, so no row pointer is held while an edit, a revert or a refresh may rebuild the rows.
    // The helpers below use the result directly and therefore need a name that is in the grid.
    static TKXOverviewRow* Row(TKXDataOverviewBaseForm* G, const QString& Name)
    {
        for (TKXOverviewRow* r : G->Grid()->Model()->AllRows())
            if (r->Value(G->colName).toString() == Name) return r;
        return nullptr;
    }
    static QVariant Value(TKXDataOverviewBaseForm* G, const QString& Name, int Col) { return Row(G, Name)->Value(Col); }
    // The text as drawn, against the raw content from Value: a calorific value of 1.0 is shown as
    // "1.0000", and a stored formula appears with the local decimal mark.
    static QString Shown(TKXDataOverviewBaseForm* G, const QString& Name, int Col)
    {
        TKXOverviewModel* m = G->Grid()->Model();
        return m->data(m->IndexOf(Row(G, Name), Col), Qt::DisplayRole).toString();
    }
    // Three conditions must hold: the model's flags allow typing or ticking, the cell has editor
    // properties, and these are not read-only. The checkable flag is accepted too because switch
    // cells are ticked and not typed into.
    static bool Editable(TKXDataOverviewBaseForm* G, const QString& Name, int Col)
    {
        TKXOverviewModel* m = G->Grid()->Model();
        const QModelIndex i = m->IndexOf(Row(G, Name), Col);
        const TKXEditorProps* p = m->EditProps(Row(G, Name), Col);
        return (m->flags(i) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)) && p && !p->IsReadOnly();
    }
    static const TKXEditorProps* Editor(TKXDataOverviewBaseForm* G, const QString& Name, int Col)
    {
        return G->Grid()->Model()->EditProps(Row(G, Name), Col);
    }
    // A value edited as the in-place editor commits it.
    static void Edit(TKXDataOverviewBaseForm* G, const QString& Name, int Col, const QVariant& V)
    {
        TKXOverviewModel* m = G->Grid()->Model();
        ASSERT_NE(Row(G, Name), nullptr) << Name.toStdString();
        ASSERT_TRUE(Editable(G, Name, Col)) << Name.toStdString() << " " << Col;
        ASSERT_TRUE(m->setData(m->IndexOf(Row(G, Name), Col), V, Qt::EditRole));
    }
    // Makes the row current, which is what the state of the Delete button follows.
    static void Focus(TKXDataOverviewBaseForm* G, const QString& Name)
    {
        G->Grid()->setCurrentIndex(G->Grid()->Model()->IndexOf(Row(G, Name), G->colName));
    }
    // Runs Call and presses Button in the dialog it opens, returning the dialog's text. The
    // handler has to be set up first, because a modal dialog keeps Call from returning until it is
    // closed. The text stays empty if the handler never runs.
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
    // Finds a resource by name in the current project, which is the way back to it after a reload.
    // The walk does not stop at a match, so a later node of the same name would replace an earlier
    // one.
    TFuels* FuelNamed(const QString& Name)
    {
        TFuels* found = nullptr;
        ForEachNodePreOrder(*Alt().SubDataById(400), [&](TKVSubData& N) {
            if (N.BaseData() && N.BaseData()->GetDataName() == Name) found = dynamic_cast<TFuels*>(N.BaseData());
        });
        return found;
    }
    TPriorityPeriods* MarketNamed(const QString& Name)
    {
        TPriorityPeriods* found = nullptr;
        ForEachNodePreOrder(*Alt().SubDataById(690), [&](TKVSubData& N) {
            if (N.BaseData() && N.BaseData()->GetDataName() == Name) found = dynamic_cast<TPriorityPeriods*>(N.BaseData());
        });
        return found;
    }
    // The first spot market in pre-order; the check on found keeps later ones from replacing it. A
    // node without data gives a null cast and is passed over.
    TPriorityPeriods* Spot()
    {
        TPriorityPeriods* found = nullptr;
        ForEachNodePreOrder(*Alt().SubDataById(690), [&](TKVSubData& N) {
            auto* p = dynamic_cast<TPriorityPeriods*>(N.BaseData());
            if (p && IsSpotMarket(p->MarketType()) && !found) found = p;
        });
        return found;
    }
    // An unknown id or a missing calculation gives an empty string, the same text the grid shows
    // for a market without a series.
    static QString SeriesNameOf(uint32_t Id)
    {
        TExtCondCalc* ext = GetExtCondCalc();
        TExtCondWeather* w = ext ? ext->GetWeatherUID(Id) : nullptr;
        return w ? w->GetDataName() : QString();
    }
    // Writes the project to a file, closes it and loads the same file. Pointers to items and grids
    // taken before the call belong to the closed project, so callers must find them again by name
    // or through Open.
    void SaveCloseReopen()
    {
        FChoose = FDir + "/grids.kxpx";
        ASSERT_TRUE(FForm->SaveProject(true));
        ASSERT_TRUE(FForm->CloseBtnClick());
        ASSERT_TRUE(FForm->LoadProject(FChoose, false));
        // The reloaded project is a different object and has to be made current, as SetUp did with
        // the built one.
        SetCurrentKVMain(&Alt());
    }

    TFormatSettings FSavedFormat;
    // These three point into the project built by SetUp and are not deleted here. They may be used
    // only until SaveCloseReopen.
    TFuels* Wood = nullptr;
    TPriorityPeriods* Up = nullptr;
    TExtCondWeather* Prices = nullptr;
};

// Follows one resource from an energy unit to a user unit, through Apply, a save and a reload, and
// back to an energy unit, checking at each stage which cells are filled and what the item holds.
TEST_F(ResourceMarketGrids, TheResourcesGridFillsTheCellsAUnitChoiceDecidesAndStoresThem)
{
    auto* g = Open<TKXDataOverviewFuelsForm>(400);
    ASSERT_NE(g, nullptr) << "the resources' entry opens its own grid";
    // Copied now, because the name is still needed after the reload, when Wood can no longer be
    // asked for it.
    const QString name = Wood->GetDataName();
    // An energy unit: the user-unit and calorific-value cells are blank and read-only.
    EXPECT_NE(Value(g, name, g->colUnit).toString(), "Other");
    // All six cells must be read-only, but only the first four must be blank: the report and graph
    // units may show a text while the resource is in an energy unit.
    for (int c : {g->colUserUnit, g->colUseHeatValue, g->colHeatValue, g->colHeatValueUnit, g->colReportUnit,
                  g->colGraphAndExportUnit}) {
        EXPECT_FALSE(Editable(g, name, c)) << c;
        EXPECT_TRUE(Shown(g, name, c).isEmpty() || c == g->colReportUnit || c == g->colGraphAndExportUnit) << c;
    }
    EXPECT_EQ(Editor(g, name, g->colUnit)->Items.value(0), "Other");

    // "Other", then the user's unit and the calorific-value switch.
    Edit(g, name, g->colUnit, QStringLiteral("Other"));
    EXPECT_EQ(Value(g, name, g->colUseHeatValue).toBool(), false) << "an empty switch becomes false";
    EXPECT_TRUE(Editable(g, name, g->colUserUnit));
    Edit(g, name, g->colUserUnit, QStringLiteral("t"));
    // Typing the user unit also fills the report and graph units with the same text.
    EXPECT_EQ(Value(g, name, g->colReportUnit).toString(), "t");
    EXPECT_EQ(Value(g, name, g->colGraphAndExportUnit).toString(), "t");
    Edit(g, name, g->colUseHeatValue, true);
    // Ticking the switch fills in a value of 1 and a unit, so the row is complete before the user
    // types anything more.
    EXPECT_DOUBLE_EQ(Value(g, name, g->colHeatValue).toDouble(), 1.0);
    EXPECT_EQ(Value(g, name, g->colHeatValueUnit).toString(), EnergyUnitTexts().value(1))
        << "the second energy unit of the shared list";
    EXPECT_FALSE(g->UnitDefaultValue().isEmpty());
    EXPECT_TRUE(Editable(g, name, g->colHeatValue));
    EXPECT_EQ(Shown(g, name, g->colHeatValue), "1.0000");
    Edit(g, name, g->colHeatValue, 3.5);
    Edit(g, name, g->colRestrictedTransmission, true);
    {
        // The heat-value columns draw plainly: a changed cell keeps its plain background (no
        // changed-cell band, no frame) and the header section is one filled block.
        TKXOverviewTreeList* list = g->Grid();
        // The cell must be inside the viewport, since visualRect is used below as a position in
        // the grabbed image; events are then processed so the scrolled state is what gets drawn.
        list->scrollTo(list->Model()->IndexOf(Row(g, name), g->colHeatValue));
        QCoreApplication::processEvents();
        const QRect cell = list->visualRect(list->Model()->IndexOf(Row(g, name), g->colHeatValue));
        ASSERT_TRUE(cell.isValid());
        const QImage shot = list->viewport()->grab().toImage();
        EXPECT_EQ(QColor(shot.pixel(cell.left() + 1, cell.center().y())), list->Colors().ContentEven);
        EXPECT_NE(QColor(shot.pixel(cell.left() + 1, cell.center().y())), list->Colors().Highlight);
        QHeaderView* h = list->header();
        const int x = h->sectionViewportPosition(g->colHeatValue);
        const QImage head = h->viewport()->grab().toImage();
        // Two opposite corners are sampled, just inside the edges. For a section at 100 that is 80
        // wide these are x 101 near the top and x 178 near the bottom; a frame or a second colour
        // there would differ from the band colour.
        EXPECT_EQ(QColor(head.pixel(x + 1, 1)), list->Colors().ContentOddOtherBand);
        EXPECT_EQ(QColor(head.pixel(x + h->sectionSize(g->colHeatValue) - 2, h->height() - 2)),
                  list->Colors().ContentOddOtherBand);
    }
    // A switch to a user unit tells that the users of the resource may change units.
    const QString told = Answered("OK", [&] { g->ApplyChanges(); });
    EXPECT_TRUE(told.contains("has been changed unit definition type")) << told.toStdString();
    // An empty set of changed cells shows that Apply accepted the row; a refused row keeps its
    // edits, as the next test checks.
    EXPECT_EQ(g->ChangedCells().Count(), 0);
    EXPECT_TRUE(Wood->UseUserUnit());
    EXPECT_EQ(Wood->GetUnitName(), "t");
    EXPECT_TRUE(Wood->GetHeatValueChecked());
    EXPECT_FLOAT_EQ(Wood->GetThermalValue(), 3.5f);
    // The item's unit text is converted to its abbreviation first, since the grid's list holds
    // abbreviations.
    EXPECT_EQ(GetConvAbbrev(*kAloDM().UnitItem("cboEnergyRep"), Wood->euHeatUnitStr()), EnergyUnitTexts().value(1));
    EXPECT_TRUE(Wood->RestrictedTransmission());
    EXPECT_EQ(Shown(g, name, g->colHeatValue), "3.5000");

    // Saved with the project and read back.
    SaveCloseReopen();
    TFuels* wood = FuelNamed(name);
    ASSERT_NE(wood, nullptr);
    EXPECT_TRUE(wood->UseUserUnit());
    EXPECT_EQ(wood->GetUnitName(), "t");
    EXPECT_FLOAT_EQ(wood->GetThermalValue(), 3.5f);
    EXPECT_TRUE(wood->RestrictedTransmission());
    // The grid opened earlier belonged to the closed project, so it is opened anew.
    g = Open<TKXDataOverviewFuelsForm>(400);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(Value(g, name, g->colUnit).toString(), "Other");
    EXPECT_EQ(Value(g, name, g->colUserUnit).toString(), "t");

    // Back to an energy unit: the user-unit cells empty, the unit in reports and graphs.
    const QString mwh = EnergyUnitTexts().value(0);
    Edit(g, name, g->colUnit, mwh);
    EXPECT_TRUE(OverviewValueIsEmpty(Value(g, name, g->colUserUnit)));
    EXPECT_TRUE(OverviewValueIsEmpty(Value(g, name, g->colHeatValue)));
    EXPECT_EQ(Value(g, name, g->colReportUnit).toString(), mwh);
    // Changing the unit definition back is confirmed with OK too; the wording is not checked this
    // time.
    Answered("OK", [&] { g->ApplyChanges(); });
    wood = FuelNamed(name);
    EXPECT_FALSE(wood->UseUserUnit());
    EXPECT_EQ(GetConvAbbrev(*kAloDM().UnitItem("cboEnergyRep"), wood->GeteuFuelEnergyStr()), mwh);
}

// Apply must check the row before it writes, so one wrong cell leaves the whole item as it was.
// The second half checks that Delete depends on which resource is current.
TEST_F(ResourceMarketGrids, ARefusedResourceRowStoresNothingAndTheStandardCarriersCannotBeDeleted)
{
    auto* g = Open<TKXDataOverviewFuelsForm>(400);
    ASSERT_NE(g, nullptr);
    const QString name = Wood->GetDataName();
    TFuels before;
    // Copied before the first edit, so the item can be compared with its original values after the
    // refused Apply.
    before.Assign(*Wood);
    // Two mistakes in one row: "Other" without a unit name, and a calorific value of 0. The single
    // message must name both.
    Edit(g, name, g->colUnit, QStringLiteral("Other"));
    Edit(g, name, g->colUseHeatValue, true);
    Edit(g, name, g->colHeatValue, 0.0);
    const QString said = Answered("OK", [&] { g->ApplyChanges(); });
    EXPECT_TRUE(said.contains("Please enter the name of the unit")) << said.toStdString();
    EXPECT_TRUE(said.contains("greater than 0")) << said.toStdString();
    EXPECT_GT(g->ChangedCells().Count(), 0) << "the edits wait";
    EXPECT_EQ(Wood->UseUserUnit(), before.UseUserUnit());
    EXPECT_EQ(Wood->GetUnitName(), before.GetUnitName());
    // Revert shows the item again.
    Answered("Yes", [&] { g->RevertChanges(); });
    EXPECT_EQ(g->ChangedCells().Count(), 0);
    EXPECT_NE(Value(g, name, g->colUnit).toString(), "Other");

    // Heat is a standard energy type: no Delete for it.
    QToolButton* del = nullptr;
    for (QToolButton* b : g->SelectedButtons())
        if (b->text() == "Delete") del = b;
    ASSERT_NE(del, nullptr);
    // Heat is found by its fixed id, and its name then leads to its row in the grid.
    TKVBaseData* heat = nullptr;
    ForEachNodePreOrder(*Alt().SubDataById(400), [&](TKVSubData& N) {
        if (N.BaseData() && N.BaseData()->UniqueID() == kHeatFuelID) heat = N.BaseData();
    });
    ASSERT_NE(heat, nullptr);
    Focus(g, heat->GetDataName());
    EXPECT_FALSE(del->isEnabled());
    Focus(g, name);
    EXPECT_TRUE(del->isEnabled());
}

// Formulas are stored with a tab where the decimal mark stands, whatever the locale. Under a comma
// locale the stored "0\t2" is shown as "0,2", and a typed "0,35" is stored as "0\t35".
TEST_F(ResourceMarketGrids, TheMarketsGridShowsEachKindAndStoresFormulasWithTheStoredDecimalMark)
{
    TPriorityPeriods* spot = Spot();
    ASSERT_NE(spot, nullptr);
    // The spot market is prepared before the grid opens: CO2 factors switched on so their column
    // is shown, and an import limit of "5" that the refused edit further down must leave in place.
    spot->SetShowCO2Factor(true);
    spot->SetCO2ImportFactorEx("0\t2");
    spot->SetIsMarketRestrictionsPresent(true);
    spot->SetMaxImportCapacityEX("5");
    spot->SetpuMaxImportCapacityAsStr("MW");
    spot->SetpuMaxExportCapacityAsStr("MW");
    TFormatSettings comma = FormatSettings();
    comma.DecimalSeparator = QLatin1Char(',');
    // The thousands mark changes as well, so that it does not coincide with the new decimal comma.
    comma.ThousandSeparator = QLatin1Char('.');
    SetFormatSettings(comma);
    auto* g = Open<TKXDataOverviewElecMarketForm>(690);
    ASSERT_NE(g, nullptr) << "the markets' entry opens its own grid";
    const QString s = spot->GetDataName();
    EXPECT_EQ(Shown(g, s, g->colType), "Day ahead");
    EXPECT_EQ(Shown(g, s, g->colSettlementPrices), SeriesNameOf(spot->ExternID()));
    EXPECT_TRUE(Editable(g, s, g->colSettlementPrices));
    EXPECT_EQ(Shown(g, s, g->colCO2Import), "0,2");
    EXPECT_FALSE(g->Grid()->isColumnHidden(g->colCO2Import)) << "a row with CO2 factors shows them";
    // A regulation market: no type, no series, blank read-only cells.
    EXPECT_EQ(Shown(g, "Up", g->colType), "");
    EXPECT_EQ(Shown(g, "Up", g->colSettlementPrices), "");
    EXPECT_FALSE(Editable(g, "Up", g->colSettlementPrices));
    EXPECT_FALSE(Editable(g, "Up", g->colPlanningPrices));
    EXPECT_FALSE(Editable(g, "Up", g->colCO2Import)) << "no CO2 factors on it";

    Edit(g, s, g->colCO2Import, QStringLiteral("0,35"));
    Edit(g, s, g->colSettlementPrices, Prices->GetDataName());
    g->ApplyChanges();
    EXPECT_EQ(spot->CO2ImportFactorEx(), "0\t35") << "a tab in place of the local mark";
    EXPECT_EQ(spot->ExternID(), Prices->UniqueID());

    // A formula the market context cannot compile: Apply refuses and stores nothing.
    Edit(g, s, g->colMaxImport, QStringLiteral("3+*nosuchsymbol"));
    const QString said = Answered("OK", [&] { g->ApplyChanges(); });
    EXPECT_TRUE(said.contains("Max import")) << said.toStdString();
    EXPECT_EQ(spot->MaxImportCapacityEX(), "5");
    // Drops the refused formula, which would otherwise still be waiting and block the next Apply.
    Answered("Yes", [&] { g->RevertChanges(); });

    // Another resource without the row's power unit: both limit units become its own.
    TFuels* wood = Wood;
    wood->SetUseUserUnit(true);
    wood->SetUnitName("t");
    wood->SetHeatValueChecked(false);  // the power units of a plain user unit: "t/h" only
    // The resource was changed directly in the project, so the grid has to read its data again
    // before the resource is chosen in it.
    g->RefreshData(nullptr);
    // Both limits are in MW, which a resource counted in "t" does not offer, so they become "t/h";
    // the CO2 unit follows the resource as well and becomes "/t".
    Edit(g, s, g->colEnergyType, wood->GetDataName());
    EXPECT_EQ(Value(g, s, g->colMaxImportUnit).toString(), wood->PowerUnitStr());
    EXPECT_EQ(Value(g, s, g->colMaxExportUnit).toString(), wood->PowerUnitStr());
    EXPECT_EQ(Value(g, s, g->colCO2PerUnit).toString(), "/" + wood->GetUnitName());
    g->ApplyChanges();
    EXPECT_EQ(spot->FuelId(), wood->UniqueID());
    EXPECT_EQ(spot->puMaxImportCapacityAsStr(), wood->PowerUnitStr());

    SaveCloseReopen();
    TPriorityPeriods* again = MarketNamed(s);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->CO2ImportFactorEx(), "0\t35");
    // Compared with the literal text, as wood belongs to the project that was closed.
    EXPECT_EQ(again->puMaxImportCapacityAsStr(), "t/h");
}

// Covers the add buttons through their dialogs: a market that is made and then cancelled in its
// editor, a cancelled choice of resource, and the resource each button offers first.
TEST_F(ResourceMarketGrids, TheAddButtonsAddAMarketOfTheirKindForTheChosenResource)
{
    auto* g = Open<TKXDataOverviewElecMarketForm>(690);
    ASSERT_NE(g, nullptr);
    QStringList captions;
    QToolButton* dayAhead = nullptr;
    for (QToolButton* b : g->OwnRibbonButtons()) {
        captions << b->text();
        if (b->text() == "Day ahead") dayAhead = b;
    }
    EXPECT_TRUE(captions.contains("Fixed tariff")) << captions.join(',').toStdString();
    EXPECT_TRUE(captions.contains("Resource market"));
    ASSERT_NE(dayAhead, nullptr);
    // Serves as the count to return to and as the index of the new market: with 3 markets before,
    // the new one is item 3 while the count is 4.
    const int32_t before = Alt().SubDataById(690)->SubData().Count();
    // The resource dialog, then the new market in its editor: what the editor shows is
    // the new market of the kind; Cancel there takes it away again.
    QString prompt;
    // The count, type and name start with values the checks below reject, so these checks fail if
    // the second dialog never opens.
    int32_t whileOpen = 0;
    TMarketType type = mtNone;
    TMainMarketType mainType = mmtWholesale;
    uint32_t fuel = 0;
    QString name;
    // One handler for each dialog, in the order they open. They are set up before the click, which
    // does not return until both dialogs are closed.
    test::DriveModals({[&](QWidget* w) {
                           prompt = ModalText(w);
                           auto* c = w->findChild<QComboBox*>("Items");
                           ASSERT_NE(c, nullptr);
                           c->setCurrentIndex(c->findText(Wood->GetDataName()));
                           test::ClickButton(w, "OK");
                       },
                       [&](QWidget* w) {
                           // The new market is read while its editor is still open, because Cancel
                           // removes it from the project; its values are copied out for the checks
                           // after the click.
                           TKVSubData* markets = Alt().SubDataById(690);
                           whileOpen = markets->SubData().Count();
                           if (auto* made = dynamic_cast<TPriorityPeriods*>(markets->SubData().Items(before).BaseData())) {
                               type = made->MarketType();
                               mainType = made->MainMarketType();
                               fuel = made->FuelId();
                               name = made->GetDataName();
                           }
                           test::ClickButton(w, "Cancel");
                       }});
    dayAhead->click();
    EXPECT_EQ(prompt, "Please select a resource:");
    EXPECT_EQ(whileOpen, before + 1);
    EXPECT_EQ(type, mtSpotMarketAuto);
    EXPECT_EQ(mainType, mmtWholesale);
    EXPECT_EQ(fuel, Wood->UniqueID());
    EXPECT_TRUE(name.endsWith("Day ahead market")) << name.toStdString();
    EXPECT_EQ(Alt().SubDataById(690)->SubData().Count(), before);

    // The resource dialog cancelled: nothing is added.
    test::DriveModal([](QWidget* w) { test::ClickButton(w, "Cancel"); });
    dayAhead->click();
    EXPECT_EQ(Alt().SubDataById(690)->SubData().Count(), before);

    // "Day ahead" offers electricity first, "Resource market" the project's fuel (not the
    // first carrier of the list, heat).
    for (const QString& button : {QStringLiteral("Day ahead"), QStringLiteral("Resource market")}) {
        QString offered;
        // Reads the preselected resource and cancels, so neither round adds a market.
        test::DriveModal([&](QWidget* w) {
            if (auto* c = w->findChild<QComboBox*>("Items")) offered = c->currentText();
            test::ClickButton(w, "Cancel");
        });
        for (QToolButton* b : g->OwnRibbonButtons())
            if (b->text() == button) b->click();
        if (button == "Day ahead") {
            EXPECT_EQ(offered, "Electricity");
        } else {
            // The name is turned back into an id: 0 would mean no such resource, and a built-in id
            // would mean a standard carrier was offered in place of the project's own fuel.
            const uint32_t id = GetFuelDataCalc()->DataNameToUid(offered);
            EXPECT_TRUE(id != 0 && !IsBuiltInFuelID(id)) << offered.toStdString();
        }
    }
    EXPECT_EQ(Alt().SubDataById(690)->SubData().Count(), before);
}

// Uses the market editor directly, without the grid. The same form is loaded with one market after
// another, and the carpets it opens are counted and inspected through the hook.
TEST_F(ResourceMarketGrids, TheMarketEditorShowsCarpetsByKindAndExplainsTheImportExportBan)
{
    TPriorityPeriods* spot = Spot();
    ASSERT_NE(spot, nullptr);
    auto* prio = dynamic_cast<TPrio*>(GetOrCreateDataForm(Alt(), "TPrio"));
    ASSERT_NE(prio, nullptr);
    // Points the form at the market's node and then loads it; the order matters because GetData
    // reads from that node. It is called again after the market's data changes, so the form does
    // not work on what it loaded before.
    auto show = [&](TPriorityPeriods* Market) {
        prio->FKVSubData = Alt().GetSubData(Market);
        prio->GetData();
    };
    int shown = 0;
    QString unit;
    size_t steps = 0;
    // Called with the carpet's window, from which it takes the unit and the number of values. The
    // driver that closes the window is set up here, so it is ready only when a carpet really opens
    // and cannot catch the error message tested below.
    OnInvestigatorShown() = [&](TTimeSeriesInvestigatorForm& inv) {
        ++shown;
        unit = inv.Unit;
        steps = size_t(inv.Values.Count());
        test::DriveModal([](QWidget* W) { static_cast<QDialog*>(W)->reject(); });
    };
    // A day-ahead market: the settlement prices of every calculation year.
    show(spot);
    prio->ShowAsCarpet();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(unit.endsWith("/MWh")) << unit.toStdString();
    EXPECT_GT(steps, 0u);
    // Without a settlement series: the message and no carpet.
    spot->SetExternID(0);
    show(spot);
    const QString said = Answered("OK", [&] { prio->ShowAsCarpet(); });
    EXPECT_EQ(said, "Not possible due to error in data");
    // Still 1: the message came in place of a second carpet.
    EXPECT_EQ(shown, 1);
    // A fixed-tariff market: the tariff element of every step.
    TPriorityPeriods* fixed = dynamic_cast<TPriorityPeriods*>(AddMarket(Alt(), *Alt().SubDataById(690), amFixedTariff, 0));
    ASSERT_NE(fixed, nullptr);
    show(fixed);
    prio->ShowAsCarpet();
    EXPECT_EQ(shown, 2);
    EXPECT_GT(steps, 0u);

    // The information image opens a bubble headed by the check box's caption.
    ASSERT_NE(prio->btInfoPreventSimul, nullptr);
    prio->btInfoPreventSimul->click();
    // The bubble is made as a child of the button that was clicked, which is how it is found here.
    auto* bubble = prio->btInfoPreventSimul->findChild<TToolTipPopup*>();
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->Header->text(), prio->cbPreventSimultaneousOperation->text());
    EXPECT_TRUE(bubble->Body->text().startsWith("By default, the MILP solver")) << bubble->Body->text().toStdString();
    EXPECT_EQ(bubble->Body->text().count("\n\n"), 3) << "four paragraphs";
    bubble->hide();
}

}  // namespace
}  // namespace kx
