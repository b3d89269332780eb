// Two district-heating sites joined by a heat line, built by a planner from a new project
// through the windows alone and calculated: site 1 with an electric heat pump on the
// day-ahead market's power and a gas boiler, site 2 with a gas boiler and an electric
// boiler, a two-way line of 5 MW each way with a constant loss of 0.2 MW. The figures are
// those of the two-site example plant (examples/TwoSitePlant.h), entered as a person
// enters them: the demands as annual MWh, the spot price imported from a CSV file. The
// calculated plant also has a thermal store of 500 m3 on site 1 and a day/night tariff
// on electricity beside the day-ahead market (the priority-path journey keeps without).
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"

#include "tests/journeys/PlantComparison.h"

#include "app/ui/KXRibbon.h"
#include "examples/PlantBuilding.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "sites/SiteData.h"
#include "sites/TransmissionData.h"
#include "units/EnergyPlant.h"
#include "units/HeatPumpData.h"
#include "units/PowerCurveData.h"
#include "units/StStorageFuelData.h"
#include "timeseries/CycleGeneratorData.h"
#include "diagram/ui/DrawObjects.h"
#include "diagram/ui/GraphicalPresenterFrm.h"

#include <QtCore/QDate>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTableWidget>

#include <cmath>
#include <cstdio>
#include <thread>

using namespace kx::journey;

