// The resource and market editors in the started program: a resource in a user unit and
// a market of every kind are entered in their windows, stored, saved with the project
// and reopened equal; the category windows add and load items (a file of another kind
// is refused); refused entries and refused closes change nothing; the payments of a
// day-ahead market are found by its whole name.
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/ui/KVBaseForm.h"
#include "document/ui/KVMainDataForms.h"
#include "economy/EconomyData.h"
#include "editors/ui/FuelBase.h"
#include "editors/ui/FuelsForm.h"
#include "examples/DistrictHeatingPlant.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "sites/StrategyData.h"
#include "strategy/ui/MarketBaseForm.h"
#include "strategy/ui/Prio.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "timeseries/ui/CycleGeneratorFrm.h"

#include <QtCore/QFileInfo>
#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

namespace kx {
namespace {

// Works through the windows as a user does: Open() clicks an item's node and hands out its editor,
// the test fills in the controls, and Leave() clicks another node, which makes the editor store.
// Results are read from the data item and, after SaveCloseReopen(), from a newly loaded one. A
// failed ASSERT inside a helper ends that helper and not the test.
class ResourceMarketEditors : public MainWindowFiles {
protected:
    void SetUp() override
    {
        MainWindowFiles::SetUp();
        TKVMain& alt = *KVMainList().Items(0);
        examples::BuildDistrictHeatingPlant(alt, {});
        SetCurrentKVMain(&alt);
        // The single-item files' dialogs answer from FChoose as the project's do.
        auto choose = [this](const QString&, const QString&, const QString&, QString& File) {
            // FChoose stands for the user's choice, and an empty one for a cancelled dialog. The
            // same function answers opening and saving, so a test sets FChoose before either.
            File = FChoose;
            return !FChoose.isEmpty();
        };
        BaseFormHooks().OpenFileName = choose;
        BaseFormHooks().SaveFileName = choose;
    }
    void TearDown() override
    {
        // The hooks hold a lambda that captures this fixture, so they are emptied before the
        // fixture goes away.
        BaseFormHooks().OpenFileName = {};
        BaseFormHooks().SaveFileName = {};
        MainWindowFiles::TearDown();
    }
    // Looked up on each call and not kept, because closing and reopening the project replaces the
    // alternative.
    TKVMain& Alt() { return *KVMainList().Items(0); }
    TKXDataMainForm* View()
    {
        auto* dm = dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(&Alt()));
        EXPECT_NE(dm, nullptr);
        // Updated on each request, so that nodes a test has added through the document are in the
        // tree before it is used.
        if (dm) dm->UpdateDataTree();
        return dm;
    }
    void Click(TKVSubData* Node)
    {
        ASSERT_NE(Node, nullptr);
        TKXDataMainForm* dm = View();
        ASSERT_NE(dm, nullptr);
        // The model has to know the node before it can give its index; without this a node just
        // added could come back as an invalid index.
        dm->DataTreeModel()->Sync();
        const QModelIndex i = dm->DataTreeModel()->IndexOf(Node);
        ASSERT_TRUE(i.isValid());
        // Selecting the row does not stand in for the click, so the click handler is called
        // afterwards. It works on the selected node, hence the order.
        dm->DataTree()->setCurrentIndex(i);
        dm->TreeView1Click();
    }
    template <class TForm>
    TForm* Open(TKVBaseData* Item)
    {
        // The click also leaves the editor that was open before, which stores or refuses its entry
        // at this point. The result is null when the window now active is of another type than the
        // one asked for.
        Click(Alt().GetSubData(Item));
        auto* form = dynamic_cast<TForm*>(ActiveDataForm(Alt()));
        EXPECT_NE(form, nullptr);
        return form;
    }
    // Another node: the open editor stores its entry.
    void Leave() { Click(Alt().SubDataById(350)); }
    TKVSubData& Fuels() { return *Alt().SubDataById(400); }
    TKVSubData& Markets() { return *Alt().SubDataById(690); }
    TFuels* NewFuel(const QString& Name)
    {
        // The data class and its window are named as strings, and the window named here has to be
        // the type that Open() is later asked for.
        auto* f = dynamic_cast<TFuels*>(Alt().NewData(&Fuels(), 0, true, QString(), Name,
                                                      QStringLiteral("TFuels"), QStringLiteral("TFuelsForm")));
        EXPECT_NE(f, nullptr);
        return f;
    }
    TPriorityPeriods* NewMarket(TAddMarketCommand Command, uint32_t FuelId = 0)
    {
        auto* m = dynamic_cast<TPriorityPeriods*>(AddMarket(Alt(), Markets(), Command, FuelId));
        EXPECT_NE(m, nullptr);
        return m;
    }
    template <class T>
    T* ByName(TKVSubData& Category, const QString& Name)
    {
        T* found = nullptr;
        // Goes through the whole category without stopping, so with equal names the last one in
        // the order of the tree is returned. If that one is of another type than T, the result is
        // null.
        ForEachNodePreOrder(Category, [&](TKVSubData& N) {
            if (N.BaseData() && N.BaseData()->GetDataName() == Name) found = dynamic_cast<T*>(N.BaseData());
        });
        return found;
    }
    void SaveCloseReopen()
    {
        FChoose = FDir + "/editors.kxpx";
        ASSERT_TRUE(FForm->SaveProject(true));
        // From the close on, pointers to items of the old project must not be used. Tests keep
        // copies made with Assign() and find the items again by name.
        ASSERT_TRUE(FForm->CloseBtnClick());
        ASSERT_TRUE(FForm->LoadProject(FChoose, false));
        // The loaded project has an alternative of its own, which has to be made the current one
        // again.
        SetCurrentKVMain(&Alt());
    }
    uint32_t SeriesId(const QString& Symbol)
    {
        TExtCondCalc& ext = *GetExtCondCalc();
        // Gives the id of the first series with this symbol, or 0 if there is none; callers that
        // need a series check for 0 before they use it.
        for (int32_t i = 0; i < ext.GetWeatherCount(); ++i)
            if (ext.GetWeather(i)->Symbol() == Symbol) return ext.GetWeather(i)->UniqueID();
        return 0;
    }
    static void Pick(QComboBox* C, const QString& Text)
    {
        // findText() gives -1 for a missing entry, and setting that index would silently clear the
        // selection, so the test stops here and names the text.
        const int at = C->findText(Text);
        ASSERT_GE(at, 0) << Text.toStdString();
        C->setCurrentIndex(at);
    }
    static void PickId(QComboBox* C, uint32_t Id)
    {
        // Picks by the id stored with the entry and not by its caption. Id 0 is a valid choice
        // too, the entry without a time series.
        const int at = C->findData(Id);
        ASSERT_GE(at, 0) << Id;
        C->setCurrentIndex(at);
    }
    static void SetMarketModule(bool On) { GetProjectIDCalc()->GetData()->SetMarketModuleSelected(On); }
};

void ExpectSameUnits(const TFuels& F, const TFuels& G)
{
    EXPECT_EQ(F.UseUserUnit(), G.UseUserUnit());
    EXPECT_EQ(F.GetUnitName(), G.GetUnitName());
    EXPECT_EQ(F.GetHeatValueChecked(), G.GetHeatValueChecked());
    EXPECT_FLOAT_EQ(F.GetThermalValue(), G.GetThermalValue());
    EXPECT_EQ(F.euHeatUnitStr(), G.euHeatUnitStr());
    EXPECT_EQ(F.GeteuFuelEnergyStr(), G.GeteuFuelEnergyStr());
    EXPECT_EQ(F.GetGraphUnitStr(), G.GetGraphUnitStr());
    EXPECT_EQ(F.GeteuReportUnitStr(), G.GeteuReportUnitStr());
    EXPECT_EQ(F.RestrictedTransmission(), G.RestrictedTransmission());
    // An assertion and not an expectation, because the loop below reads both lists up to the first
    // one's count and must not run past the end of the second.
    ASSERT_EQ(F.MoreUnits().Count(), G.MoreUnits().Count());
    for (int32_t i = 0; i < F.MoreUnits().Count(); ++i) {
        EXPECT_EQ(F.MoreUnits().GetItems(i).NameStr, G.MoreUnits().GetItems(i).NameStr);
        EXPECT_DOUBLE_EQ(F.MoreUnits().GetItems(i).Value, G.MoreUnits().GetItems(i).Value);
    }
}

TEST_F(ResourceMarketEditors, AResourceInAUserUnitIsStoredAndReopenedEqual)
{
    TFuels* wood = NewFuel(QStringLiteral("Wood chips"));
    ASSERT_NE(wood, nullptr);
    auto* form = Open<TFuelsForm>(wood);
    ASSERT_NE(form, nullptr);
    Pick(form->cbUnitStr, QStringLiteral("Other"));
    // isVisibleTo() tells whether the field would be seen if the form were shown, so the check
    // does not depend on the window being on the screen.
    EXPECT_TRUE(form->teUserUnit->isVisibleTo(form));
    form->teUserUnit->setText(QStringLiteral("t"));
    form->chbCalorieValue->setChecked(true);
    form->ovcHeatValue->setValue(3.25);
    Pick(form->cbHeatUnit, QStringLiteral("MWh"));
    // Put together from three controls: the value 3.25, the heat unit MWh and the user's own unit
    // t.
    EXPECT_EQ(form->teHeatValWUnit->text(), QStringLiteral("3.25 MWh/t"));
    form->chbMoreUnits->setChecked(true);
    form->imPlusButton->click();
    ASSERT_EQ(form->tlMoreUnits->rowCount(), 1);
    // A new row starts with a placeholder name, and its third column is made from that name and
    // the user unit, "New Unit/t".
    EXPECT_EQ(form->tlMoreUnits->item(0, 0)->text(), QStringLiteral("New Unit"));
    EXPECT_EQ(form->tlMoreUnits->item(0, 2)->text(), QStringLiteral("New Unit/t"));
    form->tlMoreUnits->item(0, 0)->setText(QStringLiteral("m3"));
    form->tlMoreUnits->item(0, 1)->setText(QStringLiteral("4"));
    form->AddMoreUnitRow(QStringLiteral("t"), 1);  // named like the unit: listed once
    form->tlMoreUnits->item(1, 0)->setText(QStringLiteral("kg"));
    form->tlMoreUnits->item(1, 1)->setText(QStringLiteral("1000"));
    Pick(form->cbEUForReport, QStringLiteral("GJ"));
    // The further units are set, and the report unit chosen, before this count: t, the two rows m3
    // and kg, and GJ make four. The row added as "t" was renamed to kg, so it counts as kg.
    EXPECT_EQ(form->cbGraphUnit->count(), 4) << "t, m3, kg and the report unit";
    Pick(form->cbGraphUnit, QStringLiteral("m3"));
    form->cbxRestrictedTransmission->setChecked(true);
    // Switching to a user unit tells that the users of the resource may change units.
    QString told;
    // Has to be waiting before Leave(), since the message is modal and holds the call up until it
    // is answered.
    test::DriveModal([&](QWidget* w) {
        told = ModalText(w);
        test::ClickButton(w, QStringLiteral("OK"));
    });
    Leave();
    EXPECT_TRUE(told.contains(QStringLiteral("Wood chips has been changed unit definition type"))) << told.toStdString();

    EXPECT_TRUE(wood->UseUserUnit());
    EXPECT_EQ(wood->GetUnitName(), QStringLiteral("t"));
    EXPECT_TRUE(wood->GetHeatValueChecked());
    EXPECT_FLOAT_EQ(wood->GetThermalValue(), 3.25f);
    EXPECT_EQ(wood->euHeatUnitStr(), QStringLiteral("MWh"));
    EXPECT_EQ(wood->GeteuReportUnitStr(), QStringLiteral("GJ"));
    EXPECT_EQ(wood->GetGraphUnitStr(), QStringLiteral("m3"));
    EXPECT_TRUE(wood->RestrictedTransmission());
    ASSERT_EQ(wood->MoreUnits().Count(), 2);
    EXPECT_EQ(wood->MoreUnits().GetItems(0).NameStr, QStringLiteral("m3"));
    EXPECT_DOUBLE_EQ(wood->MoreUnits().GetItems(0).Value, 4);
    EXPECT_DOUBLE_EQ(wood->MoreUnits().GetItems(1).Value, 1000);
    // A copy of the values, because the item itself goes with the project when it is closed.
    TFuels kept;
    kept.Assign(*wood);

    SaveCloseReopen();
    TFuels* again = ByName<TFuels>(Fuels(), QStringLiteral("Wood chips"));
    ASSERT_NE(again, nullptr);
    // The saved file has to bring back the units, the heat value and the further units in the same
    // order.
    ExpectSameUnits(*again, kept);
    // The window shows it as it was left, and one row per further unit after a resource
    // with more rows.
    auto* shown = Open<TFuelsForm>(again);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->cbUnitStr->currentText(), QStringLiteral("Other"));
    EXPECT_EQ(shown->teUserUnit->text(), QStringLiteral("t"));
    // Two rows and not three or four: the table is filled anew when the item is shown.
    EXPECT_EQ(shown->tlMoreUnits->rowCount(), 2);
    EXPECT_EQ(shown->cbGraphUnit->currentText(), QStringLiteral("m3"));
    // Leaving unchanged stores the same.
    Leave();
    ExpectSameUnits(*again, kept);

