// The demand editor in the started program: demands of each kind added on the "Demands"
// node, each mode entered, stored, saved with the project and reopened equal; opening
// changes nothing (a correction is shown and written on the store); the profile table's
// keys, stored times and paste refusals; a profile change that the old checksum misses;
// a preview that outlives the editor; ".ede" files; and a demand entered here that
// calculates to the monthly amounts the landed profile generation gives.
#include "document/KVConnection.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/ui/KVBaseForm.h"
#include "document/ui/KVMainDataForms.h"
#include "editors/DemandProfiles.h"
#include "editors/ui/DemandBaseForm.h"
#include "editors/ui/DemandForm.h"
#include "editors/ui/FuelBase.h"
#include "examples/DistrictHeatingPlant.h"
#include "foundation/KXEventMessagelog.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "results/ui/EnergyUnitsTimeSeriesForm.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "sites/SitesDataCalc.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "timeseries/ui/EditTimeSeriesFrm.h"
#include "timeseries/ui/TimeSeriesTableModel.h"
#include "examples/PlantBuilding.h"

#include <QtCore/QFileInfo>
#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

namespace kx {
namespace {

class DemandEditor : public MainWindowFiles {
protected:
    void SetUp() override
    {
        MainWindowFiles::SetUp();
        TKVMain& alt = *KVMainList().Items(0);
        examples::BuildDistrictHeatingPlant(alt, {});
        SetCurrentKVMain(&alt);
        auto choose = [this](const QString&, const QString&, const QString&, QString& File) {
            File = FChoose;
            return !FChoose.isEmpty();
        };
        BaseFormHooks().OpenFileName = choose;
        BaseFormHooks().SaveFileName = choose;
    }
    void TearDown() override
    {
        BaseFormHooks().OpenFileName = {};
        BaseFormHooks().SaveFileName = {};
        MainWindowFiles::TearDown();
    }
    TKVMain& Alt() { return *KVMainList().Items(0); }
    // A click on a check box's box: one as wide as its page takes a click only on its
    // box and text, as a person's would.
    static void ClickBox(QWidget* Box) { QTest::mouseClick(Box, Qt::LeftButton, {}, QPoint(8, Box->height() / 2)); }
    TKVSubData& Demands() { return *Alt().SubDataById(500); }
    TKXDataMainForm* View()
    {
        auto* dm = dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(&Alt()));
        EXPECT_NE(dm, nullptr);
        if (dm) dm->UpdateDataTree();
        return dm;
    }
    void Click(TKVSubData* Node)
    {
        ASSERT_NE(Node, nullptr);
        TKXDataMainForm* dm = View();
        ASSERT_NE(dm, nullptr);
        dm->DataTreeModel()->Sync();
        const QModelIndex i = dm->DataTreeModel()->IndexOf(Node);
        ASSERT_TRUE(i.isValid());
        dm->DataTree()->setCurrentIndex(i);
        dm->TreeView1Click();
    }
    TDemandForm* Open(TKVBaseData* Item)
    {
        Click(Alt().GetSubData(Item));
        auto* form = dynamic_cast<TDemandForm*>(ActiveDataForm(Alt()));
        EXPECT_NE(form, nullptr);
        return form;
    }
    // Another item's window: the editor stores and lets go of the demand (a category
    // node would leave it on its page, still editing).
    void Leave()
    {
        TKVSubData* fuels = Alt().SubDataById(400);
        ASSERT_TRUE(fuels && fuels->SubData().Count() > 0);
        Click(&fuels->SubData().Items(0));
    }
    TDemandBaseForm* Category()
    {
        Click(&Demands());
        auto* c = dynamic_cast<TDemandBaseForm*>(DataTreeMenuForm());
        EXPECT_NE(c, nullptr);
        return c;
    }
    // A demand of the kind added on the node.
    TDemandData* Add(TDemandType Kind)
    {
        TDemandBaseForm* c = Category();
        if (!c) return nullptr;
        test::TNoModalGuard noWindow;
        auto* d = dynamic_cast<TDemandData*>(c->AddDemand(Kind));
        EXPECT_NE(d, nullptr);
        return d;
    }
    TDemandData* ByName(const QString& Name)
    {
        TDemandData* found = nullptr;
        ForEachNodePreOrder(Demands(), [&](TKVSubData& N) {
            if (N.BaseData() && N.BaseData()->GetDataName() == Name) found = dynamic_cast<TDemandData*>(N.BaseData());
        });
        return found;
    }
    void SaveCloseReopen()
    {
        FChoose = FDir + "/demands.kxpx";
        ASSERT_TRUE(FForm->SaveProject(true));
        ASSERT_TRUE(FForm->CloseBtnClick());
        ASSERT_TRUE(FForm->LoadProject(FChoose, false));
        SetCurrentKVMain(&Alt());
    }
    static TDateTime Start() { return EncodeDate(examples::dh::Year, 1, 1); }
    // The normal page as a user fills it: a fixed annual demand without weather, split by days.
    static void EnterFixedAnnual(TDemandForm& F, double Demand)
    {
        F.rbFixed->click();
        if (F.vWeatherDependend->isChecked()) F.vWeatherDependend->click();
        F.VDemandFrom->setDate(QDate(examples::dh::Year, 1, 1));
        F.vDemand->setText(FloatToStr(Demand));
        F.vDemandExit();
    }
    // The text of the message box Action shows (answered OK).
    static QString Warned(const std::function<void()>& Action)
    {
        QString said;
        test::DriveModal([&](QWidget* w) {
            said += ModalText(w);
            test::ClickButton(w, QStringLiteral("OK"));
        });
        Action();
        return said;
    }
};

TEST_F(DemandEditor, TheDemandsNodeAddsEachKindAndShowsProcessHeatWithTheModule)
{
    TDemandBaseForm* c = Category();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->EditBtn->text(), QStringLiteral("Add new demand"));
    TProjectID& pid = *GetProjectIDCalc()->GetData();
    pid.SetProcessModuleSelected(false);
    c->SetUpMenuLocal();
    EXPECT_FALSE(c->Addprocessheatdemand1->isVisible());
    EXPECT_TRUE(c->AddHeatDemandItem->isVisible());
    pid.SetProcessModuleSelected(true);
    c->SetUpMenuLocal();
    EXPECT_TRUE(c->Addprocessheatdemand1->isVisible());

