// What the economy's formula functions, unit texts and references read of the
// calculation objects of fuels, demands, sites, transmissions, conversion units,
// storages and electricity markets. Each of those subsystems answers through one of
// these interfaces, which it installs in EconomyServices() (a getter per alternative);
// an interface that is not installed counts as a project without such items: every
// lookup finds nothing and the functions that need it answer 0.
//
// Conventions: items are named by their unique ids (0 names nothing); a year is a
// calculation year index, a month a calculation month index; series are the result
// series of that year, nullptr when there is none. Every method may be called from
// calculation threads while periods run: implementations only read.
#pragma once

#include "formula/KVCTimeValue.h"

#include <QtCore/QString>

#include <cstdint>
#include <vector>

namespace kx {

class TKVBaseData;
class TPowerCurveElement;

// Kinds of energy flow of the annual and monthly sums of a unit.
enum class TEcoFlowKind : uint8_t { Energy, OtherThanEnergy, All };

// The event series of a unit.
enum class TEcoUnitSeries : uint8_t { Starts, Stops, LoadChanges, HoursOfOperation, FullLoadHours, FullLoadHoursAcc };

// The annual figures of a unit.
enum class TEcoUnitAnnual : uint8_t { Starts, Stops, OperatingTime, FullLoadHours };

// The private-wire series of a unit.
enum class TEcoPrivateWire : uint8_t { Exported, CoveringOwnDemand, Imported, UsedOwnProduction };

class IEcoFuelSource {
public:
    virtual ~IEcoFuelSource() = default;
    // Every carrier of the project in the fuels object's order (the built-in carriers
    // 100 to 103 included).
    virtual std::vector<uint32_t> FuelIds() const = 0;
    virtual TKVBaseData* Item(uint32_t Fuel) const = 0;
    // From power times hours to the carrier's energy.
    virtual double FacPowerToEnergy(uint32_t Fuel) const = 0;
    // The calorific value in the settings' unit.
    virtual double CalorificValue(uint32_t Fuel) const = 0;
    // The scale factor of an energy-unit text ("kWh", ...) for the carrier.
    virtual double EnergyUnitScaleFactor(uint32_t Fuel, const QString& UnitText) const = 0;
    // Unit keys: the carrier's energy unit and the energy unit its reports use.
    virtual QString EnergyUnit(uint32_t Fuel) const = 0;
    virtual QString ReportEnergyUnit(uint32_t Fuel) const = 0;
    // The carrier's unit name (its quantity, e.g. "m3") and its unit text.
    virtual QString UnitName(uint32_t Fuel) const = 0;
    virtual QString FuelUnit(uint32_t Fuel) const = 0;
};

class IEcoDemandSource {
public:
    virtual ~IEcoDemandSource() = default;
    // Every demand item in the demands object's order.
    virtual std::vector<TKVBaseData*> Items() const = 0;
    // True for a demand, with its carrier and its energy-unit text.
    virtual bool Demand(uint32_t DemandID, uint32_t& Fuel, QString& EnergyUnit) const = 0;
    virtual std::vector<uint32_t> DemandsOfFuel(uint32_t Fuel) const = 0;
    // The calculated demand series (power) of a year.
    virtual const TTimeValue* CalcDemandSeries(uint32_t DemandID, int32_t Year) const = 0;
    virtual double ADemand(uint32_t DemandID, int32_t Year) const = 0;
    virtual double MDemand(uint32_t DemandID, int32_t Month) const = 0;
};

class IEcoSiteSource {
public:
    virtual ~IEcoSiteSource() = default;
    virtual int32_t SiteCount() const = 0;
    // -1 when no site has that id.
    virtual int32_t UIDToSiteNdx(uint32_t SiteID) const = 0;
};

// One transmission as the functions see it.
struct TEcoTransmissionFacts {
    uint32_t ID = 0;
    uint32_t Fuel = 0;
    uint32_t SiteA = 0;
    uint32_t SiteB = 0;
    bool CanAToB = true;
    bool CanBToA = true;
    bool Hydraulic = false;
};

class IEcoTransmissionSource {
public:
    virtual ~IEcoTransmissionSource() = default;
    virtual int32_t Count() const = 0;
    virtual TEcoTransmissionFacts Facts(int32_t Ndx) const = 0;
    virtual const TTimeValue* Transmitted(int32_t Ndx, bool AToB, int32_t Year) const = 0;
    virtual const TTimeValue* WorkOfPumps(int32_t Ndx, int32_t Year) const = 0;
};

class IEcoUnitSource {
public:
    virtual ~IEcoUnitSource() = default;
    // The production units; -1 for an id that is no conversion unit.
    virtual int32_t ProductionUnitCount() const = 0;
    virtual int32_t UIDToNdx(uint32_t UnitID) const = 0;
    virtual uint32_t NdxToUid(int32_t Ndx) const = 0;
    virtual TKVBaseData* Item(int32_t Ndx) const = 0;
    // Power output or input of a carrier, and the capacity series.
    virtual const TTimeValue* PowerSeries(int32_t Ndx, uint32_t Fuel, int32_t Year, bool Output) const = 0;
    virtual const TTimeValue* CapacitySeries(int32_t Ndx, uint32_t Fuel, int32_t Year, bool Output) const = 0;
    virtual const TTimeValue* EventSeries(int32_t Ndx, TEcoUnitSeries Kind, int32_t Year) const = 0;
    virtual double Annual(int32_t Ndx, TEcoUnitAnnual Kind, int32_t Year) const = 0;
    virtual double MFullLoadHours(int32_t Ndx, int32_t Month) const = 0;
    // Production (Output) or consumption of a carrier (0: all carriers) in the units of
    // the calculation, and in the carrier's own unit.
    virtual double AFuel(int32_t Ndx, uint32_t Fuel, int32_t Year, TEcoFlowKind Kind, bool Output) const = 0;
    virtual double MFuel(int32_t Ndx, uint32_t Fuel, int32_t Month, TEcoFlowKind Kind, bool Output) const = 0;
    virtual double AFuelFuelUnit(int32_t Ndx, uint32_t Fuel, int32_t Year, bool Output) const = 0;
    virtual double MFuelFuelUnit(int32_t Ndx, uint32_t Fuel, int32_t Month, bool Output) const = 0;
    virtual double AFuelConsumptionCap(int32_t Ndx, uint32_t Fuel, int32_t Year) const = 0;
    // The unit can take the carrier as input (Output false) or deliver it.
    virtual bool CanUse(int32_t Ndx, uint32_t Fuel, bool Output) const = 0;
    // The maximal production (or consumption) of the carrier in the first power curve of
    // the first operation state, with the power unit key of that element; false when
    // the curve has no such energy type.
    virtual bool NominalCapacity(int32_t Ndx, uint32_t Fuel, bool Output, double& Value, QString& PowerUnit) const = 0;
    virtual const TTimeValue* PrivateWireSeries(int32_t Ndx, TEcoPrivateWire Kind, int32_t Year) const = 0;
    // The unit's levy setting is "none".
    virtual bool LevyNone(int32_t Ndx) const = 0;
    // The unit's own (electricity) market and its site (0: none).
    virtual uint32_t MarketID(int32_t /*Ndx*/) const { return 0; }
    virtual uint32_t SiteID(int32_t /*Ndx*/) const { return 0; }
    // Rejected (blown-off) energy of a carrier at a site (by site index).
    virtual const TTimeValue* BlowOffSeries(uint32_t Fuel, int32_t Year, int32_t SiteNdx) const = 0;
    virtual double ABlowOff(uint32_t Fuel, int32_t Year, int32_t SiteNdx) const = 0;
    // A unit of that data name (letter case ignored) may part load down to zero: its
    // first operation state allows partial load and its power curve has one point or a
    // last point without any flow.
    virtual bool PartLoadToZero(const QString& UnitName) const = 0;
    // The flow of a carrier at a load point (an object of the units' power curves, the
    // point a net-production-cost evaluation prices) in the carrier's power unit; false
    // when Point is no load point.
    virtual bool PointFlow(const TPersistent* /*Point*/, uint32_t /*Fuel*/, bool /*Output*/, double& /*Value*/) const
    {
        return false;
    }
    // The element PointFlow reads and its factor: the flow is Element->Value() x Factor
    // (no element: 0); false when Point is no load point. Within a step look-up scope
    // they hold for the scope where the factor is not 0 (a failed conversion is found,
    // and reported, anew at every asking). Only where HasPointFlowElements.
    virtual bool HasPointFlowElements() const { return false; }
    virtual bool PointFlowElement(const TPersistent* /*Point*/, uint32_t /*Fuel*/, bool /*Output*/,
                                  const TPowerCurveElement*& /*Element*/, double& /*Factor*/) const
    {
        return false;
    }
};

class IEcoStorageSource {
public:
    virtual ~IEcoStorageSource() = default;
    virtual std::vector<TKVBaseData*> Items() const = 0;
    // True for a storage, with its carrier and whether it is a fuel storage.
    virtual bool Storage(uint32_t StorageID, uint32_t& Fuel, bool& IsFuelStorage) const = 0;
    virtual const TTimeValue* FlowSeries(uint32_t StorageID, int32_t Year, bool Input) const = 0;
    // Percent.
    virtual double InletEfficiency(uint32_t StorageID) const = 0;
    virtual double OutletEfficiency(uint32_t StorageID) const = 0;
};

// The electricity markets (the wholesale market list) with their tariff periods,
// numbered from 0; period -1 means all periods.
class IEcoMarketSource {
public:
    virtual ~IEcoMarketSource() = default;
    virtual int32_t MarketCount() const = 0;
    // -1 when no market has that id.
    virtual int32_t UidToIndex(uint32_t MarketID) const = 0;
    virtual uint32_t IndexToUid(int32_t Ndx) const = 0;
    virtual TKVBaseData* Item(int32_t Ndx) const = 0;
    virtual int32_t PeriodCount(int32_t Ndx) const = 0;
    // The export (sale) or import (purchase) series of one tariff period.
    virtual const TTimeValue* ExchangeSeries(int32_t Ndx, int32_t Period, int32_t Year, bool Export) const = 0;
    // Annual and monthly sale (Export) or purchase; annual peaks.
    virtual double AElec(int32_t Year, int32_t Period, int32_t Ndx, bool Export) const = 0;
    virtual double MElec(int32_t Month, int32_t Period, int32_t Ndx, bool Export) const = 0;
    virtual double AElecPeak(int32_t Year, int32_t Period, int32_t Ndx, bool Export) const = 0;
    // The (time, value) of the peak of a period in a year (Annual) or a month; false when
    // the period has no such peak.
    virtual bool Peak(int32_t Ndx, int32_t Period, int32_t YearOrMonth, bool Annual, bool Export,
                      TTimeValueRec& Result) const = 0;
    virtual uint32_t FuelId(int32_t Ndx) const = 0;
    // The market's site (0: a market without a site).
    virtual uint32_t SiteID(int32_t /*Ndx*/) const { return 0; }
    // The unique id of the market's price series.
    virtual uint32_t ExternID(int32_t Ndx) const = 0;
    virtual const TTimeValue* CO2Series(int32_t Ndx, int32_t Year, bool Import) const = 0;
};

// The interfaces of one alternative, each nullptr when its subsystem did not install one.
struct TEcoSources {
    const IEcoFuelSource* Fuels = nullptr;
    const IEcoDemandSource* Demands = nullptr;
    const IEcoSiteSource* Sites = nullptr;
    const IEcoTransmissionSource* Transmissions = nullptr;
    const IEcoUnitSource* Units = nullptr;
    const IEcoStorageSource* Storages = nullptr;
    const IEcoMarketSource* Markets = nullptr;
};

}  // namespace kx
