// The transmissions in the started program: the "Transmissions" node adds lines for the
// next pair of sites not yet connected and refuses with one site or when all pairs are
// connected; the editor's four close checks (with the carrier as chosen, not as stored);
// what it stores of numbers, formulas and the operation period, all or nothing; the
// hydraulic preview against the calculation side and hand arithmetic, following the
// temperatures entered in the site data dialog; the overview grid under a decimal comma
// and with equal sites; ".trm" files; and a two-site plant entered here that calculates
// with closed balances.
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/ui/KVBaseForm.h"
#include "document/ui/KVBaseFormDialog.h"
#include "document/ui/KVMainDataForms.h"
#include "editors/ui/FuelBase.h"
#include "editors/ui/KXDataOverviewTransmissionsForm.h"
#include "editors/ui/TransmissionForm.h"
#include "examples/PlantBuilding.h"
#include "examples/TwoSitePlant.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "overviews/ui/KXDataOverviewForm.h"
#include "overviews/ui/KXLeftSideMenu.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/SysUtils.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/SiteData.h"
#include "sites/SitesDataCalc.h"
#include "sites/TransmissionData.h"
#include "sites/TransmissionDataCalc.h"
#include "strategy/ui/SiteDataEditForm.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/app/PlantFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"

#include <QtCore/QFileInfo>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace kx {
namespace {

using namespace examples;

// Tests drive the real main window. A helper clicks a node in the data tree, takes the form that
// the click brought up, and works on its fields, while the checks read the stored line or site
// directly. The global state touched here (current project, file dialog hooks, number format,
// overview forms) is shared with other tests in the process. SetUp therefore saves or replaces it,
// and TearDown puts the hooks and the format back.
class TransmissionEditors : public MainWindowFiles {
protected:
    void SetUp() override
    {
        // The base part has to run first, because the next lines use FForm and the project at
        // index 0.
        MainWindowFiles::SetUp();
        FForm->resize(1600, 900);
        SetCurrentKVMain(&Alt());
        // Stands in for both file dialogs. A test puts the path into FChoose beforehand; an empty
        // FChoose returns false, like a dialog that was cancelled. The lambda holds this, so the
        // hooks must be emptied before the fixture goes away.
        auto choose = [this](const QString&, const QString&, const QString&, QString& File) {
            File = FChoose;
            return !FChoose.isEmpty();
        };
        BaseFormHooks().OpenFileName = choose;
        BaseFormHooks().SaveFileName = choose;
        // Some tests switch to a decimal comma, and the format is global. Without this copy the
        // comma would leak into later tests that type or compare "0.1".
        FSavedFormat = FormatSettings();
    }
    void TearDown() override
    {
        // Googletest runs TearDown after a failed ASSERT too, so the format and the hooks are
        // reset even when a test stops halfway.
        SetFormatSettings(FSavedFormat);
        BaseFormHooks().OpenFileName = {};
        BaseFormHooks().SaveFileName = {};
        OverviewFormRegister().ClearOverviewForms();
        MainWindowFiles::TearDown();
    }
    TKVMain& Alt() const { return *KVMainList().Items(0); }
    // Nodes are looked up by their numeric id on each call and not kept, so a helper needs no care
    // about when it was first called. 375 holds the transmission lines, 350 the sites.
    TKVSubData& Lines() { return *Alt().SubDataById(375); }
    TKVSubData& Sites() { return *Alt().SubDataById(350); }
    TProjectID& Pid() { return *GetProjectIDCalc()->GetData(); }
    // Sites until the project has Count.
    void SitesUpTo(int Count)
    {
        // Count is read again on each pass, and the new name is the count plus one. With one site
        // there and Count 3, this adds "Site 2" and "Site 3"; with enough sites already it adds
        // nothing.
        while (Sites().SubData().Count() < Count)
            NewItem<TSitedata>(Alt(), Sites(), 0, "TSitedata", QStringLiteral("Site %1").arg(Sites().SubData().Count() + 1));
    }
    uint32_t SiteId(int Ndx) { return Sites().SubData().Items(Ndx).BaseData()->UniqueID(); }
    TSitedata& SiteAt(int Ndx) { return *dynamic_cast<TSitedata*>(Sites().SubData().Items(Ndx).BaseData()); }
    // Gives nullptr past the end of the list and also when the item there is no transmission, so
    // callers that need the line must check it.
    TTransmissionData* LineAt(int Ndx)
    {
        return Ndx < Lines().SubData().Count() ? dynamic_cast<TTransmissionData*>(Lines().SubData().Items(Ndx).BaseData())
                                               : nullptr;
    }
    TKXDataMainForm* View()
    {
        auto* dm = dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(&Alt()));
        EXPECT_NE(dm, nullptr);
        // Items are often added straight to the data, so the tree is updated here before a test
        // looks for a node in it.
        if (dm) dm->UpdateDataTree();
        return dm;
    }
    // The same steps as a user's click: make the node current, then run the tree's click handler.
    // The ASSERTs leave only this helper, not the calling test, so callers still have to check the
    // form they get afterwards.
    void Click(TKVSubData* Node)
    {
        ASSERT_NE(Node, nullptr);
        TKXDataMainForm* dm = View();
        ASSERT_NE(dm, nullptr);
        // The model must be synchronised before IndexOf, or a node added a moment ago has no valid
        // index yet.
        dm->DataTreeModel()->Sync();
        const QModelIndex i = dm->DataTreeModel()->IndexOf(Node);
        ASSERT_TRUE(i.isValid());
        dm->DataTree()->setCurrentIndex(i);
        dm->TreeView1Click();
    }
    TTransmissionBaseForm* Category()
    {
        Click(&Lines());
        auto* c = dynamic_cast<TTransmissionBaseForm*>(DataTreeMenuForm());
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns a pointer. The caller stops on the null pointer instead.
        EXPECT_NE(c, nullptr);
        return c;
    }
    TTransmissionData* AddLine(uint32_t Fuel)
    {
        TTransmissionBaseForm* c = Category();
        if (!c) return nullptr;
        test::TNoModalGuard noWindow;
        // Zero for both sites leaves the choice of the pair to the node, which takes the next one
        // without a line for this carrier. The guard is there because a successful add must not
        // bring up a message box.
        return c->AddNew(0, 0, Fuel, false);
    }
    TTransmissionForm* Open(TTransmissionData* Line)
    {
        Click(Alt().GetSubData(Line));
        auto* f = dynamic_cast<TTransmissionForm*>(ActiveDataForm(Alt()));
        EXPECT_NE(f, nullptr);
        if (f) {
            // Checks that the editor shows the requested line. A form left over from an earlier
            // click would otherwise let a test type into the wrong line.
            EXPECT_EQ(f->Data(), Line);
        }
        return f;
    }
    // The text of the message box Call shows, answered with OK.
    QString Told(const std::function<void()>& Call)
    {
        QString said;
        // The answer is arranged before Call runs, because a modal box blocks Call until it is
        // closed. If no box appears, the returned text stays empty and the caller's contains()
        // check fails.
        test::DriveModal([&](QWidget* w) {
            said = ModalText(w);
            test::ClickButton(w, QStringLiteral("OK"));
        });
        Call();
        return said;
    }
    static void Pick(QComboBox* C, uint32_t Data)
    {
        // findData gives -1 for an unknown id. Passing that on would clear the selection, which in
        // this editor is a test case of its own, so it is stopped here.
        const int at = C->findData(Data);
        ASSERT_GE(at, 0) << Data;
        C->setCurrentIndex(at);
        // Qt emits activated only when a user picks an entry, not on setCurrentIndex. It is
        // emitted by hand so that the form's handlers for a user's choice run as well.
        emit C->activated(at);
    }
    static void Type(QLineEdit* E, const QString& Text)
    {
        E->setText(Text);
        // setText does not emit editingFinished. Without this line, whatever the form does when a
        // field is left, such as refreshing the hydraulic preview, would not happen.
        emit E->editingFinished();
    }
    TFormatSettings FSavedFormat;
};