    // An energy unit: no user unit, thermal value 1, the report unit from the settings;
    // an unchecked "More Units" stores none.
    shown = Open<TFuelsForm>(again);
    Pick(shown->cbUnitStr, QStringLiteral("GJ"));
    EXPECT_FALSE(shown->teUserUnit->isVisibleTo(shown));
    shown->chbMoreUnits->setChecked(false);
    // Going back from the user unit to an energy unit is a change of the definition type as well,
    // so the same kind of message has to be answered.
    test::DriveModal([](QWidget* w) { test::ClickButton(w, QStringLiteral("OK")); });
    Leave();
    EXPECT_FALSE(again->UseUserUnit());
    EXPECT_EQ(again->GeteuFuelEnergyStr(), QStringLiteral("GJ"));
    // Set to 3.25 before; an amount given in an energy unit is already the energy, so the factor
    // has to return to 1.
    EXPECT_FLOAT_EQ(again->GetThermalValue(), 1.0f);
    EXPECT_EQ(again->MoreUnits().Count(), 0);
    EXPECT_EQ(again->GeteuReportUnitStr(), QStringLiteral("GJ")) << "an energy unit reports in itself";
}

TEST_F(ResourceMarketEditors, ARefusedResourceEntryIsReportedAndStoresNothing)
{
    TFuels* oil = NewFuel(QStringLiteral("Oil"));
    ASSERT_NE(oil, nullptr);
    TFuels before;
    // The state before the entry, to be compared with the item once the entry has been refused.
    before.Assign(*oil);
    auto* form = Open<TFuelsForm>(oil);
    ASSERT_NE(form, nullptr);
    Pick(form->cbUnitStr, QStringLiteral("Other"));
    form->teUserUnit->setText(QStringLiteral("l"));
    form->cbxRestrictedTransmission->setChecked(true);
    form->chbMoreUnits->setChecked(true);
    form->AddMoreUnitRow(QStringLiteral("bbl"), 0.0063);
    // Differs from the row above in upper and lower case only, which must count as the same name.
    // The unit, the restriction and the first row are valid entries that come before this fault.
    form->AddMoreUnitRow(QStringLiteral("BBL"), 1);
    QString refused;
    test::DriveModal([&](QWidget* w) {
        refused = ModalText(w);
        test::ClickButton(w, QStringLiteral("OK"));
    });
    // The check by itself reports the fault and refuses; leaving the node afterwards meets the
    // same fault a second time, which is why a dialog is driven for each.
    EXPECT_FALSE(form->CheckDataBeforeClose());
    EXPECT_TRUE(refused.contains(QStringLiteral("\"BBL\" is used twice"))) << refused.toStdString();
    QString said;
    test::DriveModal([&](QWidget* w) {
        said = ModalText(w);
        test::ClickButton(w, QStringLiteral("OK"));
    });
    Leave();
    EXPECT_TRUE(said.contains(QStringLiteral("used twice"))) << said.toStdString();
    // Nothing of the entry reached the item, not even the steps before the fault.
    ExpectSameUnits(*oil, before);
}