    const struct {
        TDemandType Kind;
        const char* Name;
        uint32_t Carrier;
    } kinds[] = {{dtHeat, "Heat demand", 100}, {dtElectricity, "Electricity demand", 103},
                 {dtCooling, "Cooling demand", 102}, {dtProcHeat, "Process heat demand", 101}};
    for (const auto& k : kinds) {
        const int32_t before = Demands().SubData().Count();
        TDemandData* d = Add(k.Kind);
        ASSERT_NE(d, nullptr) << k.Name;
        EXPECT_EQ(Demands().SubData().Count(), before + 1);
        TKVSubData* node = Alt().GetSubData(d);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetOwner(), &Demands());
        EXPECT_EQ(node->FormClassName, QStringLiteral("TDemandForm"));
        EXPECT_EQ(d->DemandType(), k.Kind) << k.Name;
        EXPECT_EQ(d->FuelId(), k.Carrier) << k.Name;
        EXPECT_TRUE(d->GetDataName().endsWith(QLatin1String(k.Name))) << "[" << d->GetDataName().toStdString() << "]";
        EXPECT_NE(Open(d), nullptr) << k.Name;
    }
}

TEST_F(DemandEditor, EachModeIsStoredSavedAndReopenedEqual)
{
    TDemandData* d = Add(dtHeat);
    ASSERT_NE(d, nullptr);
    const QString name = d->GetDataName();
    TDemandForm* f = Open(d);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ActiveInputType(), ditNormal);
    EnterFixedAnnual(*f, 3650);
    f->chbFixedDemandProfile->click();
    f->rbWeekly->click();
    f->SetProfileRows({{3, 0.25, 1.5}, {8, 22.0 / 24, 0.5}});
    Leave();
    EXPECT_EQ(d->DemandInputType(), ditNormal);
    EXPECT_EQ(d->DemandCalcType(), dtcFixed);
    EXPECT_FALSE(d->WeatherDependend());
    EXPECT_DOUBLE_EQ(d->Demand(), 3650);
    EXPECT_FLOAT_EQ(d->MonthlyAmounts().GetItem(1), 280.0f);
    EXPECT_EQ(d->TimeCycleType(), tcWeekly);
    ASSERT_EQ(d->TimeCycle().Count(), 2);
    EXPECT_NEAR(d->TimeCycle().At(0).Time, EncodeDateTime(1900, 1, 2, 6, 0, 0, 0), 1e-9);
    EXPECT_NEAR(d->TimeCycle().At(1).Time, EncodeDateTime(1900, 1, 7, 22, 0, 0, 0), 1e-9);

    SaveCloseReopen();
    d = ByName(name);
    ASSERT_NE(d, nullptr);
    EXPECT_DOUBLE_EQ(d->Demand(), 3650);
    f = Open(d);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->rbWeekly->isChecked());
    ASSERT_EQ(f->ProfileRows().size(), 2u);
    EXPECT_DOUBLE_EQ(f->ProfileRows()[0].Key(), 3.25);
    EXPECT_NEAR(f->ProfileRows()[1].Key(), 8.9167, 1e-4);
    EXPECT_EQ(f->tvFixedProfile->item(1, 2)->text(), QStringLiteral("22:00"));
    EXPECT_DOUBLE_EQ(f->CycleTestval(), ProfileChecksum(d->TimeCycle()));
    EXPECT_EQ(f->vDemand->text(), FloatToStr(3650));
    d->SetCalcChanged(false);
    Leave();
    EXPECT_FALSE(d->GetCalcChanged()) << "an unchanged demand is not marked changed";

    // As a time series: the specified year becomes the series.
    f = Open(d);
    f->btnConvertToTimeSeriesClick();
    EXPECT_EQ(f->ActiveInputType(), ditTimeSeries);
    EXPECT_FALSE(f->TimeSeriesEditor()->TTVA.empty());
    // The switch offers its way back; a stored series shows only the window's Cancel.
    EXPECT_TRUE(f->TimeSeriesEditor()->CancelBtn->isVisibleTo(f));
    Leave();
    EXPECT_EQ(d->DemandInputType(), ditTimeSeries);
    EXPECT_TRUE(d->ShowAsTimeSeries());
    const int32_t points = d->Demands().Count();
    EXPECT_GT(points, 1);
    SaveCloseReopen();
    d = ByName(name);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Demands().Count(), points);
    f = Open(d);
    EXPECT_EQ(f->cxPageControl2->currentWidget(), f->tsDemTimeSeries);
    EXPECT_FALSE(f->TimeSeriesEditor()->CancelBtn->isVisibleTo(f));
    EXPECT_FALSE(f->TimeSeriesEditor()->CancelBtn2->isVisibleTo(f));
    Leave();
    EXPECT_EQ(d->Demands().Count(), points);

    // As a time-series function, with a formula shown and stored.
    f = Open(d);
    f->buTimeSeriesFuncClick();
    EXPECT_EQ(f->ActiveInputType(), ditTimesSeriesFunc);
    EXPECT_TRUE(f->TimeSeriesEditor()->CancelBtn2->isVisibleTo(f));
    f->TimeSeriesEditor()->edFunctionformula->setText(QStringLiteral("OUTDOOR(_)*2"));
    Leave();
    EXPECT_EQ(d->DemandInputType(), ditTimesSeriesFunc);
    EXPECT_EQ(d->FuncFormular(), QStringLiteral("OUTDOOR(_)*2"));
    SaveCloseReopen();
    d = ByName(name);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->FuncFormular(), QStringLiteral("OUTDOOR(_)*2"));
    f = Open(d);
    EXPECT_EQ(f->cxPageControl2->currentWidget(), f->tsDemTimeSeriesFunc);
    EXPECT_EQ(f->TimeSeriesEditor()->edFunctionformula->text(), QStringLiteral("OUTDOOR(_)*2"));
    EXPECT_FALSE(f->TimeSeriesEditor()->CancelBtn2->isVisibleTo(f));
    // Back to the normal page from the embedded editor.
    f->TimeSeriesEditor()->CancelBtn->click();
    EXPECT_EQ(f->ActiveInputType(), ditNormal);
    Leave();
    EXPECT_EQ(d->DemandInputType(), ditNormal);
}

