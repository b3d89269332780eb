// The trading set-up windows in the started program, on a plant with two CHP units, a gas
// boiler, an electric boiler, a heat demand and two text-file providers: the
// configuration window of the "KaloriMARKT" root, the traded-unit window and the group
// windows, opened from the data tree.
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "sites/EnergyCarrierIds.h"
#include "units/EnergyPlantCalc.h"
#include "document/KVSubData.h"
#include "document/ui/KVBaseForm.h"
#include "document/ui/KVMainDataForms.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/PlantBuilding.h"
#include "foundation/axsDialogs.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "platform/rtl/FormatSettings.h"
#include "sites/DemandData.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/support/TestSupport.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "trading/KaloriMarktData.h"
#include "trading/KaloriMarktDataCalc.h"
#include "trading/providers/DataProviderCalc.h"
#include "trading/providers/DataProviderFileLineReader.h"
#include "trading/ui/DataProviderForms.h"
#include "trading/ui/KaloriMarktForms.h"
#include "trading/ui/PrognosesForm.h"
#include "timeseries/PrognosesData.h"
#include "results/ui/EnergyUnitsTimeSeriesForm.h"
#include <QtGui/QStandardItemModel>
#include "units/EnergyPlant.h"
#include "units/PowerCurveData.h"

#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QStyleOptionViewItem>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>

#include <memory>
#include <utility>