TEST_F(ResourceMarketEditors, TheResourcesCategoryAddsWithTheMarketQuestionAndLoadsOnlyResources)
{
    Click(&Fuels());
    auto* category = dynamic_cast<TFuelBase*>(DataTreeMenuForm());
    ASSERT_NE(category, nullptr);
    EXPECT_FALSE(category->MenuItem(QStringLiteral("DeleteItem"))->isVisible());
    // The counts before the command are also the places of the new items, as these are added at
    // the end: with n items before, the new one is Items(n).
    const int32_t markets = Markets().SubData().Count();
    const int32_t fuels = Fuels().SubData().Count();
    // The new resource in its dialog, then the question answered Yes, then the market.
    test::DriveModals({[](QWidget* w) { test::ClickButton(w, QStringLiteral("OK")); },
                       [](QWidget* w) { test::ClickButton(w, QStringLiteral("Yes")); },
                       [](QWidget* w) { test::ClickButton(w, QStringLiteral("OK")); }});
    category->MenuItem(QStringLiteral("AddItem"))->trigger();
    ASSERT_EQ(Fuels().SubData().Count(), fuels + 1);
    ASSERT_EQ(Markets().SubData().Count(), markets + 1);
    auto* fuel = dynamic_cast<TFuels*>(Fuels().SubData().Items(fuels).BaseData());
    auto* market = dynamic_cast<TPriorityPeriods*>(Markets().SubData().Items(markets).BaseData());
    ASSERT_NE(fuel, nullptr);
    ASSERT_NE(market, nullptr);
    EXPECT_EQ(market->MarketType(), mtFuelMarket);
    // The market created by answering Yes refers to its resource by id.
    EXPECT_EQ(market->FuelId(), fuel->UniqueID());

    // ".fut" and ".pop" round trips through the item menus' save and the categories' load.
    fuel->SetRestrictedTransmission(true);
    // The copy holds the restriction flag that was set just before, so the loaded resource can
    // match it only if the file carries the flag.
    TFuels kept;
    kept.Assign(*fuel);
    const QString fut = FDir + "/resource.fut", pop = FDir + "/market.pop";
    auto* fuelForm = Open<TFuelsForm>(fuel);
    ASSERT_NE(fuelForm, nullptr);
    // The file has to be chosen before the save command, which asks the hook for the name at once.
    FChoose = fut;
    fuelForm->SaveItemClick();
    ASSERT_TRUE(QFileInfo::exists(fut));
    auto* prio = Open<TPrio>(market);
    ASSERT_NE(prio, nullptr);
    FChoose = pop;
    prio->SaveItemClick();
    ASSERT_TRUE(QFileInfo::exists(pop));

    Click(&Fuels());
    // Fetched again, because opening the two editors has changed the active window since the
    // category was last shown.
    category = dynamic_cast<TFuelBase*>(DataTreeMenuForm());
    ASSERT_NE(category, nullptr);
    FChoose = fut;
    // Loading a resource brings up the question about a market as well. No keeps the markets as
    // they are.
    test::DriveModals({[](QWidget* w) { test::ClickButton(w, QStringLiteral("No")); }});
    TKVSubData* loaded = LoadMatchingItem(*category, QStringLiteral("TFuelsForm"));
    ASSERT_NE(loaded, nullptr);
    auto* copy = dynamic_cast<TFuels*>(loaded->BaseData());
    ASSERT_NE(copy, nullptr);
    ExpectSameUnits(*copy, kept);

    // A market file loaded as a resource: the message, and the tree as it was.
    const int32_t fuelsNow = Fuels().SubData().Count(), marketsNow = Markets().SubData().Count();
    FChoose = pop;
    QString said;
    test::DriveModal([&](QWidget* w) {
        // Appended and not assigned, so the check looks through the text of whatever messages were
        // shown.
        said += ModalText(w);
        test::ClickButton(w, QStringLiteral("OK"));
    });
    category->LoadItemClick();
    EXPECT_TRUE(said.contains(QLatin1String(LoadedDataMismatchText))) << said.toStdString();
    EXPECT_EQ(Fuels().SubData().Count(), fuelsNow);
    EXPECT_EQ(Markets().SubData().Count(), marketsNow);

    // The market file into the markets category.
    Click(&Markets());
    auto* marketCategory = dynamic_cast<TMarketBaseForm*>(DataTreeMenuForm());
    ASSERT_NE(marketCategory, nullptr);
    FChoose = pop;
    TKVSubData* loadedMarket = LoadMatchingItem(*marketCategory, QStringLiteral("TPrio"));
    ASSERT_NE(loadedMarket, nullptr);
    auto* marketCopy = dynamic_cast<TPriorityPeriods*>(loadedMarket->BaseData());
    ASSERT_NE(marketCopy, nullptr);
    EXPECT_EQ(marketCopy->MarketType(), mtFuelMarket);
}