TEST_F(TransmissionEditors, TheNodeConnectsTheNextPairOfSitesAndRefusesWhenAllAreConnected)
{
    // Three sites make three pairs: A-B, A-C and B-C. Two lines through AddLine leave exactly one
    // pair for the menu entry, and a fourth heat line must be refused.
    SitesUpTo(3);
    TTransmissionBaseForm* c = Category();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->EditBtn->text(), QStringLiteral("Add new Transmission"));
    c->SetUpMenuLocal();
    for (QAction* a : {c->AddNewHeatItem, c->AddNewProcHeatItem, c->AddNewCoolItem}) EXPECT_TRUE(a->isVisible());
    for (const char* hidden : {"AddItem", "DeleteItem", "SaveItem"}) EXPECT_FALSE(c->MenuItem(QLatin1String(hidden))->isVisible());

    // A-B and A-C are there: the heat menu entry makes B-C and opens it.
    ASSERT_NE(AddLine(kHeatFuelID), nullptr);
    ASSERT_NE(AddLine(kHeatFuelID), nullptr);
    EXPECT_TRUE(LineAt(0)->IsTransmissionBetween(SiteId(0), SiteId(1)));
    EXPECT_TRUE(LineAt(1)->IsTransmissionBetween(SiteId(0), SiteId(2)));
    c = Category();
    {
        test::TNoModalGuard noWindow;
        c->AddNewHeatItem->trigger();
    }
    ASSERT_EQ(Lines().SubData().Count(), 3);
    TTransmissionData* bc = LineAt(2);
    EXPECT_EQ(bc->SiteA(), SiteId(1));
    EXPECT_EQ(bc->SiteB(), SiteId(2));
    EXPECT_EQ(bc->FuelId(), kHeatFuelID);
    auto* editor = dynamic_cast<TTransmissionForm*>(ActiveDataForm(Alt()));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Data(), bc);

    // Every pair has its heat line now; a line drawn between two of them is refused
    // whichever site comes first; another carrier still connects them.
    c = Category();
    EXPECT_TRUE(Told([&] { c->AddNewHeatItem->trigger(); }).contains(QLatin1String(trm::AllConnected)));
    for (auto [a, b] : {std::pair{2, 1}, {1, 2}})
        EXPECT_TRUE(Told([&] { EXPECT_EQ(c->AddNew(SiteId(a), SiteId(b), kHeatFuelID, false), nullptr); })
                        .contains(QLatin1String(trm::AlreadyConnected)));
    EXPECT_EQ(Lines().SubData().Count(), 3);
    // Nor does the editor's copy find a free pair.
    editor = Open(bc);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(Told([&] { editor->CopyData(); }).contains(QLatin1String(trm::AllConnected)));
    EXPECT_EQ(Lines().SubData().Count(), 3);
    // The start-up installed the lines' set-data steps.
    EXPECT_TRUE(OnTransmissionPreSetData && OnTransmissionPostSetData);
    // Pairs are counted for each carrier separately. All three are taken for heat, yet cooling
    // starts again at the first pair, A-B.
    TTransmissionData* cool = AddLine(kCoolingFuelID);
    ASSERT_NE(cool, nullptr);
    EXPECT_EQ(cool->FuelId(), kCoolingFuelID);
    EXPECT_TRUE(cool->IsTransmissionBetween(SiteId(0), SiteId(1)));
}

TEST_F(TransmissionEditors, OneSiteRefusesAddingAndLoading)
{
    ASSERT_EQ(Sites().SubData().Count(), 1);
    TTransmissionBaseForm* c = Category();
    ASSERT_NE(c, nullptr);
    FChoose = FDir + "/never.trm";
    EXPECT_TRUE(Told([&] { c->AddNewHeatItem->trigger(); }).contains(QLatin1String(trm::OnlyOneSite)));
    EXPECT_TRUE(Told([&] { c->LoadItemClick(); }).contains(QLatin1String(trm::OnlyOneSite)));
    EXPECT_EQ(Lines().SubData().Count(), 0);
    EXPECT_TRUE(FOffered.isEmpty()) << "no file was asked for";
}

