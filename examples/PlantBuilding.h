// Building a plant in a new project as a user makes it: the year's weather and spot
// price as hourly series, demands, units, the spot market, payments in the operation
// strategy. The example projects and the end-to-end tests share these steps.
#pragma once

#include "document/KVMain.h"
#include "platform/rtl/DateUtils.h"
#include "units/EnergyPlant.h"

#include <QtCore/QString>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kx {
class TDemandData;
class TEconomyData;
class TExtCondWeather;
class TPowerCurve;
class TPriorityPeriods;
class TStStorageFuelData;
class TStrategyData;
class TTransmissionData;
}  // namespace kx

namespace kx::examples {

// The names the plants give their gas and their hourly series.
namespace plant {
inline const QString Gas = QStringLiteral("Gas"), Spot = QStringLiteral("SPOT"), Outdoor = QStringLiteral("OUTDOOR");
}

// One value per hour of the year from 1 January, deterministic: the outdoor temperature
// (deg C; a yearly sine coldest in mid-January and a daily wave coldest at 4 o'clock)
// and the spot price (EUR/MWh; a seasonal and a daily shape with morning and evening
// peaks, 8 to 105 EUR/MWh).
struct TPlantYear {
    TDateTime Start = 0, End = 0;
    std::vector<double> Outdoor, Spot;
};
TPlantYear PlantYear(int Year);
// Heat demand (MW) for Outdoor: a base of hot water and a share proportional to the
// degree hours below 15 C, scaled to Annual MWh over the hours.
std::vector<double> HeatDemand(const std::vector<double>& Outdoor, double Base, double Annual);

TKVSubData& Node(TKVMain& Alt, int32_t BaseId);
// The external conditions' group of the given data class (series, functions, indexes ...).
TKVSubData& ExtCondGroup(TKVMain& Alt, const char* DataClass);

// A new item below Parent, made as the data tree's "New" command makes it, and named;
// FormClass names its editor where the data class alone does not (the kinds of unit).
template <class T>
T& NewItem(TKVMain& Alt, TKVSubData& Parent, int32_t DType, const char* DataClass, const QString& Name,
           const QString& FormClass = QString())
{
    TKVBaseData* item = Alt.NewData(&Parent, DType, true, Name, Name, QString::fromLatin1(DataClass), FormClass,
                                    nullptr, nullptr, true, true, false, false, 0, QString(), QString());
    auto* typed = dynamic_cast<T*>(item);
    if (!typed) throw std::runtime_error(std::string("no item of class ") + DataClass);
    Alt.SetName(Alt.GetSubData(item), Name, false, false, true);
    return *typed;
}

// Readies the new project for the plant: the priority (analytic) engine, the planning
// period of Year, and its outdoor temperature and spot price as hourly series; gives the
// spot series.
const TExtCondWeather& StartPlantProject(TKVMain& Alt, const TPlantYear& Year);
// A further hourly series of the external conditions from Start, with its formula
// symbol and unit text.
TExtCondWeather& AddHourlySeries(TKVMain& Alt, TDateTime Start, const QString& Name, const QString& Symbol,
                                 const QString& Unit, const std::vector<double>& Values);
// The series of the external conditions with that formula symbol.
TExtCondWeather& SeriesOfSymbol(TKVMain& Alt, const QString& Symbol);
// A heat demand of the site, entered as an hourly series from Start (MW).
TDemandData& AddHeatDemand(TKVMain& Alt, TDateTime Start, uint32_t SiteId, const QString& Name,
                           const std::vector<double>& Values);
// ... and a demand of any carrier (its unique id: electricity, cooling, a fuel).
TDemandData& AddHourlyDemand(TKVMain& Alt, TDateTime Start, uint32_t SiteId, uint32_t Carrier, const QString& Name,
                             const std::vector<double>& Values);
// The spot market that prices electricity by the Spot series.
TPriorityPeriods& AddSpotMarket(TKVMain& Alt, const TExtCondWeather& Spot);
// A heat demand of the site entered as the demand editor's normal page gives it without
// weather: Monthly MWh in each month of the year from Start, spread evenly over the month.
TDemandData& AddMonthlyHeatDemand(TKVMain& Alt, TDateTime Start, uint32_t SiteId, const QString& Name,
                                  const std::vector<double>& Monthly);
// An electricity market of fixed tariffs with the one tariff element Period (under the
// user-defined strategy).
TPriorityPeriods& AddOnePeriodTariffMarket(TKVMain& Alt, const QString& Name, const QString& Period);

// One power-curve entry of a carrier: In MW taken, Out MW given.
void AddCurveEntry(TPowerCurve& Curve, const QString& Carrier, double In, double Out);
// A new production unit of the kind Type as the unit lists' and the diagram's "add" make
// it: its kind's editor and the kind's presets (carriers, unit type).
TEnergyPlant& NewUnit(TKVMain& Alt, uint32_t SiteId, TProductionUnitType Type, const QString& Name);

// A unit with one full-load point (part load down to 0, the default): In MW of the input
// carrier for Heat MW of heat. More adds what the kind of unit has besides, before the
// unit takes its carriers in.
TEnergyPlant& AddUnit(TKVMain& Alt, uint32_t SiteId, TProductionUnitType Type, const QString& Name,
                      const QString& Input, uint32_t InputId, double In, double Heat,
                      const std::function<void(TEnergyPlant&, TPowerCurve&)>& More);

// A two-way heat line between the sites A and B as the transmission form leaves it: its
// capacity (MW; a number, or with CapacityAsFormula typed into the formula field) and a
// constant loss (MW); closed in its window, so each site's diagram shows the other.
TTransmissionData& AddHeatLine(TKVMain& Alt, uint32_t SiteA, uint32_t SiteB, const QString& Name, double Capacity,
                               double Loss, bool CapacityAsFormula = false);
// A line of the carrier Carrier as the transmission form leaves it: its directions (A to
// B, B to A), its capacity and its constant loss (MW).
TTransmissionData& AddLine(TKVMain& Alt, uint32_t Carrier, uint32_t SiteA, uint32_t SiteB, const QString& Name,
                           double Capacity, double Loss, bool AToB, bool BToA, bool CapacityAsFormula = false);
// A heat store "Store" of Capacity MWh on the site, empty at the start; with ChargePower
// > 0 its charging limits on as the storage editor's "Charging / Discharging" gives them,
// that inlet and outlet capacity (MW) typed and the editor's efficiencies kept. Without
// losses, or with LossAtFull > 0 its losses included, the losses at full and at empty
// storage (MW) typed.
TStStorageFuelData& AddHeatStore(TKVMain& Alt, uint32_t SiteId, double Capacity, double ChargePower,
                                 double LossAtFull = 0, double LossAtEmpty = 0);

// A payment in the operation strategy, in the economy's group GroupName: Price per unit
// of Amount, or with PriceSeries the price of each hour.
TEconomyData& AddPayment(TKVMain& Alt, const QString& GroupName, const QString& Name, const QString& Amount,
                         double Price, const QString& PriceSeries);

// The operation strategy, which must still be the new project's minimum of net
// production costs.
TStrategyData& DefaultStrategy(TKVMain& Alt);

// The unique id of the new project's first site ("Site 1").
uint32_t FirstSiteId(TKVMain& Alt);

// What an item's window does when it closes after an edit: the diagram takes the item in
// (its symbols, on its site and, for a transmission, the other site's symbol on each
// side) and draws its lines. Nothing without the diagram.
void EditedInWindow(TKVMain& Alt, TKVBaseData& Item);
// The plant's diagram as a user leaves it: every item of the diagram taken in as after
// its edit, then every site and the overview laid out by the diagram's own arrangement
// ("Auto Arrange"), so no symbol covers another.
void DrawPlantDiagram(TKVMain& Alt);

}  // namespace kx::examples