TEST_F(ResourceMarketEditors, TheCorrectFuelDialogReplacesAnUnknownName)
{
    QString caption, unknown;
    test::DriveModal([&](QWidget* w) {
        caption = w->windowTitle();
        auto* d = dynamic_cast<TCorrectFuelForm*>(w);
        ASSERT_NE(d, nullptr);
        unknown = d->laUnknownFuelFound->text();
        // The second of the two names offered, so a result of "Oil" cannot come from the dialog
        // simply starting on its first entry.
        d->cbFuels->setCurrentIndex(1);
        d->close();  // no cancel: closing keeps the choice
    });
    // The call returns when the dialog is closed; the lambda above has already chosen by then. The
    // strings it noted are checked after that.
    EXPECT_EQ(AskForKnownFuelName({QStringLiteral("Gas"), QStringLiteral("Oil")}, QStringLiteral("Coal")),
              QStringLiteral("Oil"));
    EXPECT_EQ(caption, QStringLiteral("Correct Fuels "));
    EXPECT_EQ(unknown, QStringLiteral("The fuel \"Coal\" is not found in the project"));
}

// Every market kind entered in the editor, stored, saved and reopened equal.
TEST_F(ResourceMarketEditors, EveryMarketKindIsEnteredStoredAndReopenedEqual)
{
    // Switched on before the markets are made, because the regulation markets belong to the market
    // module.
    SetMarketModule(true);
    const uint32_t spot = SeriesId(examples::plant::Spot), outdoor = SeriesId(examples::plant::Outdoor);
    ASSERT_NE(spot, 0u);
    ASSERT_NE(outdoor, 0u);
    struct TCase {
        const char* Name;
        TAddMarketCommand Command;
        const char* Entry;
        TMarketType Kind;
        TMainMarketType Main;
    };
    // The two regulation markets share the kind mtNone and differ in their main kind alone, so
    // both are stored and both are compared. The name of a case also serves to find its market
    // again after the project is reopened.
    const TCase cases[] = {
        {"TariffMarket", amFixedTariff, "Fixed Tariffs", mtFixedTariffsAuto, mmtWholesale},
        {"DayAhead", amDayAhead, "Day-ahead market, marginal price", mtSpotMarketAuto, mmtWholesale},
        {"FuelMarket", amResourceMarket, "Fuel market", mtFuelMarket, mmtWholesale},
        {"UpReg", amUpwardRegulation, UpwardRegulationText, mtNone, mmtRegPowerUp},
        {"DownReg", amDownwardRegulation, DownwardRegulationText, mtNone, mmtRegPowerDown},
    };
    // A wholesale market to depend on.
    TPriorityPeriods* other = NewMarket(amFixedTariff);
    ASSERT_NE(other, nullptr);
    Alt().SetName(Alt().GetSubData(other), QStringLiteral("Neighbour"), false, false, true);
    const uint32_t otherId = other->UniqueID();
    // Filled in the order of the cases, one copy each, so that kept[i] belongs to cases[i] after
    // the reopening. An assertion that fails in the loop ends the test before the indexes could
    // part.
    std::vector<std::unique_ptr<TPriorityPeriods>> kept;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPriorityPeriods* m = NewMarket(c.Command);
        ASSERT_NE(m, nullptr);
        Alt().SetName(Alt().GetSubData(m), QLatin1String(c.Name), false, false, true);
        EXPECT_EQ(m->MarketType(), c.Kind);
        EXPECT_EQ(m->MainMarketType(), c.Main);
        auto* form = Open<TPrio>(m);
        ASSERT_NE(form, nullptr);
        TMarketTypeEditingFrame* frame = form->Frame();
        EXPECT_EQ(frame->cboMarketTypes->currentText(), QLatin1String(c.Entry));
        if (c.Kind == mtFixedTariffsAuto) {
            EXPECT_EQ(frame->pcMarket->currentWidget(), frame->tsTariff);
            // Adds one tariff element, since a tariff market should come out with at least one
            // period name below.
            frame->FCycleGeneratorFrame->AddElementClick();
        } else if (c.Kind == mtFuelMarket) {
            EXPECT_EQ(frame->pcMarket->currentWidget(), frame->tsEmpty);
            EXPECT_FALSE(form->ShowAsGraphicsEnabled);
        } else {
            EXPECT_EQ(frame->pcMarket->currentWidget(), frame->tsSpot);
            PickId(frame->cbSpotPrices, spot);
            // The same list serves two purposes. For the day-ahead market the choice is stored as
            // the prognosis of the price series, and for the regulation markets as the market's
            // own RegulationID.
            PickId(frame->cbPrognosis, outdoor);
            EXPECT_EQ(frame->gbAdvanced->isVisibleTo(frame), c.Kind == mtSpotMarketAuto);
            if (c.Kind == mtSpotMarketAuto) {
                frame->edGateClosure->setTime(QTime(11, 30));
                // The second interval in the list; it has to be stored as 60 minutes.
                frame->cbTimeIntervalOfMarket->setCurrentIndex(1);
            }
            if (c.Main != mmtWholesale) {
                EXPECT_EQ(frame->gbSpotPrices->title(), QStringLiteral("Time series with balancing prices"));
            }
        }
        form->cbxCo2EmissionFactor->setChecked(true);
        // Entered with the decimal separator in force, as a user would type it. The item keeps a
        // tab in its place ("0\t25"), so the stored formula does not depend on the separator of
        // the machine.
        form->teCO2ImportFactor->setText(QStringLiteral("0") + FormatSettings().DecimalSeparator + QStringLiteral("25"));
        form->teCO2ExportFactor->setText(QStringLiteral("0") + FormatSettings().DecimalSeparator + QStringLiteral("5"));
        form->cbMarketRestrictions->setChecked(true);
        form->teMaxExportCapacity->setText(QStringLiteral("7"));
        form->teMaxImportCapacity->setText(QStringLiteral("9"));
        form->cbPreventSimultaneousOperation->setChecked(true);
        form->cbOperationDependencies->setChecked(true);
        // Its own name is never offered; the neighbour is.
        QStringList offered;
        // Lists what the window offers, so that both the absence of the market itself and the
        // place of the neighbour can be checked.
        for (int i = 0; i < form->ccbImportRestrictingMarkets->count(); ++i)
            offered << form->ccbImportRestrictingMarkets->item(i)->text();
        EXPECT_FALSE(offered.contains(QLatin1String(c.Name)));
        ASSERT_TRUE(offered.contains(QStringLiteral("Neighbour"))) << offered.join(',').toStdString();
        form->ccbImportRestrictingMarkets->item(int(offered.indexOf(QStringLiteral("Neighbour"))))->setCheckState(Qt::Checked);
        // Called before leaving, so that a refusal is reported here with the item's own error list
        // and not as a message that nobody answers.
        EXPECT_TRUE(form->CheckDataBeforeClose()) << m->ErrorList().join(';').toStdString();
        Leave();
        EXPECT_EQ(m->MarketType(), c.Kind);
        EXPECT_EQ(m->MainMarketType(), c.Main);
        EXPECT_EQ(m->CO2ImportFactorEx(), QStringLiteral("0\t25"));
        EXPECT_EQ(m->MaxImportCapacityEX(), QStringLiteral("9"));
        EXPECT_TRUE(m->IsMarketRestrictionsPresent());
        ASSERT_EQ(m->ImportDependsOnMarkets().Count(), 1);
        EXPECT_EQ(m->ImportDependsOnMarkets().GetItem(0), otherId);
        // Nothing was ticked on the export side, and reading the first place of that list has to
        // give 0, the value for no market.
        EXPECT_EQ(m->ExportDependsOnMarkets().GetItem(0), 0u);
        if (c.Kind == mtFixedTariffsAuto) {
            EXPECT_GE(m->PeriodNames().size(), 1);
        }
        if (c.Kind == mtSpotMarketAuto) {
            EXPECT_EQ(m->ExternID(), spot);
            EXPECT_EQ(GetExtCondCalc()->GetWeatherUID(spot)->PrognosisID(), outdoor);
            EXPECT_EQ(m->TimeIntervalOfMarketMinutes(), 60);
            // The time is kept as a fraction of a day: 11:30 is 690 minutes, 690 / 1440 is about
            // 0.479, and multiplying by 1440 gives the 690 back within rounding.
            EXPECT_NEAR(m->GateClosure() * 1440.0, 11 * 60 + 30, 1e-6);
        }
        if (c.Main != mmtWholesale) {
            // Balancing markets keep both series: their check asks for the settlement one.
            EXPECT_EQ(m->ExternID(), spot);
            EXPECT_EQ(m->RegulationID(), outdoor);
        }
        auto copy = std::make_unique<TPriorityPeriods>();
        // Compared after the project has been closed, when the market itself no longer exists.
        copy->Assign(*m);
        kept.push_back(std::move(copy));
    }

    SaveCloseReopen();
    // Set again, as the setting is taken from the project that is open and a new one has been
    // loaded.
    SetMarketModule(true);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Name);
        auto* m = ByName<TPriorityPeriods>(Markets(), QLatin1String(cases[i].Name));
        ASSERT_NE(m, nullptr);
        const TPriorityPeriods& k = *kept[i];
        EXPECT_EQ(m->MarketType(), k.MarketType());
        EXPECT_EQ(m->MainMarketType(), k.MainMarketType());
        EXPECT_EQ(m->ExternID(), k.ExternID());
        EXPECT_EQ(m->RegulationID(), k.RegulationID());
        EXPECT_EQ(m->PeriodNames(), k.PeriodNames());
        EXPECT_EQ(m->CO2ImportFactorEx(), k.CO2ImportFactorEx());
        EXPECT_EQ(m->CO2ExportFactorEx(), k.CO2ExportFactorEx());
        EXPECT_EQ(m->MaxExportCapacityEX(), k.MaxExportCapacityEX());
        EXPECT_EQ(m->MaxImportCapacityEX(), k.MaxImportCapacityEX());
        EXPECT_EQ(m->PreventSimultaneousOperation(), k.PreventSimultaneousOperation());
        EXPECT_EQ(m->ImportDependsOnMarkets().GetItem(0), k.ImportDependsOnMarkets().GetItem(0));
        EXPECT_EQ(m->TimeIntervalOfMarketMinutes(), k.TimeIntervalOfMarketMinutes());
        EXPECT_DOUBLE_EQ(m->GateClosure(), k.GateClosure());
        // Shown again in the editor as stored.
        auto* form = Open<TPrio>(m);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->Frame()->cboMarketTypes->currentText(), QLatin1String(cases[i].Entry));
        // The edit shows the formula with the decimal separator, the item holds it with the tab;
        // the conversion back makes the two comparable.
        EXPECT_EQ(FormulaFromEdit(form->teCO2ImportFactor->text()), k.CO2ImportFactorEx());
        // Nothing was changed in the editor, so storing from it must leave both kinds as they
        // were.
        Leave();
        EXPECT_EQ(m->MarketType(), k.MarketType());
        EXPECT_EQ(m->MainMarketType(), k.MainMarketType());
    }
}

