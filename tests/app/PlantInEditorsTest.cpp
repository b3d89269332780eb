// The district-heating plant built as a user builds it: the CHP unit and the boiler added
// from the units grid's "Production unit" menu and entered in the unit editor's dialog,
// the user-defined priorities entered in the operation-strategy editor, saved by the
// main window. Its calculation equals that of the same plant built in code
// (examples/DistrictHeatingPlant.cpp), in-process and by the executable's test
// calculation of each saved file. The site named in its data dialog, the gas added on the
// "Resources" node, the town's hourly demand on the "Demands" node as a function of its
// series, a heat store added on the "Storages" node and entered in the storage editor,
// and the spot market added on the "Markets" node with its prices chosen in the market
// editor calculate as the code's, and a larger capacity entered in the storage editor
// moves heat from the boiler to the CHP unit, balances closed. A monthly demand entered
// in the demand editor and a one-period tariff market entered in the market editor
// calculate as the code's and as by hand, also with a raised demand and swapped
// priorities entered in the editors.
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ui/KVMainDataForms.h"
#include "editors/ui/CheckComboBox.h"
#include "editors/ui/DemandBaseForm.h"
#include "editors/ui/DemandForm.h"
#include "editors/ui/EUProductionUnit.h"
#include "editors/ui/FuelBase.h"
#include "editors/ui/StStorageBaseForm.h"
#include "editors/ui/StStorageFuelCapacityForm.h"
#include "editors/ui/StStorageFuelForm.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/EditorSteps.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "overviews/ui/KXDataOverviewECUForm.h"
#include "overviews/ui/KXDataOverviewForm.h"
#include "overviews/ui/KXLeftSideMenu.h"
#include "platform/rtl/SysUtils.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/DemandData.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "sites/StrategyData.h"
#include "strategy/ui/MarketBaseForm.h"
#include "strategy/ui/Prio.h"
#include "strategy/ui/SiteDataEditForm.h"
#include "strategy/ui/Strategy.h"
#include "timeseries/ExtCondWeather.h"
#include "timeseries/ui/CycleGeneratorFrm.h"
#include "timeseries/ui/EditTimeSeriesFrm.h"
#include "tests/app/PlantFixture.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/StStorageFuelData.h"
#include "units/StorageDataCalc.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace kx {
namespace {

using namespace examples;

// A unit's monthly heat, power and gas.
struct TUnitMonths {
    test::TMonths Heat{}, Elec{}, Gas{};
};
using TPlantMonths = std::map<QString, TUnitMonths>;

class PlantInEditors : public test::TPlantProgramTest {
protected:
    PlantInEditors() : TPlantProgramTest(QStringLiteral("plantineditors")) {}

    // The plant's surroundings as the code builds them: the year's series, the gas, the
    // town's demand, the spot market and the payments; no unit yet.
    // InEditors: the site named in its dialog, the gas carrier added on the "Resources"
    // node and the town's heat demand on the "Demands" node instead, and no market yet
    // (AddSpotMarketFromNode adds it once the strategy is set).
    static void BuildSurroundings(TKVMain& Alt, bool InEditors = false)
    {
        const TDistrictHeatingSeries& s = DistrictHeatingSeries();
        const TExtCondWeather& spot = StartPlantProject(Alt, s);
        if (InEditors) {
            NameSiteInDialog(Alt, QStringLiteral("Town site"));
            AddGasFromNode(Alt);
            AddDemandFromNode(Alt);
        } else {
            NewItem<TFuels>(Alt, Node(Alt, ridFuelDataCalc), 0, "TFuels", dh::Gas);
            AddHeatDemand(Alt, s.Start, FirstSiteId(Alt), QStringLiteral("Town"), s.Demand);
        }
        if (!InEditors) AddSpotMarket(Alt, spot);
        AddPayment(Alt, QStringLiteral("Revenues"), QStringLiteral("Power sale"),
                   QStringLiteral("Output(CHP;Electricity)"), 1, dh::Spot + QStringLiteral("(_)"));
        AddPayment(Alt, QStringLiteral("Operation expenditures"), QStringLiteral("Gas purchase"),
                   QStringLiteral("Input(CHP;Boiler;Gas)"), dh::GasPrice, QString());
        Alt.RootDataRegister().UpdateInternalData(0, 0);
    }