// The steps in a namespace of their own: the journeys build in batches, and their
// neighbours have helpers of the same names.
namespace twosite {


// The plant's figures (those of examples/TwoSitePlant.h), a load line's input for its heat
// output to the digits a person keys in.
constexpr double Demand1 = 25000, Demand2 = 15000, GasPrice = 35;  // MWh a year, EUR/MWh
constexpr double HpPower = 1, HpCop = 3, HpHeat = 3;
constexpr double Boiler1In = 11.1111, Boiler1Heat = 10, Boiler2In = 8.6957, Boiler2Heat = 8;
constexpr double ElBoilerIn = 4.0404, ElBoilerHeat = 4;
constexpr double LineCapacity = 5, LineLoss = 0.2;
// The store's volume (m3) and the tariff's prices (EUR/MWh); night is midnight to 6.
constexpr double StoreVolume = 500, NightPrice = 30, DayPrice = 80;
constexpr int NightEnds = 6;
const QString Boiler1Gas = QString::number(Boiler1In), Boiler2Gas = QString::number(Boiler2In),
              ElBoilerPower = QString::number(ElBoilerIn);

// The demand editor spreads the year's MWh over the months by their days.
std::vector<double> MonthlyByDays(double Annual, int Year)
{
    std::vector<double> monthly;
    for (int m = 1; m <= 12; ++m)
        monthly.push_back(Annual * QDate(Year, m, 1).daysInMonth() / QDate(Year, 1, 1).daysInYear());
    return monthly;
}

// The same plant built through the data items in a new project of the program (its
// defaults kept: the mixed-integer path with HiGHS, the current year), as the two-site
// example plant is built (examples/TwoSitePlant.cpp).
void BuildByDataItems(kx::TKVMain& Alt, int Year)
{
    using namespace kx;
    using namespace kx::examples;
    SetCurrentKVMain(&Alt);
    const TPlantYear y = PlantYear(Year);
    const TExtCondWeather& spot = AddHourlySeries(Alt, y.Start, S("Spot price"), plant::Spot, S("EUR/MWh"), PlantSpotPrices(Year));
    const uint32_t site1 = FirstSiteId(Alt);
    auto& site2Item = NewItem<TSitedata>(Alt, Node(Alt, ridSitesDataCalc), 0, "TSitedata", S("Site 2"));
    EditedInWindow(Alt, site2Item);
    const uint32_t site2 = site2Item.UniqueID();
    const uint32_t gas = NewItem<TFuels>(Alt, Node(Alt, ridFuelDataCalc), 0, "TFuels", plant::Gas).UniqueID();
    AddMonthlyHeatDemand(Alt, y.Start, site1, S("Town1"), MonthlyByDays(Demand1, Year));
    AddMonthlyHeatDemand(Alt, y.Start, site2, S("Town2"), MonthlyByDays(Demand2, Year));
    const uint32_t market = AddSpotMarket(Alt, spot).UniqueID();

    auto& line = NewItem<TTransmissionData>(Alt, Node(Alt, ridTransmissionCalc), int32_t(kHeatFuelID),
                                            "TTransmissionData", S("Heatline"));
    line.SetSiteA(site1);
    line.SetSiteB(site2);
    line.SetSiteACanTransmitToB(true);
    line.SetSiteBCanTransmitToA(true);
    line.SetCapPowerUnitStr(S("MW"));
    line.SetLossPowerUnitStr(S("MW"));
    line.SetCapacity(float(LineCapacity));
    line.SetLoss(float(LineLoss));
    EditedInWindow(Alt, line);

    // A heat unit whose heat may go over the line; on electricity it buys on the market.
    const auto unit = [&](uint32_t Site, TProductionUnitType Type, const QString& Name, const QString& Input,
                          uint32_t InputId, double In, double Heat) {
        AddUnit(Alt, Site, Type, Name, Input, InputId, In, Heat, [&](TEnergyPlant& u, TPowerCurve& pc) {
            if (InputId == kElectricityFuelID) {
                pc.SetColumnValue(pvElCon, float(In));
                u.SetElectricityMarketID(market);
            }
            u.State0()->SetAllowedTransmit(kHeatFuelID, true);
            u.State0()->SetAllowedStorage(kHeatFuelID, true);
            if (Type != puElHeatPump) return;
            // The heat pump's window: its design point between constant temperatures.
            THeatPumpData& hp = u.HeatPump();
            hp.SetCOP(HpCop);
            hp.SetMaxHeatCapacity(Heat);
            hp.SetElectricalCapacity(In);
            for (const auto& [set, setText, value] :
                 {std::tuple{&THeatPumpData::SetHeatedFrom, &THeatPumpData::SetHeatedFromExprStr, 40},
                  std::tuple{&THeatPumpData::SetHeatedTo, &THeatPumpData::SetHeatedToExprStr, 70},
                  std::tuple{&THeatPumpData::SetCooledFrom, &THeatPumpData::SetCooledFromExprStr, 10},
                  std::tuple{&THeatPumpData::SetCooledTo, &THeatPumpData::SetCooledToExprStr, 5}}) {
                (hp.*set)(value);
                (hp.*setText)(QString::number(value));
            }
        });
    };
    const QString power = S("Electricity");
    unit(site1, puElHeatPump, S("HeatPump"), power, kElectricityFuelID, HpPower, HpHeat);
    unit(site1, puBoiler, S("Boiler1"), plant::Gas, gas, Boiler1In, Boiler1Heat);
    unit(site2, puBoiler, S("Boiler2"), plant::Gas, gas, Boiler2In, Boiler2Heat);
    unit(site2, puElecboiler, S("ElBoiler"), power, kElectricityFuelID, ElBoilerIn, ElBoilerHeat);

    // The store as its editor makes it of a volume; every unit may store its heat, as a
    // new store of heat allows the units that make heat.
    auto& store = NewItem<TStStorageFuelData>(Alt, Node(Alt, ridStorageDataCalc), 1, "TStStorageFuelData", S("Store"),
                                              S("TStStorageFuelForm"));
    store.SetSiteID(site1);
    store.SetStorageVolume(StoreVolume);
    EditedInWindow(Alt, store);

    // The day/night tariff: "Night" from midnight to NightEnds every day, "Day" the rest.
    auto& tariff = NewItem<TPriorityPeriods>(Alt, Node(Alt, ridPriorityPeriodsCalc), int32_t(kElectricityFuelID),
                                             "TPriorityPeriods", S("Tariff"));
    tariff.SetMainMarketType(mmtWholesale);
    tariff.SetMarketType(mtFixedTariffsAuto);
    tariff.SetPeriodNames({S("Night"), S("Day")});
    TPrioType& night = tariff.Periods().Add();
    night.SetName(S("Night"));
    night.SetTimeStart(0);
    night.SetTimeEnd(NightEnds / 24.0);
    night.SetDayStart(0);
    night.SetDayEnd(6);
    night.SetHolyDaysStatus(hdsHDIncl);
    EditedInWindow(Alt, tariff);

    DefaultStrategy(Alt);
    const QString expenditures = S("Operation expenditures");
    AddPayment(Alt, expenditures, S("Gas purchase"), S("Input(Boiler1;Boiler2;Gas)"), GasPrice, QString());
    // On the markets' imports, as the payment window enters them.
    AddPayment(Alt, expenditures, S("Power purchase"), S("Import(Spot market)"), 1, plant::Spot + S("(_)"));
    AddPayment(Alt, expenditures, S("Night power"), S("Import(Tariff;Night)"), NightPrice, QString());
    AddPayment(Alt, expenditures, S("Day power"), S("Import(Tariff;Day)"), DayPrice, QString());
    Alt.RootDataRegister().UpdateInternalData(0, 0);
    DrawPlantDiagram(Alt);
}

// The plant's least-cost dispatch over the year's hours (tests/data/plant_lp), with the
// line as the program hands it to its engine: each direction of a two-way line carries
// half the loss in every hour and may carry the capacity and the whole loss. Power is
// bought on whichever market is cheaper in the hour: the markets of one carrier meet at
// the plant's node.
QJsonObject Reference(int Year, QString& Error)
{
    const std::vector<double> spot = PlantSpotPrices(Year);
    const double hours = double(spot.size());
    QJsonObject p;
    p["start"] = QStringLiteral("%1-01-01").arg(Year);
    p["spot"] = JsonArray(spot);
    p["gas_price"] = GasPrice;
    p["sites"] = QJsonArray{QJsonObject{{"name", "Site 1"}, {"demand", JsonArray(std::vector<double>(spot.size(), Demand1 / hours))}},
                            QJsonObject{{"name", "Site 2"}, {"demand", JsonArray(std::vector<double>(spot.size(), Demand2 / hours))}}};
    const auto unit = [](const char* Name, int Site, double QMax, double Gas, double Elec) {
        return QJsonObject{{"name", Name}, {"site", Site}, {"qmax", QMax}, {"gas", Gas}, {"elec", Elec}};
    };
    p["units"] = QJsonArray{unit("HeatPump", 0, HpHeat, 0, -HpPower / HpHeat),
                            unit("Boiler1", 0, Boiler1Heat, Boiler1In / Boiler1Heat, 0),
                            unit("Boiler2", 1, Boiler2Heat, Boiler2In / Boiler2Heat, 0),
                            unit("ElBoiler", 1, ElBoilerHeat, 0, -ElBoilerIn / ElBoilerHeat)};
    const double maxFlow = LineCapacity + LineLoss, loss = LineLoss / 2;
    p["lines"] = QJsonArray{QJsonObject{{"name", "Heatline"}, {"a", 0}, {"b", 1}, {"max_ab", maxFlow},
                                        {"max_ba", maxFlow}, {"loss_ab", loss}, {"loss_ba", loss}}};
    p["tariff"] = QJsonObject{{"prices", QJsonObject{{"Night", NightPrice}, {"Day", DayPrice}}},
                              {"periods", QJsonArray{QJsonObject{{"element", "Night"}, {"from", 0}, {"to", NightEnds}}}},
                              {"default", "Day"}};
    // The store of water between 90 and 50 C (4.18 kJ/kg K at 998 kg/m3), without losses
    // or charging limits, empty at the start and at the end of the calculation; the run
    // goes month by month, each month looking one day ahead.
    const double storeMWh = StoreVolume * 998 * 4.18 * (90 - 50) / 3.6e6;
    p["store"] = QJsonObject{{"capacity", storeMWh}, {"power", 1e6}, {"end_empty", true}, {"site", 0}};
    p["by_months"] = QJsonObject{{"extra_days", 1}};
    return SolveReference(QStringLiteral("plant_lp/two_site_lp.py"), p, Error);
}


bool Shown(QWidget* W) { return W->isVisible() && W->width() > 2 && W->height() > 2; }

QWidget* FrontTop()
{
    return QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
}

// The middle of the field right of a label inside the group of that caption: the heat
// pump's window shows "Heated from" and the others twice, for the design point and for
// the actual temperatures.
QPoint FieldBeside(TPerson& P, const QString& Group, const QString& Label)
{
    QPoint at;
    P.OnMain([&] {
        QWidget* top = FrontTop();
        if (!top) return;
        for (auto* g : top->findChildren<QGroupBox*>()) {
            if (!Shown(g) || VisibleText(g->title()) != Group) continue;
            for (auto* l : g->findChildren<QLabel*>()) {
                if (!Shown(l) || VisibleText(l->text()) != Label) continue;
                const QRect lr(l->mapToGlobal(QPoint(0, 0)), l->size());
                int best = 1 << 30;
                for (auto* w : g->findChildren<QWidget*>()) {
                    if (!Shown(w) || !(qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w))) continue;
                    if (qobject_cast<QLineEdit*>(w) && qobject_cast<QAbstractSpinBox*>(w->parentWidget())) continue;
                    const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
                    if (std::abs(r.center().y() - lr.center().y()) > 8) continue;
                    const int d = r.left() - lr.right();
                    if (d >= -4 && d < best) best = d, at = r.center();
                }
                if (!at.isNull()) return;
            }
        }
    });
    if (at.isNull()) P.Fail(QStringLiteral("no field beside \"%1\" in \"%2\"").arg(Label, Group));
    return at;
}