namespace kx {
namespace {

QStringList SetupMessages()
{
    QStringList out;
    for (const TQelDialogRequest& r : THeadlessDialogs::Requests()) out << r.Msg;
    return out;
}

QStringList SetupComboTexts(const QComboBox* b)
{
    QStringList out;
    for (int i = 0; i < b->count(); ++i) out << b->itemText(i);
    return out;
}

QStringList GridColumn(const QAbstractItemModel* m, int Col)
{
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, Col).data().toString();
    return out;
}

// The filled slots of a member list.
std::vector<uint32_t> Members(const TLongintAr& List)
{
    std::vector<uint32_t> out;
    for (uint32_t id : KmMembers::Ids(List))
        if (id) out.push_back(id);
    return out;
}

class KaloriMarktForms : public MainWindowFiles {
protected:
    void SetUp() override
    {
        MainWindowFiles::SetUp();
        examples::BuildDistrictHeatingPlant(Alt(), {});
        SetCurrentKVMain(&Alt());
        const uint32_t site = examples::FirstSiteId(Alt());
        examples::AddUnit(Alt(), site, puCHP, "CHP 2", examples::dh::Gas, GasId(), 9, 4,
                          [](TEnergyPlant&, TPowerCurve& pc) {
                              examples::AddCurveEntry(pc, "Electricity", 0, 3.5);
                              pc.SetColumnValue(pvElProd, 3.5f);
                          });
        examples::AddUnit(Alt(), site, puBoiler, "El boiler", "Electricity", kElectricityFuelID, 4, 3.96,
                          [](TEnergyPlant&, TPowerCurve& pc) { pc.SetColumnValue(pvElCon, 4.0f); });
        THeadlessDialogs::Clear();
        FSavedMessage = std::move(OnShowMessageForm);
        FSavedMsgDlg = std::move(OnShowMsgDlgForm);
        OnShowMessageForm = nullptr;
        OnShowMsgDlgForm = nullptr;
        FSavedFormat = FormatSettings();
        // Two text-file providers below "Data providers".
        auto* g = Open<TDataProviderBaseForm>(NodeOf("TDataProviderBaseBaseData"));
        ASSERT_NE(g, nullptr);
        for (QAction* a : g->AddMenu->menu()->actions())
            if (a->text() == "Text file reader") {
                a->trigger();
                a->trigger();
            }
        ASSERT_EQ(GetDataProviderCalc()->DataCount(), 2);
        KaloriMarktSetupServices().EnableAutoCalcTimer = [this](bool On) { FTimer << On; };
        KaloriMarktSetupServices().FollowShownSetup = [this](bool AutoCalc, bool Providers) {
            FFollowed << std::make_pair(AutoCalc, Providers);
        };
    }
    void TearDown() override
    {
        KaloriMarktSetupServices().EnableAutoCalcTimer = nullptr;
        KaloriMarktSetupServices().FollowShownSetup = nullptr;
        SetFormatSettings(FSavedFormat);
        OnShowMessageForm = std::move(FSavedMessage);
        OnShowMsgDlgForm = std::move(FSavedMsgDlg);
        THeadlessDialogs::Clear();
        MainWindowFiles::TearDown();
    }
    TKVMain& Alt() { return *KVMainList().Items(0); }
    uint32_t GasId()
    {
        uint32_t id = 0;
        for (int32_t i = 0; i < Alt().Root().Count(); ++i)
            ForEachNodePreOrder(Alt().Root().Items(i), [&](TKVSubData& n) {
                if (!id && n.DataClassName() == QLatin1String("TFuels") && n.BaseData() &&
                    n.BaseData()->GetDataName() == examples::dh::Gas)
                    id = n.BaseData()->UniqueID();
            });
        return id;
    }
    TKVSubData* NodeOf(const char* DataClass, int Nth = 0)
    {
        TKVSubData* found = nullptr;
        int seen = 0;
        for (int32_t i = 0; i < Alt().Root().Count(); ++i)
            ForEachNodePreOrder(Alt().Root().Items(i), [&](TKVSubData& n) {
                if (!found && n.DataClassName() == QLatin1String(DataClass) && seen++ == Nth) found = &n;
            });
        return found;
    }
    void Click(TKVSubData* Node)
    {
        ASSERT_NE(Node, nullptr);
        auto* dm = dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(&Alt()));
        ASSERT_NE(dm, nullptr);
        dm->UpdateDataTree();
        dm->DataTreeModel()->Sync();
        const QModelIndex i = dm->DataTreeModel()->IndexOf(Node);
        ASSERT_TRUE(i.isValid());
        dm->DataTree()->setCurrentIndex(i);
        dm->TreeView1Click();
    }
    template <class TForm>
    TForm* Open(TKVSubData* Node)
    {
        Click(Node);
        auto* f = dynamic_cast<TForm*>(ActiveDataForm(Alt()));
        EXPECT_NE(f, nullptr) << (Node ? Node->FormClassName.toStdString() : std::string("no node")) << " "
                              << SetupMessages().join("|").toStdString() << " editable " << (Node && Node->HasEditableData()) << " cls "
                              << (Node ? DataFormClassOfNode(Node).toStdString() : "") << " "
                              << (ActiveDataForm(Alt()) ? ActiveDataForm(Alt())->FormClassName().toStdString() : "none");
        return f;
    }
    // A folder's window, the one its overview's "Add new" uses.
    template <class TForm>
    TForm* GroupForm(const char* FormClass, TKVSubData* Folder)
    {
        auto* f = dynamic_cast<TForm*>(GetOrCreateDataForm(Alt(), QLatin1String(FormClass)));
        EXPECT_NE(f, nullptr) << FormClass;
        if (f) f->SetKVSubData(Folder);
        return f;
    }
    // "Add" with the new item's dialog answered by OK.
    static void AddWithOk(TKVBaseForm* Form)
    {
        auto saved = std::exchange(KVMainHooks().RunDataDialog, [](TKVSubData*, QString&) { return true; });
        Form->AddItemClick();
        KVMainHooks().RunDataDialog = std::move(saved);
    }
    TKaloriMarktData* SetupItem() { return dynamic_cast<TKaloriMarktData*>(NodeOf("TKaloriMarktData")->BaseData()); }
    // A traded unit added through the "Traded units" window's "Add".
    TKVSubData* AddTradedUnit()
    {
        TKVSubData* folder = NodeOf("TKmTradedUnitSubData");
        AddWithOk(GroupForm<TKaloriMarktUnitBaseForm>("TKaloriMarktUnitBaseForm", folder));
        return folder->SubData().Count() ? &folder->SubData().Items(folder->SubData().Count() - 1) : nullptr;
    }
    static void Check(QAbstractItemModel* m, int Row, int Col, bool On)
    {
        m->setData(m->index(Row, Col), On ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }
    static int RowOf(QAbstractItemModel* m, const QString& Name)
    {
        return int(GridColumn(m, 1).indexOf(Name));
    }

    TOnShowMessageForm FSavedMessage;
    TOnShowMsgDlgForm FSavedMsgDlg;
    TFormatSettings FSavedFormat;
    QList<bool> FTimer;
    QList<std::pair<bool, bool>> FFollowed;
};

TEST_F(KaloriMarktForms, ConfigurationScheduleRecalculationAndSeparators)
{
    auto* f = Open<TKaloriMarktConfForm>(NodeOf("TKaloriMarktData"));
    ASSERT_NE(f, nullptr);
    TKaloriMarktData* item = SetupItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(f->pcMain->currentIndex(), 0);
    // No traded unit yet: no primary reserve group; units' history offers plain units.
    EXPECT_FALSE(f->gbPrimary->isVisibleTo(f));
    EXPECT_EQ(SetupComboTexts(f->cbPosPrice).value(0), "None");

    // The empty schedule got its default row.
    ASSERT_EQ(item->AutoCalcItems().Count(), 1);
    QAbstractItemModel* s = f->grAutoCalcSetup->model();
    EXPECT_EQ(s->index(0, 0).data().toString(), "08:00");
    EXPECT_EQ(s->index(0, 3).data().toString(), "60 min");
    EXPECT_EQ(s->index(0, 4).data().toString(), "No");
    EXPECT_EQ(s->index(0, 5).data().toString(), "No");
    EXPECT_EQ(s->index(0, 6).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(s->index(0, 10).data().toString(), ";0");
    // Intervals: 3600 is a day; any other number shows nothing.
    for (const auto& [v, text] : std::vector<std::pair<int, QString>>{{3600, "24 hour"}, {1440, ""}, {45, ""}, {5, "5 min"}}) {
        item->AutoCalcItems().Items(0).Intervals = v;
        EXPECT_EQ(s->index(0, 3).data().toString(), text) << v;
    }
    s->setData(s->index(0, 3), "15 min", Qt::EditRole);
    EXPECT_EQ(item->AutoCalcItems().Items(0).Intervals, 15);
    s->setData(s->index(0, 10), "1;3", Qt::EditRole);
    EXPECT_EQ(item->AutoCalcItems().Items(0).DaysInWeekFilter, "1;3");
    // The days are shown as the entries checked and chosen in a check list.
    auto* days = dynamic_cast<TDaysInWeekDelegate*>(f->grAutoCalcSetup->itemDelegateForColumn(10));
    ASSERT_NE(days, nullptr);
    EXPECT_EQ(days->displayText(QStringLiteral(";0"), QLocale()), "All");
    EXPECT_EQ(days->displayText(QStringLiteral("1;3"), QLocale()), "1, 3");
    {
        std::unique_ptr<QWidget> editor(days->createEditor(f, QStyleOptionViewItem(), s->index(0, 10)));
        auto* list = qobject_cast<QListWidget*>(editor.get());
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 8);
        days->setEditorData(list, s->index(0, 10));
        QStringList checked;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked) checked << list->item(i)->text();
        EXPECT_EQ(checked, QStringList({"1", "3"}));
        emit list->itemClicked(list->item(3));  // Wednesday off
        emit list->itemClicked(list->item(5));  // Friday on
        days->setModelData(list, s, s->index(0, 10));
    }
    EXPECT_EQ(item->AutoCalcItems().Items(0).DaysInWeekFilter, ";1;5");
    s->setData(s->index(0, 10), "0;2", Qt::EditRole);
    EXPECT_EQ(item->AutoCalcItems().Items(0).DaysInWeekFilter, "All");