TEST_F(TransmissionEditors, TheEditorRefusesToCloseOnEachOfItsChecks)
{
    SitesUpTo(2);
    // Both lines join the same two sites, which is allowed because their carriers differ. The last
    // case below needs this heat line to collide with.
    ASSERT_NE(AddLine(kHeatFuelID), nullptr);
    TTransmissionData* cool = AddLine(kCoolingFuelID);
    ASSERT_NE(cool, nullptr);
    TTransmissionForm* f = Open(cool);
    ASSERT_NE(f, nullptr);
    // Each case makes one edit in the open form and names the message that must follow. The edits
    // are stored as functions because they may run only after the form has been refilled in the
    // loop.
    const struct {
        const char* Name;
        std::function<void()> Edit;
        const char* Message;
    } cases[] = {
        {"no site A", [&] { f->siteAComboBox->setCurrentIndex(-1); }, trm::SiteANotSelected},
        {"no site B", [&] { f->siteBComboBox->setCurrentIndex(-1); }, trm::SiteBNotSelected},
        {"the same site twice", [&] { Pick(f->siteBComboBox, SiteId(0)); }, trm::SameSites},
        // The cooling line turned into a second heat line between the two sites, with the
        // sites the other way round: the carrier chosen counts, not the one stored.
        {"a second heat line",
         [&] {
             Pick(f->cboEnergyTypes, kHeatFuelID);
             Pick(f->siteAComboBox, SiteId(1));
             Pick(f->siteBComboBox, SiteId(0));
         },
         trm::OneOfEachType},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Refilling the form from the stored line undoes the previous case's edit. Otherwise a
        // missing site A from the first case would still be there in the second and give the wrong
        // message.
        f->GetData();
        c.Edit();
        const QString said = Told([&] { EXPECT_FALSE(f->CheckDataBeforeClose()); });
        EXPECT_TRUE(said.contains(QLatin1String(c.Message))) << said.toStdString();
    }
    // Back as stored: the line may be left, and stays a cooling line.
    f->GetData();
    {
        test::TNoModalGuard noWindow;
        // The refused edits were made in the form only. After the refill the check must pass
        // without a message, and the line must still have its own carrier.
        EXPECT_TRUE(f->CheckDataBeforeClose());
    }
    EXPECT_EQ(cool->FuelId(), kCoolingFuelID);
}

TEST_F(TransmissionEditors, TheEditorStoresNumbersFormulasAndThePeriodAsTyped)
{
    SitesUpTo(2);
    Pid().SetBudgetModuleSelected(true);
    TFormatSettings comma = FormatSettings();
    comma.DecimalSeparator = QLatin1Char(',');
    comma.ThousandSeparator = QLatin1Char('.');
    // The comma is set before the editor opens, so the fields are filled and read back with the
    // same decimal mark.
    SetFormatSettings(comma);
    TTransmissionData* line = AddLine(kHeatFuelID);
    ASSERT_NE(line, nullptr);
    TTransmissionForm* f = Open(line);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->opRestrictedCheckBox->isChecked());
    TExtCondCalc* ext = GetExtCondCalc();
    // With no period stored, the two date fields show the start and end of the calculation.
    EXPECT_EQ(f->opFromDateEdit->date(), DateTimeToQDate(ext->CalcStartTime()));
    EXPECT_EQ(f->opToDateEdit->date(), DateTimeToQDate(ext->CalcEndTime()));

    // "12,5" reads as a number under the decimal comma, while "Cap*0,02" does not and so has to be
    // kept as a formula. The emptied ground temperature is the third kind of input: it must end as
    // the number 0, not as an empty formula.
    Type(f->capacityTextEdit, QStringLiteral("12,5"));
    Type(f->lossTextEdit, QStringLiteral("Cap*0,02"));
    f->GroundTempEdit->clear();
    f->opRestrictedCheckBox->setChecked(true);
    // floor drops the time of day, since a date field holds whole days only. With it the stored
    // value can be compared exactly; 31 is a number of days.
    const TDateTime from = std::floor(ext->CalcStartTime()) + 31;
    f->opFromDateEdit->setDate(DateTimeToQDate(from));
    f->SetData();
    EXPECT_FLOAT_EQ(line->GetCapacity(), 12.5f);
    EXPECT_FALSE(line->UseCapacityEx());
    EXPECT_TRUE(line->UseLossEx());
    // A stored formula has a tab in place of the decimal mark, so its text does not depend on the
    // local format. "Cap*0,02" is kept as "Cap*0", tab, "02", and GetData turns the tab back into
    // a comma.
    EXPECT_EQ(line->GetLossEx(), QStringLiteral("Cap*0\t02"));
    EXPECT_FLOAT_EQ(line->GetLoss(), 0.f);
    EXPECT_FALSE(line->UseGroundTempEx());
    EXPECT_DOUBLE_EQ(line->GroundTemp(), 0);
    EXPECT_DOUBLE_EQ(line->OperationalFrom(), from);

    // Shown again: the number with two decimals, the formula with the local mark.
    f->GetData();
    EXPECT_EQ(f->capacityTextEdit->text(), QStringLiteral("12,50"));
    EXPECT_EQ(f->lossTextEdit->text(), QStringLiteral("Cap*0,02"));
    EXPECT_TRUE(f->opRestrictedCheckBox->isChecked());
    f->opRestrictedCheckBox->setChecked(false);
    f->SetData();
    // Zero in both dates is how a line without a restricted period is stored. Clearing the box
    // must reset them, not leave the earlier dates behind.
    EXPECT_DOUBLE_EQ(line->OperationalFrom(), 0);
    EXPECT_DOUBLE_EQ(line->OperationalTo(), 0);

    // A date before the calculation start is refused and replaced by the start.
    f->GetData();
    f->opRestrictedCheckBox->setChecked(true);
    f->opFromDateEdit->setDate(DateTimeToQDate(ext->CalcStartTime() - 400));
    // setDate alone is accepted; the check hangs on editingFinished. The signal is emitted inside
    // Told because its handler opens the message box.
    const QString said = Told([&] { emit f->opFromDateEdit->editingFinished(); });
    EXPECT_TRUE(said.contains(QLatin1String("Date has to be later than calculation start time"))) << said.toStdString();
    EXPECT_EQ(f->opFromDateEdit->date(), DateTimeToQDate(ext->CalcStartTime()));
}