TEST_F(DemandEditor, OpeningChangesNothingTheCorrectionIsShownAndWrittenOnTheStore)
{
    TDemandData* d = Add(dtElectricity);
    ASSERT_NE(d, nullptr);
    d->SetWeatherDependend(false);
    d->SetDemandCalcType(dtcFixed);
    d->SetDemandFrom(Start());
    d->SetDemand(500);
    for (int m = 0; m < 12; ++m) d->MonthlyAmounts().SetItem(m, m == 0 ? 49.5f : 450.0f / 11);
    d->SetDemandDeveloping(true);
    d->SetDevelopingIndex(987654);  // no such index
    d->SetCalcChanged(false);
    const std::vector<float> stored = d->MonthlyAmounts().AsDynArray();

    TDemandForm* f = Open(d);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->MonthlyAmountsCorrected());
    EXPECT_TRUE(f->laCorrection->isVisibleTo(f));
    EXPECT_TRUE(f->DevelopingIndexLost());
    // The item is as it was.
    EXPECT_EQ(d->MonthlyAmounts().AsDynArray(), stored);
    EXPECT_EQ(d->DevelopingIndex(), 987654u);
    EXPECT_FALSE(d->GetCalcChanged());
    // The grid shows the days' split.
    const std::array<double, 12> byDays = DistributeByDays(500, Start());
    EXPECT_NEAR(f->MonthlyGridValues()[0], byDays[0], 1e-3);

    Leave();
    EXPECT_TRUE(d->GetCalcChanged());
    EXPECT_NEAR(d->MonthlyAmounts().GetItem(0), byDays[0], 1e-3);
    EXPECT_EQ(d->DevelopingIndex(), 0u);
    EXPECT_FALSE(d->DemandDeveloping());

    // Sums off by 2 or by 0.005 stay as stored.
    for (const float first : {47.0f, 50.005f}) {
        d->MonthlyAmounts().SetItem(0, first);
        d->SetCalcChanged(false);
        f = Open(d);
        EXPECT_FALSE(f->MonthlyAmountsCorrected()) << first;
        Leave();
        EXPECT_FLOAT_EQ(d->MonthlyAmounts().GetItem(0), first);
    }
}