    // "Delete" wants exactly one row.
    QTest::mouseClick(f->btAddAutoCalc, Qt::LeftButton);
    ASSERT_EQ(item->AutoCalcItems().Count(), 2);
    f->grAutoCalcSetup->clearSelection();
    f->btDeleteAutoCalcClick();
    f->grAutoCalcSetup->selectAll();
    f->btDeleteAutoCalcClick();
    EXPECT_EQ(SetupMessages(), QStringList({"Please select a single item", "Please select a single item"}));
    EXPECT_EQ(item->AutoCalcItems().Count(), 2);
    f->grAutoCalcSetup->clearSelection();
    f->grAutoCalcSetup->selectRow(1);
    f->btDeleteAutoCalcClick();
    EXPECT_EQ(item->AutoCalcItems().Count(), 1);

    // Recalculation off: the schedule is emptied, the timer stops and the market flags are
    // false although their boxes stay checked.
    f->cbAutomaticRecalc->setChecked(true);
    f->cbAutoRegulatingPowerMarket->setChecked(true);
    f->cbAutoSpotMarket->setChecked(true);
    f->cbAutomaticRecalc->setChecked(false);
    // Separators equal: a message, both stored as chosen.
    f->cbList->setCurrentIndex(1);
    THeadlessDialogs::Clear();
    f->cbDecimal->setCurrentIndex(2);
    f->cbList->setCurrentIndex(2);
    EXPECT_EQ(SetupMessages(), QStringList({"List separator must not be same as decimalsepartor"}));
    FTimer.clear();
    f->SetData();
    EXPECT_EQ(item->AutoCalcItems().Count(), 0);
    EXPECT_FALSE(item->AutoRecalculationEnabled());
    EXPECT_FALSE(item->AutoCalcSpotEnabled);
    EXPECT_FALSE(item->AutoCalcRegPowerEnabled);
    EXPECT_EQ(FTimer, QList<bool>({false}));
    EXPECT_EQ(item->ProdPlanToFolderDecimalSeparator(), QChar(','));
    EXPECT_EQ(item->ProdPlanToFolderListSeparator(), QChar(','));

    // A stored separator equal to the system's shows "System setting" with its character
    // and is stored back as the system's.
    TFormatSettings comma = FSavedFormat;
    comma.DecimalSeparator = QLatin1Char(',');
    comma.ListSeparator = QLatin1Char(';');
    SetFormatSettings(comma);
    f->Editing = true;
    f->GetData();
    EXPECT_EQ(f->cbDecimal->currentText(), "System setting (,)");
    EXPECT_EQ(f->cbList->currentText(), ",");
}

// The schedule's heads, with every market's columns shown, are read whole: each wraps into
// the two lines of the head within its column.
TEST_F(KaloriMarktForms, TheSchedulesHeadsAreNotCut)
{
    auto* f = Open<TKaloriMarktConfForm>(NodeOf("TKaloriMarktData"));
    ASSERT_NE(f, nullptr);
    f->resize(700, 600);
    f->show();
    f->pcMain->setCurrentWidget(f->gbSchedule->parentWidget());
    f->cbAutomaticRecalc->setChecked(true);
    f->ShowGroups();
    for (QCheckBox* b : {f->cbAutoSpotMarket, f->cbAutoRegulatingPowerMarket, f->cbAutoPrognosis}) {
        if (!b->isChecked()) QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, b->height() / 2));
        ASSERT_TRUE(b->isChecked()) << b->text().toStdString();
    }
    QHeaderView* h = f->grAutoCalcSetup->horizontalHeader();
    EXPECT_TRUE(h->defaultAlignment() & Qt::TextWordWrap);
    const QFontMetrics fm = h->fontMetrics();
    QStringList shown;
    for (int c = 0; c < h->count(); ++c) {
        if (h->isSectionHidden(c)) continue;
        const QString text = f->grAutoCalcSetup->model()->headerData(c, Qt::Horizontal).toString();
        shown << text;
        const QRect need = fm.boundingRect(QRect(0, 0, h->sectionSize(c) - 8, 1000), Qt::TextWordWrap, text);
        EXPECT_LE(need.height(), 2 * fm.lineSpacing()) << text.toStdString();
        EXPECT_LE(need.width(), h->sectionSize(c) - 8) << text.toStdString();
        EXPECT_LE(need.height(), h->height()) << text.toStdString();
    }
    EXPECT_TRUE(shown.contains("Send day ahead bids")) << shown.join(", ").toStdString();
    EXPECT_TRUE(shown.contains("Include regulating bids")) << shown.join(", ").toStdString();
}

// Shown, the configuration switches the trading window's two timers to its stored flags.
TEST_F(KaloriMarktForms, ConfigurationShownSwitchesTheTimersToItsFlags)
{
    TKaloriMarktData* item = SetupItem();
    ASSERT_NE(item, nullptr);
    item->SetAutoRecalculationEnabled(true);
    item->SetAutoDataProviderUpDateEnabled(false);
    auto* f = Open<TKaloriMarktConfForm>(NodeOf("TKaloriMarktData"));
    ASSERT_NE(f, nullptr);
    ASSERT_FALSE(FFollowed.isEmpty());
    EXPECT_EQ(FFollowed.back(), std::make_pair(true, false));
    item->SetAutoRecalculationEnabled(false);
    item->SetAutoDataProviderUpDateEnabled(true);
    f->Editing = true;
    f->GetData();
    EXPECT_EQ(FFollowed.back(), std::make_pair(false, true));
}

