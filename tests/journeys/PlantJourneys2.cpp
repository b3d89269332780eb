// Whole plants built through the windows from a new project, calculated and saved: what
// a planner does on a first day with the program.
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"

#include "tests/journeys/PlantComparison.h"

#include "examples/PlantBuilding.h"
#include "sites/DemandData.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "units/EnergyPlant.h"
#include "units/HeatPumpData.h"
#include "units/PowerCurveData.h"
#include "units/StStorageFuelData.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QDateTime>
#include <QtCore/QTextStream>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QTabBar>
#include <QtCore/QCoreApplication>
#include <QtGui/QClipboard>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <thread>

using namespace kx::journey;

namespace {


bool Shown(QWidget* W) { return W->isVisible() && W->width() > 2 && W->height() > 2; }

// The middle of the field beside a label inside the group of that caption (a window may
// show the same label in two groups): right of the label, or left of it when Left.
QPoint FieldBeside(TPerson& P, const QString& Group, const QString& Label, bool Left)
{
    QPoint at;
    P.OnMain([&] {
        QWidget* top = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
        if (!top) return;
        for (auto* g : top->findChildren<QGroupBox*>()) {
            if (!Group.isEmpty() && (!Shown(g) || VisibleText(g->title()) != Group)) continue;
            for (auto* l : g->findChildren<QLabel*>()) {
                if (!Shown(l) || VisibleText(l->text()) != Label) continue;
                const QRect lr(l->mapToGlobal(QPoint(0, 0)), l->size());
                int best = 1 << 30;
                for (auto* w : g->findChildren<QWidget*>()) {
                    if (!Shown(w) || !(qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w))) continue;
                    if (qobject_cast<QLineEdit*>(w) && qobject_cast<QAbstractSpinBox*>(w->parentWidget())) continue;
                    const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
                    if (std::abs(r.center().y() - lr.center().y()) > 8) continue;
                    const int d = Left ? lr.left() - r.right() : r.left() - lr.right();
                    if (d >= -4 && d < best) best = d, at = r.center();
                }
                if (!at.isNull()) return;
            }
        }
    });
    if (at.isNull()) P.Fail(QStringLiteral("no field beside \"%1\" in \"%2\"").arg(Label, Group));
    return at;
}

void TypeBeside(TPerson& P, const QString& Group, const QString& Label, const QString& Text, bool Left = false)
{
    P.ClickAt(FieldBeside(P, Group, Label, Left));
    P.Press(QStringLiteral("Ctrl+A"));
    P.Type(Text);
    P.Press(QStringLiteral("Tab"));
}

// What a grid of the front window shows in the row of that first cell and the column of
// that header: the choice of the combo box the grid keeps open there, else the cell's text.
QString ShownCellText(TPerson& P, const QString& Row, const QString& Column)
{
    QString text;
    P.OnMain([&] {
        QWidget* top = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
        if (!top) return;
        for (auto* v : top->findChildren<QAbstractItemView*>()) {
            QAbstractItemModel* m = v->model();
            if (!Shown(v) || !m) continue;
            int col = -1;
            for (int c = 0; c < m->columnCount(); ++c)
                if (VisibleText(m->headerData(c, Qt::Horizontal).toString()) == Column) col = c;
            for (int r = 0; col >= 0 && r < m->rowCount(); ++r) {
                if (m->index(r, 0).data().toString() != Row) continue;
                const QModelIndex i = m->index(r, col);
                auto* combo = qobject_cast<QComboBox*>(v->indexWidget(i));
                text = combo ? combo->currentText() : i.data().toString();
                return;
            }
        }
    });
    return text;
}

// The plant's figures.
constexpr double HpDemandMWh = 20000, HpGasPrice = 30, HpBoilerGas = 11.236, HpBoilerHeat = 10;
constexpr double PumpElectric = 2, PumpCop = 3.5, PumpHeatCap = 1.5, StoreVolume = 500;

// An hourly price of the planning year, cheap at night and dear by day, to the cent as
// the person's CSV file has it.
std::vector<double> HpSpotPrices(int Year)
{
    std::vector<double> spot;
    const int hours = QDate(Year, 1, 1).daysInYear() * 24;
    for (int h = 0; h < hours; ++h)
        spot.push_back(QString::number(60 + 40 * std::sin(2 * M_PI * (h % 24 - 6) / 24.0), 'f', 2).toDouble());
    return spot;
}