TEST_F(DemandEditor, AProfileWithTheSameChecksumButOtherPointsIsAChange)
{
    TDemandData* d = Add(dtCooling);
    ASSERT_NE(d, nullptr);
    TTimeValue a;
    a.InsertTimeValue(2.0, 200);
    a.InsertTimeValue(2.5, 0);
    d->SetTimeCycleType(tcDayly);
    d->SetTimeCycle(a);
    d->SetCalcChanged(false);
    TDemandForm* f = Open(d);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->rbDaily->isChecked());
    ASSERT_EQ(f->ProfileRows().size(), 2u);
    f->SetProfileRows({{2, 0, 0}, {2, 0.5, 100}});
    TTimeValue b;
    b.InsertTimeValue(2.0, 0);
    b.InsertTimeValue(2.5, 100);
    ASSERT_DOUBLE_EQ(ProfileChecksum(a), ProfileChecksum(b));
    Leave();
    EXPECT_TRUE(d->GetCalcChanged());
    EXPECT_TRUE(SameProfilePoints(d->TimeCycle(), b));

    // Unchecking the profile stores none with one zero point at the calculation start.
    f = Open(d);
    f->chbFixedDemandProfile->click();
    Leave();
    EXPECT_EQ(d->TimeCycleType(), tcNone);
    ASSERT_EQ(d->TimeCycle().Count(), 1);
    EXPECT_DOUBLE_EQ(d->TimeCycle().At(0).Time, GetExtCondCalc()->CalcStartTime());
    EXPECT_DOUBLE_EQ(d->TimeCycle().At(0).Value, 0);
}

// The store moves the item's diagram component to the site it now stands on; the working
// copy's stores move nothing.
TEST_F(DemandEditor, AStoredSiteChangeTakesTheDiagramComponentAlong)
{
    TDemandData* d = Add(dtHeat);
    ASSERT_NE(d, nullptr);
    TSitesDataCalc* sites = GetSitesDataCalc();
    ASSERT_TRUE(sites && sites->GetSiteData(0));
    const uint32_t site = sites->GetSiteData(0)->UniqueID();
    d->SetSiteID(987);  // a site the project lost
    auto& link = static_cast<TKVGraphComponent&>(d->GetPrimaryGraphComponents().AddItem());
    link.SiteID = 987;
    TDemandForm* f = Open(d);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(d->SiteIDSimple(), 987u) << "the working copy's store leaves the item";
    EXPECT_EQ(link.SiteID, 987u);
    Leave();
    EXPECT_EQ(d->SiteIDSimple(), site);
    EXPECT_EQ(link.SiteID, site);
}

TEST_F(DemandEditor, TheProfileTablePastesItsOwnKindAndRefusesTheOther)
{
    TDemandData* d = Add(dtHeat);
    ASSERT_NE(d, nullptr);
    TDemandForm* f = Open(d);
    ASSERT_NE(f, nullptr);
    f->chbFixedDemandProfile->click();
    EXPECT_TRUE(f->rbDaily->isChecked());
    ASSERT_EQ(f->ProfileRows().size(), 1u) << "one default line";
    const auto rows = f->ProfileRows();

    QGuiApplication::clipboard()->setText(QStringLiteral("Monday;06:00;1.5\nSunday;22:00;0.5"));
    EXPECT_TRUE(Warned([&] { f->actPaste->trigger(); }).contains(QLatin1String(PasteWeeklyIntoDailyText)));
    EXPECT_EQ(f->ProfileRows(), rows);

    f->rbWeekly->click();
    QGuiApplication::clipboard()->setText(QStringLiteral("06:00\t1.5\n12:00\t2"));
    EXPECT_TRUE(Warned([&] { f->actPaste->trigger(); }).contains(QLatin1String(PasteDailyIntoWeeklyText)));
    ASSERT_EQ(f->ProfileRows().size(), 1u);

    QGuiApplication::clipboard()->setText(QStringLiteral("Sunday;22:00;0.5\nTuesday;06:00;1.5"));
    f->actPaste->trigger();
    ASSERT_EQ(f->ProfileRows().size(), 2u);
    EXPECT_DOUBLE_EQ(f->ProfileRows()[0].Key(), 3.25) << "sorted on the key";
    f->actCopy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("Tuesday\t06:00\t1.5\r\nSunday\t22:00\t0.5"));
    // Delete without a selected row says so.
    f->tvFixedProfile->setCurrentCell(-1, -1);
    EXPECT_TRUE(Warned([&] { f->actDeleteLine->trigger(); }).contains(QLatin1String(NoLineSelectedText)));
    EXPECT_EQ(f->ProfileRows().size(), 2u);
}