// What a window stores marks its item changed, storing what the item holds does not; the
// grids' edits mark it at once.
TEST_F(KaloriMarktForms, WindowEditsMarkTheirItemChanged)
{
    TKVSubData* node = AddTradedUnit();
    ASSERT_NE(node, nullptr);
    auto* f = Open<TKaloriMarktUnitForm>(node);
    ASSERT_NE(f, nullptr);
    TKmTradedUnit* unit = f->Unit();
    // Each store as a window's OK does it, the window still editing.
    auto store = [](TKVBaseForm* Form) {
        Form->Editing = true;
        Form->SetData();
    };
    // A new unit has no plan: the series list (without "None") shows none chosen, and
    // OK keeps none.
    ASSERT_GT(f->cbTsPlannedEl->count(), 0);
    EXPECT_EQ(f->cbTsPlannedEl->currentIndex(), -1);
    store(f);
    EXPECT_EQ(unit->FData.TSPlannedElProd, 0u);
    unit->SetCalcChanged(false);
    store(f);
    EXPECT_FALSE(unit->GetCalcChanged());
    f->cePrimPosStand->setValue(2.5);
    store(f);
    EXPECT_TRUE(unit->GetCalcChanged());
    EXPECT_EQ(unit->FData.PrimPosStand, 2.5);
    unit->SetCalcChanged(false);
    f->cbRegAllowBlowOff->setChecked(!unit->FData.RegAllowBlowOff);
    store(f);
    EXPECT_TRUE(unit->GetCalcChanged());
    unit->SetCalcChanged(false);
    QAbstractItemModel* g = f->grECU->model();
    Check(g, RowOf(g, "CHP"), 2, true);
    EXPECT_TRUE(unit->GetCalcChanged()) << "a member added";
    unit->SetCalcChanged(false);
    unit->UpdateInternal(0, 0);
    EXPECT_FALSE(unit->GetCalcChanged()) << "empty slots tidied";

    // The provider variables, and a text-file provider's settings and series.
    TKVSubData* group = NodeOf("TDataProviderBaseBaseData");
    auto* pg = Open<TDataProviderBaseForm>(group);
    ASSERT_NE(pg, nullptr);
    TKVBaseData* vars = group->BaseData();
    vars->SetCalcChanged(false);
    pg->btAddUnitClick();
    EXPECT_TRUE(vars->GetCalcChanged());
    vars->SetCalcChanged(false);
    QAbstractItemModel* vm = pg->grVars->model();
    vm->setData(vm->index(0, 1), vm->index(0, 1).data(), Qt::EditRole);
    EXPECT_FALSE(vars->GetCalcChanged());
    vm->setData(vm->index(0, 1), "C:/data", Qt::EditRole);
    EXPECT_TRUE(vars->GetCalcChanged());

    // The set-up's flags without setters of their own: each changed one marks the set-up.
    auto* cf = Open<TKaloriMarktConfForm>(NodeOf("TKaloriMarktData"));
    ASSERT_NE(cf, nullptr);
    TKaloriMarktData* setup = SetupItem();
    cf->cbAutomaticRecalc->setChecked(true);
    store(cf);
    for (QCheckBox* box : {cf->cbReceiveUpdateWarning, cf->cbAutoSpotMarket, cf->cbAutoRegulatingPowerMarket,
                           cf->cbAutoPrognosis}) {
        setup->SetChanged(false);
        store(cf);
        EXPECT_FALSE(setup->GetChanged()) << box->text().toStdString();
        box->setChecked(!box->isChecked());
        store(cf);
        EXPECT_TRUE(setup->GetChanged()) << box->text().toStdString();
    }
    EXPECT_TRUE(setup->ReceiveUpdateWarning);

    auto* pf = Open<TDataProviderFileLineReaderForm>(NodeOf("TDataProviderFileLineReader"));
    ASSERT_NE(pf, nullptr);
    TKVBaseData* reader = pf->Reader();
    store(pf);
    reader->SetCalcChanged(false);
    store(pf);
    EXPECT_FALSE(reader->GetCalcChanged());
    pf->teFilename->setText("other.txt");
    store(pf);
    EXPECT_TRUE(reader->GetCalcChanged());
    reader->SetCalcChanged(false);
    auto* e = new QListWidgetItem(QStringLiteral("Outdoor"), pf->cblVars);
    e->setFlags(e->flags() | Qt::ItemIsUserCheckable);
    e->setCheckState(Qt::Checked);
    EXPECT_TRUE(reader->GetCalcChanged()) << "a series ticked";
}