void TypeBeside(TPerson& P, const QString& Group, const QString& Label, const QString& Text)
{
    P.ClickAt(FieldBeside(P, Group, Label));
    P.Press(S("Ctrl+A"));
    P.Type(Text);
    P.Press(S("Tab"));
}

// A check box of a setup table's row, as the row's caption names it: the box sits at the
// left edge of the cell right of the caption.
void TickTableRow(TPerson& P, const QString& Caption)
{
    QPoint at;
    bool ticked = false;
    P.OnMain([&] {
        QWidget* top = FrontTop();
        if (!top) return;
        for (auto* t : top->findChildren<QTableWidget*>()) {
            if (!Shown(t)) continue;
            for (int r = 0; r < t->rowCount() && at.isNull(); ++r) {
                QTableWidgetItem* name = t->item(r, 0);
                QTableWidgetItem* value = t->item(r, 1);
                if (!name || !value || name->text() != Caption || t->isRowHidden(r)) continue;
                const QRect cell = t->visualItemRect(value);
                at = t->viewport()->mapToGlobal(QPoint(cell.left() + 10, cell.center().y()));
                ticked = value->checkState() == Qt::Checked;
            }
        }
    });
    if (at.isNull()) P.Fail(QStringLiteral("no row \"%1\" in a table").arg(Caption));
    if (!ticked) P.ClickAt(at);
}

// Where the tool button of that name shows (null while none shows).
QPoint ShownButton(TPerson& P, const QString& Name)
{
    QPoint at;
    P.OnMain([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (auto* b : top->findChildren<QWidget*>(Name))
                if (at.isNull() && Shown(b) && b->window()->isVisible()) at = b->mapToGlobal(b->rect().center());
    });
    return at;
}