void AddDemand(TPerson& P, const QString& Name, const QString& MWh)
{
    P.Click(S("Demands"));
    P.Click(S("Demand"));
    P.Click(S("OK"));
    P.WaitForWindow(S("New Demand"));
    P.TypeInto(S("Name"), Name);
    P.TypeInto(S("Demand"), MWh);
    P.Click(S("OK"));
}

// A gas boiler of 10 MW heat at 89 % efficiency.
void AddBoiler(TPerson& P, const QString& Name)
{
    P.Click(S("Energy conversion units"));
    P.Click(S("Production unit"));
    P.ClickPopupRow(S("Boiler"));
    P.WaitForWindow(S("New Boiler"));
    P.TypeInto(S("Name"), Name);
    P.ClickField(S("Input(s)"));
    P.ClickPopupRow(S("Gas"));
    P.Press(S("Escape"));
    P.DoubleClickCell(S("Linear"), S("Gas input"));
    P.Press(S("Ctrl+A"));
    P.Type(S("11.236"));
    P.Press(S("Enter"));
    P.DoubleClickCell(S("Linear"), S("Heat output"));
    P.Press(S("Ctrl+A"));
    P.Type(S("10"));
    P.Press(S("Enter"));
    P.Click(S("OK"));
}

// The gas bought on its market at 30 EUR/MWh.
void AddGasPayment(TPerson& P, const QString& Name)
{
    P.Click(S("Economy"));
    P.Click(S("Operation expenditures Payment"));
    P.WaitForWindow(S("New Payment"));
    P.TypeInto(S("Name"), Name);
    P.Choose(S("Payment concerns"), S("Import"));
    P.Choose(S("Payment concern market"), S("Gas Market"));
    TypeBeside(P, S("Price per Unit"), S("EUR/MWh"), S("30"), true);
    P.Click(S("OK"));
}


// A formula cell of a power-curve entry, in MW, as the unit editors write it.
void FormulaCell(kx::TPowerCurveElement& Cell, const QString& Formula)
{
    Cell.SetValue(0);
    Cell.SetValueEx(Formula);
    Cell.SetUseEX(true);
    Cell.SetpuAsString(QStringLiteral("MW"));
}

kx::TenergyType& CurveEntry(kx::TPowerCurve& Curve, const QString& Carrier)
{
    kx::TenergyType& e = Curve.energyTypes().Add();
    e.SeteName(Carrier);
    e.SeteType(kx::kEnergyTypeFuel);
    e.Input().SetpuAsString(QStringLiteral("MW"));
    e.Output().SetpuAsString(QStringLiteral("MW"));
    return e;
}

