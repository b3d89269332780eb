// A newcomer's plant built from a new project through the windows alone: the hourly spot
// price imported from a CSV file, gas with its market, a day-ahead market on that price, a
// town's heat demand of 20,000 MWh a year, a gas boiler of 8 MW and a CHP unit of 3 MW
// heat and 2.5 MW power on gas, the gas bought at 35 and the power sold at the spot price;
// and the whole plant of one site (a solar field, a thermal store with its loss, weather-
// dependent heat) on both dispatch paths.
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"

#include "tests/journeys/PlantComparison.h"

#include "examples/PlantBuilding.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "units/EnergyPlant.h"
#include "units/PowerCurveData.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtWidgets/QApplication>
#include <QtWidgets/QRadioButton>

#include <cmath>
#include <cstdio>

using namespace kx::journey;

namespace {

// The plant's figures.
constexpr double DemandMWh = 20000, GasPrice = 35;
constexpr double BoilerGas = 8.889, BoilerHeat = 8, ChpGas = 6.5, ChpHeat = 3, ChpPower = 2.5;

// A power-curve cell of the unit editor's first load line typed over.
void TypeCurveCell(TPerson& P, const QString& Column, const QString& Value)
{
    P.DoubleClickCell(QStringLiteral("Linear"), Column);
    P.Press(QStringLiteral("Ctrl+A"));
    P.Type(Value);
    P.Press(QStringLiteral("Enter"));
}

// A gas unit from the ribbon's "Production unit" menu: its fuel ticked in the input list
// and its first load line typed.
void AddGasUnit(TPerson& P, const QString& Type, const QString& Name, const QList<QPair<QString, QString>>& Curve)
{
    P.Click(QStringLiteral("Production unit"));
    P.ClickPopupRow(Type);
    P.WaitForWindow(QStringLiteral("New ") + Type);
    P.TypeInto(QStringLiteral("Name"), Name);
    P.ClickField(QStringLiteral("Input(s)"));
    P.ClickPopupRow(QStringLiteral("Gas"));
    P.Press(QStringLiteral("Escape"));
    for (const auto& [column, value] : Curve) TypeCurveCell(P, column, value);
    P.Screenshot(QStringLiteral("editor-") + Name);
    P.Click(QStringLiteral("OK"));
}

void Expect(TPerson& P, const QString& What, const QString& Shown, const QString& Wanted)
{
    if (Shown != Wanted) P.Fail(QStringLiteral("%1 shows \"%2\", not \"%3\"").arg(What, Shown, Wanted));
}

// The same plant built through the data items in a new project of the program (which
// keeps its default: the mixed-integer path with HiGHS), as the example projects are.
void BuildNewcomerPlant(kx::TKVMain& Alt, int Year)
{
    using namespace kx;
    using namespace kx::examples;
    SetCurrentKVMain(&Alt);
    const TPlantYear y = PlantYear(Year);
    const TExtCondWeather& spot = AddHourlySeries(Alt, y.Start, QStringLiteral("Spot price"), plant::Spot,
                                                  QStringLiteral("EUR/MWh"), PlantSpotPrices(Year));
    const uint32_t site = FirstSiteId(Alt);
    auto& gas = NewItem<TFuels>(Alt, Node(Alt, ridFuelDataCalc), 0, "TFuels", plant::Gas);
    // The demand editor spreads the year's MWh over the months by their days.
    std::vector<double> monthly;
    for (int m = 1; m <= 12; ++m) monthly.push_back(DemandMWh * QDate(Year, m, 1).daysInMonth() / QDate(Year, 1, 1).daysInYear());
    AddMonthlyHeatDemand(Alt, y.Start, site, QStringLiteral("Town"), monthly);
    TPriorityPeriods& market = AddSpotMarket(Alt, spot);
    AddUnit(Alt, site, puBoiler, QStringLiteral("Boiler"), plant::Gas, gas.UniqueID(), BoilerGas, BoilerHeat, {});
    TEnergyPlant& chp = AddUnit(Alt, site, puCHP, QStringLiteral("CHP"), plant::Gas, gas.UniqueID(), ChpGas, ChpHeat,
                                [](TEnergyPlant&, TPowerCurve& pc) {
                                    AddCurveEntry(pc, QStringLiteral("Electricity"), 0, ChpPower);
                                    pc.SetColumnValue(pvElProd, float(ChpPower));
                                });
    chp.SetElectricityMarketID(market.UniqueID());
    DefaultStrategy(Alt);
    AddPayment(Alt, QStringLiteral("Revenues"), QStringLiteral("Power sale"), QStringLiteral("Output(CHP;Electricity)"), 1,
               plant::Spot + QStringLiteral("(_)"));
    AddPayment(Alt, QStringLiteral("Operation expenditures"), QStringLiteral("Gas purchase"),
               QStringLiteral("Input(CHP;Boiler;Gas)"), GasPrice, QString());
    Alt.RootDataRegister().UpdateInternalData(0, 0);
    DrawPlantDiagram(Alt);
}

// The plant's least-cost dispatch over the year's hours (tests/data/plant_lp).
QJsonObject NewcomerReference(int Year, QString& Error)
{
    const std::vector<double> spot = PlantSpotPrices(Year);
    QJsonObject p;
    p["start"] = QStringLiteral("%1-01-01").arg(Year);
    p["demand"] = JsonArray(std::vector<double>(spot.size(), DemandMWh / double(spot.size())));
    p["spot"] = JsonArray(spot);
    p["gas_price"] = GasPrice;
    p["units"] = QJsonArray{
        QJsonObject{{"name", "Boiler"}, {"qmax", BoilerHeat}, {"gas", BoilerGas / BoilerHeat}, {"elec", 0}},
        QJsonObject{{"name", "CHP"}, {"qmax", ChpHeat}, {"gas", ChpGas / ChpHeat}, {"elec", ChpPower / ChpHeat}},
    };
    return SolveReference(QStringLiteral("plant_lp/plant_lp.py"), p, Error);
}

}  // namespace