// A tool button that shows only an icon, found by its name once it shows; the click
// done once it has gone.
void ClickShownButton(TPerson& P, const QString& Name)
{
    QPoint at;
    for (int i = 0; i < 200 && (at = ShownButton(P, Name)).isNull(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (at.isNull()) P.Fail(S("no button ") + Name);
    P.ClickAt(at);
    for (int i = 0; i < 200 && !ShownButton(P, Name).isNull(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!ShownButton(P, Name).isNull()) P.Fail(S("the button ") + Name + S(" stays after its click"));
}

// The unit's window maximised (its site box is at its right edge) and the unit placed on
// Site.
void PlaceOnSite(TPerson& P, const QString& Site)
{
    P.MaximiseFrontWindow();
    P.Choose(S("Connected to Site"), Site);
}

// Its heat may go over the line to the other site (the "Operational" tab's setup).
void AllowTransmission(TPerson& P)
{
    P.Click(S("Operational"));
    TickTableRow(P, S("Heat transmission to other sites allowed"));
}

// A table cell edited as a person does: opened by a double click, its text replaced.
void TypeIntoCell(TPerson& P, const QString& Row, const QString& Column, const QString& Value)
{
    P.DoubleClickCell(Row, Column);
    P.Press(S("Ctrl+A"));
    P.Type(Value);
    P.Press(S("Enter"));
}

void TypeCurveCell(TPerson& P, const QString& Column, const QString& Value) { TypeIntoCell(P, S("Linear"), Column, Value); }

// A boiler from the ribbon's "Production unit" menu on Site: for a gas boiler its fuel
// ticked in the input list, then its first load line typed.
void AddBoiler(TPerson& P, const QString& Type, const QString& Name, const QString& Site, const QString& Input,
               const QString& InputColumn, const QString& In, const QString& Heat, bool Transmission = true)
{
    P.Click(S("Production unit"));
    P.ClickPopupRow(Type);
    P.WaitForWindow(S("New ") + Type);
    PlaceOnSite(P, Site);
    P.TypeInto(S("Name"), Name);
    if (!Input.isEmpty()) {
        P.ClickField(S("Input(s)"));
        P.ClickPopupRow(Input);
        P.Press(S("Escape"));
    }
    TypeCurveCell(P, InputColumn, In);
    TypeCurveCell(P, S("Heat output"), Heat);
    if (Transmission) AllowTransmission(P);
    P.Click(S("OK"));
}

void AddDemand(TPerson& P, const QString& Name, const QString& MWh, const QString& Site)
{
    P.Click(S("Demand"));
    P.Click(S("OK"));  // of heat
    P.WaitForWindow(S("New Demand"));
    P.TypeInto(S("Name"), Name);
    P.TypeInto(S("Demand"), MWh);
    P.Choose(S("Connected to Site"), Site);
    P.Click(S("OK"));
}

// An operation expenditure on Market's import (in a tariff's Period, if given) at a fixed
// price per unit, on the economy page.
void AddImportPayment(TPerson& P, const QString& Name, const QString& Market, const QString& Period,
                      const QString& Price)
{
    P.Click(S("Operation expenditures Payment"));
    P.WaitForWindow(S("New Payment"));
    P.TypeInto(S("Name"), Name);
    P.Choose(S("Payment concerns"), S("Import"));
    P.Choose(S("Payment concern market"), Market);
    if (!Period.isEmpty()) P.Choose(S("Payment concerns tariff period"), Period);
    P.Click(S("Price per Unit"));
    P.TypeInto(S("Price per Unit"), Price);
    P.Click(S("OK"));
}

// "Site 2", named in the sites' list.
void AddSecondSite(TPerson& P)
{
    P.ClickRow(S("Sites"));
    P.Click(S("Add Site"));
    TypeIntoCell(P, S("New Site"), S("Name"), S("Site 2"));
}

// The plant built from a new project, its prices entered the payment window's default
// way (on the markets' import).
void BuildPlant(TPerson& P)
{
    BeginNewProject(P);
    P.Click(S("Project Setup"));
    const int year = RibbonFieldText(P, QStringLiteral("External Conditions"), S("From")).right(4).toInt();
    if (year < 2000) P.Fail(S("no planning period shown"));
    const QString csv = WriteSpotCsv(P.OutputDir(), PlantSpotPrices(year), year);
    WriteText(P.OutputDir() + S("/year.txt"), QString::number(year));
    P.Click(S("Home"));

    AddSpotSeries(P, csv);
    AddGasAndItsMarket(P);
    AddDayAhead(P);

    // The second site; the list's edit is kept when the person moves on.
    AddSecondSite(P);

    // The heat line: both directions open, capacity and loss in MW.
    P.ClickRow(S("Transmissions"));
    P.Click(S("Yes"));
    P.Click(S("Transmission"));
    P.Choose(S("Please select a resource"), S("Heat"));
    P.Click(S("OK"));
    P.WaitForWindow(S("New Transmission"));
    P.TypeInto(S("Name"), S("Heatline"));
    if (!P.IsTicked(S("Site A can transmit to B")) || !P.IsTicked(S("Site B can transmit to A")))
        P.Fail(S("a new line is not open both ways"));
    P.TypeInto(S("Capacity [Cap]"), S("5"));
    P.TypeInto(S("Loss"), S("0.2"));
    P.Press(S("Tab"));
    P.Screenshot(S("line"));
    P.Click(S("OK"));

    P.ClickRow(S("Demands"));
    AddDemand(P, S("Town1"), S("25000"), S("Site 1"));
    AddDemand(P, S("Town2"), S("15000"), S("Site 2"));
    for (const auto& [town, site] : {std::pair{S("Town1"), S("Site 1")}, std::pair{S("Town2"), S("Site 2")}})
        if (P.CellText(town, S("Site")) != site)
            P.Fail(QStringLiteral("%1 is on %2, not on %3").arg(town, P.CellText(town, S("Site")), site));

    // The heat pump: 1 MW of power at a COP of 3 between constant temperatures, its heat
    // output capped at 3 MW.
    P.ClickRow(S("Energy conversion units"));
    P.Click(S("Production unit"));
    P.ClickPopupRow(S("Electric Heat Pump"));
    P.WaitForWindow(S("New Electric Heat Pump"));
    PlaceOnSite(P, S("Site 1"));
    P.TypeInto(S("Name"), S("HeatPump"));
    P.TypeInto(S("Electrical Capacity"), S("1"));
    P.TypeInto(S("Heat pump COP"), S("3"));
    for (const QString& group : {S("Heat pump data"), S("Actual temperatures")}) {
        TypeBeside(P, group, S("Heated from"), S("40"));
        TypeBeside(P, group, S("Heated to"), S("70"));
        TypeBeside(P, group, S("Cooled from"), S("10"));
        TypeBeside(P, group, S("Cooled down to"), S("5"));
    }
    P.TypeInto(S("Heat output restricted to"), S("3"));
    P.Press(S("Tab"));
    P.Screenshot(S("editor"));
    AllowTransmission(P);
    P.Click(S("OK"));

    AddBoiler(P, S("Boiler"), S("Boiler1"), S("Site 1"), S("Gas"), S("Gas input"), Boiler1Gas, S("10"));
    AddBoiler(P, S("Boiler"), S("Boiler2"), S("Site 2"), S("Gas"), S("Gas input"), Boiler2Gas, S("8"));
    AddBoiler(P, S("Electric Boiler"), S("ElBoiler"), S("Site 2"), QString(), S("Electricity input"), ElBoilerPower,
              S("4"));
    P.Screenshot(S("units"));

    P.ClickRow(S("Economy"));
    AddImportPayment(P, S("Gas purchase"), S("Gas Market"), QString(), S("35"));
    P.Click(S("Operation expenditures Payment"));
    P.WaitForWindow(S("New Payment"));
    P.TypeInto(S("Name"), S("Power purchase"));
    P.Choose(S("Payment concerns"), S("Import"));
    P.Choose(S("Payment concern market"), S("Dayahead"));
    P.Click(S("Price per Unit"));
    P.Choose(S("EUR/MWh"), S("Variable monthly price"));
    P.Choose(S("Price per Unit"), S("SPOT(_)"));
    P.Click(S("OK"));
    P.Screenshot(S("economy"));

    // The two electric units buy their power on the day-ahead market.
    P.Click(S("Project Setup"));
    P.Click(S("Operation Strategy"));
    P.WaitForWindow(S("Operation strategy"));
    for (const QString& unit : {S("HeatPump"), S("ElBoiler")}) {
        P.ClickCell(unit, S("Electricity market"));
        // The cell's box opens its list as it is made; the list takes a click once shown.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        P.ClickPopupRow(S("Dayahead"));
    }
    P.Screenshot(S("strategy"));
    P.Click(S("OK"));
}

// A thermal store on site 1 as its editor makes it of a volume (90 to 50 C, fully usable,
// no losses, no charging limits of its own: it takes and gives heat on the site's heat
// node).
void AddStore(TPerson& P)
{
    P.ClickRow(S("Storages"));
    P.Click(S("Thermal store"));
    P.WaitForWindow(S("New Thermal store"));
    P.TypeInto(S("Name"), S("Store"));
    P.Choose(S("Connected to Site"), S("Site 1"));
    P.TypeInto(S("Volume [V]"), QString::number(StoreVolume));
    P.Press(S("Tab"));
    P.Screenshot(S("store"));
    P.Click(S("OK"));
}

// A day/night tariff on electricity: "Night" from midnight to 6 o'clock every day, "Day"
// the other hours (the last element takes the hours no period covers), each priced by a
// payment on the tariff's import in its period.
void AddDayNightTariff(TPerson& P)
{
    P.ClickRow(S("Markets"));
    P.Click(S("Fixed tariff"));
    P.Choose(S("Please select a resource"), S("Electricity"));
    P.Click(S("OK"));
    P.WaitForWindow(S("Fixed tariff market"));
    P.TypeInto(S("Name"), S("Tariff"));
    P.Click(S("Add line"));  // of the elements: the second one starts the periods afresh
    TypeIntoCell(P, S("Name_1"), S("Tariff element name"), S("Night"));
    TypeIntoCell(P, S("Name_2"), S("Tariff element name"), S("Day"));
    TypeIntoCell(P, S("00:00:00"), S("To time"), QStringLiteral("%1:00:00").arg(NightEnds, 2, 10, QLatin1Char('0')));
    P.Screenshot(S("tariff"));
    P.Click(S("OK"));

    P.ClickRow(S("Economy"));
    for (const auto& [name, period, price] : {std::tuple{S("Night power"), S("Night"), NightPrice},
                                              std::tuple{S("Day power"), S("Day"), DayPrice}}) {
        AddImportPayment(P, name, S("Tariff"), period, QString::number(price));
    }
}

void BuildAndCalculate(TPerson& P)
{
    BuildPlant(P);
    AddStore(P);
    AddDayNightTariff(P);
    const QString notice = Calculate(P);
    if (!notice.isEmpty()) P.Fail(S("the run reported: ") + notice);
    P.Screenshot(S("calculated"));
    const QString annual = CopyAnnualReport(P);
    WriteText(P.OutputDir() + S("/annual.txt"), annual);
    CloseWindows(P, S("Production, graphic"));
    // Each site's diagram, reached from the sites' list, which is then closed with its
    // corner's close button so the whole diagram shows.
    for (const QString& site : {S("Site 2"), S("Site 1")}) {
        P.ClickRow(S("Sites"));
        P.ClickCell(site, S("Goto"));
        P.Settle();
        ClickShownButton(P, S("imgClose"));
        P.Settle();
        P.Screenshot(S("diagram-") + QString(site).remove(QLatin1Char(' ')).toLower());
    }

    const QString saved = P.OutputDir() + S("/TwoSite.kxpx");
    SaveProjectAs(P, saved);
    EndProgram(P);
}

// Site's diagram, reached from the sites' list with its corner's close button, shows the
// Units, and no symbol lies over another (labels included); kept as Picture.
void ExpectSymbolsClear(TPerson& P, const QString& Site, const QStringList& Units, const QString& Picture)
{
    P.ClickRow(S("Sites"));
    P.ClickCell(Site, S("Goto"));
    P.Settle();
    ClickShownButton(P, S("imgClose"));
    P.Settle();
    P.Screenshot(Picture);
    QStringList names, faults;
    P.OnMain([&] {
        for (QWidget* w : QApplication::allWidgets()) {
            auto* f = qobject_cast<kx::TGraphicalPresenterForm*>(w);
            if (!f || !f->isVisible()) continue;
            QList<std::pair<QString, QRectF>> seen;
            for (const kx::TGraphicalComponent* c : f->Components())
                if (const kx::TSolidWithText* o = f->ObjectOf(c)) seen.append({c->Name(), o->sceneBoundingRect()});
            for (qsizetype i = 0; i < seen.size(); ++i) {
                names << seen[i].first;
                for (qsizetype k = i + 1; k < seen.size(); ++k)
                    if (seen[i].second.intersects(seen[k].second))
                        faults << seen[i].first + S(" lies over ") + seen[k].first;
            }
        }
    });
    for (const QString& u : Units)
        if (!names.contains(u)) P.Fail(QStringLiteral("%1 does not show %2: %3").arg(Site, u, names.join(S(", "))));
    if (!faults.isEmpty()) P.Fail(Site + S(": ") + faults.join(S("; ")));
}

// The calculation method as the Project Setup tab shows it: the method button's caption
// and whether "Use MILP Solver" is ticked, read from the group's drop-down when the
// group is collapsed.
std::pair<QString, bool> MethodShown(TPerson& P)
{
    ClickTab(P, S("Project Setup"));
    P.Settle();
    QPoint drop;
    P.OnMain([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible())
                for (auto* r : top->findChildren<kx::TKXRibbon*>())
                    if (kx::TKXRibbonGroup* g = Shown(r) ? r->FindGroup(r->ActiveTabCaption(), S("Calculation Method")) : nullptr;
                        g && g->isVisible() && g->Size() == kx::TRibbonGroupSize::DropDown)
                        drop = g->DropDownButton()->mapToGlobal(g->DropDownButton()->rect().center());
    });
    if (!drop.isNull()) {
        P.ClickAt(drop);
        P.WaitToSee(S("Use MILP Solver"), 5000);
    }
    QString caption;
    bool ticked = false;
    P.OnMain([&] {
        // The rows or buttons a person reads: the method's caption is one of two words.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            if (auto* m = qobject_cast<QMenu*>(top)) {
                for (QAction* a : m->actions()) {
                    if (!a->isVisible()) continue;
                    const QString t = VisibleText(a->text());
                    if (t == S("MILP") || t == S("Analytic")) caption = t;
                    if (t == S("Use MILP Solver")) ticked = a->isChecked();
                }
                continue;
            }
            for (auto* b : top->findChildren<QToolButton*>()) {
                if (!Shown(b) || !b->window()->isVisible()) continue;
                const QString t = VisibleText(b->text());
                if (t == S("MILP") || t == S("Analytic")) caption = t;
                if (t == S("Use MILP Solver")) ticked = b->isChecked();
            }
        }
    });
    P.Screenshot(S("method-") + caption.toLower());
    if (!drop.isNull()) P.Press(S("Escape"));
    return {caption, ticked};
}

}  // namespace twosite