// "(No time series attached)" chosen for a day-ahead market's prices is kept.
TEST_F(ResourceMarketEditors, NoPriceSeriesChosenForTheMarketIsKept)
{
    SetMarketModule(true);
    const uint32_t spot = SeriesId(examples::plant::Spot), outdoor = SeriesId(examples::plant::Outdoor);
    TPriorityPeriods* m = NewMarket(amDayAhead);
    ASSERT_NE(m, nullptr);
    // The real series comes first, so that 0 in the second round has to replace a stored id. With
    // 0 alone the check would also pass if nothing were stored.
    for (const uint32_t chosen : {spot, 0u}) {
        auto* form = Open<TPrio>(m);
        ASSERT_NE(form, nullptr);
        PickId(form->Frame()->cbSpotPrices, chosen);
        PickId(form->Frame()->cbPrognosis, outdoor);
        Leave();
        EXPECT_EQ(m->ExternID(), chosen);
    }
}

TEST_F(ResourceMarketEditors, AKindWithoutAnEntryKeepsItsKindsAndARefusedCloseChangesNothing)
{
    TPriorityPeriods* m = NewMarket(amFixedTariff);
    ASSERT_NE(m, nullptr);
    // What the strategy gives markets while it is user defined: no entry of their own in
    // the selector, which shows their family's entry; they keep their kind.
    struct TCase {
        TMarketType Kind;
        const char* Shown;
    } const cases[] = {{mtSpotMarketUserDef, "Day-ahead market, marginal price"},
                       {mtFixedTariffsUserDef, "Fixed Tariffs"}};
    TPrio* form = nullptr;
    for (const TCase& c : cases) {
        m->SetMarketType(c.Kind);
        form = Open<TPrio>(m);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->Frame()->cboMarketTypes->currentText(), QLatin1String(c.Shown)) << int(c.Kind);
        Leave();
        // The selector shows the entry of the family, for example the day-ahead one, and storing
        // from it must not turn the user-defined kind into the automatic one.
        EXPECT_EQ(m->MarketType(), c.Kind);
        EXPECT_EQ(m->MainMarketType(), mmtWholesale);
    }
    // A kind of no family shows no entry and keeps its kind too.
    m->SetMarketType(mtFlatRate);
    form = Open<TPrio>(m);
    // An index of -1 means no entry is selected, which on storing has to be taken as "leave the
    // kind alone".
    EXPECT_EQ(form->Frame()->cboMarketTypes->currentIndex(), -1);
    Leave();
    EXPECT_EQ(m->MarketType(), mtFlatRate);
    m->SetMarketType(mtSpotMarketUserDef);

    // A bad CO2 formula: the close is refused with the item's name and the first error,
    // and the item keeps what it had.
    form = Open<TPrio>(m);
    // Read after the editor is open and before the entry, so that a difference later can come from
    // the refused entry alone.
    const QString before = m->CO2ImportFactorEx();
    form->cbxCo2EmissionFactor->setChecked(true);
    form->teCO2ImportFactor->setText(QStringLiteral("1+*"));
    THeadlessDialogs::Clear();
    QString said;
    test::DriveModal([&](QWidget* w) {
        said = ModalText(w);
        test::ClickButton(w, QStringLiteral("OK"));
    });
    EXPECT_FALSE(form->CheckDataBeforeClose());
    EXPECT_TRUE(said.startsWith(m->GetDataName())) << said.toStdString();
    EXPECT_EQ(m->CO2ImportFactorEx(), before);
    // Ticking the box belongs to the refused entry too, so the item must not have taken it over
    // although the tick itself is valid.
    EXPECT_FALSE(m->ShowCO2Factor());
}