// The pipe as the hydraulic preview sees it: 1000 m, 200 mm, 0.1 mm roughness,
// 0.5 W/(m K), ground 8 degrees, at most 2 m/s and 100 Pa/m; the sites' heat supply 60 and
// return 40 degrees (a new site's defaults).
constexpr double PipeLength = 1000, PipeQ = 0.5, Ground = 8;
double HandLossMW(double Supply, double Return)
{
    // 1000 m at 0.5 W/(m K) gives 0.5 kW per degree. Supply 60 and return 40 lie 52 and 32 degrees
    // above the ground, together 84, so the loss is 42 kW or 0.042 MW. The result is rounded to
    // whole kilowatts; with a supply of 70 it is 94 degrees and 0.047 MW.
    return std::round(PipeLength * PipeQ / 1000 * ((Supply - Ground) + (Return - Ground)) / 1000 * 1000) / 1000;
}

TEST_F(TransmissionEditors, TheHydraulicPreviewIsWhatTheCalculationUsesAndFollowsTheSiteDialog)
{
    SitesUpTo(2);
    // Set before the editor is opened, which is then expected to offer the choice between the
    // simple and the hydraulic calculation.
    Pid().SetIncludeTransmissionConstraints(true);
    TTransmissionData* line = AddLine(kHeatFuelID);
    ASSERT_NE(line, nullptr);
    TTransmissionForm* f = Open(line);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->gbCalculationType->isVisible());
    f->rbHydraulic->click();
    EXPECT_TRUE(f->transmissionContraintsGroupBox->isVisible());
    EXPECT_FALSE(f->capLossGroupBox->isVisible());
    for (auto [edit, text] : {std::pair{f->LengthOfTransmissionEdit, "1000"}, {f->InternalDiameterEdit, "200"},
                              {f->PipeRoughnessEdit, "0.1"}, {f->SpecificHeatlossEdit, "0.5"},
                              {f->GroundTempEdit, "8"}, {f->MaxVelocityEdit, "2"}, {f->MaxPressureGradientEdit, "100"}})
        Type(edit, QLatin1String(text));
    // The preview follows at once; the line changes only when stored.
    EXPECT_EQ(f->StorageLossPreviewEdit->text(), Format(QStringLiteral("%.3f"), {HandLossMW(60, 40)}));
    // The length is still 0 in the line although the preview already shows a loss, so the preview
    // must work from the fields and not from the stored values.
    EXPECT_DOUBLE_EQ(line->LengthOfTransmission(), 0);
    // The calculation below reads the line, not the form, so the fields have to be stored before
    // the two can be compared.
    f->SetData();
    EXPECT_EQ(line->TransType(), ttHydraulic);
    EXPECT_DOUBLE_EQ(line->LengthOfTransmission(), PipeLength);
    TTransmissionCalc* calc = GetTransmissionCalc();
    const TDateTime t0 = GetExtCondCalc()->CalcStartTime();
    const double cap = calc->CapacityWithTransmissionConstraints(*line, t0, nullptr, false);
    EXPECT_EQ(f->StorageCapicityPreviewEdit->text(), Format(QStringLiteral("%.2f"), {cap}));
    // Worked out in python from the method's steps (velocity lowered from 2 m/s by 0.01
    // until the Colebrook friction with Aitken's step gives at most 100 Pa/m: 1.52 m/s;
    // water at 50 degrees 988.02 kg/m3 and 4.181 kJ/(kg K); less half the loss, 21 kW).
    EXPECT_NEAR(cap, 3.9241, 0.0005);
    EXPECT_EQ(f->StorageCapicityPreviewEdit->text(), QStringLiteral("3.92"));
    EXPECT_DOUBLE_EQ(calc->LossWithTransmissionConstraints(*line, t0, nullptr, false, false), HandLossMW(60, 40));
    EXPECT_EQ(f->edZoneIndex->text(), QStringLiteral("1"));
    EXPECT_EQ(f->edForwardTemp->text(), QStringLiteral("60"));
    EXPECT_EQ(f->edReturnTemp->text(), QStringLiteral("40"));

    // Site 1 requires 70 degrees now, entered in its data dialog from the sites form.
    TKVSubData& site1 = Sites().SubData().Items(0);
    TKVBaseForm* siteForm = FormOfNode(Alt(), &site1);
    ASSERT_NE(siteForm, nullptr);
    EXPECT_EQ(siteForm->FormClassName(), QStringLiteral("TSitesfrm"));
    siteForm->SetKVSubData(&site1);
    QAction* edit = siteForm->MenuItem(QStringLiteral("meEditSiteProperties"));
    ASSERT_NE(edit, nullptr);
    bool shown = false;
    // The dialog runs modally inside trigger(), so its answers are arranged first. The flag shown
    // tells a dialog that was filled in from one that did not open, since in the second case the
    // checks in this function would not run at all.
    test::DriveModal([&](QWidget* w) {
        auto* d = w->findChild<TSiteDataEditForm*>();
        ASSERT_NE(d, nullptr);
        shown = true;
        QTreeWidgetItem* heat = d->RowOfFuel(kHeatFuelID);
        ASSERT_NE(heat, nullptr);
        EXPECT_EQ(d->RowOfFuel(kElectricityFuelID), nullptr) << "electricity is not restricted to lines";
        heat->setText(TSiteDataEditForm::colMinimumRequired, QStringLiteral("70"));
        test::ClickButton(w, QStringLiteral("OK"));
    });
    edit->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(SiteAt(0).HydraulicSiteDataColl().GetItemByFuelID(kHeatFuelID).RequiredSupplyTempMin(), QStringLiteral("70"));
    EXPECT_TRUE(SiteAt(0).GetCalcChanged());
    f = Open(line);
    ASSERT_NE(f, nullptr);
    // Reopening the line must pick up the new site temperature. Site 2 still asks for 60 degrees,
    // yet the preview now uses 70: 94 degrees times 0.5 kW make 0.047 MW.
    EXPECT_EQ(f->StorageLossPreviewEdit->text(), Format(QStringLiteral("%.3f"), {HandLossMW(70, 40)}));
    EXPECT_EQ(f->edForwardTemp->text(), QStringLiteral("70"));

    // Site 2 without a supply temperature: said once, and no figures.
    SiteAt(1).HydraulicSiteDataColl().GetItemByFuelID(kHeatFuelID).SetRequiredSupplyTempMin(QString());
    // Another node is clicked first, so that the click inside Told is a real change of node and
    // shows the line's editor afresh, together with its message.
    Click(&Sites().SubData().Items(0));
    const QString said = Told([&] { Click(Alt().GetSubData(line)); });
    EXPECT_TRUE(said.contains(QLatin1String(trm::MissingSiteTemperatures))) << said.toStdString();
    f = dynamic_cast<TTransmissionForm*>(ActiveDataForm(Alt()));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->StorageCapicityPreviewEdit->text(), QStringLiteral("n/a"));
    {
        // The message has been given once. A further edit recalculates the preview without asking
        // again, and the figure stays "n/a" because the temperature is still missing.
        test::TNoModalGuard once;
        Type(f->LengthOfTransmissionEdit, QStringLiteral("1200"));
    }
    EXPECT_EQ(f->StorageCapicityPreviewEdit->text(), QStringLiteral("n/a"));
}