TEST_F(DemandEditor, TheLinearDependencyAndAFormulaWithADecimalComma)
{
    TDemandData* d = Add(dtHeat);
    ASSERT_NE(d, nullptr);
    TDemandForm* f = Open(d);
    ASSERT_NE(f, nullptr);
    if (!f->vWeatherDependend->isChecked()) f->vWeatherDependend->click();
    f->rbDependLinear->click();
    f->vReferenceTemperature->setText(QStringLiteral("17"));
    ASSERT_GE(f->vOutDoorTempSymbol->findText(QStringLiteral("OUTDOOR")), 0);
    f->vOutDoorTempSymbol->setCurrentIndex(f->vOutDoorTempSymbol->findText(QStringLiteral("OUTDOOR")));
    f->cboTempCorrelation->setCurrentIndex(0);
    EXPECT_EQ(f->vDaylyRatioFormular->text(), QStringLiteral("Max(17-OUTDOOR(_);0)"));
    f->cboTempCorrelation->setCurrentIndex(1);
    EXPECT_EQ(f->vDaylyRatioFormular->text(), QStringLiteral("Max(OUTDOOR(_)-17;0)"));
    EXPECT_FALSE(f->vDaylyRatioFormular->isEnabled());
    Leave();
    EXPECT_EQ(d->TempCorrelation(), corrPositive);
    EXPECT_EQ(d->OutDoorTempSymbol(), QStringLiteral("OUTDOOR"));

    // A stored formula with a tab shows a decimal comma on such a locale and goes back with the tab.
    const TFormatSettings saved = FormatSettings();
    SetFormatSettings(TFormatSettings::DaDK());
    d->SetDaylyWeatherRatios(dwrUserDefined);
    d->SetDaylyRatioFormular(QStringLiteral("Max(16\t5-OUTDOOR(_);0)"));
    f = Open(d);
    EXPECT_EQ(f->vDaylyRatioFormular->text(), QStringLiteral("Max(16,5-OUTDOOR(_);0)"));
    EXPECT_TRUE(f->vDaylyRatioFormular->isEnabled());
    Leave();
    EXPECT_EQ(d->DaylyRatioFormular(), QStringLiteral("Max(16\t5-OUTDOOR(_);0)"));
    SetFormatSettings(saved);

    // Unchecking the weather stores fraction 0, no symbol, reference 0 and the monthly sum.
    f = Open(d);
    f->vWeatherDependend->click();
    Leave();
    EXPECT_FALSE(d->WeatherDependend());
    EXPECT_FLOAT_EQ(d->WeatherDepFraction(), 0);
    EXPECT_TRUE(d->OutDoorTempSymbol().isEmpty());
    EXPECT_FLOAT_EQ(d->ReferenceTemperature(), 0);
    EXPECT_EQ(d->WeatherDepSeasonFrom(), 0);
}

TEST_F(DemandEditor, APreviewKeepsItsOwnCopyAfterTheEditorMovedOn)
{
    TDemandData* d = Add(dtHeat);
    ASSERT_NE(d, nullptr);
    TDemandForm* f = Open(d);
    ASSERT_NE(f, nullptr);
    EnterFixedAnnual(*f, 8760);
    f->ShowAsGraphics();
    TEnergyUnitsTimeSeriesForm* w = EnergyUnitsTimeSeriesFormOf(EnergyUnitsTimeSeriesKey(f->MyLocData()));
    ASSERT_NE(w, nullptr);
    EXPECT_NE(w->MyData, f->MyLocData()) << "not the working copy";
    EXPECT_EQ(w->MyData, w->MyOwnedData.get());
    auto* shown = dynamic_cast<TDemandData*>(w->MyData);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->UniqueID(), 1u);
    EXPECT_GT(shown->CalcDemands().Count(), 0);
    // The editor moves on and enters something else; the window still draws what it had.
    Leave();
    f = Open(d);
    f->vDemand->setText(QStringLiteral("1"));
    f->vDemandExit();
    EXPECT_DOUBLE_EQ(shown->Demand(), 8760);
    w->BuildGraphs();
    EXPECT_GT(w->ChartCount, 0);
}