    static TKXMainForm* MainWindow()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TKXMainForm*>(w)) return f;
        return nullptr;
    }

    // The menu entry Entry of the units grid, its unit entered in the dialog's editor:
    // gas in, heat (and power) out on one load line, typed; OK stores it.
    static void AddUnitFromMenu(TKVMain& Alt, const QString& Entry, double GasIn, double HeatOut, double ElecOut,
                                bool HeatToStore = false)
    {
        AddUnitInEditor(Alt, Entry, Entry, [&](QWidget* W) {
            auto* f = W->findChild<TEUProductionUnit*>();
            if (!f) throw Exception(Entry + QStringLiteral(": no unit editor in the dialog"));
            EnterFuelUnit(*f, dh::Gas, QString::number(GasIn, 'g', 17), HeatOut, ElecOut, HeatToStore);
        });
    }

    // The project's site named Name in its data dialog, opened from the sites form.
    static void NameSiteInDialog(TKVMain& Alt, const QString& Name)
    {
        TKVSubData& site = Alt.SubDataById(350)->SubData().Items(0);
        TKVBaseForm* form = FormOfNode(Alt, &site);
        if (!form) throw Exception(QStringLiteral("no sites form"));
        form->SetKVSubData(&site);
        QAction* edit = form->MenuItem(QStringLiteral("meEditSiteProperties"));
        if (!edit) throw Exception(QStringLiteral("no site properties entry"));
        bool shown = false;
        test::DriveModal([&](QWidget* w) {
            if (auto* d = w->findChild<TSiteDataEditForm*>()) {
                shown = true;
                d->txtSiteName->setText(Name);
            }
            test::ClickButton(w, QStringLiteral("OK"));
        });
        edit->trigger();
        if (!shown) throw Exception(QStringLiteral("no site data dialog"));
        if (site.BaseData()->GetDataName() != Name)
            throw Exception(QStringLiteral("the site is named ") + site.BaseData()->GetDataName());
    }

    // The spot market added on the "Markets" node ("Day ahead market"), the spot series
    // chosen for its prices in the market editor of the new item's dialog. Under the
    // user-defined strategy the program makes it a user-defined spot market.
    static void AddSpotMarketFromNode(TKVMain& Alt)
    {
        TKVSubData& markets = *Alt.SubDataById(690);
        Click(Alt, &markets);
        auto* c = dynamic_cast<TMarketBaseForm*>(DataTreeMenuForm());
        if (!c) throw Exception(QStringLiteral("no markets category"));
        auto* entry = c->findChild<QAction*>(QStringLiteral("miAddDayAhead"));
        if (!entry) throw Exception(QStringLiteral("no day-ahead entry"));
        const uint32_t spot = SeriesOfSymbol(Alt, dh::Spot).UniqueID();
        const int32_t before = markets.SubData().Count();
        QString problem = QStringLiteral("no market editor in the dialog");
        test::DriveModal([&](QWidget* w) {
            if (auto* f = w->findChild<TPrio*>()) {
                problem.clear();
                if (auto* e = w->findChild<QLineEdit*>(QStringLiteral("lDataNameEdit"))) e->setText(QStringLiteral("Spot market"));
                QComboBox* prices = f->Frame()->cbSpotPrices;
                const int at = prices->findData(spot);
                if (at < 0) problem = QStringLiteral("the spot series is not offered");
                else prices->setCurrentIndex(at);
            }
            test::ClickButton(w, QStringLiteral("OK"));
        });
        entry->trigger();
        if (!problem.isEmpty()) throw Exception(problem);
        if (markets.SubData().Count() != before + 1) throw Exception(QStringLiteral("no market added"));
    }

    // The gas carrier added on the "Resources" node: named in the new item's dialog,
    // without the market the program offers next.
    static void AddGasFromNode(TKVMain& Alt)
    {
        TKVSubData& fuels = *Alt.SubDataById(400);
        Click(Alt, &fuels);
        auto* c = dynamic_cast<TFuelBase*>(DataTreeMenuForm());
        if (!c) throw Exception(QStringLiteral("no resources category"));
        const int32_t before = fuels.SubData().Count();
        bool named = false;
        test::DriveModals({[&](QWidget* w) {
                               if (auto* e = w->findChild<QLineEdit*>(QStringLiteral("lDataNameEdit"))) {
                                   e->setText(dh::Gas);
                                   named = true;
                               }
                               test::ClickButton(w, QStringLiteral("OK"));
                           },
                           [](QWidget* w) { test::ClickButton(w, QStringLiteral("No")); }});
        c->MenuItem(QStringLiteral("AddItem"))->trigger();
        if (!named) throw Exception(QStringLiteral("no name field in the resource's dialog"));
        if (fuels.SubData().Count() != before + 1) throw Exception(QStringLiteral("no resource added"));
        if (fuels.SubData().Items(before).BaseData()->GetDataName() != dh::Gas)
            throw Exception(QStringLiteral("the resource is named ") +
                            fuels.SubData().Items(before).BaseData()->GetDataName());
    }

    // The town's hourly heat demand as a user gives it: the hourly series among the
    // external conditions (as an import leaves it), and a heat demand added on the
    // "Demands" node whose time-series function reads it (the weather box belongs to the
    // normal page, which a function leaves alone).
    static void AddDemandFromNode(TKVMain& Alt)
    {
        const TDistrictHeatingSeries& s = DistrictHeatingSeries();
        AddHourlySeries(Alt, s.Start, QStringLiteral("Town heat"), QStringLiteral("TOWNHEAT"), QStringLiteral("MW"),
                        s.Demand);
        TKVSubData& demands = *Alt.SubDataById(500);
        Click(Alt, &demands);
        auto* c = dynamic_cast<TDemandBaseForm*>(DataTreeMenuForm());
        if (!c) throw Exception(QStringLiteral("no demands category"));
        TKVBaseData* d = nullptr;
        {
            test::TNoModalGuard noWindow;
            d = c->AddDemand(dtHeat);
        }
        if (!d) throw Exception(QStringLiteral("no demand added"));
        Click(Alt, Alt.GetSubData(d));
        auto* f = dynamic_cast<TDemandForm*>(ActiveDataForm(Alt));
        if (!f || f->Data() != d) throw Exception(QStringLiteral("the demand is not in its editor"));
        f->buTimeSeriesFuncClick();
        f->TimeSeriesEditor()->edFunctionformula->setText(QStringLiteral("TOWNHEAT(_)"));
        LeaveForFuels(Alt);
    }

    // A heat demand added on the "Demands" node and entered on the demand editor's normal
    // page: fixed, without weather, the year's monthly amounts (MWh).
    static TDemandData& AddMonthlyDemandFromNode(TKVMain& Alt, const std::vector<double>& Monthly)
    {
        TKVSubData& demands = *Alt.SubDataById(500);
        Click(Alt, &demands);
        auto* c = dynamic_cast<TDemandBaseForm*>(DataTreeMenuForm());
        if (!c) throw Exception(QStringLiteral("no demands category"));
        TDemandData* d = nullptr;
        {
            test::TNoModalGuard noWindow;
            d = dynamic_cast<TDemandData*>(c->AddDemand(dtHeat));
        }
        if (!d) throw Exception(QStringLiteral("no demand added"));
        EnterMonthlyDemand(Alt, *d, Monthly);
        return *d;
    }
    static void EnterMonthlyDemand(TKVMain& Alt, TDemandData& D, const std::vector<double>& Monthly)
    {
        Click(Alt, Alt.GetSubData(&D));
        auto* f = dynamic_cast<TDemandForm*>(ActiveDataForm(Alt));
        if (!f || f->Data() != &D) throw Exception(QStringLiteral("the demand is not in its editor"));
        if (f->ActiveInputType() != ditNormal) throw Exception(QStringLiteral("the demand is not on its normal page"));
        f->rbFixed->click();
        if (f->vWeatherDependend->isChecked()) f->vWeatherDependend->click();
        f->VDemandFrom->setDate(QDate(dh::Year, 1, 1));
        for (int m = 0; m < 12; ++m) f->tvMonthlyAmounts->item(m, 1)->setText(QString::number(Monthly[size_t(m)]));
        LeaveForFuels(Alt);
    }

    // The electricity market added on the "Markets" node ("Fixed tariff market"), with the
    // one tariff element "Day" entered in the market editor of the new item's dialog.
    static void AddTariffMarketFromNode(TKVMain& Alt)
    {
        TKVSubData& markets = *Alt.SubDataById(690);
        Click(Alt, &markets);
        auto* c = dynamic_cast<TMarketBaseForm*>(DataTreeMenuForm());
        if (!c) throw Exception(QStringLiteral("no markets category"));
        auto* entry = c->findChild<QAction*>(QStringLiteral("miAddFixedTariff"));
        if (!entry) throw Exception(QStringLiteral("no fixed-tariff entry"));
        const int32_t before = markets.SubData().Count();
        QString problem = QStringLiteral("no market editor in the dialog");
        test::DriveModal([&](QWidget* w) {
            if (auto* f = w->findChild<TPrio*>()) {
                problem.clear();
                if (auto* e = w->findChild<QLineEdit*>(QStringLiteral("lDataNameEdit"))) e->setText(QStringLiteral("Tariff"));
                TCycleGeneratorFrame* g = f->Frame()->FCycleGeneratorFrame;
                if (g->tvElements->rowCount() == 0) g->AddElementClick();
                if (g->tvElements->rowCount() != 1) problem = QStringLiteral("not one tariff element");
                else if (QTableWidgetItem* name = g->tvElements->item(0, TCycleGeneratorFrame::ecName)) name->setText(QStringLiteral("Day"));
                else problem = QStringLiteral("no element name cell");
            }
            test::ClickButton(w, QStringLiteral("OK"));
        });
        entry->trigger();
        if (!problem.isEmpty()) throw Exception(problem);
        if (markets.SubData().Count() != before + 1) throw Exception(QStringLiteral("no market added"));
    }

    static TKXDataMainForm* DataView(TKVMain& Alt)
    {
        TKXMainForm* main = MainWindow();
        auto* dm = main ? dynamic_cast<TKXDataMainForm*>(main->DataFormOf(&Alt)) : nullptr;
        if (!dm) throw Exception(QStringLiteral("no data view"));
        dm->UpdateDataTree();
        return dm;
    }
    // A click on Node in the data tree.
    static void Click(TKVMain& Alt, TKVSubData* Node)
    {
        TKXDataMainForm* dm = DataView(Alt);
        dm->DataTreeModel()->Sync();
        const QModelIndex i = dm->DataTreeModel()->IndexOf(Node);
        if (!i.isValid()) throw Exception(QStringLiteral("no tree node"));
        dm->DataTree()->setCurrentIndex(i);
        dm->TreeView1Click();
    }
    static void Type(QLineEdit* E, const QString& Text)
    {
        E->setText(Text);
        emit E->editingFinished();
    }

    // The heat store added on the "Storages" node ("Add thermal storage"), entered in its
    // editor as the code's: a simple capacity of Capacity MWh, empty at the start, without
    // losses or charging limits; another item's click stores it (with the name the menu
    // gives it).
    static TStStorageFuelData& AddStoreFromNode(TKVMain& Alt, double Capacity)
    {
        TKVSubData& stores = *Alt.SubDataById(650);
        Click(Alt, &stores);
        auto* c = dynamic_cast<TStStorageBaseForm*>(DataTreeMenuForm());
        if (!c) throw Exception(QStringLiteral("no storages category"));
        const int32_t before = stores.SubData().Count();
        {
            test::TNoModalGuard noWindow;
            c->AddThermalStorage1->trigger();
        }
        if (stores.SubData().Count() != before + 1) throw Exception(QStringLiteral("no store added"));
        auto* s = dynamic_cast<TStStorageFuelData*>(stores.SubData().Items(before).BaseData());
        auto* f = dynamic_cast<TStStorageFuelForm*>(ActiveDataForm(Alt));
        if (!s || !f || f->Data() != s) throw Exception(QStringLiteral("the new store is not in its editor"));
        EnterStoreCapacity(*f, Capacity);
        if (f->chbStorageLoss->isChecked()) f->chbStorageLoss->click();
        if (f->chbCharging->isChecked()) f->chbCharging->click();
        f->edPrimoStorage->setText(QStringLiteral("0"));
        LeaveForFuels(Alt);
        return *s;
    }
    static void EnterStoreCapacity(TStStorageFuelForm& F, double Capacity)
    {
        F.SelectCapacityType(ctSimple);
        TStStorageFuelCapacityForm& cap = *F.CapacityControls();
        const int mwh = cap.cbSimCapacityUnit->findText(QStringLiteral("MWh"));
        if (mwh < 0) throw Exception(QStringLiteral("no MWh"));
        cap.cbSimCapacityUnit->setCurrentIndex(mwh);
        Type(cap.teSimStorageMaxCapacityEx, QString::number(Capacity, 'g', 17));
        Type(cap.edSimStorageUtilization, QStringLiteral("100"));
    }
    // Another item's window: the open editor stores and lets go.
    static void LeaveForFuels(TKVMain& Alt)
    {
        TKVSubData* fuels = Alt.SubDataById(400);
        if (!fuels || fuels->SubData().Count() == 0) throw Exception(QStringLiteral("no fuel"));
        Click(Alt, &fuels->SubData().Items(0));
    }

    // The strategy editor, user defined, with the CHP unit (or First) first.
    static void EnterChpFirst(TKVMain& Alt, const QString& First = dh::Chp)
    {
        SetCurrentKVMain(&Alt);
        auto* f = dynamic_cast<TStrategy*>(GetOrCreateDataForm(Alt, QStringLiteral("TStrategy")));
        if (!f) throw Exception(QStringLiteral("no strategy editor"));
        f->TKVBaseForm::SetData(Alt.SubDataById(700)->BaseData());
        f->GetData();
        f->rgOperationStrategy->button(int(smUserDefined))->setChecked(true);
        f->rgOperationStrategyClick();
        for (int i = 0; i < f->tvPrio->rowCount(); ++i)
            f->tvPrio->item(i, 1)->setText(f->tvPrio->item(i, 0)->text() == First ? QStringLiteral("1")
                                                                                   : QStringLiteral("2"));
        if (!f->CheckDataBeforeClose()) throw Exception(QStringLiteral("the strategy editor refused the close"));
        f->Editing = true;
        f->SetData();
    }

    // The saved project calculated by the program's test run: each unit's months.
    TPlantMonths Calculate(const QString& File)
    {
        TPlantMonths out;
        QStringList messages;
        const int code = RunQuantTest(File, messages, [&](int ExitCode) {
            if (ExitCode != 0) return;
            TKVMain* alt = CalculatedProject(messages);
            if (!alt) return;
            auto* units = static_cast<TEnergyPlantCalc*>(alt->RootDataRegister().GetFromId(ridEnergyPlantCalc));
            auto* fuels = static_cast<TFuelDataCalc*>(alt->RootDataRegister().GetFromId(ridFuelDataCalc));
            if (!units || !fuels) return;
            const int32_t h = fuels->UIDToNdx(kHeatFuelID), e = fuels->UIDToNdx(kElectricityFuelID);
            const int32_t g = fuels->UIDToNdx(fuels->DataNameToUid(dh::Gas));
            for (int32_t u = 0; u < units->ProductionUnitCount(); ++u) {
                TUnitMonths& m = out[units->GetProdUnit(u)->GetDataName()];
                for (size_t k = 0; k < 12; ++k) {
                    m.Heat[k] = units->GetMFuelProduction2(int32_t(k), u, h, fctAll);
                    m.Elec[k] = units->GetMFuelProduction2(int32_t(k), u, e, fctAll);
                    m.Gas[k] = units->GetMFuelConsumption2(int32_t(k), u, g, fctAll);
                }
            }
        });
        EXPECT_EQ(code, 0) << messages.join('\n').toStdString();
        return out;
    }

    // The executable's test calculation of File (in a folder of its own): the result
    // file without the lines that name the file or the run.
    QStringList TestCalcResult(const QString& File)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        test::StartProgramWithoutDisplay(p, {QStringLiteral("-TestCalc"), File}, FDir + "/testcalc-settings.kxreg");
        EXPECT_TRUE(p.waitForFinished(test::WaitLimitMs));
        EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
        QFile f(QFileInfo(File).absolutePath() + QStringLiteral("/Results/QuantTestResult.txt"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        QStringList lines;
        for (const QString& l : QString::fromUtf8(f.readAll()).split('\n'))
            if (!l.contains(QLatin1String("FileName")) && !l.contains(QLatin1String("Duration")) &&
                !l.contains(QLatin1String("Date")) && !l.contains(QLatin1String("Version")))
                lines << l.trimmed();
        return lines;
    }
};