KX_TEST_CHILD(NewcomerPlantByDataItems)
{
    const int year = args.value(1).toInt();
    return SaveDataItemsProject(args, [year](kx::TKVMain& Alt) { BuildNewcomerPlant(Alt, year); });
}

namespace {

// The new payment's window offers Concern on Market first.
void ExpectOffer(TPerson& P, const QString& Concern, const QString& Market)
{
    const QString concern = P.FieldText(QStringLiteral("Payment concerns"));
    const QString market = P.FieldText(QStringLiteral("Payment concern market"));
    if (concern != Concern || market != Market)
        P.Fail(QStringLiteral("the new payment offers \"%1\" on \"%2\" first, not \"%3\" on \"%4\"")
                   .arg(concern, market, Concern, Market));
}

// The gas bought at 35 on the gas market, and the power's sale on the day-ahead market
// (its price set by the caller), as the payment editor offers them: an expenditure the
// import of the first market, a revenue the export on the market of what the plant makes.
void PayGasAndSellPowerOnTheDayAheadMarket(TPerson& P)
{
    P.ClickRow(QStringLiteral("Economy"));
    P.Click(QStringLiteral("Operation expenditures Payment"));
    P.WaitForWindow(QStringLiteral("New Payment"));
    P.TypeInto(QStringLiteral("Name"), QStringLiteral("Gas purchase"));
    ExpectOffer(P, QStringLiteral("Import"), QStringLiteral("Gas Market"));
    P.Click(QStringLiteral("Price per Unit"));
    P.TypeInto(QStringLiteral("Price per Unit"), QStringLiteral("35"));
    P.Click(QStringLiteral("OK"));
    P.Click(QStringLiteral("Revenues Payment"));
    P.WaitForWindow(QStringLiteral("New Payment"));
    P.TypeInto(QStringLiteral("Name"), QStringLiteral("Power sale"));
    ExpectOffer(P, QStringLiteral("Export"), QStringLiteral("Dayahead"));
    P.Screenshot(QStringLiteral("revenue-offer"));
}

// The operation strategy confirmed as it shows it.
void ConfirmTheOperationStrategy(TPerson& P)
{
    P.Click(QStringLiteral("Project Setup"));
    P.Click(QStringLiteral("Operation Strategy"));
    P.WaitForWindow(QStringLiteral("Operation strategy"));
    P.Click(QStringLiteral("OK"));
    P.Screenshot(QStringLiteral("plant"));
}

// The plant built through the windows from a new project, the payments as the payment
// window offers them first (the gas on the gas market's import, the power on the
// day-ahead market's export); gives the planning period's year.
int BuildNewcomerPlantThroughTheWindows(TPerson& P)
{
    BeginNewProject(P);
    P.Click(QStringLiteral("Project Setup"));
    // The planning period the new project starts with, as its "From" field shows it.
    const int year = RibbonFieldText(P, QStringLiteral("External Conditions"), QStringLiteral("From")).right(4).toInt();
    if (year < 2000) P.Fail(QStringLiteral("no planning period shown"));
    const QString csv = WriteSpotCsv(P.OutputDir(), PlantSpotPrices(year), year);
    WriteText(P.OutputDir() + QStringLiteral("/year.txt"), QString::number(year));

    P.ClickRow(QStringLiteral("External conditions"));
    P.Click(QStringLiteral("Time series"));
    P.WaitForWindow(QStringLiteral("New Time series"));
    P.TypeInto(QStringLiteral("Name"), QStringLiteral("Spot price"));
    P.TypeInto(QStringLiteral("Symbol"), QStringLiteral("SPOT"));
    P.TypeInto(QStringLiteral("Unit"), QStringLiteral("EUR/MWh"));
    P.Click(QStringLiteral("Paste Wizard"));
    P.WaitForWindow(QStringLiteral("Import Wizard"));
    P.TypeInto(QStringLiteral("File name"), csv);
    P.Press(QStringLiteral("Tab"));
    P.Click(QStringLiteral("Import"));
    P.Click(QStringLiteral("Yes"));
    // The import takes the new series' placeholder line's place.
    P.WaitForWindow(QStringLiteral("New Time series"));
    Expect(P, QStringLiteral("the first hour"), P.CellText(QStringLiteral("1"), QStringLiteral("SPOT [EUR/MWh]")),
           QString::number(QString::number(kx::examples::PlantYear(year).Spot[0], 'f', 2).toDouble(), 'f', 4));
    P.Click(QStringLiteral("OK"));

    P.ClickRow(QStringLiteral("Resources"));
    P.Click(QStringLiteral("Resource"));
    P.WaitForWindow(QStringLiteral("New Resource"));
    P.TypeInto(QStringLiteral("Name"), QStringLiteral("Gas"));
    P.Click(QStringLiteral("OK"));
    P.Click(QStringLiteral("Yes"));  // a market for the new resource
    P.WaitForWindow(QStringLiteral("Gas Market"));
    P.Click(QStringLiteral("OK"));

    P.ClickRow(QStringLiteral("Markets"));
    P.Click(QStringLiteral("Day ahead"));
    P.Choose(QStringLiteral("Please select a resource"), QStringLiteral("Electricity"));
    P.Click(QStringLiteral("OK"));
    P.WaitForWindow(QStringLiteral("Day ahead"));
    P.TypeInto(QStringLiteral("Name"), QStringLiteral("Dayahead"));
    P.Choose(QStringLiteral("Settlement prices"), QStringLiteral("Spot price"));
    P.Choose(QStringLiteral("Planning prices for operation (prognosis)"), QStringLiteral("Spot price"));
    P.Click(QStringLiteral("OK"));

    P.ClickRow(QStringLiteral("Demands"));
    P.Click(QStringLiteral("Demand"));
    P.Click(QStringLiteral("OK"));  // of heat
    P.WaitForWindow(QStringLiteral("New Demand"));
    // Without an outdoor temperature in the project a new demand does not follow one.
    if (P.IsTicked(QStringLiteral("Demand depends on external conditions")))
        P.Fail(QStringLiteral("a new demand follows a temperature the project does not have"));
    P.TypeInto(QStringLiteral("Name"), QStringLiteral("Town"));
    P.TypeInto(QStringLiteral("Demand"), QStringLiteral("20000"));
    P.Press(QStringLiteral("Tab"));
    Expect(P, QStringLiteral("January"), P.CellText(QStringLiteral("January"), QStringLiteral("[MWh]")),
           QStringLiteral("1698.63"));
    P.Click(QStringLiteral("OK"));

    P.ClickRow(QStringLiteral("Energy conversion units"));
    AddGasUnit(P, QStringLiteral("Boiler"), QStringLiteral("Boiler"),
               {{QStringLiteral("Gas input"), QStringLiteral("8.889")}, {QStringLiteral("Heat output"), QStringLiteral("8")}});
    AddGasUnit(P, QStringLiteral("CHP"), QStringLiteral("CHP"),
               {{QStringLiteral("Gas input"), QStringLiteral("6.5")},
                {QStringLiteral("Heat output"), QStringLiteral("3")},
                {QStringLiteral("Electricity output"), QStringLiteral("2.5")}});

    PayGasAndSellPowerOnTheDayAheadMarket(P);
    P.Click(QStringLiteral("Price per Unit"));
    P.Choose(QStringLiteral("EUR/MWh"), QStringLiteral("Variable monthly price"));
    P.Choose(QStringLiteral("Price per Unit"), QStringLiteral("SPOT(_)"));
    P.Click(QStringLiteral("OK"));
    // The economy grid shows both prices as entered.
    Expect(P, QStringLiteral("the gas price"), P.CellText(QStringLiteral("Gas purchase"), QStringLiteral("Price per unit")),
           QStringLiteral("35.00"));
    Expect(P, QStringLiteral("the power price"), P.CellText(QStringLiteral("Power sale"), QStringLiteral("Price per unit")),
           QStringLiteral("SPOT(_)"));

    // The CHP unit sells its power on the day-ahead market, the project's one market of
    // electricity, which a new unit takes as its own: the operation strategy confirmed as
    // it shows it.
    ConfirmTheOperationStrategy(P);
    return year;
}

// An hourly series of the planning year written as the import wizard reads it.
QString WriteHourlyCsv(const QString& Folder, const QString& Name, const std::vector<double>& Values, int Year)
{
    const QString file = Folder + QLatin1Char('/') + Name + QStringLiteral(".csv");
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text)) return {};
    const QDateTime start(QDate(Year, 1, 1), QTime(0, 0));
    for (size_t h = 0; h < Values.size(); ++h)
        f.write(QStringLiteral("%1;%2\n")
                    .arg(start.addSecs(qint64(h) * 3600).toString(QStringLiteral("dd/MM/yyyy HH:mm")))
                    .arg(Values[h], 0, 'f', 2)
                    .toLatin1());
    return file;
}