TEST_F(DemandEditor, EdeFilesRoundTripAndAFileOfAnotherKindIsRefused)
{
    TDemandData* d = Add(dtHeat);
    ASSERT_NE(d, nullptr);
    TDemandForm* f = Open(d);
    ASSERT_NE(f, nullptr);
    EnterFixedAnnual(*f, 1234);
    f->chbFixedDemandProfile->click();
    f->SetProfileRows({{2, 0.25, 2}, {2, 0.75, 1}});
    Leave();
    const QString ede = FDir + "/demand.ede";
    f = Open(d);
    FChoose = ede;
    f->SaveItemClick();
    ASSERT_TRUE(QFileInfo::exists(ede));

    TDemandBaseForm* c = Category();
    ASSERT_NE(c, nullptr);
    const int32_t before = Demands().SubData().Count();
    FChoose = ede;
    TKVSubData* loaded = LoadMatchingItem(*c, QStringLiteral("TDemandForm"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Demands().SubData().Count(), before + 1);
    auto* copy = dynamic_cast<TDemandData*>(loaded->BaseData());
    ASSERT_NE(copy, nullptr);
    EXPECT_DOUBLE_EQ(copy->Demand(), 1234);
    EXPECT_EQ(copy->TimeCycleType(), tcDayly);
    EXPECT_TRUE(SameProfilePoints(copy->TimeCycle(), d->TimeCycle()));
    EXPECT_EQ(copy->MonthlyAmounts().AsDynArray(), d->MonthlyAmounts().AsDynArray());

    // A resource file is no demand: the message, and the tree as it was.
    TKVSubData* fuels = Alt().SubDataById(400);
    ASSERT_NE(fuels, nullptr);
    ASSERT_GT(fuels->SubData().Count(), 0);
    Click(&fuels->SubData().Items(0));
    auto* fuelForm = dynamic_cast<TKVBaseForm*>(ActiveDataForm(Alt()));
    ASSERT_NE(fuelForm, nullptr);
    const QString fut = FDir + "/resource.fut";
    FChoose = fut;
    fuelForm->SaveItemClick();
    ASSERT_TRUE(QFileInfo::exists(fut));
    c = Category();
    const int32_t now = Demands().SubData().Count();
    FChoose = fut;
    const int32_t resources = fuels->SubData().Count();
    QString said;
    // Refused before it is read into the tree: no question for the resource's market.
    test::DriveModal([&](QWidget* w) {
        said += ModalText(w);
        test::ClickButton(w, QStringLiteral("OK"));
    });
    c->LoadItemClick();
    EXPECT_EQ(fuels->SubData().Count(), resources);
    EXPECT_TRUE(said.contains(QLatin1String(LoadedDataMismatchText))) << said.toStdString();
    EXPECT_EQ(Demands().SubData().Count(), now);
}

// A new heat demand starts valid: weather dependent on the project's outdoor temperature
// (the first series in a temperature unit), shown so in the editor.
TEST_F(DemandEditor, ANewHeatDemandFollowsTheProjectsOutdoorTemperature)
{
    TDemandData* d = Add(dtHeat);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->WeatherDependend());
    EXPECT_EQ(d->OutDoorTempSymbol(), examples::plant::Outdoor);
    EXPECT_EQ(d->GetStatus(), stOk) << d->ErrorList().join(QLatin1Char('|')).toStdString();
    TDemandForm* f = Open(d);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->vWeatherDependend->isChecked());
    EXPECT_EQ(f->vOutDoorTempSymbol->currentText(), examples::plant::Outdoor);
    Leave();
    EXPECT_EQ(d->OutDoorTempSymbol(), examples::plant::Outdoor);
    EXPECT_EQ(d->GetStatus(), stOk);

    // Without a series in a temperature unit it starts independent of the weather.
    examples::SeriesOfSymbol(Alt(), examples::plant::Outdoor).SetWeatherUnit(QStringLiteral("EUR/MWh"));
    TDemandData* other = Add(dtHeat);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->WeatherDependend());
    EXPECT_EQ(other->GetStatus(), stOk) << other->ErrorList().join(QLatin1Char('|')).toStdString();
}

// Unticking "Demand depends on external conditions" keeps what the user had: the annual
// demand of a weather-dependent demand (which stores no monthly amounts) split by days,
// and monthly amounts typed before the box was ticked, with their sum as the demand.
TEST_F(DemandEditor, UntickingTheWeatherDependenceKeepsTheAnnualAndMonthlyAmounts)
{
    TDemandData* d = Add(dtHeat);
    ASSERT_NE(d, nullptr);
    TDemandForm* f = Open(d);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->vWeatherDependend->isChecked());
    f->VDemandFrom->setDate(QDate(examples::dh::Year, 1, 1));
    QTest::mouseClick(f->vDemand, Qt::LeftButton);
    QTest::keyClick(f->vDemand, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(f->vDemand, QStringLiteral("3650"));
    QTest::keyClick(f->vDemand, Qt::Key_Return);
    Leave();
    ASSERT_DOUBLE_EQ(d->Demand(), 3650);
    ASSERT_FLOAT_EQ(d->MonthlyAmounts().GetItem(0), 0.0f) << "a weather-dependent demand stores no months";

    f = Open(d);
    ClickBox(f->vWeatherDependend);
    ASSERT_FALSE(f->vWeatherDependend->isChecked());
    EXPECT_EQ(f->vDemand->text(), FloatToStr(3650));
    const std::array<double, 12> byDays = DistributeByDays(3650, Start());
    for (int m = 0; m < 12; ++m) EXPECT_NEAR(f->MonthlyGridValues()[size_t(m)], byDays[size_t(m)], 1e-3) << m;
    Leave();
    EXPECT_FALSE(d->WeatherDependend());
    EXPECT_DOUBLE_EQ(d->Demand(), 3650);
    EXPECT_FLOAT_EQ(d->MonthlyAmounts().GetItem(1), 280.0f);

    // Amounts of the user's own, through ticking and unticking.
    f = Open(d);
    f->tvMonthlyAmounts->item(0, 1)->setText(FloatToStr(400));
    const std::array<double, 12> typed = f->MonthlyGridValues();
    ASSERT_DOUBLE_EQ(typed[0], 400);
    const QString sum = f->vDemand->text();
    ClickBox(f->vWeatherDependend);
    ASSERT_TRUE(f->vWeatherDependend->isChecked());
    ClickBox(f->vWeatherDependend);
    ASSERT_FALSE(f->vWeatherDependend->isChecked());
    EXPECT_EQ(f->MonthlyGridValues(), typed);
    EXPECT_EQ(f->vDemand->text(), sum);
    Leave();
    EXPECT_FLOAT_EQ(d->MonthlyAmounts().GetItem(0), 400.0f);
    EXPECT_NEAR(d->Demand(), 3650 - byDays[0] + 400, 1e-6);
}