// The same plant, which a newcomer switches to the priority dispatch: the ribbon shows
// the method in use before and after, and the calculation log names it. The energy prices
// entered on the markets' import (the gas market's, the day-ahead market's) price the
// units that buy there, so the log and the strategy window name no unit left unpriced.
KX_JOURNEY(ANewcomersPlantOnThePriorityDispatchIsToldWhatItsPrioritiesLeaveOut)
{
    using namespace twosite;
    BuildPlant(P);
    const auto milp = MethodShown(P);
    if (milp.first != S("MILP") || !milp.second)
        P.Fail(QStringLiteral("a new project shows the method \"%1\", \"Use MILP Solver\" %2")
                   .arg(milp.first, milp.second ? S("ticked") : S("not ticked")));
    ClickButton(P, S("Use MILP Solver"));
    const auto analytic = MethodShown(P);
    if (analytic.first != S("Analytic") || analytic.second)
        P.Fail(QStringLiteral("after unticking \"Use MILP Solver\" the method shows \"%1\"").arg(analytic.first));
    ClickTab(P, S("Home"));
    const QString notice = Calculate(P);
    if (!notice.isEmpty()) P.Fail(S("the run reported: ") + notice);
    CloseWindows(P, S("Production, graphic"));
    const QString log = CopyReport(P, S("Calculation Log"), S("calculation-log"));
    WriteText(P.OutputDir() + S("/log.txt"), log);
    if (!log.contains(S("dispatch by priority")) || log.contains(S("HiGHS")))
        P.Fail(S("the log does not name the priority dispatch:\n") + log);
    const QString leftOut = S("its energy prices are left out of its priority");
    if (log.contains(leftOut)) P.Fail(S("the log names a unit the import prices reach:\n") + log);
    // The strategy window's net-production-cost table shows the units' priced figures
    // and no note beside them.
    P.Click(S("Project Setup"));
    P.Click(S("Operation Strategy"));
    P.WaitForWindow(S("Operation strategy"));
    P.Click(S("Net Heat Production Cost"));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    QString note;
    P.OnMain([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* l = top->findChild<QLabel*>(S("laImportPricesNote")); l && l->isVisible()) note = l->text();
    });
    P.Screenshot(S("strategy-npc-table"));
    for (const QString& unit : {S("ElBoiler"), S("Boiler1"), S("Boiler2")})
        if (note.contains(unit + S(": ") + leftOut)) P.Fail(unit + S(" is named under the strategy's table:\n") + note);
    P.Click(S("OK"));
    EndProgram(P);
}