// The same plant built through the data items in a new project of the program, which
// keeps its defaults (the mixed-integer path with HiGHS), as the windows leave it.
void BuildHeatPumpPlant(kx::TKVMain& Alt, int Year)
{
    using namespace kx;
    using namespace kx::examples;
    SetCurrentKVMain(&Alt);
    const TDateTime start = EncodeDate(Year, 1, 1);
    const TExtCondWeather& spot =
        AddHourlySeries(Alt, start, S("Spot price"), plant::Spot, S("EUR/MWh"), HpSpotPrices(Year));
    const uint32_t site = FirstSiteId(Alt);
    auto& gas = NewItem<TFuels>(Alt, Node(Alt, ridFuelDataCalc), 0, "TFuels", plant::Gas);
    // The market the resource window offers for the new resource.
    auto& gasMarket = NewItem<TPriorityPeriods>(Alt, Node(Alt, ridPriorityPeriodsCalc), int32_t(gas.UniqueID()),
                                                "TPriorityPeriods", S("Gas Market"));
    gasMarket.SetMarketType(mtFuelMarket);
    // The day-ahead market's window prices it by the series it is given.
    TPriorityPeriods& market = AddSpotMarket(Alt, spot);
    Alt.SetName(Alt.GetSubData(&market), S("Dayahead"), false, false, true);
    market.SetMarketType(mtSpotMarketAuto);
    // The demand editor spreads the year's MWh over the months by their days, three
    // decimals as its grid keeps them, and keeps the annual figure typed.
    std::vector<double> monthly;
    for (int m = 1; m <= 12; ++m)
        monthly.push_back(
            std::round(HpDemandMWh * QDate(Year, m, 1).daysInMonth() / QDate(Year, 1, 1).daysInYear() * 1000) / 1000);
    AddMonthlyHeatDemand(Alt, start, site, S("Town"), monthly).SetDemand(HpDemandMWh);

    // The heat pump as its editor builds it: electricity in, heat out, both formula cells
    // the heat-pump part answers, a row at full load and one at the minimum load; the
    // design point and the actual temperatures the same.
    TEnergyPlant& pump = NewUnit(Alt, site, puElHeatPump, S("HeatPump"));
    TOperState& st = *pump.State0();
    st.SetPowerCurveType(pctLinear);
    st.SetEnableFormulars(true);
    if (st.FuelInputIDs().GetItem(0) != kElectricityFuelID || st.FuelOutputIDs().GetItem(0) != kHeatFuelID)
        throw std::runtime_error("a new heat pump no longer takes electricity for heat");
    while (st.PowerCurve().Count() < 2) st.PowerCurve().Add();
    for (int32_t row = 0; row < 2; ++row) {
        TPowerCurve& pc = st.PowerCurve().Items(row);
        const QString point = QString::number(row) + QLatin1Char(')');
        FormulaCell(CurveEntry(pc, S("Heat")).Output(), S("xyzelheatpumpprod(") + point);
        FormulaCell(CurveEntry(pc, S("Electricity")).Input(), S("xyzelheatpumpcon(") + point);
    }
    THeatPumpData& hp = pump.HeatPump();
    hp.SetElectricalCapacity(PumpElectric);
    hp.SetMaxHeatCapacity(PumpHeatCap);
    hp.SetCOP(PumpCop);
    hp.SetHeatedFrom(40);
    hp.SetHeatedTo(70);
    hp.SetCooledFrom(10);
    hp.SetCooledTo(5);
    hp.SetHeatedFromExprStr(S("40"));
    hp.SetHeatedToExprStr(S("70"));
    hp.SetCooledFromExprStr(S("10"));
    hp.SetCooledToExprStr(S("5"));
    pump.SetElectricityMarketID(market.UniqueID());
    pump.UpdateEnergyTypeFuelDic(false);

    AddUnit(Alt, site, puBoiler, S("Boiler"), plant::Gas, gas.UniqueID(), HpBoilerGas, HpBoilerHeat, {});

    // The thermal store as its editor makes it of a volume: 90 to 50 C, fully usable,
    // no losses.
    auto& store = NewItem<TStStorageFuelData>(Alt, Node(Alt, ridStorageDataCalc), 1, "TStStorageFuelData", S("Store"),
                                              S("TStStorageFuelForm"));
    if (store.CapacityType() != ctVolume || store.GetTempTop() != 90 || store.GetTempBottom() != 50 ||
        store.StorageUtilization() != 100 || store.IncludeLoss())
        throw std::runtime_error("a new thermal store no longer holds 90 to 50 C fully without losses");
    store.SetSiteID(site);
    store.SetStorageVolume(StoreVolume);

    DefaultStrategy(Alt);
    AddPayment(Alt, S("Operation expenditures"), S("GasCost"), S("Import(Gas Market)"), HpGasPrice, QString());
    Alt.RootDataRegister().UpdateInternalData(0, 0);
    DrawPlantDiagram(Alt);
}

}  // namespace

KX_TEST_CHILD(HeatPumpPlantByDataItems)
{
    const int year = args.value(1).toInt();
    return SaveDataItemsProject(args, [year](kx::TKVMain& Alt) { BuildHeatPumpPlant(Alt, year); });
}