// A demand whose split does not come out even (20000 over the days of a year) stays as
// typed through ticking and unticking: the grid's rounded amounts do not become the demand.
TEST_F(DemandEditor, UntickingKeepsADemandWhoseSplitIsRounded)
{
    TDemandData* d = Add(dtHeat);
    ASSERT_NE(d, nullptr);
    TDemandForm* f = Open(d);
    ASSERT_NE(f, nullptr);
    EnterFixedAnnual(*f, 20000);
    double shownSum = 0;
    for (double x : f->MonthlyGridValues()) shownSum += x;
    ASSERT_NE(shownSum, 20000.0) << "the shown amounts round away from the demand";
    ClickBox(f->vWeatherDependend);
    ASSERT_TRUE(f->vWeatherDependend->isChecked());
    ClickBox(f->vWeatherDependend);
    ASSERT_FALSE(f->vWeatherDependend->isChecked());
    EXPECT_EQ(f->vDemand->text(), FloatToStr(20000));
    Leave();
    EXPECT_DOUBLE_EQ(d->Demand(), 20000);
}

// The embedded series table names the unit of the demand's values, and follows the unit
// chosen in its list.
TEST_F(DemandEditor, TheSeriesColumnNamesTheUnitOfTheValues)
{
    TDemandData* town = ByName(QStringLiteral("Town"));
    ASSERT_NE(town, nullptr);
    ASSERT_EQ(town->DemandInputType(), ditTimeSeries);
    ASSERT_EQ(town->PowerUnitAsStr(), QStringLiteral("MW"));
    TDemandForm* f = Open(town);
    ASSERT_NE(f, nullptr);
    TEditTimeSeriesForm* ed = f->TimeSeriesEditor();
    auto caption = [&] {
        return ed->tvTSTable->model()->headerData(TTimeSeriesTableModel::colValue, Qt::Horizontal).toString();
    };
    EXPECT_TRUE(caption().endsWith(QLatin1String("[MW]"))) << caption().toStdString();
    const int kw = ed->cboUnit->findText(QStringLiteral("kW"));
    ASSERT_GE(kw, 0);
    ed->cboUnit->setCurrentIndex(kw);
    EXPECT_TRUE(caption().endsWith(QLatin1String("[kW]"))) << caption().toStdString();
}

// "Restricted season for dependent demand" ticked by the user is stored with its two days
// and shown ticked again, also after the project is saved and reopened, in a locale whose
// short date names the month ("d MMM yyyy": the season shows "1 Sep") as in one of
// numbers; unticked, it stays unticked through save and reopen.
TEST_F(DemandEditor, ARestrictedSeasonIsStoredAndShownAgain)
{
    const TFormatSettings saved = FormatSettings();
    for (const char* format : {"d MMM yyyy", "dd-MM-yyyy"}) {
        SCOPED_TRACE(format);
        TFormatSettings fs = saved;
        fs.ShortDateFormat = QLatin1String(format);
        fs.DateSeparator = QLatin1String(format).contains(QLatin1Char('-')) ? QLatin1Char('-') : QLatin1Char(' ');
        SetFormatSettings(fs);
        TDemandData* d = Add(dtHeat);
        ASSERT_NE(d, nullptr);
        const QString name = d->GetDataName();
        TDemandForm* f = Open(d);
        ASSERT_NE(f, nullptr);
        QCheckBox* season = f->cbRestrictedSeason;
        auto click = [&] { QTest::mouseClick(season, Qt::LeftButton, {}, QPoint(8, season->height() / 2)); };
        ASSERT_TRUE(season->isChecked()) << "a new heat demand comes with a season";
        click();
        ASSERT_FALSE(season->isChecked());
        Leave();
        EXPECT_EQ(d->WeatherDepSeasonFrom(), 0);
        SaveCloseReopen();
        d = ByName(name);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->WeatherDepSeasonFrom(), 0) << "no season stays none";
        f = Open(d);
        season = f->cbRestrictedSeason;
        EXPECT_FALSE(season->isChecked());

        click();
        ASSERT_TRUE(season->isChecked());
        const QString from = f->vWeatherDepSeasonFrom->text();
        Leave();
        EXPECT_EQ(DayOf(d->WeatherDepSeasonFrom()), 1);
        EXPECT_EQ(MonthOf(d->WeatherDepSeasonFrom()), 9);
        EXPECT_EQ(DayOf(d->WeatherDepSeasonTo()), 31);
        EXPECT_EQ(MonthOf(d->WeatherDepSeasonTo()), 5);
        SaveCloseReopen();
        d = ByName(name);
        ASSERT_NE(d, nullptr);
        f = Open(d);
        EXPECT_TRUE(f->cbRestrictedSeason->isChecked());
        EXPECT_EQ(f->vWeatherDepSeasonFrom->text(), from);
        Leave();
    }
    SetFormatSettings(saved);
}