// Units placed on a site in their editors, some made while the other site is shown, and
// one moved to the other site in its editor afterwards: each lands on a free place of its
// site's diagram.
KX_JOURNEY(AUnitMovedToAnotherSiteInItsEditorLandsOnAFreePlace)
{
    using namespace twosite;
    BeginNewProject(P);
    AddSecondSite(P);
    P.ClickRow(S("Energy conversion units"));
    P.Click(S("Yes"));  // the sites' list keeps its edit
    for (const auto& [name, site] : {std::pair{S("EB1"), S("Site 1")}, std::pair{S("EB2"), S("Site 2")},
                                     std::pair{S("EB3"), S("Site 1")}, std::pair{S("EB4"), S("Site 2")}})
        AddBoiler(P, S("Electric Boiler"), name, site, QString(), S("Electricity input"), S("4.04"), S("4"), false);
    // EB1 goes to site 2 in its editor.
    P.DoubleClickRow(S("EB1"));
    P.WaitForWindow(S("EB1"));
    PlaceOnSite(P, S("Site 2"));
    P.Click(S("OK"));
    // The grid shows the new site once the editor has closed.
    QString site;
    for (int i = 0; i < 40 && site != S("Site 2"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        site = P.CellText(S("EB1"), S("Site"));
    }
    if (site != S("Site 2")) P.Fail(S("EB1 is on ") + site);
    ExpectSymbolsClear(P, S("Site 2"), {S("EB1"), S("EB2"), S("EB4")}, S("moved-unit-site2"));
    ExpectSymbolsClear(P, S("Site 1"), {S("EB3")}, S("moved-unit-site1"));
    EndProgram(P);
}

KX_TEST_CHILD(TwoSitePlantByDataItems)
{
    const int year = args.value(1).toInt();
    return SaveDataItemsProject(args, [year](kx::TKVMain& Alt) { twosite::BuildByDataItems(Alt, year); });
}

KX_JOURNEY_THEN(APlannerBuildsTwoSitesJoinedByAHeatLine) { twosite::BuildAndCalculate(P); }

// The plant of the windows calculates as the plant of the data items, and both as its
// least-cost dispatch.
KX_JOURNEY_AFTER(APlannerBuildsTwoSitesJoinedByAHeatLine)
{
    using namespace twosite;
    const TPlantRuns runs = CalculateBothPlants(Out, Out + S("/TwoSite.kxpx"), "TwoSitePlantByDataItems",
                                                Out + S("/items/TwoSite.kxpx"));
    ASSERT_TRUE(runs.Error.isEmpty()) << runs.Error.toStdString();
    const int year = runs.Year;
    const TFigures& windows = runs.Windows;
    const TFigures& items = runs.Items;
    QString error;
    // A new project's mixed-integer solve may stop within its wanted precision (1 % of the
    // optimum by default), and the solver's path through two equal models built in another
    // order may end at another point within it: the windows' plant lands 1e-5 above the
    // least-cost dispatch that the data items' plant reaches, so the figures are compared
    // to 1e-4.
    EXPECT_TRUE(SameFigures(windows, items, 1e-4));
    for (auto f = items.begin(); f != items.end(); ++f)
        std::printf("  %s: windows %.1f, items %.1f\n", qPrintable(f.key()), windows.value(f.key()), f.value());

    // What the person read in the annual report is what the run gave.
    const TFigures report = ReportQuantities(ReadText(Out + S("/annual.txt")));
    EXPECT_NEAR(report.value(S("Town1")), Demand1, 1);
    EXPECT_NEAR(report.value(S("Town2")), Demand2, 1);

    const QJsonObject lp = Reference(year, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    double power = 0;
    for (const QJsonValue u : lp["units"].toArray()) power -= u["elec"].toDouble();
    const double gas = lp["gas"].toDouble(), cost = lp["cost"].toDouble();
    const double itemsGas = items.value(S("FuelCon/Gas")), itemsPower = items.value(S("FuelCon/Electricity"));
    const double itemsCost = items.value(S("EconomyResults/AOperationExpenditures"));
    EXPECT_NEAR(itemsGas, gas, 0.005 * gas);
    EXPECT_NEAR(itemsPower, power, 0.005 * power);
    EXPECT_NEAR(itemsCost, cost, 0.005 * cost) << "operation expenditures against the optimum";
    std::printf("  the two sites: gas %.1f MWh (optimum %.1f), power %.1f MWh (%.1f), cost %.0f EUR (%.0f)\n", itemsGas,
                gas, itemsPower, power, itemsCost, cost);
}

// The two-site plant with its day/night tariff, the electric boiler buying on the tariff:
// on the priority dispatch the tariff's import is what the units take there, recorded in
// the annual report and priced in its elements, the day-ahead market's import the rest of
// their power, each hour's power bought on the cheaper of the two.
KX_JOURNEY_THEN(APlannersTariffIsRecordedAndPricedOnThePriorityDispatch)
{
    using namespace twosite;
    BuildPlant(P);
    AddStore(P);
    AddDayNightTariff(P);
    P.Click(S("Project Setup"));
    P.Click(S("Operation Strategy"));
    P.WaitForWindow(S("Operation strategy"));
    P.ClickCell(S("ElBoiler"), S("Electricity market"));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    P.ClickPopupRow(S("Tariff"));
    P.Screenshot(S("strategy-tariff"));
    P.Click(S("OK"));
    SaveProjectAs(P, P.OutputDir() + S("/TwoSiteTariffMilp.kxpx"));
    ClickTab(P, S("Project Setup"));
    ClickButton(P, S("Use MILP Solver"));
    ClickTab(P, S("Home"));
    const QString notice = Calculate(P);
    if (!notice.isEmpty()) P.Fail(S("the run reported: ") + notice);
    CloseWindows(P, S("Production, graphic"));
    WriteText(P.OutputDir() + S("/annual-priority.txt"), CopyAnnualReport(P));
    SaveProjectAs(P, P.OutputDir() + S("/TwoSiteTariffPriority.kxpx"));
    EndProgram(P);
}

KX_JOURNEY_AFTER(APlannersTariffIsRecordedAndPricedOnThePriorityDispatch)
{
    using namespace twosite;
    QString error;
    const TFigures milp = TestCalcFigures(Out + S("/TwoSiteTariffMilp.kxpx"), error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const TFigures prio = TestCalcFigures(Out + S("/TwoSiteTariffPriority.kxpx"), error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QString annual = ReadText(Out + S("/annual-priority.txt"));
    const TFigures report = ReportQuantities(annual);
    for (auto it = report.begin(); it != report.end(); ++it)
        if (it.key().contains(S("Tariff")) || it.key().contains(S("Dayahead")) || it.key().contains(S("Gas Market")))
            std::printf("  report: %s %.1f\n", qPrintable(it.key()), it.value());
    for (auto f = prio.begin(); f != prio.end(); ++f)
        std::printf("  %s: priority %.1f, mixed-integer %.1f\n", qPrintable(f.key()), f.value(), milp.value(f.key()));
    // The tariff's import by element, as the electricity's production side lists it.
    const double night = report.value(S("Tariff Night Import")), day = report.value(S("Tariff Day Import"));
    const double tariff = night + day, spot = report.value(S("Dayahead Import"));
    const double power = prio.value(S("FuelCon/Electricity")), gas = prio.value(S("FuelCon/Gas"));
    EXPECT_GT(tariff, 0) << annual.toStdString();
    EXPECT_GT(spot, 0);
    // The power bought is the power the units take, on the two markets.
    EXPECT_NEAR(tariff + spot, power, 0.001 * power + 0.1);
    // Priced: the gas at 35 on its input, the tariff's power at 30 or 80 a MWh, the
    // day-ahead power at the hour's spot price (at least 0).
    const double opex = prio.value(S("EconomyResults/AOperationExpenditures"));
    EXPECT_GE(opex, GasPrice * gas + NightPrice * night + DayPrice * day - 1);
    EXPECT_LE(opex, GasPrice * gas + NightPrice * night + DayPrice * day + 1000 * spot);
    // The tariff is bought mostly at night, at 30: by day, at 80, only in the hours whose
    // spot price lies above.
    EXPECT_GT(night, 2 * day);
    // Each hour's power is bought on the cheaper market, as the mixed-integer path and the
    // least-cost dispatch buy it: the cost lies within 0.5 % of both.
    const double milpOpex = milp.value(S("EconomyResults/AOperationExpenditures"));
    EXPECT_NEAR(opex, milpOpex, 0.005 * milpOpex) << "priority against mixed-integer";
    const QJsonObject lp = Reference(ReadText(Out + S("/year.txt")).trimmed().toInt(), error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const double optimum = lp["cost"].toDouble();
    EXPECT_NEAR(opex, optimum, 0.005 * optimum) << "priority against the least-cost dispatch";
    std::printf("  operation expenditures: priority %.0f, mixed-integer %.0f, least-cost dispatch %.0f EUR\n", opex,
                milpOpex, optimum);
}
