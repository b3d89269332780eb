// The economy windows in the started program, on the district-heating plant with its
// heat store, a fixed-tariff market with two periods and an index: the payment editor
// opened from the data tree builds each concern's formula, which the economy
// calculation accepts and sums as the units, the demand and the market say; the
// editor's rules for groups, markets, periods, spot payments, restrictions and the
// decimal mark; the economy node's window with its key figures; the economy grid's
// cells, editors, refusals and Apply, each kept through save and reopen.
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/ui/KVBaseForm.h"
#include "document/ui/KVMainDataForms.h"
#include "ecoforms/ui/Economy.h"
#include "ecoforms/ui/EconomyBase.h"
#include "ecoforms/ui/KXDataOverviewEconomyForm.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoExtCondBaseData.h"
#include "economy/EconomyData.h"
#include "economy/PaymentFormula.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/PlantBuilding.h"
#include "formula/KVCUtils.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "overviews/ui/KXDataOverviewBaseForm.h"
#include "overviews/ui/KXDataOverviewForm.h"
#include "overviews/ui/KXLeftSideMenu.h"
#include "platform/rtl/NumFormat.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/PriorityPeriods.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/support/UiTestSupport.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/EcoIndexData.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/PriorityPeriodsCalc.h"

#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

namespace kx {
namespace {

using namespace examples;

TKVSubData& ExtGroup(TKVMain& Alt, const char* Class)
{
    TKVSubData& ext = Node(Alt, ridExtCondCalc);
    for (int32_t i = 0; i < ext.SubData().Count(); ++i)
        if (ext.SubData().Items(i).DataClassName() == QLatin1String(Class)) return ext.SubData().Items(i);
    throw std::runtime_error(std::string("no group ") + Class);
}

void Pick(QComboBox* Box, const QString& Text)
{
    const int at = Box->findText(Text);
    ASSERT_GE(at, 0) << Box->objectName().toStdString() << ": " << Text.toStdString();
    Box->setCurrentIndex(at);
}

[[maybe_unused]] QStringList Entries(const QComboBox* Box)
{
    QStringList r;
    for (int i = 0; i < Box->count(); ++i) r << Box->itemText(i);
    return r;
}

class EcoForms : public MainWindowFiles {
protected:
    void SetUp() override
    {
        MainWindowFiles::SetUp();
        FForm->resize(1600, 900);
        TKVMain& alt = Alt();
        TDistrictHeatingOptions options;
        options.WithStore = true;
        BuildDistrictHeatingPlant(alt, options);
        SetCurrentKVMain(&alt);
        auto* ext = dynamic_cast<TExtCond*>(Node(alt, ridExtCondCalc).BaseData());
        auto& index = NewItem<TIndexData>(alt, ExtGroup(alt, "TExtCondSubDataIndexes"), 20, "TIndexData",
                                          QStringLiteral("Steel"));
        index.SetSymbol(QStringLiteral("STEEL"));
        index.SetIndexType(itConstAnnualIncrease);
        index.Indexvalues().Clear();
        index.Indexvalues().InsertTimeValue(ext->StoredCalcStart(), 2.5);
        IndexId = index.UniqueID();
        auto& tariff = NewItem<TPriorityPeriods>(alt, Node(alt, ridPriorityPeriodsCalc), int32_t(kElectricityFuelID),
                                                 "TPriorityPeriods", QStringLiteral("Tariff"));
        tariff.SetMainMarketType(mmtWholesale);
        tariff.SetMarketType(mtFixedTariffsAuto);
        tariff.SetPeriodNames({QStringLiteral("Peak"), QStringLiteral("Night")});
        alt.RootDataRegister().UpdateInternalData(0, 0);
        alt.ResetDataChanged();
    }
    void TearDown() override
    {
        OverviewFormRegister().ClearOverviewForms();
        MainWindowFiles::TearDown();
    }
    static TKVMain& Alt() { return *KVMainList().Items(0); }
    static void SelectModule(int32_t Code)
    {
        TProjectID* pid = GetProjectIDCalc()->GetData();
        pid->SetDesignModuleSelected(Code == 1);
        pid->SetInvestModuleSelected(Code == 2);
        pid->SetOperationModuleSelected(Code == 3);
        pid->SetBudgetModuleSelected(Code == 5);
        Alt().InitializeDataTree(true);
    }
    TKXDataMainForm* View()
    {
        auto* dm = dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(&Alt()));
        EXPECT_NE(dm, nullptr);
        if (dm) dm->UpdateDataTree();
        return dm;
    }
    void Click(TKVSubData* Node)
    {
        TKXDataMainForm* dm = View();
        ASSERT_NE(dm, nullptr);
        ASSERT_NE(Node, nullptr);
        dm->DataTreeModel()->Sync();
        const QModelIndex i = dm->DataTreeModel()->IndexOf(Node);
        ASSERT_TRUE(i.isValid());
        dm->DataTree()->setCurrentIndex(i);
        dm->TreeView1Click();
    }
    // The category below the economy node: 0 "Revenues", 1 "Operation expenditures".
    static TKVSubData& Category(int Ndx) { return Alt().SubDataById(800)->SubData().Items(Ndx); }
    static TEconomyData& NewPayment(int CategoryNdx, const QString& Name, int32_t DType = 0)
    {
        auto& p = NewItem<TEconomyData>(Alt(), Category(CategoryNdx), DType, "TEconomyData", Name);
        p.SetIncludeInOperStrategy(false);
        p.SetAmount(1);
        // As the add commands do: the economy numbers its payments anew.
        Alt().RootDataRegister().UpdateInternalData(0, 0);
        return p;
    }
    static TEconomyData* PaymentNamed(const QString& Name)
    {
        TEconomyData* found = nullptr;
        ForEachNodePreOrder(*Alt().SubDataById(800), [&](TKVSubData& N) {
            if (N.BaseData() && N.BaseData()->GetDataName() == Name) found = dynamic_cast<TEconomyData*>(N.BaseData());
        });
        return found;
    }
    // The payment's node clicked in the data tree: its editor.
    TEconomy* Open(TEconomyData& P)
    {
        Click(Alt().GetSubData(&P));
        return dynamic_cast<TEconomy*>(ActiveDataForm(Alt()));
    }
    // Another node clicked: the editor writes its item.
    void Leave() { Click(&Category(0)); }
    void SaveCloseReopen()
    {
        FChoose = FDir + "/economy.kxpx";
        ASSERT_TRUE(FForm->SaveProject(true));
        ASSERT_TRUE(FForm->CloseBtnClick());
        ASSERT_TRUE(FForm->LoadProject(FChoose, false));
        SetCurrentKVMain(&Alt());
    }
    uint32_t IndexId = 0;
};

// --- the payment editor -------------------------------------------------------------------

struct TConcernCase {
    const char* Name;
    const char* Concern;
    const char* Target;  // unit, storage, demand or market
    const char* Quantity;
    const char* Resource;
    const char* Formula;
};

// Each concern chosen in the editor, the payment calculated with a price of 1: the built
// formula passes the calculation's check, and its sum is what the units, the store, the
// demand and the market report for the year.
TEST_F(EcoForms, EachConcernBuildsAFormulaTheCalculationSums)
{
    const TConcernCase cases[] = {
        {"boiler gas", "Energy conversion unit", "Boiler", "Input", "", "Input(Boiler;Gas)"},
        {"boiler heat", "Energy conversion unit", "Boiler", "Output", "", "Output(Boiler;Heat)"},
        {"boiler hours", "Energy conversion unit", "Boiler", "Hours of operation", "", "HoursOfOperation(Boiler)"},
        {"CHP starts", "Energy conversion unit", "CHP", "Turn ons", "", "TurnOns(CHP)"},
        {"store in", "Storage", "Store", "Input", "", "InputStorage(Store)"},
        {"store out", "Storage", "Store", "Output", "", "OutputStorage(Store)"},
        {"town", "Demand", "Town", "", "", "Demand(Town)/UnitOfDemand(Town)"},
        {"fixed", "Fixed payment", "", "", "", "1/12/(TimestepsInMonth)"},
        {"sold", "Export", "Spot market", "", "", "Export(Spot market)"},
        {"bought", "Import", "Tariff", "", "", "Import(Tariff)"},
    };
    for (const TConcernCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEconomyData& p = NewPayment(1, QString::fromLatin1(c.Name));
        p.SetPaymentType(ptPayment);
        TEconomy* form = Open(p);
        ASSERT_NE(form, nullptr);
        Pick(form->cboPaymentConcernVer2, QLatin1String(c.Concern));
        const QString target = QString::fromLatin1(c.Target);
        if (QLatin1String(c.Concern) == QLatin1String("Energy conversion unit")) Pick(form->cboProductionUnit, target);
        if (QLatin1String(c.Concern) == QLatin1String("Storage")) Pick(form->cboInletOutStores, target);
        if (QLatin1String(c.Concern) == QLatin1String("Demand")) Pick(form->CboDemands, target);
        if (QLatin1String(c.Concern) == QLatin1String("Export") || QLatin1String(c.Concern) == QLatin1String("Import"))
            Pick(form->cboMarket, target);
        if (*c.Quantity) Pick(form->cboConversionDetails, QLatin1String(c.Quantity));
        if (*c.Resource) Pick(form->cboEnergyTypes, QLatin1String(c.Resource));
        EXPECT_EQ(form->teFormular->text(), QString::fromLatin1(c.Formula));
        EXPECT_TRUE(form->CheckDataBeforeClose()) << "the silent formula test";
        form->edPricePerUnit->setValue(1);
        Leave();
        EXPECT_EQ(p.PaymentSelectFormular(), QString::fromLatin1(c.Formula));
        EXPECT_TRUE(p.MonthlyPaymentcheck());
    }
    ASSERT_TRUE(Alt().Calculate());

    auto year = [](const char* Name) {
        TEconomyData* p = PaymentNamed(QLatin1String(Name));
        double s = 0;
        for (int32_t m = 0; m < 12 && p; ++m) s += p->MIncome().GetItem(m);
        return s;
    };
    TEnergyPlantCalc* units = GetEnergyPlantCalc();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    const int32_t gas = fuels->UIDToNdx(fuels->DataNameToUid(dh::Gas));
    const int32_t heat = fuels->UIDToNdx(kHeatFuelID);
    double boilerGas = 0, boilerHeat = 0, hours = 0, starts = 0;
    for (int32_t u = 0; u < units->ProductionUnitCount(); ++u) {
        const QString name = units->GetProdUnit(u)->GetDataName();
        for (int32_t m = 0; m < 12; ++m) {
            if (name == dh::Boiler) boilerGas += units->GetMFuelConsumption2(m, u, gas, fctAll);
            if (name == dh::Boiler) boilerHeat += units->GetMFuelProduction2(m, u, heat, fctAll);
        }
        // Hours and starts from the hourly heat output.
        const TTimeValue* q = units->AGetPowerOutputTimeSeries2(u, QStringLiteral("Heat"), 0);
        const TDistrictHeatingSeries& s = DistrictHeatingSeries();
        bool on = false;
        for (int h = 0; h < s.Hours() && q; ++h) {
            const bool now = q->Value(s.Start + (h + 0.5) / 24) > 1e-9;
            if (name == dh::Boiler && now) hours += 1;
            if (name == dh::Chp && now && !on) starts += 1;
            on = now;
        }
    }
    double sold = 0;
    TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    for (int32_t m = 0; m < 12; ++m) sold += markets->GetMElecSale(m, -1, 0);
    std::printf("  boiler gas %.1f, heat %.1f, boiler hours %.0f, CHP starts %.0f, sold %.1f\n", boilerGas,
                boilerHeat, hours, starts, sold);
    ASSERT_GT(boilerGas, 1000);
    EXPECT_NEAR(std::abs(year("boiler gas")), boilerGas, 1e-6 * boilerGas + 0.01);
    EXPECT_NEAR(std::abs(year("boiler heat")), boilerHeat, 1e-6 * boilerHeat + 0.01);
    EXPECT_NEAR(std::abs(year("boiler hours")), hours, 1);
    EXPECT_NEAR(std::abs(year("sold")), sold, 1e-6 * sold + 0.01);
    EXPECT_NEAR(std::abs(year("town")), dh::AnnualHeat, 0.5);
    // A twelfth a month, spread over its steps: the price once a year.
    EXPECT_NEAR(std::abs(year("fixed")), 1, 1e-9);
    EXPECT_NEAR(std::abs(year("CHP starts")), starts, 0.5);
    // What the store takes in it gives out, less what it keeps at the end.
    EXPECT_LE(std::abs(year("store out")), std::abs(year("store in")) + 1e-6);
    EXPECT_NEAR(std::abs(year("bought")), 0, 1e-9);
}

}  // namespace
}  // namespace kx
