// The district-heating plant built as a user builds it: the CHP unit and the boiler added
// from the units grid's "Production unit" menu and entered in the unit editor's dialog,
// the user-defined priorities entered in the operation-strategy editor, saved by the
// main window. Its calculation equals that of the same plant built in code
// (examples/DistrictHeatingPlant.cpp), in-process and by the executable's test
// calculation of each saved file.
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ui/KVMainDataForms.h"
#include "editors/ui/CheckComboBox.h"
#include "editors/ui/EUProductionUnit.h"
#include "examples/DistrictHeatingPlant.h"
#include "overviews/ui/KXDataMainForm.h"
#include "overviews/ui/KXDataOverviewECUForm.h"
#include "overviews/ui/KXDataOverviewForm.h"
#include "overviews/ui/KXLeftSideMenu.h"
#include "platform/rtl/SysUtils.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/StrategyData.h"
#include "strategy/ui/Strategy.h"
#include "tests/app/PlantFixture.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTableWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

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
    static void BuildSurroundings(TKVMain& Alt)
    {
        const TDistrictHeatingSeries& s = DistrictHeatingSeries();
        const TExtCondWeather& spot = StartPlantProject(Alt, s);
        NewItem<TFuels>(Alt, Node(Alt, ridFuelDataCalc), 0, "TFuels", dh::Gas);
        AddHeatDemand(Alt, s.Start, FirstSiteId(Alt), QStringLiteral("Town"), s.Demand);
        AddSpotMarket(Alt, spot);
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
    // gas in, heat (and power) out on one load line; OK stores it.
    static void AddUnitFromMenu(TKVMain& Alt, const QString& Entry, double GasIn, double HeatOut, double ElecOut)
    {
        TKXMainForm* main = MainWindow();
        if (!main) throw Exception(QStringLiteral("no main window"));
        auto* dm = dynamic_cast<TKXDataMainForm*>(main->DataFormOf(&Alt));
        if (!dm) throw Exception(QStringLiteral("no data view"));
        dm->UpdateDataTree();
        for (const auto& item : dm->LeftSideMenu()->Items())
            if (item->SubId == 600) dm->LeftSideMenu()->tlMainClick(item->Node, false);
        QTest::qWait(100);
        auto* menu = main->findChild<QMenu*>(QStringLiteral("ProductionUnitMenu"));
        if (!menu) throw Exception(QStringLiteral("no add-unit menu"));
        QString problem = QStringLiteral("no dialog with the unit editor");
        test::DriveModal([&](QWidget* w) {
            // The dialog's name field: the unit's name as the payments name it.
            bool named = false;
            for (auto* e : w->findChildren<QLineEdit*>())
                if (e->text() == QStringLiteral("New ") + Entry) {
                    e->setText(Entry);
                    named = true;
                }
            auto* f = w->findChild<TEUProductionUnit*>();
            if (f) {
                problem.clear();
                const auto check = [&](TCheckComboBox* Box, const QString& Carrier) {
                    const int at = Box->IndexOfText(Carrier);
                    if (at < 0) problem += QStringLiteral(" no ") + Carrier;
                    else Box->SetChecked(at, true);
                };
                check(f->ccbFuelInputs, dh::Gas);
                check(f->ccbFuelOutputs, QStringLiteral("Heat"));
                if (ElecOut > 0) check(f->ccbFuelOutputs, QStringLiteral("Electricity"));
                const int gas = f->ColumnOfKey(dh::Gas + QStringLiteral("_FuelCons"));
                const int heat = f->ColumnOfKey(QStringLiteral("Heat_FuelProd"));
                const int elec = f->ColumnOfKey(QStringLiteral("Electricity_FuelProd"));
                if (gas < 0 || heat < 0 || (ElecOut > 0 && elec < 0) || f->LoadLineCount() != 1)
                    problem += QStringLiteral(" table");
                else {
                    f->SetCellText(1, gas, QString::number(GasIn, 'g', 17));
                    f->SetCellText(1, heat, QString::number(HeatOut, 'g', 17));
                    if (ElecOut > 0) f->SetCellText(1, elec, QString::number(ElecOut, 'g', 17));
                }
            }
            if (!named) problem += QStringLiteral(" no name field");
            test::ClickButton(w, QStringLiteral("OK"));
        });
        bool found = false;
        for (QAction* a : menu->actions())
            if (a->text() == Entry && !found) {
                found = true;
                a->trigger();
            }
        if (!found) problem = QStringLiteral("no menu entry");
        if (!problem.isEmpty()) throw Exception(Entry + QStringLiteral(": ") + problem);
    }

    // The strategy editor, user defined, with the CHP unit first.
    static void EnterChpFirst(TKVMain& Alt)
    {
        SetCurrentKVMain(&Alt);
        auto* f = dynamic_cast<TStrategy*>(GetOrCreateDataForm(Alt, QStringLiteral("TStrategy")));
        if (!f) throw Exception(QStringLiteral("no strategy editor"));
        f->TKVBaseForm::SetData(Alt.SubDataById(700)->BaseData());
        f->GetData();
        f->rgOperationStrategy->button(int(smUserDefined))->setChecked(true);
        f->rgOperationStrategyClick();
        for (int i = 0; i < f->tvPrio->rowCount(); ++i)
            f->tvPrio->item(i, 1)->setText(f->tvPrio->item(i, 0)->text() == dh::Chp ? QStringLiteral("1")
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

}  // namespace
}  // namespace kx