TEST_F(PlantInEditors, TheUnitsAndTheStrategyEnteredInTheEditorsCalculateAsThePlantBuiltInCode)
{
    QDir().mkpath(FDir + "/code");
    QDir().mkpath(FDir + "/editors");
    TDistrictHeatingOptions chpFirst;
    chpFirst.UserPriorities = {1, 0};
    const QString inCode = MakeProject(QStringLiteral("code/Plant.kxpx"),
                                       [&](TKVMain& Alt) { BuildDistrictHeatingPlant(Alt, chpFirst); });
    QString stored;
    const QString inEditors = MakeProject(QStringLiteral("editors/Plant.kxpx"), [&](TKVMain& Alt) {
        BuildSurroundings(Alt);
        AddUnitFromMenu(Alt, QStringLiteral("Boiler"), dh::BoilerGas, dh::BoilerHeat, 0);
        AddUnitFromMenu(Alt, QStringLiteral("CHP"), dh::ChpGas, dh::ChpHeat, dh::ChpElec);
        EnterChpFirst(Alt);
        // What the editors stored, next to what the code sets.
        ForEachNodePreOrder(*Alt.SubDataById(600), [&](TKVSubData& N) {
            auto* u = dynamic_cast<TEnergyPlant*>(N.BaseData());
            if (!u) return;
            stored += u->GetDataName() + QStringLiteral(": site ") + QString::number(u->StoredSiteID()) +
                      QStringLiteral(" type ") + QString::number(int(u->State0()->ProductionUnitType())) +
                      QStringLiteral(" priority ") + QString::number(u->State0()->PrioritiesNew().GetItem(0)) + '\n';
        });
    });
    ASSERT_TRUE(stored.contains(QLatin1String("CHP: site ")) && stored.contains(QLatin1String("Boiler: site ")))
        << stored.toStdString();
    EXPECT_FALSE(stored.contains(QLatin1String("site 0 "))) << "a new unit is on the project's site\n"
                                                              << stored.toStdString();

    const TPlantMonths code = Calculate(inCode);
    const TPlantMonths editors = Calculate(inEditors);
    ASSERT_EQ(code.size(), 2u);
    ASSERT_EQ(editors.size(), 2u) << stored.toStdString();
    // The unit editor keeps three decimals of a typed number (as it shows them), so the
    // gas the units burn is the code's gas times the kept over the exact input.
    const std::map<QString, double> kept = {{dh::Chp, std::round(dh::ChpGas * 1000) / 1000 / dh::ChpGas},
                                            {dh::Boiler, std::round(dh::BoilerGas * 1000) / 1000 / dh::BoilerGas}};
    double gasSum = 0;
    for (const QString& name : {dh::Chp, dh::Boiler}) {
        ASSERT_TRUE(editors.count(name)) << name.toStdString();
        const TUnitMonths& a = editors.at(name);
        const TUnitMonths& b = code.at(name);
        for (size_t m = 0; m < 12; ++m) {
            EXPECT_NEAR(a.Heat[m], b.Heat[m], 1e-6 * (1 + b.Heat[m])) << name.toStdString() << " month " << m + 1;
            EXPECT_NEAR(a.Elec[m], b.Elec[m], 1e-6 * (1 + b.Elec[m])) << name.toStdString() << " month " << m + 1;
            EXPECT_NEAR(a.Gas[m], b.Gas[m] * kept.at(name), 1e-6 * (1 + b.Gas[m]))
                << name.toStdString() << " month " << m + 1;
        }
        gasSum += test::MonthSum(a.Gas);
    }
    // The CHP unit first: its 4 MW run almost all year, the boiler takes the rest.
    const TUnitMonths& chp = editors.at(dh::Chp);
    EXPECT_GT(test::MonthSum(chp.Heat), 0.9 * dh::ChpHeat * 8760 * 0.5);
    EXPECT_NEAR(test::MonthSum(chp.Elec), test::MonthSum(chp.Heat) * dh::ChpPowerToHeat, 1e-6 * test::MonthSum(chp.Elec));
    EXPECT_NEAR(test::MonthSum(chp.Heat) + test::MonthSum(editors.at(dh::Boiler).Heat), dh::AnnualHeat,
                1e-3 * dh::AnnualHeat)
        << "the demand is met";

    // The executable's own test calculation of both files: the same result file but for
    // the gas and what it costs, and the editors' file's gas is the gas calculated above.
    const QStringList a = TestCalcResult(inEditors), b = TestCalcResult(inCode);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(a.size(), 5);
    const auto value = [](const QStringList& L, const char* Tag) {
        for (const QString& l : L)
            if (l.startsWith(QLatin1Char('<') + QLatin1String(Tag) + QLatin1Char('>')))
                return l.section('>', 1).section('<', 0, 0).trimmed().toDouble();
        return -1.0;
    };
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!a[i].startsWith("<Gas>") && !a[i].startsWith("<AOperationExpenditures>") &&
            !a[i].startsWith("<ABottomLine>")) {
            EXPECT_EQ(a[i], b[i]);
        }
    }
    EXPECT_NEAR(value(a, "Gas"), gasSum, 0.05 + 1e-9);
    EXPECT_NEAR(value(a, "AOperationExpenditures"), gasSum * dh::GasPrice, 0.05 + 1e-6 * gasSum * dh::GasPrice);
    EXPECT_NEAR(value(a, "ABottomLine"), value(a, "ARevenues") - value(a, "AOperationExpenditures"), 0.1 + 1e-9);
}