TEST(MarketPayments, AFormulaNamesAMarketOnlyByItsWholeName)
{
    struct TCase {
        const char* Formula;
        bool Names;
    };
    // A name runs from the opening bracket to the closing one or to the end of the text, so
    // "MarketImport(Spot" counts. Case is ignored, blanks are not trimmed ("( Spot )" does not
    // match), a longer name does not match, and a bare "Spot" without a bracket names no market.
    // Of several calls in one formula a single match is enough.
    const TCase cases[] = {
        {"MarketImport(Spot)", true},      {"MarketImport( Spot )", false}, {"MarketImport(Spot2)", false},
        {"MarketImport(Spot 2)", false},   {"a(Spot);b(Spot2)", true},      {"MarketImport(spot)", true},
        {"MarketImport(Spot_old)", false}, {"Spot", false},                 {"MarketImport(Spot", true},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FormulaNamesMarket(QLatin1String(c.Formula), QStringLiteral("Spot")), c.Names) << c.Formula;
    // Empty brackets would match an empty name, so a market without a name has to be ruled out
    // beforehand.
    EXPECT_FALSE(FormulaNamesMarket(QStringLiteral("x()"), QString()));
}

TEST_F(ResourceMarketEditors, ADayAheadMarketRepointsOnlyThePaymentsThatNameIt)
{
    TPriorityPeriods* spot = NewMarket(amDayAhead);
    TPriorityPeriods* spot2 = NewMarket(amDayAhead);
    ASSERT_NE(spot, nullptr);
    ASSERT_NE(spot2, nullptr);
    Alt().SetName(Alt().GetSubData(spot), QStringLiteral("Nordpool"), false, false, true);
    // Begins with the whole name of the first market, so a plain search for the shorter name would
    // find it in both formulas.
    Alt().SetName(Alt().GetSubData(spot2), QStringLiteral("Nordpool2"), false, false, true);
    // The payment's new price is written from this series; it is the first market's alone.
    spot->SetExternID(SeriesId(examples::plant::Spot));
    // Two pool payments in the economy's first node, one per market.
    TKVSubData* eco = Alt().SubDataById(800);
    ASSERT_NE(eco, nullptr);
    ASSERT_GE(eco->SubData().Count(), 1);
    TKVSubData& first = eco->SubData().Items(0);
    auto add = [&](const QString& Name, const QString& Select) {
        auto* p = dynamic_cast<TEconomyData*>(Alt().NewData(&first, 0, true, QString(), Name,
                                                            QStringLiteral("TEconomyData"), first.FormClassName));
        EXPECT_NE(p, nullptr);
        if (!p) return p;
        p->SetPaymentType(ptPayment);
        p->SetPoolFlag(true);
        p->SetPaymentSelectFormular(Select);
        // A marker that no price series gives, so it shows afterwards whether the payment was
        // touched.
        p->SetPriceAsTSString(QStringLiteral("old"));
        return p;
    };
    TEconomyData* onSpot = add(QStringLiteral("On spot"), QStringLiteral("MarketExport(Nordpool)"));
    TEconomyData* onSpot2 = add(QStringLiteral("On spot 2"), QStringLiteral("MarketExport(Nordpool2)"));
    ASSERT_NE(onSpot, nullptr);
    ASSERT_NE(onSpot2, nullptr);
    RepointMarketPayments(*spot);
    // The price becomes the symbol of the market's series followed by "(_)", while the payment of
    // the other market keeps its marker.
    EXPECT_EQ(onSpot->PriceAsTSString(), examples::plant::Spot + QStringLiteral("(_)"));
    EXPECT_EQ(onSpot2->PriceAsTSString(), QStringLiteral("old"));
}