TEST_F(TransmissionEditors, TheSiteDialogStoresOnlyWhatChangedAndShowsOnlyRestrictedResources)
{
    SitesUpTo(2);
    TSitedata& site = SiteAt(1);
    TSitesHydraulicCollItem& elec = site.HydraulicSiteDataColl().GetItemByFuelID(kElectricityFuelID);
    // Electricity has no row in the dialog. The value set here must survive both stores below,
    // which shows that SetData leaves resources it does not display alone.
    elec.SetRequiredSupplyTempMin(QStringLiteral("11"));
    TKVBaseFormDialog dialog;
    // Cleared after the set-up changes, so that from here on the flag can only come from what the
    // dialog stores.
    site.SetCalcChanged(false);
    dialog.SetSubData(&Sites().SubData().Items(1));
    auto* d = dynamic_cast<TSiteDataEditForm*>(dialog.KVBaseFrm());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->txtSiteName->text(), QStringLiteral("Site 2"));
    EXPECT_EQ(d->RowOfFuel(kElectricityFuelID), nullptr);
    ASSERT_NE(d->RowOfFuel(kCoolingFuelID), nullptr);
    // Storing an untouched dialog must not mark the site as changed, which would ask for a new
    // calculation without reason. The second SetData, after one edited cell, must mark it.
    d->SetData();
    EXPECT_FALSE(site.GetCalcChanged()) << "nothing changed";
    EXPECT_EQ(elec.RequiredSupplyTempMin(), QStringLiteral("11"));
    d->GetData();
    d->RowOfFuel(kCoolingFuelID)->setText(TSiteDataEditForm::colMinimumDelivered, QStringLiteral("12,5"));
    d->SetData();
    EXPECT_TRUE(site.GetCalcChanged());
    EXPECT_EQ(site.HydraulicSiteDataColl().GetItemByFuelID(kCoolingFuelID).DeliveredReturnTempMin(), QStringLiteral("12,5"));
    EXPECT_EQ(elec.RequiredSupplyTempMin(), QStringLiteral("11"));
}