KX_JOURNEY_THEN(AHeatPumpWithAStoreAndABackupBoilerIsBuiltCalculatedAndSaved)
{
    const QString dir = P.OutputDir();
    BeginNewProject(P);
    // The spot prices of the planning period the new project starts with.
    P.Click(S("Project Setup"));
    const int year = RibbonFieldText(P, QStringLiteral("External Conditions"), S("From")).right(4).toInt();
    if (year < 2000) P.Fail(S("no planning period shown"));
    WriteText(dir + S("/year.txt"), QString::number(year));
    const QString csv = WriteSpotCsv(dir, HpSpotPrices(year), year);
    AddSpotSeries(P, csv);
    AddGasAndItsMarket(P);
    AddDayAhead(P);
    AddDemand(P, S("Town"), S("20000"));

    P.Click(S("Energy conversion units"));
    P.Click(S("Production unit"));
    P.ClickPopupRow(S("Electric Heat Pump"));
    P.WaitForWindow(S("New Electric Heat Pump"));
    P.TypeInto(S("Name"), S("HeatPump"));
    P.TypeInto(S("Electrical Capacity"), S("2"));
    P.TypeInto(S("Heat pump COP"), S("3.5"));
    const QString design = S("Heat pump data"), actual = S("Actual temperatures");
    TypeBeside(P, design, S("Heated from"), S("40"));
    TypeBeside(P, design, S("Heated to"), S("70"));
    TypeBeside(P, design, S("Cooled from"), S("10"));
    TypeBeside(P, design, S("Cooled down to"), S("5"));
    TypeBeside(P, actual, S("Heated from"), S("40"));
    TypeBeside(P, actual, S("Heated to"), S("70"));
    TypeBeside(P, actual, S("Cooled from"), S("10"));
    TypeBeside(P, actual, S("Cooled down to"), S("5"));
    // The heat output is capped at this figure (left at 0 the pump gives no heat at all);
    // below the town's 2.28 MW the boiler has to cover the rest.
    P.TypeInto(S("Heat output restricted to"), S("1.5"));
    P.Press(S("Tab"));
    P.Screenshot(S("heatpump"));
    const QString efficiency = P.FieldText(S("Heat pump efficiency"));
    P.Click(S("OK"));

    AddBoiler(P, S("Boiler"));

    P.Click(S("Storages"));
    P.Click(S("Thermal store"));
    P.WaitForWindow(S("New Thermal store"));
    P.TypeInto(S("Name"), S("Store"));
    P.TypeInto(S("Volume [V]"), S("500"));
    P.Press(S("Tab"));
    P.Click(S("OK"));

    AddGasPayment(P, S("GasCost"));
    // The units trade their electricity on the day-ahead market, the project's one market
    // of electricity (the gas market was added before it).
    P.Click(S("Project Setup"));
    P.Click(S("Operation Strategy"));
    P.WaitForWindow(S("Operation strategy"));
    P.CellText(S("HeatPump"), S("Electricity market"));  // the grid is filled
    const QString pumpMarket = ShownCellText(P, S("HeatPump"), S("Electricity market"));
    P.Screenshot(S("strategy"));
    P.Click(S("Cancel"));
    if (pumpMarket != S("Dayahead")) P.Fail(S("the heat pump's electricity market shows ") + pumpMarket);
    P.Screenshot(S("built"));
    if (P.Sees(S("Errors"))) {
        P.Click(S("Errors"));
        P.Fail(S("the built plant has errors: ") + P.FrontWindowText());
    }
    const QString notice = Calculate(P);
    P.Screenshot(S("calculated"));
    if (!notice.isEmpty()) P.Fail(S("the run reported: ") + notice);
    const QString data = CopyAnnualReport(P);
    WriteText(dir + S("/annual.txt"), data);
    // The figures a planner checks first: the heat the town takes is produced, the pump
    // runs on the cheap electricity, the boiler burns gas.
    auto quantity = [&](const QString& Row) {
        for (const QString& line : data.split(QLatin1Char('\n')))
            if (line.section(QLatin1Char('\t'), 0, 0).trimmed() == Row) return line.section(QLatin1Char('\t'), 1, 1).toDouble();
        return -1.0;
    };
    if (!data.contains(S("Energy conversion, annual"))) P.Fail(S("the copied report reads: ") + data.left(400));
    if (std::abs(quantity(S("Town")) - 20000) > 1) P.Fail(S("the demand reads %1").arg(quantity(S("Town"))));
    const double pump = quantity(S("HeatPump")), boiler = quantity(S("Boiler")), gas = quantity(S("Gas Market Import"));
    const double hours = QDate(year, 1, 1).daysInYear() * 24.0;
    if (std::abs(pump + boiler - 20000) > 1 || std::abs(pump - PumpHeatCap * hours) > 1)
        P.Fail(S("the heat pump produced %1 MWh, the boiler %2 MWh").arg(pump).arg(boiler));
    if (std::abs(gas - boiler / 0.89) > 2) P.Fail(S("the boiler burnt %1 MWh gas for %2 MWh heat").arg(gas).arg(boiler));
    if (efficiency != S("50.5 %")) P.Fail(S("the heat pump's efficiency shows ") + efficiency);
    WriteText(dir + S("/efficiency.txt"), efficiency);

    // In a folder of its own: the program's test run writes its results beside it.
    QDir().mkpath(dir + S("/windows"));
    SaveProjectAs(P, dir + S("/windows/HeatPumpPlant.kxpx"));
    // The production chart the run left open has a window of its own: closed first, as
    // the program does not end while it stays open.
    CloseWindows(P, S("Production, graphic"));
    EndProgram(P);
}