// The global radiation on the horizontal (W/m2) of each hour at 56 degrees north: a clear
// sky at the middle of the hour (solar noon at 12:30) under a cloud cover that changes from
// day to day.
std::vector<double> Radiation(int Year)
{
    const int hours = QDate(Year, 1, 1).daysInYear() * 24;
    std::vector<double> g;
    constexpr double deg = 3.14159265358979 / 180;
    for (int h = 0; h < hours; ++h) {
        const int day = h / 24 + 1;
        const double omega = ((h % 24) + 0.5 - 12.5) * 15 * deg;
        const double delta = 23.45 * deg * std::sin(360.0 * (284 + day) / 365 * deg);
        const double phi = 56 * deg;
        const double cosZ = std::sin(delta) * std::sin(phi) + std::cos(delta) * std::cos(phi) * std::cos(omega);
        const double cloud = 0.6 + 0.25 * std::sin(2 * 3.14159265358979 * day / 5.3);
        g.push_back(cosZ > 0 ? 1098 * cosZ * std::exp(-0.057 / cosZ) * cloud : 0.0);
    }
    return g;
}

// A radio button clicked on its circle, as a person does: the button may reach far beyond
// its text, and a click there past the text does not choose it.
void ClickRadioButton(TPerson& P, const QString& Text)
{
    QPoint at;
    P.OnMain([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (auto* r : top->isVisible() ? top->findChildren<QRadioButton*>() : QList<QRadioButton*>{})
                if (at.isNull() && r->isVisible() && r->text() == Text) at = r->mapToGlobal(QPoint(8, r->height() / 2));
    });
    if (at.isNull()) P.Fail(QStringLiteral("no radio button \"%1\"").arg(Text));
    P.ClickAt(at);
}