TEST_F(TransmissionEditors, TheGridStoresADecimalCommaNumberAndRefusesEqualSites)
{
    SitesUpTo(2);
    TTransmissionData* line = AddLine(kHeatFuelID);
    ASSERT_NE(line, nullptr);
    line->SetDataName(QStringLiteral("Line"));
    TFormatSettings comma = FormatSettings();
    comma.DecimalSeparator = QLatin1Char(',');
    comma.ThousandSeparator = QLatin1Char('.');
    SetFormatSettings(comma);
    TKXDataMainForm* dm = View();
    ASSERT_NE(dm, nullptr);
    for (const auto& item : dm->LeftSideMenu()->Items())
        if (item->SubId == 375) dm->LeftSideMenu()->tlMainClick(item->Node, false);
    // Runs the event loop for a moment, so that work queued by the menu click is done before the
    // active grid is fetched.
    QTest::qWait(200);
    auto* g = dynamic_cast<TKXDataOverviewTransmissionsForm*>(dm->OverviewHost()->ActiveGrid());
    ASSERT_NE(g, nullptr);
    TKXOverviewModel* m = g->Grid()->Model();
    TKXOverviewRow* row = nullptr;
    // The row is found by the line it stands for and not by position. Data is tested first because
    // the model may also hold rows without an item behind them.
    for (TKXOverviewRow* r : m->AllRows())
        if (r->Data && r->Data->BaseData() == line) row = r;
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Value(g->colSiteA).toString(), QStringLiteral("Site 1"));
    EXPECT_EQ(row->Value(g->colEnergyType).toString(), line->GetEnergyTypeName());
    EXPECT_TRUE(OverviewValueIsEmpty(row->Value(g->colPipeLength))) << "a simple line shows no pipe";

    // Captures row by reference, so after row is looked up again the same lambda edits the new
    // row.
    const auto edit = [&](int Col, const QVariant& V) { ASSERT_TRUE(m->setData(m->IndexOf(row, Col), V, Qt::EditRole)); };
    // Gives the line a formula beforehand. The number typed into the grid has to take its place,
    // which the check on UseCapacityEx after ApplyChanges confirms.
    line->SetCapacityEx(QStringLiteral("2*3"));
    edit(g->colCapacity, QStringLiteral("12,5"));
    {
        test::TNoModalGuard noWindow;
        g->ApplyChanges();
    }
    EXPECT_FLOAT_EQ(line->GetCapacity(), 12.5f);
    EXPECT_FALSE(line->UseCapacityEx());

    // Looked up again after ApplyChanges, because the row pointer from before may no longer belong
    // to the model.
    for (TKXOverviewRow* r : m->AllRows())
        if (r->Data && r->Data->BaseData() == line) row = r;
    const uint32_t b = line->SiteB();
    // Site A is already "Site 1", so this makes both ends equal. The refused change must leave the
    // stored site B at the value remembered in b.
    edit(g->colSiteB, QStringLiteral("Site 1"));
    const QString said = Told([&] { g->ApplyChanges(); });
    EXPECT_TRUE(said.contains(QLatin1String("cannot have the same values"))) << said.toStdString();
    EXPECT_EQ(line->SiteB(), b);
    // RevertChanges asks for confirmation, so the "Yes" has to be waiting before it is called.
    // Reverting also clears the refused edit out of the grid before the next steps.
    test::DriveModal([](QWidget* w) { test::ClickButton(w, "Yes"); });
    g->RevertChanges();

    // The ribbon's "Transmission": heat has no free pair left, cooling gets one and opens
    // in the data dialog.
    QToolButton* add = g->AddTransmissionButton();
    ASSERT_NE(add, nullptr);
    // Builds the handler for the window that asks for the resource. Resource is copied into the
    // returned function, which runs after pick has ended.
    const auto pick = [](const QString& Resource) {
        return [Resource](QWidget* w) {
            auto* c = w->findChild<QComboBox*>("Items");
            ASSERT_NE(c, nullptr);
            c->setCurrentIndex(c->findText(Resource));
            test::ClickButton(w, "OK");
        };
    };
    QString refused;
    // The handlers answer the windows in the order they appear: first the choice of the resource,
    // then the refusal, whose text is kept for the check.
    test::DriveModals({pick(line->GetEnergyTypeName()), [&](QWidget* w) {
                           refused = ModalText(w);
                           test::ClickButton(w, "OK");
                       }});
    add->click();
    EXPECT_TRUE(refused.contains(QLatin1String(trm::AllConnected))) << refused.toStdString();
    EXPECT_EQ(Lines().SubData().Count(), 1);
    const QString cooling = GetFuelDataCalc()->UidToDataName(kCoolingFuelID);
    // Cancel in the new line's window takes it away again; OK keeps it.
    test::DriveModals({pick(cooling), [](QWidget* w) { test::ClickButton(w, "Cancel"); }});
    add->click();
    EXPECT_EQ(Lines().SubData().Count(), 1);
    test::DriveModals({pick(cooling), [](QWidget* w) { test::ClickButton(w, "OK"); }});
    add->click();
    ASSERT_EQ(Lines().SubData().Count(), 2);
    EXPECT_EQ(LineAt(1)->FuelId(), kCoolingFuelID);
}

TEST_F(TransmissionEditors, TheGridShowsAHydraulicLineWithItsZoneAndCalculatedFigures)
{
    SitesUpTo(2);
    Pid().SetIncludeTransmissionConstraints(true);
    TTransmissionData* line = AddLine(kHeatFuelID);
    ASSERT_NE(line, nullptr);
    // The same pipe as in the editor's preview test, but set directly in the line, so the grid
    // must arrive at the same 3.92 MW without the editor having been opened.
    line->SetTransType(ttHydraulic);
    line->SetLengthOfTransmission(PipeLength);
    line->SetInternalDiameter(200);
    line->SetPipeRoughness(0.1);
    line->SetSpecificHeatloss(PipeQ);
    line->SetGroundTemp(Ground);
    line->SetMaxVelocity(2);
    line->SetMaxPressureGradient(100);
    TKXDataMainForm* dm = View();
    ASSERT_NE(dm, nullptr);
    for (const auto& item : dm->LeftSideMenu()->Items())
        if (item->SubId == 375) dm->LeftSideMenu()->tlMainClick(item->Node, false);
    QTest::qWait(200);
    auto* g = dynamic_cast<TKXDataOverviewTransmissionsForm*>(dm->OverviewHost()->ActiveGrid());
    ASSERT_NE(g, nullptr);
    TKXOverviewModel* m = g->Grid()->Model();
    TKXOverviewRow* row = nullptr;
    for (TKXOverviewRow* r : m->AllRows())
        if (r->Data && r->Data->BaseData() == line) row = r;
    ASSERT_NE(row, nullptr);
    // The zone counted from 1, the zone's temperatures, the figures of the worked pipe.
    EXPECT_EQ(row->Value(g->colZoneNdx).toString(), QStringLiteral("1"));
    // The cell holds the number, a space and more text. The space in the pattern matters: without
    // it, 600 or 60.5 would match as well.
    EXPECT_TRUE(row->Value(g->colSuplyTemp).toString().startsWith(QStringLiteral("60 ")))
        << row->Value(g->colSuplyTemp).toString().toStdString();
    EXPECT_TRUE(row->Value(g->colRetrurnTemp).toString().startsWith(QStringLiteral("40 ")));
    EXPECT_TRUE(row->Value(g->colTransCapacity).toString().startsWith(QStringLiteral("3.92 ")))
        << row->Value(g->colTransCapacity).toString().toStdString();
    EXPECT_DOUBLE_EQ(row->Value(g->colPipeLength).toDouble(), PipeLength);
    // A hydraulic line has no simple capacity to enter.
    EXPECT_TRUE(OverviewValueIsEmpty(row->Value(g->colCapacity)));
    // Which cells may be edited depends on the row's kind of line: here the simple capacity is
    // locked and the pipe length is open.
    EXPECT_TRUE(m->EditProps(row, g->colCapacity)->IsReadOnly());
    EXPECT_FALSE(m->EditProps(row, g->colPipeLength)->IsReadOnly());
}