// The plant of the windows calculates as the plant of the data items, and the heat pump
// and the boiler as their figures give.
KX_JOURNEY_AFTER(AHeatPumpWithAStoreAndABackupBoilerIsBuiltCalculatedAndSaved)
{
    const TPlantRuns runs = CalculateBothPlants(Out, Out + S("/windows/HeatPumpPlant.kxpx"), "HeatPumpPlantByDataItems",
                                                Out + S("/items/HeatPumpPlant.kxpx"));
    ASSERT_TRUE(runs.Error.isEmpty()) << runs.Error.toStdString();
    const int year = runs.Year;
    const TFigures& windows = runs.Windows;
    const TFigures& items = runs.Items;
    QString error;
    EXPECT_TRUE(SameFigures(windows, items));
    for (auto f = windows.begin(); f != windows.end(); ++f)
        std::printf("  %-40s windows %12.1f  data items %12.1f\n", qPrintable(f.key()), f.value(), items.value(f.key()));

    // The figures on their own: the town takes more than the pump's cap every hour, so the
    // pump gives its cap all year at the COP its efficiency gives at the actual
    // temperatures (of the Carnot COP of their logarithmic means); the boiler covers the
    // rest at 89 %.
    const double hours = QDate(year, 1, 1).daysInYear() * 24.0;
    const double efficiency = ReadText(Out + S("/efficiency.txt")).section(QLatin1Char(' '), 0, 0).toDouble() / 100;
    ASSERT_GT(efficiency, 0);
    const auto logMean = [](double A, double B) { return (A - B) / std::log((A + 273.15) / (B + 273.15)); };
    const double heated = logMean(70, 40), cooled = logMean(10, 5);
    const double cop = efficiency * heated / (heated - cooled);
    const double pumpHeat = PumpHeatCap * hours, pumpElectricity = pumpHeat / cop;
    const double boilerHeat = HpDemandMWh - pumpHeat, boilerGas = boilerHeat / 0.89;
    const TFigures report = ReportQuantities(ReadText(Out + S("/annual.txt")));
    EXPECT_NEAR(report.value(S("HeatPump")), pumpHeat, 0.005 * pumpHeat) << "the heat pump's heat";
    EXPECT_NEAR(report.value(S("Boiler")), boilerHeat, 0.005 * boilerHeat) << "the boiler's heat";
    EXPECT_NEAR(items.value(S("FuelCon/Electricity")), pumpElectricity, 0.005 * pumpElectricity);
    EXPECT_NEAR(items.value(S("FuelCon/Gas")), boilerGas, 0.005 * boilerGas);
    EXPECT_NEAR(items.value(S("EconomyResults/AOperationExpenditures")), boilerGas * HpGasPrice,
                0.005 * boilerGas * HpGasPrice);
    std::printf("  the heat-pump plant: pump %.1f MWh heat for %.1f MWh electricity (COP %.3f: %.1f), boiler %.1f MWh "
                "heat for %.1f MWh gas (%.1f)\n",
                report.value(S("HeatPump")), items.value(S("FuelCon/Electricity")), cop, pumpElectricity,
                report.value(S("Boiler")), items.value(S("FuelCon/Gas")), boilerGas);
}