// The shipped example only looked at in the configuration and closed with OK stays as it
// was read; a field changed there marks it.
TEST_F(KaloriMarktForms, TheShippedExampleStaysUnmodifiedAfterAnUnchangedConfiguration)
{
    const QString file = FDir + QStringLiteral("/DistrictHeating.kxpx");
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() +
                                QStringLiteral("/" KX_EXAMPLES_RELATIVE_PATH "/DistrictHeating.kxpx"),
                            file));
    FForm->UnMarkDataChanged();
    ASSERT_TRUE(FForm->LoadProject(file, false));
    SetCurrentKVMain(&Alt());
    FForm->SetMainCaption();
    ASSERT_FALSE(FForm->windowTitle().contains("(Modified)")) << FForm->windowTitle().toStdString();
    auto* cf = Open<TKaloriMarktConfForm>(NodeOf("TKaloriMarktData"));
    ASSERT_NE(cf, nullptr);
    cf->Editing = true;
    cf->SetData();
    FForm->SetMainCaption();
    EXPECT_FALSE(FForm->windowTitle().contains("(Modified)")) << FForm->windowTitle().toStdString();
    EXPECT_EQ(SetupItem()->AutoDataProviderIntervalMinutes(), 0) << "the default stays stored as it was";
    cf->GetData();
    cf->cbIntervalsProviders->setCurrentText(QStringLiteral("30"));
    cf->Editing = true;
    cf->SetData();
    FForm->SetMainCaption();
    EXPECT_TRUE(FForm->windowTitle().contains("(Modified)")) << FForm->windowTitle().toStdString();
    EXPECT_EQ(SetupItem()->AutoDataProviderIntervalMinutes(), 30);
    // An interval the list does not offer is shown as it is and kept by OK.
    SetupItem()->SetAutoDataProviderIntervalMinutes(7);
    FForm->UnMarkDataChanged();
    cf->GetData();
    EXPECT_EQ(cf->cbIntervalsProviders->currentText().trimmed(), "7");
    EXPECT_EQ(cf->cbIntervalsProviders->itemText(1).trimmed(), "5");
    EXPECT_EQ(cf->cbIntervalsProviders->itemText(2).trimmed(), "7");
    cf->Editing = true;
    cf->SetData();
    EXPECT_EQ(SetupItem()->AutoDataProviderIntervalMinutes(), 7);
    FForm->SetMainCaption();
    EXPECT_FALSE(FForm->windowTitle().contains("(Modified)")) << FForm->windowTitle().toStdString();
}

TEST_F(KaloriMarktForms, ConfigurationHistoryMapsAndPeriodOwners)
{
    TExtCondCalc* ext = GetExtCondCalc();
    ASSERT_NE(ext, nullptr);
    ext->UpdateInternalData(0, 0);
    ASSERT_GT(ext->GetWeatherCount(), 0);
    TExtCondWeather* series = ext->GetWeather(0);
    auto* f = Open<TKaloriMarktConfForm>(NodeOf("TKaloriMarktData"));
    ASSERT_NE(f, nullptr);
    TKaloriMarktData* item = SetupItem();
    // The project has heat demands only: one demand row.
    ASSERT_EQ(f->grHistDemands->rowCount(), 1);
    EXPECT_EQ(f->grHistDemands->item(0, 0)->text(), "Heat");
    f->grHistDemands->item(0, 2)->setText(series->GetDataName());
    // A units' history line: the unit, an energy type and a series.
    EXPECT_TRUE(f->EtypeComboDic.contains("CHP 2"));
    QTest::mouseClick(f->buAddLinePeriods, Qt::LeftButton);
    ASSERT_EQ(f->grHistUnits2->rowCount(), 1);
    f->grHistUnits2->setItem(0, 1, new QTableWidgetItem("CHP 2"));
    f->grHistUnits2->setItem(0, 2, new QTableWidgetItem("Electric production"));
    f->grHistUnits2->setItem(0, 3, new QTableWidgetItem(series->GetDataName()));
    QTest::mouseClick(f->buAddLinePeriods, Qt::LeftButton);
    f->grHistUnits2->setItem(1, 1, new QTableWidgetItem("No such unit"));
    f->seNumDaysBefore->setValue(5);
    f->seNumOfLastDaysNotShown->setValue(3);
    f->SetData();
    EXPECT_EQ(item->TSHistDemandMapList(), QStringList({"dtHeat;0;0" + QString::number(series->UniqueID())}));
    TEnergyPlant* chp2 = nullptr;
    for (int32_t i = 0; TEnergyPlant* u = GetEnergyPlantCalc()->GetProdUnit(i); ++i)
        if (u->GetDataName() == "CHP 2") chp2 = u;
    ASSERT_NE(chp2, nullptr);
    EXPECT_EQ(chp2->TSHistMapList(), QStringList({"Elec_Prod;" + QString::number(series->UniqueID())}));
    EXPECT_EQ(GetProjectIDCalc()->GetData()->ExtendTSDays(), 5);
    EXPECT_EQ(GetProjectIDCalc()->GetData()->LastDaysNotShown(), 3);

    // Loaded back: realised cell empty, the prognosis in its cell; the unit line shown.
    f->Editing = true;
    f->GetData();
    EXPECT_EQ(f->grHistDemands->item(0, 1)->text(), "");
    EXPECT_EQ(f->grHistDemands->item(0, 2)->text(), series->GetDataName());
    ASSERT_EQ(f->grHistUnits2->rowCount(), 1);
    EXPECT_EQ(f->grHistUnits2->item(0, 2)->text(), "Electric production");
    // "Delete line" without a focused row takes the last; on an empty grid it does nothing.
    f->buDeleteLineLowerClick();
    f->buDeleteLineLowerClick();
    EXPECT_EQ(f->grHistUnits2->rowCount(), 0);

    // "Show in toolbar" reaches the series at once.
    QAbstractItemModel* ts = f->grTimeSeries->model();
    const bool was = series->ShowInToolbar();
    Check(ts, 0, 2, !was);
    EXPECT_EQ(series->ShowInToolbar(), !was);
    // Notification settings reach the type at once.
    QAbstractItemModel* n = f->grNotiSetup->model();
    ASSERT_GT(n->rowCount(), 0);
    Check(n, 0, 3, true);
    EXPECT_TRUE(item->NotificationTypes().Items(0).BlinkAlert);
}