TEST_F(TransmissionEditors, TrmFilesRoundTripAndOtherItemsAreRefused)
{
    SitesUpTo(2);
    TTransmissionData* line = AddLine(kHeatFuelID);
    ASSERT_NE(line, nullptr);
    line->SetCapacity(7.5f);
    // Formulas are set in their stored form, with a tab for the decimal mark, so the test also
    // covers a tab passing through the file.
    line->SetLossEx(QStringLiteral("Cap*0\t01"));
    line->SetSiteBCanTransmitToA(false);
    line->SetLengthOfTransmission(1234.5);
    // A small number with six decimals would show at once if the file rounded its values.
    line->SetPipeRoughness(0.000123);
    line->SetGroundTempEx(QStringLiteral("8\t5+1"));
    line->SetUseGroundTempEx(true);
    TTransmissionForm* f = Open(line);
    ASSERT_NE(f, nullptr);
    const QString file = FDir + "/line.trm";
    FChoose = file;
    f->SaveItemClick();
    ASSERT_TRUE(QFileInfo::exists(file));

    TTransmissionBaseForm* c = Category();
    FChoose = file;
    {
        test::TNoModalGuard noWindow;
        c->LoadItemClick();
    }
    ASSERT_EQ(Lines().SubData().Count(), 2);
    TTransmissionData* back = LineAt(1);
    ASSERT_NE(back, nullptr);
    // The loaded line joins the same two sites and carries the same values, but it needs an id of
    // its own, since both lines are now in one project.
    EXPECT_NE(back->UniqueID(), line->UniqueID());
    EXPECT_FLOAT_EQ(back->GetCapacity(), 7.5f);
    EXPECT_FALSE(back->UseCapacityEx());
    EXPECT_EQ(back->GetLossEx(), line->GetLossEx());
    EXPECT_TRUE(back->UseLossEx());
    EXPECT_FALSE(back->SiteBCanTransmitToA());
    EXPECT_DOUBLE_EQ(back->LengthOfTransmission(), 1234.5);
    EXPECT_DOUBLE_EQ(back->PipeRoughness(), 0.000123);
    EXPECT_TRUE(back->UseGroundTempEx());
    EXPECT_EQ(back->GroundTempEx(), QStringLiteral("8\t5+1"));
    EXPECT_EQ(back->SiteA(), line->SiteA());
    EXPECT_EQ(back->SiteB(), line->SiteB());

    // A resource's file is no transmission: refused, nothing enters the tree.
    TKVSubData* fuels = Alt().SubDataById(400);
    Click(&fuels->SubData().Items(0));
    auto* fuelForm = dynamic_cast<TKVBaseForm*>(ActiveDataForm(Alt()));
    ASSERT_NE(fuelForm, nullptr);
    // The resource is saved under the ".trm" extension on purpose of the case: the name fits, so
    // the refusal has to come from what the file contains.
    const QString other = FDir + "/resource.trm";
    FChoose = other;
    fuelForm->SaveItemClick();
    ASSERT_TRUE(QFileInfo::exists(other));
    c = Category();
    FChoose = other;
    EXPECT_TRUE(Told([&] { c->LoadItemClick(); }).contains(QLatin1String(LoadedDataMismatchText)));
    EXPECT_EQ(Lines().SubData().Count(), 2);
}

// Two sites entered in the program: the town's heat demand at site 2, a gas boiler at
// site 1, and the heat line between them added on the "Transmissions" node and entered in
// its editor (8 MW, a loss of 0,2 MW). The program's test calculation gives each site its
// heat balance every month, and the line never carries more than it may.
class TwoSitesEnteredInTheEditors : public test::TPlantProgramTest {
protected:
    TwoSitesEnteredInTheEditors() : TPlantProgramTest(QStringLiteral("twositeeditors")) {}
};

// The boiler is larger than the line, so the line and not the boiler sets the limit on what can
// reach site 2. Its fuel input below is 12 / 0.9, about 13.33 MW, for 12 MW of heat.
constexpr double LineMW = 8, LossMW = 0.2, BoilerMW = 12;