TEST_F(ResourceMarketEditors, TheMarketsCategoryOffersItsAddCommandsByModule)
{
    Click(&Markets());
    auto* category = dynamic_cast<TMarketBaseForm*>(DataTreeMenuForm());
    ASSERT_NE(category, nullptr);
    SetMarketModule(false);
    // The menu is set up again after each switch, since the setting by itself does not change the
    // commands already shown.
    category->SetUpMenuLocal();
    EXPECT_EQ(category->miAddMarket->text(), QStringLiteral("Add electricity market"));
    EXPECT_FALSE(category->miAddBalancing->isVisible());
    // Without the module a wholesale market that is already there takes the load command away;
    // with the module, further down, the same plant offers it.
    EXPECT_FALSE(category->MenuItem(QStringLiteral("LoadItem"))->isVisible()) << "the plant has a wholesale market";
    SetMarketModule(true);
    category->SetUpMenuLocal();
    EXPECT_EQ(category->miAddMarket->text(), QStringLiteral("Add main market"));
    EXPECT_TRUE(category->miAddBalancing->isVisible());
    EXPECT_TRUE(category->MenuItem(QStringLiteral("LoadItem"))->isVisible());
    // A user-defined strategy gives new markets the user-defined kinds.
    EXPECT_EQ(NewMarketKind(amDayAhead, true).Kind, mtSpotMarketUserDef);
    EXPECT_EQ(NewMarketKind(amFixedTariff, false).Kind, mtFixedTariffsAuto);
    const int32_t before = Markets().SubData().Count();
    // Adding a market shows one dialog here; a resource added through its own category can bring
    // up further ones.
    test::DriveModal([](QWidget* w) { test::ClickButton(w, QStringLiteral("OK")); });
    TKVBaseData* made = category->AddMarketClick(amResourceMarket);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Markets().SubData().Count(), before + 1);
    EXPECT_EQ(made->GetDataName(), QStringLiteral("New Resource market"));
    EXPECT_EQ(dynamic_cast<TPriorityPeriods*>(made)->MarketType(), mtFuelMarket);
    const TNewMarketKind down = NewMarketKind(amDownwardRegulation, false);
    EXPECT_EQ(down.DefaultName, QStringLiteral("Downward Regulation"));
    // The kind says nothing for a regulation market; its direction is in the main kind.
    EXPECT_EQ(down.Kind, mtNone);
    EXPECT_EQ(down.MainKind, mmtRegPowerDown);
}

}  // namespace
}  // namespace kx