// A new time series from the external conditions' grid, its values read from Csv by the
// import wizard.
void AddSeries(TPerson& P, const QString& Name, const QString& Symbol, const QString& Unit, const QString& Csv,
               bool WithLocation = false)
{
    // The grid of the external conditions, opened afresh from another row's.
    P.ClickRow(QStringLiteral("Sites"));
    P.Settle();
    P.ClickRow(QStringLiteral("External conditions"));
    P.Settle();
    P.Screenshot(QStringLiteral("series-grid-") + Symbol);
    P.Click(QStringLiteral("Time series"));
    P.WaitForWindow(QStringLiteral("New Time series"));
    P.TypeInto(QStringLiteral("Name"), Name);
    P.TypeInto(QStringLiteral("Symbol"), Symbol);
    P.TypeInto(QStringLiteral("Unit"), Unit);
    // A radiation series needs the place the sun is reckoned for.
    if (WithLocation) {
        P.Click(QStringLiteral("Define location"));
        P.TypeInto(QStringLiteral("Latitude"), QStringLiteral("56"));
        P.TypeInto(QStringLiteral("Longitude"), QStringLiteral("10"));
        P.Press(QStringLiteral("Tab"));
    }
    P.Click(QStringLiteral("Paste Wizard"));
    P.WaitForWindow(QStringLiteral("Import Wizard"));
    P.TypeInto(QStringLiteral("File name"), Csv);
    P.Press(QStringLiteral("Tab"));
    P.Click(QStringLiteral("Import"));
    P.Click(QStringLiteral("Yes"));
    P.WaitForWindow(QStringLiteral("New Time series"));
    P.Screenshot(QStringLiteral("series-") + Symbol);
    P.Click(QStringLiteral("OK"));
}