// A number field of the normal page that is given no number refuses it with a message
// naming the field and shows its number again; nothing of the demand is lost.
TEST_F(DemandEditor, ANumberFieldRefusesTextThatIsNoNumber)
{
    TDemandData* d = Add(dtElectricity);
    ASSERT_NE(d, nullptr);
    TDemandForm* f = Open(d);
    ASSERT_NE(f, nullptr);
    EnterFixedAnnual(*f, 3650);
    Leave();
    ASSERT_DOUBLE_EQ(d->Demand(), 3650);
    f = Open(d);
    const QString shown = f->vDemand->text();
    QString said;
    test::DriveModal([&](QWidget* w) {
        said = ModalText(w);
        test::ClickButton(w, QStringLiteral("OK"));
    });
    QTest::mouseClick(f->vDemand, Qt::LeftButton);
    QTest::keyClick(f->vDemand, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(f->vDemand, QStringLiteral("abc"));
    QTest::keyClick(f->vDemand, Qt::Key_Return);
    EXPECT_EQ(said, QStringLiteral("Demand: Invalid value: abc , only numbers allowed"));
    EXPECT_EQ(f->vDemand->text(), shown);
    Leave();
    EXPECT_DOUBLE_EQ(d->Demand(), 3650);
    EXPECT_FLOAT_EQ(d->MonthlyAmounts().GetItem(1), 280.0f);
}

// The plant's demand entered again on the normal page calculates: each month's result
// is the month's amount, and the landed profile generation of an item made with the
// same inputs gives the same energies.
TEST_F(DemandEditor, ADemandEnteredHereCalculatesToItsMonthlyAmounts)
{
    TDemandData* d = nullptr;
    ForEachNodePreOrder(Demands(), [&](TKVSubData& N) {
        if (!d) d = dynamic_cast<TDemandData*>(N.BaseData());
    });
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->DemandInputType(), ditTimeSeries);
    TDemandForm* f = Open(d);
    ASSERT_NE(f, nullptr);
    f->TimeSeriesEditor()->DChanged = false;
    f->TimeSeriesEditor()->CancelBtn->click();
    ASSERT_EQ(f->ActiveInputType(), ditNormal);
    EnterFixedAnnual(*f, examples::dh::AnnualHeat);
    Leave();
    ASSERT_EQ(d->DemandInputType(), ditNormal);
    const std::array<double, 12> amounts = DistributeByDays(examples::dh::AnnualHeat, Start());

    // The landed generation for an item with the same inputs, made without the editor.
    TDemandData same;
    d->CloneBaseData(same);
    std::array<double, 12> generated{};
    for (int m = 0; m < 12; ++m) {
        const TDateTime a = IncMonth(Start(), m), b = IncMonth(Start(), m + 1);
        same.ForceCalcDemandSpecified = true;
        same.UpdateInternal(a, b);
        const TTimeValue& s = same.CalcDemands();
        for (int32_t i = 0; i < s.Count(); ++i) {
            const double t0 = std::max(s.At(i).Time, a), t1 = i + 1 < s.Count() ? std::min(s.At(i + 1).Time, b) : b;
            if (t1 > t0) generated[size_t(m)] += s.At(i).Value * (t1 - t0) * 24;
        }
    }

    test::TNoModalGuard noWindow;
    ASSERT_TRUE(Alt().Calculate());
    auto* demands = static_cast<TDemandCalc*>(Alt().RootDataRegister().GetFromId(ridDemandCalc));
    ASSERT_NE(demands, nullptr);
    TDemandData* calculated = demands->GetData(100, 0);
    ASSERT_NE(calculated, nullptr);
    for (int m = 0; m < 12; ++m) {
        const double result = calculated->MDemand().GetItem(m, 0);
        EXPECT_NEAR(result, amounts[size_t(m)], 1e-3 * amounts[size_t(m)]) << "month " << m + 1;
        EXPECT_NEAR(result, generated[size_t(m)], 1e-3 * amounts[size_t(m)]) << "month " << m + 1;
    }
}

}  // namespace
}  // namespace kx