// The units' months of a calculated plant: heat and power equal (1e-6); gas equal after the
// unit editor's 3-decimal rounding of a typed load line.
void ExpectPlantsEqual(const TPlantMonths& Editors, const TPlantMonths& Code, const char* What)
{
    const std::map<QString, double> kept = {{dh::Chp, std::round(dh::ChpGas * 1000) / 1000 / dh::ChpGas},
                                            {dh::Boiler, std::round(dh::BoilerGas * 1000) / 1000 / dh::BoilerGas}};
    ASSERT_EQ(Code.size(), 2u) << What;
    ASSERT_EQ(Editors.size(), 2u) << What;
    for (const QString& name : {dh::Chp, dh::Boiler}) {
        ASSERT_TRUE(Editors.count(name) && Code.count(name)) << What << name.toStdString();
        const TUnitMonths& a = Editors.at(name);
        const TUnitMonths& b = Code.at(name);
        for (size_t m = 0; m < 12; ++m) {
            EXPECT_NEAR(a.Heat[m], b.Heat[m], 1e-6 * (1 + b.Heat[m])) << What << name.toStdString() << " month " << m + 1;
            EXPECT_NEAR(a.Elec[m], b.Elec[m], 1e-6 * (1 + b.Elec[m])) << What << name.toStdString() << " month " << m + 1;
            EXPECT_NEAR(a.Gas[m], b.Gas[m] * kept.at(name), 1e-6 * (1 + b.Gas[m]))
                << What << name.toStdString() << " month " << m + 1;
        }
    }
}