// The whole plant a newcomer builds on one site: a solar field of 10,000 m2, a thermal
// store of 2,000 m3 with its loss on, a gas boiler, a gas-engine CHP unit on the day-ahead
// market and 30,000 MWh of heat that follows the outdoor temperature; the gas paid on the
// gas market's import at 35, the power on the day-ahead market's export as a spot-market
// payment, the way the payment window offers them. Gives the planning period's year.
int BuildTheWholePlantThroughTheWindows(TPerson& P)
{
    BeginNewProject(P);
    P.Click(QStringLiteral("Project Setup"));
    const int year = RibbonFieldText(P, QStringLiteral("External Conditions"), QStringLiteral("From")).right(4).toInt();
    if (year < 2000) P.Fail(QStringLiteral("no planning period shown"));
    WriteText(P.OutputDir() + QStringLiteral("/year.txt"), QString::number(year));
    const kx::examples::TPlantYear y = kx::examples::PlantYear(year);
    AddSeries(P, QStringLiteral("Spot price"), QStringLiteral("SPOT"), QStringLiteral("EUR/MWh"),
              WriteSpotCsv(P.OutputDir(), y.Spot, year));
    AddSeries(P, QStringLiteral("Outdoor"), QStringLiteral("TOUT"), QStringLiteral("C"),
              WriteHourlyCsv(P.OutputDir(), QStringLiteral("outdoor"), y.Outdoor, year));
    AddSeries(P, QStringLiteral("Global radiation"), QStringLiteral("GLOB"), QStringLiteral("W/m2"),
              WriteHourlyCsv(P.OutputDir(), QStringLiteral("radiation"), Radiation(year), year), true);

    P.ClickRow(QStringLiteral("Resources"));
    P.Click(QStringLiteral("Resource"));
    P.WaitForWindow(QStringLiteral("New Resource"));
    P.TypeInto(QStringLiteral("Name"), QStringLiteral("Gas"));
    P.Click(QStringLiteral("OK"));
    P.Click(QStringLiteral("Yes"));  // a market for the new resource
    P.WaitForWindow(QStringLiteral("Gas Market"));
    P.Click(QStringLiteral("OK"));
    AddDayAhead(P);

    // The town's heat, linear on the outdoor temperature.
    P.ClickRow(QStringLiteral("Demands"));
    P.Click(QStringLiteral("Demand"));
    P.Click(QStringLiteral("OK"));  // of heat
    P.WaitForWindow(QStringLiteral("New Demand"));
    P.TypeInto(QStringLiteral("Name"), QStringLiteral("Town"));
    P.TypeInto(QStringLiteral("Demand"), QStringLiteral("30000"));
    P.Press(QStringLiteral("Tab"));
    P.Click(QStringLiteral("Demand depends on external conditions"));
    P.Choose(QStringLiteral("Symbol for ambient temperatures"), QStringLiteral("TOUT"));
    P.Screenshot(QStringLiteral("demand"));
    P.Click(QStringLiteral("OK"));

    // The solar field at the collector's defaults, on the site's radiation and outdoor air.
    P.ClickRow(QStringLiteral("Energy conversion units"));
    P.Click(QStringLiteral("Production unit"));
    P.ClickPopupRow(QStringLiteral("Flat Plate Solar Collector"));
    P.WaitForWindow(QStringLiteral("New Flat Plate Solar Collector"));
    P.MaximiseFrontWindow();
    P.TypeInto(QStringLiteral("Name"), QStringLiteral("Solar"));
    P.Choose(QStringLiteral("Ambient temperatures"), QStringLiteral("Outdoor"));
    P.Choose(QStringLiteral("Direct radiation"), QStringLiteral("Global radiation"));
    // The radio button, once the list has closed.
    P.Settle();
    ClickRadioButton(P, QStringLiteral("Aggregated Radiation"));
    P.Settle();
    if (!P.IsTicked(QStringLiteral("Aggregated Radiation"))) P.Fail(QStringLiteral("the radiation is not the aggregated one"));
    P.TypeInto(QStringLiteral("Total area of collectors"), QStringLiteral("10000"));
    P.Press(QStringLiteral("Tab"));
    P.Screenshot(QStringLiteral("editor-Solar"));
    P.Click(QStringLiteral("OK"));
    AddGasUnit(P, QStringLiteral("Boiler"), QStringLiteral("Boiler"),
               {{QStringLiteral("Gas input"), QStringLiteral("11.111")}, {QStringLiteral("Heat output"), QStringLiteral("10")}});
    AddGasUnit(P, QStringLiteral("CHP"), QStringLiteral("Gas engine"),
               {{QStringLiteral("Gas input"), QStringLiteral("6.5")},
                {QStringLiteral("Heat output"), QStringLiteral("3")},
                {QStringLiteral("Electricity output"), QStringLiteral("2.5")}});

    // The store with its loss.
    P.ClickRow(QStringLiteral("Storages"));
    P.Click(QStringLiteral("Thermal store"));
    P.WaitForWindow(QStringLiteral("New Thermal store"));
    P.TypeInto(QStringLiteral("Name"), QStringLiteral("Store"));
    P.TypeInto(QStringLiteral("Volume [V]"), QStringLiteral("2000"));
    P.Press(QStringLiteral("Tab"));
    P.Click(QStringLiteral("Storage loss"));
    if (!P.IsTicked(QStringLiteral("Storage loss"))) P.Fail(QStringLiteral("the store's loss did not tick"));
    P.Screenshot(QStringLiteral("store"));
    P.Click(QStringLiteral("OK"));

    PayGasAndSellPowerOnTheDayAheadMarket(P);
    P.Click(QStringLiteral("Spotmarket payment"));
    P.Screenshot(QStringLiteral("power-payment"));
    P.Click(QStringLiteral("OK"));
    Expect(P, QStringLiteral("the gas payment"), P.CellText(QStringLiteral("Gas purchase"), QStringLiteral("Price per unit")),
           QStringLiteral("35.00"));
    Expect(P, QStringLiteral("the power payment"), P.CellText(QStringLiteral("Power sale"), QStringLiteral("Price per unit")),
           QStringLiteral("SPOT(_)"));
    ConfirmTheOperationStrategy(P);
    return year;
}

}  // namespace