TEST_F(TwoSitesEnteredInTheEditors, CalculatesWithClosedBalancesAndTheFlowWithinTheCapacity)
{
    const TTwoSiteSeries& s = TwoSiteSeries();
    // The project is filled inside a callback, where an ASSERT would leave only the callback.
    // Failures are written here instead and checked before the calculation is started.
    QString problem;
    const QString file = MakeProject(QStringLiteral("Line.kxpx"), [&](TKVMain& Alt) {
        StartPlantProject(Alt, s);
        TKVSubData& sites = Node(Alt, ridSitesDataCalc);
        const uint32_t site1 = sites.SubData().Items(0).BaseData()->UniqueID();
        const uint32_t site2 = NewItem<TSitedata>(Alt, sites, 0, "TSitedata", QStringLiteral("Site 2")).UniqueID();
        const uint32_t gas = NewItem<TFuels>(Alt, Node(Alt, ridFuelDataCalc), 0, "TFuels", tsp::Gas).UniqueID();
        AddHeatDemand(Alt, s.Start, site2, QStringLiteral("Town"), s.Demand[1]);
        // The boiler stands at site 1, where there is no demand, so it must be allowed to transmit
        // heat; its output is of use only through the line.
        AddUnit(Alt, site1, puBoiler, QStringLiteral("Boiler"), tsp::Gas, gas, BoilerMW / 0.9, BoilerMW,
                [](TEnergyPlant& u, TPowerCurve&) { u.State0()->SetAllowedTransmit(kHeatFuelID, true); });
        DefaultStrategy(Alt);
        // The forms are made by class name without a main window, so these pointers own them.
        // SetKVSubData has to come before use, as it tells a form which node it works on.
        std::unique_ptr<TKVBaseForm> nodeForm(CreateDataForm(QStringLiteral("TTransmissionBaseForm")));
        auto* base = dynamic_cast<TTransmissionBaseForm*>(nodeForm.get());
        if (!base) return void(problem = "no transmissions window");
        base->SetKVSubData(&Node(Alt, ridTransmissionCalc));
        TTransmissionData* line = base->AddNew(0, 0, kHeatFuelID, false);
        if (!line) return void(problem = "no line added");
        std::unique_ptr<TKVBaseForm> editorForm(CreateDataForm(QStringLiteral("TTransmissionForm")));
        auto* editor = dynamic_cast<TTransmissionForm*>(editorForm.get());
        if (!editor) return void(problem = "no transmission editor");
        editor->SetKVSubData(Alt.GetSubData(line));
        // Fills all fields from the new line before a few are overtyped, because SetData writes
        // the whole form back.
        editor->GetData();
        editor->capacityTextEdit->setText(FormatFloat(QStringLiteral("0"), LineMW));
        // The pattern keeps one decimal; with "0", as used for the capacity, a loss of 0.2 would
        // be written as 0.
        editor->lossTextEdit->setText(FormatFloat(QStringLiteral("0.0"), LossMW));
        const int mw = editor->capPowerUnitComboBox->findText(QStringLiteral("MW"));
        if (mw < 0) return void(problem = "no MW unit");
        editor->capPowerUnitComboBox->setCurrentIndex(mw);
        editor->lossPowerUnitComboBox->setCurrentIndex(editor->lossPowerUnitComboBox->findText(QStringLiteral("MW")));
        // The same order as when a user leaves the editor: first the close checks, then storing.
        if (!editor->CheckDataBeforeClose()) return void(problem = "the editor refused the line");
        editor->SetData();
        if (line->SiteA() != site1 || line->SiteB() != site2) problem = "the line joins other sites";
    });
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();

    QStringList messages;
    std::array<test::TMonths, 2> heat{}, demand{};
    test::TMonths ab{}, ba{}, lossAB{}, lossBA{};
    // Starts as NaN, which equals nothing. If the callback returns early, the capacity check fails
    // instead of passing on a default value.
    double maxFlow = 0, capacity = NAN;
    const int exit = RunQuantTest(file, messages, [&](int ExitCode) {
        TKVMain* alt = CalculatedProject(messages);
        if (!alt || ExitCode != 0) return;
        TRootDataRegister& reg = alt->RootDataRegister();
        // The casts are unchecked: the id decides which object comes back, so each id must be
        // paired with its own class. The null checks below cover only a missing entry.
        auto* units = static_cast<TEnergyPlantCalc*>(reg.GetFromId(ridEnergyPlantCalc));
        auto* fuels = static_cast<TFuelDataCalc*>(reg.GetFromId(ridFuelDataCalc));
        auto* demands = static_cast<TDemandCalc*>(reg.GetFromId(ridDemandCalc));
        auto* lines = static_cast<TTransmissionCalc*>(reg.GetFromId(ridTransmissionCalc));
        if (!units || !fuels || !demands || !lines || lines->GetDataCount() != 1) return;
        const int32_t h = fuels->UIDToNdx(kHeatFuelID);
        for (int32_t m = 0; m < 12; ++m) {
            for (int32_t u = 0; u < units->ProductionUnitCount(); ++u) heat[0][m] += units->GetMFuelProduction2(m, u, h, fctAll);
            // GetData returns null after the last demand, which ends the loop. Only index 1 is
            // filled, as the town at site 2 is the sole consumer.
            for (int32_t i = 0; TDemandData* d = demands->GetData(kHeatFuelID, i); ++i) demand[1][m] += d->MDemand().GetItem(m, 0);
            ab[m] = lines->GetMTransmittedAB(m, 0, kHeatFuelID);
            ba[m] = lines->GetMTransmittedBA(m, 0, kHeatFuelID);
            lossAB[m] = lines->GetMLossAB(m, 0, kHeatFuelID);
            lossBA[m] = lines->GetMLossBA(m, 0, kHeatFuelID);
        }
        TTransmissionData& line = *lines->GetData(0);
        capacity = lines->Capacity(line, s.Start, nullptr, false, true);
        // Times count in days, so (k + 0.5) / 24 reads each hour at its middle, for example 00:30
        // for k = 0, and stays clear of the edges between two hourly values.
        if (const TTimeValue* tv = lines->GetATransmittedABTimeSeries(0, 0))
            for (int k = 0; k < s.Hours(); ++k) maxFlow = std::max(maxFlow, tv->Value(s.Start + (k + 0.5) / 24));
    });
    // Printed before the ASSERT, so that the program's messages are in the output when the exit
    // code is wrong.
    for (const QString& m : messages) std::printf("  message: %s\n", qPrintable(m));
    ASSERT_EQ(exit, 0);
    // 8 here also confirms that the unit chosen in the editor reached the line.
    EXPECT_DOUBLE_EQ(capacity, LineMW);
    double total = 0;
    for (int m = 0; m < 12; ++m) {
        total += demand[1][m];
        // Site 1 has no demand: the boiler's heat all leaves over the line; site 2 gets
        // it less the loss of that direction.
        EXPECT_NEAR(heat[0][m] - ab[m] + ba[m] - lossBA[m], 0, 1e-3 * demand[1][m] + 1e-6) << "site 1, month " << m + 1;
        EXPECT_NEAR(ab[m] - lossAB[m] - ba[m], demand[1][m], 1e-3 * demand[1][m]) << "site 2, month " << m + 1;
    }
    // The monthly balances would also close with zero heat everywhere. This sum ties them to the
    // demand that was entered.
    EXPECT_NEAR(total, tsp::AnnualHeat2, 1e-3 * tsp::AnnualHeat2);
    // maxFlow stays 0 when there is no time series, and the upper limit below would then hold
    // without meaning anything.
    EXPECT_GT(maxFlow, 1);
    // A direction carries at most the capacity and the loss it gives off on the way.
    EXPECT_LE(maxFlow, LineMW + LossMW + 1e-6);
}

}  // namespace
}  // namespace kx