TEST_F(PlantInEditors, TheWholePlantEnteredInTheEditorsCalculatesAsTheCodesAndTheStoresCapacityMovesTheHeat)
{
    QDir().mkpath(FDir + "/code");
    QDir().mkpath(FDir + "/editors");
    TDistrictHeatingOptions withStore;
    withStore.UserPriorities = {1, 0};
    withStore.WithStore = true;
    const QString inCode = MakeProject(QStringLiteral("code/Plant.kxpx"),
                                       [&](TKVMain& Alt) { BuildDistrictHeatingPlant(Alt, withStore); });
    QString stored;
    const auto build = [&](TKVMain& Alt, double Capacity) {
        BuildSurroundings(Alt, true);
        // The store first: the unit editor offers its heat to a store on the site.
        TStStorageFuelData& store = AddStoreFromNode(Alt, dh::StoreCapacity);
        AddUnitFromMenu(Alt, QStringLiteral("Boiler"), dh::BoilerGas, dh::BoilerHeat, 0, true);
        AddUnitFromMenu(Alt, QStringLiteral("CHP"), dh::ChpGas, dh::ChpHeat, dh::ChpElec, true);
        EnterChpFirst(Alt);
        AddSpotMarketFromNode(Alt);
        if (Capacity != dh::StoreCapacity) {
            // Opened again in its editor and given another capacity.
            Click(Alt, Alt.GetSubData(&store));
            auto* f = dynamic_cast<TStStorageFuelForm*>(ActiveDataForm(Alt));
            if (!f || f->Data() != &store) throw Exception(QStringLiteral("the store is not in its editor"));
            EnterStoreCapacity(*f, Capacity);
            LeaveForFuels(Alt);
        }
        stored = QStringLiteral("on the site ") + QString::number(int(store.GetSiteID() == FirstSiteId(Alt))) +
                 QStringLiteral(" carrier ") + QString::number(store.FuelId()) + QStringLiteral(" type ") +
                 QString::number(int(store.CapacityType())) + QStringLiteral(" capacity ") +
                 QString::number(store.StorageCapacityInStoreUnit(0, false)) + QStringLiteral(" loss ") +
                 QString::number(int(store.IncludeLoss())) + QStringLiteral(" charging ") +
                 QString::number(int(store.UseCharging())) + '\n';
        ForEachNodePreOrder(*Alt.SubDataById(600), [&](TKVSubData& N) {
            if (auto* u = dynamic_cast<TEnergyPlant*>(N.BaseData()))
                stored += u->GetDataName() + QStringLiteral(" to store ") +
                          QString::number(int(u->GetAllowedStorage(kHeatFuelID))) + '\n';
        });
        ForEachNodePreOrder(*Alt.SubDataById(690), [&](TKVSubData& N) {
            if (auto* m = dynamic_cast<TPriorityPeriods*>(N.BaseData()))
                stored += m->GetDataName() + QStringLiteral(" of kind ") + QString::number(int(m->MarketType())) +
                          QStringLiteral(" on the spot series ") +
                          QString::number(int(m->ExternID() == SeriesOfSymbol(Alt, dh::Spot).UniqueID())) + '\n';
        });
        ForEachNodePreOrder(*Alt.SubDataById(500), [&](TKVSubData& N) {
            if (auto* d = dynamic_cast<TDemandData*>(N.BaseData()))
                stored += QStringLiteral("demand of ") + QString::number(d->FuelId()) + QStringLiteral(" on the site ") +
                          QString::number(int(d->GetSiteID() == FirstSiteId(Alt))) + QStringLiteral(" as ") +
                          QString::number(int(d->DemandInputType())) + ' ' + d->FuncFormular() + '\n';
        });
    };
    const QString inEditors =
        MakeProject(QStringLiteral("editors/Plant.kxpx"), [&](TKVMain& Alt) { build(Alt, dh::StoreCapacity); });
    const QString stored40 = stored;
    EXPECT_EQ(stored40, QStringLiteral("on the site 1 carrier 100 type 0 capacity 40 loss 0 charging 0\n"
                                       "Boiler to store 1\nCHP to store 1\n"
                                       "Spot market of kind %2 on the spot series 1\n"
                                       "demand of 100 on the site 1 as %1 TOWNHEAT(_)\n")
                            .arg(int(ditTimesSeriesFunc))
                            .arg(int(mtSpotMarketUserDef)));
    const QString larger =
        MakeProject(QStringLiteral("editors/Plant80.kxpx"), [&](TKVMain& Alt) { build(Alt, 2 * dh::StoreCapacity); });
    EXPECT_TRUE(stored.contains(QLatin1String("capacity 80 "))) << stored.toStdString();

    const TPlantMonths code = Calculate(inCode);
    const TPlantMonths editors = Calculate(inEditors);
    ExpectPlantsEqual(editors, code, "40 MWh: ");

    // A store twice as large: the CHP unit first makes more of the heat, the boiler as
    // much less; the year's heat is the demand but for what the store holds at the end
    // (at most its capacity), and each unit's gas follows its heat by its load line.
    const TPlantMonths more = Calculate(larger);
    ASSERT_EQ(more.size(), 2u);
    const auto heat = [](const TPlantMonths& P, const QString& N) { return test::MonthSum(P.at(N).Heat); };
    const auto gas = [](const TPlantMonths& P, const QString& N) { return test::MonthSum(P.at(N).Gas); };
    const double chpMore = heat(more, dh::Chp) - heat(editors, dh::Chp);
    const double boilerLess = heat(editors, dh::Boiler) - heat(more, dh::Boiler);
    EXPECT_GT(chpMore, 1.0);
    EXPECT_NEAR(chpMore, boilerLess, 2 * dh::StoreCapacity + 1e-6);
    for (const TPlantMonths* p : {&editors, &more}) {
        const double made = heat(*p, dh::Chp) + heat(*p, dh::Boiler);
        EXPECT_GE(made, dh::AnnualHeat - 1e-6 * dh::AnnualHeat);
        EXPECT_LE(made, dh::AnnualHeat + 2 * dh::StoreCapacity + 1e-6 * dh::AnnualHeat);
    }
    const double chpGasPerHeat = std::round(dh::ChpGas * 1000) / 1000 / dh::ChpHeat;
    const double boilerGasPerHeat = std::round(dh::BoilerGas * 1000) / 1000 / dh::BoilerHeat;
    EXPECT_NEAR(gas(more, dh::Chp) - gas(editors, dh::Chp), chpMore * chpGasPerHeat, 1e-6 * gas(more, dh::Chp));
    EXPECT_NEAR(gas(editors, dh::Boiler) - gas(more, dh::Boiler), boilerLess * boilerGasPerHeat,
                1e-6 * gas(editors, dh::Boiler));
    EXPECT_NEAR(test::MonthSum(more.at(dh::Chp).Elec), heat(more, dh::Chp) * dh::ChpPowerToHeat,
                1e-6 * heat(more, dh::Chp));

    // The executable's test calculation of the editors' file and the code's: the same
    // result lines but for the gas and what it costs (the unit editor's rounding).
    const QStringList a = TestCalcResult(inEditors), b = TestCalcResult(inCode);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(a.size(), 5);
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!a[i].startsWith("<Gas>") && !a[i].startsWith("<AOperationExpenditures>") &&
            !a[i].startsWith("<ABottomLine>")) {
            EXPECT_EQ(a[i], b[i]);
        }
}