KX_JOURNEY_THEN(ANewcomerBuildsAGasBoilerAndCHPPlantThroughTheWindows)
{
    BuildNewcomerPlantThroughTheWindows(P);

    // Calculated, the plant's production opens in its chart window; the annual report
    // is copied as data.
    const QString notice = Calculate(P);
    if (!notice.isEmpty()) P.Fail(QStringLiteral("the run reported: ") + notice);
    P.Screenshot(QStringLiteral("calculated"));
    const QString annual = CopyAnnualReport(P);
    WriteText(P.OutputDir() + QStringLiteral("/annual.txt"), annual);
    CloseWindows(P, QStringLiteral("Production, graphic"));
    P.Screenshot(QStringLiteral("diagram"));

    // Saved, closed, opened again and calculated again: the same report.
    QDir().mkpath(P.OutputDir() + QStringLiteral("/windows"));
    const QString saved = P.OutputDir() + QStringLiteral("/windows/Newcomer.kxpx");
    SaveProjectAs(P, saved);
    ReopenProject(P, saved);
    const QString again = Calculate(P);
    if (!again.isEmpty()) P.Fail(QStringLiteral("the second run reported: ") + again);
    const QString reopened = CopyAnnualReport(P);
    WriteText(P.OutputDir() + QStringLiteral("/annual-reopened.txt"), reopened);
    if (ReportQuantities(reopened) != ReportQuantities(annual))
        P.Fail(QStringLiteral("the reopened project's report differs:\n%1\n--- first:\n%2").arg(reopened, annual));
    CloseWindows(P, QStringLiteral("Production, graphic"));
    EndProgram(P);
}