TEST_F(KaloriMarktForms, TradedUnitMembersProvidersFormulasSavedAndReopened)
{
    // Both providers offer a day-ahead bidding object; only the second prices and amounts
    // for the reserve markets.
    TDataProviderCalc* providers = GetDataProviderCalc();
    providers->GetData(0)->DayAheadItems().Add("Spot A", 0);
    providers->GetData(1)->DayAheadItems().Add("Spot B", 0);
    providers->GetData(1)->PriceAmountItems().Add("Reserve B", 0);
    TKVSubData* node = AddTradedUnit();
    ASSERT_NE(node, nullptr);
    auto* f = Open<TKaloriMarktUnitForm>(node);
    ASSERT_NE(f, nullptr);
    auto* unit = f->Unit();
    ASSERT_NE(unit, nullptr);
    // The name field at the top shows the unit's name.
    EXPECT_TRUE(f->lDataNameEdit->isVisibleTo(f));
    EXPECT_EQ(f->lDataNameEdit->text(), unit->GetDataName());
    QAbstractItemModel* g = f->grECU->model();
    // The gas boiler has no electricity flow; the electric boiler consumes it.
    EXPECT_EQ(GridColumn(g, 1), QStringList({"CHP", "CHP 2", "El boiler"}));
    // Each list offers the providers that serve its market, the first chosen: both for the
    // day ahead, the second for the regulating and primary markets, and none for the
    // regulating reserve (text files answer no to it).
    EXPECT_EQ(SetupComboTexts(f->cbDayAheadProvider), QStringList({providers->GetData(0)->GetDataName(),
                                                                   providers->GetData(1)->GetDataName()}));
    EXPECT_EQ(f->cbDayAheadProvider->currentIndex(), 0);
    EXPECT_EQ(SetupComboTexts(f->cbDayAheadItem), QStringList({"Spot A"}));
    for (QComboBox* b : {f->cbReg, f->cbPrim}) {
        EXPECT_EQ(b->count(), 1);
        EXPECT_EQ(b->currentData().toUInt(), providers->GetData(1)->UniqueID());
    }
    // Only the regulating reserve's empty list is explained.
    EXPECT_EQ(f->lbProviderHint->text(),
              "Regulating reserve market: No provider with a price/amount list serves the regulating reserve");
    EXPECT_EQ(SetupComboTexts(f->cbRegItem), QStringList({"Reserve B"}));
    EXPECT_EQ(f->cbRegReserve->count(), 0);
    EXPECT_TRUE(f->cbDayAheadItem->isVisibleTo(f));
    EXPECT_EQ(SetupComboTexts(f->cbTsPlannedElLastTimeStamp).value(0), "<Same as planned el-production>");
    EXPECT_EQ(f->lbUpDownBelow->text(), "Downward not allowed below:");
    // Block bids are offered by the text-file provider, so the day-ahead settings show.
    EXPECT_TRUE(f->gbDayAhead->isVisibleTo(f));
    EXPECT_FALSE(f->rgDayAheadBidType[2]->isEnabled());

    // "Use" acts at once.
    const int el = RowOf(g, "El boiler"), chp2 = RowOf(g, "CHP 2");
    Check(g, el, 2, true);
    Check(g, chp2, 2, true);
    TKVBaseData* elUnit = nullptr;
    for (int32_t i = 0; TEnergyPlant* u = GetEnergyPlantCalc()->GetProdUnit(i); ++i)
        if (u->GetDataName() == "El boiler") elUnit = u;
    ASSERT_NE(elUnit, nullptr);
    EXPECT_TRUE(unit->KaloUnitIncluded(elUnit->UniqueID()));
    Check(g, chp2, 2, false);
    EXPECT_EQ(Members(unit->KaloUnits()), std::vector<uint32_t>({elUnit->UniqueID()}));
    // The unit flags are the energy conversion unit's.
    Check(g, el, 3, true);
    EXPECT_TRUE(static_cast<TEnergyPlant*>(elUnit)->TradePriceIndep());

    // A decimal-comma system: "12,5" is stored with a tab.
    TFormatSettings comma = FSavedFormat;
    comma.DecimalSeparator = QLatin1Char(',');
    SetFormatSettings(comma);
    f->cbUserBlockBids->setChecked(true);
    f->teUserBlockBid->setText("12,5");
    f->rgDayAheadBidType[0]->setChecked(true);
    f->cbDayAheadProvider->setCurrentIndex(1);
    const uint32_t provider2 = f->cbDayAheadProvider->currentData().toUInt();
    f->SetData();
    EXPECT_EQ(unit->FData.UserDefBlockValue, "12\t5");
    EXPECT_EQ(unit->DayAheadBidType(), kmDABPriceIndep);
    EXPECT_EQ(unit->FData.DayAheadProvider, provider2);
    EXPECT_EQ(unit->FData.DayAheadProviderItem, providers->GetData(1)->DayAheadItems().GetItems(0).UID());
    EXPECT_EQ(unit->FData.RegReserveProvider, 0u);

    // Saved, reopened, shown under a decimal point.
    SetFormatSettings(FSavedFormat);
    FChoose = FDir + "/trading.kxpx";
    ASSERT_TRUE(FForm->SaveProject(true));
    ASSERT_TRUE(FForm->CloseBtnClick());
    ASSERT_TRUE(FForm->LoadProject(FChoose, false));
    SetCurrentKVMain(&Alt());
    node = NodeOf("TKmTradedUnit");
    ASSERT_NE(node, nullptr);
    f = Open<TKaloriMarktUnitForm>(node);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->teUserBlockBid->text(), "12.5");
    EXPECT_TRUE(f->cbUserBlockBids->isChecked());
    EXPECT_TRUE(f->rgDayAheadBidType[0]->isChecked());
    EXPECT_EQ(f->cbDayAheadProvider->currentData().toUInt(), provider2);
    g = f->grECU->model();
    EXPECT_EQ(g->index(RowOf(g, "El boiler"), 2).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(g->index(RowOf(g, "CHP 2"), 2).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // The electric boiler is its first member: a consumption unit.
    EXPECT_EQ(f->lbUpDownBelow->text(), "Upward not allowed below:");

    // The configuration now shows the primary reserve group.
    auto* conf = Open<TKaloriMarktConfForm>(NodeOf("TKaloriMarktData"));
    ASSERT_NE(conf, nullptr);
    EXPECT_TRUE(conf->gbPrimary->isVisibleTo(conf));
    EXPECT_TRUE(conf->EtypeComboDic.contains(node->BaseData()->GetDataName()));
}

TEST_F(KaloriMarktForms, GroupWindowsListHeatDemandsAndFreeHeatUnits)
{
    // The electric boiler goes into a traded unit; it is then not offered in heat groups.
    TKVSubData* traded = AddTradedUnit();
    ASSERT_NE(traded, nullptr);
    auto* tf = Open<TKaloriMarktUnitForm>(traded);
    ASSERT_NE(tf, nullptr);
    Check(tf->grECU->model(), RowOf(tf->grECU->model(), "CHP"), 2, true);

    AddWithOk(GroupForm<TKaloriMarktHeatProdGroupBaseForm>("TKaloriMarktHeatProdGroupBaseForm",
                                                           NodeOf("TKmHeatProdGroupSubData")));
    auto* hf = Open<TKaloriMarktHeatProdGroupForm>(NodeOf("TKmHeatProdGroup"));
    ASSERT_NE(hf, nullptr);
    // A group's name field at the top shows its name, as a traded unit's does.
    EXPECT_TRUE(hf->lDataNameEdit->isVisibleTo(hf));
    EXPECT_EQ(hf->lDataNameEdit->text(), hf->Group()->GetDataName());
    QAbstractItemModel* hg = hf->grHeatProd->model();
    EXPECT_EQ(GridColumn(hg, 1), QStringList({"Boiler", "CHP 2", "El boiler"}));
    Check(hg, RowOf(hg, "El boiler"), 2, true);
    EXPECT_EQ(Members(hf->Group()->Units()).size(), 1u);

    AddWithOk(GroupForm<TKaloriMarktDemandGroupBaseForm>("TKaloriMarktDemandGroupBaseForm", NodeOf("TKmDemandGroupSubData")));
    auto* df = Open<TKaloriMarktDemandGroupForm>(NodeOf("TKmDemandGroup"));
    ASSERT_NE(df, nullptr);
    EXPECT_TRUE(df->lDataNameEdit->isVisibleTo(df));
    QAbstractItemModel* dg = df->grDemand->model();
    ASSERT_EQ(dg->rowCount(), 1);
    Check(dg, 0, 2, true);
    EXPECT_TRUE(df->Group()->DemandIncluded(dg->index(0, 0).data().toUInt()));
    // History series: "None" and plain series only.
    EXPECT_EQ(SetupComboTexts(df->cbTsHistory).value(0), "None");
    for (int32_t i = 0; i < GetExtCondCalc()->GetWeatherCount(); ++i) {
        TExtCondWeather* w = GetExtCondCalc()->GetWeather(i);
        EXPECT_EQ(SetupComboTexts(df->cbTsHistory).contains(w->GetDataName()), !w->IsTimeSeriesFunction());
    }
    df->cbTsHistory->setCurrentIndex(df->cbTsHistory->count() - 1);
    df->cbStoreDuringCalc->setChecked(true);
    df->SetData();
    EXPECT_EQ(df->Group()->FData.TSUid, df->cbTsHistory->currentData().toUInt());
    EXPECT_TRUE(df->Group()->FData.StoreDuringCalc);
}

TEST_F(KaloriMarktForms, TradedUnitWithoutProvidersKeepsItsSections)
{
    TKVSubData* group = NodeOf("TDataProviderBaseBaseData");
    ASSERT_NE(group, nullptr);
    while (group->SubData().Count() > 0) Alt().DelData(&group->SubData().Items(0), false);
    TKVSubData* node = AddTradedUnit();
    ASSERT_NE(node, nullptr);
    auto* f = Open<TKaloriMarktUnitForm>(node);
    ASSERT_NE(f, nullptr);
    for (QComboBox* b : {f->cbDayAheadProvider, f->cbReg, f->cbPrim, f->cbRegReserve}) EXPECT_EQ(b->count(), 0);
    for (QComboBox* b : {f->cbDayAheadItem, f->cbRegItem, f->cbPrimItem, f->cbRegReserveItem}) EXPECT_FALSE(b->isEnabled());
    // Each empty list says what it needs.
    EXPECT_EQ(f->cbDayAheadProvider->placeholderText(), "No provider has a day-ahead bid list (a store's \"Bid lists\")");
    for (QComboBox* b : {f->cbReg, f->cbPrim})
        EXPECT_EQ(b->placeholderText(), "No provider has a price/amount list (a store's \"Bid lists\")");
    EXPECT_EQ(f->cbRegReserve->placeholderText(), "No provider with a price/amount list serves the regulating reserve");
    EXPECT_TRUE(f->lbProviderHint->isVisibleTo(f));
    EXPECT_EQ(f->lbProviderHint->text().count('\n'), 3) << f->lbProviderHint->text().toStdString();
    EXPECT_TRUE(f->gbDayAhead->isVisibleTo(f));
    EXPECT_TRUE(f->gbRegulating->isVisibleTo(f));
    // Storing leaves the provider ids alone.
    f->SetData();
    EXPECT_EQ(f->Unit()->FData.DayAheadProvider, 0u);
}

// The rows the prognoses window shows: series name -> the items listed under it.
QMap<QString, QString> ShownPrognosisRows(TPrognosesBaseForm* F)
{
    QMap<QString, QString> out;
    for (int r = 0; r < F->FModel->rowCount(); ++r)
        if (!F->tvPrognoses->isRowHidden(r))
            out[F->FModel->item(r, TPrognosesBaseForm::colTSName)->text()] =
                F->FModel->item(r, TPrognosesBaseForm::colItemsUsedIn)->text();
    return out;
}

TEST_F(KaloriMarktForms, PrognosesListUsedSeriesStoreTheChosenPrognosisAndShowTheGraph)
{
    TProjectID* pid = GetProjectIDCalc()->GetData();
    TExtCondCalc* ext = GetExtCondCalc();
    TExtCondWeather& outdoor = examples::SeriesOfSymbol(Alt(), examples::plant::Outdoor);
    TExtCondWeather& spot = examples::SeriesOfSymbol(Alt(), examples::plant::Spot);
    auto* town = dynamic_cast<TDemandData*>(NodeOf("TDemandData")->BaseData());
    ASSERT_NE(town, nullptr);
    // The outdoor symbol decides alone: the daily ratio's mention of the spot series does not count.
    town->SetOutDoorTempSymbol(examples::plant::Outdoor);
    town->SetDaylyRatioFormular("SPOT*2");
    TEnergyPlant* chp2 = nullptr;
    for (int32_t i = 0; TEnergyPlant* u = GetEnergyPlantCalc()->GetProdUnit(i); ++i)
        if (u->GetDataName() == "CHP 2") chp2 = u;
    ASSERT_NE(chp2, nullptr);
    TPowerCurve& pc = chp2->State0()->PowerCurve().Items(0);
    for (TPowerValue pv : {pvElProd, pvHeatProd}) {
        pc.SetColumnEx(pv, "3*outdoor(_0)");
        pc.SetUseFunction(pv, true);
    }

    // The node comes with the market module.
    pid->SetMarketModuleSelected(true);
    Alt().InitializeDataTree(true);
    TKVSubData* node = NodeOf("TPrognosesBaseData");
    ASSERT_NE(node, nullptr);
    auto* f = Open<TPrognosesBaseForm>(node);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->FPrognosisNames.value(0), "(No time series attached)");
    // Without the market module only the payments and the spot market count (the plant's
    // "Power sale" payment prices by the spot series).
    pid->SetMarketModuleSelected(false);
    f->GetData();
    EXPECT_EQ(ShownPrognosisRows(f), (QMap<QString, QString>{{spot.GetDataName(), "Power sale\nSpot market"}}));
    pid->SetMarketModuleSelected(true);
    f->GetData();
    // One finding per item, though the unit mentions the series twice.
    EXPECT_EQ(ShownPrognosisRows(f), (QMap<QString, QString>{{spot.GetDataName(), "Power sale\nSpot market"},
                                                             {outdoor.GetDataName(), "Town\nCHP 2"}}));
    EXPECT_TRUE(f->lDataNameEdit->isVisibleTo(f));

    // The default is the series itself; a chosen name, a name of no series and the empty entry.
    const int row = ext->UIDToNdxWeather(spot.UniqueID());
    ASSERT_GE(row, 0);
    QStandardItemModel* m = f->FModel;
    auto id = [&] { return m->item(row, TPrognosesBaseForm::colPrognosisNameID)->data(Qt::EditRole).toUInt(); };
    EXPECT_EQ(m->item(row, TPrognosesBaseForm::colPrognosisName)->text(), spot.GetDataName());
    EXPECT_EQ(id(), spot.UniqueID());
    const std::pair<QString, uint32_t> choices[] = {{outdoor.GetDataName().toUpper(), outdoor.UniqueID()},
                                                    {"no such series", 0u},
                                                    {"(No time series attached)", 0u},
                                                    {outdoor.GetDataName(), outdoor.UniqueID()}};
    for (const auto& [text, want] : choices) {
        m->setData(m->index(row, TPrognosesBaseForm::colPrognosisName), text);
        EXPECT_EQ(id(), want) << text.toStdString();
    }
    f->SetData();
    EXPECT_EQ(spot.PrognosisID(), outdoor.UniqueID());
    // A used series left at its default stores its own id.
    EXPECT_EQ(outdoor.PrognosisID(), outdoor.UniqueID());

    // The graph: the spot series and its prognosis over the calculation period.
    f->ColAsGraphicPropertiesButtonClick(row);
    TPrognosesBaseData* item = f->Item();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GraphTitle, "Prognosis for time series used in Power sale; Spot market");
    EXPECT_EQ(item->Titles[0], spot.GetDataName() + " [" + examples::plant::Spot + "]");
    EXPECT_EQ(item->Titles[1], outdoor.GetDataName() + " [" + examples::plant::Outdoor + "]");
    for (const TTimeValueAr& a : item->TTVA)
        if (!a.empty()) {
            EXPECT_LE(a.front().Time, ext->CalcStartTime());
            EXPECT_GE(a.back().Time, ext->CalcEndTime());
        }
    TEnergyUnitsTimeSeriesForm* graph = EnergyUnitsTimeSeriesFormOf(EnergyUnitsTimeSeriesKey(item));
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->windowTitle(), item->GraphTitle);
    EXPECT_EQ(graph->ChartCount, 1);
}

TEST(PrognosesGraphYears, WholeYearsOfThePeriodAtLeastOne)
{
    const std::pair<double, int32_t> cases[] = {{200, 1}, {800, 2}, {0, 1}, {365.25 * 2.5, 2}, {365.25 * 3.5, 4}};
    for (const auto& [days, years] : cases)
        EXPECT_EQ(TPrognosesBaseData::GraphYears(1000, 1000 + days), years) << days;
}

}  // namespace
}  // namespace kx