// The town's demand as monthly amounts entered in the demand editor and a one-period
// tariff market entered in the market editor, with the units and the priorities entered
// as above: the plant calculates as the same plant built in code and as the test
// calculation of its file. The demand is flat within each month, so each month's heat
// is by hand the first unit's capacity times the month's hours, at most the demand, and
// the rest for the other unit (no store, no losses: the units make the demand). A raised
// demand and swapped priorities, entered in the editors, move the heat so.
TEST_F(PlantInEditors, AMonthlyDemandAndATariffMarketEnteredInTheEditorsCalculateAsTheCodesAndByHand)
{
    const std::vector<double> monthly = {6000, 5200, 4400, 3000, 2000, 1500, 1400, 1500, 2200, 3400, 4600, 5800};
    std::vector<double> raised;
    for (double x : monthly) raised.push_back(1.25 * x);
    QDir().mkpath(FDir + "/code");
    QDir().mkpath(FDir + "/editors");
    TDistrictHeatingOptions options;
    options.UserPriorities = {1, 0};
    options.MonthlyHeat = monthly;
    options.TariffMarket = true;
    const QString inCode = MakeProject(QStringLiteral("code/Monthly.kxpx"),
                                       [&](TKVMain& Alt) { BuildDistrictHeatingPlant(Alt, options); });
    QString stored;
    const auto build = [&](TKVMain& Alt, const std::vector<double>* Raised, const QString& First) {
        const TDistrictHeatingSeries& s = DistrictHeatingSeries();
        StartPlantProject(Alt, s);
        NameSiteInDialog(Alt, QStringLiteral("Town site"));
        AddGasFromNode(Alt);
        TDemandData& demand = AddMonthlyDemandFromNode(Alt, monthly);
        AddTariffMarketFromNode(Alt);
        AddPayment(Alt, QStringLiteral("Revenues"), QStringLiteral("Power sale"), QStringLiteral("Output(CHP;Electricity)"),
                   dh::TariffPrice, QString());
        AddPayment(Alt, QStringLiteral("Operation expenditures"), QStringLiteral("Gas purchase"),
                   QStringLiteral("Input(CHP;Boiler;Gas)"), dh::GasPrice, QString());
        Alt.RootDataRegister().UpdateInternalData(0, 0);
        AddUnitFromMenu(Alt, QStringLiteral("Boiler"), dh::BoilerGas, dh::BoilerHeat, 0);
        AddUnitFromMenu(Alt, QStringLiteral("CHP"), dh::ChpGas, dh::ChpHeat, dh::ChpElec);
        EnterChpFirst(Alt, First);
        if (Raised) EnterMonthlyDemand(Alt, demand, *Raised);
        stored = QStringLiteral("demand as %1 fixed %2 weather %3 from %4 unit %5 sum %6 January %7\n")
                     .arg(int(demand.DemandInputType()))
                     .arg(int(demand.DemandCalcType() == dtcFixed))
                     .arg(int(demand.WeatherDependend()))
                     .arg(int(demand.DemandFrom() == s.Start))
                     .arg(demand.DemandEUStr())
                     .arg(demand.Demand())
                     .arg(double(demand.MonthlyAmounts().GetItem(0)));
        ForEachNodePreOrder(*Alt.SubDataById(690), [&](TKVSubData& N) {
            if (auto* m = dynamic_cast<TPriorityPeriods*>(N.BaseData()))
                stored += m->GetDataName() + QStringLiteral(" of kind ") + QString::number(int(m->MarketType())) +
                          QStringLiteral(" periods ") + m->PeriodNames().join(',') + '\n';
        });
    };
    const QString inEditors =
        MakeProject(QStringLiteral("editors/Monthly.kxpx"), [&](TKVMain& Alt) { build(Alt, nullptr, dh::Chp); });
    EXPECT_EQ(stored, QStringLiteral("demand as %1 fixed 1 weather 0 from 1 unit MWh sum 41000 January 6000\n"
                                     "Tariff of kind %2 periods Day\n")
                          .arg(int(ditNormal))
                          .arg(int(mtFixedTariffsUserDef)));
    const QString moreDemand =
        MakeProject(QStringLiteral("editors/Raised.kxpx"), [&](TKVMain& Alt) { build(Alt, &raised, dh::Chp); });
    EXPECT_TRUE(stored.contains(QLatin1String("sum 51250 January 7500"))) << stored.toStdString();
    const QString swapped =
        MakeProject(QStringLiteral("editors/Swapped.kxpx"), [&](TKVMain& Alt) { build(Alt, nullptr, dh::Boiler); });

    const TPlantMonths code = Calculate(inCode);
    const TPlantMonths editors = Calculate(inEditors);
    ExpectPlantsEqual(editors, code, "monthly: ");

    // By hand: the hours of each month of the year, the first unit's share of a flat demand.
    const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const auto expectByHand = [&](const TPlantMonths& P, const std::vector<double>& Demand, const QString& First,
                                  double FirstMW, const char* What) {
        ASSERT_EQ(P.size(), 2u) << What;
        const QString second = First == dh::Chp ? dh::Boiler : dh::Chp;
        for (size_t m = 0; m < 12; ++m) {
            const double first = std::min(FirstMW * 24 * days[m], Demand[m]);
            EXPECT_NEAR(P.at(First).Heat[m], first, 1e-6 * Demand[m]) << What << " month " << m + 1;
            EXPECT_NEAR(P.at(second).Heat[m], Demand[m] - first, 1e-6 * Demand[m]) << What << " month " << m + 1;
            EXPECT_NEAR(P.at(First).Heat[m] + P.at(second).Heat[m], Demand[m], 1e-6 * Demand[m])
                << What << " the balance of month " << m + 1;
        }
        EXPECT_NEAR(test::MonthSum(P.at(dh::Chp).Elec), test::MonthSum(P.at(dh::Chp).Heat) * dh::ChpPowerToHeat,
                    1e-6 * test::MonthSum(P.at(dh::Chp).Heat) + 1e-9);
    };
    expectByHand(editors, monthly, dh::Chp, dh::ChpHeat, "CHP first");

    const TPlantMonths more = Calculate(moreDemand);
    expectByHand(more, raised, dh::Chp, dh::ChpHeat, "raised demand");
    const auto heat = [](const TPlantMonths& P, const QString& N) { return test::MonthSum(P.at(N).Heat); };
    ASSERT_EQ(more.size(), 2u);
    EXPECT_GT(heat(more, dh::Chp), heat(editors, dh::Chp));
    EXPECT_GT(heat(more, dh::Boiler), heat(editors, dh::Boiler));

    const TPlantMonths boilerFirst = Calculate(swapped);
    expectByHand(boilerFirst, monthly, dh::Boiler, dh::BoilerHeat, "boiler first");
    ASSERT_EQ(boilerFirst.size(), 2u);
    EXPECT_GT(heat(boilerFirst, dh::Boiler), heat(editors, dh::Boiler)) << "the first-ranked unit makes more";

    // The executable's test calculation of the editors' file and the code's.
    const QStringList a = TestCalcResult(inEditors), b = TestCalcResult(inCode);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(a.size(), 5);
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!a[i].startsWith("<Gas>") && !a[i].startsWith("<AOperationExpenditures>") &&
            !a[i].startsWith("<ABottomLine>")) {
            EXPECT_EQ(a[i], b[i]);
        }
}

}  // namespace
}  // namespace kx