// The plant of the windows calculates as the plant of the data items, and both as its
// least-cost dispatch.
KX_JOURNEY_AFTER(ANewcomerBuildsAGasBoilerAndCHPPlantThroughTheWindows)
{
    const TPlantRuns runs = CalculateBothPlants(Out, Out + QStringLiteral("/windows/Newcomer.kxpx"), "NewcomerPlantByDataItems",
                                                Out + QStringLiteral("/items/Newcomer.kxpx"));
    ASSERT_TRUE(runs.Error.isEmpty()) << runs.Error.toStdString();
    const int year = runs.Year;
    const TFigures& windows = runs.Windows;
    const TFigures& items = runs.Items;
    QString error;
    EXPECT_TRUE(SameFigures(windows, items));

    // What the person read in the annual report is what the run gave.
    const TFigures report = ReportQuantities(ReadText(Out + QStringLiteral("/annual.txt")));
    EXPECT_NEAR(report.value(QStringLiteral("Boiler")) + report.value(QStringLiteral("CHP")),
                items.value(QStringLiteral("FuelProd/Heat")), 1);
    EXPECT_NEAR(report.value(QStringLiteral("Town")), DemandMWh, 1);

    const QJsonObject lp = NewcomerReference(year, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const double gas = lp["gas"].toDouble(), power = lp["revenue"].toDouble() > 0 ? lp["units"][1]["elec"].toDouble() : 0;
    EXPECT_NEAR(items.value(QStringLiteral("FuelCon/Gas")), gas, 0.005 * gas);
    EXPECT_NEAR(items.value(QStringLiteral("FuelProd/Electricity")), power, 0.005 * power);
    const double cost = lp["cost"].toDouble();
    const double net = items.value(QStringLiteral("EconomyResults/AOperationExpenditures")) -
                       items.value(QStringLiteral("EconomyResults/ARevenues"));
    EXPECT_NEAR(net, cost, 0.005 * std::abs(cost)) << "operation expenditures less revenues against the optimum";
    std::printf("  the newcomer's plant: gas %.1f MWh (optimum %.1f), power %.1f MWh (%.1f), net cost %.0f EUR (%.0f)\n",
                items.value(QStringLiteral("FuelCon/Gas")), gas, items.value(QStringLiteral("FuelProd/Electricity")), power,
                net, cost);
}

// The whole plant on both paths: calculated on the mixed-integer path, then the newcomer
// unticks "Use MILP Solver" and calculates again. The gas market records the gas the units
// burn and the cash flow prices it; the CHP unit's priority follows the spot price its
// power sells at, so it runs, and the year's net result lies within 0.5 % of the
// mixed-integer path's.
KX_JOURNEY_THEN(ANewcomersGasPlantCostsTheSameOnThePriorityDispatch)
{
    BuildTheWholePlantThroughTheWindows(P);
    {
        const QString milp = Calculate(P);
        if (!milp.isEmpty()) P.Fail(S("the mixed-integer run reported: ") + milp);
        CloseWindows(P, S("Production, graphic"));
        WriteText(P.OutputDir() + S("/annual-milp.txt"), CopyAnnualReport(P));
    }
    QDir().mkpath(P.OutputDir() + QStringLiteral("/windows"));
    SaveProjectAs(P, P.OutputDir() + QStringLiteral("/windows/NewcomerMilp.kxpx"));
    ClickTab(P, S("Project Setup"));
    ClickButton(P, S("Use MILP Solver"));
    ClickTab(P, S("Home"));
    const QString notice = Calculate(P);
    if (!notice.isEmpty()) P.Fail(S("the run reported: ") + notice);
    CloseWindows(P, S("Production, graphic"));
    const QString annual = CopyAnnualReport(P);
    WriteText(P.OutputDir() + S("/annual-priority.txt"), annual);
    const QString log = CopyReport(P, S("Calculation Log"), S("calculation-log"));
    WriteText(P.OutputDir() + S("/log-priority.txt"), log);
    if (log.contains(S("HiGHS")) || !log.contains(S("dispatch by priority")))
        P.Fail(S("the priority run's log names another method:\n") + log);
    if (log.contains(S("left out of its priority"))) P.Fail(S("the log says a unit is left unpriced:\n") + log);
    if (log.contains(S("Total objective"))) P.Fail(S("the priority run's log shows a solver's objective:\n") + log);
    SaveProjectAs(P, P.OutputDir() + S("/windows/NewcomerPriority.kxpx"));
    EndProgram(P);
}

KX_JOURNEY_AFTER(ANewcomersGasPlantCostsTheSameOnThePriorityDispatch)
{
    QString error;
    const TFigures milp = TestCalcFigures(Out + S("/windows/NewcomerMilp.kxpx"), error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const TFigures prio = TestCalcFigures(Out + S("/windows/NewcomerPriority.kxpx"), error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    auto net = [](const TFigures& F) {
        return F.value(S("EconomyResults/AOperationExpenditures")) - F.value(S("EconomyResults/ARevenues"));
    };
    // The gas bought is the gas burnt, priced at 35 (the plant's only expenditure).
    const double gas = prio.value(S("FuelCon/Gas"));
    EXPECT_GT(gas, 0);
    EXPECT_NEAR(prio.value(S("EconomyResults/AOperationExpenditures")), GasPrice * gas, 0.001 * GasPrice * gas);
    EXPECT_NEAR(milp.value(S("EconomyResults/AOperationExpenditures")), GasPrice * milp.value(S("FuelCon/Gas")),
                0.001 * GasPrice * milp.value(S("FuelCon/Gas")));
    // The CHP unit runs: it sells power on the priority path too.
    EXPECT_GT(prio.value(S("FuelProd/Electricity")), 0.5 * milp.value(S("FuelProd/Electricity")));
    EXPECT_GT(prio.value(S("EconomyResults/ARevenues")), 0);
    EXPECT_NEAR(net(prio), net(milp), 0.005 * std::abs(net(milp)));
    // The solar field yields and the town gets its heat on both paths.
    for (const TFigures* f : {&milp, &prio}) EXPECT_NEAR(f->value(S("ADemands/Heat")), 30000, 1);
    // The gas market's import as the annual report of the priority run shows it is the gas
    // burnt.
    const QString annual = ReadText(Out + S("/annual-priority.txt"));
    const TFigures report = ReportQuantities(annual);
    EXPECT_NEAR(report.value(S("Gas Market Import")), gas, 0.001 * gas + 0.1) << annual.toStdString();
    EXPECT_GT(report.value(S("Solar")), 0) << annual.toStdString();
    std::printf("  priority path: gas %.1f MWh, power %.1f MWh, net cost %.0f EUR; mixed-integer: gas %.1f, power %.1f, "
                "net cost %.0f\n",
                gas, prio.value(S("FuelProd/Electricity")), net(prio), milp.value(S("FuelCon/Gas")),
                milp.value(S("FuelProd/Electricity")), net(milp));
    for (auto f = prio.begin(); f != prio.end(); ++f)
        std::printf("  %s: priority %.1f, mixed-integer %.1f\n", qPrintable(f.key()), f.value(), milp.value(f.key()));
    for (auto it = report.begin(); it != report.end(); ++it)
        std::printf("  report: %s %.1f\n", qPrintable(it.key()), it.value());
}
